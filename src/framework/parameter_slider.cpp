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
  const ImGuiID hold_key = ImGui::GetID("##hold");
  const ImGuiID fine_key = ImGui::GetID("##fine");
  ImGuiStorage* storage = ImGui::GetStateStorage();

  // The track.
  Response track =
      toolkit::allocate_exact_size({width_, height}, track_id, toolkit::sense_click_and_drag);
  const float radius = height / 2.5f;
  const float rail_left = track.rect.min.x + radius;
  const float rail_width = std::max(1.0f, width_ - 2.0f * radius);
  const float pointer = std::clamp((g.IO.MousePos.x - rail_left) / rail_width, 0.0f, 1.0f);
  bool in_gesture = storage->GetBool(gesture_key, false);

  if (track.double_clicked) {
    // The first press of the double click began a drag; finish it, then reset in a gesture.
    if (in_gesture) writer_.end_gesture(param_);
    in_gesture = false;
    storage->SetBool(hold_key, true);  // no dragging until the button is released
    if (snapped(param_, param_.default_normalized()) != param_.unmodulated_normalized_value()) {
      writer_.begin_gesture(param_);
      write(param_.default_normalized());
      writer_.end_gesture(param_);
    }
  } else if (track.drag_started) {
    writer_.begin_gesture(param_);
    in_gesture = true;
    storage->SetBool(hold_key, false);
    const float start = g.IO.KeyShift ? param_.unmodulated_normalized_value() : pointer;
    storage->SetFloat(fine_key, start);
    write(start);
  } else if (track.pointer_down && in_gesture && !storage->GetBool(hold_key, false)) {
    float target = pointer;
    if (g.IO.KeyShift) {
      target = std::clamp(
          storage->GetFloat(fine_key, pointer) + g.IO.MouseDelta.x / rail_width * fine_factor, 0.0f,
          1.0f);
    }
    storage->SetFloat(fine_key, target);
    write(target);
  }
  if (in_gesture && !track.pointer_down) {
    writer_.end_gesture(param_);
    in_gesture = false;
  }
  storage->SetBool(gesture_key, in_gesture);

  if (track.visible) {
    const toolkit::WidgetLook& look = toolkit::widget_look(track);
    ImDrawList& painter = *window->DrawList;
    const float cy = track.rect.centre().y;
    const float rail_half = sp.slider_rail_height * 0.5f;
    painter.AddRectFilled({track.rect.min.x, cy - rail_half}, {track.rect.max.x, cy + rail_half},
                          toolkit::to_imgui(style.widgets.inactive.fill), rail_half);
    const float n = std::clamp(param_.normalized_value(), 0.0f, 1.0f);
    const ImVec2 centre{rail_left + n * rail_width, cy};
    const float r = radius + look.expansion;
    painter.AddCircleFilled(centre, r, toolkit::to_imgui(look.fill));
    painter.AddCircle(centre, r, toolkit::to_imgui(look.foreground.colour), 0,
                      look.foreground.width);
  }

  // The value text, or the text field while one is open.
  const std::string text = param_.current_text();
  const ImVec2 ts = toolkit::text_size(text);
  const bool editing = ImGui::TempInputIsActive(text_id);
  float text_width = ts.x + 2.0f * sp.button_padding.x;
  if (editing) text_width = std::max(text_width, sp.interact_size.x * 2.0f);
  const Rect text_rect = toolkit::allocate_rect({text_width, height});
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
    Response as_text;
    as_text.sense = toolkit::sense_click;
    as_text.hovered = text_hovered;
    const toolkit::WidgetLook& look = toolkit::widget_look(as_text);
    ImDrawList& painter = *window->DrawList;
    const Rect frame = text_rect.expanded(look.expansion);
    painter.AddRectFilled(frame.min, frame.max, toolkit::to_imgui(look.fill), look.corner_radius);
    if (look.outline.width > 0.0f && look.outline.colour.a != 0)
      painter.AddRect(frame.min, frame.max, toolkit::to_imgui(look.outline.colour),
                      look.corner_radius, 0, look.outline.width);
    toolkit::paint_text(painter,
                        {text_rect.min.x + sp.button_padding.x, text_rect.centre().y - ts.y * 0.5f},
                        text, look.foreground.colour);
  }
  ImGui::PopID();

  Response r = track;
  r.rect = {track.rect.min, ImMax(track.rect.max, text_rect.max)};
  r.rect.min.y = std::min(track.rect.min.y, text_rect.min.y);
  r.hovered = track.hovered || text_hovered;
  r.changed = wrote_;
  toolkit::trace_widget("slider", param_.name(), r.rect, track_id);
  return r;
}

}  // namespace tw::framework
