#include "game/hud/race_hud_base.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/math/math_data.h"
#include "game/scene/texture_registry.h"
#include "game/support/stand_in.h"
#include "hud_internal.h"

namespace game {

namespace {

StandInOnce g_panel_note;
StandInOnce g_info_note;

// The texture group of the screen elements' textures.
constexpr uint32_t kHudTextureGroup = 5;
// Car words of the markers: position, angle and the lap counter that
// enables the second marker once it is 0 or more.
constexpr uint32_t kCarMarkerX = 204;
constexpr uint32_t kCarMarkerY = 212;
constexpr uint32_t kCarMarkerAngle = 700;
constexpr uint32_t kCarMarkerLap = 1036;
// Race state words: the second car shown on the map and the map B choice.
constexpr uint32_t kSecondCarWord = 1916;
constexpr uint32_t kMapBWord = 1944;
constexpr int32_t kPlayerMarkerStyle = 0;
constexpr int32_t kSecondMarkerStyle = 3;

bool HudPaused() {
  const uint32_t game = Load<uint32_t>(kGameObjectPointer);
  if (game == 0) return false;
  const GameObject& g = *GuestRef<GameObject>(game);
  return g.pauseFlagA != 0 || g.pauseFlagB != 0;
}

uint32_t StateWord(uint32_t state, uint32_t offset) { return state != 0 ? Load<uint32_t>(state + offset) : 0; }

}  // namespace

// The race info element and the lap panel are not built yet: their routines
// do nothing but say so once.
void SetUpRaceInfoElement(uint32_t hud) {
  (void)hud;
  g_info_note.Log("Race HUD", "the race info element is not built");
}
void CreateRaceInfoItem(uint32_t hud) { (void)hud; }
void ReleaseRaceInfo(uint32_t hud) { (void)hud; }
void CreateLapPanel(uint32_t hud) {
  (void)hud;
  g_panel_note.Log("Race HUD", "the lap panel is not built");
}
void UpdateLapPanel(uint32_t hud) { (void)hud; }

int32_t ResetPositionRaceHud(uint32_t hud) {
  auto h = Hud(hud);
  const uint32_t state = hud::HudRaceState();
  h->viewedIndex = 0;
  h->viewedCar = state != 0 ? uint32_t(RaceStateAt(state).players[0].car) : 0;
  ResetHudClock(hud + uint32_t(offsetof(RaceHudBase, clock)));
  const uint32_t fade = hud + uint32_t(offsetof(RaceHudBase, fade));
  InitElementColourState(fade);
  StartFadeOverlay(fade, kHudFadeLength);
  StartHudFadeIn(hud);
  CallGuest(VirtualRoutine(hud, kRaceHudSetUpSlot), hud);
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
  CreatePositionItem(hud);
  if (state != 0 && RaceStateAt(state).presetRun != 0) {
    if (StateWord(state, kMapBWord) != 0) {
      CreateCourseMapB(hud);
    } else {
      CreateCourseMapA(hud);
    }
  }
  return 0;
}

int32_t UpdatePositionRaceHud(uint32_t hud) {
  if (HudPaused()) return 0;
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
  UpdatePositionItem(hud);
  const uint32_t state = hud::HudRaceState();
  if (state != 0 && RaceStateAt(state).presetRun != 0 && StateWord(state, kMapBWord) == 0) UpdateMapMarkerItemA(hud);
  return 0;
}

int32_t LayOutPositionRaceHud(uint32_t hud) {
  auto h = Hud(hud);
  const uint32_t set = h->spriteSet;
  const uint32_t state = hud::HudRaceState();
  const uint32_t car = state != 0 ? uint32_t(RaceStateAt(state).players[0].car) : 0;
  // Without the sprite set or the player's car there is nothing to place.
  if (set == 0 || car == 0) return 0;
  if (h->markerLatch == 0 && Load<int32_t>(car + kCarMarkerLap) >= 0) h->markerLatch = 1;
  PlaceMapMarker(set, 1, kPlayerMarkerStyle, 1, Load<float>(car + kCarMarkerX), Load<float>(car + kCarMarkerY),
                 Load<float>(car + kCarMarkerAngle));
  const uint32_t second = StateWord(state, kSecondCarWord);
  const float zero = Load<float>(kImageZero);
  if (h->markerLatch != 0 && second != 0) {
    PlaceMapMarker(set, 2, kSecondMarkerStyle, 1, Load<float>(second + kCarMarkerX), Load<float>(second + kCarMarkerY),
                   zero);
  } else {
    PlaceMapMarker(set, 2, kSecondMarkerStyle, 0, zero, zero, zero);
  }
  return 0;
}

// The main element, then the gauge layout (the lap panel's texts are not
// built).
void DrawPositionRaceHud(uint32_t hud) {
  SpriteGroupDrawStub(HudMainElement(hud));
  if (Hud(hud)->gaugeLayout != 0) DrawGaugeLayout(hud);
}

int32_t ReleasePositionRaceHud(uint32_t hud) {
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
  ReleasePositionItem(hud);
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

}  // namespace game
