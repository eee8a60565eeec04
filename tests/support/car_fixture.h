// The car records race set-up hands to a car, with values whose derived
// geometry is easy to follow, written into any memory (guest memory or a
// host buffer that becomes a package member): the CarSpec entry, the
// geometry record of two box contact shapes and the model dimensions; and
// the values that make the car drive on the standard fixture course at the
// stand-in grid's scale.
#pragma once

#include <cstdint>
#include <vector>

#include "game/car_dynamics/car_records.h"

namespace vk8test {

// The body mass the CarSpec gives the car.
inline constexpr float kFixtureCarMass = 12;

// The CarSpec's pulse table, levels and geometry block and its mass; at a
// `scale` other than 1 the geometry's course-side lengths are multiplied by
// it (4096: in the stand-in grid's units).
void WriteFixtureCarSpec(game::CarSpec& spec, float scale = 1);
// The car data record's power block: a linear curve (sample i is 10 i;
// sample 0, which is never read, 999), 4 gears whose first ratio (3.5) no
// sample equals, final ratio 3, rev limit 0.95, idle 0.15, up-shift speeds
// 0.85 (gear 6: 0.9), down-shift speed 0.4.
void WriteFixturePowerBlock(game::PowerBlock& block);
// The CarSpec's drivetrain block of a car that drives: top speed 180 km/h,
// drive blend 0.5 without slope, divisor and inverse value 1, load
// reference 2.
void WriteFixtureDrivetrainBlock(game::DrivetrainBlock& block);
// The records (written at the stand-in grid's scale) made into a car that
// drives there: springs that hold it up (a spring value of 0.1 over half a
// world unit of travel) with damping, a curve sixteen times as strong and
// gears half as short as the power block's (a top speed near 8 world units
// a second in fourth), brakes, and a grip of 0.2 reached at a drift of 0.15.
void WriteFixtureDrivingCar(game::CarSpecEntry& entry);
// Two box contact shapes in a geometry record (at least 256 bytes: the
// second shape's record runs past the geometry record's own size): the
// first 2 x 4, the second 1.5 x 3, each with its half diagonal as its
// radius (sqrt(5) and 1.677), times `scale`.
void WriteFixtureContactShapes(uint8_t* geometry, float scale = 1);
inline constexpr uint32_t kFixtureGeometryBytes = 256;
// The same two boxes as car outlines: corners in outline order (clockwise,
// x to the right, z ahead, so that a point inside lies on the right of every
// edge), outline 0 of radius sqrt(5) (its half diagonal), outline 1 of
// radius 2, times `scale`.
void WriteFixtureOutlinePair(uint8_t* geometry, float scale = 1);
// Both outlines of the pair the fixture car's body box (1.5 x 3, in outline
// order, radius its half diagonal), times `scale`.
void WriteBodyOutlinePair(uint8_t* geometry, float scale = 1);
// Model dimensions: wheelbase 2, track additions 1/4 and 1/2, mount heights
// 1/4 and 3/8 (times `scale`), unscaled values 99 and 0.75, both flags 1.
void WriteFixtureModelDimensions(game::CarModelDimensions& dims, float scale = 1);

// The whole CarSpec entry of the car that drives on the fixture course at
// the stand-in grid's scale (the entry's bytes).
std::vector<uint8_t> FixtureDrivingCarSpecEntry();

}  // namespace vk8test
