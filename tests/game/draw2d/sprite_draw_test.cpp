// The screen element sprite list, the screen transform and the sprite draw:
// the element's words and base quads, corners rebuilt from base quads, and
// the packets of a whole element read back from the 2D queue.
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "element_fixture.h"

namespace {

using game::kTargetSet2d;

// Checks the sprite element from its setup to the packets it queues. The helpers here decode quad
// packets back into corners and texel words, so a test can change an entry, draw the element and
// compare the queue with the entry's own data. Base quads are the fixed source that the screen
// transform reads, and the current quads are what it writes and the draw sends. Queue contents
// pile up between draws, so a test that draws again calls ResetQueues first.
class SpriteDrawTest : public vk8test::ElementTest {
 protected:
  // The corners of a quad packet (14) as {x, y}.
  std::vector<std::array<float, 2>> QuadCorners(const Packet& p) const {
    std::vector<std::array<float, 2>> corners;
    for (uint32_t k = 0; k < 4; ++k) corners.push_back({F(p.payload + 12 + 8 * k), F(p.payload + 16 + 8 * k)});
    return corners;
  }
  // Texel words start at 44 because the four corners before them take 12 + 4 * 8 bytes. They are
  // 16-bit pairs, so a value read here has already lost its upper half.
  std::vector<std::array<uint16_t, 2>> QuadTexels(const Packet& p) const {
    std::vector<std::array<uint16_t, 2>> texels;
    for (uint32_t k = 0; k < 4; ++k) {
      texels.push_back({ReadBE<uint16_t>(p.payload + 44 + 4 * k), ReadBE<uint16_t>(p.payload + 46 + 4 * k)});
    }
    return texels;
  }
  // Converts the stored base quad to float so that it compares directly with what Quad returns for
  // the current corners.
  std::vector<std::array<float, 2>> BaseQuad(int32_t i) const {
    auto b = game::ElementBaseQuad(element_, i);
    std::vector<std::array<float, 2>> corners;
    for (int k = 0; k < 4; ++k) corners.push_back({float(b->x[k]), float(b->y[k])});
    return corners;
  }
};

TEST_F(SpriteDrawTest, TheSpriteListCopiesEachEntrysFirst64BytesAndClearsItsWordsAndIndexes) {
  EXPECT_EQ(uint32_t(Head()->entries), entries_);
  EXPECT_EQ(int32_t(Head()->entryCount), kEntries);
  EXPECT_EQ(uint32_t(Head()->textureTable), texture_table_);
  for (int32_t i = 0; i < kEntries; ++i) {
    // A base quad record is 64 bytes, so entry i's copy sits at 64 * i, while the entry itself is
    // found through ElementEntryAddress.
    EXPECT_EQ(std::memcmp(rex::GuestToHost(Head()->baseQuads + 64 * uint32_t(i)),
                          rex::GuestToHost(game::ElementEntryAddress(element_, i)), 64),
              0)
        << "entry " << i;
    EXPECT_EQ(ReadBE<uint32_t>(Head()->perEntryWords + 4 * uint32_t(i)), 0u);
  }
  EXPECT_EQ(int32_t(Head()->firstStateIndex), -1);
  EXPECT_EQ(int32_t(Head()->secondStateIndex), -1);
  EXPECT_EQ(int32_t(Head()->thirdStateIndex), -1);

  // A count of 0 (or less) makes two empty arrays and copies nothing.
  for (int32_t count : {0, -3}) {
    const uint32_t other = Next(sizeof(game::ScreenElement));
    game::InitElementSpriteList(other, entries_, count, texture_table_);
    auto h = game::Element(other);
    // The count is stored as given, so -3 stays -3 and is not clamped to 0. Both arrays still get
    // an address, and the release is what sets those back to 0.
    EXPECT_EQ(int32_t(h->entryCount), count);
    EXPECT_NE(uint32_t(h->baseQuads), 0u);
    EXPECT_NE(uint32_t(h->perEntryWords), 0u);
    EXPECT_EQ(int32_t(h->thirdStateIndex), -1);
    game::ReleaseElementBuffers(other);
    EXPECT_EQ(uint32_t(h->baseQuads), 0u);
    EXPECT_EQ(uint32_t(h->perEntryWords), 0u);
  }
}

TEST_F(SpriteDrawTest, TheScreenTransformRebuildsCornersFromTheBaseQuad) {
  // Entry 1's base quad: (110, 20), (160, 20), (160, 40), (110, 40).
  const float half_turn = std::numbers::pi_v<float> / 2;
  struct Case {
    const char* what;
    float angle, pivot_x, pivot_y, scale_x, scale_y, position_x, position_y;
    std::vector<std::array<float, 2>> corners;
  };
  // A corner is its base position minus the pivot, scaled, turned, then added to the position. In
  // the second case corner 2 is (160, 40) - (110, 20) = (50, 20), scaled by 2 and 3 to (100, 60),
  // and ends at (210, 80).
  const Case cases[] = {
      {"identity", 0, 110, 20, 1, 1, 110, 20, {{110, 20}, {160, 20}, {160, 40}, {110, 40}}},
      {"scaled about corner 0", 0, 110, 20, 2, 3, 110, 20, {{110, 20}, {210, 20}, {210, 80}, {110, 80}}},
      {"moved", 0, 110, 20, 1, 1, 500, 300, {{500, 300}, {550, 300}, {550, 320}, {500, 320}}},
      {"scaled about the centre", 0, 135, 30, 0.5f, 0.5f, 135, 30,
       {{122.5f, 25}, {147.5f, 25}, {147.5f, 35}, {122.5f, 35}}},
      // A quarter turn maps (a, b) about the pivot to (-b, a).
      {"quarter turn", half_turn, 110, 20, 1, 1, 0, 0, {{0, 0}, {0, 50}, {-20, 50}, {-20, 0}}},
  };
  for (const Case& c : cases) {
    // The current corners are not the input: move them away first.
    game::OffsetEntryQuad(element_, 1, 1000, 1000);
    game::BuildScreenTransform(element_, 1, c.angle, c.pivot_x, c.pivot_y, c.scale_x, c.scale_y, c.position_x,
                               c.position_y);
    const auto corners = Quad(1);
    for (int k = 0; k < 4; ++k) {
      // The tolerance is for the turned case: the cosine of a float pi / 2 is not exactly 0, so a
      // small remainder is left in each product.
      EXPECT_NEAR(corners[k][0], c.corners[k][0], 1e-4) << c.what << " corner " << k;
      EXPECT_NEAR(corners[k][1], c.corners[k][1], 1e-4) << c.what << " corner " << k;
    }
    EXPECT_EQ(Us(1), (std::vector<int32_t>{0, 64, 64, 0})) << "texels are not touched";
  }
  // The identity reproduces the base quad exactly.
  game::BuildScreenTransform(element_, 1, 0, 110, 20, 1, 1, 110, 20);
  // Exact comparison works here because angle 0, scale 1 and whole-number coordinates leave
  // nothing to round.
  EXPECT_EQ(Quad(1), BaseQuad(1));

  // Two transforms in a row give what the second alone gives.
  game::BuildScreenTransform(element_, 2, 0.3f, 215, 30, 1.5f, 0.75f, 640, 360);
  game::BuildScreenTransform(element_, 2, -1.1f, 230, 25, 0.6f, 1.25f, 100, 600);
  const auto twice = Quad(2);
  // Moving the corners by 7 gives the repeated call a different start from the one before it. An
  // equal result then shows that the corners left by an earlier call play no part.
  game::OffsetEntryQuad(element_, 2, 7, 7);
  game::BuildScreenTransform(element_, 2, -1.1f, 230, 25, 0.6f, 1.25f, 100, 600);
  EXPECT_EQ(Quad(2), twice);

  // An index of -1 or the count changes nothing.
  const auto before = EntryBytes();
  // kEntries is the first index past the end. The whole entry block is compared, so a stray write
  // to a neighbouring entry would show too.
  for (int32_t index : {-1, kEntries, kEntries + 1}) {
    game::BuildScreenTransform(element_, index, 0.5f, 0, 0, 2, 2, 9, 9);
    EXPECT_EQ(EntryBytes(), before) << index;
  }
}

TEST_F(SpriteDrawTest, SetupScreenMatrixScalesTheFirstThreeColumns) {
  const uint32_t in = Next(64), out = Next(64), scale = Next(16);
  for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(in + 4 * i, float(i + 1));
  // The 100 is a marker: if the fourth factor were used, the last column would come out a hundred
  // times too large.
  PutFloats(scale, {2, 3, 4, 100});
  game::SetupScreenMatrix(out, in, scale);
  for (uint32_t row = 0; row < 4; ++row) {
    const float factors[4] = {2, 3, 4, 1};
    for (uint32_t col = 0; col < 4; ++col) {
      // Row 1, column 2 holds 4 + 2 + 1 = 7 on input and must come out as 7 * 4 = 28.
      EXPECT_EQ(F(out + 16 * row + 4 * col), float(4 * row + col + 1) * factors[col]) << row << "," << col;
    }
  }
  // In place.
  game::SetupScreenMatrix(in, in, scale);
  EXPECT_EQ(F(in + 4), 2.0f * 3.0f);
}

TEST_F(SpriteDrawTest, AnElementDrawsItsVisibleEntriesInOrderWithTheirStatePackets) {
  // Without entries: the draw modes and the viewport only.
  const uint32_t empty = Next(sizeof(game::ScreenElement));
  game::InitElementSpriteList(empty, entries_, 0, texture_table_);
  game::DrawHudSpriteGroups(empty);
  EXPECT_EQ(Types(), (std::vector<uint32_t>{24, 57, 24}));
  game::ReleaseElementBuffers(empty);

  // The fan entry has no record yet: it draws nothing and the loop goes on.
  ResetQueues();
  game::DrawHudSpriteGroups(element_);
  // Packet 55 comes once, ahead of the first quad, and is absent for the empty element above. The
  // five 14s are entries 0 to 4.
  ASSERT_EQ(Types(), (std::vector<uint32_t>{24, 57, 55, 14, 14, 14, 14, 14, 24}));
  const auto quads = PacketsOfType(14);
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(QuadCorners(quads[i]), Quad(i)) << i;
    EXPECT_EQ(U(quads[i].payload + 4), 0xFFFFFFFFu) << "white";
    EXPECT_EQ(U(quads[i].payload + 8), 0x7E570000u + uint32_t(i % 2)) << "texture index " << i % 2;
  }

  // States before entry 1 (invisible), 3 and past the count.
  Head()->firstStateIndex = 1;
  Head()->secondStateIndex = 3;
  Head()->thirdStateIndex = kEntries;
  Entry(1)->visible = 0;
  ResetQueues();
  game::DrawHudSpriteGroups(element_);
  // Packet 28 still goes out ahead of entry 1 although that entry is invisible and sends no quad;
  // 29 and 30 come before entry 3. The third index equals the count, so the loop never reaches it
  // and no 31 appears.
  EXPECT_EQ(Types(), (std::vector<uint32_t>{24, 57, 55, 14, 28, 14, 29, 30, 14, 14, 24}));
  Head()->thirdStateIndex = 4;
  ResetQueues();
  game::DrawHudSpriteGroups(element_);
  EXPECT_EQ(Types(), (std::vector<uint32_t>{24, 57, 55, 14, 28, 14, 29, 30, 14, 31, 14, 24}));
}

TEST_F(SpriteDrawTest, TexelWordsAreSentModulo65536AndFansComeFromTheirRecords) {
  // Entry texels are wider than the packet's 16 bits: 65600 goes out as 64, 70000 as 4464 and -1
  // as 65535.
  Entry(0)->u[1] = 65536 + 64;
  Entry(0)->v[2] = 70000;
  Entry(0)->u[3] = -1;
  // A fan of two triangles around (400, 300).
  const uint32_t xs = Next(16), ys = Next(16), us = Next(16), vs = Next(16), record = Next(20);
  PutFloats(xs, {400, 450, 400, 350});
  PutFloats(ys, {300, 300, 250, 300});
  for (uint32_t k = 0; k < 4; ++k) {
    // The upper half differs per point while the lower half is 8 * k, so point 3 holds 0x30018 and
    // must arrive as 24.
    WriteBE<uint32_t>(us + 4 * k, 0x10000u * k + 8 * k);
    WriteBE<uint32_t>(vs + 4 * k, 16 * k);
  }
  auto fan = Record<game::SpriteFanRecord>(record);
  fan->x = xs;
  fan->y = ys;
  fan->u = us;
  fan->v = vs;
  fan->n = 2;
  // The entry's word holds the address of its fan record. While it is 0 the entry draws nothing,
  // so this write is what makes the fan appear.
  WriteBE<uint32_t>(Head()->perEntryWords + 4 * kFanEntry, record);
  Entry(kFanEntry)->red = 0.0f;

  game::DrawHudSpriteGroups(element_);
  // The fan's packet 18 stands between two 26 packets, which the quads do not have.
  ASSERT_EQ(Types(), (std::vector<uint32_t>{24, 57, 55, 14, 14, 14, 14, 14, 26, 18, 26, 24}));
  EXPECT_EQ(QuadTexels(PacketsOfType(14)[0]),
            (std::vector<std::array<uint16_t, 2>>{{0, 0}, {64, 0}, {64, 70000 - 65536}, {65535, 16}}));
  const Packet f = PacketsOfType(18)[0];
  // A fan of n triangles has n + 2 points, and each takes 8 bytes of position and 4 of texels
  // after the 12-byte head: 12 + 12 * 4 = 60 here.
  EXPECT_EQ(f.size, 12u + 12u * 4u);
  EXPECT_EQ(U(f.payload), 2u);
  EXPECT_EQ(U(f.payload + 4), 0xFF00FFFFu) << "red 0";
  EXPECT_EQ(U(f.payload + 8), 0x7E570001u) << "texture index 1";
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(F(f.payload + 12 + 8 * k), ReadBE<float>(xs + 4 * k));
    EXPECT_EQ(F(f.payload + 16 + 8 * k), ReadBE<float>(ys + 4 * k));
    EXPECT_EQ(ReadBE<uint16_t>(f.payload + 44 + 4 * k), uint16_t(8 * k)) << "u modulo 65536";
    EXPECT_EQ(ReadBE<uint16_t>(f.payload + 46 + 4 * k), uint16_t(16 * k));
  }

  // A fan of n + 2 <= 0 points queues nothing.
  for (int32_t n : {-2, -3, std::numeric_limits<int32_t>::min()}) {
    ResetQueues();
    // The point arrays are the valid ones from above, so the count alone is what stops the draw.
    // The smallest int32 plus 2 is still negative and does not wrap.
    game::DrawSpriteFan(xs, ys, us, vs, n, 1, 1, 1, 1, record);
    EXPECT_TRUE(Types().empty()) << n;
  }
}

}  // namespace
