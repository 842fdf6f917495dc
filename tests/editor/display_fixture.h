// Test helper: a plug-in object and the DisplayContext the frame would build from it, with the
// histories filled by the test (single-threaded, so the history locks are not taken). The
// display reads a copy of the histories, taken when the context is built as the frame takes
// it, and builds in buffers that the fixture keeps from one context to the next, as the editor
// keeps its workspace.
#pragma once

#include <initializer_list>
#include <vector>

#include "core/scope_plugin.h"
#include "editor/frame.h"

namespace tw::test {

struct DisplayFixture {
  core::ScopePlugin plugin = core::new_scope_plugin();
  editor::TracePalette palette = editor::trace_palette();
  std::array<core::SampleHistory*, core::trace_count> histories{};  // the shared ones
  editor::HistoryCopies copies;                                     // what the display sees
  editor::DisplayBuffers buffers;
  std::array<core::SharedFlag*, core::trace_count> show{};

  DisplayFixture() {
    const auto h = plugin.histories();
    for (std::size_t k = 0; k < core::trace_count; ++k) histories[k] = &h[k]->value;
    show = {plugin.show_in.get(), plugin.show_2.get(), plugin.show_3.get(),
            plugin.show_4.get(),  plugin.show_5.get(), plugin.show_6.get()};
  }

  editor::DisplayContext context(editor::TraceLineSet lines = {}) {
    for (std::size_t k = 0; k < core::trace_count; ++k) histories[k]->copy_to(copies[k]);
    return {std::move(lines),
            *plugin.focus_index,
            palette,
            *plugin.analyze,
            copies,
            *plugin.fft_planner,
            plugin.sample_rate,
            show,
            *plugin.show_sum,
            *plugin.clip_countdown,
            buffers};
  }

  // Sets history k to `samples`, front first.
  void fill(std::size_t k, const std::vector<float>& samples) {
    core::SampleHistory& h = *histories[k];
    h.clear();
    for (auto it = samples.rbegin(); it != samples.rend(); ++it) h.push_front(*it);
  }
  void fill_all(const std::vector<float>& samples) {
    for (std::size_t k = 0; k < core::trace_count; ++k) fill(k, samples);
  }

  // Show flags by trace_index, then "Sum".
  void set_shown(std::initializer_list<bool> channels, bool sum) {
    std::size_t k = 0;
    for (bool on : channels) show[k++]->value = on;
    plugin.show_sum->value = sum;
  }
  void set_focus(core::trace_index k) { plugin.focus_index->value = k; }
};

}  // namespace tw::test
