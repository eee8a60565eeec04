#include "game/session_transport/frame_step.h"

#include <cstring>
#include <string>
#include <vector>

#include "console/heap.h"
#include "game/online/online_socket.h"
#include "game/session_transport/messages.h"
#include "game/session_transport/peer_messages.h"
#include "net_test.h"
#include "session_transport_fixture.h"

namespace {

using namespace game;
using vk8test::LoopbackConsoles;

constexpr uint32_t kAddressA = 0x7F000002;

// A datagram as it goes on the wire.
std::vector<uint8_t> Datagram(uint8_t type, uint32_t length, uint16_t size, uint8_t count17 = 0,
                              uint16_t voiceBytes = 0) {
  std::vector<uint8_t> d(length, 0);
  if (length >= 2) {
    d[0] = uint8_t(size >> 8);
    d[1] = uint8_t(size);
  }
  if (length >= 3) d[2] = type;
  if (length > 17) d[17] = count17;
  if (length > 9 && type == kMessageTypeVoice) {
    d[8] = uint8_t(voiceBytes >> 8);
    d[9] = uint8_t(voiceBytes);
  }
  return d;
}
// A sound datagram of the type (type 13 with one descriptor, type 14 with
// three voice bytes); an acknowledged type carries the sequence number (the
// reliable channel passes each number once).
std::vector<uint8_t> Sound(uint8_t type, uint32_t sequence = 0) {
  if (type == kMessageTypePeerList) return Datagram(type, 60, 58, 1);
  if (type == kMessageTypeVoice) return Datagram(type, 13, 11, 0, 3);
  static const uint16_t kSizes[] = {98, 122, 95, 10, 18, 18, 18, 58, 40, 24, 26, 26, 38, 0, 0, 6};
  static const uint32_t kSequenceAt[] = {88, 112, 84, 0, 8, 8, 8, 48};
  std::vector<uint8_t> d = Datagram(type, kSizes[type] + 2u, kSizes[type]);
  if (type < 8 && kSequenceAt[type] != 0) {
    if (sequence == 0) sequence = type + 1u;
    for (int i = 0; i < 4; ++i) d[kSequenceAt[type] + i] = uint8_t(sequence >> (24 - 8 * i));
  }
  return d;
}

class ReceiveLoop : public vk8test::SessionTransportTest {
 protected:
  void SetUp() override {
    vk8test::SessionTransportTest::SetUp();
    ResetDroppedSessionDatagrams();
    ResetRefusedPeerMessages();
    b_ = Build();
    LoopbackConsoles::Become("127.0.0.3");
    ASSERT_EQ(OpenOnlineSocket(T(b_).socketRecord), 1u);
    // B hosts A, so that A's heartbeats are heard.
    T(b_).hosting = 1;
    const uint32_t list = console::malloc(sizeof(SessionMember));
    std::memset(GuestToHost(list), 0, sizeof(SessionMember));
    SessionMemberAt(list).userId = 0xA;
    SessionMemberAt(list).sendAddress = kAddressA;
    SessionMemberAt(list).heartbeatSequence = 77;
    T(b_).membersBegin = list;
    T(b_).membersEnd = list + sizeof(SessionMember);
    T(b_).membersCapacityEnd = list + sizeof(SessionMember);
  }
  void TearDown() override {
    ResetDroppedSessionDatagrams();
    ResetRefusedPeerMessages();
    vk8test::SessionTransportTest::TearDown();
  }
  void Send(const std::vector<uint8_t>& d, uint16_t from_port = 0) {
    ASSERT_TRUE(vk8test::SendRawDatagram("127.0.0.2", from_port == 0 ? consoles_.port() : from_port, "127.0.0.3",
                                         consoles_.port(), d.data(), d.size()));
  }
  // The messages that reached the transport's own handlers (types 0, 2, 4,
  // 5 and 7), by type.
  static std::vector<uint8_t> HandledTypes() {
    std::vector<uint8_t> types;
    const DispatchedSessionMessages d = DispatchedSessionMessageCounts();
    for (uint8_t type : {0, 2, 4, 5, 7}) types.insert(types.end(), d.byType[type], type);
    return types;
  }
  std::size_t DropLines() const {
    std::size_t n = 0;
    for (const std::string& line : log_.Lines()) {
      if (line.find("[session] dropped a datagram from 127.0.0.2") != std::string::npos) ++n;
    }
    return n;
  }

  LoopbackConsoles consoles_;
  vk8test::TestClock clock_;
  vk8test::LogCapture log_;
  uint32_t b_ = 0;
};

TEST_F(ReceiveLoop, SoundDatagramsReachTheirHandlersInOrderAndTheRestAreDropped) {
  for (uint8_t type = 0; type < 16; ++type) {
    Send(Sound(type));
    if (type == 3) Send(Datagram(3, 12, 40));                  // a size word that lies
    if (type == 5) Send(Datagram(20, 12, 10));                 // no such type
    if (type == 9) Send(Datagram(13, 60, 58, 40));             // claims 40 descriptors
    if (type == 11) Send(Datagram(13, 60, 58, 2));             // one descriptor, count 2
    if (type == 12) Send(Datagram(14, 10 + 101, 8 + 101, 0, 101));  // 101 voice bytes
  }
  Send(Datagram(3, 12, 40));  // the same fault again: counted, not logged
  StepSessionTransport(b_);
  // Join replies, acknowledgements and type 15 pass the checks but have no
  // handler here; types 10 to 14 go to the peer network (a stranger's are
  // refused there), and car states and shared blocks from someone who is no
  // peer are dropped by their handlers. The heartbeat reached A's member.
  EXPECT_EQ(HandledTypes(), (std::vector<uint8_t>{0, 2, 4, 5, 7}));
  EXPECT_EQ(SessionMemberAt(T(b_).membersBegin).heartbeatSequence, 0u);
  EXPECT_NE(SessionMemberAt(T(b_).membersBegin).lastHeard, 0u);
  // Each handler saw A's message: A confirmed the start; the rest were
  // refused as a host refuses them (a join request of user id 0, an
  // announcement, a start and a departure that the host itself did not send).
  EXPECT_EQ(SessionMemberAt(T(b_).membersBegin).startConfirmed, 1);
  const RefusedPeerMessages refused = RefusedPeerMessageCounts();
  EXPECT_EQ(refused.noUserId, 1u);
  EXPECT_EQ(MemberCount(b_), 1u) << "the announcement listed nobody";
  EXPECT_EQ(refused.startToHost, 1u);
  EXPECT_EQ(refused.notFromOwnConsole, 1u);
  const DroppedSessionDatagrams dropped = DroppedSessionDatagramCounts();
  EXPECT_EQ(dropped.lengthMismatch, 2u);
  EXPECT_EQ(dropped.unknownType, 1u);
  EXPECT_EQ(dropped.wrongSize, 3u);
  EXPECT_EQ(DropLines(), 3u) << "one line per sender and reason";
}

// Whoever sends from another port or more than the buffer holds cannot
// hold the session up: those are dropped and counted, and the frame reads
// on; the frame's bound counts them too.
TEST_F(ReceiveLoop, ADatagramTheSocketDropsIsCountedAndTheFrameReadsOn) {
  const DroppedDatagrams before = DroppedDatagramCounts();
  Send(Sound(4));
  Send(Sound(7), 1);   // from another port
  Send(Sound(5));
  Send(std::vector<uint8_t>(600, 0));  // longer than the buffer
  Send(Sound(0));
  StepSessionTransport(b_);
  EXPECT_EQ(HandledTypes(), (std::vector<uint8_t>{0, 4, 5}));
  DroppedDatagrams after = DroppedDatagramCounts();
  EXPECT_EQ(after.wrongPort - before.wrongPort, 1u);
  EXPECT_EQ(after.tooLong - before.tooLong, 1u);
  // A flood from another port fills one frame's bound; what follows it is
  // read in the next frame.
  for (uint32_t i = 0; i < kMaxDatagramsPerFrame; ++i) Send(Sound(3), 1);
  Send(Sound(2));
  StepSessionTransport(b_);
  EXPECT_EQ(HandledTypes(), (std::vector<uint8_t>{0, 4, 5}));
  StepSessionTransport(b_);
  EXPECT_EQ(HandledTypes(), (std::vector<uint8_t>{0, 2, 4, 5}));
  after = DroppedDatagramCounts();
  EXPECT_EQ(after.wrongPort - before.wrongPort, 1u + kMaxDatagramsPerFrame);
  // The drain passes over them as well.
  Send(Sound(7), 1);
  Send(std::vector<uint8_t>(600, 0));
  Send(Sound(5));
  DrainSessionSocket(b_);
  StepSessionTransport(b_);
  EXPECT_EQ(HandledTypes(), (std::vector<uint8_t>{0, 2, 4, 5})) << "nothing was left";
}

TEST_F(ReceiveLoop, AFloodWaitsForTheNextFrameAndTheStopWordFreezesAll) {
  for (uint32_t i = 0; i < 300; ++i) Send(Sound(4, 1000 + i));
  StepSessionTransport(b_);
  EXPECT_EQ(DispatchedSessionMessageCounts().Total(), kMaxDatagramsPerFrame);
  StepSessionTransport(b_);
  EXPECT_EQ(DispatchedSessionMessageCounts().Total(), 300u);
  // Stopped: nothing is read, updated or run (not even the heartbeat round,
  // a second later).
  Send(Sound(5));
  T(b_).stopWord = 1;
  ResetDroppedSessionDatagrams();
  const uint32_t sequence = T(b_).localMember.heartbeatSequence;
  clock_.Advance(2000 * 50'000);
  EXPECT_EQ(StepSessionTransport(b_), 1u);
  EXPECT_EQ(DispatchedSessionMessageCounts().Total(), 0u);
  EXPECT_EQ(T(b_).localMember.heartbeatSequence, sequence);
  T(b_).stopWord = 0;
  StepSessionTransport(b_);
  EXPECT_EQ(HandledTypes(), (std::vector<uint8_t>{5}));
  EXPECT_EQ(T(b_).localMember.heartbeatSequence, sequence + 1) << "the round ran again";
}

TEST_F(ReceiveLoop, TheStartPhaseChoosesTheRoutineOfTheFrame) {
  // Each phase's routine leaves its mark: 0 goes idle, 2 sends the start
  // and waits, 3 keeps waiting, 4 registers (which fails at once here: no
  // console session) and starts over, 5 waits on its pending request; 1, 6
  // and above run nothing.
  struct Case {
    uint32_t phase, after;
  } const cases[] = {{0, 1}, {1, 1}, {2, 3}, {3, 3}, {4, 0}, {5, 5}, {6, 6}, {9, 9}};
  for (const Case& c : cases) {
    T(b_).startPhase = c.phase;
    if (c.phase == 5) {
      T(b_).startStatus = 1;
      T(b_).request.status = 997;
    }
    StepSessionTransport(b_);
    EXPECT_EQ(T(b_).startPhase, c.after) << c.phase;
  }
}

TEST_F(ReceiveLoop, TheDrainReadsEverythingAndDispatchesNothing) {
  for (uint8_t type = 0; type < 16; ++type) Send(Sound(type));
  const uint32_t log = OnlineEventLogPointer();
  const uint32_t before = GuestRef<OnlineEventLog>(log)->nextIndex;
  DrainSessionSocket(b_);
  EXPECT_EQ(DispatchedSessionMessageCounts().Total(), 0u);
  EXPECT_EQ(GuestRef<OnlineEventLog>(log)->nextIndex, before + 17u) << "a start line and one per datagram";
  StepSessionTransport(b_);
  EXPECT_EQ(DispatchedSessionMessageCounts().Total(), 0u) << "nothing was left";
}

}  // namespace
