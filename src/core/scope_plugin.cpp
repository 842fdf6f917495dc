// The plug-in object's construction and its audio routine: while the editor is open, every kept
// sample of the main input and the five auxiliary inputs goes, times the smoothed input gain,
// into the six shared histories, which are then fitted to the "Length" window. With "Sync" on,
// a beat or bar boundary moves the writing position back to the front (see sync below).
//
// The audio thread never waits for the editor: it tries the six history locks once per piece,
// and when the editor holds them it keeps the piece's writes aside (CaptureBacklog) and makes
// them, in order and before the next piece's, once it gets the locks.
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
// The kept-aside room: a quarter of a second of kept samples, at 192 kHz at least (so a host at a
// low rate gets more time, not less) and at 768 kHz at most; a frame holds the histories for a
// fraction of a millisecond, so only an editor stalled for longer than this makes the audio
// thread wait. 48000 kept samples take 1.1 MB. A run starts at every change of "Length", every
// sync boundary and every switch between pushing and writing: 4096 of them is plenty.
constexpr double kept_aside_seconds = 0.25;
constexpr float kept_aside_min_rate = 192000.0f;
constexpr float kept_aside_max_rate = 768000.0f;
constexpr std::size_t kept_aside_runs = 4096;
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

std::size_t kept_aside_room(float sample_rate) {
  const float rate = std::clamp(sample_rate, kept_aside_min_rate, kept_aside_max_rate);
  return static_cast<std::size_t>(static_cast<double>(rate) * kept_aside_seconds);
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

// A switch as the audio thread reads it: tried, never waited for; while the editor holds it,
// the value read last.
bool try_read(SharedFlag& flag, bool& last) {
  std::unique_lock<std::mutex> lock(flag.mutex, std::try_to_lock);
  if (lock.owns_lock()) last = flag.value;
  return last;
}

// The two writing positions of Sync, taken for the piece and put back at its end. Only the
// audio thread takes these cells, so the locks never wait.
class SyncCounters {
 public:
  SyncCounters(Locked<int32_t>& index, Locked<int32_t>& alt_counter)
      : index(read_cell(index)),
        alt_counter(read_cell(alt_counter)),
        index_cell_(index),
        alt_cell_(alt_counter) {}
  ~SyncCounters() {
    write_cell(index_cell_, index);
    write_cell(alt_cell_, alt_counter);
  }
  SyncCounters(const SyncCounters&) = delete;
  SyncCounters& operator=(const SyncCounters&) = delete;

  int32_t index = 0;
  int32_t alt_counter = 0;

 private:
  Locked<int32_t>& index_cell_;
  Locked<int32_t>& alt_cell_;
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
  CaptureBacklog::Values v;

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

// Where one piece's history writes go. The six locks are tried once: held, the writes kept aside
// earlier are made first and the piece's go straight into the histories; not held (the editor
// has them), the piece's writes are kept aside. Only when the kept-aside room is used up does the
// piece wait for the locks, with nothing else held, and then it goes on writing directly. The
// locks are released at the end of the piece.
class HistoryWriter {
 public:
  HistoryWriter(const HistoryCells& cells, CaptureBacklog& kept_aside)
      : locks_(cells), kept_aside_(kept_aside) {
    if (locks_.try_lock()) write_kept_aside();
  }

  void push(const KeptValues& kept, std::size_t length) {
    if (!locks_.owns_lock() && !kept_aside_.push(kept.v, length)) wait_for_histories();
    if (locks_.owns_lock())
      for (std::size_t k = 0; k < trace_count; ++k) push_and_fit(locks_[k], kept.v[k], length);
  }
  void write(int32_t index, const KeptValues& kept, std::size_t length) {
    if (!locks_.owns_lock() && !kept_aside_.write(index, kept.v, length)) wait_for_histories();
    if (locks_.owns_lock())
      for (std::size_t k = 0; k < trace_count; ++k)
        write_and_fit(locks_[k], index, kept.v[k], length);
  }

 private:
  void write_kept_aside() {
    if (!kept_aside_.empty()) kept_aside_.write_into(locks_);
  }
  [[gnu::noinline, gnu::cold]] void wait_for_histories() {
    locks_.lock();
    write_kept_aside();
  }

  HistoryLocks locks_;
  CaptureBacklog& kept_aside_;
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
  p.capture_state = std::make_unique<CaptureState>();
  return p;
}

void ScopePlugin::reserve_histories(float rate) {
  reserve_histories(rate, kept_aside_room(rate));
}

std::size_t history_room(float rate) {
  return history_length(static_cast<float>(longest_length_ms), samples_per_ms(rate)) + 1;
}

void ScopePlugin::reserve_histories(float rate, std::size_t kept_aside_room) {
  const std::size_t room = history_room(rate);
  CaptureBacklog& kept_aside = capture_state->kept_aside;
  {
    // Not the audio thread: it may wait for the editor, and no process call runs meanwhile.
    HistoryLocks held(history_cells());
    held.lock();
    if (!kept_aside.empty()) kept_aside.write_into(held);
    for (std::size_t k = 0; k < trace_count; ++k) held[k].reserve(room);
  }
  kept_aside.reserve(kept_aside_room, kept_aside_runs);
}

ProcessResult ScopePlugin::capture(const BlockChannels& main,
                                   std::span<const BlockChannels> aux_inputs,
                                   const TransportInfo& transport) {
  ScopeParams& p = *params;
  CaptureState& state = *capture_state;
  sample_rate->store(transport.sample_rate, std::memory_order_relaxed);
  const Ports ports(main, aux_inputs);
  const uint64_t per_ms = samples_per_ms(transport.sample_rate);
  framework::ParameterSmoother& gain = p.free_gain.smoothed();
  HistoryWriter out(history_cells(), state.kept_aside);

  // "Scale" below 1 cannot come from the range; a bad value still must not divide by zero.
  auto current_scale = [&p] { return std::max<int32_t>(p.scaling.value(), 1); };
  // "Length" may change during the piece (the editor's slider writes it at once), so it is read
  // for each kept sample; the window is worked out again only when it did change.
  float length_ms = std::numeric_limits<float>::quiet_NaN();
  std::size_t window = 0;
  auto current_window = [&] {
    const float ms = p.scrollspeed.value();
    if (!(ms == length_ms)) {
      length_ms = ms;
      window = history_length(ms, per_ms);
    }
    return window;
  };

  if (try_read(*analyze, state.analyze)) {
    // Analyze mode: whole channels, every "Scale"-th channel of the call; no clip test, no Sync.
    int32_t count = 0;
    for (uint32_t ch = 0; ch < ports.channels; ++ch) {
      if (count % current_scale() == 0) {
        const uint32_t n = ports.frames(ch);
        for (uint32_t i = 0; i < n; ++i)
          out.push(KeptValues(ports, ch, i, gain.next_value()), current_window());
      }
      count = wrapping_add(count, 1);
    }
    return ProcessResult::Normal;
  }

  // Scope mode.
  const bool syncing = try_read(*sync, state.sync);
  const bool alt = syncing && try_read(*alt_sync, state.alt_sync);
  SyncCounters counters(*sync_index, *alt_sync_counter);
  int32_t count = 0;
  for (uint32_t ch = 0; ch < ports.channels; ++ch) {
    if (syncing) {
      // The boundary test. A transport without the position it needs gives nothing to test:
      // the channel is captured as if no boundary were near, and no counter changes.
      const std::optional<double> beats = transport.position_beats();
      if (beats) {
        const double period =
            p.sync_timing.value() == static_cast<int32_t>(SyncTiming::Bar) ? bar_length_beats : 1.0;
        if (!alt) {
          const double v = std::round(*beats * sync_resolution) / sync_resolution;
          if (std::fmod(v, period) == 0.0) {
            counters.index = 0;
            count = 0;
          }
        } else if (const std::optional<double> bar = transport.bar_start_beats()) {
          if (*bar > *beats) continue;  // skipped: not gone through, not counted
          const double w = std::ceil((*beats + alt_sync_lead) * sync_resolution) / sync_resolution;
          const double phase = std::fmod(w, period);
          if (!(phase <= alt_sync_window)) {
            counters.alt_counter = 0;
          } else {
            if (counters.alt_counter == 0) counters.index = 0;
            counters.alt_counter = wrapping_add(counters.alt_counter, 1);
          }
        }
      }
    }

    const uint32_t n = ports.frames(ch);
    for (uint32_t i = 0; i < n; ++i, count = wrapping_add(count, 1)) {
      if (count % current_scale() != 0) continue;
      const KeptValues kept(ports, ch, i, gain.next_value());
      if (kept.clips()) clip_countdown->store(clip_hold, std::memory_order_relaxed);
      if (!syncing) {
        out.push(kept, current_window());
      } else {
        // Indexed write: overwrite from the front in time order after a boundary.
        out.write(counters.index, kept, current_window());
        counters.index = wrapping_add(counters.index, 1);
      }
    }
  }
  return ProcessResult::Normal;
}

}  // namespace tw::core
