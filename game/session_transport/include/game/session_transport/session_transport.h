// The session transport: the one object through which the game takes part
// in an online session. The online manager creates it, drives it once per
// frame and deletes it; it owns the UDP socket record, the member records of
// the console session and the peer network with its peer table, session
// clock and voice list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/overlapped.h"
#include "game/session_transport/peer_network.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

// One member of the console session.
struct SessionMember {
  uint8_t networkAddress[36];
  be<uint16_t> name[16];      // wide, zero-terminated
  uint8_t unused44[4];
  be<uint64_t> userId;
  be<uint32_t> lastHeard;     // tick of the last heartbeat or join message
  be<uint32_t> heartbeatSequence;
  be<uint32_t> secureAddress;
  be<uint32_t> sendAddress;   // where messages for the member go
  be<uint32_t> privateFlag;
  uint8_t startConfirmed;
  uint8_t departed;
  uint8_t joinedRemotely;
  uint8_t unused67;
};
static_assert(offsetof(SessionMember, name) == 36);
static_assert(offsetof(SessionMember, userId) == 72);
static_assert(offsetof(SessionMember, sendAddress) == 92);
static_assert(offsetof(SessionMember, startConfirmed) == 100);
static_assert(sizeof(SessionMember) == 104);

struct SessionTransport {
  be<uint32_t> classTable;
  be<uint32_t> listener;       // the PeerListener sub-object's class table
  console::XOverlapped request;
  be<int32_t> sessionHandle;   // -1 none
  uint8_t sessionInformation[60];
  be<uint32_t> unused64;
  be<uint64_t> sessionNonce;
  be<uint32_t> hosting;        // 1 on the host
  be<uint32_t> heartbeatRoundTick;
  SessionMember localMember;
  SessionMember secondMember;  // on a client: the host
  be<uint32_t> membersBegin;
  be<uint32_t> membersEnd;
  be<uint32_t> membersCapacityEnd;
  be<uint32_t> unused154;
  be<uint32_t> publicSlotsOpen;
  be<uint32_t> privateSlotsOpen;
  be<uint32_t> publicSlotsFilled;
  be<uint32_t> privateSlotsFilled;
  be<int32_t> activeUser;
  be<uint32_t> searchResults;
  be<uint32_t> startTick;
  be<uint32_t> registrationResults;
  be<uint32_t> createState;
  be<uint32_t> createError;
  be<uint32_t> searchStatus;
  be<uint32_t> searchError;
  be<uint32_t> unused188;
  be<int32_t> gameType;        // session settings copied from the manager
  be<int32_t> gameMode;
  be<uint32_t> joinState;
  be<uint32_t> joinTick;
  be<uint32_t> stopWord;       // 0 while the transport runs
  be<uint32_t> deleteState;
  be<uint32_t> deleteError;
  be<uint32_t> startPhase;
  be<uint32_t> startStatus;
  be<int32_t> joinUserIndex;
  be<uint32_t> joinPrivateFlag;
  be<uint64_t> joinUserId;
  be<uint64_t> joinNonce;
  be<uint32_t> searchSize;
  be<uint32_t> registrationSize;
  be<uint32_t> socketRecord;
  be<uint32_t> onlineGlobals;
  be<uint32_t> reliableChannel;
  be<uint32_t> unused1DC;
  PeerNetwork peerNetwork;
  be<uint64_t> frameCounter;
  be<uint64_t> frequency;
  be<float> frameRemainder;
  uint8_t localJoined;
  uint8_t unusedA5D[3];
};
static_assert(offsetof(SessionTransport, request) == 8);
static_assert(offsetof(SessionTransport, sessionHandle) == 36);
static_assert(offsetof(SessionTransport, sessionInformation) == 40);
static_assert(offsetof(SessionTransport, hosting) == 112);
static_assert(offsetof(SessionTransport, localMember) + offsetof(SessionMember, userId) == 192);
static_assert(offsetof(SessionTransport, publicSlotsOpen) == 344);
static_assert(offsetof(SessionTransport, privateSlotsFilled) == 356);
static_assert(offsetof(SessionTransport, gameType) == 396);
static_assert(offsetof(SessionTransport, gameMode) == 400);
static_assert(offsetof(SessionTransport, stopWord) == 412);
static_assert(offsetof(SessionTransport, startPhase) == 424);
static_assert(offsetof(SessionTransport, startStatus) == 428);
static_assert(offsetof(SessionTransport, peerNetwork) == 480);
static_assert(offsetof(SessionTransport, frameCounter) == 2632);
static_assert(sizeof(SessionTransport) == 2656);

inline constexpr uint32_t kSessionTransportSize = sizeof(SessionTransport);
inline SessionTransport& SessionTransportAt(uint32_t transport) { return *GuestRef<SessionTransport>(transport); }
inline uint32_t PeerNetworkOf(uint32_t transport) { return transport + offsetof(SessionTransport, peerNetwork); }
inline uint32_t PeerTableOf(uint32_t transport) {
  return PeerNetworkOf(transport) + offsetof(PeerNetwork, table);
}
// Offsets the race code reads.
inline constexpr uint32_t kTransportHostingOffset = offsetof(SessionTransport, hosting);
inline constexpr uint32_t kTransportPeerTableOffset = offsetof(SessionTransport, peerNetwork) + offsetof(PeerNetwork, table);
inline constexpr uint32_t kTransportStartMarkOffset =
    kTransportPeerTableOffset + offsetof(PeerTable, block) + offsetof(SessionBlock, startMark);
// The session clock's shared time: 1 unit = 10 race-clock units.
inline constexpr uint32_t kTransportClockOffset =
    offsetof(SessionTransport, peerNetwork) + offsetof(PeerNetwork, clock) + offsetof(SessionClock, sharedTime);
static_assert(kTransportClockOffset == 2464);
static_assert(kTransportStartMarkOffset == 1412);

// Delete states.
inline constexpr uint32_t kDeleteNone = 0;
inline constexpr uint32_t kDeletePending = 1;
inline constexpr uint32_t kDeleteDone = 2;
inline constexpr uint32_t kDeleteFailedAtOnce = 3;
inline constexpr uint32_t kDeleteFailed = 4;

inline SessionMember& SessionMemberAt(uint32_t member) { return *GuestRef<SessionMember>(member); }
inline constexpr uint32_t kMemberNameUnits = 16;
// The listener sub-object (the transport's second word).
inline constexpr uint32_t kTransportListenerOffset = offsetof(SessionTransport, listener);

// Builds a closed transport (no socket open, no session handle) in the
// 2,656 bytes at `transport`; returns it. Its class table's first slot is
// DeleteSessionTransport.
uint32_t ConstructSessionTransport(uint32_t transport);
void DestroySessionTransport(uint32_t transport);
uint32_t DeleteSessionTransport(uint32_t transport, uint32_t flags);
// The base class's deleting destructor.
uint32_t DeleteTransportBase(uint32_t transport, uint32_t flags);
// The local member, the second member or the first list member with the
// user id; 0 when none has it (always for user id 0, an empty record's).
uint32_t FindMemberByXuid(uint32_t transport, uint64_t userId);
// The same by the narrow name (exact, within 16 characters).
uint32_t FindMemberByName(uint32_t transport, uint32_t name);
// The listener operation: on the host a peer that left is announced as
// departed.
void OnMemberNotification(uint32_t listener, uint32_t notification);
// The members of the member list, in order.
uint32_t MemberCount(uint32_t transport);
uint32_t MemberAt(uint32_t transport, uint32_t index);
// One frame while the stop word is 0; returns the stop word.
uint32_t StepSessionTransport(uint32_t transport);
// Opens the transport for a new session: the socket, the peer network, this
// console's identity and address; every per-session field cleared.
void OpenSessionTransport(uint32_t transport);
// Stop word and start phase 0, the heartbeat round from now; returns 0.
uint32_t ResetSessionPhase(uint32_t transport);
void ReadLocalUserIdentity(uint32_t transport);
// The console's network address into the local member: polled at most
// kMaxTitleAddressPolls times, then zero (logged).
void ReadTitleAddress(uint32_t transport);
inline constexpr uint32_t kMaxTitleAddressPolls = 1000;
// 1 when this console hosts the peer session and it ends with no remote
// peer left; 2 when this console is a client whose local peer has left; 0.
uint32_t PollSessionOutcome(uint32_t transport);
// Leaves and deletes the console session (or polls a pending delete).
void CloseSessionTransport(uint32_t transport);
// The delete state after completing a pending delete.
uint32_t PollSessionDelete(uint32_t transport);
// On the host, outside the start phases 2 to 5: start phase 2.
void RequestSessionStart(uint32_t transport);
uint32_t GetSessionStartStatus(uint32_t transport);
// Joins the session of a 60-byte session information record.
void JoinSessionByInfo(uint32_t transport, uint32_t info, uint32_t flag);
// While the game's diagnostic display flag is set: the transport's lines
// (host flag, session handle and slots, traffic, peer slots) on the debug
// screen (which draws nothing in this program); otherwise nothing.
void DrawTransportDiagnostics(uint32_t transport);

uint32_t SessionTransportClassTable();
void WriteSessionTransportClassTables();
void RegisterSessionTransportRoutines(rex::FunctionTableBuilder& builder);

// A data block of the transport layer for the online front-end screens
// (2,520 bytes, our data; no screen of ours reads it yet). Its static
// initialiser clears words 0 to 6 and 10, the 336 bytes from word 42 and
// the 2,016 bytes from word 126, and registers an empty exit routine.
inline constexpr uint32_t kTransportScreenBlockSize = 2520;
uint32_t TransportScreenBlock();
void TransportScreenBlockInitialiser();
inline constexpr int kTransportScreenBlockPosition = 224;

}  // namespace game
