// The sky: scattering parameters and the sun, and the light records' two
// lookup textures filled texel by texel on the Direct3D stand-in.
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "console/d3d_resources.h"
#include "game/render_handlers/image_slots.h"
#include "game/render_handlers/scattering.h"
#include "game/render_handlers/sky_data.h"
#include "game/render_handlers/sky_textures.h"
#include "mesh_test.h"

namespace {

using game::ScatteringParams;
using game::SunColour;

// These addresses share the one range of 0x500 bytes that SetUp claims, so a block that grows must
// stay below the next address. The sky record, for one, ends at 0x41000360, short of kBlock.
constexpr uint32_t kSkyParams = 0x41000000;
constexpr uint32_t kTable = 0x41000100;
constexpr uint32_t kSkyRecord = 0x41000200;  // a sky parameter record, 352 bytes
constexpr uint32_t kBlock = 0x41000400;   // its second block
constexpr uint32_t kFloats = 0x41000410;  // a light record's four floats
constexpr uint32_t kData = 0x41000420;    // fill data
constexpr uint32_t kOut = 0x41000430;
constexpr uint32_t kCoordinate = 0x41000440;
constexpr uint32_t kLight = 0x41000480;   // a light record
constexpr uint32_t kProbe = 0x410004C0;   // a SunColour of the test's own

class SkyTest : public vk8test::MeshTest {
 protected:
  void SetUp() override {
    MeshTest::SetUp();
    Claim(kSkyParams, 0x500);
  }
  static rex::GuestRef<ScatteringParams> Params() { return rex::GuestRef<ScatteringParams>(kSkyParams); }
  // Follows the pointer held in the parameters, so MakeParams has to run first. Once that pointer
  // is cleared this refers to guest address 0.
  static rex::GuestRef<SunColour> Sun() { return rex::GuestRef<SunColour>(Params()->sunColour); }
  static std::array<float, 3> Colour() {
    auto s = Sun();
    return {s->colour[0], s->colour[1], s->colour[2]};
  }
  // A ScatteringParams made and published as the render side's.
  void MakeParams() {
    game::CreateScatteringParams(kSkyParams);
    // ApplyScatteringTable is given only the table and finds the parameters through this pointer,
    // so without it the table would be ignored.
    rex::GuestRef<game::DrawParamBlock>(game::kDrawParamBlock)->scatterParams = kSkyParams;
  }
};

TEST_F(SkyTest, NewParametersHoldEveryTermOfTheConstantsAndASunAtTheZenith) {
  MakeParams();
  auto p = Params();
  auto sky = game::Sky();
  EXPECT_EQ(float(p->p[0]), 0.0f);
  EXPECT_EQ(float(p->p[1]), float(sky->defaultPhase));
  EXPECT_EQ(float(p->p[2]), 1.0f);
  EXPECT_EQ(float(p->p[3]), float(sky->defaultDensity));
  EXPECT_EQ(float(p->p[4]), float(sky->defaultDensity));
  const float density = sky->defaultDensity;
  for (uint32_t k = 0; k < 3; ++k) {
    const float w = sky->inverseWavelength[k];
    // The Rayleigh terms t1 and t3 go with the fourth power of the inverse wavelength, the Mie
    // terms t2 and t4 with its square: a w of 2 would weigh 16 in the first pair and 4 in the
    // second. The comparisons are exact, so the order of the multiplications matters.
    const float s = w * w, q = s * s;
    EXPECT_EQ(float(p->t1[k]), float(sky->rayleighTotal) * q) << k;
    EXPECT_EQ(float(p->t2[k]), float(sky->mieTotal[k]) * s) << k;
    EXPECT_EQ(float(p->t3[k]), float(sky->rayleighAngular) * q) << k;
    EXPECT_EQ(float(p->t4[k]), float(sky->mieAngular) * s) << k;
    // p[3] scales s1 and s3, p[4] scales s2 and s4. Both start at the default density, so one
    // factor serves all four here.
    EXPECT_EQ(float(p->s1[k]), density * float(p->t1[k])) << k;
    EXPECT_EQ(float(p->s2[k]), density * float(p->t2[k])) << k;
    EXPECT_EQ(float(p->s3[k]), density * float(p->t3[k])) << k;
    EXPECT_EQ(float(p->s4[k]), density * float(p->t4[k])) << k;
  }
  ASSERT_NE(p->sunColour, 0u);
  EXPECT_EQ(float(Sun()->angle), 0.0f);
  EXPECT_EQ(float(Sun()->intensity), 1.0f);
  // Through the whole atmosphere overhead: less light, blue lost most.
  const auto colour = Colour();
  EXPECT_LT(colour[0], 1.0f);
  EXPECT_GT(colour[0], colour[1]);
  EXPECT_GT(colour[1], colour[2]);
  EXPECT_GT(colour[2], 0.5f);
}

TEST_F(SkyTest, ScatteringTablesSetTheFactorsAndTheSunsIntensity) {
  MakeParams();
  auto p = Params();
  // Twelve floats from t1 onward are kept, to show later that a table changes the scaled terms but
  // not the terms they are derived from.
  const auto t1 = GetFloats<12>(kSkyParams + offsetof(ScatteringParams, t1));
  const float angle = 0.5f;
  Sun()->angle = angle;
  // The first five floats go to p[0] to p[4], and the sixth is the sun's intensity. Unequal p[3]
  // and p[4] show which of them scales which terms.
  PutFloats(kTable, {0.25f, 0.5f, 2.0f, 0.0f, 3.0f, 1.0f});
  game::ApplyScatteringTable(kTable);
  // p begins at byte 4 of the parameters.
  EXPECT_EQ(GetFloats<5>(kSkyParams + 4), (std::array<float, 5>{0.25f, 0.5f, 2.0f, 0.0f, 3.0f}));
  for (uint32_t k = 0; k < 3; ++k) {
    // p3 = 0 zeroes the w^4 terms and leaves the unscaled ones.
    EXPECT_EQ(float(p->s1[k]), 0.0f);
    EXPECT_EQ(float(p->s3[k]), 0.0f);
    EXPECT_EQ(float(p->s2[k]), 3.0f * float(p->t2[k]));
    EXPECT_EQ(float(p->s4[k]), 3.0f * float(p->t4[k]));
  }
  EXPECT_EQ(GetFloats<12>(kSkyParams + offsetof(ScatteringParams, t1)), t1);
  EXPECT_EQ(float(Sun()->angle), angle) << "the sun keeps its angle";
  // Taken at intensity 1 and at the same angle as the second table, so the ratio of the two
  // colours is the intensity alone.
  const auto unit = Colour();

  // The colour scales with the intensity.
  PutFloats(kTable, {0.25f, 0.5f, 2.0f, 0.0f, 3.0f, 4.0f});
  game::ApplyScatteringTable(kTable);
  EXPECT_EQ(float(Sun()->intensity), 4.0f);
  for (uint32_t k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(Colour()[k], 4.0f * unit[k]) << k;
}

TEST_F(SkyTest, WithoutASunOnlyTheSunStepsAreSkipped) {
  MakeParams();
  // Freed before the pointer is cleared, because the parameters hold the address that has to be
  // freed.
  console::OperatorDelete(Params()->sunColour);
  Params()->sunColour = 0;
  // Guest address 0 is where a missing sun's fields would be written.
  Claim(0, sizeof(SunColour));
  // A pattern that no step here would write, so a single stray store into the missing sun shows up
  // below.
  for (uint32_t i = 0; i < sizeof(SunColour); i += 4) WriteBE<uint32_t>(i, 0xA5A5A5A5);
  PutFloats(kTable, {0.25f, 0.5f, 2.0f, 1.5f, 3.0f, 4.0f});
  game::ApplyScatteringTable(kTable);
  // This call takes the sun's address itself, so a zero here tests its own check and not the one
  // made while applying a table.
  game::SetSunDirection(0, 0.0f, 1.0f, 0.0f);
  EXPECT_EQ(GetFloats<5>(kSkyParams + 4), (std::array<float, 5>{0.25f, 0.5f, 2.0f, 1.5f, 3.0f}));
  EXPECT_EQ(float(Params()->s1[0]), 1.5f * float(Params()->t1[0]));
  for (uint32_t i = 0; i < sizeof(SunColour); i += 4) EXPECT_EQ(ReadBE<uint32_t>(i), 0xA5A5A5A5u) << i;

  // No parameters at all: the table is ignored.
  rex::GuestRef<game::DrawParamBlock>(game::kDrawParamBlock)->scatterParams = 0;
  PutFloats(kTable, {9.0f, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f});
  game::ApplyScatteringTable(kTable);
  // Still the first float of the earlier table, not the 9 of the ignored one.
  EXPECT_EQ(float(Params()->p[0]), 0.25f);
}

TEST_F(SkyTest, TheSunDirectionGivesItsAngleAndIsStoredNegated) {
  MakeParams();
  struct Case {
    float x, y, z, angle;
  };
  const float pi = std::numbers::pi_v<float>;
  // The angle comes from y against the horizontal length, so the vector need not have unit length:
  // (0, -2, 2) has y = -2 over a horizontal 2 and gives -pi / 4.
  for (const Case c : {Case{0.0f, 1.0f, 0.0f, pi / 2}, {3.0f, 0.0f, 4.0f, 0.0f}, {0.0f, -2.0f, 2.0f, -pi / 4},
                       {-1.0f, 1.0f, 0.0f, pi / 4}}) {
    game::SetSunDirection(Params()->sunColour, c.x, c.y, c.z);
    EXPECT_FLOAT_EQ(float(Sun()->angle), c.angle) << c.x << " " << c.y << " " << c.z;
    // The direction starts at byte 20, after the angle, the intensity and the three colour floats.
    EXPECT_EQ(GetFloats<3>(Params()->sunColour + 20), (std::array<float, 3>{-c.x, -c.y, -c.z}));
    // The colour is recomputed for the new angle.
    const float angle = Sun()->angle;
    // The probe gets the sun's angle and the intensity 1 that a new sun has. The same computation
    // on it must then give the same colour, bit for bit.
    PutFloats(kProbe, {angle, 1.0f});
    game::ComputeSunColour(kProbe, angle, game::kSunTurbidity);
    EXPECT_EQ(GetFloats<3>(kProbe + 8), Colour());
  }
}

TEST_F(SkyTest, TheSunReddensWithItsZenithAngleAndTheTurbidity) {
  auto colour = [&](float angle, int32_t turbidity) {
    // The intensity has to be in the block before the call, since it is not among the arguments.
    // The colour is read back from byte 8.
    PutFloats(kProbe, {angle, 2.0f});
    game::ComputeSunColour(kProbe, angle, turbidity);
    return GetFloats<3>(kProbe + 8);
  };
  const auto overhead = colour(0.0f, 2), low = colour(1.4f, 2), hazy = colour(0.0f, 6);
  // Dividing blue by red cancels the overall brightness, so these two lines compare hue alone.
  EXPECT_LT(low[2] / low[0], overhead[2] / overhead[0]);
  EXPECT_LT(hazy[2] / hazy[0], overhead[2] / overhead[0]);
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_GT(overhead[k], low[k]) << k;
    EXPECT_LT(overhead[k], 2.0f) << "at most the intensity";
  }
}

// --- Texel fills ------------------------------------------------------------

class SkyTexelTest : public SkyTest {
 protected:
  void SetUp() override {
    SkyTest::SetUp();
    // Five sub-samples at the texel's centre, a fifth each: a texel is its
    // centre's value. The unit disc is lit; outside it the height is 0.
    auto sky = game::Sky();
    for (auto& offset : sky->subSampleOffsets) offset[0] = offset[1] = 0.0f;
    sky->subSampleWeight = 0.2f;
    sky->discRadiusSquared = 1.0f;
    sky->outsideHeight = 0.0f;
    sky->edgeExponent = 5.0;
    // The fill data is three pointers in this order: the second block, the light record's four
    // floats and the sky parameter record. A fill receives its address as the last argument.
    WriteBE<uint32_t>(kData, kBlock);
    WriteBE<uint32_t>(kData + 4, kFloats);
    WriteBE<uint32_t>(kData + 8, kSkyRecord);
    PutFloats(kFloats, {1.0f, 1.0f, 1.0f, 1.0f});
  }
  // Band colours at height 0 and at full height (height factor 1).
  void Band(uint32_t base, uint32_t top, std::array<float, 3> low, std::array<float, 3> high) {
    // The fourth float is the height factor. With 0 here and 1 at the top, a texel at height 0
    // takes the low colour whole and one at height 1 the high colour, so the expected values need
    // no blend.
    PutFloats(kSkyRecord + base, {low[0], low[1], low[2], 0.0f});
    PutFloats(kSkyRecord + top, {high[0], high[1], high[2], 1.0f});
  }
  std::array<float, 4> Texel(void (*fill)(uint32_t, uint32_t, uint32_t, uint32_t), float u, float v) {
    PutFloats(kCoordinate, {u, v});
    // Preset to a value that is never expected, so a channel the fill leaves unwritten fails the
    // comparison.
    PutFloats(kOut, {-1.0f, -1.0f, -1.0f, -1.0f});
    fill(kOut, kCoordinate, 0, kData);
    return GetFloats<4>(kOut);
  }
  static void ExpectNear(const std::array<float, 4>& got, std::array<float, 3> want, const char* what) {
    for (uint32_t c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 1e-5f) << what << " channel " << c;
    EXPECT_EQ(got[3], 1.0f) << what;
  }
};

// Texture A at the disc's centre (height 1, no edge term) and in a corner
// outside the disc (height 0, full edge term), with the band lift of the
// second block.
TEST_F(SkyTexelTest, TextureAMixesItsBandsByHeightAndEdge) {
  PutFloats(kSkyRecord, {0.0f, 0.0f});  // E[4] = 0: the glow term is the edge term itself
  // A and B enter the mix by their square roots, so their values are mostly squares: 0.25 at the
  // top of A is the 0.5 of the centre case, and 0.04 at its bottom the 0.2 of the corner.
  Band(32, 176, {0.04f, 0.09f, 0.16f}, {0.25f, 0.16f, 0.09f});    // A
  Band(48, 192, {0.01f, 0.01f, 0.01f}, {0.09f, 0.04f, 0.01f});    // B
  Band(64, 208, {0.20f, 0.20f, 0.20f}, {0.10f, 0.10f, 0.10f});    // C
  Band(80, 224, {0.30f, 0.30f, 0.30f}, {0.15f, 0.15f, 0.15f});    // D
  PutFloats(kSkyRecord + 128, {0.2f, 0.3f, 0.4f, 0.0f});              // G0
  // In the corner each channel is scaled by the root of one minus its absorption: 1 - 0.19 = 0.81
  // gives 0.9, and the other two give 0.8 and 0.7.
  PutFloats(kSkyRecord + 144, {0.19f, 0.36f, 0.51f, 0.0f});           // edge absorption
  // Here z is the height. At height 0 the same term is 1, so the factor 1 - e2 that carries B
  // falls to 0, as the corner case expects.
  const float e2 = 1.0f / 32.0f;  // (1 - z/2)^5 at z = 1
  const float centre_shade = std::sqrt(0.75f);
  struct Case {
    const char* what;
    float u, v;
    std::array<float, 3> lift, want;
  };
  const Case cases[] = {
      {"centre", 0.5f, 0.5f, {0.0f, 0.0f, 0.0f},
       {(0.5f + (1 - e2) * 0.3f) * centre_shade + 2 * 0.2f * 0.1f,
        (0.4f + (1 - e2) * 0.2f) * centre_shade + 2 * 0.3f * 0.1f,
        (0.3f + (1 - e2) * 0.1f) * centre_shade + 2 * 0.4f * 0.1f}},
      // A lift k > 0 raises A to k + (1 - k) A, k <= 0 scales it by k + 1.
      {"centre lifted", 0.5f, 0.5f, {0.36f, -0.75f, 0.0f},
       {(std::sqrt(0.36f + 0.64f * 0.25f) + (1 - e2) * 0.3f) * centre_shade + 2 * 0.2f * 0.1f,
        (std::sqrt(0.25f * 0.16f) + (1 - e2) * 0.2f) * centre_shade + 2 * 0.3f * 0.1f,
        (0.3f + (1 - e2) * 0.1f) * centre_shade + 2 * 0.4f * 0.1f}},
      // Outside the disc: height 0, edge term 1, glow 1, no B.
      {"corner", 0.5f / 32, 0.5f / 32, {0.0f, 0.0f, 0.0f},
       {0.9f * (0.2f * std::sqrt(0.5f) + 2 * 0.2f), 0.8f * (0.3f * std::sqrt(0.5f) + 2 * 0.2f),
        0.7f * (0.4f * std::sqrt(0.5f) + 2 * 0.2f)}},
  };
  for (const Case& c : cases) {
    // The lift acts before the square root. In the second channel -0.75 leaves a quarter of 0.16,
    // and the root of 0.04 is 0.2 instead of 0.4.
    PutFloats(kBlock, {c.lift[0], c.lift[1], c.lift[2], 0.0f});
    ExpectNear(Texel(&game::FillSkyTexelA, c.u, c.v), c.want, c.what);
  }
}

TEST_F(SkyTexelTest, TextureBSpreadsTwoLobesByDirectionOverTheRecordFloats) {
  PutFloats(kSkyRecord, {0.0f, 0.0f, 0.0f, 0.0f});
  Band(16, 160, {0.5f, 0.5f, 0.5f}, {0.8f, 0.6f, 0.4f});     // S
  Band(64, 208, {0.3f, 0.2f, 0.1f}, {0.1f, 0.2f, 0.3f});     // T
  Band(80, 224, {0.1f, 0.0f, 0.0f}, {0.2f, 0.1f, 0.0f});     // W
  Band(96, 240, {4.0f, 4.0f, 4.0f}, {4.0f, 4.0f, 4.0f});     // U
  Band(112, 256, {2.0f, 2.0f, 2.0f}, {2.0f, 2.0f, 2.0f});    // K
  // Centre: both lobes are 1; D = 1 - T0 - W0 for every channel.
  PutFloats(kFloats, {1.0f, 2.0f, 4.0f, 1.0f});
  ExpectNear(Texel(&game::FillSkyTexelB, 0.5f, 0.5f), {0.8f * 1.0f, 0.6f * 1.0f / 2, 0.4f * 1.0f / 4}, "centre");
  // Outside the disc (height 0) the lobes vanish.
  PutFloats(kFloats, {1.0f, 1.0f, 1.0f, 1.0f});
  // Only D is left, 1 - 0.3 - 0.1 = 0.6 from the bottom bands, so the three channels are equal
  // although T and W differ between them.
  ExpectNear(Texel(&game::FillSkyTexelB, 0.5f / 32, 0.5f / 32), {0.5f * 0.6f, 0.5f * 0.6f, 0.5f * 0.6f}, "corner");

  // A spread exponent makes the lobe narrower across x than along y.
  const float d = 0.25f;
  // Both samples lie 0.25 from the centre, one to the side and one along v, so any difference
  // between them comes from the spread exponents.
  const auto across = Texel(&game::FillSkyTexelB, 0.5f + d, 0.5f);
  const auto along = Texel(&game::FillSkyTexelB, 0.5f, 0.5f - d);
  EXPECT_FLOAT_EQ(across[1], along[1]) << "no spread exponent: round";
  WriteBE<float>(kSkyRecord + 8, 1.0f);
  EXPECT_LT(Texel(&game::FillSkyTexelB, 0.5f + d, 0.5f)[1], Texel(&game::FillSkyTexelB, 0.5f, 0.5f - d)[1]);
  // Put back to 0 first, so that only the exponent at byte 12 acts. Its negative value turns the
  // comparison round.
  WriteBE<float>(kSkyRecord + 8, 0.0f);
  WriteBE<float>(kSkyRecord + 12, -1.0f);
  EXPECT_GT(Texel(&game::FillSkyTexelB, 0.5f + d, 0.5f)[1], Texel(&game::FillSkyTexelB, 0.5f, 0.5f - d)[1]);
}

TEST_F(SkyTexelTest, FillingALightRecordWritesBothTexturesFromTheirOwnCallbacks) {
  const uint32_t record = game::kDefaultSkyRecord, block = game::kDefaultSkyBlock;
  game::ConstructLightRecord(kLight);
  auto light = rex::GuestRef<game::LightRecord>(kLight);
  // Zeroed so that the ones expected below can only come from FillLightRecord.
  PutFloats(kLight + 8, {0.0f, 0.0f, 0.0f, 0.0f});
  game::FillLightRecord(kLight, record, block);
  EXPECT_EQ(GetFloats<4>(kLight + 8), (std::array<float, 4>{1, 1, 1, 1}));
  EXPECT_EQ(float(light->slotFloat0), ReadBE<float>(record + 272));
  EXPECT_EQ(float(light->slotFloat1), ReadBE<float>(record + 276));

  // The same three pointers, now aimed at the light's own floats and the default record, so
  // calling a fill directly repeats what the texture was filled with. The sky constants must still
  // be those of SetUp.
  WriteBE<uint32_t>(kData, block);
  WriteBE<uint32_t>(kData + 4, kLight + 8);
  WriteBE<uint32_t>(kData + 8, record);
  // Room for the lock result, pitch first and then the address of the bits, clear of the output
  // and the coordinate that Texel overwrites.
  const uint32_t locked = kOut + 0x20;
  for (auto [texture, fill] : {std::pair{uint32_t(light->textureA), &game::FillSkyTexelA},
                               std::pair{uint32_t(light->textureB), &game::FillSkyTexelB}}) {
    ASSERT_EQ(console::LockTextureRect(texture, 0, locked, 0, 0), console::kD3DOk);
    const uint32_t pitch = ReadBE<uint32_t>(locked), bits = ReadBE<uint32_t>(locked + 4);
    // The coordinates are mostly unequal, so a fill that swapped x and y would be noticed.
    for (auto [x, y] : {std::pair{16u, 16u}, {3u, 20u}, {0u, 0u}, {31u, 8u}}) {
      const auto want = Texel(fill, (float(x) + 0.5f) / 32, (float(y) + 0.5f) / 32);
      const uint32_t texel = ReadBE<uint32_t>(bits + y * pitch + 4 * x);
      EXPECT_EQ(texel >> 24, 255u);
      for (uint32_t c = 0; c < 3; ++c) {
        // Channels run from bit 16 down to bit 0 in steps of 8. Rounding to the nearest of 255
        // steps is off by at most half a step, hence the tolerance.
        EXPECT_NEAR(double((texel >> (16 - 8 * c)) & 0xFF), std::clamp(want[c], 0.0f, 1.0f) * 255.0, 0.5001)
            << x << "," << y << " channel " << c;
      }
    }
  }
  // Both addresses are taken before the release, so the check does not rely on what the record
  // holds afterwards.
  const uint32_t a = light->textureA, b = light->textureB;
  game::ReleaseImageSlot(kLight);
  EXPECT_FALSE(Live(a));
  EXPECT_FALSE(Live(b));
}

TEST_F(SkyTexelTest, ARecordWithoutTexturesIsFilledWithoutTouchingTheDevice) {
  Claim(kLight, sizeof(game::LightRecord));
  // The textures are the first two words, here zero. The fives must be replaced by ones and the
  // last two floats by the record's own, textures or not.
  PutFloats(kLight, {0.0f, 0.0f, 5.0f, 5.0f, 5.0f, 5.0f, 0.0f, 0.0f});
  WriteBE<uint32_t>(kLight, 0);
  WriteBE<uint32_t>(kLight + 4, 0);
  vk8test::LogCapture log;
  game::FillLightRecord(kLight, game::kDefaultSkyRecord, game::kDefaultSkyBlock);
  EXPECT_EQ(GetFloats<4>(kLight + 8), (std::array<float, 4>{1, 1, 1, 1}));
  EXPECT_EQ(float(rex::GuestRef<game::LightRecord>(kLight)->slotFloat0), 0.5f);
  EXPECT_FALSE(log.Contains("FillTexture"));
}

}  // namespace
