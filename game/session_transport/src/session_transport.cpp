/*
 * Builds, tears down, searches and displays the session transport, an object in guest memory that
 * callers name by its 32-bit address. Construction zeroes the block, attaches separately allocated
 * helper objects and registers the embedded listener with the peer table; destruction takes the
 * listener out first and then releases the rest. Lookups try the local member, the second member
 * and then the member list, and give the address of the record itself, or 0. When a peer leaves,
 * the listener finds its transport again and, on the host, broadcasts the departure.
 */
#include "game/session_transport/session_transport.h"

#include <spdlog/spdlog.h>
#include <array>
#include <cstdio>
#include <cstring>

#include "console/crt.h"
#include "console/handles.h"
#include "console/heap.h"
#include "console/status.h"
#include "console/text_conversion.h"
#include "console/timing.h"
#include "game/online/online_data.h"
#include "game/online/online_socket.h"
#include "game/session_transport/event_log.h"
#include "game/session_transport/reliable_channel.h"
#include "game/session_transport/session_handlers.h"
#include "game/support/class_table.h"
#include "game/support/data_area.h"
#include "game/support/log.h"
#include "game/support/stand_in.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// The class tables: the transport's own, its base's and its listener's.
constexpr uint32_t kClassTableAddress = kSessionTransportDataBlock + 0x000;
// The tables start at 0x000, 0x020 and 0x030 of one data block, which leaves 32 bytes for the
// transport's own slots and 16 for the base's before the next table begins.
constexpr uint32_t kBaseClassTableAddress = kSessionTransportDataBlock + 0x020;
constexpr uint32_t kListenerClassTableAddress = kSessionTransportDataBlock + 0x030;

// The position in the array is the slot number. Deletion is slot 0 here and in the base table, so
// a delete through slot 0 works with either table.
constexpr std::array<ClassSlot, 3> kSlots = {MakeClassSlot<&DeleteSessionTransport>(),
                                             MakeClassSlot<&FindMemberByXuid>(),
                                             MakeClassSlot<&FindMemberByName>()};
constexpr std::array<ClassSlot, 1> kBaseSlots = {MakeClassSlot<&DeleteTransportBase>()};
constexpr std::array<ClassSlot, 1> kListenerSlots = {MakeClassSlot<&OnMemberNotification>()};

// Stops at a shared terminator and ignores what follows it in either buffer. "ABC" against "ABCD"
// fails at index 3, where 0 meets D.
bool SameName(const SessionMember& m, const be<uint16_t>* name) {
  for (uint32_t i = 0; i < kMemberNameUnits; ++i) {
    if (uint16_t(m.name[i]) != uint16_t(name[i])) return false;
    if (uint16_t(name[i]) == 0) return true;
  }
  return true;  // equal over all 16 units
}

// Gives 0 after logging when there is no memory; the constructor then leaves the matching field at
// 0.
uint32_t Allocate(uint32_t size, const char* what) {
  const uint32_t block = console::malloc(size);
  if (block == 0) {
    if (auto* log = CoreLogger()) log->error("[online] no room for the session transport's {}", what);
  }
  return block;
}

}  // namespace

// Begin and end are byte addresses, so their distance is divided by the record size. A list
// without storage has both at 0 and counts 0.
uint32_t MemberCount(uint32_t transport) {
  const SessionTransport& t = SessionTransportAt(transport);
  return (uint32_t(t.membersEnd) - uint32_t(t.membersBegin)) / uint32_t(sizeof(SessionMember));
}

// Does no range check: the index has to be below MemberCount.
uint32_t MemberAt(uint32_t transport, uint32_t index) {
  return uint32_t(SessionTransportAt(transport).membersBegin) + index * uint32_t(sizeof(SessionMember));
}

uint32_t ConstructSessionTransport(uint32_t transport) {
  // With everything at 0 first, a helper whose allocation fails below leaves a null field, which
  // DestroySessionTransport skips.
  std::memset(GuestToHost(transport), 0, kSessionTransportSize);
  SessionTransport& t = SessionTransportAt(transport);
  t.classTable = kClassTableAddress;
  t.listener = kListenerClassTableAddress;
  t.membersBegin = 0;
  t.membersEnd = 0;
  t.membersCapacityEnd = 0;
  const uint32_t network = PeerNetworkOf(transport);
  ConstructPeerNetwork(network);
  if (const uint32_t holder = Allocate(sizeof(OnlineGlobals), "diagnostics"); holder != 0) {
    t.onlineGlobals = CreateOnlineGlobals(holder);
  }
  if (const uint32_t socket = Allocate(sizeof(SocketRecord), "socket record"); socket != 0) {
    ClearSocketRecord(socket);
    t.socketRecord = socket;
  }
  if (const uint32_t channel = Allocate(sizeof(ReliableChannel), "reliable channel"); channel != 0) {
    t.reliableChannel = ConstructReliableChannel(channel, transport);
  }
  t.searchResults = 0;
  t.registrationResults = 0;
  t.frameCounter = 0;
  t.frameRemainder = 0.0f;
  t.frequency = console::QueryPerformanceFrequency();
  // The value for no handle is -1, not 0; the code that closes the handle compares with it first.
  t.sessionHandle = -1;
  // Comes last, when the network and helpers are in place, since OnMemberNotification can be
  // called from here on. The registered address is that of the embedded listener, not of the
  // transport.
  RegisterPeerListener(PeerTableOf(transport), transport + kTransportListenerOffset);
  return transport;
}

void DestroySessionTransport(uint32_t transport) {
  SessionTransport& t = SessionTransportAt(transport);
  t.classTable = kClassTableAddress;
  t.listener = kListenerClassTableAddress;
  // The listener goes first, so that no peer notification reaches a transport whose parts are
  // being released.
  UnregisterPeerListener(PeerTableOf(transport), transport + kTransportListenerOffset);
  console::free(t.searchResults);
  t.searchResults = 0;
  console::free(t.registrationResults);
  t.registrationResults = 0;
  if (const uint32_t socket = t.socketRecord; socket != 0) {
    // The close works on the record, so it has to come before the record is freed.
    CloseOnlineSocket(socket);
    console::free(socket);
    t.socketRecord = 0;
  }
  if (const uint32_t holder = t.onlineGlobals; holder != 0) {
    DestroyOnlineGlobals(holder);
    console::free(holder);
    t.onlineGlobals = 0;
  }
  if (const uint32_t channel = t.reliableChannel; channel != 0) {
    DestroyReliableChannel(channel);
    console::free(channel);
    t.reliableChannel = 0;
  }
  if (t.sessionHandle != -1) {
    console::CloseHandle(uint32_t(int32_t(t.sessionHandle)));
    t.sessionHandle = -1;
  }
  ShutdownPeerNetwork(PeerNetworkOf(transport));
  console::free(t.membersBegin);
  t.membersBegin = 0;
  t.membersEnd = 0;
  t.membersCapacityEnd = 0;
  // What remains is a bare base object: a virtual call from here on finds the base table, whose
  // one slot is DeleteTransportBase.
  t.classTable = kBaseClassTableAddress;
}

// Bit 0 of flags asks for the memory to be freed too: 1 destroys and frees, 0 only destroys. The
// address is returned in both cases and must not be used after a free.
uint32_t DeleteSessionTransport(uint32_t transport, uint32_t flags) {
  DestroySessionTransport(transport);
  if ((flags & 1) != 0) console::OperatorDelete(transport);
  return transport;
}

// Resets the table pointer but releases no members or helper objects; that is the work of
// DestroySessionTransport.
uint32_t DeleteTransportBase(uint32_t transport, uint32_t flags) {
  SessionTransportAt(transport).classTable = kBaseClassTableAddress;
  if ((flags & 1) != 0) console::OperatorDelete(transport);
  return transport;
}

uint32_t FindMemberByXuid(uint32_t transport, uint64_t userId) {
  // User id 0 marks an empty record (the host's unused second member, a
  // member not set yet): it names no member.
  if (userId == 0) return 0;
  SessionTransport& t = SessionTransportAt(transport);
  if (t.localMember.userId == userId) return transport + offsetof(SessionTransport, localMember);
  if (t.secondMember.userId == userId) return transport + offsetof(SessionTransport, secondMember);
  for (uint32_t i = 0, n = MemberCount(transport); i < n; ++i) {
    if (SessionMemberAt(MemberAt(transport, i)).userId == userId) return MemberAt(transport, i);
  }
  return 0;
}

uint32_t FindMemberByName(uint32_t transport, uint32_t name) {
  // Up to 16 characters, as the member names hold them (maybe unterminated).
  be<uint16_t> wide[kMemberNameUnits + 1] = {};
  // The name arrives as single-byte text and is widened once, so that SameName can compare it with
  // the stored names. The spare zeroed unit ends a name of full length.
  console::Latin1ToWide(reinterpret_cast<const char*>(GuestToHost(name)), kMemberNameUnits, wide,
                        kMemberNameUnits + 1);
  SessionTransport& t = SessionTransportAt(transport);
  if (SameName(t.localMember, wide)) return transport + offsetof(SessionTransport, localMember);
  if (SameName(t.secondMember, wide)) return transport + offsetof(SessionTransport, secondMember);
  for (uint32_t i = 0, n = MemberCount(transport); i < n; ++i) {
    if (SameName(SessionMemberAt(MemberAt(transport, i)), wide)) return MemberAt(transport, i);
  }
  return 0;
}

void OnMemberNotification(uint32_t listener, uint32_t notification) {
  // The caller passes the address that was registered, which lies kTransportListenerOffset bytes
  // into the transport; subtracting the same offset recovers the whole object.
  const uint32_t transport = listener - kTransportListenerOffset;
  const PeerNotification& n = *GuestRef<PeerNotification>(notification);
  if (SessionTransportAt(transport).hosting == 0 || n.kind != kPeerNotificationLeft) return;
  // The extra zeroed byte ends a peer name that fills all kPeerNameSize bytes without a
  // terminator.
  char name[kPeerNameSize + 1] = {};
  std::memcpy(name, n.peer.name, kPeerNameSize);
  const uint64_t userId = n.peer.descriptor.userId;
  SessionEventValue(event_colour::kYellow, "peer %s (%016llX) left: announcing its departure", name,
                    static_cast<unsigned long long>(userId));
  BroadcastDeparture(transport, userId);
}

void DrawTransportDiagnostics(uint32_t transport) {
  if (Load<uint8_t>(kOnlineDiagnosticsFlag) == 0) return;
  const uint32_t screen = DebugScreenPointer();
  if (screen == 0) return;
  const SessionTransport& t = SessionTransportAt(transport);
  char line[128];
  std::snprintf(line, sizeof(line), "host %u  session %d  slots %u/%u %u/%u", uint32_t(t.hosting),
                int32_t(t.sessionHandle), uint32_t(t.publicSlotsFilled), uint32_t(t.publicSlotsOpen),
                uint32_t(t.privateSlotsFilled), uint32_t(t.privateSlotsOpen));
  PrintDebugScreenLine(screen, 2, 2, line, event_colour::kWhite);
  if (const uint32_t socket = t.socketRecord; socket != 0) {
    const SocketRecord& r = SocketRecordAt(socket);
    std::snprintf(line, sizeof(line), "sent %u (%u bytes)  received %u (%u bytes)", uint32_t(r.packetsSent),
                  uint32_t(r.bytesSent), uint32_t(r.packetsReceived), uint32_t(r.bytesReceived));
    PrintDebugScreenLine(screen, 2, 3, line, event_colour::kWhite);
  }
  const PeerTable& table = t.peerNetwork.table;
  for (int32_t s = 0; s < kPeerSlots; ++s) {
    const PeerRecord& p = table.records[s];
    // Slot 0 is this console's own peer and is printed even when inactive. Rows follow the slot
    // number, so slot 3 stays on row 8 whether or not slots 1 and 2 are shown.
    if (s != 0 && p.active == 0) continue;
    char name[kPeerNameSize + 1] = {};
    std::memcpy(name, p.name, kPeerNameSize);
    std::snprintf(line, sizeof(line), "%2d key %d state %u %s", s, int32_t(p.descriptor.key),
                  uint32_t(p.descriptor.state), name);
    PrintDebugScreenLine(screen, 2, uint32_t(5 + s), line, s == 0 ? event_colour::kCyan : event_colour::kGreen);
  }
}

uint32_t SessionTransportClassTable() { return kClassTableAddress; }

void WriteSessionTransportClassTables() {
  WriteClassTable(kClassTableAddress, kSlots);
  WriteClassTable(kBaseClassTableAddress, kBaseSlots);
  WriteClassTable(kListenerClassTableAddress, kListenerSlots);
  WritePeerNetworkClassTable();
}

uint32_t TransportScreenBlock() {
  // Allocated on the first call; later calls give the same address.
  static const uint32_t block = rex::memory::AllocateGuestData(kTransportScreenBlockSize);
  return block;
}

namespace {
void TransportScreenBlockExit() {}
// The initialiser hands index 1 to atexit, so the exit routine has to stay second.
constexpr ClassSlot kScreenBlockSlots[] = {MakeClassSlot<&TransportScreenBlockInitialiser>(),
                                           MakeClassSlot<&TransportScreenBlockExit>()};
}  // namespace

void TransportScreenBlockInitialiser() {
  const uint32_t block = TransportScreenBlock();
  // Clears bytes 0 to 27. Words 7 to 9 and 11 to 41 are not written by this routine.
  for (uint32_t w = 0; w < 7; ++w) Store<uint32_t>(block + 4 * w, 0);
  Store<uint32_t>(block + 4 * 10, 0);
  // Word 42 is byte 168, and 168 + 336 = 504 is word 126, so the two fills join and end at byte
  // 2520. The block has to be at least that large.
  std::memset(GuestToHost(block + 4 * 42), 0, 336);
  std::memset(GuestToHost(block + 4 * 126), 0, 2016);
  console::atexit(kScreenBlockSlots[1].address());
}

// The three arrays that WriteSessionTransportClassTables writes are registered here too; a new
// class table needs an entry in both routines.
void RegisterSessionTransportRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kScreenBlockSlots);
  RegisterClassTable(builder, kSlots);
  RegisterClassTable(builder, kBaseSlots);
  RegisterClassTable(builder, kListenerSlots);
  RegisterPeerNetworkRoutines(builder);
}

}  // namespace game
