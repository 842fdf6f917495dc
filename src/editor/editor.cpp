// The editor object and the frame: the handles it keeps, the central panel, and draw_frame,
// which styles the panel, lays out the control row, holds the six history locks only to restart
// and copy the histories, and builds the display from that copy (reversed while "Flip" is on).
#include "editor/editor.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include "editor/control_row.h"
#include "editor/style.h"
#include "toolkit/widgets.h"

namespace tw::editor {
namespace {

bool read_flag(core::SharedFlag& flag) {
  std::lock_guard lock(flag.mutex);
  return flag.value;
}

std::array<core::SharedFlag*, core::trace_count> show_flags(FrameContext& f) {
  return {&f.show_in, &f.show_2, &f.show_3, &f.show_4, &f.show_5, &f.show_6};
}

// The filled rectangle under everything the panel shows later: unbounded, so it covers the
// whole panel, cut to the panel's own rectangle (the panel clips its contents there too).
void paint_background() {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  constexpr float inf = std::numeric_limits<float>::infinity();
  ImRect r(ImVec2(-inf, -inf), ImVec2(inf, inf));
  r.ClipWith(window->Rect());
  window->DrawList->AddRectFilled(r.Min, r.Max, toolkit::to_imgui(background_fill), 0.0f);
}

}  // namespace

EditorHandles editor_handles(core::ScopePlugin& p) {
  return EditorHandles{p.history_in,  p.history_2,   p.history_3,     p.history_4, p.history_5,
                       p.history_6,   p.sample_rate, p.params,        p.analyze,   p.sync,
                       p.alt_sync,    p.flip,        p.focus_index,   p.show_2,    p.show_3,
                       p.show_4,      p.show_5,      p.show_6,        p.show_in,   p.show_sum,
                       p.saved_scale, p.fft_planner, p.clip_countdown};
}

std::unique_ptr<framework::EditorAdapter> create_editor(core::ScopePlugin& plugin) {
  std::shared_ptr<framework::EditorState> state = plugin.params->editor_state;
  // The workspace belongs to this editor alone and lives as long as its handles.
  auto body = [handles = editor_handles(plugin), workspace = FrameWorkspace{}](
                  ImGuiContext& context, framework::ParameterWriter& writer) mutable {
    update_frame(handles, workspace, context, writer);
  };
  return std::make_unique<framework::EditorAdapter>(std::move(state), std::move(body));
}

FrameContext frame_context(EditorHandles& h, framework::ParameterWriter& param_setter) {
  return {*h.history_in, *h.history_2,   *h.history_3,   *h.history_4,     *h.history_5,
          *h.history_6,  h.sample_rate,  *h.params,      param_setter,     *h.analyze,
          *h.sync,       *h.alt_sync,    *h.flip,        *h.focus_index,   *h.show_2,
          *h.show_3,     *h.show_4,      *h.show_5,      *h.show_6,        *h.show_in,
          *h.show_sum,   *h.saved_scale, *h.fft_planner, *h.clip_countdown};
}

void update_frame(EditorHandles& h, FrameWorkspace& workspace, ImGuiContext& context,
                  framework::ParameterWriter& param_setter) {
  ImGui::SetCurrentContext(&context);
  FrameContext frame = frame_context(h, param_setter);
  toolkit::CentralPanel panel;
  draw_frame(frame, workspace);
}

// The lock rules of the GUI thread (see Locked in core/shared_cells.h for both threads):
// - The six histories are taken only here, in index order, with no other mutex held, and
//   released history_6 first; nothing else is locked inside them.
// - The control row before and the display after take focus_index, the switches and
//   fft_planner with no history held: each alone, or one show switch inside focus_index.
// The audio thread only tries these (it waits for the histories alone, holding nothing, once its
// kept-aside room has run out), so every wait follows one order and none can close a cycle.
void restart_and_copy(FrameContext& f, bool restart, HistoryCopies& copy) {
  // Room for the longest history at the capture's rate, every page touched, before the locks:
  // the copy below then only moves samples, on the first frame as on any other.
  const std::size_t room = core::history_room(f.sample_rate->load(std::memory_order_relaxed));
  for (std::vector<float>& c : copy) {
    if (c.capacity() < room) {
      c.resize(room);
      c.clear();
    }
  }
  core::HistoryLocks held(
      {&f.history_in, &f.history_2, &f.history_3, &f.history_4, &f.history_5, &f.history_6});
  held.lock();
  if (restart)
    for (std::size_t k = 0; k < core::trace_count; ++k) held[k].clear();
  // All six under one holding: the copies keep the rule that the histories have one length.
  for (std::size_t k = 0; k < core::trace_count; ++k) held[k].copy_to(copy[k]);
  held.unlock();
}

void draw_frame(FrameContext& f, FrameWorkspace& w) {
  // 1. Fresh trace colours: the display dims them in place, never carried over.
  TracePalette palette = trace_palette();

  // 2. The editor's colours on a private copy of the panel's style.
  toolkit::Style style = toolkit::current_style();
  editor_style(style);

  // 3. The background, independent of the style.
  paint_background();

  // 4. The copy styles the rest of the frame.
  toolkit::StyleScope style_scope(style);

  // 5. The seven lines, empty.
  TraceLineSet lines{};

  // 6. The control row, in a vertical group, with no history lock held.
  bool restart = false;
  {
    ControlRowContext row{f.params, f.param_setter, f.analyze,     f.sync,     f.alt_sync,   f.flip,
                          restart,  f.focus_index,  show_flags(f), f.show_sum, f.saved_scale};
    ImGui::BeginGroup();
    control_row_group(row);
    ImGui::EndGroup();
  }

  // 7. The six histories locked only to restart them when the row asked and to copy them; the
  // audio thread keeps its writes aside meanwhile and goes on.
  restart_and_copy(f, restart, w.histories);

  // 8. A reference to the sample rate held for the frame.
  std::shared_ptr<std::atomic<float>> sample_rate = f.sample_rate;

  // 9. Flip reverses the frame's copy; the shared histories keep the capture's order. Only the
  // control row writes flip, and it has run.
  if (read_flag(f.flip)) {
    for (std::vector<float>& copy : w.histories) std::reverse(copy.begin(), copy.end());
  }

  // 10. The display region; its contents may grow past it.
  {
    DisplayContext display{std::move(lines), f.focus_index,    palette,     f.analyze,
                           w.histories,      f.fft_planner,    sample_rate, show_flags(f),
                           f.show_sum,       f.clip_countdown, w.display};
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 origin = window->DC.CursorPos;
    ImGui::BeginGroup();
    draw_display(std::move(display));
    window->DC.CursorPos = origin;
    toolkit::trace_widget(
        "display_region", "",
        {origin, {origin.x + display_region_width, origin.y + display_region_height}}, 0);
    ImGui::Dummy(ImVec2(display_region_width, display_region_height));
    ImGui::EndGroup();
  }
}

}  // namespace tw::editor
