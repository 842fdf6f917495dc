// Test helper: a Dear ImGui context without a renderer, with the editor's fonts, in which a
// test builds frames inside one window that covers the display (as the central panel does) and
// then looks at the draw list that window produced.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <vector>

#include "toolkit/fonts.h"

namespace tw::test {

class HeadlessImGui {
 public:
  explicit HeadlessImGui(ImVec2 size = {1040.0f, 520.0f}) {
    previous_ = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = size;
    io.DeltaTime = 1.0f / 60.0f;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    toolkit::install_fonts(*io.Fonts, 1.0f);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  ~HeadlessImGui() {
    ImGui::DestroyContext(context_);
    ImGui::SetCurrentContext(previous_);
  }
  HeadlessImGui(const HeadlessImGui&) = delete;
  HeadlessImGui& operator=(const HeadlessImGui&) = delete;

  ImGuiContext& context() { return *context_; }
  ImGuiIO& io() { return ImGui::GetIO(); }

  // One frame; `body` runs inside the window with the cursor at (8, 8).
  void frame(const std::function<void()>& body) {
    ImGui::SetCurrentContext(context_);
    ImGui::NewFrame();
    ImGui::SetNextWindowPos({0.0f, 0.0f});
    ImGui::SetNextWindowSize(io().DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {8.0f, 8.0f});
    ImGui::Begin("panel", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollWithMouse |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::PopStyleVar();
    body();
    ImGui::End();
    ImGui::Render();
  }

  // One frame with `body` straight between NewFrame and Render (it makes its own windows).
  void raw_frame(const std::function<void()>& body) {
    ImGui::SetCurrentContext(context_);
    ImGui::NewFrame();
    body();
    ImGui::Render();
  }

  // The panel window's draw list of the last frame.
  const ImDrawList& list() const { return *ImGui::FindWindowByName("panel")->DrawList; }

 private:
  ImGuiContext* previous_ = nullptr;
  ImGuiContext* context_ = nullptr;
};

}  // namespace tw::test

namespace tw::test {

// Every vertex a draw list's commands reference, with the index of its command.
struct DrawnVertex {
  ImVec2 pos;
  ImU32 col;
  int cmd;
};

inline std::vector<DrawnVertex> drawn_vertices(const ImDrawList& list) {
  std::vector<DrawnVertex> out;
  for (int c = 0; c < list.CmdBuffer.Size; ++c) {
    const ImDrawCmd& cmd = list.CmdBuffer[c];
    if (cmd.UserCallback != nullptr) continue;
    for (unsigned i = cmd.IdxOffset; i < cmd.IdxOffset + cmd.ElemCount; ++i) {
      const ImDrawVert& v = list.VtxBuffer[int(cmd.VtxOffset + list.IdxBuffer[int(i)])];
      out.push_back({v.pos, v.col, c});
    }
  }
  return out;
}

// The vertices of every draw list of the last rendered frame.
inline std::vector<DrawnVertex> all_drawn_vertices() {
  std::vector<DrawnVertex> out;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int i = 0; data != nullptr && i < data->CmdListsCount; ++i) {
    const auto v = drawn_vertices(*data->CmdLists[i]);
    out.insert(out.end(), v.begin(), v.end());
  }
  return out;
}

// The index of the first command with this callback, or -1.
inline int find_callback(const ImDrawList& list, ImDrawCallback callback, int from = 0) {
  for (int c = from; c < list.CmdBuffer.Size; ++c) {
    if (list.CmdBuffer[c].UserCallback == callback) return c;
  }
  return -1;
}

}  // namespace tw::test
