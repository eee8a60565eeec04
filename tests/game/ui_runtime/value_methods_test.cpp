/*
 * Checks the arithmetic, comparison, conversion and clone methods of the integer, boolean and
 * number cells. The cell under test sits at kSelf with its payload at +8, and the methods are
 * mostly called by guest address. The other operand is a probe that answers only through its
 * conversion slots, so a test controls what a method is told and can count how often it asks for a
 * boolean. Tables of cases write raw payloads into the same two places again and again, so nothing
 * carries over but what a case stores.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "game/ui_runtime/ui_runtime_data.h"
#include "game/ui_runtime/value_cells.h"
#include "ui_pool_fixture.h"

namespace {

// Its class word is never filled in. The tests call each routine directly, so the type of the cell
// follows from the routine chosen and the payload written.
constexpr uint32_t kSelf = 0x40001000;
constexpr uint32_t kOther = 0x40001100;
constexpr uint32_t kProbeTable = 0x40002000;
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The other operand is a probe whose conversion slots answer from its
// payload: slot 22 the byte, slot 23 the word, slot 24 the double at +8.
class ValueMethods : public vk8test::UiPoolTest {
 protected:
  void SetUp() override {
    UiPoolTest::SetUp();
    MakePool(0x1000);
    WriteSlots(kProbeTable,
               {{22, fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
                   // Counted so that a test can tell a comparison that asked the other operand
                   // from one that its own value had already settled.
                   ++probe_boolean_calls_;
                   ctx.r3.u64 = rex::Load<uint8_t>(ctx.r3.u32 + 8);
                 })},
                {23, fakes_.AddAnywhere(
                         [](rex::PPCContext& ctx, uint8_t*) { ctx.r3.s64 = rex::Load<int32_t>(ctx.r3.u32 + 8); })},
                {24, fakes_.AddAnywhere(
                         [](rex::PPCContext& ctx, uint8_t*) { ctx.f1.f64 = rex::Load<double>(ctx.r3.u32 + 8); })}});
    WriteBE<uint32_t>(kOther, kProbeTable);
    Claim(kSelf, 16);
    Claim(kOther, 16);
    WriteBE<float>(game::kValueOne, 1.0f);
    WriteBE<float>(game::kValueZero, 0.0f);
  }
  // The three setters share the payload at +8, so a later one overwrites all or part of what an
  // earlier one wrote.
  void OtherInteger(int32_t n) { rex::Store<int32_t>(kOther + 8, n); }
  void OtherNumber(double x) { rex::Store<double>(kOther + 8, x); }
  void OtherBoolean(uint8_t b) { rex::Store<uint8_t>(kOther + 8, b); }

  int probe_boolean_calls_ = 0;
};

// The right shift behaves as a division by 1 << n, not as a shift of bits. That is why -7 >> 1
// gives -3, where an arithmetic shift would give -4, and why -2^31 >> 31 gives 1: the divisor is
// then -2^31 itself. Counts of 0 and -1 leave the value as it is.
TEST_F(ValueMethods, IntegerAssignmentsThroughTheirAddresses) {
  struct Case {
    uint32_t routine;
    const char* name;
    int32_t value, n, expected;
    bool trap;
  };
  // Dividing by zero gives the largest integer, even for -5. The quotient of -2^31 and -1 does not
  // fit, so it traps and stores 0. Left shifts look at the low six bits of the count: 32 and 33
  // push everything out, while 64 acts as 0 and leaves 3. For 8 >> 32 the divisor has become 0,
  // hence the trap. Additions wrap.
  const Case cases[] = {
      {game::kIntegerDivAssignAddress, "7 / 0", 7, 0, kMax, false},
      {game::kIntegerDivAssignAddress, "-5 / 0", -5, 0, kMax, false},
      {game::kIntegerDivAssignAddress, "-2^31 / -1", kMin, -1, 0, true},
      {game::kIntegerDivAssignAddress, "-7 / 2", -7, 2, -3, false},
      {game::kIntegerShiftLeftAssignAddress, "1 << 32", 1, 32, 0, false},
      {game::kIntegerShiftLeftAssignAddress, "1 << 33", 1, 33, 0, false},
      {game::kIntegerShiftLeftAssignAddress, "3 << 64", 3, 64, 3, false},
      {game::kIntegerShiftLeftAssignAddress, "3 << 4", 3, 4, 48, false},
      {game::kIntegerShiftRightAssignAddress, "-7 >> 1", -7, 1, -3, false},
      {game::kIntegerShiftRightAssignAddress, "5 >> 0", 5, 0, 5, false},
      {game::kIntegerShiftRightAssignAddress, "5 >> -1", 5, -1, 5, false},
      {game::kIntegerShiftRightAssignAddress, "-2^31 >> 31", kMin, 31, 1, false},
      {game::kIntegerShiftRightAssignAddress, "8 >> 32", 8, 32, 0, true},
      {game::kIntegerAddAssignAddress, "max + 1", kMax, 1, kMin, false},
      {game::kIntegerSubAssignAddress, "3 - 5", 3, 5, -2, false},
      {game::kIntegerAndAssignAddress, "12 & 10", 12, 10, 8, false},
      {game::kIntegerOrAssignAddress, "12 | 10", 12, 10, 14, false},
      {game::kIntegerXorAssignAddress, "12 ^ 10", 12, 10, 6, false},
      {game::kIntegerDecrementAddress, "min - 1", kMin, 0, kMax, false},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so that a trap logged by one case is not credited to the next.
    vk8test::LogCapture log;
    rex::Store<int32_t>(kSelf + 8, c.value);
    OtherInteger(c.n);
    rex::CallGuest(c.routine, kSelf, kOther);
    EXPECT_EQ(rex::Load<int32_t>(kSelf + 8), c.expected) << c.name;
    // A trap is logged and the routine still runs on to store its result, which is why the cases
    // that trap have an expected value as well.
    EXPECT_EQ(log.Contains("tw/td trap hit (type 0)"), c.trap) << c.name;
  }
}

TEST_F(ValueMethods, IntegerAndBooleanComparisons) {
  struct Case {
    uint32_t routine;
    int32_t self, other;
    uint32_t expected;
    int boolean_calls;  // of the other operand's slot 22
  };
  // False orders below true, so a boolean can be less only if it is false and greater only if it
  // is true; otherwise the answer is 0 without a call. Payload bytes are used as they are: 2 and 1
  // are both true but not equal, and 7 converts to 7 rather than 1.
  const Case cases[] = {
      {game::kIntegerLessAddress, -1, 0, 1, 0},
      {game::kIntegerLessAddress, 0, 0, 0, 0},
      {game::kIntegerGreaterAddress, 1, -5, 1, 0},
      {game::kIntegerToBooleanAddress, -3, 0, 1, 0},
      {game::kIntegerToBooleanAddress, 0, 0, 0, 0},
      {game::kBooleanEqualsAddress, 1, 1, 1, 1},
      {game::kBooleanEqualsAddress, 2, 1, 0, 1},  // the bytes compare as they are
      {game::kBooleanLessAddress, 0, 1, 1, 1},
      {game::kBooleanLessAddress, 1, 0, 0, 0},  // true is never less: the other is not asked
      {game::kBooleanGreaterAddress, 1, 0, 1, 1},
      {game::kBooleanGreaterAddress, 0, 0, 0, 0},
      {game::kBooleanToBooleanAddress, 7, 0, 7, 0},
  };
  for (const Case& c : cases) {
    probe_boolean_calls_ = 0;
    rex::Store<int32_t>(kSelf + 8, c.self);
    // The boolean routines lie at and above this address, so the address decides whether the
    // payload is a byte or a word.
    if (c.routine >= game::kBooleanToBooleanAddress) rex::Store<uint8_t>(kSelf + 8, uint8_t(c.self));
    OtherInteger(c.other);
    // This overwrites the first byte of the integer just stored, its highest in guest byte order.
    // The integer cases stand that: -5 becomes 0xFBFFFFFB, which is still below 1.
    OtherBoolean(uint8_t(c.other));
    EXPECT_EQ(rex::CallGuest<uint32_t>(c.routine, kSelf, kOther), c.expected) << std::hex << c.routine << " " << c.self;
    EXPECT_EQ(probe_boolean_calls_, c.boolean_calls) << std::hex << c.routine;
  }
}

TEST_F(ValueMethods, NumberMethodsWorkInDoubleAndStoreSingles) {
  struct Case {
    uint32_t routine;
    const char* name;
    float value;
    double x;
    double result;  // r3 (or f1 for NumberToNumber); NaN: the method has no result
    float stored;
  };
  // Integer conversion drops the fraction, clamps 3e9 to the largest integer and turns NaN into
  // the smallest. Comparisons use the other operand's full double, so 0.1f, about 0.10000000149,
  // does not equal 0.1. Results are rounded only when stored: 16777216 - -1 is 16777217 in double,
  // which a single cannot hold, and goes back to 16777216.
  const Case cases[] = {
      {game::kNumberToBooleanAddress, "NaN is true", float(kNaN), 0, 1, float(kNaN)},
      {game::kNumberToBooleanAddress, "0 is false", 0.0f, 0, 0, 0.0f},
      {game::kNumberToBooleanAddress, "-0 is false", -0.0f, 0, 0, -0.0f},
      {game::kNumberToIntegerAddress, "3e9", 3e9f, 0, kMax, 3e9f},
      {game::kNumberToIntegerAddress, "-3e9", -3e9f, 0, kMin, -3e9f},
      {game::kNumberToIntegerAddress, "NaN", float(kNaN), 0, kMin, float(kNaN)},
      {game::kNumberToIntegerAddress, "-2.75", -2.75f, 0, -2, -2.75f},
      {game::kNumberEqualsAddress, "NaN = NaN", float(kNaN), kNaN, 0, float(kNaN)},
      {game::kNumberEqualsAddress, "0.1f = 0.1", 0.1f, 0.1, 0, 0.1f},
      {game::kNumberLessAddress, "1 < 2", 1.0f, 2.0, 1, 1.0f},
      {game::kNumberLessAddress, "1 < NaN", 1.0f, kNaN, 0, 1.0f},
      {game::kNumberGreaterAddress, "2 > 1", 2.0f, 1.0, 1, 2.0f},
      {game::kNumberSubAssignAddress, "16777216 - -1", 16777216.0f, -1.0, kNaN, 16777216.0f},
      {game::kNumberMulAssignAddress, "0.1 x 3", 0.1f, 3.0, kNaN, float(double(0.1f) * 3.0)},
      {game::kNumberIncrementAddress, "1.5 + 1", 1.5f, 0, kNaN, 2.5f},
      {game::kNumberDecrementAddress, "1.5 - 1", 1.5f, 0, kNaN, 0.5f},
  };
  for (const Case& c : cases) {
    rex::Store<float>(kSelf + 8, c.value);
    OtherNumber(c.x);
    rex::PPCContext& ctx = rex::CurrentContext();
    // Called without a result type because some of these methods return nothing; r3 is read
    // afterwards, and only for cases that expect a result.
    rex::CallGuest(c.routine, kSelf, kOther);
    if (!std::isnan(c.result)) {
      EXPECT_EQ(double(ctx.r3.s32), c.result) << c.name;
    }
    const float stored = rex::Load<float>(kSelf + 8);
    // NaN is unequal even to itself, so it needs its own check. The sign is compared separately
    // below because -0 and 0 count as equal.
    if (std::isnan(c.stored)) {
      EXPECT_TRUE(std::isnan(stored)) << c.name;
    } else {
      EXPECT_EQ(std::signbit(stored), std::signbit(c.stored)) << c.name;
      EXPECT_EQ(stored, c.stored) << c.name;
    }
  }
  // This method answers in f1 instead of r3, so it stands outside the table. The result is the
  // stored single widened, not the double 0.1.
  rex::Store<float>(kSelf + 8, 0.1f);
  EXPECT_EQ(rex::CallGuest<double>(game::kNumberToNumberAddress, kSelf), double(0.1f));
}

TEST_F(ValueMethods, KindsTypeNamesAndClones) {
  EXPECT_EQ(rex::CallGuest<int32_t>(game::kValueKind4Address, kSelf), 4);
  EXPECT_EQ(rex::CallGuest<int32_t>(game::kValueKind6Address, kSelf), 6);
  EXPECT_EQ(rex::CallGuest<uint32_t>(game::kValueTypeNameAAddress, kSelf), game::kFrameMarkerTypeName);
  EXPECT_EQ(rex::CallGuest<uint32_t>(game::kValueTypeNameBAddress, kSelf), game::kBooleanTypeName);

  rex::Store<uint8_t>(kSelf + 8, 1);
  const uint32_t boolean = rex::CallGuest<uint32_t>(game::kBooleanCloneAddress, kSelf);
  // The word in front holds the block's size: 4 for itself and 12 for the cell, whose payload
  // starts at +8. The marker further down has 8 bytes of payload and so comes to 20.
  EXPECT_EQ(rex::Load<uint32_t>(boolean - 4), 16u);
  EXPECT_EQ(rex::Load<uint32_t>(boolean), game::kBooleanCellClass);
  EXPECT_EQ(rex::Load<uint32_t>(boolean + 4), 0u);
  EXPECT_EQ(rex::Load<uint8_t>(boolean + 8), 1);

  // Eight different bytes, so a clone that copied only part of the payload or changed its order
  // would show.
  const uint8_t payload[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  WriteBytes(kSelf + 8, payload, 8);
  const uint32_t marker = rex::CallGuest<uint32_t>(game::kValueClone16Address, kSelf);
  EXPECT_EQ(rex::Load<uint32_t>(marker - 4), 20u);
  EXPECT_EQ(rex::Load<uint32_t>(marker), game::kFrameMarkerCellClass);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(rex::Load<uint8_t>(marker + 8 + i), payload[i]);
  rex::Store<uint8_t>(kSelf + 8, 9);
  EXPECT_EQ(rex::Load<uint8_t>(marker + 8), 1) << "independent of the original";

  // An exhausted pool: the clone raises before writing anything.
  game::ShutdownPool();
  // Even the smallest block takes 32 bytes with its header, so 16 cannot serve the clone.
  MakePool(16);
  EXPECT_THROW(game::BooleanClone(kSelf), console::LogicError);
}

}  // namespace
