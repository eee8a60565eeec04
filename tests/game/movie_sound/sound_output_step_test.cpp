// The sound outputs' step and their limit callbacks, played through
// recording voices that take 800 samples a pass (48,000 Hz at 60 passes a
// second): a whole stream through the states 1 to 5, the samples per call
// and the limits armed from the header, the channel check, a short track's
// padding, a held clock, a failed queue, a loop between its loop points and
// tracks that follow each other in one source.
#include <cstdio>
#include <string>
#include <vector>

#include "adpcm_coding.h"
#include "sound_decoder_setup.h"
#include "adpcm_stream.h"
#include "file_reader_fixture.h"
#include "game/math/math_data.h"
#include "game/media_platform/sound_voices.h"
#include "game/media_platform/voice_outputs.h"
#include "game/movie_sound/adpcm_decoding.h"
#include "game/movie_sound/sound_decoder.h"
#include "game/movie_sound/sound_headers.h"
#include "game/movie_sound/sound_outputs.h"
#include "game/media_platform/sound_voices.h"
#include "recording_voices.h"
#include "stream_ring_io.h"

namespace file_reader_test {
namespace {

using namespace game;
using vk8test::AdpcmCoding;
using vk8test::AdpcmStreamLayout;
using Samples = std::vector<int16_t>;

constexpr uint32_t kSoundOutputStepWork = kRings + 0x100000;
constexpr int32_t kSoundOutputStepStereoWork = 63 + 2 * 16576 + 292 + 2048;
constexpr uint32_t kVoiceSpan = kWords + 0x9000;
constexpr uint32_t kFeedSpan = kWords + 0x9100;
constexpr uint32_t kPlaces = kWords + 0x9200;
constexpr int32_t kPerPass = 800;

// A track: its header, its frames and end chunk, and what a decoder gives
// for the frames (every frame's samples, the last frame's padding too).
struct Track {
  std::string header;
  std::string body;
  std::vector<Samples> samples;
  std::string Bytes() const { return header + body; }
};

class OutputStep_ : public FileReaderFixture {
 protected:
  void SetUp() override {
    FileReaderFixture::SetUp();
    vk8test::SetUpSoundDecoderImageData([this](uint32_t a, std::size_t n) { Claim(a, n); });
  }

  // A source ring with an overhang of a sector: a consumer can take a
  // frame across its wrap point in one piece.
  uint32_t Source(int32_t size, int32_t overhang = 2048) {
    const uint32_t ring = CreateRingStreamBuffer(next_source_, size, overhang);
    next_source_ += (uint32_t(size + overhang) + 0xFFF) & ~0xFFFu;
    return ring;
  }
  SoundOutput& O(uint32_t output) { return *rex::GuestRef<SoundOutput>(output); }
  StreamDecoder& S(uint32_t output) { return *rex::GuestRef<StreamDecoder>(O(output).decoder); }
  SoundOutputSlot& Slot(uint32_t output) { return *rex::GuestRef<SoundOutputSlot>(O(output).voice); }
  SoundOutputVoice& V(uint32_t output) { return *rex::GuestRef<SoundOutputVoice>(Slot(output).voice); }
  // The voice is starting or playing.
  bool Running(uint32_t output) { return V(output).state == kSoundVoiceStarting || V(output).state == kSoundVoicePlaying; }

  // A 48,000 Hz ADPCM track of `frames` samples a channel (a sweep, noise on
  // the second channel), its end chunk after the frames; `silent` samples of
  // silence are counted in its total (the test inserts them).
  Track Adpcm(int channels, int frames, AdpcmStreamLayout layout = {}, int silent = 0, uint32_t seed = 5) {
    layout.channels = uint8_t(channels);
    layout.totalFrames = uint32_t(frames + silent);
    layout.sampleRate = 48000;
    layout.cutoff = 700;
    AdpcmCoding coding = vk8test::PredictorCoding(700, 48000, kPlaces);
    if (layout.scrambleMode >= 16) {
      // The key is the track's total in eight digits.
      char key[16];
      std::snprintf(key, sizeof key, "%08u", unsigned(layout.totalFrames));
      WriteBytes(kPlaces + 16, key, 8);
      DeriveScrambleWords(kPlaces + 16, 8, kPlaces, kPlaces + 2, kPlaces + 4);
      coding.scrambleState = ReadBE<uint16_t>(kPlaces);
      coding.scrambleMultiplier = ReadBE<uint16_t>(kPlaces + 2);
      coding.scrambleAddend = ReadBE<uint16_t>(kPlaces + 4);
    }
    std::vector<Samples> input = {vk8test::SweepSignal(frames, 48000, 15000)};
    if (channels == 2) input.push_back(vk8test::NoiseSignal(frames, seed, 9000));
    if (seed != 5) input[0] = vk8test::NoiseSignal(frames, seed + 1, 12000);
    AdpcmCoding encoder = coding;
    const std::string coded = vk8test::EncodeAdpcm(input, encoder);
    AdpcmCoding reference = coding;
    Track t{vk8test::MakeAdpcmStreamHeader(layout), coded + vk8test::MakeAdpcmEndChunk(), {}};
    t.samples = vk8test::DecodeAdpcmReference(coded, channels, int32_t(coded.size() / 18), reference);
    return t;
  }

  // A new source holding `bytes` (as much as fits), the output started on it.
  uint32_t StartOn(uint32_t output, const std::string& bytes, int32_t size = 8192) {
    const uint32_t source = Source(size);
    StartSoundOutputOnBuffer(output, source);
    std::size_t at = 0;
    Feed(source, bytes, at);
    return source;
  }
  // Puts what of `bytes` from `at` fits (at most `most`) into the source.
  std::size_t Feed(uint32_t source, const std::string& bytes, std::size_t& at, std::size_t most = 1 << 30) {
    const std::size_t put = vk8test::PutIntoStream(source, kFeedSpan, reinterpret_cast<const uint8_t*>(bytes.data()) + at,
                                                   bytes.size() - at, most);
    at += put;
    return put;
  }
  // One service pass, then the voices play.
  void Pass() {
    RunSoundOutputServiceLocked();
    voices_.Pass();
  }
  std::pair<int32_t, int32_t> PlayTime(uint32_t output) {
    const uint32_t words = kWords + 0x9300;
    GetSoundOutputPlayTimeLocked(output, words, words + 4);
    return {ReadBE<int32_t>(words), ReadBE<int32_t>(words + 4)};
  }

  void TearDown() override {
    DestroyAllSoundOutputs();  // before the fixture's rings go
    FileReaderFixture::TearDown();
  }

  vk8test::RecordingVoices voices_{kVoiceSpan, kPerPass};
  uint32_t next_source_ = kRings + 0x140000;
};

Samples Slice(const Samples& s, std::size_t from, std::size_t to) {
  return Samples(s.begin() + std::ptrdiff_t(from), s.begin() + std::ptrdiff_t(to));
}
void Append(Samples& to, const Samples& more) { to.insert(to.end(), more.begin(), more.end()); }

// Two seconds of stereo after 320 samples of inserted silence: the output
// goes from 1 to 5, the voice takes every sample the reference decoder
// gives, and the play time is the samples it took.
TEST_F(OutputStep_, ATwoSecondStereoStreamPlaysThroughItsStates) {
  constexpr int kFrames = 96000, kSilent = 320;
  const Track track = Adpcm(2, kFrames, {}, kSilent);
  const uint32_t output = CreateSoundOutputLocked(2, kSoundOutputStepWork, kSoundOutputStepStereoWork);
  const uint32_t source = Source(16384);
  ASSERT_NE(output, 0u);
  StartSoundOutputOnBuffer(output, source);
  std::size_t at = 0;
  Feed(source, track.header, at);
  EXPECT_EQ(InsertSourceSilenceLocked(output, 2, kSilent), kSilent);
  at = 0;
  std::vector<int> states = {O(output).state};
  int32_t last_time = -1;
  for (int pass = 0; pass < 2000 && O(output).state != kOutputEnded; ++pass) {
    Feed(source, track.body, at, 4096);
    Pass();
    const bool started = O(output).state == kOutputPlaying && states.back() != kOutputPlaying;
    if (O(output).state != states.back()) states.push_back(O(output).state);
    if (started) {
      // Just started, smoothed: the offset until the first resynchronisation
      // (800 samples heard are 17 ms, inside the band).
      SoundOutputs()->PlayClockMode = 1;
      EXPECT_EQ(PlayTime(output), std::make_pair(0, 1000));
      EXPECT_EQ(O(output).playTimeBase, 0);
      SoundOutputs()->PlayClockMode = 0;
    }
    if (O(output).state == kOutputPlaying) {
      const auto [time, units] = PlayTime(output);
      EXPECT_EQ(time, int32_t(voices_.Count(O(output).voice, 0))) << "the samples heard, pass " << pass;
      EXPECT_EQ(units, 48000);
      EXPECT_GE(time, last_time);
      last_time = time;
    }
  }
  EXPECT_GT(last_time, 48000) << "it moved on while playing";
  EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 4, 5}));
  const Samples& left = voices_.Taken(O(output).voice, 0);
  const Samples& right = voices_.Taken(O(output).voice, 1);
  ASSERT_EQ(left.size(), std::size_t(kSilent + kFrames));
  ASSERT_EQ(right.size(), left.size());
  EXPECT_EQ(Slice(left, 0, kSilent), Samples(kSilent, 0)) << "the inserted silence";
  EXPECT_EQ(Slice(right, 0, kSilent), Samples(kSilent, 0));
  EXPECT_TRUE(Slice(left, kSilent, left.size()) == Slice(track.samples[0], 0, kFrames));
  EXPECT_TRUE(Slice(right, kSilent, right.size()) == Slice(track.samples[1], 0, kFrames));
  EXPECT_EQ(PlayTime(output), std::make_pair(kSilent + kFrames, 48000)) << "ended: the track's end";
  EXPECT_EQ(O(output).readyFlag, 1);
  EXPECT_EQ(GetSoundOutputError(output), 0);
  // Started again while it has ended: stopped first, then starting anew.
  StartSoundOutputOnBuffer(output, source);
  EXPECT_EQ(O(output).state, kOutputStarting);
  EXPECT_FALSE(Running(output));
  EXPECT_EQ(O(output).playTimeBase, 0);
  EXPECT_EQ(GetStreamDecoderState(O(output).decoder), kStreamSeekingHeader);
}

// What the header sets up: samples per call from the rate, the service
// rate and the loop; the reader's end sector and the limit from the loop
// end or the track's total.
TEST_F(OutputStep_, TheHeaderSetsTheCallSizeAndArmsTheLimit) {
  struct Case {
    uint16_t loop;
    int32_t service_rate, loop_end_byte;
    int32_t per_call, end_sector, start_byte;
  } cases[] = {
      {1, 60, 5000, 2432, 3, 1144},  // 3 x 800 = 2,400, then to the multiple of 64 above it
      {1, 60, 4096, 2432, 2, 0},
      {0, 60, 0, 1216, 0x7FFFFFFF, 0},  // half of it without a loop
      {0, 0, 0, 64, 0x7FFFFFFF, 0},     // no service rate: one double block
      {1, 30, 4097, 4864, 3, 2047},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "loop " << c.loop << ", rate " << c.service_rate << ", end byte "
                                    << c.loop_end_byte);
    AdpcmStreamLayout layout;
    layout.loopFlag = c.loop;
    layout.loopStart = 1000;
    layout.loopEnd = 5000;
    layout.loopStartByte = 600;
    layout.loopEndByte = c.loop_end_byte;
    const Track track = Adpcm(1, 6000, layout);
    const uint32_t output = CreateMonoSoundOutputLocked(kSoundOutputStepWork, kSoundOutputStepStereoWork);
    SetSoundOutputServiceRate(output, c.service_rate);
    SetSoundOutputVolume(output, -30);
    StartOn(output, track.Bytes());
    Pass();
    const SoundOutput& o = O(output);
    ASSERT_EQ(o.state, kOutputPrepared);
    EXPECT_EQ(o.samplesPerCall, c.per_call);
    EXPECT_EQ(S(output).callLimit, c.per_call);
    EXPECT_EQ(o.loopEndSector, c.end_sector);
    EXPECT_EQ(o.loopStartByte, c.start_byte);
    const FileReader& r = R(o.fileReader);
    EXPECT_EQ(r.loopEndSector, c.end_sector);
    if (c.loop != 0) {
      EXPECT_EQ(r.endCallback, rex::HostRoutineAddress<&OnReaderEndSector>());
      EXPECT_EQ(r.endCallbackArgument, output);
      EXPECT_EQ(o.loopSampleMark, 1000);
      EXPECT_EQ(S(output).sampleLimit, 1000) << "the loop start";
      EXPECT_EQ(S(output).limitCallback, rex::HostRoutineAddress<&OnLoopStartReached>());
    } else {
      EXPECT_EQ(o.loopSampleMark, -1);
      EXPECT_EQ(S(output).sampleLimit, 6000) << "the track's total";
      EXPECT_EQ(S(output).limitCallback, rex::HostRoutineAddress<&OnTrackEndReached>());
    }
    EXPECT_EQ(S(output).limitArgument, output);
    EXPECT_EQ(V(output).requestedRate, 48000);
    EXPECT_EQ(V(output).channelCount, 1);
    EXPECT_EQ(Slot(output).volume, -30) << "the volume sent again";
    EXPECT_FALSE(Running(output)) << "stopped until enough is decoded";
    DestroySoundOutputLocked(output);
  }
}

// A track with more channels than the output is refused and the output
// stopped; a mono track on a stereo output plays with its first pan only.
TEST_F(OutputStep_, TheTracksChannelsMustFitTheOutput) {
  const Track stereo = Adpcm(2, 2000);
  const uint32_t mono_output = CreateMonoSoundOutputLocked(kSoundOutputStepWork, kSoundOutputStepStereoWork);
  StartOn(mono_output, stereo.Bytes());
  Pass();
  EXPECT_EQ(O(mono_output).state, kOutputIdle) << "stopped";
  EXPECT_EQ(O(mono_output).source, 0u);
  EXPECT_EQ(Count("more channels than the output 2 / 1"), 1);

  const Track mono = Adpcm(1, 2000);
  const uint32_t stereo_output = CreateSoundOutputLocked(2, kSoundOutputStepWork + 0x10000, kSoundOutputStepStereoWork);
  O(stereo_output).pan[0] = 4;  // stored, not sent yet
  O(stereo_output).pan[1] = 9;
  StartOn(stereo_output, mono.Bytes());
  Pass();
  EXPECT_EQ(O(stereo_output).state, kOutputPrepared);
  EXPECT_EQ(V(stereo_output).channelCount, 1);
  EXPECT_EQ(Slot(stereo_output).pan[0], 4);
  EXPECT_EQ(Slot(stereo_output).pan[1], 0) << "the second pan is not sent";
  for (int pass = 0; pass < 100 && O(stereo_output).state != kOutputEnded; ++pass) Pass();
  EXPECT_EQ(O(stereo_output).state, kOutputEnded);
  EXPECT_TRUE(Slice(voices_.Taken(O(stereo_output).voice, 0), 0, 2000) == Slice(mono.samples[0], 0, 2000));
  EXPECT_TRUE(voices_.Taken(O(stereo_output).voice, 1).empty()) << "one channel played";
}

// A track decoded whole before the voice holds a call's worth: silence
// after it and the voice started in that pass.
TEST_F(OutputStep_, AShortTrackIsPaddedWithSilenceAndStarted) {
  const Track track = Adpcm(1, 100);
  const uint32_t output = CreateMonoSoundOutputLocked(kSoundOutputStepWork, kSoundOutputStepStereoWork);
  StartOn(output, track.Bytes());
  Pass();
  EXPECT_EQ(O(output).state, kOutputPrepared);
  Pass();  // all 100 samples decoded: fewer than 1,216 wait
  EXPECT_EQ(O(output).state, kOutputPrepared);
  EXPECT_EQ(GetAvailable(O(output).channelRings[0], 1), 200);
  EXPECT_FALSE(Running(output));
  RunSoundOutputServiceLocked();  // the decoder ends: padded and started
  EXPECT_EQ(GetStreamDecoderState(O(output).decoder), kStreamFinished);
  EXPECT_EQ(O(output).state, kOutputPlaying);
  EXPECT_TRUE(Running(output));
  EXPECT_EQ(GetAvailable(O(output).channelRings[0], 1), 200 + 2 * 1216) << "2 x samples per call x 1 channel";
  voices_.Pass();
  for (int pass = 0; pass < 20 && O(output).state != kOutputEnded; ++pass) Pass();
  EXPECT_EQ(O(output).state, kOutputEnded);
  Samples expected = Slice(track.samples[0], 0, 100);
  Append(expected, Samples(1216, 0));
  EXPECT_EQ(voices_.Taken(O(output).voice, 0), expected);
}

// A held clock: the output plays without its voice started, and an offer
// of samples runs a pass and takes the raw position as the play time base.
TEST_F(OutputStep_, AHeldClockAndTheOfferOfSamples) {
  const Track track = Adpcm(1, 20000);
  const uint32_t held = CreateMonoSoundOutputLocked(kSoundOutputStepWork, kSoundOutputStepStereoWork);
  const uint32_t free_running = CreateMonoSoundOutputLocked(kSoundOutputStepWork + 0x10000, kSoundOutputStepStereoWork);
  O(held).clockHeld = 1;
  StartOn(held, track.Bytes(), 16384);
  for (int pass = 0; pass < 10 && O(held).state != kOutputPlaying; ++pass) Pass();
  EXPECT_EQ(O(held).state, kOutputPlaying);
  EXPECT_EQ(O(held).readyFlag, 1);
  EXPECT_FALSE(Running(held)) << "not started";
  // The offer: one pass, then the base from the raw position (the voice's
  // 0 played plus the offset of 4,800 samples: 100 ms).
  SetSoundOutputTimeOffset(held, 4800);
  SoundOutputs()->FrameCounter = 77;
  SoundOutputs()->PlayClockMode = 1;
  const int32_t decoded = S(held).samplesDelivered;
  EXPECT_EQ(OfferSoundOutputSamples(held, 500), 0);
  EXPECT_GT(S(held).samplesDelivered, decoded) << "a pass ran";
  EXPECT_EQ(O(held).playTimeBase, 100);
  EXPECT_EQ(O(held).playTimeStamp, 77u);
  EXPECT_EQ(SoundOutputs()->PlayClockMode, 1) << "the mode restored";
  EXPECT_EQ(PlayTime(held), std::make_pair(100 + 4800, 1000)) << "held: the base, no extrapolation";
  SoundOutputs()->PlayClockMode = 0;
  // Without a held clock nothing happens.
  StartOn(free_running, track.Bytes(), 16384);
  EXPECT_EQ(OfferSoundOutputSamples(free_running, 500), 0);
  EXPECT_EQ(O(free_running).state, kOutputStarting) << "no pass";
  EXPECT_EQ(OfferSoundOutputSamples(0, 500), 0);
  EXPECT_EQ(Count("sound output offer: no output"), 1);
}

// The output's file queue fails (its file is missing): the output fails.
TEST_F(OutputStep_, AFailedQueueFailsTheOutput) {
  const uint32_t output = CreateMonoSoundOutputLocked(kSoundOutputStepWork, kSoundOutputStepStereoWork);
  QueueFile(O(output).fileQueue, Text("sound/missing.bin"));
  StartFileQueue(O(output).fileQueue);
  vk8test::AwaitTrue([&] {
    ServiceFileQueuesLocked();
    RunFileService();
    RunSoundOutputServiceLocked();
    return GetFileQueueState(O(output).fileQueue) == kQueueFailed;
  });
  EXPECT_EQ(O(output).state, kOutputFailed);
  EXPECT_EQ(GetSoundOutputError(output), -1);
  // The queue alone: its reader closed (no longer failed), the queue frozen.
  CloseFileReader(O(output).fileReader);
  ASSERT_NE(GetStateByte(O(output).fileReader), uint32_t(kReaderFailed));
  O(output).state = kOutputIdle;
  O(output).errorCode = 0;
  RunSoundOutputServiceLocked();
  EXPECT_EQ(O(output).state, kOutputFailed);
  EXPECT_EQ(GetSoundOutputError(output), -1);
  // An unreadable stream fails an output too, without an error code.
  const uint32_t other = CreateMonoSoundOutputLocked(kSoundOutputStepWork + 0x10000, kSoundOutputStepStereoWork);
  StartOn(other, std::string(64, '\x11'));
  Pass();
  EXPECT_EQ(O(other).state, kOutputFailed);
  EXPECT_EQ(GetSoundOutputError(other), 0);
  RunSoundOutputStep(0);
  EXPECT_EQ(Count("sound output step: no output"), 1);
}

// A scrambled mono track looping between samples 1,000 and 5,000. The
// source delivers what a sector reader would: the stream up to the sector
// after the loop end, then from the loop's first whole frame (frame 32,
// where decoding goes on after the frame that holds sample 1,000) to that
// sector again. The first callback comes after 1,000 samples, then every
// 4,000; each jump restores the histories and the scramble state of the
// loop start, so every pass decodes as the first did. Switched off, the
// loop plays on to the track's end.
TEST_F(OutputStep_, ALoopRepeatsBetweenItsPointsUntilSwitchedOff) {
  constexpr int kFrames = 9000;
  AdpcmStreamLayout layout;
  layout.version = 4;
  layout.scrambleMode = 16;
  layout.loopFlag = 1;
  layout.loopStart = 1000;
  layout.loopEnd = 5000;
  Track track = Adpcm(1, kFrames, layout);
  const int32_t h = int32_t(track.header.size());
  const int32_t resume = h + 32 * 18;  // frame 32
  const int32_t f = h + 157 * 18;      // after frame 156: 4,000 samples after frame 31
  layout.loopStartByte = resume;
  layout.loopEndByte = f;
  track = Adpcm(1, kFrames, layout);
  ASSERT_EQ(int32_t(track.header.size()), h);
  const std::string bytes = track.Bytes();
  const std::size_t sector_end = std::size_t((f + 2047) / 2048 * 2048);
  const std::string first = bytes.substr(0, sector_end);
  const std::string again = bytes.substr(std::size_t(resume), sector_end - std::size_t(resume));
  // Looping is switched off after the third jump: the reader then runs on
  // from the sector after the loop end.
  const std::string plan = first + again + again + again + bytes.substr(sector_end);

  // Rings with an overhang of a sector, or of two frames (7,000 bytes: the
  // second jump's dropped bytes wrap round its end).
  for (const auto& [size, overhang] : {std::pair{16384, 2048}, std::pair{7000, 36}}) {
    SCOPED_TRACE(testing::Message() << "a ring of " << size << " bytes");
    vk8test::RecordingVoices voices(kVoiceSpan, kPerPass);
    const uint32_t output = CreateMonoSoundOutputLocked(kSoundOutputStepWork, kSoundOutputStepStereoWork);
    const uint32_t source = Source(size, overhang);
    StartSoundOutputOnBuffer(output, source);
    std::size_t at = 0;
    std::vector<int32_t> delivered_at_jump;
    for (int pass = 0; pass < 400 && O(output).loopCount < 3; ++pass) {
      Feed(source, plan, at);
      const int32_t loops = O(output).loopCount;
      const int32_t before = S(output).samplesDelivered;
      RunSoundOutputServiceLocked();
      voices.Pass();
      if (O(output).loopCount != loops) delivered_at_jump.push_back(before);
      if (pass == 2) {
        EXPECT_EQ(S(output).limitCallback, rex::HostRoutineAddress<&OnLoopEndReached>()) << "past the loop start";
        EXPECT_EQ(O(output).loopSampleMark, 4000);
        EXPECT_EQ(S(output).sampleLimit, 4000);
      }
    }
    ASSERT_EQ(O(output).loopCount, 3);
    // The delivered count is kept across jumps: 1,000, then 4,000 a pass.
    EXPECT_EQ(delivered_at_jump, (std::vector<int32_t>{5000, 9000, 13000}));
    O(output).loopEnable = 0;
    for (int pass = 0; pass < 400 && O(output).state != kOutputEnded; ++pass) {
      Feed(source, plan, at);
      RunSoundOutputServiceLocked();
      voices.Pass();
    }
    EXPECT_EQ(O(output).state, kOutputEnded);
    EXPECT_EQ(O(output).loopCount, 3) << "no jump once switched off";
    EXPECT_EQ(S(output).sampleLimit, -1);
    Samples expected = Slice(track.samples[0], 0, 1000);
    for (int i = 0; i < 4; ++i) Append(expected, Slice(track.samples[0], 1024, 5024));
    // The fourth pass runs on to the total: 8,000 samples after the loop
    // start's count of 1,000.
    Append(expected, Slice(track.samples[0], 5024, 1024 + 8000));
    const Samples& heard = voices.Taken(O(output).voice, 0);
    std::size_t same = 0;
    while (same < heard.size() && same < expected.size() && heard[same] == expected[same]) ++same;
    EXPECT_EQ(same, expected.size()) << "the first sample that differs";
    EXPECT_EQ(heard.size(), expected.size());
    EXPECT_EQ(Count("the bytes after the loop end"), 0) << "each sector tail was there to drop";
    DestroySoundOutputLocked(output);
  }
}

// The reader's end callback: back to the loop start's sector, or, with the
// loop off, on to the end of the file with no further limit.
TEST_F(OutputStep_, TheReadersEndCallbackGoesBackToTheLoopStart) {
  AdpcmStreamLayout layout;
  layout.loopFlag = 1;
  layout.loopStart = 1000;
  layout.loopEnd = 5000;
  layout.loopStartByte = 5000;
  layout.loopEndByte = 9000;
  const Track track = Adpcm(1, 6000, layout);
  const uint32_t output = CreateMonoSoundOutputLocked(kSoundOutputStepWork, kSoundOutputStepStereoWork);
  StartOn(output, track.Bytes());
  Pass();
  ASSERT_EQ(O(output).state, kOutputPrepared);
  const uint32_t reader = O(output).fileReader;
  R(reader).sizeSectors = 10;  // a reader over a file of 10 sectors
  OnReaderEndSector(output);
  EXPECT_EQ(R(reader).nextSector, 2) << "5,000 bytes: sector 2";
  EXPECT_EQ(R(reader).loopEndSector, 5);
  O(output).loopEnable = 0;
  OnReaderEndSector(output);
  EXPECT_EQ(R(reader).loopEndSector, 0x7FFFFFFF);
  EXPECT_EQ(S(output).sampleLimit, -1);
}

// Tracks one after another in the source: after a track's end chunk the next
// header, found in the same region or the next one, starts a new track at
// once with its own total as the limit.
TEST_F(OutputStep_, AFollowingTrackPlaysOnAndTheChainEndsWithoutAHeader) {
  const Track one = Adpcm(1, 1000);
  const Track two = Adpcm(1, 700, {}, 0, 11);
  struct Case {
    const char* name;
    std::size_t skip;     // the source's positions moved on first
    std::string between;  // after the first track's end chunk
    bool second;          // a second track follows
  } cases[] = {
      {"100 zero bytes, then a header", 0, std::string(100, '\0'), true},
      {"the header after the ring's end", 4096 - one.Bytes().size(), std::string(6, '\0'), true},
      {"no header", 0, std::string(100, '\0'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t output = CreateMonoSoundOutputLocked(kSoundOutputStepWork, kSoundOutputStepStereoWork);
    const uint32_t source = Ring(4096);  // no overhang: the data wraps in two regions
    vk8test::RecordingVoices voices(kVoiceSpan, kPerPass);
    if (c.skip > 0) {
      const std::string filler(c.skip, '\x55');
      std::size_t at = 0;
      Feed(source, filler, at);
      vk8test::EmptyStream(source, kFeedSpan);
    }
    StartSoundOutputOnBuffer(output, source);
    const std::string bytes = one.Bytes() + c.between + (c.second ? two.Bytes() : std::string());
    std::size_t at = 0;
    Feed(source, bytes, at);
    ASSERT_EQ(at, bytes.size());
    bool checked = false;
    for (int pass = 0; pass < 100 && O(output).state != kOutputEnded; ++pass) {
      RunSoundOutputServiceLocked();
      voices.Pass();
      if (!checked && O(output).discardedSamples != 0) {
        checked = true;
        // Consumed: the end chunk, the bytes before the header, the header
        // and what the new track's first block used.
        EXPECT_EQ(GetAvailable(source, 1), int32_t(two.Bytes().size() - two.header.size()) - S(output).bytesConsumed);
        EXPECT_EQ(S(output).sampleLimit, 700) << "the new track's total";
        EXPECT_EQ(S(output).limitCallback, rex::HostRoutineAddress<&OnTrackEndReached>());
        EXPECT_EQ(O(output).skipZeroFill, 1) << "kept while tracks follow";
      }
    }
    EXPECT_EQ(O(output).state, kOutputEnded);
    EXPECT_EQ(checked, c.second);
    Samples expected = Slice(one.samples[0], 0, 1000);
    if (c.second) Append(expected, Slice(two.samples[0], 0, 700));
    const Samples& heard = voices.Taken(O(output).voice, 0);
    ASSERT_GE(heard.size(), expected.size());
    EXPECT_TRUE(Slice(heard, 0, expected.size()) == expected);
    if (c.second) {
      EXPECT_EQ(O(output).discardedSamples, 1000);
    } else {
      EXPECT_EQ(O(output).discardedSamples, 0);
      EXPECT_EQ(O(output).skipZeroFill, 0) << "switched off";
      EXPECT_EQ(S(output).skipZeroFill, 0);
      EXPECT_EQ(GetAvailable(source, 1), 100) << "the end chunk consumed, the zeros left";
    }
    DestroySoundOutputLocked(output);
  }
}

}  // namespace
}  // namespace file_reader_test
