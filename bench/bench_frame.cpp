// How long an editor frame holds the six history locks (the audio thread keeps its writes aside
// meanwhile),
// against a plain copy of the six histories, and what a whole frame costs, at 48 kHz with
// "Length" 100 ms and 1000 ms, every trace shown, in scope and in spectrum mode. Headless Dear
// ImGui: the draw lists are built, nothing is rendered (except in BM_RenderedFrame).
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

// One editor frame as draw_frame runs it after the control row, in the panel window: the copy
// under the six history locks (restart_and_copy), then the display built from the copy, so that
// every timed part starts from the caches a real frame leaves behind. Between frames the
// capture moves on by one sample.
struct FrameScene {
  Scene scene;
  editor::EditorHandles handles;
  editor::FrameWorkspace workspace;
  editor::HistoryCopies plain;  // the plain copy's own buffers
  NullWriter writer;
  std::size_t samples;

  FrameScene(std::size_t n, bool analyze)
      : scene(n, analyze), handles(editor::editor_handles(scene.f.plugin)), samples(n) {}

  enum class Timed { Hold, PlainCopy };

  // Returns the seconds the timed part took: the hold (restart_and_copy, the only part of
  // draw_frame that takes the history locks, from the first lock to the last release), or a
  // plain copy of the six histories into kept buffers, with no lock, made at the same place in
  // the frame.
  double frame(Timed timed) {
    auto& p = scene.f.plugin;
    const auto histories = p.histories();
    for (const auto& h : histories) {
      h->value.push_front(0.25f);
      h->value.resize(samples);
    }
    double seconds = 0.0;
    scene.gui.frame([&] {
      editor::FrameContext frame = editor::frame_context(handles, writer);
      const auto start = std::chrono::steady_clock::now();
      if (timed == Timed::PlainCopy) {
        for (std::size_t k = 0; k < core::trace_count; ++k) histories[k]->value.copy_to(plain[k]);
      } else {
        editor::restart_and_copy(frame, false, workspace.histories);
      }
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (timed == Timed::PlainCopy) editor::restart_and_copy(frame, false, workspace.histories);
      editor::TracePalette palette = editor::trace_palette();
      editor::draw_display({{},
                            *p.focus_index,
                            palette,
                            *p.analyze,
                            workspace.histories,
                            *p.fft_planner,
                            p.sample_rate,
                            scene.f.show,
                            *p.show_sum,
                            *p.clip_countdown,
                            workspace.display});
    });
    return seconds;
  }
};

void run_frames(benchmark::State& state, FrameScene::Timed timed) {
  const auto length_ms = static_cast<std::size_t>(state.range(0));
  const bool analyze = state.range(1) != 0;
  FrameScene s(48 * length_ms, analyze);
  for (int i = 0; i < 3; ++i) s.frame(timed);  // buffers grown, plans made
  for (auto _ : state) state.SetIterationTime(s.frame(timed));
  state.SetLabel(analyze ? "spectrum" : "scope");
}
// The time a frame keeps the audio thread from writing into the histories.
void BM_FrameUnderLocks(benchmark::State& state) {
  run_frames(state, FrameScene::Timed::Hold);
}
// What it is compared with.
void BM_PlainCopy(benchmark::State& state) {
  run_frames(state, FrameScene::Timed::PlainCopy);
}
// A fixed number of frames: the timed part is a small share of each, so running until it adds
// up to the usual minimum time would take minutes.
void frame_args(benchmark::internal::Benchmark* b) {
  b->ArgsProduct({{100, 1000}, {0, 1}})
      ->ArgNames({"length_ms", "analyze"})
      ->UseManualTime()
      ->Iterations(2000)
      ->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_FrameUnderLocks)->Apply(frame_args);
BENCHMARK(BM_PlainCopy)->Apply(frame_args);

// The whole frame body (control row and display) from NewFrame to Render; the locks are held
// for a part of it.
void BM_WholeFrameBody(benchmark::State& state) {
  const auto length_ms = static_cast<std::size_t>(state.range(0));
  const bool analyze = state.range(1) != 0;
  Scene scene(48 * length_ms, analyze);
  editor::EditorHandles handles = editor::editor_handles(scene.f.plugin);
  editor::FrameWorkspace workspace;
  NullWriter writer;
  for (auto _ : state) {
    scene.gui.raw_frame(
        [&] { editor::update_frame(handles, workspace, *ImGui::GetCurrentContext(), writer); });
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
