// The image values the view node tests read, written once for every suite:
// the math constants, the part animators', the nodes' (radii, thresholds,
// fades, layout scale), the colour ramp, and the corner, spin and
// threshold scales. `claim(address, bytes)` marks each range as the test's.
#pragma once

#include <cstdint>

#include "game/math/math_data.h"
#include "game/view_render/node_helpers.h"
#include "game/view_render/node_parts.h"
#include "game/view_render/part_animators.h"
#include "game/view_render/view_nodes.h"
#include "rex/memory.h"

namespace vk8test {

template <typename Claim> void WriteViewNodeImages(Claim claim) {
  claim(game::kMathImageDataFirst, game::kMathImageDataEnd - game::kMathImageDataFirst);
  game::WriteMathImageData();
  claim(game::kPartAnimatorImageDataFirst, game::kPartAnimatorImageDataEnd - game::kPartAnimatorImageDataFirst);
  game::WritePartAnimatorImageData();
  claim(game::kViewNodeImageDataFirst, game::kViewNodeImageDataEnd - game::kViewNodeImageDataFirst);
  game::WriteViewNodeImageData();
  claim(game::kViewNodeOwnImageData, game::kViewNodeOwnImageDataEnd - game::kViewNodeOwnImageData);
  game::WriteOwnedAnimatorImageData();
  claim(game::kColourRampImageDataFirst, game::kColourRampImageDataEnd - game::kColourRampImageDataFirst);
  game::WriteColourRampImageData();
  claim(game::kColourSlopesFirst, game::kColourSlopesEnd - game::kColourSlopesFirst);
  game::WriteColourSlopes();
  for (uint32_t at : {game::kNodeFadeStart, game::kNodeRadiusKind3, game::kNodeParamScale, game::kNodeRadiusSmall,
                      game::kCornerConstantA, game::kColourRampTop, game::kSpinRateScale, game::kAnimatedAngleScale,
                      game::kType2ThresholdScale, game::kType3ThresholdScale, game::kEffectGroupSwitch}) {
    claim(at, 4);
  }
  claim(game::kDefaultPointTable, 96);
  game::WriteNodeFadeStart();
  game::WriteNodeKind3Radius();
  game::WriteNodeParamScale();
  rex::Store<float>(game::kNodeRadiusSmall, 1.0f);
  rex::Store<float>(game::kCornerConstantA, -0.5f);
  rex::Store<float>(game::kColourRampTop, 1.0f);
  rex::Store<float>(game::kSpinRateScale, 1.0f);
  rex::Store<float>(game::kAnimatedAngleScale, 0.5f);
  rex::Store<float>(game::kType2ThresholdScale, 1.0f);
  rex::Store<float>(game::kType3ThresholdScale, 1.0f);
  rex::Store<uint32_t>(game::kEffectGroupSwitch, 0);
}

}  // namespace vk8test
