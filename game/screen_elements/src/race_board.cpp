/*
 * Keeps the state of seventeen race board slots and shows one slot at a time through the positions
 * of a screen element. AttachRaceBoard binds the element and clears the per-slot state.
 * UpdateRaceBoardSlot takes new values and advances the flash and mark angles without drawing;
 * ShowRaceBoardSlot turns that state into bars, rows, alpha and transforms. ShowRaceBoardBadge is
 * a second view that takes just the level from the slot. Angles move by fixed amounts per call, so
 * the animation speed follows the call rate.
 */
#include <cmath>
#include <cstring>

#include <spdlog/spdlog.h>

#include "console/crt.h"
#include "console/random.h"
#include "game/data_tables/language.h"
#include "game/draw2d/sprite_draw.h"
#include "game/screen_elements/hud_widgets.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "widgets_internal.h"

namespace game {

namespace {

using namespace widgets;

GuestRef<RaceBoard> Board(uint32_t board) { return GuestRef<RaceBoard>(board); }

// A slot outside 0 to 16 would read and write past the record.
bool IsBoardSlot(int32_t slot) {
  if (slot >= 0 && slot < kBoardSlots) return true;
  static OnceFlag said;
  if (said.First()) {
    if (auto* log = CoreLogger()) log->warn("[widgets] race board slot {} outside 0 to 16: nothing changed", slot);
  }
  return false;
}

// Adds in the same order as UpdateRaceBoardSlot, so both get the same rounded sum.
float SlotTotal(const GuestRef<RaceBoard>& b, int32_t k) {
  return (float(b->values[k][0]) + float(b->values[k][1])) + float(b->values[k][2]);
}

// Every position back to its base corner 0 moved by dy.
void MoveAllToBase(uint32_t board, float dy) {
  const uint32_t element = ElementOf(board);
  for (int32_t p = 0; p < kBoardPositions; ++p) MoveToBase(element, WidgetEntry(board, p), dy);
}

// The shake of level n: j := (rand() mod 3n) - 2n, from -2n to n - 1. A level
// of 0 or less shakes nothing (there is nothing to divide by).
float ShakeOffset(int32_t n) {
  if (n <= 0) return 0.0f;
  // Widened to 64 bits before the multiply, so a large level cannot overflow. Level 2 gives a span
  // of 6 and offsets from -4 to 1.
  const int64_t span = 3 * int64_t(n);
  return float(int64_t(console::rand()) % span - 2 * int64_t(n));
}

// At angle 0 the sine is 0, so the result is the offset alone.
float Pulse(int32_t angle) {
  const float s = console::sinf(float(angle) * Load<float>(kBoardAngleScale));
  return std::fmaf(s, Load<float>(kBoardPulseGain), Load<float>(kBoardPulseOffset));
}

}  // namespace

int32_t AttachRaceBoard(uint32_t board, uint32_t element, uint32_t tracking_off) {
  auto b = Board(board);
  b->element = element;
  // The element is stored before this call, and the row and visibility changes come after it
  // because they work on the bound positions.
  CallGuest(VirtualRoutine(board, kWidgetBindSlot), board, element);
  b->trackingOff = tracking_off;
  SetPositionRow(board, 0, kRaceBoardRows, kBoardStatusMarkRow);
  for (int32_t p = 1; p <= 3; ++p) SetPositionRow(board, p, kRaceBoardRows, kBoardBarRow);
  for (int32_t i = 0; i < 4; ++i) SetPositionRow(board, 4 + i, kRaceBoardRows, kBoardLevelMarkRow + i);
  SetPositionRow(board, 9, kRaceBoardRows,
                 GetGameLanguage() == kGameLanguageEnglish ? kBoardEnglishLabelRow : kBoardOtherLabelRow);
  for (int32_t p : {1, 3, 8, 10}) SetPositionVisible(board, p, 0);
  WriteAlpha(element, WidgetEntry(board, 0), LowConstant());
  // Every per-slot field from mode to was active, and the shown mark angles.
  std::memset(GuestToHost(board + offsetof(RaceBoard, mode)), 0, offsetof(RaceBoard, unused1282) - offsetof(RaceBoard, mode));
  return 0;
}

void UpdateRaceBoardSlot(uint32_t board, int32_t slot, int32_t mode, int32_t level, float p0, float p1, float p2,
                         float p3) {
  if (!IsBoardSlot(slot)) return;
  auto b = Board(board);
  const int32_t k = slot;
  b->mode[k] = mode;
  b->level[k] = level;
  b->values[k][0] = p0;
  b->values[k][1] = p1;
  b->values[k][2] = p2;
  b->values[k][3] = p3;
  const float s = (p0 + p1) + p2;
  const float low = LowConstant();
  // Active needs tracking on and a fourth value above low; modes 1 and 2 cancel it just below.
  uint8_t active = b->trackingOff == 0 && p3 > low ? 1 : 0;
  b->active[k] = active;
  if (mode == 1 || mode == 2) {
    active = 0;
    b->active[k] = 0;
    b->leastTotal[k] = low;
  } else if (active != 0) {
    const float t = p3 + s;
    // The first active update takes t whatever was stored; later ones keep the lowest. A sum of
    // 1.5 with p3 at 0.75 stores 2.25, and a following p3 of 0.5 lowers that to 2.0.
    if (b->wasActive[k] == 0 || t < float(b->leastTotal[k])) b->leastTotal[k] = t;
  } else if (float(b->leastTotal[k]) >= s) {
    // Once inactive, the stored total stays while the sum lies above it and is dropped when the
    // sum is at or below it: 2.0 survives a sum of 2.5 but not one of 1.9.
    b->leastTotal[k] = low;
  }
  // The word itself, as it came.
  std::memcpy(GuestToHost(board + offsetof(RaceBoard, previous) + 16 * uint32_t(k) + 12),
              GuestToHost(board + offsetof(RaceBoard, values) + 16 * uint32_t(k) + 12), 4);
  // Written only now, because the least total above needs the state of the update before.
  b->wasActive[k] = active;

  // The flash.
  const float step = Load<float>(kBoardMarkStep);
  if (mode == 1 || mode == 2) {
    if (level >= 1 && level <= 3) {
      if (b->flashOn[k] == 0) {
        b->flashOn[k] = 1;
        b->flashAngle[k] = 0;
      } else {
        b->flashAngle[k] = b->flashAngle[k] + 10;
      }
    }
  } else if (s > step && active == 0) {
    b->flashOn[k] = 0;
  } else if (b->flashOn[k] == 0) {
    b->flashOn[k] = 1;
    b->flashAngle[k] = 0;
  } else {
    // An active slot pulses ten times as fast as an inactive one whose sum has not passed the
    // first step.
    b->flashAngle[k] = b->flashAngle[k] + (active != 0 ? 20 : 2);
  }
  // Read again after the changes above. While the flash is on, 180 stays and 200 wraps to 0. Once
  // it is off, a pulse already under way runs out by 10 a call (170, 180, 190, then 0) instead of
  // stopping midway.
  const int32_t angle = b->flashAngle[k];
  if (b->flashOn[k] == 1) {
    if (angle > 180) b->flashAngle[k] = 0;
  } else if (angle > 180) {
    b->flashAngle[k] = 0;
  } else if (angle > 0) {
    b->flashAngle[k] = angle + 10;
  }

  // The marks: each lights when the sum passes its threshold.
  const float before = (float(b->previous[k][2]) + float(b->previous[k][1])) + float(b->previous[k][0]);
  const float now[3] = {p0, p1, p2};
  for (int32_t i = 0; i < 3; ++i) {
    const float threshold = float(i + 1) * step;
    if (before < threshold && threshold <= s) {
      b->markFlags[k][i] = 1;
      b->markAngles[k][i] = 0;
    }
    if (b->markFlags[k][i] == 1) {
      if (b->markAngles[k][i] >= 180) {
        b->markFlags[k][i] = 0;
        b->markAngles[k][i] = 0;
      } else {
        // A mark lit in this call moves to 20 at once; it reaches 180 on the ninth call and is
        // cleared on the tenth.
        b->markAngles[k][i] = b->markAngles[k][i] + 20;
      }
    }
    b->previous[k][i] = now[i];
  }
}

void ShowRaceBoardSlot(uint32_t board, int32_t slot) {
  if (!IsBoardSlot(slot)) return;
  auto b = Board(board);
  const int32_t k = slot;
  const uint32_t element = ElementOf(board);
  const float low = LowConstant(), high = HighConstant();
  const float bar_scale = Load<float>(kBoardBarScale);
  const float s = SlotTotal(b, k);
  SetWidgetBarFill(board, 2, 0, s * bar_scale);
  const float least = b->leastTotal[k];
  if (least > low) {
    SetPositionVisible(board, 1, 1);
    SetWidgetBarFill(board, 1, 1, least * bar_scale);
  } else {
    SetPositionVisible(board, 1, 0);
  }
  const int32_t mode = b->mode[k];
  if (mode == 1 || mode == 2) {
    const int32_t level = b->level[k];
    if (level >= 1 && level <= 3) {
      SetPositionVisible(board, 3, 1);
      const float p0 = b->values[k][0], p1 = b->values[k][1];
      // The level picks how many of the three values this bar covers: with 0.5, 0.7 and 0.4, level
      // 2 gives 1.2 before scaling.
      const float part = level == 1 ? p0 : level == 2 ? p0 + p1 : s;
      SetWidgetBarFill(board, 3, level + 1, part * bar_scale);
      SetPositionRow(board, 0, kRaceBoardRows, kBoardStatusMarkRow + level - 1);
    }
    // A level above 3 still shakes the board, although it leaves the bar at position 3 and the
    // status row as they were.
    MoveAllToBase(board, ShakeOffset(level));
  } else {
    SetPositionVisible(board, 3, 0);
    if (b->flashOn[k] == 1) {
      const float step = Load<float>(kBoardMarkStep), second = Load<float>(kBoardSecondLimit);
      const float third = Load<float>(kBoardThirdLimit);
      // With limits of 1, 2 and 3, a sum of 1.5 gives row 0 and 2.5 gives row 1, while 0.5 and
      // exactly 3 both give row 2. Above the third limit it stays -1 and the row is not changed
      // here.
      int32_t row = -1;
      if (step <= s && s < second) {
        row = 0;
      } else if (second <= s && s < third) {
        row = 1;
      } else if (s <= third) {
        row = 2;
      }
      if (row >= 0) SetPositionRow(board, 0, kRaceBoardRows, kBoardStatusMarkRow + row);
    }
    MoveAllToBase(board, 0.0f);
  }
  // Comes after the choices above so that the active row replaces them.
  if (b->active[k] != 0) SetPositionRow(board, 0, kRaceBoardRows, kBoardStatusMarkRow + 3);
  const int32_t flash = b->flashAngle[k];
  // The angle test keeps the pulse going after flashOn drops, until UpdateRaceBoardSlot has run
  // the angle back to 0.
  WriteAlpha(element, WidgetEntry(board, 0), b->flashOn[k] != 0 || flash > 0 ? Pulse(flash) : low);

  const float centre = Load<float>(kElementCentreFactor);
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t m = WidgetEntry(board, 5 + i);
    const int32_t t = b->markAngles[k][i];
    // The second test allows one more transform after the angle returns to 0, which brings the
    // scale back to high. The shown angles belong to the board, not the slot, so going from a slot
    // at 60 to one at 0 is caught as well.
    if ((t > 0 || t != b->shownMarkAngles[i]) && IsElementEntry(element, m) && Element(element)->baseQuads != 0) {
      auto base = ElementBaseQuad(element, m);
      const float x0 = base->x[0], y0 = base->y[0];
      // The centre comes from the base quad, so earlier moves do not add up in it. Corners at 10
      // and 30 with a factor of 0.5 would give 20.
      const float cx = std::fmaf(float(base->x[1]) - x0, centre, x0);
      const float cy = std::fmaf(float(base->y[3]) - y0, centre, y0);
      const float dy = y0 - float(ElementEntry(element, m)->y[0]);
      const float scale = std::fmaf(console::sinf(float(t) * Load<float>(kBoardAngleScale)),
                                    Load<float>(kBoardMarkGain), high);
      BuildScreenTransform(element, m, low, cx, cy + dy, scale, scale, cx, cy + dy);
    }
    b->shownMarkAngles[i] = t;
  }
}

void ShowRaceBoardBadge(uint32_t board, int32_t slot) {
  if (!IsBoardSlot(slot)) return;
  for (int32_t p = 0; p < kBoardPositions; ++p) SetPositionVisible(board, p, 0);
  const int32_t n = Board(board)->level[slot];
  if (n >= 1 && n <= 3) {
    for (int32_t p : {9, 10, 8}) SetPositionVisible(board, p, 1);
    SetPositionRow(board, 10, kRaceBoardRows, kBoardLevelMarkRow + n);
    // These rows run against the level: level 1 takes offset 2 and level 3 takes offset 0.
    SetPositionRow(board, 8, kRaceBoardRows, kBoardBadgeRow + 3 - n);
    MoveAllToBase(board, ShakeOffset(n));
    // The angle lives at one address shared by all boards, and each badge call moves it by 10. It
    // keeps 180, and 190 falls back to 0.
    int32_t angle = Load<int32_t>(kBadgeAngle) + 10;
    Store<int32_t>(kBadgeAngle, angle);
    if (angle > 180) {
      angle = 0;
      Store<int32_t>(kBadgeAngle, angle);
    }
    WriteAlpha(ElementOf(board), WidgetEntry(board, 8), Pulse(angle));
  } else {
    // Resetting here makes the next badge start its pulse at 10.
    Store<int32_t>(kBadgeAngle, 0);
    MoveAllToBase(board, 0.0f);
  }
}

}  // namespace game
