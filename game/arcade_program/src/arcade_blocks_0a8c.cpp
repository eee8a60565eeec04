// The arcade program's blocks 0x0A8C-0x0CA9: the tail at 0x0A8C of the
// routine that calls 0x24C9, the two single jumps, the record exchange
// 0x0AA6, the slot-byte keeper 0x0AC3, the stage-byte keeper 0x0BD6, the
// switch 0x0C0D and the first half of the slot steps at 0x0C42 (slot 0 and
// the head of slot 1). Each block carries out its instructions (in the
// comment beside each) in program order and hands back the next address.
#include "arcade_blocks.h"

namespace game {

using Z = ArcadeZ80<>;

namespace {

// Slot k of routine 0x0AC3 (IX = 4C00h, DE = 0100h): its flag 0x4DA7 + k,
// its byte IX + 3 + 2k, its value 1 + 2k and the group's four entries.
template <int K> struct SlotByteGroup {
  static constexpr uint16_t kBase = uint16_t(0x0AFE + 0x35 * K);
  static constexpr uint16_t kFlag = uint16_t(0x4DA7 + K);
  static constexpr int8_t kByte = int8_t(3 + 2 * K);
  static constexpr uint8_t kValue = uint8_t(1 + 2 * K);
  static constexpr uint16_t kToggle = kBase + 0x1C, kZero = kBase + 0x23, kSame = kBase + 0x31, kNext = kBase + 0x35;

  // LD A,(flag); AND A; JR Z,zero; LD HL,(4DCBh); AND A; SBC HL,DE;
  // JR NC,next; LD A,(IX+d); CP 11h; JR Z,toggle; LD (IX+d),11h; JP next.
  static uint32_t Head(uint32_t machine) {
    Z z(machine);
    TestByte(z, kFlag);
    if (z.JrIf(z.Z())) return z.Exit(kZero);
    z.LdHLFrom(0x4DCB);
    z.And(z.s.a);
    z.SbcHL(z.s.DE());
    if (z.JrIf(z.NC())) return z.Exit(kNext);
    z.LdFromIndex(z.s.a, z.s.ix, kByte);
    z.CpN(0x11);
    if (z.JrIf(z.Z())) return z.Exit(kToggle);
    z.LdToIndex(z.s.ix, kByte, 0x11);
    return z.Jp(kNext);
  }
  // LD (IX+d),12h; JP next.
  static uint32_t Toggle(uint32_t machine) {
    Z z(machine);
    z.LdToIndex(z.s.ix, kByte, 0x12);
    return z.Jp(kNext);
  }
  // LD A,(IX+d); CP value; JR Z,same; LD (IX+d),value; JP next.
  static uint32_t Zero(uint32_t machine) {
    Z z(machine);
    z.LdFromIndex(z.s.a, z.s.ix, kByte);
    z.CpN(kValue);
    if (z.JrIf(z.Z())) return z.Exit(kSame);
    z.LdToIndex(z.s.ix, kByte, kValue);
    return z.Jp(kNext);
  }
  // LD (IX+d),value.
  static uint32_t Same(uint32_t machine) {
    Z z(machine);
    z.LdToIndex(z.s.ix, kByte, kValue);
    return z.Exit(kNext);
  }
};

// LD A,(flag); AND A; JP Z,next; LD (IX+d),B: B into the slot's byte when
// its stage byte is set.
uint32_t StageByte(Z& z, uint16_t flag, int8_t d, uint16_t next) {
  TestByte(z, flag);
  if (z.JpIf(z.Z())) return z.Exit(next);
  z.LdToIndex(z.s.ix, d, z.s.b);
  return z.Exit(next);
}

// LD A,10h; LD HL,first; CP (HL); JR NZ,next; LD A,0: 0x10, or 0 when the
// set's first byte holds 0x10.
uint32_t SwitchValue(Z& z, uint16_t first, uint16_t next) {
  z.LdN(z.s.a, 0x10);
  z.LdHL(first);
  z.CpFromHL();
  if (z.JrIf(z.NZ())) return z.Exit(next);
  z.LdN(z.s.a, 0);
  return z.Exit(next);
}

}  // namespace

// LD HL,4E04h; INC (HL); LD HL,4E13h; INC (HL); LD HL,(4E0Ah); LD A,(HL);
// CP 14h; RET Z; INC HL; LD (4E0Ah),HL; RET.
uint32_t ArcadeBlock0A8C(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4E04);
  z.IncAtHL();
  z.LdHL(0x4E13);
  z.IncAtHL();
  z.LdHLFrom(0x4E0A);
  z.LdFromHL(z.s.a);
  z.CpN(0x14);
  if (auto to = z.RetIf(z.Z())) return *to;
  z.IncHL();
  z.StHL(0x4E0A);
  return z.Ret();
}

// JP 0988h.
uint32_t ArcadeBlock0AA0(uint32_t machine) {
  Z z(machine);
  return z.Jp(0x0988);
}

// JP 09D2h.
uint32_t ArcadeBlock0AA3(uint32_t machine) {
  Z z(machine);
  return z.Jp(0x09D2);
}

// LD B,2Eh; LD IX,4E0Ah; LD IY,4E38h.
uint32_t ArcadeBlock0AA6(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.b, 0x2E);
  z.LdIX(0x4E0A);
  z.LdIY(0x4E38);
  return z.Exit(0x0AB0);
}

// LD D,(IX+0); LD E,(IY+0); LD (IY+0),D; LD (IX+0),E; INC IX; INC IY;
// DJNZ 0AB0h; RET.
uint32_t ArcadeBlock0AB0(uint32_t machine) {
  Z z(machine);
  z.LdFromIndex(z.s.d, z.s.ix, 0);
  z.LdFromIndex(z.s.e, z.s.iy, 0);
  z.LdToIndex(z.s.iy, 0, z.s.d);
  z.LdToIndex(z.s.ix, 0, z.s.e);
  z.IncIX();
  z.IncIY();
  if (z.Djnz()) return z.Exit(0x0AB0);
  return z.Ret();
}

// LD A,(4DA4h); AND A; RET NZ; LD IX,4C00h; LD IY,4DC8h; LD DE,0100h;
// OR (IY+0); JP NZ,0BD2h; LD (IY+0),0Eh; LD A,(4DA6h); AND A; JR Z,0AFEh;
// LD HL,(4DCBh); AND A; SBC HL,DE; JR NC,0AFEh; LD HL,4EACh; SET 7,(HL);
// LD A,9; CP (IX+0Bh); JR NZ,0AFBh; RES 7,(HL); LD A,9.
uint32_t ArcadeBlock0AC3(uint32_t machine) {
  Z z(machine);
  if (auto to = ReturnUnlessZero(z, 0x4DA4)) return *to;
  z.LdIX(0x4C00);
  z.LdIY(0x4DC8);
  z.LdDE(0x0100);
  z.OrFromIndex(z.s.iy, 0);  // A is 0 here: Z when the countdown is 0
  if (z.JpIf(z.NZ())) return z.Exit(0x0BD2);
  z.LdToIndex(z.s.iy, 0, 0x0E);
  TestByte(z, 0x4DA6);
  if (z.JrIf(z.Z())) return z.Exit(0x0AFE);
  z.LdHLFrom(0x4DCB);
  z.And(z.s.a);
  z.SbcHL(z.s.DE());
  if (z.JrIf(z.NC())) return z.Exit(0x0AFE);
  z.LdHL(0x4EAC);
  z.SetAtHL(7);
  z.LdN(z.s.a, 9);
  z.CpFromIndex(z.s.ix, 0x0B);
  if (z.JrIf(z.NZ())) return z.Exit(0x0AFB);
  z.ResAtHL(7);
  z.LdN(z.s.a, 9);
  return z.Exit(0x0AFB);
}

// LD (4C0Bh),A.
uint32_t ArcadeBlock0AFB(uint32_t machine) {
  Z z(machine);
  z.StA(0x4C0B);
  return z.Exit(0x0AFE);
}

uint32_t ArcadeBlock0AFE(uint32_t machine) { return SlotByteGroup<0>::Head(machine); }
uint32_t ArcadeBlock0B1A(uint32_t machine) { return SlotByteGroup<0>::Toggle(machine); }
uint32_t ArcadeBlock0B21(uint32_t machine) { return SlotByteGroup<0>::Zero(machine); }
uint32_t ArcadeBlock0B2F(uint32_t machine) { return SlotByteGroup<0>::Same(machine); }
uint32_t ArcadeBlock0B33(uint32_t machine) { return SlotByteGroup<1>::Head(machine); }
uint32_t ArcadeBlock0B4F(uint32_t machine) { return SlotByteGroup<1>::Toggle(machine); }
uint32_t ArcadeBlock0B56(uint32_t machine) { return SlotByteGroup<1>::Zero(machine); }
uint32_t ArcadeBlock0B64(uint32_t machine) { return SlotByteGroup<1>::Same(machine); }
uint32_t ArcadeBlock0B68(uint32_t machine) { return SlotByteGroup<2>::Head(machine); }
uint32_t ArcadeBlock0B84(uint32_t machine) { return SlotByteGroup<2>::Toggle(machine); }
uint32_t ArcadeBlock0B8B(uint32_t machine) { return SlotByteGroup<2>::Zero(machine); }
uint32_t ArcadeBlock0B99(uint32_t machine) { return SlotByteGroup<2>::Same(machine); }
uint32_t ArcadeBlock0B9D(uint32_t machine) { return SlotByteGroup<3>::Head(machine); }
uint32_t ArcadeBlock0BB9(uint32_t machine) { return SlotByteGroup<3>::Toggle(machine); }
uint32_t ArcadeBlock0BC0(uint32_t machine) { return SlotByteGroup<3>::Zero(machine); }
uint32_t ArcadeBlock0BCE(uint32_t machine) { return SlotByteGroup<3>::Same(machine); }

// DEC (IY+0); RET.
uint32_t ArcadeBlock0BD2(uint32_t machine) {
  Z z(machine);
  z.DecAtIndex(z.s.iy, 0);
  return z.Ret();
}

// LD B,19h; LD A,(4E02h); CP 22h; JP NZ,0BE2h; LD B,0.
uint32_t ArcadeBlock0BD6(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.b, 0x19);
  z.LdAFrom(0x4E02);
  z.CpN(0x22);
  if (z.JpIf(z.NZ())) return z.Exit(0x0BE2);
  z.LdN(z.s.b, 0);
  return z.Exit(0x0BE2);
}

// LD IX,4C00h; then slot 0's stage byte.
uint32_t ArcadeBlock0BE2(uint32_t machine) {
  Z z(machine);
  z.LdIX(0x4C00);
  return StageByte(z, 0x4DAC, 3, 0x0BF0);
}

uint32_t ArcadeBlock0BF0(uint32_t machine) {
  Z z(machine);
  return StageByte(z, 0x4DAD, 5, 0x0BFA);
}

uint32_t ArcadeBlock0BFA(uint32_t machine) {
  Z z(machine);
  return StageByte(z, 0x4DAE, 7, 0x0C04);
}

// LD A,(4DAFh); AND A; RET Z; LD (IX+9),B; RET.
uint32_t ArcadeBlock0C04(uint32_t machine) {
  Z z(machine);
  TestByte(z, 0x4DAF);
  if (auto to = z.RetIf(z.Z())) return *to;
  z.LdToIndex(z.s.ix, 9, z.s.b);
  return z.Ret();
}

// LD HL,4DCFh; INC (HL); LD A,(HL); CP 0Ah; RET NZ; LD (HL),0;
// LD A,(4E04h); CP 3; JR NZ,0C33h; then the value for 4464h.
uint32_t ArcadeBlock0C0D(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4DCF);
  z.IncAtHL();
  z.LdFromHL(z.s.a);
  z.CpN(0x0A);
  if (auto to = z.RetIf(z.NZ())) return *to;
  z.LdToHLN(0);
  z.LdAFrom(0x4E04);
  z.CpN(3);
  if (z.JrIf(z.NZ())) return z.Exit(0x0C33);
  return SwitchValue(z, 0x4464, 0x0C28);
}

// LD (HL),A; LD (4478h),A; LD (4784h),A; LD (4798h),A; RET.
uint32_t ArcadeBlock0C28(uint32_t machine) {
  Z z(machine);
  z.LdToHL(z.s.a);
  z.StA(0x4478);
  z.StA(0x4784);
  z.StA(0x4798);
  return z.Ret();
}

uint32_t ArcadeBlock0C33(uint32_t machine) {
  Z z(machine);
  return SwitchValue(z, 0x4732, 0x0C3D);
}

// LD (HL),A; LD (4678h),A; RET.
uint32_t ArcadeBlock0C3D(uint32_t machine) {
  Z z(machine);
  z.LdToHL(z.s.a);
  z.StA(0x4678);
  return z.Ret();
}

// LD A,(4DA4h); AND A; RET NZ.
uint32_t ArcadeBlock0C42(uint32_t machine) {
  Z z(machine);
  if (auto to = ReturnUnlessZero(z, 0x4DA4)) return *to;
  return z.Exit(0x0C47);
}

// LD A,(4D94h); RLCA; LD (4D94h),A; RET NC; LD A,(4DA0h); AND A;
// JP NZ,0C90h; LD IX,3305h; LD IY,4D00h; CALL 2000h.
uint32_t ArcadeBlock0C47(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4D94);
  z.Rlca();
  z.StA(0x4D94);
  if (auto to = z.RetIf(z.NC())) return *to;
  TestByte(z, 0x4DA0);
  if (z.JpIf(z.NZ())) return z.Exit(0x0C90);
  z.LdIX(0x3305);
  z.LdIY(0x4D00);
  return z.Call(0x2000, 0x0C61);
}

uint32_t ArcadeBlock0C61(uint32_t machine) { return SlotArrival<0, 0x0C90>(machine); }
uint32_t ArcadeBlock0C90(uint32_t machine) { return SlotStateTest<1, 0x0CFB, 0x0CC1, 0x1F2E, 0x0CA5>(machine); }
uint32_t ArcadeBlock0CA5(uint32_t machine) { return SlotSecondCall<0x1F2E, 0x0CAA>(machine); }

}  // namespace game
