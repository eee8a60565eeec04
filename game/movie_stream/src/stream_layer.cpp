#include "game/movie_stream/stream_layer.h"

#include <climits>

#include "console/crt.h"
#include "game/media_platform/server_callbacks.h"
#include "game/media_platform/work_locks.h"
#include "game/movie/movie_control.h"
#include "game/movie/movie_library.h"
#include "game/movie/movie_playback.h"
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
// Error codes of the least stream object's entries.
constexpr int32_t kErrorStateHandle = int32_t(0xFF000150);
constexpr int32_t kErrorPlayHandle = int32_t(0xFF000151);
constexpr int32_t kErrorPrepareHandle = int32_t(0xFF000152);
constexpr int32_t kErrorPauseHandle = int32_t(0xFF000153);
constexpr int32_t kErrorEndHandle = int32_t(0xFF000154);
constexpr int32_t kErrorTimeHandle = int32_t(0xFF000155);
constexpr int32_t kErrorSlotHandle = int32_t(0xFF000156);
constexpr int32_t kErrorInputHandle = int32_t(0xFF000157);
constexpr int32_t kErrorBufferHandle = int32_t(0xFF000158);
constexpr int32_t kErrorPictureHandle = int32_t(0xFF000159);

StreamLayerLocks& Locks() { return *StreamLocks(); }
StreamHandle& Stream(uint32_t stream) { return *GuestRef<StreamHandle>(stream); }
MovieErrorRecord& ErrorRecordOf(uint32_t stream) {
  return stream != 0 ? Stream(stream).errors : Streams()->globalErrors;
}

constexpr ClassSlot kStreamLayerRoutines[] = {MakeClassSlot<&IdleServerCallback>(),
                                              MakeClassSlot<&ControlServerCallback>(),
                                              MakeClassSlot<&DecodeServerCallback>()};

// The handle's output-start bytes and output records.
uint8_t& StartFlag(MovieHandle& h) { return h.outputStart[0]; }
uint8_t& InputEndPending(MovieHandle& h) { return h.outputStart[1]; }
uint8_t& Paused(MovieHandle& h) { return h.outputStart[2]; }
uint32_t OutputAt(MovieHandle& h, uint32_t kind) { return rex::HostToGuest(&h.outputs[kind]); }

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

int32_t ControlServerCallback(uint32_t) {
  if (MovieGlobals()->initialized != 1 || GetServiceSuspended() == 1) return 0;
  for (uint32_t i = 0; i < kMovieHandleCount; ++i) MovieRunHandleStateMachine(MovieHandleAddress(i));
  for (uint32_t i = 0; i < kMovieHandleCount; ++i) {
    const uint32_t handle = MovieHandleAddress(i);
    LibraryLock lock;
    if (HandleAt(handle).state == 1 && HandleAt(handle).supplyEnded == 1 && MovieServiceHandleC(handle) == 1) {
      MovieStopHandle(handle);
    }
  }
  if (MovieContext()->serviceMode == 1) ServiceMovieHandles();
  return 0;
}

int32_t DecodeServerCallback(uint32_t) {
  if (MovieGlobals()->initialized != 1) return 0;
  LockMovieLibrary();
  StepLeastStreamObjects();
  UnlockMovieLibrary();
  if (MovieContext()->serviceMode != 1 && GetServiceSuspended() != 1) ServiceMovieHandles();
  return 0;
}

void ServiceMovieHandles() {
  for (uint32_t i = 0; i < kMovieHandleCount; ++i) {
    const uint32_t handle = MovieHandleAddress(i);
    LockMovieLibrary();
    if (HandleAt(handle).state == 1 && GetServiceSuspended() != 1) {
      SetHandleInService(handle, 1);
      MovieServiceHandle(handle);
      SetHandleInService(handle, 0);
    }
    UnlockMovieLibrary();
  }
}

void MovieServiceHandle(uint32_t handle) {
  MovieHandle& h = HandleAt(handle);
  const uint32_t stream = h.streamObject;
  const bool reader_idle = IsFileQueueIdle(h.fileReader);
  switch (int32_t(h.status)) {
    case 1: {
      const int32_t state = GetStreamState(stream);
      if (state == 3) {
        const bool outputs_ready = (IsOutputLive(OutputAt(h, 0)) == 0 || MovieControlOutput(OutputAt(h, 0)) == 2) &&
                                   (IsOutputLive(OutputAt(h, 1)) == 0 || MovieControlOutput(OutputAt(h, 1)) == 2);
        if (outputs_ready) {
          MovieServiceHandleA(handle);
          if (Paused(h) == 0) {
            MovieControlSound(OutputAt(h, 0), 0);
            MovieControlSound(OutputAt(h, 1), 0);
          }
          if (StartFlag(h) == 1) SetStreamSlot49(stream);
        }
      }
      const int32_t now = GetStreamState(stream);
      if (now == 4 || now == 6) h.status = 2;
      break;
    }
    case 2:
      if (InputEndPending(h) == 1 && reader_idle) {
        StreamEndInput(stream);
        InputEndPending(h) = 0;
      } else if (StartFlag(h) == 0 && InputEndPending(h) == 0 && reader_idle) {
        MovieServiceHandleB(handle);
      }
      if (GetStreamState(stream) == 6 && h.supplyEnded == 0) h.status = 3;
      break;
    default:
      break;
  }
  if ((h.readerOutput != 0 && GetReaderOutputStatus(h.readerOutput) == 4) || MovieIsReaderFailed(h.fileReader) == 1) {
    h.status = 4;
  }
}


int32_t GetReaderOutputStatus(uint32_t object) {
  // The sound player's GetPlayerStatusByte of the reader output.
  return GetFileReaderStatus(object);
}

int32_t IsReaderOutputActive(uint32_t handle) {
  return GetReaderOutputStatus(HandleAt(handle).readerOutput) == 1 ? 0 : 1;
}

int32_t IsHandleServiceIdle(uint32_t handle) {
  if (handle == 0 || HandleAt(handle).state != 1) {
    MovieDebugPrint("movie service: the handle is not open");
    return 0;
  }
  return HandleAt(handle).inService != 1 ? 1 : 0;
}

void MovieEndReaderInput(uint32_t handle) {
  SetReaderEndFlag(handle, 1);
  // The sound player's PollReaderOutput.
  RunFileService();
}

void ExtraTrackStep(uint32_t handle) {
  if (HandleAt(handle).extraTrackReader == 0) return;
  static StandInOnce once;
  once.Log(kService, "the extra track's data is not looked at yet");
}

void FindMarkedUserData(uint32_t, int32_t, uint32_t entry_out, uint32_t length_out) {
  Store<uint32_t>(entry_out, 0);
  Store<int32_t>(length_out, 0);
}

int32_t UserDataMark(uint32_t address, int32_t length) {
  return address != 0 && length >= 0 && Load<uint8_t>(address + 18) == kUserDataMarkCharacter ? 1 : 0;
}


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
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, int32_t(0xFF000131));
  // A new run: state 1, nothing requested, no input, no pictures.
  StreamHandle& s = Stream(stream);
  s.streamState = 1;
  s.requestedState = 0;
  s.pendingWork = 1;
  s.inputBytes = 0;
  s.inputEnded = 0;
  s.pauseWord = 0;
  for (uint32_t i = 0; i < kLeastPictureQueue; ++i) {
    if (s.pictures[i] != 0) Store<int32_t>(s.pictures[i] - 8, 0);
    s.pictures[i] = 0;
    s.picturesDue[i] = 0;
  }
  s.pictureCount = 0;
  s.heldPicture = 0;
  return 0;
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

// --- The least stream object's playback (until the stream handles are built) ----

namespace {

void PlaybackOnce() {
  static StandInOnce once;
  once.Log("Movie stream object",
           "counts the bytes its input brings, prepares, plays and finishes; no demultiplexing or decoding yet");
}

uint32_t InputBufferOf(StreamHandle& s) {
  return s.inputDescriptor[0] != 0 ? 0 : uint32_t(s.inputDescriptor[1]);
}

// The state word, which the main thread reads while the background worker
// steps the object.
void SetState(StreamHandle& s, int32_t state) {
  StoreSharedWord(rex::HostToGuest(&s.streamState), uint32_t(state), std::memory_order_release);
}

}  // namespace

void StepLeastStreamObject(uint32_t stream) {
  StreamHandle& s = Stream(stream);
  if (s.streamState <= 0) return;
  PlaybackOnce();
  if (const uint32_t input = InputBufferOf(s); input != 0) {
    if (const uint32_t queue = GuestRef<StreamBuffer>(input)->fileQueue; queue != 0) StepFileQueue(queue);
    s.inputBytes = int64_t(s.inputBytes) + TakeRingBytes(input);
  }
  const int32_t requested = s.requestedState;
  if (s.streamState == 1 && requested >= 3 && (s.inputBytes > 0 || s.inputEnded != 0)) SetState(s, 3);
  if (s.streamState == 3 && requested == 4) SetState(s, 4);
  if (s.streamState == 4 && s.inputEnded != 0 && s.pictureCount == 0 && s.heldPicture == 0) SetState(s, 6);
}

void StepLeastStreamObjects() {
  for (uint32_t i = 0; i < kStreamHandleCount; ++i) {
    if (const uint32_t stream = Streams()->streamHandles[i]; stream != 0) StepLeastStreamObject(stream);
  }
}

int32_t GetStreamState(uint32_t stream) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorStateHandle);
  return Stream(stream).streamState;
}

int32_t StreamRequestPlay(uint32_t stream) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorPlayHandle);
  PlaybackOnce();
  StreamHandle& s = Stream(stream);
  s.requestedState = s.options[47] == 1 ? 3 : 4;
  s.pendingWork = 1;
  return 0;
}

int32_t StreamRequestPrepare(uint32_t stream) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorPrepareHandle);
  PlaybackOnce();
  Stream(stream).requestedState = 3;
  Stream(stream).pendingWork = 1;
  return 0;
}

int32_t StreamSetPause(uint32_t stream, int32_t pause) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorPauseHandle);
  StreamHandle& s = Stream(stream);
  if (pause == 1) {
    s.pauseWord = 1;
  } else if (s.pauseWord != 0) {
    s.pauseWord = 0;
  }
  return 0;
}

int32_t GetStreamPauseWord(uint32_t stream) {
  if (ValidateStreamHandle(stream) != 0) {
    RecordMovieError(0, kErrorPauseHandle);
    return 0;
  }
  return Stream(stream).pauseWord;
}

void StreamEndOfInput(uint32_t stream) {
  if (ValidateStreamHandle(stream) != 0) return;
  Stream(stream).inputEnded = 1;
}

int32_t StreamEndInput(uint32_t stream) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorEndHandle);
  StreamHandle& s = Stream(stream);
  if (s.inputEnded == 0) {
    s.inputEnded = 1;
    s.pendingWork = 1;
  }
  return 0;
}

int32_t StreamGetTime(uint32_t stream, uint32_t count, uint32_t rate) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorTimeHandle);
  // No clock runs yet: the time is not available.
  Store<int32_t>(count, -1);
  Store<int32_t>(rate, 1);
  return 0;
}

int32_t SetStreamSlot49(uint32_t stream) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorSlotHandle);
  Stream(stream).options[49] = 1;
  return 0;
}

int32_t SetStreamInput(uint32_t stream, uint32_t descriptor) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorInputHandle);
  for (uint32_t i = 0; i < 6; ++i) Stream(stream).inputDescriptor[i] = Load<int32_t>(descriptor + 4 * i);
  return 0;
}

void MovieSetStreamVolume(uint32_t handle, int32_t volume) {
  const uint32_t stream = HandleAt(handle).streamObject;
  if (ValidateStreamHandle(stream) != 0) return;
  Stream(stream).volume = volume;
}

int32_t MovieQueryBuffer(uint32_t stream, uint32_t rate_out) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorBufferHandle);
  Store<int32_t>(rate_out, Stream(stream).pictureRate);
  return 0;
}

// --- Pictures of the least stream object ------------------------------------------

int32_t QueueStreamPicture(uint32_t stream, uint32_t picture, int32_t due) {
  LibraryLock lock;
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorPictureHandle);
  StreamHandle& s = Stream(stream);
  if (uint32_t(int32_t(s.pictureCount)) >= kLeastPictureQueue) return -1;
  s.pictures[uint32_t(int32_t(s.pictureCount))] = picture;
  s.picturesDue[uint32_t(int32_t(s.pictureCount))] = due;
  s.pictureCount += 1;
  return 0;
}

uint32_t AcquireStreamPicture(uint32_t stream) {
  LibraryLock lock;
  if (ValidateStreamHandle(stream) != 0) {
    RecordMovieError(0, kErrorPictureHandle);
    return 0;
  }
  StreamHandle& s = Stream(stream);
  if (s.pictureCount == 0) return 0;
  const uint32_t picture = s.pictures[0];
  for (uint32_t i = 1; i < kLeastPictureQueue; ++i) {
    s.pictures[i - 1] = s.pictures[i];
    s.picturesDue[i - 1] = s.picturesDue[i];
  }
  s.pictures[kLeastPictureQueue - 1] = 0;
  s.picturesDue[kLeastPictureQueue - 1] = 0;
  s.pictureCount -= 1;
  if (s.heldPicture == 0) s.acquiredCount += 1;
  s.heldPicture = picture;
  // The record's header word: 1 while the picture is out.
  Store<int32_t>(picture - 8, 1);
  return picture;
}

void ReleaseStreamPicture(uint32_t stream, uint32_t picture) {
  LibraryLock lock;
  if (ValidateStreamHandle(stream) != 0) {
    RecordMovieError(0, int32_t(0xFF000137));
    return;
  }
  StreamHandle& s = Stream(stream);
  if (s.releasedCount < s.acquiredCount) s.releasedCount += 1;
  if (picture != 0) Store<int32_t>(picture - 8, 0);
  if (s.heldPicture == picture) s.heldPicture = 0;
}

int32_t StreamNextPictureDue(uint32_t stream) {
  LibraryLock lock;
  if (ValidateStreamHandle(stream) != 0) {
    RecordMovieError(0, int32_t(0xFF000183));
    return 0;
  }
  const StreamHandle& s = Stream(stream);
  return s.pictureCount > 0 && s.picturesDue[0] != 0 ? 1 : 0;
}

int32_t MulDiv32(int32_t a, int32_t b, int32_t c) {
  const int64_t product = int64_t(a) * int64_t(b);
  if (c == 0) return (a < 0) != (b < 0) && product != 0 ? INT32_MIN : INT32_MAX;
  return int32_t(product / c);
}

void WriteMovieStreamData() {}

void RegisterMovieStreamRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kStreamLayerRoutines);
}

}  // namespace game
