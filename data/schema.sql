-- kovra.db: the tables of the program and their fixed rows.
-- The program runs this script once, on a new file, when kovra.db is missing; it is not
-- meant to run on an existing database (the first CREATE TABLE then fails and nothing changes).
-- Digit texts (status codes, "01", dates "yyyy/mm/dd") are TEXT so that leading zeros and
-- text comparison of dates hold; counts are INTEGER, seconds REAL.

BEGIN;

PRAGMA user_version = 1;

-- Sites, channels and defined pages ---------------------------------------------------------

CREATE TABLE webservice (
  SERVICEID     INTEGER,
  CENTERID      INTEGER NOT NULL PRIMARY KEY,
  NOTES         TEXT,
  FTPSERVER     TEXT,
  DOMAIN1       TEXT,
  FTPUSER       TEXT,
  FTPPASSWORD   TEXT,
  FTPPORT       INTEGER,
  DocviewExt    TEXT,
  HomePage      TEXT,
  LogFileDir    TEXT,
  LogfileDesDir TEXT
);

CREATE TABLE webcolumn (
  COLUMNID INTEGER NOT NULL PRIMARY KEY,
  CENTERID INTEGER NOT NULL,
  NAME     TEXT,
  DEEPTH   INTEGER,
  PARENTID INTEGER,
  type     INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS webcolumn_centerid ON webcolumn (CENTERID);

CREATE TABLE PageAttr (
  PAGEID        INTEGER PRIMARY KEY AUTOINCREMENT,
  PAGE          TEXT,
  FUNCTIONALITY TEXT,
  COLUMNID      INTEGER,
  SERVICEID     INTEGER
);
CREATE INDEX IF NOT EXISTS PageAttr_serviceid ON PageAttr (SERVICEID);
CREATE INDEX IF NOT EXISTS PageAttr_columnid ON PageAttr (COLUMNID);

-- The one id counter of sites and channels.
CREATE TABLE dualnew (
  nextval INTEGER NOT NULL
);

-- Tables that come filled and are only read -------------------------------------------------

-- flag "0" marks a status that the analysis counts as an error; cs is the status class.
CREATE TABLE status (
  code       TEXT,
  STATUSDESC TEXT,
  flag       TEXT,
  cs         TEXT
);

CREATE TABLE SearchEngines (
  LOGNAME   TEXT,
  contactor TEXT,
  PWD       TEXT
);

CREATE TABLE reportnames (
  CENTERID INTEGER,
  REPORTID TEXT,
  FLAG     INTEGER,
  DAYS     INTEGER
);
CREATE INDEX IF NOT EXISTS reportnames_centerid ON reportnames (CENTERID);

CREATE TABLE log_log (
  msgid INTEGER
);

-- Bookkeeping of the analysis runs ----------------------------------------------------------

CREATE TABLE reportlog (
  CENTERID INTEGER,
  log_date TEXT,
  flag     TEXT,
  notes    TEXT
);
CREATE INDEX IF NOT EXISTS reportlog_centerid_date ON reportlog (CENTERID, log_date);

CREATE TABLE log_file (
  SERVICEID   INTEGER,
  log_date    TEXT,
  TRN_EndTime TEXT,
  log_file    TEXT,
  log_flag    TEXT
);
CREATE INDEX IF NOT EXISTS log_file_serviceid_date ON log_file (SERVICEID, log_date);

-- Day tables: one set of rows per site (CENTERID) and day (RIQI, "yyyy/mm/dd") ---------------

CREATE TABLE dayaction (
  CENTERID INTEGER NOT NULL,
  RIQI     TEXT NOT NULL,
  PATH     TEXT,
  APATH    TEXT,
  PCOUNT   INTEGER,
  FSCS     INTEGER
);

CREATE TABLE daycolumnpage (
  CENTERID INTEGER NOT NULL,
  COLUMNID INTEGER,
  RIQI     TEXT NOT NULL,
  PAGE     TEXT,
  PAGEFUNC TEXT,
  FLAG     INTEGER DEFAULT 0,
  PAGEVIEW INTEGER
);

CREATE TABLE daycolumnregion (
  CENTERID INTEGER NOT NULL,
  COLUMNID INTEGER,
  RIQI     TEXT NOT NULL,
  REGION   TEXT,
  PROVINCE TEXT,
  COUNTRY  TEXT,
  VISITOR  INTEGER,
  PAGEVIEW INTEGER
);

CREATE TABLE daycolumntime (
  CENTERID INTEGER NOT NULL,
  COLUMNID INTEGER,
  RIQI     TEXT NOT NULL,
  PERIOD   INTEGER,
  VISITOR  INTEGER,
  PAGEVIEW INTEGER
);

-- COLUMNID is negative for the whole-site channel.
CREATE TABLE daycolumntotal (
  CENTERID   INTEGER NOT NULL,
  COLUMNID   INTEGER,
  RIQI       TEXT NOT NULL,
  COLUMNNAME TEXT,
  VISITOR    INTEGER,
  PAGEVIEW   INTEGER,
  VIEWTIMES  REAL
);

CREATE TABLE dayerror (
  CENTERID  INTEGER NOT NULL,
  RIQI      TEXT NOT NULL,
  ERRORID   TEXT,
  ERRORDESC TEXT,
  PAGEVIEW  INTEGER
);

CREATE TABLE dayerrorregion (
  CENTERID INTEGER NOT NULL,
  RIQI     TEXT NOT NULL,
  ERRORID  TEXT,
  REGION   TEXT,
  PROVINCE TEXT,
  COUNTRY  TEXT,
  PAGEVIEW INTEGER
);

CREATE TABLE dayerrortime (
  CENTERID INTEGER NOT NULL,
  RIQI     TEXT NOT NULL,
  ERRORID  TEXT,
  PERIOD   INTEGER,
  PAGEVIEW INTEGER
);

-- Never written by the program; its rows are only deleted with the day's entry pages.
CREATE TABLE dayfirstaction (
  CENTERID INTEGER NOT NULL,
  RIQI     TEXT NOT NULL
);

CREATE TABLE dayfirstpage (
  CENTERID INTEGER NOT NULL,
  RIQI     TEXT NOT NULL,
  PAGE     TEXT,
  PAGEFUNC TEXT,
  FLAG     INTEGER DEFAULT 0,
  PAGEVIEW INTEGER
);

CREATE TABLE dayfwcs (
  CENTERID INTEGER NOT NULL,
  RIQI     TEXT NOT NULL,
  FWCS     INTEGER,
  VISITOR  INTEGER,
  PAGEVIEW INTEGER,
  VIEWTIME REAL
);

CREATE TABLE dayfwcsregion (
  CENTERID INTEGER NOT NULL,
  RIQI     TEXT NOT NULL,
  REGION   TEXT,
  PROVINCE TEXT,
  COUNTRY  TEXT,
  FWCS     INTEGER,
  VISITOR  INTEGER,
  PAGEVIEW INTEGER,
  VIEWTIME REAL
);

CREATE TABLE dayfwsc (
  CENTERID INTEGER NOT NULL,
  RIQI     TEXT NOT NULL,
  FWSC     INTEGER,
  VISITOR  INTEGER,
  PAGEVIEW INTEGER,
  VIEWTIME REAL
);

CREATE TABLE dayfwscregion (
  CENTERID INTEGER NOT NULL,
  RIQI     TEXT NOT NULL,
  REGION   TEXT,
  PROVINCE TEXT,
  COUNTRY  TEXT,
  FWSC     INTEGER,
  VISITOR  INTEGER,
  PAGEVIEW INTEGER,
  VIEWTIME REAL
);

CREATE TABLE dayhttptype (
  CENTERID INTEGER NOT NULL,
  RIQI     TEXT NOT NULL,
  CODE     TEXT,
  PAGEVIEW INTEGER
);

CREATE TABLE dayip (
  CENTERID INTEGER NOT NULL,
  RIQI     TEXT NOT NULL,
  IP       TEXT,
  REGION   TEXT,
  PROVINCE TEXT,
  COUNTRY  TEXT,
  PAGEVIEW INTEGER,
  VIEWTIME REAL
);

CREATE TABLE dayippage (
  CENTERID INTEGER NOT NULL,
  RIQI     TEXT NOT NULL,
  IP       TEXT,
  PAGE     TEXT,
  PAGEFUNC TEXT,
  PAGEVIEW INTEGER
);

CREATE TABLE dayjrfs (
  CENTERID INTEGER NOT NULL,
  RIQI     TEXT NOT NULL,
  JRFS     TEXT,
  VISITOR  INTEGER,
  PAGEVIEW INTEGER,
  VIEWTIME REAL
);

CREATE TABLE dayjrfsregion (
  CENTERID INTEGER NOT NULL,
  RIQI     TEXT NOT NULL,
  JRFS     TEXT,
  REGION   TEXT,
  PROVINCE TEXT,
  COUNTRY  TEXT,
  VISITOR  INTEGER,
  PAGEVIEW INTEGER,
  VIEWTIME REAL
);

CREATE TABLE dayjrfstime (
  CENTERID INTEGER NOT NULL,
  RIQI     TEXT NOT NULL,
  JRFS     TEXT,
  PERIOD   INTEGER,
  VISITOR  INTEGER,
  PAGEVIEW INTEGER,
  VIEWTIME REAL
);

-- Never written by the program; its rows are only deleted with the day's exit pages.
CREATE TABLE daylastaction (
  CENTERID INTEGER NOT NULL,
  RIQI     TEXT NOT NULL
);

CREATE TABLE dayleftpage (
  CENTERID INTEGER NOT NULL,
  RIQI     TEXT NOT NULL,
  PAGE     TEXT,
  PAGEFUNC TEXT,
  FLAG     INTEGER DEFAULT 0,
  PAGEVIEW INTEGER
);

CREATE TABLE daylldr (
  CENTERID INTEGER NOT NULL,
  RIQI     TEXT NOT NULL,
  DRWZ     TEXT,
  PAGEVIEW INTEGER
);

CREATE TABLE daylldrpage (
  CENTERID INTEGER NOT NULL,
  RIQI     TEXT NOT NULL,
  DRYM     TEXT,
  DRWZ     TEXT,
  PAGEVIEW INTEGER
);

CREATE TABLE daypage (
  CENTERID INTEGER NOT NULL,
  RIQI     TEXT NOT NULL,
  PAGE     TEXT,
  PAGEFUNC TEXT,
  FLAG     INTEGER DEFAULT 0,
  PAGEVIEW INTEGER,
  VIEWTIME REAL
);

CREATE TABLE daypagefl (
  CENTERID INTEGER NOT NULL,
  RIQI     TEXT NOT NULL,
  PAGE     TEXT,
  PAGEVIEW INTEGER
);

CREATE TABLE daypageregion (
  CENTERID INTEGER NOT NULL,
  RIQI     TEXT NOT NULL,
  PAGE     TEXT,
  FLAG     INTEGER DEFAULT 0,
  REGION   TEXT,
  PROVINCE TEXT,
  COUNTRY  TEXT,
  PAGEVIEW INTEGER
);

CREATE TABLE daypagetime (
  CENTERID INTEGER NOT NULL,
  RIQI     TEXT NOT NULL,
  PAGE     TEXT,
  FLAG     INTEGER DEFAULT 0,
  PERIOD   INTEGER,
  PAGEVIEW INTEGER
);

CREATE TABLE dayprovider (
  CENTERID INTEGER NOT NULL,
  RIQI     TEXT NOT NULL,
  PROVIDER TEXT,
  VISITOR  INTEGER,
  PAGEVIEW INTEGER,
  VIEWTIME REAL
);

CREATE TABLE dayproviderregion (
  CENTERID INTEGER NOT NULL,
  RIQI     TEXT NOT NULL,
  PROVIDER TEXT,
  REGION   TEXT,
  PROVINCE TEXT,
  COUNTRY  TEXT,
  VISITOR  INTEGER,
  PAGEVIEW INTEGER,
  VIEWTIME REAL
);

CREATE TABLE dayprovidertime (
  CENTERID INTEGER NOT NULL,
  RIQI     TEXT NOT NULL,
  PROVIDER TEXT,
  PERIOD   INTEGER,
  VISITOR  INTEGER,
  PAGEVIEW INTEGER,
  VIEWTIME REAL
);

-- Byte counters are 64-bit; INTEGER keeps them exact below 2^63.
CREATE TABLE dayregion (
  CENTERID    INTEGER NOT NULL,
  RIQI        TEXT NOT NULL,
  REGION      TEXT,
  PROVINCE    TEXT,
  COUNTRY     TEXT,
  VISITOR     INTEGER,
  PAGEVIEW    INTEGER,
  SESSION1    INTEGER,
  VISITORTIME REAL,
  FSBYTES     INTEGER,
  JSBYTES     INTEGER
);

CREATE TABLE daysearch (
  CENTERID      INTEGER NOT NULL,
  RIQI          TEXT NOT NULL,
  SEARCHENGINES TEXT,
  SSCS          INTEGER
);

CREATE TABLE daysearchdetail (
  CENTERID      INTEGER NOT NULL,
  RIQI          TEXT NOT NULL,
  SEARCHENGINES TEXT,
  SEARCHDETAIL  TEXT,
  SSCS          INTEGER,
  DRYM          TEXT
);

CREATE TABLE daytime (
  CENTERID    INTEGER NOT NULL,
  RIQI        TEXT NOT NULL,
  PERIOD      INTEGER,
  VISITOR     INTEGER,
  PAGEVIEW    INTEGER,
  SESSION1    INTEGER,
  VISITORTIME REAL,
  FSBYTES     INTEGER,
  JSBYTES     INTEGER
);

-- CYEAR, CMONTH, CDAY are cut from RIQI ("2007", "09", "07") and listed as texts.
CREATE TABLE daytotal (
  CENTERID           INTEGER NOT NULL,
  RIQI               TEXT NOT NULL,
  HOMEVIEW           INTEGER,
  VISITOR            INTEGER,
  PAGEVIEW           INTEGER,
  HITS               INTEGER,
  SESSION1           INTEGER,
  VISITORTIME        REAL,
  FSBYTES            INTEGER,
  JSBYTES            INTEGER,
  HOMEPAGEVISITOR    INTEGER,
  ENTERHOMEVISITOR   INTEGER,
  SINGLEHOMEVISITOR  INTEGER,
  VISITORONCE        INTEGER,
  ONEPAGESESSION     INTEGER,
  MORETENPAGESESSION INTEGER,
  CYEAR              TEXT,
  CMONTH             TEXT,
  CDAY               TEXT
);

CREATE TABLE dayuseragent (
  CENTERID  INTEGER NOT NULL,
  RIQI      TEXT NOT NULL,
  USERAGENT TEXT,
  PAGEVIEW  INTEGER
);

CREATE TABLE dayusersystem (
  CENTERID   INTEGER NOT NULL,
  RIQI       TEXT NOT NULL,
  USERSYSTEM TEXT,
  PAGEVIEW   INTEGER
);

-- One row per page view, all texts (FWSJ "hh:mm:ss", CODE the status as the log gives it).
CREATE TABLE dayvisitorrcd (
  CENTERID INTEGER NOT NULL,
  RIQI     TEXT NOT NULL,
  FWSJ     TEXT,
  IP       TEXT,
  PAGE     TEXT,
  PAGEFUNC TEXT,
  REGION   TEXT,
  DRYM     TEXT,
  CODE     TEXT
);

-- Every statement on a day table selects a site and a day or a range of days. The program runs
-- every line that starts "CREATE INDEX IF NOT EXISTS" or "DROP INDEX IF EXISTS" again when it
-- opens a database, so one made by an earlier version gets the indexes it lacks.
CREATE INDEX IF NOT EXISTS dayaction_centerid_riqi         ON dayaction (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS daycolumnpage_centerid_riqi     ON daycolumnpage (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS daycolumnregion_centerid_riqi   ON daycolumnregion (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS daycolumntime_centerid_riqi     ON daycolumntime (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS daycolumntotal_centerid_riqi    ON daycolumntotal (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS dayerror_centerid_riqi          ON dayerror (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS dayerrorregion_centerid_riqi    ON dayerrorregion (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS dayerrortime_centerid_riqi      ON dayerrortime (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS dayfirstaction_centerid_riqi    ON dayfirstaction (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS dayfirstpage_centerid_riqi      ON dayfirstpage (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS dayfwcs_centerid_riqi           ON dayfwcs (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS dayfwcsregion_centerid_riqi     ON dayfwcsregion (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS dayfwsc_centerid_riqi           ON dayfwsc (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS dayfwscregion_centerid_riqi     ON dayfwscregion (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS dayhttptype_centerid_riqi       ON dayhttptype (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS dayip_centerid_riqi             ON dayip (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS dayippage_centerid_riqi         ON dayippage (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS dayjrfs_centerid_riqi           ON dayjrfs (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS dayjrfsregion_centerid_riqi     ON dayjrfsregion (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS dayjrfstime_centerid_riqi       ON dayjrfstime (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS daylastaction_centerid_riqi     ON daylastaction (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS dayleftpage_centerid_riqi       ON dayleftpage (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS daylldr_centerid_riqi           ON daylldr (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS daylldrpage_centerid_riqi       ON daylldrpage (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS daypage_centerid_riqi           ON daypage (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS daypagefl_centerid_riqi         ON daypagefl (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS daypageregion_centerid_riqi     ON daypageregion (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS daypagetime_centerid_riqi       ON daypagetime (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS dayprovider_centerid_riqi       ON dayprovider (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS dayproviderregion_centerid_riqi ON dayproviderregion (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS dayprovidertime_centerid_riqi   ON dayprovidertime (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS dayregion_centerid_riqi         ON dayregion (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS daysearch_centerid_riqi         ON daysearch (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS daysearchdetail_centerid_riqi   ON daysearchdetail (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS daytime_centerid_riqi           ON daytime (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS daytotal_centerid_riqi          ON daytotal (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS dayuseragent_centerid_riqi      ON dayuseragent (CENTERID, RIQI);
CREATE INDEX IF NOT EXISTS dayusersystem_centerid_riqi     ON dayusersystem (CENTERID, RIQI);

-- The visit records page in order of time: their index walks a day's records in that order, so
-- a page of a month is read without sorting the month. It replaces the site-and-day index that
-- earlier versions made for them.
CREATE INDEX IF NOT EXISTS dayvisitorrcd_centerid_riqi_fwsj ON dayvisitorrcd (CENTERID, RIQI, FWSJ);
DROP INDEX IF EXISTS dayvisitorrcd_centerid_riqi;

-- The channel tables are also written and read one channel at a time.
CREATE INDEX IF NOT EXISTS daycolumnpage_centerid_columnid_riqi   ON daycolumnpage (CENTERID, COLUMNID, RIQI);
CREATE INDEX IF NOT EXISTS daycolumnregion_centerid_columnid_riqi ON daycolumnregion (CENTERID, COLUMNID, RIQI);
CREATE INDEX IF NOT EXISTS daycolumntime_centerid_columnid_riqi   ON daycolumntime (CENTERID, COLUMNID, RIQI);
CREATE INDEX IF NOT EXISTS daycolumntotal_centerid_columnid_riqi  ON daycolumntotal (CENTERID, COLUMNID, RIQI);

-- Fixed rows --------------------------------------------------------------------------------

INSERT INTO status (code, STATUSDESC, flag, cs) VALUES
  ('100', '继续', '1', '信息'),
  ('101', '切换协议', '1', '信息'),
  ('200', '成功', '1', '成功'),
  ('201', '已创建', '1', '成功'),
  ('202', '已接受', '1', '成功'),
  ('203', '非权威信息', '1', '成功'),
  ('204', '无内容', '1', '成功'),
  ('205', '重置内容', '1', '成功'),
  ('206', '部分内容', '1', '成功'),
  ('300', '多种选择', '1', '重定向'),
  ('301', '永久移动', '1', '重定向'),
  ('302', '临时移动', '1', '重定向'),
  ('303', '查看其他位置', '1', '重定向'),
  ('304', '未修改', '1', '重定向'),
  ('305', '使用代理', '1', '重定向'),
  ('307', '临时重定向', '1', '重定向'),
  ('400', '错误请求', '0', '客户端错误'),
  ('401', '未授权', '0', '客户端错误'),
  ('402', '需要付款', '0', '客户端错误'),
  ('403', '禁止访问', '0', '客户端错误'),
  ('404', '未找到', '0', '客户端错误'),
  ('405', '方法不允许', '0', '客户端错误'),
  ('406', '不可接受', '0', '客户端错误'),
  ('407', '需要代理身份验证', '0', '客户端错误'),
  ('408', '请求超时', '0', '客户端错误'),
  ('409', '冲突', '0', '客户端错误'),
  ('410', '已删除', '0', '客户端错误'),
  ('411', '需要内容长度', '0', '客户端错误'),
  ('412', '前提条件不满足', '0', '客户端错误'),
  ('413', '请求实体过大', '0', '客户端错误'),
  ('414', '请求URI过长', '0', '客户端错误'),
  ('415', '不支持的媒体类型', '0', '客户端错误'),
  ('416', '请求范围不符合要求', '0', '客户端错误'),
  ('417', '预期失败', '0', '客户端错误'),
  ('429', '请求过多', '0', '客户端错误'),
  ('500', '服务器内部错误', '0', '服务器错误'),
  ('501', '尚未实施', '0', '服务器错误'),
  ('502', '错误网关', '0', '服务器错误'),
  ('503', '服务不可用', '0', '服务器错误'),
  ('504', '网关超时', '0', '服务器错误'),
  ('505', 'HTTP版本不受支持', '0', '服务器错误');

-- contactor is looked for in the referrer as it stands (case-sensitive); PWD lists the
-- query parameters that carry the keyword.
INSERT INTO SearchEngines (LOGNAME, contactor, PWD) VALUES
  ('百度', 'baidu.', 'wd,word'),
  ('谷歌', 'google.', 'q'),
  ('搜狗', 'sogou.', 'query'),
  ('360搜索', 'so.com', 'q'),
  ('必应', 'bing.com', 'q'),
  ('有道', 'youdao.com', 'q'),
  ('搜搜', 'soso.com', 'w'),
  ('雅虎', 'yahoo.', 'p'),
  ('神马', 'sm.cn', 'q');

-- The demonstration site 0: its logs lie in the folder "sample".
INSERT INTO webservice (SERVICEID, CENTERID, NOTES, FTPSERVER, DOMAIN1, FTPUSER, FTPPASSWORD,
                        FTPPORT, DocviewExt, HomePage, LogFileDir, LogfileDesDir) VALUES
  (0, 0, 'Demo网站', '', 'http://www.kovra-demo.cn/', '', '', 21,
   'htm html asp aspx php jsp shtml', '/index.htm', '/logs', 'sample');

INSERT INTO webcolumn (COLUMNID, CENTERID, NAME, DEEPTH, PARENTID, type) VALUES
  (1, 0, '首页', 0, -1, 0),
  (2, 0, '新闻', 0, -1, 0),
  (3, 0, '产品', 0, -1, 0),
  (4, 0, '下载', 1, 3, 0);

-- Pages are matched against the absolute address of a request (site address + path), the
-- form in which the page dialogs store them.
INSERT INTO PageAttr (PAGE, FUNCTIONALITY, COLUMNID, SERVICEID) VALUES
  ('http://www.kovra-demo.cn/index.htm', '首页', 1, 0),
  ('http://www.kovra-demo.cn/news/*', '新闻页', 2, 0),
  ('http://www.kovra-demo.cn/products/*', '产品页', 3, 0),
  ('http://www.kovra-demo.cn/products/download/*', '下载页', 4, 0);

-- Ids 0 to 4 are taken by the demonstration site and its channels.
INSERT INTO dualnew (nextval) VALUES (5);

COMMIT;
