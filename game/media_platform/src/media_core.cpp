/*
 * Starts and stops the media platform: the core with its server hooks, three worker threads, and
 * the services for devices and files. Two tick workers sleep to the next sixtieth of a second and
 * run their server groups; the first also resumes the background worker, which runs its own group
 * and suspends itself when no work is left. Initialisation and core references are counted
 * separately in one shared core record. Threads are created suspended, configured and then
 * resumed, and they are stopped before the core is released. The rest forwards voice calls and
 * writes log messages.
 */
#include "game/media_platform/media_core.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "console/handles.h"
#include "console/status.h"
#include "console/threads.h"
#include "console/timing.h"
#include "game/media_platform/device_layer.h"
#include "game/media_platform/file_root.h"
#include "game/media_platform/memory_device.h"
#include "game/media_platform/sector_files.h"
#include "game/media_platform/server_callbacks.h"
#include "game/media_platform/voice_layer.h"
#include "game/media_platform/voice_outputs.h"
#include <spdlog/logger.h>

#include "game/support/call_trace.h"
#include "game/support/log.h"
#include "media_internal.h"

namespace game {

using media::AddShared;
using media::FieldAddress;
using media::LoadShared;
using media::StoreShared;

namespace {

// Same order as the workers array, the thread bodies, and the priority and processor words of the
// settings.
constexpr const char* kWorkerNames[kMwWorkerCount] = {"tick worker", "second tick worker", "background worker"};
// The server groups of the two tick workers and of the background worker.
constexpr uint32_t kTickGroup = 2;
constexpr uint32_t kSecondTickGroup = 4;
constexpr uint32_t kBackgroundGroup = 6;
constexpr uint32_t kWakeHookIndex = 6;
// How long MwWakeBackgroundWorker waits for the background worker to take
// its priority request.
constexpr auto kWakeAcknowledgeLimit = std::chrono::milliseconds(3000);

// The background worker tells MwWakeBackgroundWorker that it took the
// request (in place of the Part's resume loop).
std::mutex g_wake_mutex;
std::condition_variable g_wake_taken;
// The first MwWaitNextTick computes the timing once.
std::mutex g_timing_mutex;

MwWorkerThread& CoreWorker(uint32_t index) { return MwCore()->workers[index]; }
// Goes through the shared-word access because workers read handles from their own threads, such as
// the tick worker resuming the background worker. 0 means that there is no thread.
uint32_t WorkerHandle(uint32_t index) { return LoadSharedWord(FieldAddress(&CoreWorker(index).handle)); }
void SetWorkerHandle(uint32_t index, uint32_t handle) { StoreSharedWord(FieldAddress(&CoreWorker(index).handle), handle); }

// Settings word 0..5, in the record's order.
int32_t SettingsWord(uint32_t index) {
  // Indexes across neighbouring fields from tickPriority on, so the six words must stay adjacent
  // and in order: 0 to 2 are the workers' priorities, 3 to 5 their processors.
  const be<int32_t>* words = &MwCore()->settings.tickPriority;
  return words[index];
}

// The body of a worker's loop: runs `cycle` until the stop request is set.
template <typename Cycle> uint32_t RunWorker(uint32_t index, Cycle cycle) {
  MwWorkerThread& worker = CoreWorker(index);
  while (LoadShared(worker.stopRequest) == 0) cycle();
  // Reached only between cycles, as the stop request is not looked at inside one. A worker that is
  // suspended in its cycle has to be resumed before it can get here.
  StoreShared(worker.exited, 1);
  return 0;
}

}  // namespace

// --- Entry and initialisation -----------------------------------------------

int32_t MwInitializeEntry(int32_t mode, uint32_t settings) {
  // Kept so that MwFinalizeEntry undoes what was started. Modes 0 and 2 start the workers, mode 1
  // needs no threads and succeeds at once, and any other mode returns 0.
  MwCore()->entryMode = mode;
  MwSetServerMode(mode == 1 ? kServerModeSingleThreaded : kServerModeWorkers);
  if (mode == 0 || mode == 2) {
    MwInitialize(settings);
    return 1;
  }
  return mode == 1 ? 1 : 0;
}

int32_t MwFinalizeEntry() {
  const int32_t mode = MwCore()->entryMode;
  int32_t result = 0;
  if (mode == 0 || mode == 2) {
    MwFinalize();
    result = 1;
  } else if (mode == 1) {
    result = 1;
  }
  // Set after MwFinalize has returned, so the server mode does not change while the workers are
  // being stopped.
  MwSetServerMode(kServerModeFinalized);
  return result;
}

void MwInitialize(uint32_t settings) {
  auto core = MwCore();
  // A nested call just raises the count; its settings are ignored.
  if (AddShared(core->initializationCount, 1) != 1) return;
  // The console's thread set-up call of this step has nothing to do here:
  // the settings words go to the threads below.
  AcquireMwCore();
  // Records that this initialisation holds a core reference, so MwFinalize releases it once and
  // not at all after a failed start.
  core->coreAcquired = 1;
  // AcquireMwCore clears the hooks for the first reference only. AcquirePlatformCore may already
  // hold one, so they are cleared here as well.
  MwSetEnterLockHook(0, 0);
  MwSetLeaveLockHook(0, 0);
  // Has to follow AcquireMwCore, which sets this hook to 0 on the first reference.
  MwSetTestAndSetHook(rex::HostRoutineAddress<&MwAtomicTestAndSet>());
  // The table is changed on the main thread while the workers run their
  // groups: a recursive lock of ours keeps them apart.
  InstallServerLockHooks();
  be<int32_t>* words = &core->settings.tickPriority;
  for (uint32_t i = 0; i < 6; ++i) {
    // Null settings select the defaults for all six words; a given record is read in full, with no
    // default for a single word.
    words[i] = settings != 0 ? Load<int32_t>(settings + 4 * i) : kMwDefaultWorkerSettings[i];
  }
  int32_t result = MwCreateWorkerThreads();
  if (result == 0) {
    result = MwSetWorkerPriorities();
    if (result == 0) {
      for (uint32_t i = 0; i < kMwWorkerCount; ++i) {
        // A refused processor is only reported and the start goes on, whereas a refused priority
        // makes the result negative and undoes the start.
        if (console::XSetThreadProcessor(WorkerHandle(i), uint32_t(SettingsWord(3 + i))) == console::kThreadCallFailed) {
          MwReportStatus("{}: hardware thread {} refused", kWorkerNames[i], SettingsWord(3 + i));
        }
      }
      SetFileServicePriority(core->settings.secondTickPriority);
      SetFileServiceProcessor(core->settings.secondTickProcessor);
      // The workers begin to run here, with priorities and processors already requested.
      for (uint32_t i = 0; i < kMwWorkerCount; ++i) console::ResumeThread(WorkerHandle(i));
      MwSetHostHook(kWakeHookIndex, rex::HostRoutineAddress<&MwWakeBackgroundWorker>(), 0);
    }
  }
  if (result < 0) {
    // The count stays raised; the handles are cleared on the way and the
    // core is released here, so the last finalisation neither closes a
    // handle nor releases the core a second time.
    MwStopWorkerThreads();
    core->coreAcquired = 0;
    ReleaseMwCore();
  }
}

void MwFinalize() {
  auto core = MwCore();
  if (AddShared(core->initializationCount, -1) != 0) return;
  // The workers go first: releasing the last core reference removes the lock hooks that their
  // server groups run under.
  MwStopWorkerThreads();
  if (core->coreAcquired == 1) {
    core->coreAcquired = 0;
    ReleaseMwCore();
  }
}

int32_t MwIsInitialized() { return LoadShared(MwCore()->initializationCount) != 0 ? 1 : 0; }

void AcquireMwCore() {
  auto core = MwCore();
  // The count is shared by MwInitialize and AcquirePlatformCore, so hooks set by one user survive
  // while the other still holds a reference.
  if (core->coreReferenceCount == 0) {
    MwSetEnterLockHook(0, 0);
    MwSetLeaveLockHook(0, 0);
    MwServer()->testAndSetHook = 0;
  }
  core->coreReferenceCount += 1;
}

void ReleaseMwCore() {
  auto core = MwCore();
  core->coreReferenceCount -= 1;
  if (core->coreReferenceCount == 0) {
    MwSetEnterLockHook(0, 0);
    MwSetLeaveLockHook(0, 0);
    MwServer()->testAndSetHook = 0;
  }
}

void AcquirePlatformCore() {
  TraceCall("AcquirePlatformCore");
  AcquireMwCore();
}

void ReleasePlatformCore() {
  TraceCall("ReleasePlatformCore");
  ReleaseMwCore();
}

// --- Services -----------------------------------------------------------------

void MwStartServices(uint32_t config) {
  // The order matters: initialising clears the registry, the error callback must be in place to
  // report a refused registration, and the default device must already be registered to be
  // accepted. The first word of config is the address of the root path; a null config clears the
  // root.
  MwDeviceLayerInit();
  MwSetDeviceErrorCallback(rex::HostRoutineAddress<&MwLogForward>(), 0);
  MwRegisterDeviceHooked(kMemoryDeviceName, rex::HostRoutineAddress<&GetMemoryDeviceTable>(), 0);
  StartFileService();
  MwRegisterDeviceHooked(kSectorDeviceName, rex::HostRoutineAddress<&GetSectorDeviceTable>(), 0);
  MwSetDefaultDevice(kSectorDeviceName);
  SetFileRoot(config != 0 ? Load<uint32_t>(config) : 0);
}

void MwStopServices() {
  // Closes files that are still open through their devices, so it runs while the file service is
  // still up.
  MwDeviceLayerFinalize();
  StopFileService();
}

// --- Workers ------------------------------------------------------------------

int32_t MwCreateWorkerThreads() {
  const uint32_t bodies[kMwWorkerCount] = {rex::HostRoutineAddress<&MwTickWorkerMain>(),
                                           rex::HostRoutineAddress<&MwSecondTickWorkerMain>(),
                                           rex::HostRoutineAddress<&MwBackgroundWorkerMain>()};
  for (uint32_t i = 0; i < kMwWorkerCount; ++i) {
    const uint32_t handle = console::CreateThread(0, kMwWorkerStackSize, bodies[i], 0, console::kCreateSuspended,
                                                  FieldAddress(&CoreWorker(i).threadId));
    if (handle == 0) {
      MwReportStatus("{}: the thread could not be created", kWorkerNames[i]);
      // Threads already created keep their handles, which MwStopWorkerThreads then finds and
      // closes.
      return -1;
    }
    SetWorkerHandle(i, handle);
  }
  return 0;
}

int32_t MwSetWorkerPriorities() {
  int32_t result = 0;
  for (uint32_t i = 0; i < kMwWorkerCount; ++i) {
    if (console::SetThreadPriority(WorkerHandle(i), SettingsWord(i)) == 0) {
      MwReportStatus("{}: priority {} refused", kWorkerNames[i], SettingsWord(i));
      result -= 1;
    }
  }
  // Tries all three workers and returns minus the number of refusals, so two refusals give -2.
  return result;
}

int32_t MwStopWorkerThreads() {
  int32_t result = 0;
  for (uint32_t i = 0; i < kMwWorkerCount; ++i) {
    const uint32_t handle = WorkerHandle(i);
    if (handle == 0) continue;
    MwWorkerThread& worker = CoreWorker(i);
    bool stopped = false;
    // A round is repeated because a worker may suspend itself again after the resume. The request
    // is set before the resume, so a thread that has not yet run finds it at once and leaves
    // without a cycle.
    for (uint32_t wait = 0; wait < kMwStopWaits && !stopped; ++wait) {
      StoreShared(worker.stopRequest, 1);
      console::SetThreadPriority(handle, 2);
      console::ResumeThread(handle);
      // Any result other than a timeout counts as stopped, a failed wait included.
      stopped = console::WaitForSingleObject(handle, kMwStopWaitMilliseconds) != console::kWaitTimeout;
    }
    if (!stopped) {
      MwReportStatus("{}: did not stop; left running", kWorkerNames[i]);
      result -= 1;
    }
    StoreShared(worker.exited, 0);
    // A request left set would end the next worker created in this place before its first cycle.
    StoreShared(worker.stopRequest, 0);
    console::CloseHandle(handle);
    SetWorkerHandle(i, 0);
    worker.threadId = 0;
  }
  return result;
}

uint32_t MwRunningWorkerCount() {
  uint32_t count = 0;
  for (uint32_t i = 0; i < kMwWorkerCount; ++i) count += WorkerHandle(i) != 0 ? 1 : 0;
  return count;
}

void MwWaitNextTick() {
  auto core = MwCore();
  // The acquire load pairs with the release store below: a thread that sees timingReady set also
  // sees both tick lengths. The second test under the mutex keeps a thread that waited there from
  // computing them again.
  if (LoadShared(core->timingReady, std::memory_order_acquire) == 0) {
    std::lock_guard lock(g_timing_mutex);
    if (LoadShared(core->timingReady, std::memory_order_relaxed) == 0) {
      const uint64_t frequency = console::QueryPerformanceFrequency();
      core->ticksPerTick = int64_t(frequency / 60);
      core->ticksPerMillisecond = int64_t(frequency / 1000);
      StoreShared(core->timingReady, 1, std::memory_order_release);
    }
  }
  const int64_t per_tick = core->ticksPerTick;
  const int64_t per_millisecond = core->ticksPerMillisecond;
  // A counter slower than 1000 Hz would give 0 ticks per millisecond, and the divisions below
  // could not be done.
  if (per_tick <= 0 || per_millisecond <= 0) {
    console::SleepOnCounter(1);
    return;
  }
  const uint64_t now = console::QueryPerformanceCounter();
  // Boundaries are multiples of per_tick on the counter itself, so both tick workers aim at the
  // same ones and late wake-ups do not add up. At 50,000,000 Hz a tick is 833,333 counts; 600,000
  // counts into it, 233,333 remain, which is 4 whole milliseconds plus 1, so the sleep is 5.
  const int64_t remaining = per_tick - int64_t(now % uint64_t(per_tick));
  // The remaining time in whole milliseconds, plus one: the workers wake
  // just after the boundary.
  console::SleepOnCounter(uint32_t(remaining / per_millisecond + 1));
}

void MwWakeBackgroundWorker() {
  auto core = MwCore();
  const uint32_t background = WorkerHandle(kMwBackgroundWorker);
  // Stored before the resume, so the worker sees the request when it wakes.
  StoreShared(core->backgroundPriorityRequest, 1);
  console::SetThreadPriority(background, core->settings.secondTickPriority);
  console::ResumeThread(background);
  {
    // The worker takes the request at the end of its current pass (a resume
    // that finds it running cancels its next suspend).
    std::unique_lock lock(g_wake_mutex);
    // The worker clears the request under the same mutex, so its notification cannot slip in
    // between this test and the wait. After a timeout the request stays set, and a later pass can
    // still take it.
    if (!g_wake_taken.wait_for(lock, kWakeAcknowledgeLimit,
                               [&] { return LoadShared(core->backgroundPriorityRequest) == 0; })) {
      MwFormatMessage("background worker: the priority request was not taken");
    }
  }
  // Runs after a timeout too, so the raised priority does not outlast this call.
  console::SetThreadPriority(background, core->settings.backgroundPriority);
}

uint32_t MwTickWorkerMain(uint32_t) {
  return RunWorker(kMwTickWorker, [] {
    MwWaitNextTick();
    MwRunServerGroup(kTickGroup);
    // Resumes the background worker after this worker's own group has run, so it gets a chance to
    // run once per tick.
    console::ResumeThread(WorkerHandle(kMwBackgroundWorker));
  });
}

uint32_t MwSecondTickWorkerMain(uint32_t) {
  return RunWorker(kMwSecondTickWorker, [] {
    MwWaitNextTick();
    MwRunServerGroup(kSecondTickGroup);
  });
}

uint32_t MwBackgroundWorkerMain(uint32_t) {
  return RunWorker(kMwBackgroundWorker, [] {
    auto core = MwCore();
    const int32_t more = MwRunServerGroup(kBackgroundGroup);
    const bool request = LoadShared(core->backgroundPriorityRequest) == 1;
    // While the group reports more work, the worker starts another pass without suspending, unless
    // a wake request has to be answered first.
    if (more != 0 && !request) return;
    if (request) {
      {
        std::lock_guard lock(g_wake_mutex);
        StoreShared(core->backgroundPriorityRequest, 0);
      }
      g_wake_taken.notify_all();
      // The worker also lowers itself, since the waiting thread may get to do so only later.
      console::SetThreadPriority(WorkerHandle(kMwBackgroundWorker), core->settings.backgroundPriority);
    }
    // Sleeps here until the tick worker, a wake request or MwStopWorkerThreads resumes it; the
    // loop then checks the stop request before the next pass.
    console::SuspendThread(WorkerHandle(kMwBackgroundWorker));
  });
}

// --- Forwarders ---------------------------------------------------------------

int32_t MwForwardA() { return VoiceLayerInitialize(); }
int32_t MwForwardB() { return VoiceLayerFinalize(); }
int32_t MwForwardC(int32_t flag) { return SetVoiceCreateFlag(flag); }

// The record must start with a name byte other than 0, and its word at offset 12 is the output
// slot. The middleware lock is held for the checks as well as for the call, and the branches that
// only log also reach the unlock.
void MwDispatchRequest(uint32_t record, int32_t input, int32_t speaker, int32_t level) {
  LockMiddleware();
  if (record == 0) {
    MwFormatMessage("speaker level: no player record");
  } else if (Load<uint8_t>(record) == 0) {
    MwFormatMessage("speaker level: the player record has no name");
  } else {
    VoiceOutSetSpeakerLevel(Load<uint32_t>(record + 12), input, speaker, level);
  }
  UnlockMiddleware();
}

// --- Message channel ----------------------------------------------------------

void MwLogMessage(std::string_view text) {
  // The text is passed as an argument and not as the format, so braces in it are printed as they
  // are. Without a logger the message is dropped.
  if (auto* log = CoreLogger()) log->info("[media] {}", text);
}

// Cuts the text to kMwMessageLength characters before logging it; MwLogMessage itself sets no
// limit.
void MwFormatMessage(std::string_view text) { MwLogMessage(text.substr(0, std::min(text.size(), kMwMessageLength))); }

void MwLogForward(uint32_t, uint32_t text, int32_t) {
  // The longest text a device hands over is its 320-byte message buffer.
  constexpr uint32_t kLongestDeviceText = 320;
  MwLogMessage(text != 0 ? rex::GuestStringView(text, kLongestDeviceText) : std::string_view("(no text)"));
}

}  // namespace game
