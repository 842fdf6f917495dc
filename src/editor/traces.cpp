// Trace colours and point lists of the oscilloscope.
#include "editor/traces.h"

#include <array>

namespace tw::editor {
namespace {

// Locks the flag for each call, so callers in a loop take the lock once per iteration.
bool read(core::SharedFlag& flag) {
  std::lock_guard lock(flag.mutex);
  return flag.value;
}

PlotLine make_line(PointList&& points, Colour colour, float width) {
  PlotLine line;
  line.points = std::move(points);
  line.colour = colour;
  line.width = width;
  return line;
}

}  // namespace

// The palette is rewritten each frame, so this dimming never compounds. A focus value of
// trace_count or more matches no t, and dims all six colours.
void dim_unfocused_colours(core::Locked<core::trace_index>& focus_index, TracePalette& palette) {
  std::lock_guard lock(focus_index.mutex);
  const std::size_t k = focus_index.value;
  for (std::size_t t = 0; t < core::trace_count; ++t) {
    if (t != k) palette.channels[t] = toolkit::scale_colour_linear(palette.channels[t], dim_factor);
  }
}

void collect_trace_points_in(std::span<const float> history, core::SharedFlag& show,
                             PointList& points) {
  points.clear();
  points.reserve(history.size());
  // The x coordinate is the sample's index in the copy, starting at 0.
  uint64_t position = 0;
  for (float s : history) {
    const double y = read(show) ? static_cast<double>(s) : 0.0;
    points.push_back({static_cast<double>(position), y});
    ++position;
  }
}

void collect_trace_points_aux(std::span<const float> history, core::SharedFlag& show,
                              SumHistory& sum, PointList& points) {
  points.clear();
  points.reserve(history.size());
  uint64_t position = 0;
  for (float s : history) {
    double y = 0.0;
    if (read(show)) {
      // The frame copies the six histories under one holding, so they have one length; a
      // longer one would add nothing past the end of the sum.
      if (position < sum.size()) sum[position] += s;
      y = static_cast<double>(s);
    }
    points.push_back({static_cast<double>(position), y});
    ++position;
  }
}

// The sum starts from the main input whether or not "In" is shown.
void sum_history(std::span<const float> history_in, SumHistory& sum) {
  sum.assign(history_in.begin(), history_in.end());
}

void collect_sum_points(std::span<const float> sum, PointList& points) {
  points.clear();
  points.reserve(sum.size());
  uint64_t position = 0;
  for (float s : sum) {
    points.push_back({static_cast<double>(position), static_cast<double>(s)});
    ++position;
  }
}

// The auxiliary traces must be collected before the sum points, since collecting them completes
// the sum. The sum line always uses the dimmed sum colour.
void build_scope_lines(DisplayContext& ctx) {
  ScopeBuffers& buffers = ctx.buffers.scope;
  SumHistory& sum = buffers.sum;
  sum_history(ctx.histories[0], sum);
  TraceLineSet& lines = ctx.lines;
  const std::array<PlotLine*, core::trace_count> channel_lines{
      &lines.line_in, &lines.line_2, &lines.line_3, &lines.line_4, &lines.line_5, &lines.line_6};

  // An empty shelf yields a fresh list with no storage.
  PointList points = buffers.spare_points.take();
  collect_trace_points_in(ctx.histories[0], *ctx.show[0], points);
  *channel_lines[0] = make_line(std::move(points), ctx.palette.channels[0], width_in);
  for (std::size_t t = 1; t < core::trace_count; ++t) {
    points = buffers.spare_points.take();
    collect_trace_points_aux(ctx.histories[t], *ctx.show[t], sum, points);
    *channel_lines[t] = make_line(std::move(points), ctx.palette.channels[t], width_aux);
  }
  // When "Sum" is hidden, line_sum stays as the frame created it, empty.
  if (read(ctx.show_sum)) {
    points = buffers.spare_points.take();
    collect_sum_points(sum, points);
    lines.line_sum = make_line(
        std::move(points), toolkit::scale_colour_linear(ctx.palette.sum, dim_factor), width_sum);
  }
}

}  // namespace tw::editor
