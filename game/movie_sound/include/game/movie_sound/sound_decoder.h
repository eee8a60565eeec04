// The sound decoder: it turns one track's ADPCM frames or plain PCM samples
// into signed 16-bit samples in one or two output planes, block by block. Its
// header (the player's ADPCM stream header, raw PCM, RIFF WAVE, AIFF or
// ".snd"; sound_headers.h) fixes the format; a request callback says where a
// block goes and how much room there is, a completion callback hears of each
// block. 32 decoders in one table, each owning one ADPCM decode job.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/movie_sound/adpcm_decoding.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr uint32_t kSoundDecoderCount = 32;

enum SoundCodecKind : int16_t {
  kCodecAdpcm = 0,
  kCodecWave = 1,
  kCodecRawPcm = 2,
  kCodecAiff = 3,
  kCodecSnd = 4,
  kCodecExternal = 10,
};
enum SoundDecoderStep : uint32_t { kStepIdle = 0, kStepWanted = 1, kStepProducing = 2, kStepDelivered = 3 };
// The plain formats' encoding byte.
inline constexpr uint8_t kPlainEncoding = 0xFF;
// A channel's pan when the header gives none (-128).
inline constexpr uint16_t kNoPan = 0xFF80;

struct SoundDecoder {
  be<uint16_t> inUse;                 // 0
  be<uint16_t> headerRead;            // 2
  be<uint32_t> stepState;             // 4: SoundDecoderStep
  be<uint32_t> job;                   // 8: its AdpcmDecodeJob
  uint8_t encoding;                   // 12
  int8_t bitsPerSample;               // 13
  int8_t channelCount;                // 14
  int8_t bytesPerFrame;               // 15
  be<int32_t> samplesPerBlock;        // 16
  be<uint32_t> sampleRate;            // 20
  be<int32_t> totalFrames;            // 24
  be<uint16_t> cutoff;                // 28
  uint8_t reserved[2];                // 30
  be<int32_t> loopWord1;              // 32
  be<uint16_t> loopFlag;              // 36
  be<uint16_t> loopWord2;             // 38
  be<int32_t> loopStart;              // 40
  be<int32_t> loopStartByte;          // 44
  be<int32_t> loopEnd;                // 48
  be<int32_t> loopEndByte;            // 52
  be<uint32_t> requestedChannels;     // 56
  be<uint32_t> outputBuffer;          // 60
  be<int32_t> outputCapacity;         // 64: frames per plane
  be<int32_t> planeDistance;          // 68: frames from plane 1 to plane 2
  be<uint32_t> input;                 // 72
  be<int32_t> inputFrames;            // 76: whole input units in the run
  be<int32_t> workChannels;           // 80
  be<int32_t> workBytesPerFrame;      // 84
  be<int32_t> workSamplesPerBlock;    // 88
  be<uint32_t> workOutput;            // 92
  be<int32_t> workCapacity;           // 96
  be<int32_t> workDistance;           // 100
  be<int32_t> writePosition;          // 104: filled by the request callback
  be<int32_t> freeSpace;              // 108
  be<int32_t> framesLeft;             // 112
  be<uint32_t> requestCallback;       // 116: routine (argument, &P, &Q, &R)
  be<uint32_t> requestArgument;       // 120
  be<uint32_t> completionCallback;    // 124: routine (argument, block bytes, frames)
  be<uint32_t> completionArgument;    // 128
  be<int32_t> deliveredFrames;        // 132
  be<int32_t> ownWritePosition;       // 136
  be<int32_t> framesProduced;         // 140
  be<int32_t> blockBytes;             // 144
  be<int16_t> codecKind;              // 148: SoundCodecKind
  be<int16_t> sampleFormat;           // 150
  be<uint16_t> scramble[3];           // 152: start state, multiplier, addend
  be<uint16_t> savedScramble[3];      // 158
  be<int16_t> savedNewest[2];         // 164
  be<int16_t> savedOlder[2];          // 168
  be<uint32_t> externalCodec;         // 172
  be<int32_t> storedSampleCount;      // 176
  be<int32_t> storedBlockCount;       // 180
  be<uint32_t> infoWord;              // 184
  uint8_t infoBytes[16];              // 188
  be<uint16_t> infoValue;             // 204
  be<uint16_t> infoPair[2];           // 206
  uint8_t reserved2[2];               // 210
};
static_assert(offsetof(SoundDecoder, sampleRate) == 20);
static_assert(offsetof(SoundDecoder, loopWord1) == 32);
static_assert(offsetof(SoundDecoder, writePosition) == 104);
static_assert(offsetof(SoundDecoder, codecKind) == 148);
static_assert(offsetof(SoundDecoder, infoWord) == 184);
static_assert(sizeof(SoundDecoder) == 212);

inline constexpr uint32_t kSoundDecoderTableAddress = kMovieSoundTablesBlock + 0x9000;
static_assert(0x9000 + kSoundDecoderCount * sizeof(SoundDecoder) <= kOwnDataBlockSize);
inline GuestRef<SoundDecoder> SoundDecoderSlot(uint32_t index) {
  return GuestRef<SoundDecoder>(kSoundDecoderTableAddress + index * uint32_t(sizeof(SoundDecoder)));
}

inline SoundDecoder& DecoderAt(uint32_t decoder) { return *GuestRef<SoundDecoder>(decoder); }
inline uint32_t DecoderField(uint32_t decoder, std::size_t offset) { return decoder + uint32_t(offset); }

// Table and life.
void InitSoundDecoderTables();
// The first free decoder over the planes (capacity frames each, plane 2
// `plane_distance` frames after plane 1); 0 when no decoder or job is free.
uint32_t CreateSoundDecoder(uint32_t requested_channels, uint32_t output_buffer, int32_t output_capacity,
                            int32_t plane_distance);
void ReleaseSoundDecoder(uint32_t decoder);
void SetSoundDecoderRequestCallback(uint32_t decoder, uint32_t routine, uint32_t argument);
uint32_t DefaultRequestCallback(uint32_t decoder, uint32_t write_position, uint32_t free_space, uint32_t frames_left);
void DefaultCompletionCallback(uint32_t decoder, int32_t block_bytes, int32_t frames);

// Blocks.
void SetSoundDecoderInput(uint32_t decoder, uint32_t input, int32_t byte_count);
void RequestSoundDecoderBlock(uint32_t decoder);
void ResetSoundDecoder(uint32_t decoder);
void AcknowledgeSoundDecoderBlock(uint32_t decoder);
void SaveSoundDecoderProgress(uint32_t decoder);
void RestoreSoundDecoderProgress(uint32_t decoder);
void SetExternalCodecInput(uint32_t decoder, uint32_t input_buffer);

// Accessors.
uint32_t GetSoundDecoderStepState(uint32_t decoder);
int32_t GetSoundDecoderCodecKind(uint32_t decoder);
uint32_t GetSoundDecoderSampleRate(uint32_t decoder);
int32_t GetSoundDecoderChannelCount(uint32_t decoder);
int32_t GetSoundDecoderSampleBits(uint32_t decoder);
int32_t GetSoundDecoderTotalFrames(uint32_t decoder);
int32_t GetSoundDecoderLoopFlag(uint32_t decoder);
int32_t GetSoundDecoderLoopStart(uint32_t decoder);
int32_t GetSoundDecoderLoopStartByte(uint32_t decoder);
int32_t GetSoundDecoderLoopEnd(uint32_t decoder);
int32_t GetSoundDecoderLoopEndByte(uint32_t decoder);
uint32_t GetSoundDecoderOutputBuffer(uint32_t decoder);
int32_t GetSoundDecoderFramesProduced(uint32_t decoder);
int32_t GetSoundDecoderBlockBytes(uint32_t decoder);
uint32_t GetSoundDecoderInfoWord(uint32_t decoder);
uint32_t GetSoundDecoderInfoValue(uint32_t decoder);
uint32_t GetSoundDecoderInfoPair(uint32_t decoder, int32_t index);
uint32_t GetDefaultExternalCodec();

// The block step, by codec kind.
void RunSoundDecoderStep(uint32_t decoder);
void RunAdpcmBlockDriver(uint32_t decoder);
void SubmitAdpcmBlock(uint32_t decoder);
void SubmitMonoAdpcmBlock(uint32_t decoder, int32_t frames);
void SubmitStereoAdpcmBlock(uint32_t decoder, int32_t frames);
void FinishAdpcmBlock(uint32_t decoder);

// The plain formats' steps and converters.
void StepWaveSound(uint32_t decoder);
void StepAiffSound(uint32_t decoder);
void StepSndSound(uint32_t decoder);
void ConvertWave16(uint32_t decoder);
void ConvertWave8(uint32_t decoder);
void ConvertWaveSplit16(uint32_t decoder);
void CopyBigEndian16(uint32_t decoder);
void ConvertSigned8(uint32_t decoder);
void ExpandCompanded8(uint32_t decoder);
void ConvertSnd16(uint32_t decoder);

// The external codec calls (no codec is installed in the program).
int32_t RunExternalCodecStep(uint32_t decoder);
void SetExternalCodecSampleCount(uint32_t decoder, int32_t count);
void NotifyExternalCodec(uint32_t decoder, uint32_t a, uint32_t b, uint32_t c);

void RegisterSoundDecoderRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
