/*
 * Sets up and tears down the game-state object, which lives at one fixed guest address, in two
 * layers. The initialiser marks its storage empty and queues the exit routine with `atexit`; the
 * init and shutdown pair opens and closes what is used in between: archives, notifications, the
 * online manager and the shuffled course order. Construction has to come first, since init fills
 * in only some of the fields.
 */
#include "game/game_flow/game_state.h"

#include <utility>

#include "console/crt.h"
#include "console/random.h"
#include "console/heap.h"
#include "game/game_flow/flow_stand_ins.h"
#include "game/hud/input_recorder.h"
#include "game/online_manager/online_manager.h"
#include "game/online_manager/online_manager_object.h"
#include "game/packages/package_directory.h"
#include "game/packages/package_globals.h"
#include "game/packages/package_loader.h"
#include "game/support/class_table.h"
#include "game/system_services/system_services.h"

namespace game {

namespace {

// Race set-up words that the start-up clears: the race record and the
// resource context of the race scene.
constexpr uint32_t kRaceRecordOffset = 220188;
constexpr uint32_t kResourceContextOffset = 220192;

GameStateObject& StateAt(uint32_t object) { return *GuestRef<GameStateObject>(object); }

constexpr ClassSlot kGameStateSlots[] = {MakeClassSlot<&GameStateObjectInitialiser>(),
                                         MakeClassSlot<&GameStateObjectExitRoutine>()};

}  // namespace

uint32_t ConstructGameStateObject(uint32_t object) {
  GameStateObject& s = StateAt(object);
  // -1 marks a package or single-member holder as empty, 0 an arena without a block. The fields
  // must hold this before a load or a release reads them.
  for (auto& package : s.packageObjects) package.slot = -1;
  for (auto& member : s.singleMemberObjects) member.member = -1;
  for (auto& arena : s.loadArenas) arena.block = 0;
  s.currentScreenTask = 0;
  s.releaseRoutine = 0;
  for (int32_t r = 0; r < kGameSlotStores; ++r) ConstructInputRecorder(GameSlotStoreAddress(object, r));
  return object;
}

void InitGameStateObject(uint32_t object) {
  GameStateObject& s = StateAt(object);
  Store<uint32_t>(object + kResourceContextOffset, 0);
  Store<uint32_t>(object + kRaceRecordOffset, 0);
  OpenArchiveFiles();
  ClearArchiveBusyFlag(kPackageLoaderAddress);
  InitSystemNotifications(kSystemServices);
  s.onlineManager = 0;
  const uint32_t memory = console::OperatorNew(kOnlineManagerSize);
  // A failed allocation leaves the pointer 0, which the shutdown tests before its virtual call.
  s.onlineManager = memory != 0 ? ConstructOnlineManager(memory) : 0;
  s.useCourseOrder = 0;
  // The order holds numbers from 1 up; `CourseVariantIndex` takes 1 off when it reads one.
  for (int32_t i = 0; i < kGameCourseOrderLength; ++i) s.courseOrder[i] = i + 1;
  s.courseOrderPosition = 0;
  // The seed must come before the shuffle: without it each start would repeat the same order.
  console::srand(console::time(0));
  const uint32_t order = object + uint32_t(offsetof(GameStateObject, courseOrder));
  ShuffleCourseOrder(order, order + 4 * kGameCourseOrderLength);
}

void ShutdownGameStateObject(uint32_t object) {
  GameStateObject& s = StateAt(object);
  if (const uint32_t manager = s.onlineManager; manager != 0) {
    CallGuest<uint32_t>(VirtualRoutine(manager, kOnlineManagerDeleteSlot), manager, 1u);
  }
  s.onlineManager = 0;
  InitSystemNotifications(kSystemServices);
  CloseArchiveFiles();
}

void DestroyGameStateObject(uint32_t object) {
  // Teardown walks each list from its last index to 0, the recorders in the reverse of their
  // construction.
  for (int32_t r = kGameSlotStores; r-- > 0;) DestroyInputRecorder(GameSlotStoreAddress(object, r));
  for (int32_t i = kGameSingleMemberObjects; i-- > 0;) ReleasePackageAlt(GameSingleMemberAddress(object, i));
  for (int32_t i = kGamePackageObjects; i-- > 0;) ReleasePackage(GamePackageObjectAddress(object, i));
}

void ShuffleCourseOrder(uint32_t first, uint32_t last) {
  // An empty or reversed range leaves here, before the unsigned subtraction could wrap.
  if (last <= first) return;
  const uint32_t count = (last - first) / 4;
  for (uint32_t i = 1; i < count; ++i) {
    // j runs from 0 to i inclusive. With i = 2 it is 0, 1 or 2, so an entry may stay in place and
    // any order can come out.
    const uint32_t j = uint32_t(console::rand()) % (i + 1);
    const uint32_t a = Load<uint32_t>(first + 4 * i);
    Store<uint32_t>(first + 4 * i, Load<uint32_t>(first + 4 * j));
    Store<uint32_t>(first + 4 * j, a);
  }
}

void GameStateObjectInitialiser() {
  ConstructGameStateObject(kGameStateObjectAddress);
  console::atexit(rex::HostRoutineAddress<&GameStateObjectExitRoutine>());
}

void GameStateObjectExitRoutine() { DestroyGameStateObject(kGameStateObjectAddress); }

void RegisterGameStateRoutines(rex::FunctionTableBuilder& builder) { RegisterClassTable(builder, kGameStateSlots); }

}  // namespace game
