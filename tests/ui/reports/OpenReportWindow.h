#pragma once
// Opens the report window as the main window's queries do: the site made current, the labels
// written, the site combo copied, the window shown.
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>

#include "reports/ReportCatalog.h"
#include "reports/ReportPeriod.h"
#include "ui/main/CurrentSite.h"
#include "ui/main/MainWindow.h"
#include "ui/reports/ReportWindow.h"
#include "ui/WindowPart.h"

namespace kovra::test {

// False when the site at the position cannot be made current; the window is then not shown.
inline bool OpenReportWindow(int sitePosition, const ReportPeriod& period, int index) {
  ReportWindow* w = reportWindow;
  w->hide();
  if (!mainWindow->SwitchSite(sitePosition)) return false;
  w->bblx->setText(QString::fromStdString(period.kind));
  w->ksrq->setText(QString::fromStdString(period.start));
  w->jsrq->setText(QString::fromStdString(period.end));
  w->nn->setText(QString::fromStdString(period.shown));
  w->setWindowTitle(QString::fromStdString(period.caption));
  w->wz->setText(QString::fromStdString(currentSiteName));
  w->wzym->setText(QString::fromStdString(currentCenterId));
  w->bbindex->setText(QString::number(index));
  w->bb->setText(QString::fromStdString(ReportNodeAt(index)->text));
  {
    QSignalBlocker block(w->ComboBox7);
    w->ComboBox7->clear();
    for (int i = 0; i < Part<QComboBox>("ComboBox7")->count(); ++i)
      w->ComboBox7->addItem(Part<QComboBox>("ComboBox7")->itemText(i));
    w->ComboBox7->setCurrentIndex(Part<QComboBox>("ComboBox7")->currentIndex());
  }
  w->show();
  return true;
}

}  // namespace kovra::test
