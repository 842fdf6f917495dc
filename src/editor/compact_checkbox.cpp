// The compact checkbox: its size rule, the toggle and the drawing with the widget look.
#include "editor/compact_checkbox.h"

#include <imgui.h>

#include <algorithm>

namespace tw::editor {

ImVec2 compact_checkbox_size(ImVec2 text_size) {
  const toolkit::Spacing& sp = toolkit::current_style().spacing;
  ImVec2 size{sp.icon_width + sp.icon_spacing + text_size.x, text_size.y};
  size.x = std::max(size.x, compact_width_factor * sp.interact_size.x);
  size.y = std::max(size.y, sp.interact_size.y);
  size.x = std::max(size.x, sp.interact_size.y);
  size.y = std::max({size.y, sp.interact_size.y, sp.icon_width});
  return size;
}

toolkit::Response compact_checkbox(bool& value, std::string_view label) {
  const toolkit::Spacing& sp = toolkit::current_style().spacing;
  // The row lays out without wrapping, so the label is one line in the button text style.
  const ImVec2 text = toolkit::text_size(label, toolkit::FontRole::Body);
  const ImGuiID id = ImGui::GetID(label.data(), label.data() + label.size());
  toolkit::Response r =
      toolkit::allocate_exact_size(compact_checkbox_size(text), id, toolkit::sense_click);
  toolkit::trace_widget("compact_checkbox", label, r.rect, id);
  if (r.clicked) {
    value = !value;
    r.mark_changed();
  }
  // No widget information for screen readers: Dear ImGui has no accessibility output to take it.
  if (!ImGui::IsRectVisible(r.rect.min, r.rect.max)) return r;

  const toolkit::WidgetLook& look = toolkit::widget_look(r);
  ImDrawList& painter = *ImGui::GetWindowDrawList();
  const ImVec2 centre{r.rect.min.x + sp.icon_width * 0.5f, r.rect.centre().y};
  const float half = sp.icon_width * 0.5f;
  const toolkit::Rect box = toolkit::Rect{
      {centre.x - half, centre.y - half},
      {centre.x + half,
       centre.y + half}}.expanded(look.expansion);
  painter.AddRectFilled(box.min, box.max, toolkit::to_imgui(look.fill), look.corner_radius);
  if (look.outline.width > 0.0f && look.outline.colour.a != 0)
    painter.AddRect(box.min, box.max, toolkit::to_imgui(look.outline.colour), look.corner_radius, 0,
                    look.outline.width);
  if (value) {
    const float h = sp.icon_width_inner * 0.5f;
    const ImVec2 mark[3] = {
        {centre.x - h, centre.y}, {centre.x, centre.y + h}, {centre.x + h, centre.y - h}};
    painter.AddPolyline(mark, 3, toolkit::to_imgui(look.foreground.colour), ImDrawFlags_None,
                        look.foreground.width);
  }
  toolkit::paint_text(painter,
                      {r.rect.min.x + sp.icon_width + sp.icon_spacing, centre.y - text.y * 0.5f},
                      label, look.foreground.colour);
  return r;
}

}  // namespace tw::editor
