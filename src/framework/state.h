// The saved-state document: its writer (compact, byte for byte stable) and its strict reader.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/params.h"

namespace tw::framework {

// JSON with a 32-bit float number type: floats print as the shortest text of their 32-bit value.
using Json = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t,
                                  std::uint64_t, float>;

// One saved parameter value; the alternative names the kind ("f32", "i32", "bool", "string").
using SavedValue = std::variant<float, int32_t, bool, std::string>;

struct SavedState {
  std::string version;
  std::map<std::string, SavedValue> params;   // parameter id -> value, in byte order
  std::map<std::string, std::string> fields;  // persisted field key -> its JSON text
};

// The document: {"version":..,"params":{..},"fields":{..}}, no white space. Nothing when it
// cannot be written (a text that is no valid UTF-8).
std::optional<std::string> write_saved_state(const SavedState& state);

// The strict reader: duplicate members, wrong types, trailing bytes or nesting deeper than
// max_json_depth fail the whole document.
std::optional<SavedState> read_saved_state(std::string_view bytes);

inline constexpr int max_json_depth = 64;

// Parses JSON with the reader's limits: no duplicate member (unless `allow_duplicate` says
// so for a key at that depth, 1 being the top object), at most max_json_depth levels, only
// white space after the value.
using DuplicatePolicy = bool (*)(int depth, const std::string& key);
std::optional<Json> parse_strict_json(std::string_view text, DuplicatePolicy allow_duplicate);

// The document's content from live parameters: every parameter's unmodulated plain value.
SavedState make_saved_state(const std::string& version, const std::vector<ParamEntry>& params,
                            std::map<std::string, std::string> fields);

// Sets the parameters of `params` that the document names with a value of their kind (clamped
// into range). Returns the parameters that were visited (for the smoother reset).
std::vector<Parameter*> apply_saved_params(const SavedState& state,
                                           const std::vector<ParamEntry>& params);

}  // namespace tw::framework
