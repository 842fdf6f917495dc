// What the CLAP and VST3 wrappers add to the capture: one host process call of 512 stereo
// samples with five side-chains and one parameter change inside the block, "Scale" 24, editor
// marked open, against the capture's own routine (process_block) on the same block, once whole
// and once in the two pieces the parameter change cuts it into. The wrappers run in-process over
// the real ScopePlugin; their own cost is the difference to the split capture, and also what
// a call costs with the editor closed, when the capture returns at once. Besides, the CLAP
// parameter values a host reads and the value events it sends and receives.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/plugin_binding.h"
#include "core/scope_plugin.h"
#include "framework/clap/clap_instance.h"
#include "framework/vst3/vst3_instance.h"
#include "hostlib/clap_host.h"
#include "hostlib/vst3_host.h"

namespace {

using namespace tw;

constexpr float rate = 48000.0f;
constexpr uint32_t frames = 512;
constexpr uint32_t split = 256;
const uint32_t gain_id = framework::parameter_id_hash("free_gain");

template <class Proc>
void fill(Proc& proc, std::size_t ports) {
  for (std::size_t p = 0; p < ports; ++p)
    for (std::size_t ch = 0; ch < 2; ++ch)
      for (uint32_t i = 0; i < frames; ++i)
        proc.input(p)[ch][i] = 0.5f * std::sin(0.01f * static_cast<float>((p + 1) * i + ch));
}

// A description whose plug-in objects have their editor state marked open (or closed: then the
// capture returns at once and what is left is the wrapper's own work) and no editor.
framework::PluginDescription editor_description(bool open) {
  return core::plugin_description(
      [open](core::ScopePlugin& p) -> std::unique_ptr<framework::EditorAdapter> {
        p.params->editor_state->set_window_open(open);
        return nullptr;
      });
}

void counters(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * frames * 2);
}

// ---------------------------------------------------------------- the capture alone
struct Direct {
  core::ScopePlugin plugin = core::new_scope_plugin();
  host::ClapProcessor buffers{2, 5, frames};
  std::vector<std::vector<float*>> ptrs = std::vector<std::vector<float*>>(6);
  std::vector<framework::BlockChannels> ports = std::vector<framework::BlockChannels>(6);
  framework::TransportInfo transport;
  Direct() {
    fill(buffers, 6);
    for (std::size_t p = 0; p < 6; ++p) {
      for (auto& ch : buffers.input(p)) ptrs[p].push_back(ch.data());
    }
    plugin.params->editor_state->set_window_open(true);
    plugin.params->free_gain.retarget_smoother(rate, true);
    plugin.reserve_histories(rate);
    transport.sample_rate = rate;
    transport.tempo = 120.0;
    transport.pos_beats = 0.0;
  }
  void run(uint32_t offset, uint32_t length) {
    for (std::size_t p = 0; p < 6; ++p) {
      for (std::size_t ch = 0; ch < 2; ++ch) ptrs[p][ch] = buffers.input(p)[ch].data() + offset;
      ports[p] = {ptrs[p].data(), 2, length};
    }
    benchmark::DoNotOptimize(plugin.process_block(
        ports[0], std::span<const framework::BlockChannels>(ports.data() + 1, 5), transport));
  }
};

void BM_CaptureWholeBlock(benchmark::State& state) {
  Direct d;
  for (auto _ : state) d.run(0, frames);
  counters(state);
}
BENCHMARK(BM_CaptureWholeBlock);

void BM_CaptureTwoPieces(benchmark::State& state) {
  Direct d;
  bool high = false;
  for (auto _ : state) {
    d.run(0, split);
    // The same parameter work the wrappers do at the change: a new value and a retarget.
    high = !high;
    if (d.plugin.params->free_gain.set_normalized(high ? 0.6f : 0.5f))
      d.plugin.params->free_gain.retarget_smoother(rate, false);
    d.run(split, frames - split);
  }
  counters(state);
}
BENCHMARK(BM_CaptureTwoPieces);

// ---------------------------------------------------------------- through the CLAP wrapper
void BM_ClapProcess(benchmark::State& state) {
  const auto desc = editor_description(state.range(0) != 0);
  host::ClapHost host;
  const clap_plugin* p = framework::clap::create_instance(desc, host.host());
  p->init(p);
  p->activate(p, rate, 1, frames);
  p->start_processing(p);
  host::ClapProcessor proc(2, 5, frames);
  fill(proc, 6);
  proc.transport = host::make_clap_transport(0.0, 120.0, true);
  bool high = false;
  for (auto _ : state) {
    proc.in_events.clear();
    high = !high;
    proc.in_events.add_param_value(split, gain_id, high ? 0.6 : 0.5);
    benchmark::DoNotOptimize(proc.run(p, frames));
  }
  counters(state);
  p->stop_processing(p);
  p->deactivate(p);
  p->destroy(p);
}
BENCHMARK(BM_ClapProcess)->ArgName("editor_open")->Arg(1)->Arg(0);

// ---------------------------------------------------------------- CLAP parameter values
// The conversions between a parameter's normalised value and its CLAP value, on the paths a
// host calls them: get_value for every parameter, host value events through flush, and editor
// writes as value events drained by flush. "Scale" and "Timing" are stepped, the others not.
const uint32_t param_ids[] = {gain_id, framework::parameter_id_hash("scrollspeed"),
                              framework::parameter_id_hash("scaling"),
                              framework::parameter_id_hash("Sync Timing")};

struct ClapParams {
  host::ClapHost host;
  framework::PluginDescription desc = editor_description(false);
  const clap_plugin* p = framework::clap::create_instance(desc, host.host());
  const clap_plugin_params* params = nullptr;
  ClapParams() {
    p->init(p);
    params = static_cast<const clap_plugin_params*>(p->get_extension(p, CLAP_EXT_PARAMS));
  }
  ~ClapParams() { p->destroy(p); }
};

void BM_ClapGetValue(benchmark::State& state) {
  ClapParams c;
  for (auto _ : state) {
    for (const uint32_t id : param_ids) {
      double v = 0.0;
      c.params->get_value(c.p, id, &v);
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 4);
}
BENCHMARK(BM_ClapGetValue);

// 100 host value events, one per "Scale" step, in one flush.
void BM_ClapFlushHostValues(benchmark::State& state) {
  ClapParams c;
  host::ClapEventList in, out;
  for (int k = 0; k < 100; ++k) in.add_param_value(0, param_ids[2], k);
  for (auto _ : state) {
    c.params->flush(c.p, in.input(), out.output());
    benchmark::DoNotOptimize(out.size());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100);
}
BENCHMARK(BM_ClapFlushHostValues);

// 100 editor writes of "Scale" (a drag over every step), drained as value events by one flush.
void BM_ClapEditorValueEvents(benchmark::State& state) {
  ClapParams c;
  auto* inst = framework::clap::ClapInstance::from(c.p);
  framework::Parameter& scale = *inst->core().params().by_hash(param_ids[2]);
  host::ClapEventList none, out;
  for (auto _ : state) {
    out.clear();
    for (int k = 0; k < 100; ++k) inst->writer().write_normalized(scale, k / 99.0f);
    c.params->flush(c.p, none.input(), out.output());
    benchmark::DoNotOptimize(out.size());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100);
}
BENCHMARK(BM_ClapEditorValueEvents);

// ---------------------------------------------------------------- through the VST3 wrapper
void BM_Vst3Process(benchmark::State& state) {
  using namespace Steinberg;
  using namespace Steinberg::Vst;
  const auto desc = editor_description(state.range(0) != 0);
  auto* inst = new framework::vst3::Vst3Instance(desc);
  ProcessSetup setup{kRealtime, kSample32, static_cast<int32>(frames), rate};
  inst->setupProcessing(setup);
  inst->setActive(true);
  inst->setProcessing(true);
  host::Vst3Processor proc(2, 5, frames);
  fill(proc, 6);
  proc.context = host::make_vst3_context(0.0, 120.0, rate, true);
  bool high = false;
  for (auto _ : state) {
    proc.changes.clear_points();
    high = !high;
    proc.changes.add(gain_id, static_cast<int32>(split), high ? 0.6 : 0.5);
    benchmark::DoNotOptimize(proc.run(static_cast<IAudioProcessor*>(inst), frames));
  }
  counters(state);
  inst->setProcessing(false);
  inst->setActive(false);
  inst->release();
}
BENCHMARK(BM_Vst3Process)->ArgName("editor_open")->Arg(1)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
