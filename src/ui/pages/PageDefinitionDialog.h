#pragma once
// The page definition dialog of the report windows: gives a page URL (preset in page1) a
// channel of the current site and a description. Modal, on top. The new page shows in the
// channel tree at its next rebuild.
#include <QDialog>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace kovra {

class PageDefinitionDialog : public QDialog {
  Q_OBJECT

 public:
  explicit PageDefinitionDialog(QWidget* parent = nullptr);

  // On every show: the channel list of the current site, nothing chosen.
  void FormShow();
  void chennal1Change();
  void SpeedButton1Click();  // "浏览网页"
  void BitBtnOK2Click();     // "保存"
  void BitBtn1Click();       // "退出"

  QLineEdit* page1;
  QComboBox* chennal1;
  QLineEdit* pagefuc1;
  QPushButton* SpeedButton1;
  QPushButton* BitBtnOK2;
  QPushButton* BitBtn1;
  std::string pageDefColumnId;  // the chosen channel's id; empty while none is chosen

 protected:
  void showEvent(QShowEvent* event) override;
};

inline constexpr const char* kChooseChannelText = "选择网页所属频道";

extern PageDefinitionDialog* pageDefinitionDialog;

}  // namespace kovra
