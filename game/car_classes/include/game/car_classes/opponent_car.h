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
//   22 UpdateOpponentOdometer          23 UpdateOpponentPose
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

// The racing-line table's length in entries (0: not known), in the car
// classes' data block.
inline constexpr uint32_t kRacingLineEntriesAddress = kCarClassesDataBlock + 0x100;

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
  // The CarSpec binding: the drive yaw's start is the course heading plus the
  // heading offset; the first wander time is one plus the car's 24-bit
  // random value times this; the base scale's cap.
  be<float> wanderTimeScale;
  be<float> baseScaleCap;
  // The base scale's timed change: its hold timers start at holdTimerStart
  // and end at holdTimerEnd; the recovery ends within recoveryEndMargin of
  // the rest level; at or below the offset reference speed the offset is
  // offsetGain per unit of speed short of it; the pulse's gains (the rising
  // square's, the flat top's, the output's per switch value).
  be<float> holdTimerStart;
  be<float> holdTimerEnd;
  be<float> recoveryEndMargin;
  be<float> offsetReference;
  be<float> offsetGain;
  be<float> pulseGains[3];
  // Course following: the look-ahead distance (metres, from the speed)
  // within these; the scan starts this many points behind per metre of it;
  // a wander target is a 24-bit random value times wanderScale less
  // wanderOffset (racing-line frame); 24-bit values to fractions; the heading
  // bias's amplitude factor (one plus a fraction times the scale, less the
  // offset) and its duration's base (seconds).
  be<float> lookAheadMaximum;
  be<float> lookAheadMinimum;
  be<float> lookBackFactor;
  be<float> wanderScale;
  be<float> wanderOffset;
  be<float> fractionScale;
  be<float> biasAmplitudeScale;
  be<float> biasAmplitudeOffset;
  be<float> biasDurationBase;
  // Lane choice: the value of empty options and absent neighbours; the
  // closing factor of a neighbour (its gain and its limits); the lower edge
  // width to metres (negative); the share of the way a widening edge moves
  // a frame; the extra margin inside a narrowing window; the start of the
  // best-score search; the course-distance windows by course key (bounds in
  // course points, kLaneWindows pairs).
  be<float> unsetValue;
  be<float> closingGain;
  be<float> closingLower;
  be<float> closingUpper;
  be<float> lowerEdgeScale;
  be<float> edgeSmoothingRate;
  be<float> windowNarrowing;
  be<float> initialBestScore;
  be<float> windows[14][2];
  // Driver records: the driver table's values in hundredths to factors, the
  // offset added to a positive blend time, the floor of the ratings search,
  // the margins kept from the road edges (narrow for the car types 29, 30
  // and 35).
  be<float> profileScale;
  be<float> profileOffset;
  be<float> searchFloor;
  be<float> narrowMargin;
  be<float> wideMargin;
  // The drivetrain: the drive blend value (body +0x370) each step.
  be<float> drivetrainReset;
};
// The lane choice's windows (OpponentConstants::windows): the narrowing
// windows of course keys 2, 3 and 4 (key 5 takes key 3's) and the shifted
// band of key 18; the racing-line windows of keys 8 (a), 19 (a), 20 (a, b),
// 21 (a), 22 (b; its bound 22a is the first value of its own pair: below
// it the racing line) and 23 (a, b).
enum LaneWindow : uint32_t {
  kWindowKey2, kWindowKey3, kWindowKey4, kWindowKey18,
  kWindow8a, kWindow19a, kWindow20a, kWindow20b, kWindow21a, kWindow22a, kWindow22b, kWindow23a, kWindow23b,
  kLaneWindows,
};
static_assert(kLaneWindows <= 14);
inline constexpr uint32_t kOpponentConstantsAddress = kCarClassesImageData + 0x400;
// The seven name patterns of the driver records (texts of 16 bytes each,
// after the constants): the urge, boost-response and chance curves of the
// profile (by a variant 1..8), the four score curves of the lane choice
// (by the driver's name argument). Each has one %d; a formatted name keeps
// at most 15 characters.
inline constexpr uint32_t kDriverNamePatterns = kCarClassesImageData + 0x800;
inline constexpr uint32_t kDriverNamePatternBytes = 16;
inline constexpr uint32_t kDriverNamePatternCount = 7;
inline constexpr uint32_t kDriverNamePatternsEnd = kDriverNamePatterns + kDriverNamePatternCount * kDriverNamePatternBytes;
inline constexpr GuestRef<OpponentConstants> kOpponentConstants{kOpponentConstantsAddress};
inline constexpr uint32_t kOpponentConstantsEnd = kOpponentConstantsAddress + uint32_t(sizeof(OpponentConstants));
static_assert(kOpponentConstantsEnd <= kCarClassesImageData + 0x800);

// A score or profile curve (ScoreCurve, 132 bytes): float n (n = 1..31) is
// the curve's value at n - 16; float 0 is the record's own key and is not
// read; +0x80 the curve's weight.
inline constexpr int kScoreCurveSamples = 33;
inline constexpr uint32_t kScoreCurveWeight = 0x80;
inline constexpr uint32_t kScoreCurveBytes = 0x84;

// ---- CarSpec binding -------------------------------------------------------------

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
//  9 ComputeSuspensionForces (CarBodyStepA);  10 slot 24;  11 ComputeCarForces;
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
// k when k is above 1, else 1. (Also named ApplyOpponentCatchUpScale.)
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
// metres to the racing-line frame, MetresToRacingLateral): -1..0 below the
// line, 0..1 above it.
float GetOpponentRoadRatio(uint32_t car, int32_t point, float x);
// Starts a shift (slot 29): mode 0 into the racing-line frame (an eased
// return to 0), mode 1 into the course-line frame (to the lane target at a
// constant rate). Nothing for a car without a line table. (Also named
// SetLineMode.)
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
// the pace factor it returns (the unit value for an empty record, whose own
// car is 0). (Also named EvaluateDriverProfile.)
float StepOpponentPace(uint32_t record);
// The curve the pointer at `curve` designates, at x (linear between the
// samples at whole numbers, held beyond -15 and +15; the pace's SampleCurve).
// A pointer of 0 samples as the zero value (logged once).
float SampleScoreCurve(uint32_t curve, float x);
// The score of option k of the lane choice `choice` against the situation
// `situation` (ScoreLaneOption).
float ScoreCandidate(uint32_t choice, uint32_t situation, int32_t k);
// Whether the object or one chained to it (+0x38, through its class slot
// +0x1C) has the identifier `value` (+0x8).
uint32_t HasChainedId(uint32_t object, int32_t value);

// ---- Pose, odometer and base scale -----------------------------------------

// The pose (slot 23): the body's position (times the course scale, z
// negated) and heading as stored to the course tracker's input, and the
// tracker's corner offsets from the corner rectangle tilted by the
// orientation's pitch and roll (UpdatePlayerPose wraps the heading).
void UpdateOpponentPose(uint32_t car);
// The end-of-step operation (slot 22): the course point index (from the
// tracker's course distance) and the speeds, then the odometer: the point
// count (102 a point, the short way across the start line), the travelled
// distance in steps of 100 up to 2,000,000,000, the course fractions and
// distances of the body; then slot 23.
void UpdateOpponentOdometer(uint32_t car);
// The base scale's timed change (slot 59): the control word's switch value
// (bits 14 and 15) starts a ramp to a target level, a hold of one to three
// timers and a recovery to the rest level, with an offset term and a pulse.
void UpdateOpponentBaseScale(uint32_t car);

// ---- Course following ----------------------------------------------------------
//
// Two lateral frames: the course-line frame (0 on the course line, +-1 at a
// road edge less the trim) and the racing-line frame (0 on the car's racing
// line, +-1 at a road edge less the unit margin and the trim).
float RacingLateralToMetres(uint32_t car, int32_t point, float x);             // slot 26
float MetresToCourseLateral(uint32_t car, int32_t point, float metres);        // slot 27
float CourseLateralToMetres(uint32_t car, int32_t point, float x);             // slot 28
// The point `delta` points on from `point`, wrapped onto the loop (slot 52).
int32_t OffsetCourseIndex(uint32_t car, int32_t point, int32_t delta);
// The direction of travel toward the point ten points ahead at the car's
// lateral position in its frame (slot 53).
float ComputeTargetHeading(uint32_t car);
// The turn of the course over the look-ahead distance ahead of the car, and
// the curvature demand of the throttle (slot 32).
void ScanCourseCurvature(uint32_t car);
// The lane choice (slot 58, for a car with a racing-line table) and, when
// no shift runs, the return to the racing-line frame or a new random wander
// target in it (slot 30).
void UpdateLaneWander(uint32_t car);
// The heading-bias manoeuvre: armed with four wheels down (its amplitude
// from the course's turn over the next stretch, its length random), then a
// triangle of bias added to the steering until it ends; slot 55 runs both.
void StartHeadingBias(uint32_t car);
void StepHeadingBias(uint32_t car);
void RunHeadingBias(uint32_t car);

// ---- Driver records and lane choice ---------------------------------------------

// The driver profile of opponent `index` of `opponentCars` at the race start
// (BuildDriverProfile at its +0xE9C): from record 0 of the driver table
// block and the named curves of the name block. A table record shorter
// than 320 bytes or a driver index outside 0..19 leaves the profile zeroed
// (logged once); a best driver or a reference opponent outside the race's
// opponent array (its count in the array header) is replaced by this car,
// respectively player car 0 (logged once).
void BuildDriverProfile(uint32_t profile, uint32_t tableBlock, uint32_t nameBlock, uint32_t playerCars,
                        uint32_t opponentCars, uint32_t index);
// Its lane choice state (at +0xE10): the four score curves named by the
// name argument, the decision timer from the car's wander time, the course
// key, the car type and the margin kept from the road edges.
void SetupLaneChoiceState(uint32_t state, uint32_t nameBlock, uint32_t courseKey, uint32_t nameArgument,
                          uint32_t opponentCars, uint32_t index);
// The lane choice (slot 58): the situation ten points ahead (neighbours,
// road band), the decision, and the pace factor of the driver profile
// (+0x169C).
void UpdateLaneChoice(uint32_t car);
// Counts the decision timer down and chooses; when it has run out, the
// chosen option's target into the situation's decision words: 1, else 0.
int32_t RunLaneDecision(uint32_t state, uint32_t input);
// The options of the situation, kept in the road band, and the index of the
// best-scoring one (0, the racing line, inside a racing-line window).
int32_t ChooseLaneOption(uint32_t state, uint32_t input);
// The racing-line table's length in entries when the race binding knows it
// (0: not known); an index past a shorter table is wrapped into it.
void SetRacingLineEntries(uint32_t entries);

// ---- Drivetrain ------------------------------------------------------------------

// The opponent's drivetrain step (slot 34): the power unit's limit, step,
// gear, throttle and brakes from the control word, the drive force into the
// body, the drive blend value, and the brake released at a standstill.
void StepOpponentDrivetrain(uint32_t car);
// The throttle field of the control word to 7 (slot 54).
void SetFullThrottle(uint32_t car);

// ---- Image data --------------------------------------------------------------

// The OpponentCar class table (our routine addresses).
void WriteOpponentCarClassTable();
// The stand-ins for the constants above, and for the driver name patterns.
void WriteOpponentConstants();
void WriteDriverNamePatterns();
// The routines reached through the function table (the class table's and
// HasChainedId).
void RegisterOpponentCarRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
