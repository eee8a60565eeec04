// The arcade program's blocks 0x0153-0x0285: the second half of the
// interrupt handler, the counters and byte generators (0x01DC), the timer
// list (0x0221), one timer handler (0x0263) and the latch-6 and input
// sampling routine (0x0267). Each block carries out its instructions (in the
// comment beside each) in program order and hands back the next address.
#include "arcade_blocks.h"

namespace game {

using Z = ArcadeZ80<>;

// LD A,(4DA6h); AND A; JP Z,0176h; then the words at 4C22h and 4C2Ah, and at
// 4C32h and 4C3Ah, exchanged: LD HL,(a); LD DE,(b); LD (a),DE; LD (b),HL.
uint32_t ArcadeBlock0153(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4DA6);
  z.And(z.s.a);
  if (z.JpIf(z.Z())) return z.Exit(0x0176);
  for (const auto& [a, b] : {std::pair<uint16_t, uint16_t>{0x4C22, 0x4C2A}, {0x4C32, 0x4C3A}}) {
    z.LdHLFrom(a);
    z.LdDEFrom(b);
    z.StDE(a);
    z.StHL(b);
  }
  return z.Exit(0x0176);
}

// LD HL,4C22h; LD DE,4FF2h; LD BC,000Ch; LDIR; LD HL,4C32h; LD DE,5062h;
// LD BC,000Ch; LDIR; CALL 01DCh.
uint32_t ArcadeBlock0176(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4C22);
  z.LdDE(0x4FF2);
  z.LdBC(0x000C);
  z.Ldir();
  z.LdHL(0x4C32);
  z.LdDE(0x5062);
  z.LdBC(0x000C);
  z.Ldir();
  return z.Call(0x01DC, 0x018F);
}

uint32_t ArcadeBlock018F(uint32_t machine) { return CallBlock<0x0221, 0x0192>(machine); }
uint32_t ArcadeBlock0192(uint32_t machine) { return CallBlock<0x03C8, 0x0195>(machine); }

// LD A,(4E00h); AND A; JR Z,01ADh; CALL 039Dh.
uint32_t ArcadeBlock0195(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E00);
  z.And(z.s.a);
  if (z.JrIf(z.Z())) return z.Exit(0x01AD);
  return z.Call(0x039D, 0x019E);
}

uint32_t ArcadeBlock019E(uint32_t machine) { return CallBlock<0x1490, 0x01A1>(machine); }
uint32_t ArcadeBlock01A1(uint32_t machine) { return CallBlock<0x141F, 0x01A4>(machine); }
uint32_t ArcadeBlock01A4(uint32_t machine) { return CallBlock<0x0267, 0x01A7>(machine); }
uint32_t ArcadeBlock01A7(uint32_t machine) { return CallBlock<0x02AD, 0x01AA>(machine); }
uint32_t ArcadeBlock01AA(uint32_t machine) { return CallBlock<0x02FD, 0x01AD>(machine); }

// LD A,(4E00h); DEC A; JR NZ,01B9h; LD (4EACh),A; LD (4EBCh),A.
uint32_t ArcadeBlock01AD(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E00);
  z.Dec(z.s.a);
  if (z.JrIf(z.NZ())) return z.Exit(0x01B9);
  z.StA(0x4EAC);
  z.StA(0x4EBC);
  return z.Exit(0x01B9);
}

uint32_t ArcadeBlock01B9(uint32_t machine) { return CallBlock<0x2D0C, 0x01BC>(machine); }
uint32_t ArcadeBlock01BC(uint32_t machine) { return CallBlock<0x2CC1, 0x01BF>(machine); }

// POP IY; POP IX; POP HL; POP DE; POP BC; LD A,(4E00h); AND A; JR Z,01D4h;
// LD A,(5040h); AND 10h; JP Z,0000h.
uint32_t ArcadeBlock01BF(uint32_t machine) {
  Z z(machine);
  z.s.iy = z.PopIndex();
  z.s.ix = z.PopIndex();
  z.s.SetHL(z.Pop());
  z.s.SetDE(z.Pop());
  z.s.SetBC(z.Pop());
  z.LdAFrom(0x4E00);
  z.And(z.s.a);
  if (z.JrIf(z.Z())) return z.Exit(0x01D4);
  z.LdAFrom(0x5040);
  z.AndN(0x10);
  if (z.JpIf(z.Z())) return z.Exit(0x0000);
  return z.Exit(0x01D4);
}

// LD A,1; LD (5000h),A; EI.
uint32_t ArcadeBlock01D4(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.a, 1);
  z.StA(0x5000);
  z.Ei();
  return z.Exit(0x01DA);
}

// POP AF; RET.
uint32_t ArcadeBlock01DA(uint32_t machine) {
  Z z(machine);
  z.PopAF();
  return z.Ret();
}

// LD HL,4C84h; INC (HL); INC HL; DEC (HL); INC HL; LD DE,0219h; LD BC,0401h.
uint32_t ArcadeBlock01DC(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4C84);
  z.IncAtHL();
  z.IncHL();
  z.DecAtHL();
  z.IncHL();
  z.LdDE(0x0219);
  z.LdBC(0x0401);
  return z.Exit(0x01E9);
}

// One counter of the chain (HL the counter, DE its limit pair, C 1 plus the
// digits that reached their limit): INC (HL); LD A,(HL); AND 0Fh; EX DE,HL;
// CP (HL); JR NZ,0204h; INC C; LD A,(DE); AND F0h; ADD A,10h; LD (DE),A;
// INC HL; CP (HL); JR NZ,0204h; INC C; EX DE,HL; LD (HL),0; INC HL; INC DE;
// DJNZ 01E9h.
uint32_t ArcadeBlock01E9(uint32_t machine) {
  Z z(machine);
  z.IncAtHL();
  z.LdFromHL(z.s.a);
  z.AndN(0x0F);
  z.ExDEHL();
  z.CpFromHL();
  if (z.JrIf(z.NZ())) return z.Exit(0x0204);
  z.Inc(z.s.c);
  z.LdAFromDE();
  z.AndN(0xF0);
  z.AddN(0x10);
  z.LdDEFromA();
  z.IncHL();
  z.CpFromHL();
  if (z.JrIf(z.NZ())) return z.Exit(0x0204);
  z.Inc(z.s.c);
  z.ExDEHL();
  z.LdToHLN(0);
  z.IncHL();
  z.IncDE();
  if (z.Djnz()) return z.Exit(0x01E9);
  return z.Exit(0x0204);
}

// LD HL,4C8Ah; LD (HL),C.
uint32_t ArcadeBlock0204(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4C8A);
  z.LdToHL(z.s.c);
  return z.Exit(0x0208);
}

// The byte generators x := 5x + 1 at 4C8Bh and x := 13x + 1 at 4C8Ch:
// INC L; LD A,(HL); ADD A,A; ADD A,A; ADD A,(HL); INC A; LD (HL),A; INC L;
// LD A,(HL); ADD A,A; ADD A,(HL); ADD A,A; ADD A,A; ADD A,(HL); INC A;
// LD (HL),A; RET.
uint32_t ArcadeBlock0208(uint32_t machine) {
  Z z(machine);
  z.Inc(z.s.l);
  z.LdFromHL(z.s.a);
  z.Add(z.s.a);
  z.Add(z.s.a);
  z.AddFromHL();
  z.Inc(z.s.a);
  z.LdToHL(z.s.a);
  z.Inc(z.s.l);
  z.LdFromHL(z.s.a);
  z.Add(z.s.a);
  z.AddFromHL();
  z.Add(z.s.a);
  z.Add(z.s.a);
  z.AddFromHL();
  z.Inc(z.s.a);
  z.LdToHL(z.s.a);
  return z.Ret();
}

// LD HL,4C90h; LD A,(4C8Ah); LD C,A; LD B,10h.
uint32_t ArcadeBlock0221(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4C90);
  z.LdAFrom(0x4C8A);
  z.Ld(z.s.c, z.s.a);
  z.LdN(z.s.b, 0x10);
  return z.Exit(0x022A);
}

// One timer (HL its entry, C the level limit): LD A,(HL); AND A;
// JR Z,025Dh; RLCA; RLCA; AND 3; CP C; JR NC,025Dh; DEC (HL); LD A,(HL);
// AND 3Fh; JR NZ,025Dh; LD (HL),A; PUSH BC; PUSH HL; INC L; LD A,(HL);
// INC L; LD B,(HL); LD DE,025Bh; PUSH DE; RST 20h.
uint32_t ArcadeBlock022A(uint32_t machine) {
  Z z(machine);
  z.LdFromHL(z.s.a);
  z.And(z.s.a);
  if (z.JrIf(z.Z())) return z.Exit(0x025D);
  z.Rlca();
  z.Rlca();
  z.AndN(3);
  z.Cp(z.s.c);
  if (z.JrIf(z.NC())) return z.Exit(0x025D);
  z.DecAtHL();
  z.LdFromHL(z.s.a);
  z.AndN(0x3F);
  if (z.JrIf(z.NZ())) return z.Exit(0x025D);
  z.LdToHL(z.s.a);
  z.Push(z.s.BC());
  z.Push(z.s.HL());
  z.Inc(z.s.l);
  z.LdFromHL(z.s.a);
  z.Inc(z.s.l);
  z.LdFromHL(z.s.b);
  z.LdDE(0x025B);
  z.Push(z.s.DE());
  return z.Rst(0x0020, 0x0247);
}

// POP HL; POP BC.
uint32_t ArcadeBlock025B(uint32_t machine) {
  Z z(machine);
  z.s.SetHL(z.Pop());
  z.s.SetBC(z.Pop());
  return z.Exit(0x025D);
}

// INC L; INC L; INC L; DJNZ 022Ah; RET.
uint32_t ArcadeBlock025D(uint32_t machine) {
  Z z(machine);
  z.Inc(z.s.l);
  z.Inc(z.s.l);
  z.Inc(z.s.l);
  if (z.Djnz()) return z.Exit(0x022A);
  return z.Ret();
}

// A timer handler: RST 28h (the two command bytes follow at 0264h).
uint32_t ArcadeBlock0263(uint32_t machine) {
  Z z(machine);
  return z.Rst(0x0028, 0x0264);
}

// LD A,(4E6Eh); CP 99h; RLA; LD (5006h),A; RRA; RET NC; LD A,(5000h);
// LD B,A; RLC B; LD A,(4E66h); RLA; AND 0Fh; LD (4E66h),A; CP 0Ch;
// CALL Z,02DFh. Latch 6 takes bit 0 of A after the RLA: the carry of the
// compare, 1 below 99h; the RRA gives A and the carry back.
uint32_t ArcadeBlock0267(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E6E);
  z.CpN(0x99);
  z.Rla();
  z.StA(0x5006);
  z.Rra();
  if (auto to = z.RetIf(z.NC())) return *to;
  z.LdAFrom(0x5000);
  z.Ld(z.s.b, z.s.a);
  z.Rlc(z.s.b);
  z.LdAFrom(0x4E66);
  z.Rla();
  z.AndN(0x0F);
  z.StA(0x4E66);
  z.CpN(0x0C);
  if (auto to = z.CallIf(z.Z(), 0x02DF, 0x0286)) return *to;
  return z.Exit(0x0286);
}

}  // namespace game
