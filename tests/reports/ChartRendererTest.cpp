/*
 * Checks ChartRenderer on two levels: the points, colours and titles it holds after drawing, and
 * the picture it renders or saves. Many tests go through Draw, which selects the chart first, then
 * hands over its data and ends with DrawChart. The picture tests save into a temporary folder,
 * decode the file with libjpeg and measure coloured bands or column heights, with tolerances
 * because JPEG is lossy. The palette position lives in the renderer, so the colours a test expects
 * depend on what the same instance has drawn before.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "reports/chart/ChartRenderer.h"

using kovra::ChartRenderer;
namespace fs = std::filesystem;

namespace {

const QColor kGray(128, 128, 128), kGreen(0, 128, 0), kLime(0, 255, 0), kSilver(192, 192, 192),
    kMaroon(128, 0, 0), kNavy(0, 0, 128), kOlive(128, 128, 0), kPurple(128, 0, 128), kRed(255, 0, 0),
    kTeal(0, 128, 128), kYellow(255, 255, 0);

// Numbers the labels from 0, so Labels(3) gives 项目0, 项目1 and 项目2 and each one tells its position.
std::vector<std::string> Labels(int n) {
  std::vector<std::string> labels;
  for (int i = 0; i < n; ++i) labels.push_back("项目" + std::to_string(i));
  return labels;
}

// Runs the whole sequence the report builders use.
void Draw(ChartRenderer& chart, int kind, std::vector<std::string> labels, int count, std::vector<double> values,
          std::vector<double> lineValues = {}, const std::string& title = "访问量") {
  // Selecting comes first because the size and the title belong to the selected chart; set
  // earlier, they would go to another one.
  chart.SelectChart(kind);
  // The count travels apart from the vector, so a test can make the two disagree.
  chart.SetLabels(std::move(labels), count);
  chart.SetValues(std::move(values));
  chart.SetChartSize(510, 180);
  chart.SetLineValues(std::move(lineValues));
  chart.SetChartTitle(title);
  // Drawing uses up the values, so a second chart on the same renderer needs its values handed
  // over again.
  chart.DrawChart();
}

std::vector<QColor> Colours(const ChartRenderer& chart) {
  std::vector<QColor> colours;
  for (const auto& point : chart.Points()) colours.push_back(point.color);
  return colours;
}

// The defaults are the failing answers: a file that could not be decoded reads as progressive with
// no components, and cannot pass for a good picture.
struct Decoded {
  bool ok = false;
  bool progressive = true;
  int components = 0;
  J_COLOR_SPACE space = JCS_UNKNOWN;
  QImage image;
};

// Decodes with libjpeg itself, reporting the header facts the save promises.
Decoded DecodeJpeg(const std::string& path) {
  Decoded out;
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that is missing or cannot be opened reads as no bytes and ends here with ok still
  // false.
  if (bytes.size() < 4) return out;
  jpeg_decompress_struct info;
  jpeg_error_mgr err;
  // The error manager has to be in place before jpeg_create_decompress, which may already report
  // through it.
  info.err = jpeg_std_error(&err);
  jpeg_create_decompress(&info);
  // libjpeg reads from this buffer in place, so bytes must stay alive and unchanged until
  // decompression has finished.
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return out;
  }
  // jpeg_color_space is how the file stores its colours, while out_color_space below picks what
  // the decoder delivers. Asking for RGB therefore does not disturb the stored space reported
  // here.
  out.progressive = info.progressive_mode;
  out.components = info.num_components;
  out.space = info.jpeg_color_space;
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  // The output size is settled only by jpeg_start_decompress. RGB888 holds three bytes a pixel in
  // the order JCS_RGB delivers, so the rows can be decoded straight into the image.
  out.image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB888);
  while (info.output_scanline < info.output_height) {
    // QImage pads its rows to a multiple of four bytes: 510 pixels take 1530 bytes but occupy
    // 1532. The row address must therefore come from scanLine and not from the width.
    JSAMPROW row = out.image.scanLine(int(info.output_scanline));
    // Reading a row advances output_scanline, which is what ends the loop.
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  out.ok = true;
  return out;
}

// Each channel is compared by itself. Gray (128) and silver (192) differ by 64 and green and lime
// by 127 in the green channel, so the default tolerance absorbs JPEG noise without mixing them up.
bool Near(QColor a, QColor b, int tolerance = 28) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// The longest horizontal band, three rows thick, of pixels near the colour (a bar, not an
// axis line), and the row it starts on.
int LongestBand(const QImage& image, QColor colour, int* rowOut = nullptr) {
  // Holds the longest unbroken run of each row; one pixel of another colour sets the run back to
  // 0.
  std::vector<int> runs(size_t(image.height()), 0);
  for (int y = 0; y < image.height(); ++y) {
    int run = 0;
    for (int x = 0; x < image.width(); ++x) {
      run = Near(image.pixelColor(x, y), colour) ? run + 1 : 0;
      runs[size_t(y)] = std::max(runs[size_t(y)], run);
    }
  }
  int best = 0;
  // The shortest of three neighbouring rows counts: runs of 200, 200 and 3 give a band of 3, so a
  // thin line scores next to nothing. Adding 2 on the left keeps the unsigned bound from wrapping
  // on images under three rows.
  for (size_t y = 0; y + 2 < runs.size(); ++y) {
    const int band = std::min({runs[y], runs[y + 1], runs[y + 2]});
    // Only a longer band replaces the best, so the topmost row wins a tie. Without any band rowOut
    // keeps the value the caller gave it.
    if (band > best) {
      best = band;
      if (rowOut) *rowOut = int(y);
    }
  }
  return best;
}

// The tallest vertical run of pixels near the colour in each column.
std::vector<int> ColumnHeights(const QImage& image, QColor colour) {
  std::vector<int> heights(size_t(image.width()), 0);
  for (int x = 0; x < image.width(); ++x) {
    int run = 0;
    for (int y = 0; y < image.height(); ++y) {
      run = Near(image.pixelColor(x, y), colour, 20) ? run + 1 : 0;
      heights[size_t(x)] = std::max(heights[size_t(x)], run);
    }
  }
  return heights;
}

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // directory_iterator promises no order, so the names are sorted to compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(chartRenderer, SelectChartKeepsOneStatePerChart) {
  ChartRenderer chart;
  // The order matters: 7 and -1 are no charts and must leave the selection where the entry before
  // them put it, at 2.
  const struct {
    int kind;
    int expected;
  } kinds[] = {{0, 0}, {1, 1}, {2, 2}, {7, 2}, {-1, 2}};
  for (const auto& k : kinds) {
    chart.SelectChart(k.kind);
    EXPECT_EQ(chart.ChartKind(), k.expected) << k.kind;
  }
  chart.SelectChart(0);
  chart.SetChartTitle("横条");
  chart.SetChartSize(300, 100);
  chart.SelectChart(1);
  chart.SetChartTitle("折线");
  // Chart 1 was never given a size, so it must still show the default and not the 300 by 100 of
  // chart 0.
  EXPECT_EQ(chart.ChartSize(), QSize(510, 180));
  chart.SelectChart(0);
  EXPECT_EQ(chart.Title(), "横条");
  EXPECT_EQ(chart.ChartSize(), QSize(300, 100));
  EXPECT_EQ(chart.RenderChart().size(), QSize(300, 100));
}

TEST(chartRenderer, TitleKeepsThePathOfAnAddress) {
  const struct {
    std::string given;
    std::string shown;
  } cases[] = {
      {"http://www.example.com/news/index.htm", "/news/index.htm"},
      {"http://www.example.com/", "/"},
      {"http://www.example.com", "http://www.example.com"},  // "//" and no later "/"
      {"页面浏览数", "页面浏览数"},                              // no "//"
      {"/news/a.htm", "/news/a.htm"},
      {"ftp://a//b/c", "//b/c"},
      {"", ""},
  };
  ChartRenderer chart;
  for (const auto& c : cases) {
    // An old title is set first, so the empty case proves that the title is replaced and not
    // merely left alone.
    chart.SetChartTitle("旧标题");
    chart.SetChartTitle(c.given);
    EXPECT_EQ(chart.Title(), c.shown) << c.given;
  }
}

TEST(chartRenderer, PaletteContinuesAcrossCharts) {
  ChartRenderer chart;
  EXPECT_EQ(chart.PaletteIndex(), -1);
  Draw(chart, 0, Labels(10), 10, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1});
  const std::vector<QColor> first = {kGray,  kGreen, kLime,   kSilver, kMaroon,
                                     kNavy,  kOlive, kPurple, kRed,    kSilver};
  EXPECT_EQ(Colours(chart), first);
  EXPECT_EQ(chart.PaletteIndex(), 10);  // one colour taken after the last bar, unused

  // The position goes on from 10: yellow at 11, then back to the start with gray at 0 and green at
  // 1. One more colour is taken at 2 and not used, which is why the line below gets silver at 3.
  Draw(chart, 0, Labels(3), 3, {3, 2, 1});
  EXPECT_EQ(Colours(chart), (std::vector<QColor>{kYellow, kGray, kGreen}));

  // A line takes one colour for all its points.
  Draw(chart, 1, Labels(3), 3, {1, 2, 3}, {5, 6, 7});
  EXPECT_EQ(Colours(chart), (std::vector<QColor>(3, kSilver)));
  // Unlike the bars, a line takes no extra colour when it ends.
  EXPECT_EQ(chart.PaletteIndex(), 3);
}

TEST(chartRenderer, VerticalBarsAreGreenAndLeaveThePaletteAlone) {
  ChartRenderer chart;
  Draw(chart, 0, Labels(2), 2, {2, 1});
  const int before = chart.PaletteIndex();
  std::vector<std::string> hours;
  std::vector<double> values;
  for (int h = 0; h < 24; ++h) {
    hours.push_back(std::to_string(h));
    // Tripling the hour keeps X and Y apart, so swapped coordinates would show from hour 1 on.
    values.push_back(h * 3);
  }
  Draw(chart, 2, hours, 24, values);
  ASSERT_EQ(chart.Points().size(), 24u);
  for (int h = 0; h < 24; ++h) {
    EXPECT_EQ(chart.Points()[h].color, kGreen);
    EXPECT_EQ(chart.Points()[h].x, h);
    EXPECT_EQ(chart.Points()[h].y, h * 3);
    EXPECT_EQ(chart.Points()[h].label, std::to_string(h));
  }
  EXPECT_EQ(chart.PaletteIndex(), before);
  // While the vertical chart is selected, even a direct request for a colour gives green and
  // leaves the position where it was.
  EXPECT_EQ(chart.NextColor(), kGreen);
  EXPECT_EQ(chart.PaletteIndex(), before);
}

TEST(chartRenderer, PointsFollowTheKind) {
  ChartRenderer chart;
  Draw(chart, 0, {"甲", "乙"}, 2, {40, 25});
  ASSERT_EQ(chart.Points().size(), 2u);
  EXPECT_EQ(chart.Points()[1].x, 25);  // bar length
  EXPECT_EQ(chart.Points()[1].y, 1);   // position
  EXPECT_EQ(chart.Points()[1].label, "乙");

  // The line keeps its points in ascending order of X.
  Draw(chart, 1, {"03/03", "03/01", "03/02"}, 3, {3, 1, 2}, {30, 10, 20});
  ASSERT_EQ(chart.Points().size(), 3u);
  // Values were given as X 3, 1, 2 with Y 30, 10, 20. Sorting by X must move the Y and the label
  // along with it, so 1, 10 and "03/01" come first.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(chart.Points()[i].x, i + 1);
    EXPECT_EQ(chart.Points()[i].y, (i + 1) * 10);
    EXPECT_EQ(chart.Points()[i].label, "03/0" + std::to_string(i + 1));
  }
}

TEST(chartRenderer, OnePointLineGetsASecondPoint) {
  ChartRenderer chart;
  Draw(chart, 1, {"05/01"}, 1, {1}, {820});
  ASSERT_EQ(chart.Points().size(), 2u);
  EXPECT_EQ(chart.Points()[0].label, "05/01");
  // A single point has nothing to connect to, so the renderer adds one a step further on both
  // axes: (1, 820) is followed by (2, 821).
  EXPECT_EQ(chart.Points()[1].x, 2);
  EXPECT_EQ(chart.Points()[1].y, 821);
  EXPECT_EQ(chart.Points()[1].label, "错误线图");
  EXPECT_EQ(chart.Points()[1].color, chart.Points()[0].color);
}

TEST(chartRenderer, PointsNeverRunPastTheGivenArrays) {
  // The number drawn is the smallest of the count and the arrays that the kind uses, and not below
  // 0. Bars do not need line values, while a line with 10 labels, 10 X values and 4 Y values stops
  // at 4.
  const struct {
    int kind;
    int count;
    size_t labels, values, lineValues;
    size_t drawn;
  } cases[] = {
      {0, 10, 10, 3, 0, 3},   // count larger than the values
      {0, 2, 10, 10, 0, 2},   // count smaller than both
      {2, 24, 5, 24, 0, 5},   // fewer labels
      {1, 10, 10, 10, 4, 4},  // fewer Y values
      {1, 5, 5, 5, 0, 0},     // no Y values: no line
      {0, -3, 4, 4, 0, 0},    // a negative count draws nothing
      {0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // A new renderer for each case keeps points and labels of the case before from hiding a short
    // array.
    ChartRenderer chart;
    Draw(chart, c.kind, Labels(int(c.labels)), c.count, std::vector<double>(c.values, 5.0),
         std::vector<double>(c.lineValues, 7.0));
    EXPECT_EQ(chart.Points().size(), c.drawn) << c.kind << " " << c.count;
    // Even with no points at all the picture must come out at full size.
    EXPECT_EQ(chart.RenderChart().size(), QSize(510, 180));
  }
}

TEST(chartRenderer, DrawingUsesUpTheValues) {
  ChartRenderer chart;
  Draw(chart, 0, Labels(3), 3, {3, 2, 1});
  ASSERT_EQ(chart.Points().size(), 3u);
  // The second drawing must clear the three old points, or a report without data would show the
  // bars of the one before.
  chart.DrawChart();  // no new values given
  EXPECT_TRUE(chart.Points().empty());
}

TEST(chartRenderer, OddSeriesRenderWithASensibleScale) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // These strain the axis scale: no values, no spread, tiny or negative numbers, values far apart,
  // values that are not finite, and a spread of 1 on top of 1e15.
  const std::vector<std::vector<double>> series = {
      {},          {0, 0, 0},     {0.001, 0.002}, {-5, 10, -20}, {1e300, 5},
      {nan, inf, -inf, 3},        {7, 7, 7},      {1e15, 1e15 - 1},
  };
  for (int kind = 0; kind < 3; ++kind) {
    for (const auto& values : series) {
      ChartRenderer chart;
      const int n = int(values.size());
      std::vector<double> xs;
      for (int i = 0; i < n; ++i) xs.push_back(i + 1);
      // A line takes its X from the values, so it gets running numbers there and the odd series as
      // its Y.
      if (kind == 1)
        Draw(chart, kind, Labels(n), n, xs, values);
      else
        Draw(chart, kind, Labels(n), n, values);
      // Nothing that is not finite may reach the points, not even from the series with nan and
      // both infinities.
      for (const auto& point : chart.Points()) {
        EXPECT_TRUE(std::isfinite(point.x));
        EXPECT_TRUE(std::isfinite(point.y));
      }
      const QImage image = chart.RenderChart();
      EXPECT_EQ(image.size(), QSize(510, 180));
      // The bottom left corner lies in the margin, so a bar or line drawn with a broken scale
      // could spill into it.
      EXPECT_EQ(image.pixelColor(0, 179), QColor(Qt::white)) << kind << " " << n;
    }
  }
}

TEST(chartRenderer, SmallAndOddSizesStillRender) {
  // The list includes a size without any area, from which a plain QImage would be null, and a
  // width of 100000. The rendered width has to be held between 1 and 8192.
  const QSize sizes[] = {{1, 1}, {40, 20}, {120, 60}, {0, -5}, {100000, 10}};
  for (int kind = 0; kind < 3; ++kind) {
    for (QSize size : sizes) {
      ChartRenderer chart;
      chart.SelectChart(kind);
      chart.SetLabels(Labels(5), 5);
      chart.SetValues({1, 2, 3, 4, 5});
      chart.SetLineValues({5, 4, 3, 2, 1});
      chart.SetChartSize(size.width(), size.height());
      chart.SetChartTitle("很长的标题文字很长的标题文字很长的标题文字很长的标题文字");
      chart.DrawChart();
      const QImage image = chart.RenderChart();
      EXPECT_FALSE(image.isNull());
      EXPECT_GE(image.width(), 1);
      EXPECT_LE(image.width(), 8192);
    }
  }
}

// Each test gets an empty folder of its own, so a listing of it shows exactly what a save left
// behind. QTemporaryDir deletes the folder with the fixture.
class ChartRendererSave : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  fs::path Folder() const { return fs::path(dir_.path().toStdString()); }
  std::string PathOf(const std::string& name) const { return (Folder() / name).string(); }
  QTemporaryDir dir_;
};

TEST_F(ChartRendererSave, HorizontalBarsDecodeWithTheirColours) {
  // A new renderer starts its palette at the beginning, so the three bars are gray, green and lime
  // in that order.
  ChartRenderer chart;
  Draw(chart, 0, {"北京", "上海", "广州"}, 3, {300, 150, 75}, {}, "地区排行");
  const std::string path = PathOf("dayregion.jpg");
  ASSERT_TRUE(chart.SaveChartJpeg(path));
  EXPECT_EQ(FilesIn(Folder()), std::vector<std::string>{"dayregion.jpg"});  // no work file left

  const Decoded jpeg = DecodeJpeg(path);
  ASSERT_TRUE(jpeg.ok);
  EXPECT_EQ(jpeg.image.size(), QSize(510, 180));
  EXPECT_FALSE(jpeg.progressive);
  EXPECT_EQ(jpeg.components, 3);
  EXPECT_EQ(jpeg.space, JCS_YCbCr);

  // Each bar shows in its colour, as long as its value says, the first on top.
  int rowGray = 0, rowGreen = 0, rowLime = 0;
  const int gray = LongestBand(jpeg.image, kGray, &rowGray);
  const int green = LongestBand(jpeg.image, kGreen, &rowGreen);
  const int lime = LongestBand(jpeg.image, kLime, &rowLime);
  EXPECT_GT(gray, 150);
  // 150 and 75 against 300 give 0.5 and 0.25. The margin covers edges blurred by JPEG: beside a
  // gray bar of 200 pixels, the green one may measure from 88 to 112.
  EXPECT_NEAR(double(green) / gray, 0.5, 0.06);
  EXPECT_NEAR(double(lime) / gray, 0.25, 0.06);
  EXPECT_LT(rowGray, rowGreen);
  EXPECT_LT(rowGreen, rowLime);
  EXPECT_TRUE(Near(jpeg.image.pixelColor(2, 178), Qt::white, 6));
  // The marks' light-yellow boxes.
  int markFill = 0;
  // Each matching pixel adds 1. White differs from the fill by 30 in blue, more than the tolerance
  // of 12, so the background is not counted. The bound below asks for 150 pixels a box on average.
  for (int y = 0; y < jpeg.image.height(); ++y)
    for (int x = 0; x < jpeg.image.width(); ++x) markFill += Near(jpeg.image.pixelColor(x, y), QColor(255, 255, 225), 12);
  EXPECT_GT(markFill, 3 * 150);
}

TEST_F(ChartRendererSave, VerticalBarsDecodeGreenWithTheirHeights) {
  ChartRenderer chart;
  std::vector<std::string> hours;
  std::vector<double> values(24, 0);
  for (int h = 0; h < 24; ++h) hours.push_back(std::to_string(h));
  // Only two of the 24 hours have views, so the green columns found later can be told apart by
  // where they stand.
  values[3] = 100;
  values[20] = 50;
  Draw(chart, 2, hours, 24, values, {}, "时段");
  const std::string path = PathOf("daytime.jpg");
  ASSERT_TRUE(chart.SaveChartJpeg(path));
  const Decoded jpeg = DecodeJpeg(path);
  ASSERT_TRUE(jpeg.ok);
  ASSERT_EQ(jpeg.image.size(), QSize(510, 180));

  const std::vector<int> heights = ColumnHeights(jpeg.image, kGreen);
  const int tallest = *std::max_element(heights.begin(), heights.end());
  EXPECT_GT(tallest, 60);
  // Bar 3 stands in the left quarter, bar 20 in the right, half as tall.
  const int left = *std::max_element(heights.begin(), heights.begin() + 510 / 3);
  // The left search covers columns 0 to 169 and this one 340 to 509. With the middle third left
  // out, neither bar can be measured in place of the other.
  const int right = *std::max_element(heights.begin() + 510 * 2 / 3, heights.end());
  EXPECT_EQ(left, tallest);
  EXPECT_NEAR(double(right) / left, 0.5, 0.08);
}

TEST_F(ChartRendererSave, EmptyChartIsSavedWithItsTitle) {
  ChartRenderer chart;
  Draw(chart, 0, {}, 0, {}, {}, "没有数据");
  const std::string path = PathOf("empty.jpg");
  ASSERT_TRUE(chart.SaveChartJpeg(path));
  const Decoded jpeg = DecodeJpeg(path);
  ASSERT_TRUE(jpeg.ok);
  EXPECT_EQ(jpeg.image.size(), QSize(510, 180));
  // Counts dark pixels in the top 20 rows only, where the title stands; the white background adds
  // none.
  int dark = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 510; ++x) dark += jpeg.image.pixelColor(x, y).lightness() < 100;
  EXPECT_GT(dark, 20);  // the title is there
}

TEST_F(ChartRendererSave, MissingFolderGivesFalseAndNoFile) {
  ChartRenderer chart;
  Draw(chart, 0, Labels(2), 2, {1, 2});
  EXPECT_FALSE(chart.SaveChartJpeg(PathOf("missing/dayip.jpg")));
  // An empty listing also shows that the save did not create the missing folder itself.
  EXPECT_TRUE(FilesIn(Folder()).empty());
  EXPECT_FALSE(chart.SaveChartJpeg(""));
}

TEST_F(ChartRendererSave, ANewSaveReplacesTheOldPicture) {
  ChartRenderer chart;
  // The stream below lives only inside its braces, so the old text is written and the file closed
  // before the save replaces it.
  const std::string path = PathOf("daypage.jpg");
  { std::ofstream(path) << "old picture"; }
  Draw(chart, 2, Labels(3), 3, {1, 2, 3});
  ASSERT_TRUE(chart.SaveChartJpeg(path));
  EXPECT_TRUE(DecodeJpeg(path).ok);
  EXPECT_EQ(FilesIn(Folder()), std::vector<std::string>{"daypage.jpg"});
}

TEST_F(ChartRendererSave, TargetThatCannotBeReplacedLeavesNoWorkFile) {
  ChartRenderer chart;
  Draw(chart, 0, Labels(2), 2, {1, 2});
  // A folder with something in it stands under the picture's name, and a file cannot take its
  // place. The listing must then show that folder alone.
  fs::create_directories(Folder() / "daypage.jpg" / "inside");
  EXPECT_FALSE(chart.SaveChartJpeg(PathOf("daypage.jpg")));
  EXPECT_EQ(FilesIn(Folder()), std::vector<std::string>{"daypage.jpg"});
}

// A write that fails half-way (the file size limit stands in for a full disk) must not leave
// the old picture, which would pass for the new one, nor a half-written file.
TEST_F(ChartRendererSave, FailedEncodingRemovesTheOldPicture) {
  ChartRenderer chart;
  const std::string path = PathOf("daylldr.jpg");
  // A flat line is saved first so that an old picture exists for the failing save to remove.
  Draw(chart, 1, Labels(30), 30, std::vector<double>(30, 1), std::vector<double>(30, 2));
  ASSERT_TRUE(chart.SaveChartJpeg(path));
  std::vector<double> xs, ys;
  for (int i = 0; i < 30; ++i) {
    xs.push_back(i);
    // The Y values jump by 41 modulo 101 (0, 41, 82, 22 and so on). Such a jagged line compresses
    // worse than the flat one, which helps push the file over the limit set below.
    ys.push_back((i * 7919) % 101);
  }
  Draw(chart, 1, Labels(30), 30, xs, ys);

  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // The soft limit cannot be set above the hard one, so with a hard limit under 2048 bytes the
  // test cannot be arranged.
  if (old.rlim_max != RLIM_INFINITY && old.rlim_max < 2048) GTEST_SKIP() << "file size limit too low";
  // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the write
  // fail with an error that the save can report.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tight = old;
  // Only the soft limit is lowered, because a process without privileges could not raise the hard
  // one again.
  tight.rlim_cur = 2048;
  const bool limited = setrlimit(RLIMIT_FSIZE, &tight) == 0;
  const bool saved = limited && chart.SaveChartJpeg(path);
  // The limit and the signal handler are put back before any check, since a failing ASSERT returns
  // at once and would leave them in force for the tests that follow.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);

  ASSERT_TRUE(limited);
  EXPECT_FALSE(saved);
  EXPECT_TRUE(FilesIn(Folder()).empty());
}

TEST(chartRenderer, BmpToJpegWritesTheBitmap) {
  QTemporaryDir dir;
  QImage bitmap(64, 32, QImage::Format_RGB32);
  bitmap.fill(QColor(0, 0, 128));
  const std::string path = dir.path().toStdString() + "/navy.jpg";
  ASSERT_TRUE(ChartRenderer::BmpToJpeg(bitmap, path));
  const Decoded jpeg = DecodeJpeg(path);
  ASSERT_TRUE(jpeg.ok);
  EXPECT_EQ(jpeg.image.size(), QSize(64, 32));
  EXPECT_TRUE(Near(jpeg.image.pixelColor(30, 15), QColor(0, 0, 128), 6));
  // A null image has no pixels to encode, so the call must report failure and leave no file under
  // that name.
  EXPECT_FALSE(ChartRenderer::BmpToJpeg(QImage(), dir.path().toStdString() + "/null.jpg"));
  EXPECT_FALSE(fs::exists(dir.path().toStdString() + "/null.jpg"));
}

// Chinese titles must come out as glyphs: every character is in the chosen face itself,
// and each draws differently from the others and from the empty box of an unassigned code.
TEST(chartRenderer, ChineseTitleRendersAsGlyphs) {
  const QString family = ChartRenderer::ChartFontFamily();
  ASSERT_FALSE(family.isEmpty());
  // The nine characters all differ, which the comparison of pairs at the end depends on. Each fits
  // in one QChar, so looping over QChar visits whole characters.
  const QString text = QStringLiteral("页面浏览数趋势排行");
  // QRawFont stands for one physical face, so its answer is not helped by fonts that Qt would fall
  // back to when drawing.
  const QRawFont raw = QRawFont::fromFont(ChartRenderer::ChartFont(13));
  ASSERT_TRUE(raw.isValid());
  for (QChar c : text) EXPECT_TRUE(raw.supportsCharacter(c)) << family.toStdString();
  const QFontMetrics fm(ChartRenderer::ChartFont(13));
  for (QChar c : text) EXPECT_TRUE(fm.inFontUcs4(c.unicode()));

  auto render = [](const QString& s) {
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(ChartRenderer::ChartFont(13));
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, s);
    // The painter has to let go of the image here, or the image would be returned while still
    // being painted on.
    p.end();
    return image;
  };
  // Both codes lie beyond 16 bits, so they are written as a char32_t literal and converted with
  // fromUcs4.
  const QImage tofu = render(QString::fromUcs4(U"\U000E01F0\U0010FFFD"));
  std::vector<QImage> glyphs;
  for (QChar c : text) glyphs.push_back(render(QString(c)));
  for (size_t i = 0; i < glyphs.size(); ++i) {
    int ink = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) ink += glyphs[i].pixelColor(x, y).lightness() < 128;
    // Requires more than 8 dark pixels, because a character drawn as nothing would still differ
    // from the box.
    EXPECT_GT(ink, 8) << i;
    EXPECT_NE(glyphs[i], tofu) << i;
    // Comparing only with earlier glyphs covers each pair once, 36 pairs for nine characters. Two
    // that look alike would mean a shared placeholder.
    for (size_t j = 0; j < i; ++j) EXPECT_NE(glyphs[i], glyphs[j]) << i << " " << j;
  }
}
