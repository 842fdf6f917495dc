// The control row through real frames: its widgets, order, sizes and positions in both
// layouts, the hover texts, the restart of the capture, the focus cycle and "Analyze" with its
// save and restore of "Scale".
#include "editor/control_row.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "editor_harness.h"

namespace tw::test {
namespace {

using Kind = RecordingWriter::Kind;

struct Expected {
  const char* kind;
  const char* label;  // nullptr: any (the value texts)
  float width;        // 0: not checked here
};

// The row's items in order, with the widths that are fixed.
constexpr Expected scope_row[] = {
    {"label", "Tracewinder", 0},
    {"slider", "Input Gain", 30},
    {"slider_text", nullptr, 0},
    {"spacer", "", 4},
    {"slider", "Length", 50},
    {"slider_text", nullptr, 0},
    {"spacer", "", 4},
    {"slider", "Scale", 30},
    {"slider_text", nullptr, 0},
    {"spacer", "", 4},
    {"button", "Toggle Focus", 0},
    {"checkbox", "Sync", 0},
    {"checkbox", "Alt Sync", 0},
    {"slider", "Timing", 25},
    {"slider_text", nullptr, 0},
    {"checkbox", "Flip", 0},
    {"compact_checkbox", "In", 0},
    {"compact_checkbox", "2", 0},
    {"compact_checkbox", "3", 0},
    {"compact_checkbox", "4", 0},
    {"compact_checkbox", "5", 0},
    {"compact_checkbox", "6", 0},
    {"compact_checkbox", "Sum", 0},
    {"compact_checkbox", "Analyze", 0},
};

constexpr Expected analyze_row[] = {
    {"label", "Tracewinder", 0},
    {"slider", "Input Gain", 30},
    {"slider_text", nullptr, 0},
    {"spacer", "", 4},
    {"slider", "Length", 120},
    {"slider_text", nullptr, 0},
    {"spacer", "", 4},
    {"button", "Toggle Focus", 0},
    {"compact_checkbox", "In", 0},
    {"compact_checkbox", "2", 0},
    {"compact_checkbox", "3", 0},
    {"compact_checkbox", "4", 0},
    {"compact_checkbox", "5", 0},
    {"compact_checkbox", "6", 0},
    {"compact_checkbox", "Analyze", 0},
};

class ControlRowTest : public EditorFixture {
 protected:
  // The row's items (everything the frame traced before the display region).
  std::vector<toolkit::WidgetTrace> row_items() {
    std::vector<toolkit::WidgetTrace> items;
    for (const auto& t : ui.trace) {
      if (t.kind == "display_region") break;
      items.push_back(t);
    }
    return items;
  }

  template <std::size_t N>
  void expect_layout(const Expected (&expected)[N]) {
    run_frame();
    const auto items = row_items();
    ASSERT_EQ(items.size(), N);
    const float row_top = 8.0f;
    const float row_centre = row_top + 18.0f / 2.0f;
    for (std::size_t i = 0; i < N; ++i) {
      SCOPED_TRACE(testing::Message()
                   << "item " << i << " " << items[i].kind << " " << items[i].label);
      EXPECT_EQ(items[i].kind, expected[i].kind);
      if (expected[i].label != nullptr) {
        EXPECT_EQ(items[i].label, expected[i].label);
      }
      if (expected[i].width > 0) {
        EXPECT_FLOAT_EQ(items[i].rect.width(), expected[i].width);
      }
      // Items are centred on the row's height of 18 points.
      EXPECT_FLOAT_EQ(items[i].rect.centre().y, row_centre);
      if (i == 0) {
        EXPECT_FLOAT_EQ(items[i].rect.min.x, 8.0f);
      } else if (items[i].kind == "slider_text") {
        // The value text sits beside its track, closer than separate items.
        EXPECT_FLOAT_EQ(items[i].rect.min.x, items[i - 1].rect.max.x + 4.0f);
      } else if (items[i - 1].kind == "spacer") {
        // A spacer adds its length on top of the spacing it already follows.
        EXPECT_FLOAT_EQ(items[i].rect.min.x, items[i - 1].rect.max.x);
      } else {
        EXPECT_FLOAT_EQ(items[i].rect.min.x, items[i - 1].rect.max.x + 8.0f);
      }
    }
    // The display region: 3 points below the row, at the same left edge.
    const toolkit::WidgetTrace* display = ui.find("display_region", "");
    ASSERT_NE(display, nullptr);
    EXPECT_FLOAT_EQ(display->rect.min.x, 8.0f);
    EXPECT_FLOAT_EQ(display->rect.min.y, row_top + 18.0f + 3.0f);
    EXPECT_FLOAT_EQ(display->rect.width(), 900.0f);
    EXPECT_FLOAT_EQ(display->rect.height(), 380.0f);
    // The whole row fits the default window without wrapping.
    EXPECT_LE(items.back().rect.max.x, 1040.0f - 8.0f);
  }

  void expect_histories_len(std::size_t n) {
    for (std::size_t i = 0; i < core::trace_count; ++i)
      EXPECT_EQ(samples(*plugin.histories()[i]).size(), n) << "history " << i;
  }
};

TEST_F(ControlRowTest, ScopeModeLayout) {
  expect_layout(scope_row);
}

TEST_F(ControlRowTest, WidestValueTextsStillFit) {
  plugin.params->free_gain.set_normalized(0.0f);    // -12.00 dB
  plugin.params->scrollspeed.set_normalized(1.0f);  // 1000 ms
  plugin.params->scaling.set_normalized(1.0f);      // 100 Skip
  expect_layout(scope_row);
  EXPECT_EQ(ui.find("slider_text", "-12.00 dB") != nullptr, true);
}

TEST_F(ControlRowTest, AnalyzeModeLayout) {
  set(*plugin.analyze, true);
  expect_layout(analyze_row);
}

TEST_F(ControlRowTest, CheckboxWidths) {
  run_frame();
  for (const auto& t : row_items()) {
    if (t.kind == "checkbox") {
      EXPECT_GE(t.rect.width(), 40.0f) << t.label;
    }
    if (t.kind == "checkbox" || t.kind == "compact_checkbox") {
      EXPECT_FLOAT_EQ(t.rect.height(), 18.0f);
    }
  }
  const toolkit::WidgetTrace* two = ui.find("compact_checkbox", "2");
  ASSERT_NE(two, nullptr);
  EXPECT_LT(two->rect.width(), 40.0f);
}

TEST_F(ControlRowTest, HoverTexts) {
  run_frame();
  const struct {
    const char* kind;
    const char* label;
    const char* hover;
  } cases[] = {
      {"label", "Tracewinder", editor::credit_line().c_str()},
      {"button", "Toggle Focus", "Change the drawing order of waveforms"},
      {"checkbox", "Sync", "Lock drawing to timing"},
      {"checkbox", "Alt Sync", "Try this if Sync doesn't work"},
      {"slider", "Timing", "Refresh interval when sync enabled"},
      {"checkbox", "Flip", "Flip direction of oscilloscope"},
  };
  int with_hover = 0;
  for (const auto& t : ui.trace) with_hover += !t.hover_text.empty();
  EXPECT_EQ(with_hover, static_cast<int>(std::size(cases)));
  for (const auto& c : cases) {
    const toolkit::WidgetTrace* t = ui.find(c.kind, c.label);
    ASSERT_NE(t, nullptr) << c.label;
    EXPECT_EQ(t->hover_text, c.hover) << c.label;
  }
  EXPECT_EQ(editor::credit_line(),
            "by Velmor with the Tracewinder plug-in framework and Dear ImGui");
}

TEST_F(ControlRowTest, TooltipAppearsAfterTheHoverDelay) {
  auto tooltip_shown = [] {
    ImGuiWindow* w = ImGui::FindWindowByName("##Tooltip_00");
    return w != nullptr && w->Active;
  };
  const struct {
    const char* kind;
    const char* label;
    bool has_hover_text;
  } cases[] = {{"label", "Tracewinder", true}, {"button", "Toggle Focus", true},
               {"checkbox", "Sync", true},     {"slider", "Timing", true},
               {"slider_text", "Beat", true},  // the Timing slider's text part
               {"slider", "Length", false},    {"compact_checkbox", "In", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    run_frame();
    const toolkit::WidgetTrace* t = ui.find(c.kind, c.label);
    ASSERT_NE(t, nullptr);
    ui.move_to(centre_of(*t));
    run_frame(0.1f);
    run_frame(0.1f);
    EXPECT_FALSE(tooltip_shown());
    for (int i = 0; i < 5; ++i) run_frame(0.1f);
    EXPECT_EQ(tooltip_shown(), c.has_hover_text);
    ui.move_to({500.0f, 300.0f});
    run_frame();
    run_frame();
    EXPECT_FALSE(tooltip_shown());
  }
}

struct RestartCase {
  const char* kind;
  const char* label;
  bool empties;
  bool flip_inverted;
  float at = 0.5f;  // where on the widget the click lands
};

TEST_F(ControlRowTest, WhichClicksRestartTheCapture) {
  const RestartCase cases[] = {
      {"checkbox", "Sync", true, true},          {"checkbox", "Alt Sync", true, false},
      {"checkbox", "Flip", true, true},         // by its own toggle
      {"slider", "Timing", true, false, 0.9f},  // the click moves it to "Bar"
      {"button", "Toggle Focus", false, false},  {"compact_checkbox", "In", false, false},
      {"compact_checkbox", "Sum", false, false}, {"slider", "Scale", false, false},
      {"slider", "Input Gain", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    for (bool flip_before : {false, true}) {
      set(*plugin.flip, flip_before);
      set(*plugin.sync, false);
      set(*plugin.alt_sync, false);
      plugin.params->sync_timing.set_normalized(0.0f);
      fill_histories(plugin, 20);
      click_widget(c.kind, c.label, c.at);
      expect_histories_len(c.empties ? 0 : 20);
      EXPECT_EQ(read(*plugin.flip), c.flip_inverted ? !flip_before : flip_before);
    }
  }
}

TEST_F(ControlRowTest, TwoSyncClicksLeaveFlipAsItWas) {
  set(*plugin.flip, true);
  click_widget("checkbox", "Sync");
  EXPECT_TRUE(read(*plugin.sync));
  EXPECT_FALSE(read(*plugin.flip));
  click_widget("checkbox", "Sync");
  EXPECT_FALSE(read(*plugin.sync));
  EXPECT_TRUE(read(*plugin.flip));
}

TEST_F(ControlRowTest, TimingChangedByTheHostEmptiesNothing) {
  fill_histories(plugin, 20);
  run_frame();
  plugin.params->sync_timing.set_normalized(1.0f);
  run_frame();
  run_frame();
  expect_histories_len(20);
}

TEST_F(ControlRowTest, TimingSliderEmptiesOnlyInFramesItWrites) {
  run_frame();
  const toolkit::WidgetTrace* timing = ui.find("slider", "Timing");
  ASSERT_NE(timing, nullptr);
  // Hold the pointer on the "Bar" end: the first frame writes, the held frames do not.
  ui.move_to({timing->rect.max.x - 1.0f, timing->rect.centre().y});
  run_frame();
  ui.press();
  run_frame();
  EXPECT_EQ(plugin.params->sync_timing.value(), 1);
  fill_histories(plugin, 20);
  run_frame();
  run_frame();
  ui.release();
  run_frame();
  expect_histories_len(20);
  EXPECT_EQ(writer.count(Kind::Begin), 1);
  EXPECT_EQ(writer.count(Kind::Write), 1);
  EXPECT_EQ(writer.count(Kind::End), 1);
}

struct FocusCase {
  int before;
  std::array<bool, 6> shown;  // "In", "2" ... "6"
  int after;
};

TEST_F(ControlRowTest, ToggleFocusMovesToTheNextShownTrace) {
  const FocusCase cases[] = {
      {0, {true, false, false, false, false, false}, 0},   // none of the other five shown
      {2, {false, false, false, false, false, false}, 2},  // the focused one hidden as well
      {5, {true, false, false, false, false, false}, 0},   // "6" focused, "In" shown
      {0, {true, false, true, false, false, false}, 2},    // "2" hidden, "3" shown
      {1, {true, true, true, true, true, true}, 2},
      {3, {false, true, false, true, false, false}, 1},   // wraps past a hidden "In"
      {4, {false, false, false, true, false, false}, 3},  // goes all the way round
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "focus " << c.before << " -> " << c.after);
    {
      std::lock_guard lock(plugin.focus_index->mutex);
      plugin.focus_index->value = static_cast<core::trace_index>(c.before);
    }
    const std::array<core::FlagHandle, 6> show{plugin.show_in, plugin.show_2, plugin.show_3,
                                               plugin.show_4,  plugin.show_5, plugin.show_6};
    for (std::size_t i = 0; i < 6; ++i) set(*show[i], c.shown[i]);
    // The sum switch plays no part.
    set(*plugin.show_sum, true);
    click_widget("button", "Toggle Focus");
    std::lock_guard lock(plugin.focus_index->mutex);
    EXPECT_EQ(plugin.focus_index->value, c.after);
  }
}

struct AnalyzeCase {
  int scale_before;
  float written_on;   // < 0: nothing written when switched on
  int host_scale;     // 0: the host leaves "Scale" alone while analysing
  float written_off;  // the normalised value written when switched off
  int scale_after;
};

TEST_F(ControlRowTest, AnalyzeSavesAndRestoresScale) {
  const AnalyzeCase cases[] = {
      {24, 0.0f, 0, 23.0f / 99.0f, 24},
      {1, -1.0f, 0, 0.0f, 1},
      {24, 0.0f, 50, 23.0f / 99.0f, 24},
      {2, 0.0f, 0, 1.0f / 99.0f, 2},
  };
  auto& scaling = plugin.params->scaling;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "Scale " << c.scale_before);
    scaling.set_normalized(scaling.plain_to_normalized(c.scale_before));
    plugin.saved_scale->store(-7);
    writer.events.clear();

    click_widget("compact_checkbox", "Analyze");
    EXPECT_TRUE(read(*plugin.analyze));
    EXPECT_EQ(plugin.saved_scale->load(), c.scale_before);
    if (c.written_on < 0) {
      EXPECT_TRUE(writer.events.empty());
      EXPECT_EQ(scaling.value(), c.scale_before);
    } else {
      ASSERT_EQ(writer.events.size(), 1u);
      EXPECT_EQ(writer.events[0].kind, Kind::Write);
      EXPECT_EQ(writer.events[0].id, "scaling");
      EXPECT_FLOAT_EQ(writer.events[0].value, c.written_on);
      EXPECT_EQ(scaling.value(), 1);
    }
    // The next frame shows the Analyze layout.
    run_frame();
    EXPECT_EQ(ui.find("slider", "Scale"), nullptr);
    EXPECT_NE(ui.find("slider", "Length"), nullptr);

    if (c.host_scale != 0) scaling.set_normalized(scaling.plain_to_normalized(c.host_scale));
    writer.events.clear();
    click_widget("compact_checkbox", "Analyze");
    EXPECT_FALSE(read(*plugin.analyze));
    ASSERT_EQ(writer.events.size(), 1u);  // one value change, no gesture
    EXPECT_EQ(writer.events[0].kind, Kind::Write);
    EXPECT_EQ(writer.events[0].id, "scaling");
    EXPECT_FLOAT_EQ(writer.events[0].value, c.written_off);
    EXPECT_EQ(scaling.value(), c.scale_after);
  }
}

TEST_F(ControlRowTest, TraceSwitchesToggleTheirFlags) {
  const struct {
    const char* label;
    core::FlagHandle flag;
  } cases[] = {{"In", plugin.show_in},  {"2", plugin.show_2}, {"3", plugin.show_3},
               {"4", plugin.show_4},    {"5", plugin.show_5}, {"6", plugin.show_6},
               {"Sum", plugin.show_sum}};
  for (const auto& c : cases) {
    const bool before = read(*c.flag);
    click_widget("compact_checkbox", c.label);
    EXPECT_EQ(read(*c.flag), !before) << c.label;
  }
  EXPECT_FALSE(read(*plugin.analyze));
}

// The keyboard: Tab and Shift+Tab move the focus through the row's interactive widgets, the
// focused one shows the active look, and Space or Enter act on it as a click does.
class ControlRowKeyboardTest : public ControlRowTest {
 protected:
  // Taps `key` for one frame (with Shift held when asked), then runs a frame that shows the
  // outcome.
  void press(int key, bool shift = false) {
    ui.io().KeyShift = shift;
    ui.tap(key);
    run_frame();
    ui.io().KeyShift = false;
    run_frame();
  }

  // The row's widgets painted in the active look (pressed or keyboard-focused): a button or a
  // box filled #373737, or a slider track framed in orange (its value fill, in the same orange,
  // stays inside the track).
  std::vector<std::string> painted_active() {
    const ImU32 active_fill = toolkit::to_imgui(toolkit::opaque(0x373737));
    const ImU32 orange = toolkit::to_imgui(toolkit::opaque(0xef7b45));
    const ImDrawList& list = *ImGui::FindWindowByName("##central_panel")->DrawList;
    std::vector<std::string> out;
    for (const auto& t : row_items()) {
      const bool slider = t.kind == "slider";
      if (!slider && t.kind != "button" && t.kind != "checkbox" && t.kind != "compact_checkbox")
        continue;
      const toolkit::Rect near = t.rect.expanded(2.5f);
      const toolkit::Rect inside = t.rect.expanded(0.75f);
      bool active = false;
      for (const ImDrawVert& v : list.VtxBuffer) {
        const bool in_near = v.pos.x >= near.min.x && v.pos.x <= near.max.x &&
                             v.pos.y >= near.min.y && v.pos.y <= near.max.y;
        const bool in_inside = v.pos.x >= inside.min.x && v.pos.x <= inside.max.x &&
                               v.pos.y >= inside.min.y && v.pos.y <= inside.max.y;
        if (slider ? (v.col == orange && in_near && !in_inside) : (v.col == active_fill && in_near))
          active = true;
      }
      if (active) out.push_back(t.label);
    }
    return out;
  }
  std::string focused() {
    const auto active = painted_active();
    EXPECT_LE(active.size(), 1u);
    return active.empty() ? "" : active.front();
  }
  // Tabs forward until `label` has the focus.
  void tab_to(const std::string& label) {
    run_frame();
    for (int i = 0; i < 20 && focused() != label; ++i) press(key_tab);
    ASSERT_EQ(focused(), label);
  }
};

TEST_F(ControlRowKeyboardTest, TabAndShiftTabWalkTheRow) {
  const struct {
    bool analyze;
    std::vector<std::string> order;
  } cases[] = {
      {false,
       {"Input Gain", "Length", "Scale", "Toggle Focus", "Sync", "Alt Sync", "Timing", "Flip", "In",
        "2", "3", "4", "5", "6", "Sum", "Analyze"}},
      {true, {"Input Gain", "Length", "Toggle Focus", "In", "2", "3", "4", "5", "6", "Analyze"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.analyze ? "Analyze mode" : "scope mode");
    set(*plugin.analyze, c.analyze);
    ui.move_to({500.0f, 300.0f});
    press(ui.io().KeyMap[ImGuiKey_Escape]);  // no focus shown
    EXPECT_EQ(focused(), "");
    for (const std::string& label : c.order) {
      press(key_tab);
      EXPECT_EQ(focused(), label);
    }
    press(key_tab);  // round to the first again
    EXPECT_EQ(focused(), c.order.front());
    for (auto it = c.order.rbegin(); it != c.order.rend(); ++it) {
      press(key_tab, true);
      EXPECT_EQ(focused(), *it);
    }
  }
}

TEST_F(ControlRowKeyboardTest, SpaceOrEnterActOnTheFocusedWidget) {
  const struct {
    const char* label;
    int key;
    core::FlagHandle flag;  // toggled, or null
    bool empties;
    bool flip_inverted;
  } cases[] = {
      {"Sync", key_space, plugin.sync, true, true},
      {"Alt Sync", key_enter, plugin.alt_sync, true, false},
      {"Flip", key_space, plugin.flip, true, false},
      {"In", key_enter, plugin.show_in, false, false},
      {"Sum", key_space, plugin.show_sum, false, false},
      {"Input Gain", key_space, nullptr, false, false},  // a slider is dragged or typed into
      {"Timing", key_enter, nullptr, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.label << (c.key == key_space ? " Space" : " Enter"));
    set(*plugin.flip, false);
    fill_histories(plugin, 20);
    writer.events.clear();
    const bool before = c.flag ? read(*c.flag) : false;
    tab_to(c.label);
    fill_histories(plugin, 20);
    press(c.key);
    if (c.flag) {
      EXPECT_EQ(read(*c.flag), !before);
    }
    const bool flip = c.flag == plugin.flip ? !before : c.flip_inverted;
    EXPECT_EQ(read(*plugin.flip), flip);
    expect_histories_len(c.empties ? 0 : 20);
    EXPECT_TRUE(writer.events.empty());
    // The focus stays; a second press acts again.
    EXPECT_EQ(focused(), c.label);
    press(c.key);
    if (c.flag) {
      EXPECT_EQ(read(*c.flag), before);
    }
  }
}

TEST_F(ControlRowKeyboardTest, ToggleFocusAndAnalyzeByKey) {
  for (int key : {key_space, key_enter}) {
    SCOPED_TRACE(key == key_space ? "Space" : "Enter");
    {
      std::lock_guard lock(plugin.focus_index->mutex);
      plugin.focus_index->value = 0;
    }
    set(*plugin.show_2, true);
    tab_to("Toggle Focus");
    press(key);
    {
      std::lock_guard lock(plugin.focus_index->mutex);
      EXPECT_EQ(int(plugin.focus_index->value), 1);
    }
    // "Analyze" on saves "Scale" and writes 1; the switch keeps the focus in the new layout.
    tab_to("Analyze");
    press(key);
    EXPECT_TRUE(read(*plugin.analyze));
    EXPECT_EQ(plugin.saved_scale->load(), 24);
    EXPECT_EQ(plugin.params->scaling.value(), 1);
    EXPECT_EQ(ui.find("slider", "Scale"), nullptr);
    EXPECT_EQ(focused(), "Analyze");
    press(key);
    EXPECT_FALSE(read(*plugin.analyze));
    EXPECT_EQ(plugin.params->scaling.value(), 24);
  }
}

// A pointer click shows no keyboard focus; the next Tab starts at the first widget.
TEST_F(ControlRowKeyboardTest, AClickShowsNoFocus) {
  tab_to("Alt Sync");
  click_widget("checkbox", "Flip");
  EXPECT_TRUE(read(*plugin.flip));
  ui.move_to({500.0f, 300.0f});
  run_frame();
  EXPECT_EQ(focused(), "");
  press(key_tab);
  EXPECT_EQ(focused(), "Input Gain");
}

// Typing into a slider's value field keeps the keyboard: arrows, Tab and Space stay in the
// field (Space types a blank), and Enter commits the value without acting on anything else.
TEST_F(ControlRowKeyboardTest, TypingIntoASliderKeepsTheKeyboard) {
  run_frame();
  const toolkit::WidgetTrace* scale_text = ui.find("slider_text", "24 Skip");
  ASSERT_NE(scale_text, nullptr);
  ui.click(centre_of(*scale_text), body());
  ASSERT_TRUE(ImGui::TempInputIsActive(ImGui::GetActiveID()));
  ui.type("50");
  run_frame();
  for (int key : {key_up, key_down, key_left, key_right, key_tab, key_space}) {
    SCOPED_TRACE(key);
    ui.tap(key);
    if (key == key_space) ui.type(" ");
    run_frame();
    run_frame();
    EXPECT_TRUE(ImGui::TempInputIsActive(ImGui::GetActiveID()));
  }
  ui.type("Skip");
  run_frame();
  press(key_enter);
  EXPECT_EQ(plugin.params->scaling.value(), 50);
  EXPECT_EQ(writer.count(Kind::Write), 1);
  EXPECT_FALSE(read(*plugin.sync));
  EXPECT_EQ(focused(), "");
}

// Ctrl+Tab moves no focus, and Dear ImGui's switcher between windows (a dimmed screen with a
// list of windows) does not show: the frame paints the panel alone.
TEST_F(ControlRowKeyboardTest, CtrlTabShowsNoWindowSwitcher) {
  tab_to("Length");
  ui.io().KeyCtrl = true;
  ui.tap(key_tab);
  for (int i = 0; i < 10; ++i) {
    run_frame(0.1f);
    EXPECT_EQ(ImGui::GetDrawData()->CmdListsCount, 1) << "frame " << i;
  }
  ui.io().KeyCtrl = false;
  run_frame();
  EXPECT_EQ(focused(), "Length");
}

}  // namespace
}  // namespace tw::test
