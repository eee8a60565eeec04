// Points against the walls: a move stopped at the first segment it crosses
// and slid along it, and the vector to the nearest segment.

#include <bit>

#include "walls_internal.h"
#include "game/course/walls.h"

namespace game {

using namespace walls_internal;

namespace {

struct Resolved {
  bool found;
  Vec2 correction;
};

// The correction of a move from b to a; zero when no segment is crossed.
Resolved ResolveMove(uint32_t list, Vec2 a, Vec2 b, float margin) {
  const CourseConstants& k = Constants();
  const float zero = k.zero;
  const Vec2 d = b - a;
  const bool flagged = GuestRef<AreaHitList>(list)->flags != 0;

  // The first segment crossed: the crossing farthest from a.
  bool found = false;
  float best = zero;
  Vec2 r{zero, zero};
  uint32_t stop = 0;
  const int32_t n = HitCount(list);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t hit = HitAt(list, i);
    const Vec2 s0 = HitPoint(hit, 0), s1 = HitPoint(hit, 1);
    const Vec2 e = s1 - s0;
    if (CrossZ(d, s0 - b) * CrossZ(d, s1 - b) > zero) continue;
    const float side_a = CrossZ(a - s0, e), side_b = CrossZ(b - s0, e);
    if (side_a * side_b > zero) continue;
    if (flagged && IsMarkerLine(s0, s1)) continue;
    Vec2 v;
    if (side_a == zero && side_b == zero) {
      // The move runs along the segment's line: a candidate measured from b.
      if (a.x == b.x) {
        v = {(s1.z > s0.z ? s0.x : s1.x) - b.x, s0.z - b.z};
      } else {
        v = {s0.x - b.x, (s1.x > s0.x ? s0.z : s1.z) - b.z};
      }
    } else {
      const float abs_a = course_internal::Magnitude(side_a, zero);
      const float abs_b = course_internal::Magnitude(side_b, zero);
      v = (abs_a / (abs_a + abs_b)) * d;
    }
    const float distance = Length(v);
    if (distance > best) {
      best = distance;
      r = AddScaled(v, margin, Unit(v));
      found = true;
      stop = hit;
    }
  }
  if (!found) return {false, r};

  // The rest of the move slides along the segment, held `margin` off it.
  const Vec2 s0 = HitPoint(stop, 0), s1 = HitPoint(stop, 1);
  const float sigma = AngleOf(s1 - s0);
  const float rho = ArcTan2(-r.z, -r.x);
  float alpha = WrapAngleValue(sigma - rho);
  if (alpha < zero) alpha = -alpha;
  const float along = CosAnyAngle(std::bit_cast<uint32_t>(alpha)) * Length(r);
  const Turn turn(sigma);
  Vec2 slide = turn({along, zero}) + turn({zero, margin});

  // The neighbour the slide runs towards, and the turn of the walls there.
  Vec2 t0, t1;
  float tau;
  if (alpha < k.sideAngle) {
    t0 = s1;
    t1 = HitPoint(stop, 2);
    tau = sigma - AngleOf(t1 - t0);
  } else {
    t0 = HitPoint(stop, -1);
    t1 = s0;
    tau = AngleOf(t1 - t0) - sigma;
  }
  tau = WrapAngleValue(tau);
  if (tau < k.turnWindowLow) tau = tau + k.fullTurn;
  if (tau > k.turnWindowHigh) tau = tau - k.fullTurn;
  if (tau < zero) {
    // A concave corner: a slide that reaches the neighbour stops there,
    // `margin` back.
    const Vec2 p0 = a + r, p1 = p0 + slide;
    const Vec2 m = p1 - p0, f = t1 - t0;
    const float c0 = CrossZ(p0 - t0, f), c1 = CrossZ(p1 - t0, f);
    if (!(CrossZ(m, t0 - p0) * CrossZ(m, t1 - p0) > zero) && !(c0 * c1 > zero)) {
      const float abs0 = course_internal::Magnitude(c0, zero);
      const float abs1 = course_internal::Magnitude(c1, zero);
      // The stop point on the neighbour's line leaves no slide, and a slide
      // of no length no direction to step back along: the result stays r.
      if (abs0 == zero) return {true, r};
      const Vec2 cut = (abs0 / (abs0 + abs1)) * slide;
      if (cut.x == zero && cut.z == zero) return {true, r};
      slide = AddScaled(cut, margin, Unit(Vec2{zero, zero} - cut));
    }
  }
  return {true, r + slide};
}

// The vector from the segment's nearest point to p.
Vec2 SegmentToPoint(Vec2 a, Vec2 b, Vec2 p) {
  const float zero = Constants().zero;
  const Vec2 e = b - a, pa = p - a, pb = p - b;
  const float c = CrossZ(e, pa);
  Vec2 n{-e.z * c, e.x * c};
  if (Length(n) != zero) n = Unit(n);
  const float distance = Fused(n.x, pa.x, n.z * pa.z);
  Vec2 out{n.x * distance, n.z * distance};
  // An end point replaces a foot beyond the segment. A foot beyond it by
  // more than its length passes both tests: the nearer end point is taken.
  const float g = Length(out + e);
  const float to_a = Length(pa), to_b = Length(pb);
  if (to_a > g) {
    out = to_b > g && to_a < to_b ? pa : pb;
  } else if (to_b > g) {
    out = pa;
  }
  return out;
}

Vec2 Vec2At(uint32_t at) { return {Load<float>(at), Load<float>(at + 4)}; }
Vec2 PlanePoint(uint32_t at) { return {Load<float>(at), Load<float>(at + 8)}; }

}  // namespace

int32_t ResolveAreaMove2D(uint32_t list, uint32_t end, uint32_t start, uint32_t out, float margin) {
  const Resolved r = ResolveMove(list, PlanePoint(end), PlanePoint(start), margin);
  Store<float>(out, r.correction.x);
  Store<float>(out + 4, r.correction.z);
  return r.found ? 1 : 0;
}

int32_t ResolveAreaMove(uint32_t list, uint32_t end, uint32_t start, uint32_t out, float margin) {
  const Resolved r = ResolveMove(list, PlanePoint(end), PlanePoint(start), margin);
  Store<float>(out, r.correction.x);
  Store<float>(out + 4, Constants().zero);
  Store<float>(out + 8, r.correction.z);
  return r.found ? 1 : 0;
}

int32_t NearestAreaHitVector(uint32_t list, uint32_t point, uint32_t out) {
  const CourseConstants& k = Constants();
  const Vec2 p = PlanePoint(point);
  float best = k.nearWallLimit;
  Vec2 w{best, best};
  int32_t found = 0;
  for (int32_t i = 0; i < HitCount(list); ++i) {
    const uint32_t hit = HitAt(list, i);
    const Vec2 v = SegmentToPoint(HitPoint(hit, 0), HitPoint(hit, 1), p);
    const float d = Length(v);
    if (d < best) {
      best = d;
      w = {-v.x, -v.z};
      found = 1;
    }
  }
  Store<float>(out, w.x);
  Store<float>(out + 4, k.zero);
  Store<float>(out + 8, w.z);
  return found;
}

uint32_t SegmentToPointVector(uint32_t out, uint32_t a, uint32_t b, uint32_t p) {
  const Vec2 v = SegmentToPoint(Vec2At(a), Vec2At(b), Vec2At(p));
  Store<float>(out, v.x);
  Store<float>(out + 4, v.z);
  return out;
}

}  // namespace game
