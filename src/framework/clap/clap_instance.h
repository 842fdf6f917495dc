// One CLAP plug-in instance: the clap_plugin record over the shared instance core, with the
// extensions for ports, configurations, parameters, state, latency, tail, render and the GUI.
#pragma once

#include <clap/events.h>
#include <clap/ext/params.h>
#include <clap/host.h>
#include <clap/plugin.h>
#include <clap/process.h>

#include <memory>

#include "framework/clap/clap_entry.h"
#include "framework/param_writer.h"
#include "framework/plugin.h"
#include "framework/wrapper_common.h"

namespace tw::framework::clap {

class ClapGui;
class ClapInstance;

// The editor's parameter writer for CLAP: the value changes at once, and the gesture and value
// events go through a lock-free queue to the next process() or params flush().
class ClapParamWriter final : public ParameterWriter {
 public:
  explicit ClapParamWriter(ClapInstance& instance) : instance_(instance) {}
  void begin_gesture(Parameter& p) override;
  void write_normalized(Parameter& p, float normalized) override;
  void end_gesture(Parameter& p) override;

 private:
  ClapInstance& instance_;
};

class ClapInstance {
 public:
  ClapInstance(const PluginDescription& description, const clap_host* host);
  ~ClapInstance();
  ClapInstance(const ClapInstance&) = delete;
  ClapInstance& operator=(const ClapInstance&) = delete;

  static ClapInstance* from(const clap_plugin* plugin);
  const clap_plugin* plugin() const { return &plugin_; }
  InstanceCore& core() { return core_; }
  ClapGui* gui() { return gui_.get(); }
  ParameterWriter& writer() { return writer_; }

  // A parameter's CLAP value range: step count for stepped parameters, 1 for continuous ones.
  static double clap_max(const Parameter& p);
  // Every value the host is given (the default, get_value, text_to_value, value events): for a
  // stepped parameter the whole number of its step, as hosts cast it to an integer; for a
  // continuous one the normalised value itself.
  static double to_clap(const Parameter& p, float normalized);
  // A value or modulation amount from the host, normalised: over clap_max.
  static float from_clap(const Parameter& p, double value);

  struct QueuedEvent {
    uint16_t type = 0;  // CLAP_EVENT_PARAM_GESTURE_BEGIN, _VALUE or _GESTURE_END
    uint32_t param_id = 0;
    double value = 0.0;
  };
  void queue_event(const QueuedEvent& e);
  void drain_events(const clap_output_events* out);
  // Applies one host event (values, modulation); returns true for events that split a block.
  bool apply_event(const clap_event_header* e);

  // The clap_plugin functions.
  bool init();
  bool activate(double sample_rate, uint32_t min_frames, uint32_t max_frames);
  void deactivate();
  clap_process_status process(const clap_process* process);
  const void* get_extension(const char* id);

 private:
  InstanceCore core_;
  std::unique_ptr<OwnedDescriptor> descriptor_;
  const clap_host* host_;
  const clap_host_params* host_params_ = nullptr;
  clap_plugin plugin_{};
  ClapParamWriter writer_{*this};
  SpscQueue<QueuedEvent, 1024> queue_;
  std::unique_ptr<ClapGui> gui_;
};

// A new instance (as create_plugin makes it); the host destroys it through plugin->destroy.
const clap_plugin* create_instance(const PluginDescription& description, const clap_host* host);

// The transport a CLAP host reports, in the framework's form.
TransportInfo transport_from_clap(const clap_event_transport& t, float sample_rate);

}  // namespace tw::framework::clap
