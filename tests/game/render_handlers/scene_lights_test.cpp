// Texture projectors and the scene lights: where projected points land in
// the projector's texture, and what the scene light set-up loads.
#include <array>
#include <cmath>
#include <cstddef>

#include "game/render_handlers/draw_slots.h"
#include "game/render_handlers/image_slots.h"
#include "game/render_handlers/projectors.h"
#include "game/render_handlers/scene_lights.h"
#include "game/render_handlers/shading_constants.h"
#include "game/render_handlers/sky_data.h"
#include "mesh_test.h"

namespace {

using Vec4 = std::array<float, 4>;
using Matrix = std::array<float, 16>;

constexpr uint32_t kArgs = 0x41000000;  // the routines' argument records
constexpr uint32_t kWorld = kArgs;
// The world matrix takes 16 floats, 0x40 bytes, so the next record starts right behind it.
constexpr uint32_t kSize = kArgs + 0x40;
constexpr uint32_t kPoint = kArgs + 0x50;
constexpr uint32_t kColour = kArgs + 0x60;
constexpr uint32_t kRange = kArgs + 0x70;
constexpr uint32_t kTint = kArgs + 0x80;
constexpr uint32_t kSceneLightsShade = kArgs + 0x100;
constexpr uint32_t kSceneLightsSet = kArgs + 0x200;

// Multiplies a row vector by a matrix stored row by row, so a translation sits in elements 12 to
// 14. With 10, 0, 5 there and no turn, the point (0, 0, 0, 1) becomes (10, 0, 5, 1).
Vec4 Transform(const Vec4& p, const Matrix& m) {
  Vec4 r{};
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) r[j] += p[i] * m[4 * i + j];
  }
  return r;
}

class ProjectorTest : public vk8test::MeshTest {
 protected:
  void SetUp() override {
    MeshTest::SetUp();
    Claim(kArgs, 0x400);
    // These constants have to be in place before a projector is set. With the look offset (0, 0,
    // 1) and the up vector (0, 1, 0), projector B looks along the object's z axis, and the
    // expected points rely on that.
    auto sky = game::Sky();
    sky->biasX = -0.5f;
    sky->drop = -1.0f;
    sky->byteScale = 1.0f / 255.0f;
    sky->nearB = 0.5f;
    sky->farB = 100.0f;
    PutFloats(game::kSkyConstants + offsetof(game::SkyConstants, lookOffsetB), {0.0f, 0.0f, 1.0f, 0.0f});
    PutFloats(game::kSkyConstants + offsetof(game::SkyConstants, upVectorB), {0.0f, 1.0f, 0.0f, 0.0f});
  }
  void PutMatrix(uint32_t address, const Matrix& m) {
    for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(address + 4 * i, m[i]);
  }
  static rex::GuestRef<game::DrawParamBlock> Params() { return rex::GuestRef<game::DrawParamBlock>(game::kDrawParamBlock); }
  static rex::GuestRef<game::MeshShadeParams> Shading() {
    return rex::GuestRef<game::MeshShadeParams>(game::kMeshShadeParams);
  }
  // A world point through a projector matrix, divided by w: texture u, v.
  static std::array<float, 2> TextureAt(const Matrix& projector, const Vec4& p) {
    // The division matters for the perspective projector, where w grows with depth.
    const Vec4 r = Transform(p, projector);
    return {r[0] / r[3], r[1] / r[3]};
  }
};

TEST_F(ProjectorTest, OrthographicBoxesMapOntoTheUnitSquare) {
  struct Case {
    float l, r, b, t, n, f;
    Matrix want;
  };
  // The second box is 4 wide, 2 high and 2 deep. Its x scale is 2 / 4 = 0.5 with a shift of -(0 +
  // 4) / 4 = -1, its y scale 2 / 2 = 1 with a shift of -(2 + 4) / 2 = -3. Depth is -0.5 z - 0.5,
  // which takes z = -1 to 0 and z = -3 to 1. Floats hold these fractions exactly, so the matrices
  // can be compared for equality.
  const Case cases[] = {
      {-1, 1, -1, 1, 0, 1, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}},
      {0, 4, 2, 4, 1, 3, {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.5f, 0, -1, -3, -0.5f, 1}},
  };
  for (const Case& c : cases) {
    game::BuildOrthoOffCenterMatrix(kArgs, c.l, c.r, c.b, c.t, c.n, c.f);
    EXPECT_EQ(GetFloats<16>(kArgs), c.want) << c.l << " " << c.r;
  }
}

// Projector A looks down on the object from the offset's height: the box
// around the offset, in the object's own axes, covers the texture.
TEST_F(ProjectorTest, ProjectorACoversTheObjectsBoxFromAbove) {
  PutFloats(kSize, {4.0f, 2.0f});
  PutFloats(kPoint, {0.0f, 50.0f, -0.5f});  // x offset, height, z offset
  const Matrix placed = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 5, 1};
  const Matrix turned = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 10, 3, 5, 1};  // a quarter turn about y
  struct Corner {
    float x, z, u, v;  // object space
  };
  // The size 4 by 2 around the offset (0, -0.5) gives x from -2 to 2 and z from -1.5 to 0.5. The
  // texture must follow the object when it turns: under the quarter turn the corner (2, -7, 0.5)
  // lands at (10.5, -4, 3) in the world and still has to read u = 1, v = 1.
  const Corner corners[] = {{2, 0.5f, 1, 1}, {-2, -1.5f, 0, 0}, {0, -0.5f, 0.5f, 0.5f}, {2, -1.5f, 1, 0}};
  for (const Matrix& world : {placed, turned}) {
    PutMatrix(kWorld, world);
    game::SetOrthoProjector(kWorld, kSize, kPoint, 0x1234, 0x80FF0000);
    const auto projector = GetFloats<16>(game::kDrawParamBlock + offsetof(game::DrawParamBlock, matrix));
    for (const Corner& c : corners) {
      const Vec4 p = Transform({c.x, -7.0f, c.z, 1.0f}, world);  // any height
      const auto uv = TextureAt(projector, p);
      EXPECT_NEAR(uv[0], c.u, 1e-5f) << c.x << " " << c.z;
      EXPECT_NEAR(uv[1], c.v, 1e-5f) << c.x << " " << c.z;
    }
  }
  EXPECT_EQ(Params()->wordA, 0x1234u);
  // The model parts' view constants carry model x projector A (VS 66-69,
  // transposed); the model matrix here is the identity.
  const auto projector = GetFloats<16>(game::kDrawParamBlock + offsetof(game::DrawParamBlock, matrix));
  State()->matricesChanged = 1;
  game::UploadViewConstants();
  auto device = rex::GuestRef<console::GraphicsDevice>(this->device());
  // Register 66 + i holds column i of the matrix, so register 66 has elements 0, 4, 8 and 12, the
  // last being the x translation.
  for (uint32_t i = 0; i < 4; ++i) {
    for (uint32_t j = 0; j < 4; ++j) EXPECT_EQ(float(device->VertexConstants[66 + i][j]), projector[4 * j + i]);
  }

  struct Tint {
    uint32_t argb;
    Vec4 want;
  };
  // An expected channel is alpha x (1 - channel). For 0x80FF0000 the full red gives 0, while green
  // and blue, both 0, give 128 / 255. With alpha 0 the three channels are 0 whatever the colour,
  // and the fourth float stays 1.
  const float a = 128.0f / 255.0f;
  for (const Tint& t : {Tint{0x80FF0000, {0.0f, a, a, 1.0f}}, {0x00FF8040, {0.0f, 0.0f, 0.0f, 1.0f}}}) {
    game::SetOrthoProjector(kWorld, kSize, kPoint, 0, t.argb);
    EXPECT_EQ(GetFloats<4>(game::kMeshShadeParams + offsetof(game::MeshShadeParams, fade)), t.want) << t.argb;
  }
  EXPECT_EQ(Params()->wordA, 0u);
}

// Projector B looks from a point of the object along the look offset; its
// field is atan(w / distance) across the height, w / h wide.
TEST_F(ProjectorTest, ProjectorBLooksAlongTheOffsetWithItsFieldAndAspect) {
  const Matrix placed = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 0, -2, 1};
  PutMatrix(kWorld, placed);
  PutFloats(kSize, {2.0f, 1.0f});
  PutFloats(kPoint, {0.0f, 1.0f, 0.0f});
  PutFloats(kColour, {0.1f, 0.2f, 0.3f});
  PutFloats(kRange, {3.0f, 7.0f});
  const float distance = 4.0f;
  game::SetPerspectiveProjector(kWorld, kSize, kPoint, kColour, 0xDEAD, 0xBEEF, kRange, 0x55, 0.75f, distance);
  const auto projector =
      GetFloats<16>(game::kShadingGlobals + offsetof(game::ShadingGlobals, projectorMatrixB));

  auto at = [&](float x, float y, float z) { return TextureAt(projector, Transform({x, y, z, 1.0f}, placed)); };
  // The point is 10 ahead of the projector's place (0, 1, 0) along its line of sight, so it has to
  // hit the middle of the texture.
  const auto ahead = at(0.0f, 1.0f, 10.0f);
  EXPECT_NEAR(ahead[0], 0.5f, 1e-5f);
  EXPECT_NEAR(ahead[1], 0.5f, 1e-5f);
  // The field's edge: tan of half the field angle up, twice that across.
  const float depth = 10.0f, half_field = std::tan(std::atan(2.0f / distance) / 2.0f) * depth;
  // With w = 2 and distance 4 the tangent of half the field is about 0.236, so at depth 10 the
  // edge lies about 2.36 up and 4.72 across. Taking the absolute value leaves open which way v and
  // u run; the sum of the two sides shows that they are opposite edges.
  const auto top = at(0.0f, 1.0f + half_field, depth);
  EXPECT_NEAR(std::abs(top[1] - 0.5f), 0.5f, 1e-5f);
  EXPECT_NEAR(top[0], 0.5f, 1e-5f);
  const auto side = at(2.0f * half_field, 1.0f, depth), other = at(-2.0f * half_field, 1.0f, depth);
  EXPECT_NEAR(std::abs(side[0] - 0.5f), 0.5f, 1e-5f);
  EXPECT_NEAR(side[0] + other[0], 1.0f, 1e-5f);

  EXPECT_EQ(Params()->wordB, 0x55u);
  EXPECT_EQ(GetFloats<2>(game::kSharedConstantBlock + 64), (std::array<float, 2>{3.0f, 7.0f}));
  EXPECT_EQ(GetFloats<3>(game::kMeshShadeParams + offsetof(game::MeshShadeParams, vector)),
            (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(float(Shading()->scalar), 0.75f);
}

// --- Scene lights -------------------------------------------------------------

class SceneLightsTest : public ProjectorTest {
 protected:
  void SetUp() override {
    ProjectorTest::SetUp();
    Claim(game::kDrawSlotVectors, game::kDrawSlotTablesEnd - game::kDrawSlotVectors);
    auto shade = rex::GuestRef<game::ShadeRecord>(kSceneLightsShade);
    // The channels differ from each other, so a swapped or repeated channel shows up in the
    // registers. The second vector has length 1, as 0.36 + 0.64 = 1, and is expected back
    // unchanged as the light direction.
    const float a0[3] = {0.1f, 0.2f, 0.3f}, b0[3] = {0.0f, 0.6f, 0.8f};
    for (uint32_t c = 0; c < 3; ++c) {
      shade->slotA[0][c] = a0[c];
      shade->vectorC[c] = 1.0f;
      shade->slotB[0][c] = b0[c];
    }
    // The first word of the draw context leads to the shade record. This is the path that the end
    // of the next test cuts by clearing the current context.
    WriteBE<uint32_t>(kContext, kSceneLightsShade);
    auto set = rex::GuestRef<game::ImageSlotSet>(kSceneLightsSet);
    for (uint32_t i = 0; i < 3; ++i) {
      set->slots[i].textureA = 0x100 + i;
      set->slots[i].textureB = 0x200 + i;
    }
    PutFloats(kSceneLightsSet + 96, {1.0f, 2.0f, 3.0f, 1.0f});     // colour B
    PutFloats(kSceneLightsSet + 112, {0.5f, 0.25f, 2.0f, 1.0f});  // colour A
    PutFloats(kSceneLightsSet + 128, {0.0f, 1.0f});                 // hemisphere a, b
  }
  Vec4 Register(uint32_t reg, bool pixel) {
    auto device = rex::GuestRef<console::GraphicsDevice>(this->device());
    const auto& row = pixel ? device->PixelConstants[reg] : device->VertexConstants[reg];
    return {row[0], row[1], row[2], row[3]};
  }
  // Gives the registers a known value ahead of the call under test. Registers 1 and 2 must come
  // back as 0 and not 9, so the set-up has to write them even though the light set has nothing for
  // them.
  void FillRegisters(float value) {
    auto device = rex::GuestRef<console::GraphicsDevice>(this->device());
    for (uint32_t reg = 0; reg < 5; ++reg) {
      for (uint32_t c = 0; c < 4; ++c) device->PixelConstants[reg][c] = device->VertexConstants[reg][c] = value;
    }
  }
};

TEST_F(SceneLightsTest, TheLightSetAndShadeRecordLoadFiveRegistersBothShadersRead) {
  struct Case {
    std::array<float, 3> tint;
    Vec4 r0, r3;
  };
  // Register 0 is colour A x (slot A x tint), for green 0.25 x (0.2 x 2) = 0.1. Register 3 is
  // colour B x vector C x tint, for green 2 x 1 x 2 = 4. The brackets matter, because the
  // comparison is exact and another order of multiplication could round differently.
  const Case cases[] = {
      {{1.0f, 2.0f, 4.0f}, {0.5f * 0.1f, 0.25f * (0.2f * 2.0f), 2.0f * (0.3f * 4.0f), 0.0f}, {1.0f, 4.0f, 12.0f, 0.0f}},
      // A zero tint leaves only the light direction.
      {{0.0f, 0.0f, 0.0f}, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    FillRegisters(9.0f);
    PutFloats(kTint, {c.tint[0], c.tint[1], c.tint[2]});
    game::SetSceneLights(kSceneLightsSet, kTint, 3);
    for (bool pixel : {false, true}) {
      EXPECT_EQ(Register(0, pixel), c.r0) << pixel;
      EXPECT_EQ(Register(1, pixel), (Vec4{0, 0, 0, 0})) << "not set by the light set";
      EXPECT_EQ(Register(2, pixel), (Vec4{0, 0, 0, 0})) << "not set by the light set";
      EXPECT_EQ(Register(3, pixel), c.r3) << pixel;
      EXPECT_EQ(Register(4, pixel), (Vec4{0.0f, 0.6f, 0.8f, 0.0f})) << pixel;
    }
  }
  auto globals = rex::GuestRef<game::ShadingGlobals>(game::kShadingGlobals);
  EXPECT_EQ(float(globals->lightDirections[0][1]), 0.6f);
  EXPECT_EQ(float(globals->lightDirections[0][2]), 0.8f);
  // Hemisphere values 0 and 1 become -1 and +1.
  EXPECT_EQ(float(Shading()->factorA), -1.0f);
  EXPECT_EQ(float(Shading()->factorB), 1.0f);
  // A slot's two textures lie side by side in an 8-byte pair, texture A first and texture B 4
  // bytes on.
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ReadBE<uint32_t>(game::kDrawSlotTextures + 8 * i), 0x100 + i);
    EXPECT_EQ(ReadBE<uint32_t>(game::kDrawSlotTextures + 8 * i + 4), 0x200 + i);
  }
  EXPECT_EQ(Params()->slotFlags, 3);

  // Without a draw context the shade record's vectors count as zero.
  WriteBE<uint32_t>(game::kCurrentDrawContext, 0);
  PutFloats(kTint, {1.0f, 1.0f, 1.0f});
  // The tint is 1 in every channel this time, so the zeros come from the absent shade record.
  // Register 4 is zero too, although a zero tint left it alone above.
  game::SetSceneLights(kSceneLightsSet, kTint, 1);
  for (uint32_t reg : {0u, 3u, 4u}) EXPECT_EQ(Register(reg, false), (Vec4{0, 0, 0, 0})) << reg;
  EXPECT_EQ(Params()->slotFlags, 1);
}

TEST_F(SceneLightsTest, TheScenePassAndTheProjectorResetSetTheirDefaults) {
  PutFloats(game::kSkyConstants + offsetof(game::SkyConstants, defaultSceneColour), {0.5f, 0.75f, 1.0f, 0.25f});
  PutFloats(game::kSkyConstants + offsetof(game::SkyConstants, defaultProjectorColour), {0.25f, 0.5f, 1.0f, 0.5f});
  game::SetPartCulling(0);
  game::SetMeshParamFactors(1.0f, 0.0f);
  // Sets a scale of 0.5 so that the 1.0 read after the pass has begun must come from the pass. The
  // products expected there, 1 and -1, are the factors 1 and 0 mapped as 2 x value - 1, at the new
  // scale of 1.
  game::SetMeshParamScale(0.5f);
  game::BeginSceneModelPass();
  EXPECT_EQ(ReadBE<uint8_t>(game::kMeshDrawMode), 1);
  EXPECT_EQ(float(Shading()->scale), 1.0f);
  EXPECT_EQ(float(Shading()->product1), 1.0f);
  EXPECT_EQ(float(Shading()->product2), -1.0f);
  for (uint32_t c = 0; c < 4; ++c) EXPECT_EQ(PixelConstant(12, c), (Vec4{0.5f, 0.75f, 1.0f, 0.25f})[c]);

  // A nonzero word shows that the reset clears it. The fade then follows the same rule as the
  // tints of projector A: (1 - 0.25) x 0.5 = 0.375, (1 - 0.5) x 0.5 = 0.25 and (1 - 1) x 0.5 = 0.
  Params()->wordA = 0x99;
  game::SetDefaultProjectorState();
  EXPECT_EQ(Params()->wordA, 0u);
  EXPECT_EQ(GetFloats<4>(game::kMeshShadeParams + offsetof(game::MeshShadeParams, fade)),
            (Vec4{0.375f, 0.25f, 0.0f, 1.0f}));
}

}  // namespace
