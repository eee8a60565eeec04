/*
 * Answers guest requests for leaderboard rows, friends lists, mute checks and session probes out
 * of stored and in-memory state. Leaderboard requests copy the view specs out of guest memory,
 * gather rows from the store, then lay everything out in one guest buffer whose size comes from
 * StatsResultsSize. Enumerators are created first and kept under a handle; a later enumerate call
 * hands over their whole content once and after that reports that nothing is left. User state sits
 * behind detail::Lock, the QoS listeners behind a mutex of their own, and no function here holds
 * both at once.
 */
#include "console/online_stats.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "console/heap.h"
#include "console/online_service.h"
#include "console/overlapped.h"
#include "console/status.h"
#include "rex/memory.h"
#include "user_state.h"

namespace console {
namespace {

using detail::StatsSpecCopy;

// Reads the caller's view requests; nullopt when a count is out of bounds.
std::optional<std::vector<StatsSpecCopy>> ReadSpecs(uint32_t count, uint32_t specs) {
  // A zero count is refused as well as one that is too high, so callers can rely on at least one
  // spec.
  if (count == 0 || count > kMaxStatsSpecs || specs == 0) return std::nullopt;
  std::vector<StatsSpecCopy> copies;
  for (uint32_t i = 0; i < count; ++i) {
    rex::GuestRef<XUserStatsSpec> spec(specs + i * uint32_t(sizeof(XUserStatsSpec)));
    // The count is read once into a local, so the value that passes the bound is the value the
    // copy loop uses.
    const uint32_t columns = spec->columnCount;
    if (columns > kMaxStatsSpecColumns) return std::nullopt;
    StatsSpecCopy copy;
    copy.view = spec->viewId;
    for (uint32_t c = 0; c < columns; ++c) copy.columns.push_back(spec->columnIds[c]);
    copies.push_back(std::move(copy));
  }
  return copies;
}

// Keeps the order of the specs. The result feeds StatsResultsSize, which needs just the number of
// columns for each view.
std::vector<uint32_t> ColumnCounts(const std::vector<StatsSpecCopy>& specs) {
  std::vector<uint32_t> counts;
  for (const StatsSpecCopy& s : specs) counts.push_back(uint32_t(s.columns.size()));
  return counts;
}

// One view's rows, written from `at` on: rows, then their columns.
struct ViewRows {
  uint32_t view = 0;
  // The size of the whole leaderboard, which can be far larger than the number of rows returned
  // here.
  uint32_t total = 0;
  std::vector<LeaderboardRow> rows;
};

// Writes the results (which the caller sized with StatsResultsSize).
void WriteResults(uint32_t results, const std::vector<StatsSpecCopy>& specs, const std::vector<ViewRows>& views) {
  // The layout is the header, then all view records, then for each view its row records followed
  // by the column cells of those rows. With 2 views, 3 rows each and 2 columns, the second view's
  // rows start after 3 row records and 6 cells. Entry v of specs must belong to entry v of views,
  // because the column ids come from the former and the rows from the latter.
  rex::GuestRef<XUserStatsReadResults> header(results);
  const uint32_t first_view = results + uint32_t(sizeof(XUserStatsReadResults));
  header->viewCount = uint32_t(views.size());
  header->views = first_view;
  uint32_t at = first_view + uint32_t(views.size() * sizeof(XUserStatsView));
  for (std::size_t v = 0; v < views.size(); ++v) {
    rex::GuestRef<XUserStatsView> view(first_view + uint32_t(v * sizeof(XUserStatsView)));
    const ViewRows& source = views[v];
    const std::vector<uint16_t>& ids = specs[v].columns;
    view->viewId = source.view;
    view->totalRows = source.total;
    view->rowCount = uint32_t(source.rows.size());
    view->rows = at;
    const uint32_t first_row = at;
    // Skips the whole row array before any cells are placed, so the rows stay contiguous and can
    // be indexed from first_row while `at` moves on through the cells.
    at += uint32_t(source.rows.size() * sizeof(XUserStatsRow));
    for (std::size_t r = 0; r < source.rows.size(); ++r) {
      const LeaderboardRow& from = source.rows[r];
      XUserStatsRow& row = *rex::GuestRef<XUserStatsRow>(first_row + uint32_t(r * sizeof(XUserStatsRow)));
      // Clears guest memory that may hold old data, so the bytes after a short name are zero.
      std::memset(&row, 0, sizeof(row));
      row.xuid = from.xuid;
      row.rank = from.rank;
      row.rating = from.rating;
      // A name longer than the field is cut to the field's size.
      std::memcpy(row.gamerName, from.name.data(), std::min<std::size_t>(from.name.size(), sizeof(row.gamerName)));
      row.columnCount = uint32_t(ids.size());
      row.columns = at;
      for (std::size_t c = 0; c < ids.size(); ++c) {
        XUserStatsColumn& column = *rex::GuestRef<XUserStatsColumn>(at + uint32_t(c * sizeof(XUserStatsColumn)));
        std::memset(&column, 0, sizeof(column));
        column.columnId = ids[c];
        // Column n is the row's n-th value after its rating.
        const uint32_t n = ids[c];
        // Ids count from 1 while the vector counts from 0. With three stored values, id 3 takes
        // columns[2]; ids 0 and 4 match nothing, and such a cell keeps its id with zeroed type and
        // value.
        if (n >= 1 && n <= from.columns.size()) {
          column.type = from.columns[n - 1].type;
          std::memcpy(column.value, from.columns[n - 1].bytes.data(), 8);
        }
      }
      at += uint32_t(ids.size() * sizeof(XUserStatsColumn));
    }
  }
}

// The rows of an enumerator now; nullopt when the store cannot be read.
std::optional<std::vector<LeaderboardRow>> EnumeratorRows(const detail::StatsEnumerator& e, uint32_t view) {
  // By rank, the window is fixed at creation. By player, it is worked out at this moment from the
  // player's current rank, so it can differ from one view to the next.
  if (e.by_rank) return StoredLeaderboardByRank(view, e.first, e.count);
  auto own = StoredLeaderboardRowOf(view, e.pivot);
  // Passes on two different outcomes: nullopt for a store that failed, and an empty list for a
  // player who has no row in this view. The second is a valid result with zero rows.
  if (!own || own->empty()) return own;
  const uint32_t rank = own->front().rank;
  // Places the player near the middle of the window. With a count of 10, rank 20 starts at 15,
  // while rank 3 starts at 1. The comparison comes before the subtraction because the values are
  // unsigned and 3 - 5 would wrap to a huge rank.
  const uint32_t first = rank > e.count / 2 ? rank - e.count / 2 : 1;
  return StoredLeaderboardByRank(view, first, e.count);
}

// Shared by both create functions, which fill in only the selection part of `e`. The specs are
// copied into the enumerator, so the guest may reuse its spec memory after this returns.
uint32_t CreateStatsEnumerator(detail::StatsEnumerator e, uint32_t spec_count, uint32_t specs, uint32_t size,
                               uint32_t handle) {
  auto copies = ReadSpecs(spec_count, specs);
  if (!copies || handle == 0 || e.count == 0 || e.count > kMaxStatsEnumerationRows) return kErrorInvalidParameter;
  if (!OnlineServiceOpen()) return kErrorFunctionFailed;
  detail::LockedState l = detail::Lock();
  const uint32_t h = detail::NewHandle(l.state);
  if (h == 0) return kErrorInvalidParameter;
  // Must run before the specs are moved into `e`. The size is for a full set of e.count rows, and
  // EnumerateStats demands the same amount even if fewer rows turn up. A null size address just
  // skips the report.
  if (size != 0) rex::Store<uint32_t>(size, StatsResultsSize(ColumnCounts(*copies), e.count));
  e.specs = std::move(*copies);
  l.state.stats_enumerators.emplace(h, std::move(e));
  rex::Store<uint32_t>(handle, h);
  return kErrorSuccess;
}

// QoS listeners, keyed by session id.
struct QosListener {
  // A listener starts disabled and lookups ignore it until the enable flag arrives, though its
  // data and rate can be set earlier.
  bool enabled = false;
  std::vector<uint8_t> data;
  uint32_t bits_per_second = 0;
};
struct QosState {
  std::mutex mutex;
  std::map<uint64_t, QosListener> listeners;
};
// The static local is built on first use, and the language makes that safe when several threads
// arrive together.
QosState& Qos() {
  static QosState state;
  return state;
}

}  // namespace

uint32_t StatsResultsSize(const std::vector<uint32_t>& columns_per_spec, uint32_t rows) {
  // Summed in 64 bits and narrowed at the end. Two specs with 3 and 0 columns and 10 rows give one
  // header, 2 views, 20 rows and 30 cells. The formula has to match the layout in WriteResults,
  // which does no bounds checks of its own.
  uint64_t size = sizeof(XUserStatsReadResults);
  for (uint32_t columns : columns_per_spec) {
    size += sizeof(XUserStatsView) + uint64_t(rows) * (sizeof(XUserStatsRow) + columns * sizeof(XUserStatsColumn));
  }
  return uint32_t(size);
}

uint32_t XUserReadStats(uint32_t, uint32_t xuid_count, uint32_t xuids, uint32_t spec_count, uint32_t specs,
                        uint32_t size, uint32_t results, uint32_t overlapped) {
  auto copies = ReadSpecs(spec_count, specs);
  if (!copies || xuid_count == 0 || xuid_count > kMaxStatsReadUsers || xuids == 0 || size == 0) {
    return kErrorInvalidParameter;
  }
  const uint32_t needed = StatsResultsSize(ColumnCounts(*copies), xuid_count);
  // Supports calling twice: the first call passes no results buffer or a small size, gets the
  // needed size stored back, and the second call passes a buffer that large. The store is not read
  // until the buffer is big enough.
  if (results == 0 || rex::Load<uint32_t>(size) < needed) {
    rex::Store<uint32_t>(size, needed);
    return kErrorInsufficientBuffer;
  }
  // All rows are gathered before anything is written, so a store failure halfway leaves the
  // results buffer untouched.
  std::vector<ViewRows> views;
  for (const StatsSpecCopy& spec : *copies) {
    ViewRows v;
    v.view = spec.view;
    const auto total = StoredLeaderboardSize(spec.view);
    if (!total) return kErrorFunctionFailed;
    v.total = *total;
    for (uint32_t i = 0; i < xuid_count; ++i) {
      const uint64_t xuid = rex::Load<uint64_t>(xuids + 8 * i);
      auto own = StoredLeaderboardRowOf(spec.view, xuid);
      if (!own) return kErrorFunctionFailed;
      LeaderboardRow row;
      // A user without a stored row still gets one, carrying just the xuid. Each view therefore
      // has exactly xuid_count rows in request order, which is also the count the size was
      // computed from.
      if (!own->empty()) row = own->front();
      row.xuid = xuid;
      v.rows.push_back(std::move(row));
    }
    views.push_back(std::move(v));
  }
  WriteResults(results, *copies, views);
  // Taken only now, because the state is needed just to finish the request and the store reads
  // above need not hold up other callers.
  detail::LockedState l = detail::Lock();
  return detail::FinishRequest(l.state, overlapped, kErrorSuccess, 0);
}

uint32_t XUserCreateStatsEnumeratorByRank(uint32_t, uint32_t first, uint32_t count, uint32_t spec_count,
                                          uint32_t specs, uint32_t size, uint32_t handle) {
  detail::StatsEnumerator e;
  e.by_rank = true;
  // Ranks count from 1, so a start of 0 is treated as the top of the board.
  e.first = first == 0 ? 1 : first;
  e.count = count;
  return CreateStatsEnumerator(std::move(e), spec_count, specs, size, handle);
}

uint32_t XUserCreateStatsEnumeratorByXuid(uint32_t, uint64_t xuid, uint32_t count, uint32_t spec_count,
                                          uint32_t specs, uint32_t size, uint32_t handle) {
  detail::StatsEnumerator e;
  e.by_rank = false;
  e.pivot = xuid;
  e.count = count;
  return CreateStatsEnumerator(std::move(e), spec_count, specs, size, handle);
}

namespace detail {

// Delivers all views in a single batch. The caller passes in the shared state, so this function
// takes no lock itself.
uint32_t EnumerateStats(UserServicesState& s, StatsEnumerator& e, uint32_t buffer, uint32_t size, uint32_t items,
                        uint32_t overlapped) {
  if (buffer == 0) return kErrorInvalidParameter;
  if (e.given) {
    if (items != 0 && overlapped == 0) rex::Store<uint32_t>(items, 0);
    return kErrorNoMoreFiles;
  }
  if (size < StatsResultsSize(ColumnCounts(e.specs), e.count)) return kErrorInsufficientBuffer;
  std::vector<ViewRows> views;
  for (const StatsSpecCopy& spec : e.specs) {
    ViewRows v;
    v.view = spec.view;
    const auto total = StoredLeaderboardSize(spec.view);
    auto rows = EnumeratorRows(e, spec.view);
    // Returns before `given` is set, as the size check does, so the guest can try again with the
    // same enumerator after either failure.
    if (!total || !rows) return kErrorFunctionFailed;
    v.total = *total;
    v.rows = std::move(*rows);
    views.push_back(std::move(v));
  }
  WriteResults(buffer, e.specs, views);
  e.given = true;
  // The count is stored directly only for a synchronous call; otherwise it travels through
  // FinishRequest. It is 1 because the whole results block counts as one item, however many rows
  // it has.
  if (items != 0 && overlapped == 0) rex::Store<uint32_t>(items, 1);
  return FinishRequest(s, overlapped, kErrorSuccess, 1);
}

uint32_t EnumerateFriends(UserServicesState& s, FriendEnumerator& e, uint32_t buffer, uint32_t size, uint32_t items,
                          uint32_t overlapped) {
  if (buffer == 0) return kErrorInvalidParameter;
  // An empty list ends at once with "no more files" rather than success with zero items.
  if (e.given || e.items.empty()) {
    e.given = true;
    if (items != 0 && overlapped == 0) rex::Store<uint32_t>(items, 0);
    return kErrorNoMoreFiles;
  }
  const uint32_t n = uint32_t(e.items.size());
  // Compares against the friends really held, so a buffer smaller than the size reported at
  // creation is enough when fewer were found. The product is taken in 64 bits so it cannot wrap.
  if (uint64_t(size) < uint64_t(n) * sizeof(XOnlineFriend)) return kErrorInsufficientBuffer;
  for (uint32_t i = 0; i < n; ++i) {
    XOnlineFriend& f = *rex::GuestRef<XOnlineFriend>(buffer + i * uint32_t(sizeof(XOnlineFriend)));
    std::memset(&f, 0, sizeof(f));
    f.xuid = e.items[i].xuid;
    // At most 15 bytes are copied into the cleared record, so a 20-byte name loses its last 5.
    std::memcpy(f.gamerName, e.items[i].name.data(), std::min<std::size_t>(e.items[i].name.size(), 15));
    f.state = e.items[i].state;
  }
  e.given = true;
  if (items != 0 && overlapped == 0) rex::Store<uint32_t>(items, n);
  return FinishRequest(s, overlapped, kErrorSuccess, n);
}

}  // namespace detail

void SetFriends(uint32_t user, std::vector<FriendEntry> friends) {
  if (user >= kUserCount) return;
  // Drops the entries past the limit, keeping the first ones in the order given.
  if (friends.size() > kMaxFriends) friends.resize(kMaxFriends);
  detail::LockedState l = detail::Lock();
  l.state.friends[user] = std::move(friends);
}

uint32_t XamInProcessRequestA(uint32_t user, uint32_t first, uint32_t count, uint32_t size, uint32_t handle) {
  detail::LockedState l = detail::Lock();
  if (handle == 0 || count == 0 || count > kMaxFriends) return kErrorInvalidParameter;
  if (const uint32_t status = detail::CheckSignedIn(l.state, user)) return status;
  const uint32_t h = detail::NewHandle(l.state);
  if (h == 0) return kErrorInvalidParameter;
  detail::FriendEnumerator e;
  const std::vector<FriendEntry>& all = l.state.friends[user];
  // The enumerator receives its own copy, so a later SetFriends does not alter it. With 100
  // friends, first 90 and count 20, the end is clamped to 100 and 10 entries are taken. A start
  // past the end still yields a valid handle, with an empty list behind it.
  if (first < all.size()) {
    e.items.assign(all.begin() + first, all.begin() + std::min<std::size_t>(all.size(), std::size_t(first) + count));
  }
  l.state.friend_enumerators.emplace(h, std::move(e));
  // Reports room for the requested count, not for the number of friends found.
  if (size != 0) rex::Store<uint32_t>(size, count * uint32_t(sizeof(XOnlineFriend)));
  rex::Store<uint32_t>(handle, h);
  return kErrorSuccess;
}

uint32_t XLiveBaseRequest5800E(uint32_t user, uint64_t xuid, uint32_t muted) {
  detail::LockedState l = detail::Lock();
  if (user >= kUserCount || muted == 0) return kErrorInvalidParameter;
  // A configured failure wins over the list, and `muted` is then left unwritten.
  if (l.state.mute_query_result != kErrorSuccess) return l.state.mute_query_result;
  const std::vector<uint64_t>& list = l.state.muted[user];
  rex::Store<uint32_t>(muted, std::find(list.begin(), list.end(), xuid) != list.end() ? 1 : 0);
  return kErrorSuccess;
}

void SetMutedUsers(uint32_t user, std::vector<uint64_t> xuids) {
  if (user >= kUserCount) return;
  detail::LockedState l = detail::Lock();
  l.state.muted[user] = std::move(xuids);
}

void SetMuteQueryResult(uint32_t result) {
  detail::LockedState l = detail::Lock();
  l.state.mute_query_result = result;
}

uint32_t XNetQosListen(uint32_t session_id, uint32_t data, uint32_t size, uint32_t bits_per_second,
                       uint32_t flags) {
  // Size and address matter only when the set-data flag is present. Size 0 with a null address is
  // accepted and empties the stored data.
  if (session_id == 0 || ((flags & kQosListenSetData) != 0 && (size > kMaxQosData || (size != 0 && data == 0)))) {
    return kErrorInvalidParameter;
  }
  const uint64_t id = rex::Load<uint64_t>(session_id);
  QosState& q = Qos();
  std::lock_guard lock(q.mutex);
  // Release ends the call, so other flags passed with it have no effect. Releasing an unknown
  // session also succeeds.
  if ((flags & kQosListenRelease) != 0) {
    q.listeners.erase(id);
    return kErrorSuccess;
  }
  // Creates the listener if the id is new. Fields whose flag is absent keep their earlier values.
  QosListener& l = q.listeners[id];
  if ((flags & kQosListenSetData) != 0) {
    l.data.resize(size);
    for (uint32_t i = 0; i < size; ++i) l.data[i] = rex::Load<uint8_t>(data + i);
  }
  if ((flags & kQosListenSetBitsPerSecond) != 0) l.bits_per_second = bits_per_second;
  if ((flags & kQosListenEnable) != 0) l.enabled = true;
  // Checked after enable, so a call with both flags leaves the listener disabled.
  if ((flags & kQosListenDisable) != 0) l.enabled = false;
  return kErrorSuccess;
}

uint32_t XNetQosLookup(uint32_t hosts, uint32_t addresses, uint32_t ids, uint32_t keys, uint32_t services,
                       uint32_t, uint32_t, uint32_t probes, uint32_t, uint32_t, uint32_t, uint32_t result) {
  if (result == 0 || hosts > kMaxQosHosts || services != 0 ||
      (hosts != 0 && (addresses == 0 || ids == 0 || keys == 0))) {
    return kErrorInvalidParameter;
  }
  // Each answering host's data follows the host records.
  std::vector<std::vector<uint8_t>> answers(hosts);
  std::vector<bool> answered(hosts, false);
  std::vector<uint32_t> rates(hosts, 0);
  {
    // Answers are copied out within this scope, so the allocation and guest writes below run
    // without the lock and a listener released meanwhile does no harm.
    QosState& q = Qos();
    std::lock_guard lock(q.mutex);
    for (uint32_t i = 0; i < hosts; ++i) {
      // `ids` is an array of guest addresses, each pointing to an 8-byte id. A zero entry counts
      // as a host that did not answer.
      const uint32_t id_address = rex::Load<uint32_t>(ids + 4 * i);
      if (id_address == 0) continue;
      auto found = q.listeners.find(rex::Load<uint64_t>(id_address));
      if (found == q.listeners.end() || !found->second.enabled) continue;
      answered[i] = true;
      answers[i] = found->second.data;
      rates[i] = found->second.bits_per_second;
    }
  }
  // Room for at least one record is kept even with zero hosts. If three hosts are asked and the
  // first and third answer with 10 and 20 bytes, the block is the records plus 30 bytes, the third
  // host's data starts 10 bytes into the data area, and pending is 1.
  const uint32_t records = uint32_t(offsetof(XNetQosResult, hosts) + std::max<uint32_t>(hosts, 1) * sizeof(XNetQosInfo));
  uint32_t total = records;
  for (const auto& a : answers) total += uint32_t(a.size());
  // On success the guest owns this block and gives it back through XNetQosRelease.
  const uint32_t block = console::malloc(total);
  if (block == 0) return kErrorNotEnoughMemory;
  // Hosts that did not answer have only probesSent filled in, so this is what zeroes their flags,
  // times and data address.
  std::memset(rex::GuestToHost(block), 0, total);
  rex::GuestRef<XNetQosResult> r(block);
  r->hostCount = hosts;
  uint32_t pending = 0;
  uint32_t data_at = block + records;
  for (uint32_t i = 0; i < hosts; ++i) {
    XNetQosInfo& info = *rex::GuestRef<XNetQosInfo>(block + uint32_t(offsetof(XNetQosResult, hosts)) +
                                                     i * uint32_t(sizeof(XNetQosInfo)));
    info.probesSent = uint16_t(probes);
    if (!answered[i]) {
      ++pending;
      continue;
    }
    info.flags = kQosComplete;
    info.probesReceived = uint16_t(probes);
    info.rttMinMs = kQosRoundTripMs;
    info.rttMedianMs = kQosRoundTripMs;
    info.upBitsPerSecond = rates[i];
    info.downBitsPerSecond = rates[i];
    if (!answers[i].empty()) {
      // The data flag, size and address are set together, so a host that answers without data is
      // complete with a zero data address.
      info.flags = kQosComplete | kQosDataReceived;
      info.dataSize = uint16_t(answers[i].size());
      info.data = data_at;
      std::memcpy(rex::GuestToHost(data_at), answers[i].data(), answers[i].size());
      data_at += uint32_t(answers[i].size());
    }
  }
  r->pending = pending;
  rex::Store<uint32_t>(result, block);
  return kErrorSuccess;
}

uint32_t XNetQosRelease(uint32_t result) {
  if (result != 0) console::free(result);
  return kErrorSuccess;
}

uint32_t XCancelOverlapped(uint32_t overlapped) {
  if (overlapped == 0) return kErrorInvalidParameter;
  bool held = detail::CancelHeldOnlineRequest(overlapped);
  {
    detail::LockedState l = detail::Lock();
    // The erase stands first in the || so it runs even when the online service has already dropped
    // its own held request.
    held = std::erase_if(l.state.held, [&](const detail::HeldRequest& r) { return r.overlapped == overlapped; }) != 0 ||
           held;
  }
  // Refuses a request that is neither held nor pending, so the result of one that has finished is
  // not overwritten.
  if (!held && OverlappedStatus(overlapped) != kErrorIoPending) return kErrorInvalidParameter;
  CompleteOverlapped(overlapped, kErrorOperationAborted, 0);
  return kErrorSuccess;
}

// Clears listeners, friends, mute lists and the forced mute result. The two locks are taken one
// after the other, and enumerators already created keep their entries.
void ResetOnlineStats() {
  {
    QosState& q = Qos();
    std::lock_guard lock(q.mutex);
    q.listeners.clear();
  }
  detail::LockedState l = detail::Lock();
  for (auto& f : l.state.friends) f.clear();
  for (auto& m : l.state.muted) m.clear();
  l.state.mute_query_result = kErrorSuccess;
}

}  // namespace console
