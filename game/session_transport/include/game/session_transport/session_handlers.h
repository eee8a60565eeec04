// The join, membership and session-start handlers the receive loop
// dispatches to, the heartbeat round and the session-start phases that the
// frame step runs, the departure announcement, the console session's
// registration calls, and the console session requests of the online
// manager (the hosted session's creation, the join, the matchmaking search)
// with their polls; the session upkeep step and its log helpers.
//
// Peers are outside input: a handler takes its message only from the
// console that may send it (announcements, departures and session starts
// from the host, a host's departure from itself, a join reply from the
// console asked), lists at most 14 members and no user id 0; a refusal is
// logged once per sender and reason, then counted (RefusedPeerMessageCounts).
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
// The join reply's result for the join state (1 joined, 3, 5 to 10 failed).
uint32_t HandleJoinReply(uint32_t transport, uint32_t message, uint32_t source);

// Membership upkeep.
void RunHeartbeatRound(uint32_t transport);
// 0, or 0x80004005 when the member was silent too long and was dropped.
uint32_t SendHeartbeat(uint32_t transport, uint32_t member);
// Announces the departure of the member with the user id (on a client:
// the stop word).
void BroadcastDeparture(uint32_t transport, uint64_t userId);
uint32_t IsMemberListed(uint32_t transport, uint64_t userId);

// Registration with the console session.
void CreateHostSession(uint32_t transport, uint32_t publicSlots, uint32_t privateSlots, uint32_t flags,
                       int32_t settingA, int32_t settingB);
// The create state: 0 pending, 1 created, 2 to 4 failed.
uint32_t PollHostSessionCreate(uint32_t transport);
uint32_t JoinLocalPlayer(uint32_t transport, uint32_t member, uint32_t user);
uint32_t JoinRemoteMember(uint32_t transport, uint32_t member);
void LeaveLocalPlayer(uint32_t transport, uint32_t member, int32_t user);
void LeaveRemoteMember(uint32_t transport, uint32_t member);
void RecountSessionSlots(uint32_t transport);
void LogSessionSlots(uint32_t transport, uint32_t colour);
void TraceXnAddr(uint32_t transport, uint32_t address);

// Joining.
void JoinSessionFromSearch(uint32_t transport, uint32_t index, int32_t gameType, uint32_t privateFlag);
void SendJoinRequest(uint32_t transport, uint32_t info, uint32_t maxPublic, uint32_t maxPrivate, uint32_t flags,
                     uint64_t nonce, uint32_t privateFlag);
// The join state: 0 waiting, 1 joined, 2 to 10 failed.
uint32_t PollJoinRequest(uint32_t transport);
void ReceiveJoinReplies(uint32_t transport);
void LogJoinPhaseMessage(uint32_t transport, uint32_t message);

// The session start.
void ResetSessionRequests(uint32_t transport);
void EnterStartIdle(uint32_t transport);
void SendSessionStart(uint32_t transport);
void CheckStartTimeout(uint32_t transport);
void BeginStartRegistration(uint32_t transport);
void PollStartRegistration(uint32_t transport);
void CheckRegistrants(uint32_t transport);

// The matchmaking search with the title's query `procedure`; the argument
// arrays hold kMaxSearchArguments each (more: status 4).
void RunSessionRequest(uint32_t transport, uint16_t contextCount, uint16_t propertyCount, uint32_t contexts,
                       uint32_t properties, uint32_t resultCount, uint32_t procedure);
inline constexpr uint32_t kMaxSearchArguments = 16;
// The search status: 0 running, 1 sessions found, 2 to 4 not started, 5 none
// found, 6 failed.
uint32_t PollSearchRequest(uint32_t transport);

// Upkeep, status lines and log helpers.
void StepSessionUpkeep(uint32_t transport);
void DrawSessionInfoLine(uint32_t transport, uint32_t column, uint32_t row, uint32_t info, uint32_t colour);
void DrawSessionSlotsLine(uint32_t transport);
void DrawSessionMemberLines(uint32_t transport, uint32_t column, uint32_t row);
void DrawSessionMemberLine(uint32_t transport, uint32_t column, uint32_t row, const char* label, uint32_t member,
                           uint32_t colour);
uint32_t AgeFadeColour(uint32_t transport, uint32_t tick);
void LogUserContext(uint32_t id, uint32_t value);
void LogUserProperty(uint32_t id, uint32_t value);
void FreeTransportSearchResults(uint32_t transport);
void FreeRegistrationResults(uint32_t transport);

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

}  // namespace game
