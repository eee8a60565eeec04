#include "console/crt.h"
#include "console/heap.h"
#include "game/game_flow/game_flow.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/startup_data.h"
#include "game/main_loop/static_initialisers.h"

namespace game {

int32_t main(int32_t, uint32_t) {
  GameMain();
  return 0;
}

uint32_t GameMain() {
  const uint32_t memory = console::OperatorNew(sizeof(GameObject));
  const uint32_t game = memory != 0 ? PreInitGame(memory, FlowManagerObject()) : 0;
  Store<uint32_t>(kGameObjectPointer, game);
  if (InitGameSystems(game)) {
    while (RunFrame(game) == 0) {
    }
    ShutdownGame(game);
  }
  DestroyGame(game);
  console::OperatorDelete(game);
  return 0;
}

void ImageEntryPoint() {
  console::ProcessStartup({.object_initializers = kObjectInitialiserTable,
                           .object_initializer_count = kObjectInitialiserSlots,
                           .main = rex::HostRoutineAddress<&main>()});
}

void RegisterMainLoopRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kImageEntryPoint, &rex::GuestAdapter<&ImageEntryPoint>);
  builder.Add(rex::HostRoutineAddress<&main>(), &rex::GuestAdapter<&main>);
  RegisterStaticInitialiserRoutines(builder);
}

void WriteMainLoopData() {
  WriteObjectInitialiserTable();
  WriteStartupNames();
}

}  // namespace game
