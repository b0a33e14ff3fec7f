#pragma once
// The state of one analysis run that the hit classification, the visits, the channel
// statistics and the daily statistics share. Everything per run lives in one RunContext on
// the worker; nothing here is process-wide.
#include <memory>
#include <string>
#include <string_view>

#include "engine/ColumnTally.h"
#include "engine/DayStatsSink.h"
#include "engine/DayTotalReport.h"
#include "engine/HitContext.h"
#include "engine/IpHistory.h"
#include "engine/IpTable.h"
#include "engine/ReportSwitches.h"
#include "engine/SiteRecords.h"
#include "engine/SiteSettings.h"
#include "engine/StatusPoster.h"
#include "engine/TextPool.h"
#include "platform/KeyedList.h"

namespace kovra {

class Database;
class DayWriteLine;
class RunWriter;

// The state of one analysis run, owned by the worker.
class RunContext {
 public:
  RunContext() = default;
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;
  ~RunContext();

  // Copied when the run starts; a site switch in the window never reaches the worker.
  WebService site;
  std::string currentCenterId;
  std::string currentSiteName;
  std::string currentSiteUrl;

  Database* db = nullptr;              // not owned
  // Where rows counted during the day go; nullptr: written at once on db.
  RunWriter* writer = nullptr;         // not owned
  StatusPoster* poster = nullptr;      // not owned
  DayStatsSink* dayStats = nullptr;    // not owned
  // While the day's families are written: where their statements go (see DaySql).
  DayWriteLine* writeLine = nullptr;   // not owned

  NeedReport needReport;
  LogCFG siteConfig;
  IpLocator ipTable;                       // ip.dbf ranges and rur.ini access types, read once per run
  KeyedList<bool> ownDomains;              // normalised (upper-case) own host names and addresses

  // The visitors of the day by client address; walk with SortedEntries() for list order.
  KeyedList<std::unique_ptr<IPHISTORY>> visitors;
  // The page texts of the visitors' paths and page lists, each kept once; a new pool when
  // the visitors are freed.
  std::shared_ptr<TextPool> visitorTexts;

  // Channels: the site's channels by COLUMNID, their day records, and the home channel.
  KeyedList<std::unique_ptr<WebColumn>> columnList;
  ColumnTally columnTally;
  std::string homeColumnId;

  DAYTOTALREPORT dayTotal;
  std::string currentRiqi;    // the day being analysed, "yyyy/mm/dd"
  std::string analysedDates;
  bool overwriteMode = false; // set by the run from the user's answer before the day is counted

  LogrcdRow hitContext;

  // Per-hit results, valid while one hit is dispatched.
  bool pageViewHit = false;
  bool homePageHit = false;
  bool externalReferrer = false;
  bool searchReferrer = false;
  std::string referSite;
  std::string referPage;
  std::string searchEngineName;
  std::string searchKeyword;
  std::string errorRegion;
  std::string errorProvince;
  std::string errorCountry;
  std::string matchedColumnId;
  std::string matchedPageFunc;

  // Set when the run cannot go on (memory exhausted); the run loop stops at the next record.
  bool fatalError = false;

  // This context counts one share of the day's visitors beside others: rows are kept for
  // the day's end instead of going to the writer, and a count that depends on a record
  // another share may hold waits until the shares are put together.
  bool countingShard = false;
  // Rows of the day tables that the database refused while the day was written.
  int lostRows = 0;

  // Posts a text when a poster is attached.
  void Post(int kind, const std::string& text);

  // A visit of the channel ended: counts it for the channel and its ancestors (the daily
  // statistics call it for each channel id of the visit).
  void CountColumnVisit(std::string_view columnId, int firstHour, int lastHour, const std::string& region,
                        const std::string& province, const std::string& country);
};

}  // namespace kovra
