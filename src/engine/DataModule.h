#pragma once
// The data module: the one database of the program, kovra.db in the program folder.
// The UI thread uses DatabaseKovra; a worker thread opens its own connection to the same
// file with OpenWorkerConnection(). A missing database is created from schema.sql.
#include <functional>
#include <memory>
#include <string>

#include "platform/Database.h"

namespace kovra {

// The executable's folder with a trailing '/'; set once at start-up.
const std::string& ProgramFolder();
void SetProgramFolder(std::string folder);
// The program's own help page (shipped in help/), at the anchor; links open it instead of
// outside web pages.
std::string HelpPageUrl(const std::string& anchor);

class TDataModule1 {
 public:
  // Reports a connection failure to the user (the start-up installs a message box; the
  // default writes to stderr). Arguments: text, caption.
  using FailureReporter = std::function<void(const std::string&, const std::string&)>;

  explicit TDataModule1(FailureReporter reporter = {});
  ~TDataModule1();

  // (Re)opens DatabaseKovra; a failure is reported, and the module stays unconnected.
  void ConnectDatabase();
  bool Connected() const { return DatabaseKovra.IsOpen(); }
  std::string DatabasePath() const;
  // A new connection to the same file, for a worker thread. Throws DbError.
  std::unique_ptr<Database> OpenWorkerConnection() const;

  Database DatabaseKovra;

 private:
  FailureReporter reporter_;
};

// The text of the box shown when the database cannot be opened.
std::string ConnectFailureText(const std::string& errorMessage);
inline constexpr const char* kConnectFailureCaption = "系统初始化...";

// Creates a database file at the path from the schema script (tables and fixed rows).
void CreateDatabaseFromSchema(const std::string& dbPath, const std::string& schemaPath);

extern TDataModule1* DataModule1;

}  // namespace kovra
