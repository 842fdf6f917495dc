// The history writes that the capture could not make because the editor held the histories:
// kept in the order they were made, in storage reserved ahead, and written into the histories
// the next time the capture holds them. Owned by the audio thread; the editor never sees it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/shared_cells.h"

namespace tw::core {

// The two things the capture does with one kept sample's six values, on each history: add them
// at the front, or overwrite the one at `index` (a negative index or one past the back writes
// nothing); either way the history is then fitted to `length`. The capture and the backlog both
// go through these, so a kept-aside write lands exactly as a direct one would have.
inline void push_and_fit(SampleHistory& h, float sample, std::size_t length) {
  h.push_front(sample);
  if (h.size() != length) h.resize(length);
}
inline void write_and_fit(SampleHistory& h, int32_t index, float sample, std::size_t length) {
  if (index >= 0) h.write(static_cast<std::size_t>(index), sample);
  if (h.size() != length) h.resize(length);
}

inline int32_t wrapping_add(int32_t v, int32_t d) {
  return static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(d));
}

class CaptureBacklog {
 public:
  using Values = std::array<float, trace_count>;  // one kept sample, by trace_index

  // Room for `samples` kept samples in at most `runs` runs (a run is a stretch of pushes, or of
  // writes at consecutive indices, with one length). Empties the backlog. Allocates and touches
  // every page, so the audio thread never meets a fresh one. Not while a process call runs.
  void reserve(std::size_t samples, std::size_t runs);
  std::size_t room() const { return samples_[0].size(); }
  bool empty() const { return used_ == 0; }

  // Audio thread. False, and nothing kept, when the room is used up.
  bool push(const Values& v, std::size_t length) {
    if (used_ == room()) return false;
    if (!extends_last(false, 0, length) && !start_run(false, 0, length)) return false;
    add(v);
    return true;
  }
  bool write(int32_t index, const Values& v, std::size_t length) {
    if (used_ == room()) return false;
    if (!extends_last(true, index, length) && !start_run(true, index, length)) return false;
    add(v);
    return true;
  }

  // Makes every kept write on the histories, oldest first, and empties the backlog.
  void write_into(const HistoryLocks& held);

 private:
  struct Run {
    bool indexed;
    int32_t first_index;  // indexed runs: the index of the first sample
    std::size_t length;
    std::size_t begin, count;  // the run's samples in samples_
  };

  bool extends_last(bool indexed, int32_t index, std::size_t length) {
    if (run_count_ == 0) return false;
    Run& r = runs_[run_count_ - 1];
    if (r.indexed != indexed || r.length != length) return false;
    if (indexed && wrapping_add(r.first_index, static_cast<int32_t>(r.count)) != index)
      return false;
    return true;
  }
  bool start_run(bool indexed, int32_t index, std::size_t length) {
    if (run_count_ == runs_.size()) return false;
    runs_[run_count_++] = Run{indexed, index, length, used_, 0};
    return true;
  }
  void add(const Values& v) {
    for (std::size_t k = 0; k < trace_count; ++k) samples_[k][used_] = v[k];
    ++used_;
    ++runs_[run_count_ - 1].count;
  }

  std::array<std::vector<float>, trace_count> samples_;  // by trace_index, oldest first
  std::vector<Run> runs_;
  std::size_t used_ = 0;
  std::size_t run_count_ = 0;
};

// What the audio thread alone keeps from one piece to the next: the writes it has not been able
// to make yet, and the switches as it last read them, for a piece in which the editor holds one.
struct CaptureState {
  CaptureBacklog kept_aside;
  bool sync = false;
  bool alt_sync = false;
  bool analyze = false;
};

}  // namespace tw::core
