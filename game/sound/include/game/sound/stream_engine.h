// The stream engine: up to eight stream channels that play long sounds from
// stream files or caller buffers. The operations here check the channel,
// set fields and post a request word under the engine lock; the worker
// passes answer the requests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr int32_t kSndBadStreamChannel = int32_t(0x80000007u);
inline constexpr int32_t kStreamTooManyChannels = int32_t(0x80000000u);
inline constexpr int32_t kStreamNotReady = int32_t(0x80000008u);
inline constexpr int32_t kStreamNameTooLong = int32_t(0x80000009u);
inline constexpr uint32_t kStreamOpenFailed = 0x8000000Au;
inline constexpr int32_t kStreamBadSlotSize = int32_t(0x8000000Bu);

inline constexpr int32_t kStreamChannelRecords = 8;
inline constexpr uint32_t kStreamFileNameSize = 80;
inline constexpr uint32_t kStreamHeaderSize = 2048;

// Channel phases (the comment gives each phase's own name).
enum StreamPhase : int32_t {
  kStreamIdle = 0,            // Idle
  kStreamStartRequested = 1,  // StartRequested: a play accepted on an idle channel
  kStreamOpening = 2,         // Opening: the control thread opens the file
  kStreamPrimed = 3,          // Primed: voice created and primed, not started
  kStreamPlaying = 4,         // Playing
  kStreamPaused = 5,          // Paused
  kStreamEnding = 6,          // Ending: teardown, then StartRequested or Idle
  kStreamSampleStream = 7,    // SampleStream: the channel plays caller buffers
};

// Requests posted into a channel's request word.
enum StreamRequest : int32_t {
  kNoRequest = 0,      // NoRequest
  kPlayRequest = 1,    // PlayRequest
  kGoRequest = 2,      // GoRequest: start a primed stream that waits
  kResumeRequest = 3,  // ResumeRequest
  kPauseRequest = 4,   // PauseRequest
  kStopRequest = 5,    // StopRequest
};

// The parameter chunk of a stream file, as copied into the channel.
struct StreamParamChunk {
  be<float> streamLevel;  // added to the group level
  be<float> param4;
  be<uint16_t> soundGroup;
  be<uint16_t> param10;
  be<float> param12;
  be<uint32_t> param16;
  be<uint16_t> noLoop;        // 1 switches looping off
  be<uint16_t> directStereo;  // the direct-stereo flag of the voice
  be<float> param24;
  be<float> param28;
  be<uint32_t> param32;
  be<uint32_t> param36;
};
static_assert(sizeof(StreamParamChunk) == 40);

// The XMA wave format of the channel's current XMA stream (one stream entry).
struct StreamXmaFormat {
  be<uint16_t> formatTag;
  be<uint16_t> bitsPerSample;
  be<uint16_t> encodeOptions;
  be<uint16_t> largestSkip;
  be<uint16_t> streamCount;
  uint8_t loopCount;
  uint8_t version;
  be<uint32_t> bytesPerSecond;
  be<uint32_t> sampleRate;
  be<uint32_t> loopStart;
  be<uint32_t> loopEnd;
  uint8_t subframeData;
  uint8_t channelCount;
  be<uint16_t> channelMask;
};
static_assert(sizeof(StreamXmaFormat) == 32);

struct StreamChannel {
  be<uint32_t> statusWords[14];  // word 3: configuration; word 11: voicePosition
  be<uint32_t> channelCount;
  be<uint32_t> sampleRate;
  be<int32_t> loopStart;
  StreamParamChunk streamParams;
  be<float> startupLevelA;  // the start-up member: floor level, floor level, 0
  be<float> startupLevelB;
  be<uint32_t> startupWord;
  char fileName[kStreamFileNameSize];
  be<int32_t> phase;
  be<int32_t> request;
  be<uint32_t> file;
  be<uint32_t> lastError;
  be<int32_t> waitForGo;
  be<int32_t> channelIndex;
  be<uint32_t> slotSize;
  be<uint32_t> bufferSize;
  be<int32_t> filterWidth;
  be<int32_t> submitPosition;
  be<uint32_t> submitSlot;
  be<uint32_t> readPosition;
  be<uint32_t> writeSlot;
  be<uint32_t> filterHistory;
  be<uint32_t> dataSize;
  be<float> speakerLevels[6];
  be<float> level;
  be<float> panAzimuth;
  be<int32_t> pitch;
  be<int32_t> formatKind;
  be<uint32_t> levelMode;
  be<uint32_t> rampCounter;
  be<uint32_t> primeCount;
  be<uint32_t> slotCount;
  be<int32_t> refillCount;
  be<uint32_t> voice;
  StreamXmaFormat xmaFormat;
  be<int32_t> closeFileOnStop;
  be<uint32_t> startOffset;
  be<uint32_t> buffer;
  uint8_t reserved[24];
};
static_assert(sizeof(StreamChannel) == 392);
static_assert(offsetof(StreamChannel, channelCount) == 56);
static_assert(offsetof(StreamChannel, streamParams) == 68);
static_assert(offsetof(StreamChannel, fileName) == 120);
static_assert(offsetof(StreamChannel, phase) == 200);
static_assert(offsetof(StreamChannel, dataSize) == 256);
static_assert(offsetof(StreamChannel, voice) == 320);
static_assert(offsetof(StreamChannel, xmaFormat) == 324);
static_assert(offsetof(StreamChannel, buffer) == 364);

// The eight channel records, StreamEngineRecords (the stream engine's static
// storage, in the sound data block after the fallback speaker environment).
inline constexpr uint32_t kStreamEngineRecords = OwnDataBlock(60) + 0x7000;
inline constexpr uint32_t kStreamChannelStride = sizeof(StreamChannel);
inline constexpr uint32_t StreamChannelAddress(int32_t channel) {
  return kStreamEngineRecords + kStreamChannelStride * uint32_t(channel);
}
// The eight packet events (auto-reset kernel events), by channel index.
inline constexpr uint32_t kStreamPacketEvents = OwnDataBlock(60) + 0x7D00;
StreamChannel& StreamChannelRecord(int32_t channel);
// The number of channels in use (0 to 8).
int32_t StreamChannelCount();

// Program start: the start-up member of one record (floor level twice, 0).
void InitStreamEngineGlobals(uint32_t record);
// The static initialiser of the eight records (position 193 of the
// initialiser table): each record's start-up member, records 0 to 7, then
// the exit routine (nothing to undo) is registered.
inline constexpr int kStreamEngineRecordsPosition = 193;
void StreamEngineRecordsInitialiser();
void StreamEngineRecordsExitRoutine();
// Two one-byte objects of the sound system at consecutive addresses (a data
// area of our own): each built by NoOp (an empty constructor), each with an
// empty exit routine.
uint32_t SoundByteObject(int index);
void SoundByteObjectAInitialiser();
void SoundByteObjectBInitialiser();
void SoundByteObjectExitRoutine();
inline constexpr int kSoundByteObjectPositions[] = {194, 195};
void RegisterStreamEngineRoutines(rex::FunctionTableBuilder& builder);

int32_t InitStreamEngine(int32_t count);
int32_t SetupStreamChannel(int32_t channel, uint32_t buffer_size, uint32_t slot_size, int32_t configuration,
                           int32_t format_kind, int32_t prime_count);
int32_t AllocateStreamBuffers();
int32_t StreamPlay(int32_t channel, uint32_t file_name, uint32_t start_offset);
int32_t StreamPlayAndWait(int32_t channel, uint32_t file_name, uint32_t start_offset);
int32_t StreamGo(int32_t channel);
int32_t StreamStop(int32_t channel);
int32_t StreamStopAndClose(int32_t channel);
int32_t SetStreamPause(int32_t channel, int32_t pause);
int32_t SetStreamVolume(int32_t channel, float level);
int32_t SetStreamFilterWidth(int32_t channel, int32_t width);
int32_t SetStreamLevelMode(int32_t channel, uint32_t mode);
int32_t SetStreamSpeakerLevels(int32_t channel, uint32_t levels, float pitch_ratio);
// Fills the 14-word status record; the channel's phase, or a failure.
int32_t GetStreamStatus(int32_t channel, uint32_t record);
int32_t GetStreamPosition(int32_t channel, int32_t byte_count);
int32_t OpenSampleStream(int32_t channel, uint32_t samples, int32_t byte_count, int32_t channel_count,
                         int32_t sample_rate);
int32_t SubmitSampleStreamBuffer(int32_t channel, uint32_t samples, int32_t byte_count);
int32_t CloseSampleStream(int32_t channel);
int32_t SetSampleStreamParams(int32_t channel, float level);
int32_t GetStreamOffset(uint32_t receiver, uint32_t directory_block, int32_t entry);

// The moving-average filter over one ring slot of 16-bit big-endian samples
// from the sign-extended copies in `filterHistory`: a positive width
// smooths, a negative one keeps the difference from the average; widths are
// limited to 30. Mode 0 leaves the slot's last channelCount x width samples
// alone, mode 1 filters all of them (the history then holds that many
// samples of the following slot).
void FilterStreamSlot(int32_t channel, uint32_t slot, int32_t mode);

// Creates the packet event of each of the eight records and gives every
// record its index and no voice.
void CreateStreamChannelEvents();
// The audio library's completion routine for a stream voice's packet: the
// record holds the channel record (word 0) and the packet's completion value
// (word 1: its byte count, 0 for a stream's final packet).
void StreamPacketCompleted(uint32_t completion_record);

// Creates the channel's library voice (16-bit PCM or XMA by the channel's
// kind) routed through the direct-stereo map (a stereo stream with the
// direct-stereo flag, at its creation level) or the silent map. A channel
// that has a voice keeps it (result 0); a negative status is the library's.
int32_t CreateStreamVoice(int32_t channel, uint32_t channel_count, uint32_t sample_rate);

// The channel's level update: speaker levels (caller-given, limited to the
// full level; or computed) faded in over five updates after a play or
// resume, then the pitch; a direct-stereo stream gets one overall level.
int32_t UpdateStreamLevels(int32_t channel);
// The six speaker levels from the channel's level, stream and group levels
// and its pan azimuth.
void ComputeStreamSpeakerLevels(int32_t channel);

// The submit thread's work for a packet event of the channel: the next
// packets from the ring (each filtered first for a PCM channel with a filter
// width), the last final when the data ends without a loop, until the
// voice holds the primed number of packets (primeCount - 1) or no filled
// slot is left; nothing unless the channel is primed, playing or paused and
// its final packet is not queued.
void StreamSubmitStep(int32_t channel);
// The channel's ring slots that hold their data and wait for their packet:
// set by the opening's reads, raised by each refill, lowered by each
// submitted packet (used under the channel's ring lock; tests that drive
// the steps on a record of their own set it).
uint32_t& StreamReadySlots(int32_t channel);

// Submits `count` bytes of the ring slot at `offset` to the channel's voice
// (final mark -1: the stream's last packet, completion value 0). A negative
// channel or count, or no voice, submits nothing; the result is 0 or the
// library's status.
int32_t SubmitStreamPacket(int32_t channel, int32_t count, uint32_t offset, int32_t final_mark);

// The worker threads. Each body loops one pass of its own until the stop
// flag is set: the control pass every 5 ms, the refill pass every 8 ms, the
// submit step for each packet event (its wait ends at least every
// kStreamWaitSliceMs to look at the flag).
uint32_t StreamControlThread(uint32_t);
uint32_t StreamSubmitThread(uint32_t);
uint32_t StreamRefillThread(uint32_t);
inline constexpr uint32_t kStreamControlPeriodMs = 5;
inline constexpr uint32_t kStreamRefillPeriodMs = 8;
inline constexpr uint32_t kStreamWaitSliceMs = 20;
// One pass of the control thread over the configured channels: each
// channel's phase machine (opening, priming, start, pause, resume, end).
void StreamControlPass();
// One pass of the refill thread: the ring slots that completed packets
// freed are read anew from the stream file, wrapping to the loop start.
void StreamRefillPass();
// Sets the stop flag and waits for the three worker threads to end (at the
// program's exit and before the audio library stops). Nothing when they do
// not run.
void StopStreamEngine();
bool StreamWorkersRunning();

// Sample streams: a channel that plays buffers the caller supplies.
// Opens the channel's voice with the first buffer (a stream on the channel
// is stopped first and its end waited for); the voice's start status, or
// kStreamTooManyChannels (0x80000000) when there is no voice.
int32_t OpenSampleStreamVoice(int32_t channel, uint32_t samples, int32_t byte_count, int32_t channel_count,
                              int32_t sample_rate);
// Destroys the channel's voice (when it has one); the channel becomes idle.
void ReleaseSampleStreamVoice(int32_t channel);
// The channel's level with a fixed stream level, group and no fade.
int32_t ApplySampleStreamParams(int32_t channel, float level);
inline constexpr int32_t kSampleStreamQueueLimit = 4800;
inline constexpr uint16_t kSampleStreamGroup = 7;
inline constexpr uint32_t kSampleStreamRamp = 100;
inline constexpr uint32_t kSampleStreamWaitMs = 3;

// Position units per second of PCM data (GetStreamPosition).
inline constexpr double kStreamPositionScale = 1000.0;

// The walk of a stream file's StreamHeader, the 2048 bytes at `header`, into the channel's
// fields: 1 when both tags match and a data chunk lies wholly inside the
// header, else 0 ("no data chunk"). `header_bytes` is what the header read
// delivered; a short read walks nothing.
int32_t WalkStreamHeader(int32_t channel, uint32_t header, uint32_t header_bytes);

}  // namespace game
