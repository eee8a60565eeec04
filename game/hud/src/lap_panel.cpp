/*
 * Runs the lap panel's timing texts, slides and fades on a record kept in guest memory and passed
 * around by its address. Once the change flags say that the shown timing point has been left, its
 * times are copied into the record and formatted into the text slots, and a state number takes the
 * panel through appearing, holding and leaving. UpdateLapPanelSplit fades the split layout; the
 * single layout needs ResetLapPanelRows first, then SlideLapPanel and StepLapPanelRow on each
 * update. DrawLapPanel only reads the result. The Write functions store texts, numbers and frame
 * tables that the other code loads by address.
 */
#include "game/hud/lap_panel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include <spdlog/spdlog.h>

#include "console/format.h"
#include "game/support/log.h"
#include "game/audio_control/cue_slots.h"
#include "game/draw2d/font_system.h"
#include "game/math/math_data.h"
#include "game/screen_elements/hud_widgets.h"
#include "game/support/stack_frame.h"
#include "hud_internal.h"
#include "lap_panel_internal.h"
#include "rex/memory.h"

namespace game {

namespace {

// Nine characters and a terminator: 99:59.999, the longest time that is not negative, just fits.
constexpr int32_t kTimeSlotBytes = 10;
constexpr int32_t kDeltaSlotBytes = 12;
// Format texts are read up to this many bytes.
constexpr std::size_t kFormatTextLimit = 64;

struct Parts {
  int32_t minutes, seconds, thousandths;
};

// Signed truncating divisions, the minutes modulo 100.
Parts Split(int64_t t) {
  // A unit is a third of a thousandth of a second, so 3000 make a second and 180000 a minute. For
  // t = 200000 this gives 1 minute, 66 - 60 = 6 seconds and 66666 - 66000 = 666 thousandths. A
  // negative t gives parts that are zero or negative, so a caller that adds its own sign passes
  // the magnitude.
  return {int32_t(t / 180000 - 100 * (t / 18000000)), int32_t(t / 3000 - 60 * (t / 180000)),
          int32_t(t / 3 - 1000 * (t / 3000))};
}

// The formatted text, cut to the slot and terminated.
int32_t WriteSlot(uint32_t slot_address, int32_t slot_bytes, const std::string& text) {
  // One byte is kept back for the terminator: 12 characters meant for a 10 byte slot are cut to 9.
  // The returned length does not count the terminator.
  const std::size_t n = std::min<std::size_t>(text.size(), std::size_t(slot_bytes - 1));
  std::memcpy(GuestToHost(slot_address), text.data(), n);
  Store<uint8_t>(slot_address + uint32_t(n), 0);
  return int32_t(n);
}

std::string GuestText(uint32_t address) { return rex::ReadGuestString(address, kFormatTextLimit); }

float PanelFloat(uint32_t address) { return Load<float>(address); }

// The split panel's two lap line items (0 when one was not made).
uint32_t SplitController(uint32_t record, int32_t i) {
  // In the split layout the record's item is the address of the HUD's lapLines array, as
  // CreateLapPanel sets it, so this does not work on a record that holds a lap table.
  return Load<uint32_t>(Panel(record)->item + 4 * uint32_t(i));
}

// Draw flags of the texts: the single layout's and the split layout's.
constexpr uint32_t kSingleTextFlags = 34;
constexpr uint32_t kSplitTextFlags = 35;

// DrawTextSlotVector is the text system's DrawTextStringScaled: both scales
// the image's one half, no fixed advance, face 0.
void DrawPanelText(uint32_t font, float x, float y, float red, float green, float blue, float alpha, uint32_t flags,
                   uint32_t text) {
  const float scale = PanelFloat(kImageOneHalf);
  CallGuest(kDrawTextStringScaledAddress, font, x, y, scale, scale, red, green, blue, alpha, int32_t(0), flags,
            int32_t(0), text);
}

}  // namespace

namespace lap_panel {

bool PlayersView(uint32_t state) { return RaceStateAt(state).presetRun == 0; }
bool SplitView(uint32_t state) {
  return RaceStateAt(state).header.raceKind == kSplitViewRaceMode && PlayersView(state);
}

bool RaceTiming(uint32_t& state, uint32_t& buffer) {
  state = hud::HudRaceState();
  buffer = state != 0 ? uint32_t(RaceStateAt(state).buffer) : 0;
  return buffer != 0;
}

void MarkLeftSlots(uint32_t record, uint32_t buffer, int32_t first, int32_t second) {
  const RaceStateBuffer& t = RaceStateBufferAt(buffer);
  auto p = Panel(record);
  // The bits are only added here and stay set until the panel takes the point, so the two cars may
  // leave it many frames apart. Lap and split are compared together because the split index
  // repeats on each lap.
  if (p->lap != t.lapRow[first] || p->split != t.splitIndex[first]) p->changeFlags = p->changeFlags | 1u;
  if (p->lap != t.lapRow[second] || p->split != t.splitIndex[second]) p->changeFlags = p->changeFlags | 2u;
}

void PlaySplitSound() {
  GuestStackFrame frame;
  const uint32_t handle = frame.Allocate(8);
  InitIdPair(handle);
  CallGuest(kPlayUiSoundAddress, handle, kLapPanelSound);
}

bool SlotTime(uint32_t buffer, int32_t slot, int32_t lap, int32_t split, int32_t& time) {
  static OnceFlag logged;
  if (lap < 0 || lap >= kSplitTableLaps || split < 0 || split >= kSplitTableSplits) {
    if (logged.First()) {
      if (auto* log = CoreLogger()) {
        log->warn("[hud] the lap panel's timing point (lap {}, split {}) is outside the timing tables: no time shown",
                  lap, split);
      }
    }
    // The callers then return before they change lap, split or flags, so the panel stays idle and
    // the same lookup is tried again on the next update.
    return false;
  }
  time = RaceStateBufferAt(buffer).splitTables[slot][lap][split];
  return true;
}

}  // namespace lap_panel

namespace {

// The guest's call passes the delta addresses in the fifth and sixth integer
// registers; the fourth is not read.
void StepLapPanelRowFromGuest(uint32_t record, int32_t row, int32_t entry, float step, uint32_t unused,
                              uint32_t dx_out, uint32_t dy_out) {
  (void)unused;
  StepLapPanelRow(record, row, entry, step, dx_out, dy_out);
}

}  // namespace

int32_t FormatLapTime(uint32_t record, int32_t slot, int32_t t) {
  const Parts p = Split(t);
  const std::array<console::PrintfArg, 3> args{p.minutes, p.seconds, p.thousandths};
  // Only the low bit of the slot counts, which keeps the write inside the record's two time texts.
  const uint32_t at = record + uint32_t(offsetof(LapPanelRecord, timeTexts)) + uint32_t(kTimeSlotBytes * (slot & 1));
  return WriteSlot(at, kTimeSlotBytes, console::FormatPrintf(GuestText(kLapTimeFormat), args));
}

int32_t FormatLapTimeDelta(uint32_t record, int32_t slot, int32_t d) {
  // A zero difference takes the plus sign. For d = -4500 the magnitude 4500 splits into 0, 1 and
  // 500, and the text is -0:01.500. The sign goes into the arguments as the guest address of its
  // text.
  const uint32_t sign = d >= 0 ? kLapDeltaPlus : kLapDeltaMinus;
  // The magnitude in 64 bits: that of the most negative difference fits.
  const Parts p = Split(d >= 0 ? int64_t(d) : -int64_t(d));
  const std::array<console::PrintfArg, 4> args{sign, p.minutes, p.seconds, p.thousandths};
  const uint32_t at = record + uint32_t(offsetof(LapPanelRecord, deltaTexts)) + uint32_t(kDeltaSlotBytes * (slot & 1));
  return WriteSlot(at, kDeltaSlotBytes, console::FormatPrintf(GuestText(kLapDeltaFormat), args));
}

// --- Rows and slides ------------------------------------------------------------------

void ResetLapPanelRows(uint32_t record, int32_t mode) {
  // Prepares a new run of the single layout. The row positions need no reset, since an animator
  // that finds its row in state 0 writes them. The entries have to be shown again because the
  // previous run hid them.
  auto p = Panel(record);
  p->mode = mode < 0 ? 0 : mode > 2 ? 2 : mode;
  p->frames = 0;
  LayoutElementRows(p->item, PanelFloat(kImageZero));
  SetItemEntriesShowByte(p->item, 1);
  p->slideState = 0;
  for (int32_t r = 0; r < kLapPanelRows; ++r) {
    p->rowState[r] = 0;
    p->rowFrameSet[r] = 0;
    p->rowFrames[r] = 0;
  }
}

void SlideLapPanel(uint32_t record) {
  auto p = Panel(record);
  // Counter and duration are guest words outside the record, so state 0 must zero the counter
  // before a slide. Both are read ahead of the switch, and each case works with the value from
  // before its own store.
  const int32_t c = Load<int32_t>(kLapSlideCounter);
  const int32_t duration = Load<int32_t>(kLapSlideDuration);
  // The counter's end in 64 bits: no duration overflows it.
  const bool slid = int64_t(c) + 1 > int64_t(duration) + 2;
  switch (int32_t(p->slideState)) {
    case 0: {
      Store<int32_t>(kLapSlideCounter, 0);
      LayoutElementRows(p->item, PanelFloat(kImageZero));
      p->slideState = 1;
      const uint32_t state = hud::HudRaceState();
      if (state != 0 && lap_panel::PlayersView(state)) lap_panel::PlaySplitSound();
      break;
    }
    case 1:
      // With a duration of 12 the amount runs from -2/12 at c = 0 to 12/12 at c = 14, the call on
      // which slid turns true, so the slide in ends exactly at 1.
      LayoutElementRows(p->item, (float(c) - 2.0f) / float(duration));
      Store<int32_t>(kLapSlideCounter, int32_t(uint32_t(c) + 1));
      if (slid) p->slideState = 2;
      break;
    case 2:
      // The hold is timed by the record's frame count, which UpdateLapPanelSingle advances, and
      // not by the slide counter. The counter is zeroed here for the way out.
      if (p->frames >= kLapRowsHoldFrames) {
        p->slideState = 3;
        Store<int32_t>(kLapSlideCounter, 0);
      }
      break;
    case 3:
      // With a duration of 12 the part taken off grows from 2/12 to 16/12, so the way out runs
      // past its end instead of stopping on it.
      LayoutElementRows(p->item, PanelFloat(kImageOne) - (float(c) + 2.0f) / float(duration));
      Store<int32_t>(kLapSlideCounter, int32_t(uint32_t(c) + 1));
      if (slid) p->slideState = 4;
      break;
    default:
      break;
  }
}

void StepLapPanelRow(uint32_t record, int32_t row, int32_t entry, float step, uint32_t dx_out, uint32_t dy_out) {
  // States 1 to 3: rise (y), move in (x), fall (y), each with its frame set.
  // The row moves by the step while it is past its limit, else it goes the
  // rest of the way to the limit and the next state begins.
  struct Phase {
    int32_t set;
    uint32_t limit;
    bool vertical, rising;
  };
  static constexpr Phase kPhases[3] = {
      {1, kLapRowRiseLimit, true, true}, {2, kLapRowInLimit, false, false}, {0, kLapRowFallLimit, true, false}};
  // The result is a movement for the caller to apply, not a new position. At most one of the two
  // outputs is written, and in states 0, 5 and 6 neither, so the caller must set both to zero
  // beforehand.
  auto p = Panel(record);
  const int32_t state = p->rowState[row];
  if (state >= 1 && state <= 3) {
    const Phase& phase = kPhases[state - 1];
    p->rowFrameSet[row] = phase.set;
    const float value = phase.vertical ? float(p->rowY[row]) : float(p->rowX[row]);
    const float limit = PanelFloat(phase.limit);
    const uint32_t out = phase.vertical ? dy_out : dx_out;
    Store<float>(out, phase.rising ? step : -step);
    if (phase.rising ? value + step > limit : value - step < limit) return;
    Store<float>(out, limit - value);
    p->rowState[row] = state + 1;
  } else if (state == 4) {
    // Moving out: no snap to the limit.
    p->rowFrameSet[row] = 2;
    Store<float>(dx_out, -step);
    if (float(p->rowX[row]) - step < PanelFloat(kLapRowOutLimit)) return;
    p->rowState[row] = 5;
  } else if (state == 5) {
    // The entry is hidden one call after state 4 ends, so its last step outwards is still applied.
    // State 6 matches no branch: the row rests there until ResetLapPanelRows puts it back to 0.
    SetItemEntryShowByteAt(p->item, entry, 0);
    p->rowState[row] = 6;
  }
}

void UpdateLapPanelSplit(uint32_t record) {
  uint32_t state = 0, buffer = 0;
  if (!lap_panel::RaceTiming(state, buffer)) return;
  const RaceState& s = RaceStateAt(state);
  const RaceStateBuffer& t = RaceStateBufferAt(buffer);
  auto p = Panel(record);
  // Marked in all states, not just while idle, so that a point left while the previous one is
  // still on show is not lost: state 0 then finds the bits already set.
  lap_panel::MarkLeftSlots(record, buffer, 0, 1);
  const int32_t c = Load<int32_t>(kLapSplitCounter);
  const float step = PanelFloat(kLapSplitFadeStep);
  // A negative show value leaves the show byte as it is, which the fade out uses. A line item that
  // could not be made is 0 and is skipped.
  auto set_alpha = [&](float alpha, int32_t show) {
    for (int32_t i = 0; i < 2; ++i) {
      const uint32_t controller = SplitController(record, i);
      if (controller == 0) continue;
      SetItemEntryAlpha(controller, alpha);
      if (show >= 0) SetItemEntryShowByte(controller, show);
    }
  };
  switch (int32_t(p->state)) {
    case 0: {
      if (s.raceProgress == kPanelRaceOverPhase || (p->changeFlags & 3u) != 3u) return;
      int32_t a = 0, b = 0;
      const int32_t lap = p->lap, split = p->split;
      if (!lap_panel::SlotTime(buffer, 0, lap, split, a) || !lap_panel::SlotTime(buffer, 1, lap, split, b)) return;
      p->timeA = a;
      p->timeB = b;
      // The next point comes from the car behind, which is slot 1 when player 0 is in place 0,
      // because the leader may already be further on.
      const int32_t next = s.players[0].place == 0 ? t.splitIndex[1] : t.splitIndex[0];
      p->split = next;
      // Split 0 opens a new lap: from lap 3, split 2, a next index of 0 takes the panel to lap 4,
      // split 0.
      if (next == 0) p->lap = int32_t(uint32_t(lap) + 1);
      FormatLapTime(record, 0, a);
      FormatLapTime(record, 1, b);
      // Each slot gets the difference from its own side: a = 9000 and b = 10500 give -0:00.500 and
      // +0:00.500. The unsigned subtraction wraps where a signed one would overflow with undefined
      // behavior.
      FormatLapTimeDelta(record, 0, int32_t(uint32_t(a) - uint32_t(b)));
      FormatLapTimeDelta(record, 1, int32_t(uint32_t(b) - uint32_t(a)));
      p->state = 1;
      Store<int32_t>(kLapSplitCounter, 0);
      p->changeFlags = 0;
      if (lap_panel::PlayersView(state)) lap_panel::PlaySplitSound();
      break;
    }
    case 1: {
      // The alpha follows the counter: with the step at 1/30, c = 15 gives 0.5.
      const float fade = step * float(c);
      p->fade = fade;
      set_alpha(fade, 1);
      const int32_t n = c + 1;
      Store<int32_t>(kLapSplitCounter, n);
      if (n >= kLapSplitFadeFrames) {
        Store<int32_t>(kLapSplitCounter, 0);
        p->fade = PanelFloat(kImageOne);
        p->state = 2;
      }
      break;
    }
    case 2: {
      const int32_t n = c + 1;
      Store<int32_t>(kLapSplitCounter, n);
      if (n >= kLapSplitHoldFrames) {
        p->state = 3;
        // The fade out counts down from this value, so the same product of step and counter now
        // gives a falling alpha.
        Store<int32_t>(kLapSplitCounter, kLapSplitFadeFrames);
      }
      break;
    }
    case 3: {
      const float fade = step * float(c);
      p->fade = fade;
      set_alpha(fade, -1);
      const int32_t n = c - 1;
      Store<int32_t>(kLapSplitCounter, n);
      // The record's fade reaches zero one update before state 4 hides the line items, so the
      // texts, which are drawn only above zero, go first.
      if (n <= 0) {
        p->fade = PanelFloat(kImageZero);
        p->state = 4;
      }
      break;
    }
    case 4:
      set_alpha(PanelFloat(kImageZero), 0);
      p->state = 0;
      break;
    default:
      break;
  }
}

void DrawLapPanel(uint32_t record, int32_t player) {
  const uint32_t state = hud::HudRaceState();
  if (state == 0) return;
  auto p = Panel(record);
  const uint32_t font = GetFontSystem();
  const float one = PanelFloat(kImageOne);
  const uint32_t times = record + uint32_t(offsetof(LapPanelRecord, timeTexts));
  const uint32_t deltas = record + uint32_t(offsetof(LapPanelRecord, deltaTexts));
  if (lap_panel::SplitView(state)) {
    const float fade = p->fade;
    // The texts share the fade of the line items. Written this way round, the test also turns away
    // a fade that is not a number.
    if (!(fade > PanelFloat(kImageZero))) return;
    const float x = PanelFloat(kLapSplitTextX);
    DrawPanelText(font, x, PanelFloat(kLapSplitTime0Y), one, one, one, fade, kSplitTextFlags, times);
    DrawPanelText(font, x, PanelFloat(kLapSplitDelta0Y), one, one, one, fade, kSplitTextFlags, deltas);
    DrawPanelText(font, x, PanelFloat(kLapSplitTime1Y), one, one, one, fade, kSplitTextFlags, times + kTimeSlotBytes);
    DrawPanelText(font, x, PanelFloat(kLapSplitDelta1Y), one, one, one, fade, kSplitTextFlags,
                  deltas + kDeltaSlotBytes);
    return;
  }
  const int32_t limit = RaceStateAt(state).header.raceKind == kSplitViewRaceMode ? 60 : 120;
  const int32_t frames = p->frames;
  // The count must be above the limit and below kLapRowsHoldFrames, at which SlideLapPanel begins
  // the way out. With a limit of 120, the lowest count that can show text is 121. Panel mode 2 has
  // no texts.
  if (!(limit < frames && frames <= kLapRowsHoldFrames - 1) || p->mode == 2) return;
  // The player's slots: 0 or 1.
  const uint32_t i = uint32_t(player) & 1u;
  const float x = PanelFloat(kLapTextX);
  DrawPanelText(font, x, PanelFloat(kLapTimeY), one, one, one, one, kSingleTextFlags, times + kTimeSlotBytes * i);
  DrawPanelText(font, x, PanelFloat(kLapDeltaY), one, one, one, one, kSingleTextFlags, deltas + kDeltaSlotBytes * i);
}

void WriteLapPanelTexts() {
  // The two format functions read these texts back on each call. The %s of the delta format takes
  // the address of one of the two sign texts.
  rex::WriteGuestString(kLapTimeFormat, "%d:%02d.%03d");
  rex::WriteGuestString(kLapDeltaFormat, "%s%d:%02d.%03d");
  rex::WriteGuestString(kLapDeltaPlus, "+");
  rex::WriteGuestString(kLapDeltaMinus, "-");
}

void WriteLapPanelCounters() {
  // SlideLapPanel divides by this value, and its moving states last three calls longer than it: 15
  // calls for 12.
  Store<int32_t>(kLapSlideDuration, 12);
}

void WriteLapPanelImageData() {
  const std::pair<uint32_t, float> floats[] = {
      {kLapSplitFadeStep, 1.0f / 30.0f}, {kLapRowRiseLimit, 96.0f}, {kLapRowInLimit, 40.0f},
      {kLapBobStep, 0.5f},               {kLapRow2FastSpeed, 3.0f},
  };
  for (const auto& [address, value] : floats) Store<float>(address, value);
}

void WriteLapPanelRowConstants() {
  const float values[] = {20.0f, 160.0f, 2.0f, 128.0f, 68.0f, -0.5f, 76.0f, 144.0f, 88.0f, 112.0f};
  // The values fill consecutive words, so their order is the address order, and inserting one
  // shifts all that follow. The assertion ties the 10 floats, 40 bytes, to the address range.
  static_assert(sizeof(values) == kLapRowConstantsEnd - kLapRowConstantsFirst);
  for (uint32_t i = 0; i < std::size(values); ++i) Store<float>(kLapRowConstantsFirst + 4 * i, values[i]);
}

void WriteLapPanelTextPlaces() {
  // Delta y, x, time y; the split layout's time 1 y, delta 0 y, x, time 0 y.
  const float values[] = {144.0f, 460.0f, 120.0f, 260.0f, 224.0f, 280.0f, 200.0f};
  static_assert(sizeof(values) == kLapTextPlacesEnd - kLapTextPlacesFirst);
  for (uint32_t i = 0; i < std::size(values); ++i) Store<float>(kLapTextPlacesFirst + 4 * i, values[i]);
  Store<float>(kLapSplitDelta1Y, 284.0f);
}

void WriteLapPanelFrameTables() {
  // Set s, frame f: row 20 + 4s + f of the widgets' rectangle table A (set
  // 3 repeats set 0); row 2's own set in mode 1: rows 36 to 39.
  for (const uint32_t table : kLapRowFrameTables) {
    for (int32_t set = 0; set < 4; ++set) {
      // Set 1, frame 2 lies 24 bytes into its table and holds 26; set 3, frame 2 lies at byte 56
      // and holds 22. CommonStep computes the same offsets when it reads a table.
      for (int32_t f = 0; f < 4; ++f) Store<int32_t>(table + uint32_t(16 * set + 4 * f), 20 + 4 * (set % 3) + f);
    }
  }
  for (int32_t f = 0; f < 4; ++f) Store<int32_t>(kLapRow2ModeOneFrames + 4 * uint32_t(f), 36 + f);
}

// Ties guest addresses to the host routines, so that calls made by guest address arrive here too.
// StepLapPanelRow is added through its wrapper because the guest's call carries one register more
// than the host function takes.
void RegisterLapPanelRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kFormatLapTimeAddress, &rex::GuestAdapter<&FormatLapTime>);
  builder.Add(kFormatLapTimeDeltaAddress, &rex::GuestAdapter<&FormatLapTimeDelta>);
  builder.Add(kResetLapPanelRowsAddress, &rex::GuestAdapter<&ResetLapPanelRows>);
  builder.Add(kSlideLapPanelAddress, &rex::GuestAdapter<&SlideLapPanel>);
  builder.Add(kStepLapPanelRowAddress, &rex::GuestAdapter<&StepLapPanelRowFromGuest>);
  builder.Add(kUpdateLapPanelSplitAddress, &rex::GuestAdapter<&UpdateLapPanelSplit>);
  builder.Add(kDrawLapPanelAddress, &rex::GuestAdapter<&DrawLapPanel>);
  builder.Add(kCreateLapPanelAddress, &rex::GuestAdapter<&CreateLapPanel>);
  builder.Add(kUpdateLapPanelAddress, &rex::GuestAdapter<&UpdateLapPanel>);
  builder.Add(kUpdateLapPanelSingleAddress, &rex::GuestAdapter<&UpdateLapPanelSingle>);
  builder.Add(kAnimateLapPanelRowAddresses[0], &rex::GuestAdapter<&AnimateLapPanelRow1>);
  builder.Add(kAnimateLapPanelRowAddresses[1], &rex::GuestAdapter<&AnimateLapPanelRow2>);
  builder.Add(kAnimateLapPanelRowAddresses[2], &rex::GuestAdapter<&AnimateLapPanelRow3>);
  builder.Add(kAnimateLapPanelRowAddresses[3], &rex::GuestAdapter<&AnimateLapPanelRow4>);
  builder.Add(kAnimateLapPanelRowAddresses[4], &rex::GuestAdapter<&AnimateLapPanelRow5>);
}

}  // namespace game
