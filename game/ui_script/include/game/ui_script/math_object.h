// The Math object: the built-in object of the numeric functions and
// constants (18 methods, 8 read-only constants). Its member table is written
// once on first use; its dispatcher runs one routine per member through the
// routine table. Every number result is rounded to single precision; min and
// max answer one of their arguments' own objects.
//
// Scripts are outside input: an argument the call did not pass reads as
// undefined (a number 0 for the conversions).
#pragma once

#include <cstdint>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kMathMemberTable = 0x824D5B50;
inline constexpr uint32_t kMathMemberTableGuard = 0x824D5D00;
inline constexpr uint32_t kMathMemberCount = 26;
inline constexpr uint32_t kMathRoutineTable = 0x8236CBD0;
inline constexpr uint32_t kMathRoutineTableEnd = kMathRoutineTable + 4 * kMathMemberCount;

inline constexpr uint32_t kBuildMathMemberTableAddress = 0x82170358;
inline constexpr uint32_t kDispatchMathMemberAddress = 0x821715D0;

// Constants of the image the members read.
inline constexpr uint32_t kMathZero = 0x82000B50;       // abs's sign threshold
inline constexpr uint32_t kMathRoundHalf = 0x82000DD0;  // round's fraction threshold
inline constexpr uint32_t kMathRandomScale = 0x82010100;  // rand() to [0, 1)
inline constexpr uint32_t kMathE = 0x8201174C;
inline constexpr uint32_t kMathLn10 = 0x82001A98;
inline constexpr uint32_t kMathLog10E = 0x82011750;
inline constexpr uint32_t kMathLn2 = 0x82001A9C;
inline constexpr uint32_t kMathLog2E = 0x82011754;
inline constexpr uint32_t kMathPi = 0x82000E0C;  // the image's half turn, shared with the cameras
inline constexpr uint32_t kMathSqrt1_2 = 0x82011758;
inline constexpr uint32_t kMathSqrt2 = 0x8201175C;
// The member names lie from `min` (the lowest) to the constants after `abs`.
inline constexpr uint32_t kMathNamesFirst = 0x820116AC;
inline constexpr uint32_t kMathNamesEnd = 0x8201174C;
inline constexpr uint32_t kMathConstantsEnd = kMathSqrt2 + 4;

struct BuiltinMember;
extern const BuiltinMember kMathMembers[kMathMemberCount];

// Slot 41: the one-time build; returns the table.
uint32_t BuildMathMemberTable(uint32_t object);
// Slot 43.
uint32_t DispatchMathMember(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);

// The member routines (result reference, the Math object, mode, record).
void MathAbs(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void MathAcos(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void MathAsin(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void MathAtan(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void MathAtan2(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void MathCeil(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void MathCos(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void MathGetE(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void MathExp(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void MathFloor(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void MathLog(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void MathGetLn10(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void MathGetLog10E(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void MathGetLn2(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void MathGetLog2E(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void MathMax(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void MathMin(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void MathGetPi(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void MathPow(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void MathRandom(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void MathRound(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void MathSin(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void MathSqrt(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void MathGetSqrt1_2(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void MathGetSqrt2(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void MathTan(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);

// The routine table (always written).
void WriteMathRoutineTable();
// Stand-ins for the image: the member names and the constants the Math
// members alone read (the shared zero, one half and half turn are written
// by their first users).
void WriteMathMemberNames();
void WriteMathConstants();
void WriteMathSharedConstants();  // ln 10 and ln 2
void WriteMathRandomScale();
inline constexpr uint32_t kMathSharedConstantsFirst = kMathLn10;
inline constexpr uint32_t kMathSharedConstantsEnd = kMathLn2 + 4;

void RegisterMathObjectRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
