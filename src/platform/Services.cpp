#include "platform/Services.h"

#include <QDesktopServices>
#include <QDialog>
#include <QMessageBox>
#include <QUrl>

namespace kovra {
namespace {

std::function<int(const BoxRequest&)> boxResponder;
std::function<int(QDialog&)> modalResponder;
std::function<bool(const std::string&)> shellResponder;
ServiceLog serviceLog;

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
// Read in both directions: flags pick the buttons to add, and Qt's answer is turned back into a
// flag. A flag without a row here would be neither shown nor returned.
constexpr ButtonMap kButtons[] = {
    {kBoxOk, QMessageBox::Ok},       {kBoxCancel, QMessageBox::Cancel}, {kBoxYes, QMessageBox::Yes},
    {kBoxNo, QMessageBox::No},       {kBoxRetry, QMessageBox::Retry},   {kBoxIgnore, QMessageBox::Ignore},
    {kBoxAbort, QMessageBox::Abort},
};

}  // namespace

int ShowMessageBox(const std::string& text, const std::string& caption, BoxIcon icon, int buttons,
                   QWidget* parent) {
  BoxRequest req{text, caption, icon, buttons};
  serviceLog.boxes.push_back(req);
  if (boxResponder) return boxResponder(req);
  QMessageBox box(ToQtIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::NoButton, parent);
  for (const auto& b : kButtons)
    if (buttons & b.flag) box.addButton(b.qt);
  int r = box.exec();
  for (const auto& b : kButtons)
    if (r == b.qt) return b.flag;
  // Reached when exec() returns a button that has no row in kButtons. The mildest requested answer
  // wins: kBoxYes | kBoxNo (0xC) gives kBoxNo. With neither Cancel nor No requested the result is
  // kBoxOk, even if that was not offered.
  return (buttons & kBoxCancel) ? kBoxCancel : (buttons & kBoxNo) ? kBoxNo : kBoxOk;
}

int RunModal(QDialog& dialog) {
  serviceLog.modals.push_back(dialog.objectName().isEmpty() ? dialog.metaObject()->className()
                                                            : dialog.objectName().toStdString());
  if (modalResponder) return modalResponder(dialog);
  return dialog.exec();
}

bool ShellOpen(const std::string& target) {
  serviceLog.opened.push_back(target);
  if (shellResponder) return shellResponder(target);
  // fromUserInput accepts both kinds of target: an absolute path becomes a file URL, and a host
  // name without a scheme gets http.
  QUrl url = QUrl::fromUserInput(QString::fromStdString(target));
  return QDesktopServices::openUrl(url);
}

void SetBoxResponder(std::function<int(const BoxRequest&)> responder) { boxResponder = std::move(responder); }
void SetModalResponder(std::function<int(QDialog&)> responder) { modalResponder = std::move(responder); }
void SetShellResponder(std::function<bool(const std::string&)> responder) {
  shellResponder = std::move(responder);
}
// The reference is to the live log, so one that is held across ResetServices shows the emptied log
// afterwards.
ServiceLog& RecordedServices() { return serviceLog; }
void ResetServices() {
  boxResponder = nullptr;
  modalResponder = nullptr;
  shellResponder = nullptr;
  serviceLog = ServiceLog{};
}

}  // namespace kovra
