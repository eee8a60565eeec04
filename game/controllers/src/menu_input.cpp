/*
 * Turns the merged pad state into menu input once per update: button edges, auto-repeat pulses and
 * a clamped stick sum. InitMenuInputRepeat must run first, since UpdateMenuInput relies on the
 * previous buttons and on a counter per button that starts at the repeat delay.
 */
#include "game/controllers/menu_input.h"

#include <algorithm>

#include "game/controllers/pad_reading.h"

namespace game {

void InitMenuInputRepeat(uint32_t state, int32_t repeatDelay, int32_t repeatInterval) {
  MenuInputRepeat& m = *GuestRef<MenuInputRepeat>(state);
  m.currentButtons = 0;
  m.lastButtons = 0;
  m.newButtons = 0;
  m.menuPulses = 0;
  m.menuStickX = 0;
  m.menuStickY = 0;
  m.repeatDelay = repeatDelay;
  m.repeatInterval = repeatInterval;
  for (auto& counter : m.menuCounters) counter = repeatDelay;
}

void UpdateMenuInput(uint32_t state) {
  MenuInputRepeat& m = *GuestRef<MenuInputRepeat>(state);
  m.lastButtons = m.currentButtons;
  m.currentButtons = MapPadButtons();

  // The pads as the previous ReadPads left them: the records are read
  // after this step in the same update.
  int32_t x = 0, y = 0;
  for (const PadState& p : ThePadStateTable()->pads) {
    if (p.connected == 0) continue;
    x += p.stickLX;
    y += p.stickLY;
  }
  m.menuStickX = std::clamp(x, kMenuStickMin, kMenuStickMax);
  m.menuStickY = std::clamp(y, kMenuStickMin, kMenuStickMax);

  m.newButtons = m.currentButtons & ~m.lastButtons;
  m.menuPulses = m.newButtons;
  for (int bit = 0; bit < kMenuButtonCount; ++bit) {
    uint32_t mask = 1u << bit;
    if (m.currentButtons & mask) {
      // The counter runs while the button is held and is reloaded on release. With a delay of 10
      // and an interval of 3, pulses come on held updates 1 (the press itself), 10, 13 and 16.
      m.menuCounters[bit] -= 1;
      if (m.menuCounters[bit] == 0) {
        m.menuPulses |= mask;
        m.menuCounters[bit] = m.repeatInterval;
      }
    } else {
      m.menuCounters[bit] = m.repeatDelay;
    }
  }
}

}  // namespace game
