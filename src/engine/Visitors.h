#pragma once
// Visitors and visits: one IPHISTORY per client address of the day, and the state machine of
// its open visit (no page view yet / with page views), split by gaps of more than 30 minutes.
// Every operation reads the current hit from ctx.hitContext and the per-hit results.
#include <exception>
#include <new>
#include <string>

#include "engine/RunContext.h"

namespace kovra {

inline constexpr int kVisitGapMilliseconds = 30 * 60 * 1000;
inline constexpr const char* kOutOfMemoryText = "系统内存不足";

// Opens a new visit at the current hit (also the first visit of a new visitor).
void StartVisit(RunContext& ctx, IPHISTORY& visitor);
// True when the hit lies more than 30 minutes from the visitor's last hit (either way).
// Throws std::invalid_argument when either time is no time of day.
bool IsNewVisit(const RunContext& ctx, const IPHISTORY& visitor);
// Adds the current hit to the open visit.
void ContinueVisit(RunContext& ctx, IPHISTORY& visitor);
// Records the current page view in the open visit.
void AppendPage(RunContext& ctx, IPHISTORY& visitor);
// The current hit is a page view of another URL than the visit's last page.
bool IsOtherPage(const RunContext& ctx, const IPHISTORY& visitor);
// Credits the time spent on the previous page view (visitEnd - lastPageTime) to the channel
// and page statistics; nothing while the visit has had no page view.
void CountPreviousPageTime(RunContext& ctx, IPHISTORY& visitor);
// Hands the open visit to the daily statistics.
void CloseVisit(RunContext& ctx, IPHISTORY& visitor);
// Fills the visitor's place, provider and access type from the IP table.
void LocateVisitor(const RunContext& ctx, IPHISTORY& visitor);
// Deletes every visitor of the day.
void FreeVisitors(RunContext& ctx);
// The day's end for one visitor: counted in VISITOR, its open visit closed, and handed to
// DispatchVisitor and CountIpVisitor.
void EndDayOfVisitor(RunContext& ctx, IPHISTORY& visitor);
// End of a day (or of the log): every visitor in list order is counted in VISITOR, its open
// visit closed, and handed to DispatchVisitor and CountIpVisitor, then freed.
void EndDayVisitors(RunContext& ctx);

// Memory ran out: posts the text once and marks the run to end at the next record.
void NoteOutOfMemory(RunContext& ctx) noexcept;

// Runs the step in a handler of its own: a failure is dropped (after the optional text is
// posted) and processing goes on; running out of memory ends the run instead.
template <class Step>
void RunGuarded(RunContext& ctx, Step&& step, const char* failureText = nullptr) noexcept {
  try {
    step();
  } catch (const std::bad_alloc&) {
    NoteOutOfMemory(ctx);
  } catch (...) {
    if (failureText) {
      try {
        ctx.Post(StatusPoster::RM_LOG, failureText);
      } catch (...) {
      }
    }
  }
}

}  // namespace kovra
