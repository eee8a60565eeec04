// The session transport's peer table as the online race reaches it: the
// fifteen peer records (slot 0 the local console), the session block whose
// word +16 holds the race start mark, and the list of listeners that hear of
// peers joining and leaving. The transport object itself comes with the
// session code; the race reads its state word, the start mark and the
// session clock at fixed offsets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// Words of the session transport object.
inline constexpr uint32_t kTransportStateOffset = 112;       // non-zero once the session runs
inline constexpr uint32_t kTransportPeerTableOffset = 496;   // the PeerTable
inline constexpr uint32_t kTransportStartMarkOffset = 1412;  // the race start mark on the session clock
inline constexpr uint32_t kTransportClockOffset = 2464;      // the session clock: 1 unit = 10 race-clock units
// The start mark while it is not set.
inline constexpr int32_t kNoStartMark = 0x7FFFFFFF;

inline constexpr int32_t kPeerSlots = 15;

// One console of the session (60 bytes): the 32-byte descriptor the
// consoles exchange, then what stays on this console.
struct PeerRecord {
  be<uint64_t> userId;
  be<int32_t> key;         // the peer's number in the session; the host is 0
  uint8_t state;
  uint8_t descriptorBytes[3];
  be<int32_t> descriptorWords[3];
  be<int32_t> conflictKey;
  be<uint32_t> address;
  uint8_t name[16];
  be<int32_t> countdown;
  uint8_t active;          // 1 while the slot is in use
  uint8_t hostMark;
  uint8_t seenMark;
  uint8_t unused3B;
};
static_assert(offsetof(PeerRecord, key) == 8);
static_assert(offsetof(PeerRecord, address) == 32);
static_assert(offsetof(PeerRecord, active) == 56);
static_assert(sizeof(PeerRecord) == 60);

// The listeners: a list of 12-byte nodes {next, previous, value} in
// registration order.
struct PeerListenerNode {
  be<uint32_t> next;
  be<uint32_t> previous;
  be<uint32_t> value;      // the listener's address
};
static_assert(sizeof(PeerListenerNode) == 12);
struct PeerListenerList {
  be<uint32_t> first;
  be<uint32_t> last;
  be<int32_t> count;
};

struct PeerTable {
  PeerRecord records[kPeerSlots];
  uint8_t block[16];             // the session block's first words
  be<int32_t> startMark;         // session block +16
  uint8_t blockLocal[20];
  PeerListenerList listeners;
};
static_assert(offsetof(PeerTable, startMark) == kTransportStartMarkOffset - kTransportPeerTableOffset);

inline PeerTable& PeerTableAt(uint32_t table) { return *GuestRef<PeerTable>(table); }

// A peer came or went (the transport's PeerNotification): kind 0 added,
// 1 removed (its connection closed); its key; a copy of its record.
struct SessionEvent {
  be<int32_t> kind;
  be<int32_t> key;
  PeerRecord peer;
};
static_assert(sizeof(SessionEvent) == 68);
inline constexpr int32_t kSessionEventPeerAdded = 0;
inline constexpr int32_t kSessionEventPeerRemoved = 1;

// A SessionEventListener (the transport's PeerListener) is an object part of
// one class-table word whose slot 0, OnSessionEvent(listener, event), hears
// each event.

// The record of slot n (no check of n or of the active byte).
uint32_t PeerRecordAt(uint32_t table, int32_t n);
// The key word (+8) of a peer record.
int32_t GetMessageWord8(uint32_t record);
// The first active record of slots 1 to 14 (and slot 0 first when
// `includeLocal` is non-zero) whose key is `key`; 0 when there is none. The
// transport knows it as FindPeerByKey.
uint32_t FindPeerRecordByKey(uint32_t table, int32_t key, int32_t includeLocal);
// Appends a listener to the list (the transport's RegisterPeerListener). A
// node that cannot be allocated leaves the listener out (logged).
void AddTransportListener(uint32_t table, uint32_t listener);
// Removes every node of the listener (UnregisterPeerListener).
void RemoveTransportListener(uint32_t table, uint32_t listener);
// Hands the event to slot 0 of every listener, first registered first
// (NotifyPeerListeners).
void NotifyPeerListeners(uint32_t table, uint32_t event);

}  // namespace game
