// Who the plug-in is to hosts, and the audio layouts it offers them.
#pragma once

#include <vector>

#include "framework/audio_layout.h"
#include "framework/plugin.h"

namespace tw::core {

const framework::PluginIdentity& plugin_identity();

// Entry 0 (stereo) is the layout a new instance starts with; entry 1 is mono.
const std::vector<framework::AudioLayout>& audio_layouts();

}  // namespace tw::core
