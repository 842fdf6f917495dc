// The spectrum view.
#include "editor/spectrum.h"

#include <cmath>
#include <mutex>

#include "editor/scope_plot.h"

namespace tw::editor {

ComplexBuffer to_complex_input(const core::SampleHistory& history) {
  ComplexBuffer buffer;
  buffer.reserve(history.size());
  const auto runs = history.runs();
  for (std::size_t i = 0; i < runs.first_size; ++i) buffer.emplace_back(runs.first[i], 0.0f);
  for (std::size_t i = 0; i < runs.second_size; ++i) buffer.emplace_back(runs.second[i], 0.0f);
  return buffer;
}

std::vector<float> spectrum_bins(std::span<const std::complex<float>> transformed) {
  std::vector<float> bins;
  bins.reserve(transformed.size());
  // hypot: no overflow or underflow in the squares
  for (const auto& x : transformed) bins.push_back(std::hypot(x.real(), x.imag()));
  return bins;
}

std::vector<float> bin_freqs(const std::atomic<float>& sample_rate, std::size_t n) {
  std::vector<float> freqs;
  freqs.reserve(n / 2);
  const auto size = static_cast<float>(n);
  for (std::size_t i = 0; i < n / 2; ++i) {
    const float rate = sample_rate.load(std::memory_order_relaxed);
    freqs.push_back(rate * static_cast<float>(i) / size);
  }
  return freqs;
}

toolkit::Pos2 spectrum_point(float freq, float magnitude) {
  // A frequency that is not a number takes the second form.
  const float ratio = freq < tilt_reference ? freq / tilt_reference : tilt_reference / freq;
  const float tilt = std::pow(ratio, spectrum_tilt / 20.0f);
  const float x = std::log10(freq) * spectrum_x_scale + spectrum_x_offset;
  float v = tilt * magnitude;
  if (!(v > magnitude_floor)) v = magnitude_floor;  // NaN too
  const float y = std::log10(v) * -20.0f * spectrum_y_scale + spectrum_y_offset;
  return {x, y};
}

std::vector<toolkit::Pos2> spectrum_points(std::span<const float> freqs,
                                           std::span<const float> magnitudes) {
  const std::size_t n = std::min(freqs.size(), magnitudes.size());
  std::vector<toolkit::Pos2> points;
  points.reserve(n);
  for (std::size_t i = 0; i < n; ++i) points.push_back(spectrum_point(freqs[i], magnitudes[i]));
  return points;
}

float grid_x(float freq) { return spectrum_x_scale * std::log10(freq); }

void spectrum_grid(toolkit::Painter& painter, std::vector<toolkit::Shape>& shapes) {
  for (const auto& line : major_grid_freqs) {
    const float x = grid_x(line.freq);
    shapes.push_back(toolkit::LineSegment{{x + spectrum_x_offset, grid_bottom},
                                          {x + spectrum_x_offset, grid_top},
                                          {grid_line_width, major_grid_colour}});
    painter.text({(x + grid_label_dx) + spectrum_x_offset, grid_label_y},
                 toolkit::Anchor::LeftCentre, line.label, toolkit::FontRole::MonospaceSmall,
                 major_grid_colour);
  }
  for (float f : minor_grid_freqs) {
    const float x = grid_x(f);
    shapes.push_back(toolkit::LineSegment{{x + spectrum_x_offset, grid_bottom},
                                          {x + spectrum_x_offset, grid_top},
                                          {grid_line_width, minor_grid_colour}});
  }
}

void draw_spectrum(DisplayContext& ctx, toolkit::Painter& painter) {
  std::array<std::vector<toolkit::Pos2>, core::trace_count> points;
  for (std::size_t k = 0; k < core::trace_count; ++k) {
    ComplexBuffer buffer = to_complex_input(*ctx.histories[k]);
    std::shared_ptr<framework::FftPlan> plan;
    {
      std::lock_guard lock(ctx.fft_planner.mutex);
      plan = ctx.fft_planner.value.plan_forward(buffer.size());
    }
    if (!buffer.empty()) framework::transform_in_place(*plan, buffer);
    const std::vector<float> bins = spectrum_bins(buffer);
    const std::vector<float> freqs = bin_freqs(*ctx.sample_rate, buffer.size());
    points[k] = spectrum_points(freqs, bins);
  }

  std::vector<toolkit::Shape> shapes;
  shapes.reserve(std::size(major_grid_freqs) + std::size(minor_grid_freqs) + core::trace_count);
  spectrum_grid(painter, shapes);
  {
    std::lock_guard focus(ctx.focus_index.mutex);
    for (core::trace_index t : draw_order(ctx.focus_index.value)) {
      bool shown;
      {
        std::lock_guard lock(ctx.show[t]->mutex);
        shown = ctx.show[t]->value;
      }
      if (shown) {
        shapes.push_back(toolkit::OpenPolyline{std::move(points[t]),
                                               {spectrum_line_width, ctx.palette.channels[t]}});
      }
    }
  }
  painter.add_shapes(shapes);
}

}  // namespace tw::editor
