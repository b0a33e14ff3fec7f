/*
 * A plain dialog with an object name; its global starts null.
 */
#include "ui/main/TTLogdownload.h"

namespace kovra {

TTLogdownload* TLogdownload = nullptr;

TTLogdownload::TTLogdownload(QWidget* parent) : QDialog(parent) { setObjectName("TTLogdownload"); }

}  // namespace kovra
