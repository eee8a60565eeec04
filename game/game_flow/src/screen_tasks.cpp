#include "game/game_flow/screen_tasks.h"

#include <spdlog/spdlog.h>

#include "game/game_flow/load_chains.h"
#include "game/game_flow/game_state.h"
#include "game/packages/package_globals.h"
#include "game/packages/package_loader.h"
#include "game/support/log.h"
#include "game/system_services/system_services.h"

namespace game {

namespace {

GameStateObject& RunnerStateAt(uint32_t object) { return *GuestRef<GameStateObject>(object); }

}  // namespace

bool IsPackageLoaderIdle() {
  const PackageLoader& loader = *GuestRef<PackageLoader>(kPackageLoaderAddress);
  const DecompressionQueue& queue = *GuestRef<DecompressionQueue>(kDecompressionQueueAddress);
  return loader.busy == 0 && loader.readIndex == loader.writeIndex && queue.readIndex == queue.writeIndex;
}

uint32_t ScreenChainHead(int32_t selector) { return LoadChainHead(selector); }

void StartScreenTasks(uint32_t object, uint32_t wait_mode) {
  GameStateObject& s = RunnerStateAt(object);
  s.waitMode = uint8_t(wait_mode);
  const int32_t selector = s.chainSelector;
  if (uint32_t(selector) < uint32_t(kScreenChainCount)) {
    s.currentScreenTask = ScreenChainHead(selector);  // every chain 0-10 has its head
  }
  if ((wait_mode & 0xFF) != 0) return;
  while (ScreenTasksBusy(object) == 1) {
    // A pass on an idle loader that leaves the task as it was is a task
    // waiting for something this loop cannot bring about.
    const bool idle = IsPackageLoaderIdle();
    const uint32_t task = s.currentScreenTask;
    RunScreenTasks(object);
    if (idle && task != 0 && s.currentScreenTask == task) {
      if (auto* log = CoreLogger()) {
        log->warn("[flow] screen task {:#010x} waits; the chain goes on one task per frame", task);
      }
      return;
    }
    // A pass while the file layer's worker reads would find it still
    // reading: sleep until it has ended the read.
    WaitWhileArchiveReadBusy();
  }
}

void RunScreenTasks(uint32_t object) {
  GameStateObject& s = RunnerStateAt(object);
  if (IsPackageLoaderIdle()) {
    if (const uint32_t task = s.currentScreenTask; task != 0) {
      CallGuest(task, object);
      if (s.currentScreenTask == 0 && s.autoRelease != 0) {
        s.autoRelease = 0;
        if (const uint32_t release = s.releaseRoutine; release != 0) CallGuest(release, object);
      }
    }
  }
  UpdatePackageLoader(kPackageLoaderAddress);
  PumpSystemNotifications(kSystemServices);
}

uint32_t ScreenTasksBusy(uint32_t object) {
  if (!IsPackageLoaderIdle()) return 1;
  return RunnerStateAt(object).currentScreenTask != 0 ? 1 : 0;
}

void RunScreenReleaseRoutine(uint32_t object) {
  if (const uint32_t release = RunnerStateAt(object).releaseRoutine; release != 0) CallGuest(release, object);
}

}  // namespace game
