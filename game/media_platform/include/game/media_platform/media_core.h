// The media core: the bottom of the movie and sound middleware. It keeps the
// layer's global state, starts and stops its services (device layer, sector
// file service, voice layer) for the game, runs three worker threads that
// execute the server callbacks (two at 60 Hz, one on demand), and owns the
// layer's message channel.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <fmt/format.h>

#include "game/media_platform/media_globals.h"
#include "game/support/guest.h"

namespace game {

// Priorities and hardware threads of the three workers.
struct MwWorkerSettings {
  be<int32_t> tickPriority;         // 0
  be<int32_t> secondTickPriority;   // 4
  be<int32_t> backgroundPriority;   // 8
  be<int32_t> tickProcessor;        // 12
  be<int32_t> secondTickProcessor;  // 16
  be<int32_t> backgroundProcessor;  // 20
};
static_assert(sizeof(MwWorkerSettings) == 24);
static_assert(offsetof(MwWorkerSettings, backgroundPriority) == 8);
static_assert(offsetof(MwWorkerSettings, tickProcessor) == 12);

struct MwWorkerThread {
  be<uint32_t> handle;      // 0: 0 while the worker does not exist
  be<uint32_t> threadId;    // 4
  be<int32_t> stopRequest;  // 8: 1 = leave the loop
  be<int32_t> exited;       // 12: set by the thread when its loop ends
};
static_assert(sizeof(MwWorkerThread) == 16);

enum MwWorker : uint32_t { kMwTickWorker = 0, kMwSecondTickWorker = 1, kMwBackgroundWorker = 2, kMwWorkerCount = 3 };

struct MwCoreState {
  be<int32_t> coreReferenceCount;         // 0: AcquireMwCore / ReleaseMwCore
  be<int32_t> initializationCount;        // 4: MwInitialize / MwFinalize, atomic
  be<int32_t> entryMode;                  // 8: as given to MwInitializeEntry
  MwWorkerSettings settings;              // 12
  MwWorkerThread workers[kMwWorkerCount]; // 36
  be<int32_t> backgroundPriorityRequest;  // 84: 1 = the background worker reapplies its priority
  be<int32_t> timingReady;                // 88
  be<int32_t> coreAcquired;               // 92: 1 while the start's AcquireMwCore is held
  be<int64_t> ticksPerMillisecond;        // 96: performance-counter frequency / 1000
  be<int64_t> ticksPerTick;               // 104: frequency / 60
};
static_assert(sizeof(MwCoreState) == 112);
static_assert(offsetof(MwCoreState, settings) == 12);
static_assert(offsetof(MwCoreState, workers) == 36);
static_assert(offsetof(MwCoreState, backgroundPriorityRequest) == 84);
static_assert(offsetof(MwCoreState, ticksPerMillisecond) == 96);

inline GuestRef<MwCoreState> MwCore() { return GuestRef<MwCoreState>(kMwCoreStateAddress); }

// The defaults for a null settings pointer, and the game's settings.
inline constexpr int32_t kMwDefaultWorkerSettings[6] = {2, 1, -15, 5, 5, 3};
inline constexpr int32_t kMwGameWorkerSettings[6] = {2, 1, -15, 1, 1, 5};
// Stack of each worker.
inline constexpr uint32_t kMwWorkerStackSize = 12288;
// Waits of a stopping worker: up to 30 of 1000 ms.
inline constexpr uint32_t kMwStopWaits = 30;
inline constexpr uint32_t kMwStopWaitMilliseconds = 1000;

// Entry modes: 0 or 2 with workers, 1 single-threaded, 3 or more refused.
int32_t MwInitializeEntry(int32_t mode, uint32_t settings);
int32_t MwFinalizeEntry();
// settings: a MwWorkerSettings record, or 0 for the defaults.
void MwInitialize(uint32_t settings);
void MwFinalize();
int32_t MwIsInitialized();
void AcquireMwCore();
void ReleaseMwCore();
// The sound player library's names for the core reference (recorded in the
// call trace).
void AcquirePlatformCore();
void ReleasePlatformCore();

// config: a one-word record holding the address of the file-service path,
// or 0.
void MwStartServices(uint32_t config);
void MwStopServices();

int32_t MwCreateWorkerThreads();
int32_t MwSetWorkerPriorities();
int32_t MwStopWorkerThreads();
void MwWaitNextTick();
void MwWakeBackgroundWorker();

// The workers' bodies (guest thread start routines).
uint32_t MwTickWorkerMain(uint32_t unused);
uint32_t MwSecondTickWorkerMain(uint32_t unused);
uint32_t MwBackgroundWorkerMain(uint32_t unused);

// Forwarders to the voice layer.
int32_t MwForwardA();
int32_t MwForwardB();
int32_t MwForwardC(int32_t flag);
// Under the middleware lock: VoiceOutSetSpeakerLevel(the record's fourth
// word, input, speaker, level); a null record or one whose first byte is 0
// is reported and does nothing.
void MwDispatchRequest(uint32_t record, int32_t input, int32_t speaker, int32_t level);

// The message channel. Texts are at most 127 characters; each message is
// formatted in a buffer of its caller's own, so reports from the workers
// and the main thread never mix. The output logs "[media] text" in "core".
inline constexpr std::size_t kMwMessageLength = 127;
void MwLogMessage(std::string_view text);
void MwFormatMessage(std::string_view text);
// The sound player library's names for them.
inline void FormatPlatformMessage(std::string_view text) { MwFormatMessage(text); }
inline void LogPlatformMessage(std::string_view text) { MwLogMessage(text); }
template <typename... Args> void MwReportStatus(fmt::format_string<Args...> format, Args&&... args) {
  char buffer[kMwMessageLength + 1];
  const auto result = fmt::format_to_n(buffer, kMwMessageLength, format, std::forward<Args>(args)...);
  MwLogMessage(std::string_view(buffer, std::min<std::size_t>(result.size, kMwMessageLength)));
}
// The device layer's error callback: logs the guest text.
void MwLogForward(uint32_t user, uint32_t text, int32_t code);

// What the start-up log tells: workers that exist, devices registered.
uint32_t MwRunningWorkerCount();

}  // namespace game
