// The real message boxes (no responder): their width, their closing by DismissMessageBox, and
// Qt's own Chinese texts on their buttons and in the calendar.
#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>

#include "ui/FakeOpener.h"
#include "ui/UiFixture.h"
#include "ui/main/StartUp.h"
#include "ui/pages/WebAddress.h"

namespace kovra::test {
namespace {

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetServices(); }
  void TearDown() override { ResetServices(); }

  // Runs the action on the box once it is open (from inside its modal loop).
  static void WhenOpen(std::function<void(QMessageBox&)> action) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      poll->stop();
      poll->deleteLater();
      action(*box);
    });
    poll->start(10);
  }
};

TEST_F(MessageBoxTest, ABoxWithAShortTextIsWideEnoughForItsCaption) {
  for (const char* caption : {"错误信息", "Kovra 提示..."}) {
    int width = 0, captionWidth = 0;
    WhenOpen([&](QMessageBox& box) {
      width = box.width();
      captionWidth = box.fontMetrics().horizontalAdvance(box.windowTitle());
      box.button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(ShowMessageBox("好", caption, BoxIcon::Critical), kBoxOk);
    // Room for the caption and for the title bar's icon and buttons beside it.
    EXPECT_GE(width, captionWidth + 100) << caption;
  }
}

TEST_F(MessageBoxTest, AnOpenQuestionIsClosedAsNoWhenItIsDismissed) {
  WhenOpen([](QMessageBox&) {
    DismissMessageBox("另一个问题？");  // another text leaves it open
    DismissMessageBox("确认停止分析吗？");
  });
  EXPECT_EQ(ShowMessageBox("确认停止分析吗？", "警告...", BoxIcon::Question, kBoxYes | kBoxNo), kBoxNo);
  EXPECT_EQ(RecordedServices().dismissed, (std::vector<std::string>{"另一个问题？", "确认停止分析吗？"}));
}

// What the desktop cannot open is named in a real box, whole: a file by its full path, an
// address as given; opened, it shows no box.
TEST_F(MessageBoxTest, WhatCannotBeOpenedIsShownWholeInABox) {
  const std::string file = "/home/用户/.local/share/kovra/Report/一个名字相当长的网站_Report/dayexcel4.xlsx";
  const std::string address = "http://www.news.cn/a.htm?id=1";
  struct Case {
    std::string target, lead;
  };
  for (const Case& c : {Case{file, "无法自动打开文件："}, Case{address, "无法自动打开网址："}}) {
    bool opened = true;
    SetShellResponder([&](const std::string&) { return opened; });
    EXPECT_TRUE(OpenOrTell(c.target));
    EXPECT_TRUE(RecordedServices().boxes.empty());

    opened = false;
    QString shown;
    bool whole = false;
    WhenOpen([&](QMessageBox& box) {
      auto* label = box.findChild<QLabel*>("qt_msgbox_label");
      if (label) {
        shown = label->text();
        // A long path may wrap, but no line runs past the label and no line is cut off below.
        whole = label->width() >= label->minimumSizeHint().width() &&
                label->height() >= label->heightForWidth(label->width()) &&
                box.rect().contains(QRect(label->mapTo(&box, QPoint(0, 0)), label->size()));
      }
      box.button(QMessageBox::Ok)->click();
    });
    EXPECT_FALSE(OpenOrTell(c.target));
    EXPECT_TRUE(shown.startsWith(QString::fromStdString(c.lead + "\n" + c.target + "\n"))) << shown.toStdString();
    EXPECT_TRUE(whole) << c.target;
    ASSERT_EQ(RecordedServices().boxes.size(), 1u);
    EXPECT_EQ(RecordedServices().boxes[0].caption, "Kovra提示");
    EXPECT_EQ(RecordedServices().boxes[0].icon, BoxIcon::Warning);
    ResetServices();
  }
  // A page's address from the page dialogs, trimmed as it is handed over.
  SetShellResponder([](const std::string&) { return false; });
  SetBoxResponder([](const BoxRequest&) { return int(kBoxOk); });
  EXPECT_FALSE(OpenWebAddress(" " + address + " "));
  ASSERT_EQ(RecordedServices().boxes.size(), 1u);
  EXPECT_NE(RecordedServices().boxes[0].text.find("\n" + address + "\n"), std::string::npos);
}

// The desktop's opener runs beside the window and is judged by how it ends: a failure (xdg-open
// exits 3 when no program takes the file) or a crash brings the same box, once it has ended.
// The target reaches it whole as one argument, whatever a shell would make of it.
TEST_F(MessageBoxTest, AnOpenerThatEndsInAFailureNamesItsTargetInABox) {
  const std::string file = ::testing::TempDir() + "报表 it's \"$(touch x)\" & `id` ;.htm";
  const std::string address = "http://www.news.cn/a.htm?id=1&b=2";
  struct Case {
    const char* ending;
    const char* interpreter;
    std::string target;
    const char* lead;  // of the box; none when opened
  };
  const Case cases[] = {
      {"exit 0", "/bin/sh", file, nullptr},
      {"exit 4", "/bin/sh", file, "无法自动打开文件："},
      {"exit 3", "/bin/sh", address, "无法自动打开网址："},
      {"kill -9 $$", "/bin/sh", file, "无法自动打开文件："},
      {"exit 0", "/no/such/sh", file, "无法自动打开文件："},  // cannot start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.interpreter) + " " + c.ending);
    ResetServices();
    SetBoxResponder([](const BoxRequest&) { return int(kBoxOk); });
    FakeOpener opener(c.ending, c.interpreter);
    EXPECT_TRUE(OpenOrTell(c.target));
    EXPECT_TRUE(RecordedServices().boxes.empty());  // the window goes on while the opener runs
    ASSERT_TRUE(FakeOpener::AllEnded());
    if (std::string(c.interpreter) == "/bin/sh") {
      EXPECT_EQ(opener.Arguments(), std::vector<std::string>{c.target});
    }
    EXPECT_EQ(RecordedServices().opened, std::vector<std::string>{c.target});
    if (!c.lead) {
      EXPECT_TRUE(RecordedServices().boxes.empty());
      continue;
    }
    ASSERT_EQ(RecordedServices().boxes.size(), 1u);
    const BoxRequest& box = RecordedServices().boxes[0];
    EXPECT_EQ(box.text.rfind(std::string(c.lead) + "\n" + c.target + "\n", 0), 0u) << box.text;
    EXPECT_EQ(box.caption, "Kovra提示");
    EXPECT_EQ(box.icon, BoxIcon::Warning);
  }
}

TEST_F(MessageBoxTest, QtsOwnButtonsAndCalendarSpeakChinese) {
  const QFont font = QApplication::font();
  const QLocale locale;
  SetUpApplication(*qApp);
  {
    QMessageBox box(QMessageBox::Question, "警告...", "确认退出系统吗？", QMessageBox::Yes | QMessageBox::No);
    box.addButton(QMessageBox::Ok);
    // With their keys: "是(&Y)" shows as 是(Y).
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith("是")) << box.button(QMessageBox::Yes)->text().toStdString();
    EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith("否")) << box.button(QMessageBox::No)->text().toStdString();
    EXPECT_EQ(box.button(QMessageBox::Ok)->text().toStdString(), "确定");

    QCalendarWidget calendar;
    calendar.setSelectedDate(QDate(2026, 12, 1));
    auto* month = calendar.findChild<QToolButton*>("qt_calendar_monthbutton");
    ASSERT_NE(month, nullptr);
    EXPECT_EQ(month->text().toStdString(), "十二月");
    auto* days = calendar.findChild<QTableView*>("qt_calendar_calendarview");
    ASSERT_NE(days, nullptr);
    QStringList header;
    for (int column = 0; column < days->model()->columnCount(); ++column)
      header << days->model()->data(days->model()->index(0, column)).toString();
    EXPECT_TRUE(header.contains("周一")) << header.join(' ').toStdString();
  }
  // The rest of the tests run as they did.
  for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
  }
  QLocale::setDefault(locale);
  QApplication::setFont(font);
}

}  // namespace
}  // namespace kovra::test
