// Module 11's prepare: particles of a game-side set written by the tests
// become twelve prism vertices each in the game half of the double buffer.
// The cross-section corners are given distinct values (A = 1, B = 2, C = 3)
// so that each vertex's offset names its corner, and the particles' start
// and end points name the particle.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "effect_test.h"
#include "game/effect_modules/effect_module_state.h"
#include "game/effect_modules/module11_prisms.h"

namespace {

using rex::GuestRef;

constexpr uint32_t kModule11PrismsObject = 0x40010000, kModule11PrismsSet = 0x40010100, kParticles = 0x40020000;
constexpr uint32_t kBuffers[2] = {0x40100000, 0x40200000};
constexpr uint32_t kGuard = 64;  // bytes past each buffer that must stay as they are
constexpr uint32_t kModule11PrismsFiller = 0xA5A5A5A5;
constexpr float kHalfTurn = 3.14159265f;
constexpr uint32_t kAlphaOne = 0x01000000;  // the default colour at scale 1

struct Point {
  float x, y, z;
};

class PrismPrepareTest : public vk8test::EffectTestOn<vk8test::GuestMemoryTest> {
 protected:
  void SetUp() override {
    EffectTestOn::SetUp();
    Claim(game::prism::kBase, game::prism::kEnd - game::prism::kBase);
    game::WriteModule11PrismImageData();
    PutFloats(game::prism::CornerA, {1.0f, 2.0f, 3.0f, 1.0f});  // A, B, C, colour scale
    auto object = Record<game::EffectModuleBuffers>(kModule11PrismsObject);
    for (int h = 0; h < 2; ++h) {
      object->buffer[h] = kBuffers[h];
      object->count[h] = 77;
      Claim(kBuffers[h], game::kModule11BufferBytes + kGuard);
      for (uint32_t i = 0; i < game::kModule11BufferBytes + kGuard; i += 4) WriteBE<uint32_t>(kBuffers[h] + i, kModule11PrismsFiller);
    }
    object->index = 0;
    Record<game::Module11ParticleSet>(kModule11PrismsSet)->particles = kParticles;
    Claim(kParticles, 256 * sizeof(game::Fx11SimParticle));
  }
  static GuestRef<game::EffectModuleBuffers> Object() { return GuestRef<game::EffectModuleBuffers>(kModule11PrismsObject); }
  static GuestRef<game::Fx11SimParticle> P(int i) {
    return GuestRef<game::Fx11SimParticle>(kParticles + 160 * uint32_t(i));
  }
  // Particle i active from (i, 10, 20) to (i, 30, 40), colour components
  // given, angles 0 unless set after.
  static void Active(int i, float r = 0.25f, float g = 0.5f, float b = 0.75f, float a = 1.0f) {
    auto p = P(i);
    const Point start{float(i), 10, 20}, end{float(i), 30, 40};
    p->position[0] = start.x, p->position[1] = start.y, p->position[2] = start.z;
    p->previousPosition[0] = end.x, p->previousPosition[1] = end.y, p->previousPosition[2] = end.z;
    p->colour[0] = r, p->colour[1] = g, p->colour[2] = b, p->colour[3] = a;
    p->inUse = 1;
  }
  static GuestRef<game::PrismVertex> V(uint32_t buffer, uint32_t k) {
    return GuestRef<game::PrismVertex>(buffer + 36 * k);
  }
  static void Prepare() { game::FxModule11Prepare(kModule11PrismsObject, kModule11PrismsSet); }
};

// The corners O1, O2, O3 of the cross-section (0, 0, 0), (A, B, 0), (C, B, 0)
// with angles 0; and the (anchor, corner) order of one prism: start cap,
// three sides, end cap, its first and last vertices doubled.
const Point kCorners[3] = {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}};
struct Expected {
  bool end;
  int corner;
};
const Expected kOrder[12] = {{false, 0}, {false, 0}, {false, 1}, {false, 2}, {true, 2}, {false, 0},
                             {true, 0},  {false, 1}, {true, 1},  {true, 2},  {true, 0}, {true, 0}};

void ExpectPrism(uint32_t buffer, uint32_t first, int particle, uint32_t colour, const Point (&corners)[3]) {
  const Point start{float(particle), 10, 20}, end{float(particle), 30, 40};
  for (uint32_t k = 0; k < 12; ++k) {
    SCOPED_TRACE("particle " + std::to_string(particle) + ", vertex " + std::to_string(k));
    auto v = rex::GuestRef<game::PrismVertex>(buffer + 36 * (first + k));
    const Point& a = kOrder[k].end ? end : start;
    EXPECT_EQ(float(v->anchor[0]), a.x);
    EXPECT_EQ(float(v->anchor[1]), a.y);
    EXPECT_EQ(float(v->anchor[2]), a.z);
    EXPECT_EQ(uint32_t(v->colour), colour);
    const Point& o = corners[kOrder[k].corner];
    EXPECT_NEAR(float(v->offset[0]), o.x, 1e-5f);
    EXPECT_NEAR(float(v->offset[1]), o.y, 1e-5f);
    EXPECT_NEAR(float(v->offset[2]), o.z, 1e-5f);
    for (int b = 0; b < 8; ++b) EXPECT_EQ(v->unwritten[b], 0xA5) << "byte " << 16 + b << " left as it was";
  }
}

// Nothing active: the game half's count becomes 0, its buffer and the
// other half stay as they were.
TEST_F(PrismPrepareTest, NoActiveParticleLeavesCountZeroAndWritesNothing) {
  for (uint32_t index : {0u, 1u}) {
    SCOPED_TRACE(index);
    Object()->index = index;
    Object()->count[0] = Object()->count[1] = 77;
    Prepare();
    EXPECT_EQ(int32_t(Object()->count[index]), 0);
    EXPECT_EQ(int32_t(Object()->count[1 - index]), 77);
    EXPECT_EQ(ReadBE<uint32_t>(kBuffers[index]), kModule11PrismsFiller);
  }
}

// One active particle (the pool's sixth), angles 0: twelve vertices in the
// strip order, the corners as given, one colour word. Write index 1 writes
// the second buffer and count.
TEST_F(PrismPrepareTest, OneActiveParticleGivesTwelveVerticesInStripOrder) {
  Active(5);
  Object()->index = 1;
  Prepare();
  EXPECT_EQ(int32_t(Object()->count[1]), 12);
  EXPECT_EQ(int32_t(Object()->count[0]), 77);
  // Scale 1: 0.25, 0.5 and 0.75 truncate to 0, alpha 1 stays 1; scale 255
  // below.
  ExpectPrism(kBuffers[1], 0, 5, kAlphaOne, kCorners);
  EXPECT_EQ(ReadBE<uint32_t>(kBuffers[1] + 12 * 36), kModule11PrismsFiller) << "nothing after the prism";
  EXPECT_EQ(ReadBE<uint32_t>(kBuffers[0]), kModule11PrismsFiller);
  WriteBE<float>(game::prism::ColourScale, 255.0f);
  Prepare();
  // 0.25, 0.5, 0.75, 1 x 255 = 63.75, 127.5, 191.25, 255: A FF, R 3F, G 7F, B BF.
  ExpectPrism(kBuffers[1], 0, 5, 0xFF3F7FBF, kCorners);
}

// The corners turned by the particle's two angles: M = Rz(first, +36) x
// Ry(second, +32), points as rows (p M). A quarter turn about z takes
// (x, y, z) to (-y, x, z), about y to (z, y, -x). Both: (A, B, 0) ->
// (-B, A, 0) -> (0, A, B). The other order, or the angles exchanged, would
// give (-B, 0, -A) or a single turn.
TEST_F(PrismPrepareTest, TheCornersAreTurnedAboutZThenY) {
  struct Case {
    const char* name;
    float first, second;
    Point corners[3];
  };
  const float q = kHalfTurn / 2;
  const Case cases[] = {
      {"first angle only (about z)", q, 0, {{0, 0, 0}, {-2, 1, 0}, {-2, 3, 0}}},
      {"second angle only (about y)", 0, q, {{0, 0, 0}, {0, 2, -1}, {0, 2, -3}}},
      {"both", q, q, {{0, 0, 0}, {0, 1, 2}, {0, 3, 2}}},
      {"half turn about z", kHalfTurn, 0, {{0, 0, 0}, {-1, -2, 0}, {-3, -2, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Active(0);
    P(0)->secondAngle = c.first;
    P(0)->heading = c.second;
    Prepare();
    ASSERT_EQ(int32_t(Object()->count[0]), 12);
    ExpectPrism(kBuffers[0], 0, 0, kAlphaOne, c.corners);
  }
}

// Active particles among inactive ones keep pool order; all 256 fill the
// buffer to its last byte and write nothing past it.
TEST_F(PrismPrepareTest, ActiveParticlesFollowPoolOrderAndAllFillTheBuffer) {
  for (int i : {3, 100, 255}) Active(i);
  Prepare();
  ASSERT_EQ(int32_t(Object()->count[0]), 36);
  ExpectPrism(kBuffers[0], 0, 3, kAlphaOne, kCorners);
  ExpectPrism(kBuffers[0], 12, 100, kAlphaOne, kCorners);
  ExpectPrism(kBuffers[0], 24, 255, kAlphaOne, kCorners);

  for (int i = 0; i < 256; ++i) Active(i);
  Prepare();
  ASSERT_EQ(int32_t(Object()->count[0]), 3072);
  ExpectPrism(kBuffers[0], 3060, 255, kAlphaOne, kCorners);
  for (uint32_t i = 0; i < kGuard; i += 4) {
    EXPECT_EQ(ReadBE<uint32_t>(kBuffers[0] + game::kModule11BufferBytes + i), kModule11PrismsFiller) << "past the buffer, +" << i;
  }
  // The last bytes were the filler before: the last vertex's offset z
  // (0.0f) replaced it.
  EXPECT_EQ(ReadBE<uint32_t>(kBuffers[0] + game::kModule11BufferBytes - 4), 0u);
}

// Each channel x the scale is truncated toward zero and keeps its low eight
// bits: 306.4 -> 306 -> 50, -1.5 -> -1 -> 255, 255.9 -> 255, 256 -> 0.
TEST_F(PrismPrepareTest, ColourChannelsKeepTheLowBitsOfTheirTruncatedValue) {
  struct Case {
    float r, g, b, a;
    uint32_t colour;
  };
  const Case cases[] = {
      {306.4f, 0, 0, 0, 0x00320000},
      {0, -1.5f, 0, 0, 0x0000FF00},
      {0, 0, 255.9f, 256.0f, 0x000000FF},
      {1.0f, 2.0f, 3.0f, 128.0f, 0x80010203},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    Active(7, c.r, c.g, c.b, c.a);
    Prepare();
    for (uint32_t k = 0; k < 12; ++k) EXPECT_EQ(uint32_t(V(kBuffers[0], k)->colour), c.colour) << k;
  }
}

}  // namespace
