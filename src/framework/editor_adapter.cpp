// The framework's editor object: window lifetime, the window_open flag, the UI scale and the
// frame loop, on the host's timer or on a thread of its own.
#include "framework/editor_adapter.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "framework/window/x11_window.h"

namespace tw::framework {
namespace {

constexpr auto frame_period = std::chrono::milliseconds(frame_period_ms);

}  // namespace

WindowSize scaled_size(WindowSize logical, double scale) {
  // std::lround rounds halves away from zero. A size from a saved state can be anything: keep
  // the result in the range that both standards' size reports can carry.
  auto side = [scale](uint32_t points) {
    double px = std::clamp(points * scale, 0.0, 2147483647.0);
    return static_cast<uint32_t>(std::lround(px));
  };
  return {side(logical.width), side(logical.height)};
}

// Frames on a thread of the adapter's own, for hosts without a timer: the thread makes the
// window (with its own X connection), runs a frame every frame period and frees the window.
struct EditorAdapter::OwnThread {
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  std::atomic<int> visible{-1};  // -1: no change asked for
  std::thread thread;

  ~OwnThread() {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
  }
};

EditorAdapter::EditorAdapter(std::shared_ptr<EditorState> state, FrameBody body)
    : state_(std::move(state)), body_(std::move(body)) {}

EditorAdapter::~EditorAdapter() {
  close_window();
}

bool EditorAdapter::open_window(unsigned long parent, ParameterWriter& writer, bool host_timer) {
  if (is_open() || window_ || thread_) return false;
  const float scale = ui_scale();
  const WindowSize px = pixel_size(scale);
  const EditorWindow::Config config{parent, px.width, px.height, scale};
  writer_ = &writer;
  if (host_timer) {
    window_ = EditorWindow::create(config, nullptr);
    if (!window_) return false;
    state_->set_window_open(true);
    return true;
  }

  auto own = std::make_unique<OwnThread>();
  std::promise<bool> made;
  auto made_future = made.get_future();
  OwnThread* t = own.get();
  own->thread = std::thread([this, t, config, made = std::move(made)]() mutable {
    auto window = EditorWindow::create(config, nullptr);
    if (!window) {
      made.set_value(false);
      return;
    }
    state_->set_window_open(true);
    made.set_value(true);
    auto next = std::chrono::steady_clock::now();
    for (;;) {
      int v = t->visible.exchange(-1);
      if (v >= 0) window->set_visible(v == 1);
      window->process_events();
      window->frame([this](ImGuiContext& context) { run_frame_body(context, *writer_); });
      next += frame_period;
      auto now = std::chrono::steady_clock::now();
      if (next < now) next = now;  // after a stall, do not run the missed frames back to back
      std::unique_lock lock(t->mutex);
      if (t->wake.wait_until(lock, next, [t] { return t->stop; })) break;
    }
    window.reset();
  });
  if (!made_future.get()) {
    own.reset();  // joins the finished thread
    return false;
  }
  thread_ = std::move(own);
  return true;
}

bool EditorAdapter::open_window(unsigned long parent, ParameterWriter& writer, HostTimer* timer) {
  if (is_open() || window_ || thread_) return false;
  if (!timer || !timer->start(frame_period_ms)) return open_window(parent, writer, false);
  if (open_window(parent, writer, true)) return true;
  timer->stop();
  return false;
}

void EditorAdapter::close_window() {
  // The capture stops before the window goes.
  state_->set_window_open(false);
  thread_.reset();
  window_.reset();
  writer_ = nullptr;
}

bool EditorAdapter::is_open() const {
  return state_->window_open();
}

void EditorAdapter::tick() {
  if (!window_) return;
  window_->process_events();
  window_->frame([this](ImGuiContext& context) { run_frame_body(context, *writer_); });
}

void EditorAdapter::process_events() {
  if (window_) window_->process_events();
}

int EditorAdapter::connection_fd() const {
  return window_ ? window_->connection_fd() : -1;
}

void EditorAdapter::set_visible(bool visible) {
  if (window_) window_->set_visible(visible);
  if (thread_) thread_->visible.store(visible ? 1 : 0);
}

bool EditorAdapter::set_ui_scale(float scale) {
  if (is_open() || window_ || thread_) return false;
  // A scale that would make the window empty or unbounded is no scale.
  if (!std::isfinite(scale) || scale <= 0.0f) return false;
  ui_scale_.store(scale, std::memory_order_relaxed);
  return true;
}

void EditorAdapter::run_frame_body(ImGuiContext& context, ParameterWriter& writer) {
  std::unique_lock lock(user_state_);
  if (body_) body_(context, writer);
}

}  // namespace tw::framework
