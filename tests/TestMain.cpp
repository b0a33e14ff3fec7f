#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

// Qt wants a private runtime folder; CI and chroots have none. One per test process, removed at exit.
static std::string MakeRuntimeFolder() {
  if (const char* given = std::getenv("XDG_RUNTIME_DIR"); given && *given) return {};
  std::string pattern = (std::filesystem::temp_directory_path() / "kovra-test-runtime-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
  return pattern;
}

// Widget tests need the application object before any widget; offscreen, on the test's screen,
// unless told otherwise.
int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", KOVRA_TEST_PLATFORM, 1);
  const std::string runtime = MakeRuntimeFolder();
  int rc;
  {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    rc = RUN_ALL_TESTS();
  }
  if (!runtime.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(runtime, ignored);
  }
  return rc;
}
