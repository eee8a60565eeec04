// The server-callback table, the execution modes, the server lock with and
// without hooks, the test-and-set service.
#include "game/media_platform/server_callbacks.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "game/media_platform/media_core.h"
#include "media_test.h"

namespace media_test {
namespace {

using namespace game;

class ServerCallbacks : public MediaTest {
 protected:
  uint32_t Function(uint32_t group, uint32_t slot) { return MwServer()->callbacks[group][slot].function; }
  // A callback that records its argument.
  uint32_t Recorder(int32_t result = 0) {
    return fakes_.AddAnywhere([this, result](rex::PPCContext& ctx, uint8_t*) {
      calls_.push_back(ctx.r3.u32);
      ctx.r3.s64 = result;
    });
  }
  std::vector<uint32_t> calls_;
};

TEST_F(ServerCallbacks, AGroupHoldsSixAndReusesTheFirstFreeSlot) {
  const uint32_t f = Recorder();
  for (int32_t slot = 0; slot < 6; ++slot) EXPECT_EQ(RegisterServerCallback(3, f, uint32_t(slot), 0), slot);
  log_.Clear();
  EXPECT_EQ(RegisterServerCallback(3, f, 6, 0), -1);
  EXPECT_EQ(MediaLinesContaining("full group"), 1);
  for (uint32_t slot = 0; slot < 6; ++slot) EXPECT_EQ(MwServer()->callbacks[3][slot].argument, slot);
  UnregisterServerCallback(3, 2);
  EXPECT_EQ(Function(3, 2), 0u);
  EXPECT_EQ(RegisterServerCallback(3, f, 22, Text("named")), 2);
  EXPECT_EQ(GuestText(MwServer()->callbacks[3][2].name), "named");
  // Without a name an entry carries the layer's default name.
  EXPECT_EQ(GuestText(MwServer()->callbacks[3][0].name), GuestText(kDefaultServerCallbackName));
}

TEST_F(ServerCallbacks, OutOfRangeGroupsAndSlotsChangeNothing) {
  const uint32_t f = Recorder();
  EXPECT_EQ(RegisterServerCallback(8, f, 0, 0), -1);
  EXPECT_EQ(RegisterServerCallback(uint32_t(-1), f, 0, 0), -1);
  EXPECT_EQ(MediaLinesContaining("registration in a group out of range"), 2);
  // The slot is checked before the group.
  UnregisterServerCallback(8, 0);
  UnregisterServerCallback(0, 6);
  UnregisterServerCallback(8, 6);
  EXPECT_EQ(MediaLinesContaining("removal from a group out of range"), 1);
  EXPECT_EQ(MediaLinesContaining("removal from a slot out of range"), 2);
  SetServerCallback(0, 6, f, 0, 0);
  SetServerCallback(8, 0, f, 0, 0);
  EXPECT_EQ(MediaLinesContaining("setting a slot out of range"), 1);
  EXPECT_EQ(MediaLinesContaining("setting in a group out of range"), 1);
  for (uint32_t group = 0; group < kServerGroupCount; ++group) {
    for (uint32_t slot = 0; slot < kServerGroupSlots; ++slot) EXPECT_EQ(Function(group, slot), 0u);
  }
}

TEST_F(ServerCallbacks, SettingAnOccupiedSlotReportsAndReplaces) {
  const uint32_t first = Recorder();
  const uint32_t second = Recorder();
  SetServerCallback(2, 2, first, 1, 0);
  EXPECT_EQ(MediaLinesContaining("in use"), 0);
  SetServerCallback(2, 2, second, 7, 0);
  EXPECT_EQ(MediaLinesContaining("in use"), 1);
  EXPECT_EQ(Function(2, 2), second);
  EXPECT_EQ(MwServer()->callbacks[2][2].argument, 7u);
}

TEST_F(ServerCallbacks, AGroupRunsItsSlotsInOrderAndOrsTheResults) {
  RegisterServerCallback(4, Recorder(1), 10, 0);
  RegisterServerCallback(4, Recorder(0), 11, 0);
  SetServerCallback(4, 5, Recorder(4), 15, 0);
  EXPECT_EQ(MwRunServerGroup(4), 5);
  EXPECT_EQ(calls_, (std::vector<uint32_t>{10, 11, 15}));
  EXPECT_EQ(MwRunServerGroup4(), 5);
  EXPECT_EQ(MwRunServerGroup(3), 0);
}

// Each group's callback records its group; which groups a server run reaches
// in each mode.
TEST_F(ServerCallbacks, TheServerModeChoosesTheGroups) {
  for (uint32_t group = 0; group < kServerGroupCount; ++group) RegisterServerCallback(group, Recorder(), group, 0);
  struct Case {
    int32_t mode;
    int32_t initialised;
    std::vector<uint32_t> groups;
  };
  const std::vector<uint32_t> all = {0, 1, 2, 3, 4, 5, 6, 7};
  const Case cases[] = {{1, 0, all}, {2, 0, {5}}, {3, 0, {6, 7}}, {0, 0, {}},
                        {9, 0, {}},  {-1, 0, all}, {-1, 1, {5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    calls_.clear();
    EXPECT_EQ(MwSetServerMode(c.mode), c.mode);
    MwCore()->initializationCount = c.initialised;
    EXPECT_EQ(MwExecuteServer(), 0);
    EXPECT_EQ(calls_, c.groups);
  }
  MwCore()->initializationCount = 0;
}

TEST_F(ServerCallbacks, TheLockTracksDepthAndOwnerOnlyWithHooks) {
  EnterServerLock(5);
  EXPECT_EQ(MwServer()->lockDepth, 0);
  EXPECT_EQ(MwServer()->lockOwner, 0);
  LeaveServerLock(5);
  EXPECT_EQ(MwServer()->lockDepth, 0);

  const uint32_t enter = Recorder();
  const uint32_t leave = Recorder();
  MwSetEnterLockHook(enter, 0xE1);
  MwSetLeaveLockHook(leave, 0x1E);
  EnterServerLock(5);
  LockServer();
  EXPECT_EQ(MwServer()->lockDepth, 2);
  EXPECT_EQ(MwServer()->lockOwner, 5);
  UnlockServer();
  EXPECT_EQ(MwServer()->lockOwner, 5);
  EXPECT_EQ(MediaLinesContaining("left by another owner"), 0);
  // The outermost leave by another owner is reported; the lock is released.
  LeaveServerLock(1);
  EXPECT_EQ(MediaLinesContaining("left by another owner than 5"), 1);
  EXPECT_EQ(MwServer()->lockDepth, 0);
  EXPECT_EQ(MwServer()->lockOwner, 0);
  // Enter and leave hooks ran with their arguments, the leave at every leave.
  EXPECT_EQ(calls_, (std::vector<uint32_t>{0xE1, 0xE1, 0x1E, 0x1E}));
}

// With the recursive lock of ours installed, a callback may change the table
// while its group runs: each entry is read under the lock, called outside.
TEST_F(ServerCallbacks, ACallbackMayChangeTheTableWhileItsGroupRuns) {
  InstallServerLockHooks();
  int runs = 0;
  const uint32_t later = Recorder(2);
  const uint32_t self_removing = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    ++runs;
    UnregisterServerCallback(6, 0);
    RegisterServerCallback(5, later, 0x99, 0);
    ctx.r3.s64 = 1;
  });
  RegisterServerCallback(6, self_removing, 0x77, 0);
  RegisterServerCallback(6, later, 0x88, 0);
  EXPECT_EQ(MwRunServerGroup(6), 3);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(calls_, (std::vector<uint32_t>{0x88}));
  EXPECT_EQ(Function(6, 0), 0u);
  EXPECT_EQ(MwRunServerGroup(6), 2);
  EXPECT_EQ(Function(5, 0), later);
  EXPECT_EQ(MwServer()->lockDepth, 0);
}

// A worker's call of a slot may still run when the slot's owner removes it
// and frees what the callback reads: the removal returns only once the call
// has ended. A callback that removes its own slot is not held by it.
TEST_F(ServerCallbacks, ARemovalWaitsForTheSlotsRunningCall) {
  InstallServerLockHooks();
  std::mutex mutex;
  std::condition_variable changed;
  bool started = false, open = false, removal_returned = false;
  std::atomic<bool> call_ended{false};
  const uint32_t held = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    std::unique_lock lock(mutex);
    started = true;
    changed.notify_all();
    changed.wait(lock, [&] { return open; });
    call_ended = true;
    ctx.r3.s64 = 1;
  });
  RegisterServerCallback(6, held, 0x66, 0);
  std::thread worker([] { MwRunServerGroup(6); });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return started; });
  }
  bool ended_at_removal = false;
  std::thread owner([&] {
    UnregisterServerCallback(6, 0);
    ended_at_removal = call_ended;
    std::lock_guard lock(mutex);
    removal_returned = true;
    changed.notify_all();
  });
  {
    // Without the wait the removal returns at once, with the call still held.
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return removal_returned; });
    open = true;
    changed.notify_all();
  }
  owner.join();
  worker.join();
  EXPECT_TRUE(ended_at_removal);
  EXPECT_EQ(Function(6, 0), 0u);
  EXPECT_EQ(MediaLinesContaining("did not end"), 0);

  // Self-removal (and a later run) goes through at once.
  int runs = 0;
  const uint32_t self_removing = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    ++runs;
    UnregisterServerCallback(6, 0);
    ctx.r3.s64 = 0;
  });
  RegisterServerCallback(6, self_removing, 0, 0);
  std::thread([] { MwRunServerGroup(6); }).join();
  MwRunServerGroup(6);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(MediaLinesContaining("did not end"), 0);
}

TEST_F(ServerCallbacks, TestAndSetTakesAFreeFlagOnce) {
  const uint32_t flag = kWords;
  // Without a hook: under the server lock.
  EXPECT_EQ(TestAndSetFlagLocked(flag), 1);
  EXPECT_EQ(ReadBE<int32_t>(flag), 1);
  EXPECT_EQ(TestAndSetFlagLocked(flag), 0);
  // The atomic hook: free only when the word was 0.
  WriteBE<int32_t>(flag, 0);
  EXPECT_EQ(MwSetTestAndSetHook(rex::HostRoutineAddress<&MwAtomicTestAndSet>()), 1);
  EXPECT_EQ(MwSetTestAndSetHook(Recorder()), 0);
  EXPECT_EQ(TestAndSetFlagLocked(flag), 1);
  EXPECT_EQ(TestAndSetFlagLocked(flag), 0);
  WriteBE<int32_t>(flag, 2);
  EXPECT_EQ(MwAtomicTestAndSet(flag), 0);
  EXPECT_EQ(ReadBE<int32_t>(flag), 1);
}

TEST_F(ServerCallbacks, HostHooksAreStoredByIndex) {
  const uint32_t f = Recorder();
  MwSetHostHook(6, f, 9);
  EXPECT_EQ(MwServer()->hostHooks[6].function, f);
  EXPECT_EQ(MwServer()->hostHooks[6].argument, 9u);
  MwSetHostHook(8, f, 9);
  EXPECT_EQ(MediaLinesContaining("host hook: index out of range"), 1);
}

}  // namespace
}  // namespace media_test
