// The arcade program's blocks 0x0CAA-0x0EE6: the second half of the slot
// steps of routine 0x0C42 (the rest of slot 1, slots 2 and 3), the divider
// 0x0E23, the phase counter 0x0E36, the level bits of 0x0E6C and the
// once-only events of 0x0EAD with their continuation 0x0ED5. Each block
// carries out its instructions (in the comment beside each, or beside the
// shared form in arcade_blocks.h) in program order and hands back the next
// address.
#include "arcade_blocks.h"

namespace game {

using Z = ArcadeZ80<>;

namespace {

// LD A,(HL); AND B; SET bit,A; LD (HL),A; RET: 0x4EAC's bits 5-7 kept and
// the level's bit set.
uint32_t SetLevelBit(Z& z, int bit) {
  z.LdFromHL(z.s.a);
  z.And(z.s.b);
  z.Set(bit, z.s.a);
  z.LdToHL(z.s.a);
  return z.Ret();
}

// CP limit; JR C,next; then the level bit.
template <uint8_t Limit, int Bit, uint16_t Next> uint32_t LevelTest(uint32_t machine) {
  Z z(machine);
  z.CpN(Limit);
  if (z.JrIf(z.C())) return z.Exit(Next);
  return SetLevelBit(z, Bit);
}

}  // namespace

// Slot 1: state 0's step, the store, the other states' step and arrival.
uint32_t ArcadeBlock0CAA(uint32_t machine) { return SlotOwnStep<1, 0x0CBB>(machine); }
uint32_t ArcadeBlock0CBB(uint32_t machine) { return SlotStore<1, 0x0CFB>(machine); }
uint32_t ArcadeBlock0CC1(uint32_t machine) { return StepCall<0x3305, 0x4D02, 0x0CCC>(machine); }
uint32_t ArcadeBlock0CCC(uint32_t machine) { return SlotArrival<1, 0x0CFB>(machine); }

// Slot 2.
uint32_t ArcadeBlock0CFB(uint32_t machine) { return SlotStateTest<2, 0x0D93, 0x0D2C, 0x1F55, 0x0D10>(machine); }
uint32_t ArcadeBlock0D10(uint32_t machine) { return SlotSecondCall<0x1F55, 0x0D15>(machine); }
uint32_t ArcadeBlock0D15(uint32_t machine) { return SlotOwnStep<2, 0x0D26>(machine); }
uint32_t ArcadeBlock0D26(uint32_t machine) { return SlotStore<2, 0x0D93>(machine); }
uint32_t ArcadeBlock0D2C(uint32_t machine) { return SlotState3Test<2, 0x0D59, 0x32FF, 0x0D3F>(machine); }
uint32_t ArcadeBlock0D3F(uint32_t machine) { return SlotState3Arrival<2, 0, 0x0D93>(machine); }
uint32_t ArcadeBlock0D59(uint32_t machine) { return StepCall<0x3305, 0x4D04, 0x0D64>(machine); }
uint32_t ArcadeBlock0D64(uint32_t machine) { return SlotArrival<2, 0x0D93>(machine); }

// Slot 3, which returns where the others pass on.
uint32_t ArcadeBlock0D93(uint32_t machine) { return SlotStateTest<3, 0, 0x0DC0, 0x1F7C, 0x0DA6>(machine); }
uint32_t ArcadeBlock0DA6(uint32_t machine) { return SlotSecondCall<0x1F7C, 0x0DAB>(machine); }
uint32_t ArcadeBlock0DAB(uint32_t machine) { return SlotOwnStep<3, 0x0DBC>(machine); }
uint32_t ArcadeBlock0DBC(uint32_t machine) { return SlotStore<3, 0>(machine); }
uint32_t ArcadeBlock0DC0(uint32_t machine) { return SlotState3Test<3, 0x0DEA, 0x3303, 0x0DD3>(machine); }
uint32_t ArcadeBlock0DD3(uint32_t machine) { return SlotState3Arrival<3, 2, 0>(machine); }
uint32_t ArcadeBlock0DEA(uint32_t machine) { return StepCall<0x3305, 0x4D06, 0x0DF5>(machine); }
uint32_t ArcadeBlock0DF5(uint32_t machine) { return SlotArrival<3, 0>(machine); }

// ProgramRoutine0E23, which other ranges call at 0x0E23: LD HL,4DC4h;
// INC (HL); LD A,(HL); CP 8; RET NZ; LD (HL),0; LD A,(4DC0h); XOR 1;
// LD (4DC0h),A; RET.
uint32_t ArcadeBlock0E23(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4DC4);
  z.IncAtHL();
  z.LdFromHL(z.s.a);
  z.CpN(8);
  if (auto to = z.RetIf(z.NZ())) return *to;
  z.LdToHLN(0);
  z.LdAFrom(0x4DC0);
  z.XorN(1);
  z.StA(0x4DC0);
  return z.Ret();
}

// LD A,(4DA6h); AND A; RET NZ; LD A,(4DC1h); CP 7; RET Z; LD HL,(4DC2h);
// INC HL; LD (4DC2h),HL; ADD A,A; LD E,A; LD D,0; LD IX,4D86h; ADD IX,DE;
// LD E,(IX+0); LD D,(IX+1); AND A; SBC HL,DE; RET NZ; SRL A; INC A;
// LD (4DC1h),A; LD HL,0101h; LD (4DB1h),HL; LD (4DB3h),HL; RET.
uint32_t ArcadeBlock0E36(uint32_t machine) {
  Z z(machine);
  if (auto to = ReturnUnlessZero(z, 0x4DA6)) return *to;
  z.LdAFrom(0x4DC1);
  z.CpN(7);
  if (auto to = z.RetIf(z.Z())) return *to;
  z.LdHLFrom(0x4DC2);
  z.IncHL();
  z.StHL(0x4DC2);
  z.Add(z.s.a);
  z.Ld(z.s.e, z.s.a);
  z.LdN(z.s.d, 0);
  z.LdIX(0x4D86);
  z.AddIX(z.s.DE());
  z.LdFromIndex(z.s.e, z.s.ix, 0);
  z.LdFromIndex(z.s.d, z.s.ix, 1);
  z.And(z.s.a);
  z.SbcHL(z.s.DE());
  if (auto to = z.RetIf(z.NZ())) return *to;
  z.Srl(z.s.a);
  z.Inc(z.s.a);
  z.StA(0x4DC1);
  z.LdHL(0x0101);
  z.StHL(0x4DB1);
  z.StHL(0x4DB3);
  return z.Ret();
}

// LD A,(4DA5h); AND A; JR Z,0E77h; XOR A; LD (4EACh),A; RET.
uint32_t ArcadeBlock0E6C(uint32_t machine) {
  Z z(machine);
  TestByte(z, 0x4DA5);
  if (z.JrIf(z.Z())) return z.Exit(0x0E77);
  z.Xor(z.s.a);
  z.StA(0x4EAC);
  return z.Ret();
}

// LD HL,4EACh; LD B,0E0h; LD A,(4E0Eh); CP 0E4h; JR C,0E89h; then bit 4.
uint32_t ArcadeBlock0E77(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4EAC);
  z.LdN(z.s.b, 0xE0);
  z.LdAFrom(0x4E0E);
  z.CpN(0xE4);
  if (z.JrIf(z.C())) return z.Exit(0x0E89);
  return SetLevelBit(z, 4);
}

uint32_t ArcadeBlock0E89(uint32_t machine) { return LevelTest<0xD4, 3, 0x0E93>(machine); }
uint32_t ArcadeBlock0E93(uint32_t machine) { return LevelTest<0xB4, 2, 0x0E9D>(machine); }
uint32_t ArcadeBlock0E9D(uint32_t machine) { return LevelTest<0x74, 1, 0x0EA7>(machine); }

uint32_t ArcadeBlock0EA7(uint32_t machine) {
  Z z(machine);
  return SetLevelBit(z, 0);
}

// LD A,(4DA5h); AND A; RET NZ; LD A,(4DD4h); AND A; RET NZ; LD A,(4E0Eh);
// CP 46h; JR Z,0ECCh; CP 0AAh; RET NZ; LD A,(4E0Dh); AND A; RET NZ;
// LD HL,4E0Dh; INC (HL); JR 0ED5h.
uint32_t ArcadeBlock0EAD(uint32_t machine) {
  Z z(machine);
  if (auto to = ReturnUnlessZero(z, 0x4DA5)) return *to;
  if (auto to = ReturnUnlessZero(z, 0x4DD4)) return *to;
  z.LdAFrom(0x4E0E);
  z.CpN(0x46);
  if (z.JrIf(z.Z())) return z.Exit(0x0ECC);
  z.CpN(0xAA);
  if (auto to = z.RetIf(z.NZ())) return *to;
  if (auto to = ReturnUnlessZero(z, 0x4E0D)) return *to;
  z.LdHL(0x4E0D);
  z.IncAtHL();
  return z.Jr(0x0ED5);
}

// LD A,(4E0Ch); AND A; RET NZ; LD HL,4E0Ch; INC (HL).
uint32_t ArcadeBlock0ECC(uint32_t machine) {
  Z z(machine);
  if (auto to = ReturnUnlessZero(z, 0x4E0C)) return *to;
  z.LdHL(0x4E0C);
  z.IncAtHL();
  return z.Exit(0x0ED5);
}

// LD HL,8094h; LD (4DD2h),HL; LD HL,0EFDh; LD A,(4E13h); CP 14h;
// JR C,0EE7h; LD A,14h.
uint32_t ArcadeBlock0ED5(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x8094);
  z.StHL(0x4DD2);
  z.LdHL(0x0EFD);
  z.LdAFrom(0x4E13);
  return LimitTo14(z, 0x0EE7);
}

}  // namespace game
