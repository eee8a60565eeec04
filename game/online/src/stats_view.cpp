/*
 * Reads ranked statistics in the background and copies the rows into arrays the caller owns in
 * guest memory. A request form stores its parameters in the view and queues them. UpdateStatsView,
 * called repeatedly, starts the read once the spacing has passed, polls it, and on completion
 * copies and sorts the rows. A read either covers a given list of users or enumerates rows from a
 * rank or around a user. While busy is set new requests are refused, and the output arrays must
 * stay valid until the read ends.
 */
#include "game/online/stats_view.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "console/crt.h"
#include "console/handles.h"
#include "console/heap.h"
#include "console/status.h"
#include "console/timing.h"
#include "console/xuser.h"
#include "game/online_manager/online_lists.h"
#include "game/support/log.h"
#include "game/system_services/system_services.h"
#include "rex/ppc/function_table.h"

namespace game {

namespace {

// The console calls take guest addresses, so fields of the view are passed as the view's address
// plus these offsets.
constexpr uint32_t kSpecOffset = offsetof(StatsView, spec);
constexpr uint32_t kSizeOffset = offsetof(StatsView, resultsSize);
constexpr uint32_t kUsersOffset = offsetof(StatsView, users);
constexpr uint32_t kViewOverlapped = offsetof(StatsView, overlapped);
constexpr uint32_t kHandleOffset = offsetof(StatsView, handle);

void ZeroOverlapped(StatsView& v) { std::memset(&v.overlapped, 0, sizeof(v.overlapped)); }

void FreeResults(StatsView& v) {
  if (v.results != 0) console::OperatorDeleteArray(v.results);
  // Zeroing the address lets every path free the results again without a double delete.
  v.results = 0;
}

void CloseEnumerator(StatsView& v) {
  if (v.handle != kNoStatsHandle) {
    console::CloseHandle(v.handle);
    v.handle = kNoStatsHandle;
  }
}

// A read still in flight stops writing its record before the record or the
// buffer is reused.
void CancelPendingRead(uint32_t view) {
  // Must run before the overlapped record is zeroed, because the pending status tested here would
  // be lost with it.
  StatsView& v = StatsViewAt(view);
  if (v.busy != 0 && v.overlapped.status == console::kErrorIoPending) {
    console::XCancelOverlapped(view + kViewOverlapped);
  }
}

// The results buffer as the console sized it: what lies inside it.
struct ResultsBounds {
  uint32_t begin;
  uint32_t size;
  bool Holds(uint32_t address, uint32_t length) const {
    // Written with subtractions so that no sum can overflow, and the length test comes first so
    // that size - length cannot wrap. With begin 1000 and size 100, a 48-byte row passes at 1052
    // and fails at 1053.
    return address >= begin && length <= size && address - begin <= size - length;
  }
};

struct RowSource {
  uint32_t row;      // address of the 48-byte row
  uint32_t columns;  // address of its column array
};

// The rows of the first view that lie whole in the buffer, at most `limit`,
// with `columns` columns each; total rows of the view at `total`.
// False when the results have no view record.
bool RowsOf(const StatsView& v, uint32_t limit, uint32_t columns, std::vector<RowSource>* rows, uint32_t* total) {
  const ResultsBounds b{v.results, v.resultsSize};
  // The view record's address sits at byte 4 of the results, so the first 8 bytes must exist
  // before it is read.
  if (v.results == 0 || !b.Holds(v.results, 8)) return false;
  const uint32_t view = Load<uint32_t>(v.results + 4);
  if (view == 0) return false;
  if (!b.Holds(view, 16)) return false;
  *total = Load<uint32_t>(view + 4);
  const int32_t returned = Load<int32_t>(view + 8);
  // A negative count from the results makes the loop below run zero times.
  const int32_t n = std::min(returned, int32_t(limit));
  const uint32_t first = Load<uint32_t>(view + 12);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t row = first + 48 * uint32_t(i);
    // The first row outside the buffer ends the list; the rows before it are kept.
    if (!b.Holds(row, 48)) break;
    const uint32_t cols = Load<uint32_t>(row + 44);
    // The column array is checked here for its full length, 192 bytes for 8 columns, which lets
    // ColumnValue read without a check of its own.
    if (columns != 0 && !b.Holds(cols, 24 * columns)) break;
    rows->push_back({row, cols});
  }
  return true;
}

// The position counts within the requested columns and is not a column id. Position 2 reads at 2 *
// 24 + 16 = 64 bytes into the array.
uint32_t ColumnValue(const RowSource& r, uint32_t position) { return Load<uint32_t>(r.columns + 24 * position + 16); }

// The rating and the three columns of a row of the rating view.
void TakeRatingValues(RatingRecord& out, const RowSource& r) {
  // The rating is 64 bits wide in the row, and only its low 32 bits are kept.
  out.rating = int32_t(uint32_t(Load<uint64_t>(r.row + 16)));
  out.column1 = int32_t(ColumnValue(r, 0));
  // The top bit is a separate flag: 0x80000005 gives the value 5 and the bit 1.
  const uint32_t column2 = ColumnValue(r, 1);
  out.column2 = int32_t(column2 & 0x7FFFFFFF);
  out.column2Bit31 = uint8_t(column2 >> 31);
  out.column3 = int32_t(ColumnValue(r, 2));
}

// The active user's friends, read once per completion.
class FriendsList {
 public:
  // If the allocation fails the block stays 0 and Has answers 0 for everyone, so the rows are
  // still copied, without friend marks.
  FriendsList() : block_(console::OperatorNew(sizeof(OnlineListBlock))) {
    if (block_ != 0) RefreshOnlineList(block_);
  }
  ~FriendsList() {
    if (block_ != 0) console::OperatorDelete(block_);
  }
  // The destructor frees the block, so a copy would free it a second time.
  FriendsList(const FriendsList&) = delete;
  FriendsList& operator=(const FriendsList&) = delete;
  uint8_t Has(uint64_t xuid) const { return block_ != 0 && FindOnlineListEntry(block_, xuid) != 0 ? 1 : 0; }

 private:
  uint32_t block_;
};

void WriteSummary(const StatsView& v, uint32_t total, uint32_t copied) {
  // The summary is optional; an address of 0 means the caller did not ask for one.
  if (v.summary == 0) return;
  StatsResultSummary& s = *GuestRef<StatsResultSummary>(v.summary);
  s.copiedRows = copied;
  s.totalRows = total;
}

// Orders the first `count` records of `size` bytes by their signed rank at
// `rank_offset`, keeping records of equal rank in their order.
void SortByRank(uint32_t records, uint32_t count, uint32_t size, uint32_t rank_offset) {
  if (records == 0 || count == 0) return;
  struct Entry {
    int32_t rank;
    std::vector<uint8_t> bytes;
  };
  // Whole records are copied out, sorted and written back, because writing in place would
  // overwrite records not yet moved.
  std::vector<Entry> entries(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = records + i * size;
    entries[i].rank = Load<int32_t>(at + rank_offset);
    entries[i].bytes.assign(GuestToHost(at), GuestToHost(at) + size);
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.rank < b.rank; });
  for (uint32_t i = 0; i < count; ++i) std::memcpy(GuestToHost(records + i * size), entries[i].bytes.data(), size);
}

// The count is read back from the summary. Without a summary it is 0, and SortByRank then leaves
// the rows in the order they were copied.
uint32_t Copied(const StatsView& v) { return v.summary == 0 ? 0 : Load<uint32_t>(v.summary + 4); }

// Leaves lastResult as the failed call set it, so the cause can still be read. The 0 is the start
// functions' own answer for not started.
uint32_t FailStart(uint32_t view) {
  ReleaseStatsResults(view);
  StatsViewAt(view).state = kStatsViewFailed;
  return 0;
}

// Clearing the full requested count makes places that no row fills read as zero.
void ZeroArrays(uint32_t records, uint32_t ratings, uint32_t count) {
  if (records != 0) std::memset(GuestToHost(records), 0, std::size_t(count) * kStatsRecordBytes);
  if (ratings != 0) std::memset(GuestToHost(ratings), 0, std::size_t(count) * kRatingRecordBytes);
}

// Without a records array the three-column rating layout is used, also when only a single user row
// is wanted.
void BuildSpecFor(uint32_t view, uint32_t view_id, uint32_t records) {
  if (records != 0) {
    BuildStatsSpec(view + kSpecOffset, view_id);
  } else {
    BuildRatingSpec(view + kSpecOffset, view_id);
  }
}

// Called only once the console has accepted the read. From here the view holds the output
// addresses until completion or a release.
void StartSucceeded(StatsView& v, uint32_t records, uint32_t ratings, uint32_t summary, uint32_t count) {
  v.records = records;
  v.ratings = ratings;
  v.summary = summary;
  v.requestedCount = count;
  v.busy = 1;
  v.state = kStatsViewPending;
}

}  // namespace

void BuildStatsSpec(uint32_t spec, uint32_t view_id) {
  StatsSpec& s = *GuestRef<StatsSpec>(spec);
  std::memset(&s, 0, sizeof(s));
  s.viewId = view_id;
  s.columnCount = 8;
  // Ids 2 to 9 go to positions 0 to 7; CopyStatsRows relies on exactly this order.
  for (uint16_t i = 0; i < 8; ++i) s.columnIds[i] = uint16_t(2 + i);
}

void BuildRatingSpec(uint32_t spec, uint32_t view_id) {
  StatsSpec& s = *GuestRef<StatsSpec>(spec);
  std::memset(&s, 0, sizeof(s));
  s.viewId = view_id;
  s.columnCount = 3;
  // Ids 1 to 3 go to positions 0 to 2, the order TakeRatingValues expects.
  for (uint16_t i = 0; i < 3; ++i) s.columnIds[i] = uint16_t(1 + i);
}

// Leaves handle and startTick alone, so the handle must have been set beforehand. The view's
// memory must already be meaningful, since busy, the status and the results address are read
// before they are reset.
void CreateStatsView(uint32_t view) {
  CancelPendingRead(view);
  StatsView& v = StatsViewAt(view);
  std::memset(&v.request, 0, sizeof(v.request));
  ZeroOverlapped(v);
  FreeResults(v);
  v.state = kStatsViewIdle;
  v.summary = 0;
  v.records = 0;
  v.ratings = 0;
  v.row = 0;
  v.requestedCount = 0;
  v.busy = 0;
  v.lastResult = 0;
  v.resultsSize = 0;
  std::memset(&v.spec, 0, sizeof(v.spec));
  std::memset(v.users, 0, sizeof(v.users));
}

void DestroyStatsView(uint32_t view) {
  CancelPendingRead(view);
  StatsView& v = StatsViewAt(view);
  ZeroOverlapped(v);
  FreeResults(v);
  v.summary = 0;
  v.records = 0;
  v.ratings = 0;
  v.row = 0;
  v.requestedCount = 0;
  v.busy = 0;
  // The enumerator is closed last, after a read that may still be using it has been cancelled.
  CloseEnumerator(v);
}

int32_t GetStatsViewState(uint32_t view) { return StatsViewAt(view).state; }

// Restarts the waiting time: a queued request starts only when more than kStatsRequestSpacingMs
// has passed since this stamp.
void StampStatsViewTime(uint32_t view) { StatsViewAt(view).startTick = console::GetTickCount(); }

// State, busy and the enumerator are not touched. After a release during a read, busy stays set
// until UpdateStatsView sees that the read is no longer pending.
void ReleaseStatsResults(uint32_t view) {
  CancelPendingRead(view);
  StatsView& v = StatsViewAt(view);
  FreeResults(v);
  v.summary = 0;
  v.records = 0;
  v.ratings = 0;
  v.row = 0;
  v.requestedCount = 0;
}

void UpdateStatsView(uint32_t view) {
  StatsView& v = StatsViewAt(view);
  if (v.state == kStatsViewQueued) {
    const uint32_t now = console::GetTickCount();
    // The unsigned difference also holds when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32.
    if (v.busy == 0 && now - uint32_t(v.startTick) > kStatsRequestSpacingMs) {
      v.startTick = now;
      StartStatsRead(view, view + offsetof(StatsView, request));
    }
    return;
  }
  if (v.state != kStatsViewPending) return;
  // Still in flight; the state stays pending and the next call looks again.
  if (v.overlapped.status == console::kErrorIoPending) return;
  const uint32_t error = console::XGetOverlappedExtendedError(view + kViewOverlapped);
  // A negative code is a failure. The output arrays then keep the zeroes from the start of the
  // read, and the summary is not written.
  if (int32_t(error) < 0) {
    v.lastResult = error;
    ReleaseStatsResults(view);
    v.state = kStatsViewFailed;
  } else {
    v.lastResult = 0;
    CompleteStatsRead(view);
  }
  // Cleared only after the rows are copied, since a new request could otherwise overwrite the
  // request that CopyUserStatsRow reads.
  v.busy = 0;
  CloseEnumerator(v);
  // The spacing counts anew from the end of the read, so a slow read does not let the next one
  // follow at once.
  v.startTick = console::GetTickCount();
}

void StartStatsRead(uint32_t view, uint32_t request) {
  const StatsRequest& r = *GuestRef<StatsRequest>(request);
  // The user's own row reads as absent until a read fills it.
  if (r.row != 0) std::memset(GuestToHost(r.row), 0, sizeof(StatsRow));
  if (QueryActiveUserSignin(0) < 0) {
    // With no user signed in the read fails here, before any console call; the release also drops
    // addresses left from an earlier read.
    ReleaseStatsResults(view);
    StatsViewAt(view).state = kStatsViewFailed;
    StatsViewAt(view).lastResult = kStatsGeneralFailure;
    return;
  }
  uint32_t started = 0;
  if (r.kind == 1) {
    // A list longer than the request holds is already in the view's own.
    const uint32_t count = std::min<uint32_t>(r.userCount, kViewUserIds);
    // Must split at the same limit as FillForUsers, which chose where the ids were stored.
    const uint32_t ids = count > kRequestUserIds ? view + kUsersOffset : request + offsetof(StatsRequest, userIds);
    started = StartStatsReadForUsers(view, r.viewId, ids, count, r.records, r.ratings, r.summary);
  } else {
    started = StartStatsEnumeration(view, r.viewId, r.firstRank, r.pivot, r.rowCount, r.records, r.ratings, r.summary);
  }
  // StartSucceeded does not store the row address, so it is set here, and only for a read that is
  // really under way.
  if (started != 0) StatsViewAt(view).row = r.row;
}

uint32_t StartStatsReadForUsers(uint32_t view, uint32_t view_id, uint32_t user_ids, uint32_t user_count,
                                uint32_t records, uint32_t ratings, uint32_t summary) {
  // The view's own list holds kViewUserIds ids; a larger count would make the copy below run past
  // it.
  user_count = std::min<uint32_t>(user_count, kViewUserIds);
  ZeroArrays(records, ratings, user_count);
  StatsView& v = StatsViewAt(view);
  FreeResults(v);
  // The ids may already be in the view's own list, as with long lists from StartStatsRead; memmove
  // allows source and target to overlap.
  std::memmove(GuestToHost(view + kUsersOffset), GuestToHost(user_ids), std::size_t(user_count) * 8);
  BuildSpecFor(view, view_id, records);
  v.resultsSize = 0;
  // The first call passes no buffer and only asks for the needed size, which comes back in
  // resultsSize.
  v.lastResult = console::XUserReadStats(0, user_count, view + kUsersOffset, 1, view + kSpecOffset,
                                         view + kSizeOffset, 0, 0);
  // The only useful answer is that the buffer is too small. Any other result, even success, ends
  // the start as failed.
  if (v.lastResult != console::kErrorInsufficientBuffer) return FailStart(view);
  const uint32_t buffer = console::OperatorNewArray(v.resultsSize);
  if (buffer == 0) return FailStart(view);
  std::memset(GuestToHost(buffer), 0, v.resultsSize);
  v.results = buffer;
  // The record still holds the outcome of the previous read, so it is cleared before the console
  // gets it again.
  ZeroOverlapped(v);
  v.lastResult = console::XUserReadStats(0, user_count, view + kUsersOffset, 1, view + kSpecOffset,
                                         view + kSizeOffset, buffer, view + kViewOverlapped);
  // Only a pending read counts as started, because UpdateStatsView finishes reads through the
  // overlapped record.
  if (v.lastResult != console::kErrorIoPending) return FailStart(view);
  StartSucceeded(v, records, ratings, summary, user_count);
  return 1;
}

uint32_t StartStatsEnumeration(uint32_t view, uint32_t view_id, uint32_t first_rank, uint64_t pivot,
                               uint32_t row_count, uint32_t records, uint32_t ratings, uint32_t summary) {
  ZeroArrays(records, ratings, row_count);
  StatsView& v = StatsViewAt(view);
  FreeResults(v);
  BuildSpecFor(view, view_id, records);
  // The create call writes a new handle over this field, so the old enumerator has to be closed
  // first.
  CloseEnumerator(v);
  v.lastResult = 0;
  v.resultsSize = 0;
  // A first rank of 0 means the rows are chosen around the pivot user instead.
  if (first_rank != 0) {
    v.lastResult = console::XUserCreateStatsEnumeratorByRank(0, first_rank, row_count, 1, view + kSpecOffset,
                                                             view + kSizeOffset, view + kHandleOffset);
  } else {
    v.lastResult = console::XUserCreateStatsEnumeratorByXuid(0, pivot, row_count, 1, view + kSpecOffset,
                                                             view + kSizeOffset, view + kHandleOffset);
  }
  if (v.lastResult != 0) return FailStart(view);
  // Creating the enumerator also gave the buffer size, so no separate size query is needed as in
  // StartStatsReadForUsers.
  const uint32_t buffer = console::OperatorNewArray(v.resultsSize);
  if (buffer == 0) return FailStart(view);
  v.results = buffer;
  ZeroOverlapped(v);
  v.lastResult = console::XEnumerate(v.handle, buffer, v.resultsSize, 0, view + kViewOverlapped);
  if (v.lastResult != console::kErrorIoPending) return FailStart(view);
  StartSucceeded(v, records, ratings, summary, row_count);
  return 1;
}

// Each output is copied only if its address is set. The state becomes done even when the results
// hold no view record, so done does not promise that rows arrived.
void CompleteStatsRead(uint32_t view) {
  if (StatsViewAt(view).records != 0) CopyStatsRows(view);
  if (StatsViewAt(view).ratings != 0) CopyRatingRows(view);
  if (StatsViewAt(view).row != 0) CopyUserStatsRow(view);
  StatsViewAt(view).state = kStatsViewDone;
}

void CopyStatsRows(uint32_t view) {
  StatsView& v = StatsViewAt(view);
  const FriendsList friends;
  std::vector<RowSource> rows;
  uint32_t total = 0;
  if (!RowsOf(v, v.requestedCount, 8, &rows, &total)) return;
  uint32_t copied = 0;
  for (const RowSource& r : rows) {
    const uint32_t rank = Load<uint32_t>(r.row + 8);
    // A row of rank 0 is skipped without leaving a gap, because copied and not the row index picks
    // the place. Ranks 4, 0, 2 are written as 4, 2 and then sorted to 2, 4.
    if (rank == 0) continue;
    StatsRecord& out = *GuestRef<StatsRecord>(v.records + copied * kStatsRecordBytes);
    out.userId = Load<uint64_t>(r.row);
    std::memcpy(out.gamerName, GuestToHost(r.row + 24), kRankNameSize);
    out.rank = int32_t(rank);
    // The request's column positions 0 to 7 are columns 2 to 9.
    out.column2 = int32_t(ColumnValue(r, 0));
    out.column3 = int32_t(ColumnValue(r, 1));
    out.column4 = int32_t(ColumnValue(r, 2));
    out.column5 = int32_t(ColumnValue(r, 3));
    out.column6 = int32_t(ColumnValue(r, 4));
    // Two flags share this column with a 30-bit value: 0xC0000007 gives the value 7 and both bits
    // 1.
    const uint32_t column7 = ColumnValue(r, 5);
    out.column7 = int32_t(column7 & 0x3FFFFFFF);
    out.column7Bit31 = uint8_t(column7 >> 31);
    out.column7Bit30 = uint8_t((column7 >> 30) & 1);
    out.column8 = int32_t(ColumnValue(r, 6));
    out.column9 = int32_t(ColumnValue(r, 7));
    out.friendFlag = friends.Has(out.userId);
    ++copied;
  }
  // The summary comes first because the sort takes its count from it. The array address is cleared
  // last because the sort still needs it.
  WriteSummary(v, total, copied);
  SortStatsRecordsByRank(view);
  v.records = 0;
}

void CopyRatingRows(uint32_t view) {
  StatsView& v = StatsViewAt(view);
  const FriendsList friends;
  std::vector<RowSource> rows;
  uint32_t total = 0;
  // Three columns are enough here, matching BuildRatingSpec; a row with a shorter column array
  // inside the buffer's end is not taken.
  if (!RowsOf(v, v.requestedCount, 3, &rows, &total)) return;
  uint32_t copied = 0;
  for (const RowSource& r : rows) {
    const uint32_t rank = Load<uint32_t>(r.row + 8);
    if (rank == 0) continue;
    RatingRecord& out = *GuestRef<RatingRecord>(v.ratings + copied * kRatingRecordBytes);
    out.userId = Load<uint64_t>(r.row);
    out.rank = int32_t(rank);
    std::memcpy(out.gamerName, GuestToHost(r.row + 24), kRankNameSize);
    TakeRatingValues(out, r);
    out.friendFlag = friends.Has(out.userId);
    ++copied;
  }
  WriteSummary(v, total, copied);
  SortRatingRecordsByRank(view);
  v.ratings = 0;
}

void CopyUserStatsRow(uint32_t view) {
  StatsView& v = StatsViewAt(view);
  std::vector<RowSource> rows;
  uint32_t total = 0;
  if (!RowsOf(v, v.requestedCount, 3, &rows, &total)) return;
  uint32_t copied = 0;
  for (const RowSource& r : rows) {
    // The wanted user is the pivot of the stored request. That request cannot change during the
    // read, because QueueRequest refuses while busy is set.
    if (Load<uint32_t>(r.row + 8) == 0 || Load<uint64_t>(r.row) != v.request.pivot) continue;
    RatingRecord rating{};
    TakeRatingValues(rating, r);
    StatsRow& out = *GuestRef<StatsRow>(v.row);
    out.presence = 1;
    // Only the rating and columns 2 and 3 go to the user's row; column 1 and the flag bit are left
    // out.
    out.values[0] = int32_t(rating.rating);
    out.values[1] = int32_t(rating.column2);
    out.values[2] = int32_t(rating.column3);
    copied = 1;
    break;
  }
  // The copied count is 1 or 0. If the user was not found, the row keeps the zeroes from
  // StartStatsRead and so reads as absent.
  WriteSummary(v, total, copied);
  v.row = 0;
}

void SortStatsRecordsByRank(uint32_t view) {
  const StatsView& v = StatsViewAt(view);
  SortByRank(v.records, Copied(v), kStatsRecordBytes, offsetof(StatsRecord, rank));
}

void SortRatingRecordsByRank(uint32_t view) {
  const StatsView& v = StatsViewAt(view);
  SortByRank(v.ratings, Copied(v), kRatingRecordBytes, offsetof(RatingRecord, rank));
}

namespace {

// Steps 1, 3 and 4 of every form around the form's own fields.
template <typename Fill> uint32_t QueueRequest(uint32_t view, Fill fill) {
  StatsView& v = StatsViewAt(view);
  // Refused before the fill, so the request of the running read stays intact.
  if (v.busy != 0) return 0;
  fill(v.request);
  if (v.state == kStatsViewPending) {
    // A release during a read left the state pending with nothing in flight.
    ReleaseStatsResults(view);
    v.lastResult = kStatsGeneralFailure;
    v.state = kStatsViewFailed;
  } else {
    // Nothing is read yet; UpdateStatsView starts it. A second request made before that replaces
    // the first, since the view stores only one.
    v.state = kStatsViewQueued;
  }
  // Also 1 when the state was just set to failed, so the caller has to look at the state for the
  // outcome.
  return 1;
}

void FillEnumeration(StatsRequest& r, uint32_t view_id, uint32_t first_rank, uint64_t pivot, uint32_t row_count,
                     uint32_t records, uint32_t ratings, uint32_t summary) {
  r.kind = 0;
  // Cleared so that a row address from an earlier request is not filled again; RequestStatsRow
  // sets its own afterwards.
  r.row = 0;
  r.viewId = view_id;
  r.firstRank = first_rank;
  r.pivot = pivot;
  r.rowCount = row_count;
  r.userCount = 0;
  r.records = records;
  r.ratings = ratings;
  r.summary = summary;
}

void FillForUsers(uint32_t view, StatsRequest& r, uint32_t view_id, uint32_t user_ids, uint32_t user_count,
                  uint32_t records, uint32_t ratings, uint32_t summary) {
  uint32_t count = user_count;
  if (count > kViewUserIds) {
    if (auto* log = CoreLogger()) {
      log->warn("[online] a statistics read for {} users reads the first {}", count, kViewUserIds);
    }
    count = kViewUserIds;
  }
  // Up to 14 ids stay in the request; a longer list goes to the view's own.
  const uint32_t to = count > kRequestUserIds ? view + kUsersOffset : view + offsetof(StatsView, request) + 8;
  // Each id takes 8 bytes, so 14 ids take 112. They are copied now, and the caller's list need not
  // last until the read starts.
  std::memmove(GuestToHost(to), GuestToHost(user_ids), std::size_t(count) * 8);
  r.kind = 1;
  r.row = 0;
  r.viewId = view_id;
  r.userCount = count;
  r.firstRank = 0;
  r.pivot = 0;
  r.rowCount = 0;
  r.records = records;
  r.ratings = ratings;
  r.summary = summary;
}

}  // namespace

// Passes a first rank of 0, which makes StartStatsEnumeration select by the pivot user.
uint32_t StatsRequestA(uint32_t view, uint32_t view_id, uint64_t pivot, uint32_t row_count, uint32_t records,
                       uint32_t summary) {
  return QueueRequest(view, [&](StatsRequest& r) { FillEnumeration(r, view_id, 0, pivot, row_count, records, 0, summary); });
}

// The first rank must not be 0, otherwise the read would fall back to the pivot, which is 0 here.
uint32_t StatsRequestB(uint32_t view, uint32_t view_id, uint32_t first_rank, uint32_t row_count, uint32_t records,
                       uint32_t summary) {
  return QueueRequest(view,
                      [&](StatsRequest& r) { FillEnumeration(r, view_id, first_rank, 0, row_count, records, 0, summary); });
}

uint32_t StatsRequestForUsers(uint32_t view, uint32_t view_id, uint32_t user_ids, uint32_t user_count,
                              uint32_t records, uint32_t summary) {
  return QueueRequest(view, [&](StatsRequest& r) {
    FillForUsers(view, r, view_id, user_ids, user_count, records, 0, summary);
  });
}

// Passing ratings and no records selects the rating layout, and completion then goes through
// CopyRatingRows.
uint32_t StatsRequestC(uint32_t view, uint64_t pivot, uint32_t row_count, uint32_t ratings, uint32_t summary) {
  return QueueRequest(view,
                      [&](StatsRequest& r) { FillEnumeration(r, kRatingViewId, 0, pivot, row_count, 0, ratings, summary); });
}

uint32_t StatsRequestByRankC(uint32_t view, uint32_t first_rank, uint32_t row_count, uint32_t ratings,
                             uint32_t summary) {
  return QueueRequest(view, [&](StatsRequest& r) {
    FillEnumeration(r, kRatingViewId, first_rank, 0, row_count, 0, ratings, summary);
  });
}

// The user list form for the rating view: same limit and storage of ids, but rating records as
// output.
uint32_t StatsRequestForUsersB(uint32_t view, uint32_t user_ids, uint32_t user_count, uint32_t ratings,
                               uint32_t summary) {
  return QueueRequest(view, [&](StatsRequest& r) {
    FillForUsers(view, r, kRatingViewId, user_ids, user_count, 0, ratings, summary);
  });
}

// No array is passed, so only CopyUserStatsRow runs on completion. The pivot serves both to place
// the enumeration and to find the user's row in it.
uint32_t RequestStatsRow(uint32_t view, uint64_t pivot, uint32_t row_count, uint32_t row, uint32_t summary) {
  return QueueRequest(view, [&](StatsRequest& r) {
    FillEnumeration(r, kRatingViewId, 0, pivot, row_count, 0, 0, summary);
    // Set after the fill, which clears this field.
    r.row = row;
  });
}

void StatsViewInitialiser() {
  // CreateStatsView does not set the handle. Without this line a later CloseEnumerator could close
  // a handle that was never opened.
  StatsViewAt(kGlobalStatsView).handle = kNoStatsHandle;
  CreateStatsView(kGlobalStatsView);
  console::atexit(rex::HostRoutineAddress<&StatsViewExitRoutine>());
}

// Cancels a read still in flight, frees the results and closes the enumerator when the title
// exits.
void StatsViewExitRoutine() { DestroyStatsView(kGlobalStatsView); }

}  // namespace game
