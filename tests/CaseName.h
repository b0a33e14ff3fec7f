#pragma once
// The name of a parameterised test case made from its description: "an hour without a hit"
// becomes AnHourWithoutAHit (letters and digits only, as test names must be).
#include <cctype>
#include <string>
#include <string_view>

namespace kovra::test {

inline std::string CaseName(std::string_view description) {
  std::string name;
  bool wordStart = true;
  for (char c : description) {
    const auto u = static_cast<unsigned char>(c);
    if (!std::isalnum(u)) {
      wordStart = true;
      continue;
    }
    name += wordStart ? static_cast<char>(std::toupper(u)) : c;
    wordStart = false;
  }
  return name.empty() ? "Unnamed" : name;
}

}  // namespace kovra::test
