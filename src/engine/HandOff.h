#pragma once
// A record or a call that one thread hands to another through Qt's queue of posted events.
// Qt orders the post before the delivery under a lock of its own, which ThreadSanitizer never
// sees taken (Qt is not built with it): everything the poster wrote would look unordered with
// what the receiver reads. HandOver and TakeOver tell the sanitizer of that order, keyed by the
// address of the object handed over; in other builds they are nothing.
#include <QMetaObject>
#include <QObject>
#include <type_traits>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define KOVRA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KOVRA_THREAD_SANITIZER 1
#endif
#endif

#ifdef KOVRA_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace kovra {

// On the posting thread, once the object is written whole and before it is posted.
inline void HandOver([[maybe_unused]] const void* object) {
#ifdef KOVRA_THREAD_SANITIZER
  __tsan_release(const_cast<void*>(object));
#endif
}

// On the receiving thread, before it reads anything of the object or frees it. Any event may be
// passed: one nobody handed over is left as it is.
inline void TakeOver([[maybe_unused]] const void* object) {
#ifdef KOVRA_THREAD_SANITIZER
  __tsan_acquire(const_cast<void*>(object));
#endif
}

// A call queued to another thread. Qt moves it into its call object last, after its own
// fields, and posts that object: so it is handed over as it is moved or copied, and taken
// over before it runs or is destroyed.
template <typename Call>
class HandedCall {
 public:
  explicit HandedCall(Call call) : call_(std::move(call)) { HandOver(this); }
  HandedCall(HandedCall&& other) : call_(std::move(other.call_)) { HandOver(this); }
  HandedCall(const HandedCall& other) : call_(other.call_) { HandOver(this); }
  HandedCall& operator=(const HandedCall&) = delete;
  ~HandedCall() { TakeOver(this); }

  void operator()() {
    TakeOver(this);
    call_();
  }

 private:
  Call call_;
};

// Runs the call on the receiver's thread, from any thread; dropped (and destroyed there) when
// the receiver is gone first.
template <typename Call>
void PostCall(QObject* receiver, Call&& call) {
  QMetaObject::invokeMethod(receiver, HandedCall<std::decay_t<Call>>(std::forward<Call>(call)),
                            Qt::QueuedConnection);
}

}  // namespace kovra
