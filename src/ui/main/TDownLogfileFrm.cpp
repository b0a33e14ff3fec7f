/*
 * A plain dialog given its object name here; its global starts null.
 */
#include "ui/main/TDownLogfileFrm.h"

namespace kovra {

TDownLogfileFrm* DownLogfileFrm = nullptr;

TDownLogfileFrm::TDownLogfileFrm(QWidget* parent) : QDialog(parent) { setObjectName("TDownLogfileFrm"); }

}  // namespace kovra
