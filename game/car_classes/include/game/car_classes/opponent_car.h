// The opponent car class: a RaceCar driven by the program. Its step is cut
// into thirteen phases that the car scheduler runs for every active opponent
// before the next phase begins; the phases forward to the class's driving
// operations (time scale, lateral shifts between the racing-line and the
// course-line frame, steering toward a target heading, grip force, throttle,
// drivetrain, heading bias) and to the shared car routines (course contact,
// wheel loads, suspension, forces, body motion). Beside them the course-line
// rail step, the pace and boost requests of the driver record and the
// scoring of the lane choice's options.
//
// The class table (kOpponentCarClassTable, 64 slots; slot k at +4k) is the
// RaceCar table with these slots:
//   22 UpdateCarSpeedAndProgress (the end-of-step slot; the opponent's own
//      odometer is not built yet)      23 UpdateOpponentPose
//   24 ApplyOpponentGripForce          25 GetOpponentRoadRatio
//   26 RacingLateralToMetres           27 MetresToCourseLateral
//   28 CourseLateralToMetres           29 StartOpponentShift
//   30 UpdateLaneWander                31 StepOpponentShift
//   32 ScanCourseCurvature             33 SteerOpponentToHeading
//   34 StepOpponentDrivetrain          35 UpdateOpponentThrottle
//   36 ResolveCarCourseContact         37..49 OpponentPhase1..13
//   50 FollowCourseLine (no phase calls it)
//   52 OffsetCourseIndex               53 ComputeTargetHeading
//   54 SetFullThrottle                 55 RunHeadingBias
//   56 NoOp (phase 5 in the settling mode)
//   57 StepOpponentCar                 58 UpdateLaneChoice
//   59 UpdateOpponentBaseScale         60 UpdateOpponentTimeScale
// and the array's deleting destructor (0) and RunOpponentStepThenFinish
// (62) of the car dynamics.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/car_dynamics/car_data.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// ---- Class-table slots (by index; the byte offset is 4 x the index) ----------
inline constexpr uint32_t kOpponentSlotOdometer = 22;
inline constexpr uint32_t kOpponentSlotPose = 23;
inline constexpr uint32_t kOpponentSlotGripForce = 24;
inline constexpr uint32_t kOpponentSlotMetresToRacing = 25;
inline constexpr uint32_t kOpponentSlotRacingToMetres = 26;
inline constexpr uint32_t kOpponentSlotMetresToCourse = 27;
inline constexpr uint32_t kOpponentSlotCourseToMetres = 28;
inline constexpr uint32_t kOpponentSlotStartShift = 29;
inline constexpr uint32_t kOpponentSlotLaneWander = 30;
inline constexpr uint32_t kOpponentSlotStepShift = 31;
inline constexpr uint32_t kOpponentSlotCurvature = 32;
inline constexpr uint32_t kOpponentSlotSteer = 33;
inline constexpr uint32_t kOpponentSlotDrivetrain = 34;
inline constexpr uint32_t kOpponentSlotThrottle = 35;
inline constexpr uint32_t kOpponentSlotContact = 36;
inline constexpr uint32_t kOpponentSlotPhase1 = 37;  // 37..49
inline constexpr uint32_t kOpponentSlotFollowLine = 50;
inline constexpr uint32_t kOpponentSlotOffsetIndex = 52;
inline constexpr uint32_t kOpponentSlotTargetHeading = 53;
inline constexpr uint32_t kOpponentSlotFullThrottle = 54;
inline constexpr uint32_t kOpponentSlotHeadingBias = 55;
inline constexpr uint32_t kOpponentSlotSettlingStep = 56;
inline constexpr uint32_t kOpponentSlotStep = 57;
inline constexpr uint32_t kOpponentSlotLaneChoice = 58;
inline constexpr uint32_t kOpponentSlotBaseScale = 59;
inline constexpr uint32_t kOpponentSlotTimeScale = 60;
static_assert(4 * kOpponentSlotPhase1 == kCarSlotOpponentPhaseFirst);
static_assert(4 * kOpponentSlotOdometer == kCarSlotPostStep);

// ---- Constants (the image's read-only data, by role) -------------------------
//
// Angles are in the math routines' unit (radians); lateral positions in
// metres (world units), course positions in course points, course geometry
// (path points, edge widths) in the course's grid units. The zero and unit
// values, the grid step and the simulation step are the car dynamics'
// (CarConstants).
struct OpponentConstants {
  // The time scale: k at most this.
  be<float> timeScaleLimit;
  // The course-line rail step: heading codes to angles (also the racing-line
  // table's heading scale), course-path units to body units, course points
  // a step to the body's forward velocity, and a position change of a step
  // to a velocity.
  be<float> lineAngleScale;
  be<float> lineBodyScale;
  be<float> lineVelocityScale;
  be<float> lineStepRate;
  // A body heading plus the heading offset is a drive yaw (the direction of
  // travel in the world's x-z plane); drive yaws are folded into
  // (minusHalfTurn, halfTurn] by one fullTurn.
  be<float> headingOffset;
  be<float> halfTurn;
  be<float> minusHalfTurn;
  be<float> fullTurn;
  // The lateral frames: a racing-line table offset to metres (also the
  // metres of course a point covers), edge width units to metres, the trim
  // taken off a scaled width (also the road ratio's edge clearance and the
  // time a racing-line shift takes per unit of its size), the frame edge
  // below the line.
  be<float> lineScale;
  be<float> widthScale;
  be<float> widthTrim;
  be<float> negativeEdge;
  be<float> halfFactor;
  // The eased shift's speed peaks at rampFactor x (its change / its
  // duration); a shift takes baseShiftTime plus its size's time; a frame is
  // frameStep seconds.
  be<float> rampFactor;
  be<float> baseShiftTime;
  be<float> frameStep;
  // Steering: the yaw step per unit of yaw error. Grip: an error below the
  // small-error limit (times the car spec's drift scale for the display)
  // brakes with errorScale x the error x the mass, a larger one with the
  // mass; forceScale per unit of mass; below the low speed the force shrinks
  // by lowSpeedFactor per unit of speed.
  be<float> yawGain;
  be<float> smallErrorLimit;
  be<float> displayBase;
  be<float> errorScale;
  be<float> forceScale;
  be<float> lowSpeedLimit;
  be<float> lowSpeedFactor;
  // Throttle: a demand at or above this share of the turn limit asks for
  // full throttle (slot 54); below the launch speed the throttle is full.
  be<float> demandLimitFactor;
  be<float> launchSpeed;
  // Pace and boost requests: the urge decays by urgeDecay a call and gains
  // the urge curve at urgeScale x the progress gap to the reference car; an
  // attempt needs the request threshold; a request or cool-down holds for
  // holdBase plus the level's duration in holdStep units and runs down by
  // holdStep a call; no attempt close behind the reference car (a progress
  // gap above behindProgressLower, a lateral gap inside the lateral
  // bounds); stage 3 begins on lap 2 past lapTwoFraction of the loop; the
  // pace gap is (first - second) progress x gapScale; the blend timer at
  // blendScale per unit mixes the boost pace in.
  be<float> urgeDecay;
  be<float> urgeScale;
  be<float> requestThreshold;
  be<float> holdStep;
  be<float> holdBase;
  be<float> behindProgressLower;
  be<float> behindLateralLower;
  be<float> behindLateralUpper;
  be<float> lapTwoFraction;
  be<float> gapScale;
  be<float> blendScale;
  // Candidate scoring: a neighbour whose attribute lies strictly inside this
  // window counts no distance beyond it.
  be<float> attributeWindowLow;
  be<float> attributeWindowHigh;
  // The spec binding: the drive yaw's start is the course heading plus the
  // heading offset; the first wander time is one plus the car's 24-bit
  // random value times this; the base scale's cap.
  be<float> wanderTimeScale;
  be<float> baseScaleCap;
};
inline constexpr uint32_t kOpponentConstantsAddress = kCarClassesImageData + 0x400;
inline constexpr GuestRef<OpponentConstants> kOpponentConstants{kOpponentConstantsAddress};
inline constexpr uint32_t kOpponentConstantsEnd = kOpponentConstantsAddress + uint32_t(sizeof(OpponentConstants));
static_assert(kOpponentConstantsEnd <= kCarClassesImageData + 0x800);

// A score or profile curve (ScoreCurve, 132 bytes): float n (n = 1..31) is
// the curve's value at n - 16; float 0 is the record's own key and is not
// read; +0x80 the curve's weight.
inline constexpr int kScoreCurveSamples = 33;
inline constexpr uint32_t kScoreCurveWeight = 0x80;
inline constexpr uint32_t kScoreCurveBytes = 0x84;

// ---- Spec binding ----------------------------------------------------------------

// Binds a new opponent to its CarSpec entry at the race start: ApplyCarSpec
// with the entry's CarSpec, the car's own copy of it (+0xBE8), the entry at
// +0xF10, and the drive state's start: the drive yaw along the course at the
// start point, the course-line frame, the lateral position and lane target
// from the body's lateral fraction, and a first wander time drawn from the
// car's random word.
void InitOpponentCarSpec(uint32_t car, uint32_t spec);

// ---- The phases and the step ---------------------------------------------------

// The thirteen phases (slots 37..49), each on one car:
//  1 slot 36 (ResolveCarCourseContact), then slot 60 (the time scale);
//  2, 3, 4 unless in the settling mode: slots 30, 31, 32;
//  5 slot 56 in the settling mode, else slot 33;
//  6 slot 34;  7 unless settling: slot 35;
//  8 unless settling: slot 55; then DistributeWheelLoads on wheel set A;
//  9 ComputeSuspensionForces;  10 slot 24;  11 ComputeCarForces;
//  12 StepCarBodyMotion;  13 slot 23.
// Each reads the mode word when it runs.
void OpponentPhase1(uint32_t car);
void OpponentPhase2(uint32_t car);
void OpponentPhase3(uint32_t car);
void OpponentPhase4(uint32_t car);
void OpponentPhase5(uint32_t car);
void OpponentPhase6(uint32_t car);
void OpponentPhase7(uint32_t car);
void OpponentPhase8(uint32_t car);
void OpponentPhase9(uint32_t car);
void OpponentPhase10(uint32_t car);
void OpponentPhase11(uint32_t car);
void OpponentPhase12(uint32_t car);
void OpponentPhase13(uint32_t car);
// The complete step (slot 57): the phases in order for this car, the mode
// read once after phase 1, then slot 22.
void StepOpponentCar(uint32_t car);
// The opponent's control and time scale (slot 60): slot 59 first, then k =
// catch-up factor x (drive factor x own speed factor), at most the limit (a
// k that is not a number becomes it), and the step times from k; +0x1060 =
// k when k is above 1, else 1.
void UpdateOpponentTimeScale(uint32_t car);

// ---- The course-line rail step ------------------------------------------------

// Moves the car by (k x b + c) x a course points along its course line
// (slot 50): position, heading, orientation matrix, velocities and speed
// from the line table entry at the new position; nothing in the settling
// mode. The line table index is wrapped by the course loop.
void FollowCourseLine(uint32_t car, float a, float b, float c);

// ---- Shifts between the lateral frames and the road ratio ---------------------

// Where the lateral position x (metres) lies between the racing line and the
// road edge on its side at course point `point` (slot 25, the conversion of
// metres to the racing-line frame): -1..0 below the line, 0..1 above it.
float GetOpponentRoadRatio(uint32_t car, int32_t point, float x);
// Starts a shift (slot 29): mode 0 into the racing-line frame (an eased
// return to 0), mode 1 into the course-line frame (to the lane target at a
// constant rate). Nothing for a car without a line table.
void StartOpponentShift(uint32_t car, int32_t mode);
// One step of the running shift (slot 31); the shift advances only with
// four wheels down.
void StepOpponentShift(uint32_t car);

// ---- Steering, grip force and throttle ----------------------------------------

// Turns the drive yaw toward the target heading (slot 53), within the turn
// limit and smoothed, and writes the yaw step and steer terms (slot 33).
void SteerOpponentToHeading(uint32_t car);
// The contact force of each touching wheel (slot 24): against the direction
// of travel, from the mass, the heading error and the speed.
void ApplyOpponentGripForce(uint32_t car);
// The throttle and brake levels of the control word from the demand value
// and the speed (slot 35); slot 54 when the demand is high.
void UpdateOpponentThrottle(uint32_t car);

// ---- Pace, boost requests and candidate scoring -------------------------------

// One step of the driver record at `record`: the boost request in the
// control word's bits 14 and 15 (drawn with the own car's random word) and
// the pace factor it returns.
float StepOpponentPace(uint32_t record);
// The curve the pointer at `curve` designates, at x (linear between the
// samples at whole numbers, held beyond -15 and +15; the pace's SampleCurve).
// A pointer of 0 samples as the zero value (logged once).
float SampleScoreCurve(uint32_t curve, float x);
// The score of option k of the lane choice `choice` against the situation
// `situation`.
float ScoreCandidate(uint32_t choice, uint32_t situation, int32_t k);
// Whether the object or one chained to it (+0x38, through its class slot
// +0x1C) has the identifier `value` (+0x8).
uint32_t HasChainedId(uint32_t object, int32_t value);

// ---- Course following, lane choice, drivetrain and pose ---------------------
//
// Not built yet: each says so once in the log and does the least its
// callers need. The conversions between metres and the two lateral frames
// (slots 26 to 28) hand the value back, OffsetCourseIndex the index,
// ComputeTargetHeading the body's heading as a direction of travel (plus the
// heading offset); the others do nothing.
float RacingLateralToMetres(uint32_t car, int32_t point, float x);
float MetresToCourseLateral(uint32_t car, int32_t point, float metres);
float CourseLateralToMetres(uint32_t car, int32_t point, float x);
int32_t OffsetCourseIndex(uint32_t car, int32_t point, int32_t delta);
float ComputeTargetHeading(uint32_t car);
void UpdateLaneWander(uint32_t car);
void ScanCourseCurvature(uint32_t car);
void StepOpponentDrivetrain(uint32_t car);
void SetFullThrottle(uint32_t car);
void RunHeadingBias(uint32_t car);
void UpdateLaneChoice(uint32_t car);
void UpdateOpponentBaseScale(uint32_t car);
void UpdateOpponentPose(uint32_t car);

// ---- Image data --------------------------------------------------------------

// The OpponentCar class table (our routine addresses).
void WriteOpponentCarClassTable();
// The stand-ins for the constants above.
void WriteOpponentConstants();
// The routines reached through the function table (the class table's and
// HasChainedId).
void RegisterOpponentCarRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
