// The race progress step: standings, the leader's line times and the cars'
// finishes, once a frame.

#include <atomic>
#include <cstring>

#include "game/online_manager/online_manager.h"
#include "game/online_screens/peer_records.h"
#include "game/race_modes/line_crossing.h"
#include "game/race_modes/race_globals.h"
#include "game/race_modes/race_modes_data.h"
#include "game/race_modes/ranking.h"
#include "ranking_internal.h"

namespace game {

using namespace ranking_detail;

namespace {

constexpr int32_t kNoCrossingYet = 51;  // above every crossing offset of a frame
constexpr int32_t kEarliestCrossing = -2;  // results from here on are crossings
constexpr uint32_t kPlayerRecordStatusOffset = 36;
constexpr int32_t kPlayerLeftStatus = -3;

OnceFlag g_split_count_logged;
OnceFlag g_row_logged;
OnceFlag g_online_places_logged;

// What one frame of the step works with.
struct Frame {
  RankingList& list;
  uint32_t listAddress;
  bool online;
  int32_t clock;      // T
  int32_t laps;       // L
  uint32_t buffer;    // 0 when there is no race state buffer
};

Frame MakeFrame(uint32_t list) {
  RankingList& l = RankingListAt(list);
  const uint32_t state = CurrentRaceState();
  Frame f{l, list, IsOnline(l), 0, 0, 0};
  if (state != 0) {
    const RaceState& s = RaceStateAt(state);
    f.clock = s.raceClock;
    f.laps = s.laps;
    f.buffer = s.buffer;
  }
  return f;
}

// A car whose line crossings this console measures: active, and not a remote
// player's (those come from the network).
bool Qualifies(uint32_t car) {
  if (!CarActive(car)) return false;
  const int32_t flags = CarFlags(car);
  return (flags & 1) == 0 || flags == kLocalPlayerCarFlags;
}

int32_t LineTest(const Frame& f, uint32_t car, uint32_t line) {
  const int32_t phase = f.clock - 3 * (f.clock / 3);
  return LineCrossingOffset(car + offsetof(RaceCar, tracker), line, kRaceClockStep, kRaceClockGrid, phase);
}

void MarkFinished(const Frame& f, RankingEntry& e, int32_t result) {
  e.state = 1;
  e.distance = RaceModeZero();
  e.time = f.clock + result;
  e.finishTime = f.clock + result;
  if (e.car != 0) CarAt(e.car).startMode = kCarModeFinished;
}

// The leader table's cell [row][split], when both lie inside the table.
void WriteLeaderCell(const Frame& f, int32_t row, int32_t split, int32_t time) {
  if (row < 0 || row >= kSplitTableLaps || split < 0 || split >= kSplitTableSplits) {
    LogOnce(g_row_logged, "[race] the leader's line time of lap row {} split {} lies outside the table; not kept",
            row, split);
    return;
  }
  RaceStateBufferAt(f.buffer).splitTables[kLeaderSplitTable][row][split] = time;
}

// Finished cars lead the list: from F on, a car with all its laps is
// finished with its line test, whatever it says.
void FinishTheRest(const Frame& f, int32_t first) {
  if (f.online) return;
  const uint32_t startLine = kRaceModeZero;
  for (int32_t i = first; i < EntryCount(f.list); ++i) {
    RankingEntry& e = RankingEntryAt(EntryAddress(f.list, i));
    if (e.state != 0 || !Qualifies(e.car)) continue;
    const int32_t result = LineTest(f, e.car, startLine);
    if (e.laps == f.laps) MarkFinished(f, e, result);
  }
}

// Every online entry that came with a result and whose car is not yet
// finished: the car finished, the leader's finish, and for a player whose
// car has gone, the results block's place.
void TakeOnlineResults(const Frame& f) {
  if (!f.online) return;
  RaceModeGlobals& r = Results();
  const uint32_t manager = OnlineManagerObject();
  for (int32_t k = 0; k < EntryCount(f.list); ++k) {
    const uint32_t address = EntryAddress(f.list, k);
    RankingEntry& e = RankingEntryAt(address);
    if (e.state == 0 || e.car == 0 || CarAt(e.car).startMode == kCarModeFinished) continue;
    CarAt(e.car).startMode = kCarModeFinished;
    if (e.state > 0 && e.laps > 0 && f.buffer != 0) {
      RaceStateBuffer& b = RaceStateBufferAt(f.buffer);
      WriteLeaderCell(f, b.lapRow[kLeaderSplitTable], b.splitIndex[kLeaderSplitTable], e.time);
      b.splitIndex[kLeaderSplitTable] = 0;
      b.lapRow[kLeaderSplitTable] = f.laps;
      f.list.finishWord = 1;
    }
    if (CarAt(e.car).active != 0) continue;
    if (k >= kMaxResults) continue;  // the list holds at most 15 online players
    std::memcpy(r.entries[k], GuestToHost(e.car + offsetof(RaceCar, startRecord)), kCarEntryRecordSize);
    r.resultTimes[k] = e.finishTime;
    if (k >= kMaxOnlineResults) {
      LogOnce(g_online_places_logged, "[race] the online results keep {} players; place {} is left out",
              kMaxOnlineResults, k + 1);
      continue;
    }
    r.values.online.slots[k] = e.index;
    CopyName(r.names[k], address + offsetof(RankingEntry, name));
    r.identities[k] = uint64_t(e.identity);
    r.recordWords[k] = uint32_t(e.recordWord);
    const uint32_t record = PlayerRecordOf(manager, e.index);
    if (manager != 0 && OnlineManagerGet52(manager) == 0 && record != 0 &&
        Load<int32_t>(record + kPlayerRecordStatusOffset) <= kPlayerLeftStatus) {
      ReadPeerRecordsA(PeerRecordObject(), 1);
    }
  }
}

// Refresh, the count F of finished cars at the front, and the sort.
int32_t RefreshAndSort(const Frame& f) {
  RefreshRankingEntries(f.listAddress);
  int32_t finished = 0;
  const int32_t count = EntryCount(f.list);
  while (finished < count) {
    const uint32_t car = RankingEntryAt(EntryAddress(f.list, finished)).car;
    if (car == 0 || CarAt(car).startMode != kCarModeFinished) break;
    ++finished;
  }
  if (f.online) {
    SortRankingOnline(f.listAddress, 0);
  } else {
    SortRanking(f.listAddress, finished);
  }
  return finished;
}

// The leader's next line: the finish on the final lap (offline), the start
// and finish line on another lap, or split line S.
void StepLeaderTable(const Frame& f) {
  RaceStateBuffer& b = RaceStateBufferAt(f.buffer);
  const int32_t splits = b.splitCount;
  if (splits < 1 || splits > kSplitTableSplits) {
    LogOnce(g_split_count_logged, "[race] a race of {} split lines: the leader's line times are not kept", splits);
    return;
  }
  const int32_t split = b.splitIndex[kLeaderSplitTable];
  const int32_t row = b.lapRow[kLeaderSplitTable];
  const int32_t count = EntryCount(f.list);
  int32_t earliest = kNoCrossingYet;
  if (split == splits - 1) {
    const uint32_t startLine = kRaceModeZero;
    if (row + 1 == f.laps) {
      if (f.online) return;
      for (int32_t i = 0; i < count; ++i) {
        RankingEntry& e = RankingEntryAt(EntryAddress(f.list, i));
        if (!Qualifies(e.car)) continue;
        const int32_t result = LineTest(f, e.car, startLine);
        e.time = result;
        if (result < kEarliestCrossing || e.laps != f.laps) continue;
        if (result < earliest) earliest = result;
        if (CarFlags(e.car) != kLocalPlayerCarFlags) {
          MarkFinished(f, e, result);
          f.list.finishWord = 1;
        }
      }
      if (earliest < kNoCrossingYet) {
        WriteLeaderCell(f, row, split, f.clock + earliest);
        b.splitIndex[kLeaderSplitTable] = 0;
        b.lapRow[kLeaderSplitTable] = f.laps;
      }
      return;
    }
    for (int32_t i = 0; i < count; ++i) {
      RankingEntry& e = RankingEntryAt(EntryAddress(f.list, i));
      if (!Qualifies(e.car)) continue;
      const int32_t result = LineTest(f, e.car, startLine);
      e.time = result;
      if (result < kEarliestCrossing) break;
      if (result < earliest) earliest = result;
    }
    if (earliest < kNoCrossingYet) {
      WriteLeaderCell(f, row, split, f.clock + earliest);
      b.splitIndex[kLeaderSplitTable] = 0;
      b.lapRow[kLeaderSplitTable] = row + 1;
    }
    return;
  }
  if (split < 0 || split >= kSplitTableSplits) {
    LogOnce(g_row_logged, "[race] the leader's split index {} lies outside the table; not kept", split);
    return;
  }
  const uint32_t line = f.buffer + offsetof(RaceStateBuffer, splitDistances) + 4 * uint32_t(split);
  for (int32_t i = 0; i < count; ++i) {
    RankingEntry& e = RankingEntryAt(EntryAddress(f.list, i));
    if (!Qualifies(e.car)) continue;
    const int32_t result = LineTest(f, e.car, line);
    e.time = result;
    if (result < kEarliestCrossing) break;
    if (result < earliest) earliest = result;
  }
  if (earliest < kNoCrossingYet) {
    WriteLeaderCell(f, row, split, f.clock + earliest);
    b.splitIndex[kLeaderSplitTable] = split + 1;
  }
}

}  // namespace

void StepRaceProgress(uint32_t list) {
  const Frame f = MakeFrame(list);
  const int32_t finished = RefreshAndSort(f);
  if (finished == 0) {
    if (f.buffer != 0) StepLeaderTable(f);
  } else {
    FinishTheRest(f, finished);
  }
  TakeOnlineResults(f);
}

void StepRaceProgressAfterFinish(uint32_t list) {
  const Frame f = MakeFrame(list);
  const int32_t finished = RefreshAndSort(f);
  FinishTheRest(f, finished);
  TakeOnlineResults(f);
}

}  // namespace game
