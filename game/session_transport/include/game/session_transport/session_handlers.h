// The join, membership and session-start handlers the receive loop
// dispatches to, the heartbeat round and the session-start phases that the
// frame step runs, the departure announcement, the console session's
// leave calls, and the console session requests of the online manager (the
// hosted session's creation, the join of a search result, the matchmaking
// search) with their polls.
//
// [stand-in] These are not built yet: each records its call (for the
// callers' tests) and does nothing else (logged once per group). A request
// is left pending (its state word 0); its poll returns the transport's state
// word as it stands (tests set it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "game/support/guest.h"

namespace game {

// Transport handlers: (transport, message, sender address).
void HandleJoinRequest(uint32_t transport, uint32_t message, uint32_t source);
void HandleMemberAnnouncement(uint32_t transport, uint32_t message, uint32_t source);
void HandleStartMessage(uint32_t transport, uint32_t message, uint32_t source);
void HandleStartConfirm(uint32_t transport, uint32_t message, uint32_t source);
void HandleMemberDeparture(uint32_t transport, uint32_t message, uint32_t source);

void RunHeartbeatRound(uint32_t transport);
void EnterStartIdle(uint32_t transport);
void SendSessionStart(uint32_t transport);
void CheckStartTimeout(uint32_t transport);
void BeginStartRegistration(uint32_t transport);
void PollStartRegistration(uint32_t transport);
// Announces the departure of the member with the user id.
void BroadcastDeparture(uint32_t transport, uint64_t userId);
// Remove a member, and the local player of user index `user`, from the
// console session.
void LeaveRemoteMember(uint32_t transport, uint32_t member);
void LeaveLocalPlayer(uint32_t transport, uint32_t member, int32_t user);

// The online manager's console session requests.
// The hosted session: records the slots, flags and settings, stores the
// settings, hosting 1, create state 0 (pending).
void CreateHostSession(uint32_t transport, uint32_t publicSlots, uint32_t privateSlots, uint32_t flags,
                       int32_t gameType, int32_t gameMode);
// The create state: 0 pending, 1 created, 2 to 4 failed.
uint32_t PollHostSessionCreate(uint32_t transport);
// Joining search result `index`: records it, hosting 0, join state 0.
void JoinSessionFromSearch(uint32_t transport, uint32_t index, int32_t gameType, uint32_t privateFlag);
// The join state: 0 waiting, 1 joined, 2 to 10 failed.
uint32_t PollJoinRequest(uint32_t transport);
// A matchmaking search with the title's query `queryIndex`: records the
// contexts (8-byte records) and properties (24-byte records) as given,
// search status 0 (running).
void RunSessionRequest(uint32_t transport, uint16_t contextCount, uint16_t propertyCount, uint32_t contexts,
                       uint32_t properties, uint32_t maxResults, uint32_t queryIndex);
// The search status: 0 running, 1 sessions found, 2 to 4 not started, 5 none
// found, 6 failed.
uint32_t PollSearchRequest(uint32_t transport);

// The search's records as the console's session search takes them.
struct SearchContext {
  be<uint32_t> id;
  be<uint32_t> value;
};
static_assert(sizeof(SearchContext) == 8);
struct SearchProperty {
  be<uint32_t> id;
  uint8_t unused4[4];
  uint8_t type;      // 1 32-bit integer, 2 64-bit integer
  uint8_t unused9[7];
  be<uint64_t> value;  // a 32-bit value in its first 4 bytes
};
static_assert(offsetof(SearchProperty, type) == 8);
static_assert(offsetof(SearchProperty, value) == 16);
static_assert(sizeof(SearchProperty) == 24);
inline constexpr uint8_t kSearchPropertyInt32 = 1;
inline constexpr uint8_t kSearchPropertyInt64 = 2;

// What the stand-ins were called with.
struct HostSessionCall {
  uint32_t transport, publicSlots, privateSlots, flags;
  int32_t gameType, gameMode;
};
struct SearchCall {
  uint32_t transport;
  struct Property {
    uint32_t id;
    uint8_t type;
    uint64_t value;  // a 32-bit value as read from its first 4 bytes
  };
  std::vector<std::pair<uint32_t, uint32_t>> contexts;  // id, value
  std::vector<Property> properties;
  uint32_t maxResults, queryIndex;
};
struct JoinCall {
  uint32_t transport, index;
  int32_t gameType;
  uint32_t privateFlag;
};
struct HandledMessage {
  uint8_t type;
  uint32_t target;  // the transport or the peer network
  uint32_t source;
  uint16_t size;
};
struct SessionHandlerCalls {
  std::vector<HandledMessage> messages;
  uint32_t heartbeatRounds = 0;
  uint32_t startPhases[6] = {};      // calls of each phase routine
  std::vector<uint64_t> departures;
  std::vector<uint64_t> leftMembers;   // user ids, in call order; the local player's too
  std::vector<HostSessionCall> hostSessions;
  std::vector<SearchCall> searches;
  std::vector<JoinCall> joins;
};
SessionHandlerCalls& RecordedSessionHandlerCalls();

}  // namespace game
