// Switching the GL renderer to premultiplied blending around a run of draw commands.
#include "toolkit/blend.h"

#include <GL/gl.h>
#include <imgui.h>

namespace tw::toolkit {

void premultiplied_blend_callback(const ImDrawList*, const ImDrawCmd*) {
  // Runs inside the renderer, with its GL context current. The alpha channel gets the same
  // factors as in the renderer's own set-up (ONE, ONE_MINUS_SRC_ALPHA).
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void begin_premultiplied(ImDrawList& list) {
  list.AddCallback(premultiplied_blend_callback, nullptr);
}

void end_premultiplied(ImDrawList& list) {
  list.AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

}  // namespace tw::toolkit
