// The editor's look: the colours it sets on its private copy of the panel's style.
#pragma once

#include "toolkit/style.h"

namespace tw::editor {

// Sets the editor's colours in `style`; every other value stays as it was.
void editor_style(toolkit::Style& style);

// The colour painted over the whole panel every frame.
inline constexpr toolkit::Colour background_fill = toolkit::opaque(0x282828);

}  // namespace tw::editor
