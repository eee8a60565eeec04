// The game run: the whole life of the guest main thread after the process
// start-up. main calls GameMain, which builds the GameObject, runs the
// start-up list, repeats the main-loop step (paced at 60 steps a second by
// the performance counter, with up to three catch-up updates) and, should a
// step report a quit, runs the shut-down list and destroys the game object.
// Everything here runs on the guest main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/main_loop/main_loop_data.h"
#include "game/support/guest.h"

namespace game {

struct GameObject {
  be<uint32_t> frameNumber;       // 0: updates completed since start-up
  be<uint32_t> settleFrames;      // 4: countdown set by the game flow, -1 per step
  be<uint32_t> playSecondFrames;  // 8: updates towards the next second of play time (0..59)
  uint8_t startFlags[3];          // 12: set to 1 by the start-up list
  uint8_t pauseFlagA;             // 15
  uint8_t pauseFlagB;             // 16
  uint8_t flowFlag;               // 17: set to 0 by the start-up list
  uint8_t skipDraw;               // 18: 1 during a catch-up update
  uint8_t pad0;                   // 19
  be<uint32_t> flowRoot;          // 20: the FlowManager
  be<uint32_t> renderer;          // 24: the Renderer; 0 once destroyed
  be<uint32_t> frameStartTicks;   // 28: low counter word at the start of the step
  be<uint32_t> updateTicks;       // 32: ticks to the end of the last update's screen tasks
  be<uint32_t> frameTicks;        // 36: ticks to the end of the last update, its wait included
  be<uint32_t> spareWords[2];     // 40
  be<uint32_t> waitCallback;      // 48: routine called while the frame hand-over waits; 0 none
};
static_assert(sizeof(GameObject) == 52);
static_assert(offsetof(GameObject, startFlags) == 12);
static_assert(offsetof(GameObject, pauseFlagA) == 15);
static_assert(offsetof(GameObject, pauseFlagB) == 16);
static_assert(offsetof(GameObject, skipDraw) == 18);
static_assert(offsetof(GameObject, flowRoot) == 20);
static_assert(offsetof(GameObject, renderer) == 24);

// The game object (pointer word kGameObjectPointer), or null before it exists; and
// whether either pause byte is set.
inline const GameObject* CurrentGameObject() {
  const uint32_t game = Load<uint32_t>(kGameObjectPointer);
  return game == 0 ? nullptr : &*GuestRef<GameObject>(game);
}
inline bool GamePausedByEitherByte() {
  const GameObject* g = CurrentGameObject();
  return g != nullptr && (g->pauseFlagA != 0 || g->pauseFlagB != 0);
}
static_assert(offsetof(GameObject, frameStartTicks) == 28);
static_assert(offsetof(GameObject, frameTicks) == 36);
static_assert(offsetof(GameObject, waitCallback) == 48);

// Pacing: 60 steps a second; one second of play time per 60 updates.
inline constexpr uint32_t kStepsPerSecond = 60;
inline constexpr uint32_t kUpdatesPerPlaySecond = 60;
inline constexpr uint32_t kMaxCatchUpUpdates = 3;

// The routines set up by PreInitGame.
inline constexpr int32_t kMenuRepeatDelay = 10;
inline constexpr int32_t kMenuRepeatInterval = 5;
inline constexpr uint32_t kRecordRepeatDelay = 30;
inline constexpr uint32_t kRecordRepeatInterval = 7;
inline constexpr int kControllerRecordCount = 4;

// The process's main routine: returns GameMain's result, which the process
// start-up passes to exit.
int32_t main(int32_t argument_count, uint32_t argument_vector);
// The game run: 0 once the run has ended, 1 when the start-up list failed
// (the game cannot start), so that the title ends with a failure code.
uint32_t GameMain();
// The game object's constructor; returns the game object.
uint32_t PreInitGame(uint32_t game, uint32_t flow_root);
// The start-up list. False when a start-up package is missing or damaged
// (logged): the run then ends without its main loop.
bool InitGameSystems(uint32_t game);
// One main-loop step: 0 to go on, 1 to quit.
uint32_t RunFrame(uint32_t game);
// One update (drawn when the low byte of `draw` is non-zero) within
// `budget` ticks of the step's start: 0 to go on, 1 to quit.
uint32_t UpdateFrame(uint32_t game, uint32_t draw, uint32_t budget);
void ShutdownGame(uint32_t game);
// The game object's destructor: stops the render thread and releases the
// loop objects.
void DestroyGame(uint32_t game);

// The image's entry point: the process start-up with this image's object
// initialiser table and main. Its guest address is the one the image's
// header names: an address of the code range at which no translated routine
// starts (past the start of the last one).
inline constexpr uint32_t kImageEntryPoint = 0x823366C0;
[[noreturn]] void ImageEntryPoint();

void RegisterMainLoopRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
