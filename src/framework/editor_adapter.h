// The framework's editor object: opens the plug-in window (an X11 child window with a GLX
// context and a Dear ImGui context) inside the host's window and runs a frame body every tick.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <shared_mutex>

#include "framework/editor_state.h"
#include "framework/param_writer.h"

struct ImGuiContext;

namespace tw::framework {

class EditorWindow;  // the open window; internal to the window shell

// A logical size times a UI scale, each side rounded to the nearest pixel, halves away from zero.
WindowSize scaled_size(WindowSize logical, double scale);

// How often a frame runs, on the host's timer or on the adapter's own thread.
inline constexpr uint32_t frame_period_ms = 15;

// A host's frame timer, in a format's terms: once started it calls EditorAdapter::tick() every
// period on the thread that opened the window, until stopped.
class HostTimer {
 public:
  // False when the host offers no timer or refuses this one.
  virtual bool start(uint32_t period_ms) = 0;
  virtual void stop() = 0;

 protected:
  ~HostTimer() = default;
};

class EditorAdapter {
 public:
  // The per-frame body: runs on the GUI thread with the window's ImGui context current, between
  // NewFrame and Render. The toolkit's output is rendered after it returns.
  using FrameBody = std::function<void(ImGuiContext& context, ParameterWriter& writer)>;

  EditorAdapter(std::shared_ptr<EditorState> state, FrameBody body);
  ~EditorAdapter();
  EditorAdapter(const EditorAdapter&) = delete;
  EditorAdapter& operator=(const EditorAdapter&) = delete;

  // Opens a visible child window of the X11 window `parent` at its top-left corner, sized
  // EditorState size x ui_scale, and sets window_open once it exists. With host_timer the host
  // calls tick() every frame period on the thread that opened the window; without it the adapter
  // runs frames on a thread of its own with its own X connection. False when no window could be
  // made.
  bool open_window(unsigned long parent, ParameterWriter& writer, bool host_timer);
  // As above, with frames on `timer` when the host starts it (stopped again if no window can be
  // made), else on the adapter's own thread. Null: no host timer.
  bool open_window(unsigned long parent, ParameterWriter& writer, HostTimer* timer);
  // Clears window_open first, then closes the window and frees every X and GL resource.
  void close_window();
  bool is_open() const;

  // One frame: drains the window's X events, runs the body, renders. No-op while closed or
  // while the adapter runs frames on its own thread.
  void tick();
  // Drains the window's X events without a frame (for hosts that watch connection_fd()).
  void process_events();
  // The X connection's file descriptor while open with host timer (for hosts that watch it),
  // else -1.
  int connection_fd() const;
  // Maps or unmaps the open window.
  void set_visible(bool visible);

  WindowSize window_size() const { return state_->size(); }
  // The window's size in pixels at `scale`: what the window is made with at ui_scale() and what
  // the wrappers report to hosts.
  WindowSize pixel_size(float scale) const { return scaled_size(window_size(), scale); }
  // Accepted (true) only while the window is closed, and only a finite factor above 0.
  bool set_ui_scale(float scale);
  float ui_scale() const { return ui_scale_.load(std::memory_order_relaxed); }

  const std::shared_ptr<EditorState>& state() const { return state_; }
  // Runs the body once in `context` (for tests and the window shell).
  void run_frame_body(ImGuiContext& context, ParameterWriter& writer);

 private:
  std::shared_ptr<EditorState> state_;
  FrameBody body_;
  std::shared_mutex user_state_;  // the empty user state, taken for writing around each frame
  std::atomic<float> ui_scale_{1.0f};
  std::unique_ptr<EditorWindow> window_;  // open with the host's timer
  ParameterWriter* writer_ = nullptr;     // the open window's writer
  struct OwnThread;                       // open with frames on a thread of the adapter's own
  std::unique_ptr<OwnThread> thread_;
};

}  // namespace tw::framework
