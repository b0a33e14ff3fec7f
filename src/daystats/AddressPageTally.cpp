#include "daystats/AddressPageTally.h"

#include <algorithm>

#include "engine/HitContext.h"

namespace kovra {

AddressPageTally::Record* AddressPageTally::Find(std::uint32_t ipFold, std::uint32_t pageFold) const {
  return records_.Find(Hash(ipFold, pageFold),
                       [&](const Record& r) { return r.ipFold == ipFold && r.pageFold == pageFold; });
}

void AddressPageTally::Add(std::string_view ip, std::string_view page, std::string_view func, int views) {
  const std::uint32_t ipId = texts_.Intern(ip);
  const std::uint32_t pageId = texts_.Intern(page);
  const std::uint32_t ipFold = texts_.Fold(ipId), pageFold = texts_.Fold(pageId);
  Record* r = Find(ipFold, pageFold);
  if (!r) {
    Record added{ipFold, pageFold, ipId, pageId, texts_.Intern(func), 0, 0};
    r = &records_.Add(Hash(ipFold, pageFold), added);
    r->stamp = NextAddStamp();
  }
  r->PAGEVIEW += views;
}

void AddressPageTally::Absorb(std::span<AddressPageTally* const> parts) {
  struct Ref {
    std::uint64_t stamp;
    std::uint32_t part;
    const Record* record;
  };
  std::vector<Ref> all;
  std::size_t total = 0;
  for (const AddressPageTally* part : parts) total += part->Size();
  all.reserve(total);
  for (std::uint32_t p = 0; p < parts.size(); ++p)
    for (const Record& r : parts[p]->records_) all.push_back(Ref{r.stamp, p, &r});
  std::sort(all.begin(), all.end(), [](const Ref& a, const Ref& b) { return a.stamp < b.stamp; });

  // Each part's text numbers in this pool, made as they are met.
  std::vector<std::vector<std::uint32_t>> ids(parts.size());
  auto mine = [&](std::uint32_t part, std::uint32_t id) {
    std::vector<std::uint32_t>& map = ids[part];
    if (map.size() <= id) map.resize(id + 1, TextPool::kNone);
    if (map[id] == TextPool::kNone) map[id] = texts_.Intern(parts[part]->Text(id));
    return map[id];
  };
  records_.Reserve(records_.Size() + total);
  for (const Ref& ref : all) {
    const Record& from = *ref.record;
    const std::uint32_t ip = mine(ref.part, from.ip), page = mine(ref.part, from.page);
    const std::uint32_t ipFold = texts_.Fold(ip), pageFold = texts_.Fold(page);
    if (Record* into = Find(ipFold, pageFold)) {
      into->PAGEVIEW += from.PAGEVIEW;
      continue;
    }
    records_.Add(Hash(ipFold, pageFold),
                 Record{ipFold, pageFold, ip, page, mine(ref.part, from.func), from.PAGEVIEW, from.stamp});
  }
  for (AddressPageTally* part : parts) part->Clear();
}

void AddressPageTally::Clear() {
  records_.Clear();
  texts_.Clear();
}

AddressPageTally::Groups AddressPageTally::GroupsLastToFirst() const {
  Groups groups;
  groups.texts_ = &texts_;
  groups.records_.reserve(records_.Size());
  for (const Record& r : records_) groups.records_.push_back(&r);
  // Key order compares the address before the page; one address's records differ in their
  // page's case class, so that class's place orders them completely.
  const std::vector<std::uint32_t> rank = texts_.FoldRanks();
  std::sort(groups.records_.begin(), groups.records_.end(), [&](const Record* a, const Record* b) {
    if (a->ipFold != b->ipFold) return a->ipFold < b->ipFold;
    return rank[a->pageFold] > rank[b->pageFold];
  });
  groups.byAddress_.assign(texts_.FoldCount(), Groups::Run{});
  for (std::uint32_t i = 0; i < groups.records_.size();) {
    std::uint32_t j = i;
    while (j < groups.records_.size() && groups.records_[j]->ipFold == groups.records_[i]->ipFold) ++j;
    groups.byAddress_[groups.records_[i]->ipFold] = Groups::Run{i, j};
    i = j;
  }
  return groups;
}

std::span<const AddressPageTally::Record* const> AddressPageTally::Groups::Of(std::string_view ip) const {
  const std::uint32_t fold = texts_->FoldOf(ip);
  if (fold == TextPool::kNone || fold >= byAddress_.size()) return {};
  const Run run = byAddress_[fold];
  return std::span<const Record* const>(records_.data() + run.begin, run.end - run.begin);
}

}  // namespace kovra
