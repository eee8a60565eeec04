#include "game/car_classes/networked_car.h"

#include <cstddef>

#include "game/car_dynamics/car_records.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/race_car.h"

namespace game {

int32_t UnpackRemoteCarState(uint32_t car, uint32_t record) {
  (void)car;
  (void)record;
  return 0;
}

void RemoteCarCourseStep(uint32_t car, int32_t frame) {
  (void)car;
  (void)frame;
}

void RemoteCarSteerStep(uint32_t car) { (void)car; }
void RemoteCarMotionStep(uint32_t car) { (void)car; }
void RemoteCarWheelStep(uint32_t car) { (void)car; }

void PackCarNetState(uint32_t car, uint32_t out, uint32_t unused, int32_t frame) {
  (void)car;
  (void)out;
  (void)unused;
  (void)frame;
}

void ResetRemoteCarSmoothing(uint32_t car) { GuestRef<RaceCar>(car)->remoteSeeded = 1; }

void ResolveCarCollisions(int32_t count, uint32_t table) {
  (void)count;
  (void)table;
}

}  // namespace game
