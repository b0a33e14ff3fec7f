// The raw records report's filters and pager: "查询" takes the filters as they stand, the
// paging buttons page through the selection of the last query.
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/Text.h"
#include "ui/QtText.h"
#include "ui/reports/ReportWindow.h"

namespace kovra {

// Builds the filter box of the raw records report. PrepareReport shows it only where the area
// layout asks for raw records.
void ReportWindow::BuildRawRecordFilters() {
  GroupBox5 = new QGroupBox("查询条件", this);
  GroupBox5->setGeometry(244, 62, 600, 64);
  auto* filters = new QGridLayout(GroupBox5);
  filters->setContentsMargins(4, 2, 4, 2);
  Edit1 = new QLineEdit(GroupBox5);
  Edit2 = new QLineEdit(GroupBox5);
  Edit3 = new QLineEdit(GroupBox5);
  Edit4 = new QLineEdit(GroupBox5);
  Edit5 = new QLineEdit(GroupBox5);
  BitBtn10 = new QPushButton("查询", GroupBox5);
  filters->addWidget(new QLabel("访问时间：从", GroupBox5), 0, 0);
  filters->addWidget(Edit1, 0, 1);
  filters->addWidget(new QLabel("到", GroupBox5), 0, 2);
  filters->addWidget(Edit2, 0, 3);
  filters->addWidget(new QLabel("访问IP：", GroupBox5), 0, 4);
  filters->addWidget(Edit3, 0, 5);
  filters->addWidget(new QLabel("来源地区：", GroupBox5), 1, 0);
  filters->addWidget(Edit4, 1, 1);
  filters->addWidget(new QLabel("访问网页URL：", GroupBox5), 1, 2);
  // Spans columns 3 to 5, which leaves column 6 free for the search button.
  filters->addWidget(Edit5, 1, 3, 1, 3);
  filters->addWidget(BitBtn10, 1, 6);
}

// Builds the pager under the list. Its labels are more than display: the paging clicks read the
// current page from dqy and the last page from zys, so both have to hold plain numbers.
void ReportWindow::BuildRawRecordPager() {
  Panel6 = new QWidget(this);
  Panel6->setGeometry(244, 433, 600, 30);
  auto* pager = new QHBoxLayout(Panel6);
  pager->setContentsMargins(0, 0, 0, 0);
  sy = new QPushButton("|<", Panel6);
  sy->setToolTip("首页");
  qy = new QPushButton("<", Panel6);
  qy->setToolTip("上页");
  xy = new QPushButton(">", Panel6);
  xy->setToolTip("下页");
  wy = new QPushButton(">|", Panel6);
  wy->setToolTip("尾页");
  // Narrow paging buttons leave the bar's texts their room, a seven-digit total included.
  for (QPushButton* b : {sy, qy, xy, wy}) {
    b->setFixedWidth(30);
    b->setEnabled(false);
    pager->addWidget(b);
  }
  auto pagerLabel = [&](const char* caption, const char* name, const char* text) {
    pager->addWidget(new QLabel(caption, Panel6));
    auto* label = new QLabel(text, Panel6);
    label->setObjectName(name);
    pager->addWidget(label);
    return label;
  };
  dqy = pagerLabel("当前页：", "dqy", "0");
  zys = pagerLabel("总页数：", "zys", "0");
  jls = pagerLabel("每页记录数：", "jls", "100");
  Label20 = pagerLabel("记录总数：", "Label20", "00");
  pager->addStretch(1);
}

// The values are assigned by position: from time, to time, IP, region, page URL. Their order has
// to match the fields of rawFilters_. Text typed later has no effect until the next capture.
void ReportWindow::CaptureRawFilters() {
  rawFilters_ = {Trim(S(Edit1->text())), Trim(S(Edit2->text())), Trim(S(Edit3->text())), Trim(S(Edit4->text())),
                 Trim(S(Edit5->text()))};
}

// New filters make the old total meaningless. Going back to page 1 keeps CurrentRequest from
// passing rawCount_ on.
void ReportWindow::BitBtn10Click() {
  CaptureRawFilters();
  rawPage_ = 1;
  RunCurrentRequest();
}

// Raises a page below 1 to 1 but sets no upper limit. Beyond page 1 the request carries rawCount_
// as the known total.
void ReportWindow::ShowRawRecordPage(int page) {
  // Pages page through the selection of the last query, whatever the boxes hold now.
  rawPage_ = page < 1 ? 1 : page;
  RunCurrentRequest();
}

void ReportWindow::syClick() {
  rawPage_ = 1;
  RunCurrentRequest();
}

// With dqy at 3 this asks for page 2; at 1 it asks for 0, which becomes 1. Text that is no number
// counts as 1 and ends at page 1 too.
void ReportWindow::qyClick() { ShowRawRecordPage(ToInt(S(dqy->text()), 1) - 1); }

// The fallback is 0 here, so unreadable text leads to page 1, as does the label's initial 0.
void ReportWindow::xyClick() { ShowRawRecordPage(ToInt(S(dqy->text()), 0) + 1); }

// An initial total of 0 pages is raised to page 1.
void ReportWindow::wyClick() { ShowRawRecordPage(ToInt(S(zys->text()), 1)); }

}  // namespace kovra
