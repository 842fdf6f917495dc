// The editor window's cost through the built module (CLAP), on whatever X server DISPLAY names
// (run it as tests/with-display.sh build/bench/bench_editor_window for a private Xvfb): one
// frame with all six inputs playing (X events, the editor's frame body, OpenGL rendering, swap),
// at UI scales 1 and 1.5, and one open/first-frame/close cycle.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "hostlib/clap_host.h"
#include "hostlib/gui_host.h"

namespace {

struct Session {
  tw::host::ClapModule module{TW_MODULE_PATH};
  tw::host::ClapHost host;
  std::unique_ptr<tw::host::ClapPlugin> plugin;
  tw::hostlib::RunLoop loop;
  std::unique_ptr<tw::hostlib::ClapEditor> editor;
  const clap_plugin_timer_support* timer = nullptr;
  tw::host::ClapProcessor proc{2, 5, 512};
  double phase = 0.0;

  bool start() {
    if (!module.ok()) return false;
    const auto* f = module.factory();
    plugin = std::make_unique<tw::host::ClapPlugin>(
        f->create_plugin(f, host.host(), "com.velmor.tracewinder"));
    if (!plugin->get() || !plugin->init_ok() || !plugin->activate(48000.0, 512)) return false;
    editor = std::make_unique<tw::hostlib::ClapEditor>(host.host(), plugin->get(), loop);
    timer = plugin->ext<clap_plugin_timer_support>(CLAP_EXT_TIMER_SUPPORT);
    return timer != nullptr;
  }
  // Two blocks of distinct sines on every input: what the audio thread keeps between frames.
  void play() {
    for (uint32_t port = 0; port <= 5; ++port) {
      for (auto& channel : proc.input(port)) {
        for (uint32_t i = 0; i < 512; ++i) {
          channel[i] = 0.5f * static_cast<float>(std::sin(phase + i * 0.02 * (port + 1)));
        }
      }
    }
    phase += 512 * 0.02;
    proc.run(plugin->get(), 512);
  }
};

void BM_EditorFrame(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0)) / 100.0;
  Session s;
  if (!s.start()) {
    state.SkipWithError("the module did not load");
    return;
  }
  if (!s.editor->create(scale)) {
    state.SkipWithError("no editor");
    return;
  }
  uint32_t w = 0, h = 0;
  s.editor->get_size(w, h);
  tw::hostlib::HostWindow window(w, h);
  if (!window.ok() || !s.editor->attach(window)) {
    state.SkipWithError("no X display");
    return;
  }
  for (int i = 0; i < 5; ++i) s.timer->on_timer(s.plugin->get(), 1);  // fonts, shaders
  for (auto _ : state) {
    state.PauseTiming();
    s.play();
    s.play();
    state.ResumeTiming();
    s.timer->on_timer(s.plugin->get(), 1);
  }
  state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
  s.editor->destroy();
}
BENCHMARK(BM_EditorFrame)->Arg(100)->Arg(150)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EditorOpenClose(benchmark::State& state) {
  Session s;
  if (!s.start()) {
    state.SkipWithError("the module did not load");
    return;
  }
  tw::hostlib::HostWindow window(1040, 520);
  if (!window.ok()) {
    state.SkipWithError("no X display");
    return;
  }
  for (auto _ : state) {
    s.editor->create();
    s.editor->attach(window);
    s.timer->on_timer(s.plugin->get(), 1);
    s.editor->destroy();
  }
}
BENCHMARK(BM_EditorOpenClose)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
