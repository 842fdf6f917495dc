// The oscilloscope plot: drawing order by focus, the clip markers and their countdown, and the
// plot's options as the user sees them (size, bounds, scrolling).
#include "editor/scope_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <tuple>

#include "display_fixture.h"
#include "editor/traces.h"
#include "headless_imgui.h"

namespace tw::editor {
namespace {

// Row k is the order for focus k: counting down from k − 1, wrapping from 0 to 5, so the focused
// trace comes last. For example, focus 2 gives 1, 0, 5, 4, 3, 2.
TEST(DrawOrder, MatchesTheTable) {
  const std::array<std::array<core::trace_index, 6>, 6> rows{{
      {5, 4, 3, 2, 1, 0},
      {0, 5, 4, 3, 2, 1},
      {1, 0, 5, 4, 3, 2},
      {2, 1, 0, 5, 4, 3},
      {3, 2, 1, 0, 5, 4},
      {4, 3, 2, 1, 0, 5},
  }};
  for (core::trace_index k = 0; k < 6; ++k) EXPECT_EQ(draw_order(k), rows[k]) << int(k);
}

// Each line carries its own trace number as its only y value, the sum −1.
TraceLineSet tagged_lines() {
  TraceLineSet l;
  // Slot k of this array is trace k, so line k carries the tag k.
  PlotLine* lines[] = {&l.line_in, &l.line_2, &l.line_3, &l.line_4, &l.line_5, &l.line_6};
  for (int k = 0; k < 6; ++k) lines[k]->points = {{0.0, double(k)}};
  l.line_sum.points = {{0.0, -1.0}};
  return l;
}

class AddScopeLines : public ::testing::Test {
 protected:
  test::DisplayFixture f;

  // The lines go in from the sum down to "In", each moved out of the set. The show flags, focus,
  // clip countdown and spare-list shelf are the fixture's own, so their state carries over from
  // one call to the next.
  ScopeLinesContext context(TraceLineSet l = tagged_lines()) {
    return {std::move(l.line_sum), std::move(l.line_6),      std::move(l.line_5),
            std::move(l.line_4),   std::move(l.line_3),      std::move(l.line_2),
            std::move(l.line_in),  *f.plugin.show_sum,       f.show,
            *f.plugin.focus_index, *f.plugin.clip_countdown, f.buffers.scope.spare_points};
  }

  // The tags of the added lines in drawing order; level lines as 100 + y.
  std::vector<double> added(ScopeLinesContext& ctx) {
    toolkit::PlotItems items;
    add_scope_lines(ctx, items);
    std::vector<double> out;
    for (const auto& item : items.items()) {
      // A trace line reads as the y of its first point. A level line reads as 100 + y, so the clip
      // markers at +1 and −1 read as 101 and 99.
      if (const auto* line = std::get_if<PlotLine>(&item)) {
        out.push_back(line->points.at(0)[1]);
      } else {
        out.push_back(100.0 + std::get<toolkit::LevelLine>(item).y);
      }
    }
    return out;
  }
};

TEST_F(AddScopeLines, FocusOrderOverTheSumWithHiddenTracesLeftOut) {
  struct Case {
    core::trace_index focus;
    std::array<bool, 6> shown;
    bool sum;
    std::vector<double> order;
  };
  // Worked case: focus 5 uses row 4, 3, 2, 1, 0, 5. With trace 4 hidden and no sum this leaves 3,
  // 2, 1, 0, 5. When shown, the sum (−1) is always added before every trace.
  const Case cases[] = {
      {0, {true, true, true, true, true, true}, true, {-1, 5, 4, 3, 2, 1, 0}},
      {2, {true, false, true, false, false, false}, false, {0, 2}},
      {5, {true, true, true, true, false, true}, false, {3, 2, 1, 0, 5}},
      {1, {false, false, false, false, false, false}, false, {}},
      {3, {false, false, false, false, false, false}, true, {-1}},
  };
  for (const Case& c : cases) {
    f.set_focus(c.focus);
    for (std::size_t k = 0; k < 6; ++k) f.show[k]->value = c.shown[k];
    f.plugin.show_sum->value = c.sum;
    // A fresh context for each case, because the previous one had its lines moved out.
    ScopeLinesContext ctx = context();
    EXPECT_EQ(added(ctx), c.order) << "focus " << int(c.focus);
  }
}

TEST_F(AddScopeLines, LinesMoveIntoThePlotWithoutCopies) {
  // Only "In" is shown, so exactly one item is expected.
  f.set_shown({true, false, false, false, false, false}, false);
  TraceLineSet l;
  l.line_in.points.assign(1000, {1.0, 2.0});
  const auto* data = l.line_in.points.data();
  ScopeLinesContext ctx = context(std::move(l));
  toolkit::PlotItems items;
  add_scope_lines(ctx, items);
  ASSERT_EQ(items.items().size(), 1u);
  // The same buffer address proves the 1000 points were moved through the context into the plot,
  // not copied.
  EXPECT_EQ(std::get<PlotLine>(items.items()[0]).points.data(), data);
}

TEST_F(AddScopeLines, PointListsComeBackForTheNextFrame) {
  // Hidden lines give their lists back at once, added ones when the plot is done with them:
  // every list, with its storage, is there for the next frame.
  f.set_shown({true, false, true, false, false, false}, true);
  TraceLineSet l = tagged_lines();
  std::set<const toolkit::PlotPoint*> storage;
  for (const PlotLine* line :
       {&l.line_in, &l.line_2, &l.line_3, &l.line_4, &l.line_5, &l.line_6, &l.line_sum}) {
    storage.insert(line->points.data());
  }
  PointListShelf& shelf = f.buffers.scope.spare_points;
  {
    ScopeLinesContext ctx = context(std::move(l));
    toolkit::PlotItems items;
    add_scope_lines(ctx, items);
    EXPECT_EQ(items.items().size(), 3u);
    EXPECT_EQ(shelf.size(), 4u);
    // The lines drawn are still whole while the plot holds them.
    for (const auto& item : items.items()) EXPECT_EQ(std::get<PlotLine>(item).points.size(), 1u);
  }
  // Leaving the block destroys the plot items, which hands back the three drawn lists and brings
  // the shelf to all seven.
  ASSERT_EQ(shelf.size(), 7u);
  std::set<const toolkit::PlotPoint*> back;
  while (shelf.size() > 0) {
    const PointList list = shelf.take();
    // Each returned list is empty but keeps its storage. The set of buffer addresses must equal
    // the seven taken at the start.
    EXPECT_TRUE(list.empty());
    back.insert(list.data());
  }
  EXPECT_EQ(back, storage);
}

TEST_F(AddScopeLines, ClipMarkersCountDownFromAStoreOf120) {
  f.set_shown({false, false, false, false, false, false}, false);
  f.plugin.clip_countdown->store(120.0f);
  int frames_with_markers = 0;
  for (int frame = 0; frame < 130; ++frame) {
    ScopeLinesContext ctx = context();
    toolkit::PlotItems items;
    add_scope_lines(ctx, items);
    // Nothing is shown, so any item here is a clip marker.
    if (items.items().empty()) continue;
    ++frames_with_markers;
    ASSERT_EQ(items.items().size(), 2u);
    const auto& upper = std::get<toolkit::LevelLine>(items.items()[0]);
    const auto& lower = std::get<toolkit::LevelLine>(items.items()[1]);
    EXPECT_EQ(upper.y, 1.0);
    EXPECT_EQ(lower.y, -1.0);
    EXPECT_FLOAT_EQ(upper.width, 0.6f);
    EXPECT_EQ(upper.colour, toolkit::opaque(0xff0000));
    EXPECT_EQ(lower.colour, toolkit::opaque(0xff0000));
    EXPECT_TRUE(upper.name.empty());
  }
  // Each frame that draws markers takes one from the countdown. From 120 that gives 120 frames
  // with markers, reaching exactly 0, and the last 10 frames draw none.
  EXPECT_EQ(frames_with_markers, 120);
  EXPECT_EQ(f.plugin.clip_countdown->load(), 0.0f);
}

TEST_F(AddScopeLines, MarkersComeOverTheLines) {
  f.set_shown({true, true, false, false, false, false}, true);
  f.plugin.clip_countdown->store(3.0f);
  ScopeLinesContext ctx = context();
  // The result implies focus 0: row 0 filtered to the shown traces gives 1, 0 after the sum. The
  // upper marker (101) and then the lower one (99) follow the lines.
  EXPECT_EQ(added(ctx), (std::vector<double>{-1, 1, 0, 101, 99}));
  EXPECT_EQ(f.plugin.clip_countdown->load(), 2.0f);
}

TEST_F(AddScopeLines, RestingCountdownIsLeftAlone) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // None of these values is positive, and none may draw markers or be changed.
  for (float x : {0.0f, -0.0f, -3.0f, -std::numeric_limits<float>::infinity(), nan}) {
    f.plugin.clip_countdown->store(x);
    f.set_shown({false, false, false, false, false, false}, false);
    ScopeLinesContext ctx = context();
    EXPECT_TRUE(added(ctx).empty()) << x;
    const float after = f.plugin.clip_countdown->load();
    if (std::isnan(x)) {
      EXPECT_TRUE(std::isnan(after));
    } else {
      // Equality alone cannot tell −0 from 0, so the sign bit is checked as well.
      EXPECT_EQ(std::signbit(after), std::signbit(x));
      EXPECT_EQ(after, x);
    }
  }
}

TEST(EmptyLabel, IgnoresItsArguments) {
  EXPECT_EQ(empty_label(1.5, 0.1), "");
  EXPECT_EQ(empty_label(std::string("line"), toolkit::PlotPoint{1.0, 2.0}), "");
  // The same function must convert to both the tick and the hover formatter types.
  const toolkit::TickFormatter tick = empty_label;
  const toolkit::HoverFormatter hover = empty_label;
  EXPECT_EQ(tick(130.0, 10.0), "");
  EXPECT_EQ(hover("x", {0.0, 0.0}), "");
}

// The whole plot in a headless frame, as the display shows it.
class ScopePlotFrame : public ::testing::Test {
 protected:
  test::HeadlessImGui gui;
  test::DisplayFixture f;
  toolkit::PlotResponse response;

  void frame() {
    gui.frame([&] {
      f.palette = trace_palette();  // fresh every frame, as the editor's frame makes it
      DisplayContext ctx = f.context();
      // The palette is dimmed by focus before the lines are built and the plot is shown.
      dim_unfocused_colours(ctx.focus_index, ctx.palette);
      build_scope_lines(ctx);
      response = show_scope_plot(ctx);
    });
  }
};

TEST_F(ScopePlotFrame, TakesExactly1040By480AtTheCursor) {
  frame();
  // The plot's top-left corner is the headless window's cursor at (8, 8).
  EXPECT_EQ(response.min.x, 8.0f);
  EXPECT_EQ(response.min.y, 8.0f);
  EXPECT_EQ(response.max.x - response.min.x, 1040.0f);
  EXPECT_EQ(response.max.y - response.min.y, 480.0f);
}

TEST_F(ScopePlotFrame, TheNextFrameDrawsInTheSameLists) {
  f.fill_all(std::vector<float>(300, 0.5f));
  f.set_shown({true, true, true, true, true, true}, true);
  const auto picture = [&] {
    std::vector<std::tuple<float, float, ImU32>> out;
    for (const auto& v : test::drawn_vertices(gui.list()))
      out.emplace_back(v.pos.x, v.pos.y, v.col);
    return out;
  };
  frame();
  // After one frame all seven point lists are back on the shelf. A second frame that draws the
  // same vertices shows they were reused.
  ASSERT_EQ(f.buffers.scope.spare_points.size(), 7u);
  const auto first = picture();
  frame();
  EXPECT_EQ(f.buffers.scope.spare_points.size(), 7u);
  EXPECT_EQ(picture(), first);
}

TEST_F(ScopePlotFrame, AutomaticBoundsAsTheUserSeesThem) {
  struct Case {
    const char* what;
    // The histories all get the case's length, so "fewer than 131" also shortens the other traces.
    std::vector<float> samples;  // "In"; the other histories hold zeros of the same length
    bool others_shown;
    toolkit::PlotBounds expected;
  };
  std::vector<float> loud(200, 0.0f);
  loud[10] = 3.0f;
  loud[20] = -2.0f;
  const Case cases[] = {
      // No line: x shrinks to the single value 130, so the fallback view.
      {"empty", {}, true, {-1.0, -1.0, 1.0, 1.0}},
      // x 0..49 and the included 130: 0 − 6.5 to 130 + 6.5; y ±1 widened to ±1.1.
      {"fewer than 131 samples", std::vector<float>(50, 0.25f), true, {-6.5, -1.1, 136.5, 1.1}},
      // y −2..3 widened by 0.25 at each end, then made symmetric: ±3.25.
      {"beyond full scale", loud, false, {-9.95, -3.25, 208.95, 3.25}},
  };
  for (const Case& c : cases) {
    f.fill_all(std::vector<float>(c.samples.size(), 0.0f));
    f.fill(0, c.samples);
    const bool o = c.others_shown;
    // "In" is always shown; the other traces and the sum follow the case.
    f.set_shown({true, o, o, o, o, o}, o);
    frame();
    EXPECT_TRUE(response.automatic) << c.what;
    EXPECT_NEAR(response.bounds.min_x, c.expected.min_x, 1e-9) << c.what;
    EXPECT_NEAR(response.bounds.max_x, c.expected.max_x, 1e-9) << c.what;
    EXPECT_NEAR(response.bounds.min_y, c.expected.min_y, 1e-9) << c.what;
    EXPECT_NEAR(response.bounds.max_y, c.expected.max_y, 1e-9) << c.what;
  }
}

TEST_F(ScopePlotFrame, ScrollingMovesTheViewUntilADoubleClick) {
  f.fill_all(std::vector<float>(300, 0.5f));
  gui.io().MousePos = {500.0f, 200.0f};
  frame();
  frame();  // the pointer hovers the plot from here on
  const toolkit::PlotBounds before = response.bounds;
  gui.io().MouseWheelH = -1.0f;
  // A horizontal wheel step of −1 moves the view towards larger x and turns automatic bounds off.
  frame();
  EXPECT_FALSE(response.automatic);
  EXPECT_GT(response.bounds.min_x, before.min_x);
  const toolkit::PlotBounds scrolled = response.bounds;

  // New data no longer moves the view.
  f.fill_all(std::vector<float>(600, 0.5f));
  frame();
  EXPECT_EQ(response.bounds, scrolled);

  // Two press-release pairs on consecutive frames form a double click, which restores automatic
  // bounds.
  gui.io().MouseDown[0] = true;
  frame();
  gui.io().MouseDown[0] = false;
  frame();
  gui.io().MouseDown[0] = true;
  frame();
  gui.io().MouseDown[0] = false;
  frame();
  EXPECT_TRUE(response.automatic);
  // With 600 samples, x runs 0..599, so the automatic upper bound is 599 plus a 5% margin, which
  // is 628.95.
  EXPECT_NEAR(response.bounds.max_x, 599.0 + 599.0 * 0.05, 1e-9);
}

TEST_F(ScopePlotFrame, ZoomAndDragPanAreOff) {
  f.fill_all(std::vector<float>(300, 0.5f));
  gui.io().MousePos = {500.0f, 200.0f};
  frame();
  frame();
  const toolkit::PlotBounds before = response.bounds;
  gui.io().KeyCtrl = true;
  gui.io().MouseWheel = 1.0f;
  // Ctrl with the vertical wheel would zoom if zoom were enabled.
  frame();
  gui.io().KeyCtrl = false;
  EXPECT_EQ(response.bounds, before);
  EXPECT_TRUE(response.automatic);

  gui.io().MouseDown[0] = true;
  frame();
  // This is a primary-button drag of 200 pixels to the right, which must neither pan the view nor
  // leave automatic mode.
  for (int i = 0; i < 5; ++i) {
    gui.io().MousePos.x += 40.0f;
    frame();
  }
  gui.io().MouseDown[0] = false;
  frame();
  EXPECT_EQ(response.bounds, before);
  EXPECT_TRUE(response.automatic);
}

TEST_F(ScopePlotFrame, SecondaryDragZoomsToTheBox) {
  f.fill_all(std::vector<float>(1000, 0.5f));
  gui.io().MousePos = {108.0f, 100.0f};
  frame();
  frame();
  const toolkit::PlotBounds before = response.bounds;
  // This maps a screen x to plot x linearly across the 1040-pixel plot starting at screen x 8. For
  // example, 108 lies 100/1040 of the width past min_x.
  const auto plot_x = [&](float sx) {
    return before.min_x + (sx - 8.0) / 1040.0 * (before.max_x - before.min_x);
  };
  // Secondary button held from (108, 100) to (308, 300), then released: the box is 200 pixels
  // wide.
  gui.io().MouseDown[1] = true;
  frame();
  gui.io().MousePos = {308.0f, 300.0f};
  frame();
  gui.io().MouseDown[1] = false;
  frame();
  EXPECT_FALSE(response.automatic);
  EXPECT_NEAR(response.bounds.min_x, plot_x(108.0f), 1e-6);
  EXPECT_NEAR(response.bounds.max_x, plot_x(308.0f), 1e-6);
  // The y axis stays centred: the box's larger magnitude on both sides.
  EXPECT_EQ(response.bounds.min_y, -response.bounds.max_y);
}

}  // namespace
}  // namespace tw::editor
