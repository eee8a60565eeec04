// Events a window hands to its listeners.
#pragma once

#include <cstdint>

union SDL_Event;

namespace rex::ui {

class Window;

class UIEvent {
 public:
  explicit UIEvent(Window* target) : target_(target) {}
  Window* target() const { return target_; }

 private:
  Window* target_;
};

// An input event: the SDL event it came from (null when made by hand) and
// whether a listener has dealt with it, which stops it from reaching the
// listeners after that one.
class InputEvent : public UIEvent {
 public:
  InputEvent(Window* target, const SDL_Event* sdl_event) : UIEvent(target), sdl_event_(sdl_event) {}
  const SDL_Event* sdl_event() const { return sdl_event_; }
  bool is_handled() const { return handled_; }
  void set_handled(bool handled) { handled_ = handled; }

 private:
  const SDL_Event* sdl_event_;
  bool handled_ = false;
};

// A key going down (with repeat set for the keyboard's auto-repeat: the key
// was already down) or up. The key is the physical key as an SDL scancode,
// so binds do not move with the keyboard layout, and as the Windows
// virtual-key code of that key (0 for a key without one).
class KeyEvent : public InputEvent {
 public:
  KeyEvent(Window* target, const SDL_Event* sdl_event, int32_t scancode, bool pressed, bool repeat);
  int32_t scancode() const { return scancode_; }
  uint16_t virtual_key() const { return virtual_key_; }
  bool pressed() const { return pressed_; }
  bool repeat() const { return repeat_; }

 private:
  int32_t scancode_;
  uint16_t virtual_key_;
  bool pressed_;
  bool repeat_;
};

// Text typed (UTF-8) and mouse motion, buttons and wheel: only the overlay
// layer reads them, from the SDL event.
class TextInputEvent : public InputEvent {
 public:
  using InputEvent::InputEvent;
};
class MouseEvent : public InputEvent {
 public:
  using InputEvent::InputEvent;
};

}  // namespace rex::ui
