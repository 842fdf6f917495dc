// The CLAP entry record's working parts: the plug-in factory (built once per process), the
// descriptor records, and the start-up routine shared with VST3.
#pragma once

#include <clap/entry.h>
#include <clap/plugin-factory.h>
#include <clap/plugin.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/plugin.h"

namespace tw::framework::clap {

// The CLAP version this wrapper was written against (not the headers' own), in the entry record
// and in every descriptor.
inline constexpr clap_version_t clap_version{1, 0, 3};

// A descriptor that owns NUL-terminated copies of its texts.
struct OwnedDescriptor {
  std::string id, name, vendor, url, version, description;
  std::vector<std::string> features;
  std::vector<const char*> feature_pointers;  // the features, then a null pointer
  clap_plugin_descriptor descriptor{};
};

std::unique_ptr<OwnedDescriptor> build_plugin_descriptor(const PluginIdentity& identity);

// get_factory of the entry record: the factory for exactly "clap.plugin-factory", else null.
// The factory is built at the first such call (under a once-guard) and never freed.
const void* get_factory(const PluginDescription& description, const char* factory_id);

bool entry_init(const char* plugin_path);
void entry_deinit();

}  // namespace tw::framework::clap
