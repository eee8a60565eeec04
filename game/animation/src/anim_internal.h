// Shared by the clip routines: host views of the records a clip view names and
// reads of the little-endian key data.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "game/animation/anim_clip.h"

namespace game::anim_detail {

inline const AnimClipHeader& ClipHeader(const AnimClipView& view) {
  return *GuestRef<AnimClipHeader>(view.header);
}
inline const AnimClipSections& ClipSections(const AnimClipView& view) {
  return *GuestRef<AnimClipSections>(view.sections);
}
// The key spacing nibble: bits 28-31 of the header's key spacing word.
inline uint32_t KeySpacing(const AnimClipHeader& header) { return header.key_spacing >> 28; }

// The segment header of segmented key data: segments per track at +12, keys
// per segment at +16, the descriptors from +64.
inline constexpr uint32_t kSegmentCountOffset = 12;
inline constexpr uint32_t kKeysPerSegmentOffset = 16;
inline constexpr uint32_t kSegmentTableOffset = 64;

// Little-endian values of the key data, read in place.
template <typename T> T ReadKeyValue(uint32_t address) {
  typename rex::detail::UIntOfSize<sizeof(T)>::type bits;
  std::memcpy(&bits, GuestToHost(address), sizeof(bits));
  if constexpr (std::endian::native == std::endian::big) bits = rex::ByteSwap(bits);
  return std::bit_cast<T>(bits);
}
inline uint32_t ReadKeyWord(uint32_t address) { return ReadKeyValue<uint32_t>(address); }

// The SegmentTable of segmented key data: d descriptors per track, track j's
// from index d x j, after the header that gives d and the keys per segment c.
// The caller makes sure the header lies inside the key data.
struct SegmentTable {
  uint32_t descriptors;       // address of descriptor 0
  uint32_t per_track;         // d
  uint32_t keys_per_segment;  // c
  uint64_t count;             // d x the clip's track count

  uint32_t Descriptor(uint64_t i) const { return ReadKeyWord(descriptors + uint32_t(4 * i)); }
};
inline SegmentTable ReadSegmentTable(uint32_t keys, uint32_t track_count) {
  const uint32_t per_track = ReadKeyWord(keys + kSegmentCountOffset);
  return {keys + kSegmentTableOffset, per_track, ReadKeyWord(keys + kKeysPerSegmentOffset),
          uint64_t{per_track} * track_count};
}

// Bytes a key of this track type occupies at its address; 0 for the types
// that decode to the defaults without reading.
constexpr uint32_t KeyEncodingSize(uint8_t type, bool packed_angles) {
  constexpr uint8_t kSizes[12] = {4, 4, 4, 12, 2, 2, 2, 6, 4, 4, 4, 12};
  if (type >= 12) return 0;
  return type == 7 && packed_angles ? 4 : kSizes[type];
}

// Animated segments store keys back to back with the stride of KeySizeTable,
// so no stride may be shorter than its type's key.
static_assert([] {
  for (uint8_t type = 0; type < KeySizeTable.size(); ++type) {
    if (KeySizeTable[type] < KeyEncodingSize(type, false) || KeySizeTable[type] < KeyEncodingSize(type, true)) {
      return false;
    }
  }
  return true;
}());

// Decodes the key of `track` at the view's key index into `out`.
void DecodeKey(AnimKey& out, const AnimClipView& view, uint32_t track);

}  // namespace game::anim_detail
