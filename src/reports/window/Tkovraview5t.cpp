/*
 * Names an otherwise empty dialog and defines its initially null global pointer.
 */
#include "reports/window/Tkovraview5t.h"

namespace kovra {

Tkovraview5t* kovraview5t = nullptr;

Tkovraview5t::Tkovraview5t(QWidget* parent) : QDialog(parent) { setObjectName("Tkovraview5t"); }

}  // namespace kovra
