// What the sound decoders' tests and benchmarks set up: the image data the
// decoders read (the predictor constants, the raw PCM tag, the nibble values
// and the expansion table), the ADPCM coding state of a track's cut-off and
// rate, and a benchmark's guest.
#pragma once

#include <cstdint>

#include "adpcm_coding.h"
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
