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

// A "%" with fewer than two hex digits after it up to the end of the text: what is left of
// an escape when the log reader cut the referrer in the middle of it.
bool IsCutEscapeAt(std::string_view s, std::size_t i) {
  return i < s.size() && s[i] == '%' && s.size() - i <= 2 && (i + 1 == s.size() || IsHexDigit(s[i + 1]));
}

// The bytes before a UTF-8 character whose sequence the end of the text cut short; all of
// them when the last sequence is whole (or no UTF-8 at all).
std::size_t WholeUtf8Prefix(std::string_view b) {
  std::size_t lead = b.size();
  for (int back = 0; back < 3 && lead > 0 && (static_cast<unsigned char>(b[lead - 1]) & 0xC0) == 0x80; ++back)
    --lead;
  if (lead == 0) return b.size();
  const auto c = static_cast<unsigned char>(b[lead - 1]);
  const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  return b.size() - (lead - 1) < length ? lead - 1 : b.size();
}

// The bytes before a GBK (GB18030) character that the end of the text cut short.
std::size_t WholeGbkPrefix(std::string_view b) {
  std::size_t i = 0;
  while (i < b.size()) {
    const auto c = static_cast<unsigned char>(b[i]);
    if (c < 0x81 || c == 0xFF) {
      ++i;
      continue;
    }
    if (i + 1 >= b.size()) return i;
    const auto d = static_cast<unsigned char>(b[i + 1]);
    const std::size_t length = (d >= '0' && d <= '9') ? 4 : 2;
    if (i + length > b.size()) return i;
    i += length;
  }
  return b.size();
}

// The referrer says its parameters are UTF-8: "utf-8" in any case (ie=utf-8, charset=UTF-8)
// or a parameter whose value is utf8 (ie=utf8).
bool ReferrerNamesUtf8(std::string_view referrer) {
  return FindNoCase(referrer, "utf-8") != std::string_view::npos ||
         FindNoCase(referrer, "=utf8") != std::string_view::npos;
}

// One run of escapes as text. UTF-8 is what the mode says, GBK otherwise and whenever the
// bytes are no UTF-8. At the end of a cut keyword a character cut short is left out, so
// the rest stays readable.
std::string DecodeRun(std::string_view bytes, bool utf8, bool cutShort) {
  if (utf8) {
    const std::string_view whole = cutShort ? bytes.substr(0, WholeUtf8Prefix(bytes)) : bytes;
    if (IsValidUtf8(whole)) return std::string(whole);
  }
  return GbkToUtf8(cutShort ? bytes.substr(0, WholeGbkPrefix(bytes)) : bytes);
}

// The first byte of 0x80 or above, or 0 when all are ASCII.
unsigned char FirstHighByte(std::string_view bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return static_cast<unsigned char>(c);
  return 0;
}

// Keywords arrive escaped as UTF-8 or as GBK bytes. The mode starts as the referrer says
// and turns to UTF-8 for the rest of the keyword at the first run whose first non-ASCII byte
// is 0xE0 to 0xEF (the lead byte of a three-byte UTF-8 character, where Chinese lies): escaped
// quotes or brackets around a phrase do not decide it.
std::string DecodeEscapeRuns(std::string_view s, bool utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    if (!IsEscapeAt(s, i)) {
      // A "%" and one hex digit at the end are half an escape; a lone "%" is text ("100%").
      if (IsCutEscapeAt(s, i) && i + 1 < s.size()) break;
      out += s[i++];
      continue;
    }
    const std::size_t start = i;
    while (IsEscapeAt(s, i)) i += 3;
    const std::string bytes = UrlDecode(s.substr(start, i - start));
    if ((FirstHighByte(bytes) & 0xF0) == 0xE0) utf8 = true;
    const bool last = i == s.size() || IsCutEscapeAt(s, i);
    out += DecodeRun(bytes, utf8, last);
    if (last) break;
  }
  return out;
}

// DecodeSearchKeyword, told whether the referrer names utf-8.
std::string DecodeKeyword(std::string_view raw, bool utf8) {
  std::string work = ToLower(raw);
  ReplaceAll(work, "%20", "+");
  ReplaceAll(work, "%2c", "+");
  std::string keyword = Trim(DecodeEscapeRuns(work, utf8));
  std::string out;
  out.reserve(keyword.size());
  for (char c : keyword) {
    if (c != '`' && c != ',' && c != '\'' && c != '"' && static_cast<unsigned char>(c) >= 0x20) out += c;
  }
  return out;
}

}  // namespace

std::string DecodeSearchKeyword(std::string_view raw, std::string_view referrer) {
  return DecodeKeyword(raw, ReferrerNamesUtf8(referrer));
}

const std::string& SearchFamily::Keyword(std::string_view raw, std::string_view referrer) {
  decodedKey_.assign(1, ReferrerNamesUtf8(referrer) ? 'u' : 'g');
  decodedKey_.append(raw);
  if (auto found = decoded_.find(decodedKey_); found != decoded_.end()) return found->second;
  std::string keyword = DecodeKeyword(raw, decodedKey_[0] == 'u');
  if (decoded_.size() >= kDecodedKept) decoded_.clear();
  return decoded_.emplace(decodedKey_, std::move(keyword)).first->second;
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
    const std::string& keyword = Keyword(run_->searchKeyword, hit.hit ? std::string_view(hit.hit->referer) : "");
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
  DaySql::Insert insert = sql.PrepareInsert("daysearch", "SEARCHENGINES,SSCS");
  DaySql::Insert insertDetail = sql.PrepareInsert("daysearchdetail", "SEARCHENGINES,SEARCHDETAIL,SSCS,DRYM");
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
