/*
 * Builds clip blocks in two passes: it first works out the offset of each part, then appends the
 * parts through the byte writer in the same order. The offsets go into the header before the parts
 * they point at exist, so both passes must agree on every size. Overwriting a value afterwards
 * changes no length.
 */
#include "clip_blocks.h"

#include <bit>

namespace animtest {

LittleEndianBytes& LittleEndianBytes::U8(uint8_t v) {
  bytes.push_back(v);
  return *this;
}
LittleEndianBytes& LittleEndianBytes::U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
LittleEndianBytes& LittleEndianBytes::U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
LittleEndianBytes& LittleEndianBytes::F32(float v) { return U32(std::bit_cast<uint32_t>(v)); }
LittleEndianBytes& LittleEndianBytes::Zeros(std::size_t count) {
  bytes.insert(bytes.end(), count, 0);
  return *this;
}

// The bounds-checked access throws when the offset lies past the end, so a block never grows here.
void PutLE16(std::vector<uint8_t>& block, std::size_t offset, uint16_t v) {
  block.at(offset) = uint8_t(v);
  block.at(offset + 1) = uint8_t(v >> 8);
}
void PutLE32(std::vector<uint8_t>& block, std::size_t offset, uint32_t v) {
  PutLE16(block, offset, uint16_t(v));
  PutLE16(block, offset + 2, uint16_t(v >> 16));
}

std::vector<uint8_t> WriteClip(const ClipPlan& plan, ClipLayout* layout_out) {
  ClipLayout layout;
  // The header's fields add up to 60 bytes, a track's to 16 and the key-time table's to 130 (two
  // lists of 32 halves and a count).
  layout.tracks = 60;
  uint32_t next = layout.tracks + 16 * uint32_t(plan.tracks.size());
  if (plan.key_times) {
    layout.key_times = next;
    next += 130;
  }
  layout.auxiliary = next;
  next += uint32_t(plan.auxiliary.size());
  // One track with key times and no auxiliary bytes ends at 60 + 16 + 130 = 206, so the keys start
  // at 208 after two zero bytes.
  layout.keys = (next + 3) & ~3u;
  layout.size = layout.keys + uint32_t(plan.keys.size());

  LittleEndianBytes out;
  out.U16(plan.flags).U16(uint16_t(plan.tracks.size())).U16(plan.frame_count).U16(plan.compact_frame_size);
  out.U16(plan.marker).U8(plan.header_spare[0]).U8(plan.header_spare[1]).U32(plan.key_spacing);
  for (uint32_t word : plan.owner_words) out.U32(word);
  out.U32(layout.tracks).U32(layout.auxiliary).U32(layout.keys).U32(plan.frame_size);
  out.U16(plan.section_halves[0]).U16(plan.section_halves[1]).U32(plan.section_word).U32(layout.key_times);
  for (const TrackPlan& track : plan.tracks) {
    out.U16(track.owner_halves[0]).U16(track.owner_halves[1]);
    out.U8(track.type).U8(track.spare[0]).U8(track.spare[1]).U8(track.flags);
    out.U32(track.compact_offset).U32(track.full_offset);
  }
  if (plan.key_times) {
    // Short lists are filled up with zeros and entries past 32 dropped, which keeps the table's
    // size fixed.
    for (std::size_t n = 0; n < 32; ++n) {
      out.U16(n < plan.key_times->boundaries.size() ? plan.key_times->boundaries[n] : 0);
    }
    for (std::size_t n = 0; n < 32; ++n) {
      out.U16(n < plan.key_times->extra_keys.size() ? plan.key_times->extra_keys[n] : 0);
    }
    out.U16(plan.key_times->entry_count);
  }
  out.bytes.insert(out.bytes.end(), plan.auxiliary.begin(), plan.auxiliary.end());
  out.Zeros(layout.keys - out.size());
  out.bytes.insert(out.bytes.end(), plan.keys.begin(), plan.keys.end());
  if (layout_out) *layout_out = layout;
  return out.bytes;
}

std::vector<uint8_t> SegmentedKeys(uint32_t segments, uint32_t keys_per_segment,
                                   const std::vector<uint32_t>& descriptors, const std::vector<uint8_t>& payload) {
  LittleEndianBytes out;
  // 12 + 4 + 4 + 44 gives the 64 bytes that SegmentPayloadOffset counts on; two descriptors put
  // the payload at 72.
  out.Zeros(12).U32(segments).U32(keys_per_segment).Zeros(44);
  for (uint32_t descriptor : descriptors) out.U32(descriptor);
  out.bytes.insert(out.bytes.end(), payload.begin(), payload.end());
  return out.bytes;
}

}  // namespace animtest
