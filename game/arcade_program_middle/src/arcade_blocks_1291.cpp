// The arcade program's step sequencer: the step 0x4DA5 names is run through
// the table after the RST 20h at 0x1294; each run adds one to the tick
// counter 0x4DC5, and a step hands over to the next when the counter equals
// its limit (equality only). Most steps write their code byte to the
// record byte 0x4C0A, with bits 7 and 6 set when the selector (0x4E72 AND
// 0x4E09) is not zero. Each block carries out its instructions (in the
// comment beside it) in program order and hands back the next address.
#include "arcade_middle_blocks.h"

namespace game {

using Z = ArcadeZ80<>;

namespace {

// LD HL,(4DC5h); INC HL; LD (4DC5h),HL: the tick counter counted.
void CountTick(Z& z) {
  z.LdHLFrom(0x4DC5);
  z.IncHL();
  z.StHL(0x4DC5);
}

// AND A; SBC HL,DE: Z when the counter equals the limit.
void AtLimit(Z& z) {
  z.And(z.s.a);
  z.SbcHL(z.s.DE());
}

// LD A,code; LD DE,limit: a step's code byte and limit for the tail.
void CodeAndLimit(Z& z, uint8_t code, uint16_t limit) {
  z.LdN(z.s.a, code);
  z.LdDE(limit);
}

// LD A,code; LD DE,limit; JP 12D6h.
uint32_t Step(uint32_t machine, uint8_t code, uint16_t limit) {
  Z z(machine);
  CodeAndLimit(z, code, limit);
  return z.Jp(0x12D6);
}

}  // namespace

// LD A,(4DA5h); RST 20h (TableJumpRestart, the table at 0x1295).
uint32_t ArcadeBlock1291(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4DA5);
  return z.Rst(0x0020, 0x1295);
}

// The counter; LD DE,0078h; AND A; SBC HL,DE; RET NZ; LD A,05h;
// LD (4DA5h),A; RET.
uint32_t ArcadeBlock12B7(uint32_t machine) {
  Z z(machine);
  CountTick(z);
  z.LdDE(0x0078);
  AtLimit(z);
  if (auto to = z.RetIf(z.NZ())) return *to;
  z.LdN(z.s.a, 0x05);
  z.StA(0x4DA5);
  return z.Ret();
}

// LD HL,0000h; CALL 267Eh (ProgramRoutine267E of the last range).
uint32_t ArcadeBlock12CB(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x0000);
  return z.Call(0x267E, 0x12D1);
}

// LD A,34h; LD DE,00B4h (into the tail).
uint32_t ArcadeBlock12D1(uint32_t machine) {
  Z z(machine);
  CodeAndLimit(z, 0x34, 0x00B4);
  return z.Exit(0x12D6);
}

// LD C,A; LD A,(4E72h); LD B,A; LD A,(4E09h); AND B; JR Z,12E5h; LD A,C;
// OR 0C0h; LD C,A (into 0x12E5).
uint32_t ArcadeBlock12D6(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.c, z.s.a);
  z.LdAFrom(0x4E72);
  z.Ld(z.s.b, z.s.a);
  z.LdAFrom(0x4E09);
  z.And(z.s.b);
  if (z.JrIf(z.Z())) return z.Exit(0x12E5);
  z.Ld(z.s.a, z.s.c);
  z.OrN(0xC0);
  z.Ld(z.s.c, z.s.a);
  return z.Exit(0x12E5);
}

// LD A,C; LD (4C0Ah),A; the counter; AND A; SBC HL,DE; RET NZ;
// LD HL,4DA5h; INC (HL); RET.
uint32_t ArcadeBlock12E5(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.a, z.s.c);
  z.StA(0x4C0A);
  CountTick(z);
  AtLimit(z);
  if (auto to = z.RetIf(z.NZ())) return *to;
  z.LdHL(0x4DA5);
  z.IncAtHL();
  return z.Ret();
}

// LD HL,4EBCh; SET 4,(HL); then code 35h to 00C3h.
uint32_t ArcadeBlock12F9(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4EBC);
  z.SetAtHL(4);
  CodeAndLimit(z, 0x35, 0x00C3);
  return z.Jp(0x12D6);
}

uint32_t ArcadeBlock1306(uint32_t machine) { return Step(machine, 0x36, 0x00D2); }
uint32_t ArcadeBlock130E(uint32_t machine) { return Step(machine, 0x37, 0x00E1); }
uint32_t ArcadeBlock1316(uint32_t machine) { return Step(machine, 0x38, 0x00F0); }
uint32_t ArcadeBlock131E(uint32_t machine) { return Step(machine, 0x39, 0x00FF); }
uint32_t ArcadeBlock1326(uint32_t machine) { return Step(machine, 0x3A, 0x010E); }
uint32_t ArcadeBlock132E(uint32_t machine) { return Step(machine, 0x3B, 0x011D); }
uint32_t ArcadeBlock1336(uint32_t machine) { return Step(machine, 0x3C, 0x012C); }
uint32_t ArcadeBlock133E(uint32_t machine) { return Step(machine, 0x3D, 0x013B); }

// LD HL,4EBCh; LD (HL),20h; then code 3Eh to 0159h.
uint32_t ArcadeBlock1346(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4EBC);
  z.LdToHLN(0x20);
  CodeAndLimit(z, 0x3E, 0x0159);
  return z.Jp(0x12D6);
}

// LD A,3Fh; LD (4C0Ah),A; the counter; LD DE,01B8h; AND A; SBC HL,DE;
// RET NZ; LD HL,4E14h; DEC (HL); LD HL,4E15h; DEC (HL); CALL 2675h
// (ProgramRoutine2675 of the last range).
uint32_t ArcadeBlock1353(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.a, 0x3F);
  z.StA(0x4C0A);
  CountTick(z);
  z.LdDE(0x01B8);
  AtLimit(z);
  if (auto to = z.RetIf(z.NZ())) return *to;
  z.LdHL(0x4E14);
  z.DecAtHL();
  z.LdHL(0x4E15);
  z.DecAtHL();
  return z.Call(0x2675, 0x1371);
}

// LD HL,4E04h; INC (HL); RET.
uint32_t ArcadeBlock1371(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4E04);
  z.IncAtHL();
  return z.Ret();
}

}  // namespace game
