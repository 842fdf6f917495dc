// The line plot: view state, bounds, interaction, grid and items.
#include "toolkit/plot.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "toolkit/blend.h"
#include "toolkit/stroke.h"

namespace tw::toolkit {

// Only PlotLine items go to the sink, each moved out so their point storage goes with them; level
// lines are freed as usual.
PlotItems::~PlotItems() {
  if (!line_return_) return;
  for (Item& item : items_) {
    if (auto* line = std::get_if<PlotLine>(&item)) line_return_(std::move(*line));
  }
}

void PlotItems::add_plot_line(PlotLine&& line) {
  // An empty line is dropped before it is stored, so it never reaches automatic_bounds, drawing or
  // the sink.
  if (line.points.empty()) return;
  items_.emplace_back(std::move(line));
}

void PlotItems::add_level_line(double y, float width, Colour colour) {
  // A level line added here has an empty name and is not highlighted.
  items_.emplace_back(LevelLine{y, width, colour, {}, false});
}

namespace {

// The margin is a fraction of each axis' extent added at both ends. For example, x from 0 to 10
// becomes −0.5 to 10.5.
constexpr double kMargin = 0.05;
constexpr PlotBounds kFallback{-1.0, -1.0, 1.0, 1.0};

struct BoxBuilder {
  // Starting from +∞ minima and −∞ maxima, an axis that gets no value stays inverted and later
  // fails valid().
  double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
  // NaN never widens the box (it compares false); infinities do and make it invalid.
  void x(double v) {
    if (v < x0) x0 = v;
    if (v > x1) x1 = v;
  }
  void y(double v) {
    if (v < y0) y0 = v;
    if (v > y1) y1 = v;
  }
};

// All four bounds must be finite and each axis must have a strictly positive extent, so a single
// point or equal values are not valid.
bool valid(const PlotBounds& b) {
  return std::isfinite(b.min_x) && std::isfinite(b.max_x) && std::isfinite(b.min_y) &&
         std::isfinite(b.max_y) && b.max_x > b.min_x && b.max_y > b.min_y;
}

PlotBounds centred(PlotBounds b) {
  // For example, y from −2 to 5 becomes −5 to 5. With both at 0, m = 0 leaves no extent, and the
  // fallback is returned.
  const double m = std::max(std::fabs(b.min_y), std::fabs(b.max_y));
  b.min_y = -m;
  b.max_y = m;
  return valid(b) ? b : kFallback;
}

// The view is kept in the window's storage as doubles split into two ints each, so that it
// lives with the ImGui context (one per plug-in window) and needs no clean-up of its own.
struct ViewStore {
  ImGuiStorage* storage;
  ImGuiID base;
  // Keys are seeded with the plot's item ID, so plots with different IDs in one window keep
  // separate views.
  ImGuiID key(int slot) const { return ImHashData(&slot, sizeof slot, base); }
  // Slot 0 is the manual flag; an absent key reads 0, so a new plot starts automatic.
  bool manual() const { return storage->GetInt(key(0), 0) != 0; }
  void set_manual(bool m) { storage->SetInt(key(0), m ? 1 : 0); }
  double get(int slot) const {
    // Value slot n uses keys 2n + 1 for the low 32 bits and 2n + 2 for the high bits. Slots 0..3
    // therefore take keys 1..8, clear of the flag, and memcpy keeps the exact bit pattern.
    const auto lo = static_cast<uint32_t>(storage->GetInt(key(2 * slot + 1), 0));
    const auto hi = static_cast<uint32_t>(storage->GetInt(key(2 * slot + 2), 0));
    const uint64_t bits = (uint64_t{hi} << 32) | lo;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  void set(int slot, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof v);
    storage->SetInt(key(2 * slot + 1), static_cast<int>(static_cast<uint32_t>(bits)));
    storage->SetInt(key(2 * slot + 2), static_cast<int>(static_cast<uint32_t>(bits >> 32)));
  }
  // Slot order follows PlotBounds' field order: min_x, min_y, max_x, max_y.
  PlotBounds bounds() const { return {get(0), get(1), get(2), get(3)}; }
  void set_bounds(const PlotBounds& b) {
    set(0, b.min_x);
    set(1, b.min_y);
    set(2, b.max_x);
    set(3, b.max_y);
  }
};

// Plot units to screen points and back.
struct Transform {
  PlotBounds b;
  ImVec2 min, max;
  AffineMap map;  // screen = a · plot + b

  Transform(PlotBounds bounds, ImVec2 lo, ImVec2 hi) : min(lo), max(hi) { set(bounds); }
  void set(const PlotBounds& bounds) {
    b = bounds;
    // For example, bounds 0..10 over 200 points starting at x = 100 give ax = 20 and bx = 100,
    // which puts min_x on the left edge.
    map.ax = (max.x - min.x) / (b.max_x - b.min_x);
    map.bx = min.x - b.min_x * map.ax;
    // ay is negative, so larger y values lie higher on screen; by puts min_y on the bottom edge.
    map.ay = -(max.y - min.y) / (b.max_y - b.min_y);
    map.by = max.y - b.min_y * map.ay;
  }
  // sx and sy are positive points per unit, used to turn pointer movements into plot units.
  double sx() const { return map.ax; }
  double sy() const { return -map.ay; }
  ImVec2 to_screen(double x, double y) const { return map(x, y); }
  PlotPoint to_plot(ImVec2 p) const { return {(p.x - map.bx) / map.ax, (p.y - map.by) / map.ay}; }
};

constexpr float kMinSpacing = 8.0f;     // points between grid lines of the finest drawn step
constexpr float kFullSpacing = 120.0f;  // spacing at which a grid line is drawn at full strength

// The spacing's fraction of the way from 8 to 120 points is square-rooted and scaled to at most 35
// % grey. For example, 36 points gives s = 0.25, √s = 0.5 and v = round(44.6) = 45.
Colour grid_colour(float spacing) {
  const float s = std::clamp((spacing - kMinSpacing) / (kFullSpacing - kMinSpacing), 0.0f, 1.0f);
  const auto v = static_cast<uint8_t>(std::lround(255.0f * 0.35f * std::sqrt(s)));
  return {v, v, v, v};  // premultiplied grey
}

double finest_step(double units_per_point) {
  return std::pow(10.0, std::ceil(std::log10(units_per_point * kMinSpacing)));
}

// Grid lines at decimal steps, three levels, each a little stronger than the one below.
void draw_grid(StrokeWriter& w, const Transform& t, bool vertical) {
  const double lo = vertical ? t.b.min_x : t.b.min_y;
  const double hi = vertical ? t.b.max_x : t.b.max_y;
  const double points = vertical ? t.max.x - t.min.x : t.max.y - t.min.y;
  const double step0 = finest_step((hi - lo) / points);
  // A zero or non-finite extent gives a non-finite or zero step; then no grid is drawn.
  if (!std::isfinite(step0) || !(step0 > 0.0)) return;
  for (int level = 0; level < 3; ++level) {
    const double step = step0 * std::pow(10.0, level);
    // The colour follows this level's spacing in points, so the coarser levels 10× and 100× step0
    // come out stronger.
    const Colour colour = grid_colour(static_cast<float>(step * points / (hi - lo)));
    const double first = std::ceil(lo / step), last = std::floor(hi / step);
    // A level that would need more than 4096 lines is skipped.
    if (last - first > 4096.0) continue;
    for (double k = first; k <= last; k += 1.0) {
      // Lines of the next level are drawn there; do not draw them twice.
      if (level < 2 && std::fmod(std::fabs(k), 10.0) == 0.0) continue;
      const double v = k * step;
      if (vertical) {
        // Only one screen coordinate is needed; the 0.0 for the other axis has no effect.
        const float x = t.to_screen(v, 0.0).x;
        w.segment({x, t.min.y}, {x, t.max.y}, 1.0f, colour);
      } else {
        const float y = t.to_screen(0.0, v).y;
        w.segment({t.min.x, y}, {t.max.x, y}, 1.0f, colour);
      }
    }
  }
}

// Labels on the grid lines of the finest step that leaves room for a text.
template <class Text>
void grid_labels(const Transform& t, bool vertical, float room, Text&& text) {
  const double lo = vertical ? t.b.min_x : t.b.min_y;
  const double hi = vertical ? t.b.max_x : t.b.max_y;
  const double points = vertical ? t.max.x - t.min.x : t.max.y - t.min.y;
  double step = finest_step((hi - lo) / points);
  if (!std::isfinite(step) || !(step > 0.0)) return;
  while (step * points / (hi - lo) < room) step *= 10.0;
  const double first = std::ceil(lo / step), last = std::floor(hi / step);
  // More than 1024 labels are given up on entirely.
  if (last - first > 1024.0) return;
  for (double k = first; k <= last; k += 1.0) text(k * step, step);
}

}  // namespace

std::string number_text(double value, double step) {
  // Decimals come from the step: 0.01 gives 2 and 10 gives −1, clamped to 0. The 1e-9 keeps a
  // log10 that lands just below an exact power of ten from adding a decimal.
  const int decimals = std::clamp(static_cast<int>(-std::floor(std::log10(step) + 1e-9)), 0, 12);
  // Values within a millionth of a step of zero, such as residues of k × step, print as zero.
  if (std::fabs(value) < step * 1e-6) value = 0.0;  // no "-0"
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

PlotBounds automatic_bounds(const std::vector<double>& include_x,
                            const std::vector<double>& include_y, const PlotItems& items,
                            bool center_y) {
  BoxBuilder box;
  // Included values count before the items; a level line adds only its y.
  for (double x : include_x) box.x(x);
  for (double y : include_y) box.y(y);
  for (const auto& item : items.items()) {
    if (const auto* line = std::get_if<PlotLine>(&item)) {
      for (const auto& p : line->points) {
        box.x(p[0]);
        box.y(p[1]);
      }
    } else {
      box.y(std::get<LevelLine>(item).y);
    }
  }
  PlotBounds b{box.x0, box.y0, box.x1, box.y1};
  // This fails when an axis saw no value, saw an infinity, or has zero extent because all its
  // values are equal.
  if (!valid(b)) return kFallback;
  const double dx = (b.max_x - b.min_x) * kMargin, dy = (b.max_y - b.min_y) * kMargin;
  b = {b.min_x - dx, b.min_y - dy, b.max_x + dx, b.max_y + dy};
  // Checked again in case widening by the margin overflows to infinity.
  if (!valid(b)) return kFallback;
  return center_y ? centred(b) : b;
}

// Where the plot lies in this frame and how the pointer meets it.
struct LinePlot::Placement {
  ImVec2 min, max;
  float width = 0.0f, height = 0.0f;
  ImGuiID id = 0;
  bool hovered = false, active = false;
};

// A box being dragged with the secondary button, in screen points.
struct LinePlot::ZoomBox {
  bool shown = false;
  ImVec2 a{}, b{};
};

LinePlot::Placement LinePlot::place() const {
  // Without a set size, the plot takes the available width (at least 1 point) and is 200 points
  // high.
  const float w = width_ > 0.0f ? width_ : std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const float h = height_ > 0.0f ? height_ : 200.0f;
  Placement p;
  p.min = ImGui::GetCursorScreenPos();
  p.max = {p.min.x + w, p.min.y + h};
  p.width = w;
  p.height = h;
  // The invisible button reserves the rectangle, advances the cursor and gives the item ID. It
  // reacts to both buttons, so either one activates it for drags.
  ImGui::InvisibleButton(id_.c_str(), {w, h},
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
  p.id = ImGui::GetItemID();
  p.hovered = ImGui::IsItemHovered();
  p.active = ImGui::IsItemActive();
  // Claiming the wheel while hovered keeps the enclosing window from scrolling.
  if (p.hovered) ImGui::SetItemUsingMouseWheel();
  return p;
}

LinePlot::ZoomBox LinePlot::follow_input(const Placement& at, PlotBounds& bounds,
                                         bool& manual) const {
  const ImGuiIO& io = ImGui::GetIO();
  // Every conversion in this frame uses the bounds as they were before input, even after the wheel
  // has changed them.
  const Transform t(bounds, at.min, at.max);
  if (at.hovered && (io.MouseWheel != 0.0f || io.MouseWheelH != 0.0f)) {
    if (io.KeyCtrl) {
      if (zoom_) {
        const PlotPoint p = t.to_plot(io.MousePos);
        // One notch up gives f = e^−0.1 ≈ 0.905, about 10 % in. Each bound moves toward the point
        // under the pointer by f, so that point stays put.
        const double f = std::exp(-0.1 * static_cast<double>(io.MouseWheel));
        bounds = {p[0] + (bounds.min_x - p[0]) * f, p[1] + (bounds.min_y - p[1]) * f,
                  p[0] + (bounds.max_x - p[0]) * f, p[1] + (bounds.max_y - p[1]) * f};
        manual = true;
      }
    } else if (scroll_) {
      constexpr double kScrollPoints = 50.0;  // per wheel notch
      double wheel_x = io.MouseWheelH, wheel_y = io.MouseWheel;
      // Shift turns a vertical wheel into horizontal scrolling.
      if (io.KeyShift && wheel_x == 0.0) std::swap(wheel_x, wheel_y);
      const double dx = -wheel_x * kScrollPoints / t.sx(), dy = wheel_y * kScrollPoints / t.sy();
      bounds = {bounds.min_x + dx, bounds.min_y + dy, bounds.max_x + dx, bounds.max_y + dy};
      manual = true;
    }
  }
  if (drag_ && at.active && ImGui::IsMouseDragging(ImGuiMouseButton_Left) &&
      (io.MouseDelta.x != 0.0f || io.MouseDelta.y != 0.0f)) {
    // The view moves against the pointer, so the content follows it: 10 points right shifts x by
    // −10 / sx.
    const double dx = -io.MouseDelta.x / t.sx(), dy = io.MouseDelta.y / t.sy();
    bounds = {bounds.min_x + dx, bounds.min_y + dy, bounds.max_x + dx, bounds.max_y + dy};
    manual = true;
  }
  ZoomBox box;
  if (boxed_zoom_) {
    box.a = io.MouseClickedPos[ImGuiMouseButton_Right];
    box.b = io.MousePos;
    // The right button must have gone down inside the plot's half-open rectangle.
    const bool started_here =
        box.a.x >= at.min.x && box.a.x < at.max.x && box.a.y >= at.min.y && box.a.y < at.max.y;
    box.shown = at.active && ImGui::IsMouseDragging(ImGuiMouseButton_Right) && started_here;
    // The box applies on the release frame, when the item deactivates, and only if it has extent
    // on both axes. The corners are sorted because the drag can go in any direction.
    if (started_here && ImGui::IsMouseReleased(ImGuiMouseButton_Right) &&
        ImGui::IsItemDeactivated() && box.a.x != box.b.x && box.a.y != box.b.y) {
      const PlotPoint a = t.to_plot(box.a), b = t.to_plot(box.b);
      const PlotBounds zoomed{std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[0], b[0]),
                              std::max(a[1], b[1])};
      if (valid(zoomed)) {
        bounds = zoomed;
        manual = true;
      }
    }
  }
  return box;
}

void LinePlot::draw(const Placement& at, const PlotBounds& bounds, const PlotItems& items,
                    const ZoomBox& box) const {
  ImDrawList& list = *ImGui::GetWindowDrawList();
  const ImGuiIO& io = ImGui::GetIO();
  const Transform t(bounds, at.min, at.max);
  // Clipping intersects the plot rectangle with the current clip, and the resulting clip rectangle
  // then bounds the strokes.
  ImGui::PushClipRect(at.min, at.max, true);
  const ImVec2 clip_min{list.GetClipRectMin()}, clip_max{list.GetClipRectMax()};
  if (background_) list.AddRectFilled(at.min, at.max, ImGui::GetColorU32(ImGuiCol_FrameBg));
  {
    // The premultiplied state ends with this block, before the texts.
    PremultipliedScope premultiplied(list);
    StrokeWriter strokes(list, clip_min, clip_max);
    draw_grid(strokes, t, true);
    draw_grid(strokes, t, false);
    for (const auto& item : items.items()) {
      if (const auto* line = std::get_if<PlotLine>(&item)) {
        const auto& pts = line->points;
        // A highlighted item is drawn at twice its width.
        const float width = line->highlighted ? line->width * 2.0f : line->width;
        strokes.polyline(
            pts.size(), [&](std::size_t i) -> const PlotPoint& { return pts[i]; }, t.map, width,
            line->colour);
      } else {
        const auto& level = std::get<LevelLine>(item);
        const float y = t.to_screen(0.0, level.y).y;
        const float width = level.highlighted ? level.width * 2.0f : level.width;
        strokes.segment({at.min.x, y}, {at.max.x, y}, width, level.colour);
      }
    }
  }

  // Texts and the zoom box, blended the renderer's usual way.
  const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
  const float line_h = ImGui::GetTextLineHeight();
  // Y labels need two line heights between them and sit at the left edge, just above their grid
  // line.
  grid_labels(t, false, line_h * 2.0f, [&](double v, double step) {
    const std::string s = number_text(v, step);
    const float y = t.to_screen(0.0, v).y;
    list.AddText({at.min.x + 2.0f, y - line_h}, text, s.c_str());
  });
  // Without an x formatter, number_text is used; an empty result skips the tick.
  const TickFormatter& xf = x_formatter_ ? x_formatter_ : TickFormatter(number_text);
  grid_labels(t, true, 80.0f, [&](double v, double step) {
    const std::string s = xf(v, step);
    if (s.empty()) return;
    const float x = t.to_screen(v, 0.0).x;
    // X labels sit along the bottom edge, at least 80 points apart.
    list.AddText({x + 2.0f, at.max.y - line_h - 1.0f}, text, s.c_str());
  });
  if (box.shown) list.AddRect(ImMin(box.a, box.b), ImMax(box.a, box.b), text, 0.0f, 0, 1.0f);
  // The hover label is hidden while a zoom box is shown.
  if (at.hovered && !box.shown) {
    const PlotPoint p = t.to_plot(io.MousePos);
    std::string label;
    if (hover_formatter_) {
      label = hover_formatter_({}, p);
    } else {
      // Without a formatter, each coordinate gets the decimals of its axis' finest grid step.
      const double step_x = finest_step((bounds.max_x - bounds.min_x) / at.width);
      const double step_y = finest_step((bounds.max_y - bounds.min_y) / at.height);
      label = "x = " + number_text(p[0], step_x) + "\ny = " + number_text(p[1], step_y);
    }
    if (!label.empty()) {
      // The label starts right of the pointer, two lines above it.
      list.AddText(
          {io.MousePos.x + ImGui::GetStyle().ItemInnerSpacing.x, io.MousePos.y - 2.0f * line_h},
          text, label.c_str());
    }
  }
  ImGui::PopClipRect();
}

PlotResponse LinePlot::show(const std::function<void(PlotItems&)>& contents) {
  // Placement comes first because its item ID keys the stored view.
  const Placement at = place();

  PlotItems items;
  // Contents run before the bounds, so the automatic bounds include this frame's items.
  if (contents) contents(items);

  // The view: the one the user left, or the automatic bounds of this frame's items.
  ViewStore view{ImGui::GetStateStorage(), at.id};
  bool manual = view.manual();
  // A double-click drops the manual view, so this frame uses and stores the automatic bounds.
  if (at.hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) manual = false;
  PlotBounds bounds =
      manual ? view.bounds() : automatic_bounds(include_x_, include_y_, items, center_y_);
  if (!valid(bounds)) bounds = kFallback;

  // Input moves the view from the bounds of this frame.
  const ZoomBox box = follow_input(at, bounds, manual);
  // Centring again after input means y panning widens the range rather than moving it. For
  // example, −5..5 panned by +1 gives −4..6, then −6..6.
  if (center_y_) bounds = centred(bounds);
  if (!valid(bounds)) bounds = kFallback;
  // Both the flag and the bounds are stored every frame. The bounds are read back only while
  // manual, so the next frame resumes from what was shown.
  view.set_manual(manual);
  view.set_bounds(bounds);

  draw(at, bounds, items, box);
  // The items are destroyed on return, after drawing, which is when their lines go to any sink.
  return {at.hovered, !manual, bounds, at.min, at.max};
}

}  // namespace tw::toolkit
