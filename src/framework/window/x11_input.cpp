// X input to Dear ImGui: the event queue of the editor window (see x11_input.h).
#include "framework/window/x11_input.h"

#include <X11/keysym.h>
#include <imgui.h>

#include <array>
#include <cfloat>

namespace tw::framework::window {
namespace {

// Modifier bits as ImGui wants them, derived from the X state mask.
constexpr unsigned int mod_ctrl = 1, mod_shift = 2, mod_alt = 4, mod_super = 8;

// Example: a state of ControlMask|ShiftMask gives mod_ctrl|mod_shift, which is 3. Mod1 is read as
// Alt and Mod4 as Super.
unsigned int mods_of_state(unsigned int state) {
  unsigned int m = 0;
  if (state & ControlMask) m |= mod_ctrl;
  if (state & ShiftMask) m |= mod_shift;
  if (state & Mod1Mask) m |= mod_alt;
  if (state & Mod4Mask) m |= mod_super;
  return m;
}

// The X state mask holds the modifiers from before the event; a modifier key changes them.
unsigned int mods_after_key(unsigned int state, unsigned long keysym, bool pressed) {
  unsigned int m = mods_of_state(state);
  unsigned int bit = 0;
  switch (keysym) {
    case XK_Control_L:
    case XK_Control_R:
      bit = mod_ctrl;
      break;
    case XK_Shift_L:
    case XK_Shift_R:
      bit = mod_shift;
      break;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
      bit = mod_alt;
      break;
    case XK_Super_L:
    case XK_Super_R:
      bit = mod_super;
      break;
    default:
      break;
  }
  // Example: pressing Shift_L with an empty state gives 2, and releasing it with ShiftMask set
  // gives 0. For a key that is not a modifier, bit is 0, so the state passes through unchanged.
  return pressed ? (m | bit) : (m & ~bit);
}

void set_mods(ImGuiIO& io, unsigned int m) {
  io.KeyCtrl = m & mod_ctrl;
  io.KeyShift = m & mod_shift;
  io.KeyAlt = m & mod_alt;
  io.KeySuper = m & mod_super;
}

// X buttons 1, 2, 3 are left, middle, right; ImGui numbers them 0, 2, 1.
int imgui_button(unsigned int x_button) {
  switch (x_button) {
    case 1:
      return 0;
    case 2:
      return 2;
    case 3:
      return 1;
    case 8:
      return 3;
    case 9:
      return 4;
    default:
      return -1;
  }
}

}  // namespace

// Shift+Tab's keysym is folded into Tab. Latin-1 keysyms from 0x20 to 0xff give indices 32 to 255,
// and keysyms from 0xff00 to 0xffff give 256 to 511. All of these fit the 512 entries that apply
// tracks. Example: XK_Return (0xff0d) gives 256 + 13 = 269.
int InputQueue::key_index(unsigned long keysym) {
  if (keysym == XK_ISO_Left_Tab) keysym = XK_Tab;
  if (keysym >= 0x20 && keysym < 0x100) {
    // Latin-1: letters as their lower-case keysym, so 'a' is the A key.
    if (keysym >= 'A' && keysym <= 'Z') keysym += 'a' - 'A';
    return static_cast<int>(keysym);
  }
  if (keysym >= 0xff00 && keysym <= 0xffff) return 256 + static_cast<int>(keysym - 0xff00);
  return -1;
}

void InputQueue::set_key_map(ImGuiIO& io) {
  const std::array<std::pair<ImGuiKey, unsigned long>, 22> map{{
      {ImGuiKey_Tab, XK_Tab},
      {ImGuiKey_LeftArrow, XK_Left},
      {ImGuiKey_RightArrow, XK_Right},
      {ImGuiKey_UpArrow, XK_Up},
      {ImGuiKey_DownArrow, XK_Down},
      {ImGuiKey_PageUp, XK_Page_Up},
      {ImGuiKey_PageDown, XK_Page_Down},
      {ImGuiKey_Home, XK_Home},
      {ImGuiKey_End, XK_End},
      {ImGuiKey_Insert, XK_Insert},
      {ImGuiKey_Delete, XK_Delete},
      {ImGuiKey_Backspace, XK_BackSpace},
      {ImGuiKey_Space, XK_space},
      {ImGuiKey_Enter, XK_Return},
      {ImGuiKey_Escape, XK_Escape},
      {ImGuiKey_KeyPadEnter, XK_KP_Enter},
      {ImGuiKey_A, XK_a},
      {ImGuiKey_C, XK_c},
      {ImGuiKey_V, XK_v},
      {ImGuiKey_X, XK_x},
      {ImGuiKey_Y, XK_y},
      {ImGuiKey_Z, XK_z},
  }};
  // Example: ImGuiKey_A gets XK_a, which is index 97. The same index comes out of key() for an 'A'
  // press, so the two agree.
  for (const auto& [key, keysym] : map) io.KeyMap[key] = key_index(keysym);
}

void InputQueue::push(Event e) {
  // When the queue is full the oldest event is dropped, so the queue never holds more than
  // max_events.
  if (events_.size() >= max_events) events_.pop_front();
  events_.push_back(std::move(e));
}

void InputQueue::pointer_moved(int x, int y, unsigned int state) {
  Event e(Kind::Move);
  // Example: with scale 2, pixel 300 becomes 150 points.
  e.x = static_cast<float>(x) / scale_;
  e.y = static_cast<float>(y) / scale_;
  e.mods = mods_of_state(state);
  // Consecutive moves collapse into the last one.
  if (!events_.empty() && events_.back().kind == Kind::Move) {
    events_.back() = std::move(e);
    return;
  }
  push(std::move(e));
}

void InputQueue::pointer_left() {
  push(Event(Kind::Leave));
}

void InputQueue::button(unsigned int x_button, bool pressed, int x, int y, unsigned int state) {
  // The position is queued before the button, so ImGui sees where the click happened before the
  // button changes.
  pointer_moved(x, y, state);
  if (x_button >= 4 && x_button <= 7) {
    if (!pressed) return;  // a wheel step is a press and a release; count it once
    Event e(Kind::Wheel);
    // Button 4 rolls up, 5 down; 6 tilts left, 7 right (ImGui: positive wheel is up / left).
    e.y = x_button == 4 ? 1.0f : x_button == 5 ? -1.0f : 0.0f;
    e.x = x_button == 6 ? 1.0f : x_button == 7 ? -1.0f : 0.0f;
    push(std::move(e));
    return;
  }
  int b = imgui_button(x_button);
  // An unmapped button is dropped, but the move queued above stays.
  if (b < 0) return;
  Event e(Kind::Button);
  e.on = pressed;
  e.code = b;
  e.mods = mods_of_state(state);
  push(std::move(e));
}

void InputQueue::key(unsigned long keysym, bool pressed, unsigned int state,
                     const std::string& text) {
  Event e(Kind::Key);
  e.on = pressed;
  // The code may be -1. The event is still queued, because it carries the modifier change.
  e.code = key_index(keysym);
  e.mods = mods_after_key(state, keysym, pressed);
  push(std::move(e));
  if (pressed && !text.empty()) {
    // Control characters (Backspace, Return, Tab, ...) arrive as keys, not as text.
    bool printable = false;
    // Bytes of UTF-8 sequences are 0x80 or higher, so any non-ASCII character counts as printable.
    // A text starting with 0x7f (Delete) is not queued as text.
    for (unsigned char c : text) printable = printable || c >= 0x20;
    if (printable && text[0] != 0x7f) {
      Event t(Kind::Text);
      t.text = text;
      push(std::move(t));
    }
  }
}

void InputQueue::focus(bool focused) {
  Event e(Kind::Focus);
  e.on = focused;
  push(std::move(e));
}

// Each frame tracks which buttons and keys have already changed. A second change of the same one
// stops apply, and that event and all after it wait for the next frame. Example: a queued left
// press and release apply the press now and the release on the next frame.
void InputQueue::apply(ImGuiIO& io) {
  std::array<bool, 5> button_changed{};
  std::array<bool, 512> key_changed{};
  while (!events_.empty()) {
    Event& e = events_.front();
    switch (e.kind) {
      case Kind::Move:
        io.MousePos = ImVec2(e.x, e.y);
        break;
      case Kind::Leave:
        // While a button is held the position is kept, so a drag that leaves the window goes on.
        if (!ImGui::IsAnyMouseDown()) io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        break;
      case Kind::Button:
        // Returns without popping, so this event is the first one applied on the next frame.
        if (button_changed[e.code]) return;
        button_changed[e.code] = true;
        io.MouseDown[e.code] = e.on;
        set_mods(io, e.mods);
        break;
      case Kind::Wheel:
        io.MouseWheel += e.y;
        io.MouseWheelH += e.x;
        break;
      case Kind::Key:
        // Keys with index -1 only update the modifiers.
        if (e.code >= 0) {
          if (key_changed[e.code]) return;
          key_changed[e.code] = true;
          io.KeysDown[e.code] = e.on;
        }
        set_mods(io, e.mods);
        break;
      case Kind::Text:
        io.AddInputCharactersUTF8(e.text.c_str());
        break;
      case Kind::Focus:
        io.AddFocusEvent(e.on);
        // On losing focus every key is marked up and all modifiers are cleared, so no key stays
        // held after the window loses the keyboard.
        if (!e.on) {
          for (bool& k : io.KeysDown) k = false;
          set_mods(io, 0);
        }
        break;
    }
    // The event is popped only after it has been applied, so an early return leaves it queued.
    events_.pop_front();
  }
}

}  // namespace tw::framework::window
