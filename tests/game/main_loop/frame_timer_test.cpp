/*
 * Checks the creation, use and release of two guest-heap objects, the loop control word and the
 * frame timer, which the code under test reaches through two global pointers. The fixture zeroes
 * both pointers and sets a test clock, so a test either calls CreateLoopObjects first and releases
 * at its end, or deliberately runs with null pointers.
 */
#include "game/main_loop/frame_timer.h"
#include "guest_test.h"
#include "rex/memory/guest_heap.h"

namespace {

using game::FrameTimer;
using rex::memory::GeneralHeap;
using vk8test::GuestMemoryTest;
using vk8test::TestClock;

class FrameTimerTest : public GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    // The two pointers are globals of the process: start every test without objects.
    WriteBE<uint32_t>(game::LoopControlPointer(), 0);
    WriteBE<uint32_t>(game::FrameTimerPointer(), 0);
  }
  uint32_t Timer() const { return ReadBE<uint32_t>(game::FrameTimerPointer()); }
  uint32_t LoopWord() const { return ReadBE<uint32_t>(game::LoopControlPointer()); }

  // Frequency first, then the starting count: 1,000,000 ticks at 50 MHz put creation at 0.02 s.
  TestClock clock_{50'000'000, 1'000'000};
};

TEST_F(FrameTimerTest, CreateLoopObjectsBuildsBothObjects) {
  game::CreateLoopObjects();
  ASSERT_NE(LoopWord(), 0u);
  ASSERT_NE(Timer(), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(LoopWord()), 0u);
  EXPECT_GE(GeneralHeap().BlockSize(LoopWord()), 4u);
  EXPECT_GE(GeneralHeap().BlockSize(Timer()), 72u);

  auto timer = rex::GuestRef<FrameTimer>(Timer());
  const double seconds = 1'000'000.0 / 50'000'000.0;
  // Exact equality holds because the clock does not advance between the timer's successive reads
  // during creation.
  for (const auto& time : timer->creationTimes) EXPECT_EQ(double(time), seconds);
  EXPECT_EQ(double(timer->creationTime5), seconds);
  EXPECT_EQ(double(timer->periodConstant), game::kFrameTimerPeriodConstant);
  EXPECT_EQ(float(timer->scaleConstant), game::kFrameTimerScaleConstant);
  EXPECT_EQ(timer->reserved, 0u);
  EXPECT_EQ(timer->frameCount, 0u);
  EXPECT_EQ(timer->counterFrequency, 50'000'000u);
  game::ReleaseLoopObjects();
}

TEST_F(FrameTimerTest, ReadTimerSecondsIsTheAbsoluteCounterInSeconds) {
  game::CreateLoopObjects();
  // 150,000,000 / 50,000,000 gives 3.0; a time measured from creation would give 2.98.
  clock_.Set(150'000'000);
  EXPECT_EQ(game::ReadTimerSeconds(Timer()), 3.0);
  game::ReleaseLoopObjects();
}

TEST_F(FrameTimerTest, FrameCountGrowsByOnePerStep) {
  game::CreateLoopObjects();
  for (uint32_t step = 1; step <= 100; ++step) {
    game::CountLoopFrame();
    ASSERT_EQ(rex::GuestRef<FrameTimer>(Timer())->frameCount, step);
  }
  game::ReleaseLoopObjects();
}

TEST_F(FrameTimerTest, ClearLoopObjectAlwaysReturnsZeroAndClearsTheWord) {
  game::CreateLoopObjects();
  // The stored value must not leak into the result, so zero, one and all bits set are each tried.
  for (uint32_t stored : {0u, 1u, 0xFFFFFFFFu}) {
    rex::Store<uint32_t>(LoopWord(), stored);
    EXPECT_EQ(game::ClearLoopObject(), 0u);
    EXPECT_EQ(ReadBE<uint32_t>(LoopWord()), 0u);
  }
  game::ReleaseLoopObjects();
}

TEST_F(FrameTimerTest, ReleaseFreesBothOnceAndClearsThePointers) {
  const uint32_t unrelated = GeneralHeap().Allocate(16);
  game::CreateLoopObjects();
  // Both addresses are kept before the release, which zeroes the pointers they are read from.
  const uint32_t word = LoopWord();
  const uint32_t timer = Timer();
  game::ReleaseLoopObjects();
  EXPECT_EQ(LoopWord(), 0u);
  EXPECT_EQ(Timer(), 0u);
  EXPECT_EQ(GeneralHeap().BlockSize(word), 0u);
  EXPECT_EQ(GeneralHeap().BlockSize(timer), 0u);

  vk8test::LogCapture log;
  game::ReleaseLoopObjects();  // pointers already 0: frees nothing
  EXPECT_EQ(LoopWord(), 0u);
  EXPECT_EQ(Timer(), 0u);
  // The one live block is `unrelated`, so the count also shows that the second release left
  // foreign blocks alone.
  EXPECT_EQ(GeneralHeap().LiveBlocks(), 1u);
  EXPECT_EQ(GeneralHeap().BlockSize(unrelated), 16u);
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(FrameTimerTest, WithoutObjectsNothingIsWritten) {
  // With a null timer pointer, a stray increment would land at this field's offset from guest
  // address 0 and turn 41 into 42; a stray clear through the null loop pointer would likewise turn
  // the 7 into 0.
  WriteBE<uint32_t>(offsetof(FrameTimer, frameCount), 41);
  WriteBE<uint32_t>(0, 7);
  game::CountLoopFrame();
  EXPECT_EQ(game::ClearLoopObject(), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(offsetof(FrameTimer, frameCount)), 41u);
  EXPECT_EQ(ReadBE<uint32_t>(0), 7u);
}

}  // namespace
