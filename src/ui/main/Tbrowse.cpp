/*
 * A plain dialog with an object name; its global starts null.
 */
#include "ui/main/Tbrowse.h"

namespace kovra {

Tbrowse* browse = nullptr;

Tbrowse::Tbrowse(QWidget* parent) : QDialog(parent) { setObjectName("Tbrowse"); }

}  // namespace kovra
