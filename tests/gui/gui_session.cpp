// The built module and its instances for the GUI tests (see gui_session.h).
#include "gui_session.h"

#include <dirent.h>
#include <dlfcn.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <cstdio>
#include <cstring>
#include <fstream>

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
  if (plugin_) plugin_->destroy(plugin_);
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
