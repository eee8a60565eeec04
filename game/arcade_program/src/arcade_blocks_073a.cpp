// The arcade program's blocks 0x073A-0x0A8B: the record set-up after the
// restart 08h fill (0x073A, 0x0750) with its copies 0x0814 and 0x083A, the
// clearing routine 0x0879 and its loop on latch 3 (0x0894), the state steps
// on 0x4E04, the chain of eleven calls at 0x08EB, the dispatcher 0x0A2C and
// the clearing routines 0x0A6F and 0x0A7C. Each block carries out its
// instructions (in the comment beside each) in program order and hands back
// the next address. Also the blocks of ours at the continuations 0x095C and
// 0x0A27, where the program image holds five bytes of code.
#include "arcade_blocks.h"

namespace game {

using Z = ArcadeZ80<>;

namespace {

// LD A,value; LD (state),A; RET.
template <uint8_t Value, uint16_t State> uint32_t StoreState(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.a, Value);
  z.StA(State);
  return z.Ret();
}

// One word of a record byte's table into `to`: LD A,(IX+d); ADD A,A;
// LD E,A; LD D,0; LD IY,table; ADD IY,DE; LD L,(IY+0); LD H,(IY+1);
// LD (to),HL.
void TableWord(Z& z, int8_t d, uint16_t table, uint16_t to) {
  z.LdFromIndex(z.s.a, z.s.ix, d);
  z.Add(z.s.a);
  z.Ld(z.s.e, z.s.a);
  z.LdN(z.s.d, 0);
  z.LdIY(table);
  z.AddIY(z.s.DE());
  z.LdFromIndex(z.s.l, z.s.iy, 0);
  z.LdFromIndex(z.s.h, z.s.iy, 1);
  z.StHL(to);
}

}  // namespace

// Record r at IX: LD A,(IX+1); LD (4DB0h),A; LD A,(IX+2); LD B,A; ADD A,A;
// ADD A,B; LD E,A; LD D,0; LD HL,0843h; ADD HL,DE; CALL 083Ah.
uint32_t ArcadeBlock073A(uint32_t machine) {
  Z z(machine);
  z.LdFromIndex(z.s.a, z.s.ix, 1);
  z.StA(0x4DB0);
  z.LdFromIndex(z.s.a, z.s.ix, 2);
  z.Ld(z.s.b, z.s.a);
  z.Add(z.s.a);
  z.Add(z.s.b);
  z.Ld(z.s.e, z.s.a);
  z.LdN(z.s.d, 0);
  z.LdHL(0x0843);
  z.AddHL(z.s.DE());
  return z.Call(0x083A, 0x0750);
}

// Record bytes 3, 4 and 5: the words of 084Fh, 0861h and 0873h into 4DBBh,
// 4DBDh and 4D95h; CALL 2BEAh.
uint32_t ArcadeBlock0750(uint32_t machine) {
  Z z(machine);
  TableWord(z, 3, 0x084F, 0x4DBB);
  TableWord(z, 4, 0x0861, 0x4DBD);
  TableWord(z, 5, 0x0873, 0x4D95);
  return z.Call(0x2BEA, 0x0795);
}

// 78 bytes from HL into 4D46h: bytes 0-27, bytes 16-27 three more times,
// then bytes 28-41. LD DE,4D46h; LD BC,001Ch; LDIR; three times
// (LD BC,000Ch; AND A; SBC HL,BC; LDIR); LD BC,000Eh; LDIR; RET.
uint32_t ArcadeBlock0814(uint32_t machine) {
  Z z(machine);
  z.LdDE(0x4D46);
  z.LdBC(0x001C);
  z.Ldir();
  for (int k = 0; k < 3; ++k) {
    z.LdBC(0x000C);
    z.And(z.s.a);
    z.SbcHL(z.s.BC());
    z.Ldir();
  }
  z.LdBC(0x000E);
  z.Ldir();
  return z.Ret();
}

// LD DE,4DB8h; LD BC,0003h; LDIR; RET.
uint32_t ArcadeBlock083A(uint32_t machine) {
  Z z(machine);
  z.LdDE(0x4DB8);
  z.LdBC(0x0003);
  z.Ldir();
  return z.Ret();
}

// LD HL,4E09h; LD B,0Bh; XOR A; RST 08h.
uint32_t ArcadeBlock0879(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4E09);
  z.LdN(z.s.b, 0x0B);
  z.Xor(z.s.a);
  return z.Rst(0x0008, 0x0880);
}

uint32_t ArcadeBlock0880(uint32_t machine) { return CallBlock<0x24C9, 0x0883>(machine); }

// LD HL,(4E73h); LD (4E0Ah),HL; LD HL,4E0Ah; LD DE,4E38h; LD BC,002Eh; LDIR.
uint32_t ArcadeBlock0883(uint32_t machine) {
  Z z(machine);
  z.LdHLFrom(0x4E73);
  z.StHL(0x4E0A);
  z.LdHL(0x4E0A);
  z.LdDE(0x4E38);
  z.LdBC(0x002E);
  z.Ldir();
  return z.Exit(0x0894);
}

// LD A,(4E00h); DEC A; JR NZ,08A5h; LD A,9; LD (4E04h),A; RET.
uint32_t ArcadeBlock0894(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E00);
  z.Dec(z.s.a);
  if (z.JrIf(z.NZ())) return z.Exit(0x08A5);
  z.LdN(z.s.a, 9);
  z.StA(0x4E04);
  return z.Ret();
}

uint32_t ArcadeBlock08A5(uint32_t machine) { return CommandBlock<0x08A5>(machine); }
uint32_t ArcadeBlock08A8(uint32_t machine) { return CommandBlock<0x08A8>(machine); }
uint32_t ArcadeBlock08AB(uint32_t machine) { return CommandBlock<0x08AB>(machine); }
uint32_t ArcadeBlock08AE(uint32_t machine) { return CommandBlock<0x08AE>(machine); }
uint32_t ArcadeBlock08B1(uint32_t machine) { return CommandBlock<0x08B1>(machine); }
uint32_t ArcadeBlock08B4(uint32_t machine) { return CommandBlock<0x08B4>(machine); }
uint32_t ArcadeBlock08B7(uint32_t machine) { return EntryBlock<0x08B7>(machine); }
uint32_t ArcadeBlock08BB(uint32_t machine) { return EntryBlock<0x08BB>(machine); }

// LD A,(4E72h); LD B,A; LD A,(4E09h); AND B; LD (5003h),A; JP 0894h.
uint32_t ArcadeBlock08BF(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E72);
  z.Ld(z.s.b, z.s.a);
  z.LdAFrom(0x4E09);
  z.And(z.s.b);
  z.StA(0x5003);
  return z.Jp(0x0894);
}

// LD A,(5000h); BIT 4,A; JP NZ,08DEh; LD HL,4E04h; LD (HL),0Eh; RST 28h.
uint32_t ArcadeBlock08CD(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x5000);
  z.Bit(4, z.s.a);
  if (z.JpIf(z.NZ())) return z.Exit(0x08DE);
  z.LdHL(0x4E04);
  z.LdToHLN(0x0E);
  return z.Rst(0x0028, 0x08DB);
}

// LD A,(4E0Eh); CP 0F4h; JR NZ,08EBh; LD HL,4E04h; LD (HL),0Ch; RET.
uint32_t ArcadeBlock08DE(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E0E);
  z.CpN(0xF4);
  if (z.JrIf(z.NZ())) return z.Exit(0x08EB);
  z.LdHL(0x4E04);
  z.LdToHLN(0x0C);
  return z.Ret();
}

// The chain of eleven calls, one block each.
uint32_t ArcadeBlock08EB(uint32_t machine) { return CallBlock<0x1017, 0x08EE>(machine); }
uint32_t ArcadeBlock08EE(uint32_t machine) { return CallBlock<0x1017, 0x08F1>(machine); }
uint32_t ArcadeBlock08F1(uint32_t machine) { return CallBlock<0x13DD, 0x08F4>(machine); }
uint32_t ArcadeBlock08F4(uint32_t machine) { return CallBlock<0x0C42, 0x08F7>(machine); }
uint32_t ArcadeBlock08F7(uint32_t machine) { return CallBlock<0x0E23, 0x08FA>(machine); }
uint32_t ArcadeBlock08FA(uint32_t machine) { return CallBlock<0x0E36, 0x08FD>(machine); }
uint32_t ArcadeBlock08FD(uint32_t machine) { return CallBlock<0x0AC3, 0x0900>(machine); }
uint32_t ArcadeBlock0900(uint32_t machine) { return CallBlock<0x0BD6, 0x0903>(machine); }
uint32_t ArcadeBlock0903(uint32_t machine) { return CallBlock<0x0C0D, 0x0906>(machine); }
uint32_t ArcadeBlock0906(uint32_t machine) { return CallBlock<0x0E6C, 0x0909>(machine); }
uint32_t ArcadeBlock0909(uint32_t machine) { return CallBlock<0x0EAD, 0x090C>(machine); }

// LD A,1; LD (4E12h),A; CALL 2487h.
uint32_t ArcadeBlock090D(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.a, 1);
  z.StA(0x4E12);
  return z.Call(0x2487, 0x0915);
}

// LD HL,4E04h; INC (HL); LD A,(4E14h); AND A; JR NZ,093Eh; LD A,(4E70h);
// AND A; JR Z,093Eh; LD A,(4E42h); AND A; JR Z,093Eh; LD A,(4E09h);
// ADD A,3; LD C,A; LD B,1Ch; CALL 0042h.
uint32_t ArcadeBlock0915(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4E04);
  z.IncAtHL();
  TestByte(z, 0x4E14);
  if (z.JrIf(z.NZ())) return z.Exit(0x093E);
  TestByte(z, 0x4E70);
  if (z.JrIf(z.Z())) return z.Exit(0x093E);
  TestByte(z, 0x4E42);
  if (z.JrIf(z.Z())) return z.Exit(0x093E);
  z.LdAFrom(0x4E09);
  z.AddN(3);
  z.Ld(z.s.c, z.s.a);
  z.LdN(z.s.b, 0x1C);
  return z.Call(0x0042, 0x0936);
}

uint32_t ArcadeBlock0936(uint32_t machine) { return CommandBlock<0x0936>(machine); }
uint32_t ArcadeBlock0939(uint32_t machine) { return EntryBlock<0x0939>(machine); }

// INC (HL); RET.
uint32_t ArcadeBlock093E(uint32_t machine) {
  Z z(machine);
  z.IncAtHL();
  return z.Ret();
}

// LD A,(4E70h); AND A; JR Z,094Ch; LD A,(4E42h); AND A; JR NZ,0961h.
uint32_t ArcadeBlock0940(uint32_t machine) {
  Z z(machine);
  TestByte(z, 0x4E70);
  if (z.JrIf(z.Z())) return z.Exit(0x094C);
  TestByte(z, 0x4E42);
  if (z.JrIf(z.NZ())) return z.Exit(0x0961);
  return z.Exit(0x094C);
}

// LD A,(4E14h); AND A; JR NZ,096Ch; CALL 2BA1h.
uint32_t ArcadeBlock094C(uint32_t machine) {
  Z z(machine);
  TestByte(z, 0x4E14);
  if (z.JrIf(z.NZ())) return z.Exit(0x096C);
  return z.Call(0x2BA1, 0x0955);
}

uint32_t ArcadeBlock0955(uint32_t machine) { return CommandBlock<0x0955>(machine); }
uint32_t ArcadeBlock0958(uint32_t machine) { return EntryBlock<0x0958>(machine); }
uint32_t ArcadeBlock0961(uint32_t machine) { return CallBlock<0x0AA6, 0x0964>(machine); }

// LD A,(4E09h); XOR 1; LD (4E09h),A.
uint32_t ArcadeBlock0964(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E09);
  z.XorN(1);
  z.StA(0x4E09);
  return z.Exit(0x096C);
}

uint32_t ArcadeBlock096C(uint32_t machine) { return StoreState<9, 0x4E04>(machine); }

// XOR A; LD (4E02h),A; LD (4E04h),A; LD (4E70h),A; LD (4E09h),A;
// LD (5003h),A; LD A,1; LD (4E00h),A; RET.
uint32_t ArcadeBlock0972(uint32_t machine) {
  Z z(machine);
  z.Xor(z.s.a);
  for (const uint16_t at : {0x4E02, 0x4E04, 0x4E70, 0x4E09, 0x5003}) z.StA(at);
  z.LdN(z.s.a, 1);
  z.StA(0x4E00);
  return z.Ret();
}

uint32_t ArcadeBlock0988(uint32_t machine) { return CommandBlock<0x0988>(machine); }
uint32_t ArcadeBlock098B(uint32_t machine) { return CommandBlock<0x098B>(machine); }
uint32_t ArcadeBlock098E(uint32_t machine) { return CommandBlock<0x098E>(machine); }
uint32_t ArcadeBlock0991(uint32_t machine) { return CommandBlock<0x0991>(machine); }
uint32_t ArcadeBlock0994(uint32_t machine) { return CommandBlock<0x0994>(machine); }
uint32_t ArcadeBlock0997(uint32_t machine) { return CommandBlock<0x0997>(machine); }
uint32_t ArcadeBlock099A(uint32_t machine) { return CommandBlock<0x099A>(machine); }
uint32_t ArcadeBlock099D(uint32_t machine) { return CommandBlock<0x099D>(machine); }
uint32_t ArcadeBlock09A0(uint32_t machine) { return CommandBlock<0x09A0>(machine); }
uint32_t ArcadeBlock09A3(uint32_t machine) { return CommandBlock<0x09A3>(machine); }
uint32_t ArcadeBlock09A6(uint32_t machine) { return CommandBlock<0x09A6>(machine); }

// LD A,(4E00h); CP 3; JR Z,09B6h; RST 28h.
uint32_t ArcadeBlock09A9(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E00);
  z.CpN(3);
  if (z.JrIf(z.Z())) return z.Exit(0x09B6);
  return z.Rst(0x0028, 0x09B1);
}

uint32_t ArcadeBlock09B3(uint32_t machine) { return CommandBlock<0x09B3>(machine); }
uint32_t ArcadeBlock09B6(uint32_t machine) { return EntryBlock<0x09B6>(machine); }

// LD A,(4E00h); DEC A; JR Z,09C4h; RST 30h.
uint32_t ArcadeBlock09BA(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E00);
  z.Dec(z.s.a);
  if (z.JrIf(z.Z())) return z.Exit(0x09C4);
  return z.Rst(0x0030, 0x09C1);
}

// LD A,3; LD (4E04h),A; RET.
uint32_t ArcadeBlock09D2(uint32_t machine) { return StoreState<3, 0x4E04>(machine); }
uint32_t ArcadeBlock09D8(uint32_t machine) { return EntryBlock<0x09D8>(machine); }

// LD HL,4E04h; INC (HL); XOR A; LD (4EACh),A; LD (4EBCh),A; RET.
uint32_t ArcadeBlock09DC(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4E04);
  z.IncAtHL();
  z.Xor(z.s.a);
  z.StA(0x4EAC);
  z.StA(0x4EBC);
  return z.Ret();
}

// LD C,2.
uint32_t ArcadeBlock09E8(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.c, 2);
  return z.Exit(0x09EA);
}

// LD B,1; CALL 0042h.
uint32_t ArcadeBlock09EA(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.b, 1);
  return z.Call(0x0042, 0x09EF);
}

uint32_t ArcadeBlock09EF(uint32_t machine) { return EntryBlock<0x09EF>(machine); }

// LD HL,0; CALL 267Eh.
uint32_t ArcadeBlock09F3(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x0000);
  return z.Call(0x267E, 0x09F9);
}

// LD C,0; JR 09EAh.
uint32_t ArcadeBlock09FA(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.c, 0);
  return z.Jr(0x09EA);
}

// JR 09E8h.
uint32_t ArcadeBlock09FE(uint32_t machine) {
  Z z(machine);
  return z.Jr(0x09E8);
}

// JR 09FEh.
uint32_t ArcadeBlock0A00(uint32_t machine) {
  Z z(machine);
  return z.Jr(0x09FE);
}

uint32_t ArcadeBlock0A0E(uint32_t machine) { return CommandBlock<0x0A0E>(machine); }
uint32_t ArcadeBlock0A11(uint32_t machine) { return CommandBlock<0x0A11>(machine); }
uint32_t ArcadeBlock0A14(uint32_t machine) { return CommandBlock<0x0A14>(machine); }
uint32_t ArcadeBlock0A17(uint32_t machine) { return CommandBlock<0x0A17>(machine); }
uint32_t ArcadeBlock0A1A(uint32_t machine) { return CommandBlock<0x0A1A>(machine); }
uint32_t ArcadeBlock0A1D(uint32_t machine) { return CommandBlock<0x0A1D>(machine); }
uint32_t ArcadeBlock0A20(uint32_t machine) { return CommandBlock<0x0A20>(machine); }
uint32_t ArcadeBlock0A23(uint32_t machine) { return EntryBlock<0x0A23>(machine); }

// XOR A; LD (4EACh),A; LD (4EBCh),A; LD A,2; LD (4ECCh),A; LD (4EDCh),A;
// LD A,(4E13h); CP 14h; JR C,0A44h; LD A,14h.
uint32_t ArcadeBlock0A2C(uint32_t machine) {
  Z z(machine);
  z.Xor(z.s.a);
  z.StA(0x4EAC);
  z.StA(0x4EBC);
  z.LdN(z.s.a, 2);
  z.StA(0x4ECC);
  z.StA(0x4EDC);
  z.LdAFrom(0x4E13);
  return LimitTo14(z, 0x0A44);
}

// RST 20h: the table at 0x0A45 follows.
uint32_t ArcadeBlock0A44(uint32_t machine) {
  Z z(machine);
  return z.Rst(0x0020, 0x0A45);
}

// LD HL,4E04h; INC (HL); INC (HL); XOR A; LD (4ECCh),A; LD (4EDCh),A; RET.
uint32_t ArcadeBlock0A6F(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4E04);
  z.IncAtHL();
  z.IncAtHL();
  z.Xor(z.s.a);
  z.StA(0x4ECC);
  z.StA(0x4EDC);
  return z.Ret();
}

// XOR A; LD (4ECCh),A; LD (4EDCh),A; LD HL,4E0Ch; LD B,7; RST 08h.
uint32_t ArcadeBlock0A7C(uint32_t machine) {
  Z z(machine);
  z.Xor(z.s.a);
  z.StA(0x4ECC);
  z.StA(0x4EDC);
  z.LdHL(0x4E0C);
  z.LdN(z.s.b, 7);
  return z.Rst(0x0008, 0x0A89);
}

uint32_t ArcadeBlock0A89(uint32_t machine) { return CallBlock<0x24C9, 0x0A8C>(machine); }

// Our image's five bytes at 0x095C and 0x0A27: LD HL,4E04h; INC (HL); RET.
uint32_t ArcadeAdvancePlayState(uint32_t machine) { return AdvanceState<0x4E04>(machine); }

}  // namespace game
