// Car operations of the car step that are not built yet: these stand-ins do
// nothing and say so once in the log.

#include <atomic>

#include "game/car_dynamics/car_dynamics.h"
#include "game/support/stand_in.h"

namespace game {

void SyncBodyFromMotionState(uint32_t car) {
  static StandInOnce once;
  once.Log("Car dynamics", "SyncBodyFromMotionState: the body state is not derived from the motion state");
}

void StepCarBodyMotion(uint32_t car) {
  static StandInOnce once;
  once.Log("Car dynamics", "StepCarBodyMotion: the car body is not advanced");
}

int32_t SolveCarCourseContact(uint32_t car) {
  static std::atomic<bool> logged{false};
  if (!logged.exchange(true)) {
    LogStandInCall("Car dynamics", "SolveCarCourseContact: the car is not solved against the walls (no contact)");
  }
  return 0;
}

}  // namespace game
