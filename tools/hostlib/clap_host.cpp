// The test host's CLAP side.
#include "hostlib/clap_host.h"

#include <algorithm>
#include <cstring>

#include "hostlib/gui_host.h"

namespace tw::host {
namespace {

// The plug-in only ever passes back the clap_host record this host gave it, and the constructor
// set host_data to the owning ClapHost, so this cast gets back the object whose counters the
// callbacks update.
ClapHost* host_of(const clap_host* h) {
  return static_cast<ClapHost*>(h->host_data);
}

// Both thread checks answer true whatever thread asks, so a plug-in that asserts it is on the main
// or audio thread never fails that check under this host.
bool CLAP_ABI is_main_thread(const clap_host*) {
  return true;
}
bool CLAP_ABI is_audio_thread(const clap_host*) {
  return true;
}
const clap_host_thread_check thread_check{is_main_thread, is_audio_thread};

// Rescans, flush requests and the three request_* callbacks below only count calls; tests read the
// public counters on ClapHost afterwards to see what the plug-in asked for.
void CLAP_ABI params_rescan(const clap_host* h, clap_param_rescan_flags) {
  host_of(h)->rescans++;
}
// Clearing a parameter, marking state dirty and a latency change are accepted and ignored.
void CLAP_ABI params_clear(const clap_host*, clap_id, clap_param_clear_flags) {}
void CLAP_ABI params_request_flush(const clap_host* h) {
  host_of(h)->flush_requests++;
}
const clap_host_params host_params{params_rescan, params_clear, params_request_flush};

void CLAP_ABI state_mark_dirty(const clap_host*) {}
const clap_host_state host_state{state_mark_dirty};

void CLAP_ABI latency_changed(const clap_host*) {}
const clap_host_latency host_latency{latency_changed};

// The host's side of an embedded editor: its window keeps its size (a resize request is
// refused, as in the VST3 frame); showing, hiding and closing need nothing of the host.
void CLAP_ABI gui_resize_hints_changed(const clap_host*) {}
// Refusing every request keeps the embedding window at the size the editor reported when it was
// attached.
bool CLAP_ABI gui_request_resize(const clap_host*, uint32_t, uint32_t) {
  return false;
}
bool CLAP_ABI gui_request_show(const clap_host*) {
  return true;
}
bool CLAP_ABI gui_request_hide(const clap_host*) {
  return true;
}
void CLAP_ABI gui_closed(const clap_host*, bool) {}
const clap_host_gui host_gui{gui_resize_hints_changed, gui_request_resize, gui_request_show,
                             gui_request_hide, gui_closed};

// Compares id against each offered extension in turn; any other id gets nullptr, which a CLAP
// plug-in reads as not supported.
const void* CLAP_ABI get_extension(const clap_host* h, const char* id) {
  if (!std::strcmp(id, CLAP_EXT_THREAD_CHECK)) return &thread_check;
  if (!std::strcmp(id, CLAP_EXT_PARAMS)) return &host_params;
  if (!std::strcmp(id, CLAP_EXT_STATE)) return &host_state;
  if (!std::strcmp(id, CLAP_EXT_LATENCY)) return &host_latency;
  if (!std::strcmp(id, CLAP_EXT_GUI)) return &host_gui;
  // Timers run on the run loop of an editor window that claimed this host (the GUI host).
  if (!std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) && host_of(h)->offers_timers()) {
    return hostlib::clap_host_timer_support_extension();
  }
  return nullptr;
}
void CLAP_ABI request_restart(const clap_host* h) {
  host_of(h)->restart_requests++;
}
void CLAP_ABI request_process(const clap_host* h) {
  host_of(h)->process_requests++;
}
void CLAP_ABI request_callback(const clap_host* h) {
  host_of(h)->callback_requests++;
}

}  // namespace

// host_data must point at this object for host_of to work; copying is deleted, so the pointer
// cannot be left pointing at a different object.
ClapHost::ClapHost(bool offer_timers) : offer_timers_(offer_timers) {
  host_.clap_version = CLAP_VERSION;
  host_.host_data = this;
  host_.name = "tracewinder-testhost";
  host_.vendor = "Velmor";
  host_.url = "https://velmor.example";
  host_.version = "1.0";
  host_.get_extension = get_extension;
  host_.request_restart = request_restart;
  host_.request_process = request_process;
  host_.request_callback = request_callback;
}

// ---------------------------------------------------------------- module
ClapModule::ClapModule(const std::string& path) : module_(path) {
  // Each failure stops at the step that failed and leaves its reason in error_; ok() needs both a
  // found entry and a successful init.
  if (!module_.ok()) {
    error_ = module_.error();
    return;
  }
  entry_ = static_cast<const clap_plugin_entry*>(module_.symbol("clap_entry"));
  if (!entry_) {
    error_ = "no clap_entry";
    return;
  }
  // deinit runs in the destructor only when this init returned true, so init and deinit stay
  // paired.
  initialized_ = entry_->init(path.c_str());
  if (!initialized_) error_ = "init failed";
}

ClapModule::~ClapModule() {
  if (entry_ && initialized_) entry_->deinit();
}

// nullptr both when no entry was found and when the entry has no plug-in factory.
const clap_plugin_factory* ClapModule::factory() const {
  return entry_
             ? static_cast<const clap_plugin_factory*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID))
             : nullptr;
}

// ---------------------------------------------------------------- plug-in
ClapPlugin::ClapPlugin(const clap_plugin* plugin) : plugin_(plugin) {
  // With a null plugin init is not called and init_ok_ is false; a non-null instance whose init
  // failed is still destroyed by the destructor.
  init_ok_ = plugin_ && plugin_->init(plugin_);
}

ClapPlugin::~ClapPlugin() {
  if (!plugin_) return;
  // Deactivating first (which also stops processing) means destroy is never called on an active
  // instance.
  deactivate();
  plugin_->destroy(plugin_);
}

bool ClapPlugin::activate(double sample_rate, uint32_t max_frames) {
  // Calling activate again, e.g. with a new sample rate, first tears down the previous activation,
  // since CLAP does not allow activating an active plug-in.
  if (active_) deactivate();
  // Minimum frames is 1, so any block from 1 to max_frames frames may be processed;
  // start_processing runs only after a successful activate, and processing_ records whether
  // stop_processing is owed.
  active_ = plugin_->activate(plugin_, sample_rate, 1, max_frames);
  if (active_) processing_ = plugin_->start_processing(plugin_);
  return active_;
}

void ClapPlugin::deactivate() {
  if (!active_) return;
  // Teardown runs in the reverse order of activate: stop processing, then deactivate.
  if (processing_) plugin_->stop_processing(plugin_);
  processing_ = false;
  plugin_->deactivate(plugin_);
  active_ = false;
}

std::optional<std::vector<uint8_t>> ClapPlugin::save() const {
  ClapMemoryOStream out;
  const auto* s = state();
  // With no state extension or a false from save, whatever was written so far is dropped and
  // nullopt returned.
  if (!s || !s->save(plugin_, &out.stream)) return std::nullopt;
  return out.data;
}

bool ClapPlugin::load(const std::vector<uint8_t>& bytes) const {
  ClapMemoryIStream in(bytes);
  const auto* s = state();
  return s && s->load(plugin_, &in.stream);
}

std::optional<double> ClapPlugin::value(clap_id id) const {
  double v = 0;
  // nullopt tells a refused or unknown id apart from a real value of 0.
  if (!params() || !params()->get_value(plugin_, id, &v)) return std::nullopt;
  return v;
}

std::string ClapPlugin::value_text(clap_id id, double value) const {
  // Zero-filled, so buf is a terminated string even if the plug-in writes nothing.
  char buf[256] = {};
  if (!params() || !params()->value_to_text(plugin_, id, value, buf, sizeof buf)) return "<error>";
  return std::string(buf);
}

std::vector<clap_id> ClapPlugin::param_ids() const {
  std::vector<clap_id> ids;
  const auto* p = params();
  if (!p) return ids;
  // Indices whose get_info fails are skipped, so the result can hold fewer ids than count reports.
  for (uint32_t i = 0; i < p->count(plugin_); ++i) {
    clap_param_info info{};
    if (p->get_info(plugin_, i, &info)) ids.push_back(info.id);
  }
  return ids;
}

// ---------------------------------------------------------------- streams
ClapMemoryOStream::ClapMemoryOStream() {
  stream.ctx = this;
  // A capture-less lambda converts to the C function pointer the stream needs; ctx carries the
  // object instead of a capture.
  stream.write = [](const clap_ostream* s, const void* buffer, uint64_t size) -> int64_t {
    auto* self = static_cast<ClapMemoryOStream*>(s->ctx);
    // Counts every call, including ones that fail.
    self->calls++;
    // Once fail_after bytes are stored each call returns -1, and a write that would cross the
    // limit is trimmed: with fail_after 10, 8 bytes stored and a 5-byte write, n = min(5, 2) = 2,
    // and the next call fails.
    if (self->data.size() >= self->fail_after) return -1;
    uint64_t n = std::min(size, self->max_chunk);
    n = std::min<uint64_t>(n, self->fail_after - self->data.size());
    const auto* b = static_cast<const uint8_t*>(buffer);
    self->data.insert(self->data.end(), b, b + n);
    return static_cast<int64_t>(n);
  };
}

ClapMemoryIStream::ClapMemoryIStream(std::vector<uint8_t> bytes) : data(std::move(bytes)) {
  stream.ctx = this;
  stream.read = [](const clap_istream* s, void* buffer, uint64_t size) -> int64_t {
    auto* self = static_cast<ClapMemoryIStream*>(s->ctx);
    // Never more than max_chunk and never past the end: 10 bytes, pos 8 and a 4-byte read give 2;
    // at the end n is 0, which a CLAP reader takes as end of stream.
    const uint64_t n = std::min({size, self->max_chunk, self->data.size() - self->pos});
    if (n > 0) std::memcpy(buffer, self->data.data() + self->pos, n);
    self->pos += n;
    return static_cast<int64_t>(n);
  };
}

// ---------------------------------------------------------------- events
ClapEventList::ClapEventList() {
  // Input and output tables both point back at this list, so what a plug-in pushes through out_ is
  // stored alongside what in_ reads.
  in_.ctx = this;
  in_.size = [](const clap_input_events* l) {
    return static_cast<const ClapEventList*>(l->ctx)->size();
  };
  in_.get = [](const clap_input_events* l, uint32_t i) {
    return static_cast<const ClapEventList*>(l->ctx)->get(i);
  };
  out_.ctx = this;
  // Every push succeeds and the event is copied, so the plug-in's event need not outlive the call.
  out_.try_push = [](const clap_output_events* l, const clap_event_header* e) {
    static_cast<ClapEventList*>(l->ctx)->add(*e);
    return true;
  };
}

void ClapEventList::add(const clap_event_header& e) {
  const std::size_t at = storage_.size();
  // Rounds each event up to a multiple of 8 bytes so every stored offset stays 8-aligned: size 20
  // takes 24 bytes, 56 takes 56.
  const std::size_t padded = (e.size + 7) & ~std::size_t{7};
  storage_.resize(at + padded);
  std::memcpy(storage_.data() + at, &e, e.size);
  // Offsets rather than pointers are kept because storage_ may move when it grows; pointers from
  // get stay good only until the next add.
  offsets_.push_back(at);
}

const clap_event_header* ClapEventList::get(uint32_t i) const {
  if (i >= offsets_.size()) return nullptr;
  return reinterpret_cast<const clap_event_header*>(storage_.data() + offsets_[i]);
}

void ClapEventList::add_param_value(uint32_t time, clap_id id, double value) {
  clap_event_param_value e{};
  // Header order is size, time, space, type, flags.
  e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
  e.param_id = id;
  // -1 in the note fields is CLAP's wildcard, so the value applies to every note, port, channel
  // and key.
  e.note_id = e.port_index = e.channel = e.key = -1;
  e.value = value;
  // The header is the event's first member and carries sizeof e, so add copies the whole event.
  add(e.header);
}

void ClapEventList::add_param_mod(uint32_t time, clap_id id, double amount) {
  clap_event_param_mod e{};
  e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_MOD, 0};
  e.param_id = id;
  e.note_id = e.port_index = e.channel = e.key = -1;
  e.amount = amount;
  add(e.header);
}

void ClapEventList::add_transport(uint32_t time, const clap_event_transport& t) {
  clap_event_transport e = t;
  // The caller's header is replaced, so size, type and time are right whatever t carried.
  e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
  add(e.header);
}

clap_event_transport make_clap_transport(double beats, double tempo, bool playing) {
  clap_event_transport t{};
  t.header = {sizeof t, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
  t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
            CLAP_TRANSPORT_HAS_SECONDS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE |
            (playing ? CLAP_TRANSPORT_IS_PLAYING : 0);
  // Positions are fixed-point, scaled by CLAP's factors; the seconds come from the tempo: 6 beats
  // at 120 BPM is 6 * 60 / 120 = 3 s.
  t.song_pos_beats = static_cast<clap_beattime>(beats * static_cast<double>(CLAP_BEATTIME_FACTOR));
  t.song_pos_seconds =
      static_cast<clap_sectime>(beats * 60.0 / tempo * static_cast<double>(CLAP_SECTIME_FACTOR));
  t.tempo = tempo;
  // Truncates to a whole four-beat bar: beats 6 give bar start 4 and bar_number 1, counted from 0.
  const double bar = static_cast<double>(static_cast<int64_t>(beats / 4.0)) * 4.0;
  t.bar_start = static_cast<clap_beattime>(bar * static_cast<double>(CLAP_BEATTIME_FACTOR));
  t.bar_number = static_cast<int32_t>(beats / 4.0);
  t.tsig_num = 4;
  t.tsig_denom = 4;
  return t;
}

// ---------------------------------------------------------------- processor
ClapProcessor::ClapProcessor(uint32_t channels, uint32_t aux_ports, uint32_t max_frames)
    : channels_(channels) {
  // One main input plus aux_ports side-chain inputs, each channels wide and max_frames long; run's
  // frames must not exceed max_frames.
  in_.assign(1 + aux_ports,
             std::vector<std::vector<float>>(channels, std::vector<float>(max_frames)));
  out_.assign(channels, std::vector<float>(max_frames));
  in_ptrs_.resize(in_.size());
  in_bufs_.resize(in_.size());
  // Every port starts by reporting channels; a test may change an entry, e.g. to 0 to report a
  // port with no buffers.
  input_channel_counts.assign(in_.size(), channels);
}

clap_process_status ClapProcessor::run(const clap_plugin* plugin, uint32_t frames, bool in_place) {
  for (std::size_t p = 0; p < in_.size(); ++p) {
    // The pointer arrays are rebuilt on each run so they follow the current channel vectors.
    in_ptrs_[p].clear();
    for (auto& ch : in_[p]) in_ptrs_[p].push_back(ch.data());
    in_bufs_[p] = {};
    // A zero count reports the port with null data32.
    in_bufs_[p].data32 = input_channel_counts[p] ? in_ptrs_[p].data() : nullptr;
    in_bufs_[p].channel_count = input_channel_counts[p];
  }
  out_ptrs_.clear();
  // In place, the output channels are the main input's own memory, so the plug-in reads and writes
  // the same samples and out_ is left untouched.
  if (in_place) {
    for (std::size_t ch = 0; ch < channels_; ++ch) out_ptrs_.push_back(in_[0][ch].data());
  } else {
    for (auto& ch : out_) out_ptrs_.push_back(ch.data());
  }
  out_buf_ = {};
  out_buf_.data32 = out_ptrs_.data();
  out_buf_.channel_count = channels_;

  clap_process p{};
  p.steady_time = steady_time;
  p.frames_count = frames;
  // The transport pointer is null unless a transport is set.
  p.transport = transport ? &*transport : nullptr;
  p.audio_inputs = in_bufs_.data();
  p.audio_inputs_count = static_cast<uint32_t>(in_bufs_.size());
  p.audio_outputs = &out_buf_;
  p.audio_outputs_count = 1;
  p.in_events = in_events.input();
  p.out_events = out_events.output();
  const clap_process_status s = plugin->process(plugin, &p);
  // Advances after each call, so consecutive runs of 64 frames start at 0, 64, 128.
  steady_time += frames;
  return s;
}

}  // namespace tw::host
