#pragma once
// The chart renderer: one object, created at start-up and never shown, that turns a short
// series of labelled numbers into a picture (horizontal bars, a line or vertical bars) and
// saves it as a JPEG file. Report builders, the extension reports and the main window's
// chart request all draw through it, one chart at a time, on the UI thread.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>
#include <array>
#include <string>
#include <vector>

namespace kovra {

class ChartRenderer {
 public:
  enum Kind : int { kHorizontalBars = 0, kLine = 1, kVerticalBars = 2 };

  struct ChartPoint {
    double x = 0;
    double y = 0;
    std::string label;  // UTF-8
    QColor color;
  };

  ChartRenderer() = default;

  // 0 horizontal bars, 1 line, anything else vertical bars; that chart becomes current.
  void SelectChart(int kind);
  // The point labels (UTF-8) and the number of points to draw.
  void SetLabels(std::vector<std::string> labels, int count);
  // Bar lengths (kind 0), bar heights (kind 2) or the X values of the line (kind 1).
  void SetValues(std::vector<double> values);
  // The Y values of the line; the bar charts ignore them.
  void SetLineValues(std::vector<double> values);
  // Size in pixels of the current chart and of its saved picture.
  void SetChartSize(int width, int height);
  // One title line; a text holding "//" and a later "/" keeps only the part from that "/".
  void SetChartTitle(const std::string& title);
  // Replaces the current chart's points. Points drawn: the smaller of the count and the
  // labels and values given. The values are used up, so each drawing needs new ones.
  void DrawChart();
  // Writes the current chart as a JPEG file. On failure returns false and leaves no file
  // at the path (an older picture there is removed), nor any work file.
  bool SaveChartJpeg(const std::string& path);
  // The next point colour: always green for vertical bars, otherwise the next palette
  // entry. The palette position is never reset, so charts continue each other's sequence.
  QColor NextColor();
  // Encodes the bitmap into a JPEG file at the path (quality 90, baseline, colour).
  static bool BmpToJpeg(const QImage& bitmap, const std::string& jpegPath);

  // The current chart drawn on a white picture of its size.
  QImage RenderChart() const;

  int ChartKind() const { return chartKind_; }
  int PaletteIndex() const { return paletteIndex_; }
  const std::vector<ChartPoint>& Points() const { return current().points; }
  const std::string& Title() const { return current().title; }
  QSize ChartSize() const { return current().size; }

  static const std::array<QColor, 12>& Palette();
  // The title's family: a Song-style CJK font when one is installed, else another CJK font.
  static QString ChartFontFamily();
  static QFont ChartFont(int pixelSize);

 private:
  struct Chart {
    std::string title;
    QSize size{510, 180};
    std::vector<ChartPoint> points;
  };

  Chart& current() { return charts_[chartKind_]; }
  const Chart& current() const { return charts_[chartKind_]; }

  int chartKind_ = kHorizontalBars;
  std::array<Chart, 3> charts_;
  std::vector<std::string> labels_;
  int pointCount_ = 0;
  std::vector<double> values_;
  std::vector<double> lineValues_;
  int paletteIndex_ = -1;
};

extern ChartRenderer* chartRenderer;

}  // namespace kovra
