#pragma once
// A widget or action of the main window's tabs, found by its name as the user's tools would:
// the tabs keep their members to themselves.
#include <gtest/gtest.h>

#include <QString>

#include "ui/main/MainWindow.h"

namespace kovra::test {

template <class T>
T* Part(const char* name) {
  T* part = mainWindow ? mainWindow->findChild<T*>(QLatin1String(name)) : nullptr;
  if (!part) ADD_FAILURE() << "the main window has no " << name;
  return part;
}

}  // namespace kovra::test
