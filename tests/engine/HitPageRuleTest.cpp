/*
 * Compares PageRuleMatcher with a plain walk over the same rules. One test checks hand-made URLs
 * against a fixed list, the other builds random rules and asks both sides for the index of the
 * first match. A rule is a page text and a kind, and the lowest matching index wins, so the order
 * of the list is part of every expected result.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/PageRuleMatcher.h"
#include "engine/SiteSettings.h"

using namespace kovra;

namespace {

WebDir Rule(const char* page, const char* kind) {
  WebDir d;
  d.PAGE = page;
  d.matchKind = kind;
  return d;
}

// The walk over every rule in order, as the page rules are defined.
std::size_t FirstMatchByWalk(const std::vector<WebDir>& rules, std::string_view url) {
  for (std::size_t i = 0; i < rules.size(); ++i) {
    std::string_view p = rules[i].PAGE;
    bool m = false;
    switch (rules[i].matchKind[0]) {
      case '0': m = url == p; break;
      case '1': m = url.size() >= p.size() && url.substr(0, p.size()) == p; break;
      // The suffix needs a strictly longer URL, unlike the prefix above: ".asp" does not end the
      // URL ".asp", which is why that case falls through to rule 6.
      case '2': m = p.size() < url.size() && url.substr(url.size() - p.size()) == p; break;
      default: m = !p.empty() && url.find(p) != std::string_view::npos; break;
    }
    if (m) return i;
  }
  return PageRuleMatcher::kNone;
}

TEST(PageRuleMatcher, KindsAndOrder) {
  const std::vector<WebDir> rules = {
      Rule("/news/login", "1"),  // 0
      Rule("/index.htm", "0"),   // 1
      Rule("/news/", "1"),       // 2
      Rule(".asp", "2"),         // 3
      Rule("login", "3"),        // 4
      Rule("", "3"),             // 5: "**" occurs nowhere
      Rule("", "2"),             // 6: a lone "*" ends every non-empty URL
  };
  PageRuleMatcher m;
  m.Build(rules);
  struct Case {
    const char* url;
    std::size_t rule;
  };
  const Case cases[] = {
      {"/index.htm", 1},       {"/news/login.asp", 0}, {"/news/a.asp", 2},    {"/x.asp", 3},
      {".asp", 6},             {"/user/login.htm", 4}, {"/Index.htm", 6},     {"", PageRuleMatcher::kNone},
      {"/index.htm2", 6},      {"/news/", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(m.FirstMatch(c.url), c.rule) << c.url;
}

TEST(PageRuleMatcher, SameAsTheWalkOverRandomRules) {
  // The fixed seed repeats the same rules and URLs on every run. Four characters and short texts,
  // up to 4 for pages and 7 for URLs, make matches and empty texts frequent; n may be 0, so empty
  // lists are built too.
  std::mt19937 random(5);
  const std::string alphabet = "ab/.";
  auto text = [&](std::size_t maxLength) {
    std::string s;
    std::size_t n = random() % (maxLength + 1);
    for (std::size_t i = 0; i < n; ++i) s += alphabet[random() % alphabet.size()];
    return s;
  };
  const char* kinds[] = {"0", "1", "2", "3"};
  for (int round = 0; round < 200; ++round) {
    std::vector<WebDir> rules;
    std::size_t n = random() % 30;
    for (std::size_t i = 0; i < n; ++i) {
      WebDir d;
      d.PAGE = text(4);
      d.matchKind = kinds[random() % 4];
      rules.push_back(d);
    }
    PageRuleMatcher m;
    m.Build(rules);
    for (int u = 0; u < 100; ++u) {
      std::string url = text(7);
      ASSERT_EQ(m.FirstMatch(url), FirstMatchByWalk(rules, url)) << "round " << round << " url " << url;
    }
  }
}

}  // namespace
