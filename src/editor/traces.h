// The oscilloscope's traces: the focus dimming of the trace colours, and the point lists of the
// six channel traces and of the sum, built every frame from the frame's copy of the histories.
#pragma once

#include <span>

#include "core/shared_cells.h"
#include "editor/frame.h"
#include "toolkit/plot_line.h"

namespace tw::editor {

inline constexpr float dim_factor = 0.25f;

// Line widths in points.
inline constexpr float width_in = 1.1f;
inline constexpr float width_aux = 1.0f;  // "2" to "6"
inline constexpr float width_sum = 0.9f;

// Scales the five channel colours other than the focused one by dim_factor in linear light,
// under the focus_index lock. The "Sum" entry is left alone.
void dim_unfocused_colours(core::Locked<core::trace_index>& focus_index, TracePalette& palette);

// The builders below replace the contents of the list they are given and keep its storage, so
// lists reused from frame to frame grow only with the history.

// `sum` := the main input's samples, front to back.
void sum_history(std::span<const float> history_in, SumHistory& sum);

// One point per sample, [position, sample] while `show` is on and [position, 0] while it is
// off; the flag is read under its lock once per sample.
void collect_trace_points_in(std::span<const float> history, core::SharedFlag& show,
                             PointList& points);
// The same for "2" to "6"; each shown sample is also added into `sum` at its position.
void collect_trace_points_aux(std::span<const float> history, core::SharedFlag& show,
                              SumHistory& sum, PointList& points);
void collect_sum_points(std::span<const float> sum, PointList& points);

// Fills the six channel lines and, while "Sum" is shown, the sum line of ctx.lines, with point
// lists taken from ctx.buffers.scope.spare_points.
void build_scope_lines(DisplayContext& ctx);

}  // namespace tw::editor
