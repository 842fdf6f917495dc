// libFuzzer target: the strict saved-state reader and the "editor-state" reader with arbitrary
// bytes, then a full load into a parameter set. Nothing may crash, hang or leak; an accepted
// document must write back out and read again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/persisted_fields.h"
#include "core/scope_params.h"
#include "framework/state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  tw::core::parse_editor_state(bytes);
  const auto state = tw::framework::read_saved_state(bytes);
  if (!state) return 0;
  static auto params = tw::core::new_scope_params();
  const auto table = tw::core::parameter_list(*params);
  tw::framework::apply_saved_params(*state, table);
  tw::core::load_persisted_fields(*params, state->fields);
  const auto doc = tw::framework::write_saved_state(tw::core::collect_saved_state(*params, table));
  if (!doc || !tw::framework::read_saved_state(*doc)) __builtin_trap();
  return 0;
}
