// The arcade program's cell marker (0x1235, three states on 0x4DD1), the
// countdown of the rate flags B (0x1376) and the tick counter (0x13DD) with
// the status-byte chain it ends in (0x140B, 0x1415), and the pair
// conversion into the record bytes 0x4C12-0x4C1D (entries 0x141F and
// 0x1490, going on at the record update 0x14FE). Each block carries out its
// instructions (in the comment beside each) in program order and hands back
// the next address.
#include "arcade_middle_blocks.h"

namespace game {

using Z = ArcadeZ80<>;

// --- Cell marker -----------------------------------------------------------------

// LD A,(4DD1h); RST 20h (TableJumpRestart through the three words at
// 0x1239).
uint32_t ArcadeBlock1235(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4DD1);
  return z.Rst(0x0020, 0x1239);
}

// LD A,(4DA4h); ADD A,A; LD E,A; LD D,0; LD HL,4C00h; ADD HL,DE;
// LD A,(4DD1h); AND A; JP NZ,1277h; LD A,(4DD0h); ADD A,27h; LD B,A;
// LD A,(4E72h); LD C,A; LD A,(4E09h); AND C; JR Z,1265h; SET 6,B; SET 7,B.
uint32_t ArcadeBlock123F(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4DA4);
  z.Add(z.s.a);
  z.Ld(z.s.e, z.s.a);
  z.LdN(z.s.d, 0);
  z.LdHL(0x4C00);
  z.AddHL(z.s.DE());
  TestByteOf(z, 0x4DD1);
  if (z.JpIf(z.NZ())) return z.Exit(0x1277);
  z.LdAFrom(0x4DD0);
  z.AddN(0x27);
  z.Ld(z.s.b, z.s.a);
  z.LdAFrom(0x4E72);
  z.Ld(z.s.c, z.s.a);
  z.LdAFrom(0x4E09);
  z.And(z.s.c);
  if (z.JrIf(z.Z())) return z.Exit(0x1265);
  z.Set(6, z.s.b);
  z.Set(7, z.s.b);
  return z.Exit(0x1265);
}

// LD (HL),B; INC HL; LD (HL),18h; LD A,0; LD (4C0Bh),A; RST 30h (the
// request bytes at 0x126F).
uint32_t ArcadeBlock1265(uint32_t machine) {
  Z z(machine);
  z.LdToHL(z.s.b);
  z.IncHL();
  z.LdToHLN(0x18);
  z.LdN(z.s.a, 0);
  z.StA(0x4C0B);
  return z.Rst(0x0030, 0x126F);
}

// LD HL,4DD1h; INC (HL); RET.
uint32_t ArcadeBlock1272(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4DD1);
  z.IncAtHL();
  return z.Ret();
}

// LD (HL),20h; LD A,09h; LD (4C0Bh),A; LD A,(4DA4h); LD (4DABh),A; XOR A;
// LD (4DA4h),A; LD (4DD1h),A; LD HL,4EACh; SET 6,(HL); RET.
uint32_t ArcadeBlock1277(uint32_t machine) {
  Z z(machine);
  z.LdToHLN(0x20);
  z.LdN(z.s.a, 0x09);
  z.StA(0x4C0B);
  z.LdAFrom(0x4DA4);
  z.StA(0x4DAB);
  z.Xor(z.s.a);
  z.StA(0x4DA4);
  z.StA(0x4DD1);
  z.LdHL(0x4EAC);
  z.SetAtHL(6);
  return z.Ret();
}

// --- Countdown and tick -----------------------------------------------------------

// LD A,(4DA6h); AND A; RET Z; LD IX,4DA7h; LD A,(IX+0); OR (IX+1);
// OR (IX+2); OR (IX+3); JP Z,1398h; LD HL,(4DCBh); DEC HL; LD (4DCBh),HL;
// LD A,L; OR H; RET NZ (else into 0x1398).
uint32_t ArcadeBlock1376(uint32_t machine) {
  Z z(machine);
  TestByteOf(z, 0x4DA6);
  if (auto to = z.RetIf(z.Z())) return *to;
  z.LdIX(0x4DA7);
  z.LdFromIndex(z.s.a, z.s.ix, 0);
  for (int8_t d = 1; d <= 3; ++d) z.OrFromIndex(z.s.ix, d);
  if (z.JpIf(z.Z())) return z.Exit(0x1398);
  z.LdHLFrom(0x4DCB);
  z.DecHL();
  z.StHL(0x4DCB);
  z.Ld(z.s.a, z.s.l);
  z.Or(z.s.h);
  if (auto to = z.RetIf(z.NZ())) return *to;
  return z.Exit(0x1398);
}

namespace {

// LD A,(hold); AND A; JP NZ,next; LD (rate flag B),A (into the next).
uint32_t ClearRateFlagUnlessHeld(Z& z, uint16_t k, uint16_t next) {
  TestByteOf(z, uint16_t(0x4DAC + k));
  if (z.JpIf(z.NZ())) return z.Exit(next);
  z.StA(uint16_t(0x4DA7 + k));
  return z.Exit(next);
}

template <uint16_t K, uint16_t Next> uint32_t RateFlagBlock(uint32_t machine) {
  Z z(machine);
  return ClearRateFlagUnlessHeld(z, K, Next);
}

}  // namespace

// LD HL,4C0Bh; LD (HL),09h; then object 0's hold byte.
uint32_t ArcadeBlock1398(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4C0B);
  z.LdToHLN(0x09);
  return ClearRateFlagUnlessHeld(z, 0, 0x13A7);
}

uint32_t ArcadeBlock13A7(uint32_t machine) { return RateFlagBlock<1, 0x13B1>(machine); }
uint32_t ArcadeBlock13B1(uint32_t machine) { return RateFlagBlock<2, 0x13BB>(machine); }
uint32_t ArcadeBlock13BB(uint32_t machine) { return RateFlagBlock<3, 0x13C5>(machine); }

// XOR A; LD (4DCBh),A; LD (4DCCh),A; LD (4DA6h),A; LD (4DC8h),A;
// LD (4DD0h),A; LD HL,4EACh; RES 5,(HL); RES 7,(HL); RET.
uint32_t ArcadeBlock13C5(uint32_t machine) {
  Z z(machine);
  z.Xor(z.s.a);
  for (const uint16_t at : {0x4DCB, 0x4DCC, 0x4DA6, 0x4DC8, 0x4DD0}) z.StA(at);
  z.LdHL(0x4EAC);
  z.ResAtHL(5);
  z.ResAtHL(7);
  return z.Ret();
}

// LD HL,4D9Eh; LD A,(4E0Eh); CP (HL); JP Z,13EEh; LD HL,0000h;
// LD (4D97h),HL; RET.
uint32_t ArcadeBlock13DD(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4D9E);
  z.LdAFrom(0x4E0E);
  z.CpFromHL();
  if (z.JpIf(z.Z())) return z.Exit(0x13EE);
  z.LdHL(0x0000);
  z.StHL(0x4D97);
  return z.Ret();
}

// LD HL,(4D97h); INC HL; LD (4D97h),HL; LD DE,(4D95h); AND A; SBC HL,DE;
// RET NZ; LD HL,0000h; LD (4D97h),HL; LD A,(4DA1h); AND A; PUSH AF;
// CALL Z,2086h.
uint32_t ArcadeBlock13EE(uint32_t machine) {
  Z z(machine);
  z.LdHLFrom(0x4D97);
  z.IncHL();
  z.StHL(0x4D97);
  z.LdDEFrom(0x4D95);
  z.And(z.s.a);
  z.SbcHL(z.s.DE());
  if (auto to = z.RetIf(z.NZ())) return *to;
  z.LdHL(0x0000);
  z.StHL(0x4D97);
  TestByteOf(z, 0x4DA1);
  z.Push(z.s.AF());
  if (auto to = z.CallIf(z.Z(), 0x2086, 0x140B)) return *to;
  return z.Exit(0x140B);
}

// --- Status-byte chain end ----------------------------------------------------------

namespace {

// POP AF; RET Z; LD A,(status); AND A; [PUSH AF;] CALL Z,routine: the next
// status byte of the chain, its flags saved for the next step or not.
uint32_t ChainStep(uint32_t machine, uint16_t status, bool save, uint16_t routine, uint16_t after) {
  Z z(machine);
  z.PopAF();
  if (auto to = z.RetIf(z.Z())) return *to;
  TestByteOf(z, status);
  if (save) z.Push(z.s.AF());
  if (auto to = z.CallIf(z.Z(), routine, after)) return *to;
  return z.Exit(after);
}

}  // namespace

uint32_t ArcadeBlock140B(uint32_t machine) { return ChainStep(machine, 0x4DA2, true, 0x20A9, 0x1415); }
// Then 0x141E, the lone RET.
uint32_t ArcadeBlock1415(uint32_t machine) { return ChainStep(machine, 0x4DA3, false, 0x20D1, 0x141E); }

// --- Pair conversion ----------------------------------------------------------------

namespace {

// LD A,(4E72h); LD B,A; LD A,(4E09h); AND B: the selector.
void Selector(Z& z) {
  z.LdAFrom(0x4E72);
  z.Ld(z.s.b, z.s.a);
  z.LdAFrom(0x4E09);
  z.And(z.s.b);
}

// LD B,A; LD IX,4C00h; LD C,c; LD D,d; LD E,e; then for each pair k, the
// first byte into 0x4C13 + 2k (LD A,(s0); [CPL;] ADD A,E; LD (IX+19+2k),A)
// and the second into 0x4C12 + 2k (LD A,(s1); [CPL;] ADD A,D for pairs 0
// and 1, ADD A,C for the rest; LD (IX+18+2k),A). `flipFirst`: the
// complement is taken of the first byte (0x1490), else of the second.
void ConvertPairs(Z& z, uint8_t c, uint8_t d, uint8_t e, bool flipFirst) {
  z.Ld(z.s.b, z.s.a);
  z.LdIX(0x4C00);
  z.LdN(z.s.c, c);
  z.LdN(z.s.d, d);
  z.LdN(z.s.e, e);
  for (int k = 0; k < 6; ++k) {
    const uint16_t source = k < 5 ? uint16_t(0x4D00 + 2 * k) : 0x4DD2;
    z.LdAFrom(source);
    if (flipFirst) z.Cpl();
    z.Add(z.s.e);
    z.LdToIndex(z.s.ix, int8_t(19 + 2 * k), z.s.a);
    z.LdAFrom(uint16_t(source + 1));
    if (!flipFirst) z.Cpl();
    z.Add(k < 2 ? z.s.d : z.s.c);
    z.LdToIndex(z.s.ix, int8_t(18 + 2 * k), z.s.a);
  }
}

}  // namespace

namespace {

// The selector; RET Z (0x141F) or RET NZ (0x1490); the conversion; then
// JP 14FEh (0x141F) or into 0x14FE (0x1490).
uint32_t PairConversion(uint32_t machine, bool whenSet) {
  Z z(machine);
  Selector(z);
  if (auto to = z.RetIf(whenSet ? z.Z() : z.NZ())) return *to;
  if (whenSet) {
    ConvertPairs(z, 8, 7, 8, false);
    return z.Jp(0x14FE);
  }
  ConvertPairs(z, 7, 6, 9, true);
  return z.Exit(0x14FE);
}

}  // namespace

// With the selector set: C = 8, D = 7, E = 8, the second byte complemented.
uint32_t ArcadeBlock141F(uint32_t machine) { return PairConversion(machine, true); }
// With the selector zero: C = 7, D = 6, E = 9, the first byte complemented.
uint32_t ArcadeBlock1490(uint32_t machine) { return PairConversion(machine, false); }

}  // namespace game
