/*
 * Builds a small dialog of one bar and two labels, and ties the bar's animation to visibility: the
 * show and hide events switch its range.
 */
#include "ui/ftp/DownloadBox.h"
#include "ui/services/PlainLabels.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace kovra {

DownloadBox* downloadBox = nullptr;

DownloadBox::DownloadBox(QWidget* parent) : QDialog(parent) {
  setObjectName("DownloadBox");
  setWindowTitle("Download File");
  auto* layout = new QVBoxLayout(this);
  Animate1 = new QProgressBar(this);
  Animate1->setRange(0, 1);
  Animate1->setTextVisible(false);
  StaticText1 = new QLabel("Download File：", this);
  StaticTextSpeed = new QLabel("Download Spped: 0 Byte/Sec", this);
  layout->addWidget(Animate1);
  layout->addWidget(StaticText1);
  layout->addWidget(StaticTextSpeed);
  ShowLabelsAsPlainText(this);
}

void DownloadBox::showEvent(QShowEvent* event) {
  // A range of 0 to 0 is what makes a QProgressBar run as a busy indicator instead of showing a
  // share.
  Animate1->setRange(0, 0);
  QDialog::showEvent(event);
}

void DownloadBox::hideEvent(QHideEvent* event) {
  Animate1->setRange(0, 1);
  QDialog::hideEvent(event);
}

}  // namespace kovra
