#include "game/session_transport/session_handlers.h"

#include <cstddef>

#include "game/session_transport/messages.h"
#include "game/session_transport/session_transport.h"
#include "game/support/guest.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

StandInOnce g_handlers_note;
StandInOnce g_rounds_note;
StandInOnce g_leave_note;

// The records keep the first calls only, so a long run does not grow them.
constexpr std::size_t kMaxRecorded = 4096;
template <typename T> void Keep(std::vector<T>& list, const T& value) {
  if (list.size() < kMaxRecorded) list.push_back(value);
}

void Record(uint32_t target, uint32_t message, uint32_t source) {
  g_handlers_note.Log("Session transport", "the message handlers are not built: messages are only recorded");
  Keep(RecordedSessionHandlerCalls().messages,
       HandledMessage{Load<uint8_t>(message + 2), target, source, Load<uint16_t>(message)});
}

void RecordPhase(int phase) {
  g_rounds_note.Log("Session transport", "the heartbeat round and the session start phases are not built");
  ++RecordedSessionHandlerCalls().startPhases[phase];
}

}  // namespace

SessionHandlerCalls& RecordedSessionHandlerCalls() {
  static SessionHandlerCalls calls;
  return calls;
}

void HandleJoinRequest(uint32_t t, uint32_t m, uint32_t s) { Record(t, m, s); }
void HandleMemberAnnouncement(uint32_t t, uint32_t m, uint32_t s) { Record(t, m, s); }
void HandleStartMessage(uint32_t t, uint32_t m, uint32_t s) { Record(t, m, s); }
void HandleStartConfirm(uint32_t t, uint32_t m, uint32_t s) { Record(t, m, s); }
void HandleMemberDeparture(uint32_t t, uint32_t m, uint32_t s) { Record(t, m, s); }

void RunHeartbeatRound(uint32_t) {
  g_rounds_note.Log("Session transport", "the heartbeat round and the session start phases are not built");
  ++RecordedSessionHandlerCalls().heartbeatRounds;
}
void EnterStartIdle(uint32_t) { RecordPhase(0); }
void SendSessionStart(uint32_t) { RecordPhase(2); }
void CheckStartTimeout(uint32_t) { RecordPhase(3); }
void BeginStartRegistration(uint32_t) { RecordPhase(4); }
void PollStartRegistration(uint32_t) { RecordPhase(5); }

void BroadcastDeparture(uint32_t, uint64_t userId) {
  g_rounds_note.Log("Session transport", "the heartbeat round and the session start phases are not built");
  Keep(RecordedSessionHandlerCalls().departures, userId);
}

void LeaveRemoteMember(uint32_t, uint32_t member) {
  g_leave_note.Log("Session transport", "members are not removed from the console session");
  Keep(RecordedSessionHandlerCalls().leftMembers, uint64_t(SessionMemberAt(member).userId));
}

void LeaveLocalPlayer(uint32_t, uint32_t member, int32_t) {
  g_leave_note.Log("Session transport", "members are not removed from the console session");
  Keep(RecordedSessionHandlerCalls().leftMembers, uint64_t(SessionMemberAt(member).userId));
}

}  // namespace game
