// The race controller's set-up, frame handlers, end-of-race handlers and
// the deleting destructors of its parts, as far as this build has them: the
// race records are copied, the race manager, views, HUD object and race
// scene are allocated, the start phase is set and the frames run the race
// mode's step; the cameras, the race mode's creation, the HUD layout, the
// scene's contents, audio and streams are not built yet, and each handler
// says so in the log the first time it runs.

#include <cstring>

#include "console/heap.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/hud/race_hud.h"
#include "game/race/race_controller.h"
#include "game/race/race_data.h"
#include "game/race/race_manager.h"
#include "game/race_modes/race_state.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

constexpr uint32_t kRaceViewAngles = 352;
constexpr uint32_t kHudWord8 = 8;
constexpr uint32_t kFreeFlag = 1;
constexpr uint32_t kArrayFlag = 2;

StandInOnce g_setup_note, g_finish_note, g_views_note, g_sets_note, g_scene_note;

RaceSetup& SetupAt(uint32_t setup) { return *GuestRef<RaceSetup>(setup); }

void CreateRaceViews(uint32_t controller) {
  const uint32_t block = console::malloc(kRaceViewArrayHeader + kRaceViewCount * kRaceViewSize);
  uint32_t views = 0;
  if (block != 0) {
    std::memset(GuestToHost(block), 0, kRaceViewArrayHeader + kRaceViewCount * kRaceViewSize);
    Store<uint32_t>(block, kRaceViewCount);
    views = block + kRaceViewArrayHeader;
    for (uint32_t v = 0; v < kRaceViewCount; ++v) {
      const uint32_t view = views + v * kRaceViewSize;
      Store<uint32_t>(view, kRaceViewClassTable);
      ResetAngleTriple(view + kRaceViewAngles);
    }
  }
  ControllerAt(controller).views = views;
}

// Memory for a part that has no destructor work here, zeroed (0 when the
// allocation fails).
uint32_t AllocatePart(uint32_t size) {
  const uint32_t part = console::malloc(size);
  if (part != 0) std::memset(GuestToHost(part), 0, size);
  return part;
}

// The class set-ups: the common step, then start phase and views.
void SetupClass(uint32_t controller, uint32_t setup, int32_t ordinary_phase, int32_t special_phase) {
  SetupRaceControllerCommon(controller, setup);
  RaceController& c = ControllerAt(controller);
  c.phase = c.presentation == 0 ? ordinary_phase : special_phase;
  c.viewCount = 1;
  c.overlay = SetupAt(setup).overlay;
}

// The end of the race: the race mode's end step, the cars and the parts
// released. Returns the race-over status.
int32_t FinishRace(uint32_t controller, bool class_a) {
  g_finish_note.Log("Race end", "the race scene, audio, streams, cameras and online record are not stopped");
  RaceController& c = ControllerAt(controller);
  if (c.raceMode != 0) CallGuest(VirtualRoutine(c.raceMode, kRaceModeEndSlot), uint32_t(c.raceMode));
  if (c.manager != 0) ResetRaceManager(c.manager);
  if (class_a && c.raceMode != 0) c.controllingSlot = Load<int32_t>(c.raceMode + kRaceModeSlotResultOffset);
  ReleaseRaceParts(controller);
  return 1;
}

}  // namespace

void SetupRaceControllerCommon(uint32_t controller, uint32_t setup) {
  g_setup_note.Log("Race set-up",
                   "the race state, race-mode globals, camera sets, HUD layout and the scene's contents are not set up");
  RaceController& c = ControllerAt(controller);
  const RaceSetup& s = SetupAt(setup);
  c.event = s.event;
  c.course = s.course;
  c.seed = s.seed;
  c.presentation = s.presentation;
  c.streamToggle = 1;
  c.cameraFlag = 0;
  c.menuSwitch = s.menuSwitch;
  CreateRaceManager(controller);
  CreateRaceViews(controller);
  c.phaseReset = 0;
  c.soundState = 0;
  const uint32_t hud = AllocatePart(kRaceHudSize);
  if (hud != 0) {
    Store<uint32_t>(hud + kHudWord8, 0);
    BuildRaceHud(hud);
  }
  c.hud = hud;
  c.scene = AllocatePart(kRaceSceneSize);
  if (c.presentation != 0 && c.menuSwitch != 0) c.menu = s.menu;
}

void SetupRaceControllerA(uint32_t controller, uint32_t setup) {
  const int32_t slot = SetupAt(setup).controllingSlot;
  SetupClass(controller, setup, 1, slot < 0 ? 0 : 3);
  RaceController& c = ControllerAt(controller);
  if (c.presentation == 0) {
    c.viewCount = SetupAt(setup).viewCount;
    c.controllingSlot = -1;
  } else {
    c.controllingSlot = slot;
    c.mainView = slot;
  }
}
void SetupRaceControllerB(uint32_t controller, uint32_t setup) { SetupClass(controller, setup, 1, 2); }
void SetupRaceControllerC(uint32_t controller, uint32_t setup) { SetupClass(controller, setup, 2, 2); }
void SetupRaceControllerD(uint32_t controller, uint32_t setup) { SetupClass(controller, setup, 1, 2); }

int32_t FinishRaceA(uint32_t controller) { return FinishRace(controller, true); }
int32_t FinishRaceB(uint32_t controller) { return FinishRace(controller, false); }
int32_t FinishRaceC(uint32_t controller) { return FinishRace(controller, false); }

uint32_t DeleteRaceViews(uint32_t views, uint32_t flags) {
  g_views_note.Log("Race views", "the views' view targets are not destroyed");
  if (flags & kArrayFlag) {
    const uint32_t count = Load<uint32_t>(views - kRaceViewArrayHeader);
    for (uint32_t v = count; v-- > 0;) Store<uint32_t>(views + v * kRaceViewSize, kRaceViewClassTable);
    if (flags & kFreeFlag) console::free(views - kRaceViewArrayHeader);
  } else {
    Store<uint32_t>(views, kRaceViewClassTable);
    if (flags & kFreeFlag) console::free(views);
  }
  return views;
}

uint32_t DeleteRaceCameraSets(uint32_t sets, uint32_t flags) {
  g_sets_note.Log("Race camera sets", "the cameras of the sets are not destroyed");
  const uint32_t block = flags & kArrayFlag ? sets - kCameraSetArrayHeader : sets;
  if (flags & kFreeFlag) console::free(block);
  return sets;
}

uint32_t DeleteRaceScene(uint32_t scene, uint32_t flags) {
  g_scene_note.Log("Race scene", "the scene's view targets are not destroyed");
  if (flags & kFreeFlag) console::free(scene);
  return scene;
}

}  // namespace game
