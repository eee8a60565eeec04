/*
 * Records calls to the session handlers instead of carrying them out. Messages, departures,
 * leaving members and session requests go into lists, heartbeat rounds and start phases into
 * counters, all in the one object that RecordedSessionHandlerCalls returns. The host, join and
 * search requests also reset their state fields in the transport, and the matching Poll functions
 * simply return those fields.
 */
#include "game/session_transport/session_handlers.h"

#include <cstddef>

#include "game/session_transport/messages.h"
#include "game/session_transport/session_transport.h"
#include "game/support/guest.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

// One note per subject, shared by the functions that log the same text.
StandInOnce g_handlers_note;
StandInOnce g_rounds_note;
StandInOnce g_leave_note;
StandInOnce g_requests_note;

void NoteRequest() {
  g_requests_note.Log("Session transport",
                      "the console session requests (create, join, search) are not built: they stay pending");
}

// The records keep the first calls only, so a long run does not grow them.
constexpr std::size_t kMaxRecorded = 4096;
// Applies to each list separately: once it holds 4096 entries, later values are dropped and the
// first ones stay. The counters have no such limit.
template <typename T> void Keep(std::vector<T>& list, const T& value) {
  if (list.size() < kMaxRecorded) list.push_back(value);
}

void Record(uint32_t target, uint32_t message, uint32_t source) {
  g_handlers_note.Log("Session transport", "the message handlers are not built yet ([online-sessions], [session-membership]): messages are only recorded");
  // The type is the byte at offset 2 and the last value is the message's first 16-bit word. Both
  // are copied, so the message need not outlive the call.
  Keep(RecordedSessionHandlerCalls().messages,
       HandledMessage{Load<uint8_t>(message + 2), target, source, Load<uint16_t>(message)});
}

void RecordPhase(int phase) {
  g_rounds_note.Log("Session transport", "the heartbeat round and the session start phases are not built yet ([session-membership])");
  // The phase is used directly as an index. The callers below pass 0, 2, 3, 4 and 5, so entry 1 is
  // not counted here.
  ++RecordedSessionHandlerCalls().startPhases[phase];
}

}  // namespace

// Created on the first call and kept for the whole run. The reference is writable, so callers
// share and can change the same record.
SessionHandlerCalls& RecordedSessionHandlerCalls() {
  static SessionHandlerCalls calls;
  return calls;
}

// The five message handlers record alike; the stored type byte tells the entries apart.
void HandleJoinRequest(uint32_t t, uint32_t m, uint32_t s) { Record(t, m, s); }
void HandleMemberAnnouncement(uint32_t t, uint32_t m, uint32_t s) { Record(t, m, s); }
void HandleStartMessage(uint32_t t, uint32_t m, uint32_t s) { Record(t, m, s); }
void HandleStartConfirm(uint32_t t, uint32_t m, uint32_t s) { Record(t, m, s); }
void HandleMemberDeparture(uint32_t t, uint32_t m, uint32_t s) { Record(t, m, s); }

void RunHeartbeatRound(uint32_t) {
  g_rounds_note.Log("Session transport", "the heartbeat round and the session start phases are not built yet ([session-membership])");
  ++RecordedSessionHandlerCalls().heartbeatRounds;
}
void EnterStartIdle(uint32_t) { RecordPhase(0); }
void SendSessionStart(uint32_t) { RecordPhase(2); }
void CheckStartTimeout(uint32_t) { RecordPhase(3); }
void BeginStartRegistration(uint32_t) { RecordPhase(4); }
void PollStartRegistration(uint32_t) { RecordPhase(5); }

void BroadcastDeparture(uint32_t, uint64_t userId) {
  g_rounds_note.Log("Session transport", "the heartbeat round and the session start phases are not built yet ([session-membership])");
  Keep(RecordedSessionHandlerCalls().departures, userId);
}

void LeaveRemoteMember(uint32_t, uint32_t member) {
  g_leave_note.Log("Session transport", "members are not removed from the console session yet ([session-membership])");
  // The user id is read now, so the entry stays valid after the member's memory is reused. Local
  // and remote leavers share this list, in call order.
  Keep(RecordedSessionHandlerCalls().leftMembers, uint64_t(SessionMemberAt(member).userId));
}

void LeaveLocalPlayer(uint32_t, uint32_t member, int32_t) {
  g_leave_note.Log("Session transport", "members are not removed from the console session yet ([session-membership])");
  Keep(RecordedSessionHandlerCalls().leftMembers, uint64_t(SessionMemberAt(member).userId));
}

void CreateHostSession(uint32_t transport, uint32_t publicSlots, uint32_t privateSlots, uint32_t flags,
                       int32_t gameType, int32_t gameMode) {
  NoteRequest();
  Keep(RecordedSessionHandlerCalls().hostSessions,
       HostSessionCall{transport, publicSlots, privateSlots, flags, gameType, gameMode});
  SessionTransport& t = SessionTransportAt(transport);
  t.gameType = gameType;
  t.gameMode = gameMode;
  // 0 is the pending state, which PollHostSessionCreate goes on returning until something else
  // writes the field.
  t.createState = 0;
  t.hosting = 1;
}

uint32_t PollHostSessionCreate(uint32_t transport) { return SessionTransportAt(transport).createState; }

void JoinSessionFromSearch(uint32_t transport, uint32_t index, int32_t gameType, uint32_t privateFlag) {
  NoteRequest();
  Keep(RecordedSessionHandlerCalls().joins, JoinCall{transport, index, gameType, privateFlag});
  SessionTransport& t = SessionTransportAt(transport);
  t.deleteState = 0;
  t.joinState = 0;
  // Joining makes this console a guest, the opposite of CreateHostSession.
  t.hosting = 0;
}

uint32_t PollJoinRequest(uint32_t transport) { return SessionTransportAt(transport).joinState; }

void RunSessionRequest(uint32_t transport, uint16_t contextCount, uint16_t propertyCount, uint32_t contexts,
                       uint32_t properties, uint32_t maxResults, uint32_t queryIndex) {
  NoteRequest();
  SearchCall call{transport, {}, {}, maxResults, queryIndex};
  // The contexts and properties are arrays in guest memory, copied entry by entry into the call.
  // With a count of 0 the array address is not used.
  for (uint32_t i = 0; i < contextCount; ++i) {
    const SearchContext& c = *GuestRef<SearchContext>(contexts + i * uint32_t(sizeof(SearchContext)));
    call.contexts.emplace_back(c.id, c.value);
  }
  for (uint32_t i = 0; i < propertyCount; ++i) {
    const SearchProperty& p = *GuestRef<SearchProperty>(properties + i * uint32_t(sizeof(SearchProperty)));
    // A 32-bit property sits in the upper half of its 64-bit value: 0x0000000700000000 is recorded
    // as 7. The cast to uint32_t keeps a negative number from being sign-extended, so -1 becomes
    // 0x00000000FFFFFFFF.
    const uint64_t value = p.type == kSearchPropertyInt32 ? uint64_t(uint32_t(p.value >> 32)) : uint64_t(p.value);
    call.properties.push_back({p.id, p.type, value});
  }
  Keep(RecordedSessionHandlerCalls().searches, std::move(call));
  SessionTransportAt(transport).searchStatus = 0;
}

uint32_t PollSearchRequest(uint32_t transport) { return SessionTransportAt(transport).searchStatus; }

}  // namespace game
