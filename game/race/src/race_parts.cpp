// The race controller's common set-up and the end of a race: the race
// records copied, the race state and race-mode globals prepared, the race
// manager, views, camera sets, HUD object and race scene made; at the end
// the scene, sounds, race mode and cameras stopped and the parts released.
// Also the constructors and destructors of those parts.

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "console/heap.h"
#include "game/audio_control/game_audio.h"
#include "game/audio_control/race_audio.h"
#include "game/audio_control/voice_system.h"
#include "game/cameras/camera_set.h"
#include "game/cameras/player_view.h"
#include "game/cameras/race_cameras.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/course/area_map.h"
#include "game/course/path_object.h"
#include "game/game_flow/game_flow.h"
#include "game/hud/race_commentary.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/online_manager/online_manager.h"
#include "game/particle_effects/effect_system.h"
#include "game/race/race_controller.h"
#include "game/race/race_data.h"
#include "game/race/race_frames.h"
#include "game/race/race_manager.h"
#include "game/race/race_scene.h"
#include "game/race_modes/race_globals.h"
#include "game/race_modes/race_mode.h"
#include "game/race_modes/race_state.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

constexpr uint32_t kRaceViewAngles = 352;
constexpr uint32_t kFreeFlag = 1;
constexpr uint32_t kArrayFlag = 2;

// Camera-set words the race clears when it constructs a set.
constexpr uint32_t kCameraSetViewBlockWords[] = {20508, 20512, 20516, 20528, 20532,
                                                 20536, 20540, 20544, 20724, 20768};

// The online position record's state word, cleared at the end of an online race.
constexpr uint32_t kPositionRecordStateWord = 4;

RaceSetup& SetupAt(uint32_t setup) { return *GuestRef<RaceSetup>(setup); }

// The render system, or 0 before the game object or its render system exists.
uint32_t SceneRenderSystem() {
  const uint32_t game = Load<uint32_t>(kGameObjectPointer);
  return game == 0 ? 0 : uint32_t(GuestRef<GameObject>(game)->renderer);
}

// Destroys one view: its class word, then its view target.
void DestroyRaceView(uint32_t view) {
  Store<uint32_t>(view, kRaceViewClassTable);
  DestroyViewTarget(view);
}

// Clears byte k of every model slot's text, at most `capacity` slots.
void ClearModelSlotTextByte(uint32_t slots, int32_t count, uint32_t capacity, uint32_t k) {
  if (slots == 0 || count <= 0) return;
  const uint32_t n = std::min<uint32_t>(uint32_t(count), capacity);
  for (uint32_t i = 0; i < n; ++i) Store<uint8_t>(slots + i * sizeof(RaceModelSlot) + offsetof(RaceModelSlot, text) + k, 0);
}

// Class A shuts down the camera sets of its players; B and C set 0.
void ShutdownRaceCameraSets(const RaceController& c, bool class_a) {
  if (c.cameraSets == 0) return;
  const uint32_t sets = c.cameraSets;
  ShutdownCameraSet(sets);
  if (!class_a || c.presentation != 0) return;
  ShutdownCameraSet(sets + kCameraSetSize);
  if (c.viewCount >= 3) ShutdownCameraSet(sets + 2 * kCameraSetSize);
  if (c.viewCount >= 4) ShutdownCameraSet(sets + 3 * kCameraSetSize);
}

// The end of a race, shared by the three handlers. Returns the race-over
// status.
int32_t FinishRace(uint32_t controller, char race_class) {
  RaceController& c = ControllerAt(controller);
  if (c.scene != 0) EndRaceScene(c.scene);
  StopRaceVoice(StreamTables());  // StreamCommandStep: the race voice stops with the race
  if (Load<int32_t>(RaceAudioDisabled()) == 0) StopRaceCarSounds(RaceAudio());
  if (c.raceMode != 0) CallGuest(VirtualRoutine(c.raceMode, kRaceModeEndSlot), uint32_t(c.raceMode));
  ShutdownRaceCameraSets(c, race_class == 'A');
  if (c.manager != 0) ResetRaceManager(c.manager);
  if (race_class == 'A' && c.raceMode != 0) c.controllingSlot = int32_t(GuestRef<RaceMode>(c.raceMode)->result);
  ReleaseRaceParts(controller);
  if (race_class == 'C') {
    const uint32_t online = Load<uint32_t>(kGameStateOnlineManagerAddress);
    const uint32_t position = online != 0 ? OnlineManagerMember1244(online) : 0;
    if (position != 0) Store<uint32_t>(position + kPositionRecordStateWord, 0);
  }
  return 1;
}

}  // namespace

void SetupRaceControllerCommon(uint32_t controller, uint32_t setup) {
  RaceController& c = ControllerAt(controller);
  const RaceSetup& s = SetupAt(setup);
  c.event = s.event;
  c.course = s.course;
  c.seed = s.seed;
  c.presentation = s.presentation;
  c.streamToggle = 1;
  c.cameraFlag = 0;
  c.menuSwitch = s.menuSwitch;
  PrepareRaceState();
  if (c.presentation == 0 || c.event.raceKind == kOnlineRaceKind) ClearRaceModeGlobals();
  CreateRaceManager(controller);
  CreateRaceViews(controller);
  CreateRaceCameraSets(controller);
  c.phaseReset = 0;
  c.soundState = 0;
  ResetCameraGlobalTo1000();
  // The HUD object starts zeroed: its fade is built on a clear object.
  const uint32_t commentary = console::malloc(sizeof(RaceCommentary));
  if (commentary != 0) ResetRaceCommentary(commentary);
  c.commentary = commentary;
  const uint32_t scene = console::malloc(kRaceSceneSize);
  // The scene's words outside what its constructor makes start at 0 until
  // the scene set-up fills them.
  if (scene != 0) std::memset(GuestToHost(scene), 0, kRaceSceneSize);
  c.scene = scene != 0 ? ConstructRaceScene(scene) : 0;
  if (c.presentation != 0 && c.menuSwitch != 0) c.menu = s.menu;
}

void CreateRaceViews(uint32_t controller) {
  constexpr uint32_t kBytes = kRaceViewArrayHeader + kRaceViewCount * kRaceViewSize;
  const uint32_t block = console::malloc(kBytes);
  uint32_t views = 0;
  if (block != 0) {
    // Words that the view target leaves alone start at 0 until the class
    // set-up and the frames write them.
    std::memset(GuestToHost(block), 0, kBytes);
    Store<uint32_t>(block, kRaceViewCount);
    views = block + kRaceViewArrayHeader;
    for (uint32_t v = 0; v < kRaceViewCount; ++v) {
      const uint32_t view = views + v * kRaceViewSize;
      InitViewTarget(view, 0);
      Store<uint32_t>(view, kRaceViewClassTable);
      ResetAngleTriple(view + kRaceViewAngles);
    }
  }
  ControllerAt(controller).views = views;
}

void CreateRaceCameraSets(uint32_t controller) {
  const uint32_t block = console::malloc(kCameraSetArrayHeader + kCameraSetCount * kCameraSetSize);
  uint32_t sets = 0;
  if (block != 0) {
    Store<uint32_t>(block, kCameraSetCount);
    sets = block + kCameraSetArrayHeader;
    for (uint32_t i = 0; i < kCameraSetCount; ++i) ConstructRaceCameraSet(sets + i * kCameraSetSize);
  }
  ControllerAt(controller).cameraSets = sets;
}

uint32_t ConstructRaceCameraSet(uint32_t set) {
  CreateCameraSet(set);
  for (uint32_t word : kCameraSetViewBlockWords) Store<uint32_t>(set + word, 0);
  return set;
}

void DestructRaceCameraSet(uint32_t set) { ReleaseCameraSet(set); }

uint32_t ConstructRaceScene(uint32_t scene) {
  InitViewTarget(scene + kRaceSceneViewTargetA, 0);
  InitViewTarget(scene + kRaceSceneViewTargetB, 0);
  ResetEffectEmitterCounts(scene + kRaceSceneEffectEmitters);
  ClearPathLines(scene + kRaceSceneSecondLine);
  return scene;
}

void InitCourseAreaMap(uint32_t map, uint32_t course_data) {
  LoadCourseAreaTreeA(map, course_data);
  CourseAreaMap& m = *GuestRef<CourseAreaMap>(map);
  m.polylineCount = 0;
  for (auto& slot : m.slots) slot = -1;
}

void EndRaceScene(uint32_t scene) {
  RaceScene& s = SceneAt(scene);
  if (s.setUp != 0) s.setUp = 0;
  ReleaseEffectEmitters(scene + kRaceSceneEffectEmitters);
  for (uint32_t k = 0; k < kModelSlotTextBytes; ++k) {
    ClearModelSlotTextByte(s.playerModelSlots, s.playerSlotCount, kPlayerModelSlots, k);
    ClearModelSlotTextByte(s.opponentModelSlots, s.opponentCount, kOpponentModelSlots, k);
  }
  ClearEffectNodeCount(EffectWorker()->groupC);
  const uint32_t renderer = SceneRenderSystem();
  if (renderer != 0) SuspendEffectWorker(Load<uint32_t>(renderer + kRendererEffectWorkerOffset));
}

uint32_t DeleteRaceScene(uint32_t scene, uint32_t flags) {
  DestroyViewTarget(scene + kRaceSceneViewTargetB);
  DestroyViewTarget(scene + kRaceSceneViewTargetA);
  if (flags & kFreeFlag) console::free(scene);
  return scene;
}

uint32_t DeleteRaceViews(uint32_t views, uint32_t flags) {
  if (flags & kArrayFlag) {
    const uint32_t count = Load<uint32_t>(views - kRaceViewArrayHeader);
    for (uint32_t v = count; v-- > 0;) DestroyRaceView(views + v * kRaceViewSize);
    if (flags & kFreeFlag) console::free(views - kRaceViewArrayHeader);
  } else {
    DestroyRaceView(views);
    if (flags & kFreeFlag) console::free(views);
  }
  return views;
}

uint32_t DeleteRaceCameraSets(uint32_t sets, uint32_t flags) {
  if (flags & kArrayFlag) {
    const uint32_t count = Load<uint32_t>(sets - kCameraSetArrayHeader);
    for (uint32_t i = count; i-- > 0;) DestructRaceCameraSet(sets + i * kCameraSetSize);
    if (flags & kFreeFlag) console::free(sets - kCameraSetArrayHeader);
  } else {
    DestructRaceCameraSet(sets);
    if (flags & kFreeFlag) console::free(sets);
  }
  return sets;
}

int32_t FinishRaceA(uint32_t controller) { return FinishRace(controller, 'A'); }
int32_t FinishRaceB(uint32_t controller) { return FinishRace(controller, 'B'); }
int32_t FinishRaceC(uint32_t controller) { return FinishRace(controller, 'C'); }

}  // namespace game
