// The arcade program's blocks 0x2C44-0x2CC0: a byte to two BCD digits (its
// value modulo 100) and the text routine, which draws string B of the table
// at 0x36A5 into video RAM and its colours into colour RAM, or with bit 7
// of B blanks its cells. Each block carries out its instructions (in the
// comment beside each) in program order and hands back the next program
// address.
#include "arcade_high_blocks.h"

namespace game {

using Z = ArcadeZ80<>;

// --- Byte to BCD ----------------------------------------------------------------

// LD B,A; AND 0Fh; ADD A,0; DAA; LD C,A (the low nibble in BCD); LD A,B;
// AND F0h; JR Z,2C5Bh; RRCA four times; LD B,A (the high nibble); XOR A.
uint32_t ArcadeBlock2C44(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.b, z.s.a);
  z.AndN(0x0F);
  z.AddN(0);
  z.Daa();
  z.Ld(z.s.c, z.s.a);
  z.Ld(z.s.a, z.s.b);
  z.AndN(0xF0);
  if (z.JrIf(z.Z())) return z.Exit(0x2C5B);
  for (int k = 0; k < 4; ++k) z.Rrca();
  z.Ld(z.s.b, z.s.a);
  z.Xor(z.s.a);
  return z.Exit(0x2C56);
}

// Sixteen for each unit of the high nibble: ADD A,16h; DAA; DJNZ 2C56h.
uint32_t ArcadeBlock2C56(uint32_t machine) {
  Z z(machine);
  z.AddN(0x16);
  z.Daa();
  if (z.Djnz()) return z.Exit(0x2C56);
  return z.Exit(0x2C5B);
}

// ADD A,C; DAA; RET.
uint32_t ArcadeBlock2C5B(uint32_t machine) {
  Z z(machine);
  z.Add(z.s.c);
  z.Daa();
  return z.Ret();
}

// --- Text routine ------------------------------------------------------------------

// LD HL,36A5h; RST 18h: HL = the record of string B.
uint32_t ArcadeBlock2C5E(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x36A5);
  return z.Rst(0x0018, 0x2C62);
}

// LD E,(HL); INC HL; LD D,(HL) (the position W); LD IX,4400h; ADD IX,DE;
// PUSH IX (the first colour cell); LD DE,FC00h; ADD IX,DE (the first video
// cell); LD DE,FFFFh; BIT 7,(HL); JR NZ,2C7Ch; LD DE,FFE0h.
uint32_t ArcadeBlock2C62(uint32_t machine) {
  Z z(machine);
  z.LdFromHL(z.s.e);
  z.IncHL();
  z.LdFromHL(z.s.d);
  z.LdIX(0x4400);
  z.AddIX(z.s.DE());
  z.PushIndex(z.s.ix);
  z.LdDE(0xFC00);
  z.AddIX(z.s.DE());
  z.LdDE(0xFFFF);
  BitAtHL(z, 7);
  if (z.JrIf(z.NZ())) return z.Exit(0x2C7C);
  z.LdDE(0xFFE0);
  return z.Exit(0x2C7C);
}

// LD A,B; LD BC,0000h; INC HL; ADD A,A; JR C,2CACh (blank out).
uint32_t ArcadeBlock2C7C(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.a, z.s.b);
  z.LdBC(0x0000);
  z.IncHL();
  z.Add(z.s.a);
  if (z.JrIf(z.C())) return z.Exit(0x2CAC);
  return z.Exit(0x2C84);
}

namespace {

// A character's pass: LD A,(HL); CP 2Fh; JR Z,end; LD (IX+0),cell (the
// character, or 40h when blanking); INC HL; ADD IX,DE; INC B; JR self.
template <bool Blank, uint16_t Self, uint16_t End> uint32_t CharacterPass(uint32_t machine) {
  Z z(machine);
  z.LdFromHL(z.s.a);
  z.CpN(0x2F);
  if (z.JrIf(z.Z())) return z.Exit(End);
  z.LdToIndex(z.s.ix, 0, Blank ? 0x40 : z.s.a);
  z.IncHL();
  z.AddIX(z.s.DE());
  z.Inc(z.s.b);
  return z.Jr(Self);
}

}  // namespace

// A character drawn.
uint32_t ArcadeBlock2C84(uint32_t machine) { return CharacterPass<false, 0x2C84, 0x2C92>(machine); }

// INC HL: past the 0x2F.
uint32_t ArcadeBlock2C92(uint32_t machine) {
  Z z(machine);
  z.IncHL();
  return z.Exit(0x2C93);
}

// POP IX (the first colour cell); LD A,(HL); AND A; JP M,2CA4h (one colour
// for every cell).
uint32_t ArcadeBlock2C93(uint32_t machine) {
  Z z(machine);
  z.s.ix = z.PopIndex();
  z.LdFromHL(z.s.a);
  z.And(z.s.a);
  if (JpIfTaken(z, z.s.f & kArcadeFlagS)) return z.Exit(0x2CA4);
  return z.Exit(0x2C9A);
}

// A colour per cell: LD A,(HL); LD (IX+0),A; INC HL; ADD IX,DE;
// DJNZ 2C9Ah; RET.
uint32_t ArcadeBlock2C9A(uint32_t machine) {
  Z z(machine);
  z.LdFromHL(z.s.a);
  z.LdToIndex(z.s.ix, 0, z.s.a);
  z.IncHL();
  z.AddIX(z.s.DE());
  if (z.Djnz()) return z.Exit(0x2C9A);
  return z.Ret();
}

// One colour: LD (IX+0),A; ADD IX,DE; DJNZ 2CA4h; RET.
uint32_t ArcadeBlock2CA4(uint32_t machine) {
  Z z(machine);
  z.LdToIndex(z.s.ix, 0, z.s.a);
  z.AddIX(z.s.DE());
  if (z.Djnz()) return z.Exit(0x2CA4);
  return z.Ret();
}

// A character blanked.
uint32_t ArcadeBlock2CAC(uint32_t machine) { return CharacterPass<true, 0x2CAC, 0x2CBB>(machine); }

// Past the drawn form's colours to the blank form's: INC HL; INC B; CPIR
// (the next 0x2F); JR 2C93h.
uint32_t ArcadeBlock2CBB(uint32_t machine) {
  Z z(machine);
  z.IncHL();
  z.Inc(z.s.b);
  Cpir(z);
  return z.Jr(0x2C93);
}

}  // namespace game
