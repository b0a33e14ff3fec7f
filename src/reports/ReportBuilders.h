#pragma once
// The report builders, by family; each family lives in its own file of src/reports/ and is
// named in the catalog blocks of the reports it builds (ReportCatalog.cpp). How a builder
// plugs in: ReportTable.h. A name declared here and not yet defined must stay out of the
// catalog until its file exists.
#include "reports/ReportTable.h"

namespace kovra {

// SummaryReports.cpp: 1 概要分析, 2 指标分析.
ReportTable BuildSummaryReport(Database& db, const ReportRequest& request);
ReportTable BuildIndicatorReport(Database& db, const ReportRequest& request);

// RawRecords.cpp: 4 原始访问纪录 (request.filters and request.page).
ReportTable BuildRawRecordReport(Database& db, const ReportRequest& request);

// RankedListReports.cpp: every ranked list, reading the query of its catalog row (RankedQuery.h):
// 3 频道; 5 错误, 6 访问状态; 8, 11, 14 地区; 16 唯一IP; 25, 26, 27 网页; 29, 30 进入/离开;
// 31 访问次数, 32 访问时长; 35, 36, 37 来源; 39, 40 接入方式/运营商; 41, 42 浏览器/操作系统;
// 44 地区流量. The visit paths (33) merge a period's rows by path in a builder of their own.
ReportTable BuildRankedList(Database& db, const ReportRequest& request);
ReportTable BuildPathReport(Database& db, const ReportRequest& request);

// HourReports.cpp: 9, 12, 15 时段 (the measure of the catalog row); 45 时段流量.
ReportTable BuildHourReport(Database& db, const ReportRequest& request);
ReportTable BuildHourTrafficReport(Database& db, const ReportRequest& request);

// TrendReports.cpp: 18 to 23 (the measure of the catalog row).
ReportTable BuildTrendReport(Database& db, const ReportRequest& request);

}  // namespace kovra
