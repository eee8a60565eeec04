// The arcade program's blocks 0x2419-0x2727: the cell list drawn with its
// mirror images, the tile 0x10 pattern (drawn, recorded and reset), colour
// RAM by its setting, the RAM tables of a new start, the nibbles of 0x4E71
// and the DIP switches decoded into the settings bytes. Each block carries
// out its instructions (in the comment beside each) in program order and
// hands back the next program address.
#include "arcade_high_blocks.h"

namespace game {

using Z = ArcadeZ80<>;

// --- The cell list and its mirror ----------------------------------------------------

// LD HL,4000h (the last cell); LD BC,3435h (the list).
uint32_t ArcadeBlock2419(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4000);
  z.LdBC(0x3435);
  return z.Exit(0x241F);
}

// LD A,(BC); AND A; RET Z (the end); JP M,242Ch (a code); a skip: LD E,A;
// LD D,0; ADD HL,DE; DEC HL; INC BC; LD A,(BC) (its code).
uint32_t ArcadeBlock241F(uint32_t machine) {
  Z z(machine);
  z.Count(7);
  z.s.a = z.Read(z.s.BC());
  z.And(z.s.a);
  if (auto next = z.RetIf(z.Z())) return *next;
  if (JpIfTaken(z, z.s.f & kArcadeFlagS)) return z.Exit(0x242C);
  z.Ld(z.s.e, z.s.a);
  z.LdN(z.s.d, 0);
  z.AddHL(z.s.DE());
  z.DecHL();
  z.IncBC();
  z.Count(7);
  z.s.a = z.Read(z.s.BC());
  return z.Exit(0x242C);
}

// INC HL; LD (HL),A (the cell); PUSH AF; PUSH HL; LD A,L; ADD A,A; AND 3Eh;
// LD L,A; LD H,0; LD DE,83E0h; ADD HL,DE; POP DE (the cell); AND A;
// SBC HL,DE (the mirror cell); POP AF; XOR 1; LD (HL),A; EX DE,HL; INC BC;
// JP 241Fh.
uint32_t ArcadeBlock242C(uint32_t machine) {
  Z z(machine);
  z.IncHL();
  z.LdToHL(z.s.a);
  z.Push(z.s.AF());
  z.Push(z.s.HL());
  z.Ld(z.s.a, z.s.l);
  z.Add(z.s.a);
  z.AndN(0x3E);
  z.Ld(z.s.l, z.s.a);
  z.LdN(z.s.h, 0);
  z.LdDE(0x83E0);
  z.AddHL(z.s.DE());
  z.s.SetDE(z.Pop());
  z.And(z.s.a);
  z.SbcHL(z.s.DE());
  z.PopAF();
  z.XorN(0x01);
  z.LdToHL(z.s.a);
  z.ExDEHL();
  z.IncBC();
  return z.Jp(0x241F);
}

// --- The tile 0x10 pattern -------------------------------------------------------------

namespace {

// LD HL,4000h; LD IX,4E16h (the bitmap); LD IY,35B5h (the offsets); LD D,0;
// LD B,1Eh (30 bytes).
template <uint16_t Next> uint32_t PatternStart(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4000);
  z.LdIX(0x4E16);
  z.LdIY(0x35B5);
  z.LdN(z.s.d, 0);
  z.LdN(z.s.b, 30);
  return z.Exit(Next);
}

// The four further cells and their saved bytes, in order.
constexpr uint16_t kFurtherCells[4] = {0x4064, 0x4078, 0x4384, 0x4398};

}  // namespace

uint32_t ArcadeBlock2448(uint32_t machine) { return PatternStart<0x2457>(machine); }

// LD C,8; LD A,(IX+0) (the bitmap byte).
uint32_t ArcadeBlock2457(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.c, 8);
  z.LdFromIndex(z.s.a, z.s.ix, 0);
  return z.Exit(0x245C);
}

// LD E,(IY+0); ADD HL,DE (the cell); RLCA; JR NC,2465h; LD (HL),10h.
uint32_t ArcadeBlock245C(uint32_t machine) {
  Z z(machine);
  z.LdFromIndex(z.s.e, z.s.iy, 0);
  z.AddHL(z.s.DE());
  z.Rlca();
  if (z.JrIf(z.NC())) return z.Exit(0x2465);
  z.LdToHLN(0x10);
  return z.Exit(0x2465);
}

// INC IY; DEC C; JR NZ,245Ch; INC IX; DEC B; JR NZ,2457h; LD HL,4E34h;
// then for each further cell LD DE,cell; LDI; RET.
uint32_t ArcadeBlock2465(uint32_t machine) {
  Z z(machine);
  z.IncIY();
  z.Dec(z.s.c);
  if (z.JrIf(z.NZ())) return z.Exit(0x245C);
  z.IncIX();
  z.Dec(z.s.b);
  if (z.JrIf(z.NZ())) return z.Exit(0x2457);
  z.LdHL(0x4E34);
  for (const uint16_t cell : kFurtherCells) {
    z.LdDE(cell);
    Ldi(z);
  }
  return z.Ret();
}

uint32_t ArcadeBlock2487(uint32_t machine) { return PatternStart<0x2496>(machine); }

// LD C,8.
uint32_t ArcadeBlock2496(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.c, 8);
  return z.Exit(0x2498);
}

// LD E,(IY+0); ADD HL,DE (the cell); LD A,(HL); CP 10h; SCF; JR Z,24A3h;
// CCF: the carry set for a cell of 0x10 only.
uint32_t ArcadeBlock2498(uint32_t machine) {
  Z z(machine);
  z.LdFromIndex(z.s.e, z.s.iy, 0);
  z.AddHL(z.s.DE());
  z.LdFromHL(z.s.a);
  z.CpN(0x10);
  z.Scf();
  if (z.JrIf(z.Z())) return z.Exit(0x24A3);
  z.Count(4);  // CCF: H the old C, N clear, C complemented
  z.s.f = uint8_t((z.s.f & ~(kArcadeFlagH | kArcadeFlagN | kArcadeFlagC)) | (z.C() ? kArcadeFlagH : 0) |
                  (z.C() ? 0 : kArcadeFlagC));
  return z.Exit(0x24A3);
}

// RL (IX+0); INC IY; DEC C; JR NZ,2498h; INC IX; DEC B; JR NZ,2496h;
// LD DE,4E34h; then for each further cell LD HL,cell; LDI; RET.
uint32_t ArcadeBlock24A3(uint32_t machine) {
  Z z(machine);
  RlAtIndex(z, z.s.ix, 0);
  z.IncIY();
  z.Dec(z.s.c);
  if (z.JrIf(z.NZ())) return z.Exit(0x2498);
  z.IncIX();
  z.Dec(z.s.b);
  if (z.JrIf(z.NZ())) return z.Exit(0x2496);
  z.LdDE(0x4E34);
  for (const uint16_t cell : kFurtherCells) {
    z.LdHL(cell);
    Ldi(z);
  }
  return z.Ret();
}

// LD HL,4E16h; LD A,FFh; LD B,1Eh; RST 08h (every bit of the bitmap).
uint32_t ArcadeBlock24C9(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4E16);
  z.LdN(z.s.a, 0xFF);
  z.LdN(z.s.b, 30);
  return z.Rst(0x0008, 0x24D1);
}

// LD A,14h; LD B,4; RST 08h (the saved bytes); it returns to the lone RET
// at 0x24D6.
uint32_t ArcadeBlock24D1(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.a, 0x14);
  z.LdN(z.s.b, 4);
  return z.Rst(0x0008, 0x24D6);
}

// --- Colour RAM ------------------------------------------------------------------------

// LD E,B; LD A,B; CP 2; LD A,1Fh; JR Z,24E1h; LD A,10h.
uint32_t ArcadeBlock24D7(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.e, z.s.b);
  z.Ld(z.s.a, z.s.b);
  z.CpN(2);
  z.LdN(z.s.a, 0x1F);
  if (z.JrIf(z.Z())) return z.Exit(0x24E1);
  z.LdN(z.s.a, 0x10);
  return z.Exit(0x24E1);
}

// LD HL,4440h; LD BC,8004h (128 bytes first, then three fills of 256).
uint32_t ArcadeBlock24E1(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4440);
  z.LdBC(0x8004);
  return z.Exit(0x24E7);
}

// RST 08h.
uint32_t ArcadeBlock24E7(uint32_t machine) {
  Z z(machine);
  return z.Rst(0x0008, 0x24E8);
}

// DEC C; JR NZ,24E7h; LD A,0Fh; LD B,40h; LD HL,47C0h; RST 08h.
uint32_t ArcadeBlock24E8(uint32_t machine) {
  Z z(machine);
  z.Dec(z.s.c);
  if (z.JrIf(z.NZ())) return z.Exit(0x24E7);
  z.LdN(z.s.a, 0x0F);
  z.LdN(z.s.b, 0x40);
  z.LdHL(0x47C0);
  return z.Rst(0x0008, 0x24F3);
}

// LD A,E; CP 1; RET NZ; LD A,1Ah; LD DE,0020h; LD B,6; LD IX,45A0h.
uint32_t ArcadeBlock24F3(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.a, z.s.e);
  z.CpN(1);
  if (auto next = z.RetIf(z.NZ())) return *next;
  z.LdN(z.s.a, 0x1A);
  z.LdDE(0x0020);
  z.LdN(z.s.b, 6);
  z.LdIX(0x45A0);
  return z.Exit(0x2502);
}

// LD (IX+0Ch),A; LD (IX+18h),A; ADD IX,DE; DJNZ 2502h; LD A,1Bh; LD B,5;
// LD IX,4440h.
uint32_t ArcadeBlock2502(uint32_t machine) {
  Z z(machine);
  z.LdToIndex(z.s.ix, 0x0C, z.s.a);
  z.LdToIndex(z.s.ix, 0x18, z.s.a);
  z.AddIX(z.s.DE());
  if (z.Djnz()) return z.Exit(0x2502);
  z.LdN(z.s.a, 0x1B);
  z.LdN(z.s.b, 5);
  z.LdIX(0x4440);
  return z.Exit(0x2514);
}

namespace {

// LD (IX+0Eh),A; LD (IX+0Fh),A; LD (IX+10h),A; ADD IX,DE; DJNZ self: true
// when taken.
bool ThreeCells(Z& z) {
  z.LdToIndex(z.s.ix, 0x0E, z.s.a);
  z.LdToIndex(z.s.ix, 0x0F, z.s.a);
  z.LdToIndex(z.s.ix, 0x10, z.s.a);
  z.AddIX(z.s.DE());
  return z.Djnz();
}

}  // namespace

// Three cells a row; then LD B,5; LD IX,4720h.
uint32_t ArcadeBlock2514(uint32_t machine) {
  Z z(machine);
  if (ThreeCells(z)) return z.Exit(0x2514);
  z.LdN(z.s.b, 5);
  z.LdIX(0x4720);
  return z.Exit(0x2527);
}

// Three cells a row; then LD A,18h; LD (45EDh),A; LD (460Dh),A; RET.
uint32_t ArcadeBlock2527(uint32_t machine) {
  Z z(machine);
  if (ThreeCells(z)) return z.Exit(0x2527);
  z.LdN(z.s.a, 0x18);
  z.StA(0x45ED);
  z.StA(0x460D);
  return z.Ret();
}

// --- RAM tables ---------------------------------------------------------------------------

// LD IX,4C00h; LD (IX+2),20h ... LD (IX+0Dh),00h (the twelve bytes); LD A,B;
// AND A; JP NZ,260Fh.
uint32_t ArcadeBlock253D(uint32_t machine) {
  Z z(machine);
  z.LdIX(0x4C00);
  for (int8_t d : {2, 4, 6, 8}) z.LdToIndex(z.s.ix, d, 0x20);
  z.LdToIndex(z.s.ix, 0x0A, 0x2C);
  z.LdToIndex(z.s.ix, 0x0C, 0x3F);
  static constexpr uint8_t kOdd[6] = {0x01, 0x03, 0x05, 0x07, 0x09, 0x00};
  for (int k = 0; k < 6; ++k) z.LdToIndex(z.s.ix, int8_t(3 + 2 * k), kOdd[k]);
  z.Ld(z.s.a, z.s.b);
  z.And(z.s.a);
  if (JpIfTaken(z, z.NZ())) return z.Exit(0x260F);
  return z.Exit(0x2576);
}

// Set 1: LD HL,nn; LD (nn),HL for 0x4D00-0x4D08, then for each pair
// LD HL,nn; LD (first),HL; LD (second),HL; LD A,2; LD (4D30h),A;
// LD (4D3Ch),A; LD HL,0; LD (4DD2h),HL; RET.
uint32_t ArcadeBlock2576(uint32_t machine) {
  Z z(machine);
  static constexpr std::pair<uint16_t, uint16_t> kSingles[5] = {
      {0x4D00, 0x8064}, {0x4D02, 0x807C}, {0x4D04, 0x907C}, {0x4D06, 0x707C}, {0x4D08, 0x80C4}};
  for (const auto& [at, value] : kSingles) z.LdHL(value), z.StHL(at);
  struct Pair {
    uint16_t first, second, value;
  };
  static constexpr Pair kPairs[12] = {{0x4D0A, 0x4D31, 0x2E2C}, {0x4D0C, 0x4D33, 0x2E2F}, {0x4D0E, 0x4D35, 0x302F},
                                      {0x4D10, 0x4D37, 0x2C2F}, {0x4D12, 0x4D39, 0x2E38}, {0x4D14, 0x4D1E, 0x0100},
                                      {0x4D16, 0x4D20, 0x0001}, {0x4D18, 0x4D22, 0x00FF}, {0x4D1A, 0x4D24, 0x00FF},
                                      {0x4D1C, 0x4D26, 0x0100}, {0x4D28, 0x4D2C, 0x0102}, {0x4D2A, 0x4D2E, 0x0303}};
  for (const Pair& p : kPairs) z.LdHL(p.value), z.StHL(p.first), z.StHL(p.second);
  z.LdN(z.s.a, 0x02);
  z.StA(0x4D30);
  z.StA(0x4D3C);
  z.LdHL(0x0000);
  z.StHL(0x4DD2);
  return z.Ret();
}

// Set 2: LD HL,0094h and four stores; LD HL,1E32h and eight; LD HL,0100h
// and ten; LD HL,4D28h; LD A,2; LD B,9; RST 08h.
uint32_t ArcadeBlock260F(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x0094);
  for (uint16_t at : {0x4D00, 0x4D02, 0x4D04, 0x4D06}) z.StHL(at);
  z.LdHL(0x1E32);
  for (uint16_t at : {0x4D0A, 0x4D0C, 0x4D0E, 0x4D10, 0x4D31, 0x4D33, 0x4D35, 0x4D37}) z.StHL(at);
  z.LdHL(0x0100);
  for (uint16_t at : {0x4D14, 0x4D16, 0x4D18, 0x4D1A, 0x4D1E, 0x4D20, 0x4D22, 0x4D24, 0x4D1C, 0x4D26}) z.StHL(at);
  z.LdHL(0x4D28);
  z.LdN(z.s.a, 0x02);
  z.LdN(z.s.b, 9);
  return z.Rst(0x0008, 0x2662);
}

// LD (4D3Ch),A; LD HL,0894h; LD (4D08h),HL; LD HL,1F32h; LD (4D12h),HL;
// LD (4D39h),HL; RET.
uint32_t ArcadeBlock2662(uint32_t machine) {
  Z z(machine);
  z.StA(0x4D3C);
  z.LdHL(0x0894);
  z.StHL(0x4D08);
  z.LdHL(0x1F32);
  z.StHL(0x4D12);
  z.StHL(0x4D39);
  return z.Ret();
}

// LD HL,0; LD (4DD2h),HL; LD (4D08h),HL; falls into 0x267E.
uint32_t ArcadeBlock2675(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x0000);
  z.StHL(0x4DD2);
  z.StHL(0x4D08);
  return z.Exit(0x267E);
}

// LD (4D00h),HL; LD (4D02h),HL; LD (4D04h),HL; LD (4D06h),HL; RET.
uint32_t ArcadeBlock267E(uint32_t machine) {
  Z z(machine);
  for (uint16_t at : {0x4D00, 0x4D02, 0x4D04, 0x4D06}) z.StHL(at);
  return z.Ret();
}

// LD A,55h; LD (4D94h),A; DEC B; RET Z; LD A,1; LD (4DA0h),A; RET.
uint32_t ArcadeBlock268B(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.a, 0x55);
  z.StA(0x4D94);
  z.Dec(z.s.b);
  if (auto next = z.RetIf(z.Z())) return *next;
  z.LdN(z.s.a, 0x01);
  z.StA(0x4DA0);
  return z.Ret();
}

// LD A,1; LD (4E00h),A; XOR A; LD (4E01h),A; RET.
uint32_t ArcadeBlock2698(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.a, 0x01);
  z.StA(0x4E00);
  z.Xor(z.s.a);
  z.StA(0x4E01);
  return z.Ret();
}

// XOR A; LD DE,4D00h.
uint32_t ArcadeBlock26A2(uint32_t machine) {
  Z z(machine);
  z.Xor(z.s.a);
  z.LdDE(0x4D00);
  return z.Exit(0x26A6);
}

// LD HL,4E00h; LD (DE),A; INC DE; AND A; SBC HL,DE; JP NZ,26A6h; RET.
uint32_t ArcadeBlock26A6(uint32_t machine) {
  Z z(machine);
  z.LdHL(0x4E00);
  z.LdDEFromA();
  z.IncDE();
  z.And(z.s.a);
  z.SbcHL(z.s.DE());
  if (JpIfTaken(z, z.NZ())) return z.Exit(0x26A6);
  return z.Ret();
}

// --- The nibbles of 0x4E71 -------------------------------------------------------------------

// LD IX,4136h; LD A,(4E71h); AND 0Fh; ADD A,30h; LD (IX+0),A; LD A,(4E71h);
// RRCA four times; AND 0Fh; RET Z; ADD A,30h; LD (IX+20h),A; RET.
uint32_t ArcadeBlock26B2(uint32_t machine) {
  Z z(machine);
  z.LdIX(0x4136);
  z.LdAFrom(0x4E71);
  z.AndN(0x0F);
  z.AddN(0x30);
  z.LdToIndex(z.s.ix, 0, z.s.a);
  z.LdAFrom(0x4E71);
  for (int k = 0; k < 4; ++k) z.Rrca();
  z.AndN(0x0F);
  if (auto next = z.RetIf(z.Z())) return *next;
  z.AddN(0x30);
  z.LdToIndex(z.s.ix, 0x20, z.s.a);
  return z.Ret();
}

// --- The DIP switches ------------------------------------------------------------------------

// LD A,(5080h); LD B,A; AND 3; JP NZ,26DEh; LD HL,4E6Eh; LD (HL),FFh.
uint32_t ArcadeBlock26D0(uint32_t machine) {
  Z z(machine);
  z.LdAFrom(0x5080);
  z.Ld(z.s.b, z.s.a);
  z.AndN(0x03);
  if (JpIfTaken(z, z.NZ())) return z.Exit(0x26DE);
  z.LdHL(0x4E6E);
  z.LdToHLN(0xFF);
  return z.Exit(0x26DE);
}

// LD C,A; RRA; ADC A,0; LD (4E6Bh),A; AND 2; XOR C; LD (4E6Dh),A; LD A,B;
// RRCA; RRCA; AND 3; INC A; CP 4; JR NZ,26F6h; INC A.
uint32_t ArcadeBlock26DE(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.c, z.s.a);
  z.Rra();
  AdcN(z, 0);
  z.StA(0x4E6B);
  z.AndN(0x02);
  z.Xor(z.s.c);
  z.StA(0x4E6D);
  z.Ld(z.s.a, z.s.b);
  z.Rrca();
  z.Rrca();
  z.AndN(0x03);
  z.Inc(z.s.a);
  z.CpN(4);
  if (z.JrIf(z.NZ())) return z.Exit(0x26F6);
  z.Inc(z.s.a);
  return z.Exit(0x26F6);
}

// LD (4E6Fh),A; LD A,B; RRCA four times; AND 3; LD HL,2728h; RST 10h.
uint32_t ArcadeBlock26F6(uint32_t machine) {
  Z z(machine);
  z.StA(0x4E6F);
  z.Ld(z.s.a, z.s.b);
  for (int k = 0; k < 4; ++k) z.Rrca();
  z.AndN(0x03);
  z.LdHL(0x2728);
  return z.Rst(0x0010, 0x2704);
}

// LD (4E71h),A; LD A,B; RLCA; CPL; AND 1; LD (4E75h),A; LD A,B; RLCA;
// RLCA; CPL; AND 1; LD B,A (the bit-6 flag); LD HL,272Ch; RST 18h.
uint32_t ArcadeBlock2704(uint32_t machine) {
  Z z(machine);
  z.StA(0x4E71);
  z.Ld(z.s.a, z.s.b);
  z.Rlca();
  z.Cpl();
  z.AndN(0x01);
  z.StA(0x4E75);
  z.Ld(z.s.a, z.s.b);
  z.Rlca();
  z.Rlca();
  z.Cpl();
  z.AndN(0x01);
  z.Ld(z.s.b, z.s.a);
  z.LdHL(0x272C);
  return z.Rst(0x0018, 0x271A);
}

// LD (4E73h),HL; LD A,(5040h); RLCA; CPL; AND 1; LD (4E72h),A; RET.
uint32_t ArcadeBlock271A(uint32_t machine) {
  Z z(machine);
  z.StHL(0x4E73);
  z.LdAFrom(0x5040);
  z.Rlca();
  z.Cpl();
  z.AndN(0x01);
  z.StA(0x4E72);
  return z.Ret();
}

}  // namespace game
