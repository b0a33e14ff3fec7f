#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

// Widget tests need the application object before any widget; offscreen unless told otherwise.
int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
