// libFuzzer target: the text-to-value parsers of the four parameters (host text entry and the
// sliders' typed text). Every accepted text must give a normalised value in 0..1 whose text
// conversion works.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/scope_params.h"
#include "framework/params.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto params = tw::core::new_scope_params();
  static const auto table = tw::core::parameter_list(*params);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& e : table) {
    const auto n = e.parameter->text_to_normalized(text);
    if (!n) continue;
    if (!(*n >= 0.0f && *n <= 1.0f)) __builtin_trap();
    (void)e.parameter->normalized_to_text(*n, true);
  }
  tw::framework::db_text_to_gain(text);
  return 0;
}
