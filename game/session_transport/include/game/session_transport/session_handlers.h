// The join, membership and session-start handlers the receive loop
// dispatches to, the heartbeat round and the session-start phases that the
// frame step runs, the departure announcement and the console session's
// leave calls.
//
// [stand-in] These are not built yet: each records its call (for the
// callers' tests) and does nothing else (logged once per group).
#pragma once

#include <cstdint>
#include <vector>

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


// What the stand-ins were called with.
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
};
SessionHandlerCalls& RecordedSessionHandlerCalls();

}  // namespace game
