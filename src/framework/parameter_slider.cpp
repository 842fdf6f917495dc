// The parameter slider: pointer handling on the track, the gesture around a drag, and the
// value text with its text field.
#include "framework/parameter_slider.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace tw::framework {
namespace {

using toolkit::Rect;
using toolkit::Response;

// Stepped parameters move in whole steps, so a drag writes only when the value changes.
float snapped(const Parameter& p, float n) {
  n = std::clamp(n, 0.0f, 1.0f);
  const int32_t steps = p.step_count();
  if (steps > 0) n = std::round(n * static_cast<float>(steps)) / static_cast<float>(steps);
  return n;
}

void paint_frame(ImDrawList& painter, const Rect& frame, const toolkit::WidgetLook& look) {
  painter.AddRectFilled(frame.min, frame.max, toolkit::to_imgui(look.fill), look.corner_radius);
  if (look.outline.width > 0.0f && look.outline.colour.a != 0)
    painter.AddRect(frame.min, frame.max, toolkit::to_imgui(look.outline.colour),
                    look.corner_radius, 0, look.outline.width);
}

}  // namespace

// Where the slider's parts lie in this frame: one rectangle for the track and the value text
// beside it (the text belongs to the slider, so it sits closer than the layout's item spacing).
struct ParameterSlider::Layout {
  std::string text;  // the parameter's current text
  ImVec2 text_size;
  bool editing;  // the text field is open
  Rect whole, track, text_rect;
};

ParameterSlider::Layout ParameterSlider::lay_out(ImGuiID text_id) const {
  const toolkit::Spacing& sp = toolkit::current_style().spacing;
  Layout l;
  l.text = param_.current_text();
  l.text_size = toolkit::text_size(l.text);
  l.editing = ImGui::TempInputIsActive(text_id);
  float text_width = l.text_size.x;
  if (l.editing) text_width = std::max(text_width, sp.interact_size.x * 1.5f);
  const float gap = sp.icon_spacing;
  l.whole = toolkit::allocate_rect({width_ + gap + text_width, sp.interact_size.y});
  l.track = {l.whole.min, {l.whole.min.x + width_, l.whole.max.y}};
  l.text_rect = {{l.track.max.x + gap, l.whole.min.y}, l.whole.max};
  return l;
}

void ParameterSlider::write(float normalized) {
  normalized = snapped(param_, normalized);
  if (normalized == param_.unmodulated_normalized_value()) return;
  writer_.write_normalized(param_, normalized);
  wrote_ = true;
}

void ParameterSlider::write_in_gesture(float normalized) {
  if (snapped(param_, normalized) == param_.unmodulated_normalized_value()) return;
  writer_.begin_gesture(param_);
  write(normalized);
  writer_.end_gesture(param_);
}

void ParameterSlider::follow_pointer(const Response& track) {
  ImGuiContext& g = *GImGui;
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID gesture_key = ImGui::GetID("##gesture");
  const ImGuiID drag_key = ImGui::GetID("##drag");
  const ImGuiID fine_key = ImGui::GetID("##fine");
  const float rail_width = std::max(1.0f, width_);
  const float pointer = std::clamp((g.IO.MousePos.x - track.rect.min.x) / rail_width, 0.0f, 1.0f);
  bool in_gesture = storage->GetBool(gesture_key, false);
  bool dragging = storage->GetBool(drag_key, false);

  // A drag opens its gesture with its first actual change, so the host never sees an empty one.
  auto drag_to = [&](float n) {
    if (snapped(param_, n) == param_.unmodulated_normalized_value()) return;
    if (!in_gesture) writer_.begin_gesture(param_);
    in_gesture = true;
    write(n);
  };

  if (track.double_clicked) {
    // The first press of the double click dragged; finish that, then reset in a gesture of its
    // own. The pointer stays down, but this press does not drag.
    if (in_gesture) writer_.end_gesture(param_);
    in_gesture = false;
    dragging = false;
    write_in_gesture(param_.default_normalized());
  } else if (track.drag_started) {
    dragging = true;
    // With Shift the value moves from where it is, not to the pointer.
    const float start = g.IO.KeyShift ? param_.unmodulated_normalized_value() : pointer;
    storage->SetFloat(fine_key, start);
    drag_to(start);
  } else if (track.pointer_down && dragging) {
    float target = pointer;
    if (g.IO.KeyShift) {
      target = std::clamp(
          storage->GetFloat(fine_key, pointer) + g.IO.MouseDelta.x / rail_width * fine_factor, 0.0f,
          1.0f);
    }
    storage->SetFloat(fine_key, target);
    drag_to(target);
  }
  if (!track.pointer_down) {
    if (in_gesture) writer_.end_gesture(param_);
    in_gesture = false;
    dragging = false;
  }
  storage->SetBool(gesture_key, in_gesture);
  storage->SetBool(drag_key, dragging);
}

void ParameterSlider::paint_track(const Response& track) const {
  // A flat bar, filled up to the value in the selection colour.
  const toolkit::Style& style = toolkit::current_style();
  const toolkit::WidgetLook& look = toolkit::widget_look(track);
  ImDrawList& painter = *ImGui::GetWindowDrawList();
  const Rect& r = track.rect;
  const float radius = look.corner_radius;
  painter.AddRectFilled(r.min, r.max, toolkit::to_imgui(style.widgets.inactive.fill), radius);
  const float n = std::clamp(param_.normalized_value(), 0.0f, 1.0f);
  if (n > 0.0f) {
    painter.AddRectFilled(r.min, {r.min.x + n * width_, r.max.y},
                          toolkit::to_imgui(style.selection.fill), radius);
  }
  if (look.outline.width > 0.0f && look.outline.colour.a != 0) {
    const Rect frame = r.expanded(look.expansion);
    painter.AddRect(frame.min, frame.max, toolkit::to_imgui(look.outline.colour), radius, 0,
                    look.outline.width);
  }
}

bool ParameterSlider::value_field(const Layout& l, ImGuiID text_id) {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImRect text_bb(l.text_rect.min, l.text_rect.max);
  bool open_field = l.editing;
  bool text_hovered = false;
  if (!l.editing) {
    ImGui::ItemAdd(text_bb, text_id);
    text_hovered = ImGui::ItemHoverable(text_bb, text_id);
    if (text_hovered && g.IO.MouseClicked[0]) {
      // Opened on the press, so the field takes the click that opened it.
      ImGui::SetActiveID(text_id, window);
      ImGui::SetFocusID(text_id, window);
      ImGui::FocusWindow(window);
      open_field = true;
    }
  }
  if (open_field) {
    thread_local char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%s", l.text.c_str());
    const bool enter = ImGui::TempInputText(
        text_bb, text_id, "##text", buffer, sizeof buffer,
        ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
    // The field keeps the arrow keys: keyboard navigation must not move away from it (which
    // would close it) while a value is typed.
    if (ImGui::TempInputIsActive(text_id))
      g.ActiveIdUsingNavDirMask |= (1 << ImGuiDir_Up) | (1 << ImGuiDir_Down);
    if (enter) {
      if (auto n = param_.text_to_normalized(buffer)) write_in_gesture(*n);
    }
  } else if (ImGui::IsRectVisible(l.text_rect.min, l.text_rect.max)) {
    // Plain text at rest; hovering frames it, to show it can be clicked.
    Response as_text;
    as_text.sense = toolkit::sense_click;
    as_text.hovered = text_hovered;
    const toolkit::WidgetLook& look = toolkit::widget_look(as_text);
    ImDrawList& painter = *window->DrawList;
    if (text_hovered) paint_frame(painter, l.text_rect.expanded(look.expansion), look);
    toolkit::paint_text(painter, {l.text_rect.min.x, l.text_rect.centre().y - l.text_size.y * 0.5f},
                        l.text, look.foreground.colour);
  }
  return text_hovered;
}

Response ParameterSlider::show() {
  wrote_ = false;
  ImGui::PushID(param_.id().c_str());
  const ImGuiID track_id = ImGui::GetID("##track");
  const ImGuiID text_id = ImGui::GetID("##text");
  const Layout layout = lay_out(text_id);

  Response track = toolkit::interact(layout.track, track_id, toolkit::sense_click_and_drag);
  toolkit::trace_widget("slider", param_.name(), track.rect, track_id);
  toolkit::trace_widget("slider_text", layout.text, layout.text_rect, text_id);
  follow_pointer(track);
  if (track.visible) paint_track(track);
  const bool text_hovered = value_field(layout, text_id);
  ImGui::PopID();

  Response r = track;
  r.rect = layout.whole;
  r.hovered = track.hovered || text_hovered;
  r.changed = wrote_;
  return r;
}

}  // namespace tw::framework
