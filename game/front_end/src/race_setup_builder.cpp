/*
 * Fills a guest RaceSetup block from the saved progress, the online settings and the game's record
 * tables. BuildRaceSetup loads the tables into one static set, zeroes the block, builds the
 * visible entry list and hands over to Build, which resolves the progress words into record
 * indexes and copies the matching records in. Build branches on the race type and may return
 * early, leaving the fields it has not reached at zero. The tables must be loaded before the
 * visible list, and the visible list before Build, because the entry draw reads its counts.
 */
#include "game/front_end/race_setup_builder.h"

#include <algorithm>
#include <cstring>

#include <spdlog/spdlog.h>

#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/front_end/front_end_data.h"
#include "game/front_end/front_end_utilities.h"
#include "game/front_end/record_tables.h"
#include "game/front_end/screen_object.h"
#include "game/online_screens/online_race_settings.h"
#include "game/race/entry_record.h"
#include "game/save_data/progress_block.h"
#include "game/support/log.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

constexpr int32_t kDefaultLaps = 3;
// The local race builds the cars of its first two players.
constexpr int32_t kLocalRacePlayers = 2;

uint32_t BuilderSet() {
  // Allocated on the first call and reused by later ones, so all builds share one set and must not
  // overlap.
  static const uint32_t set = rex::memory::AllocateGuestData(sizeof(RecordTableSet));
  return set;
}

// The first item of the category, group and variant; -1 when none.
int32_t FindItem(uint32_t set, int32_t category, int32_t group, int32_t variant) {
  for (int32_t i = 0; i < TableSet(set).itemCount; ++i) {
    if (GetItemGroup(set, i) == group && GetItemByte45(set, i) == variant && GetItemCategory(set, i) == category) return i;
  }
  return -1;
}

int32_t FindStage(uint32_t set, int32_t key) {
  for (int32_t i = 0; i < TableSet(set).stageCount; ++i) {
    if (GetStageField52(set, i) == key) return i;
  }
  return -1;
}

// k is an item index; an index outside the table reads 0 instead of running past the progress
// block's array.
uint32_t PaintWord(const be<uint32_t> (&table)[kPaintWordCount], int32_t k) {
  return k >= 0 && k < kPaintWordCount ? uint32_t(table[k]) : 0u;
}

// Player p's three paint parts from the paint tables' words of item k.
void FillPaint(RaceSetup& s, int p, int32_t k) {
  const ProgressBlock& b = Progress();
  const float scale = Load<float>(PaintScale);
  for (int j = 0; j < kPaintPartCount; ++j) {
    PaintPart& part = *reinterpret_cast<PaintPart*>(&s.playerStyles[p][sizeof(PaintPart) * uint32_t(j)]);
    part.colourIndex = uint8_t(PaintWord(b.paintIndex[j], k));
    const uint32_t tint = PaintWord(b.paintTint[j], k);
    for (int c = 0; c < 3; ++c) {
      // c picks the tint's bytes from the top down, bits 16 to 23 first. A byte of 127 is the
      // neutral point: tint 0xFF7F00 gives offsets of 128, 0 and -127 times the scale.
      const int32_t byte = int32_t((tint >> (8 * (2 - c))) & 0xFF);
      part.offsets[c] = float(byte - 127) * scale;
    }
  }
}

void CopyItem(uint32_t set, uint32_t entry, int32_t item) {
  const uint32_t record = GetItemRecord(set, item);
  if (record != 0) CopyEntryRecord(entry, record);
}

// Releases an object of the block through its class's deleting slot.
void ReleaseObject(be<uint32_t>& word) {
  if (const uint32_t object = word; object != 0) {
    CallGuest<uint32_t>(VirtualRoutine(object, 0), object, 1u);
    word = 0;
  }
}

// Writes the event part word by word for the race types that load no event record; type 0 loads
// one instead.
void EventWords(uint32_t setup, int32_t category, int32_t selector, int32_t kind, int32_t flag, uint32_t stage_name,
                int32_t laps, int32_t race_type) {
  const uint32_t event = setup + uint32_t(offsetof(RaceSetup, event));
  Store<int32_t>(event + kEventPartHeader, 0);
  Store<int32_t>(event + kEventPartCategory, category);
  Store<int32_t>(event + kEventPartSelector, selector);
  Store<int32_t>(event + kEventPartKindCode, kind);
  Store<int32_t>(event + kEventPartKindFlag, flag);
  Store<int32_t>(event + kEventPartZeroWord, 0);
  Store<uint32_t>(event + kEventPartStageName, stage_name);
  Store<int32_t>(event + kEventPartLapCount, laps);
  Store<int32_t>(event + kEventPartRaceType, race_type);
}

void LogBuilt(const RaceSetup& s, int32_t type, int32_t stage_key) {
  if (auto* log = CoreLogger()) {
    log->info("[front end] race set-up: type {}, stage key {}, {} laps", type, stage_key, int32_t(s.laps));
  }
}

void Build(uint32_t setup, uint32_t set) {
  RaceSetup& s = *GuestRef<RaceSetup>(setup);
  ProgressBlock& p = Progress();
  const uint32_t event_part = setup + uint32_t(offsetof(RaceSetup, event));
  const uint32_t stage_part = setup + uint32_t(offsetof(RaceSetup, course));
  const uint32_t first_entry = setup + uint32_t(offsetof(RaceSetup, players[0]));
  const uint32_t second_entry = setup + uint32_t(offsetof(RaceSetup, players[1]));

  // The entry: a random group (5) and a random ordinal (0) draw on the one
  // random value of the frame.
  int32_t group = p.entryGroup, ordinal = p.entryOrdinal;
  // Group 5 draws from groups 1 to 3, so this draw does not give group 4. A random value of 7
  // gives 7 % 3 + 1 = 2, and the zeroed ordinal makes the next step draw one too.
  if (group == 5) {
    group = int32_t(GetFrameRandom() % 3 + 1);
    ordinal = 0;
  }
  if (ordinal == 0 && group >= 1 && group <= 4) {
    // With the same 7 and four visible entries, the ordinal is 7 % 4 + 1 = 4; ordinals count from
    // 1.
    const int32_t count = TableSet(set).visibleGroupCounts[group - 1];
    // A group without a visible entry has no ordinal to draw.
    if (count > 0) ordinal = int32_t(GetFrameRandom() % uint32_t(count) + 1);
  }
  s.entryNumber = GetVisibleEntryNumber(set, group, ordinal);

  const int32_t type = p.raceType;
  int32_t item = -1, second_item = 0;
  // Type 6 stops here, with just the profile option and the entry number filled in.
  if (type == 6) return;
  const int32_t category = p.selectedCategory;
  if (type == 3) {
    const int32_t players = p.localPlayerCount;
    for (int32_t i = 0; i < players && i < kLocalRacePlayers; ++i) {
      // A local car that is not found falls back to item 0 rather than ending the build, unlike
      // the other types.
      const int32_t found = FindItem(set, p.localCategory[i], p.localGroup[i], p.localVariant[i]);
      (i == 0 ? item : second_item) = found >= 0 ? found : 0;
    }
    if (item < 0) item = 0;
  } else {
    // The per-category arrays start at category 1, hence the - 1 below; a category outside the
    // range leaves item at -1 and ends the build.
    if (category >= 1 && category <= kItemCategoryCount) {
      item = FindItem(set, category, p.categoryGroup[category - 1], p.categoryVariant[category - 1]);
    }
    if (item < 0) return;
  }
  int32_t stage = FindStage(set, p.stageKey);
  // Online types must pass this check too, although their stage index is replaced further down.
  if (stage < 0) return;
  const int32_t option = p.optionWordB == 1 ? 2 : int32_t(p.optionWordB);

  s.regionFlag = uint32_t(int32_t(p.regionFlag));
  if (type == 0) {
    p.eventState = 2;
    const int32_t cursor = p.eventCursor;
    const int32_t e = cursor >= 0 && cursor < kSelectedEventCount ? int32_t(p.selectedEvents[cursor]) : -1;
    if (e == -1) return;
    // From the second event on, the entry follows the event's stage and is written back to the
    // progress block. An event without a stage passes -1 through each getter and ends as entry
    // number -1. The first event keeps the entry chosen above.
    if (cursor > 0) {
      const int32_t x = GetStageField32(set, FindStageOfEvent(set, e));
      p.entryGroup = GetEntryGroup(set, x);
      p.entryOrdinal = GetEntryField8(set, x);
      s.entryNumber = GetVisibleEntryNumber(set, p.entryGroup, p.entryOrdinal);
    }
    s.laps = kDefaultLaps;
    s.playerCategory = category;
    CopyItem(set, first_entry, item);
    s.entryOptionA[0] = p.firstProfileOption;
    FillPaint(s, 0, item);
    s.eventFlag = p.lastResult != 0 ? 1 : 0;
    s.event.raceKind = uint32_t(type);
    if (const uint32_t record = GetEventRecord(set, e)) LoadEventRecord(event_part, record);
    const uint32_t stages = Load<uint32_t>(RegistryTypeSlot(kDataRegistry, kStageTableKind));
    // The course name comes from the event record just loaded; without a record it is the zero of
    // the cleared block and no course is looked up.
    const uint32_t name = s.event.courseName;
    const uint32_t course = stages != 0 && name != 0 ? FindTableRecord(stages, name, 0, 0, kTextEqual) : 0;
    if (course != 0) LoadCourseRecord(stage_part, course);
    LogBuilt(s, type, p.stageKey);
    return;
  }
  if (type == 4 || type == 5) {
    const OnlineRaceSettings& online = OnlineSettings();
    stage = online.stageIndex;
    const int32_t x = GetStageField32(set, stage);
    s.entryNumber = GetVisibleEntryNumber(set, GetEntryGroup(set, x), GetEntryField8(set, x));
    item = online.localItemIndex;
  }
  const uint32_t stage_record = GetStageRecord(set, stage);
  if (stage_record != 0) LoadCourseRecord(stage_part, stage_record);
  const uint32_t stage_name = stage_record != 0 ? Load<uint32_t>(stage_record) : 0;
  switch (type) {
    case 1:
    case 2:
      s.laps = kDefaultLaps;
      s.playerCategory = category;
      CopyItem(set, first_entry, item);
      s.entryOptionA[0] = p.firstProfileOption;
      s.entryOptionB[0] = option;
      FillPaint(s, 0, item);
      if (type == 1) {
        EventWords(setup, category, category, 13, 1, stage_name, kDefaultLaps, type);
      } else {
        EventWords(setup, category, 0, 0, 0, stage_name, kDefaultLaps, type);
        // Mode 2 races without a second player: the entry is cleared and rivalSlot gets -1, since
        // the zeroed block would otherwise leave it at 0.
        if (p.rivalMode == 2) {
          ClearEntryRecord(second_entry);
          s.rivalSlot = -1;
          s.secondPlayer = 0;
        } else {
          s.secondPlayer = 1;
        }
      }
      s.optionC = p.optionWordA;
      break;
    case 3:
      s.laps = p.localLapCount;
      s.playerCategory = p.localCategory[0];
      CopyItem(set, first_entry, item);
      CopyItem(set, second_entry, second_item);
      s.entryOptionA[0] = p.localPlayerOption[0];
      s.entryOptionA[1] = p.localPlayerOption[1];
      s.entryOptionB[0] = p.localOptionB;
      s.entryOptionB[1] = p.localOptionB;
      FillPaint(s, 0, item);
      FillPaint(s, 1, second_item);
      EventWords(setup, p.localCategory[0], 0, 0, 0, stage_name, kDefaultLaps, type);
      // Stored unclamped: with four local players playerCount is 4 while viewCount is 2.
      s.playerCount = p.localPlayerCount;
      // The race's views on screen: one per local player that has a car
      // here (the first two), and at least the first player's.
      s.viewCount = std::clamp(int32_t(p.localPlayerCount), 1, kLocalRacePlayers);
      s.optionD = p.localOptionA;
      break;
    case 4:
    case 5: {
      const OnlineRaceSettings& online = OnlineSettings();
      s.laps = online.lapCount;
      s.playerCategory = category;
      CopyItem(set, first_entry, item);
      s.entryOptionA[0] = p.firstProfileOption;
      s.entryOptionB[0] = online.optionB;
      // Both online types are written to the event part as race type 4.
      EventWords(setup, category, category, 14, 1, stage_name, online.lapCount, 4);
      s.optionC = 0;
      s.optionD = online.optionD;
      break;
    }
    default:
      // A race type outside 0 to 6 fills nothing more.
      return;
  }
  LogBuilt(s, type, p.stageKey);
}

}  // namespace

void BuildRaceSetup(uint32_t setup) {
  const uint32_t set = BuilderSet();
  ClearRecordTableSet(set);
  LoadRecordTables(set, kDataRegistry);
  RaceSetup& s = *GuestRef<RaceSetup>(setup);
  // The block's in-race menu and HUD element would be lost with its words.
  ReleaseObject(s.menu);
  ReleaseObject(s.overlay);
  std::memset(&s, 0, sizeof(RaceSetup));
  // Written after the memset and outside Build, so it is present even when Build returns early.
  s.profileOption = Progress().secondProfileOption;
  BuildVisibleList(set, 1);
  Build(setup, set);
  // Build's early returns all come back here, so the set's arrays are freed however far it got.
  ReleaseRecordTables(set);
}

}  // namespace game
