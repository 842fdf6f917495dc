// How long an editor frame holds the six history locks (the audio thread waits meanwhile), at
// 48 kHz with "Length" 100 ms and 1000 ms, every trace shown, in scope and in spectrum mode.
// Headless Dear ImGui: the draw lists are built, nothing is rendered.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <random>

#include "../tests/editor/display_fixture.h"
#include "../tests/editor/headless_imgui.h"
#include "editor/editor.h"
#include "hostlib/gui_host.h"

namespace {

using namespace tw;

struct NullWriter final : framework::ParameterWriter {
  void begin_gesture(framework::Parameter&) override {}
  void write_normalized(framework::Parameter& p, float v) override { p.set_normalized(v); }
  void end_gesture(framework::Parameter&) override {}
};

struct Scene {
  test::HeadlessImGui gui;
  test::DisplayFixture f;

  Scene(std::size_t samples, bool analyze) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
    for (std::size_t k = 0; k < core::trace_count; ++k) {
      std::vector<float> s(samples);
      for (std::size_t i = 0; i < samples; ++i) {
        s[i] =
            0.7f * float(std::sin(2.0 * M_PI * 440.0 * (k + 1) * double(i) / 48000.0)) + noise(rng);
      }
      f.fill(k, s);
    }
    f.set_shown({true, true, true, true, true, true}, true);
    f.plugin.sample_rate->store(48000.0f);
    f.plugin.analyze->value = analyze;
  }
};

// draw_display with the six locks taken around it, as draw_frame does.
void BM_DisplayUnderLocks(benchmark::State& state) {
  const auto length_ms = static_cast<std::size_t>(state.range(0));
  const bool analyze = state.range(1) != 0;
  Scene scene(48 * length_ms, analyze);
  auto& p = scene.f.plugin;
  const auto h = p.histories();
  for (auto _ : state) {
    double seconds = 0.0;
    scene.gui.frame([&] {
      const auto start = std::chrono::steady_clock::now();
      {
        std::array<std::unique_lock<std::mutex>, core::trace_count> locks{
            std::unique_lock(h[0]->mutex), std::unique_lock(h[1]->mutex),
            std::unique_lock(h[2]->mutex), std::unique_lock(h[3]->mutex),
            std::unique_lock(h[4]->mutex), std::unique_lock(h[5]->mutex)};
        scene.f.palette = editor::trace_palette();
        editor::draw_display(scene.f.context());
        for (auto it = locks.rbegin(); it != locks.rend(); ++it) it->unlock();
      }
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    state.SetIterationTime(seconds);
  }
  state.SetLabel(analyze ? "spectrum" : "scope");
}
BENCHMARK(BM_DisplayUnderLocks)
    ->ArgsProduct({{100, 1000}, {0, 1}})
    ->ArgNames({"length_ms", "analyze"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The whole frame body (control row and display) from NewFrame to Render; the locks are held
// for a part of it.
void BM_WholeFrameBody(benchmark::State& state) {
  const auto length_ms = static_cast<std::size_t>(state.range(0));
  const bool analyze = state.range(1) != 0;
  Scene scene(48 * length_ms, analyze);
  editor::EditorHandles handles = editor::editor_handles(scene.f.plugin);
  NullWriter writer;
  for (auto _ : state) {
    scene.gui.raw_frame(
        [&] { editor::update_frame(handles, *ImGui::GetCurrentContext(), writer); });
  }
  state.SetLabel(analyze ? "spectrum" : "scope");
}
BENCHMARK(BM_WholeFrameBody)
    ->ArgsProduct({{100, 1000}, {0, 1}})
    ->ArgNames({"length_ms", "analyze"})
    ->Unit(benchmark::kMillisecond);

// One whole frame in a real window, rendering included: X events, the frame body, the OpenGL
// rendering and the swap (Mesa under Xvfb here). Needs $DISPLAY.
void BM_RenderedFrame(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no X display");
    return;
  }
  const auto length_ms = static_cast<std::size_t>(state.range(0));
  const bool analyze = state.range(1) != 0;
  Scene scene(48 * length_ms, analyze);
  hostlib::HostWindow parent(1040, 520);
  if (!parent.ok()) {
    state.SkipWithError("no host window");
    return;
  }
  auto adapter = editor::create_editor(scene.f.plugin);
  NullWriter writer;
  if (!adapter->open_window(parent.id(), writer, /*host_timer=*/true)) {
    state.SkipWithError("no editor window");
    return;
  }
  for (int i = 0; i < 20; ++i) adapter->tick();  // shaders compiled, buffers grown
  for (auto _ : state) adapter->tick();
  adapter->close_window();
  state.SetLabel(analyze ? "spectrum" : "scope");
}
BENCHMARK(BM_RenderedFrame)
    ->ArgsProduct({{100, 1000}, {0, 1}})
    ->ArgNames({"length_ms", "analyze"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
