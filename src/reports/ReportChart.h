#pragma once
// Turns a report's chart request into its picture through the chart renderer.
#include <string>

#include "reports/ReportTable.h"

namespace kovra {

class ChartRenderer;

struct AppliedChart {
  std::string path;  // <report folder>/<stem>.jpg: the report's reportJpegPath
  bool saved = false;
};

// Draws the request on the renderer and saves it as <reportFolder>/<stem>.jpg (the renderer's
// rendering sequence, steps 1 to 8). The folder is not created here.
AppliedChart ApplyChart(ChartRenderer& renderer, const ChartRequest& chart, const std::string& reportFolder);

}  // namespace kovra
