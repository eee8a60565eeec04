// The arcade program's blocks 0x2A5A-0x2C43: score keeping (points added
// in BCD, the scores and the high score shown, the extra life), the icon
// row, the two-by-two cell writers, the two-digit number, the rectangle
// fill with its inline parameters and the seven-slot item strip. Each block
// carries out its instructions (in the comment beside each) in program
// order and hands back the next program address.
#include "arcade_high_blocks.h"

namespace game {

using Z = ArcadeZ80<>;

namespace {

// LD A,(4E00h); CP 1; RET Z: the routines that do nothing while 0x4E00 is 1.
std::optional<uint32_t> ReturnWhileStateOne(Z& z) {
  z.LdAFrom(0x4E00);
  z.CpN(1);
  return z.RetIf(z.Z());
}

}  // namespace

// --- Score keeping -------------------------------------------------------------------------

// LD A,(4E00h); CP 1; RET Z; LD HL,2B17h; RST 18h (the points word for B).
uint32_t ArcadeBlock2A5A(uint32_t machine) {
  Z z(machine);
  if (auto next = ReturnWhileStateOne(z)) return *next;
  z.LdHL(0x2B17);
  return z.Rst(0x0018, 0x2A64);
}

// EX DE,HL (DE = the points; HL is reloaded by the callee); CALL 2B0Bh.
uint32_t ArcadeBlock2A64(uint32_t machine) {
  Z z(machine);
  ExDEHLKeepHL(z);
  return z.Call(0x2B0B, 0x2A68);
}

// LD A,E; ADD A,(HL); DAA; LD (HL),A; INC HL; LD A,D; ADC A,(HL); DAA;
// LD (HL),A; LD E,A; INC HL; LD A,0; ADC A,(HL); DAA; LD (HL),A; LD D,A;
// EX DE,HL; ADD HL,HL four times (H = d4 d3); LD A,(4E71h); DEC A; CP H;
// CALL C,2B33h.
uint32_t ArcadeBlock2A68(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.a, z.s.e);
  z.AddFromHL();
  z.Daa();
  z.LdToHL(z.s.a);
  z.IncHL();
  z.Ld(z.s.a, z.s.d);
  AdcFromHL(z);
  z.Daa();
  z.LdToHL(z.s.a);
  z.Ld(z.s.e, z.s.a);
  z.IncHL();
  z.LdN(z.s.a, 0);
  AdcFromHL(z);
  z.Daa();
  z.LdToHL(z.s.a);
  z.Ld(z.s.d, z.s.a);
  z.ExDEHL();
  for (int k = 0; k < 4; ++k) z.AddHL(z.s.HL());
  z.LdAFrom(0x4E71);
  z.Dec(z.s.a);
  z.Cp(z.s.h);
  if (auto next = z.CallIf(z.C(), 0x2B33, 0x2A86)) return *next;
  return z.Exit(0x2A86);
}

// CALL 2AAFh (the score shown).
uint32_t ArcadeBlock2A86(uint32_t machine) { return HighCallBlock<0x2AAF, 0x2A89>(machine); }

// LD HL,4E8Ah; LD B,3; INC DE three times (the score's byte 2 again).
uint32_t ArcadeBlock2A89(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4E8A);
  z.LdN(z.s.b, 3);
  for (int k = 0; k < 3; ++k) z.IncDE();
  return z.Exit(0x2A91);
}

// LD A,(DE); CP (HL); RET C (below the high score); JR NZ,2A9Bh (above);
// DEC DE; DEC HL; DJNZ 2A91h; RET (equal).
uint32_t ArcadeBlock2A91(uint32_t machine) {
  Z z(machine);
  z.LdAFromDE();
  z.CpFromHL();
  if (auto next = z.RetIf(z.C())) return *next;
  if (z.JrIf(z.NZ())) return z.Exit(0x2A9B);
  z.DecDE();
  z.DecHL();
  if (z.Djnz()) return z.Exit(0x2A91);
  return z.Ret();
}

// CALL 2B0Bh (the record).
uint32_t ArcadeBlock2A9B(uint32_t machine) { return HighCallBlock<0x2B0B, 0x2A9E>(machine); }

// LD DE,4E88h; LD BC,0003h; LDIR (the high score); DEC DE; LD HL,43F2h;
// LD BC,0304h; JR 2ABEh.
uint32_t ArcadeBlock2A9E(uint32_t machine) {
  Z z(machine);
  z.LdDE(0x4E88);
  z.LdBC(0x0003);
  z.Ldir();
  z.DecDE();
  z.LdHL(0x43F2);
  z.LdBC(0x0304);
  return z.Jr(0x2ABE);
}

// LD A,(4E09h); LD HL,43FCh; LD BC,0304h; AND A; JR Z,2ABEh; LD HL,43E9h.
uint32_t ArcadeBlock2AAF(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E09);
  z.LdHL(0x43FC);
  z.LdBC(0x0304);
  z.And(z.s.a);
  if (z.JrIf(z.Z())) return z.Exit(0x2ABE);
  z.LdHL(0x43E9);
  return z.Exit(0x2ABE);
}

// LD A,(DE); RRCA four times (the high digit); CALL 2ACEh.
uint32_t ArcadeBlock2ABE(uint32_t machine) {
  Z z(machine);
  z.LdAFromDE();
  for (int k = 0; k < 4; ++k) z.Rrca();
  return z.Call(0x2ACE, 0x2AC6);
}

// LD A,(DE); CALL 2ACEh (the low digit).
uint32_t ArcadeBlock2AC6(uint32_t machine) {
  Z z(machine);
  z.LdAFromDE();
  return z.Call(0x2ACE, 0x2ACA);
}

// DEC DE; DJNZ 2ABEh; RET.
uint32_t ArcadeBlock2ACA(uint32_t machine) {
  Z z(machine);
  z.DecDE();
  if (z.Djnz()) return z.Exit(0x2ABE);
  return z.Ret();
}

// AND 0Fh; JR Z,2AD6h; LD C,0 (no more blanking); JR 2ADDh.
uint32_t ArcadeBlock2ACE(uint32_t machine) {
  Z z(machine);
  z.AndN(0x0F);
  if (z.JrIf(z.Z())) return z.Exit(0x2AD6);
  z.LdN(z.s.c, 0);
  return z.Jr(0x2ADD);
}

// A zero digit: LD A,C; AND A; JR Z,2ADDh (tile 0x00); DEC C; LD A,40h.
uint32_t ArcadeBlock2AD6(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.a, z.s.c);
  z.And(z.s.a);
  if (z.JrIf(z.Z())) return z.Exit(0x2ADD);
  z.Dec(z.s.c);
  z.LdN(z.s.a, 0x40);
  return z.Exit(0x2ADD);
}

// LD (HL),A; DEC HL; RET.
uint32_t ArcadeBlock2ADD(uint32_t machine) {
  Z z(machine);
  z.LdToHL(z.s.a);
  z.DecHL();
  return z.Ret();
}

// LD B,0; CALL 2C5Eh (string 0).
uint32_t ArcadeBlock2AE0(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.b, 0);
  return z.Call(0x2C5E, 0x2AE5);
}

// LD HL,4E80h; LD B,8; XOR A; RST 08h (both records cleared).
uint32_t ArcadeBlock2AE5(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4E80);
  z.LdN(z.s.b, 8);
  z.Xor(z.s.a);
  return z.Rst(0x0008, 0x2AEC);
}

// LD DE,4E82h; LD HL,43FCh; LD BC,0304h; CALL 2ABEh (player 1's score).
uint32_t ArcadeBlock2AEC(uint32_t machine) {
  Z z(machine);
  z.LdDE(0x4E82);
  z.LdHL(0x43FC);
  z.LdBC(0x0304);
  return z.Call(0x2ABE, 0x2AF8);
}

// LD BC,0304h; LD DE,4E86h; LD HL,43E9h; LD A,(4E70h); AND A; JR NZ,2ABEh;
// LD C,6 (all six blanked); JR 2ABEh.
uint32_t ArcadeBlock2AF8(uint32_t machine) {
  Z z(machine);
  z.LdBC(0x0304);
  z.LdDE(0x4E86);
  z.LdHL(0x43E9);
  z.LdAFrom(0x4E70);
  z.And(z.s.a);
  if (z.JrIf(z.NZ())) return z.Exit(0x2ABE);
  z.LdN(z.s.c, 6);
  return z.Jr(0x2ABE);
}

// LD A,(4E09h); LD HL,4E80h; AND A; RET Z; LD HL,4E84h; RET.
uint32_t ArcadeBlock2B0B(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E09);
  z.LdHL(0x4E80);
  z.And(z.s.a);
  if (auto next = z.RetIf(z.Z())) return *next;
  z.LdHL(0x4E84);
  return z.Ret();
}

// INC DE; LD H,D; LD L,E; DEC DE (HL = the flags byte); BIT 0,(HL); RET NZ;
// SET 0,(HL); LD HL,4E9Ch; SET 0,(HL); LD HL,4E14h; INC (HL);
// LD HL,4E15h; INC (HL); LD B,(HL); falls into the icon row.
uint32_t ArcadeBlock2B33(uint32_t machine) {
  Z z(machine);
  z.IncDE();
  z.Ld(z.s.h, z.s.d);
  z.Ld(z.s.l, z.s.e);
  z.DecDE();
  BitAtHL(z, 0);
  if (auto next = z.RetIf(z.NZ())) return *next;
  z.SetAtHL(0);
  z.LdHL(0x4E9C);
  z.SetAtHL(0);
  z.LdHL(0x4E14);
  z.IncAtHL();
  z.LdHL(0x4E15);
  z.IncAtHL();
  z.LdFromHL(z.s.b);
  return z.Exit(0x2B4A);
}

// --- The icon row and the cell writers -------------------------------------------------------

// LD C,5; LD HL,401Ah; LD A,B; AND A; JR Z,2B61h; CP 6; JR NC,2B61h.
uint32_t ArcadeBlock2B4A(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.c, 5);
  z.LdHL(0x401A);
  z.Ld(z.s.a, z.s.b);
  z.And(z.s.a);
  if (z.JrIf(z.Z())) return z.Exit(0x2B61);
  z.CpN(6);
  if (z.JrIf(z.NC())) return z.Exit(0x2B61);
  return z.Exit(0x2B57);
}

// LD A,20h; CALL 2B8Fh (an icon).
uint32_t ArcadeBlock2B57(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.a, 0x20);
  return z.Call(0x2B8F, 0x2B5C);
}

// DEC C; DEC HL; DEC HL; DJNZ 2B57h.
uint32_t ArcadeBlock2B5C(uint32_t machine) {
  Z z(machine);
  z.Dec(z.s.c);
  z.DecHL();
  z.DecHL();
  if (z.Djnz()) return z.Exit(0x2B57);
  return z.Exit(0x2B61);
}

namespace {

// DEC C; RET M; CALL 2B7Eh (a blank group): the blank loops' test.
template <uint16_t After> uint32_t BlankWhileSlotsLeft(uint32_t machine) {
  Z z(machine);
  z.Dec(z.s.c);
  if (auto next = z.RetIf(z.s.f & kArcadeFlagS)) return *next;
  return z.Call(0x2B7E, After);
}

}  // namespace

uint32_t ArcadeBlock2B61(uint32_t machine) { return BlankWhileSlotsLeft<0x2B66>(machine); }

// DEC HL; DEC HL; JR 2B61h.
uint32_t ArcadeBlock2B66(uint32_t machine) {
  Z z(machine);
  z.DecHL();
  z.DecHL();
  return z.Jr(0x2B61);
}

// LD A,(4E00h); CP 1; RET Z; CALL 2BCDh (its five bytes follow the call).
uint32_t ArcadeBlock2B6A(uint32_t machine) {
  Z z(machine);
  if (auto next = ReturnWhileStateOne(z)) return *next;
  return z.Call(0x2BCD, 0x2B73);
}

// LD HL,4E15h; LD B,(HL); JR 2B4Ah.
uint32_t ArcadeBlock2B78(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4E15);
  z.LdFromHL(z.s.b);
  return z.Jr(0x2B4A);
}

// LD A,40h; falls into 0x2B80.
uint32_t ArcadeBlock2B7E(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.a, 0x40);
  return z.Exit(0x2B80);
}

// PUSH HL; PUSH DE; LD (HL),A; INC HL; LD (HL),A; LD DE,001Fh; ADD HL,DE;
// LD (HL),A; INC HL; LD (HL),A; POP DE; POP HL; RET.
uint32_t ArcadeBlock2B80(uint32_t machine) {
  Z z(machine);
  z.Push(z.s.HL());
  z.Push(z.s.DE());
  z.LdToHL(z.s.a);
  z.IncHL();
  z.LdToHL(z.s.a);
  z.LdDE(0x001F);
  z.AddHL(z.s.DE());
  z.LdToHL(z.s.a);
  z.IncHL();
  z.LdToHL(z.s.a);
  z.s.SetDE(z.Pop());
  z.s.SetHL(z.Pop());
  return z.Ret();
}

// PUSH HL; PUSH DE; LD DE,001Fh; LD (HL),A; INC A; INC HL; LD (HL),A;
// INC A; ADD HL,DE; LD (HL),A; INC A; INC HL; LD (HL),A; POP DE; POP HL;
// RET.
uint32_t ArcadeBlock2B8F(uint32_t machine) {
  Z z(machine);
  z.Push(z.s.HL());
  z.Push(z.s.DE());
  z.LdDE(0x001F);
  z.LdToHL(z.s.a);
  z.Inc(z.s.a);
  z.IncHL();
  z.LdToHL(z.s.a);
  z.Inc(z.s.a);
  z.AddHL(z.s.DE());
  z.LdToHL(z.s.a);
  z.Inc(z.s.a);
  z.IncHL();
  z.LdToHL(z.s.a);
  z.s.SetDE(z.Pop());
  z.s.SetHL(z.Pop());
  return z.Ret();
}

// --- The two-digit number --------------------------------------------------------------------

// LD A,(4E6Eh); CP FFh; JR NZ,2BADh; LD B,2; JP 2C5Eh (string 2 instead).
uint32_t ArcadeBlock2BA1(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E6E);
  z.CpN(0xFF);
  if (z.JrIf(z.NZ())) return z.Exit(0x2BAD);
  z.LdN(z.s.b, 2);
  return z.Jp(0x2C5E);
}

// LD B,1; CALL 2C5Eh (string 1).
uint32_t ArcadeBlock2BAD(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.b, 1);
  return z.Call(0x2C5E, 0x2BB2);
}

// LD A,(4E6Eh); AND F0h; JR Z,2BC2h; RRCA four times; ADD A,30h;
// LD (4034h),A (the tens).
uint32_t ArcadeBlock2BB2(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E6E);
  z.AndN(0xF0);
  if (z.JrIf(z.Z())) return z.Exit(0x2BC2);
  for (int k = 0; k < 4; ++k) z.Rrca();
  z.AddN(0x30);
  z.StA(0x4034);
  return z.Exit(0x2BC2);
}

// LD A,(4E6Eh); AND 0Fh; ADD A,30h; LD (4033h),A (the units); RET.
uint32_t ArcadeBlock2BC2(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E6E);
  z.AndN(0x0F);
  z.AddN(0x30);
  z.StA(0x4033);
  return z.Ret();
}

// --- The rectangle fill ----------------------------------------------------------------------

// POP HL (the parameters); LD E,(HL); INC HL; LD D,(HL); INC HL;
// LD C,(HL); INC HL; LD B,(HL); INC HL; LD A,(HL); INC HL; PUSH HL (the
// return past them); EX DE,HL (HL = the start; DE is reloaded next).
uint32_t ArcadeBlock2BCD(uint32_t machine) {
  Z z(machine);
  z.s.SetHL(z.Pop());
  for (uint8_t* r : {&z.s.e, &z.s.d, &z.s.c, &z.s.b, &z.s.a}) {
    z.LdFromHL(*r);
    z.IncHL();
  }
  z.Push(z.s.HL());
  ExDEHLKeepDE(z);
  return z.Exit(0x2BDA);
}

// LD DE,0020h.
uint32_t ArcadeBlock2BDA(uint32_t machine) {
  Z z(machine);
  z.LdDE(0x0020);
  return z.Exit(0x2BDD);
}

// PUSH HL; PUSH BC (a row's start and the width).
uint32_t ArcadeBlock2BDD(uint32_t machine) {
  Z z(machine);
  z.Push(z.s.HL());
  z.Push(z.s.BC());
  return z.Exit(0x2BDF);
}

// LD (HL),C; INC HL; DJNZ 2BDFh; POP BC; POP HL; ADD HL,DE; DEC A;
// JR NZ,2BDDh; RET.
uint32_t ArcadeBlock2BDF(uint32_t machine) {
  Z z(machine);
  z.LdToHL(z.s.c);
  z.IncHL();
  if (z.Djnz()) return z.Exit(0x2BDF);
  z.s.SetBC(z.Pop());
  z.s.SetHL(z.Pop());
  z.AddHL(z.s.DE());
  z.Dec(z.s.a);
  if (z.JrIf(z.NZ())) return z.Exit(0x2BDD);
  return z.Ret();
}

// --- The item strip --------------------------------------------------------------------------

// LD A,(4E00h); CP 1; RET Z; LD A,(4E13h); INC A; CP 8; JP NC,2C2Eh;
// LD DE,3B08h; LD B,A.
uint32_t ArcadeBlock2BEA(uint32_t machine) {
  Z z(machine);
  if (auto next = ReturnWhileStateOne(z)) return *next;
  z.LdAFrom(0x4E13);
  z.Inc(z.s.a);
  z.CpN(8);
  if (JpIfTaken(z, z.NC())) return z.Exit(0x2C2E);
  z.LdDE(0x3B08);
  z.Ld(z.s.b, z.s.a);
  return z.Exit(0x2BFD);
}

// LD C,7 (slots left); LD HL,4004h.
uint32_t ArcadeBlock2BFD(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.c, 7);
  z.LdHL(0x4004);
  return z.Exit(0x2C02);
}

// LD A,(DE); CALL 2B8Fh (the item's four codes).
uint32_t ArcadeBlock2C02(uint32_t machine) {
  Z z(machine);
  z.LdAFromDE();
  return z.Call(0x2B8F, 0x2C06);
}

// INC DE; LD A,4; ADD A,H; LD H,A (the colour group); LD A,(DE);
// CALL 2B80h (its colour).
uint32_t ArcadeBlock2C06(uint32_t machine) {
  Z z(machine);
  z.IncDE();
  z.LdN(z.s.a, 4);
  z.Add(z.s.h);
  z.Ld(z.s.h, z.s.a);
  z.LdAFromDE();
  return z.Call(0x2B80, 0x2C0F);
}

// INC DE; LD A,FCh; ADD A,H; LD H,A; INC HL; INC HL (the next slot); DEC C;
// DJNZ 2C02h.
uint32_t ArcadeBlock2C0F(uint32_t machine) {
  Z z(machine);
  z.IncDE();
  z.LdN(z.s.a, 0xFC);
  z.Add(z.s.h);
  z.Ld(z.s.h, z.s.a);
  z.IncHL();
  z.IncHL();
  z.Dec(z.s.c);
  if (z.Djnz()) return z.Exit(0x2C02);
  return z.Exit(0x2C19);
}

uint32_t ArcadeBlock2C19(uint32_t machine) { return BlankWhileSlotsLeft<0x2C1E>(machine); }

// LD A,4; ADD A,H; LD H,A; XOR A; CALL 2B80h (colour 0).
uint32_t ArcadeBlock2C1E(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.a, 4);
  z.Add(z.s.h);
  z.Ld(z.s.h, z.s.a);
  z.Xor(z.s.a);
  return z.Call(0x2B80, 0x2C26);
}

// LD A,FCh; ADD A,H; LD H,A; INC HL; INC HL; JR 2C19h.
uint32_t ArcadeBlock2C26(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.a, 0xFC);
  z.Add(z.s.h);
  z.Ld(z.s.h, z.s.a);
  z.IncHL();
  z.IncHL();
  return z.Jr(0x2C19);
}

// CP 13h; JR C,2C34h; LD A,13h (held to 19).
uint32_t ArcadeBlock2C2E(uint32_t machine) {
  Z z(machine);
  z.CpN(0x13);
  if (z.JrIf(z.C())) return z.Exit(0x2C34);
  z.LdN(z.s.a, 0x13);
  return z.Exit(0x2C34);
}

// SUB 7; LD C,A; LD B,0; LD HL,3B08h; ADD HL,BC; ADD HL,BC; EX DE,HL (DE =
// the first item shown; HL is reloaded by 0x2BFD); LD B,7; JP 2BFDh.
uint32_t ArcadeBlock2C34(uint32_t machine) {
  Z z(machine);
  z.SubN(7);
  z.Ld(z.s.c, z.s.a);
  z.LdN(z.s.b, 0);
  z.LdHL(0x3B08);
  z.AddHL(z.s.BC());
  z.AddHL(z.s.BC());
  ExDEHLKeepHL(z);
  z.LdN(z.s.b, 7);
  return z.Jp(0x2BFD);
}

}  // namespace game
