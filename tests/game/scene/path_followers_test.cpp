// The path follower set (creation, node records, source binding, release),
// its animator pool (construction, placement, pose) and the path animators'
// derived state and axis rotations.
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "console/heap.h"
#include "game/math/math_data.h"
#include "game/scene/path_followers.h"
#include "guest_test.h"

namespace {

using game::FollowerNodeRecord;
using game::FollowerNodeState;
using game::FollowerSlot;
using game::PathAnimator;
using game::PathAnimatorPool;
using game::PathAnimatorPoolEntry;
using game::PathFollowerSet;
using rex::GuestRef;
using rex::GuestToHost;

// Cleared and unit values that differ from 0 and 1, so that a field written
// with a literal in their place shows.
constexpr float kC0 = 0.25f, kC1 = 2.0f, kScale = 2.0f;
// The values set here are powers of two, so products such as S x pivot carry no rounding and exact
// comparisons stay valid.
constexpr float kPivot = 0.5f;  // h = S x pivot = 1

// Base fixture of the set, pool and animator tests. SetUp constructs a set but does not create its
// tables, so a test calls CreatePathFollowerSet itself, and the empty state stays open to testing.
class PathFollowerTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(game::kMathImageDataFirst, game::kMathImageDataEnd - game::kMathImageDataFirst);
    Claim(game::kImageOne, 4);
    Claim(game::kAnglePeriod, 4);
    Claim(game::kAngleInversePeriod, 4);
    game::WriteMathImageData();
    Claim(game::kPathFollowerImageData, game::kPathFollowerImageDataEnd - game::kPathFollowerImageData);
    game::WritePathFollowerImageData();
    // These overrides come after WritePathFollowerImageData, so nothing it stores can replace
    // them, and before the set is constructed or created, so the values built from them are the
    // ones expected here.
    WriteBE<float>(game::kFollowerClear, kC0);
    WriteBE<float>(game::kFollowerUnit, kC1);
    WriteBE<float>(game::kFollowerPositionScale, kScale);
    WriteBE<float>(game::kAnimatorPivotHeight, kPivot);
    game::WritePathFollowerClassTables();
    set_ = console::OperatorNew(game::kPathFollowerSetBytes);
    game::ConstructPathFollowerSet(set_);
  }

  GuestRef<PathFollowerSet> Set() const { return GuestRef<PathFollowerSet>(set_); }
  // Valid only after CreatePathFollowerSet. The pool address is read from the set on each call, so
  // it follows a second creation, and it is 0 after a release.
  GuestRef<PathAnimatorPool> Pool() const { return GuestRef<PathAnimatorPool>(Set()->pool); }
  uint32_t AnimatorAt(uint32_t index) const {
    // A pool entry is 912 bytes: 16 bytes of its own words, then the 896-byte animator. Index 3
    // therefore gives entries + 2736 + 16.
    return Pool()->entries + uint32_t(sizeof(PathAnimatorPoolEntry)) * index + 16;
  }
  GuestRef<PathAnimator> Animator(uint32_t index) const { return GuestRef<PathAnimator>(AnimatorAt(index)); }
  GuestRef<FollowerNodeRecord> NodeRecord(uint32_t i) const {
    return GuestRef<FollowerNodeRecord>(Set()->nodeRecords + 112 * i);
  }
  GuestRef<FollowerNodeState> NodeState(uint32_t i) const {
    return GuestRef<FollowerNodeState>(Set()->nodeStates + 68 * i);
  }
  // A 112-byte node record with the given count and a recognisable tail.
  uint32_t MakeRecord(int32_t count) {
    // Word i holds 0x1000 + i, so a copied word shows which offset it came from. The count goes in
    // after the loop because it replaces word 0.
    const uint32_t record = console::OperatorNew(112);
    for (uint32_t i = 0; i < 28; ++i) WriteBE<uint32_t>(record + 4 * i, 0x1000 + i);
    WriteBE<int32_t>(record, count);
    return record;
  }
  static void ExpectMatrix(const game::Matrix4x4& m, const float (&want)[4][4], const char* what) {
    // Matrices are indexed row first. Vectors are rows, so a translation stands in row 3, not in
    // column 3.
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(float(m.m[r][c]), want[r][c], 1e-6f) << what << " [" << r << "][" << c << "]";
    }
  }

  uint32_t set_ = 0;
};

constexpr float kIdentity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

TEST_F(PathFollowerTest, CreationFillsSlotsStatesRecordsTablesAndPool) {
  game::CreatePathFollowerSet(set_);
  const auto s = Set();
  EXPECT_EQ(s->classTable, game::PathFollowerSetClassTable());
  EXPECT_EQ(int32_t(s->slotCount), 0);
  EXPECT_EQ(s->source, 0u);
  EXPECT_FLOAT_EQ(s->k1, ReadBE<float>(game::kFollowerSetK1));
  // First, second and last of the 256 slots: a loop that stops early or steps by a wrong stride
  // misses one of them.
  for (uint32_t n : {0u, 1u, 255u}) {
    const auto slot = GuestRef<FollowerSlot>(s->slots + 128 * n);
    EXPECT_EQ(int32_t(slot->kind), 0) << n;
    EXPECT_EQ(int32_t(slot->word8), 1) << n;
    EXPECT_FLOAT_EQ(slot->nearestPoint, kC0) << n;
    EXPECT_FLOAT_EQ(slot->angles[2], kC0) << n;
    ExpectMatrix(slot->matrix, kIdentity, "slot matrix");
    // The last 16 bytes of a slot mix cleared and unit values, so lanes filled with the wrong one
    // of the two are caught.
    EXPECT_EQ((GetFloats<4>(s->slots + 128 * n + 112)), (std::array<float, 4>{kC0, kC0, kC1, kC1})) << n;
  }
  // Both ends of the 17-entry node tables.
  for (uint32_t i : {0u, 16u}) {
    EXPECT_EQ(int32_t(NodeState(i)->first), -1);
    EXPECT_EQ(int32_t(NodeState(i)->second), -1);
    EXPECT_FLOAT_EQ(NodeState(i)->rest[12], kC0);
    EXPECT_EQ(int32_t(NodeRecord(i)->count), 0);
    EXPECT_FLOAT_EQ(NodeRecord(i)->b[3], kC0);
    EXPECT_FLOAT_EQ(s->tableC[i].value, kC0);
  }
  // The pool: 128 constructed and reset animators, the set's counters as owner.
  ASSERT_NE(s->pool, 0u);
  EXPECT_EQ(Pool()->classTable, game::PathAnimatorPoolClassTable());
  EXPECT_EQ(int32_t(Pool()->count), 128);
  EXPECT_EQ(Pool()->owner, set_ + 36);
  // The heap block starts 16 bytes before the entries and keeps the entry count in its first word.
  // Whoever frees or looks up the block must use entries - 16, not entries.
  EXPECT_EQ(ReadBE<int32_t>(Pool()->entries - 16), 128);
  for (uint32_t i : {0u, 127u}) {
    const auto a = Animator(i);
    EXPECT_EQ(a->classTable, game::PathAnimatorClassTable());
    EXPECT_FLOAT_EQ(a->mass, 1.0f);
    EXPECT_FLOAT_EQ(a->inverseMass, 1.0f);
    EXPECT_EQ((GetFloats<4>(AnimatorAt(i) + 176)), (std::array<float, 4>{0, 0, 0, 1}));
    ExpectMatrix(a->rotation, kIdentity, "rotation");
    ExpectMatrix(a->worldInverseInertia, kIdentity, "world inverse inertia");
    EXPECT_FLOAT_EQ(a->pivotHeight, kPivot);
    EXPECT_EQ(a->blocked, 0u);
    const float pa = ReadBE<float>(game::kAnimatorProbeA), pb = ReadBE<float>(game::kAnimatorProbeB),
                pc = ReadBE<float>(game::kAnimatorProbeC);
    // Five probe points of four floats with w = 1, from +512 up to the course pointer at +592.
    // Probe 0 stands on the body's axis at height C; probes 1 to 4 are the corners of a square at
    // body height 0, each x and z being A or B.
    EXPECT_EQ((GetFloats<20>(AnimatorAt(i) + 512)),
              (std::array<float, 20>{0, pc, 0, 1, pa, 0, pb, 1, pb, 0, pb, 1, pb, 0, pa, 1, pa, 0, pa, 1}));
  }
}

TEST_F(PathFollowerTest, NodeRecordsAreCheckedCopiedAndCounted) {
  game::CreatePathFollowerSet(set_);
  struct Case {
    const char* name;
    uint32_t index;
    int32_t count;
    int32_t word;
    bool null_record;
    uint32_t added;
  };
  // A record is taken when the index is 0 to 16, the count 1 to 16, the word not negative and the
  // record not null. Each refused case breaks just one of these rules. 0x80000000 is a huge index
  // when read unsigned and a negative one when read signed, and must be refused either way.
  const Case cases[] = {
      {"index 16, count 1", 16, 1, 3, false, 1},   {"index 0, count 16", 0, 16, 0, false, 1},
      {"index 17", 17, 1, 3, false, 0},            {"index far out", 0x80000000u, 1, 3, false, 0},
      {"count 0", 2, 0, 3, false, 0},              {"count -1", 2, -1, 3, false, 0},
      {"count 17", 2, 17, 3, false, 0},            {"negative word", 2, 5, -1, false, 0},
      {"no record", 2, 5, 3, true, 0},
  };
  int32_t added = 0;
  for (const Case& c : cases) {
    const uint32_t record = c.null_record ? 0 : MakeRecord(c.count);
    // Copied anew before each call, since accepted cases change the states. A refused call must
    // leave the 17 x 68 = 1156 bytes exactly as they were.
    const auto before_states = std::vector<uint8_t>(GuestToHost(Set()->nodeStates),
                                                    GuestToHost(Set()->nodeStates) + 17 * 68);
    // Keeps the accessors inside the tables for refused indices; the target is only read when the
    // record was added.
    const uint32_t target = c.index < 17 ? c.index : 0;
    EXPECT_EQ(game::AddFollowerNodeRecord(set_, c.index, record, c.word, 1.5f), c.added) << c.name;
    // The counter rises by one per accepted record, whatever that record's own count: 16 elements
    // at index 0 still add 1.
    added += int32_t(c.added);
    EXPECT_EQ(int32_t(Set()->recordCount), added) << c.name;
    if (c.added == 1) {
      EXPECT_EQ(std::memcmp(GuestToHost(NodeRecord(target).address()), GuestToHost(record), 112), 0) << c.name;
      EXPECT_EQ(int32_t(NodeState(target)->word), c.word) << c.name;
      EXPECT_FLOAT_EQ(NodeState(target)->value, 1.5f) << c.name;
    } else {
      EXPECT_EQ(std::memcmp(GuestToHost(Set()->nodeStates), before_states.data(), before_states.size()), 0) << c.name;
      // The cases aimed at index 2 are refused, so its record keeps the count 0 from creation
      // throughout.
      EXPECT_EQ(int32_t(NodeRecord(2)->count), 0) << c.name;
    }
  }
  // Clearing empties the records; the states and the counter stay.
  game::ResetFollowerNodeRecords(set_);
  // Record 16 was filled by the first case with count 1 and word 3, so a cleared field here
  // differs from what was copied in.
  EXPECT_EQ(int32_t(NodeRecord(16)->count), 0);
  EXPECT_FLOAT_EQ(NodeRecord(16)->a[0], kC0);
  EXPECT_FLOAT_EQ(NodeRecord(16)->elements[7], kC0);
  // Offset 48 is word 12, which MakeRecord set to 0x1000 + 12 = 0x100C.
  EXPECT_EQ(ReadBE<uint32_t>(NodeRecord(16).address() + 48), 0x100Cu) << "elements 4 to 7 keep their values";
  EXPECT_FLOAT_EQ(NodeRecord(16)->b[0], kC0);
  EXPECT_EQ(int32_t(NodeState(16)->word), 3);
  EXPECT_EQ(int32_t(Set()->recordCount), 2);
}

TEST_F(PathFollowerTest, EmptySetRejectsRecordsAndResetsNothing) {
  const uint32_t record = MakeRecord(4);
  // The set is constructed but not created, so there are no tables to clear. The record below has
  // a valid index, count and word, which leaves the missing tables as the only ground for refusing
  // it.
  game::ResetFollowerNodeRecords(set_);
  EXPECT_EQ(game::AddFollowerNodeRecord(set_, 1, record, 0, 0.0f), 0u);
  EXPECT_EQ(int32_t(Set()->recordCount), 0);
}

TEST_F(PathFollowerTest, SourceBindsLoopLengthAndEveryAnimatorAndUnbindsAlone) {
  game::CreatePathFollowerSet(set_);
  const uint32_t path = console::OperatorNew(352);
  // The point count of the path, at +8, becomes the set's loop length.
  WriteBE<int32_t>(path + 8, 37);
  game::SetPathFollowerSource(set_, path);
  EXPECT_EQ(Set()->source, path);
  EXPECT_EQ(int32_t(Set()->loopLength), 37);
  EXPECT_EQ(Pool()->course, path);
  for (uint32_t i : {0u, 64u, 127u}) EXPECT_EQ(Animator(i)->course, path) << i;
  // Binding 0 clears the set's own pointer and nothing else. The loop length, the pool and its
  // animators still refer to the old path, so a source of 0 does not mean that the path is no
  // longer used.
  game::SetPathFollowerSource(set_, 0);
  EXPECT_EQ(Set()->source, 0u);
  EXPECT_EQ(int32_t(Set()->loopLength), 37);
  EXPECT_EQ(Pool()->course, path);
  EXPECT_EQ(Animator(127)->course, path);
  // Bound again first, because the source is already 0 and clearing it would prove nothing.
  game::SetPathFollowerSource(set_, path);
  game::ClearPathFollowerSource(set_);
  EXPECT_EQ(Set()->source, 0u);
  EXPECT_EQ(Pool()->course, path);
}

TEST_F(PathFollowerTest, ReleaseFreesEveryBlockOnceAndCreationOverContentsFreesThem) {
  game::CreatePathFollowerSet(set_);
  // Block addresses as the heap knows them, hence entries - 16. They must be collected before a
  // release, which zeroes the fields they are read from.
  auto blocks = [&] {
    return std::vector<uint32_t>{Set()->slots, Set()->nodeStates, Set()->nodeRecords, Set()->pool,
                                 Pool()->entries - 16};
  };
  const auto first = blocks();
  game::CreatePathFollowerSet(set_);
  const auto second = blocks();
  for (uint32_t block : first) {
    // The heap may hand a freed address out again to the second creation. An old block is thus
    // held by mistake only if it still has bytes and is not among the new ones.
    const bool reused = std::find(second.begin(), second.end(), block) != second.end();
    EXPECT_TRUE(reused || console::HeapBytesFrom(block) == 0) << std::hex << block << " is still held";
  }
  game::ReleasePathFollowerSet(set_);
  for (uint32_t block : second) EXPECT_EQ(console::HeapBytesFrom(block), 0u) << std::hex << block;
  EXPECT_EQ(Set()->slots, 0u);
  EXPECT_EQ(Set()->nodeStates, 0u);
  EXPECT_EQ(Set()->nodeRecords, 0u);
  EXPECT_EQ(Set()->pool, 0u);
  game::ReleasePathFollowerSet(set_);  // frees nothing the second time
  EXPECT_EQ(Set()->pool, 0u);
  // The set was released above, so this covers destruction of an already empty set. It returns the
  // object's address.
  EXPECT_EQ(game::DestroyPathFollowerSet(set_, 0), set_);
  EXPECT_NE(console::HeapBytesFrom(set_), 0u) << "flags 0 keeps the object";
}

TEST_F(PathFollowerTest, PoolCountsAndDestruction) {
  const uint32_t pool = console::OperatorNew(20);
  struct Case {
    int32_t count;
    bool entries;
  };
  // 5000000 entries of 912 bytes need 4560000000 bytes, more than 32 bits can express, so no
  // entries are made. The same holds for -1 and 0. The count is stored as given in each case, so a
  // nonzero count does not prove that entries exist; the pointer must be checked.
  for (const Case c : {Case{0, false}, Case{2, true}, Case{5000000, false}, Case{-1, false}}) {
    game::InitPathAnimatorPool(pool, c.count, 0x1234);
    EXPECT_EQ(ReadBE<uint32_t>(pool + 8), 0x1234u) << c.count;
    EXPECT_EQ(ReadBE<int32_t>(pool + 4), c.count) << c.count;
    EXPECT_EQ(ReadBE<uint32_t>(pool + 12) != 0, c.entries) << c.count;
    // Without entries the course is still stored in the pool, and there is no animator to pass it
    // on to.
    game::SetPathAnimatorPoolCourse(pool, 0x4444);
    EXPECT_EQ(ReadBE<uint32_t>(pool + 16), 0x4444u);
    if (c.entries) {
      const uint32_t entries = ReadBE<uint32_t>(pool + 12);
      // The course field, at +592, of the second animator: one 912-byte entry on, then past the 16
      // bytes before the animator.
      EXPECT_EQ(ReadBE<uint32_t>(entries + 912 + 16 + 592), 0x4444u);
      game::DestroyPathAnimatorPool(pool, 0);
      EXPECT_EQ(ReadBE<int32_t>(pool + 4), 0);
      EXPECT_EQ(ReadBE<uint32_t>(pool + 12), 0u);
      EXPECT_EQ(console::HeapBytesFrom(entries - 16), 0u);
      EXPECT_EQ(ReadBE<uint32_t>(entries + 16), game::PathAnimatorBodyClassTable()) << "destroyed to the base";
      EXPECT_NE(console::HeapBytesFrom(pool), 0u) << "flags 0 keeps the pool";
    }
    WriteBE<uint32_t>(pool + 12, 0);
  }
}

// A placed animator turned 90 degrees about z, posed about its pivot with
// h = S x pivot = 1 and the cleared value C0 = 0.25 in x and z: row vectors,
// so the pose is T(C0, -1, C0) x Rz x T(C0, 1, C0), whose translation row is
// (0.25, -1, 0.25) x Rz + (0.25, 1, 0.25) = (1, 0.25, 0.25) + (0.25, 1, 0.25).
TEST_F(PathFollowerTest, PlacedAnimatorPoseRotatesAboutThePivot) {
  game::CreatePathFollowerSet(set_);
  const uint32_t entry = Pool()->entries + 912 * 3;
  // Values that placement has to replace: entry word 0 becomes 0, entry word 4 becomes 1, and the
  // animator's words 500 and 880 become 0. Starting from 7 shows that they are really written.
  WriteBE<uint32_t>(entry, 7);
  WriteBE<uint32_t>(entry + 4, 7);
  WriteBE<uint32_t>(entry + 16 + 500, 7);
  WriteBE<uint32_t>(entry + 16 + 880, 7);
  WriteBE<uint32_t>(entry + 16 + 160 + 12, 0x3F800000);  // w = 1 before the reset
  const float quarter = std::numbers::pi_v<float> / 2;
  game::PlacePathAnimator(Set()->pool, 3, 1.0f, 2.0f, 3.0f, 0.3f, 0.2f, quarter);
  EXPECT_EQ(ReadBE<uint32_t>(entry), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(entry + 4), 1u);
  EXPECT_EQ(Animator(3)->word500, 0u);
  EXPECT_EQ(Animator(3)->word880, 0u);
  // Only the last setter's rotation stays: (0, 0, sin 45, cos 45).
  const auto q = GetFloats<4>(AnimatorAt(3) + 176);
  EXPECT_NEAR(q[0], 0.0f, 1e-7f);
  EXPECT_NEAR(q[1], 0.0f, 1e-7f);
  EXPECT_NEAR(q[2], std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(q[3], std::sqrt(0.5f), 1e-6f);
  // 16 bytes for the position, then 64 for the matrix.
  const uint32_t out = console::OperatorNew(80);
  game::GetPathAnimatorPose(Set()->pool, 3, out, out + 16);
  EXPECT_EQ((GetFloats<4>(out)), (std::array<float, 4>{2.0f, 4.0f, 6.0f, 0.0f})) << "position x S, w as reset";
  // Row 3 worked out: (0.25, -1, 0.25) x Rz has x = -1 x -1 = 1, y = 0.25 x 1 = 0.25 and z = 0.25;
  // adding (0.25, 1, 0.25) gives (1.25, 1.25, 0.5). The placed position is not part of the matrix;
  // it is returned separately.
  constexpr float kPose[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1.25f, 1.25f, 0.5f, 1}};
  ExpectMatrix(*GuestRef<game::Matrix4x4>(out + 16), kPose, "pose");
}

// Velocity, the world inverse inertia of the previous rotation (it catches up
// one recomputation later), the angular velocity through it, and the
// quaternion normalised before the rotation is rebuilt.
TEST_F(PathFollowerTest, DerivedStateLagsOneRecomputeBehindTheOrientation) {
  const uint32_t animator = console::OperatorNew(896);
  game::InitPathAnimator(animator);
  auto a = GuestRef<PathAnimator>(animator);
  a->inverseMass = 0.5f;
  // Momentum times the inverse mass 1/2 gives the velocity in all four lanes: (2, 4, 6, 8) becomes
  // (1, 2, 3, 4).
  PutFloats(animator + 192, {2, 4, 6, 8});
  PutFloats(animator + 208, {1, 1, 1, 0});
  a->inverseInertia.m[0][0] = 1.0f;
  a->inverseInertia.m[1][1] = 2.0f;
  a->inverseInertia.m[2][2] = 3.0f;
  // The setter also recomputes the derived state once. The world inverse inertia is formed before
  // the rotation is rebuilt, so it still sees the identity and stays diag(1, 2, 3) while the
  // rotation already shows the turn.
  game::SetPathAnimatorRotationZ(animator, std::numbers::pi_v<float> / 2);  // 90 degrees
  EXPECT_EQ((GetFloats<4>(animator + 240)), (std::array<float, 4>{1, 2, 3, 4}));
  constexpr float kOld[4][4] = {{1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 3, 0}, {0, 0, 0, 1}};
  ExpectMatrix(a->worldInverseInertia, kOld, "world inverse inertia before the catch-up");
  constexpr float kRz[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  ExpectMatrix(a->rotation, kRz, "rotation");
  // The angular momentum (1, 1, 1) through the lagging diag(1, 2, 3) gives (1, 2, 3).
  const auto before = GetFloats<4>(animator + 384);
  EXPECT_NEAR(before[0], 1.0f, 1e-6f);
  EXPECT_NEAR(before[1], 2.0f, 1e-6f);
  game::RecomputePathAnimatorState(animator);
  // The quarter turn about z exchanges the x and y axes, so diag(1, 2, 3) becomes diag(2, 1, 3),
  // and the angular velocity follows to (2, 1, 3). Code that needs both to match a new orientation
  // must recompute twice.
  constexpr float kNew[4][4] = {{2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 3, 0}, {0, 0, 0, 1}};
  ExpectMatrix(a->worldInverseInertia, kNew, "world inverse inertia after the catch-up");
  const auto after = GetFloats<4>(animator + 384);
  EXPECT_NEAR(after[0], 2.0f, 1e-6f);
  EXPECT_NEAR(after[1], 1.0f, 1e-6f);
  EXPECT_NEAR(after[2], 3.0f, 1e-6f);
  // A non-unit quaternion is normalised first; a zero one becomes the identity.
  struct Case {
    std::array<float, 4> set, want;
  };
  // (0, 0, 3, 4) has length 5 and becomes (0, 0, 0.6, 0.8). The zero quaternion has no length to
  // divide by and needs its own branch.
  for (const Case& c : {Case{{0, 0, 3, 4}, {0, 0, 0.6f, 0.8f}}, Case{{0, 0, 0, 0}, {0, 0, 0, 1}}}) {
    PutFloats(animator + 176, {c.set[0], c.set[1], c.set[2], c.set[3]});
    game::RecomputePathAnimatorState(animator);
    const auto got = GetFloats<4>(animator + 176);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.want[i], 1e-6f) << c.set[3];
    // With x = y = 0 the first diagonal element is 1 - 2 z z: 1 - 2 x 0.36 = 0.28 for z = 0.6, and
    // 1 for the identity.
    EXPECT_NEAR(float(a->rotation.m[0][0]), 1 - 2 * c.want[2] * c.want[2], 1e-6f);
    EXPECT_TRUE(std::isfinite(float(a->rotation.m[1][1])));
  }
}

// The half angle is wrapped into [-pi, pi] by whole turns before its sine
// and cosine are taken: angles two turns apart give one quaternion, in the
// lane of the setter's axis.
TEST_F(PathFollowerTest, AxisRotationsWrapAndFillTheirLane) {
  const uint32_t animator = console::OperatorNew(896);
  game::InitPathAnimator(animator);
  const float pi = std::numbers::pi_v<float>;
  using Setter = void (*)(uint32_t, float);
  const Setter setters[] = {&game::SetPathAnimatorRotationX, &game::SetPathAnimatorRotationY,
                            &game::SetPathAnimatorRotationZ};
  // One animator serves the three axes in turn, so each setter must also clear the lane that the
  // setter before it filled.
  for (int lane = 0; lane < 3; ++lane) {
    for (float angle : {0.0f, 1.0f, -2.5f}) {
      setters[lane](animator, angle);
      const auto base = GetFloats<4>(animator + 176);
      EXPECT_NEAR(base[lane], std::sin(angle / 2), 2e-6f) << lane << " " << angle;
      EXPECT_NEAR(base[3], std::cos(angle / 2), 2e-6f) << lane << " " << angle;
      for (int other = 0; other < 3; ++other) {
        if (other != lane) {
          EXPECT_EQ(base[other], 0.0f) << lane;
        }
      }
      // Two turns add 2 pi to the half angle and give the same quaternion. A single turn would add
      // only pi and flip the sign of sine and cosine.
      setters[lane](animator, angle + 4 * pi);
      const auto wrapped = GetFloats<4>(animator + 176);
      // Looser than the checks above: near 4 pi neighbouring floats lie about 1e-6 apart, so the
      // sum has already lost digits before it is wrapped.
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(wrapped[i], base[i], 2e-5f) << lane << " " << angle << " lane " << i;
    }
  }
}

// A set bound to a straight course line of four points 10 apart along x,
// with the slot input scale P = 2.
class FollowerSlotTest : public PathFollowerTest {
 protected:
  // The order matters: the base SetUp constructs the set, creation makes the slots and the pool,
  // and only then can the source be bound, since binding passes the path on to the pool's
  // animators.
  void SetUp() override {
    PathFollowerTest::SetUp();
    WriteBE<float>(game::kFollowerSlotInputScale, 2.0f);
    game::CreatePathFollowerSet(set_);
    const uint32_t points = console::OperatorNew(24 * 4);
    // Points are 24 bytes apart; only the three floats of the position are filled in.
    for (uint32_t i = 0; i < 4; ++i) PutFloats(points + 24 * i, {10.0f * float(i), 0.0f, 0.0f});
    const uint32_t path = console::OperatorNew(352);
    WriteBE<uint32_t>(path, points);
    WriteBE<int32_t>(path + 8, 4);
    game::SetPathFollowerSource(set_, path);
  }
  GuestRef<FollowerSlot> Slot(uint32_t n) const { return GuestRef<FollowerSlot>(Set()->slots + 128 * n); }
  std::array<int32_t, 5> KindCounts() const {
    std::array<int32_t, 5> k;
    for (int i = 0; i < 5; ++i) k[i] = Set()->kindCounts[i];
    return k;
  }
};

TEST_F(FollowerSlotTest, SlotsTakeOrdinalsByKindAndKindZeroTakesTheNextAnimator) {
  struct Case {
    int32_t kind;
    int32_t index, ordinal;
    std::array<int32_t, 5> counts;
  };
  // Kinds 0 to 4 are accepted; 5 and -1 give -1 and change no counter. The index counts slots of
  // all kinds, the ordinal only those of the same kind: the second kind 0 slot has index 2 but
  // ordinal 1, because kind 2 took index 1.
  const Case cases[] = {
      {5, -1, 0, {0, 0, 0, 0, 0}},  {-1, -1, 0, {0, 0, 0, 0, 0}}, {0, 0, 0, {1, 0, 0, 0, 0}},
      {2, 1, 0, {1, 0, 1, 0, 0}},   {0, 2, 1, {2, 0, 1, 0, 0}},   {4, 3, 0, {2, 0, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    const int32_t n = game::AddFollowerSlot(set_, c.kind, 4.0f, 1.0f, 3.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(n, c.index) << "kind " << c.kind;
    EXPECT_EQ(KindCounts(), c.counts) << "kind " << c.kind;
    EXPECT_EQ(int32_t(Set()->slotCount), c.index < 0 ? int32_t(Set()->slotCount) : c.index + 1);
    if (n < 0) continue;
    EXPECT_EQ(int32_t(Slot(n)->kind), c.kind);
    EXPECT_EQ(int32_t(Slot(n)->ordinal), c.ordinal);
    // The nearest point of the scaled (8, 6), not of (4, 3): point 1.
    EXPECT_FLOAT_EQ(Slot(n)->nearestPoint, 1.0f);
    EXPECT_EQ((GetFloats<4>(Slot(n).address() + 16)), (std::array<float, 4>{8.0f, 2.0f, 6.0f, kC1}));
  }
  // Kind 0 slots placed animators 0 and 1 (an entry's word 4 reads 1 once placed).
  EXPECT_EQ(ReadBE<uint32_t>(Pool()->entries + 4), 1u);
  EXPECT_EQ(ReadBE<uint32_t>(Pool()->entries + 912 + 4), 1u);
  // The slot at index 2 uses animator 1, its ordinal and not its index, placed at the scaled x = 4
  // x 2.
  EXPECT_FLOAT_EQ(Animator(1)->position[0], 8.0f);
}

// Kinds 1 to 4 keep the transform given: position x S (the fourth lane
// multiplied again on every update) and Rx(a) Ry(b) Rz(c); kind 0 takes its
// animator's pose.
TEST_F(FollowerSlotTest, UpdatesAndReadsCopyTheTransform) {
  const float quarter = std::numbers::pi_v<float> / 2;
  const int32_t fixed = game::AddFollowerSlot(set_, 1, 1.0f, 2.0f, 3.0f, 0.0f, 0.0f, quarter);
  const int32_t moving = game::AddFollowerSlot(set_, 0, 1.0f, 2.0f, 3.0f, 0.0f, 0.0f, quarter);
  const uint32_t out = console::OperatorNew(80);
  EXPECT_EQ(game::GetFollowerSlotPosition(set_, out, fixed), 1);
  // (x', y', z') = (2, 4, 6), times S = 2; w: C1 set at creation, times S.
  EXPECT_EQ((GetFloats<4>(out)), (std::array<float, 4>{4.0f, 8.0f, 12.0f, kC1 * kScale}));
  // Each refresh works out x, y and z again from the stored position but multiplies the fourth
  // lane in place: 4 after creation, 8, then 16.
  game::RefreshFollowerSlot(set_, fixed);
  game::RefreshFollowerSlot(set_, fixed);
  EXPECT_EQ(game::GetFollowerSlotPosition(set_, out, fixed), 1);
  EXPECT_EQ((GetFloats<4>(out)), (std::array<float, 4>{4.0f, 8.0f, 12.0f, kC1 * kScale * kScale * kScale}));
  EXPECT_EQ(game::GetFollowerSlotMatrix(set_, out + 16, fixed), 1);
  constexpr float kRz[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  ExpectMatrix(*GuestRef<game::Matrix4x4>(out + 16), kRz, "kind 1 matrix");
  // Kind 0: the animator placed at (2, 4, 6), posed about its pivot (h = 1):
  // the pose of PlacedAnimatorPoseRotatesAboutThePivot, position x S.
  EXPECT_EQ(game::GetFollowerSlotPosition(set_, out, moving), 1);
  // The fourth lane is 0 because it comes from the animator, whose reset cleared it, and not from
  // the slot's unit value.
  EXPECT_EQ((GetFloats<4>(out)), (std::array<float, 4>{4.0f, 8.0f, 12.0f, 0.0f}));
  EXPECT_EQ(game::GetFollowerSlotMatrix(set_, out + 16, moving), 1);
  constexpr float kPose[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1.25f, 1.25f, 0.5f, 1}};
  ExpectMatrix(*GuestRef<game::Matrix4x4>(out + 16), kPose, "kind 0 pose");
  // Indices never handed out are ignored.
  for (int32_t n : {-1, 2, 255, 256}) {
    // A marker in the output shows that a refused read writes nothing there.
    WriteBE<uint32_t>(out, 0xABCD);
    EXPECT_EQ(game::GetFollowerSlotPosition(set_, out, n), -1) << n;
    EXPECT_EQ(game::GetFollowerSlotMatrix(set_, out, n), -1) << n;
    EXPECT_EQ(ReadBE<uint32_t>(out), 0xABCDu) << n;
    game::UpdateFollowerSlot(set_, n, 9.0f, 9.0f, 9.0f, 0.0f, 0.0f, 0.0f);
  }
  EXPECT_FLOAT_EQ(Slot(2)->position[0], kC0) << "slot 2 untouched";
}

TEST_F(FollowerSlotTest, FullSlotsAndAnimatorsGiveMinusOne) {
  for (int32_t i = 0; i < 128; ++i) ASSERT_EQ(game::AddFollowerSlot(set_, 0, 0, 0, 0, 0, 0, 0), i);
  // Kind 0 runs out at 128 although half of the slots are free. The refusal uses up no slot: the
  // next one added below gets index 128.
  EXPECT_EQ(game::AddFollowerSlot(set_, 0, 0, 0, 0, 0, 0, 0), -1) << "the 128 animators are used";
  for (int32_t i = 128; i < 256; ++i) ASSERT_EQ(game::AddFollowerSlot(set_, 3, 0, 0, 0, 0, 0, 0), i);
  EXPECT_EQ(game::AddFollowerSlot(set_, 3, 0, 0, 0, 0, 0, 0), -1) << "the 256 slots are used";
  EXPECT_EQ(int32_t(Set()->slotCount), 256);
  // The two refused calls are not counted.
  EXPECT_EQ(KindCounts(), (std::array<int32_t, 5>{128, 0, 0, 128, 0}));
}

}  // namespace
