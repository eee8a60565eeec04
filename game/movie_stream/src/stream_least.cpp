#include "game/movie_stream/stream_layer.h"

#include "game/movie_stream/decoder_glue.h"
#include "game/movie_stream/least_stream_object.h"
#include "game/movie_stream/stream_clock.h"
#include "game/movie_stream/stream_handles.h"
#include "game/movie_stream/movie_header.h"
#include "game/movie_stream/system_stream.h"

#include "console/crt.h"
#include "game/support/call_trace.h"
#include "game/support/class_table.h"
#include "game/support/stand_in.h"

namespace game {

namespace {


// Error codes of the stream handle's creation and validation.
constexpr int32_t kErrorCounterHandle = int32_t(0xFF000103);

StreamHandle& Stream(uint32_t stream) { return StreamAt(stream); }

constexpr ClassSlot kStreamLayerRoutines[] = {MakeClassSlot<&IdleServerCallback>(),
                                              MakeClassSlot<&ControlServerCallback>(),
                                              MakeClassSlot<&DecodeServerCallback>()};

}  // namespace

// --- Stream handles -----------------------------------------------------------

int32_t CopyStreamCounters(uint32_t stream, uint32_t out) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorCounterHandle);
  console::memcpy(out, rex::HostToGuest(Stream(stream).statistics), sizeof(Stream(stream).statistics));
  return 0;
}

void GetStreamRecordObjectWord(uint32_t stream, uint32_t record, uint32_t out) {
  uint32_t word = 0;
  if (stream != 0 && record < kStageCount) {
    if (const uint32_t object = Stream(stream).stages[record].instance; object != 0) word = Load<uint32_t>(object);
  }
  Store<uint32_t>(out, word);
}

void SetStreamPacketCallback(uint32_t stream, uint32_t function, uint32_t argument) {
  TraceCall("SetStreamPacketCallback");
  if (ValidateStreamHandle(stream) != 0) return;
  Stream(stream).callbacks.packetCallback = function;
  Stream(stream).callbacks.packetCallbackArg = argument;
}

int32_t StreamResetForStart(uint32_t stream) {
  TraceCall("StreamResetForStart");
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, int32_t(0xFF000131));
  // A new run: the handle stopped and rebuilt, marked for service. A handle
  // already stopped (state 1) is not rebuilt, which would leave it the first
  // error of the run it stopped: the new run starts without it (its error
  // callback stays).
  const bool stopped = Stream(stream).streamState == 1;
  ResetLeastPictureQueue(stream);
  const int32_t result = StopStreamHandle(stream);
  if (stopped && result == 0) Stream(stream).errors.firstError = 0;
  return result;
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

void WriteMovieStreamData() {
  WriteDemuxImageData();
  WriteMovieHeaderImageData();
}


void RegisterMovieStreamRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kStreamLayerRoutines);
  RegisterSystemStreamRoutines(builder);
  RegisterStreamClockRoutines(builder);
}

}  // namespace game
