// The plug-in object: the parameter set and every piece of state that the audio thread and
// the editor share. The two sides never call each other; they meet only in these members.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "core/capture_backlog.h"
#include "core/scope_params.h"
#include "core/shared_cells.h"
#include "framework/process.h"

namespace tw::core {

using HistoryHandle = std::shared_ptr<Locked<SampleHistory>>;
using FlagHandle = std::shared_ptr<SharedFlag>;

struct ScopePlugin {
  std::shared_ptr<ScopeParams> params;
  std::shared_ptr<Locked<trace_index>> focus_index;
  std::shared_ptr<std::atomic<float>> clip_countdown;
  FlagHandle flip;
  FlagHandle show_in;
  FlagHandle show_2;
  FlagHandle show_3;
  FlagHandle show_4;
  FlagHandle show_5;
  FlagHandle show_6;
  FlagHandle show_sum;
  HistoryHandle history_in;
  HistoryHandle history_2;
  HistoryHandle history_3;
  HistoryHandle history_4;
  HistoryHandle history_5;
  HistoryHandle history_6;
  FlagHandle sync;
  FlagHandle alt_sync;
  std::shared_ptr<Locked<int32_t>> sync_index;
  std::shared_ptr<Locked<int32_t>> alt_sync_counter;
  std::shared_ptr<SharedFftPlanner> fft_planner;
  FlagHandle analyze;
  std::shared_ptr<std::atomic<float>> sample_rate;
  std::shared_ptr<std::atomic<int32_t>> saved_scale;
  // The audio thread's own: not shared, and never handed to the editor.
  std::unique_ptr<CaptureState> capture_state;

  // The six histories in trace_index order.
  std::array<HistoryHandle, trace_count> histories() const {
    return {history_in, history_2, history_3, history_4, history_5, history_6};
  }
  HistoryCells history_cells() const {
    return {history_in.get(), history_2.get(), history_3.get(),
            history_4.get(),  history_5.get(), history_6.get()};
  }

  // Audio thread: captures one piece while the editor is open. `aux_inputs` holds the five
  // auxiliary ports. Never writes the audio; always answers Normal.
  framework::ProcessResult process_block(const framework::BlockChannels& main,
                                         std::span<const framework::BlockChannels> aux_inputs,
                                         const framework::TransportInfo& transport) {
    // The closed-editor path is the common one: inline, so it costs the caller one load chain.
    if (!params->editor_state->window_open()) return framework::ProcessResult::Normal;
    return capture(main, aux_inputs, transport);
  }

  // Main thread, when processing is set up (no process call runs meanwhile): room for the
  // longest "Length" at this rate, so the audio thread does not allocate in practice, and for
  // `kept_aside_room` kept samples that the capture may hold back while the editor holds the
  // histories (by default a quarter of a second at this rate, and never less than at 192 kHz).
  // Anything still kept aside is written into the histories first.
  void reserve_histories(float sample_rate);
  void reserve_histories(float sample_rate, std::size_t kept_aside_room);

 private:
  // The body of process_block while the editor is open; kept out of line.
  [[gnu::noinline]] framework::ProcessResult capture(
      const framework::BlockChannels& main, std::span<const framework::BlockChannels> aux_inputs,
      const framework::TransportInfo& transport);
};

ScopePlugin new_scope_plugin();

// The most samples a history holds at this sample rate: the longest "Length", and the one sample
// added at the front before the back is trimmed. What reserve_histories reserves, and what the
// editor sizes its copies to before it takes the locks.
std::size_t history_room(float sample_rate);

}  // namespace tw::core
