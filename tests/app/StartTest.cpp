// The program's start, installed: a data folder that is not the user's alone is refused with a
// box before anything is made in it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <filesystem>
#include <string>

#include "app/Program.h"
#include "platform/Services.h"
#include "ui/main/StartUp.h"

namespace kovra::test {
namespace {

namespace fs = std::filesystem;

TEST(StartTest, AnotherUsersDataFolderIsRefusedWithABox) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root gives a folder to another user";
  // The test program's folder holds no shipped data, so it starts as an installed program.
  ASSERT_FALSE(fs::exists(QCoreApplication::applicationDirPath().toStdString() + "/schema.sql"));
  const fs::path shared = fs::path(::testing::TempDir()) / ("kovra_start_" + std::to_string(::getpid()));
  const fs::path refused = shared / "kovra";
  fs::remove_all(shared);
  struct Cleanup {
    fs::path folder;
    ~Cleanup() {
      DestroyProgramWindows();
      ResetServices();
      qunsetenv("XDG_DATA_HOME");
      fs::remove_all(folder);
    }
  } cleanup{shared};
  fs::create_directories(refused);
  fs::permissions(shared, fs::perms(0777));
  fs::permissions(refused, fs::perms(0777));
  ASSERT_EQ(::chown(refused.c_str(), 65534, 65534), 0);  // nobody's
  qputenv("XDG_DATA_HOME", shared.string().c_str());
  ResetServices();
  SetBoxResponder([](const BoxRequest&) { return int(kBoxOk); });

  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(StartKovra());
  const std::string said = ::testing::internal::GetCapturedStderr();
  const std::string named = "数据文件夹 " + refused.string() + "/ 属于其他用户";
  ASSERT_EQ(RecordedServices().boxes.size(), 1u);
  const BoxRequest& box = RecordedServices().boxes[0];
  EXPECT_NE(box.text.find(named), std::string::npos) << box.text;
  EXPECT_NE(box.text.find("XDG_DATA_HOME"), std::string::npos) << "what to do: " << box.text;
  EXPECT_EQ(box.caption, "系统初始化...");
  EXPECT_EQ(box.icon, BoxIcon::Critical);
  EXPECT_NE(said.find(named), std::string::npos) << said;
  EXPECT_TRUE(fs::is_empty(refused)) << "nothing is made in it";
}

}  // namespace
}  // namespace kovra::test
