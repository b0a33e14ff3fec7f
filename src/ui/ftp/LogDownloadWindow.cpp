#include "ui/ftp/LogDownloadWindow.h"

#include "ftp/DownloadFile.h"
#include "platform/Services.h"
#include "ui/QtText.h"
#include "ui/ftp/FtpFailureText.h"
#include "ui/services/PlainLabels.h"
#include "ui/services/ScreenFit.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace kovra {

ftplog currentFtpLog;
int lastRateKB = 0;
LogDownloadWindow* logDownloadWindow = nullptr;

namespace {

// A stop that the client does not answer still ends the visit after this long.
constexpr int kAbortGuardMs = 5000;

constexpr QSize kDesignSize(359, 238);

// A text on as many lines as its width takes, whose least height is those lines: a window's
// layout leaves wrapped lines out of the window's least height and would squeeze them.
template <class Text>
class LinesAtItsWidth : public Text {
 public:
  using Text::Text;

  bool hasHeightForWidth() const override { return false; }
  QSize minimumSizeHint() const override { return {Text::minimumSizeHint().width(), HeightAt(this->width())}; }

 protected:
  virtual int HeightAt(int width) const = 0;

  void resizeEvent(QResizeEvent* event) override {
    Text::resizeEvent(event);
    // Another width may take another number of lines.
    if (event->size().width() != event->oldSize().width()) this->updateGeometry();
  }
};

// The status's text, wrapped.
class StatusLine : public LinesAtItsWidth<QLabel> {
 public:
  explicit StatusLine(QWidget* parent) : LinesAtItsWidth(parent) { setWordWrap(true); }

 protected:
  int HeightAt(int width) const override { return heightForWidth(width); }
};

// The path the file goes to, read-only: broken after a separator where it can be, anywhere in
// a name longer than a line.
class PathField : public LinesAtItsWidth<QTextEdit> {
 public:
  explicit PathField(QWidget* parent) : LinesAtItsWidth(parent) {
    setReadOnly(true);
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

  // As wide as the path on one line.
  QSize sizeHint() const override {
    return {int(std::ceil(LaidOut(-1)->size().width())) + 2 * frameWidth(), HeightAt(width())};
  }

 protected:
  int HeightAt(int width) const override {
    const int frame = 2 * frameWidth();
    return int(std::ceil(LaidOut(width - frame)->size().height())) + frame;
  }

 private:
  // The text as this field lays it out, at the given width of its text area (-1: unbroken).
  std::unique_ptr<QTextDocument> LaidOut(int width) const {
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(document()->defaultFont());
    doc->setDefaultTextOption(document()->defaultTextOption());
    doc->setDocumentMargin(document()->documentMargin());
    doc->setPlainText(toPlainText());
    doc->setTextWidth(width);
    return doc;
  }
};

}  // namespace

LogDownloadWindow::LogDownloadWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("LogDownloadWindow");
  setWindowTitle("下载日志文件");
  resize(kDesignSize);
  auto* top = new QVBoxLayout(this);
  Animate1 = new QLabel(this);
  Animate1->setPixmap(style()->standardIcon(QStyle::SP_ArrowDown).pixmap(32));
  Animate1->setAlignment(Qt::AlignCenter);
  top->addWidget(Animate1);
  auto* form = new QFormLayout;
  CGauge1 = new QProgressBar(this);
  CGauge1->setRange(0, 1);
  CGauge1->setTextVisible(true);
  totalbytes = new QLabel("000", this);
  dowmlodbytes = new QLabel("000", this);
  dsl = new QLabel("0%", this);
  localdir = new PathField(this);
  localdir->setObjectName("localdir");
  localdir->setStyleSheet("QTextEdit { color: green; background: palette(button); }");
  form->addRow("进度：", CGauge1);
  form->addRow("文件字节：", totalbytes);
  form->addRow("已经下载：", dowmlodbytes);
  form->addRow("下载速率：", dsl);
  form->addRow("下载到：", localdir);
  top->addLayout(form);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  Button_Cancel = new QPushButton("取消", this);
  stop = new QPushButton("终止", this);
  buttons->addWidget(Button_Cancel);
  buttons->addWidget(stop);
  top->addLayout(buttons);
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setSizeGripEnabled(false);
  // A text of its own in the bar, not the bar's message, which a narrow window cuts off.
  statusText_ = new StatusLine(StatusBar1);
  statusText_->setObjectName("StatusText");
  StatusBar1->addWidget(statusText_, 1);
  top->addWidget(StatusBar1);

  Timer1.setInterval(1000);
  Timer2.setInterval(100);
  Timer2.setSingleShot(true);
  abortGuard_.setSingleShot(true);
  abortGuard_.setInterval(kAbortGuardMs);
  connect(&Timer1, &QTimer::timeout, this, &LogDownloadWindow::Timer1Timer);
  connect(&Timer2, &QTimer::timeout, this, &LogDownloadWindow::Timer2Timer);
  connect(&abortGuard_, &QTimer::timeout, this, &LogDownloadWindow::Fail);
  connect(Button_Cancel, &QPushButton::clicked, this, &LogDownloadWindow::Button_CancelClick);
  connect(stop, &QPushButton::clicked, this, &LogDownloadWindow::stopClick);

  NMFTP1.Retries = 0;
  NMFTP1.OnLoggedIn = [this](FtpClient*) { NMFTP1Connect(); };
  NMFTP1.OnDirectoryChanged = [this](FtpClient*) { OnDirectoryChanged(); };
  NMFTP1.OnTransferProgress = [this](FtpClient*, qint64 done, qint64 total) { OnProgress(done, total); };
  NMFTP1.OnCompleted = [this](FtpClient*, FtpLastAction action, bool success) { OnCompleted(action, success); };
  NMFTP1.OnFtpError = [this](FtpClient*, FtpError error, const FtpFailureReport& failure) {
    // The first failure is the cause; what follows it is its consequence.
    if (!failure_) failure_ = failure;
    OnError(error);
  };
  // A resume whose data did not continue the part: the client starts the file again from its
  // first byte, and the user is told why it takes longer than the part promised.
  NMFTP1.OnFtpInfo = [this](FtpClient*, FtpInfo info, const QString&) {
    if (finished_ || info != ftpNotSupportResume || !NMFTP1.ResumeRestarted()) return;
    ShowStatus(ChineseFailureText({FtpFailure::ResumeMismatch}));
  };
  NMFTP1.OnFtpQuit = [this](FtpClient*) {
    if (Running && !finished_) Fail();
  };
  // The save dialog has asked before a file of the name is replaced; what an ended download
  // left of this file may be continued where the server can resume.
  NMFTP1.OnFtpNeedInfo = [this](FtpClient*, FtpInfoNeeded need, QString& value) {
    if (need != niOverwrite) return;
    if (!resumeAsked_) {
      resumeAsked_ = true;
      resumeChosen_ = NMFTP1.CanResume() && DownloadFile::PartSize(QString::fromStdString(currentFtpLog.localFile)) > 0 &&
                      ShowMessageBox(kResumeQuestion, "下载...", BoxIcon::Question, kBoxYes | kBoxNo, this) == kBoxYes;
    }
    value = QString::fromLatin1(resumeChosen_ ? kAnswerResume : kAnswerOverwrite);
  };
  FitToScreen(this);
  ShowLabelsAsPlainText(this);
}

std::string LogDownloadWindow::StatusText() const { return statusText_->text().toStdString(); }

void LogDownloadWindow::ShowStatus(const QString& text) { statusText_->setText(text); }

QString LogDownloadWindow::FormatK(qint64 kilobytes) {
  if (kilobytes == 0) return QStringLiteral("K");
  return QLocale(QLocale::English).toString(kilobytes) + QStringLiteral("K");
}

void LogDownloadWindow::setVisible(bool visible) {
  if (visible && !isVisible()) FormShow();
  QDialog::setVisible(visible);
}

void LogDownloadWindow::FormShow() {
  PrevBytes = 0;
  CurBytes = 0;
  CGauge1->setRange(0, 1);
  CGauge1->setValue(0);
  totalbytes->setText("000");
  dowmlodbytes->setText("000");
  NMFTP1.SetServer(QString::fromStdString(currentFtpLog.host));
  NMFTP1.Port = quint16(currentFtpLog.port);
  NMFTP1.Username = QString::fromStdString(currentFtpLog.user);
  NMFTP1.Password = QString::fromStdString(currentFtpLog.password);
  // Passive data connections work behind NAT; active ones are the fallback.
  NMFTP1.Passive = true;
  NMFTP1.InitialDirectory.clear();
  Timer1.stop();
  Running = false;
  finished_ = false;
  stopping_ = false;
  triedActive_ = false;
  resumeAsked_ = false;
  resumeChosen_ = false;
  loggedIn_ = false;
  failure_.reset();
  total_ = -1;
  Button_Cancel->setEnabled(true);
  Button_Cancel->setVisible(true);
  stop->setEnabled(false);
  stop->setVisible(false);
  localdir->setPlainText(QShown(currentFtpLog.localFile));
  // As wide as the path needs on one line, as far as the screen has room; a longer path wraps.
  // The window is still hidden: it takes its size here, so that it is fitted to the screen and
  // placed at the size it shows with.
  ensurePolished();
  localdir->updateGeometry();
  layout()->activate();
  const int besideThePath = width() - localdir->width();
  const int wanted = besideThePath + localdir->sizeHint().width();
  const int width = std::max(kDesignSize.width(), std::min(wanted, RoomOnScreen(this).width()));
  // The path's lines counted at the width it will have; the least size just laid out counted
  // them at the width it had, and the showing lays the window out again.
  localdir->resize(width - besideThePath, localdir->height());
  localdir->updateGeometry();
  setMinimumSize(0, 0);
  resize(width, kDesignSize.height());
  ShowStatus({});
  Timer2.start();
}

void LogDownloadWindow::Timer2Timer() {
  Timer2.stop();
  stop->setEnabled(true);
  stop->setVisible(true);
  Button_Cancel->setEnabled(false);
  Button_Cancel->setVisible(false);
  ShowStatus("connecting... ");
  if (NMFTP1.ControlConnected()) NMFTP1.Disconnect();
  Running = true;
  NMFTP1.Login();
}

void LogDownloadWindow::NMFTP1Connect() {
  if (finished_) return;
  loggedIn_ = true;
  QApplication::beep();
  Timer1.start();
  ShowStatus(QShown("正在下载日志文件 " + currentFtpLog.remoteFile + " ..."));
  if (stopping_) {
    Fail();
    return;
  }
  NMFTP1.ChangeDirectory(QByteArray::fromStdString(currentFtpLog.remoteDir));
}

void LogDownloadWindow::OnDirectoryChanged() {
  if (finished_) return;
  // A refused folder change leaves the client without a folder.
  if (NMFTP1.Directory().isEmpty() || stopping_) {
    Fail();
    return;
  }
  StartGet();
}

void LogDownloadWindow::StartGet() {
  NMFTP1.GetFile(QByteArray::fromStdString(currentFtpLog.remoteFile), QString::fromStdString(currentFtpLog.localFile));
}

void LogDownloadWindow::OnProgress(qint64 done, qint64 total) {
  if (finished_) return;
  total_ = total;
  qint64 maximum = total < 1 ? FileSizeKB : total / 1024;
  totalbytes->setText(FormatK(maximum));
  CGauge1->setMaximum(int(std::max<qint64>(maximum, 1)));
  if (done >= 1) {
    dowmlodbytes->setText(FormatK(done / 1024));
    CGauge1->setValue(int(std::min<qint64>(done / 1024, CGauge1->maximum())));
  }
}

void LogDownloadWindow::Timer1Timer() {
  if (CurBytes > PrevBytes) {
    const int rate = int((CurBytes - PrevBytes) / 1024);
    dsl->setText(QString::number(rate) + "k/秒");
    lastRateKB = rate;
  } else if (NMFTP1.BytesTransferred() < 1) {
    CGauge1->setValue(std::min(CGauge1->value() + lastRateKB, CGauge1->maximum()));
    dowmlodbytes->setText(FormatK(CGauge1->value()));
  }
  PrevBytes = CurBytes;
  CurBytes = NMFTP1.BytesTransferred();
}

void LogDownloadWindow::OnCompleted(FtpLastAction action, bool success) {
  if (finished_ || action != ftplaGET) return;
  if (!success) {
    // A passive data connection that failed: one more try over an active one, going on from
    // the part the user chose to continue. A refusal of the file itself would only come again.
    if (!stopping_ && NMFTP1.Passive && !triedActive_ && NMFTP1.LoggedIn() && NMFTP1.DataConnectionFailed()) {
      triedActive_ = true;
      NMFTP1.Passive = false;
      failure_.reset();
      if (!resumeChosen_) RemovePartial();
      StartGet();
      return;
    }
    Fail();
    return;
  }
  const QFileInfo file(QString::fromStdString(currentFtpLog.localFile));
  const qint64 total = NMFTP1.TransferTotal() >= 0 ? NMFTP1.TransferTotal() : total_;
  const bool whole = file.isFile() && (total < 0 || file.size() == total);
  if (!whole || stopping_) {
    Fail();
    return;
  }
  CGauge1->setValue(CGauge1->maximum());
  Finish(QDialog::Accepted);
}

void LogDownloadWindow::OnError(FtpError) {
  if (finished_ || loggedIn_) return;
  // The connection or the login failed.
  QApplication::beep();
  Timer1.stop();
  ShowStatus("服务器连接失败...");
  Fail();
}

void LogDownloadWindow::Button_CancelClick() {
  if (!Running) {
    Finish(QDialog::Rejected);
    return;
  }
  stopClick();
}

void LogDownloadWindow::stopClick() {
  if (!Running) {
    Finish(QDialog::Rejected);
    return;
  }
  if (finished_ || stopping_) return;
  stopping_ = true;
  Timer1.stop();
  abortGuard_.start();
  NMFTP1.Abort();
}

void LogDownloadWindow::reject() {
  if (finished_) {
    QDialog::reject();
    return;
  }
  Button_CancelClick();
}

void LogDownloadWindow::RemovePartial() {
  if (currentFtpLog.localFile.empty()) return;
  // Only a part no download holds: one that another download writes would be lost to it.
  DownloadFile::RemoveUnheldPart(QString::fromStdString(currentFtpLog.localFile));
}

void LogDownloadWindow::Fail() { Finish(QDialog::Rejected); }

void LogDownloadWindow::Finish(int result) {
  if (finished_) return;
  finished_ = true;
  Timer1.stop();
  Timer2.stop();
  abortGuard_.stop();
  // The client's own handlers may be on the stack: the visit ends after they return.
  QMetaObject::invokeMethod(
      this,
      [this, result] {
        if (NMFTP1.ControlConnected()) NMFTP1.Disconnect();
        if (result != QDialog::Accepted) {
          if (!resumeChosen_) RemovePartial();
          std::string message = "下载失败或已经强制停止...";
          if (failure_ && !stopping_) message += "\n原因：" + ChineseFailureText(*failure_).toStdString();
          if (Running) ShowMessageBox(message, "下载...", BoxIcon::Information, kBoxOk, this);
        }
        done(result);
      },
      Qt::QueuedConnection);
}

}  // namespace kovra
