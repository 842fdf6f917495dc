// The oscilloscope plot.
#include "editor/scope_plot.h"

#include <mutex>

namespace tw::editor {
namespace {

bool read(core::SharedFlag& flag) {
  std::lock_guard lock(flag.mutex);
  return flag.value;
}

}  // namespace

std::array<core::trace_index, core::trace_count> draw_order(core::trace_index focus) {
  constexpr auto n = static_cast<unsigned>(core::trace_count);
  const unsigned k = focus % n;
  std::array<core::trace_index, core::trace_count> order{};
  // Row k lists k−1, k−2, ..., k−6 (mod 6): the trace below the focus first, the focus last.
  for (unsigned i = 0; i < n; ++i) order[i] = static_cast<core::trace_index>((k + n - 1 - i) % n);
  return order;
}

PlotLine& ScopeLinesContext::line(core::trace_index t) {
  switch (t) {
    case 0:
      return line_in;
    case 1:
      return line_2;
    case 2:
      return line_3;
    case 3:
      return line_4;
    case 4:
      return line_5;
    default:
      return line_6;
  }
}

void add_scope_lines(ScopeLinesContext& ctx, toolkit::PlotItems& plot) {
  PointListShelf& shelf = ctx.spare_points;
  plot.return_lines_to([&shelf](PlotLine&& line) { shelf.give_back(std::move(line.points)); });
  if (read(ctx.show_sum)) toolkit::add_plot_line(plot, std::move(ctx.line_sum));
  {
    std::lock_guard focus(ctx.focus_index.mutex);
    for (core::trace_index t : draw_order(ctx.focus_index.value)) {
      if (read(*ctx.show[t])) toolkit::add_plot_line(plot, std::move(ctx.line(t)));
    }
  }
  // A plain load and a separate store, not one read-modify-write: the audio thread only ever
  // stores 120 into the cell, and a clip that goes on stores it again.
  const float x = ctx.clip_countdown.load(std::memory_order_relaxed);
  if (x > 0.0f) {
    toolkit::add_level_line(plot, clip_marker_level, clip_marker_width, clip_marker_colour);
    toolkit::add_level_line(plot, -clip_marker_level, clip_marker_width, clip_marker_colour);
    ctx.clip_countdown.store(x - 1.0f, std::memory_order_relaxed);
  }
  // The lines that were not added are released here (the added ones moved out already); their
  // point lists serve the next frame.
  for (PlotLine* l : {&ctx.line_sum, &ctx.line_6, &ctx.line_5, &ctx.line_4, &ctx.line_3,
                      &ctx.line_2, &ctx.line_in}) {
    shelf.give_back(std::move(l->points));
    *l = PlotLine{};
  }
}

toolkit::PlotResponse show_scope_plot(DisplayContext& ctx) {
  toolkit::LinePlot plot("Oscilloscope");
  plot.show_background(false)
      .include_x(130.0)
      .include_y(-1.0)
      .include_y(1.0)
      .width(1040.0f)
      .height(480.0f)
      .center_y_axis(true)
      .allow_zoom(false)
      .allow_drag(false)
      .allow_scroll(true)
      .x_axis_formatter(empty_label)
      .label_formatter(empty_label);

  TraceLineSet& l = ctx.lines;
  ScopeLinesContext lines{
      std::move(l.line_sum), std::move(l.line_6), std::move(l.line_5),
      std::move(l.line_4),   std::move(l.line_3), std::move(l.line_2),
      std::move(l.line_in),  ctx.show_sum,        ctx.show,
      ctx.focus_index,       ctx.clip_countdown,  ctx.buffers.scope.spare_points};
  return plot.show([&lines](toolkit::PlotItems& items) { add_scope_lines(lines, items); });
}

}  // namespace tw::editor
