// The arcade program's blocks 0x2730-0x291D: the target choice of the five
// sets. Each routine loads its set's pair into HL and direction into A,
// then either sets a target in DE and calls the choice by distance (0x2966)
// or calls the choice at random (0x291E), and its tail writes the vector
// word (HL) and the direction (A) that come back into the set. Each block
// carries out its instructions (in the comment beside each) in program
// order and hands back the next program address.
#include "arcade_high_blocks.h"

namespace game {

using Z = ArcadeZ80<>;

namespace {

// A set's variables: its pair, its direction byte and its vector word.
struct TargetSet {
  uint16_t pair, direction, vector;
};
constexpr TargetSet kSet1{0x4D0A, 0x4D2C, 0x4D1E};
constexpr TargetSet kSet2{0x4D0C, 0x4D2D, 0x4D20};
constexpr TargetSet kSet3{0x4D0E, 0x4D2E, 0x4D22};
constexpr TargetSet kSet4{0x4D10, 0x4D2F, 0x4D24};
constexpr TargetSet kSet5{0x4D12, 0x4D3C, 0x4D26};

constexpr uint16_t kByDistance = 0x2966;
constexpr uint16_t kAtRandom = 0x291E;

// LD HL,(pair); LD A,(direction).
void LoadSet(Z& z, const TargetSet& set) {
  z.LdHLFrom(set.pair);
  z.LdAFrom(set.direction);
}

// LD HL,(pair); LD A,(direction); LD DE,target; CALL 2966h.
uint32_t FixedTarget(Z& z, const TargetSet& set, uint16_t target, uint16_t after) {
  LoadSet(z, set);
  z.LdDE(target);
  return z.Call(kByDistance, after);
}

// LD HL,(pair); LD DE,(from); LD A,(direction); CALL 2966h.
uint32_t TargetAt(Z& z, const TargetSet& set, uint16_t from, uint16_t after) {
  z.LdHLFrom(set.pair);
  z.LdDEFrom(from);
  z.LdAFrom(set.direction);
  return z.Call(kByDistance, after);
}

// LD A,(4DC1h); BIT 0,A; JP NZ,skip: true when taken.
bool FirstBitSet(Z& z) {
  z.LdAFrom(0x4DC1);
  z.Bit(0, z.s.a);
  return JpIfTaken(z, z.NZ());
}

// LD A,(4E04h); CP 3; JR NZ,skip: true when taken.
bool NotState3(Z& z) {
  z.LdAFrom(0x4E04);
  z.CpN(3);
  return z.JrIf(z.NZ());
}

// The fixed target of sets 2 to 4 unless bit 0 of 0x4DC1 is set or 0x4E04
// is not 3 (both go to `skip`).
uint32_t FixedUnless(Z& z, const TargetSet& set, uint16_t target, uint16_t skip, uint16_t after) {
  if (FirstBitSet(z) || NotState3(z)) return z.Exit(skip);
  return FixedTarget(z, set, target, after);
}

// The low byte 2 x L - C and the high byte 2 x H - B, each in 8 bits, into
// DE: LD A,L; ADD A,A; SUB C; LD L,A; LD A,H; ADD A,A; SUB B; LD H,A;
// EX DE,HL.
void TwiceLessBC(Z& z) {
  z.Ld(z.s.a, z.s.l);
  z.Add(z.s.a);
  z.Sub(z.s.c);
  z.Ld(z.s.l, z.s.a);
  z.Ld(z.s.a, z.s.h);
  z.Add(z.s.a);
  z.Sub(z.s.b);
  z.Ld(z.s.h, z.s.a);
  z.ExDEHL();
}

// LD A,(flag); AND A; JP Z,second; LD DE,2E2Ch; LD HL,(pair);
// LD A,(direction); CALL 2966h.
uint32_t FlaggedTarget(Z& z, uint16_t flag, const TargetSet& set, uint16_t second, uint16_t after) {
  z.LdAFrom(flag);
  z.And(z.s.a);
  if (JpIfTaken(z, z.Z())) return z.Exit(second);
  z.LdDE(0x2E2C);
  LoadSet(z, set);
  return z.Call(kByDistance, after);
}

// LD HL,(pair); LD A,(direction); CALL 291Eh.
uint32_t RandomTarget(Z& z, const TargetSet& set, uint16_t after) {
  LoadSet(z, set);
  return z.Call(kAtRandom, after);
}

// LD (vector),HL; LD (direction),A; RET.
uint32_t WriteBack(Z& z, const TargetSet& set) {
  z.StHL(set.vector);
  z.StA(set.direction);
  return z.Ret();
}

// Blocks of one form, for the set numbered `Set` (1-5).
constexpr TargetSet kSets[] = {kSet1, kSet2, kSet3, kSet4, kSet5};
template <int Set, uint16_t Flag, uint16_t Second, uint16_t After> uint32_t Flagged(uint32_t machine) {
  Z z(machine);
  return FlaggedTarget(z, Flag, kSets[Set - 1], Second, After);
}
template <int Set, uint16_t After> uint32_t Random(uint32_t machine) {
  Z z(machine);
  return RandomTarget(z, kSets[Set - 1], After);
}
template <int Set> uint32_t Tail(uint32_t machine) {
  Z z(machine);
  return WriteBack(z, kSets[Set - 1]);
}

}  // namespace

// --- Set 1: 0x221D while 0x4DC1 bit 0, 0x4DB6 and 0x4E04 allow it -------------------------

// LD A,(4DC1h); BIT 0,A; JP NZ,2758h; LD A,(4DB6h); AND A; JR NZ,2758h;
// LD A,(4E04h); CP 3; JR NZ,2758h; LD HL,(4D0Ah); LD A,(4D2Ch);
// LD DE,221Dh; CALL 2966h.
uint32_t ArcadeBlock2730(uint32_t machine) {
  Z z(machine);
  if (FirstBitSet(z)) return z.Exit(0x2758);
  z.LdAFrom(0x4DB6);
  z.And(z.s.a);
  if (z.JrIf(z.NZ()) || NotState3(z)) return z.Exit(0x2758);
  return FixedTarget(z, kSet1, 0x221D, 0x2751);
}

// The pair at 0x4D39: LD HL,(4D0Ah); LD DE,(4D39h); LD A,(4D2Ch); CALL 2966h.
uint32_t ArcadeBlock2758(uint32_t machine) {
  Z z(machine);
  return TargetAt(z, kSet1, 0x4D39, 0x2765);
}

// --- Set 2: 0x391D, else 4 x (0x4D1C) + (0x4D39) -------------------------------------------

uint32_t ArcadeBlock276C(uint32_t machine) {
  Z z(machine);
  return FixedUnless(z, kSet2, 0x391D, 0x278E, 0x2787);
}

// LD HL,(4D1Ch); ADD HL,HL; ADD HL,HL; LD DE,(4D39h); ADD HL,DE; EX DE,HL;
// LD HL,(4D0Ch); LD A,(4D2Dh); CALL 2966h.
uint32_t ArcadeBlock278E(uint32_t machine) {
  Z z(machine);
  z.LdHLFrom(0x4D1C);
  z.AddHL(z.s.HL());
  z.AddHL(z.s.HL());
  z.LdDEFrom(0x4D39);
  z.AddHL(z.s.DE());
  z.ExDEHL();
  LoadSet(z, kSet2);
  return z.Call(kByDistance, 0x27A2);
}

// --- Set 3: 0x2040, else 2P - set 1's pair byte by byte (P = 2 x (0x4D1C) + (0x4D39)) ---------

uint32_t ArcadeBlock27A9(uint32_t machine) {
  Z z(machine);
  return FixedUnless(z, kSet3, 0x2040, 0x27CB, 0x27C4);
}

// LD BC,(4D0Ah); LD HL,(4D1Ch); ADD HL,HL; LD DE,(4D39h); ADD HL,DE; then
// 2P - BC byte by byte into DE; LD HL,(4D0Eh); LD A,(4D2Eh); CALL 2966h.
uint32_t ArcadeBlock27CB(uint32_t machine) {
  Z z(machine);
  z.LdBCFrom(0x4D0A);
  z.LdHLFrom(0x4D1C);
  z.AddHL(z.s.HL());
  z.LdDEFrom(0x4D39);
  z.AddHL(z.s.DE());
  TwiceLessBC(z);
  LoadSet(z, kSet3);
  return z.Call(kByDistance, 0x27EA);
}

uint32_t ArcadeBlock27EA(uint32_t machine) { return Tail<3>(machine); }

// --- Set 4: 0x3B40, or while it is near the pair at 0x4D39, else that pair -------------------

// The tests of sets 2 and 3, both failures to 2813h; else on to 2800h.
uint32_t ArcadeBlock27F1(uint32_t machine) {
  Z z(machine);
  if (FirstBitSet(z) || NotState3(z)) return z.Exit(0x2813);
  return z.Exit(0x2800);
}

uint32_t ArcadeBlock2800(uint32_t machine) {
  Z z(machine);
  return FixedTarget(z, kSet4, 0x3B40, 0x280C);
}

uint32_t ArcadeBlock280C(uint32_t machine) { return Tail<4>(machine); }

// LD IX,4D39h; LD IY,4D10h; CALL 29EAh (the squared distance).
uint32_t ArcadeBlock2813(uint32_t machine) {
  Z z(machine);
  z.LdIX(0x4D39);
  z.LdIY(0x4D10);
  return z.Call(0x29EA, 0x281E);
}

// LD DE,0040h; AND A; SBC HL,DE; JP C,2800h (HL keeps the distance on
// that exit: 0x2800 loads HL first); LD HL,(4D10h); LD DE,(4D39h);
// LD A,(4D2Fh); CALL 2966h.
uint32_t ArcadeBlock281E(uint32_t machine) {
  Z z(machine);
  z.LdDE(0x0040);
  z.And(z.s.a);
  const uint16_t distance = z.s.HL();
  z.SbcHL(z.s.DE());
  if (JpIfTaken(z, z.C())) {
    z.s.SetHL(distance);
    return z.Exit(0x2800);
  }
  return TargetAt(z, kSet4, 0x4D39, 0x2834);
}

// --- Sets 1 to 4 on their flags: 0x2E2C, or at random --------------------------------------

uint32_t ArcadeBlock283B(uint32_t machine) { return Flagged<1, 0x4DAC, 0x2855, 0x284E>(machine); }
uint32_t ArcadeBlock284E(uint32_t machine) { return Tail<1>(machine); }
uint32_t ArcadeBlock2855(uint32_t machine) { return Random<1, 0x285E>(machine); }
uint32_t ArcadeBlock2865(uint32_t machine) { return Flagged<2, 0x4DAD, 0x287F, 0x2878>(machine); }
uint32_t ArcadeBlock287F(uint32_t machine) { return Random<2, 0x2888>(machine); }
uint32_t ArcadeBlock2888(uint32_t machine) { return Tail<2>(machine); }
uint32_t ArcadeBlock288F(uint32_t machine) { return Flagged<3, 0x4DAE, 0x28A9, 0x28A2>(machine); }
uint32_t ArcadeBlock28A9(uint32_t machine) { return Random<3, 0x28B2>(machine); }
uint32_t ArcadeBlock28B9(uint32_t machine) { return Flagged<4, 0x4DAF, 0x28D3, 0x28CC>(machine); }
uint32_t ArcadeBlock28D3(uint32_t machine) { return Random<4, 0x28DC>(machine); }

// --- Set 5: set 2's pair, or 2 x (0x4D39) - set 2's pair byte by byte -----------------------

// LD A,(4DA7h); AND A; JP Z,28FEh; LD HL,(4D12h); LD DE,(4D0Ch);
// LD A,(4D3Ch); CALL 2966h.
uint32_t ArcadeBlock28E3(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4DA7);
  z.And(z.s.a);
  if (JpIfTaken(z, z.Z())) return z.Exit(0x28FE);
  return TargetAt(z, kSet5, kSet2.pair, 0x28F7);
}

uint32_t ArcadeBlock28F7(uint32_t machine) { return Tail<5>(machine); }

// LD HL,(4D39h); LD BC,(4D0Ch); then 2 x HL - BC byte by byte into DE;
// LD HL,(4D12h); LD A,(4D3Ch); CALL 2966h.
uint32_t ArcadeBlock28FE(uint32_t machine) {
  Z z(machine);
  z.LdHLFrom(0x4D39);
  z.LdBCFrom(kSet2.pair);
  TwiceLessBC(z);
  LoadSet(z, kSet5);
  return z.Call(kByDistance, 0x2917);
}

}  // namespace game
