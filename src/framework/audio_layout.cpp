// The names hosts see for layouts and ports that carry no name of their own, and the ports of
// a layout by index.
#include "framework/audio_layout.h"

namespace tw::framework {

// An explicit name wins. Otherwise the name follows the main output's channel count, with "with
// sidechain" added when any auxiliary input exists. For example, 6 channels plus an auxiliary
// input give "6 channels with sidechain".
std::string layout_name(const AudioLayout& layout) {
  if (layout.name) return *layout.name;
  const bool sidechain = !layout.aux_input_channels.empty();
  switch (layout.main_output_channels) {
    case 1:
      return sidechain ? "Mono with sidechain" : "Mono";
    case 2:
      return sidechain ? "Stereo with sidechain" : "Stereo";
    default:
      return std::to_string(layout.main_output_channels) + " channels" +
             (sidechain ? " with sidechain" : "");
  }
}

std::string main_input_name(const AudioLayout& layout) {
  return layout.main_input_name.value_or("Input");
}

std::string main_output_name(const AudioLayout& layout) {
  return layout.main_output_name.value_or("Output");
}

// Explicit names are used by index first; ports beyond that list fall back. A single auxiliary
// port is unnumbered. Otherwise numbering starts at 1, so index 0 becomes "Sidechain Input 1".
std::string aux_input_name(const AudioLayout& layout, std::size_t index) {
  if (index < layout.aux_input_names.size()) return layout.aux_input_names[index];
  if (layout.aux_input_channels.size() == 1) return "Sidechain Input";
  return "Sidechain Input " + std::to_string(index + 1);
}

std::string aux_output_name(const AudioLayout& layout, std::size_t index) {
  if (index < layout.aux_output_names.size()) return layout.aux_output_names[index];
  if (layout.aux_output_channels.size() == 1) return "Sidechain Output";
  return "Sidechain Output " + std::to_string(index + 1);
}

// The main port counts as one only when it has channels.
uint32_t input_port_count(const AudioLayout& layout) {
  return (layout.main_input_channels > 0 ? 1u : 0u) +
         static_cast<uint32_t>(layout.aux_input_channels.size());
}

uint32_t output_port_count(const AudioLayout& layout) {
  return (layout.main_output_channels > 0 ? 1u : 0u) +
         static_cast<uint32_t>(layout.aux_output_channels.size());
}

// The bounds check comes first, so the shifted auxiliary index is always in range. With a
// 2-channel main input and one auxiliary port, index 1 maps to auxiliary port 0.
std::optional<LayoutPort> input_port(const AudioLayout& layout, uint32_t index) {
  if (index >= input_port_count(layout)) return std::nullopt;
  if (layout.main_input_channels > 0) {
    if (index == 0) return LayoutPort{true, layout.main_input_channels, main_input_name(layout)};
    --index;
  }
  return LayoutPort{false, layout.aux_input_channels[index], aux_input_name(layout, index)};
}

// Same layout as input_port: the main output takes index 0 when it has channels, and the auxiliary
// ports follow.
std::optional<LayoutPort> output_port(const AudioLayout& layout, uint32_t index) {
  if (index >= output_port_count(layout)) return std::nullopt;
  if (layout.main_output_channels > 0) {
    if (index == 0) return LayoutPort{true, layout.main_output_channels, main_output_name(layout)};
    --index;
  }
  return LayoutPort{false, layout.aux_output_channels[index], aux_output_name(layout, index)};
}

}  // namespace tw::framework
