#pragma once
// The list of file extensions that count as page views for a site.
#include <QDialog>
#include <string>

class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

namespace kovra {

class PageExtensionsDialog : public QDialog {
  Q_OBJECT

 public:
  enum Result { kOk = 1, kCancel = 2 };

  explicit PageExtensionsDialog(QWidget* parent = nullptr);

  // Loads a blank-separated list: trimmed, one entry per blank (two blanks give an empty entry).
  void SetDocviewExt(const std::string& text);

  QListWidget* ListBox1;
  QLineEdit* Edit1;
  QPushButton* BitBtn1;       // "增加"
  QPushButton* BitBtnADD;     // "确认"
  QPushButton* BitBtnDELETE;  // "删 除"
  QPushButton* BitBtnExit;    // "返回"
  QMenu* PopupMenu1;

  // After "确认": every entry in list order, each followed by one blank.
  std::string ExtList;

  void BitBtn1Click();
  void BitBtnDELETEClick();
  void BitBtnADDClick();
  void BitBtnExitClick();

 protected:
  void reject() override;
};

extern PageExtensionsDialog* pageExtensionsDialog;

}  // namespace kovra
