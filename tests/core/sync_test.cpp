// Tests of the beat and bar synchronisation of the capture: the Sync and Alt Sync boundary tests
// against host positions, the indexed write, and the transport's derived positions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "capture_fixture.h"

namespace tw::core::testing {
namespace {

using framework::TimeSignature;
using framework::TransportInfo;

// Kept apart from 0 and 2 so the three outcomes give distinct indices: 2 after a reset, 52 without
// one and 50 when the channel is skipped.
constexpr int32_t before_marker = 50;

class SyncTest : public CaptureTest {
 protected:
  // Sync is on for every test of this fixture unless a test turns it off.
  SyncTest() { set_flag(*plugin.sync, true); }

  // Runs one mono piece of 48 samples (2 kept at Scale 24) with the writing position at 50:
  // afterwards it is 2 after a reset, 52 without one, and 50 when the channel was skipped.
  int32_t index_after_call() {
    set_sync_index(before_marker);
    Piece piece(1, 48);
    run(piece);
    return sync_index();
  }
};

enum class Outcome { Reset, NoReset, Skipped };

int32_t expected_index(Outcome o) {
  switch (o) {
    case Outcome::Reset:
      return 2;
    case Outcome::NoReset:
      return before_marker + 2;
    case Outcome::Skipped:
      return before_marker;
  }
  return -1;
}

struct SyncCase {
  double beats;
  SyncTiming timing;
  Outcome outcome;
};

// The period is one beat for Beat and four beats for Bar, whatever the 3/4 signature below says. A
// position 0.00004 from a multiple still counts as on it, while 0.0002 and 0.00006 do not.
// Negative multiples count like positive ones, and NaN or infinity never reset.
TEST_F(SyncTest, SyncTestResetsOnRoundedMultiplesOfThePeriod) {
  const SyncCase cases[] = {
      {7.99996, SyncTiming::Beat, Outcome::Reset},
      {8.0, SyncTiming::Beat, Outcome::Reset},
      {8.00004, SyncTiming::Beat, Outcome::Reset},
      {8.0002, SyncTiming::Beat, Outcome::NoReset},
      {3.99994, SyncTiming::Beat, Outcome::NoReset},
      {2.5, SyncTiming::Beat, Outcome::NoReset},
      {6.0, SyncTiming::Beat, Outcome::Reset},
      {6.0, SyncTiming::Bar, Outcome::NoReset},
      {0.0, SyncTiming::Bar, Outcome::Reset},
      {4.0, SyncTiming::Bar, Outcome::Reset},
      {8.0, SyncTiming::Bar, Outcome::Reset},
      {-1.0, SyncTiming::Beat, Outcome::Reset},
      {-4.0, SyncTiming::Bar, Outcome::Reset},
      {-2.0, SyncTiming::Bar, Outcome::NoReset},
      {std::numeric_limits<double>::quiet_NaN(), SyncTiming::Beat, Outcome::NoReset},
      {std::numeric_limits<double>::infinity(), SyncTiming::Beat, Outcome::NoReset},
  };
  for (const auto& c : cases) {
    plugin.params->sync_timing.set_plain(static_cast<int32_t>(c.timing));
    // Each case starts from an empty transport, so no field from the previous case carries over.
    transport = TransportInfo{};
    transport.pos_beats = c.beats;
    // The host's time signature does not change the period.
    transport.time_signature = TimeSignature{3, 4};
    EXPECT_EQ(index_after_call(), expected_index(c.outcome))
        << c.beats << (c.timing == SyncTiming::Bar ? " Bar" : " Beat");
  }
}

TEST_F(SyncTest, PositionFromSecondsOrSamples) {
  struct Case {
    std::optional<double> seconds;
    std::optional<int64_t> samples;
    std::optional<double> tempo;
    float rate;
    Outcome outcome;
  } cases[] = {
      {2.0, std::nullopt, 120.0, 44100.0f, Outcome::Reset},      // beat 4.0
      {2.25, std::nullopt, 120.0, 44100.0f, Outcome::NoReset},   // beat 4.5
      {std::nullopt, 88200, 120.0, 44100.0f, Outcome::Reset},    // 2 s: beat 4.0
      {std::nullopt, 88200, 120.0, 48000.0f, Outcome::NoReset},  // the transport's own rate
      {std::nullopt, 96000, 120.0, 48000.0f, Outcome::Reset},
  };
  plugin.params->sync_timing.set_plain(static_cast<int32_t>(SyncTiming::Bar));
  for (const auto& c : cases) {
    transport = TransportInfo{};
    transport.pos_seconds = c.seconds;
    transport.pos_samples = c.samples;
    transport.tempo = c.tempo;
    transport.sample_rate = c.rate;
    EXPECT_EQ(index_after_call(), expected_index(c.outcome));
  }
}

TEST_F(SyncTest, NoPositionChangesNoCounterAndCapturesFreely) {
  // No beats, and seconds or samples without a tempo: nothing to test against.
  TransportInfo no_tempo;
  no_tempo.pos_seconds = 2.0;
  no_tempo.pos_samples = 88200;
  for (const TransportInfo& t : {TransportInfo{}, no_tempo}) {
    for (const bool alt : {false, true}) {
      set_flag(*plugin.alt_sync, alt);
      // Counter 7 serves as a marker: neither mode may touch it when there is no position to test.
      set_alt_counter(7);
      transport = t;
      EXPECT_EQ(index_after_call(), before_marker + 2) << alt;
      EXPECT_EQ(alt_counter(), 7) << alt;
    }
  }
  // Alt Sync with a position but no bar start (no bar, no time signature): the same.
  set_flag(*plugin.alt_sync, true);
  transport = TransportInfo{};
  transport.pos_beats = 4.95;
  set_alt_counter(0);
  EXPECT_EQ(index_after_call(), before_marker + 2);
  EXPECT_EQ(alt_counter(), 0);
}

struct AltCase {
  double beats;
  SyncTiming timing;
  int32_t counter_before;
  Outcome outcome;
  int32_t counter_after;
};

// The phases in the comments run 0.075 ahead of the position's fraction, so 4.95 gives 0.025 and
// 5.0 gives 0.075. A reset happens up to 0.045 and not from 0.0551. Only the first test in the
// window resets (counter 0) and raises the counter; later tests in the window only count, and a
// test outside the window sets the counter back to 0.
TEST_F(SyncTest, AltSyncWindowBeforeTheBoundary) {
  const AltCase cases[] = {
      {4.95, SyncTiming::Beat, 0, Outcome::Reset, 1},    // phase 0.025
      {4.97, SyncTiming::Beat, 0, Outcome::Reset, 1},    // phase 0.045
      {4.98, SyncTiming::Beat, 0, Outcome::NoReset, 0},  // phase 0.0551
      {5.0, SyncTiming::Beat, 3, Outcome::NoReset, 0},   // phase 0.075: outside, counter reset
      {4.95, SyncTiming::Beat, 3, Outcome::NoReset, 4},  // later test in the same window
      {7.95, SyncTiming::Bar, 0, Outcome::Reset, 1},
      {5.95, SyncTiming::Bar, 0, Outcome::NoReset, 0},
      {-3.3, SyncTiming::Beat, 0, Outcome::Reset, 1},  // negative phases lie inside
      {-3.3, SyncTiming::Bar, 5, Outcome::NoReset, 6},
  };
  set_flag(*plugin.alt_sync, true);
  for (const auto& c : cases) {
    plugin.params->sync_timing.set_plain(static_cast<int32_t>(c.timing));
    transport = TransportInfo{};
    transport.pos_beats = c.beats;
    // A 4/4 signature lets a bar start be derived; without one, Alt Sync does not test at all, as
    // the previous test shows.
    transport.time_signature = TimeSignature{4, 4};
    set_alt_counter(c.counter_before);
    EXPECT_EQ(index_after_call(), expected_index(c.outcome)) << c.beats;
    EXPECT_EQ(alt_counter(), c.counter_after) << c.beats;
  }
}

// A host bar start of 5.0 lying ahead of the position 4.95 makes the channel skip the call: the
// index stays at 50, the counter stays at 0 and the history is not even resized.
TEST_F(SyncTest, AltSyncSkipsChannelWhenBarStartLiesAhead) {
  set_flag(*plugin.alt_sync, true);
  transport.pos_beats = 4.95;
  transport.bar_start = 5.0;
  set_alt_counter(0);
  EXPECT_EQ(index_after_call(), expected_index(Outcome::Skipped));
  EXPECT_EQ(alt_counter(), 0);
  EXPECT_EQ(history_size(0), 0u);  // nothing captured, no resize
}

// While the transport stands on beat 8.0, Sync resets on every call, but Alt Sync, whose window
// lies before the boundary, never resets there.
TEST_F(SyncTest, StandingTransport) {
  transport.pos_beats = 8.0;
  transport.time_signature = TimeSignature{4, 4};
  for (int call = 0; call < 3; ++call) EXPECT_EQ(index_after_call(), 2);  // Sync: every call

  set_flag(*plugin.alt_sync, true);
  for (int call = 0; call < 3; ++call) EXPECT_EQ(index_after_call(), 52);  // Alt: never

  // Still inside the Alt Sync window: one reset, then the writing goes on.
  transport.pos_beats = 4.95;
  set_alt_counter(0);
  // At 4.95 the first call resets and raises the counter, so later calls only continue from the
  // index, giving 2, 4 and 6 after calls 1, 2 and 3.
  set_sync_index(before_marker);
  Piece piece(1, 48);
  for (int call = 1; call <= 3; ++call) {
    run(piece);
    EXPECT_EQ(sync_index(), 2 * call);
  }
}

// With Sync off, Alt Sync changes nothing: the index and counter keep their values and the channel
// captures freely to 4400 samples.
TEST_F(SyncTest, AltSyncWithoutSyncChangesNothing) {
  set_flag(*plugin.sync, false);
  set_flag(*plugin.alt_sync, true);
  transport.pos_beats = 4.95;
  transport.time_signature = TimeSignature{4, 4};
  set_alt_counter(0);
  EXPECT_EQ(index_after_call(), before_marker);
  EXPECT_EQ(alt_counter(), 0);
  EXPECT_EQ(history_size(0), 4400u);  // captured freely
}

TEST_F(SyncTest, StereoCallOnBoundaryLeavesChannelOneAtTheFront) {
  transport.pos_beats = 8.0;
  Piece piece(2, 512);
  // Each channel gets its own marks, so the checks can tell which channel's samples ended up in
  // history 0.
  for (uint32_t ch = 0; ch < 2; ++ch)
    for (uint32_t i = 0; i < 512; ++i) piece.main(ch)[i] = mark(ch, i);
  run(piece);  // grows the histories to 4400 first
  run(piece);
  // Channel 1 reset the count too: it keeps positions 0, 24, ..., 504 written from index 0.
  EXPECT_EQ(sync_index(), 22);
  const auto h = history(0);
  // Keeping every 24th of 512 samples gives 22 of them, at 0, 24, ..., 504; slot 22 is written by
  // neither call and stays zero.
  for (uint32_t j = 0; j < 22; ++j) EXPECT_EQ(h[j], mark(1, 24 * j)) << j;
  EXPECT_EQ(h[22], 0.0f);
}

// With Scale 1, a 1000 Hz rate and a Length of 4 ms, the history holds 4 samples. The warm-up call
// with Sync off captures four zeros to give it that size, because indexed writes past the end are
// dropped.
TEST_F(SyncTest, FilledSweepHoldsUntilNextReset) {
  set_scale(1);
  transport.sample_rate = 1000.0f;
  set_length(4.0f);
  transport.pos_beats = 2.5;  // no boundary
  set_flag(*plugin.sync, false);
  Piece warmup(1, 4);
  run(warmup);  // four zeros
  set_flag(*plugin.sync, true);
  set_sync_index(0);
  Piece piece(1, 6);
  for (uint32_t i = 0; i < 6; ++i) piece.main(0)[i] = mark(0, i);
  // Six samples from index 0: the first four fill the sweep, the last two fall past the end, and
  // the index still advances to 6.
  run(piece);
  const std::vector<float> sweep{mark(0, 0), mark(0, 1), mark(0, 2), mark(0, 3)};
  EXPECT_EQ(history(0), sweep);
  EXPECT_EQ(sync_index(), 6);
  for (uint32_t i = 0; i < 6; ++i) piece.main(0)[i] = 0.75f;
  // From index 6 every write lies past the end, so the filled sweep holds.
  run(piece);
  EXPECT_EQ(history(0), sweep);
  // A negative or wrapped writing position writes nothing either.
  set_sync_index(std::numeric_limits<int32_t>::max());
  run(piece);
  EXPECT_EQ(history(0), sweep);
  // Six steps past INT_MAX land on INT_MIN + 5, so the index keeps advancing once per sample while
  // writing nothing.
  EXPECT_EQ(sync_index(), std::numeric_limits<int32_t>::min() + 5);
  // The next boundary starts a new sweep.
  transport.pos_beats = 3.0;
  // Beat 3.0 is a boundary under the default Beat timing, so the index restarts at 0 and the 0.75
  // samples replace the sweep.
  run(piece);
  EXPECT_EQ(history(0), (std::vector<float>{0.75f, 0.75f, 0.75f, 0.75f}));
}

// The bar start is the position floored to a whole bar: 9.5 in 4/4 gives 8.0, -1.0 gives -4.0, and
// 144000 samples at 48 kHz are 3 s, which is 4.5 beats at 90 bpm and gives 3.0 in 6/8, where a bar
// spans three beats. Given beats take precedence over seconds and samples, a given bar start is
// used as it stands, and seconds or samples without a tempo give neither value.
TEST(TransportInfo, DerivedPositions) {
  struct Case {
    TransportInfo t;
    std::optional<double> beats;
    std::optional<double> bar;
  };
  auto make = [](std::optional<double> beats, std::optional<double> seconds,
                 std::optional<int64_t> samples, std::optional<double> tempo,
                 std::optional<TimeSignature> sig, std::optional<double> bar, float rate) {
    TransportInfo t;
    t.pos_beats = beats;
    t.pos_seconds = seconds;
    t.pos_samples = samples;
    t.tempo = tempo;
    t.time_signature = sig;
    t.bar_start = bar;
    t.sample_rate = rate;
    return t;
  };
  const Case cases[] = {
      {make(9.5, 100.0, 5, 120.0, TimeSignature{4, 4}, std::nullopt, 48000.0f), 9.5, 8.0},
      {make(std::nullopt, 2.0, std::nullopt, 120.0, std::nullopt, std::nullopt, 48000.0f), 4.0,
       std::nullopt},
      {make(std::nullopt, std::nullopt, 144000, 90.0, TimeSignature{6, 8}, std::nullopt, 48000.0f),
       4.5, 3.0},
      {make(7.0, std::nullopt, std::nullopt, std::nullopt, TimeSignature{3, 4}, std::nullopt,
            44100.0f),
       7.0, 6.0},
      {make(7.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 5.5, 44100.0f), 7.0, 5.5},
      {make(-1.0, std::nullopt, std::nullopt, std::nullopt, TimeSignature{4, 4}, std::nullopt,
            44100.0f),
       -1.0, -4.0},
      {make(std::nullopt, 2.0, 96000, std::nullopt, TimeSignature{4, 4}, std::nullopt, 48000.0f),
       std::nullopt, std::nullopt},
  };
  // Two empty values count as a match; two present values must agree within 1e-9.
  auto near = [](std::optional<double> got, std::optional<double> want) {
    return got.has_value() == want.has_value() && (!got || std::abs(*got - *want) < 1e-9);
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_TRUE(near(cases[i].t.position_beats(), cases[i].beats)) << i;
    EXPECT_TRUE(near(cases[i].t.bar_start_beats(), cases[i].bar)) << i;
  }
}

}  // namespace
}  // namespace tw::core::testing
