// Preparation of loaded clip blocks: conversion in place exactly once, and
// refusal of blocks whose tables do not fit.
#include <functional>
#include <string>

#include "clip_writer.h"

namespace animtest {
namespace {

using game::AnimClip;
using game::AnimClipView;
using game::AnimTrackRecord;
using game::KeyTimeTable;
using rex::GuestRef;

ClipPlan FullClip() {
  ClipPlan plan;
  // Most values have bytes that differ, so a field left in file order, or converted twice, is
  // noticed: 0x0123 would read as 0x2301.
  plan.flags = 0x0006;
  plan.frame_count = 0x0123;
  plan.compact_frame_size = 0x0045;
  plan.key_spacing = 0x6000ABCD;
  plan.frame_size = 16;
  plan.tracks = {{.type = 3, .flags = 0, .compact_offset = 0x10203, .full_offset = 0},
                 {.type = 7, .flags = 4, .compact_offset = 8, .full_offset = 12}};
  plan.key_times = KeyTimePlan{{5, 9}, {1, 2}, 2};
  plan.auxiliary = {1, 2, 3, 4, 5};
  // These 32 bytes hold two frames of 16 bytes, far fewer than the frame count names, and the clip
  // is still accepted.
  for (int n = 0; n < 32; ++n) plan.keys.push_back(uint8_t(0x80 + n));
  return plan;
}

// The range is not checked: offset + size must not exceed the size of the vector.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, uint32_t offset, uint32_t size) {
  return {bytes.begin() + offset, bytes.begin() + offset + size};
}

TEST_F(ClipTest, PreparationConvertsHeaderTablesAndTracksOnce) {
  ClipLayout layout;
  const ClipPlan plan = FullClip();
  const std::vector<uint8_t> file = WriteClip(plan, &layout);
  ASSERT_TRUE(Load(file));

  const AnimClip& clip = *GuestRef<AnimClip>(kBlock);
  EXPECT_EQ(clip.header.flags, 0x0006);
  EXPECT_EQ(clip.header.track_count, 2);
  EXPECT_EQ(clip.header.frame_count, 0x0123);
  EXPECT_EQ(clip.header.compact_frame_size, 0x0045);
  // The marker shows that the block has been converted. A later preparation relies on it to leave
  // the bytes alone, since converting them again would bring back the file order.
  EXPECT_EQ(clip.header.marker, 0xFFFF);
  EXPECT_EQ(clip.header.unused[0], 0xC3);
  EXPECT_EQ(clip.header.unused[1], 0x3C);
  EXPECT_EQ(clip.header.key_spacing, 0x6000ABCDu);
  for (int n = 0; n < 4; ++n) EXPECT_EQ(clip.header.owner_words[n], plan.owner_words[n]);
  EXPECT_EQ(clip.sections.track_table_offset, layout.tracks);
  EXPECT_EQ(clip.sections.auxiliary_offset, layout.auxiliary);
  EXPECT_EQ(clip.sections.key_data_offset, layout.keys);
  EXPECT_EQ(clip.sections.frame_size, 16u);
  // These values are what the bytes 11 22 33 44 55 66 77 88 give when read as two little-endian
  // halves and one little-endian word. Converting the first four bytes as a single word would
  // exchange the two halves.
  EXPECT_EQ(clip.sections.owner_halves[0], 0x2211);
  EXPECT_EQ(clip.sections.owner_halves[1], 0x4433);
  EXPECT_EQ(clip.sections.owner_word, 0x88776655u);
  EXPECT_EQ(clip.sections.key_time_table_offset, layout.key_times);

  const auto tracks = GuestRef<AnimTrackRecord>(kBlock + layout.tracks);
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(tracks[n].owner_halves[0], 0x1122);
    EXPECT_EQ(tracks[n].owner_halves[1], 0x3344);
    EXPECT_EQ(tracks[n].type, plan.tracks[n].type);
    EXPECT_EQ(tracks[n].unused[0], 0xA5);
    EXPECT_EQ(tracks[n].unused[1], 0x5A);
    EXPECT_EQ(tracks[n].flags, plan.tracks[n].flags);
    EXPECT_EQ(tracks[n].compact_offset, plan.tracks[n].compact_offset);
    EXPECT_EQ(tracks[n].full_offset, plan.tracks[n].full_offset);
  }

  const KeyTimeTable& times = *GuestRef<KeyTimeTable>(kBlock + layout.key_times);
  EXPECT_EQ(times.boundary_frames[0], 5);
  EXPECT_EQ(times.boundary_frames[1], 9);
  EXPECT_EQ(times.extra_keys[0], 1);
  EXPECT_EQ(times.extra_keys[1], 2);
  EXPECT_EQ(times.entry_count, 2);

  // Auxiliary section and key data stay in file order.
  EXPECT_EQ(BlockBytes(kBlock + layout.auxiliary, 5), plan.auxiliary);
  EXPECT_EQ(BlockBytes(kBlock + layout.keys, 32), plan.keys);

  // The sections keep offsets relative to the block, while the view keeps guest addresses: each
  // one is the block address plus the offset, and the sections follow the 32-byte header.
  const AnimClipView& view = *View();
  EXPECT_EQ(view.header, kBlock);
  EXPECT_EQ(view.sections, kBlock + 32);
  EXPECT_EQ(view.tracks, kBlock + layout.tracks);
  EXPECT_EQ(view.auxiliary, kBlock + layout.auxiliary);
  EXPECT_EQ(view.keys, kBlock + layout.keys);
  EXPECT_EQ(view.block_size, layout.size);

  // A second preparation changes no byte of the block, rewrites the same
  // view words and leaves the owner's words alone.
  const std::vector<uint8_t> prepared = BlockBytes(kBlock, file.size());
  // The first 24 bytes of a view are the six words that preparation writes, from the header
  // address to the block size. The key index, time and spare word after them belong to the owner.
  const std::vector<uint8_t> first_view = BlockBytes(kView, 24);
  View()->key_index = 0x11111111;
  View()->time = 2.5f;
  View()->spare = 0x33333333;
  // Clearing exactly those six words forces the second call to write them again, so equality below
  // cannot come from leftovers.
  std::memset(View().get(), 0, 24);
  ASSERT_TRUE(game::PrepareAnimClip(kView, kBlock, layout.size));
  EXPECT_EQ(BlockBytes(kBlock, file.size()), prepared);
  EXPECT_EQ(BlockBytes(kView, 24), first_view);
  EXPECT_EQ(view.key_index, 0x11111111u);
  EXPECT_EQ(view.time, 2.5f);
  EXPECT_EQ(view.spare, 0x33333333u);
}

TEST_F(ClipTest, MarkedBlockIsTakenAsPreparedWhereverItLies) {
  ClipLayout layout;
  ASSERT_TRUE(Load(WriteClip(FullClip(), &layout)));
  const std::vector<uint8_t> prepared = BlockBytes(kBlock, layout.size);

  // The copy lies 0x1000 bytes further on, well clear of the small original block.
  constexpr uint32_t kCopy = kBlock + 0x1000;
  constexpr uint32_t kCopyView = kView + 0x40;
  WriteBytes(kCopy, prepared.data(), prepared.size());
  Claim(kCopyView, sizeof(AnimClipView));
  // The marker travels with the copied bytes. As the offsets inside the block are relative, a
  // prepared block can be moved and needs only a new view, whose addresses then start from the new
  // place.
  ASSERT_TRUE(game::PrepareAnimClip(kCopyView, kCopy, layout.size));
  EXPECT_EQ(BlockBytes(kCopy, layout.size), prepared);
  const AnimClipView& view = *GuestRef<AnimClipView>(kCopyView);
  EXPECT_EQ(view.header, kCopy);
  EXPECT_EQ(view.sections, kCopy + 32);
  EXPECT_EQ(view.tracks, kCopy + layout.tracks);
  EXPECT_EQ(view.auxiliary, kCopy + layout.auxiliary);
  EXPECT_EQ(view.keys, kCopy + layout.keys);
}

TEST_F(ClipTest, PreparationTouchesOnlyTheTablesTheClipHas) {
  struct Case {
    const char* name;
    std::size_t tracks;
    uint32_t converted_end;  // no byte at or past this offset may change
  };
  // The header and sections take 60 bytes and each track record 16, so conversion ends at 60 + 16
  // = 76 with one track and at 60 with none.
  for (const Case& c : {Case{"one track, no key-time table", 1, 76}, Case{"no tracks", 0, 60}}) {
    SCOPED_TRACE(c.name);
    ClipPlan plan = FullClip();
    plan.tracks.resize(c.tracks);
    // Without the table its offset is 0, which has to be read as absent; taken as a position it
    // would lead to the start of the header.
    plan.key_times.reset();
    ClipLayout layout;
    const std::vector<uint8_t> file = WriteClip(plan, &layout);
    ASSERT_TRUE(Load(file));
    const std::vector<uint8_t> after = BlockBytes(kBlock, file.size());
    // From the converted end onwards the block must still equal the file, so auxiliary bytes and
    // keys are not swapped by mistake.
    EXPECT_EQ(Slice(after, c.converted_end, layout.size - c.converted_end),
              Slice(file, c.converted_end, layout.size - c.converted_end));
    EXPECT_EQ(GuestRef<AnimClip>(kBlock)->header.track_count, c.tracks);
    EXPECT_EQ(GuestRef<AnimClip>(kBlock)->sections.key_time_table_offset, 0u);
  }
}

// A valid clip with full frames: two translation tracks, keys 0 to 1.
ClipPlan SmallClip() {
  ClipPlan plan;
  plan.frame_count = 2;
  // A frame is one float per track. Track 0 has the keys 1 and 3, track 1 the keys 2 and 4, and
  // the key data is 16 bytes long.
  plan.frame_size = 8;
  plan.tracks = {{.type = 8, .full_offset = 0}, {.type = 9, .full_offset = 4}};
  plan.key_times = KeyTimePlan{{1, 2}, {0, 0}, 2};
  plan.keys = LittleEndianBytes().F32(1).F32(2).F32(3).F32(4).bytes;
  return plan;
}

// A valid segmented clip: two segments of three keys per track.
ClipPlan SegmentedClip() {
  ClipPlan plan;
  plan.flags = game::kAnimClipSegmentedKeys;
  plan.frame_count = 6;
  plan.tracks = {{.type = 0}, {.type = 3}};
  // Two tracks with two segments each need four descriptors, and the payload starts behind them.
  const uint32_t payload = SegmentPayloadOffset(4);
  // A descriptor with 0x01 in its top byte names an animated segment with a key per frame, one
  // without it a single constant key. Track 0 uses 3 x 4 + 4 bytes and track 1, whose keys are
  // triples, 3 x 12 + 12, which fills the 64 payload bytes exactly.
  plan.keys = SegmentedKeys(2, 3,
                            {0x01000000 | payload, payload + 12, 0x01000000 | (payload + 16), payload + 52},
                            LittleEndianBytes().Zeros(64).bytes);
  return plan;
}

// All checks have to come before the first conversion. A block refused halfway through would be
// left partly swapped, and neither a reader of the file order nor one of the prepared form could
// use it.
TEST_F(ClipTest, CorruptClipsAreRefusedUntouched) {
  struct Case {
    const char* name;
    ClipPlan (*base)();
    // Changes the file image, still little-endian, or the size handed to the preparation, which
    // starts as the true size of the block.
    std::function<void(std::vector<uint8_t>&, const ClipLayout&, uint32_t& size)> corrupt;
    // Start of the message after the refusal prefix. Some reasons end before the address, which
    // depends on the layout.
    const char* reason;
  };
  using Bytes = std::vector<uint8_t>;
  // Several cases miss by the smallest step. 59 bytes are one short of the header, and a 4-byte
  // first key at offset 13 would end at 17 of 16. With 63 bytes left the 64-byte segment header is
  // cut, and a constant segment 3 bytes before the end cannot hold a float. The huge segment count
  // matters because 0x40000000 segments x 2 tracks x 4 bytes is 0 in 32-bit arithmetic, so a
  // wrapped product would seem to fit.
  const Case cases[] = {
      {"short block", SmallClip, [](Bytes&, const ClipLayout&, uint32_t& size) { size = 59; },
       "59 bytes cannot hold the 60-byte header"},
      {"too many tracks", SmallClip, [](Bytes& b, const ClipLayout&, uint32_t&) { PutLE16(b, 2, 200); },
       "track table at 0x3c with 200 tracks does not fit"},
      {"track table over the header", SmallClip, [](Bytes& b, const ClipLayout&, uint32_t&) { PutLE32(b, 32, 40); },
       "track table at 0x28"},
      {"auxiliary section outside", SmallClip,
       [](Bytes& b, const ClipLayout& l, uint32_t&) { PutLE32(b, 36, l.size + 1); }, "auxiliary section at"},
      {"key data outside", SmallClip, [](Bytes& b, const ClipLayout& l, uint32_t&) { PutLE32(b, 40, l.size + 1); },
       "key data at"},
      {"key data over the header", SmallClip, [](Bytes& b, const ClipLayout&, uint32_t&) { PutLE32(b, 40, 20); },
       "key data at 0x14 overlaps the header or a table"},
      {"key data over the tracks", SmallClip,
       [](Bytes& b, const ClipLayout& l, uint32_t&) { PutLE32(b, 40, l.tracks + 20); },
       "key data at 0x50 overlaps the header or a table"},
      {"key data over the key-time table", SmallClip,
       [](Bytes& b, const ClipLayout& l, uint32_t&) { PutLE32(b, 40, l.key_times + 128); },
       "key data at 0xdc overlaps the header or a table"},
      {"key-time table past the end", SmallClip,
       [](Bytes& b, const ClipLayout& l, uint32_t&) { PutLE32(b, 56, l.size - 129); }, "key-time table at"},
      {"key-time table over the tracks", SmallClip, [](Bytes& b, const ClipLayout&, uint32_t&) { PutLE32(b, 56, 70); },
       "key-time table at 0x46 does not fit"},
      {"34 key-time entries", SmallClip,
       [](Bytes& b, const ClipLayout& l, uint32_t&) { PutLE16(b, l.key_times + 128, 34); },
       "key-time table has 34 entries, more than 33"},
      {"first key outside", SmallClip,
       [](Bytes& b, const ClipLayout& l, uint32_t&) { PutLE32(b, l.tracks + 16 + 12, 13); },
       "first key of track 1 at 0xd lies outside the key data"},
      {"segment header cut", SegmentedClip,
       [](Bytes& b, const ClipLayout& l, uint32_t&) { PutLE32(b, 40, l.size - 63); },
       "key data cannot hold the segment header"},
      {"segment table too large", SegmentedClip,
       [](Bytes& b, const ClipLayout& l, uint32_t&) { PutLE32(b, l.keys + 12, 0x40000000); },
       "segment table of 1073741824 segments per track does not fit"},
      {"constant segment outside", SegmentedClip,
       [](Bytes& b, const ClipLayout& l, uint32_t&) { PutLE32(b, l.keys + 64 + 4, l.size - l.keys - 3); },
       "segment 1 of track 0 names keys outside the key data"},
      {"animated segment runs out", SegmentedClip,
       [](Bytes& b, const ClipLayout& l, uint32_t&) { PutLE32(b, l.keys + 16, 100); },
       "segment 0 of track 0 names keys outside the key data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClipLayout layout;
    std::vector<uint8_t> block = WriteClip(c.base(), &layout);
    uint32_t size = layout.size;
    c.corrupt(block, layout, size);
    WriteBytes(kBlock, block.data(), block.size());
    // The fill makes sure that the zeros checked below were written by the refusing call.
    std::memset(View().get(), 0xEE, sizeof(AnimClipView));

    vk8test::LogCapture log;
    EXPECT_FALSE(game::PrepareAnimClip(kView, kBlock, size));
    EXPECT_TRUE(log.Contains(std::string("core|error|[anim] clip at 0x40010000 refused: ") + c.reason))
        << (log.Lines().empty() ? "no log line" : log.Lines().back());
    // Equality also means that the marker was not set, so a refused block is not taken as prepared
    // later.
    EXPECT_EQ(BlockBytes(kBlock, block.size()), block);
    // A zeroed view stands for no clip. That is why sampling it is allowed and gives default
    // values instead of following old addresses.
    EXPECT_EQ(BlockBytes(kView, 24), std::vector<uint8_t>(24, 0));

    // The refused view samples to the defaults.
    EXPECT_EQ(Sample(0.0f, 0), KeyValues{});
  }
}

TEST_F(ClipTest, BlocksOutsideTheGuestSpaceAreRefused) {
  vk8test::LogCapture log;
  EXPECT_FALSE(game::PrepareAnimClip(kView, 0, 0x100));
  // 0xFFFFFF00 + 0x200 wraps to 0x100 in 32 bits, so an end computed that way would look smaller
  // than the start.
  EXPECT_FALSE(game::PrepareAnimClip(kView, 0xFFFFFF00, 0x200));
  EXPECT_TRUE(log.Contains("[anim] clip at 0x00000000 refused: no block"));
  EXPECT_TRUE(log.Contains("[anim] clip at 0xffffff00 refused: block runs past the guest space"));
}

TEST_F(ClipTest, ClipsAtTheLimitsArePrepared) {
  ClipPlan plan = SmallClip();
  // 33 is the largest count accepted; the corrupt cases show 34 being refused.
  plan.key_times->entry_count = 33;
  ClipLayout layout;
  const std::vector<uint8_t> file = WriteClip(plan, &layout);
  ASSERT_TRUE(Load(file));
  // The last key ends exactly at the end of the block.
  EXPECT_EQ(game::GetAnimKeyAddress(kView, 1, 1), kBlock + layout.size - 4);
  // The clip has frames 0 and 1 only. Key 1 of track 1 sits at 8 + 4 = 12 in the 16 bytes of key
  // data and is still valid, while key 2 gives address 0.
  EXPECT_EQ(game::GetAnimKeyAddress(kView, 2, 1), 0u);
}

}  // namespace
}  // namespace animtest
