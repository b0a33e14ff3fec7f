#pragma once
// A stand-in for the desktop's opener: an xdg-open first on PATH that notes the arguments it
// was handed and then ends as told ("exit 4", "kill -9 $$"); with an interpreter that does not
// exist it cannot start. PATH is restored when it goes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kovra::test {

class FakeOpener {
 public:
  explicit FakeOpener(const std::string& ending, const std::string& interpreter = "/bin/sh") {
    static int counter = 0;
    folder_ = std::filesystem::path(::testing::TempDir()) /
              ("kovra_opener_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    const std::filesystem::path script = folder_ / "xdg-open";
    std::ofstream(script) << "#!" << interpreter << "\n"
                          << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << (folder_ / "arguments").string()
                          << "'\n"
                          << ending << "\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    path_ = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(folder_.string()) + ":" + path_);
  }
  ~FakeOpener() {
    qputenv("PATH", path_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // One line for each argument; empty until the opener has run.
  std::vector<std::string> Arguments() const {
    std::vector<std::string> lines;
    std::ifstream in(folder_ / "arguments");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Waits until every opener the program started has ended and its process is gone.
  static bool AllEnded() {
    return QTest::qWaitFor([] { return qApp->findChildren<QProcess*>().isEmpty(); }, 10000);
  }

 private:
  std::filesystem::path folder_;
  QByteArray path_;
};

}  // namespace kovra::test
