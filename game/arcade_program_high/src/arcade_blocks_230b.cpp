// The arcade program's blocks 0x230B-0x2418: the cold start (latches off,
// screen filled, interrupt mode 2 with vector byte 0xFA, the first HALT),
// the run-time set-up (stack, latches, RAM, screen and queue cleared), the
// main loop over the command queue and the screen-clearing routines. Each
// block carries out its instructions (in the comment beside each) in
// program order and hands back the next program address.
#include "arcade_high_blocks.h"

namespace game {

using Z = ArcadeZ80<>;

namespace {

// One RST 08h, returning to `after`.
uint32_t Fill(Z& z, uint16_t after) { return z.Rst(0x0008, after); }
template <uint16_t After> uint32_t FillBlock(uint32_t machine) {
  Z z(machine);
  return Fill(z, After);
}

// The fills' loop tail: DEC C; JR NZ,group; RET.
template <uint16_t Group> uint32_t NextGroupBlock(uint32_t machine) {
  Z z(machine);
  z.Dec(z.s.c);
  if (z.JrIf(z.NZ())) return z.Exit(Group);
  return z.Ret();
}

// A fill's start: LD HL,from; LD BC,bc; LD A,value.
template <uint16_t From, uint16_t Bc, uint8_t Value, uint16_t Next> uint32_t FillStartBlock(uint32_t machine) {
  Z z(machine);
  z.LdHL(From);
  z.LdBC(Bc);
  z.LdN(z.s.a, Value);
  return z.Exit(Next);
}

}  // namespace

// --- Cold start ------------------------------------------------------------------

// LD B,8; LD HL,5000h; XOR A.
uint32_t ArcadeBlock230B(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.b, 8);
  z.LdHL(0x5000);
  z.Xor(z.s.a);
  return z.Exit(0x2311);
}

// The latches 0x5000-0x5007 off: LD (HL),A; INC L; DJNZ 2311h; LD HL,4000h;
// LD B,4.
uint32_t ArcadeBlock2311(uint32_t machine) {
  Z z(machine);
  z.LdToHL(z.s.a);
  z.Inc(z.s.l);
  if (z.Djnz()) return z.Exit(0x2311);
  z.LdHL(0x4000);
  z.LdN(z.s.b, 4);
  return z.Exit(0x231A);
}

// A video RAM page: LD (50C0h),A; LD (5007h),A; LD A,40h.
uint32_t ArcadeBlock231A(uint32_t machine) {
  Z z(machine);
  z.StA(0x50C0);
  z.StA(0x5007);
  z.LdN(z.s.a, 0x40);
  return z.Exit(0x2322);
}

// LD (HL),A; INC L; JR NZ,2322h; INC H; DJNZ 231Ah; LD B,4.
uint32_t ArcadeBlock2322(uint32_t machine) { return FillPagesThenB4<0x2322, 0x231A, 0x232B>(machine); }

// A colour RAM page: LD (50C0h),A; XOR A; LD (5007h),A; LD A,0Fh.
uint32_t ArcadeBlock232B(uint32_t machine) {
  Z z(machine);
  z.StA(0x50C0);
  z.Xor(z.s.a);
  z.StA(0x5007);
  z.LdN(z.s.a, 0x0F);
  return z.Exit(0x2334);
}

// LD (HL),A; INC L; JR NZ,2334h; INC H; DJNZ 232Bh; then the interrupt
// set-up: LD A,FAh; OUT (0),A; IM 2; XOR A; LD (5007h),A; INC A;
// LD (5000h),A; EI.
uint32_t ArcadeBlock2334(uint32_t machine) {
  Z z(machine);
  switch (FillPass(z)) {
    case Pass::kByte: return z.Exit(0x2334);
    case Pass::kPage: return z.Exit(0x232B);
    case Pass::kLast: break;
  }
  z.LdN(z.s.a, 0xFA);
  Out12(z);
  z.Im(2);
  z.Xor(z.s.a);
  z.StA(0x5007);
  z.Inc(z.s.a);
  z.StA(0x5000);
  z.Ei();
  return z.Exit(0x234A);
}

// HALT: the first interrupt returns to 0x234B.
uint32_t ArcadeBlock234A(uint32_t machine) {
  Z z(machine);
  z.Halt();
  return z.Exit(0x234B);
}

// --- Run-time set-up ---------------------------------------------------------------

// LD (50C0h),A; XOR A; LD SP,4FC0h; LD HL,5000h; LD BC,0808h; RST 08h: the
// latches off (0x5000 = 0 withdraws a pending request).
uint32_t ArcadeBlock234B(uint32_t machine) {
  Z z(machine);
  z.StA(0x50C0);
  z.Xor(z.s.a);
  z.Count(10), z.s.sp = 0x4FC0;  // LD SP,nn
  z.LdHL(0x5000);
  z.LdBC(0x0808);
  return Fill(z, 0x2359);
}

// LD HL,4C00h; LD B,BEh; RST 08h: 0x4C00-0x4CBD.
uint32_t ArcadeBlock2359(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4C00);
  z.LdN(z.s.b, 0xBE);
  return Fill(z, 0x235F);
}

// RST 08h three times with B = 0: 0x4CBE-0x4FBD.
uint32_t ArcadeBlock235F(uint32_t machine) { return FillBlock<0x2360>(machine); }
uint32_t ArcadeBlock2360(uint32_t machine) { return FillBlock<0x2361>(machine); }
uint32_t ArcadeBlock2361(uint32_t machine) { return FillBlock<0x2362>(machine); }

// LD HL,5040h; LD B,40h; RST 08h: 0x5040-0x507F.
uint32_t ArcadeBlock2362(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x5040);
  z.LdN(z.s.b, 0x40);
  return Fill(z, 0x2368);
}

// LD (50C0h),A; CALL 240Dh.
uint32_t ArcadeBlock2368(uint32_t machine) {
  Z z(machine);
  z.StA(0x50C0);
  return z.Call(0x240D, 0x236E);
}

// LD (50C0h),A; LD B,0; CALL 23EDh.
uint32_t ArcadeBlock236E(uint32_t machine) {
  Z z(machine);
  z.StA(0x50C0);
  z.LdN(z.s.b, 0);
  return z.Call(0x23ED, 0x2376);
}

// LD (50C0h),A.
uint32_t ArcadeBlock2376(uint32_t machine) {
  Z z(machine);
  z.StA(0x50C0);
  return z.Exit(0x2379);
}

// The queue emptied: LD HL,4CC0h; LD (4C80h),HL; LD (4C82h),HL; LD A,FFh;
// LD B,40h; RST 08h.
uint32_t ArcadeBlock2379(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4CC0);
  z.StHL(0x4C80);
  z.StHL(0x4C82);
  z.LdN(z.s.a, 0xFF);
  z.LdN(z.s.b, 0x40);
  return Fill(z, 0x2387);
}

// LD A,1; LD (5000h),A; EI.
uint32_t ArcadeBlock2387(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.a, 1);
  z.StA(0x5000);
  z.Ei();
  return z.Exit(0x238D);
}

// --- Main loop -----------------------------------------------------------------------

// LD HL,(4C82h); LD A,(HL); AND A; JP M,238Dh (a free entry: poll again);
// LD (HL),FFh; INC L; LD B,(HL); LD (HL),FFh; INC L; JR NZ,23A0h; LD L,C0h.
uint32_t ArcadeBlock238D(uint32_t machine) {
  Z z(machine);
  z.LdHLFrom(0x4C82);
  z.LdFromHL(z.s.a);
  z.And(z.s.a);
  if (JpIfTaken(z, z.s.f & kArcadeFlagS)) return z.Exit(0x238D);
  z.LdToHLN(0xFF);
  z.Inc(z.s.l);
  z.LdFromHL(z.s.b);
  z.LdToHLN(0xFF);
  z.Inc(z.s.l);
  if (z.JrIf(z.NZ())) return z.Exit(0x23A0);
  z.LdN(z.s.l, 0xC0);
  return z.Exit(0x23A0);
}

// LD (4C82h),HL; LD HL,238Dh; PUSH HL; RST 20h: command A of the table at
// 0x23A8, returning to the loop.
uint32_t ArcadeBlock23A0(uint32_t machine) {
  Z z(machine);
  z.StHL(0x4C82);
  z.LdHL(0x238D);
  z.Push(z.s.HL());
  return z.Rst(0x0020, 0x23A8);
}

// --- Screen clearing --------------------------------------------------------------------

// LD A,B; RST 20h: word B of the table at 0x23EF.
uint32_t ArcadeBlock23ED(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.a, z.s.b);
  return z.Rst(0x0020, 0x23EF);
}

// Video RAM to tile 0x40: LD HL,4000h; LD BC,0004h; LD A,40h.
// RST 08h; then DEC C; JR NZ,23FBh; RET.
uint32_t ArcadeBlock23F3(uint32_t machine) { return FillStartBlock<0x4000, 0x0004, 0x40, 0x23FB>(machine); }
uint32_t ArcadeBlock23FB(uint32_t machine) { return FillBlock<0x23FC>(machine); }
uint32_t ArcadeBlock23FC(uint32_t machine) { return NextGroupBlock<0x23FB>(machine); }

// 0x4040-0x43BF to tile 0x40: LD HL,4040h; LD BC,8004h; LD A,40h.
// RST 08h; then DEC C; JR NZ,2408h; RET.
uint32_t ArcadeBlock2400(uint32_t machine) { return FillStartBlock<0x4040, 0x8004, 0x40, 0x2408>(machine); }
uint32_t ArcadeBlock2408(uint32_t machine) { return FillBlock<0x2409>(machine); }
uint32_t ArcadeBlock2409(uint32_t machine) { return NextGroupBlock<0x2408>(machine); }

// Colour RAM to 0: XOR A.
uint32_t ArcadeBlock240D(uint32_t machine) {
  Z z(machine);
  z.Xor(z.s.a);
  return z.Exit(0x240E);
}

// LD HL,4400h; LD BC,0004h.
uint32_t ArcadeBlock240E(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4400);
  z.LdBC(0x0004);
  return z.Exit(0x2414);
}

// RST 08h; then DEC C; JR NZ,2414h; RET.
uint32_t ArcadeBlock2414(uint32_t machine) { return FillBlock<0x2415>(machine); }
uint32_t ArcadeBlock2415(uint32_t machine) { return NextGroupBlock<0x2414>(machine); }

}  // namespace game
