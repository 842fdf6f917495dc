// SampleHistory: a ring buffer used as a double-ended queue of samples. The audio thread adds at
// the front and trims at the back for every kept sample, so both ends must be O(1); the buffer
// only grows (on demand, or ahead of time through reserve) and never shrinks.
#include "core/shared_cells.h"

#include <algorithm>
#include <cstring>

namespace tw::core {

SampleHistory::SampleHistory(std::size_t capacity)
    : buffer_(capacity, 0.0f), zeros_after_back_(capacity) {}

void SampleHistory::reserve(std::size_t capacity) {
  if (capacity > buffer_.size()) grow(capacity);
}

void SampleHistory::write(std::size_t index, float sample) {
  if (index < length_) buffer_[physical(index)] = sample;
}

void SampleHistory::lengthen(std::size_t length) {
  if (length > buffer_.size()) grow(length);
  const std::size_t added = length - length_;
  const std::size_t zeros = known_zeros();
  if (added > zeros) zero(length_ + zeros, length);
  zeros_after_back_ = added < zeros ? zeros - added : 0;
  length_ = length;
}

void SampleHistory::clear() {
  zero(0, length_);
  zeros_after_back_ = known_zeros() + length_;
  length_ = 0;
}

void SampleHistory::zero(std::size_t from, std::size_t to) {
  if (from >= to) return;
  // At most two contiguous stretches of the ring.
  const std::size_t first = physical(from);
  const std::size_t n = to - from;
  const std::size_t head = std::min(n, buffer_.size() - first);
  std::memset(buffer_.data() + first, 0, head * sizeof(float));
  std::memset(buffer_.data(), 0, (n - head) * sizeof(float));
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
  zeros_after_back_ = buffer_.size() - length_;
}

}  // namespace tw::core
