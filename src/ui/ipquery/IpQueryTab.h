#pragma once
// The IP query tab: search ip.dbf by address or by city, or list it whole, on the query
// thread; stop it; sort the result list by any column.
#include <QWidget>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace kovra {

class IpQueryThread;
class LinkLabel;
class TabFrame;
enum class IpQueryEnd;

class IpQueryTab : public QWidget {
  Q_OBJECT

 public:
  IpQueryTab(TabFrame& frame, QWidget* parent);
  ~IpQueryTab() override;

  void SpeedButton5Click();
  void SpeedButton6Click();
  void cxdqKeyDown(int key);
  void BitBtn1Click();
  void ListView1ColumnClick(int column);
  void Label10Click();
  bool IpQueryRunning() const { return ipQuery_ != nullptr; }
  // Stops the query and waits: its calls must not outlive the window.
  void StopQuery();

 private:
  void StartIpQuery(int queryMode);
  void SetIpQueryState(bool running);
  void EndIpQuery(IpQueryEnd end, const std::string& message, int queryMode);

  TabFrame& frame_;
  QWidget* Panel2;
  QTreeWidget* ListView1;
  QLineEdit* cxip;
  QLineEdit* cxdq;
  QPushButton* SpeedButton5;
  QPushButton* SpeedButton6;
  QPushButton* BitBtn1;
  QLabel* jlzs;
  QPlainTextEdit* Memo5;
  LinkLabel* Label10;

  int ipSortColumn = 0;
  bool ipSortDescending = false;
  std::unique_ptr<IpQueryThread> ipQuery_;
};

}  // namespace kovra
