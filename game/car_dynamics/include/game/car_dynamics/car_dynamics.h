// The car object's routines: construction and destruction along the class
// chain, binding to the course, the start placement and its helpers, the
// course-tracker phases and catch-up factors of the race frame, the model
// dimensions, the course zones and the pulse. Cars are RaceCar objects
// (race_car.h) in guest memory, given by their guest address; everything runs
// on the guest main thread, inside race set-up and the race frame.
//
// Race set-up, per car: construct (ConstructPlayerCar in the car classes, or
// ConstructOpponentCar); then per race ResetCarState, the CarSpecEntry
// address to +0xF10, SetCarCourse, the CourseZoneRecord address to +0xE0C,
// ReadModelDimensions and ApplyCarModelDimensions, SetCarStartFlags, the CarSpec
// binding, PlaceCarOnCourse, SyncBodyReferenceValues for opponents, the
// active word and SetCarMode. The race's clean-up destroys each car in place
// (DestroyPlayerCar or DestroyOpponentCar) before the arrays are released.
// The class tables and the routine each slot holds: car_data.h.
#pragma once

#include <cstdint>

#include "game/math/math.h"

namespace game {

// ---- Construction and destruction ---------------------------------------------
// Constructors return the object; destructors free nothing, the deleting
// ones (class-table slot 0) free the object with operator delete when bit 0
// of `flags` is set and return it.

// The root class: its table, seed 0, the wheel angle records, the tracker
// and hit list reset, the body angles, the data block headers, then
// ResetCourseTrackerBase.
uint32_t ConstructCourseTrackerBase(uint32_t object);
// The race and motion state of the root class to their reset values; leaves
// the active word, kind, index, tracker, hit list and everything from the
// body on untouched.
void ResetCourseTrackerBase(uint32_t object);
void DestroyCourseTrackerBase(uint32_t object);
uint32_t DeleteCourseTrackerBase(uint32_t object, uint32_t flags);
// ResetAngleTriple on the body's four angle records (the body's
// constructor, ConstructCarBody).
uint32_t ResetBodyAngles(uint32_t body);
// Enters a car into the race: kind, index, active, a copy of the 140-byte
// CarEntryRecord at `entry`, the random word, the motion-state position and
// quaternion, and the race values of the motion state cleared.
void SetRaceCarEntry(uint32_t car, int32_t kind, int32_t index, uint32_t entry, uint32_t random,
                     Quaternion orientation, Vector3 position);
// The camera frame of a car: rows +0x00..+0x2C the rotation of its
// quaternion (the fourth word of each row undefined), +0x30..+0x38 its
// position. Returns the frame.
uint32_t GetRaceCarViewFrame(uint32_t frame, uint32_t car);
// An opponent's data blocks from the game's record tables: block B
// (BuildDriverProfile) with (b, a, d, e, g), then block A
// (SetupLaneChoiceState) with (a, c, word +0xEB4 of the car, e, g). The race
// start's car set-up calls it SetupCarDriverRecords.
void LoadCarTableBlocks(uint32_t car, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t g);

// The car base: the root class, the RaceCar table, both wheel sets, the
// control word's bits 14-31 and byte +0x17D0 cleared, +0xFC8..+0xFD0 the rest
// value and the position and first converted vector the negative unit value.
uint32_t ConstructCarBase(uint32_t car);
void DestroyCarBase(uint32_t car);
uint32_t DeleteCarBase(uint32_t car, uint32_t flags);
// ConstructCarBase, the OpponentCar table, the opponents' global word cleared,
// +0x1E34 = -1 and +0x1E38 = 1.
uint32_t ConstructOpponentCar(uint32_t car);
void DestroyOpponentCar(uint32_t car);

// ---- Reset and CarSpec binding ------------------------------------------------------
// The car for a race start: the root class reset and the entry at the origin
// (kind, index, the 140-byte CarEntryRecord at `entry`, the random word), the
// body and view record cleared (identity view rows; body +0x140 = 1 for kinds
// with bit 0 clear), power unit, drivetrain record and wheel set A reset (set
// B stays), +0xF1C..+0xFC7 cleared (+0xF10 and +0xF18 stay), the start
// position wrapped into the course loop, and the race values.
void ResetCarState(uint32_t car, int32_t kind, int32_t index, uint32_t entry, int32_t random, float startPosition,
                   float startValue, int32_t startLaps);
// SetRaceCarEntry with the identity orientation and the zero position.
void EnterCarAtOrigin(uint32_t car, int32_t kind, int32_t index, uint32_t entry, uint32_t random);
// Every word after the block pointer to zero, the curve scale +0x8C to one.
void ResetPowerUnit(uint32_t unit);
// ApplyCarSpec with the entry's CarSpec, the entry's address to +0xB8C and
// the power unit's drive factor to one.
void InitPlayerCarSpec(uint32_t car, uint32_t entry);
// Binds the car to a CarSpec: body mass and inertia, inverse mass, wheel
// set A's travel and damping, the power unit, the drivetrain record. The
// car spec's top speed is converted once per CarSpec record (its converted word).
void ApplyCarSpec(uint32_t car, uint32_t spec);
// Binds the power unit to its PowerBlock and finds the curve peak of samples
// 1 to 20 (+0x98); +0xA0 ends as the smaller of the peak and the peak limit.
void SetUpPowerUnit(uint32_t unit, uint32_t block);

// ---- Forces ------------------------------------------------------------------------
// The force step of a car, after the wheel set and before StepCarBodyMotion:
// contact, wheel, gravity, drivetrain, drag and rolling forces into the
// world velocity; the jump phases (body +0x358, counter +0x35A); the stop
// rule and the course lift; then the wheel and impact torques, cut to the
// motion grid, into the angular velocity.
void ComputeCarForces(uint32_t car);
// (StepCarBodyMotion, the body motion step that follows: car_motion.h.)

// ---- Impacts ----------------------------------------------------------------------
// The car-to-car collision result (slot +0x3C): the push (+0x328, grid
// units) moves the motion state and the body, the velocity change (+0x31C)
// enters the body's world velocity unless a player car's state word +0x3B0
// is other than 0 and 3, and its size is folded into the impact peak.
void ApplyCarCollisionResponse(uint32_t car);
// The wall contact record's vector (+0x2E8) folded into the impact peak
// (slot +0x44).
void UpdateCourseImpactPeak(uint32_t car);
// Folds impact scale x |v| (negative when `sign` is below zero) into the
// impact peak +0x17BC when its magnitude is strictly larger.
void FoldCarImpact(uint32_t car, uint32_t vector, float sign);

// ---- Frame math -----------------------------------------------------------------
// Post-multiplies the matrix (three rows 16 bytes apart) by the rotation of
// `angle` in the plane of columns a and b (0, 1 or 2, a != b): column a
// becomes a cos - b sin, column b becomes b cos + a sin. Returns the matrix.
uint32_t RotateMatrixInPlane(uint32_t matrix, float angle, int32_t a, int32_t b);
// The three angles to the wrapped zero, the order word to 0. Returns the
// record.
uint32_t ResetAngleTriple(uint32_t record);
// (NormalizeVector3: normalize_vector3.h.)
// out = second x first on 3 x 3 matrices (rows 16 bytes apart; the fourth
// word of each row untouched). out may be first or second.
void MultiplyMatrix3x3(uint32_t out, uint32_t first, uint32_t second);

// ---- Course binding and small operations ----------------------------------------
// Stores the CarGeometryRecord at +0x60C and points the hit list's owner word
// at its first contact shape (odd kinds and 0x2002) or its second.
void SetCarCourse(uint32_t car, uint32_t record);
// The same binding again from the stored record.
void SetCarCourseB(uint32_t car);
// A four-row frame (rows 16 bytes apart): the rotation of the quaternion and
// a rest-value fourth row.
void BuildCarOrientationFrame(uint32_t frame, uint32_t quaternion);
// Body +0x448 and +0x44C = body +0x160 (opponents, after their placement).
void SyncBodyReferenceValues(uint32_t car);
// The car's operation +0xF4, then its +0x58.
void RunOpponentStepThenFinish(uint32_t car);
// PostCarEvent of the base class (slot +0x50): keeps the last request per
// motor.
void RequestCarVibration(uint32_t car, int32_t motor, int32_t frames, float strength);

// ---- Base class operations (reached through the RaceCar class table) -------------
// The motion-state x, z and heading to the course tracker, then its update.
void TrackCarOnCourse(uint32_t car);
// EvaluateWheelSetA on the car.
void EvaluateCarWheelSet(uint32_t car);
// UpdateWheelSpinAndSteer on wheel set A with the body's speeds, the clutch
// and the steer angle.
void SpinCarWheels(uint32_t car);
// The car's course-contact solve (slot +0x4C) and its result, unless the
// course-solve hold +0xC8 is 1 (then 0).
int32_t RunCourseContactSolve(uint32_t car);
// The car-to-car collision word (+0x334).
int32_t GetCarCollisionWord(uint32_t car);
// UpdateCourseGroundFrame (UpdateSurfaceTilt) on the car.
void ForwardCourseGroundFrame(uint32_t car);

// ---- The car phase scheduler ---------------------------------------------------------
// Each pass first lists the active cars of its input (20 at most; word +0x10
// non-zero, in input order), then runs each slot for every listed car before
// the next slot; a car a phase switches off keeps its remaining phases.

// The thirteen opponent phases (slots +0x94..+0xC4) and the closing step
// (+0x58) over the first `count` cars of the opponent array; the player
// array is not read. Returns the number of cars listed.
int32_t RunOpponentPhases(int32_t count, uint32_t playerCars, uint32_t opponentCars);
// The eight physics phases (slots +0x0C..+0x28) over the first `count` cars
// of the list of car addresses at `cars`.
void RunCarPhysicsPhases(int32_t count, uint32_t cars);
// The settling of the field before the start: the active cars to mode 2,
// thirty steps (players' slot +0x08, the opponent phases, the physics
// phases, slot +0x2C of the players and then the opponents), then the
// networked cars (0x1001 in the player array, 0x2002 in the opponent array)
// seated on the course surface. Either array may be 0.
void SettleCarsOnGrid(int32_t listCount, uint32_t cars, int32_t playerCount, uint32_t playerCars,
                      int32_t opponentCount, uint32_t opponentCars);
// The position's height on the course surface of the car's line plus the
// seat offset, and the four wheel heights and wheel vector heights.
void SeatCarOnCourseSurface(uint32_t car);
// The mode word (+0x1678; the previous one to +0x167C, a copy in the power
// unit); from 2 to 0 the clutch closes.
void SetCarMode(uint32_t car, int32_t mode);
// The start flags word: 1 for start kind 2, 2 for start kind 5, else 0;
// bit value 4 with the extra flag.
void SetCarStartFlags(uint32_t car, int32_t startKind, int32_t extraFlag);

// ---- Race frame phases ----------------------------------------------------------
// The ten course-tracker phases, each for every active car of the list of
// `count` car addresses at `cars` (20 at most are taken) before the next.
void RunCourseTrackerPhases(int32_t count, uint32_t cars);
// Catch-up factors of the active player cars from their gaps to the leading
// car, at levels 1 to 3; other levels set every player car's factor to one.
// The arrays hold consecutive cars; 20 active cars at most are ranked.
void UpdateCatchUpFactors(int32_t playerCount, uint32_t playerCars, int32_t opponentCount, uint32_t opponentCars,
                          int32_t level);
// The closing operation of the car step (class-table slot +0x2C): the car's
// course zones (+0x30), then its state publication (+0x34).
void CloseCarStep(uint32_t car);
// The car state publication of the base class (slot +0x34): the pose in
// the course frame, engine, gear, wheel, pulse and hold values and the
// height above the tracker, then the car's view record.
void PublishCarState(uint32_t car);
// The course-contact solve of the base class (slot +0x4C): unless the
// course-solve hold +0xC8 is 1, the body's corners to grid units and
// UpdateCarCourseSolution (derived_state.h); returns the contact kind (0:
// none, and when held, with the last contact record kept).
int32_t SolveCarCourseContact(uint32_t car);

// ---- Pose helpers ---------------------------------------------------------------
// out = p x M + the translation row (M +48); p is read whole first, so out
// may be p.
void TransformPoint3x4(uint32_t out, uint32_t matrix, uint32_t point);
// The body's plane position and heading to the course tracker, then the
// pulse (RunCarPulse) and the body state (SyncBodyFromMotionState).
void UpdateCarPoseFromBody(uint32_t car);
// The ground frame (UpdateCourseGroundFrame): the tracker's surface normal
// into the body, two tilt angles from it, the tilt matrix and the tilted
// local velocity and turn vector.
void UpdateSurfaceTilt(uint32_t car);
// The course index, progress and distance counters, the car speed and the
// power unit's wheel speeds (slot +0x58).
void UpdateCarSpeedAndProgress(uint32_t car);
// Its course index and speed parts alone: the course index from the
// tracker's course distance (the previous one kept), the car speed and the
// wheel speeds. The opponent's odometer counts the progress itself.
void UpdateCarCourseIndexAndSpeed(uint32_t car);
// The body state of a network-driven car from its motion state
// (UpdateCarBodyState): pose, velocity, control levels, steering, display
// values, course section index and view record.
void SyncBodyFromMotionState(uint32_t car);

// ---- Power unit -------------------------------------------------------------------
// The PowerUnit (race_car.h) of a car at +0xFD4, its PowerBlock (car_records.h)
// at the address in its word +0x00. A player car's drivetrain step runs, in
// this order: AutoDriveControls when the auto-drive word is set, the mode-3
// control override, UpdateStartLaunch, StepPowerUnit, StepGearbox,
// UpdateThrottleFromControls, the brakes, UpdatePowerUnitLoad. The gearbox
// and throttle run after the engine step, so an engine step uses the gear,
// clutch and throttle of the previous step.

// The torque curve at engine speed e, in torque units times the speed
// scale: samples 1 to 20 at normalized speeds spaced by the sample spacing,
// zero at speed zero, sample 20 held beyond the last sample.
float SampleTorqueCurve(uint32_t unit, float e);
// The over-run event (+0xA4, 1 for one step): falling engine speed near the
// rev limit with the throttle released; e0 is the engine speed before the
// step (UpdateOverRevPulse).
void UpdateOverrunEvent(uint32_t unit, float e0);
// One engine step: torque, engine brake, clutch and gear coupling, the
// limiter and idle floor, the shift-point flag. `angle` is the body angle
// value (+0xADC), `speed` the car speed (+0xAB8), `contact` the contact word
// (+0xA6C).
void StepPowerUnit(uint32_t unit, float angle, float speed, int32_t contact);
// The load filter from the throttle notch (0 to 7) (UpdateEngineTorque).
void UpdatePowerUnitLoad(uint32_t unit, int32_t notch);

// ---- Throttle, gearbox, launch and automatic driver --------------------------------
// The control word (+0xF18): bits 24-31 the steering byte, 21-23 the throttle
// notch, 18-20 the second level, 17 shift up, 16 shift down.
inline constexpr uint32_t kControlShiftDown = 1u << 16;
inline constexpr uint32_t kControlShiftUp = 1u << 17;
inline constexpr int kControlLevelShift = 18;
inline constexpr int kControlNotchShift = 21;
inline constexpr int kControlSteeringShift = 24;

// The throttle output (squared ramp) from the notch of the control word at
// `control`; cut while shifting up, rising while shifting down released.
void UpdateThrottleFromControls(uint32_t car, uint32_t control);
// Gear choice (manual from the shift bits, else automatic) and the shift
// sequence with the clutch. `gate` is the upshift gate (+0xA88): 4 allows
// an automatic up-shift. (SelectGear of the drivetrain step.)
void StepGearbox(uint32_t unit, int32_t up, int32_t down, int32_t gate);
// The grid rev event, the launch at the start and the coupling ramp
// (CheckPowerUnitLimit).
void UpdateStartLaunch(uint32_t car);
// Rewrites the steering byte and bits 18-23 of the control word at `control`
// to follow the course line in a speed band.
void AutoDriveControls(uint32_t car, uint32_t control);
// The angle, in the car's frame, toward the course point `distance` points
// ahead (behind when the car runs backward) at the car's lateral offset
// (CourseDirectionAhead).
float CourseLookAheadAngle(uint32_t car, int32_t distance);

// ---- Model dimensions -----------------------------------------------------------
// Stores a CarModelDimensions record (from ReadModelDimensions, the
// reader of the car model dimensions, ReadCarModelDimensions) in the car;
// a front mount height below the minimum takes fallback values from the
// car's CarSpec.
void ApplyCarModelDimensions(uint32_t car, uint32_t dims);

// ---- Course zones and pulse ----------------------------------------------------
// Zone index, latch zones, zone factor and the delayed zone switch from the
// car's CourseZoneRecord and its course distance (slot +0x30).
void UpdateCourseZones(uint32_t car);
// The pulse state machine: a request word becomes a timed pulse with a
// rise-and-fall envelope output.
void RunCarPulse(uint32_t car);

// ---- Start placement ----------------------------------------------------------
// Puts the car at its start point on CourseLine and derives its geometry,
// suspension, mass and pulse values from its CarSpecEntry and model
// dimensions.
void PlaceCarOnCourse(uint32_t car);
// The body position, course point index and heading from the car position
// and its tracker (the body pose from the car, SetBodyPoseFromCar).
void PlaceCarBodyOnCourse(uint32_t car);
// The body's course point and progress counters, then AlignCarToCourse (the
// body located on the course, LocateBodyOnCourse).
void InitCarCourseProgress(uint32_t car);
// The course frame, pair contacts, course fractions, progress and speed
// values, and the lateral fraction on the road.
void AlignCarToCourse(uint32_t car);
// Its course fractions, progress and speed values alone: the point
// fraction and its scaled forms, the scaled lateral offset, the progress less
// the fraction (the previous one kept), the point count and the course speed
// from the tracker (the fraction and lateral fraction fields cleared).
void StoreCarCourseFractions(uint32_t car);
// Refreshes the car's CarViewRecord, its car state record, for the cameras
// (FillCarStateRecord).
void FillCarViewRecord(uint32_t car);

}  // namespace game
