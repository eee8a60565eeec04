// The arcade program's blocks 0x0EE7-0x1234: the continuation 0x0EE7 of
// routine 0x0EAD, the clearing entries 0x1000 and 0x1004, the commands of
// 0x100B, the sequence routine 0x1017 with its eighteen calls (ending in the
// lone RET at 0x1065, which also serves the return points without a block
// of their own), the count distributor 0x1066, the four slots' stage
// dispatchers, their ten stage routines and the check at 0x1101. Each block
// carries out its instructions (in the comment beside each) in program
// order and hands back the next address.
#include "arcade_blocks.h"

namespace game {

using Z = ArcadeZ80<>;

namespace {

// LD A,(stage byte); RST 20h: the slot's stage table follows the RST.
template <uint16_t Stage, uint16_t Table> uint32_t StageDispatch(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(Stage);
  return z.Rst(0x0020, Table);
}

// Stage 1 after its call: LD HL,(word); LD DE,8064h; AND A; SBC HL,DE;
// RET NZ; LD HL,stage; INC (HL); RET.
template <int K> uint32_t StageOneCheck(uint32_t machine) {
  Z z(machine);
  z.LdHLFrom(Slot(K).word);
  z.LdDE(0x8064);
  z.And(z.s.a);
  z.SbcHL(z.s.DE());
  if (auto to = z.RetIf(z.NZ())) return *to;
  z.LdHL(uint16_t(0x4DAC + K));
  z.IncAtHL();
  return z.Ret();
}

// After a step: LD (word),HL; the pair value (XOR A for 0, else LD A,v);
// LD (first),A; LD (second),A; LD A,(word + byte); CP limit; RET NZ.
// False when the block returned (`to` holds the popped word).
bool StepArrived(Z& z, int k, uint8_t value, int byte, uint8_t limit, uint32_t& to) {
  const SlotAddresses at = Slot(k);
  z.StHL(at.word);
  if (value == 0) {
    z.Xor(z.s.a);
  } else {
    z.LdN(z.s.a, value);
  }
  z.StA(at.first);
  z.StA(at.second);
  z.LdAFrom(uint16_t(at.word + byte));
  z.CpN(limit);
  if (auto popped = z.RetIf(z.NZ())) {
    to = *popped;
    return false;
  }
  return true;
}

// Stage 2 of slots 2 and 3 after its step: at the limit LD HL,stage;
// INC (HL); RET.
template <int K> uint32_t StageTwoAdvance(uint32_t machine) {
  Z z(machine);
  uint32_t to = 0;
  if (!StepArrived(z, K, 1, 0, 0x80, to)) return to;
  z.LdHL(uint16_t(0x4DAC + K));
  z.IncAtHL();
  return z.Ret();
}

// The last stage's end: LD HL,value; LD (4D0Ah + 2k),HL; LD (4D31h + 2k),HL;
// for slots 2 and 3 LD A,1; LD (first),A; LD (second),A; then XOR A;
// LD (state),A; LD (stage),A; LD (4DA7h + k),A; and JP 1101h (slot 0 runs
// into it).
uint32_t EndLastStage(Z& z, int k, uint16_t value) {
  const SlotAddresses at = Slot(k);
  z.LdHL(value);
  z.StHL(uint16_t(0x4D0A + 2 * k));
  z.StHL(uint16_t(0x4D31 + 2 * k));
  if (k >= 2) {
    z.LdN(z.s.a, 1);
    z.StA(at.first);
    z.StA(at.second);
  }
  z.Xor(z.s.a);
  z.StA(at.state);
  z.StA(uint16_t(0x4DAC + k));
  z.StA(uint16_t(0x4DA7 + k));
  return k == 0 ? z.Exit(0x1101) : z.Jp(0x1101);
}

// A last stage after its step: the arrival test, then the end.
template <int K, uint8_t Value, int Byte, uint8_t Limit, uint16_t End> uint32_t LastStage(uint32_t machine) {
  Z z(machine);
  uint32_t to = 0;
  if (!StepArrived(z, K, Value, Byte, Limit, to)) return to;
  return EndLastStage(z, K, End);
}

// DEC A; JR NZ,next; LD (4DABh),A; INC A; LD (stage),A; RET: the count was
// k + 1, slot k's stage byte becomes 1.
uint32_t DistributeTo(Z& z, uint16_t stage, uint16_t next) {
  z.Dec(z.s.a);
  if (z.JrIf(z.NZ())) return z.Exit(next);
  z.StA(0x4DAB);
  z.Inc(z.s.a);
  z.StA(stage);
  return z.Ret();
}

}  // namespace

// LD B,A; ADD A,A; ADD A,B; RST 10h: HL = 0EFDh + 3A, A its first byte.
uint32_t ArcadeBlock0EE7(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.b, z.s.a);
  z.Add(z.s.a);
  z.Add(z.s.b);
  return z.Rst(0x0010, 0x0EEB);
}

// LD (4C0Ch),A; INC HL; LD A,(HL); LD (4C0Dh),A; INC HL; LD A,(HL);
// LD (4DD4h),A; RST 30h.
uint32_t ArcadeBlock0EEB(uint32_t machine) {
  Z z(machine);
  z.StA(0x4C0C);
  z.IncHL();
  z.LdFromHL(z.s.a);
  z.StA(0x4C0D);
  z.IncHL();
  z.LdFromHL(z.s.a);
  z.StA(0x4DD4);
  return z.Rst(0x0030, 0x0EF9);
}

// XOR A; LD (4DD4h),A.
uint32_t ArcadeBlock1000(uint32_t machine) {
  Z z(machine);
  z.Xor(z.s.a);
  z.StA(0x4DD4);
  return z.Exit(0x1004);
}

// ClearWord4DD2, which other ranges call at 0x1004: LD HL,0;
// LD (4DD2h),HL; RET.
uint32_t ArcadeBlock1004(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x0000);
  z.StHL(0x4DD2);
  return z.Ret();
}

uint32_t ArcadeBlock100B(uint32_t machine) { return CommandBlock<0x100B>(machine); }

// LD A,(4E00h); DEC A; RET Z; RST 28h.
uint32_t ArcadeBlock100E(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E00);
  z.Dec(z.s.a);
  if (auto to = z.RetIf(z.Z())) return *to;
  return z.Rst(0x0028, 0x1014);
}

// The sequence routine: its calls one block each, behind the gates.
uint32_t ArcadeBlock1017(uint32_t machine) { return CallBlock<0x1291, 0x101A>(machine); }

// LD A,(4DA5h); AND A; RET NZ; CALL 1066h.
uint32_t ArcadeBlock101A(uint32_t machine) {
  Z z(machine);
  if (auto to = ReturnUnlessZero(z, 0x4DA5)) return *to;
  return z.Call(0x1066, 0x1022);
}

uint32_t ArcadeBlock1022(uint32_t machine) { return CallBlock<0x1094, 0x1025>(machine); }
uint32_t ArcadeBlock1025(uint32_t machine) { return CallBlock<0x109E, 0x1028>(machine); }
uint32_t ArcadeBlock1028(uint32_t machine) { return CallBlock<0x10A8, 0x102B>(machine); }
uint32_t ArcadeBlock102B(uint32_t machine) { return CallBlock<0x10B4, 0x102E>(machine); }

// LD A,(4DA4h); AND A; JP Z,1039h; CALL 1235h.
uint32_t ArcadeBlock102E(uint32_t machine) {
  Z z(machine);
  TestByte(z, 0x4DA4);
  if (z.JpIf(z.Z())) return z.Exit(0x1039);
  return z.Call(0x1235, 0x1038);
}

uint32_t ArcadeBlock1039(uint32_t machine) { return CallBlock<0x171D, 0x103C>(machine); }
uint32_t ArcadeBlock103C(uint32_t machine) { return CallBlock<0x1789, 0x103F>(machine); }

// LD A,(4DA4h); AND A; RET NZ; CALL 1806h.
uint32_t ArcadeBlock103F(uint32_t machine) {
  Z z(machine);
  if (auto to = ReturnUnlessZero(z, 0x4DA4)) return *to;
  return z.Call(0x1806, 0x1047);
}

uint32_t ArcadeBlock1047(uint32_t machine) { return CallBlock<0x1B36, 0x104A>(machine); }
uint32_t ArcadeBlock104A(uint32_t machine) { return CallBlock<0x1C4B, 0x104D>(machine); }
uint32_t ArcadeBlock104D(uint32_t machine) { return CallBlock<0x1D22, 0x1050>(machine); }
uint32_t ArcadeBlock1050(uint32_t machine) { return CallBlock<0x1DF9, 0x1053>(machine); }

// LD A,(4E04h); CP 3; RET NZ; CALL 1376h.
uint32_t ArcadeBlock1053(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E04);
  z.CpN(3);
  if (auto to = z.RetIf(z.NZ())) return *to;
  return z.Call(0x1376, 0x105C);
}

uint32_t ArcadeBlock105C(uint32_t machine) { return CallBlock<0x2069, 0x105F>(machine); }
uint32_t ArcadeBlock105F(uint32_t machine) { return CallBlock<0x208C, 0x1062>(machine); }
uint32_t ArcadeBlock1062(uint32_t machine) { return CallBlock<0x20AF, 0x1065>(machine); }

// RET.
uint32_t ArcadeBlock1065(uint32_t machine) {
  Z z(machine);
  return z.Ret();
}

// LD A,(4DABh); AND A; RET Z; then the count 1 for slot 0.
uint32_t ArcadeBlock1066(uint32_t machine) {
  Z z(machine);
  TestByte(z, 0x4DAB);
  if (auto to = z.RetIf(z.Z())) return *to;
  return DistributeTo(z, 0x4DAC, 0x1076);
}

uint32_t ArcadeBlock1076(uint32_t machine) {
  Z z(machine);
  return DistributeTo(z, 0x4DAD, 0x1081);
}

uint32_t ArcadeBlock1081(uint32_t machine) {
  Z z(machine);
  return DistributeTo(z, 0x4DAE, 0x108C);
}

// A = n - 3: LD (4DAFh),A; DEC A; LD (4DABh),A; RET.
uint32_t ArcadeBlock108C(uint32_t machine) {
  Z z(machine);
  z.StA(0x4DAF);
  z.Dec(z.s.a);
  z.StA(0x4DAB);
  return z.Ret();
}

uint32_t ArcadeBlock1094(uint32_t machine) { return StageDispatch<0x4DAC, 0x1098>(machine); }
uint32_t ArcadeBlock109E(uint32_t machine) { return StageDispatch<0x4DAD, 0x10A2>(machine); }
uint32_t ArcadeBlock10A8(uint32_t machine) { return StageDispatch<0x4DAE, 0x10AC>(machine); }
uint32_t ArcadeBlock10B4(uint32_t machine) { return StageDispatch<0x4DAF, 0x10B8>(machine); }

// Slot 0: stage 1 (0x10C0), stage 2 (0x10D2), the last.
uint32_t ArcadeBlock10C0(uint32_t machine) { return CallBlock<0x1BD8, 0x10C3>(machine); }
uint32_t ArcadeBlock10C3(uint32_t machine) { return StageOneCheck<0>(machine); }
uint32_t ArcadeBlock10D2(uint32_t machine) { return StepCall<0x3301, 0x4D00, 0x10DD>(machine); }
uint32_t ArcadeBlock10DD(uint32_t machine) { return LastStage<0, 1, 0, 0x80, 0x2E2F>(machine); }

// LD IX,4DACh; OR (IX+0); OR (IX+1); OR (IX+2); OR (IX+3); RET NZ;
// LD HL,4EACh; RES 6,(HL); RET.
uint32_t ArcadeBlock1101(uint32_t machine) {
  Z z(machine);
  z.LdIX(0x4DAC);
  for (int8_t d = 0; d < 4; ++d) z.OrFromIndex(z.s.ix, d);
  if (auto to = z.RetIf(z.NZ())) return *to;
  z.LdHL(0x4EAC);
  z.ResAtHL(6);
  return z.Ret();
}

// Slot 1: stage 1 (0x1118), stage 2 (0x112A), the last.
uint32_t ArcadeBlock1118(uint32_t machine) { return CallBlock<0x1CAF, 0x111B>(machine); }
uint32_t ArcadeBlock111B(uint32_t machine) { return StageOneCheck<1>(machine); }
uint32_t ArcadeBlock112A(uint32_t machine) { return StepCall<0x3301, 0x4D02, 0x1135>(machine); }
uint32_t ArcadeBlock1135(uint32_t machine) { return LastStage<1, 1, 0, 0x80, 0x2E2F>(machine); }

// Slot 2: stages 1 (0x115C), 2 (0x116E) and 3 (0x118F), the last.
uint32_t ArcadeBlock115C(uint32_t machine) { return CallBlock<0x1D86, 0x115F>(machine); }
uint32_t ArcadeBlock115F(uint32_t machine) { return StageOneCheck<2>(machine); }
uint32_t ArcadeBlock116E(uint32_t machine) { return StepCall<0x3301, 0x4D04, 0x1179>(machine); }
uint32_t ArcadeBlock1179(uint32_t machine) { return StageTwoAdvance<2>(machine); }
uint32_t ArcadeBlock118F(uint32_t machine) { return StepCall<0x3303, 0x4D04, 0x119A>(machine); }
uint32_t ArcadeBlock119A(uint32_t machine) { return LastStage<2, 2, 1, 0x90, 0x302F>(machine); }

// Slot 3: stages 1 (0x11C9), 2 (0x11DB) and 3 (0x11FC), the last.
uint32_t ArcadeBlock11C9(uint32_t machine) { return CallBlock<0x1E5D, 0x11CC>(machine); }
uint32_t ArcadeBlock11CC(uint32_t machine) { return StageOneCheck<3>(machine); }
uint32_t ArcadeBlock11DB(uint32_t machine) { return StepCall<0x3301, 0x4D06, 0x11E6>(machine); }
uint32_t ArcadeBlock11E6(uint32_t machine) { return StageTwoAdvance<3>(machine); }
uint32_t ArcadeBlock11FC(uint32_t machine) { return StepCall<0x32FF, 0x4D06, 0x1207>(machine); }
uint32_t ArcadeBlock1207(uint32_t machine) { return LastStage<3, 0, 1, 0x70, 0x2C2F>(machine); }

}  // namespace game
