/*
 * Keeps the peer table in step with what peers and the host send. Record 0 is this console's own
 * and remote peers take the slots from 1 up. The host admits descriptors that come without a key
 * and numbers them; a client copies the host's session block and merges the host's list. Both ways
 * run through MergePeerDescriptors, and listeners are told when a peer is added or leaves and when
 * a client's or host's list is complete.
 */
#include "game/session_transport/peer_admission.h"

#include <cstring>

#include "console/text_conversion.h"
#include "game/session_transport/messages.h"
#include "game/session_transport/peer_network.h"
#include "game/session_transport/session_transport.h"

namespace game {

namespace {

// These sizes equal the ones messages.cpp gives for the same types, so a change there has to be
// made here too.
constexpr uint16_t kDescriptorMessageSize = 38;
constexpr uint16_t kSessionBlockMessageSize = 26;
constexpr uint32_t kPeerListBase = 26;
constexpr int32_t kMaxSessionPeers = 14;

PeerTable& TableAt(uint32_t table) { return PeerTableAt(table); }
bool IsHost(const PeerTable& t) { return t.records[0].hostMark != 0; }

// The session member of a user id, through the block's owner.
uint32_t MemberOf(const PeerTable& t, uint64_t userId) {
  // Without an owner no member can be found, and the peer then gets neither a name nor an added
  // notification for now.
  const uint32_t owner = t.block.owner;
  return owner != 0 ? FindMemberByXuid(owner, userId) : 0;
}

void NameFromMember(PeerRecord& r, uint32_t member) {
  console::WideToLatin1(SessionMemberAt(member).name, kMemberNameUnits, r.name, kPeerNameSize);
}

// Listeners get a copy of the record as it is at this moment. The block is reused by the thread's
// next notification, so its contents last only until then.
void Notify(uint32_t table, int32_t kind, uint32_t record) {
  PeerNotification n;
  n.kind = kind;
  n.key = PeerRecordRef(record).descriptor.key;
  std::memcpy(&n.peer, GuestToHost(record), sizeof(PeerRecord));
  // The notification lives on the guest side for the listeners' calls.
  static thread_local uint32_t block = rex::memory::AllocateGuestData(sizeof(PeerNotification));
  std::memcpy(GuestToHost(block), &n, sizeof(n));
  NotifyPeerListeners(table, block);
}

uint32_t FreeRemoteRecord(uint32_t table) {
  for (int32_t n = 1; n < kPeerSlots; ++n) {
    if (TableAt(table).records[n].active == 0) return PeerRecordAt(table, n);
  }
  return 0;
}

// Overwrites the whole descriptor, key included, so a field that must differ has to be set
// afterwards. MergePeerListMessage clears the seen marks first; a record still at 0 after the
// merge was not updated from that list.
void TakeDescriptor(PeerRecord& r, const uint8_t* d) {
  std::memcpy(&r.descriptor, d, sizeof(PeerDescriptor));
  r.countdown = kRemotePeerCountdown;
  r.seenMark = 1;
}

// A client takes a peer's conflict report (which makes it leave when it
// names this console) only as the host relays it in its list: what a peer
// sends of itself keeps the conflict key the record had (none for a new
// record).
void TakeOwnDescriptor(PeerRecord& r, const uint8_t* d, bool isNew) {
  const int32_t conflictKey = isNew ? -1 : int32_t(r.descriptor.conflictKey);
  TakeDescriptor(r, d);
  r.descriptor.conflictKey = conflictKey;
}

}  // namespace

// A sourceAddress of 0 means the descriptors were relayed in a list; any other value is the
// address of the peer that sent its own. A descriptor passed over with continue does not affect
// the rest, whereas a return of 0 ends the batch, keeps what was already merged and skips the
// closing step for this console's own record.
uint32_t MergePeerDescriptors(uint32_t table, uint32_t descriptors, int32_t n, uint32_t sourceAddress) {
  PeerTable& t = TableAt(table);
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* d = GuestToHost(descriptors + uint32_t(i) * kPeerDescriptorSize);
    const PeerDescriptor& desc = *reinterpret_cast<const PeerDescriptor*>(d);
    const int32_t key = desc.key;
    // The host holds no remote record of key 0 (its own): such a
    // descriptor is skipped with the other unknown keys.
    if (IsHost(t) && key >= 0 && FindPeerByKey(table, key, 0) == 0) continue;
    if (key < 0) {
      // A negative key asks for admission, which only the host can grant.
      if (!IsHost(t)) return 0;
      // One record per user id: a repeated request (type 12 is not sent
      // reliably) is not admitted again.
      if (FindPeerById(table, desc.userId, 1) != 0) continue;
      // At a peerCount of 13 one more peer is let in and makes it 14; the next is turned away.
      if (t.block.peerCount >= kMaxSessionPeers) return 0;
      const uint32_t record = FreeRemoteRecord(table);
      if (record == 0) return 0;
      ClearPeerRecord(record);
      PeerRecord& r = PeerRecordRef(record);
      r.active = 1;
      TakeDescriptor(r, d);
      // Replaces the negative key that TakeDescriptor has just copied. With nextKey at 5 this peer
      // gets 5 and the next one 6; RemovePeer does not hand keys back.
      r.descriptor.key = t.block.nextKey;
      t.block.nextKey = t.block.nextKey + 1;
      r.address = sourceAddress;
      t.block.listCountdown = 0;
      t.block.peerCount = uint8_t(t.block.peerCount + 1);
      if (const uint32_t member = MemberOf(t, r.descriptor.userId); member != 0) {
        NameFromMember(r, member);
        Notify(table, kPeerNotificationAdded, record);
      }
      continue;
    }
    const bool own = sourceAddress != 0 && !IsHost(t);
    if (const uint32_t record = FindPeerByKey(table, key, 0); record != 0) {
      PeerRecord& r = PeerRecordRef(record);
      // Skipped when another record already holds this user id, as the update would leave two
      // records for one user.
      if (const uint32_t holder = FindPeerById(table, desc.userId, 0); holder != 0 && holder != record) continue;
      if (own) {
        TakeOwnDescriptor(r, d, false);
      } else {
        TakeDescriptor(r, d);
      }
      // An empty name shows that no member was found for this peer so far. The lookup is tried
      // again with each descriptor, and the late name, address and added notification are made up
      // here.
      if (r.name[0] == '\0') {
        if (const uint32_t member = MemberOf(t, r.descriptor.userId); member != 0) {
          if (r.address == 0) r.address = SessionMemberAt(member).sendAddress;
          NameFromMember(r, member);
          Notify(table, kPeerNotificationAdded, record);
        }
      }
      continue;
    }
    // One record per user id: a second key for a user already held is
    // not taken.
    if (FindPeerById(table, desc.userId, 0) != 0) continue;
    const uint32_t record = FreeRemoteRecord(table);
    if (record == 0) return 0;
    ClearPeerRecord(record);
    PeerRecord& r = PeerRecordRef(record);
    r.active = 1;
    if (own) {
      TakeOwnDescriptor(r, d, true);
    } else {
      TakeDescriptor(r, d);
    }
    const uint32_t member = MemberOf(t, r.descriptor.userId);
    // A peer that wrote itself is reached at the address it wrote from; a relayed one at its
    // member's send address. If a relayed peer has no member yet, the branch for known keys fills
    // both in later.
    if (sourceAddress != 0) {
      r.address = sourceAddress;
      if (member != 0) NameFromMember(r, member);
    } else if (member != 0) {
      r.address = SessionMemberAt(member).sendAddress;
      NameFromMember(r, member);
      // The host's list names this console too, which must not be announced as a new peer.
      if (r.descriptor.userId != t.records[0].descriptor.userId) Notify(table, kPeerNotificationAdded, record);
    }
  }
  PeerRecord& local = t.records[0];
  // This console's own entry from the list sits in a remote record for a moment. It yields the key
  // the host assigned and is then freed, so this console is not counted twice.
  if (const uint32_t self = FindPeerById(table, local.descriptor.userId, 0); self != 0) {
    PeerRecord& r = PeerRecordRef(self);
    // Taken over before the comparison, so that a newly assigned key, say 3 in place of -1, does
    // not by itself count as a difference.
    if (!IsHost(t) && local.descriptor.key < 0) local.descriptor.key = r.descriptor.key;
    if (std::memcmp(&local.descriptor, &r.descriptor, sizeof(PeerDescriptor)) != 0) local.countdown = 0;
    r.active = 0;
  }
  return 1;
}

uint32_t MergeDescriptorMessage(uint32_t table, uint32_t message, uint32_t sourceAddress) {
  if (Load<uint16_t>(message) != kDescriptorMessageSize) return 0;
  return MergePeerDescriptors(table, message + kMessageHeaderSize, 1, sourceAddress);
}

uint32_t MergePeerListMessage(uint32_t table, uint32_t message, uint32_t sourceAddress) {
  PeerTable& t = TableAt(table);
  for (PeerRecord& r : t.records) r.seenMark = 0;
  const uint32_t size = Load<uint16_t>(message);
  // The lower bound is tested first because the unsigned subtraction would wrap. The number of
  // descriptors comes from the size, not from the count byte; a size of 26 is a valid list of
  // none.
  if (size < kPeerListBase || (size - kPeerListBase) % kPeerDescriptorSize != 0) return 0;
  const int32_t n = int32_t((size - kPeerListBase) / kPeerDescriptorSize);
  // The host's own block is the authoritative one and is not overwritten. A client needs the new
  // peerCount before the completeness test below.
  if (!IsHost(t)) {
    std::memcpy(&t.block, GuestToHost(message + kMessageHeaderSize), kSessionBlockWireSize);
    t.block.blockReceived = 1;
  }
  if (MergePeerDescriptors(table, message + kPeerListDescriptors, n, 0) == 0) return 0;
  // Follows the merge because the host's record may have come with this very list.
  if (MarkHostPeer(table, sourceAddress) == 0) return 0;
  if (t.block.listComplete == 0) {
    // Starts at 1 for this console: a peerCount of 4 is met by three active remote records.
    int32_t count = 1;
    for (int32_t s = 1; s < kPeerSlots; ++s) count += t.records[s].active != 0 ? 1 : 0;
    if (count == t.block.peerCount) {
      t.block.listComplete = 1;
      Notify(table, kPeerNotificationListComplete, PeerRecordAt(table, 0));
    }
  }
  return 1;
}

uint32_t ApplySessionBlockMessage(uint32_t table, uint32_t message) {
  if (Load<uint16_t>(message) != kSessionBlockMessageSize) return 0;
  PeerTable& t = TableAt(table);
  if (!IsHost(t)) {
    std::memcpy(&t.block, GuestToHost(message + kMessageHeaderSize), kSessionBlockWireSize);
    t.block.blockReceived = 1;
  }
  return 1;
}

uint32_t RemovePeer(uint32_t network, uint64_t userId) {
  const uint32_t table = PeerTableOfNetwork(network);
  PeerTable& t = TableAt(table);
  const uint32_t record = FindPeerById(table, userId, 1);
  if (record == 0) return 0;
  PeerRecord& r = PeerRecordRef(record);
  // Set before the notification so that the listeners' copy shows the peer as gone; the slot is
  // released only after they have been told.
  r.descriptor.state = kPeerStateLeft;
  Notify(table, kPeerNotificationLeft, record);
  // This console's own record stays active even when its own user id is removed.
  if (r.descriptor.userId != t.records[0].descriptor.userId) r.active = 0;
  if (IsHost(t)) {
    // The test keeps a count of 0 from wrapping to 255. A client leaves the count alone, as it
    // takes it from the host's block.
    if (t.block.peerCount > 0) t.block.peerCount = uint8_t(t.block.peerCount - 1);
    t.block.blockCountdown = 0;
  }
  return 1;
}

}  // namespace game
