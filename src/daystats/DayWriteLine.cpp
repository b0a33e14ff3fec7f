/*
 * Forwards each call to a sender that queues work for the runner, and publishes itself in
 * run.writeLine for as long as it lives.
 */
#include "daystats/DayWriteLine.h"

#include <exception>
#include <utility>

#include "daystats/DaySqlRunner.h"
#include "engine/Visitors.h"
#include "platform/Text.h"

namespace kovra {

DayWriteLine::DayWriteLine(RunContext& run, bool ownThread)
    : run_(run), site_{Trim(run.currentCenterId), 0, run.currentRiqi} {
  site_.centerNumber = ToInt64(site_.centerId, kNotANumber);
  runner_ = std::make_unique<DaySql::Runner>(RequireDb(run), site_, &run.lostRows);
  thread_ = std::make_unique<DaySql::Sender>(*runner_, kLineJobs, ownThread);
  run.writeLine = this;
}

DayWriteLine::~DayWriteLine() {
  // Unpublished first, so the run no longer points here during teardown. The sender goes next
  // because it works on runner_ and on the statements in pending_.
  run_.writeLine = nullptr;
  thread_.reset();
  pending_.clear();  // its statements, once nothing runs them
}

void DayWriteLine::Begin() { thread_->PushBegin(); }

void DayWriteLine::End(bool failedHere, std::function<void(bool ok)> done) {
  thread_->PushEnd(failedHere, std::move(done));
}

void DayWriteLine::Call(std::function<void()> f) { thread_->PushCall(std::move(f)); }

void DayWriteLine::Forgive() { thread_->PushForgive(); }

void DayWriteLine::Wait() {
  std::exception_ptr failure = thread_->Wait();
  // An ended transaction outranks the other failures: its DbError is thrown even when an exception
  // was also caught. Memory exhaustion is noted in the run before that exception is rethrown.
  if (thread_->TransactionEnded()) throw DbError("daily statistics: the day's transaction ended");
  if (thread_->OutOfMemory()) NoteOutOfMemory(run_);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace kovra
