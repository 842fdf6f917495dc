// The shared part of one plug-in instance, whichever standard carries it.
#include "framework/wrapper_common.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cstring>

#include "framework/state.h"

namespace tw::framework {

// Builds the id index once from the list. If two entries share a hash, emplace keeps the first,
// and the later one can be reached only by its index.
ParamTable::ParamTable(std::vector<ParamEntry> entries) : entries_(std::move(entries)) {
  by_hash_.reserve(entries_.size());
  for (const auto& e : entries_) by_hash_.emplace(e.parameter->hash(), e.parameter);
}

// A single map lookup. An id with no parameter returns null.
Parameter* ParamTable::by_hash(uint32_t id) const {
  const auto it = by_hash_.find(id);
  return it == by_hash_.end() ? nullptr : it->second;
}

namespace {
// MXCSR flush-to-zero (bit 15) only: subnormal results become 0, but subnormal inputs keep
// their value (denormals-are-zero would read them as 0 in the side-chain comparison and the
// gain).
constexpr unsigned ftz_bit = 0x8000;
}  // namespace

// Reads the whole MXCSR word and ORs in only the flush-to-zero bit, so the caller's rounding mode
// and exception masks stay as they were. The destructor writes the saved word back unchanged.
DenormalGuard::DenormalGuard() : saved_(_mm_getcsr()) {
  _mm_setcsr(saved_ | ftz_bit);
}
DenormalGuard::~DenormalGuard() {
  _mm_setcsr(saved_);
}

// Each position field moves only when the host gave it, and beats also need a tempo. Example:
// offset 480 at 48000 Hz is 0.01 s, so at tempo 120 the beats advance by 0.01 / 60 * 120 = 0.02.
TransportInfo advance_transport(const TransportInfo& t, uint32_t offset) {
  if (offset == 0) return t;
  TransportInfo out = t;
  const double seconds = static_cast<double>(offset) / static_cast<double>(t.sample_rate);
  if (out.pos_samples) *out.pos_samples += offset;
  if (out.pos_seconds) *out.pos_seconds += seconds;
  if (out.pos_beats && out.tempo) *out.pos_beats += seconds / 60.0 * *out.tempo;
  return out;
}

// The table and the editor are built from plugin_, so plugin_ must come first in the member order.
// The loop keeps the widest auxiliary port count and channel count across all layouts, so the
// buffers fit whichever layout is selected later. Example: layouts with aux {2} and {1, 4} give 2
// ports and 4 channels.
InstanceCore::InstanceCore(const PluginDescription& description)
    : description_(description),
      plugin_(description.create()),
      params_(plugin_->parameter_list()),
      editor_(plugin_->create_editor()) {
  for (const auto& l : description_.layouts) {
    aux_ports_ = std::max(aux_ports_, l.aux_input_channels.size());
    for (uint32_t c : l.aux_input_channels) max_aux_channels_ = std::max(max_aux_channels_, c);
  }
  host_aux_.resize(aux_ports_);
  aux_blocks_.resize(aux_ports_);
}

InstanceCore::~InstanceCore() = default;

const AudioLayout& InstanceCore::layout() const {
  return description_.layouts[layout_index()];
}

bool InstanceCore::select_layout(std::size_t index) {
  if (index >= description_.layouts.size()) return false;
  layout_index_.store(index, std::memory_order_release);
  return true;
}

// active_ stays false while the buffers and the plug-in are set up, so value_changed and
// load_state do not retarget in the meantime. Everything the audio thread uses is sized here: 2
// ports × 4 channels gives 8 pointer slots.
void InstanceCore::activate(float sample_rate, uint32_t max_frames) {
  if (max_frames == 0) max_frames = 4096;  // a host that announces nothing gets room for 4096
  active_.store(false, std::memory_order_release);
  sample_rate_.store(sample_rate, std::memory_order_relaxed);
  max_frames_ = max_frames;
  silence_.assign(max_frames, 0.0f);
  aux_pointers_.assign(static_cast<std::size_t>(aux_ports_) * max_aux_channels_, nullptr);
  plugin_->initialize(sample_rate, max_frames);
  reset_smoothers();
  active_.store(true, std::memory_order_release);
}

void InstanceCore::deactivate() {
  active_.store(false, std::memory_order_release);
}

// Before activation there is nothing to ramp, because activate resets every smoother anyway.
void InstanceCore::value_changed(Parameter& p) {
  if (active()) p.retarget_smoother(sample_rate(), false);
}

void InstanceCore::reset_smoothers() {
  for (const auto& e : params_.entries()) e.parameter->retarget_smoother(sample_rate(), true);
}

// The parameter reports whether its value changed, so repeating the same value does not restart
// the ramp.
void InstanceCore::set_normalized(Parameter& p, float normalized) {
  if (p.set_normalized(normalized)) value_changed(p);
}

void InstanceCore::set_modulation(Parameter& p, float offset) {
  if (p.set_modulation_offset(offset)) value_changed(p);
}

std::optional<std::string> InstanceCore::save_state() {
  return write_saved_state(
      make_saved_state(identity().version, params_.entries(), plugin_->save_persisted_fields()));
}

// A document that fails to parse returns false before any parameter is touched. Only the
// parameters the state actually set are reset (true) rather than ramped.
bool InstanceCore::load_state(std::string_view bytes) {
  auto state = read_saved_state(bytes);
  if (!state) return false;
  const auto visited = apply_saved_params(*state, params_.entries());
  if (active())
    for (Parameter* p : visited) p->retarget_smoother(sample_rate(), true);
  plugin_->load_persisted_fields(state->fields);
  return true;
}

// The count is the smallest of the host's channels, the layout's channels and 16. A null output
// channel ends the count there. Example: 2 output channels and 1 input channel: channel 0 is
// copied from the input and channel 1 is zeroed. In-place buffers need no copy.
void InstanceCore::bind_main(HostPort main_in, HostPort main_out, uint32_t frames) {
  const AudioLayout& l = layout();
  main_channels_ = 0;
  if (main_out.data) {
    main_channels_ = std::min({main_out.channels, l.main_output_channels, max_main_channels});
    for (uint32_t ch = 0; ch < main_channels_; ++ch) {
      float* out = const_cast<float*>(main_out.data[ch]);
      main_pointers_[ch] = out;
      if (!out) {
        main_channels_ = ch;
        break;
      }
      const float* in = main_in.data && ch < main_in.channels ? main_in.data[ch] : nullptr;
      if (in && in != out)
        std::memmove(out, in, frames * sizeof(float));
      else if (!in)
        std::memset(out, 0, frames * sizeof(float));
    }
  }
  // Passes the layout's auxiliary ports, capped at the count preallocated in the constructor.
  aux_in_block_ = static_cast<uint32_t>(std::min(l.aux_input_channels.size(), aux_ports_));
}

// apply_due runs before the end check, so the last call, at pos == frames, flushes the remaining
// events. An error is kept while the later pieces still run. Example: 1000 frames, max 512, an
// event at 300: the pieces are [0,300), [300,812) and [812,1000).
ProcessResult InstanceCore::run_pieces(BlockEvents& events, uint32_t frames) {
  ProcessResult result = ProcessResult::Normal;
  for (uint32_t pos = 0;;) {
    const uint32_t cut = events.apply_due(pos, frames);
    if (pos >= frames) return result;
    const uint32_t end = std::min(cut, pos + max_frames_);
    if (process_piece(pos, end - pos, events.transport_at(pos)) == ProcessResult::Error)
      result = ProcessResult::Error;
    pos = end;
  }
}

ProcessResult InstanceCore::process_piece(uint32_t offset, uint32_t length,
                                          const TransportInfo& transport) {
  const AudioLayout& l = layout();
  // Host pointers are shifted by offset. silence_ is max_frames long, so it covers any piece.
  for (uint32_t i = 0; i < aux_in_block_; ++i) {
    const uint32_t channels = std::min(l.aux_input_channels[i], max_aux_channels_);
    float** ptrs = aux_pointers_.data() + static_cast<std::size_t>(i) * max_aux_channels_;
    const HostPort& host = host_aux_[i];
    for (uint32_t ch = 0; ch < channels; ++ch) {
      // The routine only reads its auxiliary inputs, so the host's samples are handed on where
      // it gave them (no copy); a channel it left out reads the instance's own silence.
      const float* src = host.data && ch < host.channels ? host.data[ch] : nullptr;
      ptrs[ch] = src ? const_cast<float*>(src) + offset : silence_.data();
    }
    aux_blocks_[i] = BlockChannels{ptrs, channels, length};
  }
  // The same arrays are reused for every piece, so processing allocates nothing.
  for (uint32_t ch = 0; ch < main_channels_; ++ch) main_block_[ch] = main_pointers_[ch] + offset;
  const BlockChannels main{main_block_.data(), main_channels_, length};
  return plugin_->process(main, std::span<const BlockChannels>(aux_blocks_.data(), aux_in_block_),
                          transport);
}

}  // namespace tw::framework
