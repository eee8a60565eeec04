/*
 * Writes the players' results to the session's statistics and keeps the outcome in a state block
 * that can be read afterwards. CommitSessionStats drives a write: the records become views and
 * properties in a guest stack frame, these go to the service player by player, and the combined
 * result sets the state to written or failed. A written or idle state turns to abandoned when the
 * online manager is outside a fixed set of states, but a failed one stays failed until it is
 * cleared or a later commit succeeds.
 */
#include "game/session_transport/session_stats.h"

#include <cstring>

#include "game/game_flow/game_state.h"
#include "game/online_manager/online_manager.h"
#include "game/session_transport/event_log.h"
#include "game/support/log.h"
#include <spdlog/spdlog.h>
#include "game/support/stack_frame.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

constexpr uint8_t kContextType = 0;
constexpr uint8_t kInt32Type = 1;
constexpr uint8_t kInt64Type = 2;
// The local player record's state once the statistics are written.
constexpr int32_t kPlayerStatsWritten = 8;

// The type decides the width: a 64-bit integer fills eight bytes of the value, while a context or
// 32-bit integer stores the low 32 bits in the first four.
void SetProperty(uint32_t property, uint32_t id, uint8_t type, uint64_t value) {
  console::XUserProperty& p = *GuestRef<console::XUserProperty>(property);
  p.id = id;
  p.type = type;
  if (type == kInt64Type) {
    Store<uint64_t>(property + offsetof(console::XUserProperty, value), value);
  } else {
    Store<uint32_t>(property + offsetof(console::XUserProperty, value), uint32_t(value));
  }
}

// The view keeps only the guest address of its properties, so they must stay in place until the
// view has been written.
void SetView(uint32_t view, uint32_t id, uint32_t count, uint32_t properties) {
  console::XSessionViewProperties& v = *GuestRef<console::XSessionViewProperties>(view);
  v.viewId = id;
  v.propertyCount = count;
  v.properties = properties;
}

}  // namespace

// Player i gets views 2i and 2i + 1 and a run of properties starting at kStatsPropertiesPerPlayer
// * i, so player 1 owns views 2 and 3. The caller's three blocks must have room for n players.
void BuildStatsViews(uint32_t records, uint32_t n, uint32_t views, uint32_t properties, uint32_t userIds) {
  constexpr uint32_t kView = sizeof(console::XSessionViewProperties), kProperty = sizeof(console::XUserProperty);
  // Zeroing first clears the bytes that the fields do not cover, such as the upper half of a
  // 32-bit value.
  std::memset(GuestToHost(views), 0, kStatsViewsPerPlayer * n * kView);
  std::memset(GuestToHost(properties), 0, kStatsPropertiesPerPlayer * n * kProperty);
  for (uint32_t i = 0; i < n; ++i) {
    const PlayerStatsRecord& r = *GuestRef<PlayerStatsRecord>(records + i * uint32_t(sizeof(PlayerStatsRecord)));
    const uint32_t p = properties + kStatsPropertiesPerPlayer * i * kProperty;
    SetView(views + 2 * i * kView, kSkillViewId, 2, p);
    // The skill view takes the player's first two properties and this one the next four, so its
    // pointer starts two further on.
    SetView(views + (2 * i + 1) * kView, kTitleStatsViewId, 4, p + 2 * kProperty);
    SetProperty(p, kStatsRelativeScoreProperty, kInt32Type, uint32_t(int32_t(r.relativeScore)));
    SetProperty(p + kProperty, kStatsTeamProperty, kInt32Type, uint32_t(int32_t(r.team)));
    // Sign-extended to 64 bits, so -1 stays -1 and does not become 4294967295.
    SetProperty(p + 2 * kProperty, kStatsValue1Property, kInt64Type, uint64_t(int64_t(int32_t(r.leaderboardValue1))));
    SetProperty(p + 3 * kProperty, kStatsContextProperty, kContextType, r.contextValue);
    // Packs the flag into the top bit and keeps 31 bits of the value: 5 with the flag set gives
    // 0x80000005.
    const uint32_t value2 = (uint32_t(r.leaderboardValue2) & 0x7FFFFFFF) | uint32_t(r.flag & 1) << 31;
    SetProperty(p + 4 * kProperty, kStatsValue2Property, kInt32Type, value2);
    SetProperty(p + 5 * kProperty, kStatsValue3Property, kInt32Type, r.leaderboardValue3);
    Store<uint64_t>(userIds + 8 * i, r.userId);
  }
}

uint32_t WriteSessionStatsForPeers(uint32_t session, uint32_t n, uint32_t records) {
  if (n > kMaxStatsPlayers) {
    if (auto* l = CoreLogger()) {
      l->warn("[session] statistics of {} players asked: the first {} are written", n, kMaxStatsPlayers);
    }
    // The frame blocks below are sized for kMaxStatsPlayers, so a larger n has to be cut before
    // they are filled.
    n = kMaxStatsPlayers;
  }
  constexpr uint32_t kView = sizeof(console::XSessionViewProperties), kProperty = sizeof(console::XUserProperty);
  GuestStackFrame frame;
  const uint32_t views = frame.Allocate(kMaxStatsPlayers * kStatsViewsPerPlayer * kView);
  const uint32_t properties = frame.Allocate(kMaxStatsPlayers * kStatsPropertiesPerPlayer * kProperty);
  const uint32_t userIds = frame.Allocate(kMaxStatsPlayers * 8);
  BuildStatsViews(records, n, views, properties, userIds);
  uint32_t result = 0;
  for (uint32_t i = 0; i < n; ++i) {
    // The final 0 passes no overlapped structure, so the call finishes before it returns and the
    // views can live in this frame.
    const uint32_t r = console::XSessionWriteStats(session, Load<uint64_t>(userIds + 8 * i), kStatsViewsPerPlayer,
                                                   views + kStatsViewsPerPlayer * i * kView, 0);
    // A failure does not stop the loop, so the remaining players are still written. The result is
    // the last error, or 0 when no write failed, which includes n = 0.
    if (r != 0) result = r;
  }
  return result;
}

void ClearStatsWriteState(uint32_t state) {
  StatsWriteState& s = *GuestRef<StatsWriteState>(state);
  for (auto& w : s.screenWords) w = 0;
  s.screenWord = 0;
  s.state = kStatsStateIdle;
  s.written = 0;
  s.lastResult = 0;
  s.screenMark = -1;
  std::memset(s.views, 0, sizeof(s.views));
  std::memset(s.properties, 0, sizeof(s.properties));
}

// Returns 1 on success and 0 on failure, with the service's code in lastResult. A single failed
// player makes the whole commit count as failed.
uint32_t CommitSessionStats(uint32_t state, uint32_t session, uint32_t n, uint32_t records) {
  StatsWriteState& s = *GuestRef<StatsWriteState>(state);
  const uint32_t result = WriteSessionStatsForPeers(session, n, records);
  s.lastResult = result;
  if (result != 0) {
    s.state = kStatsStateFailed;
    return 0;
  }
  if (const uint32_t manager = GuestRef<GameStateObject>(kGameStateObjectAddress)->onlineManager; manager != 0) {
    // The local player's record moves on only after a successful write; a failed one returns
    // before this.
    OnlineManagerAt(manager).base.localPlayer.state = kPlayerStatsWritten;
  }
  s.written = 1;
  s.state = kStatsStateWritten;
  return 1;
}

void ExpireStatsWriteState(uint32_t state) {
  const uint32_t manager = GuestRef<GameStateObject>(kGameStateObjectAddress)->onlineManager;
  // A missing manager counts as state 0, which is not in the list below, so the write state
  // expires then too.
  const int32_t online = manager != 0 ? int32_t(OnlineManagerAt(manager).base.state) : 0;
  switch (online) {
    // In these manager states the write state is kept as it is.
    case 1: case 2: case 3: case 6: case 7: case 10: case 11: case 14: case 15: case 18: case 19: return;
    default: break;
  }
  StatsWriteState& s = *GuestRef<StatsWriteState>(state);
  // A failed write stays failed: the screens must not read it as done.
  if (s.state == kStatsStateFailed) return;
  s.written = 0;
  s.lastResult = 0;
  // Reached from every state except failed, idle included.
  s.state = kStatsStateAbandoned;
}

// The block is allocated on the first call and the same one is returned from then on. It is not
// given its starting values here; ClearStatsWriteState does that, including the screenMark of -1.
uint32_t SharedStatsWriteState() {
  static const uint32_t state = rex::memory::AllocateGuestData(sizeof(StatsWriteState));
  return state;
}

}  // namespace game
