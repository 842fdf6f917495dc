// The identity constants and the layout table of the plug-in.
#include "core/plugin_identity.h"

#include <cstring>

#include "build_identity.h"

namespace tw::core {

const framework::PluginIdentity& plugin_identity() {
  // Built once by the lambda on the first call; function-local static initialisation is
  // thread-safe, and later calls return the same object.
  static const framework::PluginIdentity identity = [] {
    framework::PluginIdentity id;
    id.clap_id = "com.velmor.tracewinder";
    id.name = "Tracewinder";
    id.vendor = build::vendor;
    id.url = build::vendor_url;
    id.email = build::vendor_email;
    id.version = build::version;
    id.description = "A simple scrolling oscilloscope";
    id.clap_features = {"audio-effect", "stereo", "mono", "utility"};
    // Copies 16 bytes, the literal's characters without its terminating null.
    std::memcpy(id.vst3_class_id.data(), "TracewinderAAAAA", 16);
    id.vst3_category = "Audio Module Class";
    id.vst3_subcategories = {"Fx", "Analyzer"};
    return id;
  }();
  return identity;
}

const std::vector<framework::AudioLayout>& audio_layouts() {
  // Built once, like the identity; callers get a reference to the same vector every time.
  static const std::vector<framework::AudioLayout> layouts = [] {
    framework::AudioLayout stereo;
    stereo.main_input_channels = 2;
    stereo.main_output_channels = 2;
    // Five auxiliary ports, one for each auxiliary trace the capture reads.
    stereo.aux_input_channels = {2, 2, 2, 2, 2};
    framework::AudioLayout mono;
    mono.main_input_channels = 1;
    mono.main_output_channels = 1;
    mono.aux_input_channels = {1, 1, 1, 1, 1};
    // Stereo comes first, so it is entry 0.
    return std::vector<framework::AudioLayout>{stereo, mono};
  }();
  return layouts;
}

}  // namespace tw::core
