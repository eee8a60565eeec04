// The scene movies' sound (audio stream 0xC0): a 48,000 Hz stereo ADPCM
// stream of the sound player's own format (stream header, frames, end chunk)
// with a short 2 kHz burst at each whole second of picture time and silence
// between, on both channels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gamefolder {

inline constexpr int kMovieSoundRate = 48000;
inline constexpr int kMovieSoundChannels = 2;
inline constexpr double kMovieBurstFrequency = 2000.0;
inline constexpr int kMovieBurstSamples = kMovieSoundRate / 10;  // 100 ms
inline constexpr int kMovieBurstAmplitude = 12000;
// The ADPCM coding's cut-off (the header's field): the decoder's
// prediction coefficients follow from it.
inline constexpr int kMovieSoundCutoff = 700;

// `seconds` of sound (whole samples at 48,000 Hz): the stream header, the
// frames, the end chunk.
std::string MovieSoundStream(double seconds);
// The samples of one channel the stream carries (before coding).
std::vector<int16_t> MovieSoundSamples(double seconds);

}  // namespace gamefolder
