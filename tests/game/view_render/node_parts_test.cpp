// Node parts: the principal-range wrap, the spinning and point parts'
// initialisation and matrices as known answers (quarter turns, translations,
// scales), the list walkers' slot calls, and the part list built from a part
// table: parent-first order, refused records and tables, common animator
// lengths, and the release.
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "console/heap.h"
#include "game/math/math_data.h"
#include "game/support/once_flag.h"
#include "game/view_render/node_parts.h"
#include "game/view_render/part_animators.h"
#include "game/view_render/view_render.h"
#include "guest_test.h"
#include "known_matrices.h"
#include "view_node_images.h"
#include "rex/memory/guest_heap.h"

namespace {

using namespace vk8test;  // the known matrices
constexpr float kPi = std::numbers::pi_v<float>;
constexpr uint32_t kPart = 0x40400000;
constexpr uint32_t kTable = 0x40410000;  // a matrix table of 60 matrices
constexpr uint32_t kRecord = 0x40420000;
constexpr uint32_t kList = 0x40421000;

class NodePartsTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    game::OnceFlag::ResetAll();
    vk8test::InstallRoutines(&game::RegisterViewRenderRoutines);
    vk8test::WriteViewNodeImages([this](uint32_t at, std::size_t bytes) { Claim(at, bytes); });
    WriteBE<float>(game::kSpinRateScale, 2.0f);
    for (uint32_t i = 0; i < 24; ++i) WriteBE<float>(game::kDefaultPointTable + 4 * i, float(i + 1));
    game::WriteViewRenderClassTables();
    Claim(kPart, game::kNodePartBytes);
    Claim(kTable, 64 * 60);
    Claim(kRecord, 0x1000);
    Claim(kList, 8);
  }
  void Put(uint32_t at, const Matrix& m) {
    for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(at + 4 * i, m[i]);
  }
  Matrix Get(uint32_t at) {
    Matrix m;
    for (uint32_t i = 0; i < 16; ++i) m[i] = ReadBE<float>(at + 4 * i);
    return m;
  }
  void Expect(const Matrix& got, const Matrix& want, const std::string& what) {
    for (uint32_t i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << what << " element " << i;
  }
  // A 72-byte part record: matrices, flags, translation and angles.
  void PartRecord(uint32_t at, uint16_t own, uint16_t parent, uint8_t flags, uint8_t axis,
                  std::array<float, 3> translation, std::array<float, 3> angles = {0, 0, 0}) {
    WriteBE<uint16_t>(at, own);
    WriteBE<uint16_t>(at + 2, parent);
    WriteBE<uint8_t>(at + 4, flags);
    WriteBE<uint8_t>(at + 5, axis);
    for (uint32_t i = 0; i < 3; ++i) {
      WriteBE<float>(at + 8 + 4 * i, translation[i]);
      WriteBE<float>(at + 20 + 4 * i, angles[i]);
    }
    WriteBE<uint16_t>(at + 60, 4);  // length
    WriteBE<uint16_t>(at + 62, 2);  // delay
  }
  uint32_t MadePart(uint32_t record) {
    game::ConstructNodePart(kPart);
    game::InitSpinningPart(kPart, record);
    return kPart;
  }
};

// The wrap step by step, with the full turn 2 pi and the turns per radian
// 1 / (2 pi) as floats: n = trunc((x + pi with x's sign) x turns per radian),
// saturating, NaN the most negative word; result -(n x turn - x) rounded once.
// Known answers (bit patterns): pi and 3 pi land on the negative end (q = 1.0
// and 2.0 exactly), their negatives on the positive one; 0 and -0 give -0 (the
// negated fused step of +0 - +0); 2e10 saturates n at 2^31 - 1, which as a
// float is 2^31; 1e9 keeps the stored turn's rounding times n.
TEST_F(NodePartsTest, TheHalfTurnWrapFollowsItsStepsBitForBit) {
  WriteBE<float>(game::kAnglePeriod, 2.0f * kPi);
  WriteBE<float>(game::kAngleInversePeriod, 0.5f * float(1.0 / std::numbers::pi));
  struct Case {
    float in, out;
  };
  const Case cases[] = {
      {0.0f, -0.0f},
      {-0.0f, -0.0f},
      {3.0f, 3.0f},
      {-3.0f, -3.0f},
      {kPi, -kPi},
      {-kPi, kPi},
      {0x1.2d97c8p+3f, -0x1.921fb8p+1f},   // 3 pi: n = 2
      {-0x1.2d97c8p+3f, 0x1.921fb8p+1f},   // -3 pi: n = -2
      {4.0f, -0x1.243f6cp+1f},             // 4 - 2 pi
      {-4.0f, 0x1.243f6cp+1f},
      {2e10f, 0x1.83d85cp+32f},            // n saturated: 2e10 - 2^31 x turn
      {-2e10f, -0x1.83d85cp+32f},          // n = -2^31
      {1e9f, -0x1.0c444p+5f},              // n = 159,154,944
  };
  for (const Case& c : cases) {
    WriteBE<float>(kRecord, c.in);
    game::WrapAngleToHalfTurn(kRecord);
    EXPECT_EQ(ReadBE<uint32_t>(kRecord), std::bit_cast<uint32_t>(c.out)) << c.in << " gave " << ReadBE<float>(kRecord);
    EXPECT_EQ(std::bit_cast<uint32_t>(game::WrappedToHalfTurn(c.in)), std::bit_cast<uint32_t>(c.out)) << c.in;
  }
  WriteBE<float>(kRecord, std::nanf(""));
  game::WrapAngleToHalfTurn(kRecord);
  EXPECT_TRUE(std::isnan(ReadBE<float>(kRecord))) << "NaN stays NaN";
  // Another full turn constant is the period taken off.
  WriteBE<float>(game::kAnglePeriod, 8.0f);
  WriteBE<float>(kRecord, 4.0f);
  game::WrapAngleToHalfTurn(kRecord);
  EXPECT_EQ(ReadBE<float>(kRecord), 4.0f - 8.0f);
}

// Rates by animator type: type 1 all three channels, types 2 and 3 the
// first, type 0 none; each rate is the definition's rate times s less the
// base rate.
TEST_F(NodePartsTest, SpinningPartsTakeTheirRatesByAnimatorType) {
  struct Case {
    uint8_t type;
    std::array<float, 3> rates;
  };
  // s = 2, base rate definition 1 (w = 2), channel rates 3, 5, 7.
  const Case cases[] = {{0, {0, 0, 0}}, {1, {4, 8, 12}}, {2, {4, 0, 0}}, {3, {4, 0, 0}}};
  for (const Case& c : cases) {
    PartRecord(kRecord, 1, 0, c.type, 6, {0, 0, 0});
    PutFloats(kRecord + 32, {1.0f, 3.0f, 5.0f, 7.0f});
    MadePart(kRecord);
    EXPECT_EQ(ReadBE<int32_t>(kPart + game::kSpinAxis), 2) << "byte 5 bits 0-1";
    EXPECT_EQ(ReadBE<float>(kPart + game::kSpinBaseRate), 2.0f);
    EXPECT_EQ(ReadBE<float>(kPart + game::kSpinAngle), 0.0f);
    EXPECT_EQ((GetFloats<3>(kPart + game::kSpinChannelRates)), c.rates) << int(c.type);
    EXPECT_NE(ReadBE<uint32_t>(kPart + 80), 0u) << "an animator";
    game::DeleteNodePart(kPart, 0);
  }
}

// A spinning part: identity x (rotation about its axis) x local x parent;
// axis 0 applies no rotation.
TEST_F(NodePartsTest, SpinningPartMatricesRotateFirstThenLocalThenParent) {
  PartRecord(kRecord, 2, 1, 0, 0, {1, 2, 3});
  MadePart(kRecord);
  Put(kTable + 64, Scale(2.0f));
  struct Case {
    int32_t axis;
    Matrix rotation;
  };
  const Case cases[] = {{0, kIdentity}, {1, kRx}, {2, kRy}, {3, kRz}, {4, kIdentity}};
  for (const Case& c : cases) {
    WriteBE<int32_t>(kPart + game::kSpinAxis, c.axis);
    WriteBE<float>(kPart + game::kSpinAngle, kPi / 2);
    game::BuildPartMatrix(kPart, kTable);
    Expect(Get(kTable + 128), Multiply(Multiply(c.rotation, Translation(1, 2, 3)), Scale(2.0f)),
           "axis " + std::to_string(c.axis));
  }
  Expect(Get(kTable), Matrix{}, "no other matrix written");
  game::DeleteNodePart(kPart, 0);
}

// A point part: the rotation by (input x rate) x k, the local matrix, the
// offset o plus its scaled copy added to row 3, then the parent.
TEST_F(NodePartsTest, PointPartMatricesAddTheScaledOffset) {
  PartRecord(kRecord, 3, 0, 0, 1, {1, 0, 0});
  PutFloats(kRecord + 32, {2.0f, 4.0f, 6.0f, 8.0f, 1.0f, 1.0f, 1.0f});
  game::ConstructNodePart(kPart);
  game::InitPointPart(kPart, kRecord);
  EXPECT_EQ((GetFloats<4>(kPart + game::kPointOffset)), (std::array<float, 4>{4, 6, 8, 0}));
  EXPECT_EQ(ReadBE<float>(kPart + game::kPointAngleRate), 2.0f);
  // Angle (pi / 2 x 2) x 0.5 = pi / 2 about x; scales 1, 2, 4 on o, then k.
  WriteBE<float>(kPart + game::kPointAngleInput, kPi / 2);
  WriteBE<float>(kPart + game::kPointScaleX, 1.0f);
  WriteBE<float>(kPart + game::kPointScaleY, 2.0f);
  WriteBE<float>(kPart + game::kPointScaleZ, 4.0f);
  Put(kTable, Translation(0, 0, 10));
  game::BuildAnimatedPartMatrix(kPart, kTable);
  // Row 3 of Rx x T(1, 0, 0) is (1, 0, 0, 1); o + e = (4 + 2, 6 + 6, 8 + 16, 0).
  Matrix want = Multiply(kRx, Translation(1, 0, 0));
  want[12] += 6.0f;
  want[13] += 12.0f;
  want[14] += 24.0f;
  Expect(Get(kTable + 192), Multiply(want, Translation(0, 0, 10)), "point part");
  game::DeleteNodePart(kPart, 0);
}

TEST_F(NodePartsTest, PointListsResetToTheDefaultPoints) {
  game::ConstructNodePart(kPart);
  for (uint32_t list : {kPart + 160, kPart + 384}) {
    EXPECT_EQ(ReadBE<int32_t>(list), 8);
    EXPECT_EQ(ReadBE<float>(list + 4), 1.0f);
    EXPECT_EQ(ReadBE<float>(list + 4 + 95 - 3), 24.0f);
  }
  WriteBE<int32_t>(kPart + 160, 3);
  WriteBE<float>(kPart + 164, -1.0f);
  game::ResetPartPointLists(kPart);
  EXPECT_EQ(ReadBE<int32_t>(kPart + 160), 8);
  EXPECT_EQ(ReadBE<float>(kPart + 164), 1.0f);
}

// The walkers call slot 1 only with the flag's low byte set, slot 2 always,
// and the refresh slot 4, part by part.
TEST_F(NodePartsTest, TheListWalkersCallThePartSlotsInOrder) {
  std::vector<std::string> calls;
  const auto recorder = [&](const char* what) {
    return [&calls, what](rex::PPCContext& ctx, uint8_t*) {
      calls.push_back(std::string(what) + " " + std::to_string(ctx.r3.u32 & 0xFFF) + " " +
                      std::to_string(ctx.r4.u32));
    };
  };
  const uint32_t table = kRecord + 0x800;
  Claim(table, 24);
  WriteBE<uint32_t>(table + 4, fakes_.AddAnywhere(recorder("step")));
  WriteBE<uint32_t>(table + 8, fakes_.AddAnywhere(recorder("build")));
  WriteBE<uint32_t>(table + 16, fakes_.AddAnywhere(recorder("refresh")));
  const uint32_t parts = kRecord + 0x900;
  for (uint32_t i = 0; i < 2; ++i) {
    WriteBE<uint32_t>(parts + 0x10 * i, table);
    WriteBE<uint32_t>(parts + 0x40 + 4 * i, parts + 0x10 * i);
  }
  WriteBE<int32_t>(kList, 2);
  WriteBE<uint32_t>(kList + 4, parts + 0x40);
  const uint32_t p0 = parts & 0xFFF, p1 = (parts + 0x10) & 0xFFF;
  const auto name = [](const char* what, uint32_t p, uint32_t arg) {
    return std::string(what) + " " + std::to_string(p) + " " + std::to_string(arg);
  };
  game::UpdateNodeParts(kList, 7, 9, 0x100);
  EXPECT_EQ(calls, (std::vector<std::string>{name("build", p0, 9), name("build", p1, 9)})) << "flag 0x100";
  calls.clear();
  game::UpdateNodeParts(kList, 7, 9, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{name("step", p0, 7), name("build", p0, 9), name("step", p1, 7),
                                             name("build", p1, 9)}));
  calls.clear();
  game::RefreshNodeParts(kList);
  EXPECT_EQ(calls.size(), 2u);
  WriteBE<int32_t>(kList, -1);
  calls.clear();
  game::UpdateNodeParts(kList, 7, 9, 1);
  EXPECT_TRUE(calls.empty()) << "a negative count walks nothing";
}

class PartTableTest : public NodePartsTest {
 protected:
  // A part table in a heap block of its own; returns the table (the
  // block's start is the "definition").
  uint32_t Table(const std::vector<std::array<uint16_t, 3>>& parts, uint32_t extra = 0) {
    const uint32_t bytes = 4 + 72 * uint32_t(parts.size());
    block_ = console::OperatorNew(16 + bytes + extra);
    std::memset(rex::GuestToHost(block_), 0, 16 + bytes + extra);
    const uint32_t table = block_ + 16;
    WriteBE<uint32_t>(table, uint32_t(parts.size()));
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const uint32_t record = table + 4 + 72 * uint32_t(i);
      // Matrix, parent, type: type 2 parts share a trigger descriptor.
      PartRecord(record, parts[i][0], parts[i][1], uint8_t(parts[i][2]), 0, {float(i), 0, 0});
      WriteBE<uint16_t>(record + 60, uint16_t(2 * i + 1));
    }
    return table;
  }
  std::vector<int> Order() {
    std::vector<int> order;
    const uint32_t array = ReadBE<uint32_t>(kList + 4);
    for (int32_t i = 0; i < ReadBE<int32_t>(kList); ++i) {
      order.push_back(int(ReadBE<float>(ReadBE<uint32_t>(array + 4 * uint32_t(i)) + 64)));
    }
    return order;
  }
  uint32_t block_ = 0;
};

// Parent first: a part goes before the first earlier part that hangs from
// its matrix; matrix 0 and parts nothing hangs from go last.
TEST_F(PartTableTest, PartsComeBeforeThePartsThatHangFromThem) {
  const uint64_t before = rex::memory::GeneralHeap().BytesInUse();
  // Records (matrix, parent): 0 (5, 3), 1 (0, 0), 2 (3, 2), 3 (2, 0), 4 (7, 5).
  const uint32_t table = Table({{5, 3, 4}, {0, 0, 4}, {3, 2, 4}, {2, 0, 4}, {7, 5, 0}});
  game::CreateNodeParts(kList, table, block_);
  EXPECT_EQ(Order(), (std::vector<int>{3, 2, 0, 1, 4}));
  const uint32_t first = ReadBE<uint32_t>(ReadBE<uint32_t>(kList + 4));
  EXPECT_EQ(ReadBE<uint32_t>(first), game::SpinningPartClassTable()) << "byte 4 bit 2";
  const uint32_t last = ReadBE<uint32_t>(ReadBE<uint32_t>(kList + 4) + 16);
  EXPECT_EQ(ReadBE<uint32_t>(last), game::PointPartClassTable()) << "byte 4 bits 0-2 clear";
  game::ReleaseNodeParts(kList);
  EXPECT_EQ(ReadBE<int32_t>(kList), 0);
  EXPECT_EQ(ReadBE<uint32_t>(kList + 4), 0u);
  console::OperatorDelete(block_);
  EXPECT_EQ(rex::memory::GeneralHeap().BytesInUse(), before) << "parts, animators and array freed";
}

// The order edge cases as a table: an empty table gives an empty set;
// parts of matrix 0 keep their record order, even after a part that hangs
// from matrix 0; a part goes before the first earlier part hanging from it.
TEST_F(PartTableTest, TheOrderKeepsMatrixZeroInRecordOrderAndParentsFirst) {
  struct Case {
    const char* what;
    std::vector<std::array<uint16_t, 3>> parts;  // matrix, parent, byte 4
    std::vector<int> order;
  };
  const Case cases[] = {
      {"no records", {}, {}},
      {"matrix 0 throughout", {{0, 0, 4}, {0, 0, 0}, {0, 0, 1}}, {0, 1, 2}},
      {"matrix 0 after a part hanging from 0", {{5, 0, 4}, {0, 0, 4}}, {0, 1}},
      {"a parent after its child", {{6, 5, 4}, {5, 0, 4}}, {1, 0}},
      {"before the first of two children", {{7, 5, 4}, {8, 5, 4}, {5, 0, 4}}, {2, 0, 1}},
  };
  for (const Case& c : cases) {
    const uint32_t table = Table(c.parts);
    game::CreateNodeParts(kList, table, block_);
    EXPECT_EQ(Order(), c.order) << c.what;
    if (c.parts.empty()) {
      EXPECT_EQ(ReadBE<uint32_t>(kList + 4), 0u) << "no array for an empty table";
    }
    game::ReleaseNodeParts(kList);
    console::OperatorDelete(block_);
  }
}

TEST_F(PartTableTest, TriggerGroupsShareTheirLongestLength) {
  // Two type 2 parts (same descriptor) of lengths 1 and 3, delay 2: cap 5.
  const uint32_t table = Table({{1, 0, 2}, {2, 0, 2}, {3, 0, 1}});
  game::CreateNodeParts(kList, table, block_);
  ASSERT_EQ(ReadBE<int32_t>(kList), 3);
  const uint32_t array = ReadBE<uint32_t>(kList + 4);
  const auto cap = [&](uint32_t i) { return ReadBE<uint16_t>(ReadBE<uint32_t>(ReadBE<uint32_t>(array + 4 * i) + 80) + 16); };
  EXPECT_EQ(cap(0), 5u);
  EXPECT_EQ(cap(1), 5u);
  EXPECT_EQ(cap(2), 7u) << "its own delay plus length";
  game::ReleaseNodeParts(kList);
  console::OperatorDelete(block_);
}

TEST_F(PartTableTest, RecordsAndTablesOutsideTheirBoundsAreRefused) {
  vk8test::LogCapture log;
  const uint32_t table = Table({{1, 0, 4}, {60, 0, 4}, {2, 61, 4}, {59, 1, 4}});
  game::CreateNodeParts(kList, table, block_);
  EXPECT_EQ(Order(), (std::vector<int>{0, 3}));
  EXPECT_TRUE(log.Contains("part 1 names matrix 60 with parent 0"));
  game::ReleaseNodeParts(kList);
  // A count that runs past the block, and a table outside it.
  WriteBE<uint32_t>(table, 5);
  game::CreateNodeParts(kList, table, block_);
  EXPECT_EQ(ReadBE<int32_t>(kList), 0);
  EXPECT_EQ(ReadBE<uint32_t>(kList + 4), 0u);
  EXPECT_TRUE(log.Contains("its part table lies outside the definition"));
  game::CreateNodeParts(kList, kRecord, block_);
  EXPECT_EQ(ReadBE<int32_t>(kList), 0);
  game::CreateNodeParts(kList, 0, block_);
  EXPECT_EQ(ReadBE<int32_t>(kList), 0) << "no table: no parts";
  console::OperatorDelete(block_);
}

}  // namespace

namespace {

// Axis tracks: byte 4 bits 0-1 not 0 (bit 2 clear) make one; its matrix is
// diag(scales) x the turn about its axis by A p x local, with p times the
// offset added to row 3, then the parent. Scales ease in where x grows or y
// and z shrink.
TEST_F(NodePartsTest, AxisTracksScaleTurnAndMoveWithTheirPhase) {
  struct ScaleCase {
    std::array<float, 3> targets;
    float phase;
    std::array<float, 3> scales;
  };
  const ScaleCase scales[] = {
      {{2, 0.5f, 2}, 0.5f, {1.5f, 0.75f, 1.375f}},      // x grows plainly, y shrinks plainly, z grows eased
      {{0.5f, 2, 0.5f}, 0.5f, {0.625f, 1.375f, 0.75f}},  // x shrinks eased, y grows eased, z shrinks plainly
      {{2, 0.5f, 2}, 0.0f, {1, 1, 1}},
      {{2, 0.5f, 2}, 1.0f, {2, 0.5f, 2}},                // the full phase reaches the targets
  };
  for (const ScaleCase& c : scales) {
    PartRecord(kRecord, 2, 1, 1, 0, {0, 0, 0});
    PutFloats(kRecord + 32, {0, 0, 0, 0, c.targets[0], c.targets[1], c.targets[2]});
    game::ConstructNodePart(kPart);
    game::InitAxisTrack(kPart, kRecord);
    WriteBE<float>(ReadBE<uint32_t>(kPart + 80) + 4, c.phase);
    Put(kTable + 64, kIdentity);
    game::EvaluateAxisTrack(kPart, kTable);
    const Matrix m = Get(kTable + 128);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(m[5 * i], c.scales[i]) << c.phase << " axis " << i;
    game::DeleteNodePart(kPart, 0);
  }
  // The whole product: A = pi at phase 0.5 is a quarter turn about z.
  PartRecord(kRecord, 2, 1, 1, 3, {1, 0, 0});
  PutFloats(kRecord + 32, {kPi, 0, 4, 0, 2, 0.5f, 2});  // A, offset (0, 4, 0), targets
  game::ConstructNodePart(kPart);
  game::InitAxisTrack(kPart, kRecord);
  WriteBE<float>(ReadBE<uint32_t>(kPart + 80) + 4, 0.5f);
  Put(kTable + 64, Translation(0, 0, 10));
  game::EvaluateAxisTrack(kPart, kTable);
  const Matrix diag = {1.5f, 0, 0, 0, 0, 0.75f, 0, 0, 0, 0, 1.375f, 0, 0, 0, 0, 1};
  Matrix own = Multiply(Multiply(diag, kRz), Translation(1, 0, 0));
  own[13] += 0.5f * 4;
  Expect(Get(kTable + 128), Multiply(own, Translation(0, 0, 10)), "scale, turn, local, offset, parent");
  Expect(Get(kTable), Matrix{}, "no other matrix written");
  game::DeleteNodePart(kPart, 0);
}

TEST_F(PartTableTest, ByteFourChoosesTheTrackClass) {
  const uint32_t table = Table({{1, 0, 4}, {2, 0, 1}, {3, 0, 3}, {4, 0, 0}, {5, 0, 6}});
  game::CreateNodeParts(kList, table, block_);
  const uint32_t want[] = {game::SpinningPartClassTable(), game::AxisTrackClassTable(), game::AxisTrackClassTable(),
                           game::PointPartClassTable(), game::SpinningPartClassTable()};
  const uint32_t array = ReadBE<uint32_t>(kList + 4);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(ReadBE<uint32_t>(ReadBE<uint32_t>(array + 4 * i)), want[i]) << i;
  game::ReleaseNodeParts(kList);
  console::OperatorDelete(block_);
}

// A wave block: each used entry's angle advances by speed x step and is
// wrapped into one turn; the sum vector is the amplitudes times the sines
// and cosines; entries past the count (at most 16) are not touched.
TEST_F(NodePartsTest, WaveBlocksAdvanceTheirAnglesAndSumTheirWaves) {
  const uint32_t block = kRecord;
  struct Case {
    int32_t count;
    float step;
    std::array<float, 2> sum;
  };
  const float s = std::sin(0.5f), c = std::cos(0.5f);
  const Case cases[] = {
      {2, 0.5f, {2 * s + 1, 2 * c}},  // angles 0.5 and pi / 2
      {1, 0.5f, {2 * s, 2 * c}},
      {0, 0.5f, {0, 0}},
      {-3, 0.5f, {0, 0}},
  };
  for (const Case& k : cases) {
    std::memset(rex::GuestToHost(block), 0, 224);
    WriteBE<int32_t>(block, k.count);
    PutFloats(block + 4, {0, 1, 2, kPi / 2 - 0.25f, 0.5f, 1});
    PutFloats(block + game::kWaveBlockSum, {9, 9, 9, 9});
    game::EvaluateWaveBlock(block, k.step);
    const auto sum = GetFloats<4>(block + game::kWaveBlockSum);
    EXPECT_NEAR(sum[0], k.sum[0], 1e-3f) << k.count;
    EXPECT_NEAR(sum[1], k.sum[1], 1e-3f) << k.count;
    EXPECT_EQ(sum[2], 0.0f);
    EXPECT_EQ(sum[3], 0.0f);
    EXPECT_EQ(ReadBE<float>(block + 4), k.count >= 1 ? 0.5f : 0.0f) << "entry 0's angle";
    EXPECT_EQ(ReadBE<float>(block + 16), k.count >= 2 ? kPi / 2 : kPi / 2 - 0.25f) << "entry 1's angle";
  }
  // A turn past pi comes back around; a count past 16 uses 16 entries.
  std::memset(rex::GuestToHost(block), 0, 224);
  WriteBE<int32_t>(block, 40);
  for (uint32_t i = 0; i < 17; ++i) PutFloats(block + 4 + 12 * i, {3, 1, 0});
  game::EvaluateWaveBlock(block, 1.0f);
  EXPECT_NEAR(ReadBE<float>(block + 4), 4.0f - 2 * kPi, 1e-5f);
  EXPECT_NEAR(ReadBE<float>(block + 4 + 12 * 15), 4.0f - 2 * kPi, 1e-5f);
  EXPECT_EQ(ReadBE<float>(block + 4 + 12 * 16), 3.0f) << "the seventeenth entry is not used";
}

// The spin step: the animator stepped with the frame state record (group
// value s at +8, limit at +10), its state k = s - 1 choosing channel rate k
// (0.5, 1, 1.5), angle += rate x phase + base rate 0.25, wrapped. Length 2
// and delay 0: one active step gives phase 0.5; an inactive one phase 0 and
// state 0.
TEST_F(NodePartsTest, SpinPartsTurnByTheRateOfTheirAnimatorsState) {
  struct Case {
    uint32_t group;
    float start;
    float angle;
  };
  const Case cases[] = {
      {1, 0.0f, 0.5f * 0.5f + 0.25f},  // state 0
      {2, 0.0f, 1.0f * 0.5f + 0.25f},  // state 1
      {3, 0.0f, 1.5f * 0.5f + 0.25f},  // state 2
      {4, 0.0f, 0.25f},                // bit 4 is no channel: off, phase 0
      {2, 3.0f, game::WrappedToHalfTurn(3.0f + 0.75f)},
  };
  const uint32_t frame = kRecord + 0x800;
  for (const Case& c : cases) {
    PartRecord(kRecord, 1, 0, 0x3D, 3, {0, 0, 0});  // spin, type 1, channels 0x02, 0x04, 0x08
    WriteBE<uint16_t>(kRecord + 60, 2);
    WriteBE<uint16_t>(kRecord + 62, 0);
    MadePart(kRecord);
    WriteBE<uint32_t>(kPart, game::SpinningPartClassTable());
    PutFloats(kPart + game::kSpinAngle, {c.start, 0.25f, 0.5f, 1.0f, 1.5f});
    std::memset(rex::GuestToHost(frame), 0, 16);
    WriteBE<uint16_t>(frame + 8, uint16_t(c.group));
    WriteBE<uint16_t>(frame + 10, 2);  // the limit reaches the end (delay 0 + length 2)
    game::CallGuest(game::VirtualRoutine(kPart, game::kPartStepSlot), kPart, frame);
    EXPECT_NEAR(ReadBE<float>(kPart + game::kSpinAngle), c.angle, 1e-6f) << c.group << " from " << c.start;
    game::DeleteNodePart(kPart, 0);
  }
  // Without an animator the part turns by its base rate alone.
  game::ConstructNodePart(kPart);
  PutFloats(kPart + game::kSpinAngle, {1.0f, 0.25f, 9.0f, 9.0f, 9.0f});
  game::StepSpinTrack(kPart, frame);
  EXPECT_EQ(ReadBE<float>(kPart + game::kSpinAngle), 1.25f);
}

// The wave part's set-up: the start value from bytes 6 and 7 and the
// point lists evaluated once with it (the default points: angle 1, speed 2,
// amplitude 3 first; the sums land on the part's +368 and +592).
TEST_F(NodePartsTest, WavePartsStartTheirPointListsFromBytesSixAndSeven) {
  PartRecord(kRecord, 3, 0, 0, 1, {0, 0, 0});
  WriteBE<uint8_t>(kRecord + 6, 3);
  WriteBE<uint8_t>(kRecord + 7, 128);
  PutFloats(kRecord + 32, {2.0f, 4.0f, 6.0f, 8.0f, 1.0f, 1.0f, 1.0f});
  game::ConstructNodePart(kPart);
  game::InitPointPart(kPart, kRecord);
  const float start = 3.0f / 60.0f + 128.0f / (60.0f * 256.0f);
  EXPECT_FLOAT_EQ(ReadBE<float>(kPart + game::kWaveStartValue), start);
  EXPECT_EQ((GetFloats<4>(kPart + game::kPointOffset)), (std::array<float, 4>{4, 6, 8, 0}));
  // Entry 0 of list A moved by speed 2 x the start value.
  EXPECT_FLOAT_EQ(ReadBE<float>(kPart + 160 + 4), 1.0f + 2.0f * start);
  EXPECT_NE(ReadBE<float>(kPart + game::kPointAngleInput), 0.0f) << "list A's sum written";
  // Bytes 6 and 7 at 0: the lists stay where they were made.
  PartRecord(kRecord, 3, 0, 0, 1, {0, 0, 0});
  WriteBE<uint16_t>(kRecord + 6, 0);
  game::ConstructNodePart(kPart);
  game::InitPointPart(kPart, kRecord);
  EXPECT_EQ(ReadBE<float>(kPart + 160 + 4), 1.0f);
  game::DeleteNodePart(kPart, 0);
}

}  // namespace
