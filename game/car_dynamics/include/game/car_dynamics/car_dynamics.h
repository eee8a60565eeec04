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
// ReadModelDimensions and ApplyCarModelDimensions, SetCarStartFlags, the spec
// binding, PlaceCarOnCourse, SyncBodyReferenceValues for opponents, the
// active word and SetCarMode. The race's clean-up destroys each car in place
// (DestroyPlayerCar or DestroyOpponentCar) before the arrays are released.
// Not built yet: ResetCarState, the spec binding (ApplyCarSpec),
// SetCarStartFlags and SetCarMode, the car scheduler, and the operations
// behind most class-table slots (car_data.h).
#pragma once

#include <cstdint>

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

// ---- Frame math -----------------------------------------------------------------
// Post-multiplies the matrix (three rows 16 bytes apart) by the rotation of
// `angle` in the plane of columns a and b (0, 1 or 2, a != b): column a
// becomes a cos - b sin, column b becomes b cos + a sin. Returns the matrix.
uint32_t RotateMatrixInPlane(uint32_t matrix, float angle, int32_t a, int32_t b);
// The three angles to the wrapped zero, the order word to 0. Returns the
// record.
uint32_t ResetAngleTriple(uint32_t record);
// (NormalizeVector3: normalize_vector3.h.)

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
// The car state publication of the base class (slot +0x34). Not built yet:
// a stand-in that publishes nothing.
void PublishCarState(uint32_t car);
// The course-contact solve of the base class (slot +0x4C): the car against
// the course walls; returns the contact kind (0: none). Not built yet: a
// stand-in that returns 0.
int32_t SolveCarCourseContact(uint32_t car);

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
// Refreshes the car's CarViewRecord, its car state record, for the cameras
// (FillCarStateRecord).
void FillCarViewRecord(uint32_t car);

}  // namespace game
