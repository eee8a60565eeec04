// What the course tracker's sources share: field addresses, the road edges
// at a course distance and the roadside term on values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "course_internal.h"
#include "game/course/course_tracker.h"

namespace game::tracker_internal {

using namespace course_internal;

inline CourseTracker& TrackerAt(uint32_t tracker) { return *GuestRef<CourseTracker>(tracker); }

// The guest address of the tracker field at `offset`, for the routines that
// take addresses.
inline uint32_t Field(uint32_t tracker, std::size_t offset) { return tracker + uint32_t(offset); }

inline constexpr uint16_t kNoPolygon = 0xFFFF;
// Whether a polygon index (its low 16 bits) names a polygon.
inline bool IsPolygon(int32_t polygon) { return uint16_t(polygon) != kNoPolygon; }
// Whether a span index names a span (bit 15 clear).
inline bool IsSpan(int16_t span) { return (uint16_t(span) & 0x8000) == 0; }

// The edges of the road at a course distance, between the points of line 0
// that bracket it.
struct RoadEdges {
  float fraction;    // of the way from point k to point k + 1
  float upper;       // E14 = S_lat x the interpolated +14 width
  float lower;       // E16 = S_16 x the interpolated +16 width
  PointEdges point;  // point k's attributes
  PointEdges next;   // point k + 1's (0 after the loop's last point)
};
RoadEdges RoadEdgesAt(float distance);

// Which side of the road a lateral offset lies on, that side's roadside kind,
// the edges widened by the kind's margin, and how far beyond the edge of its
// side the offset lies (negative inside).
struct RoadSide {
  bool lower;  // beyond the middle towards the +16 edge
  int32_t kind;
  float upperMarginEdge, lowerMarginEdge;
  float excess;
};
RoadSide RoadSideAt(const RoadEdges& edges, float lateral);

// RoadsideHeightTerm on values; the kind is cleared in place.
float RoadsideTerm(float excess, float fraction, int32_t& kind);

// Corner placement: corner i's world position from the body pose, stored as
// the corner's position and as the probe position.
void PlaceCorner(uint32_t tracker, int32_t corner);

}  // namespace game::tracker_internal
