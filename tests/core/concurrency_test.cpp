// The audio routine and an editor-like thread working on the same plug-in object at once: the
// editor takes the six histories in order as a frame does, checks that they have one length,
// sometimes empties them, copies them out and flips switches. Must neither deadlock nor break
// the equal-length rule.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

#include "capture_fixture.h"

namespace tw::core::testing {
namespace {

TEST_F(CaptureTest, AudioThreadAndEditorFramesTogether) {
  plugin.reserve_histories(48000.0f);
  transport.sample_rate = 48000.0f;
  transport.pos_beats = 0.0;
  transport.time_signature = framework::TimeSignature{4, 4};

  std::atomic<bool> stop{false};
  std::atomic<int> audio_calls{0};
  std::thread audio([&] {
    Piece piece(2, 512);
    for (uint32_t ch = 0; ch < 2; ++ch)
      for (uint32_t i = 0; i < 512; ++i) {
        piece.main(ch)[i] = mark(ch, i);
        piece.aux(1 + i % 5, ch)[i] = -mark(ch, i);
      }
    framework::TransportInfo t = transport;
    int call = 0;
    while (!stop.load()) {
      t.pos_beats = 0.25 * call;  // a beat boundary every fourth call
      plugin.process_block(piece.ports[0], piece.aux_ports(), t);
      ++call;
      audio_calls.store(call);
    }
  });

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
  int frames = 0;
  int mismatches = 0;
  std::array<std::vector<float>, trace_count> copies;
  while (std::chrono::steady_clock::now() < deadline || audio_calls.load() < 20) {
    ++frames;
    // Parameter changes from the GUI and main threads while the audio runs.
    plugin.params->scaling.set_plain(1 + frames % 30);
    plugin.params->scrollspeed.set_plain(static_cast<float>(5 + frames % 200));
    plugin.params->free_gain.set_normalized(static_cast<float>(frames % 10) / 10.0f);
    plugin.params->free_gain.retarget_smoother(48000.0f, false);
    if (frames % 7 == 0) set_flag(*plugin.sync, frames % 14 == 0);
    if (frames % 11 == 0) set_flag(*plugin.alt_sync, frames % 22 == 0);
    if (frames % 13 == 0) set_flag(*plugin.analyze, frames % 26 == 0);

    {
      HistoryLocks held(plugin.history_cells());
      held.lock();
      for (std::size_t k = 0; k < trace_count; ++k)
        if (held[k].size() != held[0].size()) ++mismatches;
      // As an editor frame: empty them now and then, copy all six out under the one holding.
      for (std::size_t k = 0; k < trace_count; ++k) {
        if (frames % 5 == 0) held[k].clear();
        held[k].copy_to(copies[k]);
      }
    }
    for (std::size_t k = 1; k < trace_count; ++k)
      if (copies[k].size() != copies[0].size()) ++mismatches;
    plugin.clip_countdown->store(std::max(0.0f, plugin.clip_countdown->load() - 1.0f));
    std::this_thread::yield();
  }
  stop = true;
  audio.join();
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(frames, 0);
  EXPECT_GE(audio_calls.load(), 20);

  // The invariant holds once no thread holds the locks.
  const std::size_t len = history_size(0);
  for (std::size_t k = 1; k < trace_count; ++k) EXPECT_EQ(history_size(k), len);
}

}  // namespace
}  // namespace tw::core::testing
