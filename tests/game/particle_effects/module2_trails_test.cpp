// Module 2's trails: set-up and release, starting, extending and taking over
// trails, the references and the near test.
#include <array>

#include "effect_test.h"
#include "game/particle_effects/module2_trails.h"
#include "rex/memory/guest_heap.h"

namespace {

using game::Module2Trail;
using game::Module2TrailList;
using game::Module2TrailPoint;
using game::Module2TrailSet;
using Vec4 = std::array<float, 4>;

// Exercises a pool of 64 trails with room for 128 points each, addressed through guest memory. A
// start writes a trail's address into the caller's handle slot, and later points are added through
// that slot. The near test compares every trail's position with two references and sets the flags
// that decide which trails a start may take over when the pool is full. Each test therefore sets
// references, runs the near test and then starts, in that order. The fixture builds a fresh set
// for each test and releases it afterwards.
constexpr uint32_t kModule2TrailsSet = 0x400A0000;
// There are more slots than the 64 trails, so slots 64 to 66 can ask for a trail when all are
// taken.
constexpr uint32_t kSlots = 0x400A0100;    // 80 handle slots
// Three vectors of 16 bytes each, at offsets 0, 16 and 32. A test that writes four floats here
// changes the centre only and leaves the second and side vectors as they were.
constexpr uint32_t kModule2TrailsVectors = 0x400A0300;  // centre, second, side

class Module2Test : public vk8test::EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    Claim(kModule2TrailsSet, sizeof(Module2TrailSet));
    Claim(kSlots, 4 * 80);
    Claim(kModule2TrailsVectors, 48);
    WriteBE<float>(game::kEffectC0, 0.0f);
    WriteBE<float>(game::kEffectC1, 1.0f);
    // The near and far distances are pinned to 10 and 100, and the expected flags in the tests
    // below are worked out from them.
    WriteBE<float>(game::kModule2NearDistance, 10.0f);
    WriteBE<float>(game::kModule2FarDistance, 100.0f);
    PutFloats(kModule2TrailsVectors, {1, 2, 3, 1, 0, 1, 0, 0, 0.5f, 0, 0.5f, 0});
    WriteBE<uint32_t>(kModule2TrailsSet, 0);
    game::InitModule2Set(kModule2TrailsSet, 0);
  }
  void TearDown() override {
    // Also runs after the test that has already released the set, so a release must accept a set
    // whose list is 0.
    game::ReleaseModule2Set(kModule2TrailsSet);
    EffectTest::TearDown();
  }

  static uint32_t Slot(int i) { return kSlots + 4 * uint32_t(i); }
  // A handle is the guest address of a trail; 0 means that the slot holds none.
  static uint32_t Handle(int i) { return rex::Load<uint32_t>(Slot(i)); }
  static rex::GuestRef<Module2TrailList> List() { return rex::GuestRef<Module2TrailList>(Set()->list); }
  static rex::GuestRef<Module2TrailSet> Set() { return rex::GuestRef<Module2TrailSet>(kModule2TrailsSet); }
  static uint32_t TrailAddress(int i) { return List()->trails + uint32_t(sizeof(Module2Trail)) * uint32_t(i); }
  static rex::GuestRef<Module2Trail> Trail(int i) { return rex::GuestRef<Module2Trail>(TrailAddress(i)); }
  // Takes a trail's address, not its index, so a handle can be passed directly. Points are 64
  // bytes apart, so point 127 begins at byte 8128 of the 8192-byte array.
  static rex::GuestRef<Module2TrailPoint> Point(uint32_t trail, int i) {
    return rex::GuestRef<Module2TrailPoint>(rex::GuestRef<Module2Trail>(trail)->points + 64 * uint32_t(i));
  }
  static Vec4 Get(const rex::be<float> (&v)[4]) { return {v[0], v[1], v[2], v[3]}; }
  // Passes 0.3 as the width, then the reference position and the word stored with the first point.
  // The vectors are whatever the shared area holds at the time of the call.
  void Start(int slot, float reference, float word = 0.25f) {
    game::StartModule2Trail(kModule2TrailsSet, Slot(slot), 0.3f, reference, word, kModule2TrailsVectors, kModule2TrailsVectors + 16, kModule2TrailsVectors + 32);
  }
};

TEST_F(Module2Test, SetUpMakesSixtyFourClearedTrailsAndReleaseFreesEverything) {
  EXPECT_EQ(float(Set()->reference[0]), -1.0f);
  EXPECT_EQ(float(Set()->reference[1]), -1.0f);
  EXPECT_EQ(List()->cursor, 0);
  for (int i = 0; i < game::kModule2TrailCount; ++i) {
    EXPECT_EQ(Trail(i)->inUse, 0);
    EXPECT_EQ(Trail(i)->pointCount, 0);
    EXPECT_EQ(float(Trail(i)->width), 1.0f);
    EXPECT_NE(Trail(i)->points, 0u);
  }
  EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(Trail(5)->points), 128u * 64u);
  // Counted while the set is still whole; the release must then lower it by 64 + 1 + 1 = 66
  // blocks.
  const auto live = rex::memory::GeneralHeap().LiveBlocks();
  game::ReleaseModule2Set(kModule2TrailsSet);
  EXPECT_EQ(Set()->list, 0u);
  EXPECT_EQ(rex::memory::GeneralHeap().LiveBlocks(), live - 66) << "64 point arrays, the trails, the list";
  // Without a list the entries do nothing.
  Start(0, 5.0f);
  EXPECT_EQ(Handle(0), 0u);
  game::PrepareModule2Set(kModule2TrailsSet);
  game::ResetModule2Set(kModule2TrailsSet);
}

TEST_F(Module2Test, AStartedTrailHoldsItsFirstPointAndIsNearUntilTheNextTest) {
  Start(0, 42.0f, 0.75f);
  const uint32_t trail = Handle(0);
  EXPECT_EQ(trail, TrailAddress(0));
  auto t = rex::GuestRef<Module2Trail>(trail);
  EXPECT_EQ(t->inUse, 1);
  EXPECT_EQ(t->pointCount, 1) << "one point: not drawn until a second one";
  EXPECT_EQ(float(t->width), 0.3f);
  EXPECT_EQ(float(t->referencePosition), 42.0f);
  // The start itself sets the flag, although both references are still -1. This protects a new
  // trail from being taken over before the next near test.
  EXPECT_EQ(t->nearFlag, 1);
  EXPECT_EQ(Get(Point(trail, 0)->centre), (Vec4{1, 2, 3, 1}));
  EXPECT_EQ(Get(Point(trail, 0)->second), (Vec4{0, 1, 0, 0}));
  EXPECT_EQ(Get(Point(trail, 0)->side), (Vec4{0.5f, 0, 0.5f, 0}));
  EXPECT_EQ(float(Point(trail, 0)->pointWord), 0.75f);
  EXPECT_EQ(List()->cursor, 1);
  PutFloats(kModule2TrailsVectors, {4, 5, 6, 1});
  game::AddModule2TrailPoint(kModule2TrailsSet, Slot(0), kModule2TrailsVectors, kModule2TrailsVectors + 16, kModule2TrailsVectors + 32, 0.5f);
  EXPECT_EQ(t->pointCount, 2);
  EXPECT_EQ(Get(Point(trail, 1)->centre), (Vec4{4, 5, 6, 1}));
  EXPECT_EQ(float(Point(trail, 1)->pointWord), 0.5f);
  game::PrepareModule2Set(kModule2TrailsSet);
  EXPECT_EQ(t->nearFlag, 0) << "the references are -1: nothing is near";
}

TEST_F(Module2Test, TheHundredAndTwentyNinthPointIsDroppedAndAnEmptySlotAddsNothing) {
  Start(0, 0.0f);
  // The start has already stored point 0, so 127 more calls fill the array to exactly 128. Each
  // centre's x equals its index.
  for (int i = 1; i < 128; ++i) {
    PutFloats(kModule2TrailsVectors, {float(i), 0, 0, 1});
    game::AddModule2TrailPoint(kModule2TrailsSet, Slot(0), kModule2TrailsVectors, kModule2TrailsVectors + 16, kModule2TrailsVectors + 32, 0.0f);
  }
  auto t = Trail(0);
  EXPECT_EQ(t->pointCount, 128);
  PutFloats(kModule2TrailsVectors, {999, 0, 0, 1});
  game::AddModule2TrailPoint(kModule2TrailsSet, Slot(0), kModule2TrailsVectors, kModule2TrailsVectors + 16, kModule2TrailsVectors + 32, 0.0f);
  EXPECT_EQ(t->pointCount, 128);
  // Still 127 and not 999: the extra point is dropped rather than written over the last one.
  EXPECT_EQ(float(Point(TrailAddress(0), 127)->centre[0]), 127.0f);
  WriteBE<uint32_t>(Slot(1), 0);
  game::AddModule2TrailPoint(kModule2TrailsSet, Slot(1), kModule2TrailsVectors, kModule2TrailsVectors + 16, kModule2TrailsVectors + 32, 0.0f);
  EXPECT_EQ(Trail(1)->pointCount, 0);
}

TEST_F(Module2Test, WhenAllTrailsAreTakenAStartTakesOverTheFirstOneNotNear) {
  // Reference positions run from 1000 to 1063, one apart, so the range of near trails can be read
  // off as indices.
  for (int i = 0; i < 64; ++i) Start(i, 1000.0f + float(i));
  for (int i = 0; i < 64; ++i) ASSERT_EQ(Handle(i), TrailAddress(i)) << i;
  EXPECT_EQ(List()->cursor, 0) << "64 wraps to 0";
  Start(64, 5.0f);
  EXPECT_EQ(Handle(64), 0u) << "every trail was started near";
  // Reference 1010: trails 1001..1019 are near (|d| < 10), the others not.
  game::SetModule2Reference(kModule2TrailsSet, 0, 1010.0f);
  game::PrepareModule2Set(kModule2TrailsSet);
  // Trail 0 is exactly 10 away, which is not near, and so is trail 20. The farthest, trail 63, is
  // 53 away, well short of the far distance, so only the near rule counts here.
  for (int i = 0; i < 64; ++i) EXPECT_EQ(Trail(i)->nearFlag, (i >= 1 && i <= 19) ? 1 : 0) << i;
  Start(65, 5.0f, 0.5f);
  EXPECT_EQ(Handle(65), TrailAddress(0));
  // The search passes trail 0, flagged by the start just above, and trails 1 to 19, flagged by the
  // near test, and so reaches trail 20.
  Start(66, 6.0f, 0.5f);
  EXPECT_EQ(Handle(66), TrailAddress(20)) << "trail 0 is near again after its start";
  EXPECT_EQ(Handle(0), 0u) << "the slot that started the trail taken over gives it up";
  EXPECT_EQ(Handle(20), 0u);
  EXPECT_EQ(Trail(0)->pointCount, 1);
  EXPECT_EQ(float(Trail(0)->referencePosition), 5.0f);
  // Taking over trail 20 leaves the cursor at 0 instead of moving it to 21.
  EXPECT_EQ(List()->cursor, 0);
  // The old starter's next point goes nowhere: the new starter's trail holds
  // its own points only.
  PutFloats(kModule2TrailsVectors, {90, 0, 90, 1});
  game::AddModule2TrailPoint(kModule2TrailsSet, Slot(0), kModule2TrailsVectors, kModule2TrailsVectors + 16, kModule2TrailsVectors + 32, 0.5f);
  EXPECT_EQ(Trail(0)->pointCount, 1);
  PutFloats(kModule2TrailsVectors, {2, 2, 3, 1});
  game::AddModule2TrailPoint(kModule2TrailsSet, Slot(65), kModule2TrailsVectors, kModule2TrailsVectors + 16, kModule2TrailsVectors + 32, 0.5f);
  EXPECT_EQ(Trail(0)->pointCount, 2);
  EXPECT_EQ(Get(Point(TrailAddress(0), 1)->centre), (Vec4{2, 2, 3, 1}));
}

// A slot that has moved on to another trail keeps it when its old trail is
// taken over, and a slot that takes over its own trail keeps the new start.
TEST_F(Module2Test, ATakeOverEmptiesOnlyASlotThatStillNamesTheTrail) {
  for (int i = 0; i < 64; ++i) Start(i, 1000.0f);
  // All trails are 50 away, between the near distance of 10 and the far one of 100, so each one's
  // flag clears.
  game::SetModule2Reference(kModule2TrailsSet, 0, 1050.0f);  // no trail near
  game::PrepareModule2Set(kModule2TrailsSet);
  Start(1, 1000.0f);  // slot 1 takes over trail 0, started by slot 0
  EXPECT_EQ(Handle(1), TrailAddress(0));
  EXPECT_EQ(Handle(0), 0u);
  // Trail 0 was flagged by the start before, so trail 1 is next. Its starter was slot 1, which now
  // names trail 0; clearing that slot without comparing its handle would lose a live trail.
  Start(2, 1000.0f);  // trail 1, which slot 1 started but has left
  EXPECT_EQ(Handle(2), TrailAddress(1));
  EXPECT_EQ(Handle(1), TrailAddress(0)) << "slot 1 moved on: its new trail stays";
  game::PrepareModule2Set(kModule2TrailsSet);
  Start(4, 1000.0f);
  EXPECT_EQ(Handle(4), TrailAddress(0)) << "the first trail not near in the last test";
  EXPECT_EQ(Handle(1), 0u);
  game::PrepareModule2Set(kModule2TrailsSet);
  // Here the old starter and the new one are the same slot, so giving up the old handle must not
  // wipe out the new one.
  Start(4, 1000.0f);
  EXPECT_EQ(Handle(4), TrailAddress(0)) << "its own trail again, kept";
  EXPECT_EQ(Trail(0)->pointCount, 1);
}

// With reference 50, a trail at 59.99 is near and one at 60 is not, while 150 is not far enough
// and 150.5 is. Both limits are strict. A negative reference is left out even at distance 0, as
// the -1 and -0.5 cases show, but 0 counts as a real reference.
TEST_F(Module2Test, ATrailIsNearWithinTheNearDistanceAndBeyondTheFarOne) {
  struct Case {
    float reference0, reference1, trail;
    uint8_t near;
  };
  const Case cases[] = {
      {50.0f, -1.0f, 59.99f, 1}, {50.0f, -1.0f, 60.0f, 0}, {50.0f, -1.0f, 40.5f, 1},
      {50.0f, -1.0f, 150.0f, 0}, {50.0f, -1.0f, 150.5f, 1}, {-1.0f, 300.0f, 295.0f, 1},
      {-1.0f, -1.0f, -1.0f, 0},  {-0.5f, -1.0f, -0.5f, 0},  {0.0f, -1.0f, 0.0f, 1},
  };
  Start(0, 0.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.reference0 << " " << c.reference1 << " " << c.trail);
    game::SetModule2Reference(kModule2TrailsSet, 0, c.reference0);
    game::SetModule2Reference(kModule2TrailsSet, 1, c.reference1);
    // Moves the one started trail directly, so its flag comes from the near test and not from a
    // new start.
    Trail(0)->referencePosition = c.trail;
    game::PrepareModule2Set(kModule2TrailsSet);
    EXPECT_EQ(Trail(0)->nearFlag, c.near);
  }
}

TEST_F(Module2Test, OnlyReferencesZeroAndOneCanBeSet) {
  // Index 2 is one past the pair and -1 one before it; an unchecked write would land outside the
  // array.
  for (int32_t index : {2, -1, 5}) game::SetModule2Reference(kModule2TrailsSet, index, 7.0f);
  EXPECT_EQ(float(Set()->reference[0]), -1.0f);
  EXPECT_EQ(float(Set()->reference[1]), -1.0f);
  EXPECT_EQ(rex::Load<uint32_t>(kModule2TrailsSet + 12), 0u) << "nothing past the set";
  game::SetModule2Reference(kModule2TrailsSet, 1, 7.0f);
  EXPECT_EQ(float(Set()->reference[1]), 7.0f);
}

TEST_F(Module2Test, AResetFreesEveryTrailAndTheNextTestFindsNoneNear) {
  for (int i = 0; i < 3; ++i) Start(i, 20.0f);
  game::SetModule2Reference(kModule2TrailsSet, 0, 20.0f);
  game::PrepareModule2Set(kModule2TrailsSet);
  // Makes sure the flags really were set before the reset, otherwise the final loop would prove
  // nothing.
  ASSERT_EQ(Trail(1)->nearFlag, 1);
  game::ResetModule2Set(kModule2TrailsSet);
  EXPECT_EQ(List()->cursor, 0);
  EXPECT_EQ(float(Set()->reference[0]), -1.0f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Trail(i)->inUse, 0);
    EXPECT_EQ(Trail(i)->pointCount, 0);
  }
  game::PrepareModule2Set(kModule2TrailsSet);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(Trail(i)->nearFlag, 0) << i;
}

TEST_F(Module2Test, TrailsWithoutPointsAreStartedButHoldNoPoint) {
  // A trail whose point array could not be allocated.
  auto t = Trail(0);
  console::OperatorDeleteArray(t->points);
  // The array has just been freed, so the pointer must be cleared before the release in TearDown,
  // which would otherwise meet a stale address.
  t->points = 0;
  Start(0, 3.0f);
  EXPECT_EQ(Handle(0), TrailAddress(0));
  // The trail is still taken and its handle handed out; only the storing of points is skipped,
  // here and in the add below.
  EXPECT_EQ(t->inUse, 1);
  EXPECT_EQ(t->pointCount, 0);
  game::AddModule2TrailPoint(kModule2TrailsSet, Slot(0), kModule2TrailsVectors, kModule2TrailsVectors + 16, kModule2TrailsVectors + 32, 0.0f);
  EXPECT_EQ(t->pointCount, 0);
}

}  // namespace
