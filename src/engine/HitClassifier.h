#pragma once
// The per-record heart of a run: cleans the hit's texts, classifies its status, decides the
// page view, channel, page function, home page and referrer, finds or opens its visit,
// counts its channel and hands it to the daily statistics.
#include <string>
#include <string_view>

#include "engine/RunContext.h"

namespace kovra {

inline constexpr const char* kHomePageFunc = "首页";
inline constexpr const char* kNonPageFunc = "不算浏览数网页";
inline constexpr const char* kUndefinedPageFunc = "未定义网页";
inline constexpr const char* kUnknownUserAgent = "未知";
inline constexpr const char* kUndefinedStatusPrefix = "状态码尚未定义:";

// Processes one record of the day being analysed. Changes the hit's texts in place (stem,
// query, referrer, user agent), so every later reader sees the cleaned forms. Needs
// ctx.dayStats. No failure escapes; running out of memory posts "系统内存不足" and sets
// ctx.fatalError, after which further hits are ignored and the run should end.
void ProcessHit(RunContext& ctx, LOGFIELDS& hit);

// The site part of a referrer: scheme, "//", host and the "/" after the host; without "//"
// the text before the first "/".
std::string_view ReferrerSite(std::string_view referrer);
// Whether the absolute URL (without query) counts as a page view under the site's extensions.
bool IsPageViewUrl(const LogCFG& config, std::string_view url);
// Fills errorRegion, errorProvince and errorCountry for the address.
void LocateErrorRegion(RunContext& ctx, std::string_view clientIp);

}  // namespace kovra
