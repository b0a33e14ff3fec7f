/*
 * A plain dialog with an object name; its global starts null.
 */
#include "ui/main/TFormPageDef.h"

namespace kovra {

TFormPageDef* FormPageDef = nullptr;

TFormPageDef::TFormPageDef(QWidget* parent) : QDialog(parent) { setObjectName("TFormPageDef"); }

}  // namespace kovra
