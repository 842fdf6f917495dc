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

// Takes further handles to the 23 members the editor uses and binds update_frame to them.
std::unique_ptr<framework::EditorAdapter> create_editor(core::ScopePlugin& plugin);

// The handles create_editor keeps, in slot order.
EditorHandles editor_handles(core::ScopePlugin& plugin);

// One frame: the central panel over the whole window with draw_frame as its contents.
// `context` must be current, between NewFrame and Render.
void update_frame(EditorHandles& handles, ImGuiContext& context,
                  framework::ParameterWriter& param_setter);

}  // namespace tw::editor
