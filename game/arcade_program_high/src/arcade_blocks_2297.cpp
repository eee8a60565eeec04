// The arcade program's blocks 0x2297-0x2304: the step of the sequence on
// 0x4E08 (its routine from the word table after the RST 20h at 0x229A) and
// the six steps, which test a RAM byte and jump to 0x2130 until it holds
// their value, then act once and raise 0x4E08 (the last sets it to 0 and
// queues a request). Each block carries out its instructions (in the
// comment beside each) in program order and hands back the next program
// address.
#include "arcade_high_blocks.h"

namespace game {

using Z = ArcadeZ80<>;

namespace {

// LD A,(at); SUB value; JR Z,22B9h (the step done); the next address else.
uint32_t DoneAt(uint16_t at, uint8_t value, uint16_t otherwise, uint32_t machine) {
  Z z(machine);
  z.LdAFrom(at);
  z.SubN(value);
  if (z.JrIf(z.Z())) return z.Exit(0x22B9);
  return z.Exit(otherwise);
}

}  // namespace

// LD A,(4E08h); RST 20h: step A of the table at 0x229B.
uint32_t ArcadeBlock2297(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E08);
  return z.Rst(0x0020, 0x229B);
}

// LD A,(4D3Ah); SUB 25h; JP NZ,2130h; INC A; LD (4DA0h),A; LD (4DB7h),A;
// CALL 0506h.
uint32_t ArcadeBlock22A7(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4D3A);
  z.SubN(0x25);
  if (JpIfTaken(z, z.NZ())) return z.Exit(0x2130);
  z.Inc(z.s.a);
  z.StA(0x4DA0);
  z.StA(0x4DB7);
  return z.Call(0x0506, 0x22B9);
}

// The step done: LD HL,4E08h; INC (HL); RET.
uint32_t ArcadeBlock22B9(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4E08);
  z.IncAtHL();
  return z.Ret();
}

// LD A,(4D01h); CP FFh; JR Z,22CAh; CP FEh; JP NZ,2130h.
uint32_t ArcadeBlock22BE(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4D01);
  z.CpN(0xFF);
  if (z.JrIf(z.Z())) return z.Exit(0x22CA);
  z.CpN(0xFE);
  if (JpIfTaken(z, z.NZ())) return z.Exit(0x2130);
  return z.Exit(0x22CA);
}

// INC A; INC A; LD (4D01h),A; LD A,1; LD (4DB1h),A; CALL 1EFEh.
uint32_t ArcadeBlock22CA(uint32_t machine) {
  Z z(machine);
  z.Inc(z.s.a);
  z.Inc(z.s.a);
  z.StA(0x4D01);
  z.LdN(z.s.a, 1);
  z.StA(0x4DB1);
  return z.Call(0x1EFE, 0x22D7);
}

// RST 28h: the request at 0x22D8, then the lone return at 0x22DA.
uint32_t ArcadeBlock22D7(uint32_t machine) { return HighCommandBlock<0x22D7>(machine); }

// JR 22B9h.
uint32_t ArcadeBlock22DB(uint32_t machine) {
  Z z(machine);
  return z.Jr(0x22B9);
}

// 0x4D32 at 0x2D: done; else on into 0x22E4.
uint32_t ArcadeBlock22DD(uint32_t machine) { return DoneAt(0x4D32, 0x2D, 0x22E4, machine); }

// LD A,(4D00h); LD (4DD2h),A; LD A,(4D01h); SUB 8; LD (4DD3h),A; JP 2130h.
uint32_t ArcadeBlock22E4(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4D00);
  z.StA(0x4DD2);
  z.LdAFrom(0x4D01);
  z.SubN(8);
  z.StA(0x4DD3);
  return z.Jp(0x2130);
}

// 0x4D32 at 0x1E: done; else JR 22E4h.
uint32_t ArcadeBlock22F5(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4D32);
  z.SubN(0x1E);
  if (z.JrIf(z.Z())) return z.Exit(0x22B9);
  return z.Jr(0x22E4);
}

// The last step: XOR A; LD (4E08h),A; RST 28h (the request at 0x2303, then
// 0x2305).
uint32_t ArcadeBlock22FE(uint32_t machine) {
  Z z(machine);
  z.Xor(z.s.a);
  z.StA(0x4E08);
  return z.Rst(0x0028, 0x2303);
}

}  // namespace game
