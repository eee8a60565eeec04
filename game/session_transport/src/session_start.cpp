// The session start handshake: the host's start message to every member,
// each console's registration with the session service, the members'
// confirmations and the host's check of who registered.
#include <cstring>

#include "console/heap.h"
#include "console/online_services.h"
#include "console/overlapped.h"
#include "console/status.h"
#include "console/timing.h"
#include "game/session_transport/event_log.h"
#include "game/session_transport/messages.h"
#include "game/session_transport/peer_messages.h"
#include "game/session_transport/session_handlers.h"
#include "game/session_transport/session_send.h"
#include "game/session_transport/session_transport.h"
#include "game/support/stack_frame.h"
#include "membership_internal.h"

namespace game {

namespace mb = membership;

namespace {

// Longest wait for confirmations, counted from the tick that SendSessionStart takes.
constexpr uint32_t kStartConfirmLimitMs = 10000;
// Registration results: the count, the registrant array; a registrant's
// user id array at +16.
constexpr uint32_t kRegistrantSize = 24;
constexpr uint32_t kRegistrantUserIdsAt = 16;
// The accepted count is bounded before the array is read; at 24 bytes a registrant, the largest
// array is 16 * 24 = 384 bytes.
constexpr uint32_t kMaxRegistrants = 16;

// The phases of a start under way: 2 requested, 3 sent to the members, 4 ready to register, 5
// registering. Idle (1), started (6) and ended (0) lie outside, so a new start is accepted in
// them.
bool InPhases2To5(const SessionTransport& t) { return t.startPhase >= 2 && t.startPhase <= 5; }

// True for an empty member list as well; PollStartRegistration catches a session without members
// later.
bool AllConfirmed(uint32_t transport) {
  for (uint32_t i = 0, n = MemberCount(transport); i < n; ++i) {
    if (SessionMemberAt(MemberAt(transport, i)).startConfirmed == 0) return false;
  }
  return true;
}

// Whether [at, at + size) lies inside the registration buffer.
bool InsideResults(const SessionTransport& t, uint32_t at, uint64_t size) {
  // The sums are made in 64 bits so that they cannot wrap: an address of 0xFFFFFFF0 with a size of
  // 0x20 ends at 0x100000010, which is past any 32-bit end.
  const uint64_t begin = uint32_t(t.registrationResults);
  const uint64_t end = begin + uint32_t(t.registrationSize);
  return at >= begin && uint64_t(at) + size <= end;
}

}  // namespace

// Only moves the phase to 2 and sends nothing itself; SendSessionStart does the work of that
// phase.
void RequestSessionStart(uint32_t transport) {
  SessionTransport& t = mb::T(transport);
  if (t.hosting == 0) {
    SessionEvent(event_colour::kDarkRed, "only the host starts the session");
    return;
  }
  if (InPhases2To5(t)) {
    SessionEvent(event_colour::kDarkRed, "the session start is already running");
    return;
  }
  t.startPhase = 2;
}

// 0 means reset, 1 running and 2 started. The rest are failures: 3 the size query, 4 the
// registration call, 5 the registration itself, 6 no members, 7 a registrant check on a client, 8
// unusable results.
uint32_t GetSessionStartStatus(uint32_t transport) { return mb::T(transport).startStatus; }

// Frees the search results as well as the registration results, so both must have been read
// before. The start phase is left as it is.
void ResetSessionRequests(uint32_t transport) {
  SessionEvent(event_colour::kYellow, "session requests reset");
  mb::T(transport).startStatus = 0;
  FreeTransportSearchResults(transport);
  FreeRegistrationResults(transport);
}

void EnterStartIdle(uint32_t transport) {
  SessionEvent(event_colour::kCyan, "session start: idle");
  mb::T(transport).startPhase = 1;
}

void SendSessionStart(uint32_t transport) {
  SessionTransport& t = mb::T(transport);
  t.startStatus = 1;
  t.startTick = console::GetTickCount();
  for (uint32_t i = 0; i < MemberCount(transport); ++i) {
    const uint32_t member = MemberAt(transport, i);
    // Cleared before the message goes out, so a confirmation left from an earlier start cannot
    // count for this one.
    SessionMemberAt(member).startConfirmed = 0;
    SendSessionMessage(transport, mb::FreshMessage(kMessageTypeSessionStart), SessionMemberAt(member).sendAddress);
  }
  SessionEvent(event_colour::kRed, "session start sent to every member");
  t.startPhase = 3;
  // Has to follow the change to phase 3: the check may already move on to 4, which a later
  // assignment would undo.
  CheckStartTimeout(transport);
}

void CheckStartTimeout(uint32_t transport) {
  SessionTransport& t = mb::T(transport);
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFF000 to 0x00001000
  // it is 8192 ms, still within the limit. At exactly 10000 ms the host goes on waiting.
  if (console::GetTickCount() - uint32_t(t.startTick) > kStartConfirmLimitMs) {
    SessionEvent(event_colour::kDarkRed, "not every member confirmed the start: registering anyway");
    // Silent members are not dropped here. CheckRegistrants later announces the departure of those
    // who did not register.
    t.startPhase = 4;
  }
}

void HandleStartMessage(uint32_t transport, uint32_t, uint32_t source) {
  SessionTransport& t = mb::T(transport);
  // Only the host starts a session: a client takes the start from it alone.
  if (t.hosting != 0) {
    RefusePeerMessage(source, PeerRefusal::kStartToHost, kMessageTypeSessionStart);
    return;
  }
  // A cleared second member has address 0, so a source of 0 must not be taken for the host.
  if (source == 0 || source != uint32_t(t.secondMember.sendAddress)) {
    RefusePeerMessage(source, PeerRefusal::kNotFromHost, kMessageTypeSessionStart);
    return;
  }
  if (InPhases2To5(t)) {
    SessionEvent(event_colour::kDarkRed, "a session start while starting: ignored");
    return;
  }
  // A client goes straight to registration, since phases 2 and 3, sending the start and collecting
  // confirmations, belong to the host.
  t.startPhase = 4;
}

// Marks the members at the source address, then moves to registration once no member is left
// unconfirmed. A client gets its start from the host and takes no confirmations.
void HandleStartConfirm(uint32_t transport, uint32_t, uint32_t source) {
  SessionTransport& t = mb::T(transport);
  if (t.hosting == 0) {
    SessionEvent(event_colour::kDarkRed, "a start confirmation on a client: ignored");
    return;
  }
  GuestStackFrame frame;
  // SameAddress compares guest memory, so the source address needs a guest location of its own.
  const uint32_t sought = frame.Allocate(4);
  Store<uint32_t>(sought, source);
  for (uint32_t i = 0, n = MemberCount(transport); i < n; ++i) {
    const uint32_t member = MemberAt(transport, i);
    if (SameAddress(sought, member + offsetof(SessionMember, sendAddress)) != 0) {
      SessionMemberAt(member).startConfirmed = 1;
    }
  }
  if (AllConfirmed(transport)) {
    SessionEvent(event_colour::kDarkGreen, "every member confirmed the start");
    t.startPhase = 4;
  }
}

// Asks for the size first, then allocates and starts the asynchronous registration, using the same
// request with and without a buffer. Host and clients both run this step.
void BeginStartRegistration(uint32_t transport) {
  SessionTransport& t = mb::T(transport);
  t.registrationSize = 0;
  t.startStatus = 1;
  std::memset(&t.request, 0, sizeof(t.request));
  const uint32_t sizeAt = transport + offsetof(SessionTransport, registrationSize);
  // No buffer and a size of 0 make this a size query, for which kErrorInsufficientBuffer is the
  // expected answer.
  const uint32_t query = console::SessionRequest1A(mb::HandleOf(transport), 0, t.sessionNonce, sizeAt, 0, 0);
  if (query != console::kErrorInsufficientBuffer) {
    SessionEventValue(event_colour::kDarkRed, "the registration size query failed: %08X", query);
    t.startStatus = 3;
  }
  FreeRegistrationResults(transport);
  // The service's size is outside input: a block of at most the result
  // size it is known to need, and none for a size of 0.
  uint32_t size = t.registrationSize;
  if (size > console::kRegistrationResultsSize) size = console::kRegistrationResultsSize;
  // The bounded size is stored back because the second call reads it through sizeAt and
  // InsideResults measures the buffer by it.
  t.registrationSize = size;
  t.registrationResults = size != 0 ? console::OperatorNewArray(size) : 0;
  const uint32_t result = console::SessionRequest1A(mb::HandleOf(transport), 0, t.sessionNonce, sizeAt,
                                                    t.registrationResults, mb::RequestOf(transport));
  SessionEvent(event_colour::kMagenta, "registering for the session start");
  // Only a pending request counts as started here.
  if (result != console::kErrorIoPending) {
    SessionEventValue(event_colour::kDarkRed, "the registration could not start: %08X",
                      console::XGetOverlappedExtendedError(0));
    t.startStatus = 4;
  }
  SessionEvent(event_colour::kDarkGreen, "registration started");
  t.startPhase = 5;
  // Polled at once: a status of 3 or 4 set above ends the attempt with phase 0, while a request
  // still pending leaves phase 5 for a later poll.
  PollStartRegistration(transport);
}

void PollStartRegistration(uint32_t transport) {
  SessionTransport& t = mb::T(transport);
  // Any status but 1 means the attempt has already ended, so only the phase is left to close.
  if (t.startStatus != 1) {
    t.startPhase = 0;
    return;
  }
  if (t.request.status == console::kErrorIoPending) return;
  if (int32_t(console::XGetOverlappedExtendedError(mb::RequestOf(transport))) < 0) {
    // The phase is still 5 on return; the next poll finds a status other than 1 and sets it to 0.
    t.startStatus = 5;
    SessionEvent(event_colour::kDarkRed, "the registration failed");
    return;
  }
  // A client confirms only after its own registration has succeeded, and is then finished. The
  // check of the registrants below is for the host.
  if (t.hosting == 0) {
    SendSessionMessage(transport, mb::FreshMessage(kMessageTypeStartConfirmation), t.secondMember.sendAddress);
    t.startStatus = 2;
    t.startPhase = 6;
    return;
  }
  // Reports through startStatus alone: if it is still 1, the results could be used.
  CheckRegistrants(transport);
  if (t.startStatus != 1) {
    t.startPhase = 0;
  } else if (MemberCount(transport) == 0) {
    SessionEvent(event_colour::kDarkRed, "the session has no members to start with");
    t.startStatus = 6;
    t.startPhase = 0;
  } else {
    SessionEvent(event_colour::kGreen, "the session started");
    t.startStatus = 2;
    t.startPhase = 6;
  }
}

// Matches the registrants with the members by user id and announces the departure of every member
// without a match. The startConfirmed flag is used again, now to mark who registered.
void CheckRegistrants(uint32_t transport) {
  SessionTransport& t = mb::T(transport);
  SessionEvent(event_colour::kYellow, "checking who registered");
  if (t.hosting == 0) {
    SessionEvent(event_colour::kDarkRed, "only the host checks the registrants");
    t.startStatus = 7;
    return;
  }
  const uint32_t results = t.registrationResults;
  // The results are outside input: the count and every pointer must stay
  // inside the buffer the service filled.
  const bool head = results != 0 && InsideResults(t, results, 8);
  const uint32_t count = head ? Load<uint32_t>(results) : 0;
  const uint32_t array = head ? Load<uint32_t>(results + 4) : 0;
  bool sound = head && count >= 1 && count <= kMaxRegistrants &&
               InsideResults(t, array, uint64_t(count) * kRegistrantSize);
  // Every id pointer is checked before a member is changed, so unusable results leave the flags
  // and the list as they were. The loop stops at the first bad pointer.
  for (uint32_t r = 0; sound && r < count; ++r) {
    const uint32_t ids = Load<uint32_t>(array + r * kRegistrantSize + kRegistrantUserIdsAt);
    // Eight bytes cover one 64-bit user id, the only one read from a registrant's id array.
    sound = InsideResults(t, ids, 8);
  }
  if (!sound) {
    SessionEventValue(event_colour::kDarkRed, "registrant count %u", count);
    SessionEvent(event_colour::kDarkRed, "the registration results cannot be used");
    t.startStatus = 8;
    return;
  }
  // The flags still hold the confirmations of the waiting phase, which would otherwise pass for
  // registrations.
  for (uint32_t i = 0, n = MemberCount(transport); i < n; ++i) SessionMemberAt(MemberAt(transport, i)).startConfirmed = 0;
  for (uint32_t r = 0; r < count; ++r) {
    const uint64_t id = Load<uint64_t>(Load<uint32_t>(array + r * kRegistrantSize + kRegistrantUserIdsAt));
    for (uint32_t i = 0, n = MemberCount(transport); i < n; ++i) {
      SessionMember& m = SessionMemberAt(MemberAt(transport, i));
      // An id that belongs to no member is passed over without effect.
      if (m.userId != id) continue;
      m.startConfirmed = 1;
      SessionEventValue(event_colour::kDarkGreen, "%016llX registered", static_cast<unsigned long long>(id));
    }
  }
  // BroadcastDeparture sends to the members, which does not change the list.
  for (uint32_t i = 0; i < MemberCount(transport); ++i) {
    const SessionMember& m = SessionMemberAt(MemberAt(transport, i));
    if (m.startConfirmed == 0) BroadcastDeparture(transport, m.userId);
  }
}

}  // namespace game
