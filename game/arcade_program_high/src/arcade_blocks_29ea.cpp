// The arcade program's blocks 0x29EA-0x2A59: the squared distance between
// the pairs at IX and IY, the square of A and the product of H and E, the
// pseudo-random byte of the state at 0x4DC9, and the clearing of tiles
// 0x10, 0x12 and 0x14 from 0x4040-0x43BF. Each block carries out its
// instructions (in the comment beside each) in program order and hands back
// the next program address.
#include "arcade_high_blocks.h"

namespace game {

using Z = ArcadeZ80<>;

namespace {

// One coordinate's magnitude |P - Q| into A (B the smaller byte):
// LD A,(IX+d); LD B,(IY+d); SUB B; JP NC,next; LD A,B; LD B,(IX+d); SUB B.
uint32_t Magnitude(Z& z, int8_t d, uint16_t next) {
  z.LdFromIndex(z.s.a, z.s.ix, d);
  z.LdFromIndex(z.s.b, z.s.iy, d);
  z.Sub(z.s.b);
  if (JpIfTaken(z, z.NC())) return z.Exit(next);
  z.Ld(z.s.a, z.s.b);
  z.LdFromIndex(z.s.b, z.s.ix, d);
  z.Sub(z.s.b);
  return z.Exit(next);
}

}  // namespace

// --- Squared distance ----------------------------------------------------------------

// dx of the first bytes.
uint32_t ArcadeBlock29EA(uint32_t machine) {
  Z z(machine);
  return Magnitude(z, 0, 0x29F9);
}

// CALL 2A12h: dx squared.
uint32_t ArcadeBlock29F9(uint32_t machine) { return HighCallBlock<0x2A12, 0x29FC>(machine); }

// PUSH HL (dx squared); dy of the second bytes.
uint32_t ArcadeBlock29FC(uint32_t machine) {
  Z z(machine);
  z.Push(z.s.HL());
  return Magnitude(z, 1, 0x2A0C);
}

// CALL 2A12h: dy squared.
uint32_t ArcadeBlock2A0C(uint32_t machine) { return HighCallBlock<0x2A12, 0x2A0F>(machine); }

// POP BC; ADD HL,BC; RET.
uint32_t ArcadeBlock2A0F(uint32_t machine) {
  Z z(machine);
  z.s.SetBC(z.Pop());
  z.AddHL(z.s.BC());
  return z.Ret();
}

// --- Square and product ----------------------------------------------------------------

// LD H,A; LD E,A.
uint32_t ArcadeBlock2A12(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.h, z.s.a);
  z.Ld(z.s.e, z.s.a);
  return z.Exit(0x2A14);
}

// H x E: LD L,0; LD D,L; LD C,8.
uint32_t ArcadeBlock2A14(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.l, 0);
  z.Ld(z.s.d, z.s.l);
  z.LdN(z.s.c, 8);
  return z.Exit(0x2A19);
}

// ADD HL,HL; JP NC,2A1Eh; ADD HL,DE.
uint32_t ArcadeBlock2A19(uint32_t machine) {
  Z z(machine);
  z.AddHL(z.s.HL());
  if (JpIfTaken(z, z.NC())) return z.Exit(0x2A1E);
  z.AddHL(z.s.DE());
  return z.Exit(0x2A1E);
}

// DEC C; JP NZ,2A19h; RET.
uint32_t ArcadeBlock2A1E(uint32_t machine) {
  Z z(machine);
  z.Dec(z.s.c);
  if (JpIfTaken(z, z.NZ())) return z.Exit(0x2A19);
  return z.Ret();
}

// --- Pseudo-random byte ----------------------------------------------------------------

// LD HL,(4DC9h); LD D,H; LD E,L; ADD HL,HL; ADD HL,HL; ADD HL,DE; INC HL
// (5s + 1); LD A,H; AND 1Fh; LD H,A; LD A,(HL); LD (4DC9h),HL; RET.
uint32_t ArcadeBlock2A23(uint32_t machine) {
  Z z(machine);
  z.LdHLFrom(0x4DC9);
  z.Ld(z.s.d, z.s.h);
  z.Ld(z.s.e, z.s.l);
  z.AddHL(z.s.HL());
  z.AddHL(z.s.HL());
  z.AddHL(z.s.DE());
  z.IncHL();
  z.Ld(z.s.a, z.s.h);
  z.AndN(0x1F);
  z.Ld(z.s.h, z.s.a);
  z.LdFromHL(z.s.a);
  z.StHL(0x4DC9);
  return z.Ret();
}

// --- Tile clearing -----------------------------------------------------------------------

// LD DE,4040h.
uint32_t ArcadeBlock2A35(uint32_t machine) {
  Z z(machine);
  z.LdDE(0x4040);
  return z.Exit(0x2A38);
}

// AND A; LD HL,43C0h; SBC HL,DE; RET Z; LD A,(DE); CP 10h; JP Z,2A53h;
// CP 12h; JP Z,2A53h; CP 14h; JP Z,2A53h; INC DE; JP 2A38h.
uint32_t ArcadeBlock2A38(uint32_t machine) {
  Z z(machine);
  z.And(z.s.a);
  z.LdHL(0x43C0);
  z.SbcHL(z.s.DE());
  if (auto to = z.RetIf(z.Z())) return *to;
  z.LdAFromDE();
  for (const uint8_t code : {0x10, 0x12, 0x14}) {
    z.CpN(code);
    if (JpIfTaken(z, z.Z())) return z.Exit(0x2A53);
  }
  z.IncDE();
  return z.Jp(0x2A38);
}

// LD A,40h; LD (DE),A; INC DE; JP 2A38h.
uint32_t ArcadeBlock2A53(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.a, 0x40);
  z.LdDEFromA();
  z.IncDE();
  return z.Jp(0x2A38);
}

}  // namespace game
