/*
 * Checks the guest critical section through the calls that enter and leave it and through the
 * fields of its record in guest memory. The fixture initialises one section over garbage, and the
 * tests compare its fields with the free state once entries and leaves balance. lockCount is one
 * less than the owner's entries plus the waiting threads, while recursionCount counts the owner's
 * entries alone. Other threads are GuestThreads and are joined before the final state is read.
 */
#include <atomic>
#include <thread>
#include <vector>

#include "console/critical_section.h"
#include "guest_test.h"
#include "rex/system/xthread.h"

namespace {

using console::CriticalSection;
using vk8test::GuestMemoryTest;
using vk8test::AwaitTrue;
using vk8test::GuestThread;

constexpr uint32_t kSection = 0x40005000;
constexpr uint32_t kCounter = 0x40005100;


class ConsoleCriticalSection : public GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    section_ = Record<CriticalSection>(kSection);
    // Garbage first, so a field that initialisation forgets to set does not pass as zero by luck.
    std::memset(section_.get(), 0xCD, sizeof(CriticalSection));
    console::RtlInitializeCriticalSection(kSection);
  }
  void ExpectFree() {
    EXPECT_EQ(section_->lockCount, -1);
    EXPECT_EQ(section_->recursionCount, 0);
    EXPECT_EQ(section_->owningThread, 0u);
  }
  rex::GuestRef<CriticalSection> section_;
};

TEST_F(ConsoleCriticalSection, InitializeLeavesAFreeSection) {
  ExpectFree();
  EXPECT_EQ(section_->reserved[0], 0u);
}

TEST_F(ConsoleCriticalSection, TheOwnerEntersAgainAndLeavesAsOften) {
  for (int i = 0; i < 3; ++i) console::RtlEnterCriticalSection(kSection);
  EXPECT_EQ(section_->owningThread, rex::system::CurrentThreadId());
  EXPECT_EQ(section_->recursionCount, 3);
  EXPECT_EQ(section_->lockCount, 2);
  for (int i = 0; i < 3; ++i) console::RtlLeaveCriticalSection(kSection);
  ExpectFree();
}

TEST_F(ConsoleCriticalSection, AnotherThreadEntersOnlyAfterTheOwnersLastLeave) {
  console::RtlEnterCriticalSection(kSection);
  console::RtlEnterCriticalSection(kSection);
  std::atomic<int> stage{0};
  uint32_t waiter_id = 0;
  GuestThread waiter([&]() -> uint32_t {
    waiter_id = rex::system::CurrentThreadId();
    stage = 1;
    console::RtlEnterCriticalSection(kSection);
    stage = 2;
    console::RtlLeaveCriticalSection(kSection);
    return 0;
  });
  // Stage 1 shows just that the waiter is about to enter. The lock count proves it is queued: -1
  // plus two entries plus one waiter is 2. The field is big-endian and changed by another thread,
  // hence the swap and the atomic read.
  AwaitTrue([&] {  // until the waiter is queued
    return stage.load() == 1 && rex::ByteSwap(std::atomic_ref<uint32_t>(section_->lockCount.raw_word()).load()) == 2;
  });
  console::RtlLeaveCriticalSection(kSection);
  EXPECT_EQ(stage.load(), 1) << "one entry of the owner is still open";
  console::RtlLeaveCriticalSection(kSection);
  waiter.Join();
  EXPECT_EQ(stage.load(), 2);
  ExpectFree();
}

TEST_F(ConsoleCriticalSection, ThreadsAreExclusiveInside) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::vector<std::unique_ptr<GuestThread>> threads;
  Claim(kCounter, 4);
  for (int t = 0; t < kThreads; ++t) {
    threads.push_back(std::make_unique<GuestThread>([&]() -> uint32_t {
      for (int i = 0; i < kRounds; ++i) {
        console::RtlEnterCriticalSection(kSection);
        // fetch_add returns how many threads were inside before this one, so anything but 0 is an
        // overlap.
        if (inside.fetch_add(1) != 0) ++overlaps;
        // A plain read-modify-write: only exclusion keeps the count right.
        rex::Store<uint32_t>(kCounter, rex::Load<uint32_t>(kCounter) + 1);
        inside.fetch_sub(1);
        console::RtlLeaveCriticalSection(kSection);
      }
      return 0;
    }));
  }
  for (auto& thread : threads) thread->Join();
  EXPECT_EQ(overlaps.load(), 0);
  // 4 threads of 20000 rounds give 80000; a lost update would leave less.
  EXPECT_EQ(ReadBE<uint32_t>(kCounter), uint32_t(kThreads * kRounds));
  ExpectFree();
}

TEST_F(ConsoleCriticalSection, LeaveByAThreadThatDoesNotOwnItIsIgnored) {
  vk8test::LogCapture log;
  console::RtlEnterCriticalSection(kSection);
  GuestThread other([] {
    console::RtlLeaveCriticalSection(kSection);
    return 0u;
  });
  other.Join();
  EXPECT_TRUE(log.Contains("does not own it"));
  EXPECT_EQ(section_->owningThread, rex::system::CurrentThreadId());
  // One leave frees the section, so the other thread's call did not change the counts either.
  console::RtlLeaveCriticalSection(kSection);
  ExpectFree();
}

}  // namespace
