// The editor's colours: orange text and marks, a cyan frame outline, a dark grey panel.
#include "editor/style.h"

namespace tw::editor {

void editor_style(toolkit::Style& style) {
  using toolkit::opaque;
  constexpr toolkit::Colour orange = opaque(0xef7b45);
  toolkit::WidgetLooks& w = style.widgets;
  w.noninteractive.fill = opaque(0x282828);
  w.noninteractive.outline.colour = opaque(0x0eb1d2);
  w.noninteractive.foreground.colour = orange;
  w.inactive.fill = opaque(0x3c3c3c);
  // Only the colour: the width stays as it is (0 by default, so no outline shows).
  w.inactive.outline.colour = orange;
  w.inactive.foreground.colour = orange;
  w.active.outline.colour = orange;
  w.active.foreground.colour = orange;
  w.open.foreground.colour = orange;
  style.selection.fill = orange;
}

}  // namespace tw::editor
