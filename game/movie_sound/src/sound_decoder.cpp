// The sound decoders' table, their life, their default callbacks, the block
// operations and the accessors.
#include "game/movie_sound/sound_decoder.h"

#include <cstring>

#include "game/support/class_table.h"

namespace game {

namespace {


// CreateSoundDecoder stores these two as routine addresses in each decoder, so they are registered
// as callable routines through this table.
constexpr ClassSlot kDecoderRoutines[] = {MakeClassSlot<&DefaultRequestCallback>(),
                                          MakeClassSlot<&DefaultCompletionCallback>()};

void ResetInfo(SoundDecoder& d) {
  d.infoWord = 0;
  d.infoValue = 0;
  // The pair's empty value is kNoPan, so CreateSoundDecoder's zeroing of the record does not
  // replace this reset.
  d.infoPair[0] = kNoPan;
  d.infoPair[1] = kNoPan;
  std::memset(d.infoBytes, 0, sizeof(d.infoBytes));
}

}  // namespace

void InitSoundDecoderTables() {
  // Both tables are wiped without releasing anything, so no decoder or job handed out earlier may
  // be used afterwards.
  ClearAdpcmJobTable();
  std::memset(rex::GuestToHost(kSoundDecoderTableAddress), 0, kSoundDecoderCount * sizeof(SoundDecoder));
  SoundDecoderWords()->externalCodec = 0;
}

// Takes the first free slot and returns 0 when no slot or no ADPCM job is left. The output
// settings are stored as given, without checks.
uint32_t CreateSoundDecoder(uint32_t requested_channels, uint32_t output_buffer, int32_t output_capacity,
                            int32_t plane_distance) {
  for (uint32_t i = 0; i < kSoundDecoderCount; ++i) {
    SoundDecoder& d = *SoundDecoderSlot(i);
    if (d.inUse != 0) continue;
    std::memset(&d, 0, sizeof(d));
    d.inUse = 1;
    const uint32_t decoder = rex::HostToGuest(&d);
    d.job = AllocAdpcmJob();
    if (d.job == 0) {
      // Zeroing the record again clears inUse, so a failed creation does not keep the slot.
      std::memset(&d, 0, sizeof(d));
      return 0;
    }
    d.requestedChannels = requested_channels;
    d.outputBuffer = output_buffer;
    d.outputCapacity = output_capacity;
    d.planeDistance = plane_distance;
    // Both defaults get the decoder itself as their argument, because they work on its own buffer
    // and counters.
    SetSoundDecoderRequestCallback(decoder, rex::HostRoutineAddress<&DefaultRequestCallback>(), decoder);
    d.completionCallback = rex::HostRoutineAddress<&DefaultCompletionCallback>();
    d.completionArgument = decoder;
    ResetInfo(d);
    return decoder;
  }
  return 0;
}

void ReleaseSoundDecoder(uint32_t decoder) {
  if (decoder == 0) return;
  SoundDecoder& d = DecoderAt(decoder);
  const uint32_t job = d.job;
  // The record gives up the job before it is freed, so it never names a freed one.
  d.job = 0;
  FreeAdpcmJob(job);
  std::memset(&d, 0, sizeof(d));
}

void SetSoundDecoderRequestCallback(uint32_t decoder, uint32_t routine, uint32_t argument) {
  DecoderAt(decoder).requestCallback = routine;
  DecoderAt(decoder).requestArgument = argument;
}

// Reports where the next block goes when the decoder writes to its own buffer. With capacity 8192,
// write position 2048, 10000 total frames and 2048 delivered, it stores 2048, 6144 and 7952. The
// three pointers must be valid guest addresses. Unsigned subtraction makes extreme values wrap
// instead of overflowing.
uint32_t DefaultRequestCallback(uint32_t decoder, uint32_t write_position, uint32_t free_space, uint32_t frames_left) {
  const SoundDecoder& d = DecoderAt(decoder);
  Store<int32_t>(write_position, d.ownWritePosition);
  Store<int32_t>(free_space, int32_t(uint32_t(int32_t(d.outputCapacity)) - uint32_t(int32_t(d.ownWritePosition))));
  Store<int32_t>(frames_left, int32_t(uint32_t(int32_t(d.totalFrames)) - uint32_t(int32_t(d.deliveredFrames))));
  return d.outputBuffer;
}

// Moves both counters by the frames just written. AcknowledgeSoundDecoderBlock sets the write
// position back to 0, while deliveredFrames runs on over the whole sound.
void DefaultCompletionCallback(uint32_t decoder, int32_t, int32_t frames) {
  SoundDecoder& d = DecoderAt(decoder);
  d.ownWritePosition = int32_t(uint32_t(int32_t(d.ownWritePosition)) + uint32_t(frames));
  d.deliveredFrames = int32_t(uint32_t(int32_t(d.deliveredFrames)) + uint32_t(frames));
}

void SetSoundDecoderInput(uint32_t decoder, uint32_t input, int32_t byte_count) {
  SoundDecoder& d = DecoderAt(decoder);
  // Bytes per input unit: 16-bit stereo gives 2 * 2 = 4, so 4096 bytes are 1024 frames. The format
  // fields must be filled in before this call. A unit of 0 gives no frames instead of a division
  // by zero, and a partial unit at the end is not counted.
  const int32_t unit = d.codecKind == kCodecAdpcm ? int32_t(d.bytesPerFrame) : (d.bitsPerSample / 8) * d.channelCount;
  d.input = input;
  d.inputFrames = unit == 0 ? 0 : int32_t(int64_t(byte_count) / unit);
  d.framesProduced = 0;
  d.blockBytes = 0;
}

void RequestSoundDecoderBlock(uint32_t decoder) {
  SoundDecoder& d = DecoderAt(decoder);
  // A request counts only while idle; one made during a block, or before it is acknowledged,
  // changes nothing.
  if (d.stepState == kStepIdle) d.stepState = kStepWanted;
}

void ResetSoundDecoder(uint32_t decoder) {
  // Only the job and the step state go back; the write position and the delivered count stay as
  // they are.
  ResetAdpcmJob(DecoderAt(decoder).job);
  DecoderAt(decoder).stepState = kStepIdle;
}

void AcknowledgeSoundDecoderBlock(uint32_t decoder) {
  SoundDecoder& d = DecoderAt(decoder);
  // Acknowledging in any other state does nothing, so a block still being decoded cannot be cut
  // short here.
  if (d.stepState != kStepDelivered) return;
  AcknowledgeAdpcmJob(d.job);
  // With the default request callback the next block starts at the beginning of the output buffer
  // again.
  d.ownWritePosition = 0;
  d.stepState = kStepIdle;
}

void SaveSoundDecoderProgress(uint32_t decoder) {
  const uint32_t job = DecoderAt(decoder).job;
  GetAdpcmJobHistory(job, DecoderField(decoder, offsetof(SoundDecoder, savedNewest)),
                     DecoderField(decoder, offsetof(SoundDecoder, savedOlder)));
  const uint32_t saved = DecoderField(decoder, offsetof(SoundDecoder, savedScramble));
  // The three scramble values are 16-bit words side by side, hence the offsets 0, 2 and 4.
  GetAdpcmJobScramble(job, saved, saved + 2, saved + 4);
}

// Puts back what SaveSoundDecoderProgress stored. The history is passed by address and the
// scramble by value, as the two job calls take them.
void RestoreSoundDecoderProgress(uint32_t decoder) {
  const SoundDecoder& d = DecoderAt(decoder);
  SetAdpcmJobHistory(d.job, DecoderField(decoder, offsetof(SoundDecoder, savedNewest)),
                     DecoderField(decoder, offsetof(SoundDecoder, savedOlder)));
  SetAdpcmJobScramble(d.job, d.savedScramble[0], d.savedScramble[1], d.savedScramble[2]);
}

void SetExternalCodecInput(uint32_t decoder, uint32_t input_buffer) {
  const uint32_t handle = DecoderAt(decoder).externalCodec;
  const uint32_t hook = SoundDecoderWords()->externalInputHook;
  // Does nothing unless the decoder has an external codec handle and an input hook is installed.
  if (handle != 0 && hook != 0) CallGuest<void>(hook, handle, input_buffer);
}

uint32_t GetSoundDecoderStepState(uint32_t decoder) { return DecoderAt(decoder).stepState; }
int32_t GetSoundDecoderCodecKind(uint32_t decoder) { return DecoderAt(decoder).codecKind; }
uint32_t GetSoundDecoderSampleRate(uint32_t decoder) { return DecoderAt(decoder).sampleRate; }

int32_t GetSoundDecoderChannelCount(uint32_t decoder) {
  // Null is reported and answered with -1; most getters here need a valid decoder.
  if (decoder == 0) {
    ReportSoundError("sound decoder: the channel count of no decoder");
    return -1;
  }
  return DecoderAt(decoder).channelCount;
}

int32_t GetSoundDecoderSampleBits(uint32_t decoder) {
  const SoundDecoder& d = DecoderAt(decoder);
  const int32_t format = d.sampleFormat;
  // Format 2 means 4 bits for both kinds. Format 1 means 8 bits for raw PCM only; a wave with
  // format 1 reports 16, as does every other codec kind.
  if (d.codecKind == kCodecWave) return format == 2 ? 4 : 16;
  if (d.codecKind == kCodecRawPcm) return format == 2 ? 4 : (format == 1 ? 8 : 16);
  return 16;
}

int32_t GetSoundDecoderTotalFrames(uint32_t decoder) { return DecoderAt(decoder).totalFrames; }
// The flag is widened as a signed 16-bit value, so 0xFFFF comes back as -1.
int32_t GetSoundDecoderLoopFlag(uint32_t decoder) { return int16_t(uint16_t(DecoderAt(decoder).loopFlag)); }
int32_t GetSoundDecoderLoopStart(uint32_t decoder) { return DecoderAt(decoder).loopStart; }
// Accepts null and answers 0, unlike the loop getters beside it.
int32_t GetSoundDecoderLoopStartByte(uint32_t decoder) { return decoder == 0 ? 0 : int32_t(DecoderAt(decoder).loopStartByte); }
int32_t GetSoundDecoderLoopEnd(uint32_t decoder) { return DecoderAt(decoder).loopEnd; }
int32_t GetSoundDecoderLoopEndByte(uint32_t decoder) { return DecoderAt(decoder).loopEndByte; }
uint32_t GetSoundDecoderOutputBuffer(uint32_t decoder) { return DecoderAt(decoder).outputBuffer; }
int32_t GetSoundDecoderFramesProduced(uint32_t decoder) { return DecoderAt(decoder).framesProduced; }
int32_t GetSoundDecoderBlockBytes(uint32_t decoder) { return DecoderAt(decoder).blockBytes; }
uint32_t GetSoundDecoderInfoWord(uint32_t decoder) { return DecoderAt(decoder).infoWord; }
uint32_t GetSoundDecoderInfoValue(uint32_t decoder) { return DecoderAt(decoder).infoValue; }
// Masking keeps the index inside the pair: 2 reads element 0 and 3 reads element 1.
uint32_t GetSoundDecoderInfoPair(uint32_t decoder, int32_t index) { return DecoderAt(decoder).infoPair[index & 1]; }
uint32_t GetDefaultExternalCodec() { return SoundDecoderWords()->externalCodec; }

void RegisterSoundDecoderRoutines(rex::FunctionTableBuilder& builder) { RegisterClassTable(builder, kDecoderRoutines); }

}  // namespace game
