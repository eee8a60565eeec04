/*
 * Builds the ADPCM audio of the scene movies from computed samples. MovieSoundSamples makes one
 * channel, and CodedStream encodes it on both channels between a stream header and an end chunk,
 * with the coefficients StartCoding works out. The silent stream takes the same path with zero
 * samples, and MovieSoundContainer interleaves one burst stream with two silent ones.
 */
#include "movie_sound.h"

#include <cmath>
#include <cstring>

#include "adpcm_coding.h"
#include "adpcm_stream.h"
#include "track_containers.h"
#include "game/math/math_data.h"
#include "game/movie_sound/adpcm_decoding.h"
#include "rex/memory.h"

namespace gamefolder {

namespace {

// The coding a decoder starts the stream with: the game's own prediction
// coefficients for the cut-off and rate, computed in guest memory (the words
// it reads and writes are put back afterwards).
vk8test::AdpcmCoding StartCoding() {
  rex::InitializeGuestMemory();
  constexpr uint32_t kPlaces = 0x40000000;
  const uint32_t words[] = {game::kPredictorRootArgument, game::kPredictorFirstScale, game::kPredictorSecondScale,
                            game::kAnglePeriod, game::kImageOne, kPlaces};
  // Eight bytes cover the widest value stored below, the double, and the two int16 results at
  // kPlaces. All words are saved before the first store, so spans that overlap still get their old
  // bytes back.
  uint8_t saved[std::size(words)][8];
  for (std::size_t i = 0; i < std::size(words); ++i) std::memcpy(saved[i], rex::GuestToHost(words[i]), 8);
  rex::Store<double>(game::kPredictorRootArgument, game::kPredictorRootArgumentValue);
  rex::Store<float>(game::kPredictorFirstScale, game::kPredictorFirstScaleValue);
  rex::Store<float>(game::kPredictorSecondScale, game::kPredictorSecondScaleValue);
  rex::Store<float>(game::kAnglePeriod, 6.2831855f);
  rex::Store<float>(game::kImageOne, 1.0f);
  game::ComputePredictorCoefficients(kMovieSoundCutoff, kMovieSoundRate, kPlaces, kPlaces + 2);
  vk8test::AdpcmCoding coding;
  // The results must be read before the restore, which overwrites kPlaces too.
  coding.coefficient1 = rex::Load<int16_t>(kPlaces);
  coding.coefficient2 = rex::Load<int16_t>(kPlaces + 2);
  for (std::size_t i = 0; i < std::size(words); ++i) std::memcpy(rex::GuestToHost(words[i]), saved[i], 8);
  return coding;
}

}  // namespace

std::vector<int16_t> MovieSoundSamples(double seconds) {
  const int count = int(std::lround(seconds * kMovieSoundRate));
  std::vector<int16_t> samples(std::size_t(count), 0);
  for (int second = 0; second * kMovieSoundRate < count; ++second) {
    // A burst is 200 whole cycles of 24 samples, so it begins at zero and ends next to it. The
    // second bound cuts a last burst short: 1.05 s gives 50400 samples, and the burst at 48000
    // stops after 2400.
    for (int i = 0; i < kMovieBurstSamples && second * kMovieSoundRate + i < count; ++i) {
      const double phase = 2 * M_PI * kMovieBurstFrequency * i / kMovieSoundRate;
      samples[std::size_t(second * kMovieSoundRate + i)] = int16_t(std::lround(kMovieBurstAmplitude * std::sin(phase)));
    }
  }
  return samples;
}

namespace {

std::string CodedStream(const std::vector<int16_t>& samples) {
  vk8test::AdpcmStreamLayout layout;
  layout.channels = kMovieSoundChannels;
  layout.sampleRate = kMovieSoundRate;
  layout.totalFrames = uint32_t(samples.size());
  layout.cutoff = kMovieSoundCutoff;
  vk8test::AdpcmCoding coding = StartCoding();
  return vk8test::MakeAdpcmStreamHeader(layout) + vk8test::EncodeAdpcm({samples, samples}, coding) +
         vk8test::MakeAdpcmEndChunk();
}

}  // namespace

std::string MovieSoundStream(double seconds) { return CodedStream(MovieSoundSamples(seconds)); }

// The length is rounded as in MovieSoundSamples, so the container's tracks have equal sample
// counts.
std::string MovieSilenceStream(double seconds) {
  return CodedStream(std::vector<int16_t>(std::size_t(std::lround(seconds * kMovieSoundRate)), 0));
}

std::string MovieSoundContainer(double seconds) {
  const std::string silence = MovieSilenceStream(seconds);
  return vk8test::MakeInterleavedContainer({MovieSoundStream(seconds), silence, silence}, kMovieContainerTracks,
                                           kMovieContainerChunk);
}

}  // namespace gamefolder
