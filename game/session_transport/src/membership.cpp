// Membership upkeep: the heartbeat round, the drop of silent members, the
// departure announcement and its handler, the member announcement handler,
// and the member list's storage.
#include <cstring>

#include "console/heap.h"
#include "console/network.h"
#include "console/timing.h"
#include "game/session_transport/event_log.h"
#include "game/session_transport/messages.h"
#include "game/session_transport/peer_admission.h"
#include "game/session_transport/peer_messages.h"
#include "game/session_transport/session_handlers.h"
#include "game/session_transport/session_send.h"
#include "game/session_transport/session_transport.h"
#include "membership_internal.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace mb = membership;

namespace {

// The least time between two heartbeat rounds; a call that comes sooner does nothing.
constexpr uint32_t kHeartbeatRoundMs = 1000;
// A member silent for longer is dropped.
constexpr uint32_t kSilenceLimitMs = 10000;
// The top bit is set, so the value is negative as an int32_t, which is how RunHeartbeatRound
// notices a drop.
constexpr uint32_t kDroppedResult = 0x80004005;

// Message fields.
constexpr uint32_t kHeartbeatSequenceAt = 8;
constexpr uint32_t kDepartureUserIdAt = 40;
// The fields follow from one another: 8 plus 36 address bytes gives 44 for the name, and 44 plus
// 32 name bytes gives 76 for the user id. The flag at 96 is the last of the 97 bytes on the wire
// (size 95 plus 2).
constexpr uint32_t kAnnouncedAddressAt = 8;
constexpr uint32_t kAnnouncedNameAt = 44;
constexpr uint32_t kAnnouncedUserIdAt = 76;
constexpr uint32_t kAnnouncedPrivateAt = 96;

}  // namespace

namespace membership {

// Growing moves the list to a new block, so member addresses taken before this call may be stale
// after it. The record counts as listed at once, and the caller still has to fill it.
uint32_t AppendMember(uint32_t transport) {
  SessionTransport& t = T(transport);
  const uint32_t n = MemberCount(transport);
  if (n >= kMaxListedMembers) return 0;
  const uint32_t size = uint32_t(sizeof(SessionMember));
  if (uint32_t(t.membersEnd) + size > uint32_t(t.membersCapacityEnd) || t.membersBegin == 0) {
    // Room for the whole list at once: it never holds more.
    const uint32_t block = console::malloc(kMaxListedMembers * size);
    // The old list is still untouched here, so a failed allocation loses nothing.
    if (block == 0) return 0;
    if (n != 0) std::memcpy(GuestToHost(block), GuestToHost(t.membersBegin), n * size);
    console::free(t.membersBegin);
    t.membersBegin = block;
    // With n = 3 the end lies 3 records into the block and the capacity end 14 records in, so
    // later appends fit without another move.
    t.membersEnd = block + n * size;
    t.membersCapacityEnd = block + kMaxListedMembers * size;
  }
  const uint32_t member = t.membersEnd;
  std::memset(GuestToHost(member), 0, size);
  t.membersEnd = member + size;
  return member;
}

// An address outside the list is ignored, but one inside it must be the start of a record, which
// is not checked. Addresses of later records are off by one record afterwards.
void EraseMember(uint32_t transport, uint32_t member) {
  SessionTransport& t = T(transport);
  const uint32_t size = uint32_t(sizeof(SessionMember));
  const uint32_t end = t.membersEnd;
  if (member < uint32_t(t.membersBegin) || member >= end) return;
  // The two ranges can overlap, hence memmove. Erasing the second of 5 records moves 3 down;
  // erasing the last moves 0 bytes.
  std::memmove(GuestToHost(member), GuestToHost(member + size), end - member - size);
  t.membersEnd = end - size;
}

const char* NameOf(uint32_t member, char (&buffer)[17]) {
  return WideToNarrow(0, SessionMemberAt(member).name, kMemberNameUnits, buffer, sizeof(buffer));
}

// The buffer is allocated at a thread's first call and then reused, so each call wipes the message
// that the previous one returned. SendHeartbeat is done with its message before BroadcastDeparture
// takes the buffer again.
uint32_t FreshMessage(uint8_t type) {
  static thread_local uint32_t buffer = rex::memory::AllocateGuestData(kMaxMessageWireLength);
  std::memset(GuestToHost(buffer), 0, kMaxMessageWireLength);
  PrepareMessageOfType(buffer, type);
  return buffer;
}

uint32_t OwnAddress(uint32_t transport) { return Load<uint32_t>(LocalMemberOf(transport)); }

}  // namespace membership

void RunHeartbeatRound(uint32_t transport) {
  SessionTransport& t = mb::T(transport);
  const uint32_t now = console::GetTickCount();
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to 0x00000100
  // is 512 ms, so the round is not yet due.
  if (now - uint32_t(t.heartbeatRoundTick) < kHeartbeatRoundMs) return;
  t.heartbeatRoundTick = now;
  // Raised once a round and not once a message, so all members told in one round get the same
  // number.
  t.localMember.heartbeatSequence = t.localMember.heartbeatSequence + 1;
  // A client exchanges heartbeats with the host alone, whose record is the second member.
  if (t.hosting == 0) {
    SendHeartbeat(transport, mb::SecondMemberOf(transport));
    return;
  }
  for (uint32_t i = 0; i < MemberCount(transport); ++i) {
    // A drop ends the round; the members after the dropped one get their heartbeat in a later
    // round.
    if (int32_t(SendHeartbeat(transport, MemberAt(transport, i))) < 0) break;
  }
}

// The heartbeat goes out before the silence test, so a member about to be dropped is still sent
// one. The result of the send is not looked at: only the time since lastHeard decides.
uint32_t SendHeartbeat(uint32_t transport, uint32_t member) {
  const uint32_t message = mb::FreshMessage(kMessageTypeHeartbeat);
  Store<uint32_t>(message + kHeartbeatSequenceAt, mb::T(transport).localMember.heartbeatSequence);
  SendSessionMessage(transport, message, SessionMemberAt(member).sendAddress);
  SessionMember& m = SessionMemberAt(member);
  // A silence of exactly 10000 ms is still accepted; 10001 ms is the first that drops the member.
  if (console::GetTickCount() - uint32_t(m.lastHeard) < kSilenceLimitMs + 1) return 0;
  const uint64_t userId = m.userId;
  SessionEventValue(event_colour::kDarkRed, "member %016llX fell silent: dropped", static_cast<unsigned long long>(userId));
  RemovePeer(PeerNetworkOf(transport), userId);
  BroadcastDeparture(transport, userId);
  return kDroppedResult;
}

// On a client the member that fell silent is the host, so there is nobody to tell and the session
// stops. On the host this only marks the record as departed; erasing it is left to
// HandleMemberDeparture, so the indexes of the loop stay valid.
void BroadcastDeparture(uint32_t transport, uint64_t userId) {
  SessionTransport& t = mb::T(transport);
  if (t.hosting == 0) {
    t.stopWord = 1;
    SessionEvent(event_colour::kWhite, "the host is gone: the session stops");
    return;
  }
  const uint32_t message = mb::FreshMessage(kMessageTypeMemberDeparture);
  Store<uint64_t>(message + kDepartureUserIdAt, userId);
  for (uint32_t i = 0; i < MemberCount(transport); ++i) {
    SessionMember& m = SessionMemberAt(MemberAt(transport, i));
    if (m.userId == userId) {
      m.departed = 1;
    } else if (m.departed != 0) {
      SessionEventValue(event_colour::kRed, "member %016llX has already left: not told",
                        static_cast<unsigned long long>(uint64_t(m.userId)));
    } else {
      SendSessionMessage(transport, message, m.sendAddress);
    }
  }
  // The host addresses itself as well, since its own list is cleaned up by the departure handler,
  // which on a host takes the message from its own console only.
  SendSessionMessage(transport, message, mb::kOwnConsoleSendAddress);
}

uint32_t IsMemberListed(uint32_t transport, uint64_t userId) {
  for (uint32_t i = 0, n = MemberCount(transport); i < n; ++i) {
    if (SessionMemberAt(MemberAt(transport, i)).userId == userId) return 1;
  }
  return 0;
}

void HandleMemberDeparture(uint32_t transport, uint32_t message, uint32_t source) {
  SessionTransport& t = mb::T(transport);
  // Departures come from the host: on a client from its send address, on
  // the host from itself.
  const bool own = source == 0x7F000001 || (mb::OwnAddress(transport) != 0 && source == mb::OwnAddress(transport));
  // The test for 0 matters on a client whose host address is not set yet: without it a source of 0
  // would equal the empty sendAddress and pass.
  if (t.hosting != 0 ? !own : source == 0 || source != uint32_t(t.secondMember.sendAddress)) {
    RefusePeerMessage(source, t.hosting != 0 ? PeerRefusal::kNotFromOwnConsole : PeerRefusal::kNotFromHost,
                      kMessageTypeMemberDeparture);
    return;
  }
  const uint64_t userId = Load<uint64_t>(message + kDepartureUserIdAt);
  for (uint32_t i = 0, n = MemberCount(transport); i < n; ++i) {
    const uint32_t member = MemberAt(transport, i);
    if (SessionMemberAt(member).userId != userId) continue;
    // The order counts: LeaveRemoteMember needs the record while it is still in place, EraseMember
    // then puts the next record at that address, and the slots are recounted on the shortened
    // list.
    RemovePeer(PeerNetworkOf(transport), userId);
    LeaveRemoteMember(transport, member);
    mb::EraseMember(transport, member);
    RecountSessionSlots(transport);
    // Going on would be wrong, as n still holds the count from before the erase.
    return;
  }
  SessionEventValue(event_colour::kRed, "a departure of %016llX, who is no member",
                    static_cast<unsigned long long>(userId));
}

void HandleMemberAnnouncement(uint32_t transport, uint32_t message, uint32_t source) {
  SessionTransport& t = mb::T(transport);
  // Only the host announces members, and only to its clients.
  if (t.hosting != 0 || source == 0 || source != uint32_t(t.secondMember.sendAddress)) {
    RefusePeerMessage(source, PeerRefusal::kNotFromHost, kMessageTypeMemberAnnouncement);
    return;
  }
  const uint64_t userId = Load<uint64_t>(message + kAnnouncedUserIdAt);
  if (userId == 0) {
    RefusePeerMessage(source, PeerRefusal::kNoUserId, kMessageTypeMemberAnnouncement);
    return;
  }
  if (IsMemberListed(transport, userId) != 0) {
    SessionEventValue(event_colour::kRed, "member %016llX is already listed", static_cast<unsigned long long>(userId));
    return;
  }
  // All checks on the message come before this, so a refused announcement leaves no blank record
  // in the list.
  const uint32_t member = mb::AppendMember(transport);
  if (member == 0) {
    RefusePeerMessage(source, PeerRefusal::kMemberListFull, kMessageTypeMemberAnnouncement);
    return;
  }
  SessionMember& m = SessionMemberAt(member);
  std::memcpy(m.networkAddress, GuestToHost(message + kAnnouncedAddressAt), mb::kNetworkAddressSize);
  m.userId = userId;
  std::memcpy(m.name, GuestToHost(message + kAnnouncedNameAt), mb::kNameBytes);
  // The member's address is passed as that of its network address, the record's first field, so
  // the copy above has to come first. A failure is only logged: the member stays listed and joins
  // all the same.
  const uint32_t result = console::XNetXnAddrToInAddr(member, mb::SessionIdOf(transport),
                                                      member + offsetof(SessionMember, secureAddress));
  if (result != 0) SessionEventValue(event_colour::kDarkRed, "the announced member's address is unknown: %08X", result);
  m.heartbeatSequence = 0;
  m.sendAddress = 0;
  m.departed = 0;
  m.privateFlag = Load<uint8_t>(message + kAnnouncedPrivateAt) != 0 ? 1 : 0;
  JoinRemoteMember(transport, member);
  RecountSessionSlots(transport);
}

}  // namespace game
