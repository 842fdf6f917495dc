// The dark default style and its mapping onto Dear ImGui's style.
#include "toolkit/style.h"

#include <vector>

namespace tw::toolkit {
namespace {

// The styles of the live scopes on this thread, innermost last. GUI code only.
std::vector<const Style*>& scope_stack() {
  // One stack per thread. StyleScope pushes the address of its own copy and pops it when it ends,
  // so each entry stays valid while it is on the stack.
  thread_local std::vector<const Style*> stack;
  return stack;
}

}  // namespace

// Each look lists fill, outline, foreground, corner radius and expansion in field order; only
// hovered and active grow the widget's box, by one point.
Style dark_style() {
  Style s;
  s.widgets.noninteractive = {
      opaque(0x1b1b1b), {1.0f, opaque(0x3c3c3c)}, {1.0f, opaque(0x8c8c8c)}, 2.0f, 0.0f};
  s.widgets.inactive = {opaque(0x3c3c3c), {0.0f, Colour{}}, {1.0f, opaque(0xb4b4b4)}, 2.0f, 0.0f};
  s.widgets.hovered = {
      opaque(0x464646), {1.0f, opaque(0x969696)}, {1.5f, opaque(0xf0f0f0)}, 3.0f, 1.0f};
  s.widgets.active = {
      opaque(0x373737), {1.0f, opaque(0xffffff)}, {2.0f, opaque(0xffffff)}, 2.0f, 1.0f};
  s.widgets.open = {
      opaque(0x1b1b1b), {1.0f, opaque(0x3c3c3c)}, {1.0f, opaque(0xd2d2d2)}, 2.0f, 0.0f};
  s.selection = {opaque(0x005c80), {1.0f, opaque(0xc0deff)}};
  s.window_fill = opaque(0x1b1b1b);
  s.tooltip_fill = opaque(0x1b1b1b);
  return s;
}

const Style& current_style() {
  // Built once, on the first call; the reference returned stays valid for the rest of the program.
  static const Style defaults = dark_style();
  const auto& stack = scope_stack();
  // A scope's style is valid only until that scope ends, so callers should not keep this reference
  // past it.
  return stack.empty() ? defaults : *stack.back();
}

const WidgetLook& look_of(const Style& style, LookState state) {
  switch (state) {
    case LookState::NonInteractive:
      return style.widgets.noninteractive;
    case LookState::Inactive:
      return style.widgets.inactive;
    case LookState::Hovered:
      return style.widgets.hovered;
    case LookState::Active:
      return style.widgets.active;
    case LookState::Open:
      return style.widgets.open;
  }
  // Reached only for a value outside the enumerators; it falls back to the resting look.
  return style.widgets.inactive;
}

ImVec4 to_imvec4(Colour c) {
  // Maps each 0 to 255 channel onto 0 to 1, so 255 gives 1.0 and 51 gives 0.2; the colour is
  // passed on unchanged otherwise.
  return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

StyleScope::StyleScope(const Style& installed) : style_(installed) {
  // Points at the member copy, not the argument, so the caller's style may change or go while the
  // scope is live.
  scope_stack().push_back(&style_);
  const Style& style = style_;

  const WidgetLooks& w = style.widgets;
  // Each push is counted so the destructor pops exactly as many as were pushed.
  auto colour = [this](ImGuiCol idx, Colour c) {
    ImGui::PushStyleColor(idx, to_imvec4(c));
    ++colours_;
  };
  colour(ImGuiCol_Text, w.noninteractive.foreground.colour);
  colour(ImGuiCol_TextDisabled, w.noninteractive.foreground.colour);
  colour(ImGuiCol_WindowBg, style.window_fill);
  colour(ImGuiCol_ChildBg, Colour{});
  colour(ImGuiCol_PopupBg, style.tooltip_fill);
  colour(ImGuiCol_Border, w.noninteractive.outline.colour);
  colour(ImGuiCol_BorderShadow, Colour{});
  colour(ImGuiCol_FrameBg, w.inactive.fill);
  colour(ImGuiCol_FrameBgHovered, w.hovered.fill);
  colour(ImGuiCol_FrameBgActive, w.active.fill);
  colour(ImGuiCol_Button, w.inactive.fill);
  colour(ImGuiCol_ButtonHovered, w.hovered.fill);
  colour(ImGuiCol_ButtonActive, w.active.fill);
  colour(ImGuiCol_CheckMark, w.inactive.foreground.colour);
  colour(ImGuiCol_SliderGrab, w.inactive.foreground.colour);
  colour(ImGuiCol_SliderGrabActive, w.active.foreground.colour);
  colour(ImGuiCol_Separator, w.noninteractive.outline.colour);
  // Selected text keeps its own colour readable over the selection fill.
  Colour selected = style.selection.fill;
  // An alpha of 110 out of 255 leaves the fill at about 43% opacity.
  selected.a = 110;
  colour(ImGuiCol_TextSelectedBg, selected);
  colour(ImGuiCol_NavHighlight, w.active.outline.colour);

  // Generic, so both the float and the ImVec2 overloads of PushStyleVar are reached.
  auto var = [this](ImGuiStyleVar idx, auto value) {
    ImGui::PushStyleVar(idx, value);
    ++vars_;
  };
  const Spacing& sp = style.spacing;
  var(ImGuiStyleVar_WindowPadding, ImVec2(sp.panel_margin, sp.panel_margin));
  var(ImGuiStyleVar_WindowRounding, 0.0f);
  var(ImGuiStyleVar_WindowBorderSize, 0.0f);
  var(ImGuiStyleVar_ItemSpacing, sp.item_spacing);
  var(ImGuiStyleVar_ItemInnerSpacing, ImVec2(sp.icon_spacing, sp.item_spacing.y));
  var(ImGuiStyleVar_FramePadding, sp.button_padding);
  var(ImGuiStyleVar_FrameRounding, w.inactive.corner_radius);
  var(ImGuiStyleVar_FrameBorderSize, w.inactive.outline.width);
  var(ImGuiStyleVar_PopupRounding, w.noninteractive.corner_radius);
  var(ImGuiStyleVar_PopupBorderSize, w.noninteractive.outline.width);
}

StyleScope::~StyleScope() {
  // Colours and variables sit on separate ImGui stacks, so the order of these two pops does not
  // matter; the scope leaves this thread's stack last.
  ImGui::PopStyleVar(vars_);
  ImGui::PopStyleColor(colours_);
  scope_stack().pop_back();
}

}  // namespace tw::toolkit
