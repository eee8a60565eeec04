// Key addressing in the three storage forms and decoding of every track type.
#include <string>

#include "clip_writer.h"

namespace animtest {
namespace {

TEST_F(ClipTest, EachTrackTypeDecodesItsEncoding) {
  // One set of bytes serves both packings of a rotation: as three little-endian halves it is
  // 0x5678, 0x1234, 0x1234, and its first four bytes as one word are 0x12345678.
  const std::vector<uint8_t> angle_triple = {0x78, 0x56, 0x34, 0x12, 0x34, 0x12};
  struct Case {
    uint8_t type;
    uint32_t spacing;
    std::vector<uint8_t> key;
    KeyValues expected;
  };
  // Components that a type does not store take their defaults, 1 for a scale and 0 otherwise;
  // types 12 and 255 store none. With spacing 6 or 15 a rotation is one word of 11, 11 and 10 bits
  // from the top, each shifted up to fill 16 bits. 0x12345678 splits into 0x091, 0x515 and 0x278,
  // which become 0x1220, 0xA2A0 and 0x9E00. All ones give 0xFFE0 twice and 0xFFC0.
  const Case cases[] = {
      {0, 0, LittleEndianBytes().F32(2.5f).bytes, Scale(2.5f, 1, 1)},
      {1, 0, LittleEndianBytes().F32(-3.0f).bytes, Scale(1, -3.0f, 1)},
      {2, 0, LittleEndianBytes().F32(0.5f).bytes, Scale(1, 1, 0.5f)},
      {3, 0, LittleEndianBytes().F32(1.5f).F32(2.5f).F32(3.5f).bytes, Scale(1.5f, 2.5f, 3.5f)},
      {4, 0, LittleEndianBytes().U16(0x1234).bytes, Angles(0x1234, 0, 0)},
      {5, 0, LittleEndianBytes().U16(0xFEDC).bytes, Angles(0, 0xFEDC, 0)},
      {6, 0, LittleEndianBytes().U16(0x8001).bytes, Angles(0, 0, 0x8001)},
      {7, 5, angle_triple, Angles(0x5678, 0x1234, 0x1234)},
      {7, 6, angle_triple, Angles(0x1220, 0xA2A0, 0x9E00)},
      {7, 15, LittleEndianBytes().U32(0xFFFFFFFF).bytes, Angles(0xFFE0, 0xFFE0, 0xFFC0)},
      {8, 0, LittleEndianBytes().F32(10.0f).bytes, Translation(10.0f, 0, 0)},
      {9, 0, LittleEndianBytes().F32(-20.0f).bytes, Translation(0, -20.0f, 0)},
      {10, 0, LittleEndianBytes().F32(0.25f).bytes, Translation(0, 0, 0.25f)},
      {11, 0, LittleEndianBytes().F32(7.0f).F32(8.0f).F32(9.0f).bytes, Translation(7.0f, 8.0f, 9.0f)},
      {12, 0, LittleEndianBytes().F32(5.0f).F32(5.0f).F32(5.0f).bytes, KeyValues{}},
      {255, 0, LittleEndianBytes().F32(5.0f).F32(5.0f).F32(5.0f).bytes, KeyValues{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.type) << ", spacing " << c.spacing);
    ClipPlan plan;
    plan.frame_count = 1;
    // The top four bits of the key spacing select how a rotation is packed, hence the shift by 28.
    plan.key_spacing = c.spacing << 28;
    plan.frame_size = 12;
    plan.tracks = {{.type = c.type}};
    plan.keys = c.key;
    // Padding to one full frame of 12 bytes, the longest encoding used here, keeps the first key
    // of every type inside the key data.
    plan.keys.resize(12);
    ASSERT_TRUE(Load(plan));
    WriteKey(kOut, Translation(-9, -9, -9));  // decoding writes every field
    EXPECT_EQ(Decode(0, 0), c.expected);
  }
}

TEST_F(ClipTest, UnpackRotationKeyStoresEachAngleWhereAsked) {
  ClipPlan plan;
  plan.key_spacing = 6u << 28;
  plan.frame_size = 4;
  plan.tracks = {{.type = 7}};
  plan.keys = LittleEndianBytes().U32(0x12345678).bytes;
  ClipLayout layout;
  ASSERT_TRUE(Load(WriteClip(plan, &layout)));
  constexpr uint32_t kAngles = kOut + 0x40;
  Claim(kAngles, 16);
  // The three targets are neither adjacent nor in ascending order, so the angles must go through
  // the given addresses and not be stored as one run.
  game::UnpackRotationKey(kView, kBlock + layout.keys, kAngles + 10, kAngles, kAngles + 4);
  EXPECT_EQ(ReadBE<uint16_t>(kAngles + 10), 0x1220);
  EXPECT_EQ(ReadBE<uint16_t>(kAngles), 0xA2A0);
  EXPECT_EQ(ReadBE<uint16_t>(kAngles + 4), 0x9E00);
}

class KeyAddressTest : public ClipTest {
 protected:
  struct KeyCase {
    uint32_t k, j, address;  // address 0: no key
    KeyValues key;
  };
  // Checks the address and the decoded key of each case; for a segmented clip
  // also the address that GetSegmentedKeyAddress gives.
  void ExpectKeys(std::initializer_list<KeyCase> cases, bool segmented = false) {
    for (const KeyCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "key " << c.k << ", track " << c.j);
      // Address and decoded value are checked separately: a lookup can be right while the decoding
      // is wrong, and a missing key must still decode to defaults.
      EXPECT_EQ(game::GetAnimKeyAddress(kView, c.k, c.j), c.address);
      if (segmented) {
        EXPECT_EQ(game::GetSegmentedKeyAddress(kView, c.k, c.j), c.address);
      }
      EXPECT_EQ(Decode(c.k, c.j), c.key);
    }
  }
};

// Translation tracks whose key k of track j holds 10 k + j.
TEST_F(KeyAddressTest, FullFramesPlaceKeysFrameByFrame) {
  // The address is K + frame size x k + the track's full offset. Key 2 of track 1 is at 2 x 12 + 8
  // = 32 and holds 21.
  ClipPlan plan;
  plan.frame_count = 3;
  plan.frame_size = 12;
  plan.tracks = {{.type = 8, .full_offset = 0}, {.type = 8, .full_offset = 8}};
  LittleEndianBytes keys;
  // The four zero bytes are a gap that belongs to neither track, so the offsets must come from the
  // track records and not from adding up key sizes.
  for (int k = 0; k < 3; ++k) keys.F32(10.0f * k).Zeros(4).F32(10.0f * k + 1);
  plan.keys = keys.bytes;
  ClipLayout layout;
  ASSERT_TRUE(Load(WriteClip(plan, &layout)));
  const uint32_t K = kBlock + layout.keys;

  // Key 0xFFFFFFFF has to be rejected before the multiplication: times 12 it wraps to -12, and
  // track 1 would then get K - 4, just before the key data.
  ExpectKeys({
      {0, 0, K, Translation(0)},
      {0, 1, K + 8, Translation(1)},
      {1, 0, K + 12, Translation(10)},
      {2, 1, K + 32, Translation(21)},
      {3, 0, 0, KeyValues{}},  // past the last frame
      {0xFFFFFFFF, 1, 0, KeyValues{}},
      {0, 2, 0, KeyValues{}},  // not a track of the clip
  });

  // A view that holds no clip names no key.
  std::memset(View().get(), 0, sizeof(game::AnimClipView));
  EXPECT_EQ(game::GetAnimKeyAddress(kView, 0, 0), 0u);
  EXPECT_EQ(Decode(0, 0), KeyValues{});
}

TEST_F(KeyAddressTest, CompactFramesStoreOnlyTheAnimatedTracksAfterFrameZero) {
  // Frame 0: tracks 0, 1, 2 at 0, 4, 8. Compact frames of 8 bytes: track 0
  // at 0, track 2 at 4; track 1 is constant.
  ClipPlan plan;
  // From frame 1 on, an animated track's key is at K + 12 + (k - 1) x 8 + its compact offset. For
  // key 3 of track 2 this is 12 + 16 + 4 = 32.
  plan.flags = game::kAnimClipCompactFrames;
  plan.frame_count = 4;
  plan.frame_size = 12;
  plan.compact_frame_size = 8;
  // The constant track has a compact offset far outside the data, so using it for a later frame
  // would be noticed at once.
  plan.tracks = {{.type = 8, .compact_offset = 0, .full_offset = 0},
                 {.type = 8, .flags = game::kAnimTrackIsConstant, .compact_offset = 0x7777, .full_offset = 4},
                 {.type = 8, .compact_offset = 4, .full_offset = 8}};
  LittleEndianBytes keys;
  keys.F32(0).F32(1).F32(2);
  // Only tracks 0 and 2 are written, which is why a compact frame has 8 bytes and not 12.
  for (int k = 1; k < 4; ++k) keys.F32(10.0f * k).F32(10.0f * k + 2);
  plan.keys = keys.bytes;
  ClipLayout layout;
  ASSERT_TRUE(Load(WriteClip(plan, &layout)));
  const uint32_t K = kBlock + layout.keys;

  ExpectKeys({
      {0, 0, K, Translation(0)},
      {1, 0, K + 12, Translation(10)},
      {3, 0, K + 28, Translation(30)},
      {0, 2, K + 8, Translation(2)},
      {1, 2, K + 16, Translation(12)},
      {3, 2, K + 32, Translation(32)},
      {0, 1, K + 4, Translation(1)},  // the constant track keeps frame 0's key
      {1, 1, K + 4, Translation(1)},
      {3, 1, K + 4, Translation(1)},
      {4, 0, 0, KeyValues{}},
      {0xFFFFFFFF, 2, 0, KeyValues{}},
  });
}

TEST_F(ClipTest, TrackFlagNoKeysCountsOnlyUnderTheHeaderFlag) {
  // The same track flag is tried without and with the header flag. Without it the track keeps its
  // keys 3 and 4; with it the lookup gives address 0 and decoding gives defaults.
  for (uint16_t flags : {uint16_t{0}, game::kAnimClipTracksMayLackKeys}) {
    SCOPED_TRACE(flags);
    ClipPlan plan;
    plan.flags = flags;
    plan.frame_count = 2;
    plan.frame_size = 4;
    plan.tracks = {{.type = 0, .flags = game::kAnimTrackHasNoKeys}};
    plan.keys = LittleEndianBytes().F32(3.0f).F32(4.0f).bytes;
    ASSERT_TRUE(Load(plan));
    const bool keyless = flags != 0;
    for (uint32_t k = 0; k < 2; ++k) {
      EXPECT_EQ(game::GetAnimKeyAddress(kView, k, 0) == 0, keyless);
      EXPECT_EQ(Decode(k, 0), keyless ? KeyValues{} : Scale(3.0f + k, 1, 1));
    }
  }
}

// Two tracks of two segments of three keys; payload P holds track 0's
// animated segment (floats 100, 101, 102) and constant segment (200), then
// track 1's constant segment (one triple) and animated segment (three).
class SegmentedKeysTest : public KeyAddressTest {
 protected:
  static constexpr uint32_t kPayload = SegmentPayloadOffset(4);

  // Three keys per segment match the payload. Zero is passed to reach the division by zero in the
  // lookup, and preparation accepts such a clip as well.
  ClipLayout LoadSegmented(uint32_t keys_per_segment) {
    ClipPlan plan;
    plan.flags = game::kAnimClipSegmentedKeys | game::kAnimClipCompactFrames;  // segments win
    plan.frame_count = 6;
    plan.frame_size = 4;
    // These offsets and the frame size would matter in the other storage forms; 0x5000 lies far
    // outside the data, so falling back to them could not pass unseen.
    plan.tracks = {{.type = 0, .full_offset = 0x5000}, {.type = 11, .full_offset = 0x5000}};
    LittleEndianBytes payload;
    payload.F32(100).F32(101).F32(102).F32(200);
    payload.F32(1).F32(2).F32(3);
    for (int k = 0; k < 3; ++k) payload.F32(10.0f * k).F32(10.0f * k + 1).F32(10.0f * k + 2);
    // The animated segments carry different top bytes, 0x01 and 0x80, and both must count as
    // animated. The payload offsets follow from the sizes: three floats end at 12, the constant at
    // 16, one triple at 28.
    plan.keys = SegmentedKeys(2, keys_per_segment,
                              {0x01000000 | kPayload, kPayload + 12, kPayload + 16, 0x80000000 | (kPayload + 28)},
                              payload.bytes);
    ClipLayout layout;
    // EXPECT is used because an ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(Load(WriteClip(plan, &layout)));
    return layout;
  }
};

TEST_F(SegmentedKeysTest, DescriptorsNameAnimatedOrConstantSegments) {
  // K is the start of the payload here, not of the key data as in the tests above.
  const uint32_t K = kBlock + LoadSegmented(3).keys + kPayload;
  // With two segments per track and three keys each, key 5 of track 1 uses descriptor 2 x 1 + 5 /
  // 3 = 3 and key 5 - 3 = 2 within it, at 28 + 2 x 12 = 52. Keys 9 and 10 of track 0 are found
  // although the frame count is 6: the descriptor table sets the limit here. Key 12 would need
  // descriptor 4, which does not exist.
  ExpectKeys({
                 {0, 0, K, Scale(100, 1, 1)},
                 {2, 0, K + 8, Scale(102, 1, 1)},
                 {3, 0, K + 12, Scale(200, 1, 1)},
                 {5, 0, K + 12, Scale(200, 1, 1)},
                 {0, 1, K + 16, Translation(1, 2, 3)},
                 {2, 1, K + 16, Translation(1, 2, 3)},
                 {3, 1, K + 28, Translation(0, 1, 2)},
                 {5, 1, K + 52, Translation(20, 21, 22)},
                 // Past a track's last segment: descriptor d x j + k / c,
                 // here track 1's, while it lies inside the table.
                 {6, 0, K + 16, Scale(1, 1, 1)},
                 {9, 0, K + 28, Scale(0, 1, 1)},
                 {10, 0, K + 32, Scale(1, 1, 1)},
                 {12, 0, 0, KeyValues{}},
                 {6, 1, 0, KeyValues{}},
                 {0xFFFFFFFF, 1, 0, KeyValues{}},
             },
             /*segmented=*/true);
}

TEST_F(SegmentedKeysTest, NoKeysPerSegmentTrapsOnceAndTakesTheFirstSegment) {
  const uint32_t K = kBlock + LoadSegmented(0).keys + kPayload;
  struct Case {
    uint32_t k, j, address;
  };
  // Quotient 0: track j's first descriptor, and in an animated segment the
  // key offset becomes size x k.
  for (const Case& c : {Case{0, 0, K}, Case{2, 0, K + 8}, Case{7, 1, K + 16}}) {
    SCOPED_TRACE(testing::Message() << "key " << c.k << ", track " << c.j);
    // A new capture for each case starts after loading, so the count covers this one lookup.
    vk8test::LogCapture log;
    EXPECT_EQ(game::GetAnimKeyAddress(kView, c.k, c.j), c.address);
    int traps = 0;
    // The comparison adds 1 for each matching line and 0 otherwise; a second division by the zero
    // count would raise the sum to 2.
    for (const std::string& line : log.Lines()) traps += line.ends_with("|warning|tw/td trap hit (type 0)");
    EXPECT_EQ(traps, 1);
  }
}

}  // namespace
}  // namespace animtest
