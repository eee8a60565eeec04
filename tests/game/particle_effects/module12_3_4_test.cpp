// Modules 12, 3 and 4: the spinning particles of kind 13 (spawn count,
// spawn values, the step with its floor, decay and life table) and the wave
// table; module 3's particles (lifetimes, frame terms, drag, the free-slot
// search) and the quads its update builds; module 4's flipbooks (slots,
// cell walk, colour table) and the records its prepare writes; and a
// worker step end to end, from posted records to the double buffers.
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "effect_test.h"
#include "game/effect_modules/effect_draws.h"
#include "game/effect_modules/effect_module_entries.h"
#include "rex/memory/guest_heap.h"

namespace {

using game::Module12Particle;
using game::Module12ParticleSet;
using game::Module3Particle;
using game::Module3ParticlePool;
using game::Module4Particle;
using game::Module4ParticleSet;
namespace m12 = game::module12;
using Vec4 = std::array<float, 4>;

// Guest addresses of the three objects under test. SetUp claims each one at the size of its
// struct, so a new address here has to keep clear of its neighbours' ranges.
constexpr uint32_t kSet12 = 0x400D0000;
constexpr uint32_t kPool3 = 0x400D0100;
constexpr uint32_t kSet4 = 0x400D0200;
// Scratch memory for the vectors the calls read by address: the position at +0, the direction or
// velocity at +16 and, for module 3, a third vector at +32. One PutFloats of eight values
// therefore fills both the position and the direction.
constexpr uint32_t kModule1234Vectors = 0x400D0400;

// Fixture that gives each test three sets with fresh pools. The helpers find a particle by its
// slot number, which works because the slot search starts one past a cursor of 0: the first
// particle of a fresh set is in slot 1, the next in slot 2.
class GameSidesTest : public vk8test::EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    Claim(kSet12, sizeof(Module12ParticleSet));
    Claim(kPool3, sizeof(Module3ParticlePool));
    Claim(kSet4, sizeof(Module4ParticleSet));
    Claim(kModule1234Vectors, 256);
    // Construct or clear comes before init: it leaves a set with pool word 0 and cursor 0, and
    // init then gives it its pool. SetsWithoutAPoolStayEmpty uses the state between the two calls.
    game::ConstructModule12Set(kSet12);
    game::InitModule12Set(kSet12);
    game::ClearEffectPair(kPool3);
    game::InitModule3Particles(kPool3);
    game::ConstructModule4Set(kSet4);
    game::InitModule4Set(kSet4);
  }
  void TearDown() override {
    // The pools are released while the base fixture still stands, in the reverse of the order in
    // SetUp.
    game::ReleaseParticlePool(kSet12);
    game::ReleaseParticlePool(kPool3);
    game::ReleaseParticlePool(kSet4);
    EffectTest::TearDown();
  }
  // Reads the pool word on each call, so it follows a pool that has been replaced. A particle is
  // 96 bytes: P12(2) is the pool address plus 192.
  static rex::GuestRef<Module12Particle> P12(int i) {
    return rex::GuestRef<Module12Particle>(rex::GuestRef<Module12ParticleSet>(kSet12)->particles + 96 * uint32_t(i));
  }
  static rex::GuestRef<Module3Particle> P3(int i) {
    return rex::GuestRef<Module3Particle>(rex::GuestRef<Module3ParticlePool>(kPool3)->particles + 96 * uint32_t(i));
  }
  // Module 4's particles are 80 bytes apart, not 96 as in the other two pools.
  static rex::GuestRef<Module4Particle> P4(int i) {
    return rex::GuestRef<Module4Particle>(rex::GuestRef<Module4ParticleSet>(kSet4)->particles + 80 * uint32_t(i));
  }
  // Walks the whole pool instead of trusting the cursor, so a particle in an unexpected slot is
  // counted too.
  static int Live12() {
    int n = 0;
    for (int i = 0; i < game::kModule12ParticleCount; ++i) n += P12(i)->inUse != 0;
    return n;
  }
  // Converts the four big-endian lanes to host floats, so that one EXPECT_EQ compares a whole
  // vector exactly.
  static Vec4 Get(const rex::be<float> (&v)[4]) { return {v[0], v[1], v[2], v[3]}; }
  // The helper takes the rate first, while the game call takes the spread before the rate. A rate
  // of 0 asks for one particle, and the fixed last two arguments become baseSize (2.0) and
  // baseFirst (0.8).
  void Spawn12(float rate, float spread = 0.0f, int32_t life = 10, float fall_floor = -1.0f) {
    game::SpawnModule12Particles(kSet12, kModule1234Vectors, kModule1234Vectors + 16, spread, rate, fall_floor, life, 2.0f, 0.8f);
  }
  // The 7 ends up in the particle's reserved word, where tests use it to tell whether a slot was
  // written again.
  void Add3(int32_t lifetime, float alpha = 0.5f, float size = 2.0f, float stretch = 3.0f) {
    game::AddModule3Particle(kPool3, kModule1234Vectors, kModule1234Vectors + 16, kModule1234Vectors + 32, 7, alpha, size, stretch, lifetime);
  }
};

// --- Module 12 ----------------------------------------------------------------

TEST_F(GameSidesTest, Module12SpawnsOneMinusTheTruncatedCountAndStopsAtAFullPool) {
  // With a factor of 1 the rate itself is what gets truncated, so the table below can be read
  // directly.
  WriteBE<float>(m12::SpawnCountFactor, 1.0f);
  struct Case {
    float rate;
    int spawned;
  };
  // k = trunc(rate): n = 1 - k; NaN gives the most negative k, whose 1 - k
  // wraps in 32 bits to a negative n, and so does a k saturated at the top.
  const Case cases[] = {{0.0f, 1},     {-2.0f, 3}, {-2.9f, 3}, {1.0f, 0}, {5.0f, 0},
                        {std::nanf(""), 0}, {3e9f, 0}, {-3e9f, 0}};
  // Truncation goes toward zero: -2.9 gives k = -2 and n = 3, the same as -2.0. 3e9 saturates to k
  // = 2,147,483,647, so n is -2,147,483,646, and a negative n spawns nothing.
  for (const Case& c : cases) {
    game::ResetModule12Set(kSet12);
    Spawn12(c.rate);
    EXPECT_EQ(Live12(), c.spawned) << c.rate;
  }
  // 1,501 asked for: the pool takes 1,500 and the loop ends.
  game::ResetModule12Set(kSet12);
  // k is -1,500, so n = 1 + 1,500 = 1,501, one more than the pool holds.
  Spawn12(-1500.0f);
  EXPECT_EQ(Live12(), 1'500);
  // Slots are taken in the order 1, 2, up to 1,499 and then 0, so the 1,500th particle lands in
  // slot 0. The request that finds no room leaves the cursor there.
  EXPECT_EQ(rex::GuestRef<Module12ParticleSet>(kSet12)->cursor, 0) << "the last taken wraps to slot 0";
}

TEST_F(GameSidesTest, Module12SpawnValuesComeFromTheRecordAndBothGenerators) {
  PutFloats(kModule1234Vectors, {1, 2, 3, 1, 0.0f, 3.0f, 4.0f, 0.0f});  // position; direction of length 5
  // The cell and the spin draw from different generators, so each has its own seed here.
  WriteBE<uint32_t>(m12::CellSeed, 77);
  WriteBE<uint32_t>(game::EffectSeedAddress(), 99);
  // The expected spin is drawn first, which advances the shared generator. The seed is then put
  // back to 99 so that the spawn makes the very same draw; without that it would get the next one.
  const float spin = game::EffectRandomSpread() * rex::Load<float>(m12::SpinFactor);
  WriteBE<uint32_t>(game::EffectSeedAddress(), 99);
  // The direction has length 5 and the spread is 0.5, so each random term below is scaled by 2.5.
  Spawn12(0.0f, 0.5f, 42, -0.25f);
  auto p = P12(1);
  ASSERT_EQ(p->inUse, 1);
  // The set's own generator from 0: r_j = (s_j >> 8) x unit - 1, and the
  // velocity takes (r3, r2, r1, 1) x length x spread.
  const float unit = rex::Load<float>(m12::UnitScale);
  uint32_t s = 0;
  float r[3];
  // r[0] is the first draw, but the velocity uses the draws in reverse: x takes the third, z the
  // first. Changing the order of draws in the spawn would swap these lanes.
  for (float& v : r) {
    s = vk8test::NextEffectState(s);
    v = float((s >> 8) & 0xFFFFFF) * unit - 1.0f;
  }
  // The set's own state starts at 0 after init, and one spawn moves it by exactly three draws.
  EXPECT_EQ(rex::GuestRef<Module12ParticleSet>(kSet12)->randomState, s);
  EXPECT_EQ(Get(p->position), (Vec4{1, 2, 3, 1}));
  EXPECT_FLOAT_EQ(float(p->velocity[0]), 2.5f * r[2]);
  EXPECT_FLOAT_EQ(float(p->velocity[1]), 3.0f + 2.5f * r[1]);
  EXPECT_FLOAT_EQ(float(p->velocity[2]), 4.0f + 2.5f * r[0]);
  // The fourth lane uses the constant 1 in place of a draw: 0 + 1 x 5 x 0.5 = 2.5.
  EXPECT_FLOAT_EQ(float(p->velocity[3]), 2.5f);
  // The cell: bit 1 of two steps of the module-wide word.
  EXPECT_EQ(float(p->cellColumn), float((vk8test::NextEffectState(77) >> 1) & 1));
  // The column takes the first step of the word and the row the second, so the row is found by
  // stepping 77 twice.
  EXPECT_EQ(float(p->cellRow), float((vk8test::NextEffectState(vk8test::NextEffectState(77)) >> 1) & 1));
  EXPECT_EQ(ReadBE<uint32_t>(m12::CellSeed), vk8test::NextEffectState(vk8test::NextEffectState(77)));
  EXPECT_EQ(float(p->angleStep), spin) << "a draw of the shared generator";
  EXPECT_EQ(float(p->baseFirst), 0.8f);
  // baseFirst and baseSize keep the given values, while first and size are what the step derives
  // from them. Both derived values stay 0 until a prepare has run.
  EXPECT_EQ(float(p->first), 0.0f) << "c0 until the first step";
  EXPECT_EQ(float(p->size), 0.0f);
  EXPECT_EQ(float(p->baseSize), 2.0f);
  EXPECT_EQ(float(p->fallFloor), -0.25f);
  EXPECT_EQ(p->life, 42);
  EXPECT_EQ(p->age, 0);
  // A zero direction gives the direction itself, whatever the spread.
  PutFloats(kModule1234Vectors + 16, {0, 0, 0, 0});
  // The random terms are scaled by the direction's length, so a length of 0 removes them even with
  // a spread of 100. This second spawn lands in slot 2 because slot 1 is still taken.
  Spawn12(0.0f, 100.0f);
  EXPECT_EQ(Get(P12(2)->velocity), (Vec4{0, 0, 0, 0}));
}

TEST_F(GameSidesTest, Module12StepMovesFirstThenFallsDragsAndKeepsTheFloor) {
  PutFloats(kModule1234Vectors, {0, 10, 0, 1, 1.0f, -0.5f, 0.0f, 0.0f});
  // With a spread of 0 the velocity is exactly the direction, which the exact comparisons below
  // rely on.
  Spawn12(0.0f, 0.0f, 100, -0.3f);
  auto p = P12(1);
  // Replaces the random spin, so the angle after one step is a known 0.25.
  p->angleStep = 0.25f;
  const float gravity = rex::Load<float>(m12::GravityStep), drag = rex::Load<float>(m12::DragFactor);
  game::PrepareModule12Set(kSet12);
  EXPECT_EQ(float(p->position[0]), 1.0f);
  // 10 - 0.5 = 9.5. Had the fall and the floor been applied before the move, the result would be
  // 10 - 0.3 = 9.7.
  EXPECT_EQ(float(p->position[1]), 9.5f) << "moved by the velocity before this step's changes";
  EXPECT_EQ(float(p->velocity[0]), 1.0f * drag);
  EXPECT_EQ(float(p->velocity[1]), -0.3f) << "(-0.5 - g) x drag is below the floor";
  EXPECT_EQ(float(p->angle), 0.25f);
  auto table = rex::GuestRef<game::Module12LifeTable>(game::Module12LifeTableAddress());
  // The life table is indexed by age, and its values are multipliers: channel 0 scales baseFirst
  // (0.8) and channel 1 scales baseSize (2.0).
  EXPECT_EQ(float(p->first), table->entries[0][0] * 0.8f);
  EXPECT_EQ(float(p->size), table->entries[0][1] * 2.0f);
  EXPECT_EQ(p->age, 1);
  // Above the floor the fall is kept.
  p->velocity[1] = 0.1f;
  // The second step reads velocity 0.1, a value high enough that the result stays above the floor
  // of -0.3 and the plain formula shows.
  game::PrepareModule12Set(kSet12);
  EXPECT_EQ(float(p->velocity[1]), (0.1f - gravity) * drag);
  EXPECT_EQ(float(p->first), table->entries[1][0] * 0.8f) << "the entry of the age before the step";
}

TEST_F(GameSidesTest, Module12DecaysAfterItsLifeAndNoneSurvivesAge180) {
  PutFloats(kModule1234Vectors, {0, 0, 0, 1, 0, 0, 0, 0});
  // Halving is exact in binary, so 0.8f halved three times equals 0.1f bit for bit and the table
  // below can be compared with EXPECT_EQ.
  WriteBE<float>(m12::DecayFactor, 0.5f);
  // A particle is removed when its base is below this value, not when it is equal: the one at
  // exactly 0.1 lives one more step.
  WriteBE<float>(m12::RemovalThreshold, 0.1f);
  Spawn12(0.0f, 0.0f, 5);
  auto p = P12(1);
  // Ages 0 to 4 keep 0.8; then 0.4, 0.2, 0.1 and 0.05 (below 0.1: cleared).
  const float base[] = {0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.4f, 0.2f, 0.1f};
  // One pass is one step. The life is 5, so the first five steps (ages 0 to 4) leave the base
  // alone and the sixth is the first to decay it.
  for (float expected : base) {
    game::PrepareModule12Set(kSet12);
    ASSERT_EQ(p->inUse, 1);
    // The step has already advanced the age, so age - 1 is the age it worked with.
    EXPECT_EQ(float(p->baseFirst), expected) << "age " << p->age - 1;
  }
  game::PrepareModule12Set(kSet12);
  EXPECT_EQ(p->inUse, 0);
  // A life longer than the table: 180 steps, cleared by the 181st.
  WriteBE<float>(m12::DecayFactor, 1.0f);
  // A decay factor of 1 and a life of 10,000 rule out the other two ways to end, which leaves the
  // table's length as the limit.
  Spawn12(0.0f, 0.0f, 10'000);
  auto q = P12(2);
  // Steps 1 to 180 read the entries for ages 0 to 179. The next step finds age 180, which has no
  // entry, and clears the particle.
  for (int i = 0; i < 180; ++i) game::PrepareModule12Set(kSet12);
  EXPECT_EQ(q->inUse, 1);
  EXPECT_EQ(q->age, 180);
  game::PrepareModule12Set(kSet12);
  EXPECT_EQ(q->inUse, 0);
}

TEST_F(GameSidesTest, Module12LifeTableSamplesTheCurveAndClampsItsChannels) {
  // Channel 1 from 2 to -1 (clamped to 1, then to 0), channel 2 from -1 to
  // 3 (clamped below only), channel 3 stored as it is.
  PutFloats(m12::CurveKeyA, {2.0f, -1.0f, -5.0f, -1.0f, 3.0f, 7.0f});
  // Both key blocks get the same six values, so the two inner control points equal the end points:
  // channel 2 runs over -1, -1, 3, 3, as the end2 formula below spells out.
  PutFloats(m12::CurveKeyB, {2.0f, -1.0f, -5.0f, -1.0f, 3.0f, 7.0f});
  WriteBE<double>(m12::LowClamp, 0.0);
  WriteBE<double>(m12::HighClamp, 1.0);
  // The reset builds the life table again, so the keys and clamps have to be in memory before this
  // call.
  game::ResetModule12Set(kSet12);
  auto table = rex::GuestRef<game::Module12LifeTable>(game::Module12LifeTableAddress());
  EXPECT_EQ(float(table->entries[0][0]), 1.0f) << "2 is above c1";
  EXPECT_EQ(float(table->entries[0][1]), 0.0f) << "-1 is below 0";
  EXPECT_EQ(float(table->entries[0][2]), -5.0f);
  const float step = rex::Load<float>(m12::TableStep);
  float t = 0.0f;
  // t is built by 179 additions instead of one product, because the two round differently.
  for (int i = 0; i < 179; ++i) t = t + step;
  const float u = 1.0f - t;
  const float end2 = -1.0f * u * u * u + 3.0f * -1.0f * u * u * t + 3.0f * 3.0f * u * t * t + 3.0f * t * t * t;
  // Near the end this channel comes close to 3, well above the upper clamp of 1, which shows that
  // the clamp is not applied to it.
  EXPECT_NEAR(float(table->entries[179][1]), end2, 1e-5f);
  EXPECT_EQ(float(table->entries[179][0]), 0.0f) << "below 0 near the end";
}

TEST_F(GameSidesTest, TheWaveTableInterpolatesAndWrapsToSampleZero) {
  // With a rate factor of 1, x is the sample position itself, and the output is half the
  // interpolated sample.
  WriteBE<float>(m12::WaveRateFactor, 1.0f);
  WriteBE<float>(m12::WaveOutputScale, 0.5f);
  std::vector<uint8_t> samples(game::kEffectWaveSamples, 0);
  // Samples are signed bytes, so -10 is stored as its two's complement, 246.
  samples[0] = uint8_t(int8_t(-10));
  samples[1] = 20;
  samples[2] = 40;
  samples[16'383] = 10;
  WriteBytes(game::EffectWaveTableAddress(), samples.data(), samples.size());
  struct Case {
    float x, expected;
  };
  // At 1.25 the value is 20 + 0.25 x (40 - 20) = 25, halved to 12.5. At 16,383.5 it lies midway
  // between the last sample (10) and sample 0 (-10), so 0. At 16,385.5 the position wraps to 1.5:
  // 30 halved is 15. At -0.5 it is -10 - 0.5 x 30 = -25, halved to -12.5.
  const Case cases[] = {
      {1.0f, 10.0f},        {1.25f, 12.5f}, {16'383.5f, 0.0f}, {16'384.0f + 1.5f, 15.0f},
      {-0.5f, -12.5f},  // trunc(-0.5) = 0: samples 0 and 1 extrapolated to -0.5
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(game::SampleEffectWaveTable(c.x), c.expected) << c.x;
}

TEST_F(GameSidesTest, SetsWithoutAPoolStayEmpty) {
  // Operator new ends the process rather than fail; a set whose pool word
  // is 0 (as a failed allocation would leave it) spawns, steps and resets
  // nothing.
  auto& heap = rex::memory::GeneralHeap();
  // Separate objects from the fixture's, which already own pools. They are constructed below but
  // never given an init call, so their pool words stay 0.
  const uint32_t set12 = 0x400D1000, pool3 = 0x400D1100, set4 = 0x400D1200;
  Claim(set12, 12);
  Claim(pool3, 8);
  Claim(set4, 8);
  game::ConstructModule12Set(set12);
  game::ClearEffectPair(pool3);
  game::ConstructModule4Set(set4);
  game::ResetModule12Set(set12);
  game::ResetModule3Particles(pool3);
  game::ResetModule4Set(set4);
  // Counted after the resets, so the comparison below covers the spawns and steps, neither of
  // which may allocate a pool on demand.
  const auto live = heap.LiveBlocks();
  game::SpawnModule12Particles(set12, kModule1234Vectors, kModule1234Vectors + 16, 0, 0, 0, 5, 1, 1);
  game::PrepareModule12Set(set12);
  game::AddModule3Particle(pool3, kModule1234Vectors, kModule1234Vectors + 16, kModule1234Vectors, 0, 1, 1, 1, 5);
  game::StepModule3Particles(pool3);
  game::SpawnModule4Particle(set4, kModule1234Vectors, 1.0f, 0);
  game::PrepareModule4Set(set4);
  EXPECT_EQ(heap.LiveBlocks(), live);
  // In all three objects the word at +0 is the pool and the word at +4 is the cursor.
  EXPECT_EQ(ReadBE<int32_t>(set12 + 4), 0) << "no slot handed out";
  EXPECT_EQ(ReadBE<int32_t>(pool3 + 4), 0);
  EXPECT_EQ(ReadBE<int32_t>(set4 + 4), 0);
  EXPECT_EQ(ReadBE<uint32_t>(set12), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(pool3), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(set4), 0u);
}

// --- Module 3 -----------------------------------------------------------------

TEST_F(GameSidesTest, Module3ParticlesStepThroughTheirFramesAndEndWithTheirLifetime) {
  // Position (1, 2, 3) and velocity (0.5, 0, -1): one step gives (1.5, 2, 2).
  PutFloats(kModule1234Vectors, {1, 2, 3, 1, 0.5f, 0.0f, -1.0f, 0.0f});
  Add3(1);
  auto p = P3(1);
  ASSERT_EQ(p->inUse, 1);
  // The alpha of 0.5 given to the add call is not shown yet. Like the size and stretch, it takes
  // effect in the first step.
  EXPECT_EQ(float(p->colour[3]), 1.0f);
  EXPECT_EQ(float(p->size), 0.0f) << "size 0 until the first step";
  EXPECT_EQ(p->reserved, 7u);
  game::StepModule3Particles(kPool3);
  EXPECT_EQ(Get(p->position), (Vec4{1.5f, 2, 2, 1}));
  EXPECT_EQ(float(p->colour[3]), 0.5f);
  EXPECT_EQ(float(p->size), 2.0f);
  EXPECT_EQ(float(p->stretch), 3.0f);
  EXPECT_EQ(p->frameColumn, 0);
  EXPECT_EQ(p->frameRow, 1);
  // The first step raised the age to 1. This one compares the age with the lifetime of 1 before
  // anything else and clears the particle.
  game::StepModule3Particles(kPool3);
  EXPECT_EQ(p->inUse, 0) << "freed by the step that finds its age at its lifetime";
  EXPECT_EQ(float(p->size), 1.0f) << "back to the defaults";

  Add3(5);
  // The search goes on from the cursor, so the new particle takes slot 2 although slot 1 is free
  // again.
  auto q = P3(2);
  // With a lifetime of 5 the column moves by 4 a step; when it passes 12 it returns to 0 and the
  // row goes up by one.
  const int32_t columns[] = {0, 4, 8, 12, 0}, rows[] = {1, 1, 1, 1, 2};
  for (int age = 0; age < 5; ++age) {
    game::StepModule3Particles(kPool3);
    EXPECT_EQ(q->frameColumn, columns[age]) << age;
    EXPECT_EQ(q->frameRow, rows[age]) << age;
  }
  game::StepModule3Particles(kPool3);
  EXPECT_EQ(q->inUse, 0);
  // A lifetime above 128 is kept at 128; one of 0 is freed before it moves.
  Add3(500);
  EXPECT_EQ(P3(3)->lifetime, 128);
  Add3(0);
  // Age 0 already equals lifetime 0, so the particle is cleared without moving. Its x reads 0,
  // neither the 1 it was added with nor the 1.5 a move would give.
  game::StepModule3Particles(kPool3);
  EXPECT_EQ(P3(4)->inUse, 0);
  EXPECT_EQ(float(P3(4)->position[0]), 0.0f);
}

TEST_F(GameSidesTest, Module3VelocityShrinksByTheDragEachStep) {
  // One half keeps the powers exact in float, so EXPECT_EQ can be used.
  const float k = 0.5f;
  WriteBE<float>(game::module3::DragFactor, k);
  PutFloats(kModule1234Vectors, {0, 0, 0, 1, 8.0f, -4.0f, 2.0f, 1.0f});
  Add3(100);
  auto p = P3(1);
  float x = 0.0f, v = 8.0f;
  // The position takes the velocity from before the drag: x is 8, 12, 14 and 15 while the velocity
  // falls to 4, 2, 1 and 0.5.
  for (int n = 1; n <= 4; ++n) {
    game::StepModule3Particles(kPool3);
    x += v;
    v *= k;
    EXPECT_EQ(float(p->velocity[0]), 8.0f * std::pow(k, float(n)));
    EXPECT_EQ(float(p->velocity[1]), -4.0f * std::pow(k, float(n)));
    EXPECT_EQ(float(p->position[0]), x);
  }
}

TEST_F(GameSidesTest, Module3HandsOutSlotOneFirstAndAFullPoolChangesNothing) {
  PutFloats(kModule1234Vectors, {0, 0, 0, 1, 0, 0, 0, 0});
  Add3(10);
  EXPECT_EQ(P3(1)->inUse, 1);
  EXPECT_EQ(P3(0)->inUse, 0);
  // Starting at 1 makes the total, with the add above, exactly the pool's size. The last add is
  // the one that reaches slot 0.
  for (int i = 1; i < game::kModule3ParticleCount; ++i) Add3(10);
  EXPECT_EQ(P3(0)->inUse, 1) << "slot 0 after the search wrapped";
  auto pool = rex::GuestRef<Module3ParticlePool>(kPool3);
  EXPECT_EQ(pool->cursor, 0);
  // A marker: an add that reused this slot would overwrite it with 7.
  P3(5)->reserved = 0xABCD;
  Add3(10);
  EXPECT_EQ(pool->cursor, 0);
  EXPECT_EQ(P3(5)->reserved, 0xABCDu);
  // A reset frees them all, slot 1 first again.
  game::ResetModule3Particles(kPool3);
  Add3(10);
  EXPECT_EQ(pool->cursor, 1);
  // The frame table: record 8 x i + j holds (i x column step, j x cell size).
  auto table = rex::GuestRef<game::Module3FrameTable>(game::Module3FrameTableAddress());
  // Records run down a column first, so record 43 = 8 x 5 + 3 is column 5, row 3, and the last
  // one, 127, is column 15, row 7.
  const float cu = rex::Load<float>(game::module3::ColumnStep), cv = rex::Load<float>(game::module3::CellSize);
  EXPECT_EQ(float(table->records[8 * 5 + 3].u), 5.0f * cu);
  EXPECT_EQ(float(table->records[8 * 5 + 3].v), 3.0f * cv);
  EXPECT_EQ(float(table->records[127].u), 15.0f * cu);
  EXPECT_EQ(float(table->records[127].v), 7.0f * cv);
}

// --- Module 3's update ------------------------------------------------------

class Module3UpdateTest : public vk8test::EffectTest {
 protected:
  static constexpr uint32_t kObject = 0x400D2000;
  void SetUp() override {
    EffectTest::SetUp();
    Claim(kObject, sizeof(game::EffectModuleBuffers));
    game::FxModule3Reset(kObject);
    game::FxModule3Create(kObject, 0);
    // The update reads the render side's buffer and count, so without this swap Record and
    // SetCount would have nothing to write to.
    game::FxModule3SwapBuffers(kObject);  // the first buffer is now the render side's
  }
  void TearDown() override {
    game::FxModule3Release(kObject);
    EffectTest::TearDown();
  }
  static auto& State() { return game::EffectModules()->module3; }
  // Records are 64 bytes apart, the vertices below 36.
  static rex::GuestRef<game::Module3RenderRecord> Record(uint32_t i) {
    return rex::GuestRef<game::Module3RenderRecord>(State().renderBuffer + 64 * i);
  }
  // The count is not in the state itself: the state holds the address of the word, which changes
  // sides together with its buffer.
  static void SetCount(uint32_t n) { rex::Store<uint32_t>(State().renderCountRef, n); }
  static rex::GuestRef<game::EffectQuadVertex> Vertex(uint32_t i) {
    return rex::GuestRef<game::EffectQuadVertex>(State().vertexArray + 36 * i);
  }
};

TEST_F(Module3UpdateTest, EachRecordBecomesFourCornersOfItsQuad) {
  SetCount(0);
  // A stale count of 99 shows that an update with no records still writes 0.
  State().vertexCount = 99;
  game::FxModule3Update();
  EXPECT_EQ(State().vertexCount, 0u);

  namespace q = game::module3_quad;
  const float xl = rex::Load<float>(q::CornerXLow), yh = rex::Load<float>(q::CornerYHigh);
  const float au = rex::Load<float>(q::CornerU), bv = rex::Load<float>(q::CornerV);
  for (uint32_t i = 0; i < 2; ++i) {
    auto r = Record(i);
    // Record i holds 10i to 10i + 3, so a vertex that took its centre from the wrong record or
    // lane shows a different number.
    for (int k = 0; k < 4; ++k) r->position[k] = float(10 * i + k);
    r->colour[0] = 1.0f;
    r->colour[1] = 0.5f;
    r->colour[2] = 0.0f;
    r->colour[3] = 0.25f;
    r->size = 2.0f;
    r->stretch = 3.0f;
    r->frame.u = 0.5f;
    r->frame.v = 0.25f;
  }
  SetCount(2);
  game::FxModule3Update();
  ASSERT_EQ(State().vertexCount, 8u);
  struct Corner {
    float x, y, a, b;
  };
  // The size (2) scales the width, and size x stretch (6) the height. The lower edge lies at y =
  // 0, so the quad stands on its centre point instead of surrounding it. The lower corners take
  // the larger v.
  const Corner corners[4] = {{2 * xl, 0, 0.5f, 0.25f + bv},
                             {2 * xl, 6 * yh, 0.5f, 0.25f},
                             {2, 6 * yh, 0.5f + au, 0.25f},
                             {2, 0, 0.5f + au, 0.25f + bv}};
  // Four vertices in a row belong to one record: n / 4 is the record and n % 4 the corner.
  for (uint32_t n = 0; n < 8; ++n) {
    auto v = Vertex(n);
    const Corner& c = corners[n % 4];
    EXPECT_EQ(float(v->centre[0]), float(10 * (n / 4))) << n;
    EXPECT_EQ(float(v->centre[2]), float(10 * (n / 4) + 2)) << n;
    EXPECT_EQ(float(v->corner[0]), c.x) << n;
    EXPECT_EQ(float(v->corner[1]), c.y) << n;
    EXPECT_EQ(float(v->corner[2]), 0.0f) << n;
    EXPECT_EQ(float(v->u), c.a) << n;
    EXPECT_EQ(float(v->v), c.b) << n;
    // A = 0.25 x 255 = 63, R = 255, G = 127, B = 0.
    EXPECT_EQ(uint32_t(v->colour), 0x3FFF7F00u) << n;
  }
}

TEST_F(Module3UpdateTest, ColourBytesWrapAndCountsStopAtTheArray) {
  WriteBE<float>(game::module3_quad::ColourScale, 256.0f);
  auto r = Record(0);
  r->colour[0] = 1.0f;  // 256: its byte wraps to 0
  r->colour[1] = 255.0f / 256.0f;
  r->colour[2] = 0.5f;
  r->colour[3] = 1.0f;
  SetCount(1);
  // The channels give 256, 255, 128 and 256. Each is cut to its own byte and nothing carries over:
  // red's 256 does not show up as a 1 in alpha.
  game::FxModule3Update();
  EXPECT_EQ(uint32_t(Vertex(0)->colour), 0x0000FF80u);
  // A count past the array's 1,024 quads stops there.
  SetCount(4'000);
  // 1,024 quads of four corners are 4,096 vertices, where 4,000 records would need 16,000.
  game::FxModule3Update();
  EXPECT_EQ(State().vertexCount, 4'096u);
}

TEST_F(Module3UpdateTest, WithoutAVertexArrayNothingIsWrittenAndTheLockIsNotTaken) {
  // Kept so the pointer can be put back at the end, since TearDown's release works on the same
  // state.
  const uint32_t vertices = State().vertexArray;
  State().vertexArray = 0;
  State().vertexCount = 5;
  SetCount(1);
  // The lock held by another thread: an update that took it would wait.
  const uint32_t lock = game::ModuleLockAt(game::kModule3LockPosition);
  // held tells this thread that the lock is taken; release tells the holder to let it go.
  std::atomic<bool> held{false}, release{false};
  vk8test::GuestThread holder([&] {
    game::EnterLock(lock);
    held = true;
    vk8test::AwaitTrue([&] { return release.load(); });
    game::LeaveLock(lock);
    return 0u;
  });
  // Without this wait the update could run before the holder has the lock, and the test would
  // prove nothing.
  vk8test::AwaitTrue([&] { return held.load(); });
  // release is set after this call returns, so an update that waited for the lock would never
  // finish.
  game::FxModule3Update();
  // The planted count of 5 is still there: with no array the update returns without even clearing
  // it.
  EXPECT_EQ(State().vertexCount, 5u);
  release = true;
  holder.Join();
  State().vertexArray = vertices;
}

// --- Module 4 -----------------------------------------------------------------

TEST_F(GameSidesTest, Module4TakesTheSlotsAfterTheCursor) {
  PutFloats(kModule1234Vectors, {1, 2, 3, 1});
  for (int i = 0; i < 3; ++i) game::SpawnModule4Particle(kSet4, kModule1234Vectors, 0.5f, 1);
  auto set = rex::GuestRef<Module4ParticleSet>(kSet4);
  EXPECT_EQ(set->cursor, 3);
  // State 2 is a live particle and state 0 a free slot.
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(P4(i)->state, 2) << i;
  EXPECT_EQ(P4(0)->state, 0);
  EXPECT_EQ(Get(P4(1)->position), (Vec4{1, 2, 3, 1}));
  EXPECT_EQ(float(P4(1)->size), 0.5f);
  EXPECT_EQ(P4(1)->scheme, 1);
  // Cursor 255 with slots 0 and 1 live: slot 2.
  game::ResetModule4Set(kSet4);
  P4(0)->state = 2;
  P4(1)->state = 2;
  set->cursor = 255;
  // From cursor 255 the search wraps to slot 0, passes 0 and 1 and takes 2. Scheme 6 is 110 in
  // binary, and its low two bits give 2.
  game::SpawnModule4Particle(kSet4, kModule1234Vectors, 0.5f, 6);
  EXPECT_EQ(set->cursor, 2);
  EXPECT_EQ(P4(2)->scheme, 2) << "a scheme outside 0 to 3 keeps its low two bits";
  // A kind-2 request frees them all.
  game::ResetModule4Set(kSet4);
  EXPECT_EQ(set->cursor, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(P4(i)->state, 0);
}

TEST_F(GameSidesTest, Module4WalksItsCellsTwoFramesEachAndTakesItsSchemesColours) {
  PutFloats(kModule1234Vectors, {0, 0, 0, 1});
  game::SpawnModule4Particle(kSet4, kModule1234Vectors, 1.0f, 3);
  auto p = P4(1);
  auto tables = rex::GuestRef<game::Module4Tables>(game::Module4TablesAddress());
  // Scheme 3 at frame 5 is entry 3 x 128 + 5 = 389: marked to show it.
  tables->colours[389][0] = 0.123f;
  // The table entry was changed after the spawn, so seeing it at frame 5 shows that the colour is
  // read from the table while stepping, not copied at the spawn.
  const float step = rex::Load<float>(game::module4::CellStep);
  for (int f = 0; f < 128; ++f) {
    game::PrepareModule4Set(kSet4);
    ASSERT_EQ(p->state, 2) << f;
    // Two frames a cell and eight cells a row: frame 17 is cell 8, so column 0 of row 1, and frame
    // 127 is cell 63, column 7 of row 7.
    const int column = (f / 2) % 8, row = (f / 2) / 8;
    EXPECT_EQ(p->column, column) << f;
    EXPECT_EQ(p->row, row) << f;
    EXPECT_EQ(float(p->cell[0]), float(column) * step) << f;
    EXPECT_EQ(float(p->cell[1]), float(row) * step) << f;
    EXPECT_EQ(float(p->colour[1]), float(tables->colours[3 * 128 + f][1])) << f;
    if (f == 5) {
      EXPECT_EQ(float(p->colour[0]), 0.123f);
    }
    if (f == 17) {
      EXPECT_EQ(column, 0);
      EXPECT_EQ(row, 1);
    }
  }
  EXPECT_EQ(p->frame, 128);
  // Frame 128 is past the last cell, so this prepare frees the particle and shows no frame.
  game::PrepareModule4Set(kSet4);
  EXPECT_EQ(p->state, 0) << "freed at the 129th prepare";
  // The colour table: each scheme starts at its first point and ends at its
  // third, within c0 to c1.
  game::ResetModule4Set(kSet4);
  // Each scheme owns four curve points and 128 colours. The end of the curve is stored third, at
  // 4s + 2, so the last colour is compared with that point and not with 4s + 3.
  for (int s = 0; s < 4; ++s) {
    for (int lane = 0; lane < 4; ++lane) {
      EXPECT_FLOAT_EQ(float(tables->colours[s * 128][lane]), std::clamp(float(tables->curves[4 * s][lane]), 0.0f, 1.0f));
      EXPECT_NEAR(float(tables->colours[s * 128 + 127][lane]), std::clamp(float(tables->curves[4 * s + 2][lane]), 0.0f, 1.0f),
                  1e-5f);
    }
  }
}

TEST_F(GameSidesTest, Module4PrepareCopiesTheLiveParticlesInPoolOrder) {
  const uint32_t object = 0x400D3000;
  Claim(object, sizeof(game::EffectModuleBuffers));
  game::FxModule4Reset(object);
  game::FxModule4Create(object, kSet4);
  auto& s = game::EffectModules()->module4;
  const uint32_t buffer = s.gameBuffer;
  // Three records of 0xEE, one more than will be written, so that untouched bytes can be told
  // apart.
  std::vector<uint8_t> old(64 * 3, 0xEE);
  WriteBytes(buffer, old.data(), old.size());
  // Slots 3 and 7 leave gaps, so packed output shows that records follow one another whatever the
  // slot numbers are.
  for (int i : {3, 7}) {
    auto p = P4(i);
    p->state = 2;
    for (int lane = 0; lane < 4; ++lane) {
      p->position[lane] = float(i * 10 + lane);
      p->colour[lane] = float(i) + 0.5f;
      p->cell[lane] = float(i) * 0.01f;
    }
    p->size = float(i) * 2.0f;
  }
  P4(5)->state = 1;  // neither free nor live: skipped
  // The planted colours and cells arrive unchanged, so this call copies the particles and does not
  // step them.
  game::FxModule4Prepare(object, kSet4);
  EXPECT_EQ(rex::Load<uint32_t>(s.gameCountRef), 2u);
  for (uint32_t r = 0; r < 2; ++r) {
    const int i = r == 0 ? 3 : 7;
    auto record = rex::GuestRef<game::Module4RenderRecord>(buffer + 64 * r);
    EXPECT_EQ(float(record->position[1]), float(i * 10 + 1)) << r;
    EXPECT_EQ(float(record->colour[2]), float(i) + 0.5f) << r;
    EXPECT_EQ(float(record->size), float(i) * 2.0f) << r;
    EXPECT_EQ(float(record->cell[0]), float(i) * 0.01f) << r;
    // Bytes 36 to 47 of a record lie between the size and the cell, and the prepare leaves them as
    // they were.
    for (uint32_t b = 36; b < 48; ++b) EXPECT_EQ(ReadBE<uint8_t>(buffer + 64 * r + b), 0xEE) << r << ":" << b;
  }
  EXPECT_EQ(ReadBE<uint8_t>(buffer + 128), 0xEE) << "nothing past the second record";
  // The fixture does not know this object, so the test has to release it itself.
  game::FxModule4Release(object);
}

// --- A worker step end to end ---------------------------------------------------

TEST_F(GameSidesTest, PostedRecordsSpawnOnTheWorkerAndModule4sRecordsReachItsRenderSide) {
  const uint32_t system = 0x400D4000, block = 0x400D4100;
  Claim(system, sizeof(game::EffectSystem));
  Claim(block, sizeof(game::EffectGroupB));
  game::ResetEffectBuffers(system);
  game::CreateEffectSystem(system);
  game::InitEffectGroupB(game::InitEffectGroupBObject(block));
  // The worker's request buffer is looked up after CreateEffectSystem has run; posts and dispatch
  // below must use the same buffer.
  const uint32_t buffer = game::EffectWorker()->requestBufferA;
  PutFloats(kModule1234Vectors, {5, 6, 7, 1, 0, 1, 0, 0});
  game::PostEffectKind15(buffer, kModule1234Vectors, 0.75f, 2);
  // Rate 0 asks for one particle, and spread 0 keeps its velocity equal to the posted direction.
  game::PostEffectKind13(buffer, kModule1234Vectors, kModule1234Vectors + 16, 0.0f, 0.0f, -1.0f, 30, 1.0f, 1.0f);
  // The worker's step: swap the buffers, swap the halves, dispatch, prepare.
  game::SwapEffectGroupBBuffers(block);
  // Posted records sit in the half that is being written. The swap turns it into the half the
  // dispatch reads, so it must come after the posts and before the dispatch.
  game::SwapEffectRequestHalves(buffer);
  game::DispatchEffectBuffer(block, buffer);
  // Prepare follows the dispatch, so a particle spawned in this step is moved and recorded in the
  // same step.
  game::PrepareEffectGroupB(block);
  auto b = rex::GuestRef<game::EffectGroupB>(block);
  // The pool address plus 96 is slot 1, the first one handed out.
  auto p12 = rex::GuestRef<Module12Particle>(rex::GuestRef<Module12ParticleSet>(b->module12Set)->particles + 96);
  EXPECT_EQ(p12->inUse, 1);
  EXPECT_EQ(p12->age, 1) << "spawned and stepped in the same worker frame";
  EXPECT_EQ(float(p12->position[1]), 7.0f) << "moved by its velocity (0, 1, 0)";
  auto& s4 = game::EffectModules()->module4;
  ASSERT_EQ(rex::Load<uint32_t>(s4.gameCountRef), 1u);
  EXPECT_EQ(float(rex::GuestRef<game::Module4RenderRecord>(s4.gameBuffer)->size), 0.75f);
  // The next step's swap hands the record to the render side.
  game::SwapEffectGroupBBuffers(block);
  // The count moves across with its buffer: what was reached through gameCountRef is now behind
  // renderCountRef.
  ASSERT_EQ(rex::Load<uint32_t>(s4.renderCountRef), 1u);
  auto record = rex::GuestRef<game::Module4RenderRecord>(s4.renderBuffer);
  EXPECT_EQ(float(record->position[0]), 5.0f);
  auto tables = rex::GuestRef<game::Module4Tables>(game::Module4TablesAddress());
  // A particle's first prepare shows frame 0, so its colour is entry 2 x 128 + 0 = 256.
  EXPECT_EQ(float(record->colour[0]), float(tables->colours[2 * 128][0])) << "scheme 2, frame 0";
  // The group is released before the system that holds its worker and request buffers is
  // destroyed.
  game::ReleaseEffectGroupB(block);
  game::DestroyEffectSystem(system);
}

}  // namespace
