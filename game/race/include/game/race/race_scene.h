// The race scene: the 1,152-byte object through which a race hands its
// views, cars and course to the render side. The race controller owns it;
// its construction and release are here, its contents are filled once by
// the scene set-up and used every frame by the scene submission.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/course/path_object.h"
#include "game/race/race_records.h"
#include "game/support/guest.h"
#include "game/view_render/scene_shading.h"
#include "game/view_render/view_frame.h"

namespace game {

struct RaceScene {
  uint8_t unused000[16];
  uint8_t viewTargetA[272];
  uint8_t viewTargetB[272];
  be<uint32_t> frameCounter;       // frames submitted
  uint8_t unused564[12];
  be<float> vectorA[4];
  be<float> vectorB[4];
  be<uint32_t> node;               // the race's scene node
  uint8_t unused612[4];
  be<uint32_t> playerModelSlots;   // RaceModelSlot array
  be<uint32_t> opponentModelSlots; // RaceModelSlot array
  be<int32_t> raceKind;
  uint8_t effectEmitters[20];      // the car effect emitter block
  be<int32_t> playerSlotCount;
  be<int32_t> opponentCount;
  be<uint32_t> secondPlayerSlot;   // 1: race kind 2 with one player car shows two player slots
  PathObject secondLine;
  be<uint32_t> words1012[5];
  be<uint32_t> words1032[3];
  be<float> floats1044[4];
  uint8_t unused1060[12];
  be<float> groups1072[4][4];
  uint8_t setUp;                   // 1 while the scene is set up
  uint8_t unused1137[15];
};
static_assert(offsetof(RaceScene, viewTargetA) == 16);
static_assert(offsetof(RaceScene, viewTargetB) == 288);
static_assert(offsetof(RaceScene, frameCounter) == 560);
static_assert(offsetof(RaceScene, vectorA) == 576);
static_assert(offsetof(RaceScene, vectorB) == 592);
static_assert(offsetof(RaceScene, node) == 608);
static_assert(offsetof(RaceScene, playerModelSlots) == 616);
static_assert(offsetof(RaceScene, opponentModelSlots) == 620);
static_assert(offsetof(RaceScene, raceKind) == 624);
static_assert(offsetof(RaceScene, effectEmitters) == 628);
static_assert(offsetof(RaceScene, playerSlotCount) == 648);
static_assert(offsetof(RaceScene, opponentCount) == 652);
static_assert(offsetof(RaceScene, secondPlayerSlot) == 656);
static_assert(offsetof(RaceScene, secondLine) == 660);
static_assert(offsetof(RaceScene, words1012) == 1012);
static_assert(offsetof(RaceScene, words1032) == 1032);
static_assert(offsetof(RaceScene, floats1044) == 1044);
static_assert(offsetof(RaceScene, groups1072) == 1072);
static_assert(offsetof(RaceScene, setUp) == 1136);
static_assert(sizeof(RaceScene) == 1152);

inline constexpr uint32_t kRaceSceneViewTargetA = offsetof(RaceScene, viewTargetA);
inline constexpr uint32_t kRaceSceneViewTargetB = offsetof(RaceScene, viewTargetB);
inline constexpr uint32_t kRaceSceneEffectEmitters = offsetof(RaceScene, effectEmitters);
inline constexpr uint32_t kRaceSceneSecondLine = offsetof(RaceScene, secondLine);

// The course description (the race set-up's +5668): the course line, the
// area map trees, the second course line and what the render side draws.
struct CourseDescription {
  be<uint32_t> words0[5];          // +0..+16: handed to the render side
  be<uint32_t> linePoints;         // +20
  be<uint32_t> lineSpans;          // +24
  be<uint32_t> lineProfileTable;   // +28
  be<uint32_t> lineGridA;          // +32
  be<uint32_t> lineGridB;          // +36
  be<uint32_t> word40;             // +40, +44: handed to the render side
  be<uint32_t> word44;
  be<uint32_t> treeA;              // +48: tree A data of the course area map
  uint8_t unused34[4];
  be<uint32_t> secondPoints;       // +56..+68: the second course line
  be<uint32_t> secondProfileTable;
  be<uint32_t> secondGridA;
  be<uint32_t> secondGridB;
  be<uint32_t> treeB;              // +72
  be<uint32_t> lineFlags;          // +76: bit 0 tree B present; the class set-ups store the course record's +44
  be<uint32_t> modeFlags;          // +80: the class set-ups store the course record's +480
  be<uint32_t> pointBytes;         // +84
  be<uint32_t> spanBytes;          // +88
  uint8_t unused5C[8];
  be<uint32_t> renderReady;        // +100: non-zero: line and render-side course set up already
};
static_assert(offsetof(CourseDescription, linePoints) == 20);
static_assert(offsetof(CourseDescription, word40) == 40);
static_assert(offsetof(CourseDescription, treeA) == 48);
static_assert(offsetof(CourseDescription, secondPoints) == 56);
static_assert(offsetof(CourseDescription, treeB) == 72);
static_assert(offsetof(CourseDescription, lineFlags) == 76);
static_assert(offsetof(CourseDescription, modeFlags) == 80);
static_assert(offsetof(CourseDescription, pointBytes) == 84);
static_assert(offsetof(CourseDescription, spanBytes) == 88);
static_assert(offsetof(CourseDescription, renderReady) == 100);
static_assert(sizeof(CourseDescription) == 104);

// One car of the scene as the render views and its effect emitter take it.
struct CarSceneRecord {
  be<uint32_t> modelData;
  be<uint32_t> sceneWord;
  be<int32_t> slotKind;            // 0 player slot, 2 second player slot of race kind 2, 1 opponent
  char text[16];                   // the model slot's text, terminated
  uint8_t unused1C[4];
  be<float> entryValue;            // the entry word times the entry scale
  be<uint32_t> hasRearMount;       // 1: the model's dimension +20 differs from K0
  be<float> unscaledValue;         // dimension +16
  be<uint32_t> secondRear;         // dimension +24 as it stands
  be<float> frontMount;            // dimension +12
  be<float> rearMount;             // dimension +20
  uint8_t carBlock[48];
};
static_assert(offsetof(CarSceneRecord, text) == 12);
static_assert(offsetof(CarSceneRecord, entryValue) == 32);
static_assert(offsetof(CarSceneRecord, carBlock) == 56);
static_assert(sizeof(CarSceneRecord) == 104);

// The scene's view configuration (to the render system and the effect
// emitters).
struct SceneViewConfiguration {
  be<uint32_t> zero0;
  be<int32_t> viewCount;
  be<uint32_t> zero8;
  be<uint32_t> configuration;
  be<uint32_t> carCount;
};
static_assert(sizeof(SceneViewConfiguration) == 20);

// The course as the render system takes it.
struct CourseViewRecord {
  be<uint32_t> node;
  be<uint32_t> path;
  be<uint32_t> course[5];
  be<uint32_t> course40;
  be<uint32_t> course44;
  be<uint32_t> managerWord80;
  be<uint32_t> zero;
};
static_assert(sizeof(CourseViewRecord) == 44);

// The race set-up's entry area (from its +28) as the scene set-up reads it.
inline constexpr uint32_t kSceneEntryPlayerValues = 76;      // + 140 i
inline constexpr uint32_t kSceneEntryOpponentValues = 700;   // + 140 i
inline constexpr uint32_t kSceneEntryPlayerWords = 3248;     // + 4 i
inline constexpr uint32_t kSceneEntryOpponentWords = 3264;   // + 4 i
inline constexpr uint32_t kSceneEntryPlayerBlocks = 3828;    // + 48 i
inline constexpr uint32_t kSceneEntryOpponentBlocks = 4020;  // + 48 i

// One view of a race frame as the submission hands it to the render side:
// the view's on-screen parameters (the render side's ViewRecord) and, from
// +608, the shading record of a view whose camera has cut.
struct ViewDescriptionBlock {
  ViewRecord view;                 // +0 view mode, +4 followed index, +8 update kind ...
  uint8_t unused544[64];
  SceneShadingRecord shading;      // +612 light flag 0, +613 node parameter flag, +736 node parameter
};
static_assert(offsetof(ViewDescriptionBlock, view.passMode) == 0);
static_assert(offsetof(ViewDescriptionBlock, view.focusIndex) == 4);
static_assert(offsetof(ViewDescriptionBlock, view.eventByte) == 8);
static_assert(offsetof(ViewDescriptionBlock, view.nodeUpdateFlag) == 9);
static_assert(offsetof(ViewDescriptionBlock, view.pad0) == 10);
static_assert(offsetof(ViewDescriptionBlock, view.nodeEventArgument) == 112);
static_assert(offsetof(ViewDescriptionBlock, view.nodeTime) == 116);
static_assert(offsetof(ViewDescriptionBlock, view.vector) == 128);
static_assert(offsetof(ViewDescriptionBlock, view.screenPosition) == 144);
static_assert(offsetof(ViewDescriptionBlock, view.fadeSelector) == 180);
static_assert(offsetof(ViewDescriptionBlock, view.gradeSelector) == 216);
static_assert(offsetof(ViewDescriptionBlock, view.colourSelector) == 320);
static_assert(offsetof(ViewDescriptionBlock, view.filterSelector) == 348);
static_assert(offsetof(ViewDescriptionBlock, view.depthRangeSelector) == 364);
static_assert(offsetof(ViewDescriptionBlock, view.depthPlaneSelector) == 388);
static_assert(offsetof(ViewDescriptionBlock, view.mainSelector) == 456);
static_assert(offsetof(ViewDescriptionBlock, view.lightBlockSwitch) == 480);
static_assert(offsetof(ViewDescriptionBlock, shading) == 608);
static_assert(offsetof(ViewDescriptionBlock, shading.primaryLightFlag) == 612);
static_assert(offsetof(ViewDescriptionBlock, shading.nodeParameterFlag) == 613);
static_assert(offsetof(ViewDescriptionBlock, shading.nodeParameter) == 736);
static_assert(sizeof(ViewDescriptionBlock) == 836);

// The frame parameters of a race frame (the render side's hold word and
// frame step).
struct FrameParameters {
  uint8_t paused;                  // 1 when the frame is paused
  uint8_t unused1[3];
  be<float> frameStep;
};
static_assert(offsetof(FrameParameters, frameStep) == 4);
static_assert(sizeof(FrameParameters) == 8);

inline RaceScene& SceneAt(uint32_t scene) { return *GuestRef<RaceScene>(scene); }

// Its two view targets, the effect emitter counts and the second course
// line made empty. Returns the scene.
uint32_t ConstructRaceScene(uint32_t scene);
// Slot 0: the view targets B and A destroyed; with flag bit 1 the scene
// freed. Returns the scene.
uint32_t DeleteRaceScene(uint32_t scene, uint32_t flags);
// The end of the race on the scene side: the set-up byte cleared, the effect
// emitters released, the model slots' texts cleared (at most 4 player and 16
// opponent slots; an array at 0 is skipped), the effect node count cleared
// and the effect worker suspended.
void EndRaceScene(uint32_t scene);
// The scene's set-up, once per race after the cars exist: its fixed values
// and counts, the course the render side draws (unless the course
// description's +100 says it is set up), the car count for the render
// system and the effect emitters, each car's scene record (player slots
// first; an opponent without model data is skipped but counted) and the
// start of the effect system.
void SetupRaceScene(uint32_t scene, uint32_t manager, uint32_t view_configuration, int32_t race_kind, uint32_t course,
                    uint32_t node, uint32_t player_slots, uint32_t opponent_slots, uint32_t entry_area,
                    int32_t view_count);
// Hands one race frame to the render side: a view description for each of
// the first `view_count` views at `views` (never more views than player
// cars), a display record for every car (player slots first, then the
// opponents; a missing or inactive car still takes its slot) with its
// effects, the frame parameters, the scene node's timer, effect group A's
// preparation unless paused, and the scene's frame count. `follow` puts the
// views in the follow mode; `display_mode` 1 hides every car, 2 keeps the
// cars' look-back from the views. `reserved` is not read.
void SubmitRaceScene(uint32_t scene, int32_t reserved, uint32_t manager, uint32_t views, int32_t follow,
                     int32_t view_count, int32_t display_mode);
// Tree A of the course area map loaded from the course data, its polyline
// count 0 and its 128 slots -1.
void InitCourseAreaMap(uint32_t map, uint32_t course_data);

}  // namespace game
