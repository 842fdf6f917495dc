// The display as a user sees it, through the built module on a real X server with GLX: a sine
// on the main input drawn in the "In" colour, the red clip markers after a clip, a dense dimmed
// trace laid on each pixel once, and, once the "Analyze" switch is clicked in the window, the
// spectrum grid at its window coordinates.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "gui_session.h"
#include "hostlib/clap_host.h"

// Last: Xlib's macros (None, True, ...) would clash with the headers above.
#include <X11/Xlib.h>

namespace tw::guitest {
namespace {

using namespace std::chrono_literals;
using hostlib::Rgb;
using hostlib::rgb;

constexpr uint32_t block_frames = 480;  // 10 ms

class DisplayGui : public ClapEditorTest {
 protected:
  // Pointer events each followed by three frames, so that every event lands in a frame of its
  // own.
  DisplayGui() : ClapEditorTest(block_frames, 3) {}

  void SetUp() override {
    ClapEditorTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(window.children().size(), 1u);
  }

  // Plays `ms` of a sine of `amplitude` on the main input while frames run, one block per
  // frame tick (audio and frames share this thread, as they take turns on the histories).
  void play(double amplitude, int ms) {
    for (int t = 0; t < ms; t += 10) {
      for (auto& channel : processor.input(0)) {
        for (uint32_t i = 0; i < block; ++i) {
          channel[i] = float(amplitude * std::sin(2.0 * M_PI * 200.0 * double(phase + i) / rate));
        }
      }
      phase += block;
      processor.run(plugin, block);
      loop.run_once(5ms);
    }
  }

  int64_t phase = 0;
};

// Pixels in the display area (below the control row, left of the window's right edge).
size_t display_count(const hostlib::Screenshot& shot, Rgb colour, int tolerance) {
  return shot.count(colour, 60, 40, 1036, 516, tolerance);
}

bool is_marker_red(Rgb c) {
  return c.r > 100 && c.g < 60 && c.b < 60;
}

// Rows of the display in which at least 800 pixels are red: the 0.6 wide #ff0000 markers over
// the background (an "In" pixel as dark in green is too dark in red to count).
std::vector<uint32_t> marker_rows(const hostlib::Screenshot& shot) {
  std::vector<uint32_t> rows;
  for (uint32_t y = 40; y < 516; ++y) {
    int red = 0;
    for (uint32_t x = 60; x < 1036; ++x) red += is_marker_red(shot.at(x, y));
    if (red >= 800) rows.push_back(y);
  }
  return rows;
}

TEST_F(DisplayGui, ASineAppearsInTheInColourAndAClipBringsTheMarkers) {
  play(0.5, 300);
  frames(3);
  hostlib::Screenshot shot = window.screenshot();
  shot.write_png("gui-display-sine.png");  // for a person to look at
  // "In" has the focus: full #ef7b45, 1.1 wide, across the display.
  const Rgb in = rgb(0xef7b45);
  EXPECT_GT(display_count(shot, in, 40), 500u);
  // No clip yet: no marker lines.
  EXPECT_TRUE(marker_rows(shot).empty());

  play(1.5, 30);
  frames(3);
  shot = window.screenshot();
  shot.write_png("gui-display-clip.png");
  // Two marker lines across the plot: rows that are red nearly all the way.
  const std::vector<uint32_t> rows = marker_rows(shot);
  EXPECT_GE(rows.size(), 2u);
  // The plot is wider than the window: the markers run on into the panel's margin, to the last
  // pixel column (where a grid line of the plot may lighten them).
  for (uint32_t y : rows) {
    for (uint32_t x = 1036; x < 1040; ++x) {
      const Rgb c = shot.at(x, y);
      EXPECT_TRUE(c.r > c.g + 40 && c.r > c.b + 40) << x << ", " << y << ": " << to_string(c);
    }
  }
}

// The rightmost compact checkbox of the control row is "Analyze": find its box (#3c3c3c at
// rest), the rightmost run of that colour in the row, and aim at its middle.
std::optional<std::pair<int, int>> analyze_box(const hostlib::Screenshot& shot) {
  const Rgb box = rgb(0x3c3c3c);
  int right = -1, top = 0, bottom = 0;
  for (int y = 2; y < 40; ++y) {
    int run = 0;
    for (int x = 0; x < 1040; ++x) {
      run = shot.at(uint32_t(x), uint32_t(y)) == box ? run + 1 : 0;
      if (run < 4) continue;
      if (x > right) {
        right = x;
        top = bottom = y;
      } else if (x == right) {
        bottom = y;
      }
    }
  }
  if (right < 0) return std::nullopt;
  return std::make_pair(right - 5, (top + bottom) / 2);
}

// The compact checkboxes of the control row, left to right: the middles of the runs of their
// box colour (#3c3c3c at rest) on the row that holds the most of them.
std::vector<std::pair<int, int>> row_boxes(const hostlib::Screenshot& shot) {
  const Rgb box = rgb(0x3c3c3c);
  std::vector<std::pair<int, int>> best;
  for (int y = 2; y < 40; ++y) {
    std::vector<std::pair<int, int>> found;
    int run = 0;
    for (int x = 0; x <= 1040; ++x) {
      if (x < 1040 && shot.at(uint32_t(x), uint32_t(y)) == box) {
        ++run;
        continue;
      }
      if (run >= 8 && run <= 16) found.emplace_back(x - run / 2 - 1, y);
      run = 0;
    }
    if (found.size() > best.size()) best = found;
  }
  return best;
}

TEST_F(DisplayGui, ADenseDimmedTraceCoversEachPixelOnce) {
  // With "In" switched off only the sum is drawn, always dimmed: 25 % of #f8ff1f in linear
  // light, premultiplied (133, 137, 11, 64), and 0.9 wide, so at 0.9 of that: (120, 123, 10,
  // 58). Where it covers a pixel once the pixel is at most that over what lay beneath; covered
  // twice it would come out brighter.
  play(0.0, 100);
  frames(2);
  const auto boxes = row_boxes(window.screenshot());
  ASSERT_GE(boxes.size(), 8u);
  const auto in_box = boxes[boxes.size() - 8];  // Analyze, Sum, 6, 5, 4, 3, 2, In
  click(in_box.first, in_box.second);
  // A full history of silence: the same view, with a flat sum at 0 only.
  play(0.0, 2500);
  frames(3);
  const hostlib::Screenshot quiet = window.screenshot();
  // A 200 Hz sine, a few points per pixel column: every column spans a stretch of the trace.
  play(0.5, 2500);
  frames(3);
  const hostlib::Screenshot shot = window.screenshot();
  shot.write_png("gui-display-dense-sum.png");

  // The rows of the flat sum (yellow, where grid lines are grey) are left out.
  uint32_t zero_row = 0;
  int most = 0;
  for (uint32_t y = 40; y < 516; ++y) {
    int yellow = 0;
    for (uint32_t x = 60; x < 1036; ++x) {
      const Rgb c = quiet.at(x, y);
      yellow += c.r > c.b + 20;
    }
    if (yellow > most) {
      most = yellow;
      zero_row = y;
    }
  }
  ASSERT_GT(most, 500);
  const double keep = 1.0 - 58.0 / 255.0;
  int brighter = 0, full = 0;
  for (uint32_t y = 40; y < 516; ++y) {
    if (y + 3 >= zero_row && y <= zero_row + 3) continue;
    for (uint32_t x = 60; x < 1036; ++x) {
      const Rgb under = quiet.at(x, y), seen = shot.at(x, y);
      const double once_r = 120.0 + under.r * keep, once_g = 123.0 + under.g * keep;
      if (seen.r > once_r + 3.0 || seen.g > once_g + 3.0) ++brighter;
      if (seen.r > once_r - 3.0 && seen.g > once_g - 3.0) ++full;
    }
  }
  EXPECT_GT(full, 20000);  // the trace is there
  EXPECT_EQ(brighter, 0);
}

TEST_F(DisplayGui, AnalyzeShowsTheSpectrumGrid) {
  play(0.5, 200);
  frames(2);
  const auto target = analyze_box(window.screenshot());
  ASSERT_TRUE(target) << "no checkbox box found on the control row";
  click(target->first, target->second);
  play(0.5, 200);
  frames(3);
  const hostlib::Screenshot shot = window.screenshot();
  shot.write_png("gui-display-spectrum.png");
  // The 1000 Hz line, 0.5 wide in #a0a0a0, centred on x 635 from y 30 to 515: a half-strength
  // one-pixel profile, premultiplied (80, 80, 80, 128), split over the pixel columns 634 and
  // 635. Blended as premultiplied over #282828 that gives #464646; blending the same bytes as
  // straight alpha would give #323232.
  const Rgb bg = rgb(0x282828), line = rgb(0x464646);
  const auto near = [](Rgb a, Rgb b) {
    return std::abs(a.r - b.r) <= 4 && std::abs(a.g - b.g) <= 4 && std::abs(a.b - b.b) <= 4;
  };
  int lit = 0, dark_beside = 0;
  for (uint32_t y = 60; y < 500; ++y) {
    if (near(shot.at(634, y), line) && near(shot.at(635, y), line)) ++lit;
    if (shot.at(640, y) == bg) ++dark_beside;
  }
  EXPECT_GT(lit, 400) << to_string(shot.at(634, 300)) << " " << to_string(shot.at(635, 300));
  EXPECT_GT(dark_beside, 300);
  // Its label "1000" begins just right of it, around y 510, in #a0a0a0.
  EXPECT_GT(shot.count(rgb(0xa0a0a0), 636, 503, 670, 517, 40), 10u);
}

}  // namespace
}  // namespace tw::guitest
