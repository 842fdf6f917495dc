// The central panel's clipping through whole editor frames: what the display draws is cut only
// at the window's edges, not inside the panel's margin, so the plot's right end (the clip
// markers, grid lines and traces up to x 1040) and spectra left of the first grid line show.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <string>

#include "editor/style.h"
#include "editor_harness.h"

namespace tw::test {
namespace {

using CentralPanelTest = EditorFixture;

// Of the draw commands with contents beyond `x` (right of it when `right`, else left of it), how
// many there are and the clip edge on that side that cuts the most off.
struct ClipReach {
  int commands = 0;
  float edge = 0.0f;
};
ClipReach clip_of_commands_reaching(float x, bool right) {
  // The panel's own fills cover the whole window and are no contents.
  const ImU32 window_fill = toolkit::to_imgui(toolkit::opaque(0x1b1b1b));
  const ImU32 background = toolkit::to_imgui(editor::background_fill);
  ClipReach reach;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList& list = *data->CmdLists[l];
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      if (cmd.UserCallback != nullptr) continue;
      bool beyond = false;
      for (unsigned i = cmd.IdxOffset; i < cmd.IdxOffset + cmd.ElemCount && !beyond; ++i) {
        const ImDrawVert& v = list.VtxBuffer[int(cmd.VtxOffset + list.IdxBuffer[int(i)])];
        if (v.col == window_fill || v.col == background) continue;
        beyond = std::isfinite(v.pos.x) && (right ? v.pos.x > x : v.pos.x < x);
      }
      if (!beyond) continue;
      const float edge = right ? cmd.ClipRect.z : cmd.ClipRect.x;
      if (reach.commands++ == 0 || (right ? edge < reach.edge : edge > reach.edge))
        reach.edge = edge;
    }
  }
  return reach;
}

TEST_F(CentralPanelTest, TheDisplayIsClippedAtTheWindowsEdgesOnly) {
  struct Case {
    const char* view;
    bool analyze;
    float rate;  // at 96 kHz the spectra run past the window's right edge
  } cases[] = {{"scope with clip markers", false, 48000.0f}, {"spectrum", true, 96000.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    std::vector<float> tone(19200);
    for (std::size_t n = 0; n < tone.size(); ++n) tone[n] = 0.5f * std::sin(0.05f * float(n));
    for (const auto& h : plugin.histories()) {
      std::lock_guard lock(h->mutex);
      h->value.clear();
      for (auto it = tone.rbegin(); it != tone.rend(); ++it) h->value.push_front(*it);
    }
    set(*plugin.analyze, c.analyze);
    plugin.sample_rate->store(c.rate);
    plugin.clip_countdown->store(10.0f);
    run_frame();

    // The panel's margin is 8 points; ImGui's own clip would leave out 4 on each side.
    const ClipReach right = clip_of_commands_reaching(1036.0f, true);
    ASSERT_GT(right.commands, 0);
    EXPECT_GE(right.edge, 1040.0f);
    if (c.analyze) {
      // At this length the bins lie 5 Hz apart: the lowest ones lie left of x 4.
      const ClipReach left = clip_of_commands_reaching(4.0f, false);
      ASSERT_GT(left.commands, 0);
      EXPECT_LE(left.edge, 0.0f);
    }
  }
}

}  // namespace
}  // namespace tw::test
