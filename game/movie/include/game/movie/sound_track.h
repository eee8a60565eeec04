// The stream object's own sound track (stage 3 of a stream handle): it binds
// the handle's compressed audio track to a reader ring and a sound output
// (sound_track_outputs.h). Its step moves the track's bytes into the reader
// through the current writer; the start-up writers skip leading silence,
// find the first frame and line the first sound sample up with the first
// picture (padding a late sound with silence, skipping the frames of an
// early one); the output is held until the stream plays. Its clock (the
// output's play position) becomes the stream's playback clock. The sound
// interface table (stage 7's object) forwards volume and pan to the output.
// The routines of the operation tables of stages 3, 7 and 8 that are not on
// the data path live here too: the mirrors of the track states into the
// stage records, the forwarders to stage 3 and the extra track's sinks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/movie_stream/stream_handle.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr int32_t kSoundTrackStage = 3;
inline constexpr int32_t kSoundInterfaceStage = 7;
inline constexpr int32_t kExtraTrackStage = 8;

// The stream slots the sound track reads.
inline constexpr int32_t kSoundSlotVideoOn = 5;
inline constexpr int32_t kSoundSlotOwnTrack = 6;
inline constexpr int32_t kSoundSlotClockSource = 15;
inline constexpr int32_t kSoundSlotReportErrors = 26;
inline constexpr int32_t kSoundSlotRateOption = 27;
inline constexpr int32_t kSoundClockSourceIndex = 2;

// Error codes recorded on the stream object.
inline constexpr int32_t kErrorSoundNoOutput = int32_t(0xFF000C04);
inline constexpr int32_t kErrorSoundNoReader = int32_t(0xFF000C05);
inline constexpr int32_t kErrorSoundConfig = int32_t(0xFF000C06);
inline constexpr int32_t kErrorSoundOutput = int32_t(0xFF000C07);
inline constexpr int32_t kErrorSoundOutputMinus1 = int32_t(0xFF000C08);
inline constexpr int32_t kErrorSoundOutputMinus2 = int32_t(0xFF000C09);
inline constexpr int32_t kErrorTrackSinkStream = int32_t(0xFF000191);
inline constexpr int32_t kErrorNoExtraTrack = int32_t(0xFF000602);
inline constexpr int32_t kErrorRejected0601 = int32_t(0xFF000601);
inline constexpr int32_t kErrorRejected0701 = int32_t(0xFF000701);
inline constexpr int32_t kErrorRejected0A01 = int32_t(0xFF000A01);
inline constexpr int32_t kErrorRejected0C03 = int32_t(0xFF000C03);

// Compressed sound: frames of 18 bytes per channel, 32 samples each.
inline constexpr int32_t kSoundFrameBytes = 18;
inline constexpr int32_t kSoundFrameSamples = 32;
// One write moves at most this many bytes into the reader.
inline constexpr int32_t kSoundWriteLimit = 102400;
// The start-up writers' bound: past this stream time (hundredths of a
// second) they no longer skip leading data.
inline constexpr int32_t kSoundStartWindow = 107;
// FindFirstFrame waits for this many bytes.
inline constexpr int32_t kSoundFindBytes = 288;

struct SoundTrackConfig {
  be<int32_t> readerBufferSize;   // 0
  be<int32_t> readerHeaderBytes;  // 4
  be<uint32_t> readerBuffer;      // 8
  be<int32_t> outputParamA;       // 12: channels
  be<int32_t> outputParamB;       // 16
  be<int32_t> outputParamC;       // 20: the output's work size
  be<uint32_t> outputBuffer;      // 24
};
static_assert(sizeof(SoundTrackConfig) == 28);

struct SoundTrackRecord {
  be<uint32_t> output;           // 0
  be<uint32_t> reader;           // 4
  SoundTrackConfig config;       // 8
  be<int32_t> clockTime;         // 36
  be<int32_t> clockBase;         // 40
  be<int32_t> outputFlagHeld;    // 44
  be<int32_t> sampleShortfall;   // 48
  be<int32_t> started;           // 52
  be<int32_t> samplesAdjusted;   // 56
  be<uint32_t> writer;           // 60
  be<int32_t> infoFilled;        // 64
  be<int32_t> lastRateOption;    // 68
  be<int32_t> bytesWritten;      // 72
  be<int32_t> spare;             // 76
  // The format of the stream header met in the data (0 = not yet).
  be<int32_t> formatChannels;    // 80
  be<int32_t> formatRate;        // 84
};
static_assert(offsetof(SoundTrackRecord, clockTime) == 36);
static_assert(offsetof(SoundTrackRecord, writer) == 60);
static_assert(sizeof(SoundTrackRecord) == 88);

struct SoundInterfaceTable {
  be<uint32_t> words[6];  // word 0 the output's word 3, words 1-5 routines
};

struct TrackSinkEntry {
  be<uint32_t> sink;
  be<int32_t> flags;
  be<uint32_t> zero[2];
};
static_assert(sizeof(TrackSinkEntry) == 16);

struct ExtraTrackSinks {
  be<uint32_t> word0;
  TrackSinkEntry entries[3];
};
static_assert(sizeof(ExtraTrackSinks) == 52);

// The stream layer's sound-decoding state: word 1 the output flag, word 3
// cleared when the output stops or ends; the set-up slots and the
// (samples, rate) hand-over of mode 2.
struct SoundDecodingState {
  be<int32_t> words[4];
  be<int32_t> setupSlots[7];   // slots 61-66 and 72
  be<int64_t> offeredSamples;  // 44
  be<int64_t> offeredRate;     // 52
};
static_assert(sizeof(SoundDecodingState) == 60);

// The sound track's area in the handle's stage work, after the video words.
struct SoundTrackArea {
  SoundTrackRecord record;          // 0
  SoundInterfaceTable interface;    // 88
  ExtraTrackSinks extraSinks;       // 112
  SoundDecodingState decoding;      // 164
  be<int32_t> reserved;             // 224
  be<int64_t> soundBytes;           // 228: compressed bytes taken by the start-up writers
};
static_assert(sizeof(SoundTrackArea) == 236);
inline constexpr uint32_t kSoundTrackAreaOffset = 0x1300;
static_assert(kSoundTrackAreaOffset + sizeof(SoundTrackArea) <= sizeof(StreamHandle::stageWork));

SoundTrackArea& SoundTrackAreaOf(uint32_t stream);
uint32_t SoundTrackRecordAddress(uint32_t stream);

// Library-wide words (the kept output, the count of attached sound tracks,
// the output-reuse switch).
int32_t GetLibraryOutputWord();
void SetLibraryOutputWord(int32_t value);
uint32_t KeptSoundOutput();
int32_t AttachedSoundTrackCount();

// Module entries.
int32_t SoundTrackModuleInit();
int32_t SoundTrackModuleFinalize(int32_t value);

// Stream-record operations of stage 3.
int32_t AttachSoundTrack(uint32_t stream);
int32_t ConfigureSoundTrack(uint32_t stream, uint32_t record);
uint32_t OpenSoundOutput(uint32_t config);
int32_t CloseSoundOutput(uint32_t stream);
int32_t SoundTrackStep(uint32_t stream);
int32_t SoundTrackStepEntry(uint32_t stream, uint32_t a, uint32_t b, uint32_t c);
int32_t StartSoundTrack(uint32_t stream);
int32_t SetSoundTrackMode(uint32_t stream, int32_t mode);
// The stream's current video time (its clock's last reading) in samples at
// `rate`; 0 before the first reading.
int32_t VideoTimeToSamples(uint32_t stream, int32_t rate);
int32_t SoundClock(uint32_t stream, uint32_t time_out, uint32_t base_out);
int32_t ClearSoundOutputFlag(uint32_t stream);
// The stream stops playing: the output is held again.
int32_t HoldSoundTrack(uint32_t stream);
void SetSoundOutputFlag(uint32_t stream, int32_t on);
void RequestSoundOutputFlag(uint32_t stream, int32_t on);

// The step's parts.
int32_t FeedSoundTrack(uint32_t stream);
void CompleteSoundOutputTrack(uint32_t stream);
void CheckSoundOutputStatus(uint32_t stream, int32_t fed);
void FillSoundInfo(uint32_t stream);
void ApplySoundOption27(uint32_t stream);
// Once every picture handed out has been given back (the stream's frames-out
// and frames-back counters equal), the sound's length (the output's total
// samples and its rate, both known) is handed to the stream layer's
// sound-decoding state, where mode 2's hand-over goes too.
void SoundOutputDrainCheck(uint32_t stream);

// Writers: (stream, data, length, consumed out) -> 0.
int32_t WriteSoundData(uint32_t stream, uint32_t data, int32_t length, uint32_t consumed_out);
int32_t SkipLeadingFrames(uint32_t stream, uint32_t data, int32_t length, uint32_t consumed_out);
int32_t FindFirstFrame(uint32_t stream, uint32_t data, int32_t length, uint32_t consumed_out);
int32_t AlignSoundStart(uint32_t stream, uint32_t data, int32_t length, uint32_t consumed_out);
// The offset of the last whole stream header at a multiple of 18 bytes, or
// -1; FindHeaderFrame: the first one, or -1.
int32_t FindLastFrameHeader(uint32_t data, int32_t length);
int32_t FindHeaderFrame(uint32_t data, int32_t length);
// The format of the stream header met in the data: 1 with it, 0 when none.
int32_t GetSoundFormat(uint32_t stream, int32_t& channels, int32_t& rate);
int32_t GetStreamTimeHundredths(uint32_t stream);

// Sound interface forwarders (the stream object first, replaced by the
// output).
void SoundSetPan(uint32_t stream, int32_t channel, int32_t pan);
int32_t SoundOutputOp2(uint32_t stream, int32_t channel);
void SoundSetVolume(uint32_t stream, int32_t volume);
int32_t SoundOutputOp4(uint32_t stream);
void SoundSetLevelNoEffect(uint32_t stream, int32_t value);

// Stage 7 and 8 operations and the extra track's sinks.
int32_t SetUpExtraTrackRecord(uint32_t stream, uint32_t a, uint32_t b, uint32_t c);
void InitTrackSinks(uint32_t stream, uint32_t sinks, int32_t track);
void WriteSinkEntry(uint32_t entry, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
void ClearSinkEntry(uint32_t entry);
int32_t AlwaysTrue(uint32_t stream);
void MirrorComplete7(uint32_t stream);
void MirrorEnded7(uint32_t stream);
int32_t MirrorRecord7(uint32_t stream);
int32_t MirrorRecord7IfAudio(uint32_t stream, uint32_t a, uint32_t b, uint32_t c);
void MirrorEnded8(uint32_t stream);
void MirrorComplete8(uint32_t stream);
int32_t MirrorRecord8(uint32_t stream, uint32_t a, uint32_t b, uint32_t c);
int32_t SoundRecordOp6(uint32_t stream, uint32_t a, uint32_t b, uint32_t c);
int32_t SoundRecordOp7(uint32_t stream, uint32_t a, uint32_t b, uint32_t c);
int32_t SoundRecordOp8(uint32_t stream, uint32_t value, uint32_t b, uint32_t c);
int32_t SoundRecordOpen(uint32_t stream, uint32_t a, uint32_t b, uint32_t c);
int32_t PointSoundInterface(uint32_t stream, uint32_t a, uint32_t b, uint32_t c);
int32_t SoundClockEndTest(uint32_t stream);
int32_t EmptyRecordOp(uint32_t stream, uint32_t a, uint32_t b, uint32_t c);
int32_t RejectOperation0601(uint32_t stream);
int32_t RejectOperation0701(uint32_t stream);
int32_t RejectOperation0A01(uint32_t stream);
int32_t RejectOperation0C03(uint32_t stream);

// The tables of stages 3, 7 and 8 (written with the other stage tables).
void WriteSoundStageTables(uint32_t sound_table, uint32_t interface_table, uint32_t extra_table);
// The library's reference frame of SkipLeadingFrames: 18 zero bytes.
inline constexpr uint32_t kSoundReferenceFrameBytes = 18;
void RegisterSoundTrackRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
