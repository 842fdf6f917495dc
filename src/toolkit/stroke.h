// Anti-aliased strokes written straight into an ImGui draw list with premultiplied colours:
// line segments, and open polylines that break at non-finite points and, when they hold more
// points than there are pixel columns, are drawn as one minimum/maximum bar per column.
// Meant to run between begin_premultiplied and end_premultiplied (toolkit/blend.h).
#pragma once

#include <imgui.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "toolkit/colour.h"

namespace tw::toolkit {

class StrokeWriter {
 public:
  // `cull`: the visible rectangle in screen points; strokes wholly outside it are skipped and
  // long ones are cut to it (with a margin), so that far-away coordinates never reach the GPU.
  StrokeWriter(ImDrawList& list, ImVec2 cull_min, ImVec2 cull_max);

  // One segment of `width` points; `colour` is premultiplied. Non-finite ends draw nothing.
  void segment(ImVec2 a, ImVec2 b, float width, Colour colour);

  // Open polyline through point_at(0) ... point_at(n - 1) (each an ImVec2 in screen points).
  template <class PointAt>
  void polyline(std::size_t n, PointAt&& point_at, float width, Colour colour);

  // Pixel columns across the cull rectangle.
  std::size_t columns() const { return columns_; }
  float pixel() const { return pixel_; }

 private:
  ImDrawList& list_;
  ImVec2 cull_min_, cull_max_;
  float pixel_;  // one pixel in points (the anti-aliasing fringe)
  std::size_t columns_;
  ImVec2 uv_;
};

inline bool finite_point(ImVec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

template <class PointAt>
void StrokeWriter::polyline(std::size_t n, PointAt&& point_at, float width, Colour colour) {
  if (n < 2 || colour == Colour{}) return;

  // Dense and ordered left to right: one bar per column (its lowest to its highest point) plus
  // the segments that join neighbouring columns look the same as every segment would.
  bool ordered = n > columns_;
  if (ordered) {
    float last_x = -INFINITY;
    for (std::size_t i = 0; i < n; ++i) {
      const float x = point_at(i).x;
      if (std::isnan(x)) continue;
      if (x < last_x) {
        ordered = false;
        break;
      }
      last_x = x;
    }
  }

  if (!ordered) {
    ImVec2 prev = point_at(0);
    for (std::size_t i = 1; i < n; ++i) {
      const ImVec2 p = point_at(i);
      if (finite_point(prev) && finite_point(p)) segment(prev, p, width, colour);
      prev = p;
    }
    return;
  }

  const double x0 = cull_min_.x;
  const double per_column = 1.0 / pixel_;
  const auto column_of = [&](float x) {
    const double c = std::floor((static_cast<double>(x) - x0) * per_column);
    // Everything left or right of the visible columns shares one column on each side.
    if (c < -1.0) return int64_t{-1};
    if (c > static_cast<double>(columns_)) return static_cast<int64_t>(columns_);
    return static_cast<int64_t>(c);
  };

  bool open = false;  // a column is being collected
  int64_t column = 0;
  ImVec2 first{}, last{};
  float low = 0.0f, high = 0.0f;
  bool gap = false;  // a non-finite point since the last finite one
  const auto flush = [&] {
    if (high > low) segment({first.x, low}, {first.x, high}, width, colour);
  };
  for (std::size_t i = 0; i < n; ++i) {
    const ImVec2 p = point_at(i);
    if (!finite_point(p)) {
      gap = true;
      continue;
    }
    const int64_t c = column_of(p.x);
    if (open && c == column) {
      low = p.y < low ? p.y : low;
      high = p.y > high ? p.y : high;
      last = p;
    } else {
      if (open) {
        flush();
        if (!gap) segment(last, p, width, colour);
      }
      open = true;
      column = c;
      first = last = p;
      low = high = p.y;
    }
    gap = false;
  }
  if (open) flush();
}

}  // namespace tw::toolkit
