// Stand-ins for the opponent car constants of the image's data, plausible for
// the generated folder's course: a level circle of 88 metres in 256 course
// points, driven at about 10 metres a second.

#include <numbers>

#include "game/car_classes/opponent_car.h"
#include "game/course/course_data.h"

namespace game {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// The folder's course covers about this many metres a course point.
constexpr float kMetresPerPoint = 0.34375f;
constexpr float kFrameStep = 1.0f / 60.0f;

}  // namespace

void WriteOpponentConstants() {
  OpponentConstants& k = *kOpponentConstants;
  k.timeScaleLimit = 2.0f;
  // Heading codes: half a turn is 0x8000.
  k.lineAngleScale = kPi / 32768.0f;
  k.lineBodyScale = kStandInGridStep;
  k.lineVelocityScale = kMetresPerPoint * 60.0f;
  k.lineStepRate = 60.0f;
  // A body heading h travels toward the world angle h + a quarter turn
  // (the angle of (x, z)).
  k.headingOffset = 0.5f * kPi;
  k.halfTurn = kPi;
  k.minusHalfTurn = -kPi;
  k.fullTurn = 2.0f * kPi;
  k.lineScale = kMetresPerPoint;
  k.widthScale = kStandInGridStep;
  k.widthTrim = 1.5f;
  k.negativeEdge = -1.0f;
  k.halfFactor = 0.5f;
  // The eased shift's speed profile is a triangle: its peak is twice its
  // mean, and its mean a step is the change x the frame step / the duration.
  k.rampFactor = 2.0f * kFrameStep;
  k.baseShiftTime = 1.0f;
  k.frameStep = kFrameStep;
  // The drive yaw and the velocity follow a fifth of the yaw error a step.
  k.yawGain = 0.2f;
  // A heading error of a quarter radian or more brakes with the full
  // mass; below it the force falls off in proportion.
  k.smallErrorLimit = 0.25f;
  k.displayBase = 0.0f;
  k.errorScale = 4.0f;
  k.forceScale = 1.0f;
  k.lowSpeedLimit = 5.0f;
  k.lowSpeedFactor = 0.2f;
  k.demandLimitFactor = 4.0f;
  k.launchSpeed = 2.0f;
  // Progress gaps are in 102 units a course point; hold times in seconds
  // at 60 calls a second.
  k.urgeDecay = 0.99f;
  k.urgeScale = 1.0f / 102.0f;
  k.requestThreshold = 1.0f;
  k.holdStep = kFrameStep;
  k.holdBase = 1.0f;
  k.behindProgressLower = -3.0f * 102.0f;
  k.behindLateralLower = -1.5f;
  k.behindLateralUpper = 1.5f;
  k.lapTwoFraction = 0.5f;
  k.gapScale = 1.0f / 102.0f;
  k.blendScale = 1.0f;
  // Neighbours within six metres along the course.
  k.attributeWindowLow = -6.0f;
  k.attributeWindowHigh = 6.0f;
  // A first wander time of one to three seconds.
  k.wanderTimeScale = 2.0f / 16777216.0f;
  k.baseScaleCap = 2.0f;
}

}  // namespace game
