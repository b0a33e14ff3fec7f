// Shows the program on a real display (Xvfb) as a user meets it and takes pictures of the
// screen: the end of an analysis of the demonstration log with its message box, the main
// window after it, the exit question, the calendar popup of the query tab, and the report
// window: its summary with a selected row and its date boxes on the day, then the raw records
// of the month, over a million, with their paging bar. Each picture is
// checked by what it shows: the Chinese texts of Qt's buttons and calendar are looked for in
// the pixels of the screen, drawn as the program's font draws them, and the English ones must
// not be there.
// Usage: kovra_screen_tour OUTPUT_FOLDER   (started from a copy of the program's folder)
#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QDir>
#include <QElapsedTimer>
#include <QGlyphRun>
#include <QImage>
#include <QMouseEvent>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

#include "app/Program.h"
#include "engine/ProgramDatabase.h"
#include "platform/Database.h"
#include "reports/ReportCatalog.h"
#include "platform/Services.h"
#include "ui/main/StartUp.h"
#include "ui/main/MainWindow.h"
#include "ui/analysis/LogSourceDialog.h"
#include "ui/reports/ReportTreeView.h"
#include "ui/reports/ReportList.h"
#include "ui/reports/ReportWindow.h"

namespace kovra {
namespace {

// A widget of the main window's tabs, found by its name: the tabs keep their members.
template <class T>
T* Part(const char* name) {
  return mainWindow->findChild<T*>(QLatin1String(name));
}

QString outFolder;
int failures = 0;

void Check(bool ok, const std::string& what) {
  std::cout << (ok ? "ok      " : "FAILED  ") << what << std::endl;
  if (!ok) ++failures;
}

QImage Screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32); }

QRect ScreenRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

void Save(const QImage& image, const QString& name) {
  Check(image.save(outFolder + "/" + name), "saved " + name.toStdString());
}

// True when the font has a glyph for every character of the text (no empty boxes).
bool FontDraws(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  int glyphs = 0;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    for (quint32 index : run.glyphIndexes()) {
      if (index == 0) return false;
      ++glyphs;
    }
  }
  return glyphs > 0;
}

int Luma(QRgb c) { return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000; }

using Ink = std::vector<std::vector<double>>;  // 0 background .. 1 full ink

// The text as the font draws it, dark on white, placed dx of a pixel to the right; cut to
// its ink.
Ink TextInk(const QString& text, const QFont& font, double dx) {
  QFontMetrics metrics(font);
  QImage image(metrics.horizontalAdvance(text) + 6, metrics.height() + 4, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QPointF(2 + dx, 2 + metrics.ascent()), text);
  painter.end();
  int top = image.height(), bottom = -1, left = image.width(), right = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (Luma(image.pixel(x, y)) < 250) {
        top = std::min(top, y), bottom = std::max(bottom, y);
        left = std::min(left, x), right = std::max(right, x);
      }
  Ink ink;
  for (int y = top; y <= bottom; ++y) {
    ink.emplace_back();
    for (int x = left; x <= right; ++x) ink.back().push_back((255 - Luma(image.pixel(x, y))) / 255.0);
  }
  return ink;
}

// Ink of a part of the screen: how much darker each pixel is than the lightest pixel near
// it, so that the gradients of buttons count as background. On a part that is mostly dark
// (the calendar's title bar) light text is the ink.
Ink ScreenInk(const QImage& part) {
  std::vector<int> lumas;
  for (int y = 0; y < part.height(); ++y)
    for (int x = 0; x < part.width(); ++x) lumas.push_back(Luma(part.pixel(x, y)));
  std::nth_element(lumas.begin(), lumas.begin() + lumas.size() / 2, lumas.end());
  const bool lightText = lumas[lumas.size() / 2] < 128;
  auto level = [&](int x, int y) {
    const int l = Luma(part.pixel(x, y));
    return lightText ? 255 - l : l;
  };
  Ink ink(part.height(), std::vector<double>(part.width()));
  for (int y = 0; y < part.height(); ++y)
    for (int x = 0; x < part.width(); ++x) {
      int light = 0;
      for (int yy = std::max(0, y - 3); yy <= std::min(part.height() - 1, y + 3); ++yy)
        for (int xx = std::max(0, x - 3); xx <= std::min(part.width() - 1, x + 3); ++xx)
          light = std::max(light, level(xx, yy));
      ink[y][x] = std::min(1.0, (light - level(x, y)) / 160.0);
    }
  return ink;
}

// How well the text is drawn somewhere in the screen's part: the best correlation of the
// text's ink with the screen's ink at any place (1 is the same picture), trying the text at
// whole and half pixels, since a widget may place its text between pixels.
double BestMatch(const QImage& part, const QString& text, const QFont& font) {
  const Ink screen = ScreenInk(part);
  double best = 0;
  for (double dx : {0.0, 0.5}) {
    const Ink glyph = TextInk(text, font, dx);
    if (glyph.empty() || screen.empty()) return 0;
    const int gh = int(glyph.size()), gw = int(glyph[0].size()), n = gh * gw;
    double gMean = 0;
    for (const auto& row : glyph)
      for (double v : row) gMean += v / n;
    for (int oy = 0; oy + gh <= int(screen.size()); ++oy)
      for (int ox = 0; ox + gw <= int(screen[0].size()); ++ox) {
        double sMean = 0;
        for (int y = 0; y < gh; ++y)
          for (int x = 0; x < gw; ++x) sMean += screen[oy + y][ox + x] / n;
        double cross = 0, gg = 0, ss = 0;
        for (int y = 0; y < gh; ++y)
          for (int x = 0; x < gw; ++x) {
            const double g = glyph[y][x] - gMean, s = screen[oy + y][ox + x] - sMean;
            cross += g * s, gg += g * g, ss += s * s;
          }
        if (gg > 0 && ss > 0) best = std::max(best, cross / std::sqrt(gg * ss));
      }
  }
  return best;
}

// The widget shows the Chinese text on the screen, and not the English one.
void CheckShows(const QImage& screen, const QWidget* w, const QString& chinese, const QString& english) {
  const QImage part = screen.copy(ScreenRect(w));
  const std::string name = chinese.toStdString();
  Check(FontDraws(chinese, w->font()), "the font draws " + name);
  const double match = BestMatch(part, chinese, w->font());
  Check(match > 0.85, "the screen shows " + name + " (match " + std::to_string(match) + ")");
  const double english_match = BestMatch(part, english, w->font());
  Check(english_match < 0.7, "the screen does not show " + english.toStdString() + " (match " +
                                 std::to_string(english_match) + ")");
}

// The part of the screen shows the text, drawn in the font.
void CheckFinds(const QImage& screen, const QRect& part, const QString& text, const QFont& font,
                const std::string& where) {
  const double match = BestMatch(screen.copy(part), text, font);
  Check(match > 0.85, where + " shows " + text.toStdString() + " (match " + std::to_string(match) + ")");
}

// The box with this text when it is the open modal window.
QMessageBox* OpenBox(const QString& text) {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  return box && box->isVisible() && box->text() == text ? box : nullptr;
}

// Steps run one after the other from a timer, so they also run inside the modal loops of
// the boxes they look at.
class Tour : public QObject {
 public:
  struct Step {
    std::string name;
    std::function<bool()> done;  // acts and returns true once its moment has come
  };

  explicit Tour(std::vector<Step> steps) : steps_(std::move(steps)) {
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    timer_.start(100);
    clock_.start();
  }

 private:
  void Tick() {
    if (busy_) return;
    if (current_ >= steps_.size()) {
      timer_.stop();
      QCoreApplication::exit(failures == 0 ? 0 : 1);
      return;
    }
    if (clock_.elapsed() > 60000) {
      Check(false, "step \"" + steps_[current_].name + "\" came in time");
      timer_.stop();
      QCoreApplication::exit(2);
      return;
    }
    busy_ = true;
    const bool done = steps_[current_].done();
    busy_ = false;
    if (done) {
      ++current_;
      clock_.restart();
    }
  }

  std::vector<Step> steps_;
  std::size_t current_ = 0;
  bool busy_ = false;
  QTimer timer_;
  QElapsedTimer clock_;
};

// Waits a little once a window is up, so that it has been painted.
std::function<bool()> Settled(std::function<bool()> ready, std::function<void()> then) {
  auto since = std::make_shared<QElapsedTimer>();
  return [=] {
    if (!ready()) {
      since->invalidate();
      return false;
    }
    if (!since->isValid()) since->start();
    if (since->elapsed() < 600) return false;
    then();
    return true;
  };
}

std::vector<Tour::Step> Steps() {
  MainWindow& main = *mainWindow;
  return {
      {"the main window is shown",
       Settled([&] { return main.isVisible(); },
               [&] {
                 Part<QTabWidget>("PageControl1")->setCurrentWidget(Part<QWidget>("TabSheetRun"));
                 QTimer::singleShot(0, &main, [&] { main.Run().BitBtnAssignAnalyClick(); });
               })},
      {"the analysis ends with its box", Settled(
                                             [] {
                                               auto* box =
                                                   qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                                               return box && box->isVisible() && box->windowTitle() == "分析结束";
                                             },
                                             [] {
                                               auto* box =
                                                   qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                                               const QImage screen = Screen();
                                               Save(screen.copy(ScreenRect(box).adjusted(-20, -20, 20, 20)), "box.png");
                                               CheckShows(screen, box->button(QMessageBox::Ok), "确定", "OK");
                                               box->button(QMessageBox::Ok)->click();
                                             })},
      {"the main window after the analysis",
       Settled([&] { return !main.RunInProgress() && !QApplication::activeModalWidget(); },
               [&] {
                 const QImage screen = Screen();
                 Save(screen.copy(ScreenRect(&main)), "main.png");
                 Check(Part<QPlainTextEdit>("Memo1")->toPlainText().contains("生成如下日期的分析数据:2026/11/02"),
                       "the run's log names the analysed day");
                 QTimer::singleShot(0, &main, [&] { main.Btn_ExitClick(); });
               })},
      {"the exit question", Settled([] { return OpenBox("确认退出系统吗？") != nullptr; },
                                    [] {
                                      QMessageBox* box = OpenBox("确认退出系统吗？");
                                      const QImage screen = Screen();
                                      Save(screen.copy(ScreenRect(box).adjusted(-20, -20, 20, 20)), "question.png");
                                      CheckShows(screen, box->button(QMessageBox::Yes), "是", "Yes");
                                      CheckShows(screen, box->button(QMessageBox::No), "否", "No");
                                      box->button(QMessageBox::No)->click();
                                    })},
      {"the calendar popup opens",
       [&] {
         if (QApplication::activeModalWidget()) return false;
         Part<QTabWidget>("PageControl1")->setCurrentWidget(Part<QWidget>("TabSheet3"));
         Part<QDateEdit>("DateTimePicker4")->setDate(QDate(2026, 12, 1));
         // A press on the picker's arrow, as the user opens it.
         QDateEdit* picker = Part<QDateEdit>("DateTimePicker4");
         const QPoint arrow(picker->width() - 6, picker->height() / 2);
         QMouseEvent press(QEvent::MouseButtonPress, arrow, picker->mapToGlobal(arrow), Qt::LeftButton,
                           Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(picker, &press);
         return true;
       }},
      {"the calendar popup", Settled([&] { return Part<QDateEdit>("DateTimePicker4")->calendarWidget()->isVisible(); },
                                     [&] {
                                       QCalendarWidget* calendar = Part<QDateEdit>("DateTimePicker4")->calendarWidget();
                                       const QImage screen = Screen();
                                       Save(screen.copy(ScreenRect(calendar->window())
                                                            .united(ScreenRect(Part<QDateEdit>("DateTimePicker4")))
                                                            .adjusted(-20, -20, 20, 20)),
                                            "calendar.png");
                                       auto* month = calendar->findChild<QToolButton*>("qt_calendar_monthbutton");
                                       auto* days = calendar->findChild<QTableView*>("qt_calendar_calendarview");
                                       Check(month && days, "the calendar has its month button and its day table");
                                       if (month) CheckShows(screen, month, "十二月", "December");
                                       if (days) CheckShows(screen, days, "周一", "Mon");
                                       calendar->window()->hide();
                                     })},
      {"the report window opens on the analysed day",
       [&] {
         if (QApplication::activeModalWidget()) return false;
         Part<QTabWidget>("PageControl1")->setCurrentWidget(Part<QWidget>("TabSheet3"));
         QTimer::singleShot(0, &main, [&] { main.Query().SpeedButton1Click(); });
         return true;
       }},
      {"a row of the summary is selected",
       Settled([] { return reportWindow->isVisible() && reportWindow->ListView1->RowCount() > 0; },
               [] {
                 ReportList* list = reportWindow->ListView1;
                 int row = 0;
                 for (int i = 0; i < list->RowCount(); ++i)
                   if (list->Text(i, 0).trimmed() == "浏览数") row = i;
                 list->setFocus();
                 list->SetCurrentRow(row);
               })},
      {"the report window with its selected row and its date boxes",
       Settled([] { return reportWindow->ListView1->CurrentRow() >= 0; },
               [] {
                 ReportWindow& v = *reportWindow;
                 const QImage screen = Screen();
                 Save(screen.copy(ScreenRect(&v)), "report_day.png");
                 Save(screen.copy(ScreenRect(v.GroupBox1).adjusted(-4, -4, 4, 4)), "report_dates.png");
                 const int row = v.ListView1->CurrentRow();
                 const QRect rowRect(v.ListView1->viewport()->mapToGlobal(v.ListView1->RowRect(row).topLeft()),
                                     v.ListView1->RowRect(row).size());
                 Check(v.ListView1->Text(row, 0).trimmed() == "浏览数", "the selected row is 浏览数");
                 for (int c = 0; c < 3; ++c)
                   CheckFinds(screen, rowRect, v.ListView1->Text(row, c).trimmed(), v.ListView1->font(), "the selected row");
                 Check(v.ComboBox1->currentIndex() == 0, "the report is a day report");
                 const QString day = v.ComboBox2->currentText() + "/" + v.ComboBox3->currentText() + "/" +
                                     v.ComboBox4->currentText();
                 Check(day.size() == 10, "the date boxes hold a whole day (" + day.toStdString() + ")");
                 for (QComboBox* box : {v.ComboBox2, v.ComboBox3, v.ComboBox4})
                   CheckFinds(screen, ScreenRect(box), box->currentText(), box->font(), "the date box");
                 // A month of a busy site: over a million raw records.
                 programDatabase->DatabaseKovra.Exec(
                     "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000000)"
                     " insert into dayvisitorrcd select v.* from dayvisitorrcd v, n"
                     " where v.rowid = (select min(rowid) from dayvisitorrcd)");
                 v.ComboBox1->setCurrentIndex(1);
                 v.ComboBox1Click();
                 v.SpeedButton1Click();
                 v.TreeView1->setCurrentItem(ReportTreeNode(v.TreeView1, kRawRecordReport));
               })},
      {"the raw records of the month and their paging bar",
       Settled(
           [] { return reportWindow->reportIndex == kRawRecordReport && reportWindow->Label20->text().size() >= 7; },
           [] {
             ReportWindow& v = *reportWindow;
             const QImage screen = Screen();
             Save(screen.copy(ScreenRect(&v)), "report_month_raw.png");
             Save(screen.copy(ScreenRect(v.Panel6).adjusted(-4, -4, 4, 4)), "report_paging.png");
             Check(v.bblx->text() == "月", "the raw records are of a month");
             const QRect bar = ScreenRect(v.Panel6);
             for (const QString& text : {QString("当前页："), QString("总页数："), v.zys->text(),
                                         QString("每页记录数："), QString("记录总数："), v.Label20->text()})
               CheckFinds(screen, bar, text, v.Panel6->font(), "the paging bar");
             v.reject();
           })},
  };
}

}  // namespace
}  // namespace kovra

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::cerr << "usage: kovra_screen_tour OUTPUT_FOLDER" << std::endl;
    return 2;
  }
  kovra::outFolder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(kovra::outFolder);
  kovra::SetUpApplication(app);
  // The log source dialog picks the demonstration log at once; every box is shown for real.
  kovra::SetModalResponder([](QDialog& dialog) {
    if (&dialog != kovra::logSourceDialog) return dialog.exec();
    kovra::logSourceDialog->FormShow();
    auto found = kovra::logSourceDialog->FileListBox1->findItems("ex261102.log", Qt::MatchExactly);
    if (!found.isEmpty()) found[0]->setSelected(true);
    kovra::logSourceDialog->BitBtn2Click();
    return dialog.result();
  });
  int result = 2;
  if (kovra::StartKovra()) {
    kovra::Tour tour(kovra::Steps());
    result = app.exec();
  }
  kovra::DestroyProgramWindows();
  return result == 0 && kovra::failures == 0 ? 0 : 1;
}
