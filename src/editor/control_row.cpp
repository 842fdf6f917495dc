// The control row: its two layouts (scope mode and Analyze mode), the restart of the capture
// after sync or flip changes, the focus cycle and the "Scale" save and restore around Analyze.
#include "editor/control_row.h"

#include <mutex>

#include "core/plugin_identity.h"
#include "editor/compact_checkbox.h"
#include "framework/parameter_slider.h"
#include "toolkit/widgets.h"

namespace tw::editor {
namespace {

constexpr float spacer_length = 4.0f;

bool read_flag(core::SharedFlag& flag) {
  std::lock_guard lock(flag.mutex);
  return flag.value;
}

// A standard checkbox on a switch with its hover text, all under the switch's lock.
bool switch_checkbox(core::SharedFlag& flag, const char* label, const char* hover) {
  std::lock_guard lock(flag.mutex);
  const toolkit::Response r = toolkit::checkbox(flag.value, label);
  toolkit::hover_text(r, hover);
  return r.clicked;
}

bool switch_compact(core::SharedFlag& flag, const char* label) {
  std::lock_guard lock(flag.mutex);
  return compact_checkbox(flag.value, label).clicked;
}

}  // namespace

void focus_cycle(ControlRowContext& ctx) {
  std::lock_guard focus(ctx.focus_index.mutex);
  const int k = ctx.focus_index.value;
  for (int d = 1; d <= 5; ++d) {
    const int t = (k + d) % static_cast<int>(core::trace_count);
    if (read_flag(*ctx.show[t])) {
      ctx.focus_index.value = static_cast<core::trace_index>(t);
      return;
    }
  }
}

void control_row_group(ControlRowContext& ctx) {
  toolkit::HorizontalRow row;
  draw_control_row(ctx);
}

const std::string& credit_line() {
  static const std::string line = "by " + core::plugin_identity().vendor +
                                  " with the Tracewinder plug-in framework and Dear ImGui";
  return line;
}

void draw_control_row(ControlRowContext& ctx) {
  core::ScopeParams& params = ctx.params;
  framework::ParameterWriter& writer = ctx.param_setter;

  toolkit::hover_text(toolkit::label("Tracewinder"), credit_line());
  framework::ParameterSlider(params.free_gain, writer, 30.0f).show();
  toolkit::spacer(spacer_length);

  const bool analyze_mode = read_flag(ctx.analyze);
  bool toggle_focus = false;
  if (analyze_mode) {
    framework::ParameterSlider(params.scrollspeed, writer, 120.0f).show();
    toolkit::spacer(spacer_length);
    const toolkit::Response focus = toolkit::button("Toggle Focus");
    toolkit::hover_text(focus, "Change the drawing order of waveforms");
    toggle_focus = focus.clicked;
  } else {
    framework::ParameterSlider(params.scrollspeed, writer, 50.0f).show();
    toolkit::spacer(spacer_length);
    framework::ParameterSlider(params.scaling, writer, 30.0f).show();
    toolkit::spacer(spacer_length);
    const toolkit::Response focus = toolkit::button("Toggle Focus");
    toolkit::hover_text(focus, "Change the drawing order of waveforms");
    toggle_focus = focus.clicked;

    const bool sync_clicked = switch_checkbox(ctx.sync, "Sync", "Lock drawing to timing");
    const bool alt_sync_clicked =
        switch_checkbox(ctx.alt_sync, "Alt Sync", "Try this if Sync doesn't work");
    const toolkit::Response timing =
        framework::ParameterSlider(params.sync_timing, writer, 25.0f).show();
    toolkit::hover_text(timing, "Refresh interval when sync enabled");
    const bool flip_clicked = switch_checkbox(ctx.flip, "Flip", "Flip direction of oscilloscope");

    if (sync_clicked || alt_sync_clicked || flip_clicked || timing.changed) {
      if (sync_clicked) {
        // Syncing draws from the boundary onward, the other way round from free-running.
        const bool flipped = read_flag(ctx.flip);
        std::lock_guard lock(ctx.flip.mutex);
        ctx.flip.value = !flipped;
      }
      // The histories restart (the frame empties them under their locks); the capture grows
      // them back to the "Length" window.
      ctx.restart = true;
    }
  }

  if (toggle_focus) focus_cycle(ctx);

  static constexpr const char* trace_labels[core::trace_count] = {"In", "2", "3", "4", "5", "6"};
  for (std::size_t i = 0; i < core::trace_count; ++i) switch_compact(*ctx.show[i], trace_labels[i]);
  if (!read_flag(ctx.analyze)) switch_compact(ctx.show_sum, "Sum");

  if (switch_compact(ctx.analyze, "Analyze")) {
    const bool on = read_flag(ctx.analyze);
    if (on) {
      const int32_t scale = params.scaling.value();
      ctx.saved_scale.store(scale, std::memory_order_relaxed);
      // Spectra are taken of every kept sample: no decimation while analysing.
      if (scale >= 2) writer.write_plain(params.scaling, 1);
    } else {
      writer.write_plain(params.scaling, ctx.saved_scale.load(std::memory_order_relaxed));
    }
  }
}

}  // namespace tw::editor
