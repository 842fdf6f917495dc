// A line of the toolkit's line plot: its points, look and name.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "toolkit/colour.h"

namespace tw::toolkit {

using PlotPoint = std::array<double, 2>;

enum class LineStyle { Solid };

struct PlotLine {
  std::vector<PlotPoint> points;
  std::string name;
  float width = 1.0f;
  Colour colour{};  // fully transparent until set
  bool highlighted = false;
  bool fill = false;
  LineStyle style = LineStyle::Solid;
};

}  // namespace tw::toolkit
