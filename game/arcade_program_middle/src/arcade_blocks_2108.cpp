// The arcade program's two state sequences: the one on 0x4E06 (its
// dispatcher's table after the RST 20h at 0x210B; handlers that wait on the
// counters 0x4D3A and 0x4D32 while the call run moves the fifth position and
// object 0, the advance tail 0x212B) and the start of the one on 0x4E07 (IY
// at the video cell 0x41D2; the colour and tile writes, the waits on 0x4D3A
// and 0x4D01, the advance tail 0x21F0). Each block carries out its
// instructions (in the comment beside it) in program order and hands back
// the next address.
#include "arcade_middle_blocks.h"

namespace game {

using Z = ArcadeZ80<>;

namespace {

// LD A,(counter); SUB n: Z when the counter holds n.
void CounterMinus(Z& z, uint16_t counter, uint8_t n) {
  z.LdAFrom(counter);
  z.SubN(n);
}

// The counter minus n; JP NZ,wait; JP 212Bh (the advance).
uint32_t WaitOrAdvance(uint32_t machine, uint16_t counter, uint8_t n, uint16_t wait) {
  Z z(machine);
  CounterMinus(z, counter, n);
  if (z.JpIf(z.NZ())) return z.Exit(wait);
  return z.Jp(0x212B);
}

// LD HL,state; INC (HL); RET.
uint32_t Advance(uint32_t machine, uint16_t state) {
  Z z(machine);
  z.LdHL(state);
  z.IncAtHL();
  return z.Ret();
}

// CALL routine.
uint32_t CallOnly(uint32_t machine, uint16_t routine, uint16_t after) {
  Z z(machine);
  return z.Call(routine, after);
}

// INC A; LD (4DA0h),A; LD (4DB7h),A: object 0's status and the status byte
// 0x4DB7 set to 1 (A is 0 after the SUB that found the counter).
void SetObject0Going(Z& z) {
  z.Inc(z.s.a);
  z.StA(0x4DA0);
  z.StA(0x4DB7);
}

}  // namespace

// --- The sequence on 0x4E06 ---------------------------------------------------------

// LD A,(4E06h); RST 20h (TableJumpRestart, the table at 0x210C).
uint32_t ArcadeBlock2108(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E06);
  return z.Rst(0x0020, 0x210C);
}

// LD A,(4D3Ah); SUB 21h; JR NZ,2130h; INC A; LD (4DA0h),A; LD (4DB7h),A;
// CALL 0506h (FillTwoColumns, returning into the advance).
uint32_t ArcadeBlock211A(uint32_t machine) {
  Z z(machine);
  CounterMinus(z, 0x4D3A, 0x21);
  if (z.JrIf(z.NZ())) return z.Exit(0x2130);
  SetObject0Going(z);
  return z.Call(0x0506, 0x212B);
}

uint32_t ArcadeBlock212B(uint32_t machine) { return Advance(machine, 0x4E06); }

// The call run: the mover twice, object 0 twice, 0x0E23, then the end test.
uint32_t ArcadeBlock2130(uint32_t machine) { return CallOnly(machine, 0x1806, 0x2133); }
uint32_t ArcadeBlock2133(uint32_t machine) { return CallOnly(machine, 0x1806, 0x2136); }
uint32_t ArcadeBlock2136(uint32_t machine) { return CallOnly(machine, 0x1B36, 0x2139); }
uint32_t ArcadeBlock2139(uint32_t machine) { return CallOnly(machine, 0x1B36, 0x213C); }
uint32_t ArcadeBlock213C(uint32_t machine) { return CallOnly(machine, 0x0E23, 0x213F); }

// LD A,(4D3Ah); SUB 1Eh; JP NZ,2130h; JP 212Bh: the run repeats until
// 0x4D3A holds 1Eh.
uint32_t ArcadeBlock213F(uint32_t machine) { return WaitOrAdvance(machine, 0x4D3A, 0x1E, 0x2130); }

// LD A,(4D32h); SUB 1Eh; JP NZ,2136h; CALL 1A70h (the initialiser).
uint32_t ArcadeBlock214B(uint32_t machine) {
  Z z(machine);
  CounterMinus(z, 0x4D32, 0x1E);
  if (z.JpIf(z.NZ())) return z.Exit(0x2136);
  return z.Call(0x1A70, 0x2156);
}

// XOR A; LD (4EACh),A; LD (4EBCh),A; CALL 05A5h (FifthStepFlip).
uint32_t ArcadeBlock2156(uint32_t machine) {
  Z z(machine);
  z.Xor(z.s.a);
  z.StA(0x4EAC);
  z.StA(0x4EBC);
  return z.Call(0x05A5, 0x2160);
}

// LD (4D1Ch),HL; LD A,(4D3Ch); LD (4D30h),A; RST 30h (ParameterSlotRestart,
// the three bytes at 0x216A).
uint32_t ArcadeBlock2160(uint32_t machine) {
  Z z(machine);
  z.StHL(0x4D1C);
  z.LdAFrom(0x4D3C);
  z.StA(0x4D30);
  return z.Rst(0x0030, 0x216A);
}

// JP 212Bh: the restart's three bytes, run when its slot table is full.
uint32_t ArcadeBlock216A(uint32_t machine) {
  Z z(machine);
  return z.Jp(0x212B);
}

// Back from the restart: 0x4D32 at 2Fh advances, otherwise the short run.
uint32_t ArcadeBlock216D(uint32_t machine) { return WaitOrAdvance(machine, 0x4D32, 0x2F, 0x2136); }

// 0x4D32 at 3Dh advances, otherwise the call run.
uint32_t ArcadeBlock2178(uint32_t machine) { return WaitOrAdvance(machine, 0x4D32, 0x3D, 0x2130); }

uint32_t ArcadeBlock2186(uint32_t machine) { return CallOnly(machine, 0x1806, 0x2189); }
uint32_t ArcadeBlock2189(uint32_t machine) { return CallOnly(machine, 0x1806, 0x218C); }

// LD A,(4D3Ah); SUB 3Dh; RET NZ; LD (4E06h),A; RST 30h (the three bytes at
// 0x2196): at 3Dh the sequence starts again from state 0.
uint32_t ArcadeBlock218C(uint32_t machine) {
  Z z(machine);
  CounterMinus(z, 0x4D3A, 0x3D);
  if (auto to = z.RetIf(z.NZ())) return *to;
  z.StA(0x4E06);
  return z.Rst(0x0030, 0x2196);
}

// --- The sequence on 0x4E07 ---------------------------------------------------------

// LD A,(4E07h); LD IY,41D2h; RST 20h (the table at 0x21A6).
uint32_t ArcadeBlock219E(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E07);
  z.LdIY(0x41D2);
  return z.Rst(0x0020, 0x21A6);
}

// LD A,01h; LD (45D2h),A; LD (45D3h),A; LD (45F2h),A; LD (45F3h),A;
// CALL 0506h.
uint32_t ArcadeBlock21C2(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.a, 0x01);
  for (const uint16_t colour : {0x45D2, 0x45D3, 0x45F2, 0x45F3}) z.StA(colour);
  return z.Call(0x0506, 0x21D3);
}

// LD (IY+0),60h; LD (IY+1),61h; RST 30h (the three bytes at 0x21DC).
uint32_t ArcadeBlock21D3(uint32_t machine) {
  Z z(machine);
  z.LdToIndex(z.s.iy, 0, 0x60);
  z.LdToIndex(z.s.iy, 1, 0x61);
  return z.Rst(0x0030, 0x21DC);
}

// LD A,(4D3Ah); SUB 2Ch; JP NZ,2130h; INC A; LD (4DA0h),A; LD (4DB7h),A
// (into the advance).
uint32_t ArcadeBlock21E1(uint32_t machine) {
  Z z(machine);
  CounterMinus(z, 0x4D3A, 0x2C);
  if (z.JpIf(z.NZ())) return z.Exit(0x2130);
  SetObject0Going(z);
  return z.Exit(0x21F0);
}

uint32_t ArcadeBlock21F0(uint32_t machine) { return Advance(machine, 0x4E07); }

// LD A,(4D01h); CP 77h; JR Z,2201h; CP 78h; JP NZ,2130h (else into 0x2201).
uint32_t ArcadeBlock21F5(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4D01);
  z.CpN(0x77);
  if (z.JrIf(z.Z())) return z.Exit(0x2201);
  z.CpN(0x78);
  if (z.JpIf(z.NZ())) return z.Exit(0x2130);
  return z.Exit(0x2201);
}

// LD HL,2084h; LD (4D4Eh),HL; LD (4D50h),HL; JR 21F0h.
uint32_t ArcadeBlock2201(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x2084);
  z.StHL(0x4D4E);
  z.StHL(0x4D50);
  return z.Jr(0x21F0);
}

}  // namespace game
