// The remote car's course step: between records, the received position is
// moved along the course with the received velocity, which turns with the
// course's curvature and heading; the course's walls deflect each move.

#include <bit>
#include <cmath>

#include <spdlog/spdlog.h>

#include "game/car_classes/networked_car.h"

#include "remote_internal.h"
#include "game/car_dynamics/car_data.h"
#include "game/car_dynamics/car_motion.h"
#include "game/car_dynamics/race_car.h"
#include "game/course/area_map.h"
#include "game/course/course_data.h"
#include "game/course/path_object.h"
#include "game/course/walls.h"
#include "game/math/math.h"
#include "game/support/float_words.h"
#include "game/support/stack_frame.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"

namespace game {

namespace {

constexpr int32_t kSubStepDivisor = 5;
constexpr int32_t kMostSubSteps = 3;
constexpr int32_t kSearchWindow = 500;
constexpr int32_t kPointsPerCurvature = 4;

float Fused(float a, float b, float c) { return std::fma(a, b, c); }

// The curvature table entry q of a table covering the loop's points, four
// points an entry; past the last entry the loop starts again.
float CurvatureEntry(uint32_t table, int32_t q) {
  const int32_t points = int32_t(CourseLine->loopCount);
  const int32_t entries = points > 0 ? (points + kPointsPerCurvature - 1) / kPointsPerCurvature : 1;
  q %= entries;
  if (q < 0) q += entries;
  return Load<float>(table + 4 * uint32_t(q));
}

// The course line's curvature at point k.
float CurvatureAt(uint32_t table, int32_t k, float zero, float factor) {
  if (table == 0) return zero;
  const int32_t q = k / kPointsPerCurvature;
  const float f = float(k - kPointsPerCurvature * q);
  const float c0 = CurvatureEntry(table, q), c1 = CurvatureEntry(table, q + 1);
  return Fused((c1 - c0) * f, factor, c0);
}

// The course position of (x, z) near point `start` (EvaluatePathFrame's
// second output).
float CoursePositionAt(uint32_t path, float x, float z, int32_t start) {
  GuestStackFrame frame;
  const uint32_t out = frame.Allocate(16);
  EvaluatePathFrame(path, x, z, start, out, out + 4);
  return Load<float>(out + 4);
}

// The heading difference folded back once at either wrap limit.
float FoldHeadingDifference(float r) {
  const RemoteCarConstants& k = *kRemoteCarConstants;
  if (r * float(k.headingDifferenceScale) > k.upperWrapLimit) r = float(double(k.upperReflection) - double(r));
  if (float(k.headingDifferenceScale) * r < k.lowerWrapLimit) r = float(double(k.lowerReflection) - double(r));
  return r;
}

// The moves of one sub-step from the predicted position along `d`, each
// stopped by the course's walls; returns nothing, leaves the position in
// the car.
void MoveAlongCourse(uint32_t car, const float d[3], float heading) {
  RaceCar& c = CarAt(car);
  const CarConstants& u = *kCarConstants;
  const float zero = u.zero, unit = u.unit;
  const float length = std::sqrt(Fused(d[0], d[0], Fused(d[2], d[2], d[1] * d[1])));
  int32_t m = TruncateToWord(Fused(length, kRemoteCarConstants->stepLengthFactor, unit));
  if (m <= 0) return;
  if (m > kMostRemoteMoves) {
    static OnceFlag said;
    if (said.First()) {
      if (auto* log = CoreLogger()) {
        log->warn("[cars] remote car course step: {} moves in one sub-step cut to {} (a record beyond the top speed)",
                  m, kMostRemoteMoves);
      }
    }
    m = kMostRemoteMoves;
  }
  const float share = unit / float(m);
  float e[3] = {share * d[0], share * d[1], share * d[2]};
  float p[3] = {c.targetPosition[0], c.targetPosition[1], c.targetPosition[2]};
  for (int32_t move = 0; move < m; ++move) {
    float fix[3];
    const bool met = remote_internal::MeetsWall(car, p, e, heading, zero, fix);
    for (int i = 0; i < 3; ++i) {
      if (!met) {
        p[i] = p[i] + e[i];
      } else {
        p[i] = fix[i] + (p[i] + e[i]);
        e[i] = fix[i] + e[i];
      }
      c.targetPosition[i] = p[i];
    }
  }
}

}  // namespace

bool remote_internal::MeetsWall(uint32_t car, const float p[3], const float e[3], float heading, float clear,
                                float fix[3]) {
  RaceCar& c = CarAt(car);
  GuestStackFrame frame;
  const uint32_t target = frame.Allocate(16), start = frame.Allocate(16), correction = frame.Allocate(16);
  const uint32_t scratch = frame.Allocate(48);
  for (uint32_t i = 0; i < 3; ++i) {
    Store<float>(target + 4 * i, p[i] + e[i]);
    Store<float>(start + 4 * i, p[i]);
    Store<float>(correction + 4 * i, clear);
  }
  const uint32_t list = VK8_CAR_FIELD(car, hitList);
  c.searchPathPoint = FindNearestPathPointInWindow(CourseLine.address(), c.searchPathPoint, p[0], p[2], 0);
  QueryCourseAreaMap(list, p[0], p[2], c.zoneIndex, uint32_t(int32_t(c.lineBits)) & 1);
  const int32_t r = SolveWallContact(list, target, start, heading, heading, correction, scratch, scratch + 16,
                                     scratch + 32);
  for (uint32_t i = 0; i < 3; ++i) fix[i] = Load<float>(correction + 4 * i);
  return r != 0;
}

void RemoteCarCourseStep(uint32_t car, int32_t frame) {
  RaceCar& c = CarAt(car);
  if (c.recordDecoded == 0) return;
  const CarConstants& u = *kCarConstants;
  const RemoteCarConstants& k = *kRemoteCarConstants;
  const float zero = u.zero, unit = u.unit;

  // 1, 2. The previous-position estimate and the course rules.
  for (int i = 0; i < 3; ++i) c.previousPositionEstimate[i] = float(c.position[i]) - float(c.velocity[i]);
  ResolveRemoteCarCourseContact(car, VK8_CAR_FIELD(car, tracker), VK8_CAR_FIELD(car, position),
                                VK8_CAR_FIELD(car, previousPositionEstimate), VK8_CAR_FIELD(car, velocity));

  // 3, 4. The record's age and the time since the last step.
  const int32_t age = int32_t(uint32_t(frame) - uint32_t(int32_t(c.remoteStamp)));
  c.remoteRecordAge = age;
  if (age > c.largestRecordAge) c.largestRecordAge = age;
  float t = float(int32_t(uint32_t(frame) - uint32_t(int32_t(c.remoteStepFrame))));
  if (frame < 0) t = zero;
  if (!(t >= zero)) t = zero;
  if (t > k.timeStepLimit) t = k.timeStepLimit;

  // 5. Without prediction the step ends here.
  if (kRemoteSmoothingSettings->predictionOn == 0) return;

  // 6 - 8. The surface vectors under the received and the motion-step positions.
  c.remoteStepByte = 0;
  c.remoteStepWord = 0;
  const uint32_t path = CourseLine.address();
  const int32_t line = int32_t(c.lineBits) & 1;
  CourseSurfaceQueryB(path, c.receivedPosition[0], c.receivedPosition[1], c.receivedPosition[2],
                      VK8_CAR_FIELD(car, receivedSurface), line);
  CourseSurfaceQueryB(path, c.smoothedPosition[0], c.smoothedPosition[1], c.smoothedPosition[2],
                      VK8_CAR_FIELD(car, smoothedSurface), line);
  c.remoteStepFrame = frame;
  if (!(t >= zero)) t = zero;

  // 9. One to three sub-steps.
  int32_t n = TruncateToWord(t + unit) / kSubStepDivisor;
  n = n < 1 ? 1 : (n > kMostSubSteps ? kMostSubSteps : n);
  float h = t / float(n);

  // 10, 11. The course point nearest the predicted position, its course
  // position and heading.
  const float x = c.targetPosition[0], y = c.targetPosition[1], z = c.targetPosition[2];
  const int32_t centre = TruncateToWord(c.tracker.courseDistance);
  const int32_t first = int32_t(uint32_t(centre) - kSearchWindow), last = int32_t(uint32_t(centre) + kSearchWindow);
  const int32_t i = Load<int32_t>(c.zoneRecord) > 0 ? FindNearestPathPoint(path, x, z, y, first, last)
                                                      : FindNearestPathPointSq(path, x, z, first, last);
  const float s0 = CoursePositionAt(path, x, z, i);
  c.nearestPathPoint = i;
  c.searchPathPoint = i;
  float heading = GetPathPointHeading(path, i);
  c.courseTurn = zero;

  // 12, 13. The step counter; whether the velocity leads backward.
  *RemoteCourseStepCounter = uint32_t(*RemoteCourseStepCounter) + 1;
  {
    const float x1 = float(c.receivedVelocity[0]) + x, z1 = float(c.receivedVelocity[2]) + z;
    const int32_t i1 = FindNearestPathPointInWindow(path, c.searchPathPoint, x1, z1, 0);
    const float s1 = CoursePositionAt(path, x1, z1, i1);
    c.backwardFlag = s1 - s0 < zero ? 1 : 0;
  }

  // 14. The sub-steps.
  const uint32_t table = c.curvatureTable;
  for (int32_t step = 0; step < n; ++step) {
    const float vx = c.receivedVelocity[0], vz = c.receivedVelocity[2];
    const int32_t ahead = FindNearestPathPointInWindow(path, c.searchPathPoint, h * vx + float(c.targetPosition[0]),
                                                       h * vz + float(c.targetPosition[2]), 0);
    c.searchPathPoint = TruncateToWord(float(ahead));
    const float heading1 = GetPathPointHeading(path, ahead);
    const float kappa = CurvatureAt(table, ahead, zero, k.curvatureFactor);
    const float vy = c.receivedVelocity[1];
    const float v = std::sqrt(Fused(vz, vz, Fused(vx, vx, vy * vy)));
    float turn = (v * kappa) * h;
    if (c.backwardFlag != 0) turn = -turn;
    c.courseTurn = float(c.courseTurn) + turn;
    const float r = FoldHeadingDifference(heading1 - heading);
    const float alpha = Fused(r, k.directionGain, turn);
    RotateVector2D(std::bit_cast<uint32_t>(WrapAngleValue(alpha)), VK8_CAR_FIELD(car, receivedVelocity[2]),
                   VK8_CAR_FIELD(car, receivedVelocity[0]));
    heading = alpha + heading1;
    const float d[3] = {float(c.receivedVelocity[0]) * h, float(c.receivedVelocity[1]) * h,
                        float(c.receivedVelocity[2]) * h};
    MoveAlongCourse(car, d, heading);
    if (h == zero) h = k.fallbackSubStepTime;
  }

  // 15. The orientation turned by the course's turn about the heading axis.
  GuestStackFrame stack;
  const uint32_t angles = stack.Allocate(16);
  const uint32_t orientation = VK8_CAR_FIELD(car, targetOrientation);
  QuaternionToEulerAngles(angles, orientation, kRemoteAngleOrder);
  Store<float>(angles + 4, Load<float>(angles + 4) + float(c.courseTurn));
  WrapAngle(angles + 4);
  EulerAnglesToQuaternion(orientation, angles);
}

void ReduceAngle(uint32_t angle) {
  const RemoteCarConstants& k = *kRemoteCarConstants;
  float x = Load<float>(angle);
  const double product = double(x) * double(k.inversePeriod);
  int32_t whole;
  if (!(product >= -2147483648.0)) {
    whole = INT32_MIN;  // also not a number
  } else if (product >= 2147483647.0) {
    whole = INT32_MAX;
  } else {
    whole = int32_t(product);
  }
  x = float(std::fma(-double(whole), double(k.period), double(x)));
  Store<float>(angle, x);
  const double upper = k.upperBound, lower = k.lowerBound, step = k.step;
  for (int i = 0; i < 10 && double(x) >= upper; ++i) {
    x = float(double(x) - step);
    Store<float>(angle, x);
  }
  for (int i = 0; i < 10 && double(x) <= lower; ++i) {
    x = float(double(x) + step);
    Store<float>(angle, x);
  }
}

float ReduceAngleValue(float angle) {
  GuestStackFrame stack;
  const uint32_t a = stack.Allocate(16);
  Store<float>(a, angle);
  ReduceAngle(a);
  return Load<float>(a);
}

float PowFixedExponent(float x) {
  const RemoteCarConstants& k = *kRemoteCarConstants;
  const float low = k.smoothingLowerBound, unit = k.smoothingUpperBound;
  if (!(x > low)) return low;
  // x = m 2^e with m in [0.5, 1), from the bits.
  const uint32_t bits = std::bit_cast<uint32_t>(x);
  const int32_t e = int32_t((bits >> 23) & 0xFF) - 126;
  const float m = std::bit_cast<float>((bits & 0x807FFFFFu) | (126u << 23));
  // ln x = e ln 2 + 2 atanh R, R = (m - 1) / (m + 1), by two terms.
  const float r = (m - unit) / (m + unit);
  const float lambda = float(e) * float(k.logTwo) + (r + r * r * r * float(k.seriesConstant)) * float(k.seriesScale);
  const float v = float(k.powExponent) * lambda;
  // e^v = 2^n e^phi, e^phi by its Pade form.
  const float rounding = v >= low ? float(k.roundUp) : float(k.roundDown);
  const int32_t n = TruncateToWord(v * float(k.inverseLogTwo) + rounding);
  const float phi = v - float(n) * float(k.logTwo);
  const float p = phi * float(k.padeA), q = phi * phi + float(k.padeB);
  const float g = (q + p) / (q - p);
  return std::bit_cast<float>(std::bit_cast<uint32_t>(g) + (uint32_t(n) << 23));
}

void WriteRemoteCarConstants() {
  RemoteCarConstants& k = *kRemoteCarConstants;
  constexpr double kPi = 3.14159265358979323846;
  // Half a second of prediction at most; a sub-step of no time is followed
  // by sub-steps of a frame.
  k.timeStepLimit = 30.0f;
  k.fallbackSubStepTime = 1.0f;
  // One move per half world unit (2048 grid units).
  k.stepLengthFactor = 1.0f / 2048.0f;
  k.curvatureFactor = 0.25f;  // a table entry spans four points
  k.directionGain = 1.0f;
  k.headingDifferenceScale = 1.0f;
  k.upperWrapLimit = float(kPi);
  k.lowerWrapLimit = float(-kPi);
  k.upperReflection = 2 * kPi;
  k.lowerReflection = -2 * kPi;
  k.baseConstant = 0.0f;
  k.zSubstitute = 1.0f / 4096.0f;
  // A world unit a frame (4096 grid units): faster, the heading is the
  // orientation's rather than the direction of travel.
  k.speedLimit = 4096.0f;
  k.groundClearance = 2048.0f;    // half a world unit above the surface
  k.airScale = 1.0f / 8192.0f;    // full air two world units up
  k.airCeiling = 1.0f;
  k.tiltLimit = 0.6f;             // about 35 degrees
  k.lowerLimitScale = 1.0f;
  k.upperLimitScale = 1.0f;
  k.inversePeriod = 1.0 / (2 * kPi);
  k.period = 2 * kPi;
  k.upperBound = kPi;
  k.lowerBound = -kPi;
  k.step = 2 * kPi;
  // The decoder undoes the packer's stand-ins (networked_car.cpp): a
  // velocity field is 32768 + 128 v, the vertical one 2048 + 64 v, an angle
  // field 32768 / pi a radian, the level byte 255 for one. The received
  // velocity is in course units a step on every axis, the unit the
  // prediction and the smoothing move the car by and in which they weigh
  // its length (kRemoteToPublishedVelocity), so each field is scaled by
  // that unit's ratio over the packer's scale.
  k.velocityBias = 32768.0f;
  k.decodeVelocityScale = 1.0f / kRemoteToPublishedVelocity / 128.0f;
  k.verticalVelocityBias = 2048.0f;
  k.decodeVerticalVelocityScale = 1.0f / kRemoteToPublishedVelocity / 64.0f;
  k.angleQuantum = 3.14159265f / 32768.0f;
  k.horizontalSpinFactor = 1.0f;
  k.decodeByteScale = 1.0f / 255.0f;
  k.smoothingUpperBound = 1.0f;
  k.smoothingLowerBound = 0.0f;
  // The smoothing pulls a tenth of the position error and of the heading
  // error in a frame, and a third of the heading-rate error.
  k.positionGain = 0.1f;
  k.headingGain = 0.1f;
  k.headingRateGain = 0.3f;
  k.subStepDensity = 1.0f / 2048.0f;  // a sub-step per half world unit
  // A square root's role (the exponent is the image's), with the exact
  // series and Pade constants: ln m = 2 (R + R^3 / 3), e^phi = (12 + 6 phi
  // + phi^2) / (12 - 6 phi + phi^2), rounding to the nearest power of two.
  k.powExponent = 0.5f;
  k.logTwo = 0.693147182f;
  k.inverseLogTwo = 1.44269502f;
  k.seriesConstant = 1.0f / 3.0f;
  k.seriesScale = 2.0f;
  k.roundUp = 0.5f;
  k.roundDown = -0.5f;
  k.padeA = 6.0f;
  k.padeB = 12.0f;
  // The wheel step: a drift beyond a quarter turn is driving backwards and
  // is folded about a half turn; the frame's travel (grid units) to a
  // rolling speed in world units a second; the shown steering follows the
  // drift angle wholly after 3 s without a record and moves at most 0.05
  // radians a frame, within the lock base; the power unit's speeds in world
  // units a second.
  k.wheelZSubstitute = 1.0f / 4096.0f;
  k.foldThreshold = kPi / 2;
  k.foldBase = kPi;
  k.wheelSpinFactorA = 60.0f;
  k.wheelSpinFactorB = 1.0f / 4096.0f;
  k.ageFactor = 1.0f / 180.0f;
  k.steeringStepLimit = 0.05f;
  k.lockFactorA = 1.0f;
  k.lockFactorB = 1.0f;
  k.driveFactor = 60.0f / 4096.0f;
}

}  // namespace game
