// Movie handle records: validation, creation in caller work memory, and
// destruction.
#include <climits>

#include "console/crt.h"
#include "game/movie/movie_control.h"
#include "game/movie/movie_handle.h"
#include "movie_internal.h"
#include "game/movie/movie_library.h"
#include "game/movie_sound/file_queues.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_stream/stream_layer.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

constexpr int32_t kErrorNoFreeHandle = -11;
constexpr int32_t kMaxExtraPictures = 14;

}  // namespace

// Returns 1 for usable parameters and 0 otherwise. A failed check does not end the function, so
// one call logs each group of bad values.
int32_t ValidateCreateParams(uint32_t params) {
  const MovieCreateParams& p = *GuestRef<MovieCreateParams>(params);
  int32_t valid = 1;
  if (p.pictureFormat != 0 && p.pictureFormat != 3) {
    MovieDebugPrint("movie create: picture format {} (only 0 and 3)", int32_t(p.pictureFormat));
    valid = 0;
  }
  if (p.extraPictureBuffers > kMaxExtraPictures || p.extraPictureBuffers < 0) {
    MovieDebugPrint("movie create: {} extra pictures (0 to 14)", int32_t(p.extraPictureBuffers));
    valid = 0;
  }
  // Kinds without a stream template, and sizes the 32-bit formulas cannot
  // hold, are refused as well.
  if (p.kind < 1 || p.kind > 3) {
    MovieDebugPrint("movie create: kind {} (1 to 3)", int32_t(p.kind));
    valid = 0;
  }
  const MovieStreamSizes sizes = StreamSizesOf(p);
  // Whole 2048-byte sectors only: 8,000,000 bit/s is 1,000,000 bytes, or 488 sectors, and 2
  // seconds of that make 1,998,848 bytes. Fewer than 2 seconds count as 1.
  const int64_t sectors_per_second = (int64_t(p.maxBitRate) / 8) / 2048;
  const int64_t seconds = p.readBufferSeconds < 2 ? 1 : int64_t(p.readBufferSeconds);
  const int64_t read = seconds * sectors_per_second * 2048;
  const int32_t read_header = p.kind == 2 ? 2048 : int32_t(StreamTemplates()->readHeaderBytesDefault);
  const int64_t total = MovieWorkSize64(p);
  // The 64-bit read size must equal the one from StreamSizesOf, which catches a value that did not
  // fit there. It must also hold the read header: for kind 2, a rate under 16384 bit/s gives 0
  // sectors and is refused.
  if (p.width < 1 || p.height < 1 || p.maxBitRate < 0 || read != sizes.readBufferSize || read < read_header ||
      total > INT32_MAX) {
    MovieDebugPrint("movie create: sizes out of range ({} x {}, {} bit/s, {} s, {} bytes of work memory)",
                    int32_t(p.width), int32_t(p.height), int32_t(p.maxBitRate), int32_t(p.readBufferSeconds), total);
    valid = 0;
  }
  return valid;
}

// Returns 0 when memory can be had, either from the caller's work memory or from the library's
// hooks, and -1 otherwise. Both hooks must be set; an allocation hook without its free hook does
// not count.
int32_t CheckAllocationSource(uint32_t params) {
  if (GuestRef<MovieCreateParams>(params)->workMemory != 0) return 0;
  return MovieContext()->allocHook != 0 && MovieContext()->freeHook != 0 ? 0 : -1;
}

// Returns the address of an open handle record, or 0 on failure. The record's state stays 0
// through the whole setup and becomes 1 near the end, so IsOpenHandle refuses a half-built handle.
uint32_t MovieCreateHandle(uint32_t params) {
  if (params == 0) {
    MovieDebugPrint("movie create: no parameters");
    return 0;
  }
  if (ValidateCreateParams(params) == 0) return 0;
  // The background service looks at the records under the library lock.
  LibraryLock lock;
  uint32_t handle = 0;
  for (uint32_t i = 0; i < kMovieHandleCount && handle == 0; ++i) {
    if (MovieContext()->handles[i].state != 1) handle = MovieHandleAddress(i);
  }
  if (handle == 0) {
    SetMovieLibError(kErrorNoFreeHandle);
    MovieDebugPrint("movie create: all eight handles are open");
    return 0;
  }
  if (CheckAllocationSource(params) == -1) {
    MovieDebugPrint("movie create: no work memory and no allocation routines");
    return 0;
  }
  // Destruction skips fields that are 0, so clearing the record first is what lets a failure at
  // any later step release just what was made so far.
  console::memset(handle, 0, sizeof(MovieHandle));
  MovieHandle& h = HandleAt(handle);
  InitWorkCarver(handle, params);
  // From here on the handle uses its own copy of the parameters, so later steps read own_params or
  // h.params and not the caller's record.
  console::memcpy(rex::HostToGuest(&h.params), params, sizeof(MovieCreateParams));
  const uint32_t own_params = rex::HostToGuest(&h.params);
  auto fail = [handle](const char* what) {
    if (what != nullptr) MovieDebugPrint("movie create: {}", what);
    // Destroying takes the library lock again while this function already holds it, so that lock
    // has to allow nested entry by one thread.
    MovieDestroyHandle(handle);
    return uint32_t{0};
  };

  h.streamObject = SetUpHandleBuffers(handle, own_params);
  if (h.streamObject == 0) return fail("the stream object could not be set up");
  SetUpUserDataRecords(handle);
  const MovieStreamSizes sizes = StreamSizesOf(h.params);
  ApplyCreationStreamOptions(handle, MovieContext()->configWordB, MovieContext()->configWordC);
  h.filePlayer = CreateFilePlayer(handle);
  if (h.filePlayer == 0) return fail("no file player");
  // The sound player's AllocStreamSlot.
  h.streamSlot = CreateMemoryStreamBuffer(0, 0);
  if (h.streamSlot == 0) return fail("no stream slot");
  h.readBufferSize = sizes.readBufferSize;
  h.created = 1;
  h.extraTrackModeA = h.params.extraTrackMode;
  h.extraTrackModeB = h.params.extraTrackMode;
  {
    GuestStackFrame frame;
    const uint32_t object = frame.Allocate(4);
    // Cleared first so that stream3Object becomes 0 if the call below stores nothing.
    Store<uint32_t>(object, 0);
    GetStreamRecordObjectWord(h.streamObject, 3, object);
    h.stream3Object = Load<uint32_t>(object);
  }
  h.outputStartWord = 1;
  for (auto& byte : h.outputStart) byte = 0;
  h.serviceHold = 0;
  SetHandleInService(handle, 0);
  SetHandleInStreamStep(handle, 0);
  h.noFrameDrop = 1;
  // The sound player's OpenPlayerOutput: the file reader over the file
  // player's ring.
  h.readerOutput = CreateFileReader(h.filePlayer, 0);
  if (h.readerOutput == 0) return fail(nullptr);
  // Has to follow the creation of readerOutput, since MovieSetBufferLevel passes the read sizes
  // only to a reader that exists.
  MovieApplyBufferLevel(handle);
  // The sound player's GetPlayerFileReader and LinkReaderOutput: the file
  // queue that drives the reader, the handle's own.
  h.fileReader = CreateFileQueue(h.filePlayer);
  if (h.fileReader == 0) return fail("no file queue");
  h.queuedFiles = 0;
  SetFileQueueReader(h.fileReader, h.readerOutput);
  if (AllocInfoBuffers(handle) == -1) return fail(nullptr);
  h.infoObject = CreateInfoObject(h.infoBuffer, h.infoBufferSize, h.params.width, h.params.height);
  if (h.infoObject == 0) return fail("no information object");
  SetInfoObjectMode(handle, h.params.extraTrackMode);
  h.extraTrackReader = CreateExtraTrackReader(handle);
  // A reader of 0 is normal when the extra track is off, so it counts as a failure only when the
  // parameters ask for the track.
  if (ExtraTrackEnabled(own_params) != 0 && h.extraTrackReader == 0) return fail("no extra-track reader");
  if (AttachExtraTrack(handle) != 0) return fail("the extra track could not be attached");
  ResetPictureBookkeeping(handle);
  // The ring is cleared before the hook goes in, because the callback may write entries from then
  // on and a later reset would lose them.
  ResetPacketRing(handle);
  MovieInstallPacketCallback(handle);
  h.state = 1;
  h.seamlessEnabled = 0;
  h.seamlessStarted = 0;
  h.seamlessWord = 0;
  h.sequenceState = 0;
  h.startOffsetWord = 0;
  h.startOffset = -1;
  return handle;
}

uint32_t CreateExtraTrackReader(uint32_t handle) {
  MovieHandle& h = HandleAt(handle);
  if (ExtraTrackEnabled(rex::HostToGuest(&h.params)) == 0) return 0;
  // The sound player's AllocPlayerSlot: a ring over the extra-track buffer.
  return CreateRingStreamBuffer(h.extraTrackBuffer, h.extraTrackBufferSize, 0);
}

// Returns 0 both when the sink was attached and when there is nothing to attach (kind 2, or no
// reader). Only a refused sink gives -1.
int32_t AttachExtraTrack(uint32_t handle) {
  MovieHandle& h = HandleAt(handle);
  if (h.params.kind == 2 || h.extraTrackReader == 0) return 0;
  return MovieSetTrackSink(h.streamObject, 2, h.extraTrackReader, 0) != 0 ? -1 : 0;
}

// Leaves the field as it is, so it must not run twice on one record; DestroyHandleUnlocked wipes
// the whole record afterwards.
void ReleaseExtraTrackReader(uint32_t handle) {
  if (const uint32_t reader = HandleAt(handle).extraTrackReader; reader != 0) {
    CallGuest<void>(VirtualRoutine(reader, kStreamBufferDestroySlot), reader);
  }
}

void SetInfoObjectMode(uint32_t handle, int32_t mode) {
  if (const uint32_t object = HandleAt(handle).infoObject; object != 0) Store<int32_t>(object + 4, mode);
}

void ResetPictureBookkeeping(uint32_t handle) {
  MovieHandle& h = HandleAt(handle);
  h.highestPicture = -1;
  h.namedBlockDone = 0;
  h.namedBlockAddress = 0;
  h.namedBlockLength = 0;
}

void MovieDestroyHandle(uint32_t handle) {
  LockMovieLibrary();
  DestroyHandleUnlocked(handle);
  UnlockMovieLibrary();
}

// The caller must hold the library lock; MovieDestroyHandle is the wrapper that takes it. It also
// accepts half-built records, as it does not look at state and tests the object fields before
// releasing them.
void DestroyHandleUnlocked(uint32_t handle) {
  if (handle == 0) return;
  MovieHandle& h = HandleAt(handle);
  // The library's SetLibContextLastWord around the stop.
  SetServiceSuspended(1);
  // Stopping comes first because it still uses the stream object, the outputs and the file queue
  // that are released below.
  MovieStopPlayback(handle);
  h.state = 0;
  SetServiceSuspended(0);
  ReleaseExtraTrackReader(handle);
  if (h.infoObject != 0) DestroyInfoObject(h.infoObject);
  // The sound player's StopPlayerChecked, ClosePlayerOutput and the
  // releases of the player records.
  if (h.fileReader != 0) DestroyFileQueue(h.fileReader);
  // The queue that drives the reader is already gone, and the file player's ring that the reader
  // works over is released only after it. Releasing the ring earlier would leave the reader
  // pointing at a dead object.
  if (h.readerOutput != 0) ReleaseFileReader(h.readerOutput);
  if (const uint32_t player = h.filePlayer; player != 0) {
    CallGuest<void>(VirtualRoutine(player, kStreamBufferDestroySlot), player);
  }
  if (const uint32_t slot = h.streamSlot; slot != 0) CallGuest<void>(VirtualRoutine(slot, kStreamBufferDestroySlot), slot);
  if (h.streamObject != 0) DestroyStreamObject(h.streamObject);
  MovieCloseOutput(rex::HostToGuest(&h.outputs[0]));
  MovieCloseOutput(rex::HostToGuest(&h.outputs[1]));
  // Runs after the objects above are gone and before the record is wiped, since the count checked
  // next is part of that record.
  FreeAllWorkBlocks(handle);
  if (h.allocCount != 0) MovieDebugPrint("movie destroy: {} blocks still counted", int32_t(h.allocCount));
  // Clearing the record also leaves its state at 0, which makes the slot free for the next
  // MovieCreateHandle.
  console::memset(handle, 0, sizeof(MovieHandle));
}

}  // namespace game
