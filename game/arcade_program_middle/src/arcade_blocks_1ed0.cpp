// The arcade program's look-ahead check (0x1ED0-0x1EFD) and the four
// objects' step flip routines (0x1EFE-0x1F99, one copy for each object k,
// 0x27 bytes apart). Each block carries out its instructions (in the
// comment beside each) in program order and hands back the next address.
#include "arcade_middle_blocks.h"

namespace game {

using Z = ArcadeZ80<>;

namespace {

// Object k's copy of the flip routine: its flip byte 0x4DB1 + k, its step
// codes (current 0x4D28 + k, requested 0x4D2C + k) and step pairs (current
// 0x4D14 + 2k, requested 0x4D1E + 2k).
template <int K> struct StepFlip {
  static constexpr uint16_t kEntry = uint16_t(0x1EFE + 0x27 * K), kNewStep = kEntry + 9, kStore = kEntry + 22;
  static constexpr uint16_t kFlip = uint16_t(0x4DB1 + K), kCode = uint16_t(0x4D28 + K),
                            kRequested = uint16_t(0x4D2C + K), kPair = uint16_t(0x4D14 + 2 * K),
                            kRequestedPair = uint16_t(0x4D1E + 2 * K);

  // LD A,(flip); AND A; RET Z; XOR A; LD (flip),A.
  static uint32_t Test(uint32_t machine) {
    Z z(machine);
    TestByteOf(z, kFlip);
    if (auto to = z.RetIf(z.Z())) return *to;
    z.Xor(z.s.a);
    z.StA(kFlip);
    return z.Exit(kNewStep);
  }
  // LD HL,32FFh; LD A,(code); XOR 2; LD (requested),A; LD B,A; RST 18h.
  static uint32_t NewStep(uint32_t machine) {
    Z z(machine);
    z.LdHL(0x32FF);
    z.LdAFrom(kCode);
    z.XorN(2);
    z.StA(kRequested);
    z.Ld(z.s.b, z.s.a);
    return z.Rst(0x0018, kStore);
  }
  // LD (requested pair),HL; LD A,(4E02h); CP 22h; RET NZ; LD (pair),HL;
  // LD A,B; LD (code),A; RET.
  static uint32_t Store(uint32_t machine) {
    Z z(machine);
    z.StHL(kRequestedPair);
    z.LdAFrom(0x4E02);
    z.CpN(0x22);
    if (auto to = z.RetIf(z.NZ())) return *to;
    z.StHL(kPair);
    z.Ld(z.s.a, z.s.b);
    z.StA(kCode);
    return z.Ret();
  }
};

}  // namespace

// A = n: ADD A,A; LD C,A; LD B,0; LD HL,4D09h; ADD HL,BC; LD A,(HL);
// CP 1Dh; JP NZ,1EE3h; LD (HL),3Dh; JP 1EFCh.
uint32_t ArcadeBlock1ED0(uint32_t machine) {
  Z z(machine);
  z.Add(z.s.a);
  z.Ld(z.s.c, z.s.a);
  z.LdN(z.s.b, 0);
  z.LdHL(0x4D09);
  z.AddHL(z.s.BC());
  z.LdFromHL(z.s.a);
  z.CpN(0x1D);
  if (z.JpIf(z.NZ())) return z.Exit(0x1EE3);
  z.LdToHLN(0x3D);
  return z.Jp(0x1EFC);
}

// CP 3Eh; JP NZ,1EEDh; LD (HL),1Eh; JP 1EFCh.
uint32_t ArcadeBlock1EE3(uint32_t machine) {
  Z z(machine);
  z.CpN(0x3E);
  if (z.JpIf(z.NZ())) return z.Exit(0x1EED);
  z.LdToHLN(0x1E);
  return z.Jp(0x1EFC);
}

// LD B,21h; SUB B; JP C,1EFCh; LD A,(HL); LD B,3Bh; SUB B; JP NC,1EFCh;
// AND A; RET.
uint32_t ArcadeBlock1EED(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.b, 0x21);
  z.Sub(z.s.b);
  if (z.JpIf(z.C())) return z.Exit(0x1EFC);
  z.LdFromHL(z.s.a);
  z.LdN(z.s.b, 0x3B);
  z.Sub(z.s.b);
  if (z.JpIf(z.NC())) return z.Exit(0x1EFC);
  z.And(z.s.a);
  return z.Ret();
}

// SCF; RET.
uint32_t ArcadeBlock1EFC(uint32_t machine) {
  Z z(machine);
  z.Scf();
  return z.Ret();
}

uint32_t ArcadeBlock1EFE(uint32_t machine) { return StepFlip<0>::Test(machine); }
uint32_t ArcadeBlock1F07(uint32_t machine) { return StepFlip<0>::NewStep(machine); }
uint32_t ArcadeBlock1F14(uint32_t machine) { return StepFlip<0>::Store(machine); }
uint32_t ArcadeBlock1F25(uint32_t machine) { return StepFlip<1>::Test(machine); }
uint32_t ArcadeBlock1F2E(uint32_t machine) { return StepFlip<1>::NewStep(machine); }
uint32_t ArcadeBlock1F3B(uint32_t machine) { return StepFlip<1>::Store(machine); }
uint32_t ArcadeBlock1F4C(uint32_t machine) { return StepFlip<2>::Test(machine); }
uint32_t ArcadeBlock1F55(uint32_t machine) { return StepFlip<2>::NewStep(machine); }
uint32_t ArcadeBlock1F62(uint32_t machine) { return StepFlip<2>::Store(machine); }
uint32_t ArcadeBlock1F73(uint32_t machine) { return StepFlip<3>::Test(machine); }
uint32_t ArcadeBlock1F7C(uint32_t machine) { return StepFlip<3>::NewStep(machine); }
uint32_t ArcadeBlock1F89(uint32_t machine) { return StepFlip<3>::Store(machine); }

}  // namespace game
