// The cars' effect emitters: seeding, the per-frame update and nearness, the
// wheel trails (into module 2 of a real effect system), and the swirls, puffs,
// rear bursts and anchor they post (read back from the request buffer).
#include <array>
#include <cmath>
#include <vector>

#include "effect_test.h"
#include "game/car_dynamics/derived_state.h"
#include "game/course/course_data.h"
#include "game/effect_modules/effect_module_state.h"
#include "game/effect_modules/module2_render.h"
#include "game/particle_effects/car_effect_emitters.h"
#include "game/particle_effects/module12_spinning.h"
#include "game/particle_effects/module2_trails.h"
#include "game/particle_effects/module3_particles.h"
#include <string>
#include "rex/memory/guest_heap.h"

namespace {

using game::CarDisplayRecord;
using game::CarEffectEmitter;
using game::CarEffectEmitterSet;
namespace ce = game::car_effects;
using Vec4 = std::array<float, 4>;

constexpr uint32_t kCarEffectEmittersSystem = 0x400B0000;
// The set's own record only. The array of emitters it points to is a block of the general heap, so
// its address changes whenever the set is made again.
constexpr uint32_t kCarEffectEmittersSet = 0x400B0100;
constexpr uint32_t kConfiguration = 0x400B0200;
constexpr uint32_t kSetup = 0x400B0300;
constexpr uint32_t kPose = 0x400B0400;

// The request records posted since the buffer was last emptied.
struct Posted {
  // The kinds the tests look for: 3 a rear burst, 4 an anchor, 6 a swirl, 7 a puff.
  int32_t kind;
  // Guest address of the record's first word, the kind. The tests read the other fields at byte
  // offsets from here, so an entry is good only until the buffer is emptied and written again.
  uint32_t record;
};

// A real effect system with a set of four car emitters, car 0 viewed (role 0) and the others role
// 1. One pose record serves all cars: a test changes it, calls Frame for a car, then reads the
// posted requests, the emitter's fields or module 2's trails.
class CarEmitterTest : public vk8test::EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    Claim(kCarEffectEmittersSystem, sizeof(game::EffectSystem));
    game::ResetEffectBuffers(kCarEffectEmittersSystem);
    game::CreateEffectSystem(kCarEffectEmittersSystem);
    Claim(kCarEffectEmittersSet, sizeof(CarEffectEmitterSet));
    Claim(kConfiguration, 20);
    Claim(kSetup, 104);
    Claim(kPose, sizeof(CarDisplayRecord));
    WriteBE<float>(game::kEffectC0, 0.0f);
    WriteBE<float>(game::kEffectC1, 1.0f);
    // Our values: plain numbers that show each term.
    const std::pair<uint32_t, float> values[] = {
        {ce::TrailWidthFactorA, 0.5f}, {ce::BurstAndWidthScale, 2.0f}, {ce::LiftScale, 1.0f},
        {ce::LiftBase, 0.0f}, {ce::NearDistance, 50.0f}, {ce::WrapDistance, 900.0f},
        {ce::EmitThreshold, 0.5f}, {ce::TrailPointScale, 2.0f}, {ce::MotionScale, 1.0f},
        {ce::AxisLength, 3.0f}, {ce::AnchorOffset, 2.0f}, {ce::BurstOffset, 1.0f}, {ce::MidFactor, 0.5f},
        {ce::SwirlGainScale, 0.25f}, {ce::NoiseLevelLow, 0.0f}, {ce::NoiseLevelHigh, 1.0f},
        {ce::SwirlRadius, 4.0f}, {ce::FrontPuffThreshold, 0.6f}, {ce::RearPuffThreshold, 0.6f},
        {ce::PuffMinWidth, 0.1f}, {ce::BurstWeightMin, 0.5f}, {ce::RearDriveThreshold, 0.6f},
    };
    for (const auto& [address, value] : values) WriteBE<float>(address, value);
    // Making the emitters frees an array the set already holds, so the counts and pointers are
    // reset before the first creation.
    game::ResetEffectEmitterCounts(kCarEffectEmittersSet);
    // The car count is the word at offset 16 of the configuration; the set's count and the size of
    // its array follow from it.
    WriteBE<int32_t>(kConfiguration + 16, 4);
    game::CreateCarEffectEmitters(kCarEffectEmittersSet, kConfiguration);
    // Seeding turns the constants written above into stored widths and lifts, so a test that
    // changes such a constant afterwards has to seed again to see it.
    for (uint32_t i = 0; i < 4; ++i) Seed(i, i == 0 ? 0 : 1);
    // Wheel points without lifts, so that positions read plainly.
    for (uint32_t i = 0; i < 4; ++i) {
      // With LiftScale 1 the seeded lifts are raw 24-bit draws, 3,960,563 for car 0's first wheel,
      // which would swamp the small coordinates the tests compare.
      for (int k = 0; k < 4; ++k) Emitter(i)->wheelLifts[k] = 0.0f;
    }
    // A pose on a flat road, wheels on the plain surface, nothing skidding.
    auto p = Pose();
    std::memset(p.get(), 0, sizeof(CarDisplayRecord));
    p->courseNormal[1] = 1.0f;
    for (int k = 0; k < 4; ++k) p->wheelWords[k] = 0;
    EmptyRequests();
  }
  void TearDown() override {
    // The emitters go before the effect system they post into. A test may have released the set
    // already; its pointer and count are then 0.
    game::ReleaseEffectEmitters(kCarEffectEmittersSet);
    game::DestroyEffectSystem(kCarEffectEmittersSystem);
    EffectTest::TearDown();
  }

  // The role is at offset 8 of the setup record. The width at 48 serves the front wheels 0 and 1,
  // the one at 52 the rear wheels 2 and 3. Seeding again restarts the car's random sequence from
  // its index, so it also discards lifts and countdowns a test has set.
  void Seed(uint32_t i, int32_t role, float first = 0.4f, float second = 0.6f) {
    WriteBE<int32_t>(kSetup + 8, role);
    WriteBE<int32_t>(kSetup + 36, 1);
    WriteBE<float>(kSetup + 48, first);
    WriteBE<float>(kSetup + 52, second);
    game::InitCarEffectEmitter(kCarEffectEmittersSet, i, kSetup);
  }
  static rex::GuestRef<CarEffectEmitterSet> Set() { return rex::GuestRef<CarEffectEmitterSet>(kCarEffectEmittersSet); }
  // No bounds check: index 5 is meaningful only once the set has been made for six cars. The base
  // is loaded at each call, but a reference kept by a test goes stale when the array is made anew.
  static uint32_t EmitterAddress(uint32_t i) { return Set()->emitters + i * uint32_t(sizeof(CarEffectEmitter)); }
  static rex::GuestRef<CarEffectEmitter> Emitter(uint32_t i) { return rex::GuestRef<CarEffectEmitter>(EmitterAddress(i)); }
  static rex::GuestRef<CarDisplayRecord> Pose() { return rex::GuestRef<CarDisplayRecord>(kPose); }
  static rex::GuestRef<game::EffectRequestBuffer> Buffer() {
    return rex::GuestRef<game::EffectRequestBuffer>(game::EffectWorker()->requestBufferA);
  }
  static void EmptyRequests() { game::ResetEffectCounts(game::EffectWorker()->requestBufferA); }
  // Walks the buffer from its base to the write position. Records differ in length, so each step
  // asks for the size of the kind just read; a kind with size 0 would keep the loop from ending.
  static std::vector<Posted> Requests() {
    std::vector<Posted> posted;
    for (uint32_t at = Buffer()->writeBase; at < Buffer()->writePosition;) {
      const int32_t kind = rex::Load<int32_t>(at);
      posted.push_back({kind, at});
      at += game::GetEffectRequestSize(kind);
    }
    return posted;
  }
  // Keeps posting order, which the swirl and puff tests rely on when they compare whole lists.
  // Each call walks the buffer afresh.
  static std::vector<Posted> Requests(int32_t kind) {
    std::vector<Posted> found;
    for (const Posted& p : Requests()) {
      if (p.kind == kind) found.push_back(p);
    }
    return found;
  }
  static Vec4 VectorAt(uint32_t address) {
    return {rex::Load<float>(address), rex::Load<float>(address + 4), rex::Load<float>(address + 8),
            rex::Load<float>(address + 12)};
  }
  // The trail set belongs to group A of the effect system, so it is reached through two loaded
  // pointers rather than a fixed address.
  static rex::GuestRef<game::Module2TrailSet> Trails() {
    const uint32_t group_a = rex::GuestRef<game::EffectSystem>(kCarEffectEmittersSystem)->groupA;
    return rex::GuestRef<game::Module2TrailSet>(rex::GuestRef<game::EffectGroupA>(group_a)->module2Set);
  }
  // Car i's frame at course distance d (car 0 the viewed car at 100).
  void Frame(uint32_t i, float distance) {
    // Only the distance is set here. Everything else in the pose stays as the last change left it,
    // so two cars updated in a row share wheel points, surfaces and skids unless the test alters
    // them between the calls.
    Pose()->coursePosition = distance;
    game::UpdateCarEffects(kCarEffectEmittersSet, i, kPose);
  }
};

TEST_F(CarEmitterTest, SeedingDrawsFromTheCarsOwnSequence) {
  // The sequence from state i: state = state x 1,664,525 + 1,013,904,223.
  auto states = [](uint32_t state) {
    // Seventeen states: four draws for each of the four wheels, then one for the burst countdown.
    // The unsigned product wraps at 32 bits, which is part of the sequence.
    std::vector<uint32_t> s;
    for (int n = 0; n < 17; ++n) s.push_back(state = state * 1'664'525u + 1'013'904'223u);
    return s;
  };
  for (uint32_t i : {0u, 3u}) {
    SCOPED_TRACE(i);
    // SetUp has seeded these cars once already. The second seeding must give the same numbers,
    // since the sequence starts from the car's index and not from where it stood.
    Seed(i, i == 0 ? 0 : 1);
    auto e = Emitter(i);
    const auto s = states(i);
    EXPECT_EQ(float(e->wheelLifts[0]), float(s[0] >> 8)) << "lift = d x 1 + 0";
    if (i == 0) {
      // From state 0 the first state is 1,013,904,223; shifted right by 8 it is 3,960,563, which a
      // float holds exactly.
      EXPECT_EQ(float(e->wheelLifts[0]), 3'960'563.0f);
    }
    EXPECT_EQ(float(e->wheelLifts[1]), float(s[4] >> 8)) << "four draws a wheel";
    // The remainder puts the first countdown between 0 and 119 frames, different from car to car.
    EXPECT_EQ(e->burstCountdown, int32_t(s[16] % 120u));
    EXPECT_EQ(e->randomState, s[16]);
    // Two slots a car: car 0 gets 0 and car 3 gets 6.
    EXPECT_EQ(e->anchorSlot, int32_t(2 * i));
    EXPECT_EQ(e->owner, kCarEffectEmittersSet);
    EXPECT_EQ(float(e->swirlSign), 1.0f);
    // Front width 0.4 times TrailWidthFactorA 0.5 times BurstAndWidthScale 2 is 0.4 again. Halving
    // and doubling are exact in floats, so plain equality holds.
    EXPECT_EQ(float(e->trailWidths[0]), 0.4f * 0.5f * 2.0f);
    EXPECT_EQ(float(e->trailWidths[3]), 0.6f * 0.5f * 2.0f);
    EXPECT_EQ(e->role, i == 0 ? 0 : 1);
    EXPECT_EQ((std::array<float, 4>{e->previousWheelPoints[1][0], e->previousWheelPoints[1][1],
                                    e->previousWheelPoints[1][2], e->previousWheelPoints[1][3]}),
              (std::array<float, 4>{0, 0, 0, 1}));
  }
}

TEST_F(CarEmitterTest, TheSetIsMadeForTheScenesCarsAndReleasedWithThem) {
  EXPECT_EQ(Set()->count, 4);
  EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(Set()->emitters), 4 * sizeof(CarEffectEmitter));
  // Counted before the set is made again: one array in, one array out must leave the number of
  // live blocks unchanged, although the new block is larger.
  const auto live = rex::memory::GeneralHeap().LiveBlocks();
  WriteBE<int32_t>(kConfiguration + 16, 6);
  game::CreateCarEffectEmitters(kCarEffectEmittersSet, kConfiguration);
  EXPECT_EQ(Set()->count, 6);
  EXPECT_EQ(rex::memory::GeneralHeap().LiveBlocks(), live) << "the old array freed";
  EXPECT_EQ(Emitter(5)->enabled, 1);
  EXPECT_EQ(float(Emitter(5)->trailWidths[2]), 0.2f) << "the default width until seeded";
  game::ReleaseEffectEmitters(kCarEffectEmittersSet);
  EXPECT_EQ(Set()->emitters, 0u);
  EXPECT_EQ(Set()->count, 0);
  EXPECT_EQ(rex::memory::GeneralHeap().LiveBlocks(), live - 1);
  // Without emitters the seeding and the frames do nothing.
  Seed(0, 0);
  // The set now has a null array and a count of 0, so car 0 is out of range like any other index.
  Frame(0, 100.0f);
  EXPECT_TRUE(Requests().empty());
}

TEST_F(CarEmitterTest, ViewedCarsAreRecordedFromCarZeroOnAndSetModuleTwosReferences) {
  // With car 0 this makes roles 0, 1, 0, 0. The record has room for two viewed cars, filled in the
  // order of the updates, and car 3 comes too late.
  Seed(2, 0);  // a second viewed car
  Seed(3, 0);  // a third: not recorded
  Frame(0, 100.0f);
  Frame(1, 500.0f);
  Frame(2, 300.0f);
  Frame(3, 700.0f);
  EXPECT_EQ(Set()->viewedCount, 2);
  EXPECT_EQ(float(Set()->viewedDistances[0]), 100.0f);
  EXPECT_EQ(float(Set()->viewedDistances[1]), 300.0f);
  EXPECT_EQ(float(Trails()->reference[0]), 100.0f);
  EXPECT_EQ(float(Trails()->reference[1]), 300.0f) << "the second viewed car is reference 1";
  // A frame starting at car 3 tests against the previous frame's cars.
  EmptyRequests();
  // Updating car 1 does not clear the list; only car 0's update starts it again. So 120 is
  // compared with the stored 100, and 20 is below NearDistance 50.
  Frame(1, 120.0f);
  EXPECT_EQ(Requests(4).size(), 1u) << "near car 0 of the last frame";
  EXPECT_EQ(Set()->viewedCount, 2);
  // An index past the count is ignored.
  const auto frames = Emitter(1)->frameCount;
  // The set holds four emitters, so index 7 would lie outside the array.
  Frame(7, 100.0f);
  EXPECT_EQ(Emitter(1)->frameCount, frames);
}

TEST_F(CarEmitterTest, NearnessIsStrictAndOnlyNearCarsEmit) {
  struct Case {
    float distance;
    bool near;
  };
  // Against the viewed car at 100 with NearDistance 50 and WrapDistance 900: 149 is 49 away and
  // near, 150 and 50 are exactly 50 away and not. Past the course's end, 1000 is exactly 900 away
  // and not near, while 1000.5 is 900.5 away and counts as near.
  const Case cases[] = {{100.0f, true}, {149.0f, true}, {150.0f, false}, {50.0f, false}, {1000.0f, false},
                        {1000.5f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    Frame(0, 100.0f);
    // Car 0 is near itself and has just posted its own anchor, which must not be counted as car
    // 1's.
    EmptyRequests();
    Pose()->wheelCoursePoints[2][0] = c.distance;
    Frame(1, c.distance);
    EXPECT_EQ(Requests(4).size(), c.near ? 1u : 0u);
    // A far car still stores its wheel points. Otherwise its first near frame would start from a
    // point many frames old.
    EXPECT_EQ(float(Emitter(1)->previousWheelPoints[2][0]), c.distance) << "remembered either way";
  }
  // The viewed car is near itself unless its effects are suppressed; a
  // role-2 car only counts frames.
  EmptyRequests();
  // The flag silences the car completely: even the anchor, which a near car posts each frame, is
  // left out.
  Pose()->airborne = 1;
  Frame(0, 100.0f);
  EXPECT_TRUE(Requests().empty());
  Pose()->airborne = 0;
  Seed(2, 2);
  const auto frames = Emitter(2)->frameCount;
  Frame(2, 100.0f);
  EXPECT_EQ(Emitter(2)->frameCount, frames + 1);
  EXPECT_TRUE(Requests().empty());
}

TEST_F(CarEmitterTest, TheAxisIsTheRotationsThirdRowAndTheAnchorFollowsTheRearWheels) {
  struct Case {
    const char* name;
    std::array<float, 3> angles;
    Vec4 axis;
  };
  const float quarter = 1.5707964f;
  // AxisLength 3 is the length of each expected axis. The straight car's anchor therefore lies 2 x
  // 3 = 6 along z.
  const Case cases[] = {{"straight", {0, 0, 0}, {0, 0, 3, 0}},
                        {"about y", {0, quarter, 0}, {3, 0, 0, 0}},
                        {"about x", {quarter, 0, 0}, {0, -3, 0, 0}},
                        {"about z", {0, 0, quarter}, {0, 0, 3, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmptyRequests();
    for (int a = 0; a < 3; ++a) Pose()->angles[a] = c.angles[size_t(a)];
    Frame(0, 100.0f);
    const auto anchors = Requests(4);
    ASSERT_EQ(anchors.size(), 1u);
    // In an anchor record the slot is at offset 16 and the position at 32.
    EXPECT_EQ(rex::Load<int32_t>(anchors[0].record + 16), 0) << "car 0's anchor slot";
    // Wheels at the origin, no motion: the anchor is AnchorOffset x A.
    const Vec4 anchor = VectorAt(anchors[0].record + 32);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(anchor[size_t(k)], 2.0f * c.axis[size_t(k)], 1e-5f) << k;
  }
  // Rear wheels: the anchor lies between them by their weights; weights
  // adding up to 0 give the middle.
  struct Weights {
    float w2, w3, x;
  };
  // With wheel 2 at x 4 and wheel 3 at x 8, each weight draws the anchor toward the other wheel:
  // weights 1 and 3 give (3 x 4 + 1 x 8) / 4 = 5, and weights 2 and 0 give 8.
  const Weights weights[] = {{1, 3, 5.0f}, {0, 0, 6.0f}, {2, 0, 8.0f}};
  // With no rotation the axis points along z, so the anchor's x comes from the wheels alone.
  for (int a = 0; a < 3; ++a) Pose()->angles[a] = 0.0f;
  Pose()->wheelCoursePoints[2][0] = 4.0f;
  Pose()->wheelCoursePoints[3][0] = 8.0f;
  for (const Weights& w : weights) {
    EmptyRequests();
    Pose()->springFractions[2] = w.w2;
    Pose()->springFractions[3] = w.w3;
    Frame(0, 100.0f);
    EXPECT_FLOAT_EQ(VectorAt(Requests(4).at(0).record + 32)[0], w.x) << w.w2 << " " << w.w3;
  }
}

TEST_F(CarEmitterTest, AWheelSkiddingOnTrailSurfacesLaysTrailsOfAtMost128Points) {
  Pose()->wheelWords[2] = 7;
  Pose()->wheelDisplay[2] = 0.75f;
  auto e = Emitter(0);
  std::vector<uint32_t> handles;
  // 130 frames carry the wheel over the limit of 128 points and two frames beyond it, so that the
  // trail which replaces the full one can be seen to continue.
  for (int frame = 1; frame <= 130; ++frame) {
    Frame(0, 100.0f);
    handles.push_back(e->trailHandles[2]);
  }
  auto trail = [](uint32_t handle) { return rex::GuestRef<game::Module2Trail>(handle); };
  ASSERT_NE(handles[0], 0u);
  // The handle is read after each frame, so it still names the first trail after frame 127. Frame
  // 128 appends the last point and at once moves the wheel on.
  EXPECT_EQ(handles[126], handles[0]) << "frames 1 to 127: one trail";
  EXPECT_NE(handles[127], handles[0]) << "frame 128 starts a new trail after its append";
  EXPECT_EQ(trail(handles[0])->pointCount, 128);
  EXPECT_NE(handles[128], handles[127]) << "frame 129 starts again";
  EXPECT_EQ(handles[129], handles[128]);
  EXPECT_EQ(trail(handles[129])->pointCount, 2);
  EXPECT_EQ(e->trailLengths[2], 2);
  // Points are 64 bytes long, so this is the second point of the newest trail, the one laid by
  // frame 130.
  auto point = rex::GuestRef<game::Module2TrailPoint>(trail(handles[129])->points + 64);
  EXPECT_EQ(float(point->pointWord), 0.75f * 2.0f);
  EXPECT_EQ(float(point->second[1]), 1.0f) << "the road's normal";
  // The rear width from seeding: 0.6 x 0.5 x 2.
  EXPECT_EQ(float(trail(handles[129])->width), 0.6f);
  EXPECT_EQ(e->trailHandles[0], 0u) << "wheel 0 does not skid";
  // Surface code 3 never lays a trail; a skid at the threshold neither.
  const std::pair<uint32_t, float> stops[] = {{3, 5.0f}, {0, 0.5f}, {0, NAN}};
  for (const auto& [code, skid] : stops) {
    Pose()->wheelWords[2] = code;
    Pose()->wheelDisplay[2] = skid;
    Frame(0, 100.0f);
    EXPECT_EQ(e->trailLengths[2], 0) << code << " " << skid;
  }
}

// Every trail taken, a wheel of the viewed car takes over the trail that a
// wheel of car 1 (40 along the course: near for the emitters, not for module
// 2) is laying 60 to the side. The strips built from the trails never join
// the two wheels: the taken trail holds the viewed car's points alone.
TEST_F(CarEmitterTest, ATrailTakenOverByAnotherCarsWheelIsNotJoinedToItsOldWheel) {
  // The filler vectors are three blocks of 16 bytes, all zero; each filler trail stores its handle
  // in a slot of its own.
  constexpr uint32_t kFillerSlots = 0x400B8000, kFillerVectors = 0x400B8100;  // centre, second, side
  Claim(kFillerSlots, 4 * 64);
  Claim(kFillerVectors, 48);
  for (uint32_t i = 0; i < 12; ++i) WriteBE<float>(kFillerVectors + 4 * i, 0.0f);
  // Module 2 calls a trail near within 10, the emitters call a car near within 50. Car 1, 40 from
  // the viewed car, falls between the two: it lays trails, yet its trail may be taken.
  WriteBE<float>(game::kModule2NearDistance, 10.0f);
  WriteBE<float>(game::kModule2FarDistance, 1000.0f);
  const uint32_t group_a = rex::GuestRef<game::EffectSystem>(kCarEffectEmittersSystem)->groupA;
  auto a = rex::GuestRef<game::EffectGroupA>(group_a);
  const uint32_t set = a->module2Set;
  Pose()->velocity[2] = 1.0f;  // moving along z: the trails' side is x
  // One step of both cars. They share the pose, so wheel 2 is moved from x 0 to x 60 between the
  // two updates; z grows with n to give each trail a length.
  auto frame = [&](int n, bool viewed_skids) {
    for (int k = 0; k < 4; ++k) {
      Pose()->wheelDisplay[k] = k == 2 && viewed_skids ? 1.0f : 0.0f;
      Pose()->wheelCoursePoints[k][0] = 0.0f;
      Pose()->wheelCoursePoints[k][2] = float(n);
    }
    Frame(0, 100.0f);
    Pose()->wheelDisplay[2] = 1.0f;
    Pose()->wheelCoursePoints[2][0] = 60.0f;
    Frame(1, 140.0f);
  };
  // Only car 1 skids in this first step, so its wheel owns a trail before the viewed car asks for
  // one.
  frame(0, false);
  const uint32_t taken = Emitter(1)->trailHandles[2];
  ASSERT_NE(taken, 0u);
  // The other 63 trails, started near the viewed car.
  for (uint32_t i = 0; i < 63; ++i) {
    const uint32_t v = kFillerVectors;
    game::StartModule2Trail(set, kFillerSlots + 4 * i, 0.1f, 100.0f, 1.0f, v, v + 16, v + 32);
    ASSERT_NE(rex::Load<uint32_t>(kFillerSlots + 4 * i), 0u) << i;
  }
  for (int n = 1; n <= 6; ++n) {
    // The set is prepared before each step, so the starts in that step choose with the trails'
    // current distances from the viewed car. Car 1's is then the only one far enough away to be
    // taken.
    game::PrepareModule2Set(set);
    frame(n, true);
  }
  EXPECT_EQ(Emitter(0)->trailHandles[2], taken) << "the viewed car's wheel took car 1's trail";
  // The emitter must notice that its handle now belongs to another wheel. If it went on appending,
  // points at x 60 would land among those at x 0.
  EXPECT_NE(Emitter(1)->trailHandles[2], taken) << "car 1's wheel lays no more points into it";
  game::PrepareModule2Set(set);
  game::FxModule2Prepare(a->module2Buffers, set);
  auto buffers = rex::GuestRef<game::Module2Buffers>(a->module2Buffers);
  // The strips' vertices lie one after another in a single buffer, so v runs on across strips
  // while j restarts; the counts per strip stand in a separate block.
  uint32_t v = 0, strips = 0;
  for (int k = 0; k < game::kModule2StripCount; ++k) {
    const int32_t n = rex::Load<int32_t>(buffers->gameSideBlock + 4 * uint32_t(k));
    if (n == 0) continue;
    ++strips;
    float low = 1e9f, high = -1e9f;
    for (int32_t j = 0; j < n; ++j, ++v) {
      const float x = rex::GuestRef<game::Module2StripVertex>(buffers->gameBuffer + 36 * v)->position[0];
      low = std::min(low, x), high = std::max(high, x);
    }
    // The viewed car's mark is 0.6 wide and centred on x 0. A strip joined to the old wheel would
    // reach from about 0 to 60.
    EXPECT_LT(high - low, 2.0f) << "strip " << k << " spans x " << low << " to " << high;
    EXPECT_LT(high, 1.0f) << "strip " << k << ": the viewed car's wheel's points only";
  }
  // The 63 filler trails are in use but yield no strip of their own.
  EXPECT_EQ(strips, 1u) << "the viewed car's mark (car 1's new start found every trail near)";
  // A trail far from the viewed car again: car 1's wheel, its trail lost,
  // starts a new one there at its next frame.
  const uint32_t filler = rex::Load<uint32_t>(kFillerSlots);
  // At 500 the filler is 400 from the viewed car, past the near distance of 10, which makes it the
  // one trail that can be taken.
  rex::GuestRef<game::Module2Trail>(filler)->referencePosition = 500.0f;
  game::PrepareModule2Set(set);
  frame(7, true);
  EXPECT_EQ(Emitter(1)->trailHandles[2], filler);
  // The first point is already car 1's, at x 60, so taking a trail over drops the points it held.
  EXPECT_EQ(float(rex::GuestRef<game::Module2TrailPoint>(rex::GuestRef<game::Module2Trail>(filler)->points)->centre[0]),
            60.0f);
}

// With the image's values, a car whose wheel mounts are 0.25 and 0.375
// world units (its scene record holds them in grid units) lays tyre-wide
// marks: the two edges of each built strip lie 0.2 apart behind a front
// wheel, 0.3 behind a rear one, whatever the car's heading.
TEST_F(CarEmitterTest, TheImagesWidthsGiveTyreWideMarksFromMountsInGridUnits) {
  // Replaces the plain test values, and has to come before the seeding, which computes the widths
  // from them.
  game::WriteCarEffectImageData();
  Seed(0, 0, 0.25f * game::kStandInGridScale, 0.375f * game::kStandInGridScale);
  const uint32_t group_a = rex::GuestRef<game::EffectSystem>(kCarEffectEmittersSystem)->groupA;
  auto a = rex::GuestRef<game::EffectGroupA>(group_a);
  const float headings[] = {0.0f, 0.7f, 2.0f};
  for (int n = 0; n < 3; ++n) {
    // The speed is always 10 and only its direction turns. The edges are set off across the
    // motion, so the width must come out the same for all three headings.
    Pose()->velocity[0] = 10.0f * std::sin(headings[n]);
    Pose()->velocity[2] = 10.0f * std::cos(headings[n]);
    for (int k = 0; k < 4; ++k) {
      Pose()->wheelDisplay[k] = 1.0f;
      // Odd wheels are at +0.8 and even ones at -0.8 across the car; the whole car moves by 0.1 in
      // x and 0.2 in z each frame, so no two points of a trail coincide.
      Pose()->wheelCoursePoints[k][0] = (k % 2 != 0 ? 0.8f : -0.8f) + 0.1f * float(n);
      Pose()->wheelCoursePoints[k][2] = (k < 2 ? 1.3f : -1.3f) + 0.2f * float(n);
    }
    Frame(0, 100.0f);
  }
  game::FxModule2Prepare(a->module2Buffers, a->module2Set);
  auto buffers = rex::GuestRef<game::Module2Buffers>(a->module2Buffers);
  uint32_t v = 0;
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const int32_t n = rex::Load<int32_t>(buffers->gameSideBlock + 4 * uint32_t(k));
    // Two vertices for each of the three points. A lost frame or a trail begun twice would change
    // this count, and the pairing below would run into the next wheel's vertices.
    ASSERT_EQ(n, 6) << "wheel k's strip: three points";
    for (int32_t j = 0; j < n; j += 2, v += 2) {
      auto plus = rex::GuestRef<game::Module2StripVertex>(buffers->gameBuffer + 36 * v);
      auto minus = rex::GuestRef<game::Module2StripVertex>(buffers->gameBuffer + 36 * (v + 1));
      float d2 = 0.0f;
      for (int i = 0; i < 3; ++i) d2 += std::pow(float(plus->position[i]) - float(minus->position[i]), 2.0f);
      // A mount of 0.25 gives 0.2 and one of 0.375 gives 0.3, a factor of 0.8 in both cases. The
      // distance is measured in all three axes, so it does not depend on the heading.
      EXPECT_NEAR(std::sqrt(d2), k < 2 ? 0.2f : 0.3f, 1e-4f) << "point " << j / 2;
    }
  }
}

TEST_F(CarEmitterTest, AZeroNormalGivesZeroSideAndPlane) {
  Pose()->courseNormal[1] = 0.0f;
  Pose()->wheelDisplay[0] = 1.0f;
  // Rear count, engine speed and a rear weight, together with the countdown of 0 below, make the
  // same frame post a burst, so the trail's side and the burst's plane are tested at once.
  Pose()->rearCount = 1.0f;
  Pose()->engineSpeed = 1.0f;
  Pose()->springFractions[2] = 1.0f;
  Pose()->velocity[0] = 5.0f;
  Emitter(0)->burstCountdown = 0;
  Frame(0, 100.0f);
  auto t = rex::GuestRef<game::Module2Trail>(Emitter(0)->trailHandles[0]);
  auto p = rex::GuestRef<game::Module2TrailPoint>(t->points);
  for (int i = 0; i < 4; ++i) {
    // A zero vector has no direction, and scaling it to unit length by a plain division would give
    // NaN. NaN equals nothing, so these checks would catch it.
    EXPECT_EQ(float(p->second[i]), 0.0f) << i;
    EXPECT_EQ(float(p->side[i]), 0.0f) << i;
  }
  const auto bursts = Requests(3);
  ASSERT_EQ(bursts.size(), 1u);
  // The plane is at offset 80 of the burst. Its last term compares equal for 0 and -0, so the sign
  // is not pinned down.
  EXPECT_EQ(VectorAt(bursts[0].record + 80), (Vec4{0, 0, 0, -0.0f}));
}

TEST_F(CarEmitterTest, SwirlsEveryFourthFrameOnSurfaceNineWithAlternatingSense) {
  Pose()->wheelWords[3] = 9;
  Pose()->engineSpeed = 4.0f;  // gain 4 x 0.25 - 0.5 = 0.5
  auto e = Emitter(0);
  // The update counts before it tests: starting from 3, the first frame is count 4 and already
  // posts.
  e->frameCount = 3;
  std::vector<float> strengths;
  for (int count = 4; count <= 8; ++count) {
    EmptyRequests();
    Frame(0, 100.0f);
    for (const Posted& p : Requests(6)) {
      // The strength is half the gain of 0.5 times the swirl's sign, the lift is the radius times
      // the gain. Only the strength alternates.
      strengths.push_back(rex::Load<float>(p.record + 52));
      EXPECT_EQ(rex::Load<float>(p.record + 48), 4.0f) << "radius";
      EXPECT_EQ(rex::Load<float>(p.record + 56), 4.0f * 0.5f) << "lift";
      EXPECT_EQ(rex::Load<float>(p.record + 20), 1.0f) << "centre one above the car";
    }
  }
  EXPECT_EQ(strengths, (std::vector<float>{0.25f, -0.25f})) << "counts 4 and 8";
  // A gain below 0 posts strength and lift 0, and still flips the sign.
  Pose()->engineSpeed = 0.0f;
  // The next frame is count 12, a multiple of 4. The gain would be 0 x 0.25 - 0.5 = -0.5 and is
  // held at 0.
  e->frameCount = 11;
  EmptyRequests();
  Frame(0, 100.0f);
  ASSERT_EQ(Requests(6).size(), 1u);
  EXPECT_EQ(rex::Load<float>(Requests(6)[0].record + 56), 0.0f);
  // The sign began at 1 and two swirls turned it back to 1; this third one leaves -1.
  EXPECT_EQ(float(e->swirlSign), -1.0f);
}

TEST_F(CarEmitterTest, PuffsComeFromOneFrontAndOneRearWheelByTheFramesParity) {
  struct Case {
    const char* name;
    int32_t count;  // the frame count the step reaches
    std::array<uint32_t, 4> codes;
    float drive, skid;
    std::vector<int> wheels;  // puffing wheels: their x positions
  };
  // All three thresholds are 0.6. A front wheel needs the drive above it, so exactly 0.6 gives
  // nothing, while a rear wheel on a plain surface puffs at a skid of exactly 0.6. A rear wheel on
  // 11 goes by the drive instead: it puffs at 0.7 with no skid, and not at 0.6 with a skid of 9.
  const Case cases[] = {
      {"even: wheels 1 and 2", 2, {0, 10, 2, 0}, 0.7f, 0.6f, {1, 2}},
      {"even: front needs the drive", 2, {0, 10, 2, 0}, 0.6f, 0.6f, {2}},
      {"even: rear needs the skid", 2, {0, 10, 2, 0}, 0.7f, 0.5f, {1}},
      {"odd: wheels 0 and 3", 3, {11, 0, 0, 11}, 0.7f, 0.0f, {0, 3}},
      {"rear on 11 needs the drive", 3, {0, 0, 0, 11}, 0.6f, 9.0f, {}},
      {"code 3 gives plain rear puffs", 3, {0, 0, 0, 3}, 0.0f, 0.6f, {3}},
      {"code 6 gives none", 3, {6, 0, 0, 6}, 0.9f, 0.9f, {}},
  };
  // Wheel k stands at x = 10k, so a puff's x divided by 10 tells which wheel posted it.
  for (int k = 0; k < 4; ++k) Pose()->wheelCoursePoints[k][0] = float(10 * k);
  for (uint32_t tint : {ce::PuffTintA1, ce::PuffTintA2, ce::PuffTintA3}) WriteBE<float>(tint, 0.5f);
  for (uint32_t tint : {ce::PuffTintB1, ce::PuffTintB2, ce::PuffTintB3}) WriteBE<float>(tint, 0.25f);
  Pose()->lightColour[0] = 2.0f;  // clamped to 1
  Pose()->lightColour[1] = 0.5f;
  Pose()->lightColour[2] = 0.25f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One less than the wanted count, because the update adds one before it looks at the parity.
    Emitter(0)->frameCount = c.count - 1;
    for (int k = 0; k < 4; ++k) {
      Pose()->wheelWords[k] = c.codes[size_t(k)];
      Pose()->wheelDisplay[k] = c.skid;
    }
    Pose()->engineSpeed = c.drive;
    EmptyRequests();
    Frame(0, 100.0f);
    std::vector<int> wheels;
    for (const Posted& p : Requests(7)) {
      wheels.push_back(int(rex::Load<float>(p.record + 16) / 10.0f));
      const uint32_t code = c.codes[size_t(wheels.back())];
      // Only surfaces 10 and 11 tint. On 10 the clamped light (1, 0.5, 0.25) becomes (0.5, 0.25,
      // 0.125), and the fourth component stays 1.
      const float tint = code == 10 ? 0.5f : code == 11 ? 0.25f : 1.0f;
      EXPECT_EQ(VectorAt(p.record + 48), (Vec4{1.0f * tint, 0.5f * tint, 0.25f * tint, 1.0f}))
          << "the light colour clamped and tinted";
      EXPECT_EQ(rex::Load<float>(p.record + 64), 0.0f) << "speed spread c0";
    }
    EXPECT_EQ(wheels, c.wheels);
  }
  // A pair whose trail width is below the least one gives no puffs.
  Seed(0, 0, 0.05f, 0.6f);
  // The next count is 2, so wheels 1 and 2 are asked. The front width is now 0.05 x 0.5 x 2 =
  // 0.05, under PuffMinWidth 0.1; the rear one is still 0.6.
  Emitter(0)->frameCount = 1;
  Pose()->wheelWords[1] = 10;
  Pose()->wheelWords[2] = 2;
  Pose()->engineSpeed = 0.9f;
  for (int k = 0; k < 4; ++k) Pose()->wheelDisplay[k] = 0.9f;
  EmptyRequests();
  Frame(0, 100.0f);
  ASSERT_EQ(Requests(7).size(), 1u);
  EXPECT_EQ(rex::Load<float>(Requests(7)[0].record + 16), 20.0f) << "the rear one only";
}

TEST_F(CarEmitterTest, RearBurstsComeInRunsOfFiveSpacedByTheCountdown) {
  Pose()->rearCount = 1.0f;
  Pose()->engineSpeed = 1.0f;
  Pose()->springFractions[2] = 0.5f;
  Pose()->springFractions[3] = 0.5f;
  auto e = Emitter(0);
  // Zero countdown and zero count together mean a run is due now, so the first frame posts its
  // first burst.
  e->burstCountdown = 0;
  e->burstCount = 0;
  std::vector<int> burst_frames;
  for (int frame = 1; frame <= 80; ++frame) {
    EmptyRequests();
    Frame(0, 100.0f);
    if (!Requests(3).empty()) burst_frames.push_back(frame);
    if (frame == 1) {
      // An expiry sets the countdown to 3 and the same frame already takes one off, which puts the
      // next burst three frames later, at frame 4.
      EXPECT_EQ(e->burstCountdown, 2) << "3, then 2 after the anchor";
    }
    EXPECT_EQ(Requests(4).size(), 1u) << "the anchor every frame";
  }
  // Within a run fixed gaps of 3 alternate with random ones. After the fifth burst the frames up
  // to 80 stay silent, although the burst condition still holds.
  ASSERT_EQ(burst_frames.size(), 5u) << "five bursts a run";
  EXPECT_EQ(burst_frames[1], 4) << "three frames after the first";
  EXPECT_GE(burst_frames[2] - burst_frames[1], 1) << "a random gap after the second";
  EXPECT_EQ(burst_frames[3] - burst_frames[2], 3);
  EXPECT_GE(e->burstCount, 6) << "the sixth expiry counts without posting";
  // The burst value dropping ends the run; a new run starts again.
  Pose()->rearCount = 0.0f;
  Frame(0, 100.0f);
  // The count has to return to 0 here, or the finished run would block all later ones.
  EXPECT_EQ(e->burstCount, 0);
  // Surface 6 stops bursts, not the anchor; surface 3 does not stop them;
  // rear weights below the least sum stop them.
  struct Case {
    const char* name;
    uint32_t code;
    float w2, w3;
    size_t bursts;
  };
  // BurstWeightMin is 0.5: the rear weights 0.5 and 0.5 add up to 1 and pass, two zeros do not.
  const Case cases[] = {{"code 6", 6, 0.5f, 0.5f, 0}, {"code 3", 3, 0.5f, 0.5f, 1}, {"no weight", 0, 0, 0, 0}};
  Pose()->rearCount = 1.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Makes each case the first frame of a new run, so a missing burst can only come from the
    // surface or the weights.
    e->burstCountdown = 0;
    e->burstCount = 0;
    // The code goes on wheel 1, so the surface that stops a burst is here a front wheel's.
    Pose()->wheelWords[1] = c.code;
    Pose()->springFractions[2] = c.w2;
    Pose()->springFractions[3] = c.w3;
    EmptyRequests();
    Frame(0, 100.0f);
    EXPECT_EQ(Requests(3).size(), c.bursts);
    EXPECT_EQ(Requests(4).size(), 1u);
  }
}

// --- Rear-wheel particles (pose mode 3) ---------------------------------------

class RearWheelTest : public CarEmitterTest {
 protected:
  void SetUp() override {
    // The base fixture goes first: it makes and seeds the emitters whose phases, timers and
    // previous points are overwritten below.
    CarEmitterTest::SetUp();
    const std::pair<uint32_t, float> values[] = {
        {ce::RearSkidThreshold, 0.25f}, {ce::RearAlphaSlope, 2.0f}, {ce::RearAlphaScale, 0.5f},
        {ce::BaseSpread, 0.25f}, {ce::RearParticleSize, 0.1f}, {ce::RearDrop, 0.5f},
        {ce::RandomScale, 2.0f / 16'777'216.0f}, {ce::SubStepSpan, 8.0f}, {ce::SubStepScale, 0.125f},
        {ce::PhaseStep, 1.0f}, {ce::PickTimerScale, 0.0f}, {ce::PickTimerBase, 50.0f}, {ce::PickFloorBase, -1.0f},
        {game::module12::WaveRateFactor, 1.0f}, {game::module12::WaveOutputScale, 1.0f / 128.0f},
    };
    for (const auto& [address, value] : values) WriteBE<float>(address, value);
    // Samples 0 to 127 rise by one: at phase x (below 127) the noise level
    // is (1 + x / 128) x 0.5.
    std::vector<uint8_t> samples(game::kEffectWaveSamples, 0);
    // A straight ramp makes the level easy to work out: phase 0 gives 0.5, phase 40 gives (1 + 40
    // / 128) x 0.5 = 0.65625.
    for (uint32_t i = 0; i < 128; ++i) samples[i] = uint8_t(i);
    WriteBytes(game::EffectWaveTableAddress(), samples.data(), samples.size());
    auto p = Pose();
    p->pulseRequest = 3;
    // Above RearDriveThreshold 0.6, without which neither rear wheel emits.
    p->engineSpeed = 1.0f;
    p->wheelDisplay[2] = 0.75f;
    p->wheelDisplay[3] = 0.5f;
    p->velocity[0] = 30.0f;  // a motion whose velocity term c0 cancels
    for (int k = 0; k < 4; ++k) {
      // The heights and depths of 8 and -8 divide evenly into eight sub-steps, so each one moves
      // the particle by exactly 1 in y and z before the offsets.
      p->wheelCoursePoints[k][0] = 16.0f + float(k);
      p->wheelCoursePoints[k][1] = 8.0f;
      p->wheelCoursePoints[k][2] = -8.0f;
    }
    auto e = Emitter(0);
    for (int k = 0; k < 4; ++k) {
      // Wheel 3 starts at another phase, so a mix-up of the two rear wheels' levels or phases
      // would show.
      e->noisePhases[k] = k == 3 ? 40.0f : 0.0f;
      // Eight sub-steps take at most 4 off a timer. At 1000 it cannot run out within a frame, so
      // no additional draws disturb the count of three a particle.
      e->pickTimers[k] = 1000.0f;
      e->pickFloors[k] = -1000.0f;
      // The particles are strewn from the previous point to the present one. Starting at the
      // origin makes the way equal to the wheel's own coordinates.
      for (int i = 0; i < 4; ++i) e->previousWheelPoints[k][i] = i == 3 ? 1.0f : 0.0f;
    }
  }
  static rex::GuestRef<game::Module3Particle> Particle(int i) {
    const uint32_t group_a = rex::GuestRef<game::EffectSystem>(kCarEffectEmittersSystem)->groupA;
    const uint32_t pool = rex::GuestRef<game::EffectGroupA>(group_a)->module3Pool;
    return rex::GuestRef<game::Module3Particle>(rex::GuestRef<game::Module3ParticlePool>(pool)->particles + 96 * uint32_t(i));
  }
  // Scans the whole pool, so a particle counts whichever slot it was given.
  static int Live() {
    int n = 0;
    for (int i = 0; i < game::kModule3ParticleCount; ++i) n += Particle(i)->inUse != 0;
    return n;
  }
};

TEST_F(RearWheelTest, EachRearWheelStreamsEightParticlesAlongItsWaySinceTheLastFrame) {
  auto e = Emitter(0);
  // A copy of the car's state, advanced alongside the emitter's. It replays the same draws, so
  // both the values and their number can be checked.
  uint32_t state = e->randomState;
  auto random = [&] {
    state = vk8test::NextEffectState(state);
    // The upper 24 bits are scaled to the range from 0 to 2 and shifted down by 1, giving -1 up to
    // just under 1.
    return float(double(state >> 8) * (2.0 / 16'777'216.0) - 1.0);
  };
  Frame(0, 100.0f);
  ASSERT_EQ(Live(), 16);
  // The first particle lands in slot 1, not 0. Wheel 2 fills slots 1 to 8 and wheel 3 slots 9 to
  // 16.
  int slot = 1;
  for (int k = 2; k <= 3; ++k) {
    const float skid = k == 2 ? 0.75f : 0.5f;
    const float phase0 = k == 3 ? 40.0f : 0.0f;
    for (int j = 0; j < 8; ++j, ++slot) {
      SCOPED_TRACE(testing::Message() << "wheel " << k << " sub-step " << j);
      auto p = Particle(slot);
      // For wheel 2's first particle the level is 0.5 and the alpha ((0.75 - 0.25) x 2 + 0.25) x
      // 0.5 x 0.5 = 0.3125.
      const float level = (1.0f + (phase0 + float(j)) / 128.0f) * 0.5f;
      // Alpha: ((s - threshold) x slope + spread) x level x scale.
      EXPECT_FLOAT_EQ(float(p->nextAlpha), ((skid - 0.25f) * 2.0f + 0.25f) * level * 0.5f);
      // From last frame's point (0, 0, 0) toward this one's in eighths, a
      // random offset of a quarter across and along, dropped by 0.5.
      const float r1 = random(), r2 = random(), r3 = random();
      // The order of the three draws matters: the first moves z, the second x and the third sets
      // the stretch. Sub-step 0 lies on last frame's point and sub-step 7 at seven eighths,
      // leaving the present point to the next frame.
      const float along = float(j) * 0.125f;
      EXPECT_FLOAT_EQ(float(p->position[0]), (16.0f + float(k)) * along + r2 * 0.25f);
      EXPECT_FLOAT_EQ(float(p->position[1]), 8.0f * along - 0.5f);
      EXPECT_FLOAT_EQ(float(p->position[2]), -8.0f * along + r1 * 0.25f);
      EXPECT_FLOAT_EQ(float(p->nextStretch), r3 * 0.25f + 1.0f);
      EXPECT_EQ(float(p->nextSize), 0.1f);
      EXPECT_EQ(p->lifetime, 24) << "every timer above c0: the frame's pick stays 24";
      EXPECT_EQ(float(p->velocity[0]), 0.0f) << "the motion times c0";
    }
    EXPECT_EQ(float(e->noisePhases[k]), phase0 + 8.0f);
    // For wheel 2 the eight sub-steps take 3.890625, leaving 996.109375. All terms are multiples
    // of 1/256, so the sum is exact in floats whatever the order of subtraction.
    EXPECT_EQ(float(e->pickTimers[k]), 1000.0f - [&] {
      float t = 0.0f;
      for (int j = 0; j < 8; ++j) t += 1.0f - (1.0f + (phase0 + float(j)) / 128.0f) * 0.5f;
      return t;
    }()) << "each sub-step takes 1 - level off the timer";
  }
  EXPECT_EQ(e->randomState, state) << "48 draws, three a particle";
}

TEST_F(RearWheelTest, OnlyQualifyingWheelsEmitAndOnlyTheyAdvanceTheirPhases) {
  struct Case {
    const char* name;
    uint8_t mode;
    uint32_t code2;
    float drive;
    float skid2;
    int live;
    bool phase2_moves;
  };
  // Wheel 3 keeps its skid of 0.5 on a plain surface, which accounts for the 8 particles left when
  // wheel 2 alone drops out. Too small a skid stops wheel 2's particles but not its phase and
  // timer; surface 3, a wrong mode or too little drive stops those as well.
  const Case cases[] = {
      {"mode 2", 2, 0, 1.0f, 0.75f, 0, false},
      {"wheel 2 on surface 3", 3, 3, 1.0f, 0.75f, 8, false},
      {"wheel 2 on surface 7", 3, 7, 1.0f, 0.75f, 16, true},
      {"drive below the threshold", 3, 0, 0.5f, 0.75f, 0, false},
      {"skid below the threshold", 3, 0, 1.0f, 0.2f, 8, true},
      {"skid at the threshold", 3, 0, 1.0f, 0.25f, 16, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Pose()->pulseRequest = c.mode;
    Pose()->wheelWords[2] = c.code2;
    Pose()->engineSpeed = c.drive;
    Pose()->wheelDisplay[2] = c.skid2;
    Frame(0, 100.0f);
    EXPECT_EQ(Live(), c.live);
    EXPECT_EQ(float(Emitter(0)->noisePhases[2]), c.phase2_moves ? 8.0f : 0.0f);
    EXPECT_EQ(float(Emitter(0)->pickTimers[2]) < 1000.0f, c.phase2_moves);
    if (std::string(c.name) == "skid at the threshold") {
      // At the threshold only the spread of 0.25 is left: 0.25 x 0.5 x 0.5 = 0.0625. The particles
      // are still emitted, faintly.
      EXPECT_FLOAT_EQ(float(Particle(1)->nextAlpha), 0.25f * 0.5f * 0.5f) << "the skid term is 0";
    }
    TearDown();
  }
  // The test framework calls TearDown once more after the body, and the loop's last one has
  // already released everything, so a new fixture is made for it to release.
  SetUp();
}

TEST_F(RearWheelTest, ARunOutTimerPicksTheLifetimeAndBelowItsFloorIsDrawnAnew) {
  auto e = Emitter(0);
  Pose()->wheelWords[3] = 3;  // wheel 2 alone
  // Level 0.5 at phase 0: the timer drops to -0.3, below c0 but above its
  // floor: one draw picks the lifetime, and again every sub-step after.
  e->pickTimers[2] = 0.2f;
  // The timer goes from 0.2 to -0.3 in the first sub-step. With the floor far below, it is not
  // drawn anew and stays under c0 for the rest of the frame.
  e->pickFloors[2] = -100.0f;
  uint32_t state = e->randomState;
  Frame(0, 100.0f);
  for (int j = 0; j < 8; ++j) {
    // Four draws a sub-step: first the pick, a remainder from 0 to 5, then the particle's own
    // three. That makes 32 for the frame.
    state = vk8test::NextEffectState(state);
    EXPECT_EQ(Particle(1 + j)->lifetime, int32_t(state % 6u)) << j;
    for (int draw = 0; draw < 3; ++draw) state = vk8test::NextEffectState(state);
  }
  EXPECT_EQ(e->randomState, state);
  // Below the floor too: the timer and floor are drawn first (timer scale 0:
  // the base, 50), then the pick; later sub-steps keep the pick.
  TearDown();
  SetUp();
  // SetUp made a new array of emitters, so the reference has to be taken again.
  e = Emitter(0);
  Pose()->wheelWords[3] = 3;
  e->pickTimers[2] = 0.2f;
  // Now -0.3 lies below the floor of 0.1 as well, which brings on the fresh timer and floor.
  e->pickFloors[2] = 0.1f;
  state = e->randomState;
  Frame(0, 100.0f);
  state = vk8test::NextEffectState(vk8test::NextEffectState(state));  // the timer's draw, then the floor's
  // PickFloorBase -1 less a random amount from 0 to just under 2, so the new floor lies between -3
  // and -1. The fused operation rounds once, and the expected value has to round the same way to
  // match exactly.
  EXPECT_EQ(float(e->pickFloors[2]), float(std::fma(-double(state >> 8), 2.0 / 16'777'216.0, -1.0)));
  state = vk8test::NextEffectState(state);
  const int32_t pick = int32_t(state % 6u);
  // The new timer of about 50 is above c0 again, so only the first sub-step picks and all eight
  // particles share its lifetime.
  for (int j = 0; j < 8; ++j) EXPECT_EQ(Particle(1 + j)->lifetime, pick) << j;
  // The timer is set to 50 and then loses at most 0.5 a sub-step, less than 4 in all, so it ends
  // between 45 and 50.
  EXPECT_LT(float(e->pickTimers[2]), 50.0f);
  EXPECT_GT(float(e->pickTimers[2]), 45.0f);
}

}  // namespace
