// The persisted state of a plug-in's editor window: its logical size and whether it is open.
#pragma once

#include <atomic>
#include <cstdint>

namespace tw::framework {

struct WindowSize {
  uint32_t width = 0;
  uint32_t height = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

class EditorState {
 public:
  EditorState(uint32_t width, uint32_t height) : size_(pack({width, height})) {}

  // The size is kept in one 64-bit atomic, so a reader never mixes two pairs.
  WindowSize size() const { return unpack(size_.load(std::memory_order_relaxed)); }
  void set_size(WindowSize s) { size_.store(pack(s), std::memory_order_relaxed); }

  bool window_open() const { return open_.load(std::memory_order_relaxed); }
  void set_window_open(bool open) { open_.store(open, std::memory_order_relaxed); }

 private:
  static uint64_t pack(WindowSize s) { return (uint64_t{s.width} << 32) | s.height; }
  static WindowSize unpack(uint64_t v) {
    return {static_cast<uint32_t>(v >> 32), static_cast<uint32_t>(v)};
  }

  std::atomic<uint64_t> size_;
  std::atomic<bool> open_{false};
};

}  // namespace tw::framework
