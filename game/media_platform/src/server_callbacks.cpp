/*
 * Keeps a table of guest callbacks arranged in groups of slots, runs them a group at a time, and
 * provides the lock around changes to that table. Registration and removal change entries under
 * the server lock, while MwRunServerGroup reads an entry under it and makes the call after leaving
 * it. MwExecuteServer chooses the groups to run from the server mode. The lock is itself a pair of
 * guest hooks, so it does nothing until they are set. Where both are held, the server lock is
 * taken before the mutex of the running calls.
 */
#include "game/media_platform/server_callbacks.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "game/media_platform/media_core.h"
#include "game/media_platform/work_locks.h"
#include "media_internal.h"

namespace game {

namespace {

ServerCallbackEntry& Entry(uint32_t group, uint32_t slot) { return MwServer()->callbacks[group][slot]; }

// Calls in progress per slot. A removal waits until the slot's calls have
// ended, so that its owner may free what the callback reads as soon as the
// removal returns; calls of the removing thread itself (a callback removing
// its own slot) are not waited for.
struct RunningCalls {
  std::mutex mutex;
  std::condition_variable ended;
  uint32_t count[kServerGroupCount][kServerGroupSlots] = {};
};
RunningCalls& Running() {
  static RunningCalls running;
  return running;
}
thread_local uint32_t t_own_calls[kServerGroupCount][kServerGroupSlots] = {};
// A call that does not end within this time is left running (it waits, most
// likely, for the removing thread); the removal is reported.
constexpr auto kRunningCallWait = std::chrono::seconds(2);

// The caller has checked group and slot and holds the server lock. The mutex is what
// MwRunServerGroup reads entries under, so function and argument stay a matching pair even while
// no lock hooks are set.
void StoreEntry(uint32_t group, uint32_t slot, uint32_t function, uint32_t argument, uint32_t name) {
  std::lock_guard lock(Running().mutex);
  ServerCallbackEntry& entry = Entry(group, slot);
  entry.function = function;
  entry.argument = argument;
  entry.name = name != 0 ? name : kDefaultServerCallbackName;
}

void WaitForRunningCalls(uint32_t group, uint32_t slot) {
  RunningCalls& running = Running();
  std::unique_lock lock(running.mutex);
  // Calls made by this thread further up its own stack cannot end before this returns, so they are
  // subtracted. A callback removing its own slot has own 1 and count 1 and goes on at once; if a
  // second thread is in the same callback, count is 2 and the wait lasts until it drops to 1.
  const uint32_t own = t_own_calls[group][slot];
  const bool ended = running.ended.wait_for(lock, kRunningCallWait, [&] { return running.count[group][slot] <= own; });
  lock.unlock();
  if (!ended) MwFormatMessage("server callback: a running call did not end; removed while it runs");
}

}  // namespace

// Takes the lowest free slot and returns its index, which the owner needs for the removal; -1
// means a bad group or a full one. A slot counts as free when its function is 0.
int32_t RegisterServerCallback(uint32_t group, uint32_t function, uint32_t argument, uint32_t name) {
  LockServer();
  int32_t result = -1;
  if (group >= kServerGroupCount) {
    MwFormatMessage("server callback: registration in a group out of range");
  } else {
    for (uint32_t slot = 0; slot < kServerGroupSlots && result < 0; ++slot) {
      if (Entry(group, slot).function == 0) {
        StoreEntry(group, slot, function, argument, name);
        result = int32_t(slot);
      }
    }
    if (result < 0) MwFormatMessage("server callback: registration in a full group");
  }
  UnlockServer();
  return result;
}

void UnregisterServerCallback(uint32_t group, uint32_t slot) {
  LockServer();
  if (slot >= kServerGroupSlots) {
    MwFormatMessage("server callback: removal from a slot out of range");
  } else if (group >= kServerGroupCount) {
    MwFormatMessage("server callback: removal from a group out of range");
  } else {
    {
      std::lock_guard lock(Running().mutex);
      ServerCallbackEntry& entry = Entry(group, slot);
      // Clearing the function comes before the wait. MwRunServerGroup reads the function and
      // raises the count under this same mutex, so a run either sees 0 and skips the slot or is
      // already counted when the wait begins.
      entry.function = 0;
      entry.argument = 0;
      entry.name = 0;
    }
    // The server lock is left before waiting because a callback still running may need it, for
    // example to register another one; holding it here would keep that call from ending.
    UnlockServer();
    WaitForRunningCalls(group, slot);
    return;
  }
  UnlockServer();
}

void SetServerCallback(uint32_t group, uint32_t slot, uint32_t function, uint32_t argument, uint32_t name) {
  LockServer();
  if (slot >= kServerGroupSlots) {
    MwFormatMessage("server callback: setting a slot out of range");
  } else if (group >= kServerGroupCount) {
    MwFormatMessage("server callback: setting in a group out of range");
  } else {
    if (Entry(group, slot).function != 0) MwFormatMessage("server callback: the slot is in use; replaced");
    StoreEntry(group, slot, function, argument, name);
  }
  UnlockServer();
}

int32_t MwRunServerGroup(uint32_t group) {
  if (group >= kServerGroupCount) return 0;
  int32_t result = 0;
  // Slots run in rising order and each entry is read afresh, so a callback that fills a higher
  // slot of its group has the new entry called in this same pass.
  for (uint32_t slot = 0; slot < kServerGroupSlots; ++slot) {
    // The entry is copied under the server lock and called outside it, so a
    // callback may change the table; the call is counted as running until it
    // returns.
    LockServer();
    uint32_t function = 0;
    uint32_t argument = 0;
    RunningCalls& running = Running();
    {
      std::lock_guard lock(running.mutex);
      function = Entry(group, slot).function;
      argument = Entry(group, slot).argument;
      if (function != 0) running.count[group][slot] += 1;
    }
    UnlockServer();
    if (function == 0) continue;
    t_own_calls[group][slot] += 1;
    // Results are combined bit by bit: callbacks returning 1 and 4 give 5, and a single -1 makes
    // the whole result -1.
    result |= CallGuest<int32_t>(function, argument);
    t_own_calls[group][slot] -= 1;
    {
      std::lock_guard lock(running.mutex);
      running.count[group][slot] -= 1;
    }
    running.ended.notify_all();
  }
  return result;
}

int32_t MwRunServerGroup0() { return MwRunServerGroup(0); }
int32_t MwRunServerGroup1() { return MwRunServerGroup(1); }
int32_t MwRunServerGroup2() { return MwRunServerGroup(2); }
int32_t MwRunServerGroup3() { return MwRunServerGroup(3); }
int32_t MwRunServerGroup4() { return MwRunServerGroup(4); }
int32_t MwRunServerGroup5() { return MwRunServerGroup(5); }
int32_t MwRunServerGroup6() { return MwRunServerGroup(6); }
int32_t MwRunServerGroup7() { return MwRunServerGroup(7); }

int32_t MwRunAllServerGroups() {
  for (uint32_t group = 0; group < kServerGroupCount; ++group) MwRunServerGroup(group);
  return 0;
}

int32_t MwExecuteServer() {
  switch (int32_t(MwServer()->serverMode)) {
    case kServerModeFinalized:
      // Once initialization is reported as 1, only group 5 is run from here in this mode; before
      // that, all groups are.
      if (MwIsInitialized() == 1) {
        MwRunServerGroup(5);
      } else {
        MwRunAllServerGroups();
      }
      break;
    case kServerModeSingleThreaded:
      MwRunAllServerGroups();
      break;
    case kServerModeWorkers:
      MwRunServerGroup(5);
      break;
    case 3:
      MwRunServerGroup(6);
      MwRunServerGroup(7);
      break;
    default:
      break;
  }
  return 0;
}

int32_t MwSetServerMode(int32_t mode) {
  MwServer()->serverMode = mode;
  return mode;
}

// --- Server lock --------------------------------------------------------------

void EnterServerLock(int32_t owner) {
  auto server = MwServer();
  const uint32_t hook = server->enterLockHook;
  if (hook == 0) return;
  // The hook comes first, since the owner and depth below are guarded by the lock it takes. Only
  // the outermost entry records its owner: entering as 1 and then as 2 leaves owner 1 and depth 2.
  CallGuest<void>(hook, uint32_t(server->enterLockArgument));
  if (server->lockDepth == 0) server->lockOwner = owner;
  server->lockDepth += 1;
}

void LeaveServerLock(int32_t owner) {
  auto server = MwServer();
  const uint32_t hook = server->leaveLockHook;
  if (hook == 0) return;
  // Mirror of the entry: depth and owner are settled while the lock is still held, and the hook
  // that releases it runs last. The owner is compared only when the depth returns to 0, so inner
  // levels may use other owners.
  server->lockDepth -= 1;
  if (server->lockDepth == 0) {
    if (server->lockOwner != owner) MwReportStatus("server lock: left by another owner than {}", int32_t(server->lockOwner));
    server->lockOwner = 0;
  }
  CallGuest<void>(hook, uint32_t(server->leaveLockArgument));
}

void LockServer() { EnterServerLock(1); }
void UnlockServer() { LeaveServerLock(1); }

// Set the enter and leave hooks as a pair while nobody is inside the lock. With only one of them
// set, lockDepth would move in one direction and the owner check would lose its meaning.
void MwSetEnterLockHook(uint32_t function, uint32_t argument) {
  auto server = MwServer();
  server->enterLockHook = function;
  server->enterLockArgument = argument;
}

void MwSetLeaveLockHook(uint32_t function, uint32_t argument) {
  auto server = MwServer();
  server->leaveLockHook = function;
  server->leaveLockArgument = argument;
}

void InstallServerLockHooks() {
  const uint32_t lock = CreateWorkLock(media::FieldAddress(MwServer()->serverLockWork), kWorkLockMinimumSize);
  // Without a lock both hooks stay as they were. Otherwise both get the same lock address as their
  // argument, so they enter and leave one lock.
  if (lock == 0) return;
  MwSetEnterLockHook(rex::HostRoutineAddress<&MwServerLockEnter>(), lock);
  MwSetLeaveLockHook(rex::HostRoutineAddress<&MwServerLockLeave>(), lock);
}

void MwServerLockEnter(uint32_t argument) { EnterWorkLock(argument); }
void MwServerLockLeave(uint32_t argument) { LeaveWorkLock(argument); }

// --- Test-and-set and host hooks -------------------------------------------

int32_t TestAndSetFlagLocked(uint32_t flag) {
  if (const uint32_t hook = MwServer()->testAndSetHook; hook != 0) return CallGuest<int32_t>(hook, flag);
  LockServer();
  const int32_t old = Load<int32_t>(flag);
  Store<int32_t>(flag, 1);
  UnlockServer();
  // Returns 1 when the caller obtained the flag. Any old value other than 1 counts as free here: 0
  // and 5 both give 1, and 1 gives 0.
  return old != 1 ? 1 : 0;
}

int32_t MwSetTestAndSetHook(uint32_t function) {
  auto server = MwServer();
  // The first hook stays: later attempts return 0 and change nothing.
  if (server->testAndSetHook != 0) return 0;
  server->testAndSetHook = function;
  return 1;
}

int32_t MwAtomicTestAndSet(uint32_t flag) {
  // The flag is stored big-endian, so the 1 is swapped going in and the old value coming out. The
  // exchange is a single atomic step and needs no server lock; only an old value of 0 gives the
  // flag to the caller.
  const uint32_t old = rex::ByteSwap(SharedWordRef(flag).exchange(rex::ByteSwap(uint32_t{1})));
  return old == 0 ? 1 : 0;
}

void MwSetHostHook(uint32_t index, uint32_t function, uint32_t argument) {
  LockServer();
  if (index < kMwHostHookCount) {
    MwServer()->hostHooks[index].function = function;
    MwServer()->hostHooks[index].argument = argument;
  } else {
    MwFormatMessage("host hook: index out of range");
  }
  UnlockServer();
}

}  // namespace game
