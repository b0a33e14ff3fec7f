// The main window's layout as a user sees it: captions not cut, widths that stay put while
// the content changes, and a window that grows when it is maximised.
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "ui/UiFixture.h"
#include "ui/main/MainWindow.h"
#include "ui/WindowPart.h"

namespace kovra::test {
namespace {

class LayoutTest : public UiFixture {
 protected:
  // Widgets get their real sizes only once the window is shown and its pending layout events are
  // handled, so both happen before any test measures.
  void SetUp() override {
    UiFixture::SetUp();
    StartProgram();
    mainWindow->show();
    QApplication::processEvents();
  }

  // A tab page is laid out when it first comes to the front. Measuring without handling the events
  // could read stale sizes.
  static void Show(QWidget* tab) {
    Part<QTabWidget>("PageControl1")->setCurrentWidget(tab);
    QApplication::processEvents();
  }

  // Every column is as wide as its caption and all of them fit in the list.
  static void ExpectCaptionsInView(QTreeWidget* list) {
    QHeaderView* header = list->header();
    int total = 0;
    for (int c = 0; c < list->columnCount(); ++c) {
      const QString caption = list->headerItem()->text(c);
      EXPECT_GE(header->sectionSize(c), header->fontMetrics().horizontalAdvance(caption)) << caption.toStdString();
      total += header->sectionSize(c);
    }
    // The viewport leaves out the frame and any vertical scroll bar, so a total within it means no
    // sideways scrolling.
    EXPECT_LE(total, list->viewport()->width());
  }
};

TEST_F(LayoutTest, ListCaptionsAreNotCutAtTheDesignSize) {
  // The caption checks hold for this size only, so the test stops here if the window opens at
  // another.
  ASSERT_EQ(mainWindow->size(), QSize(770, 383));
  Show(Part<QWidget>("TabSheet5"));
  ExpectCaptionsInView(Part<QTreeWidget>("ListView1"));
  Show(Part<QWidget>("TabSheetPageDef"));
  ExpectCaptionsInView(Part<QTreeWidget>("ListView3"));
}

TEST_F(LayoutTest, TheQueryHintsShowAllTheirLines) {
  Show(Part<QWidget>("TabSheet3"));
  auto* hints = Part<QWidget>("TabSheet3")->findChild<QLabel*>("QueryHints");
  ASSERT_NE(hints, nullptr);
  // Two line breaks make three lines of text.
  EXPECT_EQ(hints->text().count('\n'), 2);
  // heightForWidth gives the height the text needs at the label's present width; a smaller label
  // would cut its last line.
  EXPECT_GE(hints->height(), hints->heightForWidth(hints->width()));
}

TEST_F(LayoutTest, WidthsStayWhileTheContentChanges) {
  Show(Part<QWidget>("TabSheetCfg"));
  // The labels are emptied first so that the tree is measured with the least content beside it;
  // long texts then have the most chance to push it.
  for (QLabel* label : {Part<QLabel>("ym"), Part<QLabel>("ftpserver")}) label->clear();
  QApplication::processEvents();
  const int tree = Part<QTreeWidget>("TreeViewWebs")->width();
  Part<QLabel>("ym")->setText("http://www.kovra-demonstration.cn/");
  Part<QLabel>("ftpserver")->setText("ftp.kovra-demo.cn/W3SVC23/");
  QApplication::processEvents();
  EXPECT_EQ(Part<QTreeWidget>("TreeViewWebs")->width(), tree);

  Show(Part<QWidget>("TabSheet5"));
  const int list = Part<QTreeWidget>("ListView1")->width();
  const QPoint stop = Part<QPushButton>("BitBtn1")->pos();
  Part<QLabel>("jlzs")->setText("123456789");
  // Fifty rows are more than the window's height can show, so the list must scroll, and the long
  // city name must not widen it.
  for (int i = 0; i < 50; ++i) {
    auto* row = new QTreeWidgetItem(Part<QTreeWidget>("ListView1"));
    row->setText(1, "010.000.000.001");
    row->setText(5, "一个名字很长很长的城市");
  }
  QApplication::processEvents();
  EXPECT_EQ(Part<QTreeWidget>("ListView1")->width(), list);
  EXPECT_EQ(Part<QPushButton>("BitBtn1")->pos(), stop);
}

TEST_F(LayoutTest, AMaximisedWindowStretchesItsTabs) {
  EXPECT_TRUE(mainWindow->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(mainWindow->minimumSize(), QSize(770, 383));
  const QSize tabs = Part<QTabWidget>("PageControl1")->size();
  // A fixed size takes the place of real maximising. The window gains 230 in width and 317 in
  // height, so the tabs must take up more than 200 of each.
  mainWindow->resize(1000, 700);
  QApplication::processEvents();
  EXPECT_GT(Part<QTabWidget>("PageControl1")->width(), tabs.width() + 200);
  EXPECT_GT(Part<QTabWidget>("PageControl1")->height(), tabs.height() + 200);
}

}  // namespace
}  // namespace kovra::test
