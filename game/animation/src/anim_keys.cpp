// Key addressing and decoding. Key data stays in its little-endian file order;
// every key read is bounded by the block the view was prepared with.
#include <cstdint>

#include "anim_internal.h"
#include "game/animation/anim_clip.h"
#include "game/support/ppc_support.h"

namespace game {

using namespace anim_detail;

namespace {

bool PackedAngles(const AnimClipHeader& header) { return KeySpacing(header) >= kPackedAngleSpacing; }

// Track j's record, or null when the view holds no clip or j is past the
// clip's tracks.
const AnimTrackRecord* FindTrack(const AnimClipView& view, uint32_t track) {
  if (view.block_size == 0 || track >= ClipHeader(view).track_count) return nullptr;
  return &GuestRef<AnimTrackRecord>(view.tracks)[track];
}

// The address of `size` bytes at `offset` into the key data, or 0 when they
// do not lie inside the block.
uint32_t KeyInBlock(const AnimClipView& view, uint64_t offset, uint64_t size) {
  const uint32_t key_bytes = view.header + view.block_size - view.keys;
  return offset + size <= key_bytes ? uint32_t(view.keys + offset) : 0;
}

uint32_t SegmentedKey(const AnimClipView& view, const AnimTrackRecord& track, uint32_t k, uint32_t j) {
  if (!KeyInBlock(view, 0, kKeysPerSegmentOffset + 4)) return 0;
  const SegmentTable table = ReadSegmentTable(view.keys, ClipHeader(view).track_count);
  uint32_t segment = 0;
  if (table.keys_per_segment == 0) {
    // The division by zero traps; its quotient is taken as 0.
    ppc_trap(rex::CurrentContext(), rex::GuestBase(), 0);
  } else {
    segment = k / table.keys_per_segment;
  }
  // Descriptor d x j + k / c in 32 bits, as the clip addresses it, from the
  // table the clip was checked with (a key past the track's last segment
  // reads a later track's descriptor).
  const uint32_t i = table.per_track * j + segment;
  if (i >= table.count || !KeyInBlock(view, kSegmentTableOffset + 4 * uint64_t{i}, 4)) return 0;
  const uint32_t descriptor = table.Descriptor(i);
  const uint32_t size = KeyEncodingSize(track.type, PackedAngles(ClipHeader(view)));
  if ((descriptor >> 24) == 0) return KeyInBlock(view, descriptor, size);  // one key for the segment
  const uint64_t stride = track.type < KeySizeTable.size() ? KeySizeTable[track.type] : 0;
  return KeyInBlock(view, (descriptor & 0xFFFFFF) + stride * (k - segment * table.keys_per_segment), size);
}

uint32_t KeyAddress(const AnimClipView& view, uint32_t k, uint32_t j) {
  const AnimTrackRecord* track = FindTrack(view, j);
  if (!track) return 0;
  const AnimClipHeader& header = ClipHeader(view);
  const uint16_t flags = header.flags;
  if ((flags & kAnimClipTracksMayLackKeys) && (track->flags & kAnimTrackHasNoKeys)) return 0;
  if (flags & kAnimClipSegmentedKeys) return SegmentedKey(view, *track, k, j);

  const uint32_t size = KeyEncodingSize(track->type, PackedAngles(header));
  const uint64_t frame_size = ClipSections(view).frame_size;
  if (flags & kAnimClipCompactFrames) {
    // Frame 0 is a full frame; a constant track keeps its frame 0 key.
    if (track->flags & kAnimTrackIsConstant) {
      k = 0;
    } else if (k >= 1) {
      return KeyInBlock(view, frame_size + uint64_t{k - 1} * header.compact_frame_size + track->compact_offset,
                        size);
    }
  }
  return KeyInBlock(view, uint64_t{k} * frame_size + track->full_offset, size);
}

void UnpackAngles(const AnimClipView& view, uint32_t key, be<uint16_t>& x, be<uint16_t>& y, be<uint16_t>& z) {
  if (PackedAngles(ClipHeader(view))) {
    // 11 bits each for x and y, 10 for z, as the top bits of the angles.
    const uint32_t v = ReadKeyWord(key);
    x = uint16_t((v >> 21) << 5);
    y = uint16_t(((v >> 10) & 0x7FF) << 5);
    z = uint16_t((v & 0x3FF) << 6);
  } else {
    x = ReadKeyValue<uint16_t>(key);
    y = ReadKeyValue<uint16_t>(key + 2);
    z = ReadKeyValue<uint16_t>(key + 4);
  }
}

}  // namespace

void anim_detail::DecodeKey(AnimKey& out, const AnimClipView& view, uint32_t j) {
  const uint32_t key = KeyAddress(view, view.key_index, j);
  for (auto& value : out.translation) value = AnimBaseValue;
  for (auto& value : out.scale) value = AnimUnitValue;
  for (auto& angle : out.angle) angle = 0;
  if (key == 0) return;

  const uint8_t type = GuestRef<AnimTrackRecord>(view.tracks)[j].type;
  switch (type) {
    case 0:
    case 1:
    case 2:
      out.scale[type] = ReadKeyValue<float>(key);
      break;
    case 3:
      for (uint32_t i = 0; i < 3; ++i) out.scale[i] = ReadKeyValue<float>(key + 4 * i);
      break;
    case 4:
    case 5:
    case 6:
      out.angle[type - 4] = ReadKeyValue<uint16_t>(key);
      break;
    case 7:
      UnpackAngles(view, key, out.angle[0], out.angle[1], out.angle[2]);
      break;
    case 8:
    case 9:
    case 10:
      out.translation[type - 8] = ReadKeyValue<float>(key);
      break;
    case 11:
      for (uint32_t i = 0; i < 3; ++i) out.translation[i] = ReadKeyValue<float>(key + 4 * i);
      break;
    default:  // 12 and above: the defaults
      break;
  }
}

uint32_t GetAnimKeyAddress(uint32_t view, uint32_t key_index, uint32_t track) {
  return KeyAddress(*GuestRef<AnimClipView>(view), key_index, track);
}

uint32_t GetSegmentedKeyAddress(uint32_t view_address, uint32_t key_index, uint32_t track) {
  const AnimClipView& view = *GuestRef<AnimClipView>(view_address);
  const AnimTrackRecord* record = FindTrack(view, track);
  return record ? SegmentedKey(view, *record, key_index, track) : 0;
}

void UnpackRotationKey(uint32_t view, uint32_t key, uint32_t angle_x, uint32_t angle_y, uint32_t angle_z) {
  UnpackAngles(*GuestRef<AnimClipView>(view), key, *GuestRef<be<uint16_t>>(angle_x),
               *GuestRef<be<uint16_t>>(angle_y), *GuestRef<be<uint16_t>>(angle_z));
}

void DecodeAnimKey(uint32_t out, uint32_t view, uint32_t track) {
  DecodeKey(*GuestRef<AnimKey>(out), *GuestRef<AnimClipView>(view), track);
}

}  // namespace game
