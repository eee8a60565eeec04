// Networked cars: the cars of an online race that follow another console's
// car-state records, the writer of the local car's record, and the car-to-car
// collision pass. Their full steps are not built yet: each routine here does
// only what is stated.
#pragma once

#include <cstdint>

namespace game {

// Decodes the 34-byte record at `record` into the car; returns 1 when the
// record was taken. Not built yet: takes nothing and returns 0.
int32_t UnpackRemoteCarState(uint32_t car, uint32_t record);
// The four per-frame steps of a networked car, in the order the race step
// calls them. Not built yet: they leave the car as it is.
void RemoteCarCourseStep(uint32_t car, int32_t frame);
void RemoteCarSteerStep(uint32_t car);
void RemoteCarMotionStep(uint32_t car);
void RemoteCarWheelStep(uint32_t car);
// Packs the car's state into the 34-byte record at `out` with the frame
// stamp. Not built yet: writes nothing.
void PackCarNetState(uint32_t car, uint32_t out, uint32_t unused, int32_t frame);
// Resets the car's smoothing of received records and marks it seeded. Not
// built yet: only the seeded byte (+0x17D0) is set to 1.
void ResetRemoteCarSmoothing(uint32_t car);
// Resolves the contacts between the `count` cars of the table. Not built
// yet: moves no car.
void ResolveCarCollisions(int32_t count, uint32_t table);

}  // namespace game
