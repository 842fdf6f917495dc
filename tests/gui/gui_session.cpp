// The built module and its instances for the GUI tests (see gui_session.h).
#include "gui_session.h"

#include <dirent.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

namespace tw::guitest {

using namespace Steinberg;

// The checks run in order and keep only the first failure, so a missing factory is reported only
// when both loaders succeeded; an empty `error` means the CLAP loader, the VST3 loader and the
// CLAP factory lookup all passed.
Module::Module() : clap(TW_MODULE_PATH), vst3(TW_MODULE_PATH) {
  if (!clap.ok()) {
    error = "CLAP: " + clap.error();
  } else if (!vst3.ok()) {
    error = "VST3: " + vst3.error();
  } else if (!clap.factory()) {
    error = "no CLAP plug-in factory";
  }
}

// The Module is built on the first call under C++ static-initialisation rules, and later calls
// return the same object, so every instance in the process goes through one loaded copy of the
// shared object.
const Module& module() {
  static const Module* m = new Module;  // never unloaded, as a host keeps its modules
  return *m;
}

ClapInstance::ClapInstance(bool offer_timers) : host_(offer_timers) {
  const clap_plugin_factory* f = module().clap.factory();
  // With no factory or an empty one, `plugin_` stays null, so `ok()` is false and `plugin()`
  // returns null.
  if (!f || f->get_plugin_count(f) < 1) return;
  const clap_plugin_descriptor* d = f->get_plugin_descriptor(f, 0);
  // Only the factory's first descriptor is used; `host_` is declared before `plugin_`, so the host
  // is destroyed after the plug-in it was handed to.
  plugin_ = std::make_unique<host::ClapPlugin>(f->create_plugin(f, host_.host(), d->id));
}

bool ClapInstance::start_audio() {
  // The `||` short-circuits, so an already active plug-in is not activated again; the 48000 Hz
  // rate here must match the phase step in `play_sine`.
  return plugin_->active() || plugin_->activate(48000.0, block);
}

bool ClapInstance::play_sine(float amplitude, uint32_t frames) {
  auto& main = processor_.input(0);
  bool ok = true;
  // Frames are fed in blocks of at most `block`: 1200 frames run as 512, 512 and 176.
  for (uint32_t done = 0; done < frames; done += block) {
    uint32_t n = std::min(block, frames - done);
    for (uint32_t i = 0; i < n; ++i) {
      main[0][i] = main[1][i] = amplitude * static_cast<float>(std::sin(phase_));
      // The phase advances by 2π·440/48000 ≈ 0.0576 rad per frame and is never wrapped, so the
      // next call continues the same sine without a jump.
      phase_ += 2.0 * 3.14159265358979 * 440.0 / 48000.0;
    }
    // `ok` is combined after `run`, so the remaining blocks still play after one fails.
    ok = processor_.run(plugin(), n) != CLAP_PROCESS_ERROR && ok;
  }
  return ok;
}

std::string ClapInstance::save_state() const {
  auto bytes = plugin_->save();
  // A failed save gives an empty string, the same result as a saved state of zero bytes.
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

bool ClapInstance::load_state(const std::string& bytes) const {
  return plugin_->load(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

namespace {

// The class of the audio effect in the module's factory.
const TUID& effect_class_id() {
  static TUID id{};
  // The search runs only once per process; if no class has the audio-effect category, `id` is
  // returned as initialised.
  static bool found = [] {
    IPluginFactory* f = module().vst3.factory();
    PClassInfo info{};
    for (int32 i = 0; f && i < f->countClasses(); ++i) {
      if (f->getClassInfo(i, &info) == kResultOk &&
          std::strcmp(info.category, kVstAudioEffectClass) == 0) {
        std::memcpy(id, info.cid, sizeof id);
        return true;
      }
    }
    return false;
  }();
  (void)found;
  return id;
}

}  // namespace

Vst3Instance::Vst3Instance() : plugin_(module().vst3.factory(), effect_class_id()) {}

// Every entry `readdir` returns is counted, including "." and ".." and the descriptor `opendir`
// itself holds, so the count is only meaningful when compared with another one.
size_t open_fd_count() {
  size_t n = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir)) ++n;
    closedir(dir);
  }
  return n;
}

size_t resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // `rfind(…, 0)` is a prefix test; `stoul` skips the spaces and stops at " kB", so "VmRSS:
    // 2048 kB" gives 2048; 0 means the line was not found.
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6));
  }
  return 0;
}

void ClapEditorTest::SetUp() {
  ASSERT_TRUE(module().error.empty()) << module().error;
  ASSERT_TRUE(window.ok()) << "no X display";
  ASSERT_TRUE(instance.ok());
  plugin = instance.plugin();
  ASSERT_TRUE(plugin->activate(plugin, rate, 1, block));
  ASSERT_TRUE(plugin->start_processing(plugin));
  ASSERT_TRUE(editor.create());
  ASSERT_TRUE(editor.attach(window));
}

void ClapEditorTest::TearDown() {
  if (editor.created()) editor.destroy();
  if (plugin != nullptr) {
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
  }
}

void ClapEditorTest::frames(int n) {
  using namespace std::chrono_literals;
  // The target is counted from the current tick, and `run_until` gives up after 10 s, which fails
  // the test.
  const uint64_t until = editor.ticks() + uint64_t(n);
  ASSERT_TRUE(loop.run_until([&] { return editor.ticks() >= until; }, 10s));
}

void ClapEditorTest::pointer(hostlib::HostWindow::Pointer event, int x, int y) {
  ASSERT_TRUE(window.send_pointer(event, x, y));
  frames(frames_per_event);
}

void ClapEditorTest::click(int x, int y) {
  using Pointer = hostlib::HostWindow::Pointer;
  pointer(Pointer::move, x, y);
  pointer(Pointer::press, x, y);
  pointer(Pointer::release, x, y);
  // The final move to (1, 300) takes the pointer off the clicked widget.
  pointer(Pointer::move, 1, 300);
}

}  // namespace tw::guitest
