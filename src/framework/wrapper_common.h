// What the CLAP and VST3 wrappers share: one instance's plug-in object and parameter table,
// the layout in force, the processing set-up with its preallocated auxiliary storage, the
// block driver that cuts a host block into pieces at each format's events, flush-to-zero, and
// the saved state with its size cap.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/plugin.h"

namespace tw::framework {

// The parameters in list order (the index hosts see), found by their numeric ids.
class ParamTable {
 public:
  explicit ParamTable(std::vector<ParamEntry> entries);

  std::size_t size() const { return entries_.size(); }
  const ParamEntry& at(std::size_t index) const { return entries_[index]; }
  const std::vector<ParamEntry>& entries() const { return entries_; }
  // Null for an id that names no parameter. No allocation: safe on the audio thread.
  Parameter* by_hash(uint32_t id) const;

 private:
  std::vector<ParamEntry> entries_;
  std::unordered_map<uint32_t, Parameter*> by_hash_;
};

// Flush-to-zero for the lifetime of the guard (inputs are read as they are); the caller's mode
// after.
class DenormalGuard {
 public:
  DenormalGuard();
  ~DenormalGuard();
  DenormalGuard(const DenormalGuard&) = delete;
  DenormalGuard& operator=(const DenormalGuard&) = delete;

 private:
  unsigned saved_;
};

// The transport of the sample `offset` frames after the one `t` describes.
TransportInfo advance_transport(const TransportInfo& t, uint32_t offset);

// One host port's channels for a whole block (the host's pointers).
struct HostPort {
  const float* const* data = nullptr;
  uint32_t channels = 0;
};

// The largest number of channels a main port may hand the plug-in (more are not passed on).
inline constexpr uint32_t max_main_channels = 16;

// The largest saved-state document a load accepts; a longer one is refused before allocating.
inline constexpr uint64_t max_state_bytes = 16u << 20;

// A format's events of one host block, read in time order by the shared piece loop: each
// standard's cursor applies its own events and says where they cut the block.
class BlockEvents {
 public:
  explicit BlockEvents(const TransportInfo& transport) : transport_(transport) {}

  // Applies every event due at `pos` (every one left once pos has reached `frames`) and
  // returns where the piece starting at `pos` must end at the latest: the time of the next
  // event that cuts the block, or `frames`.
  virtual uint32_t apply_due(uint32_t pos, uint32_t frames) = 0;
  // The transport of the piece starting at `pos`.
  TransportInfo transport_at(uint32_t pos) const {
    return advance_transport(transport_, pos - transport_time_);
  }

 protected:
  ~BlockEvents() = default;
  // A transport the host reported for the sample at `time` of the block.
  void set_transport(const TransportInfo& transport, uint32_t time) {
    transport_ = transport;
    transport_time_ = time;
  }

 private:
  TransportInfo transport_;
  uint32_t transport_time_ = 0;
};

class InstanceCore {
 public:
  explicit InstanceCore(const PluginDescription& description);
  ~InstanceCore();

  const PluginDescription& description() const { return description_; }
  const PluginIdentity& identity() const { return description_.identity; }
  Plugin& plugin() { return *plugin_; }
  ParamTable& params() { return params_; }
  EditorAdapter* editor() { return editor_.get(); }

  // The layout in force, always a whole entry of the description's table.
  const AudioLayout& layout() const;
  std::size_t layout_index() const { return layout_index_.load(std::memory_order_acquire); }
  bool select_layout(std::size_t index);

  // Main thread: processing is being set up / torn down. Resets every smoother.
  void activate(float sample_rate, uint32_t max_frames);
  void deactivate();
  bool active() const { return active_.load(std::memory_order_acquire); }
  float sample_rate() const { return sample_rate_.load(std::memory_order_relaxed); }
  uint32_t max_frames() const { return max_frames_; }

  // After a value change of `p` from any source: ramps its smoother once processing is set up.
  void value_changed(Parameter& p);
  void reset_smoothers();

  // Sets `p` from a normalised value and retargets when the value changed.
  void set_normalized(Parameter& p, float normalized);
  void set_modulation(Parameter& p, float offset);

  // The saved-state document, or nothing when it cannot be made.
  std::optional<std::string> save_state();
  // The whole load or nothing: false leaves every value as it was.
  bool load_state(std::string_view bytes);

  // Audio thread. Binds the host's ports for the block, each of the format's port records read
  // through `port_of`: inputs[0] is the main input and the rest are the auxiliary inputs in
  // order, outputs[0] is the main output. Copies the main input into the main output where the
  // two differ; ports the host left out are silence.
  template <class Port, class PortOf>
  void bind_ports(const Port* inputs, uint32_t input_count, const Port* outputs,
                  uint32_t output_count, uint32_t frames, PortOf port_of) {
    if (!inputs) input_count = 0;
    if (!outputs) output_count = 0;
    for (std::size_t i = 0; i < host_aux_.size(); ++i)
      host_aux_[i] = i + 1 < input_count ? port_of(inputs[i + 1]) : HostPort{};
    bind_main(input_count > 0 ? port_of(inputs[0]) : HostPort{},
              output_count > 0 ? port_of(outputs[0]) : HostPort{}, frames);
  }
  // Audio thread: runs the plug-in's routine over the bound block in pieces, cut where `events`
  // says and into pieces of at most max_frames(). Error if any piece reported one.
  ProcessResult run_pieces(BlockEvents& events, uint32_t frames);

 private:
  void bind_main(HostPort main_in, HostPort main_out, uint32_t frames);
  // One piece [offset, offset + length) with length <= max_frames(): the plug-in's routine runs
  // over the piece of the main output and of every auxiliary input (silence where the host gave
  // none).
  ProcessResult process_piece(uint32_t offset, uint32_t length, const TransportInfo& transport);

  const PluginDescription& description_;
  std::unique_ptr<Plugin> plugin_;
  ParamTable params_;
  std::unique_ptr<EditorAdapter> editor_;
  std::atomic<std::size_t> layout_index_{0};

  std::atomic<bool> active_{false};
  std::atomic<float> sample_rate_{44100.0f};
  uint32_t max_frames_ = 0;
  uint32_t max_aux_channels_ = 0;
  std::size_t aux_ports_ = 0;

  // Preallocated at activation.
  std::vector<float> silence_;  // max_frames zeros for auxiliary channels the host left out
  std::vector<float*> aux_pointers_;
  std::vector<BlockChannels> aux_blocks_;
  std::vector<HostPort> host_aux_;
  std::array<float*, max_main_channels> main_pointers_{};
  std::array<float*, max_main_channels> main_block_{};
  uint32_t main_channels_ = 0;
  uint32_t aux_in_block_ = 0;
};

// A fixed-size single-producer, single-consumer queue (the editor's parameter gestures on their
// way to the audio or main thread). Never allocates after construction.
template <class T, std::size_t N>
class SpscQueue {
 public:
  bool push(const T& v) {
    const auto head = head_.load(std::memory_order_relaxed);
    const auto next = (head + 1) % N;
    if (next == tail_.load(std::memory_order_acquire)) return false;
    items_[head] = v;
    head_.store(next, std::memory_order_release);
    return true;
  }
  bool pop(T& v) {
    const auto tail = tail_.load(std::memory_order_relaxed);
    if (tail == head_.load(std::memory_order_acquire)) return false;
    v = items_[tail];
    tail_.store((tail + 1) % N, std::memory_order_release);
    return true;
  }
  bool empty() const {
    return tail_.load(std::memory_order_acquire) == head_.load(std::memory_order_acquire);
  }

 private:
  std::array<T, N> items_{};
  std::atomic<std::size_t> head_{0};
  std::atomic<std::size_t> tail_{0};
};

}  // namespace tw::framework
