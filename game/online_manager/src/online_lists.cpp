/*
 * Wraps the console's quality-of-service and friends-list calls, working on guest addresses
 * throughout. The lookup reads the sessions that a search left in the manager, while the listen
 * side takes its session id from the manager's transport. The list path runs from a block refresh
 * through the signed-in user to the enumeration, which drops entries with a pending request. A
 * find reads the same block, so it sees the list as of the last refresh.
 */
#include "game/online_manager/online_lists.h"

#include <cstring>

#include "console/handles.h"
#include "console/status.h"
#include "console/xuser.h"
#include "game/online_manager/online_manager.h"
#include "game/session_transport/session_transport.h"
#include "game/support/stack_frame.h"
#include "game/system_services/system_services.h"

namespace game {

uint32_t StartQosListen(uint32_t manager, uint32_t flags, uint32_t bits_per_second, uint32_t size, uint32_t data) {
  const uint32_t transport = Load<uint32_t>(manager + kOnlineTransportOffset);
  GuestStackFrame frame;
  // The call takes the session id by guest address, so its 8 bytes are copied into a stack frame
  // first.
  const uint32_t session_id = frame.Allocate(8);
  Store<uint64_t>(session_id, Load<uint64_t>(transport + offsetof(SessionTransport, sessionInformation)));
  return console::XNetQosListen(session_id, data, size, bits_per_second, flags);
}

uint32_t StartQosLookup(uint32_t manager, uint32_t result_slot) {
  const OnlineManagerBase& m = *GuestRef<OnlineManagerBase>(manager);
  int32_t n = m.searchResultCount;
  // The arrays hold kQosLookupHosts; a longer list is cut there.
  if (n > int32_t(kQosLookupHosts)) n = int32_t(kQosLookupHosts);
  if (n < 0 || m.searchResults == 0) n = 0;
  GuestStackFrame frame;
  const uint32_t addresses = frame.Allocate(4 * kQosLookupHosts);
  const uint32_t ids = frame.Allocate(4 * kQosLookupHosts);
  const uint32_t keys = frame.Allocate(4 * kQosLookupHosts);
  for (int32_t i = 0; i < n; ++i) {
    // Entries lie 8 bytes apart and their second word points to the result, so for i = 2 the
    // pointer is read at searchResults + 20. The three arrays then point into that result at
    // offsets 8, 0 and 44 without copying it.
    const uint32_t r = Load<uint32_t>(m.searchResults + 8 * uint32_t(i) + 4);
    Store<uint32_t>(addresses + 4 * uint32_t(i), r + 8);
    Store<uint32_t>(ids + 4 * uint32_t(i), r + 0);
    Store<uint32_t>(keys + 4 * uint32_t(i), r + 44);
  }
  return console::XNetQosLookup(uint32_t(n), addresses, ids, keys, 0, 0, 0, kQosProbesPerHost, 0, 0, 0, result_slot);
}

void ReleaseQosResult(uint32_t, uint32_t result) { console::XNetQosRelease(result); }

uint32_t EnumerateFriendsList(int32_t user, uint32_t entries, uint32_t count) {
  // Count and entries are cleared before anything can fail, so a negative user or a refused
  // enumerator leaves an empty list.
  Store<uint32_t>(count, 0);
  std::memset(GuestToHost(entries), 0, kOnlineListEntriesBytes);
  if (user < 0) return 0;
  GuestStackFrame frame;
  const uint32_t size = frame.Allocate(4);
  const uint32_t handle = frame.Allocate(4);
  uint32_t result = console::XamInProcessRequestA(uint32_t(user), 0, kOnlineListCapacity, size, handle);
  if (result != 0) return result;
  result = console::XEnumerate(Load<uint32_t>(handle), entries, kOnlineListEntriesBytes, count, 0);
  if (result == console::kErrorSuccess || result == console::kErrorNoMoreFiles) {
    uint32_t n = Load<uint32_t>(count);
    if (n > kOnlineListCapacity) n = kOnlineListCapacity;  // never more than the array holds
    // Walking from the last entry down means a removal shifts only entries already checked. With n
    // = 3 and entry 1 pending, entry 2 moves to 1, slot 2 is zeroed and n becomes 2.
    for (uint32_t i = n; i-- > 0;) {
      const uint32_t entry = entries + i * kFriendEntrySize;
      if ((Load<uint32_t>(entry + offsetof(console::XOnlineFriend, state)) & kFriendRequestPendingBits) == 0) continue;
      std::memmove(GuestToHost(entry), GuestToHost(entry + kFriendEntrySize), (n - 1 - i) * kFriendEntrySize);
      std::memset(GuestToHost(entries + (n - 1) * kFriendEntrySize), 0, kFriendEntrySize);
      --n;
    }
    Store<uint32_t>(count, n);
    result = 0;
  }
  console::CloseHandle(Load<uint32_t>(handle));
  return result;
}

uint32_t QueryOnlineList(uint32_t entries, uint32_t count) {
  return EnumerateFriendsList(QueryActiveUserSignin(0), entries, count);
}

uint32_t RefreshOnlineList(uint32_t block) {
  std::memset(GuestToHost(block), 0, sizeof(OnlineListBlock));
  // The entries start at the block's first byte, so the block's address serves as theirs. The
  // status is dropped; a caller sees only the entries and the count.
  QueryOnlineList(block, block + offsetof(OnlineListBlock, count));
  return block;
}

uint32_t FindOnlineListEntry(uint32_t block, uint64_t xuid) {
  uint32_t n = Load<uint32_t>(block + offsetof(OnlineListBlock, count));
  if (n > kOnlineListCapacity) n = kOnlineListCapacity;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t entry = block + i * kFriendEntrySize;
    // An entry begins with its 64-bit xuid. The result is an address inside the block, so the next
    // refresh may put another friend there.
    if (Load<uint64_t>(entry) == xuid) return entry;
  }
  return 0;
}

void NoOpOnlineStep(uint32_t) {}

}  // namespace game
