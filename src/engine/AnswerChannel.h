#pragma once
// The append-or-overwrite question between the analysis worker and the window's run tab.
// The worker opens a question, posts RM_ASKAPPEND and waits; the window gives exactly one
// answer per question (overwrite or append) and the waiting worker wakes. A stop abandons
// the channel: the present wait ends at once and later questions do not wait at all, so a
// stopping worker never hangs on a question nobody will answer.
#include <condition_variable>
#include <mutex>

namespace kovra {

class AnswerChannel {
 public:
  // A new run: append mode, no open question, not abandoned.
  void Reset();

  // Worker: opens a question (awaitingAnswer becomes true). False when abandoned.
  bool Ask();
  // Worker: blocks until the open question is answered or the channel is abandoned.
  // True when answered; the choice is then in Overwrite().
  bool Await();

  // Window: answers the open question; a second answer, or one without an open question,
  // changes nothing. The mode is set before the wait ends.
  void Answer(bool overwrite);
  // Stop: ends the present wait and every later one until Reset().
  void Abandon();

  bool Awaiting() const;   // awaitingAnswer
  bool Overwrite() const;  // overwriteMode: false appends to the stored day, true replaces it
  bool Abandoned() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool awaiting_ = false;
  bool overwrite_ = false;
  bool abandoned_ = false;
};

}  // namespace kovra
