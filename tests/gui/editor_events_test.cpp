// The parameter events the editor sends a CLAP host, through the built module on a real X
// server: a drag along the "Scale" slider in the window, and the "Analyze" switch, which sets
// "Scale" to its first step and brings the old step back. A stepped parameter's values are the
// numbers of its steps, so a host that casts one to an integer gets the step the editor chose.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <iomanip>
#include <optional>
#include <vector>

#include "gui_session.h"
#include "hostlib/clap_host.h"

namespace tw::guitest {
namespace {

using namespace std::chrono_literals;
using hostlib::Rgb;
using hostlib::rgb;
using Pointer = hostlib::HostWindow::Pointer;

constexpr clap_id id_scale = 1910897543;  // "scaling"
constexpr uint32_t block_frames = 256;
constexpr int row_middle = 17;    // the control row: 18 points high from y 8
constexpr int box_top_line = 11;  // inside a checkbox's box (y 10 to 24), above its check mark

// A stretch of one colour class on a line of the control row: [x, x + length).
struct RowSpan {
  int x = 0;
  int length = 0;
  int middle() const { return x + length / 2; }
};

// The runs on line y of pixels that `in_class` accepts.
template <class Pred>
std::vector<RowSpan> row_runs(const hostlib::Screenshot& shot, int y, Pred in_class) {
  std::vector<RowSpan> runs;
  RowSpan run;
  for (int x = 0; x <= static_cast<int>(shot.width); ++x) {
    if (x < static_cast<int>(shot.width) &&
        in_class(shot.at(static_cast<uint32_t>(x), static_cast<uint32_t>(y)))) {
      if (run.length++ == 0) run.x = x;
      continue;
    }
    if (run.length > 0) runs.push_back(run);
    run = RowSpan{};
  }
  return runs;
}

// Slider tracks: #3c3c3c, filled with #ef7b45 up to the value, at least 20 pixels wide (the
// checkbox boxes are narrower). In the scope layout: "Input Gain", "Length", "Scale", "Timing".
std::vector<RowSpan> slider_tracks(const hostlib::Screenshot& shot) {
  std::vector<RowSpan> tracks;
  const auto track = [](Rgb c) { return c == rgb(0x3c3c3c) || c == rgb(0xef7b45); };
  for (const RowSpan& r : row_runs(shot, row_middle, track))
    if (r.length >= 20) tracks.push_back(r);
  return tracks;
}

// The checkboxes' boxes (#3c3c3c at rest, 8 to 16 pixels, checked or not); the last is the
// compact checkbox "Analyze".
std::vector<RowSpan> checkbox_boxes(const hostlib::Screenshot& shot) {
  std::vector<RowSpan> boxes;
  for (const RowSpan& r : row_runs(shot, box_top_line, [](Rgb c) { return c == rgb(0x3c3c3c); }))
    if (r.length >= 8 && r.length <= 16) boxes.push_back(r);
  return boxes;
}

class EditorEvents : public ClapEditorTest {
 protected:
  EditorEvents() : ClapEditorTest(block_frames, 2) {}

  void SetUp() override {
    ClapEditorTest::SetUp();
    if (HasFatalFailure()) return;
    frames(3);
  }

  // "Analyze" is where the row's layout has it now.
  void click_analyze() {
    const std::vector<RowSpan> boxes = checkbox_boxes(window.screenshot());
    ASSERT_FALSE(boxes.empty());
    click(boxes.back().middle(), row_middle);
  }

  // The "Scale" values of the events the editor queued since the last call, as one process
  // call hands them to the host.
  std::vector<double> scale_values() {
    processor.out_events.clear();
    EXPECT_EQ(processor.run(plugin, block), CLAP_PROCESS_CONTINUE);
    std::vector<double> values;
    for (uint32_t i = 0; i < processor.out_events.size(); ++i) {
      const clap_event_header* e = processor.out_events.get(i);
      if (e->space_id != CLAP_CORE_EVENT_SPACE_ID || e->type != CLAP_EVENT_PARAM_VALUE) continue;
      const auto* v = reinterpret_cast<const clap_event_param_value*>(e);
      if (v->param_id == id_scale) values.push_back(v->value);
    }
    return values;
  }

  std::optional<double> scale_value() const {
    const auto* params =
        static_cast<const clap_plugin_params*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    double v = -1;
    if (!params || !params->get_value(plugin, id_scale, &v)) return std::nullopt;
    return v;
  }
};

TEST_F(EditorEvents, ScaleValuesSentToTheHostAreStepNumbers) {
  const hostlib::Screenshot shot = window.screenshot();
  const std::vector<RowSpan> tracks = slider_tracks(shot);
  ASSERT_EQ(tracks.size(), 4u) << "the four slider tracks on the control row";
  const RowSpan scale = tracks[2];

  struct Case {
    const char* name;
    std::function<void()> act;
    std::size_t min_events;
  } cases[] = {
      // Pressed near the start, along to past the end, back to past the start, and released
      // a third of the way in: a step or more per pixel, both ends included.
      {"drag along the track",
       [&] {
         pointer(Pointer::move, scale.x + 1, row_middle);
         pointer(Pointer::press, scale.x + 1, row_middle);
         for (int x = scale.x + 2; x <= scale.x + scale.length + 3; ++x)
           pointer(Pointer::move, x, row_middle);
         for (int x = scale.x + scale.length + 3; x >= scale.x - 3; --x)
           pointer(Pointer::move, x, row_middle);
         pointer(Pointer::move, scale.x + scale.length / 3, row_middle);
         pointer(Pointer::release, scale.x + scale.length / 3, row_middle);
         pointer(Pointer::move, 1, 300);
       },
       20},
      {"Analyze on", [&] { click_analyze(); }, 1},
      {"Analyze off", [&] { click_analyze(); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    const std::vector<double> values = scale_values();
    ASSERT_GE(values.size(), c.min_events);
    for (double v : values) {
      EXPECT_EQ(v, std::round(v)) << std::setprecision(17) << v;
      EXPECT_GE(v, 0.0);
      EXPECT_LE(v, 99.0);
    }
    // The last event leaves the host where the plug-in is.
    EXPECT_EQ(scale_value(), values.back());
  }
}

}  // namespace
}  // namespace tw::guitest
