// Tests of SampleHistory against a std::deque model: front pushes, writes, resizes, clears and
// growth, with the ring buffer wrapped at every offset, and the two-run view. Growing back
// after a clear or a trim must give zeros, never an old sample, however the ring lies.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

#include "core/shared_cells.h"

namespace tw::core {
namespace {

std::vector<float> contents(const SampleHistory& h) {
  std::vector<float> out;
  h.for_each([&](float v) { out.push_back(v); });
  return out;
}

std::vector<float> from_runs(const SampleHistory& h) {
  const auto r = h.runs();
  std::vector<float> out(r.first, r.first + r.first_size);
  if (r.second_size > 0) out.insert(out.end(), r.second, r.second + r.second_size);
  return out;
}

void expect_same(const SampleHistory& h, const std::deque<float>& model, const char* what) {
  const std::vector<float> want(model.begin(), model.end());
  ASSERT_EQ(h.size(), model.size()) << what;
  EXPECT_EQ(contents(h), want) << what;
  EXPECT_EQ(from_runs(h), want) << what;
  std::vector<float> copy{-1.0f, -2.0f};  // replaced, not appended to
  h.copy_to(copy);
  EXPECT_EQ(copy, want) << what;
  for (std::size_t i = 0; i < model.size(); ++i) ASSERT_EQ(h[i], model[i]) << what << " " << i;
}

TEST(SampleHistory, StartsEmptyWithItsCapacity) {
  SampleHistory h;
  EXPECT_TRUE(h.empty());
  EXPECT_EQ(h.capacity(), 130u);
  EXPECT_EQ(h.runs().first_size + h.runs().second_size, 0u);
}

TEST(SampleHistory, CopyAtEveryWrapOffset) {
  // Capacity 8, lengths with more and less free room than either wrapped part, the front at
  // every physical position: walking and copying out give the model's order whatever the wrap.
  for (const int length : {2, 5, 7, 8})
    for (std::size_t offset = 0; offset < 8; ++offset) {
      SampleHistory h(8);
      std::deque<float> model;
      h.resize(8);  // move the start around by pushing and trimming
      for (std::size_t i = 0; i < offset; ++i) {
        h.resize(7);
        h.push_front(0.0f);
      }
      h.resize(0);
      for (int v = 1; v <= length; ++v) {
        h.push_front(static_cast<float>(v));
        model.push_front(static_cast<float>(v));
      }
      ASSERT_EQ(h.capacity(), 8u) << offset;
      expect_same(h, model, "wrapped");
      EXPECT_EQ(h.capacity(), 8u);
    }
}

TEST(SampleHistory, RandomOperationsMatchADeque) {
  std::mt19937 rng(7);
  SampleHistory h(4);
  std::deque<float> model;
  for (int step = 0; step < 20000; ++step) {
    const int op = static_cast<int>(rng() % 100);
    if (op < 55) {
      const float v = static_cast<float>(step);
      h.push_front(v);
      model.push_front(v);
    } else if (op < 75) {
      const std::size_t len = rng() % 40;
      h.resize(len);
      model.resize(len, 0.0f);
    } else if (op < 88) {
      if (!model.empty()) {
        const std::size_t i = rng() % model.size();
        h.write(i, -1.0f * static_cast<float>(step));
        model[i] = -1.0f * static_cast<float>(step);
      }
      h.write(model.size() + 3, 123.0f);  // past the end: ignored
    } else if (op < 94) {
      h.write(0, 0.5f);  // the front, wherever the ring has it
      if (!model.empty()) model[0] = 0.5f;
    } else if (op < 95) {
      h.reserve(h.capacity() + rng() % 8);
    } else {
      h.clear();
      model.clear();
    }
    expect_same(h, model, "random");
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(SampleHistory, GrowsButNeverShrinks) {
  SampleHistory h(4);
  for (int i = 0; i < 4; ++i) h.push_front(static_cast<float>(i));
  EXPECT_EQ(h.capacity(), 4u);
  h.push_front(4.0f);  // full: grows
  EXPECT_GT(h.capacity(), 4u);
  const std::size_t grown = h.capacity();
  h.clear();
  h.resize(1);
  EXPECT_EQ(h.capacity(), grown);
  h.resize(1000);  // asks for more than the room
  EXPECT_GE(h.capacity(), 1000u);
  EXPECT_EQ(h[999], 0.0f);
  h.reserve(10);
  EXPECT_GE(h.capacity(), 1000u);
  h.reserve(5000);
  EXPECT_EQ(h.capacity(), 5000u);
  EXPECT_EQ(h.size(), 1000u);
}

TEST(SampleHistory, ResizeAppendsZerosAfterStaleData) {
  // Samples trimmed off the back or emptied must not come back when the history grows again,
  // nor when new samples push the front round into the slots they held.
  SampleHistory h(8);
  for (int i = 1; i <= 6; ++i) h.push_front(static_cast<float>(i));
  h.resize(2);
  h.resize(6);
  EXPECT_EQ(contents(h), (std::vector<float>{6, 5, 0, 0, 0, 0}));
  for (int i = 7; i <= 8; ++i) h.push_front(static_cast<float>(i));
  h.clear();
  h.push_front(9.0f);
  h.resize(8);
  EXPECT_EQ(contents(h), (std::vector<float>{9, 0, 0, 0, 0, 0, 0, 0}));
  h.resize(3);
  h.push_front(10.0f);
  h.resize(8);
  EXPECT_EQ(contents(h), (std::vector<float>{10, 9, 0, 0, 0, 0, 0, 0}));
}

TEST(SampleHistory, CopyKeepsTheBufferItIsGiven) {
  // The editor copies the histories into buffers it keeps: a copy that fits must not allocate.
  SampleHistory h(8);
  for (int i = 1; i <= 6; ++i) h.push_front(static_cast<float>(i));
  std::vector<float> out;
  out.reserve(6);
  const float* storage = out.data();
  h.copy_to(out);
  EXPECT_EQ(out.data(), storage);
  h.resize(2);
  h.copy_to(out);
  EXPECT_EQ(out, (std::vector<float>{6, 5}));
  EXPECT_EQ(out.data(), storage);
  h.clear();
  h.copy_to(out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace tw::core
