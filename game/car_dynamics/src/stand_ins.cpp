// Car operations of the car step that are not built yet. Their class-table
// slots reach these stand-ins, which do nothing and say so once in the log.

#include <atomic>

#include "game/car_dynamics/car_dynamics.h"
#include "game/support/stand_in.h"

namespace game {

void PublishCarState(uint32_t car) {
  static std::atomic<bool> logged{false};
  if (!logged.exchange(true)) LogStandInCall("Car dynamics", "PublishCarState: the car's state is not published");
}

int32_t SolveCarCourseContact(uint32_t car) {
  static std::atomic<bool> logged{false};
  if (!logged.exchange(true)) {
    LogStandInCall("Car dynamics", "SolveCarCourseContact: the car is not solved against the walls (no contact)");
  }
  return 0;
}

}  // namespace game
