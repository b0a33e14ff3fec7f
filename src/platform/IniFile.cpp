/*
 * Parses the whole file once, in the constructor, into nested keyed lists that ReadString then
 * only searches.
 */
#include "platform/IniFile.h"

#include <fstream>
#include <sstream>

namespace kovra {

IniFile::IniFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::stringstream buf;
  buf << in.rdbuf();
  std::string text = ToUtf8Lenient(buf.str());
  // A byte order mark left in place would hide the '[' of a header on the first line.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  loaded_ = true;
  KeyedList<std::string>* current = nullptr;
  for (const std::string& raw : Split(text, '\n')) {
    std::string_view line = TrimView(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      // A repeated header continues the section already stored.
      current = &sections_[TrimView(line.substr(1, line.size() - 2))];
      continue;
    }
    auto eq = line.find('=');
    if (!current || eq == std::string_view::npos) continue;
    // The first '=' splits, so "a=b=c" gives "a" the value "b=c"; a repeated key keeps its first
    // value.
    current->Add(TrimView(line.substr(0, eq)), Trim(line.substr(eq + 1)));
  }
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
  const auto* s = sections_.Find(section);
  if (!s) return std::string(fallback);
  const auto* v = s->Find(key);
  return v ? *v : std::string(fallback);
}

}  // namespace kovra
