// The plug-in's four parameters and the editor state, built with the framework's parameter
// types: the ranges, defaults, units, smoothing and text rules that hosts and users see.
#include "core/scope_params.h"

#include <cmath>

namespace tw::core {

namespace {

using framework::FloatRange;
using framework::IntRange;
using framework::RealParameter;
using framework::SmoothingKind;

constexpr float gain_min_db = -12.0f;
constexpr float gain_max_db = 12.0f;

RealParameter::Options gain_options() {
  RealParameter::Options o;
  o.unit = " dB";
  o.smoothing = SmoothingKind::Logarithmic;
  o.smoothing_ms = 50.0f;
  o.value_to_text = [](float plain) { return framework::gain_to_db_text(plain, 2); };
  o.text_to_value = [](std::string_view text) { return framework::db_text_to_gain(text); };
  return o;
}

RealParameter::Options length_options() {
  RealParameter::Options o;
  o.unit = " ms";
  o.step_size = 1.0f;
  return o;
}

}  // namespace

ScopeParams::ScopeParams()
    : editor_state(std::make_shared<framework::EditorState>(1040, 520)),
      // The bounds are the 32-bit values of 10^(-12/20) and 10^(12/20).
      free_gain("free_gain", "Input Gain", 1.0f,
                FloatRange{0.25118864f, 3.9810719f,
                           framework::decibel_skew_factor(gain_min_db, gain_max_db)},
                gain_options()),
      scrollspeed("scrollspeed", "Length", 100.0f, FloatRange{1.0f, 1000.0f, 0.33f},
                  length_options()),
      scaling("scaling", "Scale", 24, IntRange{1, 100}, " Skip"),
      sync_timing("Sync Timing", "Timing", static_cast<int32_t>(SyncTiming::Beat),
                  {"Beat", "Bar"}) {}

std::shared_ptr<ScopeParams> new_scope_params() {
  return std::make_shared<ScopeParams>();
}

std::vector<framework::ParamEntry> parameter_list(ScopeParams& params) {
  return {
      {"free_gain", &params.free_gain, ""},
      {"scrollspeed", &params.scrollspeed, ""},
      {"scaling", &params.scaling, ""},
      {"Sync Timing", &params.sync_timing, ""},
  };
}

}  // namespace tw::core
