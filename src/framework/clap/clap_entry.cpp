// The CLAP plug-in factory with its one descriptor, and the entry record's init and deinit.
#include "framework/clap/clap_entry.h"

#include <cstring>

#include "framework/clap/clap_instance.h"
#include "framework/logging.h"

namespace tw::framework::clap {

// Copies every text of the identity into the returned heap object and only then points the C
// descriptor at those copies, so the pointers stay valid for as long as the object lives. The
// feature pointers are taken after all features are copied, and a null pointer is appended because
// the descriptor's feature list is null-terminated. The manual URL reuses the url copy, and the
// support URL stays null.
std::unique_ptr<OwnedDescriptor> build_plugin_descriptor(const PluginIdentity& identity) {
  auto d = std::make_unique<OwnedDescriptor>();
  d->id = identity.clap_id;
  d->name = identity.name;
  d->vendor = identity.vendor;
  d->url = identity.url;
  d->version = identity.version;
  d->description = identity.description;
  d->features = identity.clap_features;
  for (const auto& f : d->features) d->feature_pointers.push_back(f.c_str());
  d->feature_pointers.push_back(nullptr);
  auto& c = d->descriptor;
  c.clap_version = clap_version;
  c.id = d->id.c_str();
  c.name = d->name.c_str();
  c.vendor = d->vendor.c_str();
  c.url = d->url.c_str();
  c.manual_url = d->url.c_str();
  c.support_url = nullptr;
  c.version = d->version.c_str();
  c.description = d->description.c_str();
  c.features = d->feature_pointers.data();
  return d;
}

namespace {

// The host is handed the address of the first member, so factory_of can cast that same address
// back to the whole Factory along with its description and descriptor.
struct Factory {
  clap_plugin_factory factory;  // first member: the record hosts hold points at the whole
  const PluginDescription* description;
  std::unique_ptr<OwnedDescriptor> descriptor;
};

const Factory* factory_of(const clap_plugin_factory* f) {
  return reinterpret_cast<const Factory*>(f);
}

// One plug-in per factory: the count is 1, and get_plugin_descriptor answers only index 0.
uint32_t CLAP_ABI get_plugin_count(const clap_plugin_factory* f) {
  return f ? 1 : 0;
}

const clap_plugin_descriptor* CLAP_ABI get_plugin_descriptor(const clap_plugin_factory* f,
                                                             uint32_t index) {
  if (!f || index != 0) return nullptr;
  return &factory_of(f)->descriptor->descriptor;
}

// Only the id of the description's own identity creates an instance. Any other id, or a null host
// or id, yields null.
const clap_plugin* CLAP_ABI create_plugin(const clap_plugin_factory* f, const clap_host* host,
                                          const char* plugin_id) {
  if (!f || !host || !plugin_id) return nullptr;
  const Factory* self = factory_of(f);
  if (std::strcmp(plugin_id, self->description->identity.clap_id.c_str()) != 0) return nullptr;
  return create_instance(*self->description, host);
}

}  // namespace

// Every call with the factory id returns the same object. The description passed at the first such
// call is the one the factory keeps, and the arguments of later calls are not looked at.
const void* get_factory(const PluginDescription& description, const char* factory_id) {
  if (!factory_id || std::strcmp(factory_id, CLAP_PLUGIN_FACTORY_ID) != 0) return nullptr;
  // Built once (the static's initialisation is guarded against racing first calls) and kept
  // until the module is unloaded.
  static const Factory factory{{get_plugin_count, get_plugin_descriptor, create_plugin},
                               &description,
                               build_plugin_descriptor(description.identity)};
  return &factory.factory;
}

// The plug-in path is not used, and init reports success once module_startup has run.
bool entry_init(const char*) {
  module_startup();
  return true;
}

// Nothing to undo here; the static factory stays until the module is unloaded.
void entry_deinit() {}

}  // namespace tw::framework::clap
