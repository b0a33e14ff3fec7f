// The program asked for its usage or version in a terminal without any display: it answers
// on standard output and ends, without making the application that needs one. Anything else
// on its command line is refused the same way, on standard error. Started there to run, it
// says in one line that it needs a display and ends with exit code 1.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <filesystem>
#include <string>

namespace kovra::test {
namespace {

struct Answer {
  int exitCode = -1;
  bool normalExit = false;
  std::string out, err;
};

// `display`, when given, is set as DISPLAY (a display nobody serves).
Answer RunWithoutDisplay(const QStringList& arguments, const QString& display = {}) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  if (!display.isEmpty()) env.insert("DISPLAY", display);
  QProcess program;
  program.setProcessEnvironment(env);
  program.start(KOVRA_PROGRAM, arguments);
  Answer answer;
  if (!program.waitForFinished(60000)) {
    program.kill();
    program.waitForFinished();
    return answer;
  }
  answer.exitCode = program.exitCode();
  answer.normalExit = program.exitStatus() == QProcess::NormalExit;
  answer.out = program.readAllStandardOutput().toStdString();
  answer.err = program.readAllStandardError().toStdString();
  return answer;
}

TEST(CommandLineTest, HelpAndVersionAreAnsweredWithoutADisplay) {
  // Run from the build tree, the data folder is the executable's own.
  const std::string folder = std::filesystem::path(KOVRA_PROGRAM).parent_path().string() + "/";
  const std::string usage = "Usage: kovra [--help | --version]\n";
  struct Case {
    QStringList arguments;
    std::string out;
  };
  const Case cases[] = {
      {{"--help"}, usage},
      {{"-h"}, usage},
      {{"--version"}, "Kovra " KOVRA_VERSION "\n"},
      {{"--version", "--help"}, "Kovra " KOVRA_VERSION "\n"},
      // A desktop session restarts the program with Qt's "-session" and an id.
      {{"-session", "10d3b2c6e1000173", "--version"}, "Kovra " KOVRA_VERSION "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const Answer answer = RunWithoutDisplay(c.arguments);
    EXPECT_TRUE(answer.normalExit);
    EXPECT_EQ(answer.exitCode, 0) << answer.err;
    EXPECT_EQ(answer.err, "");
    EXPECT_EQ(answer.out.rfind(c.out, 0), 0u) << answer.out;
    if (c.out == usage) {
      EXPECT_NE(answer.out.find("Kovra " KOVRA_VERSION), std::string::npos) << answer.out;
      EXPECT_NE(answer.out.find(": " + folder + "\n"), std::string::npos) << answer.out;
    }
  }
}

TEST(CommandLineTest, AnythingElseIsRefusedWithTheUsageWithoutADisplay) {
  struct Case {
    QStringList arguments;
    std::string err;
  };
  const Case cases[] = {
      {{"--bogus"}, "kovra: unknown option '--bogus'\n"},
      {{"-x"}, "kovra: unknown option '-x'\n"},
      {{"access.log"}, "kovra: unexpected argument 'access.log'\n"},
      {{""}, "kovra: unexpected argument ''\n"},
      {{"--help=all"}, "kovra: unknown option '--help=all'\n"},
      {{"--version", "--bogus"}, "kovra: unknown option '--bogus'\n"},  // refused even after a question
      {{"--bogus", "--help"}, "kovra: unknown option '--bogus'\n"},
      {{"-style", "fusion"}, "kovra: unknown option '-style'\n"},  // Qt's own options too
      {{"-session"}, "kovra: unknown option '-session'\n"},        // without a session's id
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const Answer answer = RunWithoutDisplay(c.arguments);
    EXPECT_TRUE(answer.normalExit);
    EXPECT_EQ(answer.exitCode, 2);
    EXPECT_EQ(answer.out, "");
    EXPECT_EQ(answer.err, c.err + "Usage: kovra [--help | --version]\n");
  }
}

TEST(CommandLineTest, AStartWithoutADisplayEndsWithOneLineNotAnAbort) {
  const std::string advice = "start it in a desktop session, or as xvfb-run kovra\n";
  struct Case {
    QStringList arguments;
    QString display;
    std::string err;
  };
  // No X server answers on display 4711 here (nor is one started by any test).
  ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X4711"));
  const Case cases[] = {
      {{}, {}, "kovra: Kovra needs a graphical display and could not open one (DISPLAY is not set): " + advice},
      {{"-session", "10d3b2c6e1000173"}, {},
       "kovra: Kovra needs a graphical display and could not open one (DISPLAY is not set): " + advice},
      {{}, ":4711", "kovra: Kovra needs a graphical display and could not open one (DISPLAY=:4711): " + advice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.arguments.join(' ') + " DISPLAY=" + c.display).toStdString());
    const Answer answer = RunWithoutDisplay(c.arguments, c.display);
    EXPECT_TRUE(answer.normalExit) << "ended by a signal: " << answer.err;
    EXPECT_EQ(answer.exitCode, 1);
    EXPECT_EQ(answer.out, "");
    EXPECT_EQ(answer.err, c.err);  // Qt's own lines and its advice to reinstall are not shown
  }
}

}  // namespace
}  // namespace kovra::test
