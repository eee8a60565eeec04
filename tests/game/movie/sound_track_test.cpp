// The stream object's own sound track: a stream handle built by the stream
// layer with the library's stage tables (the sound track and the sound
// interface among them), the console audio on its manual clock and
// recording voices that keep what each voice played (800 samples a pass).
// The compressed sound is written into the audio track as the
// demultiplexer's writer does.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "adpcm_coding.h"
#include "adpcm_stream.h"
#include "game/media_platform/sound_voices.h"
#include "game/media_platform/voice_outputs.h"
#include "game/movie/movie_control.h"
#include "game/movie/movie_demux.h"
#include "game/movie/sound_track.h"
#include "game/movie/video_timing.h"
#include "game/movie_sound/sound_outputs.h"
#include "game/movie_sound/sound_track_outputs.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_stream/attached_info.h"
#include "game/movie_stream/frame_pool.h"
#include "game/movie_stream/stream_errors.h"
#include "game/movie_stream/stream_options.h"
#include "game/movie_stream/stream_stages.h"
#include "game/movie_stream/stream_tracks.h"
#include "game/movie_stream/time_stamp_ring.h"
#include "game/support/stack_frame.h"
#include "recording_voices.h"
#include "sound_decoder_setup.h"
#include "stream_test.h"

namespace {

using namespace game;
using streamtest::kStream;
using streamtest::kTrackArea;
using Samples = std::vector<int16_t>;

constexpr uint32_t kSoundA = 0x40600000;  // the reader's ring
constexpr uint32_t kSoundB = 0x40610000;  // the output's channel rings
constexpr uint32_t kBigReader = 0x40700000;
constexpr int32_t kBigReaderBytes = 0x40000;
constexpr uint32_t kData = 0x40800000;  // compressed sound on its way into the track
constexpr uint32_t kInfo = 0x40900000;  // an attached playback information record
constexpr uint32_t kPairs = 0x40910000;
constexpr uint32_t kSoundTrackCreate = 0x40930000;  // the stream's create words
constexpr uint32_t kStageList = 0x40931000;
constexpr uint32_t kVoiceSpan = 0x40920000;
constexpr uint32_t kStampRing = 0x40932000;  // the video track's time-stamp ring
constexpr int32_t kAudioTrack = 2;
constexpr int32_t kAudioOutputTrack = 4;

struct Sound {
  std::string bytes;      // header, frames, end chunk
  std::vector<Samples> samples;  // the reference decoder's, cut at the total
  int headerBytes = 0;
};

class SoundTrack_ : public streamtest::StreamLayer {
 protected:
  void SetUp() override {
    StreamLayer::SetUp();
    Claim(kMovieSoundTablesBlock, kOwnDataBlockSize);
    Claim(kSoundA, 0x20000);
    Claim(kBigReader, kBigReaderBytes + 0x1000);
    Claim(kData, 0x80000);
    Claim(kInfo, sizeof(AttachedPlaybackInfo));
    Claim(kPairs, 0x100);
    Claim(kSoundTrackCreate, 0x100);
    Claim(kStageList, 0x40);
    Claim(kVoiceSpan, 0x100);
    Claim(kStampRing, 0x400);
    vk8test::SetUpSoundDecoderImageData([this](uint32_t a, std::size_t n) { Claim(a, uint32_t(n)); });
    WriteMovieStageTables();
    audio_.emplace();
    ASSERT_TRUE(audio_->started());
    StartLibrary();
    Configure(20480, 2048, kSoundA, 33216, kSoundB);
  }
  void TearDown() override {
    Close();
    MovieLibFinalize();
    audio_.reset();
    StreamLayer::TearDown();
  }

  static void Configure(int32_t reader_size, int32_t overhang, uint32_t a, int32_t output_size, uint32_t b) {
    MovieSoundConfig& c = *SoundConfig();
    const int32_t words[7] = {reader_size, overhang, int32_t(a), 2, 0, output_size, int32_t(b)};
    for (uint32_t i = 0; i < 7; ++i) c.words[i] = words[i];
  }

  // The stream built with the library's stages but the video's: source,
  // demultiplexer, the sound track and the sound interface (and the extra
  // track when asked).
  uint32_t Build(bool own_sound = true, bool extra_track = false) {
    for (uint32_t k = 0; k < kStageCount; ++k) {
      const bool kept = k == 0 || k == 1 || k == uint32_t(kSoundTrackStage) || k == uint32_t(kSoundInterfaceStage) ||
                        (extra_track && k == uint32_t(kExtraTrackStage));
      Store<uint32_t>(kStageList + 4 * k, kept ? Load<uint32_t>(kMovieStageHandlerList + 4 * k) : 0);
    }
    std::memset(rex::GuestToHost(kSoundTrackCreate), 0, sizeof(StreamCreateParams));
    StreamCreateParams& p = ParamsOf(kSoundTrackCreate);
    p.stageHandlerList = kStageList;
    p.trackBufferArea = kTrackArea;
    p.bufferSizes[0] = 0x4000;
    p.bufferSizes[1] = 0x4000;
    p.bufferSizes[2] = 0x8000;
    p.blockSize = 2048;
    p.handleMemory = kStream;
    p.handleMemorySize = int32_t(kStreamHandleSize + 32);
    Streams()->defaultOptions[kSoundSlotOwnTrack] = own_sound ? 1 : 0;
    stream_ = CreateStreamHandle(kSoundTrackCreate, 0);
    return stream_;
  }

  // A stereo 48,000 Hz sound of `frames` samples a channel: a tone on the
  // left, a sweep on the right.
  Sound Stereo(int frames) {
    vk8test::AdpcmStreamLayout layout;
    layout.channels = 2;
    layout.totalFrames = uint32_t(frames);
    layout.sampleRate = 48000;
    layout.cutoff = 700;
    const vk8test::AdpcmCoding coding = vk8test::PredictorCoding(700, 48000, kPairs);
    vk8test::AdpcmCoding encoder = coding;
    const std::string coded = vk8test::EncodeAdpcm(
        {vk8test::ToneSignal(frames, 2000.0, 48000, 9000), vk8test::SweepSignal(frames, 48000, 7000)}, encoder);
    vk8test::AdpcmCoding reference = coding;
    const std::string header = vk8test::MakeAdpcmStreamHeader(layout);
    Sound s{header + coded + vk8test::MakeAdpcmEndChunk(),
            vk8test::DecodeAdpcmReference(coded, 2, int32_t(coded.size() / 18), reference), int(header.size())};
    for (auto& c : s.samples) c.resize(std::size_t(frames));
    return s;
  }

  // Up to `n` bytes of the sound into the audio track; the bytes written.
  std::size_t Feed(const std::string& bytes, std::size_t at, std::size_t n) {
    n = std::min(n, bytes.size() - at);
    if (n == 0) return 0;
    std::memcpy(rex::GuestToHost(kData), bytes.data() + at, n);
    return WriteTrackData(stream_, kAudioTrack, kData, int32_t(n), -1) == 1 ? n : 0;
  }

  void Pass() {
    SoundTrackStep(stream_);
    RunSoundOutputPass(0);
    voices_.Pass();
  }

  void Close() {
    if (stream_ != 0) CloseStreamHandle(stream_);
    stream_ = 0;
  }
  SoundTrackRecord& T() { return SoundTrackAreaOf(stream_).record; }
  uint32_t Voice() { return rex::GuestRef<SoundOutput>(T().output)->voice; }
  bool Paused() { return rex::GuestRef<SoundOutputVoice>(rex::GuestRef<SoundOutputSlot>(Voice())->voice)->pauseFlag != 0; }
  int OutputsInUse() {
    int n = 0;
    for (uint32_t i = 0; i < kSoundOutputCount; ++i) n += rex::GuestRef<SoundOutput>(SoundOutputAddress(i))->inUse;
    return n;
  }
  // The writer's result for `length` bytes at kData.
  int32_t Write(int32_t (*writer)(uint32_t, uint32_t, int32_t, uint32_t), int32_t length) {
    Store<int32_t>(kPairs, -1);
    writer(stream_, kData, length, kPairs);
    return Load<int32_t>(kPairs);
  }

  std::optional<vk8test::ManualAudio> audio_;
  vk8test::RecordingVoices voices_{kVoiceSpan, 800};
  uint32_t stream_ = 0;
};

// The sound is fed in pieces while passes run: the output starts on the
// reader, is held (nothing heard) until the stream plays, then plays exactly
// the decoded samples; the audio output track completes once the input is
// complete and the output plays, and ends when the output has played out.
TEST_F(SoundTrack_, TheMoviesSoundPlaysThroughItsOwnTrackOnceReleased) {
  ASSERT_NE(Build(), 0u);
  ASSERT_NE(T().output, 0u);
  EXPECT_EQ(StageOf(stream_, kSoundTrackStage).instance, SoundTrackRecordAddress(stream_));
  EXPECT_EQ(StageOf(stream_, kSoundInterfaceStage).instance, rex::HostToGuest(&SoundTrackAreaOf(stream_).interface));
  EXPECT_EQ(GetHandleSlotWord(stream_, kSoundSlotClockSource), kSoundClockSourceIndex);
  const Sound sound = Stereo(12000);
  std::size_t at = 0;
  at += Feed(sound.bytes, at, 3000);
  for (int pass = 0; pass < 40; ++pass) {
    at += Feed(sound.bytes, at, 1500);
    Pass();
  }
  // Held: the output plays (state 3) but its voice gives nothing.
  EXPECT_EQ(GetPlayerStatusByte(T().output), kOutputPlaying);
  EXPECT_EQ(voices_.Count(Voice(), 0), 0);
  SetTrackCompleted(stream_, kAudioTrack, 1);
  Pass();
  EXPECT_EQ(GetTrackCompleted(stream_, kAudioOutputTrack), 1);
  MirrorRecord7IfAudio(stream_, 0, 0, 0);
  EXPECT_EQ(StageOf(stream_, kSoundInterfaceStage).completeSeen, 1);
  EXPECT_EQ(StageOf(stream_, kSoundInterfaceStage).endSeen, 0);
  // The stream plays: the sound starts.
  EXPECT_EQ(CallStageHandler(stream_, kSoundInterfaceStage, kStageSlotStartSound, 0, 0), 0);
  for (int pass = 0; pass < 200 && GetTrackEndOfData(stream_, kAudioOutputTrack) == 0; ++pass) {
    at += Feed(sound.bytes, at, 1500);
    if (at == sound.bytes.size()) SetTrackEndOfData(stream_, kAudioTrack, 1);
    Pass();
  }
  EXPECT_EQ(at, sound.bytes.size());
  EXPECT_EQ(GetTrackEndOfData(stream_, kAudioOutputTrack), 1);
  MirrorRecord7(stream_);
  EXPECT_EQ(StageOf(stream_, kSoundInterfaceStage).endSeen, 1);
  const Samples& left = voices_.Taken(Voice(), 0);
  const Samples& right = voices_.Taken(Voice(), 1);
  ASSERT_GE(left.size(), sound.samples[0].size());
  EXPECT_TRUE(Samples(left.begin(), left.begin() + 12000) == sound.samples[0]);
  EXPECT_TRUE(Samples(right.begin(), right.begin() + 12000) == sound.samples[1]);
  EXPECT_EQ(T().bytesWritten, int32_t(sound.bytes.size()));
}

// The sound clock: -1 before the stream plays; while it plays, the output's
// play position at its rate, never going back.
TEST_F(SoundTrack_, TheSoundClockIsThePlayPositionWhileTheStreamPlays) {
  ASSERT_NE(Build(), 0u);
  const Sound sound = Stereo(9600);
  std::size_t at = Feed(sound.bytes, 0, 20000);
  for (int pass = 0; pass < 10; ++pass) Pass();
  SoundClock(stream_, kPairs, kPairs + 4);
  EXPECT_EQ(Load<int32_t>(kPairs), -1);
  EXPECT_EQ(Load<int32_t>(kPairs + 4), 1);
  StreamAt(stream_).streamState = 4;
  ClearSoundOutputFlag(stream_);
  int32_t last = 0;
  for (int pass = 0; pass < 8; ++pass) {
    at += Feed(sound.bytes, at, 4000);
    Pass();
    SoundClock(stream_, kPairs, kPairs + 4);
    const int32_t time = Load<int32_t>(kPairs);
    EXPECT_EQ(Load<int32_t>(kPairs + 4), 48000);
    // The voice counts its played packets of 256 samples.
    EXPECT_LE(int64_t(time), voices_.Count(Voice(), 0)) << pass;
    EXPECT_GT(int64_t(time), voices_.Count(Voice(), 0) - 256) << pass;
    EXPECT_GE(time, last);
    last = time;
  }
  EXPECT_GT(last, 0);
  // Finished: the last reading stays.
  StreamAt(stream_).streamState = 6;
  Pass();
  SoundClock(stream_, kPairs, kPairs + 4);
  EXPECT_EQ(Load<int32_t>(kPairs), last);
}

// Slot 6 = 0: no sound-track record, no output, and every sound-stage
// operation changes nothing.
TEST_F(SoundTrack_, WithoutItsOwnTrackNothingIsAttachedAndTheOperationsDoNothing) {
  ASSERT_NE(Build(false), 0u);
  EXPECT_EQ(StageOf(stream_, kSoundTrackStage).instance, 0u);
  EXPECT_EQ(StageOf(stream_, kSoundInterfaceStage).instance, 0u);
  EXPECT_EQ(OutputsInUse(), 0);
  EXPECT_EQ(SoundTrackStep(stream_), 0);
  const MovieStageRecord before = StageOf(stream_, kSoundInterfaceStage);
  SetTrackCompleted(stream_, 4, 1);
  EXPECT_EQ(SoundRecordOp6(stream_, 0, 0, 0), 0);
  EXPECT_EQ(SoundRecordOp7(stream_, 0, 0, 0), 0);
  EXPECT_EQ(SoundRecordOp8(stream_, 1, 0, 0), 0);
  EXPECT_EQ(MirrorRecord7IfAudio(stream_, 0, 0, 0), 0);
  EXPECT_EQ(PointSoundInterface(stream_, 0, 0, 0), 0);
  EXPECT_EQ(std::memcmp(&before, &StageOf(stream_, kSoundInterfaceStage), sizeof(MovieStageRecord)), 0);
  EXPECT_EQ(OutputsInUse(), 0);
}

// The forwarders of the sound interface stage reach the sound track's
// operations: start releases the hold, stop holds again, the pause slot's
// modes hold (1) and release (0) unless the start has not come yet.
TEST_F(SoundTrack_, TheInterfaceStagesSlotsHoldAndReleaseTheOutput) {
  ASSERT_NE(Build(), 0u);
  EXPECT_TRUE(Paused());
  SoundRecordOp8(stream_, 0, 0, 0);  // an unpause before the start keeps the hold
  EXPECT_TRUE(Paused());
  SoundRecordOp6(stream_, 0, 0, 0);
  EXPECT_FALSE(Paused());
  EXPECT_EQ(SoundTrackAreaOf(stream_).decoding.words[1], 0);
  SoundRecordOp8(stream_, 1, 0, 0);
  EXPECT_TRUE(Paused());
  SoundRecordOp8(stream_, 0, 0, 0);
  EXPECT_FALSE(Paused());
  SoundRecordOp7(stream_, 0, 0, 0);
  EXPECT_TRUE(Paused());
  EXPECT_EQ(SoundTrackAreaOf(stream_).decoding.words[1], 1);
}

// One write moves at most 102,400 bytes, however much the track and the
// reader offer.
TEST_F(SoundTrack_, AWriteMovesAtMost102400Bytes) {
  Configure(kBigReaderBytes, 2048, kBigReader, 33216, kSoundB);
  ASSERT_NE(Build(), 0u);
  std::memset(rex::GuestToHost(kData), 0x11, 200000);
  EXPECT_EQ(Write(&WriteSoundData, 200000), 102400);
  EXPECT_EQ(T().bytesWritten, 102400);
  EXPECT_EQ(GetAvailable(T().reader, 1), 102400);
  EXPECT_EQ(Write(&WriteSoundData, 5000), 5000);
  EXPECT_EQ(T().bytesWritten, 107400);
}

// Two channels at 48,000 Hz publish 54,000 bytes a second, once the output
// knows its format.
TEST_F(SoundTrack_, TheSoundsFormatIsPublishedInTheAttachedInformation) {
  ASSERT_NE(Build(), 0u);
  std::memset(rex::GuestToHost(kInfo), 0, sizeof(AttachedPlaybackInfo));
  ASSERT_EQ(SetAttachedInfo(stream_, kInfo), 0);
  const Sound sound = Stereo(4800);
  Feed(sound.bytes, 0, 8000);
  const StreamRateRecord& info = rex::GuestRef<AttachedPlaybackInfo>(kInfo)->soundInfo;
  for (int pass = 0; pass < 4 && info.ready == 0; ++pass) Pass();
  const be<int32_t>* words = reinterpret_cast<const be<int32_t>*>(&info);
  EXPECT_EQ(int32_t(words[0]), 1);
  EXPECT_EQ(int32_t(words[1]), 54000);
  EXPECT_EQ(int32_t(words[2]), 1);
  EXPECT_EQ(int32_t(words[3]), 2);
  EXPECT_EQ(int32_t(words[4]), 48000);
  EXPECT_EQ(int32_t(words[5]), 4800);
}

// The start-up writers once the movie's header is known: the stream header
// goes to the output first; a sound that starts 64 samples after the first
// picture gets 64 samples of silence before it, one that starts 64 samples
// earlier loses its first two frames (32 samples each) per channel.
TEST_F(SoundTrack_, ALateSoundIsPaddedAndAnEarlyOneSkipped) {
  struct Case {
    int32_t soundTicks;  // the sound's first stamp after the pictures' base, 90 kHz
    int32_t adjusted;
    int32_t skippedBytes;
    int32_t paddedBytes;
  };
  // 64 samples at 48,000 Hz are 120 ticks.
  for (const Case c : {Case{120, -64, 0, 2 * 36}, Case{-120, 64, 2 * 36, 0}, Case{0, 0, 0, 0}}) {
    SCOPED_TRACE(c.soundTicks);
    ASSERT_NE(Build(), 0u);
    GuestRef<MovieHeaderInfo>(HeaderInfoOf(stream_))->valid = 1;
    const Sound sound = Stereo(3200);
    Feed(sound.bytes, 0, 4000);
    StartSoundTrack(stream_);
    EXPECT_EQ(T().writer, rex::HostRoutineAddress<&SkipLeadingFrames>());
    // Pictures on (this stream has no video stage), their base and the
    // sound's first stamp.
    StreamAt(stream_).effectiveOptions[kSoundSlotVideoOn] = 1;
    VideoWordsOf(stream_).baseTime = 900000;
    GuestRef<SystemStreamDemux>(DemuxRecordOf(stream_))->firstAudioTimeFile = 900000 + c.soundTicks;
    for (int step = 0; step < 8 && T().writer != rex::HostRoutineAddress<&WriteSoundData>(); ++step) {
      FeedSoundTrack(stream_);
    }
    EXPECT_EQ(T().writer, rex::HostRoutineAddress<&WriteSoundData>());
    EXPECT_EQ(T().samplesAdjusted, c.adjusted);
    EXPECT_EQ(T().formatChannels, 2);
    // What the reader holds: the header, the padding's zero frames, and
    // nothing of the frames yet; what the track lost: the header and the
    // skipped frames.
    EXPECT_EQ(GetAvailable(T().reader, 1), sound.headerBytes + c.paddedBytes);
    EXPECT_EQ(GetTrackBytesConsumed(stream_, kAudioTrack), sound.headerBytes + c.skippedBytes);
    if (c.paddedBytes > 0) {
      GuestStackFrame frame;
      const uint32_t span = frame.Allocate(sizeof(DataSpan));
      TakeRegion(T().reader, 1, 1 << 20, span);
      const DataSpan d = *GuestRef<DataSpan>(span);
      std::vector<uint8_t> zeros(std::size_t(c.paddedBytes), 0);
      EXPECT_EQ(std::memcmp(rex::GuestToHost(d.address + uint32_t(sound.headerBytes)), zeros.data(), zeros.size()), 0);
      ReturnRegion(T().reader, 1, span);
    }
    Close();
    EXPECT_EQ(OutputsInUse(), 0);
  }
}

// Pictures on and the movie's header known, but the pictures' time base not
// yet: the sound waits after its stream header while the video track keeps
// time stamps (a stamped picture sets the base), and plays on from there when
// it keeps none (no base can come: waiting would never end).
TEST_F(SoundTrack_, WithoutAPictureTimeBaseTheSoundWaitsOnlyWhilePicturesCanCarryTimes) {
  for (const bool stamps : {true, false}) {
    SCOPED_TRACE(stamps);
    ASSERT_NE(Build(), 0u);
    if (stamps) {
      ASSERT_EQ(SetVideoRingMemory(stream_, kStampRing, 0x400), 0);
    }
    GuestRef<MovieHeaderInfo>(HeaderInfoOf(stream_))->valid = 1;
    const Sound sound = Stereo(3200);
    Feed(sound.bytes, 0, 4000);
    StartSoundTrack(stream_);
    // Pictures on (this stream has no video stage), no base yet.
    StreamAt(stream_).effectiveOptions[kSoundSlotVideoOn] = 1;
    VideoWordsOf(stream_).baseTime = -1;
    GuestRef<SystemStreamDemux>(DemuxRecordOf(stream_))->firstAudioTimeFile = 900000;
    for (int step = 0; step < 8; ++step) FeedSoundTrack(stream_);
    if (stamps) {
      EXPECT_EQ(T().writer, rex::HostRoutineAddress<&AlignSoundStart>());
      EXPECT_EQ(GetAvailable(T().reader, 1), sound.headerBytes) << "the stream header only";
    } else {
      EXPECT_EQ(T().writer, rex::HostRoutineAddress<&WriteSoundData>());
      // Every byte taken from the track reached the reader, the frames too.
      EXPECT_GT(GetAvailable(T().reader, 1), sound.headerBytes + 2000);
      EXPECT_EQ(GetAvailable(T().reader, 1), GetTrackBytesConsumed(stream_, kAudioTrack)) << "nothing skipped";
      EXPECT_EQ(T().samplesAdjusted, 0);
    }
    Close();
  }
}

// With the output-reuse switch on, closing keeps the output (stopped) and
// the next attach takes it without creating another.
TEST_F(SoundTrack_, WithReuseOnTheOutputIsKeptForTheNextMovie) {
  SetLibraryOutputWord(1);
  ASSERT_NE(Build(), 0u);
  const uint32_t first = T().output;
  ASSERT_NE(first, 0u);
  Close();
  EXPECT_EQ(KeptSoundOutput(), first);
  EXPECT_EQ(OutputsInUse(), 1);
  EXPECT_EQ(GetPlayerStatusByte(first), kOutputIdle);
  Configure(20480, 2048, kSoundA, 33216, kSoundB);
  ASSERT_NE(Build(), 0u);
  EXPECT_EQ(T().output, first);
  EXPECT_EQ(OutputsInUse(), 1);
  EXPECT_EQ(KeptSoundOutput(), 0u);
  SetLibraryOutputWord(0);
}

// The mirrors copy the tracks' states into the stage records once and never
// clear them; a missing track counts as ended, never complete; the extra
// track's mirror answers 1 whether or not it changed anything.
TEST_F(SoundTrack_, TheMirrorsCopyTrackStatesOnce) {
  ASSERT_NE(Build(), 0u);
  MovieStageRecord& r7 = StageOf(stream_, kSoundInterfaceStage);
  EXPECT_EQ(MirrorRecord7(stream_), 0);
  EXPECT_EQ(r7.completeSeen, 0);
  EXPECT_EQ(r7.endSeen, 0);
  SetTrackCompleted(stream_, r7.inputTrack, 1);
  MirrorRecord7(stream_);
  EXPECT_EQ(r7.completeSeen, 1);
  SetTrackCompleted(stream_, r7.inputTrack, 0);
  MirrorRecord7(stream_);
  EXPECT_EQ(r7.completeSeen, 1);
  MovieStageRecord& r8 = StageOf(stream_, kExtraTrackStage);
  r8.inputTrack = kNoTrack;
  EXPECT_EQ(MirrorRecord8(stream_, 0, 0, 0), 1);
  EXPECT_EQ(r8.endSeen, 1);
  EXPECT_EQ(r8.completeSeen, 0);
  EXPECT_EQ(MirrorRecord8(stream_, 0, 0, 0), 1);
}

// The extra track's sinks: without the extra track a sink is refused with
// 0xFF000602 and no entry changes; with it (the library's stage 8, whose
// start points its record at the sinks and clears them, on track 7) a sink
// of kind 2 fills only the third entry, in the sinks and in track 7; an
// invalid stream object is refused with 0xFF000191 in the library's record.
TEST_F(SoundTrack_, TrackSinksGoToTheExtraTrackOnly) {
  ASSERT_NE(Build(), 0u);
  TrackOf(stream_, 7).block.info.entries[2][0] = 0x1234;
  EXPECT_EQ(MovieSetTrackSink(stream_, 2, 0x40000, 5), kErrorNoExtraTrack);
  EXPECT_EQ(StreamAt(stream_).errors.firstError, kErrorNoExtraTrack);
  EXPECT_EQ(TrackOf(stream_, 7).block.info.entries[2][0], 0x1234u);
  EXPECT_EQ(SoundTrackAreaOf(stream_).extraSinks.entries[2].sink, 0u);
  Close();

  ASSERT_NE(Build(true, true), 0u);
  const MovieStageRecord& r8 = StageOf(stream_, kExtraTrackStage);
  EXPECT_EQ(r8.inputTrack, 7);
  ExtraTrackSinks& sinks = SoundTrackAreaOf(stream_).extraSinks;
  EXPECT_EQ(r8.instance, rex::HostToGuest(&sinks));
  for (int kind = 0; kind < 3; ++kind) EXPECT_EQ(TrackOf(stream_, 7).block.info.entries[kind][0], 0u) << kind;
  EXPECT_EQ(MovieSetTrackSink(stream_, 2, 0x40000, 5), 0);
  EXPECT_EQ(StreamAt(stream_).errors.firstError, 0);
  EXPECT_EQ(sinks.entries[2].sink, 0x40000u);
  EXPECT_EQ(sinks.entries[2].flags, 5);
  for (int kind = 0; kind < 2; ++kind) {
    EXPECT_EQ(sinks.entries[kind].sink, 0u) << kind;
    EXPECT_EQ(TrackOf(stream_, 7).block.info.entries[kind][0], 0u) << kind;
  }
  EXPECT_EQ(TrackOf(stream_, 7).block.info.entries[2][0], 0x40000u);
  EXPECT_EQ(TrackOf(stream_, 7).block.info.entries[2][1], 5u);
  // The step mirrors track 7's states into record 8.
  SetTrackCompleted(stream_, 7, 1);
  EXPECT_EQ(CallStageHandler(stream_, kExtraTrackStage, kStageSlotStep, 0, 0), 1);
  EXPECT_EQ(r8.completeSeen, 1);
  EXPECT_EQ(MovieSetTrackSink(0x40000, 0, 1, 0), kErrorTrackSinkStream);
}

// The sound's length goes to the sound-decoding state's hand-over once the
// frames handed out and given back are as many, and only with the output's
// samples and rate known.
TEST_F(SoundTrack_, TheSoundsLengthIsHandedOverOnceEveryPictureCameBack) {
  ASSERT_NE(Build(), 0u);
  const Sound sound = Stereo(9000);
  StreamHandle& s = StreamAt(stream_);
  SoundDecodingState& d = SoundTrackAreaOf(stream_).decoding;
  s.statistics[kStatFramesOut] = 3;
  s.statistics[kStatFramesBack] = 3;
  SoundOutputDrainCheck(stream_);
  EXPECT_EQ(d.offeredSamples, 0) << "the output knows no samples yet";
  std::size_t at = 0;
  for (int pass = 0; pass < 40 && GetOutputFormatValue(T().output) <= 0; ++pass) {
    at += Feed(sound.bytes, at, 1500);
    Pass();
  }
  ASSERT_EQ(GetOutputFormatValue(T().output), 9000);
  d.offeredSamples = 0;
  d.offeredRate = 0;
  s.statistics[kStatFramesOut] = 4;
  SoundOutputDrainCheck(stream_);
  EXPECT_EQ(d.offeredSamples, 0) << "a picture is still out";
  s.statistics[kStatFramesBack] = 4;
  SoundTrackStep(stream_);
  EXPECT_EQ(d.offeredSamples, 9000);
  EXPECT_EQ(d.offeredRate, 48000);
}

// Mode 2 hands the stream's video time over in samples at the output's rate
// (45,045 / 90,000 s at 48,000 Hz: 24,024), only once the output plays; a
// clock not yet read counts as time 0.
TEST_F(SoundTrack_, ModeTwoHandsTheVideoTimeOverInTheOutputsSamples) {
  ASSERT_NE(Build(), 0u);
  const Sound sound = Stereo(9000);
  SoundDecodingState& d = SoundTrackAreaOf(stream_).decoding;
  MovieClockRecord& c = StreamAt(stream_).clock;
  c.clockTime = 45045;
  c.clockScale = 90000;
  d.offeredSamples = -5;
  SetSoundTrackMode(stream_, 2);
  EXPECT_EQ(d.offeredSamples, -5) << "the output does not play yet: nothing is handed over";
  std::size_t at = 0;
  for (int pass = 0; pass < 40 && GetPlayerStatusByte(T().output) <= 1; ++pass) {
    at += Feed(sound.bytes, at, 1500);
    Pass();
  }
  ASSERT_GT(GetPlayerStatusByte(T().output), 1);
  EXPECT_EQ(VideoTimeToSamples(stream_, 48000), 24024);
  SetSoundTrackMode(stream_, 2);
  EXPECT_EQ(d.offeredSamples, 24024);
  EXPECT_EQ(d.offeredRate, 48000);
  c.clockTime = -1;
  EXPECT_EQ(VideoTimeToSamples(stream_, 48000), 0);
}

// The rejecting entries record their codes; the first code stays.
TEST_F(SoundTrack_, TheRejectingEntriesRecordTheirCodes) {
  ASSERT_NE(Build(), 0u);
  EXPECT_EQ(RejectOperation0C03(stream_), kErrorRejected0C03);
  EXPECT_EQ(StreamAt(stream_).errors.firstError, kErrorRejected0C03);
  EXPECT_EQ(RejectOperation0601(stream_), kErrorRejected0601);
  EXPECT_EQ(StreamAt(stream_).errors.firstError, kErrorRejected0C03);
  EXPECT_EQ(AlwaysTrue(stream_), 1);
}

}  // namespace
