/*
 * Starts and shuts down the movie library, keeps its error record, and carries settings and
 * queries from movie handles to the objects behind them. Starts are counted: the first builds the
 * lock, buffer modules, context, stream layer and server callbacks, and the matching last shutdown
 * takes them down. Between the two, most entries check that a handle is open, find its stream
 * object or file queue and pass the call on. The shared context holds the handle records and the
 * last error, so it must be set up before a handle is created.
 */
#include "game/movie/movie_library.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <limits>

#include "console/crt.h"
#include "movie_internal.h"
#include "game/movie/sound_track.h"
#include "game/movie_sound/file_queues.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_stream/stream_clock.h"
#include "game/movie_stream/stream_layer.h"
#include "game/mpeg_video/decoder_module.h"
#include "game/support/call_trace.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

// Handle options the library start sets on the defaults.
constexpr int32_t kOptionRateWhole = 27;
constexpr int32_t kOptionSeven = 7;
constexpr int32_t kErrorModuleHook = -101;
constexpr int32_t kErrorStreamLayer = -301;
constexpr int32_t kErrorLibraryCallback = -303;
constexpr int32_t kErrorStreamDestroy = -306;
constexpr uint32_t kIdleCallbackSlot = 2;

MovieLibContext& Context() { return *MovieContext(); }
MovieLibGlobals& Globals() { return *MovieGlobals(); }

}  // namespace

// Drops the fraction and clamps instead of overflowing: 2.9 gives 2, -2.9 gives -2 and 3e9 gives
// 2147483647. NaN gives the lowest value. The range tests must come before the cast, which is
// undefined for values that do not fit.
int32_t SaturatingTruncate(double value) {
  if (std::isnan(value)) return std::numeric_limits<int32_t>::min();
  if (value >= 2147483648.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return int32_t(value);
}

// --- Start and shutdown ---------------------------------------------------------

void MovieLibInitialize(uint32_t params) {
  // Returns before the count rises, so a call without parameters must not be matched by a
  // MovieLibFinalize.
  if (params == 0) {
    MovieDebugPrint("movie library start: no parameters");
    return;
  }
  // The working copy: word 2 less 2, never below 0.
  GuestStackFrame frame;
  const uint32_t copy = frame.Allocate(32);
  for (uint32_t i = 0; i < 8; ++i) Store<uint32_t>(copy + 4 * i, Load<uint32_t>(params + 4 * i));
  // A word of 5 becomes 3 and a word of 1 becomes 0. The subtraction is done in 64 bits so that
  // the lowest 32-bit value cannot overflow. The result ends up in configWordC, a factor in the
  // creation options.
  Store<int32_t>(copy + 8, int32_t(std::max<int64_t>(0, int64_t(Load<int32_t>(params + 8)) - 2)));
  StreamLayerStart();
  // Only the first start does this work; nested starts just raise the count, and their parameters
  // do not reach the context.
  if (Globals().initializationCount == 0) {
    // The library's CreateMovieLibraryLock.
    CreateLibraryLock();
    SoundTrackModuleInit();
    // SoundModuleAInit, SoundModuleBInit, SoundModuleCInit: the ring, memory
    // and chunk-queue buffer modules.
    InitRingStreamBuffers();
    InitMemoryStreamBuffers();
    InitChunkQueueStreamBuffers();
    // InitSoundOutputModule: the fourth module's start hook.
    if (ReturnZero() != 0) {
      SetMovieLibError(kErrorModuleHook);
      MovieDebugPrint("movie library start: a sound module did not start");
    }
    InitMovieLibContext(copy);
    SetInterfaceGlobalWord(0);
    const double rate_value =
        std::fma(double(Load<float>(copy)), Load<double>(kMovieRateScale), Load<double>(kMovieRateAddend));
    // Narrowed to float before the fraction is dropped, which can round up to a whole number:
    // 2.99999999 becomes 3.0 and gives 3, where truncating the double would give 2.
    const int32_t rate = SaturatingTruncate(double(float(rate_value)));
    if (SetupMovieLibStreamLayer(rate) != 0) MovieDebugPrint("movie library start: the stream layer did not start");
    Globals().initialized = 1;
    SetMovieLibHandleDefaults(copy);
    InitFileQueueTable();
    SetQueueMessageCallback(rex::HostRoutineAddress<&MovieMessageForwarder>(), 0);
    StartVideoDecoderModule();
    // Comes last in the start, so the server steps are not registered until the context, the file
    // queue table and the decoder module have been set up.
    RegisterMovieServerCallbacks();
  }
  Globals().initializationCount += 1;
}

// Takes the adjusted copy, whose first word is a float and whose next three are integers. The
// clearing covers the handle records too, so it may run only while no handle is open; the start
// count sees to that.
void InitMovieLibContext(uint32_t copy) {
  console::memset(kMovieLibContextAddress, 0, sizeof(MovieLibContext));
  // The library's SetStreamWord.
  SetServiceBusy(0);
  MovieLibContext& c = Context();
  c.refreshRate = Load<float>(copy);
  c.configWordB = Load<int32_t>(copy + 4);
  c.configWordC = Load<int32_t>(copy + 8);
  c.serviceMode = Load<int32_t>(copy + 12);
  c.userDataEnabled = 1;
}

int32_t SetupMovieLibStreamLayer(int32_t rate) {
  // The stream layer's InitStreamLayerGlobals: the version check and its
  // start with {interface table, rate}.
  GuestStackFrame frame;
  const uint32_t block = frame.Allocate(8);
  Store<uint32_t>(block, kMovieStreamInterfaceTable);
  Store<int32_t>(block + 4, rate);
  // The stream layer is started only if the version check returned 1. A failure of either gives
  // the same error code, and the block on the stack frame need only last for this call.
  if (CheckStreamLayerVersion(kMovieLibraryName, kStreamLayerVersion) != 1 || InitStreamLayer(block) != 0) {
    return SetMovieLibError(kErrorStreamLayer);
  }
  // The library's SetStreamErrorCallback.
  if (SetMovieErrorCallback(0, rex::HostRoutineAddress<&MovieLibErrorCallback>(), 0) != 0) {
    return SetMovieLibError(kErrorLibraryCallback);
  }
  return 0;
}

void SetMovieLibHandleDefaults(uint32_t copy) {
  // Handle 0 stands for the defaults rather than one stream. The rate is stored as a whole number
  // here, so 59.94 becomes 59.
  SetHandleOption(0, kOptionRateWhole, SaturatingTruncate(double(Load<float>(copy))));
  SetHandleOption(0, kOptionSeven, 1);
}

void RegisterMovieServerCallbacks() {
  // SetTickServerCallback, RegisterFrameServerCallback and
  // RegisterBackgroundServerCallback: the idle, control and decode steps.
  SetIdleServerCallback(kIdleCallbackSlot, rex::HostRoutineAddress<&IdleServerCallback>(), 0, kMovieIdleCallbackName);
  RegisterControlServerCallback(rex::HostRoutineAddress<&ControlServerCallback>(), 0, kMovieControlCallbackName);
  RegisterDecodeServerCallback(rex::HostRoutineAddress<&DecodeServerCallback>(), 0, kMovieDecodeCallbackName);
}

void MovieLibFinalize() {
  MovieLibGlobals& g = Globals();
  const int32_t before = g.initializationCount;
  g.initializationCount = before - 1;
  // Only the call that takes the count from 1 to 0 shuts down. After three starts, the first two
  // calls just lower the count.
  if (before != 1) return;
  int32_t destroyed = 0;
  for (uint32_t i = 0; i < kMovieHandleCount; ++i) {
    if (Context().handles[i].state == 1) {
      // Open movies go first, while the lock, stream layer and buffer modules that their
      // destruction uses still exist.
      MovieDestroyHandle(MovieHandleAddress(i));
      ++destroyed;
    }
  }
  if (destroyed == 0) {
    // The library's SetLibraryFlag pulse.
    SetServiceHold(0, 1);
    EmptyHook();
    SetServiceHold(0, 0);
  }
  // UnregisterTickServerCallback, UnregisterFrameServerCallback,
  // UnregisterBackgroundServerCallback.
  ClearIdleServerCallback();
  // The server callbacks are withdrawn before the modules are finalized, so that no new step is
  // started on modules that are going away.
  UnregisterControlServerCallback();
  UnregisterDecodeServerCallback();
  StopVideoDecoderModule();
  FinalizeFileQueueTable();
  FinalizeMovieLibStreams();
  SoundTrackModuleFinalize(0);
  ReturnZero();  // ShutdownSoundOutputModule
  // SoundModuleCFinalize, SoundModuleBFinalize, SoundModuleAFinalize.
  FinalizeChunkQueueStreamBuffers();
  FinalizeMemoryStreamBuffers();
  FinalizeRingStreamBuffers();
  // Threads that hold or wait for the two locks get through before the
  // locks go.
  for (int i = 0; i < 1024; ++i) {
    // The library lock is the outer one and the server callback lock the inner one; they are
    // released in reverse order.
    LockMovieLibrary();
    // EnterStreamLayerLock and LeaveStreamLayerLock.
    EnterServerCallbackLock();
    LeaveServerCallbackLock();
    UnlockMovieLibrary();
  }
  // DestroyStreamLayerLock, then DestroyMovieLibraryLock.
  DestroyServerCallbackLock();
  DestroyLibraryLock();
  g.initialized = 0;
}

void FinalizeMovieLibStreams() { FinalizeStreamLayer(); }

void MovieLibPoll(uint32_t handle) {
  // Nothing to poll once the library stopped (the game may poll its movies
  // until the process ends).
  if (Globals().initialized != 1) return;
  // Handle 0 polls with stream 0. A handle that is not open ends up the same way, because
  // MovieGetStream logs it and returns 0.
  const uint32_t object = handle != 0 ? MovieGetStream(handle) : 0;
  PollStreamClocks(object);
}

uint32_t GetMovieLibContext() { return kMovieLibContextAddress; }

// Returns the code it stored, so a caller can record an error and return it in one statement. Only
// the latest code is kept.
int32_t SetMovieLibError(int32_t code) {
  Context().lastError = code;
  return code;
}

int32_t GetUserDataEnabled() { return Context().userDataEnabled; }
int32_t GetPauseMode() { return Context().pauseMode; }

void SetStreamSoundOutput(uint32_t handle, uint32_t a, uint32_t b, uint32_t c) {
  const uint32_t stream = MovieGetStream(handle);
  SetStreamSoundOutputFields(stream, a, b, c);
  // The sound time (a) with its wrap value (b) and argument (c) becomes the
  // stream's external clock.
  if (stream != 0) SetExternalClock(stream, a, int32_t(b), c);
}

void MovieLibErrorCallback(uint32_t handle, int32_t code) {
  MovieLibContext& c = Context();
  c.errorHandle = handle;
  c.errorStream = handle != 0 ? MovieGetStream(handle) : 0;
  MovieLibGlobals& g = Globals();
  if (code != 0) {
    g.errorHistory[uint32_t(int32_t(g.errorCount))] = code;
    // The index stops at the last slot, so once the history is full each new error replaces the
    // last entry and the earlier ones stay. With 8 slots the index would stay at 7. Code 0 is not
    // stored.
    if (g.errorCount < int32_t(kMovieErrorHistorySize - 1)) g.errorCount += 1;
  }
  // Compared as unsigned so the cases can be written in hexadecimal: -3 is 0xFFFFFFFD and -2 is
  // 0xFFFFFFFE. Those two are logged as signed decimals.
  const uint32_t word = uint32_t(code);
  std::string message;
  switch (word) {
    case 0xFF000408:
    case 0xFF00040C:
    case 0xFF000F1C:
      message = fmt::format("movie: a stream buffer could not be set up (error {:08X})", word);
      break;
    case 0xFF000C04:
      message = "movie: the movie clock could not be set up";
      break;
    case 0xFF000F15:
      message = "movie: the video decoder's context could not be set up";
      break;
    case 0xFF000F17:
    case 0xFF000F18:
      message = fmt::format("movie: the video decoder refused a picture (error {:08X})", word);
      break;
    case 0xFF000F1F:
      message = "movie: a picture was handed back that was never handed out";
      break;
    case 0xFFFFFFFD:
    case 0xFFFFFFFE:
      message = fmt::format("movie: the video decoder reported {}", code);
      break;
    default:
      message = fmt::format("movie: stream error {:08X}", word);
      break;
  }
  // Kept bounded in the 256-byte message buffer.
  const std::string_view kept = std::string_view(message).substr(0, sizeof(g.message) - 1);
  rex::WriteGuestString(rex::HostToGuest(g.message), kept);
  MovieDebugPrint("{}", kept);
}

void MovieMessageForwarder(uint32_t, uint32_t text) {
  // Address 0 prints an empty text, and the length limit bounds how much of the text is read.
  MovieDebugPrint("{}", text != 0 ? rex::GuestStringView(text, kMovieDebugLength) : std::string_view());
}

// --- Handle settings and queries ------------------------------------------------

int32_t GetHandleState(uint32_t handle) { return handle != 0 ? int32_t(HandleAt(handle).state) : 0; }

// Returns 0 for a null or closed handle and logs it, so callers have to test the result before
// using it as a stream.
uint32_t MovieGetStream(uint32_t handle) {
  if (!IsOpenHandle(handle)) {
    MovieDebugPrint("movie: the handle is not open");
    return 0;
  }
  return HandleAt(handle).streamObject;
}

// Reads the record directly with no check, so the caller must pass a valid handle.
uint32_t MovieGetReaderOutput(uint32_t handle) { return HandleAt(handle).readerOutput; }

// Handle 0 changes option defaults instead of one stream, as SetMovieLibHandleDefaults does. The
// open state is not checked here; the named setters below do that first.
void MovieSetOption(uint32_t handle, int32_t option, int32_t value) {
  SetHandleOption(handle != 0 ? uint32_t(HandleAt(handle).streamObject) : 0, option, value);
}

int32_t MovieGetOption(uint32_t handle, int32_t option, uint32_t out) {
  return GetHandleOption(handle != 0 ? uint32_t(HandleAt(handle).streamObject) : 0, option, out);
}

void MovieSetStreamParam(uint32_t handle, int32_t value) {
  if (!CheckOpen(handle, "stream parameter")) return;
  MovieSetOption(handle, 71, value);
}

void MovieSetStreamOption6(uint32_t handle, int32_t value) {
  if (!CheckOpen(handle, "option 6")) return;
  MovieSetOption(handle, 6, value);
}

void MovieSetSoundMode(uint32_t handle, int32_t mode) {
  if (!CheckOpen(handle, "sound mode")) return;
  int32_t value = 0;
  switch (mode) {
    case 0:
      value = 0;
      break;
    case 1:
      value = 1;
      break;
    case 2:
      // Mode 2 depends on the movie: kind 1 gets option value 2 and the other kinds get 1. An
      // unlisted mode returns without touching the option.
      value = HandleAt(handle).params.kind == 1 ? 2 : 1;
      break;
    case 3:
      value = 5;
      break;
    default:
      return;
  }
  MovieSetOption(handle, 15, value);
}

// Subtracts the counter word at byte 16 from the one at byte 4, both from one copy. 0 may mean
// equal counters, but also a closed handle or no stream.
int32_t MovieGetStreamCounterDiff(uint32_t handle) {
  if (!CheckOpen(handle, "stream counters")) return 0;
  const uint32_t stream = MovieGetStream(handle);
  if (stream == 0) return 0;
  GuestStackFrame frame;
  const uint32_t counters = frame.Allocate(168);
  CopyStreamCounters(stream, counters);
  return Load<int32_t>(counters + 4) - Load<int32_t>(counters + 16);
}

int32_t MovieGetBufferedCount(uint32_t handle) {
  if (!CheckOpen(handle, "buffered count")) return 0;
  return MovieGetStreamCounterDiff(handle) + HandleAt(handle).droppedCount;
}

void MovieApplyBufferLevel(uint32_t handle) {
  const int32_t bytes = HandleAt(handle).readBufferBytes;
  // The level is a fixed fraction or multiple of the read buffer's byte count, computed in double
  // and clamped to 32 bits.
  const int32_t level = SaturatingTruncate(double(bytes) * Load<double>(kMovieBufferLevelFactor));
  MovieSetBufferLevel(handle, level, bytes);
}

// The level goes to two places, the file reader's read sizes and the file queue's threshold.
// Either is skipped while its object does not exist.
void MovieSetBufferLevel(uint32_t handle, int32_t level, int32_t total) {
  if (const uint32_t output = HandleAt(handle).readerOutput; output != 0) {
    // The sound player's SetReaderOutputLevel.
    SetFileReaderReadSizes(output, level, total);
  }
  SetReaderRefillLevel(handle, level);
}

void SetReaderRefillLevel(uint32_t handle, int32_t level) {
  // The sound player's SetReaderRefill on the handle's file queue.
  if (const uint32_t reader = HandleAt(handle).fileReader; reader != 0) SetFileQueueThreshold(reader, level);
}

void SetReaderEndFlag(uint32_t handle, int32_t flag) {
  // The sound player's SetReaderEnd.
  if (const uint32_t reader = HandleAt(handle).fileReader; reader != 0) SetFileQueuePause(reader, flag);
}

// Takes a file queue, as kept in the handle's fileReader field, and not a movie handle.
int32_t MovieIsReaderFailed(uint32_t reader) {
  // The sound player's GetReaderStatus: a file queue in state 3 failed.
  return GetFileQueueState(reader) == 3 ? 1 : 0;
}

// Reads the buffer address and sizes from the handle, so these must be filled in before the call.
// Returns 0 if the ring could not be made, which MovieCreateHandle treats as a failed creation.
uint32_t CreateFilePlayer(uint32_t handle) {
  MovieHandle& h = HandleAt(handle);
  // The sound player's AllocPlayerSlot: a ring over the read buffer.
  return CreateRingStreamBuffer(h.readBuffer, h.readBufferBytes, h.readHeaderBytes);
}

// A failed close is recorded and logged but not returned, so destroying a handle carries on with
// its other parts.
void DestroyStreamObject(uint32_t stream) {
  if (CloseStreamHandle(stream) != 0) {
    SetMovieLibError(kErrorStreamDestroy);
    MovieDebugPrint("movie: the stream object could not be destroyed");
  }
}

}  // namespace game
