// Test helpers for the audio routine: a piece of audio with the main port and five auxiliary
// ports in real buffers, and a plug-in object set up as the framework leaves it once processing
// runs and the editor window is open.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/scope_plugin.h"

namespace tw::core::testing {

// Six ports (main first) of `channels` channels of `frames` samples each, zero-filled.
struct Piece {
  std::array<std::vector<std::vector<float>>, trace_count> samples;
  std::array<std::vector<float*>, trace_count> pointers;
  std::array<framework::BlockChannels, trace_count> ports;

  Piece(uint32_t channels, uint32_t frames) {
    for (std::size_t k = 0; k < trace_count; ++k) {
      samples[k].assign(channels, std::vector<float>(frames, 0.0f));
      pointers[k].resize(channels);
      for (uint32_t ch = 0; ch < channels; ++ch) pointers[k][ch] = samples[k][ch].data();
      ports[k] = {pointers[k].data(), channels, frames};
    }
  }

  std::vector<float>& main(uint32_t ch) { return samples[0][ch]; }
  std::vector<float>& aux(std::size_t port, uint32_t ch) { return samples[port][ch]; }

  // An auxiliary port that the host gave no data for: its channels stay, its slices are empty.
  void empty_aux(std::size_t port) { ports[port].frames = 0; }

  std::span<const framework::BlockChannels> aux_ports() const {
    return std::span<const framework::BlockChannels>(ports).subspan(1);
  }
};

class CaptureTest : public ::testing::Test {
 protected:
  CaptureTest() : plugin(new_scope_plugin()) {
    plugin.params->editor_state->set_window_open(true);
    // As on activation: the smoother jumps to the current gain (it starts at 0).
    plugin.params->free_gain.retarget_smoother(transport.sample_rate, true);
  }

  framework::ProcessResult run(const Piece& piece) {
    return plugin.process_block(piece.ports[0], piece.aux_ports(), transport);
  }

  std::vector<float> history(std::size_t k) {
    auto h = plugin.histories()[k];
    std::lock_guard<std::mutex> lock(h->mutex);
    std::vector<float> out;
    h->value.for_each([&](float v) { out.push_back(v); });
    return out;
  }

  std::size_t history_size(std::size_t k) {
    auto h = plugin.histories()[k];
    std::lock_guard<std::mutex> lock(h->mutex);
    return h->value.size();
  }

  void set_flag(SharedFlag& f, bool on) {
    std::lock_guard<std::mutex> lock(f.mutex);
    f.value = on;
  }

  int32_t sync_index() {
    std::lock_guard<std::mutex> lock(plugin.sync_index->mutex);
    return plugin.sync_index->value;
  }
  void set_sync_index(int32_t v) {
    std::lock_guard<std::mutex> lock(plugin.sync_index->mutex);
    plugin.sync_index->value = v;
  }
  int32_t alt_counter() {
    std::lock_guard<std::mutex> lock(plugin.alt_sync_counter->mutex);
    return plugin.alt_sync_counter->value;
  }
  void set_alt_counter(int32_t v) {
    std::lock_guard<std::mutex> lock(plugin.alt_sync_counter->mutex);
    plugin.alt_sync_counter->value = v;
  }

  void set_scale(int32_t v) { plugin.params->scaling.set_plain(v); }
  void set_length(float ms) { plugin.params->scrollspeed.set_plain(ms); }

  framework::TransportInfo transport{};
  ScopePlugin plugin;
};

// A sample value that encodes its channel and position exactly (and stays well below 1.0).
inline float mark(uint32_t ch, uint32_t i) {
  return static_cast<float>(ch * 1024 + i + 1) / 4096.0f;
}

}  // namespace tw::core::testing
