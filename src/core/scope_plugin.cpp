// The plug-in object's construction and its audio routine: while the editor is open, every kept
// sample of the main input and the five auxiliary inputs goes, times the smoothed input gain,
// into the six shared histories, which are then fitted to the "Length" window. With "Sync" on,
// a beat or bar boundary moves the writing position back to the front (see sync below).
#include "core/scope_plugin.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tw::core {

namespace {

using framework::BlockChannels;
using framework::ProcessResult;
using framework::TransportInfo;

constexpr std::size_t initial_history_capacity = 130;
constexpr float clip_threshold = 1.0f;
constexpr float clip_hold = 120.0f;
constexpr double longest_length_ms = 1000.0;
// A history never exceeds this many samples: a host reporting an absurd sample rate must not
// make the audio thread allocate gigabytes. 1000 ms at 768 kHz (768 000 samples) still fits.
constexpr std::size_t max_history_length = 1'000'000;

// Sync constants, in beats.
constexpr double bar_length_beats = 4.0;
constexpr double sync_resolution = 10000.0;
constexpr double alt_sync_lead = 0.075;
constexpr double alt_sync_window = 0.045759;

// Float to unsigned 64-bit toward zero; negative and NaN give 0, too large gives the maximum.
uint64_t to_u64(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(v);
}

uint64_t samples_per_ms(float sample_rate) {
  return to_u64(sample_rate) / 1000;
}

std::size_t history_length(float length_ms, uint64_t per_ms) {
  const uint64_t ms = to_u64(length_ms);
  if (per_ms != 0 && ms > max_history_length / per_ms) return max_history_length;
  return static_cast<std::size_t>(std::min<uint64_t>(ms * per_ms, max_history_length));
}

int32_t wrapping_add(int32_t v, int32_t d) {
  return static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(d));
}

bool read_flag(SharedFlag& flag) {
  std::lock_guard<std::mutex> lock(flag.mutex);
  return flag.value;
}

template <class T>
T read_cell(Locked<T>& cell) {
  std::lock_guard<std::mutex> lock(cell.mutex);
  return cell.value;
}

template <class T>
void write_cell(Locked<T>& cell, T value) {
  std::lock_guard<std::mutex> lock(cell.mutex);
  cell.value = value;
}

// Holds the six histories, taken in trace order and released in reverse order.
class SixLocked {
 public:
  explicit SixLocked(const std::array<Locked<SampleHistory>*, trace_count>& h) : h_(h) {
    for (auto* cell : h_) cell->mutex.lock();
  }
  ~SixLocked() {
    for (std::size_t i = trace_count; i-- > 0;) h_[i]->mutex.unlock();
  }
  SixLocked(const SixLocked&) = delete;
  SixLocked& operator=(const SixLocked&) = delete;

  SampleHistory& operator[](std::size_t i) { return h_[i]->value; }

 private:
  const std::array<Locked<SampleHistory>*, trace_count>& h_;
};

// One piece's six ports: the main port and the five auxiliary ports, any missing one empty.
struct Ports {
  const BlockChannels* port[trace_count] = {};
  uint32_t channels = 0;

  Ports(const BlockChannels& main, std::span<const BlockChannels> aux) {
    port[0] = &main;
    channels = main.channels;
    for (std::size_t k = 1; k < trace_count; ++k) {
      port[k] = k - 1 < aux.size() ? &aux[k - 1] : nullptr;
      // A missing port behaves like one that arrived without data: its channels have no
      // samples, so nothing is captured, but the channels' Sync tests still run.
      if (port[k] != nullptr) channels = std::min(channels, port[k]->channels);
    }
  }

  // The shortest of the six slices of channel ch.
  uint32_t frames(uint32_t ch) const {
    uint32_t n = std::numeric_limits<uint32_t>::max();
    for (const BlockChannels* p : port) {
      if (p == nullptr || p->data == nullptr || p->data[ch] == nullptr) return 0;
      n = std::min(n, p->frames);
    }
    return n;
  }

  const float* samples(std::size_t k, uint32_t ch) const { return port[k]->data[ch]; }
};

// The values of one kept sample for the six histories: the main input times the gain, and each
// auxiliary input times the gain unless it carries the main input's very sample (then 0).
struct KeptValues {
  float v[trace_count];

  KeptValues(const Ports& ports, uint32_t ch, uint32_t i, float gain) {
    const float main = ports.samples(0, ch)[i];
    v[0] = gain * main;
    for (std::size_t k = 1; k < trace_count; ++k) {
      const float a = ports.samples(k, ch)[i];
      v[k] = a == main ? 0.0f : gain * a;  // NaN is never equal; -0.0 equals +0.0
    }
  }

  bool clips() const {
    for (const float x : v)
      if (std::fabs(x) > clip_threshold) return true;
    return false;
  }
};

}  // namespace

ScopePlugin new_scope_plugin() {
  ScopePlugin p;
  p.params = new_scope_params();
  p.focus_index = std::make_shared<Locked<trace_index>>();
  p.focus_index->value = 0;
  p.clip_countdown = std::make_shared<std::atomic<float>>(0.0f);
  auto flag = [](bool on) {
    auto f = std::make_shared<SharedFlag>();
    f->value = on;
    return f;
  };
  p.flip = flag(false);
  p.show_in = flag(true);
  p.show_2 = flag(false);
  p.show_3 = flag(false);
  p.show_4 = flag(false);
  p.show_5 = flag(false);
  p.show_6 = flag(false);
  p.show_sum = flag(true);
  auto history = [] {
    auto h = std::make_shared<Locked<SampleHistory>>();
    h->value = SampleHistory(initial_history_capacity);
    return h;
  };
  p.history_in = history();
  p.history_2 = history();
  p.history_3 = history();
  p.history_4 = history();
  p.history_5 = history();
  p.history_6 = history();
  p.sync = flag(false);
  p.alt_sync = flag(false);
  p.sync_index = std::make_shared<Locked<int32_t>>();
  p.alt_sync_counter = std::make_shared<Locked<int32_t>>();
  p.fft_planner = std::make_shared<SharedFftPlanner>();
  p.fft_planner->value = framework::new_fft_planner();
  p.analyze = flag(false);
  p.sample_rate = std::make_shared<std::atomic<float>>(44100.0f);
  p.saved_scale = std::make_shared<std::atomic<int32_t>>(24);
  return p;
}

void ScopePlugin::reserve_histories(float rate) {
  // One more than the window: a kept sample is added at the front before the back is trimmed.
  const std::size_t room =
      history_length(static_cast<float>(longest_length_ms), samples_per_ms(rate)) + 1;
  const auto h = histories();
  const std::array<Locked<SampleHistory>*, trace_count> cells = {
      h[0].get(), h[1].get(), h[2].get(), h[3].get(), h[4].get(), h[5].get()};
  SixLocked locked(cells);
  for (std::size_t k = 0; k < trace_count; ++k) locked[k].reserve(room);
}

ProcessResult ScopePlugin::capture(const BlockChannels& main,
                                   std::span<const BlockChannels> aux_inputs,
                                   const TransportInfo& transport) {
  ScopeParams& p = *params;
  sample_rate->store(transport.sample_rate, std::memory_order_relaxed);
  const Ports ports(main, aux_inputs);
  const uint64_t per_ms = samples_per_ms(transport.sample_rate);
  framework::ParameterSmoother& gain = p.free_gain.smoothed();
  const std::array<Locked<SampleHistory>*, trace_count> cells = {history_in.get(), history_2.get(),
                                                                 history_3.get(),  history_4.get(),
                                                                 history_5.get(),  history_6.get()};

  // "Scale" below 1 cannot come from the range; a bad value still must not divide by zero.
  auto current_scale = [&p] { return std::max<int32_t>(p.scaling.value(), 1); };

  auto fit_to_length = [&](SixLocked& h) {
    const std::size_t len = history_length(p.scrollspeed.value(), per_ms);
    for (std::size_t k = 0; k < trace_count; ++k)
      if (h[k].size() != len) h[k].resize(len);
  };

  if (read_flag(*analyze)) {
    // Analyze mode: whole channels, every "Scale"-th channel of the call; no clip test, no Sync.
    int32_t count = 0;
    for (uint32_t ch = 0; ch < ports.channels; ++ch) {
      if (count % current_scale() == 0) {
        const uint32_t n = ports.frames(ch);
        for (uint32_t i = 0; i < n; ++i) {
          const KeptValues kept(ports, ch, i, gain.next_value());
          SixLocked h(cells);
          for (std::size_t k = 0; k < trace_count; ++k) h[k].push_front(kept.v[k]);
          fit_to_length(h);
        }
      }
      count = wrapping_add(count, 1);
    }
    return ProcessResult::Normal;
  }

  // Scope mode.
  int32_t count = 0;
  for (uint32_t ch = 0; ch < ports.channels; ++ch) {
    if (read_flag(*sync)) {
      // The boundary test. A transport without the position it needs gives nothing to test:
      // the channel is captured as if no boundary were near, and no counter changes.
      const std::optional<double> beats = transport.position_beats();
      if (beats) {
        const double period =
            p.sync_timing.value() == static_cast<int32_t>(SyncTiming::Bar) ? bar_length_beats : 1.0;
        if (!read_flag(*alt_sync)) {
          const double v = std::round(*beats * sync_resolution) / sync_resolution;
          if (std::fmod(v, period) == 0.0) {
            write_cell(*sync_index, 0);
            count = 0;
          }
        } else if (const std::optional<double> bar = transport.bar_start_beats()) {
          if (*bar > *beats) continue;  // skipped: not gone through, not counted
          const double w = std::ceil((*beats + alt_sync_lead) * sync_resolution) / sync_resolution;
          const double phase = std::fmod(w, period);
          if (!(phase <= alt_sync_window)) {
            write_cell(*alt_sync_counter, 0);
          } else {
            if (read_cell(*alt_sync_counter) == 0) write_cell(*sync_index, 0);
            std::lock_guard<std::mutex> lock(alt_sync_counter->mutex);
            alt_sync_counter->value = wrapping_add(alt_sync_counter->value, 1);
          }
        }
      }
    }

    const uint32_t n = ports.frames(ch);
    for (uint32_t i = 0; i < n; ++i, count = wrapping_add(count, 1)) {
      if (count % current_scale() != 0) continue;
      const KeptValues kept(ports, ch, i, gain.next_value());
      if (kept.clips()) clip_countdown->store(clip_hold, std::memory_order_relaxed);

      SixLocked h(cells);
      if (!read_flag(*sync)) {
        for (std::size_t k = 0; k < trace_count; ++k) h[k].push_front(kept.v[k]);
      } else {
        // Indexed write: overwrite from the front in time order after a boundary.
        const int32_t idx = read_cell(*sync_index);
        if (idx >= 0) {
          for (std::size_t k = 0; k < trace_count; ++k)
            h[k].write(static_cast<std::size_t>(idx), kept.v[k]);  // ignores idx >= size
        }
        write_cell(*sync_index, wrapping_add(idx, 1));
      }
      fit_to_length(h);
    }
  }
  return ProcessResult::Normal;
}

}  // namespace tw::core
