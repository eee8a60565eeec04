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
// Tree A of the course area map loaded from the course data, its polyline
// count 0 and its 128 slots -1.
void InitCourseAreaMap(uint32_t map, uint32_t course_data);

}  // namespace game
