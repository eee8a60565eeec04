/*
 * Turns 16-bit samples into 18-byte ADPCM frames and back, and generates signals to feed them. A
 * frame is a two-byte scrambled scale followed by 32 four-bit codes, and the frames of several
 * channels alternate. AdpcmCoding carries the sample history and the scramble state from frame to
 * frame, so encoder and decoder must start from equal states and step through the frames in the
 * same order.
 */
#include "adpcm_coding.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vk8test {

namespace {

constexpr int kFrameSamples = 32;

int32_t Clamp16(int64_t v) { return int32_t(std::clamp<int64_t>(v, -32768, 32767)); }

// The coefficients are fixed point with 4096 as one: 4096 and 0 predict the newest sample again.
int32_t Predict(const AdpcmCoding& coding, int32_t newest, int32_t older) {
  return (int32_t(coding.coefficient1) * newest + int32_t(coding.coefficient2) * older) >> 12;
}

// The scramble state used for this frame; the sequence stepped.
uint16_t StepScramble(AdpcmCoding& coding) {
  const uint16_t state = coding.scrambleState;
  const int32_t next = int32_t(int16_t(coding.scrambleMultiplier)) * int32_t(int16_t(state)) +
                       int32_t(int16_t(coding.scrambleAddend));
  // Fifteen bits are kept. With multiplier 5, addend 3 and state 10, the call returns 10 and
  // stores 53.
  coding.scrambleState = uint16_t(next & 0x7FFF);
  return state;
}

// One channel's frame of 32 samples (from `samples` at `at`, silence past
// the end).
std::string EncodeFrame(const std::vector<int16_t>& samples, std::size_t at, AdpcmCoding& coding, int channel) {
  int32_t input[kFrameSamples];
  for (int i = 0; i < kFrameSamples; ++i) input[i] = at + i < samples.size() ? samples[at + i] : 0;
  // The scale from the peak residual against the input's own history.
  int32_t newest = coding.history[channel][0], older = coding.history[channel][1];
  int32_t peak = 0;
  for (int32_t x : input) {
    peak = std::max(peak, std::abs(x - Predict(coding, newest, older)));
    older = newest;
    newest = x;
  }
  // Rounds peak / 7 up so that code 7 covers the peak: 100 gives 15, and 7 x 15 = 105. Silence
  // gives 1, and the cap keeps scale - 1 within 13 bits.
  const int32_t scale = std::clamp((peak + 6) / 7, 1, 8192);
  const uint16_t state = StepScramble(coding);
  // The mask leaves the top three bits clear, so a scale word never looks like the end mark
  // 0x8000. Scale 15 with state 10 is stored as 14 ^ 10 = 4.
  const uint16_t word = uint16_t(((scale - 1) ^ state) & 0x1FFF);
  std::string frame(18, '\0');
  frame[0] = char(word >> 8);
  frame[1] = char(word);
  // The first pass ran on the input. This one starts over and follows the decoded samples, the
  // only history a decoder has, so errors do not build up.
  newest = coding.history[channel][0];
  older = coding.history[channel][1];
  for (int i = 0; i < kFrameSamples; ++i) {
    const int32_t p = Predict(coding, newest, older);
    const double exact = double(input[i] - p) / scale;
    // Residuals in this pass can exceed the estimated peak, hence the clamp. At scale 15, -100
    // becomes code -7, stored as nibble 9.
    const int32_t code = std::clamp(int32_t(std::lround(exact)), -8, 7);
    const int32_t sample = Clamp16(int64_t(code) * scale + p);
    older = newest;
    newest = sample;
    const uint8_t nibble = uint8_t(code & 15);
    char& byte = frame[2 + i / 2];
    byte = char(i % 2 == 0 ? nibble << 4 : (uint8_t(byte) | nibble));
  }
  coding.history[channel][0] = int16_t(newest);
  coding.history[channel][1] = int16_t(older);
  return frame;
}

}  // namespace

std::string EncodeAdpcm(const std::vector<std::vector<int16_t>>& channels, AdpcmCoding& coding) {
  std::string out;
  // The first channel sets the length; shorter ones are padded with silence. 33 samples make two
  // frames per channel.
  const std::size_t length = channels.empty() ? 0 : channels[0].size();
  for (std::size_t at = 0; at < length; at += kFrameSamples) {
    for (std::size_t c = 0; c < channels.size(); ++c) out += EncodeFrame(channels[c], at, coding, int(c));
  }
  return out;
}

std::string AdpcmEndFrame() {
  std::string frame(18, '\0');
  frame[0] = char(0x80);
  return frame;
}

// Takes one or two channels. frame_count covers both channels together, so an odd last stereo
// frame is ignored.
std::vector<std::vector<int16_t>> DecodeAdpcmReference(const std::string& frames, int channels, int32_t frame_count,
                                                       AdpcmCoding& coding, bool downmix) {
  std::vector<std::vector<int16_t>> out(static_cast<std::size_t>(channels));
  const int32_t groups = channels == 2 ? frame_count / 2 : frame_count;
  AdpcmCoding working = coding;
  for (int32_t g = 0; g < groups; ++g) {
    int32_t scales[2] = {0, 0};
    for (int c = 0; c < channels; ++c) {
      const std::size_t at = (std::size_t(g) * std::size_t(channels) + std::size_t(c)) * 18;
      const uint16_t word = uint16_t(uint8_t(frames[at]) << 8 | uint8_t(frames[at + 1]));
      // Tested before the scramble steps, so the end frame uses up no state. Returning here leaves
      // the caller's history as it was on entry.
      if (word & 0x8000) {
        coding.scrambleState = working.scrambleState;  // the steps already made stay
        return out;
      }
      scales[c] = ((word ^ StepScramble(working)) & 0x1FFF) + 1;
    }
    for (int i = 0; i < kFrameSamples; ++i) {
      int32_t decoded[2] = {0, 0};
      for (int c = 0; c < channels; ++c) {
        const std::size_t at = (std::size_t(g) * std::size_t(channels) + std::size_t(c)) * 18 + 2 + std::size_t(i / 2);
        const uint8_t byte = uint8_t(frames[at]);
        const int32_t nibble = i % 2 == 0 ? byte >> 4 : byte & 15;
        const int32_t code = nibble < 8 ? nibble : nibble - 16;
        int16_t(&h)[2] = working.history[c];
        const int32_t sample = Clamp16(int64_t(code) * scales[c] + Predict(working, h[0], h[1]));
        h[1] = h[0];
        h[0] = int16_t(sample);
        decoded[c] = sample;
      }
      // Mixed after the history is stored, so prediction continues from the unmixed samples: 1000
      // and 500 give 1050 on both sides.
      if (channels == 2 && downmix) decoded[0] = decoded[1] = Clamp16((decoded[0] + decoded[1]) * 7 / 10);
      for (int c = 0; c < channels; ++c) out[std::size_t(c)].push_back(int16_t(decoded[c]));
    }
  }
  coding = working;
  return out;
}

std::vector<int16_t> SweepSignal(int count, int32_t sample_rate, int32_t amplitude) {
  std::vector<int16_t> out(static_cast<std::size_t>(count));
  double phase = 0;
  for (int i = 0; i < count; ++i) {
    const double frequency = 50.0 + 8000.0 * i / std::max(count, 1);
    // The phase is accumulated so that the rising frequency causes no jumps in the wave.
    phase += 2 * M_PI * frequency / sample_rate;
    out[std::size_t(i)] = int16_t(std::lround(amplitude * std::sin(phase)));
  }
  return out;
}

std::vector<int16_t> NoiseSignal(int count, uint32_t seed, int32_t amplitude) {
  std::vector<int16_t> out(static_cast<std::size_t>(count));
  // The low bit keeps the state from being zero, where the xorshift would stay forever. Seeds 2
  // and 3 therefore give the same noise.
  uint32_t x = seed | 1;
  for (int i = 0; i < count; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // An amplitude of 100 gives x % 201 - 100, from -100 to 100.
    out[std::size_t(i)] = int16_t(int32_t(x % uint32_t(2 * amplitude + 1)) - amplitude);
  }
  return out;
}

std::vector<int16_t> ToneSignal(int count, double frequency, int32_t sample_rate, int32_t amplitude) {
  std::vector<int16_t> out(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    out[std::size_t(i)] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * frequency * i / sample_rate)));
  }
  return out;
}

}  // namespace vk8test
