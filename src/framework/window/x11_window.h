// The editor's window shell on X11: a child window of the host's window on a connection of
// its own, a GLX context, one Dear ImGui context with the OpenGL 3 renderer, input and the
// clipboard. Every call is made on the thread that created the window.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct ImGuiContext;

namespace tw::framework {

class EditorWindow {
 public:
  struct Config {
    unsigned long parent = 0;  // the host's X11 window
    uint32_t width = 0;        // pixels
    uint32_t height = 0;
    float ui_scale = 1.0f;
  };

  // Null (and `error` says why) when the display, the parent, a GL config or context, or the
  // renderer is missing.
  static std::unique_ptr<EditorWindow> create(const Config& config, std::string* error);
  // Frees the ImGui backend and context, the GL context, the window and the connection, in
  // that order.
  ~EditorWindow();
  EditorWindow(const EditorWindow&) = delete;
  EditorWindow& operator=(const EditorWindow&) = delete;

  // Reads every pending X event: input is queued for the next frame, clipboard requests are
  // served at once.
  void process_events();
  // One frame: queued input, NewFrame, `body`, Render, swap. Restores the ImGui and GLX
  // contexts that were current before.
  void frame(const std::function<void(ImGuiContext&)>& body);

  void set_visible(bool visible);
  int connection_fd() const;
  Window x_window() const { return window_; }

 private:
  struct Impl;
  explicit EditorWindow(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  Window window_ = 0;
};

}  // namespace tw::framework
