#pragma once
// Gives widgets and actions the names of the members that hold them, so that tests and tools
// find them in the window (their members stay private to the tab that owns them).
#include <QObject>
#include <initializer_list>
#include <utility>

namespace kovra {

inline void NameObjects(std::initializer_list<std::pair<QObject*, const char*>> objects) {
  for (const auto& [object, name] : objects) object->setObjectName(QLatin1String(name));
}

}  // namespace kovra
