// The anti-aliased segment: a core of full colour with a one-pixel fringe fading to nothing on
// each side. Lines thinner than a pixel keep the one-pixel profile at a reduced colour, so the
// coverage still matches the width.
#include "toolkit/stroke.h"

#include <imgui_internal.h>

#include <algorithm>

namespace tw::toolkit {
namespace {

ImU32 packed(Colour c) {
  return to_imgui(c);
}

Colour scaled(Colour c, float s) {
  const auto mul = [s](uint8_t v) {
    return static_cast<uint8_t>(
        std::clamp(std::floor(static_cast<float>(v) * s + 0.5f), 0.0f, 255.0f));
  };
  return {mul(c.r), mul(c.g), mul(c.b), mul(c.a)};
}

// Cuts the segment a-b to the rectangle (Liang-Barsky); false when nothing is left.
bool clip_segment(ImVec2& a, ImVec2& b, ImVec2 min, ImVec2 max) {
  double t0 = 0.0, t1 = 1.0;
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {static_cast<double>(a.x) - min.x, static_cast<double>(max.x) - a.x,
                       static_cast<double>(a.y) - min.y, static_cast<double>(max.y) - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  const ImVec2 start = a;
  if (t0 > 0.0) a = {static_cast<float>(start.x + t0 * dx), static_cast<float>(start.y + t0 * dy)};
  if (t1 < 1.0) b = {static_cast<float>(start.x + t1 * dx), static_cast<float>(start.y + t1 * dy)};
  return true;
}

}  // namespace

StrokeWriter::StrokeWriter(ImDrawList& list, ImVec2 cull_min, ImVec2 cull_max)
    : list_(list), cull_min_(cull_min), cull_max_(cull_max) {
  pixel_ = list._FringeScale > 0.0f ? list._FringeScale : 1.0f;
  const float w = std::max(0.0f, cull_max.x - cull_min.x);
  columns_ = static_cast<std::size_t>(std::ceil(w / pixel_));
  uv_ = list._Data ? list._Data->TexUvWhitePixel : ImVec2(0.0f, 0.0f);
}

namespace {
// Reserving for many strokes at once keeps PrimReserve out of the per-stroke path; a batch
// stays well below the 16-bit index range, within which the draw list starts new commands.
constexpr int kBatchVertices = 2048, kBatchIndices = 4608;
}  // namespace

StrokeWriter::~StrokeWriter() {
  if (spare_vertices_ > 0 || spare_indices_ > 0)
    list_.PrimUnreserve(spare_indices_, spare_vertices_);
}

StrokeWriter::Pen StrokeWriter::pen(float width, Colour colour) const {
  Pen p;
  if (width > pixel_) {
    p.inner = (width - pixel_) * 0.5f;
  } else {
    colour = scaled(colour, width / pixel_);
  }
  p.outer = p.inner + pixel_;
  p.colour = colour;
  p.full = packed(colour);
  return p;
}

bool StrokeWriter::room(int vertices, int indices, bool& fresh) {
  fresh = false;
  if (spare_vertices_ >= vertices && spare_indices_ >= indices) return true;
  if (spare_vertices_ > 0 || spare_indices_ > 0)
    list_.PrimUnreserve(spare_indices_, spare_vertices_);
  spare_vertices_ = spare_indices_ = 0;
  const int v = std::max(vertices, kBatchVertices), i = std::max(indices, kBatchIndices);
  // A renderer without vertex offsets draws at most 64 Ki vertices per list with 16-bit
  // indices: leave the rest out rather than let the indices wrap.
  if (sizeof(ImDrawIdx) == 2 && !(list_.Flags & ImDrawListFlags_AllowVtxOffset) &&
      list_._VtxCurrentIdx + static_cast<unsigned>(v) >= (1u << 16)) {
    return false;
  }
  list_.PrimReserve(i, v);
  spare_vertices_ = v;
  spare_indices_ = i;
  fresh = true;
  return true;
}

void StrokeWriter::wrote(int vertices, int indices) {
  list_._VtxWritePtr += vertices;
  list_._IdxWritePtr += indices;
  list_._VtxCurrentIdx += static_cast<unsigned int>(vertices);
  spare_vertices_ -= vertices;
  spare_indices_ -= indices;
}

namespace {
// Two triangles per band between two rows of vertices: a0 b0 on one side, a1 b1 on the other.
ImDrawIdx* quad(ImDrawIdx* idx, unsigned a0, unsigned b0, unsigned a1, unsigned b1) {
  idx[0] = static_cast<ImDrawIdx>(a0);
  idx[1] = static_cast<ImDrawIdx>(b0);
  idx[2] = static_cast<ImDrawIdx>(b1);
  idx[3] = static_cast<ImDrawIdx>(a0);
  idx[4] = static_cast<ImDrawIdx>(b1);
  idx[5] = static_cast<ImDrawIdx>(a1);
  return idx + 6;
}
}  // namespace

void StrokeWriter::segment(ImVec2 a, ImVec2 b, float width, Colour colour) {
  if (!finite_point(a) || !finite_point(b) || !(width > 0.0f)) return;
  if (colour == Colour{}) return;

  const Pen p = pen(width, colour);
  const float inner = p.inner, outer = p.outer;

  const ImVec2 margin_min{cull_min_.x - outer - 1.0f, cull_min_.y - outer - 1.0f};
  const ImVec2 margin_max{cull_max_.x + outer + 1.0f, cull_max_.y + outer + 1.0f};
  const auto inside = [&](ImVec2 q) {
    return q.x >= margin_min.x && q.x <= margin_max.x && q.y >= margin_min.y && q.y <= margin_max.y;
  };
  if (!(inside(a) && inside(b)) && !clip_segment(a, b, margin_min, margin_max)) return;

  const float dx = b.x - a.x, dy = b.y - a.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  if (!(length > 0.0f)) return;
  const float nx = -dy / length, ny = dx / length;

  const ImU32 none = 0;  // premultiplied: nothing at all, not colour without alpha
  const int rows = inner > 0.0f ? 4 : 3;
  const float offsets4[4] = {outer, inner, -inner, -outer};
  const float offsets3[3] = {outer, 0.0f, -outer};
  const float* offsets = rows == 4 ? offsets4 : offsets3;

  bool fresh;
  if (!room(rows * 2, (rows - 1) * 6, fresh)) return;
  ImDrawVert* v = list_._VtxWritePtr;
  const unsigned base = list_._VtxCurrentIdx;
  for (int r = 0; r < rows; ++r) {
    const ImU32 col = (r == 0 || r == rows - 1) ? none : p.full;
    const float o = offsets[r];
    v[2 * r] = {{a.x + nx * o, a.y + ny * o}, uv_, col};
    v[2 * r + 1] = {{b.x + nx * o, b.y + ny * o}, uv_, col};
  }
  ImDrawIdx* idx = list_._IdxWritePtr;
  for (unsigned r = 0; r + 1 < static_cast<unsigned>(rows); ++r) {
    const unsigned a0 = base + 2 * r;
    idx = quad(idx, a0, a0 + 1, a0 + 2, a0 + 3);
  }
  wrote(rows * 2, (rows - 1) * 6);
}

// A strip's columns are four vertices one above the other (fringe, core, core, fringe) at the
// column's middle; neighbouring columns are joined by three bands of two triangles. A run
// reaches half a pixel beyond its first and last columns' middles, so that each of its pixel
// columns is covered up to its edges and, since the columns do not overlap in x and the bands
// not in y, every pixel once.
void StrokeWriter::strip_column(const Pen& pen, float x, float top, float bottom, float fade_top,
                                float fade_bottom) {
  // Far-away spans are cut to the visible rectangle (with a margin), as segments are; a fringe
  // that is cut keeps its slope, and so ends in part of the colour.
  const float lo = cull_min_.y - pen.outer - 1.0f, hi = cull_max_.y + pen.outer + 1.0f;
  const float core_top = top - pen.inner, core_bottom = bottom + pen.inner;
  const float end_top = std::min(core_top - pixel_, fade_top);
  const float end_bottom = std::max(core_bottom + pixel_, fade_bottom);
  const auto cut = [&](float core, float end, float limit) -> ImU32 {
    if (core == end || (end >= lo && end <= hi)) return 0;
    return packed(scaled(pen.colour, std::clamp((limit - end) / (core - end), 0.0f, 1.0f)));
  };
  StripColumn c;
  c.x = x;
  c.y[0] = std::clamp(end_top, lo, hi);
  c.y[1] = std::clamp(core_top, lo, hi);
  c.y[2] = std::clamp(core_bottom, lo, hi);
  c.y[3] = std::clamp(end_bottom, lo, hi);
  c.colour[0] = cut(core_top, end_top, c.y[0]);
  c.colour[1] = c.colour[2] = pen.full;
  c.colour[3] = cut(core_bottom, end_bottom, c.y[3]);
  if (!strip_open_) {
    StripColumn left = c;
    left.x = x - 0.5f * pixel_;
    strip_vertices(left, false);
    strip_open_ = true;
  }
  strip_vertices(c, true);
}

void StrokeWriter::strip_end() {
  if (!strip_open_) return;
  StripColumn right = strip_last_;
  right.x += 0.5f * pixel_;
  strip_vertices(right, true);
  strip_open_ = false;
}

void StrokeWriter::strip_vertices(const StripColumn& column, bool join) {
  bool fresh;
  if (!room(8, 18, fresh)) {
    strip_open_ = false;
    return;
  }
  // The last column lies in room that may not be indexable from here: write it again.
  if (join && fresh) strip_vertices(strip_last_, false);
  ImDrawVert* v = list_._VtxWritePtr;
  for (int r = 0; r < 4; ++r) v[r] = {{column.x, column.y[r]}, uv_, column.colour[r]};
  int indices = 0;
  if (join) {
    const unsigned b = list_._VtxCurrentIdx, a = b - 4;
    ImDrawIdx* idx = list_._IdxWritePtr;
    for (unsigned r = 0; r < 3; ++r) idx = quad(idx, a + r, b + r, a + r + 1, b + r + 1);
    indices = 18;
  }
  wrote(4, indices);
  strip_last_ = column;
}

}  // namespace tw::toolkit
