// The playback control entries of a movie handle (queue, start, start flag,
// pause, stop, restart, stream table, sound output, volume), the per-frame
// handle update with late-picture dropping, the playback status and the
// steps the library's server callbacks run on a handle.
#include <algorithm>

#include "console/crt.h"
#include "game/movie/movie_control.h"
#include "game/movie/movie_playback.h"
#include "game/movie/movie_library.h"
#include "game/movie/movie_outputs.h"
#include "game/movie/movie_picture.h"
#include "game/movie_sound/file_queues.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_sound/sound_players.h"
#include "game/movie_stream/least_stream_object.h"
#include "game/movie_stream/stream_glue_calls.h"
#include "game/movie_stream/stream_layer.h"
#include "game/movie_stream/stream_service.h"
#include "game/support/shared_words.h"
#include "game/support/stack_frame.h"
#include "game/support/stand_in.h"
#include "movie_internal.h"

namespace game {

namespace {

// Codes reported through SetMovieLibError; kErrorStreamStart and kErrorPrepare are also return
// values.
constexpr int32_t kErrorClosedStatus = -12;
constexpr int32_t kErrorErrorCallback = -303;
constexpr int32_t kErrorStreamStart = -307;
constexpr int32_t kErrorTimeQuery = -309;
constexpr int32_t kErrorPause = -310;
constexpr int32_t kErrorPrepare = -311;
constexpr int32_t kErrorInputDescriptor = -312;

// The output-start bytes: startFlag, inputEndPending, paused.
uint8_t& StartFlag(MovieHandle& h) { return h.outputStart[0]; }
// Set when the start flag goes from 1 to 0 and cleared when it goes back to 1 or when the handle
// restarts.
uint8_t& InputEndPending(MovieHandle& h) { return h.outputStart[1]; }
uint8_t& Paused(MovieHandle& h) { return h.outputStart[2]; }
uint32_t OutputAt(MovieHandle& h, uint32_t kind) { return rex::HostToGuest(&h.outputs[kind]); }

void ResetObject(uint32_t object) {
  if (object != 0) CallGuest<void>(VirtualRoutine(object, kStreamBufferResetSlot), object);
}

}  // namespace

// --- Queue, start, start flag ---------------------------------------------------

void MovieEnqueueFile(uint32_t handle, uint32_t file_name) {
  if (!CheckOpen(handle, "queue")) return;
  if (file_name == 0) {
    MovieDebugPrint("movie queue: no file name");
    return;
  }
  MovieHandle& h = HandleAt(handle);
  // The sound player's QueuePlayerFile.
  if (QueueFile(h.fileReader, file_name) < 0) {
    // MovieGetRawStatus hands out a status other than 2 unchanged, so the caller sees this 4 until
    // the status is set again.
    h.status = 4;
    MovieDebugPrint("movie queue: {} cannot be queued", rex::GuestStringView(file_name, kMovieDebugLength));
    return;
  }
  // Counts only files that were really queued; MovieStopUnlocked sets it back to 0.
  h.queuedFiles += 1;
}

void MovieStartHandle(uint32_t handle) {
  if (!CheckOpen(handle, "start")) return;
  MovieHandle& h = HandleAt(handle);
  MovieSetStartFlag(handle, 1);
  // Restarts on the handle's own file player, so MovieSetupStreamTable takes its file branch.
  MovieRestartLocked(handle, h.filePlayer);
  MovieApplyBufferLevel(handle);
  // The sound player's StartPlayerOutput.
  StartFileQueue(h.fileReader);
  ResetObject(h.inputSource);
  // The restart above already handed over the input, but the source has been reset since, so the
  // descriptor is set once more.
  MovieSetupStreamTable(handle);
  h.frameAccessMode = 0;
}

void MovieRestartLocked(uint32_t handle, uint32_t source) {
  // Held across the whole restart. MoviePrepareRestart enters LibraryLock again through
  // MovieSetPause, so the two have to nest.
  LockMovieLibrary();
  MovieRestartWithSource(handle, source);
  UnlockMovieLibrary();
}

void MovieRestartWithSource(uint32_t handle, uint32_t source) {
  if (!CheckOpen(handle, "restart")) return;
  MovieHandle& h = HandleAt(handle);
  // Service stays suspended while the handle is stopped and rewired. Nothing between here and the
  // matching call with 0 may return early, or service would stay suspended.
  SetServiceSuspended(1);
  MovieStopPlayback(handle);
  h.inputSource = source;
  // These words describe a source that is neither the stream slot nor the file player;
  // MovieSetupStreamTable ignores them for those two.
  h.otherKind = 2;
  h.otherWordA = 0;
  h.otherWordB = 0;
  h.otherWordC = 0;
  MoviePrepareRestart(handle);
  SetServiceSuspended(0);
  MovieSetupStreamTable(handle);
}

void MoviePrepareRestart(uint32_t handle) {
  MovieHandle& h = HandleAt(handle);
  h.supplyEnded = 0;
  SetReaderEndFlag(handle, 0);
  // A handle without a stream object skips the reconnection but still gets its counters and status
  // set below.
  if (h.streamObject != 0) {
    // The outputs and the extra track follow only after this succeeds, since restarting an output
    // sets its packet handler on the stream object.
    if (MovieReconnectStream(handle) != 0) {
      MovieDebugPrint("movie restart: the stream object could not be reconnected");
      return;
    }
    MovieRestartOutput(handle, 0);
    MovieRestartOutput(handle, 1);
    ResetObject(h.extraTrackReader);
    if (AttachExtraTrack(handle) != 0) {
      MovieDebugPrint("movie restart: the extra track could not be attached");
      return;
    }
    ResetPictureBookkeeping(handle);
    ResetPacketRing(handle);
  }
  h.deliveredCount = 0;
  h.returnedCount = 0;
  MovieRequestPrepare(handle);
  // Applies the remembered pause to the stream that was just reset; when the handle was not paused
  // the call returns without effect.
  MovieSetPause(handle, Paused(h));
  // Both outputs are put on pause whatever the handle's own pause state, before they are given
  // their input below.
  MovieControlSound(OutputAt(h, 0), 1);
  MovieControlSound(OutputAt(h, 1), 1);
  OutputSetInput(OutputAt(h, 0));
  OutputSetInput(OutputAt(h, 1));
  h.droppedCount = 0;
  InputEndPending(h) = 0;
  h.frameAccessMode = 0;
  // Set last, so a failed reconnect or extra track returns before the handle takes status 1.
  h.status = 1;
}

int32_t MovieReconnectStream(uint32_t handle) {
  MovieHandle& h = HandleAt(handle);
  const uint32_t stream = h.streamObject;
  // Cleared during the reset, so a failure leaves the handle without a stream object, a state that
  // MoviePrepareRestart and MovieGetTime test for.
  h.streamObject = 0;
  if (StreamResetForStart(stream) != 0) {
    MovieDebugPrint("movie restart: the stream object could not be reset");
    return -1;
  }
  h.streamObject = stream;
  // Set again after the reset, with the handle as the callback's argument.
  if (SetMovieErrorCallback(stream, rex::HostRoutineAddress<&MovieLibErrorCallback>(), handle) != 0) {
    SetMovieLibError(kErrorErrorCallback);
    MovieDebugPrint("movie restart: the error callback could not be set");
    return -1;
  }
  SetUpUserDataRecords(handle);
  return 0;
}

int32_t MovieRequestPrepare(uint32_t handle) {
  // The stream layer's StreamRequestPrepare: a standby request.
  if (RequestStandbyChecked(HandleAt(handle).streamObject) == 0) return 0;
  SetMovieLibError(kErrorPrepare);
  MovieDebugPrint("movie restart: the stream object refused to prepare");
  return kErrorPrepare;
}

int32_t MovieSetupStreamTable(uint32_t handle) {
  MovieHandle& h = HandleAt(handle);
  const uint32_t source = h.inputSource;
  // No source means there is nothing to hand over, which counts as success.
  if (source == 0) return 0;
  GuestStackFrame frame;
  const uint32_t descriptor = frame.Allocate(24);
  // Six words: input kind, source, three words that depend on the kind, and 0. The kind is 1 for
  // the stream slot, 0 for the file player and otherwise otherKind, which MovieRestartWithSource
  // sets to 2.
  int32_t words[6] = {int32_t(h.otherKind), int32_t(source), h.otherWordA, h.otherWordB, h.otherWordC, 0};
  if (source == h.streamSlot) {
    const int32_t slot[6] = {1, int32_t(source), h.slotWordA, h.slotWordB, 0, 0};
    std::copy(std::begin(slot), std::end(slot), words);
  } else if (source == h.filePlayer) {
    const int32_t file[6] = {0, int32_t(source), int32_t(h.readBuffer), h.readBufferBytes, h.readHeaderBytes, 0};
    std::copy(std::begin(file), std::end(file), words);
  }
  // Copied to guest memory because the stream layer takes a guest address; 6 words of 4 bytes fill
  // the 24 allocated.
  for (uint32_t i = 0; i < 6; ++i) Store<int32_t>(descriptor + 4 * i, words[i]);
  if (const int32_t error = SetStreamInput(h.streamObject, descriptor); error != 0) {
    SetMovieLibError(kErrorInputDescriptor);
    MovieDebugPrint("movie: the stream object refused its input");
    return error;
  }
  return 0;
}

void MovieSetStartFlag(uint32_t handle, int32_t flag) {
  if (!CheckOpen(handle, "start flag")) return;
  LibraryLock lock;
  MovieHandle& h = HandleAt(handle);
  const uint8_t old = StartFlag(h);
  // Clearing the flag does not end the input here but leaves a pending mark. Only a real change
  // from 1 to 0 sets it, so clearing twice adds nothing.
  if (old == 1 && flag == 0) InputEndPending(h) = 1;
  // Set again before the service ended the input: more files follow, the
  // pending end is called off.
  if (old == 0 && flag == 1) InputEndPending(h) = 0;
  // The stream layer's SetStreamSlot49.
  if (old == 0 && flag == 1 && SetHandleSlotFlag(h.streamObject) != 0) {
    MovieDebugPrint("movie start flag: the stream object refused slot 49");
  }
  // Unlike the pending mark, the outputs get the flag on each call, even when it has not changed.
  OutputSetStart(OutputAt(h, 0), flag);
  OutputSetStart(OutputAt(h, 1), flag);
  StartFlag(h) = uint8_t(flag);
}

void MovieClearStartFlag(uint32_t handle) {
  if (!CheckOpen(handle, "start flag")) return;
  MovieSetStartFlag(handle, 0);
}

// --- Pause and stop ---------------------------------------------------------------

void MovieSetPause(uint32_t handle, int32_t pause) {
  if (!CheckOpen(handle, "pause")) return;
  LibraryLock lock;
  MovieHandle& h = HandleAt(handle);
  // Resuming a handle that is not paused does nothing, while pausing one that is already paused
  // goes through all the steps again.
  if (Paused(h) == 0 && pause == 0) return;
  if (GetPauseMode() == 1 && h.params.kind == 1) {
    GuestStackFrame frame;
    const uint32_t option = frame.Allocate(4);
    Store<int32_t>(option, 0);
    // Decoding is flushed when option 6 reads 1 and also when it can't be read.
    if (MovieGetOption(handle, 6, option) != 0 || Load<int32_t>(option) == 1) StreamFlushDecoding(handle);
  }
  // The stream layer's StreamSetPause.
  if (SetStreamHandlePause(h.streamObject, pause) != 0) {
    SetMovieLibError(kErrorPause);
    MovieDebugPrint("movie: {} failed", pause == 1 ? "pausing" : "resuming");
  }
  MovieControlSound(OutputAt(h, 0), pause);
  MovieControlSound(OutputAt(h, 1), pause);
  // The requested value is kept even when the stream object refused it, and MoviePrepareRestart
  // applies it again.
  Paused(h) = uint8_t(pause);
}

int32_t MovieIsPaused(uint32_t handle) {
  const uint32_t stream = HandleAt(handle).streamObject;
  if (stream == 0) return 0;
  // The stream layer's GetStreamPauseWord: the pause value last set.
  const int32_t word = GetStreamHoldFlag(stream);
  // Any other word is logged and counts as not paused.
  if (word == 0 || word == 1) return word;
  MovieDebugPrint("movie: pause word {} (0 or 1)", word);
  return 0;
}

void MovieStopHandle(uint32_t handle) {
  LockMovieLibrary();
  MovieStopUnlocked(handle);
  UnlockMovieLibrary();
}

void MovieStopUnlocked(uint32_t handle) {
  if (!CheckOpen(handle, "stop")) return;
  MovieHandle& h = HandleAt(handle);
  MovieStopPlayback(handle);
  // If the flag was 1, this also marks the input end as pending.
  MovieSetStartFlag(handle, 0);
  h.queuedFiles = 0;
  // The sound player's StopPlayerIfActive.
  StopFileQueue(h.fileReader);
}

// --- Sound output and volume ----------------------------------------------------

int32_t MovieCalcSoundOutputSize() {
  GuestStackFrame frame;
  const uint32_t words = frame.Allocate(12);
  // The three separate sizes are dropped and only their sum is returned. MovieAttachSoundOutput
  // needs at least this many bytes, or the open is refused.
  return SoundOutputGetSizes(words, words + 4, words + 8);
}

void MovieAttachSoundOutput(uint32_t handle, uint32_t memory, int32_t size) {
  MovieOpenSoundOutput(handle, memory, size, 1);
  MovieSetStreamOption6(handle, 0);
  const uint32_t instance = GetOutputInstance(handle, 0);
  // A failed open leaves no instance, so neither the time routine nor sound mode 3 is set.
  if (instance == 0) return;
  AttachSoundOutput(instance);
  // Gives the stream SoundOutputGetTime together with the instance it is to be called with, so the
  // instance must outlive this registration.
  SetStreamSoundOutput(handle, rex::HostRoutineAddress<&SoundOutputGetTime>(), uint32_t(-1), instance);
  MovieSetSoundMode(handle, 3);
}

void MovieDetachSoundOutput(uint32_t handle) {
  // The time routine goes first, because the instance it reads is destroyed by the close at the
  // end.
  SetStreamSoundOutput(handle, 0, 0, 0);
  MovieSetSoundMode(handle, 2);
  // The instance has to be fetched before the close, which sets it to 0.
  if (const uint32_t instance = GetOutputInstance(handle, 0); instance != 0) DetachSoundOutput(instance);
  MovieSetStreamOption6(handle, 1);
  MovieCloseOutput(OutputAt(HandleAt(handle), 0));
}

void MovieSetVolume(uint32_t handle, int32_t volume) {
  if (!CheckOpen(handle, "volume")) return;
  // The stream layer's MovieSetStreamVolume.
  ForwardMovieVolume(handle, volume);
  MovieHandle& h = HandleAt(handle);
  OutputSetVolume(OutputAt(h, 0), volume);
  OutputSetVolume(OutputAt(h, 1), volume);
}

// --- Per-frame update and status --------------------------------------------------

void MovieUpdateHandle(uint32_t handle, uint32_t info) {
  if (GetHandleState(handle) != 1) {
    MovieDebugPrint("movie update: the handle is not open");
    console::memset(info, 0, sizeof(MoviePictureInfo));
    return;
  }
  MovieSetFrameAccessMode(handle, 1);
  const uint32_t stream = MovieGetStream(handle);
  if (stream == 0) {
    console::memset(info, 0, sizeof(MoviePictureInfo));
    return;
  }
  MovieHandle& h = HandleAt(handle);
  uint32_t picture = AcquireStreamPicture(stream);
  if (picture != 0 && h.noFrameDrop == 0) {
    // Each round gives back the held picture when the next one is already due and takes that one
    // in its place. At most extraPictureBuffers pictures are dropped per call: with 2, the third
    // is shown even if it is late too.
    for (int32_t round = 0; round < h.params.extraPictureBuffers && MovieNextPictureDue(handle) == 1; ++round) {
      ReleaseStreamPicture(stream, picture);
      h.droppedCount += 1;
      picture = AcquireStreamPicture(stream);
    }
  }
  MoviePictureInfo& out = *GuestRef<MoviePictureInfo>(info);
  if (picture == 0) {
    // Only the frame address is cleared when no picture is ready; the other fields keep what the
    // caller had, unlike the full clearing above.
    out.frameAddress = 0;
    return;
  }
  // The picture and the raised count are what MovieReturnPicture later uses to give it back.
  h.lastPicture = int32_t(picture);
  h.deliveredCount += 1;
  CopyPictureAttributes(handle, picture);
  FillPictureInfo(handle, picture, info);
  out.frameCopy = out.frameNumber;
  // Selects the packet ring entry that MovieGetLengthValue reads, so that value belongs to the
  // picture delivered last.
  h.ringRead = out.pictureNumber;
  NoteFrameNumber(handle, info);
}

int32_t MovieGetRawStatus(uint32_t handle) {
  if (GetHandleState(handle) != 1) {
    SetMovieLibError(kErrorClosedStatus);
    MovieDebugPrint("movie status: the handle is not open");
    return 0;
  }
  LibraryLock lock;
  MovieHandle& h = HandleAt(handle);
  // Only status 2 is refined by the stream: state 4 or 6 keeps it at 2, a negative state gives 4
  // and the rest give 1. The stored status does not change.
  if (h.status != 2) return h.status;
  // The stream layer's GetStreamState.
  const int32_t state = GetStreamHandleState(h.streamObject);
  if (state == 4 || state == 6) return 2;
  return state < 0 ? 4 : 1;
}

int32_t MovieGetUserStatus(uint32_t handle) { return MovieGetRawStatus(handle); }

int32_t MovieGetLengthValue(uint32_t handle) {
  const MovieHandle& h = HandleAt(handle);
  // The unsigned cast keeps the index inside the ring even for a negative picture number.
  const uint32_t slot = uint32_t(int32_t(h.ringRead)) % kMoviePacketRingSize;
  // The entry's words come from the demultiplexer step (one writer).
  const MoviePacketEntry& entry = h.packetRing[slot];
  // The acquire load keeps the read of the record word from moving ahead of this check, which
  // would let it see a word from before the entry became valid.
  if (LoadSharedWord(rex::HostToGuest(&entry.valid), std::memory_order_acquire) != 1) return 0;
  return int32_t(LoadSharedWord(rex::HostToGuest(&entry.recordWord), std::memory_order_acquire));
}

void MovieGetTime(uint32_t handle, uint32_t count, uint32_t rate) {
  // Count 0 at rate 1 is the answer for "no time"; it stands when the handle is closed or has no
  // stream object.
  Store<int32_t>(count, 0);
  Store<int32_t>(rate, 1);
  if (GetHandleState(handle) != 1) {
    MovieDebugPrint("movie time: the handle is not open");
  } else if (const uint32_t stream = HandleAt(handle).streamObject; stream != 0) {
    if (StreamGetTime(stream, count, rate) != 0) {
      SetMovieLibError(kErrorTimeQuery);
      MovieDebugPrint("movie time: the stream time could not be read");
    }
  }
  // A negative time is replaced by the same 0 at rate 1, so callers never see a count below 0.
  if (Load<int32_t>(count) < 0) {
    Store<int32_t>(count, 0);
    Store<int32_t>(rate, 1);
  }
}

void MovieTerminateSupply(uint32_t handle) {
  if (GetHandleState(handle) != 1) {
    MovieDebugPrint("movie end of supply: the handle is not open");
    return;
  }
  LibraryLock lock;
  MovieHandle& h = HandleAt(handle);
  // A second call, or one on a handle with status 0, does nothing. MoviePrepareRestart clears the
  // mark, so the end can be signalled once per restart.
  if (h.status == 0 || h.supplyEnded == 1) return;
  StreamEndOfInput(h.streamObject);
  MovieEndReaderInput(handle);
  h.supplyEnded = 1;
}

// --- Server steps -----------------------------------------------------------------

void MovieRunHandleStateMachine(uint32_t handle) {
  const MovieHandle& h = HandleAt(handle);
  if (h.seamlessEnabled == 0 || h.seamlessStarted == 0) return;
  // No operation of this system enables seamless sequences.
}

int32_t MovieServiceHandleA(uint32_t handle) {
  // The stream layer's StreamRequestPlay: state 4, or 3 when option 47 is 1.
  if (StartPlayback(HandleAt(handle).streamObject) == 0) return 0;
  SetMovieLibError(kErrorStreamStart);
  MovieDebugPrint("movie: the stream object refused to play");
  return kErrorStreamStart;
}

void MovieServiceHandleB(uint32_t handle) {
  // Completion is passed on only when the handle has a reader output and its status is 3.
  const MovieHandle& h = HandleAt(handle);
  // The stream layer's StreamEndInput: the source's track completed.
  if (h.readerOutput != 0 && GetReaderOutputStatus(h.readerOutput) == 3) MarkSourceCompleted(h.streamObject);
}

// Gives 1 only when both tests do; the second is not asked while the reader is unsettled.
int32_t MovieServiceHandleC(uint32_t handle) {
  // The stream layer's IsReaderOutputActive (the reader's pending state is
  // not 1) and IsHandleServiceIdle.
  return IsReaderSettled(handle) == 1 && IsHandleOutOfService(handle) == 1 ? 1 : 0;
}

}  // namespace game
