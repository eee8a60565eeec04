// The arcade program's pair and place helpers, 0x2000-0x2068: the pair sum
// (0x2000), the place byte of a pair sum (0x200F), the cell pair (0x2018),
// the place address (0x202D, reached through the jump at 0x0065), the
// second place address (0x2052) and the place probe (0x205A). Each block
// carries out its instructions (in the comment beside each) in program order
// and hands back the next address.
#include "arcade_middle_blocks.h"

namespace game {

using Z = ArcadeZ80<>;

// LD A,(IY+0); ADD A,(IX+0); LD L,A; LD A,(IY+1); ADD A,(IX+1); LD H,A; RET.
uint32_t ArcadeBlock2000(uint32_t machine) {
  Z z(machine);
  z.LdFromIndex(z.s.a, z.s.iy, 0);
  z.AddFromIndex(z.s.ix, 0);
  z.Ld(z.s.l, z.s.a);
  z.LdFromIndex(z.s.a, z.s.iy, 1);
  z.AddFromIndex(z.s.ix, 1);
  z.Ld(z.s.h, z.s.a);
  return z.Ret();
}

// CALL 2000h; CALL 0065h (the place address); LD A,(HL); AND A; RET.
uint32_t ArcadeBlock200F(uint32_t machine) {
  Z z(machine);
  return z.Call(0x2000, 0x2012);
}

uint32_t ArcadeBlock2012(uint32_t machine) {
  Z z(machine);
  return z.Call(0x0065, 0x2015);
}

uint32_t ArcadeBlock2015(uint32_t machine) {
  Z z(machine);
  z.LdFromHL(z.s.a);
  z.And(z.s.a);
  return z.Ret();
}

// LD A,L; SRL A (three times); OR 20h; LD L,A; LD A,H; SRL A (three times);
// ADD A,1Eh; LD H,A; RET.
uint32_t ArcadeBlock2018(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.a, z.s.l);
  for (int k = 0; k < 3; ++k) z.Srl(z.s.a);
  z.OrN(0x20);
  z.Ld(z.s.l, z.s.a);
  z.Ld(z.s.a, z.s.h);
  for (int k = 0; k < 3; ++k) z.Srl(z.s.a);
  z.AddN(0x1E);
  z.Ld(z.s.h, z.s.a);
  return z.Ret();
}

// PUSH AF; PUSH BC; LD A,L; SUB 20h; LD L,A; LD A,H; SUB 20h; LD H,A;
// LD B,0; SLA H (three times); SLA H; RL B; SLA H; RL B; LD C,H; LD H,0;
// ADD HL,BC; LD BC,4040h; ADD HL,BC; POP BC; POP AF; RET.
uint32_t ArcadeBlock202D(uint32_t machine) {
  Z z(machine);
  z.Push(z.s.AF());
  z.Push(z.s.BC());
  z.Ld(z.s.a, z.s.l);
  z.SubN(0x20);
  z.Ld(z.s.l, z.s.a);
  z.Ld(z.s.a, z.s.h);
  z.SubN(0x20);
  z.Ld(z.s.h, z.s.a);
  z.LdN(z.s.b, 0);
  for (int k = 0; k < 3; ++k) z.Sla(z.s.h);
  for (int k = 0; k < 2; ++k) {
    z.Sla(z.s.h);
    z.Rl(z.s.b);
  }
  z.Ld(z.s.c, z.s.h);
  z.LdN(z.s.h, 0);
  z.AddHL(z.s.BC());
  z.LdBC(0x4040);
  z.AddHL(z.s.BC());
  z.s.SetBC(z.Pop());
  z.PopAF();
  return z.Ret();
}

// CALL 0065h; LD DE,0400h; ADD HL,DE; RET.
uint32_t ArcadeBlock2052(uint32_t machine) {
  Z z(machine);
  return z.Call(0x0065, 0x2055);
}

uint32_t ArcadeBlock2055(uint32_t machine) {
  Z z(machine);
  z.LdDE(0x0400);
  z.AddHL(z.s.DE());
  return z.Ret();
}

// CALL 2052h; LD A,(HL); CP 1Bh; JR NZ,2066h; LD A,1; LD (BC),A; RET.
uint32_t ArcadeBlock205A(uint32_t machine) {
  Z z(machine);
  return z.Call(0x2052, 0x205D);
}

uint32_t ArcadeBlock205D(uint32_t machine) {
  Z z(machine);
  z.LdFromHL(z.s.a);
  z.CpN(0x1B);
  if (z.JrIf(z.NZ())) return z.Exit(0x2066);
  z.LdN(z.s.a, 1);
  z.LdBCFromA();
  return z.Ret();
}

// XOR A; LD (BC),A; RET.
uint32_t ArcadeBlock2066(uint32_t machine) {
  Z z(machine);
  z.Xor(z.s.a);
  z.LdBCFromA();
  return z.Ret();
}

}  // namespace game
