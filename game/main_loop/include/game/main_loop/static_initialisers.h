// Global objects built before main. The process start-up runs the object
// initialiser table, 237 slots in the image's data: slot n holds the static
// initialiser at position n (1 to 235), slots 0 and 236 are empty. Each
// initialiser builds one global object or array and, when it has a
// destructor, registers its exit routine with atexit; exit runs those last
// registered first.
//
// The 145 ModuleLocks are each built by their own initialiser, which
// registers its own exit routine; every other position holds the
// initialiser of its owner's global object (positions 232 to 235 belong to
// the system libraries and stay empty here).
#pragma once

#include <cstdint>

#include "game/effect_modules/module_lock.h"
#include "game/main_loop/main_loop_data.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr uint32_t kObjectInitialiserSlots = 237;
inline constexpr int kStaticInitialiserCount = 235;
inline constexpr int kModuleLockCount = 145;

// Positions that hold something other than a ModuleLock initialiser: the
// other global objects of the game and the libraries' own initialisers.
inline constexpr int kOtherObjectPositions[] = {
    2,   3,   4,   7,   8,   10,  14,  21,  22,  26,  27,  28,  30,  31,  32,  34,  35,  37,  38,  39,  42,  45,  46,
    47,  63,  64,  65,  66,  72,  76,  77,  78,  79,  80,  81,  87,  88,  89,  90,  91,  92,  93,  94,  96,  98,  100,
    103, 105, 106, 124, 128, 129, 133, 136, 138, 141, 146, 153, 155, 157, 162, 163, 164, 165, 166, 169, 172, 181, 182,
    183, 187, 190, 192, 193, 194, 195, 218, 219, 220, 224, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235};

// The positions whose initialiser only registers an empty exit routine (an
// object of a class with an empty destructor that needs no construction).
inline constexpr int kEmptyExitPositions[] = {3, 14, 42, 46, 72, 153, 192};

// The game thread's frame-timing record (FillRecordDefaults; no routine
// reads it) and its initialiser's position.
uint32_t GameFrameTimingRecord();
inline constexpr int kGameFrameTimingPosition = 76;
// The resident packages of the start-up list (race audio, stream, sound-bank
// header and effect resources): nothing opens them before main; each
// position's initialiser only registers the exit routine that releases its
// package (one already released is left alone).
inline constexpr int kResidentPackagePositions[] = {78, 79, 80, 81};
uint32_t ResidentPackageExitRoutineAt(int index);

// The positions of the flow mode objects' initialisers (modes 0 to 3) and of
// the GameStateObject's.
inline constexpr int kFlowModePositions[] = {63, 64, 65, 66};
// The front-end activity, the screen-set object, the loading activity and
// the message activity.
inline constexpr int kFlowActivityPositions[] = {87, 88, 89, 90};
inline constexpr int kGameStatePosition = 96;
// The selection screens of the offline race menus.
inline constexpr int kRaceMenuScreenPositions[] = {98, 103};
// The position of the online manager's 36 online counter records.
inline constexpr int kOnlineCounterRecordsPosition = 105;
// The position of the DataRegistry's initialiser.
inline constexpr int kDataRegistryPosition = 106;
// The position of the render thread's frame-timing record's initialiser.
inline constexpr int kRenderFrameStatisticsPosition = 133;
// The position of the view rendering's environment defaults' initialiser.
inline constexpr int kViewDefaultsPosition = 136;
// The position of the TextureRegistry's initialiser.
inline constexpr int kTextureRegistryPosition = 141;
// The position of the module's second resource-group record (exit only).
inline constexpr int kResourceGroupRecordPosition = 146;
// The position of the render thread's TextureTable's initialiser.
inline constexpr int kTextureTablePosition = 218;
// The position of the initialiser of the world text labels.
inline constexpr int kTextLabelsPosition = 220;

// The positions of the scene record field descriptor table's initialiser
// and of the one that finds its end (which must run after it).
inline constexpr int kFieldDescriptorTablePosition = 128;
inline constexpr int kFieldDescriptorEndPosition = 129;

// The ten locks that the particle and billboard effect modules enter.
inline constexpr int kEffectModuleLockPositions[] = {197, 199, 200, 202, 204, 208, 210, 213, 215, 217};

constexpr bool IsModuleLockPosition(int position) {
  if (position < 1 || position > kStaticInitialiserCount) return false;
  for (int other : kOtherObjectPositions) {
    if (other == position) return false;
  }
  return true;
}

// The ModuleLock of a lock position; 0 for any other position.
uint32_t ModuleLockAt(int position);
// The guest address of the static initialiser at a position; 0 when this
// build has none there.
uint32_t StaticInitialiserAt(int position);
// The guest address of the exit routine that the ModuleLock initialiser of
// a lock position registers; 0 for any other position.
uint32_t ModuleLockExitRoutineAt(int position);

// The object initialiser table (image data that holds our routine
// addresses, so it is written always).
void WriteObjectInitialiserTable();
void RegisterStaticInitialiserRoutines(rex::FunctionTableBuilder& builder);

// The initialisers the object initialiser table holds (non-zero slots).
struct StaticInitialiserCounts {
  int locks = 0;
  int objects = 0;
};
StaticInitialiserCounts CountStaticInitialisers();
// The start-up's line on the run of the table ("[startup] 235 static
// initialisers run: ..."), logged when main begins, and the shut-down's on
// the exit routines, which exit reports.
void LogStaticInitialisersRun();
void LogExitRoutinesRun(uint32_t routines_run);

}  // namespace game
