#include <algorithm>

#include "game/hud/race_hud_base.h"
#include "game/math/math_data.h"
#include "game/race_modes/race_state.h"
#include "hud_internal.h"

namespace game {

namespace {

constexpr int32_t kSecondUnits = 3000;
constexpr int32_t kSignTwoPlayerMode = 3;
// The sign's pictures (rows of the icon table).
constexpr int32_t kSignFinished = 0, kSignWarning = 1, kSignOut = kIconTimeUpRow, kSignWon = 3, kSignPlaced = 4;
// The viewed car's word that makes the sign blink, and the blink's bit of
// the frame count (16 frames on, 16 off).
constexpr uint32_t kCarWarningWord = 676;
constexpr int32_t kSignBlinkBit = 4;

float Constant(uint32_t address) { return Load<float>(address); }

}  // namespace

void UpdateHudItemA(uint32_t hud) {
  auto h = Hud(hud);
  const uint32_t item = h->itemA;
  const uint32_t state = hud::HudRaceState();
  if (item == 0 || state == 0) return;
  const RaceState& s = RaceStateAt(state);
  const int32_t phase = s.raceProgress;
  if (phase == 2) {
    const int32_t detail = s.hudClassFlag;
    if (detail == 0) {
      SetEntryRectByIndex(item, kSignFinished);
    } else if (detail == 1) {
      const bool second = s.header.raceKind == kSignTwoPlayerMode && h->viewedIndex != 0;
      const int32_t place = second ? s.players[1].place : s.players[0].place;
      SetEntryRectByIndex(item, place != 0 ? kSignPlaced : kSignWon);
    }
    SetIconVisible(item, 1);
  } else if (phase == 3 || phase == 4) {
    SetEntryRectByIndex(item, kSignOut);
    SetIconVisible(item, 1);
  } else if (const uint32_t car = h->viewedCar; car != 0 && Load<uint32_t>(car + kCarWarningWord) != 0) {
    SetEntryRectByIndex(item, kSignWarning);
    SetIconVisible(item, ((h->clock.ticks / kRaceClockStep) >> kSignBlinkBit & 1) == 0 ? 1 : 0);
  } else {
    SetIconVisible(item, 0);
  }
}

void UpdateHudItemB(uint32_t hud) {
  const uint32_t item = Hud(hud)->itemB;
  const uint32_t state = hud::HudRaceState();
  if (item == 0 || state == 0) return;
  const int32_t c = RaceStateAt(state).raceClock;
  const float x = float(c);
  const int32_t r = c % kSecondUnits;
  const float fraction = Constant(kCountdownFraction);
  const float p = float(r) * fraction;
  const float q = float(-r) * fraction;
  const float a = Constant(kImageOne), in = Constant(kCountdownInOffset), out = Constant(kCountdownOutOffset);
  auto show = [&](int32_t n, uint32_t v) { SetEntryFieldFromTable(item, n, v); };
  auto alpha = [&](int32_t n, float v) { SetElementFloat(item, n, v); };
  auto move = [&](int32_t n, float v) { InitElementQuadsA(item, n, v); };
  if (c >= 1 && c < kSecondUnits) {
    show(1, 0);
    alpha(0, std::min(p, a));
    show(0, 1);
  } else if (c >= kSecondUnits) {
    if (x >= Constant(kCountdownEnd)) {
      show(0, 0);
    } else {
      const float f = std::min(p, a);
      alpha(0, a - f);
      move(0, -(in * f));
    }
  } else if (x > Constant(kCountdownThresholds[0])) {
    alpha(1, q);
    move(1, out * (a - q));
  } else if (x > Constant(kCountdownThresholds[1])) {
    show(2, 0);
  } else if (x > Constant(kCountdownThresholds[2])) {
    show(1, 1);
    show(3, 0);
    alpha(1, a - q);
    move(1, in * q);
    alpha(2, q);
    move(2, out * (a - q));
  } else if (x > Constant(kCountdownThresholds[3])) {
    show(3, 0);
  } else if (x > Constant(kCountdownThresholds[4])) {
    show(2, 1);
    alpha(2, a - q);
    move(2, in * q);
    alpha(3, q);
    move(3, out * (a - q));
  } else if (x > Constant(kCountdownThresholds[5])) {
    // Sprite 3 holds.
  } else if (x > Constant(kCountdownThresholds[6])) {
    show(3, 1);
    alpha(3, a - q);
    move(3, in * q);
  }
}

void WriteCountdownConstants() {
  // Sprite 3 comes in over the fourth second before the start; 2 replaces it
  // over the third, 1 replaces 2 over the second and leaves over the last
  // (a frame between two changes hides the sprite that went out); sprite 0
  // fades in over the first second of the race and out over the next two.
  const float thresholds[5] = {-5950.0f, -6000.0f, -9000.0f, -9000.0f, -12000.0f};
  for (int32_t i = 0; i < 5; ++i) Store<float>(kCountdownThresholds[2 + i], thresholds[i]);
  Store<float>(kCountdownEnd, 6000.0f);
  Store<float>(kCountdownFraction, 1.0f / float(kSecondUnits));
  // Pixels a sprite slides while it comes in (down into place) and goes out.
  Store<float>(kCountdownInOffset, -48.0f);
  Store<float>(kCountdownOutOffset, 48.0f);
}

void WriteCountdownLeaveThreshold() { Store<float>(kCountdownThresholds[0], -2950.0f); }
void WriteCountdownHideThreshold() { Store<float>(kCountdownThresholds[1], -3000.0f); }

}  // namespace game
