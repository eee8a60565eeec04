// The cameras that ride with or follow a car: the chase camera (camera 1 of
// a set and the sixteen per-car cameras), the car-mounted camera (camera 0,
// the set itself), the trackside camera (camera 2) and the selectable mount
// camera (camera 3). Each writes the player's views while it is the active
// camera of its set. All on the game's main thread, inside the race frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/cameras/camera_set.h"
#include "game/support/guest.h"

namespace game {

// ---- The chase camera (CameraKind1, 1,028 bytes) ------------------------------

struct ChaseCamera {
  CameraBase base;
  uint8_t tracker[580];           // +32: the camera's own CourseTracker
  be<float> restOffset[3];        // +612: chase point to eye at rest
  be<float> restLength;           // +624
  be<float> restElevation;        // +628
  be<int32_t> pitchFollow;        // +632: -1 fresh, 1 following, 0 settled
  be<int32_t> pitchRising;        // +636: direction that started the following
  be<float> pitch;                // +640
  be<float> chasePoint[3];        // +644
  be<float> delay;                // +656
  be<float> springA;              // +660
  be<float> springB;              // +664
  be<float> springC;              // +668
  be<float> value672;             // +672
  be<float> value676;             // +676
  be<float> drift;                // +680
  be<float> pitchStepUp;          // +684
  be<float> pitchStepDown;        // +688
  be<float> restElevationCopy;    // +692
  be<float> angles[3];            // +696: EulerAngleRecord of the view
  be<int32_t> angleOrder;         // +708
  be<float> eye[3];               // +712
  be<float> push[3];              // +724
  be<uint32_t> shake;             // +736: the set's CameraShake
  uint8_t lookingBack;            // +740
  uint8_t pad741[3];
  be<float> previousEye[3];       // +744
  uint8_t hitList[272];           // +756: AreaHitList; its word +8 picks the area tree
};
static_assert(sizeof(ChaseCamera) == kTrackingCameraSize);
static_assert(offsetof(ChaseCamera, tracker) == kTrackerOffset);
static_assert(offsetof(ChaseCamera, restOffset) == 612);
static_assert(offsetof(ChaseCamera, pitch) == 640);
static_assert(offsetof(ChaseCamera, chasePoint) == 644);
static_assert(offsetof(ChaseCamera, drift) == 680);
static_assert(offsetof(ChaseCamera, angles) == kChaseAnglesOffset);
static_assert(offsetof(ChaseCamera, eye) == 712);
static_assert(offsetof(ChaseCamera, shake) == 736);
static_assert(offsetof(ChaseCamera, lookingBack) == 740);
static_assert(offsetof(ChaseCamera, previousEye) == 744);
static_assert(offsetof(ChaseCamera, hitList) == kAreaHitListOffset);
// The area tree selector inside the hit list (camera +764).
inline constexpr uint32_t kChaseTreeSelector = kAreaHitListOffset + 8;

// The chase camera's tuning values, by role (the image's constants; the
// stand-ins in game/image_data). Lengths are in the course's position units.
struct ChaseCameraConstants {
  be<float> raceKind3Lower;       // k17C8: rest offset lowered in race kind 3
  be<float> raceKind3Back;        // k1590: and moved back
  be<float> firstPitchStep;       // k15D8: pitch step limit after a reset
  be<float> delayStep;            // k1C24: the delay's count-down per frame
  be<float> speedThreshold;       // k1C20
  be<float> speedWeightGain;      // k1C1C
  be<float> springTargetB;        // k1C18
  be<float> springTargetC;        // k1C14
  be<float> springRateAB;         // k1C10
  be<float> springTargetA;        // k1C0C
  be<float> springRateC;          // k0BEC
  be<float> driftFoldHigh;        // k0DDC: a drift angle above it is folded
  be<float> driftTurnHigh;        // k0E0C
  be<float> driftFoldLow;         // k0E08
  be<float> driftTurnLow;         // k0E04
  be<float> driftStepMax;         // k1C08
  be<float> driftStepMin;         // k1C04
  be<float> quarter;              // k154C: the drift's share of the heading, the wheel
                                  // average, upward slopes, the eye floor
  be<float> riseLimit;            // k1568: the chase point's rise limit and amplitude
  be<float> riseLow;              // k1BB4
  be<float> riseFrequency;        // k1C00
  be<float> slopeDownFactor;      // k1BFC
  be<float> pitchStep;            // k1BEC: pitch step limit, look-back tilt, field-of-view factor
  be<float> clearance;            // k1550: eye above the ground (also the eye floor's bias)
  be<float> treeLeave;            // k1BF4: selector 1 -> 0 above it (bit 4 clear)
  be<float> treeLeaveWide;        // k1BF8: (bit 4 set)
  be<float> treeEnter;            // k1720: selector 0 -> 1 below it (bit 4 clear)
  be<float> treeEnterWide;        // k172C: (bit 4 set)
  be<float> wallMargin;           // k1570
  be<float> pushDecay;            // k160C
  be<float> shakeYaw;             // k1BCC
  be<float> pitchLift;            // k19A8: subtracted from the pitch for the view
  be<float> pitchFloor;           // k17B8
  be<float> shakePitch;           // k1BD0
  be<float> lookBackTurn;         // k0E0C (view output)
  be<float> lookBackLength;       // k0E00
  be<float> secondEyeHeight;      // k1564
  be<float> secondEyeForward;     // k1500
  be<float> fieldOfViewBias;      // k1C28
  be<float> secondPitchFactor;    // k1BD8
};
inline constexpr uint32_t kChaseCameraConstants = kCameraImageData + 0x200;
inline constexpr uint32_t kChaseCameraConstantsEnd = kChaseCameraConstants + sizeof(ChaseCameraConstants);
// The secondary view's pitch setting (initialised data).
inline constexpr uint32_t kChaseSecondPitch = 0x823406B4;

// Slot 1 of CameraKind1: the base fields, the shake block, then the reset.
void InitCameraKind1(uint32_t camera, uint32_t block);
// Places the camera at its rest offset from its car.
void ResetCameraKind1(uint32_t camera);
// Slot 5: one frame of the chase: springs after the car's heading, the
// slope's pitch, the ground clearance, the course's walls.
void TrackCameraKind1(uint32_t camera);
// Slot 4: the player's views from the chase state.
void UpdateCameraKind1(uint32_t camera);

// Stands in for the tuning values and the setting above.
void WriteChaseCameraImageData();
void WriteChaseCameraSettings();

// ---- The car-mounted camera (camera 0: the set itself) -------------------------

// Its tuning values by role beside those it shares with the chase camera
// (look-back length k0E00, the floor's scale k154C and bias k1550, the
// shake factors k1BCC and k1BD0, the secondary pitch factor k1BD8, the
// second point's height k1590) and the half turn at 0x82000E0C
// (kEaseSineScale). Also the trackside camera's record field-of-view unit.
struct MountedCameraConstants {
  be<float> keyRateGain;          // k1524: the key table's step per speed squared (also camera 3's)
  be<float> shakeSpeedBias;       // k088C: added to the speed (and the shake intensities)
  be<float> shakeScale;           // k1BE4
  be<float> pitchShake;           // k0BF8: key output 0 into the pitch shake (also camera 3's)
  be<float> yawShake;             // k15B8: key output 1 into the yaw shake (also camera 3's)
  be<float> basePitch;            // k1BC8: added to the pitch; also the field-of-view factor
  be<float> rollFactor;           // k1508: with k1BCC, the shake block's +20 into angle 2
  be<float> pitchFactor;          // k1BE0: with k1BD0, the shake block's +36 into angle 0
  be<float> fieldOfViewBias;      // k1BDC
  be<float> secondFieldOfViewFactor;  // k1BD4
  be<float> recordFieldOfView;    // k1C64: a trackside record's field of view into view units
};
inline constexpr uint32_t kMountedCameraConstants = kChaseCameraConstantsEnd;
inline constexpr uint32_t kMountedCameraConstantsEnd = kMountedCameraConstants + sizeof(MountedCameraConstants);
// The secondary view's settings (initialised data): field of view, pitch.
inline constexpr uint32_t kMountedSecondFieldOfView = 0x823406A8;
inline constexpr uint32_t kMountedSecondPitch = 0x823406AC;

// Slot 4 of the set's class: the eye at the car's mounting point, turned
// with the car, shaken with speed, turned round while the driver looks
// back; the secondary view from a point above the car.
void UpdateMountedCamera(uint32_t camera);

// ---- The trackside camera (CameraKind2, 256 bytes) ------------------------------

// One of the course's fixed camera points (TracksideCameraRecord, 76 bytes).
struct TracksideCameraRecord {
  be<float> position[3];
  be<float> angles[3];            // +12: about x, y, z
  be<float> fieldOfView;          // +24: record units
  uint8_t pad28[8];
  be<int32_t> display436;         // +36
  be<int32_t> display420;         // +40
  uint8_t pad44[4];
  be<int32_t> display444;         // +48
  uint8_t pad52[8];
  be<int32_t> display424;         // +60
  be<int32_t> display428;         // +64
  be<int32_t> display432;         // +68
  be<int32_t> display448;         // +72: 0 stands for -2
};
static_assert(sizeof(TracksideCameraRecord) == kTracksideRecordSize);

struct TracksideCamera {
  CameraBase base;
  be<uint32_t> records;           // +32: the camera data's TracksideCameraRecord[]
  be<uint32_t> record;            // +36: the current one
  OscillatorList keys;            // +40: the shake's angle keys, outputs at +236, +240
  be<float> intensity;            // +244
  uint8_t pad248[4];
  be<float> coursePosition;       // +252
};
static_assert(sizeof(TracksideCamera) == 256);
static_assert(offsetof(TracksideCamera, keys) == kKind2OscillatorsOffset);

// The trackside settings (initialised data, and two run-time words): the
// range R within which a car sets the shake off, the inner distance R0 and
// the weight W inside it, the key step (two factors), the intensity's decay
// and amplitude gain, the motion band V0..V1.
inline constexpr uint32_t kTracksideRange = 0x82340724;
inline constexpr uint32_t kTracksideInnerRange = 0x82340728;
inline constexpr uint32_t kTracksideInnerWeight = 0x8234072C;
inline constexpr uint32_t kTracksideKeyStep = 0x82340730;
inline constexpr uint32_t kTracksideDecay = 0x82340734;
inline constexpr uint32_t kTracksideAmplitudeGain = 0x82340738;
inline constexpr uint32_t kCameraKeyTimeStep = 0x823407A0;  // also camera 3's
inline constexpr uint32_t kTracksideMotionHigh = 0x823AC9AC;
inline constexpr uint32_t kTracksideMotionLow = 0x823AC9B0;

// Slot 3: the record *index of the camera data's list (refused, logged once,
// when the record leaves the data: the camera keeps its record), the view
// at its point with its preset 2 and the camera's place on the course.
void StartTracksideCamera(uint32_t camera, uint32_t index);
// Slot 4: the view at the record's point and angles, shaken while a fast
// car passes near.
void UpdateTracksideCamera(uint32_t camera);

// ---- The selectable mount camera (CameraKind3, 264 bytes) -----------------------

// A mount (CameraKind3Table entry, 32 bytes): the offset on the car, the
// angles, the field of view, the view's mode word and the shake switch.
struct CameraMountRecord {
  be<float> offset[3];
  be<float> angles[3];            // +12: about x, y, z
  be<float> fieldOfView;          // +24
  be<int16_t> mode;               // +28
  be<uint16_t> shake;             // +30: 0 = no motion shake
};
static_assert(sizeof(CameraMountRecord) == 32);

struct MountCamera {
  CameraBase base;
  be<float> position[3];          // +32
  uint8_t pad44[4];
  be<uint32_t> mount;             // +48: CameraMountRecord
  OscillatorList keys;            // +52: outputs at +248, +252
  be<float> largestMotion;        // +256
  be<float> extraOffset;          // +260: added to the mount's z
};
static_assert(sizeof(MountCamera) == 264);
static_assert(offsetof(MountCamera, keys) == kKind3OscillatorsOffset);

// The mount table (initialised data) and the mount camera's settings: the
// key step and amplitude gains, the motion band A..B, the near distance
// K3N, the two subject names with their extra offsets for mounts 0 and 1.
inline constexpr uint32_t kCameraKind3Table = 0x823407C0;
inline constexpr uint32_t kCameraMountCount = 4;
inline constexpr uint32_t kCameraKind3TableEnd = kCameraKind3Table + kCameraMountCount * sizeof(CameraMountRecord);
inline constexpr uint32_t kMountKeyStep = 0x823407B4;
inline constexpr uint32_t kMountAmplitudeGain = 0x823407BC;
inline constexpr uint32_t kMountMotionHigh = 0x823AC9F4;
inline constexpr uint32_t kMountMotionLow = 0x823ACA18;
struct MountSubjectSettings {
  be<float> nearDistance;         // K3N
  be<float> extraOffsetA[2];      // KA0, KA1: mounts 0 and 1 on subject A
  be<float> extraOffsetB[2];      // KB0, KB1
  char nameA[16];                 // NameA, zero-terminated
  char nameB[16];                 // NameB
};
inline constexpr uint32_t kMountSubjectSettings = kMountedCameraConstantsEnd;
inline constexpr uint32_t kMountSubjectSettingsEnd = kMountSubjectSettings + sizeof(MountSubjectSettings);

// Slot 3 (StartMountCamera): mount *parameter of the table (one past it is
// refused, logged once: mount 0), the subject's extra offset, preset 3, the
// mount's field of view and the near distance K3N.
void ActivateCameraKind3(uint32_t camera, uint32_t parameter);
// Slot 4: the eye on the car at the mount, turned by the mount's angles
// and a shake that grows with the car's motion.
void UpdateCameraKind3(uint32_t camera);
// Slot 7: the car index the camera's subject query (slot 8) reads.
void SelectCameraSubject(uint32_t camera, uint32_t index);

// Stand-ins for the values above.
void WriteMountedCameraImageData();
void WriteMountedCameraSettings();
void WriteTracksideCameraSettings();
void WriteMountCameraSettings();       // kCameraKeyTimeStep .. kCameraKind3TableEnd
void WriteMountCameraImageData();      // MountSubjectSettings
inline constexpr uint32_t kTracksideSettingsEnd = kTracksideAmplitudeGain + 4;
inline constexpr uint32_t kCameraMotionBandsEnd = kMountMotionLow + 4;

}  // namespace game
