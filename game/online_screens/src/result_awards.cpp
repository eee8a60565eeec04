// The result screen's awards and online counters: the counters of the race
// by result mode, the record tables rebuilt from the progress block, the
// awards the player has earned marked in the award table, and the progress
// block given back as it was after the counters.
#include <cmath>
#include <cstring>

#include "game/achievements/achievement_table.h"
#include "game/front_end/unlock_evaluation.h"
#include "game/online_manager/online_manager.h"
#include "game/online_screens/online_player_list.h"
#include "game/online_screens/online_result_screen.h"
#include "game/race_modes/race_globals.h"
#include "game/race_modes/race_mode_b.h"
#include "game/save_data/save_data_area.h"
#include "game/support/stack_frame.h"
#include "game/support/stand_in.h"
#include "lobby_internal.h"

namespace game {

namespace {

StandInOnce g_view_b_note;

// Sets the entry's flag in the award table; the award numbers in the functions below are entry
// numbers of that table.
void Mark(int32_t award) { ToggleEntryFlag(AwardEntryTable, award); }

// The award of a finished record of table B by its group and number.
int32_t RecordAward(int32_t group, int32_t number) {
  struct Row {
    int32_t group, number, award;
  };
  constexpr int32_t kAny = -1;
  // Group 7 gives its award for any number, the other groups need an exact match. Group 6 with
  // number 35 gives 26, group 6 with number 33 gives -1.
  constexpr Row kRows[] = {{1, 84, 10}, {1, 96, 9},  {1, 111, 8}, {6, 32, 25},
                           {6, 35, 26}, {6, 38, 28}, {7, kAny, 27}, {8, 5, 29}};
  for (const Row& r : kRows) {
    if (r.group == group && (r.number == kAny || r.number == number)) return r.award;
  }
  return -1;
}

// An index outside the status array reads as state 0, which is neither 3 nor 5, so such a record
// earns nothing and also rules out award 32.
int32_t RecordState(ProgressBlock& p, int32_t j) { return j >= 0 && j < kEventStatusCount ? int32_t(p.eventStatus[j]) : 0; }

// The online counters of modes 9 and 10; false when the local player only
// watched (word R 2): then nothing more is done.
bool CountOnlineRace(OnlineResultScreen& r, ProgressBlock& p) {
  const uint32_t manager = r.onlineManager;
  // Without a manager there is no local record: the race is still counted, but the search for
  // another player below does not run.
  const PlayerRecord* local = manager != 0 ? &OnlineManagerAt(manager).base.localPlayer : nullptr;
  if (local != nullptr && PlayerWordR(*local) == kPlayerRoleWithoutCar) return false;
  RaceModeGlobals& g = Results();
  const int32_t n = g.resultCount;
  // A race with a single result has no opponent and changes no counter; the win awards at the end
  // are still checked.
  if (n >= 2) {
    OnlineRacesPlayed(p) = OnlineRacesPlayed(p) + 1;
    // Everyone but the local player is an opponent, so 4 results add 3. The sum is unsigned so
    // that an overflow wraps instead of being undefined.
    OpponentsTotal(p) = int32_t(uint32_t(int32_t(OpponentsTotal(p))) + uint32_t(n - 1));
    if (g.localPlace == 0) OnlineWins(p) = OnlineWins(p) + 1;
    const int32_t places = n < kMaxOnlineResults ? n : kMaxOnlineResults;
    for (int32_t k = 0; k < places && local != nullptr; ++k) {
      const int32_t slot = g.values.online.slots[k];
      if (slot < 0 || slot >= kRemotePlayerRecords) continue;
      const uint32_t record = RemotePlayerRecord(manager, slot);
      if (record == 0) continue;
      // One result whose word differs from the local player's is enough; the break keeps award 1
      // and its counter to once a race.
      if (PlayerWordK(PlayerRecordAt(record)) != PlayerWordK(*local)) {
        Mark(1);
        OnlineResultCount(p) = OnlineResultCount(p) + 1;
        break;
      }
    }
  }
  // Read after the increment above, so a win in this race counts. Only the highest tier is marked:
  // 120 wins mark 23, not 12.
  const int32_t wins = OnlineWins(p);
  if (wins >= 200) {
    Mark(35);
  } else if (wins >= 100) {
    Mark(23);
  } else if (wins >= 50) {
    Mark(12);
  }
  return true;
}

}  // namespace

// Words count from 1: word 1 lies at the flag word itself, word 3 eight bytes further.
uint32_t RaceAwardWord(int32_t word) { return RaceAwardProgress() + kRaceCarFlagWord + 4 * uint32_t(word - 1); }

// [stand-in] The record view after races of result modes 0 and 1.
void BuildRecordViewB(uint32_t progress, int32_t event) {
  (void)progress;
  (void)event;
  g_view_b_note.Log("Online screens", "the record view of an event race is not rebuilt after an online result");
}

// The record-table set's availability and rewards from the progress block.
void BuildRecordTextLines(uint32_t set) { EvaluateUnlocks(set); }

void CopyProgressRecord(uint32_t buffer, uint32_t progress) {
  std::memcpy(GuestToHost(buffer), GuestToHost(progress), sizeof(ProgressBlock));
  // Must follow the copy, which would otherwise overwrite this class table with the progress
  // block's own first word.
  Store<uint32_t>(buffer, kProgressRecordClassTable);
}

void AssignProgressRecord(uint32_t progress, uint32_t copy) {
  // The first word is left out, so the live block keeps its own class table instead of taking the
  // copy's.
  std::memcpy(GuestToHost(progress + 4), GuestToHost(copy + 4), sizeof(ProgressBlock) - 4);
}

void MarkLocalResultApplied(uint32_t screen) {
  const uint32_t manager = ResultScreenAt(screen).onlineManager;
  if (manager == 0) return;
  OnlineManager& m = OnlineManagerAt(manager);
  m.base.localPlayer.state = kPlayerStateFinished;
  m.localNetState.phase = 0;
}

// The order matters: counters first, then the snapshot, then the table rebuild and the marks, then
// the restore. Counters changed after the snapshot would be lost at the end.
void ApplyResultAwards(uint32_t screen) {
  OnlineResultScreen& r = ResultScreenAt(screen);
  ProgressBlock& p = Progress();
  const int32_t mode = r.resultMode;
  if (mode == 0 || mode == 1) {
    const int32_t j = p.eventCursor;
    BuildRecordViewB(kProgressBlock, j >= 0 && j < kSelectedEventCount ? int32_t(p.selectedEvents[j]) : -1);
  } else if (mode == 7) {
    const int32_t rank = r.panel.ownRow.rank;
    // A stored 0 means no rank yet, and lower is better: 12 replaces 40, but 50 does not. A rank
    // of 0 or less is ignored.
    if (rank > 0 && (BestBoardRank(p) == 0 || BestBoardRank(p) > rank)) BestBoardRank(p) = rank;
  } else if (mode == 9 || mode == 10) {
    // A player who only watched leaves before any award is checked, and in mode 10 before the
    // local result is marked as applied.
    if (!CountOnlineRace(r, p)) return;
  }
  GuestStackFrame frame;
  const uint32_t snapshot = frame.Allocate(sizeof(ProgressBlock));
  CopyProgressRecord(snapshot, kProgressBlock);
  const uint32_t set = screen + offsetof(OnlineResultScreen, records);
  BuildRecordTextLines(set);
  FillRecordTextC(set);
  BuildRecordListView(set);
  // The accumulated value's award: only the highest limit reached.
  const OnlineResultConstants& c = ResultConstants();
  const float x = float(int32_t(AccumulatedValue(p))) * float(c.distanceScale);
  if (x >= float(c.distanceLimits[0])) {
    Mark(34);
  } else if (x >= float(c.distanceLimits[1])) {
    Mark(22);
  } else if (x >= float(c.distanceLimits[2])) {
    Mark(11);
  }
  // The award follows the place in this list, not the counter's number: place 2 reads counter 4
  // and marks award 15.
  constexpr int32_t kActivityOrder[kActivityCounters] = {0, 1, 4, 2, 3};
  for (int32_t i = 0; i < kActivityCounters; ++i) {
    if (ActivityCounter(p, kActivityOrder[i]) > 0) Mark(13 + i);
  }
  // Slot awards: every earned item of slots 1 to 5 available.
  const RecordTableSet& s = TableSet(set);
  // Each slot starts as complete and one missing item clears it. Index 0 is a filler so that slot
  // numbers index directly.
  bool slotFlags[6] = {false, true, true, true, true, true};
  for (int32_t j = 0; j < s.itemCount; ++j) {
    const int32_t kind = GetItemUnlockKind(set, j);
    // Items of kinds 1 and 3 do not count against their slot, nor do items already available.
    if (kind == 1 || kind == 3 || SetArrayWord(s.availability, s.itemCount, j) == 1) continue;
    if (const int32_t slot = GetItemCategory(set, j); slot >= 1 && slot <= 5) slotFlags[slot] = false;
  }
  constexpr int32_t kSlotAwards[6] = {-1, 18, 19, 20, 21, 24};
  for (int32_t slot = 1; slot <= 5; ++slot) {
    if (slotFlags[slot]) Mark(kSlotAwards[slot]);
  }
  if (slotFlags[1] && slotFlags[2] && slotFlags[3] && slotFlags[4] && slotFlags[5]) Mark(33);
  constexpr int32_t kWordAwards[kRaceAwardWords] = {0, 3, 4, 5, 6, 7};
  for (int32_t w = 1; w <= kRaceAwardWords; ++w) {
    if (Load<int32_t>(RaceAwardWord(w)) == 1) Mark(kWordAwards[w - 1]);
  }
  const int32_t countB = s.eventCount;
  bool allFinal = countB >= 0;
  for (int32_t j = 0; j < countB; ++j) {
    const int32_t state = RecordState(p, j);
    if (state != 5) allFinal = false;
    // States 3 and 5 both earn the record's own award, while award 32 needs state 5 throughout.
    if (state != 5 && state != 3) continue;
    if (const int32_t award = RecordAward(GetEventField4(set, j), GetEventField8(set, j)); award >= 0) Mark(award);
  }
  if (allFinal) Mark(32);
  // Undoes what the rebuild above may have changed in the progress block.
  AssignProgressRecord(kProgressBlock, snapshot);
  if (mode == 10) MarkLocalResultApplied(screen);
}

}  // namespace game
