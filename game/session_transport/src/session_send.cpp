/*
 * Sends session messages through the transport's socket and applies incoming heartbeats, car
 * states and the host's shared block. A sender is known only by its source address, which is
 * matched against the member list or the peer table. On a client the second member holds the
 * host's address, while a host looks through its member list. A failed SendSessionMessage also
 * costs the receiver its membership: the member is marked departed, its peer is removed and its
 * departure is broadcast. The two SendToPeer functions only log a failure and leave the membership
 * alone.
 */
#include "game/session_transport/session_send.h"

#include <cstring>

#include "game/game_flow/game_state.h"
#include "console/timing.h"
#include "game/online/online_socket.h"
#include "game/online_manager/online_manager.h"
#include "game/race/race_car_step.h"
#include "game/race_modes/race_state.h"
#include "game/session_transport/event_log.h"
#include "game/session_transport/messages.h"
#include "game/session_transport/peer_admission.h"
#include "game/session_transport/peer_messages.h"
#include "game/session_transport/reliable_channel.h"
#include "game/session_transport/session_handlers.h"
#include "game/session_transport/session_transport.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

// A car state and a shared block each start directly behind the message header, so the two payload
// offsets are equal.
constexpr uint32_t kCarStateOffset = kMessageHeaderSize;
constexpr uint32_t kSharedBlockOffset = kMessageHeaderSize;
constexpr uint32_t kHeartbeatSequenceOffset = 8;

SessionTransport& T(uint32_t transport) { return SessionTransportAt(transport); }
uint32_t LocalMemberOf(uint32_t transport) { return transport + offsetof(SessionTransport, localMember); }
uint32_t SecondMemberOf(uint32_t transport) { return transport + offsetof(SessionTransport, secondMember); }

// The time is stamped before the sequence is looked at, so a late or repeated heartbeat still
// counts as a sign of life.
void HeardFrom(uint32_t transport, uint32_t member, uint32_t sequence) {
  SessionMemberAt(member).lastHeard = console::GetTickCount();
  CheckHeartbeatSequence(transport, member, sequence);
}

// The remote index (peer slot - 1) of the active peer at the address; -1.
int32_t RemoteIndexOf(uint32_t transport, uint32_t source) {
  const uint32_t table = PeerTableOf(transport);
  const uint32_t record = FindPeerByAddress(table, source);
  if (record == 0) return -1;
  // The distance from record 0 divided by the record size is the slot: slot 3 gives index 2. Slot
  // 0 gives -1, the same as an unknown address, so a caller's test for a negative index covers
  // both.
  return int32_t((record - PeerRecordAt(table, 0)) / sizeof(PeerRecord)) - 1;
}

// A whole car state into the record; the race's frame stamps it.
void TakeCarState(PlayerRecord& record, uint32_t message) {
  // Copies a fixed kCarNetStateSize bytes. Without a current race the data is still taken, but
  // slot keeps its old value.
  std::memcpy(record.raceData, GuestToHost(message + kCarStateOffset), kCarNetStateSize);
  if (const uint32_t race = CurrentRaceState(); race != 0) record.slot = Load<int32_t>(race + kRaceStateFrameOffset);
}

// Taking the array by reference fixes its length at the longest name plus a terminator, and lets
// sizeof give the real size.
const char* NameOf(uint32_t member, char (&buffer)[kMemberNameUnits + 1]) {
  return WideToNarrow(0, SessionMemberAt(member).name, kMemberNameUnits, buffer, sizeof(buffer));
}

void LogSend(uint8_t type) {
  switch (type) {
    case kMessageTypeJoinRequest: SessionEvent(event_colour::kCyan, "sending a join request"); break;
    case kMessageTypeJoinReply: SessionEvent(event_colour::kCyan, "sending a join reply"); break;
    case kMessageTypeMemberAnnouncement: SessionEvent(event_colour::kBlue, "sending a member announcement"); break;
    // Heartbeats leave no line in the log; without this case they would fall into the default one.
    case kMessageTypeHeartbeat: break;
    case kMessageTypeSessionStart: SessionEvent(event_colour::kRed, "sending the session start"); break;
    case kMessageTypeStartConfirmation: SessionEvent(event_colour::kRed, "sending a start confirmation"); break;
    case kMessageTypeMemberDeparture: SessionEvent(event_colour::kNavy, "sending a member departure"); break;
    default: SessionEvent(event_colour::kDarkRed, "sending a session message"); break;
  }
}

}  // namespace

// Reads three bytes, lowest first, and takes off the bias that keeps the packed value unsigned.
// Bytes 01 02 03 give 0x030201, or 197121, less the bias. A packed value below the bias wraps in
// the unsigned subtraction and becomes negative in the cast.
int32_t DecodeCarCoordinate(const uint8_t* bytes) {
  const uint32_t packed = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16;
  return int32_t(packed - uint32_t(kCarlessPositionBias));
}

void CheckHeartbeatSequence(uint32_t, uint32_t member, uint32_t sequence) {
  SessionMember& m = SessionMemberAt(member);
  // The signed difference of unsigned numbers survives a wrap: from 0xFFFFFFFF to 1 the gap is 2,
  // so one heartbeat is missing. From 5 to 9 the gap is 4 and three are missing. A repeated or
  // older sequence gives 0 or less and logs nothing.
  const int32_t gap = int32_t(sequence - uint32_t(m.heartbeatSequence));
  // A stored sequence of 0 stands for no heartbeat so far, so the first one heard never counts as
  // a gap.
  if (gap > 1 && m.heartbeatSequence != 0) {
    char name[kMemberNameUnits + 1];
    NameOf(member, name);
    // One line per missing heartbeat, but no more than the log holds: a
    // forged sequence cannot keep the game thread writing.
    const uint32_t missing = uint32_t(gap - 1);
    for (uint32_t i = 0; i < missing && i < kMaxGapLines; ++i) {
      SessionEventValue(event_colour::kRed, "missed a heartbeat from %s", name);
    }
    if (missing > kMaxGapLines) {
      SessionEventValue(event_colour::kRed, "missed %u more heartbeats from %s", missing - kMaxGapLines, name);
    }
  }
  // Stored whatever the gap was, so the next gap is measured from the heartbeat heard last.
  m.heartbeatSequence = sequence;
}

// A host stamps every member at the source address, as the loop does not stop at the first match.
// A client accepts heartbeats only from its second member. Other sources are ignored without a log
// line.
void HandleMessageType3(uint32_t transport, uint32_t message, uint32_t source) {
  const uint32_t sequence = Load<uint32_t>(message + kHeartbeatSequenceOffset);
  if (T(transport).hosting != 0) {
    for (uint32_t i = 0, n = MemberCount(transport); i < n; ++i) {
      const uint32_t member = MemberAt(transport, i);
      if (SessionMemberAt(member).sendAddress == source) HeardFrom(transport, member, sequence);
    }
  } else if (T(transport).secondMember.sendAddress == source) {
    HeardFrom(transport, SecondMemberOf(transport), sequence);
  }
}

// Puts a peer's car state in one of three places: the local record when the local player watches
// that car, the peer's record when it drives in the race, or else just two coordinates in its net
// state. A record's slot holds either a race frame or a marker, and a marker below kStampDropped
// keeps the incoming state out.
void HandleMessageType8(uint32_t transport, uint32_t message, uint32_t source) {
  const int32_t i = RemoteIndexOf(transport, source);
  const uint32_t manager = Load<uint32_t>(kGameStateOnlineManagerAddress);
  if (i < 0 || manager == 0) return;
  const uint32_t remoteRecord = RemotePlayerRecord(manager, i);
  if (remoteRecord == 0) return;
  PlayerRecord& local = OnlineManagerAt(manager).base.localPlayer;
  PlayerRecord& remote = PlayerRecordAt(remoteRecord);
  if (local.state == kPlayerStateRacing) {
    if (local.role == kPlayerRoleWithoutCar && local.roleIndex == i) {
      // The local player watches this peer's car.
      if (remote.slot < kStampDropped) {
        // The marker is passed on in place of the state, so the watching player's record shows the
        // same condition as the watched peer's.
        local.slot = int32_t(remote.slot);
      } else {
        TakeCarState(local, message);
      }
      // While this peer is watched, its state goes to the local record alone and its own record
      // stays untouched.
      return;
    }
    if (remote.slot < kStampDropped) return;
    // A peer in any other role falls through to the coordinates below, just as when the local
    // player is not racing.
    if (remote.role == kPlayerRoleDriver) {
      TakeCarState(remote, message);
      return;
    }
  }
  if (remote.slot < kStampDropped) return;
  const uint32_t net = RemoteNetState(manager, i);
  if (net == 0) return;
  const uint8_t* state = GuestToHost(message + kCarStateOffset);
  // The two coordinates are bytes 3 to 5 and 6 to 8 of the car state, three bytes each.
  PlayerNetStateAt(net).raceFloatA = float(DecodeCarCoordinate(state + 3));
  PlayerNetStateAt(net).raceFloatB = float(DecodeCarCoordinate(state + 6));
  // Only the coordinates were taken and raceData was not, so the slot gets a marker and no frame
  // number.
  remote.slot = kStampNothing;
}

void HandleMessageType9(uint32_t transport, uint32_t message, uint32_t source) {
  // Only the host shares its block: on a client from the host's address.
  if (T(transport).hosting != 0 || source == 0 || uint32_t(T(transport).secondMember.sendAddress) != source) {
    RefusePeerMessage(source, PeerRefusal::kNotFromHost, kMessageTypeSharedBlock);
    return;
  }
  const uint32_t manager = Load<uint32_t>(kGameStateOnlineManagerAddress);
  // The host's address alone is not enough: the sender must also be an active peer in a slot above
  // 0.
  if (RemoteIndexOf(transport, source) < 0 || manager == 0) return;
  std::memcpy(GuestToHost(manager + kOnlineSharedBlockOffset), GuestToHost(message + kSharedBlockOffset),
              kOnlineSharedBlockSize);
}

// Sends a message and treats a failure as the loss of the receiver. A missing socket record counts
// as a failed send too.
void SendSessionMessage(uint32_t transport, uint32_t message, uint32_t destination) {
  SessionTransport& t = T(transport);
  // The message is registered before the send is tried, so the channel has it whether or not the
  // packet goes out.
  if (t.reliableChannel != 0) RegisterReliableMessage(t.reliableChannel, message, destination);
  const uint8_t type = Load<uint8_t>(message + 2);
  LogSend(type);
  if (t.socketRecord != 0 && SendPacket(t.socketRecord, message, destination) != 0) return;
  if (type == kMessageTypeMemberDeparture) return;  // itself a departure: nothing more to announce
  SessionEvent(event_colour::kDarkRed, "a session message could not be sent: dropping its member");
  // The member is marked and its peer removed before DropMemberAtAddress broadcasts the departure.
  // The user id comes from the member record, as only the address is known here.
  if (const uint32_t member = FindMemberByAddress(transport, destination); member != 0) {
    SessionMemberAt(member).departed = 1;
    RemovePeer(PeerNetworkOf(transport), SessionMemberAt(member).userId);
  }
  DropMemberAtAddress(transport, destination);
}

// Returns 1 when the packet went out and 0 otherwise. Unlike SendSessionMessage it neither
// registers the message nor drops the member, so the caller decides what a failure means.
uint32_t SendToPeerChecked(uint32_t transport, uint32_t message, uint32_t destination) {
  const uint32_t socket = T(transport).socketRecord;
  if (socket != 0 && SendPacket(socket, message, destination) != 0) return 1;
  SessionEvent(event_colour::kDarkRed, "a resend could not be sent");
  return 0;
}

void SendToPeer(uint32_t transport, uint32_t message, uint32_t destination) {
  const uint32_t socket = T(transport).socketRecord;
  if (socket != 0 && SendPacket(socket, message, destination) != 0) return;
  SessionEvent(event_colour::kDarkRed, "an acknowledgement could not be sent");
}

// Takes the guest locations of two addresses, not the addresses themselves, and compares their
// four bytes as stored.
uint32_t SameAddress(uint32_t a, uint32_t b) { return std::memcmp(GuestToHost(a), GuestToHost(b), 4) == 0 ? 1 : 0; }

// Looks at the local member, then the second member, then the list, and returns the first match or
// 0.
uint32_t FindMemberByAddress(uint32_t transport, uint32_t address) {
  GuestStackFrame frame;
  // SameAddress reads from guest memory, so the address, which came by value, is first stored in a
  // guest stack frame.
  const uint32_t sought = frame.Allocate(4);
  Store<uint32_t>(sought, address);
  const auto at = [&](uint32_t member) {
    return SameAddress(sought, member + offsetof(SessionMember, sendAddress)) != 0;
  };
  if (at(LocalMemberOf(transport))) return LocalMemberOf(transport);
  if (at(SecondMemberOf(transport))) return SecondMemberOf(transport);
  for (uint32_t i = 0, n = MemberCount(transport); i < n; ++i) {
    if (at(MemberAt(transport, i))) return MemberAt(transport, i);
  }
  char text[16];
  SessionEventValue(event_colour::kDarkRed, "no member at %s", FormatInAddrTo(text, address));
  return 0;
}

// Only broadcasts the departure by user id; it does not change the member's record itself.
void DropMemberAtAddress(uint32_t transport, uint32_t address) {
  if (const uint32_t member = FindMemberByAddress(transport, address); member != 0) {
    BroadcastDeparture(transport, SessionMemberAt(member).userId);
    return;
  }
  char text[16];
  SessionEventValue(event_colour::kDarkRed, "no member to drop at %s", FormatInAddrTo(text, address));
}

}  // namespace game
