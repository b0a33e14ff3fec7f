#pragma once
// The extension report window: one item of the report window's report by its regions, hours
// or pages. The report window's drill-down writes its hidden labels, title, subject and list
// columns (Open) and shows it modally; showing builds the report (BuildExtReport) from the
// table its report source gives, saves and shows the chart. From here the user opens a listed
// address, sorts by a header, exports the HTML page or the workbook. It holds no SQL.
#include <functional>
#include <string>

#include "reports/RowActions.h"
#include "reports/ReportTable.h"
#include "reports/extension/ExtensionPage.h"
#include "reports/extension/ExtensionReports.h"
#include "ui/reports/ReportDialogFrame.h"

class QLabel;
class QPushButton;
class QStatusBar;
class QWidget;

namespace kovra {

class ReportList;

class ExtensionReportWindow : public ReportDialogFrame {
  Q_OBJECT

 public:
  explicit ExtensionReportWindow(QWidget* parent = nullptr);

  // The opener's part: labels, caption, title, subject, columns and the URL button for the
  // drill-down of the request's report, with the report window's date line and caption.
  void Prepare(const DrillDown& drill, const ReportRequest& request, const std::string& dateLine,
               const std::string& caption);
  // Prepare, then show modally.
  void Open(const DrillDown& drill, const ReportRequest& request, const std::string& dateLine,
            const std::string& caption);

  // Where tables and the site's root address come from; by default the builders and the site
  // record on the user-interface thread's connection of the program database.
  using ExtReportSource = std::function<ReportTable(const ExtensionRequest&)>;
  void SetReportSource(ExtReportSource source) { reportSource_ = std::move(source); }
  using SiteRootSource = std::function<std::string(const std::string& centerId)>;
  void SetSiteRootSource(SiteRootSource source) { siteRootSource_ = std::move(source); }
  // "Excel": the workbook export of the shown list; set by the program.
  std::function<void()> exportExcel;

  // Handlers, by the names of the form.
  void FormShow() override;
  void FormClose() override;
  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn3Click();
  void BitBtn5Click();
  void ListView1DblClick();
  void ListView1ColumnClick(int column);
  void Label1Click();
  // Builds the report the labels describe and shows it: rows, jlzs, chart.
  void BuildExtReport();

  // The request the labels describe, with the item and the site name as the opener gave them.
  ExtensionRequest CurrentRequest() const;
  // What the exports read: the labels, the title and the list in its shown order; the subject
  // and the site name as the opener gave them.
  ShownExtension Snapshot() const;
  std::string StatusText() const;

  // Unit state; the sort sense carries over from one showing to the next.
  int extReportIndex = -1;
  std::string extCenterId;
  std::string extChartPath;
  std::string extHtmlPath;
  int extSortColumn = 0;
  int extSortFlag = 0;

  // Panel3, the title bar, and the hidden labels bblx, bbmc, ksrq, jsrq, bbindex and wzym are
  // the frame's (ReportDialogFrame.h).
  QLabel* wz1;
  QLabel* wz;
  QLabel* Label7;
  QLabel* nn;
  QLabel* Label5;
  QLabel* jlzs;
  QLabel* nr;
  ReportList* ListView1;
  QLabel* Image1;
  QWidget* Panel6;
  QLabel* Label1;
  QPushButton* BitBtn5;
  QPushButton* BitBtn3;
  QPushButton* BitBtn2;
  QPushButton* BitBtn1;
  QStatusBar* StatusBar1;
  QLabel* bbnr;  // hidden: the picked item

 private:
  std::vector<ReportRow> ShownRows() const;

  ExtReportSource reportSource_;
  SiteRootSource siteRootSource_;
  bool chartSaved_ = false;
  // The opener's texts as the log and the user gave them: nr and wz show them with their
  // direction marks written out, so the request and the exports take them from here.
  std::string item_;
  std::string subject_;
  std::string siteName_;
};

extern ExtensionReportWindow* extensionReportWindow;

}  // namespace kovra
