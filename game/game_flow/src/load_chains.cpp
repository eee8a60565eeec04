/*
 * Runs the loading sequences between front end, screen records and race as chains of small tasks.
 * Each task does one step and stores the guest address of its successor in `currentScreenTask`; a
 * task that must wait returns without storing, so it stays current and runs again. Sets of
 * packages load into numbered arenas, and each set takes its object indices from the end of the
 * set before it, so load order and index order are tied together. The last task clears the current
 * task, and the long chains also leave a release routine that undoes their loads.
 */
#include "game/game_flow/load_chains.h"

#include <cstring>
#include <string>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/front_end_screens/screen_handlers.h"
#include "game/game_flow/flow_activities.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/load_planners.h"
#include "game/game_flow/race_scene.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/audio_control/race_audio.h"
#include "game/online_screens/screen_records.h"
#include "game/packages/package_objects.h"
#include "game/particle_effects/effect_assets.h"
#include "game/render_queue/queue_sets.h"
#include "game/render_queue/render_thread.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "rex/memory.h"

namespace game {

namespace {

// Stands for "no set before this one": the objects start at index 0. It can't clash with a set
// number, as those start at 0.
constexpr int32_t kFromNothing = -1;
constexpr uint32_t kCountdownFrames = 2;
constexpr uint32_t kSelectionRecordBytes = 64;

GameStateObject& ChainStateAt(uint32_t object) { return *GuestRef<GameStateObject>(object); }

// Tasks are kept in guest memory as 32-bit addresses, so a host function is stored through its
// guest address and not as a host pointer.
template <auto Fn> uint32_t Task() { return rex::HostRoutineAddress<Fn>(); }

void Next(uint32_t object, uint32_t task) { ChainStateAt(object).currentScreenTask = task; }

void EndChain(uint32_t object) {
  ChainStateAt(object).currentScreenTask = 0;
  if (auto* log = CoreLogger()) log->info("[flow] chain {} done", int32_t(ChainStateAt(object).chainSelector));
}

// The order is free of side effects on the release routine: `EndChain` leaves that field alone,
// which is why chains 4 and 8, ending with `EndChain`, keep the routine already recorded.
void EndWith(uint32_t object, uint32_t release) {
  EndChain(object);
  ChainStateAt(object).releaseRoutine = release;
}

// Begins set k on arena a, its objects after set j's (or from 0).
void Begin(uint32_t object, int32_t k, int32_t a, int32_t after) {
  BeginLoadSet(object, k, a);
  LoadSet& set = ChainStateAt(object).loadSets[k];
  // The previous set's ends are read now, not later, so that set must have its final ends before
  // this call. Two sets begun after the same one share a starting index and can't be loaded at the
  // same time: sets 8, 10, 14 and 5 all follow set 7 in turn, each after the one before it is
  // released.
  const LoadSet* previous = after == kFromNothing ? nullptr : &ChainStateAt(object).loadSets[after];
  set.firstPackage = previous ? int32_t(previous->packageEnd) : 0;
  set.firstSingleMember = previous ? int32_t(previous->singleMemberEnd) : 0;
}

// The set's requests, then its load.
void LoadSetNow(uint32_t object, int32_t k) {
  RequestLoadSetPackages(object, k);
  LoadRequestedPackages(object, k);
}

void BeginAndLoad(uint32_t object, int32_t k, int32_t a, int32_t after) {
  Begin(object, k, a, after);
  LoadSetNow(object, k);
}

void Release(uint32_t object, std::initializer_list<int32_t> sets) {
  for (int32_t k : sets) ReleaseLoadSet(object, k);
}

void FreeArenas(uint32_t object, std::initializer_list<int32_t> arenas, int32_t physical = -1) {
  // An arena number never equals the default -1, so without a third argument each arena is
  // released with flag 0.
  for (int32_t a : arenas) ReleaseLoadArena(GameLoadArenaAddress(object, a), a == physical ? 1 : 0);
}

void TakeScratch(uint32_t object, int32_t k) {
  GameStateObject& s = ChainStateAt(object);
  // The block gets the planned size of set k, so the plan must have run first. The old value is
  // overwritten without a free: the task after each load calls `DropScratch` before the next block
  // is taken.
  s.scratchBlock = 0;
  s.scratchBlock = console::malloc(s.loadSetSizes[k]);
}

void DropScratch(uint32_t object) {
  GameStateObject& s = ChainStateAt(object);
  // Calling this with no block is harmless, and the field is cleared after the free so that a
  // second call does nothing.
  if (s.scratchBlock == 0) return;
  console::free(s.scratchBlock);
  s.scratchBlock = 0;
}

GameObject* TheGame() {
  const uint32_t game = Load<uint32_t>(kGameObjectPointer);
  return game != 0 ? &*GuestRef<GameObject>(game) : nullptr;
}

bool CountdownRunning() {
  GameObject* game = TheGame();
  // Without a game object nothing counts as running, so the waiting tasks go on at once instead of
  // blocking the chain.
  return game != nullptr && game->settleFrames != 0;
}

void StartCountdown() {
  if (GameObject* game = TheGame()) game->settleFrames = kCountdownFrames;
}

uint32_t ChainMenuScreen() { return ScreenSetObject() + kScreenSetMenuScreen; }

// A1 and B1's first half: the front end's screen gets an empty texture-set
// record (its view textures go), hands two frames to the render side and
// drops its scene nodes (`DrawScreenHandlerD`), and the effect textures go.
void CloseFrontEndScreen() {
  GuestStackFrame frame;
  // The record lives in this function's guest stack frame, so its address is good only until the
  // function returns.
  const uint32_t record = frame.Allocate(kSelectionRecordBytes);
  Store<uint32_t>(record, kSelectionRecordHead);
  InitScreenSelectionRecord(record);
  RunScreenHandlerB(ChainMenuScreen(), record, 0);
  ReleaseScreenRenderObjects(ChainMenuScreen());
  UnbindEffectAssets();
}

// A2 and B2: the front end's screen sets go (sets 0 and 1 stay).
void ReleaseFrontEndScreenSets(uint32_t object) {
  Release(object, {18, 11, 16, 15});
  FreeArenas(object, {6, 5, 4, 3});
}

// B5 and R4: two render frames on every call; on when the render side is
// ready: set 8 goes, set 10 loads in its arena.
void WaitForRenderThenLoadCarExtras(uint32_t object, int32_t arena, uint32_t next) {
  GameObject* game = TheGame();
  // A missing game object gives renderer 0 and then view 0. The task then returns without a
  // successor and tries again on its next call.
  const uint32_t renderer = game != nullptr ? uint32_t(game->renderer) : 0;
  SubmitRenderFrame(renderer, 0);
  SubmitRenderFrame(renderer, 0);
  const uint32_t view = renderer != 0 ? Load<uint32_t>(renderer) : 0;
  // Set 8 stays loaded until the view's state word reads 1. Only then are its packages released
  // and its arena reused, so the order of release, arena and new load matters: set 10 takes the
  // same arena and the same first index after set 7.
  if (view == 0 || GetViewStateWord(view) != 1) return;
  Release(object, {8});
  FreeArenas(object, {arena});
  TakeScratch(object, 10);
  BeginAndLoad(object, 10, arena, 7);
  Next(object, next);
}

// Each task and release routine whose address is stored by this code has a slot here. A new task
// needs one too, as the chains reach it by address and not by a direct call.
constexpr ClassSlot kChainSlots[] = {
    MakeClassSlot<&FrontEndTaskF1>(),     MakeClassSlot<&FrontEndTaskF1b>(),    MakeClassSlot<&FrontEndTaskF2>(),
    MakeClassSlot<&FrontEndTaskF3>(),     MakeClassSlot<&FrontEndTaskF4>(),     MakeClassSlot<&FrontEndTaskF5>(),
    MakeClassSlot<&FrontEndTaskF6>(),     MakeClassSlot<&FrontEndTaskF7>(),     MakeClassSlot<&FrontEndTaskF8>(),
    MakeClassSlot<&FrontEndTaskF9>(),     MakeClassSlot<&FrontEndTaskF9b>(),    MakeClassSlot<&FrontEndTaskF10>(),
    MakeClassSlot<&ScreenSetReloadTask>(), MakeClassSlot<&CourseVariantTask>(), MakeClassSlot<&ScreenRecordTaskA1>(),
    MakeClassSlot<&ScreenRecordTaskA2>(), MakeClassSlot<&ScreenRecordTaskA3>(), MakeClassSlot<&ScreenRecordTaskA4>(),
    MakeClassSlot<&ScreenRecordTaskA5>(), MakeClassSlot<&ScreenRecordTaskA6>(), MakeClassSlot<&ScreenRecordTaskA7>(),
    MakeClassSlot<&FrontEndRaceTaskB1>(), MakeClassSlot<&FrontEndRaceTaskB2>(), MakeClassSlot<&FrontEndRaceTaskB3>(),
    MakeClassSlot<&FrontEndRaceTaskB4>(), MakeClassSlot<&FrontEndRaceTaskB5>(), MakeClassSlot<&FrontEndRaceTaskB6>(),
    MakeClassSlot<&FrontEndRaceTaskB7>(), MakeClassSlot<&FrontEndRaceTaskB8>(), MakeClassSlot<&FrontEndRaceTaskB9>(),
    MakeClassSlot<&FrontEndRaceTaskB10>(), MakeClassSlot<&FrontEndRaceTaskB11>(), MakeClassSlot<&FrontEndRaceTaskB12>(),
    MakeClassSlot<&RaceTaskR1>(),         MakeClassSlot<&RaceTaskR2>(),         MakeClassSlot<&RaceTaskR3>(),
    MakeClassSlot<&RaceTaskR4>(),         MakeClassSlot<&RaceTaskR5>(),         MakeClassSlot<&RaceTaskR6>(),
    MakeClassSlot<&RaceTaskR7>(),         MakeClassSlot<&RaceTaskR8>(),         MakeClassSlot<&RaceTaskR9>(),
    MakeClassSlot<&RaceTaskR10>(),        MakeClassSlot<&RaceTaskR11>(),        MakeClassSlot<&RaceTaskR12>(),
    MakeClassSlot<&RaceTaskR13>(),        MakeClassSlot<&RaceTaskR14>(),        MakeClassSlot<&ReleaseFrontEndLoads>(),
    MakeClassSlot<&ReleaseScreenRecordLoads>(), MakeClassSlot<&ReleaseFrontEndRaceLoads>(),
    MakeClassSlot<&ReleaseRaceChainLoads>(),
    MakeClassSlot<&AcquireScreenMovieTextures>()};

}  // namespace

uint32_t LoadChainHead(int32_t selector) {
  // Chains 0, 10 and 7 enter the front-end sequence at different depths. Chain 0 loads everything,
  // chain 10 skips sets 0 and 1, and chain 7 loads just the final four sets. In the same way chain
  // 6 enters the screen-record sequence after the steps that close the front end. An unknown
  // selector gives 0, which is no task.
  switch (selector) {
    case 0: return Task<&FrontEndTaskF1>();
    case 1: case 2: case 3: return Task<&RaceTaskR1>();
    case 4: return Task<&ScreenSetReloadTask>();
    case 5: return Task<&ScreenRecordTaskA1>();
    case 6: return Task<&ScreenRecordTaskA3>();
    case 7: return Task<&FrontEndTaskF9b>();
    case 8: return Task<&CourseVariantTask>();
    case 9: return Task<&FrontEndRaceTaskB1>();
    case 10: return Task<&FrontEndTaskF1b>();
    default: return 0;
  }
}

// Chain 0.
void FrontEndTaskF1(uint32_t object) {
  // Planning adds each set's requests to a shared list, so leftovers would be counted in the first
  // set's size.
  ClearPackageRequests();
  PlanFrontEndLoadSizes(object);
  Next(object, Task<&FrontEndTaskF2>());
}
void FrontEndTaskF1b(uint32_t object) {
  ClearPackageRequests();
  PlanFrontEndLoadSizes(object);
  // Goes past F2, so sets 0 and 1 must still be loaded: set 2 takes its first indices from set 1's
  // ends.
  Next(object, Task<&FrontEndTaskF3>());
}
void FrontEndTaskF2(uint32_t object) {
  // Set 0 in arena 1 starts the index ranges from 0. Sets 0 and 1 stay loaded below the later
  // front-end, screen-record and front-end race sets.
  BeginAndLoad(object, 0, 1, kFromNothing);
  BeginAndLoad(object, 1, 2, 0);
  Next(object, Task<&FrontEndTaskF3>());
}
void FrontEndTaskF3(uint32_t object) {
  TakeScratch(object, 2);
  // Arena 3 is used in turn by sets 2, 3 and 4. Each is loaded, turned into a screen record by the
  // next task and released before the following one begins, so the three never add up in memory.
  BeginAndLoad(object, 2, 3, 1);
  Next(object, Task<&FrontEndTaskF4>());
}
void FrontEndTaskF4(uint32_t object) {
  // The scratch block goes before the record is built, but set 2 stays until F5, since the build
  // step runs between its load and its release.
  DropScratch(object);
  BuildScreenRecord1(object);
  Next(object, Task<&FrontEndTaskF5>());
}
void FrontEndTaskF5(uint32_t object) {
  // Packages are released before the arena they were loaded into; the other order would take the
  // memory from under them.
  Release(object, {2});
  FreeArenas(object, {3});
  TakeScratch(object, 3);
  BeginAndLoad(object, 3, 3, 1);
  Next(object, Task<&FrontEndTaskF6>());
}
void FrontEndTaskF6(uint32_t object) {
  DropScratch(object);
  BuildScreenRecord2(object);
  Next(object, Task<&FrontEndTaskF7>());
}
void FrontEndTaskF7(uint32_t object) {
  Release(object, {3});
  FreeArenas(object, {3});
  TakeScratch(object, 4);
  BeginAndLoad(object, 4, 3, 1);
  Next(object, Task<&FrontEndTaskF8>());
}
void FrontEndTaskF8(uint32_t object) {
  DropScratch(object);
  BuildScreenRecord3(object);
  Next(object, Task<&FrontEndTaskF9>());
}
void FrontEndTaskF9(uint32_t object) {
  Release(object, {4});
  FreeArenas(object, {3});
  // A direct call, so the release of set 4 and the four final loads happen in one step.
  FrontEndTaskF9b(object);
}
void FrontEndTaskF9b(uint32_t object) {
  // As the head of chain 7 this neither clears requests nor plans, so the sizes from an earlier
  // plan still apply. Arenas 3 to 6 must be free and set 1 loaded. The index order is 1, 15, 16,
  // 11, 18, while the arenas run from 3 to 6.
  BeginAndLoad(object, 15, 3, 1);
  BeginAndLoad(object, 16, 4, 15);
  BeginAndLoad(object, 11, 5, 16);
  BeginAndLoad(object, 18, 6, 11);
  Next(object, Task<&FrontEndTaskF10>());
}
void FrontEndTaskF10(uint32_t object) {
  // The effect assets are bound after the last load; `ReleaseFrontEndLoads` and
  // `CloseFrontEndScreen` unbind them before packages go.
  BindEffectAssets();
  EndWith(object, Task<&ReleaseFrontEndLoads>());
}

// Chain 4: set 16 again in arena 4, whose memory it keeps.
void ScreenSetReloadTask(uint32_t object) {
  GameStateObject& s = ChainStateAt(object);
  ClearPackageRequests();
  Release(object, {16});
  LoadSet& set = s.loadSets[16];
  set.arena = 4;
  // The fields are set by hand because `Begin` would start the arena anew. Zero rewinds the
  // allocation to the start of the block, and the indices restart at set 15's ends, just where F9b
  // placed this set.
  set.allocationEnd = 0;
  set.firstPackage = s.loadSets[15].packageEnd;
  set.firstSingleMember = s.loadSets[15].singleMemberEnd;
  LoadSetNow(object, 16);
  EndChain(object);
}

// Chain 8: the next course variant in set 18.
void CourseVariantTask(uint32_t object) {
  GameStateObject& s = ChainStateAt(object);
  // The position moves before the request, as set 18's package name is worked out from it. After
  // the other order the old variant would load again.
  AdvanceCourseOrder(object);
  ClearPackageRequests();
  Release(object, {18});
  LoadSet& set = s.loadSets[18];
  set.arena = 6;
  // The arena is reused without a new size. That holds because `PlanFrontEndLoadSizes` gave set 18
  // the size of the largest variant. No front-end set is placed after 18, so a different object
  // count shifts nothing.
  set.allocationEnd = 0;
  set.firstPackage = s.loadSets[11].packageEnd;
  set.firstSingleMember = s.loadSets[11].singleMemberEnd;
  LoadSetNow(object, 18);
  EndChain(object);
}

// Chains 5 and 6.
void ScreenRecordTaskA1(uint32_t object) {
  if (CountdownRunning()) return;
  CloseFrontEndScreen();
  // The two frames start after the screen is closed, and A2 releases the packages only when they
  // have passed.
  StartCountdown();
  Next(object, Task<&ScreenRecordTaskA2>());
}
void ScreenRecordTaskA2(uint32_t object) {
  if (CountdownRunning()) return;
  ReleaseFrontEndScreenSets(object);
  Next(object, Task<&ScreenRecordTaskA3>());
}
void ScreenRecordTaskA3(uint32_t object) {
  // The course is written into the race set-up before the sizes are planned, so the plan and the
  // later loads see the same set-up.
  SetUpScreenRecordCourse(object);
  ClearPackageRequests();
  PlanScreenRecordLoadSizes(object);
  // Chain 6 starts with this task, so arenas 3 to 6 must already be free then. Sets 0 and 1 stay,
  // as set 5 is placed after set 1.
  BeginAndLoad(object, 5, 3, 1);
  Next(object, Task<&ScreenRecordTaskA4>());
}
void ScreenRecordTaskA4(uint32_t object) {
  BeginAndLoad(object, 6, 4, 5);
  Next(object, Task<&ScreenRecordTaskA5>());
}
void ScreenRecordTaskA5(uint32_t object) {
  // Has its own step after the loads of sets 5 and 6, which request the car sounds and the race
  // sound files.
  RegisterRaceSoundBanks(RaceAudio());
  Next(object, Task<&ScreenRecordTaskA6>());
}
void ScreenRecordTaskA6(uint32_t object) {
  BeginAndLoad(object, 11, 5, 6);
  Next(object, Task<&ScreenRecordTaskA7>());
}
void ScreenRecordTaskA7(uint32_t object) {
  BeginAndLoad(object, 17, 6, 11);
  EndWith(object, Task<&ReleaseScreenRecordLoads>());
}

void SetUpScreenRecordCourse(uint32_t object) {
  GameStateObject& s = ChainStateAt(object);
  const uint32_t table = Load<uint32_t>(RegistryTypeSlot(kDataRegistry, kScreenTableType));
  const uint32_t record =
      table != 0 ? FindTableRecord(table, s.screenKey, LoadNameAddress(kLoadC1), 0, kScreenTableMatchMode) : 0;
  // Without a record the function leaves before its first write, so the player's entry, the course
  // name and the set-up's pointer all stay as they were.
  if (record == 0) {
    if (auto* log = CoreLogger()) {
      log->warn("[flow] no screen-table record has the key \"{}\": the course keeps its name",
                rex::ReadGuestString(s.screenKey, kLoadNameBufferSize));
    }
    return;
  }
  // The constant is a byte offset and `words` holds 4-byte words, hence the division.
  s.raceSetup.players[0].words[kEntrySecondPackageName / 4] = Load<uint32_t>(record + kScreenRecordGroup);
  // The course text, bounded by the name buffer (the last byte stays 0).
  const uint32_t text = Load<uint32_t>(record + kScreenRecordCourseText);
  const std::string course = text != 0 ? rex::ReadGuestString(text, kGameCourseNameSize - 1) : std::string();
  // Picks one of three fixed texts by the form of the course text. Four characters ending in N
  // give 0, four with another ending give 1, and any other length, also an empty or absent text,
  // gives 2.
  const uint32_t t = course.size() == 4 ? (course[3] == 'N' ? 0u : 1u) : 2u;
  std::memset(s.courseName, 0, kGameCourseNameSize);
  // The texts lie 16 bytes apart, so t = 2 reads at offset 32. At most 15 characters are copied
  // and no terminator is added: the zeroed buffer supplies it.
  const std::string fixed = rex::ReadGuestString(kCourseTexts + 16 * t, 15);
  std::memcpy(s.courseName, fixed.data(), fixed.size());
  // The set-up gets the address of the object's own buffer and not a copy, so later changes to
  // `courseName` show through it.
  Store<uint32_t>(kGameStateRaceSetupAddress + offsetof(RaceSetup, event.courseName),
                  object + uint32_t(offsetof(GameStateObject, courseName)));
}

// Chain 9.
void FrontEndRaceTaskB1(uint32_t object) {
  if (CountdownRunning()) return;
  CloseFrontEndScreen();
  SetBlendStateForScreenB(ChainMenuScreen());
  // `LookupScreenObjectB`: the movie textures go too, as the race is loaded
  // over the front end's resident sets.
  ReleaseScreenTextures(ChainMenuScreen());
  StartCountdown();
  Next(object, Task<&FrontEndRaceTaskB2>());
}
void FrontEndRaceTaskB2(uint32_t object) {
  if (CountdownRunning()) return;
  ReleaseFrontEndScreenSets(object);
  Next(object, Task<&FrontEndRaceTaskB3>());
}
void FrontEndRaceTaskB3(uint32_t object) {
  ClearPackageRequests();
  PlanRaceLoadSizes(object);
  BeginAndLoad(object, 7, 3, 1);
  // Set 7 is kept to the end of the chain as the base of the race's indices, while arena 4 passes
  // from set 8 to set 10 and then to set 5.
  TakeScratch(object, 8);
  BeginAndLoad(object, 8, 4, 7);
  Next(object, Task<&FrontEndRaceTaskB4>());
}
void FrontEndRaceTaskB4(uint32_t object) {
  DropScratch(object);
  SetUpRaceScene(object);
  Next(object, Task<&FrontEndRaceTaskB5>());
}
void FrontEndRaceTaskB5(uint32_t object) { WaitForRenderThenLoadCarExtras(object, 4, Task<&FrontEndRaceTaskB6>()); }
void FrontEndRaceTaskB6(uint32_t object) {
  DropScratch(object);
  // The car textures are taken while set 10 is loaded; B7 releases it right after.
  AcquireCarTextures(object);
  Next(object, Task<&FrontEndRaceTaskB7>());
}
void FrontEndRaceTaskB7(uint32_t object) {
  Release(object, {10});
  FreeArenas(object, {4});
  BeginAndLoad(object, 5, 4, 7);
  Next(object, Task<&FrontEndRaceTaskB8>());
}
void FrontEndRaceTaskB8(uint32_t object) {
  BeginAndLoad(object, 6, 5, 5);
  Next(object, Task<&FrontEndRaceTaskB9>());
}
void FrontEndRaceTaskB9(uint32_t object) {
  RegisterRaceSoundBanks(RaceAudio());
  Next(object, Task<&FrontEndRaceTaskB10>());
}
void FrontEndRaceTaskB10(uint32_t object) {
  BeginAndLoad(object, 9, 6, 6);
  Next(object, Task<&FrontEndRaceTaskB11>());
}
void FrontEndRaceTaskB11(uint32_t object) {
  BeginAndLoad(object, 11, 7, 9);
  Next(object, Task<&FrontEndRaceTaskB12>());
}
void FrontEndRaceTaskB12(uint32_t object) {
  // The race's final index order is 7, 5, 6, 9, 11, 12 in arenas 3 to 8, with sets 0 and 1 still
  // below it.
  BeginAndLoad(object, 12, 8, 11);
  EndWith(object, Task<&ReleaseFrontEndRaceLoads>());
}

// Chains 1 to 3.
void RaceTaskR1(uint32_t object) {
  ClearPackageRequests();
  PlanRaceLoadSizes(object);
  Next(object, Task<&RaceTaskR2>());
}
void RaceTaskR2(uint32_t object) {
  // This race starts from nothing: set 7 takes index 0 and arena 1, so no front-end set may be
  // loaded. The sequence then follows chain 9 with arenas two lower, plus sets 14 and 13.
  BeginAndLoad(object, 7, 1, kFromNothing);
  TakeScratch(object, 8);
  BeginAndLoad(object, 8, 2, 7);
  Next(object, Task<&RaceTaskR3>());
}
void RaceTaskR3(uint32_t object) {
  DropScratch(object);
  SetUpRaceScene(object);
  Next(object, Task<&RaceTaskR4>());
}
void RaceTaskR4(uint32_t object) { WaitForRenderThenLoadCarExtras(object, 2, Task<&RaceTaskR5>()); }
void RaceTaskR5(uint32_t object) {
  DropScratch(object);
  AcquireCarTextures(object);
  Next(object, Task<&RaceTaskR6>());
}
void RaceTaskR6(uint32_t object) {
  Release(object, {10});
  FreeArenas(object, {2});
  TakeScratch(object, 14);
  // An extra pass through arena 2: set 14 is loaded, made into a record by R7 and released by R8
  // before set 5 takes its place.
  BeginAndLoad(object, 14, 2, 7);
  Next(object, Task<&RaceTaskR7>());
}
void RaceTaskR7(uint32_t object) {
  DropScratch(object);
  BuildOnlineScreenRecord(object);
  Next(object, Task<&RaceTaskR8>());
}
void RaceTaskR8(uint32_t object) {
  Release(object, {14});
  FreeArenas(object, {2});
  BeginAndLoad(object, 5, 2, 7);
  Next(object, Task<&RaceTaskR9>());
}
void RaceTaskR9(uint32_t object) {
  BeginAndLoad(object, 6, 3, 5);
  Next(object, Task<&RaceTaskR10>());
}
void RaceTaskR10(uint32_t object) {
  RegisterRaceSoundBanks(RaceAudio());
  Next(object, Task<&RaceTaskR11>());
}
void RaceTaskR11(uint32_t object) {
  BeginAndLoad(object, 9, 4, 6);
  Next(object, Task<&RaceTaskR12>());
}
void RaceTaskR12(uint32_t object) {
  BeginAndLoad(object, 11, 5, 9);
  Next(object, Task<&RaceTaskR13>());
}
void RaceTaskR13(uint32_t object) {
  BeginAndLoad(object, 12, 6, 11);
  Next(object, Task<&RaceTaskR14>());
}
void RaceTaskR14(uint32_t object) {
  BeginAndLoad(object, 13, 7, 12);
  EndWith(object, Task<&ReleaseRaceChainLoads>());
}

// Release routines: each frees with the physical flag exactly the arena its
// chain began with physical memory.
void ReleaseFrontEndLoads(uint32_t object) {
  UnbindEffectAssets();
  // Sets go from the last placed to the first. Sets 1 and 0 are included, so this empties the
  // front end fully, unlike `ReleaseFrontEndScreenSets`.
  Release(object, {18, 11, 16, 15, 1, 0});
  FreeArenas(object, {6, 5, 4, 3, 2, 1}, 1);
  // Clearing the field keeps the routine from being run twice for the same loads.
  ChainStateAt(object).releaseRoutine = 0;
}
void ReleaseScreenRecordLoads(uint32_t object) {
  UnloadRaceSoundBanks(RaceAudio());
  Release(object, {17, 11, 6, 5});
  // Arena 4 held set 6 here. The same set sits in arena 5 in chain 9 and in arena 3 in chains 1 to
  // 3, so the flagged arena moves with it.
  FreeArenas(object, {6, 5, 4, 3}, 4);
  ChainStateAt(object).releaseRoutine = 0;
}
void ReleaseFrontEndRaceLoads(uint32_t object) {
  UnloadRaceSoundBanks(RaceAudio());
  // Set 7 goes last, as the others were placed after it. Sets 0 and 1 are not in the list and stay
  // loaded.
  Release(object, {12, 11, 9, 6, 5, 7});
  FreeArenas(object, {8, 7, 6, 5, 4, 3}, 5);
  ChainStateAt(object).releaseRoutine = 0;
}
void ReleaseRaceChainLoads(uint32_t object) {
  UnloadRaceSoundBanks(RaceAudio());
  Release(object, {13, 12, 11, 9, 6, 5, 7});
  FreeArenas(object, {7, 6, 5, 4, 3, 2, 1}, 3);
  ChainStateAt(object).releaseRoutine = 0;
}

void RegisterLoadChainRoutines(rex::FunctionTableBuilder& builder) { RegisterClassTable(builder, kChainSlots); }

}  // namespace game
