// The screen-task runner: loads for screens and races run as chains of
// screen tasks, one task per frame and only while the package loader is
// idle. A chain is started by writing the chain selector of the game-state
// object and calling StartScreenTasks; each task names the next one in the
// current-task word, and the last leaves a release routine that undoes what
// the chain loaded. RunScreenTasks also drives the package loader's
// per-frame step and the system notification pump.
#pragma once

#include <cstdint>

namespace game {

// Chain selectors 0 to 10; chains 1, 2 and 3 load a race from nothing.
inline constexpr int32_t kScreenChainCount = 11;
inline constexpr int32_t kRaceChain = 1;

// Wait mode 0: the chain runs to its end inside StartScreenTasks; else one
// task per frame from RunScreenTasks.
void StartScreenTasks(uint32_t object, uint32_t wait_mode);
void RunScreenTasks(uint32_t object);
// 1 while the loader has work or a task is pending, else 0.
uint32_t ScreenTasksBusy(uint32_t object);
// Runs the release routine the last chain left, if any.
void RunScreenReleaseRoutine(uint32_t object);
// The package loader has nothing queued, in flight or waiting to be unpacked.
bool IsPackageLoaderIdle();
// The first task of chain `selector` (0 to 10); 0 for a chain this build does
// not have.
uint32_t ScreenChainHead(int32_t selector);

}  // namespace game
