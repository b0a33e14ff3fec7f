// The site, channel and page tables as the administration uses them, without a window.
#include <gtest/gtest.h>

#include "sites/PageDefinition.h"
#include "sites/PageTable.h"
#include "sites/SiteTable.h"
#include "sites/SitesFixture.h"

namespace kovra::test {
namespace {

using SiteTableTest = SitesFixture;

// Site 7 is inserted after site 30, and as text "30" would sort before "7". The order 0, 7, 30
// therefore shows that the ids are compared as numbers and that the order of insertion plays no
// part.
TEST_F(SiteTableTest, SitesAreListedInIdOrder) {
  db.Exec("insert into webservice(SERVICEID,CENTERID,NOTES,DOMAIN1,FTPPORT) values (7,7,'商城','http://www.shop.cn/',2121)");
  std::vector<std::string> ids, names;
  for (const WebService& s : LoadSites(db)) {
    ids.push_back(s.CENTERID);
    names.push_back(s.NOTES);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"0", "7", "30"}));
  EXPECT_EQ(names, (std::vector<std::string>{"Demo网站", "商城", "新闻网"}));
}

// The fixture sets nextval to 100. GetNextId returns the stored value and leaves the following one
// behind, so the counter holds the next id to give, not the last one given.
TEST_F(SiteTableTest, TheCounterGivesEachIdOnceAlsoInsideATransaction) {
  EXPECT_EQ(GetNextId(db), 100);
  EXPECT_EQ(GetNextId(db), 101);
  {
    // The transaction leaves its scope without a commit, which undoes the step from 102 to 103.
    // The next call therefore gives 102 again, and only that call leaves 103 in the table.
    Transaction tx(db);
    EXPECT_EQ(GetNextId(db), 102);
    // Rolled back with the caller's transaction.
  }
  EXPECT_EQ(GetNextId(db), 102);
  EXPECT_EQ(Count("select nextval from dualnew"), 103);
}

// Three broken states must each throw: two rows, no row and no table at all.
TEST_F(SiteTableTest, ACounterTableWithoutItsOneRowIsAnError) {
  db.Exec("insert into dualnew(nextval) values (500)");
  EXPECT_THROW(GetNextId(db), DbError);
  // Had the failed call advanced both rows, they would hold 101 and 501 and this count would be 0.
  EXPECT_EQ(Count("select count(*) from dualnew where nextval in (100, 500)"), 2);  // nothing advanced
  db.Exec("delete from dualnew");
  EXPECT_THROW(GetNextId(db), DbError);
  db.Exec("drop table dualnew");
  EXPECT_THROW(GetNextId(db), DbError);
}

TEST_F(SiteTableTest, ASiteIsInsertedUpdatedAndGivenItsHomeChannel) {
  WebService s;
  s.CENTERID = s.SERVICEID = "40";
  s.NOTES = "商城";
  s.Domain1 = "http://www.shop.cn/";
  s.FTPServer = "ftp.shop.cn";
  s.FTPUser = "u7";
  s.FTPPassword = "p7";
  s.FTPPort = "2121";
  s.DocviewExt = "htm asp";
  InsertSite(db, s);
  // Each field stands in the where clause, so a value stored in the wrong column turns the count
  // from 1 to 0.
  EXPECT_EQ(Count("select count(*) from webservice where CENTERID=40 and SERVICEID=40 and NOTES='商城' and"
                  " DOMAIN1='http://www.shop.cn/' and FTPSERVER='ftp.shop.cn' and FTPUSER='u7' and FTPPASSWORD='p7'"
                  " and FTPPORT=2121 and DocviewExt='htm asp'"),
            1);
  // Depth 0 and parent -1 mark a channel at the top level, as in the fixture's own rows.
  InsertHomeChannel(db, 41, "40");
  EXPECT_EQ(Count("select count(*) from webcolumn where COLUMNID=41 and CENTERID=40 and NAME='首页' and DEEPTH=0"
                  " and PARENTID=-1"),
            1);

  s.NOTES = "大商城";
  s.FTPPort = "21";
  UpdateSite(db, s);
  EXPECT_EQ(Count("select count(*) from webservice where CENTERID=40 and NOTES='大商城' and FTPPORT=21"), 1);
  // The site is found by its domain here, not by its id. The second count below leaves out
  // CENTERID to show that no other site took the new list, and the blank at its end is stored as
  // given.
  UpdateDocviewExt(db, "http://www.shop.cn/", "htm php ");
  EXPECT_EQ(Count("select count(*) from webservice where CENTERID=40 and DocviewExt='htm php '"), 1);
  EXPECT_EQ(Count("select count(*) from webservice where DocviewExt='htm php '"), 1);

  // A site deleted meanwhile is not silently "updated".
  s.CENTERID = "41";
  // 41 exists only as a channel id. No webservice row matches it, and UpdateSite reports that by
  // throwing.
  EXPECT_THROW(UpdateSite(db, s), DbError);
}

TEST_F(SiteTableTest, AHomePageIsAPageOfTheChannelNamedHome) {
  EXPECT_TRUE(HasHomePage(db, "30"));
  EXPECT_TRUE(HasHomePage(db, "0"));
  // Channel 10 itself stays; only its page goes. The channel alone does not count as a home page,
  // and an unknown site such as 77 gives false rather than an error.
  db.Exec("delete from PageAttr where COLUMNID=10");
  EXPECT_FALSE(HasHomePage(db, "30"));
  EXPECT_FALSE(HasHomePage(db, "77"));
}

using PageTableTest = SitesFixture;

// Depth decides first: 10, 11, 12 and 100 have depth 0, 9 and 13 depth 1, and 14 depth 2. Within a
// depth the ids compare as numbers; as text, 100 would come before 11, and 13 before 9. The site's
// own row 30 is left out.
TEST_F(PageTableTest, ChannelsComeParentsFirstByDepthThenNumericId) {
  db.Exec("insert into webcolumn(COLUMNID,CENTERID,NAME,DEEPTH,PARENTID) values (9,30,'九',1,11),(100,30,'百',0,-1)");
  std::vector<std::string> ids;
  for (const auto& c : LoadSiteColumns(db, " 30 ")) ids.push_back(c->COLUMNID);
  EXPECT_EQ(ids, (std::vector<std::string>{"10", "11", "12", "100", "9", "13", "14"}));
  // Blanks around the id are tolerated, as above, but other text is not read as part of the SQL
  // condition and yields an empty list.
  EXPECT_TRUE(LoadSiteColumns(db, "30 or 1=1").empty());
}

TEST_F(PageTableTest, ANewChannelTakesTheNextId) {
  WebColumn c;
  c.CENTERID = "30";
  c.NAME = "体育";
  c.DEEPTH = 1;
  c.PARENTID = "11";
  InsertColumn(db, c);
  // InsertColumn draws the id from the counter and writes it back into the caller's object.
  EXPECT_EQ(c.COLUMNID, "100");
  EXPECT_EQ(Count("select count(*) from webcolumn where COLUMNID=100 and CENTERID=30 and NAME='体育' and DEEPTH=1"
                  " and PARENTID=11"),
            1);
  EXPECT_EQ(Count("select nextval from dualnew"), 101);
}

TEST_F(PageTableTest, ChannelNamesCompareWithoutLetterCase) {
  db.Exec("update webcolumn set name='News' where columnid=11");
  EXPECT_TRUE(ColumnNameExists(db, "30", "NEWS"));
  // The last argument excludes one channel from the comparison, so that a channel can keep its
  // name or change only its letter case.
  EXPECT_FALSE(ColumnNameExists(db, "30", "NEWS", "11"));  // its own name
  EXPECT_FALSE(ColumnNameExists(db, "30", "站点"));        // the site's own row is no channel
  EXPECT_FALSE(ColumnNameExists(db, "0", "News"));
  EXPECT_TRUE(RenameColumn(db, "12", "经济"));
  EXPECT_FALSE(RenameColumn(db, "99", "无"));
  EXPECT_EQ(ColumnIdByName(db, "30", "经济"), "12");
  EXPECT_EQ(ColumnIdByName(db, "30", "无"), "");
  // The names come in code point order, so the Latin name stands first. Unlike ColumnNameExists,
  // this list includes the site's own row.
  EXPECT_EQ(SiteColumnNames(db, "30"), (std::vector<std::string>{"News", "国内", "地方", "站点", "经济", "首页"}));
  EXPECT_TRUE(ColumnExists(db, "30", "13"));
  EXPECT_FALSE(ColumnExists(db, "0", "13"));
}

TEST_F(PageTableTest, AChannelGoesWithItsPagesOnly) {
  DeleteColumnWithPages(db, "14");
  EXPECT_EQ(Count("select count(*) from webcolumn where COLUMNID=14"), 0);
  EXPECT_EQ(Count("select count(*) from PageAttr where COLUMNID=14"), 0);
  EXPECT_EQ(Count("select count(*) from PageAttr where SERVICEID=30"), 2);
}

TEST_F(PageTableTest, TheChannelPathClimbsToTheTopAndStopsAtALoop) {
  struct Case {
    const char* update;
    const char* path;
  };
  // In the first case 14 climbs to 13 and then 11, whose parent -1 ends the path; the names are
  // joined from the top down. In the second, 99 has no row, so the path begins at the last channel
  // found.
  const Case cases[] = {
      {"", "新闻\\国内\\地方"},
      {"update webcolumn set PARENTID=99 where COLUMNID=13", "国内\\地方"},  // a missing parent
      {"update webcolumn set PARENTID=14 where COLUMNID=11", "国内\\地方"},  // 11 -> 14 again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    if (*c.update) db.Exec(c.update);
    WebColumn column;
    column.COLUMNID = "14";
    column.CENTERID = "30";
    column.NAME = "地方";
    column.DEEPTH = 2;
    column.PARENTID = "13";
    EXPECT_EQ(ColumnPath(db, "30", column), c.path);
  }
}

TEST_F(PageTableTest, PagesAreFoundWithoutLetterCaseAndChangedInTheirChannel) {
  EXPECT_TRUE(SitePageExists(db, "30", "HTTP://WWW.NEWS.CN/CHINA/A.HTM"));
  EXPECT_FALSE(SitePageExists(db, "0", "http://www.news.cn/china/a.htm"));
  WebPage p;
  p.PAGE = "http://www.news.cn/china/c.htm";
  p.FUNCTIONALITY = "国内丙";
  p.COLUMNID = "13";
  p.SERVICEID = "30";
  InsertPage(db, p);
  EXPECT_EQ(Count("select count(*) from PageAttr where COLUMNID=13"), 2);
  p.PAGE = "http://www.news.cn/china/d.htm";
  // A page is identified by its old address together with its channel. With the wrong channel no
  // row matches and nothing changes, which is why the same edit succeeds on the next line.
  // DeletePage below follows the same rule.
  EXPECT_FALSE(UpdatePage(db, p, "http://www.news.cn/china/c.htm", "14"));  // not in that channel
  EXPECT_TRUE(UpdatePage(db, p, "http://www.news.cn/china/c.htm", "13"));
  EXPECT_EQ(Count("select count(*) from PageAttr where PAGE='http://www.news.cn/china/d.htm' and FUNCTIONALITY='国内丙'"),
            1);
  EXPECT_FALSE(DeletePage(db, "14", "http://www.news.cn/china/d.htm"));
  EXPECT_TRUE(DeletePage(db, "13", "http://www.news.cn/china/d.htm"));
  EXPECT_EQ(Count("select count(*) from PageAttr where COLUMNID=13"), 1);
}

using PageSaveTest = SitesFixture;

// The address holding both forbidden characters gets the message about the quote, so the quote is
// checked before the comma. A null result means that the address is accepted.
TEST_F(PageSaveTest, AUrlWithoutItsForbiddenCharactersIsAccepted) {
  struct Case {
    const char* url;
    const char* refusal;
  };
  const Case cases[] = {
      {"", "网页URL地址不能为空"},
      {"http://a.cn/x'y", "网页URL地址中不能有\"'\"字符"},
      {"http://a.cn/x,y", "网页URL地址中不能有\",\"字符"},
      {"http://a.cn/x'y,z", "网页URL地址中不能有\"'\"字符"},
      {"http://a.cn/x.htm", nullptr},
  };
  for (const Case& c : cases) {
    const char* refusal = PageUrlRefusal(c.url);
    // A std::string must not be built from a null pointer, so null becomes an empty text on both
    // sides. Comparing the bare pointers would compare addresses, not messages.
    EXPECT_EQ(refusal ? std::string(refusal) : "", c.refusal ? std::string(c.refusal) : "") << c.url;
  }
}

TEST_F(PageSaveTest, EachOutcomeStoresOnlyWhatItSays) {
  PageDefTarget add;
  add.columnId = "12";
  add.centerId = "30";
  PageDefTarget edit = add;
  // Mode 0 makes the target an edit; the default mode adds a page.
  edit.mode = 0;
  edit.columnId = "13";
  edit.oldPage = "http://www.news.cn/china/a.htm";
  edit.oldColumnId = "13";
  PageDefTarget noChannel = add;
  noChannel.columnId = "";
  PageDefTarget deletedChannel = add;
  deletedChannel.columnId = "99";
  PageDefTarget gone = edit;
  gone.oldPage = "http://www.news.cn/china/gone.htm";

  struct Case {
    const char* name;
    const PageDefTarget* target;
    const char* url;
    PageSave outcome;
    long long pagesAfter;  // of site 30
  };
  // The cases share one database and depend on their order. The first raises site 30 from three
  // pages to four, the second meets the page just added, and no later case changes the number. An
  // address counts as taken by another page whatever its letter case, but a page does not block a
  // change to its own.
  const Case cases[] = {
      {"add", &add, "http://www.news.cn/money/", PageSave::kAdded, 4},
      {"add again in other case", &add, "HTTP://WWW.NEWS.CN/MONEY/", PageSave::kExists, 4},
      {"no channel", &noChannel, "http://www.news.cn/n.htm", PageSave::kNoChannel, 4},
      {"deleted channel", &deletedChannel, "http://www.news.cn/n.htm", PageSave::kNoChannel, 4},
      {"edit onto another page", &edit, "http://www.news.cn/Local/X.htm", PageSave::kExists, 4},
      {"edit its own letter case", &edit, "http://www.news.cn/China/A.htm", PageSave::kUpdated, 4},
      {"edit a page gone meanwhile", &gone, "http://www.news.cn/china/z.htm", PageSave::kGone, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SavePage(db, *c.target, PageOfTarget(*c.target, c.url, "说明")), c.outcome);
    EXPECT_EQ(Count("select count(*) from PageAttr where SERVICEID=30"), c.pagesAfter);
  }
  EXPECT_EQ(Count("select count(*) from PageAttr where PAGE='http://www.news.cn/money/' and COLUMNID=12"
                  " and FUNCTIONALITY='说明'"),
            1);
  EXPECT_EQ(Count("select count(*) from PageAttr where PAGE='http://www.news.cn/China/A.htm' and COLUMNID=13"), 1);
}

TEST_F(PageSaveTest, AnEditStaysInThePagesOwnChannel) {
  PageDefTarget edit;
  edit.mode = 0;
  edit.columnId = "11";  // the channel the dialog was opened on
  edit.centerId = "30";
  edit.oldPage = "http://www.news.cn/china/a.htm";
  edit.oldColumnId = "13";
  const WebPage page = PageOfTarget(edit, "http://www.news.cn/china/b.htm", "乙");
  // For an edit, PageOfTarget takes the channel from oldColumnId. Taking columnId would move the
  // page from 13 up to 11.
  EXPECT_EQ(page.COLUMNID, "13");
  EXPECT_EQ(page.SERVICEID, "30");
  EXPECT_EQ(SavePage(db, edit, page), PageSave::kUpdated);
  // Count returns the first value of whatever query it is given; here that is the channel id, not
  // a number of rows.
  EXPECT_EQ(Count("select COLUMNID from PageAttr where PAGE='http://www.news.cn/china/b.htm'"), 13);
}

}  // namespace
}  // namespace kovra::test
