#pragma once
// The summary window ("Kovra 分析报表"): a small second window for the summary (index 1) and
// the indicator report (index 2) with an Excel button. It is created at start-up and no menu
// opens it; whoever shows it writes its hidden labels and the site's name first. It builds the
// report into its own list and exports that list.
#include <QDialog>
#include <functional>
#include <string>

#include "reports/ReportTable.h"

class QLabel;
class QPushButton;
class QStatusBar;

namespace kovra {

class ReportList;

class SummaryWindow : public QDialog {
  Q_OBJECT

 public:
  explicit SummaryWindow(QWidget* parent = nullptr);

  // Where tables come from; by default BuildReport on the program's database.
  using ReportSource = std::function<ReportTable(const ReportRequest&)>;
  void SetReportSource(ReportSource source) { reportSource_ = std::move(source); }

  // Builds the summary or the indicators by bbindex; any other index builds nothing.
  void FormShow();
  // "Excel": the list as the summary or indicator workbook, opened when it was saved.
  void BitBtn2Click();
  void BitBtn1Click();
  // Empties the list, rows and columns.
  void FormClose();
  ReportRequest CurrentRequest() const;
  // The opener's part for the site's name: wz shows it with its direction marks written out;
  // the request and the workbook take it as given.
  void ShowSiteName(const std::string& name);

  int reportIndex = -1;

  // Hidden input labels.
  QLabel* bblx;
  QLabel* bbmc;
  QLabel* ksrq;
  QLabel* jsrq;
  QLabel* bbindex;
  QLabel* wzym;  // the site id the builders read
  // Shown labels and the list.
  QLabel* wz;
  QLabel* nn;
  QLabel* Panel3;
  ReportList* ListView1;
  QStatusBar* StatusBar1;
  QPushButton* BitBtn1;  // 退出
  QPushButton* BitBtn2;  // Excel
  QPushButton* BitBtn3;  // 浏览器, without an action

 protected:
  void showEvent(QShowEvent* event) override;

 public:
  void done(int result) override;

 private:
  ReportSource reportSource_;
  std::string siteName_;
};

extern SummaryWindow* summaryWindow;

}  // namespace kovra
