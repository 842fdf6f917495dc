// The editor's small on/off switch with a label: it looks and behaves like the standard
// checkbox, but keeps only a fraction of the interactive width as its minimum, so a switch with
// a one- or two-letter label takes little more room than its box and label.
#pragma once

#include <string_view>

#include "toolkit/widgets.h"

namespace tw::editor {

inline constexpr float compact_width_factor = 0.45f;

// A primary click toggles `value` once and marks the response changed. The caller holds the
// lock of the switch that `value` belongs to for the whole call.
toolkit::Response compact_checkbox(bool& value, std::string_view label);

// The size the switch reserves for a label of the given text size with the current style.
ImVec2 compact_checkbox_size(ImVec2 text_size);

}  // namespace tw::editor
