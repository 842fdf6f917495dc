// The scope plug-in as the framework's abstract plug-in: the description the module's entry
// points (and in-process benchmarks) hand to the CLAP and VST3 wrappers.
#pragma once

#include <functional>
#include <memory>

#include "core/scope_plugin.h"
#include "framework/editor_adapter.h"
#include "framework/plugin.h"

namespace tw::core {

using EditorFactory = std::function<std::unique_ptr<framework::EditorAdapter>(ScopePlugin&)>;

// Identity, layouts and a factory of plug-in objects, each a new ScopePlugin whose editor comes
// from `make_editor` (null: no editor).
framework::PluginDescription plugin_description(EditorFactory make_editor);

}  // namespace tw::core
