// What the wrappers hand a plug-in's audio routine for one piece of a host block, and its result.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

namespace tw::framework {

// One audio port's channels for the current piece. Every channel of a port has `frames`
// samples; a port for which the host gave no data has frames == 0.
struct BlockChannels {
  float* const* data = nullptr;
  uint32_t channels = 0;
  uint32_t frames = 0;

  std::span<float> channel(uint32_t ch) const { return {data[ch], frames}; }
};

struct TimeSignature {
  int32_t numerator = 4;
  int32_t denominator = 4;
};

// The host transport for one piece; positions are those of the piece's first sample.
struct TransportInfo {
  float sample_rate = 44100.0f;
  bool playing = false;
  std::optional<double> tempo;  // beats per minute
  std::optional<TimeSignature> time_signature;
  std::optional<double> pos_beats;
  std::optional<double> pos_seconds;
  std::optional<int64_t> pos_samples;
  std::optional<double> bar_start;  // in beats, as the host reports it

  // The host's position in beats, or one derived from seconds or samples and the tempo.
  std::optional<double> position_beats() const {
    if (pos_beats) return *pos_beats;
    if (pos_seconds && tempo) return *pos_seconds / 60.0 * *tempo;
    if (pos_samples && tempo)
      return static_cast<double>(*pos_samples) / static_cast<double>(sample_rate) / 60.0 * *tempo;
    return std::nullopt;
  }

  // The host's bar start, or one derived from the time signature and position_beats().
  std::optional<double> bar_start_beats() const {
    if (bar_start) return *bar_start;
    auto beats = position_beats();
    if (time_signature && beats) {
      const double b = static_cast<double>(time_signature->numerator) /
                       static_cast<double>(time_signature->denominator) * 4.0;
      return std::floor(*beats / b) * b;
    }
    return std::nullopt;
  }
};

enum class ProcessResult : int32_t { Error = 0, Normal = 1, Tail = 2, KeepAlive = 3 };

}  // namespace tw::framework
