/*
 * Creates the race HUD's lap panel, chooses its update and moves the five rows of the single
 * layout. In state 0 UpdateLapPanelSingle waits until the timing point has been left, then takes
 * and formats the times and resets the rows. In state 1 it slides the table and calls the row
 * animators on each update, until the frame count runs out and state 0 returns. An animator gets a
 * movement from the slide or the bob, and CommonStep applies it to the entry's quad and the row's
 * stored place alike. For the split layout only the two line items are made here;
 * UpdateLapPanelSplit does the rest.
 */
#include <cstddef>
#include <cstring>

#include "console/heap.h"
#include "game/hud/lap_panel.h"
#include "game/hud/race_hud_base.h"
#include "game/math/math_data.h"
#include "game/screen_elements/hud_widgets.h"
#include <spdlog/spdlog.h>

#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "hud_internal.h"
#include "lap_panel_internal.h"

namespace game {

namespace {

float PanelFloat(uint32_t address) { return Load<float>(address); }

constexpr uint32_t kLapLinesWord = uint32_t(offsetof(RaceHudBase, lapLines));
// The compared timing slot: player 2's in the two-player race, the leader's
// otherwise.
constexpr int32_t kSecondPlayerSlot = 1;

// operator new of an item of the size with its class table (its element
// word 0), or 0.
uint32_t NewPanelItem(uint32_t size, uint32_t table) {
  const uint32_t item = console::OperatorNew(size);
  if (item == 0) return 0;
  // Only the first two words are set here, and the rest is left as allocated. The class table must
  // be in place before the item is attached, since the virtual call finds its routine through it.
  Store<uint32_t>(item + 4, 0);
  Store<uint32_t>(item, table);
  return item;
}

void LogNoPanel() {
  static OnceFlag logged;
  if (!logged.First()) return;
  if (auto* log = CoreLogger()) log->warn("[hud] the lap panel could not be allocated: no lap panel is shown");
}

// --- Row animators -----------------------------------------------------------------------

// One row: its record index, the lap table's entry it moves, its frame
// table and period.
struct LapRowLayout {
  int32_t row;
  int32_t entry;
  uint32_t frames;
  int32_t period;
};
// Row index and entry number differ: row 0 moves entry 7 and row 4 moves entry 5. The first row
// changes its rectangle every 2 frames, the others every 5.
constexpr LapRowLayout kRows[kLapPanelRows] = {
    {0, 7, kLapRowFrameTables[0], 2}, {1, 6, kLapRowFrameTables[1], 5}, {2, 4, kLapRowFrameTables[2], 5},
    {3, 3, kLapRowFrameTables[3], 5}, {4, 5, kLapRowFrameTables[4], 5},
};

// A row's start (x, y constants) and its slide speed in one panel mode.
struct Phase {
  uint32_t x, y, speed;
};

struct Move {
  float dx, dy;
};

void InitRow(uint32_t record, const LapRowLayout& layout, float x, float y) {
  auto p = Panel(record);
  p->rowX[layout.row] = x;
  p->rowY[layout.row] = y;
  // State 1 is the first phase of the slide and also the first of the bob's two directions, so
  // both kinds of movement can start from here.
  p->rowState[layout.row] = 1;
  InitEntryQuadFromTable(p->item, layout.entry, x, y);
}

// State 0: the row placed at its start; else one slide step.
Move InitOrSlide(uint32_t record, const LapRowLayout& layout, const Phase& phase) {
  const float zero = PanelFloat(kImageZero);
  auto p = Panel(record);
  if (p->rowState[layout.row] == 0) {
    InitRow(record, layout, PanelFloat(phase.x), PanelFloat(phase.y));
    // CommonStep still adds this result on the same update, so it has to be zero for the row to
    // stay at its start.
    return {zero, zero};
  }
  GuestStackFrame frame;
  const uint32_t deltas = frame.Allocate(8);
  // StepLapPanelRow writes at most one of the two words, so both must be zero already. They lie in
  // guest memory because it takes guest addresses.
  Store<float>(deltas, zero);
  Store<float>(deltas + 4, zero);
  StepLapPanelRow(record, layout.row, layout.entry, PanelFloat(phase.speed), deltas, deltas + 4);
  return {Load<float>(deltas), Load<float>(deltas + 4)};
}

// The bob of rows 3 to 5: down while above the band's low edge, up while
// below its high edge. Row 3 starts going down, rows 4 and 5 up.
Move Bob(uint32_t record, const LapRowLayout& layout, uint32_t start_x, int32_t down_state) {
  const float zero = PanelFloat(kImageZero);
  auto p = Panel(record);
  // The two directions are states 1 and 2, and InitRow begins with 1. A down_state of 1 therefore
  // starts a row downwards, and 2 starts it upwards.
  const int32_t up_state = 3 - down_state;
  const int32_t state = p->rowState[layout.row];
  const float y = p->rowY[layout.row];
  const float step = PanelFloat(kLapBobStep);
  if (state == 0) {
    InitRow(record, layout, PanelFloat(start_x), PanelFloat(kLapRowFallLimit));
    return {zero, zero};
  }
  if (state == down_state) {
    p->rowFrameSet[layout.row] = 0;
    // The turn is decided before the move, and this call still steps down. The new direction
    // counts from the next call.
    if (y - step <= PanelFloat(kLapBobLow)) p->rowState[layout.row] = up_state;
    return {zero, PanelFloat(kLapBobDownStep)};
  }
  if (state == up_state) {
    p->rowFrameSet[layout.row] = 1;
    if (y + step >= PanelFloat(kLapBobHigh)) p->rowState[layout.row] = down_state;
    return {zero, step};
  }
  return {zero, zero};
}

// The common step: the entry moved, the row's place kept, and on the
// period's frames the next rectangle of the row's frame set.
void CommonStep(uint32_t record, const LapRowLayout& layout, Move move, uint32_t frames = 0) {
  auto p = Panel(record);
  const uint32_t item = p->item;
  MoveItemEntryQuad(item, layout.entry, move.dx, move.dy);
  // The stored place must follow the quad, because the slide and the bob test their limits against
  // it and do not read the quad back.
  p->rowX[layout.row] = float(p->rowX[layout.row]) + move.dx;
  p->rowY[layout.row] = float(p->rowY[layout.row]) + move.dy;
  // The count is still 0 on a run's first update, so a rectangle is set at once; with a period of
  // 5 the next ones come at 5 and 10.
  if (p->frames % layout.period != 0) return;
  // Set and frame stay inside the row's table of four sets of four.
  const uint32_t frame = uint32_t(int32_t(p->rowFrames[layout.row])) & 3u;
  const uint32_t set = uint32_t(int32_t(p->rowFrameSet[layout.row])) & 3u;
  // A table passed by the caller holds a single set of four, so the row's set is ignored. In the
  // row's own table, set 2, frame 1 is the word at byte 4 * 9 = 36.
  const uint32_t word = frames != 0 ? frames + 4 * frame : layout.frames + 4 * (4 * set + frame);
  SetEntryRectFromTable(item, layout.entry, Load<int32_t>(word));
  p->rowFrames[layout.row] = frame + 1 >= 4 ? 0 : int32_t(frame + 1);
}

int32_t RaceMode() {
  const uint32_t state = hud::HudRaceState();
  return state != 0 ? RaceStateAt(state).header.raceKind : 0;
}

// Rows 3 to 5: the bob in modes 0 and 1, the slide in mode 2, the common
// step alone beyond.
void AnimateBobRow(uint32_t record, const LapRowLayout& layout, uint32_t bob_x, int32_t down_state, const Phase& slide) {
  const int32_t m = Panel(record)->mode;
  const float zero = PanelFloat(kImageZero);
  Move move{zero, zero};
  if (m == 0 || m == 1) {
    move = Bob(record, layout, bob_x, down_state);
  } else if (m == 2) {
    move = InitOrSlide(record, layout, slide);
  }
  CommonStep(record, layout, move);
}

}  // namespace

// --- The panel on the race HUD ---------------------------------------------------------------

void CreateLapPanel(uint32_t hud) {
  auto h = Hud(hud);
  const uint32_t record = console::OperatorNew(sizeof(LapPanelRecord));
  h->lapPanel = record;
  if (record == 0) {
    LogNoPanel();
    return;
  }
  const uint32_t state = hud::HudRaceState();
  const uint32_t element = HudMainElement(hud);
  // The layout is chosen once here, but UpdateLapPanel and DrawLapPanel ask SplitView again on
  // each call. They rely on getting the same answer, since the record's item means something
  // different in each layout.
  if (state != 0 && lap_panel::SplitView(state)) {
    for (int32_t i = 0; i < 2; ++i) {
      const uint32_t line = NewPanelItem(sizeof(LapLineItem), kLapLineClassTable);
      h->lapLines[i] = line;
      if (line != 0) InvokeElementCallback(line, element, uint32_t(i));
    }
    // This points into the HUD itself, not at an item. A line that could not be made stays 0 in
    // the array, and the panel carries on without it.
    Panel(record)->item = hud + kLapLinesWord;
  } else {
    const uint32_t table = NewPanelItem(sizeof(LapTableItem), kLapTableClassTable);
    h->lapTable = table;
    if (table == 0) {
      // Without its lap table the panel has nothing to show.
      console::OperatorDelete(record);
      // Cleared so that drawing and updating, which both test for 0, do not reach the deleted
      // record.
      h->lapPanel = 0;
      LogNoPanel();
      return;
    }
    CallGuest(VirtualRoutine(table, kWidgetAttachSlot), table, element);
    Panel(record)->item = table;
  }
  auto p = Panel(record);
  // The mode and the row fields are left unset: ResetLapPanelRows fills them before state 1 uses
  // them, and a frame count of 0 makes DrawLapPanel return before it looks at the mode.
  p->fade = PanelFloat(kImageZero);
  p->changeFlags = 0;
  p->lap = 0;
  p->split = 0;
  p->state = 0;
  p->frames = 0;
  p->cleared24 = 0;
  // The two time texts of 10 bytes and the two delta texts of 12 make 44, so all four are empty
  // until the first times are formatted.
  std::memset(GuestToHost(record + uint32_t(offsetof(LapPanelRecord, timeTexts))), 0, 44);
}

void DrawRaceHudLapPanel(uint32_t hud) {
  auto h = Hud(hud);
  if (h->lapPanel != 0) DrawLapPanel(h->lapPanel, h->viewedIndex);
}

void UpdateLapPanel(uint32_t hud) {
  const uint32_t record = Hud(hud)->lapPanel;
  const uint32_t state = hud::HudRaceState();
  if (record == 0 || state == 0) return;
  if (lap_panel::SplitView(state)) {
    UpdateLapPanelSplit(record);
  } else {
    UpdateLapPanelSingle(record);
  }
}

void UpdateLapPanelSingle(uint32_t record) {
  uint32_t state = 0, buffer = 0;
  if (!lap_panel::RaceTiming(state, buffer)) return;
  const RaceState& s = RaceStateAt(state);
  const RaceStateBuffer& t = RaceStateBufferAt(buffer);
  const int32_t mode = s.header.raceKind;
  if (mode == kOnlinePanelRaceMode && s.presetRun != 0) return;
  auto p = Panel(record);
  const int32_t compared = mode == kSplitViewRaceMode ? kSecondPlayerSlot : kLeaderSplitTable;
  lap_panel::MarkLeftSlots(record, buffer, 0, compared);
  if (p->state == 1) {
    SlideLapPanel(record);
    AnimateLapPanelRow1(record);
    AnimateLapPanelRow2(record);
    AnimateLapPanelRow3(record);
    AnimateLapPanelRow4(record);
    AnimateLapPanelRow5(record);
    p->frames = p->frames + 1;
    if (p->frames > kLapPanelShowFrames) {
      // A count of 0 also stops DrawLapPanel from drawing the texts, which need it above their
      // limit.
      p->frames = 0;
      SetItemEntriesShowByte(p->item, 0);
      p->state = 0;
    }
    return;
  }
  if (p->state != 0 || s.raceProgress == kPanelRaceOverPhase) return;
  const uint32_t flags = p->changeFlags;
  const int32_t lap = p->lap, split = p->split;
  const bool leading = s.players[0].place == 0;
  int32_t a = 0, b = 0;
  if (mode == kSplitViewRaceMode) {
    // UpdateLapPanel sends this race mode here only when presetRun is not 0. Both text slots are
    // filled below, since DrawLapPanel picks one by the viewed player.
    if ((flags & 3u) != 3u) return;
    if (!lap_panel::SlotTime(buffer, 0, lap, split, a) || !lap_panel::SlotTime(buffer, compared, lap, split, b)) return;
    p->timeA = a;
    p->timeB = b;
    p->split = leading ? t.splitIndex[kSecondPlayerSlot] : t.splitIndex[0];
    if (p->split == 0) p->lap = int32_t(uint32_t(lap) + 1);
    ResetLapPanelRows(record, 0);
    FormatLapTime(record, 0, a);
    FormatLapTime(record, 1, b);
    FormatLapTimeDelta(record, 0, int32_t(uint32_t(a) - uint32_t(b)));
    FormatLapTimeDelta(record, 1, int32_t(uint32_t(b) - uint32_t(a)));
  } else if (mode == kReferenceRaceMode) {
    const uint32_t reference = s.markedCar;
    const bool active = reference != 0 && Load<int32_t>(reference + 16) != 0 && Load<int32_t>(reference + 200) == 0;
    // With an active reference the panel waits for both slots. Without one it is enough that slot
    // 0 has left the point, and the time to compare still comes from the leader table.
    if (!(active ? (flags & 3u) == 3u : (flags & 1u) != 0)) return;
    if (!lap_panel::SlotTime(buffer, 0, lap, split, a) || !lap_panel::SlotTime(buffer, compared, lap, split, b)) return;
    p->timeA = a;
    p->timeB = b;
    const int32_t d = int32_t(uint32_t(a) - uint32_t(b));
    int32_t m = 0;
    if (active && d <= 0) {
      p->split = t.splitIndex[kLeaderSplitTable];
      m = 0;
    } else {
      p->split = t.splitIndex[0];
      // A tie depends on the reference: d = 0 gives mode 0 while it is active and mode 1 while it
      // is not. For example, d = 300 gives mode 1 in both cases.
      m = active ? 1 : d >= 0 ? 1 : 0;
    }
    ResetLapPanelRows(record, m);
    if (p->split == 0) p->lap = int32_t(uint32_t(lap) + 1);
    FormatLapTime(record, 0, a);
    FormatLapTimeDelta(record, 0, d);
  } else {
    if ((flags & 3u) != 3u) return;
    if (!lap_panel::SlotTime(buffer, 0, lap, split, a) || !lap_panel::SlotTime(buffer, compared, lap, split, b)) return;
    p->timeA = a;
    p->timeB = b;
    // As in the two-player case, the next point is taken from the car behind, since the one in
    // front may have passed more points already.
    p->split = leading ? t.splitIndex[kLeaderSplitTable] : t.splitIndex[0];
    ResetLapPanelRows(record, leading ? 0 : 1);
    if (p->split == 0) p->lap = int32_t(uint32_t(lap) + 1);
    FormatLapTime(record, 0, a);
    FormatLapTimeDelta(record, 0, int32_t(uint32_t(a) - uint32_t(b)));
  }
  p->changeFlags = 0;
  // Only state 0 gets this far, so the state becomes 1 and the next update starts the slide.
  p->state = p->state + 1;
}

void AnimateLapPanelRow1(uint32_t record) {
  const LapRowLayout& layout = kRows[0];
  auto p = Panel(record);
  const int32_t m = p->mode;
  if (RaceMode() == kSplitViewRaceMode || m == 2) {
    SetItemEntryShowByteAt(p->item, layout.entry, 0);
    return;
  }
  const float zero = PanelFloat(kImageZero);
  Move move{zero, zero};
  // The modes exchange the starting heights of this row and the second: in mode 0 this one starts
  // at the rise limit's y and the second at the fall limit's, in mode 1 the other way round.
  if (m == 0) move = InitOrSlide(record, layout, {kLapRowStartX, kLapRowRiseLimit, kImageOne});
  if (m == 1) move = InitOrSlide(record, layout, {kLapRowStartX, kLapRowFallLimit, kImageOne});
  // Entries 1 and 2 go once the row has moved past them.
  const float x = p->rowX[layout.row];
  // Hiding is one-way within a run; ResetLapPanelRows shows the entries again. The x was read
  // before CommonStep, so it does not include this update's movement.
  if (!(x > PanelFloat(kLapRowHideX))) SetItemEntryShowByteAt(p->item, 2, 0);
  if (!(x > zero)) SetItemEntryShowByteAt(p->item, 1, 0);
  CommonStep(record, layout, move);
}

void AnimateLapPanelRow2(uint32_t record) {
  const LapRowLayout& layout = kRows[1];
  auto p = Panel(record);
  const int32_t m = p->mode;
  if (RaceMode() == kSplitViewRaceMode) {
    SetItemEntryShowByteAt(p->item, layout.entry, 0);
    return;
  }
  const float zero = PanelFloat(kImageZero);
  Move move{zero, zero};
  if (m == 0) move = InitOrSlide(record, layout, {kLapRowStartX, kLapRowFallLimit, kLapRow2Speed});
  if (m == 1) move = InitOrSlide(record, layout, {kLapRowStartX, kLapRowRiseLimit, kLapRow2FastSpeed});
  if (m == 2) move = InitOrSlide(record, layout, {kLapRow2StartX, kLapRowRiseLimit, kImageOne});
  // Mode 1 has its own four rectangles, rows 36 to 39, so the frame set chosen by the slide has no
  // effect on the picture there.
  CommonStep(record, layout, move, m == 1 ? kLapRow2ModeOneFrames : 0);
}

void AnimateLapPanelRow3(uint32_t record) {
  // The constants are passed by address and count only for their value: the fall limit serves here
  // as the bob's starting x, while Bob also reads it as the starting y.
  AnimateBobRow(record, kRows[2], kLapRowFallLimit, 1, {kLapRow3StartX, kLapRowRiseLimit, kImageOne});
}

void AnimateLapPanelRow4(uint32_t record) {
  AnimateBobRow(record, kRows[3], kLapRow4BobX, 2, {kLapRowStartX, kLapRow5BobX, kImageOne});
}

void AnimateLapPanelRow5(uint32_t record) {
  // In mode 2 this row and the fourth slide from the same x at the same speed and differ only in
  // their starting y.
  AnimateBobRow(record, kRows[4], kLapRow5BobX, 2, {kLapRowStartX, kLapRowFallLimit, kImageOne});
}

}  // namespace game
