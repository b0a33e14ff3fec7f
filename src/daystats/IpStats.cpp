#include "daystats/IpStats.h"

#include "engine/Visitors.h"

namespace kovra {

namespace {

constexpr char kSameAsUrl = '-';  // the page function of a page that has none but its URL

}  // namespace

void IpFamily::CountIpVisitor(const IPHISTORY& v) {
  const long long lastSeconds = WholeSecondsBetween(v.visitStart, v.visitEnd);
  RunGuarded(*run_, [&] {
    auto [r, added] = ipTally.FindOrAdd(v.ip);
    if (added) {
      r->IP = v.ip;
      r->REGION = v.region;
      r->PROVINCE = v.province;
      r->COUNTRY = v.country;
    }
    r->PAGEVIEW += v.pages + v.visitPages;
    r->VIEWTIME += v.seconds + static_cast<double>(lastSeconds);
  });
  if (On(58)) RunGuarded(*run_, [&] { CountIpPages(v); });
}

void IpFamily::CountIpPages(const IPHISTORY& v) {
  for (const auto& entry : v.pageList) {
    const IPPage& page = entry.second;  // clang 14 lets no lambda capture a structured binding
    RunGuarded(*run_, [&] {
      auto [r, added] = ipPageTally.FindOrAdd(v.ip, page.url);
      if (added) {
        r->IP = v.ip;
        r->PAGE = page.url;
        r->PAGEFUNC = page.func;
      }
      r->PAGEVIEW += page.count;
    });
  }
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
    IPNRREPORT stored;
    stored.IP = StoredText(rows, "IP");
    stored.PAGE = StoredText(rows, "PAGE");
    stored.PAGEFUNC = StoredText(rows, "PAGEFUNC");
    stored.PAGEVIEW = StoredCount(rows, "PAGEVIEW");
    if (stored.PAGEFUNC == stored.PAGE) stored.PAGEFUNC.assign(1, kSameAsUrl);
    auto [r, added] = ipPageTally.FindOrAdd(stored.IP, stored.PAGE);
    if (added) {
      *r = std::move(stored);
      continue;
    }
    r->PAGEVIEW += stored.PAGEVIEW;
  }
}

void IpFamily::WriteIpDay() {
  DaySql sql(*run_);
  sql.DeleteDay("dayip");
  sql.DeleteDay("dayippage");
  Statement insert = sql.PrepareInsert("dayip", "IP,REGION,PROVINCE,COUNTRY,PAGEVIEW,VIEWTIME");
  Statement insertPage = sql.PrepareInsert("dayippage", "IP,PAGE,PAGEFUNC,PAGEVIEW");
  const bool pages = On(58);
  const ChildGroups<IPNRREPORT, 2> pageGroups(ipPageTally, WalkOrder::LastToFirst);
  for (const auto& e : ipTally.Walk(WalkOrder::LastToFirst)) {
    const IPREPORT& ip = *e.record;
    if (pages)
      for (const auto& c : pageGroups.Of(e.Part())) {
        const IPNRREPORT& p = *c.record;
        sql.InsertRow(insertPage, ip.IP, p.PAGE, p.PAGEFUNC, p.PAGEVIEW);
      }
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
  AbsorbTally(*this, &IpFamily::ipTally, parts, [](IPREPORT& into, const IPREPORT& from) {
    into.PAGEVIEW += from.PAGEVIEW;
    into.VIEWTIME += from.VIEWTIME;
  });
  AbsorbTally(*this, &IpFamily::ipPageTally, parts,
              [](IPNRREPORT& into, const IPNRREPORT& from) { into.PAGEVIEW += from.PAGEVIEW; });
}

}  // namespace kovra
