/*
 * Splits the two hidden path texts into numbered steps when the window is shown, and lets the user
 * act on one of them. The buttons, the menu and the double click lead to two handlers. These turn
 * the selected step into a report row, let the shared row actions decide, and pass the decision to
 * one function that carries it out.
 */
#include "ui/reports/PathView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <optional>

#include "platform/Services.h"
#include "platform/Text.h"
#include "reports/HtmlExport.h"
#include "reports/RowActions.h"
#include "ui/QtText.h"
#include "ui/services/PlainLabels.h"
#include "ui/services/ScreenFit.h"

namespace kovra {

// A step's text as the log gave it, beside the text shown.
constexpr int kStoredText = Qt::UserRole;

PathView* pathView = nullptr;

PathView::PathView(QWidget* parent) : QDialog(parent) {
  setObjectName("PathView");
  setWindowTitle("行为路径");
  resize(640, 420);
  FitToScreen(this);
  auto* layout = new QVBoxLayout(this);
  Panel1 = new QLabel("客户访问行为路径", this);
  Panel1->setAlignment(Qt::AlignCenter);
  layout->addWidget(Panel1);
  Label1 = new QLabel(this);
  Label1->hide();
  Label2 = new QLabel(this);
  Label2->hide();
  ListView1 = new QTreeWidget(this);
  ListView1->setRootIsDecorated(false);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setHeaderLabels({"步骤序号", "页面URL", "页面功能描述"});
  ListView1->setCursor(Qt::PointingHandCursor);
  ListView1->setToolTip("双击访问页面");
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(ListView1, 1);
  auto* buttons = new QHBoxLayout;
  BitBtn2 = new QPushButton("显示URL", this);
  BitBtn11 = new QPushButton("网页定义", this);
  BitBtn1 = new QPushButton("退出", this);
  buttons->addStretch(1);
  for (QPushButton* b : {BitBtn2, BitBtn11, BitBtn1}) buttons->addWidget(b);
  layout->addLayout(buttons);
  PopupMenu1 = new QMenu(this);
  URL1 = PopupMenu1->addAction("显示URL");
  N1 = PopupMenu1->addAction("网页定义");
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(URL1, &QAction::triggered, this, [this] { BitBtn2Click(); });
  connect(BitBtn11, &QPushButton::clicked, this, [this] { BitBtn11Click(); });
  connect(N1, &QAction::triggered, this, [this] { BitBtn11Click(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { reject(); });
  connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { ListView1DblClick(); });
  // The position comes in the viewport's coordinates, hence the mapping through the viewport.
  connect(ListView1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(ListView1->viewport()->mapToGlobal(at)); });
  ShowLabelsAsPlainText(this);
}

void PathView::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void PathView::FormShow() { FillPathSteps(); }

void PathView::FillPathSteps() {
  // Every show event leads here, so the old rows go first; without this a second showing would
  // append to them.
  ListView1->clear();
  int number = 0;
  for (const PathStep& step : SplitPathSteps(S(Label1->text()), S(Label2->text()))) {
    auto* item = new QTreeWidgetItem(ListView1);
    // Steps count from 1: a path of three gives 1, 2 and 3.
    item->setText(0, QString::number(++number));
    // Shown with its direction marks; the buttons open and define the step as it was logged.
    item->setText(1, QShown(step.address));
    item->setData(1, kStoredText, Q(step.address));
    item->setText(2, QShown(step.description));
    item->setData(2, kStoredText, Q(step.description));
  }
}

namespace {
// The selected step as a row of the visit-path report: its address in column 1 and its
// description in column 2, so the report's own row decisions apply.
std::optional<ReportRow> SelectedStep(QTreeWidget* list) {
  const QTreeWidgetItem* item = list->currentItem();
  // The tree can have a current item that is not selected; the user has not picked that one, so
  // both conditions are needed.
  if (!item || !item->isSelected()) return std::nullopt;
  // Column 1 of a report row is subItems[0], so the address must stay first and the description
  // second.
  return ReportRow{S(item->text(0)), {S(item->data(1, kStoredText).toString()), S(item->data(2, kStoredText).toString())}};
}

void Carry(const RowAction& action, QWidget* owner, const std::function<void(const std::string&)>& definePage) {
  switch (action.kind) {
    case RowActionKind::Refuse: ShowMessageBox(action.message, action.caption, action.icon, kBoxOk, owner); break;
    case RowActionKind::OpenUrl: OpenOrTell(action.url, owner); break;
    case RowActionKind::DefinePage:
      // An unset callback makes the action do nothing rather than throw.
      if (definePage) definePage(action.url);
      break;
    // Kinds without a case here are passed over in silence.
    default: break;
  }
}
}  // namespace

void PathView::BitBtn2Click() {
  // Without a selected step the decision function gets a null pointer, and its answer is carried
  // out like any other. The pointer leads into this local optional, so step must outlive the call.
  const auto step = SelectedStep(ListView1);
  Carry(OpenButton(9, 33, step ? &*step : nullptr), this, definePage);
}

void PathView::BitBtn11Click() {
  const auto step = SelectedStep(ListView1);
  // With no callback to name the current site, the id falls back to "0", the demonstration site.
  Carry(DefinePageButton(33, step ? &*step : nullptr, currentCenterId ? currentCenterId() : "0"), this, definePage);
}

}  // namespace kovra
