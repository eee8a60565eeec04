// The peer network: the session transport's part that keeps the consoles of
// a session in touch directly. It owns the peer table, the session clock
// and the voice list and knows the transport's socket record, through which
// every message leaves. It is itself a peer listener (the voice talkers
// follow the peers).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/online/voice_chat.h"
#include "game/session_transport/peer_table.h"
#include "game/session_transport/session_clock.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

struct PeerNetwork {
  be<uint32_t> listenerTable;  // the PeerListener class table
  be<uint32_t> seed;           // of the start delay's generator
  be<int32_t> startDelay;      // polls
  be<uint32_t> socketRecord;   // the transport's; 0 until opened
  PeerTable table;
  uint8_t unused1476[484];
  SessionClock clock;
  uint8_t voiceList[kVoiceChatStateSize];
  be<int32_t> hostSilence;     // clock units
  be<uint32_t> owner;          // the SessionTransport; 0 until opened
  be<uint32_t> closeReason;
  be<uint32_t> unused2148;
};
static_assert(offsetof(PeerNetwork, table) == 16);
static_assert(offsetof(PeerNetwork, table) + offsetof(PeerTable, block) == 916);
static_assert(offsetof(PeerNetwork, table) + offsetof(PeerTable, listeners) == 956);
static_assert(offsetof(PeerNetwork, clock) + offsetof(SessionClock, sharedTime) == 1984);
static_assert(offsetof(PeerNetwork, voiceList) == 2000);
static_assert(offsetof(PeerNetwork, closeReason) == 2144);
static_assert(sizeof(PeerNetwork) == 2152);

inline PeerNetwork& PeerNetworkAt(uint32_t network) { return *GuestRef<PeerNetwork>(network); }
inline uint32_t PeerTableOfNetwork(uint32_t network) { return network + offsetof(PeerNetwork, table); }
inline uint32_t ClockOfNetwork(uint32_t network) { return network + offsetof(PeerNetwork, clock); }
inline uint32_t VoiceListOfNetwork(uint32_t network) { return network + offsetof(PeerNetwork, voiceList); }

// The address that sends to every remote peer that has one (never a peer's).
inline constexpr uint32_t PeerBroadcastAddress = 0xFFFFFFFF;
inline constexpr int32_t kHostSilenceCountdown = 3000;

// Why the local console left the session.
inline constexpr uint32_t kCloseReasonNone = 0;
inline constexpr uint32_t kCloseReasonClosed = 1;
inline constexpr uint32_t kCloseReasonHostEnded = 2;
inline constexpr uint32_t kCloseReasonConflictLost = 3;
inline constexpr uint32_t kCloseReasonKicked = 4;
inline constexpr uint32_t kCloseReasonUnreachable = 5;

// The start delay's scale factors (polls per unit of the 24-bit draw).
inline constexpr float kStartDelayScale = 30.0f / 16777216.0f;
inline constexpr float kStartDelayFallbackScale = 60.0f / 16777216.0f;

void ConstructPeerNetwork(uint32_t network);
// Opening: the owner and socket record set, the clock and table reset.
void ResetPeerNetwork(uint32_t network, uint32_t socketRecord, uint32_t owner);
// Starts this console as the host of a peer session; returns 1.
uint32_t HostPeerSession(uint32_t network, uint64_t userId, uint32_t name);
// Starts this console as a client and asks the host for admission.
void JoinPeerSession(uint32_t network, uint64_t userId, uint32_t name, uint32_t hostAddress);
// Leaves the peer session (once): the local state 17, told to every peer.
void LeavePeerSession(uint32_t network, uint32_t reason);
void ShutdownPeerNetwork(uint32_t network);
// The listener operation: the voice talkers follow the peers.
void OnVoicePeerNotification(uint32_t network, uint32_t notification);
void IgnorePeerNotification(uint32_t network, uint32_t notification);

// On the host: the session state is 13 and only the host is counted; on a
// client: the session state is 13.
uint32_t IsPeerSessionEnding(uint32_t network);
// 1 unless the local peer record's state is 17.
uint32_t IsLocalPeerOpen(uint32_t network);
// 1 once no peer list came from the host for more than 3,000 units.
uint32_t IsHostSilent(uint32_t network);
void RequestPeerListBroadcast(uint32_t network);
uint32_t RequestDescriptorBroadcast(uint32_t network);
// On the host, for a remote key of 1 or more with no kick pending: 1.
uint32_t KickPeer(uint32_t network, int32_t key);
uint32_t HasPeerVoice(uint32_t network, uint64_t userId);
uint32_t IsPeerVoiceActive(uint32_t network, uint64_t userId);
// Stops the voice chat of the session's peers.
void ReleasePeerList(uint32_t network);
// A random start delay that grows with the peer count.
void DrawPeerStartDelay(uint32_t network);
// On the host 1 at once; on a client 1 once the delay ran out and the clock
// synchronisation it started has finished.
uint32_t PollPeerStartDelay(uint32_t network);

uint32_t PeerNetworkClassTable();
void WritePeerNetworkClassTable();
void RegisterPeerNetworkRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
