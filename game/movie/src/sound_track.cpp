/*
 * Carries a movie's sound from its input track into the reader buffer of a sound output, lines its
 * start up with the first picture and offers the output's play position as the stream's clock.
 * AttachSoundTrack sets up the per-stream record, output and reader; SoundTrackStep then feeds
 * data and turns the output's status into track states. Data passes through the record's writer
 * pointer, which moves from SkipLeadingFrames through FindFirstFrame and AlignSoundStart to
 * WriteSoundData. MovieSoundConfig must be filled before attaching, and one output can be kept
 * library-wide between movies.
 */
#include "game/movie/sound_track.h"

#include "game/movie_stream/frame_pool.h"

#include <algorithm>
#include <cstring>

#include "console/crt.h"
#include <spdlog/spdlog.h>

#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/movie/byte_spans.h"
#include "game/movie/movie_demux.h"
#include "game/movie/movie_stages.h"
#include "game/movie/movie_globals.h"
#include "game/movie/movie_handle.h"
#include "game/movie/video_timing.h"
#include "game/movie_sound/sound_headers.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_stream/frame_pool.h"
#include "game/movie_sound/sound_track_outputs.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_stream/attached_info.h"
#include "game/movie_stream/least_stream_object.h"
#include "game/movie_stream/stream_clock.h"
#include "game/movie_stream/stream_errors.h"
#include "game/movie_stream/stream_options.h"
#include "game/movie_stream/stream_stages.h"
#include "game/movie_stream/stream_tracks.h"
#include "game/movie_stream/time_stamp_ring.h"
#include "game/support/class_table.h"
#include "game/support/stack_frame.h"
#include "movie_internal.h"
#include "sound_track_internal.h"

namespace game {

namespace {

// Library-wide words of the sound track.
struct SoundTrackGlobals {
  be<int32_t> outputReuse;    // 0: 1 keeps the output between movies
  be<uint32_t> keptOutput;    // 4
  be<int32_t> attachedCount;  // 8: sound tracks with an output
};
inline constexpr uint32_t kSoundTrackGlobalsAddress = kMovieDataBlock + 0x3000;
SoundTrackGlobals& Globals() { return *GuestRef<SoundTrackGlobals>(kSoundTrackGlobalsAddress); }

// Marks a start time that is not known yet; AlignSoundStart tests for it before doing any
// arithmetic.
constexpr int32_t kNoTimeStamp = INT32_MAX;

SoundTrackRecord& Track(uint32_t stream) { return SoundTrackAreaOf(stream).record; }

int32_t InputTrack(uint32_t stream) { return StageOf(stream, kSoundTrackStage).inputTrack; }
int32_t OutputTrack(uint32_t stream) { return StageOf(stream, kSoundTrackStage).outputTracks[0]; }

void SetWriter(uint32_t stream, uint32_t writer) { Track(stream).writer = writer; }
template <auto Fn> uint32_t WriterAddress() { return rex::HostRoutineAddress<Fn>(); }

void Consume(uint32_t consumed_out, int32_t n) { Store<int32_t>(consumed_out, n); }
// The start-up writers count what they take in the stream's sound bytes.
void CountSoundBytes(uint32_t stream, int32_t n) { SoundTrackAreaOf(stream).soundBytes += n; }

// The bytes of n whole frames of the current channel count.
int32_t FrameGroupBytes(uint32_t stream) {
  int32_t channels = 0, rate = 0;
  // An unknown format gives 0, which callers must test before dividing by the result.
  if (GetSoundFormat(stream, channels, rate) == 0 || channels <= 0) return 0;
  return channels * kSoundFrameBytes;
}

AttachedPlaybackInfo* AttachedInfo(uint32_t stream) {
  const uint32_t info = SyncBlockOf(stream).attachedInfo;
  return info != 0 ? GuestRef<AttachedPlaybackInfo>(info).get() : nullptr;
}

// Times of the first picture and of the first sound sample, in samples at
// `rate`, both counted from the pictures' time base (the first picture's
// stamp less its place in display order); kNoTimeStamp until known.
int32_t PictureStartSamples(uint32_t stream, int32_t) {
  // The first picture is itself the origin of the count, so once the base is known the answer is 0
  // at any rate.
  return VideoWordsOf(stream).baseTime >= 0 ? 0 : kNoTimeStamp;
}
int32_t SoundStartSamples(uint32_t stream, int32_t rate) {
  const int64_t base = VideoWordsOf(stream).baseTime;
  const uint32_t demux = DemuxRecordOf(stream);
  if (demux == 0) return kNoTimeStamp;
  const int64_t first = GuestRef<SystemStreamDemux>(demux)->firstAudioTimeFile;
  if (first == INT64_MAX || first < 0) return kNoTimeStamp;
  // With no picture base yet, the stamp is counted from 0 instead.
  const int64_t from = base >= 0 ? base : 0;
  // Stamps run at 90000 units a second: a first sound stamp 4500 units after the base gives 2400
  // samples at 48000 Hz, and one 4500 units before it gives -2400.
  return int32_t((first - from) * rate / 90000);
}

}  // namespace

// The record, interface table, decoding state and byte count of one stream all live in this area
// inside its stage work memory, so they need no allocation or release of their own.
SoundTrackArea& SoundTrackAreaOf(uint32_t stream) {
  return *GuestRef<SoundTrackArea>(rex::HostToGuest(StreamAt(stream).stageWork) + kSoundTrackAreaOffset);
}
uint32_t SoundTrackRecordAddress(uint32_t stream) { return rex::HostToGuest(&SoundTrackAreaOf(stream).record); }

int32_t GetLibraryOutputWord() { return Globals().outputReuse; }
void SetLibraryOutputWord(int32_t value) { Globals().outputReuse = value; }
uint32_t KeptSoundOutput() { return Globals().keptOutput; }
int32_t AttachedSoundTrackCount() { return Globals().attachedCount; }

// --- Module entries ------------------------------------------------------------------

int32_t SoundTrackModuleInit() {
  SoundPlayerInit();
  // Words 2 and 6 are now 0, which makes AttachSoundTrack turn the sound off until someone fills
  // the configuration in.
  console::memset(kMovieSoundConfigAddress, 0, sizeof(MovieSoundConfig));
  return 0;
}

int32_t SoundTrackModuleFinalize(int32_t value) {
  SetSoundPlayerGlobalWord(value);
  // A kept output belongs to no stream, so no CloseSoundOutput call would release it. It has to go
  // before the player library below it is finalized.
  if (const uint32_t kept = Globals().keptOutput; kept != 0) {
    DestroySoundTrackOutput(kept);
    Globals().keptOutput = 0;
  }
  SoundPlayerFinalize();
  return 0;
}

// --- Attach, configure, open and close -------------------------------------------------

int32_t AttachSoundTrack(uint32_t stream) {
  if (!OwnTrack(stream)) return 0;
  // A stream given no sound buffers (a handle kind without them, a stream
  // built outside the library) has no own sound track: it would otherwise
  // fail as a whole.
  if (SoundConfig()->words[2] == 0 || SoundConfig()->words[6] == 0) {
    SetHandleSlotWord(stream, kSoundSlotOwnTrack, 0);
    return 0;
  }
  StageOf(stream, kSoundTrackStage).instance = SoundTrackRecordAddress(stream);
  // This clears the record, so it must come before output and reader are stored in it.
  if (const int32_t result = ConfigureSoundTrack(stream, SoundTrackRecordAddress(stream)); result != 0) return result;
  SoundTrackRecord& t = Track(stream);
  const uint32_t output = OpenSoundOutput(rex::HostToGuest(&t.config));
  if (output == 0) {
    // No sound output can be made (no audio device): the movie plays its
    // pictures without its sound rather than not at all.
    static OnceFlag once;
    if (auto* log = CoreLogger(); log != nullptr && once.First()) {
      log->warn("[movie] no sound output for the movie's sound: its pictures play silent");
    }
    SetHandleSlotWord(stream, kSoundSlotOwnTrack, 0);
    StageOf(stream, kSoundTrackStage).instance = 0;
    return 0;
  }
  const uint32_t reader = AllocPlayerSlot(t.config.readerBuffer, t.config.readerBufferSize, t.config.readerHeaderBytes);
  if (reader == 0) {
    // The output goes back: nothing else holds it.
    if (GetLibraryOutputWord() == 1) {
      // The kept slot is free at this point: with reuse on, OpenSoundOutput either emptied it or
      // found it empty.
      Globals().keptOutput = output;
    } else {
      DestroySoundTrackOutput(output);
    }
    // The record's output is still 0 here, so SoundTrackStep and CloseSoundOutput both do nothing
    // for this stream.
    return RecordMovieError(stream, kErrorSoundNoReader);
  }
  t.output = output;
  t.reader = reader;
  // Counted only once both output and reader exist. CloseSoundOutput, which takes the count back,
  // acts only on a record with an output.
  Globals().attachedCount += 1;
  SoundInterfaceTable& table = SoundTrackAreaOf(stream).interface;
  // The first word is read out of the output object itself; the other five are routines that take
  // the stream as their first argument. The table is filled before its address is published as the
  // stage instance.
  table.words[0] = Load<uint32_t>(output + 12);
  table.words[1] = rex::HostRoutineAddress<&SoundSetPan>();
  table.words[2] = rex::HostRoutineAddress<&SoundOutputOp2>();
  table.words[3] = rex::HostRoutineAddress<&SoundSetVolume>();
  table.words[4] = rex::HostRoutineAddress<&SoundOutputOp4>();
  table.words[5] = rex::HostRoutineAddress<&SoundSetLevelNoEffect>();
  StageOf(stream, kSoundInterfaceStage).instance = rex::HostToGuest(&table);
  ConnectOutputReader(output, reader);
  // Besides switching the flag on, this marks it as held, so a later
  // RequestSoundOutputFlag(stream, 0) has no effect until the hold is released.
  SetSoundOutputFlag(stream, 1);
  SetClockSource(stream, rex::HostRoutineAddress<&SoundClock>(), kSoundClockSourceIndex);
  // The slot must name the same index under which SoundClock was just registered.
  SetHandleSlotWord(stream, kSoundSlotClockSource, kSoundClockSourceIndex);
  return 0;
}

int32_t ConfigureSoundTrack(uint32_t stream, uint32_t record) {
  const MovieSoundConfig& config = *SoundConfig();
  if (config.words[2] == 0 || config.words[6] == 0) return RecordMovieError(stream, kErrorSoundConfig);
  SoundTrackRecord& t = *GuestRef<SoundTrackRecord>(record);
  console::memset(record, 0, sizeof(SoundTrackRecord));
  // The configuration is copied as seven plain words, so the leading fields of t.config must keep
  // the order of MovieSoundConfig. CloseSoundOutput copies the same seven words back.
  be<int32_t>* words = reinterpret_cast<be<int32_t>*>(&t.config);
  for (uint32_t i = 0; i < 7; ++i) words[i] = config.words[i];
  // A negative time means no position has been read; SoundClock then accepts the first reading
  // whatever its value.
  t.clockTime = -1;
  t.clockBase = 1;
  // Sound passes straight through until StartSoundTrack puts the start-up writers in place.
  t.writer = WriterAddress<&WriteSoundData>();
  // Starts at -1 so that the first step passes on any option value other than -1.
  t.lastRateOption = -1;
  SoundDecodingState& d = SoundTrackAreaOf(stream).decoding;
  console::memset(rex::HostToGuest(&d), 0, sizeof(SoundDecodingState));
  // Slots 61 to 66 fill entries 0 to 5; the last entry comes from slot 72, outside that run.
  for (int32_t i = 0; i < 6; ++i) d.setupSlots[i] = SoundSlot(stream, 61 + i);
  d.setupSlots[6] = SoundSlot(stream, 72);
  SoundTrackAreaOf(stream).soundBytes = 0;
  return 0;
}

uint32_t OpenSoundOutput(uint32_t config) {
  const SoundTrackConfig& c = *GuestRef<SoundTrackConfig>(config);
  uint32_t output = 0;
  if (GetLibraryOutputWord() == 1 && Globals().keptOutput != 0) {
    output = Globals().keptOutput;
    // Taking the kept output empties the slot, so two streams can never own the same one.
    Globals().keptOutput = 0;
  } else {
    output = CreateSoundTrackOutput(c.outputParamA, c.outputBuffer, c.outputParamC);
  }
  // A reused output may still carry the state of the previous movie; a new one goes through the
  // same reset. 0 is returned when no output could be made.
  if (output != 0) ResetSoundTrackOutput(output, 0);
  return output;
}

int32_t CloseSoundOutput(uint32_t stream) {
  if (StageOf(stream, kSoundTrackStage).instance == 0) return 0;
  SoundTrackRecord& t = Track(stream);
  const uint32_t output = t.output;
  if (output == 0) return 0;
  MovieSoundConfig& config = *SoundConfig();
  const be<int32_t>* words = reinterpret_cast<const be<int32_t>*>(&t.config);
  // Puts the words this track was configured with back into the shared configuration, so a
  // following attach finds words 2 and 6 filled again.
  for (uint32_t i = 0; i < 7; ++i) config.words[i] = words[i];
  if (GetLibraryOutputWord() == 1) {
    // The output was connected to this stream's reader, so it is parked or destroyed before the
    // reader's buffer is released further down.
    ParkSoundTrackOutput(output);
    Globals().keptOutput = output;
  } else {
    DestroySoundTrackOutput(output);
  }
  // With the output cleared, a second close returns early and the attached count drops only once.
  t.output = 0;
  if (const uint32_t reader = t.reader; reader != 0) {
    DestroyStreamBuffer(reader);
    t.reader = 0;
  }
  if (Globals().attachedCount > 0) Globals().attachedCount -= 1;
  StageOf(stream, kSoundTrackStage).instance = 0;
  StageOf(stream, kSoundInterfaceStage).instance = 0;
  return 0;
}

// --- The step ------------------------------------------------------------------------------

int32_t SoundTrackStep(uint32_t stream) {
  if (!OwnTrack(stream) || StageOf(stream, kSoundTrackStage).instance == 0 || Track(stream).output == 0) return 0;
  if (TrackEnded(stream, OutputTrack(stream)) == 1) return 0;
  // Once the movie's header is known the start-up writers take over (before
  // any of its sound reaches the reader).
  StartSoundTrack(stream);
  // The amount fed is the difference of the track's consumed counter around the feed.
  // CheckSoundOutputStatus needs it to tell whether this step still moved data.
  const int32_t before = GetTrackBytesConsumed(stream, InputTrack(stream));
  const int32_t result = FeedSoundTrack(stream);
  const int32_t fed = GetTrackBytesConsumed(stream, InputTrack(stream)) - before;
  CompleteSoundOutputTrack(stream);
  CheckSoundOutputStatus(stream, fed);
  FillSoundInfo(stream);
  ApplySoundOption27(stream);
  SoundOutputDrainCheck(stream);
  return result;
}

int32_t SoundTrackStepEntry(uint32_t stream, uint32_t, uint32_t, uint32_t) { return SoundTrackStep(stream); }

void SoundOutputDrainCheck(uint32_t stream) {
  const StreamHandle& s = StreamAt(stream);
  // Format values are taken over only when as many frames have come back as went out.
  if (s.statistics[kStatFramesOut] != s.statistics[kStatFramesBack]) return;
  const SoundTrackRecord& t = Track(stream);
  const int32_t samples = GetOutputFormatValue(t.output);
  const int32_t rate = GetOutputSampleRate(t.output);
  if (samples <= 0 || rate <= 0) return;
  SoundDecodingState& d = SoundTrackAreaOf(stream).decoding;
  d.offeredSamples = samples;
  d.offeredRate = rate;
}

int32_t FeedSoundTrack(uint32_t stream) {
  const int32_t track = InputTrack(stream);
  if (track == kNoTrack) return 0;
  GuestStackFrame frame;
  const uint32_t span = frame.Allocate(sizeof(TrackSpan));
  const uint32_t consumed = frame.Allocate(4);
  // The bytes are only looked at here. They leave the track after the writer has said how many it
  // took, so anything refused is offered again in the next step.
  PeekTrackData(stream, track, span);
  const TrackSpan& s = *GuestRef<TrackSpan>(span);
  const int32_t length = std::max<int32_t>(s.firstLength, 0);
  // Preset so that a writer which stores nothing counts as having taken nothing.
  Store<int32_t>(consumed, 0);
  if (length > 0) CallGuest<int32_t>(Track(stream).writer, stream, uint32_t(s.firstAddress), uint32_t(length), consumed);
  // Keeps a writer's answer between 0 and what it was offered, so the track can never be advanced
  // past the data shown to it.
  const int32_t n = std::clamp<int32_t>(Load<int32_t>(consumed), 0, length);
  if (n == 0) return 0;
  return ConsumeTrackData(stream, track, n);
}

void CompleteSoundOutputTrack(uint32_t stream) {
  const int32_t out = OutputTrack(stream);
  if (out == kNoTrack || TrackComplete(stream, out) == 1) return;
  // The end of the input is not enough: the output must also report status 3 before the output
  // track counts as completed.
  if (TrackComplete(stream, InputTrack(stream)) == 1 && GetPlayerStatusByte(Track(stream).output) == 3) {
    SetTrackCompleted(stream, out, 1);
    StreamAt(stream).pendingWork = 1;
  }
}

void CheckSoundOutputStatus(uint32_t stream, int32_t fed) {
  SoundTrackRecord& t = Track(stream);
  const uint32_t output = t.output;
  const int32_t status = GetPlayerStatusByte(output);
  int32_t code = GetOutputError(output);
  // With reporting off the error is dropped entirely: it is not recorded, and it does not end the
  // output track below either.
  if (SoundSlot(stream, kSoundSlotReportErrors) == 0) code = 0;
  if (code != 0) {
    RecordMovieError(stream, code == -2   ? kErrorSoundOutputMinus2
                             : code == -1 ? kErrorSoundOutputMinus1
                                          : kErrorSoundOutput);
  }
  if (status == 4 || status == 5) SoundTrackAreaOf(stream).decoding.words[3] = 0;
  const int32_t out = OutputTrack(stream);
  if ((status == 5 || code != 0) && out != kNoTrack) {
    SetTrackEndOfData(stream, out, 1);
    StreamAt(stream).pendingWork = 1;
  }
  // The end is signalled only in a step that moved no bytes, so sound still being fed is not cut
  // off.
  if (TrackEnded(stream, InputTrack(stream)) == 1 && fed == 0) {
    SignalOutputInputEnd(output);
    // An output that never received a byte has nothing to play out, so its track is ended
    // directly.
    if (t.bytesWritten == 0 && out != kNoTrack) {
      SetTrackEndOfData(stream, out, 1);
      StreamAt(stream).pendingWork = 1;
    }
  }
}

void FillSoundInfo(uint32_t stream) {
  // The sound's format, said once per attach when the output knows it.
  if (SoundTrackRecord& t = Track(stream); t.spare == 0 && GetPlayerStatusByte(t.output) > 1) {
    t.spare = 1;
    if (auto* log = CoreLogger()) {
      log->info("[movie] the movie's sound: {} channels, {} Hz", GetOutputChannelCount(t.output),
                Thousands(GetOutputSampleRate(t.output)));
    }
  }
  AttachedPlaybackInfo* info = AttachedInfo(stream);
  SoundTrackRecord& t = Track(stream);
  if (info == nullptr || t.infoFilled > 0) return;
  StreamRateRecord& sound = info->soundInfo;
  if (sound.ready != 0 || GetPlayerStatusByte(t.output) <= 1) return;
  be<int32_t>* words = reinterpret_cast<be<int32_t>*>(&sound);
  const int32_t rate = GetOutputSampleRate(t.output);
  const int32_t channels = GetOutputChannelCount(t.output);
  words[4] = rate;
  words[5] = GetOutputFormatValue(t.output);
  words[3] = channels;
  words[2] = 1;
  // Multiplies before dividing to keep the fraction: 2 channels at 48000 Hz give 864000 / 16 =
  // 54000.
  words[1] = int32_t(uint32_t(channels) * uint32_t(rate) * 9u / 16u);
  words[0] = 1;
}

void ApplySoundOption27(uint32_t stream) {
  SoundTrackRecord& t = Track(stream);
  const int32_t option = SoundSlot(stream, kSoundSlotRateOption);
  // Only a change is passed on, so the output is not given the same option in every step.
  if (option == t.lastRateOption) return;
  t.lastRateOption = option;
  SetOutputRateOption(t.output, option);
}

// --- Writers -----------------------------------------------------------------------------------

int32_t WriteSoundData(uint32_t stream, uint32_t data, int32_t length, uint32_t consumed_out) {
  SoundTrackRecord& t = Track(stream);
  const uint32_t reader = t.reader;
  GuestStackFrame frame;
  const uint32_t chunk = frame.Allocate(sizeof(DataSpan));
  const uint32_t rest = frame.Allocate(sizeof(DataSpan));
  TakeRegion(reader, 0, t.config.readerBufferSize, chunk);
  const DataSpan c = *GuestRef<DataSpan>(chunk);
  // The smallest of the offered bytes, the free region and kSoundWriteLimit is written. What does
  // not fit stays in the track for the next step.
  const int32_t n = std::clamp<int32_t>(std::min<int32_t>(length, c.length), 0, kSoundWriteLimit);
  if (n == 0) {
    // The region was taken from the reader, so it must go back even when nothing is written;
    // otherwise that space would stay out of use.
    ReturnRegion(reader, 0, chunk);
    Consume(consumed_out, 0);
    return 0;
  }
  console::memcpy(c.address, data, uint32_t(n));
  // Splits the region: chunk keeps the n bytes just written and goes to side 1 as data, while rest
  // goes back to side 0 as free space. The copy must be finished before PutRegion hands the bytes
  // over.
  ClampSpan(chunk, n, chunk, rest);
  PutRegion(reader, 1, chunk);
  ReturnRegion(reader, 0, rest);
  t.bytesWritten += n;
  Consume(consumed_out, n);
  return 0;
}

int32_t SkipLeadingFrames(uint32_t stream, uint32_t data, int32_t length, uint32_t consumed_out) {
  Consume(consumed_out, 0);
  // Past the start window nothing more is skipped: the next writer takes over and sees the same
  // bytes, since none were consumed.
  if (GetStreamTimeHundredths(stream) > kSoundStartWindow) {
    SetWriter(stream, WriterAddress<&FindFirstFrame>());
    return 0;
  }
  int32_t at = 0;
  bool differs = false;
  // The strict bound leaves the last frame in the track. Four matching frames consume three, and a
  // single frame consumes none.
  while (at < length - kSoundFrameBytes) {
    if (std::memcmp(rex::GuestToHost(data + uint32_t(at)), rex::GuestToHost(kSoundReferenceFrame), kSoundFrameBytes) !=
        0) {
      differs = true;
      break;
    }
    at += kSoundFrameBytes;
  }
  // If every compared frame matched, this writer stays in place and carries on with the next data.
  if (differs) SetWriter(stream, WriterAddress<&FindFirstFrame>());
  if (at > 0) {
    // The test also keeps the division from running with a zero group while the format is unknown.
    // Frames are interleaved by channel, so with two channels 6 skipped frames count as 3 frames
    // of samples.
    if (const int32_t group = FrameGroupBytes(stream); group > 0) {
      Track(stream).samplesAdjusted += at / group * kSoundFrameSamples;
    }
    CountSoundBytes(stream, at);
  }
  Consume(consumed_out, at);
  return 0;
}

int32_t FindFirstFrame(uint32_t stream, uint32_t data, int32_t length, uint32_t consumed_out) {
  Consume(consumed_out, 0);
  // Too little data to judge: nothing is consumed and this writer stays until enough has gathered.
  if (length < kSoundFindBytes) return 0;
  GuestStackFrame frame;
  const uint32_t n_out = frame.Allocate(4);
  int32_t consumed = 0;
  if (OutputHasQueuedData(Track(stream).output, data, length, n_out) != 0) {
    consumed = Load<int32_t>(n_out);
  } else if (GetStreamTimeHundredths(stream) <= kSoundStartWindow) {
    // Within the start window everything before the last stream header is dropped, so playing
    // begins at the newest one. No header gives -1, which becomes 0 bytes.
    consumed = std::max<int32_t>(FindLastFrameHeader(data, length), 0);
  }
  CountSoundBytes(stream, consumed);
  Consume(consumed_out, consumed);
  // One look is enough: the alignment follows whether or not anything was found.
  SetWriter(stream, WriterAddress<&AlignSoundStart>());
  return 0;
}

int32_t AlignSoundStart(uint32_t stream, uint32_t data, int32_t length, uint32_t consumed_out) {
  Consume(consumed_out, 0);
  SoundTrackRecord& t = Track(stream);
  // A stream header at the front goes to the output first: it gives the
  // format the alignment counts frames in.
  if (t.formatChannels == 0 && CheckHeaderTag0180(data, length) == 1) {
    AdpcmHeaderCore core;
    if (ReadAdpcmHeaderCore(data, length, core) >= 0 && core.channelCount > 0 && core.sampleRate > 0) {
      GuestStackFrame frame;
      const uint32_t written = frame.Allocate(4);
      WriteSoundData(stream, data, core.headerSize, written);
      const int32_t n = Load<int32_t>(written);
      // The format is set only when the header was taken whole. Returning right after it lets the
      // next call start with the sound data behind the header.
      if (n == int32_t(core.headerSize)) {
        t.formatChannels = core.channelCount;
        t.formatRate = int32_t(core.sampleRate);
      }
      CountSoundBytes(stream, n);
      Consume(consumed_out, n);
      return 0;
    }
  }
  int32_t channels = 0, rate = 0;
  if (GetSoundFormat(stream, channels, rate) == 0) {
    // No format and no header at the front means samples cannot be counted, so the sound goes on
    // unaligned.
    SetWriter(stream, WriterAddress<&WriteSoundData>());
    return 0;
  }
  const int32_t picture = PictureStartSamples(stream, rate);
  if (picture == kNoTimeStamp) {
    // The pictures' time base comes only from time-stamped video payloads:
    // when the video track keeps no time stamps it never comes, and the
    // sound plays from here as it is (waiting would hold the stream in
    // preparation for ever: its sound output never gets a byte).
    if (TrackHasTimeStampRing(stream, kVideoTrackIndex) == 0) SetWriter(stream, WriterAddress<&WriteSoundData>());
    return 0;
  }
  MovieClockRecord& clock = StreamAt(stream).clock;
  if (SoundSlot(stream, kSoundSlotVideoOn) == 0) {
    // With the video slot at 0 there is nothing to align to: the clock gets the picture origin as
    // its sound time and no sound is cut or padded.
    SetSoundTimePair(rex::HostToGuest(&clock), picture, rate);
    SetWriter(stream, WriterAddress<&WriteSoundData>());
    return 0;
  }
  const int32_t sound = SoundStartSamples(stream, rate);
  if (sound == kNoTimeStamp) return 0;
  SetSoundTimePair(rex::HostToGuest(&clock), sound, rate);
  // Positive: the sound starts before the first picture by that many
  // samples, less what was skipped already; negative: it starts late.
  const int32_t difference = picture - sound - t.samplesAdjusted;
  const int32_t group = channels * kSoundFrameBytes;
  if (difference < 0) {
    // Silence is added in whole frames; a lag shorter than one frame gives 0 and the sound goes on
    // at once.
    const int32_t pad = -difference / kSoundFrameSamples * kSoundFrameSamples;
    const int32_t padded = pad > 0 ? PadOutputSamples(t.output, channels, pad) : 0;
    // The output may take less than asked. A lag of 1000 with 600 padded leaves samplesAdjusted
    // 600 lower, so the next call sees only 400.
    t.samplesAdjusted -= padded;
    if (padded >= pad) SetWriter(stream, WriterAddress<&WriteSoundData>());
    return 0;
  }
  const int32_t wanted = difference / kSoundFrameSamples * group;
  // Only whole groups already present can be skipped. Their samples are added to samplesAdjusted,
  // so the next call works out just the remainder.
  const int32_t skip = std::min<int32_t>(wanted, length / group * group);
  // A stream header inside the range ends the skip right before it, so the header itself still
  // reaches the output.
  const int32_t header = FindHeaderFrame(data, skip);
  const int32_t scanned = header >= 0 ? header : skip;
  t.samplesAdjusted += scanned / group * kSoundFrameSamples;
  CountSoundBytes(stream, scanned);
  Consume(consumed_out, scanned);
  if (scanned >= wanted || header >= 0) {
    SetWriter(stream, WriterAddress<&WriteSoundData>());
  }
  return 0;
}

int32_t FindLastFrameHeader(uint32_t data, int32_t length) {
  // Starts at the last frame boundary below length: three frames exactly begin at the third, three
  // frames and a few bytes at the fragment behind them. The length must be positive, because 0
  // would still look at offset 0.
  for (int32_t at = (length - 1) / kSoundFrameBytes * kSoundFrameBytes; at >= 0; at -= kSoundFrameBytes) {
    if ((Load<uint8_t>(data + uint32_t(at)) & 0x80) != 0 && CheckHeaderTag0180(data + uint32_t(at), length - at) == 1) {
      return at;
    }
  }
  return -1;
}

int32_t FindHeaderFrame(uint32_t data, int32_t length) {
  // Only whole frames are examined, so a length of 0 gives -1 without reading anything.
  for (int32_t at = 0; at + kSoundFrameBytes <= length; at += kSoundFrameBytes) {
    if ((Load<uint8_t>(data + uint32_t(at)) & 0x80) != 0 && CheckHeaderTag0180(data + uint32_t(at), length - at) == 1) {
      return at;
    }
  }
  return -1;
}

int32_t GetSoundFormat(uint32_t stream, int32_t& channels, int32_t& rate) {
  const SoundTrackRecord& t = Track(stream);
  channels = t.formatChannels;
  rate = t.formatRate;
  // Both values are stored even when this returns 0, so callers must go by the result and not by
  // the outputs.
  return channels > 0 && rate > 0 ? 1 : 0;
}

int32_t GetStreamTimeHundredths(uint32_t stream) {
  GuestStackFrame frame;
  const uint32_t pair = frame.Allocate(8);
  Store<int32_t>(pair, -1);
  Store<int32_t>(pair + 4, 1);
  StreamGetTime(stream, pair, pair + 4);
  const int32_t time = Load<int32_t>(pair), scale = Load<int32_t>(pair + 4);
  // No time yet reads as 0, which the start-up writers treat as inside the start window. Otherwise
  // 90 at scale 30 gives 300.
  if (time < 0 || scale <= 0) return 0;
  return int32_t(int64_t(time) * 100 / scale);
}

// --- Start, mode, clock and the output flag ------------------------------------------------------

int32_t StartSoundTrack(uint32_t stream) {
  if (!OwnTrack(stream) || StageOf(stream, kSoundTrackStage).instance == 0) return 0;
  SoundTrackRecord& t = Track(stream);
  // Runs once per attach. Without the started mark each step would rewind the output and put
  // SkipLeadingFrames back.
  if (t.output == 0 || t.started != 0 || GuestRef<MovieHeaderInfo>(HeaderInfoOf(stream))->valid == 0) return 0;
  RewindSoundTrackOutput(t.output, t.reader);
  t.started = 1;
  SetWriter(stream, WriterAddress<&SkipLeadingFrames>());
  return 0;
}

int32_t VideoTimeToSamples(uint32_t stream, int32_t rate) {
  const MovieClockRecord& c = StreamAt(stream).clock;
  return c.clockTime >= 0 ? MulDiv32(c.clockTime, rate, c.clockScale) : 0;
}

int32_t SetSoundTrackMode(uint32_t stream, int32_t mode) {
  if (StageOf(stream, kSoundTrackStage).instance == 0) return 0;
  SoundTrackRecord& t = Track(stream);
  switch (mode) {
    case 0:
      t.sampleShortfall = 0;
      RequestSoundOutputFlag(stream, 0);
      break;
    case 1:
      RequestSoundOutputFlag(stream, 1);
      break;
    case 2: {
      // The sample rate is not usable until the status has passed 1.
      if (GetPlayerStatusByte(t.output) <= 1) break;
      const int32_t rate = GetOutputSampleRate(t.output);
      const int32_t samples = VideoTimeToSamples(stream, rate);
      const int32_t wanted = samples + t.sampleShortfall;
      const int32_t provided = CreatePlayerStream(t.output, wanted);
      // What the output could not provide is carried over: 1000 wanted and 900 provided add 100 to
      // the next request. Mode 0 clears this debt.
      t.sampleShortfall = wanted - provided;
      SoundDecodingState& d = SoundTrackAreaOf(stream).decoding;
      d.offeredSamples = samples;
      d.offeredRate = rate;
      break;
    }
    default:
      break;
  }
  return 0;
}

int32_t SoundClock(uint32_t stream, uint32_t time_out, uint32_t base_out) {
  const int32_t state = StreamAt(stream).streamState;
  SoundTrackRecord& t = Track(stream);
  // Only states 4 and 6 and their negatives have a sound time; the others report -1 / 1.
  if (state != 4 && state != -4 && state != 6 && state != -6) {
    Store<int32_t>(time_out, -1);
    Store<int32_t>(base_out, 1);
    return 0;
  }
  if (state == 4 && t.output != 0) {
    GuestStackFrame frame;
    const uint32_t pair = frame.Allocate(8);
    GetOutputPlayPosition(t.output, pair, pair + 4);
    const int32_t time = Load<int32_t>(pair), base = Load<int32_t>(pair + 4);
    // Later: time / base above clockTime / clockBase.
    if (base > 0 && (t.clockTime < 0 || RatioAtMost(time, base, t.clockTime, t.clockBase) == 0)) {
      t.clockTime = time;
      t.clockBase = base;
    }
  }
  Store<int32_t>(time_out, t.clockTime);
  Store<int32_t>(base_out, t.clockBase);
  return 0;
}

namespace {

void ApplySoundOutputFlag(uint32_t stream, int32_t on) {
  SetPlayerOutputFlag(Track(stream).output, on);
  SoundTrackAreaOf(stream).decoding.words[1] = on;
}

}  // namespace

// The hold is recorded before the pause test: releasing during a pause ends the hold but leaves
// the output's flag as it is.
void SetSoundOutputFlag(uint32_t stream, int32_t on) {
  Track(stream).outputFlagHeld = on;
  if (on == 0 && StreamAt(stream).pauseNesting > 0) return;  // paused: stays held
  ApplySoundOutputFlag(stream, on);
}

// Switching off is refused while the flag is held; switching on always goes through and does not
// create a hold.
void RequestSoundOutputFlag(uint32_t stream, int32_t on) {
  if (on == 0 && Track(stream).outputFlagHeld == 1) return;
  ApplySoundOutputFlag(stream, on);
}

int32_t ClearSoundOutputFlag(uint32_t stream) {
  if (StageOf(stream, kSoundTrackStage).instance == 0) return 0;
  SetSoundOutputFlag(stream, 0);
  return 0;
}

// The counterpart of ClearSoundOutputFlag: from here on, mode 0 of SetSoundTrackMode cannot switch
// the flag off.
int32_t HoldSoundTrack(uint32_t stream) {
  if (StageOf(stream, kSoundTrackStage).instance == 0) return 0;
  SetSoundOutputFlag(stream, 1);
  return 0;
}

// --- Sound interface forwarders -----------------------------------------------------------------

void SoundSetPan(uint32_t stream, int32_t channel, int32_t pan) { SetPlayerPan(Track(stream).output, channel, pan); }
// The forwarders look the output up in the record on each call without testing it, so they may be
// called only while the sound track is attached.
int32_t SoundOutputOp2(uint32_t stream, int32_t channel) { return GetPlayerChannelWord(Track(stream).output, channel); }
void SoundSetVolume(uint32_t stream, int32_t volume) { SetPlayerVolume(Track(stream).output, volume); }
int32_t SoundOutputOp4(uint32_t stream) { return GetChannelWord(Track(stream).output); }
// The value is converted but reaches no output operation.
void SoundSetLevelNoEffect(uint32_t, int32_t value) { static_cast<void>(int16_t(value)); }

}  // namespace game
