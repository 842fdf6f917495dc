// Cost of the audio routine per input sample: editor closed (next to a plain copy of the same
// block, the work the framework does anyway), and editor open at "Scale" 24 and 1, stereo and
// mono, free-running and with Sync, for several block sizes; and a block of subnormal samples
// with and without denormals-are-zero. Counters: items are input samples
// (channels x frames); time_per_sample is the time per input sample, time_per_kept the time per
// kept sample (one in "Scale" of them) where the editor is open.
#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/scope_plugin.h"
#include "framework/wrapper_common.h"

namespace {

using tw::core::ScopePlugin;
using tw::core::trace_count;
using tw::framework::BlockChannels;
using tw::framework::TransportInfo;

constexpr float rate = 48000.0f;

struct Buffers {
  std::vector<std::vector<std::vector<float>>> samples;  // [port][channel][frame]
  std::vector<std::vector<float*>> pointers;
  std::vector<BlockChannels> ports;

  Buffers(uint32_t channels, uint32_t frames)
      : samples(trace_count), pointers(trace_count), ports(trace_count) {
    for (std::size_t k = 0; k < trace_count; ++k) {
      samples[k].assign(channels, std::vector<float>(frames));
      for (uint32_t ch = 0; ch < channels; ++ch)
        for (uint32_t i = 0; i < frames; ++i)
          samples[k][ch][i] = 0.5f * std::sin(0.01f * static_cast<float>((k + 1) * i + ch));
      pointers[k].resize(channels);
      for (uint32_t ch = 0; ch < channels; ++ch) pointers[k][ch] = samples[k][ch].data();
      ports[k] = {pointers[k].data(), channels, frames};
    }
  }
};

ScopePlugin make_plugin(bool open, int32_t scale, bool sync) {
  ScopePlugin p = tw::core::new_scope_plugin();
  p.params->editor_state->set_window_open(open);
  p.params->free_gain.retarget_smoother(rate, true);
  p.params->scaling.set_plain(scale);
  p.sync->value = sync;
  p.reserve_histories(rate);
  return p;
}

void set_counters(benchmark::State& state, uint32_t channels, uint32_t frames, int32_t scale = 0) {
  const double items = static_cast<double>(state.iterations()) * channels * frames;
  state.SetItemsProcessed(static_cast<int64_t>(items));
  // Seconds per input sample, printed with an SI prefix (n = nanoseconds).
  state.counters["time_per_sample"] =
      benchmark::Counter(items, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  if (scale > 0) {
    // The count runs on across the channels of a call, so a call keeps ceil(items / scale).
    const double kept_per_call = std::ceil(double(channels) * frames / scale);
    state.counters["time_per_kept"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kept_per_call,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
}

// The floor: copying the main input into the output storage.
void BM_CopyBlock(benchmark::State& state) {
  const auto frames = static_cast<uint32_t>(state.range(0));
  const auto channels = static_cast<uint32_t>(state.range(1));
  Buffers in(channels, frames);
  Buffers out(channels, frames);
  for (auto _ : state) {
    for (uint32_t ch = 0; ch < channels; ++ch)
      std::memcpy(out.pointers[0][ch], in.pointers[0][ch], frames * sizeof(float));
    benchmark::ClobberMemory();
  }
  set_counters(state, channels, frames);
}

// The same copy followed by the routine with the editor closed.
void BM_CopyAndProcessClosed(benchmark::State& state) {
  const auto frames = static_cast<uint32_t>(state.range(0));
  const auto channels = static_cast<uint32_t>(state.range(1));
  Buffers in(channels, frames);
  Buffers out(channels, frames);
  ScopePlugin p = make_plugin(false, 24, false);
  TransportInfo transport;
  transport.sample_rate = rate;
  const std::span<const BlockChannels> aux(out.ports.data() + 1, 5);
  for (auto _ : state) {
    for (uint32_t ch = 0; ch < channels; ++ch)
      std::memcpy(out.pointers[0][ch], in.pointers[0][ch], frames * sizeof(float));
    benchmark::DoNotOptimize(p.process_block(out.ports[0], aux, transport));
    benchmark::ClobberMemory();
  }
  set_counters(state, channels, frames);
}

// Editor open: range(2) is "Scale", range(3) Sync on (1) or off (0).
void BM_ProcessOpen(benchmark::State& state) {
  const auto frames = static_cast<uint32_t>(state.range(0));
  const auto channels = static_cast<uint32_t>(state.range(1));
  const auto scale = static_cast<int32_t>(state.range(2));
  const bool sync = state.range(3) != 0;
  Buffers buf(channels, frames);
  ScopePlugin p = make_plugin(true, scale, sync);
  TransportInfo transport;
  transport.sample_rate = rate;
  transport.tempo = 120.0;
  const std::span<const BlockChannels> aux(buf.ports.data() + 1, 5);
  const double beats_per_block = static_cast<double>(frames) / rate * 2.0;
  double beats = 0.0;
  for (auto _ : state) {
    transport.pos_beats = beats;
    beats += beats_per_block;
    benchmark::DoNotOptimize(p.process_block(buf.ports[0], aux, transport));
  }
  set_counters(state, channels, frames, scale);
}

// The first block after the editor restarts the histories (a click on "Sync", "Alt Sync",
// "Timing" or "Flip" empties them) at "Length" 1000 ms: the capture fits them back to the full
// window at once. range(0) is the sample rate. The emptying is done under the locks as the
// editor does it, outside the timing.
void BM_ProcessAfterRestart(benchmark::State& state) {
  constexpr uint32_t frames = 64;
  constexpr uint32_t channels = 2;
  const auto sample_rate = static_cast<float>(state.range(0));
  Buffers buf(channels, frames);
  ScopePlugin p = tw::core::new_scope_plugin();
  p.params->editor_state->set_window_open(true);
  p.params->free_gain.retarget_smoother(sample_rate, true);
  p.params->scaling.set_plain(1);
  p.params->scrollspeed.set_plain(1000.0f);
  p.reserve_histories(sample_rate);
  TransportInfo transport;
  transport.sample_rate = sample_rate;
  const std::span<const BlockChannels> aux(buf.ports.data() + 1, 5);
  const auto histories = p.histories();
  for (int i = 0; i < 8; ++i) p.process_block(buf.ports[0], aux, transport);
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& h : histories) {
      std::lock_guard lock(h->mutex);
      h->value.clear();
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(p.process_block(buf.ports[0], aux, transport));
  }
}
BENCHMARK(BM_ProcessAfterRestart)
    ->ArgName("rate")
    ->Arg(48000)
    ->Arg(192000)
    ->Unit(benchmark::kMicrosecond);

// A quiet tail: every input sample of a stereo block of 512 subnormal, editor open at "Scale"
// range(0), under the wrappers' flush-to-zero guard. range(1) 1 also sets denormals-are-zero,
// which reads the samples as 0: the price of reading them as they are is the difference.
void BM_ProcessSubnormalInput(benchmark::State& state) {
  constexpr uint32_t frames = 512;
  constexpr uint32_t channels = 2;
  const auto scale = static_cast<int32_t>(state.range(0));
  const bool daz = state.range(1) != 0;
  Buffers buf(channels, frames);
  for (auto& port : buf.samples)
    for (auto& ch : port)
      for (float& v : ch) v *= 1e-38f;  // |v| <= 0.5e-38, below FLT_MIN
  ScopePlugin p = make_plugin(true, scale, false);
  TransportInfo transport;
  transport.sample_rate = rate;
  const std::span<const BlockChannels> aux(buf.ports.data() + 1, 5);
  const tw::framework::DenormalGuard guard;
  const unsigned mode = _mm_getcsr();
  if (daz) _mm_setcsr(mode | 0x0040);  // MXCSR denormals-are-zero (bit 6)
  for (auto _ : state) benchmark::DoNotOptimize(p.process_block(buf.ports[0], aux, transport));
  _mm_setcsr(mode);
  set_counters(state, channels, frames);
}
BENCHMARK(BM_ProcessSubnormalInput)
    ->ArgNames({"scale", "daz"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({24, 0})
    ->Args({24, 1});

void block_args(benchmark::internal::Benchmark* b) {
  for (int64_t channels : {2, 1})
    for (int64_t frames : {64, 512, 4096}) b->Args({frames, channels});
}

void open_args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"frames", "channels", "scale", "sync"});
  for (int64_t sync : {0, 1})
    for (int64_t scale : {24, 1})
      for (int64_t channels : {2, 1})
        for (int64_t frames : {64, 512, 4096}) b->Args({frames, channels, scale, sync});
}

BENCHMARK(BM_CopyBlock)->ArgNames({"frames", "channels"})->Apply(block_args);
BENCHMARK(BM_CopyAndProcessClosed)->ArgNames({"frames", "channels"})->Apply(block_args);
BENCHMARK(BM_ProcessOpen)->Apply(open_args);

}  // namespace

BENCHMARK_MAIN();
