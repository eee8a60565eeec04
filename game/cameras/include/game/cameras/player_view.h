// The view target: the view description a camera writes and the view
// hand-over gives to the renderer. A player's view (PlayerView, 464 bytes,
// the race's RaceView) begins with the view-target part (272 bytes) that the
// view-target constructor builds; the cameras fill the rest.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/math/math.h"
#include "game/support/guest.h"

namespace game {

// Layers of the render view a view target feeds (its +96): 0 the game-side
// frame's camera (the full screen), 1 to 4 the camera slots of the split
// views, 5 the overlay, 6 the screen.
inline constexpr int32_t kViewLayerFullScreen = 0;
inline constexpr int32_t kViewLayerFirstSplit = 1;
inline constexpr uint32_t kViewLayerLastSplit = 4;

struct PlayerView {
  be<uint32_t> classTable;
  uint8_t pad4[12];
  Matrix4x4 viewMatrix;          // +16
  be<float> fieldOfView;         // +80
  be<float> nearDistance;        // +84
  be<float> farDistance;         // +88
  uint8_t pad92[4];
  be<int32_t> layer;             // +96: the render view's layer (above)
  uint8_t pad100[12];
  be<float> eye[4];              // +112
  be<float> angles[4];           // +128: about x, y, z
  be<float> third[4];            // +144
  be<float> fourth[4];           // +160
  uint8_t pad176[100];
  // The player's part.
  be<int32_t> trackerIndex;      // +276
  uint8_t pad280[44];
  be<int32_t> cameraIndex;       // +324: camera driving the view; -1 on the other view
  be<int32_t> cutFlag;           // +328
  be<int32_t> cameraMode;        // +332
  be<int32_t> mountRunning;      // +336
  be<int32_t> presetCleared;     // +340
  uint8_t pad344[4];
  be<int32_t> leaveFlag;         // +348
  EulerAngles startAngles;       // +352
  uint8_t pad368[16];
  be<float> reference[4];        // +384
  be<float> coursePosition;      // +400
  be<float> fieldOfViewCopy;     // +404
  be<uint32_t> presetWord4;      // +408
  be<uint32_t> presetWord32;     // +412
  be<int32_t> displayWords[9];   // +416..+448
  be<float> secondCoursePosition;  // +452
  uint8_t pad456[4];
  be<float> perspectiveScale;    // +460
};
static_assert(sizeof(PlayerView) == 464);
// The camera code calls the record by its first part, the ViewTarget.
using ViewTarget = PlayerView;
static_assert(offsetof(PlayerView, viewMatrix) == 16);
static_assert(offsetof(PlayerView, fieldOfView) == 80);
static_assert(offsetof(PlayerView, nearDistance) == 84);
static_assert(offsetof(PlayerView, farDistance) == 88);
static_assert(offsetof(PlayerView, layer) == 96);
static_assert(offsetof(PlayerView, eye) == 112);
static_assert(offsetof(PlayerView, angles) == 128);
static_assert(offsetof(PlayerView, third) == 144);
static_assert(offsetof(PlayerView, fourth) == 160);
static_assert(offsetof(PlayerView, trackerIndex) == 276);
static_assert(offsetof(PlayerView, cameraIndex) == 324);
static_assert(offsetof(PlayerView, cutFlag) == 328);
static_assert(offsetof(PlayerView, cameraMode) == 332);
static_assert(offsetof(PlayerView, presetCleared) == 340);
static_assert(offsetof(PlayerView, leaveFlag) == 348);
static_assert(offsetof(PlayerView, startAngles) == 352);
static_assert(offsetof(PlayerView, reference) == 384);
static_assert(offsetof(PlayerView, coursePosition) == 400);
static_assert(offsetof(PlayerView, fieldOfViewCopy) == 404);
static_assert(offsetof(PlayerView, presetWord4) == 408);
static_assert(offsetof(PlayerView, displayWords) == 416);
static_assert(offsetof(PlayerView, secondCoursePosition) == 452);
static_assert(offsetof(PlayerView, perspectiveScale) == 460);
// The part the view-target constructor builds.
inline constexpr uint32_t kViewTargetSize = 272;

// The view-target class (slot 0: DeleteViewTarget) and its base class,
// which the base destructor leaves.
inline constexpr uint32_t kViewTargetClassTable = 0x82001C4C;
inline constexpr uint32_t kViewTargetBaseClassTable = 0x82001C3C;
// The image constants of a new view target: the field of view (radians);
// the near distance and far word are the views' (kViewNear, kViewFar).
inline constexpr uint32_t kViewTargetFieldOfView = 0x82001C44;

// Constructs the view-target part: the projection values from their image
// constants, the identity view matrix, the class table, the eye, angles and
// the two vectors after them (x, y, z of the fourth: zero, one, zero), and
// the render-view layer. +4..+15, +100..+111, +124..+127, +140..+143 and
// +156..+159 are not touched.
void InitViewTarget(uint32_t target, int32_t layer);
// The base destructor: the base class table at +0, nothing else.
void DestroyViewTarget(uint32_t target);
// The keyed view animation (the showcase's camera): on a view whose +272 is
// non-zero, the clip cursor (TrackCursor) at +276 is sampled at `time`, held
// at the clip's last key (+304 the time used): channel 0 the eye (+112),
// channel 1 the angles about x, y, z (+128, the clip's 16-bit unit), channel
// 2 the field of view (+80) through the aspect factor; the view matrix is
// the inverse of the placement (the wrapped angles' turns, then the eye) and
// is handed to the renderer. An unbound cursor leaves the view as it is.
void ApplyViewAnimation(uint32_t view, float time);
inline constexpr uint32_t kViewAnimationAttached = 272;
inline constexpr uint32_t kViewAnimationCursor = 276;
// Its image constants: the angle unit (R2), the aspect factor (W) and the
// field-of-view factor (F, the shared 2); R1 is the math's turn.
inline constexpr uint32_t kViewAnimationAngleUnit = 0x82001B98;
inline constexpr uint32_t kViewAnimationAspect = 0x82001B94;
inline constexpr uint32_t kViewAnimationFieldOfViewFactor = 0x82000E00;
void WriteViewAnimationImageData();  // kViewAnimationAspect, kViewAnimationAngleUnit

// The near distance (+84).
void SetViewParamB(uint32_t target, float value);
// The online layers' player net-state record: its word +28.
void PlayerNetStateSet28(uint32_t record, uint32_t value);

// Stands in for the image constant above.
void WriteViewTargetImageData();

// The hand-over to the renderer (the object at +24 of the game object):
// the projection (+80, +84, +88) and the view matrix (+16) go to the
// target's layer, and to the layers 1 to 4 also the split view's matrix.
void ApplyCameraToView(uint32_t target);
// Copies a finished view matrix into +16, then ApplyCameraToView.
void SetViewMatrixAndApply(uint32_t target, uint32_t matrix);
// Rebuilds +16 from the eye (+112) and the angles (callers pass the target's
// own +128, +132, +136), then ApplyCameraToView.
void RefreshViewTarget(uint32_t target, float a, float b, float c);
// The same matrix for a second view of the player, handed over only for
// the layers 1 to 4, as the layer's first matrix (its inset target's view):
// the layer's own view stays the first view's.
void RefreshSplitViewMatrix(uint32_t target, float a, float b, float c);
// +352..+360 = the three angles wrapped into one turn, +364 = the order word.
void SetViewAngles(uint32_t target, float a, float b, float c, int32_t order);
// The view target's deleting destructor: its class table back at +0, and with
// bit 0 of the flags the memory freed. Returns the target.
uint32_t DeleteViewTarget(uint32_t target, uint32_t flags);

}  // namespace game
