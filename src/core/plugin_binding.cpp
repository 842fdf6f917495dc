// Binds ScopePlugin to the framework's plug-in interface.
#include "core/plugin_binding.h"

#include "core/persisted_fields.h"
#include "core/plugin_identity.h"

namespace tw::core {
namespace {

// Each instance owns one ScopePlugin and forwards every framework call to it; the editor factory
// is shared by all instances made from one description.
class ScopeBinding final : public framework::Plugin {
 public:
  explicit ScopeBinding(std::shared_ptr<const EditorFactory> make_editor)
      : scope_(new_scope_plugin()), make_editor_(std::move(make_editor)) {}

  // Each call builds a new table whose entries point into this instance's parameter set, so they
  // stay valid only while the binding lives.
  std::vector<framework::ParamEntry> parameter_list() override {
    return core::parameter_list(*scope_.params);
  }
  std::map<std::string, std::string> save_persisted_fields() override {
    return core::save_persisted_fields(*scope_.params);
  }
  void load_persisted_fields(const std::map<std::string, std::string>& fields) override {
    core::load_persisted_fields(*scope_.params, fields);
  }
  // The second argument is ignored; the histories and the kept-aside room are sized from the rate
  // alone.
  void initialize(float sample_rate, uint32_t) override { scope_.reserve_histories(sample_rate); }
  framework::ProcessResult process(const framework::BlockChannels& main,
                                   std::span<const framework::BlockChannels> aux,
                                   const framework::TransportInfo& transport) override {
    return scope_.process_block(main, aux, transport);
  }
  std::unique_ptr<framework::EditorAdapter> create_editor() override {
    // An empty std::function, as from a null make_editor, gives nullptr (no editor); otherwise the
    // factory receives this instance's ScopePlugin.
    return *make_editor_ ? (*make_editor_)(scope_) : nullptr;
  }

 private:
  ScopePlugin scope_;
  std::shared_ptr<const EditorFactory> make_editor_;
};

}  // namespace

framework::PluginDescription plugin_description(EditorFactory make_editor) {
  framework::PluginDescription d;
  d.identity = plugin_identity();
  d.layouts = audio_layouts();
  // Held in a shared_ptr so that the create lambda's copies and every binding it makes share one
  // factory rather than each copying it.
  auto factory = std::make_shared<const EditorFactory>(std::move(make_editor));
  d.create = [factory]() -> std::unique_ptr<framework::Plugin> {
    // Every call makes a new binding with its own independent ScopePlugin.
    return std::make_unique<ScopeBinding>(factory);
  };
  return d;
}

}  // namespace tw::core
