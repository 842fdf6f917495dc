// Tests of the plug-in's parameter set as hosts and users see it: the list order, ids, numeric
// ids, ranges, defaults, units, smoothing and the text rules of each parameter.
#include "core/scope_params.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tw::core {
namespace {

using framework::ParameterKind;
using framework::SmoothingKind;

// Each row is checked against the list entry at the same index, so the table also fixes the order
// in which the parameters are listed; the two pointer checks at the end tie the first and last
// entries to fields of the returned set.
TEST(ScopeParams, ParameterListAsHostsSeeIt) {
  auto params = new_scope_params();
  const auto list = parameter_list(*params);
  struct Expected {
    const char* id;
    uint32_t hash;
    const char* name;
    ParameterKind kind;
    const char* unit;
    // Zero for the continuous floats, 99 for Scale (one less than the 100 whole values from 1 to
    // 100) and 1 for the two-entry Timing enum.
    int32_t step_count;
    // Scale's 0.23232323 is (24 - 1) / (100 - 1). Length's 0.46634033 agrees with ((100 - 1) /
    // (1000 - 1)) raised to its factor 0.33.
    float default_normalized;
    const char* default_text;       // with the unit
    const char* default_text_bare;  // without it (VST3)
  } expected[] = {
      {"free_gain", 1713639794u, "Input Gain", ParameterKind::Float, " dB", 0, 0.5f, "0.00 dB",
       "0.00"},
      {"scrollspeed", 2083803546u, "Length", ParameterKind::Float, " ms", 0, 0.46634033f, "100 ms",
       "100"},
      {"scaling", 1910897543u, "Scale", ParameterKind::Integer, " Skip", 99, 0.23232323f, "24 Skip",
       "24"},
      {"Sync Timing", 1349631343u, "Timing", ParameterKind::Enum, "", 1, 0.0f, "Beat", "Beat"},
  };
  ASSERT_EQ(list.size(), std::size(expected));
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& e = expected[i];
    const auto& entry = list[i];
    ASSERT_NE(entry.parameter, nullptr);
    EXPECT_EQ(entry.id, e.id);
    EXPECT_EQ(entry.group, "");
    EXPECT_EQ(entry.parameter->id(), e.id);
    EXPECT_EQ(entry.parameter->hash(), e.hash) << e.id;
    EXPECT_EQ(entry.parameter->name(), e.name);
    EXPECT_EQ(entry.parameter->kind(), e.kind) << e.id;
    EXPECT_EQ(entry.parameter->unit(), e.unit);
    EXPECT_EQ(entry.parameter->step_count(), e.step_count) << e.id;
    EXPECT_NEAR(entry.parameter->default_normalized(), e.default_normalized, 1e-6f) << e.id;
    // A fresh set starts at its defaults, so the current normalized value must equal the default
    // too.
    EXPECT_NEAR(entry.parameter->normalized_value(), e.default_normalized, 1e-6f) << e.id;
    const float n = entry.parameter->default_normalized();
    // The true flag adds the unit, giving "100 ms"; false gives the bare "100". current_text below
    // always includes the unit.
    EXPECT_EQ(entry.parameter->normalized_to_text(n, true), e.default_text);
    EXPECT_EQ(entry.parameter->normalized_to_text(n, false), e.default_text_bare);
    EXPECT_EQ(entry.parameter->current_text(), e.default_text);
  }
  EXPECT_EQ(list[0].parameter, &params->free_gain);
  EXPECT_EQ(list[3].parameter, &params->sync_timing);
}

TEST(ScopeParams, RangesDefaultsAndSmoothing) {
  auto p = new_scope_params();
  // The bounds are gains, not decibels: the typed-text cases below show them as -12.00 dB and
  // 12.00 dB, with the default gain 1.0 at normalized 0.5.
  EXPECT_EQ(p->free_gain.range().min, 0.25118864f);
  EXPECT_EQ(p->free_gain.range().max, 3.9810719f);
  EXPECT_NEAR(p->free_gain.range().factor, 0.43169391f, 1e-6f);
  EXPECT_EQ(p->free_gain.value(), 1.0f);
  EXPECT_FALSE(p->free_gain.step_size().has_value());
  EXPECT_EQ(p->free_gain.smoothed().kind(), SmoothingKind::Logarithmic);
  EXPECT_EQ(p->free_gain.smoothed().time_ms(), 50.0f);
  EXPECT_EQ(p->free_gain.smoothed().current(), 0.0f);  // until the first reset
  EXPECT_EQ(p->free_gain.smoothed().steps_left(), 0);

  EXPECT_EQ(p->scrollspeed.range().min, 1.0f);
  EXPECT_EQ(p->scrollspeed.range().max, 1000.0f);
  EXPECT_EQ(p->scrollspeed.range().factor, 0.33f);
  // Length moves in whole steps of 1 ms, which is why typing "7.6" shows "8 ms" below.
  EXPECT_EQ(p->scrollspeed.step_size(), 1.0f);
  EXPECT_EQ(p->scrollspeed.value(), 100.0f);
  EXPECT_EQ(p->scrollspeed.smoothed().kind(), SmoothingKind::None);

  EXPECT_EQ(p->scaling.range().min, 1);
  EXPECT_EQ(p->scaling.range().max, 100);
  EXPECT_EQ(p->scaling.value(), 24);
  EXPECT_EQ(p->sync_timing.value(), 0);
  EXPECT_EQ(p->sync_timing.variants(), (std::vector<std::string>{"Beat", "Bar"}));

  EXPECT_EQ(p->editor_state->size(), (framework::WindowSize{1040, 520}));
  EXPECT_FALSE(p->editor_state->window_open());
  // Each instance has its own set.
  EXPECT_NE(new_scope_params()->editor_state.get(), p->editor_state.get());
}

// The cases run in order on one set, so each accepted text changes the value seen by later cases
// and by the final checks; a rejected text leaves the value as it was.
TEST(ScopeParams, TypedTexts) {
  auto p = new_scope_params();
  struct Case {
    framework::Parameter* param;
    const char* text;
    bool accepted;
    // Out-of-range texts clamp: "+24 dB" shows 12.00 dB, and "-inf" or "-40" show -12.00 dB. Units
    // and enum names must match case-sensitively, while surrounding spaces are trimmed.
    const char* shown;  // the value's text with the unit after setting it
  } cases[] = {
      {&p->free_gain, "+24 dB", true, "12.00 dB"}, {&p->free_gain, "-inf", true, "-12.00 dB"},
      {&p->free_gain, "-40", true, "-12.00 dB"},   {&p->free_gain, "-6 dB", true, "-6.00 dB"},
      {&p->free_gain, "loud", false, nullptr},     {&p->scrollspeed, "7.6", true, "8 ms"},
      {&p->scrollspeed, "250 ms", true, "250 ms"}, {&p->scrollspeed, "100ms", false, nullptr},
      {&p->scaling, "24 Skip", true, "24 Skip"},   {&p->scaling, "7", true, "7 Skip"},
      {&p->scaling, "24 skip", false, nullptr},    {&p->scaling, "24.0", false, nullptr},
      {&p->sync_timing, " Bar ", true, "Bar"},     {&p->sync_timing, "bar", false, nullptr},
  };
  for (const auto& c : cases) {
    const auto n = c.param->text_to_normalized(c.text);
    ASSERT_EQ(n.has_value(), c.accepted) << c.text;
    if (!n) continue;
    c.param->set_normalized(*n);
    EXPECT_EQ(c.param->current_text(), c.shown) << c.text;
  }
  // "250 ms" was the last accepted Length text, because "100ms" without a space is rejected.
  EXPECT_EQ(p->scrollspeed.value(), 250.0f);
  // The last accepted gain text was "-6 dB", since "loud" was rejected; the check compares
  // normalized values through the range's own mapping.
  EXPECT_EQ(p->free_gain.normalized_value(), p->free_gain.range().to_normalized(0.5011872f));
}

// Plain 24 maps to (24 - 1) / 99 and back to 24, so an integer written in plain form survives the
// round trip through normalized form.
TEST(ScopeParams, WritePlainScaleSendsNormalisedIndex) {
  auto p = new_scope_params();
  EXPECT_EQ(p->scaling.plain_to_normalized(1.0), 0.0f);
  EXPECT_FLOAT_EQ(p->scaling.plain_to_normalized(24.0), 23.0f / 99.0f);
  p->scaling.set_normalized(p->scaling.plain_to_normalized(1.0));
  EXPECT_EQ(p->scaling.value(), 1);
  p->scaling.set_normalized(p->scaling.plain_to_normalized(24.0));
  EXPECT_EQ(p->scaling.value(), 24);
}

TEST(ScopeParams, GainRampAfterHostChange) {
  // From 1.0 to g at 48 kHz: the first value is 1.0 times the step, call 2400 gives g exactly.
  auto p = new_scope_params();
  // The ramp checks below assume the start is the default gain 1.0 after this call with true. The
  // call with false after the change then ramps toward the new value without jumping.
  p->free_gain.retarget_smoother(48000.0f, true);
  p->free_gain.set_normalized(0.8f);
  // A 50 ms smoothing time at 48000 Hz gives the 2400 steps counted below.
  p->free_gain.retarget_smoother(48000.0f, false);
  const float g = p->free_gain.value();
  auto& s = p->free_gain.smoothed();
  // Equal steps in decibels: the first carries 1/2400 of the change, call 1200 is halfway.
  EXPECT_NEAR(20.0f * std::log10(s.next_value()), 20.0f * std::log10(g) / 2400.0f, 1e-5f);
  for (int i = 2; i < 1200; ++i) s.next_value();
  EXPECT_NEAR(20.0f * std::log10(s.next_value()), 10.0f * std::log10(g), 1e-3f);
  for (int i = 1201; i < 2400; ++i) s.next_value();
  // From call 2400 on, the smoother returns the target exactly and holds it.
  EXPECT_EQ(s.next_value(), g);
  EXPECT_EQ(s.next_value(), g);
}

}  // namespace
}  // namespace tw::core
