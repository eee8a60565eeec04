// Target read-back: tiled texel offsets, the copy into a row-major buffer
// and the image sink.
#include <set>
#include <vector>

#include "console/d3d.h"
#include "console/d3d_resources.h"
#include "game/graphics_device/read_back.h"
#include "game/graphics_device/target_records.h"
#include "graphics_test.h"
#include "rex/graphics/graphics_system.h"
#include "rex/memory/guest_heap.h"
#include "rex/system/gpu_plugin.h"

namespace {

namespace rg = rex::graphics;

TEST(TiledTexelOffset, PlacesTexelsInTheTiledLayout) {
  struct Case {
    uint32_t x, y, width_in_blocks, bytes_per_block, offset;
  };
  const Case cases[] = {
      {0, 0, 32, 4, 0}, {1, 0, 32, 4, 1}, {0, 1, 32, 4, 4}, {0, 2, 32, 4, 64}, {8, 0, 32, 4, 16},
      {32, 0, 64, 4, 1024},  // the next 32 x 32 macro tile
      {1, 0, 32, 8, 1},      // 8-byte blocks: still the neighbour
      {5, 7, 32, 0, 0},      // no block size
  };
  for (const Case& c : cases) {
    EXPECT_EQ(game::TiledTexelOffset(c.x, c.y, c.width_in_blocks, c.bytes_per_block), c.offset)
        << c.x << ", " << c.y << " in " << c.width_in_blocks << " blocks of " << c.bytes_per_block;
  }
}

class ReadBackTest : public vk8test::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Start();
    fakes_.Add(rex::HostRoutineAddress<&game::ReturnMinusOne>(), [this](rex::PPCContext& ctx, uint8_t*) {
      Call call{ctx.r3.u32, ctx.r5.u32, ctx.r6.u32, {}};
      for (uint32_t i = 0; i < call.width * call.height; ++i) call.texels.push_back(ReadBE<uint32_t>(ctx.r4.u32 + 4 * i));
      calls_.push_back(std::move(call));
      ctx.r3.s64 = -1;
    });
  }
  void TearDown() override {
    for (uint32_t record : records_) game::ReleaseTargetObject(record);
    GraphicsTest::TearDown();
  }
  // A target whose level-0 texel i holds the value i.
  uint32_t MakeTarget(uint32_t width, uint32_t height) {
    const uint32_t record = game::CreateTargetTexture(width, height, 0x18280186, 0, 0);
    records_.push_back(record);
    const uint32_t data = rex::GuestRef<console::TextureHeader>(Target(record)->texture)->BaseAddress;
    for (uint32_t i = 0; i < width * height; ++i) WriteBE<uint32_t>(data + 4 * i, i);
    return record;
  }

  struct Call {
    uint32_t request, width, height;
    std::vector<uint32_t> texels;
  };
  std::vector<Call> calls_;
  std::vector<uint32_t> records_;
};

TEST_F(ReadBackTest, TexelsAreCopiedFromTheirTiledPlacesAndHandedToTheSink) {
  const uint32_t record = MakeTarget(32, 32);
  EXPECT_EQ(game::ReadBackTarget(record, 0xABCD), -1) << "what the sink returned";
  ASSERT_EQ(calls_.size(), 1u);
  const Call& call = calls_[0];
  EXPECT_EQ(call.request, 0xABCDu);
  EXPECT_EQ(call.width, 32u);
  EXPECT_EQ(call.height, 32u);
  EXPECT_EQ(call.texels[1], 1u);
  EXPECT_EQ(call.texels[32], 4u);
  EXPECT_EQ(call.texels[64], 64u);
  EXPECT_EQ(call.texels[8], 16u);
  EXPECT_EQ(std::set<uint32_t>(call.texels.begin(), call.texels.end()).size(), 1024u) << "every texel once";
  const auto binds = Recorded<rg::TextureBind>();
  ASSERT_FALSE(binds.empty());
  EXPECT_EQ(binds.back().texture, 0u) << "unbound while read";
}

// Our textures keep their levels without the tiled padding: texels whose
// tiled place lies past the level read as 0 instead of beyond it.
TEST_F(ReadBackTest, TiledPlacesPastTheLevelReadAsZero) {
  const uint32_t record = MakeTarget(40, 8);
  game::ReadBackTarget(record, 1);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].texels[1], 1u);
  EXPECT_EQ(calls_[0].texels[32], 0u) << "the second macro tile starts past 320 texels";
  EXPECT_EQ(calls_[0].texels[39 + 7 * 40], 0u);
}

TEST_F(ReadBackTest, AnEmptyRecordStillReachesTheSinkAndFailuresSkipIt) {
  const uint32_t real = MakeTarget(8, 8);
  auto empty = Record<game::TargetTexture>(0x40000000);
  *empty = *Target(real);
  empty->width = 0;
  const uint64_t blocks = rex::memory::GeneralHeap().LiveBlocks();
  EXPECT_EQ(game::ReadBackTarget(0x40000000, 7), -1);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].width, 0u);
  EXPECT_EQ(calls_[0].height, 8u);

  // No buffer, or no texture to lock: no copy, no sink, 0.
  rex::memory::GeneralHeap().FailNextAllocationsForTesting(1);
  EXPECT_EQ(game::ReadBackTarget(real, 8), 0);
  EXPECT_EQ(game::ReadBackTargetTexture(real, 9, 0), 0);
  EXPECT_EQ(calls_.size(), 1u);
  EXPECT_EQ(rex::memory::GeneralHeap().LiveBlocks(), blocks) << "every buffer freed";
}

// With the OpenGL plug-in, a read-only lock of a texture a resolve wrote
// draws the frame recorded so far: what the clears put in the surface comes
// back through the guest texture at its place, top row first, in both
// macro tiles of a level whose tiled places all lie inside it.
TEST_F(ReadBackTest, WhatWasDrawnAndResolvedIntoTheTextureIsReadBack) {
  auto graphics = rex::system::LoadGpuPlugin("xenos", "any");
  ASSERT_TRUE(graphics) << "no OpenGL 3.3 context";
  rex::graphics::SetCurrentGraphicsSystem(graphics.get());
  constexpr uint32_t kWidth = 64, kHeight = 32;
  constexpr uint32_t kBackground = 0xFF2040C0, kCorner = 0x80FF8001, kAfter = 0xFF00FF00;
  const uint32_t record = MakeTarget(kWidth, kHeight);
  const uint32_t untouched = MakeTarget(kWidth, kHeight);
  const uint32_t surface = console::CreateSurface(device(), kWidth, kHeight, 0x18280186, 0, 0);
  ASSERT_NE(surface, 0u);
  const uint32_t back_buffer = console::GetRenderTarget(device(), 0);
  console::SetRenderTarget(device(), 0, surface);
  console::Clear(device(), 0, 0, console::kClearColourTargets, kBackground, 1.0f, 0, 0);
  const int32_t corner[4] = {40, 0, 64, 3};  // x1, y1, x2, y2: the top right, in the second macro tile
  Claim(0x40001000, sizeof(corner));
  for (uint32_t i = 0; i < 4; ++i) WriteBE<int32_t>(0x40001000 + 4 * i, corner[i]);
  console::Clear(device(), 1, 0x40001000, console::kClearColourTargets, kCorner, 1.0f, 0, 0);
  console::Resolve(device(), 0, 0, Target(record)->texture, 0, 0, 0, 0, 1.0f, 0, 0);
  // Drawn after the resolve: not in the texture.
  console::Clear(device(), 0, 0, console::kClearColourTargets, kAfter, 1.0f, 0, 0);

  game::ReadBackTarget(record, 1);
  game::ReadBackTarget(record, 2);  // the frame drawn twice so far reads the same
  game::ReadBackTarget(untouched, 3);  // no resolve wrote it: its bytes stay
  rex::graphics::SetCurrentGraphicsSystem(nullptr);
  console::SetRenderTarget(device(), 0, back_buffer);
  console::ReleaseResource(back_buffer);
  console::ReleaseResource(surface);
  ASSERT_EQ(calls_.size(), 3u);
  EXPECT_EQ(calls_[2].texels[1], 1u);
  EXPECT_EQ(calls_[2].texels[kWidth], 4u);
  calls_.pop_back();
  for (const Call& call : calls_) {
    ASSERT_EQ(call.texels.size(), size_t{kWidth} * kHeight);
    for (uint32_t y = 0; y < kHeight; ++y) {
      for (uint32_t x = 0; x < kWidth; ++x) {
        const bool in_corner = x >= 40 && y < 3;
        ASSERT_EQ(call.texels[y * kWidth + x], in_corner ? kCorner : kBackground)
            << "texel " << x << ", " << y << " of read-back " << call.request;
      }
    }
  }
}

}  // namespace
