// The editor's slider for one parameter: a track of a given width with the parameter's text
// (with its unit) beside it. Dragging the track changes the value inside a gesture, Shift gives
// fine steps, a double click resets to the default, and a click on the text opens a text field
// for typing a value (Enter commits, Escape or leaving the field cancels).
#pragma once

#include "framework/param_writer.h"
#include "framework/params.h"
#include "toolkit/widgets.h"

namespace tw::framework {

class ParameterSlider {
 public:
  ParameterSlider(Parameter& param, ParameterWriter& writer, float width)
      : param_(param), writer_(writer), width_(width) {}

  // Lays out the track and the text; the response's `changed` is set in each frame in which
  // the slider wrote the parameter. Its id is the track's.
  toolkit::Response show();

  // The pointer movement is scaled by this while Shift is held.
  static constexpr float fine_factor = 0.1f;

 private:
  struct Layout;
  Layout lay_out(ImGuiID text_id) const;
  // Gesture state: a drag (with fine steps) or a double-click reset, from the track's response.
  void follow_pointer(const toolkit::Response& track);
  // Painting: the track, filled up to the value.
  void paint_track(const toolkit::Response& track) const;
  // The value text, or its text field while open; true while the pointer is over the text.
  bool value_field(const Layout& layout, ImGuiID text_id);
  void write(float normalized);
  // One write in a gesture of its own, when it changes the value.
  void write_in_gesture(float normalized);

  Parameter& param_;
  ParameterWriter& writer_;
  float width_;
  bool wrote_ = false;
};

}  // namespace tw::framework
