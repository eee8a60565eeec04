/*
 * Advances a layout's dial gauge and slide panel by one step per call, so speeds follow the call
 * rate. The dial state is shared by two independent updates: one reshapes the sector's fan and
 * fades the ticks from the value, the other pulses or fades the highlights. The slide panel is a
 * phase machine whose single counter serves first as slide countdown, then as pulse angle. Results
 * reach the sprites as entry alphas and as quad positions taken from the base quads; a layout
 * without the matching state block is left alone.
 */
#include <cmath>
#include <cstring>

#include "console/crt.h"
#include "game/screen_elements/screen_elements_data.h"
#include "game/screen_elements/screen_layout.h"
#include "game/support/float_words.h"

namespace game {

namespace {

constexpr int32_t kDialTicks = 11;
constexpr int32_t kDialHighlights = 3;
// A triggered tick glows from 90 degrees of sine down to 0.
constexpr int32_t kTickGlowStart = 90;
// Pulses run 0, 4, ..., 180 degrees of sine and start again.
constexpr int32_t kPulseStep = 4;
// One past 180, so the step at 180 degrees is still shown: 176 goes to 180, and 180 + 4 = 184
// restarts at 0.
constexpr int32_t kPulseWrap = 181;
constexpr int32_t kSlideSteps = 30;
// The slide panel's glow sprite.
constexpr int32_t kGlowEntry = 21;

bool PulseRequested(int32_t mode, int32_t count) { return (mode == 1 || mode == 2) && count > 0; }

// value := value x D, not below the low constant.
float Decayed(float value, float low) {
  if (!(value > low)) return value;
  const float next = value * Load<float>(kGlowDecay);
  // Clamping lands exactly on the low constant, which the highlight's equality test relies on to
  // end its fade.
  return next < low ? low : next;
}

void SetAlpha(uint32_t layout, int32_t index, float alpha) {
  if (IsElementEntry(layout, index)) ElementEntry(layout, index)->alpha = alpha;
}

// Moves a slide sprite to its base position shifted down by the offset.
void PlaceSlideSprite(uint32_t layout, int32_t index, float offset) {
  // Offsets are absolute, measured from the base quad, so repeated calls don't accumulate.
  if (!IsElementEntry(layout, index) || Element(layout)->baseQuads == 0) return;
  auto base = ElementBaseQuad(layout, index);
  MoveEntryQuadTo(layout, index, base->x[0], float(base->y[0]) + offset);
}

void PlaceSlidePanel(uint32_t layout, float first, float shared) {
  auto l = Layout(layout);
  auto b = GuestRef<SlidePanelState>(l->slideBlock);
  PlaceSlideSprite(layout, b->sprite1, first);
  PlaceSlideSprite(layout, b->sprite2, shared);
  if (l->groupF != 0) PlaceSlideSprite(layout, GuestRef<NamedEntry>(l->groupF)->first, shared);
  if (l->groupB != 0) PlaceSlideSprite(layout, GuestRef<NamedEntry>(l->groupB)->first, shared);
}

}  // namespace

void UpdateDialGauge(uint32_t layout, float value) {
  auto l = Layout(layout);
  const uint32_t block = l->dialBlock;
  // Without a map there is no angle: the dial stays as it is.
  if (block == 0 || l->mainMap == 0 || l->mainMapCount <= 0) return;
  auto d = GuestRef<DialGaugeState>(block);
  // Restores all six points and texel pairs first, because the previous call may have moved a
  // different point.
  std::memmove(GuestToHost(block + offsetof(DialGaugeState, x)), GuestToHost(block + offsetof(DialGaugeState, baseX)),
               4 * 24);
  uint32_t chosen = 0;
  float output = MapGaugeValue(l->mainMap, l->mainMapCount, value, GaugeRule::kWidth, &chosen);
  auto record = GuestRef<GaugeMapRecord>(l->mainMap + uint32_t(sizeof(GaugeMapRecord)) * chosen);
  if (output < float(record->y0)) output = record->y0;
  if (output > float(record->y1)) output = record->y1;
  const float factor = Load<float>(kAngleFactor);
  const float angle = output * factor;
  const float c = console::cosf(angle), s = console::sinf(angle);
  const float low = Load<float>(kElementLowConstant);
  float bounds[4];
  for (uint32_t q = 0; q < 4; ++q) bounds[q] = Load<float>(kDialSectorBounds + 4 * q);
  int32_t n = 4;
  bool tip = true;
  if (angle >= low && angle <= bounds[0]) {
    n = 1;
  } else if (angle <= bounds[1]) {
    n = 2;
  } else if (angle <= bounds[2]) {
    n = 3;
  } else if (angle > bounds[3]) {
    tip = false;
  }
  if (tip) {
    // A fan of n triangles uses points 0 to n + 1, so the tip is its last point: n = 3 moves point
    // 4, and n = 4 moves point 5, the end of the arrays. Past the last bound all four triangles
    // keep their base points.
    const int32_t p = n + 1;
    const float rx = d->radiusX, ry = d->radiusY;
    d->x[p] = std::fmaf(-rx, c, d->baseX[0]);
    d->y[p] = std::fmaf(-ry, s, d->baseY[0]);
    d->u[p] = TruncateToWord(std::fmaf(-rx, c, float(int32_t(d->baseU[0]))));
    d->v[p] = TruncateToWord(std::fmaf(-ry, s, float(int32_t(d->baseV[0]))));
  }
  d->triangles = n;
  const float spacing = Load<float>(kDialTickSpacing), previous = d->previousValue;
  for (int32_t k = 0; k < kDialTicks; ++k) {
    const float t = float(k) * spacing;
    int32_t counter = d->tickGlow[k];
    // Only a falling value triggers ticks. Going from 3.5 to 2 spacings lights ticks 3 and 2;
    // staying at 2 then lets both fade, since previous is no longer above tick 2.
    if (previous > t && t >= value) {
      counter = kTickGlowStart;
    } else if (counter != 0) {
      counter = counter < 0 ? 0 : counter - 1;
    }
    d->tickGlow[k] = counter;
    SetAlpha(layout, d->tickEntry + k, console::sinf(float(counter) * factor));
  }
  d->previousValue = value;
}

void UpdateDialHighlight(uint32_t layout, int32_t mode, int32_t count) {
  const uint32_t block = Layout(layout)->dialBlock;
  if (block == 0) return;
  auto d = GuestRef<DialGaugeState>(block);
  const float low = Load<float>(kElementLowConstant);
  if (PulseRequested(mode, count)) {
    const int32_t counter = d->pulseCounter;
    d->pulseValue = console::sinf(float(counter) * Load<float>(kAngleFactor));
    d->pulseCounter = counter + kPulseStep >= kPulseWrap ? 0 : counter + kPulseStep;
    d->highlightsLit = count;
  } else {
    d->pulseValue = Decayed(d->pulseValue, low);
    // The lit count survives until the fade ends, so the same highlights dim together.
    if (float(d->pulseValue) == low) d->highlightsLit = 0;
    d->pulseCounter = 0;
  }
  const int32_t lit = d->highlightsLit;
  const float pulse = d->pulseValue;
  for (int32_t k = 0; k < kDialHighlights; ++k) SetAlpha(layout, d->highlightEntry + k, k < lit ? pulse : low);
}

void UpdateSlidePanel(uint32_t layout, int32_t mode, int32_t value) {
  auto l = Layout(layout);
  const uint32_t block = l->slideBlock;
  if (block == 0) return;
  auto b = GuestRef<SlidePanelState>(block);
  const float low = Load<float>(kElementLowConstant), high = Load<float>(kElementHighConstant);
  const float shared = Load<float>(kSlideShared);
  switch (int32_t(b->phase)) {
    case 0:
      if (PulseRequested(mode, value)) {
        b->counter = kSlideSteps;
        b->phase = 1;
      }
      break;
    case 1: {
      // The reciprocal makes the slide accelerate: the offset is 1/30 of the distance at counter
      // 30, half at 2 and all of it at 1. The phase ends when the counter reaches 0, so the
      // divisor stays non-zero and the pulse starts from angle 0.
      const float r = high / float(int32_t(b->counter));
      PlaceSlidePanel(layout, Load<float>(kSlideOut1) * r, shared * r);
      const int32_t counter = b->counter - 1;
      b->counter = counter > 0 ? counter : 0;
      if (counter <= 0) b->phase = 2;
      break;
    }
    case 2:
      if (mode == 3 || value == 0) {
        b->counter = kSlideSteps;
        b->phase = 3;
      } else {
        const int32_t counter = b->counter;
        b->glow = console::sinf(float(counter) * Load<float>(kAngleFactor));
        b->counter = counter + kPulseStep >= kPulseWrap ? 0 : counter + kPulseStep;
      }
      break;
    case 3: {
      b->glow = Decayed(b->glow, low);
      const float back = Load<float>(kSlideBack1);
      const float r = high / float(int32_t(b->counter));
      // Both offsets scale with 1 - r, from 29/30 at counter 30 to 0 at counter 1, which leaves
      // the sprites on their base positions.
      PlaceSlidePanel(layout, std::fmaf(back, r, -back), std::fmaf(-shared, r, shared));
      b->counter = b->counter - 1;
      if (!(b->counter > 0)) b->phase = 4;
      break;
    }
    // Phase 4 lasts one call, so a new request is seen on the call after it.
    default:
      b->phase = 0;
      b->glow = low;
      break;
  }
  if (l->head.entryCount > kGlowEntry) SetAlpha(layout, kGlowEntry, b->glow);
}

}  // namespace game
