#include "game/car_classes/networked_car.h"

#include <cstddef>

#include "game/car_dynamics/car_records.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/race_car.h"
#include "game/support/stand_in.h"

namespace game {

namespace {
constexpr const char* kService = "Networked cars";
}  // namespace

int32_t UnpackRemoteCarState(uint32_t, uint32_t) {
  static StandInOnce once;
  once.Log(kService, "UnpackRemoteCarState: received car states are not decoded; every record is refused");
  return 0;
}

void RemoteCarCourseStep(uint32_t, int32_t) {
  static StandInOnce once;
  once.Log(kService, "RemoteCarCourseStep: remote cars are not moved along the course");
}

void RemoteCarSteerStep(uint32_t) {
  static StandInOnce once;
  once.Log(kService, "RemoteCarSteerStep: remote cars are not steered");
}
void RemoteCarMotionStep(uint32_t) {
  static StandInOnce once;
  once.Log(kService, "RemoteCarMotionStep: remote cars' bodies are not moved");
}
void RemoteCarWheelStep(uint32_t) {
  static StandInOnce once;
  once.Log(kService, "RemoteCarWheelStep: remote cars' wheels are not stepped");
}

void PackCarNetState(uint32_t, uint32_t, uint32_t, int32_t) {
  static StandInOnce once;
  once.Log(kService, "PackCarNetState: the local car's state is not packed; the record is left as it was");
}

void ResetRemoteCarSmoothing(uint32_t car) { GuestRef<RaceCar>(car)->remoteSeeded = 1; }

void ResolveCarCollisions(int32_t, uint32_t) {
  static StandInOnce once;
  once.Log(kService, "ResolveCarCollisions: cars do not collide with each other");
}

}  // namespace game
