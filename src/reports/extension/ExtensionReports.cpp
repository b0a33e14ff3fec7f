/*
 * Runs a catalog query description and turns its result into list rows and a chart in one read.
 * The parent index and the dimension choose a drill, whose query supplies the SQL parts, the cell
 * kinds and the chart shape. The total and the filter key are obtained before the rows, because
 * percent cells need the one and the statement the other; each fetched row then feeds the table
 * and the chart together. The remaining functions answer the window's questions on sorting,
 * columns and addresses from the same drills.
 */
#include "reports/extension/ExtensionReports.h"

#include <string>
#include <vector>

#include "engine/SiteRecords.h"
#include "platform/Database.h"
#include "platform/Text.h"
#include "reports/PeriodQuery.h"
#include "reports/ReportCatalog.h"
#include "reports/ReportCells.h"
#include "reports/VisitClasses.h"

namespace kovra {
namespace {

using C = ExtCellKind;

// The drill whose query builds the parent's extension report by the dimension: the drill of that
// dimension, else the one that serves the others; null when none.
const ReportDrill* BuildingDrill(int parent, const std::string& dimension) {
  const ReportNode* node = ReportNodeAt(parent);
  if (!node) return nullptr;
  // Two passes are needed: an exact dimension wins wherever it stands in the list, while a single
  // loop would let an earlier catch-all drill hide it. Drills without a query are passed over in
  // both.
  for (const ReportDrill& drill : node->drills)
    if (drill.query && drill.dimension == dimension) return &drill;
  for (const ReportDrill& drill : node->drills)
    if (drill.query && drill.otherDimensions) return &drill;
  return nullptr;
}

const ExtensionQuery* QueryFor(int parent, const std::string& dimension) {
  const ReportDrill* drill = BuildingDrill(parent, dimension);
  // Points into the drill itself, so callers neither free nor copy it.
  return drill ? &*drill->query : nullptr;
}

constexpr std::size_t kChartBars = 10;
constexpr int kHoursOfDay = 24;


// The value bound to the filter column; false when the item names nothing of the site.
struct Key {
  bool found = false;
  // Chooses which of the two values below is bound: number when true, text otherwise.
  bool numeric = false;
  long long number = 0;
  std::string text;
};

Key ResolveKey(Database& db, const ExtensionQuery& m, const ExtensionRequest& r, std::string& error) {
  Key key;
  switch (m.key) {
    case ExtKeyKind::Text:
      key.found = true;
      key.text = r.item;
      break;
    case ExtKeyKind::VisitCount:
    case ExtKeyKind::VisitLength: {
      const int number = VisitClassNumber(
          m.key == ExtKeyKind::VisitCount ? VisitClassTable::Counts : VisitClassTable::Lengths, r.item);
      // A negative class number means the text is no class; the list query is then never run.
      key.found = number >= 0;
      key.numeric = true;
      key.number = number;
      break;
    }
    case ExtKeyKind::Channel:
      key.numeric = true;
      try {
        Statement st = db.Prepare("select columnid from webcolumn where centerid=? and name=?");
        st.BindAll(r.period.CenterIdValue(), r.item);
        // One row is read, so the first match decides. An unknown channel leaves found false with
        // no error, a failed read leaves it false with the message set.
        if (st.Step()) {
          key.found = true;
          key.number = st.Int(0);
        }
      } catch (const DbError& e) {
        error = ReadError(e);
      }
      break;
  }
  return key;
}

// The fraction is cut, not rounded: 12.9 reads "12".
std::string CountText(double value) { return std::to_string(static_cast<long long>(value)); }

// Hour 23 reads "23--24"; there is no wrap to 0.
std::string HourRange(long long hour) { return std::to_string(hour) + "--" + std::to_string(hour + 1); }

std::string CellText(const ExtensionQuery& m, const ExtCell& cell, const std::vector<std::string>& texts,
                     const std::vector<double>& numbers, double total) {
  const auto column = static_cast<std::size_t>(cell.column);
  switch (cell.kind) {
    case C::Text: return texts[column];
    case C::Count: return CountText(numbers[column]);
    case C::Seconds: return FormatSeconds(numbers[column]);
    // Percent cells take their number from valueColumn and ignore their own column.
    case C::Percent: return PercentCell(numbers[static_cast<std::size_t>(m.valueColumn)], total);
    case C::PageFunction: return texts[column] == "-" ? texts[0] : texts[column];
    case C::HourRange: return HourRange(static_cast<long long>(numbers[column]));
  }
  return "";
}

// The chart of the build: the first ten rows as labelled bars, or the 24 hours with 0 for
// the hours without a row. An hour outside 0..23 is listed but has no bar.
class ExtChart {
 public:
  explicit ExtChart(const ExtensionQuery& m) : member_(m) {
    chart_.kind = m.shape == ExtShape::Hours ? 2 : 0;
    chart_.stem = m.stem;
    chart_.title = m.chartTitle;
    // Filling all 24 slots beforehand makes the hour its own index, so rows may come in any order
    // and quiet hours still keep their place on the axis.
    if (m.shape == ExtShape::Hours)
      for (int h = 0; h < kHoursOfDay; ++h) {
        chart_.labels.push_back(std::to_string(h));
        chart_.values.push_back(0);
      }
  }

  void Add(const std::vector<std::string>& texts, const std::vector<double>& numbers) {
    const double value = numbers[static_cast<std::size_t>(member_.valueColumn)];
    if (member_.shape == ExtShape::Hours) {
      const double hour = numbers[0];
      // Assigns rather than adds: a second row for the same hour would replace the first, so the
      // query has to group by hour.
      if (hour >= 0 && hour < kHoursOfDay) chart_.values[static_cast<std::size_t>(hour)] = value;
      return;
    }
    // Rows arrive in the query's order, so the bars are the top of the list; later rows are still
    // listed.
    if (chart_.labels.size() >= kChartBars) return;
    const std::string& label = texts[0];
    // "/a.asp?id=3" becomes "/a.asp". Without a '?' find gives npos and substr keeps the whole
    // label.
    chart_.labels.push_back(member_.labelBeforeQuery ? label.substr(0, label.find('?')) : label);
    chart_.values.push_back(value);
  }

  // Empties the chart, so it is called once, after the last Add.
  ChartRequest Take() { return std::move(chart_); }

 private:
  // Held by reference: the query must outlive this object.
  const ExtensionQuery& member_;
  ChartRequest chart_;
};

}  // namespace

std::string ExtBuilderName(int parentIndex, const std::string& dimension) {
  const ExtensionQuery* m = QueryFor(parentIndex, Trim(dimension));
  return m ? m->name : "";
}

ReportTable BuildExtReport(Database& db, const ExtensionRequest& request) {
  ReportTable table;
  const ExtensionQuery* member = QueryFor(request.period.index, Trim(request.dimension));
  if (!member) return table;
  // Set before any reading, so a report that fails or finds nothing still counts as built, unlike
  // one no drill serves.
  table.built = true;
  std::string error;
  const double total = PeriodTotal(db, member->total, request.period, error);
  // The same error text serves the total, the key and the list, so a failure here or in the list
  // replaces an earlier message.
  const Key key = ResolveKey(db, *member, request, error);
  ExtChart chart(*member);
  if (key.found) {
    try {
      // The text is joined from catalog constants alone; the item enters through the last "?",
      // whose position BindPeriod returns after binding the period's own parameters.
      Statement st = db.Prepare(std::string("select ") + member->columns + " from " + member->from +
                                kPeriodCondition + " and " + member->filter + "=? group by " + member->groupBy +
                                " order by " + member->orderBy);
      const int next = BindPeriod(st, request.period);
      if (key.numeric)
        st.Bind(next, key.number);
      else
        st.Bind(next, key.text);
      std::vector<std::string> texts;
      std::vector<double> numbers;
      while (st.Step()) {
        ReadColumns(st, texts, numbers);
        std::vector<std::string> cells;
        for (const ExtCell& cell : member->cells) cells.push_back(CellText(*member, cell, texts, numbers, total));
        // The number is taken before the row is added, so the first row is "1".
        table.AddRow(std::to_string(table.rows.size() + 1), std::move(cells));
        chart.Add(texts, numbers);
      }
    } catch (const DbError& e) {
      // The rows listed so far stay; the status bar says why the list may be short.
      error = ReadError(e);
    }
  }
  // Counts the rows actually kept, also after a read that broke off.
  table.jlzs = std::to_string(table.rows.size());
  table.chart = chart.Take();
  table.status = error;
  return table;
}

SortKind ExtColumnSortKind(int parentIndex, const std::string& dimension, int column) {
  const ReportDrill* drill = DrillOf(parentIndex, dimension);
  return drill ? SortKindOf(drill->sortKinds, column) : SortKind::Text;
}

int ExtColumnCount(int parentIndex) {
  const ReportNode* node = ReportNodeAt(parentIndex);
  // The first drill that is no path view speaks for the whole parent, so a parent's extension
  // lists need the same number of columns.
  if (node)
    for (const ReportDrill& drill : node->drills)
      if (!drill.pathView) return static_cast<int>(drill.columns.size());
  return 5;
}

std::string ExtRowAddress(int parentIndex, const std::string& dimension, const ReportRow& row,
                          const std::string& siteRoot) {
  const ReportDrill* drill = BuildingDrill(parentIndex, Trim(dimension));
  if (!drill || drill->addressCell < 0) return "";
  const auto k = static_cast<std::size_t>(drill->addressCell);
  // A row with fewer cells than the catalog expects yields an empty address instead of a read past
  // the end.
  std::string address = k < row.subItems.size() ? Trim(row.subItems[k]) : std::string();
  if (IsWebAddress(address)) return address;
  // A page of the site is stored as its path.
  if (drill->sitePage && !siteRoot.empty() && !address.empty() && address[0] == '/') {
    address = siteRoot + address.substr(1);
    if (IsWebAddress(address)) return address;
  }
  return "";
}

bool ExtOpensRowAddress(int parentIndex) {
  const ReportNode* node = ReportNodeAt(parentIndex);
  if (node)
    for (const ReportDrill& drill : node->drills)
      if (drill.addressCell >= 0) return true;
  return false;
}

std::string SiteRootOf(Database& db, const std::string& centerId) {
  const long long id = RecordId(centerId);
  try {
    Statement st = db.Prepare("select DOMAIN1 from webservice where CENTERID=?");
    st.Bind(1, id);
    if (st.Step()) return SiteRootAddress(st.Text(0));
  } catch (const DbError&) {
  }
  return "";
}

}  // namespace kovra
