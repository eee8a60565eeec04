// The race controller: creation by race kind, the per-frame update through
// the class's phase table, the release of the race's parts and deletion.

#include "game/race/race_controller.h"

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/game_flow/game_flow.h"
#include "game/online_manager/online_manager.h"
#include "game/race/race_data.h"
#include "game/race/race_manager.h"
#include "game/race/race_scene.h"
#include "game/race_modes/race_mode.h"
#include "game/race_modes/race_state.h"
#include "game/support/log.h"

namespace game {

namespace {

// The controller object is one block whose class table decides which of four race classes it is.
// CreateRaceController picks the class, Update runs one phase handler per frame, and the handlers
// move the race on by writing the controller's phase, which the next frame reads. Phase 0 is the
// finish in each class's table. ReleaseRaceParts saves the results and frees the parts while the
// controller lives on; deletion frees whatever is still attached. A part's address of 0 means
// there is nothing to free, which lets the two follow each other.
constexpr uint32_t kDeleteFreeFlag = 1;
constexpr uint32_t kDeleteArrayAndFree = 3;

// Online position record: the word that the class C update sets before its
// first frame, with its values by the local player's role.
constexpr uint32_t kPositionRecordStateOffset = 4;
constexpr uint32_t kPositionStateDriver = 1;
constexpr uint32_t kPositionStateOther = 7;
constexpr uint32_t kSessionWordRacing = 1;
// RaceView position x and z.
constexpr uint32_t kRaceViewX = 112;
constexpr uint32_t kRaceViewZ = 120;

// The base constructor writes the base class table, so the class's own table has to be stored
// after it.
uint32_t Construct(uint32_t controller, uint32_t table) {
  ConstructRaceControllerBase(controller);
  ControllerAt(controller).classTable = table;
  return controller;
}

// A table of 0 stands for the base class, whose table DestructRaceController writes itself. The
// free bit is tested alone, so flags 1 and 3 both free the block. The address is returned even
// then and must not be dereferenced.
uint32_t Delete(uint32_t controller, uint32_t flags, uint32_t table) {
  if (table != 0) ControllerAt(controller).classTable = table;
  DestructRaceController(controller);
  if (flags & kDeleteFreeFlag) console::free(controller);
  return controller;
}

// The four views: through slot 0 of view 0's class when the header counts
// any, else only the block.
void FreeViews(uint32_t views) {
  // The view count sits in a header in front of view 0, so the allocated block starts at views -
  // kRaceViewArrayHeader, and that is the address to free.
  if (Load<uint32_t>(views - kRaceViewArrayHeader) != 0) {
    CallGuest<uint32_t>(VirtualRoutine(views, 0), views, kDeleteArrayAndFree);
  } else {
    console::free(views - kRaceViewArrayHeader);
  }
}

int32_t Update(uint32_t controller, uint32_t table, int32_t entries) {
  RaceController& c = ControllerAt(controller);
  // Tested before the phase is read, so a request takes effect in this same frame: a race in phase
  // 2 runs entry 0 now. The request is not cleared here and forces phase 0 for as long as it is
  // set.
  if (IsPhaseResetRequested(controller) != 0) c.phase = 0;
  const int32_t phase = c.phase;
  // Entries are 4-byte words, so phase 2 reads table + 8. A negative phase or one past the table
  // gives 0 without reading memory.
  const uint32_t handler = phase >= 0 && phase < entries ? Load<uint32_t>(table + 4 * uint32_t(phase)) : 0;
  if (handler == 0) {
    // A phase without a handler cannot go on: the race ends.
    if (auto* log = CoreLogger()) log->error("[race] phase {} of the race controller has no handler; the race ends", phase);
    return 1;
  }
  return CallGuest<int32_t>(handler, controller);
}

}  // namespace

// Returns 0 both for an unknown race kind, before anything is allocated, and when the allocation
// fails.
uint32_t CreateRaceController(uint32_t race_kind) {
  uint32_t (*construct)(uint32_t) = nullptr;
  switch (race_kind) {
    case 0: case 1: case 10: construct = &ConstructRaceControllerB; break;
    case 2: construct = &ConstructRaceControllerD; break;
    case 3: construct = &ConstructRaceControllerA; break;
    case 4: construct = &ConstructRaceControllerC; break;
    default: return 0;
  }
  const uint32_t controller = console::malloc(sizeof(RaceController));
  return controller != 0 ? construct(controller) : 0;
}

uint32_t ConstructRaceControllerBase(uint32_t controller) {
  RaceController& c = ControllerAt(controller);
  c.classTable = kRaceControllerClassTable;
  c.seed = 0;
  c.viewTypeFlag = 0;
  c.manager = 0;
  c.views = 0;
  c.raceMode = 0;
  c.cameraSets = 0;
  c.word32C = 0;
  c.raceReport = 0;
  c.scene = 0;
  c.menu = 0;
  return controller;
}

uint32_t ConstructRaceControllerA(uint32_t controller) { return Construct(controller, kRaceControllerClassTableA); }
uint32_t ConstructRaceControllerB(uint32_t controller) { return Construct(controller, kRaceControllerClassTableB); }
uint32_t ConstructRaceControllerC(uint32_t controller) { return Construct(controller, kRaceControllerClassTableC); }
uint32_t ConstructRaceControllerD(uint32_t controller) { return Construct(controller, kRaceControllerClassTableD); }

// Addresses are tested but not cleared, so this must run once per controller. After
// ReleaseRaceParts only the scene is left to delete.
void DestructRaceController(uint32_t controller) {
  RaceController& c = ControllerAt(controller);
  c.classTable = kRaceControllerClassTable;
  if (c.cameraSets != 0) DeleteRaceCameraSets(c.cameraSets, kDeleteArrayAndFree);
  if (c.raceMode != 0) DestroyRaceMode(c.raceMode, kRaceModeDeleteFree);
  if (c.views != 0) FreeViews(c.views);
  // Frees the manager's own block only; its car arrays and tables go through ReleaseRaceCars,
  // which needs the manager still alive.
  if (c.manager != 0) console::free(c.manager);
  if (c.scene != 0) DeleteRaceScene(c.scene, kDeleteFreeFlag);
}

uint32_t DeleteRaceController(uint32_t controller, uint32_t flags) { return Delete(controller, flags, 0); }
uint32_t DeleteRaceControllerA(uint32_t controller, uint32_t flags) {
  return Delete(controller, flags, kRaceControllerClassTableA);
}
uint32_t DeleteRaceControllerB(uint32_t controller, uint32_t flags) {
  return Delete(controller, flags, kRaceControllerClassTableB);
}
uint32_t DeleteRaceControllerC(uint32_t controller, uint32_t flags) {
  return Delete(controller, flags, kRaceControllerClassTableC);
}
uint32_t DeleteRaceControllerD(uint32_t controller, uint32_t flags) {
  return Delete(controller, flags, kRaceControllerClassTableD);
}

int32_t UpdateRaceControllerA(uint32_t controller) { return Update(controller, kRacePhaseTableA, kPhaseTableEntriesA); }
int32_t UpdateRaceControllerB(uint32_t controller) { return Update(controller, kRacePhaseTableB, kPhaseTableEntriesB); }
int32_t UpdateRaceControllerD(uint32_t controller) { return Update(controller, kRacePhaseTableD, kPhaseTableEntriesD); }

int32_t UpdateRaceControllerC(uint32_t controller) {
  const uint32_t manager = Load<uint32_t>(kGameStateOnlineManagerAddress);
  const uint32_t position = manager != 0 ? OnlineManagerMember1244(manager) : 0;
  const uint32_t local = manager != 0 ? OnlineManagerMember152(manager) : 0;
  // The state word is written only while it is 0, so once it holds 1 or 7 later frames leave it
  // alone.
  if (manager != 0 && OnlineManagerGet1224(manager) == kSessionWordRacing &&
      Load<uint32_t>(position + kPositionRecordStateOffset) == 0) {
    Store<uint32_t>(position + kPositionRecordStateOffset,
                    PlayerRecordGet84(local) == kPlayerRoleDriver ? kPositionStateDriver : kPositionStateOther);
  }
  const int32_t status = Update(controller, kRacePhaseTableC, kPhaseTableEntriesC);
  // Read after the update, because a handler may have released the parts; views is then 0 and no
  // position is sent.
  const uint32_t view = ControllerAt(controller).views;
  // A player without a car has no car position to report, so view 0's x and z are sent instead,
  // after this frame has moved the view.
  if (manager != 0 && view != 0 && PlayerRecordGet84(local) == kPlayerRoleWithoutCar) {
    const float scale = Load<float>(kOnlinePositionScale);
    PlayerNetStateSetF40(position, Load<float>(view + kRaceViewX) * scale);
    PlayerNetStateSetF44(position, Load<float>(view + kRaceViewZ) * scale);
  }
  return status;
}

int32_t IsPhaseResetRequested(uint32_t controller) { return ControllerAt(controller).phaseReset != 0 ? 1 : 0; }

// A race that ended without a report, such as by a phase reset, counts as outcome 1; a stored
// report of 3 comes back as 3.
int32_t GetRaceOutcome(uint32_t controller) {
  const int32_t report = ControllerAt(controller).raceReport;
  return report != 0 ? report : 1;
}

void ReleaseRaceParts(uint32_t controller) {
  RaceController& c = ControllerAt(controller);
  const uint32_t state = Load<uint32_t>(RaceStatePointer());
  // The results are copied first, since the race mode is destroyed below.
  if (c.raceMode != 0) c.modeResult = int32_t(GuestRef<RaceMode>(c.raceMode)->endFrame);
  if (state != 0) {
    c.stateResultA = Load<int32_t>(state + kRaceStateResultAOffset);
    c.stateResultB = Load<int32_t>(state + kRaceStateResultBOffset);
  }
  if (c.commentary != 0) console::free(c.commentary);
  c.commentary = 0;
  if (c.cameraSets != 0) DeleteRaceCameraSets(c.cameraSets, kDeleteArrayAndFree);
  if (c.raceMode != 0) DestroyRaceMode(c.raceMode, kRaceModeDeleteFree);
  if (c.views != 0) FreeViews(c.views);
  if (c.manager != 0) console::free(c.manager);
  // Cleared so that a later DestructRaceController does not free the same parts again.
  c.commentary = 0;
  c.manager = 0;
  c.views = 0;
  c.raceMode = 0;
  c.cameraSets = 0;
}

}  // namespace game
