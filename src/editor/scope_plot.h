// The oscilloscope plot: the lines of the frame in focus order over the sum, and the red clip
// markers while the clip countdown runs.
#pragma once

#include <array>
#include <atomic>
#include <string>

#include "core/shared_cells.h"
#include "editor/frame.h"
#include "toolkit/colour.h"
#include "toolkit/plot.h"

namespace tw::editor {

// From the first drawn (bottom) to the last drawn (top): k−1, k−2, ..., k−6 (modulo 6), so the
// focused trace k comes last, over all others.
std::array<core::trace_index, core::trace_count> draw_order(core::trace_index focus);

// The two marker lines at +1 and −1, drawn after a clip.
inline constexpr double clip_marker_level = 1.0;
inline constexpr float clip_marker_width = 0.6f;
inline constexpr toolkit::Colour clip_marker_colour = toolkit::opaque(0xff0000);

// A formatter for every label slot: whatever it is given, the empty text.
struct EmptyLabel {
  template <class... Args>
  std::string operator()(const Args&...) const {
    return {};
  }
};
inline constexpr EmptyLabel empty_label{};

// What add_scope_lines receives for one frame.
struct ScopeLinesContext {
  PlotLine line_sum, line_6, line_5, line_4, line_3, line_2, line_in;  // moved in
  core::SharedFlag& show_sum;
  std::array<core::SharedFlag*, core::trace_count> show;  // by trace_index
  core::Locked<core::trace_index>& focus_index;
  std::atomic<float>& clip_countdown;
  PointListShelf& spare_points;  // where the point lists go back after the frame

  PlotLine& line(core::trace_index t);
};

// The plot's contents: the sum first, then the shown channel lines in draw_order, then the clip
// markers while the countdown is above 0, lowering it by one. The point lists of the lines that
// are not added go back to ctx.spare_points at once, those of the added ones once the plot has
// drawn them.
void add_scope_lines(ScopeLinesContext& ctx, toolkit::PlotItems& plot);

// Sets the plot up and shows it at the cursor with add_scope_lines as its contents.
toolkit::PlotResponse show_scope_plot(DisplayContext& ctx);

}  // namespace tw::editor
