// The player car's boost, grip force and contact response.
#pragma once

#include <cstdint>

#include "game/math/math.h"

namespace game {

// The boost request of the control word (bits 14-15) through the boost state
// machine (+0x1718..+0x17A0) into the drive factor +0x171C and the firing
// pulse +0x179C; drains the gauge's bars while a boost runs.
void UpdatePlayerBoost(uint32_t car);
// The sideways grip force of the player car from the drift of its velocity:
// writes the local velocity, the drift angle, the grip saturation flag and
// the body's per-wheel contact force (body +0x390).
void ComputePlayerGripForce(uint32_t car);
// The body's response to a wheel pressed `depth` below its travel at body
// point `point`: the three floats at `v` lose the lift angle along the
// contact axis; the three floats at `d` keep only their part along that axis
// when it is not positive, else become zero.
void ComputeContactResponse(uint32_t car, Vector3 point, uint32_t v, uint32_t d, float depth);

}  // namespace game
