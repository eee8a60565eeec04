// The player car's boost, grip force and contact response. Not built yet:
// the least the wheel and player car steps need, each logged once
// ("[stand-in]").
#pragma once

#include <cstdint>

#include "game/math/math.h"

namespace game {

// The boost request of the control word into the drive factor +0x171C. Here:
// leaves the car as it is.
void UpdatePlayerBoost(uint32_t car);
// The sideways grip force of the player car into the body's per-wheel
// contact force. Here: leaves the car as it is.
void ComputePlayerGripForce(uint32_t car);
// The body's response to lifting car-frame point `point` by `amount`: the
// change of the orientation angles into the three floats at `angles` and of
// the angular velocity into the three floats at `velocity` (which hold the
// angular velocity on entry). Here: both become zero vectors, so a caller
// adds no change.
void ComputeContactResponse(uint32_t car, Vector3 point, uint32_t angles, uint32_t velocity, float amount);

}  // namespace game
