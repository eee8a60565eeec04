// Modules 1 and 8, game side: module 1's emitters and sprite particles
// (hand-out order, delays, cells, stops, moves, resets, a failed pool) and
// module 8's curves, frame table, emitter pairs and particle step.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "effect_test.h"
#include "game/math/math_data.h"
#include "rex/memory/guest_heap.h"

namespace {

using game::Module1Emitter;
using game::Module1Particle;
using game::Module1ParticleSet;
using game::Module8Emitter;
using game::Module8Particle;
using game::Module8ParticleSystem;
using Vec4 = std::array<float, 4>;

constexpr uint32_t kSet1 = 0x400E0000;
constexpr uint32_t kSystem8 = 0x400E0100;
// The game writes emitter addresses into these words. A module 1 start uses one word, a module 8
// start two in a row, which is why the tests step by 4 or by 8 bytes.
constexpr uint32_t kModule18Slots = 0x400E0200;  // 128 handle words
constexpr uint32_t kModule18Vectors = 0x400E0400;

// The LCG step backwards: x = (y - c) x a^-1 (mod 2^32), a^-1 by Newton.
uint32_t PreviousEffectState(uint32_t y) {
  // An odd number is its own inverse modulo 8, so starting from the factor itself gives three
  // correct bits.
  uint32_t inverse = 1'664'525u;
  // Each round doubles the correct low bits: 3, 6, 12, 24, 48. That passes the 32 needed after
  // four rounds, and the unsigned wrap does the reduction modulo 2^32.
  for (int i = 0; i < 5; ++i) inverse *= 2u - 1'664'525u * inverse;
  // The forward step multiplies and then adds, so going back has to subtract first and multiply
  // second.
  return (y - 1'013'904'223u) * inverse;
}

Vec4 Get(const rex::be<float> (&v)[4]) { return {v[0], v[1], v[2], v[3]}; }

// Fixture with a built module 1 set. Tests choose random draws by writing the module's seed:
// stepping back from a wanted draw gives the seed that leads to it.
class Module1Test : public vk8test::EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    Claim(kSet1, sizeof(Module1ParticleSet));
    Claim(kModule18Slots, 512);
    Claim(kModule18Vectors, 64);
    game::ConstructModule1Set(kSet1);
    game::InitModule1Set(kSet1);
    PutFloats(kModule18Vectors, {10.0f, 20.0f, 30.0f, 1.0f});      // position
    // The lanes are multiples of a quarter, so sums of positions and velocities are exact and can
    // be compared with EXPECT_EQ.
    PutFloats(kModule18Vectors + 16, {0.5f, -1.0f, 0.25f, 0.0f});  // velocity
    PutFloats(kModule18Vectors + 32, {-4.0f, 8.0f, 2.0f, 1.0f});   // a second position
  }
  void TearDown() override {
    game::ReleaseModule1Set(kSet1);
    EffectTest::TearDown();
  }
  static rex::GuestRef<Module1ParticleSet> S() { return rex::GuestRef<Module1ParticleSet>(kSet1); }
  // Particles are 112 bytes apart and emitters 96. Both helpers read the pool word anew, which
  // matters in the test that releases and rebuilds the pools.
  static rex::GuestRef<Module1Particle> P(int i) {
    return rex::GuestRef<Module1Particle>(S()->particles + 112 * uint32_t(i));
  }
  static uint32_t EmitterAddress(int i) { return S()->emitters + 96 * uint32_t(i); }
  // Takes an address instead of a number, because an address is what a start leaves in the slot.
  static rex::GuestRef<Module1Emitter> E(uint32_t address) { return rex::GuestRef<Module1Emitter>(address); }
  // Returns the word the start left in the slot: the emitter's address, or 0 when none could be
  // had.
  uint32_t Start(uint32_t slot, uint32_t position = kModule18Vectors, uint32_t owner = 7) {
    game::StartModule1Emitter(kSet1, slot, position, kModule18Vectors + 16, 3, 5, 1.0f, 1.0f, 1, owner);
    return ReadBE<uint32_t>(slot);
  }
  static int Live() {
    int n = 0;
    for (int i = 0; i < 64; ++i) n += P(i)->active != 0;
    return n;
  }
};

TEST_F(Module1Test, SixtyFiveStartsHandOutEmittersFromOneAndTheLastFindsNone) {
  std::vector<uint32_t> handed;
  // 64 emitters and one start too many. Each start has its own handle word, so earlier handles
  // stay readable.
  for (uint32_t i = 0; i < 65; ++i) handed.push_back(Start(kModule18Slots + 4 * i));
  EXPECT_EQ(handed[0], EmitterAddress(1)) << "the search starts one past the cursor (0)";
  EXPECT_EQ(handed[62], EmitterAddress(63));
  EXPECT_EQ(handed[63], EmitterAddress(0)) << "emitter 0 only after the search wraps";
  EXPECT_EQ(handed[64], 0u) << "the 65th start finds every emitter running";
  // Emitter 0 was the last one handed out, and the failed search did not move the cursor.
  EXPECT_EQ(S()->emitterCursor, 0);
  auto e = E(handed[5]);
  EXPECT_EQ(e->state, game::kModule1EmitterRunning);
  EXPECT_EQ(e->toEmit, 1);
  EXPECT_EQ(e->owner, 7u);
  EXPECT_EQ(Get(e->position), (Vec4{10.0f, 20.0f, 30.0f, 1.0f}));
  EXPECT_EQ(Get(e->velocity), (Vec4{0.5f, -1.0f, 0.25f, 0.0f}));
}

TEST_F(Module1Test, AParticleWaitsItsDelayInCellThreeThreeThenMovesFromCellZero) {
  // Table: the second draw x gives the delay x / 1,073,741,823.
  struct Case {
    uint32_t second_draw;
    int32_t delay;
  };
  // The quotient is an integer division. 4 x 1,073,741,823 = 4,294,967,292 = 0xFFFFFFFC, so that
  // draw is the first with delay 4 and 0xFFFFFFFB still gives 3.
  for (const Case c : {Case{0u, 0}, Case{1'073'741'822u, 0}, Case{1'073'741'823u * 2u + 5u, 2},
                       Case{0xFFFFFFFFu, 4}, Case{0xFFFFFFFCu, 4}, Case{0xFFFFFFFBu, 3}}) {
    SCOPED_TRACE(c.second_draw);
    // Puts the particle cursor back to 0, so the new particle is number 1 in every case.
    game::ResetModule1Set(kSet1);
    // The seed steps to the first draw (the angle), then to c.second_draw.
    const uint32_t first = PreviousEffectState(c.second_draw);
    // The seed is two steps before the wanted draw: the first step gives the angle's draw, the
    // second the delay's.
    WriteBE<uint32_t>(game::Module1SeedAddress(), PreviousEffectState(first));
    const uint32_t slot = kModule18Slots;
    Start(slot);
    // With delay 0 this loop does not run, and the first prepare below both releases the particle
    // and moves it.
    for (int32_t step = 1; step <= c.delay; ++step) {
      game::PrepareModule1Set(kSet1);
      auto p = P(1);
      ASSERT_EQ(p->active, 1);
      EXPECT_EQ(p->column, 3);
      EXPECT_EQ(p->row, 3);
      // A particle starts at minus its delay and counts up in the step that releases it: delay 2
      // reads -1 and then 0.
      EXPECT_EQ(p->age, step - c.delay);
      // Still at the emitter plus the first offset (0, 0, 0, 1).
      EXPECT_EQ(Get(p->position), (Vec4{10.0f, 20.0f, 30.0f, 2.0f}));
    }
    // This step finds age 0, the first age at which the particle moves and shows a cell of its
    // walk.
    game::PrepareModule1Set(kSet1);
    auto p = P(1);
    EXPECT_EQ(p->column, 0);
    EXPECT_EQ(p->row, 0);
    EXPECT_EQ(p->age, 1);
    EXPECT_EQ(Get(p->position), (Vec4{10.5f, 19.0f, 30.25f, 2.0f})) << "one velocity step out";
    // The angle uses the upper 24 bits of the first draw, which shows that the angle is drawn
    // before the delay.
    EXPECT_FLOAT_EQ(p->angle, float(first >> 8) * ReadBE<float>(game::module1::AngleScale));
    EXPECT_EQ(Get(p->colour), (Vec4{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(p->owner, 7u);
  }
}

TEST_F(Module1Test, CellsWalkAcrossThenDownAndALongLifeStaysOnTheLastRow) {
  WriteBE<uint32_t>(game::Module1SeedAddress(), PreviousEffectState(PreviousEffectState(0)));  // delay 0
  // A life of 20 is longer than the 16 cells, so the walk runs past its end. It is written before
  // the start, so that the new particle is given it.
  WriteBE<int32_t>(game::module1::LifeTable, 20);
  Start(kModule18Slots);
  // After step k the particle shows age k - 1 walked: column (k-1) mod 4,
  // row (k-1) div 4, but never past row 3; the cell table entry 4 c + r.
  auto table = rex::GuestRef<game::Module1CellTable>(game::Module1CellTableAddress());
  for (int32_t k = 1; k <= 20; ++k) {
    game::PrepareModule1Set(kSet1);
    auto p = P(1);
    ASSERT_EQ(p->active, 1) << k;
    EXPECT_EQ(p->age, k);
    EXPECT_EQ(p->column, (k - 1) % 4) << k;
    // At k = 17 the walked age is 16: 16 / 4 = 4 is held at row 3 while the column goes back to 0,
    // so the last row plays again.
    EXPECT_EQ(p->row, std::min((k - 1) / 4, 3)) << k;
    if (k == 6) {
      // Age 5 found: column 1, row 1, cell entry 5 = (u, v) = (0.25, 0.25).
      EXPECT_EQ(4 * p->column + p->row, 5);
      // The first value belongs to the column and the second to the row, each a quarter of the
      // texture per cell.
      EXPECT_EQ(float(table->cells[5][0]), 0.25f);
      EXPECT_EQ(float(table->cells[5][1]), 0.25f);
    }
  }
  game::PrepareModule1Set(kSet1);
  EXPECT_EQ(P(1)->active, 0) << "age 20 is not below the life of 20";
  // The table itself: entry k = ((k div 4) s, (k mod 4) s).
  for (int k = 0; k < 16; ++k) {
    // The index is column x 4 + row: entry 6 is column 1, row 2, so (0.25, 0.5).
    EXPECT_EQ(float(table->cells[k][0]), float(k / 4) * 0.25f);
    EXPECT_EQ(float(table->cells[k][1]), float(k % 4) * 0.25f);
  }
}

TEST_F(Module1Test, AStoppedEmittersParticleEndsNextStepAndTheEmitterIsFreeOneStepLater) {
  // Seeding two steps before 0 makes the second draw 0, so the particle has no delay and is
  // stepped at once.
  WriteBE<uint32_t>(game::Module1SeedAddress(), PreviousEffectState(PreviousEffectState(0)));
  const uint32_t emitter = Start(kModule18Slots);
  game::PrepareModule1Set(kSet1);
  ASSERT_EQ(E(emitter)->liveCount, 1);
  game::StopModule1Emitter(kSet1, kModule18Slots);
  // The handle still names the emitter after a stop, unlike module 8's stop, which clears its
  // slots.
  EXPECT_EQ(ReadBE<uint32_t>(kModule18Slots), emitter) << "the stop leaves the slot";
  EXPECT_EQ(E(emitter)->state, game::kModule1EmitterStopping);
  // A step handles the emitters first and the particles second. The emitter still counts one
  // particle in its pass; the particle then sees the stop, ends and lowers the count to 0.
  game::PrepareModule1Set(kSet1);
  EXPECT_EQ(Live(), 0);
  EXPECT_EQ(P(1)->owner, 0xFFFFFFFFu) << "cleared";
  EXPECT_EQ(E(emitter)->liveCount, 0);
  EXPECT_EQ(E(emitter)->state, game::kModule1EmitterStopping) << "the emitter pass ran before the particle ended";
  // Now the emitter pass finds a count of 0 and frees the emitter.
  game::PrepareModule1Set(kSet1);
  EXPECT_EQ(E(emitter)->state, game::kModule1EmitterFree);
  EXPECT_EQ(E(emitter)->owner, 0xFFFFFFFFu);
  // A running emitter whose particle lived its life frees itself the same way.
  WriteBE<uint32_t>(game::Module1SeedAddress(), PreviousEffectState(PreviousEffectState(0)));
  const uint32_t second = Start(kModule18Slots + 4);
  // The first step releases the particle and brings it to age 1, so fifteen steps bring it to 15.
  // The step after that finds an age no longer below its life.
  for (int k = 0; k < 15; ++k) game::PrepareModule1Set(kSet1);
  EXPECT_EQ(Live(), 1) << "age 15 reached, not yet found";
  game::PrepareModule1Set(kSet1);
  EXPECT_EQ(Live(), 0);
  // The particle ended after the emitter pass, so the emitter needs one more step here as well.
  EXPECT_EQ(E(second)->state, game::kModule1EmitterRunning);
  game::PrepareModule1Set(kSet1);
  EXPECT_EQ(E(second)->state, game::kModule1EmitterFree);
}

TEST_F(Module1Test, AMovedEmitterCarriesItsLiveParticleFromTheNextStep) {
  WriteBE<uint32_t>(game::Module1SeedAddress(), PreviousEffectState(PreviousEffectState(0)));
  Start(kModule18Slots);
  game::PrepareModule1Set(kSet1);
  game::PrepareModule1Set(kSet1);
  // Offset (1, -2, 0.5, 1) after two steps.
  EXPECT_EQ(Get(P(1)->position), (Vec4{11.0f, 18.0f, 30.5f, 2.0f}));
  // The new emitter velocity is zero, so any further movement of the offset has to come from the
  // velocity the particle already had.
  PutFloats(kModule18Vectors + 48, {0.0f, 0.0f, 0.0f, 0.0f});
  // Changes the emitter's fields and nothing in the particle, whose position is computed anew in
  // the next step.
  game::UpdateModule1Emitter(kSet1, kModule18Slots, kModule18Vectors + 32, kModule18Vectors + 48, 0);
  EXPECT_EQ(Get(P(1)->position), (Vec4{11.0f, 18.0f, 30.5f, 2.0f})) << "not before the step";
  // The second position (-4, 8, 2, 1) plus the offset (1.5, -3, 0.75, 1) gives (-2.5, 5, 2.75, 2).
  game::PrepareModule1Set(kSet1);
  // Its own velocity keeps moving the offset: (1.5, -3, 0.75, 1).
  EXPECT_EQ(Get(P(1)->position), (Vec4{-2.5f, 5.0f, 2.75f, 2.0f}));
  EXPECT_EQ(P(1)->visibility, 0u) << "the emitter's new visibility word";
  // A 0 slot: update and stop change nothing.
  WriteBE<uint32_t>(kModule18Slots + 8, 0);
  // The slot holds 0, so there is no emitter to change, and both calls must return without
  // touching the set.
  game::UpdateModule1Emitter(kSet1, kModule18Slots + 8, kModule18Vectors, kModule18Vectors, 1);
  game::StopModule1Emitter(kSet1, kModule18Slots + 8);
  game::PrepareModule1Set(kSet1);
  EXPECT_EQ(Live(), 1);
}

TEST_F(Module1Test, AfterAResetTheNextParticleIsNumberOneAndTheEmitterCursorContinues) {
  // Five starts use emitters 1 to 5, and the one step after them releases one particle from each.
  for (uint32_t i = 0; i < 5; ++i) Start(kModule18Slots + 4 * i);
  game::PrepareModule1Set(kSet1);
  ASSERT_EQ(Live(), 5);
  ASSERT_EQ(S()->particleCursor, 5);
  game::ResetModule1Set(kSet1);
  EXPECT_EQ(Live(), 0);
  EXPECT_EQ(S()->particleCursor, 0);
  // The reset sets the particle cursor back to 0 but not the emitter cursor, so the next start
  // takes emitter 6 while the next particle is number 1.
  EXPECT_EQ(S()->emitterCursor, 5);
  EXPECT_EQ(Start(kModule18Slots), EmitterAddress(6));
  game::PrepareModule1Set(kSet1);
  EXPECT_EQ(P(1)->active, 1);
  // A particle holds the address of its emitter, which is how it follows the emitter's position
  // and state.
  EXPECT_EQ(P(1)->emitter, EmitterAddress(6));
}

TEST_F(Module1Test, AFailedAllocationLeavesThatPoolEmptyAndTheRestWorks) {
  auto& heap = rex::memory::GeneralHeap();
  // The particle pool fails: emitters start, release nothing, and free
  // themselves.
  game::ReleaseModule1Set(kSet1);
  // 7,168 is 64 particles of 112 bytes. The heap picks the allocation to fail by its size, so this
  // number has to follow any change to the pool.
  heap.FailNextAllocationOfSizeForTesting(7'168);
  game::InitModule1Set(kSet1);
  EXPECT_EQ(S()->particles, 0u);
  ASSERT_NE(S()->emitters, 0u);
  // The count stands 16 bytes before the first emitter, which makes the whole block 16 + 64 x 96 =
  // 6,160 bytes, the size used further down.
  EXPECT_EQ(ReadBE<uint32_t>(S()->emitters - 16), 64u) << "the array's header counts its emitters";
  const uint32_t emitter = Start(kModule18Slots);
  ASSERT_NE(emitter, 0u);
  game::PrepareModule1Set(kSet1);
  // emitted goes up although no particle could be made. Otherwise the emitter would keep trying
  // and never become free.
  EXPECT_EQ(E(emitter)->emitted, 1) << "the release counts as done";
  game::PrepareModule1Set(kSet1);
  // Nothing is left to emit and the live count is 0, so the second step frees it.
  EXPECT_EQ(E(emitter)->state, game::kModule1EmitterFree);
  // The emitter array fails: every start answers 0, the step runs.
  game::ReleaseModule1Set(kSet1);
  heap.FailNextAllocationOfSizeForTesting(6'160);
  game::InitModule1Set(kSet1);
  EXPECT_NE(S()->particles, 0u);
  EXPECT_EQ(S()->emitters, 0u);
  // A value other than 0 is planted so that the 0 below can only have been written by the start.
  WriteBE<uint32_t>(kModule18Slots, 0x1234);
  EXPECT_EQ(Start(kModule18Slots), 0u);
  // With no emitter array, the step and the reset still have the particle pool to walk and must
  // skip the emitters.
  game::PrepareModule1Set(kSet1);
  game::ResetModule1Set(kSet1);
  EXPECT_EQ(Live(), 0);
}

// --- Module 8 -----------------------------------------------------------------

class Module8Test : public vk8test::EffectTest {
 protected:
  // Unlike module 1's fixture, this one does not build the system: the tests call Init themselves,
  // after writing any constants they want to change.
  void SetUp() override {
    EffectTest::SetUp();
    Claim(kSystem8, sizeof(Module8ParticleSystem));
    Claim(kModule18Slots, 512);
    Claim(kModule18Vectors, 64);
    PutFloats(kModule18Vectors, {1.0f, 2.0f, 3.0f, 1.0f});       // position
    PutFloats(kModule18Vectors + 16, {9.0f, 9.0f, 9.0f, 9.0f});  // the spare vector
    PutFloats(kModule18Vectors + 32, {0.0f, 0.0f, 2.0f, 0.0f});  // direction
    PutFloats(kModule18Vectors + 48, {5.0f, 0.0f, 0.0f, 1.0f});  // a second position
  }
  // The curves are sampled during init, so keys and sample counts written later would not reach
  // the samples.
  void Init() {
    game::ClearModule8System(kSystem8);
    game::InitModule8System(kSystem8);
  }
  void TearDown() override {
    game::ReleaseModule8System(kSystem8);
    EffectTest::TearDown();
  }
  static rex::GuestRef<Module8ParticleSystem> S() { return rex::GuestRef<Module8ParticleSystem>(kSystem8); }
  // Strides in this module: 112 bytes for a particle, 72 for an emitter and 32 for a curve sample.
  static rex::GuestRef<Module8Particle> P(int i) {
    return rex::GuestRef<Module8Particle>(S()->particles + 112 * uint32_t(i));
  }
  static uint32_t EmitterAddress(int i) { return S()->emitters + 72 * uint32_t(i); }
  static rex::GuestRef<Module8Emitter> E(uint32_t address) { return rex::GuestRef<Module8Emitter>(address); }
  static float Key(int n) { return rex::Load<float>(game::module8::Key(n)); }
  // Fills two handle words at slots. The fixed values 2.0, 1 and 3 are the size scale, the visible
  // word and the excluded view.
  void Start(uint32_t slots, int32_t curve = 0, int32_t duration = 30, float opacity = 1.0f, float spread = 0.0f) {
    game::StartModule8EmitterPair(kSystem8, slots, kModule18Vectors, kModule18Vectors + 16, kModule18Vectors + 32, curve, 2.0f, spread,
                                  opacity, duration, 1, 3);
  }
  static int Live() {
    int n = 0;
    for (int i = 0; i < 1'024; ++i) n += P(i)->active != 0;
    return n;
  }
  static rex::GuestRef<game::Module8CurveSample> Sample(int curve, int k) {
    return rex::GuestRef<game::Module8CurveSample>(game::Module8Data()->samples[curve] + 32 * uint32_t(k));
  }
};

// The cubic with weights 1, 3, 3, 1 on start a, first control b, second
// control d and end c, in double.
double Cubic(double a, double b, double c, double d, double t) {
  // The end point is the third argument and the second control the fourth: t = 0 gives a and t = 1
  // gives c.
  const double u = 1.0 - t;
  return a * u * u * u + 3.0 * b * u * u * t + 3.0 * d * u * t * t + c * t * t * t;
}

TEST_F(Module8Test, TheSamplesFollowEachCurveFromItsStartRecord) {
  Init();
  auto shared = game::Module8Data();
  for (int curve = 0; curve < 6; ++curve) {
    SCOPED_TRACE(curve);
    // The counts are 32-bit words in curve order and may differ from curve to curve, so each one
    // is read from the table.
    const int n = rex::Load<int32_t>(game::module8::SampleCounts + 4 * uint32_t(curve));
    ASSERT_GT(n, 1);
    const auto& keys = shared->keys[curve];
    // The first sample is the start record, clamped.
    for (int lane = 0; lane < 4; ++lane) {
      EXPECT_EQ(float(Sample(curve, 0)->colour[lane]), std::clamp(float(keys[0].colour[lane]), 0.0f, 1.0f));
    }
    EXPECT_EQ(float(Sample(curve, 0)->size), curve % 2 == 0 ? 1.0f : Key(8));
    // Each family keeps its channel at one.
    EXPECT_EQ(float(keys[2].colour[curve / 2]), 1.0f);
    // A middle sample on the cubic (keys stored start, first control, end,
    // second control).
    const int k = n / 3;
    // The divisor is n and not n - 1, so the last sample stops one step short of the end record.
    // With 60 samples, k = 20 gives t = 1/3.
    const double t = double(k) / double(n);
    // The reference is computed in double and the samples are float, hence the tolerance.
    EXPECT_NEAR(float(Sample(curve, k)->colour[3]),
                Cubic(keys[0].colour[3], keys[1].colour[3], keys[2].colour[3], keys[3].colour[3], t), 1e-5);
    EXPECT_NEAR(float(Sample(curve, k)->size), Cubic(keys[0].size, keys[1].size, keys[2].size, keys[3].size, t),
                1e-5);
  }
  // The key table's shared constants: curve 1's alpha from c6 and c7, curve
  // 3's from c15 and c16, the even sizes 1, c5, c2, c2.
  EXPECT_EQ(float(shared->keys[1][0].colour[3]), Key(6));
  EXPECT_EQ(float(shared->keys[1][3].colour[3]), Key(7));
  EXPECT_EQ(float(shared->keys[3][0].colour[3]), Key(15));
  EXPECT_EQ(float(shared->keys[5][3].colour[3]), Key(16));
  EXPECT_EQ(float(shared->keys[4][1].size), Key(5));
  EXPECT_EQ(float(shared->keys[2][2].size), Key(2));
  EXPECT_EQ(float(shared->keys[4][0].colour[1]), Key(17));
}

TEST_F(Module8Test, ANegativeCubicTakesTheFloorAndACountOfZeroKillsOnTheFirstStep) {
  // Both constants are written before Init, which is when the samples are built from them.
  rex::Store<float>(game::module8::Key(5), -20.0f);                  // first control size of the even curves
  rex::Store<int32_t>(game::module8::SampleCounts + 4, 0);           // curve 1: no samples
  Init();
  // A curve without samples has no block at all, so its pointer is 0 and nothing may be read
  // through it.
  EXPECT_EQ(game::Module8Data()->samples[1], 0u);
  EXPECT_EQ(game::Module8SampleCount(1), 0);
  EXPECT_EQ(float(Sample(0, 0)->size), 1.0f);
  // At t = 1/60 the start gives about 0.951 and the first control 60 x 0.0161, about 0.967, with
  // the minus sign. The sum is below zero apart from two tiny terms, so the floor of 0.05 is
  // stored.
  EXPECT_EQ(float(Sample(0, 1)->size), float(0.05)) << "the cubic is negative at t = 1/60";
  EXPECT_EQ(float(Sample(2, 5)->size), float(0.05));
  // A pair on curves 0 and 1: the curve-1 particle dies at once.
  Start(kModule18Slots);
  // Each emitter releases one particle. The one on curve 1 has 0 samples to live, so it is cleared
  // within the same step and taken off its emitter's count.
  game::StepModule8System(kSystem8);
  EXPECT_EQ(Live(), 1);
  EXPECT_EQ(P(1)->curve, 0);
  EXPECT_EQ(E(ReadBE<uint32_t>(kModule18Slots + 4))->liveCount, 0);
}

TEST_F(Module8Test, FrameRecordsHoldTheirColumnAndRowTimesTheCellSize) {
  Init();
  const float c0 = rex::Load<float>(game::module3::CellSize);
  auto& table = game::Module8Data()->frames;
  struct Case {
    int record;
    float u, v;
  };
  // A record's number is 8 x column + row: 58 = 8 x 7 + 2 is column 7, row 2, while 8 is column 1
  // and 1 is row 1.
  for (const Case c : {Case{9, c0, c0}, Case{63, 7 * c0, 7 * c0}, Case{8, c0, 0.0f}, Case{1, 0.0f, c0},
                       Case{58, 7 * c0, 2 * c0}}) {
    EXPECT_EQ(float(table.records[c.record].u), c.u) << c.record;
    EXPECT_EQ(float(table.records[c.record].v), c.v) << c.record;
    for (uint8_t b : table.records[c.record].unused) EXPECT_EQ(b, 0);
  }
}

TEST_F(Module8Test, StartsTakeTwoEmittersFromNumberOneAndAFullArrayGivesNone) {
  Init();
  Start(kModule18Slots, 2);
  EXPECT_EQ(ReadBE<uint32_t>(kModule18Slots), EmitterAddress(1)) << "right after construction the first is number 1";
  EXPECT_EQ(ReadBE<uint32_t>(kModule18Slots + 4), EmitterAddress(2));
  auto first = E(EmitterAddress(1)), second = E(EmitterAddress(2));
  EXPECT_EQ(first->curve, 2);
  // The pair uses two neighbouring curves: the second emitter takes the given number plus one.
  EXPECT_EQ(second->curve, 3);
  EXPECT_EQ(Get(first->direction), (Vec4{0.0f, 0.0f, 2.0f, 0.0f}));
  EXPECT_EQ(Get(second->direction), (Vec4{0.0f, 0.0f, 2.0f * Key(8), 0.0f})) << "c8 times the first's";
  EXPECT_EQ(second->sizeScale, 2.0f);
  EXPECT_EQ(second->duration, 30);
  EXPECT_EQ(second->excludedView, 3u);
  // With the first pair, this makes 36 pairs and takes all 72 emitters.
  for (uint32_t i = 1; i < 36; ++i) Start(kModule18Slots + 8 * i);
  // Marks the second word, to show that a failed first search leaves it untouched.
  WriteBE<uint32_t>(kModule18Slots + 8 * 36 + 4, 0xABCD);
  Start(kModule18Slots + 8 * 36);
  EXPECT_EQ(ReadBE<uint32_t>(kModule18Slots + 8 * 36), 0u) << "all 72 busy";
  EXPECT_EQ(ReadBE<uint32_t>(kModule18Slots + 8 * 36 + 4), 0xABCDu) << "the second handle is left";
  // Frees exactly one emitter, so the next pair gets its first half and a 0 for its second.
  game::ResetModule8Emitter(EmitterAddress(40));
  Start(kModule18Slots + 8 * 37);
  EXPECT_EQ(ReadBE<uint32_t>(kModule18Slots + 8 * 37), EmitterAddress(40));
  EXPECT_EQ(ReadBE<uint32_t>(kModule18Slots + 8 * 37 + 4), 0u);
  // Updates move both emitters (the second's direction times c8); a null
  // first handle updates nothing.
  PutFloats(kModule18Vectors + 32, {4.0f, 0.0f, 0.0f, 0.0f});
  game::UpdateModule8EmitterPair(kSystem8, kModule18Slots, kModule18Vectors + 48, kModule18Vectors + 16, kModule18Vectors + 32, 0);
  EXPECT_EQ(Get(first->position), (Vec4{5.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(Get(second->direction), (Vec4{4.0f * Key(8), 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(second->visible, 0u);
  // The slot pair now has 0 first and a real emitter second. The update must stop at the first, so
  // emitter 2 keeps the position (5, 0, 0, 1) it was given above.
  WriteBE<uint32_t>(kModule18Slots + 8 * 36 + 4, EmitterAddress(2));
  game::UpdateModule8EmitterPair(kSystem8, kModule18Slots + 8 * 36, kModule18Vectors, kModule18Vectors + 16, kModule18Vectors + 32, 1);
  EXPECT_EQ(Get(second->position), (Vec4{5.0f, 0.0f, 0.0f, 1.0f}));
}

TEST_F(Module8Test, AStoppedPairsParticlesDieAndItsEmittersAreFreeOneStepLater) {
  Init();
  // A duration of 100 keeps both emitters releasing, so the particles end because of the stop.
  Start(kModule18Slots, 0, 100);
  // The handles are copied now because the stop sets both slot words to 0.
  const uint32_t a = ReadBE<uint32_t>(kModule18Slots), b = ReadBE<uint32_t>(kModule18Slots + 4);
  for (int k = 0; k < 3; ++k) game::StepModule8System(kSystem8);
  // Two emitters, one particle each per step, three steps.
  ASSERT_EQ(Live(), 6);
  EXPECT_EQ(E(a)->liveCount, 3);
  game::StopModule8EmitterPair(kSystem8, kModule18Slots);
  EXPECT_EQ(ReadBE<uint32_t>(kModule18Slots), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(kModule18Slots + 4), 0u);
  EXPECT_EQ(E(a)->state, game::kModule8EmitterClearing);
  // The particles die in this step, but the emitters were looked at before that and still counted
  // them, so they are freed by the next one.
  game::StepModule8System(kSystem8);
  EXPECT_EQ(Live(), 0);
  EXPECT_EQ(E(a)->state, game::kModule8EmitterClearing);
  EXPECT_EQ(E(b)->liveCount, 0);
  game::StepModule8System(kSystem8);
  EXPECT_EQ(E(a)->state, game::kModule8EmitterFree);
  EXPECT_EQ(E(b)->state, game::kModule8EmitterFree);
  // Duration 0: nothing released, freed on the first step.
  Start(kModule18Slots, 0, 0);
  const uint32_t c = ReadBE<uint32_t>(kModule18Slots);
  // With nothing to release and no live particle the emitter is freed at once, without the extra
  // step seen above.
  game::StepModule8System(kSystem8);
  EXPECT_EQ(Live(), 0);
  EXPECT_EQ(E(c)->state, game::kModule8EmitterFree);
}

TEST_F(Module8Test, TheLastFifteenEmittingStepsFadeTheOpacityAndReleasedParticlesKeepTheirs) {
  Init();
  Start(kModule18Slots, 0, 20, 0.8f);
  const uint32_t a = ReadBE<uint32_t>(kModule18Slots);
  const float fade = Key(21);
  float expected = 0.8f;
  std::vector<float> given;
  // Ages 0 to 4 keep 0.8. Fading starts at 20 - 15 = 5, so the last particle receives 0.8 after 14
  // fades and the emitter ends with 15.
  for (int32_t age = 0; age < 20; ++age) {
    // Recorded before the step, because a particle gets the opacity as it was before that step's
    // fade.
    given.push_back(expected);  // what the particle of this step receives
    game::StepModule8System(kSystem8);
    // The product is repeated in float as the emitter does it; a power would round differently and
    // fail the exact comparison.
    if (age >= 5) expected = expected * fade;
    EXPECT_EQ(float(E(a)->opacityScale), expected) << age;
  }
  // The first emitter's particles, in release order (pool order here).
  std::vector<float> scales;
  for (int i = 0; i < 1'024; ++i) {
    // The second emitter releases into the same pool in between, so the owner picks out the first
    // one's particles.
    if (P(i)->active != 0 && P(i)->owner == a) scales.push_back(P(i)->opacityScale);
  }
  EXPECT_EQ(scales, given);
  // After its 20 releases the emitter lives on for its particles, but its age no longer moves.
  game::StepModule8System(kSystem8);
  EXPECT_EQ(E(a)->age, 20) << "no more releases, the age stays";
}

TEST_F(Module8Test, AParticleWhoseScaledAlphaFallsBelowTheThresholdDiesThatStep) {
  Init();
  // Curve 0 starts at alpha c3 (0.9): 0.9 x 0.02 is below c22 (0.02), 0.9 x
  // 0.03 is not.
  Start(kModule18Slots, 0, 5, 0.02f);
  // 0.9 x 0.02 = 0.018 is below 0.02, so the particle is released and cleared within this one
  // step.
  game::StepModule8System(kSystem8);
  EXPECT_EQ(Live(), 0);
  EXPECT_EQ(Get(P(1)->colour), (Vec4{1.0f, 1.0f, 1.0f, 1.0f})) << "back to the default";
  EXPECT_EQ(E(ReadBE<uint32_t>(kModule18Slots))->liveCount, 0);
  game::StopModule8EmitterPair(kSystem8, kModule18Slots);
  Start(kModule18Slots + 8, 0, 5, 0.03f);
  game::StepModule8System(kSystem8);
  // At least one, because 0.9 x 0.03 = 0.027 settles the matter for curve 0; the other particle
  // depends on curve 1's own start alpha.
  EXPECT_GE(Live(), 1);
}

TEST_F(Module8Test, ParticlesWalkAllSixtyFourCellsAndComeBackAfterSixtyFourSteps) {
  // The walk takes 65 steps from the release, so the curve needs more samples than that. The count
  // has to be set before Init.
  rex::Store<int32_t>(game::module8::SampleCounts, 100);  // curve 0 outlives the walk
  Init();
  Start(kModule18Slots, 0, 1);
  // The spawn's cell: the module-wide generator's next two states.
  const uint32_t g0 = game::Module8Data()->seed;
  const uint32_t g1 = vk8test::NextEffectState(g0), g2 = vk8test::NextEffectState(g1);
  const uint32_t g3 = vk8test::NextEffectState(g2);
  game::StepModule8System(kSystem8);
  auto p = P(1);
  ASSERT_EQ(p->active, 1);
  EXPECT_FLOAT_EQ(p->rotation, float(g3 >> 8) * Key(20));
  int linear = int((g2 >> 1) & 7) * 8 + int((g1 >> 1) & 7);  // row x 8 + column at the spawn
  // The releasing step already advances the cell once. From row 2, column 7 (23) it goes to 24,
  // which is row 3, column 0, and from 63 back to 0.
  const int first = (linear + 1) % 64;
  EXPECT_EQ(p->row * 8 + p->column, first);
  for (int k = 0; k < 64; ++k) {
    const int before = p->row * 8 + p->column;
    game::StepModule8System(kSystem8);
    EXPECT_EQ(p->row * 8 + p->column, (before + 1) % 64);
  }
  // Sixty-four moves through 64 cells end on the cell where the count began.
  EXPECT_EQ(p->row * 8 + p->column, first);
  // After a reset the first particle handed out is number 1 again.
  game::ResetModule8System(kSystem8);
  EXPECT_EQ(S()->particleCursor, 0);
  Start(kModule18Slots + 8, 0, 1);
  game::StepModule8System(kSystem8);
  EXPECT_EQ(P(1)->active, 1);
}

TEST_F(Module8Test, AFailedPoolAllocationLeavesTheSystemEmpty) {
  // 1,024 particles of 112 bytes. The failure is tied to this size, so the emitters are still
  // allocated.
  rex::memory::GeneralHeap().FailNextAllocationOfSizeForTesting(1'024 * 112);
  Init();
  EXPECT_EQ(S()->particles, 0u);
  ASSERT_NE(S()->emitters, 0u);
  Start(kModule18Slots);
  // Two steps with no pool to take a particle from: each release comes to nothing, and the
  // emitter's age must still rise to 2 or it would never end.
  game::StepModule8System(kSystem8);
  game::StepModule8System(kSystem8);
  EXPECT_EQ(E(ReadBE<uint32_t>(kModule18Slots))->age, 2) << "no particle, the age still advances";
  game::ResetModule8System(kSystem8);
  game::ReleaseModule8System(kSystem8);
  // The first release leaves the pointers at 0, so a repeat finds nothing to free. TearDown relies
  // on this, as it releases the same system once more.
  game::ReleaseModule8System(kSystem8);  // any number of times
  EXPECT_EQ(S()->emitters, 0u);
}

}  // namespace
