/*
 * Implements the script's math object: its functions, its read-only constants, and the guest
 * tables, texts and numbers they rely on. A member call passes through DispatchMathMember into the
 * routine table, and the handler reads its arguments with MemberArguments and leaves a new cell or
 * an existing reference in result. The constants are single-precision floats in guest memory, so
 * the Write functions that store them must run before a script reads them. Row numbers in
 * kMathMembers tie the table to the handlers registered at the end.
 */
#include "game/ui_script/math_object.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "console/crt.h"
#include "console/random.h"
#include "game/support/guest.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_script/builtin_object.h"
#include "game/ui_script/script_stack.h"
#include "game/ui_script/script_value.h"
#include "rex/memory.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

constexpr MemberKind kMathMethod = MemberKind::Method;
constexpr MemberKind kMathConstant = MemberKind::ReadOnly;

double NumberArgument(MemberArguments& args, uint32_t i) { return NumberOf(args.Value(i)); }

void NumberResult(uint32_t result, double value) { InitSharedRef(result, NewNumberCell(value)); }
// The constant is loaded as a float, so scripts see single precision: a stored pi reads as about
// 3.14159274.
void ConstantResult(uint32_t result, uint32_t constant) { InitSharedRef(result, NewNumberCell(Load<float>(constant))); }

// The math function is a template argument, so each use compiles to its own handler body with a
// direct call. The argument is converted to a double whatever its kind, and the result is a number
// cell.
template <double (*Function)(double)> void OneArgument(uint32_t result, uint32_t object) {
  MemberArguments args(object);
  NumberResult(result, Function(NumberArgument(args, 0)));
}

template <double (*Function)(double, double)> void TwoArguments(uint32_t result, uint32_t object) {
  MemberArguments args(object);
  // Argument 1 is converted before argument 0, but the function gets them in script order: for
  // pow(2, 3), b = 3 is read first, then a = 2, and the result is 8.
  const double b = NumberArgument(args, 1);
  const double a = NumberArgument(args, 0);
  NumberResult(result, Function(a, b));
}

// max and min: argument 0's own reference when the comparison holds, else
// argument 1's.
void PickArgument(uint32_t result, uint32_t object, ValueSlot comparison) {
  MemberArguments args(object);
  const uint32_t a = args.Value(0), b = args.Value(1);
  // The comparison runs through argument 0's own routine, so that value's type decides how the two
  // are compared. If it does not hold, as with two equal numbers, argument 1 is returned.
  const uint8_t holds = CallGuest<uint8_t>(ValueRoutine(a, comparison), a, b);
  CopySharedRef(result, args.Ref(holds != 0 ? 0 : 1));
}

// Toward zero, saturating; NaN gives the most negative integer.
int32_t TruncateSaturating(float f) {
  // Converting NaN or an out-of-range float to an integer is undefined in C++, so these cases are
  // settled before the cast.
  if (std::isnan(f)) return std::numeric_limits<int32_t>::min();
  // The limit is 2 to the 31st, because the largest integer, 2147483647, has no exact float.
  if (f >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  // Strictly less: -2147483648 is itself a valid integer and goes through the cast.
  if (f < -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return int32_t(f);
}

}  // namespace

// The position of a row is the index used with VK8_MATH_ENTRY below, so moving a row means
// renumbering there. The last column is the guest address under which the handler is registered.
// The text addresses fall from row to row except for "min", which lies directly before "tan" and
// has exactly 4 bytes.
const BuiltinMember kMathMembers[kMathMemberCount] = {
    {"abs", 0x82011748, kMathMethod, 1, 0x82170710},     {"acos", 0x82011740, kMathMethod, 1, 0x82170848},
    {"asin", 0x82011738, kMathMethod, 1, 0x821708D0},    {"atan", 0x82011730, kMathMethod, 1, 0x82170958},
    {"atan2", 0x82011728, kMathMethod, 2, 0x821709E0},   {"ceil", 0x82011720, kMathMethod, 1, 0x82170A90},
    {"cos", 0x8201171C, kMathMethod, 1, 0x82170B18},     {"E", 0x82011718, kMathConstant, 0, 0x82170BA0},
    {"exp", 0x82011714, kMathMethod, 1, 0x82170C18},     {"floor", 0x8201170C, kMathMethod, 1, 0x82170CA0},
    {"log", 0x82011708, kMathMethod, 1, 0x82170D28},     {"LN10", 0x82011700, kMathConstant, 0, 0x82170DB0},
    {"LOG10E", 0x820116F8, kMathConstant, 0, 0x82170E28}, {"LN2", 0x820116F4, kMathConstant, 0, 0x82170EA0},
    {"LOG2E", 0x820116EC, kMathConstant, 0, 0x82170F18}, {"max", 0x820116E8, kMathMethod, 2, 0x82170F90},
    {"min", 0x820116AC, kMathMethod, 2, 0x82171018},     {"PI", 0x820116E4, kMathConstant, 0, 0x821710A0},
    {"pow", 0x820116E0, kMathMethod, 2, 0x82171118},     {"random", 0x820116D8, kMathMethod, 0, 0x821711C8},
    {"round", 0x820116D0, kMathMethod, 1, 0x82171268},   {"sin", 0x820116CC, kMathMethod, 1, 0x82171348},
    {"sqrt", 0x820116C4, kMathMethod, 1, 0x821713D0},    {"SQRT1_2", 0x820116BC, kMathConstant, 0, 0x82171458},
    {"SQRT2", 0x820116B4, kMathConstant, 0, 0x821714D0}, {"tan", 0x820116B0, kMathMethod, 1, 0x82171548},
};

uint32_t BuildMathMemberTable(uint32_t) {
  return BuildMemberTableFrom(kMathMemberTable, kMathMemberTableGuard, kMathMembers, kMathMemberCount);
}

uint32_t DispatchMathMember(uint32_t result, uint32_t object, uint32_t mode, uint32_t record) {
  return DispatchThroughRoutineTable(kMathRoutineTable, kMathMemberCount, result, object, mode, record);
}

// Keeps the argument's kind where it can: a number gives a number, anything else is converted to
// an integer and gives an integer.
void MathAbs(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  MemberArguments args(object);
  const uint32_t v = args.Value(0);
  if (KindOf(v) == int32_t(ValueKind::Number)) {
    const double x = NumberOf(v);
    // NaN compares as not less and is returned unchanged.
    NumberResult(result, x < double(Load<float>(kMathZero)) ? -x : x);
    return;
  }
  const uint32_t n = uint32_t(IntegerOf(v));
  // The shift gives all ones for a negative value and 0 otherwise; XOR and subtraction then negate
  // without a branch. For -5 the XOR gives 4 and subtracting -1 gives 5. In unsigned arithmetic
  // the most negative integer comes back as itself instead of overflowing.
  const uint32_t sign = uint32_t(int32_t(n) >> 31);
  InitSharedRef(result, NewIntegerCell(int32_t((n ^ sign) - sign)));
}

void MathAcos(uint32_t result, uint32_t object, uint32_t, uint32_t) { OneArgument<&console::acos>(result, object); }
void MathAsin(uint32_t result, uint32_t object, uint32_t, uint32_t) { OneArgument<&console::asin>(result, object); }
void MathAtan(uint32_t result, uint32_t object, uint32_t, uint32_t) { OneArgument<&console::atan>(result, object); }
void MathAtan2(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  TwoArguments<&console::atan2>(result, object);
}
void MathCeil(uint32_t result, uint32_t object, uint32_t, uint32_t) { OneArgument<&console::ceil>(result, object); }
void MathCos(uint32_t result, uint32_t object, uint32_t, uint32_t) { OneArgument<&console::cos>(result, object); }
void MathGetE(uint32_t result, uint32_t, uint32_t, uint32_t) { ConstantResult(result, kMathE); }
void MathExp(uint32_t result, uint32_t object, uint32_t, uint32_t) { OneArgument<&console::exp>(result, object); }
void MathFloor(uint32_t result, uint32_t object, uint32_t, uint32_t) { OneArgument<&console::floor>(result, object); }
void MathLog(uint32_t result, uint32_t object, uint32_t, uint32_t) { OneArgument<&console::log>(result, object); }
void MathGetLn10(uint32_t result, uint32_t, uint32_t, uint32_t) { ConstantResult(result, kMathLn10); }
void MathGetLog10E(uint32_t result, uint32_t, uint32_t, uint32_t) { ConstantResult(result, kMathLog10E); }
void MathGetLn2(uint32_t result, uint32_t, uint32_t, uint32_t) { ConstantResult(result, kMathLn2); }
void MathGetLog2E(uint32_t result, uint32_t, uint32_t, uint32_t) { ConstantResult(result, kMathLog2E); }
void MathMax(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  PickArgument(result, object, ValueSlot::GreaterThanValue);
}
void MathMin(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  PickArgument(result, object, ValueSlot::LessThanValue);
}
void MathGetPi(uint32_t result, uint32_t, uint32_t, uint32_t) { ConstantResult(result, kMathPi); }
void MathPow(uint32_t result, uint32_t object, uint32_t, uint32_t) { TwoArguments<&console::pow>(result, object); }

// Scales the random integer by the factor from WriteMathRandomScale: a draw of 16384 gives 0.5,
// and 32767 gives just under 1.
void MathRandom(uint32_t result, uint32_t, uint32_t, uint32_t) {
  const float r = float(console::rand());
  NumberResult(result, Load<float>(kMathRandomScale) * r);
}

// Rounds to the nearest integer with halves going up, also below zero: 2.5 has floor 2 and
// fraction 0.5 and gives 3, while -2.5 has floor -3 and fraction 0.5 and gives -2.
void MathRound(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  MemberArguments args(object);
  const double x = NumberArgument(args, 0);
  const float f = float(console::floor(x));
  // The subtraction is done in double and only its result is narrowed, so the fraction keeps its
  // precision for the comparison.
  const float d = float(x - double(f));
  const int32_t i = TruncateSaturating(f);
  // Not less than one half (an unordered comparison included): one up.
  const bool up = !(d < Load<float>(kMathRoundHalf));
  // Added as unsigned, because one more than the largest integer would be undefined in signed
  // arithmetic.
  InitSharedRef(result, NewIntegerCell(up ? int32_t(uint32_t(i) + 1u) : i));
}

void MathSin(uint32_t result, uint32_t object, uint32_t, uint32_t) { OneArgument<&console::sin>(result, object); }
void MathSqrt(uint32_t result, uint32_t object, uint32_t, uint32_t) { OneArgument<&console::sqrt>(result, object); }
void MathGetSqrt1_2(uint32_t result, uint32_t, uint32_t, uint32_t) { ConstantResult(result, kMathSqrt1_2); }
void MathGetSqrt2(uint32_t result, uint32_t, uint32_t, uint32_t) { ConstantResult(result, kMathSqrt2); }
void MathTan(uint32_t result, uint32_t object, uint32_t, uint32_t) { OneArgument<&console::tan>(result, object); }

namespace {

// Pairs a guest address with the adapter that answers calls to it.
struct RoutineEntry {
  uint32_t address;
  void (*adapter)(rex::PPCContext&, uint8_t*);
};
// Takes the address from row i, so the member table and the registration cannot differ in it. That
// f is the handler meant for row i is not checked by anything: the pair has to be right by hand.
#define VK8_MATH_ENTRY(i, f) RoutineEntry{kMathMembers[i].routine, &rex::GuestAdapter<&f>}

}  // namespace

void WriteMathRoutineTable() { WriteMemberRoutineTable(kMathRoutineTable, kMathMembers, kMathMemberCount); }

// Writes the constants along with the names, so one call covers both.
void WriteMathMemberNames() {
  WriteMemberNames(kMathMembers, kMathMemberCount);
  WriteMathConstants();
}

void WriteMathConstants() {
  Store<float>(kMathE, float(std::numbers::e));
  Store<float>(kMathLog10E, float(std::numbers::log10e));
  Store<float>(kMathLog2E, float(std::numbers::log2e));
  // Half the square root of two equals the square root of one half, about 0.70710677 as a float.
  Store<float>(kMathSqrt1_2, float(std::numbers::sqrt2 / 2));
  Store<float>(kMathSqrt2, float(std::numbers::sqrt2));
}

// Fills ln 10 and ln 2, which WriteMathConstants does not store; the LN10 and LN2 getters need
// this call too.
void WriteMathSharedConstants() {
  Store<float>(kMathLn10, float(std::numbers::ln10));
  Store<float>(kMathLn2, float(std::numbers::ln2));
}

// A power of two, so the float holds it exactly and the scaling adds no error of its own.
void WriteMathRandomScale() { Store<float>(kMathRandomScale, 1.0f / 32768.0f); }

void RegisterMathObjectRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kBuildMathMemberTableAddress, &rex::GuestAdapter<&BuildMathMemberTable>);
  builder.Add(kDispatchMathMemberAddress, &rex::GuestAdapter<&DispatchMathMember>);
  // Sized by kMathMemberCount: an extra entry does not compile, but a forgotten one leaves address
  // 0 and a null adapter that the loop below would still register.
  const RoutineEntry entries[kMathMemberCount] = {
      VK8_MATH_ENTRY(0, MathAbs),        VK8_MATH_ENTRY(1, MathAcos),      VK8_MATH_ENTRY(2, MathAsin),
      VK8_MATH_ENTRY(3, MathAtan),       VK8_MATH_ENTRY(4, MathAtan2),     VK8_MATH_ENTRY(5, MathCeil),
      VK8_MATH_ENTRY(6, MathCos),        VK8_MATH_ENTRY(7, MathGetE),      VK8_MATH_ENTRY(8, MathExp),
      VK8_MATH_ENTRY(9, MathFloor),      VK8_MATH_ENTRY(10, MathLog),      VK8_MATH_ENTRY(11, MathGetLn10),
      VK8_MATH_ENTRY(12, MathGetLog10E), VK8_MATH_ENTRY(13, MathGetLn2),   VK8_MATH_ENTRY(14, MathGetLog2E),
      VK8_MATH_ENTRY(15, MathMax),       VK8_MATH_ENTRY(16, MathMin),      VK8_MATH_ENTRY(17, MathGetPi),
      VK8_MATH_ENTRY(18, MathPow),       VK8_MATH_ENTRY(19, MathRandom),   VK8_MATH_ENTRY(20, MathRound),
      VK8_MATH_ENTRY(21, MathSin),       VK8_MATH_ENTRY(22, MathSqrt),     VK8_MATH_ENTRY(23, MathGetSqrt1_2),
      VK8_MATH_ENTRY(24, MathGetSqrt2),  VK8_MATH_ENTRY(25, MathTan),
  };
  for (const RoutineEntry& e : entries) builder.Add(e.address, e.adapter);
}
#undef VK8_MATH_ENTRY

}  // namespace game
