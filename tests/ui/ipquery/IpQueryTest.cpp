// The IP query tab: every record, an address, a city prefix, a malformed address, stopping,
// sorting by a header click, on a large list too; the query thread on its own; the address
// padding.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QTreeWidget>

#include <algorithm>

#include "engine/IpTableWriter.h"
#include "ui/UiFixture.h"
#include "ui/reports/ListHeader.h"
#include "ui/ipquery/IpQueryThread.h"
#include "ui/main/MainWindow.h"
#include "ui/WindowPart.h"

namespace kovra::test {
namespace {

// Fills IpRangeRow in member order, leaving two fields blank between country and province. The
// last two fields hold the same constants in every row, so the tests can't tell rows apart by
// them.
IpRangeRow Range(const char* start, const char* end, const char* country, const char* province, const char* city) {
  return IpRangeRow{start, end, country, "", "", province, city, "3", "电信"};
}

// The rows are chosen to collide. Records 2 and 3 overlap and share a start, so one address can
// hit both and a sort by start has a tie. Two cities begin with 广 and two with 北京市, which gives
// the prefix queries more than one hit.
std::vector<IpRangeRow> SampleRanges() {
  return {
      Range("001.000.000.000", "001.255.255.255", "澳大利亚", "", ""),
      Range("010.000.000.000", "010.255.255.255", "局域网", "", "Intranet"),
      Range("010.000.000.000", "010.000.000.255", "中国", "北京", "北京市"),
      Range("058.000.000.000", "058.000.255.255", "中国", "广东", "广州市"),
      Range("058.001.000.000", "058.001.255.255", "中国", "广东", "广安市"),
      Range("202.096.000.000", "202.096.255.255", "中国", "北京", "北京市海淀区"),
  };
}

class IpQueryTest : public UiFixture {
 protected:
  // The database and ip.dbf are written before StartProgram, so the program comes up with both in
  // place. The tab is picked last because its widgets exist only once the window does.
  void SetUp() override {
    UiFixture::SetUp();
    MakeDatabase();
    WriteTable(SampleRanges());
    StartProgram();
    Part<QTabWidget>("PageControl1")->setCurrentWidget(Part<QWidget>("TabSheet5"));
  }

  // Tests also call this with the program already open, and their next query must read the new
  // rows. A failed ASSERT here leaves only this helper, not the test that called it.
  void WriteTable(const std::vector<IpRangeRow>& rows) {
    std::string error;
    ASSERT_TRUE(WriteIpDbf(Home() + "ip.dbf", rows, DbfDate{2020, 1, 1}, &error)) << error;
  }

  // Runs a query to its end.
  static void Query(int mode, const char* text) {
    MainWindow& w = *mainWindow;
    (mode == IpQueryThread::kByAddress ? Part<QLineEdit>("cxip") : Part<QLineEdit>("cxdq"))->setText(text);
    // Calls the click handler directly, so a query can run without the window being on screen.
    if (mode == IpQueryThread::kByAddress)
      w.IpQuery().SpeedButton5Click();
    else
      w.IpQuery().SpeedButton6Click();
    // The query works on another thread and its results come back as queued calls, so the list may
    // be read only after this wait.
    ASSERT_TRUE(WaitFor([] { return !mainWindow->IpQuery().IpQueryRunning(); }));
  }

  // Joins the first six cells of each row in display order: number, start, end, province, country,
  // city. An empty cell leaves its bars in place, so a row without a province shows "||" before
  // the country.
  static std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    QTreeWidget* list = Part<QTreeWidget>("ListView1");
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      QTreeWidgetItem* r = list->topLevelItem(i);
      std::string line;
      for (int c = 0; c < 6; ++c) line += (c ? "|" : "") + r->text(c).toStdString();
      rows.push_back(line);
    }
    return rows;
  }
  // The window on screen and the tab picked (the window opens on its first tab), where the user
  // clicks the list.
  static void ShowTab() {
    mainWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mainWindow));
    Part<QTabWidget>("PageControl1")->setCurrentWidget(Part<QWidget>("TabSheet5"));
    // isVisible is true only if every parent is shown too, so this also proves that the right tab
    // is in front before any click is aimed at the list.
    ASSERT_TRUE(Part<QTreeWidget>("ListView1")->isVisible());
  }
  static std::string Status() { return mainWindow->StatusText(); }
  static std::string Count() { return Part<QLabel>("jlzs")->text().toStdString(); }
  // True only when the whole tab is back at rest: both query buttons, both inputs and the exit
  // button enabled, the stop button BitBtn1 disabled, and the TabSheetRun tab visible again. A
  // running query fails it, so tests use it in both directions.
  static bool Idle() {
    return Part<QPushButton>("SpeedButton5")->isEnabled() && Part<QPushButton>("SpeedButton6")->isEnabled() &&
           Part<QLineEdit>("cxip")->isEnabled() && Part<QLineEdit>("cxdq")->isEnabled() &&
           !Part<QPushButton>("BitBtn1")->isEnabled() && Part<QPushButton>("Btn_Exit")->isEnabled() &&
           Part<QTabWidget>("PageControl1")
               ->isTabVisible(Part<QTabWidget>("PageControl1")->indexOf(Part<QWidget>("TabSheetRun")));
  }
};

TEST_F(IpQueryTest, AnEmptyAddressListsEveryRecordByItsNumber) {
  const std::string folder = QDir::currentPath().toStdString();
  Query(IpQueryThread::kByAddress, "");
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        "1|001.000.000.000|001.255.255.255||澳大利亚|",
                        "2|010.000.000.000|010.255.255.255||局域网|Intranet",
                        "3|010.000.000.000|010.000.000.255|北京|中国|北京市",
                        "4|058.000.000.000|058.000.255.255|广东|中国|广州市",
                        "5|058.001.000.000|058.001.255.255|广东|中国|广安市",
                        "6|202.096.000.000|202.096.255.255|北京|中国|北京市海淀区",
                    }));
  EXPECT_EQ(Count(), "6");
  EXPECT_EQ(Status(), "当前状态：查询完毕...");
  EXPECT_TRUE(HasBox("查询完毕，共找到6条符合条件的IP信息..."));
  EXPECT_TRUE(Idle());
  EXPECT_EQ(QDir::currentPath().toStdString(), folder);  // the working folder stays

  // An empty prefix matches every city, even the empty city of record 1, so all six records come
  // back.
  Query(IpQueryThread::kByCity, "");
  EXPECT_EQ(Rows().size(), 6u);
}

TEST_F(IpQueryTest, AnAddressFindsTheRangesHoldingItAndIsShownPadded) {
  Query(IpQueryThread::kByAddress, "10.0.0.1");
  EXPECT_EQ(Part<QLineEdit>("cxip")->text().toStdString(), "010.000.000.001");
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        "1|010.000.000.000|010.255.255.255||局域网|Intranet",
                        "2|010.000.000.000|010.000.000.255|北京|中国|北京市",
                    }));
  Boxes().clear();
  Query(IpQueryThread::kByAddress, "8.8.8.8");
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(Count(), "0");
  EXPECT_TRUE(HasBox("被查询IP信息尚未录入..."));
}

TEST_F(IpQueryTest, ACityPrefixFindsTheCitiesBeginningWithIt) {
  Query(IpQueryThread::kByCity, "广");
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        "1|058.000.000.000|058.000.255.255|广东|中国|广州市",
                        "2|058.001.000.000|058.001.255.255|广东|中国|广安市",
                    }));
  // Matches record 3, whose city is exactly this text, and record 6, 北京市海淀区, which goes on after
  // it.
  Query(IpQueryThread::kByCity, "北京市");
  EXPECT_EQ(Rows().size(), 2u);
  Query(IpQueryThread::kByCity, "intranet");  // letter case counts
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(HasBox("被查询地区没有IP信息..."));
}

TEST_F(IpQueryTest, AMalformedAddressIsRefusedWithAWarning) {
  // A good query fills the list with two rows first, so the empty list checked below shows that a
  // refusal clears old results.
  Query(IpQueryThread::kByAddress, "10.0.0.1");
  Boxes().clear();
  Query(IpQueryThread::kByAddress, "256.1.1.1");
  ASSERT_EQ(Boxes().size(), 1u);
  // The box shows "查询 IP" followed by the same error text that PadIPAddress reports for this
  // address.
  EXPECT_EQ(Boxes()[0].text, "查询 IP 第1字节错!...");
  EXPECT_EQ(Boxes()[0].caption, "警告");
  EXPECT_EQ(Status(), "当前状态：查询IP格式不正确...");
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(Idle());
  Boxes().clear();
  Query(IpQueryThread::kByAddress, "1.2.3");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "查询 IP IP格式不正确!...");
  for (const char* ipv6 : {"2001:db8::1", "::ffff:10.0.0.1"}) {
    Boxes().clear();
    Query(IpQueryThread::kByAddress, ipv6);
    ASSERT_EQ(Boxes().size(), 1u) << ipv6;
    EXPECT_EQ(Boxes()[0].text, "查询 IP IP格式不正确!...") << ipv6;
    EXPECT_EQ(Status(), "当前状态：查询IP格式不正确...") << ipv6;
    EXPECT_EQ(Part<QLineEdit>("cxip")->text().toStdString(), ipv6) << "the text stays for the user to mend";
    EXPECT_TRUE(Rows().empty()) << ipv6;
    EXPECT_TRUE(Idle()) << ipv6;
  }
}

TEST_F(IpQueryTest, AMissingTableKeepsTheListAndSaysSo) {
  // Leaves two rows in the list for the failing query to keep.
  Query(IpQueryThread::kByCity, "广");
  std::filesystem::remove(Home() + "ip.dbf");
  Boxes().clear();
  Query(IpQueryThread::kByCity, "北");
  EXPECT_EQ(Status(), "当前状态：查询出现未知错误...");
  EXPECT_EQ(Rows().size(), 2u);
  // The count goes back to zero although the old rows stay: the reset reaches the window even when
  // the table can't be read, while the clearing of the list does not.
  EXPECT_EQ(Count(), "0");
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(Idle());
}

TEST_F(IpQueryTest, StoppingKeepsTheRowsFoundSoFar) {
  std::vector<IpRangeRow> many;
  // Each range covers 256 addresses, so the last one ends at 200000 * 256 - 1 = 51,199,999, well
  // within 32 bits. The size keeps the query busy long enough to be stopped midway.
  constexpr std::uint32_t kRanges = 200000;
  for (std::uint32_t i = 0; i < kRanges; ++i)
    many.push_back(Range(FormatIpAddress(i * 256).c_str(), FormatIpAddress(i * 256 + 255).c_str(), "中国", "", ""));
  WriteTable(many);
  Part<QLineEdit>("cxip")->clear();
  // Not run through Query, which would wait for the end and leave nothing to stop.
  mainWindow->IpQuery().SpeedButton5Click();
  // Checked before any events are processed, so the click handler itself must have locked the
  // controls.
  EXPECT_FALSE(Idle());
  EXPECT_FALSE(Part<QTabWidget>("PageControl1")
                   ->isTabVisible(Part<QTabWidget>("PageControl1")->indexOf(Part<QWidget>("TabSheetCfg"))));
  mainWindow->IpQuery().BitBtn1Click();
  ASSERT_TRUE(WaitFor([] { return !mainWindow->IpQuery().IpQueryRunning(); }));
  EXPECT_EQ(Status(), "当前状态：查询被人工停止...");
  const std::size_t rows = Rows().size();
  EXPECT_LT(rows, kRanges);
  // The label must agree with the list however many rows got through before the stop, none
  // included.
  EXPECT_EQ(Count(), rows ? std::to_string(rows) : "0");
  EXPECT_TRUE(Idle());
}

TEST_F(IpQueryTest, AColumnClickSortsAscendingThenDescending) {
  Query(IpQueryThread::kByAddress, "");
  ShowTab();
  QTreeWidget* list = Part<QTreeWidget>("ListView1");
  // The first click ascends: the empty city leads, and 北京市 comes before the longer name that
  // begins with it.
  ClickHeader(list, 5);
  EXPECT_EQ(ColumnCells(list, 5), (std::vector<std::string>{"", "Intranet", "北京市", "北京市海淀区", "广安市", "广州市"}));
  ClickHeader(list, 0);  // the next click reverses, on whatever column
  EXPECT_EQ(ColumnCells(list, 0), (std::vector<std::string>{"6", "5", "4", "3", "2", "1"}));
  ClickHeader(list, 1);
  EXPECT_EQ(ColumnCells(list, 0), (std::vector<std::string>{"1", "3", "2", "4", "5", "6"}));  // equal starts keep their order
  // Ties are not reversed when descending: 3 is still ahead of 2, as in the list before this
  // click. Turning the whole list round would give 6, 5, 4, 2, 3, 1.
  ClickHeader(list, 1);
  EXPECT_EQ(ColumnCells(list, 0), (std::vector<std::string>{"6", "5", "4", "3", "2", "1"}));
}

// Names sort as in the report lists, by their GBK bytes: 福 (B8A3) before 甘 (B8CA), though
// their character codes (and UTF-8 bytes) put 甘 first; 兰 (C0BC) after both, though its code is
// below 北's.
TEST_F(IpQueryTest, ChineseSortsInTheReportListsOrder) {
  WriteTable({
      Range("001.000.000.000", "001.000.000.255", "中国", "甘肃省", "兰州市"),
      Range("002.000.000.000", "002.000.000.255", "中国", "福建省", "福州市"),
      Range("003.000.000.000", "003.000.000.255", "中国", "北京市", "北京市"),
      Range("004.000.000.000", "004.000.000.255", "局域网", "", "intranet"),
  });
  Query(IpQueryThread::kByAddress, "");
  ShowTab();
  QTreeWidget* list = Part<QTreeWidget>("ListView1");
  struct Case {
    int column;
    std::vector<std::string> cells;  // the first click ascends, the second descends
  };
  // The order of the cases matters, since the direction flips with each click and carries over
  // from one column to the next. Swapping them would turn both expected lists round.
  const Case cases[] = {
      {3, {"", "北京市", "福建省", "甘肃省"}},
      {5, {"兰州市", "福州市", "北京市", "intranet"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    ClickHeader(list, c.column);
    EXPECT_EQ(ColumnCells(list, c.column), c.cells);
  }
}

// Every one of 200,000 ranges listed, a row in the middle clicked, then "城市": the cities
// ascend with ASCII letters folded, equal ones in record order; then "序号" descending. The
// clicked row stays selected, current and in view.
TEST_F(IpQueryTest, HeaderClicksOnALargeListKeepTheClickedRow) {
  constexpr std::uint32_t kRanges = 200000;
  // In ascending order: "Intranet" and "intranet" are equal.
  const char* const cities[] = {"广州市", "intranet", "", "北京市", "Intranet"};
  // Each number is an index into cities, and the groups stand in ascending order: the empty name,
  // the two spellings of intranet, 北京市, 广州市.
  const std::vector<std::vector<int>> groups = {{2}, {1, 4}, {3}, {0}};
  std::vector<IpRangeRow> many;
  // Record i + 1 gets city i % 5, so each of the five names occurs 40,000 times, spread evenly
  // through the table.
  for (std::uint32_t i = 0; i < kRanges; ++i)
    many.push_back(Range(FormatIpAddress(i * 256).c_str(), FormatIpAddress(i * 256 + 255).c_str(), "中国", "",
                         cities[i % 5]));
  WriteTable(many);
  Part<QLineEdit>("cxip")->clear();
  mainWindow->IpQuery().SpeedButton5Click();
  ASSERT_TRUE(WaitFor([] { return !mainWindow->IpQuery().IpQueryRunning(); }, 120000));
  ShowTab();
  QTreeWidget* list = Part<QTreeWidget>("ListView1");
  ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(kRanges));
  // Index 100,000 is record 100,001 with city 广州市. Sorting by city moves it to index 160,000 +
  // 20,000 = 180,000, and the descending number sort to 99,999, so the view has to follow it both
  // times.
  QTreeWidgetItem* clicked = list->topLevelItem(kRanges / 2);
  // The row must be in view before it can be clicked.
  list->scrollToItem(clicked);
  ClickRow(list, clicked);
  ASSERT_EQ(list->selectedItems(), QList<QTreeWidgetItem*>{clicked});

  ClickHeader(list, 5);
  std::vector<std::string> expected;
  // Walks the records once per group, so equal names come out in record order. The first group
  // gives 3, 8, 13 and so on; the intranet group mixes both spellings as 2, 5, 7, 10.
  for (const std::vector<int>& group : groups)
    for (std::uint32_t i = 0; i < kRanges; ++i)
      if (std::find(group.begin(), group.end(), int(i % 5)) != group.end()) expected.push_back(std::to_string(i + 1));
  EXPECT_TRUE(SameCells(ColumnCells(list, 0), expected));
  EXPECT_TRUE(KeptRow(list, clicked));

  ClickHeader(list, 0);
  expected.clear();
  // The index is unsigned, so the loop stops at 1; a test for i >= 0 would never end.
  for (std::uint32_t i = kRanges; i >= 1; --i) expected.push_back(std::to_string(i));
  EXPECT_TRUE(SameCells(ColumnCells(list, 0), expected));
  // Compares the item pointer, so sorting must move the existing items and not build new ones.
  EXPECT_EQ(list->currentItem(), clicked);
  EXPECT_TRUE(RowInView(list, clicked));
}

TEST(PadIPAddress, WritesEachPartWithThreeDigitsOrSaysWhatIsWrong) {
  struct Case {
    const char* address;
    const char* padded;  // null: refused
    const char* error;
  };
  // Each of the first four parts is read as a number: blanks before it are skipped, an empty part
  // counts as 0, and whatever follows the fourth is ignored. Fewer than four parts is a format
  // error, while a part outside 0 to 255 is reported by its position, even one too large for a
  // 64-bit integer.
  const Case cases[] = {
      {"10.0.0.1", "010.000.000.001", ""},
      {"255.255.255.255", "255.255.255.255", ""},
      {" 1. 2.3.4", "001.002.003.004", ""},
      {"0100.2.3.4", "100.002.003.004", ""},  // a number, not its first three characters
      {"1..3.4", "001.000.003.004", ""},
      {"1.2.3.4.5", "001.002.003.004", ""},
      {"1.2.3.4x", "001.002.003.004", ""},
      {"256.1.1.1", nullptr, " 第1字节错!..."},
      {"1.2.3.999999999999999999999", nullptr, " 第4字节错!..."},
      {"1.-2.3.4", nullptr, " 第2字节错!..."},
      {"1.2.3", nullptr, " IP格式不正确!..."},
      {"abc", nullptr, " IP格式不正确!..."},
      {"1.2.3.4:80", "001.002.003.004", ""},
      {"2001:db8::1", nullptr, " IP格式不正确!..."},
      {"240e:3a1:4c3:1::5", nullptr, " IP格式不正确!..."},
      {"::ffff:1.2.3.4", nullptr, " IP格式不正确!..."},  // read by parts it would pass as 0.2.3.4
      {"::1", nullptr, " IP格式不正确!..."},
  };
  for (const Case& c : cases) {
    std::string error;
    std::optional<std::string> padded = PadIPAddress(c.address, &error);
    if (c.padded) {
      // ASSERT rather than EXPECT, because the next line dereferences the optional.
      ASSERT_TRUE(padded) << c.address;
      EXPECT_EQ(*padded, c.padded) << c.address;
    } else {
      EXPECT_FALSE(padded) << c.address;
      EXPECT_EQ(error, c.error) << c.address;
    }
  }
}

// The thread delivers on the receiver's thread, in order, and never touches anything else.
TEST_F(IpQueryTest, TheThreadDeliversItsResultsAsQueuedCallsOnTheReceiversThread) {
  // Created on the test's thread, which is therefore where the queued calls have to run.
  QObject receiver;
  std::vector<std::string> calls;
  bool ended = false;
  const auto ui = QThread::currentThread();
  IpQueryEvents events;
  events.count = [&](const std::string& n) { calls.push_back("count " + n); EXPECT_EQ(QThread::currentThread(), ui); };
  events.clear = [&] { calls.push_back("clear"); };
  events.padded = [&](const std::string& p) { calls.push_back("padded " + p); };
  events.rows = [&](const std::vector<IpQueryRow>& rows, const std::string& n) {
    EXPECT_EQ(QThread::currentThread(), ui);
    calls.push_back("rows " + std::to_string(rows.size()) + " " + n);
  };
  events.end = [&](IpQueryEnd end, const std::string&, int found) {
    calls.push_back("end " + std::to_string(int(end)) + " " + std::to_string(found));
    ended = true;
  };
  IpQueryThread query(IpQueryThread::kByAddress, "58.1.2.3", Home() + "ip.dbf", &receiver, events);
  query.Start();
  // Blocks this thread without running its event loop, so the worker is finished while its calls
  // are still queued.
  query.Wait();
  EXPECT_TRUE(calls.empty());  // nothing runs on the worker
  ASSERT_TRUE(WaitFor([&] { return ended; }));
  // The count is reset and the list cleared before the padded address and the rows arrive, and the
  // end comes last with the number found.
  EXPECT_EQ(calls, (std::vector<std::string>{"count 0", "clear", "padded 058.001.002.003", "rows 1 1", "end 0 1"}));
}

}  // namespace
}  // namespace kovra::test
