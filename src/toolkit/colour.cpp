// sRGB transfer functions and colour scaling in linear light.
#include "toolkit/colour.h"

#include <algorithm>
#include <cmath>

namespace tw::toolkit {
namespace {

float srgb_to_linear(uint8_t v) {
  const float c = static_cast<float>(v) / 255.0f;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

uint8_t to_byte(float v) {
  // nearest whole number, halves upward, clamped to 0..255
  const float r = std::floor(v + 0.5f);
  if (!(r > 0.0f)) return 0;  // also NaN, which no clamp would catch
  return static_cast<uint8_t>(std::min(r, 255.0f));
}

uint8_t linear_to_srgb(float l) {
  const float c = l <= 0.0031308f ? l * 12.92f : 1.055f * std::pow(l, 1.0f / 2.4f) - 0.055f;
  return to_byte(c * 255.0f);
}

}  // namespace

Colour scale_colour_linear(Colour c, float factor) {
  return {linear_to_srgb(srgb_to_linear(c.r) * factor),
          linear_to_srgb(srgb_to_linear(c.g) * factor),
          linear_to_srgb(srgb_to_linear(c.b) * factor),
          to_byte(static_cast<float>(c.a) / 255.0f * factor * 255.0f)};
}

uint32_t to_imgui(Colour c) {
  // IM_COL32 layout: A B G R from the top byte down.
  return (uint32_t{c.a} << 24) | (uint32_t{c.b} << 16) | (uint32_t{c.g} << 8) | uint32_t{c.r};
}

}  // namespace tw::toolkit
