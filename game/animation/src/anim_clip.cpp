/*
 * Checks an animation clip block in guest memory and turns its tables from little-endian file
 * order into the big-endian order the be<> fields expect, once and in place. PrepareAnimClip first
 * runs CheckClip, which writes nothing, so a refused block stays as it was and only the view is
 * cleared. An accepted block gets its marker, then its header, sections, key-time table and track
 * records are converted while the view takes the address of each part. A later call on the same
 * block sees the marker, skips the conversion and refills the view.
 */
#include <cstdint>
#include <string>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "anim_internal.h"
#include "game/animation/anim_clip.h"
#include "game/support/log.h"

namespace game {
namespace {

using namespace anim_detail;

// A field's value whether the block is still in file order or already
// prepared.
template <typename T> T FieldValue(const be<T>& field, bool little_endian) {
  // get() takes the stored bytes as big-endian, so a little-endian value comes out reversed and is
  // swapped once more: bytes 3C 00 read as 0x3C00 and become 0x003C.
  T value = field.get();
  return little_endian ? rex::ByteSwap(value) : value;
}
template <typename T> void Convert(be<T>& field) { field.set_raw(rex::ByteSwap(field.raw())); }

// The ranges are half-open: one ending at 100 and one starting at 100 do not overlap. An empty
// range overlaps nothing, so an absent table can be passed with size 0.
bool Overlap(uint64_t a, uint64_t a_size, uint64_t b, uint64_t b_size) {
  return a_size && b_size && a < b + b_size && b < a + a_size;
}

// Checks that every key a segment descriptor of each keyed track names lies
// inside the key data.
std::string CheckSegments(const AnimClip& clip, uint32_t block, uint32_t key_data, uint64_t key_size,
                          bool little) {
  // ReadSegmentTable reads the words at +12 and +16 without a bounds check, so this test has to
  // come first.
  if (key_size < kSegmentTableOffset) return "key data cannot hold the segment header";
  const uint16_t flags = FieldValue(clip.header.flags, little);
  const uint32_t track_count = FieldValue(clip.header.track_count, little);
  const bool packed = (FieldValue(clip.header.key_spacing, little) >> 28) >= kPackedAngleSpacing;
  const SegmentTable table = ReadSegmentTable(key_data, track_count);
  const uint64_t segments = table.per_track;
  if (kSegmentTableOffset + 4 * table.count > key_size) {
    return fmt::format("segment table of {} segments per track does not fit", segments);
  }
  const uint64_t last_key = table.keys_per_segment ? table.keys_per_segment - 1 : 0;
  const auto tracks =
      GuestRef<AnimTrackRecord>(block + FieldValue(clip.sections.track_table_offset, little));
  for (uint32_t j = 0; j < track_count; ++j) {
    const AnimTrackRecord& track = tracks[j];
    const uint32_t size = KeyEncodingSize(track.type, packed);
    // Types of 12 and above have size 0 and are passed over before KeySizeTable is indexed. Tracks
    // marked as keyless are skipped because KeyAddress returns 0 for them.
    if (size == 0 || ((flags & kAnimClipTracksMayLackKeys) && (track.flags & kAnimTrackHasNoKeys))) continue;
    const uint32_t stride = KeySizeTable[track.type];
    for (uint64_t i = segments * j; i < segments * (j + 1); ++i) {
      const uint32_t descriptor = table.Descriptor(i);
      // A non-zero top byte means keys_per_segment keys from the low 24 bits on, so the end of the
      // last one is tested: offset 0x100, stride 4 and 8 keys of 4 bytes end at 256 + 4 x 7 + 4 =
      // 288. A zero top byte means one key for the whole segment.
      const uint64_t end = (descriptor >> 24) ? (descriptor & 0xFFFFFF) + stride * last_key + size
                                              : uint64_t{descriptor} + size;
      if (end > key_size) {
        return fmt::format("segment {} of track {} names keys outside the key data", i - segments * j, j);
      }
    }
  }
  return {};
}

// Why the block cannot be prepared, or empty when it can; `little` tells
// whether it is still in file order. Reads the fields in the block's current
// order and writes nothing. Besides fitting inside the block, the converted
// tables must not overlap (a byte converted twice would come back in file
// order), and the first key of every track must lie inside the key data.
// Later keys are checked as they are read.
std::string CheckClip(uint32_t block, uint32_t block_size, bool& little) {
  // Sums are made in 64 bits, so an offset near 4 GB plus a size cannot wrap round and pass the
  // tests below.
  const uint64_t size = block_size;
  if (block == 0) return "no block";
  if (uint64_t{block} + size > rex::kGuestAddressSpaceSize) return "block runs past the guest space";
  if (size < sizeof(AnimClip)) return fmt::format("{} bytes cannot hold the 60-byte header", size);

  const AnimClip& clip = *GuestRef<AnimClip>(block);
  // The marker reads the same in either byte order.
  little = clip.header.marker != kAnimClipPreparedMarker;
  const AnimClipHeader& h = clip.header;
  const AnimClipSections& s = clip.sections;
  const uint16_t flags = FieldValue(h.flags, little);
  const uint64_t track_count = FieldValue(h.track_count, little);
  const uint64_t tracks = FieldValue(s.track_table_offset, little);
  const uint64_t auxiliary = FieldValue(s.auxiliary_offset, little);
  const uint64_t keys = FieldValue(s.key_data_offset, little);
  const uint64_t key_times = FieldValue(s.key_time_table_offset, little);
  const uint64_t tracks_size = track_count * sizeof(AnimTrackRecord);

  if (tracks + tracks_size > size || (track_count && tracks < sizeof(AnimClip))) {
    return fmt::format("track table at {:#x} with {} tracks does not fit", tracks, track_count);
  }
  if (auxiliary > size) return fmt::format("auxiliary section at {:#x} lies outside", auxiliary);
  if (keys > size) return fmt::format("key data at {:#x} lies outside", keys);
  if (key_times) {
    if (key_times < sizeof(AnimClip) || key_times + sizeof(KeyTimeTable) > size ||
        Overlap(key_times, sizeof(KeyTimeTable), tracks, tracks_size)) {
      return fmt::format("key-time table at {:#x} does not fit", key_times);
    }
    const auto& table = *GuestRef<KeyTimeTable>(block + uint32_t(key_times));
    const uint16_t entries = FieldValue(table.entry_count, little);
    // LocateKeys indexes the table's arrays up to entries - 2, and they hold 32 elements, so this
    // limit keeps it inside them.
    if (entries > kMaxKeyTimeEntries) {
      return fmt::format("key-time table has {} entries, more than {}", entries, kMaxKeyTimeEntries);
    }
  }

  // The key data stays in file order: a converted header or table inside it
  // would change keys that were checked before the conversion.
  if (track_count && (keys < sizeof(AnimClip) || Overlap(keys, size - keys, tracks, tracks_size) ||
                      Overlap(keys, size - keys, key_times, key_times ? sizeof(KeyTimeTable) : 0))) {
    return fmt::format("key data at {:#x} overlaps the header or a table", keys);
  }

  const uint32_t key_data = block + uint32_t(keys);
  // All bytes from the key offset to the block's end count as key data, so a clip with tracks must
  // keep both tables in front of it.
  const uint64_t key_size = size - keys;
  if (flags & kAnimClipSegmentedKeys) return CheckSegments(clip, block, key_data, key_size, little);

  const bool packed = (FieldValue(h.key_spacing, little) >> 28) >= kPackedAngleSpacing;
  const auto track_table = GuestRef<AnimTrackRecord>(block + uint32_t(tracks));
  for (uint32_t j = 0; j < track_count; ++j) {
    const AnimTrackRecord& track = track_table[j];
    const uint32_t key_bytes = KeyEncodingSize(track.type, packed);
    if (key_bytes == 0 || ((flags & kAnimClipTracksMayLackKeys) && (track.flags & kAnimTrackHasNoKeys))) continue;
    // full_offset counts from the start of the key data, and frame 0 is a full frame even in a
    // compact clip, so this is where key 0 lies.
    const uint64_t first_key = FieldValue(track.full_offset, little);
    if (first_key + key_bytes > key_size) {
      return fmt::format("first key of track {} at {:#x} lies outside the key data", j, first_key);
    }
  }
  return {};
}

}  // namespace

bool PrepareAnimClip(uint32_t view_address, uint32_t block, uint32_t block_size) {
  AnimClipView& view = *GuestRef<AnimClipView>(view_address);
  bool convert = false;
  if (std::string error = CheckClip(block, block_size, convert); !error.empty()) {
    if (auto* log = CoreLogger()) log->error("[anim] clip at {:#010x} refused: {}", block, error);
    view.header = 0;
    view.sections = 0;
    view.tracks = 0;
    view.auxiliary = 0;
    view.keys = 0;
    // A block_size of 0 is what the key and sampling routines test for, so this view yields
    // default keys.
    view.block_size = 0;
    return false;
  }

  AnimClip& clip = *GuestRef<AnimClip>(block);
  AnimClipHeader& h = clip.header;
  AnimClipSections& s = clip.sections;
  view.header = block;
  h.marker = kAnimClipPreparedMarker;
  if (convert) {
    Convert(h.flags);
    Convert(h.track_count);
    Convert(h.frame_count);
    Convert(h.compact_frame_size);
    Convert(h.key_spacing);
    for (auto& word : h.owner_words) Convert(word);
  }

  view.sections = block + uint32_t(offsetof(AnimClip, sections));
  if (convert) {
    Convert(s.track_table_offset);
    Convert(s.auxiliary_offset);
    Convert(s.key_data_offset);
    Convert(s.frame_size);
    Convert(s.owner_halves[0]);
    Convert(s.owner_halves[1]);
    Convert(s.owner_word);
    Convert(s.key_time_table_offset);
    if (s.key_time_table_offset != 0) {
      KeyTimeTable& table = *GuestRef<KeyTimeTable>(block + s.key_time_table_offset);
      // All 32 elements are swapped whatever entry_count says, which is why CheckClip tests the
      // whole table for size and overlap.
      for (int n = 0; n < 32; ++n) {
        Convert(table.boundary_frames[n]);
        Convert(table.extra_keys[n]);
      }
      Convert(table.entry_count);
    }
  }

  view.tracks = block + s.track_table_offset;
  if (convert) {
    const auto tracks = GuestRef<AnimTrackRecord>(view.tracks);
    // track_count was converted above and reads correctly here. A record's type and flags are not
    // swapped, as the checks read them alike in both orders.
    for (uint32_t n = 0; n < h.track_count; ++n) {
      AnimTrackRecord& track = tracks[n];
      Convert(track.owner_halves[0]);
      Convert(track.owner_halves[1]);
      Convert(track.compact_offset);
      Convert(track.full_offset);
    }
  }

  view.auxiliary = block + s.auxiliary_offset;
  view.keys = block + s.key_data_offset;
  view.block_size = block_size;
  return true;
}

}  // namespace game
