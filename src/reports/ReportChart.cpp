/*
 * Feeds a chart request to the renderer in a fixed order, kind first and drawing last, then saves
 * the picture and returns its path with the outcome.
 */
#include "reports/ReportChart.h"

#include <algorithm>

#include "reports/chart/ChartRenderer.h"

namespace kovra {

AppliedChart ApplyChart(ChartRenderer& renderer, const ChartRequest& chart, const std::string& reportFolder) {
  AppliedChart applied;
  applied.path = reportFolder + "/" + chart.stem + ".jpg";
  // With 5 labels and 3 values the count is 3, so no label goes without a value.
  const std::size_t count = std::min(chart.labels.size(), chart.values.size());
  renderer.SelectChart(chart.kind);
  renderer.SetLabels(chart.labels, static_cast<int>(count));
  renderer.SetValues(chart.values);
  renderer.SetChartSize(chart.width, chart.height);
  if (chart.kind == ChartRenderer::kLine) renderer.SetLineValues(chart.lineValues);
  renderer.SetChartTitle(chart.title);
  renderer.DrawChart();
  applied.saved = renderer.SaveChartJpeg(applied.path);
  return applied;
}

}  // namespace kovra
