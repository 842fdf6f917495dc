// The cells that the audio thread and the editor share: a value beside its own mutex, and the
// ring buffer that holds one channel's sample history.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "framework/fft.h"

namespace tw::core {

// A locked cell: the value is read or written only while `mutex` is held.
//
// The lock rules for the plug-in's cells:
// - The six histories are taken together, in trace_index order, and released in reverse order
//   (HistoryLocks, below).
//   The editor waits for them with no other mutex held. The audio thread only tries them, once
//   per piece (on a failure it lets go of those it took and keeps the piece's writes aside); it
//   waits for them only when its kept-aside room is used up, and then with nothing else held.
// - The audio thread never waits for a mutex the editor can take: it tries the switches it
//   reads (sync, alt_sync, analyze) and, when one is held, uses the value it read last. The only
//   cells it locks outright are sync_index and alt_sync_counter, which no other thread takes.
// - Inside the histories or without them, a thread holds at most one further mutex at a time,
//   except that the editor may hold focus_index around one show switch at a time.
// The audio thread thus waits only for the histories while holding nothing, or for cells that
// only it takes, so it is never part of a wait cycle; the editor's waits all follow one order
// (the histories, then focus_index, then one other cell), so the editor alone has none either.
template <class T>
struct Locked {
  std::mutex mutex;
  T value{};
};

// One channel's history: a double-ended queue of samples in a ring buffer, index 0 the front.
// It grows when a sample is added to a full buffer or a resize asks for more; it never shrinks.
// It knows how many slots after the back already hold 0.0 (fresh storage, or samples emptied
// by clear), so that the capture, which fits a history to its window by appending zeros, does
// not write them again: after a restart or on the first capture the window fills at no cost.
class SampleHistory {
 public:
  explicit SampleHistory(std::size_t capacity = 130);

  std::size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }
  std::size_t capacity() const { return buffer_.size(); }
  void reserve(std::size_t capacity);

  float operator[](std::size_t index) const { return buffer_[physical(index)]; }
  // The capture adds and trims once per history and kept sample: both inline, the rare
  // growth out of line.
  void push_front(float sample) {
    if (length_ == buffer_.size()) grow(std::max<std::size_t>(buffer_.size() * 2, 16));
    start_ = start_ == 0 ? buffer_.size() - 1 : start_ - 1;
    buffer_[start_] = sample;
    ++length_;
  }
  void write(std::size_t index, float sample);  // index < size()
  // Appends 0.0 at the back or drops from it.
  void resize(std::size_t length) {
    if (length < length_) {
      length_ = length;
      zeros_after_back_ = 0;  // the dropped samples are still there
    } else if (length > length_) {
      lengthen(length);
    }
  }
  // Empties the history. The samples are zeroed (the editor does this under the locks), so
  // that growing back to the window costs the audio thread nothing.
  void clear();

  // Walks from the front to the back.
  template <class F>
  void for_each(F&& f) const {
    for (std::size_t i = 0; i < length_; ++i) f(buffer_[physical(i)]);
  }
  // The samples as at most two contiguous runs, front first.
  struct Runs {
    const float* first;
    std::size_t first_size;
    const float* second;
    std::size_t second_size;
  };
  Runs runs() const;
  // Replaces `out` by the samples, front to back. `out` keeps its storage, so a buffer that is
  // reused from one copy to the next grows only when the history has grown past it.
  void copy_to(std::vector<float>& out) const;

 private:
  std::size_t physical(std::size_t index) const {
    const std::size_t p = start_ + index;
    return p >= buffer_.size() ? p - buffer_.size() : p;
  }
  void grow(std::size_t min_capacity);
  void lengthen(std::size_t length);            // resize to more than length_
  void zero(std::size_t from, std::size_t to);  // indices from the front, to <= capacity
  // The slots after the back known to hold 0.0. A front push takes the free slot farthest from
  // the back, so a count that reached round to it is one too many and is capped here.
  std::size_t known_zeros() const { return std::min(zeros_after_back_, buffer_.size() - length_); }

  std::vector<float> buffer_;
  std::size_t start_ = 0;
  std::size_t length_ = 0;
  std::size_t zeros_after_back_ = 0;  // slots from index length_ on that hold 0.0, uncapped
};

using SharedFlag = Locked<bool>;
using SharedFftPlanner = Locked<framework::FftPlanner>;

// Names a channel trace: 0 is "In" (the main input), 1 to 5 are "2" to "6".
using trace_index = uint8_t;
inline constexpr std::size_t trace_count = 6;

// The six histories' cells, by trace_index.
using HistoryCells = std::array<Locked<SampleHistory>*, trace_count>;

// The six history locks as one, the only way either thread takes them: in trace_index order,
// released in reverse order, and let go of when it goes (as std::unique_lock does).
class HistoryLocks {
 public:
  explicit HistoryLocks(const HistoryCells& cells) : cells_(cells) {}
  ~HistoryLocks() {
    if (held_) unlock();
  }
  HistoryLocks(const HistoryLocks&) = delete;
  HistoryLocks& operator=(const HistoryLocks&) = delete;

  void lock() {
    for (auto* cell : cells_) cell->mutex.lock();
    held_ = true;
  }
  // All six, or none: a held one makes it let go of those it took before it.
  bool try_lock() {
    std::size_t taken = 0;
    while (taken < trace_count && cells_[taken]->mutex.try_lock()) ++taken;
    held_ = taken == trace_count;
    if (!held_)
      while (taken-- > 0) cells_[taken]->mutex.unlock();
    return held_;
  }
  void unlock() {
    for (std::size_t k = trace_count; k-- > 0;) cells_[k]->mutex.unlock();
    held_ = false;
  }
  bool owns_lock() const { return held_; }

  // History k, by trace_index; only while the locks are held.
  SampleHistory& operator[](std::size_t k) const { return cells_[k]->value; }

 private:
  HistoryCells cells_;
  bool held_ = false;
};

}  // namespace tw::core
