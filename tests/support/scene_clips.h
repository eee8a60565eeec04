// Animation clips as the animated scene object types read them: clips of
// full frames with a translation track (0) and an angle track (1), and the
// animation table that holds them (a data block: item count at +0, the
// item table of 8-byte entries from +16, each entry's first word the
// item's offset from the block start). Little-endian clips, as the game's
// data files hold them; big-endian table words. Used by the scene object
// tests, their fuzz seeds and the generated game folder.
#pragma once

#include <cstdint>
#include <vector>

#include "clip_blocks.h"
#include "scene_builder.h"

namespace vk8test {

struct SceneClipFrame {
  float translation[3] = {0.0f, 0.0f, 0.0f};
  uint16_t angles[3] = {0, 0, 0};  // 65536 a turn
};

inline std::vector<uint8_t> SceneClipBytes(const std::vector<SceneClipFrame>& frames) {
  animtest::ClipPlan plan;
  plan.frame_count = uint16_t(frames.size());
  plan.key_spacing = 0;
  plan.frame_size = 20;
  plan.tracks = {{.type = 11, .full_offset = 0}, {.type = 7, .full_offset = 12}};
  animtest::LittleEndianBytes keys;
  for (const SceneClipFrame& f : frames) {
    keys.F32(f.translation[0]).F32(f.translation[1]).F32(f.translation[2]);
    keys.U16(f.angles[0]).U16(f.angles[1]).U16(f.angles[2]).U16(0);
  }
  plan.keys = keys.bytes;
  return animtest::WriteClip(plan);
}

inline std::vector<uint8_t> AnimationTableBytes(const std::vector<std::vector<uint8_t>>& clips) { return ItemBlock(clips); }

}  // namespace vk8test
