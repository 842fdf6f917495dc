// The control row at the top of the editor window: title, parameter sliders, the focus button,
// the sync and flip switches and the trace switches, with what their clicks imply.
#pragma once

#include <string>

#include "editor/frame.h"

namespace tw::editor {

// The title's hover text: the plug-in's maker, then the framework and the GUI toolkit that the
// editor is built on.
const std::string& credit_line();

// Lays out the row's widgets in the current horizontal row. Runs with no history lock held (a
// click that restarts the capture sets ctx.restart instead); takes every other lock singly
// (focus_cycle holds focus_index around one show switch at a time).
void draw_control_row(ControlRowContext& ctx);

// The contents of the frame's vertical group: one horizontal row (left to right, items centred
// vertically, no wrapping, initially the interactive height) holding draw_control_row.
void control_row_group(ControlRowContext& ctx);

// Moves the focus to the next shown channel trace after the focused one, if any.
void focus_cycle(ControlRowContext& ctx);

}  // namespace tw::editor
