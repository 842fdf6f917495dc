// The VST3 editor view: IPlugView and IPlugViewContentScaleSupport over the editor adapter,
// embedded in the host's X11 window, with frames on the host's Linux::IRunLoop (or the
// editor's own thread when the frame offers no run loop).
#include "framework/vst3/vst3_view.h"

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "framework/vst3/com.h"

namespace tw::framework::vst3 {
namespace {

using namespace Steinberg;

class PlugView;

// The run loop's handlers live as long as the run loop keeps references to them; the view
// detaches itself when it unregisters them, so a late call finds no view and does nothing.
template <class Interface>
class Handler : public Interface {
 public:
  explicit Handler(PlugView* view) : view_(view) {}
  virtual ~Handler() = default;
  void detach() { view_.store(nullptr); }

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
    if (!obj) return kInvalidArgument;
    if (iid_equal(iid, FUnknown_iid) || iid_equal(iid, iid_of())) {
      addRef();
      *obj = static_cast<Interface*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return refs_.add(); }
  uint32 PLUGIN_API release() override {
    return refs_.release([this] { delete this; });
  }

 protected:
  static const TUID& iid_of();
  std::atomic<PlugView*> view_;
  RefCount refs_;
};

template <>
const TUID& Handler<Linux::ITimerHandler>::iid_of() {
  return Linux::ITimerHandler_iid;
}
template <>
const TUID& Handler<Linux::IEventHandler>::iid_of() {
  return Linux::IEventHandler_iid;
}

class TimerHandler final : public Handler<Linux::ITimerHandler> {
 public:
  using Handler::Handler;
  void PLUGIN_API onTimer() override;
};

class EventHandler final : public Handler<Linux::IEventHandler> {
 public:
  using Handler::Handler;
  void PLUGIN_API onFDIsSet(Linux::FileDescriptor fd) override;
};

class PlugView final : public IPlugView, public IPlugViewContentScaleSupport {
 public:
  PlugView(EditorAdapter& editor, ParameterWriter& writer, FUnknown* owner)
      : editor_(editor), writer_(writer), owner_(owner) {
    if (owner_) owner_->addRef();
  }
  ~PlugView() {
    detach();
    if (frame_) frame_->release();
    if (owner_) owner_->release();
  }

  // FUnknown
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
    if (!obj) return kInvalidArgument;
    if (iid_equal(iid, FUnknown_iid) || iid_equal(iid, IPlugView_iid)) {
      addRef();
      *obj = static_cast<IPlugView*>(this);
      return kResultOk;
    }
    if (iid_equal(iid, IPlugViewContentScaleSupport_iid)) {
      addRef();
      *obj = static_cast<IPlugViewContentScaleSupport*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return refs_.add(); }
  uint32 PLUGIN_API release() override {
    return refs_.release([this] { delete this; });
  }

  // IPlugView
  tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override {
    return is_x11(type) ? kResultTrue : kResultFalse;
  }

  tresult PLUGIN_API attached(void* parent, FIDString type) override {
    if (!parent || !is_x11(type)) return kResultFalse;
    if (attached_ || editor_.is_open()) return kResultFalse;
    auto parent_window = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parent));

    if (!editor_.open_window(parent_window, writer_, static_cast<HostTimer*>(&frame_timer_)))
      return kResultFalse;
    if (run_loop_) {
      // Frames run on the host's run loop: it also hands over the window's X events.
      events_ = new EventHandler(this);
      if (run_loop_->registerEventHandler(events_, editor_.connection_fd()) != kResultOk) {
        events_->detach();
        events_->release();
        events_ = nullptr;
      }
    }
    attached_ = true;
    return kResultOk;
  }

  tresult PLUGIN_API removed() override {
    if (!attached_) return kResultFalse;
    detach();
    return kResultOk;
  }

  // Input reaches the window through its own X events.
  tresult PLUGIN_API onWheel(float) override { return kResultFalse; }
  tresult PLUGIN_API onKeyDown(char16, int16, int16) override { return kResultFalse; }
  tresult PLUGIN_API onKeyUp(char16, int16, int16) override { return kResultFalse; }
  tresult PLUGIN_API onFocus(TBool) override { return kResultFalse; }

  tresult PLUGIN_API getSize(ViewRect* size) override {
    if (!size) return kInvalidArgument;
    *size = our_rect();
    return kResultOk;
  }
  // The window never changes size: only our own size is taken.
  tresult PLUGIN_API onSize(ViewRect* new_size) override {
    if (!new_size) return kInvalidArgument;
    ViewRect ours = our_rect();
    bool same =
        new_size->getWidth() == ours.getWidth() && new_size->getHeight() == ours.getHeight();
    return same ? kResultTrue : kResultFalse;
  }
  tresult PLUGIN_API setFrame(IPlugFrame* frame) override {
    if (frame) frame->addRef();
    if (frame_) frame_->release();
    frame_ = frame;
    return kResultOk;
  }
  tresult PLUGIN_API canResize() override { return kResultFalse; }
  tresult PLUGIN_API checkSizeConstraint(ViewRect* rect) override {
    if (!rect) return kInvalidArgument;
    ViewRect ours = our_rect();
    rect->right = rect->left + ours.getWidth();
    rect->bottom = rect->top + ours.getHeight();
    return kResultTrue;
  }

  // IPlugViewContentScaleSupport
  tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override {
    if (!editor_.set_ui_scale(factor)) return kResultFalse;
    scale_ = factor;
    return kResultTrue;
  }

  void tick() { editor_.tick(); }
  void process_events() { editor_.process_events(); }

 private:
  static bool is_x11(FIDString type) {
    return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0;
  }

  // The editor's host timer: a timer on the run loop of the view's frame, when it has one.
  struct FrameTimer final : HostTimer {
    explicit FrameTimer(PlugView& v) : view(v) {}
    bool start(uint32_t period_ms) override { return view.start_timer(period_ms); }
    void stop() override { view.stop_timer(); }
    PlugView& view;
  };

  bool start_timer(uint32_t period_ms) {
    Linux::IRunLoop* loop = nullptr;
    if (frame_) {
      void* found = nullptr;
      if (frame_->queryInterface(Linux::IRunLoop_iid, &found) == kResultOk && found) {
        loop = static_cast<Linux::IRunLoop*>(found);
      }
    }
    if (!loop) return false;
    timer_ = new TimerHandler(this);
    if (loop->registerTimer(timer_, period_ms) != kResultOk) {
      // A run loop without timers cannot drive frames: the editor runs its own.
      timer_->detach();
      timer_->release();
      timer_ = nullptr;
      loop->release();
      return false;
    }
    run_loop_ = loop;
    return true;
  }

  // Hands the handlers back to the run loop and lets it go.
  void stop_timer() {
    if (run_loop_) {
      if (timer_) run_loop_->unregisterTimer(timer_);
      if (events_) run_loop_->unregisterEventHandler(events_);
    }
    if (timer_) {
      timer_->detach();
      timer_->release();
      timer_ = nullptr;
    }
    if (events_) {
      events_->detach();
      events_->release();
      events_ = nullptr;
    }
    if (run_loop_) run_loop_->release();
    run_loop_ = nullptr;
  }

  ViewRect our_rect() const {
    const WindowSize px = editor_.pixel_size(scale_);
    return ViewRect(0, 0, static_cast<int32>(px.width), static_cast<int32>(px.height));
  }

  // Closes the window (window_open goes false first) and hands the handlers back.
  void detach() {
    if (!attached_) return;
    attached_ = false;
    editor_.close_window();
    stop_timer();
  }

  EditorAdapter& editor_;
  ParameterWriter& writer_;
  FUnknown* owner_;
  IPlugFrame* frame_ = nullptr;
  Linux::IRunLoop* run_loop_ = nullptr;
  TimerHandler* timer_ = nullptr;
  EventHandler* events_ = nullptr;
  FrameTimer frame_timer_{*this};
  bool attached_ = false;
  // This view's copy of the UI scale, for size reports: a view made while another view's window
  // is open reports at scale 1 although the editor keeps the open window's scale.
  float scale_ = 1.0f;
  RefCount refs_;
};

void PLUGIN_API TimerHandler::onTimer() {
  if (PlugView* v = view_.load()) v->tick();
}

void PLUGIN_API EventHandler::onFDIsSet(Linux::FileDescriptor) {
  if (PlugView* v = view_.load()) v->process_events();
}

}  // namespace

IPlugView* create_plug_view(EditorAdapter& editor, ParameterWriter& writer, FUnknown* owner) {
  // A new view reports sizes at scale 1 until its host sets one; the window it opens must have
  // that size too, whatever an earlier view of the instance was given.
  editor.set_ui_scale(1.0f);
  return new PlugView(editor, writer, owner);
}

}  // namespace tw::framework::vst3
