// The session statistics write: for every player of an online race one
// skill view and one view of the title's leaderboard, written with the
// console session's statistics call, and the record of the outcome that the
// online screens show.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/online_services.h"
#include "game/support/guest.h"

namespace game {

// One player's results, filled by the online screens.
struct PlayerStatsRecord {
  be<uint64_t> userId;
  be<int32_t> relativeScore;  // skill view
  be<int32_t> leaderboardValue1;  // written as a 64-bit value
  be<int32_t> team;  // skill view
  be<uint32_t> contextValue;  // the title's context 4
  be<uint32_t> leaderboardValue2;  // its top bit replaced by the flag's lowest bit
  be<uint32_t> leaderboardValue3;
  uint8_t flag;
  uint8_t unused21[7];
};
static_assert(offsetof(PlayerStatsRecord, relativeScore) == 8);
static_assert(offsetof(PlayerStatsRecord, flag) == 32);
static_assert(sizeof(PlayerStatsRecord) == 40);

inline constexpr uint32_t kMaxStatsPlayers = 14;
inline constexpr uint32_t kStatsViewsPerPlayer = 2;
inline constexpr uint32_t kStatsPropertiesPerPlayer = 6;

// The outcome of the write: the online screens' own words, the state and
// the work areas.
struct StatsWriteState {
  be<uint64_t> screenWords[3];
  be<uint32_t> screenWord;
  be<uint32_t> state;  // 0 idle, 1 written, 2 failed, 3 abandoned
  uint8_t written;
  uint8_t unused21[3];
  be<uint32_t> unused24;
  be<uint32_t> lastResult;
  be<int32_t> screenMark;  // -1 after clearing
  uint8_t screenBlock[16];  // the screens' own
  console::XSessionViewProperties views[kMaxStatsPlayers * kStatsViewsPerPlayer];
  console::XUserProperty properties[kMaxStatsPlayers * kStatsPropertiesPerPlayer];
};
static_assert(offsetof(StatsWriteState, state) == 28);
static_assert(offsetof(StatsWriteState, written) == 32);
static_assert(offsetof(StatsWriteState, lastResult) == 40);
static_assert(offsetof(StatsWriteState, screenMark) == 44);

inline constexpr uint32_t kStatsStateIdle = 0;
inline constexpr uint32_t kStatsStateWritten = 1;
inline constexpr uint32_t kStatsStateFailed = 2;
inline constexpr uint32_t kStatsStateAbandoned = 3;
// The view ids and property ids of the write.
inline constexpr uint32_t kSkillViewId = 0xFFFF0000;
inline constexpr uint32_t kTitleStatsViewId = 155;
inline constexpr uint32_t kStatsRelativeScoreProperty = 0x1000800A;
inline constexpr uint32_t kStatsTeamProperty = 0x1000800B;
inline constexpr uint32_t kStatsValue1Property = 0x20000030;
inline constexpr uint32_t kStatsContextProperty = 4;
inline constexpr uint32_t kStatsValue2Property = 0x10000031;
inline constexpr uint32_t kStatsValue3Property = 0x10000032;

// The 2n views, 6n properties and n user ids of the players at `records`.
void BuildStatsViews(uint32_t records, uint32_t n, uint32_t views, uint32_t properties, uint32_t userIds);
// Writes every player's two views (at most kMaxStatsPlayers players: more
// are not written, logged); 0, or the result of the last call that failed.
uint32_t WriteSessionStatsForPeers(uint32_t session, uint32_t n, uint32_t records);
void ClearStatsWriteState(uint32_t state);
// 1 when every player was written (the local player record's state 8).
uint32_t CommitSessionStats(uint32_t state, uint32_t session, uint32_t n, uint32_t records);
// Marks the write abandoned (3) once the online manager's state says the
// session is gone; a failed write (2) keeps its state and result.
void ExpireStatsWriteState(uint32_t state);
// The one StatsWriteState the online screens share (in our guest data).
uint32_t SharedStatsWriteState();

}  // namespace game
