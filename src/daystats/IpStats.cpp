/*
 * Sums page views and visit time per client address and, with byte 58, the views per address and
 * page. CountIpVisitor fills both tallies one visitor at a time, the loaders add the stored rows,
 * and WriteIpDay replaces the day's rows with the result, so loading has to come before writing.
 * Page rows are reached through their address: a page group whose address has no record in ipTally
 * is not written.
 */
#include "daystats/IpStats.h"

#include "engine/Visitors.h"

namespace kovra {

namespace {

constexpr char kSameAsUrl = '-';  // the page function of a page that has none but its URL

}  // namespace

void IpFamily::CountIpVisitor(const IPHISTORY& v) {
  // Worked out before the guarded part, so a time that is none throws to the caller before either
  // tally is touched.
  const long long lastSeconds = WholeSecondsBetween(v.visitStart, v.visitEnd);
  RunGuarded(*run_, [&] {
    auto [r, added] = ipTally.FindOrAdd(v.ip);
    // The place comes from the first visitor of the address; later ones only add to the sums.
    if (added) {
      r->IP = v.ip;
      r->REGION = v.region;
      r->PROVINCE = v.province;
      r->COUNTRY = v.country;
    }
    r->PAGEVIEW += v.pages + v.visitPages;
    // With 100 in v.seconds and a last visit of 30 seconds the address gains 130.
    r->VIEWTIME += v.seconds + static_cast<double>(lastSeconds);
  });
  if (On(58)) RunGuarded(*run_, [&] { CountIpPages(v); });
}

void IpFamily::CountIpPages(const IPHISTORY& v) {
  v.pageList.ForEach([&](const IPPage& page) {
    RunGuarded(*run_, [&] { ipPageTally.Add(v.ip, page.url, page.func, page.count); });
  });
}

void IpFamily::LoadIpDay() {
  DaySql sql(*run_);
  Statement rows = sql.SelectDay("dayip");
  while (rows.Step()) {
    IPREPORT stored;
    stored.IP = StoredText(rows, "IP");
    stored.REGION = StoredText(rows, "REGION");
    stored.PROVINCE = StoredText(rows, "PROVINCE");
    stored.COUNTRY = StoredText(rows, "COUNTRY");
    stored.PAGEVIEW = StoredCount(rows, "PAGEVIEW");
    stored.VIEWTIME = rows.Real("VIEWTIME");
    auto [r, added] = ipTally.FindOrAdd(stored.IP);
    if (added) {
      *r = std::move(stored);
      continue;
    }
    r->PAGEVIEW += stored.PAGEVIEW;
    r->VIEWTIME += stored.VIEWTIME;
  }
}

void IpFamily::LoadIpPageDay() {
  DaySql sql(*run_);
  Statement rows = sql.SelectDay("dayippage");
  while (rows.Step()) {
    const std::string ip = StoredText(rows, "IP");
    const std::string page = StoredText(rows, "PAGE");
    std::string func = StoredText(rows, "PAGEFUNC");
    // A function equal to the page's URL goes in as the one-character marker instead of a second
    // copy of the URL.
    if (func == page) func.assign(1, kSameAsUrl);
    ipPageTally.Add(ip, page, func, StoredCount(rows, "PAGEVIEW"));
  }
}

void IpFamily::WriteIpDay() {
  DaySql sql(*run_);
  sql.DeleteDay("dayip");
  sql.DeleteDay("dayippage");
  DaySql::Insert insert = sql.PrepareInsert("dayip", "IP,REGION,PROVINCE,COUNTRY,PAGEVIEW,VIEWTIME");
  DaySql::Insert insertPage = sql.PrepareInsert("dayippage", "IP,PAGE,PAGEFUNC,PAGEVIEW");
  // Both tables are cleared by now, so with byte 58 off dayippage is left without rows for the
  // day.
  const bool pages = On(58);
  const AddressPageTally::Groups pageGroups = ipPageTally.GroupsLastToFirst();
  for (const auto& e : ipTally.Walk(WalkOrder::LastToFirst)) {
    const IPREPORT& ip = *e.record;
    if (pages)
      for (const AddressPageTally::Record* p : pageGroups.Of(e.Part()))
        sql.InsertRow(insertPage, ipPageTally.Text(p->ip), ipPageTally.Text(p->page), ipPageTally.Text(p->func),
                      p->PAGEVIEW);
    sql.InsertRow(insert, ip.IP, ip.REGION, ip.PROVINCE, ip.COUNTRY, ip.PAGEVIEW, ip.VIEWTIME);
  }
}

DayFamilyRow IpFamilyRow() {
  DayFamilyRow row;
  row.label = "IP分析";
  row.switchByte = 57;
  row.create = &Create<IpFamily>;
  row.loaders = {{&Step<IpFamily, &IpFamily::LoadIpDay>}, {&Step<IpFamily, &IpFamily::LoadIpPageDay>, 58}};
  row.write = &Step<IpFamily, &IpFamily::WriteIpDay>;
  row.frees = {{&Step<IpFamily, &IpFamily::FreeIpPageTally>, "IP分析"}, {&Step<IpFamily, &IpFamily::FreeIpTally>, "IP分析"}};
  return row;
}

void IpFamily::Absorb(std::span<DayFamily* const> parts) {
  // Only the sums are added; the place of a record already here stays as it is.
  AbsorbTally(*this, &IpFamily::ipTally, parts, [](IPREPORT& into, const IPREPORT& from) {
    into.PAGEVIEW += from.PAGEVIEW;
    into.VIEWTIME += from.VIEWTIME;
  });
  std::vector<AddressPageTally*> pages;
  for (DayFamily* part : parts) pages.push_back(&static_cast<IpFamily&>(*part).ipPageTally);
  ipPageTally.Absorb(pages);
}

}  // namespace kovra
