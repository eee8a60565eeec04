// The arcade program's record routines, 0x14FE-0x171C, all on the record at
// IX = 0x4C00: the record update's second half (0x14FE: the top bits of
// IX+10, the table dispatch on 0x4D30, the fill of IX+2 ... IX+8, the three
// calls and the top bits of five bytes), the base code choice and record
// code writer (0x15E6, 0x1601, 0x160B), the two counter tier routines
// (0x162D, 0x1652) and the four phase code selectors (0x168C, 0x16B1,
// 0x16D6, 0x16F7). Each block carries out its instructions (in the comment
// beside each) in program order and hands back the next address.
#include "arcade_middle_blocks.h"

namespace game {

using Z = ArcadeZ80<>;

namespace {

// LD A,(flag); AND A; JP NZ,to: true when the jump is taken.
bool JumpIfSet(Z& z, uint16_t flag) {
  TestByteOf(z, flag);
  return z.JpIf(z.NZ());
}

}  // namespace

// --- Record update ----------------------------------------------------------------

// LD A,(4DA5h); AND A; JP NZ,154Bh; LD A,(4DA4h); AND A; JP NZ,15B4h;
// LD HL,151Ch; PUSH HL; LD A,(4D30h); RST 20h (TableJumpRestart through the
// four words at 0x1514).
uint32_t ArcadeBlock14FE(uint32_t machine) {
  Z z(machine);
  if (JumpIfSet(z, 0x4DA5)) return z.Exit(0x154B);
  if (JumpIfSet(z, 0x4DA4)) return z.Exit(0x15B4);
  z.LdHL(0x151C);
  z.Push(z.s.HL());
  z.LdAFrom(0x4D30);
  return z.Rst(0x0020, 0x1514);
}

// LD A,B; AND A; JP Z,154Bh; LD C,0C0h; LD A,(4C0Ah); LD D,A; AND C;
// JR NZ,152Eh; LD A,D; OR C; JR 1548h.
uint32_t ArcadeBlock151C(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.a, z.s.b);
  z.And(z.s.a);
  if (z.JpIf(z.Z())) return z.Exit(0x154B);
  z.LdN(z.s.c, 0xC0);
  z.LdAFrom(0x4C0A);
  z.Ld(z.s.d, z.s.a);
  z.And(z.s.c);
  if (z.JrIf(z.NZ())) return z.Exit(0x152E);
  z.Ld(z.s.a, z.s.d);
  z.Or(z.s.c);
  return z.Jr(0x1548);
}

namespace {

// LD A,(4D30h); CP code; JR NZ,other; BIT b,D; JR Z,other; LD A,D; XOR C;
// then JP 1548h (0x152E: code 2, bit 7) or into 0x1548 (0x153E: code 3,
// bit 6).
uint32_t TopBitFlip(uint32_t machine, uint8_t code, int bit, uint16_t other, bool jumps) {
  Z z(machine);
  z.LdAFrom(0x4D30);
  z.CpN(code);
  if (z.JrIf(z.NZ())) return z.Exit(other);
  z.Bit(bit, z.s.d);
  if (z.JrIf(z.Z())) return z.Exit(other);
  z.Ld(z.s.a, z.s.d);
  z.Xor(z.s.c);
  return jumps ? z.Jp(0x1548) : z.Exit(0x1548);
}

}  // namespace

uint32_t ArcadeBlock152E(uint32_t machine) { return TopBitFlip(machine, 0x02, 7, 0x153E, true); }
uint32_t ArcadeBlock153E(uint32_t machine) { return TopBitFlip(machine, 0x03, 6, 0x154B, false); }

// LD (4C0Ah),A (into the fill at 0x154B).
uint32_t ArcadeBlock1548(uint32_t machine) {
  Z z(machine);
  z.StA(0x4C0A);
  return z.Exit(0x154B);
}

namespace {

// LD A,(hold); AND A; JR NZ,write; LD A,(rate flag B); AND A; JR NZ,next
// (else into the write): keep D + 1Ch only for a zero hold byte and a set
// rate flag B.
template <uint16_t K> uint32_t FillTest(Z& z) {
  constexpr uint16_t write = K == 0 ? 0x156C : uint16_t(0x1581 + 0x15 * (K - 1));
  TestByteOf(z, uint16_t(0x4DAC + K));
  if (z.JrIf(z.NZ())) return z.Exit(write);
  TestByteOf(z, uint16_t(0x4DA7 + K));
  if (z.JrIf(z.NZ())) return z.Exit(uint16_t(write + 9));
  return z.Exit(write);
}

// LD A,(4D2Ch + k); ADD A,A; ADD A,D; ADD A,C; LD (IX+2+2k),A (into the
// next test).
template <uint16_t K> uint32_t FillWrite(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(uint16_t(0x4D2C + K));
  z.Add(z.s.a);
  z.Add(z.s.d);
  z.Add(z.s.c);
  z.LdToIndex(z.s.ix, int8_t(2 + 2 * K), z.s.a);
  return z.Exit(uint16_t((K == 0 ? 0x156C : 0x1581 + 0x15 * (K - 1)) + 9));
}

template <uint16_t K> uint32_t FillTestBlock(uint32_t machine) {
  Z z(machine);
  return FillTest<K>(z);
}

}  // namespace

// LD HL,4DC0h; LD D,(HL); LD A,D; ADD A,1Ch; LD (IX+2),A; LD (IX+4),A;
// LD (IX+6),A; LD (IX+8),A; LD C,20h; then object 0's test.
uint32_t ArcadeBlock154B(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4DC0);
  z.LdFromHL(z.s.d);
  z.Ld(z.s.a, z.s.d);
  z.AddN(0x1C);
  for (int8_t d = 2; d <= 8; d += 2) z.LdToIndex(z.s.ix, d, z.s.a);
  z.LdN(z.s.c, 0x20);
  return FillTest<0>(z);
}

uint32_t ArcadeBlock156C(uint32_t machine) { return FillWrite<0>(machine); }
uint32_t ArcadeBlock1575(uint32_t machine) { return FillTestBlock<1>(machine); }
uint32_t ArcadeBlock1581(uint32_t machine) { return FillWrite<1>(machine); }
uint32_t ArcadeBlock158A(uint32_t machine) { return FillTestBlock<2>(machine); }
uint32_t ArcadeBlock1596(uint32_t machine) { return FillWrite<2>(machine); }
uint32_t ArcadeBlock159F(uint32_t machine) { return FillTestBlock<3>(machine); }
uint32_t ArcadeBlock15AB(uint32_t machine) { return FillWrite<3>(machine); }

// CALL 15E6h; CALL 162Dh; CALL 1652h.
uint32_t ArcadeBlock15B4(uint32_t machine) {
  Z z(machine);
  return z.Call(0x15E6, 0x15B7);
}
uint32_t ArcadeBlock15B7(uint32_t machine) {
  Z z(machine);
  return z.Call(0x162D, 0x15BA);
}
uint32_t ArcadeBlock15BA(uint32_t machine) {
  Z z(machine);
  return z.Call(0x1652, 0x15BD);
}

// LD A,B; AND A; RET Z; LD C,0C0h; then for 4C02h, 4C04h, 4C06h, 4C08h and
// 4C0Ch: LD A,(nn); OR C; LD (nn),A; RET.
uint32_t ArcadeBlock15BD(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.a, z.s.b);
  z.And(z.s.a);
  if (auto to = z.RetIf(z.Z())) return *to;
  z.LdN(z.s.c, 0xC0);
  for (const uint16_t at : {0x4C02, 0x4C04, 0x4C06, 0x4C08, 0x4C0C}) {
    z.LdAFrom(at);
    z.Or(z.s.c);
    z.StA(at);
  }
  return z.Ret();
}

// --- Base code and record code writer ------------------------------------------------

// LD A,(4E06h); SUB 05h; RET C; LD A,(4D09h); AND 0Fh; CP 0Ch; JR C,15F9h;
// LD D,18h; JR 160Bh.
uint32_t ArcadeBlock15E6(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E06);
  z.SubN(0x05);
  if (auto to = z.RetIf(z.C())) return *to;
  z.LdAFrom(0x4D09);
  z.AndN(0x0F);
  z.CpN(0x0C);
  if (z.JrIf(z.C())) return z.Exit(0x15F9);
  z.LdN(z.s.d, 0x18);
  return z.Jr(0x160B);
}

namespace {

// CP n; JR C,below; LD D,code; JR 160Bh.
uint32_t CodeBand(uint32_t machine, uint8_t bound, uint16_t below, uint8_t code) {
  Z z(machine);
  z.CpN(bound);
  if (z.JrIf(z.C())) return z.Exit(below);
  z.LdN(z.s.d, code);
  return z.Jr(0x160B);
}

}  // namespace

uint32_t ArcadeBlock15F9(uint32_t machine) { return CodeBand(machine, 0x08, 0x1601, 0x14); }
uint32_t ArcadeBlock1601(uint32_t machine) { return CodeBand(machine, 0x04, 0x1609, 0x10); }

// LD D,14h (into the writer).
uint32_t ArcadeBlock1609(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.d, 0x14);
  return z.Exit(0x160B);
}

// LD (IX+4),D; INC D; LD (IX+6),D; INC D; LD (IX+8),D; INC D; LD (IX+12),D;
// LD (IX+10),3Fh; LD D,16h; LD (IX+5),D; LD (IX+7),D; LD (IX+9),D;
// LD (IX+13),D; RET.
uint32_t ArcadeBlock160B(uint32_t machine) {
  Z z(machine);
  z.LdToIndex(z.s.ix, 4, z.s.d);
  for (const int8_t d : {6, 8, 12}) {
    z.Inc(z.s.d);
    z.LdToIndex(z.s.ix, d, z.s.d);
  }
  z.LdToIndex(z.s.ix, 10, 0x3F);
  z.LdN(z.s.d, 0x16);
  for (const int8_t d : {5, 7, 9, 13}) z.LdToIndex(z.s.ix, d, z.s.d);
  return z.Ret();
}

// --- Counter tiers -------------------------------------------------------------------

namespace {

// LD A,(count); AND A; RET Z; LD D,A; LD A,(4D3Ah); SUB 3Dh; JR NZ,tiers;
// LD (IX+11),00h (into the tiers).
uint32_t TierHead(uint32_t machine, uint16_t count, uint16_t tiers) {
  Z z(machine);
  TestByteOf(z, count);
  if (auto to = z.RetIf(z.Z())) return *to;
  z.Ld(z.s.d, z.s.a);
  z.LdAFrom(0x4D3A);
  z.SubN(0x3D);
  if (z.JrIf(z.NZ())) return z.Exit(tiers);
  z.LdToIndex(z.s.ix, 11, 0x00);
  return z.Exit(tiers);
}

}  // namespace

uint32_t ArcadeBlock162D(uint32_t machine) { return TierHead(machine, 0x4E07, 0x163E); }
uint32_t ArcadeBlock1652(uint32_t machine) { return TierHead(machine, 0x4E08, 0x1663); }

// LD A,D; CP 0Ah; RET C; LD (IX+2),32h; LD (IX+3),1Dh; CP 0Ch; RET C;
// LD (IX+2),33h; RET.
uint32_t ArcadeBlock163E(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.a, z.s.d);
  z.CpN(0x0A);
  if (auto to = z.RetIf(z.C())) return *to;
  z.LdToIndex(z.s.ix, 2, 0x32);
  z.LdToIndex(z.s.ix, 3, 0x1D);
  z.CpN(0x0C);
  if (auto to = z.RetIf(z.C())) return *to;
  z.LdToIndex(z.s.ix, 2, 0x33);
  return z.Ret();
}

// LD A,D; CP 01h; RET C; LD A,(4DC0h); LD E,08h; ADD A,E; LD (IX+2),A;
// LD A,D; CP 03h; RET C; LD A,(4D01h); AND 08h; RRCA (three times);
// LD E,0Ah; ADD A,E; LD (IX+12),A; INC A; INC A; LD (IX+2),A;
// LD (IX+13),1Eh; RET.
uint32_t ArcadeBlock1663(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.a, z.s.d);
  z.CpN(0x01);
  if (auto to = z.RetIf(z.C())) return *to;
  z.LdAFrom(0x4DC0);
  z.LdN(z.s.e, 0x08);
  z.Add(z.s.e);
  z.LdToIndex(z.s.ix, 2, z.s.a);
  z.Ld(z.s.a, z.s.d);
  z.CpN(0x03);
  if (auto to = z.RetIf(z.C())) return *to;
  z.LdAFrom(0x4D01);
  z.AndN(0x08);
  for (int k = 0; k < 3; ++k) z.Rrca();
  z.LdN(z.s.e, 0x0A);
  z.Add(z.s.e);
  z.LdToIndex(z.s.ix, 12, z.s.a);
  z.Inc(z.s.a);
  z.Inc(z.s.a);
  z.LdToIndex(z.s.ix, 2, z.s.a);
  z.LdToIndex(z.s.ix, 13, 0x1E);
  return z.Ret();
}

// --- Phase code selectors ------------------------------------------------------------

namespace {

// LD A,(byte); AND 07h: the phase.
void Phase(Z& z, uint16_t byte) {
  z.LdAFrom(byte);
  z.AndN(0x07);
}

// CP bound; JR C,below; LD (IX+10),code; RET.
uint32_t PhaseBand(Z& z, uint8_t bound, uint16_t below, uint8_t code) {
  z.CpN(bound);
  if (z.JrIf(z.C())) return z.Exit(below);
  z.LdToIndex(z.s.ix, 10, code);
  return z.Ret();
}

// The phase, then its band at 6 and above.
uint32_t PhaseHead(uint32_t machine, uint16_t byte, uint16_t below, uint8_t code) {
  Z z(machine);
  Phase(z, byte);
  return PhaseBand(z, 0x06, below, code);
}

uint32_t PhaseBandBlock(uint32_t machine, uint8_t bound, uint16_t below, uint8_t code) {
  Z z(machine);
  return PhaseBand(z, bound, below, code);
}

// LD (IX+10),code; RET.
uint32_t PhaseLowest(uint32_t machine, uint8_t code) {
  Z z(machine);
  z.LdToIndex(z.s.ix, 10, code);
  return z.Ret();
}

// CP bound; JR C,below; LD E,code; JR join (or into it).
uint32_t PhaseToJoin(uint32_t machine, uint8_t bound, uint16_t below, uint8_t code, uint16_t join, bool jumps) {
  Z z(machine);
  z.CpN(bound);
  if (z.JrIf(z.C())) return z.Exit(below);
  z.LdN(z.s.e, code);
  return jumps ? z.Jr(join) : z.Exit(join);
}

// SET b,E; LD (IX+10),E; RET.
uint32_t PhaseMarkedCode(uint32_t machine, int bit) {
  Z z(machine);
  z.Set(bit, z.s.e);
  z.LdToIndex(z.s.ix, 10, z.s.e);
  return z.Ret();
}

}  // namespace

uint32_t ArcadeBlock168C(uint32_t machine) { return PhaseHead(machine, 0x4D09, 0x169A, 0x30); }
uint32_t ArcadeBlock169A(uint32_t machine) { return PhaseBandBlock(machine, 0x04, 0x16A3, 0x2E); }
uint32_t ArcadeBlock16A3(uint32_t machine) { return PhaseBandBlock(machine, 0x02, 0x16AC, 0x2C); }
uint32_t ArcadeBlock16AC(uint32_t machine) { return PhaseLowest(machine, 0x2E); }
uint32_t ArcadeBlock16B1(uint32_t machine) { return PhaseHead(machine, 0x4D08, 0x16BF, 0x2F); }
uint32_t ArcadeBlock16BF(uint32_t machine) { return PhaseBandBlock(machine, 0x04, 0x16C8, 0x2D); }
uint32_t ArcadeBlock16C8(uint32_t machine) { return PhaseBandBlock(machine, 0x02, 0x16D1, 0x2F); }
uint32_t ArcadeBlock16D1(uint32_t machine) { return PhaseLowest(machine, 0x30); }

// LD A,(4D09h); AND 07h; CP 06h; JR C,16E7h (else into 0x16DF).
uint32_t ArcadeBlock16D6(uint32_t machine) {
  Z z(machine);
  Phase(z, 0x4D09);
  z.CpN(0x06);
  if (z.JrIf(z.C())) return z.Exit(0x16E7);
  return z.Exit(0x16DF);
}

// LD E,2Eh (into 0x16E1).
uint32_t ArcadeBlock16DF(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.e, 0x2E);
  return z.Exit(0x16E1);
}

uint32_t ArcadeBlock16E1(uint32_t machine) { return PhaseMarkedCode(machine, 7); }
uint32_t ArcadeBlock16E7(uint32_t machine) { return PhaseToJoin(machine, 0x04, 0x16EF, 0x2C, 0x16E1, true); }

// CP 02h; JR NC,16DFh; LD E,30h; JR 16E1h.
uint32_t ArcadeBlock16EF(uint32_t machine) {
  Z z(machine);
  z.CpN(0x02);
  if (z.JrIf(z.NC())) return z.Exit(0x16DF);
  z.LdN(z.s.e, 0x30);
  return z.Jr(0x16E1);
}

uint32_t ArcadeBlock16F7(uint32_t machine) { return PhaseHead(machine, 0x4D08, 0x1705, 0x30); }
uint32_t ArcadeBlock1705(uint32_t machine) { return PhaseToJoin(machine, 0x04, 0x1711, 0x2F, 0x170B, false); }
uint32_t ArcadeBlock170B(uint32_t machine) { return PhaseMarkedCode(machine, 6); }
uint32_t ArcadeBlock1711(uint32_t machine) { return PhaseToJoin(machine, 0x02, 0x1719, 0x2D, 0x170B, true); }

// LD E,2Fh; JR 170Bh.
uint32_t ArcadeBlock1719(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.e, 0x2F);
  return z.Jr(0x170B);
}

}  // namespace game
