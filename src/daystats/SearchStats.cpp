#include "daystats/SearchStats.h"

#include "engine/LogReader.h"
#include "engine/Visitors.h"
#include "platform/Text.h"

namespace kovra {

namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsEscapeAt(std::string_view s, std::size_t i) {
  return i + 2 < s.size() && s[i] == '%' && IsHexDigit(s[i + 1]) && IsHexDigit(s[i + 2]);
}

// Keywords arrive escaped as UTF-8 or as GBK bytes; each run of escapes is one text in one
// of the two, so each run is read on its own.
std::string DecodeEscapeRuns(std::string_view s) {
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    if (!IsEscapeAt(s, i)) {
      out += s[i++];
      continue;
    }
    const std::size_t start = i;
    while (IsEscapeAt(s, i)) i += 3;
    out += ToUtf8Lenient(UrlDecode(s.substr(start, i - start)));
  }
  return out;
}

}  // namespace

std::string DecodeSearchKeyword(std::string_view raw) {
  std::string work = ToLower(raw);
  ReplaceAll(work, "%20", "+");
  ReplaceAll(work, "%2c", "+");
  std::string keyword = Trim(DecodeEscapeRuns(work));
  std::string out;
  out.reserve(keyword.size());
  for (char c : keyword) {
    if (c != '`' && c != ',' && c != '\'' && c != '"' && static_cast<unsigned char>(c) >= 0x20) out += c;
  }
  return out;
}

void SearchFamily::PageView(LogrcdRow& hit) {
  if (run_->externalReferrer && run_->searchReferrer && On(6)) RunGuarded(*run_, [&] { CountSearch(hit); });
}

void SearchFamily::CountSearch(const LogrcdRow& hit) {
  const std::string& engine = run_->searchEngineName;
  RunGuarded(*run_, [&] {
    auto [r, added] = searchTally.FindOrAdd(engine);
    if (added) r->SEARCHENGINES = engine;
    ++r->SSCS;
  });
  RunGuarded(*run_, [&] {
    const std::string keyword = DecodeSearchKeyword(run_->searchKeyword);
    auto [r, added] = searchDetailTally.FindOrAdd(engine, keyword);
    if (added) {
      r->SEARCHENGINES = engine;
      r->SEARCHDETAIL = keyword;
      if (hit.hit) r->DRYM = hit.hit->referer;
    }
    ++r->SSCS;
  });
}

void SearchFamily::LoadSearchDay() {
  DaySql sql(*run_);
  Statement engines = sql.SelectDay("daysearch");
  while (engines.Step()) {
    const std::string engine = StoredText(engines, "SEARCHENGINES");
    auto [r, added] = searchTally.FindOrAdd(engine);
    if (added) r->SEARCHENGINES = engine;
    r->SSCS += StoredCount(engines, "SSCS");
  }
  Statement details = sql.SelectDay("daysearchdetail");
  while (details.Step()) {
    const std::string engine = StoredText(details, "SEARCHENGINES");
    const std::string keyword = StoredText(details, "SEARCHDETAIL");
    auto [r, added] = searchDetailTally.FindOrAdd(engine, keyword);
    if (added) {
      r->SEARCHENGINES = engine;
      r->SEARCHDETAIL = keyword;
      r->DRYM = StoredText(details, "DRYM");
    }
    r->SSCS += StoredCount(details, "SSCS");
  }
}

void SearchFamily::WriteSearchDay() {
  DaySql sql(*run_);
  sql.DeleteDay("daysearch");
  sql.DeleteDay("daysearchdetail");
  Statement insert = sql.PrepareInsert("daysearch", "SEARCHENGINES,SSCS");
  Statement insertDetail = sql.PrepareInsert("daysearchdetail", "SEARCHENGINES,SEARCHDETAIL,SSCS,DRYM");
  ChildGroups<SEARCHDETAILREPORT, 2> keywords(searchDetailTally, WalkOrder::LastToFirst);
  for (const auto& e : searchTally.Walk(WalkOrder::LastToFirst)) {
    const SEARCHREPORT& r = *e.record;
    for (const auto& c : keywords.Of(e.Part()))
      sql.InsertRow(insertDetail, r.SEARCHENGINES, c.record->SEARCHDETAIL, c.record->SSCS, c.record->DRYM);
    sql.InsertRow(insert, r.SEARCHENGINES, r.SSCS);
  }
}

DayFamilyRow SearchFamilyRow() {
  DayFamilyRow row;
  row.label = "搜索引擎分析";
  row.switchByte = 6;
  row.create = &Create<SearchFamily>;
  row.loaders = {{&Step<SearchFamily, &SearchFamily::LoadSearchDay>}};
  row.write = &Step<SearchFamily, &SearchFamily::WriteSearchDay>;
  row.frees = {{&Step<SearchFamily, &SearchFamily::FreeSearchTallies>, "搜索引擎分析"}};
  return row;
}

void SearchFamily::Absorb(std::span<DayFamily* const> parts) {
  AbsorbTally(*this, &SearchFamily::searchTally, parts,
              [](SEARCHREPORT& into, const SEARCHREPORT& from) { into.SSCS += from.SSCS; });
  AbsorbTally(*this, &SearchFamily::searchDetailTally, parts,
              [](SEARCHDETAILREPORT& into, const SEARCHDETAILREPORT& from) { into.SSCS += from.SSCS; });
}

}  // namespace kovra
