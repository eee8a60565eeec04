// Sampling a track at a clip time: key location with and without a key-time
// table, the single-key shortcuts, and the blend of two keys.
#include <bit>
#include <cmath>

#include "clip_writer.h"

namespace animtest {
namespace {

// One translation track whose key k holds 100 + k, 40 keys in full frames.
ClipPlan CountingClip(uint32_t spacing, uint16_t frame_count) {
  ClipPlan plan;
  plan.frame_count = frame_count;
  plan.key_spacing = spacing << 28;
  plan.frame_size = 4;
  plan.tracks = {{.type = 8}};
  LittleEndianBytes keys;
  for (int k = 0; k < 40; ++k) keys.F32(100.0f + k);
  plan.keys = keys.bytes;
  return plan;
}

struct SampleCase {
  float t;
  float value;        // translation x: 100 + the blended key index
  uint32_t last_key;  // the view's key index afterwards: the last key decoded
};

class SampleTest : public ClipTest {
 protected:
  void ExpectSamples(std::initializer_list<SampleCase> cases) {
    for (const SampleCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "t = " << c.t);
      EXPECT_EQ(Sample(c.t), Translation(c.value));
      EXPECT_EQ(View()->key_index, c.last_key);
    }
  }
};

TEST_F(SampleTest, KeyEveryFrame) {
  for (uint32_t spacing : {0u, 1u}) {
    SCOPED_TRACE(spacing);
    ASSERT_TRUE(Load(CountingClip(spacing, 10)));
    ExpectSamples({{2.5f, 102.5f, 3}, {3.0f, 103.0f, 3}, {0.25f, 100.25f, 1}, {9.0f, 109.0f, 9}});
  }
}

TEST_F(SampleTest, GridKeysWithALastKeyOffTheGrid) {
  struct Case {
    uint32_t spacing;
    uint16_t frames;
    std::initializer_list<SampleCase> samples;
  };
  const Case cases[] = {
      // Last frame 9: keys at 0, 2, 4, 6, 8 and key 5 for frame 9.
      {2, 10, {{2.5f, 101.25f, 2}, {8.5f, 104.25f, 5}, {9.0f, 105.0f, 5}, {4.0f, 102.0f, 2}}},
      // Last frame 7: keys at 0, 3, 6 and key 3 for frame 7.
      {3, 8, {{6.5f, 102.0f, 2}, {7.0f, 103.0f, 3}, {4.5f, 101.5f, 2}}},
      {4, 10, {{8.5f, 102.0f, 2}, {9.0f, 103.0f, 3}, {5.0f, 101.25f, 2}}},
      // Last frame on the grid: no extra key.
      {2, 9, {{7.0f, 103.5f, 4}, {8.0f, 104.0f, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "spacing " << c.spacing << ", " << c.frames << " frames");
    ASSERT_TRUE(Load(CountingClip(c.spacing, c.frames)));
    ExpectSamples(c.samples);
  }
}

TEST_F(SampleTest, KeyTimeTableSplitsTheClipIntoSegments) {
  struct Case {
    uint32_t spacing;
    KeyTimePlan table;
    std::initializer_list<SampleCase> samples;
  };
  const Case cases[] = {
      // The frame before a boundary is held, never blended across it; the
      // table path always decodes both keys.
      {0, {{5, 9}, {0, 0}, 2}, {{4.5f, 104.0f, 4}, {3.5f, 103.5f, 4}, {5.0f, 105.0f, 6}, {8.5f, 108.5f, 9}}},
      // 1 extra key + 6 / 2 grid keys before the segment at frame 6.
      {2, {{6, 20}, {1, 0}, 2}, {{7.0f, 104.5f, 5}, {5.0f, 103.0f, 3}, {6.0f, 104.0f, 5}, {4.0f, 102.0f, 3}}},
      // Three entries: segments end at 4 and 10 (the last boundary is not read).
      {2, {{4, 10, 30}, {0, 2, 0}, 3}, {{9.0f, 105.0f, 5}, {11.0f, 107.5f, 8}, {3.0f, 102.0f, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "spacing " << c.spacing << ", " << c.table.entry_count << " entries");
    ClipPlan plan = CountingClip(c.spacing, 30);
    plan.key_times = c.table;
    ASSERT_TRUE(Load(plan));
    ExpectSamples(c.samples);
  }
}

TEST_F(SampleTest, LocateKeysStoresOnlyWithATableOfTwoOrMoreEntries) {
  constexpr uint32_t kA = kOut + 0x40, kB = kA + 4, kF = kA + 8;
  struct Case {
    std::optional<KeyTimePlan> table;
    uint32_t found;
  };
  const Case cases[] = {{std::nullopt, 0}, {KeyTimePlan{{6}, {0}, 1}, 0}, {KeyTimePlan{{6, 20}, {1, 0}, 2}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.found);
    ClipPlan plan = CountingClip(2, 30);
    plan.key_times = c.table;
    ASSERT_TRUE(Load(plan));
    View()->time = 7.0f;
    WriteBE<uint32_t>(kA, 0xAAAAAAAA);
    WriteBE<uint32_t>(kB, 0xBBBBBBBB);
    WriteBE<uint32_t>(kF, 0xCCCCCCCC);
    EXPECT_EQ(game::LocateKeysInTimeTable(kView, kA, kB, kF), c.found);
    EXPECT_EQ(ReadBE<uint32_t>(kA), c.found ? 4u : 0xAAAAAAAA);
    EXPECT_EQ(ReadBE<uint32_t>(kB), c.found ? 5u : 0xBBBBBBBB);
    EXPECT_EQ(ReadBE<uint32_t>(kF), c.found ? std::bit_cast<uint32_t>(0.5f) : 0xCCCCCCCC);
  }
}

TEST_F(SampleTest, TimesPastTheClipReadNoKeyOutsideIt) {
  ASSERT_TRUE(Load(CountingClip(0, 40)));
  EXPECT_EQ(Sample(39.0f), Translation(139.0f));
  EXPECT_EQ(Sample(39.5f).translation[0], std::fmaf(-139.0f, 0.5f, 139.0f));  // key 40 is past the block
  EXPECT_EQ(Sample(1e30f), KeyValues{});
  EXPECT_EQ(Sample(-5.0f), KeyValues{});
}

class BlendTest : public ClipTest {
 protected:
  static constexpr uint32_t kA = kOut + 0x40, kB = kOut + 0x80;
  KeyValues Blend(const KeyValues& a, const KeyValues& b, float f) {
    WriteKey(kA, a);
    WriteKey(kB, b);
    game::BlendAnimKeys(kOut, kA, kB, f);
    const KeyValues separate = ReadKey(kOut);
    game::BlendAnimKeys(kA, kA, kB, f);  // the output may be key A
    EXPECT_EQ(ReadKey(kA), separate);
    return separate;
  }
};

TEST_F(BlendTest, FloatsMoveLinearlyWithOneRounding) {
  KeyValues a, b;
  for (int i = 0; i < 3; ++i) {
    a.translation[i] = float(i);
    b.translation[i] = float(i) + 4.0f;
    a.scale[i] = 1.0f;
    b.scale[i] = -1.0f - float(i);
  }
  KeyValues expected = a;
  for (int i = 0; i < 3; ++i) {
    expected.translation[i] = float(i) + 1.0f;
    expected.scale[i] = 1.0f - 0.25f * (2.0f + float(i));
  }
  EXPECT_EQ(Blend(a, b, 0.25f), expected);

  // (b - a) x f + a fused: an unfused multiply would round to 1 and give 0.
  KeyValues small_a, small_b;
  small_a.translation[0] = -1.0f;
  small_b.translation[0] = std::ldexp(1.0f, -23);
  const float f = std::nextafter(1.0f, 0.0f);
  EXPECT_EQ(Blend(small_a, small_b, f).translation[0], std::ldexp(1.0f - std::ldexp(1.0f, -23), -24));
}

TEST_F(BlendTest, AnglesTakeTheShortWay) {
  struct Case {
    KeyValues a, b;
    float f;
    KeyValues expected;
  };
  const Case cases[] = {
      {Angles(0xF000, 0, 0), Angles(0x1000, 0, 0), 0.25f, Angles(0xF800, 0, 0)},
      {Angles(0x0100, 0, 0), Angles(0xFF00, 0, 0), 0.25f, Angles(0x0080, 0, 0)},
      {Angles(0, 0x7FFF, 0x8001), Angles(0x8000, 0, 0), 0.5f, Angles(0, 0x7FFF, 0x8000)},
      {Angles(0x0010, 0x0010, 0x0010), Angles(0xFFF0, 0x0030, 0x0010), 1.0f, Angles(0xFFF0, 0x0030, 0x0010)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " to " << c.b);
    EXPECT_EQ(Blend(c.a, c.b, c.f), c.expected);
  }
}

TEST_F(ClipTest, NearestAngleTripleChoice) {
  constexpr uint32_t kPair = kOut + 0x40;
  struct Case {
    uint16_t a[3], b[3];
    uint16_t chosen[3];
    int16_t delta[3];
    float distance;
  };
  const Case cases[] = {
      // Equally near: the alternative is taken.
      {{0, 0, 0}, {0x4000, 0x4000, 0x4000}, {0xC000, 0x4000, 0xC000}, {-0x4000, 0x4000, -0x4000}, 805306368.0f},
      {{0, 0x7FFF, 0x8001}, {0x8000, 0, 0}, {0, 0x8000, 0x8000}, {0, 1, -1}, 2.0f},
      {{0x0100, 0x0200, 0x0300}, {0x0110, 0x01F0, 0x0300}, {0x0110, 0x01F0, 0x0300}, {0x10, -0x10, 0}, 512.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.b[0] << ' ' << c.b[1] << ' ' << c.b[2]);
    auto pair = Record<game::AnglePairRecord>(kPair);
    std::memset(pair.get(), 0x5A, sizeof(game::AnglePairRecord));
    for (int i = 0; i < 3; ++i) {
      pair->a[i] = c.a[i];
      pair->b[i] = c.b[i];
    }
    game::ChooseNearestAngleTriple(kPair);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(pair->a[i], c.a[i]);
      EXPECT_EQ(pair->b[i], c.chosen[i]);
      EXPECT_EQ(pair->delta[i], c.delta[i]);
    }
    EXPECT_EQ(pair->distance, c.distance);
    EXPECT_EQ(ReadBE<uint16_t>(kPair + 18), 0x5A5A);  // not written
    EXPECT_EQ(ReadBE<uint32_t>(kPair + 24), 0x5A5A5A5Au);
  }
}

}  // namespace
}  // namespace animtest
