/*
 * Keeps the peer records, the session block and the listener list of one table in guest memory,
 * handing out guest addresses with 0 for not found. Slot 0 is this console and the slots from 1
 * are remote peers, so searches either start at 1 or take a flag to include slot 0. Hosting and
 * joining share one reset and differ in key, host mark and starting state. Listeners are heap
 * nodes that outlive a reset of the records and are freed when unregistered or cleared.
 */
#include "game/session_transport/peer_table.h"

#include <spdlog/spdlog.h>
#include <cstring>

#include "console/heap.h"
#include "game/support/guest.h"
#include "game/support/log.h"

namespace game {

namespace {

constexpr uint32_t kListenerEventSlot = 0;
// Fills the seven order bits and leaves the 0x80 voice bit clear.
constexpr uint8_t kNoOrder = 127;

PeerListenerList& ListOf(uint32_t table) { return PeerTableAt(table).listeners; }
PeerListenerNode& NodeAt(uint32_t node) { return *GuestRef<PeerListenerNode>(node); }

void CopyName(char (&to)[kPeerNameSize], uint32_t name) {
  std::memset(to, 0, sizeof(to));
  if (name == 0) return;
  const char* from = reinterpret_cast<const char*>(GuestToHost(name));
  // At most kPeerNameSize - 1 characters are copied into a zeroed field, so a terminator always
  // remains. A name of 0 leaves the field empty.
  const std::size_t length = strnlen(from, kPeerNameSize - 1);
  std::memcpy(to, from, length);
}

// The reset both session starts share.
PeerRecord& InitLocalPeer(uint32_t table, uint64_t userId, uint32_t name) {
  ResetPeerTable(table);
  PeerTable& t = PeerTableAt(table);
  // Key 0 belongs to the host, so the keys for joining peers start at 1. peerCount starts at 1
  // because it includes this console.
  t.block.nextKey = 1;
  t.block.peerCount = 1;
  t.block.hostKey = 0;
  PeerRecord& local = t.records[0];
  local.active = 1;
  local.countdown = 0;
  local.descriptor.state = 0;
  local.descriptor.userId = userId;
  // Has to be set by hand, since ClearPeerRecord carries the old conflictKey through the reset.
  local.descriptor.conflictKey = -1;
  CopyName(local.name, name);
  return local;
}

}  // namespace

// Counts from the table's own address, which requires the records array to be the first member of
// PeerTable.
uint32_t PeerRecordAt(uint32_t table, int32_t n) { return table + uint32_t(n) * uint32_t(sizeof(PeerRecord)); }

uint32_t FindPeerById(uint32_t table, uint64_t userId, int32_t includeLocal) {
  for (int32_t n = includeLocal != 0 ? 0 : 1; n < kPeerSlots; ++n) {
    const PeerRecord& r = PeerTableAt(table).records[n];
    if (r.active != 0 && r.descriptor.userId == userId) return PeerRecordAt(table, n);
  }
  return 0;
}

uint32_t FindPeerByKey(uint32_t table, int32_t key, int32_t includeLocal) {
  for (int32_t n = includeLocal != 0 ? 0 : 1; n < kPeerSlots; ++n) {
    const PeerRecord& r = PeerTableAt(table).records[n];
    // The active test is essential: a cleared record has key 0, the same as the host's key, and
    // would otherwise be found as the host.
    if (r.active != 0 && r.descriptor.key == key) return PeerRecordAt(table, n);
  }
  return 0;
}

uint32_t FindPeerByAddress(uint32_t table, uint32_t address) {
  for (int32_t n = 1; n < kPeerSlots; ++n) {
    const PeerRecord& r = PeerTableAt(table).records[n];
    if (r.active != 0 && r.address == address) return PeerRecordAt(table, n);
  }
  return 0;
}

// Includes slot 0, so on the host it returns this console's own record. It is 0 while a client has
// no record for the host.
uint32_t FindHostPeer(uint32_t table) { return FindPeerByKey(table, PeerTableAt(table).block.hostKey, 1); }

uint32_t IsPeerListComplete(uint32_t table) { return PeerTableAt(table).block.listComplete; }

// Old marks are removed before the search, so at most one remote record is marked, and none if the
// host isn't in the table yet. The given address replaces whatever the host's record held.
uint32_t MarkHostPeer(uint32_t table, uint32_t address) {
  PeerTable& t = PeerTableAt(table);
  for (int32_t n = 1; n < kPeerSlots; ++n) t.records[n].hostMark = 0;
  const uint32_t host = FindPeerByKey(table, t.block.hostKey, 0);
  if (host == 0) return 0;
  PeerRecord& r = PeerRecordRef(host);
  r.address = address;
  r.hostMark = 1;
  return 1;
}

// Clears everything but conflictKey, which is saved across the memset. The order goes to kNoOrder
// rather than 0, since 0 would read as a real position.
void ClearPeerRecord(uint32_t record) {
  PeerRecord& r = PeerRecordRef(record);
  const int32_t conflict = r.descriptor.conflictKey;
  std::memset(&r, 0, sizeof(r));
  r.descriptor.orderByte = kNoOrder;
  r.descriptor.conflictKey = conflict;
}

void ClearPeerRecords(uint32_t table) {
  for (int32_t n = 0; n < kPeerSlots; ++n) ClearPeerRecord(PeerRecordAt(table, n));
}

// Leaves the owner field alone, so the owner stored by ResetPeerTableForOwner lasts through a
// later host or join. blockCountdown -1 means no block is waiting to go out, while listCountdown 0
// makes a list due on the host's next timed update.
void ResetSessionBlock(uint32_t block) {
  SessionBlock& b = *GuestRef<SessionBlock>(block);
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

int32_t GetMessageBlockCount(uint32_t block) { return GuestRef<SessionBlock>(block)->peerCount; }

void ResetPeerTable(uint32_t table) {
  ClearPeerRecords(table);
  ResetSessionBlock(SessionBlockOf(table));
}

void ResetPeerTableForOwner(uint32_t table, uint32_t owner) {
  ResetPeerTable(table);
  PeerTableAt(table).block.owner = owner;
}

uint32_t InitPeerTableAsHost(uint32_t table, uint64_t userId, uint32_t name) {
  // The shared reset has to come first, because it zeroes the fields set below.
  PeerRecord& local = InitLocalPeer(table, userId, name);
  SessionBlock& b = PeerTableAt(table).block;
  b.listComplete = 1;
  b.sessionState = 1;
  local.hostMark = 1;
  local.descriptor.key = 0;
  return 1;
}

uint32_t InitPeerTableAsClient(uint32_t table, uint64_t userId, uint32_t name) {
  PeerRecord& local = InitLocalPeer(table, userId, name);
  SessionBlock& b = PeerTableAt(table).block;
  b.listComplete = 0;
  b.sessionState = 0;
  local.hostMark = 0;
  // The key stays -1 until the host assigns one; code elsewhere tests for a negative key to
  // recognise a peer not yet admitted.
  local.descriptor.key = -1;
  return 1;
}

void ConstructPeerTable(uint32_t table) {
  ClearPeerRecords(table);
  PeerListenerList& list = ListOf(table);
  // The list head is zeroed before ClearPeerListeners runs, since that call follows and frees
  // whatever nodes the head points to.
  list.first = 0;
  list.last = 0;
  list.count = 0;
  ClearPeerRecords(table);
  ResetSessionBlock(SessionBlockOf(table));
  ClearPeerListeners(table);
}

void DestroyPeerTable(uint32_t table) {
  ClearPeerRecords(table);
  ResetSessionBlock(SessionBlockOf(table));
  ClearPeerListeners(table);
}

// Appends at the tail, so listeners are called in the order they registered. Duplicates aren't
// checked: a listener registered twice is called twice. If no node can be allocated, the listener
// is left out and the error log is the only sign.
void RegisterPeerListener(uint32_t table, uint32_t listener) {
  const uint32_t node = console::malloc(sizeof(PeerListenerNode));
  if (node == 0) {
    if (auto* log = CoreLogger()) log->error("[online] no room for a peer listener: it hears no session events");
    return;
  }
  PeerListenerList& list = ListOf(table);
  PeerListenerNode& n = NodeAt(node);
  n.next = 0;
  n.previous = list.last;
  n.value = listener;
  if (list.last != 0) {
    NodeAt(list.last).next = node;
  } else {
    list.first = node;
  }
  list.last = node;
  list.count = list.count + 1;
}

bool IsPeerListener(uint32_t table, uint32_t listener) {
  const PeerListenerList& list = ListOf(table);
  uint32_t node = list.first;
  // The walk is bounded by the count: a broken link ends it.
  for (int32_t n = 0; node != 0 && n < list.count; ++n, node = NodeAt(node).next) {
    if (NodeAt(node).value == listener) return true;
  }
  return false;
}

// The walk goes on after a match, so every registration of the listener is removed. Each node is
// copied first, because its links are still needed after it is freed.
void UnregisterPeerListener(uint32_t table, uint32_t listener) {
  PeerListenerList& list = ListOf(table);
  uint32_t node = list.first;
  while (node != 0) {
    const PeerListenerNode n = NodeAt(node);
    if (n.value == listener) {
      // An end node has no neighbour on one side, so the list's first or last is moved instead.
      // Removing a lone node sets both to 0.
      if (n.previous != 0) {
        NodeAt(n.previous).next = n.next;
      } else {
        list.first = n.next;
      }
      if (n.next != 0) {
        NodeAt(n.next).previous = n.previous;
      } else {
        list.last = n.previous;
      }
      list.count = list.count - 1;
      console::free(node);
    }
    node = n.next;
  }
}

void MakePeerNotification(uint32_t notification, int32_t kind, int32_t key, uint32_t record) {
  PeerNotification& n = *GuestRef<PeerNotification>(notification);
  n.kind = kind;
  n.key = key;
  // The whole record is copied, so the notification stays readable if the table's record is
  // cleared afterwards.
  std::memcpy(&n.peer, GuestToHost(record), sizeof(PeerRecord));
}

void NotifyPeerListeners(uint32_t table, uint32_t notification) {
  for (uint32_t node = ListOf(table).first; node != 0;) {
    // Copying the node before the call lets a listener unregister itself from inside it, as the
    // next link is already at hand.
    const PeerListenerNode n = NodeAt(node);
    CallGuest(VirtualRoutine(n.value, kListenerEventSlot), uint32_t(n.value), notification);
    node = n.next;
  }
}

void ClearPeerListeners(uint32_t table) {
  PeerListenerList& list = ListOf(table);
  for (uint32_t node = list.first; node != 0;) {
    // Read before the node is freed. The listeners themselves belong to their registrants and
    // aren't freed.
    const uint32_t next = NodeAt(node).next;
    console::free(node);
    node = next;
  }
  list.first = 0;
  list.last = 0;
  list.count = 0;
}

}  // namespace game
