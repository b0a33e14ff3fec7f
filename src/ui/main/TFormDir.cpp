/*
 * A plain dialog with an object name; its global starts null.
 */
#include "ui/main/TFormDir.h"

namespace kovra {

TFormDir* FormDir = nullptr;

TFormDir::TFormDir(QWidget* parent) : QDialog(parent) { setObjectName("TFormDir"); }

}  // namespace kovra
