// The real message boxes (no responder): their width, their closing by DismissMessageBox, and
// Qt's own Chinese texts on their buttons and in the calendar.
#include <QApplication>
#include <QCalendarWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>

#include "ui/UiFixture.h"
#include "ui/main/StartUp.h"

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
