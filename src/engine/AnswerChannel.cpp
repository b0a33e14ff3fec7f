/*
 * Three flags under one mutex carry a question from one thread to another, and a condition
 * variable wakes the asker.
 */
#include "engine/AnswerChannel.h"

namespace kovra {

void AnswerChannel::Reset() {
  std::lock_guard lock(mutex_);
  awaiting_ = false;
  overwrite_ = false;
  abandoned_ = false;
}

bool AnswerChannel::Ask() {
  std::lock_guard lock(mutex_);
  if (abandoned_) return false;
  awaiting_ = true;
  return true;
}

bool AnswerChannel::Await() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !awaiting_ || abandoned_; });
  // An answer wins over a stop: when both came, the cleared flag still reports the question as
  // answered.
  if (!awaiting_) return true;
  awaiting_ = false;
  return false;
}

void AnswerChannel::Answer(bool overwrite) {
  {
    std::lock_guard lock(mutex_);
    if (!awaiting_) return;
    overwrite_ = overwrite;
    awaiting_ = false;
  }
  // Notifying after the lock is released lets the woken thread take the mutex at once.
  changed_.notify_all();
}

void AnswerChannel::Abandon() {
  {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
  }
  changed_.notify_all();
}

bool AnswerChannel::Awaiting() const {
  std::lock_guard lock(mutex_);
  return awaiting_;
}

bool AnswerChannel::Overwrite() const {
  std::lock_guard lock(mutex_);
  return overwrite_;
}

bool AnswerChannel::Abandoned() const {
  std::lock_guard lock(mutex_);
  return abandoned_;
}

}  // namespace kovra
