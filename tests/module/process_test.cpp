// Processing through both standards: pass-through audio, results, parameter changes inside a
// block, side-chains the host leaves empty, oversized blocks and calls before activation.
#include <cmath>

#include "module_fixture.h"

namespace tw::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Block size used both when activating and when sizing most processors, so these blocks match what
// the plug-in was told to expect.
constexpr uint32_t kFrames = 512;

// Writes a different sine into every channel of every port: port p scales time by p+1 and channel
// ch adds a phase offset of ch*7. For example, port 1, channel 1, frame 10 gets
// sin(0.01*(10*2+7))*0.8 = sin(0.27)*0.8. Because no two channels hold the same signal, a
// pass-through check can tell when a plug-in has swapped ports or channels. Every channel must
// hold at least `frames` samples.
void fill_signals(std::vector<std::vector<std::vector<float>>*> ports, uint32_t frames) {
  for (std::size_t p = 0; p < ports.size(); ++p)
    for (std::size_t ch = 0; ch < ports[p]->size(); ++ch)
      for (uint32_t i = 0; i < frames; ++i)
        (*ports[p])[ch][i] = std::sin(0.01f * static_cast<float>(i * (p + 1) + ch * 7)) * 0.8f;
}

// Fills input ports 0 through ports-1. The tests pass 6, one more than the processor's second
// constructor argument.
void fill_clap(host::ClapProcessor& proc, uint32_t ports, uint32_t frames) {
  std::vector<std::vector<std::vector<float>>*> v;
  for (uint32_t p = 0; p < ports; ++p) v.push_back(&proc.input(p));
  fill_signals(v, frames);
}

// The VST3 counterpart of fill_clap, filling buses 0 through buses-1.
void fill_vst3(host::Vst3Processor& proc, uint32_t buses, uint32_t frames) {
  std::vector<std::vector<std::vector<float>>*> v;
  for (uint32_t p = 0; p < buses; ++p) v.push_back(&proc.input(p));
  fill_signals(v, frames);
}

TEST_F(ClapFixture, ProcessBeforeActivationIsRefused) {
  host::ClapProcessor proc(2, 5, kFrames);
  fill_clap(proc, 6, kFrames);
  // Sentinel value: if it is still there after the refused run, the plug-in wrote nothing into the
  // output.
  proc.output()[0][0] = 42.0f;
  EXPECT_EQ(proc.run(plugin->get(), kFrames), CLAP_PROCESS_ERROR);
  EXPECT_EQ(proc.output()[0][0], 42.0f);
  // A call with no process structure at all must also be refused, not dereferenced.
  EXPECT_EQ(plugin->get()->process(plugin->get(), nullptr), CLAP_PROCESS_ERROR);

  ASSERT_TRUE(plugin->activate(48000, kFrames));
  plugin->deactivate();
  // Deactivating brings back the refusal, so process is accepted only between activate and
  // deactivate.
  EXPECT_EQ(proc.run(plugin->get(), kFrames), CLAP_PROCESS_ERROR);
}

TEST_F(ClapFixture, PassesAudioThroughWithSidechainsAndTransport) {
  ASSERT_TRUE(plugin->activate(48000, kFrames));
  // The processor's capacity of 4096 frames is above the kFrames announced at activation, which
  // the "more frames than announced" case needs.
  host::ClapProcessor proc(2, 5, 4096);
  struct Case {
    const char* name;
    uint32_t frames;
    bool in_place;
    bool transport;
    bool empty_sidechain;
  } cases[] = {{"separate buffers", kFrames, false, true, false},
               {"in place", kFrames, true, true, false},
               {"no transport", 100, false, false, false},
               {"side-chain without buffers", kFrames, false, true, true},
               {"more frames than announced", 4096, false, true, false},
               {"empty block", 0, false, true, false}};
  // Song position in beats, advanced after each case. At 120 BPM there are two beats per second,
  // so a 512-frame block adds 512/48000*2 ≈ 0.0213 beats.
  double beats = 0;
  for (const auto& k : cases) {
    fill_clap(proc, 6, k.frames);
    // A copy taken before the run, because an in-place run overwrites input(0) with the output.
    const auto expected = proc.input(0);
    // Outputs are pre-filled with 9.0, so a case where the plug-in leaves them unwritten fails the
    // comparison.
    for (auto& ch : proc.output()) std::fill(ch.begin(), ch.end(), 9.0f);
    // A channel count of 0 on input index 3 presents that side-chain with no buffers.
    proc.input_channel_counts[3] = k.empty_sidechain ? 0 : 2;
    if (k.transport)
      proc.transport = host::make_clap_transport(beats, 120.0, true);
    else
      proc.transport.reset();
    beats += k.frames / 48000.0 * 2.0;
    ASSERT_EQ(proc.run(plugin->get(), k.frames, k.in_place), CLAP_PROCESS_CONTINUE) << k.name;
    for (uint32_t ch = 0; ch < 2; ++ch) {
      // In place, the result lands in input(0)'s own buffers, so that is where it is read from.
      const auto& out = k.in_place ? proc.input(0)[ch] : proc.output()[ch];
      for (uint32_t i = 0; i < k.frames; ++i)
        ASSERT_EQ(out[i], expected[ch][i]) << k.name << " ch " << ch << " i " << i;
    }
  }
}

// Events sit at offsets 0, 100, 200, 300 and 511 of a 512-frame block. The ones that end up in the
// final state show that events anywhere in the block, including its last frame, are applied.
TEST_F(ClapFixture, ParameterEventsInsideABlock) {
  ASSERT_TRUE(plugin->activate(44100, kFrames));
  host::ClapProcessor proc(2, 5, kFrames);
  fill_clap(proc, 6, kFrames);
  proc.in_events.add_param_value(0, id_gain, 1.0);
  proc.in_events.add_param_value(100, id_scale, 9.0);
  proc.in_events.add_transport(200, host::make_clap_transport(1.0, 90.0, true));
  proc.in_events.add_param_mod(300, id_length, 0.25);
  proc.in_events.add_param_value(511, id_timing, 1.0);
  proc.in_events.add_param_value(600, id_scale, 3.0);  // past the block: applied at its end
  ASSERT_EQ(proc.run(plugin->get(), kFrames), CLAP_PROCESS_CONTINUE);
  EXPECT_DOUBLE_EQ(*plugin->value(id_gain), 1.0);
  EXPECT_EQ(plugin->value_text(id_scale, *plugin->value(id_scale)), "4 Skip");
  EXPECT_EQ(plugin->value_text(id_timing, *plugin->value(id_timing)), "Bar");
  // Modulation moves the value the audio thread sees, not the one hosts and projects keep.
  EXPECT_NEAR(*plugin->value(id_length), 0.46634033, 1e-6);
  const auto saved = plugin->save();
  ASSERT_TRUE(saved);
  // The saved "scrollspeed" keeps its base value of 100.0 even though the modulation event at
  // offset 300 moved what value() reports.
  EXPECT_NE(text_of(*saved).find(R"("scrollspeed":{"f32":100.0})"), std::string::npos);
  // Channel 1 still equals its input after the gain event at offset 0.
  for (uint32_t i = 0; i < kFrames; ++i) ASSERT_EQ(proc.output()[1][i], proc.input(0)[1][i]);
}

TEST_F(ClapFixture, MonoLayoutProcessesOneChannel) {
  struct Cfg {
    // Cfg's members must follow the extension structure's field order, because the pointer
    // returned by ext is read through this layout.
    uint32_t (*count)(const clap_plugin*);
    bool (*get)(const clap_plugin*, uint32_t, void*);
    bool (*select)(const clap_plugin*, clap_id);
  };
  // Selects configuration id 1 before activating; the processor below then has one main channel.
  ASSERT_TRUE(plugin->ext<Cfg>("clap.audio-ports-config")->select(plugin->get(), 1));
  ASSERT_TRUE(plugin->activate(48000, 256));
  host::ClapProcessor proc(1, 5, 256);
  fill_clap(proc, 6, 256);
  ASSERT_EQ(proc.run(plugin->get(), 256), CLAP_PROCESS_CONTINUE);
  for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(proc.output()[0][i], proc.input(0)[0][i]);
}

TEST_F(Vst3Fixture, ProcessBeforeActivationIsRefused) {
  host::Vst3Processor proc(2, 5, kFrames);
  proc.output()[0][0] = 42.0f;
  // VST3 reports the refusal as kNotInitialized, and the output sentinel must survive it.
  EXPECT_EQ(proc.run(plugin->processor, kFrames), kNotInitialized);
  EXPECT_EQ(proc.output()[0][0], 42.0f);
}

TEST_F(Vst3Fixture, PassesAudioThroughWithSidechainsAndContext) {
  ASSERT_TRUE(plugin->activate(48000, kFrames));
  host::Vst3Processor proc(2, 5, 4096);
  struct Case {
    const char* name;
    // int32 rather than uint32_t, matching the VST3 sample count, so it is cast where fill_vst3
    // needs it.
    int32 frames;
    bool in_place;
    bool context;
    bool empty_sidechain;
  } cases[] = {{"separate buffers", kFrames, false, true, false},
               {"in place", kFrames, true, true, false},
               {"no context", 64, false, false, false},
               {"side-chain with no buffers", kFrames, false, true, true},
               {"more frames than announced", 4096, false, true, false},
               {"parameter flush, no audio", 0, false, true, false}};
  double beats = 0;
  for (const auto& k : cases) {
    fill_vst3(proc, 6, static_cast<uint32_t>(k.frames));
    const auto expected = proc.input(0);
    for (auto& ch : proc.output()) std::fill(ch.begin(), ch.end(), 9.0f);
    // The empty side-chain here is input index 5, not 3 as in the CLAP test.
    proc.input_channel_counts[5] = k.empty_sidechain ? 0 : 2;
    if (k.context)
      proc.context = host::make_vst3_context(beats, 120.0, 48000.0, true);
    else
      proc.context.reset();
    beats += k.frames / 48000.0 * 2.0;
    ASSERT_EQ(proc.run(plugin->processor, k.frames, k.in_place), kResultOk) << k.name;
    for (uint32_t ch = 0; ch < 2; ++ch) {
      const auto& out = k.in_place ? proc.input(0)[ch] : proc.output()[ch];
      for (int32 i = 0; i < k.frames; ++i)
        ASSERT_EQ(out[static_cast<std::size_t>(i)], expected[ch][static_cast<std::size_t>(i)])
            << k.name;
    }
  }
}

TEST_F(Vst3Fixture, ParameterQueuesInsideABlock) {
  ASSERT_TRUE(plugin->activate(48000, kFrames));
  host::Vst3Processor proc(2, 5, kFrames);
  // Two points for id_scale at offsets 0 and 256; the later one decides the final value.
  proc.changes.add(id_scale, 0, 0.0);
  proc.changes.add(id_scale, 256, 6.0 / 99);
  proc.changes.add(id_gain, 128, 1.0);
  proc.changes.add(id_timing, 511, 1.0);
  // The run must still succeed, so an id the plug-in does not know does not fail the block.
  proc.changes.add(4242, 10, 1.0);  // unknown ids are ignored
  ASSERT_EQ(proc.run(plugin->processor, kFrames), kResultOk);
  // Values are read back through the controller, so this checks that changes made on the processor
  // reach the controller.
  IEditController* c = plugin->controller;
  EXPECT_EQ(plugin->value_text(id_scale, c->getParamNormalized(id_scale)), "7");
  EXPECT_EQ(plugin->value_text(id_gain, c->getParamNormalized(id_gain)), "12.00");
  EXPECT_EQ(plugin->value_text(id_timing, c->getParamNormalized(id_timing)), "Bar");
}

TEST_F(Vst3Fixture, RefusesDoublePrecisionProcessing) {
  // A 64-bit setup is refused outright.
  ProcessSetup setup{kRealtime, kSample64, 512, 48000.0};
  EXPECT_EQ(plugin->processor->setupProcessing(setup), kResultFalse);
  ASSERT_TRUE(plugin->activate(48000, 512));
  // Zero-initialised apart from the sample size and count, with no buffers. Even after a valid
  // 32-bit activation, 64-bit processing is refused as an invalid argument.
  ProcessData d{};
  d.symbolicSampleSize = kSample64;
  d.numSamples = 16;
  EXPECT_EQ(plugin->processor->process(d), kInvalidArgument);
}

}  // namespace
}  // namespace tw::test
