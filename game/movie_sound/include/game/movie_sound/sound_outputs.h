// Sound outputs: the playback half of a sound track. Each owns, in the
// caller's work memory, one 16-bit sample ring per channel and an input ring
// with a file reader and a file queue bound to it, a stream decoder from its
// source to the channel rings and a voice output that plays them. 32
// records in one table. Each service pass steps the stream decoders, then
// moves every output through its states (header read, voice started, track
// decoded, played out), then services the voices; limit callbacks loop a
// track between its loop points and play a following track of the source.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/movie_sound/sound_player.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr uint32_t kSoundOutputCount = 32;
// One channel ring: 8,192 samples and 96 of overhang, 16 bits each.
inline constexpr int32_t kOutputRingSamples = 8192;
inline constexpr int32_t kOutputRingSamplesWithOverhang = 8288;
inline constexpr int32_t kOutputChannelBytes = 16576;
inline constexpr int32_t kOutputInputOverhang = 36;
// Work memory after the rings that the input ring's size leaves out.
inline constexpr int32_t kOutputInputReserve = 292;
inline constexpr int32_t kOutputInputUnit = 2048;
inline constexpr int16_t kOutputDefaultPan = -128;
// ADPCM frames of silence: 18 bytes per channel stand for 32 samples.
inline constexpr int32_t kSilenceFrameBytes = 18;
inline constexpr int32_t kSilenceFrameSamples = 32;

enum SoundOutputState : int8_t {
  kOutputIdle = 0,
  kOutputStarting = 1,
  kOutputPrepared = 2,
  kOutputPlaying = 3,
  kOutputDraining = 4,
  kOutputEnded = 5,
  kOutputFailed = 6,
};

struct SoundOutput {
  uint8_t inUse;                       // 0
  int8_t state;                        // 1: SoundOutputState
  uint8_t sourceKind;                  // 2: 3 once started on a caller's buffer
  uint8_t channelCount;                // 3
  be<uint32_t> decoder;                // 4: StreamDecoder
  be<uint32_t> fileReader;             // 8
  be<uint32_t> voice;                  // 12: the voice output
  be<uint32_t> inputRing;              // 16
  be<uint32_t> source;                 // 20
  be<uint32_t> channelRings[2];        // 24
  be<uint32_t> inputBase;              // 32
  be<int32_t> inputSize;               // 36
  be<int32_t> inputOverhang;           // 40
  be<uint32_t> workBase;               // 44
  be<int32_t> ringSamples;             // 48
  be<int32_t> ringSamplesWithOverhang; // 52
  be<int32_t> serviceRate;             // 56
  be<int16_t> volume;                  // 60
  be<int16_t> pan[2];                  // 62
  be<int16_t> reserved66;              // 66
  be<int32_t> samplesPerCall;          // 68
  be<int32_t> loopCount;               // 72
  be<int32_t> loopStartByte;           // 76
  be<int16_t> errorCode;               // 80
  uint8_t loopEnable;                  // 82
  uint8_t spareFlag;                   // 83
  uint8_t startGate;                   // 84
  uint8_t readyFlag;                   // 85
  uint8_t clockHeld;                   // 86
  uint8_t reserved87;                  // 87
  be<int32_t> timeOffset;              // 88
  be<int32_t> loopEndSector;           // 92
  be<int32_t> loopSampleMark;          // 96
  be<uint32_t> fileQueue;              // 100
  uint8_t skipZeroFill;                // 104
  uint8_t reserved105[3];              // 105
  be<int32_t> playTimeBase;            // 108
  be<uint32_t> playTimeStamp;          // 112
  be<int32_t> discardedSamples;        // 116
  uint8_t useHeaderLevels;             // 120
  uint8_t reserved121[3];              // 121
};
static_assert(offsetof(SoundOutput, voice) == 12);
static_assert(offsetof(SoundOutput, channelRings) == 24);
static_assert(offsetof(SoundOutput, volume) == 60);
static_assert(offsetof(SoundOutput, errorCode) == 80);
static_assert(offsetof(SoundOutput, fileQueue) == 100);
static_assert(offsetof(SoundOutput, useHeaderLevels) == 120);
static_assert(sizeof(SoundOutput) == 124);

using SoundOutputTable = SoundOutput[kSoundOutputCount];

struct SoundOutputModule {
  be<int32_t> DefaultServiceRate;       // 0
  be<int32_t> SoundOutputServicePhase;  // 4
  be<int32_t> FrameCounter;             // 8
  be<int32_t> nestCount;                // 12: RaiseSoundNestCount / LowerSoundNestCount
  be<int32_t> PanLevelsOff;             // 16: non-zero: every pan sent is 0
  be<int32_t> PlayClockMode;            // 20: 0 the voice's position, else smoothed
  be<int32_t> reserved24[2];            // 24
  SoundOutputTable outputs;             // 32
};
inline constexpr uint32_t kSoundOutputModuleAddress = kMovieSoundDataBlock + 0xC000;
static_assert(0xC000 + sizeof(SoundOutputModule) <= kOwnDataBlockSize);
inline GuestRef<SoundOutputModule> SoundOutputs() { return GuestRef<SoundOutputModule>(kSoundOutputModuleAddress); }
inline uint32_t SoundOutputAddress(uint32_t index) {
  return kSoundOutputModuleAddress + uint32_t(offsetof(SoundOutputModule, outputs)) +
         index * uint32_t(sizeof(SoundOutput));
}

// Clears the table (the library's start and its last stop).
void ClearSoundOutputTable();

// Record, creation, service.
uint32_t CreateSoundOutput(int32_t channels, uint32_t work, int32_t work_size);
uint32_t CreateSoundOutputLocked(int32_t channels, uint32_t work, int32_t work_size);
uint32_t CreateMonoSoundOutputLocked(uint32_t work, int32_t work_size);
void DestroySoundOutput(uint32_t output);
void DestroySoundOutputLocked(uint32_t output);
void DestroyAllSoundOutputs();
void RunSoundOutputService();
// Under the library lock: one service step of every sound output in use.
void RunSoundOutputServiceLocked();
// One output's step by its state (under the library lock), then its file
// reader's and file queue's failure check.
void RunSoundOutputStep(uint32_t output);
// Sends the stored pans again (the second only for a track of two channels).
void ApplyOutputPans(uint32_t output);
void SetDefaultServiceRate(int32_t rate);
void SetSoundOutputServiceRate(uint32_t output, int32_t rate);

// Playback control.
void StartSoundOutput(uint32_t output, uint32_t source);
void StartSoundOutputOnBuffer(uint32_t output, uint32_t buffer);
void StopSoundOutput(uint32_t output);
void StopSoundOutputLocked(uint32_t output);
void ResetSoundOutputPlayback(uint32_t output);
int32_t InsertSourceSilence(uint32_t output, int32_t channels, int32_t samples);
int32_t InsertSourceSilenceLocked(uint32_t output, int32_t channels, int32_t samples);
void SetSoundOutputHold(uint32_t output, int32_t flag);

// Play time. The clock mode 0 gives the voice's position (a movie's
// pictures follow the samples heard); other modes the smoothed play time in
// TimeUnitsPerSecond, resynchronised when it drifts past the thresholds.
inline constexpr int32_t kPlayClockModeValue = 0;
inline constexpr int32_t TimeUnitsPerSecond = 1000;
inline constexpr float kPlayTimeDeviationScale = 1.0f;
inline constexpr float kPlayTimeUpperThreshold = 0.05f;
inline constexpr float kPlayTimeLowerThreshold = -0.05f;
void GetSoundOutputPosition(uint32_t output, uint32_t samples_out, uint32_t rate_out);
void GetSoundOutputPlayTime(uint32_t output, uint32_t time_out, uint32_t units_out);
void GetSoundOutputPlayTimeLocked(uint32_t output, uint32_t time_out, uint32_t units_out);
// 0 (the voice takes nothing offered); with a held clock, one service pass
// and the play time base set to the raw position. A null output: reported.
int32_t OfferSoundOutputSamples(uint32_t output, int32_t count);

// Volume and pan (levels and pans of the track's info chunk added when
// the output uses them). GetSoundOutputPan refuses a channel the output
// lacks (0, reported).
void SetSoundOutputVolume(uint32_t output, int32_t volume);
int32_t GetSoundOutputVolume(uint32_t output);
void SetSoundOutputPan(uint32_t output, int32_t channel, int32_t pan);
int32_t GetSoundOutputPan(uint32_t output, int32_t channel);

// Accessors and probes.
int32_t GetSoundOutputTotalSamples(uint32_t output);
int32_t GetSoundOutputSampleRate(uint32_t output);
int32_t GetSoundOutputChannelCount(uint32_t output);
int32_t GetSoundOutputError(uint32_t output);
void NotifySoundOutputCodec(uint32_t output);
void SetSoundOutputTimeOffset(uint32_t output, int32_t offset);
void SetSoundOutputSkipZeroFill(uint32_t output, int32_t flag);
void SetSoundOutputSpareFlag(uint32_t output, int32_t value);
int32_t GetSoundHeaderLength(uint32_t data, int32_t size, uint32_t length_out);
int32_t IsSoundDataStartChunk(uint32_t data, int32_t size, uint32_t size_out);
void RaiseSoundNestCount();
void LowerSoundNestCount();

// The stream decoder's limit callbacks (the output as argument): at the loop
// start the decoding state is kept and one loop length armed; at the loop end
// the bytes after it are dropped and the state restored; at a track's end a
// following track of the source is started. The reader's end callback sends
// it back to the loop start's sector.
void OnLoopStartReached(uint32_t output);
void OnLoopEndReached(uint32_t output);
void OnTrackEndReached(uint32_t output);
void OnReaderEndSector(uint32_t output);
void RegisterSoundOutputRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
