/*
 * Numbers outgoing messages, keeps a copy of each until its destination acknowledges it, and
 * resends the copies that stay unanswered. RegisterReliableMessage stamps a message and files it
 * in the channel's pending list. FilterReliableMessage takes incoming traffic: an acknowledgement
 * removes its pending record, while an acknowledged type is answered and checked against the
 * received list, so that a repeat is handled once. UpdateReliableChannel has to run regularly, as
 * it alone resends and drops records by age. Both lists live in guest memory as arrays of record
 * addresses, oldest first, and each record owns its message copy.
 */
#include "game/session_transport/reliable_channel.h"

#include <spdlog/spdlog.h>
#include <algorithm>
#include <cstring>

#include "console/heap.h"
#include "console/timing.h"
#include "game/online/online_data.h"
#include "game/session_transport/event_log.h"
#include "game/session_transport/messages.h"
#include "game/session_transport/peer_messages.h"
#include "game/session_transport/session_send.h"
#include "game/session_transport/session_transport.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

constexpr uint32_t kFirstListCapacity = 8;
constexpr uint32_t kLoopback = 0x7F000001;

// Where a type keeps its identity. The 8-byte sender id directly follows the 4-byte sequence
// number, so each pair of offsets below differs by 4.
struct Trailer {
  uint32_t sequence;  // offset of the sequence number; 0 for a type without one
  uint32_t senderId;
};
Trailer TrailerOf(uint8_t type) {
  switch (type) {
    case kMessageTypeJoinRequest: return {88, 92};
    case kMessageTypeJoinReply: return {112, 116};
    case kMessageTypeMemberAnnouncement: return {84, 88};
    case kMessageTypeSessionStart:
    case kMessageTypeStartConfirmation:
    case kMessageTypeAcknowledgement: return {8, 12};
    case kMessageTypeMemberDeparture: return {48, 52};
    default: return {0, 0};
  }
}
uint8_t TypeOf(uint32_t message) { return Load<uint8_t>(message + 2); }
// Acknowledgements carry a sequence number too, but are excluded here: acknowledging them would
// make two consoles answer each other without end.
bool IsAcknowledgedType(uint8_t type) { return type != kMessageTypeAcknowledgement && TrailerOf(type).sequence != 0; }

// One flag per list, so a warning about one does not silence the other. They are shared by all
// channels.
OnceFlag g_pending_full_logged;
OnceFlag g_history_full_logged;

ReliableChannel& C(uint32_t channel) { return ReliableChannelAt(channel); }

// The pointer arrays: begin, end and capacity-end words of one list.
struct List {
  // These refer to the channel's own words, so a change made through a List reaches the channel at
  // once, and a List taken earlier still sees the new storage after Append has grown it.
  be<uint32_t>& begin;
  be<uint32_t>& end;
  be<uint32_t>& capacityEnd;
  uint32_t Count() const { return (uint32_t(end) - uint32_t(begin)) / 4; }
  // The index is not checked; it must be below Count().
  uint32_t At(uint32_t i) const { return Load<uint32_t>(uint32_t(begin) + 4 * i); }
};
List Pending(uint32_t channel) { return {C(channel).pendingBegin, C(channel).pendingEnd, C(channel).pendingCapacityEnd}; }
List Received(uint32_t channel) {
  return {C(channel).receivedBegin, C(channel).receivedEnd, C(channel).receivedCapacityEnd};
}

// The message goes first, because its address is read from the record.
void FreeRecord(uint32_t record) {
  console::OperatorDelete(ReliableRecordAt(record).message);
  console::OperatorDelete(record);
}

// Frees the record at `i` and closes the gap (the others keep their order).
void EraseAt(const List& list, uint32_t i) {
  FreeRecord(list.At(i));
  const uint32_t at = uint32_t(list.begin) + 4 * i;
  const uint32_t last = uint32_t(list.end);
  // The ranges overlap, hence memmove. Erasing index 1 of 5 moves the 12 bytes of records 2 to 4
  // down by 4; erasing the last record moves 0 bytes.
  std::memmove(GuestToHost(at), GuestToHost(at + 4), last - at - 4);
  list.end = last - 4;
}

void Append(const List& list, uint32_t record) {
  // An all-zero list also meets this test, so a new channel needs no storage until its first
  // record.
  if (list.end == list.capacityEnd) {
    const uint32_t count = list.Count();
    // Capacity runs 8, 16, 32 and so on; the list is full here, so count equals the old capacity.
    const uint32_t capacity = count == 0 ? kFirstListCapacity : 2 * count;
    const uint32_t storage = console::OperatorNew(4 * capacity);
    // The old entries must be copied before their storage is released below. Only the addresses
    // move; the records stay where they are.
    if (count != 0) std::memcpy(GuestToHost(storage), GuestToHost(list.begin), 4 * count);
    console::OperatorDelete(list.begin);
    list.begin = storage;
    list.end = storage + 4 * count;
    list.capacityEnd = storage + 4 * capacity;
  }
  Store<uint32_t>(list.end, record);
  list.end = uint32_t(list.end) + 4;
}

// Leaves the three words at zero, the same empty state as after construction, so clearing again
// finds no records and Append can start over.
void ClearList(const List& list) {
  for (uint32_t i = 0, n = list.Count(); i < n; ++i) FreeRecord(list.At(i));
  console::OperatorDelete(list.begin);
  list.begin = 0;
  list.end = 0;
  list.capacityEnd = 0;
}

// Makes room for one more record in a list of at most `limit`: the oldest
// goes first.
void MakeRoom(const List& list, uint32_t limit, uint32_t colour, const char* what, OnceFlag& logged) {
  if (list.Count() < limit) return;
  // Append adds at the end and EraseAt keeps the order, so index 0 is the oldest. Only one record
  // is removed, which suffices because both callers call this before each Append. The limit must
  // be at least 1.
  const uint32_t oldest = list.At(0);
  // The type name is read from the record, so this has to come before EraseAt frees it.
  SessionEventValue(colour, "%s full: the oldest %s goes", what, GetReliableTypeName(ReliableRecordAt(oldest).message));
  if (logged.First()) {
    if (auto* l = CoreLogger()) l->warn("[session] {} full ({} records): the oldest go first", what, limit);
  }
  EraseAt(list, 0);
}

// The record holds its own copy of the message, and the list it is appended to becomes responsible
// for freeing both.
uint32_t NewRecord(uint32_t message, uint32_t address) {
  const uint32_t record = console::OperatorNew(sizeof(ReliableRecord));
  InitReliableRecord(record, message, address);
  return record;
}

// The number alone is not enough: each channel counts from 0, so two senders can use the same one.
bool SameIdentity(uint32_t message, uint32_t sequence, uint64_t senderId) {
  return GetMessageSequence(message) == sequence && GetMessageSenderId(message) == senderId;
}

// An acknowledgement comes from the pending message's destination; a message
// this console sent to itself (the own-console address) is acknowledged from
// its own address.
bool FromDestination(uint32_t channel, uint32_t destination, uint32_t source) {
  if (destination == source) return true;
  // Any other destination must match exactly; the alternatives below apply only to a message sent
  // to the own-console address.
  if (destination != Load<uint32_t>(kOwnConsoleAddress)) return false;
  const uint32_t transport = C(channel).transport;
  // The first word of the local member's network address.
  const uint32_t own = transport != 0 ? Load<uint32_t>(transport + offsetof(SessionTransport, localMember)) : 0;
  return source == kLoopback || (own != 0 && source == own);
}

// The unsigned subtraction survives the tick counter's wrap: now 5 and then 0xFFFFFFFB give 10.
// The signed result holds for ages below 2^31 ms, about 24 days.
int32_t Age(uint32_t now, uint32_t then) { return int32_t(now - then); }

// Allocated once per thread and reused, so each acknowledgement overwrites the previous one.
uint32_t AcknowledgementBuffer() {
  static thread_local uint32_t buffer = rex::memory::AllocateGuestData(kMaxMessageWireLength);
  return buffer;
}

}  // namespace

// Returns 0 for a type without a sequence number, but 0 is also the first number a channel gives
// out, so callers that care must look at the type.
uint32_t GetMessageSequence(uint32_t message) {
  const Trailer t = TrailerOf(TypeOf(message));
  return t.sequence == 0 ? 0 : Load<uint32_t>(message + t.sequence);
}

void SetMessageSequence(uint32_t sequence, uint32_t message) {
  const Trailer t = TrailerOf(TypeOf(message));
  if (t.sequence != 0) Store<uint32_t>(message + t.sequence, sequence);
}

uint64_t GetMessageSenderId(uint32_t message) {
  const Trailer t = TrailerOf(TypeOf(message));
  return t.senderId == 0 ? 0 : Load<uint64_t>(message + t.senderId);
}

void SetMessageSenderId(uint64_t id, uint32_t message) {
  const Trailer t = TrailerOf(TypeOf(message));
  if (t.senderId != 0) Store<uint64_t>(message + t.senderId, id);
}

const char* GetReliableTypeName(uint32_t message) {
  switch (TypeOf(message)) {
    case kMessageTypeJoinRequest: return "join request";
    case kMessageTypeJoinReply: return "join reply";
    case kMessageTypeMemberAnnouncement: return "announcement";
    case kMessageTypeSessionStart: return "session start";
    case kMessageTypeStartConfirmation: return "start confirmation";
    case kMessageTypeMemberDeparture: return "departure";
    default: return "message";
  }
}

// Copies the message into a buffer of the full wire size, so the caller may reuse its own while
// the record waits to be resent or compared.
void InitReliableRecord(uint32_t record, uint32_t message, uint32_t address) {
  ReliableRecord& r = ReliableRecordAt(record);
  const uint32_t copy = console::OperatorNew(kMaxMessageWireLength);
  std::memset(GuestToHost(copy), 0, kMaxMessageWireLength);
  PrepareMessageOfType(copy, TypeOf(message));
  // The minimum keeps a message that states a larger length from writing past the copy.
  std::memcpy(GuestToHost(copy), GuestToHost(message), std::min(GetMessageWireLength(message), kMaxMessageWireLength));
  r.message = copy;
  r.address = address;
  r.firstTime = console::GetTickCount();
  // Counts registration as the first send, so the first resend waits a full kReliableResendMs.
  r.lastSendTime = uint32_t(r.firstTime);
}

// Zeroing gives two empty lists, sequence 0 and owner 0. The owner has to be set before the first
// registration, which writes it into the message.
uint32_t ConstructReliableChannel(uint32_t channel, uint32_t transport) {
  std::memset(GuestToHost(channel), 0, sizeof(ReliableChannel));
  C(channel).transport = transport;
  return channel;
}

void DestroyReliableChannel(uint32_t channel) {
  ClearList(Pending(channel));
  ClearList(Received(channel));
}

void SetReliableChannelOwner(uint32_t channel, uint64_t ownerId) { C(channel).ownerId = ownerId; }

uint32_t PendingReliableCount(uint32_t channel) { return Pending(channel).Count(); }
uint32_t ReceivedReliableCount(uint32_t channel) { return Received(channel).Count(); }
uint32_t PendingReliableRecord(uint32_t channel, uint32_t index) { return Pending(channel).At(index); }
uint32_t ReceivedReliableRecord(uint32_t channel, uint32_t index) { return Received(channel).At(index); }

// Stamps the caller's message in place and files a copy, but sends nothing. It must run before the
// message is sent, so that the sent bytes and the copy carry the same identity. Types that are not
// acknowledged are left untouched.
void RegisterReliableMessage(uint32_t channel, uint32_t message, uint32_t address) {
  if (!IsAcknowledgedType(TypeOf(message))) return;
  ReliableChannel& c = C(channel);
  SetMessageSequence(c.nextSequence, message);
  SetMessageSenderId(c.ownerId, message);
  const List pending = Pending(channel);
  MakeRoom(pending, kMaxPendingRecords, event_colour::kYellow, "the list of unacknowledged messages",
           g_pending_full_logged);
  Append(pending, NewRecord(message, address));
  SessionEventValue(event_colour::kYellow, "sending %s %u reliably", GetReliableTypeName(message),
                    uint32_t(c.nextSequence));
  c.nextSequence = uint32_t(c.nextSequence) + 1;
}

// Returns 1 when the message is finished with here (an acknowledgement or a repeat) and 0 when the
// caller should handle it.
uint32_t FilterReliableMessage(uint32_t channel, uint32_t message, uint32_t source, uint32_t mode) {
  const uint8_t type = TypeOf(message);
  const uint32_t sequence = GetMessageSequence(message);
  const uint64_t senderId = GetMessageSenderId(message);
  const auto id = static_cast<unsigned long long>(senderId);
  if (type == kMessageTypeAcknowledgement) {
    const List pending = Pending(channel);
    bool elsewhere = false;
    for (uint32_t i = 0, n = pending.Count(); i < n; ++i) {
      const ReliableRecord& r = ReliableRecordAt(pending.At(i));
      if (!SameIdentity(r.message, sequence, senderId)) continue;
      if (FromDestination(channel, r.address, source)) {
        EraseAt(pending, i);
        return 1;
      }
      // The identity fits but the address does not. The search goes on, since a later record may
      // hold the same identity for another destination.
      elsewhere = true;
    }
    if (elsewhere) RefusePeerMessage(source, PeerRefusal::kNotFromDestination, type);
    SessionEventValue(event_colour::kYellow, "acknowledgement of an unknown message %u from %016llX", sequence, id);
    return 1;
  }
  // While joining, only the join reply is acknowledged and remembered. A session start arriving in
  // that mode, for example, returns 0 with no answer and no history record.
  const bool acknowledged = mode == kFilterJoining ? type == kMessageTypeJoinReply : IsAcknowledgedType(type);
  if (!acknowledged) return 0;
  // Acknowledged before the repeat test: the first acknowledgement may have
  // been lost.
  const uint32_t ack = AcknowledgementBuffer();
  std::memset(GuestToHost(ack), 0, kMaxMessageWireLength);
  // Sets the type byte, which the two setters below need to find their offsets; on the zeroed
  // buffer alone they would store nothing.
  PrepareMessageOfType(ack, kMessageTypeAcknowledgement);
  SetMessageSequence(sequence, ack);
  SetMessageSenderId(senderId, ack);
  SendToPeer(C(channel).transport, ack, source);
  SessionEventValue(event_colour::kYellow, "acknowledged %s %u from %016llX", GetReliableTypeName(message), sequence,
                    id);
  const List received = Received(channel);
  for (uint32_t i = 0, n = received.Count(); i < n; ++i) {
    const ReliableRecord& r = ReliableRecordAt(received.At(i));
    // The source address counts as well, so the same identity from another address is a new
    // message.
    if (SameIdentity(r.message, sequence, senderId) && uint32_t(r.address) == source) {
      SessionEventValue(event_colour::kCyan, "repeated %s %u dropped", GetReliableTypeName(message), sequence);
      return 1;
    }
  }
  MakeRoom(received, kMaxReceivedRecords, event_colour::kCyan, "the history of received messages",
           g_history_full_logged);
  Append(received, NewRecord(message, source));
  SessionEventValue(event_colour::kCyan, "accepted %s %u", GetReliableTypeName(message), sequence);
  return 0;
}

// Old records go before the resend pass, so a message past its limit is not sent once more.
void UpdateReliableChannel(uint32_t channel) {
  const List pending = Pending(channel);
  uint32_t now = console::GetTickCount();
  // Count() is read again on each turn because EraseAt shortens the list. After an erase the index
  // stays, as the next record has moved into its place.
  for (uint32_t i = 0; i < pending.Count();) {
    const ReliableRecord& r = ReliableRecordAt(pending.At(i));
    // Measured from registration; resends change only lastSendTime and so do not extend the limit.
    if (Age(now, r.firstTime) > kReliableGiveUpMs) {
      SessionEventValue(event_colour::kYellow, "gave up %s %u: not acknowledged", GetReliableTypeName(r.message),
                        GetMessageSequence(r.message));
      EraseAt(pending, i);
    } else {
      ++i;
    }
  }
  const List received = Received(channel);
  now = console::GetTickCount();
  for (uint32_t i = 0; i < received.Count();) {
    const ReliableRecord& r = ReliableRecordAt(received.At(i));
    // Once forgotten, a message that arrives again is accepted as new, so this age sets how long
    // repeats are recognised.
    if (Age(now, r.firstTime) > kReliableHistoryMs) {
      SessionEventValue(event_colour::kCyan, "forgot %s %u", GetReliableTypeName(r.message),
                        GetMessageSequence(r.message));
      EraseAt(received, i);
    } else {
      ++i;
    }
  }
  now = console::GetTickCount();
  for (uint32_t i = 0; i < pending.Count();) {
    ReliableRecord& r = ReliableRecordAt(pending.At(i));
    if (Age(now, r.lastSendTime) <= kReliableResendMs) {
      ++i;
      continue;
    }
    r.lastSendTime = now;
    SessionEventValue(event_colour::kYellow, "resending %s %u", GetReliableTypeName(r.message),
                      GetMessageSequence(r.message));
    // A result of 0 drops the record at once, without waiting for the give-up time.
    if (SendToPeerChecked(C(channel).transport, r.message, r.address) == 0) {
      SessionEventValue(event_colour::kYellow, "dropped %s %u: the resend failed", GetReliableTypeName(r.message),
                        GetMessageSequence(r.message));
      EraseAt(pending, i);
    } else {
      ++i;
    }
  }
}

}  // namespace game
