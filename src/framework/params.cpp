// The framework's parameters: normalisation, value state with modulation, smoothing and the
// value/text conversions. All range arithmetic is done in 32-bit floats, as hosts store values.
// Number formatting and parsing use <charconv>, so a host's C locale never changes the texts.
#include "framework/params.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

namespace tw::framework {

namespace {

// Used for every normalised value; std::clamp passes a NaN through unchanged, so callers that must
// refuse NaN test for it first.
float clamp01(float n) {
  return std::clamp(n, 0.0f, 1.0f);
}

// Strips the six C white-space characters from both ends with no locale lookup; an all-blank text
// becomes empty.
std::string_view trim(std::string_view s) {
  auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Removes every trailing repetition of `unit` (letter case significant).
std::string_view strip_unit(std::string_view s, std::string_view unit) {
  // An empty unit would match forever, so it returns at once. Example: with unit "%" the text
  // "50%%" becomes "50".
  if (unit.empty()) return s;
  while (s.size() >= unit.size() && s.substr(s.size() - unit.size()) == unit)
    s.remove_suffix(unit.size());
  return s;
}

// A whole text as a decimal float: optional sign, fraction, exponent, "inf". NaN is refused:
// no user means it, and it must not reach a parameter value.
std::optional<float> parse_float(std::string_view s) {
  // from_chars takes a leading '-' but not '+', so one '+' is dropped here, and a sign right after
  // it is refused so that "+-3" cannot read as -3.
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  float v = 0.0f;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Trailing characters make the whole text invalid: "3.5x" gives nothing, not 3.5.
  if (end != s.data() + s.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Beyond float: overflow reads as infinity (clamped by the range later), underflow as zero.
    double d = 0.0;
    // The same text is read again as a double and narrowed to float; only texts beyond double's
    // range too fall to the sign and exponent test below.
    const auto wide = std::from_chars(s.data(), s.data() + s.size(), d);
    if (wide.ec == std::errc()) {
      v = static_cast<float>(d);
    } else {
      const bool neg = s.front() == '-';
      // A negative exponent is taken as underflow to zero, anything else as overflow; e.g.
      // "-1e999" gives negative infinity.
      const bool tiny =
          s.find("e-") != std::string_view::npos || s.find("E-") != std::string_view::npos;
      v = tiny ? 0.0f : std::numeric_limits<float>::infinity();
      if (neg) v = -v;
    }
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  // from_chars reads "nan" successfully, so it is refused here.
  if (std::isnan(v)) return std::nullopt;
  return v;
}

std::optional<int32_t> parse_int32(std::string_view s) {
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  int32_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Values outside int32 give result_out_of_range and are refused, not saturated.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string format_fixed(float v, int decimals) {
  char buf[64];
  // With fixed format and a precision, to_chars writes exactly `decimals` digits after the point;
  // e.g. 2.5 with 2 decimals gives "2.50".
  const auto [end, ec] =
      std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  if (ec != std::errc()) {
    // Only huge magnitudes with many decimals overflow the buffer; fall back to the general form.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
  }
  return std::string(buf, end);
}

// Float to int32 the way a saturating cast does: toward zero, NaN gives 0.
int32_t saturate_i32(float v) {
  if (std::isnan(v)) return 0;
  // 2^31 is exact in float; the largest float below it is 2147483520, which the plain cast
  // handles.
  if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace

// ---------------------------------------------------------------- helpers

uint32_t parameter_id_hash(std::string_view id) {
  // Unsigned arithmetic wraps modulo 2^32; e.g. "ab" gives 97 * 31 + 98 = 3105. Clearing the top
  // bit keeps the id non-negative when read as int32.
  uint32_t h = 0;
  for (const char c : id) h = h * 31u + static_cast<unsigned char>(c);
  return h & 0x7fffffffu;
}

float decibel_skew_factor(float min_db, float max_db) {
  // Gains at or below -100 dB count as silence (0).
  auto gain = [](float db) { return db > -100.0f ? std::pow(10.0f, 0.05f * db) : 0.0f; };
  const float mid = (min_db + max_db) * 0.5f;
  // ratio is where the mid gain sits linearly between the end gains; with factor = -ln 2 /
  // ln(ratio), ratio^factor = 0.5, so a gain-valued FloatRange from gain(min_db) to gain(max_db)
  // normalises gain(mid) to 0.5. Example: -30..0 dB gives ratio about 0.151 and factor about
  // 0.367.
  const float ratio = (gain(mid) - gain(min_db)) / (gain(max_db) - gain(min_db));
  return -0.6931472f / std::log(ratio);
}

int decimals_for_step(float step) {
  // Rounding to a millionth first keeps float error in the step from crossing a threshold.
  // Example: a step of 0.25 is at least 0.1, so it shows 1 decimal.
  const float s = std::round(step * 1e6f) / 1e6f;
  if (s >= 1.0f) return 0;
  if (s >= 0.1f) return 1;
  if (s >= 0.01f) return 2;
  if (s >= 0.001f) return 3;
  if (s >= 0.0001f) return 4;
  if (s >= 0.00001f) return 5;
  return 0;
}

std::string gain_to_db_text(float gain, int decimals) {
  // Written as a negated test so that NaN reads as silence instead of "nan".
  if (!(gain >= 0.00001f)) return "-inf";
  // Example: gain 0.5 gives 20 * log10(0.5), about -6.0206, written "-6.02" with 2 decimals.
  float db = 20.0f * std::log10(std::max(gain, 0.00001f));
  if (std::fabs(db) < 0.000001f) db = 0.0f;
  return format_fixed(db, decimals);
}

std::optional<float> db_text_to_gain(std::string_view text) {
  std::string_view s = trim(text);
  // Removes any trailing run of blanks and letters of "dB" and "dBFS" in either case; this also
  // eats the final 'f' of "-inf", which is why the test below looks for "-in".
  while (!s.empty() && std::string_view(" dDbBfFsS").find(s.back()) != std::string_view::npos)
    s.remove_suffix(1);
  if (s.size() == 3 && s[0] == '-' && (s[1] == 'i' || s[1] == 'I') && (s[2] == 'n' || s[2] == 'N'))
    return 0.0f;
  const auto db = parse_float(s);
  if (!db) return std::nullopt;
  // The same -100 dB silence floor as decibel_skew_factor; e.g. "-6.02 dB" gives about 0.5.
  return *db > -100.0f ? std::pow(10.0f, 0.05f * *db) : 0.0f;
}

// ---------------------------------------------------------------- ranges

float FloatRange::to_normalized(float plain) const {
  // Written negated so an empty range and NaN bounds both give 0.
  if (!(max > min)) return 0.0f;
  // NaN reads as the minimum: a normalised value must always lie in 0..1.
  const float v = std::isnan(plain) ? min : std::clamp(plain, min, max);
  const float linear = (v - min) / (max - min);
  // A factor below 1 spreads the low end over more of 0..1: range 0..100 with factor 0.5 maps 25
  // to sqrt(0.25) = 0.5.
  return factor == 1.0f ? linear : std::pow(linear, factor);
}

float FloatRange::from_normalized(float normalized) const {
  const float n = std::isnan(normalized) ? 0.0f : clamp01(normalized);
  // The exponent 1/factor undoes the skew of to_normalized, so in that example 0.5 maps back to
  // 25.
  const float shaped = factor == 1.0f ? n : std::pow(n, 1.0f / factor);
  return min + (max - min) * shaped;
}

float FloatRange::snap_to_step(float plain, float step) const {
  if (!(step > 0.0f)) return std::clamp(plain, min, max);
  // Rounds to the nearest multiple of step counted from zero, not from min; e.g. 3.3 with step 0.5
  // gives 3.5.
  return std::clamp(std::round(plain / step) * step, min, max);
}

float IntRange::to_normalized(int32_t plain) const {
  if (max <= min) return 0.0f;
  // Done in float so max - min cannot overflow int32 for wide ranges.
  const float v = (static_cast<float>(plain) - static_cast<float>(min)) /
                  (static_cast<float>(max) - static_cast<float>(min));
  return clamp01(v);
}

int32_t IntRange::from_normalized(float normalized) const {
  const float n = clamp01(normalized);  // NaN stays NaN and saturates to 0 below
  const float span = static_cast<float>(max) - static_cast<float>(min);
  // The sum is formed in 64 bits and clamped back; e.g. range -5..5 with 0.5 gives -5 + round(10 *
  // 0.5) = 0.
  const int64_t v = int64_t{min} + saturate_i32(std::round(span * n));
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// ---------------------------------------------------------------- smoothing

void ParameterSmoother::retarget_smoother(float sample_rate, float target, bool reset) {
  constexpr auto r = std::memory_order_relaxed;
  // The target is stored before any early return, so every path leaves next_value settling on it.
  target_.store(target, r);
  if (reset) {
    current_.store(target, r);
    steps_left_.store(0, r);
    return;
  }
  if (kind_ == SmoothingKind::None) {
    step_.store(0.0f, r);
    // No smoothing still takes one step: the next call to next_value lands on the target.
    steps_left_.store(1, r);
    return;
  }
  // The ramp length in samples; e.g. 48000 Hz and 10 ms give 480 steps.
  const float exact = std::round(sample_rate * time_ms_ / 1000.0f);
  uint32_t steps = 0;
  if (exact >= 4294967295.0f)
    steps = 4294967295u;
  else if (exact > 0.0f)  // negative and NaN give 0
    steps = static_cast<uint32_t>(exact);
  const auto signed_steps = static_cast<int32_t>(steps);

  const float current = current_.load(r);
  float step = 0.0f;
  if (signed_steps > 0) {
    switch (kind_) {
      case SmoothingKind::Linear:
        // next_value adds this steps - 1 times and sets the target exactly on the last call, so
        // rounding error never leaves the ramp short.
        step = (target - current) / static_cast<float>(signed_steps);
        break;
      case SmoothingKind::Logarithmic: {
        const double ratio = static_cast<double>(target) / static_cast<double>(current);
        if (!(ratio > 0.0) || !std::isfinite(ratio)) {
          // A ramp from or to zero (or across zero) has no geometric path: jump instead of
          // producing inf/NaN gains.
          current_.store(target, r);
          step_.store(0.0f, r);
          steps_left_.store(0, r);
          return;
        }
        // The per-sample factor whose steps-th power is target / current, so the ramp is even in
        // dB; e.g. 1 to 100 over 2 steps would multiply by 10 each step.
        step = static_cast<float>(std::pow(ratio, 1.0 / static_cast<double>(signed_steps)));
        break;
      }
      case SmoothingKind::Exponential:
        // Each step keeps this fraction of the distance to the target; across the ramp the
        // distance falls towards 0.0001 of the start before the final call snaps to the target.
        step = static_cast<float>(std::pow(0.0001, 1.0 / static_cast<double>(signed_steps)));
        break;
      case SmoothingKind::None:
        break;
    }
  }
  step_.store(step, r);
  steps_left_.store(signed_steps, r);
}

float ParameterSmoother::next_value() {
  constexpr auto r = std::memory_order_relaxed;
  // Idle: returns the target without touching the counter.
  if (steps_left_.load(r) <= 0) return target_.load(r);
  // fetch_sub returns the count before the decrement, so a ramp of N steps gives N - 1
  // interpolated samples and the Nth returns the target.
  const int32_t before = steps_left_.fetch_sub(1, r);
  const float target = target_.load(r);
  if (before <= 1) {
    // Reached the end (or raced with a reset that set it to 0): settle on the target.
    if (before < 1) steps_left_.store(0, r);
    current_.store(target, r);
    return target;
  }
  const float step = step_.load(r);
  float current = current_.load(r);
  switch (kind_) {
    case SmoothingKind::None:
      return target;
    case SmoothingKind::Linear:
      current = current + step;
      break;
    case SmoothingKind::Logarithmic:
      current = current * step;
      break;
    case SmoothingKind::Exponential:
      // One-pole form: the remaining distance to the target is multiplied by step.
      current = current * step + (1.0f - step) * target;
      break;
  }
  current_.store(current, r);
  return current;
}

// ---------------------------------------------------------------- Parameter

Parameter::Parameter(std::string id, std::string name, std::string unit)
    : id_(std::move(id)),
      hash_(parameter_id_hash(id_)),
      name_(std::move(name)),
      unit_(std::move(unit)) {}

void Parameter::retarget_smoother(float sample_rate, bool reset) {
  ParameterSmoother* s = smoother();
  // Integer and choice parameters keep the default null smoother; the cast below relies on a
  // Float-kind parameter being a RealParameter.
  if (s == nullptr || kind() != ParameterKind::Float) return;
  // Ramps to the current plain value with modulation included, not the unmodulated one.
  s->retarget_smoother(sample_rate, static_cast<RealParameter*>(this)->value(), reset);
}

// ---------------------------------------------------------------- ValueParameter

template <typename Derived, typename T, typename Range>
ValueParameter<Derived, T, Range>::ValueParameter(std::string id, std::string name,
                                                  std::string unit, T default_plain, Range range)
    : Parameter(std::move(id), std::move(name), std::move(unit)),
      range_(range),
      default_plain_(default_plain),
      plain_(default_plain),
      unmodulated_plain_(default_plain) {
  // The offset starts at 0, so the modulated and unmodulated normalised values start equal.
  const float n = range_.to_normalized(default_plain);
  normalized_.store(n, std::memory_order_relaxed);
  unmodulated_normalized_.store(n, std::memory_order_relaxed);
}

template <typename Derived, typename T, typename Range>
float ValueParameter<Derived, T, Range>::default_normalized() const {
  return range_.to_normalized(default_plain_);
}

template <typename Derived, typename T, typename Range>
bool ValueParameter<Derived, T, Range>::apply(float unmodulated_normalized, T unmodulated_plain) {
  constexpr auto r = std::memory_order_relaxed;
  // The one path for host writes, state loads and modulation: the current value is the base plus
  // the offset, clamped and quantised again.
  const float offset = modulation_offset_.load(r);
  float n = unmodulated_normalized;
  T plain = unmodulated_plain;
  if (offset != 0.0f) {
    n = clamp01(unmodulated_normalized + offset);
    // quantize may move n onto the snapped value, keeping normalized_ consistent with plain_.
    plain = static_cast<const Derived*>(this)->quantize(n);
  }
  const bool changed = plain != plain_.load(r);
  if (changed || offset != 0.0f) {
    // Under modulation the base value is kept even when the modulated one is pinned at an end
    // of the range; otherwise removing the modulation would bring back a stale value.
    unmodulated_plain_.store(unmodulated_plain, r);
    unmodulated_normalized_.store(unmodulated_normalized, r);
  }
  // Returning false when the plain value is unchanged lets callers skip retargeting the smoother.
  if (!changed) return false;
  plain_.store(plain, r);
  normalized_.store(n, r);
  return true;
}

template <typename Derived, typename T, typename Range>
bool ValueParameter<Derived, T, Range>::set_normalized(float normalized) {
  if (std::isnan(normalized)) return false;
  float n = clamp01(normalized);
  // The unmodulated normalised value is stored already snapped, since quantize moves n onto the
  // step.
  const T plain = static_cast<const Derived*>(this)->quantize(n);
  return apply(n, plain);
}

template <typename Derived, typename T, typename Range>
bool ValueParameter<Derived, T, Range>::set_modulation_offset(float offset) {
  constexpr auto r = std::memory_order_relaxed;
  if (std::isnan(offset)) offset = 0.0f;
  modulation_offset_.store(offset, r);
  // Re-applies the stored base values so a new offset takes effect at once; an offset back to 0
  // restores the base.
  return apply(unmodulated_normalized_.load(r), unmodulated_plain_.load(r));
}

template <typename Derived, typename T, typename Range>
bool ValueParameter<Derived, T, Range>::set_plain(T plain) {
  if constexpr (std::is_floating_point_v<T>) {
    if (std::isnan(plain)) return false;
  }
  // Clamped but not snapped: 3.3 in a 0..10 range with step 1 is kept as 3.3.
  const T v = std::clamp(plain, range_.min, range_.max);
  return apply(range_.to_normalized(v), v);
}

// These match the extern template declarations in the header, so the member templates above are
// compiled in this file.
template class ValueParameter<RealParameter, float, FloatRange>;
template class ValueParameter<IntegerParameter, int32_t, IntRange>;

// ---------------------------------------------------------------- RealParameter

RealParameter::RealParameter(std::string id, std::string name, float default_plain,
                             FloatRange range, Options options)
    : ValueParameter(std::move(id), std::move(name), options.unit, default_plain, range),
      options_(std::move(options)),
      smoother_(options_.smoothing, options_.smoothing_ms) {}

// Example: range 0..10, step 1 and normalised 0.33 give 3.3, snapped to 3, and normalized becomes
// 0.3.
float RealParameter::quantize(float& normalized) const {
  float plain = range_.from_normalized(normalized);
  if (options_.step_size) {
    plain = range_.snap_to_step(plain, *options_.step_size);
    normalized = range_.to_normalized(plain);
  }
  return plain;
}

float RealParameter::plain_to_normalized(double plain) const {
  return range_.to_normalized(static_cast<float>(plain));
}

std::string RealParameter::plain_to_text(float plain, bool with_unit) const {
  std::string text;
  if (options_.value_to_text)
    text = options_.value_to_text(plain);
  else
    text = format_fixed(plain, options_.step_size ? decimals_for_step(*options_.step_size) : 2);
  // The unit is appended as stored, so any blank before it must be part of the unit itself.
  if (with_unit) text += unit();
  return text;
}

std::string RealParameter::normalized_to_text(float normalized, bool with_unit) const {
  float plain = range_.from_normalized(normalized);
  // Snapped the same way as quantize, so a preview text matches the value set_normalized would
  // keep.
  if (options_.step_size) plain = range_.snap_to_step(plain, *options_.step_size);
  return plain_to_text(plain, with_unit);
}

std::string RealParameter::current_text() const {
  return plain_to_text(value(), true);
}

std::optional<float> RealParameter::text_to_normalized(std::string_view text) const {
  // A parameter's own rule takes the text as typed: it trims and removes its unit itself, so
  // white space between the number and the unit is never trimmed away.
  const std::optional<float> plain = options_.text_to_value
                                         ? options_.text_to_value(text)
                                         : parse_float(strip_unit(trim(text), unit()));
  // A parameter's own rule may still return NaN, which is refused here.
  if (!plain || std::isnan(*plain)) return std::nullopt;
  // Numbers outside the range are clamped by to_normalized; e.g. "1e9" in a 0..10 range gives 1.
  return range_.to_normalized(*plain);
}

// ---------------------------------------------------------------- IntegerParameter

IntegerParameter::IntegerParameter(std::string id, std::string name, int32_t default_plain,
                                   IntRange range, std::string unit)
    : ValueParameter(std::move(id), std::move(name), std::move(unit), default_plain, range) {}

int32_t IntegerParameter::quantize(float& normalized) const {
  return range_.from_normalized(normalized);
}

float IntegerParameter::plain_to_normalized(double plain) const {
  // Same arithmetic as IntRange::to_normalized, but for a double, with NaN mapped to 0 first.
  if (std::isnan(plain) || range_.max <= range_.min) return 0.0f;
  const float v = (static_cast<float>(plain) - static_cast<float>(range_.min)) /
                  (static_cast<float>(range_.max) - static_cast<float>(range_.min));
  return clamp01(v);
}

std::string IntegerParameter::plain_to_text(int32_t plain) const {
  return std::to_string(plain);
}

std::optional<int32_t> IntegerParameter::text_to_plain(std::string_view trimmed) const {
  // Unit repetitions are removed before parsing, so with unit "x" the text "4xx" reads as 4.
  return parse_int32(strip_unit(trimmed, unit()));
}

std::string IntegerParameter::normalized_to_text(float normalized, bool with_unit) const {
  std::string text = plain_to_text(range_.from_normalized(normalized));
  if (with_unit) text += unit();
  return text;
}

std::string IntegerParameter::current_text() const {
  // Unlike normalized_to_text, the unit is always appended here.
  return plain_to_text(value()) + unit();
}

std::optional<float> IntegerParameter::text_to_normalized(std::string_view text) const {
  // Parsed values outside the range are clamped by IntRange::to_normalized; e.g. 20 in 0..10 gives
  // 1.
  const auto plain = text_to_plain(trim(text));
  if (!plain) return std::nullopt;
  return range_.to_normalized(*plain);
}

// ---------------------------------------------------------------- ChoiceParameter

ChoiceParameter::ChoiceParameter(std::string id, std::string name, int32_t default_index,
                                 std::vector<std::string> variants)
    : IntegerParameter(std::move(id), std::move(name), default_index,
                       IntRange{0, static_cast<int32_t>(variants.size()) - 1}, std::string()),
      variants_(std::move(variants)) {}

std::string ChoiceParameter::plain_to_text(int32_t plain) const {
  // An index outside the variants gives an empty text, never an out-of-range access.
  if (plain < 0 || static_cast<std::size_t>(plain) >= variants_.size()) return std::string();
  return variants_[static_cast<std::size_t>(plain)];
}

std::optional<int32_t> ChoiceParameter::text_to_plain(std::string_view trimmed) const {
  // Exact, case-sensitive comparison with the trimmed text; with duplicate names the first index
  // wins.
  for (std::size_t i = 0; i < variants_.size(); ++i)
    if (variants_[i] == trimmed) return static_cast<int32_t>(i);
  return std::nullopt;
}

}  // namespace tw::framework
