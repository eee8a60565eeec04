// What the sound decoders' tests and benchmarks set up: the image data the
// decoders read (the predictor constants, the raw PCM tag, the nibble values
// and the expansion table), the ADPCM coding state of a track's cut-off and
// rate, and a benchmark's guest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "adpcm_coding.h"
#include "adpcm_stream.h"
#include "game/math/math_data.h"
#include "game/movie_sound/adpcm_decoding.h"
#include "game/movie_sound/sound_decoder.h"
#include "game/media_platform/media_core.h"
#include "game/movie_sound/sound_player.h"
#include "game/routines/routines.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"

namespace vk8test {

// claim(address, size) makes guest memory usable (the fixture's Claim).
template <typename ClaimFn> void SetUpSoundDecoderImageData(ClaimFn&& claim) {
  using namespace game;
  for (uint32_t a : {kPredictorRootArgument, kPredictorFirstScale, kPredictorSecondScale, kAnglePeriod, kImageOne}) {
    claim(a, 8);
  }
  claim(kRawPcmTagAddress, 8 + 4 * kNibbleValueCount);
  claim(kExpansionTable, 2 * kExpansionTableCount);
  rex::Store<float>(kAnglePeriod, 6.2831855f);
  rex::Store<float>(kImageOne, 1.0f);
  WriteSoundDecoderImageData();
}

// The coding a decoder starts a track with: the predictor coefficients of
// the cut-off and rate (computed at `places`, 4 bytes of guest memory).
inline AdpcmCoding PredictorCoding(int32_t cutoff, int32_t rate, uint32_t places) {
  game::ComputePredictorCoefficients(cutoff, rate, places, places + 2);
  AdpcmCoding coding;
  coding.coefficient1 = rex::Load<int16_t>(places);
  coding.coefficient2 = rex::Load<int16_t>(places + 2);
  return coding;
}

// A stereo 48,000 Hz test track of `frames` samples a channel (noise on the
// left, a sweep on the right, cut-off 700): its bytes (stream header,
// frames, end chunk) and the reference decoder's samples cut at the total.
struct StereoTestTrack {
  std::string bytes;
  std::vector<std::vector<int16_t>> samples;
};
inline StereoTestTrack MakeStereoTestTrack(int frames, uint32_t seed, int32_t noise, int32_t sweep, uint32_t places) {
  AdpcmStreamLayout layout;
  layout.channels = 2;
  layout.totalFrames = uint32_t(frames);
  layout.sampleRate = 48000;
  layout.cutoff = 700;
  const AdpcmCoding coding = PredictorCoding(700, 48000, places);
  AdpcmCoding encoder = coding;
  const std::string coded =
      EncodeAdpcm({NoiseSignal(frames, seed, noise), SweepSignal(frames, 48000, sweep)}, encoder);
  AdpcmCoding reference = coding;
  StereoTestTrack t{MakeAdpcmStreamHeader(layout) + coded + MakeAdpcmEndChunk(),
                    DecodeAdpcmReference(coded, 2, int32_t(coded.size() / 18), reference)};
  for (auto& c : t.samples) c.resize(std::size_t(frames));
  return t;
}

// A benchmark's guest: the memory, the game's function table and the data
// the media layer, the sound player and its decoders read. False when the
// function table cannot be installed.
inline bool StartSoundBenchGuest() {
  rex::InitializeGuestMemory();
  if (!rex::InstallFunctionTable(game::GameFunctionTable().data())) return false;
  game::WriteMediaPlatformData();
  game::WriteMovieSoundData();
  game::WriteMathImageData();
  game::WriteSoundDecoderImageData();
  return true;
}

}  // namespace vk8test
