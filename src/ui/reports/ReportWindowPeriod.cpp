// The report window's choice of period and site, and the request they make with the report in
// view: the date lists of the site's analysed days, the pickers, "确定", the site combo.
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <exception>
#include <utility>

#include "engine/DateText.h"
#include "engine/ProgramDatabase.h"
#include "platform/Database.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "reports/AnalysedDays.h"
#include "reports/BuildReport.h"
#include "reports/ReportPeriod.h"
#include "ui/BusyCursor.h"
#include "ui/DatePicker.h"
#include "ui/QtText.h"
#include "ui/reports/ReportWindow.h"

namespace kovra {

namespace {

constexpr const char* kSiteNoticeCaption = "Kovra提示信息";

// Adds the values and selects the last; false when there were none.
bool FillCombo(QComboBox* combo, const std::vector<std::string>& values) {
  for (const std::string& v : values) combo->addItem(Q(v));
  if (values.empty()) return false;
  combo->setCurrentIndex(combo->count() - 1);
  return true;
}

QDateEdit* NewDatePicker(QWidget* parent) {
  auto* picker = new QDateEdit(parent);
  picker->setCalendarPopup(true);
  picker->setDisplayFormat("yyyy/MM/dd");
  return picker;
}

// Sets the picker to the day of a label's text; a text that holds no day leaves it alone.
void SetPickerDay(QDateEdit* picker, const std::string& text) {
  CivilTime day;
  if (DayOfText(text, day)) picker->setDate(QDate(day.year, day.month, day.day));
}

}  // namespace

void ReportWindow::BuildPeriodChoice() {
  GroupBox1 = new QGroupBox("选择查询日期", this);
  GroupBox1->setGeometry(3, 236, 236, 134);
  auto* dates = new QGridLayout(GroupBox1);
  Label1 = new QLabel("查询类型：", GroupBox1);
  ComboBox1 = new QComboBox(GroupBox1);
  ComboBox1->addItems({"日报表", "月报表", "时间段报表"});
  Label2 = new QLabel("报表日期：", GroupBox1);
  ComboBox2 = new QComboBox(GroupBox1);
  Label3 = new QLabel("年", GroupBox1);
  ComboBox3 = new QComboBox(GroupBox1);
  Label13 = new QLabel("月", GroupBox1);
  ComboBox4 = new QComboBox(GroupBox1);
  Label14 = new QLabel("日", GroupBox1);
  DateTimePicker2 = NewDatePicker(GroupBox1);
  Label12 = new QLabel("结束日期：", GroupBox1);
  DateTimePicker5 = NewDatePicker(GroupBox1);
  SpeedButton1 = new QPushButton("确定", GroupBox1);
  SpeedButton1->setToolTip("更改查询日期");
  // The year, month and day boxes take a row of their own under their label: beside it they
  // were squeezed below their digits. Each box keeps room for its longest entry.
  ComboBox2->setMinimumContentsLength(4);
  ComboBox3->setMinimumContentsLength(2);
  ComboBox4->setMinimumContentsLength(2);
  for (QComboBox* combo : {ComboBox2, ComboBox3, ComboBox4})
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  auto* ymd = new QHBoxLayout;
  ymd->setSpacing(2);
  for (QWidget* w : std::initializer_list<QWidget*>{ComboBox2, Label3, ComboBox3, Label13, ComboBox4, Label14})
    ymd->addWidget(w);
  ymd->addStretch(1);
  dates->setVerticalSpacing(3);
  dates->addWidget(Label1, 0, 0);
  dates->addWidget(ComboBox1, 0, 1);
  dates->addWidget(Label2, 1, 0);
  dates->addWidget(DateTimePicker2, 1, 1);
  // A day or a month shows the boxes in this row; a period its end day.
  dates->addLayout(ymd, 2, 0, 1, 2);
  dates->addWidget(Label12, 2, 0);
  dates->addWidget(DateTimePicker5, 2, 1);
  dates->addWidget(SpeedButton1, 3, 1, Qt::AlignRight);
}

void ReportWindow::MakeSiteReportFolder() { MakeReportFolder(ReportFolderOf(UserDataFolder(), TextOf(wz))); }

void ReportWindow::FillDateLists() {
  for (QComboBox* combo : {ComboBox2, ComboBox3, ComboBox4}) combo->clear();
  const QDate yesterday = QDate::currentDate().addDays(-1);
  DateTimePicker2->setDate(yesterday);
  DateTimePicker5->setDate(yesterday);
  Database* db = ConnectedDatabase();
  if (!db) return;
  try {
    if (!FillCombo(ComboBox2, AnalysedYears(*db, reportCenterId))) return;
  } catch (const std::exception&) {
    return;
  }
  FillMonths(TextOf(ComboBox2));
}

// Fills the months of the year and the days of its last month, each list at its last entry.
void ReportWindow::FillMonths(const std::string& year) {
  Database* db = ConnectedDatabase();
  if (!db) return;
  try {
    if (!FillCombo(ComboBox3, AnalysedMonths(*db, reportCenterId, year))) return;
  } catch (const std::exception&) {
    return;
  }
  FillDays(year, TextOf(ComboBox3));
}

void ReportWindow::FillDays(const std::string& year, const std::string& month) {
  Database* db = ConnectedDatabase();
  if (!db) return;
  try {
    FillCombo(ComboBox4, AnalysedDays(*db, reportCenterId, year, month));
  } catch (const std::exception&) {
  }
}

// The lists filled afresh stand at the newest day; a day or month report shows its own day
// or month in them instead, so that "确定" as they stand asks for the report in view. A date
// the lists do not hold (no page views that day) leaves them at the newest.
void ReportWindow::SelectReportDate() {
  const std::string kind = TextOf(bblx), start = TextOf(ksrq);
  const bool day = kind == kDayKind;
  if ((!day && kind != kMonthKind) || start.size() < 10 || start[4] != '/' || start[7] != '/') return;
  const std::string year = start.substr(0, 4), month = start.substr(5, 2), dayOfMonth = start.substr(8, 2);
  const int yearAt = ComboBox2->findText(Q(year));
  Database* db = ConnectedDatabase();
  if (yearAt < 0 || !db) return;
  std::vector<std::string> months, days;
  try {
    months = AnalysedMonths(*db, reportCenterId, year);
    days = AnalysedDays(*db, reportCenterId, year, month);
  } catch (const std::exception&) {
    return;
  }
  const auto at = [](const std::vector<std::string>& values, const std::string& value) {
    return int(std::find(values.begin(), values.end(), value) - values.begin());
  };
  const int monthAt = at(months, month), dayAt = at(days, dayOfMonth);
  if (monthAt == int(months.size()) || (day && dayAt == int(days.size()))) return;
  ComboBox2->setCurrentIndex(yearAt);
  ComboBox3->clear();
  ComboBox4->clear();
  FillCombo(ComboBox3, months);
  ComboBox3->setCurrentIndex(monthAt);
  FillCombo(ComboBox4, days);
  if (day) ComboBox4->setCurrentIndex(dayAt);
}

void ReportWindow::SetPeriodControlsForKind(const std::string& kind) {
  if (kind == kDayKind)
    SetPeriodControls(0);
  else if (kind == kMonthKind)
    SetPeriodControls(1);
  else if (kind == kPeriodKind)
    SetPeriodControls(2);
}

void ReportWindow::SetPeriodControls(int position) {
  {
    QSignalBlocker block(ComboBox1);
    ComboBox1->setCurrentIndex(position);
  }
  const bool period = position == 2;
  Label2->setText(period ? "开始日期：" : "报表日期：");
  Label2->show();
  for (QWidget* w : std::initializer_list<QWidget*>{ComboBox2, Label3, ComboBox3, Label13}) w->setVisible(!period);
  for (QWidget* w : std::initializer_list<QWidget*>{ComboBox4, Label14}) w->setVisible(position == 0);
  for (QWidget* w : std::initializer_list<QWidget*>{DateTimePicker2, DateTimePicker5, Label12}) w->setVisible(period);
  if (period) {
    SetPickerDay(DateTimePicker2, TextOf(ksrq));
    SetPickerDay(DateTimePicker5, TextOf(jsrq));
  }
}

void ReportWindow::ComboBox1Click() {
  FillDateLists();
  SetPeriodControls(ComboBox1->currentIndex());
}

void ReportWindow::ComboBox2Change() {
  ComboBox3->clear();
  ComboBox4->clear();
  FillMonths(TextOf(ComboBox2));
}

void ReportWindow::ComboBox3Change() {
  ComboBox4->clear();
  FillDays(TextOf(ComboBox2), TextOf(ComboBox3));
}

void ReportWindow::SpeedButton1Click() {
  ReportPeriod period;
  const std::string year = TextOf(ComboBox2), month = TextOf(ComboBox3), day = TextOf(ComboBox4);
  auto refuse = [this](const char* text) { ShowMessageBox(text, "错误", BoxIcon::Information, kBoxOk, this); };
  switch (ComboBox1->currentIndex()) {
    case 0:
      if (year.empty() || month.empty() || day.empty()) return refuse("查询日期不正确！...");
      period = DayPeriod(year + "/" + month + "/" + day);
      break;
    case 1:
      if (year.empty() || month.empty()) return refuse("查询日期不正确！...");
      period = MonthPeriod(year, month);
      break;
    case 2: {
      const std::string start = PickerDate(DateTimePicker2), end = PickerDate(DateTimePicker5);
      if (end < start) return refuse("结束日期不能早于开始日期！...");
      period = RangePeriod(start, end);
      break;
    }
    default: return;
  }
  // A refused report leaves the labels as they were, so they go on describing what is shown.
  ReportRequest wanted = CurrentRequest();
  wanted.kind = period.kind;
  if (const std::string refusal = ReportRefusal(wanted); !refusal.empty()) return refuse(refusal.c_str());
  bblx->setText(Q(period.kind));
  ksrq->setText(Q(period.start));
  jsrq->setText(Q(period.end));
  setWindowTitle(Q(period.caption));
  nn->setText(Q(period.shown));
  PrepareReport();
}

void ReportWindow::ComboBox7Change() {
  if (!siteSwitcher_.switchTo) return;
  const int previous = siteSwitcher_.currentIndex ? siteSwitcher_.currentIndex() : -1;
  if (!siteSwitcher_.switchTo(ComboBox7->currentIndex())) {
    QSignalBlocker block(ComboBox7);
    ComboBox7->setCurrentIndex(previous);
    return;
  }
  const std::string id = siteSwitcher_.currentId ? siteSwitcher_.currentId() : std::string();
  Database* db = ConnectedDatabase();
  // A failing check counts as data found.
  bool hasDays = true;
  try {
    if (db) hasDays = HasAnalysedDays(*db, id);
  } catch (const std::exception&) {
  }
  if (!hasDays) {
    ShowMessageBox("所选择网站目前还没有任何分析数据...", kSiteNoticeCaption, BoxIcon::Information, kBoxOk, this);
    RestoreSite(previous);
    return;
  }
  const std::string kind = TextOf(bblx), start = TextOf(ksrq), end = TextOf(jsrq);
  const bool day = kind == kDayKind;
  bool hasPeriod = true;
  try {
    if (db) hasPeriod = HasAnalysedDaysIn(*db, id, start, day ? start : end);
  } catch (const std::exception&) {
  }
  bool toLatest = false;
  if (!hasPeriod) {
    const std::string question = day ? "所选择网站" + start + "没有分析数据，是否查看最新日期的分析数据？"
                                     : "所选择网站在" + start + "到" + end + "没有分析数据，是否查看最新日期的分析数据？";
    if (ShowMessageBox(question, kSiteNoticeCaption, BoxIcon::Question, kBoxYes | kBoxNo, this) != kBoxYes) {
      RestoreSite(previous);
      return;
    }
    toLatest = true;
  }
  wz->setText(Q(siteSwitcher_.currentName ? siteSwitcher_.currentName() : std::string()));
  wzym->setText(Q(id));
  reportCenterId = Trim(id);
  MakeSiteReportFolder();
  FillDateLists();
  SetPeriodControlsForKind(kind);
  if (!toLatest) {
    SelectReportDate();
    BuildReport();
    return;
  }
  // The old period of this site was just found empty: a period moves both pickers to the
  // site's latest analysed day; a day or a month takes the lists' latest entries.
  if (ComboBox1->currentIndex() == 2 && db) {
    std::string latest;
    try {
      latest = LatestAnalysedDay(*db, reportCenterId);
    } catch (const std::exception&) {
    }
    SetPickerDay(DateTimePicker2, latest);
    SetPickerDay(DateTimePicker5, latest);
  }
  SpeedButton1Click();
}

void ReportWindow::RestoreSite(int position) {
  {
    QSignalBlocker block(ComboBox7);
    ComboBox7->setCurrentIndex(position);
  }
  if (position >= 0) siteSwitcher_.switchTo(position);
}

ReportRequest ReportWindow::CurrentRequest() const {
  ReportRequest r;
  r.kind = TextOf(bblx);
  r.start = TextOf(ksrq);
  r.end = TextOf(jsrq);
  r.centerId = reportCenterId;
  r.siteName = TextOf(wz);
  r.index = reportIndex;
  r.reportFolder = ReportFolderOf(UserDataFolder(), r.siteName);
  r.filters = rawFilters_;
  r.page = rawPage_;
  r.knownCount = rawPage_ > 1 ? rawCount_ : -1;
  return r;
}

void ReportWindow::RunCurrentRequest() {
  const ReportRequest request = CurrentRequest();
  freedPages_.emplace(-1);  // until ApplyTable has filled the list, or this returns
  struct LetGo {
    std::optional<FreedPagesHold>& hold;
    ~LetGo() { hold.reset(); }
  } letGo{freedPages_};
  ReportTable table;
  {
    const BusyCursor busy;
    if (reportSource_) {
      table = reportSource_(request);
    } else if (Database* db = ConnectedDatabase()) {
      table = kovra::BuildReport(*db, request);
    } else {
      return;
    }
  }
  ApplyTable(std::move(table));
}

}  // namespace kovra
