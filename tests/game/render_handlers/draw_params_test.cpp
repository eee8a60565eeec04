// The draw parameters and mesh shading floats, set by packets 35, 36 and
// 54 through the interpreter and by their direct setters.
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "../render_queue/render_queue_test.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/render_constants.h"
#include "game/render_handlers/draw_slots.h"
#include "game/render_queue/interpreter.h"

namespace {

using game::DrawParamBlock;
using game::LightRecord;
using game::MeshShadeParams;

// Drives the draw parameters along two routes, as packets replayed by the queue interpreter and as
// direct setter calls, and compares the floats and words that end up in guest memory. A packet has
// no effect until Replay runs the queue, so a test queues first, replays, then reads. The queue is
// made once the base fixture has started and released before the base is torn down. Further tests
// follow the parameters into the simple batch draw, which publishes draw slots.
class DrawParamsTest : public vk8test::RenderQueueTest {
 protected:
  std::vector<uint8_t> Bytes(uint32_t address, std::size_t size) const {
    const uint8_t* p = rex::GuestToHost(address);
    return {p, p + size};
  }
  void SetUp() override {
    RenderQueueTest::SetUp();
    Start();
    Claim(game::kDrawParamBlock, sizeof(DrawParamBlock) + 4);
    Claim(game::kMeshDrawMode, 28 + sizeof(MeshShadeParams));
    Claim(game::kDrawSlotVectors, game::kDrawSlotTablesEnd - game::kDrawSlotVectors);
    slot_ = NewQueue();
  }
  void TearDown() override {
    Release(slot_);
    RenderQueueTest::TearDown();
  }
  static rex::GuestRef<DrawParamBlock> Block() { return rex::GuestRef<DrawParamBlock>(game::kDrawParamBlock); }
  static rex::GuestRef<MeshShadeParams> Shading() { return rex::GuestRef<MeshShadeParams>(game::kMeshShadeParams); }
  void Replay() { game::ExecuteDrawQueue(slot_); }
  std::array<float, 5> Floats() const { return GetFloats<5>(game::kMeshShadeParams); }

  uint32_t slot_ = 0;
};

TEST_F(DrawParamsTest, PacketThirtySixAndTheScaleGiveTheSameProductsInEitherOrder) {
  // Factors 0.75 and 0.25 become 0.5 and -0.5; with a scale of 3 the
  // products are 1.5 and -1.5.
  const std::array<float, 5> expected = {1.5f, -1.5f, 3.0f, 0.5f, -0.5f};
  // A factor f is stored as 2f - 1. The products use the latest scale, so whichever of packet and
  // scale arrives second has to recompute them.
  Packet(slot_, 36, {FloatBits(0.75f), FloatBits(0.25f)});
  Replay();
  game::SetMeshParamScale(3.0f);
  EXPECT_EQ(Floats(), expected) << "factors first";

  // Clears all five floats so that the second order cannot pass on results left by the first.
  for (uint32_t i = 0; i < 5; ++i) WriteBE<float>(game::kMeshShadeParams + 4 * i, 0.0f);
  game::SetMeshParamScale(3.0f);
  Packet(slot_, 36, {FloatBits(0.75f), FloatBits(0.25f)});
  Replay();
  EXPECT_EQ(Floats(), expected) << "scale first";
}

TEST_F(DrawParamsTest, PacketFiftyFourStoresTheMaterialWordsAndThirtyFiveTheTint) {
  Packet(slot_, 54, {0xA0, 0, 0xC0});
  Packet(slot_, 35, {FloatBits(0.25f), FloatBits(0.5f), FloatBits(0.75f), FloatBits(1.0f)});
  Replay();
  EXPECT_EQ(Block()->materialWords[0], 0xA0u);
  EXPECT_EQ(Block()->materialWords[1], 0u);
  EXPECT_EQ(Block()->materialWords[2], 0xC0u);
  const std::array<float, 4> tint = {0.25f, 0.5f, 0.75f, 1.0f};
  EXPECT_EQ(GetFloats<4>(game::kMeshShadeParams + 20), tint);
  auto d3d = rex::GuestRef<console::GraphicsDevice>(device());
  // The tint goes to row 12 of both the vertex and the pixel constants, besides its copy in the
  // shading floats.
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(float(d3d->VertexConstants[12][k]), tint[k]);
    EXPECT_EQ(PixelConstant(12, k), tint[k]);
  }
}

TEST_F(DrawParamsTest, ColourWordsBecomeFourScaledChannels) {
  // The scale is read from guest memory, so the expected channels follow whatever value the table
  // holds.
  const float scale = ReadBE<float>(game::ColourScale);
  struct Case {
    uint32_t colour;
    std::array<float, 4> rgba;
  };
  // The top byte of the word is alpha and is stored last: 0x80402010 gives 0x40, 0x20, 0x10 and
  // then 0x80, each times the scale.
  const Case cases[] = {
      {0xFF000000, {0, 0, 0, 255 * scale}},
      {0xFFFFFFFF, {255 * scale, 255 * scale, 255 * scale, 255 * scale}},
      {0x80402010, {0x40 * scale, 0x20 * scale, 0x10 * scale, 0x80 * scale}},
  };
  for (const Case& c : cases) {
    game::SetTintColourWord(c.colour);
    EXPECT_EQ(GetFloats<4>(game::kMeshShadeParams + 20), c.rgba) << std::hex << c.colour;
  }
}

TEST_F(DrawParamsTest, TheMeshSettersWriteTheirFields) {
  const uint32_t colour = Next(16), vector = Next(12), matrix = Next(64);
  PutFloats(colour, {0.25f, 0.5f, 1.0f, 0.5f});
  PutFloats(vector, {7, 8, 9});
  // Element i holds i, so finding 15 in the last place shows that the copy reached the end of the
  // 64 bytes.
  for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(matrix + 4 * i, float(i));
  game::SetMeshFadeColour(colour);
  game::SetMeshParamVector(vector);
  game::SetMeshParamMatrix(matrix);
  game::SetDrawParamWordA(0xAA);
  game::SetDrawParamWordB(0xBB);
  game::SetMeshParamScalar(4.0f);
  game::SetPartCulling(1);
  game::SetEffectTexture(0xEE);
  game::SetEffectParams(0.5f, 2.0f);
  // The first three channels come out as (1 - c) x 0.5: 0.25 gives 0.375, 0.5 gives 0.25 and 1
  // gives 0. The fourth is 1 although 0.5 was passed in.
  EXPECT_EQ(GetFloats<4>(game::kMeshShadeParams + 52), (std::array<float, 4>{0.375f, 0.25f, 0.0f, 1.0f}));
  EXPECT_EQ(GetFloats<3>(game::kMeshShadeParams + 68), (std::array<float, 3>{7, 8, 9}));
  EXPECT_EQ(GetFloats<16>(game::kDrawParamBlock + 128)[15], 15.0f);
  EXPECT_EQ(Block()->wordA, 0xAAu);
  EXPECT_EQ(ReadBE<uint8_t>(game::kMeshDrawMode), 1);
  EXPECT_EQ(Block()->textureWord, 0xEEu);
  EXPECT_EQ(GetFloats<2>(game::kDrawParamBlock + 24), (std::array<float, 2>{0.5f, 2.0f}));

  game::ResetMeshDrawParams();
  // The reset is partial: word A survives while word B and the scalar are cleared, so a caller
  // cannot count on it to clear word A.
  EXPECT_EQ(Block()->wordA, 0xAAu);
  EXPECT_EQ(Block()->wordB, 0u);
  EXPECT_EQ(float(Shading()->scalar), 0.0f);
  // The simple scene draw turns off the part culling switched on above; code that wants culling
  // afterwards must set it again.
  game::DrawSceneMeshesSimple();
  EXPECT_EQ(ReadBE<uint8_t>(game::kMeshDrawMode), 0) << "part culling off";
}

TEST_F(DrawParamsTest, TheSimpleBatchDrawAppliesTheFirstThreeDrawSlotsOnly) {
  const uint32_t table = Next(16 * sizeof(LightRecord));
  // All sixteen records get distinct values, so publishing one slot too many, or the wrong slot,
  // would be visible.
  for (uint32_t i = 0; i < 16; ++i) {
    auto slot = rex::GuestRef<LightRecord>(table + 32 * i);
    slot->textureA = 0x1000 + i;
    slot->textureB = 0x2000 + i;
    for (uint32_t k = 0; k < 4; ++k) slot->fill[k] = float(i + k);
    slot->slotFloat0 = 0.5f;
    slot->slotFloat1 = 1.0f;
  }
  Block()->drawSlotTable = table;
  // A raised flag asks for the slots to be published; the draw lowers it again, as checked after
  // the call.
  Block()->slotFlags = 1;
  // What the start-up published for slots 3 to 15 stays.
  const std::vector<uint8_t> textures_before = Bytes(game::kDrawSlotTextures, 128);
  // Sixteen slots of 16 bytes make 256, while textures and values take 8 bytes a slot and make
  // 128.
  const std::vector<uint8_t> vectors_before = Bytes(game::kDrawSlotVectors, 256);
  const std::vector<uint8_t> values_before = Bytes(game::kDrawSlotValues, 128);
  game::DrawMeshBatchSimple();
  EXPECT_EQ(Block()->slotFlags, 0);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ReadBE<uint32_t>(game::kDrawSlotTextures + 8 * i), 0x1000 + i) << i;
    EXPECT_EQ(ReadBE<uint32_t>(game::kDrawSlotTextures + 8 * i + 4), 0x2000 + i) << i;
    // Offset 12 is the fourth float of the slot's vector, which was filled with i + 3.
    EXPECT_EQ(ReadBE<float>(game::kDrawSlotVectors + 16 * i + 12), float(i + 3)) << i;
    // Values 0.5 and 1 published as 2v - 1.
    EXPECT_EQ(GetFloats<2>(game::kDrawSlotValues + 8 * i), (std::array<float, 2>{0.0f, 1.0f})) << i;
  }
  // Three slots of 8 bytes are 24, so the remaining 104 of the 128 bytes must be unchanged. For
  // the vectors it is 48 of 256, leaving 208.
  EXPECT_EQ(Bytes(game::kDrawSlotTextures + 24, 104), std::vector(textures_before.begin() + 24, textures_before.end()));
  EXPECT_EQ(Bytes(game::kDrawSlotVectors + 48, 208), std::vector(vectors_before.begin() + 48, vectors_before.end()));
  EXPECT_EQ(Bytes(game::kDrawSlotValues + 24, 104), std::vector(values_before.begin() + 24, values_before.end()));
}

}  // namespace
