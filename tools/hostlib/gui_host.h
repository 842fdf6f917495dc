// The host side of a plug-in editor, as a Linux DAW provides it: a top-level X11 window whose id
// becomes the plug-in's parent, a run loop with timers and file-descriptor handlers (CLAP
// "clap.timer-support", VST3 Linux::IRunLoop through the view's IPlugFrame), and screenshots of
// the window with pixel probes for tests.
#pragma once

#include <clap/ext/gui.h>
#include <clap/ext/timer-support.h>
#include <clap/host.h>
#include <clap/plugin.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Xlib's types without its macros (which clash with ordinary names such as None).
typedef struct _XDisplay Display;

namespace tw::hostlib {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
constexpr Rgb rgb(uint32_t hex) {
  return {static_cast<uint8_t>(hex >> 16), static_cast<uint8_t>(hex >> 8),
          static_cast<uint8_t>(hex)};
}
std::string to_string(Rgb c);  // "#rrggbb"

// The pixels of a window, 8-bit RGB, row by row from the top.
struct Screenshot {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;

  bool empty() const { return width == 0 || height == 0; }
  Rgb at(uint32_t x, uint32_t y) const;
  // Pixels in [x0, x1) x [y0, y1) (clipped to the picture) within `tolerance` per channel.
  size_t count(Rgb colour, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1,
               int tolerance = 0) const;
  size_t count(Rgb colour, int tolerance = 0) const {
    return count(colour, 0, 0, width, height, tolerance);
  }
  bool write_png(const std::string& path) const;
};

// Timers and file-descriptor handlers, run by whoever calls run_once / run_for: the host's UI
// thread. Callbacks may add and remove entries, their own included.
class RunLoop {
 public:
  using Callback = std::function<void()>;
  RunLoop();
  ~RunLoop();

  uint32_t add_timer(uint32_t period_ms, Callback callback);
  void remove_timer(uint32_t id);
  uint32_t add_fd(int fd, Callback callback);
  void remove_fd(uint32_t id);
  size_t timer_count() const;
  size_t fd_count() const;

  // Waits at most `max_wait` for the next timer or a readable descriptor, then runs what is
  // due: ready descriptors first, then due timers (each once).
  void run_once(std::chrono::milliseconds max_wait);
  void run_for(std::chrono::milliseconds duration);
  // Runs until `done` returns true (checked after every pass) or `timeout`; true if done.
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A top-level window of the host on its own X connection.
class HostWindow {
 public:
  // Opens the connection and maps a window of `width` x `height` at (x, y) of the screen. ok()
  // tells whether it worked.
  HostWindow(uint32_t width, uint32_t height, const std::string& title = "Tracewinder", int x = 0,
             int y = 0);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  bool ok() const { return window_ != 0; }
  unsigned long id() const { return window_; }
  Display* display() const { return display_; }
  int fd() const;
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  void resize(uint32_t width, uint32_t height);

  // A pointer event at window pixel (x, y), sent to the first child (the plug-in's editor) as
  // the server delivers a user's: a motion there, or a press or release of the left button.
  // False when the window has no child yet.
  enum class Pointer { move, press, release };
  bool send_pointer(Pointer event, int x, int y) const;

  // Reads the window's events; closed() turns true once the user closes it.
  void process_events();
  bool closed() const { return closed_; }

  // The window's pixels as the X server shows them, children included.
  Screenshot screenshot() const;
  // Number of direct child windows and whether the first one is mapped, at (0, 0) and its size.
  struct Child {
    unsigned long id = 0;
    int x = 0, y = 0;
    uint32_t width = 0, height = 0;
    bool mapped = false;
  };
  std::vector<Child> children() const;

 private:
  Display* display_ = nullptr;
  unsigned long window_ = 0;
  unsigned long delete_atom_ = 0;
  uint32_t width_, height_;
  bool closed_ = false;
};

// The CLAP host's "clap.timer-support" table. Timers registered through a host pointer that a
// ClapEditor has claimed run on that editor's RunLoop; other hosts get false.
const clap_host_timer_support* clap_host_timer_support_extension();

// A CLAP plug-in's editor inside a HostWindow.
class ClapEditor {
 public:
  // `host` is the clap_host the plug-in was created with: its register_timer calls are routed
  // to `loop` while this object lives.
  ClapEditor(const clap_host* host, const clap_plugin* plugin, RunLoop& loop);
  ~ClapEditor();
  ClapEditor(const ClapEditor&) = delete;
  ClapEditor& operator=(const ClapEditor&) = delete;

  const clap_plugin_gui* gui() const { return gui_; }
  // is_api_supported("x11", false), create; optionally set_scale (its answer in *scale_ok).
  bool create(double scale = 0.0, bool* scale_ok = nullptr);
  bool get_size(uint32_t& width, uint32_t& height) const;
  // set_parent with the window's id, then show.
  bool attach(const HostWindow& window);
  // destroy (the plug-in closes its window).
  void destroy();
  bool created() const { return created_; }

  // on_timer calls delivered so far, and the timers the plug-in holds.
  uint64_t ticks() const { return ticks_; }
  size_t timers() const { return timers_.size(); }

  // Internal: the timer-support table's entry points.
  bool register_timer(uint32_t period_ms, clap_id* id);
  bool unregister_timer(clap_id id);

 private:
  const clap_host* host_;
  const clap_plugin* plugin_;
  RunLoop& loop_;
  const clap_plugin_gui* gui_ = nullptr;
  const clap_plugin_timer_support* timer_ext_ = nullptr;
  bool created_ = false;
  uint64_t ticks_ = 0;
  std::vector<uint32_t> timers_;
};

// A VST3 controller's editor view inside a HostWindow, with an IPlugFrame that offers the
// RunLoop as Linux::IRunLoop (unless `offer_run_loop` is false).
class Vst3Editor {
 public:
  Vst3Editor(Steinberg::Vst::IEditController* controller, RunLoop& loop,
             bool offer_run_loop = true);
  ~Vst3Editor();
  Vst3Editor(const Vst3Editor&) = delete;
  Vst3Editor& operator=(const Vst3Editor&) = delete;

  // createView("editor") and setFrame; false when no view came back.
  bool create_view();
  Steinberg::IPlugView* view() const { return view_; }
  // IPlugViewContentScaleSupport::setContentScaleFactor; its result, or kNoInterface.
  Steinberg::tresult set_content_scale(float factor);
  bool get_size(uint32_t& width, uint32_t& height) const;
  // attached(window id, "X11EmbedWindowID").
  Steinberg::tresult attach(const HostWindow& window);
  // removed().
  Steinberg::tresult remove();
  // removed() if attached, setFrame(nullptr), release the view.
  void release_view();

  uint64_t ticks() const;
  size_t timers() const;
  size_t event_handlers() const;

 private:
  class Frame;
  Steinberg::Vst::IEditController* controller_;
  RunLoop& loop_;
  Frame* frame_ = nullptr;
  Steinberg::IPlugView* view_ = nullptr;
  bool attached_ = false;
};

}  // namespace tw::hostlib
