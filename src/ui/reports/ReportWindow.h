#pragma once
// The report window: one site, one report, one day, month or period. The main window writes
// its hidden labels (bblx, bbmc, ksrq, jsrq, wz, wzym, nn, bbindex, bb) and its site combo
// and shows it modally. Inside, the user picks another report in the tree, another period
// (confirmed with "确定") or another site. Each choice lays the window out for the report
// from the catalog (PrepareReport) and builds it (BuildReport): the window asks its report
// source for the table of the request and applies it to its widgets; it holds no SQL.
// Its members are defined by concern: ReportWindow.cpp (the widgets, showing a table),
// ReportWindowLayout.cpp (the layout of a catalog node), ReportWindowPeriod.cpp (period, site
// and the request), ReportWindowRawRecords.cpp, ReportWindowRows.cpp (row actions, sorting) and
// ReportWindowExports.cpp (HTML page and workbook).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/FreedMemory.h"
#include "reports/HtmlExport.h"
#include "reports/ListSorting.h"
#include "reports/RowActions.h"
#include "reports/ReportTable.h"
#include "ui/reports/ReportDialogFrame.h"

class QAction;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QTextEdit;
class QTreeWidget;
class QWidget;

namespace kovra {

class ReportList;

class ReportWindow : public ReportDialogFrame {
  Q_OBJECT

 public:
  explicit ReportWindow(QWidget* parent = nullptr);

  // What the window asks of the main window when the user switches the site: the position of
  // the current site in the main site combo, the main window's site switch sequence for a
  // position (false when the site may not change now), and the current site's id and name.
  struct SiteSwitcher {
    std::function<int()> currentIndex;
    std::function<bool(int)> switchTo;
    std::function<std::string()> currentId;
    std::function<std::string()> currentName;
  };
  void SetSiteSwitcher(SiteSwitcher switcher) { siteSwitcher_ = std::move(switcher); }

  // Where tables come from; by default BuildReport on the program's database.
  using ReportSource = std::function<ReportTable(const ReportRequest&)>;
  void SetReportSource(ReportSource source) { reportSource_ = std::move(source); }

  // Handlers, by the names of the form.
  void FormShow() override;
  void TreeView1Change();
  void ComboBox1Click();
  void ComboBox2Change();
  void ComboBox3Change();
  void SpeedButton1Click();
  void ComboBox7Change();
  void BitBtn1Click();
  // "Excel格式": the shown report as a workbook in the site's report folder, opened.
  void BitBtn2Click();
  // "HTML显示": the shown report as a page from its template, opened in the browser.
  void BitBtn3Click();
  // The raw records: "查询" takes the filters as they stand and shows page 1; the paging
  // buttons page through that selection.
  void BitBtn10Click();
  void syClick();
  void qyClick();
  void xyClick();
  void wyClick();
  void ShowRawRecordPage(int page);
  // Row actions on the selected row: the drill buttons, the open buttons, "网页定义", the
  // double-click, the right-click menu and, for the summary, the explanation of a click.
  void BitBtn4Click();
  void BitBtn5Click();
  void BitBtn6Click();
  void BitBtn7Click();
  void BitBtn8Click();
  void BitBtn9Click();
  void BitBtn11Click();
  void ListView1DblClick();
  void ListView1Click();
  // The menu a right click on the list opens now: 0 none, 1 PopupMenu1, 2 PopupMenu2.
  int RowMenu() const;
  // Where drill-downs, pages to define and the current site go; set by the program (and by tests).
  std::function<void(const DrillDown&, const ReportRequest&)> openExtension;
  std::function<void(const std::string& url)> definePage;
  std::function<std::string()> currentCenterId;
  // A header click: sorts the rows shown by the column (never reports 1 and 2).
  void ListView1ColumnClick(int column);
  SortState sort;
  void FormClose() override;
  void Label6Click();
  // Lays the window out for reportIndex and builds the report; a trend report as a day
  // report is refused with a message and changes nothing.
  void PrepareReport();
  // Sets the row buttons of reportIndex and builds its table; a category builds nothing.
  void BuildReport();

  // The report wanted, as the labels and the shared state describe it.
  ReportRequest CurrentRequest() const;
  // Shows a built table: rows, caption overrides, jlzs, named labels, the chart, notices.
  // The list's items show the table's rows as it keeps them (ReportList.h).
  void ApplyTable(ReportTable table);
  // The table shown last (the exports read it with the list).
  const ReportTable& ShownTable() const { return *shownTable_; }
  // What the exports read: the labels, the title and the list in its current order.
  ShownReport Snapshot() const;
  // The status bar's text.
  std::string StatusText() const;

  // Shared state.
  int reportIndex = -1;
  std::string reportCenterId;
  std::string reportJpegPath;

  // Hidden input labels: bblx, bbmc, ksrq, jsrq, bbindex and wzym are the frame's
  // (ReportDialogFrame.h), as is Panel3, the title bar.
  QLabel* wz;  // site name

  // Report choice and texts.
  QTreeWidget* TreeView1;
  QLabel* Label23;
  QLabel* bb;  // current report's name
  QGroupBox* GroupBox3;
  QTextEdit* RichEdit1;
  QGroupBox* GroupBox4;
  QTextEdit* RichEdit2;

  // Raw-record filters and pager.
  QGroupBox* GroupBox5;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QLineEdit* Edit3;
  QLineEdit* Edit4;
  QLineEdit* Edit5;
  QPushButton* BitBtn10;
  QWidget* Panel6;
  QPushButton* sy;
  QPushButton* qy;
  QPushButton* xy;
  QPushButton* wy;
  QLabel* dqy;
  QLabel* zys;
  QLabel* jls;
  QLabel* Label20;

  // Site, period shown, record count.
  QWidget* Panel7;
  QComboBox* ComboBox7;
  QWidget* Panel2;
  QLabel* nn;
  QWidget* Panel1;
  QLabel* jlzs;

  // The list and the chart.
  ReportList* ListView1;
  QWidget* Panel5;
  QLabel* Image1;

  // Period choice.
  QGroupBox* GroupBox1;
  QLabel* Label1;
  QComboBox* ComboBox1;
  QLabel* Label2;
  QComboBox* ComboBox2;
  QLabel* Label3;
  QComboBox* ComboBox3;
  QLabel* Label13;
  QComboBox* ComboBox4;
  QLabel* Label14;
  QDateEdit* DateTimePicker2;
  QLabel* Label12;
  QDateEdit* DateTimePicker5;
  QPushButton* SpeedButton1;

  // Button bar.
  QGroupBox* GroupBox2;
  QLabel* Label6;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  QPushButton* BitBtn3;
  QPushButton* BitBtn4;
  QPushButton* BitBtn5;
  QPushButton* BitBtn6;
  QPushButton* BitBtn7;
  QPushButton* BitBtn8;
  QPushButton* BitBtn9;
  QPushButton* BitBtn11;

  // Row menus: PopupMenu1 (N1, URL1, N2) and PopupMenu2 (N4 .. N11).
  QMenu* PopupMenu1;
  QAction* N1;
  QAction* URL1;
  QAction* N2;
  QMenu* PopupMenu2;
  QAction* N4;
  QAction* N5;
  QAction* N6;
  QAction* N7;
  QAction* N8;
  QAction* N9;
  QAction* N11;

  QStatusBar* StatusBar1;

 private:
  // The parts of the window built in their own files, in the order the constructor stacks them.
  void BuildPeriodChoice();
  void BuildRawRecordFilters();
  void BuildRawRecordPager();
  void BuildButtonBar();
  void FillDateLists();
  void FillMonths(const std::string& year);
  void FillDays(const std::string& year, const std::string& month);
  // Moves the filled lists to the day or month of the labels, where they hold it.
  void SelectReportDate();
  // Sets the period controls for the kind at ComboBox1's position (0 day, 1 month, 2 period).
  void SetPeriodControls(int position);
  void SetPeriodControlsForKind(const std::string& kind);
  // Writes an introduction into the box: red, its heading blue.
  void ShowIntroduction(QTextEdit* box, const std::string& introduction);
  // Makes the site at the main combo's position current on both windows again.
  void RestoreSite(int position);
  void MakeSiteReportFolder();
  QAction* PopupAction(int item) const;
  QPushButton* BarButton(int number) const;

  SiteSwitcher siteSwitcher_;
  ReportSource reportSource_;
  void RunCurrentRequest();
  void CarryOut(const RowAction& action);
  void CaptureRawFilters();
  std::vector<std::string> rawFilters_ = std::vector<std::string>(5);
  int rawPage_ = 1;
  long long rawCount_ = -1;
  std::shared_ptr<const ReportTable> shownTable_ = std::make_shared<const ReportTable>();
  // Held from a report's build until its list is filled (RunCurrentRequest, ApplyTable): a
  // year's list frees hundreds of megabytes of tables on the way and then takes as much again
  // for its rows and items, which so take the tables' pages instead of fresh ones.
  std::optional<FreedPagesHold> freedPages_;
};

extern ReportWindow* reportWindow;

}  // namespace kovra
