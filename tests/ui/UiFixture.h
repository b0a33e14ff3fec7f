/*
 * Gives a widget test a directory of its own and scripted replies where a user would otherwise
 * act. SetUp prepares only the folder and the responders; a test that needs rows calls
 * MakeDatabase and Exec first and StartProgram after them, so that the windows start on those
 * rows. The responders look at boxAnswer and modals on each call, so a test can change its replies
 * between two steps. TearDown takes the windows down before it resets the services and removes the
 * folder.
 */
#pragma once
// A program folder of its own (schema, sample logs) for each widget test, the start-up of
// every window on it, and answers to message boxes and modal dialogs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "EventsUntil.h"
#include "engine/ProgramDatabase.h"
#include "platform/Database.h"
#include "platform/DiskSpace.h"
#include "platform/Services.h"
#include "ui/main/StartUp.h"

namespace kovra::test {

namespace fs = std::filesystem;

// The site most window tests show: "新闻网", CENTERID 30.
inline constexpr char kNewsSiteInsert[] =
    "insert into webservice(SERVICEID,CENTERID,NOTES,FTPSERVER,DOMAIN1,FTPUSER,FTPPASSWORD,FTPPORT,DocviewExt)"
    " values (30,30,'新闻网','f','http://www.news.cn/','u','p',21,'htm')";

class UiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and counter together keep the folders of parallel processes and successive tests
    // apart, such as kovra_ui_4711_1 and kovra_ui_4711_2.
    static int counter = 0;
    home_ = fs::path(::testing::TempDir()) /
            ("kovra_ui_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    fs::remove_all(home_);
    fs::create_directories(home_);
    fs::copy_file(fs::path(KOVRA_DATA_SOURCE) / "schema.sql", home_ / "schema.sql");
    fs::copy(fs::path(KOVRA_DATA_SOURCE) / "sample", home_ / "sample", fs::copy_options::recursive);
    SetProgramFolder(home_.string());
    QApplication::setQuitOnLastWindowClosed(false);
    ResetServices();
    // Without a boxAnswer, a box that offers Yes gets Yes and any other gets OK.
    SetBoxResponder([this](const BoxRequest& req) {
      if (boxAnswer) return boxAnswer(req);
      return (req.buttons & kBoxYes) ? int(kBoxYes) : int(kBoxOk);
    });
    // A dialog without an entry under its object name is rejected at once, so it cannot hold up
    // the test.
    SetModalResponder([this](QDialog& dialog) {
      auto it = modals.find(dialog.objectName().toStdString());
      if (it != modals.end()) return it->second(dialog);
      return int(QDialog::Rejected);
    });
    SetShellResponder([](const std::string&) { return true; });
  }

  void TearDown() override {
    SetFreeDiskResponder({});
    DestroyProgramWindows();
    // Events the windows left in the queue are handled here, not in the next test.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    ResetServices();
    // With an error_code remove_all does not throw, so a leftover file does not fail the test.
    std::error_code ec;
    fs::remove_all(home_, ec);
  }

  std::string Home() const { return home_.string() + "/"; }
  std::string DbPath() const { return (home_ / "kovra.db").string(); }

  // The database from the schema, before the program starts, for fixtures.
  void MakeDatabase() { CreateDatabaseFromSchema(DbPath(), (home_ / "schema.sql").string()); }
  void Exec(const std::string& sql) {
    Database db;
    db.Open(DbPath());
    db.Exec(sql);
  }
  long long Scalar(const std::string& sql) {
    Database db;
    db.Open(DbPath());
    return db.ScalarInt(sql, -1);
  }

  void StartProgram() { ASSERT_TRUE(CreateProgramWindows()); }

  // Processes events until the condition holds; false after the time limit.
  static bool WaitFor(const std::function<bool()>& condition, int milliseconds = 10000) {
    return ProcessEventsUntil(condition, milliseconds);
  }

  static std::vector<BoxRequest>& Boxes() { return RecordedServices().boxes; }
  static bool HasBox(const std::string& text) {
    for (const BoxRequest& b : Boxes())
      if (b.text == text) return true;
    return false;
  }

  std::function<int(const BoxRequest&)> boxAnswer;
  std::map<std::string, std::function<int(QDialog&)>> modals;

 private:
  fs::path home_;
};

}  // namespace kovra::test
