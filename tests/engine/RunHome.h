#pragma once
// A program folder of one test: a fresh kovra.db from the shipped schema, the built ip.dbf and
// rur.ini, and the demonstration site's row.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/AnalysisRun.h"
#include "engine/ProgramDatabase.h"
#include "platform/Database.h"

namespace kovra {

class RunHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::path(::testing::TempDir()) / ("kovra_home_" + std::to_string(::getpid()));
    std::filesystem::remove_all(home_);
    std::filesystem::create_directories(home_);
    paths_ = RunPaths{(home_ / "kovra.db").string(), std::string(KOVRA_BIN_DIR) + "/ip.dbf",
                      std::string(KOVRA_BIN_DIR) + "/rur.ini"};
    CreateDatabaseFromSchema(paths_.database, std::string(KOVRA_DATA_SOURCE) + "/schema.sql");
    db_.Open(paths_.database);
    Statement q = db_.Prepare("select * from webservice where CENTERID=0");
    q.Step();
    WebService::LoadFromRow(site_, q);
  }
  void TearDown() override {
    db_.Close();
    std::filesystem::remove_all(home_);
  }

  std::filesystem::path home_;
  RunPaths paths_;
  Database db_;
  WebService site_;
};

}  // namespace kovra
