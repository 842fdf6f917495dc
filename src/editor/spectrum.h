// The spectrum view: magnitude spectra of the six histories on a logarithmic frequency axis,
// tilted by 12 dB per decade about 1000 Hz, over a frequency grid with labels. It paints in
// window coordinates through the painter, not through a plot.
#pragma once

#include <atomic>
#include <complex>
#include <cstdint>
#include <span>
#include <vector>

#include "core/shared_cells.h"
#include "editor/frame.h"
#include "editor/workspace.h"
#include "toolkit/colour.h"
#include "toolkit/painter.h"

namespace tw::editor {

inline constexpr float tilt_reference = 1000.0f;
inline constexpr float spectrum_tilt = 12.0f;
inline constexpr float magnitude_floor = 1e-5f;
inline constexpr float spectrum_x_scale = 285.0f;
inline constexpr float spectrum_x_offset = -220.0f;
inline constexpr float spectrum_y_scale = 2.75f;
inline constexpr float spectrum_y_offset = 220.0f;
inline constexpr float grid_bottom = 515.0f;
inline constexpr float grid_top = 30.0f;
inline constexpr float grid_label_dx = 2.0f;
inline constexpr float grid_label_y = 510.0f;
inline constexpr float grid_line_width = 0.5f;
inline constexpr float spectrum_line_width = 1.0f;
inline constexpr toolkit::Colour major_grid_colour = toolkit::opaque(0xa0a0a0);
inline constexpr toolkit::Colour minor_grid_colour = toolkit::opaque(0x606060);

struct MajorGridLine {
  float freq;
  const char* label;
};
inline constexpr MajorGridLine major_grid_freqs[] = {
    {0.0f, "0"},       {10.0f, "10"},     {20.0f, "20"},       {50.0f, "50"},
    {100.0f, "100"},   {200.0f, "200"},   {500.0f, "500"},     {1000.0f, "1000"},
    {2000.0f, "2000"}, {5000.0f, "5000"}, {10000.0f, "10000"}, {18000.0f, "18000"}};
inline constexpr float minor_grid_freqs[] = {30,  40,  60,  70,   80,   90,   300,  400,  600,
                                             700, 800, 900, 3000, 4000, 6000, 7000, 8000, 9000};

// The builders below replace the contents of the buffer they are given and keep its storage.

// The history front to back as complex numbers with imaginary part 0.
void to_complex_input(std::span<const float> history, ComplexBuffer& buffer);
// |X[i]| for the first `count` values of the transformed buffer (all of them by default). The
// view draws bins below ⌊N/2⌋ only, so it asks for no more.
void spectrum_bins(std::span<const std::complex<float>> transformed, std::vector<float>& bins,
                   std::size_t count = SIZE_MAX);
// (rate × i) / N for i < ⌊N/2⌋, the rate loaded anew for every i.
void bin_freqs(const std::atomic<float>& sample_rate, std::size_t n, std::vector<float>& freqs);
// One bin (frequency in Hz, magnitude) to window coordinates.
toolkit::Pos2 spectrum_point(float freq, float magnitude);
// Pairs the axis's bins with the magnitudes from index 0, as many pairs as the shorter list
// holds, each mapped as spectrum_point maps it (the axis keeps x and tilt of its frequencies).
void spectrum_points(const BinAxis& axis, std::span<const float> magnitudes,
                     std::vector<toolkit::Pos2>& points);
// 285 · log10 f, the grid's x before the offset.
float grid_x(float freq);

// Paints the grid labels at once and appends the 12 major and 18 minor grid lines to `shapes`.
void spectrum_grid(toolkit::Painter& painter, std::vector<toolkit::Shape>& shapes);

// One frame of the spectrum view, built in ctx.buffers.spectrum.
void draw_spectrum(DisplayContext& ctx, toolkit::Painter& painter);

}  // namespace tw::editor
