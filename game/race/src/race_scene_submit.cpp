// The race scene's submission: one race frame handed to the render side: a
// view description per player view, a display record per car with its
// effects, the frame parameters, the scene node's timer, effect group A's
// preparation and the scene's frame count.

#include <algorithm>
#include <array>
#include <cstring>

#include <spdlog/spdlog.h>

#include "game/cameras/player_view.h"
#include "game/car_dynamics/derived_state.h"
#include "game/car_dynamics/race_car.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/particle_effects/effect_random.h"
#include "game/particle_effects/effect_system.h"
#include "game/race/race_car_step.h"
#include "game/race/race_controller.h"
#include "game/race/race_data.h"
#include "game/race/race_frames.h"
#include "game/race/race_manager.h"
#include "game/race/race_scene.h"
#include "game/race_modes/race_state.h"
#include "game/render_queue/packet_writers.h"
#include "game/render_queue/render_thread.h"
#include "game/scene/scene_nodes.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"

namespace game {

namespace {

static_assert(sizeof(ViewDescriptionBlock) <= kRaceCarDisplayRecord - kRaceViewDescription);
static_assert(sizeof(CarDisplayRecord) <= kRaceFrameParameters - kRaceCarDisplayRecord);
static_assert(sizeof(FrameParameters) <= kRaceDataEnd - kRaceFrameParameters);

// View-flag bits of the race options: the view modes of view 0 and of the
// other views, and the hidden cars.
constexpr uint32_t kView0ModeA = 0x1, kView0ModeB = 0x2;
constexpr uint32_t kOtherViewsModeA = 0x10, kOtherViewsModeB = 0x20;
constexpr uint32_t kHidePlayerCar0 = 0x8;        // in follow mode of the online race: the followed opponent
constexpr uint32_t kHideOtherPlayerCars = 0x80;
// View modes.
constexpr int32_t kViewModeA = 0, kViewModeB = 1, kViewModeFollow = 2, kViewModeLookBack = 3;
// Race kinds of the race state that follow a car of the race options.
constexpr int32_t kFollowRaceKindA = 3;
constexpr int32_t kFollowRaceKindOnline = 4;
constexpr int32_t kLeaderRaceKind = 2;
// The views' camera indices that leave a view unshown, and the one whose
// shading takes F5.
constexpr int32_t kCameraIndexUnshownA = 0, kCameraIndexUnshownB = 1;
constexpr int32_t kCameraIndexBlended = 5;
constexpr int32_t kSelectorNone = -2;
// Display modes of the cars.
constexpr int32_t kDisplayAllHidden = 1;
constexpr int32_t kDisplayNoLookBack = 2;
// The player car's view query (its slot 18: the driver looks back) and the
// words the submission reads.
constexpr uint32_t kCarLookBackSlot = 18;
constexpr uint32_t kCarViewWord = 0x40C;
constexpr uint32_t kCarWordC8 = 0xC8;
constexpr uint8_t kNoCar = 0xFF;
constexpr uint8_t kHidden = 0;

OnceFlag g_more_views_than_cars;

struct Frame {
  uint32_t renderer = 0;
  uint32_t manager = 0;
  uint32_t emitters = 0;
  uint32_t viewFlags = 0;
  uint32_t raceState = 0;
  int32_t raceKind = 0;         // 0 without a race state
  int32_t follow = 0;
  int32_t displayMode = 0;
  int32_t followed = 0;         // f: the followed index of the last view
};

int32_t OptionWord(uint32_t offset) { return Load<int32_t>(RaceOptions() + offset); }

// Steps 4.1 to 4.6 for view v, whose player car is `car`.
void SubmitView(Frame& f, uint32_t view_address, uint32_t car, int32_t v) {
  ViewDescriptionBlock& b = *GuestRef<ViewDescriptionBlock>(kRaceViewDescription);
  const PlayerView& view = *GuestRef<PlayerView>(view_address);
  const uint32_t m1 = v == 0 ? kView0ModeA : kOtherViewsModeA;
  const uint32_t m2 = v == 0 ? kView0ModeB : kOtherViewsModeB;
  int32_t mode = kViewModeFollow;
  if (f.follow == 0) {
    const uint32_t looks_back = CallGuest<uint32_t>(VirtualRoutine(car, kCarLookBackSlot), car);
    if (looks_back != 0 && f.displayMode != kDisplayNoLookBack) {
      mode = kViewModeLookBack;
    } else if ((f.viewFlags & m1) != 0) {
      mode = kViewModeA;
    } else if ((f.viewFlags & m2) != 0) {
      mode = kViewModeB;
    }
  }
  b.view.passMode = uint32_t(mode);
  const bool follows_option = (f.raceKind == kFollowRaceKindA || f.raceKind == kFollowRaceKindOnline) && f.follow != 0;
  f.followed = follows_option ? OptionWord(kRaceOptionsMainViewOffset) : v;
  b.view.focusIndex = f.followed;

  const float w = Load<float>(kRaceSceneW);
  b.view.nodeEventArgument = Load<uint32_t>(car + kCarViewWord);
  b.view.nodeTime = ConvertFloatToWord(view.coursePosition);
  for (int i = 0; i < 3; ++i) {
    b.view.vector[i] = view.reference[i];
    b.view.screenPosition[i] = view.eye[i];
  }
  b.view.vector[3] = w;
  b.view.screenPosition[3] = w;
  const int32_t camera = view.cameraIndex;
  const bool camera_shown = camera != kCameraIndexUnshownA && camera != kCameraIndexUnshownB;
  bool shown = camera_shown;
  if (f.raceKind == kFollowRaceKindOnline && f.follow != 0) {
    const bool same_index =
        OptionWord(kRaceOptionsSecondIndexOffset) == OptionWord(kRaceOptionsMainViewOffset) && camera_shown;
    shown = same_index || Load<uint8_t>(RaceOptions() + kRaceOptionsSwitchOffset) == 0;
  }
  b.view.fadeSelector = shown ? 0 : kSelectorNone;
  const auto& words = view.displayWords;  // +416..+448
  b.view.gradeSelector = words[2];        // +424
  b.view.colourSelector = words[1];       // +420
  b.view.filterSelector = uint32_t(words[8]);        // +448
  b.view.depthRangeSelector = words[7];   // +444
  b.view.depthPlaneSelector = words[5];   // +436
  b.view.mainSelector = kSelectorNone;

  if (view.cutFlag != 0) {
    b.shading.primaryLightFlag = 0;
    b.shading.nodeParameterFlag = camera == kCameraIndexBlended ? 1 : 0;
    if (camera == kCameraIndexBlended) b.shading.nodeParameter = Load<float>(kRaceSceneF5);
    if (f.renderer != 0) ViewCallG(f.renderer, kRaceViewDescription + uint32_t(offsetof(ViewDescriptionBlock, shading)));
  }
  b.view.eventByte = view.leaveFlag != 0 ? 2 : uint8_t(uint32_t(view.cutFlag));
  b.view.nodeUpdateFlag = 0;
  b.view.pad0[0] = 0;
  b.view.pad0[1] = 0;
  b.view.lightBlockSwitch = 0;
  if (f.renderer != 0) ViewCallH(f.renderer, uint32_t(v), kRaceViewDescription);
}

// A missing or inactive car: only its slot's display byte, so that the render
// side's car slots stay aligned with the scene's car index.
void SubmitNoCar(const Frame& f, int32_t k) {
  GuestRef<CarDisplayRecord>(kRaceCarDisplayRecord)->flag = kNoCar;
  if (f.renderer != 0) ViewCallC(f.renderer, uint32_t(k), kRaceCarDisplayRecord);
}

// A posed car: its record to the render side and to its effect emitter.
void SubmitPosedCar(const Frame& f, int32_t k) {
  // The light colour at the car: full (c1) unless the view call samples one.
  auto& light = GuestRef<CarDisplayRecord>(kRaceCarDisplayRecord)->lightColour;
  for (auto& channel : light) channel = Load<float>(kEffectC1);
  if (f.renderer != 0) ViewCallC(f.renderer, uint32_t(k), kRaceCarDisplayRecord);
  UpdateCarEffects(f.emitters, uint32_t(k), kRaceCarDisplayRecord);
}

// Step 6 for player slot i.
void SubmitPlayerCar(const Frame& f, uint32_t car, int32_t i, int32_t k, bool duplicated) {
  if (car == 0 || CarAt(car).active == 0) {
    SubmitNoCar(f, k);
    return;
  }
  BuildCarDisplayPose(car, kRaceCarDisplayRecord, 1);
  CarDisplayRecord& r = *GuestRef<CarDisplayRecord>(kRaceCarDisplayRecord);
  const uint32_t hide_bit = i == 0 ? kHidePlayerCar0 : kHideOtherPlayerCars;
  const bool hidden = ((f.viewFlags & hide_bit) != 0 && (f.follow == 0 || i == f.followed)) ||
                      f.displayMode == kDisplayAllHidden || (i == 1 && Load<int32_t>(car + kCarWordC8) == 1) ||
                      (i == 1 && duplicated);
  if (hidden) r.flag = kHidden;
  if (i < kMaxLocalPlayers) {
    r.playerPlace = f.raceState == 0
                     ? 0
                     : uint8_t(uint32_t(RaceStateAt(f.raceState).players[i].place));
  }
  if (i == 0 && f.raceKind == kLeaderRaceKind) {
    r.marker = FindPlayerCarPosition(f.manager, 0) == 0 ? 1 : 0;
  } else {
    r.marker = kNoCar;
  }
  SubmitPosedCar(f, k);
}

// Step 7 for opponent i.
void SubmitOpponentCar(const Frame& f, uint32_t car, int32_t i, int32_t k) {
  if (car == 0 || CarAt(car).active == 0) {
    SubmitNoCar(f, k);
    return;
  }
  BuildCarDisplayPose(car, kRaceCarDisplayRecord, 1);
  CarDisplayRecord& r = *GuestRef<CarDisplayRecord>(kRaceCarDisplayRecord);
  // Opponent i is participant i + 1 of the online race.
  const bool followed_hidden = f.raceKind == kFollowRaceKindOnline && f.follow != 0 &&
                               (f.viewFlags & kHidePlayerCar0) != 0 && f.followed == i + 1;
  if (followed_hidden || f.displayMode == kDisplayAllHidden) r.flag = kHidden;
  r.marker = kNoCar;
  SubmitPosedCar(f, k);
}

}  // namespace

void SubmitRaceScene(uint32_t scene, int32_t reserved, uint32_t manager, uint32_t views, int32_t follow,
                     int32_t view_count, int32_t display_mode) {
  (void)reserved;
  RaceScene& s = SceneAt(scene);
  // Step 1: the cars. The arrays never hold more than 4 player cars and 16
  // opponents, so no more are read whatever the counts say.
  std::array<uint32_t, kMaxPlayerCars> players{};
  std::array<uint32_t, kMaxOpponentCars> opponents{};
  int32_t player_count = 0, opponent_count = 0;
  if (manager != 0) {
    player_count = std::clamp<int32_t>(ManagerAt(manager).playerCount, 0, kMaxPlayerCars);
    opponent_count = std::clamp<int32_t>(ManagerAt(manager).opponentCount, 0, kMaxOpponentCars);
    for (int32_t i = 0; i < player_count; ++i) players[size_t(i)] = GetPlayerCar(manager, i);
    for (int32_t i = 0; i < opponent_count; ++i) opponents[size_t(i)] = GetOpponentCar(manager, i);
  }
  // Step 2: the pause and the render system.
  const uint32_t game = Load<uint32_t>(kGameObjectPointer);
  const GameObject* g = game != 0 ? &*GuestRef<GameObject>(game) : nullptr;
  const bool paused = g != nullptr && (g->pauseFlagA != 0 || g->pauseFlagB != 0);
  Frame f;
  f.renderer = g != nullptr ? uint32_t(g->renderer) : 0;
  f.manager = manager;
  f.emitters = scene + kRaceSceneEffectEmitters;
  f.viewFlags = Load<uint32_t>(RaceOptions() + kRaceOptionsViewFlagsOffset);
  f.raceState = CurrentRaceState();
  f.raceKind = f.raceState != 0 ? int32_t(RaceStateAt(f.raceState).header.raceKind) : 0;
  f.follow = follow;
  f.displayMode = display_mode;

  // Steps 3 and 4: every view reads its player car, so a view without one
  // is not submitted.
  int32_t view_total = std::max(view_count, 0);
  if (view_total > player_count) {
    if (g_more_views_than_cars.First()) {
      if (auto* log = CoreLogger()) {
        log->warn("[race] the race scene has {} views but {} player cars; the views without a car are not submitted",
                  view_count, player_count);
      }
    }
    view_total = player_count;
  }
  if (views == 0) view_total = 0;
  for (int32_t v = 0; v < view_total; ++v) {
    SubmitView(f, views + uint32_t(v) * kRaceViewSize, players[size_t(v)], v);
  }

  // Step 5: race kind 2 with one player car shows player car 0 in both
  // player slots.
  const bool duplicated = s.secondPlayerSlot == 1;
  if (duplicated) {
    players[1] = players[0];
    player_count = 2;
  }
  // Steps 6 and 7: the scene's car index k advances once per car, drawn or not.
  int32_t k = 0;
  for (int32_t i = 0; i < player_count; ++i, ++k) SubmitPlayerCar(f, players[size_t(i)], i, k, duplicated);
  for (int32_t i = 0; i < opponent_count; ++i, ++k) SubmitOpponentCar(f, opponents[size_t(i)], i, k);

  // Steps 8 to 11.
  FrameParameters& p = *GuestRef<FrameParameters>(kRaceFrameParameters);
  p.paused = paused ? 1 : 0;
  p.frameStep = Load<float>(kRaceFrameStep);
  if (f.renderer != 0) ViewCallK(f.renderer, kRaceFrameParameters);
  if (s.node != 0) ResetNodeTimer(s.node);
  if (!paused && f.renderer != 0) {
    if (const uint32_t worker = Load<uint32_t>(f.renderer + kRendererEffectWorkerOffset); worker != 0) {
      PrepareEffectGroupA(Load<uint32_t>(worker));
    }
  }
  s.frameCounter = s.frameCounter + 1;
}

}  // namespace game
