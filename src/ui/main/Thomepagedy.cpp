/*
 * A plain dialog with an object name; its global starts null.
 */
#include "ui/main/Thomepagedy.h"

namespace kovra {

Thomepagedy* homepagedy = nullptr;

Thomepagedy::Thomepagedy(QWidget* parent) : QDialog(parent) { setObjectName("Thomepagedy"); }

}  // namespace kovra
