/*
 * Takes a ThreadObject through construction, start, suspension, stop and destruction with real
 * threads, calling most operations through its class table in guest memory. Stop resumes the
 * thread as often as needed, waits for its routine to return and closes the handle; destruction
 * does the same for a thread still held. The worker returns only after bit 0 of the request flags
 * is set, so each test that starts one sets the bit before it stops or destroys the object, or the
 * wait would not end.
 */
#include <atomic>
#include <cstring>
#include <vector>

#include "console/critical_section.h"
#include "console/status.h"
#include "console/timing.h"
#include "game/support/guest.h"
#include "game/threads/thread_object.h"
#include "guest_test.h"
#include "rex/memory/guest_heap.h"
#include "rex/system/object_table.h"
#include "rex/system/xthread.h"

namespace {

using game::ThreadObject;
using game::VirtualRoutine;
using vk8test::GuestMemoryTest;

constexpr uint32_t kObject = 0x40008000;
// Place for a changed copy of the class table. The failed start test uses only the address, as a
// class pointer that is not the object's own.
constexpr uint32_t kTestClassTable = 0x40008100;

class ThreadObjectTest : public GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    vk8test::InstallRoutines(&game::RegisterThreadRoutines);
    game::WriteThreadObjectClassTable();
    object_ = Record<ThreadObject>(kObject);
    game::ConstructThreadObject(kObject);
  }

  // Calls a virtual operation of the object through its class table.
  template <typename R = uint32_t, typename... Args> R Virtual(uint32_t slot, Args... args) {
    // Looks the routine up on each call, so a class table exchanged by RecordResumes takes effect
    // at once. The object's address is passed first, where the routines expect it.
    return rex::CallGuest<R>(VirtualRoutine(kObject, slot), kObject, args...);
  }

  // A thread routine that runs until the stop request (bit 0) is set, then
  // does a little more work before it reports that it has finished.
  uint32_t WorkerUntilStopRequest() {
    return fakes_.AddAnywhere([this](rex::PPCContext&, uint8_t*) {
      while ((game::GetThreadRequestFlags(kObject) & 1) == 0) console::Sleep(0);
      // Widens the gap between the request and the end. A stop that did not wait would return
      // while finished_ is still false.
      for (int i = 0; i < 1000; ++i) console::Sleep(0);
      finished_ = true;
    });
  }

  // Gives the object a copy of the class table whose resume slot records
  // each result of the real resume.
  void RecordResumes() {
    for (uint32_t i = 0; i < game::kThreadObjectSlotCount; ++i) {
      WriteBE<uint32_t>(kTestClassTable + 4 * i, ReadBE<uint32_t>(game::ThreadObjectClassTable() + 4 * i));
    }
    WriteBE<uint32_t>(kTestClassTable + 4 * game::kThreadObjectResumeSlot,
                      fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
                        // r3 brings the object in and takes the result out, so it is recorded
                        // after the call. The result is the suspend count before the resume.
                        ctx.r3.u64 = game::ThreadObjectResume(ctx.r3.u32);
                        resumes_.push_back(ctx.r3.u32);
                      }));
    // Switched last, when all slots of the copy are filled.
    object_->classTable = kTestClassTable;
  }

  rex::GuestRef<ThreadObject> object_;
  // Atomic because the worker thread writes it while the test's thread reads it.
  std::atomic<bool> finished_{false};
  std::vector<uint32_t> resumes_;
};

TEST_F(ThreadObjectTest, ConstructSetsTheClassAndClearsHandleAndRequests) {
  // A pattern other than 0 shows which fields the constructor really writes: handle and flags
  // become 0, the lock keeps its 0xEE bytes.
  std::memset(object_.get(), 0xEE, sizeof(ThreadObject));
  EXPECT_EQ(game::ConstructThreadObject(kObject), kObject);
  EXPECT_EQ(object_->classTable, game::ThreadObjectClassTable());
  EXPECT_EQ(object_->threadHandle, 0u);
  EXPECT_EQ(object_->requestFlags, 0u);
  EXPECT_EQ(object_->threadLock.lockCount, int32_t(0xEEEEEEEE)) << "the lock waits for the start";
}

TEST_F(ThreadObjectTest, RequestFlagsThroughTheClassTable) {
  object_->requestFlags = 2;
  // Setting adds bits and answers with the new flags: 2 with 1 added gives 3.
  EXPECT_EQ(Virtual(game::kSetThreadRequestFlagsSlot, 1u), 3u);
  EXPECT_EQ(Virtual(game::kGetThreadRequestFlagsSlot), 3u);
  Virtual<void>(game::kClearThreadRequestFlagsSlot);
  EXPECT_EQ(object_->requestFlags, 0u);
}

TEST_F(ThreadObjectTest, StartRunsTheRoutineOnItsHardwareThreadAndStopWaitsForTheEnd) {
  const uint32_t routine = WorkerUntilStopRequest();
  // The last argument is the hardware thread, compared with processor() below; 0 as the answer
  // means started.
  EXPECT_EQ(Virtual(game::kThreadObjectStartSlot, routine, 0u, 2u), 0u);
  const uint32_t handle = object_->threadHandle;
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(object_->threadLock.lockCount, -1) << "the lock is initialised";
  // This reference keeps the thread object usable after stop has closed the handle, so HasEnded
  // can still be asked.
  auto thread = rex::system::ObjectTable::Get().LookupHandle<rex::system::XThread>(
      handle, rex::system::XObject::Type::kThread);
  ASSERT_TRUE(thread);
  EXPECT_EQ(thread->processor(), 2u);

  EXPECT_EQ(Virtual(game::kSetThreadRequestFlagsSlot, 1u), 1u);
  Virtual<void>(game::kThreadObjectStopSlot);
  EXPECT_TRUE(finished_.load()) << "stop returned before the routine ended";
  EXPECT_TRUE(thread->HasEnded());
  EXPECT_EQ(object_->threadHandle, 0u);
  EXPECT_FALSE(rex::system::ObjectTable::Get().LookupHandle(handle)) << "the handle is closed";
}

TEST_F(ThreadObjectTest, StopResumesAThreadSuspendedTwiceMoreThreeTimes) {
  const uint32_t routine = WorkerUntilStopRequest();
  ASSERT_EQ(Virtual(game::kThreadObjectStartSlot, routine, 0u, 4u), 0u);
  // Suspending answers with the count before the call, so 0 and then 1 leave the count at 2.
  EXPECT_EQ(Virtual(game::kThreadObjectSuspendSlot), 0u);
  EXPECT_EQ(Virtual(game::kThreadObjectSuspendSlot), 1u);
  // Set while the thread is suspended; it sees the request only once it runs again.
  Virtual(game::kSetThreadRequestFlagsSlot, 1u);
  RecordResumes();
  game::ThreadObjectStop(kObject);
  // Each resume reports the count it found: 2, then 1, then 0 for a thread already running, which
  // ends the loop. Waiting after a single resume would hang.
  EXPECT_EQ(resumes_, (std::vector<uint32_t>{2, 1, 0}));
  EXPECT_TRUE(finished_.load());
  EXPECT_EQ(object_->threadHandle, 0u);
}

TEST_F(ThreadObjectTest, AFailedStartLeavesNoThreadAndDestroysAsNeverStarted) {
  // The thread's stack cannot be allocated, so the start answers 1 and stores no handle.
  rex::memory::StackHeap().FailNextAllocationsForTesting(1);
  const uint32_t routine = WorkerUntilStopRequest();
  EXPECT_EQ(Virtual(game::kThreadObjectStartSlot, routine, 0u, 2u), 1u);
  EXPECT_EQ(object_->threadHandle, 0u);
  // A foreign class pointer, to show that destruction puts the object's own back.
  object_->classTable = kTestClassTable;
  game::DestroyThreadObject(kObject);
  EXPECT_EQ(object_->classTable, game::ThreadObjectClassTable()) << "the class pointer is restored";
  EXPECT_EQ(object_->threadHandle, 0u);
}

TEST_F(ThreadObjectTest, StopWithoutAThreadDoesNotSpin) {
  RecordResumes();
  game::ThreadObjectStop(kObject);
  // With no handle the resume fails. Stop has to take that as an end as well, since a loop that
  // waits only for 0 would go on forever.
  EXPECT_EQ(resumes_, (std::vector<uint32_t>{console::kThreadCallFailed}));
  EXPECT_EQ(object_->threadHandle, 0u);
}

TEST_F(ThreadObjectTest, DestroyStopsAThreadStillHeld) {
  const uint32_t routine = WorkerUntilStopRequest();
  ASSERT_EQ(Virtual(game::kThreadObjectStartSlot, routine, 0u, 4u), 0u);
  // Destruction waits like a stop does and does not set the request itself here, so the bit comes
  // first.
  Virtual(game::kSetThreadRequestFlagsSlot, 1u);
  game::DestroyThreadObject(kObject);
  EXPECT_TRUE(finished_.load());
  EXPECT_EQ(object_->threadHandle, 0u);
}

}  // namespace
