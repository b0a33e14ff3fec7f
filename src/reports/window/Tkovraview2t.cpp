/*
 * Creates an empty named dialog, reachable through a pointer that starts null.
 */
#include "reports/window/Tkovraview2t.h"

namespace kovra {

Tkovraview2t* kovraview2t = nullptr;

Tkovraview2t::Tkovraview2t(QWidget* parent) : QDialog(parent) { setObjectName("Tkovraview2t"); }

}  // namespace kovra
