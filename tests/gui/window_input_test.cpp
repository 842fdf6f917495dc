// The window shell's input and clipboard on a real X server: events another X client sends to
// the editor window reach Dear ImGui (clicks, typed text, shortcuts), and text is copied and
// pasted through the CLIPBOARD selection in both directions. The editor adapter is driven
// directly with a small frame body of its own.
#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "framework/editor_adapter.h"
#include "hostlib/gui_host.h"
#include "toolkit/widgets.h"

// Xlib last: its macros clash with ordinary names in the headers above.
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace tw::guitest {
namespace {

using namespace std::chrono_literals;
using framework::EditorAdapter;
using framework::EditorState;

class NoWriter final : public framework::ParameterWriter {
 public:
  void begin_gesture(framework::Parameter&) override {}
  void write_normalized(framework::Parameter&, float) override {}
  void end_gesture(framework::Parameter&) override {}
};

class WindowInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host_.ok()) << "no X display";
    editor_ = std::make_unique<EditorAdapter>(
        state_, [this](ImGuiContext&, framework::ParameterWriter&) { body(); });
    ASSERT_TRUE(editor_->open_window(host_.id(), writer_, true));
    auto kids = host_.children();
    ASSERT_EQ(kids.size(), 1u);
    child_ = kids[0].id;
    ticks(2);
  }
  void TearDown() override {
    if (editor_) editor_->close_window();
  }

  // A button at a known place and a text field that takes the keyboard on the first frame
  // (unless a test sets a body of its own).
  void body() {
    if (custom_body_) {
      custom_body_();
      return;
    }
    const ImGuiIO& io = ImGui::GetIO();
    wheel_ += io.MouseWheel;
    wheel_h_ += io.MouseWheelH;
    mouse_ = io.MousePos;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("input", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::SetCursorPos(ImVec2(20, 20));
    if (ImGui::Button("press", ImVec2(100, 40))) ++clicks_;
    ImGui::SetCursorPos(ImVec2(20, 100));
    if (frames_++ == 0) ImGui::SetKeyboardFocusHere();
    ImGui::InputText("##text", text_, sizeof text_);
    ImGui::End();
  }

  void ticks(int n) {
    for (int i = 0; i < n; ++i) {
      editor_->tick();
      std::this_thread::sleep_for(2ms);
    }
  }

  void send(XEvent event, long mask) {
    Display* d = host_.display();
    event.xany.display = d;
    event.xany.window = child_;
    XSendEvent(d, child_, False, mask, &event);
    XSync(d, False);
  }
  void click(int x, int y) {
    XEvent e{};
    e.xbutton.type = ButtonPress;
    e.xbutton.button = 1;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.same_screen = True;
    send(e, ButtonPressMask);
    e.xbutton.type = ButtonRelease;
    e.xbutton.state = Button1Mask;
    send(e, ButtonReleaseMask);
  }
  void key(KeySym keysym, unsigned int state = 0) {
    XEvent e{};
    e.xkey.type = KeyPress;
    e.xkey.keycode = XKeysymToKeycode(host_.display(), keysym);
    e.xkey.state = state;
    e.xkey.same_screen = True;
    e.xkey.time = ++time_;
    send(e, KeyPressMask);
    e.xkey.type = KeyRelease;
    e.xkey.time = ++time_;
    send(e, KeyReleaseMask);
  }
  void type(const std::string& ascii) {
    for (char c : ascii) key(static_cast<KeySym>(c));
  }

  hostlib::HostWindow host_{800, 400};
  std::shared_ptr<EditorState> state_ = std::make_shared<EditorState>(400, 200);
  NoWriter writer_;
  std::unique_ptr<EditorAdapter> editor_;
  std::function<void()> custom_body_;
  Window child_ = 0;
  int clicks_ = 0;
  int frames_ = 0;
  char text_[128] = "";
  Time time_ = 1000;
  float wheel_ = 0.0f;
  float wheel_h_ = 0.0f;
  ImVec2 mouse_{};
};

// A press and a release that arrive between two frames still make one click.
TEST_F(WindowInputTest, AClickBetweenTwoFramesPressesTheButtonOnce) {
  click(60, 40);
  ticks(4);
  EXPECT_EQ(clicks_, 1);
  click(60, 40);
  click(60, 40);
  ticks(8);
  EXPECT_EQ(clicks_, 3);
  click(300, 300);  // nowhere near the button
  ticks(4);
  EXPECT_EQ(clicks_, 3);
}

// X reports wheel steps as buttons 4 and 5 (up, down) and tilts as 6 and 7 (left, right).
TEST_F(WindowInputTest, WheelButtonsScrollBothWaysAndTheLeavingPointerIsForgotten) {
  struct Case {
    unsigned int button;
    float wheel;
    float wheel_h;
  };
  const Case cases[] = {{4, 1.0f, 0.0f}, {5, -1.0f, 0.0f}, {6, 0.0f, 1.0f}, {7, 0.0f, -1.0f}};
  for (const Case& c : cases) {
    wheel_ = wheel_h_ = 0.0f;
    XEvent e{};
    e.xbutton.type = ButtonPress;
    e.xbutton.button = c.button;
    e.xbutton.x = 200;
    e.xbutton.y = 150;
    e.xbutton.same_screen = True;
    send(e, ButtonPressMask);
    e.xbutton.type = ButtonRelease;
    send(e, ButtonReleaseMask);
    ticks(3);
    EXPECT_EQ(wheel_, c.wheel) << "button " << c.button;
    EXPECT_EQ(wheel_h_, c.wheel_h) << "button " << c.button;
  }
  EXPECT_EQ(mouse_.x, 200.0f);
  EXPECT_EQ(mouse_.y, 150.0f);
  XEvent leave{};
  leave.xcrossing.type = LeaveNotify;
  leave.xcrossing.x = 500;
  leave.xcrossing.y = 150;
  send(leave, LeaveWindowMask);
  ticks(2);
  EXPECT_LT(mouse_.x, -1e30f) << "the pointer is nowhere once it left";
  XEvent enter{};
  enter.xcrossing.type = EnterNotify;
  enter.xcrossing.x = 10;
  enter.xcrossing.y = 20;
  send(enter, EnterWindowMask);
  ticks(2);
  EXPECT_EQ(mouse_.x, 10.0f);
  EXPECT_EQ(mouse_.y, 20.0f);
}

// Pointer positions arrive in pixels; the editor lays out in points (pixels / UI scale).
TEST_F(WindowInputTest, PointerPixelsBecomePointsAtTheUiScale) {
  click(170, 80);  // right of the button at scale 1
  ticks(4);
  EXPECT_EQ(clicks_, 0);
  editor_->close_window();
  ASSERT_TRUE(editor_->set_ui_scale(1.5f));
  ASSERT_TRUE(editor_->open_window(host_.id(), writer_, true));
  auto kids = host_.children();
  ASSERT_EQ(kids.size(), 1u);
  child_ = kids[0].id;
  EXPECT_EQ(kids[0].width, 600u);
  EXPECT_EQ(kids[0].height, 300u);
  ticks(2);
  click(170, 80);  // (113.3, 53.3) points: on the button
  ticks(4);
  EXPECT_EQ(clicks_, 1);
  // Dear ImGui keeps whole points of the position.
  EXPECT_EQ(mouse_.x, std::floor(170.0f / 1.5f));
  EXPECT_EQ(mouse_.y, std::floor(80.0f / 1.5f));
}

TEST_F(WindowInputTest, TypedKeysBecomeTextAndEditingKeysEdit) {
  type("hello");
  ticks(12);
  EXPECT_STREQ(text_, "hello");
  key(XK_BackSpace);
  key(XK_BackSpace);
  ticks(6);
  EXPECT_STREQ(text_, "hel");
  key(XK_H, ShiftMask);  // shifted: a capital letter
  ticks(3);
  EXPECT_STREQ(text_, "helH");
  key(XK_Home);
  key(XK_x);
  ticks(6);
  EXPECT_STREQ(text_, "xhelH");
}

// The toolkit's widgets take the keyboard focus with Tab (Shift+Tab goes back), and Space or
// Return presses the focused one.
TEST_F(WindowInputTest, TabMovesTheKeyboardFocusAndSpaceOrReturnPresses) {
  bool first = false, second = false;
  int presses = 0;
  custom_body_ = [&] {
    toolkit::CentralPanel panel;
    toolkit::HorizontalRow row;
    toolkit::checkbox(first, "first");
    toolkit::checkbox(second, "second");
    if (toolkit::button("button").clicked) ++presses;
  };
  ticks(2);
  key(XK_Tab);
  ticks(3);
  key(XK_space);
  ticks(3);
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  key(XK_Tab);
  ticks(3);
  key(XK_Return);
  ticks(3);
  EXPECT_TRUE(second);
  key(XK_Tab);
  ticks(3);
  key(XK_space);
  key(XK_Return);
  ticks(6);
  EXPECT_EQ(presses, 2);
  key(XK_Tab, ShiftMask);
  key(XK_Tab, ShiftMask);
  ticks(6);
  key(XK_space);
  ticks(3);
  EXPECT_FALSE(first);
  EXPECT_TRUE(second);
}

// Another client of the X server that owns CLIPBOARD (like a text editor after a copy), or
// asks the owner for it (like a paste), on a thread of its own.
class OtherClient {
 public:
  OtherClient() {
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
    utf8_ = XInternAtom(display_, "UTF8_STRING", False);
    property_ = XInternAtom(display_, "TW_TEST_PASTE", False);
  }
  ~OtherClient() {
    stop_ = true;
    if (server_.joinable()) server_.join();
    if (display_) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

  // Owns CLIPBOARD with `text` and serves requests until destroyed.
  void own(const std::string& text) {
    text_ = text;
    XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
    XSync(display_, False);
    server_ = std::thread([this] {
      while (!stop_) {
        while (XPending(display_)) {
          XEvent e;
          XNextEvent(display_, &e);
          if (e.type != SelectionRequest) continue;
          const XSelectionRequestEvent& r = e.xselectionrequest;
          XEvent reply{};
          reply.xselection.type = SelectionNotify;
          reply.xselection.requestor = r.requestor;
          reply.xselection.selection = r.selection;
          reply.xselection.target = r.target;
          reply.xselection.time = r.time;
          reply.xselection.property = None;
          if (r.target == utf8_) {
            XChangeProperty(display_, r.requestor, r.property, utf8_, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text_.data()),
                            static_cast<int>(text_.size()));
            reply.xselection.property = r.property;
          }
          XSendEvent(display_, r.requestor, False, NoEventMask, &reply);
          XFlush(display_);
        }
        std::this_thread::sleep_for(1ms);
      }
    });
  }

  // Asks the CLIPBOARD owner for its text; `pump` runs while waiting (the owner's event loop).
  std::string paste(const std::function<void()>& pump) {
    XConvertSelection(display_, clipboard_, utf8_, property_, window_, CurrentTime);
    XFlush(display_);
    XEvent e;
    for (int i = 0; i < 500; ++i) {
      pump();
      if (XCheckTypedWindowEvent(display_, window_, SelectionNotify, &e)) {
        if (e.xselection.property == None) return "<refused>";
        Atom type;
        int format;
        unsigned long n, rest;
        unsigned char* data = nullptr;
        XGetWindowProperty(display_, window_, property_, 0, 1 << 20, True, AnyPropertyType, &type,
                           &format, &n, &rest, &data);
        std::string out(reinterpret_cast<char*>(data), n);
        XFree(data);
        return out;
      }
      std::this_thread::sleep_for(2ms);
    }
    return "<no answer>";
  }

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
  Atom clipboard_ = 0, utf8_ = 0, property_ = 0;
  std::string text_;
  std::atomic<bool> stop_{false};
  std::thread server_;
};

TEST_F(WindowInputTest, CopiedTextReachesOtherClientsThroughTheClipboard) {
  type("copy me");
  ticks(16);
  ASSERT_STREQ(text_, "copy me");
  key(XK_a, ControlMask);
  key(XK_c, ControlMask);
  ticks(6);
  OtherClient other;
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(other.paste([this] { editor_->process_events(); }), "copy me");
}

TEST_F(WindowInputTest, TextOnTheClipboardOfAnotherClientIsPasted) {
  OtherClient other;
  ASSERT_TRUE(other.ok());
  other.own("pasted text");
  key(XK_v, ControlMask);
  ticks(4);
  EXPECT_STREQ(text_, "pasted text");
}

// Two editors of one process whose frames run on the same thread: the one that pastes cannot
// wait for the other to answer, and still gets the text.
TEST_F(WindowInputTest, TextCopiedInOneEditorIsPastedInAnotherOnTheSameThread) {
  type("between");
  ticks(16);
  key(XK_a, ControlMask);
  key(XK_c, ControlMask);
  ticks(6);

  hostlib::HostWindow other_host(400, 200, "other", 0, 450);
  ASSERT_TRUE(other_host.ok());
  char other_text[64] = "";
  int other_frames = 0;
  EditorAdapter other(std::make_shared<EditorState>(400, 200),
                      [&](ImGuiContext&, framework::ParameterWriter&) {
                        ImGui::SetNextWindowPos(ImVec2(0, 0));
                        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
                        ImGui::Begin("other", nullptr, ImGuiWindowFlags_NoDecoration);
                        if (other_frames++ == 0) ImGui::SetKeyboardFocusHere();
                        ImGui::InputText("##other", other_text, sizeof other_text);
                        ImGui::End();
                      });
  ASSERT_TRUE(other.open_window(other_host.id(), writer_, true));
  auto kids = other_host.children();
  ASSERT_EQ(kids.size(), 1u);
  for (int i = 0; i < 2; ++i) other.tick();
  child_ = kids[0].id;
  key(XK_v, ControlMask);
  for (int i = 0; i < 4; ++i) {
    other.tick();
    editor_->tick();
  }
  EXPECT_STREQ(other_text, "between");
  other.close_window();
}

// A host that draws with OpenGL itself on the thread that runs the editor's frames finds its
// own context current again after each frame, open or closed.
TEST_F(WindowInputTest, TheHostsGlContextStaysCurrentAroundFrames) {
  Display* d = host_.display();
  int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, None};
  XVisualInfo* vi = glXChooseVisual(d, DefaultScreen(d), attributes);
  ASSERT_NE(vi, nullptr);
  GLXContext host_gl = glXCreateContext(d, vi, nullptr, True);
  XFree(vi);
  ASSERT_NE(host_gl, nullptr);
  ASSERT_TRUE(glXMakeCurrent(d, host_.id(), host_gl));
  ticks(3);
  EXPECT_EQ(glXGetCurrentContext(), host_gl);
  EXPECT_EQ(glXGetCurrentDrawable(), host_.id());
  editor_->close_window();
  EXPECT_EQ(glXGetCurrentContext(), host_gl);
  ASSERT_TRUE(editor_->open_window(host_.id(), writer_, true));
  EXPECT_EQ(glXGetCurrentContext(), host_gl);
  ticks(2);
  EXPECT_EQ(glXGetCurrentContext(), host_gl);
  glXMakeCurrent(d, None, nullptr);
  glXDestroyContext(d, host_gl);
}

}  // namespace
}  // namespace tw::guitest
