#include "game/movie_stream/stream_layer.h"

#include "game/movie_stream/decoder_glue.h"

#include "console/crt.h"
#include "game/support/call_trace.h"
#include "game/support/class_table.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

constexpr const char* kService = "Movie stream layer";

// Error codes of the stream handle's creation and validation.
constexpr int32_t kErrorNoTrackBlock = int32_t(0xFF000204);
constexpr int32_t kErrorSmallBlock = int32_t(0xFF000205);
constexpr int32_t kErrorNoFreeHandle = int32_t(0xFF000206);
constexpr int32_t kErrorCounterHandle = int32_t(0xFF000103);
constexpr int32_t kErrorCloseHandle = int32_t(0xFF000131);
constexpr uint32_t kStreamHandleLeastBlock = 14008;

StreamHandle& Stream(uint32_t stream) { return StreamAt(stream); }

constexpr ClassSlot kStreamLayerRoutines[] = {MakeClassSlot<&IdleServerCallback>(),
                                              MakeClassSlot<&ControlServerCallback>(),
                                              MakeClassSlot<&DecodeServerCallback>()};

void LeastOnce() {
  static StandInOnce once;
  once.Log(kService, "stream handles keep their parameters, state, errors and options; their stages do not run yet");
}

}  // namespace

// --- Server callbacks -----------------------------------------------------------

int32_t IdleServerCallback(uint32_t) { return 0; }
int32_t ControlServerCallback(uint32_t) { return 0; }
int32_t DecodeServerCallback(uint32_t) { return 0; }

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
  for (uint32_t i = 0; i < kStreamOptionCount; ++i) {
    s.effectiveOptions[i] = streams->defaultOptions[i];
    s.userOptions[i] = streams->defaultOptions[i];
  }
  s.callbacks.word21 = 0x7FFFFFFF;
  s.streamState = 1;
  streams->streamHandles[entry] = stream;
  return stream;
}

int32_t CloseStreamHandle(uint32_t stream) {
  TraceCall("CloseStreamHandle");
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorCloseHandle);
  for (auto& entry : Streams()->streamHandles) {
    if (entry == stream) entry = 0;
  }
  console::memset(stream, 0, sizeof(StreamHandle));
  return 0;
}

int32_t CopyStreamCounters(uint32_t stream, uint32_t out) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorCounterHandle);
  console::memcpy(out, rex::HostToGuest(Stream(stream).statistics), sizeof(Stream(stream).statistics));
  return 0;
}

void GetStreamRecordObjectWord(uint32_t, uint32_t, uint32_t out) { Store<uint32_t>(out, 0); }

void SetStreamPacketCallback(uint32_t stream, uint32_t function, uint32_t argument) {
  TraceCall("SetStreamPacketCallback");
  if (ValidateStreamHandle(stream) != 0) return;
  Stream(stream).callbacks.packetCallback = function;
  Stream(stream).callbacks.packetCallbackArg = argument;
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
  Stream(stream).callbacks.soundOutput[0] = b;
  Stream(stream).callbacks.soundOutput[1] = c;
  Stream(stream).callbacks.soundOutput[2] = a;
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

int32_t GetInfoBufferSize(int32_t, int32_t) { return kDecoderHookWorkSize; }

uint32_t CreateInfoObject(uint32_t buffer, int32_t size, int32_t, int32_t) {
  TraceCall("CreateInfoObject");
  // The handle's decoder hook instance over its 8,223-byte buffer.
  return CreateDecoderHook(buffer, size);
}

void DestroyInfoObject(uint32_t object) {
  TraceCall("DestroyInfoObject");
  DestroyDecoderHook(object);
}

void WriteMovieStreamData() {}


void RegisterMovieStreamRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kStreamLayerRoutines);
}

}  // namespace game
