// The least the draw-slot start-up and the scatter constants need of the
// sky's scattering parameters and SunColour.
#include <cstring>

#include "game/render_handlers/image_slots.h"
#include "game/support/guest.h"
#include "game/support/stand_in.h"

namespace game {

void CreateScatteringParams(uint32_t record) {
  static StandInOnce once;
  once.Log("render handlers", "CreateScatteringParams: record cleared, no SunColour made");
  std::memset(GuestToHost(record), 0, sizeof(ScatteringParams));
}

void SetSunDirection(uint32_t, float, float, float) {
  static StandInOnce once;
  once.Log("render handlers", "SetSunDirection: the SunColour is not updated");
}

}  // namespace game
