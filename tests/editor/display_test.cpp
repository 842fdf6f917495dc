// The display region through the editor's frame: the dimming starts from fresh colours every
// frame, "Analyze" chooses the view, and the clip countdown moves only in the oscilloscope.
#include <gtest/gtest.h>

#include <cmath>

#include "display_fixture.h"
#include "editor/editor.h"
#include "editor/traces.h"
#include "editor_harness.h"
#include "headless_imgui.h"
#include "toolkit/colour.h"

namespace tw::editor {
namespace {

class DisplayThroughFrame : public ::testing::Test {
 protected:
  test::HeadlessImGui gui;
  test::DisplayFixture f;
  EditorHandles handles = editor_handles(f.plugin);
  FrameWorkspace workspace;
  test::NullWriter writer;

  void frame() {
    gui.raw_frame([&] { update_frame(handles, workspace, *ImGui::GetCurrentContext(), writer); });
  }
  int count_colour(toolkit::Colour c) {
    int n = 0;
    for (const auto& v : test::all_drawn_vertices()) n += v.col == toolkit::to_imgui(c);
    return n;
  }
};

TEST_F(DisplayThroughFrame, DimmingNeverCompounds) {
  std::vector<float> sine(400);
  for (std::size_t i = 0; i < sine.size(); ++i) sine[i] = 0.8f * float(std::sin(0.05 * double(i)));
  f.fill_all(sine);
  f.set_shown({true, true, false, false, false, false}, false);
  f.set_focus(0);
  const toolkit::Colour once{4, 93, 112, 64};  // "2" dimmed once
  const toolkit::Colour twice = toolkit::scale_colour_linear(once, dim_factor);
  for (int i = 0; i < 3; ++i) {
    frame();
    EXPECT_GT(count_colour(once), 0) << "frame " << i;
    EXPECT_EQ(count_colour(twice), 0) << "frame " << i;
    EXPECT_GT(count_colour(toolkit::opaque(0xef7b45)), 0) << "frame " << i;  // "In" in focus
  }
}

TEST_F(DisplayThroughFrame, AnalyzePausesTheClipCountdown) {
  f.fill_all(std::vector<float>(200, 0.1f));
  f.plugin.clip_countdown->store(50.0f);
  // The markers are 0.6 wide: a one-pixel profile at 0.6 of #ff0000, premultiplied.
  const toolkit::Colour marker{153, 0, 0, 153};
  f.plugin.analyze->value = true;
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(f.plugin.clip_countdown->load(), 50.0f);
  EXPECT_EQ(count_colour(marker), 0);

  f.plugin.analyze->value = false;
  frame();
  EXPECT_EQ(f.plugin.clip_countdown->load(), 49.0f);
  EXPECT_GT(count_colour(marker), 0);
}

TEST_F(DisplayThroughFrame, SpectrumGridInWindowCoordinates) {
  f.fill_all(std::vector<float>(4410, 0.0f));
  f.plugin.analyze->value = true;
  frame();
  // The 1000 Hz line: 0.5 wide, so a one-pixel profile at half strength, centred on x 635.
  const toolkit::Colour half{80, 80, 80, 128};
  float lo = INFINITY, hi = -INFINITY;
  for (const auto& v : test::all_drawn_vertices()) {
    if (v.col == toolkit::to_imgui(half) && v.pos.x > 600.0f && v.pos.x < 700.0f) {
      lo = std::min(lo, v.pos.y);
      hi = std::max(hi, v.pos.y);
      EXPECT_NEAR(v.pos.x, 635.0f, 0.01f);
    }
  }
  EXPECT_NEAR(lo, 30.0f, 0.01f);
  EXPECT_NEAR(hi, 515.0f, 0.01f);
}

}  // namespace
}  // namespace tw::editor
