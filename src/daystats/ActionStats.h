#pragma once
// What visitors did: the raw visit records (one dayvisitorrcd row per page view, handed to
// the run's writer in batches as the day is counted) and the visit paths (客户访问行为分析:
// finished visits counted by the sequence of pages they went through; table dayaction).
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "daystats/DayFamily.h"
#include "daystats/DayTally.h"
#include "engine/TextPool.h"
#include "platform/ByteBlocks.h"
#include "platform/HashedStore.h"

namespace kovra {

// A visit path. PATH, the page URLs of the steps joined by "->", is the record's key, and
// APATH their page functions joined the same way. A busy day's paths run to megabytes over
// a few thousand pages, so both are kept as numbers of texts in the family's pool: PATH as
// the pieces of the joined text between its "->" (so two paths are one exactly when their
// joined texts are equal without regard to case, also where a URL holds "->"), APATH as
// the steps' page functions.
struct CASDAYREPORT {
  std::vector<std::uint32_t> PATH;
  std::vector<std::uint32_t> APATH;
  int PCOUNT = 0;  // steps
  int FSCS = 0;    // finished visits that took the path
};

// dayvisitorrcd rows waiting for the writer: seven texts a row, in blocks that never move.
class VisitorRcdBatch {
 public:
  static constexpr std::size_t kColumns = 7;  // FWSJ,IP,PAGE,PAGEFUNC,REGION,DRYM,CODE
  static constexpr std::size_t kRows = 4096;  // rows handed over at a time

  // Adds a row; the stamp orders it among the rows of other batches of the day.
  void Add(const std::array<std::string_view, kColumns>& texts, std::uint64_t stamp = 0);
  std::size_t Rows() const { return rows_.size(); }
  bool Empty() const { return rows_.empty(); }
  // Inserts the rows in their order; a row the database refuses is lost alone, silently.
  void Write(DaySql& sql) const;
  // Inserts the rows of the batches (each in stamp order) in the order of their stamps, as
  // Write() would insert Merge(batches), without the merged copy.
  static void WriteMerged(DaySql& sql, std::span<const VisitorRcdBatch* const> batches);
  // The rows of the batches (each in stamp order) in one batch, in the order of their stamps.
  static VisitorRcdBatch Merge(std::span<const VisitorRcdBatch* const> batches);
  // The texts of a row, in column order.
  std::array<std::string_view, kColumns> Row(std::size_t row) const;

 private:
  // Calls visit(batch, row) for every row of the batches in the order of their stamps.
  template <class Visit>
  static void InStampOrder(std::span<const VisitorRcdBatch* const> batches, Visit&& visit);

  // A row in a block: its stamp, where each of its texts ends, then the texts.
  struct RowHead {
    std::uint64_t stamp;
    std::uint32_t ends[kColumns];
  };
  // A day's batches wait for the writer by the hundred thousand rows. A buffer that doubled
  // as it grew copied its rows at every step and took fresh memory each time; blocks of one
  // size are filled in turn, and the blocks of batches the writer has freed fit the next.
  static constexpr std::size_t kBlockBytes = std::size_t{256} << 10;
  std::uint64_t StampOf(std::size_t row) const;

  ByteBlocks blocks_{kBlockBytes};
  std::vector<const char*> rows_;  // each row's head
};

class ActionFamily final : public DayFamily {
 public:
  static constexpr const char* kCountFailureText = "客户访问行为分析报表发生错误...";

  using DayFamily::DayFamily;

  void PageView(LogrcdRow& hit) override;
  void VisitEnd(const FinishedVisit& visit) override;
  void Absorb(std::span<DayFamily* const> parts) override;
  // A share's visitor records so far; every share's, in the order of their hits, go to the
  // writer.
  std::unique_ptr<GatheredRows> TakeGatheredRows() override;
  void WriteGatheredRows(std::span<std::unique_ptr<GatheredRows>> parts) override;

  // Keeps the hit's dayvisitorrcd row for the writer; a full batch is handed over at once.
  // The rows are inserted inside the day's transaction; a failure loses that row only.
  void InsertVisitorRcd(const LogrcdRow& hit);
  void FlushHits() override;
  // One finished visit of the path; a visit without steps counts nothing.
  void CountAction(const FinishedVisit& visit);

  void LoadActionDay();
  void WriteActionDay();
  void FreeActionTally();

  // The record of the path (its joined text, without regard to case), or nullptr.
  const CASDAYREPORT* FindPath(std::string_view path) const;
  std::size_t PathCount() const { return paths_.Size(); }
  // The texts of the numbers joined by "->": a record's PATH or APATH as the row has it.
  std::string Joined(const std::vector<std::uint32_t>& texts) const;

 private:
  struct PathNode {
    CASDAYREPORT record;
    std::uint64_t stamp = 0;
  };
  // Appends the pieces of the text between its "->", as numbers in texts_, to pieces.
  void SplitPath(std::string_view text, std::vector<std::uint32_t>& pieces);
  std::size_t HashOf(const std::vector<std::uint32_t>& pieces) const;
  PathNode* FindNode(const std::vector<std::uint32_t>& pieces, std::size_t hash) const;
  // The record of the path's pieces; make() gives a new one (its PATH the pieces).
  template <typename Make>
  CASDAYREPORT& FindOrAdd(const std::vector<std::uint32_t>& pieces, Make&& make);
  // The records in the order of their joined texts without regard to case, last first.
  std::vector<const CASDAYREPORT*> LastToFirst() const;

  std::unique_ptr<TextPool> texts_ = std::make_unique<TextPool>();
  HashedStore<PathNode> paths_;
  // Appends the pieces of a step's URL to pieces_.
  void SplitStep(std::string_view url);

  std::vector<std::uint32_t> pieces_;  // the path being counted
  // A visit's steps are texts of the visitors' pool, each met again and again: the number of
  // a step's URL here is kept by where its text is, and taken only while the number still
  // names the same text.
  struct KnownStep {
    const char* at = nullptr;
    std::uint32_t id = TextPool::kNone;
  };
  static constexpr int kKnownStepBits = 13;
  std::vector<KnownStep> knownSteps_;
  // Takes the visitor records of the parts beside this family's own; the writer puts them
  // in stamp order as it inserts them.
  void TakeRows(std::span<DayFamily* const> parts);

  std::unique_ptr<VisitorRcdBatch> rcdBatch_;
  std::vector<std::unique_ptr<VisitorRcdBatch>> taken_;  // the parts' batches, by TakeRows
};

DayFamilyRow ActionFamilyRow();

}  // namespace kovra
