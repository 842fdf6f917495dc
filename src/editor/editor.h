// The editor's entry points: the editor object a plug-in instance hands to the framework, and
// the per-frame body that builds the window's contents.
#pragma once

#include <memory>

#include "core/scope_plugin.h"
#include "editor/frame.h"
#include "framework/editor_adapter.h"
#include "framework/param_writer.h"

struct ImGuiContext;

namespace tw::editor {

// Takes further handles to the 23 members the editor uses and binds update_frame to them and to
// the editor's own FrameWorkspace.
std::unique_ptr<framework::EditorAdapter> create_editor(core::ScopePlugin& plugin);

// The handles create_editor keeps, in slot order.
EditorHandles editor_handles(core::ScopePlugin& plugin);

// The per-frame record update_frame hands to draw_frame: it borrows the handles and the frame's
// parameter writer for one frame and copies nothing.
struct FrameContext {
  core::Locked<core::SampleHistory>& history_in;
  core::Locked<core::SampleHistory>& history_2;
  core::Locked<core::SampleHistory>& history_3;
  core::Locked<core::SampleHistory>& history_4;
  core::Locked<core::SampleHistory>& history_5;
  core::Locked<core::SampleHistory>& history_6;
  const std::shared_ptr<std::atomic<float>>& sample_rate;
  core::ScopeParams& params;
  framework::ParameterWriter& param_setter;
  core::SharedFlag& analyze;
  core::SharedFlag& sync;
  core::SharedFlag& alt_sync;
  core::SharedFlag& flip;
  core::Locked<core::trace_index>& focus_index;
  core::SharedFlag& show_2;
  core::SharedFlag& show_3;
  core::SharedFlag& show_4;
  core::SharedFlag& show_5;
  core::SharedFlag& show_6;
  core::SharedFlag& show_in;
  core::SharedFlag& show_sum;
  std::atomic<int32_t>& saved_scale;
  core::SharedFftPlanner& fft_planner;
  std::atomic<float>& clip_countdown;
};

// The size reserved below the control row for the display.
inline constexpr float display_region_width = 900.0f;
inline constexpr float display_region_height = 380.0f;

// Borrows the handles and the writer for one frame.
FrameContext frame_context(EditorHandles& handles, framework::ParameterWriter& param_setter);

// The contents of the central panel for one frame; see editor.cpp for its steps. The display is
// built from `workspace`, which the editor keeps from frame to frame.
void draw_frame(FrameContext& frame, FrameWorkspace& workspace);

// The only part of a frame that holds the six history locks: takes them in index order, empties
// all six when `restart` (a click of the control row asked for it), copies them into `copy`
// under that one holding (so the copies have one length) and releases them, history_6 first.
// The copies are sized beforehand, so nothing is allocated while the locks are held. Nothing
// else may be locked when it is called.
void restart_and_copy(FrameContext& frame, bool restart, HistoryCopies& copy);

// One frame: the central panel over the whole window with draw_frame as its contents.
// `context` must be current, between NewFrame and Render.
void update_frame(EditorHandles& handles, FrameWorkspace& workspace, ImGuiContext& context,
                  framework::ParameterWriter& param_setter);

}  // namespace tw::editor
