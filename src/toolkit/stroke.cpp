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
// Reserving for many segments at once keeps PrimReserve out of the per-segment path; a batch
// stays well below the 16-bit index range, within which the draw list starts new commands.
constexpr int kBatch = 256;
constexpr int kVertices = 8, kIndices = 18;  // the widest segment: four rows
}  // namespace

StrokeWriter::~StrokeWriter() {
  if (spare_segments_ > 0)
    list_.PrimUnreserve(spare_segments_ * kIndices, spare_segments_ * kVertices);
}

void StrokeWriter::segment(ImVec2 a, ImVec2 b, float width, Colour colour) {
  if (!finite_point(a) || !finite_point(b) || !(width > 0.0f)) return;
  if (colour == Colour{}) return;

  const float fringe = pixel_;
  float inner = 0.0f;  // half width of the full-colour core
  if (width > fringe) {
    inner = (width - fringe) * 0.5f;
  } else {
    colour = scaled(colour, width / fringe);
  }
  const float outer = inner + fringe;

  const ImVec2 margin_min{cull_min_.x - outer - 1.0f, cull_min_.y - outer - 1.0f};
  const ImVec2 margin_max{cull_max_.x + outer + 1.0f, cull_max_.y + outer + 1.0f};
  const auto inside = [&](ImVec2 p) {
    return p.x >= margin_min.x && p.x <= margin_max.x && p.y >= margin_min.y && p.y <= margin_max.y;
  };
  if (!(inside(a) && inside(b)) && !clip_segment(a, b, margin_min, margin_max)) return;

  const float dx = b.x - a.x, dy = b.y - a.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  if (!(length > 0.0f)) return;
  const float nx = -dy / length, ny = dx / length;

  const ImU32 full = packed(colour);
  const ImU32 none = 0;  // premultiplied: nothing at all, not colour without alpha
  const int rows = inner > 0.0f ? 4 : 3;
  const float offsets4[4] = {outer, inner, -inner, -outer};
  const float offsets3[3] = {outer, 0.0f, -outer};
  const float* offsets = rows == 4 ? offsets4 : offsets3;

  if (spare_segments_ == 0) {
    // A renderer without vertex offsets draws at most 64 Ki vertices per list with 16-bit
    // indices: leave the rest out rather than let the indices wrap.
    if (sizeof(ImDrawIdx) == 2 && !(list_.Flags & ImDrawListFlags_AllowVtxOffset) &&
        list_._VtxCurrentIdx + kBatch * kVertices >= (1u << 16)) {
      return;
    }
    list_.PrimReserve(kBatch * kIndices, kBatch * kVertices);
    spare_segments_ = kBatch;
  }
  // Every segment takes the room of the widest kind; a narrower one gives the rest back below.
  --spare_segments_;
  ImDrawVert* v = list_._VtxWritePtr;
  const ImDrawIdx base = static_cast<ImDrawIdx>(list_._VtxCurrentIdx);
  for (int r = 0; r < rows; ++r) {
    const ImU32 col = (r == 0 || r == rows - 1) ? none : full;
    const float o = offsets[r];
    v[2 * r] = {{a.x + nx * o, a.y + ny * o}, uv_, col};
    v[2 * r + 1] = {{b.x + nx * o, b.y + ny * o}, uv_, col};
  }
  ImDrawIdx* idx = list_._IdxWritePtr;
  for (int r = 0; r + 1 < rows; ++r) {
    const ImDrawIdx a0 = static_cast<ImDrawIdx>(base + 2 * r), b0 = static_cast<ImDrawIdx>(a0 + 1);
    const ImDrawIdx a1 = static_cast<ImDrawIdx>(a0 + 2), b1 = static_cast<ImDrawIdx>(a0 + 3);
    idx[0] = a0;
    idx[1] = b0;
    idx[2] = b1;
    idx[3] = a0;
    idx[4] = b1;
    idx[5] = a1;
    idx += 6;
  }
  list_._VtxWritePtr += rows * 2;
  list_._IdxWritePtr = idx;
  list_._VtxCurrentIdx += static_cast<unsigned int>(rows * 2);
  if (rows < 4) {
    // PrimUnreserve takes from the end of the reserved room: move the end mark back by what
    // this segment did not use, then keep the batch's remainder as it was.
    const int spare_idx = kIndices - (rows - 1) * 6, spare_vtx = kVertices - rows * 2;
    list_.PrimUnreserve(spare_idx, spare_vtx);
  }
}

}  // namespace tw::toolkit
