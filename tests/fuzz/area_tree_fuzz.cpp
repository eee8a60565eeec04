// Course area trees as the course data holds them, in their three forms: the
// same block is loaded as a narrow tree (version 2 or legacy, by its first
// word) and bound as a wide one. What a load takes is queried over its root
// square with every selector, walked from every entry, and, as tree A of the
// course area map, asked for hit lists; a refused load leaves no tree that a
// query could read. Reloading frees the legacy entry array of the load before.
// Input: the block. It ends where the guest space's low stretch ends, so
// that the load's check against the guest space is a check against the input.
#include <algorithm>
#include <limits>

#include "course_fuzz.h"
#include "fuzz_support.h"
#include "game/course/area_map.h"
#include "rex/memory/guest_heap.h"

namespace {

constexpr uint32_t kHeaders = 0x41000000;  // narrow, then wide
constexpr uint32_t kNarrow = kHeaders;
constexpr uint32_t kWide = kHeaders + sizeof(game::AreaTreeHeader);
constexpr uint32_t kOut = 0x41000100;   // hit slots, and a fence after the room asked for
constexpr uint32_t kList = 0x41001000;  // an AreaHitList
constexpr uint32_t kPoint = 0x41001200;
constexpr uint32_t kTreeCount = 0x41001210;
constexpr uint32_t kOutSlots = 160;
constexpr uint32_t kFence = 0xFE11CE5u;
// A bounded share of a long entry array keeps each run short.
constexpr uint32_t kMaxWalkedEntries = 64;

using game::AreaTreeHeader;

// The root square's fields, read as the queries read them.
struct Root {
  float minX, minZ, sizeX, sizeZ;
  int64_t entries;
  int32_t selectors;
};
Root RootOf(const AreaTreeHeader& h, bool wide) {
  const uint32_t base = h.base;
  if (wide) {
    const auto& b = *game::GuestRef<game::WideAreaTreeBlock>(base);
    return {b.minX, b.minZ, b.sizeX, b.sizeZ, int64_t(uint32_t(b.entryCount)), b.selectorCount};
  }
  const auto& b = *game::GuestRef<game::AreaTreeBlock>(base);
  return {b.minX, b.minZ, b.sizeX, b.sizeZ, int64_t(b.entryCount), b.selectorCount};
}

void FillOut() {
  for (uint32_t i = 0; i < kOutSlots; ++i) rex::Store<uint32_t>(kOut + 4 * i, kFence);
}
// The slots past the first `stored` still hold the fence.
bool FenceHolds(uint32_t stored) {
  for (uint32_t i = stored; i < kOutSlots; ++i) {
    if (rex::Load<uint32_t>(kOut + 4 * i) != kFence) return false;
  }
  return true;
}

// Queries and walks one loaded tree.
void Exercise(uint32_t header, bool wide) {
  const AreaTreeHeader& h = *game::GuestRef<AreaTreeHeader>(header);
  const Root root = RootOf(h, wide);
  const float xs[] = {root.minX, root.minX + 0.3f * root.sizeX, root.minX + 0.5f * root.sizeX,
                      root.minX + 0.999f * root.sizeX, root.minX - 1.0f,
                      std::numeric_limits<float>::quiet_NaN()};
  const float zs[] = {root.minZ, root.minZ + 0.6f * root.sizeZ, root.minZ + 0.25f * root.sizeZ,
                      root.minZ + 0.999f * root.sizeZ, root.minZ + root.sizeZ,
                      std::numeric_limits<float>::infinity()};
  for (int32_t selector = -1; selector <= root.selectors + 1; ++selector) {
    for (std::size_t i = 0; i < std::size(xs); ++i) {
      const uint32_t room = wide ? uint32_t(3 + 63 * (i % 2)) : uint32_t(game::kAreaHitCapacity);
      FillOut();
      const int32_t hits = wide ? game::QueryAreaTreeWide(header, kOut, xs[i], zs[i], selector, room)
                                : game::QueryAreaTree(header, kOut, xs[i], zs[i], selector);
      VK8_FUZZ_CHECK(hits >= 0 && FenceHolds(std::min(uint32_t(hits), room)));
    }
  }
  // A walk from any entry over any square: within its room, and ended.
  const game::AreaSquare squares[] = {{root.minX, root.minZ, root.sizeX, root.sizeZ}, {0, 0, 0, 0}, {-1e30f, 5, 1e30f, -1}};
  const uint64_t entries = uint64_t(std::max<int64_t>(root.entries, 0));
  for (uint32_t entry = 0; entry <= std::min<uint64_t>(entries, kMaxWalkedEntries); ++entry) {
    for (const game::AreaSquare& square : squares) {
      FillOut();
      const int32_t stored = 2;
      const int32_t hits = wide ? game::WalkAreaTreeWide(header, entry, square, kOut, stored, 8, xs[2], zs[1], 0)
                                : game::WalkAreaTree(header, entry, square, kOut, stored, 8, xs[2], zs[1], 0);
      VK8_FUZZ_CHECK(hits >= 0 && (entry < entries || hits == 0));
      for (uint32_t i = 0; i < uint32_t(stored); ++i) VK8_FUZZ_CHECK(rex::Load<uint32_t>(kOut + 4 * i) == kFence);
      VK8_FUZZ_CHECK(FenceHolds(std::min(uint32_t(stored + hits), 8u)));
    }
  }
}

// Whether every hit of a query lies with its segment's two points inside the
// block (the hit list reads them; where the data puts its elements is the
// data's own affair).
bool HitsInside(uint32_t out, int32_t hits, const vk8fuzz::GuardedRange& block) {
  for (int32_t i = 0; i < std::min(hits, game::kAreaHitCapacity); ++i) {
    const uint32_t hit = rex::Load<uint32_t>(out + 4 * uint32_t(i));
    if (hit < block.address() || uint64_t(hit) + 16 > block.end()) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::WriteCourseImageData();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  if (size == 0) return 0;
  vk8fuzz::GuardedRange block(vk8fuzz::EndingAt(rex::kGuestHighRegionStart, size), data, size);
  const std::size_t heap_blocks = rex::memory::GeneralHeap().LiveBlocks();
  vk8fuzz::ZeroGuest(kHeaders, 2 * sizeof(AreaTreeHeader));

  // Loaded twice: the second load frees the first one's entry array.
  LoadAreaTree(kNarrow, block.address());
  LoadAreaTree(kNarrow, block.address());
  BindCourseAreaTreeData(kWide, block.address());
  const AreaTreeHeader& narrow = *GuestRef<AreaTreeHeader>(kNarrow);
  const AreaTreeHeader& wide = *GuestRef<AreaTreeHeader>(kWide);
  const uint32_t first_word = size >= 4 ? Load<uint32_t>(block.address()) : 0;
  for (const AreaTreeHeader* h : {&narrow, &wide}) {
    if (h->kind == kNoAreaTree) {
      VK8_FUZZ_CHECK(h->base == 0 && h->entries == 0);
      continue;
    }
    const bool legacy = h->kind == kLegacyAreaTree;
    VK8_FUZZ_CHECK(h->kind ==
                   (h == &wide ? kWideAreaTree : first_word == kAreaTreeVersion2 ? kVersion2AreaTree : kLegacyAreaTree));
    // The tables lie inside the block (a legacy tree's entries in an array of its own).
    VK8_FUZZ_CHECK(h->base == (legacy ? block.address() - 4 : block.address()));
    VK8_FUZZ_CHECK(h->nodes >= block.address() && h->elements >= h->nodes && h->elements <= block.end());
    VK8_FUZZ_CHECK(legacy || (h->entries >= block.address() && h->entries <= h->nodes));
  }
  if (narrow.kind != kNoAreaTree) Exercise(kNarrow, false);
  if (wide.kind != kNoAreaTree) Exercise(kWide, true);

  // As tree A of the course area map: hit lists near the root's corners.
  const uint32_t map = CourseAreaMapObject.address();
  vk8fuzz::ZeroGuest(map, sizeof(CourseAreaMap));
  LoadCourseAreaTreeA(map, block.address());
  if (CourseAreaMapObject->base.treeA.kind != kNoAreaTree) {
    const Root root = RootOf(CourseAreaMapObject->base.treeA, false);
    const float points[][2] = {{root.minX + 0.1f * root.sizeX, root.minZ + 0.1f * root.sizeZ},
                               {root.minX + 0.5f * root.sizeX, root.minZ + 0.9f * root.sizeZ}};
    for (const auto& p : points) {
      for (int32_t selector = 0; selector < 2; ++selector) {
        Store<float>(kPoint, p[0]);
        Store<float>(kPoint + 8, p[1]);
        FillOut();
        const int32_t hits = CollectAreaHits(map, kOut, kPoint, selector, kTreeCount, 0);
        VK8_FUZZ_CHECK(hits >= 0 && hits <= kAreaHitCapacity && FenceHolds(uint32_t(hits)));
        if (!HitsInside(kOut, hits, block)) continue;
        vk8fuzz::ZeroGuest(kList, sizeof(AreaHitList));
        const int32_t listed = QueryCourseAreaMap(kList, p[0], p[1], selector, 0);
        VK8_FUZZ_CHECK(listed >= 0 && listed <= hits && GuestRef<AreaHitList>(kList)->count == listed);
      }
    }
  }
  DestroyCourseAreaMap(map);
  FreeAreaTree(kNarrow);
  // Every entry array is freed again.
  VK8_FUZZ_CHECK(rex::memory::GeneralHeap().LiveBlocks() == heap_blocks);
  return 0;
}
