// Headless Dear ImGui frames for the editor tests: the context of headless_imgui.h with a
// simulated pointer and keyboard, a host-side parameter writer that applies writes to the real
// parameters and records the gestures, and the widget trace.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/scope_plugin.h"
#include "editor/editor.h"
#include "framework/param_writer.h"
#include "headless_imgui.h"
#include "toolkit/widgets.h"

namespace tw::test {

// What the host sees of the editor's parameter changes.
class RecordingWriter final : public framework::ParameterWriter {
 public:
  enum class Kind { Begin, Write, End };
  struct Event {
    Kind kind;
    std::string id;
    float value;
  };

  void begin_gesture(framework::Parameter& p) override {
    events.push_back({Kind::Begin, p.id(), 0});
  }
  void write_normalized(framework::Parameter& p, float normalized) override {
    p.set_normalized(normalized);
    events.push_back({Kind::Write, p.id(), normalized});
  }
  void end_gesture(framework::Parameter& p) override { events.push_back({Kind::End, p.id(), 0}); }

  int count(Kind kind) const {
    int n = 0;
    for (const Event& e : events) n += e.kind == kind;
    return n;
  }

  std::vector<Event> events;
};

// A host that applies the editor's writes and records nothing.
struct NullWriter final : framework::ParameterWriter {
  void begin_gesture(framework::Parameter&) override {}
  void write_normalized(framework::Parameter& p, float v) override { p.set_normalized(v); }
  void end_gesture(framework::Parameter&) override {}
};

// Key slots of the simulated keyboard (ImGui 1.86 maps its keys through io.KeyMap).
enum TestKey {
  key_enter = 1,
  key_escape,
  key_backspace,
  key_tab,
  key_space,
  key_left,
  key_right,
  key_up,
  key_down
};

class ImGuiHarness {
 public:
  ImGuiHarness() {
    ImGuiIO& io = ui_.io();
    io.KeyMap[ImGuiKey_Enter] = key_enter;
    io.KeyMap[ImGuiKey_Escape] = key_escape;
    io.KeyMap[ImGuiKey_Backspace] = key_backspace;
    io.KeyMap[ImGuiKey_Tab] = key_tab;
    io.KeyMap[ImGuiKey_Space] = key_space;
    io.KeyMap[ImGuiKey_LeftArrow] = key_left;
    io.KeyMap[ImGuiKey_RightArrow] = key_right;
    io.KeyMap[ImGuiKey_UpArrow] = key_up;
    io.KeyMap[ImGuiKey_DownArrow] = key_down;
    // As in the editor window.
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  }
  ~ImGuiHarness() { toolkit::set_widget_trace(nullptr); }
  ImGuiHarness(const ImGuiHarness&) = delete;
  ImGuiHarness& operator=(const ImGuiHarness&) = delete;

  ImGuiContext& context() { return ui_.context(); }
  ImGuiIO& io() { return ImGui::GetIO(); }

  // One frame with `body` between NewFrame and Render; the trace holds what it laid out.
  void frame(const std::function<void()>& body, float dt = 1.0f / 60.0f) {
    ImGui::SetCurrentContext(&ui_.context());
    io().DeltaTime = dt;
    trace.clear();
    toolkit::set_widget_trace(&trace);
    ui_.raw_frame(body);
    toolkit::set_widget_trace(nullptr);
    for (int i = 0; i < 512; ++i) io().KeysDown[i] = false;
  }

  void move_to(ImVec2 p) { io().MousePos = p; }
  void press() { io().MouseDown[0] = true; }
  void release() { io().MouseDown[0] = false; }
  void tap(int key) { io().KeysDown[key] = true; }
  void type(const char* text) { io().AddInputCharactersUTF8(text); }

  // A primary click at `p`: a hover frame, the press, the release (the click ends there). A
  // long idle frame afterwards keeps two clicks from making a double click.
  void click(ImVec2 p, const std::function<void()>& body) {
    move_to(p);
    release();
    frame(body);
    press();
    frame(body);
    release();
    frame(body);
    frame(body, 1.0f);
  }

  const toolkit::WidgetTrace* find(const std::string& kind, const std::string& label) const {
    for (const auto& t : trace)
      if (t.kind == kind && t.label == label) return &t;
    return nullptr;
  }

  std::vector<toolkit::WidgetTrace> trace;

 private:
  HeadlessImGui ui_;
};

inline ImVec2 centre_of(const toolkit::WidgetTrace& t) {
  return t.rect.centre();
}

// Fills every history with `n` distinct samples (history i holds i*1000 + k at index k).
inline void fill_histories(core::ScopePlugin& p, std::size_t n) {
  for (std::size_t i = 0; i < core::trace_count; ++i) {
    auto& h = *p.histories()[i];
    std::lock_guard lock(h.mutex);
    h.value.clear();
    for (std::size_t k = n; k-- > 0;) h.value.push_front(static_cast<float>(i * 1000 + k));
  }
}

inline std::vector<float> samples(core::Locked<core::SampleHistory>& h) {
  std::lock_guard lock(h.mutex);
  std::vector<float> out;
  h.value.for_each([&](float s) { out.push_back(s); });
  return out;
}

inline bool read(core::SharedFlag& f) {
  std::lock_guard lock(f.mutex);
  return f.value;
}
inline void set(core::SharedFlag& f, bool v) {
  std::lock_guard lock(f.mutex);
  f.value = v;
}

// A plug-in with its editor handles, run frame by frame in a headless context.
class EditorFixture : public ::testing::Test {
 protected:
  EditorFixture() : plugin(core::new_scope_plugin()), handles(editor::editor_handles(plugin)) {}

  void run_frame(float dt = 1.0f / 60.0f) {
    ui.frame([&] { editor::update_frame(handles, workspace, ui.context(), writer); }, dt);
  }
  std::function<void()> body() {
    return [&] { editor::update_frame(handles, workspace, ui.context(), writer); };
  }
  // Lays out a frame and clicks the centre of the widget of that kind and label.
  // `at` is the fraction of the widget's width from its left edge.
  void click_widget(const std::string& kind, const std::string& label, float at = 0.5f) {
    run_frame();
    const toolkit::WidgetTrace* t = ui.find(kind, label);
    ASSERT_NE(t, nullptr) << kind << " " << label;
    ui.click({t->rect.min.x + at * t->rect.width(), t->rect.centre().y}, body());
  }

  core::ScopePlugin plugin;
  editor::EditorHandles handles;
  editor::FrameWorkspace workspace;
  RecordingWriter writer;
  ImGuiHarness ui;
};

}  // namespace tw::test
