// The arcade program's blocks 0x291E-0x29E9: a direction for the pair in HL,
// either the first usable one from a pseudo-random start (0x291E) or the one
// whose neighbouring cell lies closest to the target pair in DE (0x2966).
// Both skip the reverse of the given direction (A XOR 2) and every
// direction whose neighbouring cell holds a code of 0xC0 or above, and
// return the direction in A and its vector word (0x32FF + 2d) in HL. Each
// block carries out its instructions (in the comment beside each) in
// program order and hands back the next program address.
#include "arcade_high_blocks.h"

namespace game {

using Z = ArcadeZ80<>;

namespace {

// LD A,(4D3Dh); CP (HL); JP Z,skip; CALL target: the excluded direction
// skipped, the others looked at.
uint32_t UnlessExcluded(Z& z, uint16_t skip, uint16_t target, uint16_t after) {
  z.LdAFrom(0x4D3D);
  z.CpFromHL();
  if (JpIfTaken(z, z.Z())) return z.Exit(skip);
  return z.Call(target, after);
}

// The cell code in A blocks: AND C0h; SUB C0h; JR Z (taken when blocked).
bool Blocked(Z& z) {
  z.AndN(0xC0);
  z.SubN(0xC0);
  return z.JrIf(z.Z());
}

// LD L,(IX+0); LD H,(IX+1): the vector word.
void LoadVector(Z& z) {
  z.LdFromIndex(z.s.l, z.s.ix, 0);
  z.LdFromIndex(z.s.h, z.s.ix, 1);
}

}  // namespace

// --- Direction at random ----------------------------------------------------------------

// LD (4D3Eh),HL; XOR 2; LD (4D3Dh),A; CALL 2A23h.
uint32_t ArcadeBlock291E(uint32_t machine) {
  Z z(machine);
  z.StHL(0x4D3E);
  z.XorN(2);
  z.StA(0x4D3D);
  return z.Call(0x2A23, 0x2929);
}

// LD HL,4D3Bh; AND 3; LD (HL),A (the start direction d0); ADD A,A; LD E,A;
// LD D,0; LD IX,32FFh; ADD IX,DE; LD IY,4D3Eh.
uint32_t ArcadeBlock2929(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4D3B);
  z.AndN(3);
  z.LdToHL(z.s.a);
  z.Add(z.s.a);
  z.Ld(z.s.e, z.s.a);
  z.LdN(z.s.d, 0);
  z.LdIX(0x32FF);
  z.AddIX(z.s.DE());
  z.LdIY(0x4D3E);
  return z.Exit(0x293D);
}

// The direction at 0x4D3B unless excluded: CALL 200Fh (its cell's code).
uint32_t ArcadeBlock293D(uint32_t machine) {
  Z z(machine);
  return UnlessExcluded(z, 0x2957, 0x200F, 0x2947);
}

// Blocked: JR 2957h; else LD L,(IX+0); LD H,(IX+1); LD A,(4D3Bh); RET.
uint32_t ArcadeBlock2947(uint32_t machine) {
  Z z(machine);
  if (Blocked(z)) return z.Exit(0x2957);
  LoadVector(z);
  z.LdAFrom(0x4D3B);
  return z.Ret();
}

// The next direction, and the next vector entry (not wrapped): LD HL,4D3Bh;
// INC IX; INC IX; LD A,(HL); INC A; AND 3; LD (HL),A; JP 293Dh.
uint32_t ArcadeBlock2957(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4D3B);
  z.IncIX();
  z.IncIX();
  z.LdFromHL(z.s.a);
  z.Inc(z.s.a);
  z.AndN(3);
  z.LdToHL(z.s.a);
  return z.Jp(0x293D);
}

// --- Direction by distance ----------------------------------------------------------------

// LD (4D3Eh),HL; LD (4D40h),DE; LD (4D3Bh),A; XOR 2; LD (4D3Dh),A;
// LD HL,FFFFh; LD (4D44h),HL; LD IX,32FFh; LD IY,4D3Eh; LD HL,4DC7h;
// LD (HL),0.
uint32_t ArcadeBlock2966(uint32_t machine) {
  Z z(machine);
  z.StHL(0x4D3E);
  z.StDE(0x4D40);
  z.StA(0x4D3B);
  z.XorN(2);
  z.StA(0x4D3D);
  z.LdHL(0xFFFF);
  z.StHL(0x4D44);
  z.LdIX(0x32FF);
  z.LdIY(0x4D3E);
  z.LdHL(0x4DC7);
  z.LdToHLN(0);
  return z.Exit(0x2988);
}

// Direction 0x4DC7 unless excluded: CALL 2000h (its neighbouring pair).
uint32_t ArcadeBlock2988(uint32_t machine) {
  Z z(machine);
  return UnlessExcluded(z, 0x29C6, 0x2000, 0x2992);
}

// LD (4D42h),HL; CALL 0065h (the pair's cell).
uint32_t ArcadeBlock2992(uint32_t machine) {
  Z z(machine);
  z.StHL(0x4D42);
  return z.Call(0x0065, 0x2998);
}

// LD A,(HL); blocked: JR 29C6h; else PUSH IX; PUSH IY; LD IX,4D40h;
// LD IY,4D42h; CALL 29EAh (the squared distance to the target).
uint32_t ArcadeBlock2998(uint32_t machine) {
  Z z(machine);
  z.LdFromHL(z.s.a);
  if (Blocked(z)) return z.Exit(0x29C6);
  z.PushIndex(z.s.ix);
  z.PushIndex(z.s.iy);
  z.LdIX(0x4D40);
  z.LdIY(0x4D42);
  return z.Call(0x29EA, 0x29AE);
}

// POP IY; POP IX; EX DE,HL; LD HL,(4D44h); AND A; SBC HL,DE (flags only:
// HL keeps the best distance); JP C,29C6h; LD (4D44h),DE; LD A,(4DC7h);
// LD (4D3Bh),A.
uint32_t ArcadeBlock29AE(uint32_t machine) {
  Z z(machine);
  z.s.iy = z.PopIndex();
  z.s.ix = z.PopIndex();
  z.ExDEHL();
  z.LdHLFrom(0x4D44);
  z.And(z.s.a);
  const uint16_t best = z.s.HL();
  z.SbcHL(z.s.DE());
  z.s.SetHL(best);
  if (JpIfTaken(z, z.C())) return z.Exit(0x29C6);
  z.StDE(0x4D44);
  z.LdAFrom(0x4DC7);
  z.StA(0x4D3B);
  return z.Exit(0x29C6);
}

// INC IX; INC IX; LD HL,4DC7h; INC (HL); LD A,4; CP (HL); JP NZ,2988h;
// LD A,(4D3Bh); ADD A,A; LD E,A; LD D,0; LD IX,32FFh; ADD IX,DE;
// LD L,(IX+0); LD H,(IX+1); SRL A; RET.
uint32_t ArcadeBlock29C6(uint32_t machine) {
  Z z(machine);
  z.IncIX();
  z.IncIX();
  z.LdHL(0x4DC7);
  z.IncAtHL();
  z.LdN(z.s.a, 4);
  z.CpFromHL();
  if (JpIfTaken(z, z.NZ())) return z.Exit(0x2988);
  z.LdAFrom(0x4D3B);
  z.Add(z.s.a);
  z.Ld(z.s.e, z.s.a);
  z.LdN(z.s.d, 0);
  z.LdIX(0x32FF);
  z.AddIX(z.s.DE());
  LoadVector(z);
  z.Srl(z.s.a);
  return z.Ret();
}

}  // namespace game
