// The toolkit's two-dimensional line plot: lines and level (horizontal) lines over a decimal
// grid, with automatic bounds, a view that the toolkit keeps from frame to frame under the
// plot's id, panning by scrolling or dragging, zooming to a box dragged with the secondary
// button, and a primary double-click back to the automatic bounds.
#pragma once

#include <imgui.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "toolkit/colour.h"
#include "toolkit/plot_line.h"

namespace tw::toolkit {

struct PlotBounds {
  double min_x = 0.0, min_y = 0.0, max_x = 0.0, max_y = 0.0;
  friend bool operator==(const PlotBounds&, const PlotBounds&) = default;
};

struct LevelLine {
  double y = 0.0;
  float width = 1.0f;
  Colour colour{};
  std::string name;
  bool highlighted = false;
};

// What a plot's contents callback adds, kept in the order added (the drawing order).
class PlotItems {
 public:
  using Item = std::variant<PlotLine, LevelLine>;
  // Takes a line back once the plot is done with it.
  using LineReturn = std::function<void(PlotLine&&)>;

  PlotItems() = default;
  PlotItems(const PlotItems&) = delete;
  PlotItems& operator=(const PlotItems&) = delete;
  // Hands the lines to the return set with return_lines_to, if any.
  ~PlotItems();

  // Takes the line over; a line without points adds nothing.
  void add_plot_line(PlotLine&& line);
  void add_level_line(double y, float width, Colour colour);
  // When the items go, once the plot has been drawn, their lines move to `sink` instead of
  // being freed, so that a caller can keep its point storage from frame to frame.
  void return_lines_to(LineReturn sink) { line_return_ = std::move(sink); }

  const std::vector<Item>& items() const { return items_; }

 private:
  std::vector<Item> items_;
  LineReturn line_return_;
};

inline void add_plot_line(PlotItems& plot, PlotLine&& line) {
  plot.add_plot_line(std::move(line));
}
inline void add_level_line(PlotItems& plot, double y, float width, Colour colour) {
  plot.add_level_line(y, width, colour);
}

// x-axis tick labels: given the tick's value and the grid step it belongs to.
using TickFormatter = std::function<std::string(double value, double step)>;
// The label next to the pointer: given the name of the item (empty here) and the point under it.
using HoverFormatter = std::function<std::string(const std::string& name, PlotPoint point)>;

struct PlotResponse {
  bool hovered = false;
  bool automatic = true;  // the view follows the data
  PlotBounds bounds;      // what was shown
  ImVec2 min, max;        // the plot's rectangle in screen points
};

// The automatic bounds: the smallest box holding the included values and every point of every
// item (NaN coordinates ignored, a level line counts with its y), widened by 5 % of its extent
// at each end; −1..+1 on both axes when an axis has no extent or the box is not finite; then
// centred in y when asked.
PlotBounds automatic_bounds(const std::vector<double>& include_x,
                            const std::vector<double>& include_y, const PlotItems& items,
                            bool center_y);

class LinePlot {
 public:
  explicit LinePlot(std::string id) : id_(std::move(id)) {}

  LinePlot& show_background(bool on) {
    background_ = on;
    return *this;
  }
  LinePlot& include_x(double x) {
    include_x_.push_back(x);
    return *this;
  }
  LinePlot& include_y(double y) {
    include_y_.push_back(y);
    return *this;
  }
  LinePlot& width(float w) {
    width_ = w;
    return *this;
  }
  LinePlot& height(float h) {
    height_ = h;
    return *this;
  }
  // The visible y range runs from −m to +m, m the larger magnitude of the y bounds.
  LinePlot& center_y_axis(bool on) {
    center_y_ = on;
    return *this;
  }
  // Zooming with Ctrl + wheel (zooming to a dragged box is separate).
  LinePlot& allow_zoom(bool on) {
    zoom_ = on;
    return *this;
  }
  LinePlot& allow_boxed_zoom(bool on) {
    boxed_zoom_ = on;
    return *this;
  }
  // Panning by a primary-button drag.
  LinePlot& allow_drag(bool on) {
    drag_ = on;
    return *this;
  }
  // Panning by scrolling over the plot.
  LinePlot& allow_scroll(bool on) {
    scroll_ = on;
    return *this;
  }
  LinePlot& x_axis_formatter(TickFormatter f) {
    x_formatter_ = std::move(f);
    return *this;
  }
  LinePlot& label_formatter(HoverFormatter f) {
    hover_formatter_ = std::move(f);
    return *this;
  }

  // Lays the plot out at the cursor, exactly width × height points. `contents` runs once,
  // before the bounds are worked out and anything is drawn.
  PlotResponse show(const std::function<void(PlotItems&)>& contents);

 private:
  struct Placement;
  struct ZoomBox;
  // Reserves the plot's rectangle at the cursor and senses the pointer on it.
  Placement place() const;
  // Scrolling, dragging and the zoom box move `bounds` (and turn `manual` on); returns the box
  // being dragged, if any.
  ZoomBox follow_input(const Placement& at, PlotBounds& bounds, bool& manual) const;
  // The grid, the items in the order added, the number texts, the zoom box and the hover label.
  void draw(const Placement& at, const PlotBounds& bounds, const PlotItems& items,
            const ZoomBox& box) const;

  std::string id_;
  bool background_ = true;
  std::vector<double> include_x_, include_y_;
  float width_ = 0.0f, height_ = 0.0f;  // 0: the available width; 200 points high
  bool center_y_ = false;
  bool zoom_ = true, boxed_zoom_ = true, drag_ = true, scroll_ = true;
  TickFormatter x_formatter_;
  HoverFormatter hover_formatter_;
};

// The toolkit's number text for a value on a grid of the given step.
std::string number_text(double value, double step);

}  // namespace tw::toolkit
