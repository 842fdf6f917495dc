// The toolkit's line plot and painter strokes: bounds, the view kept under the id, drawing
// order, premultiplied colours, dense lines and points that are not finite.
#include "toolkit/plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "headless_imgui.h"
#include "toolkit/blend.h"
#include "toolkit/painter.h"

namespace tw::toolkit {
namespace {

// Used to put values that are not finite into points and bounds inputs.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The default colour has alpha 64, so lines drawn with it are translucent.
PlotLine line_of(std::vector<PlotPoint> points, Colour colour = {10, 20, 30, 64}) {
  PlotLine l;
  l.points = std::move(points);
  l.colour = colour;
  return l;
}

// Each case passes explicit values, one line's points and some level lines to automatic_bounds.
// The expected bounds are listed as min x, min y, max x, max y.
TEST(AutomaticBounds, Table) {
  struct Case {
    const char* what;
    std::vector<double> xs, ys;
    std::vector<PlotPoint> points;
    std::vector<double> levels;
    bool centre;
    PlotBounds expected;
  };
  // Finite extents widen by 5 % of their size on each side: points from 0 to 10 and from 0 to 2
  // give −0.5 to 10.5 and −0.1 to 2.1, and centring makes y symmetric at ±2.1. Included values
  // join the points, so x from 0 to 130 widens by 6.5. A zero-width x extent, no data at all, or
  // any infinity falls back to −1 to 1 on both axes, while NaN points are skipped.
  const Case cases[] = {
      {"nothing at all", {}, {}, {}, {}, false, {-1, -1, 1, 1}},
      {"x without extent", {130}, {-1, 1}, {}, {}, true, {-1, -1, 1, 1}},
      {"box widened by 5 %", {}, {}, {{0, 0}, {10, 2}}, {}, false, {-0.5, -0.1, 10.5, 2.1}},
      {"centred", {}, {}, {{0, 0}, {10, 2}}, {}, true, {-0.5, -2.1, 10.5, 2.1}},
      {"included values",
       {130},
       {-1, 1},
       {{0, 0.5}, {99, -0.5}},
       {},
       true,
       {-6.5, -1.1, 136.5, 1.1}},
      {"NaN ignored", {}, {}, {{0, 0}, {nan, nan}, {10, 2}}, {}, false, {-0.5, -0.1, 10.5, 2.1}},
      {"infinity: fallback", {130}, {-1, 1}, {{0, 0}, {1, inf}}, {}, true, {-1, -1, 1, 1}},
      {"level lines count in y", {0, 10}, {}, {}, {-3, 1}, false, {-0.5, -3.2, 10.5, 1.2}},
  };
  for (const Case& c : cases) {
    PlotItems items;
    // An empty point list adds no line.
    if (!c.points.empty()) items.add_plot_line(line_of(c.points));
    // Only the levels' y values show in the expected bounds: in the last case −3 and 1 widen to
    // −3.2 and 1.2, while x comes from the explicit 0 and 10.
    for (double y : c.levels) items.add_level_line(y, 1.0f, opaque(0xff0000));
    const PlotBounds b = automatic_bounds(c.xs, c.ys, items, c.centre);
    EXPECT_NEAR(b.min_x, c.expected.min_x, 1e-12) << c.what;
    EXPECT_NEAR(b.min_y, c.expected.min_y, 1e-12) << c.what;
    EXPECT_NEAR(b.max_x, c.expected.max_x, 1e-12) << c.what;
    EXPECT_NEAR(b.max_y, c.expected.max_y, 1e-12) << c.what;
  }
}

TEST(PlotItems, ALineWithoutPointsAddsNothing) {
  PlotItems items;
  items.add_plot_line(PlotLine{});
  EXPECT_TRUE(items.items().empty());
}

// Each test draws into its own headless context at the default 1040 by 520 display.
class PlotFrame : public ::testing::Test {
 protected:
  test::HeadlessImGui gui;

  // The plot's response is only produced inside the frame body, so it is captured by reference and
  // returned afterwards.
  PlotResponse show(LinePlot& plot, const std::function<void(PlotItems&)>& contents) {
    PlotResponse r;
    gui.frame([&] { r = plot.show(contents); });
    return r;
  }

  // Vertices of one colour (premultiplied bytes as the draw list holds them).
  std::vector<test::DrawnVertex> of_colour(Colour c) {
    std::vector<test::DrawnVertex> out;
    for (const auto& v : test::drawn_vertices(gui.list())) {
      // The comparison of packed colours is exact, so fringe vertices that fade to another colour
      // are left out.
      if (v.col == to_imgui(c)) out.push_back(v);
    }
    return out;
  }
};

TEST_F(PlotFrame, ContentsRunOncePerShow) {
  LinePlot plot("p");
  plot.width(400).height(300);
  int calls = 0;
  // The same plot object is shown on three frames, and each show must call the contents once.
  for (int i = 0; i < 3; ++i) show(plot, [&](PlotItems&) { ++calls; });
  EXPECT_EQ(calls, 3);
}

TEST_F(PlotFrame, TranslucentItemsAreDrawnPremultipliedInOrder) {
  // Three translucent colours and one opaque one, all distinct, so every vertex can be traced back
  // to its item.
  const Colour a{10, 20, 30, 64}, b{40, 50, 60, 128}, c = opaque(0xff0000), d{1, 2, 3, 4};
  LinePlot plot("p");
  plot.width(400).height(300).show_background(false).include_y(-2).include_y(2);
  show(plot, [&](PlotItems& items) {
    items.add_plot_line(line_of({{0, 0}, {1, 1}, {2, 0}}, a));
    items.add_plot_line(line_of({{0, 1}, {1, 0}, {2, 1}}, b));
    items.add_level_line(1.0, 2.0f, c);
    items.add_plot_line(line_of({{0, -1}, {2, -1}}, d));
  });
  const ImDrawList& list = gui.list();
  // The plot's items must sit between a command carrying the premultiplied blend callback and a
  // later render-state reset. Searching for the reset from `begin` rules out a reset that comes
  // before the bracket.
  const int begin = test::find_callback(list, premultiplied_blend_callback);
  ASSERT_GE(begin, 0);
  const int end = test::find_callback(list, ImDrawCallback_ResetRenderState, begin);
  ASSERT_GT(end, begin);

  const auto all = test::drawn_vertices(list);
  std::vector<std::size_t> first;
  // For each colour, the index of its first vertex. Sorted indices mean the items are drawn in the
  // order they were added, with the level line between the second and the last plot line.
  for (Colour colour : {a, b, c, d}) {
    const auto it = std::find_if(all.begin(), all.end(),
                                 [&](const auto& v) { return v.col == to_imgui(colour); });
    ASSERT_NE(it, all.end());
    first.push_back(static_cast<std::size_t>(it - all.begin()));
    for (const auto& v : of_colour(colour)) {
      // Every vertex of the colour lies strictly inside the bracket.
      EXPECT_GT(v.cmd, begin);
      EXPECT_LT(v.cmd, end);
    }
  }
  EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
  // Inside the bracket an edge that fades out fades to nothing, not to colour without alpha.
  for (const auto& v : all) {
    // The top byte of the packed colour is its alpha. Premultiplied, a zero alpha must carry zero
    // colour as well.
    if (v.cmd > begin && v.cmd < end && (v.col >> 24) == 0) {
      EXPECT_EQ(v.col, 0u);
    }
  }
}

TEST_F(PlotFrame, LevelLineSpansThePlot) {
  const Colour red = opaque(0xff0000);
  LinePlot plot("p");
  // The included x and y values put the level 0.5 inside the included y range.
  plot.width(400).height(300).include_x(0).include_x(1).include_y(-1).include_y(1);
  const PlotResponse r =
      show(plot, [&](PlotItems& items) { items.add_level_line(0.5, 2.0f, red); });
  const auto vs = of_colour(red);
  ASSERT_FALSE(vs.empty());
  float lo = INFINITY, hi = -INFINITY, y = 0;
  for (const auto& v : vs) {
    lo = std::min(lo, v.pos.x);
    hi = std::max(hi, v.pos.x);
    y = v.pos.y;
  }
  // Exact equality: the level line's ends sit on the plot's left and right edges.
  EXPECT_EQ(lo, r.min.x);
  EXPECT_EQ(hi, r.max.x);
  // Screen y grows downward from the bottom edge r.max.y. For bounds of −1.1 to 1.1, the value 0.5
  // lies 1.6 / 2.2 of the 300-point height up, about 218 points above the bottom.
  const double expected_y =
      r.max.y - (0.5 - r.bounds.min_y) / (r.bounds.max_y - r.bounds.min_y) * 300.0;
  EXPECT_NEAR(y, expected_y, 1.0);
}

TEST_F(PlotFrame, DenseLineCostsWhatItsPixelColumnsCostAndCoversTheSameRows) {
  const Colour colour = opaque(0x00ff00);
  // Thirty periods of amplitude 0.9 across x from 0 to 1000, so the line is steep over much of its
  // length.
  const auto sine = [](std::size_t n) {
    std::vector<PlotPoint> p(n);
    for (std::size_t i = 0; i < n; ++i) {
      const double t = double(i) / double(n);
      p[i] = {t * 1000.0, std::sin(t * 2.0 * M_PI * 30.0) * 0.9};
    }
    return p;
  };
  LinePlot plot("p");
  plot.width(1040).height(480).include_y(-1).include_y(1);
  const auto shape_of = [&](std::size_t n) {
    auto pts = sine(n);
    PlotResponse r =
        show(plot, [&](PlotItems& items) { items.add_plot_line(line_of(pts, colour)); });
    return std::make_pair(r, of_colour(colour));
  };
  const auto [r_sparse, sparse] = shape_of(1000);
  const auto [r_dense, dense] = shape_of(44000);
  // 44,000 points must cost fewer than three times the vertices of 1,000 points, so the cost
  // follows the pixel columns rather than the number of points.
  EXPECT_LT(dense.size(), sparse.size() * 3);

  const PlotResponse& r = r_dense;
  std::map<int, std::pair<float, float>> data_rows, drawn_rows;
  // Keeps the lowest and highest y for each integer pixel column.
  const auto widen = [](std::map<int, std::pair<float, float>>& m, int col, float y) {
    auto [it, fresh] = m.try_emplace(col, y, y);
    if (!fresh) it->second = {std::min(it->second.first, y), std::max(it->second.second, y)};
  };
  for (const auto& p : sine(44000)) {
    // The same mapping the plot uses: x runs from the left edge across 1040 points, and y is
    // flipped upward from the bottom edge across 480.
    const double sx =
        r.min.x + (p[0] - r.bounds.min_x) / (r.bounds.max_x - r.bounds.min_x) * 1040.0;
    const double sy = r.max.y - (p[1] - r.bounds.min_y) / (r.bounds.max_y - r.bounds.min_y) * 480.0;
    widen(data_rows, int(std::floor(float(sx))), float(sy));  // rounded as the vertices are
  }
  for (const auto& v : dense) widen(drawn_rows, int(std::floor(v.pos.x)), v.pos.y);
  // A segment's ends may fall into the neighbouring columns, so the drawn rows of a column and
  // its two neighbours together must reach the data's rows of the column.
  int checked = 0;
  for (const auto& [col, rows] : data_rows) {
    float lo = INFINITY, hi = -INFINITY;
    for (int c = col - 1; c <= col + 1; ++c) {
      const auto it = drawn_rows.find(c);
      if (it == drawn_rows.end()) continue;
      lo = std::min(lo, it->second.first);
      hi = std::max(hi, it->second.second);
    }
    EXPECT_LE(lo, rows.first + 0.01f) << col;
    EXPECT_GE(hi, rows.second - 0.01f) << col;
    ++checked;
  }
  // More than 900 of the roughly 1040 columns must have been checked, so the comparison covers
  // nearly the whole width.
  EXPECT_GT(checked, 900);
}

TEST_F(PlotFrame, DenseFlatLineHasNoGaps) {
  // Many points per column at one height: the column's own stretch must be drawn as well as the
  // joins between columns.
  const Colour colour = opaque(0x00ff00);
  std::vector<PlotPoint> pts(44000);
  // x = i / 44 spreads the points from 0 to just under 1000, about 44 per unit, all at y 0.25.
  for (std::size_t i = 0; i < pts.size(); ++i) pts[i] = {double(i) / 44.0, 0.25};
  LinePlot plot("p");
  plot.width(1040).height(480).include_y(-1).include_y(1);
  const PlotResponse r =
      show(plot, [&](PlotItems& items) { items.add_plot_line(line_of(pts, colour)); });
  // The x extent of every triangle that carries the colour, merged.
  const auto all = test::drawn_vertices(gui.list());
  std::vector<std::pair<float, float>> spans;
  // drawn_vertices expands the indices in order, so each consecutive triple is one triangle of the
  // list.
  for (std::size_t t = 0; t + 2 < all.size(); t += 3) {
    // A triangle counts if any of its corners carries the colour, since its fading edges carry
    // another colour.
    if (all[t].col != to_imgui(colour) && all[t + 1].col != to_imgui(colour) &&
        all[t + 2].col != to_imgui(colour)) {
      continue;
    }
    spans.emplace_back(std::min({all[t].pos.x, all[t + 1].pos.x, all[t + 2].pos.x}),
                       std::max({all[t].pos.x, all[t + 1].pos.x, all[t + 2].pos.x}));
  }
  ASSERT_FALSE(spans.empty());
  std::sort(spans.begin(), spans.end());
  // A sweep over the spans sorted by start: each span must begin no later than the farthest end so
  // far. For example, spans (10, 12), (11.5, 14) and (14.5, 16) report a gap at 14.
  float reach = spans[0].second;
  for (const auto& [a, b] : spans) {
    EXPECT_LE(a, reach + 0.01f) << "gap at x " << reach;
    reach = std::max(reach, b);
  }
  // Screen x of the last point. The merged spans must run from the first point's x to this x,
  // within a point at each end.
  const double end_x =
      r.min.x + (pts.back()[0] - r.bounds.min_x) / (r.bounds.max_x - r.bounds.min_x) * 1040.0;
  EXPECT_NEAR(spans[0].first,
              r.min.x + (0.0 - r.bounds.min_x) / (r.bounds.max_x - r.bounds.min_x) * 1040.0, 1.0);
  EXPECT_NEAR(reach, end_x, 1.0);
}

// The triangles of one stroke colour rasterised as the GPU does: sampled at pixel centres,
// colours interpolated across each triangle and blended premultiplied. The samples sit a hair
// off the centres so that no sample lies on an edge two triangles share.
struct StrokeRaster {
  // Raster size in pixels; alpha and hits hold one entry per pixel, row by row.
  int width, height;
  std::vector<float> alpha;  // blended coverage, 0 ... 1
  std::vector<int> hits;     // triangles that put colour on the sample

  // `drawn`: the colour the stroke's vertices carry, `unit`: the colour of full coverage.
  StrokeRaster(const std::vector<test::DrawnVertex>& all, Colour drawn, Colour unit, int w, int h)
      : width(w), height(h), alpha(std::size_t(w * h), 0.0f), hits(std::size_t(w * h), 0) {
    // The packed colour of the stroke's body. The only other colour its triangles may carry is a
    // fully transparent zero.
    const ImU32 full = to_imgui(drawn);
    const float full_alpha = float(drawn.a) / 255.0f;
    for (std::size_t t = 0; t + 2 < all.size(); t += 3) {
      const test::DrawnVertex* v[3] = {&all[t], &all[t + 1], &all[t + 2]};
      if (v[0]->col != full && v[1]->col != full && v[2]->col != full) continue;
      for (const auto* u : v) EXPECT_TRUE(u->col == full || u->col == 0u) << u->col;
      const double ax = v[0]->pos.x, ay = v[0]->pos.y, bx = v[1]->pos.x, by = v[1]->pos.y,
                   cx = v[2]->pos.x, cy = v[2]->pos.y;
      // Twice the signed area. Degenerate triangles are skipped, which also keeps the division
      // below from dividing by zero.
      const double area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
      if (area == 0.0) continue;
      // The triangle's bounding box, clamped to the raster.
      const int x0 = std::max(0, int(std::floor(std::min({ax, bx, cx}))));
      const int x1 = std::min(w - 1, int(std::ceil(std::max({ax, bx, cx}))));
      const int y0 = std::max(0, int(std::floor(std::min({ay, by, cy}))));
      const int y1 = std::min(h - 1, int(std::ceil(std::max({ay, by, cy}))));
      for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
          const double px = x + 0.5 + 1.3e-4, py = y + 0.5 + 0.7e-4;
          // Barycentric weights. Dividing by the signed area makes them positive inside the
          // triangle for either winding.
          const double l1 = ((cx - bx) * (py - by) - (cy - by) * (px - bx)) / area;
          const double l2 = ((ax - cx) * (py - cy) - (ay - cy) * (px - cx)) / area;
          const double l3 = 1.0 - l1 - l2;
          if (l1 < 0.0 || l2 < 0.0 || l3 < 0.0) continue;
          // Coverage is interpolated as the GPU would do it: the sum of the weights of the corners
          // carrying the full colour. For example, it is 1/3 at the centroid of a triangle with
          // one such corner.
          const double c = (v[0]->col == full ? l1 : 0.0) + (v[1]->col == full ? l2 : 0.0) +
                           (v[2]->col == full ? l3 : 0.0);
          // Negligible coverage near a transparent edge is neither blended nor counted as a hit.
          if (c <= 1e-3) continue;
          const std::size_t k = std::size_t(y * w + x);
          const float src = float(c) * full_alpha;
          // Premultiplied "over": two layers of 0.25 give 0.25 + 0.25 × 0.75 = 0.4375.
          alpha[k] = src + alpha[k] * (1.0f - src);
          ++hits[k];
        }
      }
    }
    // Divides by the unit colour's alpha so that full coverage of that colour reads 1. A thin
    // stroke drawn at alpha 58 against a unit alpha of 64 peaks at about 0.91.
    for (float& a : alpha) a /= float(unit.a) / 255.0f;
  }
};

// Distance from p to the polyline through `pts` (screen points, ordered in x), looking only at
// the segments that come within `reach` of p in x.
double distance_to(const std::vector<ImVec2>& pts, ImVec2 p, double reach) {
  // Needs pts sorted in x; finds the first point at or beyond p.x − reach.
  const auto first = std::lower_bound(pts.begin(), pts.end(), p.x - reach,
                                      [](ImVec2 a, double x) { return a.x < x; });
  double best = INFINITY;
  // Starts one point earlier so that the segment entering the window from the left is measured
  // too.
  for (auto it = first == pts.begin() ? first : first - 1; it + 1 < pts.end(); ++it) {
    const ImVec2 a = *it, b = *(it + 1);
    if (a.x > p.x + reach) break;
    // Segments with an end that is not finite are gaps in the line and add nothing.
    if (!std::isfinite(a.y) || !std::isfinite(b.y)) continue;
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    // Projects p onto the segment and clamps to its ends; a zero-length segment measures from its
    // start.
    double t = len2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)));
  }
  return best;
}

TEST_F(PlotFrame, DenseLineCoversEachPixelOnceAndAsTheLineWould) {
  // A dimmed (translucent) trace shows every pixel that is covered twice as a darker spot.
  const Colour colour{30, 60, 90, 64};
  constexpr int kW = 400, kH = 300;
  constexpr std::size_t kN = 8000;  // 20 points per pixel column
  struct Case {
    const char* what;
    double (*y)(double t, std::size_t i);  // t from 0 to 1
    float width;
    bool highlighted;
  };
  const Case cases[] = {
      {"flat", [](double, std::size_t) { return 0.2; }, 1.0f, false},
      {"gentle slope", [](double t, std::size_t) { return -0.5 + 0.6 * t; }, 1.0f, false},
      {"sine, steep", [](double t, std::size_t) { return 0.9 * std::sin(2 * M_PI * 12 * t); }, 1.1f,
       false},
      {"noise", [](double t, std::size_t i) { return 0.3 * std::sin(t * 5) + (i % 7) * 0.05; },
       1.0f, false},
      {"highlighted sine", [](double t, std::size_t) { return 0.5 * std::sin(2 * M_PI * 3 * t); },
       1.0f, true},
      {"thin", [](double t, std::size_t) { return 0.5 * std::sin(2 * M_PI * 2 * t); }, 0.9f, false},
  };
  for (const Case& c : cases) {
    std::vector<PlotPoint> pts(kN);
    for (std::size_t i = 0; i < kN; ++i) {
      // t runs from 0 to 1 inclusive, so the last point lands exactly at x 100.
      const double t = double(i) / double(kN - 1);
      pts[i] = {t * 100.0, c.y(t, i)};
    }
    LinePlot plot(c.what);
    plot.width(kW).height(kH).include_y(-1).include_y(1).show_background(false);
    const PlotResponse r = show(plot, [&](PlotItems& items) {
      PlotLine l = line_of(pts, colour);
      l.width = c.width;
      l.highlighted = c.highlighted;
      items.add_plot_line(std::move(l));
    });
    // A highlighted line is expected at twice its width.
    const float width = c.highlighted ? c.width * 2.0f : c.width;
    const auto all = test::drawn_vertices(gui.list());
    // The raster is large enough to hold everything up to the plot's bottom-right corner, plus a
    // margin.
    const int w = int(r.max.x) + 2, h = int(r.max.y) + 2;
    // Lines thinner than a pixel are drawn at a colour scaled by their width.
    const auto scaled = [&](uint8_t v) {
      // For example, width 0.9 turns alpha 64 into floor(57.6 + 0.5) = 58 and red 30 into 27.
      // Widths of 1 or more keep the colour unchanged.
      return uint8_t(std::floor(float(v) * std::min(width, 1.0f) + 0.5f));
    };
    const Colour drawn{scaled(colour.r), scaled(colour.g), scaled(colour.b), scaled(colour.a)};
    // The stroke is found by its drawn colour but normalised against the full colour, so a thin
    // line's coverage stays below 1.
    const StrokeRaster raster(all, drawn, colour, w, h);

    // The points' screen positions, by the plot's own mapping, for the distance reference.
    std::vector<ImVec2> screen;
    for (const auto& p : pts) {
      screen.push_back(
          {float(r.min.x + (p[0] - r.bounds.min_x) / (r.bounds.max_x - r.bounds.min_x) * kW),
           float(r.max.y - (p[1] - r.bounds.min_y) / (r.bounds.max_y - r.bounds.min_y) * kH)});
    }
    // The reference: a pixel is as covered as the part of it that lies within half the width
    // of the line, its centre's distance standing for the pixel.
    const double outer = (std::max(width, 1.0f) + 1.0) / 2.0, strength = std::min(width, 1.0f);
    int twice = 0, pixels = 0;
    double error_sum = 0.0, ink_drawn = 0.0, ink_reference = 0.0, worst = 0.0;
    for (int y = int(r.min.y); y < int(r.max.y); ++y) {
      // Not where the line ends: the reference has round ends, strokes have square ones.
      for (int x = int(screen.front().x) + 2; x < int(screen.back().x) - 2; ++x) {
        const std::size_t k = std::size_t(y * w + x);
        // Looks one pixel beyond outer so that no segment which can touch the pixel is missed.
        const double d = distance_to(screen, {x + 0.5f, y + 0.5f}, outer + 1.0);
        const double reference = std::clamp(outer - d, 0.0, 1.0) * strength;
        // Double hits are counted everywhere in the range, even where both coverages are zero.
        if (raster.hits[k] > 1) ++twice;
        // Pixels untouched by both the raster and the reference are skipped, so the averages cover
        // only the line and its fringe.
        if (reference == 0.0 && raster.alpha[k] == 0.0f) continue;
        ++pixels;
        // Three-pixel-wide sums in x, since a steep line's edges fall into whole columns.
        double drawn3 = 0.0, ref3 = 0.0;
        for (int dx = -1; dx <= 1; ++dx) {
          drawn3 += raster.alpha[k + std::size_t(dx)];
          const double dd = distance_to(screen, {x + dx + 0.5f, y + 0.5f}, outer + 1.0);
          ref3 += std::clamp(outer - dd, 0.0, 1.0) * strength;
        }
        // Mean absolute difference per pixel between the three-pixel sums; the worst value across
        // the plot is kept.
        worst = std::max(worst, std::fabs(drawn3 - ref3) / 3.0);
        error_sum += std::fabs(raster.alpha[k] - reference);
        ink_drawn += raster.alpha[k];
        ink_reference += reference;
      }
    }
    EXPECT_EQ(twice, 0) << c.what;
    ASSERT_GT(pixels, 0) << c.what;
    // Each column covers its whole span, so sloping stretches come out a little heavier than
    // the reference, and steep ones fill whole columns instead of sharing them.
    EXPECT_GT(ink_drawn / ink_reference, 0.9) << c.what;
    EXPECT_LT(ink_drawn / ink_reference, 1.4) << c.what;
    // On average, a pixel's coverage differs from the reference by less than a quarter.
    EXPECT_LT(error_sum / pixels, 0.25) << c.what;
    EXPECT_LT(worst, 0.45) << c.what;
  }
}

TEST_F(PlotFrame, PointsThatAreNotFiniteBreakTheLineAndNothingElse) {
  const Colour colour = opaque(0x0000ff);
  for (std::size_t n : {std::size_t{8}, std::size_t{5000}}) {  // plain and dense drawing
    std::vector<PlotPoint> pts;
    for (std::size_t i = 0; i < n; ++i) {
      // A repeating 0.5, NaN, 0.5, −∞ pattern, so every finite point stands alone between two
      // gaps.
      const double y = i % 4 == 1 ? nan : (i % 4 == 3 ? -inf : 0.5);
      pts.push_back({double(i), y});
    }
    // The first point gets a NaN x instead of a NaN y.
    pts[0] = {nan, 0.5};
    LinePlot plot("p");
    plot.width(400).height(300).include_y(-1).include_y(1);
    const PlotResponse r =
        show(plot, [&](PlotItems& items) { items.add_plot_line(line_of(pts, colour)); });
    // −∞ makes the automatic bounds not finite: the fallback view.
    EXPECT_EQ(r.bounds, (PlotBounds{-1, -1, 1, 1}));
    for (const auto& v : test::drawn_vertices(gui.list())) {
      // No vertex may take on a position that is not finite.
      EXPECT_TRUE(std::isfinite(v.pos.x) && std::isfinite(v.pos.y));
    }
  }
  // Finite points on both sides of a gap are each drawn, the gap is not bridged.
  std::vector<PlotPoint> pts{{0, 0}, {1, 0}, {2, nan}, {3, 0.5}, {4, 0.5}};
  // A plot with its own id, so its view does not come from the plot above.
  LinePlot plot("q");
  plot.width(400).height(300);
  show(plot, [&](PlotItems& items) { items.add_plot_line(line_of(pts, colour)); });
  float lowest_y_right_half = INFINITY;
  bool any_between = false;
  const PlotResponse r =
      show(plot, [&](PlotItems& items) { items.add_plot_line(line_of(pts, colour)); });
  // Screen x of the NaN point at x 2. With no vertex within a point of it, nothing joins (1, 0) to
  // (3, 0.5).
  const double sx2 = r.min.x + (2.0 - r.bounds.min_x) / (r.bounds.max_x - r.bounds.min_x) * 400.0;
  for (const auto& v : of_colour(colour)) {
    if (std::fabs(v.pos.x - sx2) < 1.0) any_between = true;
    if (v.pos.x > sx2) lowest_y_right_half = std::min(lowest_y_right_half, v.pos.y);
  }
  EXPECT_FALSE(any_between);
  // Some vertex lies to the right of the gap, so the points after it are drawn.
  EXPECT_LT(lowest_y_right_half, INFINITY);
}

TEST_F(PlotFrame, WithoutVertexOffsetsTheIndicesNeverWrap) {
  // A renderer that cannot offset vertices draws each list with 16-bit indices only.
  gui.io().BackendFlags &= ~ImGuiBackendFlags_RendererHasVtxOffset;
  std::vector<PlotPoint> pts(40000);
  for (std::size_t i = 0; i < pts.size(); ++i)
    pts[i] = {double(i % 2), double(i % 3)};  // unordered
  LinePlot plot("p");
  plot.width(400).height(300);
  show(plot, [&](PlotItems& items) { items.add_plot_line(line_of(pts, opaque(0x00ff00))); });
  const ImDrawList& list = gui.list();
  // At most 65,536 vertices, all reachable by 16-bit indices without an offset.
  EXPECT_LE(list.VtxBuffer.Size, 1 << 16);
  for (int c = 0; c < list.CmdBuffer.Size; ++c) EXPECT_EQ(list.CmdBuffer[c].VtxOffset, 0u);
  for (int i = 0; i < list.IdxBuffer.Size; ++i)
    ASSERT_LT(int(list.IdxBuffer[i]), list.VtxBuffer.Size);
}

TEST_F(PlotFrame, EachIdKeepsItsOwnView) {
  LinePlot a("a"), b("b");
  a.width(400).height(200);
  b.width(400).height(200);
  const auto contents = [](PlotItems& items) { items.add_plot_line(line_of({{0, 0}, {10, 1}})); };
  gui.io().MousePos = {100.0f, 50.0f};  // over the first plot only
  PlotResponse ra, rb;
  for (int i = 0; i < 3; ++i) {
    // The wheel turns on the third frame only, after two frames without input.
    if (i == 2) gui.io().MouseWheel = 1.0f;
    gui.frame([&] {
      ra = a.show(contents);
      rb = b.show(contents);
    });
  }
  // The wheel over a leaves its view no longer automatic, while b keeps the automatic view.
  EXPECT_FALSE(ra.automatic);
  EXPECT_TRUE(rb.automatic);
  // A frame without the wheel: a's changed view is kept under its id.
  gui.frame([&] {
    ra = a.show(contents);
    rb = b.show(contents);
  });
  EXPECT_FALSE(ra.automatic);
}

TEST(NumberText, FollowsTheStep) {
  // The decimals follow the step: one for 0.1, none for 100, two for 0.01. A tiny negative value
  // rounds to "0.0" without a sign.
  EXPECT_EQ(number_text(0.5, 0.1), "0.5");
  EXPECT_EQ(number_text(-1e-17, 0.1), "0.0");
  EXPECT_EQ(number_text(200.0, 100.0), "200");
  EXPECT_EQ(number_text(0.25, 0.01), "0.25");
}

// Painter strokes in window coordinates.
TEST(DrawListPainter, LeavesOutWhatIsNotFiniteAndKeepsTheRest) {
  test::HeadlessImGui gui;
  const Colour c1 = opaque(0x112233), c2 = opaque(0x445566), c3 = opaque(0x778899);
  const float ninf = -std::numeric_limits<float>::infinity();
  const float fnan = std::numeric_limits<float>::quiet_NaN();
  gui.frame([&] {
    DrawListPainter painter = DrawListPainter::for_current_window();
    // Text anchored at −∞ in x draws nothing, so c1 must never appear.
    painter.text({ninf, 10.0f}, Anchor::LeftCentre, "gone", FontRole::MonospaceSmall, c1);
    // The c1 segment has only infinite ends. The c2 polyline's −∞ and NaN points drop out, leaving
    // finite x from 100 to 400. The empty c3 polyline sits beside the drawn c3 segment.
    painter.add_shapes({
        LineSegment{{ninf, 100.0f}, {ninf, 10.0f}, {1.0f, c1}},
        OpenPolyline{{{ninf, 495.0f},
                      {100.0f, 200.0f},
                      {200.0f, 210.0f},
                      {fnan, 1.0f},
                      {300.0f, 220.0f},
                      {400.0f, 230.0f}},
                     {1.0f, c2}},
        OpenPolyline{{}, {1.0f, c3}},
        LineSegment{{500.0f, 515.0f}, {500.0f, 30.0f}, {2.0f, c3}},
    });
  });
  const auto all = test::drawn_vertices(gui.list());
  bool saw_c1 = false, saw_c2 = false, saw_c3 = false;
  float c2_min_x = INFINITY, c2_max_x = -INFINITY;
  for (const auto& v : all) {
    ASSERT_TRUE(std::isfinite(v.pos.x) && std::isfinite(v.pos.y));
    saw_c1 |= v.col == to_imgui(c1);
    if (v.col == to_imgui(c2)) {
      saw_c2 = true;
      c2_min_x = std::min(c2_min_x, v.pos.x);
      c2_max_x = std::max(c2_max_x, v.pos.x);
    }
    saw_c3 |= v.col == to_imgui(c3);
  }
  EXPECT_FALSE(saw_c1);
  EXPECT_TRUE(saw_c2);
  EXPECT_TRUE(saw_c3);
  EXPECT_NEAR(c2_min_x, 100.0f, 1.0f);
  EXPECT_NEAR(c2_max_x, 400.0f, 1.0f);
}

TEST(DrawListPainter, DenseLinesPartlyOutsideAreCutToTheView) {
  // Through the painter, as the spectra go: reaching far below, left and right of the clip
  // rectangle, and still each pixel once.
  test::HeadlessImGui gui;
  const Colour colour{64, 32, 16, 64};
  // The clip rectangle is 400 by 200 points.
  const ImVec2 clip_min{100.0f, 100.0f}, clip_max{500.0f, 300.0f};
  std::vector<Pos2> pts;
  for (int i = 0; i < 20000; ++i) {
    const float x = -300.0f + float(i) * 0.06f;  // -300 ... 900
    float y = 200.0f + 80.0f * std::sin(float(i) * 0.002f) + float(i % 5);
    // Every 3000th point, offset by 7, jumps to y 1e7, far below the clip rectangle.
    if (i % 3000 == 7) y = 1e7f;
    pts.push_back({x, y});
  }
  gui.frame([&] {
    ImGui::PushClipRect(clip_min, clip_max, false);
    DrawListPainter painter(*ImGui::GetWindowDrawList(), {0.0f, 0.0f});
    painter.add_shapes({OpenPolyline{pts, {1.0f, colour}}});
    ImGui::PopClipRect();
  });
  const auto all = test::drawn_vertices(gui.list());
  int drawn = 0;
  for (const auto& v : all) {
    if (v.col != to_imgui(colour)) continue;
    ++drawn;
    // Cut to the view: every vertex of the colour stays within 3 points of the clip rectangle.
    EXPECT_GE(v.pos.x, clip_min.x - 3.0f);
    EXPECT_LE(v.pos.x, clip_max.x + 3.0f);
    EXPECT_GE(v.pos.y, clip_min.y - 3.0f);
    EXPECT_LE(v.pos.y, clip_max.y + 3.0f);
  }
  EXPECT_GT(drawn, 0);
  // The drawn and unit colours are the same, so full coverage reads 1 in a 600 by 400 raster.
  const StrokeRaster raster(all, colour, colour, 600, 400);
  int twice = 0, covered_columns = 0;
  for (int x = int(clip_min.x); x < int(clip_max.x); ++x) {
    bool any = false;
    for (int y = int(clip_min.y); y < int(clip_max.y); ++y) {
      const std::size_t k = std::size_t(y * 600 + x);
      twice += raster.hits[k] > 1;
      // A column counts when any of its pixels is more than half covered, and all 400 columns must
      // count.
      any |= raster.alpha[k] > 0.5f;
    }
    covered_columns += any;
  }
  EXPECT_EQ(twice, 0);
  EXPECT_EQ(covered_columns, int(clip_max.x - clip_min.x));
}

TEST(DrawListPainter, TextIsAnchoredLeftCentre) {
  test::HeadlessImGui gui;
  TextRect r{};
  gui.frame([&] {
    DrawListPainter painter = DrawListPainter::for_current_window();
    r = painter.text({637.0f, 510.0f}, Anchor::LeftCentre, "1000", FontRole::MonospaceSmall,
                     opaque(0xa0a0a0));
  });
  // The left edge lands exactly on the anchor's x, and the vertical middle lands on its y.
  EXPECT_EQ(r.min.x, 637.0f);
  EXPECT_FLOAT_EQ((r.min.y + r.max.y) * 0.5f, 510.0f);
  EXPECT_GT(r.max.x, r.min.x);
}

}  // namespace
}  // namespace tw::toolkit
