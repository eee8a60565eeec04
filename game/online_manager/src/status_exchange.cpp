// The player record exchange: the local status into the session transport's
// records (the session status record on the host, the local peer record on
// every console) and the peer events that fill the player records.
#include <algorithm>
#include <cstring>

#include <spdlog/spdlog.h>

#include "console/timing.h"
#include "game/online/online_data.h"
#include "game/online_manager/online_manager.h"
#include "game/online_manager/online_manager_object.h"
#include "game/online_manager/online_sessions.h"
#include "game/session_transport/peer_network.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "manager_records.h"
#include "publishing.h"

namespace game {

namespace {

// The time property is published at most once in this many FILETIME units (60 s).
constexpr uint64_t kSessionTimeInterval = 600'000'000;
// The kind is the first 32-bit word of a peer event; the second word is the key of the peer it
// concerns.
constexpr int32_t kPeerKindJoined = 0;
constexpr int32_t kPeerKindLeft = 1;
constexpr int32_t kPeerKindStateChanged = 2;

uint32_t g_dropped_events = 0;
// Limits the warning to the first dropped event, while the counter goes on counting.
OnceFlag g_dropped_events_logged;

// The session status code of a sub-state.
uint8_t StatusCodeOfSubState(int32_t subState) {
  // Sub-states 1 to 5 are their own codes, but 6 and 7 become 12 and 13, because codes 6 to 11
  // carry race steps 1 to 6 (see PublishSettings).
  if (subState >= 1 && subState <= 5) return uint8_t(subState);
  if (subState == 6) return 12;
  if (subState == 7) return 13;
  return 0;
}

// The peer state code of a player state (7, racing, as 7).
uint8_t PeerCodeOfState(int32_t state) {
  if (state >= 1 && state <= 7) return uint8_t(state);
  if (state == kPlayerStateFinished) return 16;
  if (state == kPlayerStateEnding) return kPeerStateLeft;
  return 0;
}

// The peer state code of a race phase 1 .. 9 (0 for any other phase).
uint8_t PeerCodeOfPhase(uint32_t phase) {
  // Phases 1 to 8 become codes 8 to 15, directly above the racing code 7: phase 3 gives 10.
  if (phase >= 1 && phase <= 8) return uint8_t(phase + 7);
  return phase == 9 ? 18 : 0;
}

// The status record's settings (on the host): each that differs is stored
// and published; returns the change bits.
uint32_t PublishSettings(OnlineManager& m, SessionBlock& b) {
  uint32_t changes = 0;
  if (m.sessionProperty12 != m.publishedProperty12) {
    PublishProperty(kPropertySession12, &m.sessionProperty12);
    changes |= 1;
  }
  // byte6 packs three two-bit settings: context12 in bits 4 and 5, context13 in bits 2 and 3,
  // context14 in bits 0 and 1. Each must stay within 0 to 3, or it would never compare equal and
  // would spill into its neighbours. With byte6 at 0x1B (1, 2, 3), a context12 of 2 gives 0x20 +
  // 0x0B = 0x2B.
  if (int32_t(b.byte6 >> 4 & 3) != m.context12) {
    b.byte6 = uint8_t((m.context12 << 4) + (b.byte6 & 0x0F));
    PublishContext(12, m.context12);
    changes |= 2;
  }
  if (int32_t(b.byte6 >> 2 & 3) != m.context13) {
    b.byte6 = uint8_t((b.byte6 & 0x33) + (m.context13 << 2));
    PublishContext(13, m.context13);
    changes |= 4;
  }
  // byte7 holds context9 in its upper five bits (0 to 31) and context10 in its lower three (0 to
  // 7): 5 and 2 are stored as 5 * 8 + 2 = 42.
  if (int32_t(b.byte7 >> 3) != m.context9) {
    b.byte7 = uint8_t((b.byte7 & 0x07) + (m.context9 << 3));
    PublishContext(9, m.context9);
    changes |= 8;
  }
  // This setting is not compared with a field of the status record, so the last published value is
  // the reference.
  if (m.context18 != m.publishedContext18) {
    PublishContext(18, m.context18);
    changes |= 16;
  }
  if (int32_t(b.byte7 & 7) != m.context10) {
    b.byte7 = uint8_t((b.byte7 & 0xF8) + m.context10);
    PublishContext(10, m.context10);
    changes |= 32;
  }
  if (m.context17 != m.publishedContext17) {
    PublishContext(17, m.context17);
    changes |= 64;
  }
  if (int32_t(b.byte8) != m.context2) {
    b.byte8 = uint8_t(m.context2);
    PublishContext(2, m.context2);
    changes |= 128;
  }
  if (int32_t(b.byte6 & 3) != m.context14) {
    b.byte6 = uint8_t((b.byte6 & 0x3C) + m.context14);
    PublishContext(14, m.context14);
    changes |= 256;
  }
  const uint8_t code = b.sessionState;
  // Reads the race step back from the session code: code 8 is step 3, and a code outside 6 to 11
  // is step 0. A local step outside 1 to 6 leaves the code alone, so the sub-state code written by
  // PublishLocalStatusBase stays.
  m.publishedRaceStep = code >= 6 && code <= 11 ? code - 5 : 0;
  if (m.raceStep != m.publishedRaceStep && m.raceStep >= 1 && m.raceStep <= 6) {
    b.sessionState = uint8_t(m.raceStep + 5);
    changes |= 512;
  }
  return changes;
}

// The local net state into the local peer record; returns the change bits.
uint32_t PublishNetState(OnlineManager& m, PeerDescriptor& d) {
  const PlayerNetState& n = m.localNetState;
  uint32_t changes = 0;
  // A phase without a code leaves the state that PublishLocalStatusBase has just set.
  if (const uint8_t code = PeerCodeOfPhase(n.phase); code != 0 && d.state != code) {
    d.state = code;
    changes += 1;
  }
  // The result shares its word with the profile byte in the top 8 bits, which is kept. The value
  // is not masked, so it must fit in 24 bits.
  if (const uint32_t w = (uint32_t(d.regionResult) & 0xFF000000) | uint32_t(int32_t(n.resultValue));
      w != d.regionResult) {
    d.regionResult = w;
    changes += 2;
  }
  if (const uint32_t w = PackRaceWord24(m.base.gameType, n); w != uint32_t(int32_t(d.raceWord24))) {
    d.raceWord24 = int32_t(w);
    changes += 4;
  }
  if (const uint8_t v = uint8_t(uint32_t(n.raceByte)); v != d.raceByte) {
    d.raceByte = v;
    changes += 8;
  }
  // An echo of -1 means there is none, and the byte stays as it is. Otherwise bit 7 is preserved
  // and the echo goes into the bits below it.
  if (n.orderEcho != -1) {
    const uint8_t v = uint8_t((d.orderByte & 0x80) | uint8_t(int32_t(n.orderEcho)));
    if (v != d.orderByte) {
      d.orderByte = v;
      changes += 16;
    }
  }
  // raceWordE goes into the top byte and raceWordD into the low 24 bits: 2 and 0x123456 give
  // 0x02123456.
  if (const uint32_t w = uint32_t(int32_t(n.raceWordE)) << 24 | (uint32_t(n.raceWordD) & 0x00FFFFFF);
      w != uint32_t(int32_t(d.raceWord16))) {
    d.raceWord16 = int32_t(w);
    changes += 32;
  }
  return changes;
}

// The remote slot (0 .. 13) of the peer the event names, or -1.
int32_t EventSlot(const OnlineManager& m, int32_t kind, int32_t key) {
  const uint32_t table = PeerTableOf(m.base.transport);
  const uint32_t record = FindPeerByKey(table, key, 0);
  if (record == 0) {
    ++g_dropped_events;
    if (g_dropped_events_logged.First()) {
      if (auto* log = CoreLogger()) {
        log->warn("[online] a peer event (kind {}) names peer {}, which is in no remote slot: dropped", kind, key);
      }
    }
    return -1;
  }
  // Record 0 of the table is the local peer, so remote slots count from record 1: record 3 is slot
  // 2.
  return int32_t((record - PeerRecordAt(table, 1)) / sizeof(PeerRecord));
}

void PostPlayerEvent(uint32_t manager, int32_t code, const char* name) {
  GuestStackFrame frame;
  const uint32_t event = frame.Allocate(sizeof(OnlineEvent));
  OnlineEvent& e = *GuestRef<OnlineEvent>(event);
  e.code = code;
  CopyPeerName(e.name, name);
  PushOnlineEvent(manager + offsetof(OnlineManagerBase, events), event);
}

}  // namespace

// Compares the local status with the transport's records and writes just the differences, so an
// unchanged status requests no broadcast. The host also maintains the session record. The result
// is 0 on every path and does not tell whether anything was sent.
int32_t PublishLocalStatusBase(uint32_t manager) {
  OnlineManager& m = OnlineManagerAt(manager);
  OnlineManagerBase& b = m.base;
  if (b.transport == 0) return 0;
  DrawTransportDiagnostics(b.transport);
  if (b.state == 0 || b.subState == 0) return 0;
  const uint32_t network = PeerNetworkOf(b.transport);
  if (Hosting(m)) {
    SessionBlock& s = StatusRecord(m);
    uint32_t changes = 0;
    if (b.sessionProperty2F != int32_t(s.sessionProperty2F)) {
      s.sessionProperty2F = uint8_t(int32_t(b.sessionProperty2F));
      PublishProperty(kPropertySession2F, &b.sessionProperty2F);
      changes |= 1;
    }
    b.statusSubState = SubStateOfStatusCode(s.sessionState);
    // Decoded sub-states are compared, not codes, so a race step code is replaced only when it
    // decodes to a different sub-state.
    if (b.subState != b.statusSubState) {
      s.sessionState = StatusCodeOfSubState(b.subState);
      changes |= 2;
    }
    if (b.subState == 1 && s.startMark != kNoStartMark) {
      s.startMark = kNoStartMark;
      changes |= 4;
    }
    if (changes != 0) RequestPeerListBroadcast(network);
    GuestStackFrame frame;
    const uint32_t now_at = frame.Allocate(8);
    console::GetSystemTimeAsFileTime(now_at);
    const uint64_t now = Load<uint64_t>(now_at);
    // The first test keeps the unsigned subtraction from wrapping when the clock is behind the
    // stored time. The stamp moves only on publication, so without a signed-in user the test is
    // simply repeated on the next call.
    if (now > uint64_t(b.timeStamp) && now - uint64_t(b.timeStamp) > kSessionTimeInterval && SignedInUser() >= 0) {
      b.timeStamp = now;
      PublishProperty(kPropertySessionTime, &b.timeStamp);
    }
  }
  PeerRecord& peer = LocalPeer(m);
  PeerDescriptor& d = peer.descriptor;
  PlayerRecord& local = b.localPlayer;
  uint32_t changes = 0;
  // On a client, a local record already marked as left ends the local player. This must come
  // before the comparison below, which would otherwise overwrite the mark with the old player
  // state's code.
  if (!Hosting(m) && d.state == kPeerStateLeft && local.state != kPlayerStateEnding) local.state = kPlayerStateEnding;
  if (local.state == kPlayerStateRacing) {
    // Codes 7 to 15 all count as racing and are kept, since PublishNetState refines 7 into a phase
    // code. A 10 stays, while a 4 or a 16 becomes 7.
    if (d.state < 7 || d.state > 15) {
      d.state = 7;
      changes += 1;
    }
  } else if (const uint8_t code = PeerCodeOfState(local.state); d.state != code) {
    d.state = code;
    changes += 1;
  }
  // A driver adds 0 to the flag bits and any other role adds its index plus 1, so index 0 remains
  // distinct from a driver.
  const uint8_t flags = uint8_t(PeerFlagsOf(local) + (local.role == kPlayerRoleDriver ? 0 : local.roleIndex + 1));
  if (d.flags != flags) {
    d.flags = flags;
    changes += 2;
  }
  // Replaces the top byte alone; the low 24 bits belong to the result value written by
  // PublishNetState.
  const uint32_t region = (uint32_t(d.regionResult) & 0x00FFFFFF) | (uint32_t(local.profileByte) & 0xFF) << 24;
  if (d.regionResult != region) {
    d.regionResult = region;
    changes += 4;
  }
  if (changes != 0) RequestDescriptorBroadcast(network);
  return 0;
}

int32_t PublishLocalStatus(uint32_t manager) {
  // The base part goes first because it sets the general player state, which the race phase then
  // refines. Its conditions are tested again here, as its result does not reveal an early return.
  PublishLocalStatusBase(manager);
  OnlineManager& m = OnlineManagerAt(manager);
  if (m.base.transport == 0 || m.base.state == 0 || m.base.subState == 0 || m.base.subState == 7) return 0;
  const uint32_t network = PeerNetworkOf(m.base.transport);
  if (Hosting(m) && PublishSettings(m, StatusRecord(m)) != 0) RequestPeerListBroadcast(network);
  if (PublishNetState(m, LocalPeer(m).descriptor) != 0) RequestDescriptorBroadcast(network);
  return 0;
}

// Keeps the player records in step with joining and leaving peers. A join or leave naming an
// unknown peer is dropped before the player count is refreshed.
void HandlePeerEventBase(uint32_t manager, uint32_t event) {
  OnlineManager& m = OnlineManagerAt(manager);
  OnlineManagerBase& b = m.base;
  if (b.transport == 0 || b.players == 0) return;
  const int32_t kind = Load<int32_t>(event);
  const int32_t key = Load<int32_t>(event + 4);
  PeerTable& table = ManagerPeers(m);
  if (kind == kPeerKindJoined || kind == kPeerKindLeft) {
    const int32_t i = EventSlot(m, kind, key);
    if (i < 0) return;
    const PeerRecord& p = table.records[i + 1];
    PlayerRecord& r = PlayerRecordAt(RemotePlayerRecord(manager, i));
    if (kind == kPeerKindJoined) {
      r.xuid = p.descriptor.userId;
      r.peerId = uint32_t(int32_t(p.descriptor.key));
      CopyPeerName(r.name, p.name);
      r.profileByte = uint32_t(p.descriptor.regionResult) >> 24;
      r.flagA = p.descriptor.flags >> 7 & 1;
      r.flagB = p.descriptor.flags >> 6 & 1;
      PostPlayerEvent(manager, kOnlineEventJoined, p.name);
    } else {
      r.xuid = 0;
      r.peerId = 0;
      r.name[0] = 0;
      r.state = kPlayerStateEmpty;
      r.slot = kSlotLeft;
      PlayerRecord& local = b.localPlayer;
      // A local player without a car whose role index names the leaving slot loses its own slot as
      // well.
      if (local.role == kPlayerRoleWithoutCar && local.roleIndex == i) local.slot = kSlotLeft;
      // The name comes from the peer record, as the player record's name has just been cleared.
      PostPlayerEvent(manager, kOnlineEventLeft, p.name);
    }
  } else if (kind == kPeerKindStateChanged) {
    const uint8_t code = table.block.sessionState;
    if (code == 1 || code == 12) {
      // Player state and local peer record change together, so the next status comparison finds
      // them equal.
      b.localPlayer.state = 4;
      table.records[0].descriptor.state = 4;
    }
  }
  b.sessionPlayerCount = table.block.peerCount;
}

void HandlePeerEvent(uint32_t manager, uint32_t event) {
  // The base part must run first: the race order below relies on the user ids and player count it
  // updates.
  HandlePeerEventBase(manager, event);
  OnlineManager& m = OnlineManagerAt(manager);
  if (m.base.transport == 0 || m.netStates == 0) return;
  const int32_t kind = Load<int32_t>(event);
  if (kind != kPeerKindJoined && kind != kPeerKindLeft) return;
  const int32_t key = Load<int32_t>(event + 4);
  const uint32_t table = PeerTableOf(m.base.transport);
  const uint32_t record = FindPeerByKey(table, key, 0);
  if (record == 0) return;  // dropped (and counted) by the base part
  const int32_t i = int32_t((record - PeerRecordAt(table, 1)) / sizeof(PeerRecord));
  PeerDescriptor& d = PeerRecordRef(record).descriptor;
  PlayerNetState& n = PlayerNetStateAt(RemoteNetState(manager, i));
  const bool host = Hosting(m);
  if (kind == kPeerKindJoined) {
    const uint32_t w24 = uint32_t(int32_t(d.raceWord24));
    n.resultValue = int32_t(uint32_t(d.regionResult) & 0x00FFFFFF);
    UnpackRaceWord24(m.base.gameType, w24, n);
    n.raceByte = d.raceByte;
    if (!host) return;
    int32_t highest = -1;
    for (int32_t p = 0; p < kOnlineParticipants; ++p) {
      // Participant 0 is the local player and participant i + 1 is remote slot i. The newcomer and
      // empty places are skipped.
      if (p - 1 == i || PlayerRecordAt(ParticipantPlayerRecord(manager, p)).xuid == 0) continue;
      highest = std::max<int32_t>(highest, int8_t(m.raceOrder[p]));
    }
    // The newcomer goes behind the highest order in use: 0, 1 and 2 give 3. If nobody has an
    // order, it takes the last place by count, so 3 among four players.
    m.raceOrder[i + 1] = highest == -1 ? uint8_t(m.base.sessionPlayerCount - 1) : uint8_t(highest + 1);
    SendMessageToPeers(manager);
    return;
  }
  d.orderByte = kNoOrderEcho;
  d.raceWord16 = 0;
  const float zero = SendBudget().ZeroWeight;
  n.phase = 0;
  n.orderEcho = -1;
  n.raceWordD = 0;
  n.raceWordE = 0;
  n.raceFloatA = zero;
  n.raceFloatB = zero;
  n.sendCredit = zero;
  if (!host) return;
  m.raceOrder[i + 1] = kNoRaceOrder;
  // In sub-state 1 the gap is closed before the order is sent: game type 1 compacts it, other
  // types rank by result. In other sub-states the remaining entries are left as they are here.
  if (m.base.subState == 1) {
    if (m.base.gameType == 1) {
      CompactRaceOrder(manager, 0);
    } else {
      RankRaceOrderByResult(manager);
    }
  }
  SendMessageToPeers(manager);
}

uint32_t DroppedPeerEvents() { return g_dropped_events; }
// The once flag is not reset, so later drops are counted without another warning.
void ResetDroppedPeerEvents() { g_dropped_events = 0; }

}  // namespace game
