#include "daystats/AddressPageTally.h"

#include <algorithm>
#include <bit>

#include "daystats/DayTally.h"
#include "engine/AddStamps.h"

namespace kovra {

void AddressPageTally::Place(std::uint32_t record) {
  const Record& r = records_[record];
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = Home(r.ipFold, r.pageFold);
  while (slots_[i] != kEmpty) i = (i + 1) & mask;
  slots_[i] = record;
}

void AddressPageTally::Index(std::size_t records) {
  if (indexed_ && !slots_.empty() && records * 2 <= slots_.size()) return;
  std::size_t size = 16;
  while (size < records * 2) size *= 2;
  if (indexed_ && size <= slots_.size()) return;
  std::vector<std::uint32_t> slots(size, kEmpty);
  slots_.swap(slots);
  shift_ = 64 - std::countr_zero(size);
  for (std::uint32_t i = 0; i < records_.size(); ++i) Place(i);
  indexed_ = true;
}

AddressPageTally::Record* AddressPageTally::Find(std::uint32_t ipFold, std::uint32_t pageFold) {
  Index(records_.size());
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = Home(ipFold, pageFold);; i = (i + 1) & mask) {
    if (slots_[i] == kEmpty) return nullptr;
    Record& r = records_[slots_[i]];
    if (r.ipFold == ipFold && r.pageFold == pageFold) return &r;
  }
}

void AddressPageTally::Add(std::string_view ip, std::string_view page, std::string_view func, int views) {
  // A visitor's pages come one after another with its address. The texts may have gone
  // since (a clear, an absorb): the number is only taken while it names the same text.
  if (lastIp_ >= texts_.Size() || texts_.Text(lastIp_) != ip) lastIp_ = texts_.Intern(ip);
  const std::uint32_t ipId = lastIp_;
  const std::uint32_t pageId = texts_.Intern(page);
  const std::uint32_t ipFold = texts_.Fold(ipId), pageFold = texts_.Fold(pageId);
  Record* r = Find(ipFold, pageFold);
  if (!r) {
    const std::uint32_t funcId = texts_.Intern(func);
    Index(records_.size() + 1);
    r = &records_.push_back(Record{ipFold, pageFold, ipId, pageId, funcId, 0, NextAddStamp()});
    Place(static_cast<std::uint32_t>(records_.size() - 1));
  }
  r->PAGEVIEW += views;
}

void AddressPageTally::Absorb(std::span<AddressPageTally* const> parts) {
  std::vector<AddressPageTally*> others(parts.begin(), parts.end());
  if (records_.empty() && !others.empty()) {
    const auto largest = std::max_element(others.begin(), others.end(), [](const AddressPageTally* a, const AddressPageTally* b) {
      return a->Size() < b->Size();
    });
    AddressPageTally& taken = **largest;
    std::swap(texts_, taken.texts_);
    std::swap(records_, taken.records_);
    std::swap(slots_, taken.slots_);
    std::swap(shift_, taken.shift_);
    std::swap(indexed_, taken.indexed_);
    lastIp_ = TextPool::kNone;
    taken.Clear();
    others.erase(largest);
  }

  // Each part's texts in this pool, and whether an address's records come from one tally
  // only (the shares of a day never share an address): then no record meets another of its
  // key, and the records are taken in without looking each one up.
  std::vector<std::vector<std::uint32_t>> ids(others.size());
  std::vector<std::uint32_t> ownerOf;  // by the address's class: 0 none, 1 this tally, else part + 2
  const auto own = [&](std::uint32_t fold, std::uint32_t owner) {
    if (ownerOf.size() <= fold) ownerOf.resize(fold + 1, 0);
    const bool shared = ownerOf[fold] != 0 && ownerOf[fold] != owner;
    ownerOf[fold] = owner;
    return shared;
  };
  bool disjoint = true;
  for (std::size_t i = 0; i < records_.size(); ++i)
    if (own(records_[i].ipFold, 1)) disjoint = false;
  std::size_t total = 0;
  for (std::uint32_t p = 0; p < others.size(); ++p) {
    AddressPageTally& part = *others[p];
    const TextPool& from = part.texts_;
    ids[p].resize(from.Size());
    for (std::uint32_t id = 0; id < from.Size(); ++id) ids[p][id] = texts_.Intern(from.Text(id));
    for (std::size_t i = 0; i < part.records_.size(); ++i)
      if (own(texts_.Fold(ids[p][part.records_[i].ip]), p + 2)) disjoint = false;
    total += part.Size();
    // The part's records are all the merge reads of it from here: its texts and index go
    // now, while the merged copy grows.
    part.texts_.Clear();
    std::vector<std::uint32_t>().swap(part.slots_);
    part.indexed_ = false;
  }
  ownerOf = {};

  if (disjoint) {
    indexed_ = false;
    std::vector<std::uint32_t>().swap(slots_);
  } else {
    Index(records_.size() + total);
  }
  for (std::uint32_t p = 0; p < others.size(); ++p) {
    const std::vector<std::uint32_t>& mine = ids[p];
    const Records& theirs = others[p]->records_;
    for (std::size_t i = 0; i < theirs.size(); ++i) {
      const Record& from = theirs[i];
      const std::uint32_t ip = mine[from.ip], page = mine[from.page], func = mine[from.func];
      const std::uint32_t ipFold = texts_.Fold(ip), pageFold = texts_.Fold(page);
      if (!disjoint) {
        if (Record* into = Find(ipFold, pageFold)) {
          if (from.stamp < into->stamp) {
            // The earlier addition's texts stay.
            into->ip = ip;
            into->page = page;
            into->func = func;
            into->stamp = from.stamp;
          }
          into->PAGEVIEW += from.PAGEVIEW;
          continue;
        }
      }
      records_.push_back(Record{ipFold, pageFold, ip, page, func, from.PAGEVIEW, from.stamp});
      if (!disjoint) Place(static_cast<std::uint32_t>(records_.size() - 1));
    }
    others[p]->Clear();
  }
}

void AddressPageTally::Clear() {
  records_ = Records();
  std::vector<std::uint32_t>().swap(slots_);
  shift_ = 64;
  indexed_ = true;
  texts_.Clear();
}

AddressPageTally::Groups AddressPageTally::GroupsLastToFirst() const {
  Groups groups;
  groups.texts_ = &texts_;
  groups.records_.reserve(records_.size());
  for (std::size_t i = 0; i < records_.size(); ++i) groups.records_.push_back(&records_[i]);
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
