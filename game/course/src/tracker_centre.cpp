// Course tracker step 8: the body's course distance, lateral offset, height,
// road edges, roadside kind, course heading, normal and slope from its four
// corners.

#include <bit>

#include "game/car_classes/car_classes.h"
#include "game/math/math.h"
#include "game/support/stack_frame.h"
#include "tracker_internal.h"

namespace game {

using namespace tracker_internal;

namespace {

Vec3 Corner(const CourseTracker& t, int32_t i) { return {t.cornerX[i], t.cornerHeight[i], t.cornerZ[i]}; }
Vec3 Minus(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// a x b through CrossProduct3 on guest locals.
Vec3 Cross(const Vec3& a, const Vec3& b) {
  GuestStackFrame frame;
  const uint32_t locals = frame.Allocate(36);
  const float values[6] = {a.x, a.y, a.z, b.x, b.y, b.z};
  for (uint32_t j = 0; j < 6; ++j) Store<float>(locals + 4 * j, values[j]);
  CrossProduct3(locals + 24, locals, locals + 12);
  return {Load<float>(locals + 24), Load<float>(locals + 28), Load<float>(locals + 32)};
}

void StoreTrackerNormal(CourseTracker& t, const Vec3& n) {
  t.normal[0] = n.x;
  t.normal[1] = n.y;
  t.normal[2] = n.z;
}

// The centre's course distance and lateral offset (and, on the road, height)
// between the middles of the two corner pairs, weighted by the pairs'
// distances from the centre.
void CentreFromCorners(CourseTracker& t, bool on_road) {
  const float half = Constants().half;
  const float r = float(t.rearPairDistance) / (float(t.frontPairDistance) + float(t.rearPairDistance));
  auto middle = [&](int32_t i, int32_t j) {
    const float dj = t.cornerDistance[j];
    return WrapCourseDistanceValue(Fused(half, SignedCourseDistanceValue(t.cornerDistance[i], dj), dj));
  };
  const float m01 = middle(0, 1);
  const float m23 = middle(2, 3);
  t.courseDistance = WrapCourseDistanceValue(Fused(r, SignedCourseDistanceValue(m01, m23), m23));
  auto between_pairs = [&](const be<float>(&v)[4]) {
    const float rear = (float(v[2]) + float(v[3])) * half;
    return Fused((float(v[0]) + float(v[1])) * half - rear, r, rear);
  };
  t.lateral = between_pairs(t.cornerLateral);
  if (on_road) t.height = between_pairs(t.cornerHeight);
}

// Edges, kind and course heading at the centre; a kind that still counts
// after the roadside term puts the centre in no section.
void CentreRoad(CourseTracker& t) {
  const CourseConstants& k = Constants();
  const RoadEdges edges = RoadEdgesAt(t.courseDistance);
  t.upperEdge = edges.upper;
  t.lowerEdge = edges.lower;
  const RoadSide side = RoadSideAt(edges, t.lateral);
  t.roadsideKind = side.kind;
  t.upperMarginEdge = side.upperMarginEdge;
  t.lowerMarginEdge = side.lowerMarginEdge;

  const float scale = k.trackerHeadingScale;
  const float a = WrapAngleValue(scale * float(edges.point.heading));
  const float b = WrapAngleValue(scale * float(edges.next.heading));
  const float turn = WrapAngleValue(WrapAngleValue(b - a) * edges.fraction);
  t.courseHeading = WrapAngleValue(a + turn);

  int32_t kind = side.kind;
  RoadsideTerm(side.excess, edges.fraction, kind);
  t.roadsideKind = kind;
  if (kind != 0) t.section = 0;
}

}  // namespace

void CourseTrackStep8OnRoad(uint32_t tracker) {
  CourseTracker& t = TrackerAt(tracker);
  const CourseConstants& k = Constants();
  CentreFromCorners(t, true);
  CentreRoad(t);

  // The normal: the average of the normals of two corner triangles.
  const Vec3 c[4] = {Corner(t, 0), Corner(t, 1), Corner(t, 2), Corner(t, 3)};
  const Vec3 na = Cross(Minus(c[0], c[3]), Minus(c[1], c[3]));
  const Vec3 nb = Cross(Minus(c[0], c[2]), Minus(c[1], c[2]));
  const float half = k.half;
  const Vec3 v{(na.x + nb.x) * half, (na.y + nb.y) * half, (na.z + nb.z) * half};
  GuestStackFrame frame;
  const uint32_t locals = frame.Allocate(12);
  Store<float>(locals, v.x);
  Store<float>(locals + 4, v.y);
  Store<float>(locals + 8, v.z);
  NormalizeVector3Into(Field(tracker, offsetof(CourseTracker, normal)), locals);

  // The slope: the average normal turned into the course heading's frame.
  const float heading = WrapAngleValue(t.courseHeading);
  Store<float>(locals, v.z);
  Store<float>(locals + 4, v.x);
  RotateVector2D(std::bit_cast<uint32_t>(heading), locals, locals + 4);
  t.slope = ArcTan2(v.y, Load<float>(locals + 4));
}

void CourseTrackStep8OffRoad(uint32_t tracker) {
  CourseTracker& t = TrackerAt(tracker);
  CentreFromCorners(t, false);

  // The centre's polygon, section and height in grid B.
  const uint32_t grid = CourseGridB(t.line);
  float height = 0.0f;
  t.polygon = int16_t(FindPolygonFromRoot(grid, t.x, t.height, t.z, t.lookupVariant != 0, &height));
  const int32_t before = t.section;
  t.section = GetPolygonSection(grid, Field(tracker, offsetof(CourseTracker, polygon)));
  if (t.section < 0) t.section = before;
  if (IsPolygon(t.polygon) && t.section >= 0) t.height = height;

  CentreRoad(t);
  t.slope = Constants().zero;
  // The normal of the corner quadrilateral's two diagonals.
  const Vec3 n = UnitCross(Minus(Corner(t, 0), Corner(t, 3)), Minus(Corner(t, 1), Corner(t, 2)));
  StoreTrackerNormal(t, n);
}

}  // namespace game
