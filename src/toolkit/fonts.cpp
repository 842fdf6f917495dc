// The embedded DejaVu fonts (DejaVu Sans Condensed, so the control row fits the default window,
// and DejaVu Sans Mono) added to an ImGui font atlas in FontRole order.
#include "toolkit/fonts.h"

#include <imgui.h>

#include <cstddef>

extern const unsigned char tw_embed_dejavu_sans[];
extern const std::size_t tw_embed_dejavu_sans_size;
extern const unsigned char tw_embed_dejavu_sans_mono[];
extern const std::size_t tw_embed_dejavu_sans_mono_size;

namespace tw::toolkit {
namespace {

struct FontEntry {
  FontRole role;
  bool monospace;
  float size;  // points
};

// In FontRole order: the index of an entry is the index of its font in the atlas.
constexpr FontEntry font_entries[] = {
    {FontRole::Body, false, 14.0f},          {FontRole::Monospace, true, 14.0f},
    {FontRole::MonospaceSmall, true, 12.0f}, {FontRole::Small, false, 10.0f},
    {FontRole::Heading, false, 20.0f},
};

}  // namespace

void install_fonts(ImFontAtlas& atlas, float ui_scale) {
  if (!(ui_scale > 0.0f)) ui_scale = 1.0f;
  for (const FontEntry& entry : font_entries) {
    ImFontConfig config;
    // The bytes live in the binary; the atlas must neither free nor copy them.
    config.FontDataOwnedByAtlas = false;
    const unsigned char* data = entry.monospace ? tw_embed_dejavu_sans_mono : tw_embed_dejavu_sans;
    const std::size_t size =
        entry.monospace ? tw_embed_dejavu_sans_mono_size : tw_embed_dejavu_sans_size;
    // ImGui takes a non-const pointer but only reads the data when it does not own it.
    atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(data), static_cast<int>(size),
                               entry.size * ui_scale, &config);
  }
}

ImFont* font(FontRole role) {
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  const int index = static_cast<int>(role);
  if (atlas == nullptr || index < 0 || index >= atlas->Fonts.Size) return ImGui::GetFont();
  return atlas->Fonts[index];
}

}  // namespace tw::toolkit
