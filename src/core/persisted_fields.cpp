// "editor-state" to JSON and back, with the reader's exact acceptance rules.
#include "core/persisted_fields.h"

#include "core/plugin_identity.h"

namespace tw::core {

using framework::Json;
using framework::WindowSize;

namespace {

// Duplicates of other keys are skipped like any other member; "size" twice is an error.
bool allow_duplicate(int depth, const std::string& key) {
  // False only when the repeated key is "size" at depth 1, so parse_strict_json rejects the text;
  // a "size" repeated at any other depth is let through.
  return !(depth == 1 && key == "size");
}

std::optional<uint32_t> read_u32(const Json& v) {
  // Accepts an unsigned number, or a signed integer whose value is 0; negative integers and
  // floating numbers such as 520.0 fail both tests.
  if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<int64_t>() == 0)) {
    return std::nullopt;
  }
  const uint64_t u = v.is_number_unsigned() ? v.get<uint64_t>() : 0;
  // Above 2^32−1, for example 4294967296, the value is rejected rather than wrapped to 0.
  if (u > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<uint32_t>(u);
}

std::optional<WindowSize> read_size(const Json& v) {
  // Exactly two elements: [1040] and [1040,520,0] are both rejected.
  if (!v.is_array() || v.size() != 2) return std::nullopt;
  const auto w = read_u32(v[0]);
  const auto h = read_u32(v[1]);
  // One bad element rejects the whole pair.
  if (!w || !h) return std::nullopt;
  return WindowSize{*w, *h};
}

}  // namespace

// Both {"size":[800,600]} and [[800,600]] give 800×600; other members beside "size" in the object
// are ignored.
std::optional<WindowSize> parse_editor_state(std::string_view text) {
  const auto doc = framework::parse_strict_json(text, allow_duplicate);
  if (!doc) return std::nullopt;
  if (doc->is_object()) {
    const auto it = doc->find("size");
    // An object without "size" yields nothing, even if it holds other members.
    if (it == doc->end()) return std::nullopt;
    return read_size(*it);
  }
  if (doc->is_array()) {
    if (doc->size() != 1) return std::nullopt;
    return read_size((*doc)[0]);
  }
  // A top-level number, string, boolean or null is rejected.
  return std::nullopt;
}

// The object form with "size" once, which parse_editor_state reads back to the same pair.
std::string editor_state_text(WindowSize size) {
  return "{\"size\":[" + std::to_string(size.width) + "," + std::to_string(size.height) + "]}";
}

std::map<std::string, std::string> save_persisted_fields(ScopeParams& params) {
  return {{editor_state_key, editor_state_text(params.editor_state->size())}};
}

void load_persisted_fields(ScopeParams& params, const std::map<std::string, std::string>& fields) {
  for (const auto& [key, text] : fields) {
    // Keys other than editor_state_key are ignored.
    if (key != editor_state_key) continue;
    if (const auto size = parse_editor_state(text)) params.editor_state->set_size(*size);
  }
}

framework::SavedState collect_saved_state(ScopeParams& params,
                                          const std::vector<framework::ParamEntry>& table) {
  // The version comes from plugin_identity, and the parameter values are read through the table's
  // entries.
  return framework::make_saved_state(plugin_identity().version, table,
                                     save_persisted_fields(params));
}

}  // namespace tw::core
