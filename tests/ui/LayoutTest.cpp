// The main window's layout as a user sees it: captions not cut, widths that stay put while
// the content changes, and a window that grows when it is maximised.
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "ui/UiFixture.h"
#include "ui/main/Tkovraprot.h"

namespace kovra::test {
namespace {

class LayoutTest : public UiFixture {
 protected:
  // Widget sizes are final only after the pending layout events have run, so they are processed
  // here and again after each change, before anything is measured.
  void SetUp() override {
    UiFixture::SetUp();
    StartProgram();
    kovraprot->show();
    QApplication::processEvents();
  }

  static void Show(QWidget* tab) {
    kovraprot->PageControl1->setCurrentWidget(tab);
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
    // The viewport leaves out the frame and any vertical scroll bar. A total within its width
    // means that no column has to be scrolled into view.
    EXPECT_LE(total, list->viewport()->width());
  }
};

TEST_F(LayoutTest, ListCaptionsAreNotCutAtTheDesignSize) {
  // The caption checks are meant for this size, so another starting size ends the test at once.
  ASSERT_EQ(kovraprot->size(), QSize(770, 383));
  Show(kovraprot->TabSheet5);
  ExpectCaptionsInView(kovraprot->ListView1);
  Show(kovraprot->TabSheetPageDef);
  ExpectCaptionsInView(kovraprot->ListView3);
}

TEST_F(LayoutTest, TheQueryHintsShowAllTheirLines) {
  Show(kovraprot->TabSheet3);
  auto* hints = kovraprot->TabSheet3->findChild<QLabel*>("QueryHints");
  ASSERT_NE(hints, nullptr);
  // Two line breaks make three lines. heightForWidth gives the height the text needs at the
  // label's present width; a lower label would cut it off.
  EXPECT_EQ(hints->text().count('\n'), 2);
  EXPECT_GE(hints->height(), hints->heightForWidth(hints->width()));
}

TEST_F(LayoutTest, WidthsStayWhileTheContentChanges) {
  Show(kovraprot->TabSheetCfg);
  // The labels are emptied first, so that the tree is measured beside the narrowest content and
  // then beside long texts.
  for (QLabel* label : {kovraprot->ym, kovraprot->ftpserver}) label->clear();
  QApplication::processEvents();
  const int tree = kovraprot->TreeViewWebs->width();
  kovraprot->ym->setText("http://www.kovra-demonstration.cn/");
  kovraprot->ftpserver->setText("ftp.kovra-demo.cn/W3SVC23/");
  QApplication::processEvents();
  EXPECT_EQ(kovraprot->TreeViewWebs->width(), tree);

  Show(kovraprot->TabSheet5);
  const int list = kovraprot->ListView1->width();
  const QPoint stop = kovraprot->BitBtn1->pos();
  kovraprot->jlzs->setText("123456789");
  // Fifty rows are more than the list can show in a window 383 high, so neither the overflow nor
  // the long city name may widen the list or push the button aside.
  for (int i = 0; i < 50; ++i) {
    auto* row = new QTreeWidgetItem(kovraprot->ListView1);
    row->setText(1, "010.000.000.001");
    row->setText(5, "一个名字很长很长的城市");
  }
  QApplication::processEvents();
  EXPECT_EQ(kovraprot->ListView1->width(), list);
  EXPECT_EQ(kovraprot->BitBtn1->pos(), stop);
}

TEST_F(LayoutTest, AMaximisedWindowStretchesItsTabs) {
  EXPECT_TRUE(kovraprot->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(kovraprot->minimumSize(), QSize(770, 383));
  const QSize tabs = kovraprot->PageControl1->size();
  // The resize stands in for maximising. It adds 230 to the width and 317 to the height, of which
  // the tabs must take more than 200 each way.
  kovraprot->resize(1000, 700);
  QApplication::processEvents();
  EXPECT_GT(kovraprot->PageControl1->width(), tabs.width() + 200);
  EXPECT_GT(kovraprot->PageControl1->height(), tabs.height() + 200);
}

}  // namespace
}  // namespace kovra::test
