// Writes little-endian animation clip blocks the way the game's data files
// hold them (for the tests and for the game folder's clips).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace animtest {


// Appends little-endian values.
class LittleEndianBytes {
 public:
  LittleEndianBytes& U8(uint8_t v);
  LittleEndianBytes& U16(uint16_t v);
  LittleEndianBytes& U32(uint32_t v);
  LittleEndianBytes& F32(float v);
  LittleEndianBytes& Zeros(std::size_t count);
  std::size_t size() const { return bytes.size(); }
  std::vector<uint8_t> bytes;
};

// Overwrites a little-endian value inside a written block.
void PutLE16(std::vector<uint8_t>& block, std::size_t offset, uint16_t v);
void PutLE32(std::vector<uint8_t>& block, std::size_t offset, uint32_t v);

struct TrackPlan {
  uint8_t type = 0;
  uint8_t flags = 0;
  uint32_t compact_offset = 0;
  uint32_t full_offset = 0;
  uint16_t owner_halves[2] = {0x1122, 0x3344};
  uint8_t spare[2] = {0xA5, 0x5A};
};

struct KeyTimePlan {
  std::vector<uint16_t> boundaries;  // up to 32
  std::vector<uint16_t> extra_keys;  // up to 32
  uint16_t entry_count = 0;
};

struct ClipPlan {
  uint16_t flags = 0;
  uint16_t frame_count = 0;
  uint16_t compact_frame_size = 0;
  uint16_t marker = 0;
  uint8_t header_spare[2] = {0xC3, 0x3C};
  uint32_t key_spacing = 0;  // the nibble goes in bits 28-31
  uint32_t owner_words[4] = {0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10};
  uint32_t frame_size = 0;
  uint16_t section_halves[2] = {0x2211, 0x4433};
  uint32_t section_word = 0x88776655;
  std::vector<TrackPlan> tracks;
  std::optional<KeyTimePlan> key_times;
  std::vector<uint8_t> auxiliary;
  std::vector<uint8_t> keys;  // key data, as stored in the file
};

// Where WriteClip put each part, from the block start.
struct ClipLayout {
  uint32_t tracks = 0;
  uint32_t key_times = 0;  // 0: none
  uint32_t auxiliary = 0;
  uint32_t keys = 0;
  uint32_t size = 0;
};

// Lays out header, track table, key-time table, auxiliary section and key
// data in that order (key data 4-aligned).
std::vector<uint8_t> WriteClip(const ClipPlan& plan, ClipLayout* layout = nullptr);

// Key data of a segmented clip: the 64-byte segment header with d segments per
// track and c keys per segment, the descriptors, then `payload`. Descriptor
// offsets count from the key data start; the payload starts at
// SegmentPayloadOffset(descriptors.size()).
std::vector<uint8_t> SegmentedKeys(uint32_t segments, uint32_t keys_per_segment,
                                   const std::vector<uint32_t>& descriptors, const std::vector<uint8_t>& payload);
constexpr uint32_t SegmentPayloadOffset(std::size_t descriptors) { return 64 + 4 * uint32_t(descriptors); }

}  // namespace animtest
