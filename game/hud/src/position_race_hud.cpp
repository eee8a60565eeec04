#include "game/cameras/camera_set.h"
#include "game/hud/lap_panel.h"
#include "game/car_dynamics/race_car.h"
#include "game/hud/race_hud_base.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/math/math_data.h"
#include "game/scene/texture_registry.h"
#include "hud_internal.h"

namespace game {

namespace {

using hud::kHudTextureGroup;
using hud::kMapBWord;
// The markers read the cars' positions (x and z) and headings; the player
// car's lap counter enables the second marker once it is 0 or more. The race
// state's marked car is the second car shown on the map.
constexpr int32_t kPlayerMarkerStyle = 0;
constexpr int32_t kSecondMarkerStyle = 3;
constexpr int32_t kReferenceMarkerStyle = 5;
// The reference car is shown on the lap race HUD's map while its course
// solve is not held.

const RaceCar& MarkerCar(uint32_t car) { return *GuestRef<RaceCar>(car); }
uint32_t StateWord(uint32_t state, uint32_t offset) { return state != 0 ? Load<uint32_t>(state + offset) : 0; }

}  // namespace

namespace {

// What the position and lap race HUDs share, by class.
enum class RaceHudKind { kPosition, kLap };

int32_t ResetRaceHudOfKind(uint32_t hud, RaceHudKind kind) {
  auto h = Hud(hud);
  const uint32_t state = hud::HudRaceState();
  h->viewedIndex = 0;
  h->viewedCar = state != 0 ? uint32_t(RaceStateAt(state).players[0].car) : 0;
  hud::BeginRaceHudReset(hud);
  SetUpRaceInfoElement(hud);
  CreateRaceInfoItem(hud);
  CreateHudItemA(hud);
  CreateHudItemB(hud);
  CreateGaugeLayout(hud);
  CreateHudSpriteSet(hud);
  CreateHudItemC(hud);
  CreateHudItemD(hud);
  CreateEntrantListItem(hud);
  CreateLapPanel(hud);
  if (kind == RaceHudKind::kPosition) {
    CreatePositionItem(hud);
  } else {
    CreateLapTotalItem(hud);
    CreateLapCountItem(hud);
  }
  if (state != 0 && RaceStateAt(state).presetRun != 0) {
    if (StateWord(state, kMapBWord) != 0) {
      CreateCourseMapB(hud);
    } else {
      CreateCourseMapA(hud);
    }
  }
  return 0;
}

int32_t UpdateRaceHudOfKind(uint32_t hud, RaceHudKind kind) {
  if (GamePausedByEitherByte()) return 0;
  UpdateHudClock(hud + uint32_t(offsetof(RaceHudBase, clock)));
  StepFadeOverlay(hud + uint32_t(offsetof(RaceHudBase, fade)));
  UpdateHudFadeIn(hud);
  UpdateHudItemA(hud);
  UpdateHudItemB(hud);
  UpdateGaugeLayout(hud);
  CallGuest(VirtualRoutine(hud, kRaceHudLayoutSlot), hud);
  UpdateHudItemC(hud);
  UpdateHudItemD(hud);
  UpdateEntrantList(hud);
  UpdateLapPanel(hud);
  if (kind == RaceHudKind::kPosition) {
    UpdatePositionItem(hud);
  } else {
    UpdateLapTotalItem(hud);
    UpdateLapCountItem(hud);
  }
  const uint32_t state = hud::HudRaceState();
  if (state != 0 && RaceStateAt(state).presetRun != 0 && StateWord(state, kMapBWord) == 0) UpdateMapMarkerItemA(hud);
  return 0;
}

int32_t ReleaseRaceHudOfKind(uint32_t hud, RaceHudKind kind) {
  UnloadTextureGroup(kHudTextureGroup);
  ReleaseRaceHudBase(hud);
  ReleaseRaceInfo(hud);
  ReleaseHudItemA(hud);
  ReleaseHudItemB(hud);
  ReleaseGaugeLayout(hud);
  ReleaseHudSpriteSet(hud);
  ReleaseHudItemC(hud);
  ReleaseHudItemD(hud);
  ReleaseEntrantList(hud);
  ReleaseLapPanel(hud);
  if (kind == RaceHudKind::kPosition) {
    ReleasePositionItem(hud);
  } else {
    ReleaseLapTotalItem(hud);
    ReleaseLapCountItem(hud);
  }
  const uint32_t state = hud::HudRaceState();
  if (state != 0 && RaceStateAt(state).presetRun != 0) {
    if (StateWord(state, kMapBWord) != 0) {
      ReleaseCourseMapB(hud);
    } else {
      ReleaseCourseMapA(hud);
    }
  }
  Hud(hud)->viewedCar = 0;
  return 0;
}

}  // namespace

int32_t ResetPositionRaceHud(uint32_t hud) { return ResetRaceHudOfKind(hud, RaceHudKind::kPosition); }
int32_t UpdatePositionRaceHud(uint32_t hud) { return UpdateRaceHudOfKind(hud, RaceHudKind::kPosition); }
int32_t ReleasePositionRaceHud(uint32_t hud) { return ReleaseRaceHudOfKind(hud, RaceHudKind::kPosition); }
int32_t ResetLapRaceHud(uint32_t hud) { return ResetRaceHudOfKind(hud, RaceHudKind::kLap); }
int32_t UpdateLapRaceHud(uint32_t hud) { return UpdateRaceHudOfKind(hud, RaceHudKind::kLap); }
int32_t ReleaseLapRaceHud(uint32_t hud) { return ReleaseRaceHudOfKind(hud, RaceHudKind::kLap); }

namespace {

// The player's car marker, and the race's second car once the player's lap
// counter has been 0 or more: the position race HUD's always shown, the lap
// race HUD's reference car blinking 8 frames on, 8 off while its word +200
// is 0.
int32_t LayOutMarkers(uint32_t hud, RaceHudKind kind) {
  auto h = Hud(hud);
  const uint32_t set = h->spriteSet;
  const uint32_t state = hud::HudRaceState();
  const uint32_t car = state != 0 ? uint32_t(RaceStateAt(state).players[0].car) : 0;
  // Without the sprite set or the player's car there is nothing to place.
  if (set == 0 || car == 0) return 0;
  if (h->markerLatch == 0 && MarkerCar(car).tracker.laps >= 0) h->markerLatch = 1;
  PlaceMapMarker(set, 1, kPlayerMarkerStyle, 1, MarkerCar(car).position[0], MarkerCar(car).position[2],
                 MarkerCar(car).headingCopy);
  const uint32_t second = RaceStateAt(state).markedCar;
  const float zero = Load<float>(kImageZero);
  const bool lap = kind == RaceHudKind::kLap;
  const int32_t style = lap ? kReferenceMarkerStyle : kSecondMarkerStyle;
  if (h->markerLatch != 0 && second != 0 && (!lap || MarkerCar(second).courseSolveHold == 0)) {
    const int32_t visible = !lap || ((h->clock.ticks / kRaceClockStep) >> 3 & 1) == 0 ? 1 : 0;
    PlaceMapMarker(set, 2, style, visible, MarkerCar(second).position[0], MarkerCar(second).position[2], zero);
  } else {
    PlaceMapMarker(set, 2, style, 0, zero, zero, zero);
  }
  return 0;
}

}  // namespace

int32_t LayOutPositionRaceHud(uint32_t hud) { return LayOutMarkers(hud, RaceHudKind::kPosition); }
int32_t LayOutLapRaceHud(uint32_t hud) { return LayOutMarkers(hud, RaceHudKind::kLap); }

void DrawLapRaceHud(uint32_t hud) {
  hud::DrawRaceHudOfView(hud, [](uint32_t h) {
    SpriteGroupDrawStub(HudMainElement(h));
    DrawGaugeLayout(h);
    DrawRaceHudLapPanel(h);
  });
}

}  // namespace game
