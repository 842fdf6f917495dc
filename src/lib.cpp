// Module entry: binds the scope plug-in and its editor to the framework and exports the entry
// points hosts look for (clap_entry; GetPluginFactory, ModuleEntry, ModuleExit).
#include <clap/entry.h>

#include "core/plugin_binding.h"
#include "editor/editor.h"
#include "framework/clap/clap_entry.h"
#include "framework/vst3/vst3_factory.h"

#define TW_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const tw::framework::PluginDescription& description() {
  static const tw::framework::PluginDescription d =
      tw::core::plugin_description(&tw::editor::create_editor);
  return d;
}

bool CLAP_ABI clap_init(const char* path) {
  return tw::framework::clap::entry_init(path);
}
void CLAP_ABI clap_deinit() {
  tw::framework::clap::entry_deinit();
}
const void* CLAP_ABI clap_get_factory(const char* id) {
  return tw::framework::clap::get_factory(description(), id);
}

}  // namespace

TW_EXPORT const clap_plugin_entry clap_entry = {tw::framework::clap::clap_version, clap_init,
                                                clap_deinit, clap_get_factory};

TW_EXPORT Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory() {
  return tw::framework::vst3::new_factory(description());
}

TW_EXPORT bool ModuleEntry(void*) {
  return tw::framework::vst3::module_entry();
}
TW_EXPORT bool ModuleExit() {
  return tw::framework::vst3::module_exit();
}
