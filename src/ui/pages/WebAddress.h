#pragma once
// Opening a page of a site in the user's browser. Addresses come from the database and the
// logs, so only http and https addresses are handed to the desktop.
#include <string>

#include "platform/Text.h"

class QWidget;

namespace kovra {

// Opens the address; any other text is refused with a message, and an address the desktop
// cannot open is named in one. True when it was opened.
bool OpenWebAddress(const std::string& address, QWidget* parent = nullptr);

inline constexpr const char* kNotWebAddressText = "只能打开以http://或https://开头的网址...";

}  // namespace kovra
