// listing_window: what a large listing costs the remote log browser's thread. The browser opens
// on a server (bench/listing_server.py prints its port), logs in and lists the start folder as
// a user sees it, folder tree, file list and message log following the client. A timer due
// every millisecond is served only when the window's event loop is back, so the longest gap
// between its ticks is the longest the window could neither paint nor take input.
//
//   listing_window PORT
//
// It prints, in seconds: the longest gap while the listing was read (from the login's end to
// the listing's end), the longest gap from the listing's end until half a second after the
// file list shows its rows (the browser's views taking the new lists, and what a view lays out
// or paints afterwards), when after the listing's end the rows were shown, the wall time of the
// listing, and the entries the file list shows. The process ends right after, without taking
// its windows down.
//
// Exit status: 0 when the listing's rows were shown; 1 when they were not within a minute; 2
// for a bad argument.
#include "ui/ftp/RemoteLogBrowser.h"

#include "ui/ftp/FtpFileList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace kovra;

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

  QTimer tick;
  QElapsedTimer sinceTick;
  QElapsedTimer listing;
  QElapsedTimer sinceEnd;
  qint64 readingNs = 0;  // longest gap while the listing is read
  qint64 listingNs = 0;  // from the login's end to the listing's end
  qint64 endNs = 0;      // longest gap from the listing's end until the rows settled
  qint64 shownNs = 0;    // from the listing's end until the file list shows rows
  enum { LoggingIn, Reading, Completing, Settling } phase = LoggingIn;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 gap = sinceTick.nsecsElapsed();
    sinceTick.restart();
    if (phase == Reading) readingNs = std::max(readingNs, gap);
    if (phase == LoggingIn || phase == Reading) return;
    endNs = std::max(endNs, gap);
    if (phase == Completing && window.MFtpListView1->RowCount() > 0) {
      shownNs = sinceEnd.nsecsElapsed();
      phase = Settling;
    }
    // Half a second more: a view lays out or paints new rows after they came.
    if (phase == Settling && sinceEnd.nsecsElapsed() - shownNs >= 500000000) app.exit(0);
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
    sinceEnd.start();
    phase = Completing;
  });
  QTimer::singleShot(60000, &app, [&] { app.exit(1); });
  sinceTick.start();
  tick.start();
  window.show();
  const int status = app.exec();
  if (status != 0) {
    std::fputs("listing_window: no listing shown within a minute\n", stderr);
    std::fflush(stderr);
    std::_Exit(1);
  }
  std::printf(
      "longest gap while reading %.3f s, at the completion %.3f s, rows shown %.3f s after the listing, "
      "listing %.3f s, %d entries shown\n",
      double(readingNs) / 1e9, double(endNs) / 1e9, double(shownNs) / 1e9, double(listingNs) / 1e9,
      window.MFtpListView1->RowCount());
  std::fflush(stdout);
  std::_Exit(0);
}
