// The audio thread capturing at "Scale" 1 while the GUI thread runs real editor frames that run
// the control row, take the histories to restart and copy them, then build the display from the
// copy while the capture goes on; "Sync", "Flip" and "Analyze" are clicked through the control
// row and other switches change between frames. Now and then the GUI thread holds the histories
// as a stalled frame would: briefly (the capture keeps its writes aside and goes on) or longer
// than the kept-aside room lasts (the capture waits). No data race (this is the ThreadSanitizer
// case), no deadlock, and whenever neither thread holds them the six histories have one length,
// as have the frame's copies.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include "editor/editor.h"
#include "editor_harness.h"

namespace tw::editor {
namespace {

using namespace std::chrono_literals;

void set(core::SharedFlag& f, bool on) {
  std::lock_guard lock(f.mutex);
  f.value = on;
}

// Takes the six histories as a frame does and compares their lengths.
bool one_length(const core::HistoryCells& cells) {
  core::HistoryLocks held(cells);
  held.lock();
  bool same = true;
  for (std::size_t k = 1; k < core::trace_count; ++k)
    same = same && held[k].size() == held[0].size();
  return same;
}

TEST(EditorStress, AudioThreadAndEditorFramesTogether) {
  core::ScopePlugin plugin = core::new_scope_plugin();
  plugin.params->editor_state->set_window_open(true);
  plugin.params->scaling.set_plain(1);
  plugin.params->scrollspeed.set_plain(100.0f);
  plugin.params->free_gain.retarget_smoother(48000.0f, true);
  // Room for eight blocks of kept-aside writes, so that a long hold runs it out.
  plugin.reserve_histories(48000.0f, 8 * 2 * 256);
  const core::HistoryCells histories = plugin.history_cells();

  std::atomic<bool> stop{false};
  std::atomic<int> audio_blocks{0}, frames{0};
  int sync_clicks = 0, flip_changes = 0, scope_frames = 0, spectrum_frames = 0;  // GUI thread
  int holds = 0, holds_the_audio_went_through = 0;                               // GUI thread
  constexpr auto run_for = 2s;

  auto audio = std::async(std::launch::async, [&] {
    constexpr uint32_t frames_per_block = 256;
    std::array<std::vector<std::vector<float>>, core::trace_count> samples;
    std::array<std::vector<float*>, core::trace_count> pointers;
    std::array<framework::BlockChannels, core::trace_count> ports;
    for (std::size_t k = 0; k < core::trace_count; ++k) {
      samples[k].assign(2, std::vector<float>(frames_per_block));
      for (uint32_t ch = 0; ch < 2; ++ch) pointers[k].push_back(samples[k][ch].data());
      ports[k] = {pointers[k].data(), 2, frames_per_block};
    }
    framework::TransportInfo t;
    t.sample_rate = 48000.0f;
    t.playing = true;
    t.tempo = 120.0;
    t.time_signature = framework::TimeSignature{4, 4};
    int64_t position = 0;
    while (!stop.load()) {
      for (std::size_t k = 0; k < core::trace_count; ++k) {
        for (uint32_t ch = 0; ch < 2; ++ch) {
          for (uint32_t i = 0; i < frames_per_block; ++i) {
            const double n = double(position + i);
            // Now and then above full scale, so the clip countdown is set too.
            samples[k][ch][i] = float(1.1 * std::sin(n * 0.01 * double(k + 1)));
          }
        }
      }
      t.pos_samples = position;
      t.pos_beats = double(position) / 48000.0 * 2.0;
      plugin.process_block(ports[0], std::span<const framework::BlockChannels>(ports).subspan(1),
                           t);
      position += frames_per_block;
      audio_blocks.fetch_add(1);
    }
  });

  auto gui_thread = std::async(std::launch::async, [&] {
    test::ImGuiHarness ui;
    EditorHandles handles = editor_handles(plugin);
    FrameWorkspace workspace;
    test::NullWriter writer;
    int mismatches = 0;
    const auto body = [&] { update_frame(handles, workspace, ui.context(), writer); };
    // Clicks through the control row, each on the row laid out by the frame before: "Sync"
    // (which empties the histories under their locks and inverts Flip), "Flip" (empties them
    // too) and "Analyze" (switches the view). In the spectrum view "Sync" and "Flip" are not
    // there, so every second "Analyze" click brings the oscilloscope back.
    struct Target {
      const char* kind;
      const char* label;
    };
    constexpr Target targets[] = {
        {"checkbox", "Sync"}, {"checkbox", "Flip"}, {"compact_checkbox", "Analyze"}};
    const ImVec2 away{-100.0f, -100.0f};
    const auto end = std::chrono::steady_clock::now() + run_for;
    for (int i = 0; std::chrono::steady_clock::now() < end || audio_blocks.load() < 50; ++i) {
      // Other switches change between frames, on the GUI thread, as the control row does.
      if (i % 7 == 0) set(*plugin.alt_sync, i % 14 == 0);
      set(*plugin.show_sum, i % 4 != 0);
      const std::array<core::FlagHandle, 6> show{plugin.show_in, plugin.show_2, plugin.show_3,
                                                 plugin.show_4,  plugin.show_5, plugin.show_6};
      set(*show[std::size_t(i) % 6], i % 2 == 0);
      {
        std::lock_guard lock(plugin.focus_index->mutex);
        plugin.focus_index->value = core::trace_index(i % 6);
      }
      const int phase = i % 8;
      if (phase == 0) {
        const Target& t = targets[std::size_t(i / 8) % std::size(targets)];
        const toolkit::WidgetTrace* w = ui.find(t.kind, t.label);
        ui.move_to(w != nullptr ? test::centre_of(*w) : away);
      } else if (phase == 1) {
        ui.press();
      } else if (phase == 2) {
        ui.release();  // the click
      } else {
        ui.move_to(away);
      }
      // Idle frames of a tenth of a second keep two clicks from making a double click.
      const bool sync_before = test::read(*plugin.sync), flip_before = test::read(*plugin.flip);
      ui.frame(body, phase < 3 ? 1.0f / 60.0f : 0.1f);
      sync_clicks += test::read(*plugin.sync) != sync_before;
      flip_changes += test::read(*plugin.flip) != flip_before;
      ++(test::read(*plugin.analyze) ? spectrum_frames : scope_frames);
      if (!one_length(histories)) ++mismatches;
      // The display's copy was taken under one holding of the six locks.
      for (const auto& copy : workspace.histories)
        if (copy.size() != workspace.histories[0].size()) ++mismatches;
      frames.fetch_add(1);
      if (i % 16 == 5) {
        // A stalled frame: the capture must go on without the locks for a few blocks, and
        // after a long hold (every fourth) it has run out of room and waits for them.
        core::HistoryLocks held(histories);
        held.lock();
        const int from = audio_blocks.load();
        const auto give_up = std::chrono::steady_clock::now() + 2s;
        while (audio_blocks.load() < from + 3 && std::chrono::steady_clock::now() < give_up)
          std::this_thread::sleep_for(100us);
        ++holds;
        holds_the_audio_went_through += audio_blocks.load() >= from + 3;
        if (i % 64 == 5) std::this_thread::sleep_for(20ms);
      }
      // An editor's frames come 15 ms apart. Back to back, this thread would take the locks
      // again the moment it let them go, and a loaded machine could starve the audio thread.
      std::this_thread::sleep_for(1ms);
    }
    return mismatches;
  });

  // A deadlock would leave the threads stuck for good: give up loudly instead of hanging.
  if (gui_thread.wait_for(run_for + 60s) != std::future_status::ready) {
    std::fprintf(stderr, "editor frames stuck: deadlock?\n");
    std::_Exit(1);
  }
  stop.store(true);
  if (audio.wait_for(30s) != std::future_status::ready) {
    std::fprintf(stderr, "audio thread stuck: deadlock?\n");
    std::_Exit(1);
  }
  EXPECT_EQ(gui_thread.get(), 0);
  EXPECT_TRUE(one_length(histories));
  EXPECT_GT(frames.load(), 5);
  EXPECT_GT(audio_blocks.load(), 50);
  // The clicks reached the control row: both views were drawn, Sync and Flip changed.
  EXPECT_GT(sync_clicks, 0);
  EXPECT_GT(flip_changes, sync_clicks);  // a Sync click inverts Flip, and Flip is clicked too
  EXPECT_GT(scope_frames, 0);
  EXPECT_GT(spectrum_frames, 0);
  // The capture never waited for a hold shorter than its kept-aside room.
  EXPECT_GT(holds, 0);
  EXPECT_EQ(holds_the_audio_went_through, holds);
  std::printf("%d frames (%d of the spectrum), %d audio blocks, %d Sync clicks, %d holds\n",
              frames.load(), spectrum_frames, audio_blocks.load(), sync_clicks, holds);
}

}  // namespace
}  // namespace tw::editor
