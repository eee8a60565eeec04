/*
 * Checks the session clock and the frame timer against exact millisecond values. Each test moves
 * time with clock_.Advance, calls one routine and reads the result from guest memory. The sync
 * tests write message fields by raw offset, so they also fix the wire layout.
 */
#include "game/session_transport/session_clock.h"

#include <vector>

#include "console/heap.h"
#include "game/session_transport/frame_step.h"
#include "game/session_transport/messages.h"
#include "game/session_transport/session_transport.h"
#include "guest_test.h"

namespace {

using namespace game;

// The message range starts 0x100 bytes after the clock, so SessionClock must stay within that size
// or the two would overlap.
constexpr uint32_t kClock = 0x40000000;
constexpr uint32_t kSessionClockMessage = 0x40000100;
// 50 MHz test counter: one clock unit (1 ms) is 50,000 ticks.
constexpr uint64_t kTicksPerUnit = 50'000;

class SessionClockTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(kClock, sizeof(SessionClock));
    Claim(kSessionClockMessage, 0x200);
    InitSessionClock(kClock);
  }
  SessionClock& C() { return SessionClockAt(kClock); }

  vk8test::TestClock clock_;
};

TEST_F(SessionClockTest, AReplyWithABetterDelaySetsTheSharedTime) {
  // Request at local 1000; reply t2 = t3 = 5000, host shared 7000, taken at
  // local 1040: round trip 40, one way 20.
  clock_.Advance(1000 * kTicksPerUnit);
  BuildClockRequest(kClock, kSessionClockMessage);
  EXPECT_EQ(Load<uint32_t>(kSessionClockMessage + 16), 1000u);
  EXPECT_EQ(Load<uint32_t>(kSessionClockMessage + 8), 0xFFFFFFFFu);
  EXPECT_EQ(Load<uint8_t>(kSessionClockMessage + 2), kMessageTypeClockSync);
  // The request buffer is turned into the reply by hand: the echoed request time goes to +8, and
  // the host's shared time to +24. The expected shared time is 7000 + 20 = 7020.
  Store<uint32_t>(kSessionClockMessage + 8, 1000);
  Store<uint32_t>(kSessionClockMessage + 12, 5000);
  Store<uint32_t>(kSessionClockMessage + 16, 5000);
  Store<uint32_t>(kSessionClockMessage + 24, 7000);
  clock_.Advance(40 * kTicksPerUnit);
  EXPECT_EQ(ApplyClockReply(kClock, kSessionClockMessage + 8), 1u);
  EXPECT_EQ(C().localTime, 1040u);
  EXPECT_EQ(C().sharedTime, 7020u);
  EXPECT_EQ(C().bestDelay, 20);
  // A longer round trip later changes nothing but the running times.
  clock_.Advance(100 * kTicksPerUnit);
  // Local time is now 1140, so the round trip is 100 and the one-way delay 50. That is worse than
  // 20, so the time does not jump to 7050.
  Store<uint32_t>(kSessionClockMessage + 8, 1040);
  EXPECT_EQ(ApplyClockReply(kClock, kSessionClockMessage + 8), 0u);
  EXPECT_EQ(C().sharedTime, 7120u) << "7020 run on by 100 units";
  EXPECT_EQ(C().bestDelay, 20);
}

TEST_F(SessionClockTest, TheHostRepliesWithItsTimes) {
  clock_.Advance(300 * kTicksPerUnit);
  // The request sits 0x80 into the claimed range so that building the reply at its start cannot
  // overwrite it.
  Store<uint32_t>(kSessionClockMessage + 0x80 + 16, 77);  // a request's t1
  BuildClockReply(kClock, kSessionClockMessage + 0x80 + 8, kSessionClockMessage);
  EXPECT_EQ(Load<uint32_t>(kSessionClockMessage + 8), 77u);
  EXPECT_EQ(Load<uint32_t>(kSessionClockMessage + 12), 300u);
  EXPECT_EQ(Load<uint32_t>(kSessionClockMessage + 16), 300u);
  EXPECT_EQ(Load<uint32_t>(kSessionClockMessage + 20), 0xFFFFFFFFu);
  EXPECT_EQ(Load<uint32_t>(kSessionClockMessage + 24), 300u);
}

TEST_F(SessionClockTest, ACountdownOf32GivesEightRequests) {
  RestartClockSync(kClock);
  std::vector<int> due;
  // Running on to 40 shows that nothing more falls due once the countdown has ended at -1.
  for (int step = 1; step <= 40; ++step) {
    if (StepSyncCountdown(kClock) == 1) due.push_back(step);
  }
  EXPECT_EQ(due, (std::vector<int>{4, 8, 12, 16, 20, 24, 28, 32}));
  EXPECT_EQ(C().countdown, -1);
  ResetClockSync(kClock);
  EXPECT_EQ(StepSyncCountdown(kClock), 0u);
  EXPECT_EQ(C().countdown, -1);
  EXPECT_EQ(C().bestDelay, kNoClockDelay);
}

TEST_F(SessionClockTest, FractionsAreCarriedAndAWholeRemainderWaits) {
  std::vector<uint32_t> steps;
  for (int i = 0; i < 7; ++i) {
    const uint32_t before = C().localTime;
    clock_.Advance(5 * kTicksPerUnit / 2);
    TickSessionClock(kClock);
    steps.push_back(C().localTime - before);
  }
  // Each tick is 2.5 units. The halves add up to exactly 1.0 on the second tick, which is held
  // back; the third reaches 1.5, gives 3 and leaves 0.5.
  EXPECT_EQ(steps, (std::vector<uint32_t>{2, 2, 3, 2, 3, 2, 3}));
  EXPECT_EQ(TruncateToInt32(3e10f), 0x7FFFFFFF);
  EXPECT_EQ(TruncateToInt32(-2.9f), -2);
}

TEST_F(SessionClockTest, TheFrameTimerStartsAtFiveAndCarriesHalfUnits) {
  const uint32_t transport = console::OperatorNew(kSessionTransportSize);
  SessionTransportAt(transport).frameCounter = 0;
  SessionTransportAt(transport).frameRemainder = 0.0f;
  SessionTransportAt(transport).frequency = 50'000'000;
  std::vector<int32_t> units;
  for (int i = 0; i < 6; ++i) {
    // Measured before the advance, so the first call has no earlier reading and gives 5. Later
    // calls each see 1.5 units, and a remainder of exactly 1.0 waits here too.
    units.push_back(MeasureFrameTime(transport));
    clock_.Advance(3 * kTicksPerUnit / 2);
  }
  EXPECT_EQ(units, (std::vector<int32_t>{5, 1, 1, 2, 1, 2}));
  console::OperatorDelete(transport);
}

}  // namespace
