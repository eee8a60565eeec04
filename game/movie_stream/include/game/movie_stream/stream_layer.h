// The movie stream layer: the library-wide stream globals, the three locks,
// the stream layer's share of the library's start-up and shut-down, the
// debug print and the context accessors; with it the records and operations
// of the stream handle's errors, options, tracks and stages (their own
// headers). What the movie glue needs of the stream handles beside them
// (input, time, pictures) is least_stream_object.h's.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "game/movie_stream/stream_errors.h"
#include "game/movie_stream/stream_handle.h"
#include "game/movie_stream/stream_handles.h"
#include "game/movie_stream/stream_options.h"
#include "game/movie_stream/stream_controls.h"
#include "game/movie_stream/stream_stages.h"
#include "game/movie_stream/stream_service.h"
#include "game/movie_stream/stream_states.h"
#include "game/movie_stream/stream_tracks.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr uint32_t kMovieStreamDataBlock = OwnDataBlock(41);

struct StreamGlobals {
  be<int32_t> defaultOptions[kStreamOptionCount];  // 0
  be<uint32_t> interfaceTable;                     // 400: a 15-word interface table
  be<int32_t> tickRate;                            // 404: thousandths of a hertz
  be<uint32_t> reserved408;                        // 408
  MovieErrorRecord globalErrors;                   // 412
  be<int32_t> tickRecord[3];                       // 432: counter A, counter B, tick rate
  be<uint32_t> reserved444[3];                     // 444
  be<uint32_t> interfaceCopy[15];                  // 456
  be<int32_t> rebuildInProgress;                   // 516
  be<int32_t> interfaceGlobalWord;                 // 520
  be<uint32_t> streamHandles[kStreamHandleCount];  // 524: 0 = free
  be<int32_t> version;                             // 556
  be<uint32_t> lastValidHandle;                    // 560
  be<int32_t> idleCounter;                         // 564
  be<uint32_t> servicedHandle;                     // 568: the MovieHandle serviced last
};
static_assert(offsetof(StreamGlobals, interfaceCopy) == 456);
static_assert(offsetof(StreamGlobals, streamHandles) == 524);
static_assert(sizeof(StreamGlobals) == 572);
// Start-up clears the fields up to the live handle table (139 words).
inline constexpr uint32_t kStreamGlobalsClearedWords = 139;
static_assert(kStreamGlobalsClearedWords * 4 == offsetof(StreamGlobals, version));

// The stream layer's static words: the three locks in their buffers, the
// kept server-callback slots, the chunk-buffer class identifiers.
struct StreamLayerLocks {
  uint8_t libraryLockWork[32];         // 0
  be<uint32_t> libraryLock;            // 32
  uint8_t serverCallbackLockWork[32];  // 36
  be<uint32_t> serverCallbackLock;     // 68
  be<int32_t> idleSlot;                // 72: group 2
  be<int32_t> controlSlot;             // 76: group 5
  be<int32_t> decodeSlot;              // 80: group 6
  uint8_t streamLockWork[32];          // 84
  be<uint32_t> streamLock;             // 116
  be<uint32_t> ringBufferClass;        // 120
  be<uint32_t> blockBufferClass;       // 124
  be<int32_t> handleMemorySize;        // 128: the first handle memory's size, 0 = none yet
};
using StreamLayerWords = StreamLayerLocks;

inline constexpr uint32_t kStreamGlobalsAddress = kMovieStreamDataBlock;
inline constexpr uint32_t kStreamLayerLocksAddress = kMovieStreamDataBlock + 0x400;
// The built-in table of the 100 option defaults: image data (ours by role),
// in the movie block's stretch after the library's constants.
inline constexpr uint32_t kStreamImageData = ImageDataBlock(17) + 0x400;
inline constexpr uint32_t kStreamDefaultOptionsAddress = kStreamImageData;
inline constexpr uint32_t kStreamImageDataEnd = kStreamImageData + kStreamOptionCount * 4;
inline GuestRef<StreamGlobals> Streams() { return GuestRef<StreamGlobals>(kStreamGlobalsAddress); }
inline GuestRef<StreamLayerLocks> StreamLocks() { return GuestRef<StreamLayerLocks>(kStreamLayerLocksAddress); }
inline StreamLayerWords& StreamWords() { return *StreamLocks(); }

// --- Messages -----------------------------------------------------------------

inline constexpr std::size_t kMovieDebugLength = 255;
void MovieDebugText(std::string_view text);
// Formats into a buffer of 256 characters (255 and the terminator) and hands
// the text to the sound player's message channel. Texts from outside go in
// as arguments, never as the format.
template <typename... Args> void MovieDebugPrint(fmt::format_string<Args...> format, Args&&... args) {
  char buffer[kMovieDebugLength + 1];
  const auto result = fmt::format_to_n(buffer, kMovieDebugLength, format, std::forward<Args>(args)...);
  MovieDebugText(std::string_view(buffer, std::min<std::size_t>(result.size, kMovieDebugLength)));
}

// --- Locks and start-up -----------------------------------------------------------

// The server-callback lock (the stream layer's first lock): built at the
// first start only; the kept callback slots and the global words cleared.
void StreamLayerStart();
void CreateLibraryLock();
void LockMovieLibrary();
void UnlockMovieLibrary();
// Holds the movie library lock for a scope.
struct LibraryLock {
  LibraryLock() { LockMovieLibrary(); }
  ~LibraryLock() { UnlockMovieLibrary(); }
  LibraryLock(const LibraryLock&) = delete;
  LibraryLock& operator=(const LibraryLock&) = delete;
};
int32_t EnterServerCallbackLock();
void LeaveServerCallbackLock();
void DestroyServerCallbackLock();
void DestroyLibraryLock();
int32_t CheckStreamLayerVersion(uint32_t name, int32_t version);
// block: {interface table, tick rate}.
int32_t InitStreamLayer(uint32_t block);
int32_t FinalizeStreamLayer();
int32_t InitStreamGlobals(uint32_t block);
void InitStreamSubmodules();
void FinalizeStreamSubmodule();
void StreamSoundModuleInit();
void StreamSoundModuleFinalize();
void ClearStreamGlobalWords();
void InitTickRecord(uint32_t record, int32_t tick_rate);
void CreateStreamLock();
void DestroyStreamLock();
void LockStream();
void UnlockStream();
// The stream lock around a short read-modify-write of handle words.
class StreamLocked {
 public:
  StreamLocked() { LockStream(); }
  ~StreamLocked() { UnlockStream(); }
  StreamLocked(const StreamLocked&) = delete;
  StreamLocked& operator=(const StreamLocked&) = delete;
};
void SetInterfaceGlobalWord(int32_t value);
int32_t GetInterfaceGlobalWord();
// The rebuild-in-progress word.
void SetLibraryGlobal(int32_t value);
int32_t GetLibraryGlobal();

// Context accessors.
int32_t GetServiceMode();
void SetServiceHold(uint32_t handle, int32_t value);
int32_t GetServiceHold();
void SetServiceBusy(int32_t value);
void SetServiceSuspended(int32_t value);
int32_t GetServiceSuspended();
// 1 when the flag word was 0 and is now 1.
int32_t TryTakeServiceFlag(uint32_t flag);
void CallPreServiceHook();
void CallPostServiceHook();
void CallIdleServiceHook();

// Server callbacks and their registration.
void SetIdleServerCallback(uint32_t slot, uint32_t function, uint32_t argument, uint32_t name);
void RegisterControlServerCallback(uint32_t function, uint32_t argument, uint32_t name);
void RegisterDecodeServerCallback(uint32_t function, uint32_t argument, uint32_t name);
void ClearIdleServerCallback();
void UnregisterControlServerCallback();
void UnregisterDecodeServerCallback();

// --- Stream handles (least) ------------------------------------------------------

int32_t CopyStreamCounters(uint32_t stream, uint32_t out);
// The first word of the working object of the stream's stage record
// `record` into out; 0 when the stage has no object (or is no stage).
void GetStreamRecordObjectWord(uint32_t stream, uint32_t record, uint32_t out);
void SetStreamPacketCallback(uint32_t stream, uint32_t function, uint32_t argument);
// The decoding flush of a movie handle: the server's hold pulsed (1, then
// 0), then, while the handle's service step runs (its in-service word is
// 1), held off in whole frames until the step ends (SyncHandleService).
void StreamFlushDecoding(uint32_t handle);
int32_t StreamResetForStart(uint32_t stream);
// Keeps the sound output's three words (a, or 0, in the sound-output word).
void SetStreamSoundOutputFields(uint32_t stream, uint32_t a, uint32_t b, uint32_t c);
// The frame access start: records nothing (the global record's first error
// stays 0; nothing here can fail).
void StartFrameAccess();
// The information object in its 8,223-byte buffer.
int32_t GetInfoBufferSize(int32_t width, int32_t height);
uint32_t CreateInfoObject(uint32_t buffer, int32_t size, int32_t width, int32_t height);
void DestroyInfoObject(uint32_t object);

void WriteMovieStreamData();
// The option defaults, where no image provided them.
void WriteStreamLayerImageData();
void RegisterMovieStreamRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
