/*
 * Exercises online sockets between consoles simulated on loopback addresses, with the socket
 * records and message buffers in guest memory. A test opens a record under one address, builds a
 * message in the shared message buffer, sends it and polls the receiving record, then checks the
 * result code, the sender's address and the traffic counters. Dropped datagrams, per-second rates
 * and failing socket calls are covered the same way. The message and receive buffers are reused,
 * so each build or receive overwrites the one before.
 */
#include "game/online/online_socket.h"

#include <cstring>
#include <string>
#include <vector>

#include "console/network.h"
#include "console/timing.h"
#include "game/online/online_data.h"
#include "game/session_transport/messages.h"
#include "guest_test.h"
#include "net_test.h"

namespace {

using namespace game;
using vk8test::LoopbackConsoles;

constexpr uint32_t kSocketA = 0x40000000;
constexpr uint32_t kSocketB = 0x40000100;
constexpr uint32_t kMessage = 0x40001000;
constexpr uint32_t kBuffer = 0x40002000;
constexpr uint32_t kFrom = 0x40003000;
constexpr uint32_t kLength = 0x40003100;
// The longest datagram the tests accept by default: 508 bytes are taken and 509 are dropped.
constexpr int32_t kReceiveBuffer = 508;

class OnlineSocket : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    console::ResetNetwork();
    // One claim covers both socket records, which lie 0x100 bytes apart.
    Claim(kSocketA, 0x200);
    Claim(kMessage, 0x1000);
    Claim(kBuffer, 0x1000);
    Claim(kFrom, 0x200);
    WriteOnlineImageData();
  }
  void TearDown() override {
    console::ResetNetwork();
    GuestMemoryTest::TearDown();
  }

  // The address is chosen before the open, because the socket belongs to the console that is
  // current at that moment. Clearing the record first makes this a fresh open; the test of
  // replacing a socket calls OpenOnlineSocket directly to keep the old handle in place.
  static void Open(uint32_t record, const char* address) {
    LoopbackConsoles::Become(address);
    ClearSocketRecord(record);
    ASSERT_EQ(OpenOnlineSocket(record), 1u) << address;
  }
  static SocketRecord& S(uint32_t record) { return SocketRecordAt(record); }
  // A message of the type with its payload bytes counting up from `seed`.
  static uint32_t Message(uint8_t type, uint8_t seed) {
    std::memset(GuestToHost(kMessage), 0, 0x200);
    PrepareMessageOfType(kMessage, type);
    // The type must be set before this loop, since the wire length that bounds it is read from the
    // prepared message. The offset i counts from the start of the message, so the first payload
    // byte is seed + kMessageHeaderSize, and values wrap at 256.
    for (uint32_t i = kMessageHeaderSize; i < GetMessageWireLength(kMessage); ++i) {
      Store<uint8_t>(kMessage + i, uint8_t(seed + i));
    }
    return kMessage;
  }
  // Reads until something other than "nothing waiting" comes (loopback hands
  // a datagram over within the send, so this polls only a few times).
  static uint32_t Receive(uint32_t record, int32_t capacity = kReceiveBuffer) {
    uint32_t r = kReceiveNothing;
    // A dropped datagram ends the loop too, so callers can tell it from silence. The limit of 1000
    // tries turns a lost datagram into a failed expectation instead of a hang.
    for (int i = 0; i < 1000 && r == kReceiveNothing; ++i) r = ReceivePacket(record, kBuffer, capacity, kFrom, kLength);
    return r;
  }
  static console::SocketAddressIn From() { return *GuestRef<console::SocketAddressIn>(kFrom); }

  vk8test::TestClock clock_;
  LoopbackConsoles consoles_;
};

TEST_F(OnlineSocket, MessagesGoOutWholeToTheirPeerAndToTheConsoleItself) {
  Open(kSocketA, "127.0.0.2");
  Open(kSocketB, "127.0.0.3");
  const uint32_t b = LoopbackConsoles::Address("127.0.0.3");
  struct Case {
    uint8_t type;
    uint32_t wire;
  } const cases[] = {{kMessageTypeHeartbeat, 12}, {kMessageTypeCarState, 42}};
  uint32_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    Message(c.type, c.type);
    // The bytes are copied before the send, so the later comparison does not depend on the message
    // buffer staying unchanged.
    const std::vector<uint8_t> wire(GuestToHost(kMessage), GuestToHost(kMessage) + c.wire);
    ASSERT_EQ(SendPacket(kSocketA, kMessage, b), 1u);
    sent += c.wire + kPacketOverheadBytes;
    EXPECT_EQ(S(kSocketA).bytesSent, sent);
    const uint32_t received_before = S(kSocketB).bytesReceived;
    ASSERT_EQ(Receive(kSocketB), kReceiveTaken);
    EXPECT_EQ(ReadBE<uint32_t>(kLength), c.wire);
    EXPECT_EQ(std::memcmp(GuestToHost(kBuffer), wire.data(), c.wire), 0) << "the datagram as it was sent";
    EXPECT_EQ(From().address, LoopbackConsoles::Address("127.0.0.2"));
    EXPECT_EQ(From().port, console::kGamePort);
    EXPECT_EQ(S(kSocketB).bytesReceived, received_before + c.wire + kPacketOverheadBytes);
  }
  EXPECT_EQ(S(kSocketA).packetsSent, 2u);
  EXPECT_EQ(S(kSocketB).packetsReceived, 2u);
  // The counters include 66 bytes of overhead per packet: 12 + 66 = 78 for the heartbeat and 42 +
  // 66 = 108 for the car state.
  EXPECT_EQ(S(kSocketA).bytesSent, 78u + 108u);
  EXPECT_EQ(ReceivePacket(kSocketB, kBuffer, kReceiveBuffer, kFrom), kReceiveNothing);

  // The own-console address reaches the sending console itself.
  Message(kMessageTypeHeartbeat, 40);
  ASSERT_EQ(SendPacket(kSocketA, kMessage, Load<uint32_t>(kOwnConsoleAddress)), 1u);
  ASSERT_EQ(Receive(kSocketA), kReceiveTaken);
  EXPECT_EQ(From().address, LoopbackConsoles::Address("127.0.0.2"));
  EXPECT_EQ(ReceivePacket(kSocketB, kBuffer, kReceiveBuffer, kFrom), kReceiveNothing);

  // A closed socket sends nothing and counts nothing.
  CloseOnlineSocket(kSocketA);
  EXPECT_EQ(IsSocketOpen(kSocketA), 0u);
  EXPECT_EQ(SendPacket(kSocketA, kMessage, b), 0u);
  // Three are the two cases above and the packet to the console itself. Closing the socket keeps
  // its counters.
  EXPECT_EQ(S(kSocketA).packetsSent, 3u);
}

TEST_F(OnlineSocket, ADatagramTooLongOrFromAnotherPortIsDroppedAndCountedAfterOneLogLine) {
  Open(kSocketB, "127.0.0.3");
  vk8test::LogCapture log;
  const std::vector<uint8_t> bytes(1100, 0x5A);
  const uint16_t port = consoles_.port();
  // The drop counts are running totals that are not held in the socket record, so the test
  // compares differences.
  const DroppedDatagrams before = DroppedDatagramCounts();
  struct Case {
    std::size_t size;
    bool game_port;
    uint32_t result;
  } const cases[] = {
      {600, true, kReceiveDropped},  {508, true, kReceiveTaken},  {1100, true, kReceiveDropped},
      {12, false, kReceiveDropped},  {12, false, kReceiveDropped}, {509, true, kReceiveDropped},
  };
  uint32_t taken_bytes = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // Port 0 lets the system pick the sending port, which gives a datagram from a port other than
    // the game's.
    ASSERT_TRUE(vk8test::SendRawDatagram("127.0.0.4", c.game_port ? port : 0, "127.0.0.3", port, bytes.data(), c.size));
    EXPECT_EQ(Receive(kSocketB), c.result);
    if (c.result == kReceiveTaken) taken_bytes += uint32_t(c.size) + kPacketOverheadBytes;
    EXPECT_EQ(S(kSocketB).bytesReceived, taken_bytes) << "a dropped datagram changes no counter";
    EXPECT_EQ(ReceivePacket(kSocketB, kBuffer, kReceiveBuffer, kFrom), kReceiveNothing) << "nothing of it is left";
  }
  EXPECT_EQ(S(kSocketB).packetsReceived, 1u);
  const DroppedDatagrams after = DroppedDatagramCounts();
  // The sizes 600, 1100 and 509 are too long; the two 12-byte datagrams have the wrong port.
  EXPECT_EQ(after.tooLong - before.tooLong, 3u);
  EXPECT_EQ(after.wrongPort - before.wrongPort, 2u);
  int too_long = 0, wrong_port = 0;
  for (const std::string& line : log.Lines()) {
    too_long += line.find("[online] dropped a datagram from 127.0.0.4: longer than 508 bytes") != std::string::npos;
    // The port number was picked by the system, so the match stops just before it. The too-long
    // line has a colon after the address and does not match here.
    wrong_port += line.find("[online] dropped a datagram from 127.0.0.4 port ") != std::string::npos;
  }
  EXPECT_EQ(too_long, 1);
  EXPECT_EQ(wrong_port, 1);
}

TEST_F(OnlineSocket, TheRatesTakeTheTrafficOfEachWholeSecond) {
  Open(kSocketA, "127.0.0.2");
  Open(kSocketB, "127.0.0.3");
  const uint64_t ms = 50'000;  // counter ticks of the test clock per millisecond
  const uint32_t b = LoopbackConsoles::Address("127.0.0.3");
  Message(kMessageTypeCarState, 1);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(SendPacket(kSocketA, kMessage, b), 1u);
  clock_.Advance(999 * ms);
  UpdateSocketRates(kSocketA);
  EXPECT_EQ(S(kSocketA).bytesSentPerInterval, 0u) << "999 ms: the interval runs on";
  clock_.Advance(1 * ms);
  UpdateSocketRates(kSocketA);
  EXPECT_EQ(S(kSocketA).bytesSentPerInterval, 3 * 108u);
  EXPECT_EQ(S(kSocketA).packetsSentPerInterval, 3u);
  // The total at the boundary is the base for the next interval: after one more packet the total
  // is 432, and 432 - 324 leaves the 108 bytes expected below.
  EXPECT_EQ(S(kSocketA).totalsAtBoundary[0], 3 * 108u);
  EXPECT_EQ(S(kSocketA).intervalCopy[2], 3u);
  // One more packet; within the new second nothing changes, after it only
  // that packet counts.
  ASSERT_EQ(SendPacket(kSocketA, kMessage, b), 1u);
  clock_.Advance(500 * ms);
  UpdateSocketRates(kSocketA);
  // Halfway through the second the rates still show the last complete interval, not a partial
  // count.
  EXPECT_EQ(S(kSocketA).packetsSentPerInterval, 3u);
  clock_.Advance(500 * ms);
  UpdateSocketRates(kSocketA);
  EXPECT_EQ(S(kSocketA).packetsSentPerInterval, 1u);
  EXPECT_EQ(S(kSocketA).bytesSentPerInterval, 108u);
}

TEST_F(OnlineSocket, OpeningReplacesTheOldSocketAndAFailedStepLeavesNoneOpen) {
  Open(kSocketA, "127.0.0.2");
  const int32_t first = S(kSocketA).handle;
  // A nonzero value is planted so that the reset of the counters can be seen.
  S(kSocketA).bytesSent = 77;
  ASSERT_EQ(OpenOnlineSocket(kSocketA), 1u);
  EXPECT_NE(S(kSocketA).handle, first);
  EXPECT_EQ(console::OpenSocketCount(), 1u) << "the old socket was closed";
  EXPECT_EQ(S(kSocketA).bytesSent, 0u) << "the counters start again";
  EXPECT_EQ(S(kSocketA).intervalStart, console::GetTickCount());

  struct Case {
    console::SocketCall call;
    uint32_t error;
  } const cases[] = {{console::SocketCall::kSocket, console::kWsaTooManySockets},
                     {console::SocketCall::kBind, console::kWsaAddressInUse},
                     {console::SocketCall::kIoctl, console::kWsaInvalidArgument}};
  // Each pass starts with an open socket, from the lines above or from the end of the previous
  // pass. When the bind or ioctl step fails, a new socket already exists as well, so a count of
  // zero shows that both the old and the new one were closed.
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.call));
    console::FailNextSocketCall(c.call, c.error);
    EXPECT_EQ(OpenOnlineSocket(kSocketA), 0u);
    EXPECT_EQ(IsSocketOpen(kSocketA), 0u);
    EXPECT_EQ(console::OpenSocketCount(), 0u);
    ASSERT_EQ(OpenOnlineSocket(kSocketA), 1u) << "the next open works";
  }
}

}  // namespace
