// The scene movies' sound (audio stream 0xC0): a 48,000 Hz stereo ADPCM
// stream of the sound player's own format (stream header, frames, end chunk)
// with a short 2 kHz burst at each whole second of picture time and silence
// between, on both channels.
#pragma once

#include <cstddef>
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
// `seconds` of silence in the same format.
std::string MovieSilenceStream(double seconds);

// The extra output's sound (audio stream 0xC1): the sound player's container
// of three stereo tracks, track 0 the bursts' stream, tracks 1 and 2
// silence, in data chunks of kMovieContainerChunk bytes taken in turn.
inline constexpr std::size_t kMovieContainerChunk = 2000;
inline constexpr int kMovieContainerTracks = 3;
std::string MovieSoundContainer(double seconds);

}  // namespace gamefolder
