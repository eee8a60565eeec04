// The ranking list: set-up and release, look-ups and result marks, the
// snapshots of the entries, their order and the standings copied into the
// results block.

#include "game/race_modes/ranking.h"

#include <atomic>
#include <cstring>

#include "console/heap.h"
#include "game/game_flow/game_state.h"
#include "game/online_manager/online_manager.h"
#include "game/race/race_manager.h"
#include "game/race_modes/race_globals.h"
#include "game/race_modes/race_modes_data.h"
#include "game/support/log.h"
#include "ranking_internal.h"

namespace game {

namespace ranking_detail {

float RaceModeZero() { return Load<float>(kRaceModeZero); }

uint32_t OnlineManagerObject() { return Load<uint32_t>(kGameStateOnlineManagerAddress); }

// Returns 0 for no manager, no table or an index outside 0..kRemotePlayerRecords-1, so an index of
// -1 also gives 0. Callers test the result for 0 rather than checking the index themselves.
uint32_t PlayerTableRecord(uint32_t manager, int32_t index) {
  if (manager == 0 || index < 0 || index >= kRemotePlayerRecords) return 0;
  const uint32_t table = OnlineManagerGet248(manager);
  return table == 0 ? 0 : table + uint32_t(index) * kPlayerRecordSize;
}

// Index -1 is the value BuildRankingList gives the local player's entry. Its record hangs off the
// manager itself, while other indices go to the player table.
uint32_t PlayerRecordOf(uint32_t manager, int32_t index) {
  if (manager == 0) return 0;
  return index == -1 ? OnlineManagerMember152(manager) : PlayerTableRecord(manager, index);
}

uint32_t PlayerNetStateAt(uint32_t manager, int32_t index) {
  if (manager == 0 || index < 0 || index >= kRemotePlayerRecords) return 0;
  const uint32_t table = OnlineManagerGet1292(manager);
  return table == 0 ? 0 : table + uint32_t(index) * kPlayerNetStateSize;
}

// Copies at most 15 characters and then a terminator, so the target needs room for 16 bytes. Bytes
// behind the terminator keep their old content.
void CopyName(uint8_t* to, uint32_t from) {
  const uint8_t* name = GuestToHost(from);
  uint32_t n = 0;
  while (n + 1 < 16 && name[n] != 0) {
    to[n] = name[n];
    ++n;
  }
  to[n] = 0;
}

}  // namespace ranking_detail

using namespace ranking_detail;

namespace {

constexpr int32_t kMaxRankingEntries = kMaxPlayerCars + kMaxOpponentCars;
// The online player states that tell a player in the race: an identity, a
// state word of at least 6 and the role of a driver.
constexpr uint32_t kPlayerRecordResultOffset = 36;  // -3 or less: the player has left
constexpr int32_t kPlayerLeft = -3;
constexpr uint32_t kPlayerRecordFlagByte = 77;
constexpr uint32_t kPlayerRecordIndexOffset = 88;
constexpr uint32_t kPlayerRecordNameOffset = 56;
constexpr uint32_t kPlayerInRaceState = 6;
constexpr uint32_t kNetStateTimeOffset = 32;
constexpr uint32_t kNetStateResultOffset = 36;

OnceFlag g_places_logged;

// Accepts record 0 as "not in the race", so a PlayerTableRecord result can be passed straight in.
bool InRace(uint32_t record) {
  return record != 0 && PlayerRecordGet48(record) != 0 && PlayerRecordGet80(record) >= kPlayerInRaceState &&
         PlayerRecordGet84(record) == kPlayerRoleDriver;
}

// The local player's own index in the player table. It is -1 without a manager, which
// PlayerTableRecord turns into record 0.
int32_t LocalIndex(uint32_t manager) {
  return manager == 0 ? -1 : Load<int32_t>(OnlineManagerMember152(manager) + kPlayerRecordIndexOffset);
}

void ReadPlayerData(RankingEntry& e, uint32_t record) {
  if (record == 0) return;
  CopyName(e.name, record + kPlayerRecordNameOffset);
  e.identity = PlayerRecordGet48(record);
  e.recordWord = Load<uint8_t>(record + kPlayerRecordFlagByte) != 0 ? 1u : 0u;
}

// Leaves laps, distance and tieBreak alone; they come from the zeroed block and later steps. State
// must be 0 here, because SnapshotRankingEntry skips an entry that already has a result.
void StartEntry(RankingEntry& e, uint32_t car, int32_t index) {
  e.car = car;
  e.state = 0;
  e.time = kNoRaceTime;
  e.finishTime = kNoRaceTime;
  e.index = index;
}

int32_t TieBreak(uint32_t car) { return car == 0 ? 0 : int32_t(CarAt(car).driverIndex); }

// Moves the entries at positions start..count-1 by insertion from the back:
// each key sinks behind the entries that rank ahead of it.
template <typename Stops>
void InsertionSort(RankingList& l, int32_t start, Stops stops) {
  const int32_t count = EntryCount(l);
  // The key is the entry at i-1, and the positions from i on are already in order. With start 0
  // and count 4 the keys are positions 2, 1 and 0. With start 2 only position 2 is a key, so
  // positions 0 and 1 are never moved.
  for (int32_t i = count - 1; i >= start + 1 && i >= 1; --i) {
    // The key is held in a copy because the first shift below overwrites its place in the list.
    RankingEntry key;
    std::memcpy(&key, GuestToHost(EntryAddress(l, i - 1)), sizeof(RankingEntry));
    int32_t j = i;
    bool moved = false;
    while (j < count) {
      if (stops(EntryAddress(l, j), key)) break;
      std::memcpy(GuestToHost(EntryAddress(l, j - 1)), GuestToHost(EntryAddress(l, j)), sizeof(RankingEntry));
      moved = true;
      ++j;
    }
    // After the shifts the free place is j-1, just ahead of the entry that stopped the search or
    // at the end of the list.
    if (moved) std::memcpy(GuestToHost(EntryAddress(l, j - 1)), &key, sizeof(RankingEntry));
  }
  // Runs over the whole list, even when nothing moved or start is above 0, so the order array and
  // each car's place word match the list after every sort. Places count from 0.
  for (int32_t p = 0; p < count; ++p) {
    const uint32_t car = RankingEntryAt(EntryAddress(l, p)).car;
    if (l.order != 0) Store<uint32_t>(l.order + 4 * uint32_t(p), car);
    if (car != 0) Store<int32_t>(car + kCarPlaceOffset, p);
  }
}

}  // namespace

// Must run before the first build or release of a list: both delete any nonzero entries or order
// pointer they find.
void InitRankingList(uint32_t list) {
  RankingList& l = RankingListAt(list);
  l.entries = 0;
  l.count = 0;
  l.localCar = 0;
  l.order = 0;
}

void FreeRankingList(uint32_t list) {
  RankingList& l = RankingListAt(list);
  if (l.entries != 0) console::OperatorDeleteArray(l.entries);
  if (l.order != 0) console::OperatorDeleteArray(l.order);
  // Cleared as well, so that a second release frees nothing twice.
  l.entries = 0;
  l.order = 0;
}

// Keeps the order array, unlike FreeRankingList. It stays allocated until that call or the next
// BuildRankingList.
void ClearRankingEntries(uint32_t list) {
  RankingList& l = RankingListAt(list);
  if (l.entries != 0) console::OperatorDeleteArray(l.entries);
  l.entries = 0;
  l.count = 0;
  l.localCar = 0;
}

// The set-up block is a header of kRaceHeaderSize bytes followed by the settings. BuildRankingList
// copies only the settings, so calling it directly leaves the list's earlier header in place.
void SetUpRankingList(uint32_t list, uint32_t carManager, uint32_t setup, float k, int32_t withSecondPlayer) {
  std::memcpy(&RankingListAt(list).header, GuestToHost(setup), kRaceHeaderSize);
  BuildRankingList(list, carManager, setup, k, withSecondPlayer);
}

// Works in a fixed order: allocate and zero, start the entries, snapshot laps and distances, read
// the online players' data, then sort. The sort compares what the earlier steps wrote, and it also
// fills the order array and the cars' places.
void BuildRankingList(uint32_t list, uint32_t carManager, uint32_t setup, float k, int32_t withSecondPlayer) {
  RankingList& l = RankingListAt(list);
  if (l.entries != 0) console::OperatorDeleteArray(l.entries);
  if (l.order != 0) console::OperatorDeleteArray(l.order);
  l.entries = 0;
  l.order = 0;
  const RaceManager& m = ManagerAt(carManager);
  int32_t count = int32_t(m.playerCount) + int32_t(m.opponentCount);
  // The manager holds at most 4 player cars and 16 opponents.
  if (count < 0) count = 0;
  if (count > kMaxRankingEntries) count = kMaxRankingEntries;
  l.count = count;
  l.entries = console::OperatorNewArray(uint32_t(count) * sizeof(RankingEntry));
  // Zeroed: the words a step below does not write read as 0, not as the
  // heap's old bytes.
  std::memset(GuestToHost(l.entries), 0, uint32_t(count) * sizeof(RankingEntry));
  std::memcpy(l.settings, GuestToHost(setup + kRaceHeaderSize), kRaceSettingsSize);
  l.finishWord = 0;
  l.order = console::OperatorNewArray(uint32_t(count) * 4);
  std::memset(GuestToHost(l.order), 0, uint32_t(count) * 4);
  // Set before the snapshots below, which record 0 laps for every car while this flag is 0.
  Store<int32_t>(LapRankingFlag(), 1);
  if (const uint32_t state = CurrentRaceState(); state != 0 && RaceStateAt(state).buffer != 0) {
    // Puts the leader table's cursor, which StepLeaderTable advances, back to lap row 0, split 0.
    // Times already in the table are not cleared here.
    RaceStateBuffer& b = RaceStateBufferAt(RaceStateAt(state).buffer);
    b.splitIndex[kLeaderSplitTable] = 0;
    b.lapRow[kLeaderSplitTable] = 0;
  }
  const bool online = IsOnline(l);
  const uint32_t manager = online ? OnlineManagerObject() : 0;
  const uint32_t local = manager != 0 ? OnlineManagerMember152(manager) : 0;
  if (count >= 1) {
    RankingEntry& e = RankingEntryAt(EntryAddress(l, 0));
    const uint32_t car = GetPlayerCar(carManager, 0);
    StartEntry(e, car, -1);
    l.localCar = car;
    e.tieBreak = TieBreak(car);
    if (online) {
      // Counts the local player; the opponent loop adds one for each remote player in the race.
      // With three of them the count is 4, and online it bounds the places UpdateRanking copies.
      Results().resultCount = 1;
      if (local != 0 && PlayerRecordGet84(local) == kPlayerRoleWithoutCar &&
          !InRace(PlayerTableRecord(manager, LocalIndex(manager)))) {
        e.laps = kOutOfRaceLaps;
      }
    }
  }
  // With a second player no opponents are entered: position 1 takes player car 1, and any later
  // position stays zeroed with car 0.
  if (withSecondPlayer != 0) {
    if (count >= 2) StartEntry(RankingEntryAt(EntryAddress(l, 1)), GetPlayerCar(carManager, 1), 0);
  } else {
    // List position i pairs with opponent car i-1 and player table record i-1, and the entry's
    // index keeps that number. Position 3, for example, is opponent 2 and record 2. Index survives
    // sorting, the position does not.
    for (int32_t i = 1; i < count; ++i) {
      RankingEntry& e = RankingEntryAt(EntryAddress(l, i));
      const uint32_t car = GetOpponentCar(carManager, i - 1);
      StartEntry(e, car, i - 1);
      e.tieBreak = TieBreak(car);
      if (online) {
        if (InRace(PlayerTableRecord(manager, i - 1))) {
          Results().resultCount = Results().resultCount + 1;
        } else {
          e.laps = kOutOfRaceLaps;
        }
      }
    }
  }
  for (int32_t i = 0; i < count; ++i) SnapshotRankingEntry(EntryAddress(l, i));
  if (online && manager != 0) {
    // Has to come before the sort, while position i still belongs to table record i-1. Afterwards
    // only the entry's index would lead back to its player.
    for (int32_t i = 0; i < count; ++i) {
      RankingEntry& e = RankingEntryAt(EntryAddress(l, i));
      uint32_t record;
      if (i == 0) {
        // A local player who is not a driver is described by the table record at the local index
        // instead of the manager's own record.
        record = PlayerRecordGet84(local) == kPlayerRoleDriver ? local : PlayerTableRecord(manager, LocalIndex(manager));
      } else {
        record = PlayerTableRecord(manager, i - 1);
      }
      ReadPlayerData(e, record);
    }
  }
  SortBy(list, 0, online);
  l.k = k;
  l.carManager = carManager;
}

// Returns 0 when there are no entries and -1 when no entry has the local car. As 0 is also a valid
// position, the marking functions below test the entries pointer too.
int32_t FindLocalRankingEntry(uint32_t list) {
  const RankingList& l = RankingListAt(list);
  if (l.entries == 0) return 0;
  for (int32_t i = 0; i < l.count; ++i) {
    if (RankingEntryAt(EntryAddress(l, i)).car == l.localCar) return i;
  }
  return -1;
}

// Falls back to position 0 when no car matches, which a caller can't tell from a match at the
// front.
int32_t FindRankingEntryByCarWord(uint32_t list, int32_t key) {
  const RankingList& l = RankingListAt(list);
  for (int32_t i = 0; i < EntryCount(l); ++i) {
    const uint32_t car = RankingEntryAt(EntryAddress(l, i)).car;
    if (car != 0 && CarAt(car).driverIndex == key) return i;
  }
  return 0;
}

// Goes by the current order, so of several cars with flag bit 2 set the one nearest the front is
// returned; 0 if there is none.
uint32_t FindMarkedRankingCar(uint32_t list) {
  const RankingList& l = RankingListAt(list);
  for (int32_t i = 0; i < EntryCount(l); ++i) {
    const uint32_t car = RankingEntryAt(EntryAddress(l, i)).car;
    if ((CarFlags(car) & 2) != 0) return car;
  }
  return 0;
}

// A nonzero state freezes the entry: later snapshots no longer overwrite its values from the car.
// The laps keep the last snapshot's count.
void MarkRankingEntryFinished(uint32_t list, int32_t time, int32_t finishTime) {
  const RankingList& l = RankingListAt(list);
  const int32_t i = FindLocalRankingEntry(list);
  if (i < 0 || l.entries == 0) return;
  RankingEntry& e = RankingEntryAt(EntryAddress(l, i));
  e.state = 1;
  e.distance = RaceModeZero();
  e.time = time;
  e.finishTime = finishTime;
}

void MarkRankingEntryResult(uint32_t list, int32_t time, int32_t finishTime, int32_t laps, float distance) {
  const RankingList& l = RankingListAt(list);
  const int32_t i = FindLocalRankingEntry(list);
  if (i < 0 || l.entries == 0) return;
  RankingEntry& e = RankingEntryAt(EntryAddress(l, i));
  // At least one lap makes a finish (1), otherwise a retirement (-1). RanksAheadOnline treats only
  // a positive state with positive laps as a finish.
  e.state = laps >= 1 ? 1 : -1;
  e.distance = distance;
  e.time = time;
  e.finishTime = finishTime;
  e.laps = laps;
}

// Copies the car's live position into an entry that has no result yet. With the flag set, tracker
// laps 2 and a lap offset of 1 give 3.
void SnapshotRankingEntry(uint32_t entry) {
  RankingEntry& e = RankingEntryAt(entry);
  if (e.state != 0 || e.car == 0) return;
  const RaceCar& car = CarAt(e.car);
  e.distance = float(car.tracker.courseDistance);
  e.laps = Load<int32_t>(LapRankingFlag()) != 0 ? int32_t(car.tracker.laps) + Load<int32_t>(LapOffsetWord()) : 0;
}

// Prefers a result reported over the network to the car's own tracker. Without a net state the
// result reads as 0, and the entry is measured from its car.
void SnapshotRankingEntryOnline(uint32_t entry) {
  RankingEntry& e = RankingEntryAt(entry);
  const uint32_t manager = OnlineManagerObject();
  uint32_t net = 0;
  if (manager != 0) {
    if (e.index == -1) {
      // The local player's own net state counts only while that player has no car; otherwise the
      // local car is measured directly.
      if (PlayerRecordGet84(OnlineManagerMember152(manager)) == kPlayerRoleWithoutCar) {
        net = PlayerNetStateAt(manager, LocalIndex(manager));
      }
    } else {
      net = PlayerNetStateAt(manager, e.index);
    }
  }
  const int32_t result = net != 0 ? Load<int32_t>(net + kNetStateResultOffset) : 0;
  if (e.state != 0) return;
  if (result != 0) {
    const int32_t reported = Load<int32_t>(net + kNetStateTimeOffset);
    // The result word is the lap count for a finish and negative for a retirement. A result of -2
    // becomes -2 laps, which ranks behind a retirement with -1.
    e.laps = result;
    if (result < 0) {
      e.state = -1;
      e.finishTime = -1;
      e.time = -1;
      // For a retirement the reported word is a distance, not a time. With the scale of 1.0, a
      // report of 1200 gives distance 1200.0, while both times become -1.
      e.distance = Load<float>(kRetiredDistanceScale) * float(reported);
    } else {
      e.state = 1;
      e.time = reported;
      e.finishTime = reported;
      e.distance = RaceModeZero();
    }
    return;
  }
  if (CarFlags(e.car) == 0) {
    e.laps = kOutOfRaceLaps;
  } else {
    SnapshotRankingEntry(entry);
  }
}

// Offline, an inactive car is put out of the race each time. Online, it may belong to a player who
// has left, so its entry is settled once and then kept.
void RefreshRankingEntries(uint32_t list) {
  const RankingList& l = RankingListAt(list);
  const bool online = IsOnline(l);
  const uint32_t state = CurrentRaceState();
  const int32_t raceLaps = state != 0 ? int32_t(RaceStateAt(state).laps) : 0;
  for (int32_t i = 0; i < EntryCount(l); ++i) {
    const uint32_t address = EntryAddress(l, i);
    RankingEntry& e = RankingEntryAt(address);
    if (CarActive(e.car)) {
      if (online) {
        SnapshotRankingEntryOnline(address);
      } else {
        SnapshotRankingEntry(address);
      }
    } else if (!online) {
      e.laps = kOutOfRaceLaps;
      e.distance = RaceModeZero();
    } else if (e.state == 0 && CarFlags(e.car) != 0) {
      SnapshotRankingEntryOnline(address);
      const uint32_t record = PlayerRecordOf(OnlineManagerObject(), e.index);
      if (record != 0 && Load<int32_t>(record + kPlayerRecordResultOffset) <= kPlayerLeft) {
        // Taking off the race's laps puts those who left behind cars with 0 or more laps, yet
        // keeps them in order among themselves: in a 3-lap race, 2 laps become -1 and 0 laps
        // become -3. The state of -2 set below keeps this from being subtracted again on the next
        // refresh.
        e.laps = int32_t(e.laps) - raceLaps;
        e.time = -2;
        e.finishTime = -2;
        e.state = -2;
      }
    }
  }
}

// Returns 1 if the entry ranks ahead of the given values. Laps decide first, then whether there is
// a result, then the lower time or the greater distance. Equal values give 0, so SortRanking
// leaves tied entries in their present order.
int32_t RanksAhead(uint32_t entry, int32_t laps, int32_t time, int32_t state, float distance) {
  const RankingEntry& e = RankingEntryAt(entry);
  if (e.laps > laps) return 1;
  if (e.laps < laps) return 0;
  const bool flag = Load<int32_t>(LapRankingFlag()) != 0;
  if (e.state != 0) {
    if (state != 0) return e.time < time ? 1 : 0;
    // On equal laps the flag chooses the side: set, a car still running ranks ahead of one with a
    // result; clear, the result ranks ahead. The test for the opposite case below mirrors this.
    return flag ? 0 : 1;
  }
  if (state != 0) return flag ? 1 : 0;
  return e.distance > distance ? 1 : 0;
}

// Ranks in three groups: finishers, then entries that are active or have some other result, then
// the rest. Finishers compare by time without looking at laps, the others by laps and then
// distance. A tie goes to the lower tieBreak.
int32_t RanksAheadOnline(uint32_t entry, int32_t laps, int32_t time, int32_t state, int32_t carActive,
                         int32_t tieBreak, float distance) {
  const RankingEntry& e = RankingEntryAt(entry);
  const bool a = e.state > 0 && e.laps > 0;
  const bool b = state > 0 && laps > 0;
  if (a && b) {
    if (e.time < time) return 1;
    if (e.time > time) return 0;
    return e.tieBreak < tieBreak ? 1 : 0;
  }
  if (a) return 1;
  if (b) return 0;
  // A retired or departed player's car may be inactive, but its nonzero state keeps the entry
  // ahead of those that have neither.
  const bool ea = CarActive(e.car) || e.state != 0;
  const bool ka = carActive != 0 || state != 0;
  if (ea && !ka) return 1;
  if (!ea && ka) return 0;
  if (e.laps > laps) return 1;
  if (e.laps < laps) return 0;
  if (e.distance > distance) return 1;
  if (e.distance < distance) return 0;
  return e.tieBreak < tieBreak ? 1 : 0;
}

void ranking_detail::SortBy(uint32_t list, int32_t start, bool online) {
  if (online) {
    SortRankingOnline(list, start);
  } else {
    SortRanking(list, start);
  }
}

// Positions before start stay fixed; the race step passes the number of finished cars at the
// front, so their order is not disturbed.
void SortRanking(uint32_t list, int32_t start) {
  RankingList& l = RankingListAt(list);
  if (l.entries == 0) return;
  InsertionSort(l, start, [](uint32_t entry, const RankingEntry& key) {
    // An active key stops at the first inactive car. An inactive key skips the comparison below
    // and sinks past every active car, so inactive cars gather at the back.
    if (!CarActive(RankingEntryAt(entry).car)) return true;
    if (CarActive(key.car) && RanksAhead(entry, key.laps, key.time, key.state, key.distance) == 0) return true;
    return false;
  });
}

void SortRankingOnline(uint32_t list, int32_t start) {
  RankingList& l = RankingListAt(list);
  if (l.entries == 0) return;
  InsertionSort(l, start, [](uint32_t entry, const RankingEntry& key) {
    // The key is a copy of the entry, which holds no active flag, so the flag is read from its
    // car. An entry without a car counts as inactive.
    const int32_t active = key.car != 0 ? int32_t(CarAt(key.car).active) : 0;
    return RanksAheadOnline(entry, key.laps, key.time, key.state, active, key.tieBreak, key.distance) == 0;
  });
}

void UpdateRanking(uint32_t list) {
  const RankingList& l = RankingListAt(list);
  const bool online = IsOnline(l);
  SortBy(list, 0, online);
  RaceModeGlobals& r = Results();
  // Online the count made by BuildRankingList stands, since the list can also hold entries that
  // are not in the race.
  if (!online) r.resultCount = l.count;
  const int32_t count = EntryCount(l);
  for (int32_t i = 0; i < r.resultCount && i < count; ++i) {
    const RankingEntry& e = RankingEntryAt(EntryAddress(l, i));
    const int32_t limit = online ? kMaxOnlineResults : kMaxResults;
    if (i >= limit) {
      LogOnce(g_places_logged, "[race] the results block keeps {} places; places from {} on are left out", limit,
              limit + 1);
      break;
    }
    if (!online) {
      // An inactive car's row is left as it was, and later cars keep their own rows instead of
      // moving up. A row's number is the position in the list.
      if (!CarActive(e.car)) continue;
      std::memcpy(r.entries[i], GuestToHost(e.car + offsetof(RaceCar, startRecord)), kCarEntryRecordSize);
      // Offline, -1 marks a car that has no result yet.
      r.resultTimes[i] = e.state != 0 ? int32_t(e.finishTime) : -1;
    } else if (e.state != 0) {
      // The place's player slot and result time as well: the ratings of the
      // result screen key every place by the slot, its fields show the time,
      // and otherwise only a player who left had them written (the local
      // player, whose car stays active, never). The finish time is the
      // reported race time, -1 for a retirement, -2 for a player who left.
      // The car's entry record as well: the result screen takes the local
      // entry's class (its leaderboard category) and car from it, and the
      // local car, still active, never had it written either.
      r.values.online.slots[i] = e.index;
      r.resultTimes[i] = e.finishTime;
      if (e.car != 0) std::memcpy(r.entries[i], GuestToHost(e.car + offsetof(RaceCar, startRecord)), kCarEntryRecordSize);
      // Name, identity and record word come from the entry's copies made at set-up, so no player
      // record has to be looked up here.
      CopyName(r.names[i], EntryAddress(l, i) + offsetof(RankingEntry, name));
      r.identities[i] = uint64_t(e.identity);
      r.recordWords[i] = uint32_t(e.recordWord);
    }
  }
}

}  // namespace game
