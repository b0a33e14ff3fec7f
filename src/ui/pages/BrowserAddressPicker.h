#pragma once
// The address picker of the page dialog: lists the addresses shown by the open browser
// windows and hands the chosen one to PageDialog's URL field. Modal.
#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace kovra {

struct BrowserAddress {
  std::string address;
  std::string title;
};

// The addresses and window titles of the open browser windows. Linux offers no interface
// that lists the address fields of other programs' windows, so the list is empty there and
// the user types the address into the page dialog.
std::vector<BrowserAddress> OpenBrowserAddresses();

class BrowserAddressPicker : public QDialog {
  Q_OBJECT

 public:
  explicit BrowserAddressPicker(QWidget* parent = nullptr);

  void Refresh();            // on every show and "刷新"
  void ListView1Click();     // the clicked row's address into Label2
  void SpeedButton1Click();  // "选择网址" (also a double click on the list)
  void SpeedButton3Click();  // "点击这里浏览网站"
  // Before showing: open above the dialog that asks, which may stay on top of other windows.
  void OpenAbove(QWidget* opener);

  QLineEdit* Edit1;
  QPushButton* SpeedButton3;
  QTreeWidget* ListView1;
  QLabel* Label2;
  QPushButton* SpeedButton2;
  QPushButton* SpeedButton1;
  QPushButton* BitBtn1;

 protected:
  void showEvent(QShowEvent* event) override;
};

extern BrowserAddressPicker* browserAddressPicker;

}  // namespace kovra
