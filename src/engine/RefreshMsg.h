#pragma once
// The one channel from the analysis worker to its receiver, the window's run tab: a heap record
// tag_REFRESHMSG carried by a posted event. Posting hands the record to the event, and the
// event to Qt's queue; the receiver takes it from the event (or Qt frees it with the event
// when the receiver is gone), so nothing is leaked or freed twice. Posts from one thread
// keep their order.
#include <QCoreApplication>
#include <QEvent>
#include <memory>
#include <string>

#include "engine/HandOff.h"

class QObject;

namespace kovra {

// The event type of the worker's record.
inline constexpr int WM_REFRESHMSG = 0x8190;

// What the run tab does with a record. The values are those of the old messages; 2, a
// chart that nothing posted, stays free.
enum RefreshKind : int {
  RM_STATUS = 1,             // status bar text
  RM_LINESRESET = 4,         // line count display back to "0"
  RM_LINES = 8,              // text is the number of records counted so far
  RM_LINESCLEAR = 16,        // line count display back to "0"
  RM_PROGRESSSTART = 64,     // show the gauge (0..100), number is the position
  RM_PROGRESSSET = 128,      // set the gauge
  RM_MEMO = 256,             // log line only
  RM_DONE = 0x400,           // end of the run; text is the run's last text
  RM_RESETVIEW = 0x800,      // log line, line count and gauge reset
  RM_LOG = 0x10000,          // log line and status text
  RM_PROGRESS = 0x20000,     // number is the percentage of the file read
  RM_ASKAPPEND = 0x60000,    // ask whether to append to or overwrite an analysed day
};

struct tag_REFRESHMSG {
  std::string text;
  int kind = 0;
  double number = 0;
  std::string timeText;  // "yyyy/mm/dd hh:mm:ss" when the record was built
  int msgId = 0;  // PostStatus's serial number, continuing log_log's; 0 for the others
};

// A new record with the text, kind and number, stamped with the local time.
std::unique_ptr<tag_REFRESHMSG> MakeRefreshMsg(std::string text, int kind, double number = 0);

class RefreshMsgEvent : public QEvent {
 public:
  static constexpr QEvent::Type kType = static_cast<QEvent::Type>(WM_REFRESHMSG);

  // Made whole on the posting thread: handed over as it is made.
  explicit RefreshMsgEvent(std::unique_ptr<tag_REFRESHMSG> msg) : QEvent(kType), msg_(std::move(msg)) {
    HandOver(this);
  }
  ~RefreshMsgEvent() override { TakeOver(this); }

  // The event as a record's, or null for any other; taken over before its type is read, so
  // a receiver calls it first with every event it gets.
  static RefreshMsgEvent* Received(QEvent* event) {
    TakeOver(event);
    return event->type() == kType ? static_cast<RefreshMsgEvent*>(event) : nullptr;
  }
  // The receiver takes the record; afterwards the event holds none.
  std::unique_ptr<tag_REFRESHMSG> Take() { return std::move(msg_); }

 private:
  std::unique_ptr<tag_REFRESHMSG> msg_;
};

// Posts the record to the receiver's thread from any thread. A null receiver drops it.
inline void PostRefreshMsg(QObject* receiver, std::unique_ptr<tag_REFRESHMSG> msg) {
  if (!receiver || !msg) return;
  QCoreApplication::postEvent(receiver, new RefreshMsgEvent(std::move(msg)));
}

}  // namespace kovra
