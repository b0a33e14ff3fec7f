// Writes one chart picture of each kind (and the edge cases) into the folder given on the
// command line, with the time each drawing and save took, so the pictures can be reviewed.
#include <QGuiApplication>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "reports/chart/ChartRenderer.h"

using kovra::ChartRenderer;

namespace {

// For the bar kinds, `values` holds the bar lengths and `lineValues` stays empty. For a line
// sample, `values` holds the positions 1, 2, 3 and so on, and the heights are in `lineValues`.
// Labels run parallel to `values`.
struct Sample {
  const char* file;
  int kind;
  std::string title;
  std::vector<std::string> labels;
  std::vector<double> values;
  std::vector<double> lineValues;
};

// The day is counted from 0 in a year of 365 days: 31 has January's 31 taken off and gives
// "02/01", and 364 gives "12/31". The bound on `month` keeps the index inside the table, so a
// larger day number stays in December.
std::string MonthDay(int dayOfYear) {
  static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = 0;
  while (month < 11 && dayOfYear >= lengths[month]) dayOfYear -= lengths[month++];
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d", month + 1, dayOfYear + 1);
  return text;
}

// The heights are a slow sine wave on a rising base, with two days in every seven cut to 0.8. Day
// 0 gives 1800; day 5 gives about 2136 * 0.8, rounded to 1709.
Sample Trend(const char* file, int days) {
  Sample s{file, ChartRenderer::kLine, "每日页面浏览数趋势", {}, {}, {}};
  for (int d = 0; d < days; ++d) {
    s.labels.push_back(MonthDay(d));
    s.values.push_back(d + 1);
    const double weekly = (d % 7 == 5 || d % 7 == 6) ? 0.8 : 1.0;
    s.lineValues.push_back(std::round((1800 + 600 * std::sin(d / 9.0) + 4 * d) * weekly));
  }
  return s;
}

std::vector<Sample> Samples() {
  std::vector<Sample> samples;
  samples.push_back({"hbars.jpg", ChartRenderer::kHorizontalBars, "地区访问量排行（前10位）",
                     {"北京", "上海", "广东省广州市", "浙江省杭州市", "江苏省南京市", "四川省成都市",
                      "湖北省武汉市", "美国", "/news/2003/index.htm", "其它"},
                     {12850, 9632, 7410, 5230, 4102, 3388, 2750, 1904, 1206, 640},
                     {}});
  samples.push_back({"hbars_pages.jpg", ChartRenderer::kHorizontalBars, "受访页面排行",
                     {"/index.htm", "/products/software/download/kovra-setup-full-version.htm",
                      "/news/2003/12/report-of-the-annual-meeting.asp?id=1024&page=2", "/about.htm",
                      "/contact/form.asp"},
                     {2345678, 1804400, 999000, 120500, 8800},
                     {}});
  samples.push_back({"hbars_page_title.jpg", ChartRenderer::kHorizontalBars,
                     "http://www.example.com/products/list.asp", {"来自搜索引擎", "直接访问", "友情链接"},
                     {345, 210, 42}, {}});
  samples.push_back(Trend("line.jpg", 31));
  samples.push_back(Trend("line365.jpg", 365));
  samples.push_back({"line_one_point.jpg", ChartRenderer::kLine, "单日趋势", {"03/15"}, {1}, {820}});
  Sample hours{"vbars.jpg", ChartRenderer::kVerticalBars, "24小时页面浏览数分布", {}, {}, {}};
  for (int h = 0; h < 24; ++h) {
    hours.labels.push_back(std::to_string(h));
    // A bell curve centred on 14.5 gives a smooth day, and hour 10 gets 260 extra so that one bar
    // stands out: hour 14 comes to 1008 and hour 10 to 661.
    const double busy = std::exp(-std::pow((h - 14.5) / 4.5, 2));
    hours.values.push_back(std::round(40 + 980 * busy + (h == 10 ? 260 : 0)));
  }
  samples.push_back(hours);
  samples.push_back({"empty_hbars.jpg", ChartRenderer::kHorizontalBars, "没有数据的排行", {}, {}, {}});
  // Unlike the empty list before it, this one has 24 labels and values, but its largest value is
  // 0.
  Sample zero{"zero_vbars.jpg", ChartRenderer::kVerticalBars, "全为零的时段分布", {}, {}, {}};
  for (int h = 0; h < 24; ++h) {
    zero.labels.push_back(std::to_string(h));
    zero.values.push_back(0);
  }
  samples.push_back(zero);
  return samples;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  // Qt chooses its platform when the application object is built, so this must come first. A
  // platform already set in the environment is kept.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  ChartRenderer chart;
  std::printf("font: %s\n", ChartRenderer::ChartFontFamily().toUtf8().constData());
  const std::string folder = std::string(argv[1]) + "/";
  int failures = 0;
  for (Sample& s : Samples()) {
    const auto start = std::chrono::steady_clock::now();
    // One renderer serves every sample, so each round sets everything again, including an empty
    // `lineValues` for bars, lest the previous sample's data remain.
    chart.SelectChart(s.kind);
    chart.SetLabels(s.labels, int(s.labels.size()));
    chart.SetValues(s.values);
    chart.SetChartSize(510, 180);
    chart.SetLineValues(s.lineValues);
    chart.SetChartTitle(s.title);
    chart.DrawChart();
    const bool saved = chart.SaveChartJpeg(folder + s.file);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-22s %s  %7.2f ms\n", s.file, saved ? "saved " : "FAILED", ms);
    // A failed save doesn't stop the remaining samples; it only makes the exit code 1.
    if (!saved) ++failures;
  }
  return failures == 0 ? 0 : 1;
}
