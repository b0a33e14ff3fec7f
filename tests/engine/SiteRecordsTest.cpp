/*
 * Checks how site and channel records are cleaned up and linked: loading a site row from the
 * database, judging and completing domain texts, reading ids kept as text, and tying channels and
 * tree nodes together. The row test goes through a real in-memory table, so the conversion from
 * column values to text is covered too. The other tests call the functions directly on literals or
 * hand-built records and share no state.
 */
#include <gtest/gtest.h>

#include "engine/SiteRecords.h"
#include "platform/Database.h"

using namespace kovra;

namespace {
// Returns the statement already stepped onto the single row, ready for LoadFromRow. The old rows
// are deleted first, so one database serves case after case; the caller's statement ends with each
// loop pass, before the next delete.
Statement SiteRow(Database& db, const std::string& home, const std::string& domain) {
  db.Exec(
      "create table if not exists webservice(SERVICEID integer, CENTERID integer, NOTES text, FTPSERVER text,"
      " DOMAIN1 text, FTPUSER text, FTPPASSWORD text, FTPPORT integer, DocviewExt text, HomePage text,"
      " LogFileDir text, LogfileDesDir text); delete from webservice;");
  // The placeholders follow the column list, so domain is bound before home, the reverse of this
  // function's parameters.
  db.Run("insert into webservice(SERVICEID,CENTERID,NOTES,DOMAIN1,HomePage,FTPPORT) values (3,3,'s',?,?,21)",
         domain, home);
  Statement q = db.Prepare("select * from webservice");
  q.Step();
  return q;
}
}  // namespace

TEST(SiteRecords, WebServiceNormalisesHomePageAndDomain) {
  struct Case {
    const char* home;
    const char* domain;
    const char* wantHome;
    const char* wantDomain;
  };
  const Case cases[] = {
      {"index.htm", "abc", "/index.htm", "http://abc/"},
      {"/index.htm", "HTTP://abc/", "/index.htm", "HTTP://abc/"},
      {"", "abc/", "", "http://abc/"},
      {"", "", "", ""},
      // an https site keeps its scheme
      {"", "https://abc", "", "https://abc/"},
      {"", "HTTPS://abc/", "", "HTTPS://abc/"},
  };
  Database db;
  db.Open(":memory:", true);
  for (const auto& c : cases) {
    Statement row = SiteRow(db, c.home, c.domain);
    WebService s;
    WebService::LoadFromRow(s, row);
    EXPECT_EQ(s.HomePage, c.wantHome);
    EXPECT_EQ(s.Domain1, c.wantDomain);
    EXPECT_EQ(s.FTPPort, "21");
    EXPECT_EQ(s.CENTERID, "3");
  }
}

// Outer blanks are tolerated, inner ones are not. Ports 8080 and 65535 pass, while 0, 99999 and an
// empty port fail; an all-digit host must be a full IPv4 address, so "1.2.3" is refused.
TEST(SiteRecords, WhatCanBeASiteDomain) {
  const char* accepted[] = {
      "www.a.cn",       "http://www.a.cn/", "HTTPS://www.a.cn",   "  www.a.cn  ",    "localhost",
      "x-y.a.cn",       "192.168.1.10",     "www.a.cn:8080/blog", "中文.中国",       "[2001:db8::1]:8080",
      "www.a.cn/path/", "a.cn:65535",
  };
  const char* refused[] = {
      "not a domain!!", "", "   ", "http://", "https:///x", "ftp://www.a.cn", "www..a.cn", "-a.cn", "a-.cn",
      "a_b.cn", "www.a.cn:0", "www.a.cn:99999", "www.a.cn:", "999.1.1.1", "1.2.3", "www.a.cn/a b", "\"a.cn\"",
  };
  for (const char* d : accepted) EXPECT_TRUE(IsSiteDomain(d)) << d;
  for (const char* d : refused) EXPECT_FALSE(IsSiteDomain(d)) << d;
  EXPECT_EQ(SiteRootAddress(" https://a.cn "), "https://a.cn/");
  EXPECT_EQ(SiteRootAddress("a.cn:8080/blog"), "http://a.cn:8080/blog/");
}

// The target comes first: b takes a's NOTES but keeps its own date.
TEST(SiteRecords, AssignKeepsAnalysisDate) {
  WebService a, b;
  a.NOTES = "x";
  a.analysisDate = "2026/01/01";
  b.analysisDate = "2026/02/02";
  WebService::Assign(b, a);
  EXPECT_EQ(b.NOTES, "x");
  EXPECT_EQ(b.analysisDate, "2026/02/02");
}

TEST(SiteRecords, LinkParent) {
  WebColumn top, child, odd;
  top.COLUMNID = "1";
  top.PARENTID = "-1";
  child.COLUMNID = "2";
  child.PARENTID = "1";
  odd.COLUMNID = "-1";
  odd.PARENTID = "7";
  KeyedList<WebColumn*> channels;
  channels.Add("1", &top);
  channels.Add("2", &child);
  channels.Add("-1", &odd);  // a channel with id -1 is still no parent
  EXPECT_EQ(top.LinkParent(channels), nullptr);
  EXPECT_EQ(child.LinkParent(channels), &top);
  EXPECT_EQ(odd.LinkParent(channels), nullptr);  // parent not in the list
}

TEST(SiteRecords, ChannelNodeOwnsChannelAndPages) {
  auto* column = new WebColumn;
  column->pages.push_back(std::make_unique<WebPage>());
  WebPage* page = column->pages.front().get();
  EXPECT_EQ(page->flag, "1");
  {
    // The column's unique_ptr still owns the page, so a page node that deleted its data would
    // cause a second free later.
    TreeNode pageNode(TreeNode::kPage);
    pageNode.data = page;
  }  // a page node frees nothing
  EXPECT_EQ(column->pages.size(), 1u);
  TreeNode channelNode(TreeNode::kChannel);
  channelNode.data = column;  // freed with its pages when the node goes (checked by the sanitizer build)
}

// Unlike SiteRootAddress, the result is upper-cased, so spellings differing only in case compare
// equal.
TEST(SiteRecords, NormalizeDomain) {
  const std::pair<const char*, const char*> cases[] = {
      {"abc", "HTTP://ABC/"},         {"10.0.0.1", "HTTP://10.0.0.1/"}, {"", ""}, {"   ", ""},
      {"ftp://abc", "FTP://ABC/"},    {" https://a.cn/x/ ", "HTTPS://A.CN/X/"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(NormalizeDomain(in), out) << in;
}

// The records keep their ids as text; a blank around one still finds its row,
// and what is no number finds none (no site or channel has the id -1).
TEST(SiteRecords, RecordIdAsTheTableStoresIt) {
  // The whole trimmed text must be a number: "7a" gives -1, not 7.
  const std::pair<const char*, long long> cases[] = {
      {"7", 7},   {" 7 ", 7},  {"\t12\r\n", 12}, {"0", 0},     {"-1", -1},
      {"", -1},   {"   ", -1}, {"abc", -1},      {"7a", -1},   {"1 2", -1},
  };
  for (const auto& [text, id] : cases) EXPECT_EQ(RecordId(text), id) << '"' << text << '"';
}
