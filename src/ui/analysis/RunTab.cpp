#include "ui/analysis/RunTab.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/DateText.h"
#include "engine/ProgramDatabase.h"
#include "platform/Services.h"
#include "sites/DatabaseSpace.h"
#include "sites/SiteTable.h"
#include "ui/ObjectNames.h"
#include "ui/analysis/AppendOrReplaceQuestion.h"
#include "ui/analysis/LogSourceDialog.h"
#include "ui/ftp/RemoteLogBrowser.h"
#include "ui/main/CurrentSite.h"
#include "ui/main/TabFrame.h"

namespace kovra {
namespace {

std::string NowText() { return DateTimeText(CivilTime::Now(), true); }

void SetGauge(QProgressBar* gauge, double number) {
  gauge->setValue(std::clamp(static_cast<int>(number), gauge->minimum(), gauge->maximum()));
}

// The end box's text as drawn: the days of the list ("2026/11/02,2026/11/03") are one word to
// the box's wrapping, cut at its edge after about 14 of them. A zero-width space after each
// comma lets the list wrap there; the text reads the same.
std::string WithWrappableDays(const std::string& text) {
  static constexpr char kZeroWidthSpace[] = "\u200B";
  std::string shown;
  shown.reserve(text.size() + text.size() / 4);
  for (std::size_t i = 0; i < text.size(); ++i) {
    shown += text[i];
    if (text[i] == ',' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') shown += kZeroWidthSpace;
  }
  return shown;
}

}  // namespace

RunTab::RunTab(TabFrame& frame, QWidget* parent) : QWidget(parent), frame_(frame) {
  QWidget* tab = this;
  auto* layout = new QVBoxLayout(tab);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("进度：", tab));
  ProgressBar1 = new QProgressBar(tab);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(true);
  top->addWidget(ProgressBar1, 1);
  top->addWidget(new QLabel("处理点击Hits数：", tab));
  Label_Lines2 = new QLabel("0000", tab);
  Label_Lines2->setMinimumWidth(70);
  top->addWidget(Label_Lines2);
  Animate1 = new QProgressBar(tab);
  Animate1->setTextVisible(false);
  Animate1->setFixedWidth(90);
  top->addWidget(Animate1);
  layout->addLayout(top);

  Memo1 = new QPlainTextEdit(tab);
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(Memo1, 1);

  auto* buttons = new QHBoxLayout;
  BitBtn2 = new QPushButton("清除提示信息", tab);
  BitBtnAssignAnaly = new QPushButton("选择分析日期", tab);
  BitBtn_Stop = new QPushButton("停止", tab);
  BitBtn_Stop->setEnabled(false);
  buttons->addStretch(1);
  buttons->addWidget(BitBtn2);
  buttons->addWidget(BitBtnAssignAnaly);
  buttons->addWidget(BitBtn_Stop);
  layout->addLayout(buttons);

  connect(BitBtn2, &QPushButton::clicked, this, &RunTab::BitBtn2Click);
  connect(BitBtnAssignAnaly, &QPushButton::clicked, this, &RunTab::BitBtnAssignAnalyClick);
  connect(BitBtn_Stop, &QPushButton::clicked, this, &RunTab::BitBtn_StopClick);
  SetBusy(false);
  NameObjects({{ProgressBar1, "ProgressBar1"}, {Animate1, "Animate1"}, {Label_Lines2, "Label_Lines2"}, {Memo1, "Memo1"},
               {BitBtn2, "BitBtn2"}, {BitBtnAssignAnaly, "BitBtnAssignAnaly"}, {BitBtn_Stop, "BitBtn_Stop"}});
}

RunTab::~RunTab() { StopWorker(); }

void RunTab::StopWorker() {
  if (worker_) {
    worker_->RequestStop();
    worker_->Wait();
  }
}

void RunTab::SetStartEnabled(bool enabled) { BitBtnAssignAnaly->setEnabled(enabled); }

bool RunTab::event(QEvent* e) {
  if (RefreshMsgEvent* refresh = RefreshMsgEvent::Received(e)) {
    WMRefreshMsg(refresh->Take());
    return true;
  }
  return QWidget::event(e);
}

void RunTab::SetBusy(bool busy) {
  Animate1->setRange(0, busy ? 0 : 1);
  Animate1->setVisible(busy);
}

void RunTab::SetRunState(bool running) {
  runInProgress_ = running;
  frame_.KeepToTab(this, running);
  BitBtn2->setEnabled(!running);
  BitBtnAssignAnaly->setEnabled(!running);
  BitBtn_Stop->setEnabled(running);
  // The run keeps the site it started with: no site switch until it has ended.
  frame_.HoldSite(running);
}

void RunTab::BitBtnAssignAnalyClick() {
  if (runInProgress_) return;
  if (!workerFactory_) {
    ShowMessageBox("分析程序不可用，不能开始分析。", "错误信息", BoxIcon::Critical, kBoxOk, this);
    return;
  }
  if (currentCenterId.empty()) {
    ShowMessageBox("请先选择要分析的网站。", "Kovra 提示...", BoxIcon::Question, kBoxOk, this);
    return;
  }
  if (programDatabase) {
    if (std::string refusal = LowDatabaseSpaceText(programDatabase->DatabasePath()); !refusal.empty()) {
      ShowMessageBox(refusal, "Kovra 提示...", BoxIcon::Question, kBoxOk, this);
      return;
    }
  }
  std::string logFolder = SiteLogFolder(currentCenterId, currentSiteName);
  if (currentCenterId != kDemoCenterId) {
    bool hasHomePage = true;
    try {
      hasHomePage = HasHomePage(programDatabase->DatabaseKovra, currentCenterId);
    } catch (const std::exception&) {
    }
    if (!hasHomePage && ShowMessageBox("你还没有定义网站首页，继续分析则不能分析出网站首页的浏览次数，是否继续分析？",
                                       "警告...", BoxIcon::Question, kBoxYes | kBoxNo, this) != kBoxYes)
      return;
  }
  MakeFolders(logFolder);
  if (remoteLogBrowser) remoteLogBrowser->SetLogFolder(logFolder);
  logSourceDialog->Prepare(logFolder, frame_.SiteNames(), frame_.SiteIndex());
  if (RunModal(*logSourceDialog) != LogSourceDialog::kOk) return;
  std::string path = logSourceDialog->LogFileName;

  // The dialog may have switched the site: the run takes the one current now.
  WebService site;
  if (const WebService* current = frame_.SiteById(currentCenterId)) WebService::Assign(site, *current);

  ProgressBar1->setValue(0);
  Memo1->clear();
  Label_Lines2->setText("000");
  QDir::setCurrent(QString::fromStdString(UserDataFolder()));
  SetRunState(true);
  ShowRunStart("分析程序已启动，开始分析访问数据...");

  worker_ = workerFactory_(this);
  if (!worker_) {
    SetBusy(false);
    SetRunState(false);
    ShowMessageBox("分析程序不可用，不能开始分析。", "错误信息", BoxIcon::Critical, kBoxOk, this);
    return;
  }
  unsigned serial = ++runSerial_;
  connect(worker_.get(), &AnalysisWorker::finished, this, [this, serial] { OnWorkerFinished(serial); });
  stopRequested_ = false;
  worker_->Start(path, site);
}

void RunTab::ShowRunStart(const std::string& text) {
  frame_.SetStatusText(NowText() + " " + text);
  auto msg = MakeRefreshMsg(text, RM_MEMO);
  PostRefreshMsg(this, std::move(msg));
  SetBusy(true);
  BitBtn_Stop->setEnabled(true);
  BitBtnAssignAnaly->setEnabled(false);
}

// The stop only asks the worker to end; the window stays responsive and the stop is
// completed when the worker's end-of-run record arrives.
void RunTab::BitBtn_StopClick() {
  if (!runInProgress_ || stopRequested_) return;
  QApplication::beep();
  if (!AskStopQuestion("确认停止分析吗？")) {
    if (runInProgress_) SetBusy(true);
    return;
  }
  RequestStop();
}

void RunTab::RequestStop() {
  if (stopRequested_) return;
  stopRequested_ = true;
  SetBusy(false);
  BitBtn_Stop->setEnabled(false);
  if (worker_) worker_->RequestStop();
  PostRefreshMsg(this, MakeRefreshMsg("系统忙,请等待系统停止分析...", RM_STATUS));
}

void RunTab::CloseDuringRun() {
  if (closeAfterRun_) return;
  if (!AskStopQuestion("分析程序正在运行，确认停止分析并退出系统吗？")) {
    // A run that ended while the question was open closed it unanswered: its days are
    // written, and the user asked to leave. (After a No the run goes on.)
    if (!runInProgress_) QMetaObject::invokeMethod(window(), &QWidget::close, Qt::QueuedConnection);
    return;
  }
  closeAfterRun_ = true;
  RequestStop();
}

bool RunTab::AskStopQuestion(const std::string& text) {
  const unsigned serial = runSerial_;
  stopQuestion_ = text;
  const bool yes = ShowMessageBox(text, "警告...", BoxIcon::Question, kBoxYes | kBoxNo, this) == kBoxYes;
  stopQuestion_.clear();
  // A run that ended meanwhile stays a completed run.
  if (yes && runInProgress_ && serial == runSerial_) {
    heldQuestion_.reset();  // the stop abandons the worker's wait for it
    return true;
  }
  if (heldQuestion_ && runInProgress_) {
    std::string dayText = std::move(*heldQuestion_);
    heldQuestion_.reset();
    AnswerQuestion(dayText);
  }
  return false;
}

void RunTab::FinishStop() {
  ShowMessageBox("分析程序已经人工停止运行！", "警告", BoxIcon::Information, kBoxOk, this);
  std::string line = NowText() + " 分析程序已经人工停止运行！";
  Memo1->appendPlainText(QString::fromStdString(line));
  frame_.SetStatusText(line);
  SetBusy(false);
  SetRunState(false);
}

void RunTab::BitBtn2Click() {
  ProgressBar1->setValue(0);
  Memo1->clear();
  Label_Lines2->setText("000");
}

void RunTab::EndRun(const std::string& text) {
  if (worker_) {
    worker_->Wait();  // the worker's last action follows its end-of-run record at once
    worker_.reset();
  }
  // A reader of another program may have kept the run's last pass from emptying the log.
  if (programDatabase) programDatabase->EmptyLogWhenFree();
  bool stopped = stopRequested_;
  stopRequested_ = false;
  heldQuestion_.reset();
  if (!stopQuestion_.empty()) DismissMessageBox(stopQuestion_);
  SetBusy(false);
  SetRunState(false);
  // The status bar holds one line; a second sentence of the end text follows the first there.
  std::string oneLine = text;
  std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
  frame_.SetStatusText("当前状态：" + oneLine);
  if (closeAfterRun_) {
    closeAfterRun_ = false;
    window()->close();
    return;
  }
  ShowMessageBox(WithWrappableDays(text), "分析结束", BoxIcon::Information, kBoxOk, this);
  if (stopped) FinishStop();
}

void RunTab::OnWorkerFinished(unsigned serial) {
  // Normally the end-of-run record came first and the worker is gone already.
  if (serial == runSerial_ && worker_ && runInProgress_) EndRun(lastStatusText_);
}

void RunTab::AnswerQuestion(const std::string& dayText) {
  // A question that arrives after the stop has no one waiting for its answer.
  if (stopRequested_ || (worker_ && worker_->Answers().Abandoned())) return;
  // Exactly one answer per question, whatever happens while it is shown.
  bool overwrite = worker_ ? worker_->Answers().Overwrite() : false;
  try {
    if (appendOrReplaceQuestion) {
      appendOrReplaceQuestion->SetQuestion(QString::fromStdString(dayText));
      RunModal(*appendOrReplaceQuestion);
      overwrite = !appendOrReplaceQuestion->RadioButton1->isChecked();
    }
  } catch (...) {
  }
  if (worker_) worker_->Answers().Answer(overwrite);
}

void RunTab::WMRefreshMsg(std::unique_ptr<tag_REFRESHMSG> owned) {
  if (!owned) return;
  const tag_REFRESHMSG& m = *owned;
  try {
    if (m.kind == RM_ASKAPPEND) {
      // Never a second modal over the open stop question.
      if (stopQuestion_.empty())
        AnswerQuestion(m.text);
      else
        heldQuestion_ = m.text;
    }
    switch (m.kind) {
      case RM_LINESRESET:
      case RM_LINESCLEAR:
        Label_Lines2->setText("0");
        return;
      case RM_LINES:
        Label_Lines2->setText(QString::fromStdString(m.text));
        return;
      default:
        break;
    }
    if (!m.text.empty() && m.text != lastStatusText_) {
      QString line = QString::fromStdString(m.timeText + " " + m.text);
      if (m.kind == RM_MEMO || m.kind == RM_RESETVIEW) {
        Memo1->appendPlainText(line);
      } else if (m.kind != RM_PROGRESS) {
        frame_.SetStatusText("报表日期: " + m.text);
        if (m.kind == RM_LOG) Memo1->appendPlainText(line);
      }
      lastStatusText_ = m.text;
    }
    switch (m.kind) {
      case RM_PROGRESSSTART:
        ProgressBar1->setRange(0, 100);
        ProgressBar1->setVisible(true);
        if (m.number > 0) SetGauge(ProgressBar1, m.number);
        break;
      case RM_PROGRESSSET:
        SetGauge(ProgressBar1, m.number);
        break;
      case RM_PROGRESS:
        ProgressBar1->setVisible(true);
        if (m.number > 0) SetGauge(ProgressBar1, m.number);
        break;
      case RM_RESETVIEW:
        Label_Lines2->setText("0");
        ProgressBar1->setValue(0);
        break;
      case RM_DONE:
        EndRun(m.text);
        break;
      default:
        break;
    }
  } catch (...) {
    // A failure loses this record's effect only.
  }
}

}  // namespace kovra
