// The car object. Every car of a race, driven by a local player, by the
// program or by a network peer, is one RaceCar of 7,744 bytes in guest
// memory; race set-up keeps two arrays of them back to back (up to 4 player
// cars, up to 16 opponents). Big-endian, the console's layout: the car
// routines, the cameras, the race modes, sound and the display address the
// fields by these offsets.
//
// Class chain (single inheritance; word +0x00 holds the class table of the
// object's class): course-tracker base -> RaceCar -> PlayerCar or
// OpponentCar. The class tables and their slots are described in
// car_data.h; construction and destruction in car_dynamics.h.
//
// Frames: the car position (+0xCC) and the course tracker are in course
// units (the frame of the course line); the body (+0x740) works in body
// units with y and z of the opposite sign: a course point (x, y, z) is the
// body point (x bs, -y bs + R.y, -z bs), bs the body scale and R the body
// reference point (body +0x330).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/car_classes/wheel_set.h"
#include "game/car_dynamics/car_records.h"
#include "game/course/area_map.h"
#include "game/course/course_tracker.h"
#include "game/math/math.h"
#include "game/support/guest.h"

namespace game {

// Three rows of three floats, rows 16 bytes apart (the fourth float of each
// row is not used); points multiply from the left.
struct RowMatrix3 {
  be<float> m[3][4];
};
static_assert(sizeof(RowMatrix3) == 48);

// A program-driven opponent's drive state (car +0xB7C, inside the CarBody at
// its +0x43C), shared by its driving operations: the lateral position in two
// frames (the racing-line frame and the course-line frame) with the shift
// between them, the curvature scan ahead, the steering and the heading bias.
// Cleared with the body at the race start and set up by InitOpponentCarSpec.
struct OpponentDriveState {
  be<int32_t> lineMode;            // 0 racing-line frame, else course-line frame (the shift state)
  be<float> wanderTarget;          // racing-line frame: the target of the racing-line position
  be<float> racingLateral;         // racing-line frame position (the shift's value 0)
  be<float> laneTarget;            // course-line frame: the lane target (the shift's target 1)
  be<float> courseLateral;         // course-line frame position (value 1)
  be<float> transitionLeft;        // time left of the running shift
  be<float> wanderTimer;           // time until the next wander target (the idle time)
  be<float> transitionLength;      // duration of a shift into the racing-line frame
  be<float> transitionChange;      // racing-line frame: the total change; course-line frame: the change a step
  be<int32_t> holdWord;            // 1 once a shift started in this frame
  be<float> value40;               // the base-scale cap, set by the CarSpec binding
  be<float> lookAhead;             // the curvature scan's look-ahead distance
  be<float> negativeTurn;          // sums of the heading steps ahead
  be<float> positiveTurn;
  be<float> totalTurn;             // total absolute heading change ahead
  be<float> sharpestTurn;          // signed
  be<float> targetHeading;         // from ComputeTargetHeading
  be<float> curvatureDemand;       // total turn x the frame step: the throttle's demand value
  be<float> steeringValue;         // the smoothed heading error
  be<float> headingReference;      // the drive yaw
  be<int32_t> biasActive;          // a heading-bias manoeuvre runs
  be<int32_t> biasEndIndex;        // the course point at which it ends
  be<float> biasElapsed;
  be<float> biasDuration;
  be<float> biasAmplitude;
  be<float> headingBias;           // the extra yaw term of the steering
  be<uint32_t> specCopy;           // the car's own copy of its CarSpec (car +0xBE8)
};
static_assert(offsetof(OpponentDriveState, wanderTarget) == 4);
static_assert(offsetof(OpponentDriveState, racingLateral) == 8);
static_assert(offsetof(OpponentDriveState, laneTarget) == 12);
static_assert(offsetof(OpponentDriveState, courseLateral) == 16);
static_assert(offsetof(OpponentDriveState, transitionLeft) == 20);
static_assert(offsetof(OpponentDriveState, wanderTimer) == 24);
static_assert(offsetof(OpponentDriveState, transitionLength) == 28);
static_assert(offsetof(OpponentDriveState, transitionChange) == 32);
static_assert(offsetof(OpponentDriveState, holdWord) == 36);
static_assert(offsetof(OpponentDriveState, value40) == 40);
static_assert(offsetof(OpponentDriveState, lookAhead) == 44);
static_assert(offsetof(OpponentDriveState, negativeTurn) == 48);
static_assert(offsetof(OpponentDriveState, positiveTurn) == 52);
static_assert(offsetof(OpponentDriveState, totalTurn) == 56);
static_assert(offsetof(OpponentDriveState, sharpestTurn) == 60);
static_assert(offsetof(OpponentDriveState, targetHeading) == 64);
static_assert(offsetof(OpponentDriveState, curvatureDemand) == 68);
static_assert(offsetof(OpponentDriveState, steeringValue) == 72);
static_assert(offsetof(OpponentDriveState, headingReference) == 76);
static_assert(offsetof(OpponentDriveState, biasActive) == 80);
static_assert(offsetof(OpponentDriveState, biasEndIndex) == 84);
static_assert(offsetof(OpponentDriveState, biasElapsed) == 88);
static_assert(offsetof(OpponentDriveState, biasDuration) == 92);
static_assert(offsetof(OpponentDriveState, biasAmplitude) == 96);
static_assert(offsetof(OpponentDriveState, headingBias) == 100);
static_assert(offsetof(OpponentDriveState, specCopy) == 104);
static_assert(sizeof(OpponentDriveState) == 108);

// One option of an opponent's lane choice (a candidate of its scoring): a
// code (-1 empty) and a lateral value in metres from the course line.
struct LaneOption {
  be<int32_t> code;
  be<float> value;
};
static_assert(sizeof(LaneOption) == 8);
inline constexpr int kLaneOptions = 12;
inline constexpr int kLaneNeighbours = 4;

// An opponent's lane choice (car +0xE10, 140 bytes): its four score curves,
// the options of the last choice and the decision's state.
struct LaneChoiceState {
  // The ScoreCurve records: by a neighbour's weighted gap (the slot kind),
  // by the distance to a neighbour, by the distance to the racing line ahead
  // and to the current position (the two bounds).
  be<uint32_t> curves[4];
  LaneOption options[kLaneOptions];
  be<int32_t> chosen;              // option index of the last decision
  be<float> decisionTimer;         // time until the next decision
  be<float> lowerEdge;             // smoothed road edges, metres
  be<float> upperEdge;
  be<int32_t> courseKey;           // selects the course-distance windows
  be<int32_t> carType;             // the car's +0x84 (not read by the choice)
  be<float> margin;                // kept from the road edges
};
static_assert(offsetof(LaneChoiceState, options) == 0x10);
static_assert(offsetof(LaneChoiceState, options[1].value) == 0x1C);
static_assert(offsetof(LaneChoiceState, chosen) == 112);
static_assert(offsetof(LaneChoiceState, decisionTimer) == 116);
static_assert(offsetof(LaneChoiceState, lowerEdge) == 120);
static_assert(offsetof(LaneChoiceState, upperEdge) == 124);
static_assert(offsetof(LaneChoiceState, courseKey) == 128);
static_assert(offsetof(LaneChoiceState, carType) == 132);
static_assert(offsetof(LaneChoiceState, margin) == 136);
static_assert(sizeof(LaneChoiceState) == 140);

// The situation the lane choice scores its options against (88 bytes, built
// each frame on the stack): the road band and the four nearest cars.
struct LaneChoiceInput {
  be<float> courseDistance;
  be<float> racingLine;            // racing-line offset ten points ahead, metres (the first bound)
  be<float> lateral;               // the car's lateral offset, metres (the second bound)
  be<int32_t> codes[kLaneNeighbours];     // neighbour option codes (the slot kinds), -1 absent
  be<float> gaps[kLaneNeighbours];        // weighted gaps (the slot attributes)
  be<float> laterals[kLaneNeighbours];    // lateral offsets, metres (the slot positions)
  be<int32_t> curveFlag;           // 1: the bound terms take the curves' weights
  be<float> lowerEdge;             // road edges ten points ahead, metres
  be<float> upperEdge;
  be<int32_t> filterAhead;         // non-zero: the cars ahead weigh nothing (the car's +0xF08)
  be<int32_t> unused76;
  be<float> target;                // decision: the target lateral offset, metres
  be<int32_t> offLine;             // decision: 1 when the target is not the racing line
};
static_assert(offsetof(LaneChoiceInput, racingLine) == 0x4);
static_assert(offsetof(LaneChoiceInput, lateral) == 0x8);
static_assert(offsetof(LaneChoiceInput, codes) == 0xC);
static_assert(offsetof(LaneChoiceInput, gaps) == 0x1C);
static_assert(offsetof(LaneChoiceInput, laterals) == 0x2C);
static_assert(offsetof(LaneChoiceInput, curveFlag) == 0x3C);
static_assert(offsetof(LaneChoiceInput, lowerEdge) == 64);
static_assert(offsetof(LaneChoiceInput, upperEdge) == 68);
static_assert(offsetof(LaneChoiceInput, filterAhead) == 0x48);
static_assert(offsetof(LaneChoiceInput, target) == 80);
static_assert(offsetof(LaneChoiceInput, offLine) == 84);
static_assert(sizeof(LaneChoiceInput) == 88);

// An opponent's driver profile (car +0xE9C, 112 bytes), also its driver
// record (OpponentDriverRecord): the curves of its boost requests, its pace factors by the gap
// between two cars, the cars it measures, and its boost request state.
struct DriverProfile {
  be<uint32_t> urgeCurve;          // ScoreCurve records found by the profile names (0 when not found)
  be<uint32_t> boostCurve;         // added while the reference car boosts
  be<uint32_t> chanceCurve;        // percent chance by 4 x stage + level
  be<int32_t> driverIndex;         // the car's +0xB0, 0..19
  be<int32_t> behaviour;           // behaviour type
  be<int32_t> referenceNumber;     // 1-based opponent number of behaviour type 4
  be<int32_t> curveArgument;       // the argument of the four score-curve names
  be<float> behindPace;            // pace factor far behind
  be<float> farBehindGap;
  be<float> behindRampGap;         // the gap below which the behind ramp starts
  be<float> behindSlope;
  be<float> aheadPace;             // pace factor far ahead
  be<float> aheadRampGap;          // the gap above which the ahead ramp starts
  be<float> farAheadGap;
  be<float> aheadSlope;
  be<float> boostPace;
  be<float> blendTimer;            // the boost blend timer
  be<float> basePace;
  be<uint32_t> firstGapCar;        // the gap is first - second (RaceCar addresses)
  be<uint32_t> secondGapCar;
  be<uint32_t> ownCar;
  be<uint32_t> referenceCar;       // player car 0
  be<int32_t> requestsLeft;        // boost requests left
  be<int32_t> urgeLevel;           // 0 to 3
  be<float> urge;                  // the urge accumulator
  be<float> hold;                  // hold value of the current request or cool-down
  be<int32_t> requestState;        // 0 idle, 1 to 3 the level requested, -1 cool-down
  be<int32_t> countdown;           // 180 at every attempt, down by one a call
};
static_assert(offsetof(DriverProfile, driverIndex) == 0x0C);
static_assert(offsetof(DriverProfile, curveArgument) == 0x18);
static_assert(offsetof(DriverProfile, behindPace) == 0x1C);
static_assert(offsetof(DriverProfile, behindSlope) == 0x28);
static_assert(offsetof(DriverProfile, aheadPace) == 0x2C);
static_assert(offsetof(DriverProfile, aheadSlope) == 0x38);
static_assert(offsetof(DriverProfile, boostPace) == 0x3C);
static_assert(offsetof(DriverProfile, blendTimer) == 0x40);
static_assert(offsetof(DriverProfile, basePace) == 0x44);
static_assert(offsetof(DriverProfile, firstGapCar) == 0x48);
static_assert(offsetof(DriverProfile, ownCar) == 0x50);
static_assert(offsetof(DriverProfile, referenceCar) == 0x54);
static_assert(offsetof(DriverProfile, requestsLeft) == 0x58);
static_assert(offsetof(DriverProfile, urgeLevel) == 0x5C);
static_assert(offsetof(DriverProfile, urge) == 0x60);
static_assert(offsetof(DriverProfile, hold) == 0x64);
static_assert(offsetof(DriverProfile, requestState) == 0x68);
static_assert(offsetof(DriverProfile, countdown) == 0x6C);
static_assert(sizeof(DriverProfile) == 112);

// The physics body (car +0x740, 1604 bytes), cleared by every car reset.
struct CarBody {
  be<float> position[3];
  EulerAngles angles;            // pitch, heading, roll; order code 4
  be<float> previousPosition[3];  // at the start of the last motion step
  EulerAngles secondAngles;      // the angles at the start of the last motion step
  be<float> wheelVectors[4][3];  // wheel contact vectors (the four corners), body frame
  be<float> gridCorners[4][3];   // the corners through the orientation, in grid units
  be<float> worldVelocity[3];
  uint8_t unused0A4[0x0C];
  be<float> localVelocity[3];    // [2] forward
  uint8_t unused0BC[0x0C];
  be<float> angularVelocity[3];
  uint8_t unused0D4[0x54];
  be<float> upScaled[3];         // up axis times the up offset
  be<float> upAxis[3];
  be<int32_t> opponentKind;      // 1 for kinds with bit 0 clear
  be<int32_t> courseIndex;       // course point index
  be<int32_t> previousCourseIndex;
  be<int32_t> moved;
  be<float> fractionScaled;      // point fraction x course length scale
  be<float> lateralScaled;
  be<float> pointFraction;
  be<float> value15C;
  be<float> lateralFraction;     // on the road, clamped
  be<int32_t> holdWord;          // the hold count runs while it is 1
  be<int16_t> backwardFlag;
  be<int16_t> wallContactFlag;   // 1 after a wall contact in this step
  be<int32_t> progress;          // 102 per course point
  be<float> fractionScaledCopy;
  be<int32_t> pointCount;
  be<int32_t> progressLessFraction;
  be<int32_t> previousProgressLessFraction;
  be<int32_t> distance;
  be<int32_t> progressReference;
  uint8_t unused188[4];
  RowMatrix3 matrixA;
  RowMatrix3 courseFrame;        // also the car-space rows of the look-ahead
  RowMatrix3 tiltMatrix;         // the ground frame
  RowMatrix3 matrixD;
  RowMatrix3 matrixE;
  be<float> frame[4][4];         // orientation: three rotation rows, row 3 the position
  EulerAngles tiltAngles;        // [0] and [2] are the two tilt angles
  uint8_t unused2CC[8];
  be<float> driveForce;
  be<float> groundVelocity[3];   // tilted local velocity
  be<float> tiltedVector[3];
  be<float> surfaceNormal[3];    // body frame
  be<float> value2FC;
  uint8_t unused300[4];
  be<float> planeNormal[3];
  EulerAngles planeAngles;
  uint8_t unused320[4];
  be<float> headingReference;    // the drift angle the automatic driver steers against
  be<int16_t> frontPairContact;
  be<int16_t> rearPairContact;
  be<int32_t> driveContact;      // the contact word: nonzero couples the engine
  be<float> referencePoint[3];   // R
  uint8_t unused33C[8];
  be<int32_t> bottomOutCount;
  be<int32_t> contactCount;      // wheels touching; the upshift gate
  uint8_t unused34C[0x0C];
  be<uint16_t> zoneLatch;        // 0 or 1
  uint8_t unused35A[2];
  be<int32_t> latchCourseIndex;
  be<float> mass;
  be<float> inertiaA;
  uint8_t unused368[4];
  be<float> inertiaB;
  be<float> value370;
  be<float> speedScaled;         // second speed scale x speed
  be<float> speed;
  be<float> courseSpeed;
  be<uint32_t> spec;             // the CarSpec bound by ApplyCarSpec
  be<float> steerAngle;
  uint8_t unused388[0x14];
  be<float> driftAngle;          // the body angle value the power unit reads
  uint8_t unused3A0[4];
  // The cars nearest ahead and behind (their CarBody addresses, 0 none) and
  // the gaps to them; the race step fills slots 0 and 1 of each group.
  be<uint32_t> aheadCars[8];
  be<float> aheadGaps[8];
  be<uint32_t> behindCars[8];
  be<float> behindGaps[8];
  be<float> inertia[3];
  be<float> inertiaRatios[3];
  // An opponent's drive state; its first word is also the hold blocker
  // (nonzero keeps the hold flag from rising), its lane target and
  // course-line position the reference values copied from +0x160.
  OpponentDriveState drive;
  uint8_t specCopy[sizeof(CarSpec)];  // an opponent's own copy of its CarSpec
};
static_assert(offsetof(CarBody, angles) == 0x0C);
static_assert(offsetof(CarBody, previousPosition) == 0x1C);
static_assert(offsetof(CarBody, secondAngles) == 0x28);
static_assert(offsetof(CarBody, gridCorners) == 0x68);
static_assert(offsetof(CarBody, wheelVectors) == 0x38);
static_assert(offsetof(CarBody, worldVelocity) == 0x98);
static_assert(offsetof(CarBody, localVelocity) == 0xB0);
static_assert(offsetof(CarBody, angularVelocity) == 0xC8);
static_assert(offsetof(CarBody, upScaled) == 0x128);
static_assert(offsetof(CarBody, upAxis) == 0x134);
static_assert(offsetof(CarBody, opponentKind) == 0x140);
static_assert(offsetof(CarBody, courseIndex) == 0x144);
static_assert(offsetof(CarBody, previousCourseIndex) == 0x148);
static_assert(offsetof(CarBody, moved) == 0x14C);
static_assert(offsetof(CarBody, fractionScaled) == 0x150);
static_assert(offsetof(CarBody, pointFraction) == 0x158);
static_assert(offsetof(CarBody, lateralFraction) == 0x160);
static_assert(offsetof(CarBody, holdWord) == 0x164);
static_assert(offsetof(CarBody, backwardFlag) == 0x168);
static_assert(offsetof(CarBody, wallContactFlag) == 0x16A);
static_assert(offsetof(CarBody, progress) == 0x16C);
static_assert(offsetof(CarBody, pointCount) == 0x174);
static_assert(offsetof(CarBody, progressLessFraction) == 0x178);
static_assert(offsetof(CarBody, distance) == 0x180);
static_assert(offsetof(CarBody, progressReference) == 0x184);
static_assert(offsetof(CarBody, matrixA) == 0x18C);
static_assert(offsetof(CarBody, courseFrame) == 0x1BC);
static_assert(offsetof(CarBody, tiltMatrix) == 0x1EC);
static_assert(offsetof(CarBody, matrixD) == 0x21C);
static_assert(offsetof(CarBody, matrixE) == 0x24C);
static_assert(offsetof(CarBody, frame) == 0x27C);
static_assert(offsetof(CarBody, frame[3]) == 0x2AC);
static_assert(offsetof(CarBody, tiltAngles) == 0x2BC);
static_assert(offsetof(CarBody, driveForce) == 0x2D4);
static_assert(offsetof(CarBody, groundVelocity) == 0x2D8);
static_assert(offsetof(CarBody, tiltedVector) == 0x2E4);
static_assert(offsetof(CarBody, surfaceNormal) == 0x2F0);
static_assert(offsetof(CarBody, value2FC) == 0x2FC);
static_assert(offsetof(CarBody, planeNormal) == 0x304);
static_assert(offsetof(CarBody, planeAngles) == 0x310);
static_assert(offsetof(CarBody, headingReference) == 0x324);
static_assert(offsetof(CarBody, frontPairContact) == 0x328);
static_assert(offsetof(CarBody, rearPairContact) == 0x32A);
static_assert(offsetof(CarBody, driveContact) == 0x32C);
static_assert(offsetof(CarBody, referencePoint) == 0x330);
static_assert(offsetof(CarBody, bottomOutCount) == 0x344);
static_assert(offsetof(CarBody, contactCount) == 0x348);
static_assert(offsetof(CarBody, zoneLatch) == 0x358);
static_assert(offsetof(CarBody, latchCourseIndex) == 0x35C);
static_assert(offsetof(CarBody, mass) == 0x360);
static_assert(offsetof(CarBody, inertiaA) == 0x364);
static_assert(offsetof(CarBody, inertiaB) == 0x36C);
static_assert(offsetof(CarBody, value370) == 0x370);
static_assert(offsetof(CarBody, speedScaled) == 0x374);
static_assert(offsetof(CarBody, speed) == 0x378);
static_assert(offsetof(CarBody, courseSpeed) == 0x37C);
static_assert(offsetof(CarBody, spec) == 0x380);
static_assert(offsetof(CarBody, steerAngle) == 0x384);
static_assert(offsetof(CarBody, driftAngle) == 0x39C);
static_assert(offsetof(CarBody, aheadCars) == 0xAE4 - 0x740);
static_assert(offsetof(CarBody, aheadGaps) == 0xB04 - 0x740);
static_assert(offsetof(CarBody, behindCars) == 0xB24 - 0x740);
static_assert(offsetof(CarBody, behindGaps) == 0xB44 - 0x740);
static_assert(offsetof(CarBody, inertia) == 0x424);
static_assert(offsetof(CarBody, inertiaRatios) == 0x430);
static_assert(offsetof(CarBody, drive) == 0x43C);
static_assert(offsetof(CarBody, drive.laneTarget) == 0x448);
static_assert(offsetof(CarBody, specCopy) == 0x4A8);
static_assert(sizeof(CarBody) == 0x644);

// Values for the cameras (car +0xD84, 136 bytes), refreshed by
// FillCarViewRecord.
struct CarViewRecord {
  be<float> displayOffset[3];
  be<float> dimensions[4];  // body length, width, height, reference height ratio
  be<float> values[2];
  be<float> steerFraction;
  be<int32_t> section;      // the car's zone index
  be<float> groundSpeed[3];
  be<float> driftAngle;
  be<float> forwardVelocity;
  be<float> rows[3][4];
  be<int32_t> jumpPhase;
  be<uint32_t> envelope;    // the pulse envelope output's bits
  be<float> level;
  be<uint32_t> courseFlags;
  be<uint32_t> lineBit;
  be<uint32_t> zoneHeader;  // first word of the car's zone record
};
static_assert(offsetof(CarViewRecord, dimensions) == 0x0C);
static_assert(offsetof(CarViewRecord, values) == 0x1C);
static_assert(offsetof(CarViewRecord, steerFraction) == 0x24);
static_assert(offsetof(CarViewRecord, section) == 0x28);
static_assert(offsetof(CarViewRecord, groundSpeed) == 0x2C);
static_assert(offsetof(CarViewRecord, driftAngle) == 0x38);
static_assert(offsetof(CarViewRecord, rows) == 0x40);
static_assert(offsetof(CarViewRecord, jumpPhase) == 0x70);
static_assert(offsetof(CarViewRecord, level) == 0x78);
static_assert(offsetof(CarViewRecord, zoneHeader) == 0x84);
static_assert(sizeof(CarViewRecord) == 0x88);

// The engine and transmission state (car +0xFD4, 184 bytes).
struct PowerUnit {
  be<uint32_t> block;          // the CarSpec's PowerBlock
  be<int32_t> manual;          // nonzero: gears from the control word's shift bits
  be<int32_t> shiftState;      // 0 engaged, 1 up, 2 down, 3 re-engaged
  be<int32_t> shiftTimer;
  be<int32_t> gear;
  be<float> clutch;            // rest value open, unit value closed
  be<float> coupling;
  be<float> throttleOutput;
  be<float> throttleTarget;
  be<float> throttleRamp;
  be<float> engineSpeed;
  be<float> engineSpeedMultiple;
  be<float> engineRate;
  be<float> engineRateChange;
  be<float> netTorque;
  be<float> curveTorque;
  be<float> brakeTorque;
  be<float> wheelTorque;
  be<float> scaledWheelTorque;
  be<float> driveTorque;
  be<float> engineWheelSpeed;
  uint8_t unused54[4];
  be<float> wheelSideSpeed;
  uint8_t unused5C[4];
  be<float> forwardWheelSpeed;
  be<float> launchLength;
  be<float> launchTimeLeft;
  be<float> speedMismatch;
  uint8_t unused70[8];
  be<float> brakeTarget;       // brake level times the level scale
  be<float> brakeRamp;         // the brake amount applied
  be<float> brakeForce;        // along the body's longitudinal axis
  be<int32_t> modeCopy;        // the car mode; 2 pre-start
  be<float> driveSideHeight;
  be<float> speedScale;
  be<float> loadLevel;
  be<float> loadRate;
  be<float> curveMaximum;
  be<float> holdCount;
  be<float> loadGain;
  be<int32_t> overRevFlag;     // the over-run event: 1 for one step
  be<int32_t> overRevCounter;
  be<float> overRevValues[2];  // the accumulated drop, and the drop of the previous step
  be<int32_t> shiftPointFlag;
};
static_assert(offsetof(PowerUnit, manual) == 0x04);
static_assert(offsetof(PowerUnit, shiftState) == 0x08);
static_assert(offsetof(PowerUnit, shiftTimer) == 0x0C);
static_assert(offsetof(PowerUnit, gear) == 0x10);
static_assert(offsetof(PowerUnit, clutch) == 0x14);
static_assert(offsetof(PowerUnit, coupling) == 0x18);
static_assert(offsetof(PowerUnit, throttleOutput) == 0x1C);
static_assert(offsetof(PowerUnit, throttleTarget) == 0x20);
static_assert(offsetof(PowerUnit, throttleRamp) == 0x24);
static_assert(offsetof(PowerUnit, engineSpeed) == 0x28);
static_assert(offsetof(PowerUnit, engineSpeedMultiple) == 0x2C);
static_assert(offsetof(PowerUnit, engineRate) == 0x30);
static_assert(offsetof(PowerUnit, engineRateChange) == 0x34);
static_assert(offsetof(PowerUnit, netTorque) == 0x38);
static_assert(offsetof(PowerUnit, curveTorque) == 0x3C);
static_assert(offsetof(PowerUnit, brakeTorque) == 0x40);
static_assert(offsetof(PowerUnit, wheelTorque) == 0x44);
static_assert(offsetof(PowerUnit, scaledWheelTorque) == 0x48);
static_assert(offsetof(PowerUnit, driveTorque) == 0x4C);
static_assert(offsetof(PowerUnit, engineWheelSpeed) == 0x50);
static_assert(offsetof(PowerUnit, wheelSideSpeed) == 0x58);
static_assert(offsetof(PowerUnit, forwardWheelSpeed) == 0x60);
static_assert(offsetof(PowerUnit, launchLength) == 0x64);
static_assert(offsetof(PowerUnit, launchTimeLeft) == 0x68);
static_assert(offsetof(PowerUnit, speedMismatch) == 0x6C);
static_assert(offsetof(PowerUnit, brakeTarget) == 0x78);
static_assert(offsetof(PowerUnit, brakeRamp) == 0x7C);
static_assert(offsetof(PowerUnit, brakeForce) == 0x80);
static_assert(offsetof(PowerUnit, modeCopy) == 0x84);
static_assert(offsetof(PowerUnit, driveSideHeight) == 0x88);
static_assert(offsetof(PowerUnit, speedScale) == 0x8C);
static_assert(offsetof(PowerUnit, loadLevel) == 0x90);
static_assert(offsetof(PowerUnit, loadRate) == 0x94);
static_assert(offsetof(PowerUnit, curveMaximum) == 0x98);
static_assert(offsetof(PowerUnit, holdCount) == 0x9C);
static_assert(offsetof(PowerUnit, loadGain) == 0xA0);
static_assert(offsetof(PowerUnit, overRevFlag) == 0xA4);
static_assert(offsetof(PowerUnit, overRevCounter) == 0xA8);
static_assert(offsetof(PowerUnit, overRevValues) == 0xAC);
static_assert(offsetof(PowerUnit, shiftPointFlag) == 0xB4);
static_assert(sizeof(PowerUnit) == 0xB8);

// The drivetrain record (car +0x108C, 60 bytes). UpdateDrivetrainRecord
// (the player car classes) writes the drive force U each step into the gain
// pair (U, -U), +0x18 and the rate pair (f U, -f U), f the drive factor.
struct DrivetrainRecord {
  be<float> speedTerm;          // c1 x min(speed, top speed) x the step
  be<float> fallOff;            // (1 - speed / top speed) squared below the top speed, else 0
  be<float> steerGain[2];       // for negative, positive steering
  be<float> steerLimit[2];
  be<float> driveForce;         // U
  uint8_t unused1C[0x04];
  be<float> steerRate[2];
  uint8_t unused28[0x04];
  be<float> steerFraction;
  uint8_t unused30[4];
  be<float> driveFactor;
  be<uint32_t> parameters;  // the CarSpec's DrivetrainBlock
};
static_assert(offsetof(DrivetrainRecord, fallOff) == 0x04);
static_assert(offsetof(DrivetrainRecord, steerGain) == 0x08);
static_assert(offsetof(DrivetrainRecord, steerLimit) == 0x10);
static_assert(offsetof(DrivetrainRecord, driveForce) == 0x18);
static_assert(offsetof(DrivetrainRecord, steerRate) == 0x20);
static_assert(offsetof(DrivetrainRecord, steerFraction) == 0x2C);
static_assert(offsetof(DrivetrainRecord, parameters) == 0x38);
static_assert(sizeof(DrivetrainRecord) == 0x3C);

// The course wall contact of the car's last course solution (car +0x2E8,
// grid units): zero without a contact.
struct WallContactRecord {
  be<float> normalPush[3];      // the solver's vector A
  be<float> correction[3];
  be<int32_t> result;           // the contact kind, 0 for none
  be<int32_t> word304;
  be<float> contactAngle;       // S; its sign goes with the impact
  be<float> impact;             // T
  be<float> wallDirection[3];   // B
};
static_assert(offsetof(WallContactRecord, correction) == 0x0C);
static_assert(offsetof(WallContactRecord, result) == 0x18);
static_assert(offsetof(WallContactRecord, contactAngle) == 0x20);
static_assert(offsetof(WallContactRecord, impact) == 0x24);
static_assert(offsetof(WallContactRecord, wallDirection) == 0x28);
static_assert(sizeof(WallContactRecord) == 0x34);

// Car kinds (+0x14). Bit 0 set: the car sits in the player-car array.
inline constexpr int32_t kPlayerCarKind = 1;
inline constexpr int32_t kOpponentCarKind = 2;
inline constexpr int32_t kLocalNetworkCarKind = 0x1001;
inline constexpr int32_t kRemoteNetworkCarKind = 0x2002;
// Car modes (+0x1678).
inline constexpr int32_t kCarModeRacing = 0;
inline constexpr int32_t kCarModePreStart = 2;
inline constexpr int32_t kCarModeStopped = 3;

struct RaceCar {
  // ---- The course-tracker base part (+0x000 .. +0x73F) ----
  be<uint32_t> classTable;
  uint8_t unused004[0x0C];
  be<int32_t> active;            // nonzero takes the car into every scheduler phase
  be<int32_t> kind;
  be<int32_t> index;             // 0 or 1 for the two local players
  be<uint32_t> seed;             // the car's own random generator
  uint8_t startRecord[0x84];     // the car's copy of its CarEntryRecord (140 bytes) ...
  be<float> startRecordValue;    // ... whose word +0x84 the publication scales
  uint8_t startRecordTail[4];
  be<int32_t> word0AC;           // -1 at reset
  be<int32_t> driverIndex;       // set by the race start; the race audio takes 1 as player one
  uint8_t unused0B4[0x10];
  be<int32_t> startMode;         // the mode race set-up gives a player car
  be<int32_t> courseSolveHold;   // 1 skips the course solve
  be<float> position[3];         // course frame
  be<float> velocity[3];         // first converted body vector
  be<float> spin[3];             // second converted body vector
  be<float> scaledSpeed;
  Quaternion orientation;
  be<float> vectorC[3];
  be<float> vectorD[3];
  be<float> wheelPositions[4][3];       // car frame
  be<float> wheelWorldPositions[4][3];
  EulerAngles wheelAngles[4];
  be<float> wheelPositionsB[4][3];
  EulerAngles wheelAnglesB[4];
  be<float> baseFactors[2];             // one at reset
  be<float> baseValues[2];              // zero at reset
  be<float> controlLevels[2];           // throttle and brake levels, scaled
  be<int32_t> gearDisplay;              // gear index + 1
  be<float> engineSpeedMultiple;
  be<float> nearestWallVector[3];
  be<float> wheelContact[4];
  be<float> pulseProgress;
  be<int32_t> jumpEvent;
  be<int32_t> takeOffWord;
  be<int32_t> launchGrade;              // 0, 1 or 2
  be<float> values278[2];
  be<int32_t> modelDimensionsUsed;      // 0 after the fallback
  be<float> clutchCopy;
  be<int32_t> backwardFlagCopy;
  be<int32_t> word28C;
  be<float> values290[2];
  be<int32_t> gearDisplayB;
  be<float> engineSpeedMultipleB;
  be<float> bodyHeight;                 // from the CarSpec
  be<int32_t> holdFlag;
  be<float> loadLevelCopy;
  be<float> levelCopies[3];
  be<float> levelMargin;
  be<float> headingCopy;                // the body heading
  be<int32_t> shiftPointCopy;
  be<int32_t> boostBars;
  uint8_t unused2C8[0x08];
  be<int32_t> hudPlace;                 // the race position the online HUD shows in the one-view race
  be<int32_t> lapDisplay[3];            // the lap-time displays the race modes write for the HUD
  be<int32_t> lapIndex;
  be<int32_t> eventFlags;               // the race's car events: 1 the race modes', 2 contact, 4 motion
  WallContactRecord wallContact;
  be<float> collisionVelocity[3];       // the car-to-car collision record
  be<float> collisionPush[3];
  be<int32_t> collisionWord;
  be<int32_t> collisionWordB;
  be<float> hitAngle;                   // of the last car-to-car contact (its sign signs the impact)
  be<float> hitStrength;                // of the last car-to-car contact
  be<int32_t> word344;
  be<int32_t> word348;
  be<float> values34C[2];
  be<float> wheelPreviousWorldPositions[4][3];
  be<float> wheelContactB[4];
  be<float> springFractions[4];
  be<float> rearCount;
  be<float> heightAboveTracker;
  be<int32_t> contactFlag;
  be<int32_t> pulseStateCopy;
  be<int32_t> zoneSwitch;               // 0 or 1
  be<float> scaledForward;
  be<int32_t> overRevCopy;
  be<int32_t> pulseRequest;             // 0 none, else the kind of pulse requested
  be<int32_t> staleWord;                // a remote car whose records are old
  CourseTracker tracker;
  be<uint32_t> geometry;                // the car's CarGeometryRecord
  AreaHitList hitList;                  // owner word: the car's CarContactShape
  be<int32_t> words720[5];
  uint8_t unused734[0x0C];

  // ---- The car base part ----
  CarBody body;
  CarViewRecord view;
  be<uint32_t> zoneRecord;              // the car's CourseZoneRecord
  // The opponents' driving records, filled at the race start.
  LaneChoiceState laneChoice;
  DriverProfile profile;
  uint8_t unusedF0C[4];
  be<uint32_t> spec;                    // the car's CarSpecEntry
  be<uint32_t> curvatureTable;        // course curvature, one f32 for every four path points; 0 for none
  be<uint32_t> control;                 // control word
  uint8_t unusedF1C[4];
  // Copies of the CarSpec (by the start placement, some scaled: see the
  // blocks in car_records.h).
  CarGeometryBlock specGeometry;
  uint8_t unusedF6C[4];
  CarPulseTable specPulse;              // pulse kind k's entries at +0xF74, +0xF80, +0xF8C + 4k
  be<float> valueFC8;
  be<float> valueFCC;
  be<float> valueFD0;
  PowerUnit powerUnit;
  DrivetrainRecord drivetrain;
  WheelSet wheelsA;
  uint8_t unused1604[4];
  // Race values.
  be<float> startDistance;
  be<float> startLateral;
  be<int32_t> startLaps;
  be<int32_t> zoneIndex;                // the course section index
  be<int32_t> latchZoneFlag;
  be<int32_t> latchSearchWord;
  be<float> heldCourseLift;
  be<int32_t> latchZoneNumber;
  be<float> zoneFactor;
  be<int32_t> switchDelay;              // positive counts down, negative up
  be<float> gripFactor;
  be<float> displayOffset[3];
  be<float> frontMountHeight;
  be<float> rearMountHeight;
  be<float> wheelHeights[4];
  be<float> publishedValue;
  be<float> publishedEngineMultiple;
  be<int32_t> publishedGear;
  be<float> inverseMass;
  be<float> value1668;
  be<float> courseHeightTerm;
  be<float> latchZoneValue;
  be<int32_t> holdCount;
  be<int32_t> mode;
  be<int32_t> previousMode;
  be<int32_t> words1680[4];
  be<int32_t> courseFlags;
  be<int32_t> lineBits;                 // bit 0: line 1 of the course
  be<float> catchUpFactor;              // U1 when no catch-up applies
  be<float> ownSpeedFactor;
  be<float> timeScale;
  be<float> inverseTimeScale;
  be<float> linearStep;
  be<float> inverseLinearStep;
  be<float> angularStep;
  be<float> catchUpCounter;
  be<float> scaledVelocity[3];
  be<float> scaledSpin[3];
  be<float> vectors16D0[2][3];
  // Model dimensions.
  be<float> wheelbase;                  // L
  be<float> frontModelMountHeight;      // x body scale
  be<float> rearModelMountHeight;       // x body scale
  be<float> frontTrackAddition;
  be<float> rearTrackAddition;
  be<float> frontMountValue;
  be<float> secondRearValue;
  uint8_t modelTableFlag;
  uint8_t modelKindFlag;
  uint8_t unused1706[2];
  be<float> frontAxle;
  be<float> rearAxle;
  be<float> frontHalfTrack;
  be<float> rearHalfTrack;
  // Pulse (the boost fields) and start level.
  be<float> pulseValue;
  be<float> driveFactor;
  be<int32_t> pulseState;               // 0 idle .. 3 cool-down
  be<float> startLevel;
  be<float> startLevelB;
  be<int32_t> word172C;
  be<float> levelValues[3];
  be<float> values173C[5];
  be<int32_t> word1750;
  be<float> pulseRise[3];               // kind k at +0x1750 + 4k
  be<float> inverseBandLow;
  be<float> inverseBandHigh;
  be<float> inversePeakMargins[3];      // kind k at +0x1764 + 4k
  be<int32_t> words1774[2];
  be<float> marginBounds[2];
  be<int32_t> pulseCounter;             // phases 1 and 2
  be<int32_t> pulseCoolDown;            // phase 3
  be<int32_t> pulseCopyHold;
  be<int32_t> pulseKind;
  be<float> gravityMultiplier;
  be<int32_t> envelopeTimer;
  be<float> envelopeOutput;
  be<int32_t> acceptedKind;             // the kind accepted in this step
  be<int32_t> startFlags;               // values 2 and 4
  be<float> contactValue;
  be<float> brakeHeat;
  be<float> value17B0;
  be<float> landingStrength;
  be<float> airtime;
  be<float> impactPeak;
  be<int32_t> vibrationFrames[2];
  be<float> vibrationStrengths[2];
  // The remote-car state block, around wheel set B: a networked car's
  // received record and its prediction.
  uint8_t remoteSeeded;                 // 1 once the block is seeded
  uint8_t unused17D1[3];
  be<int32_t> remoteStepFrame;          // frame of the last course step (after a decode: the record's stamp)
  be<int32_t> remoteRecordAge;          // age of the last record in frames
  be<int32_t> remoteStamp;              // stamp of the last record taken
  be<float> targetPosition[3];          // the predicted position, advanced by the course step
  be<float> receivedPosition[3];
  be<float> smoothedPosition[3];        // the motion step's position of this frame
  be<float> previousSmoothedPosition[3];  // applied to the body in the previous frame
  be<float> receivedVelocity[3];
  be<float> smoothedVelocity[3];        // the frame displacement
  be<float> remoteVector1828[3];        // seeded to the zero constant
  be<float> previousPositionEstimate[3];
  Quaternion targetOrientation;         // the car's current orientation
  Quaternion receivedOrientation;
  Quaternion smoothedOrientation;       // the orientation of the previous frame
  be<float> receivedSpin[3];            // received angular velocity
  uint8_t remoteStepByte;               // cleared by every enabled course step
  uint8_t unused187D[3];
  be<int32_t> remoteStepWord;           // cleared by every enabled course step
  be<int32_t> nearestPathPoint;
  be<int32_t> searchPathPoint;          // centre of the nearest-point search window
  WheelSet wheelsB;
  be<float> courseTurn;                 // total course turn of the course step
  be<float> receivedPublishedValue;     // the sender's publishedValue
  be<float> smoothedSteering;           // the wheel step's steering angle
  be<float> receivedSurface[3];         // surface vector under the received position
  be<float> smoothedSurface[3];         // surface vector under the motion step's position
  be<float> acceptedTiltDifference[2];  // last accepted surface pitch and roll differences
  be<float> acceptedSurfaceTilt[2];     // last accepted pitch and roll of the surface vector
  be<float> remoteHeading;              // seeded: orientation angle 1
  be<float> remoteHeadingChange;        // seeded: zero
  be<float> remotePitch;                // seeded: orientation angle 0
  be<float> remotePitchChange;
  be<float> remoteRoll;                 // seeded: orientation angle 2
  be<float> remoteRollChange;
  be<float> meanMountHeight;            // clamped; the suspension offset bias of every wheel height
  be<float> seatOffset[3];              // added to the position when the car is seated
  uint8_t backwardFlag;                 // 1 when the velocity leads backward along the course
  uint8_t remoteByte1E25;               // seeded 0
  uint8_t surfaceLocked;                // 1: a course section lifted the car onto its surface
  uint8_t recordDecoded;                // 1 once a record is decoded since the last smoothing reset
  uint8_t airborne;                     // 1: the air factor reached its ceiling
  uint8_t unused1E29[3];
  be<int32_t> largestRecordAge;
  // Words whose meaning depends on the class.
  be<uint32_t> classWord;               // player: controller record; opponent: its RacingLineTable
  be<int32_t> autoDrive;                // nonzero lets the automatic driver write the controls
  be<int32_t> classWordB;
  uint8_t unused1E3C[4];
};

// The offsets the car routines, the data and the other subsystems rely on.
static_assert(offsetof(RaceCar, active) == 0x10);
static_assert(offsetof(RaceCar, kind) == 0x14);
static_assert(offsetof(RaceCar, index) == 0x18);
static_assert(offsetof(RaceCar, seed) == 0x1C);
static_assert(offsetof(RaceCar, startRecord) == 0x20);
static_assert(offsetof(RaceCar, startRecordValue) == 0xA4);
static_assert(offsetof(RaceCar, word0AC) == 0xAC);
static_assert(offsetof(RaceCar, startMode) == 0xC4);
static_assert(offsetof(RaceCar, courseSolveHold) == 0xC8);
static_assert(offsetof(RaceCar, position) == 0xCC);
static_assert(offsetof(RaceCar, velocity) == 0xD8);
static_assert(offsetof(RaceCar, spin) == 0xE4);
static_assert(offsetof(RaceCar, scaledSpeed) == 0xF0);
static_assert(offsetof(RaceCar, orientation) == 0xF4);
static_assert(offsetof(RaceCar, vectorC) == 0x104);
static_assert(offsetof(RaceCar, vectorD) == 0x110);
static_assert(offsetof(RaceCar, wheelPositions) == 0x11C);
static_assert(offsetof(RaceCar, wheelWorldPositions) == 0x14C);
static_assert(offsetof(RaceCar, driverIndex) == 0xB0);
static_assert(offsetof(RaceCar, vectorC) == 0x104);
static_assert(offsetof(RaceCar, vectorD) == 0x110);
static_assert(offsetof(RaceCar, wheelAngles) == 0x17C);
static_assert(offsetof(RaceCar, wheelPositionsB) == 0x1BC);
static_assert(offsetof(RaceCar, wheelAnglesB) == 0x1EC);
static_assert(offsetof(RaceCar, baseFactors) == 0x22C);
static_assert(offsetof(RaceCar, baseValues) == 0x234);
static_assert(offsetof(RaceCar, controlLevels) == 0x23C);
static_assert(offsetof(RaceCar, gearDisplay) == 0x244);
static_assert(offsetof(RaceCar, engineSpeedMultiple) == 0x248);
static_assert(offsetof(RaceCar, nearestWallVector) == 0x24C);
static_assert(offsetof(RaceCar, wheelContact) == 0x258);
static_assert(offsetof(RaceCar, pulseProgress) == 0x268);
static_assert(offsetof(RaceCar, jumpEvent) == 0x26C);
static_assert(offsetof(RaceCar, takeOffWord) == 0x270);
static_assert(offsetof(RaceCar, launchGrade) == 0x274);
static_assert(offsetof(RaceCar, values278) == 0x278);
static_assert(offsetof(RaceCar, modelDimensionsUsed) == 0x280);
static_assert(offsetof(RaceCar, clutchCopy) == 0x284);
static_assert(offsetof(RaceCar, backwardFlagCopy) == 0x288);
static_assert(offsetof(RaceCar, word28C) == 0x28C);
static_assert(offsetof(RaceCar, values290) == 0x290);
static_assert(offsetof(RaceCar, gearDisplayB) == 0x298);
static_assert(offsetof(RaceCar, engineSpeedMultipleB) == 0x29C);
static_assert(offsetof(RaceCar, bodyHeight) == 0x2A0);
static_assert(offsetof(RaceCar, holdFlag) == 0x2A4);
static_assert(offsetof(RaceCar, loadLevelCopy) == 0x2A8);
static_assert(offsetof(RaceCar, levelCopies) == 0x2AC);
static_assert(offsetof(RaceCar, levelMargin) == 0x2B8);
static_assert(offsetof(RaceCar, headingCopy) == 0x2BC);
static_assert(offsetof(RaceCar, shiftPointCopy) == 0x2C0);
static_assert(offsetof(RaceCar, boostBars) == 0x2C4);
static_assert(offsetof(RaceCar, hudPlace) == 0x2D0);
static_assert(offsetof(RaceCar, lapDisplay) == 0x2D4);
static_assert(offsetof(RaceCar, lapIndex) == 0x2E0);
static_assert(offsetof(RaceCar, eventFlags) == 0x2E4);
static_assert(offsetof(RaceCar, wallContact) == 0x2E8);
static_assert(offsetof(RaceCar, collisionVelocity) == 0x31C);
static_assert(offsetof(RaceCar, collisionPush) == 0x328);
static_assert(offsetof(RaceCar, collisionWord) == 0x334);
static_assert(offsetof(RaceCar, collisionWordB) == 0x338);
static_assert(offsetof(RaceCar, hitAngle) == 0x33C);
static_assert(offsetof(RaceCar, hitStrength) == 0x340);
static_assert(offsetof(RaceCar, word344) == 0x344);
static_assert(offsetof(RaceCar, word348) == 0x348);
static_assert(offsetof(RaceCar, values34C) == 0x34C);
static_assert(offsetof(RaceCar, wheelPreviousWorldPositions) == 0x354);
static_assert(offsetof(RaceCar, wheelContactB) == 0x384);
static_assert(offsetof(RaceCar, springFractions) == 0x394);
static_assert(offsetof(RaceCar, rearCount) == 0x3A4);
static_assert(offsetof(RaceCar, heightAboveTracker) == 0x3A8);
static_assert(offsetof(RaceCar, contactFlag) == 0x3AC);
static_assert(offsetof(RaceCar, pulseStateCopy) == 0x3B0);
static_assert(offsetof(RaceCar, zoneSwitch) == 0x3B4);
static_assert(offsetof(RaceCar, scaledForward) == 0x3B8);
static_assert(offsetof(RaceCar, overRevCopy) == 0x3BC);
static_assert(offsetof(RaceCar, pulseRequest) == 0x3C0);
static_assert(offsetof(RaceCar, staleWord) == 0x3C4);
static_assert(offsetof(RaceCar, tracker) == 0x3C8);
static_assert(offsetof(RaceCar, tracker) + offsetof(CourseTracker, heading) == 0x3D0);
static_assert(offsetof(RaceCar, tracker) + offsetof(CourseTracker, height) == 0x3D4);
static_assert(offsetof(RaceCar, tracker) + offsetof(CourseTracker, courseDistance) == 0x3D8);
static_assert(offsetof(RaceCar, tracker) + offsetof(CourseTracker, lateral) == 0x3DC);
static_assert(offsetof(RaceCar, tracker) + offsetof(CourseTracker, normal) == 0x3FC);
static_assert(offsetof(RaceCar, tracker) + offsetof(CourseTracker, laps) == 0x40C);
static_assert(offsetof(RaceCar, tracker) + offsetof(CourseTracker, lookupVariant) == 0x428);
static_assert(offsetof(RaceCar, tracker) + offsetof(CourseTracker, startDistance) == 0x430);
static_assert(offsetof(RaceCar, geometry) == 0x60C);
static_assert(offsetof(RaceCar, hitList) == 0x610);
static_assert(offsetof(RaceCar, hitList) + offsetof(AreaHitList, owner) == 0x61C);
static_assert(offsetof(RaceCar, words720) == 0x720);
static_assert(offsetof(RaceCar, body) == 0x740);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, worldVelocity) == 0x7D8);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, localVelocity) == 0x7F0);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, angularVelocity) == 0x808);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, upScaled) == 0x868);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, courseIndex) == 0x884);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, previousCourseIndex) == 0x888);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, moved) == 0x88C);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, lateralFraction) == 0x8A0);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, backwardFlag) == 0x8A8);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, progress) == 0x8AC);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, distance) == 0x8C0);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, progressReference) == 0x8C4);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, courseFrame) == 0x8FC);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, courseFrame.m[2]) == 0x91C);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, tiltMatrix) == 0x92C);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, frame) == 0x9BC);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, tiltAngles) == 0x9FC);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, tiltAngles.angle[2]) == 0xA04);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, driveForce) == 0xA14);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, groundVelocity) == 0xA18);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, tiltedVector) == 0xA24);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, surfaceNormal) == 0xA30);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, headingReference) == 0xA64);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, driveContact) == 0xA6C);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, contactCount) == 0xA88);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, zoneLatch) == 0xA98);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, latchCourseIndex) == 0xA9C);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, mass) == 0xAA0);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, speedScaled) == 0xAB4);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, speed) == 0xAB8);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, spec) == 0xAC0);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, steerAngle) == 0xAC4);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, driftAngle) == 0xADC);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, drive) == 0xB7C);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, drive.laneTarget) == 0xB88);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, drive.wanderTimer) == 0xB94);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, drive.targetHeading) == 0xBBC);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, drive.headingReference) == 0xBC8);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, drive.biasActive) == 0xBCC);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, drive.headingBias) == 0xBE0);
static_assert(offsetof(RaceCar, body) + offsetof(CarBody, specCopy) == 0xBE8);
static_assert(offsetof(RaceCar, view) == 0xD84);
static_assert(offsetof(RaceCar, zoneRecord) == 0xE0C);
static_assert(offsetof(RaceCar, laneChoice) == 0xE10);
static_assert(offsetof(RaceCar, profile) == 0xE9C);
static_assert(offsetof(RaceCar, profile.countdown) == 0xF08);
static_assert(offsetof(RaceCar, spec) == 0xF10);
static_assert(offsetof(RaceCar, curvatureTable) == 0xF14);
static_assert(offsetof(RaceCar, control) == 0xF18);
static_assert(offsetof(RaceCar, specGeometry.bodyLength) == 0xF20);
static_assert(offsetof(RaceCar, specGeometry.bodyHeight) == 0xF28);
static_assert(offsetof(RaceCar, specGeometry.referenceHeightRatio) == 0xF2C);
static_assert(offsetof(RaceCar, specGeometry.frontMountAddition) == 0xF30);
static_assert(offsetof(RaceCar, specGeometry.frontTrack) == 0xF38);
static_assert(offsetof(RaceCar, specGeometry.axleFraction) == 0xF40);
static_assert(offsetof(RaceCar, specGeometry.further) == 0xF44);
static_assert(offsetof(RaceCar, specGeometry.frontSpringRate) == 0xF54);
static_assert(offsetof(RaceCar, specGeometry.frontTravel) == 0xF5C);
static_assert(offsetof(RaceCar, specGeometry.rearTravel) == 0xF60);
static_assert(offsetof(RaceCar, specGeometry.frontWheelHeightAddition) == 0xF64);
static_assert(offsetof(RaceCar, specGeometry.rearWheelHeightAddition) == 0xF68);
static_assert(offsetof(RaceCar, specPulse.pulseStart) == 0xF70);
static_assert(offsetof(RaceCar, specPulse.pulsePhase1Length) == 0xF74);
static_assert(offsetof(RaceCar, specPulse.pulsePeaks) == 0xF78);
static_assert(offsetof(RaceCar, specPulse.pulsePhase2Limits) == 0xF84);
static_assert(offsetof(RaceCar, specPulse.pulsePhase3Lengths) == 0xF90);
static_assert(offsetof(RaceCar, specPulse.pulseTableTail) == 0xF9C);
static_assert(offsetof(RaceCar, specPulse.startLevelBase) == 0xFA8);
static_assert(offsetof(RaceCar, specPulse.bandUpper) == 0xFB0);
static_assert(offsetof(RaceCar, specPulse.bandLower) == 0xFB4);
static_assert(offsetof(RaceCar, specPulse.bandMiddle) == 0xFBC);
static_assert(offsetof(RaceCar, specPulse.levelValueD) == 0xFC4);
static_assert(offsetof(RaceCar, valueFC8) == 0xFC8);
static_assert(offsetof(RaceCar, valueFD0) == 0xFD0);
static_assert(offsetof(RaceCar, powerUnit) == 0xFD4);
static_assert(offsetof(RaceCar, powerUnit) + offsetof(PowerUnit, clutch) == 0xFE8);
static_assert(offsetof(RaceCar, powerUnit) + offsetof(PowerUnit, wheelSideSpeed) == 0x102C);
static_assert(offsetof(RaceCar, powerUnit) + offsetof(PowerUnit, forwardWheelSpeed) == 0x1034);
static_assert(offsetof(RaceCar, powerUnit) + offsetof(PowerUnit, modeCopy) == 0x1058);
static_assert(offsetof(RaceCar, powerUnit) + offsetof(PowerUnit, driveSideHeight) == 0x105C);
static_assert(offsetof(RaceCar, powerUnit) + offsetof(PowerUnit, speedScale) == 0x1060);
static_assert(offsetof(RaceCar, drivetrain) == 0x108C);
static_assert(offsetof(RaceCar, drivetrain) + offsetof(DrivetrainRecord, steerFraction) == 0x10B8);
static_assert(offsetof(RaceCar, drivetrain) + offsetof(DrivetrainRecord, parameters) == 0x10C4);
static_assert(offsetof(RaceCar, wheelsA) == kWheelSetAOffset);
static_assert(offsetof(RaceCar, wheelsA) + offsetof(WheelSet, wheels[0].contact) == 0x1130);
static_assert(offsetof(RaceCar, wheelsA) + offsetof(WheelSet, wheels[3].contact) == 0x1508);
static_assert(offsetof(RaceCar, startDistance) == 0x1608);
static_assert(offsetof(RaceCar, startLateral) == 0x160C);
static_assert(offsetof(RaceCar, startLaps) == 0x1610);
static_assert(offsetof(RaceCar, zoneIndex) == 0x1614);
static_assert(offsetof(RaceCar, latchZoneFlag) == 0x1618);
static_assert(offsetof(RaceCar, latchSearchWord) == 0x161C);
static_assert(offsetof(RaceCar, heldCourseLift) == 0x1620);
static_assert(offsetof(RaceCar, latchZoneNumber) == 0x1624);
static_assert(offsetof(RaceCar, zoneFactor) == 0x1628);
static_assert(offsetof(RaceCar, switchDelay) == 0x162C);
static_assert(offsetof(RaceCar, gripFactor) == 0x1630);
static_assert(offsetof(RaceCar, displayOffset) == 0x1634);
static_assert(offsetof(RaceCar, frontMountHeight) == 0x1640);
static_assert(offsetof(RaceCar, rearMountHeight) == 0x1644);
static_assert(offsetof(RaceCar, wheelHeights) == 0x1648);
static_assert(offsetof(RaceCar, publishedValue) == 0x1658);
static_assert(offsetof(RaceCar, publishedEngineMultiple) == 0x165C);
static_assert(offsetof(RaceCar, publishedGear) == 0x1660);
static_assert(offsetof(RaceCar, inverseMass) == 0x1664);
static_assert(offsetof(RaceCar, value1668) == 0x1668);
static_assert(offsetof(RaceCar, courseHeightTerm) == 0x166C);
static_assert(offsetof(RaceCar, latchZoneValue) == 0x1670);
static_assert(offsetof(RaceCar, holdCount) == 0x1674);
static_assert(offsetof(RaceCar, mode) == 0x1678);
static_assert(offsetof(RaceCar, previousMode) == 0x167C);
static_assert(offsetof(RaceCar, courseFlags) == 0x1690);
static_assert(offsetof(RaceCar, lineBits) == 0x1694);
static_assert(offsetof(RaceCar, catchUpFactor) == 0x1698);
static_assert(offsetof(RaceCar, ownSpeedFactor) == 0x169C);
static_assert(offsetof(RaceCar, timeScale) == 0x16A0);
static_assert(offsetof(RaceCar, linearStep) == 0x16A8);
static_assert(offsetof(RaceCar, angularStep) == 0x16B0);
static_assert(offsetof(RaceCar, catchUpCounter) == 0x16B4);
static_assert(offsetof(RaceCar, scaledVelocity) == 0x16B8);
static_assert(offsetof(RaceCar, scaledSpin) == 0x16C4);
static_assert(offsetof(RaceCar, vectors16D0) == 0x16D0);
static_assert(offsetof(RaceCar, wheelbase) == 0x16E8);
static_assert(offsetof(RaceCar, frontModelMountHeight) == 0x16EC);
static_assert(offsetof(RaceCar, rearModelMountHeight) == 0x16F0);
static_assert(offsetof(RaceCar, frontTrackAddition) == 0x16F4);
static_assert(offsetof(RaceCar, rearTrackAddition) == 0x16F8);
static_assert(offsetof(RaceCar, frontMountValue) == 0x16FC);
static_assert(offsetof(RaceCar, secondRearValue) == 0x1700);
static_assert(offsetof(RaceCar, modelTableFlag) == 0x1704);
static_assert(offsetof(RaceCar, modelKindFlag) == 0x1705);
static_assert(offsetof(RaceCar, frontAxle) == 0x1708);
static_assert(offsetof(RaceCar, rearAxle) == 0x170C);
static_assert(offsetof(RaceCar, frontHalfTrack) == 0x1710);
static_assert(offsetof(RaceCar, rearHalfTrack) == 0x1714);
static_assert(offsetof(RaceCar, pulseValue) == 0x1718);
static_assert(offsetof(RaceCar, driveFactor) == 0x171C);
static_assert(offsetof(RaceCar, pulseState) == 0x1720);
static_assert(offsetof(RaceCar, startLevel) == 0x1724);
static_assert(offsetof(RaceCar, startLevelB) == 0x1728);
static_assert(offsetof(RaceCar, levelValues) == 0x1730);
static_assert(offsetof(RaceCar, word1750) == 0x1750);
static_assert(offsetof(RaceCar, pulseRise) == 0x1754);
static_assert(offsetof(RaceCar, inverseBandLow) == 0x1760);
static_assert(offsetof(RaceCar, inverseBandHigh) == 0x1764);
static_assert(offsetof(RaceCar, inversePeakMargins) == 0x1768);
static_assert(offsetof(RaceCar, marginBounds) == 0x177C);
static_assert(offsetof(RaceCar, pulseCounter) == 0x1784);
static_assert(offsetof(RaceCar, pulseCoolDown) == 0x1788);
static_assert(offsetof(RaceCar, pulseCopyHold) == 0x178C);
static_assert(offsetof(RaceCar, pulseKind) == 0x1790);
static_assert(offsetof(RaceCar, gravityMultiplier) == 0x1794);
static_assert(offsetof(RaceCar, envelopeTimer) == 0x1798);
static_assert(offsetof(RaceCar, envelopeOutput) == 0x179C);
static_assert(offsetof(RaceCar, acceptedKind) == 0x17A0);
static_assert(offsetof(RaceCar, startFlags) == 0x17A4);
static_assert(offsetof(RaceCar, contactValue) == 0x17A8);
static_assert(offsetof(RaceCar, impactPeak) == 0x17BC);
static_assert(offsetof(RaceCar, vibrationFrames) == 0x17C0);
static_assert(offsetof(RaceCar, vibrationStrengths) == 0x17C8);
static_assert(offsetof(RaceCar, remoteSeeded) == 0x17D0);
static_assert(offsetof(RaceCar, remoteStepFrame) == 0x17D4);
static_assert(offsetof(RaceCar, remoteRecordAge) == 0x17D8);
static_assert(offsetof(RaceCar, remoteStamp) == 0x17DC);
static_assert(offsetof(RaceCar, targetPosition) == 0x17E0);
static_assert(offsetof(RaceCar, receivedPosition) == 0x17EC);
static_assert(offsetof(RaceCar, smoothedPosition) == 0x17F8);
static_assert(offsetof(RaceCar, previousSmoothedPosition) == 0x1804);
static_assert(offsetof(RaceCar, receivedVelocity) == 0x1810);
static_assert(offsetof(RaceCar, smoothedVelocity) == 0x181C);
static_assert(offsetof(RaceCar, remoteVector1828) == 0x1828);
static_assert(offsetof(RaceCar, previousPositionEstimate) == 0x1834);
static_assert(offsetof(RaceCar, targetOrientation) == 0x1840);
static_assert(offsetof(RaceCar, receivedOrientation) == 0x1850);
static_assert(offsetof(RaceCar, smoothedOrientation) == 0x1860);
static_assert(offsetof(RaceCar, receivedSpin) == 0x1870);
static_assert(offsetof(RaceCar, remoteStepByte) == 0x187C);
static_assert(offsetof(RaceCar, remoteStepWord) == 0x1880);
static_assert(offsetof(RaceCar, nearestPathPoint) == 0x1884);
static_assert(offsetof(RaceCar, searchPathPoint) == 0x1888);
static_assert(offsetof(RaceCar, wheelsB) == 0x188C);
static_assert(offsetof(RaceCar, courseTurn) == 0x1DC8);
static_assert(offsetof(RaceCar, receivedPublishedValue) == 0x1DCC);
static_assert(offsetof(RaceCar, smoothedSteering) == 0x1DD0);
static_assert(offsetof(RaceCar, receivedSurface) == 0x1DD4);
static_assert(offsetof(RaceCar, smoothedSurface) == 0x1DE0);
static_assert(offsetof(RaceCar, acceptedTiltDifference) == 0x1DEC);
static_assert(offsetof(RaceCar, acceptedSurfaceTilt) == 0x1DF4);
static_assert(offsetof(RaceCar, remoteHeading) == 0x1DFC);
static_assert(offsetof(RaceCar, remoteHeadingChange) == 0x1E00);
static_assert(offsetof(RaceCar, remotePitch) == 0x1E04);
static_assert(offsetof(RaceCar, remotePitchChange) == 0x1E08);
static_assert(offsetof(RaceCar, remoteRoll) == 0x1E0C);
static_assert(offsetof(RaceCar, remoteRollChange) == 0x1E10);
static_assert(offsetof(RaceCar, backwardFlag) == 0x1E24);
static_assert(offsetof(RaceCar, remoteByte1E25) == 0x1E25);
static_assert(offsetof(RaceCar, surfaceLocked) == 0x1E26);
static_assert(offsetof(RaceCar, recordDecoded) == 0x1E27);
static_assert(offsetof(RaceCar, airborne) == 0x1E28);
static_assert(offsetof(RaceCar, largestRecordAge) == 0x1E2C);
static_assert(offsetof(RaceCar, meanMountHeight) == 0x1E14);
static_assert(offsetof(RaceCar, seatOffset) == 0x1E18);
static_assert(offsetof(RaceCar, classWord) == 0x1E30);
static_assert(offsetof(RaceCar, autoDrive) == 0x1E34);
static_assert(offsetof(RaceCar, classWordB) == 0x1E38);
static_assert(sizeof(RaceCar) == 0x1E40);

inline constexpr uint32_t kRaceCarSize = sizeof(RaceCar);

inline RaceCar& CarAt(uint32_t car) { return *GuestRef<RaceCar>(car); }
// The guest address of a car's field, for the routines that take addresses.
#define VK8_CAR_FIELD(car, member) ((car) + uint32_t(offsetof(::game::RaceCar, member)))

}  // namespace game
