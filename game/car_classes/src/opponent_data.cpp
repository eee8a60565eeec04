// Stand-ins for the opponent car constants of the image's data, plausible for
// the generated folder's course: a level circle of 88 metres in 256 course
// points, driven at about 10 metres a second.

#include <numbers>

#include "game/car_classes/opponent_car.h"
#include "game/course/course_data.h"
#include "rex/memory.h"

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
  // The base scale's change: a timer of one, run down to zero in its hold
  // length; below 5 m/s the scale gains 0.02 a unit of speed short of it;
  // the pulse rises to one by its flat top (0.2 x 5 = (0.01 x 100)^2).
  k.holdTimerStart = 1.0f;
  k.holdTimerEnd = 0.0f;
  k.recoveryEndMargin = 0.001f;
  k.offsetReference = 5.0f;
  k.offsetGain = 0.02f;
  k.pulseGains[0] = 0.01f;
  k.pulseGains[1] = 0.2f;
  k.pulseGains[2] = 1.0f / 3.0f;
  // Course following: the turn of 4 to 20 m of course ahead, the scan from
  // a tenth of a point a metre behind; wander targets within 0.15 of the
  // racing line (about 0.8 m on the folder's road), a new one every one to
  // two seconds; heading-bias manoeuvres of a quarter of the turn ahead at
  // most, lasting one to two seconds.
  k.lookAheadMaximum = 20.0f;
  k.lookAheadMinimum = 4.0f;
  k.lookBackFactor = 0.1f;
  k.wanderScale = 0.3f / 16777216.0f;
  k.wanderOffset = 0.15f;
  k.fractionScale = 1.0f / 16777216.0f;
  k.biasAmplitudeScale = 0.5f;
  k.biasAmplitudeOffset = 1.25f;
  k.biasDurationBase = 1.5f;
  // Lane choice: options far off the road until filled; a closing factor of
  // a half to one and a half; the lower edge below the line (negative
  // metres); a widening edge followed by a twentieth a frame.
  k.unsetValue = 1000.0f;
  k.closingGain = 1.0f;
  k.closingLower = 0.5f;
  k.closingUpper = 1.5f;
  k.lowerEdgeScale = -kStandInGridStep;
  k.edgeSmoothingRate = 0.05f;
  k.windowNarrowing = 0.5f;
  k.initialBestScore = -1.0e30f;
  // The windows of the course keys, in course points of a 256-point loop.
  const float windows[kLaneWindows][2] = {
      {64.0f, 96.0f},   {128.0f, 160.0f}, {32.0f, 48.0f},   {16.0f, 32.0f},  {200.0f, 240.0f}, {100.0f, 140.0f},
      {20.0f, 40.0f},   {150.0f, 170.0f}, {60.0f, 80.0f},   {30.0f, 0.0f},   {180.0f, 200.0f}, {10.0f, 30.0f},
      {210.0f, 230.0f},
  };
  for (uint32_t w = 0; w < kLaneWindows; ++w) {
    k.windows[w][0] = windows[w][0];
    k.windows[w][1] = windows[w][1];
  }
  // Driver records: the driver table in hundredths; the folder's road is
  // 8 m either side of its line and its walls come within 3 m of it, so a
  // margin of 6.5 m keeps a car's centre within 1.5 m of the line (its
  // sides within 2.5 m).
  k.profileScale = 0.01f;
  k.profileOffset = 0.0f;
  k.searchFloor = 0.0f;
  k.narrowMargin = 7.0f;
  k.wideMargin = 6.5f;
  k.drivetrainReset = 0.0f;
}

void WriteDriverNamePatterns() {
  // The profile's urge, boost-response and chance curves by variant, the
  // lane choice's score curves (by a neighbour's gap, by the distance to it,
  // to the racing line and to the position) by the driver's argument.
  constexpr const char* kPatterns[kDriverNamePatternCount] = {"urge_%d",  "boost_%d", "chance_%d", "gap_%d",
                                                              "near_%d", "line_%d",  "here_%d"};
  for (uint32_t n = 0; n < kDriverNamePatternCount; ++n) {
    const uint32_t at = kDriverNamePatterns + kDriverNamePatternBytes * n;
    for (uint32_t i = 0; i < kDriverNamePatternBytes; ++i) Store<uint8_t>(at + i, 0);
    rex::WriteGuestString(at, kPatterns[n]);
  }
}

}  // namespace game
