#pragma once
// The home page dialog: the file name of the site's home page, stored as a page of the home
// channel with the site's address in front and the description "首页". Non-modal.
#include <QDialog>
#include <optional>
#include <string>

#include "ui/pages/PageDialogSave.h"

class QComboBox;
class QPushButton;
class QTreeWidgetItem;

namespace kovra {

class HomePageDialog : public QDialog {
  Q_OBJECT

 public:
  explicit HomePageDialog(QWidget* parent = nullptr);

  // The home channel node; in edit mode (pageDefAddMode 0) the selected page of TV_Web is
  // the one edited. Only ids and texts are kept.
  void SetTreeNode(QTreeWidgetItem* channelNode);
  const PageDefTarget& Target() const { return target_; }

  void SpeedButton1Click();  // "测试"
  void BitBtnOK2Click();     // "保存"
  void BitBtn1Click();       // "退出"

  QComboBox* ComboBox1;
  QPushButton* SpeedButton1;
  QPushButton* BitBtnOK2;
  QPushButton* BitBtn1;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // The trimmed file name, or nothing after the refusal message.
  std::optional<std::string> CheckedFileName();

  PageDefTarget target_;
};

extern HomePageDialog* homePageDialog;

}  // namespace kovra
