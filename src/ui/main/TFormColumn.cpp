/*
 * A plain dialog with an object name; its global starts null.
 */
#include "ui/main/TFormColumn.h"

namespace kovra {

TFormColumn* FormColumn = nullptr;

TFormColumn::TFormColumn(QWidget* parent) : QDialog(parent) { setObjectName("TFormColumn"); }

}  // namespace kovra
