// The built module and its instances for the GUI tests (see gui_session.h).
#include "gui_session.h"

#include <clap/ext/state.h>
#include <dirent.h>
#include <dlfcn.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace tw::guitest {

using namespace Steinberg;

const Module& module() {
  static Module m = [] {
    Module out;
    out.handle = dlopen(TW_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!out.handle) {
      out.error = dlerror();
      return out;
    }
    out.clap = static_cast<const clap_plugin_entry*>(dlsym(out.handle, "clap_entry"));
    if (!out.clap || !out.clap->init(TW_MODULE_PATH)) {
      out.error = "clap_entry missing or its init failed";
      return out;
    }
    out.clap_factory =
        static_cast<const clap_plugin_factory*>(out.clap->get_factory(CLAP_PLUGIN_FACTORY_ID));
    using ModuleEntry = bool (*)(void*);
    if (auto entry = reinterpret_cast<ModuleEntry>(dlsym(out.handle, "ModuleEntry"))) {
      entry(out.handle);
    }
    using GetFactory = IPluginFactory* (*)();
    if (auto get = reinterpret_cast<GetFactory>(dlsym(out.handle, "GetPluginFactory"))) {
      out.vst3_factory = get();
    }
    if (!out.clap_factory || !out.vst3_factory) out.error = "a factory is missing";
    return out;
  }();
  return m;
}

ClapInstance::ClapInstance(bool offer_timers) : offer_timers_(offer_timers) {
  host_.clap_version = CLAP_VERSION;
  host_.host_data = this;
  host_.name = "tw-gui-test";
  host_.vendor = "Velmor";
  host_.url = "";
  host_.version = "1";
  host_.get_extension = get_extension;
  host_.request_restart = [](const clap_host*) {};
  host_.request_process = [](const clap_host*) {};
  host_.request_callback = [](const clap_host*) {};
  const Module& m = module();
  if (!m.clap_factory || m.clap_factory->get_plugin_count(m.clap_factory) < 1) return;
  const clap_plugin_descriptor* d = m.clap_factory->get_plugin_descriptor(m.clap_factory, 0);
  plugin_ = m.clap_factory->create_plugin(m.clap_factory, &host_, d->id);
  if (plugin_ && !plugin_->init(plugin_)) {
    plugin_->destroy(plugin_);
    plugin_ = nullptr;
  }
}

ClapInstance::~ClapInstance() {
  if (!plugin_) return;
  if (active_) {
    plugin_->stop_processing(plugin_);
    plugin_->deactivate(plugin_);
  }
  plugin_->destroy(plugin_);
}

bool ClapInstance::start_audio() {
  if (!plugin_ || active_) return active_;
  if (!plugin_->activate(plugin_, 48000.0, 1, 512)) return false;
  active_ = true;
  return plugin_->start_processing(plugin_);
}

bool ClapInstance::play_sine(float amplitude, uint32_t frames) {
  constexpr uint32_t block = 512;
  constexpr uint32_t inputs = 6;  // the main input and five side-chains, stereo each
  std::vector<float> main_l(block), main_r(block), silence(block, 0.0f), out_l(block), out_r(block);
  float* main_channels[2] = {main_l.data(), main_r.data()};
  float* silent_channels[2] = {silence.data(), silence.data()};
  float* out_channels[2] = {out_l.data(), out_r.data()};
  clap_audio_buffer in[inputs]{};
  for (uint32_t i = 0; i < inputs; ++i) {
    in[i].data32 = i == 0 ? main_channels : silent_channels;
    in[i].channel_count = 2;
  }
  clap_audio_buffer out{};
  out.data32 = out_channels;
  out.channel_count = 2;
  clap_input_events no_input{};
  no_input.size = [](const clap_input_events*) -> uint32_t { return 0; };
  no_input.get = [](const clap_input_events*, uint32_t) -> const clap_event_header* {
    return nullptr;
  };
  clap_output_events no_output{};
  no_output.try_push = [](const clap_output_events*, const clap_event_header*) { return true; };

  bool ok = true;
  for (uint32_t done = 0; done < frames; done += block) {
    uint32_t n = std::min(block, frames - done);
    for (uint32_t i = 0; i < n; ++i) {
      main_l[i] = main_r[i] = amplitude * static_cast<float>(std::sin(phase_));
      phase_ += 2.0 * 3.14159265358979 * 440.0 / 48000.0;
    }
    clap_process p{};
    p.steady_time = -1;
    p.frames_count = n;
    p.audio_inputs = in;
    p.audio_inputs_count = inputs;
    p.audio_outputs = &out;
    p.audio_outputs_count = 1;
    p.in_events = &no_input;
    p.out_events = &no_output;
    ok = plugin_->process(plugin_, &p) != CLAP_PROCESS_ERROR && ok;
  }
  return ok;
}

std::string ClapInstance::save_state() const {
  auto* state =
      static_cast<const clap_plugin_state*>(plugin_->get_extension(plugin_, CLAP_EXT_STATE));
  if (!state) return {};
  std::string bytes;
  clap_ostream out{};
  out.ctx = &bytes;
  out.write = [](const clap_ostream* s, const void* data, uint64_t size) -> int64_t {
    static_cast<std::string*>(s->ctx)->append(static_cast<const char*>(data), size);
    return static_cast<int64_t>(size);
  };
  return state->save(plugin_, &out) ? bytes : std::string();
}

bool ClapInstance::load_state(const std::string& bytes) const {
  auto* state =
      static_cast<const clap_plugin_state*>(plugin_->get_extension(plugin_, CLAP_EXT_STATE));
  if (!state) return false;
  struct Reader {
    const std::string& bytes;
    size_t pos = 0;
  } reader{bytes};
  clap_istream in{};
  in.ctx = &reader;
  in.read = [](const clap_istream* s, void* data, uint64_t size) -> int64_t {
    auto* r = static_cast<Reader*>(s->ctx);
    size_t n = std::min<size_t>(size, r->bytes.size() - r->pos);
    std::memcpy(data, r->bytes.data() + r->pos, n);
    r->pos += n;
    return static_cast<int64_t>(n);
  };
  return state->load(plugin_, &in);
}

const void* CLAP_ABI ClapInstance::get_extension(const clap_host* host, const char* id) {
  auto* self = static_cast<const ClapInstance*>(host->host_data);
  if (self->offer_timers_ && std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) {
    return hostlib::clap_host_timer_support_extension();
  }
  return nullptr;
}

Vst3Instance::Vst3Instance() {
  const Module& m = module();
  if (!m.vst3_factory) return;
  PClassInfo info{};
  for (int32 i = 0; i < m.vst3_factory->countClasses(); ++i) {
    if (m.vst3_factory->getClassInfo(i, &info) != kResultOk) continue;
    if (std::strcmp(info.category, kVstAudioEffectClass) != 0) continue;
    void* obj = nullptr;
    if (m.vst3_factory->createInstance(info.cid, Vst::IComponent_iid, &obj) != kResultOk) return;
    component_ = static_cast<Vst::IComponent*>(obj);
    break;
  }
  if (!component_ || component_->initialize(nullptr) != kResultOk) return;
  void* obj = nullptr;
  if (component_->queryInterface(Vst::IEditController_iid, &obj) == kResultOk) {
    controller_ = static_cast<Vst::IEditController*>(obj);
  }
}

Vst3Instance::~Vst3Instance() {
  if (controller_) controller_->release();
  if (component_) {
    component_->terminate();
    component_->release();
  }
}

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
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6));
  }
  return 0;
}

}  // namespace tw::guitest
