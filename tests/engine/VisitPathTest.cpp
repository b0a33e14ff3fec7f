/*
 * Exercises two stores: the ordered steps of a path, repeats included, and the pages of a visitor,
 * counted once per address without regard to case. Each test fills its own object and reads the
 * texts back joined, by index or by lookup. Clearing must leave either store ready for new
 * entries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/VisitPath.h"
#include "engine/VisitorPages.h"

namespace kovra {
namespace {

TEST(VisitPath, JoinsTheStepsAsTheVisitsEndHandsThemOn) {
  VisitPath path;
  EXPECT_TRUE(path.empty());
  EXPECT_EQ(path.Urls(), "");
  // A URL may hold the separator itself; each step still reads back whole.
  path.Add("/a.htm", "首页");
  path.Add("/x->y.htm", "");
  path.Add("/a.htm", "首页");
  EXPECT_EQ(path.size(), 3u);
  EXPECT_EQ(path.Urls(), "/a.htm->/x->y.htm->/a.htm");
  // The empty name of the middle step still takes its place between two separators, so names and
  // URLs stay aligned step by step.
  EXPECT_EQ(path.Names(), "首页->->首页");
  EXPECT_EQ(path.Url(1), "/x->y.htm");
  EXPECT_EQ(path.Name(1), "");
  EXPECT_EQ(path[2].url, "/a.htm");
  EXPECT_EQ(path[2].name, "首页");

  path.clear();
  EXPECT_TRUE(path.empty());
  path.Add("/b.htm", "B");
  EXPECT_EQ(path.Urls(), "/b.htm");
  EXPECT_EQ(path.Names(), "B");
  EXPECT_EQ(path.Url(0), "/b.htm");
}

TEST(VisitPath, ManyStepsReadBackInOrder) {
  VisitPath path;
  std::string urls;
  for (int i = 0; i < 5000; ++i) {
    const std::string url = "/p" + std::to_string(i) + ".htm";
    path.Add(url, std::to_string(i % 7));
    urls += (i ? "->" : "") + url;
  }
  EXPECT_EQ(path.Urls(), urls);
  EXPECT_EQ(path.Url(4321), "/p4321.htm");
  // 4321 is 7 * 617 + 2, so the step added with that number was named "2".
  EXPECT_EQ(path.Name(4321), "2");
  EXPECT_EQ(path.Steps().size(), 5000u);
}

TEST(VisitorPages, CountsPagesWithoutCaseKeepingTheFirstTexts) {
  VisitorPages pages;
  pages.Count("/News/A.htm", "新闻");
  pages.Count("/b.htm", "新闻");  // shares the page function of the page before
  pages.Count("/news/a.HTM", "other");
  pages.Count("/c.htm", "-");
  pages.Count("/B.HTM", "-");
  EXPECT_EQ(pages.Size(), 3u);

  const IPPage a = pages.Find("/NEWS/A.HTM");
  EXPECT_EQ(a.url, "/News/A.htm");
  EXPECT_EQ(a.func, "新闻");
  EXPECT_EQ(a.count, 2);
  EXPECT_EQ(pages.Find("/missing").count, 0);

  std::vector<std::string> seen;
  pages.ForEach([&](const IPPage& p) {
    seen.push_back(std::string(p.url) + " " + std::string(p.func) + " " + std::to_string(p.count));
  });
  // Pages come out in order of first count, and /b.htm keeps its first function although its
  // second count passed "-".
  EXPECT_EQ(seen, (std::vector<std::string>{"/News/A.htm 新闻 2", "/b.htm 新闻 2", "/c.htm - 1"}));

  pages.Clear();
  EXPECT_TRUE(pages.Empty());
  pages.Count("/d.htm", "");
  EXPECT_EQ(pages.Find("/d.htm").func, "");
  EXPECT_EQ(pages.Find("/d.htm").count, 1);
}

TEST(VisitorPages, TextsSurviveTheBufferGrowing) {
  VisitorPages pages;
  for (int i = 0; i < 3000; ++i) pages.Count("/page/" + std::to_string(i) + ".htm", "f" + std::to_string(i % 3));
  for (int i = 0; i < 3000; i += 7) pages.Count("/PAGE/" + std::to_string(i) + ".HTM", "x");
  EXPECT_EQ(pages.Size(), 3000u);
  const IPPage p = pages.Find("/page/1400.htm");
  EXPECT_EQ(p.url, "/page/1400.htm");
  // 1400 is a multiple of 7, so the second loop counted it again in capitals. Its function is
  // still the first one given, f2 since 1400 % 3 is 2, and not the later "x".
  EXPECT_EQ(p.func, "f2");
  EXPECT_EQ(p.count, 2);
}

}  // namespace
}  // namespace kovra
