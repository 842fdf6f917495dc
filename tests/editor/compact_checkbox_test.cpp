// The compact checkbox in headless frames: its size rule, one toggle per click, and what it
// paints in each interaction state.
#include "editor/compact_checkbox.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "editor/style.h"
#include "editor_harness.h"

namespace tw::test {
namespace {

struct Painted {
  toolkit::Response response;
  std::vector<ImDrawVert> vertices;  // what the switch added to the panel's draw list
};

class CompactCheckboxTest : public ::testing::Test {
 protected:
  // One frame with the switch in a row of the editor-styled panel, optionally at `pos`.
  Painted show(const char* label, std::optional<ImVec2> pos = std::nullopt,
               const toolkit::Style* style = nullptr) {
    Painted out;
    ui.frame([&] {
      toolkit::CentralPanel panel;
      toolkit::Style s = style ? *style : toolkit::current_style();
      if (!style) editor::editor_style(s);
      toolkit::StyleScope scope(s);
      if (pos) ImGui::SetCursorScreenPos(*pos);
      toolkit::HorizontalRow row;
      ImDrawList* list = ImGui::GetWindowDrawList();
      const int first = list->VtxBuffer.Size;
      out.response = editor::compact_checkbox(value, label);
      out.vertices.assign(list->VtxBuffer.Data + first,
                          list->VtxBuffer.Data + list->VtxBuffer.Size);
    });
    return out;
  }

  ImGuiHarness ui;
  bool value = false;
};

// The bounds of the painted vertices of one opaque colour.
std::optional<toolkit::Rect> bounds_of(const std::vector<ImDrawVert>& vs, toolkit::Colour c) {
  std::optional<toolkit::Rect> r;
  for (const ImDrawVert& v : vs) {
    if (v.col != toolkit::to_imgui(c)) continue;
    if (!r) r = toolkit::Rect{v.pos, v.pos};
    r->min = ImMin(r->min, v.pos);
    r->max = ImMax(r->max, v.pos);
  }
  return r;
}

TEST_F(CompactCheckboxTest, SizeRule) {
  toolkit::Style wide = toolkit::dark_style();
  wide.spacing.interact_size = {100.0f, 10.0f};
  toolkit::Style big_icon = toolkit::dark_style();
  big_icon.spacing.icon_width = 30.0f;
  struct Case {
    const char* label;
    const toolkit::Style* style;
    float extra_width;  // width = extra_width + text width, unless min_width binds
    float min_width;
    float height;
  } cases[] = {
      // The defaults: 14 + 4 before the text, at least 18 x 18.
      {"2", nullptr, 18.0f, 0.0f, 18.0f},
      {"In", nullptr, 18.0f, 0.0f, 18.0f},
      {"Sum", nullptr, 18.0f, 0.0f, 18.0f},
      {"Analyze", nullptr, 18.0f, 0.0f, 18.0f},
      // 0.45 of a 100-point interactive width binds; the height rises to the icon width.
      {"2", &wide, 18.0f, 45.0f, 14.0f},
      // The height never drops below the icon width.
      {"2", &big_icon, 34.0f, 0.0f, 30.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Painted p = show(c.label, std::nullopt, c.style);
    const float text = [&] {
      float w = 0;
      ui.frame([&] { w = toolkit::text_size(c.label).x; });
      return w;
    }();
    EXPECT_FLOAT_EQ(p.response.rect.width(), std::max(c.extra_width + text, c.min_width));
    EXPECT_FLOAT_EQ(p.response.rect.height(), c.height);
  }
}

TEST_F(CompactCheckboxTest, NarrowerThanTheStandardCheckbox) {
  float compact = 0;
  float standard = 0;
  bool v = false;
  ui.frame([&] {
    toolkit::CentralPanel panel;
    toolkit::HorizontalRow row;
    compact = editor::compact_checkbox(v, "2").rect.width();
    standard = toolkit::checkbox(v, "2##standard").rect.width();
  });
  EXPECT_LT(compact, 40.0f);
  EXPECT_FLOAT_EQ(standard, 40.0f);
}

TEST_F(CompactCheckboxTest, OneTogglePerClickOnBoxOrLabel) {
  for (float at : {0.1f, 0.9f}) {  // on the box, on the label
    SCOPED_TRACE(at);
    const bool before = value;
    const Painted layout = show("Analyze");
    const toolkit::Rect r = layout.response.rect;
    ui.move_to({r.min.x + at * r.width(), r.centre().y});
    ui.release();
    EXPECT_FALSE(show("Analyze").response.changed);
    ui.press();
    const Painted pressed = show("Analyze");
    EXPECT_FALSE(pressed.response.changed);
    EXPECT_EQ(value, before);
    ui.release();
    const Painted released = show("Analyze");
    EXPECT_TRUE(released.response.changed);
    EXPECT_TRUE(released.response.clicked);
    EXPECT_EQ(value, !before);
    const Painted after = show("Analyze");
    EXPECT_FALSE(after.response.changed);
    EXPECT_EQ(value, !before);
    ui.frame([] {}, 1.0f);  // no double click with the next case
  }
}

TEST_F(CompactCheckboxTest, LooksByState) {
  const toolkit::Colour mark = toolkit::opaque(0xef7b45);
  struct Case {
    const char* state;
    bool hover;
    bool press;
    toolkit::Colour fill;
    float expansion;
    toolkit::Colour foreground;
  } cases[] = {
      {"inactive", false, false, toolkit::opaque(0x3c3c3c), 0.0f, mark},
      {"hovered", true, false, toolkit::opaque(0x464646), 1.0f, toolkit::opaque(0xf0f0f0)},
      {"active", true, true, toolkit::opaque(0x373737), 1.0f, mark},
  };
  for (bool on : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.state << (on ? " on" : " off"));
      value = on;
      ui.release();
      ui.move_to({900.0f, 400.0f});
      const toolkit::Rect r = show("In").response.rect;
      if (c.hover) ui.move_to({r.max.x - 2.0f, r.centre().y});
      show("In");
      if (c.press) ui.press();
      const Painted p = show("In");
      ui.release();
      ui.move_to({900.0f, 400.0f});
      show("In");
      ui.frame([] {}, 1.0f);
      value = on;

      // The box: a 14-point square centred 7 points from the left, grown by the expansion
      // (the anti-aliased fill's inner vertices sit half a pixel inside it).
      const auto box = bounds_of(p.vertices, c.fill);
      ASSERT_TRUE(box.has_value());
      const float half = 7.0f + c.expansion;
      const ImVec2 centre{r.min.x + 7.0f, r.centre().y};
      EXPECT_NEAR(box->min.x, centre.x - half, 0.51f);
      EXPECT_NEAR(box->max.x, centre.x + half, 0.51f);
      EXPECT_NEAR(box->min.y, centre.y - half, 0.51f);
      EXPECT_NEAR(box->max.y, centre.y + half, 0.51f);
      // Mark and label in the foreground colour; the mark (left of the label) only while on.
      const auto fg = bounds_of(p.vertices, c.foreground);
      ASSERT_TRUE(fg.has_value());
      bool mark_drawn = false;
      for (const ImDrawVert& v : p.vertices) {
        // Inside the inner square (widened by the stroke), clear of the box's outline.
        const bool inner =
            std::abs(v.pos.x - centre.x) < 5.5f && std::abs(v.pos.y - centre.y) < 5.5f;
        if (v.col == toolkit::to_imgui(c.foreground) && inner) mark_drawn = true;
      }
      EXPECT_EQ(mark_drawn, on);
      // The label starts icon width + icon spacing from the left.
      EXPECT_GE(fg->max.x, r.min.x + 18.0f + 5.0f);
      // Between the box (whose outline's anti-aliased edge reaches 1 point past it, a rounded
      // corner a hair further) and the label's place, nothing in the foreground colour.
      bool label_left_of_its_place = false;
      for (const ImDrawVert& v : p.vertices) {
        if (v.col == toolkit::to_imgui(c.foreground) && v.pos.x > centre.x + half + 1.5f &&
            v.pos.x < r.min.x + 18.0f - 0.5f)
          label_left_of_its_place = true;
      }
      EXPECT_FALSE(label_left_of_its_place);
    }
  }
}

TEST_F(CompactCheckboxTest, OutsideTheVisibleAreaPaintsNothing) {
  const Painted visible = show("5");
  const Painted hidden = show("5", ImVec2(20.0f, 2000.0f));
  EXPECT_FALSE(visible.vertices.empty());
  EXPECT_TRUE(hidden.vertices.empty());
  EXPECT_FLOAT_EQ(hidden.response.rect.width(), visible.response.rect.width());
  EXPECT_FLOAT_EQ(hidden.response.rect.height(), visible.response.rect.height());
  EXPECT_FALSE(value);
}

}  // namespace
}  // namespace tw::test
