// The console session's registration: the host's session creation and its
// poll, the join and leave calls for the local player and each remote
// member, and the recount of the four slot counts.
#include <cstring>

#include "console/online_services.h"
#include "console/overlapped.h"
#include "console/status.h"
#include "console/xuser.h"
#include "game/session_transport/event_log.h"
#include "game/session_transport/frame_step.h"
#include "game/session_transport/session_handlers.h"
#include "game/session_transport/session_transport.h"
#include "game/support/stack_frame.h"
#include "game/system_services/system_services.h"
#include "membership_internal.h"

namespace game {

namespace mb = membership;

namespace {

// The failure code of a local player that could not be joined.
constexpr uint32_t kJoinLocalFailed = 0x80004005;

// Gives the guest address of a transport field, for console calls that read or write the field in
// place.
uint32_t Offset(uint32_t transport, std::size_t field) { return transport + uint32_t(field); }

}  // namespace

// Starts the creation; PollHostSessionCreate finishes it. createState is 0 while waiting, 1 when
// created, 2 when the call was refused at once, 3 when it failed later and 4 when the local player
// could not join.
void CreateHostSession(uint32_t transport, uint32_t publicSlots, uint32_t privateSlots, uint32_t flags,
                       int32_t settingA, int32_t settingB) {
  SessionTransport& t = mb::T(transport);
  t.gameType = settingA;
  t.gameMode = settingB;
  t.publicSlotsOpen = publicSlots;
  // The host takes one private slot immediately: with 4 private slots, 3 are open and 1 is filled.
  // privateSlots must therefore be at least 1, or the subtraction wraps. The console call still
  // gets the full number.
  t.privateSlotsOpen = privateSlots - 1;
  t.publicSlotsFilled = 0;
  t.privateSlotsFilled = 1;  // the host's own private slot
  t.localMember.privateFlag = 1;
  t.createState = 0;
  t.createError = 0;
  t.sessionNonce = 0;
  std::memset(t.sessionInformation, 0, sizeof(t.sessionInformation));
  // Cleared before the call, since the poll reads the request's status to learn whether it is
  // still running.
  std::memset(&t.request, 0, sizeof(t.request));
  t.sessionHandle = -1;
  const uint32_t result = console::XSessionCreate(
      flags | console::kSessionHostFlag, uint32_t(int32_t(t.activeUser)), publicSlots, privateSlots,
      Offset(transport, offsetof(SessionTransport, sessionNonce)), mb::SessionIdOf(transport), mb::RequestOf(transport),
      Offset(transport, offsetof(SessionTransport, sessionHandle)));
  SessionEventValue(event_colour::kPurple, "creating the console session: flags %08X, user %d", flags,
                    int32_t(t.activeUser));
  SessionEventValue(event_colour::kMagenta, "slots: %u public, %u private", publicSlots, privateSlots);
  // Pending is the only result that leaves the creation running; any other is stored as the error
  // and ends it here.
  if (result != console::kErrorIoPending) {
    t.createError = result;
    t.createState = 2;
    SessionEventValue(event_colour::kDarkRed, "the console session could not be created: %08X", result);
  }
  t.hosting = 1;
  t.localMember.sendAddress = mb::kOwnConsoleSendAddress;
  std::memset(&t.secondMember, 0, sizeof(t.secondMember));
  t.localMember.heartbeatSequence = 0;
  // Empties the member list but keeps its storage.
  t.membersEnd = uint32_t(t.membersBegin);
  MeasureFrameTime(transport);
}

// Meant to be called repeatedly. Once createState is no longer 0 it is just returned, so the steps
// after completion run once.
uint32_t PollHostSessionCreate(uint32_t transport) {
  SessionTransport& t = mb::T(transport);
  if (t.createState != 0) return t.createState;
  if (t.request.status == console::kErrorIoPending) return 0;
  const uint32_t error = console::XGetOverlappedExtendedError(mb::RequestOf(transport));
  t.createError = error;
  // The extended error is an HRESULT, whose top bit marks failure, hence the signed test.
  if (int32_t(error) < 0) {
    t.createState = 3;
    SessionEventValue(event_colour::kDarkRed, "the console session create failed: %08X", error);
    TraceXnAddr(transport, mb::HostAddressOf(transport));
    return 3;
  }
  // The session exists now, but the host still has to join it as a player before the slots are
  // recounted and the peer session opens under the player's name.
  if (JoinLocalPlayer(transport, mb::LocalMemberOf(transport), uint32_t(int32_t(t.activeUser))) != 0) {
    RecountSessionSlots(transport);
    const int32_t user = QueryActiveUserSignin(kSystemServices);
    GuestStackFrame frame;
    // XUserGetName writes to guest memory, so the buffer comes from the guest stack. The last byte
    // is set to 0 afterwards, so the name ends within its 16 bytes whatever the call left there.
    const uint32_t name = frame.Allocate(16);
    std::memset(GuestToHost(name), 0, 16);
    console::XUserGetName(uint32_t(user), name, 16);
    Store<uint8_t>(name + 15, 0);
    HostPeerSession(PeerNetworkOf(transport), t.localMember.userId, name);
    SessionEvent(event_colour::kGreen, "the console session was created");
    t.createState = 1;
    TraceXnAddr(transport, mb::HostAddressOf(transport));
    DrainSessionSocket(transport);
  } else {
    t.createState = 4;
    t.createError = kJoinLocalFailed;
    SessionEvent(event_colour::kDarkRed, "the local player could not join the console session");
  }
  return t.createState;
}

namespace {
// The join call's line; true when it joined (a failure adds a red line).
bool Joined(uint32_t member, const char* how, uint32_t result) {
  char name[17];
  SessionEventValue(event_colour::kMagenta, "joining %s %s (private %u): %08X", mb::NameOf(member, name), how,
                    uint32_t(SessionMemberAt(member).privateFlag), result);
  if (result == 0) return true;
  SessionEventValue(event_colour::kDarkRed, "the %s join failed: %08X", how, result);
  return false;
}
}  // namespace

// The console call takes arrays of users and private flags. With a count of 1, two transport
// fields serve as one-element arrays in guest memory. Returns 1 when joined.
uint32_t JoinLocalPlayer(uint32_t transport, uint32_t member, uint32_t user) {
  SessionTransport& t = mb::T(transport);
  SessionMember& m = SessionMemberAt(member);
  t.joinUserIndex = int32_t(user);
  t.joinPrivateFlag = m.privateFlag;
  // Marks the member as not joined by the remote call, so LeaveRemoteMember will pass over it.
  m.joinedRemotely = 0;
  // The last argument, the overlapped block, is 0, so the call completes before it returns and the
  // result is final.
  const uint32_t result = console::XSessionJoinLocal(mb::HandleOf(transport), 1,
                                                     Offset(transport, offsetof(SessionTransport, joinUserIndex)),
                                                     Offset(transport, offsetof(SessionTransport, joinPrivateFlag)), 0);
  t.localJoined = Joined(member, "locally", result) ? 1 : 0;
  return t.localJoined;
}

uint32_t JoinRemoteMember(uint32_t transport, uint32_t member) {
  SessionTransport& t = mb::T(transport);
  SessionMember& m = SessionMemberAt(member);
  t.joinUserId = m.userId;
  t.joinPrivateFlag = m.privateFlag;
  // Stays 0 unless the join succeeds, so a failed join is not followed by a remote leave.
  m.joinedRemotely = 0;
  const uint32_t result = console::XSessionJoinRemote(mb::HandleOf(transport), 1,
                                                      Offset(transport, offsetof(SessionTransport, joinUserId)),
                                                      Offset(transport, offsetof(SessionTransport, joinPrivateFlag)), 0);
  m.joinedRemotely = Joined(member, "remotely", result) ? 1 : 0;
  return m.joinedRemotely;
}

void LeaveLocalPlayer(uint32_t transport, uint32_t member, int32_t user) {
  SessionTransport& t = mb::T(transport);
  // Nothing to undo if the local join did not succeed, or if the index is negative and names no
  // user.
  if (t.localJoined == 0 || user < 0) return;
  GuestStackFrame frame;
  const uint32_t users = frame.Allocate(4);
  Store<int32_t>(users, user);
  const uint32_t result = console::XSessionLeaveLocal(mb::HandleOf(transport), 1, users, 0);
  char name[17];
  SessionEventValue(event_colour::kWhite, "%s left the console session: %08X", mb::NameOf(member, name), result);
  if (result != 0) SessionEventValue(event_colour::kDarkRed, "the local leave failed: %08X", result);
  // Cleared even after a failed leave, so a second call does nothing.
  t.localJoined = 0;
}

void LeaveRemoteMember(uint32_t transport, uint32_t member) {
  SessionMember& m = SessionMemberAt(member);
  if (m.joinedRemotely == 0) return;
  GuestStackFrame frame;
  // Room for the one 8-byte user id in the array that the call expects.
  const uint32_t ids = frame.Allocate(8);
  Store<uint64_t>(ids, m.userId);
  const uint32_t result = console::XSessionLeaveRemote(mb::HandleOf(transport), 1, ids, 0);
  char name[17];
  SessionEventValue(event_colour::kRed, "%s was taken out of the console session: %08X", mb::NameOf(member, name),
                    result);
  if (result != 0) {
    SessionEventValue(event_colour::kDarkRed, "the remote leave failed: %08X", console::XGetOverlappedExtendedError(0));
  }
  // As with the local player, cleared whatever the result, so each successful join leads to at
  // most one leave.
  m.joinedRemotely = 0;
}

void LogSessionSlots(uint32_t transport, uint32_t colour) {
  const SessionTransport& t = mb::T(transport);
  SessionEventValue(colour, "slots: public %d of %d open, private %d of %d open", int32_t(t.publicSlotsFilled),
                    int32_t(t.publicSlotsOpen), int32_t(t.privateSlotsFilled), int32_t(t.privateSlotsOpen));
}

// Recomputes the filled and open counts from the actual members. The totals are taken first, from
// the old open and filled counts, and stay the same. With 6 public and 2 private slots, a host and
// three listed members, one of them private: 4 members, 2 private, so 2 public slots are filled
// and 4 open.
void RecountSessionSlots(uint32_t transport) {
  SessionTransport& t = mb::T(transport);
  LogSessionSlots(transport, event_colour::kPurple);
  const uint32_t totalPublic = t.publicSlotsOpen + t.publicSlotsFilled;
  const uint32_t totalPrivate = t.privateSlotsOpen + t.privateSlotsFilled;
  // The host itself, which is counted apart from the member list and always as private.
  uint32_t members = 1;
  uint32_t privateMembers = 1;
  if (t.hosting == 0) {
    members = 2;  // the local player and the host
    privateMembers = uint32_t(t.localMember.privateFlag) + 1;  // the host always counts as private
  }
  for (uint32_t i = 0, n = MemberCount(transport); i < n; ++i) {
    ++members;
    if (SessionMemberAt(MemberAt(transport, i)).privateFlag != 0) ++privateMembers;
  }
  // Private members beyond the private slots are counted as public: 2 of 4 members private with
  // only 1 private slot gives 1 private and 3 public filled.
  if (privateMembers > totalPrivate) privateMembers = totalPrivate;
  t.privateSlotsFilled = privateMembers;
  t.privateSlotsOpen = totalPrivate - privateMembers;
  t.publicSlotsFilled = members - privateMembers;
  t.publicSlotsOpen = totalPublic - (members - privateMembers);
  LogSessionSlots(transport, event_colour::kMagenta);
}

void TraceXnAddr(uint32_t, uint32_t) {
  // The debug trace prints nothing in this program.
}

}  // namespace game
