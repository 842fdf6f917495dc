// The CLAP 1.x extensions "clap.audio-ports-config", "clap.render" and "clap.tail" for header
// copies that lack them; with the official headers present, those are used instead.
#pragma once

#include <clap/plugin.h>

#if __has_include(<clap/ext/audio-ports-config.h>)
#include <clap/ext/audio-ports-config.h>
#else
#include <clap/string-sizes.h>
extern "C" {
// Declared static, so each translation unit has its own copy of the array; compare extension ids
// by their characters, never by pointer.
static const char CLAP_EXT_AUDIO_PORTS_CONFIG[] = "clap.audio-ports-config";

// The host reads this struct across the C ABI, so the field order and types must stay as they are.
typedef struct clap_audio_ports_config {
  clap_id id;
  char name[CLAP_NAME_SIZE];
  uint32_t input_port_count;
  uint32_t output_port_count;
  bool has_main_input;
  uint32_t main_input_channel_count;
  const char* main_input_port_type;
  bool has_main_output;
  uint32_t main_output_channel_count;
  const char* main_output_port_type;
} clap_audio_ports_config_t;

typedef struct clap_plugin_audio_ports_config {
  uint32_t(CLAP_ABI* count)(const clap_plugin_t* plugin);
  bool(CLAP_ABI* get)(const clap_plugin_t* plugin, uint32_t index,
                      clap_audio_ports_config_t* config);
  // Selects by a configuration's id field, not by its index in get.
  bool(CLAP_ABI* select)(const clap_plugin_t* plugin, clap_id config_id);
} clap_plugin_audio_ports_config_t;
}
#endif

#if __has_include(<clap/ext/render.h>)
#include <clap/ext/render.h>
#else
extern "C" {
static const char CLAP_EXT_RENDER[] = "clap.render";

enum {
  CLAP_RENDER_REALTIME = 0,
  CLAP_RENDER_OFFLINE = 1,
};
// A fixed 32-bit integer rather than the enum type, so the argument's width does not depend on the
// compiler's enum size.
typedef int32_t clap_plugin_render_mode;

typedef struct clap_plugin_render {
  bool(CLAP_ABI* has_hard_realtime_requirement)(const clap_plugin_t* plugin);
  // The host passes one of the two render constants above as `mode`.
  bool(CLAP_ABI* set)(const clap_plugin_t* plugin, clap_plugin_render_mode mode);
} clap_plugin_render_t;
}
#endif

#if __has_include(<clap/ext/tail.h>)
#include <clap/ext/tail.h>
#else
extern "C" {
static const char CLAP_EXT_TAIL[] = "clap.tail";

typedef struct clap_plugin_tail {
  // Called by the host with the plug-in record, like every function in these tables.
  uint32_t(CLAP_ABI* get)(const clap_plugin_t* plugin);
} clap_plugin_tail_t;
}
#endif
