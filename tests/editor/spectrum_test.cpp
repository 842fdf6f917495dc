// The spectrum view: the bin mapping, the grid, the transforms of every length and what the
// painter receives, in which order.
#include "editor/spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "display_fixture.h"
#include "editor/scope_plot.h"
#include "editor/traces.h"
#include "headless_imgui.h"
#include "toolkit/blend.h"

namespace tw::editor {
namespace {

using toolkit::Pos2;

constexpr float finf = std::numeric_limits<float>::infinity();
constexpr float fnan = std::numeric_limits<float>::quiet_NaN();

// Records the painter calls in order.
struct RecordingPainter final : toolkit::Painter {
  struct Text {
    Pos2 pos;
    toolkit::Anchor anchor;
    std::string text;
    toolkit::FontRole font;
    toolkit::Colour colour;
    std::size_t shape_calls_before;
  };
  std::vector<Text> texts;
  std::vector<std::vector<toolkit::Shape>> shape_calls;

  toolkit::TextRect text(Pos2 pos, toolkit::Anchor anchor, std::string_view t,
                         toolkit::FontRole font, toolkit::Colour colour) override {
    texts.push_back({pos, anchor, std::string(t), font, colour, shape_calls.size()});
    return {pos, pos};
  }
  void add_shapes(const std::vector<toolkit::Shape>& shapes) override {
    shape_calls.push_back(shapes);
  }
};

TEST(SpectrumPoint, MapsBinsToWindowCoordinates) {
  struct Case {
    float f, m;
    float x, y;
  };
  const Case cases[] = {
      {1000.0f, 1.0f, 635.0f, 220.0f},
      {100.0f, 1.0f, 350.0f, 253.0f},
      {10000.0f, 1.0f, 920.0f, 253.0f},
      {10.0f, 1.0f, 65.0f, 286.0f},
      {1000.0f, 1e-5f, 635.0f, 495.0f},  // at the floor
      {1000.0f, 0.0f, 635.0f, 495.0f},
      {1000.0f, fnan, 635.0f, 495.0f},  // not a number: the floor
      {1000.0f, 2200.0f, 635.0f, 36.16f},
  };
  for (const Case& c : cases) {
    const Pos2 p = spectrum_point(c.f, c.m);
    EXPECT_NEAR(p.x, c.x, 0.01f) << c.f << " " << c.m;
    EXPECT_NEAR(p.y, c.y, 0.01f) << c.f << " " << c.m;
  }
  // 0 Hz: x at −∞, and with a tilt of 0 at the floor.
  const Pos2 dc = spectrum_point(0.0f, 5.0f);
  EXPECT_EQ(dc.x, -finf);
  EXPECT_FLOAT_EQ(dc.y, 495.0f);
}

// The grid as a user reads it off the window: labelled lines along the frequency axis, each
// label just right of its line near the bottom, dimmer unlabelled lines between them, and the
// spectrum's points for a frequency lying on that frequency's line.
class SpectrumGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<toolkit::Shape> shapes;
    spectrum_grid(painter, shapes);
    for (const auto& s : shapes) lines.push_back(std::get<toolkit::LineSegment>(s));
  }
  const RecordingPainter::Text* label(const std::string& text) const {
    for (const auto& t : painter.texts)
      if (t.text == text) return &t;
    return nullptr;
  }
  // The line a label names: the nearest one left of the label's left edge (for a label at
  // minus infinity, the line there).
  const toolkit::LineSegment* line_of(const RecordingPainter::Text& t) const {
    const toolkit::LineSegment* best = nullptr;
    for (const auto& l : lines) {
      const bool left = l.a.x < t.pos.x || (std::isinf(t.pos.x) && l.a.x == t.pos.x);
      if (left && (best == nullptr || l.a.x > best->a.x)) best = &l;
    }
    return best;
  }
  std::vector<const toolkit::LineSegment*> unlabelled() const {
    std::vector<const toolkit::LineSegment*> out;
    for (const auto& l : lines) {
      bool named = false;
      for (const auto& t : painter.texts) named = named || line_of(t) == &l;
      if (!named) out.push_back(&l);
    }
    return out;
  }

  RecordingPainter painter;
  std::vector<toolkit::LineSegment> lines;
};

TEST_F(SpectrumGrid, LabelsReadAlongTheAxisEachRightOfItsLine) {
  // Left to right; "0" (0 Hz) lies at minus infinity, out of sight.
  const std::vector<std::string> read{"0",   "10",   "20",   "50",   "100",   "200",
                                      "500", "1000", "2000", "5000", "10000", "18000"};
  std::vector<std::string> texts;
  for (const auto& t : painter.texts) texts.push_back(t.text);
  EXPECT_EQ(texts, read);
  EXPECT_EQ(label("0")->pos.x, -finf);
  ASSERT_NE(line_of(*label("0")), nullptr);
  EXPECT_EQ(line_of(*label("0"))->a.x, -finf);
  for (std::size_t i = 2; i < painter.texts.size(); ++i)
    EXPECT_GT(painter.texts[i].pos.x, painter.texts[i - 1].pos.x) << painter.texts[i].text;

  // Known places in the window: 1000 Hz where the tilt is 0 dB, a decade 285 points apart.
  const struct {
    const char* text;
    float line_x;
  } known[] = {{"10", 65.0f}, {"100", 350.0f}, {"1000", 635.0f}, {"10000", 920.0f}};
  for (const auto& k : known) {
    SCOPED_TRACE(k.text);
    const auto* t = label(k.text);
    ASSERT_NE(t, nullptr);
    const auto* line = line_of(*t);
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(line->a.x, k.line_x, 0.01f);
    EXPECT_NEAR(t->pos.x - line->a.x, 2.0f, 0.01f);
  }
  for (std::size_t i = 1; i < painter.texts.size(); ++i) {
    const auto& t = painter.texts[i];
    SCOPED_TRACE(t.text);
    const auto* line = line_of(t);
    ASSERT_NE(line, nullptr);
    // Upright, from the bottom of the display (y 515) to its top (y 30), 0.5 wide.
    EXPECT_EQ(line->a.x, line->b.x);
    EXPECT_EQ(line->a.y, 515.0f);
    EXPECT_EQ(line->b.y, 30.0f);
    EXPECT_EQ(line->stroke.width, 0.5f);
    // The label in small monospace text of its line's colour, centred on y 510, just above
    // the line's lower end.
    EXPECT_EQ(t.colour, toolkit::opaque(0xa0a0a0));
    EXPECT_EQ(line->stroke.colour, t.colour);
    EXPECT_EQ(t.font, toolkit::FontRole::MonospaceSmall);
    EXPECT_EQ(t.anchor, toolkit::Anchor::LeftCentre);
    EXPECT_EQ(t.pos.y, 510.0f);
  }
}

TEST_F(SpectrumGrid, DimmerUnlabelledLinesBetweenTheLabelledOnes) {
  const auto minor = unlabelled();
  ASSERT_EQ(minor.size(), 18u);
  for (const auto* l : minor) {
    EXPECT_EQ(l->stroke.colour, toolkit::opaque(0x606060));
    EXPECT_EQ(l->stroke.width, 0.5f);
    EXPECT_EQ(l->a.y, 515.0f);
    EXPECT_EQ(l->b.y, 30.0f);
  }
  // In each decade from 10 Hz to 10 kHz: 30 and 40 between 20 and 50; 60 to 90 between 50
  // and the next decade.
  const struct {
    const char *from, *to;
    std::size_t count;
  } gaps[] = {{"10", "20", 0},      {"20", "50", 2},      {"50", "100", 4},    {"100", "200", 0},
              {"200", "500", 2},    {"500", "1000", 4},   {"1000", "2000", 0}, {"2000", "5000", 2},
              {"5000", "10000", 4}, {"10000", "18000", 0}};
  for (const auto& g : gaps) {
    SCOPED_TRACE(testing::Message() << g.from << " to " << g.to);
    const float lo = line_of(*label(g.from))->a.x, hi = line_of(*label(g.to))->a.x;
    std::size_t n = 0;
    for (const auto* l : minor) n += l->a.x > lo && l->a.x < hi;
    EXPECT_EQ(n, g.count);
  }
}

TEST_F(SpectrumGrid, AToneLiesOnTheLineOfItsFrequency) {
  const auto minor = unlabelled();
  const struct {
    float freq;
    const char* label;  // nullptr: an unlabelled line
  } tones[] = {{10.0f, "10"},       {20.0f, "20"},    {100.0f, "100"},   {1000.0f, "1000"},
               {18000.0f, "18000"}, {30.0f, nullptr}, {700.0f, nullptr}, {9000.0f, nullptr}};
  for (const auto& tone : tones) {
    SCOPED_TRACE(tone.freq);
    const float x = spectrum_point(tone.freq, 1.0f).x;
    if (tone.label != nullptr) {
      EXPECT_NEAR(x, line_of(*label(tone.label))->a.x, 0.01f);
    } else {
      float nearest = finf;
      for (const auto* l : minor) nearest = std::min(nearest, std::fabs(l->a.x - x));
      EXPECT_LT(nearest, 0.01f);
    }
  }
}

TEST(BinFreqs, HalfTheLengthRoundedDown) {
  std::atomic<float> rate{48000.0f};
  // The bins below half the length, in Hz at 48 kHz: 0 Hz first, then steps of rate / N.
  const struct {
    std::size_t n;
    std::vector<float> want;
  } cases[] = {{0, {}},
               {1, {}},
               {2, {0.0f}},
               {8, {0.0f, 6000.0f, 12000.0f, 18000.0f}},
               {9, {0.0f, 5333.3335f, 10666.667f, 16000.0f}},
               {48000, {}}};
  for (const auto& c : cases) {
    std::vector<float> freqs(7, -1.0f);  // last frame's: replaced
    bin_freqs(rate, c.n, freqs);
    if (c.n == 48000) {
      // One second of audio: every bin is a whole hertz, up to 23999 Hz.
      ASSERT_EQ(freqs.size(), 24000u);
      EXPECT_EQ(freqs[1000], 1000.0f);
      EXPECT_EQ(freqs.back(), 23999.0f);
      continue;
    }
    EXPECT_EQ(freqs, c.want) << c.n;
  }
}

TEST(SpectrumBins, HypotenuseWithoutOverflowOrUnderflow) {
  const std::vector<std::complex<float>> x{{3.0f, 4.0f}, {3e30f, 4e30f}, {3e-30f, -4e-30f},
                                           {0.0f, 0.0f}, {-1.0f, 0.0f},  {fnan, 1.0f}};
  std::vector<float> m(9, -1.0f);  // last frame's: replaced
  spectrum_bins(x, m);
  ASSERT_EQ(m.size(), x.size());
  EXPECT_EQ(m[0], 5.0f);
  EXPECT_FLOAT_EQ(m[1], 5e30f);
  EXPECT_FLOAT_EQ(m[2], 5e-30f);
  EXPECT_EQ(m[3], 0.0f);
  EXPECT_EQ(m[4], 1.0f);
  EXPECT_TRUE(std::isnan(m[5]));
  spectrum_bins(x, m, 2);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0], 5.0f);
}

TEST(ToComplexInput, CopiesTheRingFrontToBack) {
  // The frame's copy of a wrapped ring, then the complex input made of it.
  core::SampleHistory h(4);
  for (int i = 0; i < 6; ++i) h.push_front(float(i));
  h.resize(4);
  std::vector<float> copy;
  h.copy_to(copy);
  ComplexBuffer b(6, {-1.0f, -1.0f});  // last frame's: replaced
  to_complex_input(copy, b);
  ASSERT_EQ(b.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(b[i].real(), float(5 - i));
    EXPECT_EQ(b[i].imag(), 0.0f);
  }
  to_complex_input({}, b);
  EXPECT_TRUE(b.empty());
}

class SpectrumFrame : public ::testing::Test {
 protected:
  test::DisplayFixture f;
  RecordingPainter painter;

  void draw() {
    DisplayContext ctx = f.context();
    dim_unfocused_colours(ctx.focus_index, ctx.palette);
    draw_spectrum(ctx, painter);
  }
  const std::vector<toolkit::Shape>& shapes() { return painter.shape_calls.at(0); }
  std::vector<const toolkit::OpenPolyline*> spectra() {
    std::vector<const toolkit::OpenPolyline*> out;
    for (const auto& s : shapes()) {
      if (const auto* p = std::get_if<toolkit::OpenPolyline>(&s)) out.push_back(p);
    }
    return out;
  }
};

TEST_F(SpectrumFrame, LabelsThenGridThenSpectraInFocusOrder) {
  f.fill_all(std::vector<float>(64, 0.25f));
  f.set_shown({true, false, true, true, false, true}, true);
  f.set_focus(2);
  draw();
  ASSERT_EQ(painter.shape_calls.size(), 1u);
  ASSERT_EQ(painter.texts.size(), 12u);
  for (const auto& t : painter.texts) EXPECT_EQ(t.shape_calls_before, 0u);
  ASSERT_EQ(shapes().size(), 30u + 4u);
  for (std::size_t i = 0; i < 30; ++i) {
    EXPECT_TRUE(std::holds_alternative<toolkit::LineSegment>(shapes()[i]));
  }
  // Row 2 of the drawing order is "2", "In", "6", "5", "4", "3"; "2" and "5" are hidden.
  const TracePalette fresh = trace_palette();
  const std::vector<core::trace_index> expected{0, 5, 3, 2};
  const auto lines = spectra();
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const core::trace_index t = expected[i];
    const toolkit::Colour colour =
        t == 2 ? fresh.channels[t] : toolkit::scale_colour_linear(fresh.channels[t], 0.25f);
    EXPECT_EQ(lines[i]->stroke.colour, colour) << int(t);
    EXPECT_EQ(lines[i]->stroke.width, 1.0f);
    EXPECT_EQ(lines[i]->points.size(), 32u);
  }
}

TEST_F(SpectrumFrame, LengthsZeroOneEightNine) {
  f.set_shown({true, true, true, true, true, true}, false);
  struct Case {
    std::size_t n, points;
  };
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{8, 4}, Case{9, 4}}) {
    painter = {};
    f.fill_all(std::vector<float>(c.n, 0.5f));
    draw();
    EXPECT_EQ(painter.texts.size(), 12u) << c.n;
    const auto lines = spectra();
    ASSERT_EQ(lines.size(), 6u) << c.n;  // a shown trace always appends its polyline
    for (const auto* l : lines) {
      ASSERT_EQ(l->points.size(), c.points) << c.n;
      if (c.points > 0) {
        // Bin 0 at 0 Hz: x at −∞, tilt 0, so the floor.
        EXPECT_EQ(l->points[0].x, -finf);
        EXPECT_FLOAT_EQ(l->points[0].y, 495.0f);
      }
    }
  }
}

TEST_F(SpectrumFrame, FullScaleSineOnABinAt4400) {
  // 44 kHz and 4400 samples: bins 10 Hz apart, 1000 Hz is bin 100; magnitude N/2 = 2200.
  f.plugin.sample_rate->store(44000.0f);
  std::vector<float> sine(4400);
  for (std::size_t n = 0; n < sine.size(); ++n) {
    sine[n] = float(std::sin(2.0 * M_PI * 1000.0 * double(n) / 44000.0));
  }
  f.fill_all(std::vector<float>(4400, 0.0f));
  f.fill(0, sine);
  f.set_shown({true, false, false, false, false, false}, false);
  draw();
  const auto lines = spectra();
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0]->points.size(), 2200u);
  const Pos2 tone = lines[0]->points[100];
  EXPECT_NEAR(tone.x, 635.0f, 0.01f);
  EXPECT_NEAR(tone.y, 36.2f, 0.05f);
  // Bins far from the tone stay near the floor.
  EXPECT_GT(lines[0]->points[500].y, 400.0f);

  // Reversed in time (as with "Flip"), the magnitudes stay.
  painter = {};
  std::vector<float> reversed(sine.rbegin(), sine.rend());
  f.fill(0, reversed);
  draw();
  EXPECT_NEAR(spectra()[0]->points[100].y, tone.y, 0.01f);
}

TEST_F(SpectrumFrame, NotANumberSamplesLieOnTheFloor) {
  std::vector<float> samples(16, 0.5f);
  samples[3] = fnan;
  f.fill_all(samples);
  f.set_shown({true, false, false, false, false, false}, false);
  draw();
  const auto lines = spectra();
  ASSERT_EQ(lines.size(), 1u);
  for (const auto& p : lines[0]->points) EXPECT_FLOAT_EQ(p.y, 495.0f);
}

TEST_F(SpectrumFrame, HiddenTracesChangeNothingOfTheOthers) {
  std::vector<float> a(256), b(256);
  for (std::size_t i = 0; i < 256; ++i) {
    a[i] = float(std::sin(0.3 * double(i)));
    b[i] = float(std::cos(0.05 * double(i)));
  }
  f.fill_all(a);
  f.fill(1, b);
  f.set_shown({true, true, false, false, false, false}, false);
  draw();
  const std::vector<Pos2> with_two = spectra().back()->points;  // "In", the focus, on top
  painter = {};
  f.set_shown({true, false, false, false, false, false}, false);
  draw();
  ASSERT_EQ(spectra().size(), 1u);
  EXPECT_EQ(spectra()[0]->points, with_two);
}

TEST(SpectrumDrawList, LabelsComeBeforeThePremultipliedShapes) {
  test::HeadlessImGui gui;
  test::DisplayFixture f;
  f.fill_all(std::vector<float>(128, 0.1f));
  gui.frame([&] {
    DisplayContext ctx = f.context();
    auto painter = toolkit::DrawListPainter::for_current_window();
    draw_spectrum(ctx, painter);
  });
  const ImDrawList& list = gui.list();
  const int begin = test::find_callback(list, toolkit::premultiplied_blend_callback);
  ASSERT_GE(begin, 0);
  EXPECT_GT(test::find_callback(list, ImDrawCallback_ResetRenderState, begin), begin);
  // The label texts use the font atlas; they are all drawn before the bracket.
  int text_vertices_before = 0, grid_vertices_inside = 0;
  const ImU32 major = toolkit::to_imgui(toolkit::opaque(0xa0a0a0));
  for (const auto& v : test::drawn_vertices(list)) {
    if (v.col == major && v.cmd < begin) ++text_vertices_before;
    if (v.cmd > begin && (v.col & 0xff) != 0) ++grid_vertices_inside;
  }
  EXPECT_GT(text_vertices_before, 0);
  EXPECT_GT(grid_vertices_inside, 0);
}

}  // namespace
}  // namespace tw::editor
