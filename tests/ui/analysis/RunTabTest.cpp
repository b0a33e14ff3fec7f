/*
 * Tests a log analysis as the user drives it from the run tab: start, progress, the
 * append-or-overwrite question, stopping, closing the window and the end box. For each run the
 * worker factory makes a FakeWorker that executes the test's script on another thread; the script
 * posts records and returns the end text. Those records wait in the window's event queue, so
 * nothing of them shows until WaitFor or an open box processes events. Flags shared between script
 * and test are atomic for that reason. A script that waits must be released or stopped, or its run
 * does not end.
 */
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>

#include "CaseName.h"
#include "ui/FakeWorker.h"
#include "ui/UiFixture.h"
#include "ui/main/CurrentSite.h"
#include "sites/DatabaseSpace.h"
#include "ui/analysis/AppendOrReplaceQuestion.h"
#include "ui/main/MainWindow.h"
#include "ui/analysis/LogSourceDialog.h"
#include "ui/WindowPart.h"

namespace kovra::test {
namespace {

class RunTabTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    StartProgram();
    mainWindow->show();
    // The run tab has to be the current page, because isVisible is false for widgets on a page
    // that is not shown.
    Part<QTabWidget>("PageControl1")->setCurrentWidget(Part<QWidget>("TabSheetRun"));
    // The run tab gets ownership of the worker and the test keeps a plain pointer. The script is
    // handed over here, when a run starts, so a test must set it before the click.
    mainWindow->Run().SetWorkerFactory([this](QObject* runTab) {
      auto worker = std::make_unique<FakeWorker>(runTab, script);
      workers.push_back(worker.get());
      return worker;
    });
    // The log source dialog: pick the named log of the shown folder and confirm.
    modals["LogSourceDialog"] = [this](QDialog& d) {
      // FormShow fills the file list before the name is looked up, and BitBtn2Click sets the
      // result that is returned as the modal's outcome.
      logSourceDialog->FormShow();
      auto found = logSourceDialog->FileListBox1->findItems(QString::fromStdString(logName), Qt::MatchExactly);
      if (!found.isEmpty()) found[0]->setSelected(true);
      logSourceDialog->BitBtn2Click();
      return d.result();
    };
  }

  // The click only starts the worker; its records and its end are handled while WaitFor processes
  // events. A timeout fails the test but returns only from this helper.
  void RunAndWait() {
    mainWindow->Run().BitBtnAssignAnalyClick();
    ASSERT_TRUE(WaitFor([] { return !mainWindow->RunInProgress(); }));
  }

  std::vector<std::string> MemoLines() const {
    // The stamp takes 10 characters for the date, 8 for the time and a space after each, 20 in
    // all. A line without a stamp would lose its own first 20 characters here.
    std::vector<std::string> lines;
    for (const QString& line : Part<QPlainTextEdit>("Memo1")->toPlainText().split('\n', Qt::SkipEmptyParts))
      lines.push_back(line.mid(20).toStdString());  // without "yyyy/mm/dd hh:mm:ss "
    return lines;
  }

  // True only if all four tabs are visible; a false result says that at least one is hidden, not
  // that all are.
  bool TabsShown() const {
    for (QWidget* tab : {Part<QWidget>("TabSheetCfg"), Part<QWidget>("TabSheet3"), Part<QWidget>("TabSheet5"),
                         Part<QWidget>("TabSheetPageDef")})
      if (!Part<QTabWidget>("PageControl1")->isTabVisible(Part<QTabWidget>("PageControl1")->indexOf(tab))) return false;
    return true;
  }

  std::string logName = "ex261102.log";
  // Replacing the script affects the next run, not one already started.
  FakeWorker::Script script = [](FakeWorker&) { return std::string("done"); };
  std::vector<FakeWorker*> workers;  // valid only while their run is in progress
};

TEST_F(RunTabTest, ADemonstrationLogRunFillsTheMemoAndTheGaugeAndEndsWithItsBox) {
  std::string seenPath, seenSite;
  script = [&](FakeWorker& w) {
    seenPath = w.logPath_;
    seenSite = w.site_.CENTERID;
    w.Post("0%", RM_PROGRESSSTART, 0);
    w.Post("行数：", RM_LINESRESET);
    w.Post("正在分析日志文件" + w.logPath_ + "...", RM_STATUS);
    w.Post("正在分析2026/11/02日的日志...", RM_LOG);
    w.Post("50％", RM_PROGRESS, 50);
    w.Post("100", RM_LINES);
    w.Post("100％", RM_PROGRESS, 100);
    w.Post("342", RM_LINES);
    w.Post("访问数据文件分析完毕。生成如下日期的分析数据:2026/11/02", RM_LOG);
    return std::string("访问数据文件分析完毕。生成如下日期的分析数据:2026/11/02");
  };
  mainWindow->Run().BitBtnAssignAnalyClick();
  // No events have been waited for since the click, so the running state must come from the start
  // itself and not from a first record.
  EXPECT_TRUE(mainWindow->RunInProgress());
  EXPECT_FALSE(TabsShown());
  EXPECT_FALSE(Part<QPushButton>("Btn_Exit")->isEnabled());
  EXPECT_FALSE(Part<QPushButton>("BitBtn2")->isEnabled());
  EXPECT_FALSE(Part<QPushButton>("BitBtnAssignAnaly")->isEnabled());
  EXPECT_TRUE(Part<QPushButton>("BitBtn_Stop")->isEnabled());
  EXPECT_TRUE(Part<QProgressBar>("Animate1")->isVisible());
  ASSERT_TRUE(WaitFor([] { return !mainWindow->RunInProgress(); }));

  ASSERT_EQ(workers.size(), 1u);
  EXPECT_EQ(seenPath, Home() + "sample/ex261102.log");
  EXPECT_EQ(seenSite, "0");
  // Of the nine records only the two RM_LOG ones reach the memo, below the line the tab writes at
  // the start. The end text equals the last of them and is not written again.
  EXPECT_EQ(MemoLines(), (std::vector<std::string>{"分析程序已启动，开始分析访问数据...",
                                                   "正在分析2026/11/02日的日志...",
                                                   "访问数据文件分析完毕。生成如下日期的分析数据:2026/11/02"}));
  EXPECT_EQ(Part<QProgressBar>("ProgressBar1")->value(), 100);
  // The last RM_LINES record counts: 100 was replaced by 342.
  EXPECT_EQ(Part<QLabel>("Label_Lines2")->text().toStdString(), "342");
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back().caption, "分析结束");
  EXPECT_EQ(Boxes().back().text, "访问数据文件分析完毕。生成如下日期的分析数据:2026/11/02");
  EXPECT_EQ(Boxes().back().icon, BoxIcon::Information);
  EXPECT_EQ(mainWindow->StatusText(), "当前状态：访问数据文件分析完毕。生成如下日期的分析数据:2026/11/02");
  EXPECT_TRUE(TabsShown());
  EXPECT_TRUE(Part<QPushButton>("Btn_Exit")->isEnabled());
  EXPECT_TRUE(Part<QPushButton>("BitBtnAssignAnaly")->isEnabled());
  EXPECT_FALSE(Part<QPushButton>("BitBtn_Stop")->isEnabled());
  EXPECT_FALSE(Part<QProgressBar>("Animate1")->isVisible());
  // The run tab has let go of its worker, so the pointer still held in workers must not be used
  // any more.
  EXPECT_EQ(mainWindow->Run().Worker(), nullptr);
}

// A log still being written: the end text's second sentence stands on its own line in the
// box and after the first in the one-line status bar.
TEST_F(RunTabTest, AnEndTextOfTwoSentencesKeepsBothInTheBoxAndOneLineInTheStatusBar) {
  const std::string first = "访问数据文件分析完毕。生成如下日期的分析数据:2026/11/02";
  const std::string second = "日志文件仍在写入，最后一天 2026/11/03 没有分析";
  script = [&](FakeWorker&) { return first + "\n" + second; };
  mainWindow->Run().BitBtnAssignAnalyClick();
  ASSERT_TRUE(WaitFor([] { return !mainWindow->RunInProgress(); }));
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back().caption, "分析结束");
  EXPECT_EQ(Boxes().back().text, first + "\n" + second);
  // The line break of the end text becomes a space here, while the box above keeps it.
  EXPECT_EQ(mainWindow->StatusText(), "当前状态：" + first + " " + second);
}

// The end box of a long run: the list of analysed days wraps inside the box, which stays on
// the screen, so that every day can be read.
TEST_F(RunTabTest, TheEndBoxShowsEveryAnalysedDayOfALongRun) {
  std::string days;
  for (QDate day(2026, 1, 1); day <= QDate(2026, 3, 21); day = day.addDays(1))
    days += (days.empty() ? "" : ",") + day.toString("yyyy/MM/dd").toStdString();
  const std::string text = "访问数据文件分析完毕。生成如下日期的分析数据:" + days;
  // 31 days in January, 28 in February and 21 in March make 80 dates, so there are 79 commas
  // between them.
  ASSERT_EQ(std::count(text.begin(), text.end(), ','), 79);
  script = [text](FakeWorker&) { return text; };
  // Without a responder a real message box opens and waits in its own event loop, so a timer has
  // to inspect and close it from within that loop.
  SetBoxResponder(nullptr);  // the real box
  QString shown;
  int lines = 0;
  bool whole = false, onScreen = false;
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [&, poll] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Until the end box is up and visible, each tick leaves everything as it is and the next one
    // looks again.
    if (!box || !box->isVisible() || box->windowTitle() != "分析结束") return;
    poll->stop();
    // The timer is still emitting its signal here, so it may only be deleted later.
    poll->deleteLater();
    auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    if (label) {
      shown = label->text();
      // The label's text laid out as the label wraps it, at words: every line within the label
      // (a day cut at its edge would stand out of it), all of the lines in its height.
      const QRect room = label->contentsRect();
      QTextLayout layout(shown, label->font());
      QTextOption wrap;
      wrap.setWrapMode(QTextOption::WordWrap);
      layout.setTextOption(wrap);
      layout.beginLayout();
      qreal height = 0;
      whole = true;
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++lines) {
        // The width must be set before the line is measured, since it decides where the text
        // breaks and therefore the natural width and the height.
        line.setLineWidth(room.width());
        // With wrapping at words only, a piece that is too long is not broken: it reports a
        // natural width above the room, and whole stays false from then on.
        whole = whole && line.naturalTextWidth() <= room.width();
        height += line.height();
      }
      layout.endLayout();
      // The lines must fit the label's height, and the label's area, mapped to the box, must lie
      // inside the box; otherwise text could be laid out correctly and still be cut.
      whole = whole && height <= room.height() &&
              box->rect().contains(QRect(label->mapTo(box, room.topLeft()), room.size()));
      onScreen = box->width() <= box->screen()->availableGeometry().width();
    }
    // Ends the box's event loop, without which the run could not finish.
    box->button(QMessageBox::Ok)->click();
  });
  poll->start(10);
  QTest::mouseClick(Part<QPushButton>("BitBtnAssignAnaly"), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([] { return !mainWindow->RunInProgress(); }));
  // The list of days has no spaces to break at. Zero-width spaces in the shown text are taken out
  // before it is compared with what the run wrote.
  EXPECT_EQ(shown.remove(QChar(0x200B)).toStdString(), text);
  EXPECT_GT(lines, 1);
  EXPECT_TRUE(whole);
  EXPECT_TRUE(onScreen);
  // The run's log and the status bar keep the text as the run wrote it.
  EXPECT_EQ(mainWindow->StatusText(), "当前状态：" + text);
}

TEST_F(RunTabTest, TheSecondRunAsksAppendOrOverwriteAndTheWorkerGetsTheAnswer) {
  RunAndWait();
  std::atomic<int> answers{0};
  // Starts as true, so the false expected after the first answer must have come from the worker
  // reading it.
  std::atomic<bool> overwrite{true};
  script = [&](FakeWorker& w) {
    w.Post("正在分析2026/11/02日的日志...", RM_LOG);
    // The worker posts its question and then blocks in Await until the window has answered; the
    // dialog below runs in the window's thread in the meantime.
    if (w.Answers().Ask()) {
      w.Post("正在分析2026/11/02日的日志...", RM_ASKAPPEND);
      if (w.Answers().Await()) ++answers;
    }
    overwrite = w.Answers().Overwrite();
    return std::string("done");
  };
  std::string question;
  modals["AppendOrReplaceQuestion"] = [&](QDialog& d) {
    question = appendOrReplaceQuestion->Label1->text().toStdString();
    appendOrReplaceQuestion->RadioButton1->setChecked(true);  // append
    appendOrReplaceQuestion->BitBtnADDClick();
    return d.result();
  };
  RunAndWait();
  EXPECT_EQ(answers, 1);
  EXPECT_FALSE(overwrite);
  // The day text as the analysis gave it, and the question on a line of its own.
  EXPECT_EQ(question, "正在分析2026/11/02日的日志...\n该日的数据已经分析过，请选择追加或覆盖。");
  // The question repeats the log line before it: one memo line only.
  EXPECT_EQ(MemoLines(), (std::vector<std::string>{"分析程序已启动，开始分析访问数据...",
                                                   "正在分析2026/11/02日的日志..."}));

  modals["AppendOrReplaceQuestion"] = [&](QDialog& d) {
    appendOrReplaceQuestion->RadioButton2->setChecked(true);  // overwrite
    // No button handler is called this time: the accepted result together with the checked radio
    // button is enough for an overwrite.
    return int(QDialog::Accepted);
  };
  RunAndWait();
  // The counter runs on over both runs, so 2 means one answer in each.
  EXPECT_EQ(answers, 2);
  EXPECT_TRUE(overwrite);
}

TEST_F(RunTabTest, AQuestionIsAnsweredEvenWhenItsDialogFails) {
  std::atomic<bool> answered{false};
  script = [&](FakeWorker& w) {
    w.Answers().Ask();
    w.Post("正在分析2026/11/02日的日志...", RM_ASKAPPEND);
    answered = w.Answers().Await();
    return std::string("done");
  };
  // The worker is already blocked in Await when this is thrown. The tab has to answer it all the
  // same, or the run would not end and RunAndWait would time out.
  modals["AppendOrReplaceQuestion"] = [](QDialog&) -> int { throw std::runtime_error("no dialog"); };
  RunAndWait();
  EXPECT_TRUE(answered);
}

TEST_F(RunTabTest, StopReturnsAtOnceAndTheRunEndsWhenTheWorkerHasEnded) {
  std::atomic<bool> release{false};
  script = [&](FakeWorker& w) {
    w.Post("正在分析2026/11/02日的日志...", RM_LOG);
    // After the stop the worker still holds on until release is set, which keeps the time between
    // stop and end open for the checks below.
    w.WaitForStop();
    while (!release) std::this_thread::yield();
    return std::string("总分析时长:00:00:01");
  };
  mainWindow->Run().BitBtnAssignAnalyClick();
  // The start line and the worker's record make two lines, so the worker is known to be at work
  // before it is stopped.
  ASSERT_TRUE(WaitFor([this] { return MemoLines().size() == 2; }));
  mainWindow->Run().BitBtn_StopClick();
  EXPECT_EQ(Boxes().at(0).text, "确认停止分析吗？");
  EXPECT_EQ(Boxes().at(0).caption, "警告...");
  // The window is back at once while the worker is still busy.
  EXPECT_TRUE(workers[0]->Stopped());
  EXPECT_TRUE(workers[0]->Running());
  EXPECT_TRUE(mainWindow->RunInProgress());
  EXPECT_FALSE(Part<QPushButton>("BitBtn_Stop")->isEnabled());
  bool timerFired = false;
  // A timer that fires shows that the window still processes events while the worker is busy.
  QTimer::singleShot(0, [&] { timerFired = true; });
  ASSERT_TRUE(WaitFor([&] { return timerFired; }));
  EXPECT_TRUE(mainWindow->RunInProgress());
  // This text has the prefix used during a run; the end of a run sets one with the other prefix,
  // as the earlier tests expect.
  EXPECT_EQ(mainWindow->StatusText(), "报表日期: 系统忙,请等待系统停止分析...");

  release = true;
  ASSERT_TRUE(WaitFor([] { return !mainWindow->RunInProgress(); }));
  // In order: the stop question, the end text of the worker, and the notice that the run was
  // stopped by hand.
  ASSERT_EQ(Boxes().size(), 3u);
  EXPECT_EQ(Boxes()[1].caption, "分析结束");
  EXPECT_EQ(Boxes()[1].text, "总分析时长:00:00:01");
  EXPECT_EQ(Boxes()[2].text, "分析程序已经人工停止运行！");
  EXPECT_EQ(Boxes()[2].caption, "警告");
  EXPECT_EQ(Boxes()[2].icon, BoxIcon::Information);
  EXPECT_EQ(MemoLines().back(), "分析程序已经人工停止运行！");
  EXPECT_TRUE(TabsShown());
  EXPECT_TRUE(Part<QPushButton>("BitBtnAssignAnaly")->isEnabled());
  EXPECT_EQ(mainWindow->Run().Worker(), nullptr);
}

TEST_F(RunTabTest, AStopQuestionThatOutlivesTheRunLeavesItACompletedRun) {
  script = [](FakeWorker& w) {
    w.Post("访问数据文件分析完毕。生成如下日期的分析数据:2026/11/02", RM_LOG);
    return std::string("访问数据文件分析完毕。生成如下日期的分析数据:2026/11/02");
  };
  mainWindow->Run().BitBtnAssignAnalyClick();
  // Processing events inside the reply lets the run end while the question counts as open, as a
  // modal box's own event loop would.
  boxAnswer = [](const BoxRequest& r) {
    // The run ends while the stop question is open; then the user answers Yes.
    if (r.text == "确认停止分析吗？") WaitFor([] { return !mainWindow->RunInProgress(); });
    return (r.buttons & kBoxYes) ? int(kBoxYes) : int(kBoxOk);
  };
  mainWindow->Run().BitBtn_StopClick();
  // There is no third box: the Yes came after the run had ended, so no stop by hand is reported.
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0].text, "确认停止分析吗？");
  EXPECT_EQ(Boxes()[1].caption, "分析结束");
  EXPECT_FALSE(HasBox("分析程序已经人工停止运行！"));
  // The end of the run closed the question.
  EXPECT_EQ(RecordedServices().dismissed, std::vector<std::string>{"确认停止分析吗？"});
  EXPECT_EQ(MemoLines().back(), "访问数据文件分析完毕。生成如下日期的分析数据:2026/11/02");
  EXPECT_EQ(mainWindow->StatusText(), "当前状态：访问数据文件分析完毕。生成如下日期的分析数据:2026/11/02");
  EXPECT_FALSE(mainWindow->RunInProgress());
  EXPECT_TRUE(TabsShown());
  EXPECT_TRUE(Part<QPushButton>("BitBtnAssignAnaly")->isEnabled());
  EXPECT_FALSE(Part<QPushButton>("BitBtn_Stop")->isEnabled());

  // The next run's stop is a stop again.
  script = [](FakeWorker& w) {
    w.WaitForStop();
    return std::string("访问数据分析已停止。生成如下日期的分析数据:");
  };
  // Back to the default reply, so the next stop question gets Yes at once, while the worker is
  // still waiting.
  boxAnswer = nullptr;
  mainWindow->Run().BitBtnAssignAnalyClick();
  mainWindow->Run().BitBtn_StopClick();
  ASSERT_TRUE(WaitFor([] { return !mainWindow->RunInProgress(); }));
  EXPECT_TRUE(HasBox("分析程序已经人工停止运行！"));
}

// A stop question: what a case prints, and the text its box shows.
struct HeldQuestion {
  const char* description;
  const char* text;
};

// googletest finds this function through the namespace of its argument and uses it to print the
// parameter, instead of the bytes of the struct.
void PrintTo(const HeldQuestion& q, std::ostream* os) { *os << q.description; }

// The worker asks about a day analysed before while one of the stop questions is open.
class HeldQuestionTest : public RunTabTest, public ::testing::WithParamInterface<std::tuple<HeldQuestion, bool>> {
 protected:
  void SetUp() override {
    RunTabTest::SetUp();
    // Waiting for the box fixes the order of the two threads: the worker's question cannot reach
    // the window before the stop question is open.
    script = [this](FakeWorker& w) {
      while (!boxOpen) std::this_thread::yield();
      w.Answers().Ask();
      w.Post("正在分析2026/11/03日的日志...", RM_ASKAPPEND);
      // The outcome of the wait becomes the end text, so the test can read it from the end box.
      return std::string(w.Answers().Await() ? "answered" : "abandoned");
    };
    boxAnswer = [this](const BoxRequest& r) {
      if (r.text == Question()) {
        boxOpen = true;
        // The question arrives while the box is open; no second modal may come over it.
        WaitFor([] { return mainWindow->Run().LastStatusText() == "正在分析2026/11/03日的日志..."; });
        // The window has taken the record by now, as its last status text shows, and still must
        // not have opened the dialog.
        EXPECT_EQ(TimesAsked(), 0);
        return Yes() ? int(kBoxYes) : int(kBoxNo);
      }
      // Boxes other than the question under test, such as the end box, get the usual reply.
      return (r.buttons & kBoxYes) ? int(kBoxYes) : int(kBoxOk);
    };
  }

  static std::string Question() { return std::get<0>(GetParam()).text; }
  static bool Yes() { return std::get<1>(GetParam()); }
  static int TimesAsked() {
    return int(std::count(RecordedServices().modals.begin(), RecordedServices().modals.end(), "AppendOrReplaceQuestion"));
  }

  // Set in the window's thread and read by the worker's.
  std::atomic<bool> boxOpen{false};
};

TEST_P(HeldQuestionTest, IsShownAfterANoAndDroppedAfterAYes) {
  // Nothing is waited for between the start and the stop question, so the run is still in progress
  // when the question opens.
  mainWindow->Run().BitBtnAssignAnalyClick();
  if (Question() == "确认停止分析吗？")
    mainWindow->Run().BitBtn_StopClick();
  else
    mainWindow->close();
  ASSERT_TRUE(WaitFor([] { return !mainWindow->RunInProgress(); }));
  if (Yes()) {
    EXPECT_EQ(TimesAsked(), 0);
    // For the close question it is the hidden window that is checked, not the worker's end text.
    if (Question() == "确认停止分析吗？")
      EXPECT_TRUE(HasBox("abandoned"));
    else
      EXPECT_FALSE(mainWindow->isVisible());
  } else {
    // The fixture has no reply for this dialog, so it is rejected at once, and still the worker
    // gets an answer instead of an abandoned wait.
    EXPECT_EQ(TimesAsked(), 1);
    EXPECT_TRUE(HasBox("answered"));
    EXPECT_TRUE(mainWindow->isVisible());
  }
}

// Two questions, each with Yes and No, give four cases. The suffix keeps their names apart, since
// googletest requires unique names within a suite.
INSTANTIATE_TEST_SUITE_P(StopQuestions, HeldQuestionTest,
                         ::testing::Combine(::testing::Values(HeldQuestion{"stop question", "确认停止分析吗？"},
                                                              HeldQuestion{"close question",
                                                                           "分析程序正在运行，确认停止分析并退出系统吗？"}),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           return test::CaseName(std::get<0>(info.param).description) +
                                  (std::get<1>(info.param) ? "AnsweredYes" : "AnsweredNo");
                         });

TEST_F(RunTabTest, AStopEndsAWaitForAnAnswer) {
  script = [](FakeWorker& w) {
    // No question is posted: only the stop can end this wait.
    bool answered = w.Answers().Ask() && w.Answers().Await();
    return std::string(answered ? "answered" : "abandoned");
  };
  mainWindow->Run().BitBtnAssignAnalyClick();
  // The stop may reach the worker before Ask or during Await; in both cases the end text must be
  // "abandoned".
  mainWindow->Run().BitBtn_StopClick();
  ASSERT_TRUE(WaitFor([] { return !mainWindow->RunInProgress(); }));
  EXPECT_TRUE(HasBox("abandoned"));
}

// The worker posted its question, and the stop came before the window took the record:
// nobody waits for an answer any more, so the question is not shown.
TEST_F(RunTabTest, AQuestionArrivingAfterTheStopIsNotShown) {
  std::atomic<bool> posted{false};
  script = [&](FakeWorker& w) {
    const bool asked = w.Answers().Ask();
    w.Post("正在分析2026/11/02日的日志...", RM_ASKAPPEND);
    posted = true;
    return std::string(asked && w.Answers().Await() ? "answered" : "abandoned");
  };
  int shown = 0;
  // This would answer properly if it were called, so a question shown by mistake appears as a
  // count of 1 and not as a hanging run.
  modals["AppendOrReplaceQuestion"] = [&](QDialog& d) {
    ++shown;
    appendOrReplaceQuestion->BitBtnADDClick();
    return d.result();
  };
  // From here to the stop nothing may process events. Waiting for posted with WaitFor would
  // deliver the question first and open its dialog.
  mainWindow->Run().BitBtnAssignAnalyClick();
  while (!posted) std::this_thread::yield();  // the question waits in the window's queue
  mainWindow->Run().BitBtn_StopClick();
  ASSERT_TRUE(WaitFor([] { return !mainWindow->RunInProgress(); }));
  EXPECT_EQ(shown, 0);
  EXPECT_TRUE(HasBox("abandoned"));
  EXPECT_TRUE(HasBox("分析程序已经人工停止运行！"));
}

TEST_F(RunTabTest, NoToTheStopQuestionLetsTheRunGoOn) {
  std::atomic<bool> release{false};
  script = [&](FakeWorker&) {
    while (!release) std::this_thread::yield();
    return std::string("done");
  };
  mainWindow->Run().BitBtnAssignAnalyClick();
  // Set after the start, so it applies to the stop question and not to a box of the start.
  boxAnswer = [](const BoxRequest&) { return int(kBoxNo); };
  mainWindow->Run().BitBtn_StopClick();
  // After a No the worker has not been told to stop, and the window must still look like a run in
  // progress.
  EXPECT_FALSE(workers[0]->Stopped());
  EXPECT_TRUE(Part<QPushButton>("BitBtn_Stop")->isEnabled());
  EXPECT_TRUE(Part<QProgressBar>("Animate1")->isVisible());
  // Reset before the worker is released, so that the end box gets the usual reply.
  boxAnswer = nullptr;
  release = true;
  ASSERT_TRUE(WaitFor([] { return !mainWindow->RunInProgress(); }));
  EXPECT_FALSE(HasBox("分析程序已经人工停止运行！"));
}

TEST_F(RunTabTest, NoSiteSwitchWhileARunIsInProgress) {
  std::atomic<bool> release{false};
  script = [&](FakeWorker&) {
    while (!release) std::this_thread::yield();
    return std::string("done");
  };
  mainWindow->Run().BitBtnAssignAnalyClick();
  EXPECT_FALSE(Part<QComboBox>("ComboBox7")->isEnabled());
  EXPECT_FALSE(Part<QTreeWidget>("TreeViewWebs")->isEnabled());
  EXPECT_FALSE(mainWindow->SwitchSite(0));
  // Called directly and not through a control, so the handler itself has to refuse while the run
  // lasts.
  mainWindow->Sites().AddWebClick();
  EXPECT_EQ(RecordedServices().modals.size(), 1u);  // only the log source dialog
  release = true;
  ASSERT_TRUE(WaitFor([] { return !mainWindow->RunInProgress(); }));
  EXPECT_TRUE(Part<QComboBox>("ComboBox7")->isEnabled());
  EXPECT_TRUE(mainWindow->SwitchSite(0));
}

TEST_F(RunTabTest, ClosingDuringARunAsksStopsWaitsAndThenCloses) {
  script = [](FakeWorker& w) {
    w.WaitForStop();
    return std::string("stopped");
  };
  mainWindow->Run().BitBtnAssignAnalyClick();
  mainWindow->close();
  // close() comes back with the window still there: closing is put off until the worker has ended,
  // because the run tab in this window receives its records.
  EXPECT_TRUE(mainWindow->isVisible());
  EXPECT_EQ(Boxes().at(0).caption, "警告...");
  ASSERT_TRUE(WaitFor([] { return !mainWindow->isVisible(); }));
  EXPECT_FALSE(mainWindow->RunInProgress());
  EXPECT_EQ(mainWindow->Run().Worker(), nullptr);
}

// The window is closed near the end of a run, and the run ends while the close question is
// open: the end closes the question unanswered (a dismissed box answers No) and shows its box;
// then the program ends, as the user asked.
TEST_F(RunTabTest, ARunThatEndsWhileTheCloseQuestionIsOpenStillEndsTheProgram) {
  const std::string question = "分析程序正在运行，确认停止分析并退出系统吗？";
  // Shared with the worker, which may outlive a failed test's body.
  auto questionOpen = std::make_shared<std::atomic<bool>>(false);
  struct Release {  // a failure before the question must not leave the worker waiting
    std::shared_ptr<std::atomic<bool>> flag;
    // Runs on every way out of the test body, also when an assertion returns early. After a normal
    // end the flag is already set and nothing changes.
    ~Release() { *flag = true; }
  } release{questionOpen};
  script = [questionOpen](FakeWorker& w) {
    while (!*questionOpen) std::this_thread::yield();
    w.Post("访问数据文件分析完毕。生成如下日期的分析数据:2026/11/02", RM_LOG);
    return std::string("访问数据文件分析完毕。生成如下日期的分析数据:2026/11/02");
  };
  // Only the close question is held open; the end box that appears meanwhile gets OK, so the run
  // can finish inside the wait below.
  boxAnswer = [&](const BoxRequest& r) {
    if (r.text != question) return int(kBoxOk);
    *questionOpen = true;
    WaitFor([] { return !mainWindow->RunInProgress(); });
    return int(kBoxNo);
  };
  QTest::mouseClick(Part<QPushButton>("BitBtnAssignAnaly"), Qt::LeftButton);
  // The worker cannot have finished yet, since it waits for a flag that is set only once the close
  // question is open.
  ASSERT_TRUE(mainWindow->RunInProgress());
  mainWindow->close();
  ASSERT_TRUE(WaitFor([] { return !mainWindow->isVisible(); }));
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0].text, question);
  EXPECT_EQ(Boxes()[1].caption, "分析结束");
  EXPECT_EQ(RecordedServices().dismissed, std::vector<std::string>{question});
  EXPECT_FALSE(HasBox("分析程序已经人工停止运行！"));
  EXPECT_EQ(mainWindow->Run().Worker(), nullptr);
}

TEST_F(RunTabTest, TheStartNeedsRoomOnTheDatabasesDiskWhateverTheFilesSize) {
  // Cancelling the log dialog ends an accepted start at that point, so none of the cases begins a
  // run.
  modals["LogSourceDialog"] = [](QDialog&) { return int(LogSourceDialog::kCancel); };
  // Far beyond the 1.5 GB the old database allowed; the file is sparse and takes no room.
  fs::resize_file(DbPath(), 1'600'000'000);
  const std::string refusal = "数据库文件：" + DbPath() +
                              " 所在磁盘的剩余空间不足512M，请删除一些分析数据或清理磁盘后再使用本系统。";
  struct Case {
    const char* what;
    std::optional<std::int64_t> free;
    bool refused;
  };
  // The limit itself is enough: with 536870912 bytes free the start goes on, with 536870911 it is
  // refused. Free space that cannot be determined does not count as too little.
  const Case cases[] = {
      {"one byte short", kMinFreeDatabaseBytes - 1, true},
      {"nothing free", 0, true},
      {"exactly 512 MiB", kMinFreeDatabaseBytes, false},
      {"plenty", std::int64_t(1) << 40, false},
      {"not known", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string asked;
    // The reply refers to variables of this pass, so each pass sets a new one and TearDown removes
    // the last.
    SetFreeDiskResponder([&](const std::string& path) {
      asked = path;
      return c.free;
    });
    Boxes().clear();
    RecordedServices().modals.clear();
    mainWindow->Run().BitBtnAssignAnalyClick();
    // The space is asked for the path of the database file, not for that of a log.
    EXPECT_EQ(asked, DbPath());
    if (c.refused) {
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0].text, refusal);
      EXPECT_EQ(Boxes()[0].caption, "Kovra 提示...");
      // The refusal comes before the log dialog, so the user does not choose a file in vain.
      EXPECT_TRUE(RecordedServices().modals.empty());
    } else {
      EXPECT_TRUE(Boxes().empty());
      EXPECT_EQ(RecordedServices().modals, std::vector<std::string>{"LogSourceDialog"});
    }
    EXPECT_FALSE(mainWindow->RunInProgress());
  }
}

TEST_F(RunTabTest, ACancelledLogChoiceChangesNothing) {
  modals["LogSourceDialog"] = [](QDialog&) { return int(LogSourceDialog::kCancel); };
  // This line has no time stamp, so it is compared below as plain memo text and not through
  // MemoLines.
  Part<QPlainTextEdit>("Memo1")->appendPlainText("earlier");
  mainWindow->Run().BitBtnAssignAnalyClick();
  EXPECT_FALSE(mainWindow->RunInProgress());
  EXPECT_TRUE(workers.empty());
  EXPECT_EQ(Part<QPlainTextEdit>("Memo1")->toPlainText().toStdString(), "earlier");
}

TEST_F(RunTabTest, ASiteWithoutHomePageAsksBeforeTheLogIsChosen) {
  Exec("insert into webservice(SERVICEID,CENTERID,NOTES,FTPSERVER,DOMAIN1,FTPUSER,FTPPASSWORD,FTPPORT)"
       " values (9,9,'无首页','h','http://x.cn/','u','p',21)");
  // The program is already running, so the list is loaded again to take in the new row. The rest
  // of the test relies on the new site being the current one afterwards.
  mainWindow->Sites().LoadSiteList();
  ASSERT_EQ(currentCenterId, "9");
  boxAnswer = [](const BoxRequest&) { return int(kBoxNo); };
  mainWindow->Run().BitBtnAssignAnalyClick();
  // A No ends the start here: there is one box and no dialog.
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "你还没有定义网站首页，继续分析则不能分析出网站首页的浏览次数，是否继续分析？");
  EXPECT_EQ(Boxes()[0].caption, "警告...");
  EXPECT_TRUE(RecordedServices().modals.empty());
  // Yes goes on to the log source dialog in the site's own log folder.
  boxAnswer = nullptr;
  modals["LogSourceDialog"] = [](QDialog&) { return int(LogSourceDialog::kCancel); };
  mainWindow->Run().BitBtnAssignAnalyClick();
  // The folder is prepared and created before the dialog opens, so it is there although the choice
  // is cancelled.
  EXPECT_EQ(logSourceDialog->ShownFolder(), Home() + "LogFiles/无首页_LogFiles");
  EXPECT_TRUE(fs::is_directory(Home() + "LogFiles/无首页_LogFiles"));
}

TEST_F(RunTabTest, EachKindOfRecordHasItsEffect) {
  // Hands a record straight to the tab's handler, so its effect can be checked on the next line
  // without processing events. The steps build on each other and their order matters.
  auto send = [](const std::string& text, int kind, double number = 0) {
    mainWindow->Run().WMRefreshMsg(MakeRefreshMsg(text, kind, number));
  };
  send("a", RM_MEMO);
  send("a", RM_LOG);  // equal text: no second line
  send("b", RM_STATUS);
  EXPECT_EQ(mainWindow->StatusText(), "报表日期: b");
  send("7％", RM_PROGRESS, 0);
  EXPECT_EQ(Part<QProgressBar>("ProgressBar1")->value(), 0);  // 0 does not move the gauge
  EXPECT_EQ(mainWindow->Run().LastStatusText(), "7％");
  EXPECT_EQ(mainWindow->StatusText(), "报表日期: b");  // progress texts are not shown
  send("", RM_PROGRESSSET, 250);
  EXPECT_EQ(Part<QProgressBar>("ProgressBar1")->value(), 100);  // kept within the range
  send("42", RM_LINES);
  EXPECT_EQ(Part<QLabel>("Label_Lines2")->text().toStdString(), "42");
  send("行数：", RM_LINESRESET);
  EXPECT_EQ(Part<QLabel>("Label_Lines2")->text().toStdString(), "0");
  send("c", RM_RESETVIEW);
  // The gauge stood at 100, so this 0 comes from the reset. The text of that record goes to the
  // memo as well.
  EXPECT_EQ(Part<QProgressBar>("ProgressBar1")->value(), 0);
  send("d", RM_LOG);
  // "b" is missing because an RM_STATUS record changes only the status bar.
  EXPECT_EQ(MemoLines(), (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_EQ(mainWindow->StatusText(), "报表日期: d");
}

TEST_F(RunTabTest, RecordsPostedFromAnotherThreadArriveInOrder) {
  std::thread poster([] {
    // The other thread only puts records into the queue; the tab handles them in the window's
    // thread once WaitFor processes events.
    for (int i = 0; i < 50; ++i) PostRefreshMsg(&mainWindow->Run(), MakeRefreshMsg(std::to_string(i), RM_MEMO));
  });
  poster.join();
  ASSERT_TRUE(WaitFor([this] { return MemoLines().size() == 50; }));
  // Each text differs from the one before it, so the rule that drops a repeated line removes none
  // of the 50.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(MemoLines()[i], std::to_string(i));
}

}  // namespace
}  // namespace kovra::test
