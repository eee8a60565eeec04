// A scene's wide area tree of colour patches, bound as the scene binds its
// tree A, and sampled at points over its root square, at the listed patches'
// own corners and middles, and at points outside and not-a-number. A sample
// writes its four floats and nothing else, a colour between 0 and the unit
// with the unit in its fourth lane, and reads no patch outside the block.
// Input: the block. It ends where the guest space's low stretch ends, so
// that a patch listed past it is one the sample must refuse.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "course_fuzz.h"
#include "fuzz_support.h"
#include "game/course/area_map.h"
#include "game/scene/path_followers.h"
#include "game/scene/scene_nodes.h"

namespace {

constexpr uint32_t kPair = 0x41000000;
constexpr uint32_t kResult = 0x41000100;  // 16 bytes between two fences of 16
constexpr uint32_t kPosition = 0x41000200;
constexpr uint32_t kList = 0x41000300;
constexpr uint32_t kFence = 0xFE11CE5u;
constexpr uint32_t kListRoom = 8;

void Fence() {
  for (uint32_t i = 0; i < 12; ++i) rex::Store<uint32_t>(kResult - 16 + 4 * i, kFence);
}
bool FencesHold() {
  for (uint32_t i = 0; i < 4; ++i) {
    if (rex::Load<uint32_t>(kResult - 16 + 4 * i) != kFence || rex::Load<uint32_t>(kResult + 16 + 4 * i) != kFence) {
      return false;
    }
  }
  return true;
}

void SampleAt(float x, float z) {
  rex::Store<float>(kPosition, x);
  rex::Store<float>(kPosition + 4, 0.0f);
  rex::Store<float>(kPosition + 8, z);
  rex::Store<float>(kPosition + 12, 1.0f);
  Fence();
  game::SampleSurfaceColour(kResult, kPair, 0, kPosition);
  VK8_FUZZ_CHECK(FencesHold());
  const float unit = rex::Load<float>(game::kFollowerUnit);
  VK8_FUZZ_CHECK(rex::Load<float>(kResult + 12) == unit);
  for (uint32_t i = 0; i < 3; ++i) {
    const float c = rex::Load<float>(kResult + 4 * i);
    VK8_FUZZ_CHECK(c >= -1e-5f && c <= unit + 1e-5f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::WriteCourseImageData();
  game::WritePathFollowerImageData();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  if (size == 0) return 0;
  vk8fuzz::GuardedRange block(vk8fuzz::EndingAt(rex::kGuestHighRegionStart, size), data, size);
  vk8fuzz::ZeroGuest(kPair, sizeof(SceneTreePair));
  BindSceneTreePair(kPair, block.address(), 0);
  const auto& pair = *GuestRef<SceneTreePair>(kPair);
  const AreaTreeHeader& tree = *GuestRef<AreaTreeHeader>(kPair + offsetof(SceneTreePair, trees[1]));
  if (tree.kind != kWideAreaTree || tree.base == 0) {
    // Nothing bound, or a refused block: the neutral colour everywhere.
    SampleAt(0, 0);
    for (uint32_t i = 0; i < 4; ++i) VK8_FUZZ_CHECK(Load<float>(kResult + 4 * i) == Load<float>(kFollowerUnit));
    return 0;
  }
  VK8_FUZZ_CHECK(pair.boundB == 1);
  const auto& root = *GuestRef<WideAreaTreeBlock>(block.address());
  const float mx = root.minX, mz = root.minZ, sx = root.sizeX, sz = root.sizeZ;
  const float fractions[] = {0.0f, 0.1f, 0.37f, 0.5f, 0.8f, 0.999f};
  for (float fx : fractions) {
    for (float fz : fractions) SampleAt(mx + fx * sx, mz + fz * sz);
  }
  SampleAt(mx - 1.0f, mz);
  SampleAt(std::numeric_limits<float>::quiet_NaN(), mz);
  SampleAt(mx, std::numeric_limits<float>::infinity());

  // The patches listed in the middle cell, where they lie in the block: at
  // their corners and inside them, so that the weights and blends run.
  const int32_t listed = QueryAreaTreeWide(kPair + offsetof(SceneTreePair, trees[1]), kList, mx + 0.5f * sx,
                                           mz + 0.5f * sz, 0, kListRoom);
  for (uint32_t i = 0; i < std::min(uint32_t(std::max(listed, 0)), kListRoom); ++i) {
    const uint32_t at = Load<uint32_t>(kList + 4 * i);
    if (at < block.address() || uint64_t(at) + sizeof(ColourPatch) > block.end()) continue;
    const auto& p = *GuestRef<ColourPatch>(at);
    const float ox = p.originX, oz = p.originZ;
    SampleAt(ox, oz);
    SampleAt(ox + p.edge1X, oz + p.edge1Z);
    SampleAt(ox + p.edge2X, oz + p.edge2Z);
    SampleAt(ox + (p.edge1X + p.edge2X) / 3, oz + (p.edge1Z + p.edge2Z) / 3);
  }
  return 0;
}
