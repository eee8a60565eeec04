// The start placement of a car on the course (its helpers:
// placement_helpers.cpp).

#include <cmath>

#include "car_internal.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/course/course_tracker.h"
#include "game/course/path_object.h"
#include "game/math/math.h"
#include "game/support/stack_frame.h"

namespace game {

using namespace car_internal;

namespace {

struct Wheel {
  float lateral, height, axle;
};

// The pulse table, level values and geometry block of the CarSpec, with their
// scalings.
void CopySpecTables(RaceCar& c, const CarSpec& s, const CarConstants& k) {
  c.specPulse = s.pulse;
  CarPulseTable& p = c.specPulse;
  for (be<float>* v : {&p.bandUpper, &p.bandLower, &p.bandMiddle, &p.levelValueD}) *v *= float(k.drivetrainScale);
  c.specGeometry = s.geometry;
  CarGeometryBlock& g = c.specGeometry;
  for (be<float>* v : {&g.frontSpringRate, &g.rearSpringRate}) *v *= float(k.springScale);
  for (be<float>* v : {&g.frontTravel, &g.rearTravel, &g.frontWheelHeightAddition, &g.rearWheelHeightAddition}) {
    *v *= float(k.bodyScale);
  }
  c.bodyHeight = s.geometry.bodyHeight;
}

}  // namespace

void PlaceCarOnCourse(uint32_t car) {
  RaceCar& c = CarAt(car);
  CarBody& body = c.body;
  const CarConstants& k = Constants();
  const float zero = k.zero, unit = k.unit, bs = k.bodyScale, cs = k.courseScale;
  GuestStackFrame stack;

  // 1. The contact shape again from the stored geometry record.
  SetCarCourseB(car);

  // 2, 3. The CarSpec's tables into the car.
  const CarSpec& spec = SpecOf(c);
  CopySpecTables(c, spec, k);
  c.valueFC8 = zero;
  c.valueFCC = float(spec.geometry.bodyHeight) * float(k.heightFactorFCC);
  c.valueFD0 = k.valueFD0;

  // 4. The drive-side height.
  c.powerUnit.driveSideHeight = (DriveFlagsOf(c) & 1) != 0 ? c.rearModelMountHeight : c.frontModelMountHeight;

  // 5. Wheel geometry.
  const float wheelbase = c.wheelbase;
  const float fh = Fused(c.frontModelMountHeight, cs, c.specGeometry.frontMountAddition);
  const float rh = Fused(c.rearModelMountHeight, cs, c.specGeometry.rearMountAddition);
  const float ft = float(c.specGeometry.frontTrack) + float(c.frontTrackAddition);
  const float rt = float(c.specGeometry.rearTrack) + float(c.rearTrackAddition);
  const float fa = float(k.axleFraction) * float(c.specGeometry.axleFraction) * wheelbase;
  const float ra = fa + wheelbase;
  const float half = k.halfFactor, side = k.sideFactor;
  const Wheel wheels[4] = {{ft * half, fh, fa}, {ft * side, fh, fa}, {rt * half, rh, ra}, {rt * side, rh, ra}};
  c.frontHalfTrack = ft * half;
  c.rearHalfTrack = rt * half;
  c.frontMountHeight = fh;
  c.rearMountHeight = rh;
  c.frontAxle = fa;
  c.rearAxle = ra;
  const uint32_t laterals = stack.Allocate(16), axles = stack.Allocate(16);
  for (uint32_t i = 0; i < 4; ++i) {
    const Wheel& w = wheels[i];
    for (auto* p : {&c.wheelPositions[i], &c.wheelPositionsB[i]}) {
      (*p)[0] = w.lateral;
      (*p)[1] = w.height;
      (*p)[2] = w.axle;
    }
    ResetAngleTriple(VK8_CAR_FIELD(car, wheelAngles) + 16 * i);
    ResetAngleTriple(VK8_CAR_FIELD(car, wheelAnglesB) + 16 * i);
    Store<float>(laterals + 4 * i, w.lateral);
    Store<float>(axles + 4 * i, w.axle);
  }

  // 6. The start point on the course line.
  const uint32_t path = CourseLine.address();
  const float start = WrapPathPosition(path, c.startDistance);
  const float heading = GetPathPointHeading(path, TruncateToWord(start));
  const uint32_t point = stack.Allocate(16);
  InterpolatePathValue(path, c.startLateral, start, point, point + 4, point + 8, c.lineBits & 1);
  for (uint32_t i = 0; i < 3; ++i) c.position[i] = Load<float>(point + 4 * i);

  // 7. The tracker there, with its corners at the wheels, updated once.
  const uint32_t tracker = TrackerOf(car);
  CourseTrackerResetOnLine(tracker, c.position[0], c.position[1], c.position[2], heading, laterals, axles, start,
                           c.startLaps);
  c.tracker.lookupVariant = Load<int32_t>(c.zoneRecord) != 0 ? 1 : 0;
  UpdateCourseTracker(tracker);

  // 8, 9. Display offset and the body reference point R.
  c.displayOffset[0] = zero;
  c.displayOffset[1] = zero;
  c.displayOffset[2] = Fused(wheelbase, half, -ra);
  const float rx = zero;
  const float ry = -(float(c.specGeometry.referenceHeightRatio) * float(c.specGeometry.bodyHeight) * bs);
  const float rz = k.referenceDepth;
  body.referencePoint[0] = rx;
  body.referencePoint[1] = ry;
  body.referencePoint[2] = rz;

  // 10, 11. Wheel mounts: each axle's two wheels change places in the set.
  static constexpr int kMountOf[4] = {1, 0, 3, 2};
  const uint32_t shape = c.geometry + offsetof(CarGeometryRecord, secondShape) + offsetof(CarContactShape, corners);
  for (int n = 0; n < 4; ++n) {
    const bool front = n < 2;
    const Wheel& p = wheels[kMountOf[n]];
    WheelRecord& w = c.wheelsA.wheels[n];
    const float travel = front ? c.specGeometry.frontTravel : c.specGeometry.rearTravel;
    w.mount[0] = p.lateral * bs;
    w.mount[1] = -((Fused(travel, cs, p.height) + float(k.mountOffset)) * bs);
    w.mount[2] = -p.axle * bs;
  }
  for (int n = 0; n < 4; ++n) {
    const bool front = n < 2;
    WheelRecord& w = c.wheelsA.wheels[n];
    w.mount[1] = float(w.mount[1]) - ry;
    const float full = front ? float(c.specGeometry.frontSpringRate) + float(c.specGeometry.frontTravel)
                             : float(c.specGeometry.rearSpringRate) + float(c.specGeometry.rearTravel);
    w.fullTravel = full;
    w.travel = full;
    w.radius = front ? float(c.frontModelMountHeight) + float(c.specGeometry.frontWheelHeightAddition)
                     : float(c.rearModelMountHeight) + float(c.specGeometry.rearWheelHeightAddition);
    w.lever[1] = -ry;
    w.lever[0] = w.mount[0];
    w.lever[2] = w.mount[2];
    if (std::fabs(float(w.mount[0])) < float(k.lateralMinimum)) {
      w.lever[0] = float(w.mount[0]) >= zero ? unit : float(k.negativeUnit);
    }
    const float gx = Load<float>(shape + 8 * uint32_t(n)), gz = Load<float>(shape + 8 * uint32_t(n) + 4);
    body.wheelVectors[n][0] = Fused(gx, bs, -rx);
    body.wheelVectors[n][1] = float(w.mount[1]) - ry;
    body.wheelVectors[n][2] = Fused(gz, bs, -rz);
  }
  WheelRecord* const wr = c.wheelsA.wheels;

  // 12. The mean mount height, clamped.
  const float h = (((float(wr[0].mount[1]) + float(wr[1].mount[1])) + float(wr[2].mount[1])) + float(wr[3].mount[1])) *
                  float(k.heightAverageFactor);
  const float b = (float(c.specGeometry.frontTravel) + float(c.specGeometry.rearTravel)) * float(k.heightClampFactor);
  c.meanMountHeight = std::fabs(h) > b ? (h >= zero ? b : -b) : h;

  // 13. Static spring deflection from the mass and the axle depths.
  const float m = body.mass;
  const float zf = wr[0].mount[2], zr = wr[2].mount[2];
  const float span = zr - zf;
  wr[0].springRate = float(k.loadFactor) * (m * zr / span) / float(c.specGeometry.frontSpringRate);
  wr[2].springRate = float(k.loadFactor) * (m * -zf / span) / float(c.specGeometry.rearSpringRate);
  wr[1].springRate = wr[0].springRate;
  wr[3].springRate = wr[2].springRate;

  // 14. Wheel height values (records 0 and 1, 2 and 3 change places).
  StoreWheelHeights(c);

  // 15. The inertia of a box of the body's length, width and height.
  const float ia = float(c.specGeometry.bodyLength) * bs, ib = float(c.specGeometry.bodyWidth) * bs, ic = float(c.specGeometry.bodyHeight) * bs;
  const float mi = m * float(k.inertiaFactor);
  const float i0 = mi * Fused(ia, ia, ic * ic), i1 = mi * Fused(ia, ia, ib * ib), i2 = mi * Fused(ib, ib, ic * ic);
  body.inertia[0] = i0;
  body.inertia[1] = i1;
  body.inertia[2] = i2;
  body.inertiaRatios[0] = (i1 - i2) / i0;
  body.inertiaRatios[1] = (i2 - i0) / i1;
  body.inertiaRatios[2] = (i0 - i1) / i2;

  // 16. Body angles, then the body at the car's course point.
  for (int i = 0; i < 3; ++i) body.angles.angle[i] = WrapAngleValue(zero);
  body.angles.order = 4;
  PlaceCarBodyOnCourse(car);

  // 17. Pitch and roll from the tracker's surface normal.
  const float nx = c.tracker.normal[0], ny = -float(c.tracker.normal[1]), nz = -float(c.tracker.normal[2]);
  body.surfaceNormal[0] = nx;
  body.surfaceNormal[1] = ny;
  body.surfaceNormal[2] = nz;
  const float p = WrapAngleValue(-ArcTan2(nz, -ny));
  body.angles.angle[0] = WrapAngleValue(-p);
  const float r = WrapAngleValue(ArcTan2(nx, std::sqrt(Fused(nz, nz, ny * ny))));
  body.angles.angle[2] = WrapAngleValue(-r);

  // 18. The body's matrices; its orientation rows from the angles.
  for (RowMatrix3* matrix : {&body.matrixA, &body.courseFrame, &body.tiltMatrix, &body.matrixD, &body.matrixE}) {
    SetIdentity(*matrix, zero, unit);
  }
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 3; ++col) body.frame[row][col] = row == col ? unit : zero;
  }
  const uint32_t rows = stack.Allocate(48);
  const float angles[3] = {body.angles.angle[0], body.angles.angle[1], body.angles.angle[2]};
  car_internal::BuildOrientationRows(rows, angles);
  const uint32_t frame = VK8_CAR_FIELD(car, body.frame);
  for (uint32_t word = 0; word < 48; word += 4) Store<uint32_t>(frame + word, Load<uint32_t>(rows + word));

  // 19. The pose derived back from the body.
  for (int i = 0; i < 3; ++i) body.frame[3][i] = body.position[i];
  for (uint32_t row = 0; row < 3; ++row) {
    const float m0 = Load<float>(rows + 16 * row), m1 = Load<float>(rows + 16 * row + 4);
    const float m2 = Load<float>(rows + 16 * row + 8);
    const float up = Fused(m0 + m2, zero, m1);
    body.upAxis[row] = up;
    body.upScaled[row] = up * float(k.upOffset);
  }
  StoreCoursePose(car);
  c.headingCopy = body.angles.angle[1];

  // 20. The class's course-contact solve, the course progress, the set's words.
  // The solve sweeps the move from the body's last pose; a car just reset
  // has none (its last pose is the world origin, and the sweep from there
  // would meet every wall on the way and push the car off its start). The
  // start pose stands as the last one, so the solve only settles the
  // outline out of the walls around the start.
  for (int i = 0; i < 3; ++i) body.previousPosition[i] = body.position[i];
  body.secondAngles = body.angles;
  CallGuest(VirtualRoutine(car, CarSlotIndex(kCarSlotCourseContact)), car);
  InitCarCourseProgress(car);
  c.courseHeightTerm = zero;
  body.value2FC = zero;
  c.wheelsA.word524 = 0;
  c.wheelsA.driveLayout = DriveFlagsOf(c);

  // 21. Pulse rises, peak margins and start levels.
  for (int j = 0; j < 3; ++j) {
    const float v = c.specPulse.pulsePeaks[j];
    c.inversePeakMargins[j] = unit / (v - unit);
    c.pulseRise[j] = (v - float(c.specPulse.pulseStart)) / float(int32_t(c.specPulse.pulsePhase1Length));
  }
  c.startLevel = c.specPulse.startLevelBase;
  c.startLevelB = c.specPulse.startLevelBase;
  c.inverseBandLow = unit / (float(c.specPulse.bandMiddle) - float(c.specPulse.bandLower));
  c.inverseBandHigh = unit / (float(c.specPulse.bandUpper) - float(c.specPulse.bandMiddle));

  // 22. Start-flag overrides of the start level.
  const int32_t flags = c.startFlags;
  if ((flags & 2) != 0) {
    const float base = c.specPulse.startLevelBase;
    const float level = base > float(k.minimumStartLevel) ? base : float(k.minimumStartLevel);
    c.startLevel = level;
    c.startLevelB = level;
  }
  if ((flags & 4) != 0) {
    c.startLevel = k.fixedStartLevel;
    c.startLevelB = k.fixedStartLevel;
  }

  // 23. The view record; the first car placed seeds the remote history.
  FillCarViewRecord(car);
  if (*CarSeedFlag != 0) {
    for (int i = 0; i < 3; ++i) {
      c.targetPosition[i] = c.position[i];
      c.smoothedPosition[i] = c.position[i];
      c.receivedVelocity[i] = c.velocity[i];
      c.smoothedVelocity[i] = c.velocity[i];
    }
  }
  *CarSeedFlag = 0;
}

}  // namespace game
