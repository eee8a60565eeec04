// The stream decoder: it joins an input stream buffer holding an encoded sound
// stream (header, then data), a sound decoder, and one output ring per
// channel. Each step either finds and parses the stream's header or hands
// the next stretch of input to the decoder, gives the decoder room in the
// output rings and settles what a delivered block used and produced; the
// stream ends at its total, at an ADPCM end chunk, or where the input runs
// dry for the kinds that end there. 32 records in one table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/movie_sound/sound_messages.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr uint32_t kStreamDecoderCount = 32;
inline constexpr int32_t kStreamHeaderCopyBytes = 64;
// The most input one header search looks at, and the most output bytes one
// decode call takes per channel.
inline constexpr int32_t kStreamHeaderSearchBytes = 51200;
inline constexpr int32_t kStreamOutputRegionBytes = 16384;

enum StreamDecoderState : int8_t {
  kStreamStopped = 0,
  kStreamSeekingHeader = 1,
  kStreamDecoding = 2,
  kStreamFinished = 3,
  kStreamFailed = 4,
};

struct StreamDecoder {
  uint8_t inUse;                        // 0
  int8_t state;                         // 1: StreamDecoderState
  int8_t channelCount;                  // 2
  uint8_t endOnEmptyInput;              // 3
  be<uint32_t> decoder;                 // 4: its SoundDecoder
  be<uint32_t> input;                   // 8
  be<uint32_t> outputs[2];              // 12
  DataSpan inputRegion;                 // 20
  DataSpan outputRegions[2];            // 28
  be<int32_t> samplesDelivered;         // 44
  be<int32_t> bytesConsumed;            // 48
  be<int32_t> samplesDecoded;           // 52
  be<int32_t> callLimit;                // 56
  be<int32_t> sampleLimit;              // 60: -1 none
  be<int32_t> samplesSinceLimit;        // 64
  be<int32_t> bytesSinceLimit;          // 68
  be<uint32_t> limitCallback;           // 72: routine (argument)
  be<uint32_t> limitArgument;           // 76
  uint8_t headerCopy[kStreamHeaderCopyBytes];  // 80
  be<int32_t> headerSize;               // 144
  be<int32_t> skipZeroFill;             // 148
};
static_assert(offsetof(StreamDecoder, decoder) == 4);
static_assert(offsetof(StreamDecoder, inputRegion) == 20);
static_assert(offsetof(StreamDecoder, samplesDelivered) == 44);
static_assert(offsetof(StreamDecoder, headerCopy) == 80);
static_assert(sizeof(StreamDecoder) == 152);

struct StreamDecoderPool {
  be<int32_t> startCount;  // 0
  be<uint32_t> reserved[3];
  StreamDecoder records[kStreamDecoderCount];  // 16
};
inline constexpr uint32_t kStreamDecoderPoolAddress = kMovieSoundTablesBlock + 0xB000;
static_assert(0xB000 + sizeof(StreamDecoderPool) <= kOwnDataBlockSize);
inline GuestRef<StreamDecoderPool> StreamDecoders() { return GuestRef<StreamDecoderPool>(kStreamDecoderPoolAddress); }

// Pool and record life.
void InitStreamDecoders();
void FinalizeStreamDecoders();
// The first free record over `channels` output rings (laid out one after
// another, each followed by its overhang); 0 when none is free or no sound
// decoder is.
uint32_t CreateStreamDecoder(uint32_t input, int32_t channels, uint32_t outputs);
void DestroyStreamDecoder(uint32_t record);
void StartStreamDecoder(uint32_t record);
void StopStreamDecoder(uint32_t record);
int32_t GetStreamDecoderState(uint32_t record);
void SetStreamDecoderInput(uint32_t record, uint32_t input);
void SetStreamDecoderCallLimit(uint32_t record, int32_t samples);
void NotifyStreamDecoderCodec(uint32_t record);

// Steps.
void StepAllStreamDecoders();
void StepStreamDecoder(uint32_t record);
void ReadStreamHeader(uint32_t record);
void RunStreamDecodeStep(uint32_t record);
void FeedStreamDecoder(uint32_t record);
// The decoder's request callback: the write position (samples from the first
// ring's base), the free room and the frames left.
uint32_t ProvideDecoderOutput(uint32_t record, uint32_t write_position, uint32_t free_space, uint32_t frames_left);
void CompleteStreamDecodeCall(uint32_t record);

// Setters and getters.
int32_t GetStreamDecoderSamplesDelivered(uint32_t record);
void SetStreamDecoderSamplesDecoded(uint32_t record, int32_t value);
void SetStreamDecoderSkipZeroFill(uint32_t record, int32_t flag);
// 1: the decoder finishes as soon as its input is empty (no more comes).
void SetStreamDecoderEndOnEmptyInput(uint32_t record, int32_t flag);
void SetStreamDecoderLimitCallback(uint32_t record, uint32_t function, uint32_t argument);
void SetStreamDecoderSampleLimit(uint32_t record, int32_t samples);
void SetStreamDecoderSamplesSinceLimit(uint32_t record, int32_t samples);
void SetStreamDecoderBytesSinceLimit(uint32_t record, int32_t bytes);
uint32_t GetStreamDecoderHeaderCopy(uint32_t record);
int32_t GetStreamDecoderCodecKind(uint32_t record);
uint32_t GetStreamDecoderSampleRate(uint32_t record);
int32_t GetStreamDecoderChannelCount(uint32_t record);
int32_t GetStreamDecoderSampleBits(uint32_t record);
int32_t GetStreamDecoderBlockSamples(uint32_t record);
int32_t GetStreamDecoderTotalSamples(uint32_t record);
int32_t GetStreamDecoderLoopFlag(uint32_t record);
int32_t GetStreamDecoderLoopStart(uint32_t record);
int32_t GetStreamDecoderLoopStartByte(uint32_t record);
int32_t GetStreamDecoderLoopEnd(uint32_t record);
int32_t GetStreamDecoderLoopEndByte(uint32_t record);
uint32_t GetStreamDecoderInfoValue(uint32_t record);
uint32_t GetStreamDecoderInfoPair(uint32_t record, int32_t index);
void SaveStreamDecoderProgress(uint32_t record);
void RestoreStreamDecoderProgress(uint32_t record);

// The state byte (the second byte) of any of the player's records that have
// one (sound outputs, file readers, stream decoders), 0 to 255, under the
// library lock. For no record: a report and 255; the unchecked one reads
// whatever record it is given.
uint32_t GetStateByte(uint32_t record);
uint32_t GetStateByteUnchecked(uint32_t record);

void RegisterStreamDecoderRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
