// The game-state object: the game flow's one large global record at its
// given address, shared with the race, HUD, sound, front end and online code.
// Records whose types belong to other folders (the package objects, the race
// set-up, the slot stores, the load sets) are laid out here as byte blocks of
// their sizes; their owners pin their own fields against these offsets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kGameStateObjectAddress = 0x823B6210;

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

struct GameStateObject {
  // Header and screen-task state.
  be<int32_t> chainSelector;  // the load chain StartScreenTasks starts next
  uint8_t waitMode;           // 0: a chain runs to its end at once; else one task per frame
  uint8_t autoRelease;        // release what a chain loaded as soon as it ends
  uint8_t unused006[2];
  be<uint32_t> screenKey;     // text: the key of the screen table searched
  be<uint32_t> scratchBlock;  // heap block passed from one load task to the next, 0 none
  uint8_t packageObjects[kGamePackageObjects][kGamePackageObjectSize];
  uint8_t singleMemberObjects[kGameSingleMemberObjects][kGameSingleMemberObjectSize];
  uint8_t loadArenas[kGameLoadArenas][kGameLoadArenaSize];
  be<uint32_t> currentScreenTask;  // code address of the runner's next task, 0 none
  be<uint32_t> releaseRoutine;     // code address releasing the last chain's loads, 0 none
  // The race set-up (a RaceSetup), its saved copy and the course selection
  // (a RaceEntrySettings).
  uint8_t raceSetup[kGameRaceSetupSize];
  uint8_t savedRaceSetup[kGameRaceSetupSize];
  uint8_t courseSelection[64];
  be<uint32_t> onlineManager;  // the OnlineManager, 0 none
  uint8_t slotStores[kGameSlotStores][kGameSlotStoreSize];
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
  uint8_t loadSets[kGameLoadSets][kGameLoadSetSize];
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
static_assert(kGameStateObjectAddress + offsetof(GameStateObject, useCourseOrder) == 0x82491744);

inline constexpr GuestRef<GameStateObject> GameState{kGameStateObjectAddress};
// Addresses of the fields other subsystems reach through the object's address.
inline constexpr uint32_t kGameStateRaceSetupAddress = kGameStateObjectAddress + offsetof(GameStateObject, raceSetup);
inline constexpr uint32_t kGameStateCourseSelectionAddress =
    kGameStateObjectAddress + offsetof(GameStateObject, courseSelection);
inline constexpr uint32_t kGameStateOnlineManagerAddress =
    kGameStateObjectAddress + offsetof(GameStateObject, onlineManager);
inline constexpr uint32_t kGameStateUseCourseOrderAddress =
    kGameStateObjectAddress + offsetof(GameStateObject, useCourseOrder);

}  // namespace game
