/*
 * Fills the operation tables of three stages, the sound track, its interface and the extra track,
 * and holds the small routines that the last two run. Mirror routines copy a track's end and
 * completion state into its stage record, once per flag, when the stage is stepped. Interface
 * operations either forward to the same slot of the sound track's table or do nothing, depending
 * on whether the stream has its own sound track. The extra track's sinks live in the stream's
 * sound track area and are attached to the track one entry per kind. The same slot arrays feed
 * both the table writing and the routine registration at the end.
 */
#include <cstring>

#include "game/movie/sound_track.h"
#include "game/movie/video_decode_loop.h"
#include "game/movie_stream/stream_errors.h"
#include "game/movie_stream/stream_options.h"
#include "game/movie_stream/stream_stages.h"
#include "game/movie_stream/stream_tracks.h"
#include "game/support/class_table.h"
#include "sound_track_internal.h"

namespace game {

namespace {

int32_t StageTrack(uint32_t stream, int32_t stage) { return StageOf(stream, stage).inputTrack; }

// Operation `slot` of stage 3's table with (stream, a, b).
int32_t CallSoundStage(uint32_t stream, uint32_t slot, uint32_t a, uint32_t b) {
  return CallStageHandler(stream, kSoundTrackStage, slot, a, b);
}

}  // namespace

// --- The extra track's sinks -------------------------------------------------------------------

int32_t MovieSetTrackSink(uint32_t stream, int32_t kind, uint32_t sink, uint32_t flags) {
  // The handle did not validate, so the error is recorded against stream 0 and not against the bad
  // handle.
  if (ValidateStreamHandle(stream) != 0) return RecordMovieError(0, kErrorTrackSinkStream);
  const int32_t track = StageTrack(stream, kExtraTrackStage);
  if (track == kNoTrack) return RecordMovieError(stream, kErrorNoExtraTrack);
  // Three output kinds: any other names no entry.
  if (kind < 0 || kind > 2) return 0;
  // kind indexes the array directly, which is why the range test has to come first. The entry is
  // filled before its address goes to the track.
  TrackSinkEntry& entry = SoundTrackAreaOf(stream).extraSinks.entries[kind];
  WriteSinkEntry(rex::HostToGuest(&entry), sink, flags, 0, 0);
  SetTrackInfoEntry(stream, track, kind, rex::HostToGuest(&entry));
  return 0;
}

// Running this again clears sinks that MovieSetTrackSink stored earlier, so callers set their
// sinks after the stage has started.
int32_t SetUpExtraTrackRecord(uint32_t stream, uint32_t, uint32_t, uint32_t) {
  ExtraTrackSinks& sinks = SoundTrackAreaOf(stream).extraSinks;
  StageOf(stream, kExtraTrackStage).instance = rex::HostToGuest(&sinks);
  InitTrackSinks(stream, rex::HostToGuest(&sinks), StageTrack(stream, kExtraTrackStage));
  return 0;
}

// Without a track the entries are still cleared, so the record starts empty either way; just the
// attaching is left out.
void InitTrackSinks(uint32_t stream, uint32_t sinks, int32_t track) {
  ExtraTrackSinks& s = *GuestRef<ExtraTrackSinks>(sinks);
  s.word0 = 0;
  for (int32_t kind = 0; kind < 3; ++kind) {
    const uint32_t entry = rex::HostToGuest(&s.entries[kind]);
    ClearSinkEntry(entry);
    if (track != kNoTrack) SetTrackInfoEntry(stream, track, kind, entry);
  }
}

// a to d land in the entry in that order. MovieSetTrackSink passes sink and flags as the first two
// and zero for the rest.
void WriteSinkEntry(uint32_t entry, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  TrackSinkEntry& e = *GuestRef<TrackSinkEntry>(entry);
  e.sink = a;
  e.flags = int32_t(b);
  e.zero[0] = c;
  e.zero[1] = d;
}

void ClearSinkEntry(uint32_t entry) { WriteSinkEntry(entry, 0, 0, 0, 0); }

// --- Mirrors -----------------------------------------------------------------------------------

int32_t AlwaysTrue(uint32_t) { return 1; }

// Acts on the change alone: once completeSeen is 1 the track is not asked again, and pendingWork
// is raised a single time per latch. With kNoTrack the flag stays unset.
void MirrorComplete7(uint32_t stream) {
  MovieStageRecord& r = StageOf(stream, kSoundInterfaceStage);
  if (r.completeSeen != 1 && TrackComplete(stream, r.inputTrack) == 1) {
    r.completeSeen = 1;
    StreamAt(stream).pendingWork = 1;
  }
}

// Since a missing track counts as ended, a stage with kNoTrack latches endSeen and raises
// pendingWork on its first call.
void MirrorEnded7(uint32_t stream) {
  MovieStageRecord& r = StageOf(stream, kSoundInterfaceStage);
  if (r.endSeen != 1 && TrackEnded(stream, r.inputTrack) == 1) {
    r.endSeen = 1;
    StreamAt(stream).pendingWork = 1;
  }
}

int32_t MirrorRecord7(uint32_t stream) {
  MirrorComplete7(stream);
  MirrorEnded7(stream);
  return 0;
}

// A stream without its own sound track leaves the stage record untouched, so neither flag is
// latched and no work is raised.
int32_t MirrorRecord7IfAudio(uint32_t stream, uint32_t, uint32_t, uint32_t) {
  if (OwnTrack(stream)) MirrorRecord7(stream);
  return 0;
}

// Unlike the stage 7 mirrors, the two for stage 8 do not raise pendingWork. The AlwaysTrue test
// passes each time, so the track state alone decides.
void MirrorEnded8(uint32_t stream) {
  MovieStageRecord& r = StageOf(stream, kExtraTrackStage);
  if (r.endSeen != 1 && TrackEnded(stream, r.inputTrack) == 1 && AlwaysTrue(stream) == 1) r.endSeen = 1;
}

void MirrorComplete8(uint32_t stream) {
  MovieStageRecord& r = StageOf(stream, kExtraTrackStage);
  if (r.completeSeen != 1 && TrackComplete(stream, r.inputTrack) == 1 && AlwaysTrue(stream) == 1) r.completeSeen = 1;
}

// The end is mirrored before completion, the reverse of MirrorRecord7. The answer does not depend
// on what either mirror found.
int32_t MirrorRecord8(uint32_t stream, uint32_t, uint32_t, uint32_t) {
  MirrorEnded8(stream);
  const int32_t result = AlwaysTrue(stream);
  MirrorComplete8(stream);
  return result;
}

// --- Forwarders to stage 3 ---------------------------------------------------------------------

int32_t SoundRecordOp6(uint32_t stream, uint32_t, uint32_t, uint32_t) {
  // Slot 6 of the sound track's table is ClearSoundOutputFlag. Without an own track the answer is
  // 0 and stage 3 is not called; the next two forwarders follow the same rule.
  return OwnTrack(stream) ? CallSoundStage(stream, 6, 0, 0) : 0;
}

int32_t SoundRecordOp7(uint32_t stream, uint32_t, uint32_t, uint32_t) {
  return OwnTrack(stream) ? CallSoundStage(stream, 7, 0, 0) : 0;
}

// The one forwarder with an argument: value reaches SetSoundTrackMode as the first operand.
int32_t SoundRecordOp8(uint32_t stream, uint32_t value, uint32_t, uint32_t) {
  return OwnTrack(stream) ? CallSoundStage(stream, 8, value, 0) : 0;
}

int32_t SoundRecordOpen(uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }

// The sound track stage must already have its instance, so it has to be attached before this runs.
// Otherwise the interface stage's instance keeps its old value and the answer is still 0.
int32_t PointSoundInterface(uint32_t stream, uint32_t, uint32_t, uint32_t) {
  if (OwnTrack(stream) && StageOf(stream, kSoundTrackStage).instance != 0) {
    StageOf(stream, kSoundInterfaceStage).instance = rex::HostToGuest(&SoundTrackAreaOf(stream).interface);
  }
  return 0;
}

// With no clock source there is nothing to wait for, so the test reports the end at once;
// otherwise playback itself decides.
int32_t SoundClockEndTest(uint32_t stream) {
  if (GetHandleSlotWord(stream, kSoundSlotClockSource) == 0) return 1;
  return IsPlaybackOver(stream);
}

int32_t EmptyRecordOp(uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }

// Each of the four records its own error code against the stream and hands back the recorder's
// result, so a misdirected call can be told apart by stage.
int32_t RejectOperation0601(uint32_t stream) { return RecordMovieError(stream, kErrorRejected0601); }
int32_t RejectOperation0701(uint32_t stream) { return RecordMovieError(stream, kErrorRejected0701); }
int32_t RejectOperation0A01(uint32_t stream) { return RecordMovieError(stream, kErrorRejected0A01); }
int32_t RejectOperation0C03(uint32_t stream) { return RecordMovieError(stream, kErrorRejected0C03); }

}  // namespace game

// --- Tables ------------------------------------------------------------------------------------

namespace game {

namespace {

// Slot 1 of the sound track: its start (the step runs it until the
// start-up writers have begun). The reject routines fill the slots of operations the
// stream layer never asks of these stages.
constexpr ClassSlot kSoundTrackSlots[13] = {
    {},
    MakeClassSlot<&StartSoundTrack>(),
    MakeClassSlot<&SoundTrackStepEntry>(),
    MakeClassSlot<&AttachSoundTrack>(),
    MakeClassSlot<&CloseSoundOutput>(),
    MakeClassSlot<&EmptyRecordOp>(),
    MakeClassSlot<&ClearSoundOutputFlag>(),
    MakeClassSlot<&HoldSoundTrack>(),
    MakeClassSlot<&SetSoundTrackMode>(),
    MakeClassSlot<&RejectOperation0C03>(),
    MakeClassSlot<&RejectOperation0C03>(),
    MakeClassSlot<&RejectOperation0C03>(),
    MakeClassSlot<&RejectOperation0C03>(),
};
// The extra track (stage 8): its start points the record at the sinks and
// clears them, its step mirrors track 7's states (and answers 1: it is the
// last stage, so no stage after it is skipped).
constexpr ClassSlot kExtraTrackSlots[13] = {
    MakeClassSlot<&EmptyRecordOp>(),
    MakeClassSlot<&EmptyRecordOp>(),
    MakeClassSlot<&MirrorRecord8>(),
    MakeClassSlot<&SetUpExtraTrackRecord>(),
    MakeClassSlot<&EmptyRecordOp>(),
    MakeClassSlot<&RejectOperation0601>(),
    MakeClassSlot<&RejectOperation0601>(),
    MakeClassSlot<&RejectOperation0601>(),
    MakeClassSlot<&RejectOperation0601>(),
    MakeClassSlot<&RejectOperation0A01>(),
    MakeClassSlot<&RejectOperation0A01>(),
    MakeClassSlot<&RejectOperation0A01>(),
    MakeClassSlot<&RejectOperation0A01>(),
};
// Slots 6 to 8 must keep their positions, because each forwards to the same slot number of the
// sound track's table. Slots 9 to 12 reject the call.
constexpr ClassSlot kSoundInterfaceSlots[13] = {
    MakeClassSlot<&SoundRecordOpen>(),
    MakeClassSlot<&SoundClockEndTest>(),
    MakeClassSlot<&MirrorRecord7IfAudio>(),
    MakeClassSlot<&PointSoundInterface>(),
    MakeClassSlot<&EmptyRecordOp>(),
    MakeClassSlot<&EmptyRecordOp>(),
    MakeClassSlot<&SoundRecordOp6>(),
    MakeClassSlot<&SoundRecordOp7>(),
    MakeClassSlot<&SoundRecordOp8>(),
    MakeClassSlot<&RejectOperation0701>(),
    MakeClassSlot<&RejectOperation0701>(),
    MakeClassSlot<&RejectOperation0701>(),
    MakeClassSlot<&RejectOperation0701>(),
};
// Reached by address: the writers, the clock and the interface forwarders.
constexpr ClassSlot kSoundTrackRoutines[] = {
    MakeClassSlot<&WriteSoundData>(),      MakeClassSlot<&SkipLeadingFrames>(),   MakeClassSlot<&FindFirstFrame>(),
    MakeClassSlot<&AlignSoundStart>(),     MakeClassSlot<&SoundClock>(),          MakeClassSlot<&SoundSetPan>(),
    MakeClassSlot<&SoundOutputOp2>(),      MakeClassSlot<&SoundSetVolume>(),      MakeClassSlot<&SoundOutputOp4>(),
    MakeClassSlot<&SoundSetLevelNoEffect>(),
};

}  // namespace

// Each address receives thirteen slots. The argument order is sound, interface, extra, and
// swapping two would give a stage the other's operations.
void WriteSoundStageTables(uint32_t sound_table, uint32_t interface_table, uint32_t extra_table) {
  WriteClassTable(sound_table, kSoundTrackSlots);
  WriteClassTable(interface_table, kSoundInterfaceSlots);
  WriteClassTable(extra_table, kExtraTrackSlots);
}

// A handler put in one of the three stage arrays is registered here without further change. A
// routine called by address alone has to be listed in kSoundTrackRoutines.
void RegisterSoundTrackRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kSoundTrackSlots);
  RegisterClassTable(builder, kSoundInterfaceSlots);
  RegisterClassTable(builder, kExtraTrackSlots);
  RegisterClassTable(builder, kSoundTrackRoutines);
}

}  // namespace game
