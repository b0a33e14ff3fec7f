#pragma once
// Message boxes, modal dialogs and the shell's "open", each behind one small service so
// that tests can answer a box or a modal and see what was opened. Without a responder
// the real Qt behaviour runs. Call only on the UI thread.
#include <functional>
#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace kovra {

enum class BoxIcon { None, Information, Question, Warning, Critical };

// Buttons and answers share one set of flags.
enum BoxButton : int {
  kBoxOk = 0x1,
  kBoxCancel = 0x2,
  kBoxYes = 0x4,
  kBoxNo = 0x8,
  kBoxRetry = 0x10,
  kBoxIgnore = 0x20,
  kBoxAbort = 0x40,
};

struct BoxRequest {
  std::string text;
  std::string caption;
  BoxIcon icon = BoxIcon::None;
  int buttons = kBoxOk;
};

// Shows a box and returns the button pressed (one BoxButton flag).
int ShowMessageBox(const std::string& text, const std::string& caption, BoxIcon icon, int buttons = kBoxOk,
                   QWidget* parent = nullptr);

// Closes the open box that shows this text as if its Escape button was pressed (No, Cancel
// or OK): for a question that events have made moot. Nothing happens when none is open.
void DismissMessageBox(const std::string& text);

// Runs the dialog modally and returns its result code (QDialog::Accepted = 1, Rejected = 0,
// or any code the dialog passes to done()).
int RunModal(QDialog& dialog);

// Opens a document or address with the desktop's handler without holding up the window.
// False when refused at once. The handler's opener (xdg-open) answers only when it ends:
// when it could not start or ended with a failure, `failed` runs then, on the UI thread.
bool ShellOpen(const std::string& target, std::function<void()> failed = {});
// ShellOpen, and when the desktop refuses, at once or when its opener ends with a failure (no
// xdg-open, no program for the file), a box that names the file's full path or the address so
// that the user can open it himself. False when refused at once; a later failure has its box.
bool OpenOrTell(const std::string& target, QWidget* parent = nullptr);

// Test hooks. A responder answers instead of the user; every request is recorded.
struct ServiceLog {
  std::vector<BoxRequest> boxes;
  std::vector<std::string> modals;  // object names (or class names) of dialogs run
  std::vector<std::string> opened;  // targets handed to ShellOpen
  std::vector<std::string> dismissed;  // texts handed to DismissMessageBox
};
void SetBoxResponder(std::function<int(const BoxRequest&)> responder);
void SetModalResponder(std::function<int(QDialog&)> responder);
void SetShellResponder(std::function<bool(const std::string&)> responder);
ServiceLog& RecordedServices();
void ResetServices();

}  // namespace kovra
