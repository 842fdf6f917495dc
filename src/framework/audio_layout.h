// An audio port layout as the wrappers offer it to hosts, and the rules that name its parts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tw::framework {

struct AudioLayout {
  uint32_t main_input_channels = 0;   // 0: no main input
  uint32_t main_output_channels = 0;  // 0: no main output
  std::vector<uint32_t> aux_input_channels;
  std::vector<uint32_t> aux_output_channels;
  std::optional<std::string> name;
  std::optional<std::string> main_input_name;
  std::optional<std::string> main_output_name;
  std::vector<std::string> aux_input_names;
  std::vector<std::string> aux_output_names;
};

// "Stereo with sidechain", "Input", "Sidechain Input 3", ...: the layout's own names where set,
// otherwise the names hosts are shown by rule.
std::string layout_name(const AudioLayout& layout);
std::string main_input_name(const AudioLayout& layout);
std::string main_output_name(const AudioLayout& layout);
std::string aux_input_name(const AudioLayout& layout, std::size_t index);
std::string aux_output_name(const AudioLayout& layout, std::size_t index);

// The ports of one direction as both standards number them: the main port first where there is
// one, then the auxiliary ports in order.
struct LayoutPort {
  bool main = false;
  uint32_t channels = 0;
  std::string name;
};
uint32_t input_port_count(const AudioLayout& layout);
uint32_t output_port_count(const AudioLayout& layout);
// Nothing for an index at or past the count.
std::optional<LayoutPort> input_port(const AudioLayout& layout, uint32_t index);
std::optional<LayoutPort> output_port(const AudioLayout& layout, uint32_t index);

}  // namespace tw::framework
