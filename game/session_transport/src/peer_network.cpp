/*
 * Runs this console's part in a session from construction to shutdown, keeping the peer table,
 * session clock and voice chat of one PeerNetwork in step. The network is constructed, then reset
 * with its socket and owner, then hosts or joins. It also registers itself as a listener on its
 * own table, so that added and departed peers become voice talkers or stop being them. Several
 * requests merely set a countdown or key that UpdatePeerNetwork acts on later.
 */
#include "game/session_transport/peer_network.h"

#include <array>

#include "console/timing.h"
#include "game/session_transport/peer_messages.h"
#include "game/support/class_table.h"
#include "game/support/data_area.h"

namespace game {

namespace {

constexpr uint32_t kNetworkClassTable = kSessionTransportDataBlock + 0x040;

// The position is the slot number: NotifyPeerListeners calls slot 0, so OnVoicePeerNotification
// must stay first.
constexpr std::array<ClassSlot, 2> kNetworkSlots = {MakeClassSlot<&OnVoicePeerNotification>(),
                                             MakeClassSlot<&IgnorePeerNotification>()};

constexpr uint32_t kRandomMultiplier = 1664525;
constexpr uint32_t kRandomIncrement = 1013904223;

PeerRecord& NetworkLocalPeer(uint32_t network) { return PeerNetworkAt(network).table.records[0]; }
bool NetworkIsHost(uint32_t network) { return NetworkLocalPeer(network).hostMark != 0; }

// A linear congruential generator that wraps at 32 bits and returns the upper 24, which a float
// holds exactly. From seed 0 the next seed is 1013904223 and the result 3960563.
uint32_t NextRandom(PeerNetwork& n) {
  n.seed = uint32_t(n.seed) * kRandomMultiplier + kRandomIncrement;
  return uint32_t(n.seed) >> 8;
}

// The parts of hosting and joining that both share, after the table reset.
void StartPeerSession(uint32_t network) {
  PeerNetwork& n = PeerNetworkAt(network);
  const uint32_t voice = VoiceListOfNetwork(network);
  StartVoiceChat(voice);
  n.hostSilence = kHostSilenceCountdown;
  n.closeReason = kCloseReasonNone;
  OpenNotificationListener(voice);
  StartVoiceChat(voice);
}

}  // namespace

uint32_t PeerNetworkClassTable() { return kNetworkClassTable; }

void ConstructPeerNetwork(uint32_t network) {
  PeerNetwork& n = PeerNetworkAt(network);
  n.listenerTable = kNetworkClassTable;
  n.seed = 0;
  ConstructPeerTable(PeerTableOfNetwork(network));
  ConstructSessionClock(ClockOfNetwork(network));
  InitVoiceChatState(VoiceListOfNetwork(network));
  // Must follow ConstructPeerTable, which empties the listener list and would drop a registration
  // made earlier.
  RegisterPeerListener(PeerTableOfNetwork(network), network);
  n.hostSilence = kHostSilenceCountdown;
  n.socketRecord = 0;
  n.owner = 0;
  n.closeReason = kCloseReasonNone;
}

void ResetPeerNetwork(uint32_t network, uint32_t socketRecord, uint32_t owner) {
  PeerNetwork& n = PeerNetworkAt(network);
  n.owner = owner;
  InitSessionClock(ClockOfNetwork(network));
  // Resets records and block but not the listener list, so the registration made at construction
  // stays in force.
  ResetPeerTableForOwner(PeerTableOfNetwork(network), owner);
  n.socketRecord = socketRecord;
  OpenNotificationListener(VoiceListOfNetwork(network));
  StartVoiceChat(VoiceListOfNetwork(network));
  n.hostSilence = kHostSilenceCountdown;
}

uint32_t HostPeerSession(uint32_t network, uint64_t userId, uint32_t name) {
  InitPeerTableAsHost(PeerTableOfNetwork(network), userId, name);
  ResetClockSync(ClockOfNetwork(network));
  StartPeerSession(network);
  return 1;
}

void JoinPeerSession(uint32_t network, uint64_t userId, uint32_t name, uint32_t hostAddress) {
  InitPeerTableAsClient(PeerTableOfNetwork(network), userId, name);
  InitSessionClock(ClockOfNetwork(network));
  StartPeerSession(network);
  PeerNetworkAt(network).seed = console::GetTickCount();
  // Sent last, once the table holds the new local record. Its key is still -1, which marks it as
  // an admission request to the host. The socket must already be set by ResetPeerNetwork, or
  // nothing is sent.
  SendLocalDescriptor(network, hostAddress);
}

void LeavePeerSession(uint32_t network, uint32_t reason) {
  PeerRecord& local = NetworkLocalPeer(network);
  // A second call does nothing, so the first close reason stands.
  if (local.descriptor.state == kPeerStateLeft) return;
  PeerNetworkAt(network).closeReason = reason;
  StopVoiceChat(VoiceListOfNetwork(network));
  // The state changes before the send because the broadcast descriptor is what tells the others
  // that this peer has left.
  local.descriptor.state = kPeerStateLeft;
  SendLocalDescriptor(network, PeerBroadcastAddress);
}

void ShutdownPeerNetwork(uint32_t network) {
  PeerNetwork& n = PeerNetworkAt(network);
  UnregisterPeerListener(PeerTableOfNetwork(network), network);
  ResetPeerTable(PeerTableOfNetwork(network));
  n.socketRecord = 0;
  n.owner = 0;
  n.closeReason = kCloseReasonNone;
  DestroyVoiceChatState(VoiceListOfNetwork(network));
  DestroyPeerTable(PeerTableOfNetwork(network));
}

// Kinds other than added and left are ignored. The notification carries its own copy of the
// record, so the user id doesn't depend on the table slot.
void OnVoicePeerNotification(uint32_t network, uint32_t notification) {
  const PeerNotification& n = *GuestRef<PeerNotification>(notification);
  if (n.kind == kPeerNotificationAdded) {
    AddRemoteTalker(VoiceListOfNetwork(network), n.peer.descriptor.userId);
  } else if (n.kind == kPeerNotificationLeft) {
    RemoveRemoteTalker(VoiceListOfNetwork(network), n.peer.descriptor.userId);
  }
}

void IgnorePeerNotification(uint32_t, uint32_t) {}

uint32_t IsPeerSessionEnding(uint32_t network) {
  const PeerTable& table = PeerNetworkAt(network).table;
  if (table.block.sessionState != kSessionStateEnding) return 0;
  // A client is ending as soon as the block says so; the host waits until peerCount is 1, meaning
  // it is alone.
  return !NetworkIsHost(network) || table.block.peerCount == 1 ? 1 : 0;
}

uint32_t IsLocalPeerOpen(uint32_t network) { return NetworkLocalPeer(network).descriptor.state != kPeerStateLeft ? 1 : 0; }

uint32_t IsHostSilent(uint32_t network) { return PeerNetworkAt(network).hostSilence < 0 ? 1 : 0; }

// A countdown of 0 falls below 0 in the next UpdatePeerTimeouts with time elapsed, which then
// sends the list if this console hosts.
void RequestPeerListBroadcast(uint32_t network) { PeerNetworkAt(network).table.block.listCountdown = 0; }

uint32_t RequestDescriptorBroadcast(uint32_t network) {
  NetworkLocalPeer(network).countdown = 0;
  return 1;
}

// Keys below 1 are refused because 0 is the host's own and -1 means none assigned. One kick runs
// at a time: kickKey stays set until UpdatePeerNetwork finds that the peer is gone.
uint32_t KickPeer(uint32_t network, int32_t key) {
  if (!NetworkIsHost(network) || key < 1) return 0;
  SessionBlock& block = PeerNetworkAt(network).table.block;
  if (FindPeerByKey(PeerTableOfNetwork(network), key, 0) == 0 || block.kickKey > 0) return 0;
  block.kickKey = key;
  return 1;
}

uint32_t HasPeerVoice(uint32_t network, uint64_t userId) {
  const uint32_t record = FindPeerById(PeerTableOfNetwork(network), userId, 1);
  if (record == 0) return 0;
  // Bit 0x80 is the headset flag UpdatePeerNetwork writes, and the low seven bits hold the order:
  // 0xFF has voice, 0x7F doesn't.
  return (PeerRecordRef(record).descriptor.orderByte & 0x80) != 0 ? 1 : 0;
}

uint32_t IsPeerVoiceActive(uint32_t network, uint64_t userId) {
  const uint32_t voice = VoiceListOfNetwork(network);
  if (userId == NetworkLocalPeer(network).descriptor.userId) return IsLocalPlayerTalking(voice);
  return IsRemotePlayerTalking(voice, userId);
}

void ReleasePeerList(uint32_t network) { StopVoiceChat(VoiceListOfNetwork(network)); }

void DrawPeerStartDelay(uint32_t network) {
  PeerNetwork& n = PeerNetworkAt(network);
  const uint32_t r = NextRandom(n);
  // The range grows with the number of peers, which spreads clients further apart in larger
  // sessions. A negative result is replaced by a second draw with the fallback scale.
  int32_t delay = TruncateToInt32(kStartDelayScale * float(r) * float(n.table.block.peerCount));
  if (delay < 0) delay = TruncateToInt32(kStartDelayFallbackScale * float(NextRandom(n)));
  // The added 1 lets a drawn delay of 0 still reach 0 on the first poll, where the clock sync
  // starts. A drawn delay of 4 starts it on the fifth poll.
  n.startDelay = delay + 1;
}

// The host is ready at once. A client returns 0 while the delay runs and on the poll that starts
// the clock sync; after that startDelay is negative, and it returns 1 once the clock's countdown
// is negative too.
uint32_t PollPeerStartDelay(uint32_t network) {
  if (NetworkIsHost(network)) return 1;
  PeerNetwork& n = PeerNetworkAt(network);
  const int32_t delay = n.startDelay - 1;
  n.startDelay = delay;
  if (delay == 0) {
    ResetClockSync(ClockOfNetwork(network));
    RestartClockSync(ClockOfNetwork(network));
    return 0;
  }
  if (delay < 0) return n.clock.countdown < 0 ? 1 : 0;
  return 0;
}

void WritePeerNetworkClassTable() { WriteClassTable(kNetworkClassTable, kNetworkSlots); }
void RegisterPeerNetworkRoutines(rex::FunctionTableBuilder& builder) { RegisterClassTable(builder, kNetworkSlots); }

}  // namespace game
