// The editor object and the frame: the handles it keeps, the central panel, and draw_frame,
// which styles the panel, holds the six history locks for the whole frame, lays out the
// control row and the display, and reverses the histories around the display while "Flip" is on.
#include "editor/editor.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <limits>
#include <mutex>
#include <utility>

#include "editor/control_row.h"
#include "editor/style.h"
#include "toolkit/widgets.h"

namespace tw::editor {
namespace {

bool read_flag(core::SharedFlag& flag) {
  std::lock_guard lock(flag.mutex);
  return flag.value;
}

void reverse_all(LockedHistories& histories) {
  for (core::SampleHistory* history : histories) history->reverse();
}

// The filled rectangle under everything the panel shows later: unbounded, so it covers the
// whole panel, clipped to the panel's own rectangle (not the inner clip, which leaves out part
// of the margin).
void paint_background() {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ImDrawList& painter = *window->DrawList;
  constexpr float inf = std::numeric_limits<float>::infinity();
  ImRect r(ImVec2(-inf, -inf), ImVec2(inf, inf));
  r.ClipWith(window->Rect());
  painter.PushClipRect(window->Rect().Min, window->Rect().Max, false);
  painter.AddRectFilled(r.Min, r.Max, toolkit::to_imgui(background_fill), 0.0f);
  painter.PopClipRect();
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
  auto body = [handles = editor_handles(plugin)](ImGuiContext& context,
                                                 framework::ParameterWriter& writer) mutable {
    update_frame(handles, context, writer);
  };
  return std::make_unique<framework::EditorAdapter>(std::move(state), std::move(body));
}

void update_frame(EditorHandles& h, ImGuiContext& context,
                  framework::ParameterWriter& param_setter) {
  ImGui::SetCurrentContext(&context);
  FrameContext frame{*h.history_in, *h.history_2,   *h.history_3,   *h.history_4,     *h.history_5,
                     *h.history_6,  h.sample_rate,  *h.params,      param_setter,     *h.analyze,
                     *h.sync,       *h.alt_sync,    *h.flip,        *h.focus_index,   *h.show_2,
                     *h.show_3,     *h.show_4,      *h.show_5,      *h.show_6,        *h.show_in,
                     *h.show_sum,   *h.saved_scale, *h.fft_planner, *h.clip_countdown};
  toolkit::CentralPanel panel;
  draw_frame(frame);
}

void draw_frame(FrameContext& f) {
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

  // 6. The six histories, in index order, for the whole frame. Array elements are destroyed in
  // reverse order, so an unwinding frame releases them history_6 first as well.
  std::array<std::unique_lock<std::mutex>, core::trace_count> locks{
      std::unique_lock(f.history_in.mutex), std::unique_lock(f.history_2.mutex),
      std::unique_lock(f.history_3.mutex),  std::unique_lock(f.history_4.mutex),
      std::unique_lock(f.history_5.mutex),  std::unique_lock(f.history_6.mutex)};
  LockedHistories histories{&f.history_in.value, &f.history_2.value, &f.history_3.value,
                            &f.history_4.value,  &f.history_5.value, &f.history_6.value};

  // 7. A reference to the sample rate held for the frame.
  std::shared_ptr<std::atomic<float>> sample_rate = f.sample_rate;

  const std::array<core::SharedFlag*, core::trace_count> show{&f.show_in, &f.show_2, &f.show_3,
                                                              &f.show_4,  &f.show_5, &f.show_6};

  // 8. The control row in a vertical group.
  {
    ControlRowContext row{f.params,  f.param_setter, f.analyze, f.sync,     f.alt_sync,   f.flip,
                          histories, f.focus_index,  show,      f.show_sum, f.saved_scale};
    ImGui::BeginGroup();
    control_row_group(row);
    ImGui::EndGroup();
  }

  // 9. Only the control row writes flip, and it has run: both reads below see the same value,
  // so the two reversals pair up.
  if (read_flag(f.flip)) reverse_all(histories);

  // 10. The display region; its contents may grow past it.
  {
    DisplayContext display{std::move(lines), f.focus_index, palette, f.analyze,  histories,
                           f.fft_planner,    sample_rate,   show,    f.show_sum, f.clip_countdown};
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

  // 11. Back to the order the capture keeps.
  if (read_flag(f.flip)) reverse_all(histories);

  // 12. Drop the sample-rate reference, release history_6 first and history_in last.
  sample_rate.reset();
  for (auto it = locks.rbegin(); it != locks.rend(); ++it) it->unlock();
}

}  // namespace tw::editor
