#include "game/movie_stream/stream_layer.h"

#include "console/crt.h"
#include "game/media_platform/server_callbacks.h"
#include "game/media_platform/work_locks.h"
#include "game/movie/movie_library.h"
#include "game/movie_sound/sound_player.h"
#include "game/support/call_trace.h"
#include "game/support/class_table.h"
#include "game/support/shared_words.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

constexpr const char* kService = "Movie stream layer";
constexpr uint32_t kIdleGroup = 2;
constexpr uint32_t kIdleSlot = 2;
constexpr uint32_t kControlGroup = 5;
constexpr uint32_t kDecodeGroup = 6;

// Error codes of the stream handle's creation and validation.
constexpr int32_t kErrorNoTrackBlock = int32_t(0xFF000204);
constexpr int32_t kErrorSmallBlock = int32_t(0xFF000205);
constexpr int32_t kErrorNoFreeHandle = int32_t(0xFF000206);
constexpr int32_t kErrorCallbackHandle = int32_t(0xFF000101);
constexpr int32_t kErrorOptionHandle = int32_t(0xFF000102);
constexpr int32_t kErrorCounterHandle = int32_t(0xFF000103);

StreamLayerLocks& Locks() { return *StreamLocks(); }
StreamHandle& Stream(uint32_t stream) { return *GuestRef<StreamHandle>(stream); }
MovieErrorRecord& ErrorRecordOf(uint32_t stream) {
  return stream != 0 ? Stream(stream).errors : Streams()->globalErrors;
}

constexpr ClassSlot kStreamLayerRoutines[] = {MakeClassSlot<&IdleServerCallback>(),
                                              MakeClassSlot<&ControlServerCallback>(),
                                              MakeClassSlot<&DecodeServerCallback>()};

void LeastOnce() {
  static StandInOnce once;
  once.Log(kService, "stream handles keep their parameters, state, errors and options; no stages or tracks yet");
}

}  // namespace

void MovieDebugText(std::string_view text) { SoundPlayerFormatMessage(text); }

// --- Locks and start-up -------------------------------------------------------

void StreamLayerStart() {
  TraceCall("StreamLayerStart");
  StreamLayerLocks& locks = Locks();
  // A nested start keeps the lock (it may be held at this moment) and the
  // kept callback slots (the last stop unregisters them).
  if (locks.serverCallbackLock != 0) return;
  locks.serverCallbackLock = CreateWorkLock(rex::HostToGuest(locks.serverCallbackLockWork), kWorkLockMinimumSize);
  locks.idleSlot = -1;
  locks.controlSlot = -1;
  locks.decodeSlot = -1;
  for (auto& word : locks.globalWords) word = 0;
}

void CreateLibraryLock() {
  TraceCall("CreateLibraryLock");
  StreamLayerLocks& locks = Locks();
  locks.libraryLock = CreateWorkLock(rex::HostToGuest(locks.libraryLockWork), kWorkLockMinimumSize);
  if (locks.libraryLock == 0) MovieDebugPrint("movie library: the library lock could not be created");
}

void LockMovieLibrary() {
  if (const uint32_t lock = Locks().libraryLock; lock != 0) EnterWorkLock(lock);
}

void UnlockMovieLibrary() {
  if (const uint32_t lock = Locks().libraryLock; lock != 0) LeaveWorkLock(lock);
}

int32_t EnterServerCallbackLock() {
  if (const uint32_t lock = Locks().serverCallbackLock; lock != 0) EnterWorkLock(lock);
  return 1;
}

void LeaveServerCallbackLock() {
  if (const uint32_t lock = Locks().serverCallbackLock; lock != 0) LeaveWorkLock(lock);
}

void DestroyServerCallbackLock() {
  TraceCall("DestroyServerCallbackLock");
  if (const uint32_t lock = Locks().serverCallbackLock; lock != 0) {
    DestroyWorkLock(lock);
    Locks().serverCallbackLock = 0;
  }
}

void DestroyLibraryLock() {
  TraceCall("DestroyLibraryLock");
  if (const uint32_t lock = Locks().libraryLock; lock != 0) {
    DestroyWorkLock(lock);
    Locks().libraryLock = 0;
  }
}

int32_t CheckStreamLayerVersion(uint32_t, int32_t version) { return version == kStreamLayerVersion ? 1 : 0; }

int32_t InitStreamLayer(uint32_t block) {
  TraceCall("InitStreamLayer");
  LeastOnce();
  auto streams = Streams();
  console::memset(kStreamGlobalsAddress, 0, sizeof(StreamGlobals));
  streams->version = kStreamLayerVersion;
  streams->interfaceTable = Load<uint32_t>(block);
  streams->tickRate = Load<int32_t>(block + 4);
  streams->tickRecord[2] = streams->tickRate;
  return 0;
}

int32_t FinalizeStreamLayer() {
  TraceCall("FinalizeStreamLayer");
  int32_t result = 0;
  for (uint32_t i = 0; i < kStreamHandleCount; ++i) {
    if (const uint32_t stream = Streams()->streamHandles[i]; stream != 0) result = CloseStreamHandle(stream);
  }
  return result;
}

void SetInterfaceGlobalWord(int32_t value) { Streams()->interfaceGlobalWord = value; }
int32_t GetInterfaceGlobalWord() { return Streams()->interfaceGlobalWord; }

// --- Context accessors --------------------------------------------------------

void SetServiceHold(uint32_t handle, int32_t value) {
  if (handle != 0) HandleAt(handle).serviceHold = value;
  MovieContext()->serviceHold = value;
}

void SetServiceBusy(int32_t value) { MovieContext()->serviceBusy = value; }
void SetServiceSuspended(int32_t value) { MovieContext()->serviceSuspended = value; }
int32_t GetServiceSuspended() { return MovieContext()->serviceSuspended; }
void SetHandleInService(uint32_t handle, int32_t value) { HandleAt(handle).inService = value; }
void SetHandleInStreamStep(uint32_t handle, int32_t value) { HandleAt(handle).inStreamStep = value; }

// --- Server callbacks -----------------------------------------------------------

int32_t IdleServerCallback(uint32_t) { return 0; }
int32_t ControlServerCallback(uint32_t) { return 0; }
int32_t DecodeServerCallback(uint32_t) { return 0; }

void SetIdleServerCallback(uint32_t slot, uint32_t function, uint32_t argument, uint32_t name) {
  SetServerCallback(kIdleGroup, slot, function, argument, name);
  Locks().idleSlot = int32_t(slot);
}

void RegisterControlServerCallback(uint32_t function, uint32_t argument, uint32_t name) {
  Locks().controlSlot = RegisterServerCallback(kControlGroup, function, argument, name);
}

void RegisterDecodeServerCallback(uint32_t function, uint32_t argument, uint32_t name) {
  Locks().decodeSlot = RegisterServerCallback(kDecodeGroup, function, argument, name);
}

void ClearIdleServerCallback() { UnregisterServerCallback(kIdleGroup, uint32_t(int32_t(Locks().idleSlot))); }
void UnregisterControlServerCallback() {
  UnregisterServerCallback(kControlGroup, uint32_t(int32_t(Locks().controlSlot)));
}
void UnregisterDecodeServerCallback() { UnregisterServerCallback(kDecodeGroup, uint32_t(int32_t(Locks().decodeSlot))); }

// --- Errors, validation, options ---------------------------------------------

int32_t RecordMovieError(uint32_t stream, int32_t code) {
  if (code == 0) return 0;
  MovieErrorRecord& record = ErrorRecordOf(stream);
  if (record.firstError == 0) record.firstError = code;
  if (const uint32_t callback = record.errorCallback; callback != 0) {
    CallGuest<void>(callback, uint32_t(record.errorCallbackArg), code);
  }
  if (stream != 0 && Stream(stream).streamState > 0) Stream(stream).streamState = -Stream(stream).streamState;
  return code;
}

int32_t ValidateStreamHandle(uint32_t stream) {
  if (stream == 0 || Stream(stream).streamState == 0) return -1;
  Streams()->lastValidHandle = stream;
  return 0;
}

int32_t SetMovieErrorCallback(uint32_t stream, uint32_t function, uint32_t argument) {
  if (stream != 0 && ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorCallbackHandle);
  MovieErrorRecord& record = ErrorRecordOf(stream);
  record.errorCallback = function;
  record.errorCallbackArg = argument;
  return 0;
}

void SetHandleOption(uint32_t stream, int32_t option, int32_t value) {
  if (option < 0 || uint32_t(option) >= kStreamOptionCount) {
    MovieDebugPrint("stream option {} is not an option (0 to 99); nothing stored", option);
    return;
  }
  if (stream == 0) {
    Streams()->defaultOptions[option] = value;
    return;
  }
  if (ValidateStreamHandle(stream) != 0) {
    RecordMovieError(0, kErrorOptionHandle);
    return;
  }
  Stream(stream).options[option] = value;
}

int32_t GetHandleOption(uint32_t stream, int32_t option, uint32_t out) {
  if (option < 0 || uint32_t(option) >= kStreamOptionCount) {
    MovieDebugPrint("stream option {} is not an option (0 to 99); nothing read", option);
    return kErrorOptionHandle;
  }
  if (stream == 0) {
    Store<int32_t>(out, Streams()->defaultOptions[option]);
    return 0;
  }
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorOptionHandle);
  Store<int32_t>(out, Stream(stream).options[option]);
  return 0;
}

// --- Stream handles -----------------------------------------------------------

uint32_t CreateStreamHandle(uint32_t params, uint32_t) {
  TraceCall("CreateStreamHandle");
  LeastOnce();
  if (Load<uint32_t>(params + 4) == 0) {
    RecordMovieError(0, kErrorNoTrackBlock);
    return 0;
  }
  const uint32_t block = Load<uint32_t>(params + 60);
  const uint32_t size = Load<uint32_t>(params + 64);
  if (size < kStreamHandleLeastBlock) {
    RecordMovieError(0, kErrorSmallBlock);
    return 0;
  }
  auto streams = Streams();
  int32_t entry = -1;
  for (uint32_t i = 0; i < kStreamHandleCount && entry < 0; ++i) {
    if (streams->streamHandles[i] == 0) entry = int32_t(i);
  }
  if (entry < 0) {
    RecordMovieError(0, kErrorNoFreeHandle);
    return 0;
  }
  const uint32_t stream = (block + kStreamHandleAlign - 1) & ~(kStreamHandleAlign - 1);
  console::memset(stream, 0, sizeof(StreamHandle));
  StreamHandle& s = Stream(stream);
  for (uint32_t i = 0; i < 17; ++i) s.createParams[i] = Load<int32_t>(params + 4 * i);
  for (uint32_t i = 0; i < kStreamOptionCount; ++i) s.options[i] = streams->defaultOptions[i];
  s.streamState = 1;
  streams->streamHandles[entry] = stream;
  return stream;
}

int32_t CloseStreamHandle(uint32_t stream) {
  TraceCall("CloseStreamHandle");
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, int32_t(0xFF000113));
  for (auto& entry : Streams()->streamHandles) {
    if (entry == stream) entry = 0;
  }
  console::memset(stream, 0, sizeof(StreamHandle));
  return 0;
}

int32_t CopyStreamCounters(uint32_t stream, uint32_t out) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorCounterHandle);
  console::memcpy(out, rex::HostToGuest(Stream(stream).counters), sizeof(Stream(stream).counters));
  return 0;
}

void GetStreamRecordObjectWord(uint32_t, uint32_t, uint32_t out) { Store<uint32_t>(out, 0); }

void SetStreamPacketCallback(uint32_t stream, uint32_t function, uint32_t argument) {
  TraceCall("SetStreamPacketCallback");
  if (ValidateStreamHandle(stream) != 0) return;
  Stream(stream).packetCallback = function;
  Stream(stream).packetCallbackArg = argument;
}

void PollStreamObjects(uint32_t object) {
  TraceCall(object != 0 ? "PollStreamObjects(one)" : "PollStreamObjects(all)");
}

void StreamFlushDecoding(uint32_t) { TraceCall("StreamFlushDecoding"); }

int32_t StreamResetForStart(uint32_t stream) {
  TraceCall("StreamResetForStart");
  return ValidateStreamHandle(stream) != 0 ? RecordMovieError(0, int32_t(0xFF000131)) : 0;
}

void SetStreamSoundOutputFields(uint32_t stream, uint32_t a, uint32_t b, uint32_t c) {
  if (ValidateStreamHandle(stream) != 0) {
    RecordMovieError(0, int32_t(0xFF000129));
    return;
  }
  Stream(stream).soundOutput[0] = b;
  Stream(stream).soundOutput[1] = c;
  Stream(stream).soundOutput[2] = a;
}

uint32_t OpenPacketParser(uint32_t, int32_t) { return 0; }
int32_t ReadPacketHeader(uint32_t, uint32_t kind_out) {
  Store<int32_t>(kind_out, 0);
  return 0;
}
void ClosePacketParser(uint32_t) {}
int32_t QueryStreamPresent(uint32_t, uint32_t, uint32_t) { return 0; }
int32_t QueryStreamByte(uint32_t, uint32_t, uint32_t out) {
  Store<int32_t>(out, -1);
  return 0;
}
int32_t QueryStreamKind(uint32_t, uint32_t, uint32_t) { return 0; }
int32_t QueryRecordWord(uint32_t, uint32_t) { return 0; }

int32_t GetInfoBufferSize(int32_t, int32_t) { return 8223; }

uint32_t CreateInfoObject(uint32_t buffer, int32_t size, int32_t, int32_t) {
  TraceCall("CreateInfoObject");
  if (buffer == 0 || size < 8) return 0;
  console::memset(buffer, 0, 8);
  return buffer;
}

void DestroyInfoObject(uint32_t) { TraceCall("DestroyInfoObject"); }

void WriteMovieStreamData() {}

void RegisterMovieStreamRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kStreamLayerRoutines);
}

}  // namespace game
