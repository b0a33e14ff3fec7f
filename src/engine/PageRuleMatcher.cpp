/*
 * Finds the lowest-numbered rule that matches a URL. Build sorts the rules by kind into an exact
 * lookup, prefix and suffix groups by pattern length, and a list of substrings; FirstMatch goes
 * through these in turn and skips whatever cannot beat the best position so far. The substring
 * rules keep views of the PAGE texts, so the rules given to Build must stay alive and unchanged
 * while matching goes on.
 */
#include "engine/PageRuleMatcher.h"

#include "engine/SiteSettings.h"

#include <algorithm>

namespace kovra {

void PageRuleMatcher::AddTo(std::vector<LengthGroup>& groups, std::string_view pattern, std::size_t position) {
  auto it = std::find_if(groups.begin(), groups.end(), [&](const LengthGroup& g) { return g.length == pattern.size(); });
  if (it == groups.end()) {
    groups.push_back(LengthGroup{pattern.size(), position, {}});
    it = groups.end() - 1;
  }
  it->patterns.emplace(pattern, position);  // keeps the first position of a pattern
  it->firstPosition = std::min(it->firstPosition, position);
}

void PageRuleMatcher::Build(const std::vector<WebDir>& rules) {
  exact_.clear();
  prefixes_.clear();
  suffixes_.clear();
  contains_.clear();
  for (std::size_t i = 0; i < rules.size(); ++i) {
    std::string_view pattern = rules[i].PAGE;
    const std::string& kind = rules[i].matchKind;
    // An empty kind counts as a prefix rule; anything but '0', '1' or '2' means the pattern may
    // occur anywhere.
    switch (kind.empty() ? '1' : kind[0]) {
      case '0': exact_.emplace(pattern, i); break;
      case '1': AddTo(prefixes_, pattern, i); break;
      case '2': AddTo(suffixes_, pattern, i); break;
      default:
        if (pattern.empty()) break;  // an empty pattern occurs nowhere
        ContainsRule rule{i, pattern, 0, 0};
        if (pattern.size() >= 2) {
          auto at = [&](std::size_t k) { return static_cast<unsigned char>(pattern[k]); };
          rule.firstPair = PairBit(at(0), at(1));
          rule.lastPair = PairBit(at(pattern.size() - 2), at(pattern.size() - 1));
        }
        contains_.push_back(rule);
        break;
    }
  }
  // Groups that can win earliest are tried first, so later ones are often skipped.
  auto byFirst = [](const LengthGroup& a, const LengthGroup& b) { return a.firstPosition < b.firstPosition; };
  std::sort(prefixes_.begin(), prefixes_.end(), byFirst);
  std::sort(suffixes_.begin(), suffixes_.end(), byFirst);
}

std::size_t PageRuleMatcher::FirstMatch(std::string_view url) const {
  std::size_t best = kNone;
  if (!exact_.empty()) {
    auto it = exact_.find(url);
    if (it != exact_.end()) best = it->second;
  }
  for (const LengthGroup& g : prefixes_) {
    // Groups are sorted by their lowest position: after a hit at rule 3, a group starting at rule
    // 5 ends the loop.
    if (g.firstPosition >= best) break;
    if (g.length > url.size()) continue;
    // One lookup serves all patterns of this length.
    auto it = g.patterns.find(url.substr(0, g.length));
    if (it != g.patterns.end()) best = std::min(best, it->second);
  }
  for (const LengthGroup& g : suffixes_) {
    if (g.firstPosition >= best) break;
    // A suffix must be shorter than the URL, whereas a prefix may be the whole of it.
    if (g.length >= url.size()) continue;
    auto it = g.patterns.find(url.substr(url.size() - g.length));
    if (it != g.patterns.end()) best = std::min(best, it->second);
  }
  // Build appends in rule order, so the front holds the lowest position.
  if (contains_.empty() || contains_.front().position >= best) return best;
  PairSet pairs{};
  for (std::size_t k = 1; k < url.size(); ++k) {
    unsigned bit = PairBit(static_cast<unsigned char>(url[k - 1]), static_cast<unsigned char>(url[k]));
    // One bit per adjacent byte pair: bit 130 is bit 2 of word 2.
    pairs[bit >> 6] |= std::uint64_t{1} << (bit & 63);
  }
  auto has = [&](unsigned bit) { return (pairs[bit >> 6] >> (bit & 63)) & 1u; };
  for (const ContainsRule& rule : contains_) {
    if (rule.position >= best) break;
    if (rule.pattern.size() > url.size()) continue;
    // A missing pair proves the pattern absent; present pairs prove nothing, so find still
    // decides.
    if (rule.pattern.size() >= 2 && (!has(rule.firstPair) || !has(rule.lastPair))) continue;
    // Positions ascend and this one is below best, so the first hit is the answer.
    if (url.find(rule.pattern) != std::string_view::npos) return rule.position;
  }
  return best;
}

}  // namespace kovra
