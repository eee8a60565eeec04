// Least versions of the player car's boost, grip force and contact response.

#include "game/car_classes/player_grip_stand_ins.h"

#include "game/car_dynamics/car_data.h"
#include "game/support/stand_in.h"

namespace game {

// Writes nothing to the car, so its drive factor, boost state and bars keep the values they had
// before the call.
void UpdatePlayerBoost(uint32_t car) {
  static StandInOnce once;
  once.Log("Player car", "UpdatePlayerBoost: the drive factor of car {:08X} is not boosted", car);
}

// The contact force stays as it was; it is not cleared to zero here.
void ComputePlayerGripForce(uint32_t car) {
  static StandInOnce once;
  once.Log("Player car", "ComputePlayerGripForce: no grip force is computed for car {:08X}", car);
}

void ComputeContactResponse(uint32_t car, Vector3, uint32_t angles, uint32_t velocity, float) {
  static StandInOnce once;
  once.Log("Player car", "ComputeContactResponse: car {:08X} gets no body response (zero changes)", car);
  const float zero = kCarConstants->zero;
  // Both vectors are overwritten rather than left alone: the floats at offsets 0, 4 and 8 from
  // each address become zero.
  for (uint32_t i = 0; i < 3; ++i) {
    Store<float>(angles + 4 * i, zero);
    Store<float>(velocity + 4 * i, zero);
  }
}

}  // namespace game
