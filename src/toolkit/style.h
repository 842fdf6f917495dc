// The toolkit's visual style: the widget looks by interaction state, the selection colours, the
// spacing metrics and the text sizes, with the dark defaults. A style is a plain value: a panel
// copies the current one, changes what it wants and installs the copy with a StyleScope, which
// also maps it onto Dear ImGui's own style for the ImGui widgets drawn meanwhile.
#pragma once

#include <imgui.h>

#include "toolkit/colour.h"

namespace tw::toolkit {

// A line of a widget look: an outline or the foreground (text, marks).
struct LookStroke {
  float width = 0.0f;
  Colour colour{};
  friend bool operator==(const LookStroke&, const LookStroke&) = default;
};

// How a widget looks in one interaction state.
struct WidgetLook {
  Colour fill{};
  LookStroke outline;     // the frame around the widget's box
  LookStroke foreground;  // text, check marks, handles
  float corner_radius = 0.0f;
  float expansion = 0.0f;  // how far the widget's box grows in this state
  friend bool operator==(const WidgetLook&, const WidgetLook&) = default;
};

struct WidgetLooks {
  WidgetLook noninteractive;  // labels, separators, frames
  WidgetLook inactive;        // an interactive widget at rest
  WidgetLook hovered;
  WidgetLook active;  // pressed, dragged or keyboard-focused
  WidgetLook open;    // an open menu or drop-down
};

struct Selection {
  Colour fill{};
  LookStroke stroke;
};

// Spacing metrics, in points.
struct Spacing {
  ImVec2 item_spacing{8.0f, 3.0f};
  ImVec2 button_padding{4.0f, 1.0f};
  ImVec2 interact_size{40.0f, 18.0f};  // the minimum size of interactive widgets
  float icon_width = 14.0f;            // the box of a checkbox
  float icon_width_inner = 8.0f;       // the check mark's square
  float icon_spacing = 4.0f;           // between a box and its label
  float panel_margin = 8.0f;           // the central panel's inner margin
};

// Text sizes in points; the fonts are the embedded DejaVu faces (toolkit/fonts.h).
struct TextSizes {
  float body = 14.0f;
  float button = 14.0f;
  float small = 10.0f;
  float heading = 20.0f;
  float monospace = 14.0f;
};

struct Style {
  WidgetLooks widgets;
  Selection selection;
  Spacing spacing;
  TextSizes text;
  Colour window_fill{};  // panels and windows
  Colour tooltip_fill{};
};

// The toolkit's dark defaults.
Style dark_style();

// The style installed by the innermost live StyleScope on this thread, or the dark defaults.
const Style& current_style();

enum class LookState { NonInteractive, Inactive, Hovered, Active, Open };
const WidgetLook& look_of(const Style& style, LookState state);

// Installs a style until destroyed: for the toolkit's widgets and, mapped, for Dear ImGui's.
// Scopes nest and must end in reverse order, inside the ImGui window they began in (or, for a
// scope around Begin, after End).
class StyleScope {
 public:
  explicit StyleScope(const Style& style);
  ~StyleScope();
  StyleScope(const StyleScope&) = delete;
  StyleScope& operator=(const StyleScope&) = delete;

 private:
  Style style_;  // a copy, so the caller's value may change or go
  int colours_ = 0;
  int vars_ = 0;
};

ImVec4 to_imvec4(Colour c);

}  // namespace tw::toolkit
