// The race scene's set-up: the scene's fixed values, the course the render
// side draws (course view, area map, second course line), the number of
// cars, each car's scene record for the render views and its effect
// emitter, and the start of the effect system.

#include <algorithm>
#include <cstring>

#include "game/car_dynamics/car_data.h"
#include "game/course/area_map.h"
#include "game/course/course_data.h"
#include "game/course/path_object.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/particle_effects/effect_system.h"
#include "game/race/race_data.h"
#include "game/race/race_frames.h"
#include "game/race/race_manager.h"
#include "game/race/race_scene.h"
#include "game/race/race_start.h"
#include "game/render_queue/model_files.h"
#include "game/render_queue/packet_writers.h"

namespace game {

namespace {

// Fills the race scene from the race manager, the course description and the entry area, passes
// records to the render views and restarts the effect system. SetupRaceScene settles the slot
// counts first, because the car loops depend on them, then handles the course, the view
// configuration and the cars. BuildCarSceneRecord writes every car into the one record at
// kRaceCarSceneRecord, so RegisterSceneCar must pass it on before the next car is built. Without a
// renderer the view calls are skipped, but the scene, the course data and the effect emitters are
// still set up.
constexpr int32_t kTwoSlotRaceKind = 2;
constexpr int32_t kSlotKindPlayer = 0;
constexpr int32_t kSlotKindOpponent = 1;
constexpr int32_t kSlotKindSecondPlayer = 2;
constexpr uint32_t kTreeBPresent = 1;
constexpr uint32_t kSceneCounters[] = {10, 20, 30};

uint32_t SceneSetupRenderSystem() {
  const uint32_t game = Load<uint32_t>(kGameObjectPointer);
  return game == 0 ? 0 : uint32_t(GuestRef<GameObject>(game)->renderer);
}

// The car's scene record from its model slot, its entry area items and its
// model's dimensions.
void BuildCarSceneRecord(uint32_t model_slot, uint32_t scene_word, int32_t slot_kind, int32_t entry_word,
                         uint32_t car_block) {
  // One shared record, overwritten for each car.
  CarSceneRecord& r = *GuestRef<CarSceneRecord>(kRaceCarSceneRecord);
  const RaceModelSlot& slot = *GuestRef<RaceModelSlot>(model_slot);
  const float k0 = Load<float>(kRaceGapFloor);
  r.modelData = slot.modelData;
  r.sceneWord = scene_word;
  r.slotKind = slot_kind;
  // The text up to and including its zero, within 16 bytes and terminated.
  std::memset(r.text, 0, sizeof(r.text));
  // Stopping one byte short leaves the last byte at the zero set above, so a text that fills its
  // whole slot still ends properly.
  const std::size_t length = strnlen(slot.text, kModelSlotTextBytes - 1);
  std::memcpy(r.text, slot.text, length);
  r.entryValue = float(entry_word) * Load<float>(kRaceEntryScale);
  // The dimensions are taken from the shared kRaceModelDimensions record below, so this call must
  // come first.
  ReadRaceModelDimensions(slot.modelData);
  const CarModelDimensions& d = *GuestRef<CarModelDimensions>(kRaceModelDimensions);
  // A rear mount counts as present when its value differs from kRaceGapFloor, the same constant
  // the scene uses to fill its floats.
  r.hasRearMount = float(d.rearMount) != k0 ? 1 : 0;
  r.unscaledValue = d.unscaledValue;
  // Copied as a raw word, so its bits arrive unchanged.
  r.secondRear = Load<uint32_t>(kRaceModelDimensions + offsetof(CarModelDimensions, secondRear));
  r.frontMount = d.frontMount;
  r.rearMount = d.rearMount;
  std::memcpy(r.carBlock, GuestToHost(car_block), sizeof(r.carBlock));
}

// Registers scene car k with the render views (only when this routine sets
// the course up: not when the render side has its own, nor without a course
// description) and its effect emitter.
void RegisterSceneCar(uint32_t renderer, uint32_t scene, int32_t k, bool views) {
  if (views && renderer != 0) ViewCallI(renderer, uint32_t(k), kRaceCarSceneRecord);
  // Not tied to the views flag: a car gets its emitter even when the render side has its own
  // course. Both calls use the same k.
  InitCarEffectEmitter(scene + kRaceSceneEffectEmitters, uint32_t(k), kRaceCarSceneRecord);
}

}  // namespace

// The course address may be 0, which leaves out the course set-up and the cars' view records. The
// scene, manager, slot and entry addresses are used without a test and must be valid.
void SetupRaceScene(uint32_t scene, uint32_t manager, uint32_t view_configuration, int32_t race_kind, uint32_t course,
                    uint32_t node, uint32_t player_slots, uint32_t opponent_slots, uint32_t entry_area,
                    int32_t view_count) {
  RaceScene& s = SceneAt(scene);
  const RaceManager& m = ManagerAt(manager);
  const float k0 = Load<float>(kRaceGapFloor);
  const float c1 = Load<float>(kCarlessDistanceFactor);
  const float c2 = Load<float>(kRaceSceneC2);
  const float w = Load<float>(kRaceSceneW);
  s.node = node;
  s.playerModelSlots = player_slots;
  s.opponentModelSlots = opponent_slots;
  s.raceKind = race_kind;
  const int32_t players = m.playerCount;
  // True only for race kind 2 with one player. That race has two player slots for its single
  // player; with two players the normal count already gives 2.
  const bool second_slot = race_kind == kTwoSlotRaceKind && players == 1;
  s.secondPlayerSlot = second_slot ? 1 : 0;
  s.playerSlotCount = second_slot ? 2 : players;
  s.opponentCount = m.opponentCount;
  s.frameCounter = 0;
  for (auto& word : s.words1012) word = 0;
  for (std::size_t i = 0; i < std::size(kSceneCounters); ++i) s.words1032[i] = kSceneCounters[i];
  for (auto& value : s.floats1044) value = k0;
  for (auto& group : s.groups1072) {
    for (int c = 0; c < 3; ++c) group[c] = k0;
  }
  const float a[4] = {k0, c1, k0, w}, b[4] = {c2, k0, k0, w};
  for (int i = 0; i < 4; ++i) {
    s.vectorA[i] = a[i];
    s.vectorB[i] = b[i];
  }

  const uint32_t renderer = SceneSetupRenderSystem();
  const CourseDescription* d = course != 0 ? &*GuestRef<CourseDescription>(course) : nullptr;
  // A non-zero renderReady means the render side has its own course, so neither the course nor the
  // cars are passed to the views here.
  const bool own_course = d != nullptr && d->renderReady == 0;
  if (own_course && d->words0[0] != 0 && d->words0[1] != 0 && renderer != 0) {
    CourseViewRecord& v = *GuestRef<CourseViewRecord>(kRaceCourseViewRecord);
    v.node = node;
    v.path = kCourseLineAddress;
    for (int i = 0; i < 5; ++i) v.course[i] = d->words0[i];
    v.course40 = d->word40;
    v.course44 = d->word44;
    v.managerWord80 = Load<uint32_t>(manager + 80);
    v.zero = 0;
    ViewSetupPair(renderer, kRaceCourseViewRecord);
  }
  if (own_course) {
    // Tree A goes first because this call also resets the map's polyline count and slots; tree B
    // is then added to the fresh map.
    InitCourseAreaMap(kCourseAreaMapAddress, d->treeA);
    if (d->lineFlags & kTreeBPresent) LoadCourseAreaTreeB(kCourseAreaMapAddress, d->treeB);
    SetUpSecondPathLine(kCourseLineAddress, d->modeFlags, d->lineFlags, d->secondPoints, d->secondProfileTable,
                        d->secondGridA, d->secondGridB);
  }

  SceneViewConfiguration& config = *GuestRef<SceneViewConfiguration>(kRaceSceneViewConfiguration);
  config.zero0 = 0;
  // The caller's view count matters only for race kind 3; other kinds use one view.
  config.viewCount = race_kind == 3 ? view_count : 1;
  config.zero8 = 0;
  config.configuration = view_configuration;
  // With the second slot in use the count is 2 and opponents are left out. Otherwise one player
  // and five opponents give 6.
  config.carCount = second_slot ? 2 : players + m.opponentCount;
  if (renderer != 0) ViewCallJ(renderer, kRaceSceneViewConfiguration);
  // The emitters are created from the finished configuration before the loops below fill them in
  // one car at a time.
  CreateCarEffectEmitters(scene + kRaceSceneEffectEmitters, kRaceSceneViewConfiguration);

  // The scene's cars: player slots first, then the opponents; k counts an
  // opponent without model data too.
  int32_t k = 0;
  // Keeps the loop inside the slot array if the count is larger.
  const int32_t player_slot_count = std::min<int32_t>(s.playerSlotCount, int32_t(kPlayerModelSlots));
  for (int32_t i = 0; i < player_slot_count; ++i, ++k) {
    // The second slot of a one-player race of kind 2 shows player 0's entry.
    const int32_t entry_player = second_slot && i == 1 ? 0 : i;
    // Depends on the race kind and slot alone, so slot 1 of a two-player race of kind 2 is also
    // marked as the second player.
    const int32_t kind = race_kind == kTwoSlotRaceKind && i == 1 ? kSlotKindSecondPlayer : kSlotKindPlayer;
    // Only the entry value comes from entry_player. For slot 1 of a one-player race of kind 2 the
    // word is read at +4 and the block at +48 of their arrays, but the value at +0, player 0's.
    BuildCarSceneRecord(player_slots + uint32_t(i) * uint32_t(sizeof(RaceModelSlot)),
                        Load<uint32_t>(entry_area + kSceneEntryPlayerWords + 4 * uint32_t(i)), kind,
                        Load<int32_t>(entry_area + kSceneEntryPlayerValues + 140 * uint32_t(entry_player)),
                        entry_area + kSceneEntryPlayerBlocks + 48 * uint32_t(i));
    RegisterSceneCar(renderer, scene, k, own_course);
  }
  const int32_t opponents = std::min<int32_t>(m.opponentCount, int32_t(kOpponentModelSlots));
  for (int32_t i = 0; i < opponents; ++i, ++k) {
    const uint32_t slot = opponent_slots + uint32_t(i) * uint32_t(sizeof(RaceModelSlot));
    // The loop still advances k, so car numbers keep their places: with one player and opponent 0
    // empty, opponent 1 is car 2, not car 1.
    if (Load<uint32_t>(slot) == 0) continue;
    BuildCarSceneRecord(slot, Load<uint32_t>(entry_area + kSceneEntryOpponentWords + 4 * uint32_t(i)), kSlotKindOpponent,
                        Load<int32_t>(entry_area + kSceneEntryOpponentValues + 140 * uint32_t(i)),
                        entry_area + kSceneEntryOpponentBlocks + 48 * uint32_t(i));
    RegisterSceneCar(renderer, scene, k, own_course);
  }
  // Set once the cars are registered; EndRaceScene clears it again.
  s.setUp = 1;

  const EffectWorkerState& effects = *GuestRef<EffectWorkerState>(EffectWorkerStateAddress());
  // The request counts are reset before the worker is resumed, so it does not start on counts from
  // an earlier race.
  ResetEffectCounts(effects.requestBufferA);
  if (renderer != 0) {
    const uint32_t worker = Load<uint32_t>(renderer + kRendererEffectWorkerOffset);
    ResumeEffectWorker(worker);
    // The group's address is the worker's first word, so it is read only when there is a worker.
    if (worker != 0) ResetEffectGroupA(Load<uint32_t>(worker));
  }
}

}  // namespace game
