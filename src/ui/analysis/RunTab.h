#pragma once
// The analysis run tab: the start with its checks and the log source dialog, the stop, and
// the handling of every record the worker posts to the tab.
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "engine/AnalysisWorker.h"
#include "engine/RefreshMsg.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace kovra {

class TabFrame;

class RunTab : public QWidget {
  Q_OBJECT

 public:
  RunTab(TabFrame& frame, QWidget* parent);
  ~RunTab() override;

  void SetWorkerFactory(AnalysisWorkerFactory factory) { workerFactory_ = std::move(factory); }
  void BitBtnAssignAnalyClick();
  void BitBtn_StopClick();
  void BitBtn2Click();
  void WMRefreshMsg(std::unique_ptr<tag_REFRESHMSG> msg);
  bool RunInProgress() const { return runInProgress_; }
  AnalysisWorker* Worker() const { return worker_.get(); }
  const std::string& LastStatusText() const { return lastStatusText_; }

  // The window is asked to close while a run goes on: after a Yes the run stops and the
  // window closes at its end.
  void CloseDuringRun();
  // For the window's end: the worker stops and is waited for.
  void StopWorker();
  // No run starts while a deletion rebuilds the database file.
  void SetStartEnabled(bool enabled);

 protected:
  bool event(QEvent* event) override;

 private:
  void ShowRunStart(const std::string& text);
  void SetRunState(bool running);
  void SetBusy(bool busy);
  // The stop: the worker is asked to end, the tab waits for its end-of-run record.
  void RequestStop();
  void EndRun(const std::string& text);
  void FinishStop();
  void OnWorkerFinished(unsigned serial);
  void AnswerQuestion(const std::string& dayText);
  // Asks whether to stop the run (the stop button's and the close's question). Yes counts
  // only while the run that was asked about is still going; a question of the worker that
  // arrives meanwhile waits until this one is answered.
  bool AskStopQuestion(const std::string& text);

  TabFrame& frame_;
  QProgressBar* ProgressBar1;
  QProgressBar* Animate1;  // busy indicator while a run is in progress
  QLabel* Label_Lines2;
  QPlainTextEdit* Memo1;
  QPushButton* BitBtn2;
  QPushButton* BitBtnAssignAnaly;
  QPushButton* BitBtn_Stop;

  AnalysisWorkerFactory workerFactory_;
  std::unique_ptr<AnalysisWorker> worker_;
  unsigned runSerial_ = 0;
  bool runInProgress_ = false;
  bool stopRequested_ = false;
  bool closeAfterRun_ = false;
  std::string stopQuestion_;                 // the stop question's text while it is open
  std::optional<std::string> heldQuestion_;  // the worker's question held back meanwhile
  std::string lastStatusText_;
};

}  // namespace kovra
