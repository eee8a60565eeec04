/*
 * Builds the session's peer messages, sends them, and checks who sent an incoming one before it
 * may change the peer table, the clock or voice. Outgoing messages are laid out in a per-thread
 * scratch buffer or in the table's own buffer and go out through SendMessage, which handles both
 * single sends and broadcasts. Handlers take the network, the message and the source address, and
 * return 0 when they refuse a message; some return 1 for a message they deliberately ignore.
 * Refusals are counted and logged through RefusePeerMessage.
 */
#include "game/session_transport/peer_messages.h"

#include <spdlog/spdlog.h>
#include <cstring>

#include "game/game_flow/game_state.h"
#include "game/online/online_data.h"
#include "game/online/online_socket.h"
#include "game/online/voice_chat.h"
#include "game/online_manager/online_manager.h"
#include "game/session_transport/event_log.h"
#include "game/session_transport/messages.h"
#include "game/session_transport/peer_admission.h"
#include "game/session_transport/peer_network.h"
#include "game/session_transport/sender_log.h"
#include "game/session_transport/session_transport.h"
#include "game/support/log.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

using Refusal = PeerRefusal;

SenderLog<Refusal>& Refusals() {
  static SenderLog<Refusal> log;
  return log;
}
// Totals rise on every refusal, even when the log line is held back. ResetRefusedPeerMessages
// clears them together with the log's memory of past senders.
RefusedPeerMessages g_refused;

void Refuse(uint32_t source, Refusal why, uint8_t type) { RefusePeerMessage(source, why, type); }

PeerNetwork& N(uint32_t network) { return PeerNetworkAt(network); }
// Slot 0 is this console's own record, so its hostMark tells whether this console hosts.
// InitPeerTableAsHost sets it to 1 and InitPeerTableAsClient to 0.
bool IsHost(uint32_t network) { return N(network).table.records[0].hostMark != 0; }

// The host's send address as a client knows it (its second member).
bool FromHost(uint32_t network, uint32_t source) {
  // Without an owner there is no session to look in, and a source of 0 would match a host address
  // that is still unset, so both cases give false.
  const uint32_t owner = N(network).owner;
  return owner != 0 && source != 0 && uint32_t(SessionTransportAt(owner).secondMember.sendAddress) == source;
}

// A message buffer of the sender's own (the routines' stack buffers).
uint32_t ScratchMessage() {
  // One buffer per thread, allocated on first use and then reused. The next FreshMessage or
  // SendPerPeerMessage on the same thread overwrites it, so a message must be sent before another
  // is built.
  static thread_local uint32_t buffer = rex::memory::AllocateGuestData(kMaxMessageWireLength);
  return buffer;
}
uint32_t FreshMessage() {
  const uint32_t message = ScratchMessage();
  // Clearing the full wire length keeps bytes of the previous message out of fields the next
  // builder leaves unset.
  std::memset(GuestToHost(message), 0, kMaxMessageWireLength);
  InitMessageHeaderFill(message);
  return message;
}

// Whether a member may send the descriptor: on the host an admission
// request, or the descriptor of the record its user id holds under that
// record's key; on a client also a peer not known yet, under a key no
// record (this console's included) holds, the host's key only from the host.
bool SenderOwns(uint32_t network, const PeerDescriptor& d, uint32_t source) {
  const uint32_t table = PeerTableOfNetwork(network);
  const int32_t key = d.key;
  if (key < 0) return true;  // the merge admits it on the host and refuses it on a client
  if (const uint32_t record = FindPeerById(table, d.userId, 0); record != 0) {
    // For a user id already on record the key must be the recorded one, so a peer can't move to
    // another key by sending a new descriptor.
    return PeerRecordRef(record).descriptor.key == key;
  }
  if (IsHost(network) || FindPeerByKey(table, key, 1) != 0) return false;
  // Both comparisons must agree: the host's key and the host's address go together or not at all.
  // With hostKey 0, a new peer sending key 3 from its own address gives false == false and passes,
  // while key 0 from that address gives true == false and is refused.
  return (key == int32_t(N(network).table.block.hostKey)) == FromHost(network, source);
}

uint32_t CurrentOnlineManager() { return GuestRef<GameStateObject>(kGameStateObjectAddress)->onlineManager; }

}  // namespace

// The counter goes up before the log is asked whether this source and reason are new, so repeated
// bad messages stay countable without flooding the log. kTexts is indexed by the value of
// PeerRefusal: its texts must keep the enum's order, and a new reason needs both a text and a
// case.
void RefusePeerMessage(uint32_t source, PeerRefusal why, uint8_t type) {
  static const char* const kTexts[] = {"not from the session's host", "not from an admitted peer",
                                       "its descriptor is not that of a session member at its address",
                                       "not from the acknowledged message's destination",
                                       "its descriptor is not that of its sender's own record",
                                       "not from this console itself",
                                       "not from the console the join request went to, or not while joining",
                                       "the member list is full", "it names user id 0",
                                       "the host starts its session itself"};
  switch (why) {
    case Refusal::kNotFromHost: ++g_refused.notFromHost; break;
    case Refusal::kNotAdmitted: ++g_refused.notAdmitted; break;
    case Refusal::kNotAMember: ++g_refused.notAMember; break;
    case Refusal::kNotFromDestination: ++g_refused.notFromDestination; break;
    case Refusal::kNotItsRecord: ++g_refused.notItsRecord; break;
    case Refusal::kNotFromOwnConsole: ++g_refused.notFromOwnConsole; break;
    case Refusal::kNotFromJoinTarget: ++g_refused.notFromJoinTarget; break;
    case Refusal::kMemberListFull: ++g_refused.memberListFull; break;
    case Refusal::kNoUserId: ++g_refused.noUserId; break;
    case Refusal::kStartToHost: ++g_refused.startToHost; break;
  }
  if (!Refusals().First(source, why)) return;
  char address[16];
  FormatInAddrTo(address, source);
  if (auto* l = CoreLogger()) {
    l->warn("[session] refused a type-{} message from {}: {}", type, address, kTexts[uint32_t(why)]);
  }
}

RefusedPeerMessages RefusedPeerMessageCounts() { return g_refused; }
void ResetRefusedPeerMessages() {
  g_refused = {};
  Refusals().Clear();
}

// Returns 0 without sending if the network has no socket or the socket isn't open. A broadcast
// sends one packet to each active remote peer with a known address and returns 1 even if some
// packets fail; a single send reports its own packet's result.
uint32_t SendMessage(uint32_t network, uint32_t message, uint32_t address) {
  const uint32_t socket = N(network).socketRecord;
  if (socket == 0 || IsSocketOpen(socket) == 0) return 0;
  if (address == PeerBroadcastAddress) {
    for (int32_t s = 1; s < kPeerSlots; ++s) {
      const PeerRecord& r = N(network).table.records[s];
      if (r.active != 0 && r.address != 0) SendPacket(socket, message, r.address);
    }
    return 1;
  }
  return SendPacket(socket, message, address) == 1 ? 1 : 0;
}

void BuildSessionBlockMessage(uint32_t table, uint32_t message) {
  SetMessageSize(message, InitMessageHeader(message, kMessageTypeSessionBlock));
  // Just the first kSessionBlockWireSize bytes of the block travel, so fields meant for peers must
  // stay at its front.
  std::memcpy(GuestToHost(message + kMessageHeaderSize), &PeerTableAt(table).block, kSessionBlockWireSize);
}

void BuildDescriptorMessage(uint32_t descriptor, uint32_t message) {
  SetMessageSize(message, InitMessageHeader(message, kMessageTypePeerDescriptor));
  std::memcpy(GuestToHost(message + kMessageHeaderSize), GuestToHost(descriptor), kPeerDescriptorSize);
}

// Packs the block, this console's descriptor and those of the active peers without gaps into the
// table's own buffer, so the scratch message is untouched. The returned address holds this list
// until the next one is built.
uint32_t BuildPeerListMessage(uint32_t table) {
  PeerTable& t = PeerTableAt(table);
  const uint32_t message = table + offsetof(PeerTable, messageBuffer);
  std::memset(t.messageBuffer, 0, sizeof(t.messageBuffer));
  InitMessageHeader(message, kMessageTypePeerList);
  std::memcpy(t.messageBuffer + kMessageHeaderSize, &t.block, kSessionBlockWireSize);
  uint32_t at = kPeerListDescriptors;
  std::memcpy(t.messageBuffer + at, &t.records[0].descriptor, kPeerDescriptorSize);
  for (int32_t s = 1; s < kPeerSlots; ++s) {
    if (t.records[s].active == 0) continue;
    at += kPeerDescriptorSize;
    std::memcpy(t.messageBuffer + at, &t.records[s].descriptor, kPeerDescriptorSize);
  }
  // The size follows peerCount, which includes this console, while the loop goes by the active
  // marks, so the two must agree. With two active remote peers, peerCount is 3 and the size is 26
  // plus three descriptors.
  SetMessageSize(message, 26 + kPeerDescriptorSize * t.block.peerCount);
  return message;
}

uint32_t SendLocalDescriptor(uint32_t network, uint32_t address) {
  const uint32_t message = FreshMessage();
  // The address of record 0 is passed as a descriptor address, which requires the descriptor to be
  // the first member of PeerRecord.
  BuildDescriptorMessage(PeerRecordAt(PeerTableOfNetwork(network), 0), message);
  return SendMessage(network, message, address);
}

uint32_t SendSessionBlock(uint32_t network, uint32_t address) {
  const uint32_t message = FreshMessage();
  BuildSessionBlockMessage(PeerTableOfNetwork(network), message);
  return SendMessage(network, message, address);
}

uint32_t SendPeerList(uint32_t network, uint32_t address) {
  return SendMessage(network, BuildPeerListMessage(PeerTableOfNetwork(network)), address);
}

uint32_t SendTimeProbe(uint32_t network, uint32_t address) {
  const uint32_t message = FreshMessage();
  BuildClockRequest(ClockOfNetwork(network), message);
  return SendMessage(network, message, address);
}

// One message type serves both directions: the host answers a request from an admitted peer, using
// the request's payload for the reply, and a client applies a reply that comes from the host.
uint32_t HandleMessageType10(uint32_t network, uint32_t message, uint32_t source) {
  if (IsHost(network)) {
    if (FindPeerByAddress(PeerTableOfNetwork(network), source) == 0) {
      Refuse(source, Refusal::kNotAdmitted, kMessageTypeClockSync);
      return 0;
    }
    const uint32_t reply = FreshMessage();
    BuildClockReply(ClockOfNetwork(network), message + kMessageHeaderSize, reply);
    SendMessage(network, reply, source);
    return 1;
  }
  if (!FromHost(network, source)) {
    Refuse(source, Refusal::kNotFromHost, kMessageTypeClockSync);
    return 0;
  }
  return ApplyClockReply(ClockOfNetwork(network), message + kMessageHeaderSize);
}

uint32_t HandleMessageType11(uint32_t network, uint32_t message, uint32_t source) {
  if (!IsHost(network) && !FromHost(network, source)) {
    Refuse(source, Refusal::kNotFromHost, kMessageTypeSessionBlock);
    return 0;
  }
  return ApplySessionBlockMessage(PeerTableOfNetwork(network), message) == 1 ? 1 : 0;
}

uint32_t HandleMessageType12(uint32_t network, uint32_t message, uint32_t source) {
  const uint32_t table = PeerTableOfNetwork(network);
  // A client whose own key is still -1, as InitPeerTableAsClient leaves it, skips descriptors but
  // reports them as handled.
  if (!IsHost(network) && N(network).table.records[0].descriptor.key <= 0) return 1;
  const uint64_t userId = Load<uint64_t>(message + kMessageHeaderSize);
  const uint32_t owner = N(network).owner;
  // The user id must belong to a session member whose send address is the packet's source; this is
  // settled before the merge touches the table.
  const uint32_t member = owner != 0 ? FindMemberByXuid(owner, userId) : 0;
  if (member == 0 || uint32_t(SessionMemberAt(member).sendAddress) != source) {
    Refuse(source, Refusal::kNotAMember, kMessageTypePeerDescriptor);
    return 0;
  }
  if (!SenderOwns(network, *GuestRef<PeerDescriptor>(message + kMessageHeaderSize), source)) {
    Refuse(source, Refusal::kNotItsRecord, kMessageTypePeerDescriptor);
    return 0;
  }
  if (MergeDescriptorMessage(table, message, source) == 0) return 0;
  // The record is looked up after the merge, so the state tested is the merged one. This is how
  // the descriptor sent by LeavePeerSession ends in the peer's removal.
  if (const uint32_t r = FindPeerById(table, userId, 0); r != 0 && PeerRecordRef(r).descriptor.state == kPeerStateLeft) {
    RemovePeer(network, userId);
  }
  return 1;
}

uint32_t HandleMessageType13(uint32_t network, uint32_t message, uint32_t source) {
  if (IsHost(network)) return 1;
  if (!FromHost(network, source)) {
    Refuse(source, Refusal::kNotFromHost, kMessageTypePeerList);
    return 0;
  }
  const uint32_t table = PeerTableOfNetwork(network);
  // Read before the merge so that the step from incomplete to complete shows; the clock sync
  // restarts on that step and not with every later list.
  const uint32_t wasComplete = IsPeerListComplete(table);
  if (MergePeerListMessage(table, message, source) == 0) return 0;
  for (int32_t s = 1; s < kPeerSlots; ++s) {
    const PeerRecord& r = N(network).table.records[s];
    // Tested after the merge: an active peer left without a seenMark, or one in the left state, is
    // dropped.
    if (r.active != 0 && (r.seenMark == 0 || r.descriptor.state == kPeerStateLeft)) {
      RemovePeer(network, r.descriptor.userId);
    }
  }
  if (wasComplete == 0 && IsPeerListComplete(table) != 0) RestartClockSync(ClockOfNetwork(network));
  // An accepted list refills the countdown that UpdatePeerNetwork runs down. If lists stop coming
  // it falls below 0 and IsHostSilent returns 1.
  N(network).hostSilence = kHostSilenceCountdown;
  return 1;
}

// The speaker's user id comes from the record found by source address, not from the message, so a
// peer can't speak under another id. Voice from an unknown address is dropped without being
// counted as a refusal.
uint32_t HandleMessageType14(uint32_t network, uint32_t message, uint32_t source) {
  const uint32_t record = FindPeerByAddress(PeerTableOfNetwork(network), source);
  if (record == 0) return 0;
  return SubmitIncomingVoice(VoiceListOfNetwork(network), message + kMessageHeaderSize,
                             PeerRecordRef(record).descriptor.userId);
}

int32_t SendPlayerStates(uint32_t network, uint32_t message) {
  const uint32_t manager = CurrentOnlineManager();
  if (manager == 0) return 1;
  const float interval = SendBudget().sendInterval;
  int32_t result = 1;
  for (int32_t s = 1; s < kPeerSlots; ++s) {
    const PeerRecord& r = N(network).table.records[s];
    if (r.active == 0 || r.address == 0 || r.descriptor.state < 1 || r.descriptor.state > 15) continue;
    // Remote player states are numbered from 0 and peer slots from 1, so slot 1 uses state 0.
    const uint32_t state = RemoteNetState(manager, s - 1);
    if (state == 0) continue;
    PlayerNetState& net = PlayerNetStateAt(state);
    // Credit must exceed the interval, not just equal it. With an interval of 1, a credit of 2.5
    // sends and leaves 1.5, while a credit of 1 waits. The credit is spent even if the send then
    // fails.
    if (!(float(net.sendCredit) > interval)) continue;
    net.sendCredit = float(net.sendCredit) - interval;
    if (SendMessage(network, message, r.address) == 0) result = 0;
  }
  return result;
}

int32_t SendPerPeerMessage(uint32_t network, uint32_t message) {
  const uint32_t copy = ScratchMessage();
  std::memcpy(GuestToHost(copy), GuestToHost(message), kMaxMessageWireLength);
  int32_t result = 1;
  for (int32_t s = 1; s < kPeerSlots; ++s) {
    const PeerRecord& r = N(network).table.records[s];
    if (r.active == 0 || r.address == 0) continue;
    // Each peer gets the same message except for byte 9, which is taken from that peer's entry in
    // the source: slot 1 reads byte 11, slot 3 byte 13. Working on a copy leaves the caller's
    // message unchanged.
    Store<uint8_t>(copy + 9, Load<uint8_t>(message + 10 + uint32_t(s)));
    if (SendMessage(network, copy, r.address) == 0) result = 0;
  }
  return result;
}

}  // namespace game
