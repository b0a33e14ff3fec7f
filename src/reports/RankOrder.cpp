#include "reports/RankOrder.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "reports/ParallelSteps.h"

namespace kovra {
namespace {

constexpr std::size_t kHeadBytes = 16;

int Sign(double a, double b) { return a < b ? -1 : (b < a ? 1 : 0); }

// -1, 0 or 1 as value and key order the items at the current heads; kUndecided when both
// keys are texts that only their later bytes can tell apart. The sorts call it a few million
// times for a month's list; made a call of its own, it took a fifth of their time.
__attribute__((always_inline)) inline int CompareAtHeads(const RankItem& a, const RankItem& b, const RankOrder& order) {
  int c = Sign(a.value, b.value);
  if (c != 0) return order.valueDescending ? -c : c;
  if (a.kind != b.kind) c = a.kind < b.kind ? -1 : 1;
  else if (a.kind == RankItem::Number) c = Sign(a.number, b.number);
  else if (a.kind == RankItem::Text) c = TextHead::Compare(a.head, b.head);
  if (c == TextHead::kUndecided || c == 0) return c;
  return order.keyDescending ? -c : c;
}

// The bytes from `from` on that all the texts of the items share.
std::size_t SharedFrom(const RankItem* first, const RankItem* last, std::size_t from,
                       const std::vector<std::string_view>& texts) {
  const std::string_view lead = texts[first->index];
  std::size_t shared = lead.size();
  for (const RankItem* item = first + 1; item < last && shared > from; ++item) {
    const std::string_view text = texts[item->index];
    std::size_t i = from;
    const std::size_t n = std::min(shared, text.size());
    while (i < n && text[i] == lead[i]) ++i;
    shared = i;
  }
  return shared;
}

// Sorts items whose key texts (if texts) agree in their first `skip` bytes, heads taken there:
// by the heads, then each run still tied by the heads past the bytes its texts all share, and
// runs of equal keys by the tie. Each text is read once a round, not once a comparison.
void SortFrom(RankItem* first, RankItem* last, std::size_t skip, const RankOrder& order,
              const std::vector<std::string_view>& texts, bool top) {
  const auto less = [&](const RankItem& a, const RankItem& b) {
    const int c = CompareAtHeads(a, b, order);
    return c != TextHead::kUndecided && c < 0;
  };
  if (top)
    SortInParallel(first, last, less);
  else
    std::sort(first, last, less);
  // The runs still tied, each sorted on its own; at the top several at the same time.
  std::vector<std::pair<RankItem*, RankItem*>> runs;
  for (RankItem* run = first; run < last;) {
    RankItem* end = run + 1;
    int c = 0;
    while (end < last && (c = CompareAtHeads(*run, *end, order)) != -1 && c != 1) ++end;
    if (end - run > 1) runs.emplace_back(run, end);
    run = end;
  }
  const auto sortRuns = [&](std::size_t begin, std::size_t end) {
    for (std::size_t r = begin; r < end; ++r) {
      auto [run, runEnd] = runs[r];
      if (CompareAtHeads(*run, *(run + 1), order) == TextHead::kUndecided) {
        const std::size_t shared = SharedFrom(run, runEnd, skip + kHeadBytes, texts);
        for (RankItem* item = run; item < runEnd; ++item) item->head = TextHead(texts[item->index], shared);
        SortFrom(run, runEnd, shared, order, texts, false);
      } else {
        std::sort(run, runEnd, [&](const RankItem& a, const RankItem& b) { return order.tie(a.index, b.index); });
      }
    }
  };
  std::size_t tied = 0;
  for (const auto& [run, runEnd] : runs) tied += static_cast<std::size_t>(runEnd - run);
  if (!top || tied < kItemsPerThread) {
    sortRuns(0, runs.size());
    return;
  }
  // Groups of neighbouring runs with about the same number of items each, sorted at the same time.
  const std::size_t groups = StepThreads();
  std::vector<std::size_t> bounds = {0};
  std::size_t seen = 0;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    seen += static_cast<std::size_t>(runs[r].second - runs[r].first);
    if (seen * groups >= tied * bounds.size() && bounds.size() < groups) bounds.push_back(r + 1);
  }
  if (bounds.back() != runs.size()) bounds.push_back(runs.size());
  ForEachRange(bounds.size() - 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t g = begin; g < end; ++g) sortRuns(bounds[g], bounds[g + 1]);
  }, 1);
}

}  // namespace

TextHead::TextHead(std::string_view text, std::size_t skip) {
  text.remove_prefix(std::min(skip, text.size()));
  length = text.size();
  // Big-endian words: the first byte is the most significant.
  char bytes[kHeadBytes] = {};
  std::memcpy(bytes, text.data(), std::min(text.size(), kHeadBytes));
  std::uint64_t words[2];
  std::memcpy(words, bytes, sizeof words);
  high = __builtin_bswap64(words[0]);
  low = __builtin_bswap64(words[1]);
}

void SortRanked(RankItem* first, RankItem* last, const RankOrder& order) {
  const std::size_t count = static_cast<std::size_t>(last - first);
  RankItem* const items = first;
  // The passes over the texts wait on memory more than they compute: ranges of them run at
  // the same time.
  std::size_t highest = 0;  // index
  for (const RankItem* item = first; item < last; ++item) highest = std::max<std::size_t>(highest, item->index);
  std::vector<std::string_view> texts(count == 0 ? 0 : highest + 1);
  std::string_view lead;
  for (const RankItem* item = first; item < last; ++item)
    if (item->kind == RankItem::Text) {
      lead = order.text(item->index);
      break;
    }
  std::size_t skip = lead.size();  // the bytes all texts share
  std::mutex shared;
  ForEachRange(count, [&](std::size_t begin, std::size_t end) {
    std::size_t common = lead.size();
    for (std::size_t i = begin; i < end; ++i) {
      if (items[i].kind != RankItem::Text) continue;
      const std::string_view text = texts[items[i].index] = order.text(items[i].index);
      std::size_t k = 0;
      const std::size_t n = std::min(common, text.size());
      while (k < n && text[k] == lead[k]) ++k;
      common = k;
    }
    std::lock_guard<std::mutex> lock(shared);
    skip = std::min(skip, common);
  });
  ForEachRange(count, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i)
      if (items[i].kind == RankItem::Text) items[i].head = TextHead(texts[items[i].index], skip);
  });
  SortFrom(first, last, skip, order, texts, true);
}

}  // namespace kovra
