// The spectrum view.
#include "editor/spectrum.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "editor/scope_plot.h"

namespace tw::editor {

// Clears the buffer and reserves the history's length, so a buffer reused from frame to frame
// keeps its storage. An empty history leaves it empty, and draw_spectrum then skips the transform.
void to_complex_input(std::span<const float> history, ComplexBuffer& buffer) {
  buffer.clear();
  buffer.reserve(history.size());
  for (float s : history) buffer.emplace_back(s, 0.0f);
}

void spectrum_bins(std::span<const std::complex<float>> transformed, std::vector<float>& bins,
                   std::size_t count) {
  // A count past the end takes the whole buffer, which is how the default SIZE_MAX works. For
  // example, 1024 transformed values with count 512 leave bins 0 to 511.
  transformed = transformed.first(std::min(count, transformed.size()));
  bins.clear();
  bins.reserve(transformed.size());
  // The hypotenuse of two floats, formed in double: no overflow or underflow in the squares,
  // and the square root rounded once to float, as a single-precision hypot does.
  for (const auto& x : transformed) {
    const double re = x.real(), im = x.imag();
    bins.push_back(static_cast<float>(std::sqrt(re * re + im * im)));
  }
}

// Gives n/2 frequencies, rounded down, so n of 0 or 1 gives none. For example, a rate of 48000
// with n = 1024 gives 0, 46.875, 93.75, ... Hz. The list is cleared and refilled in the caller's
// storage.
void bin_freqs(const std::atomic<float>& sample_rate, std::size_t n, std::vector<float>& freqs) {
  freqs.clear();
  freqs.reserve(n / 2);
  const auto size = static_cast<float>(n);
  for (std::size_t i = 0; i < n / 2; ++i) {
    const float rate = sample_rate.load(std::memory_order_relaxed);
    freqs.push_back(rate * static_cast<float>(i) / size);
  }
}

namespace {

// Both branches give a ratio of at most 1, so the tilt falls on either side of 1000 Hz. With
// exponent 12/20 = 0.6, 100 Hz gives 0.1^0.6 ≈ 0.251, and so does 10000 Hz.
float tilt_of(float freq) {
  // A frequency that is not a number takes the second form.
  const float ratio = freq < tilt_reference ? freq / tilt_reference : tilt_reference / freq;
  return std::pow(ratio, spectrum_tilt / 20.0f);
}

// 285 units per decade, shifted by −220. For example, 10 Hz maps to 65 and 1000 Hz maps to 635.
float x_of(float freq) {
  return std::log10(freq) * spectrum_x_scale + spectrum_x_offset;
}

// Each 20 dB moves y by 55 units, and a larger magnitude gives a smaller y. A tilted magnitude of
// 1 gives 220. The floor of 1e-5 is −100 dB, which gives 100 × 2.75 + 220 = 495.
float y_of(float tilt, float magnitude) {
  float v = tilt * magnitude;
  // A comparison with NaN is false, so the negated test also sends NaN to the floor.
  if (!(v > magnitude_floor)) v = magnitude_floor;  // NaN too
  return std::log10(v) * -20.0f * spectrum_y_scale + spectrum_y_offset;
}

}  // namespace

// The first history of a frame usually finds the frequencies unchanged. The other five share its
// length and rate, so they only compare. The x size check forces a recompute when x and tilt no
// longer match freqs.
void BinAxis::update(std::span<const float> f) {
  if (std::equal(f.begin(), f.end(), freqs.begin(), freqs.end()) && x.size() == freqs.size())
    return;
  freqs.assign(f.begin(), f.end());
  x.resize(freqs.size());
  tilt.resize(freqs.size());
  for (std::size_t i = 0; i < freqs.size(); ++i) {
    x[i] = x_of(freqs[i]);
    tilt[i] = tilt_of(freqs[i]);
  }
}

toolkit::Pos2 spectrum_point(float freq, float magnitude) {
  return {x_of(freq), y_of(tilt_of(freq), magnitude)};
}

// Reuses the caller's points storage. Any extra entries on the longer side are dropped.
void spectrum_points(const BinAxis& axis, std::span<const float> magnitudes,
                     std::vector<toolkit::Pos2>& points) {
  const std::size_t n = std::min(axis.freqs.size(), magnitudes.size());
  points.clear();
  points.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    points.push_back({axis.x[i], y_of(axis.tilt[i], magnitudes[i])});
}

// Callers add spectrum_x_offset themselves.
float grid_x(float freq) {
  return spectrum_x_scale * std::log10(freq);
}

// Labels go to the painter at once. The lines only go out with the batch add_shapes in
// draw_spectrum. Each label starts 2 units right of its line, anchored left-centre.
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

// Each trace is converted, transformed, reduced to magnitudes of its lower half and mapped to
// points in b.points[k]. The grid is then batched, followed by the shown traces in draw_order, so
// the focused trace is painted last.
void draw_spectrum(DisplayContext& ctx, toolkit::Painter& painter) {
  SpectrumBuffers& b = ctx.buffers.spectrum;
  for (std::size_t k = 0; k < core::trace_count; ++k) {
    to_complex_input(ctx.histories[k], b.transform);
    std::shared_ptr<framework::FftPlan> plan;
    {
      std::lock_guard lock(ctx.fft_planner.mutex);
      // The planner lock is held only to obtain the plan. The transform runs afterwards, outside
      // the lock.
      plan = ctx.fft_planner.value.plan_forward(b.transform.size());
    }
    if (!b.transform.empty()) framework::transform_in_place(*plan, b.transform);
    // Only bins below N/2 are kept, matching the bin_freqs list built next.
    spectrum_bins(b.transform, b.bins, b.transform.size() / 2);
    bin_freqs(*ctx.sample_rate, b.transform.size(), b.freqs);
    b.axis.update(b.freqs);
    spectrum_points(b.axis, b.bins, b.points[k]);
  }

  std::vector<toolkit::Shape>& shapes = b.shapes;
  shapes.clear();
  // The grid's 30 lines plus up to six polylines fit, so the pushes below do not reallocate.
  shapes.reserve(std::size(major_grid_freqs) + std::size(minor_grid_freqs) + core::trace_count);
  spectrum_grid(painter, shapes);
  // Polylines follow the grid, and the i-th of them belongs to drawn[i]. This is what lets their
  // points be moved back after painting.
  const std::size_t first_spectrum = shapes.size();
  std::array<core::trace_index, core::trace_count> drawn{};  // the trace of each polyline
  std::size_t drawn_count = 0;
  {
    // The focus lock is held across the loop, and each show lock is taken inside it. The order is
    // focus first, then show.
    std::lock_guard focus(ctx.focus_index.mutex);
    for (core::trace_index t : draw_order(ctx.focus_index.value)) {
      bool shown;
      {
        std::lock_guard lock(ctx.show[t]->mutex);
        shown = ctx.show[t]->value;
      }
      if (shown) {
        // The points are moved, not copied. Hidden traces keep theirs in b.points.
        shapes.push_back(toolkit::OpenPolyline{std::move(b.points[t]),
                                               {spectrum_line_width, ctx.palette.channels[t]}});
        drawn[drawn_count++] = t;
      }
    }
  }
  painter.add_shapes(shapes);
  // The polylines' points go back to their lists for the next frame.
  for (std::size_t i = 0; i < drawn_count; ++i) {
    b.points[drawn[i]] =
        std::move(std::get<toolkit::OpenPolyline>(shapes[first_spectrum + i]).points);
  }
}

}  // namespace tw::editor
