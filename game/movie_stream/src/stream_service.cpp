#include "game/movie_stream/stream_service.h"

#include "game/media_platform/media_core.h"
#include "game/media_platform/server_callbacks.h"
#include "game/movie/movie_handle.h"
#include "game/movie/movie_library.h"
#include "game/movie/movie_service_steps.h"
#include "game/movie_sound/file_readers.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_stream/reader_glue.h"
#include "game/movie_stream/stream_errors.h"
#include "game/movie_stream/stream_clock.h"
#include "game/movie_stream/stream_layer.h"
#include "game/support/call_trace.h"
#include "game/support/guest.h"
#include "game/support/shared_words.h"

namespace game {

namespace {

bool ServiceInitialized() { return MovieGlobals()->initialized == 1; }
uint32_t FieldOf(const void* field) { return rex::HostToGuest(field); }

// The handle's words by the service's names: streamHandle is streamObject,
// readerPlayer readerOutput, soundPlayer fileReader (the interface's
// MovieSoundCall on it is MovieIsReaderFailed), stopPending supplyEnded,
// outputA and outputB the two output records; playOptionFlag,
// soundEndPending and paused the output-start bytes. MwWaitWithTimeout is
// the media core's MwWaitNextTick.
uint8_t& PlayOptionFlag(MovieHandle& h) { return h.outputStart[0]; }
uint8_t& SoundEndPending(MovieHandle& h) { return h.outputStart[1]; }
uint8_t& Paused(MovieHandle& h) { return h.outputStart[2]; }
uint32_t SoundPlayerOf(const MovieHandle& h) { return h.fileReader; }

// A flag that TryTakeServiceFlag took, given back as a shared word (the
// platform's test-and-set is an atomic exchange on it).
void ReleaseServiceFlag(uint32_t flag) { StoreSharedWord(flag, 0); }

// The output's wait test: the start waits for a live output that is still
// starting while its buffer has room for more of its stream's packets (a
// full buffer would never let it start).
int32_t CheckBlocked(uint32_t record, int32_t) {
  if (IsOutputLive(record) == 0) return 0;
  const OutputRecord& output = *GuestRef<OutputRecord>(record);
  return MovieControlOutput(record) == 1 && GetAvailable(output.buffer, 0) > 0 ? 1 : 0;
}
// The handle's data source is told, through its class's operation, that its
// file is about to be opened, before the reader starts on it. Slot 0 of the
// class is its deleting destructor, as for every class; the operation is
// slot 1, with the source as its only argument.
constexpr uint32_t kSourceBeforeOpenSlot = 1;
void BeforeOpen(uint32_t source) { CallGuest<void>(VirtualRoutine(source, kSourceBeforeOpenSlot), source); }

void SetOptionFlagOnStart(MovieHandle& h) {
  if (PlayOptionFlag(h) == 1 && SetHandleSlotFlag(h.streamObject) != 0) {
    MovieDebugPrint("movie stream service: option 49 could not be set");
  }
}

}  // namespace

// --- Server callbacks -----------------------------------------------------------

int32_t IdleServerCallback(uint32_t) {
  RunIdleService();
  return 0;
}

int32_t ControlServerCallback(uint32_t) {
  RunHandleStateMachines();
  RunDeferredStops();
  return GetServiceMode() == 1 ? RunStreamService() : 0;
}

int32_t DecodeServerCallback(uint32_t) { return GetServiceMode() == 1 ? 0 : RunStreamService(); }

void RunIdleService() {
  Streams()->idleCounter += 1;
  if (!ServiceInitialized() || TryTakeServiceFlag(FieldOf(&MovieContext()->idleBusy)) != 1) return;
  if (ServiceInitialized()) RunStreamIdleStep();
  ReleaseServiceFlag(FieldOf(&MovieContext()->idleBusy));
}

void RunHandleStateMachines() {
  if (!ServiceInitialized() || GetServiceSuspended() == 1) return;
  for (uint32_t i = 0; i < kMovieHandleCount; ++i) MovieRunHandleStateMachine(MovieHandleAddress(i));
}

void RunDeferredStops() {
  if (!ServiceInitialized() || GetServiceSuspended() == 1) return;
  for (uint32_t i = 0; i < kMovieHandleCount; ++i) {
    const uint32_t handle = MovieHandleAddress(i);
    if (HandleAt(handle).supplyEnded == 1 && MovieServiceHandleC(handle) == 1) MovieStopHandle(handle);
  }
}

int32_t RunStreamService() {
  if (!ServiceInitialized()) return 0;
  if (TryTakeServiceFlag(FieldOf(&MovieContext()->serviceBusy)) != 1) return 0;
  CallPreServiceHook();
  if (GetServiceSuspended() != 1) {
    for (uint32_t i = 0; i < kMovieHandleCount; ++i) ServiceHandleLocked(MovieHandleAddress(i));
  }
  ReleaseServiceFlag(FieldOf(&MovieContext()->serviceBusy));
  // The handles' words are read under the library lock: another run may be
  // stepping a handle by now.
  int32_t pending = 0;
  if (GetServiceSuspended() != 1) {
    LockMovieLibrary();
    pending = AreAllStreamHandlesIdle() == 1 ? 0 : 1;
    UnlockMovieLibrary();
  }
  CallPostServiceHook();
  if (pending == 0 && GetServiceHold() != 1) CallIdleServiceHook();
  return pending;
}

int32_t ServiceHandleLocked(uint32_t handle) {
  LockMovieLibrary();
  const int32_t result = ServiceHandleIfReady(handle);
  UnlockMovieLibrary();
  return result;
}

int32_t ServiceHandleIfReady(uint32_t handle) {
  if (!ServiceInitialized()) return 0;
  if (handle == 0) {
    MovieDebugPrint("movie stream service: no handle");
    return 0;
  }
  const MovieHandle& h = HandleAt(handle);
  if (h.state != 1 || GetHandleInService(handle) == 1 || GetServiceHold() == 1 || h.supplyEnded == 1) return 0;
  return ServiceHandle(handle);
}

int32_t ServiceHandle(uint32_t handle) {
  MovieHandle& h = HandleAt(handle);
  SetHandleInService(handle, 1);
  if (h.state != 1) {
    SetHandleInService(handle, 0);
    return 0;
  }
  Streams()->servicedHandle = handle;
  SetHandleInStreamStep(handle, 1);
  ServiceStreamHandle(h.streamObject);
  SetHandleInStreamStep(handle, 0);
  if (h.status != 0) {
    h.statusStepRan = 1;
    RunHandleStatusStep(handle);
  } else {
    h.statusStepRan = 0;
  }
  SetHandleInService(handle, 0);
  return IsStreamHandleIdle(h.streamObject) == 0 ? 1 : 0;
}

int32_t RunHandleStatusStep(uint32_t handle) {
  switch (int32_t(HandleAt(handle).status)) {
    case 1: ServiceStartingHandle(handle); break;
    case 2: ServicePlayingHandle(handle); break;
    default: break;
  }
  CheckHandleFailure(handle);
  return 0;
}

void ServiceStartingHandle(uint32_t handle) {
  MovieHandle& h = HandleAt(handle);
  if (h.openRequested == 1 && OpenHandleStream(handle) == 1) h.openRequested = 0;
  ServiceHandleOutputs(handle);
  const int32_t state = GetStreamHandleState(h.streamObject);
  if (state == 4 || state == 6) h.status = 2;
}

int32_t OpenHandleStream(uint32_t handle) {
  MovieHandle& h = HandleAt(handle);
  if (GetReaderStatus(h.readerOutput) == kReaderReading) return -1;
  if (h.sourceObject != 0) BeforeOpen(h.sourceObject);
  StartReaderRead(h.readerOutput, h.fileName, h.openArgs[0], int32_t(h.openArgs[1]), int32_t(h.openArgs[2]));
  ResetReaderStatus(h.readerOutput);
  MovieSetupStreamTable(handle);
  return 1;
}

void ServiceHandleOutputs(uint32_t handle) {
  MovieHandle& h = HandleAt(handle);
  if (GetStreamHandleState(h.streamObject) != 3) return;
  const bool with_outputs = h.outputs[0].active == 1 || h.outputs[1].active == 1;
  if (with_outputs) {
    for (OutputRecord& output : h.outputs) {
      if (output.active != 1) continue;
      if (MovieControlOutput(FieldOf(&output)) != 2 && CheckBlocked(FieldOf(&output), 1) != 0) return;
    }
  }
  MovieServiceHandleA(handle);
  SetOptionFlagOnStart(h);
  if (with_outputs && Paused(h) == 0) {
    MovieControlSound(FieldOf(&h.outputs[0]), 0);
    MovieControlSound(FieldOf(&h.outputs[1]), 0);
  }
}

void ServicePlayingHandle(uint32_t handle) {
  MovieHandle& h = HandleAt(handle);
  const uint32_t sound = SoundPlayerOf(h);
  if (SoundEndPending(h) == 1 && GetPlayerBusyWord(sound) == 0) {
    if (MarkSourceCompleted(h.streamObject) != 0) MovieDebugPrint("movie stream service: the source could not be completed");
    SoundEndPending(h) = 0;
  }
  if (PlayOptionFlag(h) == 0 && SoundEndPending(h) == 0 && GetPlayerBusyWord(sound) == 0) MovieServiceHandleB(handle);
  if (h.supplyEnded == 0 && GetStreamHandleState(h.streamObject) == 6) h.status = 3;
}

void CheckHandleFailure(uint32_t handle) {
  MovieHandle& h = HandleAt(handle);
  if (h.readerOutput != 0 && GetReaderStatus(h.readerOutput) == kReaderFailed) h.status = 4;
  // A stream that recorded an error (its state negated) fails a starting or
  // playing handle whatever state it failed in: one failed while preparing
  // would otherwise keep the handle starting for good.
  if ((h.status == 1 || h.status == 2) && h.streamObject != 0 && ValidateStreamHandle(h.streamObject) == 0 &&
      StreamAt(h.streamObject).streamState < 0) {
    h.status = 4;
  }
  if (const uint32_t sound = SoundPlayerOf(h); sound != 0 && MovieIsReaderFailed(sound) == 1) h.status = 4;
}

// --- Handle flags and the hold-and-wait -------------------------------------------

// The service-busy word is polled across threads: shared-word accesses.
void SetHandleInService(uint32_t handle, int32_t value) {
  StoreSharedWord(FieldOf(&HandleAt(handle).inService), uint32_t(value));
}
int32_t GetHandleInService(uint32_t handle) { return int32_t(LoadSharedWord(FieldOf(&HandleAt(handle).inService))); }
void SetHandleInStreamStep(uint32_t handle, int32_t value) { HandleAt(handle).inStreamStep = value; }

void SyncHandleService(uint32_t handle) {
  SetServiceHold(handle, 1);
  SetServiceHold(handle, 0);
  WaitIfHandleInService(handle);
}

void StreamFlushDecoding(uint32_t handle) {
  TraceCall("StreamFlushDecoding");
  SyncHandleService(handle);
}

void WaitIfHandleInService(uint32_t handle) {
  if (GetHandleInService(handle) == 1) WaitHandleServiceIdle(handle);
}

void WaitHandleServiceIdle(uint32_t handle) {
  for (int32_t round = 0; round < kServiceWaitFrames; ++round) {
    SetServiceHold(handle, 1);
    MwWaitNextTick();
    SetServiceHold(handle, 0);
    if (GetHandleInService(handle) != 1) return;
  }
  MovieDebugPrint("movie handle {:08X}: still in service after {} frames; going on", handle, kServiceWaitFrames);
}

int32_t IsHandleOutOfService(uint32_t handle) {
  if (HandleAt(handle).state != 1) {
    MovieDebugPrint("movie handle {:08X}: not open", handle);
    return 0;
  }
  return GetHandleInService(handle) != 1 ? 1 : 0;
}

int32_t IsReaderSettled(uint32_t handle) { return GetReaderPendingState(HandleAt(handle).readerOutput) != 1 ? 1 : 0; }

void StopHandleOutputs(uint32_t handle) {
  const MovieHandle& h = HandleAt(handle);
  if (const uint32_t sound = SoundPlayerOf(h); sound != 0) SetPlayerFlagByte(sound, 1);
  PollReader(h.readerOutput);
}

}  // namespace game
