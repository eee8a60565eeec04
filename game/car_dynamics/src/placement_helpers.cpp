// The helpers of the start placement that bring the body's course state into
// line with the car's motion state: the body on its course point, the
// course progress, the course alignment (also run on its own during the
// race) and the view record for the cameras.

#include <cmath>

#include <spdlog/spdlog.h>

#include "car_internal.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/derived_state.h"
#include "game/course/path_object.h"
#include "game/math/math.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"

namespace game {

using namespace car_internal;

void PlaceCarBodyOnCourse(uint32_t car) {
  RaceCar& c = CarAt(car);
  CarBody& body = c.body;
  const float bs = Constants().bodyScale;
  const int32_t n = TruncateToWord(c.tracker.courseDistance);
  const float x = bs * float(c.position[0]);
  float y = bs * -float(c.position[1]);
  const float z = bs * -float(c.position[2]);
  body.courseIndex = n;
  y = y + float(body.referencePoint[1]);
  body.position[0] = x;
  body.position[1] = y;
  body.position[2] = z;
  body.angles.angle[1] = WrapAngleValue(c.tracker.heading);
}

void InitCarCourseProgress(uint32_t car) {
  RaceCar& c = CarAt(car);
  CarBody& body = c.body;
  const float cs = Constants().courseScale;
  const uint32_t path = CourseLine.address();
  // Without a course loop the count has no point to step to: the car keeps
  // the progress it has.
  const int32_t loop = CourseLine->loopCount;
  if (loop <= 0) {
    if (auto* log = CoreLogger()) {
      log->error("[car] car at {:#010x}: the course loop length is {}; its course progress is not set", car, loop);
    }
    return;
  }
  GuestStackFrame stack;
  const uint32_t lateral = stack.Allocate(8);
  EvaluatePathFrame(path, cs * float(body.position[0]), cs * -float(body.position[2]), body.courseIndex, lateral,
                    lateral + 4);
  const int32_t point = WrapPathPointIndex(path, TruncateToWord(Load<float>(lateral + 4)));
  body.courseIndex = point;
  body.previousCourseIndex = point;
  // 102 a point from point 0 up to the body's point, which the wrap keeps
  // inside the loop.
  uint32_t count = uint32_t(kProgressPerPoint) * (uint32_t(point) + 1);
  if (c.tracker.laps < 0) count -= uint32_t(kProgressPerPoint) * uint32_t(loop);
  body.progress = int32_t(count);
  body.progressReference = int32_t(count);
  body.distance = 0;
  AlignCarToCourse(car);
}

void StoreCarCourseFractions(uint32_t car) {
  RaceCar& c = CarAt(car);
  CarBody& body = c.body;
  const CarConstants& k = Constants();
  body.value15C = k.zero;
  body.lateralFraction = k.zero;
  const float position = c.tracker.courseDistance;
  const float f = position - float(TruncateToWord(position));
  body.pointFraction = f;
  const float g = f * float(k.courseLengthScale);
  body.fractionScaled = g;
  body.fractionScaledCopy = g;
  body.lateralScaled = float(c.tracker.lateral) * float(k.courseLengthScale);
  body.previousProgressLessFraction = body.progressLessFraction;
  body.progressLessFraction =
      int32_t(uint32_t(int32_t(body.progress)) - uint32_t(TruncateToWord(g * float(k.progressScale))));
  body.pointCount = TruncateToWord(float(k.pointCountScale) * position);
  body.courseSpeed = float(k.courseSpeedScale) * (position - float(c.tracker.startDistance));
}

void AlignCarToCourse(uint32_t car) {
  RaceCar& c = CarAt(car);
  CarBody& body = c.body;
  const CarConstants& k = Constants();
  const float zero = k.zero, unit = k.unit;

  // 1. The course frame from the body's course normal.
  const float nx = body.surfaceNormal[0], ny = body.surfaceNormal[1], nz = body.surfaceNormal[2];
  const float a = WrapAngleValue(-ArcTan2(nz, -ny));
  const float b = WrapAngleValue(ArcTan2(nx, std::sqrt(Fused(nz, nz, ny * ny))));
  SetIdentity(body.courseFrame, zero, unit);
  const uint32_t frame = VK8_CAR_FIELD(car, body.courseFrame);
  RotateMatrixInPlane(frame, b, 0, 1);
  RotateMatrixInPlane(frame, a, 1, 2);

  // 2. Pair contacts and the drive contact.
  const WheelRecord* w = c.wheelsA.wheels;
  body.frontPairContact = 0;
  body.rearPairContact = 0;
  body.driveContact = 0;
  body.frontPairContact = int16_t(uint32_t(int32_t(w[0].contact)) & uint32_t(int32_t(w[1].contact)));
  body.rearPairContact = int16_t(uint32_t(int32_t(w[2].contact)) & uint32_t(int32_t(w[3].contact)));
  const int32_t drive = DriveFlagsOf(c);
  if ((drive & 1) != 0 && body.rearPairContact != 0) body.driveContact = 1;
  if ((drive & 2) != 0 && body.frontPairContact != 0) body.driveContact = 1;

  // 3 - 7. Course fractions, progress and speed.
  StoreCarCourseFractions(car);

  // 8. The lateral fraction on the road, from the edge width of the side.
  const int32_t n = TruncateToWord(c.tracker.courseDistance);
  const float l = c.tracker.lateral;
  GuestStackFrame stack;
  const uint32_t widths = stack.Allocate(8);
  GetPathPointAttributes(CourseLine.address(), n, widths, widths + 2);
  const int16_t width = l >= zero ? Load<int16_t>(widths + 2) : Load<int16_t>(widths);
  const float d = Fused(float(width), k.roadWidthScale, -float(k.edgeMargin));
  const float lower = k.lowerLateralBound;
  const float r = d > zero ? l / d : (l >= zero ? unit : lower);
  body.lateralFraction = r;
  if (!(float(body.lateralFraction) > lower)) body.lateralFraction = lower;
  if (!(float(body.lateralFraction) < unit)) body.lateralFraction = unit;
}

void ForwardCourseAlignment(uint32_t car) { AlignCarToCourse(car); }

void FillCarViewRecord(uint32_t car) {
  RaceCar& c = CarAt(car);
  const CarBody& body = c.body;
  CarViewRecord& v = c.view;
  const CarConstants& k = Constants();
  FillSharedViewFields(car);
  const float steer = c.drivetrain.steerFraction;
  v.steerFraction = float(body.steerAngle) < float(k.zero) ? -steer : steer;
  const float ux = body.groundVelocity[0], uy = body.groundVelocity[1], uz = body.groundVelocity[2];
  const float speed = std::sqrt(Fused(uz, uz, Fused(ux, ux, uy * uy)));
  for (auto& s : v.groundSpeed) s = speed;
  v.driftAngle = body.driftAngle;
  v.level = k.zero;
  if (v.jumpPhase == 0 && (int64_t(int32_t(c.pulseState)) + 1) / 2 == 1) {
    v.level = Fused(float(int32_t(c.pulseKind)), k.levelScale, k.halfFactor);
  }
}

}  // namespace game
