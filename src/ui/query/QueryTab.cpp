/*
 * Turns the report chosen in the tree and a day, month or period into labels on the shared report
 * window, then runs that window modally; the same three date groups also delete analysed data. The
 * date lists are read for currentCenterId and narrow from year to month to day, so LoadDateCombos
 * has to run again once the site or its data changes. A query goes through ChooseReport and
 * WriteReportLabels before ShowReportView. A deletion is handed to the frame, and its completion
 * callback tells the user and reloads the lists.
 */
#include "ui/query/QueryTab.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "engine/ProgramDatabase.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "reports/AnalysedDays.h"
#include "sites/AnalysedData.h"
#include "sites/CompactionThread.h"
#include "ui/ObjectNames.h"
#include "ui/QtText.h"
#include "ui/main/CurrentSite.h"
#include "ui/DatePicker.h"
#include "reports/ReportCatalog.h"
#include "ui/reports/ReportTreeView.h"
#include "ui/main/TabFrame.h"
#include "ui/reports/ReportWindow.h"

namespace kovra {
namespace {

// Stands in bb until the tree selection first changes. ChooseReport compares against it, so the
// label and that test must share this constant.
constexpr const char* kNoReportChosen = "xxxxxx";

QDateEdit* NewDatePicker(QWidget* parent) {
  auto* picker = new QDateEdit(parent);
  picker->setCalendarPopup(true);
  picker->setDisplayFormat("yyyy/MM/dd");
  return picker;
}


// Adds the values and selects the last; false when there were none.
bool FillCombo(QComboBox* combo, const std::vector<std::string>& values) {
  // Appends without clearing, so callers empty the combo first; otherwise the old dates would stay
  // above the new ones.
  for (const std::string& v : values) combo->addItem(Q(v));
  if (values.empty()) return false;
  // Selecting from code does not emit activated, so the caller has to load the dependent list
  // itself.
  combo->setCurrentIndex(combo->count() - 1);
  return true;
}

// The question names currentSiteName while the callers delete by currentCenterId, so both globals
// must describe the same site when this is asked.
bool AskDeleteAnalysed(const std::string& what, QWidget* parent) {
  return ShowMessageBox("确认要删除" + currentSiteName + what + "的所有分析数据吗？", "删除分析结果...",
                        BoxIcon::Question, kBoxYes | kBoxNo, parent) == kBoxYes;
}

void RefuseDates(const char* text, QWidget* parent) {
  ShowMessageBox(text, "错误", BoxIcon::Information, kBoxOk, parent);
}

void RefuseQuery(const char* text, QWidget* parent) {
  ShowMessageBox(text, "错误", BoxIcon::Information, kBoxOk, parent);
}

// The labels of the report window that every query writes, in this order.
void WriteReportLabels(const char* kind, const std::string& reportName, const std::string& start,
                       const std::string& end, const char* caption, const std::string& dateShown) {
  // Dereferenced without a test: callers get here only after ChooseReport returned true, which
  // means the window exists.
  ReportWindow& v = *reportWindow;
  v.bblx->setText(kind);
  v.bbmc->setText(Q(reportName));
  v.ksrq->setText(Q(start));
  v.jsrq->setText(Q(end));
  v.wz->setText(Q(currentSiteName));
  v.wzym->setText(Q(currentCenterId));
  v.setWindowTitle(caption);
  // The readable form of the date, which may differ from the bounds above: a month shows as
  // 2024年05月 while ksrq and jsrq hold 2024/05/01 and 2024/05/31.
  v.nn->setText(Q(dateShown));
}

}  // namespace

// Builds the report tree on the left and the date groups on the right, and connects the signals
// last, so that filling the tree triggers no handler. The frame is kept by reference and must
// outlive the tab; the widgets belong to their Qt parents.
QueryTab::QueryTab(TabFrame& frame, QWidget* parent) : QWidget(parent), frame_(frame) {
  QWidget* tab = this;
  auto* layout = new QHBoxLayout(tab);

  auto* reports = new QGroupBox("查询报表", tab);
  auto* reportsLayout = new QVBoxLayout(reports);
  auto* chosen = new QHBoxLayout;
  chosen->addWidget(new QLabel("选择分析报表：", reports));
  bb = new QLabel(kNoReportChosen, reports);
  chosen->addWidget(bb, 1);
  reportsLayout->addLayout(chosen);
  TreeView1 = new QTreeWidget(reports);
  TreeView1->setHeaderHidden(true);
  TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FillReportTree(TreeView1);
  // Starts with no report current. Nothing is connected yet, so bb keeps its placeholder and the
  // first query falls back to the summary report.
  TreeView1->setCurrentItem(nullptr);
  reportsLayout->addWidget(TreeView1, 1);
  layout->addWidget(reports, 2);

  auto* right = new QVBoxLayout;
  auto* day = new QGroupBox("选择日报表日期（列表中为已有分析数据的日期）", tab);
  auto* dayLayout = new QHBoxLayout(day);
  ComboBox2 = new QComboBox(day);
  ComboBox3 = new QComboBox(day);
  ComboBox4 = new QComboBox(day);
  dayLayout->addWidget(ComboBox2);
  dayLayout->addWidget(new QLabel("年", day));
  dayLayout->addWidget(ComboBox3);
  dayLayout->addWidget(new QLabel("月", day));
  dayLayout->addWidget(ComboBox4);
  dayLayout->addWidget(new QLabel("日", day));
  dayLayout->addStretch(1);
  SpeedButton1 = new QPushButton("查询", day);
  SpeedButton3 = new QPushButton("删除", day);
  dayLayout->addWidget(SpeedButton1);
  dayLayout->addWidget(SpeedButton3);
  right->addWidget(day);

  auto* month = new QGroupBox("选择月报表日期（列表中为已有分析数据的月份）", tab);
  auto* monthLayout = new QHBoxLayout(month);
  ComboBox5 = new QComboBox(month);
  ComboBox6 = new QComboBox(month);
  monthLayout->addWidget(ComboBox5);
  monthLayout->addWidget(new QLabel("年", month));
  monthLayout->addWidget(ComboBox6);
  monthLayout->addWidget(new QLabel("月", month));
  monthLayout->addStretch(1);
  SpeedButton4 = new QPushButton("查询", month);
  SpeedButton9 = new QPushButton("删除", month);
  monthLayout->addWidget(SpeedButton4);
  monthLayout->addWidget(SpeedButton9);
  right->addWidget(month);

  auto* period = new QGroupBox("查询任意时间段报表", tab);
  auto* periodLayout = new QHBoxLayout(period);
  DateTimePicker4 = NewDatePicker(period);
  DateTimePicker5 = NewDatePicker(period);
  periodLayout->addWidget(new QLabel("开始日期：", period));
  periodLayout->addWidget(DateTimePicker4);
  periodLayout->addWidget(new QLabel("结束日期：", period));
  periodLayout->addWidget(DateTimePicker5);
  periodLayout->addStretch(1);
  SpeedButton8 = new QPushButton("查询", period);
  SpeedButton10 = new QPushButton("删除", period);
  periodLayout->addWidget(SpeedButton8);
  periodLayout->addWidget(SpeedButton10);
  right->addWidget(period);

  auto* hints = new QGroupBox("操作提示", tab);
  auto* hintsLayout = new QVBoxLayout(hints);
  // A label takes no more room than its lines, so all three show in the window's height.
  auto* memo = new QLabel(
      "1、在左边的报表树中选择要查询的报表；\n"
      "2、选择日期（列表中只有已分析过的日期和月份），或选择任意时间段；\n"
      "3、点击相应的“查询”按钮打开报表，点击“删除”按钮删除所选日期的分析数据。",
      hints);
  memo->setObjectName("QueryHints");
  memo->setWordWrap(true);
  memo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  memo->setTextInteractionFlags(Qt::TextSelectableByMouse);
  hintsLayout->addWidget(memo);
  right->addWidget(hints, 1);
  // Compact groups leave the hints the height of their three lines.
  right->setSpacing(2);
  // The casts give the list one element type; the horizontal and vertical layout pointers would
  // not deduce to a common one.
  for (QLayout* group : {static_cast<QLayout*>(dayLayout), static_cast<QLayout*>(monthLayout),
                         static_cast<QLayout*>(periodLayout), static_cast<QLayout*>(hintsLayout)})
    group->setContentsMargins(9, 3, 9, 3);
  layout->addLayout(right, 3);

  connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { TreeView1Change(); });
  // A double click acts as the day query. On a category it therefore opens the summary report, as
  // ChooseReport replaces the selection.
  connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { SpeedButton1Click(); });
  connect(SpeedButton1, &QPushButton::clicked, this, &QueryTab::SpeedButton1Click);
  connect(SpeedButton4, &QPushButton::clicked, this, &QueryTab::SpeedButton4Click);
  connect(SpeedButton8, &QPushButton::clicked, this, &QueryTab::SpeedButton8Click);
  connect(SpeedButton3, &QPushButton::clicked, this, &QueryTab::SpeedButton3Click);
  connect(SpeedButton9, &QPushButton::clicked, this, &QueryTab::SpeedButton9Click);
  connect(SpeedButton10, &QPushButton::clicked, this, &QueryTab::SpeedButton10Click);
  // Only the user's choice cascades; filling the lists from code does not.
  connect(ComboBox2, &QComboBox::activated, this, &QueryTab::ComboBox2Change);
  connect(ComboBox3, &QComboBox::activated, this, &QueryTab::ComboBox3Change);
  // ComboBox4 and ComboBox6 end their chains, so a choice in them has nothing to reload.
  connect(ComboBox5, &QComboBox::activated, this, &QueryTab::ComboBox5Change);
  NameObjects({{bb, "bb"}, {TreeView1, "TreeView1"}, {ComboBox2, "ComboBox2"}, {ComboBox3, "ComboBox3"},
               {ComboBox4, "ComboBox4"}, {ComboBox5, "ComboBox5"}, {ComboBox6, "ComboBox6"},
               {DateTimePicker4, "DateTimePicker4"}, {DateTimePicker5, "DateTimePicker5"},
               {SpeedButton1, "SpeedButton1"}, {SpeedButton3, "SpeedButton3"}, {SpeedButton4, "SpeedButton4"},
               {SpeedButton9, "SpeedButton9"}, {SpeedButton8, "SpeedButton8"}, {SpeedButton10, "SpeedButton10"}});
}

// Touches the delete buttons alone; queries and date lists stay usable while deletion is off.
void QueryTab::SetDeletionEnabled(bool enabled) {
  for (QWidget* widget : {SpeedButton3, SpeedButton9, SpeedButton10}) widget->setEnabled(enabled);
}

// Empties all the lists before asking the database, so that a missing connection or a failed read
// leaves blanks, which the buttons refuse, rather than dates of the previous site.
void QueryTab::LoadDateCombos() {
  for (QComboBox* combo : {ComboBox2, ComboBox3, ComboBox4, ComboBox5, ComboBox6}) combo->clear();
  // Both pickers go back to yesterday on each reload, with or without a database, so a period the
  // user had set is lost, also after a deletion.
  const QDate yesterday = QDate::currentDate().addDays(-1);
  DateTimePicker4->setDate(yesterday);
  DateTimePicker5->setDate(yesterday);
  Database* db = ConnectedDatabase();
  if (!db) return;
  std::vector<std::string> years, months;
  try {
    years = AnalysedYears(*db, currentCenterId);
  } catch (const std::exception&) {
    return;
  }
  FillCombo(ComboBox5, years);
  if (!FillCombo(ComboBox2, years)) return;
  // Both groups have just selected the same last year, so one read of its months serves ComboBox3
  // and ComboBox6 alike.
  const std::string year = TextOf(ComboBox2);
  try {
    months = AnalysedMonths(*db, currentCenterId, year);
  } catch (const std::exception&) {
    // The years stay listed here while months and days remain empty, so a day or month query is
    // refused until a year is picked again and its months load.
    return;
  }
  FillCombo(ComboBox6, months);
  if (!FillCombo(ComboBox3, months)) return;
  FillDays(year, TextOf(ComboBox3));
}

// Expects the year and month as the combos show them. The old days go first, so no failure can
// leave days of another month on offer.
void QueryTab::FillDays(const std::string& year, const std::string& month) {
  ComboBox4->clear();
  Database* db = ConnectedDatabase();
  if (!db) return;
  try {
    // The days are read in full before the first one is added, so an exception leaves the list
    // empty and not half filled.
    FillCombo(ComboBox4, AnalysedDays(*db, currentCenterId, year, month));
  } catch (const std::exception&) {
  }
}

// Clears months and days together: were the days kept, an early return could pair a new year with
// days of the old one.
void QueryTab::ComboBox2Change() {
  ComboBox3->clear();
  ComboBox4->clear();
  Database* db = ConnectedDatabase();
  if (!db) return;
  try {
    // Selects the last month of the new year, whose days are then loaded below; with no months the
    // day list stays empty.
    if (!FillCombo(ComboBox3, AnalysedMonths(*db, currentCenterId, TextOf(ComboBox2)))) return;
  } catch (const std::exception&) {
    return;
  }
  FillDays(TextOf(ComboBox2), TextOf(ComboBox3));
}

void QueryTab::ComboBox3Change() { FillDays(TextOf(ComboBox2), TextOf(ComboBox3)); }

// The month group keeps its own year, so a change here leaves the day group as it was.
void QueryTab::ComboBox5Change() {
  ComboBox6->clear();
  Database* db = ConnectedDatabase();
  if (!db) return;
  try {
    FillCombo(ComboBox6, AnalysedMonths(*db, currentCenterId, TextOf(ComboBox5)));
  } catch (const std::exception&) {
  }
}

void QueryTab::TreeView1Change() {
  QTreeWidgetItem* node = TreeView1->currentItem();
  int index = ReportIndexOf(node);
  // The null test comes first, so the node is not read when nothing is selected. An empty bb later
  // tells ChooseReport to take the summary report.
  bb->setText(!node || IsReportCategory(index) ? QString() : node->text(0));
}

int QueryTab::SelectedReportIndex() const { return ReportIndexOf(TreeView1->currentItem()); }

// With no report chosen, or a category, the summary report is queried.
bool QueryTab::ChooseReport() {
  std::string name = Trim(bb->text().toStdString());
  bb->setText(Q(name));
  if (name.empty() || name == kNoReportChosen || IsReportCategory(SelectedReportIndex())) {
    {
      // The handler is kept from running on the signal and is called once by hand below, which
      // puts the summary report's name into bb.
      QSignalBlocker block(TreeView1);
      TreeView1->setCurrentItem(ReportTreeNode(TreeView1, kSummaryReport));
    }
    TreeView1Change();
  }
  // The selection and bb may already have changed when this returns false for want of a report
  // window.
  return reportWindow != nullptr;
}

void QueryTab::SpeedButton1Click() {
  if (!ChooseReport()) return;
  // Has to follow ChooseReport, which may have moved the selection this test reads.
  if (IsTrendReport(SelectedReportIndex())) {
    RefuseQuery("趋势分析没有日报表！...", this);
    return;
  }
  if (TextOf(ComboBox2).empty() || TextOf(ComboBox3).empty() || TextOf(ComboBox4).empty()) {
    RefuseQuery("查询日期不正确！...", this);
    return;
  }
  // Joins the combo texts unchanged: 2024, 05 and 09 give 2024/05/09, used as both start and end
  // of a one-day range.
  std::string date = TextOf(ComboBox2) + "/" + TextOf(ComboBox3) + "/" + TextOf(ComboBox4);
  WriteReportLabels("日", bb->text().toStdString(), date, date, "Kovra 分析报表--日报表", date);
  ShowReportView();
}

void QueryTab::SpeedButton4Click() {
  // Dates are tested before the report here, so a refused month query leaves the tree selection
  // alone; the day query may already have switched it to the summary report.
  if (TextOf(ComboBox5).empty() || TextOf(ComboBox6).empty()) {
    RefuseQuery("查询日期不正确！...", this);
    return;
  }
  if (!ChooseReport()) return;
  std::string y = TextOf(ComboBox5), m = TextOf(ComboBox6);
  // Day 31 closes the month whatever its length. February 2024 gives 2024/02/01 to 2024/02/31,
  // which is a bound in text order and not a calendar date, so it must not be parsed as one.
  WriteReportLabels("月", bb->text().toStdString(), y + "/" + m + "/01", y + "/" + m + "/31",
                    "Kovra 分析报表--月报表", y + "年" + m + "月");
  ShowReportView();
}

void QueryTab::SpeedButton8Click() {
  if (!ChooseReport()) return;
  std::string s = PickerDate(DateTimePicker4), e = PickerDate(DateTimePicker5);
  // Compares text, which agrees with date order only while PickerDate puts the year first and pads
  // with zeros: 2024/03/09 sorts before 2024/03/10. Equal dates pass as a one-day period.
  if (e < s) {
    RefuseQuery("结束日期不能早于开始日期！...", this);
    return;
  }
  WriteReportLabels("任意时间段", bb->text().toStdString(), s, e, "Kovra 分析报表--任意时间段报表", s + "--" + e);
  ShowReportView();
}

void QueryTab::ShowReportView() {
  if (!reportWindow) return;
  ReportWindow& v = *reportWindow;
  {
    // Filling the copy must not switch the site from the report window.
    QSignalBlocker block(v.ComboBox7);
    // Rebuilt at each opening, so the window's list follows sites added or removed since. The
    // index set below counts in the order of SiteNames.
    v.ComboBox7->clear();
    v.ComboBox7->addItems(frame_.SiteNames());
    v.ComboBox7->setCurrentIndex(frame_.SiteIndex());
  }
  QTreeWidgetItem* node = TreeView1->currentItem();
  // The report travels to the window as text: its index in bbindex and its tree caption in the
  // window's own bb.
  v.bbindex->setText(QString::number(ReportIndexOf(node)));
  v.bb->setText(node ? node->text(0) : QString());
  // Runs last because the window is modal: its labels, site list and report index must be in place
  // before it opens.
  RunModal(v);
}

void QueryTab::SpeedButton3Click() {
  std::string y = TextOf(ComboBox2), m = TextOf(ComboBox3), d = TextOf(ComboBox4);
  if (y.empty() || m.empty() || d.empty()) {
    RefuseDates("删除日期不正确！...", this);
    return;
  }
  std::string date = y + "/" + m + "/" + d;
  // Start and end are the same day, so the deletion covers just the date named in the question.
  if (AskDeleteAnalysed(date, this)) DeleteAnalysedData(currentCenterId, date, date);
}

void QueryTab::SpeedButton9Click() {
  std::string y = TextOf(ComboBox5), m = TextOf(ComboBox6);
  if (y.empty() || m.empty()) {
    RefuseDates("删除日期不正确！...", this);
    return;
  }
  // The question shows the month, while the deletion gets the same 01 to 31 bounds as the month
  // query, so it covers what that report covers.
  if (AskDeleteAnalysed(y + "年" + m + "月", this))
    DeleteAnalysedData(currentCenterId, y + "/" + m + "/01", y + "/" + m + "/31");
}

void QueryTab::SpeedButton10Click() {
  std::string s = PickerDate(DateTimePicker4), e = PickerDate(DateTimePicker5);
  // Stops a reversed period before the question is asked; a single day, with both pickers equal,
  // is accepted.
  if (e < s) {
    RefuseDates("结束日期不能早于开始日期！...", this);
    return;
  }
  if (AskDeleteAnalysed(s + "--" + e, this)) DeleteAnalysedData(currentCenterId, s, e);
}

// Does nothing while another deletion or compaction runs. The strings are captured by value
// because centerId refers to the global currentCenterId, and the work must keep the site it was
// asked for.
void QueryTab::DeleteAnalysedData(const std::string& centerId, const std::string& start, const std::string& end) {
  if (frame_.Compacting()) return;
  frame_.DeleteThenCompact(
      [centerId, start, end](Database& db) {
        DeleteAnalysedRange(db, centerId, start, end);
        // A range without rows also counts as deleted, since nothing DeleteAnalysedRange might
        // return is looked at.
        return true;
      },
      [this](const CompactionOutcome& outcome) {
        // The compaction note is added on success only; a deletion that went through is reported
        // as done whatever became of the compaction.
        if (outcome.deleted)
          ShowMessageBox("删除选定站点选定日期的报表数据完成！..." + CompactionNote(outcome.compaction, outcome.error),
                         "删除完成", BoxIcon::Information, kBoxOk, this);
        else
          ShowMessageBox("删除选定站点选定日期的报表数据失败，数据未作改动！...", "错误", BoxIcon::Critical, kBoxOk,
                         this);
        // Reloads after success and failure alike, so days that are gone leave the lists. The
        // callback uses this, so the tab must still exist when the frame calls it.
        LoadDateCombos();
      });
}

}  // namespace kovra
