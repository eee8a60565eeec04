#include "game/session_transport/session_transport.h"

#include <spdlog/spdlog.h>
#include <array>
#include <cstring>

#include "console/handles.h"
#include "console/heap.h"
#include "console/status.h"
#include "console/timing.h"
#include "game/online/online_socket.h"
#include "game/online/voice_chat.h"
#include "game/support/class_table.h"
#include "game/support/data_area.h"
#include "game/support/log.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

constexpr uint32_t kClassTableAddress = kSessionTransportDataBlock + 0x000;
constexpr uint32_t kNoHandle = 0xFFFFFFFF;

constexpr std::array<ClassSlot, 1> kSlots = {MakeClassSlot<&DeleteSessionTransport>()};

StandInOnce g_build_note;
StandInOnce g_step_note;
StandInOnce g_close_note;
StandInOnce g_join_note;

void ClearPeerRecord(PeerRecord& r) {
  const int32_t conflict = r.descriptor.conflictKey;
  std::memset(&r, 0, sizeof(r));
  r.descriptor.orderByte = 127;
  r.descriptor.conflictKey = conflict;
}

void ResetSessionBlock(SessionBlock& b) {
  b.nextKey = 1;
  b.sessionState = 0;
  b.hostKey = 0;
  b.byte6 = 0;
  b.byte7 = 0;
  b.peerCount = 0;
  b.byte11 = 0;
  b.kickKey = -1;
  b.startMark = kNoStartMark;
  b.word20 = 0;
  b.blockCountdown = -1;
  b.listCountdown = 0;
  b.listComplete = 0;
  b.blockReceived = 0;
}

PeerRecord& LocalPeer(uint32_t network) { return PeerNetworkAt(network).table.records[0]; }

void ReleaseSessionHandle(SessionTransport& t) {
  t.membersEnd = uint32_t(t.membersBegin);
  std::memset(&t.request, 0, sizeof(t.request));
  std::memset(&t.secondMember, 0, sizeof(t.secondMember));
  console::CloseHandle(uint32_t(int32_t(t.sessionHandle)));
  t.sessionHandle = -1;
}

}  // namespace

uint32_t ConstructSessionTransport(uint32_t transport) {
  g_build_note.Log("Session transport", "built closed: no peer network, receive loop or console session calls");
  std::memset(GuestToHost(transport), 0, kSessionTransportSize);
  SessionTransport& t = SessionTransportAt(transport);
  t.classTable = kClassTableAddress;
  PeerTable& table = t.peerNetwork.table;
  for (PeerRecord& r : table.records) ClearPeerRecord(r);
  ResetSessionBlock(table.block);
  t.peerNetwork.hostSilence = 3000;
  const uint32_t socket = console::malloc(sizeof(SocketRecord));
  if (socket != 0) {
    ClearSocketRecord(socket);
  } else if (auto* log = CoreLogger()) {
    log->error("[online] no room for the session transport's socket record: it stays offline");
  }
  t.socketRecord = socket;
  t.frequency = console::QueryPerformanceFrequency();
  t.sessionHandle = -1;
  return transport;
}

void DestroySessionTransport(uint32_t transport) {
  SessionTransport& t = SessionTransportAt(transport);
  t.classTable = kClassTableAddress;
  if (const uint32_t socket = t.socketRecord; socket != 0) {
    CloseOnlineSocket(socket);
    console::free(socket);
    t.socketRecord = 0;
  }
  if (t.sessionHandle != -1) {
    console::CloseHandle(uint32_t(int32_t(t.sessionHandle)));
    t.sessionHandle = -1;
  }
  ClearPeerListeners(PeerTableOf(transport));
}

uint32_t DeleteSessionTransport(uint32_t transport, uint32_t flags) {
  DestroySessionTransport(transport);
  if ((flags & 1) != 0) console::OperatorDelete(transport);
  return transport;
}

uint32_t StepSessionTransport(uint32_t transport) {
  SessionTransport& t = SessionTransportAt(transport);
  if (t.stopWord == 0) g_step_note.Log("Session transport", "the frame work (peer network, receive loop) is not built");
  return t.stopWord;
}

uint32_t IsPeerSessionEnding(uint32_t network) {
  const PeerTable& table = PeerNetworkAt(network).table;
  if (table.block.sessionState != kSessionStateEnding) return 0;
  return table.records[0].hostMark == 0 || table.block.peerCount == 1 ? 1 : 0;
}

uint32_t IsLocalPeerOpen(uint32_t network) { return LocalPeer(network).descriptor.state != kPeerStateLeft ? 1 : 0; }

uint32_t PollSessionOutcome(uint32_t transport) {
  const uint32_t network = PeerNetworkOf(transport);
  const bool host = LocalPeer(network).hostMark != 0;
  if (host && IsPeerSessionEnding(network) == 1) return 1;
  if (!host && IsLocalPeerOpen(network) == 0) return 2;
  return 0;
}

void CloseSessionTransport(uint32_t transport) {
  SessionTransport& t = SessionTransportAt(transport);
  if (t.deleteState == kDeletePending) {
    PollSessionDelete(transport);
    return;
  }
  if (t.hosting == 0) {
    // Leaving the peer session: the local peer reads as left.
    PeerNetwork& n = t.peerNetwork;
    if (n.table.records[0].descriptor.state != kPeerStateLeft) {
      n.closeReason = kCloseReasonClosed;
      ReleasePeerList(PeerNetworkOf(transport));
      n.table.records[0].descriptor.state = kPeerStateLeft;
    }
  }
  if (t.sessionHandle == -1) {
    t.deleteState = kDeleteDone;
  } else {
    g_close_note.Log("Session transport", "the console session's members are not left nor the session deleted");
    ReleaseSessionHandle(t);
    t.deleteState = kDeleteDone;
  }
  t.startStatus = 0;
}

uint32_t PollSessionDelete(uint32_t transport) {
  SessionTransport& t = SessionTransportAt(transport);
  if (t.deleteState == kDeletePending) {
    if (t.request.status == console::kErrorIoPending) return kDeletePending;
    const uint32_t error = console::XGetOverlappedExtendedError(transport + offsetof(SessionTransport, request));
    if (int32_t(error) < 0) {
      t.deleteError = error;
      t.deleteState = kDeleteFailed;
    } else {
      t.deleteState = kDeleteDone;
    }
    ReleaseSessionHandle(t);
  } else if (uint32_t(int32_t(t.sessionHandle)) != kNoHandle) {
    ReleaseSessionHandle(t);
  }
  return t.deleteState;
}

void RequestSessionStart(uint32_t transport) {
  SessionTransport& t = SessionTransportAt(transport);
  if (t.hosting != 0 && (t.startPhase < 2 || t.startPhase > 5)) t.startPhase = 2;
}

uint32_t GetSessionStartStatus(uint32_t transport) { return SessionTransportAt(transport).startStatus; }

void JoinSessionByInfo(uint32_t transport, uint32_t info, uint32_t) {
  g_join_note.Log("Session transport", "joining a session is not built: no join request is sent");
  SessionTransport& t = SessionTransportAt(transport);
  std::memcpy(t.sessionInformation, GuestToHost(info), sizeof(t.sessionInformation));
  t.hosting = 0;
}

void ReleasePeerList(uint32_t network) { StopVoiceChat(network + offsetof(PeerNetwork, voiceList)); }

uint32_t SessionTransportClassTable() { return kClassTableAddress; }
void WriteSessionTransportClassTables() { WriteClassTable(kClassTableAddress, kSlots); }
void RegisterSessionTransportRoutines(rex::FunctionTableBuilder& builder) { RegisterClassTable(builder, kSlots); }

}  // namespace game
