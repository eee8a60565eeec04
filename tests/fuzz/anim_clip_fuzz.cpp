// Animation clips as the game's data files hold them: prepared in place,
// then the key address of every track at every key, each key decoded, each
// track sampled over the clip's time and the key-time table looked up.
// Input: the clip block.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "fuzz_support.h"
#include "game/animation/anim_clip.h"

namespace {

constexpr uint32_t kBlock = 0x40000000;
constexpr uint32_t kView = 0x41000000;
constexpr uint32_t kOut = 0x41000100;
constexpr uint32_t kLocated = 0x41000200;  // key a, key b, fraction
// A bounded share of tracks and keys keeps each run short.
constexpr uint32_t kMaxTracks = 40;
constexpr uint32_t kMaxKeys = 40;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::GuardedRange block(kBlock, data, size);
  vk8fuzz::ZeroGuest(kView, 0x300);
  GuestRef<AnimClipView> view(kView);
  if (!PrepareAnimClip(kView, kBlock, block.size())) {
    if (view->header != 0 || view->block_size != 0) std::abort();
    // A refused block is left as it came.
    if (size != 0 && std::memcmp(rex::GuestToHost(kBlock), data, size) != 0) std::abort();
    SampleAnimTrack(kOut, kView, 0);
    return 0;
  }
  // Prepared twice, the block is not converted again.
  if (!PrepareAnimClip(kView, kBlock, block.size())) std::abort();

  const GuestRef<AnimClipHeader> header(kBlock);
  const uint32_t tracks = std::min<uint32_t>(header->track_count, kMaxTracks);
  const uint32_t frames = header->frame_count;
  const bool segmented = (header->flags & kAnimClipSegmentedKeys) != 0;
  for (uint32_t j = 0; j <= tracks; ++j) {
    for (uint32_t k = 0; k < std::min(frames + 1, kMaxKeys); ++k) {
      const uint32_t key = segmented ? GetSegmentedKeyAddress(kView, k, j) : GetAnimKeyAddress(kView, k, j);
      // A key lies inside the block; a key of a type that decodes to the
      // defaults takes no bytes and may sit at its very end.
      if (key != 0 && (key < kBlock || key > block.end() ||
                       (key == block.end() && GuestRef<AnimTrackRecord>(view->tracks)[j].type < 12))) {
        std::abort();
      }
      view->key_index = k;
      DecodeAnimKey(kOut, kView, j);
    }
    const float times[] = {0.0f, 0.5f, 1.0f, float(frames) - 1.5f, float(frames), float(frames) + 7.0f, -3.0f,
                           1e9f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (float t : times) {
      view->time = t;
      SampleAnimTrack(kOut, kView, j);
      (void)LocateKeysInTimeTable(kView, kLocated, kLocated + 4, kLocated + 8);
    }
  }
  return 0;
}
