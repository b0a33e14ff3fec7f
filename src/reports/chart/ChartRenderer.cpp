/*
 * Paints bar and line charts with Qt and stores them as JPEG files. The setters collect title,
 * size, labels and values; DrawChart turns them into coloured points kept in the current chart and
 * empties the value lists; RenderChart paints those points into an image, which SaveChartJpeg
 * encodes. The chart kind must be selected before DrawChart and stay the same until rendering,
 * because it decides which coordinate of a point holds the value. The drawing helpers share one
 * axis scale and tick list, so bars, grid and labels agree.
 */
#include "reports/chart/ChartRenderer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>
#include <QRawFont>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "platform/Text.h"

namespace kovra {

ChartRenderer* chartRenderer = nullptr;

namespace {

constexpr int kTitlePixels = 13;
constexpr int kTextPixels = 11;
// Length of the line between a bar's end and its mark box. The axis fitting and the drawing both
// use it, so the boxes fit only while they share one value.
constexpr int kMarkArrow = 20;
constexpr int kJpegQuality = 90;
constexpr int kMaxSide = 8192;
// Far beyond any count or byte total, small enough that spans and ticks stay finite.
constexpr double kValueLimit = 1e15;

const QColor kWhite(255, 255, 255);
const QColor kText(32, 32, 32);
const QColor kAxis(110, 110, 110);
const QColor kGrid(222, 222, 222);
const QColor kWallEdge(170, 170, 170);
const QColor kLeftWall(248, 248, 248);
const QColor kFloor(236, 236, 236);
const QColor kMarkFill(255, 255, 225);
const QColor kMarkFrame(96, 96, 96);
const QColor kArrow(128, 128, 128);

// Song-style faces first (the title's look), then any CJK face that is commonly installed.
const char* const kFamilyPreference[] = {
    "SimSun",           "NSimSun",          "宋体",
    "AR PL UMing CN",   "AR PL UMing TW",   "AR PL UMing HK",
    "AR PL SungtiL GB", "Noto Serif CJK SC", "Noto Serif CJK TC",
    "Source Han Serif SC", "Source Han Serif CN", "FandolSong",
    "WenQuanYi Zen Hei", "WenQuanYi Micro Hei", "Noto Sans CJK SC",
    "Source Han Sans SC", "Droid Sans Fallback",
};

// A raw font stands for one physical font, so a missing glyph shows up here instead of being
// covered by Qt's fallback fonts. An installed family name alone does not prove that the sample
// characters can be drawn.
bool DrawsChinese(const QString& family) {
  QFont font(family);
  font.setPixelSize(kTitlePixels);
  const QRawFont raw = QRawFont::fromFont(font);
  if (!raw.isValid()) return false;
  // The loop runs over the array of the literal, which includes its terminating zero; that zero is
  // skipped, as a font need not have a glyph for it.
  for (char16_t c : u"中文访问量") {
    if (c != 0 && !raw.supportsCharacter(QChar(c))) return false;
  }
  return true;
}

// Tries the preferred names in their order, then the families Qt lists for simplified Chinese,
// testing each for the sample glyphs. The system font at the end is taken untested, so a machine
// without a suitable font still gets a chart, perhaps without readable Chinese.
QString PickFamily() {
  const QStringList installed = QFontDatabase::families();
  for (const char* name : kFamilyPreference) {
    const QString family = QString::fromUtf8(name);
    if (installed.contains(family, Qt::CaseInsensitive) && DrawsChinese(family)) return family;
  }
  for (const QString& family : QFontDatabase::families(QFontDatabase::SimplifiedChinese)) {
    if (DrawsChinese(family)) return family;
  }
  return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

// NaN and both infinities become 0, while a finite 1e300 is cut to 1e15. NaN needs the separate
// test because clamp would pass it through.
double Sane(double v) {
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, -kValueLimit, kValueLimit);
}

// An empty list counts as integral, so a chart without points gets whole-number ticks.
bool AllIntegral(const std::vector<double>& values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::floor(v) == v; });
}

// An axis range that holds 0 and the data, on round steps; never empty.
struct Scale {
  double lo = 0;
  double hi = 1;
  double step = 1;
  // The value-to-pixel mappings divide by this, so hi must stay above lo.
  double Span() const { return hi - lo; }
};

// The raw step is rounded up to 1, 2, 5 or 10 times a power of ten, then both ends move outward to
// multiples of it. For 0 to 1234 with maxTicks 8 the raw step is 154.25, the magnitude 100 and the
// step 200, which gives an axis from 0 to 1400.
Scale NiceScale(double lo, double hi, int maxTicks, bool integral) {
  lo = std::min(lo, 0.0);
  hi = std::max(hi, 0.0);
  // With nothing but zeros the range would be empty and the logarithm below would get 0. Integral
  // data then gets 0 to maxTicks, which leads to a step of 1.
  if (!(hi > lo)) hi = lo + (integral ? std::max(maxTicks, 1) : 1);
  const double raw = (hi - lo) / std::max(maxTicks, 1);
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = 10 * magnitude;
  for (double m : {1.0, 2.0, 5.0}) {
    if (m * magnitude >= raw) {
      step = m * magnitude;
      break;
    }
  }
  // Whole-number data gets no fractional ticks: for 0 to 2 with maxTicks 8 the step found is 0.5
  // and is raised to 1.
  if (integral) step = std::max(step, 1.0);
  Scale s{std::floor(lo / step) * step, std::ceil(hi / step) * step, step};
  if (!(s.hi > s.lo)) s.hi = s.lo + step;
  return s;
}

// Each tick is computed from its index, so rounding errors do not add up. The tolerance of a
// millionth of a step keeps the top tick and turns a near-zero value into exactly 0; the fixed
// limit ends the loop for any scale.
std::vector<double> Ticks(const Scale& s) {
  std::vector<double> ticks;
  for (int k = 0; k <= 200; ++k) {
    const double v = s.lo + k * s.step;
    if (v > s.hi + s.step * 1e-6) break;
    ticks.push_back(std::abs(v) < s.step * 1e-6 ? 0.0 : v);
  }
  return ticks;
}

// Plain decimals on the step's precision, thousands grouped.
QString TickText(double v, double step) {
  int decimals = 0;
  // A step of 0.05 has a negated logarithm of about 1.3 and so gets two decimals. The tiny
  // subtraction keeps a step of 0.1 at one decimal when its logarithm comes out slightly above 1.
  if (step < 1) decimals = std::clamp(int(std::ceil(-std::log10(step) - 1e-9)), 0, 6);
  QString text = QString::number(std::abs(v), 'f', decimals);
  const qsizetype dot = text.indexOf(QLatin1Char('.'));
  const qsizetype whole = dot < 0 ? text.size() : dot;
  // Commas go in from the right, so the positions still to come do not shift: 1234567 becomes
  // 1234,567 and then 1,234,567. The sign is added afterwards so that it is not counted as a
  // digit.
  for (qsizetype i = whole - 3; i > 0; i -= 3) text.insert(i, QLatin1Char(','));
  if (v < 0) text.prepend(QLatin1Char('-'));
  return text;
}

// A label or the title on one line, with the direction marks of a log's text shown.
QString OneLine(const std::string& text) {
  QString line = QString::fromStdString(ShowDirectionMarks(text));
  line.replace(QLatin1Char('\r'), QLatin1Char(' '));
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return line;
}

// Draws the title line; returns the top of the space left below it.
int DrawTitle(QPainter& p, const std::string& title, int width) {
  // The small return value is a top margin, which the chart area gets in place of a title line.
  if (title.empty()) return 4;
  const QFont font = ChartRenderer::ChartFont(kTitlePixels);
  const QFontMetrics fm(font);
  const int height = fm.height() + 6;
  p.fillRect(0, 0, width, height, kWhite);
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(QRect(2, 3, width - 4, fm.height()), Qt::AlignHCenter | Qt::AlignVCenter,
             fm.elidedText(OneLine(title), Qt::ElideRight, width - 8));
  return height;
}

// Labels under the bottom axis at the given x positions, every k-th one so that none
// overlaps its neighbour; a tick mark under each label shown.
void DrawBottomLabels(QPainter& p, const std::vector<double>& xs, const std::vector<QString>& labels,
                      double axisY, double left, double right) {
  const size_t n = xs.size();
  if (n == 0) return;
  const QFontMetrics fm(p.font());
  // A label may take at most a quarter of the plot width, but at least 20 pixels, so one long text
  // cannot push out nearly all the others.
  const int maxLabel = std::max(20, int((right - left) / 4));
  std::vector<QString> shown(n);
  int widest = 0;
  for (size_t i = 0; i < n; ++i) {
    shown[i] = fm.elidedText(labels[i], Qt::ElideRight, maxLabel);
    widest = std::max(widest, fm.horizontalAdvance(shown[i]));
  }
  // The mean distance stands for all gaps, which is exact for bars and approximate for line points
  // with uneven x. With the widest label 30 and a pitch of 10, ceil(36 / 10) shows every fourth
  // label. If all positions coincide, only the first is shown.
  const double pitch = n > 1 ? (xs.back() - xs.front()) / double(n - 1) : right - left;
  const size_t every = pitch > 0 ? std::max<size_t>(1, size_t(std::ceil((widest + 6) / pitch))) : n;
  double lastRight = -1e9;
  for (size_t i = 0; i < n; i += every) {
    const int w = fm.horizontalAdvance(shown[i]);
    const double x0 = std::clamp(xs[i] - w / 2.0, 0.0, std::max(0.0, p.device()->width() - w - 1.0));
    // Uneven points, or labels pushed inward at the picture's edge, can still collide, so the real
    // extent of the last drawn label decides. This relies on xs being in ascending order.
    if (x0 < lastRight + 3) continue;
    p.setPen(kAxis);
    p.drawLine(QPointF(xs[i], axisY), QPointF(xs[i], axisY + 3));
    p.setPen(kText);
    p.drawText(QRectF(x0, axisY + 3, w, fm.height()), Qt::AlignCenter, shown[i]);
    lastRight = x0 + w;
  }
}

// Bar length comes from a point's x and the row from its index; the stored y is not read. The mark
// font is chosen from the row height before the axis is fitted, as the fitting needs the width of
// the marks.
void DrawHorizontalBars(QPainter& p, const std::vector<ChartRenderer::ChartPoint>& points, const QRect& area) {
  const QFont textFont = ChartRenderer::ChartFont(kTextPixels);
  const QFontMetrics fm(textFont);
  const int axisHeight = fm.height() + 6;
  const int n = int(points.size());
  const double plotTop = area.top() + 4;
  const double plotHeight = area.height() - 4 - axisHeight;
  const double slot = plotHeight / std::max(n, 1);
  // The font follows the row height within 9 to 11 pixels: a slot of 13 gives 10, and narrower
  // rows stop at 9.
  const QFont markFont = ChartRenderer::ChartFont(std::clamp(int(slot) - 3, 9, kTextPixels));
  const QFontMetrics markFm(markFont);
  const double boxHeight = markFm.height() + 1;
  std::vector<double> values(n);
  for (int i = 0; i < n; ++i) values[i] = points[i].x;
  const bool integral = AllIntegral(values);

  // The value axis reaches far enough that every mark box fits beside its bar, and the
  // end labels of the axis fit in the picture; the second pass settles both.
  double padLeft = 12;
  double padRight = 18;
  QRectF plot;
  Scale scale;
  std::vector<QString> marks(n);
  // Padding depends on the end labels, those on the scale, and the scale on the plot width, which
  // depends on the padding. The first pass uses the starting padding to get a scale, and the
  // second lays out the plot with the padding measured from it.
  for (int pass = 0; pass < 2; ++pass) {
    plot = QRectF(area.left() + padLeft, plotTop, area.width() - padLeft - padRight, plotHeight);
    if (plot.width() < 80 || plot.height() < 8) return;
    // Cutting marks to 45 percent of the width, together with the minimum width of 80, keeps the
    // divisor below positive. At 80 a box with its arrow takes at most 56 pixels, which leaves 22.
    const int widestBox = int(plot.width() * 0.45);
    double lo = 0;
    double hi = 0;
    for (int i = 0; i < n; ++i) {
      marks[i] = markFm.elidedText(OneLine(points[i].label), Qt::ElideRight, widestBox - 8);
      const double box = marks[i].isEmpty() ? 0 : markFm.horizontalAdvance(marks[i]) + 8 + kMarkArrow;
      lo = std::min(lo, values[i]);
      // The axis end is stretched so that bar, arrow and box fit in one row when the axis starts
      // at 0. With a width of 400, a box of 98 and a value of 30, the end becomes 30 * 400 / 300 =
      // 40.
      if (values[i] > 0) hi = std::max(hi, values[i] * plot.width() / (plot.width() - box - 2));
    }
    scale = NiceScale(lo, hi, std::max(2, int(plot.width() / 75)), integral);
    padLeft = std::max(12.0, fm.horizontalAdvance(TickText(scale.lo, scale.step)) / 2.0 + 3);
    padRight = std::max(18.0, fm.horizontalAdvance(TickText(scale.hi, scale.step)) / 2.0 + 3);
  }
  // Rounding here puts bar edges and grid lines for the same value on the same pixel column.
  auto X = [&](double v) { return std::round(plot.left() + (v - scale.lo) / scale.Span() * plot.width()); };
  const double bottom = std::round(plot.bottom());

  p.setFont(textFont);
  for (double t : Ticks(scale)) {
    const double x = X(t);
    p.setPen(QPen(kGrid, 1, Qt::DotLine));
    p.drawLine(QPointF(x + 0.5, plot.top()), QPointF(x + 0.5, bottom));
    p.setPen(kAxis);
    p.drawLine(QPointF(x + 0.5, bottom), QPointF(x + 0.5, bottom + 3));
    const QString text = TickText(t, scale.step);
    const int w = fm.horizontalAdvance(text);
    p.setPen(kText);
    p.drawText(QRectF(x - w / 2.0, bottom + 3, w + 1, fm.height()), Qt::AlignCenter, text);
  }
  p.setPen(kAxis);
  p.drawLine(QPointF(plot.left(), bottom + 0.5), QPointF(plot.right(), bottom + 0.5));
  // With negative values the bars start inside the plot, so the zero line gets its own stroke.
  if (scale.lo < 0) p.drawLine(QPointF(X(0) + 0.5, plot.top()), QPointF(X(0) + 0.5, bottom));

  // The first point on top, as the ranked list beside the picture reads.
  p.setFont(markFont);
  const double thickness = std::max(1.0, std::round(slot * 0.6));
  for (int i = 0; i < n; ++i) {
    const double centre = plot.top() + slot * (i + 0.5);
    const double top = std::round(centre - thickness / 2);
    const double x0 = std::min(X(0), X(values[i]));
    const double x1 = std::max(X(0), X(values[i]));
    const QColor colour = points[i].color;
    // A zero value, or one too small to fill a pixel, draws no bar, but its mark still follows at
    // the zero line.
    if (x1 > x0) {
      p.fillRect(QRectF(x0, top, x1 - x0, thickness), colour);
      p.setPen(colour.darker(140));
      p.drawRect(QRectF(x0 + 0.5, top + 0.5, x1 - x0 - 1, thickness - 1));
    }
    if (marks[i].isEmpty()) continue;
    const double y = std::round(centre) + 0.5;
    p.setPen(kArrow);
    // For a negative value x1 is the zero line, so the mark stands to the right of zero and not at
    // the bar's tip.
    p.drawLine(QPointF(x1, y), QPointF(x1 + kMarkArrow, y));
    const double boxWidth = markFm.horizontalAdvance(marks[i]) + 8;
    const QRectF box(x1 + kMarkArrow + 0.5, std::round(centre - boxHeight / 2) + 0.5, boxWidth, boxHeight);
    p.fillRect(box, kMarkFill);
    p.setPen(kMarkFrame);
    p.drawRect(box);
    p.setPen(Qt::black);
    p.drawText(box, Qt::AlignCenter, marks[i]);
  }
}

// The box of a 3D chart: the front face of the plot and the offset of its back wall.
struct Box3D {
  QRectF front;
  QPointF depth;
};

// Lays out a 3D plot in the area: room for the value labels on the left, the point labels
// below and the given right margin; draws the walls, the grid and the value axis.
Box3D DrawWalls(QPainter& p, const QRect& area, const Scale& scale, int rightMargin) {
  const QFontMetrics fm(p.font());
  int labelWidth = 0;
  const std::vector<double> ticks = Ticks(scale);
  for (double t : ticks) labelWidth = std::max(labelWidth, fm.horizontalAdvance(TickText(t, scale.step)));
  // The y part is negative because the box recedes up and to the right. An area of 600 by 192
  // gives an offset of 12 and -8.
  const QPointF depth(std::clamp(area.width() / 50, 4, 12), -std::clamp(area.height() / 24, 3, 9));
  const double left = area.left() + 6 + labelWidth + 5;
  const double right = area.right() - rightMargin - depth.x();
  const double top = area.top() + 6 - depth.y();
  const double bottom = area.bottom() - fm.height() - 6;
  Box3D box{QRectF(QPointF(std::round(left), std::round(top)), QPointF(std::round(right), std::round(bottom))),
            depth};
  // A plot this small is returned without walls or axis; the bar and line functions repeat the
  // test and stop too.
  if (box.front.width() < 30 || box.front.height() < 12) return box;

  const QRectF& f = box.front;
  const QRectF back = f.translated(depth);
  p.setPen(kWallEdge);
  p.setBrush(kWhite);
  p.drawRect(back);
  p.setBrush(kLeftWall);
  p.drawPolygon(QPolygonF({f.topLeft(), back.topLeft(), back.bottomLeft(), f.bottomLeft()}));
  p.setBrush(kFloor);
  p.drawPolygon(QPolygonF({f.bottomLeft(), f.bottomRight(), back.bottomRight(), back.bottomLeft()}));
  p.setBrush(Qt::NoBrush);

  for (double t : ticks) {
    const double y = f.bottom() - (t - scale.lo) / scale.Span() * f.height();
    // The lowest tick lies on the floor's edge, which is already drawn, so it gets only its mark
    // and label.
    if (t != scale.lo) {
      p.setPen(kGrid);
      p.drawLine(QPointF(back.left(), y + depth.y()), QPointF(back.right(), y + depth.y()));
      p.drawLine(QPointF(f.left(), y), QPointF(back.left(), y + depth.y()));
    }
    p.setPen(kAxis);
    p.drawLine(QPointF(f.left() - 3, y), QPointF(f.left(), y));
    const QString text = TickText(t, scale.step);
    p.setPen(kText);
    p.drawText(QRectF(area.left(), y - fm.height() / 2.0, f.left() - 5 - area.left(), fm.height()),
               Qt::AlignRight | Qt::AlignVCenter, text);
  }
  p.setPen(kAxis);
  p.drawLine(f.topLeft(), f.bottomLeft());
  p.drawLine(f.bottomLeft(), f.bottomRight());
  return box;
}

// Keeps 30 pixels for what surrounds the plot and allows about one tick for every 26 pixels: a
// height of 290 gives 10.
int ValueTicksFor(const QRect& area) { return std::max(2, (area.height() - 30) / 26); }

void DrawVerticalBars(QPainter& p, const std::vector<ChartRenderer::ChartPoint>& points, const QRect& area) {
  p.setFont(ChartRenderer::ChartFont(kTextPixels));
  const int n = int(points.size());
  std::vector<double> values(n);
  double lo = 0;
  double hi = 0;
  for (int i = 0; i < n; ++i) {
    values[i] = points[i].y;
    lo = std::min(lo, values[i]);
    hi = std::max(hi, values[i]);
  }
  const Scale scale = NiceScale(lo, hi, ValueTicksFor(area), AllIntegral(values));
  const Box3D box = DrawWalls(p, area, scale, 10);
  const QRectF& f = box.front;
  if (f.width() < 30 || f.height() < 12 || n == 0) return;
  auto Y = [&](double v) { return std::round(f.bottom() - (v - scale.lo) / scale.Span() * f.height()); };

  const double slot = f.width() / n;
  const double width = std::max(1.0, std::round(slot * 0.62));
  // Bars reach only four fifths of the depth, so they stand clear of the back wall.
  const QPointF d = box.depth * 0.8;
  std::vector<double> centres(n);
  std::vector<QString> labels(n);
  for (int i = 0; i < n; ++i) {
    centres[i] = f.left() + slot * (i + 0.5);
    labels[i] = OneLine(points[i].label);
    const double x0 = std::round(centres[i] - width / 2);
    // Taking the smaller and larger pixel keeps the face's height from being negative: a value
    // below zero hangs down from the zero line.
    const double yTop = std::min(Y(0), Y(values[i]));
    const double yBase = std::max(Y(0), Y(values[i]));
    const QColor colour = points[i].color;
    const QColor edge = colour.darker(170);
    const QRectF face(x0, yTop, width, yBase - yTop);
    // Side and top are painted before the front, and bars from left to right, so a later bar
    // covers the side face of the one before where they meet.
    p.setPen(edge);
    p.setBrush(colour.darker(135));
    p.drawPolygon(QPolygonF({face.topRight(), face.topRight() + d, face.bottomRight() + d, face.bottomRight()}));
    p.setBrush(colour.lighter(135));
    p.drawPolygon(QPolygonF({face.topLeft(), face.topLeft() + d, face.topRight() + d, face.topRight()}));
    p.setBrush(colour);
    p.drawRect(face);
  }
  p.setBrush(Qt::NoBrush);
  DrawBottomLabels(p, centres, labels, f.bottom(), f.left(), f.right());
}

// The points must already be sorted by x, as DrawChart leaves them: the x range is read from the
// first and last point alone, and the line joins neighbours in list order.
void DrawLine(QPainter& p, const std::vector<ChartRenderer::ChartPoint>& points, const QRect& area) {
  p.setFont(ChartRenderer::ChartFont(kTextPixels));
  const size_t n = points.size();
  std::vector<double> ys(n);
  double lo = 0;
  double hi = 0;
  for (size_t i = 0; i < n; ++i) {
    ys[i] = points[i].y;
    lo = std::min(lo, ys[i]);
    hi = std::max(hi, ys[i]);
  }
  const Scale scale = NiceScale(lo, hi, ValueTicksFor(area), AllIntegral(ys));
  const Box3D box = DrawWalls(p, area, scale, int(std::round(area.width() * 0.10)));
  const QRectF& f = box.front;
  if (f.width() < 30 || f.height() < 12 || n == 0) return;

  double xMin = points.front().x;
  double xMax = points.back().x;
  // When all points share one x the range would be zero and the mapping would divide by it.
  // Widening by 1 on both sides, 4 to 6 for an x of 5, puts them in the middle.
  if (!(xMax > xMin)) {
    xMin -= 1;
    xMax += 1;
  }
  auto X = [&](double x) { return f.left() + (x - xMin) / (xMax - xMin) * f.width(); };
  auto Y = [&](double v) { return f.bottom() - (v - scale.lo) / scale.Span() * f.height(); };
  std::vector<QPointF> front(n);
  std::vector<double> xs(n);
  std::vector<QString> labels(n);
  for (size_t i = 0; i < n; ++i) {
    front[i] = QPointF(X(points[i].x), Y(points[i].y));
    xs[i] = front[i].x();
    labels[i] = OneLine(points[i].label);
  }

  // A ribbon standing in the depth of the box, drawn from the left so nearer parts cover.
  const QColor colour = points.front().color;
  const QPointF d = box.depth * 0.8;
  const QColor face = colour.lighter(112);
  p.setRenderHint(QPainter::Antialiasing, true);
  // The outline has the fill's colour, which hides the seams antialiasing would leave between
  // neighbouring pieces.
  p.setPen(QPen(face, 1));
  p.setBrush(face);
  for (size_t i = 0; i + 1 < n; ++i) {
    const QPointF a = front[i];
    const QPointF b = front[i + 1];
    p.drawPolygon(QPolygonF({a, b, b + d, a + d}));
  }
  p.setBrush(Qt::NoBrush);
  QPolygonF frontEdge;
  QPolygonF backEdge;
  for (const QPointF& q : front) {
    frontEdge << q;
    backEdge << q + d;
  }
  p.setPen(QPen(colour.darker(125), 1));
  p.drawPolyline(backEdge);
  p.setPen(QPen(colour.darker(150), 1.5));
  p.drawPolyline(frontEdge);
  // Smoothing is switched off again so that the tick marks under the labels stay crisp.
  p.setRenderHint(QPainter::Antialiasing, false);
  DrawBottomLabels(p, xs, labels, f.bottom(), f.left(), f.right());
}

struct JpegErrorTrap {
  // This must stay the first member: JpegFailed receives only a pointer to the manager and casts
  // it back to the whole trap.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// The library does not expect this handler to return, and its default one ends the process. The
// jump lands at the setjmp in EncodeJpeg, whose frame is still active while the library runs.
void JpegFailed(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrorTrap*>(info->err)->jump, 1); }
void JpegQuiet(j_common_ptr) {}

// Rows of 8-bit RGB into the open file, one scan line at a time. Nothing with a destructor
// lives in this frame, so the error jump leaves nothing behind.
bool EncodeJpeg(const QImage& rgb, std::FILE* out) {
  jpeg_compress_struct info;
  JpegErrorTrap trap;
  info.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = JpegFailed;
  trap.manager.output_message = JpegQuiet;
  // The jump target is set before the first library call that can fail. A later error arrives here
  // a second time with a nonzero result and frees what the compressor holds.
  if (setjmp(trap.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, out);
  info.image_width = JDIMENSION(rgb.width());
  info.image_height = JDIMENSION(rgb.height());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on the colour space set above, and they would overwrite quality and
  // sampling, so those two come after.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, kJpegQuality, TRUE);
  // Colour at full resolution: thin coloured lines and narrow bars keep their colour.
  info.comp_info[0].h_samp_factor = 1;
  info.comp_info[0].v_samp_factor = 1;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // Qt may pad its rows, so each one is fetched by its number instead of by width times three.
    // The cast only satisfies the library's parameter type; the encoder reads the row.
    JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

// Encodes into the open file and closes it; false on any error.
bool WriteAndClose(const QImage& bitmap, std::FILE* out) {
  bool ok = !bitmap.isNull() && bitmap.width() <= JPEG_MAX_DIMENSION && bitmap.height() <= JPEG_MAX_DIMENSION;
  if (ok) {
    // The converted image lives in this frame and not in EncodeJpeg, so an error jump there does
    // not skip its destructor.
    const QImage rgb = bitmap.convertToFormat(QImage::Format_RGB888);
    ok = EncodeJpeg(rgb, out);
  }
  // The flush stands first in the chain so that it runs even after a failed encoding. Buffered
  // data may meet a full disk only here or at the close, so both results count.
  ok = std::fflush(out) == 0 && !std::ferror(out) && ok;
  return std::fclose(out) == 0 && ok;
}

// Separates work files made by threads of one process, while the process id in the name separates
// processes.
std::atomic<unsigned> workFileSerial{0};

}  // namespace

const std::array<QColor, 12>& ChartRenderer::Palette() {
  static const std::array<QColor, 12> palette = {
      QColor(128, 128, 128), QColor(0, 128, 0),   QColor(0, 255, 0),   QColor(192, 192, 192),
      QColor(128, 0, 0),     QColor(0, 0, 128),   QColor(128, 128, 0), QColor(128, 0, 128),
      QColor(255, 0, 0),     QColor(192, 192, 192), QColor(0, 128, 128), QColor(255, 255, 0),
  };
  return palette;
}

// The search through the installed fonts runs once, at the first call, and its result is kept for
// the life of the process. Qt needs its GUI application object before fonts can be queried.
QString ChartRenderer::ChartFontFamily() {
  static const QString family = PickFamily();
  return family;
}

QFont ChartRenderer::ChartFont(int pixelSize) {
  QFont font(ChartFontFamily());
  font.setPixelSize(pixelSize);
  font.setWeight(QFont::Normal);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

// An unknown kind falls back to vertical bars, so later switches need no error case.
void ChartRenderer::SelectChart(int kind) {
  chartKind_ = (kind == kHorizontalBars || kind == kLine) ? kind : kVerticalBars;
}

void ChartRenderer::SetLabels(std::vector<std::string> labels, int count) {
  labels_ = std::move(labels);
  // A negative count must become 0 here, because DrawChart casts it to an unsigned size, where -1
  // would turn into a huge number.
  pointCount_ = std::max(count, 0);
}

void ChartRenderer::SetValues(std::vector<double> values) { values_ = std::move(values); }

void ChartRenderer::SetLineValues(std::vector<double> values) { lineValues_ = std::move(values); }

void ChartRenderer::SetChartSize(int width, int height) {
  // At least one pixel per side keeps the image from being null, and the upper bound limits its
  // memory.
  current().size = QSize(std::clamp(width, 1, kMaxSide), std::clamp(height, 1, kMaxSide));
}

void ChartRenderer::SetChartTitle(const std::string& title) {
  current().title.clear();
  // Text with a double slash is cut to what follows the next part: "ab//cd/ef/g" becomes "/ef/g",
  // while "ab//cd" has no further slash and stays whole.
  const size_t slashes = title.find("//");
  if (slashes != std::string::npos) {
    const size_t path = title.find('/', slashes + 2);
    if (path != std::string::npos) {
      current().title = title.substr(path);
      return;
    }
  }
  current().title = title;
}

QColor ChartRenderer::NextColor() {
  // Vertical bars share one colour and leave the palette index where it was, so they do not shift
  // the colours of other charts.
  if (chartKind_ == kVerticalBars) return Palette()[1];
  // The index moves before it is used and goes from 11 back to 0. It is not reset between
  // drawings, so the next chart carries on from there.
  paletteIndex_ = paletteIndex_ + 1 > 11 ? 0 : paletteIndex_ + 1;
  return Palette()[size_t(paletteIndex_)];
}

void ChartRenderer::DrawChart() {
  // The first colour is taken before the loop, and each horizontal bar then fetches the one for
  // its successor. Five bars therefore move the index six steps, while a line moves it one step
  // and keeps a single colour.
  QColor colour = NextColor();
  std::vector<ChartPoint>& points = current().points;
  points.clear();
  // The shortest list decides, so a wrong count or a missing label drops points instead of reading
  // past an end.
  size_t count = std::min({size_t(pointCount_), labels_.size(), values_.size()});
  if (chartKind_ == kLine) count = std::min(count, lineValues_.size());
  points.reserve(count + 1);
  for (size_t i = 0; i < count; ++i) {
    ChartPoint point;
    point.label = labels_[i];
    point.color = colour;
    switch (chartKind_) {
      case kHorizontalBars:
        point.x = Sane(values_[i]);
        point.y = double(i);
        colour = NextColor();
        break;
      case kLine:
        point.x = Sane(values_[i]);
        point.y = Sane(lineValues_[i]);
        break;
      default:
        point.x = double(i);
        point.y = Sane(values_[i]);
        colour = NextColor();
        break;
    }
    points.push_back(std::move(point));
  }
  if (chartKind_ == kLine) {
    // One point draws no line; a second point one step up and right makes it visible.
    if (count == 1) points.push_back({points[0].x + 1, points[0].y + 1, "错误线图", colour});
    // DrawLine depends on this order; the stable sort keeps points with equal x in the order they
    // were given.
    std::stable_sort(points.begin(), points.end(),
                     [](const ChartPoint& a, const ChartPoint& b) { return a.x < b.x; });
  }
  // The values are used up; a later drawing needs its own.
  values_.clear();
  // Labels and count stay, but with no values the point count is 0, so a repeated DrawChart
  // without new values empties the chart.
  lineValues_.clear();
}

// Changes no member, so the same points can be rendered repeatedly.
QImage ChartRenderer::RenderChart() const {
  const Chart& chart = current();
  QImage image(chart.size, QImage::Format_RGB32);
  image.fill(kWhite);
  QPainter p(&image);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  const int top = DrawTitle(p, chart.title, image.width());
  const QRect area(0, top, image.width(), image.height() - top - 2);
  switch (chartKind_) {
    case kHorizontalBars:
      DrawHorizontalBars(p, chart.points, area);
      break;
    case kLine:
      DrawLine(p, chart.points, area);
      break;
    default:
      DrawVerticalBars(p, chart.points, area);
      break;
  }
  // The painter must let go of the image before it is handed out.
  p.end();
  return image;
}

// Writes straight to the target, so an existing file is truncated at once and readers may see it
// half written. A failed open leaves the path as it was; a later failure removes the file.
bool ChartRenderer::BmpToJpeg(const QImage& bitmap, const std::string& jpegPath) {
  std::FILE* out = std::fopen(jpegPath.c_str(), "wb");
  if (!out) return false;
  if (WriteAndClose(bitmap, out)) return true;
  ::unlink(jpegPath.c_str());
  return false;
}

bool ChartRenderer::SaveChartJpeg(const std::string& path) {
  if (path.empty()) return false;
  const QImage bitmap = RenderChart();
  // The picture is written beside the target and renamed over it only when complete, so a
  // reader never sees half a file; a failure leaves no picture that could pass for this one.
  std::string work;
  int fd = -1;
  // Exclusive creation refuses a name that already exists, so no other writer's work file is
  // overwritten. Only that clash is worth another try with the next serial; errors such as a
  // missing directory end the loop at once.
  for (int attempt = 0; attempt < 50 && fd < 0; ++attempt) {
    work = path + ".~" + std::to_string(::getpid()) + "-" + std::to_string(workFileSerial++);
    fd = ::open(work.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  bool saved = false;
  if (fd >= 0) {
    std::FILE* out = ::fdopen(fd, "wb");
    // If no stream could be made the descriptor is still owned here; otherwise closing the stream
    // closes it too.
    if (!out) ::close(fd);
    // The order matters: the rename happens only after encoding, flush and close have succeeded.
    // Since the work name is the target plus a suffix, both lie in one directory and the rename
    // replaces the old picture in one step.
    saved = out && WriteAndClose(bitmap, out) && ::rename(work.c_str(), path.c_str()) == 0;
    if (!saved) ::unlink(work.c_str());
  }
  // An older picture at the target is removed as well, even when no work file could be created.
  if (!saved) ::unlink(path.c_str());
  return saved;
}

}  // namespace kovra
