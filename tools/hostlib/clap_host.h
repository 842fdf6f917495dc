// A CLAP host for tests, benchmarks and the demo: the host record with the extensions a plug-in
// asks for (thread-check, params, state, latency, gui, timer-support), memory streams, and a
// processor that owns the audio buffers, the event lists and the transport of one block.
#pragma once

#include <clap/entry.h>
#include <clap/events.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/host.h>
#include <clap/plugin-factory.h>
#include <clap/plugin.h>
#include <clap/process.h>
#include <clap/stream.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hostlib/module_loader.h"

namespace tw::host {

class ClapHost {
 public:
  // Without `offer_timers` the host has no "clap.timer-support", as some hosts do.
  explicit ClapHost(bool offer_timers = true);
  ClapHost(const ClapHost&) = delete;
  ClapHost& operator=(const ClapHost&) = delete;

  const clap_host* host() const { return &host_; }
  bool offers_timers() const { return offer_timers_; }

  // What the plug-in asked of the host.
  int flush_requests = 0;
  int rescans = 0;
  int restart_requests = 0;
  int process_requests = 0;
  int callback_requests = 0;

 private:
  clap_host host_{};
  bool offer_timers_;
};

// Everything the entry record offers, loaded from a module file.
class ClapModule {
 public:
  explicit ClapModule(const std::string& path);
  ~ClapModule();

  bool ok() const { return entry_ != nullptr && initialized_; }
  const std::string& error() const { return error_; }
  const clap_plugin_entry* entry() const { return entry_; }
  const clap_plugin_factory* factory() const;

 private:
  LoadedModule module_;
  const clap_plugin_entry* entry_ = nullptr;
  bool initialized_ = false;
  std::string error_;
};

// One plug-in instance and its extensions; destroys the instance.
class ClapPlugin {
 public:
  ClapPlugin(const clap_plugin* plugin);  // takes ownership; calls init()
  ~ClapPlugin();
  ClapPlugin(const ClapPlugin&) = delete;
  ClapPlugin& operator=(const ClapPlugin&) = delete;

  const clap_plugin* get() const { return plugin_; }
  bool init_ok() const { return init_ok_; }
  template <class T>
  const T* ext(const char* id) const {
    return static_cast<const T*>(plugin_->get_extension(plugin_, id));
  }
  const clap_plugin_params* params() const { return ext<clap_plugin_params>(CLAP_EXT_PARAMS); }
  const clap_plugin_state* state() const { return ext<clap_plugin_state>(CLAP_EXT_STATE); }
  const clap_plugin_audio_ports* ports() const {
    return ext<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
  }

  bool activate(double sample_rate, uint32_t max_frames);
  void deactivate();
  bool active() const { return active_; }

  // The whole state through the plug-in's clap.state; nothing when saving failed.
  std::optional<std::vector<uint8_t>> save() const;
  bool load(const std::vector<uint8_t>& bytes) const;

  std::optional<double> value(clap_id id) const;
  // The text with units; "<error>" when the plug-in refused.
  std::string value_text(clap_id id, double value) const;
  // Parameter ids in index order.
  std::vector<clap_id> param_ids() const;

 private:
  const clap_plugin* plugin_;
  bool init_ok_ = false;
  bool active_ = false;
  bool processing_ = false;
};

// An output stream into memory. `max_chunk` limits what one write call takes (partial writes);
// `fail_after` makes writes fail once that many bytes are in.
struct ClapMemoryOStream {
  ClapMemoryOStream();
  clap_ostream stream{};
  std::vector<uint8_t> data;
  uint64_t max_chunk = UINT64_MAX;
  uint64_t fail_after = UINT64_MAX;
  int calls = 0;
};

// An input stream over bytes; `max_chunk` limits what one read call returns.
struct ClapMemoryIStream {
  explicit ClapMemoryIStream(std::vector<uint8_t> bytes);
  clap_istream stream{};
  std::vector<uint8_t> data;
  uint64_t pos = 0;
  uint64_t max_chunk = UINT64_MAX;
};

// Event list storage for one process call.
class ClapEventList {
 public:
  ClapEventList();
  void clear() {
    storage_.clear();
    offsets_.clear();
  }
  void add(const clap_event_header& e);  // copies e->size bytes; keep them sorted by time
  void add_param_value(uint32_t time, clap_id id, double value);
  void add_param_mod(uint32_t time, clap_id id, double amount);
  void add_transport(uint32_t time, const clap_event_transport& t);
  uint32_t size() const { return static_cast<uint32_t>(offsets_.size()); }
  const clap_event_header* get(uint32_t i) const;
  const clap_input_events* input() const { return &in_; }
  const clap_output_events* output() const { return &out_; }

 private:
  std::vector<uint8_t> storage_;
  std::vector<std::size_t> offsets_;
  clap_input_events in_{};
  clap_output_events out_{};
};

// Buffers for a main input, `aux_ports` side-chain inputs and a main output, each `channels`
// wide; run() makes one process call of `frames` samples.
class ClapProcessor {
 public:
  ClapProcessor(uint32_t channels, uint32_t aux_ports, uint32_t max_frames);

  std::vector<std::vector<float>>& input(uint32_t port) { return in_[port]; }  // 0 = main
  std::vector<std::vector<float>>& output() { return out_; }
  ClapEventList in_events;
  ClapEventList out_events;
  std::optional<clap_event_transport> transport;
  int64_t steady_time = 0;
  // Replace the channel count the host reports for an input port (0 = none).
  std::vector<uint32_t> input_channel_counts;

  clap_process_status run(const clap_plugin* plugin, uint32_t frames, bool in_place = false);

 private:
  uint32_t channels_;
  std::vector<std::vector<std::vector<float>>> in_;
  std::vector<std::vector<float>> out_;
  std::vector<std::vector<float*>> in_ptrs_;
  std::vector<float*> out_ptrs_;
  std::vector<clap_audio_buffer> in_bufs_;
  clap_audio_buffer out_buf_{};
};

// A transport at `beats` (and the matching seconds) with a tempo and 4/4.
clap_event_transport make_clap_transport(double beats, double tempo, bool playing);

}  // namespace tw::host
