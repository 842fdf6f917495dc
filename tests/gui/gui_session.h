// What the GUI tests share: the built module loaded once per process through its CLAP and VST3
// entry points, and plug-in instances made the way a host makes them.
#pragma once

#include <clap/entry.h>
#include <clap/host.h>
#include <clap/plugin-factory.h>
#include <clap/plugin.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <memory>
#include <string>

#include "hostlib/gui_host.h"

namespace tw::guitest {

// The module, loaded once and kept for the whole test program.
struct Module {
  void* handle = nullptr;
  const clap_plugin_entry* clap = nullptr;
  const clap_plugin_factory* clap_factory = nullptr;
  Steinberg::IPluginFactory* vst3_factory = nullptr;
  std::string error;
};
const Module& module();

// One CLAP instance with a host that offers "clap.timer-support" (or not).
class ClapInstance {
 public:
  explicit ClapInstance(bool offer_timers = true);
  ~ClapInstance();
  ClapInstance(const ClapInstance&) = delete;
  ClapInstance& operator=(const ClapInstance&) = delete;

  bool ok() const { return plugin_ != nullptr; }
  const clap_plugin* plugin() const { return plugin_; }
  const clap_host* host() const { return &host_; }

  // activate and start_processing at 48 kHz, blocks of up to 512 frames.
  bool start_audio();
  // Plays `frames` of a 440 Hz sine of `amplitude` on the main input (stereo, side-chains
  // silent); true when every process call reported success.
  bool play_sine(float amplitude, uint32_t frames);
  // The instance's state through clap.state, as a host keeps it; empty when saving failed.
  std::string save_state() const;
  bool load_state(const std::string& bytes) const;

 private:
  static const void* CLAP_ABI get_extension(const clap_host* host, const char* id);
  clap_host host_{};
  bool offer_timers_;
  const clap_plugin* plugin_ = nullptr;
  bool active_ = false;
  double phase_ = 0.0;
};

// One VST3 instance (component and controller in one object), initialised.
class Vst3Instance {
 public:
  Vst3Instance();
  ~Vst3Instance();
  Vst3Instance(const Vst3Instance&) = delete;
  Vst3Instance& operator=(const Vst3Instance&) = delete;

  bool ok() const { return controller_ != nullptr; }
  Steinberg::Vst::IEditController* controller() const { return controller_; }

 private:
  Steinberg::Vst::IComponent* component_ = nullptr;
  Steinberg::Vst::IEditController* controller_ = nullptr;
};

// Open file descriptors and resident memory of this process.
size_t open_fd_count();
size_t resident_kib();

}  // namespace tw::guitest
