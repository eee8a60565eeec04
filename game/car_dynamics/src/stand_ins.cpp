// Car operations of the car step that are not built yet: these stand-ins do
// nothing and say so once in the log.

#include "game/car_dynamics/car_dynamics.h"
#include "game/support/stand_in.h"

namespace game {

void StepCarBodyMotion(uint32_t car) {
  static StandInOnce once;
  once.Log("Car dynamics", "StepCarBodyMotion: the car body is not advanced");
}

}  // namespace game
