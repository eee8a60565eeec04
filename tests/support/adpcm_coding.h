// The sound player's ADPCM coding on the tests' side: a small encoder (per
// 18-byte frame the scale word from the frame's peak residual, then the 32
// codes by the decoder's own predictor, rounded to the nearest code) and a
// reference decoder written plainly from the frame format, which the tests
// compare the game's decoder with sample for sample. The folder maker
// encodes its sounds with the same encoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vk8test {

// The state the coding carries from frame to frame.
struct AdpcmCoding {
  int16_t coefficient1 = 0;
  int16_t coefficient2 = 0;
  uint16_t scrambleState = 0;
  uint16_t scrambleMultiplier = 0;
  uint16_t scrambleAddend = 0;
  // Per channel: newest, older.
  int16_t history[2][2] = {{0, 0}, {0, 0}};
};

// The channels' samples (one or two channels of equal length) as frames:
// mono one frame after another, stereo frame pairs (first channel first).
// The last frame is filled up with silence. `coding` is advanced as a
// decoder's would be.
std::string EncodeAdpcm(const std::vector<std::vector<int16_t>>& channels, AdpcmCoding& coding);
// One frame that ends the data (bit 15 of the scale word).
std::string AdpcmEndFrame();

// The samples a decoder gives for `frame_count` frames (stereo: frames of
// both channels, pairs decoded), up to an end marker; `downmix` writes the
// mixed signal to both channels.
std::vector<std::vector<int16_t>> DecodeAdpcmReference(const std::string& frames, int channels, int32_t frame_count,
                                                       AdpcmCoding& coding, bool downmix = false);

// Test signals: a sweep, noise and a steady tone, `count` samples.
std::vector<int16_t> SweepSignal(int count, int32_t sample_rate, int32_t amplitude);
std::vector<int16_t> NoiseSignal(int count, uint32_t seed, int32_t amplitude);
std::vector<int16_t> ToneSignal(int count, double frequency, int32_t sample_rate, int32_t amplitude);

}  // namespace vk8test
