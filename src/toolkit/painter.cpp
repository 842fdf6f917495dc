// Painter texts and shapes on top of an ImGui draw list.
#include "toolkit/painter.h"

#include <array>
#include <cmath>

#include "toolkit/blend.h"
#include "toolkit/stroke.h"

namespace tw::toolkit {

// Layout sizes are in points, before any UI scale; Body and Monospace share 14. The final return
// covers a role value outside the listed enumerators.
float font_size(FontRole role) {
  switch (role) {
    case FontRole::Body:
    case FontRole::Monospace:
      return 14.0f;
    case FontRole::MonospaceSmall:
      return 12.0f;
    case FontRole::Small:
      return 10.0f;
    case FontRole::Heading:
      return 20.0f;
  }
  return 14.0f;
}

DrawListPainter DrawListPainter::for_current_window() {
  // The origin is the main viewport's corner, not the ImGui window's, so window coordinates count
  // from the OS window's top-left corner.
  return DrawListPainter(*ImGui::GetWindowDrawList(), ImGui::GetMainViewport()->Pos);
}

TextRect DrawListPainter::text(Pos2 pos, Anchor anchor, std::string_view text, FontRole role,
                               Colour colour) {
  // A position that is not finite gives the empty rectangle {pos, pos} and adds no text.
  if (!std::isfinite(pos.x) || !std::isfinite(pos.y)) return {pos, pos};
  ImFont* f = font(role);
  // When the atlas has no font for the role, the current ImGui font is used, still at the role's
  // size.
  if (f == nullptr) f = ImGui::GetFont();
  const float size = font_size(role);
  const char* begin = text.data();
  const char* end = begin + text.size();
  // A FLT_MAX width and a zero wrap width measure the text unwrapped, at the role's size.
  const ImVec2 extent = f->CalcTextSizeA(size, FLT_MAX, 0.0f, begin, end);
  Pos2 top_left = pos;
  // LeftCentre moves the text up by half its height. For example, a 16-point-high extent at y =
  // 100 starts at y = 92.
  if (anchor == Anchor::LeftCentre) top_left.y = pos.y - extent.y * 0.5f;
  list_.AddText(f, size, {origin_.x + top_left.x, origin_.y + top_left.y}, to_imgui(colour), begin,
                end);
  // The rectangle is in window coordinates, without the origin.
  return {top_left, {top_left.x + extent.x, top_left.y + extent.y}};
}

void DrawListPainter::add_shapes(const std::vector<Shape>& shapes) {
  // The scope covers every shape added in this call.
  PremultipliedScope premultiplied(list_);
  StrokeWriter strokes(list_, list_.GetClipRectMin(), list_.GetClipRectMax());
  const auto screen = [this](Pos2 p) { return ImVec2{origin_.x + p.x, origin_.y + p.y}; };
  // Scale 1 and the origin as offsets, so the polyline maps points exactly as `screen` does.
  const AffineMap map{1.0, origin_.x, 1.0, origin_.y};
  for (const auto& shape : shapes) {
    if (const auto* s = std::get_if<LineSegment>(&shape)) {
      strokes.segment(screen(s->a), screen(s->b), s->stroke.width, s->stroke.colour);
    } else {
      const auto& pts = std::get<OpenPolyline>(shape).points;
      const auto& stroke = std::get<OpenPolyline>(shape).stroke;
      strokes.polyline(
          pts.size(),
          [&](std::size_t i) {
            // Points are widened to doubles for the polyline's accessor.
            return std::array<double, 2>{pts[i].x, pts[i].y};
          },
          map, stroke.width, stroke.colour);
    }
  }
}

}  // namespace tw::toolkit
