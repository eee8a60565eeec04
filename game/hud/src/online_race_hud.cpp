/*
 * Runs the HUD of an online race: it creates the elements, updates them, draws them and releases
 * them again. The race state supplies two car tables, one in player order, which leads from a car
 * to its player record, and one in race order, which feeds the leader board, map markers and
 * results. An update takes the viewed player first, because later steps use that car, then
 * refreshes rows, messages and the end-of-race fade that the draw routines read. The race state's
 * presetRun word chooses between two sets of view elements. Guest code reaches the routines
 * through a class table and registered addresses.
 */
#include "game/hud/online_race_hud.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include <spdlog/spdlog.h>

#include "console/format.h"
#include "game/car_dynamics/race_car.h"
#include "game/cameras/camera_set.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/draw2d/font_system.h"
#include "game/draw2d/sprite_draw.h"
#include "game/game_flow/game_state.h"
#include "game/hud/lap_panel.h"
#include "game/main_loop/game_run.h"
#include "game/math/math_data.h"
#include "game/race_modes/race_globals.h"
#include "game/race_modes/race_state.h"
#include "game/scene/texture_registry.h"
#include "game/support/float_words.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "hud_internal.h"
#include "rex/memory.h"

namespace game {

namespace {

using hud::FreeMember;
using hud::kHudTextureGroup;

// Offsets, not references: added to the HUD's guest address they give a member's address, which
// the guest routines take.
#define HUD_MEMBER(field) uint32_t(offsetof(RaceHudBase, field))
#define ONLINE_MEMBER(field) uint32_t(offsetof(OnlineRaceHud, field))

// The race's cars: up to four players and sixteen opponents. The car tables
// are read no further, whatever count the race state gives.
constexpr int32_t kMostRaceCars = 20;
// The end-of-race fade: the race phase that starts it, the frames it waits
// and the level's rise per frame.
constexpr int32_t kRaceOverPhase = 2;
constexpr int32_t kFadeWaitFrames = 120;
// With 4 a frame the level reaches 255 in the 64th frame, where 256 is cut to the full level.
constexpr int32_t kFadeLevelStep = 4;
constexpr int32_t kFadeFullLevel = 255;
// The order counts: DrawOnlineResults draws from kFadeRising upward by comparing the values.
enum FadeState : int32_t { kFadeRacing = 0, kFadeWaiting = 1, kFadeRising = 2, kFadeShown = 3 };
// A message's time on the line, and what a waiting one leaves of it.
constexpr int32_t kMessageFrames = 180;
constexpr int32_t kMessageFramesCut = 60;
// The leader board's name band (pixels from x) and scroll spacing, its draw
// flags (the ticker) and face, and the drawn width above which a name moves.
constexpr int32_t kNameBandNear = 118, kNameBandFar = 328, kNameGap = 64;
constexpr uint32_t kNameDrawFlags = 256;
constexpr int32_t kNameFace = 1;
constexpr int32_t kNameScrollWidth = 210;
constexpr uint32_t kFlagDrawFlags = 2, kLabelDrawFlags = 1;
// The result table's draw flags and the map page's.
constexpr uint32_t kResultTimeFlags = 3, kResultFlagFlags = 2;
constexpr uint32_t kMapPageTextFlags = 0x22, kMapPageLabelFlags = 0x20;
constexpr int32_t kMapPageNumberText = 11001003;
constexpr int32_t kMapPageLabels[4] = {3002009, 11003003, 3002015, 11003005};
constexpr uint32_t kMapPageNumberBits[3] = {0x100000, 0x200000, 0x400000};
// Room for the end byte is included. The same buffer also takes player names, which need 17 bytes
// at most.
constexpr uint32_t kTextBufferBytes = 32;

GuestRef<OnlineRaceHud> Online(uint32_t hud) { return GuestRef<OnlineRaceHud>(hud); }
float C(uint32_t address) { return Load<float>(address); }

// Null while there is no race state, so callers test it before use.
const RaceState* State() {
  const uint32_t state = hud::HudRaceState();
  return state != 0 ? &RaceStateAt(state) : nullptr;
}
// Without a race state the answer is false, which selects the gauge layout rather than the course
// map and status element.
bool OneView() {
  const RaceState* s = State();
  return s != nullptr && s->presetRun != 0;
}
// Entry i of a car table (0 without the table).
uint32_t TableEntry(uint32_t table, int32_t i) { return table != 0 ? Load<uint32_t>(table + 4 * uint32_t(i)) : 0; }
// An index into this table identifies a player: PlayerRecordOfCar turns it into a record and the
// viewed index points into it. RaceOrder holds the order used for rows and places, so the two
// indexes must not be mixed.
uint32_t PlayerOrder() { return State() != nullptr ? uint32_t(State()->managerWord780) : 0; }
uint32_t RaceOrder() { return State() != nullptr ? uint32_t(State()->orderArray) : 0; }
// A count of 25 gives 20 and a negative one gives 0, which keeps the table loops in range.
int32_t Bounded(int32_t count) { return std::clamp(count, 0, kMostRaceCars); }
// Table entries may be 0, hence the test before the car is read.
bool Present(uint32_t car) { return car != 0 && GuestRef<RaceCar>(car)->active != 0; }

uint32_t OnlineManagerAddress() { return Load<uint32_t>(kGameStateOnlineManagerAddress); }

// The player record of the car, or 0.
uint32_t PlayerRecordOfCar(uint32_t car) {
  const RaceState* s = State();
  const uint32_t manager = OnlineManagerAddress();
  if (s == nullptr || manager == 0) return 0;
  const uint32_t table = PlayerOrder();
  const int32_t cars = Bounded(s->carCount);
  // Finds the car's place in player order; a car that is not in the table has no record.
  int32_t i = -1;
  for (int32_t k = 0; k < cars && table != 0; ++k) {
    if (TableEntry(table, k) == car) {
      i = k;
      break;
    }
  }
  if (i < 0) return 0;
  const OnlineManagerBase& m = OnlineManagerAt(manager).base;
  // Player 0 is the local one and the rest follow as remote records, so player 3 has remote record
  // 2.
  int32_t remote = i - 1;
  if (i == 0) {
    const PlayerRecord& local = m.localPlayer;
    // With role 2 the local record does not stand for player 0; the remote record at roleIndex
    // does.
    if (local.role != 2) return manager + uint32_t(offsetof(OnlineManagerBase, localPlayer));
    remote = local.roleIndex;
  }
  // A peer's index past the remote records names no one.
  if (remote < 0 || remote >= kRemotePlayerRecords || m.players == 0) return 0;
  return m.players + uint32_t(remote) * kPlayerRecordSize;
}

// A text of at most 16 bytes copied zero-ended into the guest buffer (the
// peer's record or message need not end within its 16 bytes).
void CopyBoundedText(uint32_t buffer, uint32_t text) {
  // A text address of 0 leaves an empty string in the buffer. The buffer must hold 17 bytes, the
  // 16 of the text and its end.
  std::string copy;
  if (text != 0) copy = rex::ReadGuestString(text, kOnlineTextBytes);
  rex::WriteGuestString(buffer, copy);
}

// Text slot 0 is shared by the message, the result rows and the map page. Each fills it directly
// before its draw by text id, so nothing else may write the slot between those two calls.
uint32_t SlotZero(uint32_t font) { return font + uint32_t(offsetof(FontSystem, slots)); }

// The text draws through their addresses (where a host fix may stand).
void DrawTextTimed(uint32_t font, float x, float y, float scale, float red, float green, float blue, float alpha,
                   uint32_t flags, int32_t id) {
  // The one scale is handed over twice, as the routine takes a pair.
  CallGuest(kDrawTextByIdScaledAddress, font, x, y, scale, scale, red, green, blue, alpha, int32_t(0), flags, id);
}
void DrawLabel(uint32_t font, float x, float y, float red, float green, float blue, float alpha, int32_t id) {
  CallGuest(kDrawTickerTextAddress, font, x, y, red, green, blue, alpha, int32_t(0), kLabelDrawFlags, id);
}
void DrawString(uint32_t font, float x, float y, float scale, float red, float green, float blue, float alpha,
                uint32_t flags, uint32_t text) {
  CallGuest(kDrawTextStringScaledAddress, font, x, y, scale, scale, red, green, blue, alpha, int32_t(0), flags,
            int32_t(0), text);
}

// sprintf of the image's format into a bounded guest buffer.
void FormatInto(uint32_t buffer, uint32_t format, std::span<const console::PrintfArg> args) {
  std::string text = console::FormatPrintf(rex::ReadGuestString(format, kResultFormatBytes), args);
  // Cut to 31 characters so that the end byte still fits in the 32-byte buffer.
  text.resize(std::min<std::size_t>(text.size(), kTextBufferBytes - 1));
  rex::WriteGuestString(buffer, text);
}

// Shared by all calls of PopOnlineMessage, which is polled during updates; a broken queue would
// otherwise fill the log.
OnceFlag g_bad_queue_logged;

}  // namespace

// --- The helpers -------------------------------------------------------------------------

int32_t LayOutOnlineRaceHud(uint32_t hud) {
  const uint32_t set = Hud(hud)->spriteSet;
  const RaceState* s = State();
  if (set == 0 || s == nullptr) return 0;
  const uint32_t table = RaceOrder();
  const float zero = C(kImageZero);
  // Marker 1 is kept for the viewed car and the others are numbered from 2. For the order A,
  // viewed, B, C, car A gets marker 2, B marker 3 and C marker 4.
  int32_t next = 2;
  bool first_other = false;
  for (int32_t i = 0; i < Bounded(s->carCount); ++i) {
    const uint32_t car = TableEntry(table, i);
    if (!Present(car)) {
      // `next` does not advance here, so the following present car takes this same marker over.
      PlaceMapMarker(set, next, 4, 0, zero, zero, zero);
      continue;
    }
    const RaceCar& c = *GuestRef<RaceCar>(car);
    if (car == Hud(hud)->viewedCar) {
      PlaceMapMarker(set, 1, 0, 1, c.position[0], c.position[2], c.headingCopy);
      continue;
    }
    // The first present car in race order other than the viewed one gets 3 as its third argument,
    // later ones 4.
    PlaceMapMarker(set, next, first_other ? 4 : 3, 1, c.position[0], c.position[2], c.headingCopy);
    first_other = true;
    ++next;
  }
  return 0;
}

// Without presetRun the base HUD's own update does the work. Otherwise the table belongs to
// players[0] and is shown while his car is the viewed one. A global latch byte remembers whether
// it was shown last time, so the visibility call is made on a change and not in each update.
void UpdateOnlineLapTimeRows(uint32_t hud) {
  const RaceState* s = State();
  if (s == nullptr) return;
  if (s->presetRun == 0) {
    UpdateHudItemC(hud);
    return;
  }
  const uint32_t item = Hud(hud)->itemC;
  if (Hud(hud)->viewedCar != s->players[0].car) {
    if (Load<uint8_t>(kOnlineLapRowsLatch) != 0 && item != 0) {
      SetLapTableVisible(item, 0);
      // Clears the old times once, as the view moves to another car; the latch then keeps this
      // from being repeated.
      for (int32_t k = 0; k < 3; ++k) SetLapTimeValue(item, k, -1);
    }
    Store<uint8_t>(kOnlineLapRowsLatch, 0);
    return;
  }
  if (item != 0) {
    if (Load<uint8_t>(kOnlineLapRowsLatch) == 0) SetLapTableVisible(item, 1);
    const PlayerHudRecord& p = s->players[0];
    for (int32_t k = 0; k < 3; ++k) {
      int32_t value = -1;
      // The row of the lap under way runs with the clock, earlier rows take finished times from
      // the splits and later ones get -1. With one lap done, row 0 has its final time, row 1 the
      // clock and row 2 the value -1.
      if (k == p.laps) {
        value = p.lapClock;
      } else if (k < p.laps) {
        value = hud::LapTimeFromSplits(s->buffer, 0, k);
      }
      SetLapTimeValue(item, k, value);
      // A race of two laps hides row 2, whatever value it was given.
      SetLapRowVisible(item, k, k < s->laps ? 1 : 0);
    }
  }
  Store<uint8_t>(kOnlineLapRowsLatch, 1);
}

// Slots go by player order, the same numbering as viewedIndex, so the badge lands on the viewed
// player's slot. A car that is not present is passed over and its slot keeps what was last
// written.
void UpdateOnlineEntrantList(uint32_t hud) {
  const RaceState* s = State();
  if (s == nullptr) return;
  if (s->presetRun == 0) {
    UpdateEntrantList(hud);
    return;
  }
  const uint32_t item = Hud(hud)->entrantList;
  if (item == 0) return;
  const uint32_t table = PlayerOrder();
  for (int32_t i = 0; i < Bounded(s->carCountB); ++i) {
    const uint32_t car = TableEntry(table, i);
    if (!Present(car)) continue;
    const RaceCar& c = *GuestRef<RaceCar>(car);
    UpdateRaceBoardSlot(item, i, c.pulseStateCopy, c.pulseRequest, c.levelCopies[0], c.levelCopies[1],
                        c.levelCopies[2], c.levelMargin);
  }
  ShowRaceBoardBadge(item, Hud(hud)->viewedIndex);
}

// The result points into the player record and is no copy. The text there may lack an end byte, so
// it goes through CopyBoundedText before it is drawn. A car without a record gives 0.
uint32_t GetCarPlayerName(uint32_t, uint32_t car) {
  const uint32_t record = PlayerRecordOfCar(car);
  return record != 0 ? record + uint32_t(offsetof(PlayerRecord, name)) : 0;
}

// A car without a record counts as unflagged.
uint32_t GetCarPlayerFlag(uint32_t, uint32_t car) {
  const uint32_t record = PlayerRecordOfCar(car);
  return record != 0 ? PlayerRecordAt(record).flagA : 0;
}

// Rebuilds the rows from race order, so row 0 is the leader. Rows past the car count, rows of
// absent cars and, with no race state, the whole board are cleared.
void RefreshLeaderBoard(uint32_t hud) {
  auto h = Online(hud);
  const RaceState* s = State();
  const uint32_t table = RaceOrder();
  const int32_t cars = s != nullptr ? Bounded(s->carCount) : 0;
  for (int32_t i = 0; i < kLeaderBoardRows; ++i) {
    const uint32_t car = i < cars ? TableEntry(table, i) : 0;
    if (!Present(car)) {
      h->leaderNames[i] = 0;
      h->leaderFlags[i] = 0;
      h->leaderScroll[i] = C(kImageZero);
      continue;
    }
    const uint32_t old = h->leaderNames[i];
    h->leaderNames[i] = GetCarPlayerName(hud, car);
    h->leaderFlags[i] = uint8_t(GetCarPlayerFlag(hud, car));
    // Names are compared by address, which tells one player record from another. When a row passes
    // to another player his name starts unscrolled, while an unchanged row keeps its offset.
    if (h->leaderNames[i] != old) h->leaderScroll[i] = C(kImageZero);
  }
}

// Draws what RefreshLeaderBoard stored. Label and name are each drawn twice, first as a dark
// shadow and then in white over it, so the order of the calls matters.
void DrawLeaderBoard(uint32_t hud) {
  auto h = Online(hud);
  GuestStackFrame frame;
  const uint32_t name = frame.Allocate(kOnlineTextBytes + 4);
  const float zero = C(kImageZero), one = C(kImageOne), half = C(kMapTextScale), shadow = C(kLeaderShadowAlpha);
  for (int32_t i = 0; i < kLeaderBoardRows; ++i) {
    // A name of 0 marks a row without a player.
    if (h->leaderNames[i] == 0) continue;
    const float y = float(i) * C(kLeaderRowStep);
    if (h->leaderFlags[i] != 0) {
      const float flag_y = std::fmaf(float(i), C(kLeaderRowStep), C(kLeaderFlagY));
      DrawTextTimed(GetFontSystem(), C(kLeaderFlagX), flag_y, half, one, one, one, one, kFlagDrawFlags,
                    kOnlineFlagText);
    }
    const int32_t label = Load<int32_t>(kLeaderBoardLabels + 4 * uint32_t(i));
    DrawLabel(GetFontSystem(), C(kLeaderLabelShadowX), y + C(kLeaderShadowY), zero, zero, zero, shadow, label);
    DrawLabel(GetFontSystem(), C(kLeaderLabelX), y + C(kLeaderTextY), one, one, one, one, label);
    CopyBoundedText(name, h->leaderNames[i]);
    // Shadow and name share this scroll word, which is advanced after both draws so that they keep
    // the same offset.
    const uint32_t scroll = hud + ONLINE_MEMBER(leaderScroll) + 4 * uint32_t(i);
    const int32_t width =
        DrawTextStringScrolling(GetFontSystem(), C(kLeaderNameShadowX), y + C(kLeaderShadowY), zero, zero, zero, shadow,
                                kNameBandNear, kNameBandFar, 0, kNameGap, kNameDrawFlags, kNameFace, name, scroll);
    DrawTextStringScrolling(GetFontSystem(), C(kLeaderNameX), y + C(kLeaderTextY), one, one, one, one, kNameBandNear,
                            kNameBandFar, 0, kNameGap, kNameDrawFlags, kNameFace, name, scroll);
    // The name band is 328 - 118 = 210 pixels wide, the same as the limit: a name of 210 stands
    // still and one of 211 moves on by 1 with each draw.
    if (width > kNameScrollWidth) h->leaderScroll[i] = h->leaderScroll[i] + one;
  }
}

void DrawOnlineRaceMessage(uint32_t hud) {
  auto h = Online(hud);
  const int32_t kind = h->current.code;
  // Codes 1 to 3 have a text; the test also keeps the index into kMessageTexts between 0 and 2.
  if (h->messageShown != 1 || kind < 1 || kind > 3) return;
  GuestStackFrame frame;
  const uint32_t text = frame.Allocate(kOnlineTextBytes + 4);
  CopyBoundedText(text, hud + ONLINE_MEMBER(current.name));
  const uint32_t font = GetFontSystem();
  SetTextSlotFromString(font, SlotZero(font), text, 0);
  const float one = C(kImageOne);
  DrawTextTimed(font, C(kMessageX), C(kMessageY), C(kMapTextScale), one, one, one, one, 0,
                kMessageTexts[uint32_t(kind - 1)]);
}

// Puts the fade back to its start and fetches the title for the results. The start time needs no
// value yet, because StepRaceEndFade does not use the elapsed time while racing and sets the start
// when it leaves that state.
void ResetRaceEndFade(uint32_t hud) {
  auto h = Online(hud);
  for (auto& word : h->fadeCleared) word = 0;
  const uint32_t table = Load<uint32_t>(RegistryTypeSlot(kDataRegistry, kCourseTableType));
  const RaceState* s = State();
  const uint32_t key = s != nullptr ? Load<uint32_t>(hud::HudRaceState() + uint32_t(offsetof(RaceState, settings))) : 0;
  // The settings word serves as the text key of the course row. If the table, the key or the row
  // is lacking, the title text id becomes 0.
  const uint32_t row = table != 0 && key != 0 ? FindTableRecord(table, key, 0, 0, kTextEqual) : 0;
  h->fadeState = kFadeRacing;
  h->fadeLevel = 0;
  h->titleText = row != 0 ? Load<int32_t>(row + 20) : 0;
}

// A small state machine, racing, waiting, rising, shown, that moves on by one state at most in a
// call and returns the state reached. The last state stays until ResetRaceEndFade.
int32_t StepRaceEndFade(uint32_t hud) {
  auto h = Online(hud);
  const int32_t clock = Hud(hud)->clock.ticks;
  // Subtracted as unsigned words so that a clock that wraps causes no signed overflow, then
  // divided from ticks into frames.
  const int32_t elapsed = int32_t(uint32_t(clock) - uint32_t(int32_t(h->fadeStart))) / kRaceClockStep;
  switch (int32_t(h->fadeState)) {
    case kFadeRacing:
      if (State() != nullptr && State()->raceProgress == kRaceOverPhase) {
        h->fadeStart = clock;
        h->fadeState = kFadeWaiting;
      }
      break;
    case kFadeWaiting:
      if (elapsed >= kFadeWaitFrames) {
        h->fadeStart = clock;
        h->fadeState = kFadeRising;
      }
      break;
    case kFadeRising: {
      // Worked out from the elapsed time and not added up, so the rise does not depend on how
      // often this is called: 10 frames after the start the level is 40.
      const int32_t level = int32_t(uint32_t(elapsed) * uint32_t(kFadeLevelStep));
      h->fadeLevel = level;
      if (level >= kFadeFullLevel) {
        h->fadeLevel = kFadeFullLevel;
        h->fadeState = kFadeShown;
      }
      break;
    }
    default:
      break;
  }
  return h->fadeState;
}

// --- The class ---------------------------------------------------------------------------

namespace {

// The viewed player (the global index) and his car from the player-order
// table; an index outside the race's cars views no car.
void TakeViewedPlayer(uint32_t hud) {
  auto h = Hud(hud);
  const int32_t index = Load<int32_t>(kViewedCarIndex);
  // The index is kept even when it names no car, so code that needs the car has to test viewedCar
  // for 0.
  h->viewedIndex = index;
  h->viewedCar = index >= 0 && index < kMostRaceCars ? TableEntry(PlayerOrder(), index) : 0;
}

void DrawElementSprites(uint32_t element) { CallGuest(kDrawHudSpriteGroupsAddress, element); }

}  // namespace

// Creates the elements and clears leader board, messages and fade. What is created here has its
// release in ReleaseOnlineRaceHud, and an added element needs a line in both.
int32_t ResetOnlineRaceHud(uint32_t hud) {
  TakeViewedPlayer(hud);
  hud::BeginRaceHudReset(hud);
  CreateHudItemA(hud);
  CreateHudItemB(hud);
  CreateHudSpriteSet(hud);
  CreateHudItemC(hud);
  CreateHudItemD(hud);
  CreateEntrantListItem(hud);
  CreateLapPanel(hud);
  CreatePositionItem(hud);
  auto h = Online(hud);
  for (int32_t i = 0; i < kLeaderBoardRows; ++i) {
    h->leaderNames[i] = 0;
    h->leaderFlags[i] = 0;
    h->leaderScroll[i] = 0.0f;
  }
  // With no message shown, the first event taken from the queue becomes the current one at once.
  h->messageShown = 0;
  h->waitingHeld = 0;
  h->messageFrames = 0;
  ResetRaceEndFade(hud);
  // Chosen by the state at reset time. Update and draw put the same question again on their own
  // calls.
  if (OneView()) {
    CreateCourseMapA(hud);
    CreateStatusElement(hud);
  } else {
    CreateGaugeLayout(hud);
  }
  return 0;
}

// While the game is paused nothing moves on, message times and the end fade included.
int32_t UpdateOnlineRaceHud(uint32_t hud) {
  if (GamePausedByEitherByte()) return 0;
  TakeViewedPlayer(hud);
  UpdateHudClock(hud + HUD_MEMBER(clock));
  StepFadeOverlay(hud + HUD_MEMBER(fade));
  UpdateHudFadeIn(hud);
  UpdateHudItemA(hud);
  UpdateHudItemB(hud);
  // Called through the class table, so the routine in that slot decides the layout and not a fixed
  // call to LayOutOnlineRaceHud.
  CallGuest(VirtualRoutine(hud, kRaceHudLayoutSlot), hud);
  UpdateOnlineLapTimeRows(hud);
  UpdateHudItemD(hud);
  UpdateOnlineEntrantList(hud);
  UpdateLapPanel(hud);
  const RaceState* s = State();
  if (const uint32_t item = Hud(hud)->positionItem; item != 0 && s != nullptr) {
    const uint32_t car = Hud(hud)->viewedCar;
    const int32_t place = s->presetRun != 0 ? (car != 0 ? int32_t(GuestRef<RaceCar>(car)->hudPlace) : 0)
                                            : int32_t(s->players[0].place);
    // Places count from 0, so 0 is displayed as 1.
    SetTwoNumbers(item, int32_t(uint32_t(place) + 1), s->activeCarCount);
  }
  RefreshLeaderBoard(hud);
  UpdateOnlineMessages(hud);
  StepRaceEndFade(hud);
  if (OneView()) {
    UpdateMapMarkerItemA(hud);
    UpdateMeterItem(hud);
  } else {
    UpdateGaugeLayout(hud);
  }
  return 0;
}

// Holds two messages, the current one on the line and one waiting. An update takes one event from
// the queue at most, and further events stay there. The remaining time is kept in a local and
// written back at the end, so each branch must leave it right.
void UpdateOnlineMessages(uint32_t hud) {
  auto h = Online(hud);
  int32_t t = h->messageFrames;
  if (t > 0) {
    t -= 1;
    if (t == 0) {
      if (h->waitingHeld == 1) {
        // The waiting message moves up as the current one runs out and begins with the full 180
        // frames.
        std::memcpy(GuestToHost(hud + ONLINE_MEMBER(current)), GuestToHost(hud + ONLINE_MEMBER(waiting)),
                    sizeof(OnlineMessage));
        t = kMessageFrames;
        h->messageShown = 1;
        h->waitingHeld = 0;
      } else {
        h->messageShown = 0;
      }
    }
  }
  const uint32_t manager = OnlineManagerAddress();
  const uint32_t queue = manager != 0 ? manager + uint32_t(offsetof(OnlineManagerBase, events)) : 0;
  if (h->messageShown == 1) {
    // A new message is fetched once the waiting place is free, and it shortens the current one:
    // 150 frames left become 60, while 40 stay 40. With a long queue a message that has just moved
    // up is cut in the same update, so each then lasts about 60.
    if (h->waitingHeld == 0 && queue != 0 && PopOnlineMessage(queue, hud + ONLINE_MEMBER(waiting)) == 1) {
      h->waitingHeld = 1;
      if (t > kMessageFramesCut) t = kMessageFramesCut;
    }
  } else if (queue != 0 && PopOnlineMessage(queue, hud + ONLINE_MEMBER(current)) == 1) {
    // Reached in the same update in which the last message ran out, so a queued one follows
    // without a gap.
    h->messageShown = 1;
    t = kMessageFrames;
  }
  h->messageFrames = t;
}

// Copies the oldest event to `out` and returns 1, or returns -1 and leaves `out` untouched. The
// destination must have room for a whole OnlineEvent.
int32_t PopOnlineMessage(uint32_t queue, uint32_t out) {
  OnlineEventQueue& q = *GuestRef<OnlineEventQueue>(queue);
  const int32_t read = q.readIndex, capacity = q.capacity;
  // Equal indexes mean an empty ring.
  if (read == q.writeIndex) return -1;
  // A queue the HUD cannot read within its records holds nothing for it.
  if (capacity <= 0 || read < 0 || read >= capacity || q.entries == 0 ||
      uint64_t(q.entries) + uint64_t(capacity) * sizeof(OnlineEvent) > (uint64_t(1) << 32)) {
    if (g_bad_queue_logged.First()) {
      if (auto* log = CoreLogger()) {
        log->warn("[hud] online message queue with read index {} and capacity {}: read as empty", read, capacity);
      }
    }
    return -1;
  }
  std::memcpy(GuestToHost(out), GuestToHost(q.entries + uint32_t(read) * uint32_t(sizeof(OnlineEvent))),
              sizeof(OnlineEvent));
  // The ring wraps: with a capacity of 8, index 7 is followed by 0. The index moves after the
  // record has been copied out.
  q.readIndex = read + 1 >= capacity ? 0 : read + 1;
  return 1;
}

// Without presetRun the gauge layout view is drawn. Otherwise the view flags pick the map page or
// the HUD, with the map page first if both bits are set, and neither bit draws neither.
void DrawOnlineRaceHud(uint32_t hud) {
  const uint32_t flags = Load<uint32_t>(kViewSetupFlags);
  bool board = false;
  if (!OneView()) {
    DrawElementSprites(HudMainElement(hud));
    DrawGaugeLayout(hud);
    DrawRaceHudLapPanel(hud);
    board = true;
  } else if ((flags & hud::kViewFlagMapA) != 0) {
    DrawOnlineMapPage(hud);
  } else if ((flags & hud::kViewFlagHud) != 0) {
    DrawElementSprites(HudMainElement(hud));
    DrawStatusElement(hud);
    board = true;
  }
  if (board) {
    // Leader board and results go with the two HUD views and are left out on the map page.
    DrawLeaderBoard(hud);
    DrawOnlineResults(hud);
  }
  // Message and fade overlay belong to all views and come last, after the elements they may cover.
  DrawOnlineRaceMessage(hud);
  DrawElementIfVisible(hud + HUD_MEMBER(fade));
}

void DrawOnlineResults(uint32_t hud) {
  auto h = Online(hud);
  // Nothing is drawn until the waiting time after the race has passed.
  if (h->fadeState < kFadeRising) return;
  const RaceState* s = State();
  const int32_t a = std::clamp(int32_t(h->fadeLevel), 0, kFadeFullLevel);
  // The alpha sits in the top byte and the colour bits stay 0, so this is black at a fraction of
  // the level.
  const uint32_t dim = uint32_t(TruncateToWord(float(a) * C(kMapTextScale))) << 24;
  // White with the level as its alpha: level 255 gives 0xFFFFFFFF and level 0 gives 0x00FFFFFF.
  const uint32_t bar = (uint32_t(a) << 24) + 0xFFFFFFu;
  DrawElementRect(dim, 0, C(kImageZero), C(kImageZero), C(kResultScreenWidth), C(kResultScreenHeight));
  DrawElementRect(bar, 0, C(kResultBarTop), C(kResultBarLeft), C(kResultScreenWidth), C(kResultBarBottom));
  const float one = C(kImageOne), half = C(kMapTextScale), alpha = float(a) * C(kResultAlphaScale);
  const uint32_t font = GetFontSystem();
  DrawTextTimed(font, C(kResultTitleX), C(kResultTitleY), half, one, one, one, alpha, 0, h->titleText);
  if (s == nullptr) return;
  GuestStackFrame frame;
  const uint32_t buffer = frame.Allocate(kTextBufferBytes);
  const uint32_t table = RaceOrder();
  const auto& times = Results().resultTimes;
  // Limited to kMaxResults because `i` also indexes the result times.
  const int32_t players = std::clamp(int32_t(s->carCount), 0, kMaxResults);
  for (int32_t i = 0; i < players; ++i) {
    const uint32_t car = TableEntry(table, i);
    const int32_t time = times[i];
    // A skipped car leaves its row empty, since the height below comes from `i` and not from the
    // number of rows drawn.
    if (car == 0 || GuestRef<RaceCar>(car)->startMode != 1 || time <= 0) continue;
    const float y = float(i) * C(kLeaderRowStep) + C(kResultRowY);
    DrawTextTimed(font, C(kResultLabelX), y, half, one, one, one, alpha, 0, kResultRowLabelFirst + i);
    // Time words are three units a thousandth; the differences are taken in
    // 64 bits so that no pair of words overflows.
    const int64_t d = i == 0 ? int64_t(time) : int64_t(time) - int64_t(int32_t(times[0]));
    // A first time of 273705 units is 91235 thousandths and reads 1:31.235. A second time of
    // 277311 is 3606 units behind, so 1202 thousandths, and reads +1.202.
    const int64_t ms = d / 3, seconds = ms / 1000, minutes = seconds / 60;
    if (i == 0) {
      const std::array<console::PrintfArg, 3> args{int32_t(minutes % 100), int32_t(seconds % 60), int32_t(ms % 1000)};
      FormatInto(buffer, kResultTimeFormat, args);
    } else {
      const std::array<console::PrintfArg, 2> args{int32_t(seconds % 60), int32_t(ms % 1000)};
      FormatInto(buffer, kResultDifferenceFormat, args);
    }
    DrawString(font, C(kResultTimeX), y, half, one, one, one, alpha, kResultTimeFlags, buffer);
    if (GetCarPlayerFlag(hud, car) != 0) {
      DrawTextTimed(font, C(kResultFlagX), y, half, one, one, one, alpha, kResultFlagFlags, kOnlineFlagText);
    }
    // The buffer held the time until it was drawn above, so the name may replace it now.
    CopyBoundedText(buffer, GetCarPlayerName(hud, car));
    SetTextSlotAscii(font, SlotZero(font), buffer);
    DrawTextTimed(font, C(kResultNameX), y, half, one, one, one, alpha, 0, kOnlineNameText);
  }
}

// Shows the map element with a line of texts over it: the map number, the viewed car's player and
// four labels.
void DrawOnlineMapPage(uint32_t hud) {
  DrawElementSprites(hud + HUD_MEMBER(mapElement));
  const uint32_t flags = Load<uint32_t>(kViewSetupFlags);
  int32_t n = 1;
  for (int32_t k = 0; k < 3; ++k) {
    // The first set bit wins: 0x200000 and 0x400000 together give 2. With none set the number
    // stays 1.
    if ((flags & kMapPageNumberBits[k]) != 0) {
      n = k + 1;
      break;
    }
  }
  const uint32_t font = GetFontSystem();
  GuestStackFrame frame;
  const uint32_t buffer = frame.Allocate(kTextBufferBytes);
  const std::array<console::PrintfArg, 1> args{n};
  FormatInto(buffer, kMapNumberFormat, args);
  // Slot 0 carries the number first and the name afterwards, so the number has to be drawn before
  // the slot is filled again.
  SetTextSlotFromString(font, SlotZero(font), buffer, 0);
  const float one = C(kImageOne), half = C(kMapTextScale), row = C(kMapTextRowA);
  DrawTextTimed(font, C(kMapTextX[6]), row, half, one, one, one, one, kMapPageTextFlags, kMapPageNumberText);
  const uint32_t car = Hud(hud)->viewedCar;
  CopyBoundedText(buffer, GetCarPlayerName(hud, car));
  SetTextSlotAscii(font, SlotZero(font), buffer);
  DrawTextTimed(font, C(kMapTextX[5]), row, half, one, one, one, one, kMapPageTextFlags,
                GetCarPlayerFlag(hud, car) != 0 ? kOnlineFlaggedNameText : kOnlineNameText);
  // These are guest addresses of the x positions, loaded at the draw.
  const uint32_t xs[4] = {kMapTextX[4], kMapTextX[3], kMapTextX[2], kMapPageLastLabelX};
  for (uint32_t k = 0; k < 4; ++k) {
    DrawTextTimed(font, C(xs[k]), row, half, one, one, one, one, kMapPageLabelFlags, kMapPageLabels[k]);
  }
}

// Undoes ResetOnlineRaceHud and unloads the HUD texture group.
int32_t ReleaseOnlineRaceHud(uint32_t hud) {
  UnloadTextureGroup(kHudTextureGroup);
  ReleaseRaceHudBase(hud);
  ReleaseHudItemA(hud);
  ReleaseHudItemB(hud);
  ReleaseHudSpriteSet(hud);
  ReleaseHudItemC(hud);
  ReleaseHudItemD(hud);
  ReleaseEntrantList(hud);
  ReleaseLapPanel(hud);
  ReleasePositionItem(hud);
  // Both view sets: each release skips what was not made, so the set the
  // reset built goes even when the view word changed since.
  ReleaseCourseMapA(hud);
  ReleaseStatusElement(hud);
  // The status element's meter item, which its release leaves.
  FreeMember(hud, HUD_MEMBER(meterItem));
  ReleaseGaugeLayout(hud);
  return 0;
}

// The position in the list is the routine's slot. UpdateOnlineRaceHud finds the layout routine by
// kRaceHudLayoutSlot, so the order must not change.
void WriteOnlineRaceHudClassTable() {
  const uint32_t methods[kRaceHudClassSlots] = {kSetUpOnlineRaceHudAddress,  kLayOutOnlineRaceHudAddress,
                                                kResetOnlineRaceHudAddress,  kUpdateOnlineRaceHudAddress,
                                                kDrawOnlineRaceHudAddress,   kReleaseOnlineRaceHudAddress};
  for (uint32_t s = 0; s < kRaceHudClassSlots; ++s) Store<uint32_t>(kOnlineRaceHudClassTable + 4 * s, methods[s]);
}

// --- Data and registration ------------------------------------------------------------

void WriteLeaderBoardImageData() {
  // Rows 48 pixels apart upward from the foot of the screen's left side.
  Store<float>(kLeaderFlagY, 640.0f);
  Store<float>(kLeaderFlagX, 140.0f);
  // Two pixels below the text, as the name's shadow is two to its right.
  Store<float>(kLeaderShadowY, 662.0f);
  Store<float>(kLeaderTextY, 660.0f);
  Store<float>(kLeaderLabelX, 0.0f);
  Store<float>(kLeaderNameShadowX, 2.0f);
  Store<float>(kLeaderNameX, 0.0f);
}
void WriteMessageX() { Store<float>(kMessageX, 440.0f); }
// The conversions must match the arguments DrawOnlineResults passes: two numbers for a difference
// and three for a time.
void WriteOnlineHudTexts() {
  rex::WriteGuestString(kResultDifferenceFormat, "+%d.%03d");
  rex::WriteGuestString(kResultTimeFormat, "%d:%02d.%03d");
  Store<float>(kResultBarLeft, 160.0f);
  Store<float>(kResultBarBottom, 378.0f);
  Store<float>(kResultTitleX, 640.0f);
  Store<float>(kResultTitleY, 120.0f);
  Store<float>(kResultRowY, 560.0f);
  Store<float>(kResultLabelX, 200.0f);
  Store<float>(kResultTimeX, 1080.0f);
  Store<float>(kResultFlagX, 300.0f);
  Store<float>(kResultNameX, 340.0f);
  Store<float>(kMapPageLastLabelX, 240.0f);
}
// The extent of the dimming rectangle, which covers the screen from its origin.
void WriteResultScreenSize() {
  Store<float>(kResultScreenWidth, 1280.0f);
  Store<float>(kResultScreenHeight, 720.0f);
}
void WriteLeaderBoardLabels() {
  // The places' texts of the result table's rows.
  for (int32_t i = 0; i < kLeaderBoardRows; ++i) {
    Store<int32_t>(kLeaderBoardLabels + 4 * uint32_t(i), kResultRowLabelFirst + i);
  }
}

}  // namespace game

namespace game {

// The class table holds five of these same addresses, so a call through one of its slots arrives
// at the host function bound here.
void RegisterOnlineRaceHudRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kLayOutOnlineRaceHudAddress, &rex::GuestAdapter<&LayOutOnlineRaceHud>);
  builder.Add(kUpdateOnlineLapTimeRowsAddress, &rex::GuestAdapter<&UpdateOnlineLapTimeRows>);
  builder.Add(kUpdateOnlineEntrantListAddress, &rex::GuestAdapter<&UpdateOnlineEntrantList>);
  builder.Add(kGetCarPlayerNameAddress, &rex::GuestAdapter<&GetCarPlayerName>);
  builder.Add(kGetCarPlayerFlagAddress, &rex::GuestAdapter<&GetCarPlayerFlag>);
  builder.Add(kRefreshLeaderBoardAddress, &rex::GuestAdapter<&RefreshLeaderBoard>);
  builder.Add(kDrawLeaderBoardAddress, &rex::GuestAdapter<&DrawLeaderBoard>);
  builder.Add(kDrawOnlineRaceMessageAddress, &rex::GuestAdapter<&DrawOnlineRaceMessage>);
  builder.Add(kResetRaceEndFadeAddress, &rex::GuestAdapter<&ResetRaceEndFade>);
  builder.Add(kStepRaceEndFadeAddress, &rex::GuestAdapter<&StepRaceEndFade>);
  builder.Add(kResetOnlineRaceHudAddress, &rex::GuestAdapter<&ResetOnlineRaceHud>);
  builder.Add(kUpdateOnlineRaceHudAddress, &rex::GuestAdapter<&UpdateOnlineRaceHud>);
  builder.Add(kDrawOnlineRaceHudAddress, &rex::GuestAdapter<&DrawOnlineRaceHud>);
  builder.Add(kReleaseOnlineRaceHudAddress, &rex::GuestAdapter<&ReleaseOnlineRaceHud>);
  builder.Add(kUpdateOnlineMessagesAddress, &rex::GuestAdapter<&UpdateOnlineMessages>);
  builder.Add(kPopOnlineMessageAddress, &rex::GuestAdapter<&PopOnlineMessage>);
  builder.Add(kDrawOnlineResultsAddress, &rex::GuestAdapter<&DrawOnlineResults>);
  builder.Add(kDrawOnlineMapPageAddress, &rex::GuestAdapter<&DrawOnlineMapPage>);
}

}  // namespace game
