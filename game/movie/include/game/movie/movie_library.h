// The movie library's start and shutdown, its one static context with the
// eight handle records, the error history, and the small entries around a
// handle: its state and attached objects, options, the buffered count, the
// file reader's refill level and end flag.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/movie/movie_globals.h"
#include "game/movie/movie_handle.h"
#include "game/support/guest.h"

namespace game {

// The eight words given to MovieLibInitialize.
struct MovieLibInitParams {
  be<float> frameClockRate;  // 0: the display's refresh rate in hertz
  be<int32_t> words[7];      // 4: words 1..7
};
static_assert(sizeof(MovieLibInitParams) == 32);

inline constexpr uint32_t kMovieHandleCount = 8;

// The library context. The stream layer reads and writes some of its words
// under names of its own: the library flag is its service hold, the stream
// word its service-busy word, the context's last word its service
// suspension.
struct MovieLibContext {
  be<uint32_t> reserved0;         // 0
  be<float> refreshRate;          // 4: frameClockRate
  be<int32_t> configWordB;        // 8: init word 1
  be<int32_t> configWordC;        // 12: init word 2 less 2, at least 0
  be<int32_t> serviceMode;        // 16: init word 3: 1 = the handles are serviced in group 5
  be<uint32_t> reserved20[4];     // 20
  be<int32_t> serviceHold;        // 36: libraryFlag
  be<uint32_t> allocHook;         // 40: user allocation routine (user word, size) -> block
  be<uint32_t> freeHook;          // 44: user free routine (user word, block)
  be<uint32_t> memoryHookArg;     // 48
  be<uint32_t> reserved52;        // 52
  be<int32_t> userDataEnabled;    // 56: 1 after start
  be<int32_t> pauseMode;          // 60
  be<uint32_t> preServiceHook;    // 64
  be<uint32_t> preServiceHookArg;   // 68
  be<uint32_t> postServiceHook;     // 72
  be<uint32_t> postServiceHookArg;  // 76
  be<uint32_t> idleServiceHook;     // 80
  be<uint32_t> idleServiceHookArg;  // 84
  be<int32_t> serviceBusy;        // 88: streamWord
  be<int32_t> idleBusy;           // 92
  be<uint32_t> errorHandle;       // 96: the handle of the last error, and its stream object
  be<uint32_t> errorStream;       // 100
  be<int32_t> lastError;          // 104: the most recent negative library code
  MovieHandle handles[kMovieHandleCount];  // 108
  be<int32_t> serviceSuspended;   // 6284: 1 during a restart or a handle's destruction
};
static_assert(offsetof(MovieLibContext, refreshRate) == 4);
static_assert(offsetof(MovieLibContext, serviceMode) == 16);
static_assert(offsetof(MovieLibContext, serviceHold) == 36);
static_assert(offsetof(MovieLibContext, allocHook) == 40);
static_assert(offsetof(MovieLibContext, memoryHookArg) == 48);
static_assert(offsetof(MovieLibContext, userDataEnabled) == 56);
static_assert(offsetof(MovieLibContext, pauseMode) == 60);
static_assert(offsetof(MovieLibContext, preServiceHook) == 64);
static_assert(offsetof(MovieLibContext, serviceBusy) == 88);
static_assert(offsetof(MovieLibContext, idleBusy) == 92);
static_assert(offsetof(MovieLibContext, lastError) == 104);
static_assert(offsetof(MovieLibContext, handles) == 108);
static_assert(offsetof(MovieLibContext, serviceSuspended) == 108 + 8 * sizeof(MovieHandle));

inline constexpr uint32_t kMovieErrorHistorySize = 16;

// Globals outside the context.
struct MovieLibGlobals {
  be<int32_t> initializationCount;             // 0
  be<int32_t> initialized;                     // 4: read by the stream layer
  be<int32_t> errorHistory[kMovieErrorHistorySize];  // 8
  be<int32_t> errorCount;                      // 72: 0..15
  char message[256];                           // 76
};
static_assert(offsetof(MovieLibGlobals, errorCount) == 72);

inline GuestRef<MovieLibContext> MovieContext() { return GuestRef<MovieLibContext>(kMovieLibContextAddress); }
inline GuestRef<MovieLibGlobals> MovieGlobals() { return GuestRef<MovieLibGlobals>(kMovieLibGlobalsAddress); }
inline uint32_t MovieHandleAddress(uint32_t index) {
  return kMovieLibContextAddress + uint32_t(offsetof(MovieLibContext, handles)) + index * uint32_t(sizeof(MovieHandle));
}
inline MovieHandle& HandleAt(uint32_t handle) { return *GuestRef<MovieHandle>(handle); }

// --- Start and shutdown ---------------------------------------------------------

void MovieLibInitialize(uint32_t params);
void MovieLibFinalize();
void MovieLibPoll(uint32_t handle);
uint32_t GetMovieLibContext();
// copy: the working copy of the parameters (eight guest words).
void InitMovieLibContext(uint32_t copy);
int32_t SetupMovieLibStreamLayer(int32_t rate);
void SetMovieLibHandleDefaults(uint32_t copy);
void RegisterMovieServerCallbacks();
void FinalizeMovieLibStreams();
int32_t SetMovieLibError(int32_t code);
int32_t GetUserDataEnabled();
int32_t GetPauseMode();
void SetStreamSoundOutput(uint32_t handle, uint32_t a, uint32_t b, uint32_t c);
// The library-wide error callback (a guest routine: argument, code).
void MovieLibErrorCallback(uint32_t handle, int32_t code);
// The sound player's and the decoder's message hook: the text to the debug
// print.
void MovieMessageForwarder(uint32_t user, uint32_t text);
// The file queues' name for it, as the queue message callback.
inline void PassQueueMessageToMovie(uint32_t user, uint32_t text) { MovieMessageForwarder(user, text); }
// Truncation toward zero with saturation: NaN gives INT32_MIN, values at or
// above 2^31 INT32_MAX.
int32_t SaturatingTruncate(double value);

// --- Handle settings and queries ------------------------------------------------

int32_t GetHandleState(uint32_t handle);
uint32_t MovieGetStream(uint32_t handle);
uint32_t MovieGetReaderOutput(uint32_t handle);
void MovieSetOption(uint32_t handle, int32_t option, int32_t value);
int32_t MovieGetOption(uint32_t handle, int32_t option, uint32_t out);
void MovieSetStreamParam(uint32_t handle, int32_t value);
void MovieSetStreamOption6(uint32_t handle, int32_t value);
void MovieSetSoundMode(uint32_t handle, int32_t mode);
int32_t MovieGetStreamCounterDiff(uint32_t handle);
int32_t MovieGetBufferedCount(uint32_t handle);
void MovieApplyBufferLevel(uint32_t handle);
void MovieSetBufferLevel(uint32_t handle, int32_t level, int32_t total);
void SetReaderRefillLevel(uint32_t handle, int32_t level);
void SetReaderEndFlag(uint32_t handle, int32_t flag);
int32_t MovieIsReaderFailed(uint32_t reader);
uint32_t CreateFilePlayer(uint32_t handle);
// The stream layer's destruction of a stream object; a failure stores -306.
void DestroyStreamObject(uint32_t stream);

}  // namespace game
