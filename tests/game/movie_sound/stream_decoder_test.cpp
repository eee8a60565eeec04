// The stream decoders: whole stereo streams of three kinds fed into an input
// ring in pieces and read back from the channel rings, the header step's
// zero fill, waiting and refusals, the decode step's ends (total, end chunk,
// dry input), its room and sample limits, and the setters and getters.
#include "game/movie_sound/stream_decoder.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adpcm_coding.h"
#include "sound_decoder_setup.h"
#include "adpcm_stream.h"
#include "game/math/math_data.h"
#include "game/media_platform/media_core.h"
#include "game/media_platform/media_globals.h"
#include "game/movie_sound/sound_decoder.h"
#include "game/movie_sound/sound_headers.h"
#include "game/movie_sound/sound_player.h"
#include "guest_test.h"
#include "stream_ring_io.h"

namespace {

using namespace game;
using vk8test::AdpcmCoding;
using vk8test::AdpcmStreamLayout;

constexpr uint32_t kStreamDecoderInputArea = 0x40000000;
constexpr uint32_t kOutputArea = 0x40100000;
constexpr uint32_t kStreamDecoderSpan = 0x40200000;
constexpr uint32_t kOutputArray = 0x40200100;
constexpr uint32_t kStreamDecoderPlaces = 0x40200200;
constexpr int32_t kStreamDecoderInputSize = 81000;
constexpr int32_t kStreamDecoderInputOverhang = 8192;
constexpr int32_t kOutputSize = 16384;
constexpr int32_t kOutputOverhang = 1024;

using Channels = std::vector<std::vector<int16_t>>;

struct Stream {
  std::string bytes;
  Channels samples;  // what the channel rings must receive
};

class StreamDecoderTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    vk8test::InstallRoutines(&RegisterMediaPlatformRoutines);
    vk8test::InstallRoutines(&RegisterMovieSoundRoutines);
    for (uint32_t block : {kMediaPlatformDataBlock, kStreamBufferDataBlock, kMovieSoundTablesBlock}) {
      Claim(block, kOwnDataBlockSize);
    }
    Claim(kStreamDecoderInputArea, 0x100000);
    Claim(kOutputArea, 0x100000);
    Claim(kStreamDecoderSpan, 0x1000);
    WriteMediaPlatformData();
    WriteMovieSoundData();
    vk8test::SetUpSoundDecoderImageData([this](uint32_t a, std::size_t n) { Claim(a, n); });
    InitRingStreamBuffers();
    InitStreamDecoders();
    input_ = CreateRingStreamBuffer(kStreamDecoderInputArea, kStreamDecoderInputSize, kStreamDecoderInputOverhang);
    for (uint32_t c = 0; c < 2; ++c) {
      outputs_[c] = CreateRingStreamBuffer(kOutputArea + c * uint32_t(kOutputSize + kOutputOverhang), kOutputSize,
                                           kOutputOverhang);
      WriteBE<uint32_t>(kOutputArray + 4 * c, outputs_[c]);
    }
  }
  void TearDown() override {
    FinalizeStreamDecoders();
    FinalizeRingStreamBuffers();
    GuestMemoryTest::TearDown();
  }

  uint32_t NewStarted(int channels) {
    const uint32_t record = CreateStreamDecoder(input_, channels, kOutputArray);
    if (record != 0) StartStreamDecoder(record);
    return record;
  }
  StreamDecoder& S(uint32_t record) { return *GuestRef<StreamDecoder>(record); }

  std::size_t Feed(const std::string& bytes, std::size_t from, std::size_t most) {
    return vk8test::PutIntoStream(input_, kStreamDecoderSpan, reinterpret_cast<const uint8_t*>(bytes.data()) + from,
                                  bytes.size() - std::min(from, bytes.size()), most);
  }
  // Empties the channel rings into received_.
  void Drain(int channels) {
    received_.resize(std::size_t(channels));
    for (int c = 0; c < channels; ++c) {
      vk8test::EmptyStream(outputs_[c], kStreamDecoderSpan, [&](uint32_t address, int32_t length) {
        for (int32_t i = 0; i + 1 < length; i += 2) received_[std::size_t(c)].push_back(ReadBE<int16_t>(address + uint32_t(i)));
      });
    }
  }
  // Feeds the stream in pieces, one step after each, draining the outputs,
  // then steps until the record leaves its running states.
  void Run(uint32_t record, const std::string& bytes, std::size_t piece, int channels) {
    std::size_t at = 0;
    int idle = 0;
    while (idle < 50) {
      const std::size_t put = Feed(bytes, at, piece);
      at += put;
      StepStreamDecoder(record);
      Drain(channels);
      const int8_t state = S(record).state;
      if (state != kStreamSeekingHeader && state != kStreamDecoding) return;
      idle = put == 0 ? idle + 1 : 0;
    }
  }
  int32_t Unread() { return GetAvailable(input_, 1); }
  // Empties the input and both channel rings (their regions must stay at
  // one position).
  void ResetRings() {
    for (uint32_t ring : {input_, outputs_[0], outputs_[1]}) RingReset(ring);
  }

  // An ADPCM stream of `frames` samples a channel (a sweep, and noise on the
  // second), its end chunk after the frames; the samples are the reference
  // decoder's, cut at the total.
  Stream Adpcm(int channels, int frames, const std::string& end = vk8test::MakeAdpcmEndChunk()) {
    AdpcmStreamLayout layout;
    layout.channels = uint8_t(channels);
    layout.totalFrames = uint32_t(frames);
    layout.sampleRate = 48000;
    layout.cutoff = 700;
    AdpcmCoding coding = vk8test::PredictorCoding(700, 48000, kStreamDecoderPlaces);
    Channels input = {vk8test::SweepSignal(frames, 48000, 15000)};
    if (channels == 2) input.push_back(vk8test::NoiseSignal(frames, 5, 9000));
    AdpcmCoding encoder = coding;
    const std::string coded = vk8test::EncodeAdpcm(input, encoder);
    AdpcmCoding reference = coding;
    Stream s{vk8test::MakeAdpcmStreamHeader(layout) + coded + end,
             vk8test::DecodeAdpcmReference(coded, channels, int32_t(coded.size() / 18), reference)};
    for (auto& c : s.samples) c.resize(std::size_t(frames));
    return s;
  }

  uint32_t input_ = 0;
  uint32_t outputs_[2] = {};
  Channels received_;
};

// Plain 16-bit stereo samples, little-endian pairs as WAVE and .snd carry them.
Stream PlainStereo(const std::string& header, int frames) {
  Stream s{header, {vk8test::ToneSignal(frames, 440.0, 48000, 12000), vk8test::NoiseSignal(frames, 9, 7000)}};
  for (int f = 0; f < frames; ++f) {
    for (int c = 0; c < 2; ++c) s.bytes += vk8test::Le16(uint16_t(s.samples[std::size_t(c)][std::size_t(f)]));
  }
  return s;
}

constexpr int kStreamDecoderFrames = 12000;  // the channel rings wrap; not a whole number of ADPCM frames

TEST_F(StreamDecoderTest, StereoStreamsOfEveryKindArriveWholeInAnyPieces) {
  struct Kind {
    const char* name;
    int32_t codec;
  } kinds[] = {{"ADPCM", kCodecAdpcm}, {"WAVE", kCodecWave}, {".snd", kCodecSnd}};
  for (const Kind& k : kinds) {
    const Stream stream = k.codec == kCodecAdpcm ? Adpcm(2, kStreamDecoderFrames)
                          : k.codec == kCodecWave
                              ? PlainStereo(vk8test::WaveHeader(2, 48000, 16, 4, uint32_t(kStreamDecoderFrames * 4)), kStreamDecoderFrames)
                              : PlainStereo(vk8test::SndHeader(3, 2, 48000, uint32_t(kStreamDecoderFrames * 4)), kStreamDecoderFrames);
    for (const std::size_t piece : {std::size_t(1), std::size_t(997), std::size_t(20000)}) {
      SCOPED_TRACE(testing::Message() << k.name << " in pieces of " << piece);
      received_.clear();
      const uint32_t record = NewStarted(2);
      ASSERT_NE(record, 0u);
      Run(record, stream.bytes, piece, 2);
      EXPECT_EQ(S(record).state, kStreamFinished);
      EXPECT_EQ(GetStreamDecoderCodecKind(record), k.codec);
      EXPECT_EQ(GetStreamDecoderTotalSamples(record), kStreamDecoderFrames);
      EXPECT_EQ(GetStreamDecoderSamplesDelivered(record), kStreamDecoderFrames);
      ASSERT_EQ(received_.size(), 2u);
      EXPECT_TRUE(received_[0] == stream.samples[0]) << received_[0].size() << " samples in channel 0";
      EXPECT_TRUE(received_[1] == stream.samples[1]) << received_[1].size() << " samples in channel 1";
      if (k.codec == kCodecAdpcm && piece == 20000) {
        EXPECT_EQ(Unread(), 0) << "the end chunk is consumed";
      }
      DestroyStreamDecoder(record);
      ResetRings();
    }
  }
}

TEST_F(StreamDecoderTest, TheHeaderStepConsumesZerosInPairsAndWaitsForAWholeHeader) {
  const std::string wave = vk8test::WaveHeader(2, 48000, 16, 4, 400);
  const std::string raw = vk8test::RawPcmHeader(2, 32000, 100);
  struct Case {
    const char* name;
    std::string bytes;
    int8_t state;
    int32_t unread;  // input bytes left after one step
    bool reported;
  } cases[] = {
      {"6 zeros, a header", std::string(6, '\0') + wave + "abcd", kStreamDecoding, 4, false},
      {"3 zeros, data", std::string(3, '\0') + wave, kStreamFailed, int32_t(wave.size()) + 3, true},
      {"10 bytes", "0123456789", kStreamSeekingHeader, 10, false},
      {"30 bytes of a 44-byte header", wave.substr(0, 30), kStreamSeekingHeader, 30, false},
      {"no known header", std::string(40, 'x'), kStreamFailed, 40, true},
      {"5 zeros so far", std::string(5, '\0'), kStreamSeekingHeader, 1, false},
      {"a raw PCM header", raw + "pcm!", kStreamDecoding, 4, false},
  };
  int reports = 0;
  WriteBE<uint32_t>(kSoundMessageChannelAddress, fakes_.AddAnywhere([&](rex::PPCContext&, uint8_t*) { ++reports; }));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reports = 0;
    const uint32_t record = NewStarted(2);
    Feed(c.bytes, 0, c.bytes.size());
    StepStreamDecoder(record);
    EXPECT_EQ(S(record).state, c.state);
    EXPECT_EQ(Unread(), c.unread);
    EXPECT_EQ(reports, c.reported ? 1 : 0);
    if (c.state == kStreamDecoding) {
      EXPECT_EQ(S(record).headerSize, int32_t(c.bytes.size()) - 4 - (c.bytes[0] == 0 ? 6 : 0));
    }
    DestroyStreamDecoder(record);
    ResetRings();
  }
  // The raw PCM header's first 64 bytes stay in the record.
  const uint32_t record = NewStarted(1);
  Feed(raw + "pcm!", 0, raw.size() + 4);
  StepStreamDecoder(record);
  ASSERT_EQ(GetStreamDecoderCodecKind(record), kCodecRawPcm);
  EXPECT_EQ(std::memcmp(rex::GuestToHost(GetStreamDecoderHeaderCopy(record)), raw.data(), 64), 0);
  // A header's rest arriving later is read then.
  const uint32_t waiting = NewStarted(2);
  RingReset(input_);
  Feed(std::string(2, '\0') + wave, 0, 20);
  StepStreamDecoder(waiting);
  EXPECT_EQ(S(waiting).state, kStreamSeekingHeader);
  EXPECT_EQ(Unread(), 18) << "the zero pair is consumed, the header's start waits";
  Feed(std::string(2, '\0') + wave, 20, 100);
  StepStreamDecoder(waiting);
  EXPECT_EQ(S(waiting).state, kStreamDecoding);
  EXPECT_EQ(Unread(), 0);
}

TEST_F(StreamDecoderTest, TheStreamEndsAtItsTotalAtItsEndChunkAndWhereDryInputEndsIt) {
  // A total of 1,000 samples: the last block gives 1,024, 1,000 are delivered
  // and the feed after them ends the stream (no end chunk here).
  {
    const Stream s = Adpcm(1, 1000, "");
    const uint32_t record = NewStarted(1);
    received_.clear();
    Run(record, s.bytes, 1 << 20, 1);
    EXPECT_EQ(S(record).state, kStreamFinished);
    EXPECT_EQ(GetStreamDecoderSamplesDelivered(record), 1000);
    EXPECT_TRUE(received_[0] == s.samples[0]);
    DestroyStreamDecoder(record);
    ResetRings();
  }
  // An end chunk of 20 bytes of which 12 have arrived: finished, and the
  // chunk stays in the input.
  {
    const Stream s = Adpcm(1, 64, vk8test::MakeAdpcmEndChunk(16));
    const uint32_t record = NewStarted(1);
    SetStreamDecoderSamplesDecoded(record, -1000);  // the total does not end it first
    Run(record, s.bytes.substr(0, s.bytes.size() - 8), 1 << 20, 1);
    EXPECT_EQ(S(record).state, kStreamFinished);
    EXPECT_EQ(Unread(), 12);
    DestroyStreamDecoder(record);
    ResetRings();
  }
  // Zero fill after the end chunk: consumed with the flag up to the first
  // non-zero byte, left without it.
  for (const int flag : {0, 1}) {
    SCOPED_TRACE(flag);
    const Stream s = Adpcm(1, 64);
    std::string tail(3011, '\0');
    tail[3000] = 'X';
    const uint32_t record = NewStarted(1);
    SetStreamDecoderSkipZeroFill(record, flag);
    Run(record, s.bytes + tail, 1 << 20, 1);
    EXPECT_EQ(S(record).state, kStreamFinished);
    EXPECT_EQ(Unread(), flag ? 11 : 3011);
    DestroyStreamDecoder(record);
    ResetRings();
  }
  // A .snd stream ends where its input runs dry, whatever its total says.
  {
    const Stream s = PlainStereo(vk8test::SndHeader(3, 2, 48000, 4000), 100);
    const uint32_t record = NewStarted(2);
    received_.clear();
    Run(record, s.bytes, 1 << 20, 2);
    EXPECT_EQ(S(record).state, kStreamFinished);
    EXPECT_EQ(GetStreamDecoderSamplesDelivered(record), 100);
    EXPECT_TRUE(received_[1] == s.samples[1]);
  }
}

TEST_F(StreamDecoderTest, NothingIsDecodedWithoutRoomAndTheSampleLimitHoldsBlocks) {
  const Stream s = Adpcm(1, 4000);
  const uint32_t record = NewStarted(1);
  Feed(s.bytes, 0, s.bytes.size());
  StepStreamDecoder(record);  // the header
  ASSERT_EQ(S(record).state, kStreamDecoding);
  const int32_t block = GetStreamDecoderBlockSamples(record);
  ASSERT_GT(block, 0);
  // Fill the ring's free side but for fewer samples than a block.
  TakeRegion(outputs_[0], 0, kOutputSize - 2 * (block - 1), kStreamDecoderSpan);
  PutRegion(outputs_[0], 1, kStreamDecoderSpan);
  const int32_t unread = Unread();
  StepStreamDecoder(record);
  EXPECT_EQ(Unread(), unread) << "no room: the input waits";
  EXPECT_EQ(GetStreamDecoderSamplesDelivered(record), 0);
  Drain(1);
  received_.clear();
  // A sample limit of 100: the blocks stop there (the frame the limit cuts
  // is consumed whole: 4 frames of 32, 100 samples delivered), and from then
  // on every feed calls the limit callback until the counter is reset.
  int calls = 0;
  SetStreamDecoderLimitCallback(record, fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    EXPECT_EQ(ctx.r3.u32, 0x77u);
    ++calls;
  }), 0x77);
  SetStreamDecoderSampleLimit(record, 100);
  for (int i = 0; i < 4; ++i) {
    StepStreamDecoder(record);
    Drain(1);
  }
  EXPECT_EQ(GetStreamDecoderSamplesDelivered(record), 100);
  EXPECT_EQ(S(record).bytesConsumed, 4 * 18);
  EXPECT_EQ(S(record).bytesSinceLimit, 4 * 18);
  for (int i = 1; i <= 2; ++i) {
    const int before = calls;
    StepStreamDecoder(record);
    EXPECT_EQ(calls, before + 1) << "every feed at the limit";
  }
  EXPECT_GE(calls, 2);
  SetStreamDecoderSamplesSinceLimit(record, 0);
  const int before = calls;
  StepStreamDecoder(record);
  Drain(1);
  EXPECT_EQ(calls, before) << "no call below the limit";
  for (int i = 0; i < 3 && GetStreamDecoderSamplesDelivered(record) < 200; ++i) {
    StepStreamDecoder(record);
    Drain(1);
  }
  EXPECT_EQ(GetStreamDecoderSamplesDelivered(record), 200);
  // The call limit caps one call's samples.
  SetStreamDecoderSampleLimit(record, -1);
  SetStreamDecoderCallLimit(record, 64);
  StepStreamDecoder(record);
  EXPECT_EQ(GetStreamDecoderSamplesDelivered(record), 264);
  Drain(1);
  std::vector<int16_t> expected;
  for (const auto& [from, to] : {std::pair{0, 100}, std::pair{128, 228}, std::pair{256, 320}}) {
    expected.insert(expected.end(), s.samples[0].begin() + from, s.samples[0].begin() + to);
  }
  EXPECT_TRUE(received_[0] == expected);
}

TEST_F(StreamDecoderTest, ThePoolCountersAndGetters) {
  std::vector<uint32_t> records;
  for (uint32_t i = 0; i < kStreamDecoderCount; ++i) records.push_back(CreateStreamDecoder(input_, 2, kOutputArray));
  for (uint32_t r : records) ASSERT_NE(r, 0u);
  EXPECT_EQ(CreateStreamDecoder(input_, 2, kOutputArray), 0u);
  const uint32_t r = records[3];
  const StreamDecoder& s = S(r);
  EXPECT_EQ(s.state, kStreamStopped);
  EXPECT_EQ(s.callLimit, 0x7FFFFFFF);
  EXPECT_EQ(s.sampleLimit, -1);
  EXPECT_EQ(s.outputs[1], outputs_[1]);
  const SoundDecoder& d = DecoderAt(s.decoder);
  EXPECT_EQ(d.outputBuffer, kOutputArea);
  EXPECT_EQ(d.outputCapacity, kOutputSize / 2);
  EXPECT_EQ(d.planeDistance, (kOutputSize + kOutputOverhang) / 2);
  EXPECT_EQ(d.requestCallback, rex::HostRoutineAddress<&ProvideDecoderOutput>());
  EXPECT_EQ(d.requestArgument, r);
  // The info getters read the decoder only once its header is read.
  DecoderAt(s.decoder).infoWord = 1;
  DecoderAt(s.decoder).infoValue = 9;
  DecoderAt(s.decoder).infoPair[1] = 40;
  StartStreamDecoder(r);
  EXPECT_EQ(GetStreamDecoderInfoPair(r, 1), uint32_t(-128));
  EXPECT_EQ(GetStreamDecoderInfoValue(r), 0u);
  for (const int8_t state : {kStreamDecoding, kStreamFinished}) {
    GuestRef<StreamDecoder>(r)->state = state;
    EXPECT_EQ(GetStreamDecoderInfoPair(r, 1), 40u);
    EXPECT_EQ(GetStreamDecoderInfoValue(r), 9u);
  }
  DecoderAt(s.decoder).infoWord = 0;
  for (const int8_t state : {kStreamStopped, kStreamSeekingHeader, kStreamDecoding, kStreamFinished}) {
    GuestRef<StreamDecoder>(r)->state = state;
    EXPECT_EQ(GetStreamDecoderInfoValue(r), 0u);
  }
  EXPECT_EQ(GetStreamDecoderLoopStartByte(0), 0);
  // Any record's state byte, as an unsigned byte; none gives 255.
  GuestRef<StreamDecoder>(r)->state = -1;
  EXPECT_EQ(GetStateByte(r), 255u);
  GuestRef<StreamDecoder>(r)->state = kStreamFinished;
  EXPECT_EQ(GetStateByte(r), 3u);
  EXPECT_EQ(GetStateByteUnchecked(r), 3u);
  EXPECT_EQ(GetStateByte(records[5]), 0u);
  EXPECT_EQ(GetStateByte(0), 255u);
  StopStreamDecoder(r);
  EXPECT_EQ(GetStreamDecoderState(r), kStreamStopped);
  // Destroying frees the record and its sound decoder.
  const uint32_t decoder = s.decoder;
  DestroyStreamDecoder(r);
  DestroyStreamDecoder(0);
  EXPECT_EQ(DecoderAt(decoder).inUse, 0u);
  EXPECT_EQ(CreateStreamDecoder(input_, 2, kOutputArray), r);
  // The pool is counted: the last finalize clears it.
  InitStreamDecoders();
  FinalizeStreamDecoders();
  EXPECT_EQ(S(r).inUse, 1);
  FinalizeStreamDecoders();
  EXPECT_EQ(S(r).inUse, 0);
  InitStreamDecoders();
}

}  // namespace
