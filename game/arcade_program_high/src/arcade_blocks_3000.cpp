// The arcade program's blocks from 0x3000 to the top: the check chain (the
// ROM sum written to latch 0x5007, the RAM check that reads its table with
// SP pointed into ROM, the result screen and its failure path), the switch
// display loop (inputs turned into sound requests, the DIP switches shown),
// the table-driven pattern fill, the press test, the delay, the cell
// markers and the highest block. Each block carries out its instructions (in
// the comment beside each) in program order and hands back the next program
// address.
#include "arcade_high_blocks.h"

namespace game {

using Z = ArcadeZ80<>;

namespace {

// LD SP,nn (10).
void LdSP(Z& z, uint16_t nn) { z.Count(10), z.s.sp = nn; }
// DEC SP (6).
void DecSP(Z& z) { z.Count(6), z.s.sp = uint16_t(z.s.sp - 1); }

// The switch display's four bit tests: LD A,B; OR C; AND mask; JR Z,next;
// LD A,value; LD (4EBCh),A.
template <uint8_t Mask, uint8_t Value, uint16_t Next> uint32_t BitRequestBlock(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.a, z.s.b);
  z.Or(z.s.c);
  z.AndN(Mask);
  if (z.JrIf(z.Z())) return z.Exit(Next);
  z.LdN(z.s.a, Value);
  z.StA(0x4EBC);
  return z.Exit(Next);
}

// LD A,(port); CPL; LD r,A; AND mask; JR Z,next; LD A,value; LD (4E9Ch),A.
uint32_t PortRequest(Z& z, uint16_t port, uint8_t& keep, uint8_t mask, uint8_t value, uint16_t next) {
  z.LdAFrom(port);
  z.Cpl();
  z.Ld(keep, z.s.a);
  z.AndN(mask);
  if (z.JrIf(z.Z())) return z.Exit(next);
  z.LdN(z.s.a, value);
  z.StA(0x4E9C);
  return z.Exit(next);
}

}  // namespace

// --- ROM sum -----------------------------------------------------------------------

// LD HL,0.
uint32_t ArcadeBlock3000(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x0000);
  return z.Exit(0x3003);
}

// A bank's sum: LD BC,1000h (16 pages, C the sum).
uint32_t ArcadeBlock3003(uint32_t machine) {
  Z z(machine);
  z.LdBC(0x1000);
  return z.Exit(0x3006);
}

// A page: LD (50C0h),A.
uint32_t ArcadeBlock3006(uint32_t machine) { return WatchdogBlock<0x3009>(machine); }

// LD A,C; ADD A,(HL); LD C,A; LD A,L; ADD A,2; LD L,A; CP 2; JP NC,3009h;
// INC H; DJNZ 3006h; then 11 T-states without effect, LD A,C;
// LD (5007h),A; LD A,H; CP 40h; JP NZ,3003h (the next bank); LD H,0; INC L;
// LD A,L; CP 2; JP C,3003h (the odd pass); JP 3042h.
uint32_t ArcadeBlock3009(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.a, z.s.c);
  z.AddFromHL();
  z.Ld(z.s.c, z.s.a);
  z.Ld(z.s.a, z.s.l);
  z.AddN(2);
  z.Ld(z.s.l, z.s.a);
  z.CpN(2);
  if (JpIfTaken(z, z.NC())) return z.Exit(0x3009);
  z.Inc(z.s.h);
  if (z.Djnz()) return z.Exit(0x3006);
  z.Count(11);
  z.Ld(z.s.a, z.s.c);
  z.StA(0x5007);
  z.Ld(z.s.a, z.s.h);
  z.CpN(0x40);
  if (JpIfTaken(z, z.NZ())) return z.Exit(0x3003);
  z.LdN(z.s.h, 0);
  z.Inc(z.s.l);
  z.Ld(z.s.a, z.s.l);
  z.CpN(2);
  if (JpIfTaken(z, z.C())) return z.Exit(0x3003);
  return z.Jp(0x3042);
}

// The ROM failure routine (no block leads here): DEC H; LD A,H; AND F0h;
// LD (5007h),A; RRCA x4; LD E,A (the bank); LD B,0; JP 30BDh.
uint32_t ArcadeBlock3031(uint32_t machine) {
  Z z(machine);
  z.Dec(z.s.h);
  z.Ld(z.s.a, z.s.h);
  z.AndN(0xF0);
  z.StA(0x5007);
  for (int k = 0; k < 4; ++k) z.Rrca();
  z.Ld(z.s.e, z.s.a);
  z.LdN(z.s.b, 0);
  return z.Jp(0x30BD);
}

// --- RAM check -----------------------------------------------------------------------

// LD SP,3154h: the table's entries are popped.
uint32_t ArcadeBlock3042(uint32_t machine) {
  Z z(machine);
  LdSP(z, 0x3154);
  return z.Exit(0x3045);
}

// An entry: LD B,FFh.
uint32_t ArcadeBlock3045(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.b, 0xFF);
  return z.Exit(0x3047);
}

// POP HL (the start); POP DE (E the mask); LD C,B.
uint32_t ArcadeBlock3047(uint32_t machine) {
  Z z(machine);
  z.s.SetHL(z.Pop());
  z.s.SetDE(z.Pop());
  z.Ld(z.s.c, z.s.b);
  return z.Exit(0x304A);
}

// LD (50C0h),A.
uint32_t ArcadeBlock304A(uint32_t machine) { return WatchdogBlock<0x304D>(machine); }

// One write: LD A,C; AND E; LD (HL),A; INC L; LD A,L; DEC D; DEC SP x4;
// POP HL; POP DE (the same entry again); LD C,B; then 87 T-states without
// effect (162 in all).
uint32_t ArcadeBlock304D(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.a, z.s.c);
  z.And(z.s.e);
  z.LdToHL(z.s.a);
  z.Inc(z.s.l);
  z.Ld(z.s.a, z.s.l);
  z.Dec(z.s.d);
  for (int k = 0; k < 4; ++k) DecSP(z);
  z.s.SetHL(z.Pop());
  z.s.SetDE(z.Pop());
  z.Ld(z.s.c, z.s.b);
  z.Count(87);
  return z.Exit(0x3072);
}

// LD (50C0h),A.
uint32_t ArcadeBlock3072(uint32_t machine) { return WatchdogBlock<0x3075>(machine); }

// The read back: C = 5 x ((E AND (HL)) + 33h) + 31h; INC H; INC L; B (and
// A) = B - 10h; 91 T-states without effect; DEC SP x4; POP AF (A the start's
// high byte); POP DE; CP 44h; JP NZ,3045h; LD A,E; XOR F0h; JP NZ,3045h;
// LD B,1; JP 30BDh. The flags of the sum and the subtraction are replaced
// by the POP AF before anything reads them.
uint32_t ArcadeBlock3075(uint32_t machine) {
  Z z(machine);
  z.Count(7);
  const uint8_t v = z.Read(z.s.HL());
  z.Count(4 + 7 + 4 + 4 + 4 + 4 + 7 + 4);  // AND E; ADD A,33h; LD C,A; ADD A,A x2; ADD A,C; ADD A,31h; LD C,A
  z.s.c = uint8_t(5 * ((z.s.e & v) + 0x33) + 0x31);
  z.Inc(z.s.h);
  z.Inc(z.s.l);
  z.Count(4 + 7 + 4);  // LD A,B; SUB 10h; LD B,A
  z.s.b = z.s.a = uint8_t(z.s.b - 0x10);
  z.Count(91);
  for (int k = 0; k < 4; ++k) DecSP(z);
  z.PopAF();
  z.s.SetDE(z.Pop());
  z.CpN(0x44);
  if (JpIfTaken(z, z.NZ())) return z.Exit(0x3045);
  z.Ld(z.s.a, z.s.e);
  z.XorN(0xF0);
  if (JpIfTaken(z, z.NZ())) return z.Exit(0x3045);
  z.LdN(z.s.b, 1);
  return z.Jp(0x30BD);
}

// The RAM failure routine (no block leads here): LD A,E; AND 1; XOR 1;
// LD E,A; LD B,0.
uint32_t ArcadeBlock30B5(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.a, z.s.e);
  z.AndN(1);
  z.XorN(1);
  z.Ld(z.s.e, z.s.a);
  z.LdN(z.s.b, 0);
  return z.Exit(0x30BD);
}

// --- Result screen -------------------------------------------------------------------

// EXX (the checks' registers kept); LD SP,4FC0h; LD HL,4C00h; LD B,4.
uint32_t ArcadeBlock30BD(uint32_t machine) {
  Z z(machine);
  z.Exx();
  LdSP(z, 0x4FC0);
  z.LdHL(0x4C00);
  z.LdN(z.s.b, 4);
  return z.Exit(0x30C6);
}

// A page of RAM: LD (50C0h),A.
uint32_t ArcadeBlock30C6(uint32_t machine) { return WatchdogBlock<0x30C9>(machine); }

// LD (HL),0; INC L; JR NZ,30C9h; INC H; DJNZ 30C6h; LD HL,4000h; LD B,4.
uint32_t ArcadeBlock30C9(uint32_t machine) {
  Z z(machine);
  switch (FillPass(z, FillWith::kZero)) {
    case Pass::kByte: return z.Exit(0x30C9);
    case Pass::kPage: return z.Exit(0x30C6);
    case Pass::kLast: break;
  }
  z.LdHL(0x4000);
  z.LdN(z.s.b, 4);
  return z.Exit(0x30D6);
}

// A page of video RAM: LD (50C0h),A; LD A,40h.
uint32_t ArcadeBlock30D6(uint32_t machine) { return WatchdogLoadBlock<0x40, 0x30DB>(machine); }

// LD (HL),A; INC L; JR NZ,30DBh; INC H; DJNZ 30D6h; LD B,4.
uint32_t ArcadeBlock30DB(uint32_t machine) { return FillPagesThenB4<0x30DB, 0x30D6, 0x30E4>(machine); }

// A page of colour RAM: LD (50C0h),A; LD A,0Fh.
uint32_t ArcadeBlock30E4(uint32_t machine) { return WatchdogLoadBlock<0x0F, 0x30E9>(machine); }

// LD (HL),A; INC L; JR NZ,30E9h; INC H; DJNZ 30E4h; EXX (the checks'
// registers back); DJNZ 30FBh (B was not 1: the failure path); LD B,23h;
// CALL 2C5Eh.
uint32_t ArcadeBlock30E9(uint32_t machine) {
  Z z(machine);
  switch (FillPass(z)) {
    case Pass::kByte: return z.Exit(0x30E9);
    case Pass::kPage: return z.Exit(0x30E4);
    case Pass::kLast: break;
  }
  z.Exx();
  if (z.Djnz()) return z.Exit(0x30FB);
  z.LdN(z.s.b, 0x23);
  return z.Call(0x2C5E, 0x30F8);
}

// JP 3174h: the switch display.
uint32_t ArcadeBlock30F8(uint32_t machine) {
  Z z(machine);
  return z.Jp(0x3174);
}

// The failure path: LD A,E; ADD A,30h; LD (4184h),A; PUSH BC; PUSH HL;
// LD B,24h; CALL 2C5Eh.
uint32_t ArcadeBlock30FB(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.a, z.s.e);
  z.AddN(0x30);
  z.StA(0x4184);
  z.Push(z.s.BC());
  z.Push(z.s.HL());
  z.LdN(z.s.b, 0x24);
  return z.Call(0x2C5E, 0x3108);
}

// POP HL; LD A,H; CP 40h; LD HL,(316Ch); JR C,3122h; CP 4Ch;
// LD HL,(316Eh); JR NC,3122h; CP 44h; LD HL,(3170h); JR C,3122h;
// LD HL,(3172h).
uint32_t ArcadeBlock3108(uint32_t machine) {
  Z z(machine);
  z.s.SetHL(z.Pop());
  z.Ld(z.s.a, z.s.h);
  z.CpN(0x40);
  z.LdHLFrom(0x316C);
  if (z.JrIf(z.C())) return z.Exit(0x3122);
  z.CpN(0x4C);
  z.LdHLFrom(0x316E);
  if (z.JrIf(z.NC())) return z.Exit(0x3122);
  z.CpN(0x44);
  z.LdHLFrom(0x3170);
  if (z.JrIf(z.C())) return z.Exit(0x3122);
  z.LdHLFrom(0x3172);
  return z.Exit(0x3122);
}

// --- The failure path's tail -----------------------------------------------------------

// LD A,L; LD (4204h),A; LD A,H; LD (4264h),A; LD A,(5000h); LD B,A;
// LD A,(5040h); OR B; AND 01h; JR NZ,3147h; POP BC; LD A,C; AND 0Fh;
// LD B,A; LD A,C; AND F0h; RRCA x4; LD C,A; LD (4185h),BC.
uint32_t ArcadeBlock3122(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.a, z.s.l);
  z.StA(0x4204);
  z.Ld(z.s.a, z.s.h);
  z.StA(0x4264);
  z.LdAFrom(0x5000);
  z.Ld(z.s.b, z.s.a);
  z.LdAFrom(0x5040);
  z.Or(z.s.b);
  z.AndN(0x01);
  if (z.JrIf(z.NZ())) return z.Exit(0x3147);
  z.s.SetBC(z.Pop());
  z.Ld(z.s.a, z.s.c);
  z.AndN(0x0F);
  z.Ld(z.s.b, z.s.a);
  z.Ld(z.s.a, z.s.c);
  z.AndN(0xF0);
  for (int k = 0; k < 4; ++k) z.Rrca();
  z.Ld(z.s.c, z.s.a);
  z.StBC(0x4185);
  return z.Exit(0x3147);
}

// The wait for the switch: LD (50C0h),A; LD A,(5040h); AND 10h;
// JR Z,3147h; JP 230Bh.
uint32_t ArcadeBlock3147(uint32_t machine) {
  Z z(machine);
  z.StA(0x50C0);
  z.LdAFrom(0x5040);
  z.AndN(0x10);
  if (z.JrIf(z.Z())) return z.Exit(0x3147);
  return z.Jp(0x230B);
}

// --- Switch display loop ---------------------------------------------------------------

// LD HL,5006h; LD A,1.
uint32_t ArcadeBlock3174(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x5006);
  z.LdN(z.s.a, 1);
  return z.Exit(0x3179);
}

// LD (HL),A; DEC L; JR NZ,3179h (latches 0x5006-0x5001 on); XOR A;
// LD (5003h),A; SUB 4; OUT (0),A (vector byte 0xFC, the request raised);
// LD SP,4FC0h.
uint32_t ArcadeBlock3179(uint32_t machine) {
  Z z(machine);
  z.LdToHL(z.s.a);
  z.Dec(z.s.l);
  if (z.JrIf(z.NZ())) return z.Exit(0x3179);
  z.Xor(z.s.a);
  z.StA(0x5003);
  z.SubN(4);
  Out12(z);
  LdSP(z, 0x4FC0);
  return z.Exit(0x3188);
}

// A pass: LD (50C0h),A; XOR A; LD (4E00h),A; INC A; LD (4E01h),A;
// LD (5000h),A; EI.
uint32_t ArcadeBlock3188(uint32_t machine) {
  Z z(machine);
  z.StA(0x50C0);
  z.Xor(z.s.a);
  z.StA(0x4E00);
  z.Inc(z.s.a);
  z.StA(0x4E01);
  z.StA(0x5000);
  z.Ei();
  return z.Exit(0x3197);
}

// LD A,(5000h); CPL; LD B,A; AND E0h; JR Z,31A5h; LD A,2; LD (4E9Ch),A.
uint32_t ArcadeBlock3197(uint32_t machine) {
  Z z(machine);
  return PortRequest(z, 0x5000, z.s.b, 0xE0, 0x02, 0x31A5);
}

// LD A,(5040h); CPL; LD C,A; AND 60h; JR Z,31B3h; LD A,1; LD (4E9Ch),A.
uint32_t ArcadeBlock31A5(uint32_t machine) {
  Z z(machine);
  return PortRequest(z, 0x5040, z.s.c, 0x60, 0x01, 0x31B3);
}

// Bits 0-3 of the complemented ports into 0x4EBC's request.
uint32_t ArcadeBlock31B3(uint32_t machine) { return BitRequestBlock<0x01, 0x08, 0x31BE>(machine); }
uint32_t ArcadeBlock31BE(uint32_t machine) { return BitRequestBlock<0x02, 0x04, 0x31C9>(machine); }
uint32_t ArcadeBlock31C9(uint32_t machine) { return BitRequestBlock<0x04, 0x10, 0x31D4>(machine); }
uint32_t ArcadeBlock31D4(uint32_t machine) { return BitRequestBlock<0x08, 0x20, 0x31DF>(machine); }

// LD A,(5080h); AND 03h; ADD A,25h; LD B,A; CALL 2C5Eh.
uint32_t ArcadeBlock31DF(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x5080);
  z.AndN(0x03);
  z.AddN(0x25);
  z.Ld(z.s.b, z.s.a);
  return z.Call(0x2C5E, 0x31EA);
}

// LD A,(5080h); RRCA x4; AND 03h; CP 03h; JR NZ,31FFh; LD B,2Ah;
// CALL 2C5Eh.
uint32_t ArcadeBlock31EA(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x5080);
  for (int k = 0; k < 4; ++k) z.Rrca();
  z.AndN(0x03);
  z.CpN(0x03);
  if (z.JrIf(z.NZ())) return z.Exit(0x31FF);
  z.LdN(z.s.b, 0x2A);
  return z.Call(0x2C5E, 0x31FC);
}

// JP 321Ch.
uint32_t ArcadeBlock31FC(uint32_t machine) {
  Z z(machine);
  return z.Jp(0x321C);
}

// RLCA; LD E,A; PUSH DE; LD B,2Bh; CALL 2C5Eh.
uint32_t ArcadeBlock31FF(uint32_t machine) {
  Z z(machine);
  z.Rlca();
  z.Ld(z.s.e, z.s.a);
  z.Push(z.s.DE());
  z.LdN(z.s.b, 0x2B);
  return z.Call(0x2C5E, 0x3207);
}

// LD B,2Eh; CALL 2C5Eh.
uint32_t ArcadeBlock3207(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.b, 0x2E);
  return z.Call(0x2C5E, 0x320C);
}

// POP DE; LD D,0; LD HL,32F9h; ADD HL,DE; LD A,(HL); LD (422Ah),A; INC HL;
// LD A,(HL); LD (424Ah),A.
uint32_t ArcadeBlock320C(uint32_t machine) {
  Z z(machine);
  z.s.SetDE(z.Pop());
  z.LdN(z.s.d, 0);
  z.LdHL(0x32F9);
  z.AddHL(z.s.DE());
  z.LdFromHL(z.s.a);
  z.StA(0x422A);
  z.IncHL();
  z.LdFromHL(z.s.a);
  z.StA(0x424A);
  return z.Exit(0x321C);
}

// LD A,(5080h); RRCA; RRCA; AND 03h.
uint32_t ArcadeBlock321C(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x5080);
  z.Rrca();
  z.Rrca();
  z.AndN(0x03);
  return z.Exit(0x3223);
}

// ADD A,31h; CP 34h; JR NZ,322Ah; INC A.
uint32_t ArcadeBlock3223(uint32_t machine) {
  Z z(machine);
  z.AddN(0x31);
  z.CpN(0x34);
  if (z.JrIf(z.NZ())) return z.Exit(0x322A);
  z.Inc(z.s.a);
  return z.Exit(0x322A);
}

// LD (420Ch),A; LD B,29h; CALL 2C5Eh.
uint32_t ArcadeBlock322A(uint32_t machine) {
  Z z(machine);
  z.StA(0x420C);
  z.LdN(z.s.b, 0x29);
  return z.Call(0x2C5E, 0x3232);
}

// LD A,(5040h); RLCA; AND 01h; ADD A,2Ch; LD B,A; CALL 2C5Eh.
uint32_t ArcadeBlock3232(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x5040);
  z.Rlca();
  z.AndN(0x01);
  z.AddN(0x2C);
  z.Ld(z.s.b, z.s.a);
  return z.Call(0x2C5E, 0x323E);
}

// LD A,(5040h); AND 10h; JP Z,3188h; XOR A; LD (5000h),A; DI.
uint32_t ArcadeBlock323E(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x5040);
  z.AndN(0x10);
  if (JpIfTaken(z, z.Z())) return z.Exit(0x3188);
  z.Xor(z.s.a);
  z.StA(0x5000);
  z.Di();
  return z.Exit(0x324B);
}

// --- Latch clear and pattern fill --------------------------------------------------------

// LD HL,5007h; XOR A.
uint32_t ArcadeBlock324B(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x5007);
  z.Xor(z.s.a);
  return z.Exit(0x324F);
}

// LD (HL),A; DEC L; JR NZ,324Fh (latches 0x5007-0x5001 off); LD SP,3AE2h;
// LD B,3.
uint32_t ArcadeBlock324F(uint32_t machine) {
  Z z(machine);
  z.LdToHL(z.s.a);
  z.Dec(z.s.l);
  if (z.JrIf(z.NZ())) return z.Exit(0x324F);
  LdSP(z, 0x3AE2);
  z.LdN(z.s.b, 3);
  return z.Exit(0x3258);
}

// An entry: EXX (BC, DE and HL to the alternates; BC is not loaded from
// BC', as the POP BC after it reloads BC first; DE and HL are popped);
// POP HL; POP DE.
uint32_t ArcadeBlock3258(uint32_t machine) {
  Z z(machine);
  z.Count(4);
  z.s.bcAlt = z.s.BC(), z.s.deAlt = z.s.DE(), z.s.hlAlt = z.s.HL();
  z.s.SetHL(z.Pop());
  z.s.SetDE(z.Pop());
  return z.Exit(0x325B);
}

// A repetition: LD (50C0h),A; POP BC.
uint32_t ArcadeBlock325B(uint32_t machine) {
  Z z(machine);
  z.StA(0x50C0);
  z.s.SetBC(z.Pop());
  return z.Exit(0x325F);
}

// LD A,3Ch; LD (HL),A; INC HL; LD (HL),D; INC HL; DJNZ 325Fh; DEC SP;
// DEC SP; POP BC.
uint32_t ArcadeBlock325F(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.a, 0x3C);
  z.LdToHL(z.s.a);
  z.IncHL();
  z.LdToHL(z.s.d);
  z.IncHL();
  if (z.Djnz()) return z.Exit(0x325F);
  DecSP(z);
  DecSP(z);
  z.s.SetBC(z.Pop());
  return z.Exit(0x326A);
}

// LD (HL),C; INC HL; LD A,3Fh; LD (HL),A; INC HL; DJNZ 326Ah; DEC SP;
// DEC SP; DEC E; JP NZ,325Bh; POP AF; EXX; DJNZ 3258h; LD SP,4FC0h; LD B,8.
uint32_t ArcadeBlock326A(uint32_t machine) {
  Z z(machine);
  z.LdToHL(z.s.c);
  z.IncHL();
  z.LdN(z.s.a, 0x3F);
  z.LdToHL(z.s.a);
  z.IncHL();
  if (z.Djnz()) return z.Exit(0x326A);
  DecSP(z);
  DecSP(z);
  z.Dec(z.s.e);
  if (JpIfTaken(z, z.NZ())) return z.Exit(0x325B);
  z.PopAF();
  z.Exx();
  if (z.Djnz()) return z.Exit(0x3258);
  LdSP(z, 0x4FC0);
  z.LdN(z.s.b, 8);
  return z.Exit(0x3281);
}

// --- Delays, the waits and the press test -------------------------------------------------

// CALL 32EDh.
uint32_t ArcadeBlock3281(uint32_t machine) { return HighCallBlock<0x32ED, 0x3284>(machine); }

// DJNZ 3281h.
uint32_t ArcadeBlock3284(uint32_t machine) {
  Z z(machine);
  if (z.Djnz()) return z.Exit(0x3281);
  return z.Exit(0x3286);
}

// LD (50C0h),A; LD A,(5040h); AND 10h; JR Z,3286h; LD A,(5040h); AND 60h;
// JP NZ,234Bh; LD B,8.
uint32_t ArcadeBlock3286(uint32_t machine) {
  Z z(machine);
  z.StA(0x50C0);
  z.LdAFrom(0x5040);
  z.AndN(0x10);
  if (z.JrIf(z.Z())) return z.Exit(0x3286);
  z.LdAFrom(0x5040);
  z.AndN(0x60);
  if (JpIfTaken(z, z.NZ())) return z.Exit(0x234B);
  z.LdN(z.s.b, 8);
  return z.Exit(0x329A);
}

// CALL 32EDh.
uint32_t ArcadeBlock329A(uint32_t machine) { return HighCallBlock<0x32ED, 0x329D>(machine); }

// DJNZ 329Ah; LD A,(5040h); AND 10h; JP NZ,234Bh; LD E,01h.
uint32_t ArcadeBlock329D(uint32_t machine) {
  Z z(machine);
  if (z.Djnz()) return z.Exit(0x329A);
  z.LdAFrom(0x5040);
  z.AndN(0x10);
  if (JpIfTaken(z, z.NZ())) return z.Exit(0x234B);
  z.LdN(z.s.e, 0x01);
  return z.Exit(0x32A9);
}

// A bit's test: LD B,4.
uint32_t ArcadeBlock32A9(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.b, 4);
  return z.Exit(0x32AB);
}

// LD (50C0h),A; CALL 32EDh.
uint32_t ArcadeBlock32AB(uint32_t machine) {
  Z z(machine);
  z.StA(0x50C0);
  return z.Call(0x32ED, 0x32B1);
}

// LD A,(5000h); AND E; JR NZ,32ABh (the bit still 1).
uint32_t ArcadeBlock32B1(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x5000);
  z.And(z.s.e);
  if (z.JrIf(z.NZ())) return z.Exit(0x32AB);
  return z.Exit(0x32B7);
}

// CALL 32EDh.
uint32_t ArcadeBlock32B7(uint32_t machine) { return HighCallBlock<0x32ED, 0x32BA>(machine); }

// LD (50C0h),A; LD A,(5000h); XOR FFh; JR NZ,32B7h (a bit still 0);
// DJNZ 32ABh; LD A,E; RLCA; LD E,A; CP 10h; JP C,32A9h; LD HL,4000h;
// LD B,4.
uint32_t ArcadeBlock32BA(uint32_t machine) {
  Z z(machine);
  z.StA(0x50C0);
  z.LdAFrom(0x5000);
  z.XorN(0xFF);
  if (z.JrIf(z.NZ())) return z.Exit(0x32B7);
  if (z.Djnz()) return z.Exit(0x32AB);
  z.Ld(z.s.a, z.s.e);
  z.Rlca();
  z.Ld(z.s.e, z.s.a);
  z.CpN(0x10);
  if (JpIfTaken(z, z.C())) return z.Exit(0x32A9);
  z.LdHL(0x4000);
  z.LdN(z.s.b, 4);
  return z.Exit(0x32D3);
}

// A page: LD A,40h.
uint32_t ArcadeBlock32D3(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.a, 0x40);
  return z.Exit(0x32D5);
}

// LD (HL),A; INC L; JR NZ,32D5h; INC H; DJNZ 32D3h; CALL 3AF4h.
uint32_t ArcadeBlock32D5(uint32_t machine) {
  Z z(machine);
  switch (FillPass(z)) {
    case Pass::kByte: return z.Exit(0x32D5);
    case Pass::kPage: return z.Exit(0x32D3);
    case Pass::kLast: break;
  }
  return z.Call(0x3AF4, 0x32DF);
}

// LD (50C0h),A; LD A,(5040h); AND 10h; JP Z,32DFh; JP 234Bh.
uint32_t ArcadeBlock32DF(uint32_t machine) {
  Z z(machine);
  z.StA(0x50C0);
  z.LdAFrom(0x5040);
  z.AndN(0x10);
  if (JpIfTaken(z, z.Z())) return z.Exit(0x32DF);
  return z.Jp(0x234B);
}

// The delay: LD (50C0h),A; LD HL,2800h.
uint32_t ArcadeBlock32ED(uint32_t machine) {
  Z z(machine);
  z.StA(0x50C0);
  z.LdHL(0x2800);
  return z.Exit(0x32F3);
}

// DEC HL; LD A,H; OR L; JR NZ,32F3h; RET.
uint32_t ArcadeBlock32F3(uint32_t machine) {
  Z z(machine);
  z.DecHL();
  z.Ld(z.s.a, z.s.h);
  z.Or(z.s.l);
  if (z.JrIf(z.NZ())) return z.Exit(0x32F3);
  return z.Ret();
}

// --- Cell markers and the top of the program ------------------------------------------------

// LD HL,40A2h; LD DE,3A4Fh.
uint32_t ArcadeBlock3AF4(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x40A2);
  z.LdDE(0x3A4F);
  return z.Exit(0x3AFA);
}

// LD (HL),14h; LD A,(DE); AND A; RET Z; INC DE; ADD A,L; LD L,A;
// JP NC,3AFAh; INC H; JR 3AFAh.
uint32_t ArcadeBlock3AFA(uint32_t machine) {
  Z z(machine);
  z.LdToHLN(0x14);
  z.LdAFromDE();
  z.And(z.s.a);
  if (const auto next = z.RetIf(z.Z())) return *next;
  z.IncDE();
  z.Add(z.s.l);
  z.Ld(z.s.l, z.s.a);
  if (JpIfTaken(z, z.NC())) return z.Exit(0x3AFA);
  z.Inc(z.s.h);
  return z.Jr(0x3AFA);
}

// The highest block: 794 one-byte no-operations (3,176 T-states) up to
// 0x3FF9; it continues at 0x3FFA, where no block begins (the machine then
// restarts).
uint32_t ArcadeBlock3CE0(uint32_t machine) {
  Z z(machine);
  z.Count(794 * 4);
  return z.Exit(0x3FFA);
}

}  // namespace game
