/*
 * Builds a small fixed-size dialog from a caption, text lines and an optional link, with a painted
 * emblem on the left. Clicks reach OpenHelp by two ways: the link's clicked signal, and an event
 * filter on the picture, since a plain QLabel has no click signal. The anchor kept at construction
 * picks the help page.
 */
#include "ui/main/InfoBox.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Services.h"
#include "engine/ProgramDatabase.h"
#include "ui/main/CurrentSite.h"
#include "ui/main/LinkLabel.h"
#include "ui/services/PlainLabels.h"
#include "ui/services/ScreenFit.h"

namespace kovra {
namespace {

// The product's emblem, drawn rather than shipped as a file.
QPixmap Emblem() {
  QPixmap pix(64, 64);
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(30, 90, 170));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(2, 2, 60, 60, 10, 10);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setPixelSize(40);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(0, 0, 64, 64), Qt::AlignCenter, "K");
  return pix;
}

}  // namespace

InfoBox::InfoBox(const QString& caption, const QStringList& lines, const QString& linkText,
                 const std::string& anchor, QWidget* parent)
    : QDialog(parent), anchor_(anchor) {
  setWindowTitle(caption);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* layout = new QHBoxLayout(this);
  auto* picture = new QLabel(this);
  picture->setPixmap(Emblem());
  picture->setCursor(Qt::PointingHandCursor);
  picture->installEventFilter(this);
  picture_ = picture;
  layout->addWidget(picture, 0, Qt::AlignTop);

  auto* right = new QVBoxLayout;
  for (const QString& line : lines) right->addWidget(new QLabel(line, this));
  // Without link text no label is made and link_ stays null, so callers of link() must allow for
  // that.
  if (!linkText.isEmpty()) {
    link_ = new LinkLabel(linkText, this);
    connect(link_, &LinkLabel::clicked, this, &InfoBox::OpenHelp);
    right->addWidget(link_);
  }
  auto* close = new QPushButton("关闭", this);
  close->setObjectName("BitBtnClose");
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  right->addWidget(close, 0, Qt::AlignRight);
  layout->addLayout(right);
  // The size is taken once from the filled layout, so every row has to be added before this line.
  setFixedSize(sizeHint());
  FitToScreen(this);
  ShowLabelsAsPlainText(this);
}

void InfoBox::OpenHelp() { OpenOrTell(HelpPageUrl(anchor_), this); }

// Swallows the mouse release on the picture after opening the help; everything else goes on to
// QDialog.
bool InfoBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == picture_ && event->type() == QEvent::MouseButtonRelease) {
    OpenHelp();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace kovra
