// The ratings of an online race: the tables filled as the race ends, the
// stakes' cap, the local player's statistics write and every place's write
// of the result screen, and the session helpers of the result flow. Race
// results come from the peers: slots, counts and places are bounded here,
// and sums and products wrap as 32-bit words.
#include <cmath>
#include <limits>

#include "game/game_flow/flow_activities.h"
#include "game/online_manager/online_lists.h"
#include "game/online_manager/online_manager.h"
#include "game/online_screens/online_player_list.h"
#include "game/online_screens/online_result_screen.h"
#include "game/race_modes/race_globals.h"
#include "game/session_transport/peer_table.h"
#include "game/session_transport/session_stats.h"
#include "game/session_transport/session_transport.h"
#include <spdlog/spdlog.h>

#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "rex/memory/guest_heap.h"

namespace game {

static_assert(kOnlineResultScreenSize == kScreenSetObjectSize - kScreenSetResultScreen);

namespace {

OnceFlag g_place_logged;
OnceFlag g_count_logged;

int32_t Add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t Sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
int32_t Mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

// The stake the local rating write replaced by the local player's winnings,
// and its entry (-1: none). Every place's write reads the stakes of the
// players' entries again; for the local entry it takes this one, or the
// local player's new rating would come out as the old one (the winnings
// taken off as if they were the stake, then added again).
struct KeptStake {
  be<int32_t> entry;
  be<int32_t> stake;
};

KeptStake& Kept() {
  static const uint32_t at = [] {
    const uint32_t a = rex::memory::AllocateGuestData(sizeof(KeptStake));
    GuestRef<KeptStake>(a)->entry = -1;
    GuestRef<KeptStake>(a)->stake = 0;
    return a;
  }();
  return *GuestRef<KeptStake>(at);
}

int32_t StakeOfEntry(const OnlineResultScreen& r, int32_t j) {
  return Kept().entry == j ? int32_t(Kept().stake) : int32_t(r.stakes[j]);
}

int32_t Points(int32_t place) { return place >= 0 && place < kRatedPlaces ? kPlacePoints[place] : 0; }

// The race's places: the entry count from the results, at most 16 places.
int32_t PlaceCount() {
  const int32_t n = Results().resultCount;
  if (n > kMaxResults || n < 0) {
    if (g_count_logged.First()) {
      if (auto* l = CoreLogger()) l->warn("[online] a race of {} places: the results keep 0 to {}", n, kMaxResults);
    }
    return n < 0 ? 0 : kMaxResults;
  }
  return n;
}

// Place k's slot (-1 the local player) and user id; places past the
// results' player tables have no player.
int32_t PlaceSlot(int32_t k) {
  return k >= 0 && k < kMaxOnlineResults ? int32_t(Results().values.online.slots[k]) : kNoRatingSlot;
}
uint64_t PlaceUserId(int32_t k) { return k >= 0 && k < kMaxOnlineResults ? uint64_t(Results().identities[k]) : 0; }

// A slot's player record and net state record: the local ones for -1,
// remote record s for 0 to 13, none for any other slot.
struct PlayerOfSlot {
  const PlayerRecord* record = nullptr;
  PlayerNetState* net = nullptr;
};
PlayerOfSlot PlayerOf(uint32_t manager, int32_t s) {
  PlayerOfSlot p;
  if (manager == 0) return p;
  OnlineManager& m = OnlineManagerAt(manager);
  if (s == kLocalRatingSlot) {
    p.record = &m.base.localPlayer;
    p.net = &m.localNetState;
  } else if (s >= 0 && s < kRemotePlayerRecords) {
    if (const uint32_t r = RemotePlayerRecord(manager, s); r != 0) p.record = &PlayerRecordAt(r);
    if (const uint32_t n = RemoteNetState(manager, s); n != 0) p.net = &PlayerNetStateAt(n);
  }
  return p;
}

uint32_t PeerTableOfManager(uint32_t manager) {
  const uint32_t transport = manager != 0 ? uint32_t(OnlineManagerAt(manager).base.transport) : 0;
  return transport != 0 ? PeerTableOf(transport) : 0;
}
uint32_t SessionHandleOf(uint32_t manager) {
  const uint32_t transport = manager != 0 ? uint32_t(OnlineManagerAt(manager).base.transport) : 0;
  return transport != 0 ? uint32_t(int32_t(SessionTransportAt(transport).sessionHandle)) : 0xFFFFFFFFu;
}

// The first of the fourteen slot table entries that holds slot s, else 0.
int32_t EntryOfSlot(const OnlineResultScreen& r, int32_t s) {
  for (int32_t j = 0; j < kRatingEntries; ++j) {
    if (r.ratingSlots[j] == s) return j;
  }
  return 0;
}

// Net word 2 + 1: the player's rated races with this one.
int32_t RatedRaces(const PlayerOfSlot& p) { return Add(p.net != nullptr ? int32_t(NetWord2(*p.net)) : 0, 1); }

// The float to 32-bit conversion of the console: truncation, saturating,
// not-a-number the lowest value.
int32_t SaturatingInt(float q) {
  if (std::isnan(q)) return std::numeric_limits<int32_t>::min();
  if (q >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (q < -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return int32_t(q);
}

}  // namespace

int32_t PlaceWinnings(int32_t place, int32_t entryCount, int32_t pot) {
  if (place < 0 || place >= kRatedPlaces) return 0;
  const OnlineResultConstants& c = ResultConstants();
  const int32_t m = entryCount < kRatedPlaces ? entryCount : kRatedPlaces;
  float total = c.pointsStart;
  for (int32_t k = 0; k < m; ++k) total += float(Points(k));
  const float q = float(Mul(Points(place), pot)) / total;
  const float down = std::floor(q);
  const float rounded = q - down < float(c.roundingThreshold) ? down : std::ceil(q);
  return SaturatingInt(rounded);
}

void PrepareOnlineRatings(uint32_t screen) {
  OnlineResultScreen& r = ResultScreenAt(screen);
  if (r.statsWrite != 0) ClearStatsWriteState(r.statsWrite);
  const int32_t n = PlaceCount();
  r.averageRating = 0;
  r.pot = 0;
  int32_t included = 0;
  int32_t sum = 0;
  const uint32_t manager = r.onlineManager;
  const uint32_t table = PeerTableOfManager(manager);
  for (int32_t candidate = -1; candidate < kRatingEntries - 1 && included < n && table != 0; ++candidate) {
    const PlayerOfSlot p = PlayerOf(manager, candidate);
    if (p.record == nullptr) continue;
    const uint64_t id = p.record->xuid;
    if (candidate != kLocalRatingSlot && id == 0) continue;
    const uint32_t peer = FindPeerById(table, id, 1);
    if (peer == 0) continue;
    const int32_t i = included;
    r.peerKeys[i] = GuestRef<PeerRecord>(peer)->descriptor.key;
    const int32_t rating = p.net != nullptr ? int32_t(NetWord1(*p.net)) : 0;
    r.ratings[i] = rating;
    r.ratingSlots[i] = candidate;
    r.stakes[i] = rating / 10;
    sum = Add(sum, rating);
    r.pot = Add(r.pot, rating / 10);
    // Insertion toward the front past every earlier entry with a lower stake.
    int32_t at = i;
    while (at > 0 && r.stakes[r.stakeOrder[at - 1]] < r.stakes[i]) {
      r.stakeOrder[at] = r.stakeOrder[at - 1];
      --at;
    }
    r.stakeOrder[at] = i;
    ++included;
  }
  // Entries no player fills hold no slot and no stake.
  for (int32_t i = included; i < kRatingTableRoom; ++i) {
    r.ratingSlots[i] = kNoRatingSlot;
    r.peerKeys[i] = 0;
    r.ratings[i] = 0;
    r.stakes[i] = 0;
    r.stakeOrder[i] = i;
  }
  Kept().entry = -1;
  r.averageRating = n != 0 ? sum / n : 0;
  CapRatingStakes(screen, n, n - 1 < kRatedPlaces - 1 ? n - 1 : kRatedPlaces - 1);
}

void CapRatingStakes(uint32_t screen, int32_t entryCount, int32_t limitIndex) {
  OnlineResultScreen& r = ResultScreenAt(screen);
  const int32_t n = entryCount < 0 ? 0 : entryCount > kRatingTableRoom ? kRatingTableRoom : entryCount;
  if (n == 0 || r.pot == 0) return;
  const int32_t k = limitIndex < 0 ? 0 : limitIndex > kRatedPlaces - 1 ? kRatedPlaces - 1 : limitIndex;
  const float limit = ResultConstants().shareLimits[k];
  auto order = [&](int32_t i) {
    const int32_t o = r.stakeOrder[i];
    return o >= 0 && o < kRatingTableRoom ? o : 0;
  };
  float share = float(int32_t(r.stakes[order(0)])) / float(int32_t(r.pot));
  while (share > limit) {
    const int32_t top = r.stakes[order(0)];
    int32_t i = 1;
    while (i < n && r.stakes[order(i)] == top) ++i;
    if (i >= n) return;  // every stake is equal
    const int32_t next = r.stakes[order(i)];
    for (int32_t j = 0; j < i; ++j) r.stakes[order(j)] = next;
    int32_t pot = 0;
    for (int32_t j = 0; j < n; ++j) pot = Add(pot, r.stakes[j]);
    r.pot = pot;
    if (pot == 0) return;
    share = float(int32_t(r.stakes[order(0)])) / float(pot);
  }
}

uint32_t WriteOnlineRatingStats(uint32_t screen, int32_t place) {
  OnlineResultScreen& r = ResultScreenAt(screen);
  if (r.statsWrite != 0) ClearStatsWriteState(r.statsWrite);
  if (place < 0 || place >= kMaxOnlineResults) {
    if (g_place_logged.First()) {
      if (auto* l = CoreLogger()) l->warn("[online] the local place {} has no result: no rating is written", place);
    }
    return kStatsGeneralFailure;
  }
  const int32_t s = PlaceSlot(place);
  const int32_t j = EntryOfSlot(r, s);
  const PlayerOfSlot p = PlayerOf(r.onlineManager, s);
  GuestStackFrame frame;
  const uint32_t address = frame.Allocate(sizeof(PlayerStatsRecord));
  PlayerStatsRecord& record = *GuestRef<PlayerStatsRecord>(address);
  record = PlayerStatsRecord{};
  record.userId = PlaceUserId(place);
  record.relativeScore = 0;
  record.team = r.peerKeys[j];
  record.contextValue = p.record != nullptr ? PlayerWordK(*p.record) : 0;
  record.leaderboardValue2 = 0;
  record.flag = p.record != nullptr ? PlayerByteG(*p.record) : 0;
  int32_t c = RatedRaces(p);
  const int32_t stake = StakeOfEntry(r, j);
  Kept().entry = j;
  Kept().stake = stake;
  r.stakes[j] = PlaceWinnings(place, PlaceCount(), r.pot);
  if (c <= kBonusRaceLimit) {
    r.stakes[j] = Add(r.stakes[j], kNewPlayerBonus);
  } else {
    c = kRatedRaceCap;
  }
  record.leaderboardValue3 = uint32_t(c);
  const int32_t rating = Add(Sub(r.ratings[j], stake), r.stakes[j]);
  record.leaderboardValue1 = rating < kRatingCeiling ? rating : kRatingCeiling;
  return WriteSessionStatsForPeers(SessionHandleOf(r.onlineManager), 1, address);
}

void SubmitResultStats(uint32_t screen) {
  OnlineResultScreen& r = ResultScreenAt(screen);
  if (r.statsWrite == 0) return;
  ClearStatsWriteState(r.statsWrite);
  const int32_t n = PlaceCount();
  const uint32_t manager = r.onlineManager;
  const uint32_t table = PeerTableOfManager(manager);
  GuestStackFrame frame;
  const uint32_t records = frame.Allocate(kMaxResults * sizeof(PlayerStatsRecord));
  int32_t recordOfPlace[kMaxResults];
  int32_t made = 0;
  int32_t count = 0;
  for (int32_t k = 0; k < n; ++k) {
    recordOfPlace[k] = -1;
    const int32_t s = PlaceSlot(k);
    const int32_t j = EntryOfSlot(r, s);
    const uint64_t id = PlaceUserId(k);
    const uint32_t peer = table != 0 && k < kMaxOnlineResults ? FindPeerById(table, id, 1) : 0;
    if (peer == 0) continue;
    const PlayerOfSlot p = PlayerOf(manager, s);
    PlayerStatsRecord& record = *GuestRef<PlayerStatsRecord>(records + uint32_t(made) * sizeof(PlayerStatsRecord));
    record = PlayerStatsRecord{};
    record.userId = id;
    record.relativeScore = -k;
    record.team = GuestRef<PeerRecord>(peer)->descriptor.key;
    record.leaderboardValue1 = Sub(r.ratings[j], StakeOfEntry(r, j));
    if (s == kLocalRatingSlot) Results().localPlace = k;
    record.contextValue = p.record != nullptr ? PlayerWordK(*p.record) : 0;
    record.leaderboardValue2 = 0;
    record.leaderboardValue3 = uint32_t(RatedRaces(p));
    record.flag = p.record != nullptr ? PlayerByteG(*p.record) : 0;
    if (Results().resultTimes[k] >= -1) ++count;
    recordOfPlace[k] = made++;
  }
  auto recordAt = [&](int32_t k) -> PlayerStatsRecord& {
    return *GuestRef<PlayerStatsRecord>(records + uint32_t(recordOfPlace[k]) * sizeof(PlayerStatsRecord));
  };
  for (int32_t k = 0; k < n; ++k) {
    if (recordOfPlace[k] < 0) continue;
    PlayerStatsRecord& record = recordAt(k);
    record.relativeScore = Results().resultTimes[k] >= -1 ? Add(record.relativeScore, n) : 0;
  }
  for (int32_t k = 0; k < n; ++k) {
    r.stakes[k] = PlaceWinnings(k, n, r.pot);
    if (recordOfPlace[k] < 0) continue;
    PlayerStatsRecord& record = recordAt(k);
    if (int32_t(uint32_t(record.leaderboardValue3)) <= kBonusRaceLimit) {
      r.stakes[k] = Add(r.stakes[k], kNewPlayerBonus);
    } else {
      record.leaderboardValue3 = uint32_t(kRatedRaceCap);
    }
    const int32_t rating = Add(record.leaderboardValue1, r.stakes[k]);
    record.leaderboardValue1 = rating < kRatingCeiling ? rating : kRatingCeiling;
  }
  CommitSessionStats(r.statsWrite, SessionHandleOf(manager), uint32_t(count), records);
  // The players handed to the write, for the flow's log (the screens' own word).
  GuestRef<StatsWriteState>(r.statsWrite)->screenWord = uint32_t(count < int32_t(kMaxStatsPlayers) ? count : kMaxStatsPlayers);
}

uint32_t PollStatsWriteState(uint32_t screen) {
  const uint32_t state = ResultScreenAt(screen).statsWrite;
  if (state == 0) return kStatsStateIdle;
  ExpireStatsWriteState(state);
  return GuestRef<StatsWriteState>(state)->state;
}

int32_t IsOnlineActivityBusy(uint32_t screen) {
  const uint32_t manager = ResultScreenAt(screen).onlineManager;
  const int32_t state = manager != 0 ? int32_t(OnlineManagerAt(manager).base.state) : 0;
  switch (state) {
    case 0: case 4: case 5: case 8: case 9: case 12: case 13: case 16: case 17:
      return 0;
    default:
      return 1;
  }
}

void LeaveOnlineSessionForScreen(uint32_t screen) {
  OnlineResultScreen& r = ResultScreenAt(screen);
  r.dialogDisplayB = 1;
  const uint32_t manager = r.onlineManager;
  if (manager == 0) return;
  const uint32_t transport = OnlineManagerAt(manager).base.transport;
  if (transport != 0 && SessionTransportAt(transport).hosting != 0) {
    StartQosListen(manager, 18, 0, 0, 0);
    BeginLeaveSession(manager);
  } else {
    EndOnlineSession(manager);
  }
}

}  // namespace game
