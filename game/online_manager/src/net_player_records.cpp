// The race's net player records: the send budget of each remote player, the
// race order and the phase barriers over the racing players.
#include <cstring>

#include "game/online/online_data.h"
#include "game/online_manager/online_manager.h"
#include "game/race_modes/race_globals.h"

namespace game {

namespace {

// Doubles as the starting minimum in OrderPass, where the comparisons are strict, so an entry
// whose order byte is 255 is never picked to move up.
constexpr int32_t kNoIndex = 0xFF;
// A result at or above this value never beats the starting best, so its participant gets no race
// order.
constexpr int32_t kNoResult = 1000000;
constexpr int32_t kMessageDeduction = 78;
constexpr int32_t kWaitingDeduction = 108;
constexpr int32_t kPlayerCountFactor = 24;
constexpr int32_t kPlayerCountBase = 70;
constexpr int32_t kPlayerCountDivisor = 3;


// Participant 0 is the local player and needs no remote record; participant p above 0 is remote
// record p - 1, whose slot is empty while its xuid is 0.
bool Present(uint32_t manager, int32_t p) {
  if (p == 0) return true;
  const uint32_t record = RemotePlayerRecord(manager, p - 1);
  return record != 0 && PlayerRecordAt(record).xuid != 0;
}
const PlayerRecord& Player(uint32_t manager, int32_t p) { return PlayerRecordAt(ParticipantPlayerRecord(manager, p)); }
bool Waiting(int32_t state) { return state >= 1 && state <= kPlayerStateReady; }
bool Preferred(uint32_t manager, int32_t p) { return Player(manager, p).state == kPlayerStateStarted; }

// One pass of the race order for value k over the participants `in` admits.
struct PassState {
  // Adds up over the passes for successive k, so CompactRaceOrder learns how many places went to
  // started players.
  int32_t placedPreferred = 0;
};
// Run for k = 0, 1, 2 and so on, the passes close gaps and split duplicates. With every holder
// kept, {0, 3, 2} becomes {0, 2, 1}, and {0, 0, 2} becomes {1, 0, 2}, since the later of two
// holders keeps the value.
template <typename Admit, typename HolderKeeps, typename Candidate>
void OrderPass(uint32_t manager, int32_t k, Admit in, HolderKeeps keeps, Candidate preferred, PassState& pass) {
  uint8_t* order = OnlineManagerAt(manager).raceOrder;
  bool holder_found = false;
  int32_t holder = kNoIndex;
  int32_t min_above = kNoIndex, min_above_index = kNoIndex;
  int32_t min_pref = kNoIndex, min_pref_index = kNoIndex;
  int32_t max_value = -1;
  for (int32_t p = 0; p < kOnlineParticipants; ++p) {
    if (!in(p)) continue;
    const int32_t b = order[p];
    if (b == k) {
      if (holder_found) {
        // A duplicate: the previous holder moves up one.
        order[holder] = uint8_t(order[holder] + 1);
        const int32_t v = order[holder];
        if (v < min_above) {
          min_above = v;
          min_above_index = holder;
        }
        if (v < min_pref && preferred(holder)) {
          min_pref = v;
          min_pref_index = holder;
        }
      }
      holder_found = true;
      holder = p;
    } else if (b > k) {
      if (b < min_above) {
        min_above = b;
        min_above_index = p;
      }
      if (b < min_pref && preferred(p)) {
        min_pref = b;
        min_pref_index = p;
      }
    }
    if (b > max_value) max_value = b;
  }
  if (holder_found) {
    if (keeps(holder)) {
      if (Preferred(manager, holder)) ++pass.placedPreferred;
      return;
    }
    // The evicted holder goes past the highest value the scan read, which frees k for another
    // participant.
    order[holder] = uint8_t(max_value + 1);
  }
  // Preferred participants move up first, lowest value first, so they keep their order among
  // themselves. With nobody above k an evicted holder gets k back; with no holder either, k stays
  // unassigned.
  const int32_t t = min_pref_index != kNoIndex ? min_pref_index : min_above_index != kNoIndex ? min_above_index : holder;
  if (t == kNoIndex) return;
  order[t] = uint8_t(k);
  if (Preferred(manager, t)) ++pass.placedPreferred;
}

}  // namespace

// Adds this call's share of the send budget to each racing or waiting remote's sendCredit. The
// distances are overwritten with weights in place, so they must be filled again before the next
// call, or weights would be read as distances.
int32_t ProcessNetplayerRecords(uint32_t manager) {
  OnlineManager& m = OnlineManagerAt(manager);
  const SendBudgetConstants& k = SendBudget();
  const float zero = k.ZeroWeight, scale = k.PairWeightScale, wmin = k.PairWeightMin, wmax = k.PairWeightMax;
  auto& d = m.distances.entries;
  float share[kRemotePlayerRecords] = {};
  int32_t active = 0, waiting = 0;
  const bool remotes = m.base.players != 0 && m.netStates != 0;
  for (int32_t i = 0; remotes && i < kRemotePlayerRecords; ++i) {
    if (!Present(manager, i + 1)) continue;
    const int32_t state = Player(manager, i + 1).state;
    if (state == kPlayerStateRacing) {
      ++active;
      for (int32_t r = 0; r < kOnlineParticipants; ++r) {
        const float v = d[r][i + 1];
        // A zero entry stays zero, which also keeps it out of the division.
        if (v == zero) continue;
        float w = scale / v;
        if (w > wmax) {
          w = wmax;
        } else if (w < wmin) {
          w = wmin;
        }
        d[r][i + 1] = w;
      }
    } else if (Waiting(state)) {
      share[i] = k.IdleShare;
      ++active;
      ++waiting;
    }
  }
  // Column 0 is the local player's; its weights are not clamped as those of the racing remotes
  // are.
  for (int32_t r = 1; r < kOnlineParticipants; ++r) {
    const float v = d[r][0];
    if (v != zero) d[r][0] = wmin / v;
  }
  float most = zero;
  // The largest row sum is the common divisor, so the local shares shrink when any participant's
  // row is heavier than the local one.
  for (int32_t r = 0; r < kOnlineParticipants; ++r) {
    float sum = zero;
    for (int32_t c = 0; c < kOnlineParticipants; ++c) sum = sum + float(d[r][c]);
    if (sum > most) most = sum;
  }
  if (most == zero) most = wmin;
  for (int32_t i = 0; remotes && i < kRemotePlayerRecords; ++i) {
    if (Present(manager, i + 1) && Player(manager, i + 1).state == kPlayerStateRacing) share[i] = d[0][i + 1] / most;
  }
  float factor = k.BudgetFactorGroup;
  // Even without an active remote the count becomes 1, so the per-player deductions below are
  // taken at least once.
  if (active < 2) {
    active = 1;
    factor = k.BudgetFactorAlone;
  }
  float budget = k.BudgetBase * factor;
  if (m.base.gameType == 1) budget = budget - k.StandardGameDeduction;
  budget = budget - float(kMessageDeduction * active);
  const int32_t players = m.base.sessionPlayerCount;
  // The unsigned arithmetic wraps instead of overflowing. Two active remotes in a session of 4
  // give 2 * (24 * 4 + 70) = 332, and the truncating division by 3 takes 110 off the budget.
  const int32_t product =
      int32_t(uint32_t(active) * (uint32_t(kPlayerCountFactor) * uint32_t(players) + uint32_t(kPlayerCountBase)));
  budget = budget - float(product / kPlayerCountDivisor);
  budget = budget - k.FixedDeduction;
  budget = budget - float(kWaitingDeduction * waiting);
  for (int32_t i = 0; remotes && i < kRemotePlayerRecords; ++i) {
    if (!Present(manager, i + 1)) continue;
    PlayerNetState& n = PlayerNetStateAt(RemoteNetState(manager, i));
    const int32_t state = Player(manager, i + 1).state;
    if (state == kPlayerStateRacing) {
      // The cap limits what one call adds, not the accumulated credit. Waiting players below get
      // their flat share, independent of the budget.
      const float x = share[i] * budget;
      n.sendCredit = n.sendCredit + (x > k.PeerShareCap ? float(k.PeerShareCap) : x);
    } else if (Waiting(state)) {
      n.sendCredit = n.sendCredit + share[i];
    }
  }
  return 1;
}

// Result position i becomes the race order of the participant in slot i: with a local driver,
// slots {2, -1, 0} set raceOrder[3] = 0, raceOrder[0] = 1 and raceOrder[1] = 2. Participants
// without an entry keep their former value, which may collide, so the order is compacted at the
// end.
void ProcessPlayerRecordsForRace(uint32_t manager) {
  OnlineManager& m = OnlineManagerAt(manager);
  const RaceModeGlobals& results = Results();
  const PlayerRecord& local = m.base.localPlayer;
  // The participant words cover 14 entries.
  for (int32_t i = 0; i < results.resultCount && i < kMaxOnlineResults; ++i) {
    if (Load<uint32_t>(kRaceModeGlobalsAddress + offsetof(RaceModeGlobals, entries) + 140 * uint32_t(i)) ==
        kSharedEmptyText) {
      continue;
    }
    int32_t x = results.values.online.slots[i];
    // -1 stands for the local player. Unless that player is a driver, the position goes to the
    // remote record roleIndex names, or to the local player after all when roleIndex is -1 too.
    if (x == -1) {
      if (local.role == kPlayerRoleDriver) {
        m.raceOrder[0] = uint8_t(i);
        continue;
      }
      x = local.roleIndex;
    }
    if (x == -1) {
      m.raceOrder[0] = uint8_t(i);
    } else if (x >= 0 && x < kRemotePlayerRecords && Present(manager, x + 1)) {
      m.raceOrder[x + 1] = uint8_t(i);
    }
  }
  CompactRaceOrder(manager, 0);
}

// Only the low byte of moveDuplicates counts. At 0 each holder keeps its place; otherwise holders
// that are not started give way to started ones. With three players, order {0, 1, 2} and only
// participants 1 and 2 started, the value 1 gives {2, 0, 1}.
void CompactRaceOrder(uint32_t manager, uint32_t moveDuplicates) {
  PassState pass;
  const auto present = [&](int32_t p) { return Present(manager, p); };
  const auto preferred = [&](int32_t p) { return Preferred(manager, p); };
  const auto keeps = [&](int32_t holder) { return (moveDuplicates & 0xFF) == 0 || Preferred(manager, holder); };
  for (int32_t k = 0; k < OnlineManagerAt(manager).base.sessionPlayerCount; ++k) OrderPass(manager, k, present, keeps, preferred, pass);
  if ((moveDuplicates & 0xFF) != 1 || pass.placedPreferred <= 0) return;
  const int32_t placed = pass.placedPreferred;
  PassState second;
  // The second round covers only the first places, as many as started players took, and lets a
  // holder stay only if it is a driver.
  const auto reduced = [&](int32_t p) { return p == 0 || (Present(manager, p) && Preferred(manager, p)); };
  const auto none = [](int32_t) { return false; };
  const auto drives = [&](int32_t holder) { return Player(manager, holder).role == kPlayerRoleDriver; };
  for (int32_t k = 0; k < placed; ++k) OrderPass(manager, k, reduced, drives, none, second);
}

// A selection sort by resultValue, lowest first; the strict comparison gives ties to the lower
// participant index. Results {70, 50, 1000000, 50} in a session of 4 give orders 2, 0, none and 1.
void RankRaceOrderByResult(uint32_t manager) {
  OnlineManager& m = OnlineManagerAt(manager);
  m.hostSubState = kNoRaceOrder;
  m.ownOrder = kNoRaceOrder;
  // Must precede the loop, which takes any other value as a sign that the participant is already
  // ranked.
  std::memset(m.raceOrder, kNoRaceOrder, sizeof(m.raceOrder));
  m.orderEnd = kNoRaceOrder;
  for (int32_t k = 0; k < m.base.sessionPlayerCount; ++k) {
    int32_t best = -1, best_value = kNoResult;
    for (int32_t p = 0; p < kOnlineParticipants; ++p) {
      if (!Present(manager, p) || m.raceOrder[p] != kNoRaceOrder) continue;
      const uint32_t state = ParticipantNetState(manager, p);
      if (state == 0) continue;
      const int32_t value = PlayerNetStateAt(state).resultValue;
      if (value < best_value) {
        best = p;
        best_value = value;
      }
    }
    if (best >= 0) m.raceOrder[best] = uint8_t(k);
  }
}

// A barrier over the players in the racing state; others do not hold it up, and with nobody racing
// it returns 1.
uint32_t AllDriversInPhase(uint32_t manager, uint32_t phaseA, uint32_t phaseB, uint32_t phaseC, uint32_t phaseD,
                           uint32_t phaseE, uint32_t phaseF) {
  const auto accepted = [&](uint32_t v) {
    // phaseA is compared even when it is 0, while a 0 in the other five means that argument is not
    // used.
    if (v == phaseA) return true;
    for (uint32_t other : {phaseB, phaseC, phaseD, phaseE, phaseF}) {
      if (other != 0 && v == other) return true;
    }
    return false;
  };
  OnlineManager& m = OnlineManagerAt(manager);
  if (m.base.localPlayer.state == kPlayerStateRacing && !accepted(m.localNetState.phase)) return 0;
  for (int32_t i = 0; m.netStates != 0 && i < kRemotePlayerRecords; ++i) {
    if (Present(manager, i + 1) && Player(manager, i + 1).state == kPlayerStateRacing &&
        !accepted(PlayerNetStateAt(RemoteNetState(manager, i)).phase)) {
      return 0;
    }
  }
  return 1;
}

// Unlike AllDriversInPhase, this returns 0 when nobody is racing.
uint32_t AnyDriverInPhase(uint32_t manager, uint32_t phaseA) {
  OnlineManager& m = OnlineManagerAt(manager);
  if (m.base.localPlayer.state == kPlayerStateRacing && m.localNetState.phase == phaseA) return 1;
  for (int32_t i = 0; m.netStates != 0 && i < kRemotePlayerRecords; ++i) {
    if (Present(manager, i + 1) && Player(manager, i + 1).state == kPlayerStateRacing &&
        PlayerNetStateAt(RemoteNetState(manager, i)).phase == phaseA) {
      return 1;
    }
  }
  return 0;
}

}  // namespace game
