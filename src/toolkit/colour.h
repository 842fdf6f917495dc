// Colours as the toolkit layer keeps them: 8-bit sRGB with alpha, premultiplied (an opaque
// colour is the same either way), and scaling in linear light.
#pragma once

#include <cstdint>

namespace tw::toolkit {

struct Colour {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;
  friend bool operator==(const Colour&, const Colour&) = default;
};

constexpr Colour opaque(uint32_t rgb) {
  return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
          static_cast<uint8_t>(rgb), 255};
}

// Decodes to linear light, multiplies all four channels by `factor`, encodes back. With a
// factor below 1 the result is a translucent colour in premultiplied form.
Colour scale_colour_linear(Colour c, float factor);

// The colour as Dear ImGui packs it (straight alpha). Only exact for opaque colours; translucent
// premultiplied colours must be drawn with premultiplied blending (see premultiplied_blend).
uint32_t to_imgui(Colour c);

}  // namespace tw::toolkit
