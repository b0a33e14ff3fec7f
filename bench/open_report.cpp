// Times what a user waits for when he asks for a month's or a period's report in the program:
// from the month group's (or the period group's) "查询" on the main window to the report
// window's first drawing, list and chart included. The program starts as it does on a desktop (its font, every window, the main
// window shown and drawn on its query tab, so the fonts it uses are loaded), the site and the
// report are chosen, and then the click runs the main window's own handler: the labels, the
// report window's showing, its layout for the report, the report's build, the list filled, the
// chart drawn and saved and its picture loaded, and the window's first paint. The time ends when
// that paint has reached the window's surface (offscreen unless QT_QPA_PLATFORM says otherwise).
//
//   open_report [--home DIR] --site ID --report INDEX (--month YYYY/MM | --period FROM TO)
//   (a period's days as "yyyy/mm/dd", set in the period group's two date pickers)
//
// It prints one line: the wall and processor milliseconds (user + system) of the click and the
// system's part of them, the list's rows, the record count (jlzs), and the process's peak
// resident MiB so far (start-up included). The process ends right after, without taking its
// windows down (the user does not wait for that).
//
// Exit status: 0 when the window was drawn; 1 when the program cannot start on DIR, the site
// or the month is not in its lists, or the window was not drawn; 2 for a bad argument.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <string>

#include "HarnessFolders.h"
#include "engine/ProgramDatabase.h"
#include "engine/SiteRecords.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "reports/ReportCatalog.h"
#include "ui/main/MainWindow.h"
#include "ui/main/StartUp.h"
#include "ui/reports/ReportList.h"
#include "ui/reports/ReportTreeView.h"
#include "ui/reports/ReportWindow.h"

using namespace kovra;

namespace {

// A widget of the main window's tabs, found by its name: the tabs keep their members.
template <class T>
T* Part(const char* name) {
  return mainWindow->findChild<T*>(QLatin1String(name));
}

int Usage(const std::string& problem) {
  std::fprintf(stderr, "open_report: %s\n", problem.c_str());
  std::fprintf(stderr, "usage: open_report [--home DIR] --site ID --report INDEX (--month YYYY/MM | --period FROM TO)\n");
  return 2;
}

// The process's user and system milliseconds so far.
struct Processor {
  double user = 0, system = 0;
  static Processor Now() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return {u.ru_utime.tv_sec * 1e3 + u.ru_utime.tv_usec / 1e3, u.ru_stime.tv_sec * 1e3 + u.ru_stime.tv_usec / 1e3};
  }
};

double PeakMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

// Marks the end of the paint that a watched widget takes part in: a zero timer started from
// within the paint fires once the event that drew the window (its whole backing store, then the
// flush) has returned.
class PaintWatch : public QObject {
 public:
  bool done = false;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !armed_) {
      armed_ = true;
      QTimer::singleShot(0, this, [this] { done = true; });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool armed_ = false;
};

bool WaitFor(const bool& flag) {
  QElapsedTimer limit;
  limit.start();
  while (!flag) {
    if (limit.elapsed() > 60000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

bool SelectComboText(QComboBox* combo, const std::string& text) {
  const int at = combo->findText(QString::fromStdString(text));
  if (at < 0) return false;
  combo->setCurrentIndex(at);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string home, site, report, month, from, to;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--home" && i + 1 < argc) home = argv[++i];
    else if (arg == "--site" && i + 1 < argc) site = argv[++i];
    else if (arg == "--report" && i + 1 < argc) report = argv[++i];
    else if (arg == "--month" && i + 1 < argc) month = argv[++i];
    else if (arg == "--period" && i + 2 < argc) {
      from = argv[++i];
      to = argv[++i];
    }
    else return Usage("unknown or incomplete argument: " + arg);
  }
  const int index = ToInt(report, -1);
  const QDate first = QDate::fromString(QString::fromStdString(from), "yyyy/MM/dd");
  const QDate last = QDate::fromString(QString::fromStdString(to), "yyyy/MM/dd");
  const bool period = !from.empty();
  if (site.empty() || (period ? !first.isValid() || !last.isValid() || !month.empty()
                              : month.size() != 7 || month[4] != '/'))
    return Usage("missing argument");
  if (!ReportNodeAt(index) || IsReportCategory(index)) return Usage("not a report: " + report);

  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  app.setApplicationName("Kovra");
  SetUpApplication(app);
  ProgramFolders folders = ProgramFoldersOfHarness();
  if (!home.empty()) {
    if (home.back() != '/') home += '/';
    folders = {home, home, home, false};
  } else if (!PrepareHarnessFolders(folders, "open_report")) {
    return 1;
  }
  SetProgramFolders(folders);
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, QString::fromStdString(folders.settings));
  QDir::setCurrent(QString::fromStdString(folders.user));
  // A message box would wait for a user: its text goes to stderr and it takes its default.
  SetBoxResponder([](const BoxRequest& box) {
    std::fprintf(stderr, "%s: %s\n", box.caption.c_str(), box.text.c_str());
    return (box.buttons & kBoxYes) ? int(kBoxYes) : int(kBoxOk);
  });
  if (!CreateProgramWindows()) return 1;

  MainWindow& main = *mainWindow;
  int position = -1;
  for (int i = 0; i < main.Sites().SiteCount(); ++i)
    if (const WebService* s = main.Sites().SiteAt(i); s && Trim(s->CENTERID) == site) position = i;
  if (position < 0 || !main.SwitchSite(position)) {
    std::fprintf(stderr, "open_report: no site with id %s\n", site.c_str());
    return 1;
  }
  Part<QTabWidget>("PageControl1")->setCurrentWidget(Part<QWidget>("TabSheet3"));
  Part<QTreeWidget>("TreeView1")->setCurrentItem(ReportTreeNode(Part<QTreeWidget>("TreeView1"), index));
  if (period) {
    Part<QDateEdit>("DateTimePicker4")->setDate(first);
    Part<QDateEdit>("DateTimePicker5")->setDate(last);
  } else {
    if (!SelectComboText(Part<QComboBox>("ComboBox5"), month.substr(0, 4)))
      return Usage("no analysed year " + month.substr(0, 4));
    main.Query().ComboBox5Change();
    if (!SelectComboText(Part<QComboBox>("ComboBox6"), month.substr(5, 2))) return Usage("no analysed month " + month);
  }
  {
    PaintWatch shown;
    main.installEventFilter(&shown);
    main.show();
    if (!WaitFor(shown.done)) return 1;
    main.removeEventFilter(&shown);
  }

  ReportWindow& window = *reportWindow;
  PaintWatch drawn;
  window.ListView1->viewport()->installEventFilter(&drawn);
  // The window is shown as the program's modal loop shows it; the loop returns once it is drawn.
  SetModalResponder([&drawn](QDialog& dialog) {
    dialog.setAttribute(Qt::WA_ShowModal, true);
    dialog.show();
    return WaitFor(drawn.done) ? int(QDialog::Accepted) : int(QDialog::Rejected);
  });
  QElapsedTimer wall;
  const Processor before = Processor::Now();
  wall.start();
  if (period) main.Query().SpeedButton8Click();
  else main.Query().SpeedButton4Click();
  const double wallMs = wall.nsecsElapsed() / 1e6;
  const Processor after = Processor::Now();
  const double userMs = after.user - before.user, systemMs = after.system - before.system;
  if (!drawn.done) {
    std::fprintf(stderr, "open_report: the report window was not drawn\n");
    return 1;
  }
  std::printf("wall_ms %.1f\tcpu_ms %.1f\tsys_ms %.1f\trows %d\tjlzs %s\tpeak_mib %.1f\n", wallMs,
              userMs + systemMs, systemMs, window.ListView1->RowCount(),
              window.jlzs->text().toStdString().c_str(), PeakMiB());
  std::fflush(stdout);
  _exit(0);
}
