// Modules 10 and 11: the puffs of kind 7 (spawn, life table, atlas walk,
// ageing) and the anchored particles of kinds 3 and 4 (spawn, anchors, the
// step with its fade, colour table and bounce), and the arc cosine.
#include <array>
#include <cmath>
#include <vector>

#include "effect_test.h"
#include "game/particle_effects/module10_puffs.h"
#include "game/particle_effects/module11_anchored.h"

namespace {

using game::Module10Particle;
using game::Module10ParticleSet;
using game::Module11Particle;
using game::Module11ParticleSet;
using Vec4 = std::array<float, 4>;

// Checks the two particle modules one frame at a time: a test lays its inputs in guest memory,
// calls spawn, prepare or reset directly and reads the particle slots back. Both fixtures pass
// their inputs through one shared vector block, so each spawn helper's values stay there until the
// next write. Module 11's fixture builds on module 10's and adds its own set and tuning values.
// Many expected values are computed from the tuning constants in guest memory, while tests that
// need round numbers overwrite those constants first.
constexpr uint32_t kSet10 = 0x400C0000;
constexpr uint32_t kSet11 = 0x400C0100;  // 544 bytes
// The 544 bytes of the set before it end at 0x400C0320, clear of this block. Its 16-byte rows hold
// position, velocity and then colour or plane; the row at +64 is for anchor positions.
constexpr uint32_t kModule1011Vectors = 0x400C0400;

class PuffTest : public vk8test::EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    Claim(kSet10, sizeof(Module10ParticleSet));
    Claim(kSet11, sizeof(Module11ParticleSet));
    Claim(kModule1011Vectors, 128);
    Claim(game::Module10SeedAddress(), 4);
    Claim(game::Module10LifeTableAddress(), sizeof(game::Module10LifeTable));
    Claim(game::Module10CellTableAddress(), sizeof(game::Module10CellTable));
    Claim(game::Module11ColourTableAddress(), sizeof(game::Module11ColourTable));
    // These two words must hold 0 and 1 before anything is spawned: a cleared vector takes its w
    // from the second, as the velocity check in the first test shows.
    WriteBE<float>(game::kEffectC0, 0.0f);
    WriteBE<float>(game::kEffectC1, 1.0f);
    game::ConstructModule10Set(kSet10);
    game::InitModule10Set(kSet10);
  }
  void TearDown() override {
    game::ReleaseModule10Set(kSet10);
    EffectTest::TearDown();
  }
  static rex::GuestRef<Module10Particle> Puff(int i) {
    // Puffs lie 80 bytes apart. The first spawn fills slot 1, not 0, because the cursor moves on
    // before the slot is taken.
    return rex::GuestRef<Module10Particle>(rex::GuestRef<Module10ParticleSet>(kSet10)->puffs + 80 * uint32_t(i));
  }
  static Vec4 Get(const rex::be<float> (&v)[4]) { return {v[0], v[1], v[2], v[3]}; }
  // The fixed 0.5 is the opacity that scales the life table's alpha, and 2.0 the base size that
  // scales its size factor.
  void Emit(float speed_spread = 0.0f) {
    game::SpawnModule10Particle(kSet10, kModule1011Vectors, kModule1011Vectors + 16, kModule1011Vectors + 32, speed_spread, 0.5f, 2.0f);
  }
};

TEST_F(PuffTest, APuffTakesTheSlotAfterTheCursorWithItsDrawsAndItsOwnSeed) {
  PutFloats(kModule1011Vectors, {1, 2, 3, 1, 0.5f, 0.25f, -1.0f, 9.0f, 0.9f, 0.8f, 0.7f, 0.6f});
  WriteBE<uint32_t>(game::Module10SeedAddress(), 12'345);
  WriteBE<uint32_t>(game::EffectSeedAddress(), 777);
  // The draws are made ahead in the order the spawn makes them, three spreads and then three
  // units. The seed is then put back to 777 so that the spawn repeats them; another order would
  // change every expected value.
  const float s1 = game::EffectRandomSpread(), s2 = game::EffectRandomSpread(), s3 = game::EffectRandomSpread();
  const float u1 = game::EffectRandomUnit(), u2 = game::EffectRandomUnit(), u3 = game::EffectRandomUnit();
  WriteBE<uint32_t>(game::EffectSeedAddress(), 777);
  Emit(0.5f);
  auto p = Puff(1);
  EXPECT_EQ(rex::GuestRef<Module10ParticleSet>(kSet10)->cursor, 1);
  EXPECT_EQ(p->inUse, 1);
  const float h = rex::Load<float>(game::module10::HorizontalScatter), v = rex::Load<float>(game::module10::VerticalScatter);
  EXPECT_EQ(float(p->position[0]), 1.0f + s1 * h);
  EXPECT_EQ(float(p->position[1]), 2.0f + s2 * v);
  EXPECT_EQ(float(p->position[2]), 3.0f + s3 * h);
  // The spread can only slow a puff: a draw of 0 keeps the speed of 0.5, a draw of 1 would halve
  // it to 0.25.
  EXPECT_EQ(float(p->velocity[0]), 0.5f * (1.0f - u1 * 0.5f));
  EXPECT_EQ(float(p->velocity[1]), 0.25f * (1.0f - u2 * 0.5f));
  EXPECT_EQ(float(p->velocity[2]), -1.0f * (1.0f - u3 * 0.5f));
  EXPECT_EQ(float(p->velocity[3]), 1.0f) << "w not written: the cleared c1";
  EXPECT_EQ(Get(p->colour), (Vec4{0.9f, 0.8f, 0.7f, 0.6f}));
  EXPECT_EQ(p->column, 4);
  EXPECT_EQ(p->row, 3);
  // The exact seed fixes both the generator and the number of draws taken from module 10's own
  // sequence, which is separate from the shared seed.
  EXPECT_EQ(ReadBE<uint32_t>(game::Module10SeedAddress()), 2'332'836'374u);
  EXPECT_EQ(float(p->size), 1.0f);
  EXPECT_EQ(float(p->baseSize), 2.0f);
  EXPECT_EQ(p->reserved, 60);
  Emit();
  EXPECT_EQ(rex::GuestRef<Module10ParticleSet>(kSet10)->cursor, 2);
  // Kind 2's reset frees them and keeps module 10's seed.
  const uint32_t seed = ReadBE<uint32_t>(game::Module10SeedAddress());
  game::ResetModule10Set(kSet10);
  EXPECT_EQ(Puff(1)->inUse, 0);
  EXPECT_EQ(rex::GuestRef<Module10ParticleSet>(kSet10)->cursor, 0);
  EXPECT_EQ(ReadBE<uint32_t>(game::Module10SeedAddress()), seed);
}

TEST_F(PuffTest, EachFrameMovesDragsAndWalksThroughTheAtlas) {
  PutFloats(kModule1011Vectors, {0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1});
  Emit();
  auto p = Puff(1);
  struct Cell {
    int32_t column, row, next_column, next_row;
  };
  // The atlas has 8 columns and 16 rows. The column advances each frame; from 7 it returns to 0
  // and the row advances, and from the last cell (7, 15) the walk starts again at (0, 0).
  const Cell cells[] = {{6, 15, 7, 15}, {7, 15, 0, 0}, {7, 3, 0, 4}, {0, 0, 1, 0}};
  for (const Cell& c : cells) {
    p->column = c.column;
    p->row = c.row;
    // Setting the age back each time keeps the puff on life table entry 5, the one checked after
    // the loop.
    p->age = 5;
    game::PrepareModule10Set(kSet10);
    EXPECT_EQ(p->column, c.next_column) << c.column << "," << c.row;
    EXPECT_EQ(p->row, c.next_row) << c.column << "," << c.row;
  }
  // Life table entry k: alpha factor x opacity, size factor x base size.
  auto life = rex::GuestRef<game::Module10LifeTable>(game::Module10LifeTableAddress());
  EXPECT_EQ(float(p->colour[3]), life->entries[5][0] * 0.5f);
  EXPECT_EQ(float(p->size), life->entries[5][1] * 2.0f);
  EXPECT_EQ(float(life->entries[0][1]), rex::Load<float>(game::module10::LifeCurveEnds + 4)) << "starts at the curve's start";
  const float drag = rex::Load<float>(game::module10::DragFactor);
  p->velocity[0] = 2.0f;
  // The four frames above have already moved the puff, so it gets a known start: 10 + 2 = 12.
  // Slowing it first would give 10 + 2 x drag.
  p->position[0] = 10.0f;
  game::PrepareModule10Set(kSet10);
  EXPECT_EQ(float(p->position[0]), 12.0f) << "moved first";
  EXPECT_EQ(float(p->velocity[0]), 2.0f * drag) << "then slowed";
  // The cell table: column x 256 + row x 16 bytes.
  const uint32_t cell = game::Module10CellTableAddress() + 3 * 256 + 5 * 16;
  // The vertical scatter constant also serves as the column step, so changing it moves the atlas
  // cells as well as the spawn positions.
  EXPECT_EQ(rex::Load<float>(cell), 3.0f * rex::Load<float>(game::module10::VerticalScatter));
  EXPECT_EQ(rex::Load<float>(cell + 4), 5.0f * rex::Load<float>(game::module10::RowStep));
}

TEST_F(PuffTest, PuffsEndAtSixtyFramesOrBelowTheAlphaFloor) {
  PutFloats(kModule1011Vectors, {0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1});
  Emit();
  auto p = Puff(1);
  p->age = 59;
  game::PrepareModule10Set(kSet10);
  EXPECT_EQ(p->age, 60) << "age 59 is still advanced";
  // The age is tested at the start of a step: the puff that reached 60 in the last frame is freed
  // in this one.
  game::PrepareModule10Set(kSet10);
  EXPECT_EQ(p->inUse, 0);
  PutFloats(kModule1011Vectors + 32, {1, 1, 1, 0.0f});
  Emit();
  auto q = Puff(2);
  q->position[0] = 5.0f;
  game::PrepareModule10Set(kSet10);
  EXPECT_EQ(q->inUse, 0) << "alpha below the floor at its first step";
  // Clearing the slot turns the 5 into 0; a puff that had moved and stayed would stand at 6.
  EXPECT_EQ(float(q->position[0]), 0.0f) << "freed without moving";
}

// --- Module 11 ----------------------------------------------------------------

class AnchoredTest : public PuffTest {
 protected:
  void SetUp() override {
    PuffTest::SetUp();
    game::ConstructModule11Set(kSet11);
    // With a factor of 1 the count passed to Burst is the number of particles spawned.
    WriteBE<float>(game::module11::SpawnCountFactor, 1.0f);
  }
  void TearDown() override {
    game::ReleaseParticlePool(kSet11);
    PuffTest::TearDown();
  }
  static rex::GuestRef<Module11ParticleSet> Set() { return rex::GuestRef<Module11ParticleSet>(kSet11); }
  static rex::GuestRef<Module11Particle> Particle(int i) {
    return rex::GuestRef<Module11Particle>(Set()->particles + 160 * uint32_t(i));
  }
  // The plane is (0, 1, 0, d), a level surface at y = -d. The default of 100 puts it at y = -100,
  // far below the particles, so that they do not bounce unless a test asks for it.
  void Burst(int32_t anchor, float count, float plane_d = 100.0f) {
    PutFloats(kModule1011Vectors, {1, 2, 3, 1, 0.5f, 0.0f, 0.5f, 0.0f, 0, 1, 0, plane_d});
    game::SpawnModule11Particles(kSet11, anchor, kModule1011Vectors, kModule1011Vectors + 16, 0.0f, 0.0f, count, kModule1011Vectors + 32);
  }
};

TEST_F(AnchoredTest, ABurstTakesSlotsAfterTheCursorOnItsAnchor) {
  Burst(3, 5.0f);
  EXPECT_EQ(Set()->cursor, 5);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(Particle(i)->inUse, 1) << i;
    // A particle stores its anchor's guest address, not the index. Anchors start 16 bytes into the
    // set at 16 bytes each, so anchor 3 is at +64.
    EXPECT_EQ(Particle(i)->anchor, kSet11 + 16 + 3 * 16) << i;
    const int32_t life = Particle(i)->life;
    EXPECT_TRUE(life >= -10 && life <= 30) << life;
    // The velocity's x and z are both 0.5, which gives a heading of a quarter of pi.
    EXPECT_NEAR(float(Particle(i)->heading), 0.7853982f, 1e-5f) << "the velocity's heading";
  }
  EXPECT_EQ(Particle(0)->inUse, 0);
  EXPECT_EQ(Particle(6)->inUse, 0);
  // Anchor 32 or -1 and counts below 1 spawn nothing; a full pool neither.
  for (auto [anchor, count] : std::vector<std::pair<int32_t, float>>{{32, 5}, {-1, 5}, {0, 0.5f}, {0, NAN}}) {
    Burst(anchor, count);
    EXPECT_EQ(Set()->cursor, 5) << anchor << " " << count;
  }
  // With every slot in use the search for a free one must still end, and leave the cursor where it
  // was.
  for (int i = 0; i < game::kModule11ParticleCount; ++i) Particle(i)->inUse = 1;
  Burst(0, 5.0f);
  EXPECT_EQ(Set()->cursor, 5);
}

TEST_F(AnchoredTest, AnchorsMoveTheirParticlesAndOnlyValidIndicesAreSet) {
  PutFloats(kModule1011Vectors + 64, {10, 20, 30, 0});
  // Without a range check index 32 would write at 16 + 32 x 16 = 528, just past the last anchor,
  // and -1 at the head of the set.
  for (int32_t index : {32, -1}) game::SetModule11Anchor(kSet11, index, kModule1011Vectors + 64);
  for (int a = 0; a < 32; ++a) EXPECT_EQ(float(Set()->anchors[a][0]), 0.0f) << a;
  EXPECT_EQ(rex::Load<float>(kSet11 + 528), 0.0f) << "nothing past the anchors";
  game::SetModule11Anchor(kSet11, 31, kModule1011Vectors + 64);
  EXPECT_EQ(float(Set()->anchors[31][2]), 30.0f);
  // No gravity and a drag of 1 keep the velocity constant, so the movement below is the anchor's
  // plus one frame's velocity.
  WriteBE<float>(game::module11::GravityStep, 0.0f);
  WriteBE<float>(game::module11::DragFactor, 1.0f);
  Burst(31, 1.0f);
  game::PrepareModule11Set(kSet11);
  auto p = Particle(1);
  const float x = p->position[0];
  EXPECT_FLOAT_EQ(x, 10.0f + p->local[0]);
  PutFloats(kModule1011Vectors + 64, {15, 20, 30, 0});
  game::SetModule11Anchor(kSet11, 31, kModule1011Vectors + 64);
  game::PrepareModule11Set(kSet11);
  // The anchor went from x = 10 to 15, which gives the 5; the particle's own step comes on top.
  EXPECT_FLOAT_EQ(float(p->position[0]), x + 5.0f + float(p->velocity[0])) << "carried by the anchor";
  EXPECT_EQ(Set()->liveCount, 1);
}

TEST_F(AnchoredTest, AParticleFadesAfterItsLifeAndNoneSurvivesAgeThirty) {
  WriteBE<float>(game::module11::FadeStep, 0.25f);
  Burst(0, 1.0f);
  auto p = Particle(1);
  p->life = 10;
  p->baseColour[3] = 1.0f;
  std::vector<float> alphas;
  for (int frame = 0; frame < 14 && p->inUse != 0; ++frame) {
    game::PrepareModule11Set(kSet11);
    alphas.push_back(p->baseColour[3]);
  }
  // Ages 0 to 9 keep alpha 1, then 0.25 goes off per frame. The closing 1.0 is no fade value: the
  // cleared slot's w reads 1.
  EXPECT_EQ(alphas, (std::vector<float>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.75f, 0.5f, 0.25f, 1.0f}))
      << "three fade steps at ages 10 to 12, cleared at 13";
  EXPECT_EQ(p->inUse, 0);
  Burst(0, 1.0f);
  auto q = Particle(2);
  // A life of 100 lies beyond the age limit, so the limit and not the fade ends this particle.
  q->life = 100;
  int frames = 0;
  while (q->inUse != 0 && frames < 40) {
    game::PrepareModule11Set(kSet11);
    ++frames;
  }
  EXPECT_EQ(frames, 31) << "30 steps, cleared by the 31st";
}

TEST_F(AnchoredTest, AParticleUnderItsPlaneBouncesAndIsPutBack) {
  WriteBE<float>(game::module11::GravityStep, 0.0f);
  WriteBE<float>(game::module11::DragFactor, 1.0f);
  WriteBE<float>(game::module11::BounceSpeedFactor, 1.0f);
  WriteBE<float>(game::module11::BounceAngleFactor, 2.0f);
  WriteBE<float>(game::module11::RestOffset, 0.5f);
  Burst(0, 1.0f, -1.0f);  // plane y = 1
  auto p = Particle(1);
  // One step takes the particle from (2, 0, 3) to (3, -1, 3), which is under the plane y = 1 and
  // starts the bounce.
  for (int i = 0; i < 4; ++i) p->local[i] = std::array<float, 4>{2, 0, 3, 0}[size_t(i)];
  for (int i = 0; i < 4; ++i) p->velocity[i] = std::array<float, 4>{1, -1, 0, 0}[size_t(i)];
  p->life = 20;
  game::PrepareModule11Set(kSet11);
  // Hitting the road at 45 degrees: turned by twice the angle to the normal
  // (its arc cosine), about the axis across the motion.
  EXPECT_EQ(p->life, 18);
  EXPECT_NEAR(float(p->position[1]), 1.5f, 1e-5f) << "on the plane plus the rest offset";
  EXPECT_NEAR(float(p->local[1]), 1.5f, 1e-5f) << "anchor at the origin: local moves with it";
  EXPECT_EQ(float(p->position[0]), 3.0f);
  EXPECT_EQ(float(p->position[2]), 3.0f);
  const float speed = std::hypot(float(p->velocity[0]), float(p->velocity[1]));
  EXPECT_NEAR(speed, std::sqrt(2.0f), 1e-3f) << "turned, not scaled";
  EXPECT_NEAR(float(p->velocity[2]), 0.0f, 1e-5f) << "turned about the axis across the motion";
  // An unturned velocity would still be (1, -1) and give 0 here; the speed check alone would not
  // notice that.
  EXPECT_GT(std::fabs(float(p->velocity[0]) - 1.0f) + std::fabs(float(p->velocity[1]) + 1.0f), 0.5f);
  // A plane with ny = 0 turns the particle but cannot put it back.
  Burst(0, 1.0f);
  auto q = Particle(2);
  // This plane is the wall x = 100 and the particle is on its lower side. Solving it for y would
  // divide by ny = 0, hence the check that y stays finite.
  for (int i = 0; i < 4; ++i) q->plane[i] = std::array<float, 4>{1, 0, 0, -100}[size_t(i)];
  q->life = 20;
  game::PrepareModule11Set(kSet11);
  EXPECT_EQ(q->life, 18);
  EXPECT_TRUE(std::isfinite(float(q->position[1])));
}

TEST_F(AnchoredTest, InverseTrigApproxStaysCloseToTheArcCosine) {
  for (int i = -2000; i <= 2000; ++i) {
    const float x = float(i) / 2000.0f;
    ASSERT_NEAR(game::InverseTrigApprox(x), std::acos(double(x)), 2e-4) << x;
  }
  // Rounded dot products a little past 1 stay finite and near the end.
  EXPECT_EQ(game::InverseTrigApprox(1.0f), 0.0f) << "a pair of equal unit vectors";
  // The library's arc cosine gives NaN past 1, so these are compared with 0 and pi. The tolerance
  // is wider because the curve is steep at its ends: 0.0000005 from 1 is already an angle of about
  // 0.001.
  for (float x : {1.0000001f, 1.0000005f, -1.0000001f, -1.0000005f}) {
    EXPECT_TRUE(std::isfinite(game::InverseTrigApprox(x))) << x;
    EXPECT_NEAR(game::InverseTrigApprox(x), x > 0 ? 0.0 : 3.14159265, 5e-3) << x;
  }
}

}  // namespace
