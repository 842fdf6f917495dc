// The host side of a plug-in editor: run loop, top-level window, screenshots, and the CLAP and
// VST3 editor sessions (see gui_host.h).
#include "hostlib/gui_host.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace tw::hostlib {

// Formats "#rrggbb" in lower-case hex; 8 bytes hold the seven characters plus the terminator.
std::string to_string(Rgb c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

// ---------------------------------------------------------------- screenshots

Rgb Screenshot::at(uint32_t x, uint32_t y) const {
  // Reads outside the shot give a default Rgb instead of failing.
  if (x >= width || y >= height) return {};
  // Pixels are packed row by row, 3 bytes each: pixel (2,1) in a 4-wide shot starts at (1 * 4 + 2)
  // * 3 = 18.
  const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
  return {p[0], p[1], p[2]};
}

size_t Screenshot::count(Rgb colour, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1,
                         int tolerance) const {
  // Counts pixels in [x0,x1) by [y0,y1) whose every channel is within tolerance of colour; the
  // right and bottom bounds are clipped to the shot, so a large x1 or y1 reaches the edge.
  x1 = std::min(x1, width);
  y1 = std::min(y1, height);
  size_t n = 0;
  for (uint32_t y = y0; y < y1; ++y) {
    for (uint32_t x = x0; x < x1; ++x) {
      Rgb c = at(x, y);
      if (std::abs(c.r - colour.r) <= tolerance && std::abs(c.g - colour.g) <= tolerance &&
          std::abs(c.b - colour.b) <= tolerance) {
        ++n;
      }
    }
  }
  return n;
}

bool Screenshot::write_png(const std::string& path) const {
  // An empty shot is refused; the row stride is width * 3 because rows are packed.
  if (empty()) return false;
  return stbi_write_png(path.c_str(), static_cast<int>(width), static_cast<int>(height), 3,
                        rgb.data(), static_cast<int>(width * 3)) != 0;
}

// ---------------------------------------------------------------- run loop

struct RunLoop::Impl {
  // next is the deadline of the following tick; callbacks are held by shared_ptr so one can be
  // kept alive while it runs.
  struct Timer {
    uint32_t id;
    std::chrono::milliseconds period;
    std::chrono::steady_clock::time_point next;
    std::shared_ptr<Callback> callback;
  };
  struct Fd {
    uint32_t id;
    int fd;
    std::shared_ptr<Callback> callback;
  };
  // Timers and descriptors share one counter starting at 1, so every id is unique across both
  // kinds.
  uint32_t next_id = 1;
  std::vector<Timer> timers;
  std::vector<Fd> fds;
};

RunLoop::RunLoop() : impl_(std::make_unique<Impl>()) {}
RunLoop::~RunLoop() = default;

uint32_t RunLoop::add_timer(uint32_t period_ms, Callback callback) {
  // A period of 0 becomes 1 ms so such a timer cannot spin the loop; the first tick comes one
  // period after registration.
  auto period = std::chrono::milliseconds(std::max<uint32_t>(period_ms, 1));
  uint32_t id = impl_->next_id++;
  impl_->timers.push_back({id, period, std::chrono::steady_clock::now() + period,
                           std::make_shared<Callback>(std::move(callback))});
  return id;
}

void RunLoop::remove_timer(uint32_t id) {
  // An unknown id is ignored.
  std::erase_if(impl_->timers, [id](const Impl::Timer& t) { return t.id == id; });
}

uint32_t RunLoop::add_fd(int fd, Callback callback) {
  uint32_t id = impl_->next_id++;
  impl_->fds.push_back({id, fd, std::make_shared<Callback>(std::move(callback))});
  return id;
}

void RunLoop::remove_fd(uint32_t id) {
  std::erase_if(impl_->fds, [id](const Impl::Fd& f) { return f.id == id; });
}

size_t RunLoop::timer_count() const {
  return impl_->timers.size();
}
size_t RunLoop::fd_count() const {
  return impl_->fds.size();
}

// One pass waits for a ready descriptor or the earliest timer deadline, whichever comes first,
// then runs ready descriptor callbacks and after them due timers.
void RunLoop::run_once(std::chrono::milliseconds max_wait) {
  using clock = std::chrono::steady_clock;
  auto now = clock::now();
  auto wake = now + max_wait;
  // The wait never runs past the earliest deadline: max_wait 100 ms with a timer due in 7 ms gives
  // a timeout of 7.
  for (const auto& t : impl_->timers) wake = std::min(wake, t.next);
  // Rounding up keeps the pass from waking a fraction early and finding nothing due; deadlines
  // already past give 0.
  int timeout = static_cast<int>(
      std::max<int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(wake - now).count()));

  std::vector<pollfd> polled;
  std::vector<uint32_t> polled_ids;
  for (const auto& f : impl_->fds) {
    polled.push_back({f.fd, POLLIN, 0});
    polled_ids.push_back(f.id);
  }
  if (polled.empty()) {
    // With no descriptors there is nothing to poll, so the pass only sleeps.
    if (timeout > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeout));
  } else {
    // The return value is not used; revents alone decides which callbacks run.
    poll(polled.data(), polled.size(), timeout);
  }
  // Entries may go away while callbacks run: look each one up again before calling it.
  for (size_t i = 0; i < polled.size(); ++i) {
    // Hang-up and error wake the callback too, so a handler gets to see a closed or failed
    // descriptor.
    if (!(polled[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    // Matched by id rather than index because an earlier callback may have removed or added
    // entries.
    auto it = std::find_if(impl_->fds.begin(), impl_->fds.end(),
                           [&](const Impl::Fd& f) { return f.id == polled_ids[i]; });
    if (it == impl_->fds.end()) continue;
    // The copied shared_ptr keeps the callback alive even if it removes its own entry.
    auto callback = it->callback;
    (*callback)();
  }
  now = clock::now();
  // Due ids are collected before any timer runs, so a timer added by a callback is not run in this
  // pass.
  std::vector<uint32_t> due;
  for (const auto& t : impl_->timers) {
    if (t.next <= now) due.push_back(t.id);
  }
  for (uint32_t id : due) {
    auto it = std::find_if(impl_->timers.begin(), impl_->timers.end(),
                           [id](const Impl::Timer& t) { return t.id == id; });
    if (it == impl_->timers.end()) continue;
    // Advancing from the old deadline keeps a steady cadence; a 10 ms timer found 35 ms late moves
    // to now + 10 ms instead of firing the missed ticks.
    it->next += it->period;
    if (it->next <= now) it->next = now + it->period;  // late: no catching up
    auto callback = it->callback;
    (*callback)();
  }
}

void RunLoop::run_for(std::chrono::milliseconds duration) {
  auto end = std::chrono::steady_clock::now() + duration;
  // Each pass waits at most the time left until end.
  for (auto now = std::chrono::steady_clock::now(); now < end;
       now = std::chrono::steady_clock::now()) {
    run_once(std::chrono::duration_cast<std::chrono::milliseconds>(end - now));
  }
}

// done is checked before every pass and the loop turns at least every 5 ms; true as soon as done
// holds, even at once, and false at the timeout.
bool RunLoop::run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    auto now = std::chrono::steady_clock::now();
    if (now >= end) return false;
    run_once(std::min(std::chrono::milliseconds(5),
                      std::chrono::duration_cast<std::chrono::milliseconds>(end - now)));
  }
  return true;
}

// ---------------------------------------------------------------- host window

HostWindow::HostWindow(uint32_t width, uint32_t height, const std::string& title, int x, int y)
    : width_(width), height_(height) {
  static std::once_flag threads_once;
  // XInitThreads must come before other Xlib calls in the process; call_once runs it once for
  // every window.
  std::call_once(threads_once, [] { XInitThreads(); });
  display_ = XOpenDisplay(nullptr);
  // Without a display the destructor and fd() do nothing more, and fd() returns -1.
  if (!display_) return;
  int screen = DefaultScreen(display_);
  window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), x, y, width, height, 0,
                                BlackPixel(display_, screen), BlackPixel(display_, screen));
  XStoreName(display_, window_, title.c_str());
  XSizeHints hints{};
  // Equal minimum and maximum size hints ask the window manager to keep the window at a fixed
  // size.
  hints.flags = PMinSize | PMaxSize;
  hints.min_width = hints.max_width = static_cast<int>(width);
  hints.min_height = hints.max_height = static_cast<int>(height);
  XSetWMNormalHints(display_, window_, &hints);
  // With WM_DELETE_WINDOW registered, the window manager's close arrives as a ClientMessage that
  // process_events records in closed_.
  Atom protocols = XInternAtom(display_, "WM_DELETE_WINDOW", False);
  delete_atom_ = protocols;
  XSetWMProtocols(display_, window_, &protocols, 1);
  // StructureNotifyMask delivers the MapNotify awaited below and the DestroyNotify process_events
  // looks for.
  XSelectInput(display_, window_, StructureNotifyMask);
  // A position is hinted only when one was asked for; at (0, 0) placement is left to the window
  // manager.
  if (x != 0 || y != 0) {
    hints.flags |= PPosition;
    hints.x = x;
    hints.y = y;
    XSetWMNormalHints(display_, window_, &hints);
  }
  XMapWindow(display_, window_);
  // Wait until the window is on screen, so the plug-in's child shows at once.
  for (int i = 0; i < 200; ++i) {
    XEvent event;
    if (XCheckTypedWindowEvent(display_, window_, MapNotify, &event)) break;
    XSync(display_, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

HostWindow::~HostWindow() {
  if (!display_) return;
  if (window_) XDestroyWindow(display_, window_);
  XCloseDisplay(display_);
}

int HostWindow::fd() const {
  // The X connection's descriptor, for adding to a RunLoop so X events wake it.
  return display_ ? ConnectionNumber(display_) : -1;
}

void HostWindow::resize(uint32_t width, uint32_t height) {
  if (!window_) return;
  width_ = width;
  height_ = height;
  XSizeHints hints{};
  // The fixed-size hints are changed before the resize so a window manager keeping the old fixed
  // size does not undo it; XSync makes the change reach the server before returning.
  hints.flags = PMinSize | PMaxSize;
  hints.min_width = hints.max_width = static_cast<int>(width);
  hints.min_height = hints.max_height = static_cast<int>(height);
  XSetWMNormalHints(display_, window_, &hints);
  XResizeWindow(display_, window_, width, height);
  XSync(display_, False);
}

void HostWindow::process_events() {
  if (!display_) return;
  // Drains queued events without blocking; only a close request and the destruction of this window
  // are acted on.
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == ClientMessage &&
        static_cast<unsigned long>(event.xclient.data.l[0]) == delete_atom_) {
      closed_ = true;
    } else if (event.type == DestroyNotify && event.xdestroywindow.window == window_) {
      closed_ = true;
    }
  }
}

bool HostWindow::send_pointer(Pointer kind, int x, int y) const {
  // Events go to the first child of the window; without a child nothing is sent and false is
  // returned.
  const auto kids = children();
  if (kids.empty()) return false;
  const Window target = kids[0].id;
  XEvent e{};
  long mask = PointerMotionMask;
  if (kind == Pointer::move) {
    e.xmotion.type = MotionNotify;
    e.xmotion.window = target;
    e.xmotion.x = x;
    e.xmotion.y = y;
    e.xmotion.same_screen = True;
  } else {
    const bool press = kind == Pointer::press;
    e.xbutton.type = press ? ButtonPress : ButtonRelease;
    e.xbutton.window = target;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.button = Button1;
    e.xbutton.same_screen = True;
    // The event mask matches the event type: ButtonPressMask for a press, ButtonReleaseMask for a
    // release.
    mask = press ? ButtonPressMask : ButtonReleaseMask;
  }
  const bool sent = XSendEvent(display_, target, False, mask, &e) != 0;
  XFlush(display_);
  return sent;
}

Screenshot HostWindow::screenshot() const {
  Screenshot shot;
  if (!window_) return shot;
  // XSync first so pending drawing reaches the server before the image is read.
  XSync(display_, False);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display_, window_, &attributes)) return shot;
  XImage* image = XGetImage(display_, window_, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return shot;
  shot.width = static_cast<uint32_t>(attributes.width);
  shot.height = static_cast<uint32_t>(attributes.height);
  shot.rgb.resize(static_cast<size_t>(shot.width) * shot.height * 3);
  // A mask's shift is its count of trailing zero bits: 0xff0000 gives 16.
  auto shift_of = [](unsigned long mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
      mask >>= 1;
      ++s;
    }
    return s;
  };
  const int rs = shift_of(image->red_mask), gs = shift_of(image->green_mask),
            bs = shift_of(image->blue_mask);
  for (uint32_t y = 0; y < shot.height; ++y) {
    for (uint32_t x = 0; x < shot.width; ++x) {
      unsigned long p = XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
      uint8_t* out = &shot.rgb[(static_cast<size_t>(y) * shot.width + x) * 3];
      // Each channel is masked out of the pixel and shifted down to the low bits.
      out[0] = static_cast<uint8_t>((p & image->red_mask) >> rs);
      out[1] = static_cast<uint8_t>((p & image->green_mask) >> gs);
      out[2] = static_cast<uint8_t>((p & image->blue_mask) >> bs);
    }
  }
  XDestroyImage(image);
  return shot;
}

std::vector<HostWindow::Child> HostWindow::children() const {
  std::vector<Child> out;
  if (!window_) return out;
  // XSync first so windows the plug-in just created show up in XQueryTree.
  XSync(display_, False);
  Window root = 0, parent = 0;
  Window* kids = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(display_, window_, &root, &parent, &kids, &n)) return out;
  for (unsigned int i = 0; i < n; ++i) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display_, kids[i], &a)) continue;
    // Children whose attributes cannot be read are skipped; the last field is true unless the
    // child is unmapped.
    out.push_back({kids[i], a.x, a.y, static_cast<uint32_t>(a.width),
                   static_cast<uint32_t>(a.height), a.map_state != IsUnmapped});
  }
  if (kids) XFree(kids);
  return out;
}

// ---------------------------------------------------------------- CLAP

namespace {

std::mutex& clap_registry_mutex() {
  static std::mutex m;
  return m;
}
// Maps each host record to the editor created with it, so the shared timer-support table finds the
// right editor and run loop from the host pointer alone; a later editor for the same host replaces
// the entry.
std::map<const clap_host*, ClapEditor*>& clap_registry() {
  static std::map<const clap_host*, ClapEditor*> r;
  return r;
}
ClapEditor* clap_editor_of(const clap_host* host) {
  std::lock_guard lock(clap_registry_mutex());
  auto it = clap_registry().find(host);
  return it == clap_registry().end() ? nullptr : it->second;
}

bool CLAP_ABI host_register_timer(const clap_host* host, uint32_t period_ms, clap_id* id) {
  ClapEditor* editor = clap_editor_of(host);
  // With no editor registered for this host, registration fails.
  return editor && editor->register_timer(period_ms, id);
}
bool CLAP_ABI host_unregister_timer(const clap_host* host, clap_id id) {
  ClapEditor* editor = clap_editor_of(host);
  return editor && editor->unregister_timer(id);
}
constexpr clap_host_timer_support timer_table{host_register_timer, host_unregister_timer};

}  // namespace

const clap_host_timer_support* clap_host_timer_support_extension() {
  return &timer_table;
}

ClapEditor::ClapEditor(const clap_host* host, const clap_plugin* plugin, RunLoop& loop)
    : host_(host), plugin_(plugin), loop_(loop) {
  // gui_ and timer_ext_ stay null when the plug-in lacks those extensions, and the methods then
  // refuse.
  if (plugin_ && plugin_->get_extension) {
    gui_ = static_cast<const clap_plugin_gui*>(plugin_->get_extension(plugin_, CLAP_EXT_GUI));
    timer_ext_ = static_cast<const clap_plugin_timer_support*>(
        plugin_->get_extension(plugin_, CLAP_EXT_TIMER_SUPPORT));
  }
  std::lock_guard lock(clap_registry_mutex());
  // Registering in the constructor means timer requests made during the plug-in's gui create
  // already reach this editor.
  clap_registry()[host_] = this;
}

ClapEditor::~ClapEditor() {
  // The gui is destroyed before leftover timers are removed, so unregister calls the plug-in makes
  // while destroying still find their ids.
  destroy();
  for (uint32_t id : timers_) loop_.remove_timer(id);
  std::lock_guard lock(clap_registry_mutex());
  auto it = clap_registry().find(host_);
  // Erased only if the entry is still this editor, so a newer editor for the same host keeps its
  // entry.
  if (it != clap_registry().end() && it->second == this) clap_registry().erase(it);
}

bool ClapEditor::create(double scale, bool* scale_ok) {
  if (!gui_ || created_) return false;
  // Only embedded X11 windows are used (floating is false).
  if (!gui_->is_api_supported(plugin_, CLAP_WINDOW_API_X11, false)) return false;
  if (!gui_->create(plugin_, CLAP_WINDOW_API_X11, false)) return false;
  created_ = true;
  // A scale of 0 or less skips set_scale; scale_ok is written only when set_scale was tried, and
  // create succeeds even if the scale is refused.
  if (scale > 0.0) {
    bool ok = gui_->set_scale(plugin_, scale);
    if (scale_ok) *scale_ok = ok;
  }
  return true;
}

bool ClapEditor::get_size(uint32_t& width, uint32_t& height) const {
  return gui_ && gui_->get_size(plugin_, &width, &height);
}

bool ClapEditor::attach(const HostWindow& window) {
  if (!gui_ || !created_) return false;
  clap_window w{};
  w.api = CLAP_WINDOW_API_X11;
  w.x11 = window.id();
  // show is called only after set_parent succeeds.
  if (!gui_->set_parent(plugin_, &w)) return false;
  return gui_->show(plugin_);
}

void ClapEditor::destroy() {
  if (!gui_ || !created_) return;
  gui_->destroy(plugin_);
  // created_ is reset so a second destroy, such as the destructor's, does nothing.
  created_ = false;
}

bool ClapEditor::register_timer(uint32_t period_ms, clap_id* id) {
  if (!id || !timer_ext_) return false;
  // The id is known only after add_timer returns; the callback reads it from a shared cell.
  auto cell = std::make_shared<clap_id>(CLAP_INVALID_ID);
  uint32_t loop_id = loop_.add_timer(period_ms, [this, cell] {
    ++ticks_;
    timer_ext_->on_timer(plugin_, *cell);
  });
  *cell = loop_id;
  *id = loop_id;
  timers_.push_back(loop_id);
  return true;
}

bool ClapEditor::unregister_timer(clap_id id) {
  auto it = std::find(timers_.begin(), timers_.end(), id);
  // An id this editor did not hand out gives false and leaves the loop untouched.
  if (it == timers_.end()) return false;
  timers_.erase(it);
  loop_.remove_timer(id);
  return true;
}

// ---------------------------------------------------------------- VST3

namespace {
using namespace Steinberg;
bool same_iid(const TUID a, const TUID b) {
  return FUnknownPrivate::iidEqual(a, b);
}
}  // namespace

// The host's IPlugFrame, which also serves as the view's Linux::IRunLoop.
class Vst3Editor::Frame final : public IPlugFrame, public Linux::IRunLoop {
 public:
  Frame(RunLoop& loop, bool offer_run_loop) : loop_(loop), offer_run_loop_(offer_run_loop) {}

  // FUnknown and IPlugFrame get the frame, IRunLoop only when offered; each success adds a
  // reference the caller must release.
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
    if (!obj) return kInvalidArgument;
    if (same_iid(iid, FUnknown_iid) || same_iid(iid, IPlugFrame_iid)) {
      addRef();
      *obj = static_cast<IPlugFrame*>(this);
      return kResultOk;
    }
    if (offer_run_loop_ && same_iid(iid, Linux::IRunLoop_iid)) {
      addRef();
      *obj = static_cast<Linux::IRunLoop*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return ++refs_; }
  uint32 PLUGIN_API release() override {
    uint32 left = --refs_;
    // The count starts at 1, the reference Vst3Editor holds; the frame deletes itself when the
    // last reference goes.
    if (left == 0) delete this;
    return left;
  }

  // The editor never resizes; a request is refused.
  tresult PLUGIN_API resizeView(IPlugView*, ViewRect*) override { return kResultFalse; }

  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler,
                                          Linux::FileDescriptor fd) override {
    if (!handler || fd < 0) return kInvalidArgument;
    // The frame holds a reference to each handler until it is unregistered or cleared, so the
    // pointer the callback uses stays valid.
    handler->addRef();
    uint32_t id = loop_.add_fd(fd, [handler, fd] { handler->onFDIsSet(fd); });
    handlers_.push_back({handler, id});
    return kResultTrue;
  }
  tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override {
    return drop(handlers_, handler, [this](uint32_t id) { loop_.remove_fd(id); });
  }
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler,
                                   Linux::TimerInterval ms) override {
    if (!handler) return kInvalidArgument;
    handler->addRef();
    // An interval of 0 becomes 1 ms in add_timer.
    uint32_t id = loop_.add_timer(static_cast<uint32_t>(ms), [this, handler] {
      ++ticks_;
      handler->onTimer();
    });
    timers_.push_back({handler, id});
    return kResultTrue;
  }
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override {
    return drop(timers_, handler, [this](uint32_t id) { loop_.remove_timer(id); });
  }

  uint64_t ticks() const { return ticks_; }
  size_t timers() const { return timers_.size(); }
  size_t handlers() const { return handlers_.size(); }

  // Drops whatever the view left registered (a view that forgot to unregister).
  void clear() {
    // Each loop entry is removed before its handler's reference is released.
    for (auto& [h, id] : timers_) {
      loop_.remove_timer(id);
      h->release();
    }
    for (auto& [h, id] : handlers_) {
      loop_.remove_fd(id);
      h->release();
    }
    timers_.clear();
    handlers_.clear();
  }

 private:
  // Private, so the frame is deleted only through release().
  ~Frame() { clear(); }

  template <class H, class Remove>
  tresult drop(std::vector<std::pair<H*, uint32_t>>& list, FUnknown* handler, Remove remove) {
    auto it = std::find_if(list.begin(), list.end(),
                           [handler](const auto& e) { return e.first == handler; });
    // An unregistered handler gives kInvalidArgument; only the first matching entry is removed,
    // its loop entry before its reference.
    if (it == list.end()) return kInvalidArgument;
    remove(it->second);
    H* h = it->first;
    list.erase(it);
    h->release();
    return kResultTrue;
  }

  RunLoop& loop_;
  bool offer_run_loop_;
  std::atomic<uint32> refs_{1};
  uint64_t ticks_ = 0;
  std::vector<std::pair<Linux::ITimerHandler*, uint32_t>> timers_;
  std::vector<std::pair<Linux::IEventHandler*, uint32_t>> handlers_;
};

// frame_ starts with the one reference the editor owns.
Vst3Editor::Vst3Editor(Vst::IEditController* controller, RunLoop& loop, bool offer_run_loop)
    : controller_(controller), loop_(loop), frame_(new Frame(loop, offer_run_loop)) {}

Vst3Editor::~Vst3Editor() {
  // The view is released first, then leftovers are cleared, then the editor's frame reference is
  // dropped; the frame lives on while the view still holds one.
  release_view();
  frame_->clear();
  frame_->release();
}

bool Vst3Editor::create_view() {
  // true when a view already exists; false without a controller.
  if (view_ || !controller_) return view_ != nullptr;
  view_ = controller_->createView(Vst::ViewType::kEditor);
  if (!view_) return false;
  view_->setFrame(frame_);
  return true;
}

tresult Vst3Editor::set_content_scale(float factor) {
  if (!view_) return kNoInterface;
  void* found = nullptr;
  // Content scaling is optional; the interface found carries a reference, released after the call.
  if (view_->queryInterface(IPlugViewContentScaleSupport_iid, &found) != kResultOk || !found) {
    return kNoInterface;
  }
  auto* scaling = static_cast<IPlugViewContentScaleSupport*>(found);
  tresult result = scaling->setContentScaleFactor(factor);
  scaling->release();
  return result;
}

bool Vst3Editor::get_size(uint32_t& width, uint32_t& height) const {
  if (!view_) return false;
  ViewRect rect;
  if (view_->getSize(&rect) != kResultOk) return false;
  width = static_cast<uint32_t>(rect.getWidth());
  height = static_cast<uint32_t>(rect.getHeight());
  return true;
}

tresult Vst3Editor::attach(const HostWindow& window) {
  if (!view_) return kResultFalse;
  if (view_->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue) {
    return kResultFalse;
  }
  // The X11 window id travels as the parent pointer's value, as kPlatformTypeX11EmbedWindowID
  // expects.
  tresult result = view_->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(window.id())),
                                   kPlatformTypeX11EmbedWindowID);
  attached_ = result == kResultOk;
  return result;
}

tresult Vst3Editor::remove() {
  if (!view_) return kResultFalse;
  // attached_ is cleared whatever removed() returns.
  attached_ = false;
  return view_->removed();
}

void Vst3Editor::release_view() {
  if (!view_) return;
  // An attached view is removed before its frame is cleared and it is released.
  if (attached_) remove();
  view_->setFrame(nullptr);
  view_->release();
  view_ = nullptr;
}

uint64_t Vst3Editor::ticks() const {
  // Ticks and counts come from the frame, where the view's registrations are kept.
  return frame_->ticks();
}
size_t Vst3Editor::timers() const {
  return frame_->timers();
}
size_t Vst3Editor::event_handlers() const {
  return frame_->handlers();
}

}  // namespace tw::hostlib
