// A steady editor frame allocates nothing that grows with "Length": the frame's copies of the
// histories, the point lists, the sum, the transform buffers, the spectra and the vertex data
// are kept from frame to frame. And no frame allocates while it holds the six history locks:
// not the first after the editor opens, nor one after "Length" grows. Counted through the
// editor object's own frame body, with every allocation of the GUI thread seen: operator new is
// replaced for this test program, and Dear ImGui's allocator is pointed at a counter too.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <cstdlib>
#include <new>

#include "editor/editor.h"
#include "editor_harness.h"
#include "headless_imgui.h"

namespace {

// Only the thread that runs the frame counts, and only while it asks to.
thread_local bool counting = false;
thread_local std::size_t counted_bytes = 0;
thread_local std::size_t counted_calls = 0;

// While set, allocations made while this lock is locked are counted apart. It is the history
// lock a frame takes first and lets go of last, and no other thread runs in these tests, so it
// is locked exactly while the frame holds the six.
thread_local pthread_mutex_t* watched_lock = nullptr;
thread_local std::size_t bytes_under_lock = 0;
thread_local std::size_t calls_under_lock = 0;

void* counted_malloc(std::size_t n) {
  if (counting) {
    counted_bytes += n;
    ++counted_calls;
  }
  if (watched_lock != nullptr) {
    // Trying a locked mutex fails whichever thread holds it.
    if (pthread_mutex_trylock(watched_lock) == 0) {
      pthread_mutex_unlock(watched_lock);
    } else {
      bytes_under_lock += n;
      ++calls_under_lock;
    }
  }
  return std::malloc(n == 0 ? 1 : n);
}

}  // namespace

void* operator new(std::size_t n) {
  if (void* p = counted_malloc(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  return operator new(n);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace tw::editor {
namespace {

// Dear ImGui's allocations (draw lists, vertex buffers) through the counter, for the life of
// the contexts made meanwhile.
class CountedImGuiAllocator {
 public:
  CountedImGuiAllocator() {
    ImGui::GetAllocatorFunctions(&alloc_, &free_, &user_);
    ImGui::SetAllocatorFunctions([](std::size_t n, void*) { return counted_malloc(n); },
                                 [](void* p, void*) { std::free(p); });
  }
  ~CountedImGuiAllocator() { ImGui::SetAllocatorFunctions(alloc_, free_, user_); }

 private:
  ImGuiMemAllocFunc alloc_ = nullptr;
  ImGuiMemFreeFunc free_ = nullptr;
  void* user_ = nullptr;
};

void show_all_traces(core::ScopePlugin& plugin) {
  for (auto* flag : {&plugin.show_in, &plugin.show_2, &plugin.show_3, &plugin.show_4,
                     &plugin.show_5, &plugin.show_6, &plugin.show_sum}) {
    (*flag)->value = true;
  }
}

struct Allocations {
  std::size_t bytes = 0, calls = 0;
};

// An open editor at 48 kHz with all seven traces shown; the histories hold "Length" of
// samples, as the capture keeps them.
Allocations steady_frame(float length_ms, bool analyze, bool flip) {
  CountedImGuiAllocator imgui_allocator;
  core::ScopePlugin plugin = core::new_scope_plugin();
  plugin.params->scrollspeed.set_plain(length_ms);
  plugin.sample_rate->store(48000.0f);
  const auto n = static_cast<std::size_t>(48.0f * length_ms);
  const auto histories = plugin.histories();
  for (std::size_t k = 0; k < core::trace_count; ++k) {
    core::SampleHistory& h = histories[k]->value;
    for (std::size_t i = 0; i < n; ++i) h.push_front(0.8f * std::sin(0.01f * float(i * (k + 1))));
  }
  show_all_traces(plugin);
  plugin.analyze->value = analyze;
  plugin.flip->value = flip;
  plugin.clip_countdown->store(1000.0f);  // the markers too

  auto adapter = create_editor(plugin);
  test::HeadlessImGui gui;
  test::NullWriter writer;
  float next = 0.5f;
  auto frame = [&] {
    // The capture moves on between frames: one new sample, the length kept.
    for (const auto& h : histories) {
      h->value.push_front(next);
      h->value.resize(n);
    }
    next = -next;
    gui.raw_frame([&] { adapter->run_frame_body(gui.context(), writer); });
  };
  for (int i = 0; i < 4; ++i) frame();  // buffers grown, plans made, the window settled

  counted_bytes = counted_calls = 0;
  counting = true;
  frame();
  counting = false;
  return {counted_bytes, counted_calls};
}

TEST(SteadyFrame, AllocatesNothingThatGrowsWithLength) {
  for (const bool analyze : {false, true}) {
    for (const bool flip : {false, true}) {
      SCOPED_TRACE(testing::Message() << (analyze ? "spectrum" : "scope") << ", flip " << flip);
      const Allocations short_window = steady_frame(10.0f, analyze, flip);
      const Allocations long_window = steady_frame(1000.0f, analyze, flip);
      std::printf("%s, flip %d: %zu bytes in %zu allocations at 10 ms, %zu in %zu at 1000 ms\n",
                  analyze ? "spectrum" : "scope", flip, short_window.bytes, short_window.calls,
                  long_window.bytes, long_window.calls);
      // 48000 samples a history at 1000 ms: one list of them alone would be 192 kB or more.
      EXPECT_EQ(long_window.bytes, short_window.bytes);
      EXPECT_EQ(long_window.calls, short_window.calls);
      EXPECT_LT(long_window.bytes, 4096u);
    }
  }
}

// Frames that are not steady: the first after the editor opens (a new window, so a new ImGui
// context, and an editor whose buffers are empty), one after "Length" grows from 10 to 1000 ms
// and the histories with it, and the first after the window is closed and opened again.
TEST(FrameUnderTheLocks, AllocatesNothing) {
  for (const bool analyze : {false, true}) {
    SCOPED_TRACE(analyze ? "spectrum" : "scope");
    CountedImGuiAllocator imgui_allocator;
    core::ScopePlugin plugin = core::new_scope_plugin();
    plugin.sample_rate->store(48000.0f);
    plugin.reserve_histories(48000.0f);
    plugin.analyze->value = analyze;
    show_all_traces(plugin);
    const auto histories = plugin.histories();
    auto fill = [&](float length_ms) {
      plugin.params->scrollspeed.set_plain(length_ms);
      const auto n = static_cast<std::size_t>(48.0f * length_ms);
      for (const auto& h : histories) {
        for (std::size_t i = 0; i < n; ++i) h->value.push_front(0.5f * std::sin(0.01f * float(i)));
        h->value.resize(n);
      }
    };
    test::NullWriter writer;
    auto watched_frame = [&](framework::EditorAdapter& editor, test::HeadlessImGui& gui) {
      bytes_under_lock = calls_under_lock = 0;
      watched_lock = plugin.history_in->mutex.native_handle();
      gui.raw_frame([&] { editor.run_frame_body(gui.context(), writer); });
      watched_lock = nullptr;
      return Allocations{bytes_under_lock, calls_under_lock};
    };
    auto expect_none = [](const Allocations& a, const char* frame) {
      EXPECT_EQ(a.bytes, 0u) << frame << ": " << a.calls << " allocations under the locks";
    };

    fill(1000.0f);
    {
      auto editor = create_editor(plugin);
      test::HeadlessImGui gui;
      expect_none(watched_frame(*editor, gui), "the first frame");
    }
    fill(10.0f);
    auto editor = create_editor(plugin);
    {
      test::HeadlessImGui gui;
      for (int i = 0; i < 3; ++i) watched_frame(*editor, gui);
      fill(1000.0f);
      expect_none(watched_frame(*editor, gui), "the frame after Length grew");
    }
    {
      test::HeadlessImGui reopened;
      expect_none(watched_frame(*editor, reopened), "the first frame after reopening");
    }
  }
}

}  // namespace
}  // namespace tw::editor
