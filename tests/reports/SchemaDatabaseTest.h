#pragma once
// A fixture holding an empty database made from the shipped schema in a temporary folder;
// report tests derive from it and add their rows in their own SetUp.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>

#include "engine/ProgramDatabase.h"
#include "platform/Database.h"

namespace kovra {

class SchemaDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("kovra.db").toStdString();
    CreateDatabaseFromSchema(path, KOVRA_DATA_SOURCE "/schema.sql");
    db.Open(path);
  }

  QTemporaryDir dir;
  Database db;
};

}  // namespace kovra
