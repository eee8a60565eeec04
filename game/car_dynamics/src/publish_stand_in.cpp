// The car state publication is not built yet: the closing operation of the
// car step reaches this stand-in, which publishes nothing.

#include <atomic>

#include "game/car_dynamics/car_dynamics.h"
#include "game/support/stand_in.h"

namespace game {

void PublishCarState(uint32_t car) {
  static std::atomic<bool> logged{false};
  if (!logged.exchange(true)) LogStandInCall("car dynamics", "PublishCarState: the car's state is not published");
}

}  // namespace game
