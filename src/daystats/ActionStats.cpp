/*
 * Keeps two records of a day: a row per page view, and a count of finished visits for each
 * sequence of pages. Page views gather in a batch that is written when full, or that waits in a
 * share of the day until the shares are brought together. Visits are cut into pieces numbered by
 * texts_, and paths_ counts them by the pieces' case classes, so its numbers mean something only
 * beside the pool that gave them. LoadActionDay adds stored counts to that tally, WriteActionDay
 * replaces the day's rows from it, and FreeActionTally empties tally and pool together.
 */
#include "daystats/ActionStats.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "engine/LogReader.h"
#include "engine/RunWriter.h"
#include "engine/Visitors.h"

namespace kovra {

void ActionFamily::PageView(LogrcdRow& hit) {
  RunGuarded(*run_, [&] { InsertVisitorRcd(hit); });
}

void ActionFamily::VisitEnd(const FinishedVisit& visit) {
  RunGuarded(*run_, [&] { CountAction(visit); }, kCountFailureText);
}

// Copies the texts, so the caller's views need not outlive the call. The ends are running totals:
// texts of 5, 0 and 7 bytes give 5, 5 and 12, and an empty text simply repeats the end before it.
void VisitorRcdBatch::Add(const std::array<std::string_view, kColumns>& texts, std::uint64_t stamp) {
  RowHead head{stamp, {}};
  std::size_t length = 0;
  for (std::size_t c = 0; c < kColumns; ++c) {
    length += texts[c].size();
    // The ends are 32 bits wide, so the total must fit. The check comes before the batch is
    // touched and leaves it as it was.
    if (length > UINT32_MAX) throw std::length_error("visitor record: texts too long");
    head.ends[c] = static_cast<std::uint32_t>(length);
  }
  // The steps that can fail come before the row takes its room.
  if (rows_.size() == rows_.capacity()) rows_.reserve(std::max<std::size_t>(1024, 2 * rows_.size()));
  // Heads stay aligned to eight bytes.
  char* at = blocks_.Take((sizeof(RowHead) + length + 7) & ~std::size_t{7});
  std::memcpy(at, &head, sizeof head);
  char* out = at + sizeof head;
  for (std::string_view text : texts) {
    // An empty view may have a null pointer, which memcpy must not be given even for zero bytes.
    if (!text.empty()) std::memcpy(out, text.data(), text.size());
    out += text.size();
  }
  // The room was reserved above, so this neither reallocates nor throws once the block space is
  // taken.
  rows_.push_back(at);
}

std::uint64_t VisitorRcdBatch::StampOf(std::size_t row) const {
  std::uint64_t stamp;
  std::memcpy(&stamp, rows_[row] + offsetof(RowHead, stamp), sizeof stamp);
  return stamp;
}

// The views point into the batch's own blocks and are good only while the batch lives. Each text
// begins where the one before it ends, so only the ends are stored.
std::array<std::string_view, VisitorRcdBatch::kColumns> VisitorRcdBatch::Row(std::size_t row) const {
  RowHead head;
  std::memcpy(&head, rows_[row], sizeof head);
  const char* text = rows_[row] + sizeof head;
  std::array<std::string_view, kColumns> texts;
  std::uint32_t begin = 0;
  for (std::size_t c = 0; c < kColumns; ++c) {
    texts[c] = std::string_view(text + begin, head.ends[c] - begin);
    begin = head.ends[c];
  }
  return texts;
}

// Merges by comparing the next unread row of each batch, so each batch must already be in stamp
// order. Stamps 1, 4 in one batch and 2, 3 in another are visited as 1, 2, 3, 4.
template <class Visit>
void VisitorRcdBatch::InStampOrder(std::span<const VisitorRcdBatch* const> batches, Visit&& visit) {
  std::vector<std::size_t> next(batches.size(), 0);
  while (true) {
    std::size_t pick = batches.size();
    for (std::size_t i = 0; i < batches.size(); ++i) {
      if (next[i] >= batches[i]->Rows()) continue;
      // The strict comparison leaves equal stamps to the batch that stands first in the list.
      if (pick == batches.size() || batches[i]->StampOf(next[i]) < batches[pick]->StampOf(next[pick])) pick = i;
    }
    if (pick == batches.size()) break;
    visit(*batches[pick], next[pick]);
    ++next[pick];
  }
}

VisitorRcdBatch VisitorRcdBatch::Merge(std::span<const VisitorRcdBatch* const> batches) {
  VisitorRcdBatch out;
  std::size_t rows = 0;
  for (const VisitorRcdBatch* b : batches) rows += b->Rows();
  out.rows_.reserve(rows);
  InStampOrder(batches, [&](const VisitorRcdBatch& b, std::size_t row) { out.Add(b.Row(row), b.StampOf(row)); });
  return out;
}

void VisitorRcdBatch::Write(DaySql& sql) const {
  const VisitorRcdBatch* self[] = {this};
  WriteMerged(sql, self);
}

void VisitorRcdBatch::WriteMerged(DaySql& sql, std::span<const VisitorRcdBatch* const> batches) {
  DaySql::Insert insert = sql.PrepareInsert("dayvisitorrcd", "FWSJ,IP,PAGE,PAGEFUNC,REGION,DRYM,CODE");
  InStampOrder(batches, [&](const VisitorRcdBatch& b, std::size_t i) {
    const std::array<std::string_view, kColumns> row = b.Row(i);
    sql.InsertRow(insert, row[0], row[1], row[2], row[3], row[4], row[5], row[6]);
  });
  sql.Flush();
}

void ActionFamily::InsertVisitorRcd(const LogrcdRow& hit) {
  if (!hit.hit) return;
  if (!rcdBatch_) rcdBatch_ = std::make_unique<VisitorRcdBatch>();
  const LOGFIELDS& f = *hit.hit;
  // Without a visitor the client address stands in for the region, so the row is still kept.
  const std::string& region = hit.visitor ? hit.visitor->region : f.clientIp;
  rcdBatch_->Add({f.time, f.clientIp, f.uriStem, hit.pageFunc, region, f.referer, f.httpStatus}, NextAddStamp());
  // A share of the day keeps its rows until the shares are put together.
  if (!run_->countingShard && rcdBatch_->Rows() >= VisitorRcdBatch::kRows) FlushHits();
}

// Hands over the batches taken from other shares together with the open one. The family lets go of
// them before anything is written, so a second call does not write the same rows again.
void ActionFamily::FlushHits() {
  std::vector<std::unique_ptr<VisitorRcdBatch>> batches = std::move(taken_);
  taken_.clear();
  if (rcdBatch_ && !rcdBatch_->Empty()) batches.push_back(std::move(rcdBatch_));
  rcdBatch_.reset();
  if (batches.empty()) return;
  auto writeAll = [](DaySql& sql, const std::vector<std::unique_ptr<VisitorRcdBatch>>& all) {
    std::vector<const VisitorRcdBatch*> parts;
    for (const auto& b : all) parts.push_back(b.get());
    VisitorRcdBatch::WriteMerged(sql, parts);
  };
  if (run_->writeLine) {
    // The day's line runs them ahead of the families, while the families' rows are made.
    DaySql sql(*run_);
    writeAll(sql, batches);
    return;
  }
  // The write may run after this call has returned, so it owns the batches and carries its own
  // copies of the centre and the day instead of reading them from the run.
  auto write = [writeAll, batches = std::move(batches), centerId = run_->currentCenterId,
                riqi = run_->currentRiqi](Database& db) {
    DaySql sql(db, centerId, riqi);
    writeAll(sql, batches);
  };
  if (run_->writer) {
    run_->writer->Submit([write = std::move(write)](Database& db) {
      // The writer runs the day's rows inside the day's transaction; one that the database
      // ended takes the day with it, and its rows must not stand on their own.
      if (db.InTransaction()) write(db);
    });
  } else {
    if (!run_->db) throw DbError("daily statistics: no database connection");
    write(*run_->db);
  }
}

void ActionFamily::SplitPath(std::string_view text, std::vector<std::uint32_t>& pieces) {
  while (true) {
    const std::size_t arrow = text.find("->");
    pieces.push_back(texts_->Intern(text.substr(0, arrow)));
    if (arrow == std::string_view::npos) return;
    text.remove_prefix(arrow + 2);
  }
}

// Finds the number of a URL without hashing its text when the same text was met before at the same
// address. The top 13 bits of the multiplied address choose one of 8192 slots, and a later URL
// that lands on a slot replaces its entry. The address alone proves nothing, as memory can be
// reused and the pool cleared, so the text is compared too.
void ActionFamily::SplitStep(std::string_view url) {
  if (knownSteps_.empty()) knownSteps_.resize(std::size_t{1} << kKnownStepBits);
  KnownStep& known = knownSteps_[(reinterpret_cast<std::uintptr_t>(url.data()) * 0x9e3779b97f4a7c15ull) >>
                                 (64 - kKnownStepBits)];
  if (known.at == url.data() && known.id < texts_->Size() && texts_->Text(known.id) == url) {
    pieces_.push_back(known.id);
    return;
  }
  const std::size_t first = pieces_.size();
  SplitPath(url, pieces_);
  // Only a URL without "->" is one piece.
  if (pieces_.size() == first + 1) known = KnownStep{url.data(), pieces_.back()};
}

// Built from the numbers of the case classes, not from the bytes, so paths that differ only in
// case hash alike. The result holds for this pool only; records moved to another pool must be
// hashed again.
std::size_t ActionFamily::HashOf(const std::vector<std::uint32_t>& pieces) const {
  std::size_t h = pieces.size();
  for (std::uint32_t piece : pieces) h = tally_detail::CombineHash(h, texts_->Fold(piece));
  return h;
}

ActionFamily::PathNode* ActionFamily::FindNode(const std::vector<std::uint32_t>& pieces, std::size_t hash) const {
  return paths_.Find(hash, [&](const PathNode& node) {
    const std::vector<std::uint32_t>& mine = node.record.PATH;
    if (mine.size() != pieces.size()) return false;
    for (std::size_t i = 0; i < mine.size(); ++i)
      if (texts_->Fold(mine[i]) != texts_->Fold(pieces[i])) return false;
    return true;
  });
}

template <typename Make>
CASDAYREPORT& ActionFamily::FindOrAdd(const std::vector<std::uint32_t>& pieces, Make&& make) {
  // The pieces decide the lookup and the new record's PATH must equal them, or later lookups would
  // miss it. make() runs only for a path not yet in the tally, so an existing record keeps its
  // first spelling.
  const std::size_t hash = HashOf(pieces);
  if (PathNode* node = FindNode(pieces, hash)) return node->record;
  return paths_.Add(hash, PathNode{make(), NextAddStamp()}).record;
}

// A URL that itself holds "->" gives several pieces: the steps "/a" and "/b->c" become "/a", "/b"
// and "c". A stored path splits the same way, so both reach one record. PCOUNT therefore comes
// from the visit and not from the number of pieces.
void ActionFamily::CountAction(const FinishedVisit& visit) {
  const VisitPath& path = visit.visitor.pathList;
  pieces_.clear();
  for (std::size_t i = 0; i < path.size(); ++i) SplitStep(path.Url(i));
  // A path whose joined text is empty counts nothing: no steps, or one step of no URL.
  if (pieces_.empty() || (pieces_.size() == 1 && texts_->Text(pieces_[0]).empty())) return;
  CASDAYREPORT& r = FindOrAdd(pieces_, [&] {
    CASDAYREPORT made;
    made.PATH = pieces_;
    made.APATH.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) made.APATH.push_back(texts_->Intern(path.Name(i)));
    made.PCOUNT = visit.steps;
    return made;
  });
  ++r.FSCS;
}

void ActionFamily::LoadActionDay() {
  DaySql sql(*run_);
  Statement rows = sql.SelectDay("dayaction");
  while (rows.Step()) {
    pieces_.clear();
    SplitPath(StoredText(rows, "PATH"), pieces_);
    CASDAYREPORT& r = FindOrAdd(pieces_, [&] {
      CASDAYREPORT made;
      made.PATH = pieces_;
      // The stored names stay one text with their arrows inside. Joined returns a single text
      // unchanged, so the column is written back as it was read.
      made.APATH = {texts_->Intern(StoredText(rows, "APATH"))};
      made.PCOUNT = StoredCount(rows, "PCOUNT");
      return made;
    });
    // Added and not assigned, since stored rows whose paths differ only in case fall into one
    // record.
    r.FSCS += StoredCount(rows, "FSCS");
  }
}

std::string ActionFamily::Joined(const std::vector<std::uint32_t>& texts) const {
  // The arrows take two bytes between neighbours. The empty list is set apart because its size
  // less one would wrap round.
  std::size_t size = texts.empty() ? 0 : 2 * (texts.size() - 1);
  for (std::uint32_t text : texts) size += texts_->Text(text).size();
  std::string joined;
  joined.reserve(size);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) joined += "->";
    joined += texts_->Text(texts[i]);
  }
  return joined;
}

const CASDAYREPORT* ActionFamily::FindPath(std::string_view path) const {
  // The case classes of its pieces, hashed as HashOf hashes a record's pieces.
  std::vector<std::uint32_t> folds;
  while (true) {
    const std::size_t arrow = path.find("->");
    const std::uint32_t fold = texts_->FoldOf(path.substr(0, arrow));
    // A piece whose class the pool does not know cannot be part of any counted path. The lookup
    // adds no text to the pool.
    if (fold == TextPool::kNone) return nullptr;
    folds.push_back(fold);
    if (arrow == std::string_view::npos) break;
    path.remove_prefix(arrow + 2);
  }
  std::size_t h = folds.size();
  for (std::uint32_t fold : folds) h = tally_detail::CombineHash(h, fold);
  const PathNode* node = paths_.Find(h, [&](const PathNode& n) {
    if (n.record.PATH.size() != folds.size()) return false;
    for (std::size_t i = 0; i < folds.size(); ++i)
      if (texts_->Fold(n.record.PATH[i]) != folds[i]) return false;
    return true;
  });
  return node ? &node->record : nullptr;
}

namespace {

// The bytes of a path's joined text folded to lower case, one at a time, from a piece on.
class JoinedBytes {
 public:
  JoinedBytes(const TextPool& texts, const std::vector<std::uint32_t>& pieces, std::size_t from)
      : texts_(texts), pieces_(pieces), piece_(from) {}
  // The next byte, or -1 at the end.
  int Next() {
    while (piece_ < pieces_.size()) {
      const std::string& text = texts_.Text(pieces_[piece_]);
      if (at_ < text.size()) return static_cast<unsigned char>(AsciiLower(text[at_++]));
      // The last piece has no arrow after it, and staying on it makes every further call return -1
      // as well.
      if (piece_ + 1 == pieces_.size()) break;
      if (arrow_ < 2) return "->"[arrow_++];
      ++piece_;
      at_ = 0;
      arrow_ = 0;
    }
    return -1;
  }

 private:
  const TextPool& texts_;
  const std::vector<std::uint32_t>& pieces_;
  std::size_t piece_;
  std::size_t at_ = 0;
  int arrow_ = 0;
};

// The order of the joined texts of two paths without regard to case, bytes unsigned and a
// prefix first. The pieces both start with in one case class are passed over at once; the
// first two that differ decide by their classes' ranks (see TextPool::FoldRanks) unless one
// is a prefix of the other, where the bytes after it decide.
bool JoinedBefore(const TextPool& texts, const std::vector<std::uint32_t>& rank, const std::vector<std::uint32_t>& a,
                  const std::vector<std::uint32_t>& b) {
  std::size_t same = 0;
  while (same < a.size() && same < b.size() && texts.Fold(a[same]) == texts.Fold(b[same])) ++same;
  // One path has run out of pieces, so the shorter one is the prefix and comes first. Equal
  // lengths mean equal paths and give false, as std::sort requires.
  if (same == a.size() || same == b.size()) return a.size() < b.size();
  // The class ranked first is a prefix of the other only when it is the shorter text.
  const std::uint32_t fa = texts.Fold(a[same]), fb = texts.Fold(b[same]);
  const std::string& x = texts.Text(rank[fa] < rank[fb] ? a[same] : b[same]);
  const std::string& y = texts.Text(rank[fa] < rank[fb] ? b[same] : a[same]);
  // A rank settles two pieces only when they differ within the shorter one. "/a" ranks before
  // "/a%20", yet the path "/a->/b" comes after "/a%20", because "%" is a smaller byte than the "-"
  // of the arrow.
  if (x.size() >= y.size() || !EqualsNoCase(x, std::string_view(y).substr(0, x.size()))) return rank[fa] < rank[fb];
  JoinedBytes p(texts, a, same), q(texts, b, same);
  while (true) {
    const int i = p.Next(), j = q.Next();
    if (i != j) return i < j;
    if (i < 0) return false;
  }
}

}  // namespace

std::vector<const CASDAYREPORT*> ActionFamily::LastToFirst() const {
  // The first sixteen folded bytes of each joined text order most paths without a look at
  // their pieces.
  struct Keyed {
    std::uint64_t head[2] = {0, 0};
    const CASDAYREPORT* record;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(paths_.Size());
  for (const PathNode& node : paths_) {
    unsigned char bytes[16] = {};
    std::size_t n = 0;
    for (std::size_t i = 0; i < node.record.PATH.size() && n < sizeof bytes; ++i) {
      if (i > 0)
        for (char c : std::string_view("->"))
          if (n < sizeof bytes) bytes[n++] = static_cast<unsigned char>(c);
      for (char c : std::string_view(texts_->Text(node.record.PATH[i])).substr(0, sizeof bytes - n))
        bytes[n++] = static_cast<unsigned char>(AsciiLower(c));
    }
    Keyed k{{0, 0}, &node.record};
    // The first byte goes to the highest place, so comparing the two numbers compares the bytes in
    // order. "/a" gives 0x2F61000000000000 and then zero; the zero padding puts a text before its
    // own extensions.
    for (std::size_t i = 0; i < sizeof bytes; ++i) k.head[i / 8] = (k.head[i / 8] << 8) | bytes[i];
    keyed.push_back(k);
  }
  const std::vector<std::uint32_t> rank = texts_->FoldRanks();
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    if (a.head[0] != b.head[0]) return a.head[0] > b.head[0];
    if (a.head[1] != b.head[1]) return a.head[1] > b.head[1];
    // The arguments are swapped to sort from last to first, in line with the two comparisons
    // above.
    return JoinedBefore(*texts_, rank, b.record->PATH, a.record->PATH);
  });
  std::vector<const CASDAYREPORT*> order;
  order.reserve(keyed.size());
  for (const Keyed& k : keyed) order.push_back(k.record);
  return order;
}

void ActionFamily::WriteActionDay() {
  DaySql sql(*run_);
  // The day is deleted and written again whole, so counts stored earlier survive only if
  // LoadActionDay has put them in the tally.
  sql.DeleteDay("dayaction");
  DaySql::Insert insert = sql.PrepareInsert("dayaction", "PATH,APATH,PCOUNT,FSCS");
  for (const CASDAYREPORT* r : LastToFirst()) sql.InsertRow(insert, Joined(r->PATH), Joined(r->APATH), r->PCOUNT, r->FSCS);
}

void ActionFamily::FreeActionTally() {
  paths_.Clear();
  texts_->Clear();
  // Swapping with an empty vector gives the memory back, which clear() would not. SplitStep builds
  // the table again when it next finds it empty.
  std::vector<KnownStep>().swap(knownSteps_);
}

DayFamilyRow ActionFamilyRow() {
  DayFamilyRow row;
  row.label = "客户访问行为分析";
  row.create = &Create<ActionFamily>;
  row.loaders = {{&Step<ActionFamily, &ActionFamily::LoadActionDay>}};
  row.write = &Step<ActionFamily, &ActionFamily::WriteActionDay>;
  row.frees = {{&Step<ActionFamily, &ActionFamily::FreeActionTally>, "客户访问行为分析"}};
  return row;
}

void ActionFamily::Absorb(std::span<DayFamily* const> parts) {
  std::vector<ActionFamily*> others;
  for (DayFamily* part : parts) others.push_back(static_cast<ActionFamily*>(part));
  // The largest share's paths and texts become this family's as they stand; the others are
  // numbered into them one by one, each given back once it is in.
  if (!others.empty() && paths_.Size() == 0) {
    const auto largest = std::max_element(others.begin(), others.end(), [](const ActionFamily* a, const ActionFamily* b) {
      return a->paths_.Size() < b->paths_.Size();
    });
    // Pool and paths change hands together because the records hold numbers of that pool. Entries
    // of knownSteps_ may still carry numbers from the pool given away; SplitStep's comparison of
    // the texts turns down those that no longer match.
    std::swap(texts_, (*largest)->texts_);
    std::swap(paths_, (*largest)->paths_);
    (*largest)->FreeActionTally();
    others.erase(largest);
  }
  for (ActionFamily* part : others) {
    std::vector<std::uint32_t> ids(part->texts_->Size());
    // Maps each number of the part's pool to the number of the same text here. If the part's text
    // 0 is text 7 here, every piece 0 becomes 7 below. With the map made, the part's own texts are
    // no longer needed.
    for (std::uint32_t id = 0; id < ids.size(); ++id) ids[id] = texts_->Intern(part->texts_->Text(id));
    part->texts_->Clear();
    paths_.Reserve(paths_.Size() + part->paths_.Size());
    for (PathNode& from : part->paths_) {
      for (std::uint32_t& piece : from.record.PATH) piece = ids[piece];
      for (std::uint32_t& name : from.record.APATH) name = ids[name];
      // Taken after the renumbering, since the hash rests on this pool's classes.
      const std::size_t hash = HashOf(from.record.PATH);
      if (PathNode* mine = FindNode(from.record.PATH, hash)) {
        // The earlier addition keeps its texts; the finished visits add up.
        if (from.stamp < mine->stamp) {
          std::swap(mine->record, from.record);
          mine->stamp = from.stamp;
        }
        // After a swap, from holds the record that was here, so the sum is right either way. With
        // 2 visits here at stamp 9 and 3 in the part at stamp 4, the part's texts stay and the
        // count becomes 5.
        mine->record.FSCS += from.record.FSCS;
        from.record = CASDAYREPORT{};
      } else {
        paths_.Add(hash, std::move(from));
      }
    }
    part->FreeActionTally();
  }
  TakeRows(parts);
}

namespace {

struct GatheredVisitorRcds final : GatheredRows {
  std::unique_ptr<VisitorRcdBatch> batch;
};

}  // namespace

// Hands over the open batch and leaves none behind, so the next page view starts a new one. A
// share with no rows returns null, which WriteGatheredRows passes over.
std::unique_ptr<GatheredRows> ActionFamily::TakeGatheredRows() {
  if (!rcdBatch_ || rcdBatch_->Empty()) return nullptr;
  auto rows = std::make_unique<GatheredVisitorRcds>();
  rows->batch = std::move(rcdBatch_);
  return rows;
}

void ActionFamily::WriteGatheredRows(std::span<std::unique_ptr<GatheredRows>> parts) {
  // This family's own batch goes in ahead of the parts, and so first among equal stamps.
  TakeRows({});
  for (auto& part : parts)
    if (auto* rows = dynamic_cast<GatheredVisitorRcds*>(part.get()); rows && rows->batch)
      taken_.push_back(std::move(rows->batch));
  FlushHits();
}

// Moves whole batches without copying a row and leaves every part without one. The order in taken_
// matters only for equal stamps, as the rows are merged when they are written. Every part must be
// an ActionFamily, because the cast does not check it.
void ActionFamily::TakeRows(std::span<DayFamily* const> parts) {
  if (rcdBatch_ && !rcdBatch_->Empty()) taken_.push_back(std::move(rcdBatch_));
  rcdBatch_.reset();
  for (DayFamily* part : parts) {
    auto& batch = static_cast<ActionFamily&>(*part).rcdBatch_;
    if (batch && !batch->Empty()) taken_.push_back(std::move(batch));
    batch.reset();
  }
}

}  // namespace kovra
