// The blocks of the arcade program's last range, named by their entries, and
// the instruction forms whose counts in this range differ from the shared
// ones: a taken JP cc counts 15, OUT (n),A 12 and CPIR 16 in all.
#pragma once

#include <cstdint>
#include <optional>

#include "game/arcade_program/arcade_instructions.h"

namespace game {

#define VK8_ARCADE_BLOCKS_220C(X)                                                                             \
  X(220C) X(221E) X(2237) X(223A) X(223D) X(2240) X(2244) X(225D) X(2264) X(2268) X(226A) X(2286) X(228A) X(228D)
#define VK8_ARCADE_BLOCKS_2297(X)                                                                             \
  X(2297) X(22A7) X(22B9) X(22BE) X(22CA) X(22D7) X(22DB) X(22DD) X(22E4) X(22F5) X(22FE)
#define VK8_ARCADE_BLOCKS_230B(X)                                                                             \
  X(230B) X(2311) X(231A) X(2322) X(232B) X(2334) X(234A) X(234B) X(2359) X(235F) X(2360) X(2361) X(2362)    \
  X(2368) X(236E) X(2376) X(2379) X(2387) X(238D) X(23A0) X(23ED) X(23F3) X(23FB) X(23FC) X(2400) X(2408)    \
  X(2409) X(240D) X(240E) X(2414) X(2415)
#define VK8_ARCADE_BLOCKS_2419(X)                                                                             \
  X(2419) X(241F) X(242C) X(2448) X(2457) X(245C) X(2465) X(2487) X(2496) X(2498) X(24A3) X(24C9) X(24D1)    \
  X(24D7) X(24E1) X(24E7) X(24E8) X(24F3) X(2502) X(2514) X(2527) X(253D) X(2576) X(260F) X(2662) X(2675)    \
  X(267E) X(268B) X(2698) X(26A2) X(26A6) X(26B2) X(26D0) X(26DE) X(26F6) X(2704) X(271A)
#define VK8_ARCADE_BLOCKS_2730(X)                                                                             \
  X(2730) X(2758) X(276C) X(278E) X(27A9) X(27CB) X(27EA) X(27F1) X(2800) X(280C) X(2813) X(281E) X(283B)    \
  X(284E) X(2855) X(2865) X(287F) X(2888) X(288F) X(28A9) X(28B9) X(28D3) X(28E3) X(28F7) X(28FE)
#define VK8_ARCADE_BLOCKS_291E(X)                                                                             \
  X(291E) X(2929) X(293D) X(2947) X(2957) X(2966) X(2988) X(2992) X(2998) X(29AE) X(29C6)
#define VK8_ARCADE_BLOCKS_29EA(X)                                                                             \
  X(29EA) X(29F9) X(29FC) X(2A0C) X(2A0F) X(2A12) X(2A14) X(2A19) X(2A1E) X(2A23) X(2A35) X(2A38) X(2A53)
#define VK8_ARCADE_BLOCKS_2A5A(X)                                                                             \
  X(2A5A) X(2A64) X(2A68) X(2A86) X(2A89) X(2A91) X(2A9B) X(2A9E) X(2AAF) X(2ABE) X(2AC6) X(2ACA) X(2ACE)    \
  X(2AD6) X(2ADD) X(2AE0) X(2AE5) X(2AEC) X(2AF8) X(2B0B) X(2B33) X(2B4A) X(2B57) X(2B5C) X(2B61) X(2B66)    \
  X(2B6A) X(2B78) X(2B7E) X(2B80) X(2B8F) X(2BA1) X(2BAD) X(2BB2) X(2BC2) X(2BCD) X(2BDA) X(2BDD) X(2BDF)    \
  X(2BEA) X(2BFD) X(2C02) X(2C06) X(2C0F) X(2C19) X(2C1E) X(2C26) X(2C2E) X(2C34)
#define VK8_ARCADE_BLOCKS_2D0C(X)                                                                             \
  X(2CC1) X(2CCF) X(2CDA) X(2CE8) X(2CF3) X(2D01) X(2D44) X(2D50) X(2D59) X(2D64) X(2D66) X(2D6C) X(2D72)    \
  X(2DA5) X(2DAD) X(2DB9) X(2DC6) X(2DD4) X(2DD7) X(2DE5) X(2F4A) X(2F5A) X(2F6C) X(2F7E) X(2F90) X(2FA2)    \
  X(2D0C) X(2D1A) X(2D2B) X(2D3C) X(2DEE) X(2DF4) X(2E1B) X(2E20) X(2E29) X(2E6E) X(2E89) X(2EAD) X(2ECD)    \
  X(2EE4) X(2EE5) X(2EE8) X(2EFE) X(2F22) X(2F26) X(2F2B) X(2F30) X(2F34) X(2F3C) X(2F43)
#define VK8_ARCADE_BLOCKS_2C44(X)                                                                             \
  X(2C44) X(2C56) X(2C5B) X(2C5E) X(2C62) X(2C7C) X(2C84) X(2C92) X(2C93) X(2C9A) X(2CA4) X(2CAC) X(2CBB)

#define VK8_ARCADE_BLOCKS_3000(X)                                                                             \
  X(3000) X(3003) X(3006) X(3009) X(3031) X(3042) X(3045) X(3047) X(304A) X(304D) X(3072) X(3075) X(30B5)    \
  X(30BD) X(30C6) X(30C9) X(30D6) X(30DB) X(30E4) X(30E9) X(30F8) X(30FB) X(3108) X(3122) X(3147) X(3174)    \
  X(3179) X(3188) X(3197) X(31A5) X(31B3) X(31BE) X(31C9) X(31D4) X(31DF) X(31EA) X(31FC) X(31FF) X(3207)    \
  X(320C) X(321C) X(3223) X(322A) X(3232) X(323E) X(324B) X(324F) X(3258) X(325B) X(325F) X(326A) X(3281)    \
  X(3284) X(3286) X(329A) X(329D) X(32A9) X(32AB) X(32B1) X(32B7) X(32BA) X(32D3) X(32D5) X(32DF) X(32ED)    \
  X(32F3) X(3AF4) X(3AFA) X(3CE0)

#define VK8_DECLARE_ARCADE_HIGH_BLOCK(entry) uint32_t ArcadeBlock##entry(uint32_t machine);
VK8_ARCADE_BLOCKS_220C(VK8_DECLARE_ARCADE_HIGH_BLOCK)
VK8_ARCADE_BLOCKS_2297(VK8_DECLARE_ARCADE_HIGH_BLOCK)
VK8_ARCADE_BLOCKS_230B(VK8_DECLARE_ARCADE_HIGH_BLOCK)
VK8_ARCADE_BLOCKS_2419(VK8_DECLARE_ARCADE_HIGH_BLOCK)
VK8_ARCADE_BLOCKS_2730(VK8_DECLARE_ARCADE_HIGH_BLOCK)
VK8_ARCADE_BLOCKS_291E(VK8_DECLARE_ARCADE_HIGH_BLOCK)
VK8_ARCADE_BLOCKS_29EA(VK8_DECLARE_ARCADE_HIGH_BLOCK)
VK8_ARCADE_BLOCKS_2A5A(VK8_DECLARE_ARCADE_HIGH_BLOCK)
VK8_ARCADE_BLOCKS_2C44(VK8_DECLARE_ARCADE_HIGH_BLOCK)
VK8_ARCADE_BLOCKS_2D0C(VK8_DECLARE_ARCADE_HIGH_BLOCK)
VK8_ARCADE_BLOCKS_3000(VK8_DECLARE_ARCADE_HIGH_BLOCK)
#undef VK8_DECLARE_ARCADE_HIGH_BLOCK
// The first range's lone RET, which the return points of this range that
// begin no block of their own share.
uint32_t ArcadeBlock1065(uint32_t machine);

// A block of one CALL nn.
template <uint16_t Target, uint16_t After> uint32_t HighCallBlock(uint32_t machine) {
  ArcadeZ80<> z(machine);
  return z.Call(Target, After);
}

// A block of one RST 28h at `At`: its two request bytes follow it.
template <uint16_t At> uint32_t HighCommandBlock(uint32_t machine) {
  ArcadeZ80<> z(machine);
  return z.Rst(0x0028, At + 1);
}

// JP cc,nn: 10 T-states, 15 when taken; true when taken.
template <class M> bool JpIfTaken(ArcadeZ80<M>& z, bool cc) {
  if (z.JpIf(cc)) return z.Count(5), true;
  return false;
}

// The fill loops' pass: LD (HL),A (or LD (HL),0); INC L; JR NZ,self;
// INC H; DJNZ page. The byte's pass, the next page's, or the end of the last
// page (B then 0).
enum class Pass { kByte, kPage, kLast };
enum class FillWith { kA, kZero };
template <class M> Pass FillPass(ArcadeZ80<M>& z, FillWith with = FillWith::kA) {
  if (with == FillWith::kZero) {
    z.LdToHLN(0);
  } else {
    z.LdToHL(z.s.a);
  }
  z.Inc(z.s.l);
  if (z.JrIf(z.NZ())) return Pass::kByte;
  z.Inc(z.s.h);
  return z.Djnz() ? Pass::kPage : Pass::kLast;
}

// A screen fill's page loop that ends with LD B,4 for the next fill.
template <uint16_t Self, uint16_t Page, uint16_t Next> uint32_t FillPagesThenB4(uint32_t machine) {
  ArcadeZ80<> z(machine);
  switch (FillPass(z)) {
    case Pass::kByte: return z.Exit(Self);
    case Pass::kPage: return z.Exit(Page);
    case Pass::kLast: break;
  }
  z.LdN(z.s.b, 4);
  return z.Exit(Next);
}

// LD (50C0h),A (the watchdog); the same, then LD A,n.
template <uint16_t Next> uint32_t WatchdogBlock(uint32_t machine) {
  ArcadeZ80<> z(machine);
  z.StA(0x50C0);
  return z.Exit(Next);
}
template <uint8_t Value, uint16_t Next> uint32_t WatchdogLoadBlock(uint32_t machine) {
  ArcadeZ80<> z(machine);
  z.StA(0x50C0);
  z.LdN(z.s.a, Value);
  return z.Exit(Next);
}

// OUT (n),A: 12 T-states; A becomes the vector byte and the line rises.
template <class M> void Out12(ArcadeZ80<M>& z) {
  z.Count(1);
  z.Out();
}

// BIT b,(HL): 12 T-states, the read after them; Z when the bit is clear, H
// set, N clear; S, P/V and C kept.
template <class M> void BitAtHL(ArcadeZ80<M>& z, int b) {
  z.Count(12);
  const uint8_t v = z.Read(z.s.HL());
  z.s.f = uint8_t((z.s.f & (kArcadeFlagsKept | kArcadeFlagS | kArcadeFlagPV | kArcadeFlagC)) | kArcadeFlagH |
                  ((v >> b) & 1 ? 0 : kArcadeFlagZ));
}

// LDI: 16 T-states; the read at HL, then the write at DE; HL and DE up,
// BC down; H and N clear, P/V when BC is not 0 afterwards.
template <class M> void Ldi(ArcadeZ80<M>& z) {
  z.Count(16);
  const uint8_t v = z.Read(z.s.HL());
  z.Write(z.s.DE(), v);
  z.s.SetHL(uint16_t(z.s.HL() + 1)), z.s.SetDE(uint16_t(z.s.DE() + 1)), z.s.SetBC(uint16_t(z.s.BC() - 1));
  z.s.f = uint8_t((z.s.f & ~(kArcadeFlagH | kArcadeFlagPV | kArcadeFlagN)) | (z.s.BC() != 0 ? kArcadeFlagPV : 0));
}

// ADC A,n: 7 T-states, the flags of the sum with the carry.
template <class M> void AdcN(ArcadeZ80<M>& z, uint8_t n) {
  z.Count(3);
  z.Adc(n);
}
// ADC A,(HL): 7 T-states, all of them before the read.
template <class M> void AdcFromHL(ArcadeZ80<M>& z) {
  z.Count(7);
  const uint8_t m = z.Read(z.s.HL());
  const uint32_t a = z.s.a, x = a + m + (z.C() ? 1 : 0);
  const uint8_t y = uint8_t(x);
  z.s.a = y;
  z.s.f = uint8_t((z.s.f & kArcadeFlagsKept) | (y & kArcadeFlagS) | (y == 0 ? kArcadeFlagZ : 0) |
                  ((a ^ m ^ x) & kArcadeFlagH) | ((((a ^ x) & (m ^ x)) >> 5) & kArcadeFlagPV) |
                  (x > 0xFF ? kArcadeFlagC : 0));
}

// RL (IX+d): 23 T-states before the read, then the write; the old C into
// bit 0, bit 7 into C; S, Z and P/V of the result, H and N clear.
template <class M> void RlAtIndex(ArcadeZ80<M>& z, uint16_t index, int8_t d) {
  z.Count(23);
  const uint16_t at = uint16_t(index + d);
  const uint8_t v = z.Read(at);
  const uint8_t y = uint8_t(v << 1 | (z.C() ? 1 : 0));
  z.s.f = uint8_t((z.s.f & kArcadeFlagsKept) | Load<uint8_t>(ArcadeSzpFlags + y) | (v >> 7));
  z.Write(at, y);
}

// EX DE,HL where the code after it reloads HL: 4 T-states, only DE written.
template <class M> void ExDEHLKeepHL(ArcadeZ80<M>& z) { z.Count(4), z.s.SetDE(z.s.HL()); }
// EX DE,HL where the code after it reloads DE: only HL written.
template <class M> void ExDEHLKeepDE(ArcadeZ80<M>& z) { z.Count(4), z.s.SetHL(z.s.DE()); }

// CPIR: 16 T-states however many bytes it compares. Compares A with the
// byte at HL, steps HL and counts BC down, until a byte equals A or BC is
// 0 (BC = 0 on entry compares up to 65,536 bytes). S, Z and H from A minus
// the last byte, P/V when BC is not 0 afterwards, N set, C kept.
template <class M> void Cpir(ArcadeZ80<M>& z) {
  z.Count(16);
  uint16_t hl = z.s.HL(), bc = z.s.BC();
  uint8_t v, r;
  do {
    v = z.Read(hl);
    ++hl, --bc;
    r = uint8_t(z.s.a - v);
  } while (r != 0 && bc != 0);
  z.s.SetHL(hl), z.s.SetBC(bc);
  z.s.f = uint8_t((z.s.f & (kArcadeFlagsKept | kArcadeFlagC)) | (r & kArcadeFlagS) | (r == 0 ? kArcadeFlagZ : 0) |
                  ((z.s.a ^ v ^ r) & kArcadeFlagH) | (bc != 0 ? kArcadeFlagPV : 0) | kArcadeFlagN);
}

}  // namespace game
