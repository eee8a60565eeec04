// The live 3D item preview of the front-end screens (DrawModelPreview): a
// look-at camera on render view 6, the view's shading, draw-context and
// draw-view commands, and one quad that shows the view in a rectangle of the
// screen. Kind 1 turns the item on a turntable, kind 3 follows the look being
// edited, kind 6 is an orbit viewer under the pad, kinds 2 and 7 spin a text
// object of the item. One PreviewState serves every kind and caller. Reached
// only through its routine address (an element's data names it). Game thread
// only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/car_dynamics/derived_state.h"
#include "game/front_end/record_tables.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// --- The screen object's preview fields --------------------------------------

// The preview's names for words of the front-end screen object, from +11860
// (the screens that write them know several by the names of FrontEndScreen).
// modelIds lies over the screen's texture-set record and the words after it.
inline constexpr uint32_t kScreenPreviewFields = 11860;
inline constexpr int32_t kModelIdCount = 14;
struct ScreenPreviewFields {
  be<int32_t> spinItem;          // +11860: item of kinds 2 and 7, negative none
  be<int32_t> previewItem;       // +11864: item of kinds 1, 3 and 6
  uint8_t unused11868[44];
  be<int32_t> useDefaultLook;    // +11912: kind 1 creates the node with the default look
  uint8_t unused11916[4];
  be<int32_t> modelSlot;         // +11920: index into modelIds
  be<int32_t> previewEnabled;    // +11924: 0 freezes kinds 1, 3 and 6
  be<int32_t> previewStarted;    // +11928: 0 restarts the preview
  uint8_t unused11932[4];
  be<int32_t> previewNodeLive;   // +11936: the view node exists
  uint8_t unused11940[32];
  be<uint32_t> modelIds[kModelIdCount];  // +11972
  be<uint32_t> drawContextA;     // +12028: the draw-context word's address (command 38)
  uint8_t unused12032[100];
  be<int32_t> editEntry;         // +12132: the look entry edited, 0 to 2
  be<int32_t> editCode;          // +12136: its code (low byte)
  be<int32_t> editValue1;        // +12140: its offsets, 127 meaning none
  be<int32_t> editValue2;
  be<int32_t> editValue3;
  uint8_t unused12152[2036];
  be<uint32_t> spinTextTable;    // +14188: one text word per item (-1 none)
  uint8_t unused14192[1308];
  RecordTableSet recordTables;   // +15500; its activeSelection (+15636) is shadeFlagTable
};
static_assert(offsetof(ScreenPreviewFields, previewItem) + kScreenPreviewFields == 11864);
static_assert(offsetof(ScreenPreviewFields, useDefaultLook) + kScreenPreviewFields == 11912);
static_assert(offsetof(ScreenPreviewFields, modelSlot) + kScreenPreviewFields == 11920);
static_assert(offsetof(ScreenPreviewFields, previewEnabled) + kScreenPreviewFields == 11924);
static_assert(offsetof(ScreenPreviewFields, previewStarted) + kScreenPreviewFields == 11928);
static_assert(offsetof(ScreenPreviewFields, previewNodeLive) + kScreenPreviewFields == 11936);
static_assert(offsetof(ScreenPreviewFields, modelIds) + kScreenPreviewFields == 11972);
static_assert(offsetof(ScreenPreviewFields, drawContextA) + kScreenPreviewFields == 12028);
static_assert(offsetof(ScreenPreviewFields, editEntry) + kScreenPreviewFields == 12132);
static_assert(offsetof(ScreenPreviewFields, editCode) + kScreenPreviewFields == 12136);
static_assert(offsetof(ScreenPreviewFields, editValue1) + kScreenPreviewFields == 12140);
static_assert(offsetof(ScreenPreviewFields, editValue3) + kScreenPreviewFields == 12148);
static_assert(offsetof(ScreenPreviewFields, spinTextTable) + kScreenPreviewFields == 14188);
static_assert(offsetof(ScreenPreviewFields, recordTables) + kScreenPreviewFields == 15500);
static_assert(offsetof(ScreenPreviewFields, recordTables) + offsetof(RecordTableSet, activeSelection) +
                  kScreenPreviewFields == 15636);
// The same words under the screens' names.
static_assert(offsetof(FrontEndScreen, spinItem) == kScreenPreviewFields);
static_assert(offsetof(FrontEndScreen, detailRecord) == 11864);
static_assert(offsetof(FrontEndScreen, pendingChoice) == 11912);
static_assert(offsetof(FrontEndScreen, lastDetailArgument) == 11920);
static_assert(offsetof(FrontEndScreen, textureSetActive) == 11924);
static_assert(offsetof(FrontEndScreen, word11928) == 11928);
static_assert(offsetof(FrontEndScreen, viewObjectLive) == 11936);
static_assert(offsetof(FrontEndScreen, furtherTextures) == 12028);
static_assert(offsetof(FrontEndScreen, colourLayer) == 12132);
static_assert(offsetof(FrontEndScreen, sceneNodeIds) == 14188);
static_assert(offsetof(FrontEndScreen, recordTables) == 15500);
static_assert(kScreenPreviewFields + sizeof(ScreenPreviewFields) <= sizeof(FrontEndScreen));

inline ScreenPreviewFields& PreviewFieldsOf(uint32_t screen) {
  return *GuestRef<ScreenPreviewFields>(screen + kScreenPreviewFields);
}

// --- Records -------------------------------------------------------------------

// The look of the preview's view node: three entries of a code and three
// offsets ((stored byte - 127) x the offset scale).
struct PreviewLookEntry {
  uint8_t code;
  uint8_t padding[3];
  be<float> offsets[3];
};
static_assert(sizeof(PreviewLookEntry) == 16);
inline constexpr int kPreviewLookEntries = 3;
struct PreviewLookRecord {
  PreviewLookEntry entries[kPreviewLookEntries];
};
static_assert(sizeof(PreviewLookRecord) == 48);

// The preview's camera, a local object built anew on every call.
struct PreviewCamera {
  be<uint32_t> classTable;
  uint8_t unused4[12];
  be<float> view[16];        // +16: the look-at matrix
  be<float> projection[3];   // +80: the three floats of SetViewCameraA
  uint8_t unused92[4];
  be<float> eye[4];          // +96
  be<float> target[4];       // +112
  be<float> up[4];           // +128
};
static_assert(offsetof(PreviewCamera, view) == 16);
static_assert(offsetof(PreviewCamera, projection) == 80);
static_assert(offsetof(PreviewCamera, eye) == 96);
static_assert(offsetof(PreviewCamera, target) == 112);
static_assert(offsetof(PreviewCamera, up) == 128);
static_assert(sizeof(PreviewCamera) == 144);

// The record the draw-view command hands to the view's nodes: the car
// display record (the preview's item is a car). The preview writes +0 (1),
// +2 the sequence state, +4 the toggle, +32 and +248 the model angle, and in
// kind 6 +104 paramA, +148 paramB, +168 the fast fall, +228 the rise and +232
// the sequence timer.
using ViewDrawRecord = CarDisplayRecord;
static_assert(sizeof(ViewDrawRecord) == 348);
static_assert(offsetof(ViewDrawRecord, pulseRequest) == 2);
static_assert(offsetof(ViewDrawRecord, zoneSwitch) == 4);
static_assert(offsetof(ViewDrawRecord, angles) + 4 == 32);
static_assert(offsetof(ViewDrawRecord, wheelAngles) + 4 == 104);
static_assert(offsetof(ViewDrawRecord, forwardSpeed) == 148);
static_assert(offsetof(ViewDrawRecord, brakeDisplay) + 4 == 168);
static_assert(offsetof(ViewDrawRecord, throttle) == 228);
static_assert(offsetof(ViewDrawRecord, pulseLeft) == 232);
static_assert(offsetof(ViewDrawRecord, courseAttitude) + 4 == 248);

// The one static state of every preview (zero at program start).
struct PreviewState {
  PreviewLookRecord savedLook;  // the last look sent (kind 3)
  be<float> eyePoint[3];
  be<int32_t> frameCount;       // the start-up count, 0 to 25
  be<float> turnAngle;
  be<float> spinAngle;
  be<float> paramA;
  be<float> paramB;
  be<float> modelYaw;
  be<float> cameraPitch;
  be<int32_t> comboState;       // 0 to 3
  be<int32_t> paramBArmed;
  be<float> orbitOffset[4];     // x, y, z, w at a 16-byte boundary
  be<int32_t> comboTimer;       // frames left of the two-input sequence
  be<int32_t> toggleFlag;
};
static_assert(offsetof(PreviewState, eyePoint) == 48);
static_assert(offsetof(PreviewState, frameCount) == 60);
static_assert(offsetof(PreviewState, orbitOffset) == 96);
static_assert(sizeof(PreviewState) == 120);

// --- Globals and constants -----------------------------------------------------

inline constexpr uint32_t kPreviewDataBlock = OwnDataBlock(73);
inline constexpr uint32_t kPreviewStateAddress = kPreviewDataBlock;
// The camera's class table (no operation of it is called).
inline constexpr uint32_t kPreviewCameraClass = kPreviewDataBlock + 0x100;
inline constexpr uint32_t kPreviewDataEnd = kPreviewCameraClass + 4;
inline PreviewState& ThePreviewState() { return *GuestRef<PreviewState>(kPreviewStateAddress); }

inline constexpr uint32_t kPreviewView = 6;
inline constexpr int32_t kPreviewLookWords = 200;  // each look array of the progress block
// The start-up count: the node released at 2, created at 5, the first drawn
// frame after 15, opaque from 25.
inline constexpr int32_t kPreviewReleaseCount = 2;
inline constexpr int32_t kPreviewCreateCount = 5;
inline constexpr int32_t kPreviewWaitCount = 15;
inline constexpr int32_t kPreviewOpaqueCount = 25;
// The two-input sequence: its length, and the timer from which its state
// reaches the view (the first 30 frames take the second input).
inline constexpr int32_t kComboFrames = 480;
inline constexpr int32_t kComboShownFrom = 450;
// An analog input acts from this value on.
inline constexpr uint16_t kPreviewAnalogActive = 65;

// The preview's floats, by role.
inline constexpr float kPreviewOrigin = 0.0f;          // every origin coordinate, "off"
inline constexpr float kPreviewUnit = 1.0f;            // the up vector's y, "full"
inline constexpr float kSpinScale = 1.0f;              // the spinning text's uniform scale
inline constexpr float kPreviewTurnStep = 0.02f;       // per frame: turntable, spin, parameter steps
inline constexpr float kPreviewStartYaw = 0.6f;        // the model's start yaw
inline constexpr float kPreviewAnalogBase = 64.0f;     // subtracted from an analog value
inline constexpr float kPreviewAnalogScale = 1.0f / 191.0f;
inline constexpr float kPreviewTurnFactor = 0.05f;     // an analog step's radians
inline constexpr float kLookOffsetScale = 1.0f / 127.0f;
inline constexpr float kOrbitZoomFactor = 0.1f;        // an analog step's distance
inline constexpr float kOrbitPitchMin = -0.1f;
inline constexpr float kOrbitPitchMax = 1.2f;
inline constexpr float kOrbitStartDistance = 6.0f;
inline constexpr float kOrbitStartPitch = 0.3f;
inline constexpr float kParamARangeFactor = 20.0f;     // paramA's limit: this x F x the turn factor
inline constexpr float kParamALowerFactor = -0.05f;    // paramA's floor: this x the range factor x F
inline constexpr float kParamBRise = 0.05f;
inline constexpr float kParamBFall = 0.02f;
inline constexpr float kParamBMax = 1.0f;

// The shading payload: eight words, then the light's float.
inline constexpr uint32_t kPreviewShadingWords[8] = {0, 0, 150, 0, 0, 225, 0, 90};

// --- Routines ------------------------------------------------------------------

// The preview (context: a record whose word +8 is the screen object; kind:
// its sixth integer argument).
void DrawModelPreview(uint32_t context, float x, float y, float w, float h, int32_t kind);
// Builds the camera at `camera` (the default eye, target and up, the view
// targets' projection floats, the look-at matrix); returns camera.
uint32_t InitPreviewCamera(uint32_t camera);
// The look record of an item from the progress block's look arrays (item
// within the 200 words).
void BuildPreviewLook(uint32_t record, int32_t item);

// The preview's address, which the screens' data names.
uint32_t DrawModelPreviewAddress();
void RegisterModelPreviewRoutines(rex::FunctionTableBuilder& builder);

// The screen movies' preview element (the host class's preview slot: the
// movie player's call, the kind the sixth integer argument): the 2D target
// set made when it has none, its target index reset, then the preview with
// the host as the context.
void DrawPreviewElement(uint32_t host, uint32_t, uint32_t, uint32_t, uint32_t, float x, float y, float w, float h,
                        int32_t kind);
uint32_t DrawPreviewElementAddress();
void RegisterPreviewElementRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
