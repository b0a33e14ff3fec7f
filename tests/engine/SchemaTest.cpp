// The shipped schema script: the tables, columns and keys that the program's statements
// rely on, and the fixed rows a new database starts with.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/DayTables.h"
#include "engine/ProgramDatabase.h"
#include "platform/Database.h"

using namespace kovra;
namespace fs = std::filesystem;

namespace {

// Binary mode hands the script over byte for byte, with no translation of line ends. A file that
// cannot be opened is not reported here: the result is then an empty string.
std::string ReadSchema() {
  std::ifstream in(fs::path(KOVRA_DATA_SOURCE) / "schema.sql", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Column lists as the program's statements name them, in the order they are written.
const std::map<std::string, std::vector<std::string>> kTableColumns = {
    {"webservice",
     {"SERVICEID", "CENTERID", "NOTES", "FTPSERVER", "DOMAIN1", "FTPUSER", "FTPPASSWORD", "FTPPORT",
      "DocviewExt", "HomePage", "LogFileDir", "LogfileDesDir"}},
    {"webcolumn", {"COLUMNID", "CENTERID", "NAME", "DEEPTH", "PARENTID", "type"}},
    {"PageAttr", {"PAGEID", "PAGE", "FUNCTIONALITY", "COLUMNID", "SERVICEID"}},
    {"dualnew", {"nextval"}},
    {"status", {"code", "STATUSDESC", "flag", "cs"}},
    {"SearchEngines", {"LOGNAME", "contactor", "PWD"}},
    {"reportnames", {"CENTERID", "REPORTID", "FLAG", "DAYS"}},
    {"log_log", {"msgid"}},
    {"reportlog", {"CENTERID", "log_date", "flag", "notes"}},
    {"log_file", {"SERVICEID", "log_date", "TRN_EndTime", "log_file", "log_flag"}},
    {"dayaction", {"CENTERID", "RIQI", "PATH", "APATH", "PCOUNT", "FSCS"}},
    {"daycolumnpage", {"CENTERID", "COLUMNID", "RIQI", "PAGE", "PAGEFUNC", "FLAG", "PAGEVIEW"}},
    {"daycolumnregion",
     {"CENTERID", "COLUMNID", "RIQI", "REGION", "PROVINCE", "COUNTRY", "VISITOR", "PAGEVIEW"}},
    {"daycolumntime", {"CENTERID", "COLUMNID", "RIQI", "PERIOD", "VISITOR", "PAGEVIEW"}},
    {"daycolumntotal", {"CENTERID", "COLUMNID", "RIQI", "COLUMNNAME", "VISITOR", "PAGEVIEW", "VIEWTIMES"}},
    {"dayerror", {"CENTERID", "RIQI", "ERRORID", "ERRORDESC", "PAGEVIEW"}},
    {"dayerrorregion", {"CENTERID", "RIQI", "ERRORID", "REGION", "PROVINCE", "COUNTRY", "PAGEVIEW"}},
    {"dayerrortime", {"CENTERID", "RIQI", "ERRORID", "PERIOD", "PAGEVIEW"}},
    {"dayfirstaction", {"CENTERID", "RIQI"}},
    {"dayfirstpage", {"CENTERID", "RIQI", "PAGE", "PAGEFUNC", "FLAG", "PAGEVIEW"}},
    {"dayfwcs", {"CENTERID", "RIQI", "FWCS", "VISITOR", "PAGEVIEW", "VIEWTIME"}},
    {"dayfwcsregion",
     {"CENTERID", "RIQI", "REGION", "PROVINCE", "COUNTRY", "FWCS", "VISITOR", "PAGEVIEW", "VIEWTIME"}},
    {"dayfwsc", {"CENTERID", "RIQI", "FWSC", "VISITOR", "PAGEVIEW", "VIEWTIME"}},
    {"dayfwscregion",
     {"CENTERID", "RIQI", "REGION", "PROVINCE", "COUNTRY", "FWSC", "VISITOR", "PAGEVIEW", "VIEWTIME"}},
    {"dayhttptype", {"CENTERID", "RIQI", "CODE", "PAGEVIEW"}},
    {"dayip", {"CENTERID", "RIQI", "IP", "REGION", "PROVINCE", "COUNTRY", "PAGEVIEW", "VIEWTIME"}},
    {"dayippage", {"CENTERID", "RIQI", "IP", "PAGE", "PAGEFUNC", "PAGEVIEW"}},
    {"dayjrfs", {"CENTERID", "RIQI", "JRFS", "VISITOR", "PAGEVIEW", "VIEWTIME"}},
    {"dayjrfsregion",
     {"CENTERID", "RIQI", "JRFS", "REGION", "PROVINCE", "COUNTRY", "VISITOR", "PAGEVIEW", "VIEWTIME"}},
    {"dayjrfstime", {"CENTERID", "RIQI", "JRFS", "PERIOD", "VISITOR", "PAGEVIEW", "VIEWTIME"}},
    {"daylastaction", {"CENTERID", "RIQI"}},
    {"dayleftpage", {"CENTERID", "RIQI", "PAGE", "PAGEFUNC", "FLAG", "PAGEVIEW"}},
    {"daylldr", {"CENTERID", "RIQI", "DRWZ", "PAGEVIEW"}},
    {"daylldrpage", {"CENTERID", "RIQI", "DRYM", "DRWZ", "PAGEVIEW"}},
    {"daypage", {"CENTERID", "RIQI", "PAGE", "PAGEFUNC", "FLAG", "PAGEVIEW", "VIEWTIME"}},
    {"daypagefl", {"CENTERID", "RIQI", "PAGE", "PAGEVIEW"}},
    {"daypageregion", {"CENTERID", "RIQI", "PAGE", "FLAG", "REGION", "PROVINCE", "COUNTRY", "PAGEVIEW"}},
    {"daypagetime", {"CENTERID", "RIQI", "PAGE", "FLAG", "PERIOD", "PAGEVIEW"}},
    {"dayprovider", {"CENTERID", "RIQI", "PROVIDER", "VISITOR", "PAGEVIEW", "VIEWTIME"}},
    {"dayproviderregion",
     {"CENTERID", "RIQI", "PROVIDER", "REGION", "PROVINCE", "COUNTRY", "VISITOR", "PAGEVIEW", "VIEWTIME"}},
    {"dayprovidertime", {"CENTERID", "RIQI", "PROVIDER", "PERIOD", "VISITOR", "PAGEVIEW", "VIEWTIME"}},
    {"dayregion",
     {"CENTERID", "RIQI", "REGION", "PROVINCE", "COUNTRY", "VISITOR", "PAGEVIEW", "SESSION1", "VISITORTIME",
      "FSBYTES", "JSBYTES"}},
    {"daysearch", {"CENTERID", "RIQI", "SEARCHENGINES", "SSCS"}},
    {"daysearchdetail", {"CENTERID", "RIQI", "SEARCHENGINES", "SEARCHDETAIL", "SSCS", "DRYM"}},
    {"daytime",
     {"CENTERID", "RIQI", "PERIOD", "VISITOR", "PAGEVIEW", "SESSION1", "VISITORTIME", "FSBYTES", "JSBYTES"}},
    {"daytotal",
     {"CENTERID", "RIQI", "HOMEVIEW", "VISITOR", "PAGEVIEW", "HITS", "SESSION1", "VISITORTIME", "FSBYTES",
      "JSBYTES", "HOMEPAGEVISITOR", "ENTERHOMEVISITOR", "SINGLEHOMEVISITOR", "VISITORONCE", "ONEPAGESESSION",
      "MORETENPAGESESSION", "CYEAR", "CMONTH", "CDAY"}},
    {"dayuseragent", {"CENTERID", "RIQI", "USERAGENT", "PAGEVIEW"}},
    {"dayusersystem", {"CENTERID", "RIQI", "USERSYSTEM", "PAGEVIEW"}},
    {"dayvisitorrcd", {"CENTERID", "RIQI", "FWSJ", "IP", "PAGE", "PAGEFUNC", "REGION", "DRYM", "CODE"}},
};

// With position 0, rfind can match only at the very start, so this is a prefix test:
// "daycolumntime" passes, "daytime" does not.
bool IsChannelDayTable(const std::string& name) { return name.rfind("daycolumn", 0) == 0; }

// Gives each test a new database file built from the shipped script, so rows that one test inserts
// are not seen by the next. The process id in the folder name keeps test programs running side by
// side apart; tests within one process use the same path in turn and rely on its removal before
// and after each of them.
class SchemaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("kovra_schema_" + std::to_string(::getpid()));
    // An aborted run with the same process id may have left its folder behind, and the script
    // fails on a database that already has its tables.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    db_.Open((dir_ / "kovra.db").string(), true);
    db_.Exec(ReadSchema());
  }
  void TearDown() override {
    // Closed first, so that no open handle holds the file while its folder is removed.
    db_.Close();
    fs::remove_all(dir_);
  }

  // Collects the first column of each row in the order the query gives. The text is prepared as it
  // stands, so a caller that needs a fixed order must put it into the SQL.
  std::vector<std::string> Names(const std::string& sql) {
    std::vector<std::string> out;
    Statement q = db_.Prepare(sql);
    while (q.Step()) out.push_back(q.Text(0));
    return out;
  }
  // Columns of each index of a table, and whether the index is unique.
  std::vector<std::pair<std::vector<std::string>, bool>> Indexes(const std::string& table) {
    std::vector<std::pair<std::vector<std::string>, bool>> out;
    // The column name is quoted because UNIQUE is an SQL keyword.
    Statement list = db_.Prepare("select name, \"unique\" from pragma_index_list(?)");
    list.Bind(1, table);
    while (list.Step()) {
      std::vector<std::string> cols;
      // Ordering by seqno keeps the columns as they stand in the index, which matters to the
      // caller: an index on RIQI, CENTERID is not the same as one on CENTERID, RIQI.
      Statement info = db_.Prepare("select name from pragma_index_info(?) order by seqno");
      info.Bind(1, list.Text(0));
      while (info.Step()) cols.push_back(info.Text(0));
      out.emplace_back(cols, list.Int(1) != 0);
    }
    return out;
  }
  // Gives the type as the create statement words it, or an empty text if the table has no such
  // column, so a missing column fails the caller's comparison instead of passing unseen. The name
  // is compared with regard to case, unlike column names in ordinary SQL.
  std::string DeclaredType(const std::string& table, const std::string& column) {
    Statement q = db_.Prepare("select type from pragma_table_info(?) where name=?");
    q.BindAll(table, column);
    return q.Step() ? q.Text(0) : "";
  }

  fs::path dir_;
  Database db_;
};

}  // namespace

TEST_F(SchemaTest, CreatesExactlyTheProgramTables) {
  std::set<std::string> expected;
  for (const auto& [table, columns] : kTableColumns) expected.insert(table);
  // sqlite_master also lists the tables SQLite makes for itself, such as sqlite_sequence, and the
  // name filter leaves these out. The remaining names are compared with regard to case, so the
  // script must spell "PageAttr" just as the map does.
  std::vector<std::string> got = Names(
      "select name from sqlite_master where type='table' and name not like 'sqlite%' order by name");
  EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), expected);
  // The set comparison rests on kTableColumns alone. This count ties kDayTables to it, so a day
  // table added to the script and the map but not to that list shows up here.
  EXPECT_EQ(got.size(), 10 + kDayTables.size());  // ten site and bookkeeping tables and the day tables
}

// The list that deleting a site's days walks is the schema's day tables, no more, no fewer:
// a day table added to schema.sql alone would keep the rows of a deleted day.
TEST_F(SchemaTest, TheDayTableListIsEveryTableOfASiteAndADay) {
  // A second file beside the fixture's own, made by CreateDatabaseFromSchema rather than by
  // running the script text directly, so that function is exercised as well.
  const fs::path made = dir_ / "made.db";
  CreateDatabaseFromSchema(made.string(), (fs::path(KOVRA_DATA_SOURCE) / "schema.sql").string());
  Database db;
  db.Open(made.string(), true);
  auto tables = [&db](const std::string& where) {
    std::set<std::string> names;
    Statement q = db.Prepare("select name from sqlite_master m where type='table' and " + where);
    while (q.Step()) names.insert(q.Text(0));
    return names;
  };
  // A day table is recognised by its columns, not its name: it has both CENTERID and RIQI, in
  // upper or lower case. webcolumn has a CENTERID but no RIQI, and reportlog keeps its day in
  // log_date, so neither is picked.
  const std::set<std::string> ofSiteAndDay =
      tables("exists (select 1 from pragma_table_info(m.name) where upper(name)='CENTERID') and "
             "exists (select 1 from pragma_table_info(m.name) where upper(name)='RIQI')");
  const std::set<std::string> listed(kDayTables.begin(), kDayTables.end());
  // The set drops repeated names, so it is smaller than the list as soon as one table stands in it
  // twice.
  EXPECT_EQ(listed.size(), kDayTables.size()) << "a table listed twice";
  // Two loops rather than one comparison of sets, so that a failure names the table and the side
  // it is missing from. A name found only in the list would have no site and day columns to delete
  // by.
  for (const std::string& table : ofSiteAndDay) EXPECT_TRUE(listed.count(table)) << table << " is not listed";
  for (const std::string& table : listed) EXPECT_TRUE(ofSiteAndDay.count(table)) << table << " is no day table of the schema";
  // The day tables, and only they, are named "day...".
  EXPECT_EQ(tables("name like 'day%'"), ofSiteAndDay);
  db.Close();
}

TEST_F(SchemaTest, EveryTableHasTheColumnsItsStatementsName) {
  for (const auto& [table, columns] : kTableColumns) {
    // cid is the position in the create statement, so this checks the order and spelling of the
    // columns too, and a column that only the script has fails as well.
    EXPECT_EQ(Names("select name from pragma_table_info('" + table + "') order by cid"), columns) << table;
    // The insert that names every column in this order prepares.
    std::string cols, marks;
    // Builds the two lists side by side, with a comma before every entry but the first. For
    // dayhttptype they become "CENTERID,RIQI,CODE,PAGEVIEW" and "?,?,?,?".
    for (const std::string& c : columns) {
      cols += (cols.empty() ? "" : ",") + c;
      marks += marks.empty() ? "?" : ",?";
    }
    // Preparing only compiles the statement: nothing is inserted, so the unbound marks and the
    // table's constraints play no part. What can fail is a name that SQLite does not know or
    // cannot parse without quotes.
    EXPECT_NO_THROW(db_.Prepare("insert into " + table + "(" + cols + ") values (" + marks + ")")) << table;
  }
}

TEST_F(SchemaTest, DayTablesKeySiteAsNumberAndDayAsText) {
  // The declared type decides how SQLite stores and compares a value. In an INTEGER column a site
  // id bound as the text "0" becomes the number 0, while a TEXT column keeps a day such as
  // 2007/09/07 as characters, which sort by date because year, month and day have fixed widths.
  for (const std::string table : kDayTables) {
    EXPECT_EQ(DeclaredType(table, "CENTERID"), "INTEGER") << table;
    EXPECT_EQ(DeclaredType(table, "RIQI"), "TEXT") << table;
  }
}

TEST_F(SchemaTest, DigitTextsKeepTheirFormAndCountersStayNumbers) {
  // The writers may bind a status code or a month as a number or as text; both read back as the text.
  db_.Run("insert into daytotal(CENTERID,RIQI,PAGEVIEW,VISITORTIME,FSBYTES,CYEAR,CMONTH,CDAY) "
          "values (0,'2007/09/07',12,1830.5,?,'2007',?,'07')",
          6000000000LL, "09");
  Statement t = db_.Prepare("select * from daytotal where centerid=0 and riqi='2007/09/07'");
  ASSERT_TRUE(t.Step());
  // In a column of numeric type the text "09" would be stored as 9 and come back without its zero.
  EXPECT_EQ(t.Text("CMONTH"), "09");
  EXPECT_EQ(t.Text("CDAY"), "07");
  // Six thousand million is more than 32 bits can hold (4294967295), so a byte counter cut short
  // on its way in or out would show here.
  EXPECT_EQ(t.Int("FSBYTES"), 6000000000LL);
  EXPECT_DOUBLE_EQ(t.Real("VISITORTIME"), 1830.5);
  EXPECT_EQ(t.Int("PAGEVIEW"), 12);

  // The codes are bound as numbers but must match quoted text. In a column declared without a type
  // the 304 would stay a number, and the comparison with '304' below would find no row.
  db_.Run("insert into dayhttptype(CENTERID,RIQI,CODE,PAGEVIEW) values (0,'2007/09/07',?,2)", 404);
  db_.Run("insert into dayvisitorrcd(CENTERID,RIQI,FWSJ,CODE) values (0,'2007/09/07','08:05:09',?)", 304);
  EXPECT_EQ(db_.ScalarInt("select count(*) from dayvisitorrcd where CODE='304' and FWSJ='08:05:09'", 0), 1);
  // The status report joins the day table with status on the code text.
  Statement j = db_.Prepare(
      "select a.code,b.STATUSDESC,pageview as pageviewnew from dayhttptype a,status b "
      "where a.code=b.code and centerid=0 and riqi='2007/09/07'");
  ASSERT_TRUE(j.Step());
  EXPECT_EQ(j.Text("code"), "404");
  EXPECT_EQ(j.Text("STATUSDESC"), "未找到");

  // A month is the text range "/01" to "/31"; the site id may come as text.
  db_.Run("insert into daytotal(CENTERID,RIQI,PAGEVIEW) values (0,'2007/10/01',5)");
  // Texts are compared from the left, so '2007/10/01' exceeds '2007/09/31' already at the month:
  // its 5 stays out and the sum is the 12 of September. The upper bound therefore works for a
  // month of 30 days too. The -1 is the fallback for a query without a value, and "0" is the site
  // id bound as text.
  EXPECT_EQ(db_.ScalarInt("select sum(pageview) from daytotal where centerid=? and riqi>='2007/09/01' and "
                          "riqi<='2007/09/31'",
                          -1, "0"),
            12);
}

TEST_F(SchemaTest, DayTablesAreIndexedBySiteAndDayWithoutUniqueKeys) {
  for (const std::string table : kDayTables) {
    auto indexes = Indexes(table);
    // Gathers the column lists of the table's indexes, so the checks below depend neither on index
    // names nor on the order in which SQLite lists them.
    std::set<std::vector<std::string>> shapes;
    for (const auto& [cols, unique] : indexes) {
      shapes.insert(cols);
      EXPECT_FALSE(unique) << table;
    }
    // Site and day lead an index (the visit records' goes on to the time, their page order).
    const bool bySiteAndDay = std::any_of(shapes.begin(), shapes.end(), [](const std::vector<std::string>& cols) {
      return cols.size() >= 2 && cols[0] == "CENTERID" && cols[1] == "RIQI";
    });
    EXPECT_TRUE(bySiteAndDay) << table;
    // An index that leads with site and channel does not meet the site and day check above, so a
    // channel table needs at least two indexes. This one must match exactly: a longer index that
    // merely begins with these three columns is a different list and is not found.
    if (IsChannelDayTable(table)) {
      EXPECT_TRUE(shapes.count({"CENTERID", "COLUMNID", "RIQI"})) << table;
    }
  }
  // The same row twice is two rows.
  for (int i = 0; i < 2; ++i)
    db_.Run("insert into daypage(CENTERID,RIQI,PAGE,PAGEFUNC,FLAG,PAGEVIEW,VIEWTIME) values (0,'2007/09/07',"
            "'http://www.kovra-demo.cn/a.htm','a',0,1,0)");
  // The script leaves daypage empty, so 2 means that neither insert was refused or merged into the
  // other.
  EXPECT_EQ(db_.ScalarInt("select count(*) from daypage", 0), 2);
}

TEST_F(SchemaTest, SiteAndChannelIdsAreKeys) {
  // The demonstration site already has 0 in both SERVICEID and CENTERID. The new row repeats both,
  // so the refusal does not tell which of the two is the key.
  EXPECT_THROW(db_.Run("insert into webservice(SERVICEID,CENTERID,NOTES) values (0,0,'again')"), DbError);
  // Channel 1 exists already. CENTERID 0 is no obstacle by itself, since the four demonstration
  // channels share it.
  EXPECT_THROW(db_.Run("insert into webcolumn(COLUMNID,CENTERID,NAME,DEEPTH,PARENTID) values (1,0,'x',0,-1)"),
               DbError);
  // Indexes on the columns that every site statement filters by.
  EXPECT_EQ(db_.ScalarInt("select count(*) from pragma_index_list('webcolumn') l, pragma_index_info(l.name) i "
                          "where i.name='CENTERID'",
                          0),
            1);
}

TEST_F(SchemaTest, DemonstrationSiteComesWithItsChannelsAndPages) {
  Statement s = db_.Prepare("select * from webservice");
  ASSERT_TRUE(s.Step());
  EXPECT_EQ(s.Int("SERVICEID"), 0);
  EXPECT_EQ(s.Int("CENTERID"), 0);
  EXPECT_EQ(s.Text("NOTES"), "Demo网站");
  EXPECT_EQ(s.Text("DOMAIN1"), "http://www.kovra-demo.cn/");
  EXPECT_EQ(s.Text("HomePage"), "/index.htm");
  EXPECT_EQ(s.Text("DocviewExt"), "htm html asp aspx php jsp shtml");
  EXPECT_EQ(s.Text("LogFileDir"), "/logs");
  EXPECT_EQ(s.Text("LogfileDesDir"), "sample");
  EXPECT_EQ(s.Text("FTPSERVER"), "");
  EXPECT_EQ(s.Text("FTPUSER"), "");
  EXPECT_EQ(s.Text("FTPPASSWORD"), "");
  EXPECT_EQ(s.Int("FTPPORT"), 21);
  EXPECT_FALSE(s.Step());  // the only site

  struct Channel {
    long long id;
    const char* name;
    long long depth, parent;
  };
  // A channel at depth 0 has the parent -1; channel 4 lies one level down, below channel 3.
  const Channel channels[] = {{1, "首页", 0, -1}, {2, "新闻", 0, -1}, {3, "产品", 0, -1}, {4, "下载", 1, 3}};
  // Sorting by depth first brings a parent before its children. All four rows have type 0, so
  // within a depth the column id decides: 1, 2, 3, then 4.
  Statement c = db_.Prepare("select * from webcolumn where CENTERID=0 order by Deepth, type,columnid");
  for (const Channel& want : channels) {
    ASSERT_TRUE(c.Step()) << want.name;
    EXPECT_EQ(c.Int("COLUMNID"), want.id);
    EXPECT_EQ(c.Text("NAME"), want.name);
    EXPECT_EQ(c.Int("DEEPTH"), want.depth);
    EXPECT_EQ(c.Int("PARENTID"), want.parent);
    EXPECT_EQ(c.Int("type"), 0);
  }
  EXPECT_FALSE(c.Step());

  // The check before an analysis finds the home page through the home channel.
  Statement home = db_.Prepare(
      "select a.* from pageattr a,webcolumn b where a.columnid=b.columnid and  b.name='首页' and b.centerid=0");
  // The row is found only if a channel has exactly this name and a page entry points to its id.
  // Renaming the channel in the script would break the lookup although the page itself is still
  // there.
  ASSERT_TRUE(home.Step());
  EXPECT_EQ(home.Text("PAGE"), "http://www.kovra-demo.cn/index.htm");
  EXPECT_EQ(home.Text("FUNCTIONALITY"), "首页");

  struct Page {
    const char* page;
    const char* func;
    int column;
  };
  const Page pages[] = {{"http://www.kovra-demo.cn/products/download/*", "下载页", 4},
                        {"http://www.kovra-demo.cn/products/*", "产品页", 3},
                        {"http://www.kovra-demo.cn/news/*", "新闻页", 2},
                        {"http://www.kovra-demo.cn/index.htm", "首页", 1}};
  Statement p = db_.Prepare("select * from PageAttr where ServiceID=0 order by columnid DESC");
  std::size_t n = 0;
  while (p.Step()) {
    // Has to end the test, because the next lines index the array with n: a fifth row would read
    // past its end. Too few rows are caught by the count after the loop.
    ASSERT_LT(n, std::size(pages));
    EXPECT_EQ(p.Text("PAGE"), pages[n].page);
    EXPECT_EQ(p.Text("FUNCTIONALITY"), pages[n].func);
    EXPECT_EQ(p.Int("COLUMNID"), pages[n].column);
    ++n;
  }
  EXPECT_EQ(n, std::size(pages));

  // The next id follows every id in use.
  EXPECT_EQ(db_.ScalarInt("select count(*) from dualnew", 0), 1);
  // nextval holds the next free id itself, not the last one given out: channels 1 to 4 are taken,
  // so it is 5.
  EXPECT_EQ(db_.ScalarInt("select nextval as nextid from dualnew", 0), 5);
  // The fallback of 99 makes the check fail if the table is empty, as max then gives NULL. A small
  // fallback would let an empty table pass.
  EXPECT_GT(5, db_.ScalarInt("select max(columnid) from webcolumn", 99));
  EXPECT_GT(5, db_.ScalarInt("select max(centerid) from webservice", 99));
}

TEST_F(SchemaTest, StatusFlagsMarkClientAndServerErrors) {
  Statement q = db_.Prepare("select * from status");
  std::set<std::string> codes;
  while (q.Step()) {
    std::string code = q.Text("code");
    // insert reports false in second when the code is already in the set, which is how a repeated
    // row shows.
    EXPECT_TRUE(codes.insert(code).second) << "duplicate " << code;
    // Ends the test on a wrong length, since the lines below read code[0] and compare codes as
    // text. Text order agrees with numeric order only while all codes have the same number of
    // digits.
    ASSERT_EQ(code.size(), 3u);
    EXPECT_GE(code, "100");
    EXPECT_LE(code, "505");
    bool error = code[0] == '4' || code[0] == '5';
    // The flag is "0" for an error and "1" for anything else: 404 and 500 give "0", while 200 and
    // 304 give "1".
    EXPECT_EQ(q.Text("flag"), error ? "0" : "1") << code;
    EXPECT_FALSE(q.Text("STATUSDESC").empty()) << code;
    EXPECT_FALSE(q.Text("cs").empty()) << code;
  }
  for (const char* common : {"200", "206", "301", "302", "304", "400", "401", "403", "404", "500", "503"})
    EXPECT_TRUE(codes.count(common)) << common;
  EXPECT_EQ(db_.ScalarInt("select count(*) from status where code='404' and flag='0'", 0), 1);
  EXPECT_EQ(db_.ScalarInt("select count(*) from status where code='200' and flag='1'", 0), 1);
}

TEST_F(SchemaTest, SearchEnginesOfChineseSites) {
  struct Engine {
    const char* name;
    const char* contactor;
    const char* pwd;
  };
  // The third text can hold several entries parted by a comma, as "wd,word" does. The table keeps
  // them in a single column, so the test compares the whole text.
  const Engine engines[] = {{"百度", "baidu.", "wd,word"},  {"谷歌", "google.", "q"},   {"搜狗", "sogou.", "query"},
                            {"360搜索", "so.com", "q"},     {"必应", "bing.com", "q"},  {"有道", "youdao.com", "q"},
                            {"搜搜", "soso.com", "w"},      {"雅虎", "yahoo.", "p"},    {"神马", "sm.cn", "q"}};
  // Together with the lookups below this makes the list exact: nine rows in all and nine different
  // names found leave no room for an extra or a doubled engine.
  EXPECT_EQ(db_.ScalarInt("select count(*) from SearchEngines", 0), static_cast<long long>(std::size(engines)));
  for (const Engine& e : engines) {
    Statement q = db_.Prepare("select * from SearchEngines where LOGNAME=?");
    q.Bind(1, e.name);
    ASSERT_TRUE(q.Step()) << e.name;
    EXPECT_EQ(q.Text("contactor"), e.contactor);
    EXPECT_EQ(q.Text("PWD"), e.pwd);
  }
}

TEST_F(SchemaTest, SwitchesAndMessageLogStartEmpty) {
  // An empty table counts as 0, so the fallback of -1 keeps a query that gives no value at all
  // from passing as an empty table.
  EXPECT_EQ(db_.ScalarInt("select count(*) from reportnames", -1), 0);
  EXPECT_EQ(db_.ScalarInt("select count(*) from log_log", -1), 0);
  EXPECT_EQ(db_.ScalarInt("select max(msgid) as nextid from log_log", -1), -1);  // NULL: numbering starts at 1
  EXPECT_EQ(db_.ScalarInt("select count(*) from reportlog", -1), 0);
  EXPECT_EQ(db_.ScalarInt("select count(*) from log_file", -1), 0);
}

TEST_F(SchemaTest, QuotedTextsRoundTripThroughBoundValues) {
  // Mixes both kinds of quotes, a comma and Chinese characters. Bound values are not parsed as
  // SQL, so none of them needs escaping; pasted into the statement, the apostrophe in O'Brien
  // would end the text early.
  const std::string name = "O'Brien's \"站点\", 第二";
  db_.Run("insert into webservice(SERVICEID,CENTERID,NOTES,FTPSERVER,DOMAIN1,FTPUSER,FTPPASSWORD,FTPPORT,"
          "DocviewExt) values (?,?,?,?,?,?,?,?,?)",
          5, 5, name, "ftp.example.cn", "http://a'b.cn/", "u'ser", "p'w", 21, "htm");
  Statement q = db_.Prepare("select * from webservice where centerid=?");
  // The row was written with the number 5 and is sought with the text "5"; the column's type
  // brings both to the same form before they are compared.
  q.Bind(1, "5");
  ASSERT_TRUE(q.Step());
  EXPECT_EQ(q.Text("NOTES"), name);
  EXPECT_EQ(q.Text("DOMAIN1"), "http://a'b.cn/");
  EXPECT_EQ(q.Text("FTPUSER"), "u'ser");
  EXPECT_EQ(q.Text("HomePage"), "");  // not written by the site dialog: reads as empty
}

TEST_F(SchemaTest, PageIdsAreAssignedByTheDatabase) {
  // Highest id among the pages the script brings. The insert below leaves PAGEID out, so the value
  // has to come from SQLite.
  long long before = db_.ScalarInt("select max(PAGEID) from PageAttr", 0);
  db_.Run("insert into PageAttr(PAGE,FUNCTIONALITY,COLUMNID,SERVICEID) values (?,?,?,?)",
          "http://www.kovra-demo.cn/about.htm", "关于", 1, 0);
  // Read straight after the insert, because the value belongs to the latest insert on this
  // connection and another one would replace it.
  long long id = db_.LastInsertId();
  EXPECT_GT(id, before);
  EXPECT_EQ(db_.ScalarInt("select PAGEID from PageAttr where PAGE='http://www.kovra-demo.cn/about.htm'", 0), id);
}

// The program runs the script only on a missing file; run again on the same file it stops at the
// first table and, rolled back, leaves the database as it was.
TEST_F(SchemaTest, RunningTheScriptTwiceFailsWithoutChangingAnything) {
  // Covers tables the script fills with rows, where a second run could add duplicates, and
  // sqlite_master, which would grow with any new table or index.
  const char* counts[] = {"select count(*) from status", "select count(*) from SearchEngines",
                          "select count(*) from dualnew", "select count(*) from PageAttr",
                          "select count(*) from webcolumn", "select count(*) from sqlite_master"};
  std::vector<long long> before;
  for (const char* sql : counts) before.push_back(db_.ScalarInt(sql, -1));
  EXPECT_THROW(db_.Exec(ReadSchema()), DbError);
  // A failed statement can leave the script's transaction open, and what it had done so far would
  // still be visible to the counts below. The check is needed because ROLLBACK is itself an error
  // when no transaction is active.
  if (db_.InTransaction()) db_.Exec("ROLLBACK");
  for (std::size_t i = 0; i < std::size(counts); ++i) EXPECT_EQ(db_.ScalarInt(counts[i], -1), before[i]) << counts[i];
  // Counting the rows of dualnew would not reveal a changed number, so its value is compared too.
  EXPECT_EQ(db_.ScalarInt("select nextval from dualnew", 0), 5);
}
