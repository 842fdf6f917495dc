// The framework's parameters: ranges and normalisation, the value state a host sees, smoothing,
// and the conversions between values and texts. Everything a host, a saved project or the
// editor can observe is computed here, in the widths hosts expect (32-bit floats).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::framework {

// Numeric id that hosts see for a parameter id text: h = h * 31 + byte, top bit cleared.
uint32_t parameter_id_hash(std::string_view id);

// The skew factor that makes the middle of a decibel range normalise to 0.5.
float decibel_skew_factor(float min_db, float max_db);

// Number of decimals a value with the given step size is written with.
int decimals_for_step(float step);

// "-inf" below 0.00001, otherwise the level in dB with `decimals` decimals; levels within
// 0.000001 dB of 0 read as 0 (so unity gain never shows as "-0.00").
std::string gain_to_db_text(float gain, int decimals);
// Accepts "x dB", "x", "-inf"; returns the linear gain, or nothing for a text that is no number.
std::optional<float> db_text_to_gain(std::string_view text);

// A float range, linear when factor is 1, skewed otherwise.
struct FloatRange {
  float min = 0.0f;
  float max = 1.0f;
  float factor = 1.0f;

  float to_normalized(float plain) const;
  float from_normalized(float normalized) const;
  float snap_to_step(float plain, float step) const;
};

// A linear integer range.
struct IntRange {
  int32_t min = 0;
  int32_t max = 1;

  float to_normalized(int32_t plain) const;
  int32_t from_normalized(float normalized) const;
  int32_t step_count() const { return max - min; }
};

enum class SmoothingKind : int32_t { None = 0, Linear = 1, Logarithmic = 2, Exponential = 3 };

// Per-sample smoothing of a float parameter. The audio thread steps it (next_value) while the
// main or GUI thread may retarget it, so every field is an atomic with relaxed loads and stores
// (the same cost as plain 32-bit stores); only `steps_left` is decremented atomically.
class ParameterSmoother {
 public:
  ParameterSmoother(SmoothingKind kind, float time_ms) : kind_(kind), time_ms_(time_ms) {}

  // target := `target`; with reset the value jumps there, otherwise it ramps over time_ms.
  void retarget_smoother(float sample_rate, float target, bool reset);
  float next_value();

  SmoothingKind kind() const { return kind_; }
  float time_ms() const { return time_ms_; }
  int32_t steps_left() const { return steps_left_.load(std::memory_order_relaxed); }
  float current() const { return current_.load(std::memory_order_relaxed); }
  float target() const { return target_.load(std::memory_order_relaxed); }
  float step() const { return step_.load(std::memory_order_relaxed); }

 private:
  SmoothingKind kind_;
  float time_ms_;
  std::atomic<int32_t> steps_left_{0};
  std::atomic<float> step_{0.0f};
  std::atomic<float> current_{0.0f};
  std::atomic<float> target_{0.0f};
};

enum class ParameterKind { Float, Integer, Enum };

// What every parameter offers the wrappers, the state code and the editor. Values are atomics:
// hosts write from their main thread, the editor from the GUI thread, parameter events arrive on
// the audio thread, and the audio thread reads without locks.
class Parameter {
 public:
  virtual ~Parameter() = default;
  Parameter(const Parameter&) = delete;
  Parameter& operator=(const Parameter&) = delete;

  const std::string& id() const { return id_; }
  uint32_t hash() const { return hash_; }
  const std::string& name() const { return name_; }
  const std::string& unit() const { return unit_; }
  virtual ParameterKind kind() const = 0;

  // 0 for continuous parameters, max - min for integers, variants - 1 for enumerations.
  virtual int32_t step_count() const = 0;
  virtual float default_normalized() const = 0;

  // The current normalised value (modulation applied) and the unmodulated one.
  float normalized_value() const { return normalized_.load(std::memory_order_relaxed); }
  float unmodulated_normalized_value() const {
    return unmodulated_normalized_.load(std::memory_order_relaxed);
  }
  float modulation_offset() const { return modulation_offset_.load(std::memory_order_relaxed); }

  // Host writes, slider drags and write_plain. Clamps to 0..1 first. Returns true when the
  // current plain value changed (the caller then retargets the smoother).
  virtual bool set_normalized(float normalized) = 0;
  // CLAP modulation: the offset in normalised units. Returns true when the current value changed.
  virtual bool set_modulation_offset(float offset) = 0;

  // The normalised value of a plain value (for write_plain and previews), clamped to 0..1.
  virtual float plain_to_normalized(double plain) const = 0;

  // Text of a normalised value; the unit (with its leading blank) is appended when asked.
  virtual std::string normalized_to_text(float normalized, bool with_unit) const = 0;
  // Text of the current value, as the editor's sliders show it (with the unit).
  virtual std::string current_text() const = 0;
  // Parses a text typed by a user or sent by a host; nothing for a rejected text.
  virtual std::optional<float> text_to_normalized(std::string_view text) const = 0;

  // The parameter's smoother, or null when the kind has none.
  virtual ParameterSmoother* smoother() { return nullptr; }
  // Retargets the smoother (if any) at the current plain value.
  void retarget_smoother(float sample_rate, bool reset);

 protected:
  Parameter(std::string id, std::string name, std::string unit);

  std::atomic<float> normalized_{0.0f};
  std::atomic<float> unmodulated_normalized_{0.0f};
  std::atomic<float> modulation_offset_{0.0f};

 private:
  std::string id_;
  uint32_t hash_;
  std::string name_;
  std::string unit_;
};

using ValueToText = std::function<std::string(float plain)>;
using TextToValue = std::function<std::optional<float>(std::string_view text)>;

// The value state of a parameter with plain values of type T over a `Range`: the current and
// the unmodulated plain value, the default, and the one rule by which host writes, state loads
// and modulation change them. `Derived` rounds a normalised value to one it can hold with
// `T quantize(float& normalized) const`: it returns the plain value and moves `normalized` onto
// it when rounding changed it. The call is static, so parameter events make no virtual call.
template <typename Derived, typename T, typename Range>
class ValueParameter : public Parameter {
 public:
  float default_normalized() const override;

  T value() const { return plain_.load(std::memory_order_relaxed); }
  T unmodulated_value() const { return unmodulated_plain_.load(std::memory_order_relaxed); }
  T default_plain() const { return default_plain_; }
  const Range& range() const { return range_; }

  bool set_normalized(float normalized) override;
  bool set_modulation_offset(float offset) override;
  // State loads only: clamped into the range but not quantised (a float is not snapped to its
  // step, a NaN float is refused). Returns true when the value changed.
  bool set_plain(T plain);

 protected:
  ValueParameter(std::string id, std::string name, std::string unit, T default_plain, Range range);

  Range range_;

 private:
  bool apply(float unmodulated_normalized, T unmodulated_plain);

  T default_plain_;
  std::atomic<T> plain_;
  std::atomic<T> unmodulated_plain_;
};

class RealParameter final : public ValueParameter<RealParameter, float, FloatRange> {
 public:
  struct Options {
    std::string unit;
    std::optional<float> step_size;
    SmoothingKind smoothing = SmoothingKind::None;
    float smoothing_ms = 0.0f;
    ValueToText value_to_text;  // plain -> text; empty means decimals_for_step / 2 decimals
    // The whole text (white space and unit included) -> plain; empty means a decimal number
    // after trimming and removing trailing repetitions of the unit.
    TextToValue text_to_value;
  };

  RealParameter(std::string id, std::string name, float default_plain, FloatRange range,
                Options options);

  ParameterKind kind() const override { return ParameterKind::Float; }
  int32_t step_count() const override { return 0; }
  std::optional<float> step_size() const { return options_.step_size; }

  float plain_to_normalized(double plain) const override;
  std::string normalized_to_text(float normalized, bool with_unit) const override;
  std::string current_text() const override;
  std::optional<float> text_to_normalized(std::string_view text) const override;

  ParameterSmoother* smoother() override { return &smoother_; }
  ParameterSmoother& smoothed() { return smoother_; }

 private:
  friend class ValueParameter<RealParameter, float, FloatRange>;

  // The range's value, snapped to the step size when there is one.
  float quantize(float& normalized) const;
  std::string plain_to_text(float plain, bool with_unit) const;

  Options options_;
  ParameterSmoother smoother_;
};

class IntegerParameter : public ValueParameter<IntegerParameter, int32_t, IntRange> {
 public:
  IntegerParameter(std::string id, std::string name, int32_t default_plain, IntRange range,
                   std::string unit);

  ParameterKind kind() const override { return ParameterKind::Integer; }
  int32_t step_count() const override { return range_.step_count(); }

  float plain_to_normalized(double plain) const override;
  std::string normalized_to_text(float normalized, bool with_unit) const override;
  std::string current_text() const override;
  std::optional<float> text_to_normalized(std::string_view text) const override;

 protected:
  virtual std::string plain_to_text(int32_t plain) const;
  virtual std::optional<int32_t> text_to_plain(std::string_view trimmed) const;

 private:
  friend class ValueParameter<IntegerParameter, int32_t, IntRange>;

  // The nearest integer; the normalised value is kept as it is.
  int32_t quantize(float& normalized) const;
};

// Both are instantiated in params.cpp.
extern template class ValueParameter<RealParameter, float, FloatRange>;
extern template class ValueParameter<IntegerParameter, int32_t, IntRange>;

// An integer parameter over the indices of a list of variant names; no stable identifiers.
class ChoiceParameter final : public IntegerParameter {
 public:
  ChoiceParameter(std::string id, std::string name, int32_t default_index,
                  std::vector<std::string> variants);

  ParameterKind kind() const override { return ParameterKind::Enum; }
  const std::vector<std::string>& variants() const { return variants_; }

 protected:
  std::string plain_to_text(int32_t plain) const override;
  std::optional<int32_t> text_to_plain(std::string_view trimmed) const override;

 private:
  std::vector<std::string> variants_;
};

// One entry of a plug-in's parameter list: the id text, the parameter, its group.
struct ParamEntry {
  std::string id;
  Parameter* parameter = nullptr;
  std::string group;
};

}  // namespace tw::framework
