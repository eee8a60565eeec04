// Bodies against the walls of the course area map: a point moved against the
// segments of a hit list, the vector to the nearest segment, and the wall
// contact solver that moves a car's contact outline from a start pose to an
// end pose. All work in the ground plane (x, z) on points of three floats
// (x at +0, z at +8); hit lists come from QueryCourseAreaMap, whose segments
// the data orients so that the left side (-sin, cos of a segment's
// direction) is where bodies belong.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// A car's flat contact outline in car coordinates (the hit list's owner word
// holds its address). Corners run so that the outline lies on the right of
// each edge (x to the right, z up); a corner (cx, cz) of a car at heading h
// lies at RotateVector2D(-h, (cx, cz)) from the car's position. The car
// collisions call it CarOutline.
inline constexpr int32_t kContactShapeCorners = 16;
struct CarContactShape {
  be<int32_t> cornerCount;  // at most 16
  be<float> offsetX, offsetZ;  // the centre offset
  be<float> radius;            // with the offset's length, the outline's bounding radius
  be<float> corners[kContactShapeCorners][2];
};
static_assert(offsetof(CarContactShape, offsetX) == 4);
static_assert(offsetof(CarContactShape, radius) == 12);
static_assert(offsetof(CarContactShape, corners) == 16);
static_assert(sizeof(CarContactShape) == 144);

// Contact kinds, the solver's result.
enum WallContactKind : int32_t {
  kNoWallContact = 0,
  kCornerCrossedWall = 1,    // an outline corner crossed a wall segment
  kWallEndInOutline = 2,     // a wall point entered the outline between two corners
  kWallBehindOutline = 3,    // the outline was found behind a wall while settling
};

// Moves the outline of the list's owner from `start` (heading start_heading)
// to `end` (end_heading) against the list's hits. Returns the contact kind;
// writes the correction to add to `end`, the part of it normal to the
// contact wall (with a capped vertical part), the direction of the contact
// corner about the car and the impact (these four are zero without a
// contact), and for a contact the contact wall's unit direction, start and
// end (y zero). A count above 64 hits or 16 corners is logged once and
// bounded. The list and the outline are only read.
int32_t SolveWallContactCore(uint32_t list, uint32_t end, uint32_t start, float end_heading, float start_heading,
                             uint32_t correction, uint32_t normal_push, uint32_t contact_angle, uint32_t impact,
                             uint32_t wall_direction, uint32_t wall_start, uint32_t wall_end);
// The same, without the contact wall's outputs (the car code's
// SolvePathTriple).
int32_t SolveWallContact(uint32_t list, uint32_t end, uint32_t start, float end_heading, float start_heading,
                         uint32_t correction, uint32_t normal_push, uint32_t contact_angle, uint32_t impact);

// Moves a point from `start` to `end` against the list's hits: the first
// segment crossed stops the move `margin` before it and the rest slides along
// it (cut short, and held `margin` off, by the next segment of a concave
// corner). Returns 1 when a segment was crossed, else 0; writes the
// correction to add to `end`: (x, zero, z), or (x, z) for the 2D form.
int32_t ResolveAreaMove(uint32_t list, uint32_t end, uint32_t start, uint32_t out, float margin);
int32_t ResolveAreaMove2D(uint32_t list, uint32_t end, uint32_t start, uint32_t out, float margin);

// The vector from `point` to the nearest point of the nearest hit closer
// than the near-wall limit: returns 1 and writes (x, zero, z), or returns 0
// and writes (limit, zero, limit).
int32_t NearestAreaHitVector(uint32_t list, uint32_t point, uint32_t out);
// The vector from the nearest point of the segment a -> b to p (each a pair
// x, z) into the pair at `out`; returns out.
uint32_t SegmentToPointVector(uint32_t out, uint32_t a, uint32_t b, uint32_t p);

}  // namespace game
