// The frame's part of a deletion (a whole site from the site tab, analysed days from the
// query tab): each deletion is one transaction, and afterwards the database file is
// compacted, so the room goes back to the disk. Both run on a thread of their own, the window
// drawing meanwhile with nothing that writes enabled; the tab's completion box follows them.
#include <QApplication>
#include <QComboBox>

#include "engine/HandOff.h"
#include "engine/ProgramDatabase.h"
#include "sites/CompactionThread.h"
#include "ui/main/MainWindow.h"

namespace kovra {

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
                                                     PostCall(this, [this, outcome] { EndCompaction(outcome); });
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
  for (QWidget* widget : {TabSheetCfg, TabSheetPageDef, static_cast<QWidget*>(ComboBox7)})
    widget->setEnabled(!compacting);
  queryTab_->SetDeletionEnabled(!compacting);
  runTab_->SetStartEnabled(!compacting);
}

}  // namespace kovra
