// The sound player's own 4-bit ADPCM coding: the predictor coefficients that
// follow from a stream's cut-off frequency and sample rate, the frame decoder
// (18-byte frames per channel: a scale word, which bit 15 marks as the end,
// and 32 four-bit codes) and the decode jobs, one per sound decoder, which
// keep the channel histories, the coefficients and the scale-word scramble
// sequence between blocks. Samples are signed 16-bit big-endian; stereo goes
// to two planes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/movie_sound/sound_messages.h"
#include "game/support/guest.h"

namespace game {

// Image constants of the predictor formula: K (double) under a square root,
// the angle factor W (one turn, game/math's), the offset D (game/math's one)
// and the two output scales G1 and G2 (single precision each).
inline constexpr uint32_t kPredictorRootArgument = 0x8200ED90;  // K
inline constexpr uint32_t kPredictorFirstScale = 0x8208BBD8;    // G1
inline constexpr uint32_t kPredictorSecondScale = 0x8209FBF8;   // G2
// Ours, by role: K 2.0 and scales for 12 fraction bits.
inline constexpr double kPredictorRootArgumentValue = 2.0;
inline constexpr float kPredictorFirstScaleValue = 8192.0f;
inline constexpr float kPredictorSecondScaleValue = -4096.0f;

// The low nibble's code value: 16 signed 32-bit words.
inline constexpr uint32_t kNibbleValueTable = 0x820A0560;
inline constexpr uint32_t kNibbleValueCount = 16;

inline constexpr int32_t kAdpcmFrameBytes = 18;
inline constexpr int32_t kAdpcmFrameSamples = 32;
inline constexpr uint16_t kAdpcmEndMarker = 0x8000;

// The job defaults: cut-off 500 Hz at 44,100 Hz.
inline constexpr int32_t kDefaultCutoffFrequency = 500;
inline constexpr int32_t kDefaultSampleRate = 44100;

void ComputePredictorCoefficients(int32_t cutoff, int32_t sample_rate, uint32_t coefficient1, uint32_t coefficient2);

// The frame decoders: frames consumed (the frame count, or the frames before
// an end marker; then the histories are not written back).
int32_t DecodeAdpcmMono(uint32_t frames, int32_t frame_count, uint32_t output, uint32_t history, int32_t coefficient1,
                        int32_t coefficient2, uint32_t scramble_state, int32_t multiplier, int32_t addend);
int32_t DecodeAdpcmStereo(uint32_t frames, int32_t frame_count, uint32_t output1, uint32_t history1, uint32_t output2,
                          uint32_t history2, int32_t coefficient1, int32_t coefficient2, uint32_t scramble_state,
                          int32_t multiplier, int32_t addend);
int32_t DecodeAdpcmStereoDownmix(uint32_t frames, int32_t frame_count, uint32_t output1, uint32_t history1,
                                 uint32_t output2, uint32_t history2, int32_t coefficient1, int32_t coefficient2,
                                 uint32_t scramble_state, int32_t multiplier, int32_t addend);
// The downmix when the module's switch is non-zero, else separate channels.
int32_t DecodeAdpcmStereoFrames(uint32_t frames, int32_t frame_count, uint32_t output1, uint32_t history1,
                                uint32_t output2, uint32_t history2, int32_t coefficient1, int32_t coefficient2,
                                uint32_t scramble_state, int32_t multiplier, int32_t addend);

// --- Decode jobs ----------------------------------------------------------------

inline constexpr uint32_t kAdpcmJobCount = 32;

enum AdpcmJobState : uint32_t { kJobIdle = 0, kJobStarted = 1, kJobRunning = 2, kJobDone = 3 };

struct AdpcmHistory {
  be<int16_t> newest;
  be<int16_t> older;
};
static_assert(sizeof(AdpcmHistory) == 4);

struct AdpcmDecodeJob {
  be<uint32_t> inUse;               // 0
  be<uint32_t> slot;                // 4
  be<uint32_t> state;               // 8: AdpcmJobState
  be<int32_t> result;               // 12: frames consumed by the last run
  be<uint32_t> channelCount;        // 16
  be<uint32_t> input;               // 20
  be<int32_t> frameCount;           // 24: frames of 18 bytes (stereo: of both channels)
  be<uint32_t> output1;             // 28
  be<uint32_t> output2;             // 32
  AdpcmHistory history1;            // 36
  AdpcmHistory history2;            // 40
  be<int16_t> coefficient1;         // 44
  be<int16_t> coefficient2;         // 46
  be<uint16_t> scrambleState;       // 48
  be<uint16_t> scrambleMultiplier;  // 50
  be<uint16_t> scrambleAddend;      // 52
  uint8_t reserved[2];              // 54
};
static_assert(offsetof(AdpcmDecodeJob, history1) == 36);
static_assert(offsetof(AdpcmDecodeJob, coefficient1) == 44);
static_assert(offsetof(AdpcmDecodeJob, scrambleState) == 48);
static_assert(sizeof(AdpcmDecodeJob) == 56);

// The decoders' module words: the downmix switch, the default scramble
// words, the external codec word and hooks (nothing in the program sets
// them).
struct SoundDecoderGlobals {
  be<int32_t> downmix;                  // 0
  be<uint16_t> defaultScramble[3];      // 4
  uint8_t reserved[2];                  // 10
  be<uint32_t> externalCodec;           // 12
  be<uint32_t> externalInputHook;       // 16: routine (handle, input buffer)
  be<uint32_t> externalStepHook;        // 20: routine (decoder)
  be<uint32_t> externalCountHook;       // 24: routine (handle, count)
  be<uint32_t> externalNotifyHook;      // 28: routine (handle, ...)
};
static_assert(sizeof(SoundDecoderGlobals) == 32);

inline constexpr uint32_t kSoundDecoderGlobalsAddress = kMovieSoundTablesBlock + 0x7F00;
inline constexpr uint32_t kAdpcmJobTableAddress = kMovieSoundTablesBlock + 0x8000;
static_assert(0x8000 + kAdpcmJobCount * sizeof(AdpcmDecodeJob) <= 0x9000);

inline GuestRef<SoundDecoderGlobals> SoundDecoderWords() {
  return GuestRef<SoundDecoderGlobals>(kSoundDecoderGlobalsAddress);
}
inline GuestRef<AdpcmDecodeJob> AdpcmJobSlot(uint32_t index) {
  return GuestRef<AdpcmDecodeJob>(kAdpcmJobTableAddress + index * uint32_t(sizeof(AdpcmDecodeJob)));
}

void ClearAdpcmJobTable();
// The free slot of the lowest index, with the default coefficients; 0 when
// all 32 are taken.
uint32_t AllocAdpcmJob();
void FreeAdpcmJob(uint32_t job);
uint32_t GetAdpcmJobState(uint32_t job);
// 1 stored, 0 refused (a request pending).
int32_t SubmitAdpcmMonoJob(uint32_t job, uint32_t input, int32_t frame_count, uint32_t output1, uint32_t output2);
int32_t SubmitAdpcmStereoJob(uint32_t job, uint32_t input, int32_t frame_count, uint32_t output1, uint32_t output2);
void StartAdpcmJob(uint32_t job);
void ResetAdpcmJob(uint32_t job);
void AcknowledgeAdpcmJob(uint32_t job);
int32_t GetAdpcmJobResult(uint32_t job);
// Pairs by channel: newest[0], newest[1] and older[0], older[1] (16-bit each).
void SetAdpcmJobHistory(uint32_t job, uint32_t newest, uint32_t older);
void GetAdpcmJobHistory(uint32_t job, uint32_t newest, uint32_t older);
void SetAdpcmJobScramble(uint32_t job, int32_t state, int32_t multiplier, int32_t addend);
void GetAdpcmJobScramble(uint32_t job, uint32_t state, uint32_t multiplier, uint32_t addend);
void SetAdpcmJobFilter(uint32_t job, int32_t sample_rate, int32_t cutoff);
// A started job decodes its request whole (state 3).
void RunAdpcmJob(uint32_t job);

// The plain formats' image data: the raw PCM header's tag (ours) and the
// companded-byte expansion table (G.711 mu-law: 256 signed 16-bit samples).
inline constexpr uint32_t kRawPcmTagAddress = 0x820A0558;
inline constexpr uint8_t kRawPcmTag[4] = {'R', 'P', 'C', 'M'};
inline constexpr uint32_t kExpansionTable = 0x8239C9F0;
inline constexpr uint32_t kExpansionTableCount = 256;

// The decoders' image data where no image gives it: the predictor
// constants, the nibble table, the raw PCM tag and the expansion table.
void WriteSoundDecoderImageData();
inline constexpr uint32_t kSoundDecoderImageDataFirst = kPredictorRootArgument;
inline constexpr uint32_t kSoundDecoderImageDataEnd = kExpansionTable + 2 * kExpansionTableCount;

}  // namespace game
