// The arcade program's blocks 0x220C-0x2296: steps of the sequence on
// 0x4E07 that compare the counter at 0x4D01 with their values and draw
// their tile groups through IY (then 0x21F0 advances the step), the shared
// tail at 0x2237 for a counter that does not match, the steps that queue a
// request (RST 28h, whose two bytes follow it), and 0x228D, which ends the
// sequence. Each block carries out its instructions (in the comment beside
// each) in program order and hands back the next program address.
#include "arcade_high_blocks.h"

namespace game {

using Z = ArcadeZ80<>;

namespace {

// LD (IY+0),a; LD (IY+1),b; LD (IY+20h),c; LD (IY+21h),d.
void Group(Z& z, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  z.LdToIndex(z.s.iy, 0x00, a);
  z.LdToIndex(z.s.iy, 0x01, b);
  z.LdToIndex(z.s.iy, 0x20, c);
  z.LdToIndex(z.s.iy, 0x21, d);
}

// LD A,(4D01h); SUB value: Z when the counter holds it.
void CompareCounter(Z& z, uint8_t value) {
  z.LdAFrom(0x4D01);
  z.SubN(value);
}

// The counter compared (JR NZ,2237h), then the four-cell group; JR 21F0h.
template <uint8_t Value, uint8_t A, uint8_t B, uint8_t C, uint8_t D> uint32_t GroupStep(uint32_t machine) {
  Z z(machine);
  CompareCounter(z, Value);
  if (z.JrIf(z.NZ())) return z.Exit(0x2237);
  Group(z, A, B, C, D);
  return z.Jr(0x21F0);
}

}  // namespace

// The counter at 0x78: JP NZ,2237h; LD (IY+0),62h; LD (IY+1),63h; JR 21F0h.
uint32_t ArcadeBlock220C(uint32_t machine) {
  Z z(machine);
  CompareCounter(z, 0x78);
  if (JpIfTaken(z, z.NZ())) return z.Exit(0x2237);
  z.LdToIndex(z.s.iy, 0x00, 0x62);
  z.LdToIndex(z.s.iy, 0x01, 0x63);
  return z.Jr(0x21F0);
}

// The counter at 0x7B: 0x64-0x67.
uint32_t ArcadeBlock221E(uint32_t machine) { return GroupStep<0x7B, 0x64, 0x65, 0x66, 0x67>(machine); }

// The shared tail: CALL 1806h; CALL 1806h; CALL 1B36h; CALL 0E23h; RET (the
// lone return at 0x2243).
uint32_t ArcadeBlock2237(uint32_t machine) { return HighCallBlock<0x1806, 0x223A>(machine); }
uint32_t ArcadeBlock223A(uint32_t machine) { return HighCallBlock<0x1806, 0x223D>(machine); }
uint32_t ArcadeBlock223D(uint32_t machine) { return HighCallBlock<0x1B36, 0x2240>(machine); }
uint32_t ArcadeBlock2240(uint32_t machine) { return HighCallBlock<0x0E23, 0x2243>(machine); }

// The counter at 0x7E: 0x68-0x6B.
uint32_t ArcadeBlock2244(uint32_t machine) { return GroupStep<0x7E, 0x68, 0x69, 0x6A, 0x6B>(machine); }

// The counter at 0x80: JR NZ,2237h; then the request at 0x2264.
uint32_t ArcadeBlock225D(uint32_t machine) {
  Z z(machine);
  CompareCounter(z, 0x80);
  if (z.JrIf(z.NZ())) return z.Exit(0x2237);
  return z.Exit(0x2264);
}

// RST 28h: the request at 0x2265, then the lone return at 0x2267.
uint32_t ArcadeBlock2264(uint32_t machine) { return HighCommandBlock<0x2264>(machine); }

// JR 21F0h.
uint32_t ArcadeBlock2268(uint32_t machine) {
  Z z(machine);
  return z.Jr(0x21F0);
}

// LD HL,4D01h; INC (HL); INC (HL); LD (IY+0),6Ch; LD (IY+1),6Dh;
// LD (IY+20h),40h; LD (IY+21h),40h; RST 28h (the request at 0x2280, then
// 0x2282).
uint32_t ArcadeBlock226A(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4D01);
  z.IncAtHL();
  z.IncAtHL();
  Group(z, 0x6C, 0x6D, 0x40, 0x40);
  return z.Rst(0x0028, 0x2280);
}

// RST 28h: the request at 0x2287, then the lone return at 0x2289.
uint32_t ArcadeBlock2286(uint32_t machine) { return HighCommandBlock<0x2286>(machine); }

// JP 21F0h.
uint32_t ArcadeBlock228A(uint32_t machine) {
  Z z(machine);
  return z.Jp(0x21F0);
}

// The sequence's end: XOR A; LD (4E07h),A; LD HL,4E04h; INC (HL); INC (HL);
// RET.
uint32_t ArcadeBlock228D(uint32_t machine) {
  Z z(machine);
  z.Xor(z.s.a);
  z.StA(0x4E07);
  z.LdHL(0x4E04);
  z.IncAtHL();
  z.IncAtHL();
  return z.Ret();
}

}  // namespace game
