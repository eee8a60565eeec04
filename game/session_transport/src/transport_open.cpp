/*
 * Opens a session transport for use and closes it again, including the asynchronous delete of the
 * console session. Opening resets the state of an earlier session, then reads the local user's
 * identity and network address. Closing leaves the peer session on a client, withdraws the members
 * and starts the delete, whose progress is kept in deleteState and in the request block inside the
 * transport. The caller polls until the state is no longer pending; the session handle is closed
 * at that point, whether the delete worked or not.
 */
#include <spdlog/spdlog.h>
#include <cstring>

#include "console/handles.h"
#include "console/heap.h"
#include "console/network.h"
#include "console/online_services.h"
#include "console/overlapped.h"
#include "console/status.h"
#include "console/text_conversion.h"
#include "console/timing.h"
#include "console/xuser.h"
#include "game/online/online_socket.h"
#include "game/session_transport/event_log.h"
#include "game/session_transport/reliable_channel.h"
#include "game/session_transport/session_handlers.h"
#include "game/session_transport/session_transport.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "game/system_services/system_services.h"

namespace game {

namespace {

// Bytes, terminator included: a user name has at most 15 characters.
constexpr uint32_t kNameBufferSize = 16;
constexpr uint32_t kNetworkAddressSize = 36;

SessionTransport& OpenedT(uint32_t transport) { return SessionTransportAt(transport); }
uint32_t RequestOf(uint32_t transport) { return transport + offsetof(SessionTransport, request); }

// Empties the list but keeps its storage; begin and capacity stay, so the buffer still belongs to
// the transport.
void ClearMemberList(SessionTransport& t) { t.membersEnd = uint32_t(t.membersBegin); }

// Ends the session handle: the member list, the request and the second
// member go with it.
void ReleaseSessionHandle(SessionTransport& t) {
  ClearMemberList(t);
  // The request may be cleared only once no delete is using it; PollSessionDelete returns earlier
  // while the status is still pending.
  std::memset(&t.request, 0, sizeof(t.request));
  std::memset(&t.secondMember, 0, sizeof(t.secondMember));
  console::CloseHandle(uint32_t(int32_t(t.sessionHandle)));
  t.sessionHandle = -1;
}

// Slot 0 of the peer table is this console.
const PeerRecord& LocalPeer(uint32_t transport) { return OpenedT(transport).peerNetwork.table.records[0]; }

}  // namespace

void OpenSessionTransport(uint32_t transport) {
  SessionTransport& t = OpenedT(transport);
  // The socket is opened first because the peer network is then reset with its record.
  OpenOnlineSocket(t.socketRecord);
  ResetPeerNetwork(PeerNetworkOf(transport), t.socketRecord, transport);
  // A buffer of an earlier session is released, not dropped.
  console::free(t.searchResults);
  t.searchResults = 0;
  t.hosting = 0;
  t.localJoined = 0;
  if (t.sessionHandle != -1) {
    console::CloseHandle(uint32_t(int32_t(t.sessionHandle)));
    t.sessionHandle = -1;
  }
  console::free(t.registrationResults);
  t.registrationResults = 0;
  t.startStatus = 0;
  // Without this, a state left from the last session, such as pending, would make
  // CloseSessionTransport poll instead of starting a delete.
  t.deleteState = kDeleteNone;
  std::memset(&t.localMember, 0, sizeof(t.localMember));
  std::memset(&t.secondMember, 0, sizeof(t.secondMember));
  std::memset(t.sessionInformation, 0, sizeof(t.sessionInformation));
  // All bits set reads as -1, which the status line shows in grey until real counts are stored.
  t.publicSlotsOpen = 0xFFFFFFFF;
  t.privateSlotsOpen = 0xFFFFFFFF;
  t.publicSlotsFilled = 0xFFFFFFFF;
  t.privateSlotsFilled = 0xFFFFFFFF;
  // Has to come before ReadLocalUserIdentity, which asks for the id and name of activeUser.
  t.activeUser = QueryActiveUserSignin(kSystemServices);
  ReadLocalUserIdentity(transport);
  ReadTitleAddress(transport);
  t.localMember.heartbeatSequence = 0;
  t.localMember.departed = 0;
  // The owner is the user id, so this has to follow the identity read above.
  if (t.reliableChannel != 0) SetReliableChannelOwner(t.reliableChannel, t.localMember.userId);
  t.frameCounter = 0;
  t.frameRemainder = 0.0f;
  t.frequency = console::QueryPerformanceFrequency();
  SessionEvent(event_colour::kGrey, "session transport opened");
}

// The result is the stop word just stored, so it is 0.
uint32_t ResetSessionPhase(uint32_t transport) {
  SessionTransport& t = OpenedT(transport);
  t.stopWord = 0;
  t.startPhase = 0;
  t.heartbeatRoundTick = console::GetTickCount();
  return t.stopWord;
}

void ReadLocalUserIdentity(uint32_t transport) {
  SessionTransport& t = OpenedT(transport);
  const uint32_t user = uint32_t(int32_t(t.activeUser));
  const uint32_t idResult =
      console::XUserGetXUID(user, transport + offsetof(SessionTransport, localMember) + offsetof(SessionMember, userId));
  GuestStackFrame frame;
  const uint32_t buffer = frame.Allocate(kNameBufferSize);
  // Zeroed so that the buffer starts as an empty string if the call below writes nothing.
  std::memset(GuestToHost(buffer), 0, kNameBufferSize);
  const uint32_t nameResult = console::XUserGetName(user, buffer, kNameBufferSize);
  // The conversion is given length -1 and reads up to a terminator, so one is forced into the last
  // byte.
  Store<uint8_t>(buffer + kNameBufferSize - 1, 0);
  console::MultiByteToWideChar(0, 0, buffer, -1,
                               transport + offsetof(SessionTransport, localMember) + offsetof(SessionMember, name),
                               int32_t(kMemberNameUnits));
  // Failures are logged and not returned; opening goes on with whatever the record holds.
  if (idResult != 0) SessionEventValue(event_colour::kDarkRed, "the user id could not be read (%08X)", idResult);
  if (nameResult != 0) SessionEventValue(event_colour::kDarkRed, "the user name could not be read (%08X)", nameResult);
}

void ReadTitleAddress(uint32_t transport) {
  GuestStackFrame frame;
  const uint32_t buffer = frame.Allocate(kNetworkAddressSize);
  std::memset(GuestToHost(buffer), 0, kNetworkAddressSize);
  uint32_t polls = 0;
  // A result of 0 means the address is still pending. The loop asks again without waiting, so the
  // poll limit is what ends it if no address ever arrives.
  while (console::XNetGetTitleXnAddr(buffer) == 0) {
    if (++polls == kMaxTitleAddressPolls) {
      // Clears anything the pending calls may have left, so that the member gets address 0 and not
      // part of one.
      std::memset(GuestToHost(buffer), 0, kNetworkAddressSize);
      SessionEvent(event_colour::kDarkRed, "the console's network address is not known");
      if (auto* l = CoreLogger()) {
        l->warn("[session] the console's network address stayed pending after {} polls: address 0", polls);
      }
      break;
    }
  }
  std::memcpy(OpenedT(transport).localMember.networkAddress, GuestToHost(buffer), kNetworkAddressSize);
}

// Gives 0 while the session goes on, 1 on the host when the peer session is ending, and 2 on a
// client whose own peer is no longer open. The role comes from the peer table's host mark, not
// from the hosting field.
uint32_t PollSessionOutcome(uint32_t transport) {
  const uint32_t network = PeerNetworkOf(transport);
  const bool host = LocalPeer(transport).hostMark != 0;
  if (host && IsPeerSessionEnding(network) == 1) {
    SessionEvent(event_colour::kYellow, "the peer session ended: every peer has gone");
    return 1;
  }
  if (!host && IsLocalPeerOpen(network) == 0) {
    SessionEvent(event_colour::kYellow, "this console has left the peer session");
    return 2;
  }
  return 0;
}

void CloseSessionTransport(uint32_t transport) {
  SessionTransport& t = OpenedT(transport);
  // A repeated call during a delete only polls, so the delete is not issued twice and the members
  // are not withdrawn again.
  if (t.deleteState == kDeletePending) {
    PollSessionDelete(transport);
    return;
  }
  if (t.hosting == 0) {
    LeavePeerSession(PeerNetworkOf(transport), kCloseReasonClosed);
    SessionEvent(event_colour::kWhite, "left the peer session");
  }
  if (t.sessionHandle == -1) {
    t.deleteState = kDeleteDone;
    SessionEvent(event_colour::kDarkRed, "no console session to delete");
  } else {
    // Members are withdrawn while the session still exists: the list first, then on a client the
    // host in the second member record, then the local player.
    for (uint32_t i = 0, n = MemberCount(transport); i < n; ++i) LeaveRemoteMember(transport, MemberAt(transport, i));
    ClearMemberList(t);
    if (t.hosting == 0) LeaveRemoteMember(transport, transport + offsetof(SessionTransport, secondMember));
    LeaveLocalPlayer(transport, transport + offsetof(SessionTransport, localMember), t.activeUser);
    // The block serves as the overlapped structure of the delete, so it must not carry the status
    // of an earlier request.
    std::memset(&t.request, 0, sizeof(t.request));
    const uint32_t result = console::XSessionDelete(uint32_t(int32_t(t.sessionHandle)), RequestOf(transport));
    t.deleteState = kDeletePending;
    if (result != console::kErrorIoPending) {
      t.deleteState = kDeleteFailedAtOnce;
      t.deleteError = result;
      SessionEventValue(event_colour::kDarkRed, "the console session delete could not start: %08X", result);
      // The state is no longer pending here, so this call goes straight to closing the handle and
      // keeps kDeleteFailedAtOnce as the result.
      PollSessionDelete(transport);
    }
  }
  t.startStatus = 0;
}

// Once the handle is -1 and nothing is pending, further calls change nothing and repeat the final
// state.
uint32_t PollSessionDelete(uint32_t transport) {
  SessionTransport& t = OpenedT(transport);
  if (t.deleteState == kDeletePending) {
    if (t.request.status == console::kErrorIoPending) return kDeletePending;
    const uint32_t error = console::XGetOverlappedExtendedError(RequestOf(transport));
    // The top bit marks a failure, so 0x80004005 is negative as a signed value while 0 counts as
    // success.
    if (int32_t(error) < 0) {
      t.deleteError = error;
      SessionEventValue(event_colour::kDarkRed, "the console session delete failed: %08X", error);
      t.deleteState = kDeleteFailed;
    } else {
      SessionEvent(event_colour::kPurple, "the console session was deleted");
      t.deleteState = kDeleteDone;
    }
    // Runs after a failed delete too; otherwise the handle would stay open.
    ReleaseSessionHandle(t);
  } else if (t.sessionHandle != -1) {
    SessionEvent(event_colour::kPurple, "the console session handle was closed");
    ReleaseSessionHandle(t);
  }
  return t.deleteState;
}

}  // namespace game
