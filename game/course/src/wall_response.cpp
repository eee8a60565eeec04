// The wall contact solver's last passes: the response that re-aims the push
// along the wall or the car's edge, the final placement that checks the
// re-aimed push against the walls, the height step and the outputs.

#include <algorithm>
#include <bit>

#include "game/course/path_object.h"
#include "wall_solver.h"

namespace game::walls_internal {

namespace {

// x at height z of the line through lo and hi (lo.z <= z <= hi.z); an end at
// that height is read directly.
float XAt(Vec2 lo, Vec2 hi, float z) {
  if (z == lo.z) return lo.x;
  if (z == hi.z) return hi.x;
  return Fused((z - lo.z) / (hi.z - lo.z), hi.x - lo.x, lo.x);
}

}  // namespace

void WallSolver::Respond() {
  const float g = ArcTan2(-correction_.z, -correction_.x);
  const float length = Length(correction_);
  float angle, along, margin;
  if (kind_ & 1) {
    // Along the contact wall: the part of -correction along it.
    angle = AngleOf(World(contactHit_, 1) - World(contactHit_, 0));
    float delta = WrapAngleValue(angle - g);
    if (delta < zero_) delta = -delta;
    along = CosAnyAngle(std::bit_cast<uint32_t>(delta)) * length;
    margin = k_.cornerMargin;
  } else {
    // Along the outline's contact edge, placed at the corrected end.
    const Turn at_end(-endHeading_);
    const Vec2 end{endX_ + correction_.x, endZ_ + correction_.z};
    const Vec2 q0 = at_end(OffsetCorner(contactCorner_)) + end;
    const Vec2 q1 = at_end(OffsetCorner(NextCorner(contactCorner_))) + end;
    angle = AngleOf(q1 - q0);
    along = CosAnyAngle(std::bit_cast<uint32_t>(g - angle)) * length;
    margin = k_.edgeMargin;
  }
  const Turn turn(angle);
  const Vec2 along_term = turn({along, zero_});
  push_ = along_term + turn({zero_, margin});
  // The frame of the final placement runs along the push's along term (its
  // true direction, so that the push runs forward in it).
  pushAngle_ = AngleOf(along_term);
}

void WallSolver::PlaceFinally() {
  const Vec2 origin{endX_ + correction_.x, endZ_ + correction_.z};  // Pc

  // Overlap pass: the pushed outline's edges against the walls, in the push
  // frame; an edge beyond a wall shortens the push.
  const Turn into_frame(-pushAngle_);
  const float push_length = Length(push_);
  const Box box{zero_, push_length + radius_, -radius_, radius_};
  bool any = false;
  for (int32_t i = 0; i < n_; ++i) {
    seg0_[i] = into_frame(World(i, 0) - origin);
    seg1_[i] = into_frame(World(i, 1) - origin);
    skip_[i] = box.Rejects(seg0_[i], seg1_[i]) ? 1 : 0;
    any = any || skip_[i] == 0;
  }
  if (any) {
    const Turn at_end(-endHeading_);
    for (int32_t j = 0; j < m_; ++j) outline_[j] = into_frame(at_end(Corner(j)) + push_);
    float best = zero_;
    for (int32_t i = 0; i < n_; ++i) {
      if (skip_[i] != 0) continue;
      const Vec2 p0 = seg0_[i], p1 = seg1_[i];
      const Vec2 seg_lo = p1.z > p0.z ? p0 : p1, seg_hi = p1.z > p0.z ? p1 : p0;
      for (int32_t j = 0; j < m_; ++j) {
        const Vec2 cj = outline_[j], ck = outline_[NextCorner(j)];
        if (Side(ck, p0, p1) > zero_) continue;
        // On equal z' corner j is the upper end.
        const Vec2 edge_lo = cj.z < ck.z ? cj : ck, edge_hi = cj.z < ck.z ? ck : cj;
        if (edge_lo.z > seg_hi.z || seg_lo.z > edge_hi.z) continue;
        const float z_lo = std::max(edge_lo.z, seg_lo.z), z_hi = std::min(edge_hi.z, seg_hi.z);
        const float at_lo = XAt(edge_lo, edge_hi, z_lo) - XAt(seg_lo, seg_hi, z_lo);
        const float at_hi = XAt(edge_lo, edge_hi, z_hi) - XAt(seg_lo, seg_hi, z_hi);
        const float overlap = std::min(at_lo, at_hi);
        if (overlap > best && overlap <= push_length) {
          best = overlap;
          contactHit_ = uint16_t(i);
        }
      }
    }
    if (best > zero_) push_ = push_ + Turn(pushAngle_)({-(best + k_.cornerMargin), zero_});
  }

  // Sweep along the push against the polyline hits (and, when the contact
  // wall is a polyline's, the tree hits too).
  const int32_t tree_hits = GuestRef<AreaHitList>(list_)->treeHits;
  if (tree_hits < n_) {
    const int32_t first = contactHit_ < tree_hits ? tree_hits : 0;
    if (FlagAlongMove(origin, origin + push_, first, false, false)) {
      const Turn at_end(-endHeading_);
      for (int32_t j = 0; j < m_; ++j) {
        starts_[j] = at_end(OffsetCorner(j)) + origin;
        ends_[j] = starts_[j] + push_;
      }
      const CornerCrossing c = SweepCorners(first, starts_.data(), ends_.data());
      if (c.found) push_ = push_ + c.pending;
    }
  }
  correction_ = correction_ + push_;
  barePush_ = barePush_ + push_;
}

WallSolver::Outputs WallSolver::HeightAndOutputs() const {
  Outputs out{};
  // The rise of the course surface under the correction, bounded by the
  // correction's planar length.
  const int32_t line = int32_t(uint32_t(GuestRef<AreaHitList>(list_)->treeChoice));
  const float correction_y = zero_;
  const float h1 = CourseSurfaceQueryOnLines(CourseLine.address(), endX_ + correction_.x, endY_ + correction_y,
                                             endZ_ + correction_.z, line);
  const float h0 = CourseSurfaceQueryOnLines(CourseLine.address(), endX_, endY_, endZ_, line);
  const float dh = h1 - h0;
  const float planar = Length(correction_);
  const float rise = dh > zero_ ? std::min(dh, planar) : std::max(dh, -planar);
  out.correction[0] = correction_.x;
  out.correction[1] = rise;
  out.correction[2] = correction_.z;

  // The bare push in the contact wall's frame: its part along the wall is
  // dropped, the vertical part follows the normal part's share.
  uint32_t hit = HitAt(list_, contactHit_);
  const float w = AngleOf(HitPoint(hit, 1) - HitPoint(hit, 0));
  const Vec2 in_wall = Turn(-w)(barePush_);
  const float along = in_wall.x;
  float normal = in_wall.z;
  const float planar_square = Fused(normal, normal, along * along);
  float vertical = planar_square < k_.smallLength
                       ? zero_
                       : (rise * course_internal::Magnitude(normal, zero_)) / std::sqrt(planar_square);
  const float length = std::sqrt(Fused(normal, normal, Fused(vertical, vertical, along * along)));
  const float dx = endX_ - startX_, dy = endY_ - startY_, dz = endZ_ - startZ_;
  const float move = std::sqrt(Fused(dz, dz, Fused(dy, dy, dx * dx)));
  if (length > move) {
    const float scale = move / length;
    vertical = vertical * scale;
    normal = normal * scale;
  }
  vertical = std::min(vertical, float(k_.verticalCap));
  const Vec2 push = Turn(w)({zero_, normal});
  out.normalPush[0] = push.x;
  out.normalPush[1] = vertical;
  out.normalPush[2] = push.z;

  const Vec2 c = OffsetCorner(contactCorner_);
  out.contactAngle = -ArcTan2(c.x, -c.z);
  out.impact = std::sqrt(Fused(push.z, push.z, Fused(vertical, vertical, push.x * push.x))) * k_.impactScale;

  // A contact wall of no length is reported through the next hit.
  if (HitPoint(hit, 0) == HitPoint(hit, 1) && contactHit_ + 1 < n_) hit = HitAt(list_, contactHit_ + 1);
  out.wallHit = hit;
  return out;
}

}  // namespace game::walls_internal
