#include "game/render_queue/screen_fades.h"

#include <atomic>

#include "game/support/stand_in.h"

namespace game {

void UpdateScreenFades(uint32_t) {
  static std::atomic<bool> logged{false};
  if (!logged.exchange(true)) LogStandInCall("screen passes", "UpdateScreenFades: no screen fades to advance");
}

void DrawScreenFades(uint32_t) {
  static std::atomic<bool> logged{false};
  if (!logged.exchange(true)) LogStandInCall("screen passes", "DrawScreenFades: no screen fades to draw");
}

}  // namespace game
