// The movie stream layer as far as the movie library needs it so far: its
// locks, start-up and shut-down, the error records and handle validation,
// the option words, the three server callbacks, and least versions of the
// stream handle (made and closed in the caller's memory, carrying its
// create parameters, state, error record and options; no stages, tracks or
// decoding yet) and of the information object. The least parts record their
// calls in the call trace and say "[stand-in]" once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "game/support/data_area.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr uint32_t kMovieStreamDataBlock = OwnDataBlock(41);
inline constexpr int32_t kStreamLayerVersion = 13976;
inline constexpr uint32_t kStreamOptionCount = 100;
inline constexpr uint32_t kStreamHandleCount = 8;

struct MovieErrorRecord {
  be<uint32_t> errorCallback;     // 0: routine (argument, code), 0 = none
  be<uint32_t> errorCallbackArg;  // 4
  be<int32_t> firstError;         // 8: 0 = none
  be<uint32_t> reserved[2];       // 12
};
static_assert(sizeof(MovieErrorRecord) == 20);

struct StreamGlobals {
  be<int32_t> defaultOptions[kStreamOptionCount];  // 0
  be<uint32_t> interfaceTable;                     // 400
  be<int32_t> tickRate;                            // 404: thousandths of a hertz
  be<uint32_t> reserved408;                        // 408
  MovieErrorRecord globalErrors;                   // 412
  be<int32_t> tickRecord[3];                       // 432
  be<uint32_t> reserved444[3];                     // 444
  be<uint32_t> interfaceCopy[15];                  // 456
  be<int32_t> rebuildInProgress;                   // 516
  be<int32_t> interfaceGlobalWord;                 // 520
  be<uint32_t> streamHandles[kStreamHandleCount];  // 524
  be<int32_t> version;                             // 556
  be<uint32_t> lastValidHandle;                    // 560
  be<int32_t> idleCounter;                         // 564
  be<uint32_t> servicedHandle;                     // 568
};
static_assert(offsetof(StreamGlobals, streamHandles) == 524);
static_assert(sizeof(StreamGlobals) == 572);

// The three locks and the three kept server-callback slots.
struct StreamLayerLocks {
  uint8_t libraryLockWork[32];         // 0
  be<uint32_t> libraryLock;            // 32
  uint8_t serverCallbackLockWork[32];  // 36
  be<uint32_t> serverCallbackLock;     // 68
  be<int32_t> idleSlot;                // 72: group 2
  be<int32_t> controlSlot;             // 76: group 5
  be<int32_t> decodeSlot;              // 80: group 6
  be<int32_t> globalWords[4];          // 84: cleared at every start
};

// The stream handle: its head as the stream layer lays it out; the least
// version keeps its error record and options after the head.
struct StreamHandle {
  be<int32_t> createParams[17];   // 0
  be<int32_t> pendingWork;        // 68
  be<int32_t> streamState;        // 72: 0 not built, 3 prepared, 4 playing, 6 finished, negative failed
  be<int32_t> requestedState;     // 76
  be<int32_t> holdFlag;           // 80
  be<int32_t> pauseNesting;       // 84
  be<int32_t> accessMode;         // 88
  be<int32_t> reserved92;         // 92
  be<int32_t> stopRequest;        // 96
  be<uint32_t> reserved100[39];   // 100
  MovieErrorRecord errors;        // 256
  be<int32_t> options[kStreamOptionCount];  // 276
  be<int32_t> counters[42];       // 676: 21 doublewords
  be<uint32_t> packetCallback;    // 844
  be<uint32_t> packetCallbackArg; // 848
  be<uint32_t> trackSinks[3][4];  // 852
  be<uint32_t> videoOutput[3];    // 900
  be<uint32_t> soundOutput[3];    // 912
};
static_assert(offsetof(StreamHandle, streamState) == 72);
static_assert(sizeof(StreamHandle) <= uint32_t(kStreamLayerVersion));
inline constexpr uint32_t kStreamHandleAlign = 32;
inline constexpr uint32_t kStreamHandleLeastBlock = 14008;

inline constexpr uint32_t kStreamGlobalsAddress = kMovieStreamDataBlock;
inline constexpr uint32_t kStreamLayerLocksAddress = kMovieStreamDataBlock + 0x400;
inline GuestRef<StreamGlobals> Streams() { return GuestRef<StreamGlobals>(kStreamGlobalsAddress); }
inline GuestRef<StreamLayerLocks> StreamLocks() { return GuestRef<StreamLayerLocks>(kStreamLayerLocksAddress); }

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
int32_t EnterServerCallbackLock();
void LeaveServerCallbackLock();
void DestroyServerCallbackLock();
void DestroyLibraryLock();
int32_t CheckStreamLayerVersion(uint32_t name, int32_t version);
// block: {interface table, tick rate}.
int32_t InitStreamLayer(uint32_t block);
int32_t FinalizeStreamLayer();
void SetInterfaceGlobalWord(int32_t value);
int32_t GetInterfaceGlobalWord();

// Context accessors.
void SetServiceHold(uint32_t handle, int32_t value);
void SetServiceBusy(int32_t value);
void SetServiceSuspended(int32_t value);
int32_t GetServiceSuspended();
void SetHandleInService(uint32_t handle, int32_t value);
void SetHandleInStreamStep(uint32_t handle, int32_t value);

// Server callbacks and their registration.
int32_t IdleServerCallback(uint32_t argument);
int32_t ControlServerCallback(uint32_t argument);
int32_t DecodeServerCallback(uint32_t argument);
void SetIdleServerCallback(uint32_t slot, uint32_t function, uint32_t argument, uint32_t name);
void RegisterControlServerCallback(uint32_t function, uint32_t argument, uint32_t name);
void RegisterDecodeServerCallback(uint32_t function, uint32_t argument, uint32_t name);
void ClearIdleServerCallback();
void UnregisterControlServerCallback();
void UnregisterDecodeServerCallback();

// --- Errors, validation, options -------------------------------------------------

int32_t RecordMovieError(uint32_t stream, int32_t code);
int32_t ValidateStreamHandle(uint32_t stream);
int32_t SetMovieErrorCallback(uint32_t stream, uint32_t function, uint32_t argument);
// Options 0..99 of a stream handle, or the library defaults for 0.
void SetHandleOption(uint32_t stream, int32_t option, int32_t value);
int32_t GetHandleOption(uint32_t stream, int32_t option, uint32_t out);

// --- Stream handles (least) ------------------------------------------------------

uint32_t CreateStreamHandle(uint32_t params, uint32_t stage_argument);
int32_t CloseStreamHandle(uint32_t stream);
int32_t CopyStreamCounters(uint32_t stream, uint32_t out);
void GetStreamRecordObjectWord(uint32_t stream, uint32_t record, uint32_t out);
void SetStreamPacketCallback(uint32_t stream, uint32_t function, uint32_t argument);
void PollStreamObjects(uint32_t object);
void StreamFlushDecoding(uint32_t handle);
int32_t StreamResetForStart(uint32_t stream);
// Keeps the sound output's three words (a, or 0, in the sound-output word).
void SetStreamSoundOutputFields(uint32_t stream, uint32_t a, uint32_t b, uint32_t c);
// The packet parser (least: none is free, so callers stop at the open).
uint32_t OpenPacketParser(uint32_t data, int32_t length);
int32_t ReadPacketHeader(uint32_t parser, uint32_t kind_out);
void ClosePacketParser(uint32_t parser);
int32_t QueryStreamPresent(uint32_t record, uint32_t id, uint32_t out);
int32_t QueryStreamByte(uint32_t record, uint32_t id, uint32_t out);
int32_t QueryStreamKind(uint32_t record, uint32_t id, uint32_t out);
int32_t QueryRecordWord(uint32_t record, uint32_t out);
// The information object in its 8,223-byte buffer.
int32_t GetInfoBufferSize(int32_t width, int32_t height);
uint32_t CreateInfoObject(uint32_t buffer, int32_t size, int32_t width, int32_t height);
void DestroyInfoObject(uint32_t object);

void WriteMovieStreamData();
void RegisterMovieStreamRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
