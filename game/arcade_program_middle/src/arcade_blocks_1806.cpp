// The arcade program's mover at 0x1806, its first three stages: the pacing
// (a countdown, then a 32-bit rate pattern rotated one bit a call), the
// input selection (the port the selector names, a step at once outside the
// band 0x21-0x3A of 0x4D3A, a request inside it) and the probe and step
// (the place ahead probed with the requested step, then the current one;
// the step adopted, the centring test, the move and the pull across the
// step toward the middle of its group of eight). Each block carries out its
// instructions (in the comment beside each) in program order and hands back
// the next address.
#include "arcade_middle_blocks.h"

namespace game {

using Z = ArcadeZ80<>;

// --- Pacing --------------------------------------------------------------------

// LD HL,4D9Dh; LD A,0FFh; CP (HL); JP Z,1811h; DEC (HL); RET.
uint32_t ArcadeBlock1806(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4D9D);
  z.LdN(z.s.a, 0xFF);
  z.CpFromHL();
  if (z.JpIf(z.Z())) return z.Exit(0x1811);
  z.DecAtHL();
  return z.Ret();
}

namespace {

// LD HL,(low); ADD HL,HL; LD (low),HL; LD HL,(high); ADC HL,HL;
// LD (high),HL; RET NC; LD HL,low; INC (HL): the pattern at `high` (bits
// 16-31) and `high` + 2 (bits 0-15) rotated left by one. False when the
// bit rotated out was 0 and the block returned (`to` holds the popped word).
bool RotatePattern(Z& z, uint16_t high, uint32_t& to) {
  const uint16_t low = uint16_t(high + 2);
  z.LdHLFrom(low);
  z.AddHL(z.s.HL());
  z.StHL(low);
  z.LdHLFrom(high);
  z.AdcHL(z.s.HL());
  z.StHL(high);
  if (auto popped = z.RetIf(z.NC())) return to = *popped, false;
  z.LdHL(low);
  z.IncAtHL();
  return true;
}

}  // namespace

// LD A,(4DA6h); AND A; JP Z,182Fh; pattern 1 (0x4D4A) rotated; JP 1843h.
uint32_t ArcadeBlock1811(uint32_t machine) {
  Z z(machine);
  TestByteOf(z, 0x4DA6);
  if (z.JpIf(z.Z())) return z.Exit(0x182F);
  uint32_t to = 0;
  if (!RotatePattern(z, 0x4D4A, to)) return to;
  return z.Jp(0x1843);
}

// Pattern 2 (0x4D46) rotated (into 0x1843).
uint32_t ArcadeBlock182F(uint32_t machine) {
  Z z(machine);
  uint32_t to = 0;
  if (!RotatePattern(z, 0x4D46, to)) return to;
  return z.Exit(0x1843);
}

// --- Input selection ------------------------------------------------------------

// LD A,(4E0Eh); LD (4D9Eh),A; LD A,(4E72h); LD C,A; LD A,(4E09h); AND C;
// LD C,A; LD HL,4D3Ah; LD A,(HL); LD B,21h; SUB B; JP C,1864h; LD A,(HL);
// LD B,3Bh; SUB B; JP C,18ABh (else into 0x1864).
uint32_t ArcadeBlock1843(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4E0E);
  z.StA(0x4D9E);
  z.LdAFrom(0x4E72);
  z.Ld(z.s.c, z.s.a);
  z.LdAFrom(0x4E09);
  z.And(z.s.c);
  z.Ld(z.s.c, z.s.a);
  z.LdHL(0x4D3A);
  z.LdFromHL(z.s.a);
  z.LdN(z.s.b, 0x21);
  z.Sub(z.s.b);
  if (z.JpIf(z.C())) return z.Exit(0x1864);
  z.LdFromHL(z.s.a);
  z.LdN(z.s.b, 0x3B);
  z.Sub(z.s.b);
  if (z.JpIf(z.C())) return z.Exit(0x18AB);
  return z.Exit(0x1864);
}

namespace {

// LD A,(4E00h); CP 01h; JP Z,1A19h; LD A,(4E04h); CP 10h; JP NC,1A19h;
// LD A,C; AND A; JP Z,port0; LD A,(5040h); JR ported.
uint32_t DivertOrReadPort(Z& z, uint16_t port0, uint16_t ported) {
  z.LdAFrom(0x4E00);
  z.CpN(0x01);
  if (z.JpIf(z.Z())) return z.Exit(0x1A19);
  z.LdAFrom(0x4E04);
  z.CpN(0x10);
  if (z.JpIf(z.NC())) return z.Exit(0x1A19);
  z.Ld(z.s.a, z.s.c);
  z.And(z.s.a);
  if (z.JpIf(z.Z())) return z.Exit(port0);
  z.LdAFrom(0x5040);
  return z.Jr(ported);
}

// LD A,(5000h) (into the port's tests).
uint32_t ReadPort0(uint32_t machine, uint16_t ported) {
  Z z(machine);
  z.LdAFrom(0x5000);
  return z.Exit(ported);
}

// BIT b,A; JP NZ,inactive; LD HL,(step); LD (4D1Ch),HL; code into A;
// LD (4D30h),A; JP 1950h: the step of `code` taken at once when its bit
// reads 0.
uint32_t StepAtOnce(uint32_t machine, int bit, uint16_t inactive, uint8_t code) {
  Z z(machine);
  z.Bit(bit, z.s.a);
  if (z.JpIf(z.NZ())) return z.Exit(inactive);
  z.LdHLFrom(uint16_t(0x32FF + 2 * code));
  z.StHL(0x4D1C);
  if (code == 0) {
    z.Xor(z.s.a);  // XOR A
  } else {
    z.LdN(z.s.a, code);
  }
  z.StA(0x4D30);
  return z.Jp(0x1950);
}

}  // namespace

// LD A,1; LD (4DBFh),A; then the diversions and the port.
uint32_t ArcadeBlock1864(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.a, 1);
  z.StA(0x4DBF);
  return DivertOrReadPort(z, 0x1883, 0x1886);
}

uint32_t ArcadeBlock1883(uint32_t machine) { return ReadPort0(machine, 0x1886); }
// Bit 1: code 2 (LD A,02h).
uint32_t ArcadeBlock1886(uint32_t machine) { return StepAtOnce(machine, 1, 0x1899, 2); }
// Bit 2: code 0 (XOR A).
uint32_t ArcadeBlock1899(uint32_t machine) { return StepAtOnce(machine, 2, 0x1950, 0); }

uint32_t ArcadeBlock18AB(uint32_t machine) {
  Z z(machine);
  return DivertOrReadPort(z, 0x18C5, 0x18C8);
}

uint32_t ArcadeBlock18C5(uint32_t machine) { return ReadPort0(machine, 0x18C8); }

// BIT 1,A; JP Z,1AC9h; BIT 2,A; JP Z,1AD9h; BIT 0,A; JP Z,1AE8h; BIT 3,A;
// JP Z,1AF8h (else into 0x18DC).
uint32_t ArcadeBlock18C8(uint32_t machine) {
  Z z(machine);
  for (const auto& [bit, request] : {std::pair<int, uint16_t>{1, 0x1AC9}, {2, 0x1AD9}, {0, 0x1AE8}, {3, 0x1AF8}}) {
    z.Bit(bit, z.s.a);
    if (z.JpIf(z.Z())) return z.Exit(request);
  }
  return z.Exit(0x18DC);
}

// --- Probe and step ----------------------------------------------------------------

// LD HL,(4D1Ch); LD (4D26h),HL; LD B,01h (into 0x18E4).
uint32_t ArcadeBlock18DC(uint32_t machine) {
  Z z(machine);
  z.LdHLFrom(0x4D1C);
  z.StHL(0x4D26);
  z.LdN(z.s.b, 0x01);
  return z.Exit(0x18E4);
}

namespace {

// LD IX,ix; LD IY,iy; CALL routine: a pair helper on the two pairs.
uint32_t PairCall(uint32_t machine, uint16_t ix, uint16_t iy, uint16_t routine, uint16_t after) {
  Z z(machine);
  z.LdIX(ix);
  z.LdIY(iy);
  return z.Call(routine, after);
}

}  // namespace

// The place byte ahead: the requested step from the cell pair.
uint32_t ArcadeBlock18E4(uint32_t machine) { return PairCall(machine, 0x4D26, 0x4D39, 0x200F, 0x18EF); }

namespace {

// LD A,(coordinate); AND 07h; CP 04h; RET Z: true when the coordinate is
// centred and the block returned (`to` holds the popped word).
bool Centred(Z& z, uint16_t coordinate, uint32_t& to) {
  z.LdAFrom(coordinate);
  z.AndN(0x07);
  z.CpN(0x04);
  if (auto popped = z.RetIf(z.Z())) return to = *popped, true;
  return false;
}

// AND 0C0h; SUB 0C0h; JP NZ,free: true when the place byte in A is
// blocked (0xC0-0xFF).
bool Blocked(Z& z, uint16_t free, uint32_t& to) {
  z.AndN(0xC0);
  z.SubN(0xC0);
  if (z.JpIf(z.NZ())) return to = z.Exit(free), false;
  return true;
}

// LD A,(4D30h); RRCA; JP C,set; then the centring test on 0x4D09 and
// JR on: the axis bit's two ways of the centring test.
uint32_t AxisCentring(Z& z, uint16_t set, uint16_t on) {
  z.LdAFrom(0x4D30);
  z.Rrca();
  if (z.JpIf(z.C())) return z.Exit(set);
  uint32_t to = 0;
  if (Centred(z, 0x4D09, to)) return to;
  return z.Jr(on);
}

// The centring test on 0x4D08; JP on.
uint32_t FirstCentring(uint32_t machine, uint16_t on) {
  Z z(machine);
  uint32_t to = 0;
  if (Centred(z, 0x4D08, to)) return to;
  return z.Jp(on);
}

}  // namespace

// AND 0C0h; SUB 0C0h; JP NZ,1940h; DEC B; JP NZ,1916h; LD A,(4D30h); RRCA;
// JP C,190Bh; LD A,(4D09h); AND 07h; CP 04h; RET Z; JR 1940h.
uint32_t ArcadeBlock18EF(uint32_t machine) {
  Z z(machine);
  uint32_t to = 0;
  if (!Blocked(z, 0x1940, to)) return to;
  z.Dec(z.s.b);
  if (z.JpIf(z.NZ())) return z.Exit(0x1916);
  return AxisCentring(z, 0x190B, 0x1940);
}

uint32_t ArcadeBlock190B(uint32_t machine) { return FirstCentring(machine, 0x1940); }

// LD IX,4D1Ch; CALL 200Fh.
uint32_t ArcadeBlock1916(uint32_t machine) {
  Z z(machine);
  z.LdIX(0x4D1C);
  return z.Call(0x200F, 0x191D);
}

// AND 0C0h; SUB 0C0h; JP NZ,1950h; LD A,(4D30h); RRCA; JP C,1935h;
// LD A,(4D09h); AND 07h; CP 04h; RET Z; JR 1950h.
uint32_t ArcadeBlock191D(uint32_t machine) {
  Z z(machine);
  uint32_t to = 0;
  if (!Blocked(z, 0x1950, to)) return to;
  return AxisCentring(z, 0x1935, 0x1950);
}

uint32_t ArcadeBlock1935(uint32_t machine) { return FirstCentring(machine, 0x1950); }

// LD HL,(4D26h); LD (4D1Ch),HL; DEC B; JP Z,1950h; LD A,(4D3Ch);
// LD (4D30h),A (into 0x1950).
uint32_t ArcadeBlock1940(uint32_t machine) {
  Z z(machine);
  z.LdHLFrom(0x4D26);
  z.StHL(0x4D1C);
  z.Dec(z.s.b);
  if (z.JpIf(z.Z())) return z.Exit(0x1950);
  z.LdAFrom(0x4D3C);
  z.StA(0x4D30);
  return z.Exit(0x1950);
}

// The moved pair: the position plus the current step.
uint32_t ArcadeBlock1950(uint32_t machine) { return PairCall(machine, 0x4D1C, 0x4D08, 0x2000, 0x195B); }

// LD A,(4D30h); RRCA; JP C,1975h; LD A,L; AND 07h; CP 04h; JP Z,1985h;
// JP C,1971h; DEC L; JP 1985h.
uint32_t ArcadeBlock195B(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4D30);
  z.Rrca();
  if (z.JpIf(z.C())) return z.Exit(0x1975);
  z.Ld(z.s.a, z.s.l);
  z.AndN(0x07);
  z.CpN(0x04);
  if (z.JpIf(z.Z())) return z.Exit(0x1985);
  if (z.JpIf(z.C())) return z.Exit(0x1971);
  z.Dec(z.s.l);
  return z.Jp(0x1985);
}

// INC L; JP 1985h.
uint32_t ArcadeBlock1971(uint32_t machine) {
  Z z(machine);
  z.Inc(z.s.l);
  return z.Jp(0x1985);
}

}  // namespace game
