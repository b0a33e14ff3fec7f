/*
 * Tests the address as given, answers a refusal with a message box and false, otherwise opens the
 * trimmed text.
 */
#include "ui/pages/WebAddress.h"

#include "platform/Services.h"
#include "platform/Text.h"

namespace kovra {

bool OpenWebAddress(const std::string& address, QWidget* parent) {
  if (!IsWebAddress(address)) {
    ShowMessageBox(kNotWebAddressText, "Kovra提示", BoxIcon::Information, kBoxOk, parent);
    return false;
  }
  return OpenOrTell(Trim(address), parent);
}

}  // namespace kovra
