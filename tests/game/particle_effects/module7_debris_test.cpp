// Module 7's debris: the spawns of request kinds 5 and 6, the per-frame step
// (ground, gusts, gravity, flutter, drag, tumble, swirls, integration, age)
// and the prepare that turns the pieces into quads; then one request of
// each kind through group B as the worker runs it.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "effect_test.h"
#include "game/cameras/rotations.h"
#include "game/cameras/view_frustum.h"
#include "game/math/math.h"
#include "game/particle_effects/module7_debris.h"
#include "rex/memory/guest_heap.h"

namespace {

using game::Module7Particle;
using game::Module7ParticleSet;
using game::Module7Swirl;
using Vec4 = std::array<float, 4>;

// Guest addresses 0x100 apart, claimed by the fixture. The vectors block holds 64 bytes, room for
// four vectors of 16, so the tests pass +16 for a velocity and +32 for a swirl's centre.
constexpr uint32_t kSet = 0x40080000;
constexpr uint32_t kModule7DebrisVectors = 0x40080100;  // position, velocity, centre
constexpr uint32_t kModule7DebrisObject = 0x40080200;   // module 7's render module object

// The generator's step taken back: the seed before the step that left `seed`.
uint32_t SeedBefore(uint32_t seed) {
  // 1,664,525 x 4,276,115,653 = 1 modulo 2^32.
  return (seed - 1'013'904'223u) * 4'276'115'653u;
}

// The fixture keeps a built and reset set at kSet and lets tests write pieces and swirls straight
// into its tables. That puts the step under test without the spawn's random draws. Gravity,
// flutter, drag, swirl push and decay are not written here, so a test whose result depends on them
// sets them itself, partly through StillAir.
class Module7Test : public vk8test::EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    Claim(kSet, sizeof(Module7ParticleSet));
    Claim(kModule7DebrisVectors, 64);
    Claim(kModule7DebrisObject, sizeof(game::EffectModuleBuffers));
    // Our values for the test: plain numbers that show each term.
    WriteBE<float>(game::kEffectC0, 0.0f);
    // c1 is also the strength below which a swirl is freed, which the decay test relies on.
    WriteBE<float>(game::kEffectC1, 1.0f);
    WriteBE<float>(game::kModule7AngleRange, 2.0f);
    WriteBE<float>(game::kModule7FirstSpinScale, 0.5f);
    WriteBE<float>(game::kModule7SecondSpinScale, 0.25f);
    WriteBE<float>(game::kModule7SwirlSpeedFactor, 0.5f);
    // The four parts differ so that swapped components show. The fourth is 4 although the gusts
    // are expected to have w = 0, which proves that w is not carried over.
    PutFloats(game::kModule7GustVector, {1.0f, 2.0f, 3.0f, 4.0f});
    WriteBE<float>(game::kModule7GroundFriction, 0.5f);
    WriteBE<float>(game::kModule7RestingAngle, 1.5f);
    game::ConstructModule7Set(kSet);
    game::ResetModule7Set(kSet);
  }
  // The set's tables live on the guest heap, so they are given back before the base fixture goes
  // down. The first test has already released the set when this runs, and by then its three table
  // addresses are 0.
  void TearDown() override {
    game::ReleaseModule7Set(kSet);
    EffectTest::TearDown();
  }

  // A step that changes nothing but by swirls: no gravity, flutter 1, no drag.
  void StillAir() {
    WriteBE<float>(game::kModule7GravityStep, 0.0f);
    WriteBE<float>(game::kModule7FlutterBase, 1.0f);
    WriteBE<float>(game::kModule7FlutterDepth, 0.0f);
    WriteBE<float>(game::kModule7DragFactor, 1.0f);
  }

  static rex::GuestRef<Module7ParticleSet> Set() { return rex::GuestRef<Module7ParticleSet>(kSet); }
  // Reads the table's address from the set at each call, so it still finds the slot after the
  // tables were allocated again. The index is not checked, and after a release the address is 0,
  // so no slot may be read then.
  static rex::GuestRef<Module7Particle> Piece(int i) {
    return rex::GuestRef<Module7Particle>(Set()->debris + uint32_t(i) * uint32_t(sizeof(Module7Particle)));
  }
  static rex::GuestRef<Module7Swirl> Swirl(int i) {
    return rex::GuestRef<Module7Swirl>(Set()->swirls + uint32_t(i) * uint32_t(sizeof(Module7Swirl)));
  }
  // Converts the guest's big-endian floats to host values, so that whole vectors can be compared
  // with ==.
  static Vec4 Get(const rex::be<float> (&v)[4]) { return {v[0], v[1], v[2], v[3]}; }
  static void Put(rex::be<float> (&v)[4], Vec4 value) {
    for (int i = 0; i < 4; ++i) v[i] = value[i];
  }
  // The generator has one seed in guest memory, shared by the test and the code under test. A test
  // can therefore record the draws, put the seed back and let the code draw the same values.
  static uint32_t Seed() { return rex::Load<uint32_t>(game::EffectSeedAddress()); }
  void SetSeed(uint32_t seed) { WriteBE<uint32_t>(game::EffectSeedAddress(), seed); }

  // A live airborne piece in slot `i`, far above a flat ground at y = 0.
  void Airborne(int i, Vec4 position, Vec4 velocity, int32_t gust_timer = 1000) {
    auto p = Piece(i);
    // Clearing first removes angles, spins, gust and age left by an earlier use of the slot.
    // Fields a test wants otherwise must be set after this call.
    game::ClearModule7Particle(rex::HostToGuest(p.get()));
    Put(p->position, position);
    Put(p->velocity, velocity);
    // A piece is under its plane when nx*x + ny*y + nz*z + d is negative. Here the sum is y + 100,
    // so a piece at y = -2 gives 98 and still counts as airborne.
    Put(p->plane, {0.0f, 1.0f, 0.0f, 100.0f});
    // The timer loses one a frame, so the default of 1,000 keeps gusts and their random draws out
    // of tests that run only a few frames.
    p->gustTimer = gust_timer;
    p->life = 1000;
    p->inUse = 1;
  }
  // Writes the slot directly, so the velocity is the move per frame as given. SpawnModule7Swirl
  // would first scale it by the speed factor, 0.5 in these tests.
  void StartSwirl(int i, Vec4 centre, float radius, float strength, float lift, Vec4 velocity = {}) {
    auto w = Swirl(i);
    Put(w->centre, centre);
    Put(w->velocity, velocity);
    w->radius = radius;
    w->strength = strength;
    w->lift = lift;
    w->inUse = 1;
  }
  static void ExpectNear(Vec4 actual, Vec4 expected, float tolerance = 1e-5f) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
  }
};

TEST_F(Module7Test, SetUpAllocatesTheThreeTablesAndReleaseFreesThem) {
  auto s = Set();
  // 57,344 is 512 pieces of 112 bytes, 1,280 is 20 swirls of 64, and 320 is room for ten push
  // fields at their spacing of 32.
  EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(s->debris), 57'344u);
  EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(s->swirls), 1'280u);
  EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(s->pushFields), 320u);
  const auto live = rex::memory::GeneralHeap().LiveBlocks();
  // The result is the three blocks' sum, 58,944, plus 20.
  EXPECT_EQ(game::InitModule7Set(kSet), 58'964u);
  EXPECT_EQ(rex::memory::GeneralHeap().LiveBlocks(), live) << "a second set-up frees the first tables";
  game::ReleaseModule7Set(kSet);
  EXPECT_EQ(rex::memory::GeneralHeap().LiveBlocks(), live - 3);
  EXPECT_EQ(s->debris, 0u);
  EXPECT_EQ(s->swirls, 0u);
  EXPECT_EQ(s->pushFields, 0u);
  // Without tables the requests and the step do nothing.
  PutFloats(kModule7DebrisVectors, {1, 2, 3, 1, 0, 0, 0, 0});
  // The vectors are valid and the count is 5, so only the missing table can stop this spawn. The
  // cursor checked below would have moved if a slot had been taken.
  game::SpawnModule7Particles(kSet, kModule7DebrisVectors, kModule7DebrisVectors + 16, 5, 0, 1, 0, 0, 0, 10);
  game::SpawnModule7Swirl(kSet, kModule7DebrisVectors, kModule7DebrisVectors + 16, 1, 1, 1);
  game::PrepareModule7Set(kSet);
  game::ResetModule7Set(kSet);
  EXPECT_EQ(s->debrisCursor, 0);
}

TEST_F(Module7Test, ABatchTakesTheSlotsAfterTheCursorWithItsOwnRandomDraws) {
  PutFloats(kModule7DebrisVectors, {1.0f, 2.0f, 3.0f, 1.0f, 0.1f, 0.2f, 0.3f, 0.0f});
  SetSeed(12'345);
  // The draws each piece takes, in their order: unit, unit, sign, unit,
  // sign, unit, spread, unit, spread.
  struct Draws {
    float a1, a2, s1, u1, s2, u2, ga, gu, gb;
  };
  // The expected draws come from the real generator, run from the same seed. The members are
  // filled in the order the spawn draws them; changing that order in the spawn changes nearly all
  // the values compared below, even if the number of draws stays the same.
  std::vector<Draws> expected;
  for (int n = 0; n < 2; ++n) {
    Draws d{};
    d.a1 = game::EffectRandomUnit();
    d.a2 = game::EffectRandomUnit();
    d.s1 = game::EffectRandomSign();
    d.u1 = game::EffectRandomUnit();
    d.s2 = game::EffectRandomSign();
    d.u2 = game::EffectRandomUnit();
    d.ga = game::EffectRandomSpread();
    d.gu = game::EffectRandomUnit();
    d.gb = game::EffectRandomSpread();
    expected.push_back(d);
  }
  const uint32_t seed_after = Seed();
  SetSeed(12'345);
  // After the count of 2 come the plane (0.1, 1, 0.2, -0.5), the frame number 9 and the life 77.
  game::SpawnModule7Particles(kSet, kModule7DebrisVectors, kModule7DebrisVectors + 16, 2, 0.1f, 1.0f, 0.2f, -0.5f, 9, 77);
  EXPECT_EQ(Seed(), seed_after) << "nine draws a piece";
  EXPECT_EQ(Set()->debrisCursor, 2);
  // The search starts one past the cursor, so with the cursor at 0 the batch fills slots 1 and 2
  // and leaves slot 0 free.
  EXPECT_EQ(Piece(0)->inUse, 0);
  EXPECT_EQ(Piece(3)->inUse, 0);
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    auto p = Piece(1 + n);
    const Draws& d = expected[size_t(n)];
    EXPECT_EQ(p->inUse, 1);
    EXPECT_EQ(Get(p->position), (Vec4{1.0f, 2.0f, 3.0f, 1.0f}));
    EXPECT_EQ(Get(p->velocity), (Vec4{0.1f, 0.2f, 0.3f, 0.0f}));
    EXPECT_EQ(float(p->firstAngle), d.a1 * 2.0f);
    EXPECT_EQ(float(p->secondAngle), d.a2 * 2.0f);
    // Compared exactly, so the product is written in an order that rounds like the spawn's.
    // Regrouping the factors on either side may change the last bit.
    EXPECT_EQ(float(p->firstSpin), d.s1 * (d.u1 + 1.0f) * 0.5f);
    EXPECT_EQ(float(p->secondSpin), d.s2 * (d.u2 + 1.0f) * 0.25f);
    // The y part takes a unit draw negated, while x and z take spreads. The velocity checked above
    // is still the one passed in.
    EXPECT_EQ(Get(p->gust), (Vec4{1.0f * d.ga, 2.0f * -d.gu, 3.0f * d.gb, 0.0f})) << "stored, not added";
    EXPECT_EQ(Get(p->plane), (Vec4{0.1f, 1.0f, 0.2f, -0.5f}));
    EXPECT_EQ(p->age, 0);
    EXPECT_EQ(p->gustTimer, 0);
    EXPECT_EQ(p->life, 77);
    EXPECT_EQ(p->frame, 9);
  }
  // Guards against one set of draws being shared by the whole batch.
  EXPECT_NE(float(Piece(1)->firstAngle), float(Piece(2)->firstAngle));
}

TEST_F(Module7Test, CountsBelowOneChangeNothing) {
  PutFloats(kModule7DebrisVectors, {1, 2, 3, 1, 0, 0, 0, 0});
  // The negative count matters because a comparison as unsigned would turn -3 into a batch of over
  // four billion. The untouched seed shows that the return comes before the first draw.
  for (int32_t count : {0, -3}) {
    SCOPED_TRACE(count);
    SetSeed(99);
    game::SpawnModule7Particles(kSet, kModule7DebrisVectors, kModule7DebrisVectors + 16, count, 0, 1, 0, 0, 0, 10);
    EXPECT_EQ(Seed(), 99u);
    EXPECT_EQ(Set()->debrisCursor, 0);
    for (int i = 0; i < game::kModule7DebrisCount; ++i) ASSERT_EQ(Piece(i)->inUse, 0) << i;
  }
}

TEST_F(Module7Test, AFullTableEndsTheBatchAndTheCursorsSlotIsSearchedLast) {
  PutFloats(kModule7DebrisVectors, {1, 2, 3, 1, 0, 0, 0, 0});
  for (int i = 0; i < game::kModule7DebrisCount; ++i) Piece(i)->inUse = 1;
  Piece(7)->inUse = 0;
  Piece(9)->inUse = 0;
  // From cursor 9 the search runs 10 to 511, then wraps to 0. It fills slot 7 first and slot 9
  // after it; the other three of the five pieces find no room, and the cursor stays on the last
  // slot filled.
  Set()->debrisCursor = 9;
  game::SpawnModule7Particles(kSet, kModule7DebrisVectors, kModule7DebrisVectors + 16, 5, 0, 1, 0, 0, 0, 10);
  EXPECT_EQ(Piece(7)->inUse, 1);
  EXPECT_EQ(Piece(9)->inUse, 1) << "the cursor's own slot, last";
  EXPECT_EQ(Set()->debrisCursor, 9);
}

TEST_F(Module7Test, SwirlsTakeTheFreeSlotsAfterTheCursorWithTheirVelocityScaled) {
  // With the cursor at 3 the first swirl takes slot 4. The second has to step over the live slot 5
  // and takes 6.
  for (int i : {0, 1, 5}) Swirl(i)->inUse = 1;
  Set()->swirlCursor = 3;
  PutFloats(kModule7DebrisVectors, {1, 2, 3, 1, 2.0f, 4.0f, 6.0f, 8.0f});
  game::SpawnModule7Swirl(kSet, kModule7DebrisVectors, kModule7DebrisVectors + 16, 4.0f, 2.0f, 3.0f);
  game::SpawnModule7Swirl(kSet, kModule7DebrisVectors, kModule7DebrisVectors + 16, 5.0f, 1.0f, 1.0f);
  EXPECT_EQ(Swirl(4)->inUse, 1);
  EXPECT_EQ(Swirl(6)->inUse, 1);
  EXPECT_EQ(Set()->swirlCursor, 6);
  EXPECT_EQ(Get(Swirl(4)->centre), (Vec4{1, 2, 3, 1}));
  EXPECT_EQ(Get(Swirl(4)->velocity), (Vec4{1.0f, 2.0f, 3.0f, 4.0f})) << "w scaled too";
  EXPECT_EQ(float(Swirl(4)->radius), 4.0f);
  EXPECT_EQ(float(Swirl(4)->strength), 2.0f);
  EXPECT_EQ(float(Swirl(4)->lift), 3.0f);
  EXPECT_EQ(float(Swirl(6)->radius), 5.0f);
  // All 20 live: the request is dropped.
  for (int i = 0; i < game::kModule7SwirlCount; ++i) Swirl(i)->inUse = 1;
  // The radius 9 appears nowhere else in the table, so finding it in a slot would mean that a live
  // swirl was overwritten.
  game::SpawnModule7Swirl(kSet, kModule7DebrisVectors, kModule7DebrisVectors + 16, 9.0f, 1.0f, 1.0f);
  EXPECT_EQ(Set()->swirlCursor, 6);
  for (int i = 0; i < game::kModule7SwirlCount; ++i) EXPECT_NE(float(Swirl(i)->radius), 9.0f) << i;
}

TEST_F(Module7Test, AResetClearsEveryPieceAndSwirlAndBothCursors) {
  PutFloats(kModule7DebrisVectors, {1, 2, 3, 1, 0, 0, 0, 0});
  game::SpawnModule7Particles(kSet, kModule7DebrisVectors, kModule7DebrisVectors + 16, 3, 0, 1, 0, 0, 2, 10);
  game::SpawnModule7Swirl(kSet, kModule7DebrisVectors, kModule7DebrisVectors + 16, 1, 1, 1);
  game::ResetModule7Set(kSet);
  EXPECT_EQ(Set()->debrisCursor, 0);
  EXPECT_EQ(Set()->swirlCursor, 0);
  // The spawn filled slots 1 to 3 with frame number 2. Slot 0 was never used, so the loop shows
  // that used and unused slots end with the same cleared values.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Piece(i)->inUse, 0);
    EXPECT_EQ(Piece(i)->frame, 4) << "the cleared frame number";
    EXPECT_EQ(Get(Piece(i)->position), (Vec4{0, 0, 0, 1}));
  }
  EXPECT_EQ(Swirl(1)->inUse, 0);
  EXPECT_EQ(Get(Swirl(1)->centre), (Vec4{0, 0, 0, 1}));
}

TEST_F(Module7Test, APieceUnderItsPlaneIsPutBackSlowedAndLaidFlat) {
  auto p = Piece(0);
  Airborne(0, {1.0f, -1.0f, 3.0f, 1.0f}, {0.1f, 0.2f, 0.3f, 0.0f}, 7);
  // At (1, -1, 3) the plane sum is 0.1 - 1 + 0.6 - 0.5 = -0.8, so the piece is under the ground.
  Put(p->plane, {0.1f, 1.0f, 0.2f, -0.5f});
  p->secondAngle = 0.25f;
  p->firstSpin = 0.5f;
  p->secondSpin = 0.5f;
  SetSeed(5);
  game::PrepareModule7Set(kSet);
  // The y is first solved from the plane at the old x and z: -(0.1 + 0.6 - 0.5) / 1 = -0.2. Then
  // the velocity, already halved by the friction, is added: -0.2 + 0.1 = -0.1, and x becomes 1 +
  // 0.05. Solving after the move would give a different y.
  ExpectNear(Get(p->position), {1.05f, -0.1f, 3.15f, 1.0f});
  ExpectNear(Get(p->velocity), {0.05f, 0.1f, 0.15f, 0.0f});
  EXPECT_EQ(p->gustTimer, 7) << "resting frames keep the timer";
  EXPECT_EQ(float(p->firstAngle), 1.5f) << "the resting angle";
  EXPECT_EQ(float(p->secondAngle), 0.25f) << "no tumble on the ground";
  EXPECT_EQ(p->age, 1);
  EXPECT_EQ(Seed(), 5u) << "no gust drawn";
  // A plane with ny = 0 cannot place the piece: it keeps its y.
  Put(p->plane, {1.0f, 0.0f, 0.0f, -10.0f});
  // The plane sum is 1 - 10 = -9, so the piece still counts as under the ground, but solving for y
  // would divide by zero. With no velocity, a change in the position could only come from that
  // solve.
  Put(p->position, {1.0f, -1.0f, 3.0f, 1.0f});
  Put(p->velocity, {0.0f, 0.0f, 0.0f, 0.0f});
  game::PrepareModule7Set(kSet);
  ExpectNear(Get(p->position), {1.0f, -1.0f, 3.0f, 1.0f});
}

TEST_F(Module7Test, AnAirbornePieceGetsAGustWhenItsTimerRunsOut) {
  StillAir();
  auto p = Piece(0);
  // A timer of 1 runs out in this very frame.
  Airborne(0, {0, 5, 0, 1}, {0.5f, 0.0f, 0.0f, 0.0f}, 1);
  // The step draws spread, unit, spread and then the timer's value: choose
  // the seed so that the fourth draw gives 1,000 (seed 2,000).
  const uint32_t start = SeedBefore(SeedBefore(SeedBefore(SeedBefore(2'000))));
  SetSeed(start);
  const float a = game::EffectRandomSpread(), u = game::EffectRandomUnit(), b = game::EffectRandomSpread();
  ASSERT_EQ(game::EffectRandomNext(), 1'000u);
  // Recording the draws moved the seed, so it is put back for the step to draw the same four
  // values.
  SetSeed(start);
  game::PrepareModule7Set(kSet);
  EXPECT_EQ(p->gustTimer, 100);
  const Vec4 impulse{1.0f * a, 2.0f * -u, 3.0f * b, 0.0f};
  EXPECT_EQ(Get(p->gust), impulse);
  // Unlike at the spawn, the gust is added to the velocity as well as stored. It is added before
  // the integration, so the position below moves by the new velocity in the same frame.
  ExpectNear(Get(p->velocity), {0.5f + impulse[0], impulse[1], impulse[2], 0.0f});
  ExpectNear(Get(p->position), {0.5f + impulse[0], 5.0f + impulse[1], impulse[2], 1.0f});
  // The next frames count the timer down without drawing.
  const uint32_t seed = Seed();
  game::PrepareModule7Set(kSet);
  EXPECT_EQ(p->gustTimer, 99);
  EXPECT_EQ(Seed(), seed);
}

TEST_F(Module7Test, GravityFlutterDragAndTumbleInThatOrder) {
  WriteBE<float>(game::kModule7GravityStep, 0.5f);
  WriteBE<float>(game::kModule7FlutterBase, 0.75f);
  WriteBE<float>(game::kModule7FlutterDepth, 0.25f);
  WriteBE<float>(game::kModule7DragFactor, 0.9f);
  // A period of 2 brings the first angle 3 to 3 - 3 x 2 = -3.
  WriteBE<float>(game::kModule7AnglePeriod, 2.0f);
  WriteBE<float>(game::kModule7AnglePeriodReciprocal, 0.5f);
  auto p = Piece(0);
  Airborne(0, {0, 5, 0, 1}, {1.0f, 2.0f, 0.0f, 0.0f});
  p->firstAngle = 3.0f;
  p->secondAngle = 1.0f;
  p->firstSpin = 0.125f;
  p->secondSpin = -0.25f;
  game::PrepareModule7Set(kSet);
  // Gravity comes first, then flutter, then drag: (2 - 0.5) x (0.75 + 0.25 x sin(-3)) x 0.9 is
  // about 0.965. With the angle left at 3 the result would be about 1.060, so a missing reduction
  // shows. Flutter acts on y alone; x only takes the drag, 1 x 0.9.
  const float vy = ((2.0f - 0.5f) * (0.75f + 0.25f * std::sin(-3.0f))) * 0.9f;
  ExpectNear(Get(p->velocity), {0.9f, vy, 0.0f, 0.0f});
  ExpectNear(Get(p->position), {0.9f, 5.0f + vy, 0.0f, 1.0f});
  // The spin is added after the flutter has used the angle: 3 + 0.125 here, and 1 - 0.25 = 0.75
  // for the second angle.
  EXPECT_EQ(float(p->firstAngle), 3.125f) << "the stored angle is not reduced";
  EXPECT_EQ(float(p->secondAngle), 0.75f);
  EXPECT_EQ(p->gustTimer, 999);
}

TEST_F(Module7Test, SwirlsWhirlAroundTheirAxisAndLiftWhatIsInside) {
  StillAir();
  WriteBE<float>(game::kModule7SwirlPushFactor, 0.5f);
  // The depth falls from 1 at the centre to 0 at the radius. For the offset (1, 0, 3) the distance
  // is sqrt(10), about 3.162, so the depth is about 0.209.
  const float inside = 1.0f - std::sqrt(10.0f) / 4.0f;
  // Depth times strength 2 times push factor 0.5 gives the sideways push. The lift is scaled by
  // the depth alone, without the push factor.
  const float k = inside * 2.0f * 0.5f;
  struct Case {
    const char* name;
    Vec4 offset;
    Vec4 push;
  };
  // The sideways push follows (offset z, 0, -offset x), at right angles to the offset, so a piece
  // straight above or below gets lift only, and upward in both cases. At the centre the distance
  // is 0, and a division by it must not reach the velocity. Outside, a depth carried on below 0
  // would pull the piece down: 1 - 4.5/4 = -0.125.
  const Case cases[] = {
      {"beside", {1, 0, 3, 0}, {3.0f * k / std::sqrt(10.0f), inside * 3.0f, -k / std::sqrt(10.0f), 0}},
      {"at the centre", {0, 0, 0, 0}, {0, 3.0f, 0, 0}},
      {"above", {0, 2, 0, 0}, {0, 1.5f, 0, 0}},
      {"below", {0, -2, 0, 0}, {0, 1.5f, 0, 0}},
      {"on the sphere", {0, 0, 4, 0}, {0, 0, 0, 0}},
      {"outside", {0, 0, 4.5f, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game::ResetModule7Set(kSet);
    const Vec4 centre{10, 20, 30, 1};
    // Slot 3 and a centre away from the origin show that the table is searched past free slots and
    // that the offset counts, not the piece's own position.
    StartSwirl(3, centre, 4.0f, 2.0f, 3.0f);
    Airborne(0, {centre[0] + c.offset[0], centre[1] + c.offset[1], centre[2] + c.offset[2], 1.0f}, {});
    game::PrepareModule7Set(kSet);
    ExpectNear(Get(Piece(0)->velocity), c.push);
  }
}

// The reach is the rounded distance against the radius: a piece whose
// squared offset exceeds the radius squared but whose root rounds to the
// radius is inside (its push is zero times the lift, so an infinite lift
// gives not-a-number), one whose root rounds above it is not.
TEST_F(Module7Test, TheSwirlsReachIsTheRoundedDistance) {
  StillAir();
  WriteBE<float>(game::kModule7SwirlPushFactor, 0.5f);
  struct Case {
    const char* name;
    Vec4 offset;
    bool reached;
  };
  // 5^2 + 0.0014^2 rounds to 25 + 2^-19, whose root rounds to 5; 5^2 + 0.01^2
  // has a root of about 5.00001.
  const Case cases[] = {
      {"on the sphere", {5, 0, 0, 0}, true},
      {"a rounding outside", {5, 0, 0.0014f, 0}, true},
      {"just outside", {5, 0, 0.01f, 0}, false},
      {"far outside", {0, 50, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game::ResetModule7Set(kSet);
    // The strength is finite while the lift is infinite, so at depth 0 the sideways push stays 0
    // and only the y velocity turns into not-a-number. That marks a reached piece which would
    // otherwise look the same as one left alone.
    StartSwirl(0, {0, 0, 0, 1}, 5.0f, 2.0f, INFINITY);
    Airborne(0, {c.offset[0], c.offset[1], c.offset[2], 1.0f}, {});
    game::PrepareModule7Set(kSet);
    EXPECT_EQ(std::isnan(float(Piece(0)->velocity[1])), c.reached);
    EXPECT_EQ(float(Piece(0)->velocity[0]), 0.0f);
  }
}

TEST_F(Module7Test, SwirlsDecayMoveAfterThePiecesAndWeakOnesAreFreed) {
  StillAir();
  WriteBE<float>(game::kModule7SwirlPushFactor, 1.0f);
  WriteBE<float>(game::kModule7SwirlDecay, 0.5f);
  // The swirl moves 10 along x a frame: the piece sees it where it was.
  StartSwirl(0, {0, 0, 0, 1}, 1.0f, 4.0f, 0.0f, {10, 0, 0, 0});
  Airborne(0, {0.5f, 0, 0, 1}, {});
  game::PrepareModule7Set(kSet);
  // The depth is 1 - 0.5/1 = 0.5, and times strength 4 the push is -2 along z. Had the swirl moved
  // or decayed first, the piece would have been out of reach or pushed by half as much.
  ExpectNear(Get(Piece(0)->velocity), {0, 0, -(1.0f - 0.5f) * 4.0f, 0});
  ExpectNear(Get(Swirl(0)->centre), {10, 0, 0, 1});
  EXPECT_EQ(float(Swirl(0)->strength), 2.0f);
  game::PrepareModule7Set(kSet);
  EXPECT_EQ(float(Swirl(0)->strength), 1.0f);
  EXPECT_EQ(Swirl(0)->inUse, 1) << "1 is not below c1";
  // The strength is tested as it stands at the start of the swirl's step, before the decay. Here 1
  // passes and becomes 0.5, and only the next frame finds it below c1 and frees the slot.
  game::PrepareModule7Set(kSet);
  EXPECT_EQ(float(Swirl(0)->strength), 0.5f);
  game::PrepareModule7Set(kSet);
  EXPECT_EQ(Swirl(0)->inUse, 0);
  EXPECT_EQ(Get(Swirl(0)->centre), (Vec4{0, 0, 0, 1})) << "cleared, not moved";

  // Started below c1: freed by its first step, after pushing nothing.
  game::ResetModule7Set(kSet);
  // The depth at distance 1 is 1 - 1/5 = 0.8, so the one push is 0.8 x 0.2 = 0.16 up and -0.8 x
  // 0.3 = -0.24 along z.
  StartSwirl(2, {0, 0, 0, 1}, 5.0f, 0.3f, 0.2f);
  Airborne(0, {1, 0, 0, 1}, {});
  game::PrepareModule7Set(kSet);
  EXPECT_EQ(Swirl(2)->inUse, 0);
  // In still air nothing else changes the velocity, so a second push from the freed swirl would
  // show as a doubled value.
  game::PrepareModule7Set(kSet);
  // The pieces are stepped before the swirls: it pushes in the frame that
  // frees it, and never again.
  ExpectNear(Get(Piece(0)->velocity), {0, 0.8f * 0.2f, -0.8f * 0.3f, 0});
}

TEST_F(Module7Test, PushFieldsPushOutwardByTheirDepth) {
  StillAir();
  // The second entry of the table, written directly, so the step has to look past the first.
  auto field = rex::GuestRef<game::Module7PushField>(Set()->pushFields + 32);
  field->centre[0] = 0.0f;
  field->centre[1] = 0.0f;
  field->centre[2] = 0.0f;
  field->centre[3] = 0.0f;
  field->radius = 2.0f;
  field->inUse = 1;
  // The piece's w is 0 like the centre's, so the offset has no w part.
  Airborne(0, {0, 0, 0.5f, 0}, {});
  game::PrepareModule7Set(kSet);
  // The push is the radius less the distance, 2 - 0.5 = 1.5, directed away from the centre. It is
  // not divided by the radius as a swirl's depth is, which would give 0.75.
  ExpectNear(Get(Piece(0)->velocity), {0, 0, 1.5f, 0});
}

TEST_F(Module7Test, APieceLivesExactlyItsLifeInFrames) {
  StillAir();
  for (int32_t life : {3, 0, -2}) {
    SCOPED_TRACE(life);
    game::ResetModule7Set(kSet);
    Airborne(0, {0, 5, 0, 1}, {1, 0, 0, 0});
    Piece(0)->life = life;
    int moves = 0;
    // Six frames outlast the longest life by more than one, since a piece with life 3 moves in
    // three frames and is freed in the fourth.
    for (int frame = 0; frame < 6; ++frame) {
      const float x = Piece(0)->position[0];
      game::PrepareModule7Set(kSet);
      // Freeing a piece also sets its x back to 0, which would look like a move. Only pieces still
      // in use are counted.
      if (Piece(0)->inUse != 0 && float(Piece(0)->position[0]) != x) ++moves;
    }
    EXPECT_EQ(moves, std::max(life, 0));
    EXPECT_EQ(Piece(0)->inUse, 0);
    EXPECT_EQ(Get(Piece(0)->position), (Vec4{0, 0, 0, 1})) << "freed unmoved, cleared";
  }
}

// --- The prepare --------------------------------------------------------------

class Module7PrepareTest : public Module7Test {
 protected:
  void SetUp() override {
    Module7Test::SetUp();
    game::FxModule7Reset(kModule7DebrisObject);
    // The module object is tied to the set that the base fixture has just built, so the base
    // set-up has to run first. The tear-down goes the other way and releases the object before the
    // set.
    game::FxModule7Create(kModule7DebrisObject, kSet);
    WriteBE<float>(game::kModule7QuadX0, -1.0f);
    WriteBE<float>(game::kModule7QuadX1, 1.0f);
    WriteBE<float>(game::kModule7QuadHeight, 2.0f);
    WriteBE<float>(game::kModule7CellStepA, 0.25f);
    WriteBE<float>(game::kModule7CellStepB, 0.125f);
  }
  void TearDown() override {
    game::FxModule7Release(kModule7DebrisObject);
    Module7Test::TearDown();
  }
  static rex::GuestRef<game::EffectModuleBuffers> Object() { return rex::GuestRef<game::EffectModuleBuffers>(kModule7DebrisObject); }
  // A quad is four vertices of 32 bytes in a row, so quad n starts at vertex 4 * n. The half
  // chooses between the object's two buffers.
  static rex::GuestRef<game::Module7Vertex> Vertex(uint32_t half, uint32_t i) {
    return rex::GuestRef<game::Module7Vertex>(Object()->buffer[half] + 32 * i);
  }
  static Vec4 Position(uint32_t half, uint32_t i) {
    auto v = Vertex(half, i);
    return {v->x, v->y, v->z, 0.0f};
  }
  // The angles and the frame number are written after Airborne, which clears the whole piece.
  // Spins and velocity stay as it leaves them.
  void Live(int i, Vec4 position, float first, float second, int32_t frame) {
    Airborne(i, position, {});
    Piece(i)->firstAngle = first;
    Piece(i)->secondAngle = second;
    Piece(i)->frame = frame;
  }
};

TEST_F(Module7PrepareTest, EachFrameNumberPicksItsCell) {
  struct Case {
    int32_t frame;
    float s, t;  // the offsets added to the template
  };
  // Cells lie four to a row: frame 5 is column 5 % 4 = 1 and row 5 / 4 = 1, giving 0.25 and 0.125.
  // The frame -5 pins division that truncates toward zero, with remainder -1 and quotient -1;
  // flooring would give column 3 and row -2.
  const Case cases[] = {{0, 0, 0}, {5, 0.25f, 0.125f}, {3, 0.75f, 0}, {-5, -0.25f, -0.125f}};
  // Template (a, b) per corner: (0, 0), (cA, 0), (cA, cB), (0, cB).
  const float a[4] = {0, 0.25f, 0.25f, 0}, b[4] = {0, 0, 0.125f, 0.125f};
  for (int n = 0; n < 4; ++n) Live(n, {1, 2, 3, 1}, 0, 0, cases[n].frame);
  game::FxModule7Prepare(kModule7DebrisObject, kSet);
  ASSERT_EQ(Object()->count[0], 16u);
  for (uint32_t n = 0; n < 4; ++n) {
    SCOPED_TRACE(cases[n].frame);
    for (uint32_t k = 0; k < 4; ++k) {
      EXPECT_EQ(float(Vertex(0, 4 * n + k)->s), a[k] + cases[n].s) << k;
      EXPECT_EQ(float(Vertex(0, 4 * n + k)->t), b[k] + cases[n].t) << k;
    }
  }
  // Unturned, the corners sit at the template's x and y about the position.
  ExpectNear(Position(0, 0), {0, 2, 3, 0});
  ExpectNear(Position(0, 1), {0, 4, 3, 0});
  ExpectNear(Position(0, 2), {2, 4, 3, 0});
  ExpectNear(Position(0, 3), {2, 2, 3, 0});
}

TEST_F(Module7PrepareTest, TheFirstAngleTurnsAboutXAndTheSecondAboutY) {
  const float quarter = std::numbers::pi_v<float> / 2;
  Live(0, {0, 0, 0, 1}, quarter, 0, 0);
  Live(1, {0, 0, 0, 1}, 0, quarter, 0);
  game::FxModule7Prepare(kModule7DebrisObject, kSet);
  // Corner 1 (x0, h, 0): about x the height turns into z; corner 0 (x0, 0,
  // 0): about y its x turns into -z.
  ExpectNear(Position(0, 1), {-1, 0, 2, 0});
  // Vertices 4 and 5 are the second piece's corners 0 and 1. The turn about y leaves the height of
  // 2 as it was.
  ExpectNear(Position(0, 4), {0, 0, 1, 0});
  ExpectNear(Position(0, 5), {0, 2, 1, 0});
}

// Each quad's corners are those of the guest routines, bit for bit:
// BuildRotationFromAngles(first, c0, second), the position composed in with
// TranslateMatrix and the template's corners through
// TransformPointsPerspective. The angles include signed zeros, a tiny one
// (the products' flush mode), a large one (the true remainder), a NaN and
// an infinity.
TEST_F(Module7PrepareTest, TheCornersAreThoseOfTheMatrixRoutines) {
  const float angles[][2] = {{0.0f, 0.0f},      {-0.0f, -0.0f},   {0.5f, 0.25f},  {-2.0f, 3.5f},
                             {1e-30f, 0.7f},    {0.3f, -1e-38f},  {1000.0f, -750.25f},
                             {NAN, 0.5f},       {0.5f, INFINITY}, {3.14159265f, -3.14159265f}};
  const int n = int(std::size(angles));
  WriteBE<float>(game::kEffectC0, 0.125f);  // Rz(c0) turns too, and the corners sit at z = c0
  for (int i = 0; i < n; ++i) Live(i, {float(i), -2.5f, 0.75f * float(i), 1}, angles[i][0], angles[i][1], i);
  game::FxModule7Prepare(kModule7DebrisObject, kSet);
  ASSERT_EQ(Object()->count[0], 4u * uint32_t(n));
  // Three areas of 64 bytes, one after the other: the matrix, the four template corners and the
  // four transformed points, 0xC0 bytes in all.
  constexpr uint32_t kMatrix = 0x40081000, kCorners = 0x40081040, kPoints = 0x40081080;
  Claim(kMatrix, 0xC0);
  const float corners[4][2] = {{-1, 0.125f}, {-1, 2}, {1, 2}, {1, 0.125f}};
  for (uint32_t k = 0; k < 4; ++k) PutFloats(kCorners + 16 * k, {corners[k][0], corners[k][1], 0.125f, 0.0f});
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    game::BuildRotationFromAngles(kMatrix, angles[i][0], 0.125f, angles[i][1]);
    game::TranslateMatrix(kMatrix, kMatrix, float(i), -2.5f, 0.75f * float(i));
    game::TransformPointsPerspective(kPoints, kCorners, 4, kMatrix);
    for (uint32_t k = 0; k < 4; ++k) {
      auto v = Vertex(0, 4 * uint32_t(i) + k);
      // The raw bits are compared because float equality would fail on matching NaNs and would
      // accept -0 for +0.
      EXPECT_EQ(v->x.raw(), rex::GuestRef<rex::be<float>>(kPoints + 16 * k)->raw()) << k;
      EXPECT_EQ(v->y.raw(), rex::GuestRef<rex::be<float>>(kPoints + 16 * k + 4)->raw()) << k;
      EXPECT_EQ(v->z.raw(), rex::GuestRef<rex::be<float>>(kPoints + 16 * k + 8)->raw()) << k;
    }
  }
}

TEST_F(Module7PrepareTest, ThePrepareFillsTheGameHalfOnlyWithLivePieces) {
  Object()->index = 1;
  // Filled with ones so that the unused vertex fields checked below read 0 only if the prepare
  // writes them.
  std::memset(rex::GuestToHost(Object()->buffer[1]), 0xFF, game::kModule7BufferBytes);
  // A count no prepare could give, since counts here are multiples of four. It shows that the
  // other half is left alone.
  Object()->count[0] = 77;
  game::FxModule7Prepare(kModule7DebrisObject, kSet);
  EXPECT_EQ(Object()->count[1], 0u) << "no live piece";
  EXPECT_EQ(Object()->count[0], 77u) << "the render half is not touched";
  for (int i = 0; i < game::kModule7DebrisCount; ++i) Live(i, {float(i), 0, 0, 1}, 0.5f, 0.25f, i % 16);
  // With one slot free, 511 pieces give 511 x 4 = 2,044 vertices.
  Piece(10)->inUse = 0;
  game::FxModule7Prepare(kModule7DebrisObject, kSet);
  EXPECT_EQ(Object()->count[1], 2'044u);
  for (int i = 0; i < game::kModule7DebrisCount; ++i) Piece(i)->inUse = 1;
  game::FxModule7Prepare(kModule7DebrisObject, kSet);
  ASSERT_EQ(Object()->count[1], 2'048u) << "512 pieces fill the buffer";
  for (uint32_t v = 0; v < 2'048; ++v) {
    ASSERT_EQ(Vertex(1, v)->unused[0], 0u) << v;
    ASSERT_EQ(Vertex(1, v)->unused[2], 0u) << v;
  }
  // The last piece's corner 0 has x = -1 and y = 0, so the first angle does not move it and the
  // second leaves x = -cos(0.25), about 510.031 in all. Floats near 511 lie about 0.00003 apart,
  // hence the wider tolerance.
  EXPECT_NEAR(float(Vertex(1, 4 * 511)->x), 511.0f - std::cos(0.25f), 1e-3f);
}

// --- Through group B ----------------------------------------------------------

constexpr uint32_t kModule7DebrisBuffer = 0x40090000;
constexpr uint32_t kModule7DebrisOwner = 0x40090100;
constexpr uint32_t kBlock = 0x40090200;

TEST_F(Module7Test, RequestsReachModule7AndItsQuadsTheRenderHalf) {
  Claim(kModule7DebrisBuffer, sizeof(game::EffectRequestBuffer));
  Claim(kBlock, sizeof(game::EffectGroupB));
  game::InitEffectRequestBuffer(kModule7DebrisBuffer);
  game::AllocEffectRequestStorage(kModule7DebrisBuffer, kModule7DebrisOwner);
  game::InitEffectGroupBObject(kBlock);
  game::InitEffectGroupB(kBlock);
  auto b = rex::GuestRef<game::EffectGroupB>(kBlock);
  // Group B builds a set of its own, so the results are read from this one and not from the
  // fixture's kSet.
  const uint32_t set = b->module7Set;
  ASSERT_NE(rex::GuestRef<Module7ParticleSet>(set)->debris, 0u);
  // The order carries the data across frames. The buffers are swapped first, handing the last
  // frame's quads to the render side; the request halves are swapped before the dispatch, so that
  // it reads what was just posted; the prepare comes last and fills the half that is now the
  // game's.
  auto frame = [&] {
    game::SwapEffectGroupBBuffers(kBlock);
    game::SwapEffectRequestHalves(kModule7DebrisBuffer);
    game::DispatchEffectBuffer(kBlock, kModule7DebrisBuffer);
    game::PrepareEffectGroupB(kBlock);
  };
  PutFloats(game::kModule7GustVector, {0, 0, 0, 0});
  // The swirl's centre (5, 5, 5) is about 5.39 from the pieces at (1, 2, 3), beyond its radius of
  // 2, so it does not push them. With the gust vector at zero, random gusts cannot move them
  // either.
  PutFloats(kModule7DebrisVectors, {1, 2, 3, 1, 0, 0.1f, 0, 0, 5, 5, 5, 1});
  game::PostEffectKind5(kModule7DebrisBuffer, kModule7DebrisVectors, kModule7DebrisVectors + 16, 3, 0, 1, 0, 0, 6, 90);
  game::PostEffectKind6(kModule7DebrisBuffer, kModule7DebrisVectors + 32, kModule7DebrisVectors + 16, 2.0f, 3.0f, 1.0f);
  frame();
  auto pieces = [&] {
    int live = 0;
    const uint32_t debris = rex::GuestRef<Module7ParticleSet>(set)->debris;
    for (int i = 0; i < game::kModule7DebrisCount; ++i) {
      live += rex::GuestRef<Module7Particle>(debris + 112 * uint32_t(i))->inUse != 0;
    }
    return live;
  };
  EXPECT_EQ(pieces(), 3);
  // The first swirl takes slot 1, as the search starts after cursor 0.
  EXPECT_EQ(rex::GuestRef<Module7ParticleSet>(set)->swirlCursor, 1);
  frame();  // the swap hands the first frame's quads to the render side
  // Three pieces of four vertices each.
  EXPECT_EQ(Modules()->module7.renderCount, 12u);
  const uint32_t render = Modules()->module7.renderBuffer;
  // Four bytes in is the first vertex's y: the thrown height 2 plus one frame's velocity of 0.1.
  EXPECT_NEAR(rex::Load<float>(render + 4), 2.1f, 0.1f) << "the first corner near the thrown position";
  // Kind 2 (a bare record) clears them all.
  auto buffer = rex::GuestRef<game::EffectRequestBuffer>(kModule7DebrisBuffer);
  // The record is written by hand at the buffer's next free guest address: the kind in its first
  // four bytes, and the position moved on by 16 so that the dispatch sees it.
  const uint32_t at = buffer->writePosition;
  rex::Store<int32_t>(at, 2);
  buffer->writePosition = at + 16;
  frame();
  EXPECT_EQ(pieces(), 0);
  EXPECT_EQ(rex::GuestRef<Module7ParticleSet>(set)->debrisCursor, 0);
  EXPECT_EQ(rex::GuestRef<Module7ParticleSet>(set)->swirlCursor, 0);
  game::ReleaseEffectGroupB(kBlock);
  game::DestroyEffectRequestBuffer(kModule7DebrisBuffer);
}

}  // namespace
