// Server callbacks: a fixed table of eight groups of six callbacks that the
// movie library, the stream layer and the sound player register. Group 5 runs
// once a frame on the game's main thread (MwExecuteServer), groups 2, 4 and 6
// on the media core's workers. Also the server lock behind pluggable hooks,
// the test-and-set service and the host hooks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/media_platform/media_globals.h"
#include "game/support/guest.h"

namespace game {

struct ServerCallbackEntry {
  be<uint32_t> function;  // 0: a routine (argument) -> int32; 0 = free slot
  be<uint32_t> argument;  // 4
  be<uint32_t> name;      // 8: a text, the layer's default name when none was given
};
static_assert(sizeof(ServerCallbackEntry) == 12);

struct MwHostHook {
  be<uint32_t> function;
  be<uint32_t> argument;
};

inline constexpr uint32_t kServerGroupCount = 8;
inline constexpr uint32_t kServerGroupSlots = 6;
inline constexpr uint32_t kMwHostHookCount = 8;

// Server modes: 1 single-threaded, 2 with workers, 3 groups 6 and 7, -1
// after the core's finalisation; 0 (the value at load) runs nothing.
inline constexpr int32_t kServerModeSingleThreaded = 1;
inline constexpr int32_t kServerModeWorkers = 2;
inline constexpr int32_t kServerModeFinalized = -1;

struct MwServerState {
  be<int32_t> serverMode;          // 0
  be<uint32_t> enterLockHook;      // 4: routine (argument), or 0
  be<uint32_t> enterLockArgument;  // 8
  be<uint32_t> leaveLockHook;      // 12
  be<uint32_t> leaveLockArgument;  // 16
  be<int32_t> lockDepth;           // 20
  be<int32_t> lockOwner;           // 24: tag of the outermost enter, 0 = none
  be<uint32_t> testAndSetHook;     // 28: routine (flag address) -> int32, or 0
  MwHostHook hostHooks[kMwHostHookCount];  // 32
  // The recursive lock of ours that the core installs as the hooks.
  uint8_t serverLockWork[32];      // 96
  ServerCallbackEntry callbacks[kServerGroupCount][kServerGroupSlots];  // 128
};
static_assert(offsetof(MwServerState, testAndSetHook) == 28);
static_assert(offsetof(MwServerState, hostHooks) == 32);
static_assert(offsetof(MwServerState, serverLockWork) == 96);
static_assert(offsetof(MwServerState, callbacks) == 128);
static_assert(sizeof(MwServerState) == 704);

inline GuestRef<MwServerState> MwServer() { return GuestRef<MwServerState>(kMwServerStateAddress); }

// The slot index 0..5, or -1 (group out of range or full; reported).
int32_t RegisterServerCallback(uint32_t group, uint32_t function, uint32_t argument, uint32_t name);
void UnregisterServerCallback(uint32_t group, uint32_t slot);
// Stores the entry; an occupied slot is reported and overwritten.
void SetServerCallback(uint32_t group, uint32_t slot, uint32_t function, uint32_t argument, uint32_t name);
// The OR of the results of the group's callbacks. Each entry is copied under
// the server lock and called outside it.
int32_t MwRunServerGroup(uint32_t group);
int32_t MwRunServerGroup0();
int32_t MwRunServerGroup1();
int32_t MwRunServerGroup2();
int32_t MwRunServerGroup3();
int32_t MwRunServerGroup4();
int32_t MwRunServerGroup5();
int32_t MwRunServerGroup6();
int32_t MwRunServerGroup7();
int32_t MwRunAllServerGroups();
// Once per game frame; always 0.
int32_t MwExecuteServer();
int32_t MwSetServerMode(int32_t mode);

void EnterServerLock(int32_t owner);
void LeaveServerLock(int32_t owner);
// EnterServerLock(1) and LeaveServerLock(1).
void LockServer();
void UnlockServer();
void MwSetEnterLockHook(uint32_t function, uint32_t argument);
void MwSetLeaveLockHook(uint32_t function, uint32_t argument);
// Builds the recursive lock of ours and installs its enter and leave as the
// hooks (the core does so once it has cleared them at its initialisation).
void InstallServerLockHooks();
// The hook routines of that lock.
void MwServerLockEnter(uint32_t argument);
void MwServerLockLeave(uint32_t argument);

// 1 when the flag word was free and is now taken.
int32_t TestAndSetFlagLocked(uint32_t flag);
// 0 when a hook is installed already (nothing changes), else installs it: 1.
int32_t MwSetTestAndSetHook(uint32_t function);
int32_t MwAtomicTestAndSet(uint32_t flag);
void MwSetHostHook(uint32_t index, uint32_t function, uint32_t argument);

}  // namespace game
