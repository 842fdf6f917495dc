// The CLAP "clap.gui" and "clap.timer-support" extensions: the editor embedded in the host's
// X11 window, frames on the host's timer (or the editor's own thread without one).
#include "framework/clap/clap_gui.h"

#include <cstring>

namespace tw::framework::clap {

// The GUI's state; as the editor's host timer it registers with the host's "clap.timer-support".
struct ClapGui::State final : HostTimer {
  // The editor and writer are held by reference, so both must outlive this State.
  State(const clap_host* h, EditorAdapter& e, ParameterWriter& w) : host(h), editor(e), writer(w) {}

  const clap_host* host;
  EditorAdapter& editor;
  ParameterWriter& writer;
  bool created = false;
  // Looked up at the first start and then cached. It stays null when the host offers no timer
  // support.
  const clap_host_timer_support* timers = nullptr;
  bool timer_registered = false;
  // This is CLAP_INVALID_ID whenever no timer is registered. on_timer compares against it, so
  // ticks from any other timer do not drive the editor.
  clap_id timer_id = CLAP_INVALID_ID;

  // Returns false when the host has no timer support or refuses the registration. The id and the
  // registered flag are stored only after a successful registration.
  bool start(uint32_t period_ms) override {
    if (!timers && host && host->get_extension) {
      timers = static_cast<const clap_host_timer_support*>(
          host->get_extension(host, CLAP_EXT_TIMER_SUPPORT));
    }
    clap_id id = CLAP_INVALID_ID;
    if (!timers || !timers->register_timer || !timers->register_timer(host, period_ms, &id))
      return false;
    timer_registered = true;
    timer_id = id;
    return true;
  }
  // Can run more than once: a second call finds timer_registered false and only resets the fields.
  void stop() override {
    if (timer_registered && timers && timers->unregister_timer) {
      timers->unregister_timer(host, timer_id);
    }
    timer_registered = false;
    timer_id = CLAP_INVALID_ID;
  }
  // Shared by destroy and the destructor, so an editor the host never destroyed is still closed
  // and its timer unregistered when the instance goes.
  void close() {
    editor.close_window();  // clears window_open before the window goes
    stop();
  }
};

ClapGui::ClapGui(const clap_host* host, EditorAdapter& editor, ParameterWriter& writer)
    : state_(new State(host, editor, writer)) {}

ClapGui::~ClapGui() {
  state_->close();
}

namespace {

// Only embedded X11 windows are accepted; floating windows and every other window API are refused.
bool supported(const char* api, bool is_floating) {
  return api && std::strcmp(api, CLAP_WINDOW_API_X11) == 0 && !is_floating;
}

ClapGui::State* state_of(const clap_plugin* plugin) {
  ClapGui* gui = clap_gui_of(plugin);
  return gui ? &gui->state() : nullptr;
}

bool CLAP_ABI is_api_supported(const clap_plugin* plugin, const char* api, bool is_floating) {
  return state_of(plugin) && supported(api, is_floating);
}

bool CLAP_ABI get_preferred_api(const clap_plugin* plugin, const char** api, bool* is_floating) {
  if (!state_of(plugin)) return false;
  if (api) *api = CLAP_WINDOW_API_X11;
  if (is_floating) *is_floating = false;
  return true;
}

// create only marks the GUI as created, and the window itself opens later in set_parent. A second
// create before destroy fails.
bool CLAP_ABI create(const clap_plugin* plugin, const char* api, bool is_floating) {
  ClapGui::State* s = state_of(plugin);
  if (!s || s->created || !supported(api, is_floating)) return false;
  s->created = true;
  return true;
}

// Clearing created after closing lets the host call create again for a fresh window.
void CLAP_ABI destroy(const clap_plugin* plugin) {
  ClapGui::State* s = state_of(plugin);
  if (!s) return;
  s->close();
  s->created = false;
}

bool CLAP_ABI set_scale(const clap_plugin* plugin, double scale) {
  ClapGui::State* s = state_of(plugin);
  if (!s) return false;
  return s->editor.set_ui_scale(static_cast<float>(scale));
}

// Reports the editor's pixel size at its current UI scale. The size is fixed, since every resize
// call below refuses.
bool CLAP_ABI get_size(const clap_plugin* plugin, uint32_t* width, uint32_t* height) {
  ClapGui::State* s = state_of(plugin);
  if (!s || !width || !height) return false;
  const WindowSize px = s->editor.pixel_size(s->editor.ui_scale());
  *width = px.width;
  *height = px.height;
  return true;
}

bool CLAP_ABI can_resize(const clap_plugin*) {
  return false;
}
bool CLAP_ABI get_resize_hints(const clap_plugin*, clap_gui_resize_hints*) {
  return false;
}
bool CLAP_ABI adjust_size(const clap_plugin*, uint32_t*, uint32_t*) {
  return false;
}
bool CLAP_ABI set_size(const clap_plugin*, uint32_t, uint32_t) {
  return false;
}

// Opens the window only after create, only into an X11 parent, and only while no editor window is
// open. The State is passed as the HostTimer, so the editor can start and stop frames on the
// host's timer.
bool CLAP_ABI set_parent(const clap_plugin* plugin, const clap_window* window) {
  ClapGui::State* s = state_of(plugin);
  if (!s || !s->created || !window || !window->api ||
      std::strcmp(window->api, CLAP_WINDOW_API_X11) != 0 || s->editor.is_open()) {
    return false;
  }
  return s->editor.open_window(window->x11, s->writer, static_cast<HostTimer*>(s));
}

bool CLAP_ABI set_transient(const clap_plugin*, const clap_window*) {
  return false;
}
void CLAP_ABI suggest_title(const clap_plugin*, const char*) {}

// show and hide only toggle the editor's visibility, and both fail before create.
bool CLAP_ABI show(const clap_plugin* plugin) {
  ClapGui::State* s = state_of(plugin);
  if (!s || !s->created) return false;
  s->editor.set_visible(true);
  return true;
}

bool CLAP_ABI hide(const clap_plugin* plugin) {
  ClapGui::State* s = state_of(plugin);
  if (!s || !s->created) return false;
  s->editor.set_visible(false);
  return true;
}

// Frames advance only on this GUI's own registered timer.
void CLAP_ABI on_timer(const clap_plugin* plugin, clap_id timer_id) {
  ClapGui::State* s = state_of(plugin);
  if (s && s->timer_registered && timer_id == s->timer_id) s->editor.tick();
}

// Aggregate initialisation is positional, so the functions must stay in the field order of
// clap_plugin_gui.
constexpr clap_plugin_gui gui_table{
    is_api_supported, get_preferred_api, create,           destroy,     set_scale,
    get_size,         can_resize,        get_resize_hints, adjust_size, set_size,
    set_parent,       set_transient,     suggest_title,    show,        hide,
};

constexpr clap_plugin_timer_support timer_table{on_timer};

}  // namespace

const clap_plugin_gui* gui_extension() {
  return &gui_table;
}
const clap_plugin_timer_support* timer_support_extension() {
  return &timer_table;
}

}  // namespace tw::framework::clap
