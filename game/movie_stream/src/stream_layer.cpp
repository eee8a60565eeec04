/*
 * Starts and stops the movie stream layer and holds what its other parts share: the locks, the
 * stream globals with their option defaults, and access to the library context's flags and hooks.
 * InitStreamLayer fills the globals from a caller's block, attaches the interfaces and then makes
 * the stream lock; FinalizeStreamLayer closes the open handles before it detaches and drops that
 * lock. The default options are read from guest memory, so WriteStreamLayerImageData has to run
 * before InitStreamLayer. The server callbacks use the flag, hold and hook functions to decide
 * whether a service pass may run.
 */
#include "game/movie_stream/stream_layer.h"

#include <spdlog/spdlog.h>

#include "console/crt.h"
#include "game/media_platform/server_callbacks.h"
#include "game/movie_stream/header_info.h"
#include "game/media_platform/work_locks.h"
#include "game/movie/movie_library.h"
#include "game/movie_sound/sound_player.h"
#include "game/support/call_trace.h"
#include "game/support/shared_words.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

// Server callback groups. In the idle group the caller picks the slot; in the other two the
// registration returns it.
constexpr uint32_t kIdleGroup = 2;
constexpr uint32_t kControlGroup = 5;
constexpr uint32_t kDecodeGroup = 6;

// The library context's words the stream layer reads and writes, where both
// layers expect them.
static_assert(offsetof(MovieLibContext, refreshRate) == 4);
static_assert(offsetof(MovieLibContext, serviceMode) == 16);
static_assert(offsetof(MovieLibContext, serviceHold) == 36);
static_assert(offsetof(MovieLibContext, preServiceHook) == 64);
static_assert(offsetof(MovieLibContext, idleServiceHookArg) == 84);
static_assert(offsetof(MovieLibContext, serviceBusy) == 88);
static_assert(offsetof(MovieLibContext, idleBusy) == 92);
static_assert(offsetof(MovieLibContext, lastError) == 104);
static_assert(offsetof(MovieLibContext, handles) == 108);

StreamLayerLocks& Locks() { return *StreamLocks(); }
MovieLibContext& Context() { return *GuestRef<MovieLibContext>(GetMovieLibContext()); }

// The lock is built in the caller's work area, which must stay in place as long as the lock
// exists. A result of 0 means that no lock was made.
uint32_t MakeLock(uint8_t* work) { return CreateWorkLock(rex::HostToGuest(work), kWorkLockMinimumSize); }

// Destroys a lock whose word is set and clears the word.
void DropLock(be<uint32_t>& word) {
  if (const uint32_t lock = word; lock != 0) {
    DestroyWorkLock(lock);
    // With the word at 0 a second drop does nothing, and later enter and leave calls skip the
    // destroyed lock.
    word = 0;
  }
}

void CallHook(uint32_t function, uint32_t argument) {
  // A function address of 0 means that no hook is set.
  if (function != 0) CallGuest<void>(function, argument);
}

// The built-in option defaults, by role. I, P and B pictures decoded (the
// slice checks, seek, first-picture gate, end-code and start-fill words
// off); video and sound on; the display
// counter is the clock; no end time (-4) and no stop time yet (-1); the
// pacing window one display frame (1/10000 s units); the synchronised
// clock's frame period, threshold and window its usual ones.
constexpr int32_t DefaultOption(uint32_t option) {
  switch (option) {
    case 1: return 1;
    case 2: return 1;
    case 3: return 1;
    case 4: return 1;
    case 5: return 1;
    case 6: return 1;
    case 15: return 1;
    case 20: return -4;
    case 21: return 1;
    case 23: return 4;
    // 167 units of 1/10000 s are 16.7 ms, about one frame at 60 Hz.
    case 46: return 167;
    case 54: return -1;
    case 62: return 10;
    case 63: return 16683;
    case 64: return 200000;
    case 71: return 1;
    // A stream whose system headers announce no video (audio) and that
    // sends none has it switched off.
    case 79: return 1;
    case 80: return 1;
    default: return 0;
  }
}

}  // namespace

void MovieDebugText(std::string_view text) { SoundPlayerFormatMessage(text); }

// --- Locks --------------------------------------------------------------------

void StreamLayerStart() {
  TraceCall("StreamLayerStart");
  StreamLayerLocks& locks = Locks();
  // A nested start keeps the lock (it may be held at this moment) and the
  // kept callback slots (the last stop unregisters them).
  if (locks.serverCallbackLock != 0) return;
  // If creation gives 0 the word stays 0, so the next start gets past the check above and tries
  // again.
  locks.serverCallbackLock = MakeLock(locks.serverCallbackLockWork);
  // -1 stands for no slot kept yet; the registration functions below replace it.
  locks.idleSlot = -1;
  locks.controlSlot = -1;
  locks.decodeSlot = -1;
}

void CreateLibraryLock() {
  TraceCall("CreateLibraryLock");
  Locks().libraryLock = MakeLock(Locks().libraryLockWork);
  if (Locks().libraryLock == 0) MovieDebugPrint("movie library: the library lock could not be created");
}

void LockMovieLibrary() {
  // Does nothing while the word is 0. Lock and unlock each read the word afresh, so the lock must
  // not be created or dropped while a caller is between the two: one half of the pair would then
  // be skipped.
  if (const uint32_t lock = Locks().libraryLock; lock != 0) EnterWorkLock(lock);
}

void UnlockMovieLibrary() {
  if (const uint32_t lock = Locks().libraryLock; lock != 0) LeaveWorkLock(lock);
}

int32_t EnterServerCallbackLock() {
  if (const uint32_t lock = Locks().serverCallbackLock; lock != 0) EnterWorkLock(lock);
  // The result is 1 even when there is no lock, so it does not tell a caller that one was entered.
  return 1;
}

void LeaveServerCallbackLock() {
  if (const uint32_t lock = Locks().serverCallbackLock; lock != 0) LeaveWorkLock(lock);
}

void DestroyServerCallbackLock() {
  TraceCall("DestroyServerCallbackLock");
  DropLock(Locks().serverCallbackLock);
}

void DestroyLibraryLock() {
  TraceCall("DestroyLibraryLock");
  DropLock(Locks().libraryLock);
}

void CreateStreamLock() {
  Locks().streamLock = MakeLock(Locks().streamLockWork);
  if (Locks().streamLock == 0) MovieDebugPrint("movie stream layer: the stream lock could not be created");
}

void DestroyStreamLock() { DropLock(Locks().streamLock); }

void LockStream() {
  if (const uint32_t lock = Locks().streamLock; lock != 0) EnterWorkLock(lock);
}

void UnlockStream() {
  if (const uint32_t lock = Locks().streamLock; lock != 0) LeaveWorkLock(lock);
}

// --- Start-up and shut-down -------------------------------------------------------

int32_t CheckStreamLayerVersion(uint32_t, int32_t version) { return version == kStreamLayerVersion ? 1 : 0; }

void StreamSoundModuleInit() { InitRingStreamBuffers(); }
void StreamSoundModuleFinalize() { FinalizeRingStreamBuffers(); }

void InitTickRecord(uint32_t record, int32_t tick_rate) {
  // The record is three words: two that start at 0 and, at byte 8, the tick rate.
  Store<int32_t>(record, 0);
  Store<int32_t>(record + 4, 0);
  Store<int32_t>(record + 8, tick_rate);
}

void ClearStreamGlobalWords() {
  Streams()->rebuildInProgress = 0;
  Streams()->interfaceGlobalWord = 0;
}

int32_t InitStreamGlobals(uint32_t block) {
  auto streams = Streams();
  // Has to stay the first write. Run later, it would wipe those of the values stored below that
  // lie in the cleared range.
  console::memset(kStreamGlobalsAddress, 0, kStreamGlobalsClearedWords * 4);
  for (uint32_t i = 0; i < kStreamOptionCount; ++i) {
    streams->defaultOptions[i] = Load<int32_t>(kStreamDefaultOptionsAddress + 4 * i);
  }
  // The caller's block holds two words: the address of the interface table, then the tick rate.
  streams->interfaceTable = Load<uint32_t>(block);
  streams->tickRate = Load<int32_t>(block + 4);
  streams->reserved408 = 0;
  ClearErrorRecord(rex::HostToGuest(&streams->globalErrors));
  InitTickRecord(rex::HostToGuest(streams->tickRecord), streams->tickRate);
  ProbeChunkBufferClasses();
  ClearStreamGlobalWords();
  // 0 marks an empty slot, which FinalizeStreamLayer passes over.
  for (auto& entry : streams->streamHandles) entry = 0;
  // Comes last because it calls into the interfaces, which then find the globals already filled.
  // The first non-zero attach result becomes the result of the whole start.
  return AttachInterfaces(rex::HostToGuest(streams->interfaceCopy), streams->interfaceTable);
}

void StartFrameAccess() {
  // Records nothing: the start has nothing that can fail, and recording its
  // code on every start would call the global error callback each time.
}

void InitStreamSubmodules() {
  StartFrameAccess();
  InitHeaderRegistry();
}

void FinalizeStreamSubmodule() { FinalizeHeaderRegistry(); }

int32_t InitStreamLayer(uint32_t block) {
  TraceCall("InitStreamLayer");
  Streams()->version = kStreamLayerVersion;
  StreamSoundModuleInit();
  // A failed attach ends the start here, before the header registry and the stream lock are set
  // up.
  if (const int32_t result = InitStreamGlobals(block); result != 0) {
    MovieDebugPrint("movie stream layer: an interface did not attach ({})", result);
    return result;
  }
  InitStreamSubmodules();
  CreateStreamLock();
  CoreLogger()->info("[movie] stream layer started: version {}, {} options", int32_t(Streams()->version),
                     kStreamOptionCount);
  return 0;
}

int32_t FinalizeStreamLayer() {
  TraceCall("FinalizeStreamLayer");
  int32_t closed = 0;
  for (uint32_t i = 0; i < kStreamHandleCount; ++i) {
    // Handles are closed while the interfaces are still attached and the stream lock still exists,
    // so the teardown below must not move above this loop.
    if (const uint32_t stream = Streams()->streamHandles[i]; stream != 0) closed = CloseStreamHandle(stream);
  }
  const int32_t detached = DetachInterfaces(rex::HostToGuest(Streams()->interfaceCopy));
  DestroyStreamLock();
  FinalizeStreamSubmodule();
  StreamSoundModuleFinalize();
  CoreLogger()->info("[movie] stream layer stopped");
  // A detach error takes precedence; otherwise the caller gets the result of the handle closed
  // last, or 0 when none was open.
  return detached != 0 ? detached : closed;
}

void SetInterfaceGlobalWord(int32_t value) { Streams()->interfaceGlobalWord = value; }
int32_t GetInterfaceGlobalWord() { return Streams()->interfaceGlobalWord; }
// This setter and its getter work on the rebuildInProgress word, which InitStreamGlobals puts back
// to 0.
void SetLibraryGlobal(int32_t value) { Streams()->rebuildInProgress = value; }
int32_t GetLibraryGlobal() { return Streams()->rebuildInProgress; }

// --- Context accessors ----------------------------------------------------------

int32_t GetServiceMode() { return Context().serviceMode; }

// The hold words are written by an interface thread and read by the
// server's: shared-word accesses.
void SetServiceHold(uint32_t handle, int32_t value) {
  // A handle of 0 sets the library-wide word alone. That word is the one ServiceHandleIfReady
  // tests, so a hold of 1 placed for one handle keeps new service steps from starting on the
  // others too.
  if (handle != 0) StoreSharedWord(rex::HostToGuest(&HandleAt(handle).serviceHold), uint32_t(value));
  StoreSharedWord(rex::HostToGuest(&Context().serviceHold), uint32_t(value));
}

int32_t GetServiceHold() { return int32_t(LoadSharedWord(rex::HostToGuest(&Context().serviceHold))); }
void SetServiceBusy(int32_t value) { Context().serviceBusy = value; }
void SetServiceSuspended(int32_t value) {
  // A value of 1 stops the handle state machines, the deferred stops and the servicing of handles.
  // RunStreamService still calls its hooks before and after, and the idle step does not look at
  // this word.
  StoreSharedWord(rex::HostToGuest(&Context().serviceSuspended), uint32_t(value));
}
int32_t GetServiceSuspended() { return int32_t(LoadSharedWord(rex::HostToGuest(&Context().serviceSuspended))); }
// Gives 1 to the caller that took the flag and 0 to one that found it taken. Whoever gets 1 must
// store 0 in the flag when done, or later service passes return without doing their work.
int32_t TryTakeServiceFlag(uint32_t flag) { return TestAndSetFlagLocked(flag) == 1 ? 1 : 0; }
// Runs with the service flag taken, whereas the post-service hook runs after the flag is given
// back. The idle hook comes last, and only when no stream is pending and the hold is not 1.
void CallPreServiceHook() { CallHook(Context().preServiceHook, Context().preServiceHookArg); }
void CallPostServiceHook() { CallHook(Context().postServiceHook, Context().postServiceHookArg); }
void CallIdleServiceHook() { CallHook(Context().idleServiceHook, Context().idleServiceHookArg); }

// --- Server callback registration -------------------------------------------------

void SetIdleServerCallback(uint32_t slot, uint32_t function, uint32_t argument, uint32_t name) {
  SetServerCallback(kIdleGroup, slot, function, argument, name);
  // Kept because ClearIdleServerCallback takes no slot argument and unregisters the one remembered
  // here.
  Locks().idleSlot = int32_t(slot);
}

void RegisterControlServerCallback(uint32_t function, uint32_t argument, uint32_t name) {
  Locks().controlSlot = RegisterServerCallback(kControlGroup, function, argument, name);
}

void RegisterDecodeServerCallback(uint32_t function, uint32_t argument, uint32_t name) {
  Locks().decodeSlot = RegisterServerCallback(kDecodeGroup, function, argument, name);
}

// The kept slot number is not set back to -1; StreamLayerStart does that when it creates a new
// callback lock.
void ClearIdleServerCallback() { UnregisterServerCallback(kIdleGroup, uint32_t(int32_t(Locks().idleSlot))); }
void UnregisterControlServerCallback() {
  UnregisterServerCallback(kControlGroup, uint32_t(int32_t(Locks().controlSlot)));
}
void UnregisterDecodeServerCallback() { UnregisterServerCallback(kDecodeGroup, uint32_t(int32_t(Locks().decodeSlot))); }

// --- Data -------------------------------------------------------------------------

void WriteStreamLayerImageData() {
  // One 32-bit word for each option, at four times its number: option 20 puts -4 at byte 80.
  // InitStreamGlobals reads the table back with the same layout.
  for (uint32_t i = 0; i < kStreamOptionCount; ++i) Store<int32_t>(kStreamDefaultOptionsAddress + 4 * i, DefaultOption(i));
}

}  // namespace game
