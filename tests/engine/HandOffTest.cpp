// What a worker thread hands to the window's thread through Qt's queue: a posted record and a
// queued call, each made on the worker and read and freed on the receiving thread. In the
// ThreadSanitizer build they run with the project's suppressions, so a hand-off the sanitizer
// cannot see ends the test with a report; and the suppressions still let a real race in a
// handler Qt calls be reported.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QTimerEvent>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/HandOff.h"
#include "engine/RefreshMsg.h"

namespace kovra {
namespace {

// Long enough to live on the heap of the thread that makes it.
std::string WorkersText(int i) { return std::string(200, 'x') + std::to_string(i); }

// Runs the work on a thread of its own, then delivers what it posted to the receiver on this
// thread, as a window's thread that is busy does. A thread asleep in its event loop would be
// woken through a file descriptor, an order the sanitizer sees; the busy one takes the events
// from Qt's queue under Qt's lock alone. The flag is relaxed: it orders nothing for the sanitizer.
void DeliverFromAThread(QObject* receiver, const std::function<void()>& work) {
  std::atomic<bool> posted{false};
  std::thread worker([&] {
    work();
    posted.store(true, std::memory_order_relaxed);
  });
  while (!posted.load(std::memory_order_relaxed)) std::this_thread::yield();
  QCoreApplication::sendPostedEvents(receiver);
  worker.join();
}

// Takes records as the run tab does.
class RecordTaker : public QObject {
 public:
  std::vector<std::string> texts;

 protected:
  bool event(QEvent* e) override {
    if (RefreshMsgEvent* refresh = RefreshMsgEvent::Received(e)) {
      texts.push_back(refresh->Take()->text);
      return true;
    }
    return QObject::event(e);
  }
};

TEST(HandOff, RecordsPostedByAThreadAreTakenWholeAndInOrder) {
  RecordTaker taker;
  DeliverFromAThread(&taker, [&taker] {
    for (int i = 0; i < 20; ++i) PostRefreshMsg(&taker, MakeRefreshMsg(WorkersText(i), RM_LOG));
  });
  ASSERT_EQ(taker.texts.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(taker.texts[i], WorkersText(i));
}

// A call carries what it captured on the worker; the receiver runs it and frees it. As a plain
// functor and as the std::function the IP query hands on.
TEST(HandOff, CallsQueuedByAThreadRunWithWhatTheyCarried) {
  QObject receiver;
  std::vector<std::string> got;
  DeliverFromAThread(&receiver, [&] {
    PostCall(&receiver, [text = WorkersText(1), &got] { got.push_back(text); });
    std::function<void()> call = [text = WorkersText(2), &got] { got.push_back(text); };
    PostCall(&receiver, std::move(call));
  });
  EXPECT_EQ(got, (std::vector<std::string>{WorkersText(1), WorkersText(2)}));
}

#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif

// The timer's handler and a thread count into one number, unordered: a race in code that Qt
// calls for a timer, which no suppression may hide.
class TimerRacer : public QObject {
 public:
  int ticks = 0;
  QEventLoop loop;

 protected:
  void timerEvent(QTimerEvent* e) override {
    ++ticks;
    killTimer(e->timerId());
    loop.quit();
  }
};

void RaceATimerAgainstAThread() {
  TimerRacer racer;
  std::thread other([&racer] { ++racer.ticks; });
  racer.startTimer(0);
  racer.loop.exec();
  other.join();
}

// A call as above without the hand-off: the sanitizer cannot see Qt's queue order it, so the
// tests above fail without theirs.
void QueueABareCallFromAThread() {
  QObject receiver;
  std::string got;
  DeliverFromAThread(&receiver, [&] {
    QMetaObject::invokeMethod(&receiver, [text = WorkersText(3), &got] { got = text; }, Qt::QueuedConnection);
  });
}

TEST(HandOffDeathTest, TheSanitizerReportsARaceInATimerHandler) {
  if (!kThreadSanitizer) GTEST_SKIP() << "needs the ThreadSanitizer build";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RaceATimerAgainstAThread(), ::testing::ExitedWithCode(66),
              "ThreadSanitizer: data race.*timerEvent .*HandOffTest\\.cpp");
}

TEST(HandOffDeathTest, TheSanitizerReportsACallQueuedWithoutTheHandOff) {
  if (!kThreadSanitizer) GTEST_SKIP() << "needs the ThreadSanitizer build";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(QueueABareCallFromAThread(), ::testing::ExitedWithCode(66),
              "ThreadSanitizer: data race.*QueueABareCallFromAThread");
}

}  // namespace
}  // namespace kovra
