/*
 * Plays sounds through a fixed table of output records, each owning its rings, file reader, stream
 * decoder, voice and file queue. Data goes from the source through the decoder into the channel
 * rings on which the voice was created. One service pass steps the decoders, then the outputs in
 * use, then the voices, and moves an output from starting through prepared, playing and draining
 * to ended, or to failed. Callbacks on the decoder and the file reader handle loops and the
 * joining of tracks. Shared records are guarded by the player lock, which the unlocked entry
 * points leave to their caller.
 */
#include "game/movie_sound/sound_outputs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "console/crt.h"
#include "game/media_platform/voice_outputs.h"
#include "game/movie/byte_spans.h"
#include "game/movie_sound/file_queues.h"
#include "game/movie_sound/file_readers.h"
#include "game/movie_sound/sound_headers.h"
#include "game/movie_sound/sound_messages.h"
#include "game/movie_sound/stream_decoder.h"
#include "game/support/class_table.h"
#include "game/support/stack_frame.h"
#include "player_lock.h"
#include "record_fields.h"

namespace game {

namespace {

SoundOutput& OutputAt(uint32_t output) { return *GuestRef<SoundOutput>(output); }

// One piece of zero frames into the source's free side: whole frames of
// at most `wanted` bytes; the bytes queued.
int32_t QueueSilencePiece(uint32_t source, int32_t frame_bytes, int32_t wanted) {
  GuestStackFrame frame;
  const uint32_t region = frame.Allocate(sizeof(DataSpan));
  const uint32_t rest = frame.Allocate(sizeof(DataSpan));
  // Side 0 is the source's free space and side 1 its filled data. A region may come back shorter
  // than asked for.
  TakeRegion(source, 0, wanted, region);
  const int32_t length = Load<int32_t>(region + 4);
  // Rounds down to whole frames, so a region of 100 bytes and frames of 36 give 72. A frame size
  // of 0 queues nothing.
  const int32_t piece = frame_bytes != 0 ? length / frame_bytes * frame_bytes : 0;
  if (piece > 0) console::memset(Load<uint32_t>(region), 0, uint32_t(piece));
  // Splits the region so that only the zeroed piece is committed as data, while the remainder goes
  // back to the free side.
  ClampSpan(region, piece, region, rest);
  PutRegion(source, 1, region);
  ReturnRegion(source, 0, rest);
  return piece;
}

}  // namespace

void ClearSoundOutputTable() {
  // Marks each record free by zeroing it but releases no parts. Records still in use must be
  // destroyed first, or the handles of their parts are lost.
  console::memset(SoundOutputAddress(0), 0, kSoundOutputCount * sizeof(SoundOutput));
}

// --- Record, creation, service ----------------------------------------------------------

uint32_t CreateSoundOutput(int32_t channels, uint32_t work, int32_t work_size) {
  // Rounds the work address up to 64 bytes: 0x1010 becomes 0x1040, and the 48 bytes skipped are
  // taken off the usable size.
  const uint32_t work_base = (work + 63) & ~63u;
  const int64_t usable = int64_t(work_size) - int64_t(work_base - work);
  if (channels < 0 || work == 0 || work_size < 0) {
    ReportSoundError("sound output create: invalid arguments");
    return 0;
  }
  // A record holds two channel rings; the rings must lie inside the work
  // memory. An input ring of size 0 is allowed: a player's track outputs
  // (64 bytes beside their rings) never read theirs.
  if (channels == 0 || channels > 2 || usable < int64_t(channels) * kOutputChannelBytes) {
    ReportSoundError("sound output create: 1 or 2 channels and room for their rings are needed");
    return 0;
  }
  uint32_t output = 0;
  // The first free record wins, and the loop condition ends the search as soon as one is found.
  for (uint32_t i = 0; i < kSoundOutputCount && output == 0; ++i) {
    if (OutputAt(SoundOutputAddress(i)).inUse == 0) output = SoundOutputAddress(i);
  }
  if (output == 0) {
    ReportSoundError("sound output create: all 32 outputs are in use");
    return 0;
  }
  // Zeroing first lets a failed creation be undone, since parts not yet made then read as 0 in
  // DestroySoundOutput.
  console::memset(output, 0, sizeof(SoundOutput));
  SoundOutput& o = OutputAt(output);
  o.channelCount = uint8_t(channels);
  o.source = 0;
  o.workBase = work_base;
  // The input ring starts right after the channel rings. Its size is what remains after the
  // reserve, cut to whole input units.
  o.inputBase = work_base + uint32_t(channels * kOutputChannelBytes);
  o.inputSize = int32_t((usable - int64_t(channels) * kOutputChannelBytes - kOutputInputReserve) / kOutputInputUnit *
                        kOutputInputUnit);
  o.inputOverhang = kOutputInputOverhang;
  o.ringSamples = kOutputRingSamples;
  o.ringSamplesWithOverhang = kOutputRingSamplesWithOverhang;
  // inUse is still 0 at this point, so the destroy call skips the stop, releases only the parts
  // already made and clears the record.
  const auto fail = [&] {
    DestroySoundOutput(output);
    return 0u;
  };
  o.inputRing = CreateRingStreamBuffer(o.inputBase, o.inputSize, kOutputInputOverhang);
  if (o.inputRing == 0) return fail();
  o.fileReader = CreateFileReader(o.inputRing, 0);
  if (o.fileReader == 0) return fail();
  for (int32_t k = 0; k < channels; ++k) {
    // Ring sizes are in bytes while the constants count 16-bit samples, hence the doubling.
    o.channelRings[k] = CreateRingStreamBuffer(work_base + uint32_t(k * kOutputChannelBytes), kOutputRingSamples * 2,
                                               (kOutputRingSamplesWithOverhang - kOutputRingSamples) * 2);
    if (o.channelRings[k] == 0) return fail();
  }
  // The decoder and the voice are both given the address of the ring array inside the record, so
  // the record has to stay in place while they live.
  const uint32_t rings = rex::HostToGuest(&o.channelRings[0]);
  o.decoder = CreateStreamDecoder(o.inputRing, channels, rings);
  if (o.decoder == 0) return fail();
  o.voice = VoiceOutCreate(rings, channels);
  if (o.voice == 0) return fail();
  o.fileQueue = CreateFileQueue(o.inputRing);
  if (o.fileQueue == 0) return fail();
  // The queue is tied to the reader made earlier, so both must exist by now.
  SetFileQueueReader(o.fileQueue, o.fileReader);
  o.serviceRate = SoundOutputs()->DefaultServiceRate;
  o.volume = 0;
  for (int32_t k = 0; k < channels; ++k) o.pan[k] = kOutputDefaultPan;
  o.loopEnable = 1;
  o.spareFlag = 1;
  o.clockHeld = 0;
  o.timeOffset = 0;
  o.skipZeroFill = 0;
  o.useHeaderLevels = 1;
  SetStreamDecoderSkipZeroFill(o.decoder, 0);
  // Set last, so the service and DestroyAllSoundOutputs pass over a record that is still being
  // built.
  o.inUse = 1;
  return output;
}

uint32_t CreateSoundOutputLocked(int32_t channels, uint32_t work, int32_t work_size) {
  PlayerLock lock;
  return CreateSoundOutput(channels, work, work_size);
}

uint32_t CreateMonoSoundOutputLocked(uint32_t work, int32_t work_size) {
  PlayerLock lock;
  return CreateSoundOutput(1, work, work_size);
}

void DestroySoundOutput(uint32_t output) {
  if (output == 0) {
    ReportSoundError("sound output destroy: no output");
    return;
  }
  SoundOutput& o = OutputAt(output);
  // Stopping uses the reader, the voice and the decoder, so it has to come before they are
  // released. A record that was never finished skips it.
  if (o.inUse == 1) StopSoundOutput(output);
  // Each part only when made, its field cleared first.
  if (const uint32_t voice = TakeRecordField(o.voice); voice != 0) VoiceOutRelease(voice);
  if (const uint32_t decoder = TakeRecordField(o.decoder); decoder != 0) DestroyStreamDecoder(decoder);
  if (const uint32_t reader = TakeRecordField(o.fileReader); reader != 0) {
    // The end callback is removed first, so that releasing the reader cannot call back with an
    // output that is being taken apart.
    SetFileReaderEndCallback(reader, 0, 0);
    ReleaseFileReader(reader);
  }
  if (const uint32_t queue = TakeRecordField(o.fileQueue); queue != 0) DestroyFileQueue(queue);
  // The rings go last because the reader, decoder, voice and queue were created on them.
  if (const uint32_t ring = TakeRecordField(o.inputRing); ring != 0) DestroyStreamBuffer(ring);
  for (auto& channel : o.channelRings) {
    if (const uint32_t ring = TakeRecordField(channel); ring != 0) DestroyStreamBuffer(ring);
  }
  console::memset(output, 0, sizeof(SoundOutput));
}

void DestroySoundOutputLocked(uint32_t output) {
  PlayerLock lock;
  DestroySoundOutput(output);
}

void DestroyAllSoundOutputs() {
  PlayerLock lock;
  for (uint32_t i = 0; i < kSoundOutputCount; ++i) {
    if (OutputAt(SoundOutputAddress(i)).inUse == 1) DestroySoundOutput(SoundOutputAddress(i));
  }
}

void RunSoundOutputService() {
  auto module = SoundOutputs();
  // The phase is non-zero throughout a pass, so a nested call, such as one from a callback,
  // returns at once instead of stepping the decoders again.
  if (module->SoundOutputServicePhase != 0) return;
  module->SoundOutputServicePhase = 1;
  // The decoders first: an output's step sees what they did in this pass.
  StepAllStreamDecoders();
  module->SoundOutputServicePhase = 2;
  for (uint32_t i = 0; i < kSoundOutputCount; ++i) {
    if (OutputAt(SoundOutputAddress(i)).inUse == 1) RunSoundOutputStep(SoundOutputAddress(i));
  }
  module->SoundOutputServicePhase = 3;
  // The voices run after the outputs, so a voice started by an output's step is served in the same
  // pass.
  VoiceOutExecuteServer();
  module->SoundOutputServicePhase = 0;
}

void RunSoundOutputServiceLocked() {
  PlayerLock lock;
  RunSoundOutputService();
}


void SetDefaultServiceRate(int32_t rate) {
  PlayerLock lock;
  // Reaches only outputs created afterwards, because CreateSoundOutput copies the value into the
  // record.
  SoundOutputs()->DefaultServiceRate = rate;
}

void SetSoundOutputServiceRate(uint32_t output, int32_t rate) {
  PlayerLock lock;
  if (output == 0) {
    ReportSoundError("sound output service rate: no output");
    return;
  }
  // The rate is used when a started track's header has been read, so a change during playback
  // shows only at the next start.
  OutputAt(output).serviceRate = rate;
}

// --- Playback control ---------------------------------------------------------------------

void StartSoundOutput(uint32_t output, uint32_t source) {
  SoundOutput& o = OutputAt(output);
  // Samples left over from an earlier sound are dropped before the decoder can add new ones.
  for (int32_t k = 0; k < o.channelCount; ++k) ResetStreamBuffer(o.channelRings[k]);
  // The decoder needs its input before it is started. The source is also kept in the record for
  // the silence and loop routines.
  SetStreamDecoderInput(o.decoder, source);
  o.source = source;
  StartStreamDecoder(o.decoder);
  o.loopCount = 0;
  // No loop is known until the header is read. StepStartingOutput replaces these values when the
  // track has one.
  o.loopEndSector = 0x7FFFFFFF;
  o.loopSampleMark = -1;
  o.discardedSamples = 0;
  o.readyFlag = 0;
  o.playTimeBase = 0;
  // The clock starts from the current frame here and is stamped again when playback really begins.
  o.playTimeStamp = uint32_t(int32_t(SoundOutputs()->FrameCounter));
  o.state = kOutputStarting;
}

void StartSoundOutputOnBuffer(uint32_t output, uint32_t buffer) {
  PlayerLock lock;
  if (output == 0 || buffer == 0) {
    ReportSoundError("sound output start: no output or no buffer");
    return;
  }
  // Whatever is still playing has to end first. The stop also clears source and state, which the
  // start below then sets anew.
  StopSoundOutput(output);
  SoundOutput& o = OutputAt(output);
  o.sourceKind = 3;
  StartSoundOutput(output, buffer);
  // With this flag set, OnTrackEndReached looks in the buffer for a following track and joins it
  // on.
  o.skipZeroFill = 1;
  if (o.decoder != 0) SetStreamDecoderSkipZeroFill(o.decoder, 1);
}

void StopSoundOutput(uint32_t output) {
  if (output == 0) {
    ReportSoundError("sound output stop: no output");
    return;
  }
  // The reader is closed first, so it no longer feeds the input while the voice and the decoder
  // are being stopped.
  if (const uint32_t reader = OutputAt(output).fileReader; reader != 0) CloseFileReader(reader);
  ResetSoundOutputPlayback(output);
}

void StopSoundOutputLocked(uint32_t output) {
  PlayerLock lock;
  StopSoundOutput(output);
}

void ResetSoundOutputPlayback(uint32_t output) {
  SoundOutput& o = OutputAt(output);
  // Silences the voice and stops the decoder but keeps them allocated, so the output can be
  // started again. A source of 0 makes later silence requests return 0.
  VoiceOutStop(o.voice);
  VoiceOutSetRunning(o.voice, 0);
  if (o.decoder != 0) StopStreamDecoder(o.decoder);
  o.source = 0;
  o.state = kOutputIdle;
}

int32_t InsertSourceSilence(uint32_t output, int32_t channels, int32_t samples) {
  const uint32_t source = OutputAt(output).source;
  if (source == 0) return 0;
  const int32_t frame_bytes = channels * kSilenceFrameBytes;
  // The sample count is cut down to whole silence frames, so the source never receives part of a
  // frame.
  const int32_t wanted = frame_bytes * (samples / kSilenceFrameSamples);
  // The free space of a ring can wrap round its end, so a second piece takes what the first
  // contiguous region could not hold.
  const int32_t first = QueueSilencePiece(source, frame_bytes, wanted);
  const int32_t second = QueueSilencePiece(source, frame_bytes, wanted - first);
  // Turns the bytes queued back into samples, which may be fewer than requested when the source is
  // nearly full.
  return frame_bytes != 0 ? (first + second) / frame_bytes * kSilenceFrameSamples : 0;
}

int32_t InsertSourceSilenceLocked(uint32_t output, int32_t channels, int32_t samples) {
  PlayerLock lock;
  if (output == 0) {
    ReportSoundError("sound output silence: no output");
    return 0;
  }
  return InsertSourceSilence(output, channels, samples);
}

void SetSoundOutputHold(uint32_t output, int32_t flag) {
  PlayerLock lock;
  if (output == 0) {
    ReportSoundError("sound output hold: no output");
    return;
  }
  VoiceOutSetPause(OutputAt(output).voice, flag);
}

// --- Play time ------------------------------------------------------------------------------

namespace {

// A single-precision value toward zero as a 32-bit integer: 2^31 or more
// gives 0x7FFFFFFF, not a number 0x80000000.
int32_t TruncateToInt32(float value) {
  // The limits are tested before the cast because converting a float that does not fit an int32_t
  // is undefined in C++.
  if (std::isnan(value)) return int32_t(0x80000000u);
  if (value >= 2147483648.0f) return 0x7FFFFFFF;
  if (value <= -2147483648.0f) return int32_t(0x80000000u);
  return int32_t(value);
}

// Toward zero to 64 bits, the low 32 kept.
int32_t LowWordOf(float value) {
  // The bound lies just under 2^63, about 9.22e18, so the cast to 64 bits is always defined.
  // Larger values and not a number give 0.
  if (std::isnan(value) || std::fabs(value) >= 9.2e18f) return 0;
  return int32_t(uint32_t(uint64_t(int64_t(value))));
}

// The track's total samples in 16-bit units: 0 when the bits are 0.
int32_t TotalIn16BitSamples(uint32_t decoder) {
  const int32_t bits = GetStreamDecoderSampleBits(decoder);
  // The factor is 2 for 8-bit samples and 4 for 4-bit ones, so 1000 samples of 8 bits count as
  // 2000.
  return bits != 0 ? GetStreamDecoderTotalSamples(decoder) * (16 / bits) : 0;
}

}  // namespace

void GetSoundOutputPosition(uint32_t output, uint32_t samples_out, uint32_t rate_out) {
  const SoundOutput& o = OutputAt(output);
  if (o.state == kOutputPlaying || o.state == kOutputDraining) {
    VoiceOutGetPosition(o.voice, samples_out, rate_out);
  } else if (o.state == kOutputEnded) {
    Store<int32_t>(rate_out, int32_t(GetStreamDecoderSampleRate(o.decoder)));
    Store<int32_t>(samples_out, TotalIn16BitSamples(o.decoder));
  } else {
    // Before playback the position is 0 at a rate of 1. The rate is not 0 because
    // OfferSoundOutputSamples divides by it.
    Store<int32_t>(samples_out, 0);
    Store<int32_t>(rate_out, 1);
  }
  // The offset is added in each state, even when the output is idle.
  Store<int32_t>(samples_out, Load<int32_t>(samples_out) + o.timeOffset);
}

void GetSoundOutputPlayTime(uint32_t output, uint32_t time_out, uint32_t units_out) {
  if (output == 0 || time_out == 0 || units_out == 0) {
    ReportSoundError("sound output play time: no output or no place for the time");
    return;
  }
  auto module = SoundOutputs();
  // Mode 0 reports the voice's own position and rate. The other modes run on the frame counter and
  // only compare themselves with the voice.
  if (module->PlayClockMode == 0) {
    GetSoundOutputPosition(output, time_out, units_out);
    return;
  }
  SoundOutput& o = OutputAt(output);
  int32_t time = 0;
  if (o.state == kOutputPlaying || o.state == kOutputDraining) {
    // A held clock stands still at its base. Otherwise each frame adds 100 units, so a base of 0
    // stamped at frame 500 reads 3000 at frame 530.
    const int32_t base = o.clockHeld != 0 ? int32_t(o.playTimeBase)
                                          : o.playTimeBase + (module->FrameCounter - int32_t(o.playTimeStamp)) * 100;
    GuestStackFrame frame;
    const uint32_t words = frame.Allocate(8);
    GetSoundOutputPosition(output, words, words + 4);
    const float s = float(Load<int32_t>(words)), r = float(Load<int32_t>(words + 4));
    // The voice's time in seconds minus the clock's, scaled. Between the two thresholds the clock
    // runs on undisturbed, which keeps the reported time smooth.
    const float deviation = kPlayTimeDeviationScale * (s / r - float(base) / float(TimeUnitsPerSecond));
    if (deviation > kPlayTimeUpperThreshold || deviation < kPlayTimeLowerThreshold) {
      // The position is read again straight from the voice, without timeOffset, because the offset
      // is added to the result at the end.
      VoiceOutGetPosition(o.voice, words, words + 4);
      const float s2 = float(Load<int32_t>(words)), r2 = float(Load<int32_t>(words + 4));
      o.playTimeBase = LowWordOf(s2 / r2 * float(TimeUnitsPerSecond));
      o.playTimeStamp = uint32_t(int32_t(module->FrameCounter));
    }
    // The time from before the correction is reported; a new base shows from the next call on.
    time = base;
  } else if (o.state == kOutputEnded) {
    const float total = float(TotalIn16BitSamples(o.decoder));
    const float rate = float(GetStreamDecoderSampleRate(o.decoder));
    // The track's whole length in time units, with the base and one more unit added, so it reads
    // past the length worked out from the samples.
    time = TruncateToInt32(total / rate * float(TimeUnitsPerSecond)) + o.playTimeBase + 1;
  }
  Store<int32_t>(time_out, time + o.timeOffset);
  Store<int32_t>(units_out, TimeUnitsPerSecond);
}

void GetSoundOutputPlayTimeLocked(uint32_t output, uint32_t time_out, uint32_t units_out) {
  PlayerLock lock;
  GetSoundOutputPlayTime(output, time_out, units_out);
}

// --- Volume and pan -------------------------------------------------------------------------

void SetSoundOutputVolume(uint32_t output, int32_t volume) {
  PlayerLock lock;
  if (output == 0) {
    ReportSoundError("sound output volume: no output");
    return;
  }
  SoundOutput& o = OutputAt(output);
  // Kept as a 16-bit value, without the header's level. The getter thus returns what was set, and
  // applying it again does not add that level twice.
  o.volume = int16_t(volume);
  const int32_t info = o.useHeaderLevels == 1 ? int32_t(int16_t(GetStreamDecoderInfoValue(o.decoder))) : 0;
  VoiceOutSetVolume(o.voice, int32_t(int16_t(o.volume)) + info);
}

int32_t GetSoundOutputVolume(uint32_t output) {
  PlayerLock lock;
  if (output == 0) {
    ReportSoundError("sound output volume: no output");
    return 0;
  }
  return OutputAt(output).volume;
}

void SetSoundOutputPan(uint32_t output, int32_t channel, int32_t pan) {
  PlayerLock lock;
  if (output == 0) {
    ReportSoundError("sound output pan: no output");
    return;
  }
  SoundOutput& o = OutputAt(output);
  // The test is against the output's channels, not the track's, so a pan can be set before a track
  // has been opened.
  if (channel < 0 || channel >= o.channelCount) {
    ReportSoundError("sound output pan: the output has no such channel");
    return;
  }
  int32_t info = 0;
  if (o.useHeaderLevels == 1) {
    info = int16_t(GetStreamDecoderInfoPair(o.decoder, channel));
    // The default pan value in a header means that no pan is given, so it adds nothing.
    if (info == kOutputDefaultPan) info = 0;
  }
  int32_t effective = 0;
  // With pan levels switched off the voice gets 0, yet the requested pan is still stored below.
  if (SoundOutputs()->PanLevelsOff == 0) {
    if (pan == kOutputDefaultPan) {
      // A default pan spreads a stereo track to -15 on the left and 15 on the right and keeps a
      // mono track at 0. A header pan of 5 would turn these into -10, 20 and 5.
      const int32_t side = channel == 0 ? -15 : 15;
      effective = (GetStreamDecoderChannelCount(o.decoder) == 2 ? side : 0) + info;
    } else {
      effective = pan + info;
    }
  }
  // The request is stored as given, default marker included, so ApplyOutputPans can work it out
  // afresh once the track's channel count is known.
  o.pan[channel] = int16_t(pan);
  VoiceOutSetPan(o.voice, channel, effective);
}

int32_t GetSoundOutputPan(uint32_t output, int32_t channel) {
  PlayerLock lock;
  if (output == 0) {
    ReportSoundError("sound output pan: no output");
    return 0;
  }
  const SoundOutput& o = OutputAt(output);
  if (channel < 0 || channel >= o.channelCount) {
    ReportSoundError("sound output pan: the output has no such channel");
    return 0;
  }
  return o.pan[channel];
}

// --- Accessors and probes ---------------------------------------------------------------

namespace {

// The decoder's value once the header is read (state 2 or more), else 0;
// -1 with a report for no output.
template <typename Get> int32_t DecoderValue(uint32_t output, std::string_view report, Get get) {
  PlayerLock lock;
  if (output == 0) {
    ReportSoundError(report);
    return -1;
  }
  const SoundOutput& o = OutputAt(output);
  // Relies on the numeric order of the states: idle and starting come before prepared and give 0.
  return o.state >= kOutputPrepared ? int32_t(get(uint32_t(o.decoder))) : 0;
}

// The unchecked entries: a null output is reported and nothing happens.
bool Present(uint32_t output, std::string_view report) {
  if (output != 0) return true;
  ReportSoundError(report);
  return false;
}

}  // namespace

int32_t GetSoundOutputTotalSamples(uint32_t output) {
  return DecoderValue(output, "sound output total samples: no output", GetStreamDecoderTotalSamples);
}

int32_t GetSoundOutputSampleRate(uint32_t output) {
  return DecoderValue(output, "sound output sample rate: no output", GetStreamDecoderSampleRate);
}

int32_t GetSoundOutputChannelCount(uint32_t output) {
  return DecoderValue(output, "sound output channel count: no output", GetStreamDecoderChannelCount);
}

int32_t GetSoundOutputError(uint32_t output) {
  PlayerLock lock;
  if (output == 0) {
    ReportSoundError("sound output error: no output");
    return -1;
  }
  // CheckOutputFailure stores -1 here when the file reader or the file queue has failed.
  return OutputAt(output).errorCode;
}

void NotifySoundOutputCodec(uint32_t output) {
  PlayerLock lock;
  if (Present(output, "sound output codec: no output")) NotifyStreamDecoderCodec(OutputAt(output).decoder);
}

void SetSoundOutputTimeOffset(uint32_t output, int32_t offset) {
  PlayerLock lock;
  if (Present(output, "sound output time offset: no output")) OutputAt(output).timeOffset = offset;
}

void SetSoundOutputSkipZeroFill(uint32_t output, int32_t flag) {
  PlayerLock lock;
  if (!Present(output, "sound output skip zero fill: no output")) return;
  SoundOutput& o = OutputAt(output);
  o.skipZeroFill = uint8_t(flag);
  // The flag lives in both places: OnTrackEndReached reads the record's copy, and the decoder gets
  // its own.
  if (o.decoder != 0) SetStreamDecoderSkipZeroFill(o.decoder, flag);
}

void SetSoundOutputSpareFlag(uint32_t output, int32_t value) {
  PlayerLock lock;
  if (Present(output, "sound output spare flag: no output")) OutputAt(output).spareFlag = uint8_t(value);
}

int32_t GetSoundHeaderLength(uint32_t data, int32_t size, uint32_t length_out) {
  if (size < 2) return 0;
  // An ADPCM header begins with the bytes 80 00. On a result of 0 length_out is left unwritten.
  if (Load<uint8_t>(data) != 0x80 || Load<uint8_t>(data + 1) != 0x00) return 0;
  AdpcmHeaderCore core;
  // A header whose core cannot be read from the bytes at hand gives 0, the same answer as data
  // that is no header.
  if (ReadAdpcmHeaderCore(data, size, core) < 0) return 0;
  Store<int32_t>(length_out, int32_t(int16_t(core.headerSize)));
  return 1;
}

int32_t IsSoundDataStartChunk(uint32_t data, int32_t size, uint32_t size_out) {
  // Data beginning with the bytes 80 01 is accepted, and the whole size handed in is reported
  // back.
  if (size < 2 || Load<uint8_t>(data) != 0x80 || Load<uint8_t>(data + 1) != 0x01) return 0;
  Store<int32_t>(size_out, size);
  return 1;
}

// The two count functions take no lock, and the count is not kept from falling below 0, so calls
// have to be paired by the caller.
void RaiseSoundNestCount() { SoundOutputs()->nestCount += 1; }
void LowerSoundNestCount() { SoundOutputs()->nestCount -= 1; }

// --- Offering samples to a held clock ---------------------------------------------------

int32_t OfferSoundOutputSamples(uint32_t output, int32_t) {
  PlayerLock lock;
  if (!Present(output, "sound output offer: no output")) return 0;
  // Only a held clock is moved on here; a running one follows the frame counter by itself.
  if (OutputAt(output).clockHeld == 0) return 0;
  const int32_t accepted = ReturnZero();  // the voice takes no samples offered
  // This takes the player lock while it is already held, so the lock has to allow nesting on one
  // thread.
  RunSoundOutputServiceLocked();
  auto module = SoundOutputs();
  const int32_t mode = module->PlayClockMode;
  // Mode 0 makes the play time call return the voice's position instead of the held clock. The
  // mode is put back straight afterwards.
  module->PlayClockMode = 0;
  GuestStackFrame frame;
  const uint32_t words = frame.Allocate(8);
  GetSoundOutputPlayTime(output, words, words + 4);
  module->PlayClockMode = mode;
  SoundOutput& o = OutputAt(output);
  const float s = float(Load<int32_t>(words)), r = float(Load<int32_t>(words + 4));
  // Sets the held clock to the voice's time: 24000 samples at a rate of 48000 are half of
  // TimeUnitsPerSecond.
  o.playTimeBase = LowWordOf(float(TimeUnitsPerSecond) * (s / r));
  o.playTimeStamp = uint32_t(int32_t(module->FrameCounter));
  return accepted;
}

// --- The output step ------------------------------------------------------------------------

namespace {

constexpr int32_t kReadyQueueLimit = 8192;
// A channel ring holding less than this has played out.
constexpr int32_t kPlayedOutBytes = 64;

// Samples per decode call: three service periods' worth (half of it for a
// track without a loop), rounded down to a multiple of twice the block and
// raised by that.
int32_t SamplesPerCallFor(int32_t rate, int32_t service_rate, int32_t loop, int32_t block_samples) {
  // At a rate of 48000, a service rate of 60 and blocks of 32, a track without a loop gets 3 * 800
  // / 2 = 1200, then (64 + 1200) / 64 * 64 = 1216. A looping one gets 2432.
  int32_t n = service_rate != 0 ? 3 * (rate / service_rate) : 0;
  if (loop <= 0) n /= 2;
  const int32_t g = 2 * block_samples;
  return g != 0 ? (g + n) / g * g : 0;
}

void StepStartingOutput(uint32_t output) {
  SoundOutput& o = OutputAt(output);
  const uint32_t decoder = o.decoder;
  const int32_t s = GetStreamDecoderState(decoder);
  if (s == kStreamFailed) {
    o.state = kOutputFailed;
    return;
  }
  // The header has not been read yet, so nothing can be set up; the next step asks again.
  if (s != kStreamDecoding) return;
  const int32_t channels = GetStreamDecoderChannelCount(decoder);
  // The record has one ring for each channel it was created with, so a track with more channels
  // has nowhere to put them. The output is stopped and goes back to idle.
  if (channels > o.channelCount) {
    GuestStackFrame frame;
    const uint32_t text = frame.Allocate(16);
    FormatNumberPair(channels, o.channelCount, text, 16);
    ReportSoundErrorDetail("sound output: the track has more channels than the output ",
                           rex::ReadGuestString(text, 16));
    StopSoundOutputLocked(output);
    return;
  }
  const int32_t rate = int32_t(GetStreamDecoderSampleRate(decoder));
  const int32_t loop = GetStreamDecoderLoopFlag(decoder);
  o.samplesPerCall = SamplesPerCallFor(rate, o.serviceRate, loop, GetStreamDecoderBlockSamples(decoder));
  SetStreamDecoderCallLimit(decoder, o.samplesPerCall);
  int32_t limit = 0;
  uint32_t callback = 0;
  // A track without a loop counts up to its total samples, and reaching them calls
  // OnTrackEndReached.
  if (loop <= 0) {
    if (o.fileReader != 0) SetFileReaderEndSector(o.fileReader, 0x7FFFFFFF);
    limit = GetStreamDecoderTotalSamples(decoder);
    callback = rex::HostRoutineAddress<&OnTrackEndReached>();
  } else {
    const int32_t f = GetStreamDecoderLoopEndByte(decoder);
    // Rounds the loop's end up to a whole sector. If the unit is 2048, an end at byte 5000 gives
    // sector 3, and loopStartByte becomes 6144 - 5000 = 1144, the bytes that OnLoopEndReached
    // later drops.
    o.loopEndSector = (f + (kOutputInputUnit - 1)) / kOutputInputUnit;
    o.loopStartByte = o.loopEndSector * kOutputInputUnit - f;
    SetFileReaderEndSector(o.fileReader, o.loopEndSector);
    SetFileReaderEndCallback(o.fileReader, rex::HostRoutineAddress<&OnReaderEndSector>(), output);
    // The first limit is the loop's start, where the decoder's progress has to be saved.
    // OnLoopStartReached then changes the limit to the loop's length.
    o.loopSampleMark = GetStreamDecoderLoopStart(decoder);
    limit = o.loopSampleMark;
    callback = rex::HostRoutineAddress<&OnLoopStartReached>();
  }
  SetStreamDecoderSampleLimit(decoder, limit);
  // Both counters start from 0 again, so the new limit is measured from this point.
  SetStreamDecoderBytesSinceLimit(decoder, 0);
  SetStreamDecoderSamplesSinceLimit(decoder, 0);
  SetStreamDecoderLimitCallback(decoder, callback, output);
  VoiceOutSetSampleRate(o.voice, uint32_t(rate));
  VoiceOutSetChannelCount(o.voice, channels);
  // The stored volume and pans are applied again, because the header's levels and the channel
  // count can be read only now.
  SetSoundOutputVolume(output, o.volume);
  ApplyOutputPans(output);
  VoiceOutStopIfFlag(o.voice, 1);
  o.state = kOutputPrepared;
}

void StepPreparedOutput(uint32_t output) {
  SoundOutput& o = OutputAt(output);
  const int32_t queued = VoiceOutGetQueuedSamples(o.voice);
  const bool decoded = GetStreamDecoderState(o.decoder) == kStreamFinished;
  // Ready once one call's worth of samples is queued, capped at 8192 so that a large call size
  // does not delay the start. A finished decoder counts too, as a short track may never reach that
  // amount.
  if (queued >= std::min<int32_t>(o.samplesPerCall, kReadyQueueLimit) || decoded) {
    // While the gate is set the output stays prepared, but readyFlag is raised so that others can
    // see it is able to start.
    if (o.startGate == 0) {
      // With a held clock the output counts as playing, but this step leaves the voice stopped and
      // the time base untouched.
      if (o.clockHeld == 0) {
        VoiceOutSetRunning(o.voice, 1);
        o.playTimeBase = 0;
        o.playTimeStamp = uint32_t(int32_t(SoundOutputs()->FrameCounter));
      }
      o.state = kOutputPlaying;
    }
    o.readyFlag = 1;
  }
  if (!decoded) return;
  // A short track: silence after it, so the voice has a whole start's worth.
  const int32_t channels = GetSoundOutputChannelCount(output);
  GuestStackFrame frame;
  const uint32_t region = frame.Allocate(sizeof(DataSpan));
  for (int32_t k = 0; k < channels; ++k) {
    const uint32_t ring = o.channelRings[k];
    // Asks for a start's worth of free bytes in the channel's ring; a fuller ring yields less or
    // nothing.
    TakeRegion(ring, 0, 2 * o.samplesPerCall * channels, region);
    const int32_t length = Load<int32_t>(region + 4);
    if (length > 0) console::memset(Load<uint32_t>(region), 0, uint32_t(length));
    // Committing the zeros to side 1 makes them ordinary samples that follow the track.
    PutRegion(ring, 1, region);
  }
}

void StepPlayingOutput(uint32_t output) {
  SoundOutput& o = OutputAt(output);
  if (GetStreamDecoderState(o.decoder) != kStreamFinished) return;
  const int32_t channels = GetStreamDecoderChannelCount(o.decoder);
  // The voice is told that no more samples will come while its rings still hold some, and this is
  // repeated until they run low.
  VoiceOutSetEndFlag(o.voice);
  for (int32_t k = 0; k < channels; ++k) {
    // One ring with 64 bytes or more keeps the output in the playing state; each channel must have
    // run down.
    if (GetAvailable(o.channelRings[k], 1) >= kPlayedOutBytes) return;
  }
  o.state = kOutputDraining;
}

void StepDrainingOutput(uint32_t output) {
  SoundOutput& o = OutputAt(output);
  // The rings are nearly empty by now, so the output waits only for the voice to leave state 2.
  if (VoiceOutGetState(o.voice) != 2) o.state = kOutputEnded;
}

void CheckOutputFailure(uint32_t output) {
  SoundOutput& o = OutputAt(output);
  // Reader and queue are checked in each state of the output, so a read error also ends one that
  // is already playing.
  if (o.fileReader != 0 && GetStateByteUnchecked(o.fileReader) == kReaderFailed) {
    o.errorCode = -1;
    o.state = kOutputFailed;
  }
  if (o.fileQueue != 0 && GetFileQueueState(o.fileQueue) == kQueueFailed) {
    o.errorCode = -1;
    o.state = kOutputFailed;
  }
}

}  // namespace

void ApplyOutputPans(uint32_t output) {
  SoundOutput& o = OutputAt(output);
  // Passing the stored values back through the setter resolves default pans for the track now
  // open. A mono track skips the second channel.
  SetSoundOutputPan(output, 0, o.pan[0]);
  if (GetStreamDecoderChannelCount(o.decoder) != 1) SetSoundOutputPan(output, 1, o.pan[1]);
}

void RunSoundOutputStep(uint32_t output) {
  PlayerLock lock;
  if (output == 0) {
    ReportSoundError("sound output step: no output");
    return;
  }
  switch (OutputAt(output).state) {
    case kOutputPlaying: StepPlayingOutput(output); break;
    case kOutputStarting: StepStartingOutput(output); break;
    case kOutputPrepared: StepPreparedOutput(output); break;
    case kOutputDraining: StepDrainingOutput(output); break;
    default: break;
  }
  // Comes after the state's own step, so a failure overrides whatever state that step has just
  // set.
  CheckOutputFailure(output);
}

// --- Loop and track-end callbacks --------------------------------------------------------------

namespace {

// The loop's counters again from the loop start: one loop length to go.
void ArmLoopLength(uint32_t output) {
  SoundOutput& o = OutputAt(output);
  const uint32_t decoder = o.decoder;
  const int32_t start = GetStreamDecoderLoopStart(decoder);
  const int32_t start_byte = GetStreamDecoderLoopStartByte(decoder);
  const int32_t end = GetStreamDecoderLoopEnd(decoder);
  SetStreamDecoderSamplesSinceLimit(decoder, 0);
  // With a loop from sample 1000 to 5000, the next limit is 4000 samples away and the decoded
  // count is set back to 1000.
  o.loopSampleMark = end - start;
  SetStreamDecoderSampleLimit(decoder, end - start);
  SetStreamDecoderBytesSinceLimit(decoder, start_byte);
  SetStreamDecoderSamplesDecoded(decoder, start);
}

DataSpan& SpanAt(uint32_t span) { return *GuestRef<DataSpan>(span); }

}  // namespace

void OnLoopStartReached(uint32_t output) {
  const uint32_t decoder = OutputAt(output).decoder;
  // Saved exactly at the loop's start, since OnLoopEndReached restores this progress for each
  // further round.
  SaveStreamDecoderProgress(decoder);
  ArmLoopLength(output);
  // From now on the same limit mechanism reports the loop's end. The callback is not changed
  // again, so it serves all later rounds.
  SetStreamDecoderLimitCallback(decoder, rex::HostRoutineAddress<&OnLoopEndReached>(), output);
}

void OnLoopEndReached(uint32_t output) {
  SoundOutput& o = OutputAt(output);
  const uint32_t decoder = o.decoder;
  if (o.loopEnable == 0) {
    // With looping switched off the limit becomes -1 and nothing is dropped or rewound, so the
    // bytes after the loop's end stay in the source for the decoder.
    SetStreamDecoderSampleLimit(decoder, -1);
    return;
  }
  // What the source delivered after the loop end up to its sector boundary;
  // a second region where those bytes wrap round the end of a ring.
  GuestStackFrame frame;
  const uint32_t region = frame.Allocate(sizeof(DataSpan));
  int32_t dropped = 0;
  // Two passes are enough for a ring, and the loop ends early once the first region covers the
  // whole amount.
  for (int piece = 0; piece < 2 && dropped < o.loopStartByte; ++piece) {
    TakeRegion(o.source, 1, o.loopStartByte - dropped, region);
    dropped += std::max<int32_t>(SpanAt(region).length, 0);
    PutRegion(o.source, 0, region);
  }
  if (dropped < o.loopStartByte) {
    ReportSoundError("sound output loop: the source holds less than the bytes after the loop end");
  }
  ArmLoopLength(output);
  // The saved progress returns the decoder to the loop's start, so the samples decoded next carry
  // on from there. The source must already be past the dropped bytes.
  RestoreStreamDecoderProgress(decoder);
  o.loopCount += 1;
}

void OnTrackEndReached(uint32_t output) {
  SoundOutput& o = OutputAt(output);
  // Without the flag the track simply ends here, and the source is left untouched.
  if (o.skipZeroFill == 0) return;
  const uint32_t source = o.source;
  const uint32_t decoder = o.decoder;
  GuestStackFrame frame;
  const uint32_t first = frame.Allocate(sizeof(DataSpan));
  const uint32_t second = frame.Allocate(sizeof(DataSpan));
  const uint32_t rest = frame.Allocate(sizeof(DataSpan));
  // Filled data can wrap round a ring's end, so two takes are needed to see all of it.
  TakeRegion(source, 1, 0x7FFFFFFF, first);
  TakeRegion(source, 1, 0x7FFFFFFF, second);
  // The regions go back in the reverse order of taking, so the source is as it was before. The
  // flag is cleared because no further track was found to join.
  const auto give_back = [&] {
    ReturnRegion(source, 1, second);
    ReturnRegion(source, 1, first);
    SetSoundOutputSkipZeroFill(output, 0);
  };
  uint16_t chunk = 0;
  // The data must begin with the end chunk of the finished track; chunk then holds the length to
  // step over.
  if (CheckAdpcmEndChunk(SpanAt(first).address, SpanAt(first).length, chunk) != 0) {
    give_back();
    return;
  }
  // The next header tag, at an even distance after the end chunk.
  const int32_t e = chunk;
  const int32_t first_length = SpanAt(first).length;
  uint16_t d = 0;
  if (first_length > e && FindAdpcmHeaderTag(SpanAt(first).address + uint32_t(e), first_length - e, d) == 0) {
    ReturnRegion(source, 1, second);
    // The end chunk and the gap before the next header are consumed, and the rest goes back as
    // data. With a chunk of 32 bytes and a tag 2016 further on, 2048 bytes go and the header comes
    // first.
    ClampSpan(first, e + d, first, rest);
    PutRegion(source, 0, first);
    ReturnRegion(source, 1, rest);
  } else if (SpanAt(second).length > 0 &&
             FindAdpcmHeaderTag(SpanAt(second).address, SpanAt(second).length, d) == 0) {
    // The header lies beyond the wrap, so the whole first region is consumed, and the second up to
    // the header.
    PutRegion(source, 0, first);
    ClampSpan(second, d, second, rest);
    PutRegion(source, 0, second);
    ReturnRegion(source, 1, rest);
  } else {
    give_back();
    return;
  }
  // The finished track's samples are added before the decoder is started again for the next one,
  // so the total covers all joined tracks.
  o.discardedSamples = o.discardedSamples + GetStreamDecoderSamplesDelivered(decoder);
  StopStreamDecoder(decoder);
  StartStreamDecoder(decoder);
  // Stepped at once so that the next header is read within this callback. If decoding does not
  // begin, joining is switched off.
  StepStreamDecoder(decoder);
  if (GetStreamDecoderState(decoder) != kStreamDecoding) {
    SetSoundOutputSkipZeroFill(output, 0);
    return;
  }
  // The call size stays that of the first track, while the limit becomes the new track's total and
  // is counted from 0.
  SetStreamDecoderCallLimit(decoder, o.samplesPerCall);
  SetStreamDecoderSampleLimit(decoder, GetStreamDecoderTotalSamples(decoder));
  SetStreamDecoderBytesSinceLimit(decoder, 0);
  SetStreamDecoderSamplesSinceLimit(decoder, 0);
}

void OnReaderEndSector(uint32_t output) {
  SoundOutput& o = OutputAt(output);
  if (o.fileReader == 0 || o.decoder == 0) return;
  const int32_t start_byte = GetStreamDecoderLoopStartByte(o.decoder);
  if (o.loopEnable != 0) {
    // Sends the reader back to the sector of the loop's start before the decoder reaches the
    // loop's end, so the data is already on its way. If the unit is 2048, byte 6144 is sector 3.
    SetFileReaderNextSector(o.fileReader, start_byte / kOutputInputUnit);
    return;
  }
  // With looping off, both the sample limit and the end sector are lifted, so the reader goes on
  // to the rest of the file.
  SetStreamDecoderSampleLimit(o.decoder, -1);
  SetFileReaderEndSector(o.fileReader, 0x7FFFFFFF);
}

void RegisterSoundOutputRoutines(rex::FunctionTableBuilder& builder) {
  // These are the four routines handed to the decoder and the reader as callbacks through
  // HostRoutineAddress; a new callback of that kind belongs here as well.
  static constexpr ClassSlot kSoundOutputRoutines[] = {
      MakeClassSlot<&OnLoopStartReached>(), MakeClassSlot<&OnLoopEndReached>(),
      MakeClassSlot<&OnTrackEndReached>(), MakeClassSlot<&OnReaderEndSector>()};
  RegisterClassTable(builder, kSoundOutputRoutines);
}

}  // namespace game
