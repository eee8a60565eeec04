// The arcade program's blocks 0x0000-0x0152: the reset entry, the restart
// routines RST 08h-38h, the jump vector at 0x0065 and the first part of the
// interrupt handler. Each block carries out its instructions (in the comment
// beside each) in program order and hands back the next program address.
#include "arcade_blocks.h"

namespace game {

using Z = ArcadeZ80<>;

// Reset: DI; LD A,3Fh; LD I,A; JP 230Bh.
uint32_t ArcadeBlock0000(uint32_t machine) {
  Z z(machine);
  z.Di();
  z.LdN(z.s.a, 0x3F);
  z.LdIA();
  return z.Jp(0x230B);
}

// RST 08h, A stored into B bytes from HL: LD (HL),A; INC HL; DJNZ 0008h.
uint32_t ArcadeBlock0008(uint32_t machine) {
  Z z(machine);
  z.LdToHL(z.s.a);
  z.IncHL();
  if (z.Djnz()) return z.Exit(0x0008);
  return z.Exit(0x000C);
}

// The end of the fill: RET (10 T-states). It returns, as its callers rely on:
// HL past the bytes stored, B = 0, and A, C, DE and F unchanged. The record
// set-up at 0x070E stays a routine of its own and is not run from here.
uint32_t ArcadeBlock000C(uint32_t machine) {
  Z z(machine);
  return z.Ret();
}

// RST 10h, A = the byte at HL + A: ADD A,L; LD L,A; LD A,0; ADC A,H; LD H,A;
// LD A,(HL); RET.
uint32_t ArcadeBlock0010(uint32_t machine) {
  Z z(machine);
  z.Add(z.s.l);
  z.Ld(z.s.l, z.s.a);
  z.LdN(z.s.a, 0);
  z.Adc(z.s.h);
  z.Ld(z.s.h, z.s.a);
  z.LdFromHL(z.s.a);
  return z.Ret();
}

// WordTableRestart, RST 18h, the word entry B of the table at HL: LD A,B;
// ADD A,A; RST 10h.
uint32_t ArcadeBlock0018(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.a, z.s.b);
  z.Add(z.s.a);
  return z.Rst(0x0010, 0x001B);
}

// HL = the word (A its low byte, HL + 1 its high), DE = the high byte's
// address: LD E,A; INC HL; LD D,(HL); EX DE,HL; RET.
uint32_t ArcadeBlock001B(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.e, z.s.a);
  z.IncHL();
  z.LdFromHL(z.s.d);
  z.ExDEHL();
  return z.Ret();
}

// RST 20h, a jump through the word table after the RST: POP HL; ADD A,A;
// RST 10h.
uint32_t ArcadeBlock0020(uint32_t machine) {
  Z z(machine);
  z.s.SetHL(z.Pop());
  z.Add(z.s.a);
  return z.Rst(0x0010, 0x0023);
}

// LD E,A; INC HL; LD D,(HL); EX DE,HL; JP (HL).
uint32_t ArcadeBlock0023(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.e, z.s.a);
  z.IncHL();
  z.LdFromHL(z.s.d);
  z.ExDEHL();
  return z.JpHL();
}

// RST 28h, the two bytes after it queued: POP HL; LD B,(HL); INC HL;
// LD C,(HL); INC HL; PUSH HL; JR 0042h.
uint32_t ArcadeBlock0028(uint32_t machine) {
  Z z(machine);
  z.s.SetHL(z.Pop());
  z.LdFromHL(z.s.b);
  z.IncHL();
  z.LdFromHL(z.s.c);
  z.IncHL();
  z.Push(z.s.HL());
  return z.Jr(0x0042);
}

// RST 30h, the three bytes after it into the first free slot:
// LD DE,4C90h; LD B,10h; JP 0051h.
uint32_t ArcadeBlock0030(uint32_t machine) {
  Z z(machine);
  z.LdDE(0x4C90);
  z.LdN(z.s.b, 0x10);
  return z.Jp(0x0051);
}

// RST 38h: XOR A; LD (5000h),A; LD (5007h),A; JP 0038h.
uint32_t ArcadeBlock0038(uint32_t machine) {
  Z z(machine);
  z.Xor(z.s.a);
  z.StA(0x5000);
  z.StA(0x5007);
  return z.Jp(0x0038);
}

// B, C appended to the queue: LD HL,(4C80h); LD (HL),B; INC L; LD (HL),C;
// INC L; JR NZ,004Dh; LD L,C0h.
uint32_t ArcadeBlock0042(uint32_t machine) {
  Z z(machine);
  z.LdHLFrom(0x4C80);
  z.LdToHL(z.s.b);
  z.Inc(z.s.l);
  z.LdToHL(z.s.c);
  z.Inc(z.s.l);
  if (z.JrIf(z.NZ())) return z.Exit(0x004D);
  z.LdN(z.s.l, 0xC0);
  return z.Exit(0x004D);
}

// LD (4C80h),HL; RET.
uint32_t ArcadeBlock004D(uint32_t machine) {
  Z z(machine);
  z.StHL(0x4C80);
  return z.Ret();
}

// The slot scan: LD A,(DE); AND A; JR Z,005Bh; INC E; INC E; INC E;
// DJNZ 0051h; RET.
uint32_t ArcadeBlock0051(uint32_t machine) {
  Z z(machine);
  z.LdAFromDE();
  z.And(z.s.a);
  if (z.JrIf(z.Z())) return z.Exit(0x005B);
  z.Inc(z.s.e);
  z.Inc(z.s.e);
  z.Inc(z.s.e);
  if (z.Djnz()) return z.Exit(0x0051);
  return z.Ret();
}

// POP HL; LD B,3.
uint32_t ArcadeBlock005B(uint32_t machine) {
  Z z(machine);
  z.s.SetHL(z.Pop());
  z.LdN(z.s.b, 3);
  return z.Exit(0x005E);
}

// LD A,(HL); LD (DE),A; INC HL; INC E; DJNZ 005Eh; JP (HL).
uint32_t ArcadeBlock005E(uint32_t machine) {
  Z z(machine);
  z.LdFromHL(z.s.a);
  z.LdDEFromA();
  z.IncHL();
  z.Inc(z.s.e);
  if (z.Djnz()) return z.Exit(0x005E);
  return z.JpHL();
}

// JP 202Dh.
uint32_t ArcadeBlock0065(uint32_t machine) {
  Z z(machine);
  return z.Jp(0x202D);
}

namespace {

// One voice's byte for its register: LD A,(flag); AND A; LD A,(on);
// JR NZ,next; LD A,(off).
uint32_t ChooseVoiceByte(Z& z, uint16_t flag, uint16_t on, uint16_t off, uint16_t next) {
  z.LdAFrom(flag);
  z.And(z.s.a);
  z.LdAFrom(on);
  if (z.JrIf(z.NZ())) return z.Exit(next);
  z.LdAFrom(off);
  return z.Exit(next);
}

}  // namespace

// The interrupt handler: PUSH AF; LD (50C0h),A; XOR A; LD (5000h),A; DI;
// PUSH BC; PUSH DE; PUSH HL; PUSH IX; PUSH IY; LD HL,4E8Ch; LD DE,5050h;
// LD BC,0010h; LDIR; then voice 1's byte.
uint32_t ArcadeBlock008D(uint32_t machine) {
  Z z(machine);
  z.Push(z.s.AF());
  z.StA(0x50C0);
  z.Xor(z.s.a);
  z.StA(0x5000);
  z.Di();
  z.Push(z.s.BC());
  z.Push(z.s.DE());
  z.Push(z.s.HL());
  z.PushIndex(z.s.ix);
  z.PushIndex(z.s.iy);
  z.LdHL(0x4E8C);
  z.LdDE(0x5050);
  z.LdBC(0x0010);
  z.Ldir();
  return ChooseVoiceByte(z, 0x4ECC, 0x4ECF, 0x4E9F, 0x00B4);
}

// LD (5045h),A; then voice 2's byte.
uint32_t ArcadeBlock00B4(uint32_t machine) {
  Z z(machine);
  z.StA(0x5045);
  return ChooseVoiceByte(z, 0x4EDC, 0x4EDF, 0x4EAF, 0x00C3);
}

// LD (504Ah),A; then voice 3's byte.
uint32_t ArcadeBlock00C3(uint32_t machine) {
  Z z(machine);
  z.StA(0x504A);
  return ChooseVoiceByte(z, 0x4EEC, 0x4EEF, 0x4EBF, 0x00D2);
}

// LD (504Fh),A; LD HL,4C02h; LD DE,4C22h; LD BC,001Ch; LDIR; LD IX,4C20h;
// six times LD A,(IX+d); RLCA; RLCA; LD (IX+d),A (d = 2, 4 ... 12);
// LD A,(4DD1h); CP 1; JR NZ,0153h; LD A,(4DA4h); ADD A,A; LD E,A; LD D,0;
// LD IX,4C20h; ADD IX,DE; LD HL,(4C24h); LD DE,(4C34h); the words at IX and
// IX + 10h into 4C24h and 4C34h (byte by byte through A), then L, H, E, D to
// IX + 0, 1, 10h, 11h.
uint32_t ArcadeBlock00D2(uint32_t machine) {
  Z z(machine);
  z.StA(0x504F);
  z.LdHL(0x4C02);
  z.LdDE(0x4C22);
  z.LdBC(0x001C);
  z.Ldir();
  z.LdIX(0x4C20);
  for (int8_t d = 2; d <= 12; d += 2) {
    z.LdFromIndex(z.s.a, z.s.ix, d);
    z.Rlca();
    z.Rlca();
    z.LdToIndex(z.s.ix, d, z.s.a);
  }
  z.LdAFrom(0x4DD1);
  z.CpN(1);
  if (z.JrIf(z.NZ())) return z.Exit(0x0153);
  z.LdAFrom(0x4DA4);
  z.Add(z.s.a);
  z.Ld(z.s.e, z.s.a);
  z.LdN(z.s.d, 0);
  z.LdIX(0x4C20);
  z.AddIX(z.s.DE());
  z.LdHLFrom(0x4C24);
  z.LdDEFrom(0x4C34);
  for (const auto& [d, to] : {std::pair<int8_t, uint16_t>{0x00, 0x4C24}, {0x01, 0x4C25}, {0x10, 0x4C34}, {0x11, 0x4C35}}) {
    z.LdFromIndex(z.s.a, z.s.ix, d);
    z.StA(to);
  }
  z.LdToIndex(z.s.ix, 0x00, z.s.l);
  z.LdToIndex(z.s.ix, 0x01, z.s.h);
  z.LdToIndex(z.s.ix, 0x10, z.s.e);
  z.LdToIndex(z.s.ix, 0x11, z.s.d);
  return z.Exit(0x0153);
}

}  // namespace game
