// The car state publication: after its physics a car turns its internal
// state into the values the rest of the game reads.

#include "car_internal.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/math/math.h"
#include "game/support/stack_frame.h"

namespace game {

using namespace car_internal;

namespace {

// The hold flag rises on the call after this many calls of a held body.
constexpr int32_t kHoldCalls = 300;
// The contact count from which the contact flag may rise.
constexpr int32_t kContactFlagWheels = 2;

// (x, -y, -z), each times the scale.
void StoreCourseVector(be<float> (&out)[3], const be<float> (&in)[3], float scale) {
  out[0] = float(in[0]) * scale;
  out[1] = -float(in[1]) * scale;
  out[2] = -float(in[2]) * scale;
}

}  // namespace

namespace car_internal {

void StoreCoursePose(uint32_t car) {
  RaceCar& c = CarAt(car);
  const CarBody& body = c.body;
  const float cs = Constants().courseScale;
  c.position[0] = (float(body.position[0]) - float(body.referencePoint[0])) * cs;
  c.position[1] = -(float(body.position[1]) - float(body.referencePoint[1])) * cs;
  c.position[2] = -(float(body.position[2]) - float(body.referencePoint[2])) * cs;
  GuestStackFrame stack;
  const uint32_t angles = stack.Allocate(16);
  EulerAngles& e = *GuestRef<EulerAngles>(angles);
  e.angle[0] = WrapAngleValue(-float(body.angles.angle[0]));
  e.angle[1] = body.angles.angle[1];
  e.angle[2] = body.angles.angle[2];
  e.order = kCarAngleOrder;
  EulerAnglesToQuaternion(VK8_CAR_FIELD(car, orientation), angles);
}

void StoreWheelHeights(RaceCar& c) {
  static constexpr int kHeightOf[4] = {1, 0, 3, 2};
  const float factor = Constants().heightFactor;
  const WheelRecord* w = c.wheelsA.wheels;
  for (int n = 0; n < 4; ++n) c.wheelHeights[kHeightOf[n]] = factor * (float(w[n].mount[1]) + float(w[n].travel));
}

}  // namespace car_internal

void PublishCarState(uint32_t car) {
  RaceCar& c = CarAt(car);
  const CarBody& body = c.body;
  const PowerUnit& p = c.powerUnit;
  const CarConstants& k = Constants();
  const float zero = k.zero, one = k.unit;
  const WheelRecord* wheels = c.wheelsA.wheels;

  // 1, 2. Control levels, engine and gear.
  const uint32_t control = c.control;
  const float notch = float(int32_t((control >> kControlNotchShift) & 7u));
  const float level = float(int32_t((control >> kControlLevelShift) & 7u));
  c.publishedValue = float(c.startRecordValue) * float(c.wheelsA.steerAngle);
  c.publishedEngineMultiple = p.engineSpeedMultiple;
  c.engineSpeedMultipleB = p.engineSpeedMultiple;
  c.engineSpeedMultiple = p.engineSpeedMultiple;
  const int32_t gear = int32_t(uint32_t(int32_t(p.gear)) + 1);
  c.publishedGear = gear;
  c.gearDisplayB = gear;
  c.gearDisplay = gear;
  c.loadLevelCopy = p.loadLevel;
  c.shiftPointCopy = p.shiftPointFlag;
  c.clutchCopy = p.clutch;
  c.controlLevels[0] = notch * float(k.controlScale);
  c.controlLevels[1] = level * float(k.controlScale);
  c.backwardFlagCopy = int32_t(int16_t(body.backwardFlag));

  // 3. Pulse progress, from the inverse peak margin of the running kind.
  const int32_t kind = c.pulseKind;
  float progress = zero;
  if (kind > 0) {
    const float margin = Load<float>(VK8_CAR_FIELD(car, inverseBandHigh) + 4 * uint32_t(kind));
    progress = (float(c.pulseValue) - one) * margin;
  }
  c.pulseProgress = progress < one ? progress : one;

  // 4 - 7. Over-run event, scaled forward velocity, wheel contact values.
  c.overRevCopy = p.overRevFlag;
  c.scaledForward = float(body.localVelocity[2]) * (float(c.linearStep) / float(c.rearModelMountHeight));
  for (int n = 0; n < 4; ++n) {
    const bool touching = wheels[n].contact != 0;
    const float value = touching ? float(c.contactValue) : zero;
    c.wheelContact[n] = value;
    c.wheelContactB[n] = value;
  }
  c.contactFlag = body.contactCount >= kContactFlagWheels && float(c.contactValue) > float(k.contactThreshold) ? 1 : 0;
  for (int n = 0; n < 4; ++n) {
    c.springFractions[n] =
        wheels[n].contact != 0 ? one - float(wheels[n].travel) / float(wheels[n].fullTravel) : zero;
  }

  // 8. Level copies and the bounded level margin.
  c.levelCopies[1] = c.levelValues[1];
  c.levelCopies[2] = c.levelValues[2];
  c.levelCopies[0] = c.levelValues[0];
  const float below = float(k.fixedStartLevel) - float(c.startLevelB);
  const float margin = below > zero ? below : zero;
  const float bound = float(c.marginBounds[0]) + float(c.marginBounds[1]);
  c.levelMargin = margin < bound ? margin : bound;

  // 9 - 11. Outside the pre-start mode: the rear count, the pulse copies and
  // the hold count and flag.
  if (c.mode != kCarModePreStart) {
    float rear = zero;
    for (int n = 2; n < 4; ++n) {
      if (float(wheels[n].travel) <= zero && wheels[n].contact != 0) rear = rear + float(k.halfFactor);
    }
    c.rearCount = rear;
    if (c.pulseCopyHold == 0) {
      c.pulseStateCopy = c.pulseState;
      c.pulseRequest = c.pulseKind;
    }
    if (body.holdWord == 1) {
      const int32_t count = int32_t(uint32_t(int32_t(c.holdCount)) + 1);
      c.holdCount = count;
      if (body.drive.lineMode == 0 && count > kHoldCalls) c.holdFlag = 1;
    } else {
      c.holdFlag = 0;
      c.holdCount = 0;
    }
  }

  // 12, 13. The pose and the body vectors in the course frame.
  StoreCoursePose(car);
  StoreCourseVector(c.velocity, c.scaledVelocity, k.velocityScale);
  c.headingCopy = body.angles.angle[1];
  StoreCourseVector(c.spin, c.scaledSpin, k.turnScale);
  StoreCourseVector(c.vectorC, c.vectors16D0[1], one);
  StoreCourseVector(c.vectorD, c.vectors16D0[0], one);
  c.scaledSpeed = float(body.speed) * float(k.velocityScale);

  // 14 - 16. Wheel heights, the height above the tracker, the view record.
  StoreWheelHeights(c);
  const float height = float(c.position[1]) - float(c.tracker.height);
  c.heightAboveTracker = height > zero ? height : zero;
  FillCarViewRecord(car);
}

}  // namespace game
