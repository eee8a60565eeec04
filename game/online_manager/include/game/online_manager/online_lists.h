// The online manager's thin requests outside its state machine: QoS probes
// (a host listens with its session description, a client looks up the hosts
// it found), the signed-in user's friends list (pending friend requests
// removed) and an empty step the session transport calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/online_stats.h"
#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kFriendEntrySize = sizeof(console::XOnlineFriend);
inline constexpr uint32_t kOnlineListCapacity = 100;
inline constexpr uint32_t kOnlineListEntriesBytes = kOnlineListCapacity * kFriendEntrySize;

// The friends list as the leaderboard rows and the screens read it: 100
// entries, then their count.
struct OnlineListBlock {
  console::XOnlineFriend entries[kOnlineListCapacity];
  be<uint32_t> count;
};
static_assert(offsetof(OnlineListBlock, count) == 19600);
static_assert(sizeof(OnlineListBlock) == 19604);

// Either top bit of an entry's state word: a friend request still pending.
inline constexpr uint32_t kFriendRequestPendingBits = 0xC0000000;
// Hosts one lookup probes at most (the largest search asks for 50).
inline constexpr uint32_t kQosLookupHosts = 52;
inline constexpr uint32_t kQosProbesPerHost = 8;

// The platform result of XNetQosListen for the manager's current session
// (its transport's session id), with the data block given.
uint32_t StartQosListen(uint32_t manager, uint32_t flags, uint32_t bits_per_second, uint32_t size, uint32_t data);
// Probes the hosts of the manager's search entries; the result record's
// address goes to the word at `result_slot`.
uint32_t StartQosLookup(uint32_t manager, uint32_t result_slot);
void ReleaseQosResult(uint32_t manager, uint32_t result);
// The friends list of the active user into `entries` (100 entries) with its
// count at `count`: 0, or the platform's error.
uint32_t QueryOnlineList(uint32_t entries, uint32_t count);
uint32_t EnumerateFriendsList(int32_t user, uint32_t entries, uint32_t count);
// Clears the block and fills it with the friends list; returns the block.
uint32_t RefreshOnlineList(uint32_t block);
// The entry of the block with the user id, or 0.
uint32_t FindOnlineListEntry(uint32_t block, uint64_t xuid);
// Does nothing (the session transport calls it when a peer slot's user changes).
void NoOpOnlineStep(uint32_t object);

}  // namespace game
