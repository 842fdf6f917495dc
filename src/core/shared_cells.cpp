// SampleHistory: a ring buffer used as a double-ended queue of samples. The audio thread adds at
// the front and trims at the back for every kept sample, so both ends must be O(1); the buffer
// only grows (on demand, or ahead of time through reserve) and never shrinks.
#include "core/shared_cells.h"

#include <algorithm>
#include <cstring>

namespace tw::core {

SampleHistory::SampleHistory(std::size_t capacity) : buffer_(capacity, 0.0f) {}

void SampleHistory::reserve(std::size_t capacity) {
  if (capacity > buffer_.size()) grow(capacity);
}

void SampleHistory::write(std::size_t index, float sample) {
  if (index < length_) buffer_[physical(index)] = sample;
}

void SampleHistory::lengthen(std::size_t length) {
  if (length > buffer_.size()) grow(length);
  for (std::size_t i = length_; i < length; ++i) buffer_[physical(i)] = 0.0f;
  length_ = length;
}

SampleHistory::Runs SampleHistory::runs() const {
  const float* data = buffer_.data();
  if (length_ == 0) return {data, 0, nullptr, 0};
  const std::size_t head = buffer_.size() - start_;
  if (length_ <= head) return {data + start_, length_, nullptr, 0};
  return {data + start_, head, data, length_ - head};
}

void SampleHistory::copy_to(std::vector<float>& out) const {
  const Runs r = runs();
  out.clear();
  out.insert(out.end(), r.first, r.first + r.first_size);
  out.insert(out.end(), r.second, r.second + r.second_size);
}

void SampleHistory::grow(std::size_t min_capacity) {
  std::vector<float> bigger(min_capacity, 0.0f);
  for (std::size_t i = 0; i < length_; ++i) bigger[i] = buffer_[physical(i)];
  buffer_.swap(bigger);
  start_ = 0;
}

}  // namespace tw::core
