// The report window laid out for the report in view from its catalog node: the areas shown,
// the button bar's places and captions, the row menus' items, the list's columns.
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QTreeWidget>

#include "platform/Services.h"
#include "reports/BuildReport.h"
#include "reports/ReportCatalog.h"
#include "ui/QtText.h"
#include "ui/reports/ReportList.h"
#include "ui/reports/ReportTreeView.h"
#include "ui/reports/ReportWindow.h"

namespace kovra {

namespace {

constexpr const char* kSummaryHint = "    单击选择具体统计项目查看统计项说明";
constexpr const char* kUrlCaption = "显示访问网页";

// The left and width are only starting values. PrepareReport replaces them from the bar layout but
// passes the present y and height back in, so the 30 and 30 given here hold for every report.
QPushButton* NewBarButton(const char* caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setGeometry(0, 30, 90, 30);
  return button;
}

}  // namespace

void ReportWindow::BuildButtonBar() {
  // The button bar: places are set per report from the catalog's bar layouts.
  GroupBox2 = new QGroupBox(this);
  GroupBox2->setGeometry(3, 468, 844, 88);
  Label6 = NewHelpLink(GroupBox2);
  Label6->setGeometry(6, 36, 158, 20);
  BitBtn11 = NewBarButton("网页定义", GroupBox2);
  BitBtn9 = NewBarButton(kUrlCaption, GroupBox2);
  BitBtn8 = NewBarButton(kUrlCaption, GroupBox2);
  BitBtn7 = NewBarButton(kUrlCaption, GroupBox2);
  BitBtn5 = NewBarButton("网页时段", GroupBox2);
  BitBtn4 = NewBarButton("网页地区", GroupBox2);
  BitBtn6 = NewBarButton("", GroupBox2);
  BitBtn3 = NewBarButton("HTML显示", GroupBox2);
  BitBtn2 = NewBarButton("Excel格式", GroupBox2);
  BitBtn2->setToolTip("导出Excel报表");
  BitBtn1 = NewBarButton("退出", GroupBox2);
  BitBtn1->setToolTip("退出查询");
  // The list skips 10 because BarButton returns null for it, and the result is dereferenced here
  // without a test. The search button BitBtn10 belongs to the raw record filters.
  for (int number : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11}) BarButton(number)->setObjectName(Q("BitBtn" + std::to_string(number)));
  for (QPushButton* b : {BitBtn4, BitBtn5, BitBtn6, BitBtn7, BitBtn8, BitBtn9, BitBtn11}) b->hide();

  PopupMenu1 = new QMenu(this);
  N1 = PopupMenu1->addAction(kUrlCaption);
  URL1 = PopupMenu1->addAction("显示来源URL");
  N2 = PopupMenu1->addAction("网页定义");
  PopupMenu2 = new QMenu(this);
  N4 = PopupMenu2->addAction("");
  N5 = PopupMenu2->addAction("");
  N6 = PopupMenu2->addAction("");
  N7 = PopupMenu2->addAction("");
  N8 = PopupMenu2->addAction("");
  N9 = PopupMenu2->addAction("");
  N11 = PopupMenu2->addAction("");
  // PopupAction's result is used unchecked, here and in PrepareReport, so each index below
  // kPopupItemCount needs its own case there.
  for (int item = 0; item < kPopupItemCount; ++item) PopupAction(item)->setVisible(false);
}

// Maps a catalog button number to its widget. Number 10 and numbers outside 1 to 11 give null, so
// a caller that runs through a whole range has to test the result.
QPushButton* ReportWindow::BarButton(int number) const {
  switch (number) {
    case 1: return BitBtn1;
    case 2: return BitBtn2;
    case 3: return BitBtn3;
    case 4: return BitBtn4;
    case 5: return BitBtn5;
    case 6: return BitBtn6;
    case 7: return BitBtn7;
    case 8: return BitBtn8;
    case 9: return BitBtn9;
    case 11: return BitBtn11;
    default: return nullptr;
  }
}

QAction* ReportWindow::PopupAction(int item) const {
  switch (item) {
    case kN4: return N4;
    case kN5: return N5;
    case kN6: return N6;
    case kN7: return N7;
    case kN8: return N8;
    case kN9: return N9;
    case kN11: return N11;
    default: return nullptr;
  }
}

// Handles a move in the tree. A report is first checked against the present site and period, and
// becomes the current one only when it is not refused. A category only changes the heading and the
// introduction, and reportIndex keeps its value.
void ReportWindow::TreeView1Change() {
  QTreeWidgetItem* node = TreeView1->currentItem();
  const int index = ReportIndexOf(node);
  if (!node || index < 0) return;
  if (!IsReportCategory(index)) {
    // The check runs on a copy carrying the new index, so a refusal has nothing to undo in the
    // window's own state.
    ReportRequest wanted = CurrentRequest();
    wanted.index = index;
    if (const std::string refusal = ReportRefusal(wanted); !refusal.empty()) {
      // The tree goes back to the report in view, which stays the current report.
      ShowMessageBox(refusal, "错误", BoxIcon::Information, kBoxOk, this);
      // Without the blocker, setting the item back would signal another change and enter this
      // method again.
      QSignalBlocker block(TreeView1);
      TreeView1->setCurrentItem(ReportTreeNode(TreeView1, reportIndex));
      return;
    }
    bb->setText(node->text(0));
    // Has to be set before PrepareReport, which takes the layout, the columns and the request from
    // it.
    reportIndex = index;
    PrepareReport();
    return;
  }
  // A category shows its introduction; the report in view stays as it is.
  RichEdit1->clear();
  bb->setText(node->text(0));
  ShowIntroduction(RichEdit1, ReportNodeAt(index)->introduction);
}

// Resets the window to the layout of reportIndex and then runs the report. The tree and the
// confirm button of the period box both end here. The refusal test comes before the first change,
// so a refused request leaves the window as it was.
void ReportWindow::PrepareReport() {
  if (const std::string refusal = ReportRefusal(CurrentRequest()); !refusal.empty()) {
    ShowMessageBox(refusal, "错误", BoxIcon::Information, kBoxOk, this);
    return;
  }
  // Only items with a caption are shown again further down, so without this the previous report's
  // entries would stay in the menu.
  for (int item = 0; item < kPopupItemCount; ++item) PopupAction(item)->setVisible(false);
  RichEdit1->clear();
  RichEdit2->clear();
  bbindex->setText(QString::number(reportIndex));
  GroupBox5->hide();
  Panel6->hide();
  BitBtn11->hide();

  const ReportNode* node = ReportNodeAt(reportIndex);
  // An index without a catalog node falls back to the standard bar, and below to the chart area.
  const ButtonBarLayout& bar = LayoutOf(node ? node->buttonBar : ButtonBar::Standard);
  for (int number = 1; number < static_cast<int>(bar.place.size()); ++number) {
    QPushButton* button = BarButton(number);
    // The array is indexed by button number, so slot 0 is unused and slot 10 is passed over by the
    // null test. A negative left or width keeps the present value, which may come from the report
    // shown before: left 200 with width -1 moves a button that is 90 wide to 200 and leaves it 90
    // wide.
    const ButtonPlace& place = bar.place[static_cast<std::size_t>(number)];
    if (!button) continue;
    button->setGeometry(place.left >= 0 ? place.left : button->x(), button->y(),
                        place.width >= 0 ? place.width : button->width(), button->height());
  }
  BitBtn11->setVisible(bar.bitBtn11Shown);

  const AreaLayout& area = LayoutOf(node ? node->area : ReportArea::Chart);
  GroupBox4->setVisible(area.explanation);
  Panel5->setVisible(area.chart);
  // The filter box and the pager go together; both serve only the raw records area.
  GroupBox5->setVisible(area.rawRecords);
  Panel6->setVisible(area.rawRecords);
  ListView1->setGeometry(ListView1->x(), area.listTop, ListView1->width(), area.listHeight);
  if (reportIndex == kSummaryReport) RichEdit2->setPlainText(kSummaryHint);
  if (reportIndex == kRawRecordReport)
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5}) e->clear();

  if (node && !node->category) {
    ShowIntroduction(RichEdit1, node->introduction);
    for (int b = 0; b < 3; ++b) {
      // The three drill captions belong to BitBtn4, BitBtn5 and BitBtn6 in that order, so b = 2
      // sets BitBtn6. An empty caption hides the button.
      QPushButton* button = BarButton(4 + b);
      const std::string& caption = node->drillButtons[static_cast<std::size_t>(b)];
      button->setVisible(!caption.empty());
      if (!caption.empty()) button->setText(Q(caption));
    }
    for (int item = 0; item < kPopupItemCount; ++item) {
      const std::string& caption = node->popupItems[static_cast<std::size_t>(item)];
      if (caption.empty()) continue;
      PopupAction(item)->setText(Q(caption));
      PopupAction(item)->setVisible(true);
    }
    Panel3->setText(Q(node->title));
    ListView1->SetColumns(node->columns);
  }
  BuildReport();
}

// Sets the open buttons for the report and runs its query. A change of site calls this directly,
// without PrepareReport, so it resets the buttons it manages itself. The caption of BitBtn9 needs
// no reset, since only its visibility changes.
void ReportWindow::BuildReport() {
  for (QPushButton* b : {BitBtn7, BitBtn8, BitBtn9}) b->hide();
  BitBtn7->setText(kUrlCaption);
  BitBtn8->setText(kUrlCaption);
  const ReportNode* node = ReportNodeAt(reportIndex);
  // A category or an unknown index stops here, before any query, and the list keeps its rows.
  if (!node || node->category) return;
  if (!node->bitBtn7.empty()) {
    BitBtn7->setText(Q(node->bitBtn7));
    BitBtn7->show();
  }
  if (!node->bitBtn8.empty()) {
    BitBtn8->setText(Q(node->bitBtn8));
    BitBtn8->show();
  }
  if (node->bitBtn9) BitBtn9->show();
  // A negative left means no place of its own, and BitBtn11 then stays as the bar layout left it.
  if (node->bitBtn11Left >= 0) {
    BitBtn11->move(node->bitBtn11Left, BitBtn11->y());
    BitBtn11->show();
  }
  // The raw records run their query with the filters as they stand.
  if (reportIndex == kRawRecordReport) CaptureRawFilters();
  // Starting at page 1 also makes CurrentRequest send -1 as the known count instead of the
  // rawCount_ of an earlier selection.
  rawPage_ = 1;
  RunCurrentRequest();
}

}  // namespace kovra
