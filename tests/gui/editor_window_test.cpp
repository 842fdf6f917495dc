// The plug-in's editor window through the built module, on a real X server with GLX: opening
// and closing through CLAP and VST3, the frame timer on the host's run loop or the editor's own
// thread, the size and UI-scale answers, the rendered pixels, and many open/close cycles.
#include <gtest/gtest.h>
#include <pluginterfaces/gui/iplugview.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "gui_session.h"

namespace tw::guitest {
namespace {

using namespace std::chrono_literals;
using hostlib::ClapEditor;
using hostlib::HostWindow;
using hostlib::RunLoop;
using hostlib::Vst3Editor;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using Steinberg::kResultTrue;

constexpr uint32_t host_width = 1600;
constexpr uint32_t host_height = 900;

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module().error.empty()) << module().error;
    ASSERT_TRUE(window_.ok()) << "no X display";
  }

  // Runs the loop until `ticks()` has grown by n (real 15 ms pacing).
  template <class Editor>
  bool run_frames(const Editor& editor, uint64_t n) {
    uint64_t until = editor.ticks() + n;
    return loop_.run_until([&] { return editor.ticks() >= until; }, 10s);
  }

  // The editor's child window inside the host window, if there is exactly one.
  std::optional<HostWindow::Child> only_child() const {
    auto kids = window_.children();
    if (kids.size() != 1) return std::nullopt;
    return kids[0];
  }

  RunLoop loop_;
  HostWindow window_{host_width, host_height};
};

// ---------------------------------------------------------------- which windows are offered

TEST(ClapGuiApi, OffersOnlyAnEmbeddedX11Window) {
  ASSERT_TRUE(module().error.empty()) << module().error;
  ClapInstance instance;
  ASSERT_TRUE(instance.ok());
  auto* gui = static_cast<const clap_plugin_gui*>(
      instance.plugin()->get_extension(instance.plugin(), CLAP_EXT_GUI));
  ASSERT_NE(gui, nullptr);
  struct Case {
    const char* api;
    bool floating;
    bool supported;
  };
  const Case cases[] = {{"x11", false, true},
                        {"x11", true, false},
                        {"win32", false, false},
                        {"cocoa", false, false},
                        {"wayland", false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(gui->is_api_supported(instance.plugin(), c.api, c.floating), c.supported)
        << c.api << (c.floating ? " floating" : " embedded");
    bool created = gui->create(instance.plugin(), c.api, c.floating);
    EXPECT_EQ(created, c.supported) << c.api;
    if (created) gui->destroy(instance.plugin());
  }
  const char* api = nullptr;
  bool floating = true;
  ASSERT_TRUE(gui->get_preferred_api(instance.plugin(), &api, &floating));
  EXPECT_STREQ(api, "x11");
  EXPECT_FALSE(floating);
  EXPECT_FALSE(gui->can_resize(instance.plugin()));
  clap_gui_resize_hints hints{};
  EXPECT_FALSE(gui->get_resize_hints(instance.plugin(), &hints));
  uint32_t w = 800, h = 400;
  EXPECT_FALSE(gui->adjust_size(instance.plugin(), &w, &h));
  EXPECT_FALSE(gui->set_size(instance.plugin(), 800, 400));
}

TEST(Vst3ViewApi, OffersOnlyAnX11EmbedWindow) {
  ASSERT_TRUE(module().error.empty()) << module().error;
  Vst3Instance instance;
  ASSERT_TRUE(instance.ok());
  RunLoop loop;
  Vst3Editor editor(instance.controller(), loop);
  ASSERT_TRUE(editor.create_view());
  Steinberg::IPlugView* view = editor.view();
  struct Case {
    const char* type;
    Steinberg::tresult expected;
  };
  const Case cases[] = {{"X11EmbedWindowID", kResultTrue},
                        {"HWND", kResultFalse},
                        {"NSView", kResultFalse},
                        {"x11", kResultFalse}};
  for (const Case& c : cases)
    EXPECT_EQ(view->isPlatformTypeSupported(c.type), c.expected) << c.type;
  EXPECT_EQ(view->canResize(), kResultFalse);
  Steinberg::ViewRect other(0, 0, 800, 400);
  EXPECT_EQ(view->checkSizeConstraint(&other), kResultTrue);
  EXPECT_EQ(other.getWidth(), 1040);
  EXPECT_EQ(other.getHeight(), 520);
  Steinberg::ViewRect same(0, 0, 1040, 520);
  EXPECT_EQ(view->onSize(&same), kResultTrue);
  Steinberg::ViewRect bigger(0, 0, 1200, 600);
  EXPECT_EQ(view->onSize(&bigger), kResultFalse);
  // A view is not attached to anything the host does not support.
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t{1}), "HWND"), kResultFalse);
}

// ---------------------------------------------------------------- open, frames, close

TEST_F(GuiTest, ClapEditorOpensAChildAtTheTopLeftAndFramesRunOnTheHostTimer) {
  ClapInstance instance;
  ASSERT_TRUE(instance.ok());
  ClapEditor editor(instance.host(), instance.plugin(), loop_);
  ASSERT_TRUE(editor.create());
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(editor.get_size(w, h));
  EXPECT_EQ(w, 1040u);
  EXPECT_EQ(h, 520u);
  EXPECT_TRUE(window_.children().empty());

  ASSERT_TRUE(editor.attach(window_));
  EXPECT_EQ(editor.timers(), 1u);
  auto child = only_child();
  ASSERT_TRUE(child);
  EXPECT_EQ(child->x, 0);
  EXPECT_EQ(child->y, 0);
  EXPECT_EQ(child->width, 1040u);
  EXPECT_EQ(child->height, 520u);
  EXPECT_TRUE(child->mapped);
  EXPECT_TRUE(run_frames(editor, 5));

  // hide and show map and unmap the window.
  EXPECT_TRUE(editor.gui()->hide(instance.plugin()));
  EXPECT_FALSE(only_child()->mapped);
  EXPECT_TRUE(editor.gui()->show(instance.plugin()));
  EXPECT_TRUE(only_child()->mapped);

  editor.destroy();
  EXPECT_EQ(editor.timers(), 0u);
  EXPECT_TRUE(window_.children().empty());
  // The window is gone, so no timer is left to tick.
  EXPECT_EQ(loop_.timer_count(), 0u);
}

TEST_F(GuiTest, Vst3ViewOpensOnTheFramesRunLoopAndHandsItBackWhenRemoved) {
  Vst3Instance instance;
  ASSERT_TRUE(instance.ok());
  Vst3Editor editor(instance.controller(), loop_);
  ASSERT_TRUE(editor.create_view());
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(editor.get_size(w, h));
  EXPECT_EQ(w, 1040u);
  EXPECT_EQ(h, 520u);
  ASSERT_EQ(editor.attach(window_), kResultOk);
  EXPECT_EQ(editor.timers(), 1u);
  EXPECT_EQ(editor.event_handlers(), 1u);
  auto child = only_child();
  ASSERT_TRUE(child);
  EXPECT_EQ(child->x, 0);
  EXPECT_EQ(child->y, 0);
  EXPECT_EQ(child->width, 1040u);
  EXPECT_EQ(child->height, 520u);
  EXPECT_TRUE(run_frames(editor, 5));
  // A second attach while open is refused.
  EXPECT_EQ(editor.view()->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(window_.id())),
                                    "X11EmbedWindowID"),
            kResultFalse);

  EXPECT_EQ(editor.remove(), kResultOk);
  EXPECT_EQ(editor.timers(), 0u);
  EXPECT_EQ(editor.event_handlers(), 0u);
  EXPECT_TRUE(window_.children().empty());
  // The same view opens again.
  ASSERT_EQ(editor.attach(window_), kResultOk);
  EXPECT_TRUE(run_frames(editor, 2));
  editor.release_view();
  EXPECT_TRUE(window_.children().empty());
}

// Hosts without a timer: the editor runs its frames on its own thread.
TEST_F(GuiTest, WithoutAHostTimerTheEditorDrawsOnItsOwn) {
  const hostlib::Rgb background = hostlib::rgb(0x282828);
  {
    ClapInstance instance(/*offer_timers=*/false);
    ASSERT_TRUE(instance.ok());
    ClapEditor editor(instance.host(), instance.plugin(), loop_);
    ASSERT_TRUE(editor.create());
    ASSERT_TRUE(editor.attach(window_));
    EXPECT_EQ(editor.timers(), 0u);
    ASSERT_TRUE(only_child());
    EXPECT_TRUE(loop_.run_until(
        [&] { return window_.screenshot().count(background, 0, 0, 1040, 520) > 100000; }, 10s));
    editor.destroy();
    EXPECT_TRUE(window_.children().empty());
  }
  {
    Vst3Instance instance;
    ASSERT_TRUE(instance.ok());
    Vst3Editor editor(instance.controller(), loop_, /*offer_run_loop=*/false);
    ASSERT_TRUE(editor.create_view());
    ASSERT_EQ(editor.attach(window_), kResultOk);
    EXPECT_EQ(editor.timers(), 0u);
    ASSERT_TRUE(only_child());
    EXPECT_TRUE(loop_.run_until(
        [&] { return window_.screenshot().count(background, 0, 0, 1040, 520) > 100000; }, 10s));
    EXPECT_EQ(editor.remove(), kResultOk);
    EXPECT_TRUE(window_.children().empty());
  }
}

// ---------------------------------------------------------------- UI scale

struct ScaleCase {
  float scale;
  uint32_t width;
  uint32_t height;
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
  *os << c.scale << " -> " << c.width << " x " << c.height;
}

class ScaleTest : public GuiTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ScaleTest, ClapScaleSetBeforeOpeningSizesTheWindowAndIsRefusedWhileOpen) {
  const ScaleCase c = GetParam();
  ClapInstance instance;
  ASSERT_TRUE(instance.ok());
  ClapEditor editor(instance.host(), instance.plugin(), loop_);
  bool accepted = false;
  ASSERT_TRUE(editor.create(c.scale, &accepted));
  EXPECT_TRUE(accepted);
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(editor.get_size(w, h));
  EXPECT_EQ(w, c.width);
  EXPECT_EQ(h, c.height);

  ASSERT_TRUE(editor.attach(window_));
  auto child = only_child();
  ASSERT_TRUE(child);
  EXPECT_EQ(child->width, c.width);
  EXPECT_EQ(child->height, c.height);
  EXPECT_TRUE(run_frames(editor, 2));
  // While open the host's scale is refused and the size stays.
  EXPECT_FALSE(editor.gui()->set_scale(instance.plugin(), 2.0));
  ASSERT_TRUE(editor.get_size(w, h));
  EXPECT_EQ(w, c.width);
  EXPECT_EQ(h, c.height);

  editor.destroy();
  ASSERT_TRUE(editor.create());
  EXPECT_TRUE(editor.gui()->set_scale(instance.plugin(), 1.0));
  ASSERT_TRUE(editor.get_size(w, h));
  EXPECT_EQ(w, 1040u);
  EXPECT_EQ(h, 520u);
}

TEST_P(ScaleTest, Vst3ScaleSetBeforeAttachingSizesTheWindowAndIsRefusedWhileOpen) {
  const ScaleCase c = GetParam();
  Vst3Instance instance;
  ASSERT_TRUE(instance.ok());
  Vst3Editor editor(instance.controller(), loop_);
  ASSERT_TRUE(editor.create_view());
  EXPECT_EQ(editor.set_content_scale(c.scale), kResultTrue);
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(editor.get_size(w, h));
  EXPECT_EQ(w, c.width);
  EXPECT_EQ(h, c.height);

  ASSERT_EQ(editor.attach(window_), kResultOk);
  auto child = only_child();
  ASSERT_TRUE(child);
  EXPECT_EQ(child->width, c.width);
  EXPECT_EQ(child->height, c.height);
  EXPECT_TRUE(run_frames(editor, 2));
  EXPECT_EQ(editor.set_content_scale(2.0f), kResultFalse);
  ASSERT_TRUE(editor.get_size(w, h));
  EXPECT_EQ(w, c.width);
  EXPECT_EQ(h, c.height);

  ASSERT_EQ(editor.remove(), kResultOk);
  EXPECT_EQ(editor.set_content_scale(1.0f), kResultTrue);
  ASSERT_TRUE(editor.get_size(w, h));
  EXPECT_EQ(w, 1040u);
  EXPECT_EQ(h, 520u);
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaleTest,
                         ::testing::Values(ScaleCase{1.5f, 1560, 780}, ScaleCase{1.33f, 1383, 692},
                                           ScaleCase{1.0f, 1040, 520}),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) {
                           return "to_" + std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

// Each VST3 view starts at scale 1: a view made after one that was scaled opens at the size
// it reports.
TEST_F(GuiTest, ANewVst3ViewStartsAtScaleOne) {
  Vst3Instance instance;
  ASSERT_TRUE(instance.ok());
  {
    Vst3Editor scaled(instance.controller(), loop_);
    ASSERT_TRUE(scaled.create_view());
    ASSERT_EQ(scaled.set_content_scale(1.5f), kResultTrue);
    ASSERT_EQ(scaled.attach(window_), kResultOk);
    ASSERT_EQ(only_child()->width, 1560u);
    scaled.release_view();
  }
  Vst3Editor plain(instance.controller(), loop_);
  ASSERT_TRUE(plain.create_view());
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(plain.get_size(w, h));
  EXPECT_EQ(w, 1040u);
  EXPECT_EQ(h, 520u);
  ASSERT_EQ(plain.attach(window_), kResultOk);
  auto child = only_child();
  ASSERT_TRUE(child);
  EXPECT_EQ(child->width, w);
  EXPECT_EQ(child->height, h);
}

// Replaces the editor size in a saved CLAP state (8-byte length, then the JSON document).
std::string with_editor_size(const std::string& saved, const std::string& size) {
  std::string json = saved.substr(8);
  const std::string key = "[1040,520]";
  size_t at = json.find(key);
  if (at == std::string::npos) return {};
  json.replace(at, key.size(), size);
  std::string out(8, '\0');
  uint64_t n = json.size();
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(n >> (8 * i));
  return out + json;
}

// The window takes its size from the editor state at each report and each opening: a loaded
// project's size, or none at all when that size cannot be a window.
TEST_F(GuiTest, ALoadedEditorSizeSizesTheWindow) {
  ClapInstance instance;
  ASSERT_TRUE(instance.ok());
  const std::string saved = instance.save_state();
  ASSERT_FALSE(saved.empty());
  ClapEditor editor(instance.host(), instance.plugin(), loop_);

  ASSERT_TRUE(instance.load_state(with_editor_size(saved, "[800,400]"))) << saved.substr(8);
  ASSERT_TRUE(editor.create(1.5));
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(editor.get_size(w, h));
  EXPECT_EQ(w, 1200u);
  EXPECT_EQ(h, 600u);
  ASSERT_TRUE(editor.attach(window_));
  auto child = only_child();
  ASSERT_TRUE(child);
  EXPECT_EQ(child->width, 1200u);
  EXPECT_EQ(child->height, 600u);
  ASSERT_TRUE(run_frames(editor, 2));
  editor.destroy();

  // Larger than any X window: the host is told no and nothing opens.
  ASSERT_TRUE(instance.load_state(with_editor_size(saved, "[70000,520]")));
  ASSERT_TRUE(editor.create(1.0));
  EXPECT_FALSE(editor.attach(window_));
  EXPECT_TRUE(window_.children().empty());
  EXPECT_EQ(editor.timers(), 0u);
  EXPECT_TRUE(editor.gui()->set_scale(instance.plugin(), 1.0)) << "the editor stayed closed";
  editor.destroy();
}

// A scale that would make the window empty or unbounded is refused like one offered while open.
TEST(ScaleRules, NonPositiveOrNonFiniteScalesAreRefused) {
  ASSERT_TRUE(module().error.empty()) << module().error;
  ClapInstance instance;
  ASSERT_TRUE(instance.ok());
  auto* gui = static_cast<const clap_plugin_gui*>(
      instance.plugin()->get_extension(instance.plugin(), CLAP_EXT_GUI));
  ASSERT_TRUE(gui->create(instance.plugin(), "x11", false));
  for (double s : {0.0, -1.0, std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_FALSE(gui->set_scale(instance.plugin(), s)) << s;
  }
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(gui->get_size(instance.plugin(), &w, &h));
  EXPECT_EQ(w, 1040u);
  EXPECT_EQ(h, 520u);
  gui->destroy(instance.plugin());
}

// ---------------------------------------------------------------- pixels

TEST_F(GuiTest, TheWindowShowsTheBackgroundAndTheTitleInTheEditorsColours) {
  ClapInstance instance;
  ASSERT_TRUE(instance.ok());
  ClapEditor editor(instance.host(), instance.plugin(), loop_);
  ASSERT_TRUE(editor.create());
  ASSERT_TRUE(editor.attach(window_));
  ASSERT_TRUE(run_frames(editor, 3));
  hostlib::Screenshot shot = window_.screenshot();
  ASSERT_EQ(shot.width, host_width);
  shot.write_png("gui-editor.png");  // for a person to look at

  const hostlib::Rgb background = hostlib::rgb(0x282828);
  const hostlib::Rgb title = hostlib::rgb(0xef7b45);
  // The lower part of the display region: background, perhaps crossed by a trace or grid.
  size_t display = shot.count(background, 0, 300, 1040, 520);
  EXPECT_GT(display, 1040u * 220u / 2) << to_string(shot.at(500, 450));
  // The window's corners are the editor's background; outside the window the host's black.
  EXPECT_EQ(shot.at(1, 1), background) << to_string(shot.at(1, 1));
  EXPECT_EQ(shot.at(1039, 519), background) << to_string(shot.at(1039, 519));
  EXPECT_EQ(shot.at(1100, 300), hostlib::rgb(0x000000));
  EXPECT_EQ(shot.at(500, 600), hostlib::rgb(0x000000));
  // The title label leads the control row in the title colour (its glyphs are antialiased).
  EXPECT_GT(shot.count(title, 0, 0, 90, 30, 40), 40u);
  // Right of the axis labels, the display shows no trace: nothing was played.
  EXPECT_EQ(shot.count(title, 40, 300, 1040, 520, 40), 0u);
  editor.destroy();
}

// The rows of the display region (right of the axis labels) that hold pixels of the "In" or
// "Sum" trace colours: how far the drawn signal reaches up and down.
struct TraceExtent {
  size_t pixels = 0;
  uint32_t top = 0;
  uint32_t bottom = 0;
};
TraceExtent trace_extent(const hostlib::Screenshot& shot) {
  TraceExtent e;
  const hostlib::Rgb in = hostlib::rgb(0xef7b45), sum = hostlib::rgb(0xf8ff1f);
  for (uint32_t y = 30; y < 500; ++y) {
    size_t row = shot.count(in, 40, y, 1030, y + 1, 40) + shot.count(sum, 40, y, 1030, y + 1, 40);
    if (row == 0) continue;
    if (e.pixels == 0) e.top = y;
    e.bottom = y;
    e.pixels += row;
  }
  return e;
}

// The audio thread captures only while the window is open: what is played while it is closed,
// before the first opening or after a closing, never reaches the display.
TEST_F(GuiTest, TheCaptureFollowsTheWindowBeingOpen) {
  ClapInstance instance;
  ASSERT_TRUE(instance.ok());
  ASSERT_TRUE(instance.start_audio());
  ClapEditor editor(instance.host(), instance.plugin(), loop_);
  ASSERT_TRUE(instance.play_sine(0.9f, 48000));  // closed: nothing is kept

  ASSERT_TRUE(editor.create());
  ASSERT_TRUE(editor.attach(window_));
  ASSERT_TRUE(run_frames(editor, 3));
  TraceExtent before = trace_extent(window_.screenshot());

  ASSERT_TRUE(instance.play_sine(0.25f, 9600));  // open: 200 ms are kept
  ASSERT_TRUE(run_frames(editor, 3));
  hostlib::Screenshot small_shot = window_.screenshot();
  small_shot.write_png("gui-capture.png");
  TraceExtent small = trace_extent(small_shot);
  EXPECT_GT(small.pixels, before.pixels + 500) << "the played sine shows while open";

  editor.destroy();
  ASSERT_TRUE(instance.play_sine(0.9f, 9600));  // closed again: nothing is kept
  ASSERT_TRUE(editor.create());
  ASSERT_TRUE(editor.attach(window_));
  ASSERT_TRUE(run_frames(editor, 3));
  TraceExtent after = trace_extent(window_.screenshot());
  EXPECT_GT(after.pixels, 500u);
  // The loud sine played while closed would reach much further up and down.
  EXPECT_NEAR(static_cast<double>(after.top), small.top, 3.0);
  EXPECT_NEAR(static_cast<double>(after.bottom), small.bottom, 3.0);
  editor.destroy();
}

TEST_F(GuiTest, TwoEditorsDrawAtOnceInTheirOwnWindows) {
  // Side by side parts of the screen: a covered window has no pixels of its own to read back.
  window_.resize(1040, 520);
  HostWindow second(1040, 520, "second", 0, 540);
  ASSERT_TRUE(second.ok());
  ClapInstance a_instance;
  Vst3Instance b_instance;
  ASSERT_TRUE(a_instance.ok());
  ASSERT_TRUE(b_instance.ok());
  ClapEditor a(a_instance.host(), a_instance.plugin(), loop_);
  Vst3Editor b(b_instance.controller(), loop_);
  ASSERT_TRUE(a.create());
  ASSERT_TRUE(a.attach(window_));
  ASSERT_TRUE(b.create_view());
  ASSERT_EQ(b.attach(second), kResultOk);
  ASSERT_TRUE(run_frames(a, 3));
  ASSERT_TRUE(run_frames(b, 3));
  const hostlib::Rgb background = hostlib::rgb(0x282828);
  EXPECT_GT(window_.screenshot().count(background, 0, 0, 1040, 520), 100000u);
  EXPECT_GT(second.screenshot().count(background, 0, 0, 1040, 520), 100000u);
  a.destroy();
  ASSERT_TRUE(run_frames(b, 2));
  EXPECT_GT(second.screenshot().count(background, 0, 0, 1040, 520), 100000u);
  b.release_view();
}

// Some hosts destroy their window before they close the editor: the editor's window goes with
// it, frames go on without a window to draw in, and closing still frees everything.
TEST_F(GuiTest, TheHostsWindowMayGoBeforeTheEditorCloses) {
  ClapInstance clap_instance;
  Vst3Instance vst3_instance;
  ASSERT_TRUE(clap_instance.ok());
  ASSERT_TRUE(vst3_instance.ok());
  ClapEditor clap(clap_instance.host(), clap_instance.plugin(), loop_);
  Vst3Editor vst3(vst3_instance.controller(), loop_);
  {
    HostWindow first(1040, 520, "first");
    HostWindow second(1040, 520, "second", 0, 540);
    ASSERT_TRUE(clap.create());
    ASSERT_TRUE(clap.attach(first));
    ASSERT_TRUE(vst3.create_view());
    ASSERT_EQ(vst3.attach(second), kResultOk);
    ASSERT_TRUE(run_frames(clap, 2));
  }
  EXPECT_TRUE(run_frames(clap, 3));
  EXPECT_TRUE(run_frames(vst3, 3));
  clap.destroy();
  EXPECT_EQ(vst3.remove(), kResultOk);
  // Both open again in a window that lives.
  ASSERT_TRUE(clap.create());
  ASSERT_TRUE(clap.attach(window_));
  ASSERT_TRUE(run_frames(clap, 2));
  EXPECT_GT(window_.screenshot().count(hostlib::rgb(0x282828), 0, 0, 1040, 520), 100000u);
  clap.destroy();
  ASSERT_EQ(vst3.attach(window_), kResultOk);
  ASSERT_TRUE(run_frames(vst3, 2));
  EXPECT_GT(window_.screenshot().count(hostlib::rgb(0x282828), 0, 0, 1040, 520), 100000u);
}

// ---------------------------------------------------------------- many cycles

TEST_F(GuiTest, OpeningAndClosingAHundredTimesLeaksNoDescriptorsOrMemory) {
  ClapInstance instance;
  ASSERT_TRUE(instance.ok());
  ClapEditor editor(instance.host(), instance.plugin(), loop_);
  auto cycle = [&] {
    ASSERT_TRUE(editor.create());
    ASSERT_TRUE(editor.attach(window_));
    ASSERT_TRUE(run_frames(editor, 1));
    editor.destroy();
  };
  // The first cycles load what stays loaded (GL drivers, font caches).
  for (int i = 0; i < 3; ++i) cycle();
  const size_t fds = open_fd_count();
  const size_t rss = resident_kib();
  for (int i = 0; i < 100; ++i) {
    cycle();
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(open_fd_count(), fds);
  EXPECT_TRUE(window_.children().empty());
  EXPECT_EQ(loop_.timer_count(), 0u);
#ifndef __SANITIZE_ADDRESS__  // AddressSanitizer keeps freed memory in quarantine
  // A window's worth of buffers per cycle would be well over this.
  EXPECT_LT(resident_kib(), rss + 48 * 1024) << "RSS before " << rss << " KiB";
#endif
}

}  // namespace
}  // namespace tw::guitest
