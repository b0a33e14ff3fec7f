#pragma once
// A database from the shipped schema with site 30 beside the demonstration site 0:
//   channels 10 首页 (d0), 11 新闻 (d0), 12 财经 (d0), 13 国内 (d1 under 11), 14 地方 (d2 under 13),
//   and 30, the site's own row (never listed as a channel); pages under 10, 13 and 14.
#include "reports/SchemaDatabaseTest.h"

namespace kovra::test {

class SitesFixture : public SchemaDatabaseTest {
 protected:
  void SetUp() override {
    SchemaDatabaseTest::SetUp();
    db.Exec(
        "insert into webservice(SERVICEID,CENTERID,NOTES,FTPSERVER,DOMAIN1,FTPUSER,FTPPASSWORD,FTPPORT,DocviewExt)"
        " values (30,30,'新闻网','ftp.news.cn','http://www.news.cn/','u','p',21,'htm');"
        "insert into webcolumn(COLUMNID,CENTERID,NAME,DEEPTH,PARENTID) values"
        " (14,30,'地方',2,13),(13,30,'国内',1,11),(12,30,'财经',0,-1),(11,30,'新闻',0,-1),(10,30,'首页',0,-1),"
        " (30,30,'站点',0,-1);"
        "insert into PageAttr(PAGE,FUNCTIONALITY,COLUMNID,SERVICEID) values"
        " ('http://www.news.cn/index.htm','首页',10,30),"
        " ('http://www.news.cn/china/a.htm','国内甲',13,30),"
        " ('http://www.news.cn/local/x.htm','地方页',14,30);"
        "update dualnew set nextval=100;");
  }

  long long Count(const std::string& sql) { return db.ScalarInt(sql, -1); }
};

}  // namespace kovra::test
