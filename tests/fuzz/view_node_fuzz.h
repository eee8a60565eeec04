// The set-up the view node fuzz targets share: the guest, the view render
// routines and class tables, and the image constants the nodes read.
#pragma once

#include "fuzz_support.h"
#include "game/math/math_data.h"
#include "game/view_render/node_helpers.h"
#include "game/view_render/part_animators.h"
#include "game/view_render/view_nodes.h"
#include "game/view_render/view_render.h"
#include "guest_test.h"

namespace vk8fuzz {

inline void ViewNodeGuest() {
  Guest();
  vk8test::InstallRoutines(&game::RegisterViewRenderRoutines);
  game::WriteViewRenderClassTables();
  game::WriteMathImageData();
  game::WritePartAnimatorImageData();
  game::WriteViewNodeImageData();
  game::WriteOwnedAnimatorImageData();
  game::WriteNodeFadeStart();
  game::WriteNodeKind3Radius();
  game::WriteNodeParamScale();
  game::WriteColourRampImageData();
  game::WriteColourSlopes();
}

}  // namespace vk8fuzz
