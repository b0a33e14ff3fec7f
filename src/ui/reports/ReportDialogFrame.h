#pragma once
// The frame the report window and the extension report window share: a fixed-size dialog
// under the caption "Kovra 分析报表", the hidden labels its opener writes the report's
// parameters into, the grey title bar Panel3, and the help link that turns red under the
// mouse and opens the page of the report items. Each showing the program asks for runs the
// window's FormShow; each closing, by any way, its FormClose.
#include <QDialog>
#include <initializer_list>

class QEvent;
class QLabel;
class QShowEvent;

namespace kovra {

class ReportDialogFrame : public QDialog {
  Q_OBJECT

 public:
  virtual void FormShow() = 0;
  virtual void FormClose() = 0;
  void done(int result) override;

  // Hidden input labels, each named after its component so the window can be addressed by name.
  QLabel* bblx;     // period kind: "日", "月" or "任意时间段"
  QLabel* bbmc;     // the report window: the report's name in the main window's tree; the extension window: the dimension
  QLabel* ksrq;     // start day
  QLabel* jsrq;     // end day
  QLabel* bbindex;  // report index (the extension window: its parent report's)
  QLabel* wzym;     // site id

  QLabel* Panel3;  // title bar, across the top

 protected:
  ReportDialogFrame(const char* name, int width, int height, QWidget* parent);

  // One more hidden input label.
  QLabel* NewHiddenLabel(const char* name);
  // The help link "点击这里查看报表数据项说明" in parent, under a hand cursor; one a window.
  QLabel* NewHelpLink(QWidget* parent);
  // Once the window is built: the link turns red under the mouse and blue again over the
  // window's background and the given widgets; a click on it opens the help page.
  void WatchHelpLink(std::initializer_list<QWidget*> background);
  void OpenHelpPage();

  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetLinkColour(bool hover);

  QWidget* hidden_;
  QLabel* helpLink_ = nullptr;
};

}  // namespace kovra
