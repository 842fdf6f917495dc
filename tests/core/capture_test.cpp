// Tests of the audio routine in scope and analyze mode: decimation, gain and clip marking, the
// auxiliary values, fitting to "Length", and hostile input (bad rates, missing ports, NaN).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "capture_fixture.h"

namespace tw::core::testing {
namespace {

using framework::ProcessResult;

// Checks a freshly made plug-in object: the table pairs each switch with its expected start state
// so that a failure names the switch, and the double loop then requires all eleven handles to
// point at different cells. The histories must start empty with a capacity of 130, and the editor
// window closed.
TEST(NewScopePlugin, InitialValues) {
  ScopePlugin p = new_scope_plugin();
  struct Flag {
    const char* name;
    FlagHandle flag;
    bool on;
  } flags[] = {
      {"flip", p.flip, false},         {"show_in", p.show_in, true},   {"show_2", p.show_2, false},
      {"show_3", p.show_3, false},     {"show_4", p.show_4, false},    {"show_5", p.show_5, false},
      {"show_6", p.show_6, false},     {"show_sum", p.show_sum, true}, {"sync", p.sync, false},
      {"alt_sync", p.alt_sync, false}, {"analyze", p.analyze, false}};
  for (const auto& f : flags) {
    ASSERT_NE(f.flag, nullptr) << f.name;
    EXPECT_EQ(f.flag->value, f.on) << f.name;
  }
  // Every switch is its own cell.
  for (std::size_t i = 0; i < std::size(flags); ++i)
    for (std::size_t j = i + 1; j < std::size(flags); ++j)
      EXPECT_NE(flags[i].flag.get(), flags[j].flag.get());
  EXPECT_EQ(p.focus_index->value, 0);
  EXPECT_EQ(p.sync_index->value, 0);
  EXPECT_EQ(p.alt_sync_counter->value, 0);
  EXPECT_EQ(p.clip_countdown->load(), 0.0f);
  EXPECT_EQ(p.sample_rate->load(), 44100.0f);
  EXPECT_EQ(p.saved_scale->load(), 24);
  ASSERT_NE(p.fft_planner, nullptr);
  // A forward plan asked for 8 points must report length 8, which shows that the planner cell
  // holds a working planner.
  EXPECT_EQ(p.fft_planner->value.plan_forward(8)->length(), 8u);
  for (const auto& h : p.histories()) {
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->value.empty());
    EXPECT_EQ(h->value.capacity(), 130u);
  }
  EXPECT_FALSE(p.params->editor_state->window_open());
}

// With the window closed, the routine must touch nothing. The smoother is retargeted without a
// jump first, so that a single step taken would show up as a changed steps_left. The gain is set
// to +12 dB and a 3.0 input is given, so that any clip marking would show in clip_countdown.
TEST_F(CaptureTest, EditorClosedChangesNothing) {
  plugin.params->editor_state->set_window_open(false);
  Piece piece(2, 64);
  for (uint32_t i = 0; i < 64; ++i) piece.main(0)[i] = 3.0f;  // would clip
  const auto before = piece.samples;
  plugin.params->free_gain.set_normalized(1.0f);
  plugin.params->free_gain.retarget_smoother(48000.0f, false);
  const int32_t steps = plugin.params->free_gain.smoothed().steps_left();
  transport.sample_rate = 96000.0f;
  EXPECT_EQ(run(piece), ProcessResult::Normal);
  EXPECT_EQ(piece.samples, before);
  EXPECT_EQ(history_size(0), 0u);
  EXPECT_EQ(plugin.sample_rate->load(), 44100.0f);
  EXPECT_EQ(plugin.clip_countdown->load(), 0.0f);
  EXPECT_EQ(plugin.params->free_gain.smoothed().steps_left(), steps);
}

// Capture only reads: main and auxiliary buffers must come back bit for bit. The transport's rate
// is still copied into sample_rate.
TEST_F(CaptureTest, OpenEditorLeavesAudioAlone) {
  Piece piece(2, 128);
  for (uint32_t ch = 0; ch < 2; ++ch)
    for (uint32_t i = 0; i < 128; ++i) {
      piece.main(ch)[i] = mark(ch, i);
      piece.aux(3, ch)[i] = -mark(ch, i);
    }
  const auto before = piece.samples;
  transport.sample_rate = 48000.0f;
  EXPECT_EQ(run(piece), ProcessResult::Normal);
  EXPECT_EQ(piece.samples, before);
  EXPECT_EQ(plugin.sample_rate->load(), 48000.0f);
}

TEST_F(CaptureTest, Scale24StereoKeepsCountMultiples) {
  Piece piece(2, 512);
  for (uint32_t ch = 0; ch < 2; ++ch)
    for (uint32_t i = 0; i < 512; ++i) piece.main(ch)[i] = mark(ch, i);
  ASSERT_EQ(plugin.params->scaling.value(), 24);
  run(piece);

  // Newest first: channel 1's kept samples (positions 496, 472, ..., 16), then channel 0's
  // (504, 480, ..., 0), then the zeros of the first resize.
  std::vector<float> expected;
  // The kept-sample count runs on across channels within one call. Channel 0 keeps 0, 24, …, 504
  // (22 samples); the next multiple of 24 is 528, which is position 16 of channel 1. Channel 1
  // then keeps 16 up to 496 (21 samples). These 43 are stored newest first.
  for (int i = 496; i >= 16; i -= 24) expected.push_back(mark(1, static_cast<uint32_t>(i)));
  ASSERT_EQ(expected.size(), 21u);
  for (int i = 504; i >= 0; i -= 24) expected.push_back(mark(0, static_cast<uint32_t>(i)));
  ASSERT_EQ(expected.size(), 43u);
  const auto h = history(0);
  ASSERT_EQ(h.size(), 4400u);  // 100 ms at 44.1 kHz
  for (std::size_t j = 0; j < expected.size(); ++j) EXPECT_EQ(h[j], expected[j]) << j;
  // Every slot past the 43 kept samples must be a zero from the first resize.
  for (std::size_t j = expected.size(); j < h.size(); ++j) ASSERT_EQ(h[j], 0.0f) << j;

  // The count starts again at 0 in the next call: channel 0's position 0 is kept again.
  run(piece);
  // After the second call, the 43 new samples sit in front. Index 20 is channel 1's oldest kept
  // sample, index 42 is channel 0's position 0 again, and index 43 begins the first call's
  // samples.
  const auto h2 = history(0);
  EXPECT_EQ(h2[20], mark(1, 16));
  EXPECT_EQ(h2[42], mark(0, 0));
  EXPECT_EQ(h2[43], mark(1, 496));  // the first call's newest sample
}

// Because the count restarts with each call and 64 < 100, only position 0 of every call is kept.
// Ten calls store ten samples, newest call first, so call c lands at index 9 − c and index 10
// stays zero.
TEST_F(CaptureTest, MonoScale100InSmallPiecesKeepsFirstSampleOfEach) {
  set_scale(100);
  Piece piece(1, 64);
  for (int call = 0; call < 10; ++call) {
    for (uint32_t i = 0; i < 64; ++i)
      piece.main(0)[i] = mark(0, static_cast<uint32_t>(call * 64) + i);
    run(piece);
  }
  const auto h = history(0);
  for (int call = 0; call < 10; ++call)
    EXPECT_EQ(h[static_cast<std::size_t>(9 - call)], mark(0, static_cast<uint32_t>(call * 64)));
  EXPECT_EQ(h[10], 0.0f);
}

// The six histories are resized together on the first call, even when the input is all zeros.
TEST_F(CaptureTest, AllSixHistoriesHaveTheWindowLength) {
  Piece piece(2, 100);
  run(piece);
  for (std::size_t k = 0; k < trace_count; ++k) EXPECT_EQ(history_size(k), 4400u) << k;
}

// One clip case. stored_main is the expected newest value of history 0: the main sample after
// gain, where 1.1943216 is 0.3 times the +12 dB factor of about 3.981. A clip must set
// clip_countdown to 120; otherwise it stays 0.
struct ClipCase {
  const char* name;
  float gain_normalized;  // 0.5 is 0 dB, 1.0 is +12 dB
  float main;
  float aux;
  bool analyze;
  bool clips;
  float stored_main;
};

class ClipTest : public CaptureTest, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(ClipTest, MarksOnlyKeptSamplesAboveFullScale) {
  const ClipCase c = GetParam();
  plugin.params->free_gain.set_normalized(c.gain_normalized);
  // Jumping the smoother makes the new gain apply from the very first sample instead of ramping
  // toward it.
  plugin.params->free_gain.retarget_smoother(transport.sample_rate, true);
  set_flag(*plugin.analyze, c.analyze);
  Piece piece(1, 1);
  piece.main(0)[0] = c.main;
  piece.aux(2, 0)[0] = c.aux;
  run(piece);
  EXPECT_EQ(plugin.clip_countdown->load(), c.clips ? 120.0f : 0.0f);
  const float stored = history(0)[0];
  // NaN never compares equal, and EXPECT_NEAR on infinity computes inf − inf = NaN and fails, so
  // both get an exact check of their own.
  if (std::isnan(c.stored_main))
    EXPECT_TRUE(std::isnan(stored));
  else if (std::isinf(c.stored_main))
    EXPECT_EQ(stored, c.stored_main);
  else
    EXPECT_NEAR(stored, c.stored_main, 1e-5f);
}

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// Only a magnitude strictly above 1.0 marks a clip. NaN never does, infinity does, and an
// auxiliary sample can clip while main stores 0. In analyze mode nothing marks a clip, but the
// gain still applies.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClipTest,
    ::testing::Values(ClipCase{"plus12dB", 1.0f, 0.3f, 0.0f, false, true, 1.1943216f},
                      ClipCase{"exactlyOne", 0.5f, 1.0f, 0.0f, false, false, 1.0f},
                      ClipCase{"exactlyMinusOne", 0.5f, -1.0f, 0.0f, false, false, -1.0f},
                      ClipCase{"justAbove", 0.5f, -1.0001f, 0.0f, false, true, -1.0001f},
                      ClipCase{"nanMain", 0.5f, nan, 0.0f, false, false, nan},
                      ClipCase{"nanAux", 0.5f, 0.0f, nan, false, false, 0.0f},
                      ClipCase{"infMain", 0.5f, inf, 0.0f, false, true, inf},
                      ClipCase{"auxClips", 0.5f, 0.0f, 1.5f, false, true, 0.0f},
                      ClipCase{"analyzeNever", 1.0f, 0.3f, 0.0f, true, false, 1.1943216f}),
    [](const auto& info) { return std::string(info.param.name); });

// Each case puts one value on all five auxiliary ports. The expected stored value is 0 when the
// auxiliary equals main (−0.0 equals 0.0) and the auxiliary itself otherwise. NaN equals nothing,
// so a NaN auxiliary stays NaN, and any auxiliary passes through when main is NaN.
TEST_F(CaptureTest, AuxiliaryEqualToMainIsStoredAsZero) {
  struct Case {
    float main;
    float aux;
    float stored;  // NaN: expect NaN
  } cases[] = {{0.5f, 0.5f, 0.0f},  {-0.0f, 0.0f, 0.0f},    {0.0f, -0.0f, 0.0f},
               {nan, nan, nan},     {0.5f, nan, nan},       {nan, 0.25f, 0.25f},
               {0.25f, 0.5f, 0.5f}, {0.25f, -0.25f, -0.25f}};
  Piece piece(1, std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    piece.main(0)[i] = cases[i].main;
    for (std::size_t k = 1; k < trace_count; ++k) piece.aux(k, 0)[i] = cases[i].aux;
  }
  // Scale 1 keeps every sample, so the eight cases land in the last eight slots in reverse order.
  set_scale(1);
  run(piece);
  for (std::size_t k = 1; k < trace_count; ++k) {
    const auto h = history(k);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const float got = h[std::size(cases) - 1 - i];  // newest first
      if (std::isnan(cases[i].stored))
        EXPECT_TRUE(std::isnan(got)) << "port " << k << " case " << i;
      else
        EXPECT_EQ(got, cases[i].stored) << "port " << k << " case " << i;
    }
  }
}

// The expected lengths are whole kilohertz times whole milliseconds. For example, 44100 Hz gives
// 44, times 100 ms gives 4400; and 99.7 ms gives 44 × 99 = 4356. A rate below 1 kHz, zero,
// negative or NaN gives 0; a huge or infinite rate is capped at 1,000,000.
TEST_F(CaptureTest, HistoryLengthFromLengthAndRate) {
  struct Case {
    float length_ms;
    float sample_rate;
    std::size_t length;
  } cases[] = {
      {100.0f, 44100.0f, 4400},
      {1000.0f, 44100.0f, 44000},
      {99.7f, 44100.0f, 4356},
      {100.0f, 48000.0f, 4800},
      {100.0f, 88200.0f, 8800},
      {100.0f, 96000.0f, 9600},
      {100.0f, 999.0f, 0},
      {100.0f, 0.0f, 0},
      {100.0f, -48000.0f, 0},
      {100.0f, nan, 0},
      {1.0f, 1000.0f, 1},
      // An absurd rate is capped instead of allocating gigabytes on the audio thread.
      {100.0f, 1e9f, 1'000'000},
      {1000.0f, inf, 1'000'000},
  };
  // Each case runs one call on the same object, so every history must be resized from the previous
  // case's length.
  for (const auto& c : cases) {
    set_length(c.length_ms);
    transport.sample_rate = c.sample_rate;
    Piece piece(1, 4);
    piece.main(0)[0] = 0.5f;
    run(piece);
    for (std::size_t k = 0; k < trace_count; ++k)
      EXPECT_EQ(history_size(k), c.length) << c.length_ms << " ms at " << c.sample_rate;
  }
}

// At 1000 Hz, 1 ms is one slot. Ten samples fill 10 slots; lowering the length to 4 keeps the
// newest (9, 8, 7) behind the new sample 10. Raising it to 6 adds zeros at the old end, and
// pushing sample 11 in front leaves one of them.
TEST_F(CaptureTest, LowerLengthDropsOldestRaiseAppendsZeros) {
  set_scale(1);
  transport.sample_rate = 1000.0f;  // 1 sample per ms
  set_length(10.0f);
  Piece piece(1, 10);
  for (uint32_t i = 0; i < 10; ++i) piece.main(0)[i] = mark(0, i);
  run(piece);
  set_length(4.0f);
  Piece one(1, 1);
  one.main(0)[0] = mark(0, 10);
  run(one);
  EXPECT_EQ(history(0), (std::vector<float>{mark(0, 10), mark(0, 9), mark(0, 8), mark(0, 7)}));
  set_length(6.0f);
  one.main(0)[0] = mark(0, 11);
  run(one);
  EXPECT_EQ(history(0), (std::vector<float>{mark(0, 11), mark(0, 10), mark(0, 9), mark(0, 8),
                                            mark(0, 7), 0.0f}));
}

// One auxiliary port with zero frames stops the capture for every history, including main.
TEST_F(CaptureTest, EmptySlicesOrMissingPortsCaptureNothing) {
  Piece piece(2, 64);
  piece.main(0)[0] = 0.5f;
  piece.empty_aux(4);
  run(piece);
  for (std::size_t k = 0; k < trace_count; ++k) EXPECT_EQ(history_size(k), 0u);

  Piece full(2, 64);
  // Fewer than five auxiliary ports, or none at all: never read past the span.
  for (std::size_t given : {0u, 1u, 4u}) {
    // A span of 0, 1 or 4 auxiliary ports must be turned down without reading past its end.
    plugin.process_block(full.ports[0], full.aux_ports().first(given), transport);
    for (std::size_t k = 0; k < trace_count; ++k) EXPECT_EQ(history_size(k), 0u) << given;
  }
  // A zero-length piece and a port without a channel array.
  Piece none(2, 0);
  run(none);
  Piece nulls(2, 16);
  // A port whose channel-pointer array is null must also make the call capture nothing.
  nulls.ports[2].data = nullptr;
  run(nulls);
  for (std::size_t k = 0; k < trace_count; ++k) EXPECT_EQ(history_size(k), 0u);
}

// Port 3 declares one channel, so only channel 0's eight samples are stored. Slot 8 stays zero
// because channel 1 is skipped.
TEST_F(CaptureTest, ChannelsAreTheSmallestPort) {
  // A mono auxiliary port with a stereo main port: only channel 0 is captured.
  set_scale(1);
  Piece piece(2, 8);
  piece.ports[3].channels = 1;
  for (uint32_t i = 0; i < 8; ++i) {
    piece.main(0)[i] = mark(0, i);
    piece.main(1)[i] = mark(1, i);
  }
  transport.sample_rate = 1000.0f;
  set_length(100.0f);
  run(piece);
  const auto h = history(0);
  EXPECT_EQ(h[0], mark(0, 7));
  EXPECT_EQ(h[8], 0.0f);
}

// Emptying the histories from outside must not stall the capture. The next kept sample resizes all
// six back to 4400 and lands in front.
TEST_F(CaptureTest, EmptiedHistoriesRefillOnNextKeptSample) {
  Piece piece(1, 24);
  run(piece);
  for (const auto& h : plugin.histories()) {
    std::lock_guard<std::mutex> lock(h->mutex);
    h->value.clear();
  }
  Piece tiny(1, 1);
  tiny.main(0)[0] = 0.25f;
  run(tiny);
  const auto h = history(0);
  ASSERT_EQ(h.size(), 4400u);
  EXPECT_EQ(h[0], 0.25f);
  EXPECT_EQ(h[1], 0.0f);
}

// Retargeting with a jump, then again toward +12 dB without one, leaves 2400 steps: 50 ms at 48
// kHz. 4800 inputs at Scale 24 keep 200, so 200 steps are taken. Then 2200 inputs at Scale 1 use
// up the rest.
TEST_F(CaptureTest, SmootherStepsOncePerKeptSample) {
  transport.sample_rate = 48000.0f;
  auto& gain = plugin.params->free_gain;
  gain.retarget_smoother(48000.0f, true);
  gain.set_normalized(1.0f);
  gain.retarget_smoother(48000.0f, false);
  ASSERT_EQ(gain.smoothed().steps_left(), 2400);
  // 4800 input samples at Scale 24: 200 kept, so 200 steps taken.
  Piece piece(1, 4800);
  run(piece);
  EXPECT_EQ(gain.smoothed().steps_left(), 2200);
  set_scale(1);
  Piece more(1, 2200);
  for (auto& v : more.main(0)) v = 0.25f;
  run(more);
  EXPECT_EQ(gain.smoothed().steps_left(), 0);
  EXPECT_EQ(history(0)[0], 0.25f * gain.value());  // exactly the target at the last step
}

// The expected counts say that Scale 1 captures both channels in full (16 samples) while Scale 2
// and 24 capture only channel 0's eight. Within a channel, no sample is skipped in either case.
TEST_F(CaptureTest, AnalyzeModeKeepsWholeChannels) {
  set_flag(*plugin.analyze, true);
  transport.sample_rate = 1000.0f;
  set_length(1000.0f);
  struct Case {
    int32_t scale;
    std::size_t stereo_kept;  // channels captured in full, 8 samples each
  } cases[] = {{1, 16}, {2, 8}, {24, 8}};
  for (const auto& c : cases) {
    set_scale(c.scale);
    // The histories are emptied before each case so that earlier cases' samples cannot satisfy the
    // checks.
    for (const auto& h : plugin.histories()) h->value.clear();
    Piece piece(2, 8);
    for (uint32_t ch = 0; ch < 2; ++ch)
      for (uint32_t i = 0; i < 8; ++i) piece.main(ch)[i] = mark(ch, i);
    run(piece);
    const auto h = history(0);
    ASSERT_EQ(h.size(), 1000u);
    // The newest sample is the last one of the last captured channel.
    EXPECT_EQ(h[0], c.stereo_kept == 16 ? mark(1, 7) : mark(0, 7)) << c.scale;
    EXPECT_EQ(h[c.stereo_kept - 1], mark(0, 0)) << c.scale;
    EXPECT_EQ(h[c.stereo_kept], 0.0f) << c.scale;
  }
}

// 1000 ms at 48 kHz is 48000 slots, and the reserve must leave room for at least one more.
// Fourteen calls of 4096 samples (57344) fill the window, yet the capacity must stay as reserved.
TEST_F(CaptureTest, ReserveMakesRoomForTheLongestLength) {
  plugin.reserve_histories(48000.0f);
  for (const auto& h : plugin.histories()) EXPECT_GE(h->value.capacity(), 48001u);
  // Filling the longest window at that rate does not grow the buffers any further.
  const std::size_t cap = plugin.history_in->value.capacity();
  set_length(1000.0f);
  set_scale(1);
  transport.sample_rate = 48000.0f;
  Piece piece(1, 4096);
  for (int i = 0; i < 14; ++i) run(piece);
  EXPECT_EQ(history_size(0), 48000u);
  EXPECT_EQ(plugin.history_in->value.capacity(), cap);
  // An absurd rate reserves no more than the cap.
  plugin.reserve_histories(1e12f);
  // Reserving for 10¹² Hz must stop at the 1,000,000 cap plus one.
  EXPECT_LE(plugin.history_in->value.capacity(), 1'000'001u);
}

}  // namespace
}  // namespace tw::core::testing
