#pragma once
// The first page rule (in list order) that matches a URL, without walking every rule: equal,
// starts-with and ends-with patterns are found by hash per pattern length, and only the
// contains patterns are scanned, and only while they could still come first.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>


namespace kovra {

struct WebDir;

class PageRuleMatcher {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // Indexes the rules; they must stay unchanged (and in place) while the matcher is used.
  void Build(const std::vector<WebDir>& rules);
  // Position of the first rule that matches the (already trimmed) URL, or kNone. Matching is
  // exact (case-sensitive): "0" equal, "1" starts with, "2" ends with a shorter pattern,
  // otherwise contains a non-empty pattern.
  std::size_t FirstMatch(std::string_view url) const;

 private:
  using PatternIndex = std::unordered_map<std::string_view, std::size_t>;  // pattern -> first position
  struct LengthGroup {
    std::size_t length = 0;
    std::size_t firstPosition = kNone;  // smallest position in the group
    PatternIndex patterns;
  };
  static void AddTo(std::vector<LengthGroup>& groups, std::string_view pattern, std::size_t position);

  PatternIndex exact_;
  std::vector<LengthGroup> prefixes_;
  std::vector<LengthGroup> suffixes_;
  // A set of the byte pairs of a text, hashed into 1024 bits: a contains pattern whose first or
  // last pair is missing from the URL cannot occur in it.
  using PairSet = std::array<std::uint64_t, 16>;
  static unsigned PairBit(unsigned char a, unsigned char b) { return (a * 31u + b) & 1023u; }
  struct ContainsRule {
    std::size_t position = 0;
    std::string_view pattern;
    unsigned firstPair = 0, lastPair = 0;  // bits of the pattern's first and last pairs
  };
  std::vector<ContainsRule> contains_;  // in list order
};

}  // namespace kovra
