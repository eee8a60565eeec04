/*
 * Stops a movie's playback, records what each arriving header block says about its video, and
 * gives a new stream object its options and picture buffers. MovieCreateHandle drives most of it:
 * options and picture records go in once the stream object exists, then the packet ring is cleared
 * and the header hook installed. From then on MoviePacketCallback turns header blocks into ring
 * entries, in shared words that another thread reads. MovieStopPlayback leaves the handle's
 * objects in place, and destruction runs it before it releases them.
 */
#include "game/movie/movie_control.h"

#include "game/movie/video_decode_context.h"

#include <cmath>

#include "console/crt.h"
#include "movie_internal.h"
#include "game/movie/movie_library.h"
#include "game/movie/movie_outputs.h"
#include "game/movie/video_decode_context.h"
#include "game/movie_sound/file_queues.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_stream/least_stream_object.h"
#include "game/movie_stream/stream_controls.h"
#include "game/movie_stream/stream_glue_calls.h"
#include "game/movie_stream/movie_header.h"
#include "game/movie_stream/stream_layer.h"
#include "game/support/shared_words.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

constexpr int32_t kErrorReset = -308;
constexpr int32_t kErrorVideoOutputHandle = int32_t(0xFF000185);
constexpr uint32_t kVideoStreamId = 0xE0;


}  // namespace

// --- The stop routine ------------------------------------------------------------

void MovieStopPlayback(uint32_t handle) {
  MovieHandle& h = HandleAt(handle);
  if (h.streamObject == 0) return;
  StreamFlushDecoding(handle);
  h.status = 0;
  const uint32_t stream = h.streamObject;
  // The field is 0 only while the reset runs, so code that tests it meanwhile finds no stream. It
  // is put back whatever the reset returns, because DestroyHandleUnlocked still needs it to close
  // the stream.
  h.streamObject = 0;
  const int32_t reset = StreamResetForStart(stream);
  h.streamObject = stream;
  if (reset != 0) {
    // A failed reset is recorded but does not end the stop: the outputs, the file queue and the
    // sequence fields are still cleared below.
    SetMovieLibError(kErrorReset);
    MovieDebugPrint("movie stop: the stream object could not be reset");
  }
  OutputStop(rex::HostToGuest(&h.outputs[0]));
  OutputStop(rex::HostToGuest(&h.outputs[1]));
  if (h.readerOutput != 0) RunFileService();
  h.outputWords[2] = 0;
  // The sound player's StopPlayerIfActive.
  if (h.fileReader != 0) StopFileQueue(h.fileReader);
  h.sequenceState = 0;
  h.seamlessStarted = 0;
  h.sequenceWords[0] = 0;
  h.sequenceWords[1] = 0;
  h.startOffset = -1;
  h.supplyEnded = 0;
  SetReaderEndFlag(handle, 0);
}

// --- Packet ring and packet callback ---------------------------------------------

void ResetPacketRing(uint32_t handle) {
  MovieHandle& h = HandleAt(handle);
  h.packetCount = 0;
  h.ringRead = 0;
  h.ringWrite = 0;
  for (MoviePacketEntry& entry : h.packetRing) {
    entry.valid = 0;
    entry.sequence = 0;
    entry.flag = 0;
    entry.recordWord = 0;
    // 17 is also what PacketVideoClass gives for an unreadable or unlisted value, so a cleared
    // entry carries the default class.
    entry.classValue = 17;
  }
}

// The callback reads a block of header bytes and its size: it is the
// stream's header-arrival hook, which is called so with each movie header
// block (the demultiplexer's packet callback hands a 24-byte record of a
// packet's id and time instead, which holds no header).
void MovieInstallPacketCallback(uint32_t handle) {
  SetHeaderArrivalHook(HandleAt(handle).streamObject, rex::HostRoutineAddress<&MoviePacketCallback>(), handle);
}

int32_t PacketVideoFlag(uint32_t record) {
  GuestStackFrame frame;
  const uint32_t out = frame.Allocate(4);
  // Both queries share one output word, so the first result must be tested before the second call
  // overwrites it. The flag is 1 only if both calls return 1, the first with value 1 and the
  // second with value 3.
  if (HasStream(record, kVideoStreamId, out) != 1 || Load<int32_t>(out) != 1) return 0;
  return GetVideoField33(record, kVideoStreamId, out) == 1 && Load<int32_t>(out) == 3 ? 1 : 0;
}

int32_t PacketRecordWord(uint32_t record) {
  GuestStackFrame frame;
  const uint32_t out = frame.Allocate(4);
  return GetHeaderField192(record, out) == 1 ? Load<int32_t>(out) : -1;
}

int32_t PacketVideoClass(uint32_t record) {
  GuestStackFrame frame;
  const uint32_t out = frame.Allocate(4);
  if (GetVideoField39(record, kVideoStreamId, out) != 1) return 17;
  switch (Load<int32_t>(out)) {
    case 1:
      return 33;
    case 3:
      return 81;
    case 6:
      return 97;
    default:
      return 17;
  }
}

void MoviePacketCallback(uint32_t handle, uint32_t data, int32_t length) {
  MovieHandle& h = HandleAt(handle);
  // Counted before the checks, so refused blocks use up a number too. If the first two blocks are
  // too short and the third is good, the third is stored with sequence 2.
  h.packetCount += 1;
  // The test also drops negative lengths, so the cast to unsigned below cannot produce a huge
  // size.
  if (length < 2048 || data == 0) return;
  const uint32_t parser = RegisterHeader(data, uint32_t(length));
  if (parser == 0) return;
  GuestStackFrame frame;
  const uint32_t kind = frame.Allocate(4);
  if (CheckMovieHeader(parser, kind) == 1 && Load<int32_t>(kind) == 1) {
    // One writer (this callback, in the demultiplexer step) and one reader
    // (the length query on the game thread): the words are shared.
    const uint32_t write = rex::HostToGuest(&h.ringWrite);
    // A relaxed load is enough because this callback is the only one to advance the index. The
    // modulo keeps the slot inside the ring.
    const uint32_t slot = LoadSharedWord(write, std::memory_order_relaxed) % kMoviePacketRingSize;
    MoviePacketEntry& entry = h.packetRing[slot];
    auto put = [](be<int32_t>& word, int32_t value) {
      StoreSharedWord(rex::HostToGuest(&word), uint32_t(value), std::memory_order_release);
    };
    put(entry.sequence, h.packetCount - 1);
    put(entry.flag, PacketVideoFlag(parser));
    put(entry.recordWord, PacketRecordWord(parser));
    put(entry.classValue, PacketVideoClass(parser));
    // Stored after the four fields and with release order, so a reader that acquires this value
    // also sees them. The write index moves last for the same reason.
    put(entry.valid, 1);
    StoreSharedWord(write, (slot + 1) % kMoviePacketRingSize, std::memory_order_release);
  }
  // Reached whether or not the header was accepted, so each successful RegisterHeader is paired
  // with a release.
  UnregisterHeader(parser);
}

// --- Creation-time options and records ------------------------------------------

void ApplyCreationStreamOptions(uint32_t handle, int32_t word1, int32_t word2) {
  const uint32_t stream = HandleAt(handle).streamObject;
  SetHandleOption(stream, 8, 0);
  SetHandleOption(stream, 1, 1);
  SetHandleOption(stream, 0, 0);
  SetHandleOption(stream, 23, 4);
  // Multiplied as unsigned so that a large product wraps instead of being signed overflow. Words 4
  // and 3 give 12000; the addend is then added in float and the sum floored, and the same result
  // goes to three options.
  const int32_t x = int32_t(uint32_t(word1) * uint32_t(word2) * 1000u);
  const int32_t m = int32_t(std::floor(float(Load<double>(kMovieRateAddend)) + float(x)));
  for (const int32_t option : {45, 44, 42}) SetHandleOption(stream, option, m);
  SetHandleOption(stream, 15, 2);
  for (const int32_t option : {51, 14, 28}) SetHandleOption(stream, option, 0);
  MovieSetDecoderOption(stream, 5, 0);
}

void SetUpUserDataRecords(uint32_t handle) {
  MovieHandle& h = HandleAt(handle);
  const uint32_t block = h.controlBlockPtr;
  if (block == 0) {
    MovieDebugPrint("movie: no control block for the picture records");
    return;
  }
  const uint32_t buffer = Load<uint32_t>(block);
  const int32_t size = Load<int32_t>(block + 4);
  const int32_t unit = Load<int32_t>(block + 8);
  // Three records more than the extra pictures: 2 extra give 5 records, so a unit of 100 bytes
  // needs a block of at least 500. The product is taken in 64 bits so it cannot overflow and slip
  // past the size check.
  const int32_t n = h.params.extraPictureBuffers + 3;
  if (int64_t(size) < int64_t(n) * unit) {
    MovieDebugPrint("movie: the control block holds fewer than {} picture records", n);
    return;
  }
  if (GetUserDataEnabled() == 1) MovieSetVideoOutput(h.streamObject, buffer, n, unit);
}

// --- Stream-object operations ----------------------------------------------------

void MovieSetVideoOutput(uint32_t stream, uint32_t buffer, int32_t count, int32_t unit) {
  // A bad stream handle is recorded as an error under handle 0, and nothing is written through it.
  if (ValidateStreamHandle(stream) != 0) {
    RecordMovieError(0, kErrorVideoOutputHandle);
    return;
  }
  // Kept with the handle's callbacks (a rebuild carries them), and set up
  // as the decoder's side-data buffers.
  StreamHandle& s = *GuestRef<StreamHandle>(stream);
  s.callbacks.videoOutput[0] = buffer;
  s.callbacks.videoOutput[1] = uint32_t(count);
  s.callbacks.videoOutput[2] = uint32_t(unit);
  SetPictureOutput(stream, buffer, count, unit);
}


}  // namespace game
