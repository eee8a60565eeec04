// The ADPCM coding: the predictor coefficients, the frame decoder's
// arithmetic (scales, codes, prediction, saturation, end markers, the
// scramble sequence, the downmix) and the decode jobs, compared with the
// tests' reference decoder on signals the tests' encoder made.
#include "game/movie_sound/adpcm_decoding.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adpcm_coding.h"
#include "sound_decoder_setup.h"
#include "game/math/math_data.h"
#include "guest_test.h"

namespace {

using namespace game;
using vk8test::AdpcmCoding;

constexpr uint32_t kFrames = 0x40000000;
constexpr uint32_t kOut1 = 0x40100000;
constexpr uint32_t kOut2 = 0x40200000;
constexpr uint32_t kHistory1 = 0x40300000;
constexpr uint32_t kHistory2 = 0x40300010;
constexpr uint32_t kState = 0x40300020;
constexpr uint32_t kPlaces = 0x40300040;

class AdpcmTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(kMovieSoundTablesBlock, kOwnDataBlockSize);
    Claim(kFrames, 0x400000);
    vk8test::SetUpSoundDecoderImageData([this](uint32_t a, std::size_t n) { Claim(a, n); });
    ClearAdpcmJobTable();
  }

  void PutFrames(const std::string& bytes) { WriteBytes(kFrames, bytes.data(), bytes.size()); }
  std::vector<int16_t> Samples(uint32_t at, int count) {
    std::vector<int16_t> out;
    for (int i = 0; i < count; ++i) out.push_back(ReadBE<int16_t>(at + 2 * uint32_t(i)));
    return out;
  }
  void PutHistory(uint32_t at, int16_t newest, int16_t older) {
    WriteBE<int16_t>(at, newest);
    WriteBE<int16_t>(at + 2, older);
  }
  std::pair<int16_t, int16_t> History(uint32_t at) { return {ReadBE<int16_t>(at), ReadBE<int16_t>(at + 2)}; }
};

// A frame of a scale word and 16 code bytes, the first `first` and the rest
// `rest`.
std::string Frame(uint16_t word, uint8_t first, uint8_t rest = 0) {
  std::string f(18, char(rest));
  f[0] = char(word >> 8);
  f[1] = char(word);
  f[2] = char(first);
  return f;
}

TEST_F(AdpcmTest, PredictorCoefficientsFollowTheCutOffAndTheRate) {
  // Against the formula in double precision, truncated: the single-precision
  // steps move the result by a unit at most.
  struct Case {
    int32_t cutoff, rate;
    int32_t c1, c2;
  } cases[] = {{500, 44100, 7334, -3283}, {500, 48000, 7400, -3342}, {1000, 22050, 5287, -1706}, {8000, 16000, 708, -30}};
  for (const Case& c : cases) {
    ComputePredictorCoefficients(c.cutoff, c.rate, kPlaces, kPlaces + 2);
    EXPECT_NEAR(ReadBE<int16_t>(kPlaces), c.c1, 1) << c.cutoff << " at " << c.rate;
    EXPECT_NEAR(ReadBE<int16_t>(kPlaces + 2), c.c2, 1) << c.cutoff << " at " << c.rate;
  }
  // A rate of 0: not a number all through, both coefficients 0.
  WriteBE<uint32_t>(kPlaces, 0x12345678);
  ComputePredictorCoefficients(500, 0, kPlaces, kPlaces + 2);
  EXPECT_EQ(ReadBE<uint32_t>(kPlaces), 0u);
}

TEST_F(AdpcmTest, AFrameDecodesByItsScaleCodesAndPrediction) {
  // Zero coefficients and history: the first sample is code x scale.
  struct Case {
    uint16_t word;
    uint8_t first;
    int16_t sample;
  } cases[] = {
      {0x0000, 0x10, 1},      {0x1FFF, 0x10, 8192},    {0x7FFF, 0x10, 8192},  // bits 13, 14 masked
      {0x0009, 0x80, -80},    {0x0009, 0x70, 70},      {0x1FFF, 0x70, 32767},  // 57344 saturated
      {0x0000, 0x0F, 0},
  };
  for (const Case& c : cases) {
    PutFrames(Frame(c.word, c.first));
    PutHistory(kHistory1, 0, 0);
    WriteBE<uint16_t>(kState, 0);
    EXPECT_EQ(DecodeAdpcmMono(kFrames, 1, kOut1, kHistory1, 0, 0, kState, 0, 0), 1);
    EXPECT_EQ(ReadBE<int16_t>(kOut1), c.sample) << std::hex << c.word << " " << int(c.first);
  }
  // The second sample is the low nibble's table value (0x0F: -1) times the
  // scale; the worked sample: history 1000, 500, coefficients 4096, -2048,
  // scale 10, code 3: (4,096,000 - 1,024,000) >> 12 = 750, + 30 = 780.
  PutFrames(Frame(0x0009, 0x3F));
  PutHistory(kHistory1, 1000, 500);
  EXPECT_EQ(DecodeAdpcmMono(kFrames, 1, kOut1, kHistory1, 4096, -2048, kState, 0, 0), 1);
  EXPECT_EQ(ReadBE<int16_t>(kOut1), 780);
  // Second: code -1 x 10 + (4096 x 780 - 2048 x 1000) >> 12 = -10 + 280.
  EXPECT_EQ(ReadBE<int16_t>(kOut1 + 2), 270);
  // A coefficient 1 of 4096 over newest -1: the shift rounds toward minus
  // infinity (-1, not 0), so code 0 keeps -1.
  PutFrames(Frame(0x0000, 0x00));
  PutHistory(kHistory1, -1, 0);
  DecodeAdpcmMono(kFrames, 1, kOut1, kHistory1, 4096, 0, kState, 0, 0);
  EXPECT_EQ(ReadBE<int16_t>(kOut1), -1);
  EXPECT_EQ(History(kHistory1), std::make_pair(int16_t(-1), int16_t(-1)));
  // Only the low 16 bits of a coefficient count: 0x10000 + 4096 is 4096.
  PutHistory(kHistory1, 1000, 500);
  PutFrames(Frame(0x0009, 0x3F));
  DecodeAdpcmMono(kFrames, 1, kOut1, kHistory1, 0x11000, -2048, kState, 0, 0);
  EXPECT_EQ(ReadBE<int16_t>(kOut1), 780);
  // A saturated sample is what the history keeps.
  PutFrames(Frame(0x1FFF, 0x77, 0x77));
  PutHistory(kHistory1, 0, 0);
  DecodeAdpcmMono(kFrames, 1, kOut1, kHistory1, 0, 0, kState, 0, 0);
  EXPECT_EQ(History(kHistory1), std::make_pair(int16_t(32767), int16_t(32767)));
}

TEST_F(AdpcmTest, EndMarkersStopTheDecodeAndKeepTheHistories) {
  // Mono, marker in the third frame: 2 frames, the sequence stepped twice
  // (1 -> 3 -> 7 with multiplier 2, addend 1), the history as before.
  PutFrames(Frame(0x0001, 0x11, 0x11) + Frame(0x0001, 0x11, 0x11) + Frame(0x8000, 0x77) + Frame(0x0001, 0x11));
  PutHistory(kHistory1, 5, 6);
  WriteBE<uint16_t>(kState, 1);
  WriteBE<int16_t>(kOut1 + 2 * 64, 1234);
  EXPECT_EQ(DecodeAdpcmMono(kFrames, 4, kOut1, kHistory1, 0, 0, kState, 2, 1), 2);
  EXPECT_EQ(ReadBE<uint16_t>(kState), 7);
  EXPECT_EQ(History(kHistory1), std::make_pair(int16_t(5), int16_t(6)));
  EXPECT_EQ(ReadBE<int16_t>(kOut1 + 2 * 64), 1234);  // nothing of the third frame
  // Stereo, marker on the second pair's second channel: 2, three steps.
  PutFrames(Frame(0x0001, 0x11) + Frame(0x0001, 0x11) + Frame(0x0001, 0x11) + Frame(0x8000, 0x11));
  PutHistory(kHistory1, 5, 6);
  PutHistory(kHistory2, 7, 8);
  WriteBE<uint16_t>(kState, 1);
  EXPECT_EQ(DecodeAdpcmStereo(kFrames, 4, kOut1, kHistory1, kOut2, kHistory2, 0, 0, kState, 2, 1), 2);
  EXPECT_EQ(ReadBE<uint16_t>(kState), 15);
  EXPECT_EQ(History(kHistory1), std::make_pair(int16_t(5), int16_t(6)));
  EXPECT_EQ(History(kHistory2), std::make_pair(int16_t(7), int16_t(8)));
  // An odd count decodes whole pairs and returns the count; 0 or less
  // decodes nothing and writes the histories back unchanged.
  PutFrames(Frame(0x0001, 0x11) + Frame(0x0001, 0x11) + Frame(0x0001, 0x22) + Frame(0x0001, 0x22) +
            Frame(0x0001, 0x33) + Frame(0x0001, 0x33));
  WriteBE<int16_t>(kOut1 + 128, 999);
  WriteBE<uint16_t>(kState, 0);
  EXPECT_EQ(DecodeAdpcmStereo(kFrames, 5, kOut1, kHistory1, kOut2, kHistory2, 0, 0, kState, 0, 0), 5);
  EXPECT_EQ(ReadBE<int16_t>(kOut1), 2);       // code 1, scale 2
  EXPECT_EQ(ReadBE<int16_t>(kOut1 + 64), 4);  // the second pair: code 2
  EXPECT_EQ(ReadBE<int16_t>(kOut1 + 128), 999);
  EXPECT_EQ(DecodeAdpcmStereo(kFrames, -4, kOut1, kHistory1, kOut2, kHistory2, 0, 0, kState, 0, 0), -4);
  EXPECT_EQ(DecodeAdpcmMono(kFrames, 0, kOut1, kHistory1, 0, 0, kState, 0, 0), 0);
}

TEST_F(AdpcmTest, TheDownmixIsSevenTenthsOfTheSumTruncatedAndSaturated) {
  // Both nibbles of every code byte alike: every sample of a channel is the
  // same, so the histories end on the unmixed samples.
  struct Case {
    uint16_t left_word, right_word;
    uint8_t left, right;
    int16_t l, r, mix;
  } cases[] = {
      {4680, 4680, 0x77, 0x77, 32767, 32767, 32767},  // 45873, saturated
      {0, 0, 0x11, 0x00, 1, 0, 0},                    // 7 / 10
      {0, 0, 0xFF, 0x00, -1, 0, 0},                   // -7 / 10 toward zero
      {9, 9, 0x77, 0x33, 70, 30, 70},                 // (70 + 30) x 7 / 10
      {9, 9, 0x88, 0x88, -80, -80, -112},             // -160 x 7 / 10
  };
  for (const Case& c : cases) {
    PutFrames(Frame(c.left_word, c.left, c.left) + Frame(c.right_word, c.right, c.right));
    PutHistory(kHistory1, 0, 0);
    PutHistory(kHistory2, 0, 0);
    EXPECT_EQ(DecodeAdpcmStereoDownmix(kFrames, 2, kOut1, kHistory1, kOut2, kHistory2, 0, 0, kState, 0, 0), 2);
    EXPECT_EQ(Samples(kOut1, 32), std::vector<int16_t>(32, c.mix)) << c.l << " + " << c.r;
    EXPECT_EQ(Samples(kOut2, 32), std::vector<int16_t>(32, c.mix));
    EXPECT_EQ(History(kHistory1), std::make_pair(c.l, c.l));
    EXPECT_EQ(History(kHistory2), std::make_pair(c.r, c.r));
  }
  // The switch chooses: 0 separate channels, else the downmix.
  PutFrames(Frame(9, 0x77, 0x77) + Frame(9, 0x33, 0x33));
  for (int32_t sw : {0, 1}) {
    WriteBE<int32_t>(kSoundDecoderGlobalsAddress, sw);
    DecodeAdpcmStereoFrames(kFrames, 2, kOut1, kHistory1, kOut2, kHistory2, 0, 0, kState, 0, 0);
    EXPECT_EQ(ReadBE<int16_t>(kOut1), 70);
    EXPECT_EQ(ReadBE<int16_t>(kOut2), sw ? 70 : 30);
  }
}

// Three signals: a sweep, noise and a tone, with silence at the start.
std::vector<int16_t> Signal(int kind, int count, int32_t rate) {
  std::vector<int16_t> s;
  if (kind == 0) s = vk8test::SweepSignal(count, rate, 20000);
  if (kind == 1) s = vk8test::NoiseSignal(count, 77, 12000);
  if (kind == 2) s = vk8test::ToneSignal(count, 440.0, rate, 16000);
  for (int i = 0; i < 64 && i < count; ++i) s[std::size_t(i)] = 0;
  return s;
}

TEST_F(AdpcmTest, JobsInBlocksGiveTheReferenceDecodersSamples) {
  struct Case {
    int channels;
    uint16_t state, multiplier, addend;
    bool downmix;
  } cases[] = {
      {1, 0, 0, 0, false},
      {1, 0x1234, 0x4E6D, 0x3039, false},
      {2, 0, 0, 0, false},
      {2, 0x0421, 0x0D05, 0x7AB1, false},
      {2, 0x0421, 0x0D05, 0x7AB1, true},
  };
  constexpr int kSamples = 32 * 41;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, scramble " << c.state << ", downmix " << c.downmix);
    WriteBE<int32_t>(kSoundDecoderGlobalsAddress, c.downmix ? 1 : 0);
    const uint32_t job = AllocAdpcmJob();
    ASSERT_NE(job, 0u);
    AdpcmCoding coding;
    ComputePredictorCoefficients(500, 44100, kPlaces, kPlaces + 2);
    coding.coefficient1 = ReadBE<int16_t>(kPlaces);
    coding.coefficient2 = ReadBE<int16_t>(kPlaces + 2);
    coding.scrambleState = c.state;
    coding.scrambleMultiplier = c.multiplier;
    coding.scrambleAddend = c.addend;
    std::vector<std::vector<int16_t>> input = {Signal(0, kSamples, 44100)};
    if (c.channels == 2) input.push_back(Signal(c.downmix ? 2 : 1, kSamples, 44100));
    AdpcmCoding encoder = coding;
    const std::string frames = vk8test::EncodeAdpcm(input, encoder);
    const int32_t frame_count = int32_t(frames.size() / 18);
    // Only silent frames carry the scale word 0 (unscrambled).
    if (c.state == 0 && c.multiplier == 0) {
      for (int32_t f = 0; f < frame_count; ++f) {
        const bool zero_word = frames[std::size_t(f) * 18] == 0 && frames[std::size_t(f) * 18 + 1] == 0;
        EXPECT_EQ(zero_word, f / c.channels < 2) << "frame " << f;
      }
    }
    PutFrames(frames);
    AdpcmCoding reference = coding;
    const auto expected = vk8test::DecodeAdpcmReference(frames, c.channels, frame_count, reference, c.downmix);
    SetAdpcmJobScramble(job, c.state, c.multiplier, c.addend);
    // Blocks of 1 to 7 frames (per channel), the state carried over.
    int32_t done = 0;
    for (int32_t block = 1; done < frame_count; block = block % 7 + 1) {
      const int32_t count = std::min(block * c.channels, frame_count - done);
      const uint32_t at = uint32_t(done / c.channels) * 64;
      const int32_t stored = c.channels == 2
                                 ? SubmitAdpcmStereoJob(job, kFrames + uint32_t(done) * 18, count, kOut1 + at, kOut2 + at)
                                 : SubmitAdpcmMonoJob(job, kFrames + uint32_t(done) * 18, count, kOut1 + at, 0);
      ASSERT_EQ(stored, 1);
      StartAdpcmJob(job);
      RunAdpcmJob(job);
      ASSERT_EQ(GetAdpcmJobState(job), uint32_t(kJobDone));
      EXPECT_EQ(GetAdpcmJobResult(job), count);
      AcknowledgeAdpcmJob(job);
      done += count;
    }
    EXPECT_EQ(GuestRef<AdpcmDecodeJob>(job)->scrambleState, reference.scrambleState);
    for (int ch = 0; ch < c.channels; ++ch) {
      EXPECT_EQ(Samples(ch == 0 ? kOut1 : kOut2, kSamples), expected[std::size_t(ch)]) << "channel " << ch;
    }
    // The decode follows the signal: the coding is close to its input.
    double error = 0, power = 0;
    for (int i = 0; i < kSamples; ++i) {
      error += std::pow(double(expected[0][std::size_t(i)]) - input[0][std::size_t(i)], 2);
      power += std::pow(double(input[0][std::size_t(i)]), 2);
    }
    if (!c.downmix) {
      EXPECT_LT(error, power / 50);
    }
    FreeAdpcmJob(job);
  }
}

TEST_F(AdpcmTest, TheJobTableGivesTheLowestFreeSlot) {
  std::vector<uint32_t> jobs;
  for (uint32_t i = 0; i < kAdpcmJobCount; ++i) {
    jobs.push_back(AllocAdpcmJob());
    ASSERT_NE(jobs.back(), 0u);
    EXPECT_EQ(GuestRef<AdpcmDecodeJob>(jobs.back())->slot, i);
  }
  EXPECT_EQ(AllocAdpcmJob(), 0u);
  FreeAdpcmJob(jobs[5]);
  FreeAdpcmJob(0);
  EXPECT_EQ(AllocAdpcmJob(), jobs[5]);
  // A fresh job: idle, result 0, histories 0, the coefficients of 500 Hz at
  // 44,100 Hz.
  const AdpcmDecodeJob& fresh = *GuestRef<AdpcmDecodeJob>(jobs[5]);
  ComputePredictorCoefficients(500, 44100, kPlaces, kPlaces + 2);
  EXPECT_EQ(fresh.state, 0u);
  EXPECT_EQ(fresh.result, 0);
  EXPECT_EQ(int16_t(fresh.coefficient1), ReadBE<int16_t>(kPlaces));
  EXPECT_EQ(int16_t(fresh.coefficient2), ReadBE<int16_t>(kPlaces + 2));
  EXPECT_EQ(fresh.history1.newest, 0);
}

TEST_F(AdpcmTest, AJobMovesOnlyThroughItsStates) {
  const uint32_t job = AllocAdpcmJob();
  AdpcmDecodeJob& j = *GuestRef<AdpcmDecodeJob>(job);
  PutFrames(Frame(1, 0x11) + Frame(1, 0x11) + Frame(1, 0x11) + Frame(1, 0x11) + Frame(1, 0x11) + Frame(1, 0x11) +
            Frame(1, 0x11));
  // Run in state 0 does nothing.
  RunAdpcmJob(job);
  EXPECT_EQ(GetAdpcmJobState(job), 0u);
  EXPECT_EQ(SubmitAdpcmStereoJob(job, kFrames, 7, kOut1, kOut2), 1);
  StartAdpcmJob(job);
  EXPECT_EQ(GetAdpcmJobState(job), 1u);
  // Pending: submit refused, the request intact; acknowledge ignored.
  for (uint32_t state : {1u, 2u, 3u}) {
    j.state = state;
    EXPECT_EQ(SubmitAdpcmMonoJob(job, 0x1000, 1, 0x2000, 0), 0);
    EXPECT_EQ(j.input, kFrames);
    EXPECT_EQ(j.channelCount, 2u);
  }
  j.state = 1;
  AcknowledgeAdpcmJob(job);
  EXPECT_EQ(GetAdpcmJobState(job), 1u);
  WriteBE<int16_t>(kOut1 + 3 * 64, 555);
  RunAdpcmJob(job);
  EXPECT_EQ(GetAdpcmJobState(job), 3u);
  EXPECT_EQ(GetAdpcmJobResult(job), 7);  // three pairs decoded, 7 returned
  EXPECT_NE(ReadBE<int16_t>(kOut1 + 2 * 64), 0);
  EXPECT_EQ(ReadBE<int16_t>(kOut1 + 3 * 64), 555);
  WriteBE<int16_t>(kOut1, 0);
  RunAdpcmJob(job);  // done: nothing again
  EXPECT_EQ(ReadBE<int16_t>(kOut1), 0);
  AcknowledgeAdpcmJob(job);
  EXPECT_EQ(GetAdpcmJobState(job), 0u);
  // Histories travel by channel.
  WriteBE<int16_t>(kPlaces, 100);
  WriteBE<int16_t>(kPlaces + 2, 200);
  WriteBE<int16_t>(kPlaces + 4, 1);
  WriteBE<int16_t>(kPlaces + 6, 2);
  SetAdpcmJobHistory(job, kPlaces, kPlaces + 4);
  EXPECT_EQ(j.history1.newest, 100);
  EXPECT_EQ(j.history1.older, 1);
  EXPECT_EQ(j.history2.newest, 200);
  EXPECT_EQ(j.history2.older, 2);
  GetAdpcmJobHistory(job, kPlaces + 8, kPlaces + 12);
  EXPECT_EQ(ReadBE<int16_t>(kPlaces + 10), 200);
  EXPECT_EQ(ReadBE<int16_t>(kPlaces + 12), 1);
  // Reset: idle and zero histories, the scramble and coefficients kept.
  SetAdpcmJobScramble(job, 5, 6, 7);
  const int16_t c1 = j.coefficient1;
  j.state = 2;
  ResetAdpcmJob(job);
  EXPECT_EQ(j.state, 0u);
  EXPECT_EQ(j.history2.older, 0);
  EXPECT_EQ(j.scrambleAddend, 7);
  EXPECT_EQ(j.coefficient1, c1);
  GetAdpcmJobScramble(job, kPlaces, kPlaces + 2, kPlaces + 4);
  EXPECT_EQ(ReadBE<uint16_t>(kPlaces + 2), 6);
}

}  // namespace
