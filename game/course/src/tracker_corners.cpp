// Course tracker step 7: each corner's road edges, roadside kind and margin,
// the roadside height term (added on the road), and the surface polygon
// under it with the polygon's section and normal.

#include "game/support/stack_frame.h"
#include "tracker_internal.h"

namespace game {

using namespace tracker_internal;

namespace tracker_internal {

float RoadsideTerm(float x, float t, int32_t& kind) {
  const CourseConstants& c = Constants();
  const float zero = c.zero, unit = c.unit;
  const int32_t k = kind;
  const int32_t g = k < 0 ? int32_t(0u - uint32_t(k)) : k;
  const float tb = c.roadsideFractionBreak;
  const bool early = t < tb;  // before the fraction break
  auto cleared = [&] {
    kind = 0;
    return zero;
  };
  float term;
  if (x > zero) {
    // Beyond the edge.
    if (g == 1) {
      if (x < unit) return c.kindOneLevel;
      return cleared();
    }
    if (g != 2) return cleared();
    if (x < unit) {
      term = early ? Fused(x, Fused(tb - t, c.kindTwoProfileA, c.kindTwoProfileB), c.kindTwoLevel)
                   : Fused(t * x, c.kindTwoProfileC, c.kindTwoLevel);
    } else if (k > 0) {
      const float limit = c.positiveOuterLimit;
      if (!(x < limit)) return cleared();
      const float p =
          early ? Fused(tb - t, c.positiveOuterA, c.positiveOuterB) : Fused(t, c.positiveOuterC, c.kindTwoSlope);
      term = (limit - x) * p;
    } else {
      const float limit = c.negativeOuterLimit;
      if (!(x < limit)) return cleared();
      const float m =
          early ? Fused(tb - t, c.kindTwoProfileA, c.negativeOuterB) : Fused(t, c.kindTwoProfileC, c.kindTwoLevel);
      term = float(c.negativeOuterFactor) * ((limit - x) * m);
    }
  } else {
    // On the road (or an excess that is not a number).
    if ((g != 1 && g != 2) || !(x > c.roadsideInsideLimit)) return cleared();
    term = g == 1 ? Fused(x, c.kindOneSlope, c.kindOneLevel) : Fused(x, c.kindTwoSlope, c.kindTwoLevel);
  }
  if (term <= zero) kind = 0;
  return term;
}

}  // namespace tracker_internal

float RoadsideHeightTerm(uint32_t excess, uint32_t fraction, uint32_t kind) {
  int32_t k = Load<int32_t>(kind);
  const float term = RoadsideTerm(Load<float>(excess), Load<float>(fraction), k);
  Store<int32_t>(kind, k);
  return term;
}

namespace {

// The corner values that a failed lookup restores.
struct CornerSurface {
  int16_t polygon;
  float normal[3];
  int32_t lookup, section;
};
CornerSurface SurfaceOf(const CourseTracker& t, int32_t i) {
  return {t.cornerPolygon[i], {t.cornerNormal[i][0], t.cornerNormal[i][1], t.cornerNormal[i][2]}, t.cornerLookup[i],
          t.cornerSection[i]};
}
void Restore(CourseTracker& t, int32_t i, const CornerSurface& s) {
  t.cornerPolygon[i] = s.polygon;
  for (int c = 0; c < 3; ++c) t.cornerNormal[i][c] = s.normal[c];
  t.cornerLookup[i] = s.lookup;
  t.cornerSection[i] = s.section;
}

// The road edges and side of corner i, stored; returns the excess and the
// fraction for the roadside term.
struct CornerRoad {
  float excess, fraction;
};
CornerRoad UpdateCornerEdges(CourseTracker& t, int32_t i) {
  const RoadEdges edges = RoadEdgesAt(t.cornerDistance[i]);
  t.cornerUpperEdge[i] = edges.upper;
  t.cornerLowerEdge[i] = edges.lower;
  const RoadSide side = RoadSideAt(edges, t.cornerLateral[i]);
  t.cornerKind[i] = side.kind;
  t.cornerLowerMarginEdge[i] = side.lowerMarginEdge;
  t.cornerUpperMarginEdge[i] = side.upperMarginEdge;
  return {side.excess, edges.fraction};
}

// The start of every corner routine: the values a failed lookup restores,
// the height before the step, the edges.
struct CornerStart {
  CornerSurface before;
  CornerRoad road;
};
CornerStart StartCorner(CourseTracker& t, int32_t i) {
  CornerStart s{SurfaceOf(t, i), {}};
  t.cornerPreviousHeight[i] = float(t.cornerHeight[i]);
  s.road = UpdateCornerEdges(t, i);
  return s;
}

uint32_t StoreQueryPoint(uint32_t tracker, int32_t i) {
  CourseTracker& t = TrackerAt(tracker);
  t.queryPoint[0] = float(t.cornerX[i]);
  t.queryPoint[1] = float(t.height);
  t.queryPoint[2] = float(t.cornerZ[i]);
  return Field(tracker, offsetof(CourseTracker, queryPoint));
}

uint32_t CornerNormal(uint32_t tracker, int32_t i) {
  return Field(tracker, offsetof(CourseTracker, cornerNormal)) + 12 * uint32_t(i);
}
uint32_t ProbePolygon(uint32_t tracker) { return Field(tracker, offsetof(CourseTracker, probePolygon)); }

int32_t FindPolygon(uint32_t grid, uint32_t position, bool nearest) {
  return nearest ? FindNearestSurfacePolygon(grid, position) : FindSurfacePolygon(grid, position);
}

// Off the road: the polygon of grid B under the corner gives its section and
// normal (the polygon index stays the one step 6 found); none restores.
void CornerSurfaceOffRoad(uint32_t tracker, int32_t i, const CornerSurface& before) {
  CourseTracker& t = TrackerAt(tracker);
  t.probePolygon = int16_t(FindCornerPolygonB(tracker, i));
  if (IsPolygon(t.probePolygon)) {
    const uint32_t grid = CourseGridB(t.line);
    t.cornerSection[i] = GetPolygonSection(grid, ProbePolygon(tracker));
    GetSurfacePolygonNormal(CornerNormal(tracker, i), grid, Field(tracker, offsetof(CourseTracker, queryPoint)),
                            uint16_t(t.probePolygon));
  } else {
    Restore(t, i, before);
  }
}

// A corner on a roadside whose kind still counts lies in no section.
void ClearSectionOfKind(CourseTracker& t, int32_t i) {
  if (t.cornerKind[i] != 0) t.cornerSection[i] = 0;
}

}  // namespace

void CourseTrackStep7OnRoad(uint32_t tracker) {
  CourseTracker& t = TrackerAt(tracker);
  for (int32_t i = 0; i < kTrackerCorners; ++i) {
    const CornerStart start = StartCorner(t, i);
    int32_t kind = t.cornerKind[i];
    const float term = RoadsideTerm(start.road.excess, start.road.fraction, kind);
    t.cornerKind[i] = kind;
    t.cornerHeight[i] = float(t.cornerHeight[i]) + term;

    const uint32_t query = StoreQueryPoint(tracker, i);
    const bool nearest = t.lookupVariant != 0;
    const uint32_t grid_a = CourseGridA(t.line);
    t.probePolygon = int16_t(FindPolygon(grid_a, query, nearest));
    if (IsPolygon(t.probePolygon)) {
      t.cornerLookup[i] = kCornerFoundInGridA;
      t.cornerPolygon[i] = int16_t(t.probePolygon);
      t.cornerSection[i] = GetPolygonSection(grid_a, ProbePolygon(tracker));
      GetSurfacePolygonNormal(CornerNormal(tracker, i), grid_a, query, uint16_t(t.probePolygon));
    } else {
      const uint32_t grid_b = CourseGridB(t.line);
      t.cornerLookup[i] = kCornerFoundInGridB;
      t.probePolygon = int16_t(FindPolygon(grid_b, query, nearest));
      t.cornerPolygon[i] = int16_t(t.probePolygon);
      t.cornerSection[i] = GetPolygonSection(grid_b, ProbePolygon(tracker));
      if (t.cornerSection[i] == -1) {
        Restore(t, i, start.before);
      } else {
        GetSurfacePolygonNormal(CornerNormal(tracker, i), grid_b, query, uint16_t(t.probePolygon));
      }
    }
    ClearSectionOfKind(t, i);
  }
}

void CourseTrackStep7OffRoad(uint32_t tracker) {
  CourseTracker& t = TrackerAt(tracker);
  for (int32_t i = 0; i < kTrackerCorners; ++i) {
    const CornerStart start = StartCorner(t, i);
    // Only the term's clearing of the kind counts here.
    int32_t kind = t.cornerKind[i];
    RoadsideTerm(start.road.excess, start.road.fraction, kind);
    t.cornerKind[i] = kind;
    CornerSurfaceOffRoad(tracker, i, start.before);
    ClearSectionOfKind(t, i);
  }
}

void UpdateCornerOffRoad(uint32_t tracker, int32_t corner) {
  CourseTracker& t = TrackerAt(tracker);
  const CornerStart start = StartCorner(t, corner);
  CornerSurfaceOffRoad(tracker, corner, start.before);
  ClearSectionOfKind(t, corner);
}

int32_t FindCornerPolygonB(uint32_t tracker, int32_t corner) {
  if (uint32_t(corner) > 3) return -1;
  const CourseTracker& t = TrackerAt(tracker);
  const uint32_t grid = CourseGridB(t.line);
  const uint32_t query = StoreQueryPoint(tracker, corner);
  const bool nearest = t.lookupVariant != 0;
  // The corner itself, the other corner of its pair, then the other pair;
  // each candidate is skipped when it repeats the one before.
  int32_t candidates[kTrackerCorners];
  for (int32_t j = 0; j < kTrackerCorners; ++j) candidates[j] = corner ^ j;

  for (int32_t j = 0; j < kTrackerCorners; ++j) {
    const uint16_t polygon = uint16_t(int16_t(t.cornerPolygon[candidates[j]]));
    if (polygon == kNoPolygon) continue;
    if (j > 0 && polygon == uint16_t(int16_t(t.cornerPolygon[candidates[j - 1]]))) continue;
    if (IsInsideSurfacePolygon(grid, query, polygon)) return polygon;
  }

  const uint32_t nodes = GuestRef<CourseSurfaceGrid>(grid)->nodes;
  auto leaf_of = [&](int32_t j) { return nodes + 6 * uint32_t(int32_t(t.cornerLeaf[candidates[j]])); };
  GuestStackFrame frame;
  const uint32_t leaf = frame.Allocate(4);
  for (int32_t j = 0; j < kTrackerCorners; ++j) {
    const uint32_t reference = leaf_of(j);
    if (reference == 0) continue;
    if (j > 0 && reference == leaf_of(j - 1)) continue;
    Store<uint32_t>(leaf, reference);
    const int32_t found =
        nearest ? FindNearestSurfacePolygonInLeaf(grid, query, leaf) : FindSurfacePolygonInLeaf(grid, query, leaf);
    if (found != -1) return found;
  }
  return FindPolygon(grid, query, nearest);
}

}  // namespace game
