// The shared menu input: the GameButtons of all controllers combined, their
// new presses, presses with auto-repeat, and the left stick summed over the
// connected controllers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/controllers/controller_globals.h"
#include "game/support/guest.h"

namespace game {

inline constexpr int kMenuButtonCount = 16;
inline constexpr int32_t kMenuStickMin = -256;
inline constexpr int32_t kMenuStickMax = 255;

struct MenuInputRepeat {
  be<uint32_t> currentButtons;
  be<uint32_t> lastButtons;
  be<uint32_t> newButtons;
  be<uint32_t> menuPulses;
  be<int32_t> repeatDelay;
  be<int32_t> repeatInterval;
  be<int32_t> menuCounters[kMenuButtonCount];
  be<int32_t> menuStickX;
  be<int32_t> menuStickY;
};
static_assert(sizeof(MenuInputRepeat) == 96);
static_assert(offsetof(MenuInputRepeat, menuCounters) == 24);
static_assert(offsetof(MenuInputRepeat, menuStickX) == 88);
static_assert(offsetof(MenuInputRepeat, menuStickY) == 92);

void InitMenuInputRepeat(uint32_t state, int32_t repeatDelay, int32_t repeatInterval);
void UpdateMenuInput(uint32_t state);

}  // namespace game
