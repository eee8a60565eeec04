/*
 * Advances a session by one step. UpdatePeerNetwork ticks the clock, runs the countdowns down by
 * the elapsed time, broadcasts what has come due, settles conflicts between clients and sends
 * voice last. A negative countdown is off or expired, and one set to 0 comes due as soon as time
 * passes. The reasons for a client to leave end in LeavePeerSession, after which its later updates
 * return at once.
 */
#include "game/session_transport/peer_update.h"

#include "game/online/online_socket.h"
#include "game/online/voice_chat.h"
#include "game/online_manager/online_manager.h"
#include "game/session_transport/messages.h"
#include "game/session_transport/peer_admission.h"
#include "game/session_transport/peer_messages.h"
#include "game/session_transport/peer_network.h"
#include "game/session_transport/session_transport.h"
#include "game/game_flow/game_state.h"

namespace game {

namespace {

constexpr int32_t kBroadcastInterval = 900;
constexpr uint8_t kSessionStateHosting = 1;
constexpr uint8_t kVoiceBit = 0x80;

PeerNetwork& UpdateNetwork(uint32_t network) { return PeerNetworkAt(network); }
PeerRecord& UpdateLocal(uint32_t network) { return UpdateNetwork(network).table.records[0]; }
bool UpdateIsHost(uint32_t network) { return UpdateLocal(network).hostMark != 0; }

void SendManagerState() {
  if (const uint32_t manager = GuestRef<GameStateObject>(kGameStateObjectAddress)->onlineManager; manager != 0) {
    SendMessageToPeers(manager);
  }
}

}  // namespace

void SendTimeProbeIfDue(uint32_t network) {
  const uint32_t clock = ClockOfNetwork(network);
  TickSessionClock(clock);
  // The countdown steps on the host too, because it is evaluated before the host test; just a
  // client goes on to send a probe.
  if (StepSyncCountdown(clock) == 1 && !UpdateIsHost(network)) {
    if (const uint32_t host = FindHostPeer(PeerTableOfNetwork(network)); host != 0) {
      SendTimeProbe(network, PeerRecordRef(host).address);
    }
  }
}

// Drops remote peers whose time ran out, then sends at most one kind of broadcast per call. An
// elapsed time that brings a countdown to exactly 0 doesn't fire it yet.
void UpdatePeerTimeouts(uint32_t network, int32_t elapsed) {
  PeerTable& t = UpdateNetwork(network).table;
  for (int32_t s = 1; s < kPeerSlots; ++s) {
    PeerRecord& r = t.records[s];
    if (r.active == 0 || r.countdown < 0) continue;
    r.countdown = r.countdown - elapsed;
    if (r.countdown < 0) RemovePeer(network, r.descriptor.userId);
  }
  if (UpdateIsHost(network)) {
    t.block.listCountdown = t.block.listCountdown - elapsed;
    if (t.block.listCountdown < 0) {
      // The interval starts afresh and any overshoot is dropped: 100 left with 150 elapsed gives
      // -50, then 900.
      t.block.listCountdown = kBroadcastInterval;
      // The list already contains the session block and the host's descriptor, so separate sends
      // waiting for either are cancelled.
      if (t.block.blockCountdown >= 0) t.block.blockCountdown = -1;
      if (t.records[0].countdown >= 0) t.records[0].countdown = -1;
      if (t.block.sessionState == kSessionStateHosting) SendManagerState();
      SendPeerList(network, PeerBroadcastAddress);
      return;
    }
    if (t.block.blockCountdown >= 0) {
      t.block.blockCountdown = t.block.blockCountdown - elapsed;
      if (t.block.blockCountdown < 0) {
        if (t.block.sessionState == kSessionStateHosting) SendManagerState();
        SendSessionBlock(network, PeerBroadcastAddress);
        return;
      }
    }
    // The host sends its own descriptor on request only; once sent, its countdown stays negative
    // until RequestDescriptorBroadcast sets it to 0. A client rearms below and repeats.
    if (t.records[0].countdown < 0) return;
  }
  PeerRecord& local = t.records[0];
  local.countdown = local.countdown - elapsed;
  if (local.countdown < 0) {
    if (!UpdateIsHost(network)) local.countdown = kBroadcastInterval;
    SendLocalDescriptor(network, PeerBroadcastAddress);
  }
}

// Settles which of two clients stays when the session has no remote join for the other. With keys
// 2 and 5, console 2 records conflictKey 5 and announces it; console 5 leaves, either on reading
// its own key there or on finding the lower key 2 itself. Needs an owner for the member lookup and
// an assigned key.
void ResolvePeerConflicts(uint32_t network) {
  if (UpdateIsHost(network) || UpdateNetwork(network).owner == 0) return;
  PeerTable& t = UpdateNetwork(network).table;
  PeerRecord& local = t.records[0];
  const int32_t key = local.descriptor.key;
  if (key < 0) return;
  for (int32_t s = 1; s < kPeerSlots; ++s) {
    if (t.records[s].active != 0 && t.records[s].descriptor.conflictKey == key) {
      LeavePeerSession(network, kCloseReasonUnreachable);
      return;
    }
  }
  // The peer named in an earlier conflict has gone, so the claim is dropped and the search below
  // can run again.
  if (local.descriptor.conflictKey >= 1 &&
      FindPeerByKey(PeerTableOfNetwork(network), local.descriptor.conflictKey, 0) == 0) {
    local.descriptor.conflictKey = -1;
  }
  if (local.descriptor.conflictKey > 0) return;
  for (int32_t s = 1; s < kPeerSlots; ++s) {
    const PeerRecord& r = t.records[s];
    if (r.active == 0 || r.hostMark != 0) continue;
    const uint32_t member = FindMemberByXuid(UpdateNetwork(network).owner, r.descriptor.userId);
    if (member == 0 || SessionMemberAt(member).joinedRemotely != 0) continue;
    if (key < r.descriptor.key) {
      local.descriptor.conflictKey = r.descriptor.key;
      // Makes the descriptor carrying the conflict due at once. The timeouts have already run in
      // this update, so it goes out in the next one.
      local.countdown = 0;
    } else {
      LeavePeerSession(network, kCloseReasonConflictLost);
    }
    // One conflict is handled per call; others wait for later updates.
    return;
  }
}

void SendVoiceToPeers(uint32_t network) {
  const uint32_t voice = VoiceListOfNetwork(network);
  if (PollVoiceChat(voice) == 0) return;
  // A buffer separate from the scratch message, so voice and other messages don't overwrite each
  // other.
  static thread_local uint32_t message = rex::memory::AllocateGuestData(kMaxMessageWireLength);
  InitMessageHeaderFill(message);
  BuildMessageType14(voice, message);
  // A poll can succeed and still yield no voice data, and an empty message isn't sent.
  if (Load<uint16_t>(message + kVoiceCountOffset) == 0) return;
  for (int32_t s = 1; s < kPeerSlots; ++s) {
    const PeerRecord& r = UpdateNetwork(network).table.records[s];
    if (r.active == 0 || r.address == 0 || IsTalkerMuted(voice, r.descriptor.userId) != 0) continue;
    SendMessage(network, message, r.address);
  }
}

void UpdatePeerNetwork(uint32_t network, int32_t elapsed) {
  PeerNetwork& n = UpdateNetwork(network);
  PeerRecord& local = UpdateLocal(network);
  // A client that has left stops here. The host goes on, so its list and block still reach the
  // remaining peers.
  if (!UpdateIsHost(network) && local.descriptor.state == kPeerStateLeft) return;
  SendTimeProbeIfDue(network);
  UpdatePeerTimeouts(network, elapsed);
  if (n.socketRecord != 0) UpdateSocketRates(n.socketRecord);
  n.hostSilence = n.hostSilence - elapsed;
  ResolvePeerConflicts(network);
  const uint8_t voice = IsLocalHeadsetPresent(VoiceListOfNetwork(network)) != 0 ? kVoiceBit : 0;
  // Replaces the voice bit and keeps the order: 0x7F with a headset becomes 0xFF, and 0x85 without
  // one becomes 0x05.
  local.descriptor.orderByte = uint8_t((local.descriptor.orderByte & 0x7F) | voice);
  SessionBlock& b = n.table.block;
  if (UpdateIsHost(network)) {
    // The kick is over once no remote record holds the key. Clearing it frees KickPeer for another
    // request, and the block is sent at once so that clients see the change.
    if (b.kickKey >= 1 && FindPeerByKey(PeerTableOfNetwork(network), b.kickKey, 0) == 0) {
      b.kickKey = -1;
      SendSessionBlock(network, PeerBroadcastAddress);
    }
  } else {
    if (b.sessionState == kSessionStateEnding) {
      LeavePeerSession(network, kCloseReasonHostEnded);
      return;
    }
    if (b.kickKey >= 1 && b.kickKey == local.descriptor.key) {
      LeavePeerSession(network, kCloseReasonKicked);
      return;
    }
  }
  SendVoiceToPeers(network);
}

}  // namespace game
