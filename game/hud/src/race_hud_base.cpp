/*
 * Builds and frees the state the race HUDs share, and runs the clock behind their pulses and
 * fade-in. UpdateHudClock turns race time into ticks, and a tick count divided by kRaceClockStep
 * gives frames. UpdateHudFadeIn measures its progress from the tick StartHudFadeIn stored, so the
 * clock should be updated first in a frame.
 */
#include "game/hud/race_hud_base.h"

#include <cmath>
#include <cstring>

#include "console/heap.h"
#include "game/math/math.h"
#include "game/math/math_data.h"
#include "game/race_modes/race_state.h"
#include "game/screen_elements/screen_layout.h"
#include "game/support/float_words.h"

namespace game {

namespace {

// The single-precision pi of the pulse wrap.
constexpr uint32_t kPiBits = 0x40490FDB;

// Adding pi with the sign of x before truncating finds the nearest whole turn, which is then
// subtracted. With a period of 2 pi, x = 4 gives 7.14 / 6.28 = 1.14, so one turn comes off and
// -2.28 is left.
float WrapPulseAngle(float x) {
  float pi;
  std::memcpy(&pi, &kPiBits, sizeof pi);
  const float shifted = x + std::copysign(pi, x);
  const float turns = shifted * Load<float>(kAngleInversePeriod);
  const int32_t n = TruncateToWord(turns);
  return std::fmaf(-float(n), Load<float>(kAnglePeriod), x);
}

// sin of the wrapped angle (SinSeries, the HUD's SinCosFromAngle) x the
// amplitude + the offset, one fused step.
float Pulse(int32_t frames, int32_t period, uint32_t step) {
  const float x = float(frames % period) * Load<float>(step);
  return std::fmaf(SinSeries(WrapPulseAngle(x)), Load<float>(kHudPulseAmplitude), Load<float>(kHudPulseOffset));
}

void SetElementAlpha(uint32_t element, float alpha) {
  auto e = Element(element);
  const uint32_t entries = e->entries;
  const int32_t count = e->entryCount;
  if (entries == 0) return;
  for (int32_t i = 0; i < count; ++i) ElementEntry(element, i)->alpha = alpha;
}

}  // namespace

uint32_t ConstructRaceHudBase(uint32_t hud) {
  auto h = Hud(hud);
  h->classTable = kRaceHudBaseClassTable;
  // The info panel's state is carried across the clear, so it keeps what the block held before.
  const uint32_t panel_state = h->infoPanelState;
  // Starts at 4 to spare the class table word just written and stops before word360; fields beyond
  // that are set one by one.
  std::memset(GuestToHost(hud + 4), 0, offsetof(RaceHudBase, word360) - 4);
  h->infoPanelState = panel_state;
  h->infoTextFade = Load<float>(kImageZero);
  h->raceMenu = 0;
  h->markerLatch = 0;
  h->raceRecordCopy = 0;
  h->lastLapRow = 0;
  h->courseRecord = 0;
  // The release frees the main texture list: a release before any reset
  // must find it empty, not whatever the block held.
  h->mainTextures = 0;
  return hud;
}

// Pointers are zeroed after the delete, so a second release does not free them twice.
void ReleaseRaceHudBase(uint32_t hud) {
  const uint32_t main = HudMainElement(hud);
  ReleaseElementBuffers(main);
  ReleaseElementEntries(main);
  auto h = Hud(hud);
  if (const uint32_t sprites = h->mainSprites; sprites != 0) {
    console::OperatorDelete(sprites);
    h->mainSprites = 0;
  }
  if (const uint32_t textures = h->mainTextures; textures != 0) {
    console::OperatorDelete(textures);
    h->mainTextures = 0;
  }
}

// Starting from the present race clock keeps the first update from adding all the time already
// raced.
void ResetHudClock(uint32_t clock) {
  auto c = GuestRef<HudClock>(clock);
  c->pulse90 = Load<float>(kImageZero);
  c->pulse60 = Load<float>(kImageZero);
  c->ticks = 0;
  c->pulseTicks = 0;
  c->lastRaceClock = 0;
  const uint32_t state = Load<uint32_t>(RaceStateHudPointer());
  if (state != 0 && RaceStateAt(state).raceClock > 0) c->lastRaceClock = RaceStateAt(state).raceClock;
}

// Until the race clock is above 0 the ticks advance by one fixed step per call; after that they
// follow the clock's change. If it stands still, the delta is 0 and the pulses hold. The sums are
// done unsigned so that overflow wraps.
void UpdateHudClock(uint32_t clock) {
  auto c = GuestRef<HudClock>(clock);
  int32_t delta = kRaceClockStep;
  const uint32_t state = Load<uint32_t>(RaceStateHudPointer());
  if (state != 0 && RaceStateAt(state).raceClock > 0) {
    const int32_t now = RaceStateAt(state).raceClock;
    delta = int32_t(uint32_t(now) - uint32_t(int32_t(c->lastRaceClock)));
    c->lastRaceClock = now;
  }
  c->ticks = int32_t(uint32_t(int32_t(c->ticks)) + uint32_t(delta));
  c->pulseTicks = int32_t(uint32_t(int32_t(c->pulseTicks)) + uint32_t(delta));
  const int32_t frames = c->pulseTicks / kRaceClockStep;
  c->pulse90 = Pulse(frames, 90, kPulse90Step);
  c->pulse60 = Pulse(frames, 60, kPulse60Step);
}

void StartHudFadeIn(uint32_t hud) {
  auto h = Hud(hud);
  h->fadeStart = h->clock.ticks;
  h->fadeDone = 0;
}

void UpdateHudFadeIn(uint32_t hud) {
  auto h = Hud(hud);
  if (h->fadeDone != 0) return;
  // Whole frames since the start: at 0 the HUD is fully transparent, and alpha then grows by a
  // fixed step per frame.
  const int32_t t = int32_t(uint32_t(int32_t(h->clock.ticks)) - uint32_t(int32_t(h->fadeStart))) / kRaceClockStep;
  float alpha = float(t) * Load<float>(kHudFadeInStep);
  if (t >= kHudFadeInFrames) {
    // The last frame writes exactly one, and later calls return early, leaving the alphas to other
    // code.
    h->fadeDone = 1;
    alpha = Load<float>(kImageOne);
  }
  SetElementAlpha(HudMainElement(hud), alpha);
  if (const uint32_t gauge = h->gaugeLayout; gauge != 0) SetElementAlpha(gauge, alpha);
  if (const uint32_t status = h->statusElement; status != 0) SetElementAlpha(status, alpha);
}

}  // namespace game
