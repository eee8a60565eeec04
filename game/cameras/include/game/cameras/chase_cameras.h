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

}  // namespace game
