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

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

PlotLine line_of(std::vector<PlotPoint> points, Colour colour = {10, 20, 30, 64}) {
  PlotLine l;
  l.points = std::move(points);
  l.colour = colour;
  return l;
}

TEST(AutomaticBounds, Table) {
  struct Case {
    const char* what;
    std::vector<double> xs, ys;
    std::vector<PlotPoint> points;
    std::vector<double> levels;
    bool centre;
    PlotBounds expected;
  };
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
    if (!c.points.empty()) items.add_plot_line(line_of(c.points));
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

class PlotFrame : public ::testing::Test {
 protected:
  test::HeadlessImGui gui;

  PlotResponse show(LinePlot& plot, const std::function<void(PlotItems&)>& contents) {
    PlotResponse r;
    gui.frame([&] { r = plot.show(contents); });
    return r;
  }

  // Vertices of one colour (premultiplied bytes as the draw list holds them).
  std::vector<test::DrawnVertex> of_colour(Colour c) {
    std::vector<test::DrawnVertex> out;
    for (const auto& v : test::drawn_vertices(gui.list())) {
      if (v.col == to_imgui(c)) out.push_back(v);
    }
    return out;
  }
};

TEST_F(PlotFrame, ContentsRunOncePerShow) {
  LinePlot plot("p");
  plot.width(400).height(300);
  int calls = 0;
  for (int i = 0; i < 3; ++i) show(plot, [&](PlotItems&) { ++calls; });
  EXPECT_EQ(calls, 3);
}

TEST_F(PlotFrame, TranslucentItemsAreDrawnPremultipliedInOrder) {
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
  const int begin = test::find_callback(list, premultiplied_blend_callback);
  ASSERT_GE(begin, 0);
  const int end = test::find_callback(list, ImDrawCallback_ResetRenderState, begin);
  ASSERT_GT(end, begin);

  const auto all = test::drawn_vertices(list);
  std::vector<std::size_t> first;
  for (Colour colour : {a, b, c, d}) {
    const auto it = std::find_if(all.begin(), all.end(),
                                 [&](const auto& v) { return v.col == to_imgui(colour); });
    ASSERT_NE(it, all.end());
    first.push_back(static_cast<std::size_t>(it - all.begin()));
    for (const auto& v : of_colour(colour)) {
      EXPECT_GT(v.cmd, begin);
      EXPECT_LT(v.cmd, end);
    }
  }
  EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
  // Inside the bracket an edge that fades out fades to nothing, not to colour without alpha.
  for (const auto& v : all) {
    if (v.cmd > begin && v.cmd < end && (v.col >> 24) == 0) {
      EXPECT_EQ(v.col, 0u);
    }
  }
}

TEST_F(PlotFrame, LevelLineSpansThePlot) {
  const Colour red = opaque(0xff0000);
  LinePlot plot("p");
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
  EXPECT_EQ(lo, r.min.x);
  EXPECT_EQ(hi, r.max.x);
  const double expected_y =
      r.max.y - (0.5 - r.bounds.min_y) / (r.bounds.max_y - r.bounds.min_y) * 300.0;
  EXPECT_NEAR(y, expected_y, 1.0);
}

TEST_F(PlotFrame, DenseLineCostsWhatItsPixelColumnsCostAndCoversTheSameRows) {
  const Colour colour = opaque(0x00ff00);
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
  EXPECT_LT(dense.size(), sparse.size() * 3);

  const PlotResponse& r = r_dense;
  std::map<int, std::pair<float, float>> data_rows, drawn_rows;
  const auto widen = [](std::map<int, std::pair<float, float>>& m, int col, float y) {
    auto [it, fresh] = m.try_emplace(col, y, y);
    if (!fresh) it->second = {std::min(it->second.first, y), std::max(it->second.second, y)};
  };
  for (const auto& p : sine(44000)) {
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
  EXPECT_GT(checked, 900);
}

TEST_F(PlotFrame, DenseFlatLineHasNoGaps) {
  // Many points per column at one height: the column's own stretch must be drawn as well as the
  // joins between columns.
  const Colour colour = opaque(0x00ff00);
  std::vector<PlotPoint> pts(44000);
  for (std::size_t i = 0; i < pts.size(); ++i) pts[i] = {double(i) / 44.0, 0.25};
  LinePlot plot("p");
  plot.width(1040).height(480).include_y(-1).include_y(1);
  const PlotResponse r =
      show(plot, [&](PlotItems& items) { items.add_plot_line(line_of(pts, colour)); });
  // The x extent of every triangle that carries the colour, merged.
  const auto all = test::drawn_vertices(gui.list());
  std::vector<std::pair<float, float>> spans;
  for (std::size_t t = 0; t + 2 < all.size(); t += 3) {
    if (all[t].col != to_imgui(colour) && all[t + 1].col != to_imgui(colour) &&
        all[t + 2].col != to_imgui(colour)) {
      continue;
    }
    spans.emplace_back(std::min({all[t].pos.x, all[t + 1].pos.x, all[t + 2].pos.x}),
                       std::max({all[t].pos.x, all[t + 1].pos.x, all[t + 2].pos.x}));
  }
  ASSERT_FALSE(spans.empty());
  std::sort(spans.begin(), spans.end());
  float reach = spans[0].second;
  for (const auto& [a, b] : spans) {
    EXPECT_LE(a, reach + 0.01f) << "gap at x " << reach;
    reach = std::max(reach, b);
  }
  const double end_x =
      r.min.x + (pts.back()[0] - r.bounds.min_x) / (r.bounds.max_x - r.bounds.min_x) * 1040.0;
  EXPECT_NEAR(spans[0].first,
              r.min.x + (0.0 - r.bounds.min_x) / (r.bounds.max_x - r.bounds.min_x) * 1040.0, 1.0);
  EXPECT_NEAR(reach, end_x, 1.0);
}

TEST_F(PlotFrame, PointsThatAreNotFiniteBreakTheLineAndNothingElse) {
  const Colour colour = opaque(0x0000ff);
  for (std::size_t n : {std::size_t{8}, std::size_t{5000}}) {  // plain and dense drawing
    std::vector<PlotPoint> pts;
    for (std::size_t i = 0; i < n; ++i) {
      const double y = i % 4 == 1 ? nan : (i % 4 == 3 ? -inf : 0.5);
      pts.push_back({double(i), y});
    }
    pts[0] = {nan, 0.5};
    LinePlot plot("p");
    plot.width(400).height(300).include_y(-1).include_y(1);
    const PlotResponse r =
        show(plot, [&](PlotItems& items) { items.add_plot_line(line_of(pts, colour)); });
    // −∞ makes the automatic bounds not finite: the fallback view.
    EXPECT_EQ(r.bounds, (PlotBounds{-1, -1, 1, 1}));
    for (const auto& v : test::drawn_vertices(gui.list())) {
      EXPECT_TRUE(std::isfinite(v.pos.x) && std::isfinite(v.pos.y));
    }
  }
  // Finite points on both sides of a gap are each drawn, the gap is not bridged.
  std::vector<PlotPoint> pts{{0, 0}, {1, 0}, {2, nan}, {3, 0.5}, {4, 0.5}};
  LinePlot plot("q");
  plot.width(400).height(300);
  show(plot, [&](PlotItems& items) { items.add_plot_line(line_of(pts, colour)); });
  float lowest_y_right_half = INFINITY;
  bool any_between = false;
  const PlotResponse r =
      show(plot, [&](PlotItems& items) { items.add_plot_line(line_of(pts, colour)); });
  const double sx2 = r.min.x + (2.0 - r.bounds.min_x) / (r.bounds.max_x - r.bounds.min_x) * 400.0;
  for (const auto& v : of_colour(colour)) {
    if (std::fabs(v.pos.x - sx2) < 1.0) any_between = true;
    if (v.pos.x > sx2) lowest_y_right_half = std::min(lowest_y_right_half, v.pos.y);
  }
  EXPECT_FALSE(any_between);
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
    if (i == 2) gui.io().MouseWheel = 1.0f;
    gui.frame([&] {
      ra = a.show(contents);
      rb = b.show(contents);
    });
  }
  EXPECT_FALSE(ra.automatic);
  EXPECT_TRUE(rb.automatic);
  gui.frame([&] {
    ra = a.show(contents);
    rb = b.show(contents);
  });
  EXPECT_FALSE(ra.automatic);
}

TEST(NumberText, FollowsTheStep) {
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
    painter.text({ninf, 10.0f}, Anchor::LeftCentre, "gone", FontRole::MonospaceSmall, c1);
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

TEST(DrawListPainter, TextIsAnchoredLeftCentre) {
  test::HeadlessImGui gui;
  TextRect r{};
  gui.frame([&] {
    DrawListPainter painter = DrawListPainter::for_current_window();
    r = painter.text({637.0f, 510.0f}, Anchor::LeftCentre, "1000", FontRole::MonospaceSmall,
                     opaque(0xa0a0a0));
  });
  EXPECT_EQ(r.min.x, 637.0f);
  EXPECT_FLOAT_EQ((r.min.y + r.max.y) * 0.5f, 510.0f);
  EXPECT_GT(r.max.x, r.min.x);
}

}  // namespace
}  // namespace tw::toolkit
