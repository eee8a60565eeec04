// The peer table of the session transport's peer network: the fifteen peer
// records (slot 0 the local console, 1 to 14 remote consoles), the session
// block that the host distributes, the listeners that hear of peers coming
// and going, and the buffer the peer list is built in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

inline constexpr int32_t kPeerSlots = 15;

// The 32 bytes of a peer that the consoles exchange (message types 12, 13).
struct PeerDescriptor {
  be<uint64_t> userId;
  be<int32_t> key;        // the peer's number in the session: the host 0, -1 until told
  uint8_t state;          // 1 to 15 take car states; 17 left
  uint8_t flags;          // bit 7, bit 6, bits 0-5 role code
  uint8_t raceByte;
  uint8_t orderByte;      // bit 7 the voice bit; bits 0-6 race order echo, 127 none
  be<int32_t> raceWord16;
  be<uint32_t> regionResult;  // top byte region index, low 24 bits result value
  be<int32_t> raceWord24;
  be<int32_t> conflictKey;    // a peer whose member this console could not join; -1 none
};
static_assert(offsetof(PeerDescriptor, key) == 8);
static_assert(offsetof(PeerDescriptor, state) == 12);
static_assert(offsetof(PeerDescriptor, orderByte) == 15);
static_assert(offsetof(PeerDescriptor, raceWord16) == 16);
static_assert(offsetof(PeerDescriptor, regionResult) == 20);
static_assert(offsetof(PeerDescriptor, conflictKey) == 28);
static_assert(sizeof(PeerDescriptor) == 32);

inline constexpr uint8_t kPeerStateLeft = 17;

struct PeerRecord {
  PeerDescriptor descriptor;
  be<uint32_t> address;   // 0: none yet
  char name[16];          // zero-terminated
  be<int32_t> countdown;  // clock units
  uint8_t active;         // 1 while the slot is in use
  uint8_t hostMark;
  uint8_t seenMark;
  uint8_t unused3B;
};
static_assert(offsetof(PeerRecord, address) == 32);
static_assert(offsetof(PeerRecord, name) == 36);
static_assert(offsetof(PeerRecord, countdown) == 52);
static_assert(offsetof(PeerRecord, active) == 56);
static_assert(offsetof(PeerRecord, hostMark) == 57);
static_assert(sizeof(PeerRecord) == 60);

// The session state the host shares: a 20-byte wire image, then fields that
// stay on this console.
struct SessionBlock {
  be<int32_t> nextKey;
  uint8_t sessionState;   // 13: the host ends the session
  uint8_t hostKey;
  uint8_t byte6;
  uint8_t byte7;
  uint8_t byte8;
  uint8_t peerCount;      // including the host
  uint8_t sessionProperty2F;
  uint8_t byte11;
  be<int32_t> kickKey;    // -1 none
  be<int32_t> startMark;  // the race start on the session clock; 0x7FFFFFFF none
  be<int32_t> word20;
  be<int32_t> blockCountdown;
  be<int32_t> listCountdown;
  uint8_t listComplete;
  uint8_t blockReceived;
  uint8_t unused22[2];
  be<uint32_t> owner;     // the SessionTransport
};
static_assert(offsetof(SessionBlock, sessionState) == 4);
static_assert(offsetof(SessionBlock, peerCount) == 9);
static_assert(offsetof(SessionBlock, kickKey) == 12);
static_assert(offsetof(SessionBlock, startMark) == 16);
static_assert(offsetof(SessionBlock, blockCountdown) == 24);
static_assert(offsetof(SessionBlock, listComplete) == 32);
static_assert(offsetof(SessionBlock, owner) == 36);
static_assert(sizeof(SessionBlock) == 40);
inline constexpr uint32_t kSessionBlockWireSize = 20;
inline constexpr uint8_t kSessionStateEnding = 13;
// The start mark while it is not set.
inline constexpr int32_t kNoStartMark = 0x7FFFFFFF;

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
static_assert(sizeof(PeerListenerList) == 12);

struct PeerTable {
  PeerRecord records[kPeerSlots];
  SessionBlock block;
  PeerListenerList listeners;
  uint8_t messageBuffer[508];
};
static_assert(offsetof(PeerTable, block) == 900);
static_assert(offsetof(PeerTable, listeners) == 940);
static_assert(sizeof(PeerTable) == 1460);

inline PeerTable& PeerTableAt(uint32_t table) { return *GuestRef<PeerTable>(table); }
inline PeerRecord& PeerRecordRef(uint32_t record) { return *GuestRef<PeerRecord>(record); }
inline uint32_t SessionBlockOf(uint32_t table) { return table + offsetof(PeerTable, block); }
inline constexpr int32_t kRemotePeerCountdown = 9000;
inline constexpr uint32_t kPeerNameSize = 16;

// A peer came or went: kind 0 added (with its name), 1 left, 2 the local
// console is listed complete; its key; a copy of its record. The race
// mode's SessionEvent.
struct PeerNotification {
  be<int32_t> kind;
  be<int32_t> key;
  PeerRecord peer;
};
static_assert(sizeof(PeerNotification) == 68);
inline constexpr int32_t kPeerNotificationAdded = 0;
inline constexpr int32_t kPeerNotificationLeft = 1;
inline constexpr int32_t kPeerNotificationListComplete = 2;

// A PeerListener is an object part of one class-table word whose slot 0,
// OnPeerNotification(listener, notification), hears each notification.

// The record of slot n (no check of n or of the active byte).
uint32_t PeerRecordAt(uint32_t table, int32_t n);
// The lookups take the first active record in slot order; slots 1 to 14, or
// 0 to 14 when `includeLocal` is not 0; 0 when none matches.
uint32_t FindPeerById(uint32_t table, uint64_t userId, int32_t includeLocal);
// FindPeerByKey is the race mode's FindPeerRecordByKey.
uint32_t FindPeerByKey(uint32_t table, int32_t key, int32_t includeLocal);
// Remote records only.
uint32_t FindPeerByAddress(uint32_t table, uint32_t address);
// The record of the block's host key, the local one included.
uint32_t FindHostPeer(uint32_t table);
uint32_t IsPeerListComplete(uint32_t table);
// Clears the remote host marks; then gives the remote record of the host key
// the address and the host mark: 1, or 0 when there is none.
uint32_t MarkHostPeer(uint32_t table, uint32_t address);

// Everything but the conflict key cleared; the order byte 127.
void ClearPeerRecord(uint32_t record);
void ClearPeerRecords(uint32_t table);
// The block's wire fields and local fields reset; the owner stays.
void ResetSessionBlock(uint32_t block);
// The peers the session block counts (the host included): 0 once the block
// is reset, 1 or more while this console takes part in a session.
int32_t GetMessageBlockCount(uint32_t block);
void ResetPeerTable(uint32_t table);
void ResetPeerTableForOwner(uint32_t table, uint32_t owner);
// The table for a hosted session (key 0, host mark, list complete) or a
// joined one (key -1): the name is copied within 16 bytes, terminated.
uint32_t InitPeerTableAsHost(uint32_t table, uint64_t userId, uint32_t name);
uint32_t InitPeerTableAsClient(uint32_t table, uint64_t userId, uint32_t name);
void ConstructPeerTable(uint32_t table);
void DestroyPeerTable(uint32_t table);

// Appends a listener (duplicates allowed). A node that cannot be allocated
// leaves the listener out (logged). The race mode's AddTransportListener.
void RegisterPeerListener(uint32_t table, uint32_t listener);
// Whether `listener` is in the table's listener list.
bool IsPeerListener(uint32_t table, uint32_t listener);
// Removes every node of the listener. The race mode's
// RemoveTransportListener.
void UnregisterPeerListener(uint32_t table, uint32_t listener);
void MakePeerNotification(uint32_t notification, int32_t kind, int32_t key, uint32_t record);
// Hands the notification to slot 0 of every listener, first registered first.
void NotifyPeerListeners(uint32_t table, uint32_t notification);
// Empties the listener list, freeing its nodes.
void ClearPeerListeners(uint32_t table);

}  // namespace game
