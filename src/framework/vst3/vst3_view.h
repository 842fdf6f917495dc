// The VST3 editor view ("editor"): IPlugView and IPlugViewContentScaleSupport over the editor
// adapter, embedded in the host's X11 window, with frames on the host's IRunLoop.
#pragma once

#include <pluginterfaces/gui/iplugview.h>

#include "framework/editor_adapter.h"
#include "framework/param_writer.h"

namespace tw::framework::vst3 {

// A new view with a reference count of 1 that belongs to the caller. The view keeps `owner`
// (the instance) alive with a reference of its own until it is destroyed.
Steinberg::IPlugView* create_plug_view(EditorAdapter& editor, ParameterWriter& writer,
                                       Steinberg::FUnknown* owner);

}  // namespace tw::framework::vst3
