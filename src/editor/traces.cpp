// Trace colours and point lists of the oscilloscope.
#include "editor/traces.h"

#include <array>

namespace tw::editor {
namespace {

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

// Walks the history front to back: the ring's front run, then the part that wraps.
template <class F>
void walk(const core::SampleHistory& history, F&& f) {
  const auto runs = history.runs();
  for (std::size_t i = 0; i < runs.first_size; ++i) f(runs.first[i]);
  for (std::size_t i = 0; i < runs.second_size; ++i) f(runs.second[i]);
}

}  // namespace

void dim_unfocused_colours(core::Locked<core::trace_index>& focus_index, TracePalette& palette) {
  std::lock_guard lock(focus_index.mutex);
  const std::size_t k = focus_index.value;
  for (std::size_t t = 0; t < core::trace_count; ++t) {
    if (t != k) palette.channels[t] = toolkit::scale_colour_linear(palette.channels[t], dim_factor);
  }
}

PointList collect_trace_points_in(const core::SampleHistory& history, core::SharedFlag& show) {
  PointList points;
  points.reserve(history.size());
  uint64_t position = 0;
  walk(history, [&](float s) {
    const double y = read(show) ? static_cast<double>(s) : 0.0;
    points.push_back({static_cast<double>(position), y});
    ++position;
  });
  return points;
}

PointList collect_trace_points_aux(const core::SampleHistory& history, core::SharedFlag& show,
                                   SumHistory& sum) {
  PointList points;
  points.reserve(history.size());
  uint64_t position = 0;
  walk(history, [&](float s) {
    double y = 0.0;
    if (read(show)) {
      // All six histories have one length while the frame holds them; a longer one would add
      // nothing past the end of the sum.
      if (position < sum.size()) sum[position] += s;
      y = static_cast<double>(s);
    }
    points.push_back({static_cast<double>(position), y});
    ++position;
  });
  return points;
}

SumHistory sum_history(const core::SampleHistory& history_in) {
  SumHistory sum;
  sum.reserve(history_in.size());
  walk(history_in, [&](float s) { sum.push_back(s); });
  return sum;
}

PointList collect_sum_points(const SumHistory& sum) {
  PointList points;
  points.reserve(sum.size());
  uint64_t position = 0;
  for (float s : sum) {
    points.push_back({static_cast<double>(position), static_cast<double>(s)});
    ++position;
  }
  return points;
}

void build_scope_lines(DisplayContext& ctx) {
  SumHistory sum = sum_history(*ctx.histories[0]);
  TraceLineSet& lines = ctx.lines;
  const std::array<PlotLine*, core::trace_count> channel_lines{
      &lines.line_in, &lines.line_2, &lines.line_3, &lines.line_4, &lines.line_5, &lines.line_6};

  *channel_lines[0] = make_line(collect_trace_points_in(*ctx.histories[0], *ctx.show[0]),
                                ctx.palette.channels[0], width_in);
  for (std::size_t t = 1; t < core::trace_count; ++t) {
    *channel_lines[t] = make_line(collect_trace_points_aux(*ctx.histories[t], *ctx.show[t], sum),
                                  ctx.palette.channels[t], width_aux);
  }
  if (read(ctx.show_sum)) {
    lines.line_sum =
        make_line(collect_sum_points(sum),
                  toolkit::scale_colour_linear(ctx.palette.sum, dim_factor), width_sum);
  }
}

}  // namespace tw::editor
