#include "platform/Services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>

#include "ui/QtText.h"

namespace kovra {
namespace {

std::function<int(const BoxRequest&)> boxResponder;
std::function<int(QDialog&)> modalResponder;
std::function<bool(const std::string&)> shellResponder;
ServiceLog serviceLog;
std::vector<QMessageBox*> openBoxes;  // innermost last

QMessageBox::Icon ToQtIcon(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::Information: return QMessageBox::Information;
    case BoxIcon::Question: return QMessageBox::Question;
    case BoxIcon::Warning: return QMessageBox::Warning;
    case BoxIcon::Critical: return QMessageBox::Critical;
    default: return QMessageBox::NoIcon;
  }
}

struct ButtonMap {
  int flag;
  QMessageBox::StandardButton qt;
};
constexpr ButtonMap kButtons[] = {
    {kBoxOk, QMessageBox::Ok},       {kBoxCancel, QMessageBox::Cancel}, {kBoxYes, QMessageBox::Yes},
    {kBoxNo, QMessageBox::No},       {kBoxRetry, QMessageBox::Retry},   {kBoxIgnore, QMessageBox::Ignore},
    {kBoxAbort, QMessageBox::Abort},
};

// A box sizes itself by its text and buttons, not by its title, so a short text cut the
// caption off. A spacer as wide as the caption in a title bar's larger font, with room for
// the title bar's icon and buttons, keeps it whole.
void WidenForCaption(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) * 3 / 2 + 130;
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                grid->columnCount());
}

}  // namespace

int ShowMessageBox(const std::string& text, const std::string& caption, BoxIcon icon, int buttons,
                   QWidget* parent) {
  BoxRequest req{text, caption, icon, buttons};
  serviceLog.boxes.push_back(req);
  if (boxResponder) return boxResponder(req);
  // Texts name sites, files, addresses and server replies: never markup to draw, and their
  // direction marks written out.
  QMessageBox box(ToQtIcon(icon), QShown(caption), QShown(text), QMessageBox::NoButton, parent);
  box.setTextFormat(Qt::PlainText);
  for (const auto& b : kButtons)
    if (buttons & b.flag) box.addButton(b.qt);
  WidenForCaption(box);
  openBoxes.push_back(&box);
  int r = box.exec();
  openBoxes.erase(std::find(openBoxes.begin(), openBoxes.end(), &box));
  for (const auto& b : kButtons)
    if (r == b.qt) return b.flag;
  return (buttons & kBoxCancel) ? kBoxCancel : (buttons & kBoxNo) ? kBoxNo : kBoxOk;
}

void DismissMessageBox(const std::string& text) {
  serviceLog.dismissed.push_back(text);
  QString wanted = QString::fromStdString(text);
  for (QMessageBox* box : openBoxes)
    if (box->text() == wanted && box->isVisible()) box->close();
}

int RunModal(QDialog& dialog) {
  serviceLog.modals.push_back(dialog.objectName().isEmpty() ? dialog.metaObject()->className()
                                                            : dialog.objectName().toStdString());
  if (modalResponder) return modalResponder(dialog);
  return dialog.exec();
}

bool ShellOpen(const std::string& target, std::function<void()> failed) {
  serviceLog.opened.push_back(target);
  if (shellResponder) return shellResponder(target);
  const QUrl url = QUrl::fromUserInput(QString::fromStdString(target));
  const QString opener = QStandardPaths::findExecutable("xdg-open");
  if (opener.isEmpty()) return QDesktopServices::openUrl(url);
  // QDesktopServices would answer as soon as xdg-open has started; only its exit status says
  // whether the desktop had a program for the file. It runs as an argument, never through a
  // shell: a local path as it is, an address in its encoded form. Parented to the application,
  // the process outlives the window that asked and is reaped when it ends.
  auto* process = new QProcess(qApp);
  process->setProgram(opener);
  process->setArguments({!target.empty() && target.front() == '/' ? QString::fromStdString(target)
                                                                   : QString::fromUtf8(url.toEncoded())});
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  process->setStandardInputFile(QProcess::nullDevice());
  QObject::connect(process, &QProcess::finished, process,
                   [process, failed](int code, QProcess::ExitStatus status) {
                     process->deleteLater();
                     if ((status != QProcess::NormalExit || code != 0) && failed) failed();
                   });
  // A start that fails ends in no finished(); a crash ends in both, and finished() tells it.
  QObject::connect(
      process, &QProcess::errorOccurred, process,
      [process, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        process->deleteLater();
        if (failed) failed();
      },
      Qt::QueuedConnection);
  process->start();
  return true;
}

namespace {

void TellUnopened(const std::string& target, QWidget* parent) {
  // A local path is a file the program wrote or ships; anything else is an address.
  const bool file = !target.empty() && target.front() == '/';
  const std::string text = file ? "无法自动打开文件：\n" + target + "\n\n本机没有找到可以打开它的程序，请手动打开这个文件。"
                                : "无法自动打开网址：\n" + target + "\n\n本机没有找到浏览器，请把这个网址复制到浏览器中打开。";
  ShowMessageBox(text, "Kovra提示", BoxIcon::Warning, kBoxOk, parent);
}

}  // namespace

bool OpenOrTell(const std::string& target, QWidget* parent) {
  // The window that asked may be gone when the opener ends.
  QPointer<QWidget> owner(parent);
  if (ShellOpen(target, [target, owner] { TellUnopened(target, owner.data()); })) return true;
  TellUnopened(target, parent);
  return false;
}

void SetBoxResponder(std::function<int(const BoxRequest&)> responder) { boxResponder = std::move(responder); }
void SetModalResponder(std::function<int(QDialog&)> responder) { modalResponder = std::move(responder); }
void SetShellResponder(std::function<bool(const std::string&)> responder) {
  shellResponder = std::move(responder);
}
ServiceLog& RecordedServices() { return serviceLog; }
void ResetServices() {
  boxResponder = nullptr;
  modalResponder = nullptr;
  shellResponder = nullptr;
  serviceLog = ServiceLog{};
}

}  // namespace kovra
