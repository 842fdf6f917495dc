// CaptureBacklog: reserving its storage and writing what it kept into the histories.
#include "core/capture_backlog.h"

namespace tw::core {

void CaptureBacklog::reserve(std::size_t samples, std::size_t runs) {
  // assign writes every element, so every page is touched here rather than on the audio thread.
  for (auto& s : samples_) s.assign(samples, 0.0f);
  runs_.assign(runs, Run{});
  used_ = 0;
  run_count_ = 0;
}

void CaptureBacklog::write_into(const HistoryLocks& held) {
  // History by history: each one sees the writes in the order they were made, which is all
  // that matters, since the capture treats the six alike and they never depend on each other.
  for (std::size_t k = 0; k < trace_count; ++k) {
    SampleHistory& h = held[k];
    const float* samples = samples_[k].data();
    for (std::size_t r = 0; r < run_count_; ++r) {
      const Run& run = runs_[r];
      const float* s = samples + run.begin;
      if (run.indexed) {
        int32_t index = run.first_index;
        for (std::size_t i = 0; i < run.count; ++i, index = wrapping_add(index, 1))
          write_and_fit(h, index, s[i], run.length);
      } else {
        for (std::size_t i = 0; i < run.count; ++i) push_and_fit(h, s[i], run.length);
      }
    }
  }
  used_ = 0;
  run_count_ = 0;
}

}  // namespace tw::core
