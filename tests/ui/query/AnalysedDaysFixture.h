#pragma once
// Two sites, 30 and 70, with analysed days in every day table and reportlog, the program
// started on site 30's query tab; and the deletion commands run as the user runs them.
#include <QComboBox>
#include <string>
#include <vector>

#include "engine/DayTables.h"
#include "sites/DayRows.h"
#include "ui/UiFixture.h"
#include "ui/main/MainWindow.h"
#include "ui/WindowPart.h"

namespace kovra::test {

class DeleteDataTest : public UiFixture {
 protected:
  // Sites 30 and 70. Every day table and reportlog hold one row per (site, day) below; the
  // days of site 30 have page views in daytotal.
  void SetUp() override {
    UiFixture::SetUp();
    MakeDatabase();
    Exec(
        "insert into webservice(SERVICEID,CENTERID,NOTES,FTPSERVER,DOMAIN1,FTPUSER,FTPPASSWORD,FTPPORT,DocviewExt)"
        " values (30,30,'新闻网','f','http://www.news.cn/','u','p',21,'htm'),"
        " (70,70,'商城','f','http://www.shop.cn/','u','p',21,'htm');"
        "insert into webcolumn(COLUMNID,CENTERID,NAME,DEEPTH,PARENTID) values (10,30,'首页',0,-1),(11,30,'新闻',0,-1),"
        " (20,70,'首页',0,-1);"
        "insert into PageAttr(PAGE,FUNCTIONALITY,COLUMNID,SERVICEID) values ('http://www.news.cn/','首页',10,30),"
        " ('http://www.shop.cn/','首页',20,70);"
        "insert into log_file(SERVICEID,log_date,log_file) values (30,'2007/09/07','ex070907.log');");
    for (const char* day : {"2007/08/31", "2007/09/01", "2007/09/07", "2007/09/30"}) AddDay(30, day);
    AddDay(70, "2007/09/07");
    StartProgram();
    ASSERT_TRUE(mainWindow->SwitchSite(1));
    Part<QTabWidget>("PageControl1")->setCurrentWidget(Part<QWidget>("TabSheet3"));
  }

  void AddDay(int site, const std::string& day) {
    std::string values = "(" + std::to_string(site) + ",'" + day + "')";
    std::string sql;
    for (const char* table : kDayTables)
      sql += std::string("insert into ") + table + "(CENTERID,RIQI) values " + values + ";";
    sql += "update daytotal set PAGEVIEW=3, CYEAR='" + day.substr(0, 4) + "', CMONTH='" + day.substr(5, 2) +
           "', CDAY='" + day.substr(8, 2) + "' where CENTERID=" + std::to_string(site) + " and RIQI='" + day + "';";
    sql += "insert into reportlog(CENTERID,log_date) values " + values + ";";
    Exec(sql);
  }

  std::string DaysIn(const std::string& table, int site) {
    Database db;
    db.Open(DbPath());
    return test::DaysIn(db, table, site);
  }
  void ExpectDays(int site, const std::string& days) {
    Database db;
    db.Open(DbPath());
    test::ExpectDays(db, site, days);
  }

  // Runs a deletion command and waits, as the user does, for the compaction that follows it.
  static void Delete(void (QueryTab::*command)()) {
    (mainWindow->Query().*command)();
    WaitForCompaction();
  }
  static void Delete(void (SiteTab::*command)()) {
    (mainWindow->Sites().*command)();
    WaitForCompaction();
  }
  static void WaitForCompaction() {
    ASSERT_TRUE(WaitFor([] { return !mainWindow->Compacting(); }, 120000));
  }

  static std::vector<std::string> Items(const QComboBox* combo) {
    std::vector<std::string> items;
    for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
    return items;
  }
};

}  // namespace kovra::test
