/*
 * Drives the console audio library through its guest calls and checks the samples, statuses,
 * completions and statistics that come out. The fixture's helpers write big-endian creation,
 * output, effect and packet records into guest memory, create voices from them and pull frames
 * with Mix, which is what moves time forward under the manual clock. A typical test creates a
 * voice, submits packets, starts it, mixes, and compares the six interleaved speaker channels with
 * values worked out by hand. The last test leaves the fixture aside and lets the library mix by
 * its own clock.
 */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <numbers>
#include <vector>

#include "console/audio.h"
#include "guest_test.h"
#include "rex/system/xthread.h"

namespace {

using vk8test::GuestMemoryTest;

constexpr uint32_t kRecords = 0x40000000;  // creation, output and packet records
// Records grow upwards from kRecords + 0x40, so a test has 0xFC0 bytes of them before they would
// reach this word and the status behind it.
constexpr uint32_t kHandleOut = 0x40001000;
constexpr uint32_t kStatusOut = 0x40001010;
constexpr uint32_t kSamples = 0x40100000;  // sample data
// 2 MB above the first area, so a test can keep two sounds in memory at once.
constexpr uint32_t kSecondSamples = 0x40300000;

constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

// Speaker n plays input channel inputs[n] at levels[n]. One input may feed several speakers, as in
// the mono map below, where input 0 goes to all six.
struct Map {
  uint8_t inputs[6];
  float levels[6];
};
constexpr Map kMonoMap = {{0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}};

class ConsoleAudio : public GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    // With the manual clock no frame is mixed except those a test asks for, which makes positions
    // and sample values exact.
    console::UseManualAudioClock(true);
    console::SetXmaDecoderForTesting(nullptr);
    Claim(kRecords, 0x2000);
    ASSERT_EQ(console::XAudioInitializeEntry(Zeroed(12)), console::kAudioOk);
  }
  void TearDown() override {
    console::XAudioShutDownEntry();
    console::SetXmaDecoderForTesting(nullptr);
    GuestMemoryTest::TearDown();
  }

  // Zeroed room in the record area.
  uint32_t Zeroed(uint32_t size) {
    const uint32_t at = next_;
    // Sizes round up to 16 bytes, so an 88-byte record takes 96. Nothing is given back within a
    // test; the next test gets a new fixture object and starts over.
    next_ += (size + 15) & ~15u;
    for (uint32_t i = 0; i < size; ++i) WriteBE<uint8_t>(at + i, 0);
    return at;
  }
  // The header holds the entry count and a pointer to entries of 8 bytes: input, speaker, two
  // unused bytes, then the level.
  uint32_t WriteMapHeader(const Map& map) {
    const uint32_t header = Zeroed(8), entries = Zeroed(48);
    WriteBE<uint8_t>(header, 6);
    WriteBE<uint32_t>(header + 4, entries);
    for (uint32_t n = 0; n < 6; ++n) {
      WriteBE<uint8_t>(entries + 8 * n, map.inputs[n]);
      WriteBE<uint8_t>(entries + 8 * n + 1, uint8_t(n));
      WriteBE<float>(entries + 8 * n + 4, map.levels[n]);
    }
    return header;
  }
  // An output record of one output to `target` (0: the main output).
  uint32_t WriteOutputs(const Map& map, uint32_t target = 0) {
    const uint32_t record = Zeroed(8), entry = Zeroed(8);
    WriteBE<uint8_t>(record, 1);
    WriteBE<uint32_t>(record + 4, entry);
    WriteBE<uint32_t>(entry, target);
    WriteBE<uint32_t>(entry + 4, WriteMapHeader(map));
    return record;
  }
  // Format 1 is 16-bit PCM, 2 is unsigned 8-bit PCM and 3 is XMA. The capacity is the number of
  // packets the voice can queue; the routine, when not 0, is called with the context as packets
  // complete.
  struct SourceSpec {
    uint8_t format = 1;
    uint8_t channels = 1;
    uint32_t rate = 48000;
    uint8_t capacity = 4;
    uint32_t routine = 0;
    uint32_t context = 0;
  };
  int32_t CreateSource(const SourceSpec& spec, uint32_t outputs, uint32_t& handle) {
    const uint32_t record = Zeroed(88);
    WriteBE<uint8_t>(record, spec.format);
    // An XMA record carries its channel count in byte 12 and has 1 here; the PCM formats have
    // their channel count here.
    WriteBE<uint8_t>(record + 4, spec.format == 3 ? 1 : spec.channels);
    WriteBE<uint32_t>(record + 8, spec.rate);
    if (spec.format == 3) WriteBE<uint8_t>(record + 12, spec.channels);
    WriteBE<uint8_t>(record + 59, spec.capacity);
    WriteBE<uint32_t>(record + 68, outputs);
    WriteBE<uint32_t>(record + 76, spec.routine);
    WriteBE<uint32_t>(record + 84, spec.context);
    // A marker, so that a caller can tell a refused creation, which must leave this word alone,
    // from one that wrote a handle.
    WriteBE<uint32_t>(kHandleOut, 0xDEADBEEF);
    const int32_t status = console::AudioCreateSourceVoice(record, kHandleOut);
    handle = ReadBE<uint32_t>(kHandleOut);
    return status;
  }
  // Uses EXPECT rather than ASSERT because the fatal form returns without a value and so does not
  // compile in a function that returns one. After a failure the caller goes on with whatever
  // handle was read.
  uint32_t Source(const SourceSpec& spec, const Map& map = kMonoMap) {
    uint32_t handle = 0;
    EXPECT_EQ(CreateSource(spec, WriteOutputs(map), handle), console::kAudioOk);
    return handle;
  }
  // Creates a six-channel submix voice with one effect and sends each of its channels straight to
  // the speaker of the same number at level 1. The effect kind is 0 for a dry path and 1 for the
  // reverb; the delay is in frames.
  uint32_t Submix(uint32_t effect_kind, float wet, float feedback, uint32_t delay) {
    const uint32_t record = Zeroed(28);
    WriteBE<uint32_t>(record + 4, 48000);
    WriteBE<uint8_t>(record + 9, 6);
    const uint32_t descriptor = Zeroed(8), slot = Zeroed(4), list = Zeroed(8);
    WriteBE<uint8_t>(descriptor, 3);
    WriteBE<uint32_t>(slot, descriptor);
    WriteBE<uint8_t>(list, 1);
    WriteBE<uint32_t>(list + 4, slot);
    WriteBE<uint32_t>(record + 12, list);
    const uint32_t maps = Zeroed(8), map_entry = Zeroed(8);
    WriteBE<uint8_t>(maps, 1);
    WriteBE<uint32_t>(maps + 4, map_entry);
    WriteBE<uint32_t>(map_entry + 4, WriteMapHeader({{0, 1, 2, 3, 4, 5}, {1, 1, 1, 1, 1, 1}}));
    WriteBE<uint32_t>(record + 16, maps);
    EXPECT_EQ(console::AudioCreateSubmixVoice(record, kHandleOut), console::kAudioOk);
    const uint32_t handle = ReadBE<uint32_t>(kHandleOut);
    const uint32_t effect = Zeroed(48), effect_record = Zeroed(8);
    WriteBE<uint32_t>(effect, effect_kind);
    WriteBE<float>(effect + 4, wet);
    WriteBE<float>(effect + 8, feedback);
    WriteBE<uint32_t>(effect + 12, delay);
    WriteBE<uint32_t>(effect_record, effect);
    WriteBE<uint32_t>(effect_record + 4, 48);
    // The effect is set on the finished voice, since the call needs its handle. The record passed
    // here points to the 48-byte parameter block and gives its size.
    EXPECT_EQ(console::AudioVoiceSetEffect(handle, 0, 1, 3, effect_record), console::kAudioOk);
    return handle;
  }
  // A last packet ends the voice when it has played out; otherwise the voice waits for more. The
  // repeat count is the number of extra passes over the loop region, whose start and length are in
  // sample frames, while the size is in bytes.
  int32_t Submit(uint32_t voice, uint32_t data, uint32_t size, uint32_t last, uint32_t completion = 0,
                 uint32_t repeat = 0, uint32_t loop_start = 0, uint32_t loop_length = 0) {
    const uint32_t packet = Zeroed(88);
    WriteBE<uint32_t>(packet, data);
    WriteBE<uint32_t>(packet + 4, size);
    WriteBE<uint32_t>(packet + 8, repeat);
    WriteBE<uint32_t>(packet + 12, loop_start);
    WriteBE<uint32_t>(packet + 16, loop_length);
    WriteBE<uint32_t>(packet + 84, completion);
    return console::AudioVoiceSubmitPacket(voice, packet, last);
  }
  // A sine tone of 16-bit big-endian samples (mono); returns its byte size.
  uint32_t WriteTone(uint32_t at, float frequency, uint32_t rate, uint32_t frames, float amplitude) {
    Claim(at, 2 * frames);
    for (uint32_t i = 0; i < frames; ++i) {
      const float v = amplitude * std::sin(kTau * frequency * float(i) / float(rate));
      // Scaling by 32767 keeps a tone of amplitude 1.0 within 16 bits at both peaks; 32768 would
      // not fit at the positive one.
      rex::Store<int16_t>(base(), at + 2 * i, int16_t(std::lround(v * 32767.0f)));
    }
    return 2 * frames;
  }
  // Returns six floats per frame, so speaker c of frame f is at f * 6 + c.
  std::vector<float> Mix(uint32_t frames) {
    std::vector<float> out(std::size_t(frames) * 6);
    console::RenderAudioFrames(out.data(), frames);
    return out;
  }
  // The running and ended bits of the status.
  uint8_t Status(uint32_t voice) { return FullStatus(voice) & (console::kAudioVoiceActive | console::kAudioVoiceEnded); }
  uint8_t FullStatus(uint32_t voice) {
    EXPECT_EQ(console::AudioVoiceGetStatus(voice, kStatusOut), console::kAudioOk);
    return ReadBE<uint8_t>(kStatusOut);
  }

  uint32_t next_ = kRecords + 0x40;
};

// Leaves out the frames before first, which lets a test skip a filter's settling time. With no
// frames left the result is 0, so a test of silence passes on an empty range.
float ChannelRms(const std::vector<float>& frames, uint32_t channel, std::size_t first = 0) {
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t f = first; f < frames.size() / 6; ++f, ++n) sum += double(frames[f * 6 + channel]) * frames[f * 6 + channel];
  return n ? float(std::sqrt(sum / double(n))) : 0.0f;
}

// Counts changes of sign, with zero taken as positive, so a sample of exactly 0 between two signs
// is not counted twice. A tone gives two crossings per period.
int ZeroCrossings(const std::vector<float>& frames, uint32_t channel) {
  int crossings = 0;
  for (std::size_t f = 1; f < frames.size() / 6; ++f) {
    crossings += (frames[(f - 1) * 6 + channel] < 0.0f) != (frames[f * 6 + channel] < 0.0f);
  }
  return crossings;
}

TEST_F(ConsoleAudio, AToneAtSixLevelsMixesToMatchingChannelRms) {
  // The levels come from the creation map, from a channel-level record, and
  // both scaled by the voice's level.
  const float levels[6] = {1.0f, 0.5f, 0.25f, 0.8f, 0.1f, 0.0f};
  // One second of tone outlasts the two mixes of 100 ms, so the voice does not end in between.
  const uint32_t size = WriteTone(kSamples, 1000.0f, 48000, 48000, 0.5f);
  const float tone_rms = 0.5f / std::sqrt(2.0f);

  Map map = kMonoMap;
  std::copy(std::begin(levels), std::end(levels), map.levels);
  const uint32_t voice = Source({}, map);
  ASSERT_EQ(Submit(voice, kSamples, size, 1), console::kAudioOk);
  ASSERT_EQ(console::AudioVoiceStart(voice, 0), console::kAudioOk);
  // 100 ms holds 100 whole periods of 1 kHz, so the RMS is that of the sine, with no part of a
  // period left over.
  const auto frames = Mix(4800);
  // The low-frequency channel (3) keeps only what lies below its 120 Hz
  // band of a 1 kHz tone: nothing (it is checked with tones in its band
  // below).
  for (uint32_t c = 0; c < 6; ++c) {
    if (c == 3) {
      EXPECT_LT(ChannelRms(frames, c, 480), 0.001f) << "after the filter's first 10 ms";
    } else {
      EXPECT_NEAR(ChannelRms(frames, c), tone_rms * levels[c], 0.002f) << "channel " << c;
    }
  }

  // Reversed levels by a channel-level record, at half the voice level.
  const uint32_t record = Zeroed(8), entry = Zeroed(8), header = Zeroed(8), list = Zeroed(48);
  // The record names one output entry, which points to a header with a count of six, which points
  // to 8-byte pairs of channel and level.
  WriteBE<uint8_t>(record, 1);
  WriteBE<uint32_t>(record + 4, entry);
  WriteBE<uint8_t>(entry, 0);
  WriteBE<uint32_t>(entry + 4, header);
  WriteBE<uint8_t>(header, 6);
  WriteBE<uint32_t>(header + 4, list);
  for (uint32_t c = 0; c < 6; ++c) {
    WriteBE<uint8_t>(list + 8 * c, uint8_t(c));
    WriteBE<float>(list + 8 * c + 4, levels[5 - c]);
  }
  ASSERT_EQ(console::AudioVoiceSetChannelLevels(voice, record), console::kAudioOk);
  ASSERT_EQ(console::AudioVoiceSetLevel(voice, 0.5f), console::kAudioOk);
  const auto second = Mix(4800);
  for (uint32_t c = 0; c < 6; ++c) {
    if (c == 3) {
      EXPECT_LT(ChannelRms(second, c, 480), 0.001f);
    } else {
      // The new levels replace those of the map and are not multiplied with them: channel 5 had 0
      // and now gets 1.0, so it is heard at 0.5 * 0.354 = 0.177.
      EXPECT_NEAR(ChannelRms(second, c), 0.5f * tone_rms * levels[5 - c], 0.002f) << "channel " << c;
    }
  }
  EXPECT_EQ(console::GetAudioStatistics().limited_frames, 0u) << "a mix within full scale is left as it is";
}

// The low-frequency channel is a band-limited channel: a tone sent to it
// keeps its level well inside the band and loses it above (a fourth-order
// low-pass at 120 Hz: 3 dB down at 120 Hz, 24 dB an octave above it); the
// other channels carry every tone at its level.
TEST_F(ConsoleAudio, TheLowFrequencyChannelCarriesOnlyItsLowBand) {
  struct Case {
    float frequency;
    float lfe_gain, tolerance;  // the LFE's RMS over the tone's
  };
  // The expected gains follow 1 / sqrt(1 + (f / 120)^8), the fourth-order Butterworth response:
  // 0.9999 at 40 Hz, 0.7071 at 120 Hz, 1 / sqrt(257) = 0.0624 at 240 Hz and about 0.0002 at 1 kHz.
  const Case cases[] = {
      {40.0f, 1.0f, 0.02f},     // in the band
      {120.0f, 0.7071f, 0.02f},  // the corner
      {240.0f, 0.0624f, 0.01f},  // an octave above: 24 dB down
      {1000.0f, 0.0f, 0.001f},  // far above: nothing
  };
  uint32_t at = kSamples;
  for (const Case& c : cases) {
    const uint32_t frames = 48000;
    const uint32_t size = WriteTone(at, c.frequency, 48000, frames, 0.5f);
    const uint32_t voice = Source({});
    ASSERT_EQ(Submit(voice, at, size, 1), console::kAudioOk);
    ASSERT_EQ(console::AudioVoiceStart(voice, 0), console::kAudioOk);
    const auto mix = Mix(frames);
    // After the filter's first tenth of a second.
    const float tone = ChannelRms(mix, 0, 4800);
    // Channel 0 is checked on its own first because it is the divisor for the gain below. The 0.9
    // s that remain hold whole periods of each of the four tones.
    EXPECT_NEAR(tone, 0.5f / std::sqrt(2.0f), 0.002f) << c.frequency << " Hz";
    EXPECT_NEAR(ChannelRms(mix, 3, 4800) / tone, c.lfe_gain, c.tolerance) << c.frequency << " Hz";
    ASSERT_EQ(console::AudioVoiceRelease(voice), console::kAudioOk);
    // Moves on to the next 4 KB boundary: 96000 bytes take 98304, so the tones do not overlap.
    at += (size + 0xFFF) & ~0xFFFu;
  }
}

// Where the voices sum past full scale the output lowers the gain of all
// six channels together at once, so that no sample leaves full scale, and
// gives it back over a fifth of a second: a tone at twice full scale comes
// out at full scale with its channels' balance kept, and a quiet tone after
// it is heard at its own level again once the gain has recovered.
TEST_F(ConsoleAudio, AMixPastFullScaleIsLimitedToItAndTheGainComesBack) {
  const uint32_t loud = WriteTone(kSamples, 500.0f, 48000, 9600, 1.0f);
  const uint32_t quiet = WriteTone(kSecondSamples, 500.0f, 48000, 96000, 0.25f);
  Map map = kMonoMap;
  // Channel 0 doubles its input. The loud tone therefore peaks at 2.0, past full scale, and the
  // quiet one at 0.5, which needs no limiting once the gain is back.
  const float levels[6] = {2.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.0f};
  std::copy(std::begin(levels), std::end(levels), map.levels);
  const uint32_t voice = Source({}, map);
  // Not the last packet, so the quiet tone follows in the same voice without a gap, exactly at
  // frame 9600.
  ASSERT_EQ(Submit(voice, kSamples, loud, 0), console::kAudioOk);
  ASSERT_EQ(Submit(voice, kSecondSamples, quiet, 1), console::kAudioOk);
  ASSERT_EQ(console::AudioVoiceStart(voice, 0), console::kAudioOk);
  const auto mix = Mix(9600 + 96000);
  float peak = 0;
  for (float x : mix) peak = std::max(peak, std::fabs(x));
  EXPECT_LE(peak, 1.0f);
  // The first 10 ms are left out, so that the levels are taken from the limiter's settled state.
  std::vector<float> loud_part(mix.begin() + 6 * 480, mix.begin() + 6 * 9600);
  // The loud tone: channel 0 at full scale (RMS 1/sqrt 2), channel 1 at half
  // of it and channel 4 at a quarter, as their levels were.
  EXPECT_NEAR(ChannelRms(loud_part, 0), 0.7071f, 0.01f);
  EXPECT_NEAR(ChannelRms(loud_part, 1) / ChannelRms(loud_part, 0), 0.5f, 0.01f);
  EXPECT_NEAR(ChannelRms(loud_part, 4) / ChannelRms(loud_part, 0), 0.25f, 0.01f);
  // Half a second after the quiet tone began (two and a half recovery
  // times) its level is within 10% of its own; after a second and a half,
  // within 0.1%.
  const auto rms_at = [&](uint32_t from, uint32_t frames) {
    std::vector<float> part(mix.begin() + 6 * from, mix.begin() + 6 * (from + frames));
    return ChannelRms(part, 0);
  };
  const float own = 0.25f * 2.0f / std::sqrt(2.0f);
  // The gain starts near 0.5 and follows 1 - 0.5 * exp(-t / 0.2 s). It is about 0.70 after 100 ms,
  // so the average over that stretch stays below 0.8. After 0.5 s it is 0.96 and after 1.5 s
  // 0.9997.
  EXPECT_LT(rms_at(9600, 4800), 0.8f * own) << "just after the loud tone the gain is still lowered";
  EXPECT_NEAR(rms_at(9600 + 24000, 4800), own, 0.1f * own);
  EXPECT_NEAR(rms_at(9600 + 72000, 4800), own, 0.001f * own);
  const console::AudioStatistics statistics = console::GetAudioStatistics();
  // The statistic is the peak before limiting, since the samples handed out were shown above to
  // stay within 1.0.
  EXPECT_NEAR(statistics.output_peak, 2.0f, 0.01f);
  // Limited: the loud tone, then the recovery back to the gain's rest
  // (within 0.1% of 1: 1.24 s at a recovery time of 0.2 s), no further.
  EXPECT_GT(statistics.limited_frames, 9600u + 57600u);
  EXPECT_LT(statistics.limited_frames, 9600u + 62400u);
}

// Voices at the largest float level (each sample finite, their sum not)
// reach no speaker: the mix stays finite and within full scale, and a voice
// after them is heard at once at its level (nothing rings on in the filter
// or holds the limiter down).
TEST_F(ConsoleAudio, AMixThatOverflowsGivesSilenceNotAnInfiniteSample) {
  const uint32_t size = WriteTone(kSamples, 500.0f, 48000, 4800, 1.0f);
  // One voice at this level stays finite, as its samples are below 1. Two in step overflow
  // wherever the tone exceeds one half, which a sine does for two thirds of its period.
  for (int k = 0; k < 2; ++k) {
    const uint32_t voice = Source({});
    ASSERT_EQ(Submit(voice, kSamples, size, 1), console::kAudioOk);
    ASSERT_EQ(console::AudioVoiceSetLevel(voice, std::numeric_limits<float>::max()), console::kAudioOk);
    ASSERT_EQ(console::AudioVoiceStart(voice, 0), console::kAudioOk);
  }
  const auto mix = Mix(4800);
  uint32_t silent = 0;
  for (float x : mix) {
    ASSERT_TRUE(std::isfinite(x));
    ASSERT_LE(std::fabs(x), 1.0f);
    silent += x == 0.0f;
  }
  // Half is a loose bound below those two thirds.
  EXPECT_GT(silent, mix.size() / 2) << "the overflowing samples are silence";
  const uint32_t after = Source({});
  ASSERT_EQ(Submit(after, kSamples, size, 1), console::kAudioOk);
  ASSERT_EQ(console::AudioVoiceStart(after, 0), console::kAudioOk);
  const auto next = Mix(4800);
  EXPECT_NEAR(ChannelRms(next, 0), 1.0f / std::sqrt(2.0f), 0.01f) << "the library mixes on";
  // At 500 Hz the low-pass passes about 1/300 of the tone, an RMS near 0.0024. A filter that had
  // kept an infinite or huge value would show up here.
  EXPECT_LT(ChannelRms(next, 3, 480), 0.005f) << "the LFE: the tone 50 dB down, nothing ringing";
}

TEST_F(ConsoleAudio, PitchOfOneOctaveDoublesTheZeroCrossings) {
  // A 44.1 kHz voice is resampled to 48 kHz: 1 kHz stays 1 kHz.
  const uint32_t size = WriteTone(kSamples, 1000.0f, 44100, 44100, 0.5f);
  const uint32_t voice = Source({.rate = 44100});
  ASSERT_EQ(Submit(voice, kSamples, size, 1), console::kAudioOk);
  ASSERT_EQ(console::AudioVoiceStart(voice, 0), console::kAudioOk);
  // 4800 output frames are 100 ms whatever the voice's rate. Had the 44.1 kHz data been played
  // unconverted, 1 kHz would rise to 1088 Hz and give about 218 crossings.
  const int plain = ZeroCrossings(Mix(4800), 0);
  EXPECT_NEAR(plain, 200, 2) << "100 ms of 1 kHz";
  ASSERT_EQ(console::AudioVoiceSetPitch(voice, 1.0f), console::kAudioOk);
  // The pitch is in octaves. The three mixes use 4410, 8820 and 2205 source frames, well within
  // the 44100 of the packet, so one submission serves the whole test.
  const int octave = ZeroCrossings(Mix(4800), 0);
  EXPECT_NEAR(octave, 400, 2);
  ASSERT_EQ(console::AudioVoiceSetPitch(voice, -1.0f), console::kAudioOk);
  EXPECT_NEAR(ZeroCrossings(Mix(4800), 0), 100, 2);
}

// A 32 kHz voice steps 2/3 of a sample frame per output frame: each output
// frame lies between two sample frames and takes the straight line between
// them (samples 8 i^2, so no frame equals either neighbour). The voice's
// last frame holds; a loop's last frame leads to the loop's first.
TEST_F(ConsoleAudio, ResampledFramesLieOnTheLineBetweenTheirNeighbours) {
  // The largest sample is 8 * 59 * 59 = 27848, which still fits 16 bits. 60 frames at 2/3 per
  // output frame last exactly 90 output frames.
  constexpr uint32_t kFrames = 60;
  Claim(kSamples, 2 * kFrames);
  for (uint32_t i = 0; i < kFrames; ++i) rex::Store<int16_t>(base(), kSamples + 2 * i, int16_t(8 * i * i));
  const auto sample = [](double i) { return 8.0 * i * i / 32768.0; };
  // The expected value between two sample frames. Past the end the right-hand neighbour is
  // wrap_to: the last frame itself for a voice that holds, the loop's first frame for one that
  // loops.
  const auto expected = [&](double position, double end, double wrap_to) {
    const double frame = std::floor(position), fraction = position - frame;
    const double next = frame + 1 < end ? frame + 1 : wrap_to;
    return sample(frame) + (sample(next) - sample(frame)) * fraction;
  };
  const uint32_t voice = Source({.rate = 32000});
  ASSERT_EQ(Submit(voice, kSamples, 2 * kFrames, 1), console::kAudioOk);
  ASSERT_EQ(console::AudioVoiceStart(voice, 0), console::kAudioOk);
  const auto frames = Mix(90);
  for (uint32_t f = 0; f < 90; ++f) {
    const double position = 2.0 * f / 3.0;
    // The final output frame stands at 59.33, which has no frame 60 to lean on, so both neighbours
    // are frame 59 and the value is held.
    EXPECT_NEAR(frames[f * 6], expected(position, kFrames, kFrames - 1), 1e-6) << "frame " << f;
  }
  EXPECT_NEAR(frames[6], 16.0 / 3.0 / 32768.0, 1e-6) << "2/3 of the way from 0 to 8";
  EXPECT_NEAR(frames[2 * 6], 16.0 / 32768.0, 1e-6) << "a third of the way from 8 to 32";

  // Looping frames 10 to 19 forever: after frame 19 comes frame 10.
  ASSERT_EQ(console::AudioVoiceStop(voice, 1), console::kAudioOk);
  const uint32_t looping = Source({.rate = 32000});
  ASSERT_EQ(Submit(looping, kSamples, 2 * kFrames, 1, 0, 0xFFFFFFFFu, 10, 10), console::kAudioOk);
  ASSERT_EQ(console::AudioVoiceStart(looping, 0), console::kAudioOk);
  const auto loop = Mix(60);
  for (uint32_t f = 0; f < 60; ++f) {
    // Frames 0 to 9 are heard once, then the position folds back into 10 to 20. Output frame 29
    // stands at 19.33, a third of the way from 2888 (frame 19) down to 800 (frame 10), which is
    // 2192.
    double position = 2.0 * f / 3.0;
    while (position >= 20.0) position -= 10.0;
    EXPECT_NEAR(loop[f * 6], expected(position, 20, 10), 1e-6) << "frame " << f;
  }
}

TEST_F(ConsoleAudio, ALastPacketEndsTheVoiceAndSilenceFollows) {
  const uint32_t size = WriteTone(kSamples, 1000.0f, 48000, 480, 0.5f);
  const uint32_t voice = Source({});
  ASSERT_EQ(Submit(voice, kSamples, size, 1), console::kAudioOk);
  EXPECT_EQ(Status(voice), 0) << "not started";
  ASSERT_EQ(console::AudioVoiceStart(voice, 0), console::kAudioOk);
  EXPECT_EQ(Status(voice), console::kAudioVoiceActive);
  const auto frames = Mix(960);
  EXPECT_EQ(Status(voice), console::kAudioVoiceEnded);
  EXPECT_GT(ChannelRms(std::vector<float>(frames.begin(), frames.begin() + 480 * 6), 0), 0.3f);
  EXPECT_EQ(ChannelRms(frames, 0, 481), 0.0f) << "nothing after the last packet";

  // A packet that is not the last leaves the voice waiting for more.
  const uint32_t waiting = Source({});
  ASSERT_EQ(Submit(waiting, kSamples, size, 0), console::kAudioOk);
  ASSERT_EQ(console::AudioVoiceStart(waiting, 0), console::kAudioOk);
  Mix(960);
  // A voice that has run dry still counts as active, though it gives silence; its queue may be
  // filled again.
  EXPECT_EQ(Status(waiting), console::kAudioVoiceActive);
  // A stop with flags 1 ends it.
  ASSERT_EQ(console::AudioVoiceStop(waiting, 1), console::kAudioOk);
  EXPECT_EQ(Status(waiting), console::kAudioVoiceEnded);
}

TEST_F(ConsoleAudio, AStopWithFlags0PausesInPlaceAndAStartResumes) {
  // Samples i/32768 show where the voice is.
  Claim(kSamples, 2000);
  for (uint32_t i = 0; i < 1000; ++i) rex::Store<int16_t>(base(), kSamples + 2 * i, int16_t(i));
  const uint32_t voice = Source({});
  ASSERT_EQ(Submit(voice, kSamples, 2000, 1), console::kAudioOk);
  ASSERT_EQ(console::AudioVoiceStart(voice, 0), console::kAudioOk);
  Mix(100);
  ASSERT_EQ(console::AudioVoiceStop(voice, 0), console::kAudioOk);
  EXPECT_EQ(Status(voice), 0) << "paused: neither active nor ended";
  // Mixing goes on while the voice is paused, and these 300 frames must not move its position.
  EXPECT_EQ(ChannelRms(Mix(300), 0), 0.0f);
  const uint32_t state = Zeroed(8);
  ASSERT_EQ(console::AudioVoiceGetState(voice, state), console::kAudioOk);
  EXPECT_EQ(ReadBE<uint32_t>(state), 200u) << "byte position of frame 100";
  EXPECT_EQ(ReadBE<uint32_t>(state + 4), 1u) << "the packet is kept";
  ASSERT_EQ(console::AudioVoiceStart(voice, 0), console::kAudioOk);
  const auto resumed = Mix(2);
  // The sample after the pause is the one that was due when it stopped: frame 100 follows frame
  // 99, with none skipped or repeated.
  EXPECT_FLOAT_EQ(resumed[0] * 32768.0f, 100.0f);
  EXPECT_FLOAT_EQ(resumed[6] * 32768.0f, 101.0f);
}

TEST_F(ConsoleAudio, ScheduledStartsBeginTogetherAndAFullQueueTakesNoPacket) {
  Claim(kSamples, 2000);
  for (uint32_t i = 0; i < 1000; ++i) rex::Store<int16_t>(base(), kSamples + 2 * i, int16_t(i));
  // Two packets of room, so the queue can be filled in two calls and the status bit seen to
  // change.
  const uint32_t first = Source({.capacity = 2}), second = Source({.capacity = 2});
  EXPECT_NE(FullStatus(first) & console::kAudioVoiceAcceptsPackets, 0);
  ASSERT_EQ(Submit(first, kSamples, 2000, 0), console::kAudioOk);
  ASSERT_EQ(Submit(first, kSamples, 2000, 0), console::kAudioOk);
  EXPECT_EQ(FullStatus(first) & console::kAudioVoiceAcceptsPackets, 0) << "two of two queued";
  ASSERT_EQ(Submit(second, kSamples, 2000, 0), console::kAudioOk);
  ASSERT_EQ(console::AudioVoiceStart(first, 1), console::kAudioOk);
  EXPECT_EQ(Status(first), 0) << "scheduled only";
  // A start with flags 1 marks the voice and leaves it silent and in place until the scheduled
  // voices are started.
  EXPECT_EQ(ChannelRms(Mix(50), 0), 0.0f);
  ASSERT_EQ(console::AudioVoiceStart(second, 1), console::kAudioOk);
  ASSERT_EQ(console::AudioStartScheduledVoices(), console::kAudioOk);
  const auto mix = Mix(10);
  // Each voice plays the ramp f, so the sum is 2f only if both began on the same frame. A lead of
  // one frame would give 2f + 1.
  for (uint32_t f = 0; f < 10; ++f) EXPECT_FLOAT_EQ(mix[f * 6] * 32768.0f, 2.0f * float(f)) << "both from frame 0";
  EXPECT_EQ(Status(first), console::kAudioVoiceActive);
  EXPECT_EQ(Status(second), console::kAudioVoiceActive);
}

TEST_F(ConsoleAudio, MapEntryLevelsSetTheEntriesTheyName) {
  Claim(kSamples, 200);
  // A constant sample makes each speaker's value its level times 1000, whichever frame is read.
  for (uint32_t i = 0; i < 100; ++i) rex::Store<int16_t>(base(), kSamples + 2 * i, int16_t(1000));
  // Input 0 on speakers 0 to 5 at level 1; entries 1 and 4 then 0.5 and 0.
  const uint32_t voice = Source({});
  const uint32_t record = Zeroed(8), output = Zeroed(8), list = Zeroed(8), entries = Zeroed(16);
  // The record leads to one output, the output to a list of two, and the list to 8-byte entries.
  // Each holds the index of a map entry and its new level at offset 4; map entries not named keep
  // theirs.
  WriteBE<uint8_t>(record, 1);
  WriteBE<uint32_t>(record + 4, output);
  WriteBE<uint32_t>(output + 4, list);
  WriteBE<uint8_t>(list, 2);
  WriteBE<uint32_t>(list + 4, entries);
  WriteBE<uint8_t>(entries, 1);
  WriteBE<float>(entries + 4, 0.5f);
  WriteBE<uint8_t>(entries + 8, 4);
  WriteBE<float>(entries + 12, 0.0f);
  ASSERT_EQ(console::AudioVoiceSetMapEntryLevels(voice, record), console::kAudioOk);
  ASSERT_EQ(Submit(voice, kSamples, 200, 1), console::kAudioOk);
  ASSERT_EQ(console::AudioVoiceStart(voice, 0), console::kAudioOk);
  // The raw output is read here because the low-frequency filter would otherwise alter speaker 3,
  // which is expected at its full 1000. The switch belongs to the library and not to the voice, so
  // it is set back right after the mix.
  console::UseRawAudioOutputForTesting(true);
  const auto mix = Mix(10);
  console::UseRawAudioOutputForTesting(false);
  const float expected[6] = {1000.0f, 500.0f, 1000.0f, 1000.0f, 0.0f, 1000.0f};
  for (uint32_t s = 0; s < 6; ++s) EXPECT_FLOAT_EQ(mix[6 * 5 + s] * 32768.0f, expected[s]) << "speaker " << s;
  // The map has entries 0 to 5, so index 6 is the first one out of range.
  WriteBE<uint8_t>(entries + 8, 6);
  EXPECT_EQ(console::AudioVoiceSetMapEntryLevels(voice, record), console::kAudioInvalidCall) << "no entry 6";
}

TEST_F(ConsoleAudio, LoopsRepeatTheirRegionUntilTheRepeatCountIsSpent) {
  Claim(kSamples, 200);
  for (uint32_t i = 0; i < 100; ++i) rex::Store<int16_t>(base(), kSamples + 2 * i, int16_t(i));
  const uint32_t voice = Source({});
  // Frames 0-9, then 5-9 twice more, then 10-99.
  ASSERT_EQ(Submit(voice, kSamples, 200, 1, 0, 2, 5, 5), console::kAudioOk);
  ASSERT_EQ(console::AudioVoiceStart(voice, 0), console::kAudioOk);
  // 100 frames and two extra passes of 5 make 110, so 120 output frames reach past the end.
  const auto frames = Mix(120);
  std::vector<int> heard;
  for (uint32_t f = 0; f < 25; ++f) heard.push_back(int(std::lround(frames[f * 6] * 32768.0f)));
  EXPECT_EQ(heard, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 5, 6, 7, 8, 9, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
  EXPECT_EQ(Status(voice), console::kAudioVoiceEnded) << "110 frames played";
}

TEST_F(ConsoleAudio, CompletionsRunOncePerPacketOnTheLibrarysThread) {
  struct Seen {
    uint32_t thread, context, value;
  };
  // The routine runs on another thread than the test, so both sides take this lock around the
  // list.
  std::mutex mutex;
  std::vector<Seen> seen;
  // The guest routine gets in r3 a record of two words: the voice's context, then the completion
  // value of the packet.
  const uint32_t routine = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t* b) {
    const uint32_t record = ctx.r3.u32;
    std::lock_guard lock(mutex);
    seen.push_back({rex::system::CurrentThreadId(), rex::Load<uint32_t>(b, record), rex::Load<uint32_t>(b, record + 4)});
  });
  const uint32_t size = WriteTone(kSamples, 1000.0f, 48000, 100, 0.5f);
  const uint32_t voice = Source({.routine = routine, .context = 0xC0FFEE});
  ASSERT_EQ(Submit(voice, kSamples, size, 0, 11), console::kAudioOk);
  ASSERT_EQ(Submit(voice, kSamples, size, 0, 22), console::kAudioOk);
  ASSERT_EQ(Submit(voice, kSamples, size, 1, 33), console::kAudioOk);
  ASSERT_EQ(console::AudioVoiceStart(voice, 0), console::kAudioOk);
  // Each packet lasts 100 frames, so this ends in the middle of the second one, and a single
  // completion is due.
  Mix(150);
  console::WaitForAudioCompletions();
  {
    // The lock is held in a block of its own. Kept any longer, it would stall the routine and the
    // next wait for completions would never return.
    std::lock_guard lock(mutex);
    ASSERT_EQ(seen.size(), 1u) << "one packet played out";
  }
  Mix(500);
  console::WaitForAudioCompletions();
  std::lock_guard lock(mutex);
  ASSERT_EQ(seen.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    // The values come as 11, 22 and 33, in the order the packets were submitted.
    EXPECT_EQ(seen[i].value, 11u * (i + 1));
    EXPECT_EQ(seen[i].context, 0xC0FFEEu);
    EXPECT_EQ(seen[i].thread, seen[0].thread);
  }
  EXPECT_NE(seen[0].thread, rex::system::CurrentThreadId()) << "not the mixing thread";
  EXPECT_EQ(console::GetAudioStatistics().packets_completed, 3u);
}

TEST_F(ConsoleAudio, AFlushCompletesEveryQueuedPacket) {
  std::atomic<int> completions{0};
  const uint32_t routine = fakes_.AddAnywhere([&](rex::PPCContext&, uint8_t*) { ++completions; });
  const uint32_t size = WriteTone(kSamples, 1000.0f, 48000, 1000, 0.5f);
  const uint32_t voice = Source({.routine = routine});
  for (int i = 0; i < 4; ++i) ASSERT_EQ(Submit(voice, kSamples, size, 0, 1), console::kAudioOk);
  // The refused packet must not complete either: the count at the end stays at four.
  EXPECT_EQ(Submit(voice, kSamples, size, 0, 1), console::kAudioInvalidCall) << "four packets fill the queue";
  ASSERT_EQ(console::AudioVoiceStart(voice, 0), console::kAudioOk);
  // Ten frames finish none of the packets, which have 1000 each, so the completions counted below
  // come from the flush.
  Mix(10);
  ASSERT_EQ(console::AudioVoiceStopAndFlush(voice), console::kAudioOk);
  console::WaitForAudioCompletions();
  EXPECT_EQ(completions.load(), 4);
  const uint32_t state = Zeroed(8);
  ASSERT_EQ(console::AudioVoiceGetState(voice, state), console::kAudioOk);
  EXPECT_EQ(ReadBE<uint32_t>(state + 4), 0u);
}

TEST_F(ConsoleAudio, AReleasedHandleIsRefusedAndItsSlotGetsANewHandle) {
  const uint32_t voice = Source({});
  ASSERT_EQ(console::AudioVoiceRelease(voice), console::kAudioOk);
  EXPECT_EQ(console::AudioVoiceSetLevel(voice, 1.0f), console::kAudioInvalidCall);
  EXPECT_EQ(console::AudioVoiceStart(voice, 0), console::kAudioInvalidCall);
  EXPECT_EQ(console::AudioVoiceRelease(voice), console::kAudioInvalidCall);
  // A handle that was not given out, and then 0, are refused like a stale one.
  EXPECT_EQ(console::AudioVoiceGetStatus(0x7FFF1234, kStatusOut), console::kAudioInvalidCall);
  EXPECT_EQ(console::AudioVoiceGetStatus(0, kStatusOut), console::kAudioInvalidCall);
  const uint32_t again = Source({});
  // The low 16 bits of a handle name the slot and the rest tells its successive users apart. The
  // old handle is thus still refused below, although its slot is in use again.
  EXPECT_EQ(again & 0xFFFF, voice & 0xFFFF) << "the slot is reused";
  EXPECT_NE(again, voice);
  EXPECT_EQ(console::AudioVoiceSetLevel(voice, 1.0f), console::kAudioInvalidCall);
  EXPECT_EQ(console::AudioVoiceSetLevel(again, 1.0f), console::kAudioOk);
}

TEST_F(ConsoleAudio, BadCreationRecordsAreRefused) {
  struct Case {
    const char* what;
    SourceSpec spec;
  };
  const Case cases[] = {
      {"unknown format code", {.format = 4}},
      {"format code 0", {.format = 0}},
      {"no channels", {.channels = 0}},
      {"seven channels", {.channels = 7}},
      {"rate 0", {.rate = 0}},
      {"rate above 192 kHz", {.rate = 192001}},
      {"XMA of seven channels", {.format = 3, .channels = 7}},
  };
  for (const Case& c : cases) {
    uint32_t handle = 0;
    // These voices have no output record. The good records after the loop have none either, so it
    // is the spec that gets a case refused.
    EXPECT_EQ(CreateSource(c.spec, 0, handle), console::kAudioInvalidCall) << c.what;
    EXPECT_EQ(handle, 0xDEADBEEFu) << c.what << ": no handle written";
  }
  uint32_t handle = 0;
  // 192000 is the highest rate accepted, against 192001 in the list above; a rate of 1 passes as
  // well.
  EXPECT_EQ(CreateSource({.rate = 192000}, 0, handle), console::kAudioOk);
  EXPECT_EQ(CreateSource({.format = 2, .channels = 6, .rate = 1}, 0, handle), console::kAudioOk);
  // Only the two good creations are counted; a refused one leaves no voice behind.
  EXPECT_EQ(console::GetAudioStatistics().source_voices, 2u);
}

TEST_F(ConsoleAudio, EightBitSamplesAreUnsigned) {
  Claim(kSamples, 4);
  const uint8_t bytes[4] = {128, 192, 64, 0};
  WriteBytes(kSamples, bytes, 4);
  const uint32_t voice = Source({.format = 2});
  ASSERT_EQ(Submit(voice, kSamples, 4, 1), console::kAudioOk);
  ASSERT_EQ(console::AudioVoiceStart(voice, 0), console::kAudioOk);
  const auto frames = Mix(4);
  // The value is (byte - 128) / 128: 128 gives 0, 192 gives 0.5, 64 gives -0.5 and 0 gives -1.
  EXPECT_FLOAT_EQ(frames[0], 0.0f);
  EXPECT_FLOAT_EQ(frames[6], 0.5f);
  EXPECT_FLOAT_EQ(frames[12], -0.5f);
  EXPECT_FLOAT_EQ(frames[18], -1.0f);
}

TEST_F(ConsoleAudio, SubmixVoicesMixTheirSendsThroughTheirEffect) {
  // An impulse through a dry submix and through a reverb of 100 frames.
  Claim(kSamples, 2);
  rex::Store<int16_t>(base(), kSamples, 16384);  // 0.5
  const uint32_t dry = Submix(0, 0.0f, 0.0f, 0);
  const uint32_t reverb = Submix(1, 0.5f, 0.5f, 100);
  // Feeds the front left channel alone, so a sample anywhere else would come from a wrong route
  // inside the submix.
  Map to_front_left = {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}};
  uint32_t a = 0, b = 0;
  ASSERT_EQ(CreateSource({}, WriteOutputs(to_front_left, dry), a), console::kAudioOk);
  ASSERT_EQ(CreateSource({}, WriteOutputs(to_front_left, reverb), b), console::kAudioOk);
  // The level of the submix scales what its sends add up to: 0.5 * 0.5 = 0.25 at frame 0.
  ASSERT_EQ(console::AudioVoiceSetLevel(dry, 0.5f), console::kAudioOk);
  ASSERT_EQ(Submit(a, kSamples, 2, 1), console::kAudioOk);
  ASSERT_EQ(console::AudioVoiceStart(a, 0), console::kAudioOk);
  auto frames = Mix(300);
  EXPECT_FLOAT_EQ(frames[0], 0.25f) << "the dry submix at level 0.5";
  EXPECT_EQ(ChannelRms(frames, 0, 1), 0.0f) << "no tail";
  EXPECT_EQ(ChannelRms(frames, 1), 0.0f) << "front right gets nothing";

  ASSERT_EQ(Submit(b, kSamples, 2, 1), console::kAudioOk);
  // Started only after the dry part was mixed, so its impulse falls on frame 0 of the next mix and
  // the echoes on frames 100 and 200.
  ASSERT_EQ(console::AudioVoiceStart(b, 0), console::kAudioOk);
  frames = Mix(300);
  // The impulse itself passes the reverb unchanged; the wet level applies to the delayed copies.
  EXPECT_FLOAT_EQ(frames[0], 0.5f);
  EXPECT_FLOAT_EQ(frames[100 * 6], 0.25f) << "the echo: wet 0.5 of the impulse";
  EXPECT_FLOAT_EQ(frames[200 * 6], 0.125f) << "fed back at 0.5";
  EXPECT_FLOAT_EQ(frames[50 * 6], 0.0f);
}

// A decoder that turns every packet into a fixed ramp, or refuses it.
class FakeXmaDecoder final : public console::XmaDecoder {
 public:
  explicit FakeXmaDecoder(bool refuse) : refuse_(refuse) {}
  bool Decode(std::span<const uint8_t> data, uint32_t channels, uint32_t, std::vector<float>& frames) override {
    if (refuse_) return false;
    frames.clear();
    // Gives one frame for each 16 bytes, with the channels interleaved. The ramp starts again
    // every 100 samples, so in mono sample 127 is 0.27.
    for (std::size_t i = 0; i < data.size() / 16 * channels; ++i) frames.push_back(float(i % 100) / 100.0f);
    return true;
  }

 private:
  bool refuse_;
};

TEST_F(ConsoleAudio, XmaPacketsPlayWhatTheDecoderGives) {
  // Put in place before the packet is submitted, so that the data, which is no real XMA, goes to
  // the fake.
  console::SetXmaDecoderForTesting(std::make_unique<FakeXmaDecoder>(false));
  Claim(kSamples, 2048);
  const uint32_t voice = Source({.format = 3});
  ASSERT_EQ(Submit(voice, kSamples, 2048, 1), console::kAudioOk);  // 128 frames
  ASSERT_EQ(console::AudioVoiceStart(voice, 0), console::kAudioOk);
  const auto frames = Mix(200);
  EXPECT_NEAR(frames[50 * 6], 0.5f, 1e-6f);
  EXPECT_NEAR(frames[127 * 6], 0.27f, 1e-6f);
  // From frame 128 on there is silence: the length played is that of the decoder's output, not one
  // derived from the byte size as for PCM.
  EXPECT_EQ(ChannelRms(frames, 0, 128), 0.0f);
  EXPECT_EQ(Status(voice), console::kAudioVoiceEnded);
}

TEST_F(ConsoleAudio, RefusedXmaDataPlaysSilenceAndItsPacketsStillComplete) {
  std::atomic<int> completions{0};
  const uint32_t routine = fakes_.AddAnywhere([&](rex::PPCContext&, uint8_t*) { ++completions; });
  for (bool fake : {true, false}) {
    // Our refusing decoder, then libavcodec's on data that is no XMA.
    if (fake) console::SetXmaDecoderForTesting(std::make_unique<FakeXmaDecoder>(true));
    else console::SetXmaDecoderForTesting(nullptr);
    Claim(kSecondSamples, 4096);
    const uint32_t voice = Source({.format = 3, .routine = routine});
    ASSERT_EQ(Submit(voice, kSecondSamples, 4096, 0, 1), console::kAudioOk);
    ASSERT_EQ(Submit(voice, kSecondSamples, 4096, 1, 2), console::kAudioOk);
    ASSERT_EQ(console::AudioVoiceStart(voice, 0), console::kAudioOk);
    EXPECT_EQ(ChannelRms(Mix(256), 0), 0.0f);
    // Both packets are over within the 256 frames mixed, so refused data does not hold the voice
    // up.
    EXPECT_EQ(Status(voice), console::kAudioVoiceEnded) << (fake ? "fake" : "libavcodec");
  }
  console::WaitForAudioCompletions();
  // Two packets for each of the two decoders.
  EXPECT_EQ(completions.load(), 4);
}

TEST_F(ConsoleAudio, VoiceCountsFollowCreationStartAndRelease) {
  const uint32_t submix = Submix(0, 0, 0, 0);
  const uint32_t a = Source({}), b = Source({}), c = Source({});
  auto statistics = console::GetAudioStatistics();
  EXPECT_EQ(statistics.source_voices, 3u);
  EXPECT_EQ(statistics.submix_voices, 1u);
  EXPECT_EQ(statistics.voices_played, 0u);
  console::AudioVoiceStart(a, 0);
  // A second start of a running voice must not raise the count of voices played. Voice c is
  // released without a start and so is not counted as played at all.
  console::AudioVoiceStart(a, 0);
  console::AudioVoiceStart(b, 0);
  console::AudioVoiceRelease(c);
  console::AudioVoiceRelease(submix);
  Mix(480);
  statistics = console::GetAudioStatistics();
  EXPECT_EQ(statistics.source_voices, 2u);
  EXPECT_EQ(statistics.submix_voices, 0u);
  EXPECT_EQ(statistics.voices_played, 2u) << "a voice counts once";
  EXPECT_EQ(statistics.frames_mixed, 480u);
}

TEST(ConsoleAudioClock, WithoutAnOutputTheLibraryMixesByItsOwnClock) {
  // Stands in for real time, so the library sees exactly the 20 ms that the test lets pass.
  vk8test::TestClock clock(1'000'000);  // ticks of a microsecond
  console::UseManualAudioClock(false);
  uint8_t* base = rex::InitializeGuestMemory();
  ASSERT_EQ(console::XAudioInitializeEntry(kRecords), console::kAudioOk);
  EXPECT_EQ(console::GetAudioStatistics().frames_mixed, 0u);
  clock.Advance(20'000);  // 20 ms: two blocks of 10 ms
  // The mixing happens on the library's side after the clock moves, so the test waits for it
  // instead of reading at once.
  vk8test::AwaitTrue([] { return console::GetAudioStatistics().frames_mixed >= 960; });
  // 20 ms at 48 kHz are 960 frames. The wait accepts more; this check shows that the library did
  // not run ahead of the clock.
  EXPECT_EQ(console::GetAudioStatistics().frames_mixed, 960u);
  console::XAudioShutDownEntry();
  // The clock choice is shared by the whole process, so it goes back to manual for whatever runs
  // next.
  console::UseManualAudioClock(true);
  (void)base;
}

}  // namespace
