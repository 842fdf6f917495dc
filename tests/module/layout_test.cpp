// Buses, arrangements and ports of both standards, and choosing the mono layout.
#include <pluginterfaces/vst/vstspeaker.h>

#include "module_fixture.h"

namespace tw::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// The plug-in writes into this record through a pointer to it, so the field order and field types
// must stay exactly as they are. If they drift, every field after the mismatch reads shifted
// bytes.
struct AudioPortsConfig {  // the clap.audio-ports-config record, as the CLAP ABI lays it out
  clap_id id;
  char name[CLAP_NAME_SIZE];
  uint32_t input_port_count;
  uint32_t output_port_count;
  bool has_main_input;
  uint32_t main_input_channel_count;
  const char* main_input_port_type;
  bool has_main_output;
  uint32_t main_output_channel_count;
  const char* main_output_port_type;
};
struct AudioPortsConfigExt {
  uint32_t (*count)(const clap_plugin*);
  bool (*get)(const clap_plugin*, uint32_t, AudioPortsConfig*);
  bool (*select)(const clap_plugin*, clap_id);
};

// Expects six stereo audio inputs (the main one plus five side-chains), one stereo output and no
// event buses.
TEST_F(Vst3Fixture, BusCountsAndInfos) {
  IComponent* c = plugin->component;
  EXPECT_EQ(c->getBusCount(kAudio, kInput), 6);
  EXPECT_EQ(c->getBusCount(kAudio, kOutput), 1);
  EXPECT_EQ(c->getBusCount(kEvent, kInput), 0);
  EXPECT_EQ(c->getBusCount(kEvent, kOutput), 0);

  struct Case {
    BusDirection dir;
    int32 index;
    const char* name;
    BusType type;
  } cases[] = {{kInput, 0, "Input", kMain},
               {kInput, 1, "Sidechain Input 1", kAux},
               {kInput, 5, "Sidechain Input 5", kAux},
               {kOutput, 0, "Output", kMain}};
  for (const auto& k : cases) {
    BusInfo info;
    // The 0x5A fill means any field that getBusInfo leaves unwritten fails the checks below,
    // instead of passing by chance on zeroed memory.
    std::memset(static_cast<void*>(&info), 0x5A, sizeof info);
    ASSERT_EQ(c->getBusInfo(kAudio, k.dir, k.index, info), kResultOk) << k.name;
    EXPECT_EQ(info.mediaType, kAudio);
    EXPECT_EQ(info.direction, k.dir);
    EXPECT_EQ(info.channelCount, 2);
    EXPECT_EQ(host::to_utf8(info.name), k.name);
    // strlen + 1 is one past the terminator. For "Input" (5 characters) this reads name[6], so the
    // name buffer must be zeroed past the text, not merely terminated.
    EXPECT_EQ(info.name[std::strlen(k.name) + 1], 0);  // cleared beyond the text
    EXPECT_EQ(info.busType, k.type);
    EXPECT_EQ(info.flags, static_cast<uint32>(BusInfo::kDefaultActive));
  }
  BusInfo info{};
  // An index past the last bus, the event media type and a direction value of 2 (neither kInput
  // nor kOutput) all give kInvalidArgument, not kResultFalse.
  EXPECT_EQ(c->getBusInfo(kAudio, kInput, 6, info), kInvalidArgument);
  EXPECT_EQ(c->getBusInfo(kAudio, kOutput, 1, info), kInvalidArgument);
  EXPECT_EQ(c->getBusInfo(kEvent, kInput, 0, info), kInvalidArgument);
  EXPECT_EQ(c->getBusInfo(kAudio, 2, 0, info), kInvalidArgument);

  SpeakerArrangement arr = 0;
  for (int32 i = 0; i < 6; ++i) {
    ASSERT_EQ(plugin->processor->getBusArrangement(kInput, i, arr), kResultOk);
    EXPECT_EQ(arr, 0x3u);
  }
  ASSERT_EQ(plugin->processor->getBusArrangement(kOutput, 0, arr), kResultOk);
  EXPECT_EQ(arr, 0x3u);
  EXPECT_EQ(plugin->processor->getBusArrangement(kInput, 6, arr), kInvalidArgument);
  EXPECT_EQ(plugin->processor->getBusArrangement(kOutput, 1, arr), kInvalidArgument);
  EXPECT_EQ(plugin->processor->getBusArrangement(2, 0, arr), kInvalidArgument);

  // Deactivating side-chain 3 is accepted but changes nothing that getBusInfo reports: its flags
  // still read kDefaultActive.
  EXPECT_EQ(c->activateBus(kAudio, kInput, 3, false), kResultOk);
  ASSERT_EQ(c->getBusInfo(kAudio, kInput, 3, info), kResultOk);
  EXPECT_EQ(info.flags, static_cast<uint32>(BusInfo::kDefaultActive));
  EXPECT_EQ(c->activateBus(kAudio, kInput, 6, true), kInvalidArgument);
  EXPECT_EQ(c->activateBus(kEvent, kInput, 0, true), kInvalidArgument);
  EXPECT_EQ(c->activateBus(kAudio, 3, 0, true), kInvalidArgument);

  // RoutingInfo is {mediaType, busIndex, channel}. Channel 1 of main input bus 0 maps to channel 1
  // of bus 0. Asking about side-chain bus 2 gives kResultFalse rather than an error.
  RoutingInfo in{kAudio, 0, 1};
  RoutingInfo out{};
  ASSERT_EQ(c->getRoutingInfo(in, out), kResultOk);
  EXPECT_EQ(out.mediaType, kAudio);
  EXPECT_EQ(out.busIndex, 0);
  EXPECT_EQ(out.channel, 1);
  RoutingInfo side{kAudio, 2, 0};
  EXPECT_EQ(c->getRoutingInfo(side, out), kResultFalse);
}

// Only six inputs plus one output, all mono or all stereo, are accepted. A rejected call keeps the
// previous layout. The cases run in order on one instance, so "after" for each rejected case is
// stereo, left by "other speaker pairs".
TEST_F(Vst3Fixture, SetBusArrangementsAcceptanceTable) {
  constexpr SpeakerArrangement st = SpeakerArr::kStereo;
  constexpr SpeakerArrangement m = SpeakerArr::kMono;
  constexpr SpeakerArrangement other_one = kSpeakerC;                // any single speaker is mono
  constexpr SpeakerArrangement other_two = kSpeakerLs | kSpeakerRs;  // any two speakers are stereo
  struct Case {
    const char* name;
    std::vector<SpeakerArrangement> ins;
    std::vector<SpeakerArrangement> outs;
    tresult result;
    SpeakerArrangement after;  // the main output's arrangement afterwards
  } cases[] = {
      {"all mono", {m, m, m, m, m, m}, {m}, kResultOk, m},
      {"back to stereo", {st, st, st, st, st, st}, {st}, kResultOk, st},
      {"other single speakers", {other_one, m, other_one, m, m, m}, {other_one}, kResultOk, m},
      {"other speaker pairs", {other_two, st, st, other_two, st, st}, {other_two}, kResultOk, st},
      {"stereo in, mono out", {st, st, st, st, st, st}, {m}, kResultFalse, st},
      {"last side-chain differs", {st, st, st, st, st, m}, {st}, kResultFalse, st},
      {"first side-chain differs", {st, m, st, st, st, st}, {st}, kResultFalse, st},
      {"main input differs", {m, st, st, st, st, st}, {st}, kResultFalse, st},
      {"five inputs", {st, st, st, st, st}, {st}, kResultFalse, st},
      {"seven inputs", {st, st, st, st, st, st, st}, {st}, kResultFalse, st},
      {"no outputs", {st, st, st, st, st, st}, {}, kResultFalse, st},
      {"two outputs", {st, st, st, st, st, st}, {st, st}, kResultFalse, st},
  };
  // State carries from one case to the next: nothing resets the instance between them.
  for (auto& k : cases) {
    SpeakerArrangement dummy = 0;
    // data() of an empty vector may be null. The dummy gives a non-null pointer with a count of 0,
    // so "no outputs" is rejected by the count rule, not by the null checks at 135 and 136.
    SpeakerArrangement* ins = k.ins.empty() ? &dummy : k.ins.data();
    SpeakerArrangement* outs = k.outs.empty() ? &dummy : k.outs.data();
    EXPECT_EQ(plugin->processor->setBusArrangements(ins, static_cast<int32>(k.ins.size()), outs,
                                                    static_cast<int32>(k.outs.size())),
              k.result)
        << k.name;
    SpeakerArrangement arr = 0;
    plugin->processor->getBusArrangement(kOutput, 0, arr);
    // For "other single speakers" the stored arrangement reads back as kMono, not kSpeakerC: any
    // one-speaker input is normalised to mono.
    EXPECT_EQ(arr, k.after) << k.name;
    for (int32 i = 0; i < 6; ++i) {
      plugin->processor->getBusArrangement(kInput, i, arr);
      EXPECT_EQ(arr, k.after) << k.name << " input " << i;
    }
  }
  SpeakerArrangement a[6] = {st, st, st, st, st, st};
  // A null array with a non-zero count, or a negative count, is a malformed call and gives
  // kInvalidArgument. A well-formed but unsupported layout gives kResultFalse.
  EXPECT_EQ(plugin->processor->setBusArrangements(nullptr, 6, a, 1), kInvalidArgument);
  EXPECT_EQ(plugin->processor->setBusArrangements(a, 6, nullptr, 1), kInvalidArgument);
  EXPECT_EQ(plugin->processor->setBusArrangements(a, -1, a, 1), kInvalidArgument);
  EXPECT_EQ(plugin->processor->setBusArrangements(a, 6, a, -1), kInvalidArgument);

  // Mono reaches the bus infos too.
  SpeakerArrangement mono[6] = {m, m, m, m, m, m};
  SpeakerArrangement mono_out[1] = {m};
  // The table left the plug-in in stereo, so this accepted mono call is what makes side-chain 4
  // report one channel below.
  ASSERT_EQ(plugin->processor->setBusArrangements(mono, 6, mono_out, 1), kResultOk);
  BusInfo info{};
  ASSERT_EQ(plugin->component->getBusInfo(kAudio, kInput, 4, info), kResultOk);
  EXPECT_EQ(info.channelCount, 1);
}

// The CLAP ports mirror the VST3 buses: input ids 0 to 5 follow the index, and the output takes id
// 6.
TEST_F(ClapFixture, AudioPorts) {
  const clap_plugin* p = plugin->get();
  const auto* ports = plugin->ports();
  ASSERT_NE(ports, nullptr);
  EXPECT_EQ(ports->count(p, true), 6u);
  EXPECT_EQ(ports->count(p, false), 1u);
  // A null plug-in pointer yields a count of 0 rather than a failure.
  EXPECT_EQ(ports->count(nullptr, true), 0u);

  struct Case {
    uint32_t index;
    bool input;
    clap_id id;
    const char* name;
    uint32_t flags;
    clap_id pair;
  } cases[] = {{0, true, 0, "Input", CLAP_AUDIO_PORT_IS_MAIN, 6},
               {1, true, 1, "Sidechain Input 1", 0, CLAP_INVALID_ID},
               {5, true, 5, "Sidechain Input 5", 0, CLAP_INVALID_ID},
               {0, false, 6, "Output", CLAP_AUDIO_PORT_IS_MAIN, 0}};
  // The main input (id 0) is paired in place with the output (id 6) and the output is paired back
  // with 0. The side-chains have no pair.
  for (const auto& k : cases) {
    clap_audio_port_info info;
    std::memset(static_cast<void*>(&info), 0x5A, sizeof info);
    ASSERT_TRUE(ports->get(p, k.index, k.input, &info)) << k.name;
    EXPECT_EQ(info.id, k.id) << k.name;
    EXPECT_STREQ(info.name, k.name);
    EXPECT_EQ(info.flags, k.flags) << k.name;
    EXPECT_EQ(info.channel_count, 2u) << k.name;
    EXPECT_STREQ(info.port_type, "stereo");
    EXPECT_EQ(info.in_place_pair, k.pair) << k.name;
  }
  clap_audio_port_info info;
  std::memset(static_cast<void*>(&info), 0x5A, sizeof info);
  // Index 6 is past the inputs and index 1 is past the single output.
  EXPECT_FALSE(ports->get(p, 6, true, &info));
  EXPECT_FALSE(ports->get(p, 1, false, &info));
  // A failed get leaves the record untouched, so the fill byte is still there.
  EXPECT_EQ(reinterpret_cast<unsigned char*>(&info)[0], 0x5A);  // nothing written
  EXPECT_FALSE(ports->get(p, 0, true, nullptr));
  EXPECT_FALSE(ports->get(nullptr, 0, true, &info));
}

TEST_F(ClapFixture, AudioPortConfigurations) {
  const clap_plugin* p = plugin->get();
  const auto* cfg = plugin->ext<AudioPortsConfigExt>("clap.audio-ports-config");
  ASSERT_NE(cfg, nullptr);
  // Two configurations: stereo and mono, each with the side-chains.
  EXPECT_EQ(cfg->count(p), 2u);
  EXPECT_EQ(cfg->count(nullptr), 0u);

  struct Case {
    uint32_t index;
    const char* name;
    uint32_t channels;
    const char* type;
  } cases[] = {{0, "Stereo with sidechain", 2, "stereo"}, {1, "Mono with sidechain", 1, "mono"}};
  // Each configuration's id equals its index, and both keep six inputs and one output. Only the
  // main channel count and the type string differ.
  for (const auto& k : cases) {
    AudioPortsConfig c;
    std::memset(static_cast<void*>(&c), 0x5A, sizeof c);
    ASSERT_TRUE(cfg->get(p, k.index, &c));
    EXPECT_EQ(c.id, k.index);
    EXPECT_STREQ(c.name, k.name);
    EXPECT_EQ(c.input_port_count, 6u);
    EXPECT_EQ(c.output_port_count, 1u);
    EXPECT_TRUE(c.has_main_input);
    EXPECT_EQ(c.main_input_channel_count, k.channels);
    EXPECT_STREQ(c.main_input_port_type, k.type);
    EXPECT_TRUE(c.has_main_output);
    EXPECT_EQ(c.main_output_channel_count, k.channels);
    EXPECT_STREQ(c.main_output_port_type, k.type);
  }
  AudioPortsConfig c{};
  // Index 2 is past the end, and select with id 2 names no configuration.
  EXPECT_FALSE(cfg->get(p, 2, &c));
  EXPECT_FALSE(cfg->get(p, 0, nullptr));
  EXPECT_FALSE(cfg->select(p, 2));
  EXPECT_FALSE(cfg->select(nullptr, 0));

  // Selecting mono changes what the ports report; selecting 0 brings stereo back.
  const auto* ports = plugin->ports();
  clap_audio_port_info info{};
  // Selecting id 1 switches every input and the output to one channel. Selecting 0 afterwards
  // restores stereo, checked here on side-chain 3.
  ASSERT_TRUE(cfg->select(p, 1));
  for (uint32_t i = 0; i < 6; ++i) {
    ASSERT_TRUE(ports->get(p, i, true, &info));
    EXPECT_EQ(info.channel_count, 1u);
    EXPECT_STREQ(info.port_type, "mono");
  }
  ASSERT_TRUE(ports->get(p, 0, false, &info));
  EXPECT_EQ(info.channel_count, 1u);
  ASSERT_TRUE(cfg->select(p, 0));
  ASSERT_TRUE(ports->get(p, 3, true, &info));
  EXPECT_EQ(info.channel_count, 2u);
  EXPECT_STREQ(info.port_type, "stereo");
}

}  // namespace
}  // namespace tw::test
