// The front end's car showcase: a 3D scene drawn by the render system with a
// car moving along animated tracks on turning wheels, an animated camera, a
// sound stream and a movie screen on top. The front-end flow allocates the
// ShowcaseScene, fills its data words, then starts, updates (once a frame)
// and ends it. The car's per-frame pose comes from four tracks (body, two
// switches, drive direction); wheel spin follows the distance the body moved.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/animation/anim_clip.h"
#include "game/effect_modules/effect_module_state.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

// The animation cursor of one track: the clip view of the animation code
// (block at +0, sample time at +28). Binding prepares the block in place
// (FixupDataBlockA is the animation code's PrepareAnimClip); sampling a
// channel is SampleAnimTrack (SampleTrackAtCursor(out, cursor, 0, channel)).
using TrackCursor = AnimClipView;
static_assert(sizeof(TrackCursor) == 36);

// Seven floats: the car's wheel dimensions and accumulated wheel angles.
struct WheelLayout {
  be<float> wheelbase;
  be<float> frontTrack;
  be<float> rearTrack;
  be<float> frontRadius;  // also the height of the front wheel centres
  be<float> rearRadius;
  be<float> frontAngle;   // kept within half a turn of 0
  be<float> rearAngle;
};
static_assert(sizeof(WheelLayout) == 28);

struct ShowcaseScene {
  uint8_t pad0[4];
  be<uint32_t> screenFinished;        // +4: set once the screen reports its end
  be<uint32_t> screen;                // +8: the ShowcaseScreen
  be<uint32_t> resourceContext;       // +12
  uint8_t courseLine[352];            // +16: the flow's course-line member (not used here)
  TrackCursor bodyCursor;             // +368
  TrackCursor firstSwitchCursor;      // +404
  TrackCursor secondSwitchCursor;     // +440
  TrackCursor driveCursor;            // +476
  WheelLayout wheels;                 // +512
  uint8_t pad540[4];
  be<float> carPosition[4];           // +544
  be<float> previousCarPosition[4];   // +560
  be<float> frontWheelAngle;          // +576
  be<float> rearWheelAngle;           // +580
  uint8_t pad584[4];
  be<float> clock;                    // +588: showcase time in frames
  be<float> previousClock;            // +592
  be<float> endTime;                  // +596
  be<float> endHold;                  // +600
  uint8_t pad604[4];
  be<uint32_t> camera;                // +608: the ShowcaseCamera
  uint8_t pad612[4];
  be<uint32_t> streamKey;             // +616
  be<uint32_t> screenData[2];         // +620, +624
  be<uint32_t> cameraTrack;           // +628
  be<uint32_t> bodyTrack;             // +632
  be<uint32_t> firstSwitchTrack;      // +636
  be<uint32_t> secondSwitchTrack;     // +640
  be<uint32_t> driveTrack;            // +644
  be<uint32_t> sceneData[8];          // +648..+676
  be<uint32_t> loaderWords[3];        // +680
  be<uint32_t> carData;               // +692: wheel dimensions at +48..+68
  be<uint32_t> carTextureList;        // +696
  uint8_t pad700[4];
};
static_assert(offsetof(ShowcaseScene, screenFinished) == 4);
static_assert(offsetof(ShowcaseScene, screen) == 8);
static_assert(offsetof(ShowcaseScene, resourceContext) == 12);
static_assert(offsetof(ShowcaseScene, courseLine) == 16);
static_assert(offsetof(ShowcaseScene, bodyCursor) == 368);
static_assert(offsetof(ShowcaseScene, firstSwitchCursor) == 404);
static_assert(offsetof(ShowcaseScene, secondSwitchCursor) == 440);
static_assert(offsetof(ShowcaseScene, driveCursor) == 476);
static_assert(offsetof(ShowcaseScene, wheels) == 512);
static_assert(offsetof(ShowcaseScene, carPosition) == 544);
static_assert(offsetof(ShowcaseScene, previousCarPosition) == 560);
static_assert(offsetof(ShowcaseScene, frontWheelAngle) == 576);
static_assert(offsetof(ShowcaseScene, rearWheelAngle) == 580);
static_assert(offsetof(ShowcaseScene, clock) == 588);
static_assert(offsetof(ShowcaseScene, previousClock) == 592);
static_assert(offsetof(ShowcaseScene, endTime) == 596);
static_assert(offsetof(ShowcaseScene, endHold) == 600);
static_assert(offsetof(ShowcaseScene, camera) == 608);
static_assert(offsetof(ShowcaseScene, streamKey) == 616);
static_assert(offsetof(ShowcaseScene, screenData) == 620);
static_assert(offsetof(ShowcaseScene, cameraTrack) == 628);
static_assert(offsetof(ShowcaseScene, driveTrack) == 644);
static_assert(offsetof(ShowcaseScene, sceneData) == 648);
static_assert(offsetof(ShowcaseScene, loaderWords) == 680);
static_assert(offsetof(ShowcaseScene, carData) == 692);
static_assert(offsetof(ShowcaseScene, carTextureList) == 696);
static_assert(sizeof(ShowcaseScene) == 704);

// The showcase's camera: a view target (camera class) with its track.
inline constexpr uint32_t kShowcaseCameraSize = 320;
inline constexpr uint32_t kShowcaseCameraTrack = 272;   // the camera track block
inline constexpr uint32_t kShowcaseCameraCursor = 276;  // its TrackCursor
// The camera's position floats (the camera class's eye).
inline constexpr uint32_t kShowcaseCameraPosition = 112;

// The showcase's movie screen: a screen object with a UI movie handle and an
// embedded interface.
inline constexpr uint32_t kShowcaseScreenSize = 516;
inline constexpr uint32_t kShowcaseScreenMovieHandle = 192;
inline constexpr uint32_t kShowcaseScreenInterface = 236;
inline constexpr uint32_t kShowcaseScreenLinkedWord = 252;
inline constexpr uint32_t kShowcaseScreenStreamKey = 512;
// Slots of the screen's class table the showcase calls.
inline constexpr uint32_t kShowcaseScreenDeleteSlot = 0;
inline constexpr uint32_t kShowcaseScreenOpenSlot = 3;
inline constexpr uint32_t kShowcaseScreenCloseSlot = 4;
inline constexpr uint32_t kShowcaseScreenAccessorSlot = 18;
inline constexpr uint32_t kShowcaseScreenSkipSlot = 19;
inline constexpr uint32_t kShowcaseScreenSlotCount = 20;

inline constexpr uint32_t kShowcaseResourceContextSize = 657360;
// The render system's records the showcase builds.
inline constexpr uint32_t kShowcaseSceneLoadRecordSize = 44;
inline constexpr uint32_t kShowcaseActivationRecordSize = 20;
inline constexpr uint32_t kShowcaseCarDescriptionSize = 104;
inline constexpr uint32_t kShowcaseViewSetupRecordSize = 544;
inline constexpr uint32_t kShowcaseViewFlagRecordSize = 8;
inline constexpr uint32_t kShowcaseClockStepRecordSize = 8;
inline constexpr uint32_t kShowcaseCarPoseSize = 348;
// The end hands at most this many frames to the render thread while it
// waits for the views to finish (then it goes on, logged).
inline constexpr int kShowcaseEndFrames = 600;

// The showcase's image constants (our values by role): in the sound block's
// last 64 bytes, after the effect system's data.
inline constexpr uint32_t kShowcaseImageData = kEffectImageData + 0x3C0;
inline constexpr uint32_t ShowcaseZero = kShowcaseImageData + 0x00;
inline constexpr uint32_t ShowcaseUnit = kShowcaseImageData + 0x04;
inline constexpr uint32_t ShowcaseLeadIn = kShowcaseImageData + 0x08;
inline constexpr uint32_t ShowcaseSkipTime = kShowcaseImageData + 0x0C;
inline constexpr uint32_t ShowcaseEndHold = kShowcaseImageData + 0x10;
inline constexpr uint32_t ShowcaseEndTrim = kShowcaseImageData + 0x14;
inline constexpr uint32_t ShowcaseClockScale = kShowcaseImageData + 0x18;
inline constexpr uint32_t WheelMinRadius = kShowcaseImageData + 0x1C;
inline constexpr uint32_t WheelSideFactorA = kShowcaseImageData + 0x20;
inline constexpr uint32_t WheelSideFactorB = kShowcaseImageData + 0x24;
// (The full turn is the render handlers' FullTurn.)
inline constexpr uint32_t BinaryAngleScale = kShowcaseImageData + 0x28;
inline constexpr uint32_t kShowcaseImageDataEnd = kShowcaseImageData + 0x2C;
static_assert(kShowcaseImageDataEnd <= kEffectImageDataEnd);
void WriteShowcaseImageData();

// --- The scene (its three operations and their steps) -------------------------

void StartShowcaseScene(uint32_t scene);
// 1 when the showcase is over this frame (skipped, or the end hold ran out).
uint32_t UpdateShowcaseScene(uint32_t scene);
void EndShowcaseScene(uint32_t scene);
void SetUpShowcaseScene(uint32_t scene);
void SubmitShowcaseView(uint32_t scene);
// Slot 0 of the camera's class table: back to the view target, freed when
// bit 0 of the flags is set; returns the camera.
uint32_t DestroyShowcaseCamera(uint32_t camera, uint32_t flags);
uint32_t ShowcaseCameraClassTable();
// Binds a cursor to an animation block (zeroed, then the block prepared in
// place; a refused block leaves the cursor unbound); 1 when bound.
uint32_t BindTrackCursor(uint32_t cursor, uint32_t block);
// The frame count of the cursor's bound block; 0 when it has none.
uint32_t TrackCursorFrames(uint32_t cursor);

// --- The car pose and wheels ---------------------------------------------------

void InitWheelLayout(uint32_t layout);
// The five dimensions from the car data (+48, +52, +56, +60, +68); angles to
// ShowcaseZero. Car data 0 or shorter than 72 bytes keeps the layout's values.
void LoadWheelLayout(uint32_t layout, uint32_t car_data);
void GetWheelOffsetFrontA(uint32_t layout, uint32_t out);
void GetWheelOffsetFrontB(uint32_t layout, uint32_t out);
void GetWheelOffsetRearA(uint32_t layout, uint32_t out);
void GetWheelOffsetRearB(uint32_t layout, uint32_t out);
void SpinFrontWheels(uint32_t layout, float distance, uint32_t angle_out, uint32_t spin_out);
void SpinRearWheels(uint32_t layout, float distance, uint32_t angle_out, uint32_t spin_out);
// The pose of the frame into `record` (348 bytes), the previous car position
// brought up to the car position; BuildCarPose hands it to the render system
// (car 0 of the view).
void BuildCarPoseRecord(uint32_t scene, float track_time, uint32_t record);
void BuildCarPose(uint32_t scene, float track_time);

// --- The screen ------------------------------------------------------------------

void ConstructShowcaseScreen(uint32_t screen);
void CreateShowcaseScreen(uint32_t scene);
void PollShowcaseScreen(uint32_t scene);
void ReleaseShowcaseScreen(uint32_t scene);
// The screen's accessors: the finish byte set; the embedded word +252.
uint32_t RequestScreenFinish(uint32_t screen);
uint32_t GetShowcaseScreenWord(uint32_t screen);
uint32_t ShowcaseScreenClassTable();
uint32_t ShowcaseScreenInterfaceTable();

void WriteShowcaseClassTables();
void RegisterShowcaseRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
