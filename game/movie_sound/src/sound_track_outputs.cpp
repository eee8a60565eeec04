/*
 * Works on sound outputs and their input buffers through 32-bit guest handles, where 0 stands for
 * no object. Many of the functions forward straight to the output module. The ones that take
 * several steps or test the handle first hold a PlayerLock for the whole of it, report a missing
 * output in most cases and then return a neutral result. Data comes in through a ring buffer made
 * here, is attached to an output as its reader, and can be rewound by stopping, resetting and
 * starting again.
 */
#include "game/movie_sound/sound_track_outputs.h"

#include "game/movie_sound/sound_headers.h"
#include "game/movie_sound/sound_outputs.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_sound/stream_decoder.h"
#include "game/support/stack_frame.h"
#include "player_lock.h"

namespace game {

namespace {

SoundOutput* OutputOrNull(uint32_t output) { return output != 0 ? GuestRef<SoundOutput>(output).get() : nullptr; }

}  // namespace

// The returned handle is a ring stream buffer over the caller's memory, with extra as its
// overhang, or 0 when the ring pool has no unused record.
uint32_t AllocPlayerSlot(uint32_t address, int32_t size, int32_t extra) {
  PlayerLock lock;
  return CreateRingStreamBuffer(address, size, extra);
}

uint32_t CreateSoundTrackOutput(int32_t channels, uint32_t work, int32_t work_size) {
  return CreateSoundOutputLocked(channels, work, work_size);
}

// The second argument is ignored, so this does the same as parking.
void ResetSoundTrackOutput(uint32_t output, int32_t) { StopSoundOutputLocked(output); }

void ParkSoundTrackOutput(uint32_t output) { StopSoundOutputLocked(output); }

void DestroySoundTrackOutput(uint32_t output) { DestroySoundOutputLocked(output); }

void ConnectOutputReader(uint32_t output, uint32_t reader) { StartSoundOutputOnBuffer(output, reader); }

void RewindSoundTrackOutput(uint32_t output, uint32_t reader) {
  PlayerLock lock;
  if (output == 0 || reader == 0) {
    ReportSoundError("sound track output rewind: no output or no reader");
    return;
  }
  // The output stops first so that it isn't reading while the buffer's counts and positions are
  // reset. The start that follows then finds the buffer in its initial state.
  StopSoundOutput(output);
  ResetStreamBuffer(reader);
  StartSoundOutputOnBuffer(output, reader);
}

int32_t GetPlayerStatusByte(uint32_t output) {
  PlayerLock lock;
  const SoundOutput* o = OutputOrNull(output);
  if (o == nullptr) {
    ReportSoundError("sound track output status: no output");
    return kOutputIdle;
  }
  return o->state;
}

int32_t GetOutputSampleRate(uint32_t output) { return GetSoundOutputSampleRate(output); }
int32_t GetOutputChannelCount(uint32_t output) { return GetSoundOutputChannelCount(output); }
// The value handed back is the output's total sample count.
int32_t GetOutputFormatValue(uint32_t output) { return GetSoundOutputTotalSamples(output); }
int32_t GetOutputError(uint32_t output) { return GetSoundOutputError(output); }

void SetOutputRateOption(uint32_t output, int32_t value) {
  // Zero and negative values select the shared default rate.
  SetSoundOutputServiceRate(output, value > 0 ? value : int32_t(SoundOutputs()->DefaultServiceRate));
}

void SignalOutputInputEnd(uint32_t output) {
  PlayerLock lock;
  const SoundOutput* o = OutputOrNull(output);
  if (o == nullptr || o->decoder == 0) {
    ReportSoundError("sound track output input end: no output");
    return;
  }
  SetStreamDecoderEndOnEmptyInput(o->decoder, 1);
}

void GetOutputPlayPosition(uint32_t output, uint32_t samples_out, uint32_t rate_out) {
  PlayerLock lock;
  if (output == 0) {
    ReportSoundError("sound track output position: no output");
    Store<int32_t>(samples_out, 0);
    // A rate of 1 lets a caller divide samples by rate and get 0 instead of dividing by zero.
    Store<int32_t>(rate_out, 1);
    return;
  }
  GetSoundOutputPosition(output, samples_out, rate_out);
}

int32_t PadOutputSamples(uint32_t output, int32_t channels, int32_t samples) {
  return InsertSourceSilenceLocked(output, channels, samples);
}

int32_t CreatePlayerStream(uint32_t output, int32_t samples) { return OfferSoundOutputSamples(output, samples); }

int32_t OutputHasQueuedData(uint32_t output, uint32_t data, int32_t length, uint32_t n_out) {
  // Cleared before the checks, so every early return leaves a length of 0 behind.
  Store<int32_t>(n_out, 0);
  PlayerLock lock;
  const SoundOutput* o = OutputOrNull(output);
  if (o == nullptr || o->decoder == 0) return 0;
  const int32_t state = GetStreamDecoderState(o->decoder);
  if (state != kStreamDecoding && state != kStreamFinished) return 0;
  GuestStackFrame frame;
  const uint32_t size = frame.Allocate(4);
  if (GetSoundHeaderLength(data, length, size) == 0) return 0;
  const int32_t n = Load<int32_t>(size);
  // The header must fit in the bytes at hand: with a length of 2048, sizes 0 and 2049 both fail
  // and 2048 passes.
  if (n <= 0 || n > length) return 0;
  Store<int32_t>(n_out, n);
  return 1;
}

void SetPlayerOutputFlag(uint32_t output, int32_t on) { SetSoundOutputHold(output, on != 0 ? 1 : 0); }

// Applies the same range test as the queued data check, but needs no output and hands back no
// size.
int32_t CheckHeaderTag0180(uint32_t data, int32_t count) {
  GuestStackFrame frame;
  const uint32_t size = frame.Allocate(4);
  if (GetSoundHeaderLength(data, count, size) == 0) return 0;
  const int32_t n = Load<int32_t>(size);
  return n > 0 && n <= count ? 1 : 0;
}

void SetPlayerPan(uint32_t output, int32_t channel, int32_t pan) { SetSoundOutputPan(output, channel, pan); }
int32_t GetPlayerChannelWord(uint32_t output, int32_t channel) { return GetSoundOutputPan(output, channel); }
void SetPlayerVolume(uint32_t output, int32_t volume) { SetSoundOutputVolume(output, volume); }
int32_t GetChannelWord(uint32_t output) { return GetSoundOutputVolume(output); }

}  // namespace game
