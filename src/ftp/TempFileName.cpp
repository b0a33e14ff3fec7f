#include "ftp/TempFileName.h"

#include <stdlib.h>

#include <QDir>
#include <QRandomGenerator>
#include <filesystem>
#include <system_error>

namespace kovra {

namespace {

struct PrivateTempFolder {
  std::string path;
  bool owned = false;
  PrivateTempFolder() {
    const std::string system = QDir::tempPath().toStdString() + "/";
    std::string pattern = system + "kovra-ftp-XXXXXX";
    owned = mkdtemp(pattern.data()) != nullptr;
    path = owned ? pattern + "/" : system;
  }
  ~PrivateTempFolder() {
    std::error_code ec;
    if (owned) std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

const std::string& TempDirectoryPath() {
  static const PrivateTempFolder folder;
  return folder.path;
}

std::string GetTempFilename() {
  const std::string& folder = TempDirectoryPath();
  for (;;) {
    const std::string name =
        folder + std::to_string(QRandomGenerator::global()->bounded(1000000000u));
    std::error_code ec;
    // On an error other than "not found" the name is handed out all the same: whoever opens
    // it meets that error and reports it.
    if (!std::filesystem::exists(name, ec)) return name;
  }
}

}  // namespace kovra
