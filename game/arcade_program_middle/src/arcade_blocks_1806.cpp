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

// The mode byte: pattern 1 (0x4D4A), or pattern 2 at 0x182F.
uint32_t ArcadeBlock1811(uint32_t machine) { return RateTest(machine, 0x4DA6, 0x182F, 0x4D4A, 0x1843); }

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

namespace {

// LD A,r; AND 07h; CP 04h; JP Z,1985h; JP C,below; DEC r; JP 1985h: r's
// low three bits one unit toward 4 (the increment at `below`).
uint32_t PullTowardTheMiddle(Z& z, uint8_t& r, uint16_t below) {
  z.Ld(z.s.a, r);
  z.AndN(0x07);
  z.CpN(0x04);
  if (z.JpIf(z.Z())) return z.Exit(0x1985);
  if (z.JpIf(z.C())) return z.Exit(below);
  z.Dec(r);
  return z.Jp(0x1985);
}

}  // namespace

// LD A,(4D30h); RRCA; JP C,1975h; LD A,L; AND 07h; CP 04h; JP Z,1985h;
// JP C,1971h; DEC L; JP 1985h.
uint32_t ArcadeBlock195B(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4D30);
  z.Rrca();
  if (z.JpIf(z.C())) return z.Exit(0x1975);
  return PullTowardTheMiddle(z, z.s.l, 0x1971);
}

// INC L; JP 1985h.
uint32_t ArcadeBlock1971(uint32_t machine) {
  Z z(machine);
  z.Inc(z.s.l);
  return z.Jp(0x1985);
}

// --- Move end and place check ---------------------------------------------------------

// LD A,H; AND 07h; CP 04h; JP Z,1985h; JP C,1984h; DEC H; JP 1985h.
uint32_t ArcadeBlock1975(uint32_t machine) {
  Z z(machine);
  return PullTowardTheMiddle(z, z.s.h, 0x1984);
}

// INC H (into 0x1985).
uint32_t ArcadeBlock1984(uint32_t machine) {
  Z z(machine);
  z.Inc(z.s.h);
  return z.Exit(0x1985);
}

// LD (4D08h),HL; CALL 2018h.
uint32_t ArcadeBlock1985(uint32_t machine) {
  Z z(machine);
  z.StHL(0x4D08);
  return z.Call(0x2018, 0x198B);
}

// LD (4D39h),HL; LD IX,4DBFh; LD A,(IX+0); LD (IX+0),00h; AND A; RET NZ;
// LD A,(4DD2h); AND A; JP Z,19CDh; LD A,(4DD4h); AND A; JP Z,19CDh;
// LD HL,(4D08h); LD DE,8094h; AND A; SBC HL,DE (for its flags: HL keeps the
// word); JP NZ,19CDh; LD B,19h; LD C,A; CALL 0042h (QueuePair).
uint32_t ArcadeBlock198B(uint32_t machine) {
  Z z(machine);
  z.StHL(0x4D39);
  z.LdIX(0x4DBF);
  z.LdFromIndex(z.s.a, z.s.ix, 0);
  z.LdToIndex(z.s.ix, 0, 0x00);
  z.And(z.s.a);
  if (auto to = z.RetIf(z.NZ())) return *to;
  TestByteOf(z, 0x4DD2);
  if (z.JpIf(z.Z())) return z.Exit(0x19CD);
  TestByteOf(z, 0x4DD4);
  if (z.JpIf(z.Z())) return z.Exit(0x19CD);
  z.LdHLFrom(0x4D08);
  z.LdDE(0x8094);
  z.And(z.s.a);
  const uint16_t position = z.s.HL();
  z.SbcHL(z.s.DE());
  z.s.SetHL(position);
  if (z.JpIf(z.NZ())) return z.Exit(0x19CD);
  z.LdN(z.s.b, 0x19);
  z.Ld(z.s.c, z.s.a);
  return z.Call(0x0042, 0x19B8);
}

// LD B,1Ch; LD C,15h; ADD A,C; LD C,A; CALL 0042h.
uint32_t ArcadeBlock19B8(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.b, 0x1C);
  z.LdN(z.s.c, 0x15);
  z.Add(z.s.c);
  z.Ld(z.s.c, z.s.a);
  return z.Call(0x0042, 0x19C1);
}

// CALL 1004h.
uint32_t ArcadeBlock19C1(uint32_t machine) {
  Z z(machine);
  return z.Call(0x1004, 0x19C4);
}

// RST 30h (ParameterSlotRestart, the request bytes at 0x19C5).
uint32_t ArcadeBlock19C4(uint32_t machine) {
  Z z(machine);
  return z.Rst(0x0030, 0x19C5);
}

// LD HL,4EBCh; SET 2,(HL) (into 0x19CD).
uint32_t ArcadeBlock19C8(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4EBC);
  z.SetAtHL(2);
  return z.Exit(0x19CD);
}

// LD A,0FFh; LD (4D9Dh),A; LD HL,(4D39h); CALL 0065h (PlaceAddressVector).
uint32_t ArcadeBlock19CD(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.a, 0xFF);
  z.StA(0x4D9D);
  z.LdHLFrom(0x4D39);
  return z.Call(0x0065, 0x19D8);
}

// LD A,(HL); CP 10h; JR Z,19E0h; CP 14h; RET NZ (else into 0x19E0).
uint32_t ArcadeBlock19D8(uint32_t machine) {
  Z z(machine);
  z.LdFromHL(z.s.a);
  z.CpN(0x10);
  if (z.JrIf(z.Z())) return z.Exit(0x19E0);
  z.CpN(0x14);
  if (auto to = z.RetIf(z.NZ())) return *to;
  return z.Exit(0x19E0);
}

// LD IX,4E0Eh; INC (IX+0); SRL A; AND 07h; LD B,40h; LD (HL),B; LD C,A;
// SRL C; LD B,19h; CALL 0042h.
uint32_t ArcadeBlock19E0(uint32_t machine) {
  Z z(machine);
  z.LdIX(0x4E0E);
  z.IncAtIndex(z.s.ix, 0);
  z.Srl(z.s.a);
  z.AndN(0x07);
  z.LdN(z.s.b, 0x40);
  z.LdToHL(z.s.b);
  z.Ld(z.s.c, z.s.a);
  z.Srl(z.s.c);
  z.LdN(z.s.b, 0x19);
  return z.Call(0x0042, 0x19F6);
}

// INC A; CP 01h; JP Z,19FDh; ADD A,A (into 0x19FD).
uint32_t ArcadeBlock19F6(uint32_t machine) {
  Z z(machine);
  z.Inc(z.s.a);
  z.CpN(0x01);
  if (z.JpIf(z.Z())) return z.Exit(0x19FD);
  z.Add(z.s.a);
  return z.Exit(0x19FD);
}

// LD (4D9Dh),A; CALL 1B08h.
uint32_t ArcadeBlock19FD(uint32_t machine) {
  Z z(machine);
  z.StA(0x4D9D);
  return z.Call(0x1B08, 0x1A03);
}

// CALL 1A6Ah.
uint32_t ArcadeBlock1A03(uint32_t machine) {
  Z z(machine);
  return z.Call(0x1A6A, 0x1A06);
}

// LD HL,4EBCh; LD A,(4E0Eh); RRCA; JR C,1A14h; RES 0,(HL); RES 1,(HL); RET.
uint32_t ArcadeBlock1A06(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4EBC);
  z.LdAFrom(0x4E0E);
  z.Rrca();
  if (z.JrIf(z.C())) return z.Exit(0x1A14);
  z.ResAtHL(0);
  z.ResAtHL(1);
  return z.Ret();
}

// RES 0,(HL); SET 1,(HL); RET.
uint32_t ArcadeBlock1A14(uint32_t machine) {
  Z z(machine);
  z.ResAtHL(0);
  z.SetAtHL(1);
  return z.Ret();
}

// LD HL,4D1Ch; LD A,(HL); AND A; JP Z,1A2Eh; LD A,(4D08h); AND 07h;
// CP 04h; JP Z,1A38h; JP 1A5Ch.
uint32_t ArcadeBlock1A19(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4D1C);
  z.LdFromHL(z.s.a);
  z.And(z.s.a);
  if (z.JpIf(z.Z())) return z.Exit(0x1A2E);
  z.LdAFrom(0x4D08);
  z.AndN(0x07);
  z.CpN(0x04);
  if (z.JpIf(z.Z())) return z.Exit(0x1A38);
  return z.Jp(0x1A5C);
}

// LD A,(4D09h); AND 07h; CP 04h; JP NZ,1A5Ch (else into 0x1A38).
uint32_t ArcadeBlock1A2E(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4D09);
  z.AndN(0x07);
  z.CpN(0x04);
  if (z.JpIf(z.NZ())) return z.Exit(0x1A5C);
  return z.Exit(0x1A38);
}

// LD A,05h; CALL 1ED0h.
uint32_t ArcadeBlock1A38(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.a, 0x05);
  return z.Call(0x1ED0, 0x1A3D);
}

// JR C,1A42h; RST 28h (QueuePairRestart, the two bytes at 0x1A40).
uint32_t ArcadeBlock1A3D(uint32_t machine) {
  Z z(machine);
  if (z.JrIf(z.C())) return z.Exit(0x1A42);
  return z.Rst(0x0028, 0x1A40);
}

// The look-ahead pair plus the requested step.
uint32_t ArcadeBlock1A42(uint32_t machine) { return PairCall(machine, 0x4D26, 0x4D12, 0x2000, 0x1A4D); }

// LD (4D12h),HL; LD HL,(4D26h); LD (4D1Ch),HL; LD A,(4D3Ch); LD (4D30h),A
// (into 0x1A5C).
uint32_t ArcadeBlock1A4D(uint32_t machine) {
  Z z(machine);
  z.StHL(0x4D12);
  z.LdHLFrom(0x4D26);
  z.StHL(0x4D1C);
  z.LdAFrom(0x4D3C);
  z.StA(0x4D30);
  return z.Exit(0x1A5C);
}

// The moved pair again.
uint32_t ArcadeBlock1A5C(uint32_t machine) { return PairCall(machine, 0x4D1C, 0x4D08, 0x2000, 0x1A67); }

// JP 1985h.
uint32_t ArcadeBlock1A67(uint32_t machine) {
  Z z(machine);
  return z.Jp(0x1985);
}

// --- Initialiser and step requests --------------------------------------------------

// LD A,(4D9Dh); CP 06h; RET NZ (else into 0x1A70).
uint32_t ArcadeBlock1A6A(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x4D9D);
  z.CpN(0x06);
  if (auto to = z.RetIf(z.NZ())) return *to;
  return z.Exit(0x1A70);
}

// LD HL,(4DBDh); LD (4DCBh),HL; LD A,01h; LD (nn),A for 4DA6h-4DAAh and
// 4DB1h-4DB5h; XOR A; LD (4DC8h),A; LD (4DD0h),A; LD IX,4C00h;
// LD (IX+2/4/6/8),1Ch; LD (IX+3/5/7/9),11h; LD HL,4EACh; SET 5,(HL);
// RES 7,(HL); RET.
uint32_t ArcadeBlock1A70(uint32_t machine) {
  Z z(machine);
  z.LdHLFrom(0x4DBD);
  z.StHL(0x4DCB);
  z.LdN(z.s.a, 0x01);
  for (const uint16_t at : {0x4DA6, 0x4DA7, 0x4DA8, 0x4DA9, 0x4DAA, 0x4DB1, 0x4DB2, 0x4DB3, 0x4DB4, 0x4DB5}) z.StA(at);
  z.Xor(z.s.a);
  z.StA(0x4DC8);
  z.StA(0x4DD0);
  z.LdIX(0x4C00);
  for (int8_t d = 2; d <= 8; d += 2) z.LdToIndex(z.s.ix, d, 0x1C);
  for (int8_t d = 3; d <= 9; d += 2) z.LdToIndex(z.s.ix, d, 0x11);
  z.LdHL(0x4EAC);
  z.SetAtHL(5);
  z.ResAtHL(7);
  return z.Ret();
}

namespace {

// LD HL,(step of k); code k into A (XOR A for 0, else LD A,k);
// LD (4D3Ch),A: the request's first half.
void RequestStep(Z& z, uint8_t k) {
  z.LdHLFrom(uint16_t(0x32FF + 2 * k));
  if (k == 0) {
    z.Xor(z.s.a);
  } else {
    z.LdN(z.s.a, k);
  }
  z.StA(0x4D3C);
}

// LD (4D26h),HL; LD B,00h; JP 18E4h.
uint32_t RequestProbe(Z& z) {
  z.StHL(0x4D26);
  z.LdN(z.s.b, 0x00);
  return z.Jp(0x18E4);
}

uint32_t Request(uint32_t machine, uint8_t k) {
  Z z(machine);
  RequestStep(z, k);
  return RequestProbe(z);
}

}  // namespace

// Code 2 (into 0x1AD1).
uint32_t ArcadeBlock1AC9(uint32_t machine) {
  Z z(machine);
  RequestStep(z, 2);
  return z.Exit(0x1AD1);
}

uint32_t ArcadeBlock1AD1(uint32_t machine) {
  Z z(machine);
  return RequestProbe(z);
}

uint32_t ArcadeBlock1AD9(uint32_t machine) { return Request(machine, 0); }
uint32_t ArcadeBlock1AE8(uint32_t machine) { return Request(machine, 3); }
uint32_t ArcadeBlock1AF8(uint32_t machine) { return Request(machine, 1); }

// --- Count selection and object 0's head ---------------------------------------------

namespace {

// LD HL,count; INC (HL); RET.
uint32_t Count(Z& z, uint16_t count) {
  z.LdHL(count);
  z.IncAtHL();
  return z.Ret();
}

// LD A,(status); AND A; JP Z,next; then the count.
uint32_t CountUnlessZero(uint32_t machine, uint16_t status, uint16_t next, uint16_t count) {
  Z z(machine);
  TestByteOf(z, status);
  if (z.JpIf(z.Z())) return z.Exit(next);
  return Count(z, count);
}

}  // namespace

// 0x4E12 set: 0x4D9F counted.
uint32_t ArcadeBlock1B08(uint32_t machine) { return CountUnlessZero(machine, 0x4E12, 0x1B14, 0x4D9F); }

// LD A,(4DA3h); AND A; RET NZ; then 0x4DA2 set: 0x4E11 counted.
uint32_t ArcadeBlock1B14(uint32_t machine) {
  Z z(machine);
  TestByteOf(z, 0x4DA3);
  if (auto to = z.RetIf(z.NZ())) return *to;
  TestByteOf(z, 0x4DA2);
  if (z.JpIf(z.Z())) return z.Exit(0x1B25);
  return Count(z, 0x4E11);
}

uint32_t ArcadeBlock1B25(uint32_t machine) { return CountUnlessZero(machine, 0x4DA1, 0x1B31, 0x4E10); }

uint32_t ArcadeBlock1B31(uint32_t machine) {
  Z z(machine);
  return Count(z, 0x4E0F);
}

// LD A,(4DA0h); AND A; RET Z; LD A,(4DACh); AND A; RET NZ; CALL 20D7h.
uint32_t ArcadeBlock1B36(uint32_t machine) {
  Z z(machine);
  TestByteOf(z, 0x4DA0);
  if (auto to = z.RetIf(z.Z())) return *to;
  TestByteOf(z, 0x4DAC);
  if (auto to = z.RetIf(z.NZ())) return *to;
  return z.Call(0x20D7, 0x1B43);
}

// LD HL,(4D31h); LD BC,4D99h; CALL 205Ah.
uint32_t ArcadeBlock1B43(uint32_t machine) {
  Z z(machine);
  z.LdHLFrom(0x4D31);
  z.LdBC(0x4D99);
  return z.Call(0x205A, 0x1B4C);
}

// Object 0's rate tests: flag A (pattern 0x4D5E), flag B (0x4D5A), the third
// flag 0x4DB7 (0x4D4E); on to the fourth test at 0x1BA6.
uint32_t ArcadeBlock1B4C(uint32_t machine) { return RateTest(machine, 0x4D99, 0x1B6A, 0x4D5E, 0x1BD8); }
uint32_t ArcadeBlock1B6A(uint32_t machine) { return RateTest(machine, 0x4DA7, 0x1B88, 0x4D5A, 0x1BD8); }
uint32_t ArcadeBlock1B88(uint32_t machine) { return RateTest(machine, 0x4DB7, 0x1BA6, 0x4D4E, 0x1BD8); }

}  // namespace game
