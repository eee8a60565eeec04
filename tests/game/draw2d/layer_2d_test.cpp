// The 2D layer: draw modes and the transform flag, the target set, the
// colour packing and the quad, sprite and fan emitters, the target pass
// draws and the layer quad, read back from the 2D queue's packets.
#include <bit>
#include <cmath>
#include <limits>

#include "draw2d_test.h"
#include "game/render_queue/packet_writers.h"

namespace {

using game::kTargetSet2d;

class Layer2dTest : public vk8test::Draw2dTest {
 protected:
  // The base set-up comes first because the allocations and the device used here depend on it. The
  // draw calls take record_, the address of a word that holds the texture entry's address, while
  // the packets carry the entry's address itself, texture_.
  void SetUp() override {
    Draw2dTest::SetUp();
    vertices_ = Next(4 * sizeof(game::Vertex2d));
    texels_ = Next(4 * sizeof(game::TexelPair));
    texture_ = PutTextureEntry(Next(8), console::CreateTexture(device(), 256, 128, 1, 0, 0, 0x18280186, 0, 3));
    record_ = Next(4);
    WriteBE<uint32_t>(record_, texture_);
  }
  // Writes only x and y of each vertex. Vertices are 16 bytes apart, and the other 8 bytes keep
  // what they had.
  void Corners(std::initializer_list<std::array<float, 2>> corners) {
    uint32_t at = vertices_;
    for (const auto& c : corners) {
      WriteBE<float>(at, c[0]);
      WriteBE<float>(at + 4, c[1]);
      at += 16;
    }
  }
  // Texel pairs are two 16-bit values, packed 4 bytes apart.
  void Texels(std::initializer_list<std::array<uint16_t, 2>> texels) {
    uint32_t at = texels_;
    for (const auto& t : texels) {
      WriteBE<uint16_t>(at, t[0]);
      WriteBE<uint16_t>(at + 2, t[1]);
      at += 4;
    }
  }
  // Reads the texels back from guest memory, because a target pass overwrites the caller's array.
  std::vector<std::array<uint16_t, 2>> TexelsNow() const {
    std::vector<std::array<uint16_t, 2>> out;
    for (uint32_t k = 0; k < 4; ++k) out.push_back({ReadBE<uint16_t>(texels_ + 4 * k), ReadBE<uint16_t>(texels_ + 4 * k + 2)});
    return out;
  }
  // A set with its targets created and the packets of the creation dropped.
  void CreateTargets() {
    // The map must exist before the set is created, as the set's records are found through it. A
    // failed ASSERT here leaves only this helper and not the test that called it.
    ASSERT_EQ(game::InitResourceMap(64), 1u);
    game::CreateTargetSet(kTargetSet2d);
    ResetQueues();
  }
  // The payload as 32-bit words; floats appear as their bit patterns.
  std::vector<uint32_t> Words(const Packet& p) const {
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < p.size; i += 4) words.push_back(U(p.payload + i));
    return words;
  }

  uint32_t vertices_ = 0, texels_ = 0, texture_ = 0, record_ = 0;
};

TEST_F(Layer2dTest, TheTransformIsRestoredToIdentityOnceAfterACustomOneOrADrawModeChange) {
  const uint32_t custom = Next(64);
  // The values 1 to 16 make the matrix differ from identity, and its last element, 16, identifies
  // it in the packet.
  for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(custom + 4 * i, float(i + 1));
  game::Set2dTransform(kTargetSet2d, custom);
  EXPECT_EQ(uint32_t(Set()->customTransform), 1u);
  game::Set2dTransform(kTargetSet2d, 0);
  // The first call with 0 sends identity and clears the flag, so this second one has nothing to
  // restore and queues no packet.
  game::Set2dTransform(kTargetSet2d, 0);
  auto matrices = PacketsOfType(55);
  ASSERT_EQ(matrices.size(), 2u) << "the custom matrix and one identity";
  EXPECT_EQ(Matrix(matrices[0])[15], 16.0f);
  EXPECT_EQ(Matrix(matrices[1]), Identity());
  EXPECT_EQ(uint32_t(Set()->customTransform), 0u);

  // A draw-mode change sends identity at the next plain draw even without a
  // custom matrix; the closing mode does not.
  ResetQueues();
  // The draw mode itself queues packets 24 and 57; the 55 after them comes from the plain
  // transform call, which finds the flag raised.
  game::Set2dDrawMode(kTargetSet2d);
  game::Set2dTransform(kTargetSet2d, 0);
  EXPECT_EQ(Types(), (std::vector<uint32_t>{24, 57, 55}));
  EXPECT_EQ(Words(Packets()[0]), std::vector<uint32_t>{2});
  EXPECT_EQ(Words(Packets()[1]), (std::vector<uint32_t>{0, 1280, 0, 720}));
  ResetQueues();
  game::Set2dDrawModeB(kTargetSet2d);
  game::Set2dTransform(kTargetSet2d, 0);
  EXPECT_EQ(Types(), std::vector<uint32_t>{24}) << "the flag stays 0";
  EXPECT_EQ(Words(Packets()[0]), std::vector<uint32_t>{2}) << "modes 3 and 5 write the same word";
}

TEST_F(Layer2dTest, IndexedDrawModesAndTheStatePresetsQueueTheirPackets) {
  struct Case {
    uint32_t m;
    std::vector<uint32_t> words;  // of packet 24; empty: no packet
  };
  // Only 0, 1 and 2 name a mode, and each is written as its own word. The cast -1 is the largest
  // unsigned value and must be turned away just like 3.
  const Case cases[] = {{0, {0}}, {1, {1}}, {2, {2}}, {3, {}}, {uint32_t(-1), {}}};
  for (const Case& c : cases) {
    ResetQueues();
    game::Set2dDrawModeIndexed(c.m);
    if (c.words.empty()) {
      EXPECT_TRUE(Packets().empty()) << c.m;
    } else {
      ASSERT_EQ(Types(), std::vector<uint32_t>{24}) << c.m;
      EXPECT_EQ(Words(Packets()[0]), c.words) << c.m;
    }
  }
  ResetQueues();
  game::Queue2dStateA();
  game::Queue2dStateB();
  game::Queue2dStateC();
  game::Queue2dStateD();
  game::TargetSetStateA(kTargetSet2d);
  game::TargetSetStateB(kTargetSet2d);
  // The target set's two state calls queue the same packet types as presets A and B.
  EXPECT_EQ(Types(), (std::vector<uint32_t>{28, 29, 30, 31, 28, 29}));
}

TEST_F(Layer2dTest, TheTargetSetIsCreatedBoundAndReleasedByItsFourKeys) {
  ASSERT_EQ(game::InitResourceMap(64), 1u);
  // A leftover index, so that the 0 expected after creation shows that creating the set starts
  // again at the first target.
  Set()->targetIndex = 3;
  game::Create2dTargets();
  std::vector<Packet> created;
  // Creation packets go to layer 0's queue, not to the 2D queue that Packets() reads, and other
  // types in that queue are passed over.
  for (const Packet& p : PacketsOf(Layer0())) {
    if (p.type == 58) created.push_back(p);
  }
  ASSERT_EQ(created.size(), 4u);
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(created[k].type, 58u);
    EXPECT_EQ(U(created[k].payload), 1440u);
    EXPECT_EQ(U(created[k].payload + 4), 800u);
    // The keys count down from 0x04FFFFFF, so target 3 has 0x04FFFFFC.
    EXPECT_EQ(U(created[k].payload + 8), 0x04FFFFFFu - k);
    EXPECT_EQ(uint32_t(Set()->keys[k]), 0x04FFFFFFu - k);
    EXPECT_EQ(uint32_t(Set()->records[k]), game::FindTextureInMap(0x04FFFFFFu - k));
    // Needed next to the comparison above, which would also hold if the field and the lookup were
    // both 0.
    EXPECT_NE(uint32_t(Set()->records[k]), 0u);
  }
  EXPECT_EQ(int32_t(Set()->targetIndex), 0);

  ResetQueues();
  game::Begin2dBatchGlobal();
  game::End2dBatch(kTargetSet2d);
  // Beginning the batch queues 63, 60 and 62, and ending it queues 61 and 64. Packet 60 names the
  // key of the current target, here the first.
  EXPECT_EQ(Types(), (std::vector<uint32_t>{63, 60, 62, 61, 64}));
  EXPECT_EQ(Words(Packets()[1]), std::vector<uint32_t>{0x04FFFFFF});
  EXPECT_EQ(Words(Packets()[2]), (std::vector<uint32_t>{0x00FFFFFF, std::bit_cast<uint32_t>(1.0f)}));

  // The extra key is released only when it is not 0, and then before the others. The four targets
  // go in the reverse order of their creation. Both passes expect the same four, so releasing
  // leaves the keys in the set.
  for (uint32_t extra : {0u, 0x0BADu}) {
    ResetQueues();
    Set()->extraKey = extra;
    game::Release2dTargets();
    std::vector<uint32_t> keys;
    for (const Packet& p : PacketsOf(Layer0())) {
      EXPECT_EQ(p.type, 59u);
      keys.push_back(U(p.payload));
    }
    std::vector<uint32_t> expected = {0x04FFFFFC, 0x04FFFFFD, 0x04FFFFFE, 0x04FFFFFF};
    if (extra != 0) expected.insert(expected.begin(), extra);
    EXPECT_EQ(keys, expected);
  }
  // A set never created releases nothing.
  ResetQueues();
  // The keys are cleared by hand because the releases above left them in place.
  for (auto& key : Set()->keys) key = 0;
  Set()->extraKey = 0;
  game::ReleaseTargetSet(kTargetSet2d);
  EXPECT_TRUE(PacketsOf(Layer0()).empty());
}

TEST_F(Layer2dTest, ColoursPackTheLowByteOfEachTruncatedScaledChannel) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    float r, g, b, a;
    uint32_t packed;
  };
  // Each channel is scaled by 255, truncated and cut to 8 bits, then packed as alpha, red, green,
  // blue. Red 256.5 / 255 gives 256, whose low byte is 0; -1.5 / 255 gives -1, or 0xFF; alpha 2
  // gives 510 = 0x1FE, or 0xFE. The halves keep a small rounding error in the division from
  // changing the truncated value.
  const Case cases[] = {
      {"unit", 1, 1, 1, 1, 0xFFFFFFFF},
      {"channels in place", 1, 0, 0, 0.5f, 0x7FFF0000},
      {"256 wraps to 0", 256.5f / 255.0f, 0, 2.5f / 255.0f, 0, 0x00000002},
      {"-1 keeps 255", -1.5f / 255.0f, 0, 0, 0, 0x00FF0000},
      {"truncation toward zero", 0.999f, 0.5f, 0.0039f, 1, 0xFFFE7F00},
      {"NaN and huge saturate", nan, 1e30f, -1e30f, 0, 0x0000FF00},
      {"alpha keeps its low byte too", 0, 0, 0, 2, 0xFE000000},
  };
  for (const Case& c : cases) EXPECT_EQ(game::PackColour2d(c.r, c.g, c.b, c.a), c.packed) << c.name;
}

TEST_F(Layer2dTest, QuadsSpritesAndFansCarryCornersTexelsColourAndTexture) {
  Corners({{10, 20}, {110, 20}, {110, 70}, {10, 70}});
  Texels({{0, 0}, {64, 0}, {64, 32}, {0, 32}});
  game::DrawTexturedQuad(kTargetSet2d, vertices_, texels_, 1, 0, 0, 1, record_);
  ASSERT_EQ(Types(), std::vector<uint32_t>{14}) << "no custom transform was in force";
  const Packet quad = Packets()[0];
  EXPECT_EQ(U(quad.payload), 1u);
  EXPECT_EQ(U(quad.payload + 4), 0xFFFF0000u);
  EXPECT_EQ(U(quad.payload + 8), texture_);
  // A quad packet has three words, then four corners of 8 bytes and four texel pairs of 4 bytes.
  // Corner 2 is thus at 12 + 16 and its texel pair at 12 + 32 + 8.
  EXPECT_EQ(F(quad.payload + 12 + 8 * 2), 110.0f);
  EXPECT_EQ(F(quad.payload + 12 + 8 * 2 + 4), 70.0f);
  EXPECT_EQ(ReadBE<uint16_t>(quad.payload + 12 + 32 + 4 * 2), 64u);

  // The Uv form converts fractions over the texture's 256 x 128 texels.
  struct UvCase {
    float u;
    uint16_t texel;
  };
  // Texels are truncated and kept in 16 bits: 0.999 * 256 = 255.7 gives 255, while 256.0 * 256 =
  // 65536 wraps to 0.
  for (const UvCase& c : {UvCase{1.0f, 256}, UvCase{256.0f, 0}, UvCase{0.5f, 128}, UvCase{0.999f, 255}}) {
    ResetQueues();
    game::DrawTexturedQuadUv(0, 0, 0, 0, 1, 0, c.u, 0, 1, 1, c.u, 1.0f, 0, 1, 0, 0.25f, 1, 1, 1, 1, record_);
    ASSERT_EQ(PacketsOfType(14).size(), 1u);
    const uint32_t texels = PacketsOfType(14)[0].payload + 12 + 32;
    EXPECT_EQ(ReadBE<uint16_t>(texels + 4), c.texel) << c.u;
    // Byte 10 is the v of corner 2 and byte 14 the v of corner 3, where 0.25 * 128 = 32.
    EXPECT_EQ(ReadBE<uint16_t>(texels + 10), 128u) << "v 1.0 over 128";
    EXPECT_EQ(ReadBE<uint16_t>(texels + 14), 32u) << "v 0.25 over 128";
  }

  // A sprite keeps the transform in force and takes its size from the
  // texture or from the rectangle (mirrored when pair 2 lies left of pair 0).
  const uint32_t custom = Next(64);
  // Raises the flag for the sprites below; the matrix packet is dropped by the reset that follows.
  game::Set2dTransform(kTargetSet2d, custom);
  ResetQueues();
  const uint32_t position = Next(8), pair = Next(8);
  WriteBE<float>(position, 5);
  WriteBE<float>(position + 4, 6);
  WriteBE<float>(pair, 7);
  WriteBE<float>(pair + 4, 8);
  // With 0 in place of texels, the sprite takes the texture's full 256 x 128, so corner 2 lies at
  // (5 + 256, 6 + 128).
  game::DrawSprite(kTargetSet2d, position, 0, pair, 0, 0, 1, 1, record_);
  // From u 40 to u 30 the width is -10, which puts corner 2 at x = 5 - 10 = -5, left of the
  // position.
  Texels({{40, 0}, {30, 0}, {30, 10}, {40, 10}});
  game::DrawSprite(kTargetSet2d, position, texels_, pair, 0, 0, 1, 1, record_);
  ASSERT_EQ(Types(), (std::vector<uint32_t>{16, 16}));
  const Packet whole = Packets()[0], mirrored = Packets()[1];
  EXPECT_EQ(U(whole.payload), 0xFF0000FFu);
  EXPECT_EQ(F(whole.payload + 4 + 16), 5.0f + 256.0f) << "corner 2 x";
  EXPECT_EQ(F(whole.payload + 4 + 20), 6.0f + 128.0f) << "corner 2 y";
  // In a sprite packet the colour is at 0, the corners start at 4, the texture is at 36, the
  // texels start at 40 and the extra pair is at 56.
  EXPECT_EQ(U(whole.payload + 36), texture_);
  EXPECT_EQ(F(whole.payload + 56), 7.0f);
  EXPECT_EQ(F(mirrored.payload + 4 + 16), 5.0f - 10.0f);
  EXPECT_EQ(ReadBE<uint16_t>(mirrored.payload + 40), 40u);
  EXPECT_EQ(uint32_t(Set()->customTransform), 1u);

  // A fan resets the transform and brackets its packet with the fan states.
  ResetQueues();
  game::DrawTexturedFan(kTargetSet2d, vertices_, texels_, 1, 1, 1, 1, 1, record_);
  // The identity matrix is sent because the sprites left the flag at 1; with the flag at 0 the run
  // would start at packet 26.
  ASSERT_EQ(Types(), (std::vector<uint32_t>{55, 26, 18, 26}));
  EXPECT_EQ(Matrix(Packets()[0]), Identity());
  EXPECT_EQ(Words(Packets()[1]), (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(Words(Packets()[3]), (std::vector<uint32_t>{1, 1}));
  // A fan of n triangles has n + 2 vertices of 12 bytes behind a 12-byte head, so n = 1 makes 48
  // bytes.
  EXPECT_EQ(Packets()[2].size, 12u + 12u * 3u) << "n = 1: three vertices";
}

TEST_F(Layer2dTest, ATargetPassDrawsTheQuadThenTheCurrentTargetOverWholePixelTexels) {
  CreateTargets();
  // Fractions and a negative value, chosen to tell rounding rules apart in the texels checked
  // below.
  Corners({{10.7f, 20.2f}, {-0.5f, 20}, {100, 100}, {0, 99.9f}});
  Texels({{0, 0}, {64, 0}, {64, 32}, {0, 32}});
  game::DrawTargetPassQuad(kTargetSet2d, vertices_, texels_, 1, 1, 1, 1, record_);
  // The first three packets draw the textured quad between modes 4 and 3, 61 and 64 end the batch,
  // and the second quad draws the target between two packets 27 with words 0 and 1.
  EXPECT_EQ(Types(), (std::vector<uint32_t>{24, 14, 24, 61, 64, 27, 14, 27}));
  const auto packets = Packets();
  EXPECT_EQ(Words(packets[0]), std::vector<uint32_t>{3}) << "mode 4";
  EXPECT_EQ(Words(packets[2]), std::vector<uint32_t>{2}) << "mode 3";
  EXPECT_EQ(U(packets[1].payload + 8), texture_);
  // The first quad is queued before the texels are overwritten, so its packet still has the
  // caller's 64.
  EXPECT_EQ(ReadBE<uint16_t>(packets[1].payload + 12 + 32 + 4), 64u) << "the quad keeps its texels";
  EXPECT_EQ(U(packets[6].payload + 8), ReadBE<uint32_t>(Set()->records[0]));
  // Each coordinate is truncated toward zero and raised by 1: 10.7 gives 11, 20 gives 21 and 99.9
  // gives 100. For -0.5 the result is 1; rounding down would give 0.
  const std::vector<std::array<uint16_t, 2>> whole = {{11, 21}, {1, 21}, {101, 101}, {1, 100}};
  EXPECT_EQ(TexelsNow(), whole);
  EXPECT_EQ(ReadBE<uint16_t>(packets[6].payload + 12 + 32), 11u);
  EXPECT_EQ(Words(packets[5]), std::vector<uint32_t>{0});
  EXPECT_EQ(Words(packets[7]), std::vector<uint32_t>{1});
  // The pass uses up one target, so the next one draws the second.
  EXPECT_EQ(int32_t(Set()->targetIndex), 1);
}

TEST_F(Layer2dTest, TargetDrawsUseConsecutiveTargetsUntilResetAndNoneBeyondTheFourth) {
  CreateTargets();
  const uint32_t layer = Next(sizeof(game::LayerQuad));
  // The texture word comes first in a packet 15 but third, at byte 8, in a packet 14.
  auto target_of = [&](const Packet& p) { return U(p.payload + (p.type == 15 ? 0 : 8)); };
  auto entry = [&](int k) { return ReadBE<uint32_t>(Set()->records[k]); };

  game::DrawTargetQuad(kTargetSet2d, vertices_, 1, 1, 1, 1);
  game::DrawTargetQuad(kTargetSet2d, vertices_, 1, 1, 1, 1);
  auto quads = PacketsOfType(14);
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(target_of(quads[0]), entry(0));
  EXPECT_EQ(target_of(quads[1]), entry(1));
  // Corner 2's texels are the target's full size, 1440 x 800.
  EXPECT_EQ(ReadBE<uint16_t>(quads[0].payload + 12 + 32 + 8), 1440u);
  EXPECT_EQ(ReadBE<uint16_t>(quads[0].payload + 12 + 32 + 10), 800u);

  ResetQueues();
  // A third draw moves the index on to 3, so the first target seen below can only come from the
  // reset of the layer quad, which also resets the shared target set.
  game::DrawTargetQuad(kTargetSet2d, vertices_, 1, 1, 1, 1);
  game::ResetLayerQuad(layer);
  EXPECT_EQ(ReadBE<uint32_t>(layer + 8), 0xFFFFFFFFu);
  const uint32_t reds = Next(16), greens = Next(16), blues = Next(16), alphas = Next(16);
  for (uint32_t k = 0; k < 4; ++k) {
    // Red differs per corner, as (k + 0.5) / 255 truncates to k. Corner 3 therefore packs to
    // 0xFF030000, with green and blue left at 0.
    WriteBE<float>(reds + 4 * k, (float(k) + 0.5f) / 255.0f);
    WriteBE<float>(alphas + 4 * k, 1);
  }
  game::DrawTargetColourQuad(kTargetSet2d, vertices_, texels_, reds, greens, blues, alphas);
  const auto coloured = PacketsOfType(15);
  ASSERT_EQ(coloured.size(), 1u);
  EXPECT_EQ(target_of(coloured[0]), entry(0)) << "the reset brought the index back";
  EXPECT_EQ(U(coloured[0].payload + 4 + 4 * 3), 0xFF030000u);

  // Index 4 is past the four targets: nothing is drawn and the index stays.
  Set()->targetIndex = 4;
  ResetQueues();
  vk8test::LogCapture log;
  game::DrawTargetQuad(kTargetSet2d, vertices_, 1, 1, 1, 1);
  game::DrawTargetPassQuad(kTargetSet2d, vertices_, texels_, 1, 1, 1, 1, record_);
  game::DrawTargetColourQuad(kTargetSet2d, vertices_, texels_, reds, greens, blues, alphas);
  EXPECT_TRUE(Packets().empty());
  EXPECT_EQ(int32_t(Set()->targetIndex), 4);
  EXPECT_TRUE(log.Contains("past the four targets"));
}

TEST_F(Layer2dTest, TheLayerQuadDrawsOnlyWithATextureAndAlwaysClosesTheRun) {
  CreateTargets();
  const uint32_t layer = Next(sizeof(game::LayerQuad));
  game::ResetLayerQuad(layer);
  // Resetting a layer quad also sets the 2D draw mode, hence packets 24 and 57.
  EXPECT_EQ(Types(), (std::vector<uint32_t>{24, 57}));
  ResetQueues();
  game::BeginLayerQuad(layer);
  game::DrawLayerQuad(layer);
  game::EndLayerQuad(layer);
  // After the reset the layer has no texture, so beginning and drawing queue nothing. Ending still
  // does, so the closing mode is set on either path.
  EXPECT_EQ(Types(), std::vector<uint32_t>{24}) << "no texture: only the closing mode";

  // Texture word 0 is a texture (a record address of 0), not a missing one.
  auto l = rex::GuestRef<game::LayerQuad>(layer);
  const float xs[4] = {0, 100, 100, 0}, ys[4] = {0, 0, 50, 50};
  for (int k = 0; k < 4; ++k) {
    l->x[k] = xs[k];
    l->y[k] = ys[k];
    l->u[k] = xs[k] / 100;
    l->v[k] = ys[k] / 50;
    l->colour[k] = 1;
  }
  for (uint32_t texture : {record_, 0u}) {
    // Index and flag are set again for each texture, because a pass advances the index and clears
    // the flag; otherwise the second run would lack packet 55.
    Set()->targetIndex = 0;
    Set()->customTransform = 1;
    l->texture = texture;
    ResetQueues();
    game::BeginLayerQuad(layer);
    game::DrawLayerQuad(layer);
    game::EndLayerQuad(layer);
    // In order: the batch begins (63, 60, 62), the transform returns to identity (55), the target
    // pass follows as eight packets from 24 to the second 27, and the closing mode (24) ends the
    // run.
    EXPECT_EQ(Types(), (std::vector<uint32_t>{63, 60, 62, 55, 24, 14, 24, 61, 64, 27, 14, 27, 24})) << texture;
  }
  // With the 256 x 128 texture, u 1 and v 1 become its size.
  l->texture = record_;
  ResetQueues();
  Set()->targetIndex = 0;
  game::DrawLayerQuad(layer);
  // The first packet 14 is the layer's own quad; the second one draws the target, with texels
  // taken from the corners.
  const uint32_t texels = PacketsOfType(14)[0].payload + 12 + 32;
  EXPECT_EQ(ReadBE<uint16_t>(texels + 8), 256u);
  EXPECT_EQ(ReadBE<uint16_t>(texels + 10), 128u);
}

}  // namespace
