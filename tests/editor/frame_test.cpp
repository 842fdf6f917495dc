// The editor object and the frame: the handles create_editor keeps, the background, the style
// installed for the frame only, the history locks, and the display built from the frame's copy
// of the histories, reversed while Flip is on.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "editor/style.h"
#include "editor_harness.h"

namespace tw::test {
namespace {

using FrameTest = EditorFixture;

// Takes each handle's use_count before and after create_editor and again after the adapter is
// destroyed. The `captured` flag is the expectation: true means the adapter must hold exactly one
// more reference. sync_index and alt_sync_counter are listed with false, so their counts must not
// change at all.
TEST(CreateEditor, HoldsTheTwentyThreeHandles) {
  core::ScopePlugin p = core::new_scope_plugin();
  struct Counted {
    const char* name;
    std::function<long()> count;
    bool captured;
  };
  // The returned lambda keeps a reference to the plug-in's member and reads use_count each time it
  // is called. A snapshot taken when the table is built could not see the adapter's copies. `p`
  // outlives the table, so the reference stays valid.
  auto use = [](const auto& handle) { return [&handle] { return handle.use_count(); }; };
  const Counted members[] = {
      {"params", use(p.params), true},
      {"focus_index", use(p.focus_index), true},
      {"clip_countdown", use(p.clip_countdown), true},
      {"flip", use(p.flip), true},
      {"show_in", use(p.show_in), true},
      {"show_2", use(p.show_2), true},
      {"show_3", use(p.show_3), true},
      {"show_4", use(p.show_4), true},
      {"show_5", use(p.show_5), true},
      {"show_6", use(p.show_6), true},
      {"show_sum", use(p.show_sum), true},
      {"history_in", use(p.history_in), true},
      {"history_2", use(p.history_2), true},
      {"history_3", use(p.history_3), true},
      {"history_4", use(p.history_4), true},
      {"history_5", use(p.history_5), true},
      {"history_6", use(p.history_6), true},
      {"sync", use(p.sync), true},
      {"alt_sync", use(p.alt_sync), true},
      {"sync_index", use(p.sync_index), false},
      {"alt_sync_counter", use(p.alt_sync_counter), false},
      {"fft_planner", use(p.fft_planner), true},
      {"analyze", use(p.analyze), true},
      {"sample_rate", use(p.sample_rate), true},
      {"saved_scale", use(p.saved_scale), true},
  };
  std::vector<long> before;
  for (const auto& m : members) before.push_back(m.count());
  // editor_state is counted apart from the table because the adapter hands it back through
  // state(). That getter is compared at 630 and must account for exactly one added reference.
  const long state_before = p.params->editor_state.use_count();

  auto adapter = editor::create_editor(p);
  ASSERT_NE(adapter, nullptr);
  int captured = 0;
  for (std::size_t i = 0; i < std::size(members); ++i) {
    // The bool adds 0 or 1. For example, params goes from before[0] to before[0] + 1, while
    // sync_index must stay at its before value.
    EXPECT_EQ(members[i].count(), before[i] + (members[i].captured ? 1 : 0)) << members[i].name;
    captured += members[i].captured;
  }
  // Checks the table itself: 25 rows with two marked false give 23. Flipping a flag by mistake
  // fails here even if the counts happen to agree.
  EXPECT_EQ(captured, 23);
  EXPECT_EQ(adapter->state(), p.params->editor_state);
  EXPECT_EQ(p.params->editor_state.use_count(), state_before + 1);
  EXPECT_FLOAT_EQ(adapter->ui_scale(), 1.0f);

  // Its frame body is the editor's frame.
  ImGuiHarness ui;
  RecordingWriter writer;
  // One frame of the adapter's own frame body in the harness. The "Tracewinder" label in the
  // widget trace shows that this body lays out the editor's frame.
  ui.frame([&] { adapter->run_frame_body(ui.context(), writer); });
  EXPECT_NE(ui.find("label", "Tracewinder"), nullptr);

  // The adapter lets go of its handles with it.
  adapter.reset();
  // After reset every count is back at its before value, including the two uncaptured ones. So the
  // adapter releases every handle it took.
  for (std::size_t i = 0; i < std::size(members); ++i) EXPECT_EQ(members[i].count(), before[i]);
}

TEST_F(FrameTest, BackgroundCoversTheWholeWindow) {
  run_frame();
  ImGuiWindow* panel = ImGui::FindWindowByName("##central_panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_FLOAT_EQ(panel->Pos.x, 0.0f);
  EXPECT_FLOAT_EQ(panel->Pos.y, 0.0f);
  EXPECT_FLOAT_EQ(panel->Size.x, 1040.0f);
  EXPECT_FLOAT_EQ(panel->Size.y, 520.0f);
  // The first thing painted after the panel's own fill (#1b1b1b) is the #282828 rectangle over
  // the whole window, with a clip rectangle of the whole window.
  const ImDrawList& list = *panel->DrawList;
  // Finds the first vertex in the background colour and takes the bounds of it and the next three.
  // A filled rectangle has four vertices: if first is 4, vertices 4 to 7 are measured and vertex 8
  // stops the loop.
  const ImU32 background = toolkit::to_imgui(editor::background_fill);
  int first = -1;
  toolkit::Rect bounds{{1e9f, 1e9f}, {-1e9f, -1e9f}};
  for (int i = 0; i < list.VtxBuffer.Size; ++i) {
    if (list.VtxBuffer[i].col != background) continue;
    if (first < 0) first = i;
    if (i > first + 3) break;
    bounds.min = ImMin(bounds.min, list.VtxBuffer[i].pos);
    bounds.max = ImMax(bounds.max, list.VtxBuffer[i].pos);
  }
  ASSERT_GE(first, 0);
  EXPECT_FLOAT_EQ(bounds.min.x, 0.0f);
  EXPECT_FLOAT_EQ(bounds.min.y, 0.0f);
  EXPECT_FLOAT_EQ(bounds.max.x, 1040.0f);
  EXPECT_FLOAT_EQ(bounds.max.y, 520.0f);
  // Every vertex before the background must be the panel's #1b1b1b fill, so nothing else is
  // painted underneath it.
  for (int i = 0; i < first; ++i)
    EXPECT_EQ(list.VtxBuffer[i].col, toolkit::to_imgui(toolkit::opaque(0x1b1b1b))) << i;
  bool clipped_to_window = false;
  // Walks each draw command's index range looking for an index that, plus the command's VtxOffset,
  // names the first background vertex. The clip rectangle of that command must contain the whole
  // 1040 by 520 window.
  for (const ImDrawCmd& cmd : list.CmdBuffer) {
    for (unsigned j = cmd.IdxOffset; j < cmd.IdxOffset + cmd.ElemCount; ++j) {
      if (static_cast<int>(list.IdxBuffer[static_cast<int>(j)] + cmd.VtxOffset) != first) continue;
      clipped_to_window = cmd.ClipRect.x <= 0.0f && cmd.ClipRect.y <= 0.0f &&
                          cmd.ClipRect.z >= 1040.0f && cmd.ClipRect.w >= 520.0f;
    }
  }
  EXPECT_TRUE(clipped_to_window);
}

// An orange vertex inside the title's rectangle shows the editor style is in force during the
// frame. After the frame, current_style matches dark_style and ImGui's colour and style-var stacks
// are empty, so everything pushed was popped.
TEST_F(FrameTest, EditorStyleLastsForTheFrameOnly) {
  run_frame();
  // The title is painted in the editor's label colour.
  const toolkit::WidgetTrace* title = ui.find("label", "Tracewinder");
  ASSERT_NE(title, nullptr);
  ImGuiWindow* panel = ImGui::FindWindowByName("##central_panel");
  bool orange_title = false;
  for (const ImDrawVert& v : panel->DrawList->VtxBuffer) {
    if (v.col == toolkit::to_imgui(toolkit::opaque(0xef7b45)) && v.pos.x >= title->rect.min.x &&
        v.pos.x <= title->rect.max.x && v.pos.y >= title->rect.min.y &&
        v.pos.y <= title->rect.max.y)
      orange_title = true;
  }
  EXPECT_TRUE(orange_title);
  // Afterwards the toolkit's defaults are back, and ImGui's style stacks are empty.
  const toolkit::Style& now = toolkit::current_style();
  const toolkit::Style defaults = toolkit::dark_style();
  EXPECT_EQ(now.widgets.noninteractive, defaults.widgets.noninteractive);
  EXPECT_EQ(now.widgets.inactive, defaults.widgets.inactive);
  EXPECT_EQ(now.selection.fill, defaults.selection.fill);
  EXPECT_EQ(GImGui->ColorStack.Size, 0);
  EXPECT_EQ(GImGui->StyleVarStack.Size, 0);
}

// editor_style is applied to a fresh dark_style copy and compared state by state. "hovered" must
// equal the default, and the default itself is pinned at 732. That way the check is against
// concrete values rather than two styles that could drift together.
TEST(EditorStyle, SetsOnlyTheEditorColours) {
  toolkit::Style s = toolkit::dark_style();
  const toolkit::Style d = toolkit::dark_style();
  editor::editor_style(s);
  using toolkit::opaque;
  const toolkit::Colour orange = opaque(0xef7b45);
  const struct {
    const char* state;
    toolkit::WidgetLook got;
    toolkit::WidgetLook want;
  } cases[] = {
      {"noninteractive",
       s.widgets.noninteractive,
       {opaque(0x282828), {1.0f, opaque(0x0eb1d2)}, {1.0f, orange}, 2.0f, 0.0f}},
      {"inactive",
       s.widgets.inactive,
       {opaque(0x3c3c3c), {0.0f, orange}, {1.0f, orange}, 2.0f, 0.0f}},
      {"hovered", s.widgets.hovered, d.widgets.hovered},
      {"active", s.widgets.active, {opaque(0x373737), {1.0f, orange}, {2.0f, orange}, 2.0f, 1.0f}},
      {"open",
       s.widgets.open,
       {opaque(0x1b1b1b), {1.0f, opaque(0x3c3c3c)}, {1.0f, orange}, 2.0f, 0.0f}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.state;
  EXPECT_EQ(d.widgets.hovered,
            (toolkit::WidgetLook{
                opaque(0x464646), {1.0f, opaque(0x969696)}, {1.5f, opaque(0xf0f0f0)}, 3.0f, 1.0f}));
  EXPECT_EQ(s.selection.fill, orange);
  EXPECT_EQ(s.selection.stroke, (toolkit::LookStroke{1.0f, opaque(0xc0deff)}));
  EXPECT_EQ(s.spacing.item_spacing.x, 8.0f);
  EXPECT_EQ(s.spacing.item_spacing.y, 3.0f);
  EXPECT_EQ(s.spacing.interact_size.x, 40.0f);
  EXPECT_EQ(s.spacing.interact_size.y, 18.0f);
  EXPECT_EQ(s.window_fill, opaque(0x1b1b1b));
}

// One run of the history round trip: the Flip switch and the number of samples in every history.
struct FlipCase {
  bool flip;
  std::size_t length;
};

TEST_F(FrameTest, HistoriesAreTheSameAfterAFrame) {
  // Covers empty and one-sample histories plus even and odd lengths, both with Flip on and off.
  const FlipCase cases[] = {{true, 0},   {true, 1},   {true, 2},  {true, 7},
                            {true, 130}, {true, 131}, {false, 0}, {false, 7}};
  for (const FlipCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "flip " << c.flip << " length " << c.length);
    set(*plugin.flip, c.flip);
    // History i holds i*1000 + k at index k, so a swap between histories or any reordering changes
    // the compared vectors.
    fill_histories(plugin, c.length);
    std::vector<std::vector<float>> before;
    for (auto& h : plugin.histories()) before.push_back(samples(*h));
    run_frame();
    for (std::size_t i = 0; i < core::trace_count; ++i) {
      // The shared history is unchanged even with Flip on. Only the frame's copy in
      // workspace.histories is reversed, as checked at 764.
      EXPECT_EQ(samples(*plugin.histories()[i]), before[i]) << "history " << i;
      // The display saw the frame's copy, reversed while "Flip" is on.
      std::vector<float> seen = before[i];
      if (c.flip) std::reverse(seen.begin(), seen.end());
      EXPECT_EQ(workspace.histories[i], seen) << "copy " << i;
    }
  }
}

TEST_F(FrameTest, TheFrameOfASyncClickCopiesTheEmptiedHistories) {
  // The first frame copies 50 samples of each history into the workspace before the click is made.
  fill_histories(plugin, 50);
  run_frame();
  for (const auto& copy : workspace.histories) EXPECT_EQ(copy.size(), 50u);
  const toolkit::WidgetTrace* sync = ui.find("checkbox", "Sync");
  ASSERT_NE(sync, nullptr);
  // Hover, press and release over three frames: the click lands on the last one. In that same
  // frame the control row empties the histories before the copy is taken, so the copies are empty
  // too.
  ui.move_to(centre_of(*sync));
  run_frame();
  ui.press();
  run_frame();
  ui.release();
  run_frame();  // the click: the control row empties the histories before the copy
  EXPECT_TRUE(read(*plugin.sync));
  EXPECT_TRUE(read(*plugin.flip));  // inverted by the Sync click
  for (std::size_t i = 0; i < core::trace_count; ++i) {
    EXPECT_TRUE(samples(*plugin.histories()[i]).empty()) << "history " << i;
    EXPECT_TRUE(workspace.histories[i].empty()) << "copy " << i;
  }
  // The capture grows them back; the next frame sees them reversed, as Flip is on now.
  fill_histories(plugin, 3);
  // A one-second frame keeps this frame from pairing with the earlier click as a double click.
  // fill_histories gives history 2 the values 2000, 2001, 2002 front first. With Flip now on, the
  // copy reads them backwards while the shared history keeps its order.
  run_frame(1.0f);
  EXPECT_EQ(workspace.histories[2], (std::vector<float>{2002, 2001, 2000}));
  EXPECT_EQ(samples(*plugin.histories()[2]), (std::vector<float>{2000, 2001, 2002}));
}

// Everything painted below the control row, from every draw list of the frame.
std::vector<ImDrawVert> display_vertices() {
  std::vector<ImDrawVert> out;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; l < data->CmdListsCount; ++l) {
    for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
      if (v.pos.y >= 8.0f + 18.0f + 3.0f) out.push_back(v);
  }
  return out;
}

TEST_F(FrameTest, TheDisplaySeesFlippedHistoriesReversed) {
  // The same picture: flip off with reversed histories, and flip on with the originals.
  auto fill = [&](bool reversed) {
    for (std::size_t i = 0; i < core::trace_count; ++i) {
      auto& h = *plugin.histories()[i];
      std::lock_guard lock(h.mutex);
      h.value.clear();
      for (int k = 0; k < 64; ++k) {
        // push_front puts the last pushed sample at the front. Without `reversed`, k = 63 pushes j
        // = 0 last, so the front holds j = 0; with it, the front holds j = 63. The 0.01*j term
        // keeps the samples distinct, so their order shows in the curve.
        const int j = reversed ? k : 63 - k;
        h.value.push_front(0.8f * std::sin(0.37f * static_cast<float>(j * (i + 1))) +
                           0.01f * static_cast<float>(j));
      }
    }
  };
  auto picture = [&](bool flip, bool reversed) {
    set(*plugin.flip, flip);
    // The first frame lets the row take the new switch; the fill and the measured frame come after
    // it.
    run_frame();  // the row settles with the new switch
    fill(reversed);
    run_frame();
    return display_vertices();
  };
  const auto flipped = picture(true, false);
  const auto reversed = picture(false, true);
  const auto plain = picture(false, false);
  ASSERT_EQ(flipped.size(), reversed.size());
  ASSERT_FALSE(flipped.empty());
  bool same = true;
  // The plain picture must differ from the flipped one. This proves the vertex comparison can see
  // sample order at all; otherwise `same` could pass without testing anything.
  bool differs_from_plain = plain.size() != flipped.size();
  for (std::size_t i = 0; i < flipped.size(); ++i) {
    same = same && flipped[i].pos.x == reversed[i].pos.x && flipped[i].pos.y == reversed[i].pos.y &&
           flipped[i].col == reversed[i].col;
    if (!differs_from_plain)
      differs_from_plain = flipped[i].pos.x != plain[i].pos.x || flipped[i].pos.y != plain[i].pos.y;
  }
  EXPECT_TRUE(same);
  EXPECT_TRUE(differs_from_plain);  // the comparison can see the order at all
}

TEST_F(FrameTest, WrappedRingBuffersAreRestoredToo) {
  set(*plugin.flip, true);
  for (auto& h : plugin.histories()) {
    std::lock_guard lock(h->mutex);
    // Each push is followed by resize(50), so after 200 pushes the ring has wrapped several times.
    // The frame must restore these histories exactly, even though Flip reverses its copy.
    for (int k = 0; k < 200; ++k) {
      h->value.push_front(static_cast<float>(k));
      h->value.resize(50);  // the capture keeps the window by cutting the oldest at the back
    }
  }
  std::vector<std::vector<float>> before;
  for (auto& h : plugin.histories()) before.push_back(samples(*h));
  run_frame();
  for (std::size_t i = 0; i < core::trace_count; ++i)
    EXPECT_EQ(samples(*plugin.histories()[i]), before[i]) << "history " << i;
}

// After one frame none of the six history locks, the checked flags or the focus lock is still
// held.
TEST_F(FrameTest, LocksAreReleasedAfterTheFrame) {
  fill_histories(plugin, 3);
  run_frame();
  for (auto& h : plugin.histories()) {
    ASSERT_TRUE(h->mutex.try_lock());
    h->mutex.unlock();
  }
  for (auto* f : {&plugin.flip, &plugin.analyze, &plugin.sync, &plugin.show_in}) {
    ASSERT_TRUE((*f)->mutex.try_lock());
    (*f)->mutex.unlock();
  }
  ASSERT_TRUE(plugin.focus_index->mutex.try_lock());
  plugin.focus_index->mutex.unlock();
}

}  // namespace
}  // namespace tw::test
