/*
 * Runs the game from the image entry point to its exit code. ImageEntryPoint passes the
 * initialiser table and the address of main to the console start-up; main logs the initialisers
 * and enters GameMain, which builds the game object, repeats RunFrame until it returns non-zero,
 * and tears down. ShutdownGame runs only after a successful start, DestroyGame in either case.
 */
#include <spdlog/logger.h>

#include "console/crt.h"
#include "console/heap.h"
#include "game/game_flow/game_flow.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/startup_data.h"
#include "game/main_loop/static_initialisers.h"
#include "game/support/log.h"

namespace game {

namespace {

// Main-loop steps after which the run logs that its loop runs.
constexpr uint32_t kLoopRunningSteps = 60;

}  // namespace

int32_t main(int32_t, uint32_t) {
  LogStaticInitialisersRun();
  return int32_t(GameMain());
}

uint32_t GameMain() {
  const uint32_t memory = console::OperatorNew(sizeof(GameObject));
  const uint32_t game = memory != 0 ? PreInitGame(memory, FlowManagerObject()) : 0;
  Store<uint32_t>(kGameObjectPointer, game);
  const bool started = InitGameSystems(game);
  if (started) {
    for (uint32_t steps = 1; RunFrame(game) == 0; ++steps) {
      // The count starts at 1 and is compared after a step has returned 0, so the message appears
      // after the 60th completed step.
      if (steps == kLoopRunningSteps) {
        if (auto* log = CoreLogger()) {
          log->info("[startup] the main loop runs: {} frames handed to the render thread", kLoopRunningSteps);
        }
      }
    }
    ShutdownGame(game);
  }
  DestroyGame(game);
  console::OperatorDelete(game);
  return started ? 0 : 1;
}

void ImageEntryPoint() {
  console::SetExitObserver(&LogExitRoutinesRun);
  console::ProcessStartup({.object_initializers = kObjectInitialiserTable,
                           .object_initializer_count = kObjectInitialiserSlots,
                           .main = rex::HostRoutineAddress<&main>()});
}

void RegisterMainLoopRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kImageEntryPoint, &rex::GuestAdapter<&ImageEntryPoint>);
  builder.Add(rex::HostRoutineAddress<&main>(), &rex::GuestAdapter<&main>);
  RegisterStaticInitialiserRoutines(builder);
}

}  // namespace game
