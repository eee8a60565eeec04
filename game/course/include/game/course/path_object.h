// Path objects: the driving line of a course with up to two lines of path
// points, their height profiles and two surface grids per line; the global
// CourseLine and the course-line globals; and the questions the car code, the
// cameras and the trackers ask of a path: wrapping along the loop, point
// reads, nearest points, sampled and interpolated points, the path frame of a
// plane point, and the course surface under a position.
//
// Course distance is a float in path-point units: its integer part is a
// point index, its fraction the way to the next point, from Z0 up to (not
// including) the loop length. After point N - 1 comes point 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/course/course_data.h"
#include "game/course/surface_grid.h"
#include "game/support/guest.h"

namespace game {

// A point of the course data (24 bytes).
struct PathPoint {
  be<float> x;
  be<float> z;
  be<float> height;
  be<int16_t> heading;      // times K_hdg: the heading, along (sin h, cos h) in (x, z)
  be<int16_t> upperWidth;   // road edge width on the upper side
  be<int16_t> lowerWidth;   // road edge width on the lower side
  be<uint16_t> profileRow;  // row of the line's CourseProfileTable
  uint8_t unused[2];
  int8_t upperKind;  // roadside kind beyond the upper edge
  int8_t lowerKind;  // roadside kind beyond the lower edge
};
static_assert(offsetof(PathPoint, height) == 8);
static_assert(offsetof(PathPoint, heading) == 12);
static_assert(offsetof(PathPoint, upperWidth) == 14);
static_assert(offsetof(PathPoint, lowerWidth) == 16);
static_assert(offsetof(PathPoint, profileRow) == 18);
static_assert(offsetof(PathPoint, upperKind) == 22);
static_assert(offsetof(PathPoint, lowerKind) == 23);
static_assert(sizeof(PathPoint) == 24);

// A course span (40 bytes of the course data): the coarse description of the
// course line. A span starts at a gate line across the road; a position
// inside it is projected onto the reference line through the start point,
// along a direction (straight) or from a centre (arc).
struct CourseSpan {
  be<float> start;          // course distance at the start gate; ascending over the array
  be<float> startX, startZ;
  be<float> gateX, gateZ;   // a position has passed the gate when its offset from the start along this is not below Z0
  be<int32_t> kind;         // 0: straight, else arc
  be<float> aX, aZ;         // straight: the projection direction; arc: the centre
  be<float> normalX, normalZ;  // normal of the reference line; its positive side has negative lateral offsets
};
static_assert(offsetof(CourseSpan, startX) == 4);
static_assert(offsetof(CourseSpan, gateX) == 12);
static_assert(offsetof(CourseSpan, kind) == 20);
static_assert(offsetof(CourseSpan, aX) == 24);
static_assert(offsetof(CourseSpan, normalX) == 32);
static_assert(sizeof(CourseSpan) == 40);

// One row of a line's CourseProfileTable (course data): 64 height offsets;
// column 32 is the course line itself, each column one lateral unit. The
// table is its rows one after the other, as many as the course data gives.
inline constexpr int32_t kProfileColumns = 64;
struct CourseProfileRow {
  be<int16_t> entry[kProfileColumns];
};
static_assert(sizeof(CourseProfileRow) == 128);
struct CourseProfileTable {
  // The address of row `row` of the table at `table`.
  static constexpr uint32_t Row(uint32_t table, uint32_t row) { return table + 128 * row; }
};

// A course's driving line (352 bytes). Line 1 shares line 0's loop count.
struct PathObject {
  be<uint32_t> points;        // line 0's PathPoint array
  be<uint32_t> profileTable;  // line 0's CourseProfileTable
  be<int32_t> loopCount;      // N, for both lines
  be<uint32_t> spans;         // the CourseSpan array
  CourseSurfaceGrid gridA;
  CourseSurfaceGrid gridB;
  be<uint32_t> lineMode;       // 1 after SetUpSecondPathLine with mode bit 0; read by the surface queries
  be<uint32_t> lineFlags;      // SetUpSecondPathLine's line flags when it built line 1
  be<uint32_t> points1;        // line 1's PathPoint array
  be<uint32_t> profileTable1;  // line 1's CourseProfileTable
  CourseSurfaceGrid gridA1;
  CourseSurfaceGrid gridB1;
};
static_assert(offsetof(PathObject, loopCount) == 8);
static_assert(offsetof(PathObject, spans) == 12);
static_assert(offsetof(PathObject, gridA) == 16);
static_assert(offsetof(PathObject, gridB) == 96);
static_assert(offsetof(PathObject, lineMode) == 176);
static_assert(offsetof(PathObject, lineFlags) == 180);
static_assert(offsetof(PathObject, points1) == 184);
static_assert(offsetof(PathObject, profileTable1) == 188);
static_assert(offsetof(PathObject, gridA1) == 192);
static_assert(offsetof(PathObject, gridB1) == 272);
static_assert(sizeof(PathObject) == 352);

// The race's path object and the course-line globals that SetUpCourseLine
// writes.
inline constexpr GuestRef<PathObject> CourseLine{kCourseLineAddress};
// The race modes' name for it (its word +8 is the course length).
inline constexpr GuestRef<PathObject> CoursePath = CourseLine;
inline constexpr GuestRef<be<float>> CourseLoopLength{kCourseLineGlobals + 0};      // L = N as a float
inline constexpr GuestRef<be<float>> CourseHalfLoopLength{kCourseLineGlobals + 4};  // L x K_half
inline constexpr GuestRef<be<int32_t>> CourseLoopCount{kCourseLineGlobals + 8};     // N
inline constexpr GuestRef<be<int32_t>> CourseHalfLoopCount{kCourseLineGlobals + 12};
inline constexpr GuestRef<be<int32_t>> CourseSpanCount{kCourseLineGlobals + 16};  // M
inline constexpr GuestRef<be<int32_t>> CourseHalfSpanCount{kCourseLineGlobals + 20};

// Record sizes of the course data blocks.
inline constexpr uint32_t kPathPointSize = 24;
inline constexpr uint32_t kCourseSpanSize = sizeof(CourseSpan);

// Set-up. A point block of B bytes holds N + 1 points, N = B / 24 - 1; a span
// block of S bytes M + 1 spans, M = S / 40 - 1. SetUpCourseLine logs a loop
// count below 1 and a span count below 2, which the course wraps and span
// searches cannot use. A point or span block without a whole record (B below
// 24, S below 40) is logged and the line reads a zero record of our own
// (kNoPathPointAddress, kNoCourseSpanAddress) in its place.
void SetUpCourseLine(uint32_t path, uint32_t points, uint32_t pointBytes, uint32_t profileTable, uint32_t spans,
                     uint32_t spanBytes, uint32_t gridBlockA, uint32_t gridBlockB);
void SetUpSecondPathLine(uint32_t path, uint32_t modeFlags, uint32_t lineFlags, uint32_t points, uint32_t profileTable,
                         uint32_t gridBlockA, uint32_t gridBlockB);
void SetUpPathPointsOnly(uint32_t path, uint32_t points, uint32_t pointBytes, uint32_t profileTable);
// Zeroes the line headers (points, tables, count, spans, mode and flags words);
// the grids are left as they are.
void ClearPathLines(uint32_t path);
// record +12 = source for odd flags and 0x2002, else source + 112.
void StoreSourcePointer(uint32_t record, uint32_t source, uint32_t flags);

// Wraps. A loop count below 1 gives index 0; a period that is not positive
// gives the start of the range (WrapPathPosition: the position unchanged).
int32_t WrapPathPointIndex(uint32_t path, int32_t index);
float WrapPathPosition(uint32_t path, float position);
float PathDeltaWrapped(uint32_t path, float a, float b);  // a - b in [-H, H], H = N x K_half
void WrapCourseDistance(uint32_t out, uint32_t in);       // into [Z0, CourseLoopLength)
// WrapCourseDistance on a value.
float WrapCourseDistanceValue(float distance);

// Point reads of line 0; the index is wrapped onto the loop first.
float GetPathPointHeading(uint32_t path, int32_t index);
// *lower_out = the lower edge width (+16), *upper_out = the upper one (+14), as s16.
void GetPathPointAttributes(uint32_t path, int32_t index, uint32_t lower_out, uint32_t upper_out);

// Nearest points of line 0 (plane distance, or in space with the height).
// The windows run from `first` to `last`, past the loop's end when first is
// above last; -1 when the window is empty.
int32_t FindNearestPathPointAll(uint32_t path, float x, float z);  // FindNearestLoopPoint elsewhere
int32_t FindNearestPathPointSq(uint32_t path, float x, float z, int32_t first, int32_t last);
int32_t FindNearestPathPoint(uint32_t path, float x, float z, float height, int32_t first, int32_t last);

// Heights and points along a line (selector 0: line 0, else line 1).
float GetPathProfileHeight(uint32_t path, float lateral, float position, int32_t line);
void SamplePathLine(uint32_t path, float position, uint32_t x_out, uint32_t height_out, uint32_t z_out, int32_t line);
void InterpolatePathValue(uint32_t path, float lateral, float distance, uint32_t x_out, uint32_t height_out,
                          uint32_t z_out, int32_t line);
// The course section of the s16 polygon index at `polygon_index` from the
// grid's range tables; -1 for polygon 0xFFFF or a grid without ranges.
int32_t GetPolygonSection(uint32_t grid, uint32_t polygon_index);
// Offset of a course tracker's course distance (CourseTracker +16).
inline constexpr uint32_t kTrackerCourseDistance = 16;
// Writes (dx, dheight, dz) from CourseLine's point at the tracker's course
// distance to the point `*ahead` further on.
void CourseVectorAhead(uint32_t out, uint32_t tracker, uint32_t ahead);
// The course point at the tracker's course distance advanced by `*value`,
// taken from the tracker's own course point (CourseVectorAhead): the lead
// along the course of the course camera. Returns out.
uint32_t PlaceTrackerOnCourse(uint32_t out, uint32_t tracker, uint32_t value);

// Path frame of a plane point. OffsetAlongPathHeading: how far q (x, z at
// `plane_point`) lies ahead of the point along its heading. EvaluatePathFrame:
// the course position and the lateral offset of (x, z) from the bracketing
// pair of points within eight of `start`.
float OffsetAlongPathHeading(uint32_t point, uint32_t plane_point);
void EvaluatePathFrame(uint32_t path, float x, float z, int32_t start, uint32_t lateral_out, uint32_t position_out);

// Course surface queries on a line's grid A, then grid B. The mode-driven
// two (OnLines, B) take the polygon nearest in height to y when the path's
// mode word is 1. Fall-backs when neither grid has a polygon: Z0 (the first
// two), y (the other two); the normal queries then give the up vector.
float GetCourseHeightAt(uint32_t path, float x, float z, int32_t line);
float LocateOnCourseSurface(uint32_t path, float x, float z, uint32_t normal_out, int32_t line);
float CourseSurfaceQueryOnLines(uint32_t path, float x, float y, float z, int32_t line);
float CourseSurfaceQueryB(uint32_t path, float x, float y, float z, uint32_t normal_out, int32_t line);
// The point of line 0 of `path` nearest (px, pz) among the 101 points around
// `start`, skipping indices below `minimum`; start when none is taken. The
// car code's CourseSurfaceQueryA.
int32_t FindNearestPathPointInWindow(uint32_t path, int32_t start, float px, float pz, int32_t minimum);

}  // namespace game
