#pragma once
// The visit path window ("行为路径"): one row per page of a path of the visit-path report,
// with its address and function description. The report window writes the two paths into
// Label1 and Label2 and shows it modally; from a row the user opens the page or defines it.
#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QTreeWidget;

namespace kovra {

class PathView : public QDialog {
  Q_OBJECT

 public:
  explicit PathView(QWidget* parent = nullptr);

  QLabel* Panel1;
  QLabel* Label1;  // the address path (hidden)
  QLabel* Label2;  // the description path (hidden)
  QTreeWidget* ListView1;
  QPushButton* BitBtn2;   // 显示URL
  QPushButton* BitBtn11;  // 网页定义
  QPushButton* BitBtn1;   // 退出
  QMenu* PopupMenu1;
  QAction* URL1;
  QAction* N1;

  void FormShow();
  void FillPathSteps();
  void BitBtn2Click();
  void BitBtn11Click();
  void ListView1DblClick() { BitBtn2Click(); }

  // The site whose pages are defined ("0" is the demonstration site) and the dialog that
  // defines a page, set by the main window.
  std::function<std::string()> currentCenterId;
  std::function<void(const std::string& url)> definePage;

 protected:
  void showEvent(QShowEvent* event) override;
};

extern PathView* pathView;

}  // namespace kovra
