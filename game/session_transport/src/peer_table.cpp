#include "game/session_transport/peer_table.h"

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/session_transport/messages.h"
#include "game/support/guest.h"
#include "game/support/log.h"

namespace game {

namespace {

constexpr uint32_t kListenerEventSlot = 0;

PeerListenerList& ListOf(uint32_t table) { return PeerTableAt(table).listeners; }
PeerListenerNode& NodeAt(uint32_t node) { return *GuestRef<PeerListenerNode>(node); }

}  // namespace

uint32_t PeerRecordAt(uint32_t table, int32_t n) { return table + uint32_t(n) * uint32_t(sizeof(PeerRecord)); }

uint32_t FindPeerByKey(uint32_t table, int32_t key, int32_t includeLocal) {
  for (int32_t n = includeLocal != 0 ? 0 : 1; n < kPeerSlots; ++n) {
    const uint32_t record = PeerRecordAt(table, n);
    if (GuestRef<PeerRecord>(record)->active != 0 && int32_t(GetWordAfterHeader(record)) == key) return record;
  }
  return 0;
}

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

void UnregisterPeerListener(uint32_t table, uint32_t listener) {
  PeerListenerList& list = ListOf(table);
  uint32_t node = list.first;
  while (node != 0) {
    const PeerListenerNode n = NodeAt(node);
    if (n.value == listener) {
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

void NotifyPeerListeners(uint32_t table, uint32_t notification) {
  for (uint32_t node = ListOf(table).first; node != 0; node = NodeAt(node).next) {
    const uint32_t listener = NodeAt(node).value;
    CallGuest(VirtualRoutine(listener, kListenerEventSlot), listener, notification);
  }
}

void ClearPeerListeners(uint32_t table) {
  PeerListenerList& list = ListOf(table);
  for (uint32_t node = list.first; node != 0;) {
    const uint32_t next = NodeAt(node).next;
    console::free(node);
    node = next;
  }
  list.first = 0;
  list.last = 0;
  list.count = 0;
}

}  // namespace game
