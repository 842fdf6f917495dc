// The CLAP "clap.gui" and "clap.timer-support" extensions of an instance: the editor window
// embedded in the host's X11 window, with frames on the host's timer.
#pragma once

#include <clap/ext/gui.h>
#include <clap/ext/timer-support.h>
#include <clap/host.h>
#include <clap/plugin.h>

#include <memory>

#include "framework/editor_adapter.h"
#include "framework/param_writer.h"

namespace tw::framework::clap {

// One per CLAP instance that has an editor; lives as long as the instance.
class ClapGui {
 public:
  ClapGui(const clap_host* host, EditorAdapter& editor, ParameterWriter& writer);
  ~ClapGui();
  ClapGui(const ClapGui&) = delete;
  ClapGui& operator=(const ClapGui&) = delete;

  struct State;
  State& state() { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

// The extension tables; every call finds its ClapGui through clap_gui_of(plugin).
const clap_plugin_gui* gui_extension();
const clap_plugin_timer_support* timer_support_extension();

// Provided by the CLAP instance: the GUI of a plug-in record, or null (no editor, null plugin).
ClapGui* clap_gui_of(const clap_plugin* plugin);

}  // namespace tw::framework::clap
