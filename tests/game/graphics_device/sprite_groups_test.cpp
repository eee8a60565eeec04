// The sprite-group handlers of packets 14 to 17 and 21 to 23 on a fake draw
// context, read back from the recorded frame.
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <tuple>
#include <vector>

#include "console/d3d_resources.h"
#include "game/graphics_device/graphics_data.h"
#include "game/graphics_device/sprite_groups.h"
#include "game/movie/movie_player.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/sprite_states.h"
#include "game/render_handlers/target_clears.h"
#include "game/render_handlers/texture_packets.h"
#include "graphics_test.h"
#include "rex/graphics/frame_renderer.h"
#include "rex/memory/guest_heap.h"

namespace {

namespace rg = rex::graphics;
using Matrix = std::array<float, 16>;

constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// p x M turns (x, y) to (-y, x); the third column must not reach the
// written z, and the third row reaches x and y only times the sprite depth
// (7 and 8 of it).
constexpr Matrix kQuarterTurn = {0, 1, 5, 0, -1, 0, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1};
constexpr Matrix kHalfTurn = {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

constexpr uint32_t kContext = 0x40000000;
constexpr uint32_t kTransforms = 0x40000100;  // a DrawState
constexpr uint32_t kTextureEntries = 0x40001000;
constexpr uint32_t kPayload = 0x40002000;
constexpr uint32_t kWidth = 1280, kHeight = 720;

// Pixel to clip space on the 1280 x 720 target: the full width onto -1 to 1,
// y upwards, half a pixel left and up.
double ClipX(double x) { return 2 * x / kWidth - 1 - 1.0 / kWidth; }
double ClipY(double y) { return -2 * y / kHeight + 1 + 1.0 / kHeight; }

class SpriteGroupTest : public vk8test::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Start();
    WriteBE<uint32_t>(kContext, 0);
    WriteBE<uint32_t>(kContext + 4, kTransforms);
    Claim(kTransforms, sizeof(game::DrawState));
    SetPrimary(kIdentity);
    SetSecondary(kIdentity);
    WriteBE<uint32_t>(game::kCurrentDrawContext, 0);
    game::SetCurrentDrawContext(kContext);
    extent()->width = kWidth;
    extent()->height = kHeight;
    game::BeginSpriteGroupStateA(0, 0, 0, 0, 0);
    texture_ = MakeTexture(0, 256, 128);
  }
  // A texture entry (number `slot`) holding a new w x h texture.
  uint32_t MakeTexture(uint32_t slot, uint32_t width, uint32_t height) {
    const uint32_t texture =
        console::CreateTexture(device(), width, height, 1, 1, 0, 0x18280186, 0, console::kResourceTexture);
    return PutTextureEntry(kTextureEntries + 8 * slot, texture);
  }
  void SetMatrix(uint32_t at, const Matrix& m) {
    for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(at + 4 * i, m[i]);
  }
  void SetPrimary(const Matrix& m) { SetMatrix(kTransforms + offsetof(game::DrawState, model), m); }
  void SetSecondary(const Matrix& m) { SetMatrix(kTransforms + offsetof(game::DrawState, viewProjection), m); }

  rg::ImmediateDraw LastDraw() const {
    const auto draws = Recorded<rg::ImmediateDraw>();
    EXPECT_FALSE(draws.empty());
    return draws.empty() ? rg::ImmediateDraw{} : draws.back();
  }
  // The image's sprite depth: the z of every quad corner.
  static float SpriteDepth() { return rex::Load<float>(game::kSpriteDepth); }
  // Vertex i of a quad draw (stride 20 or 24): clip x and y at pixel (x, y),
  // z the sprite depth and texel (u, v) of a 256 x 128 texture.
  void ExpectCorner(const rg::ImmediateDraw& draw, uint32_t i, double x, double y, double u, double v) const {
    const uint32_t at = draw.stride * i;
    EXPECT_NEAR(DrawnFloat(draw, at), ClipX(x), 1e-6) << "corner " << i;
    EXPECT_NEAR(DrawnFloat(draw, at + 4), ClipY(y), 1e-6) << "corner " << i;
    EXPECT_EQ(DrawnFloat(draw, at + 8), SpriteDepth()) << "corner " << i;
    EXPECT_FLOAT_EQ(DrawnFloat(draw, at + 12), float(u / 256)) << "corner " << i;
    EXPECT_FLOAT_EQ(DrawnFloat(draw, at + 16), float(v / 128)) << "corner " << i;
  }
  void WritePoint(uint32_t at, float x, float y) { PutFloats(at, {x, y}); }
  void WriteTexel(uint32_t at, int16_t u, int16_t v) {
    WriteBE<int16_t>(at, u);
    WriteBE<int16_t>(at + 2, v);
  }

  uint32_t texture_ = 0;
};

struct Corner {
  float x, y;
  int16_t u, v;
};

// Type 14: two quads; the pivot is the first point of the packet.
TEST_F(SpriteGroupTest, AQuadGroupTurnsAboutItsFirstCorner) {
  const Corner corners[8] = {{100, 50, 0, 0},     {164, 50, 64, 0},     {164, 82, 64, 32},   {100, 82, 0, 32},
                             {200, 300, 128, 64}, {232, 300, 192, 64}, {232, 316, 192, 96}, {200, 316, 128, 96}};
  Claim(kPayload, 12 + 48 * 2);
  const uint32_t points = kPayload + 12, texels = kPayload + 12 + 32 * 2;
  for (uint32_t i = 0; i < 8; ++i) {
    WritePoint(points + 8 * i, corners[i].x, corners[i].y);
    WriteTexel(texels + 4 * i, corners[i].u, corners[i].v);
  }
  struct Case {
    const char* name;
    const Matrix& matrix;
    // Where (x, y) goes about the pivot (100, 50).
    double (*x)(double x, double y);
    double (*y)(double x, double y);
  };
  const Case cases[] = {
      {"identity", kIdentity, [](double x, double) { return x; }, [](double, double y) { return y; }},
      {"quarter turn", kQuarterTurn, [](double, double y) { return 100 - (y - 50) + 7.0 * SpriteDepth(); },
       [](double x, double) { return 50 + (x - 100) + 8.0 * SpriteDepth(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPrimary(c.matrix);
    game::DrawSpriteGroupD(2, points, texels, 0x80FF4000, texture_, 0);
    const rg::ImmediateDraw draw = LastDraw();
    EXPECT_EQ(draw.primitive, console::kPrimitiveQuadList);
    ASSERT_EQ(draw.count, 8u) << "both quads in one draw";
    EXPECT_EQ(draw.stride, 20u);
    for (uint32_t i = 0; i < 8; ++i) {
      ExpectCorner(draw, i, c.x(corners[i].x, corners[i].y), c.y(corners[i].x, corners[i].y), corners[i].u,
                   corners[i].v);
    }
  }
  // The colour's bytes as shader colour: red, green, blue, alpha.
  EXPECT_FLOAT_EQ(PixelConstant(0, 0), 1.0f);
  EXPECT_FLOAT_EQ(PixelConstant(0, 1), 64.0f / 255);
  EXPECT_FLOAT_EQ(PixelConstant(0, 2), 0.0f);
  EXPECT_FLOAT_EQ(PixelConstant(0, 3), 128.0f / 255);
  const auto binds = Recorded<rg::TextureBind>();
  ASSERT_FALSE(binds.empty());
  EXPECT_EQ(binds.back().sampler, 0u);
  EXPECT_EQ(binds.back().texture, ReadBE<uint32_t>(texture_));
}

// A half turn sends each corner to the point opposite its pivot: type 16
// takes the payload's pivot, types 15 and 17 their first corner.
TEST_F(SpriteGroupTest, SingleQuadsTurnAboutTheirPivot) {
  const Corner corners[4] = {{400, 200, 0, 0}, {480, 200, 256, 0}, {480, 240, 256, 128}, {400, 240, 0, 128}};
  const uint32_t colours[4] = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00};
  const uint32_t second = MakeTexture(1, 16, 16), third = MakeTexture(2, 32, 32);
  SetPrimary(kHalfTurn);

  // One payload of each type.
  const uint32_t quad = kPayload, colour_quad = kPayload + 0x100, triple = kPayload + 0x200;
  Claim(kPayload, 0x300);
  for (uint32_t i = 0; i < 4; ++i) {
    WritePoint(quad + offsetof(game::SpriteQuadPacket, points) + 8 * i, corners[i].x, corners[i].y);
    WriteTexel(quad + offsetof(game::SpriteQuadPacket, texels) + 4 * i, corners[i].u, corners[i].v);
    WritePoint(colour_quad + offsetof(game::ColourQuadPacket, points) + 16 * i, corners[i].x, corners[i].y);
    WriteTexel(colour_quad + offsetof(game::ColourQuadPacket, texels) + 4 * i, corners[i].u, corners[i].v);
    WriteBE<uint32_t>(colour_quad + offsetof(game::ColourQuadPacket, cornerColours) + 4 * i, colours[i]);
    WritePoint(triple + offsetof(game::TripleTextureQuadPacket, points) + 16 * i, corners[i].x, corners[i].y);
    WriteTexel(triple + offsetof(game::TripleTextureQuadPacket, texels) + 4 * i, corners[i].u, corners[i].v);
  }
  WritePoint(quad + offsetof(game::SpriteQuadPacket, pivot), 440, 220);

  struct Case {
    const char* name;
    std::function<void()> draw;
    uint32_t stride;
    double pivot_x, pivot_y;
  };
  const Case cases[] = {
      {"type 16", [&] { game::DrawSpriteGroupD(1, quad + 4, quad + 40, 0xFFFFFFFF, texture_, quad + 56); }, 20, 440,
       220},
      {"type 15", [&] { game::DrawSpriteGroupE(colour_quad + 32, colour_quad + 96, colour_quad + 4, texture_); }, 24,
       400, 200},
      {"type 17",
       [&] { game::DrawSpriteGroupF(triple + 16, triple + 92, 0xFFFFFFFF, texture_, second, third); }, 20, 400,
       200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.draw();
    const rg::ImmediateDraw draw = LastDraw();
    ASSERT_EQ(draw.count, 4u);
    EXPECT_EQ(draw.stride, c.stride);
    for (uint32_t i = 0; i < 4; ++i) {
      ExpectCorner(draw, i, 2 * c.pivot_x - corners[i].x, 2 * c.pivot_y - corners[i].y, corners[i].u, corners[i].v);
      if (c.stride == 24) {
        EXPECT_EQ(DrawnWord(draw, 24 * i + 20), colours[i]) << "corner colours copied";
      }
    }
  }
  // Type 17 binds its three textures in order; texture 0 scaled the texels.
  const auto binds = Recorded<rg::TextureBind>();
  ASSERT_GE(binds.size(), 3u);
  for (uint32_t s = 0; s < 3; ++s) {
    EXPECT_EQ(binds[binds.size() - 3 + s].sampler, s);
    EXPECT_EQ(binds[binds.size() - 3 + s].texture, ReadBE<uint32_t>(kTextureEntries + 8 * s));
  }
}

TEST_F(SpriteGroupTest, UnusedBytesOfColourAndTripleQuadsChangeNothing) {
  const uint32_t colour_quad = kPayload, triple = kPayload + 0x100;
  Claim(kPayload, 0x200);
  auto draw_both = [&](uint8_t filler) {
    std::memset(rex::GuestToHost(kPayload), filler, 0x200);
    for (uint32_t i = 0; i < 4; ++i) {
      const float x = 10.0f + 20 * (i & 1), y = 30.0f + 40 * (i >> 1);
      WritePoint(colour_quad + 32 + 16 * i, x, y);
      WriteTexel(colour_quad + 96 + 4 * i, int16_t(8 * i), int16_t(4 * i));
      WriteBE<uint32_t>(colour_quad + 4 + 4 * i, 0xFF000000 | i);
      WritePoint(triple + 16 + 16 * i, x, y);
      WriteTexel(triple + 92 + 4 * i, int16_t(8 * i), int16_t(4 * i));
    }
    game::DrawSpriteGroupE(colour_quad + 32, colour_quad + 96, colour_quad + 4, texture_);
    game::DrawSpriteGroupF(triple + 16, triple + 92, 0x40404040, texture_, texture_, texture_);
    const auto draws = Recorded<rg::ImmediateDraw>();
    std::vector<uint32_t> words;
    for (std::size_t d = draws.size() - 2; d < draws.size(); ++d) {
      for (uint32_t at = 0; at < draws[d].count * draws[d].stride; at += 4) words.push_back(DrawnWord(draws[d], at));
    }
    return words;
  };
  const std::vector<uint32_t> clean = draw_both(0x00);
  EXPECT_EQ(clean.size(), 4u * 6 + 4u * 5);
  EXPECT_EQ(draw_both(0xFF), clean);
  EXPECT_EQ(draw_both(0x7F), clean);
}

TEST_F(SpriteGroupTest, ColourStripComponentsBecomeTheLowBitsOfTheirTruncatedBytes) {
  struct Case {
    float red, green, blue, alpha;
    uint32_t colour;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {1.0f, 0.5f, 0.0f, 1.0f, 0xFFFF7F00},    // 127.5 truncates to 127
      {0.999f, 0.0f, 0.0f, 0.0f, 0x00FE0000},  // 254.745 to 254
      {2.0f, 1.5f, 0.0f, 1.0f, 0xFFFE7E00},    // 510 = 0x1FE and 382 = 0x17E keep their low bytes
      {-1.0f, -0.01f, nan, 0.25f, 0x3F01FE00}, // -255 and -2 (from -2.55) as two's complement; NaN 0; 63
  };
  WriteBE<uint32_t>(kPayload, std::size(cases));
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    PutFloats(kPayload + 4 + 28 * i,
              {float(i), 2.0f * i, 3.0f * i, cases[i].red, cases[i].green, cases[i].blue, cases[i].alpha});
  }
  game::DrawSpriteGroupB(kPayload + 4, std::size(cases));
  const rg::ImmediateDraw draw = LastDraw();
  ASSERT_EQ(draw.count, std::size(cases));
  EXPECT_EQ(draw.stride, 16u);
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(DrawnFloat(draw, 16 * i), float(i));
    EXPECT_EQ(DrawnFloat(draw, 16 * i + 8), 3.0f * i);
    EXPECT_EQ(DrawnWord(draw, 16 * i + 12), cases[i].colour) << "vertex " << i;
  }
}

TEST_F(SpriteGroupTest, StripsUploadTheContextsMatrixProductAndAlwaysEndWithCullMode6) {
  const Matrix primary = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 10, 20, 30, 1};
  const Matrix secondary = {1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 5, 0, 0, 0, 1};
  SetPrimary(primary);
  SetSecondary(secondary);
  // Row i of the product is row i of the primary matrix times the secondary.
  const Matrix product = {2, 4, 0, 0, 0, 3, 0, 0, 0, 0, 4, 20, 10, 40, 30, 151};

  Claim(kPayload, 0x200);
  // z travels bit for bit: -0 and a NaN with a payload stay as they are.
  const uint32_t z_bits[3] = {0x80000000, 0x7FC12345, 0xC0000000};
  for (uint32_t i = 0; i < 3; ++i) {
    PutFloats(kPayload + 16 + 16 * i, {float(i), float(10 + i)});
    WriteBE<uint32_t>(kPayload + 24 + 16 * i, z_bits[i]);
    WriteBE<uint32_t>(kPayload + 28 + 16 * i, 0xDEADBEEF);  // not read
  }
  for (uint32_t i = 0; i < 2; ++i) {
    PutFloats(kPayload + 0x110 + 16 * i, {float(5 * i), 1.0f, 2.0f});
    PutFloats(kPayload + 0x130 + 16 * i, {0.25f * i, 0.75f});
  }

  for (int handler = 0; handler < 2; ++handler) {
    SCOPED_TRACE(handler == 0 ? "type 21" : "type 23");
    console::SetRenderState(device(), 14, 3);
    if (handler == 0) {
      game::DrawSpriteGroupA(kPayload + 16, 3, 0xFF00FF00);
    } else {
      game::DrawSpriteGroupC(kPayload + 0x110, kPayload + 0x130, 2, 0xFF00FF00, texture_);
    }
    auto d = rex::GuestRef<console::GraphicsDevice>(device());
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(float(d->VertexConstants[i / 4][i % 4]), product[i]) << i;
    const auto states = Recorded<rg::RenderStateSet>();
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states[states.size() - 2].state, 14u);
    EXPECT_EQ(states[states.size() - 2].value, 0u) << "drawn without culling";
    EXPECT_EQ(states.back().state, 14u);
    EXPECT_EQ(states.back().value, 6u);
    EXPECT_EQ(console::GetRenderState(device(), 14), 6u);
    EXPECT_FLOAT_EQ(PixelConstant(0, 1), 1.0f) << "green";
    EXPECT_FLOAT_EQ(PixelConstant(0, 2), 0.0f);
  }
  const auto draws = Recorded<rg::ImmediateDraw>();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].primitive, console::kPrimitiveTriangleStrip);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(DrawnFloat(draws[0], 16 * i), float(i));
    EXPECT_EQ(DrawnFloat(draws[0], 16 * i + 4), float(10 + i));
    EXPECT_EQ(DrawnWord(draws[0], 16 * i + 8), z_bits[i]);
    EXPECT_EQ(DrawnFloat(draws[0], 16 * i + 12), 1.0f) << "w is the unit";
  }
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(DrawnFloat(draws[1], 20 * i), float(5 * i));
    EXPECT_EQ(DrawnFloat(draws[1], 20 * i + 12), 0.25f * i) << "coordinates unscaled";
    EXPECT_EQ(DrawnFloat(draws[1], 20 * i + 16), 0.75f);
  }
  EXPECT_EQ(Recorded<rg::TextureBind>().back().texture, ReadBE<uint32_t>(texture_));
}

// Each packet makes one BeginVertices and one EndVertices through the
// function table, with the counts and strides the host correction expects,
// and an empty packet still makes both.
TEST_F(SpriteGroupTest, EveryPacketIsOneReservationAndOneDraw) {
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> begins;
  int ends = 0;
  fakes_.Add(console::BeginVerticesAddress(), [&](rex::PPCContext& ctx, uint8_t*) {
    begins.emplace_back(ctx.r4.u32, ctx.r5.u32, ctx.r6.u32);
    ctx.r3.u64 = console::BeginVertices(ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32);
  });
  fakes_.Add(console::EndVerticesAddress(), [&](rex::PPCContext& ctx, uint8_t*) {
    ++ends;
    console::EndVertices(ctx.r3.u32);
  });
  Claim(kPayload, 0x400);
  const uint32_t p = kPayload, t = texture_;
  struct Case {
    const char* name;
    std::function<void()> draw;
    uint32_t primitive, count, stride;
  };
  const Case cases[] = {
      {"21", [&] { game::DrawSpriteGroupA(p, 5, 0); }, 6, 5, 16},
      {"21 empty", [&] { game::DrawSpriteGroupA(p, 0, 0); }, 6, 0, 16},
      {"22", [&] { game::DrawSpriteGroupB(p, 3); }, 6, 3, 16},
      {"22 empty", [&] { game::DrawSpriteGroupB(p, 0); }, 6, 0, 16},
      {"23", [&] { game::DrawSpriteGroupC(p, p, 4, 0, t); }, 6, 4, 20},
      {"23 empty", [&] { game::DrawSpriteGroupC(p, p, 0, 0, t); }, 6, 0, 20},
      {"14", [&] { game::DrawSpriteGroupD(3, p, p, 0, t, 0); }, 13, 12, 20},
      {"14 empty", [&] { game::DrawSpriteGroupD(0, p, p, 0, t, 0); }, 13, 0, 20},
      {"16", [&] { game::DrawSpriteGroupD(1, p, p, 0, t, p); }, 13, 4, 20},
      {"15", [&] { game::DrawSpriteGroupE(p, p, p, t); }, 13, 4, 24},
      {"17", [&] { game::DrawSpriteGroupF(p, p, 0, t, t, t); }, 13, 4, 20},
  };
  const uint64_t blocks = rex::memory::GeneralHeap().LiveBlocks();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    begins.clear();
    ends = 0;
    c.draw();
    ASSERT_EQ(begins.size(), 1u);
    EXPECT_EQ(begins[0], std::make_tuple(c.primitive, c.count, c.stride));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(LastDraw().count, c.count);
    EXPECT_EQ(rex::memory::GeneralHeap().LiveBlocks(), blocks) << "scratch freed";
  }
}

// A quad count whose vertices cannot fit the immediate vertex space is
// refused by the device: nothing is computed, allocated or written.
TEST_F(SpriteGroupTest, AQuadGroupTooLargeToDrawWritesNothing) {
  Claim(kPayload, 64);
  vk8test::LogCapture log;
  const uint64_t blocks = rex::memory::GeneralHeap().LiveBlocks();
  const std::size_t draws = Recorded<rg::ImmediateDraw>().size();
  for (uint32_t quads : {60'000u, 0x40000000u, 0xFFFFFFFFu}) {
    game::DrawSpriteGroupD(quads, kPayload, kPayload, 0, texture_, 0);
    EXPECT_EQ(rex::memory::GeneralHeap().LiveBlocks(), blocks) << quads;
  }
  EXPECT_EQ(Recorded<rg::ImmediateDraw>().size(), draws);
  EXPECT_TRUE(log.Contains("exceed the")) << "the device says why";
}

// A movie layer's picture quad (packet 17) as the 2D queue draws it, seen in
// the OpenGL back end's picture: the group's begin state with the queue's
// default words (blending source alpha over inverse source alpha, the alpha
// test above 0), the picture's three planes made and filled as the movie
// player makes them (kMoviePlaneFormat, rows by the pixel-update packet),
// the layer's white with its opacity in alpha. A 16 x 8 picture, its left
// half Y, Cb, Cr (87, 151, 170) and its right (151, 144, 67): BT.601 of the
// folder movie's background (150, 40, 130) and bar (60, 200, 190). Opaque,
// the quad shows those colours; at opacity 0x80 it is half way between them
// and the cleared blue.
TEST_F(SpriteGroupTest, AMovieLayersQuadShowsItsPicturesColours) {
  const std::unique_ptr<rg::FrameRenderer> renderer = rg::FrameRenderer::Create();
  ASSERT_NE(renderer, nullptr) << "no OpenGL 3.3 context (Mesa's EGL and llvmpipe are test dependencies)";
  // The manager's render target, 1440 x 800, as the screen the quads map to.
  constexpr uint32_t kTargetWidth = 1440, kTargetHeight = 800;
  extent()->width = kTargetWidth;
  extent()->height = kTargetHeight;
  game::ClearTargetsAndDepth(0xFF0000FF, 0, 0, game::ScreenUnit());
  game::BeginSpriteGroupStateC(1, 1, 1, 2, 1);

  constexpr uint32_t kPictureWidth = 16, kPictureHeight = 8;
  const uint8_t left[3] = {87, 151, 170}, right[3] = {151, 144, 67};
  const uint32_t planes = kPayload + 0x400, rows = kPayload + 0x800;
  Claim(kPayload, 0x1000);
  std::array<uint32_t, 3> textures{};
  for (uint32_t plane = 0; plane < 3; ++plane) {
    const uint32_t w = plane == 0 ? kPictureWidth : kPictureWidth / 2, h = plane == 0 ? kPictureHeight : kPictureHeight / 2;
    const uint32_t entry = planes + 8 * plane;
    WriteBE<uint32_t>(entry + 4, 0);
    console::CreateCheckedTexture(device(), w, h, 1, 0, game::kMoviePlaneFormat, 1, entry);
    ASSERT_NE(ReadBE<uint32_t>(entry), 0u) << "plane " << plane;
    PutTextureEntry(entry, ReadBE<uint32_t>(entry));
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) *rex::GuestToHost(rows + y * w + x) = x < w / 2 ? left[plane] : right[plane];
    }
    game::ExecUpdateTextureCommand(w, h, entry, rows);
    textures[plane] = entry;
  }
  // Two quads of the picture, 160 x 80 pixels each: at (100, 100) opaque,
  // at (400, 100) at opacity 0x80.
  const uint32_t quad = kPayload;
  for (const auto& [x0, colour] : {std::pair{100.0f, 0xFFFFFFFFu}, {400.0f, 0x80FFFFFFu}}) {
    const Corner corners[4] = {{x0, 100, 0, 0},
                               {x0 + 160, 100, int16_t(kPictureWidth), 0},
                               {x0 + 160, 180, int16_t(kPictureWidth), int16_t(kPictureHeight)},
                               {x0, 180, 0, int16_t(kPictureHeight)}};
    for (uint32_t i = 0; i < 4; ++i) {
      WritePoint(quad + offsetof(game::TripleTextureQuadPacket, points) + 16 * i, corners[i].x, corners[i].y);
      WriteTexel(quad + offsetof(game::TripleTextureQuadPacket, texels) + 4 * i, corners[i].u, corners[i].v);
    }
    game::DrawSpriteGroupF(quad + 16, quad + 92, colour, textures[0], textures[1], textures[2]);
  }
  console::Present(device());
  const auto frame = console::LastPresentedFrame(device());
  ASSERT_NE(frame, nullptr);
  rg::Picture picture;
  renderer->Render(*frame, rex::GuestBase(), picture);
  ASSERT_EQ(picture.width, kTargetWidth);
  ASSERT_EQ(picture.height, kTargetHeight);
  EXPECT_EQ(picture.skipped, 0u);
  auto pixel = [&](uint32_t x, uint32_t y) {
    const uint8_t* p = picture.rgba.data() + (size_t{y} * picture.width + x) * 4;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  struct Want {
    const char* what;
    uint32_t x, y;
    std::array<int, 3> rgb;
  };
  const Want wants[] = {
      {"opaque, background colour", 140, 140, {150, 40, 130}},
      {"opaque, bar colour", 220, 140, {60, 200, 190}},
      {"half, background colour over blue", 440, 140, {75, 20, 192}},
      {"half, bar colour over blue", 520, 140, {30, 100, 222}},
      {"outside the quads: the clear colour", 320, 140, {0, 0, 255}},
  };
  for (const Want& w : wants) {
    const std::array<int, 3> got = pixel(w.x, w.y);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], w.rgb[c], 3) << w.what << ", channel " << c;
  }
}

}  // namespace
