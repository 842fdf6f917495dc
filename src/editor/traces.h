// The oscilloscope's traces: the focus dimming of the trace colours, and the point lists of the
// six channel traces and of the sum, built from the locked histories every frame.
#pragma once

#include <vector>

#include "core/shared_cells.h"
#include "editor/frame.h"
#include "toolkit/plot_line.h"

namespace tw::editor {

inline constexpr float dim_factor = 0.25f;

// Line widths in points.
inline constexpr float width_in = 1.1f;
inline constexpr float width_aux = 1.0f;  // "2" to "6"
inline constexpr float width_sum = 0.9f;

using PointList = std::vector<toolkit::PlotPoint>;
// The frame-local sum of the main input and the shown auxiliary traces.
using SumHistory = std::vector<float>;

// Scales the five channel colours other than the focused one by dim_factor in linear light,
// under the focus_index lock. The "Sum" entry is left alone.
void dim_unfocused_colours(core::Locked<core::trace_index>& focus_index, TracePalette& palette);

// A copy of the main input's samples, front to back.
SumHistory sum_history(const core::SampleHistory& history_in);

// One point per sample, [position, sample] while `show` is on and [position, 0] while it is
// off; the flag is read under its lock once per sample.
PointList collect_trace_points_in(const core::SampleHistory& history, core::SharedFlag& show);
// The same for "2" to "6"; each shown sample is also added into `sum` at its position.
PointList collect_trace_points_aux(const core::SampleHistory& history, core::SharedFlag& show,
                                   SumHistory& sum);
PointList collect_sum_points(const SumHistory& sum);

// Fills the six channel lines and, while "Sum" is shown, the sum line of ctx.lines.
void build_scope_lines(DisplayContext& ctx);

}  // namespace tw::editor
