// The stats view: the game's one reader of leaderboards. A screen queues a
// request (read for listed users, or an enumeration by rank or around a
// user), steps the view once per frame and waits for state 3 (done) or 4
// (failed); the view then has copied the console's rows into the screen's
// StatsRecord (eight columns) or RatingRecord (three columns) array, marked
// the friends of the active user, filled the summary and ordered the rows by
// rank; or, for the user's own row, written one StatsRow. Request starts are spaced more than 1,000 ms apart.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/online_stats.h"
#include "console/overlapped.h"
#include "game/online/stats_record.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kRequestUserIds = 14;
inline constexpr uint32_t kViewUserIds = 100;

struct StatsRequest {
  uint8_t kind;  // 1 read for listed users, 0 enumeration
  uint8_t pad1[7];
  be<uint64_t> userIds[kRequestUserIds];
  be<uint32_t> userCount;
  be<uint32_t> row;        // StatsRow of the pivot user, 0 none
  be<uint64_t> pivot;
  be<uint32_t> viewId;
  be<uint32_t> firstRank;  // 0: around the pivot user
  be<uint32_t> rowCount;
  be<uint32_t> records;    // StatsRecord array, 0 none
  be<uint32_t> ratings;    // RatingRecord array, 0 none
  be<uint32_t> summary;    // StatsResultSummary
};
static_assert(offsetof(StatsRequest, userIds) == 8);
static_assert(offsetof(StatsRequest, userCount) == 120);
static_assert(offsetof(StatsRequest, pivot) == 128);
static_assert(offsetof(StatsRequest, viewId) == 136);
static_assert(offsetof(StatsRequest, firstRank) == 140);
static_assert(offsetof(StatsRequest, rowCount) == 144);
static_assert(offsetof(StatsRequest, records) == 148);
static_assert(offsetof(StatsRequest, ratings) == 152);
static_assert(offsetof(StatsRequest, summary) == 156);
static_assert(sizeof(StatsRequest) == 160);

using StatsSpec = console::XUserStatsSpec;

struct StatsView {
  StatsSpec spec;
  be<uint32_t> resultsSize;  // written by the call that sizes the read
  be<uint32_t> pad140;
  be<uint64_t> users[kViewUserIds];
  console::XOverlapped overlapped;
  be<uint32_t> results;  // results buffer (array new), 0 none
  be<int32_t> state;
  be<uint32_t> summary;
  be<uint32_t> records;
  be<uint32_t> ratings;
  be<uint32_t> requestedCount;
  uint8_t busy;
  uint8_t pad997[3];
  be<uint32_t> handle;  // enumerator, 0xFFFFFFFF none
  be<uint32_t> lastResult;
  be<uint32_t> startTick;
  be<uint32_t> row;  // StatsRow the running read fills, 0 none
  StatsRequest request;
};
static_assert(offsetof(StatsView, resultsSize) == 136);
static_assert(offsetof(StatsView, users) == 144);
static_assert(offsetof(StatsView, overlapped) == 944);
static_assert(offsetof(StatsView, results) == 972);
static_assert(offsetof(StatsView, state) == 976);
static_assert(offsetof(StatsView, summary) == 980);
static_assert(offsetof(StatsView, records) == 984);
static_assert(offsetof(StatsView, ratings) == 988);
static_assert(offsetof(StatsView, requestedCount) == 992);
static_assert(offsetof(StatsView, busy) == 996);
static_assert(offsetof(StatsView, handle) == 1000);
static_assert(offsetof(StatsView, lastResult) == 1004);
static_assert(offsetof(StatsView, startTick) == 1008);
static_assert(offsetof(StatsView, request) == 1016);
static_assert(sizeof(StatsView) == 1176);

struct StatsResultSummary {
  be<uint32_t> totalRows;   // rows of the whole view
  be<uint32_t> copiedRows;  // rows copied into the caller's array
};
static_assert(sizeof(StatsResultSummary) == 8);

// States.
inline constexpr int32_t kStatsViewIdle = 0;
inline constexpr int32_t kStatsViewQueued = 1;
inline constexpr int32_t kStatsViewPending = 2;
inline constexpr int32_t kStatsViewDone = 3;
inline constexpr int32_t kStatsViewFailed = 4;
inline constexpr uint32_t kStatsGeneralFailure = 0x80004005;
inline constexpr uint32_t kNoStatsHandle = 0xFFFFFFFF;
// Request starts wait until more than this has passed since the last stamp.
inline constexpr uint32_t kStatsRequestSpacingMs = 1000;
// The fixed view of the rating forms.
inline constexpr uint32_t kRatingViewId = 155;

// The one global view (in the online services' data block).
inline constexpr uint32_t kGlobalStatsView = kOnlineServicesDataBlock + 0x100;
inline constexpr int kStatsViewPosition = 226;
inline StatsView& StatsViewAt(uint32_t view) { return *GuestRef<StatsView>(view); }

void CreateStatsView(uint32_t view);
void DestroyStatsView(uint32_t view);
void UpdateStatsView(uint32_t view);
int32_t GetStatsViewState(uint32_t view);
void StampStatsViewTime(uint32_t view);
void ReleaseStatsResults(uint32_t view);
void StartStatsRead(uint32_t view, uint32_t request);
uint32_t StartStatsReadForUsers(uint32_t view, uint32_t view_id, uint32_t user_ids, uint32_t user_count,
                                uint32_t records, uint32_t ratings, uint32_t summary);
uint32_t StartStatsEnumeration(uint32_t view, uint32_t view_id, uint32_t first_rank, uint64_t pivot,
                               uint32_t row_count, uint32_t records, uint32_t ratings, uint32_t summary);
void CompleteStatsRead(uint32_t view);
void CopyStatsRows(uint32_t view);
void CopyRatingRows(uint32_t view);
// The pivot user's ranked row among the rows read into the view's StatsRow
// (presence 1, the rating, column 2 without bit 31, column 3); the summary
// counts it.
void CopyUserStatsRow(uint32_t view);
void SortStatsRecordsByRank(uint32_t view);
void SortRatingRecordsByRank(uint32_t view);
// The eight-column view request (columns 2 to 9) and the three-column one (1 to 3).
void BuildStatsSpec(uint32_t spec, uint32_t view_id);
void BuildRatingSpec(uint32_t spec, uint32_t view_id);

// The request forms: 1 queued, 0 the view busy (left unchanged). The forms
// for users take up to 101 ids: up to 14 stay in the request, more go to
// the view's own 100-id list, beyond 100 they are cut (logged).
uint32_t StatsRequestA(uint32_t view, uint32_t view_id, uint64_t pivot, uint32_t row_count, uint32_t records,
                       uint32_t summary);
uint32_t StatsRequestB(uint32_t view, uint32_t view_id, uint32_t first_rank, uint32_t row_count, uint32_t records,
                       uint32_t summary);
uint32_t StatsRequestForUsers(uint32_t view, uint32_t view_id, uint32_t user_ids, uint32_t user_count,
                              uint32_t records, uint32_t summary);
uint32_t StatsRequestC(uint32_t view, uint64_t pivot, uint32_t row_count, uint32_t ratings, uint32_t summary);
uint32_t StatsRequestByRankC(uint32_t view, uint32_t first_rank, uint32_t row_count, uint32_t ratings,
                             uint32_t summary);
uint32_t StatsRequestForUsersB(uint32_t view, uint32_t user_ids, uint32_t user_count, uint32_t ratings,
                               uint32_t summary);
// The rating form around the user `pivot` (row_count rows read) that writes
// only the user's own row: the StatsRow at `row` (cleared when the read
// starts; presence 0 when the user has no ranked row) and the summary.
uint32_t RequestStatsRow(uint32_t view, uint64_t pivot, uint32_t row_count, uint32_t row, uint32_t summary);
// 4 + 5 x group + slot.
inline uint32_t StatsViewIdFor(int32_t group, int32_t slot) { return 4 + 5 * uint32_t(group) + uint32_t(slot); }

// The global view's static initialiser (handle -1, then CreateStatsView,
// then atexit of the exit routine, DestroyStatsView).
void StatsViewInitialiser();
void StatsViewExitRoutine();

}  // namespace game
