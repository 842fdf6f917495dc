// The painter of a layout area: texts at an anchored position and shapes (line segments, open
// polylines) in window coordinates, points measured from the window's top-left corner with y
// growing downward. Coordinates that are not finite are left out without disturbing the rest.
#pragma once

#include <imgui.h>

#include <string_view>
#include <variant>
#include <vector>

#include "toolkit/colour.h"
#include "toolkit/fonts.h"
#include "toolkit/style.h"  // Stroke: a width and a colour

namespace tw::toolkit {

struct Pos2 {
  float x = 0.0f, y = 0.0f;
  friend bool operator==(const Pos2&, const Pos2&) = default;
};

struct LineSegment {
  Pos2 a, b;
  Stroke stroke;
};

struct OpenPolyline {
  std::vector<Pos2> points;
  Stroke stroke;
};

using Shape = std::variant<LineSegment, OpenPolyline>;

enum class Anchor { LeftTop, LeftCentre };

struct TextRect {
  Pos2 min, max;
};

// The size in points at which a font role's text is laid out.
float font_size(FontRole role);

// What a layout area's painter offers; DrawListPainter paints into ImGui.
class Painter {
 public:
  virtual ~Painter() = default;

  // Lays the text out and adds it at once. A position that is not finite adds nothing and
  // gives an empty rectangle at the position.
  virtual TextRect text(Pos2 pos, Anchor anchor, std::string_view text, FontRole font,
                        Colour colour) = 0;

  // Appends the shapes in list order, each over the ones before. Colours are premultiplied.
  // A polyline breaks around points that are not finite; a segment with such an end is skipped.
  virtual void add_shapes(const std::vector<Shape>& shapes) = 0;
};

class DrawListPainter final : public Painter {
 public:
  // Paints into `list`; window coordinates are offset by `origin` (the window's top-left corner
  // in screen points). Nothing is clipped beyond the draw list's clip rectangle.
  DrawListPainter(ImDrawList& list, ImVec2 origin) : list_(list), origin_(origin) {}
  // The current ImGui window's draw list, in coordinates of the main viewport (the OS window).
  static DrawListPainter for_current_window();

  TextRect text(Pos2 pos, Anchor anchor, std::string_view text, FontRole font,
                Colour colour) override;
  void add_shapes(const std::vector<Shape>& shapes) override;

 private:
  ImDrawList& list_;
  ImVec2 origin_;
};

}  // namespace tw::toolkit
