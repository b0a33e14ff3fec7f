#pragma once
// A read-only INI file: sections and keys compare without regard to case; the file
// may be GBK or UTF-8 (values come back as UTF-8). A missing file reads as empty.
#include <string>
#include <string_view>

#include "platform/KeyedList.h"

namespace kovra {

class IniFile {
 public:
  explicit IniFile(const std::string& path);
  bool Loaded() const { return loaded_; }
  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;

 private:
  bool loaded_ = false;
  KeyedList<KeyedList<std::string>> sections_;
};

}  // namespace kovra
