// The Live session wrapper: the game's one statistics session. A console
// session with the uses-statistics flag alone, created, joined by the active
// user and started (create chain), then a race result posted to a leaderboard
// view unless the stored rating is better (statistics chain), then ended,
// left and deleted (end chain). Every call runs with the one overlapped
// record; the state word (0 to 24: per command pending, failed, done) is
// what the callers poll.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/online_services.h"
#include "console/overlapped.h"
#include "game/online/stats_view.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

// Filled by the race mode, copied into the session by SubmitLiveSessionStats.
struct StatsWriteParams {
  be<int32_t> viewId;      // -1 after a reset
  be<uint32_t> region;     // context 4
  be<uint32_t> context2;
  be<uint32_t> viewKey;    // the race code's key for the view; not written
  uint8_t flag31;          // bit 31 of property 0x1000000D
  uint8_t flag30;          // bit 30 of property 0x1000000D
  uint8_t pad18[2];
  be<int32_t> time1;
  be<uint32_t> detail1;
  be<int32_t> time2;
  be<uint32_t> detail2;
  be<int32_t> time3;
  be<uint32_t> detail3;    // 30 bits used
};
static_assert(offsetof(StatsWriteParams, flag31) == 16);
static_assert(offsetof(StatsWriteParams, flag30) == 17);
static_assert(offsetof(StatsWriteParams, time1) == 20);
static_assert(offsetof(StatsWriteParams, detail3) == 40);
static_assert(sizeof(StatsWriteParams) == 44);
inline constexpr uint32_t kStatsWriteParamsSize = sizeof(StatsWriteParams);

struct LiveSession {
  console::XOverlapped overlapped;
  be<int32_t> state;
  uint8_t pending;
  uint8_t chain;  // 1 while the create or end chain runs
  uint8_t pad34[2];
  be<uint32_t> lastResult;
  uint8_t sessionInfo[60];
  uint8_t pad100[4];
  be<uint64_t> nonce;
  be<uint32_t> handle;           // 0xFFFFFFFF none
  be<uint32_t> readResultsSize;  // the size the console gave the read's results
  be<uint64_t> userId;
  be<int32_t> userIndex;
  StatsSpec readSpec;
  be<uint32_t> readResults;  // operator new, 0 none
  StatsWriteParams params;
  uint8_t statsWriteIssued;
  uint8_t pad317[3];
  console::XSessionViewProperties view;
  uint8_t pad332[4];
  console::XUserProperty properties[10];
};
static_assert(offsetof(LiveSession, state) == 28);
static_assert(offsetof(LiveSession, pending) == 32);
static_assert(offsetof(LiveSession, chain) == 33);
static_assert(offsetof(LiveSession, lastResult) == 36);
static_assert(offsetof(LiveSession, sessionInfo) == 40);
static_assert(offsetof(LiveSession, nonce) == 104);
static_assert(offsetof(LiveSession, handle) == 112);
static_assert(offsetof(LiveSession, userId) == 120);
static_assert(offsetof(LiveSession, userIndex) == 128);
static_assert(offsetof(LiveSession, readSpec) == 132);
static_assert(offsetof(LiveSession, readResults) == 268);
static_assert(offsetof(LiveSession, params) == 272);
static_assert(offsetof(LiveSession, statsWriteIssued) == 316);
static_assert(offsetof(LiveSession, view) == 320);
static_assert(offsetof(LiveSession, properties) == 336);
static_assert(sizeof(LiveSession) == 576);
inline constexpr uint32_t kLiveSessionSize = sizeof(LiveSession);
inline LiveSession& LiveSessionAt(uint32_t session) { return *GuestRef<LiveSession>(session); }

// States: per command pending, failed, done.
inline constexpr int32_t kSessionCreatePending = 1, kSessionCreateFailed = 2, kSessionCreated = 3;
inline constexpr int32_t kSessionJoinPending = 4, kSessionJoinFailed = 5, kSessionJoined = 6;
inline constexpr int32_t kSessionStartPending = 7, kSessionStartFailed = 8, kSessionStarted = 9;
inline constexpr int32_t kSessionReadPending = 10, kSessionReadFailed = 11, kSessionRead = 12;
inline constexpr int32_t kSessionWritePending = 13, kSessionWriteFailed = 14, kSessionWritten = 15;
inline constexpr int32_t kSessionEndPending = 16, kSessionEndFailed = 17, kSessionEnded = 18;
inline constexpr int32_t kSessionLeavePending = 19, kSessionLeaveFailed = 20, kSessionLeft = 21;
inline constexpr int32_t kSessionDeletePending = 22, kSessionDeleteFailed = 23, kSessionDeleted = 24;
inline constexpr uint32_t kSessionGeneralFailure = 0x80004005;
inline constexpr uint32_t kInvalidConnection = 0x800704CD;
inline constexpr uint32_t kNoSessionHandle = 0xFFFFFFFF;
// The user's game-type context: 1 standard.
inline constexpr uint32_t kGameTypeContext = 0x800A;

// The global session and write parameters (the online services' data block)
// and their static initialisers' positions.
inline constexpr uint32_t kGlobalLiveSession = kOnlineServicesDataBlock + 0x600;
inline constexpr uint32_t kGlobalStatsWriteParams = kOnlineServicesDataBlock + 0x880;
inline constexpr int kLiveSessionPosition = 227;
// The global write parameters are the race modes' online wrapper record.
inline constexpr int kStatsWriteParamsPosition = 190;
inline uint32_t LiveSessionObject() { return kGlobalLiveSession; }

void ConstructLiveSession(uint32_t session);
void ResetStatsWriteParams(uint32_t params);
void ClearLiveSession(uint32_t session);
void CloseLiveSession(uint32_t session);
uint32_t BeginCreateSession(uint32_t session);
uint32_t SubmitLiveSessionStats(uint32_t session, uint32_t params);
uint32_t BeginEndSession(uint32_t session);
void UpdateLiveSession(uint32_t session);
uint32_t IsLiveSessionFailed(uint32_t session);
uint32_t IsStatsWriteIssued(uint32_t session);
void DispatchLiveSessionCommand(uint32_t session, int32_t state);
uint32_t AnyUserSignedInToLive();
// The steps (each: 1 started or done, 0 failed).
uint32_t CreateLiveSessionStep(uint32_t session);
uint32_t JoinLiveSessionStep(uint32_t session);
uint32_t StartLiveSessionStep(uint32_t session);
uint32_t ReadLiveSessionStatsStep(uint32_t session, uint32_t view_id);
uint32_t WriteLiveSessionStatsStep(uint32_t session, uint32_t params);
uint32_t EndLiveSessionStep(uint32_t session);
uint32_t LeaveLiveSessionStep(uint32_t session);
uint32_t DeleteLiveSessionStep(uint32_t session);
// The user's stored rating in the read results: the rating of the user's
// row of the first view, read inside the size the console gave; 0 when the
// results hold no row of the user.
int64_t StoredLiveSessionRating(uint32_t session);

// The global session built before main (ConstructLiveSessionGlobal) and its
// exit routine.
void LiveSessionInitialiser();
void LiveSessionExitRoutine();
void StatsWriteParamsInitialiser();
void StatsWriteParamsExitRoutine();

// The online code word: the console's game region code, which the
// application holds.
int32_t OnlineCodeWord();

}  // namespace game
