/*
 * Lays out the site combo and the two visible texts in one row, and creates further labels that
 * serve as storage for the report's parameters.
 */
#include "reports/window/Tkovraview3t.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace kovra {

Tkovraview3t* kovraview3t = nullptr;

Tkovraview3t::Tkovraview3t(QWidget* parent) : QDialog(parent) {
  setObjectName("Tkovraview3t");
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("网站名称：", this));
  ComboBox7 = new QComboBox(this);
  top->addWidget(ComboBox7);
  top->addWidget(new QLabel("时间：", this));
  nn = new QLabel(this);
  top->addWidget(nn);
  top->addWidget(new QLabel("当前报表：", this));
  bb = new QLabel(this);
  top->addWidget(bb);
  layout->addLayout(top);

  // Hidden explicitly, so showing the dialog does not reveal it or the labels inside.
  auto* hidden = new QWidget(this);
  hidden->hide();
  // Each member pointer is set here; reading one earlier would use an uninitialised pointer.
  for (QLabel** label : {&bblx, &bbmc, &ksrq, &jsrq, &bbindex, &wzym, &wz}) *label = new QLabel(hidden);
}

}  // namespace kovra
