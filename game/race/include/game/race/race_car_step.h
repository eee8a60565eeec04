// The race's per-frame car step: the player cars from their controls, the
// opponents from their phases or (online) from the records of the other
// consoles, the car table in course order with every car's gaps to its
// nearest cars ahead and behind, the tracker, collision and physics phases,
// the catch-up factors and, online, the participants' distances and the send
// of the local car's state.
#pragma once

#include <cstdint>

namespace game {

// The race kinds the step tells apart.
inline constexpr int32_t kRaceKindCatchUp = 3;
inline constexpr int32_t kRaceKindOnline = 4;
// Race flag: the course-order sort and the car-to-car collisions.
inline constexpr uint32_t kRaceFlagOrderAndCollisions = 2;
// Event bits of player car 0 (+0x2E4) that the step sets.
inline constexpr int32_t kCarEventContact = 2;
inline constexpr int32_t kCarEventMotion = 4;
// A remote car's record ages: stale from 181 frames, dropped from 601.
inline constexpr int32_t kRemoteStaleAge = 181;
inline constexpr int32_t kRemoteDropAge = 601;
// Words of the race state.
inline constexpr uint32_t kRaceStateExchangeOffset = 784;
inline constexpr uint32_t kRaceStateFrameOffset = 808;
// The biased horizontal position of a car-less player's record.
inline constexpr int32_t kCarlessPositionBias = 0x200000;

// One race frame of every car of the manager's race.
void StepRaceCars(uint32_t manager);
// Fill ahead slot `slot` (0 or 1) of the car with `other` (0 clears only the
// pointer) and the gap to it, wrapped by whole loops of `loopLength` to the
// gap floor or above, then scaled (a loop length that is not positive
// leaves the distance unwrapped).
void ComputeCarGapA(uint32_t car, int32_t slot, uint32_t other, float loopLength);
// The same for behind slot `slot`, wrapped to the gap floor or below.
void ComputeCarGapB(uint32_t car, int32_t slot, uint32_t other, float loopLength);
// Reorders the car table farthest along the course first (a stable insertion
// sort on the course distance) when the order flag is set.
void SortRaceOrder(uint32_t manager);
// A float to a signed 32-bit integer as the console converts it: toward zero,
// 2^31 - 1 at or above it, -2^31 below its range and for a NaN.
int32_t ConvertFloatToWord(float value);

}  // namespace game
