// A guest-memory fixture that loads and prepares animation clip blocks
// (written with clip_blocks.h), and decoded keys.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "clip_blocks.h"
#include "game/animation/anim_clip.h"
#include "guest_test.h"

namespace animtest {

// A decoded key in host values.
struct KeyValues {
  float translation[3] = {game::AnimBaseValue, game::AnimBaseValue, game::AnimBaseValue};
  float scale[3] = {game::AnimUnitValue, game::AnimUnitValue, game::AnimUnitValue};
  uint16_t angle[3] = {0, 0, 0};
  friend bool operator==(const KeyValues&, const KeyValues&) = default;
};
std::ostream& operator<<(std::ostream& out, const KeyValues& key);
// Defaults but for the given fields.
KeyValues Scale(float x, float y, float z);
KeyValues Translation(float x, float y = game::AnimBaseValue, float z = game::AnimBaseValue);
KeyValues Angles(uint16_t x, uint16_t y, uint16_t z);
KeyValues ReadKey(uint32_t address);

class ClipTest : public vk8test::GuestMemoryTest {
 protected:
  static constexpr uint32_t kView = 0x40000000;
  static constexpr uint32_t kOut = 0x40000100;
  static constexpr uint32_t kBlock = 0x40010000;

  void SetUp() override;
  // Writes the block at kBlock and prepares it with a zeroed view.
  bool Load(const std::vector<uint8_t>& block);
  bool Load(const ClipPlan& plan) { return Load(WriteClip(plan)); }
  void WriteKey(uint32_t address, const KeyValues& key);
  std::vector<uint8_t> BlockBytes(uint32_t address, std::size_t size) const;
  rex::GuestRef<game::AnimClipView> View() const { return rex::GuestRef<game::AnimClipView>(kView); }
  // Decodes key k of a track through DecodeAnimKey.
  KeyValues Decode(uint32_t key_index, uint32_t track);
  // Samples a track at time t through SampleAnimTrack.
  KeyValues Sample(float t, uint32_t track = 0);
};

}  // namespace animtest
