/*
 * Moves the sprites of a screen layout to show a value: needles turn, slides shift and bars light
 * up part of a run of entries. ApplyElementValue and ApplyElementState call whichever handler
 * address the layout holds. The needle and slide handlers send the value through MapGaugeValue, a
 * piecewise linear map, and apply the result to the needles of one set; the bar handler works from
 * threshold records instead. Positions are taken from the base quads, so an update does not build
 * on the one before it. RegisterScreenLayoutRoutines makes the routines callable by address.
 */
#include <cmath>
#include <cstring>

#include "game/draw2d/sprite_draw.h"
#include "game/screen_elements/screen_elements_data.h"
#include "game/screen_elements/screen_layout.h"
#include "game/support/float_words.h"

namespace game {

namespace {

// No range check: MapGaugeValue keeps i at or below n - 1, and its callers make sure that the map
// has at least one record.
GuestRef<GaugeMapRecord> MapRecord(uint32_t map, uint32_t i) {
  return GuestRef<GaugeMapRecord>(map + uint32_t(sizeof(GaugeMapRecord)) * i);
}

// The caller must have checked that the needle table exists and that k is below needleCount.
GuestRef<NeedleRecord> Needle(uint32_t layout, int32_t k) {
  return GuestRef<NeedleRecord>(Layout(layout)->needles + uint32_t(sizeof(NeedleRecord)) * uint32_t(k));
}

// A needle of the set whose sprite can be moved from its base quad.
bool MovableNeedle(uint32_t layout, int32_t k, uint8_t set) {
  auto n = Needle(layout, k);
  return n->set == set && IsElementEntry(layout, n->entry) && Layout(layout)->head.baseQuads != 0;
}

// Turns every needle of the set about its pivot by the angle.
void TurnNeedles(uint32_t layout, uint8_t set, float angle) {
  // Needle() adds to the table's address without testing it, so a missing table has to end here.
  if (Layout(layout)->needles == 0) return;
  const float high = Load<float>(kElementHighConstant);
  const int32_t count = Layout(layout)->needleCount;
  for (int32_t k = 0; k < count; ++k) {
    if (!MovableNeedle(layout, k, set)) continue;
    auto n = Needle(layout, k);
    const int32_t i = n->entry;
    auto base = ElementBaseQuad(layout, i);
    // The pivot is an offset from corner 0 of the base quad, so it stays put however far the
    // needle has turned. A corner at (200, 100) with dx 10 and dy 40 gives the pivot (210, 140).
    const float px = float(base->x[0]) + float(n->dx), py = float(base->y[0]) + float(n->dy);
    BuildScreenTransform(layout, i, angle, px, py, high, high, px, py);
  }
}

constexpr uint8_t kValueNeedles = 0;
constexpr uint8_t kSecondNeedles = 1;

}  // namespace

uint32_t InitScreenLayout(uint32_t layout) {
  uint8_t* p = GuestToHost(layout);
  // All but the mode, texture table, texture ids and their count (52 to 67).
  std::memset(p, 0, offsetof(ScreenLayout, mode));
  // CreateScreenLayoutFromData writes the skipped fields itself. The rest becomes zero, which the
  // other routines read as no table, no group or no handler.
  std::memset(p + offsetof(ScreenLayout, groupA), 0, sizeof(ScreenLayout) - offsetof(ScreenLayout, groupA));
  return layout;
}

void ApplyElementState(uint32_t layout, int32_t a, int32_t b) {
  // A handler word of 0 means that the layout's kind does not react to state changes, and the call
  // is dropped.
  const uint32_t handler = Layout(layout)->stateHandler;
  if (handler != 0) CallGuest(handler, layout, a, b);
}

void ApplyElementValue(uint32_t layout, float value) {
  const uint32_t handler = Layout(layout)->valueHandler;
  if (handler != 0) CallGuest(handler, layout, value);
}

// Picks a record by the rule, then returns the point at v on the line through its ends (x0, y0)
// and (x1, y1). The map needs at least one record, and the chosen one needs x1 different from x0
// because their difference is a divisor. The index is handed back only if chosen is not null.
float MapGaugeValue(uint32_t map, int32_t n, float v, GaugeRule rule, uint32_t* chosen) {
  uint32_t i = 0;
  float acc = 0.0f;
  // The last record is never tested: it is the fallback when no earlier one stops the walk, so a v
  // beyond the map is extrapolated from it.
  while (int32_t(i) < n - 1) {
    auto r = MapRecord(map, i);
    const float x0 = r->x0, x1 = r->x1;
    bool stop = false;
    switch (rule) {
      case GaugeRule::kCumulative:
        // Compares v with the summed widths so far. With records 0 to 10, 10 to 30 and 30 to 60
        // and v = 15, the sum 10 does not stop the walk but 30 does, which picks the second
        // record.
        acc = acc + (x1 - x0);
        stop = acc > v;
        break;
      case GaugeRule::kWidth:
        // Looks at this record's own width and ignores where the record lies: v = 15 passes a
        // width of 10 and stops at a width of 20.
        stop = (x1 - x0) > v;
        break;
      case GaugeRule::kUpperBound:
        stop = x1 > v;
        break;
    }
    if (stop) break;
    ++i;
  }
  if (chosen != nullptr) *chosen = i;
  auto r = MapRecord(map, i);
  const float x0 = r->x0, y0 = r->y0;
  const float ratio = Load<float>(kElementHighConstant) / (float(r->x1) - x0);
  const float slope = ratio * (float(r->y1) - y0);
  return std::fmaf(slope, v - x0, y0);
}

void UpdateNeedleGauge(uint32_t layout, float value) {
  auto l = Layout(layout);
  // Without a map there is no angle to read.
  if (l->mainMap == 0 || l->mainMapCount <= 0) return;
  // The cumulative rule picks the record; the angle factor then scales the map's output into the
  // angle for the transform.
  const float output = MapGaugeValue(l->mainMap, l->mainMapCount, value, GaugeRule::kCumulative);
  TurnNeedles(layout, kValueNeedles, output * Load<float>(kAngleFactor));
}

void TransformElementSprites(uint32_t layout, float value) {
  auto l = Layout(layout);
  // The kind row's secondNeedle byte has to be set as well; a map alone does not turn the second
  // set.
  if (l->secondNeedle == 0 || l->secondMap == 0 || l->secondMapCount <= 0) return;
  const float output = MapGaugeValue(l->secondMap, l->secondMapCount, value, GaugeRule::kUpperBound);
  TurnNeedles(layout, kSecondNeedles, output * Load<float>(kAngleFactor));
}

void UpdateBarGauge(uint32_t layout, float value) {
  auto l = Layout(layout);
  // InitLayoutKind1 hides the other group of this pair, so the two mode tests have to stay
  // opposite.
  const uint32_t group = l->mode == 1 ? uint32_t(l->groupJ) : uint32_t(l->groupH);
  if (group == 0) return;
  int32_t full = 0, part = 0;
  float previous = 0.0f;
  const int32_t steps = l->barSteps != 0 ? int32_t(l->barStepCount) : 0;
  for (int32_t i = 0; i < steps; ++i) {
    auto s = GuestRef<BarStepRecord>(l->barSteps + uint32_t(sizeof(BarStepRecord)) * uint32_t(i));
    const float threshold = s->threshold, step = s->step;
    // The first threshold at or above the value ends the walk, so the records must stand in rising
    // order. With records (threshold 10, step 2) and (30, 4), the value 18 passes the first with
    // full = 5, then adds part = (18 - 10) / 4 = 2, and 7 entries light up. A value above the last
    // threshold adds no part.
    if (threshold >= value) {
      part = TruncateToWord((value - previous) / step);
      break;
    }
    previous = threshold;
    full = TruncateToWord(threshold / step);
  }
  auto g = GuestRef<NamedEntry>(group);
  const int32_t first = g->first, count = g->count;
  // In 64 bits: two large counts must not wrap into a small one.
  int64_t lit = int64_t(full) + int64_t(part);
  if (lit > count) lit = count;
  // Entries from lit onwards are switched off in the same pass, so a falling value needs no
  // separate clearing. A lit of 0 or less hides the whole run.
  ForEachEntryOfRun(layout, first, count, [&](int32_t i, int32_t j) { ElementEntry(layout, i)->visible = j < lit ? 1 : 0; });
}

void UpdateSlideGauge(uint32_t layout, float value) {
  auto l = Layout(layout);
  if (l->mainMap == 0 || l->mainMapCount <= 0) return;
  const float offset = MapGaugeValue(l->mainMap, l->mainMapCount, value, GaugeRule::kWidth);
  const int32_t count = l->needles != 0 ? int32_t(l->needleCount) : 0;
  for (int32_t k = 0; k < count; ++k) {
    if (!MovableNeedle(layout, k, kValueNeedles)) continue;
    const int32_t i = Needle(layout, k)->entry;
    auto base = ElementBaseQuad(layout, i);
    // The offset is added to the base x and not the current one, so repeated calls with one value
    // leave the sprite in the same place. The y stays at the base.
    MoveEntryQuadTo(layout, i, float(base->x[0]) + offset, base->y[0]);
  }
}

// CallGuest reaches a handler by its address, so any routine that SetHandlers stores needs an
// entry here too.
void RegisterScreenLayoutRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kInitScreenLayoutAddress, &rex::GuestAdapter<&InitScreenLayout>);
  builder.Add(kCreateScreenLayoutFromDataAddress, &rex::GuestAdapter<&CreateScreenLayoutFromData>);
  builder.Add(kDestroyScreenLayoutAddress, &rex::GuestAdapter<&DestroyScreenLayout>);
  builder.Add(kDestroyScreenLayoutAndDataAddress, &rex::GuestAdapter<&DestroyScreenLayoutAndData>);
  builder.Add(kApplyElementStateAddress, &rex::GuestAdapter<&ApplyElementState>);
  builder.Add(kApplyElementValueAddress, &rex::GuestAdapter<&ApplyElementValue>);
  builder.Add(kSetElementNumberAddress, &rex::GuestAdapter<&SetElementNumber>);
  builder.Add(kSelectElementDigitAddress, &rex::GuestAdapter<&SelectElementDigit>);
  builder.Add(kSetFlagEntryVisibleAddress, &rex::GuestAdapter<&SetFlagEntryVisible>);
  builder.Add(kApplyElementColoursAddress, &rex::GuestAdapter<&ApplyElementColours>);
  builder.Add(kSetOptionalEntryRectAAddress, &rex::GuestAdapter<&SetOptionalEntryRectA>);
  builder.Add(kSetOptionalEntryRectBAddress, &rex::GuestAdapter<&SetOptionalEntryRectB>);
  builder.Add(kTransformElementSpritesAddress, &rex::GuestAdapter<&TransformElementSprites>);
  builder.Add(rex::HostRoutineAddress<&SetValueAndUpdate>(), &rex::GuestAdapter<&SetValueAndUpdate>);
  // The kinds' handlers, reached through the layout's handler words.
  builder.Add(rex::HostRoutineAddress<&UpdateNeedleGauge>(), &rex::GuestAdapter<&UpdateNeedleGauge>);
  builder.Add(rex::HostRoutineAddress<&UpdateBarGauge>(), &rex::GuestAdapter<&UpdateBarGauge>);
  builder.Add(rex::HostRoutineAddress<&UpdateSlideGauge>(), &rex::GuestAdapter<&UpdateSlideGauge>);
  builder.Add(rex::HostRoutineAddress<&UpdateDialGauge>(), &rex::GuestAdapter<&UpdateDialGauge>);
  builder.Add(rex::HostRoutineAddress<&UpdateDialHighlight>(), &rex::GuestAdapter<&UpdateDialHighlight>);
  builder.Add(rex::HostRoutineAddress<&UpdateSlidePanel>(), &rex::GuestAdapter<&UpdateSlidePanel>);
}

}  // namespace game
