// Tests of the framework's parameters: normalisation, ids, text conversions, the change rule,
// modulation, state-load values and the smoother.
#include "framework/params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>

namespace tw::framework {
namespace {

// The four parameters a plug-in of this project declares, built here from the framework's
// types so the rules are checked without the plug-in layer.
RealParameter make_gain() {
  // Gain runs from -12 to +12 dB as linear factors (0.25118864 and 3.9810719, which GainText shows
  // as "-12.00" and "12.00"). It is skewed so gain 1 sits at normalised 0.5, smoothed on a
  // logarithmic path over 50 ms, and shown and parsed as decibels with two decimals.
  RealParameter::Options o;
  o.unit = " dB";
  o.smoothing = SmoothingKind::Logarithmic;
  o.smoothing_ms = 50.0f;
  o.value_to_text = [](float p) { return gain_to_db_text(p, 2); };
  o.text_to_value = [](std::string_view t) { return db_text_to_gain(t); };
  return RealParameter("free_gain", "Input Gain", 1.0f,
                       FloatRange{0.25118864f, 3.9810719f, decibel_skew_factor(-12.0f, 12.0f)},
                       std::move(o));
}

RealParameter make_length() {
  RealParameter::Options o;
  o.unit = " ms";
  o.step_size = 1.0f;
  return RealParameter("scrollspeed", "Length", 100.0f, FloatRange{1.0f, 1000.0f, 0.33f},
                       std::move(o));
}

// These are fixed hashes for the project's ids; the empty id hashes to 0 and "a" to 97, its byte
// value.
TEST(ParameterIdHash, KnownIds) {
  struct Case {
    const char* id;
    uint32_t hash;
  } cases[] = {
      {"free_gain", 1713639794u},
      {"scrollspeed", 2083803546u},
      {"scaling", 1910897543u},
      {"Sync Timing", 1349631343u},
      {"", 0u},
      {"a", 97u},
  };
  for (const auto& c : cases) EXPECT_EQ(parameter_id_hash(c.id), c.hash) << c.id;
}

TEST(ParameterIdHash, UsesUnsignedBytes) {
  // A byte above 0x7f must count as 0xc3, not as a negative char.
  EXPECT_EQ(parameter_id_hash("\xc3"), 0xc3u);
}

// A factor of about 0.4317 makes gain 1, which is 0 dB, map to normalised 0.5 and back within
// 1e-5.
TEST(DecibelSkew, FactorAndMidpoint) {
  const float k = decibel_skew_factor(-12.0f, 12.0f);
  EXPECT_NEAR(k, 0.43169391f, 1e-6f);
  FloatRange r{0.25118864f, 3.9810719f, k};
  EXPECT_NEAR(r.to_normalized(1.0f), 0.5f, 1e-6f);
  EXPECT_NEAR(r.from_normalized(0.5f), 1.0f, 1e-5f);
}

// The table fits the plain value's fraction of the range raised to the skew: (99 / 999)^0.33 ≈
// 0.46634 for 100. Plain values outside the range clamp to 0 or 1, NaN gives 0, and
// from_normalized clamps its input to 0..1 as well.
TEST(FloatRange, SkewedTable) {
  const FloatRange length{1.0f, 1000.0f, 0.33f};
  struct Case {
    float plain;
    float normalized;
  } cases[] = {
      {1.0f, 0.0f},  {1000.0f, 1.0f}, {100.0f, 0.46634033f},
      {-5.0f, 0.0f}, {5000.0f, 1.0f}, {std::nanf(""), 0.0f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(length.to_normalized(c.plain), c.normalized, 1e-6f) << c.plain;
  EXPECT_FLOAT_EQ(length.from_normalized(0.0f), 1.0f);
  EXPECT_FLOAT_EQ(length.from_normalized(1.0f), 1000.0f);
  EXPECT_FLOAT_EQ(length.from_normalized(-3.0f), 1.0f);
  EXPECT_FLOAT_EQ(length.from_normalized(7.0f), 1000.0f);
  EXPECT_NEAR(length.from_normalized(0.46634033f), 100.0f, 1e-3f);
}

// Rounding to the step is half away from zero (7.5 gives 8), and the result stays inside 1..1000.
TEST(FloatRange, SnapToStep) {
  const FloatRange length{1.0f, 1000.0f, 0.33f};
  EXPECT_EQ(length.snap_to_step(7.6f, 1.0f), 8.0f);
  EXPECT_EQ(length.snap_to_step(7.5f, 1.0f), 8.0f);  // halves away from zero
  EXPECT_EQ(length.snap_to_step(0.2f, 1.0f), 1.0f);  // clamped into the range
  EXPECT_EQ(length.snap_to_step(1000.4f, 1.0f), 1000.0f);
}

// Normalised values are (v - 1) / 99, so 24 gives 23/99. Going back, n * 99 is rounded and 1
// added: 0.5 gives 49.5, rounded up to 50, so 51; 0.004 gives 0.396, so 1; 0.006 gives 0.594, so
// 2. Out-of-range inputs clamp, and NaN gives the minimum.
TEST(IntRange, Table) {
  const IntRange scale{1, 100};
  EXPECT_FLOAT_EQ(scale.to_normalized(1), 0.0f);
  EXPECT_FLOAT_EQ(scale.to_normalized(24), 23.0f / 99.0f);
  EXPECT_FLOAT_EQ(scale.to_normalized(100), 1.0f);
  EXPECT_FLOAT_EQ(scale.to_normalized(-7), 0.0f);
  EXPECT_FLOAT_EQ(scale.to_normalized(1000), 1.0f);
  struct Case {
    float n;
    int32_t plain;
  } cases[] = {{0.0f, 1},  {1.0f, 100}, {23.0f / 99.0f, 24}, {0.5f, 51},  // 49.5 rounds up
               {-1.0f, 1}, {2.0f, 100}, {std::nanf(""), 1},  {0.004f, 1}, {0.006f, 2}};
  for (const auto& c : cases) EXPECT_EQ(scale.from_normalized(c.n), c.plain) << c.n;
  EXPECT_EQ(scale.step_count(), 99);
}

// Steps of 1 or more need no decimals, and 0.1 down to 0.00001 need one to five; smaller steps and
// zero fall back to 0. A step of 0.0999999 still counts as one decimal, so a step a float cannot
// hold exactly does not gain a digit.
TEST(DecimalsForStep, Table) {
  struct Case {
    float step;
    int decimals;
  } cases[] = {{1.0f, 0},      {5.0f, 0},       {0.1f, 1},    {0.5f, 1},
               {0.01f, 2},     {0.001f, 3},     {0.0001f, 4}, {0.00001f, 5},
               {0.000001f, 0}, {0.0999999f, 1}, {0.0f, 0}};
  for (const auto& c : cases) EXPECT_EQ(decimals_for_step(c.step), c.decimals) << c.step;
}

TEST(GainText, ToText) {
  struct Case {
    float gain;
    const char* text;
  } cases[] = {{1.0f, "0.00"}, {0.5f, "-6.02"},     {3.9810719f, "12.00"}, {0.25118864f, "-12.00"},
               {0.0f, "-inf"}, {0.000009f, "-inf"}, {0.99999994f, "0.00"}, {std::nanf(""), "-inf"}};
  for (const auto& c : cases) EXPECT_EQ(gain_to_db_text(c.gain, 2), c.text) << c.gain;
}

// White space around the text is ignored, and the number is read from the front, so "6dbdBsf"
// gives 10^(6/20) ≈ 1.995. "-inf" in any case, and "-In", give gain 0. Text with no leading
// number, NaN and a doubled sign are rejected.
TEST(GainText, FromText) {
  struct Case {
    const char* text;
    std::optional<float> gain;
  } cases[] = {
      {"0", 1.0f},          {"0 dB", 1.0f},          {"  -6.0206 dB ", 0.5f}, {"+12", 3.9810717f},
      {"-inf", 0.0f},       {"-INF dB", 0.0f},       {"-In", 0.0f},           {"-200", 0.0f},
      {"-100", 0.0f},       {"6dbdBsf", 1.9952623f}, {"abc", std::nullopt},   {"", std::nullopt},
      {"dB", std::nullopt}, {"nan", std::nullopt},   {"--3", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto g = db_text_to_gain(c.text);
    ASSERT_EQ(g.has_value(), c.gain.has_value()) << c.text;
    if (g) {
      EXPECT_NEAR(*g, *c.gain, 1e-5f) << c.text;
    }
  }
}

// An empty normalized means the text must be rejected.
struct TextCase {
  const char* text;
  std::optional<float> normalized;
};

// Parsed gains clamp into the range: +24 dB gives 1 and -40 gives 0. Surrounding white space, a
// trailing newline included, is trimmed.
TEST(RealParameterText, GainTextToNormalized) {
  const RealParameter gain = make_gain();
  const TextCase cases[] = {
      {"+24 dB", 1.0f},
      {"-inf", 0.0f},
      {"-40", 0.0f},
      {"0 dB", 0.5f},
      {"x", std::nullopt},
      {" 0 dB\n", 0.5f},
      // White space left before the unit is part of the number, which then is none.
      {"0\t dB", std::nullopt},
      {"0\n dB", std::nullopt},
      {"0\tdB", std::nullopt}};
  for (const auto& c : cases) {
    const auto n = gain.text_to_normalized(c.text);
    ASSERT_EQ(n.has_value(), c.normalized.has_value()) << c.text;
    if (n) {
      EXPECT_NEAR(*n, *c.normalized, 1e-6f) << c.text;
    }
  }
}

// Without custom text functions the unit is stripped only with its leading space and in its exact
// case, and a repeated unit is accepted. Numbers outside the range clamp, even 1e99, which lies
// beyond the float range. NaN, empty text and a bare unit are rejected.
TEST(RealParameterText, LengthTextToNormalized) {
  const RealParameter length = make_length();
  const TextCase cases[] = {
      {"100 ms", 0.46634033f},
      {"100", 0.46634033f},
      {" 100 ms ms ", 0.46634033f},
      {"100ms", std::nullopt},
      {"100 MS", std::nullopt},
      {"5000", 1.0f},
      {"-3", 0.0f},
      {"1e9", 1.0f},
      {"1e99", 1.0f},
      {"nan", std::nullopt},
      {"", std::nullopt},
      {" ms", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto n = length.text_to_normalized(c.text);
    ASSERT_EQ(n.has_value(), c.normalized.has_value()) << c.text;
    if (n) {
      EXPECT_NEAR(*n, *c.normalized, 1e-6f) << c.text;
    }
  }
}

// "7.6" parses without snapping; setting it snaps the value to 8, and the text uses the step's
// zero decimals.
TEST(RealParameterText, LengthTypedValueSnapsToStep) {
  RealParameter length = make_length();
  const auto n = length.text_to_normalized("7.6");
  ASSERT_TRUE(n);
  length.set_normalized(*n);
  EXPECT_EQ(length.value(), 8.0f);
  EXPECT_EQ(length.current_text(), "8 ms");
}

// The flag adds the unit. The ends of the gain range read -12.00 and 12.00, and length shows whole
// numbers because its step is 1.
TEST(RealParameterText, ValueToTextWithAndWithoutUnit) {
  const RealParameter gain = make_gain();
  const RealParameter length = make_length();
  EXPECT_EQ(gain.normalized_to_text(gain.default_normalized(), true), "0.00 dB");
  EXPECT_EQ(gain.normalized_to_text(gain.default_normalized(), false), "0.00");
  EXPECT_EQ(gain.normalized_to_text(1.0f, true), "12.00 dB");
  EXPECT_EQ(gain.normalized_to_text(0.0f, false), "-12.00");
  EXPECT_EQ(length.normalized_to_text(length.default_normalized(), true), "100 ms");
  EXPECT_EQ(length.normalized_to_text(length.default_normalized(), false), "100");
  EXPECT_EQ(length.normalized_to_text(0.0f, false), "1");
  EXPECT_EQ(length.normalized_to_text(1.0f, false), "1000");
  EXPECT_EQ(gain.current_text(), "0.00 dB");
}

TEST(RealParameterText, CurrentTextIsNotSnapped) {
  // State loads set plain values without snapping; the slider shows them as they are, written
  // with the step's decimals.
  RealParameter length = make_length();
  length.set_plain(99.7f);
  EXPECT_EQ(length.value(), 99.7f);
  // 99.7 written with zero decimals rounds to "100".
  EXPECT_EQ(length.current_text(), "100 ms");
}

// Integer text must be a whole number with an optional sign and surrounding space, and the unit
// matches only in its exact case. 1000 and -5 clamp to the range ends, but 99999999999, which does
// not fit 32 bits, is rejected.
TEST(IntegerParameterText, ScaleRules) {
  IntegerParameter scale("scaling", "Scale", 24, IntRange{1, 100}, " Skip");
  EXPECT_EQ(scale.normalized_to_text(scale.default_normalized(), true), "24 Skip");
  EXPECT_EQ(scale.normalized_to_text(scale.default_normalized(), false), "24");
  EXPECT_EQ(scale.normalized_to_text(23.0f / 99.0f, true), "24 Skip");
  EXPECT_EQ(scale.current_text(), "24 Skip");
  const TextCase cases[] = {
      {"24 Skip", 23.0f / 99.0f},
      {"24", 23.0f / 99.0f},
      {" +24 ", 23.0f / 99.0f},
      {"24.0", std::nullopt},
      {"24 skip", std::nullopt},
      {"1000", 1.0f},
      {"-5", 0.0f},
      {"99999999999", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto n = scale.text_to_normalized(c.text);
    ASSERT_EQ(n.has_value(), c.normalized.has_value()) << c.text;
    if (n) {
      EXPECT_FLOAT_EQ(*n, *c.normalized) << c.text;
    }
  }
}

// Two options give one step, at normalised 0 and 1. After trimming, text must equal an option name
// exactly, case included; an index such as "1" is not accepted.
TEST(ChoiceParameterText, TimingRules) {
  ChoiceParameter timing("Sync Timing", "Timing", 0, {"Beat", "Bar"});
  EXPECT_EQ(timing.step_count(), 1);
  EXPECT_EQ(timing.kind(), ParameterKind::Enum);
  EXPECT_EQ(timing.normalized_to_text(0.0f, true), "Beat");
  EXPECT_EQ(timing.normalized_to_text(1.0f, false), "Bar");
  EXPECT_EQ(timing.current_text(), "Beat");
  const TextCase cases[] = {{"Bar ", 1.0f},        {"  Beat", 0.0f},    {"bar", std::nullopt},
                            {"BAR", std::nullopt}, {"1", std::nullopt}, {"", std::nullopt}};
  for (const auto& c : cases) {
    const auto n = timing.text_to_normalized(c.text);
    ASSERT_EQ(n.has_value(), c.normalized.has_value()) << c.text;
    if (n) {
      EXPECT_FLOAT_EQ(*n, *c.normalized) << c.text;
    }
  }
}

TEST(ParameterValues, ChangeRuleAndStepSnapping) {
  RealParameter length = make_length();
  // 0.47 lies near 100 ms but not on it: the value snaps and the normalised value follows it.
  EXPECT_TRUE(length.set_normalized(0.47f));
  const float snapped = length.value();
  EXPECT_EQ(snapped, std::round(snapped));
  EXPECT_FLOAT_EQ(length.normalized_value(), length.range().to_normalized(snapped));
  // The same plain value again is no change.
  EXPECT_FALSE(length.set_normalized(length.range().to_normalized(snapped)));
  EXPECT_TRUE(length.set_normalized(2.0f));
  EXPECT_EQ(length.value(), 1000.0f);
  EXPECT_FLOAT_EQ(length.normalized_value(), 1.0f);
  // NaN from a host is ignored.
  EXPECT_FALSE(length.set_normalized(std::nanf("")));
  EXPECT_EQ(length.value(), 1000.0f);

  IntegerParameter scale("scaling", "Scale", 24, IntRange{1, 100}, " Skip");
  EXPECT_TRUE(scale.set_normalized(0.0f));
  EXPECT_EQ(scale.value(), 1);
  // 0.004 * 99 rounds to 0, so the value stays 1 and the call reports no change. The stored
  // normalised value follows the plain value and stays 0, not 0.004.
  EXPECT_FALSE(scale.set_normalized(0.004f));  // still 1
  EXPECT_FLOAT_EQ(scale.normalized_value(), 0.0f);
  EXPECT_FLOAT_EQ(scale.plain_to_normalized(1.0), 0.0f);
  EXPECT_FLOAT_EQ(scale.plain_to_normalized(24.0), 23.0f / 99.0f);
  EXPECT_FLOAT_EQ(scale.plain_to_normalized(500.0), 1.0f);
}

// The modulated value is the range read at the base's normalised value plus the offset, while
// unmodulated_value keeps the base.
TEST(ParameterValues, ModulationOffset) {
  IntegerParameter scale("scaling", "Scale", 24, IntRange{1, 100}, " Skip");
  EXPECT_TRUE(scale.set_modulation_offset(0.5f));
  EXPECT_EQ(scale.value(), scale.range().from_normalized(23.0f / 99.0f + 0.5f));
  EXPECT_EQ(scale.unmodulated_value(), 24);
  // The base value moves while the modulated one is pinned at the top of the range: the base
  // must still be kept, so removing the modulation lands on it.
  EXPECT_TRUE(scale.set_modulation_offset(1.0f));
  EXPECT_EQ(scale.value(), 100);
  // Moving the base to 51 returns false because the modulated value stays pinned at 100.
  EXPECT_FALSE(scale.set_normalized(0.5f));
  EXPECT_EQ(scale.unmodulated_value(), 51);
  EXPECT_TRUE(scale.set_modulation_offset(0.0f));
  EXPECT_EQ(scale.value(), 51);

  RealParameter length = make_length();
  // A small offset moves the length off whole numbers, so the result is snapped to the step again,
  // while the base stays 100.
  EXPECT_TRUE(length.set_modulation_offset(0.01f));
  EXPECT_EQ(length.value(), std::round(length.value()));  // snapped again
  EXPECT_EQ(length.unmodulated_value(), 100.0f);
}

// Plain values clamp to 1..1000 without snapping, and both the value and its base follow. A NaN is
// refused, returns false and leaves the value as it was. For the integer parameter, 101 clamps to
// 100, and setting 100 again reports no change.
TEST(ParameterValues, SetPlainClampsAndDoesNotSnap) {
  RealParameter length = make_length();
  struct Case {
    float in;
    float value;
  } cases[] = {{99.7f, 99.7f}, {5000.0f, 1000.0f}, {-1.0f, 1.0f}, {0.0f, 1.0f}};
  for (const auto& c : cases) {
    length.set_plain(c.in);
    EXPECT_EQ(length.value(), c.value) << c.in;
    EXPECT_EQ(length.unmodulated_value(), c.value) << c.in;
    EXPECT_FLOAT_EQ(length.normalized_value(), length.range().to_normalized(c.value)) << c.in;
  }
  EXPECT_FALSE(length.set_plain(std::nanf("")));
  EXPECT_EQ(length.value(), 1.0f);

  IntegerParameter scale("scaling", "Scale", 24, IntRange{1, 100}, " Skip");
  EXPECT_TRUE(scale.set_plain(0));
  EXPECT_EQ(scale.value(), 1);
  EXPECT_TRUE(scale.set_plain(101));
  EXPECT_EQ(scale.value(), 100);
  EXPECT_FALSE(scale.set_plain(100));
}

// ---------------------------------------------------------------- smoothing

TEST(ParameterSmoother, StartsAtZeroUntilReset) {
  RealParameter gain = make_gain();
  EXPECT_EQ(gain.smoothed().next_value(), 0.0f);
  gain.retarget_smoother(48000.0f, true);
  EXPECT_EQ(gain.smoothed().next_value(), 1.0f);
}

// Steps are 50 ms at the rate: 0.05 * 44100 = 2205 and 0.05 * 48000 = 2400.
struct RampCase {
  float sample_rate;
  int32_t steps;
  float target;
};

class LogRamp : public ::testing::TestWithParam<RampCase> {};

// After a reset the ramp starts from 1 and multiplies by step() on each call, so after i calls it
// is step()^i. Halfway through, step()^(steps/2) is the square root of the target, whose level in
// dB is half the target's. The last call sets the target exactly, dropping the rounding the
// products gathered, and later calls hold it.
TEST_P(LogRamp, FirstValueCarriesOneStepLastIsExact) {
  const RampCase c = GetParam();
  RealParameter gain = make_gain();
  gain.retarget_smoother(c.sample_rate, true);
  ASSERT_TRUE(gain.set_normalized(gain.range().to_normalized(c.target)));
  const float g = gain.value();
  gain.retarget_smoother(c.sample_rate, false);
  ParameterSmoother& s = gain.smoothed();
  EXPECT_EQ(s.steps_left(), c.steps);
  const float first = s.next_value();
  EXPECT_FLOAT_EQ(first, s.step());  // 1.0 times the step
  // A geometric path: equal steps in decibels, so halfway through it is halfway in dB, and
  // every value lies between the start and the target.
  float v = first;
  for (int32_t i = 2; i < c.steps; ++i) {
    v = s.next_value();
    ASSERT_GE(v, std::min(1.0f, g));
    ASSERT_LE(v, std::max(1.0f, g));
    if (i == c.steps / 2 && c.steps % 2 == 0) {
      EXPECT_NEAR(20.0f * std::log10(v), 10.0f * std::log10(g), 1e-3f);
    }
  }
  EXPECT_NEAR(v, g, std::fabs(g) * 1e-3f);  // the geometric path lands near the target
  EXPECT_EQ(s.next_value(), g);             // call number `steps`: exactly the target
  EXPECT_EQ(s.next_value(), g);
  EXPECT_EQ(s.steps_left(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rates, LogRamp,
                         ::testing::Values(RampCase{44100.0f, 2205, 2.0f},
                                           RampCase{48000.0f, 2400, 0.5f},
                                           RampCase{48000.0f, 2400, 3.9810719f}));

// Linear over 10 steps from 1 to 2 adds 0.1 per call and lands exactly on 2 at the tenth call.
// None finishes in one step. Exponential over 4 steps has k = 0.0001^0.25 = 0.1, so the first call
// leaves a tenth of the distance, giving 0.9, and the fourth lands exactly on 1.
TEST(ParameterSmoother, OtherKinds) {
  ParameterSmoother lin(SmoothingKind::Linear, 10.0f);  // 10 steps at 1 kHz
  lin.retarget_smoother(1000.0f, 1.0f, true);
  lin.retarget_smoother(1000.0f, 2.0f, false);
  EXPECT_EQ(lin.steps_left(), 10);
  EXPECT_FLOAT_EQ(lin.next_value(), 1.1f);
  for (int i = 2; i < 10; ++i) lin.next_value();
  EXPECT_EQ(lin.next_value(), 2.0f);

  ParameterSmoother none(SmoothingKind::None, 0.0f);
  none.retarget_smoother(48000.0f, 5.0f, false);
  EXPECT_EQ(none.steps_left(), 1);
  EXPECT_EQ(none.next_value(), 5.0f);
  EXPECT_EQ(none.steps_left(), 0);

  ParameterSmoother expo(SmoothingKind::Exponential, 4.0f);
  expo.retarget_smoother(1000.0f, 0.0f, true);
  expo.retarget_smoother(1000.0f, 1.0f, false);
  const float k = static_cast<float>(std::pow(0.0001, 0.25));
  EXPECT_FLOAT_EQ(expo.next_value(), 1.0f - k);
  expo.next_value();
  expo.next_value();
  EXPECT_EQ(expo.next_value(), 1.0f);
}

// Zero, negative and NaN rates give no ramp at all, and a rate of 1e12 asks for 5e10 steps; in
// every case the next value is expected to be the target.
TEST(ParameterSmoother, DegenerateRates) {
  struct Case {
    float rate;
    int32_t steps_left;
  } cases[] = {{0.0f, 0}, {-44100.0f, 0}, {std::nanf(""), 0}, {1e12f, -1}};
  for (const auto& c : cases) {
    ParameterSmoother s(SmoothingKind::Logarithmic, 50.0f);
    s.retarget_smoother(48000.0f, 1.0f, true);
    s.retarget_smoother(c.rate, 2.0f, false);
    EXPECT_EQ(s.steps_left(), c.steps_left) << c.rate;  // 5e10 steps saturate at 2^32 - 1
    EXPECT_EQ(s.next_value(), 2.0f) << c.rate;
  }
}

TEST(ParameterSmoother, LogRampFromZeroJumps) {
  // Never reset: the current value is 0 and a geometric ramp has no path; it must not make
  // inf or NaN gains.
  ParameterSmoother s(SmoothingKind::Logarithmic, 50.0f);
  s.retarget_smoother(48000.0f, 2.0f, false);
  EXPECT_EQ(s.next_value(), 2.0f);
}

TEST(ParameterSmoother, RetargetWhileStepping) {
  // One thread steps while another retargets: each value stays between the two targets'
  // bounds and the smoother settles on the last target. Run under ThreadSanitizer too.
  ParameterSmoother s(SmoothingKind::Logarithmic, 50.0f);
  s.retarget_smoother(48000.0f, 1.0f, true);
  std::atomic<bool> done{false};
  std::thread audio([&] {
    while (!done.load()) {
      const float v = s.next_value();
      // The bounds enclose both targets, about 0.2512 and 3.981, and the start value 1, with a
      // small margin.
      ASSERT_GE(v, 0.24f);
      ASSERT_LE(v, 4.0f);
    }
  });
  for (int i = 0; i < 2000; ++i)
    s.retarget_smoother(48000.0f, (i % 2) ? 0.25118864f : 3.9810719f, false);
  // The final reset retarget jumps to 2 wherever the ramp had got to.
  s.retarget_smoother(48000.0f, 2.0f, true);
  done = true;
  audio.join();
  EXPECT_EQ(s.next_value(), 2.0f);
}

}  // namespace
}  // namespace tw::framework
