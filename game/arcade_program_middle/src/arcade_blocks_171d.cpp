// The arcade program's slot searches: the key search (the first slot, from
// 4 down to 1, whose hold byte is zero and whose word equals the key at
// 0x4D39), the proximity search (the first such slot whose pair lies 0 to
// C - 1 above the reference pair at IX = 0x4D08 in both bytes, counted
// modulo 256) and the result both go on to: the slot number recorded in
// 0x4DA4 and 0x4DA5 and, for a slot whose rate flag B is set, the event
// counted and 0x2A5A called. Each block carries out its instructions (in
// the comment beside it) in program order and hands back the next address.
#include "arcade_middle_blocks.h"

namespace game {

using Z = ArcadeZ80<>;

namespace {

// LD A,(hold); AND A; JR NZ,next; LD HL,(word); AND A; SBC HL,DE;
// JP Z,1763h (else into next): one slot of the key search.
uint32_t KeyTest(Z& z, uint16_t hold, uint16_t word, uint16_t next) {
  TestByteOf(z, hold);
  if (z.JrIf(z.NZ())) return z.Exit(next);
  z.LdHLFrom(word);
  z.And(z.s.a);
  z.SbcHL(z.s.DE());
  if (z.JpIf(z.Z())) return z.Exit(0x1763);
  return z.Exit(next);
}

// DEC B; then the slot's key test.
uint32_t KeySlot(uint32_t machine, uint16_t hold, uint16_t word, uint16_t next) {
  Z z(machine);
  z.Dec(z.s.b);
  return KeyTest(z, hold, word, next);
}

// LD A,(hold); AND A; JR NZ,next; LD A,(pair); SUB (IX+0); CP C;
// JR NC,next; LD A,(pair + 1); SUB (IX+1); CP C; JP C,1763h (else into
// next): one slot of the proximity search.
uint32_t NearTest(Z& z, uint16_t hold, uint16_t pair, uint16_t next) {
  TestByteOf(z, hold);
  if (z.JrIf(z.NZ())) return z.Exit(next);
  z.LdAFrom(pair);
  z.SubFromIndex(z.s.ix, 0);
  z.Cp(z.s.c);
  if (z.JrIf(z.NC())) return z.Exit(next);
  z.LdAFrom(uint16_t(pair + 1));
  z.SubFromIndex(z.s.ix, 1);
  z.Cp(z.s.c);
  if (z.JpIf(z.C())) return z.Exit(0x1763);
  return z.Exit(next);
}

// DEC B; then the slot's proximity test.
uint32_t NearSlot(uint32_t machine, uint16_t hold, uint16_t pair, uint16_t next) {
  Z z(machine);
  z.Dec(z.s.b);
  return NearTest(z, hold, pair, next);
}

}  // namespace

// --- The key search ---------------------------------------------------------------------

// LD B,04h; LD DE,(4D39h); then slot 4's test.
uint32_t ArcadeBlock171D(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.b, 0x04);
  z.LdDEFrom(0x4D39);
  return KeyTest(z, 0x4DAF, 0x4D37, 0x1732);
}

uint32_t ArcadeBlock1732(uint32_t machine) { return KeySlot(machine, 0x4DAE, 0x4D35, 0x1742); }
uint32_t ArcadeBlock1742(uint32_t machine) { return KeySlot(machine, 0x4DAD, 0x4D33, 0x1752); }
uint32_t ArcadeBlock1752(uint32_t machine) { return KeySlot(machine, 0x4DAC, 0x4D31, 0x1762); }

// DEC B (into the result with B = 0).
uint32_t ArcadeBlock1762(uint32_t machine) {
  Z z(machine);
  z.Dec(z.s.b);
  return z.Exit(0x1763);
}

// --- The result ---------------------------------------------------------------------------

// LD A,B; LD (4DA4h),A; LD (4DA5h),A; AND A; RET Z; LD E,A; LD D,00h;
// LD HL,4DA6h; ADD HL,DE; LD A,(HL); AND A; RET Z; XOR A; LD (4DA5h),A;
// LD HL,4DD0h; INC (HL); LD B,(HL); INC B; CALL 2A5Ah (ProgramRoutine2A5A of
// the last range).
uint32_t ArcadeBlock1763(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.a, z.s.b);
  z.StA(0x4DA4);
  z.StA(0x4DA5);
  z.And(z.s.a);
  if (auto to = z.RetIf(z.Z())) return *to;
  z.Ld(z.s.e, z.s.a);
  z.LdN(z.s.d, 0x00);
  z.LdHL(0x4DA6);
  z.AddHL(z.s.DE());
  z.LdFromHL(z.s.a);
  z.And(z.s.a);
  if (auto to = z.RetIf(z.Z())) return *to;
  z.Xor(z.s.a);
  z.StA(0x4DA5);
  z.LdHL(0x4DD0);
  z.IncAtHL();
  z.LdFromHL(z.s.b);
  z.Inc(z.s.b);
  return z.Call(0x2A5A, 0x1783);
}

// LD HL,4EBCh; SET 3,(HL); RET.
uint32_t ArcadeBlock1783(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4EBC);
  z.SetAtHL(3);
  return z.Ret();
}

// --- The proximity search --------------------------------------------------------------

// LD A,(4DA4h); AND A; RET NZ; LD A,(4DA6h); AND A; RET Z; LD B,04h;
// LD C,04h; LD IX,4D08h; then slot 4's test.
uint32_t ArcadeBlock1789(uint32_t machine) {
  Z z(machine);
  TestByteOf(z, 0x4DA4);
  if (auto to = z.RetIf(z.NZ())) return *to;
  TestByteOf(z, 0x4DA6);
  if (auto to = z.RetIf(z.Z())) return *to;
  z.LdN(z.s.b, 0x04);
  z.LdN(z.s.c, 0x04);
  z.LdIX(0x4D08);
  return NearTest(z, 0x4DAF, 0x4D06, 0x17B4);
}

uint32_t ArcadeBlock17B4(uint32_t machine) { return NearSlot(machine, 0x4DAE, 0x4D04, 0x17CE); }
uint32_t ArcadeBlock17CE(uint32_t machine) { return NearSlot(machine, 0x4DAD, 0x4D02, 0x17E8); }
uint32_t ArcadeBlock17E8(uint32_t machine) { return NearSlot(machine, 0x4DAC, 0x4D00, 0x1802); }

// DEC B; JP 1763h: no slot near.
uint32_t ArcadeBlock1802(uint32_t machine) {
  Z z(machine);
  z.Dec(z.s.b);
  return z.Jp(0x1763);
}

}  // namespace game
