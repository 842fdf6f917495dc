// The CLAP instance: lifecycle, the process call with its block pieces, and the extensions.
#include "framework/clap/clap_instance.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/state.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/clap/clap_gui.h"
#include "framework/clap/clap_missing_ext.h"

namespace tw::framework::clap {

namespace {

// Copies at most N-1 bytes and always terminates the result. For example, a 300-byte name copied
// into a 256-byte array keeps its first 255 bytes.
template <std::size_t N>
void copy_text(char (&dst)[N], const std::string& src) {
  const std::size_t n = std::min(src.size(), N - 1);
  std::memcpy(dst, src.data(), n);
  dst[n] = '\0';
}

// This is null for a null plug-in record, which is why every callback below checks it before use.
ClapInstance* self(const clap_plugin* p) {
  return ClapInstance::from(p);
}

// ---------------------------------------------------------------- clap_plugin
bool CLAP_ABI plugin_init(const clap_plugin* p) {
  return self(p) && self(p)->init();
}
// Deletes the instance that owns the plug-in record, so the host must not use the record
// afterwards.
void CLAP_ABI plugin_destroy(const clap_plugin* p) {
  delete self(p);
}
bool CLAP_ABI plugin_activate(const clap_plugin* p, double sr, uint32_t min_frames,
                              uint32_t max_frames) {
  return self(p) && self(p)->activate(sr, min_frames, max_frames);
}
void CLAP_ABI plugin_deactivate(const clap_plugin* p) {
  if (self(p)) self(p)->deactivate();
}
// Any live instance can start processing, because there is nothing to prepare. Stop and reset have
// nothing to do.
bool CLAP_ABI plugin_start_processing(const clap_plugin* p) {
  return self(p) != nullptr;
}
void CLAP_ABI plugin_stop_processing(const clap_plugin*) {}
void CLAP_ABI plugin_reset(const clap_plugin*) {}
clap_process_status CLAP_ABI plugin_process(const clap_plugin* p, const clap_process* process) {
  return self(p) ? self(p)->process(process) : CLAP_PROCESS_ERROR;
}
const void* CLAP_ABI plugin_get_extension(const clap_plugin* p, const char* id) {
  return self(p) && id ? self(p)->get_extension(id) : nullptr;
}
void CLAP_ABI plugin_on_main_thread(const clap_plugin*) {}

// ---------------------------------------------------------------- clap.audio-ports
const char* port_type(uint32_t channels) {
  return channels == 2 ? CLAP_PORT_STEREO : channels == 1 ? CLAP_PORT_MONO : nullptr;
}

uint32_t CLAP_ABI ports_count(const clap_plugin* p, bool is_input) {
  if (!self(p)) return 0;
  const AudioLayout& l = self(p)->core().layout();
  return is_input ? input_port_count(l) : output_port_count(l);
}

// Port ids number the inputs first and then the outputs. With a stereo main input, one sidechain
// and a stereo main output, the inputs get ids 0 and 1 and the output gets id 2. The main input's
// in-place pair is then 2, and the main output's is 0, since each main port is first in its
// direction.
bool CLAP_ABI ports_get(const clap_plugin* p, uint32_t index, bool is_input,
                        clap_audio_port_info* info) {
  if (!self(p) || !info) return false;
  const AudioLayout& l = self(p)->core().layout();
  const uint32_t inputs = input_port_count(l);
  const std::optional<LayoutPort> port = is_input ? input_port(l, index) : output_port(l, index);
  if (!port) return false;
  // Zeroing first leaves every field that is not set below at zero.
  std::memset(static_cast<void*>(info), 0, sizeof *info);
  // The main ports are each other's in-place pair.
  const bool pair = port->main && l.main_input_channels > 0 && l.main_output_channels > 0;
  info->id = is_input ? index : inputs + index;
  info->in_place_pair = pair ? (is_input ? inputs : 0) : CLAP_INVALID_ID;
  copy_text(info->name, port->name);
  info->flags = port->main ? CLAP_AUDIO_PORT_IS_MAIN : 0;
  info->channel_count = port->channels;
  info->port_type = port_type(port->channels);
  return true;
}

const clap_plugin_audio_ports audio_ports_ext{ports_count, ports_get};

// ---------------------------------------------------------------- clap.audio-ports-config
uint32_t CLAP_ABI config_count(const clap_plugin* p) {
  return self(p) ? static_cast<uint32_t>(self(p)->core().description().layouts.size()) : 0;
}

bool CLAP_ABI config_get(const clap_plugin* p, uint32_t index, clap_audio_ports_config* config) {
  if (!self(p) || !config) return false;
  const auto& layouts = self(p)->core().description().layouts;
  if (index >= layouts.size()) return false;
  const AudioLayout& l = layouts[index];
  // Zeroing first leaves every unset field empty.
  std::memset(config, 0, sizeof *config);
  config->id = index;
  copy_text(config->name, layout_name(l));
  config->input_port_count = input_port_count(l);
  config->output_port_count = output_port_count(l);
  config->has_main_input = l.main_input_channels > 0;
  config->main_input_channel_count = l.main_input_channels;
  config->main_input_port_type = port_type(l.main_input_channels);
  config->has_main_output = l.main_output_channels > 0;
  config->main_output_channel_count = l.main_output_channels;
  config->main_output_port_type = port_type(l.main_output_channels);
  return true;
}

bool CLAP_ABI config_select(const clap_plugin* p, clap_id id) {
  return self(p) && self(p)->core().select_layout(id);
}

const clap_plugin_audio_ports_config audio_ports_config_ext{config_count, config_get,
                                                            config_select};

// ---------------------------------------------------------------- clap.params
uint32_t CLAP_ABI params_count(const clap_plugin* p) {
  return self(p) ? static_cast<uint32_t>(self(p)->core().params().size()) : 0;
}

// A stepped parameter exposes the range 0..step_count in whole steps, and any other parameter
// exposes 0..1. For example, a parameter with step_count 4 reports a maximum of 4.
bool CLAP_ABI params_get_info(const clap_plugin* p, uint32_t index, clap_param_info* info) {
  if (!self(p) || !info) return false;
  ParamTable& table = self(p)->core().params();
  if (index >= table.size()) return false;
  const ParamEntry& e = table.at(index);
  const Parameter& param = *e.parameter;
  std::memset(static_cast<void*>(info), 0, sizeof *info);
  // The parameter's hash serves as its CLAP id, and by_hash finds the parameter again from that id
  // in the other calls.
  info->id = param.hash();
  info->flags = CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_MODULATABLE |
                (param.step_count() > 0 ? CLAP_PARAM_IS_STEPPED : 0);
  info->cookie = nullptr;
  copy_text(info->name, param.name());
  copy_text(info->module, e.group);
  info->min_value = 0.0;
  info->max_value = ClapInstance::clap_max(param);
  info->default_value = ClapInstance::to_clap(param, param.default_normalized());
  return true;
}

// Reports the unmodulated value, so host modulation does not show up as a changed parameter value.
bool CLAP_ABI params_get_value(const clap_plugin* p, clap_id id, double* value) {
  if (!self(p) || !value) return false;
  const Parameter* param = self(p)->core().params().by_hash(id);
  if (!param) return false;
  *value = ClapInstance::to_clap(*param, param->unmodulated_normalized_value());
  return true;
}

// Converts the CLAP value back to normalized form before formatting. The text is cut to size-1
// bytes and terminated.
bool CLAP_ABI params_value_to_text(const clap_plugin* p, clap_id id, double value, char* out,
                                   uint32_t size) {
  if (!self(p) || !out || size == 0) return false;
  const Parameter* param = self(p)->core().params().by_hash(id);
  if (!param) return false;
  const std::string text = param->normalized_to_text(ClapInstance::from_clap(*param, value), true);
  const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return true;
}

bool CLAP_ABI params_text_to_value(const clap_plugin* p, clap_id id, const char* text,
                                   double* value) {
  if (!self(p) || !text || !value) return false;
  const Parameter* param = self(p)->core().params().by_hash(id);
  if (!param) return false;
  const auto normalized = param->text_to_normalized(text);
  if (!normalized) return false;
  *value = ClapInstance::to_clap(*param, *normalized);
  return true;
}

// Applies the host's events in order, then sends out everything the editor has queued. This is the
// path values take when no process call is running.
void CLAP_ABI params_flush(const clap_plugin* p, const clap_input_events* in,
                           const clap_output_events* out) {
  if (!self(p)) return;
  ClapInstance& inst = *self(p);
  if (in) {
    const uint32_t n = in->size(in);
    for (uint32_t i = 0; i < n; ++i)
      if (const clap_event_header* e = in->get(in, i)) inst.apply_event(e);
  }
  inst.drain_events(out);
}

const clap_plugin_params params_ext{params_count,         params_get_info,      params_get_value,
                                    params_value_to_text, params_text_to_value, params_flush};

// ---------------------------------------------------------------- clap.state
bool write_all(const clap_ostream* stream, const void* data, uint64_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const int64_t n = stream->write(stream, bytes, size);
    if (n <= 0) return false;
    bytes += n;
    // The min keeps size from wrapping if the stream reports more bytes than were asked for.
    size -= std::min<uint64_t>(static_cast<uint64_t>(n), size);
  }
  return true;
}

bool read_all(const clap_istream* stream, void* data, uint64_t size) {
  auto* bytes = static_cast<uint8_t*>(data);
  while (size > 0) {
    const int64_t n = stream->read(stream, bytes, size);
    if (n <= 0) return false;
    const uint64_t got = std::min<uint64_t>(static_cast<uint64_t>(n), size);
    bytes += got;
    size -= got;
  }
  return true;
}

// The saved format is an 8-byte little-endian length followed by the document. A 300-byte document
// gets the prefix 2C 01 00 00 00 00 00 00.
bool CLAP_ABI state_save(const clap_plugin* p, const clap_ostream* stream) {
  if (!self(p) || !stream) return false;
  const auto doc = self(p)->core().save_state();
  if (!doc) return false;
  uint8_t prefix[8];
  uint64_t len = doc->size();
  for (int i = 0; i < 8; ++i) prefix[i] = static_cast<uint8_t>(len >> (8 * i));
  return write_all(stream, prefix, 8) && write_all(stream, doc->data(), doc->size());
}

bool CLAP_ABI state_load(const clap_plugin* p, const clap_istream* stream) {
  if (!self(p) || !stream) return false;
  uint8_t prefix[8];
  if (!read_all(stream, prefix, 8)) return false;
  uint64_t len = 0;
  for (int i = 0; i < 8; ++i) len |= static_cast<uint64_t>(prefix[i]) << (8 * i);
  // An oversized length prefix is refused before any allocation is made for it.
  if (len > max_state_bytes) return false;
  std::string doc(len, '\0');
  if (!read_all(stream, doc.data(), len)) return false;
  // The whole document is read before load_state sees any of it.
  return self(p)->core().load_state(doc);
}

const clap_plugin_state state_ext{state_save, state_load};

// ---------------------------------------------------------------- latency, tail, render
uint32_t CLAP_ABI latency_get(const clap_plugin*) {
  return 0;
}
const clap_plugin_latency latency_ext{latency_get};

uint32_t CLAP_ABI tail_get(const clap_plugin*) {
  return 0;
}
const clap_plugin_tail tail_ext{tail_get};

// Hard realtime is never required. Both standard render modes are accepted, and selecting one
// changes nothing.
bool CLAP_ABI render_hard_realtime(const clap_plugin*) {
  return false;
}
bool CLAP_ABI render_set(const clap_plugin* p, clap_plugin_render_mode mode) {
  return self(p) && (mode == CLAP_RENDER_REALTIME || mode == CLAP_RENDER_OFFLINE);
}
const clap_plugin_render render_ext{render_hard_realtime, render_set};

// Normal and KeepAlive both map to CLAP_PROCESS_CONTINUE.
clap_process_status to_clap_status(ProcessResult r) {
  switch (r) {
    case ProcessResult::Error:
      return CLAP_PROCESS_ERROR;
    case ProcessResult::Normal:
      return CLAP_PROCESS_CONTINUE;
    case ProcessResult::Tail:
      return CLAP_PROCESS_TAIL;
    case ProcessResult::KeepAlive:
      return CLAP_PROCESS_CONTINUE;
  }
  // This is reached only for a value outside the enumerators.
  return CLAP_PROCESS_CONTINUE;
}

}  // namespace

// ---------------------------------------------------------------- the instance
ClapInstance::ClapInstance(const PluginDescription& description, const clap_host* host)
    : core_(description), descriptor_(build_plugin_descriptor(description.identity)), host_(host) {
  // Storing this in plugin_data is what lets from() recover the instance from the record in every
  // callback.
  plugin_.desc = &descriptor_->descriptor;
  plugin_.plugin_data = this;
  plugin_.init = plugin_init;
  plugin_.destroy = plugin_destroy;
  plugin_.activate = plugin_activate;
  plugin_.deactivate = plugin_deactivate;
  plugin_.start_processing = plugin_start_processing;
  plugin_.stop_processing = plugin_stop_processing;
  plugin_.reset = plugin_reset;
  plugin_.process = plugin_process;
  plugin_.get_extension = plugin_get_extension;
  plugin_.on_main_thread = plugin_on_main_thread;
}

// Destroying the GUI first closes the editor window and unregisters the host timer before any
// other member is torn down.
ClapInstance::~ClapInstance() {
  gui_.reset();
}

ClapInstance* ClapInstance::from(const clap_plugin* plugin) {
  return plugin ? static_cast<ClapInstance*>(plugin->plugin_data) : nullptr;
}

// The upper end of the CLAP range: the step count for stepped parameters, otherwise 1.
double ClapInstance::clap_max(const Parameter& p) {
  return p.step_count() > 0 ? static_cast<double>(p.step_count()) : 1.0;
}

// For continuous parameters the normalized value is passed through unchanged. For example, with
// step_count 4 a normalized 0.74 gives 2.96, which rounds to step 3.
double ClapInstance::to_clap(const Parameter& p, float normalized) {
  const int32_t steps = p.step_count();
  if (steps <= 0) return static_cast<double>(normalized);
  // Rounded in 32-bit floats, as the parameter rounds its own value: the number is the step it
  // holds.
  return static_cast<double>(std::round(normalized * static_cast<float>(steps)));
}

// Divides by the range maximum without clamping. For example, with step_count 4 a value of 3 gives
// 0.75.
float ClapInstance::from_clap(const Parameter& p, double value) {
  return static_cast<float>(value / clap_max(p));
}

// Looks up the host's params extension for request_flush, and creates the GUI only when the core
// has an editor. A repeated init keeps the existing GUI.
bool ClapInstance::init() {
  if (host_ && host_->get_extension)
    host_params_ =
        static_cast<const clap_host_params*>(host_->get_extension(host_, CLAP_EXT_PARAMS));
  if (core_.editor() && !gui_) gui_ = std::make_unique<ClapGui>(host_, *core_.editor(), writer_);
  return true;
}

// The !(x > 0) form rejects zero, negative and NaN sample rates. The minimum frame count is not
// used.
bool ClapInstance::activate(double sample_rate, uint32_t, uint32_t max_frames) {
  if (!(sample_rate > 0.0)) return false;
  core_.activate(static_cast<float>(sample_rate), max_frames);
  return true;
}

void ClapInstance::deactivate() {
  core_.deactivate();
}

// Asking the host to flush lets the event reach it even while no process call is running.
void ClapInstance::queue_event(const QueuedEvent& e) {
  queue_.push(e);  // a full queue drops the event; the value itself has changed already
  if (host_params_ && host_params_->request_flush) host_params_->request_flush(host_);
}

// Every queued event is popped even when there is no output list, and such events are dropped.
// Events that are not values are sent as gesture events carrying their own type.
void ClapInstance::drain_events(const clap_output_events* out) {
  QueuedEvent e;
  while (queue_.pop(e)) {
    if (!out || !out->try_push) continue;
    if (e.type == CLAP_EVENT_PARAM_VALUE) {
      clap_event_param_value v{};
      // The header fields are size, time 0, core event space, type and flags 0.
      v.header = {sizeof v, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
      v.param_id = e.param_id;
      v.cookie = nullptr;
      // A value of -1 in each of these fields means the value applies to all notes, ports,
      // channels and keys.
      v.note_id = -1;
      v.port_index = -1;
      v.channel = -1;
      v.key = -1;
      v.value = e.value;
      out->try_push(out, &v.header);
    } else {
      clap_event_param_gesture g{};
      g.header = {sizeof g, 0, CLAP_CORE_EVENT_SPACE_ID, e.type, 0};
      g.param_id = e.param_id;
      out->try_push(out, &g.header);
    }
  }
}

// Returns true for a handled core event even when its parameter id is unknown. It returns false
// for events that are too short, from another space, or of another type. Transport events are only
// size-checked here, and the block events apply them.
bool ClapInstance::apply_event(const clap_event_header* e) {
  if (e->space_id != CLAP_CORE_EVENT_SPACE_ID) return false;
  switch (e->type) {
    case CLAP_EVENT_PARAM_VALUE: {
      // Checking the size before the cast keeps a short event from being read past its end.
      if (e->size < sizeof(clap_event_param_value)) return false;
      const auto* v = reinterpret_cast<const clap_event_param_value*>(e);
      if (Parameter* p = core_.params().by_hash(v->param_id))
        core_.set_normalized(*p, from_clap(*p, v->value));
      return true;
    }
    case CLAP_EVENT_PARAM_MOD: {
      if (e->size < sizeof(clap_event_param_mod)) return false;
      const auto* m = reinterpret_cast<const clap_event_param_mod*>(e);
      if (Parameter* p = core_.params().by_hash(m->param_id))
        core_.set_modulation(*p, from_clap(*p, m->amount));
      return true;
    }
    case CLAP_EVENT_TRANSPORT:
      return e->size >= sizeof(clap_event_transport);
    default:
      return false;
  }
}

// Only fields whose flags are set are filled, and the others keep their TransportInfo defaults.
// Beat and second times are fixed-point, so a song_pos_beats of 2 × CLAP_BEATTIME_FACTOR becomes
// 2.0 beats.
TransportInfo transport_from_clap(const clap_event_transport& t, float sample_rate) {
  TransportInfo info;
  info.sample_rate = sample_rate;
  info.playing = (t.flags & CLAP_TRANSPORT_IS_PLAYING) != 0;
  if (t.flags & CLAP_TRANSPORT_HAS_TEMPO) info.tempo = t.tempo;
  if (t.flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE)
    info.time_signature = TimeSignature{t.tsig_num, t.tsig_denom};
  if (t.flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) {
    info.pos_beats =
        static_cast<double>(t.song_pos_beats) / static_cast<double>(CLAP_BEATTIME_FACTOR);
    info.bar_start = static_cast<double>(t.bar_start) / static_cast<double>(CLAP_BEATTIME_FACTOR);
  }
  if (t.flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE)
    info.pos_seconds =
        static_cast<double>(t.song_pos_seconds) / static_cast<double>(CLAP_SECTIME_FACTOR);
  return info;
}

namespace {

// The events of one CLAP process call: values and modulation are applied at their time, and
// they and transport changes cut the block; other events are passed over.
class ClapBlockEvents final : public BlockEvents {
 public:
  // The event count is read once. A null list or a list without a size function counts as empty.
  ClapBlockEvents(ClapInstance& instance, const clap_input_events* events,
                  const TransportInfo& transport, float sample_rate)
      : BlockEvents(transport),
        instance_(instance),
        events_(events),
        count_(events && events->size ? events->size(events) : 0),
        sample_rate_(sample_rate) {}

  // Applies every event due at or before pos, and returns the time of the next event that cuts the
  // block, or frames when none is left. Event times past the block are clamped to frames. For
  // example, with 512 frames and value events at 0 and 128: a call at pos 0 applies the first
  // event and returns 128, and a call at 128 applies the second and returns 512.
  uint32_t apply_due(uint32_t pos, uint32_t frames) override {
    while (next_ < count_) {
      const clap_event_header* e = events_->get(events_, next_);
      if (!e) {
        ++next_;
        continue;
      }
      const uint32_t t = std::min(e->time, frames);
      const bool core = e->space_id == CLAP_CORE_EVENT_SPACE_ID;
      // A later event that this wrapper does not read is skipped without cutting the block.
      if (t > pos && pos < frames) {
        if (core && (e->type == CLAP_EVENT_PARAM_VALUE || e->type == CLAP_EVENT_PARAM_MOD ||
                     e->type == CLAP_EVENT_TRANSPORT))
          return t;
        ++next_;  // nothing this wrapper reads
        continue;
      }
      // apply_event ignores events it does not handle, so every due event can be passed to it.
      instance_.apply_event(e);
      // The transport change takes effect at the event's own time within the block.
      if (core && e->type == CLAP_EVENT_TRANSPORT && e->size >= sizeof(clap_event_transport))
        set_transport(
            transport_from_clap(*reinterpret_cast<const clap_event_transport*>(e), sample_rate_),
            t);
      ++next_;
    }
    return frames;
  }

 private:
  ClapInstance& instance_;
  const clap_input_events* events_;
  const uint32_t count_;
  const float sample_rate_;
  uint32_t next_ = 0;
};

// Only the 32-bit sample buffers are handed to the core.
HostPort port_of(const clap_audio_buffer& b) {
  return {b.data32, b.channel_count};
}

}  // namespace

// Fails unless the core is active. The steps run in order: denormals are guarded for the call,
// queued editor events go out, the ports are bound, and the transport comes from the host or holds
// only the sample rate. The block then runs in pieces cut at events.
clap_process_status ClapInstance::process(const clap_process* p) {
  if (!p || !core_.active()) return CLAP_PROCESS_ERROR;
  DenormalGuard denormals;
  drain_events(p->out_events);
  core_.bind_ports(p->audio_inputs, p->audio_inputs_count, p->audio_outputs, p->audio_outputs_count,
                   p->frames_count, port_of);
  const float sr = core_.sample_rate();
  TransportInfo transport;
  transport.sample_rate = sr;
  if (p->transport) transport = transport_from_clap(*p->transport, sr);
  ClapBlockEvents events(*this, p->in_events, transport, sr);
  return to_clap_status(core_.run_pieces(events, p->frames_count));
}

// The GUI and timer-support extensions are offered only when the core has an editor.
const void* ClapInstance::get_extension(const char* id) {
  if (!std::strcmp(id, CLAP_EXT_AUDIO_PORTS)) return &audio_ports_ext;
  if (!std::strcmp(id, CLAP_EXT_AUDIO_PORTS_CONFIG)) return &audio_ports_config_ext;
  if (!std::strcmp(id, CLAP_EXT_PARAMS)) return &params_ext;
  if (!std::strcmp(id, CLAP_EXT_STATE)) return &state_ext;
  if (!std::strcmp(id, CLAP_EXT_LATENCY)) return &latency_ext;
  if (!std::strcmp(id, CLAP_EXT_TAIL)) return &tail_ext;
  if (!std::strcmp(id, CLAP_EXT_RENDER)) return &render_ext;
  if (core_.editor()) {
    if (!std::strcmp(id, CLAP_EXT_GUI)) return gui_extension();
    if (!std::strcmp(id, CLAP_EXT_TIMER_SUPPORT)) return timer_support_extension();
  }
  return nullptr;
}

// ---------------------------------------------------------------- the editor's writer
void ClapParamWriter::begin_gesture(Parameter& p) {
  instance_.queue_event({CLAP_EVENT_PARAM_GESTURE_BEGIN, p.hash(), 0.0});
}

// The value is set first, and the value read back from the parameter is what gets sent. The host
// therefore receives the stored value, for example one rounded to a step.
void ClapParamWriter::write_normalized(Parameter& p, float normalized) {
  instance_.core().set_normalized(p, normalized);
  instance_.queue_event({CLAP_EVENT_PARAM_VALUE, p.hash(),
                         ClapInstance::to_clap(p, p.unmodulated_normalized_value())});
}

void ClapParamWriter::end_gesture(Parameter& p) {
  instance_.queue_event({CLAP_EVENT_PARAM_GESTURE_END, p.hash(), 0.0});
}

// The host owns the new instance through the returned record, and plugin_destroy deletes it.
const clap_plugin* create_instance(const PluginDescription& description, const clap_host* host) {
  auto* inst = new ClapInstance(description, host);
  return inst->plugin();
}

// Returns null for a null record or for an instance without an editor.
ClapGui* clap_gui_of(const clap_plugin* plugin) {
  ClapInstance* inst = ClapInstance::from(plugin);
  return inst ? inst->gui() : nullptr;
}

}  // namespace tw::framework::clap
