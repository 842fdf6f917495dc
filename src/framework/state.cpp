// The saved-state document with nlohmann/json: a SAX reader that refuses what the document
// may not hold (duplicate members, deep nesting), and the typed reading of its three members.
#include "framework/state.h"

#include <deque>
#include <limits>

namespace tw::framework {
namespace {

// Builds a DOM like nlohmann's own SAX DOM parser, refusing duplicate members and deep nesting.
class StrictDomBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  // Holds the root by reference and writes it only when the first value is placed. A null `policy`
  // makes every duplicate member fail the parse.
  StrictDomBuilder(Json& root, DuplicatePolicy policy) : root_(root), policy_(policy) {}

  bool null() { return put(Json(nullptr)); }
  bool boolean(bool v) { return put(Json(v)); }
  bool number_integer(number_integer_t v) { return put(Json(v)); }
  bool number_unsigned(number_unsigned_t v) { return put(Json(v)); }
  // The number's source text is dropped. The value is stored as the document's 32-bit float type,
  // so the reader only ever sees float precision.
  bool number_float(number_float_t v, const string_t&) { return put(Json(v)); }
  bool string(string_t& v) { return put(Json(std::move(v))); }
  // JSON text never produces binary values; returning false stops the parse if one were reported.
  bool binary(binary_t&) { return false; }

  bool start_object(std::size_t) { return open(Json::object()); }
  // The depth handed to the policy is the count of open containers, so keys of the top-level
  // object get 1 and keys one object deeper get 2.
  bool key(string_t& k) {
    Json& obj = *stack_.back();
    if (obj.contains(k)) {
      // Without a policy, or when the policy says no, returning false aborts sax_parse and the
      // whole document is refused.
      if (!policy_ || !policy_(static_cast<int>(stack_.size()), k)) return false;
      skip_next_ = true;  // keep the first value of an allowed duplicate
      pending_key_.clear();
      return true;
    }
    pending_key_ = k;
    skip_next_ = false;
    return true;
  }
  // The parser only reports an end after the matching start, so the stack is never empty here.
  bool end_object() {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  // Returning false makes sax_parse return false instead of throwing. Because strict mode is on,
  // text after the value also lands here.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

 private:
  // Returns where the value now lives so that open() can push it. Pointers on the stack stay
  // valid: an array parent only grows while it is on top, which is after its open child has been
  // popped, and object members live in a std::map.
  Json* place(Json&& value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    if (skip_next_) {
      // A skipped duplicate still needs a place for its children: keep it aside.
      skip_next_ = false;
      scratch_.push_back(std::move(value));
      return &scratch_.back();
    }
    // operator[] creates the member under the key just read by key().
    Json& slot = parent[pending_key_];
    slot = std::move(value);
    return &slot;
  }
  bool put(Json&& value) {
    place(std::move(value));
    return true;
  }
  bool open(Json&& container) {
    // At most max_json_depth containers may be open together. With 64 open, the 65th start fails
    // the parse.
    if (static_cast<int>(stack_.size()) >= max_json_depth) return false;
    stack_.push_back(place(std::move(container)));
    return true;
  }

  Json& root_;
  DuplicatePolicy policy_;
  std::vector<Json*> stack_;
  std::deque<Json> scratch_;  // skipped duplicates; a deque keeps the pointers on the stack valid
  std::string pending_key_;
  bool skip_next_ = false;
};

// A value is a one-member object whose key names the kind, for example {"i32":-3}. "f32" takes any
// number, integers included, and converts it to float. Anything else, or an object with zero or
// several members, is refused.
std::optional<SavedValue> read_saved_value(const Json& v) {
  if (!v.is_object() || v.size() != 1) return std::nullopt;
  const auto it = v.begin();
  const std::string& kind = it.key();
  const Json& value = it.value();
  if (kind == "f32") {
    if (!value.is_number()) return std::nullopt;
    return SavedValue(value.get<float>());
  }
  if (kind == "i32") {
    // nlohmann stores non-negative integers as unsigned, so only negative integers reach this
    // branch. A float such as 5.0 fails both integer branches.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
      const int64_t i = value.get<int64_t>();
      if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
        return std::nullopt;
      return SavedValue(static_cast<int32_t>(i));
    }
    if (value.is_number_unsigned()) {
      const uint64_t u = value.get<uint64_t>();
      // Example: 2147483647 is kept, while 3000000000 is refused rather than wrapped.
      if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
      return SavedValue(static_cast<int32_t>(u));
    }
    return std::nullopt;
  }
  if (kind == "bool") {
    if (!value.is_boolean()) return std::nullopt;
    return SavedValue(value.get<bool>());
  }
  if (kind == "string") {
    if (!value.is_string()) return std::nullopt;
    return SavedValue(value.get<std::string>());
  }
  return std::nullopt;
}

// One bad value fails the whole map. Ids are already unique because the document was parsed
// without a duplicate policy.
bool read_params(const Json& v, SavedState& out) {
  if (!v.is_object()) return false;
  for (const auto& [id, value] : v.items()) {
    auto saved = read_saved_value(value);
    if (!saved) return false;
    out.params.emplace(id, std::move(*saved));
  }
  return true;
}

bool read_fields(const Json& v, SavedState& out) {
  if (!v.is_object()) return false;
  for (const auto& [key, value] : v.items()) {
    if (!value.is_string()) return false;
    out.fields.emplace(key, value.get<std::string>());
  }
  return true;
}

}  // namespace

std::optional<Json> parse_strict_json(std::string_view text, DuplicatePolicy allow_duplicate) {
  Json root;
  StrictDomBuilder builder(root, allow_duplicate);
  // The final `true` is strict mode: anything but white space after the value makes the parse
  // fail.
  const bool ok = Json::sax_parse(text.begin(), text.end(), &builder,
                                  nlohmann::detail::input_format_t::json, true);
  if (!ok) return std::nullopt;
  return root;
}

// The int32 is widened to the document's int64 integer type. dump() throws a type error on text
// that is no valid UTF-8; the catch turns that into an empty result.
std::optional<std::string> write_saved_state(const SavedState& state) {
  try {
    Json params = Json::object();
    for (const auto& [id, value] : state.params) {
      Json v = Json::object();
      std::visit(
          [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, float>)
              v["f32"] = x;
            else if constexpr (std::is_same_v<T, int32_t>)
              v["i32"] = static_cast<int64_t>(x);
            else if constexpr (std::is_same_v<T, bool>)
              v["bool"] = x;
            else
              v["string"] = x;
          },
          value);
      params[id] = std::move(v);
    }
    Json fields = Json::object();
    for (const auto& [key, text] : state.fields) fields[key] = text;
    // The three members in their fixed order (the object type would sort them).
    std::string out = "{\"version\":";
    // Dumping the version through Json escapes it as a JSON string.
    out += Json(state.version).dump();
    out += ",\"params\":";
    out += params.dump();
    out += ",\"fields\":";
    out += fields.dump();
    out += '}';
    return out;
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

// Accepts either the object form, where params and fields are required, version is optional and
// other members are ignored, or a three-element array in the order version, params, fields.
std::optional<SavedState> read_saved_state(std::string_view bytes) {
  auto doc = parse_strict_json(bytes, nullptr);
  if (!doc) return std::nullopt;
  SavedState out;
  if (doc->is_object()) {
    const auto params = doc->find("params");
    const auto fields = doc->find("fields");
    if (params == doc->end() || fields == doc->end()) return std::nullopt;
    if (const auto version = doc->find("version"); version != doc->end()) {
      if (!version->is_string()) return std::nullopt;
      out.version = version->get<std::string>();
    }
    if (!read_params(*params, out) || !read_fields(*fields, out)) return std::nullopt;
    return out;
  }
  if (doc->is_array()) {
    // The same three members as a sequence: version, params, fields.
    if (doc->size() != 3 || !(*doc)[0].is_string()) return std::nullopt;
    out.version = (*doc)[0].get<std::string>();
    if (!read_params((*doc)[1], out) || !read_fields((*doc)[2], out)) return std::nullopt;
    return out;
  }
  return std::nullopt;
}

// Stores each Float parameter as float and each Integer or Enum parameter as int32, read from the
// unmodulated value through the matching subclass.
SavedState make_saved_state(const std::string& version, const std::vector<ParamEntry>& params,
                            std::map<std::string, std::string> fields) {
  SavedState s;
  s.version = version;
  for (const auto& e : params) {
    Parameter* p = e.parameter;
    switch (p->kind()) {
      case ParameterKind::Float:
        s.params.emplace(e.id, static_cast<RealParameter*>(p)->unmodulated_value());
        break;
      case ParameterKind::Integer:
      case ParameterKind::Enum:
        s.params.emplace(e.id, static_cast<IntegerParameter*>(p)->unmodulated_value());
        break;
    }
  }
  s.fields = std::move(fields);
  return s;
}

// Each saved id is looked up by a linear scan; if two entries share an id, the later one wins.
// Unknown ids are skipped. A value of the wrong kind leaves the parameter unchanged, yet the
// parameter is still listed as visited.
std::vector<Parameter*> apply_saved_params(const SavedState& state,
                                           const std::vector<ParamEntry>& params) {
  std::vector<Parameter*> visited;
  for (const auto& [id, value] : state.params) {
    Parameter* p = nullptr;
    for (const auto& e : params)
      if (e.id == id) p = e.parameter;
    if (!p) continue;
    switch (p->kind()) {
      case ParameterKind::Float:
        if (const float* f = std::get_if<float>(&value))
          static_cast<RealParameter*>(p)->set_plain(*f);
        break;
      case ParameterKind::Integer:
      case ParameterKind::Enum:
        // An enumeration without stable identifiers takes only the index; "string" is ignored.
        if (const int32_t* i = std::get_if<int32_t>(&value))
          static_cast<IntegerParameter*>(p)->set_plain(*i);
        break;
    }
    visited.push_back(p);
  }
  return visited;
}

}  // namespace tw::framework
