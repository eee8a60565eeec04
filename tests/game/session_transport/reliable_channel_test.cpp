/*
 * Plays out the reliable channel between a host and two client consoles. Sending stamps a message
 * with a sequence number and sender id and keeps a pending record, which an acknowledgement ends,
 * or age if none comes. On the receiving side the filter acknowledges copies and lets the first
 * one through to dispatch. Messages travel either through Deliver or by direct calls on a channel
 * with a chosen source address. Resends and expiry need two steps in order: AdvanceMs moves the
 * time, then UpdateReliableChannel acts on it.
 */
#include "game/session_transport/reliable_channel.h"

#include <cstring>
#include <vector>

#include "game/online/online_data.h"
#include "game/session_transport/messages.h"
#include "game/session_transport/session_send.h"
#include "session_consoles.h"

namespace {

using namespace game;

constexpr uint32_t kReliableChannelMessage = 0x40000000;
constexpr uint32_t kSecondMessage = 0x40000400;
constexpr uint32_t kNowhere = 0x7F000009;

class ReliableChannelTest : public vk8test::SessionConsoles {
 protected:
  void SetUp() override {
    vk8test::SessionConsoles::SetUp();
    // Besides the drop counts this zeroes the dispatch counts that Dispatched reads, so the exact
    // totals below start from 0.
    ResetDroppedSessionDatagrams();
    Claim(kReliableChannelMessage, 0x800);
  }
  // A message of the type in the guest buffer, its payload zero.
  static uint32_t Message(uint8_t type, uint32_t at = kReliableChannelMessage) {
    // Clearing the full wire length wipes the sequence and sender id left by an earlier use of the
    // buffer. Reuse is fine while earlier messages are still pending, because the channel's
    // records hold their own copies.
    std::memset(GuestToHost(at), 0, kMaxMessageWireLength);
    PrepareMessageOfType(at, type);
    return at;
  }
  static std::size_t Dispatched(uint8_t type) {
    return DispatchedSessionMessageCounts().byType[type];
  }
};

TEST_F(ReliableChannelTest, AnUnacknowledgedMessageGoesAtMostEightTimesAndIsGivenUpAfterFourSeconds) {
  const uint32_t m = Message(kMessageTypeSessionStart);
  SendSessionMessage(host_, m, kClientAddress);
  EXPECT_EQ(GetMessageSequence(m), 0u);
  EXPECT_EQ(GetMessageSenderId(m), kHostId) << "the opened transport's own id";
  EXPECT_EQ(PendingReliableCount(Channel(host_)), 1u);
  // Millisecond by millisecond: a resend after more than 500 ms since the
  // last, the record gone after more than 4,000 since the first.
  std::vector<uint32_t> resends;
  uint32_t gone = 0;
  uint32_t sent = PacketsSent(host_);
  // Both limits are strict, so the first resend comes at 501 ms and the next one 501 ms after
  // that. The seventh falls at 3507; an eighth would be due at 4008, but the record goes at 4001.
  // With the first send that makes eight copies.
  for (uint32_t ms = 1; ms <= 4100; ++ms) {
    AdvanceMs(1);
    UpdateReliableChannel(Channel(host_));
    if (PacketsSent(host_) != sent) resends.push_back(ms);
    sent = PacketsSent(host_);
    if (gone == 0 && PendingReliableCount(Channel(host_)) == 0) gone = ms;
  }
  EXPECT_EQ(resends, (std::vector<uint32_t>{501, 1002, 1503, 2004, 2505, 3006, 3507}));
  EXPECT_EQ(gone, 4001u);
  // The client got eight copies: each acknowledged, one dispatched.
  const uint32_t acks = PacketsSent(client_);
  // The copies waited unread in the client's socket until now, so one delivery meets all eight,
  // each with sequence 0 and the host's id.
  ASSERT_TRUE(Deliver(client_));
  EXPECT_EQ(PacketsSent(client_) - acks, 8u);
  EXPECT_EQ(Dispatched(kMessageTypeSessionStart), 1u);
  // Acknowledgements of a message given up change nothing.
  ASSERT_TRUE(Deliver(host_));
  EXPECT_EQ(PendingReliableCount(Channel(host_)), 0u);
}

TEST_F(ReliableChannelTest, ARepeatIsAcknowledgedAgainAndDispatchedOnceUntilItsHistoryExpires) {
  const uint32_t m = Message(kMessageTypeStartConfirmation);
  SendSessionMessage(client_, m, kHostAddress);
  AdvanceMs(501);
  UpdateReliableChannel(Channel(client_));  // the host did not answer yet: a resend
  const uint32_t acks = PacketsSent(host_);
  ASSERT_TRUE(Deliver(host_));
  EXPECT_EQ(PacketsSent(host_) - acks, 2u) << "acknowledged twice";
  EXPECT_EQ(Dispatched(kMessageTypeStartConfirmation), 1u);
  ASSERT_TRUE(Deliver(client_));
  EXPECT_EQ(PendingReliableCount(Channel(client_)), 0u) << "the first acknowledgement ends it";
  // Kept for ten seconds: the same message then passes again.
  std::memcpy(GuestToHost(kSecondMessage), GuestToHost(m), kMaxMessageWireLength);
  // The copy made above carries the sequence and id already stamped into the first message, so the
  // filter must take it for a repeat as long as the host remembers that one.
  AdvanceMs(10'000);
  UpdateReliableChannel(Channel(host_));
  EXPECT_EQ(ReceivedReliableCount(Channel(host_)), 1u) << "10,000 ms is not more than 10,000";
  // The filter returns 1 for a repeat and 0 for a message to dispatch. Meeting a repeat does not
  // renew the record's age: one millisecond later it is gone.
  EXPECT_EQ(FilterReliableMessage(Channel(host_), kSecondMessage, kClientAddress, kFilterReceiveLoop), 1u);
  AdvanceMs(1);
  UpdateReliableChannel(Channel(host_));
  EXPECT_EQ(ReceivedReliableCount(Channel(host_)), 0u);
  EXPECT_EQ(FilterReliableMessage(Channel(host_), kSecondMessage, kClientAddress, kFilterReceiveLoop), 0u);
}

TEST_F(ReliableChannelTest, MessagesAreToldApartBySequenceSenderAndSource) {
  // Both clients' first messages carry sequence 0: their ids tell them apart.
  SendSessionMessage(client_, Message(kMessageTypeStartConfirmation), kHostAddress);
  SendSessionMessage(other_, Message(kMessageTypeStartConfirmation), kHostAddress);
  ASSERT_TRUE(Deliver(host_));
  EXPECT_EQ(Dispatched(kMessageTypeStartConfirmation), 2u);
  // The same sequence and id from another address is another message.
  const uint32_t copy = Message(kMessageTypeStartConfirmation, kSecondMessage);
  // Sequence 0 with the client's id has already passed from the client's address, so only the
  // source differs here. The second call is then a repeat, as the first one was remembered under
  // the new address.
  SetMessageSenderId(kClientId, copy);
  EXPECT_EQ(FilterReliableMessage(Channel(host_), copy, kNowhere, kFilterReceiveLoop), 0u);
  EXPECT_EQ(FilterReliableMessage(Channel(host_), copy, kNowhere, kFilterReceiveLoop), 1u);
}

TEST_F(ReliableChannelTest, OnlyTheAcknowledgedTypesAreStampedAndOnlyJoinRepliesWhileJoining) {
  // A heartbeat bypasses the channel: no trailer, nothing kept.
  const uint32_t heartbeat = Message(kMessageTypeHeartbeat);
  // Offset 8 is where types 4 and 5 keep their sequence number, so a stamp written there by
  // mistake would overwrite this value.
  Store<uint32_t>(heartbeat + 8, 0xCAFE);
  SendSessionMessage(host_, heartbeat, kClientAddress);
  EXPECT_EQ(Load<uint32_t>(heartbeat + 8), 0xCAFEu);
  EXPECT_EQ(PendingReliableCount(Channel(host_)), 0u);
  EXPECT_EQ(GetMessageSequence(heartbeat), 0u);
  // Each acknowledged type at its own trailer.
  struct Case {
    uint8_t type;
    uint32_t sequenceAt;
  };
  // The sequence number takes four bytes at the given offset and the sender id the eight bytes
  // after it; for type 7 that is 48 and 52.
  const Case cases[] = {{0, 88}, {1, 112}, {2, 84}, {4, 8}, {5, 8}, {7, 48}};
  for (const Case& c : cases) {
    const uint32_t m = Message(c.type);
    RegisterReliableMessage(Channel(host_), m, kNowhere);
    EXPECT_EQ(Load<uint32_t>(m + c.sequenceAt), GetMessageSequence(m)) << int(c.type);
    EXPECT_EQ(Load<uint64_t>(m + c.sequenceAt + 4), kHostId) << int(c.type);
  }
  // Six registrations used the numbers 0 to 5. The heartbeat sent before them took none.
  EXPECT_EQ(ReliableChannelAt(Channel(host_)).nextSequence, 6u);
  // While joining only a join reply is acknowledged and kept.
  const uint32_t channel = Channel(client_);
  const uint32_t acks = PacketsSent(client_);
  const uint32_t announcement = Message(kMessageTypeMemberAnnouncement);
  SetMessageSequence(5, announcement);
  // In joining mode the filter still returns 0 for other types, so they are let through, but a
  // second copy is let through as well.
  EXPECT_EQ(FilterReliableMessage(channel, announcement, kHostAddress, kFilterJoining), 0u);
  EXPECT_EQ(FilterReliableMessage(channel, announcement, kHostAddress, kFilterJoining), 0u) << "not kept";
  EXPECT_EQ(PacketsSent(client_), acks);
  const uint32_t reply = Message(kMessageTypeJoinReply);
  SetMessageSequence(6, reply);
  EXPECT_EQ(FilterReliableMessage(channel, reply, kHostAddress, kFilterJoining), 0u);
  // The repeat is reported as one and yet acknowledged again, since the sender may have missed the
  // first acknowledgement.
  EXPECT_EQ(FilterReliableMessage(channel, reply, kHostAddress, kFilterJoining), 1u);
  EXPECT_EQ(PacketsSent(client_) - acks, 2u);
}

TEST_F(ReliableChannelTest, AnAcknowledgementFromElsewhereCancelsNothing) {
  SendSessionMessage(host_, Message(kMessageTypeSessionStart), kClientAddress);
  // The other client forges the client's acknowledgement.
  const uint32_t ack = Message(kMessageTypeAcknowledgement, kSecondMessage);
  // An acknowledgement names the message by its sequence number and its original sender, here the
  // host's first message. Both are right in the forged one, so only the address it comes from
  // gives it away.
  SetMessageSequence(0, ack);
  SetMessageSenderId(kHostId, ack);
  SendToPeer(other_, ack, kHostAddress);
  ASSERT_TRUE(Deliver(host_));
  EXPECT_EQ(PendingReliableCount(Channel(host_)), 1u);
  EXPECT_EQ(RefusedPeerMessageCounts().notFromDestination, 1u);
  EXPECT_EQ(LogLines("refused a type-6 message from 127.0.0.4"), 1u);
  // The client's own ends it.
  ASSERT_TRUE(Deliver(client_));
  ASSERT_TRUE(Deliver(host_));
  EXPECT_EQ(PendingReliableCount(Channel(host_)), 0u);
  // A message to this console itself is acknowledged from its own address.
  SendSessionMessage(host_, Message(kMessageTypeMemberDeparture), Load<uint32_t>(kOwnConsoleAddress));
  EXPECT_EQ(PendingReliableCount(Channel(host_)), 1u);
  ASSERT_TRUE(Deliver(host_));  // the departure, acknowledged to itself, and that acknowledgement
  EXPECT_EQ(PendingReliableCount(Channel(host_)), 0u);
}

TEST_F(ReliableChannelTest, TheListsAreBoundedAndTheOldestGoFirst) {
  const uint32_t channel = Channel(host_);
  // The loop runs once more than the list holds. The extra message pushes out sequence 0, which
  // leaves 1 at the front and 64 at index 63.
  for (uint32_t i = 0; i <= kMaxPendingRecords; ++i) RegisterReliableMessage(channel, Message(4), kNowhere);
  ASSERT_EQ(PendingReliableCount(channel), kMaxPendingRecords);
  EXPECT_EQ(GetMessageSequence(ReliableRecordAt(PendingReliableRecord(channel, 0)).message), 1u);
  EXPECT_EQ(GetMessageSequence(ReliableRecordAt(PendingReliableRecord(channel, 63)).message), 64u);
  const uint32_t m = Message(5);
  // The filter does not stamp messages, so each number is set by hand; with an unchanged number
  // the second call would already be a repeat.
  for (uint32_t i = 0; i <= kMaxReceivedRecords; ++i) {
    SetMessageSequence(i, m);
    ASSERT_EQ(FilterReliableMessage(channel, m, kNowhere, kFilterReceiveLoop), 0u);
  }
  ASSERT_EQ(ReceivedReliableCount(channel), kMaxReceivedRecords);
  EXPECT_EQ(GetMessageSequence(ReliableRecordAt(ReceivedReliableRecord(channel, 0)).message), 1u);
  EXPECT_EQ(LogLines("full ("), 2u) << "once for each list";
  // Destroying frees every record and copy.
  const uint32_t record = PendingReliableRecord(channel, 0);
  // Both addresses are read before the channel is destroyed, because its list no longer leads to
  // them afterwards.
  const uint32_t copy = ReliableRecordAt(record).message;
  DestroyReliableChannel(channel);
  EXPECT_EQ(PendingReliableCount(channel), 0u);
  EXPECT_EQ(ReceivedReliableCount(channel), 0u);
  EXPECT_EQ(console::HeapBytesFrom(record), 0u);
  EXPECT_EQ(console::HeapBytesFrom(copy), 0u);
}

}  // namespace
