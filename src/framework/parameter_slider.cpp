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

}  // namespace

void ParameterSlider::write(float normalized) {
  normalized = snapped(param_, normalized);
  if (normalized == param_.unmodulated_normalized_value()) return;
  writer_.write_normalized(param_, normalized);
  wrote_ = true;
}

Response ParameterSlider::show() {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const toolkit::Style& style = toolkit::current_style();
  const toolkit::Spacing& sp = style.spacing;
  const float height = sp.interact_size.y;
  wrote_ = false;

  ImGui::PushID(param_.id().c_str());
  const ImGuiID track_id = ImGui::GetID("##track");
  const ImGuiID text_id = ImGui::GetID("##text");
  const ImGuiID gesture_key = ImGui::GetID("##gesture");
  const ImGuiID drag_key = ImGui::GetID("##drag");
  const ImGuiID fine_key = ImGui::GetID("##fine");
  ImGuiStorage* storage = ImGui::GetStateStorage();

  // One rectangle for the track and the value text beside it; the text belongs to the slider,
  // so it sits closer than the layout's item spacing.
  const std::string text = param_.current_text();
  const ImVec2 ts = toolkit::text_size(text);
  const bool editing = ImGui::TempInputIsActive(text_id);
  float text_width = ts.x;
  if (editing) text_width = std::max(text_width, sp.interact_size.x * 1.5f);
  const float gap = sp.icon_spacing;
  const Rect whole = toolkit::allocate_rect({width_ + gap + text_width, height});
  const Rect track_rect{whole.min, {whole.min.x + width_, whole.max.y}};
  const Rect text_rect{{track_rect.max.x + gap, whole.min.y}, whole.max};

  Response track = toolkit::interact(track_rect, track_id, toolkit::sense_click_and_drag);
  toolkit::trace_widget("slider", param_.name(), track.rect, track_id);
  toolkit::trace_widget("slider_text", text, text_rect, text_id);
  const float rail_width = std::max(1.0f, width_);
  const float pointer = std::clamp((g.IO.MousePos.x - track_rect.min.x) / rail_width, 0.0f, 1.0f);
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
    if (snapped(param_, param_.default_normalized()) != param_.unmodulated_normalized_value()) {
      writer_.begin_gesture(param_);
      write(param_.default_normalized());
      writer_.end_gesture(param_);
    }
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

  if (track.visible) {
    // A flat bar, filled up to the value in the selection colour.
    const toolkit::WidgetLook& look = toolkit::widget_look(track);
    ImDrawList& painter = *window->DrawList;
    const float radius = look.corner_radius;
    painter.AddRectFilled(track_rect.min, track_rect.max,
                          toolkit::to_imgui(style.widgets.inactive.fill), radius);
    const float n = std::clamp(param_.normalized_value(), 0.0f, 1.0f);
    if (n > 0.0f) {
      painter.AddRectFilled(track_rect.min, {track_rect.min.x + n * width_, track_rect.max.y},
                            toolkit::to_imgui(style.selection.fill), radius);
    }
    if (look.outline.width > 0.0f && look.outline.colour.a != 0) {
      const Rect frame = track_rect.expanded(look.expansion);
      painter.AddRect(frame.min, frame.max, toolkit::to_imgui(look.outline.colour), radius, 0,
                      look.outline.width);
    }
  }

  // The value text, or the text field while one is open.
  const ImRect text_bb(text_rect.min, text_rect.max);
  bool open_field = editing;
  bool text_hovered = false;
  if (!editing) {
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
    std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    const bool enter = ImGui::TempInputText(
        text_bb, text_id, "##text", buffer, sizeof buffer,
        ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
    // The field keeps the arrow keys: keyboard navigation must not move away from it (which
    // would close it) while a value is typed.
    if (ImGui::TempInputIsActive(text_id))
      g.ActiveIdUsingNavDirMask |= (1 << ImGuiDir_Up) | (1 << ImGuiDir_Down);
    if (enter) {
      if (auto n = param_.text_to_normalized(buffer)) {
        if (snapped(param_, *n) != param_.unmodulated_normalized_value()) {
          writer_.begin_gesture(param_);
          write(*n);
          writer_.end_gesture(param_);
        }
      }
    }
  } else if (ImGui::IsRectVisible(text_rect.min, text_rect.max)) {
    // Plain text at rest; hovering frames it, to show it can be clicked.
    Response as_text;
    as_text.sense = toolkit::sense_click;
    as_text.hovered = text_hovered;
    const toolkit::WidgetLook& look = toolkit::widget_look(as_text);
    ImDrawList& painter = *window->DrawList;
    if (text_hovered) {
      const Rect frame = text_rect.expanded(look.expansion);
      painter.AddRectFilled(frame.min, frame.max, toolkit::to_imgui(look.fill), look.corner_radius);
      if (look.outline.width > 0.0f && look.outline.colour.a != 0)
        painter.AddRect(frame.min, frame.max, toolkit::to_imgui(look.outline.colour),
                        look.corner_radius, 0, look.outline.width);
    }
    toolkit::paint_text(painter, {text_rect.min.x, text_rect.centre().y - ts.y * 0.5f}, text,
                        look.foreground.colour);
  }
  ImGui::PopID();

  Response r = track;
  r.rect = whole;
  r.hovered = track.hovered || text_hovered;
  r.changed = wrote_;
  return r;
}

}  // namespace tw::framework
