// The test host itself against known-good modules (zam-plugins' ZamComp, which has a side-chain
// input), so that a failure elsewhere points at the plug-in and not at the host.
#include <filesystem>

#include "module_fixture.h"

namespace tw::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Fixed install paths; each test skips itself when its file is absent.
constexpr const char* zam_clap = "/usr/lib/clap/ZamComp.clap";
constexpr const char* zam_vst3 = "/usr/lib/vst3/ZamComp.vst3";

// The sanitizers' type checks cannot follow calls into a foreign module built without them.
#if defined(__SANITIZE_ADDRESS__)
#define SKIP_UNDER_SANITIZERS() GTEST_SKIP() << "foreign module under the sanitizers"
#else
// Expands to a no-op expression, so the macro call still forms a statement.
#define SKIP_UNDER_SANITIZERS() (void)0
#endif

TEST(HostSelfCheck, ClapHostDrivesZamComp) {
  SKIP_UNDER_SANITIZERS();
  if (!std::filesystem::exists(zam_clap)) GTEST_SKIP() << "zam-plugins not installed";
  host::ClapModule m(zam_clap);
  ASSERT_TRUE(m.ok()) << m.error();
  const auto* f = m.factory();
  ASSERT_NE(f, nullptr);
  ASSERT_GE(f->get_plugin_count(f), 1u);
  const auto* d = f->get_plugin_descriptor(f, 0);
  host::ClapHost h;
  host::ClapPlugin p(f->create_plugin(f, h.host(), d->id));
  ASSERT_TRUE(p.init_ok());
  const auto* ports = p.ports();
  ASSERT_NE(ports, nullptr);
  // The first input port is taken as the main bus; any further input ports are handed to the
  // processor as `ins - 1` extra inputs.
  const uint32_t ins = ports->count(p.get(), true);
  ASSERT_GE(ins, 1u);
  clap_audio_port_info info{};
  ASSERT_TRUE(ports->get(p.get(), 0, true, &info));
  ASSERT_TRUE(p.activate(48000, 512));
  // The processor's main bus width comes from the plug-in's own port record, not a fixed channel
  // count.
  host::ClapProcessor proc(info.channel_count, ins - 1, 512);
  // Only input 0 gets a constant 0.25 signal; the other inputs are left as the processor set them
  // up.
  for (auto& ch : proc.input(0)) std::fill(ch.begin(), ch.end(), 0.25f);
  const auto s = proc.run(p.get(), 512);
  EXPECT_NE(s, CLAP_PROCESS_ERROR);
  // The state round trip is checked only when the extension exists; a save that returns nothing
  // then fails the test.
  if (p.state()) {  // this build of ZamComp may offer no clap.state
    const auto saved = p.save();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(p.load(*saved));
  }
  EXPECT_FALSE(p.param_ids().empty());
  double v = 0;
  // The first parameter id must yield a value, which confirms the host's parameter list matches
  // the plug-in's.
  EXPECT_TRUE(p.params()->get_value(p.get(), p.param_ids()[0], &v));
}

TEST(HostSelfCheck, Vst3HostDrivesZamComp) {
  SKIP_UNDER_SANITIZERS();
  if (!std::filesystem::exists(zam_vst3)) GTEST_SKIP() << "zam-plugins not installed";
  host::Vst3Module m(zam_vst3);
  ASSERT_TRUE(m.ok()) << m.error();
  PClassInfo ci{};
  int32 audio_class = -1;
  // The loop stops at the first audio-effect class, so `ci` still holds that class's record and
  // its `cid` is what creates the instance below.
  for (int32 i = 0; i < m.factory()->countClasses(); ++i)
    if (m.factory()->getClassInfo(i, &ci) == kResultOk &&
        std::strcmp(ci.category, kVstAudioEffectClass) == 0) {
      audio_class = i;
      break;
    }
  ASSERT_GE(audio_class, 0);
  host::Vst3Plugin p(m.factory(), ci.cid);
  ASSERT_NE(p.component, nullptr);
  ASSERT_NE(p.processor, nullptr);
  const int32 ins = p.component->getBusCount(kAudio, kInput);
  ASSERT_GE(ins, 1);
  BusInfo bus{};
  ASSERT_EQ(p.component->getBusInfo(kAudio, kInput, 0, bus), kResultOk);
  // Every input bus, side-chains included, is activated before processing is set up.
  for (int32 i = 0; i < ins; ++i) p.component->activateBus(kAudio, kInput, i, true);
  p.component->activateBus(kAudio, kOutput, 0, true);
  ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
  // The order is setupProcessing, then setActive(true), then setProcessing(true); teardown undoes
  // them in reverse before the state round trip.
  ASSERT_EQ(p.processor->setupProcessing(setup), kResultOk);
  ASSERT_EQ(p.component->setActive(true), kResultOk);
  p.processor->setProcessing(true);
  host::Vst3Processor proc(bus.channelCount, ins - 1, 512);
  proc.context = host::make_vst3_context(0.0, 120.0, 48000.0, true);
  EXPECT_EQ(proc.run(p.processor, 512), kResultOk);
  p.processor->setProcessing(false);
  p.component->setActive(false);
  host::Vst3MemoryStream s;
  EXPECT_EQ(p.component->getState(&s), kResultOk);
  // The stream is rewound so `setState` reads the bytes `getState` just wrote.
  s.pos = 0;
  EXPECT_EQ(p.component->setState(&s), kResultOk);
}

}  // namespace
}  // namespace tw::test
