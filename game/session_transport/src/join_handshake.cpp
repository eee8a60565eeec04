// The join handshake: the joiner's session registration and join request,
// the poll that reads the host's reply, and on the host the join request's
// handler with its reply and member announcements.
#include <cstring>

#include "console/network.h"
#include "console/online_services.h"
#include "console/overlapped.h"
#include "console/status.h"
#include "console/text_conversion.h"
#include "console/timing.h"
#include "console/xuser.h"
#include "game/online/online_socket.h"
#include "game/session_transport/event_log.h"
#include "game/session_transport/frame_step.h"
#include "game/session_transport/messages.h"
#include "game/session_transport/peer_messages.h"
#include "game/session_transport/peer_network.h"
#include "game/session_transport/reliable_channel.h"
#include "game/session_transport/session_handlers.h"
#include "game/session_transport/session_send.h"
#include "game/session_transport/session_transport.h"
#include "game/support/stack_frame.h"
#include "game/system_services/system_services.h"
#include "membership_internal.h"

namespace game {

namespace mb = membership;

namespace {

// Counted from joinTick. A wait of exactly 10000 ms is still in time; 10001 ends the join.
constexpr uint32_t kJoinReplyLimitMs = 10000;
// XSessionCreate flags of a joiner: ranked (game type 0) and standard (1);
// another game type joins as a standard game.
constexpr uint32_t kJoinFlagsRanked = 62;
constexpr uint32_t kJoinFlagsStandard = 46;
constexpr uint32_t kGameTypeContext = 0x800A;
// JoinSessionByInfo has no search result to take slot numbers from, so it passes this for both
// kinds. The host's reply later supplies the real totals.
constexpr uint32_t kJoinInfoSlots = 16;
constexpr uint32_t kSearchResultRecordSize = 92;

// Join request fields.
namespace request {
// Offsets count from the start of the message and leave 36 bytes for the address and 32 for the
// name. The private flag is a 32-bit word here, but a single byte in the announcement.
constexpr uint32_t kAddress = 8, kName = 44, kUserId = 76, kPrivate = 84;
}
// Join reply fields.
namespace reply {
// The two settings carry the game type and the game mode. kEnd is how far HandleJoinReply copies,
// so a field added beyond it would not be seen.
constexpr uint32_t kResult = 8, kAddress = 12, kNonce = 48, kName = 56, kUserId = 88, kPublicTotal = 96,
                   kPrivateTotal = 100, kSettingA = 104, kSettingB = 108, kEnd = 124;
}
// Member announcement fields.
namespace announcement {
constexpr uint32_t kAddress = 8, kName = 44, kUserId = 76, kPrivate = 96;
}

// These values travel in the reply, so both consoles must agree on them. HandleJoinReply turns
// them into join states of its own: 1 becomes 5, 2 becomes 6, 3 becomes 10 and 4 becomes 3.
constexpr uint32_t kReplyAccepted = 0, kReplyNoSlot = 1, kReplyNotHost = 2, kReplyAlreadyMember = 3,
                   kReplyClosed = 4;

// Tells the console at destination about member, so the two addresses usually belong to different
// players. A flag of any nonzero value is sent as 1.
uint32_t SendAnnouncement(uint32_t transport, uint32_t member, uint32_t destination) {
  const uint32_t message = mb::FreshMessage(kMessageTypeMemberAnnouncement);
  const SessionMember& m = SessionMemberAt(member);
  std::memcpy(GuestToHost(message + announcement::kAddress), m.networkAddress, mb::kNetworkAddressSize);
  std::memcpy(GuestToHost(message + announcement::kName), m.name, mb::kNameBytes);
  Store<uint64_t>(message + announcement::kUserId, m.userId);
  Store<uint8_t>(message + announcement::kPrivate, m.privateFlag != 0 ? 1 : 0);
  SendSessionMessage(transport, message, destination);
  return message;
}

// The active user's id and name (16 bytes, terminated) into `name`.
uint64_t ActiveIdentity(uint32_t name) {
  const int32_t user = QueryActiveUserSignin(kSystemServices);
  GuestStackFrame frame;
  const uint32_t id = frame.Allocate(8);
  // A failed lookup leaves 0, so the caller gets user id 0 and not whatever the stack held.
  Store<uint64_t>(id, 0);
  console::XUserGetXUID(uint32_t(user), id);
  std::memset(GuestToHost(name), 0, 16);
  console::XUserGetName(uint32_t(user), name, 16);
  // The last byte is forced to zero, so the name ends after at most 15 characters whatever the
  // call wrote.
  Store<uint8_t>(name + 15, 0);
  return Load<uint64_t>(id);
}

const char* ReplyText(uint32_t result) {
  switch (result) {
    case kReplyNoSlot: return "no free slot";
    case kReplyNotHost: return "this console hosts no session";
    case kReplyAlreadyMember: return "the player is already a member";
    case kReplyClosed: return "the session takes no more players";
    default: return "accepted";
  }
}

}  // namespace

// The host's side of the handshake. It settles on one result, sends the reply, and only for an
// accepted player goes on to build a record, announce it to the others and list it.
void HandleJoinRequest(uint32_t transport, uint32_t message, uint32_t source) {
  SessionTransport& t = mb::T(transport);
  const uint64_t userId = Load<uint64_t>(message + request::kUserId);
  // A request without a user id gets no reply at all, so the sender waits until its own time
  // limit.
  if (userId == 0) {
    RefusePeerMessage(source, PeerRefusal::kNoUserId, kMessageTypeJoinRequest);
    return;
  }
  // The flag acts as a factor in the slot test below. With two private and no public slots open,
  // flag 1 gives 2 and passes, while flag 0 gives 0 and is refused. Open public slots count for
  // both kinds of player.
  const uint32_t privateFlag = Load<uint32_t>(message + request::kPrivate);
  // The first test that fails decides the answer. A listed player who asks again while no slot is
  // free is therefore told so, and not that he is already a member.
  uint32_t result = kReplyAccepted;
  if (t.hosting == 0) {
    result = kReplyNotHost;
  } else if (t.gameType == 0 && t.peerNetwork.table.block.sessionState != 1) {
    result = kReplyClosed;
  } else if (privateFlag * uint32_t(t.privateSlotsOpen) + uint32_t(t.publicSlotsOpen) == 0 ||
             MemberCount(transport) >= mb::kMaxListedMembers) {
    // Both a lack of slots and a full member list answer with the same result, but only the full
    // list is also noted as a refused message.
    if (MemberCount(transport) >= mb::kMaxListedMembers) {
      RefusePeerMessage(source, PeerRefusal::kMemberListFull, kMessageTypeJoinRequest);
    }
    result = kReplyNoSlot;
  } else if (IsMemberListed(transport, userId) != 0) {
    result = kReplyAlreadyMember;
  }
  SessionEventValue(result == kReplyAccepted ? event_colour::kGreen : event_colour::kDarkRed,
                    "join request of %016llX: %s", static_cast<unsigned long long>(userId), ReplyText(result));

  const uint32_t replyMessage = mb::FreshMessage(kMessageTypeJoinReply);
  Store<uint32_t>(replyMessage + reply::kResult, result);
  // A refusal carries nothing beyond its result, and the receiver returns before it would read the
  // other fields.
  if (result == kReplyAccepted) {
    Store<uint64_t>(replyMessage + reply::kNonce, t.sessionNonce);
    Store<uint64_t>(replyMessage + reply::kUserId, t.localMember.userId);
    std::memcpy(GuestToHost(replyMessage + reply::kName), t.localMember.name, mb::kNameBytes);
    // Totals are sent, not what is free: three open and five filled slots go out as 8. The joiner
    // works out the split itself.
    Store<uint32_t>(replyMessage + reply::kPublicTotal, t.publicSlotsOpen + t.publicSlotsFilled);
    Store<uint32_t>(replyMessage + reply::kPrivateTotal, t.privateSlotsOpen + t.privateSlotsFilled);
    std::memcpy(GuestToHost(replyMessage + reply::kAddress), t.localMember.networkAddress, mb::kNetworkAddressSize);
    Store<int32_t>(replyMessage + reply::kSettingA, t.gameType);
    Store<int32_t>(replyMessage + reply::kSettingB, t.gameMode);
  }
  SendSessionMessage(transport, replyMessage, source);
  if (result != kReplyAccepted) return;

  // The new member's record, kept on the stack until it is listed.
  GuestStackFrame frame;
  const uint32_t joiner = frame.Allocate(sizeof(SessionMember));
  std::memset(GuestToHost(joiner), 0, sizeof(SessionMember));
  SessionMember& j = SessionMemberAt(joiner);
  std::memcpy(j.networkAddress, GuestToHost(message + request::kAddress), mb::kNetworkAddressSize);
  std::memcpy(j.name, GuestToHost(message + request::kName), mb::kNameBytes);
  j.userId = userId;
  j.lastHeard = console::GetTickCount();
  // Later messages go to the address the request came from, not to one named inside it.
  j.sendAddress = source;
  j.privateFlag = privateFlag;
  // A failure here is logged and the join goes on; the secure address was zeroed with the rest of
  // the record.
  if (const uint32_t r = console::XNetXnAddrToInAddr(joiner, mb::SessionIdOf(transport),
                                                     joiner + offsetof(SessionMember, secureAddress));
      r != 0) {
    SessionEventValue(event_colour::kDarkRed, "the joiner's address is unknown: %08X", r);
  }
  JoinRemoteMember(transport, joiner);
  // Each listed member is described to the joiner and the joiner to that member, so three members
  // mean six messages. The joiner is listed only after the loop, or it would be announced to
  // itself.
  for (uint32_t i = 0; i < MemberCount(transport); ++i) {
    const uint32_t member = MemberAt(transport, i);
    SendAnnouncement(transport, member, j.sendAddress);
    SendAnnouncement(transport, joiner, SessionMemberAt(member).sendAddress);
  }
  const uint32_t listed = mb::AppendMember(transport);
  if (listed == 0) {
    SessionEvent(event_colour::kDarkRed, "no room to list the new member");
    return;
  }
  std::memcpy(GuestToHost(listed), GuestToHost(joiner), sizeof(SessionMember));
  RecountSessionSlots(transport);
}

// The result becomes the new joinState: 1 when joined, 7 or 8 when the console session would not
// take the host or the local player, 9 for an unknown answer, and the refusal states otherwise.
uint32_t HandleJoinReply(uint32_t transport, uint32_t message, uint32_t source) {
  SessionTransport& t = mb::T(transport);
  uint8_t copy[reply::kEnd] = {};
  // The reply is copied to host memory before the calls below, so later use of the guest buffer
  // cannot change it. Writing from byte 8 keeps the offsets the same as in the message.
  std::memcpy(copy + 8, GuestToHost(message + 8), reply::kEnd - 8);
  const auto word = [&](uint32_t at) {
    // Fields are sent high byte first, so the bytes 00 00 01 02 give 258. Each byte is widened
    // before its shift, which keeps the top bit out of a signed value.
    return uint32_t(copy[at]) << 24 | uint32_t(copy[at + 1]) << 16 | uint32_t(copy[at + 2]) << 8 | copy[at + 3];
  };
  const auto dword = [&](uint32_t at) { return uint64_t(word(at)) << 32 | word(at + 4); };
  const uint32_t result = word(reply::kResult);
  switch (result) {
    case kReplyAccepted: break;
    case kReplyNoSlot: SessionEvent(event_colour::kDarkRed, "join refused: no free slot"); return 5;
    case kReplyNotHost: SessionEvent(event_colour::kDarkRed, "join refused: not the host"); return 6;
    case kReplyAlreadyMember: SessionEvent(event_colour::kDarkRed, "join refused: already a member"); return 10;
    case kReplyClosed: SessionEvent(event_colour::kDarkRed, "join refused: the session takes no more players"); return 3;
    default: return 9;
  }
  SessionEvent(event_colour::kGreen, "join accepted");
  SessionMember& host = t.secondMember;
  // The host is kept in secondMember. Its sendAddress is not touched, because SendJoinRequest has
  // already resolved it.
  host.userId = dword(reply::kUserId);
  std::memcpy(host.name, copy + reply::kName, mb::kNameBytes);
  std::memcpy(host.networkAddress, copy + reply::kAddress, mb::kNetworkAddressSize);
  host.departed = 0;
  host.lastHeard = console::GetTickCount();
  if (const uint32_t r = console::XNetXnAddrToInAddr(mb::HostAddressOf(transport), mb::SessionIdOf(transport),
                                                     mb::SecondMemberOf(transport) + offsetof(SessionMember, secureAddress));
      r != 0) {
    SessionEventValue(event_colour::kDarkRed, "the host's address is unknown: %08X", r);
  }
  host.heartbeatSequence = 0;
  host.privateFlag = 1;
  t.localMember.heartbeatSequence = 0;
  // The host is joined before the local player. If either fails, the slot numbers, nonce and game
  // settings of the reply are not stored.
  if (JoinRemoteMember(transport, mb::SecondMemberOf(transport)) == 0) {
    SessionEvent(event_colour::kDarkRed, "the host could not be joined to the console session");
    return 7;
  }
  if (JoinLocalPlayer(transport, mb::LocalMemberOf(transport), uint32_t(int32_t(t.activeUser))) == 0) {
    SessionEvent(event_colour::kDarkRed, "the local player could not be joined to the console session");
    return 8;
  }
  // The reply gives totals, so all slots are first entered as open and none as filled. A host with
  // three open and five filled sends 8, and RecountSessionSlots then starts from 8 open and 0
  // filled.
  t.publicSlotsFilled = 0;
  t.privateSlotsFilled = 0;
  t.privateSlotsOpen = word(reply::kPrivateTotal);
  t.publicSlotsOpen = word(reply::kPublicTotal);
  RecountSessionSlots(transport);
  t.sessionNonce = dword(reply::kNonce);
  t.gameType = int32_t(word(reply::kSettingA));
  t.gameMode = int32_t(word(reply::kSettingB));
  // The result is thrown away on purpose: the call restarts the frame interval, so the time spent
  // waiting for the reply does not count as the first frame.
  MeasureFrameTime(transport);
  GuestStackFrame frame;
  const uint32_t name = frame.Allocate(16);
  const uint64_t id = ActiveIdentity(name);
  JoinPeerSession(PeerNetworkOf(transport), id, name, source);
  ResetSessionPhase(transport);
  return 1;
}

void JoinSessionByInfo(uint32_t transport, uint32_t info, uint32_t privateFlag) {
  SessionTransport& t = mb::T(transport);
  // Both states are cleared before the request goes out. PollJoinRequest would otherwise report
  // the old result, and clearing them later would wipe a failure that SendJoinRequest sets.
  t.deleteState = 0;
  t.joinState = 0;
  // The session information must be in the transport first, because SendJoinRequest is given its
  // address there and not the caller's.
  std::memcpy(t.sessionInformation, GuestToHost(info), sizeof(t.sessionInformation));
  t.hosting = 0;  // a joiner never hosts, whatever an earlier session left
  console::XUserSetContext(uint32_t(int32_t(t.activeUser)), kGameTypeContext, 1);
  SendJoinRequest(transport, mb::SessionIdOf(transport), kJoinInfoSlots, kJoinInfoSlots, kJoinFlagsStandard, 0,
                  privateFlag);
}

// Differs from JoinSessionByInfo in that the session information and slot numbers come from a
// search result. A bad index sets joinState 3, which PollJoinRequest then reports.
void JoinSessionFromSearch(uint32_t transport, uint32_t index, int32_t gameType, uint32_t privateFlag) {
  SessionTransport& t = mb::T(transport);
  t.deleteState = 0;
  t.joinState = 0;
  // The result must be one the search found, inside its buffer.
  const uint32_t buffer = t.searchResults;
  const uint32_t size = t.searchSize;
  // The buffer starts with eight bytes for the count and the array's address, and the rest holds
  // records. If there is room for 10 records and the stored count says 12, only 10 are used. A
  // missing or too small buffer gives a count of 0, so every index is refused.
  const uint32_t asked = size >= 8 ? (size - 8) / console::kSearchResultSize : 0;
  uint32_t found = buffer != 0 && size >= 8 ? Load<uint32_t>(buffer) : 0;
  if (found > asked) found = asked;
  const uint32_t array = buffer != 0 && size >= 8 ? Load<uint32_t>(buffer + 4) : 0;
  // The sum is made in 64 bits. In 32 bits an array address near the top could wrap round to a
  // small number and pass the test against the buffer's end.
  const uint64_t at = uint64_t(array) + uint64_t(index) * kSearchResultRecordSize;
  if (index >= found || array < buffer || at + kSearchResultRecordSize > uint64_t(buffer) + size) {
    SessionEventValue(event_colour::kDarkRed, "no search result %u to join", index);
    t.joinState = 3;
    return;
  }
  const uint32_t result = uint32_t(at);
  std::memcpy(t.sessionInformation, GuestToHost(result), sizeof(t.sessionInformation));
  t.hosting = 0;
  // Each maximum is the sum of two words of the result, at 60 and 68 for public and at 64 and 72
  // for private slots; 3 and 5 make 8.
  const uint32_t maxPublic = Load<uint32_t>(result + 60) + Load<uint32_t>(result + 68);
  const uint32_t maxPrivate = Load<uint32_t>(result + 64) + Load<uint32_t>(result + 72);
  uint32_t flags = kJoinFlagsStandard;
  const uint32_t user = uint32_t(int32_t(t.activeUser));
  if (gameType == 0) {
    console::XUserSetContext(user, kGameTypeContext, 0);
    SessionEvent(event_colour::kTeal, "joining a ranked game");
    flags = kJoinFlagsRanked;
  } else if (gameType == 1) {
    console::XUserSetContext(user, kGameTypeContext, 1);
    SessionEvent(event_colour::kTeal, "joining a standard game");
  } else {
    // Other game types set no context and keep the standard flags chosen above.
    SessionEventValue(event_colour::kRed, "joining a game of type %d", gameType);
  }
  SendJoinRequest(transport, mb::SessionIdOf(transport), maxPublic, maxPrivate, flags, t.sessionNonce, privateFlag);
}

// Failures are reported through joinState: 3 when the console session cannot be created, 2 when
// the host's address cannot be resolved. If the request was sent, the state stays at the 0 the
// caller stored, and PollJoinRequest waits for the reply.
void SendJoinRequest(uint32_t transport, uint32_t info, uint32_t maxPublic, uint32_t maxPrivate, uint32_t flags,
                     uint64_t nonce, uint32_t privateFlag) {
  SessionTransport& t = mb::T(transport);
  // Datagrams left from before are removed first, so an old reply cannot be taken for the answer
  // to this request.
  DrainSessionSocket(transport);
  // XSessionCreate takes the nonce by address, so it has to lie in guest memory. It is given no
  // overlapped block, which makes its result final when it returns.
  t.joinNonce = nonce;
  const uint32_t result = console::XSessionCreate(
      flags, uint32_t(int32_t(t.activeUser)), maxPublic, maxPrivate, transport + offsetof(SessionTransport, joinNonce),
      info, 0, transport + offsetof(SessionTransport, sessionHandle));
  SessionEvent(event_colour::kPurple, "joining the console session");
  SessionEventValue(event_colour::kMagenta, "flags %08X", flags);
  SessionEventValue(event_colour::kMagenta, "slots: %u public, %u private", maxPublic, maxPrivate);
  if (result != 0) {
    SessionEventValue(event_colour::kDarkRed, "the console session could not be joined: %08X",
                      console::XGetOverlappedExtendedError(0));
    t.joinState = 3;
    return;
  }
  // The information begins with the eight-byte session id, and the host's address follows it. The
  // resolved address is where the request goes, and also the only one from which
  // ReceiveJoinReplies accepts a reply.
  if (const uint32_t r = console::XNetXnAddrToInAddr(info + 8, info,
                                                     mb::SecondMemberOf(transport) + offsetof(SessionMember, sendAddress));
      r != 0) {
    t.joinState = 2;
    SessionEventValue(event_colour::kDarkRed, "the host's address could not be resolved: %08X", r);
  } else {
    const uint32_t message = mb::FreshMessage(kMessageTypeJoinRequest);
    std::memcpy(GuestToHost(message + request::kAddress), t.localMember.networkAddress, mb::kNetworkAddressSize);
    GuestStackFrame frame;
    const uint32_t id = frame.Allocate(8);
    // If the lookup fails, the request carries id 0. HandleJoinRequest gives that no reply, so the
    // join would end at the time limit.
    Store<uint64_t>(id, 0);
    console::XUserGetXUID(uint32_t(int32_t(t.activeUser)), id);
    Store<uint64_t>(message + request::kUserId, Load<uint64_t>(id));
    Store<uint32_t>(message + request::kPrivate, privateFlag);
    const uint32_t name = frame.Allocate(16);
    std::memset(GuestToHost(name), 0, 16);
    console::XUserGetName(uint32_t(int32_t(t.activeUser)), name, 16);
    // The conversion below is given length -1 and reads up to the terminator, so there must be
    // one.
    Store<uint8_t>(name + 15, 0);
    console::MultiByteToWideChar(0, 0, name, -1, message + request::kName, int32_t(kMemberNameUnits));
    SendSessionMessage(transport, message, t.secondMember.sendAddress);
    t.localMember.privateFlag = privateFlag;
    // The waiting time starts here, after the request has been sent. The failure paths need no
    // tick, because a nonzero joinState ends the polling first.
    t.joinTick = console::GetTickCount();
  }
  // Empties the member list by moving its end to its start; the storage stays. This happens after
  // an unresolved address too, but not after a failed session creation.
  t.membersEnd = uint32_t(t.membersBegin);
}

// Meant to be called again until it returns something other than 0. A settled state is returned as
// it is, without reading the socket.
uint32_t PollJoinRequest(uint32_t transport) {
  SessionTransport& t = mb::T(transport);
  if (t.deleteState != 0) {
    t.joinState = 3;
    return 3;
  }
  if (t.joinState != 0) return t.joinState;
  ReceiveJoinReplies(transport);
  // Tested a second time because the state can change while replies are handled. It outranks even
  // a join that has just succeeded.
  if (t.deleteState != 0) {
    t.joinState = 3;
    return 3;
  }
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is
  // 0x200, or 512 ms. A reply read in this same poll wins over the limit, since the state is then
  // no longer 0.
  if (t.joinState == 0 && console::GetTickCount() - uint32_t(t.joinTick) > kJoinReplyLimitMs) t.joinState = 4;
  return t.joinState;
}

// Reads until the first acceptable join reply, and its result becomes the joinState. Other
// messages that arrive while joining are logged and dropped, not passed to the session handlers.
void ReceiveJoinReplies(uint32_t transport) {
  SessionTransport& t = mb::T(transport);
  const uint32_t socket = t.socketRecord;
  if (socket == 0 || IsSocketOpen(socket) == 0) return;
  GuestStackFrame frame;
  const uint32_t message = frame.Allocate(kMaxMessageWireLength);
  const uint32_t sender = frame.Allocate(sizeof(console::SocketAddressIn));
  const uint32_t length = frame.Allocate(4);
  // A bound on the datagrams one poll reads, so that a flood cannot hold the
  // game thread; the rest wait for the next poll.
  for (uint32_t n = 0; n < kMaxDatagramsPerFrame; ++n) {
    InitMessageHeaderFill(message);
    std::memset(GuestToHost(message), 0, kMaxMessageWireLength);
    std::memset(GuestToHost(sender), 0, sizeof(console::SocketAddressIn));
    Store<uint32_t>(length, 0);
    const uint32_t r = ReceivePacket(socket, message, int32_t(kMaxMessageWireLength), sender, length);
    // Unlike ReadDatagrams, this ends the poll on any result but a taken datagram, so one the
    // socket layer dropped leaves the rest for the next poll.
    if (r != kReceiveTaken) return;
    const uint32_t source = GuestRef<console::SocketAddressIn>(sender)->address;
    // Faulty datagrams are passed over here without entering the drop counts.
    if (CheckSessionDatagram(message, Load<uint32_t>(length)) != DatagramFault::kNone) continue;
    const uint8_t type = Load<uint8_t>(message + 2);
    // A reply counts only if it comes from the host that was asked. Source 0 is refused by itself,
    // because it would match an address that was never filled in. The test comes before the
    // filter, so the reliable channel does not see a stranger's reply.
    if (type == kMessageTypeJoinReply && (source == 0 || source != uint32_t(t.secondMember.sendAddress))) {
      RefusePeerMessage(source, PeerRefusal::kNotFromJoinTarget, type);
      continue;
    }
    if (t.reliableChannel != 0 && FilterReliableMessage(t.reliableChannel, message, source, kFilterJoining) != 0) {
      continue;
    }
    LogJoinPhaseMessage(transport, message);
    if (type == kMessageTypeJoinReply) {
      t.joinState = HandleJoinReply(transport, message, source);
      // Later datagrams stay in the socket, to be read once the session is being stepped.
      return;
    }
  }
}

// Changes no state. Magenta marks the awaited reply, and dark red marks messages that are not
// expected before the join is complete.
void LogJoinPhaseMessage(uint32_t, uint32_t message) {
  switch (Load<uint8_t>(message + 2)) {
    case kMessageTypeJoinReply: SessionEvent(event_colour::kMagenta, "the join reply came"); break;
    case kMessageTypeJoinRequest: SessionEvent(event_colour::kDarkRed, "a join request while joining"); break;
    case kMessageTypeMemberAnnouncement: SessionEvent(event_colour::kDarkRed, "a member announcement while joining"); break;
    case kMessageTypeHeartbeat: SessionEvent(event_colour::kDarkRed, "a heartbeat while joining"); break;
    case kMessageTypeMemberDeparture: SessionEvent(event_colour::kDarkRed, "a member departure while joining"); break;
    default: SessionEvent(event_colour::kDarkRed, "a session message while joining"); break;
  }
}

}  // namespace game
