// Pointer and keyboard input of the editor window: X events become queued input events, and
// each frame hands them to Dear ImGui (1.86: state arrays, no event queue of its own).
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <deque>
#include <string>

struct ImGuiIO;

namespace tw::framework::window {

class InputQueue {
 public:
  // Pixels are divided by `scale` so ImGui sees points.
  explicit InputQueue(float scale) : scale_(scale) {}

  // Maps the keys ImGui needs to our key indices (see key_index).
  static void set_key_map(ImGuiIO& io);
  // Index into io.KeysDown for an X keysym, or -1 for keys ImGui has no use for.
  static int key_index(unsigned long keysym);

  void pointer_moved(int x, int y, unsigned int state);
  void pointer_left();
  void button(unsigned int x_button, bool pressed, int x, int y, unsigned int state);
  // `keysym` is the unshifted keysym; `text` what the key typed (UTF-8), if anything.
  void key(unsigned long keysym, bool pressed, unsigned int state, const std::string& text);
  void focus(bool focused);

  // Applies queued events to io. A press and a release of the same button or key never land in
  // one frame (ImGui would miss the click), so the rest waits for the next frame.
  void apply(ImGuiIO& io);
  bool empty() const { return events_.empty(); }

 private:
  enum class Kind : uint8_t { Move, Leave, Button, Wheel, Key, Text, Focus };
  struct Event {
    explicit Event(Kind k) : kind(k) {}
    Kind kind;
    bool on = false;
    int code = 0;
    float x = 0.0f;
    float y = 0.0f;
    unsigned int mods = 0;
    std::string text;
  };
  void push(Event e);

  float scale_;
  std::deque<Event> events_;
  static constexpr size_t max_events = 4096;  // a stalled frame timer must not grow this forever
};

}  // namespace tw::framework::window
