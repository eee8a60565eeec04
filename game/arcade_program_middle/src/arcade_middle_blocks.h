// The blocks of the arcade program's second range, named by their entries.
#pragma once

#include <cstdint>
#include <optional>

#include "game/arcade_program/arcade_instructions.h"

namespace game {

// The cell marker, the countdown and tick, the status-byte chain end and the
// pair conversion.
#define VK8_ARCADE_BLOCKS_1235(X)                                                                   \
  X(1235) X(123F) X(1265) X(1272) X(1277) X(1376) X(1398) X(13A7) X(13B1) X(13BB) X(13C5) X(13DD) \
  X(13EE) X(140B) X(1415) X(141F) X(1490)

// The step sequencer.
#define VK8_ARCADE_BLOCKS_1291(X)                                                                   \
  X(1291) X(12B7) X(12CB) X(12D1) X(12D6) X(12E5) X(12F9) X(1306) X(130E) X(1316) X(131E) X(1326) \
  X(132E) X(1336) X(133E) X(1346) X(1353) X(1371)

// The record update, the base code and record code writer, the counter
// tiers and the phase code selectors.
#define VK8_ARCADE_BLOCKS_14FE(X)                                                                   \
  X(14FE) X(151C) X(152E) X(153E) X(1548) X(154B) X(156C) X(1575) X(1581) X(158A) X(1596) X(159F) \
  X(15AB) X(15B4) X(15B7) X(15BA) X(15BD) X(15E6) X(15F9) X(1601) X(1609) X(160B) X(162D) X(163E) \
  X(1652) X(1663) X(168C) X(169A) X(16A3) X(16AC) X(16B1) X(16BF) X(16C8) X(16D1) X(16D6) X(16DF) \
  X(16E1) X(16E7) X(16EF) X(16F7) X(1705) X(170B) X(1711) X(1719)

// The key search, the result and the proximity search.
#define VK8_ARCADE_BLOCKS_171D(X) \
  X(171D) X(1732) X(1742) X(1752) X(1762) X(1763) X(1783) X(1789) X(17B4) X(17CE) X(17E8) X(1802)

// The mover's pacing, input selection, probe and step, move end and place
// check; the initialiser and the step requests; the count selection and
// object 0's head and first three rate tests.
#define VK8_ARCADE_BLOCKS_1806(X)                                                                   \
  X(1806) X(1811) X(182F) X(1843) X(1864) X(1883) X(1886) X(1899) X(18AB) X(18C5) X(18C8) X(18DC) \
  X(18E4) X(18EF) X(190B) X(1916) X(191D) X(1935) X(1940) X(1950) X(195B) X(1971) X(1975) X(1984) \
  X(1985) X(198B) X(19B8) X(19C1) X(19C4) X(19C8) X(19CD) X(19D8) X(19E0) X(19F6) X(19FD) X(1A03) \
  X(1A06) X(1A14) X(1A19) X(1A2E) X(1A38) X(1A3D) X(1A42) X(1A4D) X(1A5C) X(1A67) X(1A6A) X(1A70) \
  X(1AC9) X(1AD1) X(1AD9) X(1AE8) X(1AF8) X(1B08) X(1B14) X(1B25) X(1B31) X(1B36) X(1B43) X(1B4C) \
  X(1B6A) X(1B88)

// The object step routine's four copies from object 0's fourth rate test
// (0x1BA6) to the end of object 3's copy (0x1ECF).
#define VK8_ARCADE_BLOCKS_1BA6(X)                                                                   \
  X(1BA6) X(1BC4) X(1BD8) X(1BED) X(1BF7) X(1BFC) X(1C08) X(1C0B) X(1C11) X(1C19) X(1C1C) X(1C27) \
  X(1C36) X(1C41) X(1C47) X(1C4B) X(1C5F) X(1C7D) X(1C9B) X(1CAF) X(1CC4) X(1CCE) X(1CD3) X(1CDF) \
  X(1CE2) X(1CE8) X(1CF0) X(1CF3) X(1CFE) X(1D0D) X(1D18) X(1D1E) X(1D22) X(1D36) X(1D54) X(1D72) \
  X(1D86) X(1D9B) X(1DA5) X(1DAA) X(1DB6) X(1DB9) X(1DBF) X(1DC7) X(1DCA) X(1DD5) X(1DE4) X(1DEF) \
  X(1DF5) X(1DF9) X(1E0D) X(1E2B) X(1E49) X(1E5D) X(1E72) X(1E7C) X(1E81) X(1E8D) X(1E90) X(1E96) \
  X(1E9E) X(1EA1) X(1EAC) X(1EBB) X(1EC6) X(1ECC)

// The look-ahead check and the four objects' step flips.
#define VK8_ARCADE_BLOCKS_1ED0(X)                                                                   \
  X(1ED0) X(1EE3) X(1EED) X(1EFC) X(1EFE) X(1F07) X(1F14) X(1F25) X(1F2E) X(1F3B) X(1F4C) X(1F55) \
  X(1F62) X(1F73) X(1F7C) X(1F89)

// The pair and place helpers.
#define VK8_ARCADE_BLOCKS_2000(X) \
  X(2000) X(200F) X(2012) X(2015) X(2018) X(202D) X(2052) X(2055) X(205A) X(205D) X(2066)

// The status-byte routines.
#define VK8_ARCADE_BLOCKS_2069(X) \
  X(2069) X(207E) X(2086) X(208C) X(20A1) X(20A9) X(20AF) X(20C9) X(20D1) X(20D7) X(20F4)

// The state sequences on 0x4E06 and 0x4E07.
#define VK8_ARCADE_BLOCKS_2108(X)                                                                   \
  X(2108) X(211A) X(212B) X(2130) X(2133) X(2136) X(2139) X(213C) X(213F) X(214B) X(2156) X(2160) \
  X(216A) X(216D) X(2178) X(2186) X(2189) X(218C) X(219E) X(21C2) X(21D3) X(21E1) X(21F0) X(21F5) \
  X(2201)

#define VK8_DECLARE_ARCADE_MIDDLE_BLOCK(entry) uint32_t ArcadeBlock##entry(uint32_t machine);
VK8_ARCADE_BLOCKS_1235(VK8_DECLARE_ARCADE_MIDDLE_BLOCK)
VK8_ARCADE_BLOCKS_1291(VK8_DECLARE_ARCADE_MIDDLE_BLOCK)
VK8_ARCADE_BLOCKS_14FE(VK8_DECLARE_ARCADE_MIDDLE_BLOCK)
VK8_ARCADE_BLOCKS_171D(VK8_DECLARE_ARCADE_MIDDLE_BLOCK)
VK8_ARCADE_BLOCKS_1806(VK8_DECLARE_ARCADE_MIDDLE_BLOCK)
VK8_ARCADE_BLOCKS_1BA6(VK8_DECLARE_ARCADE_MIDDLE_BLOCK)
VK8_ARCADE_BLOCKS_1ED0(VK8_DECLARE_ARCADE_MIDDLE_BLOCK)
VK8_ARCADE_BLOCKS_2000(VK8_DECLARE_ARCADE_MIDDLE_BLOCK)
VK8_ARCADE_BLOCKS_2069(VK8_DECLARE_ARCADE_MIDDLE_BLOCK)
VK8_ARCADE_BLOCKS_2108(VK8_DECLARE_ARCADE_MIDDLE_BLOCK)
#undef VK8_DECLARE_ARCADE_MIDDLE_BLOCK
// The first range's lone RET, which 0x141E shares.
uint32_t ArcadeBlock1065(uint32_t machine);

// LD A,(flag); AND A: Z when the flag byte is 0.
inline void TestByteOf(ArcadeZ80<>& z, uint16_t flag) {
  z.LdAFrom(flag);
  z.And(z.s.a);
}

// LD IX,ix; LD IY,iy; CALL routine: a pair helper on the two pairs.
inline uint32_t PairCall(uint32_t machine, uint16_t ix, uint16_t iy, uint16_t routine, uint16_t after) {
  ArcadeZ80<> z(machine);
  z.LdIX(ix);
  z.LdIY(iy);
  return z.Call(routine, after);
}

// LD HL,(low); ADD HL,HL; LD (low),HL; LD HL,(high); ADC HL,HL;
// LD (high),HL; RET NC; LD HL,low; INC (HL): the pattern at `high` (bits
// 16-31) and `high` + 2 (bits 0-15) rotated left by one. False when the
// bit rotated out was 0 and the block returned (`to` holds the popped word).
inline bool RotatePattern(ArcadeZ80<>& z, uint16_t high, uint32_t& to) {
  const uint16_t low = uint16_t(high + 2);
  z.LdHLFrom(low);
  z.AddHL(z.s.HL());
  z.StHL(low);
  z.LdHLFrom(high);
  z.AdcHL(z.s.HL());
  z.StHL(high);
  if (auto popped = z.RetIf(z.NC())) return to = *popped, false;
  z.LdHL(low);
  z.IncAtHL();
  return true;
}

// LD A,(flag); AND A; JP Z,clear; the pattern at `high` rotated; JP go: a
// rate test of the pacing and of the object step routine.
inline uint32_t RateTest(uint32_t machine, uint16_t flag, uint16_t clear, uint16_t high, uint16_t go) {
  ArcadeZ80<> z(machine);
  TestByteOf(z, flag);
  if (z.JpIf(z.Z())) return z.Exit(clear);
  uint32_t to = 0;
  if (!RotatePattern(z, high, to)) return to;
  return z.Jp(go);
}

}  // namespace game
