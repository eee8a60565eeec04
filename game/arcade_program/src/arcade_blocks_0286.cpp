// The arcade program's blocks 0x0286-0x04F4: the input histories (0x0286),
// the pulse routine on latch 7 (0x02AD), the BCD accumulator (0x02DF), the
// latch and label routine (0x02FD, 0x0325), the sprite bytes of 0x039D, the
// dispatchers on 0x4E00-0x4E02 with their state steps, and the short
// routines that hand a code in C to the command routines. Each block carries
// out its instructions (in the comment beside each) in program order and
// hands back the next address.
#include "arcade_blocks.h"
#include "game/arcade_machine/arcade_machine.h"

namespace game {

using Z = ArcadeZ80<>;

namespace {

// RLC B; LD A,(history); RLA; AND 0Fh; LD (history),A; SUB 0Ch: the next
// input bit shifted into a four-bit history, Z when it reads 1100.
void ShiftHistory(Z& z, uint16_t history) {
  z.Rlc(z.s.b);
  z.LdAFrom(history);
  z.Rla();
  z.AndN(0x0F);
  z.StA(history);
  z.SubN(0x0C);
}


// LD A,(state); RST 20h: the jump table follows the RST.
template <uint16_t State, uint16_t At> uint32_t DispatchBlock(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(State);
  return z.Rst(0x0020, At + 4);
}

// LD C,code; CALL target (or JP target).
template <uint8_t Code, uint16_t Target, uint16_t At> uint32_t CodeCallBlock(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.c, Code);
  return z.Call(Target, At + 5);
}
template <uint8_t Code, uint16_t Target> uint32_t CodeJumpBlock(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.c, Code);
  return z.Jp(Target);
}

// LD HL,group; LD A,n; CALL 05BFh.
template <uint16_t Group, uint8_t N, uint16_t At> uint32_t GroupBlock(uint32_t machine) {
  Z z(machine);
  z.LdHL(Group);
  z.LdN(z.s.a, N);
  return z.Call(0x05BF, At + 8);
}

// LD (index+0),a; LD (index+1),b; LD (index+2),c; RET: a three-code label.
uint32_t WriteLabel(uint32_t machine, bool iy, uint8_t a, uint8_t b, uint8_t c) {
  Z z(machine);
  const uint16_t index = iy ? z.s.iy : z.s.ix;
  z.LdToIndex(index, 0, a);
  z.LdToIndex(index, 1, b);
  z.LdToIndex(index, 2, c);
  return z.Ret();
}

}  // namespace

// RLC B; LD A,(4E67h); RLA; AND 0Fh; LD (4E67h),A; SUB 0Ch; JP NZ,029Ah;
// LD HL,4E69h; INC (HL).
uint32_t ArcadeBlock0286(uint32_t machine) {
  Z z(machine);
  ShiftHistory(z, 0x4E67);
  if (z.JpIf(z.NZ())) return z.Exit(0x029A);
  z.LdHL(0x4E69);
  z.IncAtHL();
  return z.Exit(0x029A);
}

// RLC B; LD A,(4E68h); RLA; AND 0Fh; LD (4E68h),A; SUB 0Ch; RET NZ;
// LD HL,4E69h; INC (HL); RET.
uint32_t ArcadeBlock029A(uint32_t machine) {
  Z z(machine);
  ShiftHistory(z, 0x4E68);
  if (auto to = z.RetIf(z.NZ())) return *to;
  z.LdHL(0x4E69);
  z.IncAtHL();
  return z.Ret();
}

// LD A,(4E69h); AND A; RET Z; LD B,A; LD A,(4E6Ah); LD E,A; CP 0;
// JP NZ,02C4h; LD A,1; LD (5007h),A; CALL 02DFh.
uint32_t ArcadeBlock02AD(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E69);
  z.And(z.s.a);
  if (auto to = z.RetIf(z.Z())) return *to;
  z.Ld(z.s.b, z.s.a);
  z.LdAFrom(0x4E6A);
  z.Ld(z.s.e, z.s.a);
  z.CpN(0);
  if (z.JpIf(z.NZ())) return z.Exit(0x02C4);
  z.LdN(z.s.a, 1);
  z.StA(0x5007);
  return z.Call(0x02DF, 0x02C4);
}

// LD A,E; CP 8; JP NZ,02CEh; XOR A; LD (5007h),A.
uint32_t ArcadeBlock02C4(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.a, z.s.e);
  z.CpN(8);
  if (z.JpIf(z.NZ())) return z.Exit(0x02CE);
  z.Xor(z.s.a);
  z.StA(0x5007);
  return z.Exit(0x02CE);
}

// LD A,E; INC A; AND 0Fh; LD (4E6Ah),A; RET NZ; LD A,B; DEC A;
// LD (4E69h),A; LD A,(4E6Ah); RET: the count goes down when the timer wraps.
uint32_t ArcadeBlock02CE(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.a, z.s.e);
  z.Inc(z.s.a);
  z.AndN(0x0F);
  z.StA(0x4E6A);
  if (auto to = z.RetIf(z.NZ())) return *to;
  z.Ld(z.s.a, z.s.b);
  z.Dec(z.s.a);
  z.StA(0x4E69);
  z.LdAFrom(0x4E6A);
  return z.Ret();
}

// LD HL,4E6Ch; INC (HL); LD A,(4E6Bh); SUB (HL); RET NZ; LD (HL),A;
// LD A,(4E6Dh); LD HL,4E6Eh; ADD A,(HL); DAA; JP NC,02F6h; LD A,99h.
uint32_t ArcadeBlock02DF(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4E6C);
  z.IncAtHL();
  z.LdAFrom(0x4E6B);
  z.SubFromHL();
  if (auto to = z.RetIf(z.NZ())) return *to;
  z.LdToHL(z.s.a);
  z.LdAFrom(0x4E6D);
  z.LdHL(0x4E6E);
  z.AddFromHL();
  z.Daa();
  if (z.JpIf(z.NC())) return z.Exit(0x02F6);
  z.LdN(z.s.a, 0x99);
  return z.Exit(0x02F6);
}

// LD (HL),A; LD HL,4E9Ch; SET 1,(HL); RET.
uint32_t ArcadeBlock02F6(uint32_t machine) {
  Z z(machine);
  z.LdToHL(z.s.a);
  z.LdHL(0x4E9C);
  z.SetAtHL(1);
  return z.Ret();
}

// LD HL,4DCEh; INC (HL); LD A,(HL); AND 0Fh; JR NZ,0325h; LD A,(HL);
// RRCA x4; LD B,A; LD A,(4DD6h); CPL; OR B; LD C,A; LD A,(4E6Eh); SUB 1;
// JR NC,031Bh; XOR A; LD C,A. Bit 0 of C is the lamp value s; A is the
// accumulated value minus 1: 0 when it is 1, negative (then A = C = 0) when
// it is 0.
uint32_t ArcadeBlock02FD(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4DCE);
  z.IncAtHL();
  z.LdFromHL(z.s.a);
  z.AndN(0x0F);
  if (z.JrIf(z.NZ())) return z.Exit(0x0325);
  z.LdFromHL(z.s.a);
  for (int k = 0; k < 4; ++k) z.Rrca();
  z.Ld(z.s.b, z.s.a);
  z.LdAFrom(0x4DD6);
  z.Cpl();
  z.Or(z.s.b);
  z.Ld(z.s.c, z.s.a);
  z.LdAFrom(0x4E6E);
  z.SubN(1);
  if (z.JrIf(z.NC())) return z.Exit(0x031B);
  z.Xor(z.s.a);
  z.Ld(z.s.c, z.s.a);
  return z.Exit(0x031B);
}

// JR Z,031Eh; LD A,C: latch 5 gets the lamp value when the accumulated
// value is 2 or more.
uint32_t ArcadeBlock031B(uint32_t machine) {
  Z z(machine);
  if (z.JrIf(z.Z())) return z.Exit(0x031E);
  z.Ld(z.s.a, z.s.c);
  return z.Exit(0x031E);
}

// LD (5005h),A; LD A,C; LD (5004h),A.
uint32_t ArcadeBlock031E(uint32_t machine) {
  Z z(machine);
  z.StA(0x5005);
  z.Ld(z.s.a, z.s.c);
  z.StA(0x5004);
  return z.Exit(0x0325);
}

// LD IX,43D8h; LD IY,43C5h; LD A,(4E00h); CP 3; JP Z,0344h; LD A,(4E03h);
// CP 2; JP NC,0344h; CALL 0369h.
uint32_t ArcadeBlock0325(uint32_t machine) {
  Z z(machine);
  z.LdIX(0x43D8);
  z.LdIY(0x43C5);
  z.LdAFrom(0x4E00);
  z.CpN(3);
  if (z.JpIf(z.Z())) return z.Exit(0x0344);
  z.LdAFrom(0x4E03);
  z.CpN(2);
  if (z.JpIf(z.NC())) return z.Exit(0x0344);
  return z.Call(0x0369, 0x0340);
}

uint32_t ArcadeBlock0340(uint32_t machine) { return CallBlock<0x0376, 0x0343>(machine); }

// LD A,(4E09h); AND A; LD A,(4DCEh); JP NZ,0359h; BIT 4,A; CALL Z,0369h.
uint32_t ArcadeBlock0344(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E09);
  z.And(z.s.a);
  z.LdAFrom(0x4DCE);
  if (z.JpIf(z.NZ())) return z.Exit(0x0359);
  z.Bit(4, z.s.a);
  if (auto to = z.CallIf(z.Z(), 0x0369, 0x0353)) return *to;
  return z.Exit(0x0353);
}

// CALL NZ,0383h (the writers change no flag, so Z is still bit 4's).
uint32_t ArcadeBlock0353(uint32_t machine) {
  Z z(machine);
  if (auto to = z.CallIf(z.NZ(), 0x0383, 0x0356)) return *to;
  return z.Exit(0x0356);
}

// JP 0361h.
uint32_t ArcadeBlock0356(uint32_t machine) {
  Z z(machine);
  return z.Jp(0x0361);
}

// BIT 4,A; CALL Z,0376h.
uint32_t ArcadeBlock0359(uint32_t machine) {
  Z z(machine);
  z.Bit(4, z.s.a);
  if (auto to = z.CallIf(z.Z(), 0x0376, 0x035E)) return *to;
  return z.Exit(0x035E);
}

// CALL NZ,0390h.
uint32_t ArcadeBlock035E(uint32_t machine) {
  Z z(machine);
  if (auto to = z.CallIf(z.NZ(), 0x0390, 0x0361)) return *to;
  return z.Exit(0x0361);
}

// LD A,(4E70h); AND A; CALL Z,0390h.
uint32_t ArcadeBlock0361(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E70);
  z.And(z.s.a);
  if (auto to = z.CallIf(z.Z(), 0x0390, 0x0368)) return *to;
  return z.Exit(0x0368);
}

uint32_t ArcadeBlock0369(uint32_t machine) { return WriteLabel(machine, false, 0x50, 0x55, 0x31); }
uint32_t ArcadeBlock0376(uint32_t machine) { return WriteLabel(machine, true, 0x50, 0x55, 0x32); }
uint32_t ArcadeBlock0383(uint32_t machine) { return WriteLabel(machine, false, 0x40, 0x40, 0x40); }
uint32_t ArcadeBlock0390(uint32_t machine) { return WriteLabel(machine, true, 0x40, 0x40, 0x40); }

// LD A,(4E06h); SUB 5; RET C; LD HL,(4D08h); LD B,8; LD C,10h; LD A,L;
// LD (4D06h),A; LD (4DD2h),A; SUB C; LD (4D02h),A; LD (4D04h),A; LD A,H;
// ADD A,B; LD (4D03h),A; LD (4D07h),A; SUB C; LD (4D05h),A; LD (4DD3h),A;
// RET.
uint32_t ArcadeBlock039D(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E06);
  z.SubN(5);
  if (auto to = z.RetIf(z.C())) return *to;
  z.LdHLFrom(0x4D08);
  z.LdN(z.s.b, 8);
  z.LdN(z.s.c, 0x10);
  z.Ld(z.s.a, z.s.l);
  z.StA(0x4D06);
  z.StA(0x4DD2);
  z.Sub(z.s.c);
  z.StA(0x4D02);
  z.StA(0x4D04);
  z.Ld(z.s.a, z.s.h);
  z.Add(z.s.b);
  z.StA(0x4D03);
  z.StA(0x4D07);
  z.Sub(z.s.c);
  z.StA(0x4D05);
  z.StA(0x4DD3);
  return z.Ret();
}

uint32_t ArcadeBlock03C8(uint32_t machine) { return DispatchBlock<0x4E00, 0x03C8>(machine); }
uint32_t ArcadeBlock03D4(uint32_t machine) { return DispatchBlock<0x4E01, 0x03D4>(machine); }
uint32_t ArcadeBlock03DC(uint32_t machine) { return CommandBlock<0x03DC>(machine); }
uint32_t ArcadeBlock03DF(uint32_t machine) { return CommandBlock<0x03DF>(machine); }
uint32_t ArcadeBlock03E2(uint32_t machine) { return CommandBlock<0x03E2>(machine); }
uint32_t ArcadeBlock03E5(uint32_t machine) { return CommandBlock<0x03E5>(machine); }
uint32_t ArcadeBlock03E8(uint32_t machine) { return CommandBlock<0x03E8>(machine); }
uint32_t ArcadeBlock03EB(uint32_t machine) { return CommandBlock<0x03EB>(machine); }
uint32_t ArcadeBlock03EE(uint32_t machine) { return CommandBlock<0x03EE>(machine); }
uint32_t ArcadeBlock03F1(uint32_t machine) { return CommandBlock<0x03F1>(machine); }

// LD HL,4E01h; INC (HL); LD A,1; LD (5001h),A; RET.
uint32_t ArcadeBlock03F4(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4E01);
  z.IncAtHL();
  z.LdN(z.s.a, 1);
  z.StA(0x5001);
  return z.Ret();
}

uint32_t ArcadeBlock03FE(uint32_t machine) { return CallBlock<0x2BA1, 0x0401>(machine); }

// LD A,(4E6Eh); AND A; JR Z,0413h; XOR A; LD (4E04h),A; LD (4E02h),A;
// LD HL,4E00h; INC (HL); RET.
uint32_t ArcadeBlock0401(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E6E);
  z.And(z.s.a);
  if (z.JrIf(z.Z())) return z.Exit(0x0413);
  z.Xor(z.s.a);
  z.StA(0x4E04);
  z.StA(0x4E02);
  z.LdHL(0x4E00);
  z.IncAtHL();
  return z.Ret();
}

uint32_t ArcadeBlock0413(uint32_t machine) { return DispatchBlock<0x4E02, 0x0413>(machine); }

// The attract state's first block: the program phase becomes 0 (machine
// data, not the memory map, before any T-state), then RST 28h.
uint32_t ArcadeBlock045F(uint32_t machine) {
  Store<uint32_t>(ArcadeProgramPhase, 0);
  return CommandBlock<0x045F>(machine);
}
uint32_t ArcadeBlock0462(uint32_t machine) { return CommandBlock<0x0462>(machine); }
uint32_t ArcadeBlock0465(uint32_t machine) { return CommandBlock<0x0465>(machine); }
uint32_t ArcadeBlock0468(uint32_t machine) { return CommandBlock<0x0468>(machine); }
uint32_t ArcadeBlock046B(uint32_t machine) { return CodeCallBlock<0x0C, 0x0585, 0x046B>(machine); }
uint32_t ArcadeBlock0471(uint32_t machine) { return GroupBlock<0x4304, 1, 0x0471>(machine); }
uint32_t ArcadeBlock0479(uint32_t machine) { return CodeCallBlock<0x0C, 0x0585, 0x0479>(machine); }
uint32_t ArcadeBlock047F(uint32_t machine) { return CodeCallBlock<0x14, 0x0593, 0x047F>(machine); }
uint32_t ArcadeBlock0485(uint32_t machine) { return CodeCallBlock<0x0D, 0x0593, 0x0485>(machine); }
uint32_t ArcadeBlock048B(uint32_t machine) { return GroupBlock<0x4307, 3, 0x048B>(machine); }
uint32_t ArcadeBlock0493(uint32_t machine) { return CodeCallBlock<0x0C, 0x0585, 0x0493>(machine); }
uint32_t ArcadeBlock0499(uint32_t machine) { return CodeCallBlock<0x16, 0x0593, 0x0499>(machine); }
uint32_t ArcadeBlock049F(uint32_t machine) { return CodeCallBlock<0x0F, 0x0593, 0x049F>(machine); }
uint32_t ArcadeBlock04A5(uint32_t machine) { return GroupBlock<0x430A, 5, 0x04A5>(machine); }
uint32_t ArcadeBlock04AD(uint32_t machine) { return CodeCallBlock<0x0C, 0x0585, 0x04AD>(machine); }
uint32_t ArcadeBlock04B3(uint32_t machine) { return CodeCallBlock<0x33, 0x0593, 0x04B3>(machine); }
uint32_t ArcadeBlock04B9(uint32_t machine) { return CodeCallBlock<0x2F, 0x0593, 0x04B9>(machine); }
uint32_t ArcadeBlock04BF(uint32_t machine) { return GroupBlock<0x430D, 7, 0x04BF>(machine); }
uint32_t ArcadeBlock04C7(uint32_t machine) { return CodeCallBlock<0x0C, 0x0585, 0x04C7>(machine); }
uint32_t ArcadeBlock04CD(uint32_t machine) { return CodeCallBlock<0x35, 0x0593, 0x04CD>(machine); }
uint32_t ArcadeBlock04D3(uint32_t machine) { return CodeJumpBlock<0x31, 0x0580>(machine); }
uint32_t ArcadeBlock04D8(uint32_t machine) { return CommandBlock<0x04D8>(machine); }
uint32_t ArcadeBlock04DB(uint32_t machine) { return CodeJumpBlock<0x12, 0x0585>(machine); }
uint32_t ArcadeBlock04E0(uint32_t machine) { return CodeCallBlock<0x13, 0x0585, 0x04E0>(machine); }
uint32_t ArcadeBlock04E5(uint32_t machine) { return CallBlock<0x0879, 0x04E8>(machine); }

// DEC (HL); RST 28h.
uint32_t ArcadeBlock04E8(uint32_t machine) {
  Z z(machine);
  z.DecAtHL();
  return z.Rst(0x0028, 0x04EA);
}

uint32_t ArcadeBlock04EC(uint32_t machine) { return CommandBlock<0x04EC>(machine); }
uint32_t ArcadeBlock04EF(uint32_t machine) { return CommandBlock<0x04EF>(machine); }
uint32_t ArcadeBlock04F2(uint32_t machine) { return CommandBlock<0x04F2>(machine); }

}  // namespace game
