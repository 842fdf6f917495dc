// The embedded DejaVu fonts, rasterised at the window's UI scale.
#pragma once

struct ImFont;
struct ImFontAtlas;

namespace tw::toolkit {

// Added to the atlas in this order, so a role is an index into the atlas' font list.
enum class FontRole : int {
  Body = 0,            // DejaVu Sans 14: body and button text
  Monospace = 1,       // DejaVu Sans Mono 14
  MonospaceSmall = 2,  // DejaVu Sans Mono 12: spectrum grid labels
  Small = 3,           // DejaVu Sans 10
  Heading = 4,         // DejaVu Sans 20
};

// Adds the fonts in FontRole order, rasterised at size x ui_scale pixels. The caller sets
// io.FontGlobalScale = 1 / ui_scale and io.DisplayFramebufferScale = ui_scale, so layout
// stays in points.
void install_fonts(ImFontAtlas& atlas, float ui_scale);

// The font of a role in the current ImGui context.
ImFont* font(FontRole role);

}  // namespace tw::toolkit
