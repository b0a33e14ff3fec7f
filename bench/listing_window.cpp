// listing_window: what a large listing costs the remote log browser's thread. The browser opens
// on a server (bench/listing_server.py prints its port), logs in and lists the start folder as
// a user sees it, folder tree, file list and message log following the client. A timer due
// every millisecond is served only when the window's event loop is back, so the longest gap
// between its ticks is the longest the window could neither paint nor take input.
//
//   listing_window PORT
//
// It prints, in seconds: the longest gap while the listing was read (from the login's end to
// the listing's end); then for the listing's completion, for a click on the file list's
// "名称" header (the other order) and for a switch to its large icons, the longest gap from
// that moment until half a second after the file list shows the rows (what a view lays out
// or paints after they came included), and when the rows were shown; the wall time of the
// listing, and the entries the file list shows. The process ends right after, without taking
// its windows down.
//
// Exit status: 0 when every step's rows were shown; 1 when they were not within two minutes;
// 2 for a bad argument.
#include "ui/ftp/RemoteLogBrowser.h"

#include "ui/ftp/FtpFileList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace kovra;

namespace {

// A moment after the listing: what starts it, whether its rows are shown, and what it cost.
struct Step {
  const char* name;
  std::function<void()> start;  // none for the completion, which the client starts
  std::function<bool()> shown;
  qint64 longestNs = 0;
  qint64 shownNs = -1;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  bool ok = false;
  const uint port = argc == 2 ? QByteArray(argv[1]).toUInt(&ok) : 0;
  if (!ok || port == 0 || port > 65535) {
    std::fputs("usage: listing_window PORT\n", stderr);
    return 2;
  }
  RemoteLogBrowser window;
  window.FtpHost = "127.0.0.1";
  window.FtpPort = int(port);
  window.FtpUser = "bench";
  window.FtpPassword = "bench";
  FtpFileList& list = *window.MFtpListView1;

  QString firstBefore;
  std::vector<Step> steps = {
      {"at the completion", nullptr, [&] { return list.RowCount() > 0; }},
      {"at a click on 名称",
       [&] {
         firstBefore = list.Caption(0);
         list.NewOnColumnClick(0);
       },
       [&] { return list.RowCount() > 0 && list.Caption(0) != firstBefore; }},
      {"at the large icons", [&] { list.SetViewStyle(vsIcon); }, [] { return true; }},
  };

  QTimer tick;
  QElapsedTimer sinceTick;
  QElapsedTimer listing;
  QElapsedTimer sinceStart;  // since the step under way began
  qint64 readingNs = 0;      // longest gap while the listing is read
  qint64 listingNs = 0;      // from the login's end to the listing's end
  enum { LoggingIn, Reading, Stepping } phase = LoggingIn;
  std::size_t step = 0;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 gap = sinceTick.nsecsElapsed();
    sinceTick.restart();
    if (phase == Reading) readingNs = std::max(readingNs, gap);
    if (phase != Stepping) return;
    Step& s = steps[step];
    s.longestNs = std::max(s.longestNs, gap);
    if (s.shownNs < 0 && s.shown()) s.shownNs = sinceStart.nsecsElapsed();
    // Half a second more: a view lays out or paints new rows after they came.
    if (s.shownNs < 0 || sinceStart.nsecsElapsed() - s.shownNs < 500000000) return;
    if (++step == steps.size()) {
      app.exit(0);
      return;
    }
    sinceStart.restart();
    steps[step].start();
  });
  window.MFtp1.RegisterNotifyEvent(lkLoggedIn, [&](FtpClient*) {
    phase = Reading;
    listing.start();
    sinceTick.restart();
  });
  // Fired before the completion's other events: the gap under way is partly the reading's.
  window.MFtp1.RegisterNotifyEvent(lkFtpReady, [&](FtpClient* client) {
    if (phase != Reading || client->LastAction() != ftplaLIST) return;
    readingNs = std::max(readingNs, sinceTick.nsecsElapsed());
    listingNs = listing.nsecsElapsed();
    sinceStart.start();
    phase = Stepping;
  });
  QTimer::singleShot(120000, &app, [&] { app.exit(1); });
  sinceTick.start();
  tick.start();
  window.show();
  const int status = app.exec();
  if (status != 0) {
    std::fputs("listing_window: the rows were not shown within two minutes\n", stderr);
    std::fflush(stderr);
    std::_Exit(1);
  }
  std::printf("longest gap while reading %.3f s", double(readingNs) / 1e9);
  for (const Step& s : steps)
    std::printf(", %s %.3f s (rows after %.3f s)", s.name, double(s.longestNs) / 1e9, double(s.shownNs) / 1e9);
  std::printf(", listing %.3f s, %d entries shown\n", double(listingNs) / 1e9, list.RowCount());
  std::fflush(stdout);
  std::_Exit(0);
}
