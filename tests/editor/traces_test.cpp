// The trace colours (dimming in linear light, premultiplied), the point lists and the sum.
#include "editor/traces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "display_fixture.h"
#include "toolkit/colour.h"

namespace tw::editor {
namespace {

using toolkit::Colour;
using toolkit::opaque;

// Each row compares the whole colour, alpha included. Factor 0.25 gives alpha 64, and the channels
// are not a quarter of the input bytes (255 becomes 137, not 64) because the scaling happens in
// linear light. Factor 1 returns the input unchanged, factor 0 gives all four bytes zero, and
// factor 4 clamps every byte at 255. The three 0.25 rows are the dimmed colours the later tests
// expect.
TEST(ScaleColourLinear, MatchesTheTable) {
  struct Case {
    Colour in;
    float factor;
    Colour out;
  };
  const Case cases[] = {
      {opaque(0x0eb1d2), 0.25f, {4, 93, 112, 64}},    // "2"
      {opaque(0xff00ff), 0.25f, {137, 0, 137, 64}},   // "5"
      {opaque(0xf8ff1f), 0.25f, {133, 137, 11, 64}},  // "Sum"
      {opaque(0xef7b45), 1.0f, opaque(0xef7b45)},     {opaque(0xef7b45), 0.0f, {0, 0, 0, 0}},
      {opaque(0xc0c0c0), 4.0f, {255, 255, 255, 255}},  // clamped
  };
  for (const Case& c : cases) {
    const Colour got = toolkit::scale_colour_linear(c.in, c.factor);
    EXPECT_EQ(got, c.out) << int(c.in.r) << "," << int(c.in.g) << "," << int(c.in.b) << " x "
                          << c.factor << " -> " << int(got.r) << "," << int(got.g) << ","
                          << int(got.b) << "," << int(got.a);
  }
}

// A NaN factor must give transparent black, the same result as factor 0.
TEST(ScaleColourLinear, NotANumberFactorGivesNothingRatherThanGarbage) {
  const Colour got =
      toolkit::scale_colour_linear(opaque(0xef7b45), std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(got, (Colour{0, 0, 0, 0}));
}

// Focus 0 should dim entry 1, and focus 3 entry 4, to exactly the 0.25 rows of the table above.
// The focused channel keeps its fresh colour, every other channel ends with alpha 64, and the
// palette's sum entry stays as it was.
TEST(DimUnfocusedColours, DimsTheFiveOthersAndNeverTheSum) {
  struct Case {
    core::trace_index focus;
    std::size_t dimmed_entry;
    Colour dimmed;
  };
  const Case cases[] = {{0, 1, {4, 93, 112, 64}}, {3, 4, {137, 0, 137, 64}}};
  for (const Case& c : cases) {
    // Each row gets a new fixture because dim_unfocused_colours changes f.palette in place, so a
    // reused palette would start from the previous row's dimmed colours.
    test::DisplayFixture f;
    f.set_focus(c.focus);
    const TracePalette fresh = trace_palette();
    dim_unfocused_colours(*f.plugin.focus_index, f.palette);
    EXPECT_EQ(f.palette.channels[c.focus], fresh.channels[c.focus]);
    EXPECT_EQ(f.palette.channels[c.dimmed_entry], c.dimmed);
    for (std::size_t t = 0; t < core::trace_count; ++t) {
      if (t != c.focus) {
        EXPECT_EQ(f.palette.channels[t].a, 64) << t;
      }
    }
    EXPECT_EQ(f.palette.sum, fresh.sum);
  }
}

std::vector<double> ys(const PlotLine& line) {
  std::vector<double> out;
  for (const auto& p : line.points) out.push_back(p[1]);
  return out;
}

// Builds the scope lines from the display fixture. It keeps a copy of each result in last, so the
// next build() can hand those point vectors back to the spare pool before filling new ones.
class ScopeTraceLines : public ::testing::Test {
 protected:
  test::DisplayFixture f;
  TraceLineSet last;

  // The lists of the previous build come back first, as the plot hands them back after a
  // frame: every build after the first fills lists that held other points.
  TraceLineSet build() {
    for (PlotLine* l : {&last.line_in, &last.line_2, &last.line_3, &last.line_4, &last.line_5,
                        &last.line_6, &last.line_sum}) {
      f.buffers.scope.spare_points.give_back(std::move(l->points));
    }
    DisplayContext ctx = f.context();
    // Dimming comes first so the built lines carry the dimmed palette. The dimming reaches
    // f.palette, which ColoursAndWidths compares the line colours against, expecting alpha 64 off
    // the focus.
    dim_unfocused_colours(ctx.focus_index, ctx.palette);
    build_scope_lines(ctx);
    last = ctx.lines;
    return std::move(ctx.lines);
  }
};

TEST_F(ScopeTraceLines, HiddenTracesLieFlatAndStayOutOfTheSum) {
  // Trace k holds k + 1 (times a small step per position), so every sum is recognisable.
  for (std::size_t k = 0; k < core::trace_count; ++k) {
    f.fill(k, {float(k + 1), float(k + 1) * 10.0f, float(k + 1) * 100.0f});
  }
  struct Case {
    std::array<bool, 6> shown;
    bool sum;
    std::vector<double> expected_sum;  // empty: no sum line
  };
  // Each row gives the shown flags for In and traces 2 to 6, the sum flag and the expected sum. In
  // the second row In and 3 are shown, so the sum is 1 + 3 = 4, then 40 and 400. An empty
  // expectation means the sum line has no points, as when show_sum is off.
  const Case cases[] = {
      {{true, true, true, true, true, true}, true, {21, 210, 2100}},
      {{true, false, true, false, false, false}, true, {4, 40, 400}},   // "2" hidden
      {{false, true, false, false, false, false}, true, {3, 30, 300}},  // "In" hidden
      {{true, false, false, false, false, false}, true, {1, 10, 100}},  // only "In" and "Sum"
      {{true, true, true, true, true, true}, false, {}},
  };
  for (const Case& c : cases) {
    for (std::size_t k = 0; k < core::trace_count; ++k) f.show[k]->value = c.shown[k];
    f.plugin.show_sum->value = c.sum;
    const TraceLineSet lines = build();
    const std::array<const PlotLine*, 6> channel{&lines.line_in, &lines.line_2, &lines.line_3,
                                                 &lines.line_4,  &lines.line_5, &lines.line_6};
    for (std::size_t k = 0; k < core::trace_count; ++k) {
      const double v = double(k + 1);
      const std::vector<double> expected =
          c.shown[k] ? std::vector<double>{v, v * 10, v * 100} : std::vector<double>{0, 0, 0};
      EXPECT_EQ(ys(*channel[k]), expected) << "trace " << k;
      // Hidden traces keep their full length, three points at x 0, 1 and 2, and only their y
      // values go flat.
      ASSERT_EQ(channel[k]->points.size(), 3u);
      for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(channel[k]->points[i][0], double(i));
    }
    EXPECT_EQ(ys(lines.line_sum), c.expected_sum);
    if (c.shown[0] && c.sum && !c.shown[1] && !c.shown[2] && !c.shown[3] && !c.shown[4] &&
        !c.shown[5]) {
      EXPECT_EQ(lines.line_sum.points, lines.line_in.points);
    }
  }
}

// Float spacing near 1e8 is 8, so each 1.0f added to 1e8f rounds away and the single-precision sum
// stays 1e8. A sum kept in double would give 1e8 + 2, which the last check rules out.
TEST_F(ScopeTraceLines, SumAddsInSinglePrecisionInTraceOrder) {
  f.fill_all({0.0f});
  f.fill(0, {1e8f});
  f.fill(1, {1.0f});
  f.fill(2, {1.0f});
  f.set_shown({true, true, true, false, false, false}, true);
  const TraceLineSet lines = build();
  ASSERT_EQ(lines.line_sum.points.size(), 1u);
  float expected = 1e8f;
  expected += 1.0f;
  expected += 1.0f;
  EXPECT_EQ(lines.line_sum.points[0][1], double(expected));
  EXPECT_NE(lines.line_sum.points[0][1], 1e8 + 2.0);
}

TEST_F(ScopeTraceLines, ColoursAndWidths) {
  f.fill_all({0.5f, -0.5f});
  f.set_shown({true, true, true, true, true, true}, true);
  for (core::trace_index focus : {0, 3, 5}) {
    f.set_focus(focus);
    // The palette is reset each round because build() dims it in place; otherwise colours dimmed
    // under the previous focus would carry over.
    f.palette = trace_palette();
    const TraceLineSet lines = build();
    // The sum line gets the table's 0.25 Sum colour whatever the focus, even though
    // dim_unfocused_colours leaves the palette's sum entry alone. Widths are 0.9 for the sum, 1.1
    // for In and 1.0 for the other traces.
    EXPECT_EQ(lines.line_sum.colour, (Colour{133, 137, 11, 64})) << int(focus);
    EXPECT_FLOAT_EQ(lines.line_sum.width, 0.9f);
    EXPECT_FLOAT_EQ(lines.line_in.width, 1.1f);
    for (const PlotLine* l :
         {&lines.line_2, &lines.line_3, &lines.line_4, &lines.line_5, &lines.line_6}) {
      EXPECT_FLOAT_EQ(l->width, 1.0f);
    }
    const std::array<const PlotLine*, 6> channel{&lines.line_in, &lines.line_2, &lines.line_3,
                                                 &lines.line_4,  &lines.line_5, &lines.line_6};
    for (std::size_t k = 0; k < core::trace_count; ++k) {
      EXPECT_EQ(channel[k]->colour, f.palette.channels[k]);
      EXPECT_EQ(channel[k]->colour.a, k == focus ? 255 : 64);
      EXPECT_TRUE(channel[k]->name.empty());
      EXPECT_FALSE(channel[k]->highlighted);
    }
  }
}

TEST_F(ScopeTraceLines, EmptyHistoriesGiveEmptyLines) {
  f.set_shown({true, true, true, true, true, true}, true);
  const TraceLineSet lines = build();
  for (const PlotLine* l : {&lines.line_in, &lines.line_2, &lines.line_3, &lines.line_4,
                            &lines.line_5, &lines.line_6, &lines.line_sum}) {
    EXPECT_TRUE(l->points.empty());
  }
}

// Infinity and NaN reach the In line as they are, with no clamping or filtering, and the sum
// carries the infinity on.
TEST_F(ScopeTraceLines, SamplesPassUnchangedEvenWhenNotFinite) {
  const float inf = std::numeric_limits<float>::infinity();
  f.fill_all({0.0f, 0.0f, 0.0f});
  f.fill(0, {3.5f, inf, std::numeric_limits<float>::quiet_NaN()});
  f.set_shown({true, false, false, false, false, false}, true);
  const TraceLineSet lines = build();
  EXPECT_EQ(lines.line_in.points[0][1], 3.5);
  EXPECT_EQ(lines.line_in.points[1][1], double(inf));
  EXPECT_TRUE(std::isnan(lines.line_in.points[2][1]));
  EXPECT_EQ(lines.line_sum.points[1][1], double(inf));
}

TEST(SumHistory, ReadsTheRingFrontToBack) {
  // Pushing past the capacity wraps the ring; the frame's copy, and the sum made of it, must
  // still run front to back.
  core::SampleHistory h(4);
  for (int i = 0; i < 7; ++i) h.push_front(float(i));
  h.resize(4);
  std::vector<float> copy;
  h.copy_to(copy);
  SumHistory sum{9.0f, 9.0f, 9.0f, 9.0f, 9.0f};  // last frame's, longer: replaced
  sum_history(copy, sum);
  EXPECT_EQ(sum, (SumHistory{6, 5, 4, 3}));
}

// The aux history has three samples and the sum only one. The points take all three samples, with
// the sample index as x, and replace the five stale points. Only the first sample is added, so the
// sum becomes 10 + 3 = 13 and stays one entry long.
TEST(TracePoints, LongerAuxHistoryAddsNothingPastTheSum) {
  const std::vector<float> aux{3.0f, 2.0f, 1.0f};
  core::SharedFlag shown;
  shown.value = true;
  SumHistory sum{10.0f};
  PointList points(5, {7.0, 7.0});  // last frame's: replaced
  collect_trace_points_aux(aux, shown, sum, points);
  EXPECT_EQ(points, (PointList{{0.0, 3.0}, {1.0, 2.0}, {2.0, 1.0}}));
  EXPECT_EQ(sum, (SumHistory{13.0f}));
}

}  // namespace
}  // namespace tw::editor
