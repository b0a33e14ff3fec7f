/*
 * Ties a report window's opening and closing to its FormShow and FormClose hooks, and runs its
 * help link by watching mouse events. The constructor builds the parameter labels and the title
 * bar. A derived constructor then makes the link and afterwards has it watched, in that order, as
 * the event filter uses the link without checking for it.
 */
#include "ui/reports/ReportDialogFrame.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QShowEvent>

#include "engine/ProgramDatabase.h"
#include "platform/Services.h"
#include "ui/reports/ReportList.h"
#include "ui/services/ScreenFit.h"

namespace kovra {

namespace {

constexpr const char* kHelpAnchor = "reportitems";

}  // namespace

ReportDialogFrame::ReportDialogFrame(const char* name, int width, int height, QWidget* parent) : QDialog(parent) {
  setObjectName(name);
  setWindowTitle("Kovra 分析报表");
  setFixedSize(width, height);
  FitToScreen(this);

  // Must exist before the first NewHiddenLabel; while it is hidden, the labels in it do not
  // appear.
  hidden_ = new QWidget(this);
  hidden_->hide();
  bblx = NewHiddenLabel("bblx");
  bbmc = NewHiddenLabel("bbmc");
  ksrq = NewHiddenLabel("ksrq");
  jsrq = NewHiddenLabel("jsrq");
  bbindex = NewHiddenLabel("bbindex");
  wzym = NewHiddenLabel("wzym");

  Panel3 = new QLabel("报表", this);
  Panel3->setObjectName("Panel3");
  Panel3->setGeometry(0, 0, width, 32);
  Panel3->setAlignment(Qt::AlignCenter);
  // Without this the palette's grey would not be painted behind the text.
  Panel3->setAutoFillBackground(true);
  QPalette p = Panel3->palette();
  p.setColor(QPalette::Window, QColor(128, 128, 128));
  p.setColor(QPalette::WindowText, Qt::white);
  Panel3->setPalette(p);
  QFont f("SimHei");
  f.setPixelSize(19);
  f.setBold(true);
  Panel3->setFont(f);
}

QLabel* ReportDialogFrame::NewHiddenLabel(const char* name) {
  auto* label = new QLabel(hidden_);
  label->setObjectName(name);
  return label;
}

QLabel* ReportDialogFrame::NewHelpLink(QWidget* parent) {
  helpLink_ = new QLabel("点击这里查看报表数据项说明", parent);
  helpLink_->setCursor(Qt::PointingHandCursor);
  return helpLink_;
}

void ReportDialogFrame::WatchHelpLink(std::initializer_list<QWidget*> background) {
  auto watch = [this](QWidget* w) {
    // Without tracking, moves arrive only while a mouse button is held.
    w->setMouseTracking(true);
    w->installEventFilter(this);
  };
  watch(this);
  watch(helpLink_);
  for (QWidget* w : background) watch(w);
  SetLinkColour(false);
}

void ReportDialogFrame::OpenHelpPage() { OpenOrTell(HelpPageUrl(kHelpAnchor), this); }

void ReportDialogFrame::SetLinkColour(bool hover) { kovra::SetLinkColour(helpLink_, hover); }

void ReportDialogFrame::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The desktop showing the window again after a minimise is no new opening.
  if (!event->spontaneous()) FormShow();
}

void ReportDialogFrame::done(int result) {
  // Accepting, rejecting and the close box all come through done, so this one call covers them; it
  // runs before QDialog hides the window.
  FormClose();
  QDialog::done(result);
}

bool ReportDialogFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Enter) SetLinkColour(watched == helpLink_);
  // The label leaves a move to its parents, which are watched too: the mouse's place decides.
  if (event->type() == QEvent::MouseMove) {
    // Moves come from several widgets, each with its own coordinates, so the global place is
    // mapped into the link.
    const QPoint at = helpLink_->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    SetLinkColour(helpLink_->rect().contains(at));
  }
  if (watched == helpLink_ && event->type() == QEvent::MouseButtonRelease) OpenHelpPage();
  // The link's handling consumes nothing: the base filter's answer decides whether the watched
  // widget gets the event.
  return QDialog::eventFilter(watched, event);
}

}  // namespace kovra
