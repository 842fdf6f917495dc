// Anti-aliased strokes written straight into an ImGui draw list with premultiplied colours:
// line segments, and open polylines that break at non-finite points and, when they hold more
// points than there are pixel columns, are drawn as their envelope: per pixel column the span
// the line covers there, the columns joined into triangle strips that cover each pixel once.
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
  // How a stroke of some width is drawn: a full-colour core of half width `inner` and a
  // one-pixel fringe fading to nothing beyond it, out to `outer`.
  struct Pen {
    float inner = 0.0f, outer = 0.0f;
    Colour colour;  // premultiplied, scaled down for pens thinner than a pixel
    ImU32 full = 0;
  };
  Pen pen(float width, Colour colour) const;

  // Room for `vertices` and `indices` more in the draw list; false when the list cannot take
  // them. `fresh`: new room was reserved, so what was written before may lie in an earlier
  // draw command (vertex offsets) and cannot be indexed any more.
  bool room(int vertices, int indices, bool& fresh);
  void wrote(int vertices, int indices);

  // Envelope strips. Columns of one run are adjacent; `top` <= `bottom` is the span the line
  // covers in the column whose middle is at `x`, before the pen's width is added. The fringe
  // fades out over at least a pixel beyond the pen's core, and on to `fade_top` above and
  // `fade_bottom` below where those lie further out.
  void strip_column(const Pen& pen, float x, float top, float bottom, float fade_top,
                    float fade_bottom);
  void strip_end();
  // One column of a strip's vertices, top to bottom: fringe, core, core, fringe.
  struct StripColumn {
    float x = 0.0f;
    float y[4] = {};
    ImU32 colour[4] = {};
  };
  void strip_vertices(const StripColumn& column, bool join);

  ImDrawList& list_;
  ImVec2 cull_min_, cull_max_;
  float pixel_;          // one pixel in points (the anti-aliasing fringe)
  std::size_t columns_;  // pixel columns across the cull rectangle
  ImVec2 uv_;
  // Room reserved in the draw list and not yet written.
  int spare_vertices_ = 0, spare_indices_ = 0;
  // The strip being written: whether a run is open, and its last column.
  bool strip_open_ = false;
  StripColumn strip_last_;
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
  if (n < 2 || colour == Colour{} || !(width > 0.0f)) return;

  // Dense and ordered left to right: drawn as the envelope of the line, column by column. The
  // columns are found in value units, so only the few points that bound them are mapped.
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

  const Pen p = pen(width, colour);
  const double x0 = cull_min_.x;
  const double last_column = static_cast<double>(columns_);
  // The value x at which screen column c begins.
  const auto column_start = [&](double c) { return (x0 + c * pixel_ - map.bx) / map.ax; };

  // One column: its number (-1 for everything left of the view, columns_ for everything right
  // of it), its first and last points and the span of its points, in screen points.
  struct Column {
    std::ptrdiff_t number = 0;
    ImVec2 first{}, last{};
    float top = 0.0f, bottom = 0.0f;
    bool extent = false;  // covers more than a point: several points, or a join to a neighbour
  };
  const auto columns = static_cast<std::ptrdiff_t>(columns_);
  const auto in_view = [&](const Column& c) { return c.number >= 0 && c.number < columns; };
  // A pen wider than a pixel reaches into the neighbouring columns: a column takes in that part
  // of its neighbours' spans, so that steep stretches keep the width too.
  const float reach = std::min(p.inner / pixel_, 1.0f);
  Column prev{}, before{};
  bool has_before = false;  // `before` is prev's neighbour, in view and joined to it
  // A column is drawn once the next one is known. The join to a neighbouring column fades out
  // across the column towards the neighbour's end of the join, as an anti-aliased steep
  // segment would, while the neighbour's fringe fades in: between them the join is covered
  // once. The line between columns that are not neighbours is drawn as a segment.
  const auto finish = [&](const Column* next) {
    if (prev.extent && in_view(prev)) {
      float top = prev.top, bottom = prev.bottom;
      float fade_top = INFINITY, fade_bottom = -INFINITY;
      const auto neighbour = [&](const Column& c, float join_end) {
        if (reach > 0.0f) {
          top = std::min(top, prev.top + reach * (c.top - prev.top));
          bottom = std::max(bottom, prev.bottom + reach * (c.bottom - prev.bottom));
        }
        fade_top = std::min(fade_top, join_end);
        fade_bottom = std::max(fade_bottom, join_end);
      };
      if (has_before) neighbour(before, before.last.y);
      if (next != nullptr && in_view(*next)) neighbour(*next, next->first.y);
      strip_column(p, static_cast<float>(x0 + (static_cast<double>(prev.number) + 0.5) * pixel_),
                   top, bottom, fade_top, fade_bottom);
    }
    if (next == nullptr) strip_end();
    has_before = next != nullptr && in_view(prev) && in_view(*next);
    before = prev;
  };
  const auto screen_y = [&](double y) { return map(0.0, y).y; };

  bool open = false;  // prev holds a column
  bool gap = false;   // a non-finite point since the last finite one
  std::size_t i = 0;
  while (i < n) {
    const auto& v = value_at(i);
    const double x = v[0], y = v[1];
    if (!std::isfinite(x) || !std::isfinite(y)) {
      gap = true;
      ++i;
      continue;
    }
    const double c = (static_cast<double>(map(x, 0.0).x) - x0) / pixel_;
    double next_start;
    Column col;
    if (c < 0.0) {
      next_start = column_start(0.0);  // everything left of the view is one column
      col.number = -1;
    } else if (c >= last_column) {
      next_start = INFINITY;  // and everything right of it
      col.number = columns;
    } else {
      next_start = column_start(std::floor(c) + 1.0);
      col.number = static_cast<std::ptrdiff_t>(c);
    }
    if (!(next_start > x)) next_start = std::nextafter(x, INFINITY);  // rounding at an edge
    const std::size_t first = i;
    double low = y, high = y;
    ++i;
    // The rest of the column. Ordered points below next_start are neither NaN nor infinite.
    for (; i < n; ++i) {
      const auto& w = value_at(i);
      if (!(w[0] < next_start)) break;
      const double wy = w[1];
      if (!std::isfinite(wy)) break;
      // Selects rather than branches: noisy data would defeat the branch predictor.
      low = wy < low ? wy : low;
      high = wy > high ? wy : high;
    }
    const auto& last = value_at(i - 1);
    col.first = map(x, y);
    col.last = map(last[0], last[1]);
    const float a = screen_y(low), b = screen_y(high);
    col.top = std::min(a, b);
    col.bottom = std::max(a, b);
    col.extent = i - first > 1;

    const bool joined = open && !gap;
    const bool adjacent = joined && col.number == prev.number + 1;
    if (adjacent) {
      prev.extent = col.extent = true;
      if (!in_view(prev) || !in_view(col)) {
        // Into or out of the view: the column in view covers the join up to the view's edge.
        const float edge = static_cast<float>(x0 + static_cast<double>(col.number) * pixel_);
        const float dx = col.first.x - prev.last.x;
        const float t = dx > 0.0f ? std::clamp((edge - prev.last.x) / dx, 0.0f, 1.0f) : 0.5f;
        const float cross = prev.last.y + t * (col.first.y - prev.last.y);
        Column& inside = in_view(prev) ? prev : col;
        inside.top = std::min(inside.top, cross);
        inside.bottom = std::max(inside.bottom, cross);
      }
    }
    if (open) finish(adjacent ? &col : nullptr);
    if (joined && !adjacent) segment(prev.last, col.first, width, colour);
    prev = col;
    open = true;
    gap = false;
  }
  if (open) finish(nullptr);
}

}  // namespace tw::toolkit
