// Premultiplied-alpha drawing inside Dear ImGui, whose renderer blends straight alpha: the
// commands between begin and end are drawn with (ONE, ONE_MINUS_SRC_ALPHA), so vertex colours
// carry premultiplied bytes as they are.
#pragma once

struct ImDrawList;
struct ImDrawCmd;

namespace tw::toolkit {

// Adds a draw callback that switches the renderer to premultiplied blending for what follows.
void begin_premultiplied(ImDrawList& list);
// Adds the renderer's reset callback, which restores its own (straight) blending.
void end_premultiplied(ImDrawList& list);

// The callback itself, for tests that look for it in a draw list.
void premultiplied_blend_callback(const ImDrawList* list, const ImDrawCmd* cmd);

// Brackets a scope of draw calls.
class PremultipliedScope {
 public:
  explicit PremultipliedScope(ImDrawList& list) : list_(list) { begin_premultiplied(list_); }
  ~PremultipliedScope() { end_premultiplied(list_); }
  PremultipliedScope(const PremultipliedScope&) = delete;
  PremultipliedScope& operator=(const PremultipliedScope&) = delete;

 private:
  ImDrawList& list_;
};

}  // namespace tw::toolkit
