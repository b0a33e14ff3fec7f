// Text from a log, the database, an FTP server or a file name is shown as it stands: a label
// never takes it for markup, so it draws no picture from the disk and hides no part of it.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QMessageBox>
#include <QTimer>
#include <utility>

#include "platform/Text.h"
#include "reports/RowActions.h"
#include "sites/SiteFolders.h"
#include "ui/UiFixture.h"
#include "ui/analysis/LogSourceDialog.h"
#include "ui/ftp/DownloadBox.h"
#include "ui/ftp/RemoteLogBrowser.h"
#include "ui/main/CurrentSite.h"
#include "ui/main/MainWindow.h"
#include "ui/pages/BrowserAddressPicker.h"
#include "ui/reports/ExtensionReportWindow.h"
#include "ui/reports/PathView.h"
#include "ui/reports/ReportWindow.h"
#include "ui/reports/SummaryWindow.h"
#include "ui/sites/SiteDialog.h"
#include "ui/sites/SiteTab.h"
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
      {"summary window site name", [](const std::string& t) { summaryWindow->ShowSiteName(t); },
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

// Direction controls in a site's texts show as marks in every label, title, site box and site
// tree that shows them, so that a name cannot be made to read as another; what the windows take
// from there for a form, a connection, a folder or a report is the text as it was typed. (The
// extension window's labels are read through a drill-down in the report window's test.)
TEST_F(PlainTextTest, LabelsAndTitlesShowTheDirectionMarksOfASitesTexts) {
  const std::string turn = "\xE2\x80\xAE", mark = "<U+202E>";  // "站" turn "abc" draws as "站cba"
  Exec("insert into webservice(SERVICEID,CENTERID,NOTES,FTPSERVER,DOMAIN1,FTPUSER,FTPPASSWORD,FTPPORT)"
       " values (40,40,'站" + turn + "abc','ftp.x.cn/" + turn + "logs/','http://www.x.cn/" + turn +
       "a/','u" + turn + "v','p',21)");
  mainWindow->Sites().LoadSiteList();  // the new site is the last: selected and current
  ASSERT_EQ(currentSiteName, "站" + turn + "abc");
  const auto shown = [](const QLabel* label) { return label->text().toStdString(); };
  EXPECT_EQ(shown(Part<QLabel>("webname")), "站" + mark + "abc");
  EXPECT_EQ(shown(Part<QLabel>("ym")), "http://www.x.cn/" + mark + "a/");
  EXPECT_EQ(shown(Part<QLabel>("ftpserver")), "ftp.x.cn/" + mark + "logs/");
  EXPECT_EQ(shown(Part<QLabel>("ftpuser")), "u" + mark + "v");
  const int at = mainWindow->Sites().SelectedIndex();
  EXPECT_EQ(Part<QComboBox>("ComboBox7")->itemText(at).toStdString(), "站" + mark + "abc");
  EXPECT_EQ(Part<QTreeWidget>("TreeViewWebs")->topLevelItem(at)->text(0).toStdString(), "http://www.x.cn/" + mark + "a/");

  std::vector<std::string> form;
  modals["SiteDialog"] = [&form](QDialog&) {
    for (const QLineEdit* field : {siteDialog->webname, siteDialog->ym, siteDialog->ftpserver, siteDialog->ftpuser})
      form.push_back(field->text().toStdString());
    return int(QDialog::Rejected);
  };
  mainWindow->Sites().editinfoClick();
  EXPECT_EQ(form, (std::vector<std::string>{"站" + turn + "abc", "http://www.x.cn/" + turn + "a/",
                                            "ftp.x.cn/" + turn + "logs/", "u" + turn + "v"}));

  summaryWindow->ShowSiteName(currentSiteName);
  EXPECT_EQ(shown(summaryWindow->wz), "站" + mark + "abc");
  EXPECT_EQ(summaryWindow->CurrentRequest().siteName, currentSiteName);

  // The log source: the site's folder as shown, the FTP browser's title and what it connects with.
  const std::string folder = SiteLogFolder(currentCenterId, currentSiteName);
  MakeFolders(folder);
  logSourceDialog->Prepare(folder, mainWindow->SiteNames(), mainWindow->Sites().SelectedIndex());
  logSourceDialog->FormShow();
  EXPECT_EQ(shown(logSourceDialog->FolderLabel), ShowDirectionMarks(folder));
  EXPECT_NE(shown(logSourceDialog->FolderLabel).find("站" + mark + "abc"), std::string::npos);
  modals["RemoteLogBrowser"] = [](QDialog&) { return int(QDialog::Rejected); };
  logSourceDialog->BitBtn3Click();
  EXPECT_EQ(remoteLogBrowser->windowTitle().toStdString(), "下载 < 站" + mark + "abc> 访问数据");
  EXPECT_EQ(remoteLogBrowser->FtpUser, "u" + turn + "v");
  EXPECT_EQ(remoteLogBrowser->InitialDirectory(), turn + "logs");

  // A browser's address picked from the list.
  browserAddressPicker->ListView1->clear();
  auto* row = new QTreeWidgetItem(browserAddressPicker->ListView1);
  row->setText(0, Q("http://www.x.cn/" + turn + "a.htm"));
  browserAddressPicker->ListView1->setCurrentItem(row);
  browserAddressPicker->ListView1Click();
  EXPECT_EQ(shown(browserAddressPicker->Label2), "http://www.x.cn/" + mark + "a.htm");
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

// The text and the text format of the box the program shows for text, read while it waits.
std::pair<std::string, Qt::TextFormat> ShownBox(const std::string& text) {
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
  ShowMessageBox(text, "错误", BoxIcon::Critical);
  return {shown.toStdString(), format};
}

TEST_F(PlainTextTest, AMessageBoxShowsItsTextAsItStands) {
  EXPECT_EQ(ShownBox("没有找到文件 " + kMarkup), std::make_pair("没有找到文件 " + kMarkup, Qt::PlainText));
}

TEST_F(PlainTextTest, AMessageBoxShowsTheDirectionMarksOfASitesName) {
  EXPECT_EQ(ShownBox("确认要删除站\xE2\x80\xAE" "abc的所有分析数据吗？"),
            std::make_pair(std::string("确认要删除站<U+202E>abc的所有分析数据吗？"), Qt::PlainText));
}

}  // namespace
}  // namespace kovra::test
