// The game-state object: the game flow's one large global record at its
// given address, shared with the race, HUD, sound, front end and online code.
// It holds the flow's package storage (package objects, single-member
// objects and load arenas, filled in load sets), the screen-task state, the
// race set-up with its saved copy and the course selection, the online
// manager and five input recorders.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/packages/package_objects.h"
#include "game/race/entry_list.h"
#include "game/race/race_records.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr uint32_t kGameStateObjectAddress = 0x823B6210;
// The online flag (a byte): 1 while the online lobby's or the online race's
// flow runs, cleared by every other flow table's set-up. It lies in the
// session transport's data block, whose upkeep reads it.
inline constexpr uint32_t kOnlineFlagAddress = kSessionTransportDataBlock + 0x0F0;

inline constexpr int32_t kGamePackageObjects = 128;
inline constexpr uint32_t kGamePackageObjectSize = 1664;
inline constexpr int32_t kGameSingleMemberObjects = 40;
inline constexpr uint32_t kGameSingleMemberObjectSize = 28;
inline constexpr int32_t kGameLoadArenas = 16;
inline constexpr uint32_t kGameLoadArenaSize = 24;
inline constexpr uint32_t kGameRaceSetupSize = 6192;
inline constexpr int32_t kGameSlotStores = 5;
inline constexpr uint32_t kGameSlotStoreSize = 134232;
inline constexpr int32_t kGameScreenTableNames = 6;
inline constexpr uint32_t kGameScreenTableNameSize = 32;
inline constexpr int32_t kGameCourseOrderLength = 5;
inline constexpr uint32_t kGameCourseNameSize = 32;
inline constexpr int32_t kGameLoadSets = 19;
inline constexpr uint32_t kGameLoadSetSize = 32;

// A group of packages loaded together into one load arena and released
// together, last first.
struct LoadSet {
  be<int32_t> arena;               // which of the 16 arenas holds the set's buffers
  be<uint32_t> allocationEnd;      // the arena end the package opens take from (always 0)
  be<int32_t> firstPackage;        // package objects [firstPackage, packageEnd)
  be<int32_t> packageEnd;
  be<int32_t> firstSingleMember;   // single-member objects [firstSingleMember, singleMemberEnd)
  be<int32_t> singleMemberEnd;
  ArenaMark markCopy;              // arena 0's low-end mark when the set was begun; never read
};
static_assert(sizeof(LoadSet) == kGameLoadSetSize);
static_assert(offsetof(LoadSet, firstPackage) == 8);
static_assert(offsetof(LoadSet, singleMemberEnd) == 20);
static_assert(offsetof(LoadSet, markCopy) == 24);

// The load set whose load-set size entry is a constant: 60 MiB.
inline constexpr int32_t kFixedSizeLoadSet = 16;
inline constexpr uint32_t kFixedLoadSetSize = 62914560;

struct GameStateObject {
  // Header and screen-task state.
  be<int32_t> chainSelector;  // the load chain StartScreenTasks starts next
  uint8_t waitMode;           // 0: a chain runs to its end at once; else one task per frame
  uint8_t autoRelease;        // release what a chain loaded as soon as it ends
  uint8_t unused006[2];
  be<uint32_t> screenKey;     // text: the key of the screen table searched
  be<uint32_t> scratchBlock;  // heap block passed from one load task to the next, 0 none
  PackageObject packageObjects[kGamePackageObjects];
  MemberHandle singleMemberObjects[kGameSingleMemberObjects];
  LoadArena loadArenas[kGameLoadArenas];  // arena 0 is never set up by the flow
  be<uint32_t> currentScreenTask;  // code address of the runner's next task, 0 none
  be<uint32_t> releaseRoutine;     // code address releasing the last chain's loads, 0 none
  // The race set-up, its saved copy and the course selection.
  RaceSetup raceSetup;
  RaceSetup savedRaceSetup;
  RaceEntrySettings courseSelection;
  be<uint32_t> onlineManager;  // the OnlineManager, 0 none
  uint8_t slotStores[kGameSlotStores][kGameSlotStoreSize];  // InputRecorders
  // Small tables.
  char screenTableNames[kGameScreenTableNames][kGameScreenTableNameSize];
  be<int32_t> screenTableNameCount;
  uint8_t twoPlayer;  // a second local player takes part
  uint8_t unused898329[3];
  be<int32_t> courseOrder[kGameCourseOrderLength];  // a permutation of 1 to 5
  be<int32_t> courseOrderPosition;                  // 0 to 4
  uint8_t useCourseOrder;  // the course variant comes from the course order; the race code's suspend byte
  uint8_t unused898357[7];
  char courseName[kGameCourseNameSize];
  LoadSet loadSets[kGameLoadSets];
  be<uint32_t> loadSetSizes[kGameLoadSets];
};
static_assert(offsetof(GameStateObject, screenKey) == 8);
static_assert(offsetof(GameStateObject, packageObjects) == 16);
static_assert(offsetof(GameStateObject, singleMemberObjects) == 213008);
static_assert(offsetof(GameStateObject, loadArenas) == 214128);
static_assert(offsetof(GameStateObject, currentScreenTask) == 214512);
static_assert(offsetof(GameStateObject, raceSetup) == 214520);
static_assert(offsetof(GameStateObject, savedRaceSetup) == 220712);
static_assert(offsetof(GameStateObject, courseSelection) == 226904);
static_assert(offsetof(GameStateObject, onlineManager) == 0x37698);
static_assert(offsetof(GameStateObject, slotStores) == 0x3769C);
static_assert(offsetof(GameStateObject, slotStores[4]) == 763900);
static_assert(offsetof(GameStateObject, screenTableNames) == 898132);
static_assert(offsetof(GameStateObject, screenTableNameCount) == 898324);
static_assert(offsetof(GameStateObject, twoPlayer) == 898328);
static_assert(offsetof(GameStateObject, courseOrder) == 898332);
static_assert(offsetof(GameStateObject, courseOrderPosition) == 898352);
static_assert(offsetof(GameStateObject, useCourseOrder) == 0xDB534);
static_assert(offsetof(GameStateObject, courseName) == 898364);
static_assert(offsetof(GameStateObject, loadSets) == 898396);
static_assert(offsetof(GameStateObject, loadSetSizes) == 899004);
static_assert(sizeof(GameStateObject) == 899080);
static_assert(offsetof(GameStateObject, raceSetup.event.raceKind) == 219404);
static_assert(offsetof(GameStateObject, raceSetup.overlay) == 220704);
static_assert(sizeof(GameStateObject::packageObjects[0]) == kGamePackageObjectSize);
static_assert(sizeof(GameStateObject::singleMemberObjects[0]) == kGameSingleMemberObjectSize);
static_assert(sizeof(GameStateObject::loadArenas[0]) == kGameLoadArenaSize);
static_assert(sizeof(GameStateObject::raceSetup) == kGameRaceSetupSize);
// The fields other subsystems reach at their given guest addresses.
static_assert(kGameStateObjectAddress + offsetof(GameStateObject, raceSetup.event.raceKind) == 0x823EBB1C);
static_assert(kGameStateObjectAddress + offsetof(GameStateObject, raceSetup.overlay) == 0x823EC030);
static_assert(kGameStateObjectAddress + offsetof(GameStateObject, onlineManager) == 0x823ED8A8);
static_assert(kGameStateObjectAddress + offsetof(GameStateObject, useCourseOrder) == 0x82491744);

inline constexpr GuestRef<GameStateObject> GameState{kGameStateObjectAddress};
// The game-state object and its race set-up block, in place.
inline GameStateObject& GameStateRecord() { return *GameState; }
inline RaceSetup& GameRaceSetup() { return GameState->raceSetup; }
// Addresses of the fields other subsystems reach through the object's address.
inline constexpr uint32_t kGameStateRaceSetupAddress = kGameStateObjectAddress + offsetof(GameStateObject, raceSetup);
inline constexpr uint32_t kGameStateCourseSelectionAddress =
    kGameStateObjectAddress + offsetof(GameStateObject, courseSelection);
inline constexpr uint32_t kGameStateOnlineManagerAddress =
    kGameStateObjectAddress + offsetof(GameStateObject, onlineManager);
inline constexpr uint32_t kGameStateUseCourseOrderAddress =
    kGameStateObjectAddress + offsetof(GameStateObject, useCourseOrder);

// Addresses of the storage records by index (no range check).
inline constexpr uint32_t GamePackageObjectAddress(uint32_t object, int32_t i) {
  return object + uint32_t(offsetof(GameStateObject, packageObjects)) + uint32_t(i) * kGamePackageObjectSize;
}
inline constexpr uint32_t GameSingleMemberAddress(uint32_t object, int32_t i) {
  return object + uint32_t(offsetof(GameStateObject, singleMemberObjects)) + uint32_t(i) * kGameSingleMemberObjectSize;
}
inline constexpr uint32_t GameLoadArenaAddress(uint32_t object, int32_t a) {
  return object + uint32_t(offsetof(GameStateObject, loadArenas)) + uint32_t(a) * kGameLoadArenaSize;
}
inline constexpr uint32_t GameLoadSetAddress(uint32_t object, int32_t k) {
  return object + uint32_t(offsetof(GameStateObject, loadSets)) + uint32_t(k) * kGameLoadSetSize;
}
inline constexpr uint32_t GameSlotStoreAddress(uint32_t object, int32_t s) {
  return object + uint32_t(offsetof(GameStateObject, slotStores)) + uint32_t(s) * kGameSlotStoreSize;
}

// The game-state object's life: the static constructor (run before main,
// which then registers the exit routine), the start-up step, the shut-down
// step (also named ShutdownScreenTasks) and the exit routine.
uint32_t ConstructGameStateObject(uint32_t object);
void InitGameStateObject(uint32_t object);
void ShutdownGameStateObject(uint32_t object);
void DestroyGameStateObject(uint32_t object);
// Shuffles the words [first, last) in place with the runtime library's rand
// (the standard random shuffle).
void ShuffleCourseOrder(uint32_t first, uint32_t last);
// The static initialiser (position 96) and the exit routine it registers.
void GameStateObjectInitialiser();
void GameStateObjectExitRoutine();
void RegisterGameStateRoutines(rex::FunctionTableBuilder& builder);

// Load sets. BeginLoadSet begins set k (0 to 18) over arena a (0 to 15):
// sets 0 and 6 take physical memory, the others heap memory from the arena
// itself, sized by the set's load-set size entry.
void BeginLoadSet(uint32_t object, int32_t set, int32_t arena);
// Opens and reads every requested package into the set's arena, from the
// set's first package and single-member objects on, then clears the
// requests.
void LoadRequestedPackages(uint32_t object, int32_t set);
// Releases the set's objects, last first, and empties its ranges.
void ReleaseLoadSet(uint32_t object, int32_t set);

// Lookups over the loaded packages. FindLoadedPackage: the first package
// object holding the package named `name`, 0 when none does.
// FindNamedMemberData (FindNamedDataMember and FindNamedDataEntry elsewhere): the data of the
// member named `name` in a loaded package, else in a single-member object,
// else 0. RequestNamedPackage:
// marks the named package requested (nothing for name 0; `object` unused).
uint32_t FindLoadedPackage(uint32_t object, uint32_t name);
uint32_t FindNamedMemberData(uint32_t object, uint32_t name);
void RequestNamedPackage(uint32_t object, uint32_t name);

// The loaded member (of a package or a single-member object) whose bytes
// hold `address`: its data and its size, so that data found inside a member
// is bounded by the member and not by the buffer of its whole package.
// False when no loaded member holds it.
struct MemberExtent {
  uint32_t data = 0, size = 0;
};
bool FindMemberHolding(uint32_t object, uint32_t address, MemberExtent& extent);

}  // namespace game
