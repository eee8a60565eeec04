// Keyframe animation clips. A clip block is loaded little-endian from the
// game's data files; PrepareAnimClip converts its header and tables in place
// once (a marker word records it) and fills the owner's view. The key data is
// never converted: keys are decoded from their file order on every sample.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// Header flags.
inline constexpr uint16_t kAnimClipTracksMayLackKeys = 2;
inline constexpr uint16_t kAnimClipCompactFrames = 4;
inline constexpr uint16_t kAnimClipSegmentedKeys = 8;
// Track flags (byte +7 of a track record).
inline constexpr uint8_t kAnimTrackHasNoKeys = 2;
inline constexpr uint8_t kAnimTrackIsConstant = 4;

// Marker word value of a block whose header and tables are big-endian.
inline constexpr uint16_t kAnimClipPreparedMarker = 0xFFFF;
// A key spacing nibble of this or more stores type 7 keys as packed angles.
inline constexpr uint32_t kPackedAngleSpacing = 6;
// Key-time tables hold 32 boundaries, so at most 33 entries can be scanned.
inline constexpr uint16_t kMaxKeyTimeEntries = 33;

struct AnimClipHeader {
  be<uint16_t> flags;
  be<uint16_t> track_count;
  be<uint16_t> frame_count;         // the last frame is frame_count - 1
  be<uint16_t> compact_frame_size;  // bytes per compact frame
  be<uint16_t> marker;              // kAnimClipPreparedMarker once prepared
  uint8_t unused[2];
  be<uint32_t> key_spacing;         // bits 28-31: the key spacing nibble
  be<uint32_t> owner_words[4];      // for the clip's owners
};
static_assert(offsetof(AnimClipHeader, flags) == 0);
static_assert(offsetof(AnimClipHeader, track_count) == 2);
static_assert(offsetof(AnimClipHeader, frame_count) == 4);
static_assert(offsetof(AnimClipHeader, compact_frame_size) == 6);
static_assert(offsetof(AnimClipHeader, marker) == 8);
static_assert(offsetof(AnimClipHeader, unused) == 10);
static_assert(offsetof(AnimClipHeader, key_spacing) == 12);
static_assert(offsetof(AnimClipHeader, owner_words) == 16);
static_assert(sizeof(AnimClipHeader) == 32);

struct AnimClipSections {
  be<uint32_t> track_table_offset;
  be<uint32_t> auxiliary_offset;
  be<uint32_t> key_data_offset;
  be<uint32_t> frame_size;  // bytes of one full frame of key data
  be<uint16_t> owner_halves[2];
  be<uint32_t> owner_word;
  be<uint32_t> key_time_table_offset;  // 0: no key-time table
};
static_assert(offsetof(AnimClipSections, track_table_offset) == 0);
static_assert(offsetof(AnimClipSections, auxiliary_offset) == 4);
static_assert(offsetof(AnimClipSections, key_data_offset) == 8);
static_assert(offsetof(AnimClipSections, frame_size) == 12);
static_assert(offsetof(AnimClipSections, owner_halves) == 16);
static_assert(offsetof(AnimClipSections, owner_word) == 20);
static_assert(offsetof(AnimClipSections, key_time_table_offset) == 24);
static_assert(sizeof(AnimClipSections) == 28);

// The start of a clip block; every offset in it counts from the block start.
struct AnimClip {
  AnimClipHeader header;
  AnimClipSections sections;
};
static_assert(offsetof(AnimClip, sections) == 32);
static_assert(sizeof(AnimClip) == 60);

struct AnimTrackRecord {
  be<uint16_t> owner_halves[2];
  uint8_t type;  // 0-11; 12 and above decode to the defaults
  uint8_t unused[2];
  uint8_t flags;
  be<uint32_t> compact_offset;  // the key's offset inside a compact frame
  be<uint32_t> full_offset;     // the key's offset inside a full frame
};
static_assert(offsetof(AnimTrackRecord, type) == 4);
static_assert(offsetof(AnimTrackRecord, flags) == 7);
static_assert(offsetof(AnimTrackRecord, compact_offset) == 8);
static_assert(offsetof(AnimTrackRecord, full_offset) == 12);
static_assert(sizeof(AnimTrackRecord) == 16);

struct KeyTimeTable {
  be<uint16_t> boundary_frames[32];  // rising
  be<uint16_t> extra_keys[32];
  be<uint16_t> entry_count;
};
static_assert(offsetof(KeyTimeTable, extra_keys) == 64);
static_assert(offsetof(KeyTimeTable, entry_count) == 128);
static_assert(sizeof(KeyTimeTable) == 130);

// Kept by a clip's owner beside the clip, zeroed by the owner.
struct AnimClipView {
  be<uint32_t> header;      // the block
  be<uint32_t> sections;    // block + 32
  be<uint32_t> tracks;      // block + track table offset
  be<uint32_t> auxiliary;   // block + auxiliary section offset
  be<uint32_t> keys;        // block + key data offset
  be<uint32_t> block_size;  // bytes of the block; bounds every key read, 0 when no clip
  be<uint32_t> key_index;   // the key the decoder reads next
  be<float> time;           // clip time in frames, set by the owner
  be<uint32_t> spare;
};
static_assert(offsetof(AnimClipView, header) == 0);
static_assert(offsetof(AnimClipView, sections) == 4);
static_assert(offsetof(AnimClipView, tracks) == 8);
static_assert(offsetof(AnimClipView, auxiliary) == 12);
static_assert(offsetof(AnimClipView, keys) == 16);
static_assert(offsetof(AnimClipView, block_size) == 20);
static_assert(offsetof(AnimClipView, key_index) == 24);
static_assert(offsetof(AnimClipView, time) == 28);
static_assert(sizeof(AnimClipView) == 36);

// One decoded or blended key.
struct AnimKey {
  be<float> translation[3];
  be<float> scale[3];
  be<uint16_t> angle[3];  // 65536 units per turn
  uint8_t unused[2];
};
static_assert(offsetof(AnimKey, translation) == 0);
static_assert(offsetof(AnimKey, scale) == 12);
static_assert(offsetof(AnimKey, angle) == 24);
static_assert(sizeof(AnimKey) == 32);

// Working record of the nearest-angle choice.
struct AnglePairRecord {
  be<uint16_t> a[3];
  be<uint16_t> b[3];      // replaced by the chosen triple
  be<int16_t> delta[3];   // chosen triple minus a
  uint8_t unused0[2];
  be<float> distance;     // squared length of delta
  uint8_t unused1[4];
};
static_assert(offsetof(AnglePairRecord, b) == 6);
static_assert(offsetof(AnglePairRecord, delta) == 12);
static_assert(offsetof(AnglePairRecord, distance) == 20);
static_assert(sizeof(AnglePairRecord) == 28);

// Defaults of a decoded key, and the blend fractions that select key A alone
// (AnimBaseValue) or key B alone (AnimUnitValue).
inline constexpr float AnimBaseValue = 0.0f;
inline constexpr float AnimUnitValue = 1.0f;

// Stride in bytes of the keys of an animated segment, by track type: each at
// least its type's encoding (type 7: three angles, or one packed word).
inline constexpr std::array<uint32_t, 12> KeySizeTable{4, 4, 4, 12, 2, 2, 2, 6, 4, 4, 4, 12};

// Prepares a loaded clip of block_size bytes at `block` and fills the view.
// Checks the block first: a clip whose offsets, counts or key-time table do not
// fit is refused with a log line, left exactly as it was, and the view's words
// 0 to 5 are zeroed (sampling such a view gives the defaults). A block already
// prepared is not converted again.
bool PrepareAnimClip(uint32_t view, uint32_t block, uint32_t block_size);

// Address of key k of track j, or 0 when the track has no key there (also when
// the key would lie outside the block, or j is not a track of the clip).
uint32_t GetAnimKeyAddress(uint32_t view, uint32_t key_index, uint32_t track);
// The same for a clip with segmented keys.
uint32_t GetSegmentedKeyAddress(uint32_t view, uint32_t key_index, uint32_t track);
// Stores the three angles of the type 7 key at `key`.
void UnpackRotationKey(uint32_t view, uint32_t key, uint32_t angle_x, uint32_t angle_y, uint32_t angle_z);
// Decodes the key of track j at the view's key index into an AnimKey.
void DecodeAnimKey(uint32_t out, uint32_t view, uint32_t track);

// Samples track j at the view's clip time into an AnimKey.
void SampleAnimTrack(uint32_t out, uint32_t view, uint32_t track);
// Key indices and fraction from the clip's key-time table: 1 with the three
// stored, 0 when the clip has no table of two or more entries.
uint32_t LocateKeysInTimeTable(uint32_t view, uint32_t key_a, uint32_t key_b, uint32_t fraction);
// out = a blended towards b by f; out may be a.
void BlendAnimKeys(uint32_t out, uint32_t key_a, uint32_t key_b, float fraction);
// Replaces the pair's triple b by the nearer of b and its equivalent triple.
void ChooseNearestAngleTriple(uint32_t pair);

}  // namespace game
