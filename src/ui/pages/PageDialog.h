#pragma once
// The page dialog of a channel other than the home channel: adds or edits a page (URL and
// description). Non-modal, on top.
#include <QDialog>

#include "ui/pages/PageDialogSave.h"

class QLineEdit;
class QPushButton;
class QTreeWidgetItem;

namespace kovra {

class PageDialog : public QDialog {
  Q_OBJECT

 public:
  explicit PageDialog(QWidget* parent = nullptr);

  // The channel node; in edit mode (pageDefAddMode 0) the selected page of TV_Web is the one
  // edited. Only ids and texts are kept.
  void SetTreeNode(QTreeWidgetItem* channelNode);
  const PageDefTarget& Target() const { return target_; }

  void SpeedButton1Click();  // "浏览网站"
  void SpeedButton2Click();  // "获取网址"
  void BitBtnOK2Click();     // "保存"
  void BitBtn1Click();       // "退出"

  QLineEdit* Edit1;
  QLineEdit* chennal1;
  QLineEdit* page1;
  QLineEdit* pagefuc1;
  QPushButton* SpeedButton1;
  QPushButton* SpeedButton2;
  QPushButton* BitBtnOK2;
  QPushButton* BitBtn1;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  PageDefTarget target_;
};

extern PageDialog* pageDialog;

}  // namespace kovra
