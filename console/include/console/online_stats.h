// The console's statistics reads, friends list, mute list and QoS probes as
// this program provides them. Leaderboard rows live in the online service's
// store (console/online_service.h), written by XSessionWriteStats
// (console/online_services.h); the friends and mute lists are tables that the
// host (or a test) fills; QoS answers come from the data that a listener of
// this program keeps per session id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rex/byte_order.h"

namespace console {

// The column selection of one statistics read (136 bytes).
struct XUserStatsSpec {
  rex::be<uint32_t> viewId;
  rex::be<uint32_t> columnCount;
  rex::be<uint16_t> columnIds[64];
};
static_assert(sizeof(XUserStatsSpec) == 136);

// The results of a statistics read: the header, then the views, then each
// view's rows, then each row's columns, all inside the caller's buffer.
struct XUserStatsReadResults {
  rex::be<uint32_t> viewCount;
  rex::be<uint32_t> views;  // address of the first view record
};
static_assert(sizeof(XUserStatsReadResults) == 8);
struct XUserStatsView {
  rex::be<uint32_t> viewId;
  rex::be<uint32_t> totalRows;  // rows of the whole leaderboard view
  rex::be<uint32_t> rowCount;   // rows given here
  rex::be<uint32_t> rows;       // address of the first row
};
static_assert(sizeof(XUserStatsView) == 16);
struct XUserStatsRow {
  rex::be<uint64_t> xuid;
  rex::be<uint32_t> rank;  // 0: the user has no row in the view
  rex::be<uint32_t> pad;
  rex::be<int64_t> rating;
  char gamerName[16];
  rex::be<uint32_t> columnCount;
  rex::be<uint32_t> columns;  // address of the first column
};
static_assert(sizeof(XUserStatsRow) == 48);
static_assert(offsetof(XUserStatsRow, rating) == 16);
static_assert(offsetof(XUserStatsRow, gamerName) == 24);
static_assert(offsetof(XUserStatsRow, columns) == 44);
struct XUserStatsColumn {
  rex::be<uint16_t> columnId;
  uint8_t pad0[6];
  uint8_t type;  // 0 context, 1 32-bit, 2 64-bit (0 for a column the row lacks)
  uint8_t pad1[7];
  uint8_t value[8];  // a 32-bit value in the first four bytes
};
static_assert(sizeof(XUserStatsColumn) == 24);
static_assert(offsetof(XUserStatsColumn, type) == 8);
static_assert(offsetof(XUserStatsColumn, value) == 16);

// Bounds of one read.
inline constexpr uint32_t kMaxStatsSpecs = 8;
inline constexpr uint32_t kMaxStatsSpecColumns = 64;
inline constexpr uint32_t kMaxStatsReadUsers = 101;
inline constexpr uint32_t kMaxStatsEnumerationRows = 100;

// The buffer a read of `rows` rows in each requested view needs.
uint32_t StatsResultsSize(const std::vector<uint32_t>& columns_per_spec, uint32_t rows);

// Reads the rows of `xuid_count` users (u64 ids at `xuids`) in each of the
// `spec_count` view requests (XUserStatsSpec) at `specs`. A missing buffer or a size word below the
// one needed answers 122 with that size in the word. A user without a row
// gets one of rank 0, rating 0 and zero columns. 1627 without an online
// service; 87 for counts outside their bounds. With an overlapped record the
// call answers 997 and the record ends the request.
uint32_t XUserReadStats(uint32_t title, uint32_t xuid_count, uint32_t xuids, uint32_t spec_count, uint32_t specs,
                        uint32_t size, uint32_t results, uint32_t overlapped);
// Enumerators over `count` rows of a view: from rank `first`, or around the
// user `xuid` (its row in the middle; nothing when it has none). The size one
// XEnumerate needs goes to `size`, the handle to `handle`. XEnumerate gives
// the rows as they are then, once; then 18.
uint32_t XUserCreateStatsEnumeratorByRank(uint32_t title, uint32_t first, uint32_t count, uint32_t spec_count,
                                          uint32_t specs, uint32_t size, uint32_t handle);
uint32_t XUserCreateStatsEnumeratorByXuid(uint32_t title, uint64_t xuid, uint32_t count, uint32_t spec_count,
                                          uint32_t specs, uint32_t size, uint32_t handle);

// The friends list. An entry as the enumeration gives it (196 bytes).
struct XOnlineFriend {
  rex::be<uint64_t> xuid;
  char gamerName[16];
  rex::be<uint32_t> state;  // bits 31 and 30: a friend request not yet answered
  uint8_t rest[168];
};
static_assert(sizeof(XOnlineFriend) == 196);
static_assert(offsetof(XOnlineFriend, state) == 24);
inline constexpr uint32_t kMaxFriends = 100;
struct FriendEntry {
  uint64_t xuid = 0;
  std::string name;
  uint32_t state = 0;
};
// The host's friends table of a user index (at most kMaxFriends kept).
void SetFriends(uint32_t user, std::vector<FriendEntry> friends);
// Creates the friends enumerator of a signed-in user: entries first ..
// first + count - 1, the buffer size one XEnumerate needs at `size`, the
// handle at `handle`. XEnumerate gives them once (their number at its items
// word), then 18.
uint32_t XamInProcessRequestA(uint32_t user, uint32_t first, uint32_t count, uint32_t size, uint32_t handle);

// The mute list: whether `xuid` is on the mute list of user index `user`,
// written as 1 or 0 to the word at `muted`; 0 answered, 87 for a bad user
// index or no word, or the failure a test chose.
uint32_t XLiveBaseRequest5800E(uint32_t user, uint64_t xuid, uint32_t muted);
void SetMutedUsers(uint32_t user, std::vector<uint64_t> xuids);
void SetMuteQueryResult(uint32_t result);

// QoS. Listen flags.
inline constexpr uint32_t kQosListenEnable = 0x01;
inline constexpr uint32_t kQosListenDisable = 0x02;
inline constexpr uint32_t kQosListenSetData = 0x04;
inline constexpr uint32_t kQosListenSetBitsPerSecond = 0x08;
inline constexpr uint32_t kQosListenRelease = 0x10;
inline constexpr uint32_t kMaxQosData = 1024;
inline constexpr uint32_t kMaxQosHosts = 64;
// One host's answer (24 bytes).
struct XNetQosInfo {
  uint8_t flags;  // kQosComplete, kQosDataReceived
  uint8_t pad;
  rex::be<uint16_t> probesSent;
  rex::be<uint16_t> probesReceived;
  rex::be<uint16_t> dataSize;
  rex::be<uint32_t> data;  // address of the host's data, 0 none
  rex::be<uint16_t> rttMinMs;
  rex::be<uint16_t> rttMedianMs;
  rex::be<uint32_t> upBitsPerSecond;
  rex::be<uint32_t> downBitsPerSecond;
};
static_assert(sizeof(XNetQosInfo) == 24);
inline constexpr uint8_t kQosComplete = 0x01;
inline constexpr uint8_t kQosDataReceived = 0x02;
// The result record: the host count, the hosts still pending, then one
// XNetQosInfo per host, then the hosts' data.
struct XNetQosResult {
  rex::be<uint32_t> hostCount;
  rex::be<uint32_t> pending;
  XNetQosInfo hosts[1];
};
static_assert(offsetof(XNetQosResult, hosts) == 8);
// The round trip a host that listens answers with.
inline constexpr uint16_t kQosRoundTripMs = 1;

// Keeps (or drops) the listen state of the session whose 8-byte id is at
// `session_id`: enable, disable, its data (at most kMaxQosData bytes) and
// its rate; release forgets it. 0, or 87 for a bad argument.
uint32_t XNetQosListen(uint32_t session_id, uint32_t data, uint32_t size, uint32_t bits_per_second,
                       uint32_t flags);
// Probes `hosts` hosts (addresses, session ids and keys at the three address
// arrays): a host whose session listens answers complete in kQosRoundTripMs
// with its data; any other stays incomplete. The result record (guest heap)
// goes to the word at `result`. 0, or 87 for a bad argument.
uint32_t XNetQosLookup(uint32_t hosts, uint32_t addresses, uint32_t ids, uint32_t keys, uint32_t services,
                       uint32_t service_addresses, uint32_t service_ids, uint32_t probes, uint32_t bits_per_second,
                       uint32_t flags, uint32_t event, uint32_t result);
uint32_t XNetQosRelease(uint32_t result);

// Back to the start: no friends, no mutes, mute queries answered, nothing listening.
void ResetOnlineStats();

}  // namespace console
