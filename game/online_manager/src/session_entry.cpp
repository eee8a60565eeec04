// Session entry and reset: the polls that make this console the host of a
// created session or a client of a joined one, and the reset of the
// manager's records for a new session.
#include <cstring>

#include "game/online/online_data.h"
#include "game/online_manager/online_manager.h"
#include "game/online_manager/online_manager_object.h"
#include "game/online_manager/online_sessions.h"
#include "game/session_transport/session_handlers.h"
#include "manager_records.h"

namespace game {

namespace {

// Polls a session request may stay pending before it counts as failed.
constexpr int32_t kSessionPollLimit = 900;
constexpr int32_t kHostCreationFailed = 2;
constexpr int32_t kJoinNoAnswer = 4;

// The local player takes the transport's identity (user id, peer id, name).
void TakeLocalIdentity(OnlineManager& m) {
  // The user id comes from the transport's own member record and the peer id and name from the
  // local peer record, so both must be filled before the entry polls call this.
  PlayerRecord& local = m.base.localPlayer;
  const PeerRecord& peer = LocalPeer(m);
  local.xuid = SessionTransportAt(m.base.transport).localMember.userId;
  local.peerId = uint32_t(int32_t(peer.descriptor.key));
  CopyPeerName(local.name, peer.name);
  local.role = kPlayerRoleDriver;
  local.roleIndex = 0;
}

// The local net state's race values into the local peer record; the order
// byte as given.
void PublishEntryNetState(OnlineManager& m, uint8_t orderByte) {
  // Both entry polls run EnterNetState first, so the values packed here are those of a fresh
  // session.
  PeerDescriptor& d = LocalPeer(m).descriptor;
  const PlayerNetState& n = m.localNetState;
  d.orderByte = orderByte;
  // Zero is what raceWordD and raceWordE pack to after EnterNetState: TakePeerValues reads the
  // first from the low 24 bits and the second from the top byte.
  d.raceWord16 = 0;
  d.raceByte = uint8_t(uint32_t(n.raceByte));
  // The top byte of the word stays as it was and the result value goes into the low 24 bits, which
  // is the part TakePeerValues reads back. The value has to fit 24 bits to leave the top byte
  // alone.
  d.regionResult = (uint32_t(d.regionResult) & 0xFF000000) | uint32_t(int32_t(n.resultValue));
  d.raceWord24 = int32_t(PackRaceWord24(m.base.gameType, n));
}

// The local net state at a session's entry.
void EnterNetState(OnlineManager& m, int32_t orderEcho) {
  PlayerNetState& n = m.localNetState;
  m.raceStep = 0;
  n.phase = 0;
  n.orderEcho = orderEcho;
  n.raceWordD = 0;
  n.raceWordE = 0;
  n.sendCredit = SendBudget().ZeroWeight;
  ClearRemoteDistances(m);
}

}  // namespace

// Returns 1 once the session exists and the manager has entered it, 2 on failure or timeout, and
// otherwise the transport's own status, which means polling again.
int32_t PollHostSessionBase(uint32_t manager) {
  OnlineManager& m = OnlineManagerAt(manager);
  OnlineManagerBase& b = m.base;
  if (b.transport == 0) return kHostCreationFailed;
  const int32_t r = int32_t(PollHostSessionCreate(b.transport));
  if (r != 1) {
    // PublishSessionProperties sets the counter to zero before the first poll; the 901st poll
    // without success gives up.
    b.waitFrames = b.waitFrames + 1;
    return b.waitFrames > kSessionPollLimit ? kHostCreationFailed : r;
  }
  ResetSessionPhase(b.transport);
  b.state = 1;
  b.subState = 1;
  b.sessionPlayerCount = 1;
  TakeLocalIdentity(m);
  b.localPlayer.state = 4;
  SessionBlock& s = StatusRecord(m);
  s.sessionState = 1;
  s.sessionProperty2F = uint8_t(int32_t(b.sessionProperty2F));
  PeerDescriptor& d = LocalPeer(m).descriptor;
  // These fields come from the manager's player record, so TakeLocalIdentity has to run first.
  d.userId = b.localPlayer.xuid;
  d.state = 4;
  d.flags = PeerFlagsOf(b.localPlayer);
  return 1;
}

int32_t PollHostSession(uint32_t manager) {
  const int32_t r = PollHostSessionBase(manager);
  // Nothing below may run before the base poll succeeds, since that is what sets up the local
  // player and the peer record.
  if (r != 1) return r;
  OnlineManager& m = OnlineManagerAt(manager);
  EnterNetState(m, 0);
  // The session settings go into the status record as they are (not
  // published here).
  SessionBlock& s = StatusRecord(m);
  // Byte 6 holds context 12 in bits 4-5, context 13 in bits 2-3 and context 14 in bits 0-1, each 0
  // to 3. Values 1, 2 and 3 give 0x10 + 0x08 + 0x03 = 0x1B, which DecodeStatusRecord splits again
  // on a client. Each mask clears the field about to be added.
  s.byte6 = uint8_t((m.context12 << 4) + (s.byte6 & 0x0F));
  s.byte6 = uint8_t((s.byte6 & 0x33) + (m.context13 << 2));
  // Context 10 has the low three bits and context 9 the five above: 5 and 3 give 43, and 43 >> 3
  // is 5, 43 & 7 is 3.
  s.byte7 = uint8_t((m.context9 << 3) + m.context10);
  s.byte8 = uint8_t(m.context2);
  s.byte6 = uint8_t((s.byte6 & 0x3C) + m.context14);
  PublishEntryNetState(m, 0);  // the host's own order
  return r;
}

int32_t PollJoinSessionBase(uint32_t manager) {
  OnlineManager& m = OnlineManagerAt(manager);
  OnlineManagerBase& b = m.base;
  if (b.transport == 0) return 3;
  const int32_t r = int32_t(PollJoinRequest(b.transport));
  if (r == 0) {
    b.waitFrames = b.waitFrames + 1;
    return b.waitFrames > kSessionPollLimit ? kJoinNoAnswer : 0;
  }
  // A manager already in state 1 has entered the session, so a repeated poll does not overwrite
  // its sub state and player count.
  if (r != 1 || b.state == 1) return r;
  b.state = 1;
  b.subState = 1;
  b.sessionPlayerCount = 2;
  // A join from the search list has its slot counts from JoinSearchResult; a join by session info
  // takes them, with the game type and mode, from the transport here.
  if (b.joinedByInfo != 0) {
    const SessionTransport& t = SessionTransportAt(b.transport);
    b.gameType = t.gameType;
    b.gameMode = t.gameMode;
    // One private slot is the host's own place and is not counted: one open and one filled give 1.
    // The total below counts every slot.
    b.privateSlots = int32_t(t.privateSlotsOpen + t.privateSlotsFilled - 1);
    b.totalSlots = int32_t(t.publicSlotsOpen + t.privateSlotsOpen + t.publicSlotsFilled + t.privateSlotsFilled);
  }
  TakeLocalIdentity(m);
  PeerDescriptor& d = LocalPeer(m).descriptor;
  d.state = 2;
  d.userId = b.localPlayer.xuid;
  d.flags = PeerFlagsOf(b.localPlayer);
  return 1;
}

int32_t PollJoinSession(uint32_t manager) {
  const int32_t r = PollJoinSessionBase(manager);
  if (r != 1) return r;
  OnlineManager& m = OnlineManagerAt(manager);
  EnterNetState(m, -1);
  PublishEntryNetState(m, kNoOrderEcho);  // no order yet
  return r;
}

void ResetForNewSessionBase(uint32_t manager) {
  OnlineManager& m = OnlineManagerAt(manager);
  OnlineManagerBase& b = m.base;
  if (b.transport == 0 || b.players == 0) return;
  // The transport is opened just once, while the byte is still zero; later resets only clear the
  // records.
  if (b.flowByte == 0) {
    OpenSessionTransport(b.transport);
    b.flowByte = 1;
  }
  ResetSessionWords(b);
  ResetLocalPlayer(b);
  for (int32_t i = 0; i < kRemotePlayerRecords; ++i) ResetRemotePlayer(PlayerRecordAt(RemotePlayerRecord(manager, i)));
  ClearOnlineEvents(manager);
}

void ResetForNewSession(uint32_t manager) {
  ResetForNewSessionBase(manager);
  OnlineManager& m = OnlineManagerAt(manager);
  if (m.base.transport == 0 || m.netStates == 0) return;
  // Clears everything from sessionProperty12 up to, but not including, unused4D8, so a field
  // declared between the two is zeroed as well. The order values are written afterwards because
  // their empty mark is kNoRaceOrder.
  std::memset(GuestToHost(manager + offsetof(OnlineManager, sessionProperty12)), 0,
              offsetof(OnlineManager, unused4D8) - offsetof(OnlineManager, sessionProperty12));
  m.hostSubState = 0;
  m.ownOrder = kNoRaceOrder;
  std::memset(m.raceOrder, kNoRaceOrder, sizeof(m.raceOrder));
  m.orderEnd = kNoRaceOrder;
  ClearRemoteDistances(m);
  ResetNetState(m.localNetState);
  for (int32_t i = 0; i < kRemotePlayerRecords; ++i) ResetNetState(PlayerNetStateAt(RemoteNetState(manager, i)));
}

int32_t StartSessionRace(uint32_t manager) { return RestartSessionStart(manager); }

int32_t RestartSessionStart(uint32_t manager) {
  OnlineManager& m = OnlineManagerAt(manager);
  // Only the host may start or restart; a client gets -1 and keeps its state.
  if (!Hosting(m)) return -1;
  if (m.base.gameType != 0) {
    m.base.subState = 4;
    m.base.subStateStep = 4;
  } else {
    m.base.subState = 2;
    m.base.subStateStep = 0;
  }
  return 0;
}

}  // namespace game
