// The seven trace colours.
#include "editor/frame.h"

namespace tw::editor {

TracePalette trace_palette() {
  using toolkit::opaque;
  return {{opaque(0xef7b45), opaque(0x0eb1d2), opaque(0x32ff28), opaque(0x0099ff),
           opaque(0xff00ff), opaque(0xe65050)},
          opaque(0xf8ff1f)};
}

}  // namespace tw::editor
