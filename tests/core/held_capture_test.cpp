// The capture while another thread holds the six history locks, as an editor frame does: the
// audio call must return at once, keep the block aside and write it once it gets the locks, so
// that the histories end up sample for sample as if the call had waited. Only when the room
// kept for that runs out does the call wait, and then nothing is lost.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "capture_fixture.h"

namespace tw::core::testing {
namespace {

using namespace std::chrono_literals;

// Holds the six history locks on a thread of its own, taken in index order as a frame takes
// them, until release(). While holding it can empty the histories, as a frame does when a
// switch restarts the capture.
class HistoryHolder {
 public:
  explicit HistoryHolder(ScopePlugin& plugin) : cells_(plugin.history_cells()) {
    thread_ = std::thread([this] {
      HistoryLocks histories(cells_);
      histories.lock();
      std::unique_lock lock(m_);
      held_ = true;
      cv_.notify_all();
      cv_.wait(lock, [this] { return release_; });
      if (empty_)
        for (std::size_t k = 0; k < trace_count; ++k) histories[k].clear();
    });
    std::unique_lock lock(m_);
    cv_.wait(lock, [this] { return held_; });
  }
  ~HistoryHolder() { release(); }

  // Lets the locks go; with `empty`, the histories are emptied first, under the same holding.
  void release(bool empty = false) {
    {
      std::lock_guard lock(m_);
      if (release_) return;
      release_ = true;
      empty_ = empty;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  HistoryCells cells_;
  std::mutex m_;
  std::condition_variable cv_;
  bool held_ = false, release_ = false, empty_ = false;
  std::thread thread_;
};

// What the capture leaves behind, compared at the end of a run.
struct Outcome {
  std::array<std::vector<float>, trace_count> histories;
  int32_t sync_index = 0;
  int32_t alt_counter = 0;
  float clip_countdown = 0.0f;
  bool operator==(const Outcome&) const = default;
};

// One step of a case. A block is 64 frames on 2 channels, each 1/16 beat after the one before at
// 120 BPM; every input carries its own signal, the second side-chain now and then the main
// input's very samples, and every 7th block goes above full scale.
struct Step {
  enum Kind { Block, Switches, Length, Scale, Timing, Restart, Hold, Release };
  Kind kind;
  bool sync = false, alt_sync = false, analyze = false;  // Switches
  float value = 0.0f;                                    // Length, Scale, Timing
};

Step block() {
  return {Step::Block};
}
Step switches(bool sync, bool alt_sync, bool analyze) {
  return {Step::Switches, sync, alt_sync, analyze};
}
Step length(float ms) {
  return {Step::Length, false, false, false, ms};
}
Step scale(int n) {
  return {Step::Scale, false, false, false, float(n)};
}
Step timing(SyncTiming t) {
  return {Step::Timing, false, false, false, float(t)};
}
// The histories emptied by the editor: between blocks, or within a hold (then at its release).
Step restart() {
  return {Step::Restart};
}
// From a hold to its release, the blocks run while another thread holds the locks.
Step hold() {
  return {Step::Hold};
}
Step release() {
  return {Step::Release};
}

std::vector<Step> repeat(Step s, int n) {
  return std::vector<Step>(std::size_t(n), s);
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class HeldCapture : public CaptureTest {
 protected:
  HeldCapture() : piece(2, frames) {
    transport.sample_rate = 48000.0f;
    transport.tempo = 120.0;
    transport.time_signature = framework::TimeSignature{4, 4};
    transport.playing = true;
  }

  // A new plug-in object, open and set up for processing as the framework leaves it, and the
  // signals from their start. `kept_aside_room` limits what the capture may keep aside.
  void start_over(std::optional<std::size_t> kept_aside_room = std::nullopt) {
    plugin = new_scope_plugin();
    plugin.params->editor_state->set_window_open(true);
    plugin.params->free_gain.retarget_smoother(transport.sample_rate, true);
    if (kept_aside_room)
      plugin.reserve_histories(transport.sample_rate, *kept_aside_room);
    else
      plugin.reserve_histories(transport.sample_rate);
    position_ = 0;
    block_count_ = 0;
  }

  static constexpr uint32_t frames = 64;

  void next_block() {
    for (std::size_t k = 0; k < trace_count; ++k) {
      for (uint32_t ch = 0; ch < 2; ++ch) {
        for (uint32_t i = 0; i < frames; ++i) {
          const double n = double(position_ + i);
          const double amp = block_count_ % 7 == 3 ? 1.3 : 0.9;
          piece.samples[k][ch][i] = float(amp * std::sin(n * 0.003 * double(k + 1) + double(ch)));
        }
      }
    }
    if (block_count_ % 3 == 0) piece.samples[2] = piece.samples[0];
    transport.pos_beats = double(block_count_) / 16.0;
    position_ += frames;
    ++block_count_;
  }

  // Runs one block on an audio thread of its own and tells whether the call came back while
  // `holder` held the locks (it is given a generous time to do so). A call that waits is let go.
  bool block_returns_while_held(HistoryHolder& holder) {
    next_block();
    auto call = std::async(std::launch::async, [this] { return run(piece); });
    if (call.wait_for(2s) == std::future_status::ready) return true;
    holder.release();
    call.wait();
    return false;
  }

  void empty_histories() {
    for (const auto& h : plugin.histories()) {
      std::lock_guard lock(h->mutex);
      h->value.clear();
    }
  }

  // Runs the steps; with holds, the blocks between a hold and its release run while the locks
  // are held by another thread, otherwise they run as if the hold was not there (any emptying
  // within a hold then comes before them, as it would for a call that had waited).
  Outcome run_case(const std::vector<Step>& steps, bool with_holds) {
    std::optional<HistoryHolder> holder;
    bool inside_hold = false, restart_in_hold = false;
    std::size_t held_blocks = 0;
    for (std::size_t s = 0; s < steps.size(); ++s) {
      const Step& step = steps[s];
      switch (step.kind) {
        case Step::Block:
          if (holder) {
            if (!block_returns_while_held(*holder)) {
              ADD_FAILURE() << "the call waited for the locks at step " << s;
              return {};
            }
            ++held_blocks;
          } else {
            next_block();
            run(piece);
          }
          break;
        case Step::Switches:
          set_flag(*plugin.sync, step.sync);
          set_flag(*plugin.alt_sync, step.alt_sync);
          set_flag(*plugin.analyze, step.analyze);
          break;
        case Step::Length:
          set_length(step.value);
          break;
        case Step::Scale:
          set_scale(int32_t(step.value));
          break;
        case Step::Timing:
          plugin.params->sync_timing.set_plain(int32_t(step.value));
          break;
        case Step::Restart:
          if (holder)
            restart_in_hold = true;
          else if (!inside_hold)
            empty_histories();
          break;
        case Step::Hold:
          inside_hold = true;
          if (with_holds) {
            holder.emplace(plugin);
          } else {
            // Had the calls waited, the hold's emptying would have come before them.
            std::size_t r = s + 1;
            while (r < steps.size() && steps[r].kind != Step::Release) ++r;
            for (std::size_t i = s + 1; i < r; ++i)
              if (steps[i].kind == Step::Restart) empty_histories();
          }
          break;
        case Step::Release:
          inside_hold = false;
          if (holder) {
            holder->release(restart_in_hold);
            holder.reset();
            restart_in_hold = false;
          }
          break;
      }
    }
    if (with_holds) {
      EXPECT_GT(held_blocks, 0u);
    }
    next_block();
    run(piece);  // one more block with the locks free

    Outcome o;
    for (std::size_t k = 0; k < trace_count; ++k) o.histories[k] = history(k);
    o.sync_index = sync_index();
    o.alt_counter = alt_counter();
    o.clip_countdown = plugin.clip_countdown->load();
    return o;
  }

  Piece piece;

 private:
  int64_t position_ = 0;
  int block_count_ = 0;
};

struct HoldCase {
  const char* name;
  std::vector<Step> steps;
};

std::vector<HoldCase> hold_cases() {
  const auto b = [](int n) { return repeat(block(), n); };
  const auto held = [&](int n) {
    return std::vector<Step>{hold()} + b(n) + std::vector{release()};
  };
  return {
      {"free-running, Scale 1", std::vector{scale(1), length(20)} + b(3) + held(5) + b(2)},
      {"free-running, Scale 24, filling up", std::vector{length(40)} + held(30) + b(1) + held(9)},
      {"emptied within the hold", std::vector{scale(1), length(10)} + b(4) + std::vector{hold()} +
                                      b(3) + std::vector{restart(), release()} + b(1)},
      {"emptied between holds",
       std::vector{scale(2), length(10)} + held(3) + b(1) + std::vector{restart()} + held(2)},
      {"Sync on beats, the hold across a boundary",
       std::vector{scale(1), length(30), switches(true, false, false)} + b(10) + held(12) + b(3)},
      {"Sync on bars, restarted by the switch",
       std::vector{scale(3), length(50), timing(SyncTiming::Bar), restart(),
                   switches(true, false, false)} +
           b(50) + held(20) + b(4)},
      {"Alt Sync on beats", std::vector{scale(1), length(25), switches(true, true, false)} + b(9) +
                                held(14) + b(1) + held(16)},
      {"Sync restarted within a hold",
       std::vector{scale(1), length(20), switches(true, false, false)} + b(5) +
           std::vector{hold()} + b(6) + std::vector{restart(), release()} + b(12)},
      {"Analyze", std::vector{switches(false, false, true), scale(1), length(15)} + b(2) + held(6) +
                      std::vector{scale(2)} + held(3)},
      {"Length and Scale changed between holds",
       std::vector{scale(1), length(30)} + held(4) + std::vector{length(5)} + held(3) +
           std::vector{length(60), scale(5)} + held(8) + std::vector{scale(1), length(1)} +
           held(2) + b(1)},
  };
}

TEST_F(HeldCapture, HistoriesAsIfTheCallHadWaited) {
  for (const HoldCase& c : hold_cases()) {
    SCOPED_TRACE(c.name);
    const auto outcome = [&](bool with_holds) {
      start_over();
      return run_case(c.steps, with_holds);
    };
    const Outcome waited = outcome(false);
    const Outcome held = outcome(true);
    ASSERT_FALSE(waited.histories[0].empty());
    for (std::size_t k = 0; k < trace_count; ++k) {
      ASSERT_EQ(held.histories[k].size(), waited.histories[k].size()) << "history " << k;
      for (std::size_t i = 0; i < waited.histories[k].size(); ++i)
        ASSERT_EQ(held.histories[k][i], waited.histories[k][i]) << "history " << k << " at " << i;
    }
    EXPECT_EQ(held.sync_index, waited.sync_index);
    EXPECT_EQ(held.alt_counter, waited.alt_counter);
    EXPECT_EQ(held.clip_countdown, waited.clip_countdown);
  }
}

TEST_F(HeldCapture, WaitsWhenTheKeptAsideRoomRunsOutAndLosesNothing) {
  const auto five_blocks = [&](bool held) {
    // Room for three blocks of 2 x 64 kept samples: a fourth held block must wait.
    start_over(3 * 2 * frames);
    set_scale(1);
    set_length(100.0f);
    if (held) {
      HistoryHolder holder(plugin);
      for (int i = 0; i < 3; ++i) EXPECT_TRUE(block_returns_while_held(holder)) << i;
      next_block();
      auto call = std::async(std::launch::async, [this] { return run(piece); });
      EXPECT_EQ(call.wait_for(200ms), std::future_status::timeout) << "the fourth call waits";
      holder.release();
      EXPECT_EQ(call.wait_for(5s), std::future_status::ready);
    } else {
      for (int i = 0; i < 4; ++i) {
        next_block();
        run(piece);
      }
    }
    next_block();
    run(piece);
    std::array<std::vector<float>, trace_count> h;
    for (std::size_t k = 0; k < trace_count; ++k) h[k] = history(k);
    return h;
  };
  const auto waited = five_blocks(false);
  const auto held = five_blocks(true);
  for (std::size_t k = 0; k < trace_count; ++k) EXPECT_EQ(held[k], waited[k]) << "history " << k;
  // The oldest kept samples are there: channel 0's second sample of the first block.
  ASSERT_EQ(held[0].size(), 4800u);
  EXPECT_NE(held[0][5 * 2 * frames - 2], 0.0f);
  EXPECT_EQ(held[0][5 * 2 * frames], 0.0f);
}

}  // namespace
}  // namespace tw::core::testing
