// The display region: the focus dimming, then the oscilloscope or, with "Analyze" on, the
// spectrum view.
#include <mutex>

#include "editor/frame.h"
#include "editor/scope_plot.h"
#include "editor/spectrum.h"
#include "editor/traces.h"
#include "toolkit/painter.h"

namespace tw::editor {

void draw_display(DisplayContext ctx) {
  dim_unfocused_colours(ctx.focus_index, ctx.palette);
  bool analyze;
  {
    std::lock_guard lock(ctx.analyze.mutex);
    analyze = ctx.analyze.value;
  }
  if (analyze) {
    toolkit::DrawListPainter painter = toolkit::DrawListPainter::for_current_window();
    draw_spectrum(ctx, painter);
  } else {
    build_scope_lines(ctx);
    show_scope_plot(ctx);
  }
}

}  // namespace tw::editor
