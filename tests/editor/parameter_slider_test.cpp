// The parameter slider against the real parameters and a host-side writer: gestures around
// drags, fine steps with Shift, reset by double click, typed values, and the "changed" report.
#include "framework/parameter_slider.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/scope_params.h"
#include "editor_harness.h"

namespace tw::test {
namespace {

using Kind = RecordingWriter::Kind;

// Each test gets its own parameters, harness and recording writer, so no values or events carry
// over between tests; show() is the only way a test advances a frame.
class ParameterSliderTest : public ::testing::Test {
 protected:
  // One frame with the slider for `p` (track width 100) in a row of the panel.
  toolkit::Response show(framework::Parameter& p, float dt = 1.0f / 60.0f) {
    // Declared outside the frame because the slider's response is only produced inside the frame
    // body; it is captured by reference and returned after the frame ends.
    toolkit::Response r;
    ui.frame(
        [&] {
          toolkit::CentralPanel panel;
          toolkit::HorizontalRow row;
          // The track width of 100 is what on_track and the fine-step arithmetic below rely on.
          r = framework::ParameterSlider(p, writer, 100.0f).show();
        },
        dt);
    // Dereferenced without a check, so the slider for this parameter's name must have been traced
    // in the frame just built.
    track = *ui.find("slider", p.name());
    // Keeps the last slider text of the frame, which is this slider's, since each frame shows one
    // slider.
    for (const auto& t : ui.trace)
      if (t.kind == "slider_text") text = t;
    return r;
  }
  // A point on the track's centre line. Fractions outside 0 to 1 land past the ends: with the
  // track from x 10 to 110, 0.75 gives 85 and 2.0 gives 210.
  ImVec2 on_track(float fraction) const {
    return {track.rect.min.x + fraction * track.rect.width(), track.rect.centre().y};
  }
  // Every gesture that begins also ends, and writes happen only inside gestures.
  void expect_balanced_gestures() const {
    // Counts the gestures open at once. A Begin must find none open, an End must close the only
    // one, and any other event must fall inside exactly one.
    int open = 0;
    for (const auto& e : writer.events) {
      if (e.kind == Kind::Begin) {
        EXPECT_EQ(open++, 0);
      } else if (e.kind == Kind::End) {
        EXPECT_EQ(--open, 0);
      } else {
        EXPECT_EQ(open, 1);
      }
    }
    EXPECT_EQ(open, 0);
  }

  std::shared_ptr<core::ScopeParams> params = core::new_scope_params();
  ImGuiHarness ui;
  RecordingWriter writer;
  toolkit::WidgetTrace track;
  toolkit::WidgetTrace text;
};

TEST_F(ParameterSliderTest, DragWritesInsideOneGesture) {
  auto& gain = params->free_gain;
  show(gain);
  ui.move_to(on_track(0.0f));
  // Hovering alone writes nothing.
  EXPECT_FALSE(show(gain).changed);
  ui.press();
  EXPECT_TRUE(show(gain).changed);  // jumps to the pointer
  EXPECT_FLOAT_EQ(gain.normalized_value(), 0.0f);
  ui.move_to(on_track(0.75f));
  EXPECT_TRUE(show(gain).changed);
  EXPECT_NEAR(gain.normalized_value(), 0.75f, 1e-5f);
  EXPECT_FALSE(show(gain).changed);  // held still: nothing written
  ui.move_to(on_track(2.0f));        // past the end: clamped
  EXPECT_TRUE(show(gain).changed);
  EXPECT_FLOAT_EQ(gain.normalized_value(), 1.0f);
  ui.release();
  EXPECT_FALSE(show(gain).changed);
  ui.move_to(on_track(0.2f));
  // After the release, pointer movement no longer drives the value.
  EXPECT_FALSE(show(gain).changed);

  ASSERT_GE(writer.events.size(), 2u);
  EXPECT_EQ(writer.events.front().kind, Kind::Begin);
  EXPECT_EQ(writer.events.back().kind, Kind::End);
  // Three writes: the jump to 0, the move to 0.75 and the clamp to 1. The held-still frame adds
  // none.
  EXPECT_EQ(writer.count(Kind::Write), 3);
  expect_balanced_gestures();
  for (const auto& e : writer.events) EXPECT_EQ(e.id, "free_gain");
}

TEST_F(ParameterSliderTest, ShiftGivesFineSteps) {
  auto& gain = params->free_gain;
  show(gain);
  ui.move_to(on_track(0.9f));
  show(gain);
  ui.io().KeyShift = true;
  ui.press();
  show(gain);  // with Shift the value does not jump to the pointer
  // The fresh parameter sits at 0.5, and the press with Shift leaves it there.
  EXPECT_FLOAT_EQ(gain.normalized_value(), 0.5f);
  // The pointer ends 50 points to the right of where it was pressed.
  ui.move_to({on_track(0.9f).x + 20.0f, on_track(0.9f).y});
  show(gain);
  ui.move_to({on_track(0.9f).x + 50.0f, on_track(0.9f).y});
  show(gain);
  // 50 points along a 100-point track move the value a tenth as far: 0.05, not 0.5.
  EXPECT_NEAR(gain.normalized_value(), 0.55f, 1e-5f);
  ui.io().KeyShift = false;
  ui.release();
  show(gain);
  expect_balanced_gestures();
}

TEST_F(ParameterSliderTest, DoubleClickResetsToTheDefaultInAGesture) {
  auto& scale = params->scaling;
  scale.set_normalized(scale.plain_to_normalized(80));
  show(scale);
  ui.move_to(on_track(0.9f));
  show(scale);
  // Two press-and-release pairs, each on its own frame, form the double click. Events from the
  // first click come earlier, so only the last three are checked.
  for (int i = 0; i < 2; ++i) {
    ui.press();
    show(scale);
    ui.release();
    show(scale);
  }
  EXPECT_EQ(scale.value(), 24);
  ASSERT_GE(writer.events.size(), 3u);
  const auto n = writer.events.size();
  EXPECT_EQ(writer.events[n - 3].kind, Kind::Begin);
  EXPECT_EQ(writer.events[n - 2].kind, Kind::Write);
  // The reset writes the normalized default: 23/99 for the value 24.
  EXPECT_FLOAT_EQ(writer.events[n - 2].value, 23.0f / 99.0f);
  EXPECT_EQ(writer.events[n - 1].kind, Kind::End);
  expect_balanced_gestures();
}

TEST_F(ParameterSliderTest, SteppedValuesWriteOnlyWhenTheStepChanges) {
  auto& timing = params->sync_timing;
  show(timing);
  ui.move_to(on_track(0.1f));
  show(timing);
  ui.press();
  EXPECT_FALSE(show(timing).changed);  // still "Beat"
  ui.move_to(on_track(0.4f));
  // 0.4 is still inside the first step, so nothing is written.
  EXPECT_FALSE(show(timing).changed);
  ui.move_to(on_track(0.8f));
  EXPECT_TRUE(show(timing).changed);
  EXPECT_EQ(timing.value(), 1);
  ui.move_to(on_track(0.9f));
  EXPECT_FALSE(show(timing).changed);
  ui.release();
  show(timing);
  EXPECT_EQ(writer.count(Kind::Begin), 1);
  EXPECT_EQ(writer.count(Kind::Write), 1);
  // The one write carries the step's normalized value, 1.0, not the pointer's 0.8.
  EXPECT_FLOAT_EQ(writer.events[1].value, 1.0f);
  expect_balanced_gestures();
}

struct TypedCase {
  const char* typed;
  int finish_key;  // key_enter commits, key_escape cancels
  int expected;    // "Scale" afterwards (starts at 24)
};

TEST_F(ParameterSliderTest, TypedValues) {
  // "50 Skip" is accepted with its unit as shown, while "50 skip" with a different case is
  // rejected. Surrounding spaces are trimmed, "24.0" equals the current value, Escape discards the
  // input, and 500 is clamped to 100.
  const TypedCase cases[] = {
      {"50", key_enter, 50},  {"50 Skip", key_enter, 50}, {"  7 ", key_enter, 7},
      {"abc", key_enter, 24}, {"24.0", key_enter, 24},    {"50 skip", key_enter, 24},
      {"50", key_escape, 24}, {"500", key_enter, 100},
  };
  auto& scale = params->scaling;
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.typed);
    // Every case starts from 24 with no recorded events.
    scale.set_normalized(scale.plain_to_normalized(24));
    writer.events.clear();
    show(scale);
    // A click on the text opens the field with the text selected.
    ui.move_to(text.rect.centre());
    show(scale);
    ui.press();
    show(scale);
    ui.release();
    show(scale);
    // The click has made the slider's text field the active item before anything is typed.
    EXPECT_TRUE(ImGui::TempInputIsActive(ImGui::GetActiveID()));
    ui.type(c.typed);
    show(scale);
    ui.tap(c.finish_key);
    // The report is read on the frame that handles the finishing key.
    const bool changed = show(scale).changed;
    show(scale, 1.0f);
    EXPECT_EQ(scale.value(), c.expected);
    EXPECT_EQ(changed, c.expected != 24);
    EXPECT_EQ(ImGui::GetActiveID(), 0u);  // the field closed
    if (c.expected == 24) {
      // Rejected, cancelled or unchanged input opens no gesture at all.
      EXPECT_TRUE(writer.events.empty());
    } else {
      // An accepted value arrives as one complete gesture with a single write.
      ASSERT_EQ(writer.events.size(), 3u);
      EXPECT_EQ(writer.events[0].kind, Kind::Begin);
      EXPECT_EQ(writer.events[1].kind, Kind::Write);
      EXPECT_EQ(writer.events[2].kind, Kind::End);
    }
  }
}

TEST_F(ParameterSliderTest, ShowsTheCurrentTextWithItsUnit) {
  const struct {
    framework::Parameter* p;
    const char* text;
  } cases[] = {{&params->free_gain, "0.00 dB"},
               {&params->scrollspeed, "100 ms"},
               {&params->scaling, "24 Skip"},
               {&params->sync_timing, "Beat"}};
  for (const auto& c : cases) {
    show(*c.p);
    EXPECT_EQ(text.label, c.text);
    // The track keeps the width passed to the slider, 100, at a height of 18, and the text sits to
    // its right.
    EXPECT_FLOAT_EQ(track.rect.width(), 100.0f);
    EXPECT_FLOAT_EQ(track.rect.height(), 18.0f);
    EXPECT_GT(text.rect.min.x, track.rect.max.x);
  }
}

}  // namespace
}  // namespace tw::test
