// The toolkit's widgets on top of Dear ImGui: layout (the central panel, horizontal rows with
// items centred vertically, spacers, exact-size rectangles with click or drag sensing), the
// interaction response and the widget look it selects, and the simple widgets: label, button,
// the standard checkbox and hover texts shown as tooltips.
#pragma once

#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/fonts.h"
#include "toolkit/style.h"

namespace tw::toolkit {

struct Rect {
  ImVec2 min{0.0f, 0.0f};
  ImVec2 max{0.0f, 0.0f};
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  ImVec2 centre() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
  Rect expanded(float by) const { return {{min.x - by, min.y - by}, {max.x + by, max.y + by}}; }
};

// What a reserved rectangle reacts to.
struct Sense {
  bool click = false;
  bool drag = false;
  bool interactive() const { return click || drag; }
};
inline constexpr Sense sense_hover{false, false};
inline constexpr Sense sense_click{true, false};
inline constexpr Sense sense_drag{false, true};
inline constexpr Sense sense_click_and_drag{true, true};

// The interaction of one widget in this frame.
struct Response {
  ImGuiID id = 0;
  Rect rect;
  Sense sense;
  bool visible = false;         // the rectangle is not clipped away
  bool hovered = false;         // the pointer is over it (and no other widget holds it)
  bool pointer_down = false;    // a pointer button went down on it and is still held
  bool clicked = false;         // a primary click (press and release on it) ended this frame
  bool double_clicked = false;  // the second press of a double click happened on it this frame
  bool drag_started = false;    // the primary button went down on it this frame (drag sense)
  bool drag_released = false;   // the primary button was released after holding it
  bool has_focus = false;       // keyboard focus
  bool changed = false;         // the widget changed its value this frame
  void mark_changed() { changed = true; }
};

// The size of a text laid out on one line in a font role, in points.
ImVec2 text_size(std::string_view text, FontRole role = FontRole::Body);
// Paints a text with its top-left corner at `pos`.
void paint_text(ImDrawList& painter, ImVec2 pos, std::string_view text, Colour colour,
                FontRole role = FontRole::Body);

// The width available to the current layout before it would wrap.
float available_width();
// Reserves a rectangle of exactly `size` at the next place of the current layout: in a
// horizontal row left of the last item, centred on the row's height; elsewhere at the cursor.
Rect allocate_rect(ImVec2 size);
// Reserves a rectangle and senses the pointer on it under `id`.
Response allocate_exact_size(ImVec2 size, ImGuiID id, Sense sense);
// Senses the pointer on a rectangle already reserved.
Response interact(const Rect& rect, ImGuiID id, Sense sense);

// The widget look for a response: non-interactive when it senses neither clicks nor drags,
// active while a pointer button is held on it or it has keyboard focus, hovered while the
// pointer is over it, inactive otherwise.
LookState look_state(const Response& response);
const WidgetLook& widget_look(const Response& response);

// The texts double as ids; as in ImGui, a "##" suffix is part of the id but not shown.
// A text with no styling of its own (the non-interactive foreground colour); senses hovering.
Response label(std::string_view text);
Response button(std::string_view text);
// The standard checkbox: never narrower than the style's interactive width. A primary click
// toggles `value` and marks the response changed.
Response checkbox(bool& value, std::string_view text);
// A tooltip with `text` once the pointer has rested on the widget for hover_delay seconds.
void hover_text(const Response& response, std::string_view text);
inline constexpr float hover_delay = 0.5f;
// Empty space along the current layout (on top of the normal item spacing).
void spacer(float length);

// A horizontal row, left to right, items centred vertically, no wrapping. Its initial height is
// the interactive height; it grows with taller items. While it lives, allocate_rect places into
// it; when it ends it is one item of the enclosing layout.
class HorizontalRow {
 public:
  HorizontalRow();
  ~HorizontalRow();
  HorizontalRow(const HorizontalRow&) = delete;
  HorizontalRow& operator=(const HorizontalRow&) = delete;
};

// A window over the whole display without decoration, its inner margin the style's panel margin,
// filled with the style's window fill; its layout runs top-down from the top-left corner. Its
// contents are clipped to the window only, margin included. Tab and Shift+Tab move the keyboard
// focus through its interactive widgets in layout order; Space or Enter press the focused one.
class CentralPanel {
 public:
  explicit CentralPanel(const char* id = "##central_panel");
  ~CentralPanel();
  CentralPanel(const CentralPanel&) = delete;
  CentralPanel& operator=(const CentralPanel&) = delete;

 private:
  std::optional<StyleScope> style_;
};

// Testing aid: while a sink is set, every widget of the toolkit and of the layers above records
// its kind, label and rectangle, and hover_text records its text on the widget it belongs to.
struct WidgetTrace {
  std::string kind;
  std::string label;
  Rect rect;
  ImGuiID id = 0;
  std::string hover_text;
};
void set_widget_trace(std::vector<WidgetTrace>* sink);
void trace_widget(std::string_view kind, std::string_view label, const Rect& rect, ImGuiID id);

}  // namespace tw::toolkit
