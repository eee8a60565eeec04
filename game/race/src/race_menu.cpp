// The in-race menu: the music player's panel, its pad input and its texts.

#include "game/race/race_menu.h"

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/audio_control/race_music.h"
#include "game/controllers/controller_record.h"
#include "game/draw2d/font_system.h"
#include "game/game_flow/game_state.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/race/race_data.h"
#include "game/race_modes/race_state.h"
#include "game/render_queue/render_thread.h"
#include "game/save_data/progress_block.h"
#include "game/support/class_table.h"
#include "game/support/log.h"

namespace game {

namespace {

// Runs the in-race menu around a music player object that the menu owns. CreateRaceMenu makes the
// player, and UpdateRaceMenu starts its music in state 0, then hands each later update in state 1
// to HandleRaceMenuInput. That routine turns pad input into requests to the player and then calls
// the player's own update routine. DrawRaceMenuText asks the player for its current state at each
// draw, so the menu keeps no copy that could go stale. The player address may be 0 after a failed
// allocation, and these paths test it before use.
constexpr uint32_t kPlayerSlotUpdate = 1;
constexpr uint32_t kPlayerSlotDelete = 0;
constexpr uint32_t kDeleteFrees = 1;
constexpr uint32_t kMusicPlayerSize = sizeof(RaceMusicPlayer);

// Controller record 0's pressed-button word and the menu's buttons on it.
constexpr uint32_t kPressedButtons = 20;
constexpr uint32_t kRepeatButton = 0x4000;
constexpr uint32_t kShuffleButton = 0x8000;
constexpr uint32_t kMuteButton = 0x1000;
constexpr uint32_t kPanelButton = 0x0008;

// The panel's text ids.
constexpr int32_t kStreamNameText = 4051002;
constexpr int32_t kShuffleStateText = 4051004;
constexpr int32_t kRepeatStateText = 4051005;
constexpr int32_t kToggleSetText = 4008013;
constexpr int32_t kToggleClearText = 4008014;
// Also stands in for the group name's id when there is no player, so that row is then drawn with
// id 0.
constexpr int32_t kNoSlotText = 0;
// The draw's fixed advance and flags (the timed reveal).
constexpr int32_t kDrawAdvance = 0;
constexpr uint32_t kDrawFlags = 32;

enum class Style { kValue, kLabel };
enum class Shown { kAlways, kOnceTheClockRuns, kWithShuffle };
enum class SlotText { kNone, kStreamName, kShuffle, kRepeat };
// x and y are entry numbers in the kRaceMenuLayout float table, not positions.
struct Row {
  Shown shown;
  SlotText slot;
  int32_t id;  // 0: the current group's name
  uint32_t x, y;
  Style style;
};
constexpr int32_t kGroupNameText = 0;
// Rows are drawn in this order. Layout entries are shared: entry 11 is the y of five rows, so a
// change to that one float moves them all.
constexpr Row kRows[] = {
    {Shown::kAlways, SlotText::kNone, kGroupNameText, 10, 11, Style::kValue},
    {Shown::kAlways, SlotText::kStreamName, kStreamNameText, 10, 9, Style::kValue},
    {Shown::kAlways, SlotText::kNone, 3002015, 8, 11, Style::kLabel},
    {Shown::kAlways, SlotText::kNone, 4050001, 7, 11, Style::kValue},
    {Shown::kOnceTheClockRuns, SlotText::kNone, 3002003, 3, 4, Style::kLabel},
    {Shown::kOnceTheClockRuns, SlotText::kNone, 4008012, 5, 6, Style::kValue},
    {Shown::kAlways, SlotText::kNone, 3002009, 3, 2, Style::kLabel},
    {Shown::kAlways, SlotText::kNone, 4008011, 5, 11, Style::kValue},
    {Shown::kWithShuffle, SlotText::kNone, 3002008, 0, 2, Style::kLabel},
    {Shown::kWithShuffle, SlotText::kShuffle, kShuffleStateText, 1, 11, Style::kValue},
    {Shown::kAlways, SlotText::kNone, 3002001, 0, 4, Style::kLabel},
    {Shown::kAlways, SlotText::kRepeat, kRepeatStateText, 1, 6, Style::kValue},
};

RaceMenu& MenuAt(uint32_t menu) { return *GuestRef<RaceMenu>(menu); }
// Entries are 4-byte floats: entry 11 is read 44 bytes into the table.
float Layout(uint32_t entry) { return Load<float>(kRaceMenuLayout + 4 * entry); }

uint32_t MenuRenderer() {
  const uint32_t game = Load<uint32_t>(kGameObjectPointer);
  return game == 0 ? 0 : uint32_t(GuestRef<GameObject>(game)->renderer);
}

int32_t StreamSetting() { return Load<int32_t>(kProgressBlock + kProgressStreamSettingOffset); }

// Rows 5 and 6 once the race clock has reached the race state's +780.
bool ClockRuns() {
  // With no race state the answer is false, which hides both rows. A clock exactly equal to
  // countdownStart already counts as running.
  const uint32_t state = CurrentRaceState();
  return state != 0 && RaceStateAt(state).raceClock >= RaceStateAt(state).countdownStart;
}

}  // namespace

// Works on memory the caller provides and returns that same address, even when the player could
// not be made. A setting counts from 1, the player's groups from 0.
uint32_t CreateRaceMenu(uint32_t menu, int32_t setting) {
  RaceMenu& m = MenuAt(menu);
  m.state = 0;
  m.classTable = kRaceMenuClassTable;
  m.updates = 0;
  for (auto& word : m.unused) word = 0;
  // The music player (StreamPlayer, built by BuildStreamTables) on the
  // group of the setting (SelectStreamGroup).
  const uint32_t player = console::OperatorNew(kMusicPlayerSize);
  m.player = player != 0 ? ConstructRaceMusicPlayer(player) : 0;
  if (m.player == 0) {
    if (auto* log = CoreLogger()) log->error("[race] no memory for the in-race menu's music player: the menu has none");
    return menu;
  }
  // Setting 1 gives group 0.
  SetMusicStartGroup(m.player, setting - 1);
  return menu;
}

// While useCourseOrder is set the whole update is skipped: nothing is counted, no input is read,
// and a menu still in state 0 starts its music later.
int32_t UpdateRaceMenu(uint32_t menu) {
  if (GuestRef<GameStateObject>(kGameStateObjectAddress)->useCourseOrder != 0) return 0;
  RaceMenu& m = MenuAt(menu);
  m.updates = m.updates + 1;
  switch (int32_t(m.state)) {
    case 0:
      // StartRandomStream.
      if (m.player != 0) StartRaceMusic(m.player);
      // The panel starts shown, whatever the flag held before.
      m.visible = 1;
      m.state = 1;
      break;
    case 1: HandleRaceMenuInput(menu); break;
    // State 2 lasts one update without pad input or a player update, then input resumes. A state
    // above 2 only goes on counting updates.
    case 2: m.state = 1; break;
    default: break;
  }
  return 0;
}

void HandleRaceMenuInput(uint32_t menu) {
  RaceMenu& m = MenuAt(menu);
  const uint32_t record = ControllerRecordAddress(0);
  const uint32_t player = m.player;
  if (player != 0) {
    // StreamCommandA, StreamCommandE, StreamCommandF and StreamCommandB.
    if (ReadPressedButtonAxis(record) > 0) RequestPreviousGroup(player);
    // The sign picks the direction and zero makes no request.
    if (ReadPressedButtonAxis(record) < 0) RequestNextGroup(player);
    // The signs run the other way from the group axis: here negative means previous and positive
    // means next.
    if (ReadPressedButtonAxisB(record) < 0) RequestPreviousTrack(player);
    if (ReadPressedButtonAxisB(record) > 0) RequestNextTrack(player);
    // StreamCommandD (repeat), StreamCommandC (shuffle) and
    // ApplyStreamGroupLevel (mute).
    const uint32_t buttons = Load<uint32_t>(record + kPressedButtons);
    if ((buttons & kRepeatButton) != 0) ToggleRepeat(player);
    if ((buttons & kShuffleButton) != 0) ToggleGroupShuffle(player);
    if ((buttons & kMuteButton) != 0) ToggleMusicMute(player);
    // Called on every pass, with or without a button, and after the requests above so that they
    // are in place when it runs.
    CallGuest(VirtualRoutine(player, kPlayerSlotUpdate), player);
  }
  // Outside the player test, so the panel can be shown and hidden without a player.
  if ((Load<uint32_t>(record + kPressedButtons) & kPanelButton) != 0) m.visible = m.visible != 0 ? 0 : 1;
}

int32_t ReadPressedButtonAxis(uint32_t record) {
  // The two readings are added, so equal readings of opposite sign cancel and make no request.
  return GetButtonAxisC(record, 64, 16) + GetButtonAxisC(record, 0x80000, 0x40000);
}

int32_t ReadPressedButtonAxisB(uint32_t record) {
  return GetButtonAxisC(record, 128, 32) + GetButtonAxisC(record, 0x10000, 0x20000);
}

// Does not look at the menu's visible flag; hiding the panel is up to the caller.
void DrawRaceMenuText(uint32_t menu) {
  const uint32_t player = MenuAt(menu).player;
  const uint32_t font = GetFontSystem();
  const float bound = Load<float>(kRaceMenuUpperBound);
  // Read once before the loop, so the label and value rows that depend on it appear or disappear
  // together.
  const bool clock_runs = ClockRuns();
  const bool with_shuffle = StreamSetting() != kStreamSettingWithoutShuffle;
  for (const Row& row : kRows) {
    if (row.shown == Shown::kOnceTheClockRuns && !clock_runs) continue;
    if (row.shown == Shown::kWithShuffle && !with_shuffle) continue;
    int32_t id = row.id;
    // StreamTableFindB and StreamTableFindA on the current group and stream.
    if (id == kGroupNameText) id = player != 0 ? GetGroupNameTextId(player, -1) : kNoSlotText;
    int32_t slot_text = kNoSlotText;
    switch (row.slot) {
      case SlotText::kNone: break;
      case SlotText::kStreamName: slot_text = player != 0 ? GetTrackTitleTextId(player, -1, -1) : kNoSlotText; break;
      case SlotText::kShuffle:
        // Without a player the toggle reads as clear.
        slot_text = player != 0 && IsMusicShuffleOn(player) != 0 ? kToggleSetText : kToggleClearText;
        break;
      case SlotText::kRepeat:
        slot_text = player != 0 && IsMusicRepeatOn(player) != 0 ? kToggleSetText : kToggleClearText;
        break;
    }
    // The three rows with a slot text all use slot 0, so it has to be set just before each row's
    // own draw.
    if (row.slot != SlotText::kNone) ClearTextSlot(font, 0, slot_text);
    const float style = Load<float>(row.style == Style::kValue ? kRaceMenuValueStyle : kRaceMenuLabelStyle);
    // DrawTextSlotTimed.
    CallGuest<int32_t>(DrawTextByIdScaledAddress(), font, Layout(row.x), Layout(row.y), style, style, bound, bound,
                       bound, bound, kDrawAdvance, kDrawFlags, id);
  }
}

// Deletes the player but leaves the menu's own memory alone. The player field keeps its old
// address, so this may run only once for a menu.
uint32_t DestroyRaceMenu(uint32_t menu) {
  RaceMenu& m = MenuAt(menu);
  m.classTable = kRaceMenuClassTable;
  if (const uint32_t player = m.player; player != 0) {
    CallGuest(VirtualRoutine(player, kPlayerSlotDelete), player, kDeleteFrees);
  }
  // Two frames to the render thread: the panel's last draws are done with.
  for (int frame = 0; frame < 2; ++frame) SubmitRenderFrame(MenuRenderer(), 0);
  return menu;
}

uint32_t DeleteRaceMenu(uint32_t menu, uint32_t flags) {
  DestroyRaceMenu(menu);
  // Only bit 0 counts: flags 3 frees the menu, flags 2 does not. The address returned after a free
  // is just a number.
  if ((flags & 1) != 0) console::OperatorDelete(menu);
  return menu;
}

}  // namespace game
