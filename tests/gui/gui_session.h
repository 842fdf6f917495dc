// What the GUI tests share: the built module loaded once per process through its CLAP and VST3
// entry points, and plug-in instances made the way a host makes them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "hostlib/clap_host.h"
#include "hostlib/gui_host.h"
#include "hostlib/vst3_host.h"

namespace tw::guitest {

// The module, loaded once and kept for the whole test program. Both standards are reached
// through the same shared object, so CLAP and VST3 editors share one copy of its globals.
struct Module {
  Module();
  host::ClapModule clap;
  host::Vst3Module vst3;
  std::string error;  // empty when both entry points work
};
const Module& module();

// One CLAP instance with a host that offers "clap.timer-support" (or not).
class ClapInstance {
 public:
  explicit ClapInstance(bool offer_timers = true);

  bool ok() const { return plugin_ && plugin_->init_ok(); }
  const clap_plugin* plugin() const { return plugin_ ? plugin_->get() : nullptr; }
  const clap_host* host() const { return host_.host(); }

  // activate and start_processing at 48 kHz, blocks of up to 512 frames.
  bool start_audio();
  // Plays `frames` of a 440 Hz sine of `amplitude` on the main input (stereo, side-chains
  // silent); true when every process call reported success.
  bool play_sine(float amplitude, uint32_t frames);
  // The instance's state through clap.state, as a host keeps it; empty when saving failed.
  std::string save_state() const;
  bool load_state(const std::string& bytes) const;

 private:
  static constexpr uint32_t block = 512;
  host::ClapHost host_;
  std::unique_ptr<host::ClapPlugin> plugin_;
  host::ClapProcessor processor_{2, 5, block};
  double phase_ = 0.0;
};

// One VST3 instance (component and controller in one object), initialised.
class Vst3Instance {
 public:
  Vst3Instance();

  bool ok() const { return plugin_.ok(); }
  Steinberg::Vst::IEditController* controller() const { return plugin_.controller; }

 private:
  host::Vst3Plugin plugin_;
};

// A CLAP instance processing at 48 kHz in blocks of `block`, its editor open in a 1600 x 900 host
// window whose frames run on this thread's run loop; the processor feeds it by hand.
class ClapEditorTest : public ::testing::Test {
 protected:
  static constexpr double rate = 48000.0;

  // `frames_per_event`: how many frames run after each pointer event, so that it lands.
  ClapEditorTest(uint32_t block, int frames_per_event)
      : block(block), frames_per_event(frames_per_event), processor{2, 5, block} {}

  void SetUp() override;
  void TearDown() override;

  // Runs until the editor has drawn `n` more frames.
  void frames(int n);
  // A pointer event straight to the editor's window, then frames enough for it to land.
  void pointer(hostlib::HostWindow::Pointer event, int x, int y);
  // Move, press, release at (x, y), then away, so that nothing stays hovered.
  void click(int x, int y);

  const uint32_t block;
  const int frames_per_event;
  hostlib::RunLoop loop;
  hostlib::HostWindow window{1600, 900};
  ClapInstance instance;
  const clap_plugin* plugin = nullptr;
  hostlib::ClapEditor editor{instance.host(), instance.plugin(), loop};
  host::ClapProcessor processor;
};

// Open file descriptors and resident memory of this process.
size_t open_fd_count();
size_t resident_kib();

}  // namespace tw::guitest
