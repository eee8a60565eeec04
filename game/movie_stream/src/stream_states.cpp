/*
 * Moves a movie stream through its playback states: 1 stopped, 2 preparing, 3 standby, 4 playing,
 * 6 finished. StartPlayback records a requestedState and raises pendingWork; StepStreamHandle,
 * reached through ServiceStreamHandle, then ticks the stages and takes at most one transition
 * toward that request. Once the output stages are ready, preparation also settles whether video
 * and sound are present, and from that the clock source and the end mode. StopPlayback and
 * ResetStagesToIdle write streamState directly, without waiting for a step.
 */
#include "game/movie_stream/stream_states.h"

#include <utility>

#include "game/movie_stream/attached_info.h"
#include "game/movie_stream/playback_end.h"
#include "game/movie_stream/stream_layer.h"
#include "game/movie_stream/sync_clock.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

constexpr int32_t kErrorServiceHandle = int32_t(0xFF000138);
constexpr int32_t kErrorStartHandle = int32_t(0xFF000132);
constexpr int32_t kErrorCompletedHandle = int32_t(0xFF000135);
constexpr int32_t kOptionTimeTestOff = 14;
constexpr int32_t kOptionClockSource = 15;
constexpr int32_t kOptionEndMode = 25;
constexpr int32_t kOptionPreRoll = 45;
constexpr int32_t kOptionStandbyStart = 47;
constexpr int32_t kOptionSyncClock = 72;

bool StageDone(uint32_t stream, int32_t stage) {
  const MovieStageRecord& r = StageOf(stream, stage);
  return r.endSeen != 0 || r.completeSeen != 0;
}

// The state after a start request (4 or 6) in preparing or standby.
int32_t StartOr(uint32_t stream, int32_t otherwise) {
  if (!IsStartAllowed(stream)) return otherwise;
  StartSoundSink(stream);
  return 4;
}

}  // namespace

int32_t ServiceStreamHandle(uint32_t stream) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorServiceHandle);
  StepStreamHandle(stream);
  return 0;
}

void StepStreamHandle(uint32_t stream) {
  StreamHandle& s = StreamAt(stream);
  const int32_t state = s.streamState;
  if (state < 1 || state > 4) return;
  if (s.pendingWork == 0) return;
  // Cleared before the stages run, so that work raised during this call, for example by
  // AdvanceTrack, stays set for the next step.
  s.pendingWork = 0;
  if (state >= 2) RunStageTick(stream);
  // Read again because a stage handler may have changed the state during the tick. A value outside
  // 1 to 4 is stored back unchanged.
  int32_t next = s.streamState;
  switch (next) {
    case 1: next = StepStopped(stream); break;
    case 2: next = StepPreparing(stream); break;
    case 3: next = StepStandby(stream); break;
    case 4: next = StepPlaying(stream); break;
    default: break;
  }
  s.streamState = next;
}

int32_t StepStopped(uint32_t stream) {
  const int32_t requested = StreamAt(stream).requestedState;
  if (requested != 2 && requested != 3 && requested != 4 && requested != 6) return 1;
  // The video decode stage primes its decoder as the stream starts: it
  // decodes its first pictures while the stream prepares.
  CallStageHandler(stream, kVideoDecodeStage, kStageSlotStartPlayback, 0, 0);
  return 2;
}

int32_t StepPreparing(uint32_t stream) {
  if (!AreOutputStagesReady(stream)) return 2;
  // Runs on each preparing step that finds the outputs ready, so it repeats while the request
  // stays at 2.
  ResolveStreamPresence(stream);
  switch (StreamAt(stream).requestedState) {
    case 3: return 3;
    case 4:
    // If the start is not allowed yet, the stream still moves on to standby, where StepStandby
    // tries again.
    case 6: return StartOr(stream, 3);
    default: return 2;
  }
}

int32_t StepStandby(uint32_t stream) {
  switch (StreamAt(stream).requestedState) {
    case 2: return 2;
    case 4:
    case 6: return StartOr(stream, 3);
    default: return 3;
  }
}

int32_t StepPlaying(uint32_t stream) {
  StreamHandle& s = StreamAt(stream);
  // A nonzero result ends the step with whatever streamState holds now, so a state written during
  // the check survives the store in StepStreamHandle.
  if (CheckPlaybackEnd(stream) != 0) return s.streamState;
  const int32_t stall = UpdateStall(stream);
  // A requested finish waits until no stall is reported. State 6 lies outside 1 to 4, so later
  // steps leave the stream alone.
  if (stall == 0 && s.requestedState == 6) return 6;
  return s.streamState;
}

// Mirrors the early returns of StepStreamHandle: 1 means that a step would do nothing now, which
// includes a playing stream without pending work.
int32_t IsStreamHandleIdle(uint32_t stream) {
  const StreamHandle& s = StreamAt(stream);
  const int32_t state = s.streamState;
  return state < 1 || state > 4 || s.pendingWork == 0 ? 1 : 0;
}

int32_t AreAllStreamHandlesIdle() {
  for (uint32_t i = 0; i < kStreamHandleCount; ++i) {
    const uint32_t stream = Streams()->streamHandles[i];
    // Invalid handles do not count as busy; with no valid handle at all the answer is 1.
    if (ValidateStreamHandle(stream) != 0) continue;
    if (IsStreamHandleIdle(stream) == 0) return 0;
  }
  return 1;
}

int32_t RequestPlay(uint32_t stream) {
  StreamAt(stream).requestedState = 4;
  return 0;
}

int32_t StartPlayback(uint32_t stream) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorStartHandle);
  if (OptionOf(stream, kOptionStandbyStart) == 1) {
    StreamAt(stream).requestedState = 3;
  } else {
    RequestPlay(stream);
  }
  // Without this flag StepStreamHandle returns before it looks at the request.
  StreamAt(stream).pendingWork = 1;
  return 0;
}

int32_t MarkSourceCompleted(uint32_t stream) {
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorCompletedHandle);
  const int32_t track = StageOf(stream, 0).outputTracks[0];
  // GetTrackCompleted gives 1 for kNoTrack, so a missing track ends here, as does a repeated call.
  if (GetTrackCompleted(stream, track) != 1) {
    SetTrackCompleted(stream, track, 1);
    StreamAt(stream).pendingWork = 1;
  }
  return 0;
}

int32_t StopPlayback(uint32_t stream) {
  StreamHandle& s = StreamAt(stream);
  // Sound is stopped first. If that fails, both states keep their values and the stream still
  // counts as playing.
  if (s.streamState == 4) {
    if (const int32_t result = CallStageHandler(stream, kSoundOutputStage, kStageSlotStopSound, 0, 0); result != 0) {
      return result;
    }
  }
  s.streamState = 1;
  s.requestedState = 1;
  return 0;
}

int32_t FinishPlayback(uint32_t stream) {
  const int32_t result = StopPlayback(stream);
  if (result == 0) {
    // Must follow StopPlayback, which sets requestedState to 1.
    StreamAt(stream).requestedState = 6;
    UpdateAverageFrameRate(stream);
  }
  return result;
}

int32_t StartSoundSink(uint32_t stream) {
  return CallStageHandler(stream, kSoundOutputStage, kStageSlotStartSound, 0, 0);
}

int32_t RunStageTick(uint32_t stream) {
  const int32_t result = CallAllStageHandlers(stream, kStageSlotStep);
  SyncStep(stream);
  return result;
}
int32_t CallStartOnAllStages(uint32_t stream) { return CallAllStageHandlers(stream, kStageSlotStart); }
int32_t CallTickOnAllStages(uint32_t stream) { return CallAllStageHandlers(stream, kStageSlotStep); }

int32_t ResetStagesToIdle(uint32_t stream) {
  // State 0 makes StepStreamHandle ignore the stream, whatever pendingWork says.
  StreamAt(stream).streamState = 0;
  StreamAt(stream).requestedState = 0;
  return CallAllStageHandlers(stream, kStageSlotReset);
}

bool AreOutputStagesReady(uint32_t stream) {
  // An output that is switched off counts as ready, so a sound-only stream never waits for
  // pictures.
  const bool video = OptionOf(stream, kOptionVideoOn) == 0 || StageDone(stream, kVideoOutputStage);
  const bool sound = OptionOf(stream, kOptionSoundOn) == 0 || StageDone(stream, kSoundOutputStage);
  return video && sound;
}

void DropEmptyStreams(uint32_t stream) {
  StreamHandle& s = StreamAt(stream);
  for (const auto& [option, track] : {std::pair{kOptionVideoOn, 1}, std::pair{kOptionSoundOn, 2}}) {
    if (s.effectiveOptions[option] == 1 && GetTrackBytesSupplied(stream, track) == 0 &&
        GetTrackBytesConsumed(stream, track) == 0) {
      s.effectiveOptions[option] = 0;
    }
  }
  RecordStreamOptions(stream, s.effectiveOptions[kOptionVideoOn], s.effectiveOptions[kOptionSoundOn]);
}

void AdjustClockSource(uint32_t stream) {
  if (OptionOf(stream, kOptionSoundOn) == 0 && OptionOf(stream, kOptionClockSource) == 2) {
    SetHandleSlotWord(stream, kOptionClockSource, 1);
  }
  if (OptionOf(stream, kOptionVideoOn) == 0 && OptionOf(stream, kOptionClockSource) == 1) {
    SetHandleSlotWord(stream, kOptionClockSource, 2);
  }
}

void ChooseEndMode(uint32_t stream) {
  // Bit 0 stands for sound and bit 1 for video: sound alone gives 1, video alone 2, both 3. The
  // configured end mode matters only for 3.
  const int32_t presence = (OptionOf(stream, kOptionSoundOn) == 1 ? 1 : 0) + (OptionOf(stream, kOptionVideoOn) == 1 ? 2 : 0);
  int32_t mode = 3;
  switch (presence) {
    case 1: mode = 1; break;
    case 2: mode = 2; break;
    case 0: mode = 3; break;
    default:
      mode = OptionOf(stream, kOptionEndMode);
      // With both present, a configured 0 stays 0 only if the performance timer is fine enough and
      // the sync clock option is on; otherwise it becomes 3.
      if (mode == 0) mode = IsPerfTimerCoarse() != 0 || OptionOf(stream, kOptionSyncClock) == 0 ? 3 : 0;
      break;
  }
  StreamAt(stream).effectiveOptions[kOptionEndMode] = mode;
}

void ResolveStreamPresence(uint32_t stream) {
  DropEmptyStreams(stream);
  AdjustClockSource(stream);
  ChooseEndMode(stream);
}

bool IsStartAllowed(uint32_t stream) {
  const MovieClockRecord& c = StreamAt(stream).clock;
  // Any one condition is enough. With a pre-roll of 5 and the others unmet, a playCounter of 4
  // holds the start and 5 allows it. A clip too short to reach the pre-roll starts through
  // AreStreamsFinished.
  if (OptionOf(stream, kOptionTimeTestOff) == 0 || OptionOf(stream, kOptionVideoOn) == 0 || c.startHold != 0 ||
      c.playCounter >= OptionOf(stream, kOptionPreRoll)) {
    return true;
  }
  return AreStreamsFinished(stream) != 0;
}

}  // namespace game
