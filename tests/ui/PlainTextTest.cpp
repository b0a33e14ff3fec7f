// Text from a log, the database, an FTP server or a file name is shown as it stands: a label
// never takes it for markup, so it draws no picture from the disk and hides no part of it.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include "reports/RowActions.h"
#include "ui/UiFixture.h"
#include "ui/analysis/LogSourceDialog.h"
#include "ui/ftp/DownloadBox.h"
#include "ui/ftp/RemoteLogBrowser.h"
#include "ui/main/MainWindow.h"
#include "ui/pages/BrowserAddressPicker.h"
#include "ui/reports/ExtensionReportWindow.h"
#include "ui/reports/PathView.h"
#include "ui/reports/ReportWindow.h"
#include "ui/reports/SummaryWindow.h"
#include "ui/WindowPart.h"

namespace kovra::test {
namespace {

// A page address as a log may hold it.
const std::string kMarkup = "/<script>alert(1)</script><img src=\"/usr/share/pixmaps/debian-logo.png\"><b>x</b>.htm";

class PlainTextTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    StartProgram();
  }
};

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The label shows the outside text itself: all of its characters, as wide as they are.
void ExpectDrawnAsItStands(const QLabel* label, const std::string& outside) {
  EXPECT_NE(label->text().toStdString().find(outside), std::string::npos) << label->text().toStdString();
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  if (!label->wordWrap()) {
    EXPECT_GE(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(label->text()));
  }
}

TEST_F(PlainTextTest, EveryWidgetShowingOutsideTextDrawsItAsPlainText) {
  struct Case {
    const char* where;
    std::function<void(const std::string&)> show;
    std::function<const QLabel*()> label;
  };
  const std::vector<Case> cases = {
      {"extension window subject (a page from the log)",
       [](const std::string& t) {
         const ReportRow page{"1", {t}};
         const RowAction drill = RegionButton(25, &page);
         ReportRequest request;
         request.siteName = "新闻网";
         extensionReportWindow->Prepare(drill.drill, request, "2007年09月07日", "Kovra 分析报表");
       },
       [] { return extensionReportWindow->nr; }},
      {"extension window site name",
       [](const std::string& t) {
         const ReportRow page{"1", {"/a.htm"}};
         ReportRequest request;
         request.siteName = t;
         extensionReportWindow->Prepare(RegionButton(25, &page).drill, request, "", "");
       },
       [] { return extensionReportWindow->wz; }},
      {"report window count of a built table",
       [](const std::string& t) {
         ReportTable table;
         table.built = true;
         table.jlzs = t;
         reportWindow->ApplyTable(table);
       },
       [] { return reportWindow->jlzs; }},
      {"report window label a table writes",
       [](const std::string& t) {
         ReportTable table;
         table.built = true;
         table.labels = {{"Label20", t}};
         reportWindow->ApplyTable(table);
       },
       [] { return reportWindow->Label20; }},
      {"report window period", [](const std::string& t) { reportWindow->nn->setText(Q(t)); },
       [] { return reportWindow->nn; }},
      {"report window current report", [](const std::string& t) { reportWindow->bb->setText(Q(t)); },
       [] { return reportWindow->bb; }},
      {"summary window site name", [](const std::string& t) { summaryWindow->wz->setText(Q(t)); },
       [] { return summaryWindow->wz; }},
      {"path view address path", [](const std::string& t) { pathView->Label1->setText(Q(t)); },
       [] { return pathView->Label1; }},
      {"path view description path", [](const std::string& t) { pathView->Label2->setText(Q(t)); },
       [] { return pathView->Label2; }},
      {"main window site address", [](const std::string& t) { Part<QLabel>("ym")->setText(Q(t)); },
       [] { return Part<QLabel>("ym"); }},
      {"main window site name", [](const std::string& t) { Part<QLabel>("webname")->setText(Q(t)); },
       [] { return Part<QLabel>("webname"); }},
      {"main window FTP server", [](const std::string& t) { Part<QLabel>("ftpserver")->setText(Q(t)); },
       [] { return Part<QLabel>("ftpserver"); }},
      {"main window FTP user", [](const std::string& t) { Part<QLabel>("ftpuser")->setText(Q(t)); },
       [] { return Part<QLabel>("ftpuser"); }},
      {"main window run message", [](const std::string& t) { Part<QLabel>("Label_Lines2")->setText(Q(t)); },
       [] { return Part<QLabel>("Label_Lines2"); }},
      {"main window status bar", [](const std::string& t) { mainWindow->SetStatusText(t); },
       [] { return mainWindow->findChild<QLabel*>("StatusText"); }},
      {"main window address query count", [](const std::string& t) { Part<QLabel>("jlzs")->setText(Q(t)); },
       [] { return Part<QLabel>("jlzs"); }},
      {"log source folder", [](const std::string& t) { logSourceDialog->FolderLabel->setText(Q(t)); },
       [] { return logSourceDialog->FolderLabel; }},
      {"browser address picker", [](const std::string& t) { browserAddressPicker->Label2->setText(Q(t)); },
       [] { return browserAddressPicker->Label2; }},
      {"remote log browser state", [](const std::string& t) { remoteLogBrowser->Label1->setText(Q(t)); },
       [] { return remoteLogBrowser->Label1; }},
      {"remote log browser folder", [](const std::string& t) { remoteLogBrowser->StaticText4->setText(Q(t)); },
       [] { return remoteLogBrowser->StaticText4; }},
      {"download box file", [](const std::string& t) { downloadBox->StaticText1->setText(Q(t)); },
       [] { return downloadBox->StaticText1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    c.show(kMarkup);
    const QLabel* label = c.label();
    ASSERT_NE(label, nullptr);
    ExpectDrawnAsItStands(label, kMarkup);
  }
}

// No label of any window the program builds guesses rich text; the program's own texts are
// plain as well.
TEST_F(PlainTextTest, NoLabelOfAnyWindowTakesTextForMarkup) {
  std::vector<std::string> guessing;
  for (QWidget* window : QApplication::topLevelWidgets())
    for (QLabel* label : window->findChildren<QLabel*>())
      if (label->textFormat() != Qt::PlainText)
        guessing.push_back(window->objectName().toStdString() + "/" + label->objectName().toStdString() + " " +
                           label->text().toStdString());
  EXPECT_EQ(guessing, std::vector<std::string>{});
}

TEST_F(PlainTextTest, AMessageBoxShowsItsTextAsItStands) {
  ResetServices();
  QString shown;
  Qt::TextFormat format = Qt::AutoText;
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [&, poll] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    shown = box->text();
    format = box->textFormat();
    box->close();
  });
  poll->start(10);
  ShowMessageBox("没有找到文件 " + kMarkup, "错误", BoxIcon::Critical);
  EXPECT_EQ(shown.toStdString(), "没有找到文件 " + kMarkup);
  EXPECT_EQ(format, Qt::PlainText);
}

}  // namespace
}  // namespace kovra::test
