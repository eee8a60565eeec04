// Car-to-car collisions in the horizontal plane: every car carries an
// outline pair (two CarContactShape records 112 bytes apart at car +0x60C);
// once a race frame the pass clears every car's collision outputs (+0x31C ..
// +0x340) and tests every pair of the cars that take part. A pair that
// touches is pushed apart, trades the normal part of its relative horizontal
// velocity, and records a contact word, a hit angle and a hit strength.
#pragma once

#include <cstdint>

#include "game/car_classes/networked_car.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

// The collision pass's constants (image data).
struct CarCollisionConstants {
  be<float> zero;              // Z: the cleared value and every sign test's threshold
  be<float> unit;              // U: the coincidence distance, the ratio's upper clamp, the two shares' whole
  be<float> separationMargin;  // K: the nudge of coincident centres and the margin added to a push
  be<float> degeneracyLimit;   // E: below it a cross product, an edge's run or a speed counts as none
  be<float> minimumPenetration;  // P
  be<float> fallbackPush;        // F: the push along the first axis below P
  be<float> lowestRatio;         // R: the speed ratio's lower clamp
  be<float> shareFactor;         // S
  be<float> strengthScale;       // G
};
inline constexpr uint32_t kCarCollisionConstantsAddress = kCarClassesImageData + 0xF00;
inline constexpr GuestRef<CarCollisionConstants> kCarCollisionConstants{kCarCollisionConstantsAddress};
inline constexpr uint32_t kCarCollisionConstantsEnd =
    kCarCollisionConstantsAddress + uint32_t(sizeof(CarCollisionConstants));
static_assert(kRemoteCarConstantsEnd <= kCarCollisionConstantsAddress);
static_assert(kCarCollisionConstantsEnd <= kCarClassesImageData + kImageDataBlockSize);
void WriteCarCollisionConstants();

// The most cars one pass takes, and the most points of an outline (the room
// of outline 0 before outline 1 begins).
inline constexpr int32_t kMostCollisionCars = 20;
inline constexpr int32_t kMostOutlinePoints = 12;

// Clears the collision outputs of the `count` cars of `table` (an array of
// car addresses), then collides every pair of the cars that take part
// (active, +0xC8 not 1, not stale), the earlier in the table first. A car in
// contact in the previous frame ends with the vertical velocity change zero.
// A count above 20 is cut to 20 (logged once).
void ResolveCarCollisions(int32_t count, uint32_t table);
// Tests cars A and B and, when they touch, writes the push, the velocity
// change, the contact words, the hit angles and strengths of both; returns
// 1 then, else 0 with nothing written. Outline counts outside 1..12 are
// clamped into it (logged once).
int32_t CollideCarPair(uint32_t a, uint32_t b);

}  // namespace game
