// The course contact: the rules of the loaded course that run first in every
// car's physics step, from the course position the tracker left in the
// previous step. A section course (course flags bit 0) keeps a section state
// per car and pushes the car back at the section's wall and ceiling; a zone
// course (bit 1) keeps a zone flag; on either, a car in course-lift mode 1
// gets the speed rule near the section.

#include <bit>
#include <cmath>

#include "car_internal.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/car_motion.h"
#include "game/course/course_data.h"
#include "game/course/path_object.h"
#include "game/support/stack_frame.h"

namespace game {

using namespace car_internal;

namespace {

constexpr uint32_t kSectionCourse = 1u << 0;
constexpr uint32_t kZoneCourse = 1u << 1;
constexpr uint32_t kReverseCourse = 1u << 2;

// Section states.
constexpr int32_t kOutside = 0;
constexpr int32_t kInRules = 2;
constexpr int32_t kInside = 3;
constexpr int32_t kLeft = 4;
constexpr int32_t kPassed = 6;

constexpr int32_t kPushMotor = 0;
constexpr int32_t kPushFrames = 5;
constexpr int32_t kLiftMode = 1;

// The brake level of the control word (bits 18 to 20).

// The zone flag of a zone course (the hit list's flags word, car +0x618).
uint32_t ZoneFlagOf(uint32_t car) { return VK8_CAR_FIELD(car, hitList) + uint32_t(offsetof(AreaHitList, flags)); }

// A push: the car's vibration request (slot +0x50: RequestCarVibration, or
// the player car's RequestPlayerVibration), then the motion-state speed
// folded into the impact peak.
void Impact(uint32_t car) {
  const CarConstants& k = Constants();
  CallGuest(VirtualRoutine(car, CarSlotIndex(kCarSlotPostEvent)), car, kPushMotor, kPushFrames, float(k.halfFactor));
  FoldCarImpact(car, VK8_CAR_FIELD(car, velocity), k.unit);
}

void WallPush(uint32_t car, float l, float m) {
  RaceCar& c = CarAt(car);
  const CarMotionConstants& n = *kCarMotionConstants;
  const float a = Fused(float(n.wallLine) - l, n.wallFactor, -m);
  c.position[0] = Fused(-a, Constants().courseScale, c.position[0]);
  c.body.position[0] = float(c.body.position[0]) - a;
  Impact(car);
}

void CeilingPush(uint32_t car, float h) {
  RaceCar& c = CarAt(car);
  const CarMotionConstants& n = *kCarMotionConstants;
  const float v = (float(c.specGeometry.bodyHeight) + h) - float(n.ceilingHeight);
  c.position[1] = h - v;
  c.body.position[1] = float(c.body.position[1]) + v * float(Constants().bodyScale);
  Impact(car);
}

// The state 2 rules: returns the new state.
int32_t InRules(uint32_t car, float p, float h, float l) {
  const RaceCar& c = CarAt(car);
  const CarMotionConstants& n = *kCarMotionConstants;
  if (h < n.floorHeight) return kLeft;
  if (p > n.ruleEndMark || std::isnan(p)) return kInRules;
  const float m = float(Constants().bodyScale) * (float(Constants().halfFactor) * float(c.specGeometry.bodyWidth));
  if (l - m > n.lateralLimit) return kLeft;
  if (h >= n.wallHeight) {
    if (!(l > n.lateralLimit)) return kInside;
    WallPush(car, l, m);
    return kLeft;
  }
  if (l + m < n.ceilingLaneBound) {
    if (c.tracker.startDistance >= n.ruleEndMark) return kInRules;
    return h >= n.ceilingHeight ? kInside : kLeft;
  }
  CeilingPush(car, h);
  return kLeft;
}

void SectionRules(uint32_t car, float p) {
  RaceCar& c = CarAt(car);
  const CarMotionConstants& n = *kCarMotionConstants;
  const float h = c.position[1], l = c.tracker.lateral;
  int32_t state = c.lineBits;
  switch (state) {
    case kOutside:
      if (p > n.farMark) {
        state = kPassed;
      } else if (!(p < n.entryMark)) {
        state = InRules(car, p, h, l);
      }
      break;
    case kInRules:
      state = InRules(car, p, h, l);
      break;
    case kInside:
      if (p < n.innerStartMark) {
        state = kLeft;
      } else if (p >= n.exitMark) {
        state = kPassed;
      } else if (l > n.wallLine) {
        state = kLeft;
      } else {
        // The surface of course line 1 (PathPositionToPoint) at the raw position.
        const float surface = GetPathProfileHeight(CourseLine.address(), l, c.tracker.courseDistance, 1);
        if (h < surface - float(n.clearance)) state = kLeft;
      }
      break;
    case kLeft:
      if (p < n.entryMark) state = kOutside;
      if (p >= n.exitMark) state = kPassed;
      break;
    case kPassed:
      if (int32_t(c.tracker.lapEvent) > 0) {
        state = kOutside;
      } else if (!(p > n.returnMark)) {
        state = h > n.returnHeight ? kInside : kLeft;
      }
      break;
    default:
      state = kOutside;
      break;
  }
  c.lineBits = state;
  // The tracker follows line 1 of the course while the car is inside.
  c.tracker.line = state & 1;
}

// The zone flag from the previous course position q and the velocity z.
void ZoneFlag(uint32_t car, float q, float vz, bool reverse) {
  const CarMotionConstants& n = *kCarMotionConstants;
  const int way = reverse ? 1 : 0;
  const uint32_t flag = ZoneFlagOf(car);
  if (Load<uint32_t>(flag) == 0) {
    if (n.zoneEnterMark[way] > q) Store<uint32_t>(flag, 1);
  } else if (q > n.zoneReleaseMark[way]) {
    if (reverse ? vz < 0.0f : vz > 0.0f) Store<uint32_t>(flag, 0);
    if (q > n.zoneExitMark[way]) Store<uint32_t>(flag, 0);
  }
}

// ---- The remote car's course rules ----
// They move only the position handed in (x at +0, the height at +4).

void RemoteWallPush(uint32_t position, float l, float m) {
  const CarMotionConstants& n = *kCarMotionConstants;
  const float a = Fused(float(n.wallLine) - l, n.wallFactor, -m);
  Store<float>(position, Fused(-a, Constants().courseScale, Load<float>(position)));
}

void RemoteCeilingPush(uint32_t car, uint32_t position, float h) {
  const CarMotionConstants& n = *kCarMotionConstants;
  const float v = (float(CarAt(car).specGeometry.bodyHeight) + h) - float(n.ceilingHeight);
  Store<float>(position + 4, h - v);
}

// The state 2 rules of a remote car: returns the new state.
int32_t RemoteInRules(uint32_t car, const CourseTracker& t, uint32_t position, uint32_t previous, float p, float h,
                      float l, float m) {
  const CarMotionConstants& n = *kCarMotionConstants;
  if (h < n.floorHeight) return kLeft;
  if (p > n.ruleEndMark || std::isnan(p)) return kInRules;
  if (l - m > n.lateralLimit) return kLeft;
  if (h >= n.wallHeight) {
    if (!(l > n.lateralLimit)) return kInside;
    RemoteWallPush(position, l, m);
    return kLeft;
  }
  if (!(l + m < n.ceilingLaneBound)) {
    RemoteCeilingPush(car, position, h);
    return kLeft;
  }
  const float q = t.startDistance;
  if (q >= n.ruleEndMark) return kInRules;
  // A course position that jumped far since the last tracker update: the
  // height extrapolated to the rule end mark along the step.
  const float d = p - q;
  float c = Constants().zero;
  if (std::fabs(d) > n.jumpThreshold) {
    const float rise = Fused(Load<float>(previous + 4), Constants().courseScale, h);
    c = (rise / d) * (float(n.ruleEndMark) - p);
  }
  return h + c >= n.ceilingHeight ? kInside : kLeft;
}

int32_t RemoteSectionState(uint32_t car, const CourseTracker& t, uint32_t position, uint32_t previous, float p) {
  const RaceCar& c = CarAt(car);
  const CarMotionConstants& n = *kCarMotionConstants;
  const float h = Load<float>(position + 4), l = t.lateral;
  const float m = float(Constants().bodyScale) * (float(Constants().halfFactor) * float(c.specGeometry.bodyWidth));
  // The surface of course line 1 (PathPositionToPoint) at the raw position.
  auto surface = [&] { return GetPathProfileHeight(CourseLine.address(), l, t.courseDistance, 1); };
  const float received = c.receivedPosition[1];
  switch (int32_t(c.lineBits)) {
    case kOutside:
      if (p > n.farMark) return kPassed;
      if (p < n.entryMark) return kOutside;
      return RemoteInRules(car, t, position, previous, p, h, l, m);
    case kInRules:
      return RemoteInRules(car, t, position, previous, p, h, l, m);
    case kInside:
      if (p < n.innerStartMark) return kLeft;
      if (p >= n.exitMark) return kPassed;
      if (l > n.wallLine) return kLeft;
      if (received < surface() - float(n.clearance)) return kLeft;
      return kInside;
    case kLeft:
      if (p < n.entryMark) return kOutside;
      if (p >= n.exitMark) return kPassed;
      if (p > n.ruleEndMark && l < n.ceilingLaneBound && received > surface() - float(n.secondClearance)) {
        return kInside;
      }
      return kLeft;
    case kPassed:
      if (int32_t(t.lapEvent) > 0) return kOutside;
      if (p > n.returnMark) return kPassed;
      return h > n.returnHeight ? kInside : kLeft;
    default:
      return kOutside;
  }
}

// The brake level, when set, down to 1.
void EaseBrakes(RaceCar& c) {
  const uint32_t control = c.control;
  if ((control & kBrakeBits) != 0) c.control = (control & ~kBrakeBits) | (1u << kControlLevelShift);
}

void ArmLift(RaceCar& c) {
  c.latchZoneValue = Constants().halfFactor;
  c.body.zoneLatch = uint16_t(kJumpArmed);
  c.body.latchCourseIndex = int32_t(c.body.courseIndex);
}

// The body's world velocity turned by `angle` in the (z, x) plane, at
// `v` (x, y, z) on the guest stack.
void Turn(uint32_t v, float angle) { RotateVector2D(std::bit_cast<uint32_t>(WrapAngleValue(angle)), v + 8, v); }

void SpeedRule(uint32_t car, uint32_t flags) {
  RaceCar& c = CarAt(car);
  CarBody& b = c.body;
  const CarMotionConstants& n = *kCarMotionConstants;
  if (c.latchZoneFlag != kLiftMode || !(float(b.speed) < n.speedLimit) || !(int32_t(b.contactCount) < kAllWheels)) {
    return;
  }
  const float raw = c.tracker.courseDistance;
  GuestStackFrame frame;
  const uint32_t v = frame.Allocate(16);
  auto load = [&] {
    for (uint32_t i = 0; i < 3; ++i) Store<float>(v + 4 * i, b.worldVelocity[i]);
  };
  auto store = [&] {
    for (uint32_t i = 0; i < 3; ++i) b.worldVelocity[i] = Load<float>(v + 4 * i);
  };
  const uint32_t path = CourseLine.address();
  if ((flags & kSectionCourse) != 0) {
    if (!(raw > n.ruleStartMark)) return;
    EaseBrakes(c);
    ArmLift(c);
    const int32_t point = TruncateToWord(raw);
    load();
    Turn(v, GetPathPointHeading(path, point));
    const float vz = Load<float>(v + 8);
    if (vz > n.speedCap) {
      Store<float>(v + 8, vz - float(n.speedStep));
      Turn(v, -GetPathPointHeading(path, point));
      store();
    }
  } else if ((flags & kZoneCourse) != 0) {
    EaseBrakes(c);
    if (Load<int16_t>(BodyOf(car) + uint32_t(offsetof(CarBody, zoneLatch))) < kJumpCounting) {
      ArmLift(c);
      return;
    }
    const int32_t point = TruncateToWord(raw);
    const float heading = GetPathPointHeading(path, point);
    load();
    Turn(v, -heading);
    const float vz = Load<float>(v + 8);
    if (vz < n.speedFloor) {
      Store<float>(v + 8, float(n.speedStep) + vz);
      // Back into the world frame: the inverse of the first turn.
      Turn(v, heading);
      store();
    }
  }
}

}  // namespace

void ResolveCarCourseContact(uint32_t car) {
  RaceCar& c = CarAt(car);
  const uint32_t flags = uint32_t(int32_t(c.courseFlags));
  const float raw = c.tracker.courseDistance;
  const float p = (flags & kReverseCourse) != 0 ? float(int32_t(CourseLine->loopCount)) - raw : raw;
  if ((flags & kSectionCourse) != 0) {
    SectionRules(car, p);
  } else if ((flags & kZoneCourse) != 0) {
    ZoneFlag(car, c.tracker.startDistance, c.velocity[2], (flags & kReverseCourse) != 0);
  }
  SpeedRule(car, flags);
}

void ResolveRemoteCarCourseContact(uint32_t car, uint32_t tracker, uint32_t position, uint32_t previous,
                                   uint32_t velocity) {
  RaceCar& c = CarAt(car);
  CourseTracker& t = *GuestRef<CourseTracker>(tracker);
  const uint32_t flags = uint32_t(int32_t(c.courseFlags));
  const bool reverse = (flags & kReverseCourse) != 0;
  const float raw = t.courseDistance;
  const float p = reverse ? float(int32_t(CourseLine->loopCount)) - raw : raw;
  if ((flags & kSectionCourse) != 0) {
    const int32_t state = RemoteSectionState(car, t, position, previous, p);
    c.lineBits = state;
    t.line = state & 1;
  } else if ((flags & kZoneCourse) != 0) {
    ZoneFlag(car, t.startDistance, Load<float>(velocity + 8), reverse);
  }
}

void car_internal::WriteCarMotionConstants() {
  CarMotionConstants& m = *kCarMotionConstants;
  // About 30 degrees of pitch and roll in the air; a tenth of the rate lost
  // each step.
  m.pitchUpperLimit = 0.5f;
  m.pitchLowerLimit = -0.5f;
  m.rollUpperLimit = 0.5f;
  m.rollLowerLimit = -0.5f;
  m.pitchRateDamping = 0.9f;
  m.rollRateDamping = 0.9f;
  // A quarter turn off the course heading is the wrong way.
  m.wrongWayThreshold = 1.5707964f;
  // Course heights are in course units, y upward; body y points down.
  m.heightConversion = -kStandInGridStep;
  // A section from course point 100 to 130.
  m.entryMark = 100.0f;
  m.innerStartMark = 102.0f;
  m.ruleEndMark = 110.0f;
  m.exitMark = 130.0f;
  m.returnMark = 135.0f;
  m.farMark = 140.0f;
  m.floorHeight = -1.0f;
  m.wallHeight = 2.0f;
  m.ceilingHeight = 4.0f;
  m.returnHeight = 3.0f;
  m.clearance = 0.5f;
  m.lateralLimit = 6.0f;
  m.wallLine = 8.0f;
  m.wallFactor = 1.0f;
  m.ceilingLaneBound = -6.0f;
  const float enter[2] = {50.0f, 70.0f}, release[2] = {60.0f, 80.0f}, exit[2] = {70.0f, 90.0f};
  for (int way = 0; way < 2; ++way) {
    m.zoneEnterMark[way] = enter[way];
    m.zoneReleaseMark[way] = release[way];
    m.zoneExitMark[way] = exit[way];
  }
  m.speedLimit = 30.0f;
  m.ruleStartMark = 90.0f;
  m.speedCap = 20.0f;
  m.speedFloor = 10.0f;
  m.speedStep = 0.5f;
  // Five course points in one step is a jump; a car a grid unit below the
  // surface is back inside.
  m.jumpThreshold = 5.0f;
  m.secondClearance = 1.0f;
}

}  // namespace game
