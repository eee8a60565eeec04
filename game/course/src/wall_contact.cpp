// The wall contact solver: its entry points, the broad phase, the corner
// sweep and its re-scan, the wall-end test and the settling pass.

#include <algorithm>
#include <atomic>
#include <utility>

#include <spdlog/spdlog.h>

#include "game/car_dynamics/normalize_vector3.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "wall_solver.h"

namespace game {

using namespace walls_internal;

namespace {

// Counts from the hit list and the outline are outside input: a count beyond
// a table's room is bounded (and reported once per process), a negative one
// taken as none.
int32_t Bounded(int32_t count, int32_t room, OnceFlag& reported, const char* what) {
  // The room test comes first, so a count that fits never uses up the once-per-process report.
  if (count > room && reported.First()) {
    if (auto* log = CoreLogger()) log->warn("[course] walls: {} {} bounded to {}", count, what, room);
  }
  return std::clamp(count, 0, room);
}
OnceFlag g_hits_reported;
OnceFlag g_corners_reported;

void Store3(uint32_t at, const float (&v)[3]) {
  for (uint32_t i = 0; i < 3; ++i) Store<float>(at + 4 * i, v[i]);
}

}  // namespace

namespace walls_internal {

// Both this and the constructor go through the same clamp, so a hit index below the result stays
// within the list's capacity.
int32_t HitCount(uint32_t list) {
  return Bounded(GuestRef<AreaHitList>(list)->count, kAreaHitCapacity, g_hits_reported, "hits");
}

WallSolver::WallSolver(uint32_t list, uint32_t end, uint32_t start, float end_heading, float start_heading)
    : k_(Constants()), zero_(k_.zero), list_(list) {
  const AreaHitList& l = *GuestRef<AreaHitList>(list);
  n_ = HitCount(list);
  flagged_ = l.flags != 0;
  const CarContactShape& shape = *GuestRef<CarContactShape>(l.owner);
  m_ = Bounded(shape.cornerCount, kContactShapeCorners, g_corners_reported, "outline corners");
  offset_ = {shape.offsetX, shape.offsetZ};
  // This circle about the body's origin takes in the shape's offset as well as its own radius: an
  // offset of (3, 4) and a radius of 2 give 7. The broad-phase boxes are widened by it.
  radius_ = Length(offset_) + float(shape.radius);
  for (int32_t j = 0; j < m_; ++j) corners_[j] = {shape.corners[j][0], shape.corners[j][1]};
  endX_ = Load<float>(end), endY_ = Load<float>(end + 4), endZ_ = Load<float>(end + 8);
  startX_ = Load<float>(start), startY_ = Load<float>(start + 4), startZ_ = Load<float>(start + 8);
  endHeading_ = end_heading;
  startHeading_ = start_heading;
  // Depths start at zero and are replaced only by greater ones, so a zero depth afterwards means
  // that nothing was found.
  bestCornerDepth_ = bestWallEndDepth_ = zero_;
  correction_ = barePush_ = wallEndPush_ = push_ = {zero_, zero_};
  movedEnd_ = {endX_, endZ_};
}

// Turns each wall into a frame whose x axis runs along the move from its start, then tests it
// against a box. A move of length 10 with radius 2 gives x from -2 to 12 and z from -2 to 2. Hits
// before `first` keep their earlier segments and flags.
bool WallSolver::FlagAlongMove(Vec2 from, Vec2 to, int32_t first, bool turn_test, bool marker_rule) {
  const Vec2 d = to - from;
  const float length = Length(d);
  const Turn into_frame(-AngleOf(d));
  const Box box{-radius_, length + radius_, -radius_, radius_};
  bool any = false;
  for (int32_t i = first; i < n_; ++i) {
    const Vec2 p0 = World(i, 0), p1 = World(i, 1);
    seg0_[i] = p0;
    seg1_[i] = p1;
    // Skipped until shown to be near: both early exits below rely on this value. The end points
    // are stored before them, because the wall-end test also compares those of skipped walls.
    skip_[i] = 1;
    // Flagged owners ignore a wall that turns away to its left at p1.
    if (turn_test && flagged_ && Side(World(i, 2), p0, p1) > zero_) continue;
    if (box.Rejects(into_frame(p0 - from), into_frame(p1 - from))) continue;
    // Set before the marker rule, so a marker line within the box still makes the result true
    // although it is itself skipped.
    any = true;
    skip_[i] = marker_rule && flagged_ && IsMarkerLine(p0, p1) ? 1 : 0;
  }
  return any;
}

// Flags walls near the outline's present place only, with a square about the moved end instead of
// a box along the move. It must run again after each change to movedEnd_, or the flags describe
// the old place.
void WallSolver::FlagAboutEnd() {
  const Vec2 a = movedEnd_;
  const Box box{a.x - radius_, a.x + radius_, a.z - radius_, a.z + radius_};
  for (int32_t i = 0; i < n_; ++i) {
    const Vec2 p0 = World(i, 0), p1 = World(i, 1);
    seg0_[i] = p0;
    seg1_[i] = p1;
    skip_[i] = box.Rejects(p0, p1) || (flagged_ && IsMarkerLine(p0, p1)) ? 1 : 0;
  }
}

bool WallSolver::BroadPhase() {
  passed_ = FlagAlongMove({startX_, startZ_}, {endX_, endZ_}, 0, false, true);
  return passed_;
}

void WallSolver::PlaceCorners() {
  const Turn at_start(-startHeading_), at_end(-endHeading_);
  for (int32_t j = 0; j < m_; ++j) {
    starts_[j] = at_start(Corner(j)) + Vec2{startX_, startZ_};
    ends_[j] = at_end(Corner(j)) + Vec2{endX_, endZ_};
  }
}

// Finds the deepest crossing of a corner's path with a wall, from either side of it. Both segments
// must straddle or touch each other. Of equal depths the first found stays, and a crossing of zero
// depth is not reported.
CornerCrossing WallSolver::SweepCorners(int32_t first, const Vec2* starts, const Vec2* ends) const {
  CornerCrossing best;
  float best_depth = zero_;
  for (int32_t i = first; i < n_; ++i) {
    if (skip_[i] != 0) continue;
    const Vec2 p0 = seg0_[i], p1 = seg1_[i];
    for (int32_t j = 0; j < m_; ++j) {
      const Vec2 s = starts[j], e = ends[j];
      const float side_s = Side(s, p0, p1), side_e = Side(e, p0, p1);
      if (side_s * side_e > zero_) continue;
      if (Side(p0, s, e) * Side(p1, s, e) > zero_) continue;
      const float a_s = course_internal::Magnitude(side_s, zero_);
      const float a_e = course_internal::Magnitude(side_e, zero_);
      Vec2 v;
      if (a_s == zero_ && a_e == zero_) {
        // The corner moves along the wall's line: to the wall point with the
        // smaller z (an upright move) or x, p1 on a tie.
        const bool upright = s.x == e.x;
        const Vec2 point = (upright ? p0.z < p1.z : p0.x < p1.x) ? p0 : p1;
        v = point - s;
      } else {
        // The part of the move beyond the wall, pointing back to the start. Side values of 3
        // before and 1 after give 1 / 4 of the move. The case above has taken two zero sides,
        // which would divide by zero here.
        v = (a_e / (a_s + a_e)) * (s - e);
      }
      const float depth = Length(v);
      if (depth > best_depth) {
        best_depth = depth;
        best.found = true;
        best.hit = uint16_t(i);
        best.corner = uint16_t(j);
        best.v = v;
        // The margin goes into the pending correction only; v stays bare for the push.
        best.pending = AddScaled(v, k_.cornerMargin, Unit(v));
      }
    }
  }
  return best;
}

// Applies the deepest crossing to the end pose, then flags the walls again along the corrected
// move, which may pass others. Without a crossing, the broad phase's flags and the end corners
// stand as they are.
void WallSolver::SweepAndRescan() {
  const CornerCrossing c = SweepCorners(0, starts_.data(), ends_.data());
  if (!c.found) return;
  bestCornerDepth_ = Length(c.v);
  correction_ = c.pending;
  kind_ = kCornerCrossedWall;
  contactHit_ = c.hit;
  contactCorner_ = c.corner;
  barePush_ = c.v;
  movedEnd_ = Vec2{endX_, endZ_} + correction_;
  for (int32_t j = 0; j < m_; ++j) ends_[j] = ends_[j] + correction_;
  FlagAlongMove({startX_, startZ_}, movedEnd_, 0, true, true);
}

// Looks for a wall's end point inside the corrected outline and keeps the deepest. It records the
// push but leaves ends_ alone; Settle moves them. The result is also true when only the corner
// sweep found a contact.
bool WallSolver::WallEndTest() {
  for (int32_t j = 0; j < m_; ++j) outline_[j] = ends_[j];
  float bisector = zero_;
  for (int32_t i = 0; i < n_; ++i) {
    if (skip_[i] != 0) continue;
    const uint32_t hit = HitAt(list_, i);
    const Vec2 p0 = seg0_[i], p1 = seg1_[i];
    for (int32_t j = 0; j < m_; ++j) {
      const Vec2 cj = outline_[j], ck = outline_[NextCorner(j)];
      if (!Cross(cj, ck, p0, p1, zero_)) continue;
      // The wall point inside the outline, and the bisector of the wall's
      // angle there from its two neighbours in the point run.
      const bool first_inside = Side(p1, cj, ck) > zero_;
      const Vec2 point = first_inside ? p0 : p1;
      const Vec2 before = first_inside ? HitPoint(hit, -1) : p0;
      const Vec2 after = first_inside ? p1 : HitPoint(hit, 2);
      const float b = AngleOf((before - point) + (after - point));
      const Turn to_bisector(-b);
      const Vec2 a = to_bisector(cj - point), c = to_bisector(ck - point);
      // Both ends of the edge lie on one side of the bisector's line, so the edge does not cut it.
      if (a.z * c.z > zero_) continue;
      // How far along the bisector from the wall point the edge lies.
      float depth;
      if (a.z == zero_) {
        depth = a.x;
      } else if (c.z == zero_) {
        depth = c.x;
      } else {
        // The x at which the edge crosses z = 0: from (2, -1) to (4, 3) it is 2 + 2 / 4 = 2.5.
        depth = a.x - (a.z * (c.x - a.x)) / (c.z - a.z);
      }
      // Written as negated comparisons so that a depth that is not a number is rejected too. An
      // edge behind the wall point has a negative depth and fails the second test.
      if (!(depth <= k_.wallEndDepthLimit) || !(depth > bestWallEndDepth_)) continue;
      bestWallEndDepth_ = depth;
      contactHit_ = uint16_t(i);
      if (!first_inside) {
        // A point shared by two hits is reported through the later one that
        // starts at it.
        for (int32_t q = 0; q < n_; ++q) {
          if (seg0_[q] == p1) contactHit_ = uint16_t(q);
        }
      }
      // Moves the outline back against the bisector, so that the edge ends up the margin short of
      // the wall point.
      wallEndPush_ = Turn(b)({-(depth + k_.cornerMargin), zero_});
      contactCorner_ = uint16_t(j);
      bisector = b;
    }
  }
  if (bestWallEndDepth_ != zero_) {
    kind_ = kWallEndInOutline;
    correction_ = correction_ + wallEndPush_;
    // Takes the margin back out: with depth 0.5 and margin 0.1 the correction grows by 0.6 and the
    // bare push by 0.5.
    barePush_ = barePush_ + (wallEndPush_ + Turn(bisector)({k_.cornerMargin, zero_}));
  }
  return kind_ != kNoWallContact;
}

// Applies the wall-end push, then takes each wall once in list order, against the outline as
// already moved by the walls before it.
void WallSolver::Settle() {
  for (int32_t j = 0; j < m_; ++j) ends_[j] = ends_[j] + wallEndPush_;
  movedEnd_ = movedEnd_ + wallEndPush_;
  FlagAboutEnd();
  const float small = k_.smallLength;
  for (int32_t i = 0; i < n_; ++i) {
    if (skip_[i] != 0) continue;
    const Vec2 p0 = seg0_[i], p1 = seg1_[i];
    bool crossed = false;
    for (int32_t j = 0; j < m_ && !crossed; ++j) crossed = Cross(ends_[j], ends_[NextCorner(j)], p0, p1, zero_);
    if (!crossed) continue;

    // The outline in the segment's frame: x' along the wall from p0, z'
    // positive behind it.
    const Vec2 along = p1 - p0;
    const float w = AngleOf(along);
    const float length = Length(along);
    const Vec2 normal = Turn(w)({zero_, k_.unit});
    const Turn to_wall(-w);
    for (int32_t j = 0; j < m_; ++j) {
      const Vec2 e = to_wall(ends_[j] - p0);
      outline_[j] = {e.x, -e.z};
    }
    float depth = zero_;
    auto deeper = [&](float z, int32_t j) {
      if (z > depth) {
        depth = z;
        contactHit_ = uint16_t(i);
        contactCorner_ = uint16_t(j);
      }
    };
    for (int32_t j = 0; j < m_; ++j) {
      const Vec2 c = outline_[j];
      if (!(c.z < zero_) && zero_ <= c.x && c.x <= length) deeper(c.z, j);
    }
    for (int32_t j = 0; j < m_; ++j) {
      Vec2 lo = outline_[j], hi = outline_[NextCorner(j)];
      if (hi.x < lo.x) std::swap(lo, hi);
      // An edge can reach deepest over an end of the wall, with neither of its corners in front of
      // the wall's length. An edge from (-1, 0) to (3, 2) has depth 0.5 at x = 0.
      for (const float wall_end : {zero_, length}) {
        if (!(lo.x <= wall_end && wall_end <= hi.x)) continue;
        const float span = hi.x - lo.x;
        // A nearly upright edge would divide by almost nothing, so its lesser z is taken instead.
        const float z = span < small ? std::min(lo.z, hi.z) : Fused((wall_end - lo.x) / span, hi.z - lo.z, lo.z);
        deeper(z, j);
      }
    }
    if (depth == zero_) continue;

    // Replaces the kind set by the earlier stages, so the last wall that pushed here decides it.
    kind_ = kWallBehindOutline;
    const float d = depth + k_.cornerMargin;
    correction_ = AddScaled(correction_, d, normal);
    movedEnd_ = AddScaled(movedEnd_, d, normal);
    for (int32_t j = 0; j < m_; ++j) ends_[j] = AddScaled(ends_[j], d, normal);
    barePush_ = AddScaled(barePush_, depth, normal);
    // The outline has moved, so the walls still to come in this loop need fresh flags.
    FlagAboutEnd();
  }
}

}  // namespace walls_internal

// Runs the stages in a fixed order, each working on the corners and flags left by the one before.
// The correction, push, angle and impact are cleared first, so they read zero when there is no
// contact; the three wall outputs are written only on a contact.
int32_t SolveWallContactCore(uint32_t list, uint32_t end, uint32_t start, float end_heading, float start_heading,
                             uint32_t correction, uint32_t normal_push, uint32_t contact_angle, uint32_t impact,
                             uint32_t wall_direction, uint32_t wall_start, uint32_t wall_end) {
  const float zero = Constants().zero;
  Store3(correction, {zero, zero, zero});
  Store3(normal_push, {zero, zero, zero});
  Store<float>(contact_angle, zero);
  Store<float>(impact, zero);

  WallSolver solver(list, end, start, end_heading, start_heading);
  if (solver.hitCount() == 0 || !solver.BroadPhase()) return kNoWallContact;
  solver.PlaceCorners();
  solver.SweepAndRescan();
  // A false result means neither the sweep nor this test found anything, so settling is not tried
  // on its own.
  if (!solver.WallEndTest()) return kNoWallContact;
  solver.Settle();
  solver.Respond();
  solver.PlaceFinally();

  const WallSolver::Outputs out = solver.HeightAndOutputs();
  Store3(correction, out.correction);
  Store3(normal_push, out.normalPush);
  Store<float>(contact_angle, out.contactAngle);
  Store<float>(impact, out.impact);
  const Vec2 p0 = HitPoint(out.wallHit, 0), p1 = HitPoint(out.wallHit, 1);
  // The height is left at zero, so the direction normalized in place is a horizontal one from the
  // wall's first point to its second.
  Store3(wall_direction, {p1.x - p0.x, zero, p1.z - p0.z});
  NormalizeVector3(wall_direction);
  Store3(wall_start, {p0.x, zero, p0.z});
  Store3(wall_end, {p1.x, zero, p1.z});
  return solver.kind();
}

int32_t SolveWallContact(uint32_t list, uint32_t end, uint32_t start, float end_heading, float start_heading,
                         uint32_t correction, uint32_t normal_push, uint32_t contact_angle, uint32_t impact) {
  GuestStackFrame frame;
  // Three slots of 16 bytes, each taking a vector of three floats (12 bytes), receive the wall
  // outputs that this entry point does not hand on.
  const uint32_t scratch = frame.Allocate(3 * 16);
  return SolveWallContactCore(list, end, start, end_heading, start_heading, correction, normal_push, contact_angle,
                              impact, scratch, scratch + 16, scratch + 32);
}

}  // namespace game
