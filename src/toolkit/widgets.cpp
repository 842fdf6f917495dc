// Layout, interaction and the simple widgets of the toolkit, on Dear ImGui's internals (item
// registration, hover and active ids, the window's draw list).
#include "toolkit/widgets.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

namespace tw::toolkit {
namespace {

struct RowState {
  ImVec2 origin;
  float next_x;
  float right;
  float height;
};

std::vector<RowState>& rows() {
  thread_local std::vector<RowState> stack;
  return stack;
}

// The widgets that take keyboard focus in each live central panel, in layout order; the
// innermost panel last.
struct TabStop {
  ImGuiID id;
  ImRect rect;
};
std::vector<std::vector<TabStop>>& panel_tab_stops() {
  thread_local std::vector<std::vector<TabStop>> stack;
  return stack;
}

// Dear ImGui 1.86 tabs between text fields only; the toolkit's widgets take the focus here, at
// the end of the panel, when Tab or Shift+Tab was pressed in this frame. Without a focus shown
// the first (or last) widget takes it. A text field or a held widget keeps the keyboard.
void tab_focus(ImGuiWindow* window, const std::vector<TabStop>& stops) {
  ImGuiContext& g = *GImGui;
  if (stops.empty() || g.ActiveId != 0 || g.IO.KeyCtrl || g.IO.KeyAlt) return;
  if (!ImGui::IsKeyPressedMap(ImGuiKey_Tab)) return;
  const auto n = static_cast<std::ptrdiff_t>(stops.size());
  const bool back = g.IO.KeyShift;
  const auto at =
      std::find_if(stops.begin(), stops.end(), [&](const TabStop& s) { return s.id == g.NavId; });
  std::ptrdiff_t next = back ? n - 1 : 0;
  if (at != stops.end() && !g.NavDisableHighlight)
    next = ((at - stops.begin()) + (back ? n - 1 : 1)) % n;
  const TabStop& stop = stops[static_cast<std::size_t>(next)];
  if (g.NavWindow != window) ImGui::FocusWindow(window);
  const ImRect relative(stop.rect.Min.x - window->Pos.x, stop.rect.Min.y - window->Pos.y,
                        stop.rect.Max.x - window->Pos.x, stop.rect.Max.y - window->Pos.y);
  ImGui::SetNavID(stop.id, ImGuiNavLayer_Main, window->DC.NavFocusScopeIdCurrent, relative);
  // Shown as keyboard focus; the pointer's hovering waits until it moves.
  g.NavDisableHighlight = false;
  g.NavDisableMouseHover = true;
}

std::vector<WidgetTrace>*& trace_sink() {
  thread_local std::vector<WidgetTrace>* sink = nullptr;
  return sink;
}

float font_points(FontRole role) {
  const TextSizes& t = current_style().text;
  switch (role) {
    case FontRole::Body:
      return t.body;
    case FontRole::Monospace:
      return t.monospace;
    case FontRole::MonospaceSmall:
      return 12.0f;
    case FontRole::Small:
      return t.small;
    case FontRole::Heading:
      return t.heading;
  }
  return t.body;
}

ImRect to_imrect(const Rect& r) {
  return {r.min, r.max};
}

// As in ImGui, a "##" suffix takes part in the id but is not shown.
std::string_view shown(std::string_view text) {
  const char* end = ImGui::FindRenderedTextEnd(text.data(), text.data() + text.size());
  return text.substr(0, static_cast<std::size_t>(end - text.data()));
}

void paint_frame(ImDrawList& painter, const Rect& r, const WidgetLook& look) {
  painter.AddRectFilled(r.min, r.max, to_imgui(look.fill), look.corner_radius);
  if (look.outline.width > 0.0f && look.outline.colour.a != 0)
    painter.AddRect(r.min, r.max, to_imgui(look.outline.colour), look.corner_radius, 0,
                    look.outline.width);
}

}  // namespace

ImVec2 text_size(std::string_view text, FontRole role) {
  ImFont* f = font(role);
  return f->CalcTextSizeA(font_points(role), FLT_MAX, 0.0f, text.data(), text.data() + text.size());
}

void paint_text(ImDrawList& painter, ImVec2 pos, std::string_view text, Colour colour,
                FontRole role) {
  painter.AddText(font(role), font_points(role), pos, to_imgui(colour), text.data(),
                  text.data() + text.size());
}

float available_width() {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const float right = window->WorkRect.Max.x;
  if (!rows().empty()) return std::max(0.0f, right - rows().back().next_x);
  return std::max(0.0f, right - window->DC.CursorPos.x);
}

Rect allocate_rect(ImVec2 size) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (!rows().empty()) {
    RowState& row = rows().back();
    if (size.y > row.height) row.height = size.y;
    const ImVec2 min{row.next_x, row.origin.y + (row.height - size.y) * 0.5f};
    const Rect r{min, {min.x + size.x, min.y + size.y}};
    row.right = std::max(row.right, r.max.x);
    row.next_x = r.max.x + current_style().spacing.item_spacing.x;
    window->DC.CursorPos = r.min;
    window->DC.CursorMaxPos = ImMax(window->DC.CursorMaxPos, r.max);
    return r;
  }
  const ImVec2 min = window->DC.CursorPos;
  ImGui::ItemSize(size);
  return {min, {min.x + size.x, min.y + size.y}};
}

Response interact(const Rect& rect, ImGuiID id, Sense sense) {
  ImGuiContext& g = *GImGui;
  Response r;
  r.id = id;
  r.rect = rect;
  r.sense = sense;
  const ImRect bb = to_imrect(rect);
  // Keyboard navigation passes over what cannot be clicked or dragged.
  r.visible = ImGui::ItemAdd(bb, id, nullptr, sense.interactive() ? 0 : ImGuiItemFlags_NoNav);
  if (sense.interactive()) {
    if (!panel_tab_stops().empty()) panel_tab_stops().back().push_back({id, bb});
    // A dragged widget follows the pointer only: Space on it would read as a press there.
    if (sense.drag && g.NavActivateDownId == id)
      g.NavActivateId = g.NavActivateDownId = g.NavActivatePressedId = 0;
    ImGuiButtonFlags flags = ImGuiButtonFlags_MouseButtonLeft;
    // Drag widgets react on the press; click widgets on press and release over them.
    flags |= sense.drag ? ImGuiButtonFlags_PressedOnClick : ImGuiButtonFlags_PressedOnClickRelease;
    bool hovered = false;
    bool held = false;
    const bool pressed = ImGui::ButtonBehavior(bb, id, &hovered, &held, flags);
    r.hovered = hovered;
    r.pointer_down = held;
    // Space presses the focused widget (through ImGui's keyboard navigation), and so does Enter.
    if (sense.click && !sense.drag) r.clicked = pressed || g.NavActivateInputId == id;
    if (sense.drag) {
      r.drag_started = pressed;
      r.drag_released = !held && g.ActiveIdPreviousFrame == id && g.IO.MouseReleased[0];
      if (sense.click) r.clicked = r.drag_released && hovered;
    }
    r.double_clicked = hovered && g.IO.MouseDoubleClicked[0];
    r.has_focus = g.NavId == id && !g.NavDisableHighlight && g.NavWindow == g.CurrentWindow;
  } else {
    r.hovered = ImGui::ItemHoverable(bb, id);
  }
  return r;
}

Response allocate_exact_size(ImVec2 size, ImGuiID id, Sense sense) {
  return interact(allocate_rect(size), id, sense);
}

LookState look_state(const Response& response) {
  if (!response.sense.interactive()) return LookState::NonInteractive;
  if (response.pointer_down || response.has_focus) return LookState::Active;
  if (response.hovered) return LookState::Hovered;
  return LookState::Inactive;
}

const WidgetLook& widget_look(const Response& response) {
  return look_of(current_style(), look_state(response));
}

Response label(std::string_view id_text) {
  const std::string_view text = shown(id_text);
  const ImGuiID id = ImGui::GetID(id_text.data(), id_text.data() + id_text.size());
  Response r = allocate_exact_size(text_size(text), id, sense_hover);
  trace_widget("label", text, r.rect, id);
  if (r.visible)
    paint_text(*ImGui::GetWindowDrawList(), r.rect.min, text,
               current_style().widgets.noninteractive.foreground.colour);
  return r;
}

Response button(std::string_view id_text) {
  const std::string_view text = shown(id_text);
  const Spacing& sp = current_style().spacing;
  const ImVec2 t = text_size(text);
  const ImVec2 size{t.x + 2.0f * sp.button_padding.x,
                    std::max(t.y + 2.0f * sp.button_padding.y, sp.interact_size.y)};
  const ImGuiID id = ImGui::GetID(id_text.data(), id_text.data() + id_text.size());
  Response r = allocate_exact_size(size, id, sense_click);
  trace_widget("button", text, r.rect, id);
  if (r.visible) {
    const WidgetLook& look = widget_look(r);
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    paint_frame(painter, r.rect.expanded(look.expansion), look);
    const ImVec2 pos{r.rect.min.x + sp.button_padding.x, r.rect.centre().y - t.y * 0.5f};
    paint_text(painter, pos, text, look.foreground.colour);
  }
  return r;
}

Response checkbox(bool& value, std::string_view id_text) {
  const std::string_view text = shown(id_text);
  const Spacing& sp = current_style().spacing;
  const ImVec2 t = text_size(text);
  ImVec2 size{sp.icon_width + sp.icon_spacing + t.x, t.y};
  size.x = std::max(size.x, sp.interact_size.x);
  size.y = std::max({size.y, sp.interact_size.y, sp.icon_width});
  const ImGuiID id = ImGui::GetID(id_text.data(), id_text.data() + id_text.size());
  Response r = allocate_exact_size(size, id, sense_click);
  trace_widget("checkbox", text, r.rect, id);
  if (r.clicked) {
    value = !value;
    r.mark_changed();
    ImGui::MarkItemEdited(id);
  }
  if (r.visible) {
    const WidgetLook& look = widget_look(r);
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    const ImVec2 c{r.rect.min.x + sp.icon_width * 0.5f, r.rect.centre().y};
    const float half = sp.icon_width * 0.5f;
    paint_frame(painter,
                Rect{{c.x - half, c.y - half}, {c.x + half, c.y + half}}.expanded(look.expansion),
                look);
    if (value) {
      const float h = sp.icon_width_inner * 0.5f;
      const ImVec2 mark[3] = {{c.x - h, c.y}, {c.x, c.y + h}, {c.x + h, c.y - h}};
      painter.AddPolyline(mark, 3, to_imgui(look.foreground.colour), ImDrawFlags_None,
                          look.foreground.width);
    }
    const ImVec2 pos{r.rect.min.x + sp.icon_width + sp.icon_spacing, c.y - t.y * 0.5f};
    paint_text(painter, pos, text, look.foreground.colour);
  }
  return r;
}

void hover_text(const Response& response, std::string_view text) {
  if (auto* sink = trace_sink()) {
    for (auto it = sink->rbegin(); it != sink->rend(); ++it) {
      if (it->id == response.id) {
        it->hover_text = std::string(text);
        break;
      }
    }
  }
  // Only one item is hovered at a time, so the hover timer is this widget's (or, for a widget
  // made of several items, the hovered part's).
  ImGuiContext& g = *GImGui;
  if (!response.hovered || g.HoveredId == 0 || g.HoveredIdTimer < hover_delay) return;
  ImGui::BeginTooltip();
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::EndTooltip();
}

void spacer(float length) {
  if (!rows().empty()) {
    RowState& row = rows().back();
    trace_widget("spacer", "",
                 {{row.next_x, row.origin.y}, {row.next_x + length, row.origin.y + row.height}}, 0);
    row.next_x += length;
    return;
  }
  ImGui::ItemSize(ImVec2(0.0f, length));
}

HorizontalRow::HorizontalRow() {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImVec2 origin = window->DC.CursorPos;
  rows().push_back({origin, origin.x, origin.x, current_style().spacing.interact_size.y});
}

HorizontalRow::~HorizontalRow() {
  const RowState row = rows().back();
  rows().pop_back();
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  window->DC.CursorPos = row.origin;
  window->DC.CurrLineSize = ImVec2(0.0f, 0.0f);
  ImGui::ItemSize(ImVec2(row.right - row.origin.x, row.height));
}

CentralPanel::CentralPanel(const char* id) {
  // With keyboard navigation on, Ctrl+Tab starts ImGui's switcher between windows, which dims
  // the screen and lists them. The panel is the only window: the switcher is ended at once.
  ImGuiContext& g = *GImGui;
  g.NavWindowingTarget = g.NavWindowingTargetAnim = nullptr;
  g.NavWindowingHighlightAlpha = 0.0f;
  style_.emplace(current_style());
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->Pos);
  ImGui::SetNextWindowSize(viewport->Size);
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                     ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings |
                                     ImGuiWindowFlags_NoBringToFrontOnFocus |
                                     ImGuiWindowFlags_NoScrollWithMouse;
  ImGui::Begin(id, nullptr, flags);
  panel_tab_stops().emplace_back();
  // ImGui clips a window's contents half its padding inside the side edges; the panel's
  // contents may reach into its margin and are cut only where the window ends.
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ImGui::PushClipRect(window->Rect().Min, window->Rect().Max, false);
}

CentralPanel::~CentralPanel() {
  tab_focus(ImGui::GetCurrentWindow(), panel_tab_stops().back());
  panel_tab_stops().pop_back();
  ImGui::PopClipRect();
  ImGui::End();
  style_.reset();
}

void set_widget_trace(std::vector<WidgetTrace>* sink) {
  trace_sink() = sink;
}

void trace_widget(std::string_view kind, std::string_view label, const Rect& rect, ImGuiID id) {
  if (auto* sink = trace_sink())
    sink->push_back({std::string(kind), std::string(label), rect, id, {}});
}

}  // namespace tw::toolkit
