// The race part's frame: after the base update, the race order and the
// peers' race values into the net states, the host's settings and race step
// decoded on a client, the host's race step through the phase barriers and
// the local player's race phase.
#include "game/online/online_data.h"
#include "game/online_manager/online_manager.h"
#include "game/online_manager/online_sessions.h"
#include "game/session_transport/peer_network.h"
#include "manager_records.h"

namespace game {

namespace {

// The race phase of a peer state code (8 .. 15 phases 1 .. 8, 18 phase 9).
uint32_t PhaseOfPeerCode(uint8_t code) {
  if (code >= 8 && code <= 15) return code - 7u;
  return code == 18 ? 9u : 0u;
}

// The host's session settings and race step from the status record.
void DecodeStatusRecord(OnlineManager& m) {
  const SessionBlock& s = StatusRecord(m);
  m.context12 = s.byte6 >> 4 & 3;
  m.context13 = s.byte6 >> 2 & 3;
  m.context14 = s.byte6 & 3;
  m.context9 = s.byte7 >> 3;
  m.context10 = s.byte7 & 7;
  m.context2 = s.byte8;
  m.raceStep = s.sessionState >= 6 && s.sessionState <= 11 ? s.sessionState - 5 : 0;
}

void TakePeerValues(uint32_t manager, bool host) {
  OnlineManager& m = OnlineManagerAt(manager);
  const PeerTable& table = ManagerPeers(m);
  for (int32_t i = 0; i < kRemotePlayerRecords; ++i) {
    const PeerDescriptor& d = table.records[i + 1].descriptor;
    PlayerNetState& n = PlayerNetStateAt(RemoteNetState(manager, i));
    const uint32_t old = n.phase;
    // The host resends the status record when a peer reaches phase 3 or 5.
    if (host && ((d.state == 10 && old != 3) || (d.state == 12 && old != 5))) {
      RequestPeerListBroadcast(PeerNetworkOf(m.base.transport));
    }
    n.phase = PhaseOfPeerCode(d.state);
    n.resultValue = int32_t(uint32_t(d.regionResult) & 0x00FFFFFF);
    const uint32_t w24 = uint32_t(int32_t(d.raceWord24));
    UnpackRaceWord24(m.base.gameType, w24, n);
    n.raceByte = d.raceByte;
    const uint32_t w16 = uint32_t(int32_t(d.raceWord16));
    n.raceWordD = w16 & 0x00FFFFFF;
    n.raceWordE = int8_t(w16 >> 24);
  }
}

void ResetRaceValues(OnlineManager& m, uint32_t manager) {
  const float zero = SendBudget().ZeroWeight;
  for (int32_t p = 0; p < kOnlineParticipants; ++p) {
    PlayerNetState& n = PlayerNetStateAt(ParticipantNetState(manager, p));
    n.raceWordD = 0;
    n.raceWordE = 0;
    n.raceFloatA = zero;
    n.raceFloatB = zero;
    n.sendCredit = zero;
  }
  ClearRemoteDistances(m);
}

void StepRaceStep(OnlineManager& m, uint32_t manager) {
  const int32_t local = m.base.localPlayer.state;
  switch (m.raceStep) {
    case 0:
      if (m.base.subState != 5 || local != kPlayerStateRacing) break;
      m.raceStep = 1;
      [[fallthrough]];
    case 1:
      if (AllDriversInPhase(manager, 1, 7) != 0) m.raceStep = 2;
      break;
    case 2:
      // Every driver racing, or already past racing (finished, retired,
      // over): a console that finishes before a slower one has started
      // racing would otherwise hold the race at this step for ever. Phases
      // 2 and 9 are never seen together (9 waits for every driver past 2).
      if (AllDriversInPhase(manager, 2, 3, 4, 5, 6, 8) != 0 || AllDriversInPhase(manager, 9, 3, 4, 5, 6, 8) != 0) {
        m.raceStep = 3;
      }
      break;
    case 3:
      if (AnyDriverInPhase(manager, 3) != 0 || AnyDriverInPhase(manager, 4) != 0) {
        m.raceStep = 4;
      } else if (AllDriversInPhase(manager, 6, 9) != 0) {
        m.raceStep = 6;
      }
      break;
    case 4:
      if (AllDriversInPhase(manager, 4, 6, 9) != 0) m.raceStep = 5;
      break;
    case 5:
    case 6:
      if (m.base.subState != 5) m.raceStep = 0;
      break;
    default:
      break;
  }
}

}  // namespace

int32_t UpdateOnlineManager(uint32_t manager) {
  const int32_t r = UpdateOnlineState(manager);
  OnlineManager& m = OnlineManagerAt(manager);
  OnlineManagerBase& b = m.base;
  if (b.state == 0 || b.transport == 0 || m.netStates == 0) return r;
  const bool host = Hosting(m);
  PlayerRecord& local = b.localPlayer;
  if (host) {
    m.localNetState.orderEcho = int8_t(m.raceOrder[0]);
    // Remote slot 13 keeps its echo here.
    for (int32_t i = 0; i < kRemotePlayerRecords - 1; ++i) {
      PlayerNetStateAt(RemoteNetState(manager, i)).orderEcho = int8_t(m.raceOrder[i + 1]);
    }
  } else {
    DecodeStatusRecord(m);
    m.localNetState.orderEcho = int8_t(m.ownOrder);
    for (int32_t i = 0; i < kRemotePlayerRecords; ++i) {
      PlayerNetStateAt(RemoteNetState(manager, i)).orderEcho = int8_t(m.raceOrder[i]);
    }
  }
  TakePeerValues(manager, host);
  if (host && b.statusSubState == 4 && b.subState == 5) {
    // The host entered the race in this update: the order is rebuilt and sent.
    if (b.gameType == 1) {
      CompactRaceOrder(manager, 1);
    } else {
      RankRaceOrderByResult(manager);
    }
    SendMessageToPeers(manager);
  }
  if (!host && b.subState == 5 && local.state == kPlayerStateStarted && m.hostSubState == 5) {
    local.state = kPlayerStateRacing;
  }
  if (m.raceStep == 0 && b.subState == 1 && (local.state == 4 || local.state == kPlayerStateReady)) {
    ResetRaceValues(m, manager);
  }
  if (host) StepRaceStep(m, manager);
  m.publishedProperty12 = m.sessionProperty12;
  m.publishedContext18 = m.context18;
  m.publishedContext17 = m.context17;
  const uint32_t v = m.localNetState.phase;
  if ((v == 3 || v == 5 || v == 8) && AllDriversInPhase(manager, 3, 4, 5, 6, 8, 9) != 0) {
    m.localNetState.phase = v == 3 ? 4 : v == 5 ? 6 : 9;
  }
  return r;
}

}  // namespace game
