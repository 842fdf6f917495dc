// The abstract plug-in that the CLAP and VST3 wrappers carry: its identity, parameters,
// layouts, audio routine, persisted fields and editor. The framework knows nothing more of it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/audio_layout.h"
#include "framework/editor_adapter.h"
#include "framework/params.h"
#include "framework/process.h"

namespace tw::framework {

struct PluginIdentity {
  std::string clap_id;
  std::string name;
  std::string vendor;
  std::string url;
  std::string email;
  std::string version;
  std::string description;
  std::vector<std::string> clap_features;
  std::array<uint8_t, 16> vst3_class_id{};  // in text order; the wrapper lays it out
  std::string vst3_category;
  std::vector<std::string> vst3_subcategories;
};

class Plugin {
 public:
  virtual ~Plugin() = default;

  virtual std::vector<ParamEntry> parameter_list() = 0;
  virtual std::map<std::string, std::string> save_persisted_fields() = 0;
  virtual void load_persisted_fields(const std::map<std::string, std::string>& fields) = 0;

  // Processing is being set up (main thread): the sample rate and the largest block to come.
  virtual void initialize(float sample_rate, uint32_t max_block_frames) = 0;
  // Audio thread: one piece of a host block. `aux` holds one entry per auxiliary input port.
  virtual ProcessResult process(const BlockChannels& main, std::span<const BlockChannels> aux,
                                const TransportInfo& transport) = 0;

  // Called once, right after construction and parameter_list(); null for no editor.
  virtual std::unique_ptr<EditorAdapter> create_editor() = 0;
};

struct PluginDescription {
  PluginIdentity identity;
  std::vector<AudioLayout> layouts;  // the first is the layout a new instance starts with
  std::function<std::unique_ptr<Plugin>()> create;
};

}  // namespace tw::framework
