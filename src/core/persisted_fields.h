// The persisted fields of the parameter set ("editor-state": the editor window's size) and the
// saved-state content the plug-in hands to the framework.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/scope_params.h"
#include "framework/editor_state.h"
#include "framework/state.h"

namespace tw::core {

inline constexpr const char* editor_state_key = "editor-state";

// {"editor-state": "{\"size\":[w,h]}"} with the current size read as one pair.
std::map<std::string, std::string> save_persisted_fields(ScopeParams& params);
// Reads "editor-state" (other keys are skipped); an unreadable text leaves the size alone.
void load_persisted_fields(ScopeParams& params, const std::map<std::string, std::string>& fields);

// The EditorState text: an object with "size" once, or a one-element array, around [w, h].
std::optional<framework::WindowSize> parse_editor_state(std::string_view text);
std::string editor_state_text(framework::WindowSize size);

// The document's content: the plug-in's version, every parameter's unmodulated value, the
// fields.
framework::SavedState collect_saved_state(ScopeParams& params,
                                          const std::vector<framework::ParamEntry>& table);

}  // namespace tw::core
