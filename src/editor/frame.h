// The editor's per-frame records: the handles the editor keeps, the trace palette, the lines of
// one frame, what the control row receives, and what the display receives once the frame has
// copied the histories and released them.
#pragma once

#include <array>
#include <atomic>
#include <memory>

#include "core/scope_plugin.h"
#include "editor/workspace.h"
#include "framework/param_writer.h"
#include "toolkit/colour.h"
#include "toolkit/plot_line.h"

namespace tw::editor {

using toolkit::Colour;
using toolkit::PlotLine;

// The 23 shared handles the editor holds, in slot order. sync_index and alt_sync_counter
// belong to the audio thread alone and are not here.
struct EditorHandles {
  core::HistoryHandle history_in, history_2, history_3, history_4, history_5, history_6;
  std::shared_ptr<std::atomic<float>> sample_rate;
  std::shared_ptr<core::ScopeParams> params;
  core::FlagHandle analyze, sync, alt_sync, flip;
  std::shared_ptr<core::Locked<core::trace_index>> focus_index;
  core::FlagHandle show_2, show_3, show_4, show_5, show_6, show_in, show_sum;
  std::shared_ptr<std::atomic<int32_t>> saved_scale;
  std::shared_ptr<core::SharedFftPlanner> fft_planner;
  std::shared_ptr<std::atomic<float>> clip_countdown;
};

// The seven trace colours, rewritten at the start of every frame.
struct TracePalette {
  std::array<Colour, core::trace_count> channels;  // by trace_index: "In", "2" ... "6"
  Colour sum;
};
TracePalette trace_palette();

// The seven lines of one frame, created empty by the frame and filled by the display.
struct TraceLineSet {
  PlotLine line_in, line_2, line_3, line_4, line_5, line_6, line_sum;
};

struct ControlRowContext {
  core::ScopeParams& params;
  framework::ParameterWriter& param_setter;
  core::SharedFlag& analyze;
  core::SharedFlag& sync;
  core::SharedFlag& alt_sync;
  core::SharedFlag& flip;
  // Set by a click that restarts the capture ("Sync", "Alt Sync", "Timing", "Flip"): the frame
  // then empties the six histories under their locks, before it copies them.
  bool& restart;
  core::Locked<core::trace_index>& focus_index;
  std::array<core::SharedFlag*, core::trace_count> show;  // by trace_index: show_in, show_2 ...
  core::SharedFlag& show_sum;
  std::atomic<int32_t>& saved_scale;
};

// The display runs with no history lock held: it reads the frame's copy of the histories and
// builds in buffers the editor keeps between frames.
struct DisplayContext {
  TraceLineSet lines;  // moved in
  core::Locked<core::trace_index>& focus_index;
  TracePalette& palette;  // the display dims it in place
  core::SharedFlag& analyze;
  const HistoryCopies& histories;  // the frame's copy, by trace_index
  core::SharedFftPlanner& fft_planner;
  const std::shared_ptr<std::atomic<float>>& sample_rate;
  std::array<core::SharedFlag*, core::trace_count> show;  // by trace_index
  core::SharedFlag& show_sum;
  std::atomic<float>& clip_countdown;
  DisplayBuffers& buffers;
};

// The body of the display region; the ImGui cursor stands at the region's top-left corner.
void draw_display(DisplayContext ctx);

}  // namespace tw::editor
