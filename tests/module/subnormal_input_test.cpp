// Subnormal input samples through both wrappers' process calls: the capture reads them as the
// numbers they are. Hosts cannot see the histories, so the wrappers run in-process here over
// the real plug-in, with its editor state marked open and "Input Gain" at +12 dB, where a
// subnormal sample times the gain is a normal number.
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <mutex>

#include "core/plugin_binding.h"
#include "framework/clap/clap_instance.h"
#include "framework/vst3/vst3_instance.h"
#include "hostlib/clap_host.h"
#include "hostlib/vst3_host.h"

namespace tw::test {
namespace {

constexpr float rate = 48000.0f;
constexpr float main_sample = 0.5f * FLT_MIN;   // subnormal
constexpr float other_sample = 0.3f * FLT_MIN;  // subnormal, not the main sample
constexpr float normal_sample = 0.5f;

// The instance's plug-in object, reached through the editor factory the description calls.
struct Subject {
  core::ScopePlugin* scope = nullptr;
  framework::PluginDescription desc = core::plugin_description(
      [this](core::ScopePlugin& p) -> std::unique_ptr<framework::EditorAdapter> {
        scope = &p;
        p.params->editor_state->set_window_open(true);
        p.params->free_gain.set_normalized(1.0f);  // +12 dB; activation resets the smoother to it
        return nullptr;
      });

  float newest(std::size_t trace) const {
    auto h = scope->histories()[trace];
    std::lock_guard<std::mutex> lock(h->mutex);
    return h->value.size() ? h->value[0] : -1.0f;
  }
};

// Main and side-chains 1 to 3 of a one-frame block: main subnormal, side-chain 1 another
// subnormal, side-chain 2 the main sample itself, side-chain 3 a normal sample.
template <class Proc>
void fill(Proc& proc) {
  for (auto& ch : proc.input(0)) ch[0] = main_sample;
  for (auto& ch : proc.input(1)) ch[0] = other_sample;
  for (auto& ch : proc.input(2)) ch[0] = main_sample;
  for (auto& ch : proc.input(3)) ch[0] = normal_sample;
}

void expect_read_as_numbers(const Subject& s) {
  ASSERT_NE(s.scope, nullptr);
  const float gain = s.newest(3) / normal_sample;
  ASSERT_GT(gain, 3.9f);
  EXPECT_EQ(s.newest(0), gain * main_sample);   // not 0: the subnormal is read, the product normal
  EXPECT_EQ(s.newest(1), gain * other_sample);  // differs from the main sample
  EXPECT_EQ(s.newest(2), 0.0f);                 // the main input's very sample
}

TEST(SubnormalInput, ClapProcessReadsThem) {
  Subject s;
  host::ClapHost host;
  const clap_plugin* p = framework::clap::create_instance(s.desc, host.host());
  ASSERT_TRUE(p->init(p));
  ASSERT_TRUE(p->activate(p, rate, 1, 64));
  host::ClapProcessor proc(2, 5, 64);
  fill(proc);
  EXPECT_EQ(proc.run(p, 1), CLAP_PROCESS_CONTINUE);
  expect_read_as_numbers(s);
  p->deactivate(p);
  p->destroy(p);
}

TEST(SubnormalInput, Vst3ProcessReadsThem) {
  using namespace Steinberg;
  using namespace Steinberg::Vst;
  Subject s;
  auto* inst = new framework::vst3::Vst3Instance(s.desc);
  ProcessSetup setup{kRealtime, kSample32, 64, rate};
  ASSERT_EQ(inst->setupProcessing(setup), kResultOk);
  ASSERT_EQ(inst->setActive(true), kResultOk);
  host::Vst3Processor proc(2, 5, 64);
  fill(proc);
  EXPECT_EQ(proc.run(static_cast<IAudioProcessor*>(inst), 1), kResultOk);
  expect_read_as_numbers(s);
  inst->setActive(false);
  inst->release();
}

}  // namespace
}  // namespace tw::test
