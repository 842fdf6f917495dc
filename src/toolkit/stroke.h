// Anti-aliased strokes written straight into an ImGui draw list with premultiplied colours:
// line segments, and open polylines that break at non-finite points and, when they hold more
// points than there are pixel columns, are drawn as one minimum/maximum bar per column.
// Meant to run between begin_premultiplied and end_premultiplied (toolkit/blend.h).
#pragma once

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "toolkit/colour.h"

namespace tw::toolkit {

// Screen = a · value + b on each axis; ax must be positive (left to right stays so).
struct AffineMap {
  double ax = 1.0, bx = 0.0, ay = 1.0, by = 0.0;

  static float narrow(double v) {
    // Finite values stay finite in float; non-finite ones stay non-finite and break lines.
    if (std::isfinite(v)) return static_cast<float>(v < -1e30 ? -1e30 : (v > 1e30 ? 1e30 : v));
    return static_cast<float>(v);
  }
  ImVec2 operator()(double x, double y) const { return {narrow(ax * x + bx), narrow(ay * y + by)}; }
};

class StrokeWriter {
 public:
  // `cull`: the visible rectangle in screen points; strokes wholly outside it are skipped and
  // long ones are cut to it (with a margin), so that far-away coordinates never reach the GPU.
  StrokeWriter(ImDrawList& list, ImVec2 cull_min, ImVec2 cull_max);
  // Gives back what was reserved in the draw list and not used.
  ~StrokeWriter();
  StrokeWriter(const StrokeWriter&) = delete;
  StrokeWriter& operator=(const StrokeWriter&) = delete;

  // One segment of `width` points; `colour` is premultiplied. Non-finite ends draw nothing.
  void segment(ImVec2 a, ImVec2 b, float width, Colour colour);

  // Open polyline through the points value_at(0) ... value_at(n - 1) (each indexable as [0] x
  // and [1] y, in the units that `map` takes to screen points).
  template <class ValueAt>
  void polyline(std::size_t n, ValueAt&& value_at, const AffineMap& map, float width,
                Colour colour);

 private:
  ImDrawList& list_;
  ImVec2 cull_min_, cull_max_;
  float pixel_;          // one pixel in points (the anti-aliasing fringe)
  std::size_t columns_;  // pixel columns across the cull rectangle
  ImVec2 uv_;
  // Room reserved in the draw list and not yet written, in segments of the widest kind.
  int spare_segments_ = 0;
};

inline bool finite_point(ImVec2 p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

// Whether no point's x lies below that of a point before it; a NaN x neither orders nor
// disorders. Neighbours are compared first, a test with no chain from one point to the next
// that settles every line rising throughout; only when a pair fails it (a fall, or a NaN)
// does the walk with the running maximum decide.
template <class ValueAt>
bool ordered_in_x(std::size_t n, ValueAt& value_at) {
  bool rising = true;
  for (std::size_t i = 1; i < n; ++i) rising &= value_at(i - 1)[0] <= value_at(i)[0];
  if (rising) return true;
  double last_x = -INFINITY;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = value_at(i)[0];
    if (x < last_x) return false;
    last_x = std::max(last_x, x);
  }
  return true;
}

template <class ValueAt>
void StrokeWriter::polyline(std::size_t n, ValueAt&& value_at, const AffineMap& map, float width,
                            Colour colour) {
  if (n < 2 || colour == Colour{}) return;

  // Dense and ordered left to right: one bar per pixel column (from its lowest to its highest
  // point) plus the segments that join neighbouring columns look the same as every segment
  // would, and cost what the columns cost. The columns are found in value units, so only the
  // few points that are drawn are mapped.
  const bool ordered = n > columns_ && ordered_in_x(n, value_at);

  if (!ordered) {
    ImVec2 prev = map(value_at(0)[0], value_at(0)[1]);
    for (std::size_t i = 1; i < n; ++i) {
      const auto& v = value_at(i);
      const ImVec2 p = map(v[0], v[1]);
      if (finite_point(prev) && finite_point(p)) segment(prev, p, width, colour);
      prev = p;
    }
    return;
  }

  const double x0 = cull_min_.x;
  const double last_column = static_cast<double>(columns_);
  // The value x at which screen column c begins.
  const auto column_start = [&](double c) { return (x0 + c * pixel_ - map.bx) / map.ax; };

  // One column as its lowest and highest points, in the order they came, both at the column's
  // middle: the vertical stroke between them plus the strokes that join neighbouring columns
  // cover what the full path covers, also where the line runs flat.
  struct Column {
    double x;  // the column's middle, in value units
    std::size_t low, high;
  } col{};
  const auto y_of = [&](std::size_t i) { return value_at(i)[1]; };
  ImVec2 tail{};  // where the previous column's stroke ended
  const auto draw_column = [&](bool join) {
    const std::size_t a = std::min(col.low, col.high), b = std::max(col.low, col.high);
    const ImVec2 head = map(col.x, y_of(a));
    if (join) segment(tail, head, width, colour);
    tail = map(col.x, y_of(b));
    if (a != b) segment(head, tail, width, colour);
  };

  bool open = false;    // a column has been collected
  bool gap = false;     // a non-finite point since the last finite one
  bool joined = false;  // the open column joins the one before
  std::size_t i = 0;
  while (i < n) {
    const auto& v = value_at(i);
    const double x = v[0], y = v[1];
    if (!std::isfinite(x) || !std::isfinite(y)) {
      gap = true;
      ++i;
      continue;
    }
    // A new column: draw the one before, joined to the one before it.
    if (open) draw_column(joined);
    joined = open && !gap;
    const double c = (static_cast<double>(map(x, 0.0).x) - x0) / pixel_;
    double next_start, middle;
    if (c < 0.0) {
      next_start = column_start(0.0);  // everything left of the view is one column
      middle = x;
    } else if (c >= last_column) {
      next_start = INFINITY;  // and everything right of it
      middle = x;
    } else {
      next_start = column_start(std::floor(c) + 1.0);
      middle = column_start(std::floor(c) + 0.5);
    }
    if (!(next_start > x)) next_start = std::nextafter(x, INFINITY);  // rounding at an edge
    open = true;
    gap = false;
    col = {middle, i, i};
    double low = y, high = y;
    ++i;
    // The rest of the column. Ordered points below next_start are neither NaN nor infinite.
    for (; i < n; ++i) {
      const auto& w = value_at(i);
      if (!(w[0] < next_start)) break;
      const double wy = w[1];
      if (!std::isfinite(wy)) break;
      // Selects rather than branches: noisy data would defeat the branch predictor.
      const bool lower = wy<low, higher = wy> high;
      low = lower ? wy : low;
      col.low = lower ? i : col.low;
      high = higher ? wy : high;
      col.high = higher ? i : col.high;
    }
  }
  if (open) draw_column(joined);
}

}  // namespace tw::toolkit
