/*
 * Builds a bare dialog with an object name; its global pointer starts null.
 */
#include "reports/extension/Tkovraview31t.h"

namespace kovra {

Tkovraview31t* kovraview31t = nullptr;

Tkovraview31t::Tkovraview31t(QWidget* parent) : QDialog(parent) { setObjectName("Tkovraview31t"); }

}  // namespace kovra
