// Deleting from the main window: a whole site with its data and folders (site tab), and the
// analysed data of the current site for a day, a month or a period (query tab). Each
// deletion is one transaction: it either happened completely or not at all, and the user is
// told which. Afterwards the database file is compacted, so the room goes back to the disk.
// Both run on a thread of their own, the window drawing meanwhile with nothing that writes
// enabled; the completion box follows them.
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>

#include "engine/ProgramDatabase.h"
#include "platform/Services.h"
#include "sites/AnalysedData.h"
#include "sites/CompactionThread.h"
#include "ui/main/CurrentSite.h"
#include "ui/DatePicker.h"
#include "ui/main/MainWindow.h"

namespace kovra {
namespace {

std::string TextOf(const QComboBox* combo) { return combo->currentText().toStdString(); }

bool AskDeleteAnalysed(const std::string& what, QWidget* parent) {
  return ShowMessageBox("确认要删除" + currentSiteName + what + "的所有分析数据吗？", "删除分析结果...",
                        BoxIcon::Question, kBoxYes | kBoxNo, parent) == kBoxYes;
}

void RefuseDates(const char* text, QWidget* parent) {
  ShowMessageBox(text, "错误", BoxIcon::Information, kBoxOk, parent);
}

}  // namespace

void MainWindow::BitBtnDelFunClick() {
  WebService* site = SelectedSite();
  if (!site || runInProgress_ || compaction_) return;
  if (site->CENTERID == kDemoCenterId) {
    ShowMessageBox("Demo网站信息不能删除...", "Kovra提示", BoxIcon::Information, kBoxOk, this);
    return;
  }
  if (ShowMessageBox("确认要删除吗？", "删除...", BoxIcon::Question, kBoxYes | kBoxNo, this) != kBoxYes) return;
  const std::string centerId = site->CENTERID;
  const std::string reportFolder = SiteReportFolder(site->NOTES);
  const std::string logFolder = SiteLogFolder(centerId, site->NOTES);

  // Node i and combo entry i are the same site; neither changes while the deletion runs.
  const int index = TreeViewWebs->indexOfTopLevelItem(TreeViewWebs->currentItem());
  DeleteThenCompact([centerId](Database& db) { return DeleteSiteRows(db, centerId); },
                    [this, index, reportFolder, logFolder](const CompactionOutcome& outcome) {
                      if (!outcome.deleted) {
                        ShowMessageBox("网站删除失败，网站及其数据未作改动！......", "删除", BoxIcon::Critical, kBoxOk,
                                       this);
                        return;
                      }
                      SiteRowsDeleted(index, reportFolder, logFolder,
                                      CompactionNote(outcome.compaction, outcome.error));
                    });
}

void MainWindow::SiteRowsDeleted(int index, const std::string& reportFolder, const std::string& logFolder,
                                 const std::string& note) {
  {
    QSignalBlocker block(TreeViewWebs);
    delete TreeViewWebs->takeTopLevelItem(index);  // frees the site record
  }
  {
    QSignalBlocker block(ComboBox7);
    ComboBox7->removeItem(index);
  }
  // The rows are gone; only now the files go.
  RemoveSiteFolder(reportFolder);
  RemoveSiteFolder(logFolder);
  ShowMessageBox("网站正确删除！......" + note, "删除", BoxIcon::Information, kBoxOk, this);
  if (SiteCount() == 0) {
    BitBtnDelFun->setEnabled(false);
    currentCenterId.clear();
    currentSiteName.clear();
    ClearSiteFields();
    ClearTree(TV_Web);
    ListView3->clear();
    AddWebClick();
    return;
  }
  SwitchSite(std::min(index, SiteCount() - 1));
  LoadDateCombos();
}

void MainWindow::SpeedButton3Click() {
  std::string y = TextOf(ComboBox2), m = TextOf(ComboBox3), d = TextOf(ComboBox4);
  if (y.empty() || m.empty() || d.empty()) {
    RefuseDates("删除日期不正确！...", this);
    return;
  }
  std::string date = y + "/" + m + "/" + d;
  if (AskDeleteAnalysed(date, this)) DeleteAnalysedData(currentCenterId, date, date);
}

void MainWindow::SpeedButton9Click() {
  std::string y = TextOf(ComboBox5), m = TextOf(ComboBox6);
  if (y.empty() || m.empty()) {
    RefuseDates("删除日期不正确！...", this);
    return;
  }
  if (AskDeleteAnalysed(y + "年" + m + "月", this))
    DeleteAnalysedData(currentCenterId, y + "/" + m + "/01", y + "/" + m + "/31");
}

void MainWindow::SpeedButton10Click() {
  std::string s = PickerDate(DateTimePicker4), e = PickerDate(DateTimePicker5);
  if (e < s) {
    RefuseDates("结束日期不能早于开始日期！...", this);
    return;
  }
  if (AskDeleteAnalysed(s + "--" + e, this)) DeleteAnalysedData(currentCenterId, s, e);
}

void MainWindow::DeleteAnalysedData(const std::string& centerId, const std::string& start, const std::string& end) {
  if (compaction_) return;
  DeleteThenCompact(
      [centerId, start, end](Database& db) {
        DeleteAnalysedRange(db, centerId, start, end);
        return true;
      },
      [this](const CompactionOutcome& outcome) {
        if (outcome.deleted)
          ShowMessageBox("删除选定站点选定日期的报表数据完成！..." + CompactionNote(outcome.compaction, outcome.error),
                         "删除完成", BoxIcon::Information, kBoxOk, this);
        else
          ShowMessageBox("删除选定站点选定日期的报表数据失败，数据未作改动！...", "错误", BoxIcon::Critical, kBoxOk,
                         this);
        LoadDateCombos();
      });
}

void MainWindow::DeleteThenCompact(std::function<bool(Database&)> deletion,
                                   std::function<void(const CompactionOutcome&)> then) {
  std::unique_ptr<Database> db;
  try {
    if (programDatabase && programDatabase->Connected()) db = programDatabase->OpenWorkerConnection();
  } catch (const std::exception&) {
  }
  if (!db) {
    then(CompactionOutcome{});  // nothing deleted
    return;
  }
  compactionStatus_ = StatusText();
  SetStatusText("当前状态：正在删除数据并压缩数据库文件，请稍候...");
  QApplication::setOverrideCursor(Qt::BusyCursor);
  SetCompactionState(true);
  afterCompaction_ = std::move(then);
  compaction_ = std::make_unique<CompactionThread>(std::move(db), std::move(deletion),
                                                   [this](const CompactionOutcome& outcome) {
                                                     QMetaObject::invokeMethod(
                                                         this, [this, outcome] { EndCompaction(outcome); },
                                                         Qt::QueuedConnection);
                                                   });
}

void MainWindow::EndCompaction(const CompactionOutcome& outcome) {
  if (!compaction_) return;  // stopped by the close
  compaction_.reset();       // its thread has ended or is ending
  QApplication::restoreOverrideCursor();
  SetStatusText(compactionStatus_);
  SetCompactionState(false);
  // The rebuilt copy waits in the log for the reader that began meanwhile.
  if (outcome.compaction == Compaction::kDeferred && programDatabase) programDatabase->EmptyLogWhenFree();
  auto then = std::move(afterCompaction_);
  afterCompaction_ = nullptr;
  then(outcome);
}

void MainWindow::StopCompaction() {
  if (!compaction_) return;
  // The work ends at its next step and leaves the file as it was: a deletion that was made
  // stands, one under way is taken back whole.
  compaction_->Stop();
  compaction_.reset();
  afterCompaction_ = nullptr;
  QApplication::restoreOverrideCursor();
  SetCompactionState(false);
}

void MainWindow::SetCompactionState(bool compacting) {
  // What writes to the database waits for the work; the reports, which only read, stay. The
  // site stays the one the deletion was asked for.
  for (QWidget* widget : std::initializer_list<QWidget*>{TabSheetCfg, TabSheetPageDef, SpeedButton3, SpeedButton9,
                                                         SpeedButton10, BitBtnAssignAnaly, ComboBox7})
    widget->setEnabled(!compacting);
}

}  // namespace kovra
