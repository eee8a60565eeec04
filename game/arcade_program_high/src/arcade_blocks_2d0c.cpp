// The arcade program's sound record blocks: driver 1 (0x2CC1) over the
// byte-stream records at 0x4ECC, 0x4EDC and 0x4EEC, their processor
// 0x2D44-0x2DED (the highest request bit's stream read a byte per
// countdown, commands through the table at 0x2D85 to the handlers
// 0x2F4A-0x2FAE); driver 2 (0x2D0C) over the table-entry records at
// 0x4E9C, 0x4EAC and 0x4EBC, their
// processor 0x2DEE-0x2EAC (the highest request bit starts its 8-byte table
// entry, periods count down, alternate and repeat), and the output stage
// 0x2EAD-0x2F49 that both processors share (the value shifted and written
// as four nibble bytes, then the stepped byte +15 in A by the step mode).
// Each block carries out its instructions (in the comment beside each) in
// program order and hands back the next program address.
#include "arcade_high_blocks.h"

namespace game {

using Z = ArcadeZ80<>;

namespace {

// AND (IX+d): 19 T-states.
void AndFromIndex(Z& z, int8_t d) {
  z.Count(15);
  z.And(z.Read(uint16_t(z.s.ix + d)));
}

// NEG: 8 T-states, A = 0 - A with the flags of the subtraction.
void Neg(Z& z) {
  const uint8_t v = z.s.a;
  z.s.a = 0;
  z.Count(4);
  z.Sub(v);
}

// BIT b,(IX+d): 20 T-states; Z when the bit is clear, H set, N clear; S,
// P/V and C kept. Returns the bit.
bool BitAtIndex(Z& z, int8_t d, int b) {
  z.Count(12);
  const uint8_t v = z.Read(uint16_t(z.s.ix + d));
  z.Bit(b, v);
  return (v >> b) & 1;
}

// SET b,(IX+d), RES b,(IX+d): 23 T-states, no flags.
void SetAtIndex(Z& z, int8_t d, int b, bool on) {
  z.Count(23);
  const uint16_t at = uint16_t(z.s.ix + d);
  const uint8_t v = z.Read(at);
  z.Write(at, on ? uint8_t(v | 1u << b) : uint8_t(v & ~(1u << b)));
}

// Four RRCA: the nibbles of A swapped (16 T-states).
void SwapNibbles(Z& z) {
  for (int k = 0; k < 4; ++k) z.Rrca();
}

// LD HL,table; LD IX,record; LD IY,block; CALL 2DEEh.
uint32_t CallProcessor(Z& z, uint16_t table, uint16_t record, uint16_t block, uint16_t after) {
  z.LdHL(table);
  z.LdIX(record);
  z.LdIY(block);
  return z.Call(0x2DEE, after);
}

// LD A,(IX+to); ADD A,(IX+step); LD (IX+to),A.
void AddField(Z& z, int8_t to, int8_t step) {
  z.LdFromIndex(z.s.a, z.s.ix, to);
  z.AddFromIndex(z.s.ix, step);
  z.LdToIndex(z.s.ix, to, z.s.a);
}

// A step rule's low nibble test: LD A,(4C84h); AND mask.
void CounterBits(Z& z, uint8_t mask) {
  z.LdAFrom(0x4C84);
  z.AndN(mask);
}

// LD HL,table; LD IX,record; LD IY,block; CALL 2D44h.
uint32_t CallStreamProcessor(Z& z, uint16_t table, uint16_t record, uint16_t block, uint16_t after) {
  z.LdHL(table);
  z.LdIX(record);
  z.LdIY(block);
  return z.Call(0x2D44, after);
}

// LD B,A; LD A,(record); AND A: the record's mask tested.
bool MaskSet(Z& z, uint16_t record) {
  z.Ld(z.s.b, z.s.a);
  z.LdAFrom(record);
  z.And(z.s.a);
  return z.NZ();
}

// LD B,A; LD A,(record); AND A; JR Z,next; LD A,B; LD (result),A.
void StoreIfRequested(Z& z, uint16_t record, uint16_t result) {
  if (z.JrIf(!MaskSet(z, record))) return;
  z.Ld(z.s.a, z.s.b);
  z.StA(result);
}


// LD L,(IX+6); LD H,(IX+7); LD A,(HL); INC HL; LD (IX+6),L; LD (IX+7),H;
// LD (IX+To),A; RET: the stream's next byte into a field.
template <int8_t To> uint32_t StreamByteInto(uint32_t machine) {
  Z z(machine);
  z.LdFromIndex(z.s.l, z.s.ix, 6);
  z.LdFromIndex(z.s.h, z.s.ix, 7);
  z.LdFromHL(z.s.a);
  z.IncHL();
  z.LdToIndex(z.s.ix, 6, z.s.l);
  z.LdToIndex(z.s.ix, 7, z.s.h);
  z.LdToIndex(z.s.ix, To, z.s.a);
  return z.Ret();
}

}  // namespace

// --- Driver 1 ------------------------------------------------------------------------------

uint32_t ArcadeBlock2CC1(uint32_t machine) {
  Z z(machine);
  return CallStreamProcessor(z, 0x3BC8, 0x4ECC, 0x4E8C, 0x2CCF);
}

uint32_t ArcadeBlock2CCF(uint32_t machine) {
  Z z(machine);
  StoreIfRequested(z, 0x4ECC, 0x4E91);
  return z.Exit(0x2CDA);
}

uint32_t ArcadeBlock2CDA(uint32_t machine) {
  Z z(machine);
  return CallStreamProcessor(z, 0x3BCC, 0x4EDC, 0x4E92, 0x2CE8);
}

uint32_t ArcadeBlock2CE8(uint32_t machine) {
  Z z(machine);
  StoreIfRequested(z, 0x4EDC, 0x4E96);
  return z.Exit(0x2CF3);
}

uint32_t ArcadeBlock2CF3(uint32_t machine) {
  Z z(machine);
  return CallStreamProcessor(z, 0x3BD0, 0x4EEC, 0x4E97, 0x2D01);
}

// LD B,A; LD A,(4EECh); AND A; RET Z; LD A,B; LD (4E9Bh),A; RET.
uint32_t ArcadeBlock2D01(uint32_t machine) {
  Z z(machine);
  const bool set = MaskSet(z, 0x4EEC);
  if (auto to = z.RetIf(!set)) return *to;
  z.Ld(z.s.a, z.s.b);
  z.StA(0x4E9B);
  return z.Ret();
}

// --- Byte-stream processor -------------------------------------------------------------------

// LD A,(IX+0); AND A; JP Z,2DF4h; LD C,A; LD B,8; LD E,80h.
uint32_t ArcadeBlock2D44(uint32_t machine) {
  Z z(machine);
  z.LdFromIndex(z.s.a, z.s.ix, 0);
  z.And(z.s.a);
  if (JpIfTaken(z, z.Z())) return z.Exit(0x2DF4);
  z.Ld(z.s.c, z.s.a);
  z.LdN(z.s.b, 8);
  z.LdN(z.s.e, 0x80);
  return z.Exit(0x2D50);
}

// LD A,E; AND C; JR NZ,2D59h; SRL E; DJNZ 2D50h; RET.
uint32_t ArcadeBlock2D50(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.a, z.s.e);
  z.And(z.s.c);
  if (z.JrIf(z.NZ())) return z.Exit(0x2D59);
  z.Srl(z.s.e);
  if (z.Djnz()) return z.Exit(0x2D50);
  return z.Ret();
}

// LD A,(IX+2); AND E; JR NZ,2D66h; LD (IX+2),E; DEC B; RST 18h (the
// stream's start).
uint32_t ArcadeBlock2D59(uint32_t machine) {
  Z z(machine);
  z.LdFromIndex(z.s.a, z.s.ix, 2);
  z.And(z.s.e);
  if (z.JrIf(z.NZ())) return z.Exit(0x2D66);
  z.LdToIndex(z.s.ix, 2, z.s.e);
  z.Dec(z.s.b);
  return z.Rst(0x0018, 0x2D64);
}

// JR 2D72h: the first byte read at once.
uint32_t ArcadeBlock2D64(uint32_t machine) {
  Z z(machine);
  return z.Jr(0x2D72);
}

// DEC (IX+12); JP NZ,2DD7h.
uint32_t ArcadeBlock2D66(uint32_t machine) {
  Z z(machine);
  z.DecAtIndex(z.s.ix, 12);
  if (JpIfTaken(z, z.NZ())) return z.Exit(0x2DD7);
  return z.Exit(0x2D6C);
}

// LD L,(IX+6); LD H,(IX+7).
uint32_t ArcadeBlock2D6C(uint32_t machine) {
  Z z(machine);
  z.LdFromIndex(z.s.l, z.s.ix, 6);
  z.LdFromIndex(z.s.h, z.s.ix, 7);
  return z.Exit(0x2D72);
}

// LD A,(HL); INC HL; LD (IX+6),L; LD (IX+7),H; CP F0h; JR C,2DA5h;
// LD HL,2D6Ch; PUSH HL; AND 0Fh; RST 20h (the handler table at 0x2D85).
uint32_t ArcadeBlock2D72(uint32_t machine) {
  Z z(machine);
  z.LdFromHL(z.s.a);
  z.IncHL();
  z.LdToIndex(z.s.ix, 6, z.s.l);
  z.LdToIndex(z.s.ix, 7, z.s.h);
  z.CpN(0xF0);
  if (z.JrIf(z.C())) return z.Exit(0x2DA5);
  z.LdHL(0x2D6C);
  z.Push(z.s.HL());
  z.AndN(0x0F);
  return z.Rst(0x0020, 0x2D85);
}

// LD B,A; AND 1Fh; JR Z,2DADh; LD (IX+13),B.
uint32_t ArcadeBlock2DA5(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.b, z.s.a);
  z.AndN(0x1F);
  if (z.JrIf(z.Z())) return z.Exit(0x2DAD);
  z.LdToIndex(z.s.ix, 13, z.s.b);
  return z.Exit(0x2DAD);
}

// LD C,(IX+9); LD A,(IX+11); AND 8; JR Z,2DB9h; LD C,0.
uint32_t ArcadeBlock2DAD(uint32_t machine) {
  Z z(machine);
  z.LdFromIndex(z.s.c, z.s.ix, 9);
  z.LdFromIndex(z.s.a, z.s.ix, 11);
  z.AndN(8);
  if (z.JrIf(z.Z())) return z.Exit(0x2DB9);
  z.LdN(z.s.c, 0);
  return z.Exit(0x2DB9);
}

// LD (IX+15),C; LD A,B; RLCA x3; AND 7; LD HL,3BB0h; RST 10h (the
// countdown for bits 5-7).
uint32_t ArcadeBlock2DB9(uint32_t machine) {
  Z z(machine);
  z.LdToIndex(z.s.ix, 15, z.s.c);
  z.Ld(z.s.a, z.s.b);
  for (int k = 0; k < 3; ++k) z.Rlca();
  z.AndN(7);
  z.LdHL(0x3BB0);
  return z.Rst(0x0010, 0x2DC6);
}

// LD (IX+12),A; LD A,B; AND 1Fh; JR Z,2DD7h; AND 0Fh; LD HL,3BB8h;
// RST 10h (the value for the low nibble).
uint32_t ArcadeBlock2DC6(uint32_t machine) {
  Z z(machine);
  z.LdToIndex(z.s.ix, 12, z.s.a);
  z.Ld(z.s.a, z.s.b);
  z.AndN(0x1F);
  if (z.JrIf(z.Z())) return z.Exit(0x2DD7);
  z.AndN(0x0F);
  z.LdHL(0x3BB8);
  return z.Rst(0x0010, 0x2DD4);
}

// LD (IX+14),A.
uint32_t ArcadeBlock2DD4(uint32_t machine) {
  Z z(machine);
  z.LdToIndex(z.s.ix, 14, z.s.a);
  return z.Exit(0x2DD7);
}

// LD L,(IX+14); LD H,0; LD A,(IX+13); AND 10h; JR Z,2DE5h; LD A,1.
uint32_t ArcadeBlock2DD7(uint32_t machine) {
  Z z(machine);
  z.LdFromIndex(z.s.l, z.s.ix, 14);
  z.LdN(z.s.h, 0);
  z.LdFromIndex(z.s.a, z.s.ix, 13);
  z.AndN(0x10);
  if (z.JrIf(z.Z())) return z.Exit(0x2DE5);
  z.LdN(z.s.a, 1);
  return z.Exit(0x2DE5);
}

// ADD A,(IX+4); JP Z,2EE8h; JP 2EE4h.
uint32_t ArcadeBlock2DE5(uint32_t machine) {
  Z z(machine);
  z.AddFromIndex(z.s.ix, 4);
  if (JpIfTaken(z, z.Z())) return z.Exit(0x2EE8);
  return z.Jp(0x2EE4);
}

// --- Stream commands (each returns to 0x2D6C, which 0x2D72 pushed) ------------------------------

// LD L,(IX+6); LD H,(IX+7); LD A,(HL); LD (IX+6),A; INC HL; LD A,(HL);
// LD (IX+7),A; RET: the jump within the stream, low byte stored first.
uint32_t ArcadeBlock2F4A(uint32_t machine) {
  Z z(machine);
  z.LdFromIndex(z.s.l, z.s.ix, 6);
  z.LdFromIndex(z.s.h, z.s.ix, 7);
  z.LdFromHL(z.s.a);
  z.LdToIndex(z.s.ix, 6, z.s.a);
  z.IncHL();
  z.LdFromHL(z.s.a);
  z.LdToIndex(z.s.ix, 7, z.s.a);
  return z.Ret();
}

uint32_t ArcadeBlock2F5A(uint32_t machine) { return StreamByteInto<3>(machine); }
uint32_t ArcadeBlock2F6C(uint32_t machine) { return StreamByteInto<4>(machine); }
uint32_t ArcadeBlock2F7E(uint32_t machine) { return StreamByteInto<9>(machine); }
uint32_t ArcadeBlock2F90(uint32_t machine) { return StreamByteInto<11>(machine); }

// LD A,(IX+2); CPL; AND (IX+0); LD (IX+0),A; JP 2DF4h: the request ended,
// and the idle path's return lands at 0x2D6C.
uint32_t ArcadeBlock2FA2(uint32_t machine) {
  Z z(machine);
  z.LdFromIndex(z.s.a, z.s.ix, 2);
  z.Cpl();
  AndFromIndex(z, 0);
  z.LdToIndex(z.s.ix, 0, z.s.a);
  return z.Jp(0x2DF4);
}

// --- Driver 2 ------------------------------------------------------------------------------

uint32_t ArcadeBlock2D0C(uint32_t machine) {
  Z z(machine);
  return CallProcessor(z, 0x3B30, 0x4E9C, 0x4E8C, 0x2D1A);
}

// LD (4E91h),A; then the second record.
uint32_t ArcadeBlock2D1A(uint32_t machine) {
  Z z(machine);
  z.StA(0x4E91);
  return CallProcessor(z, 0x3B40, 0x4EAC, 0x4E92, 0x2D2B);
}

// LD (4E96h),A; then the third record.
uint32_t ArcadeBlock2D2B(uint32_t machine) {
  Z z(machine);
  z.StA(0x4E96);
  return CallProcessor(z, 0x3B80, 0x4EBC, 0x4E97, 0x2D3C);
}

// LD (4E9Bh),A; XOR A; LD (4E90h),A; RET.
uint32_t ArcadeBlock2D3C(uint32_t machine) {
  Z z(machine);
  z.StA(0x4E9B);
  z.Xor(z.s.a);
  z.StA(0x4E90);
  return z.Ret();
}

// --- Table-entry processor --------------------------------------------------------------

// LD A,(IX+0); AND A; JR NZ,2E1Bh.
uint32_t ArcadeBlock2DEE(uint32_t machine) {
  Z z(machine);
  z.LdFromIndex(z.s.a, z.s.ix, 0);
  z.And(z.s.a);
  if (z.JrIf(z.NZ())) return z.Exit(0x2E1B);
  return z.Exit(0x2DF4);
}

// The idle path: LD A,(IX+2); AND A; RET Z; LD (IX+2),0; LD (IX+13),0;
// LD (IX+14),0; LD (IX+15),0; LD (IY+0),0 ... LD (IY+3),0; XOR A; RET.
uint32_t ArcadeBlock2DF4(uint32_t machine) {
  Z z(machine);
  z.LdFromIndex(z.s.a, z.s.ix, 2);
  z.And(z.s.a);
  if (auto to = z.RetIf(z.Z())) return *to;
  for (const int8_t d : {2, 13, 14, 15}) z.LdToIndex(z.s.ix, d, 0);
  for (const int8_t d : {0, 1, 2, 3}) z.LdToIndex(z.s.iy, d, 0);
  z.Xor(z.s.a);
  return z.Ret();
}

// LD B,8; LD E,80h; LD C,A (the request mask).
uint32_t ArcadeBlock2E1B(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.b, 8);
  z.LdN(z.s.e, 0x80);
  z.Ld(z.s.c, z.s.a);
  return z.Exit(0x2E20);
}

// LD A,E; AND C; JR NZ,2E29h; SRL E; DJNZ 2E20h; RET.
uint32_t ArcadeBlock2E20(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.a, z.s.e);
  z.And(z.s.c);
  if (z.JrIf(z.NZ())) return z.Exit(0x2E29);
  z.Srl(z.s.e);
  if (z.Djnz()) return z.Exit(0x2E20);
  return z.Ret();
}

// LD A,(IX+2); AND E; JR NZ,2E6Eh (running). Start: LD (IX+2),E; DEC B;
// LD A,B; RLCA x3; LD C,A; LD B,0; PUSH HL; ADD HL,BC; PUSH IX; POP DE;
// INC DE x3; LD BC,8; LDIR (the entry into +3..+10); POP HL; LD A,(IX+6);
// AND 7Fh; LD (IX+12),A; LD A,(IX+4); LD (IX+14),A; LD B,(IX+9); LD A,B;
// RRCA x4; AND 0Fh; LD (IX+11),A; AND 8; JR NZ,2E6Eh; LD (IX+15),B;
// LD (IX+13),0.
uint32_t ArcadeBlock2E29(uint32_t machine) {
  Z z(machine);
  z.LdFromIndex(z.s.a, z.s.ix, 2);
  z.And(z.s.e);
  if (z.JrIf(z.NZ())) return z.Exit(0x2E6E);
  z.LdToIndex(z.s.ix, 2, z.s.e);
  z.Dec(z.s.b);
  z.Ld(z.s.a, z.s.b);
  for (int k = 0; k < 3; ++k) z.Rlca();
  z.Ld(z.s.c, z.s.a);
  z.LdN(z.s.b, 0);
  z.Push(z.s.HL());
  z.AddHL(z.s.BC());
  z.PushIndex(z.s.ix);
  z.s.SetDE(z.Pop());
  for (int k = 0; k < 3; ++k) z.IncDE();
  z.LdBC(8);
  z.Ldir();
  z.s.SetHL(z.Pop());
  z.LdFromIndex(z.s.a, z.s.ix, 6);
  z.AndN(0x7F);
  z.LdToIndex(z.s.ix, 12, z.s.a);
  z.LdFromIndex(z.s.a, z.s.ix, 4);
  z.LdToIndex(z.s.ix, 14, z.s.a);
  z.LdFromIndex(z.s.b, z.s.ix, 9);
  z.Ld(z.s.a, z.s.b);
  SwapNibbles(z);
  z.AndN(0x0F);
  z.LdToIndex(z.s.ix, 11, z.s.a);
  z.AndN(8);
  if (z.JrIf(z.NZ())) return z.Exit(0x2E6E);
  z.LdToIndex(z.s.ix, 15, z.s.b);
  z.LdToIndex(z.s.ix, 13, 0);
  return z.Exit(0x2E6E);
}

// DEC (IX+12); JR NZ,2ECDh; LD A,(IX+8); AND A; JR Z,2E89h; DEC (IX+8);
// JR NZ,2E89h; LD A,E; CPL; AND (IX+0); LD (IX+0),A; JP 2DEEh.
uint32_t ArcadeBlock2E6E(uint32_t machine) {
  Z z(machine);
  z.DecAtIndex(z.s.ix, 12);
  if (z.JrIf(z.NZ())) return z.Exit(0x2ECD);
  z.LdFromIndex(z.s.a, z.s.ix, 8);
  z.And(z.s.a);
  if (z.JrIf(z.Z())) return z.Exit(0x2E89);
  z.DecAtIndex(z.s.ix, 8);
  if (z.JrIf(z.NZ())) return z.Exit(0x2E89);
  z.Ld(z.s.a, z.s.e);
  z.Cpl();
  AndFromIndex(z, 0);
  z.LdToIndex(z.s.ix, 0, z.s.a);
  return z.Jp(0x2DEE);
}

// LD A,(IX+6); AND 7Fh; LD (IX+12),A; BIT 7,(IX+6); JR Z,2EADh;
// LD A,(IX+5); NEG; LD (IX+5),A; BIT 0,(IX+13); SET 0,(IX+13);
// JR Z,2ECDh; RES 0,(IX+13).
uint32_t ArcadeBlock2E89(uint32_t machine) {
  Z z(machine);
  z.LdFromIndex(z.s.a, z.s.ix, 6);
  z.AndN(0x7F);
  z.LdToIndex(z.s.ix, 12, z.s.a);
  BitAtIndex(z, 6, 7);
  if (z.JrIf(z.Z())) return z.Exit(0x2EAD);
  z.LdFromIndex(z.s.a, z.s.ix, 5);
  Neg(z);
  z.LdToIndex(z.s.ix, 5, z.s.a);
  BitAtIndex(z, 13, 0);
  SetAtIndex(z, 13, 0, true);
  if (z.JrIf(z.Z())) return z.Exit(0x2ECD);
  SetAtIndex(z, 13, 0, false);
  return z.Exit(0x2EAD);
}

// --- Output stage ------------------------------------------------------------------------

// LD A,(IX+4); ADD A,(IX+7); LD (IX+4),A; LD (IX+14),A; LD A,(IX+9);
// ADD A,(IX+10); LD (IX+9),A; LD B,A; LD A,(IX+11); AND 8; JR NZ,2ECDh;
// LD (IX+15),B.
uint32_t ArcadeBlock2EAD(uint32_t machine) {
  Z z(machine);
  AddField(z, 4, 7);
  z.LdToIndex(z.s.ix, 14, z.s.a);
  AddField(z, 9, 10);
  z.Ld(z.s.b, z.s.a);
  z.LdFromIndex(z.s.a, z.s.ix, 11);
  z.AndN(8);
  if (z.JrIf(z.NZ())) return z.Exit(0x2ECD);
  z.LdToIndex(z.s.ix, 15, z.s.b);
  return z.Exit(0x2ECD);
}

// LD A,(IX+14); ADD A,(IX+5); LD (IX+14),A; LD L,A; LD H,0; LD A,(IX+3);
// AND 70h; JR Z,2EE8h; RRCA x4 (the count 1-7).
uint32_t ArcadeBlock2ECD(uint32_t machine) {
  Z z(machine);
  AddField(z, 14, 5);
  z.Ld(z.s.l, z.s.a);
  z.LdN(z.s.h, 0);
  z.LdFromIndex(z.s.a, z.s.ix, 3);
  z.AndN(0x70);
  if (z.JrIf(z.Z())) return z.Exit(0x2EE8);
  SwapNibbles(z);
  return z.Exit(0x2EE4);
}

// LD B,A.
uint32_t ArcadeBlock2EE4(uint32_t machine) {
  Z z(machine);
  z.Ld(z.s.b, z.s.a);
  return z.Exit(0x2EE5);
}

// ADD HL,HL; DJNZ 2EE5h: one doubling per pass.
uint32_t ArcadeBlock2EE5(uint32_t machine) {
  Z z(machine);
  z.AddHL(z.s.HL());
  if (z.Djnz()) return z.Exit(0x2EE5);
  return z.Exit(0x2EE8);
}

// LD (IY+0),L; LD A,L; RRCA x4; LD (IY+1),A; LD (IY+2),H; LD A,H; RRCA x4;
// LD (IY+3),A.
uint32_t ArcadeBlock2EE8(uint32_t machine) {
  Z z(machine);
  z.LdToIndex(z.s.iy, 0, z.s.l);
  z.Ld(z.s.a, z.s.l);
  SwapNibbles(z);
  z.LdToIndex(z.s.iy, 1, z.s.a);
  z.LdToIndex(z.s.iy, 2, z.s.h);
  z.Ld(z.s.a, z.s.h);
  SwapNibbles(z);
  z.LdToIndex(z.s.iy, 3, z.s.a);
  return z.Exit(0x2EFE);
}

// LD A,(IX+11); RST 20h (the step-mode table at 0x2F02).
uint32_t ArcadeBlock2EFE(uint32_t machine) {
  Z z(machine);
  z.LdFromIndex(z.s.a, z.s.ix, 11);
  return z.Rst(0x0020, 0x2F02);
}

// --- Step routines ---------------------------------------------------------------------------

// LD A,(IX+15); RET.
uint32_t ArcadeBlock2F22(uint32_t machine) {
  Z z(machine);
  z.LdFromIndex(z.s.a, z.s.ix, 15);
  return z.Ret();
}

// LD A,(IX+15); JR 2F34h.
uint32_t ArcadeBlock2F26(uint32_t machine) {
  Z z(machine);
  z.LdFromIndex(z.s.a, z.s.ix, 15);
  return z.Jr(0x2F34);
}

// LD A,(4C84h); AND 1.
uint32_t ArcadeBlock2F2B(uint32_t machine) {
  Z z(machine);
  CounterBits(z, 1);
  return z.Exit(0x2F30);
}

// LD A,(IX+15); RET NZ.
uint32_t ArcadeBlock2F30(uint32_t machine) {
  Z z(machine);
  z.LdFromIndex(z.s.a, z.s.ix, 15);
  if (auto to = z.RetIf(z.NZ())) return *to;
  return z.Exit(0x2F34);
}

// AND 0Fh; RET Z; DEC A; LD (IX+15),A; RET.
uint32_t ArcadeBlock2F34(uint32_t machine) {
  Z z(machine);
  z.AndN(0x0F);
  if (auto to = z.RetIf(z.Z())) return *to;
  z.Dec(z.s.a);
  z.LdToIndex(z.s.ix, 15, z.s.a);
  return z.Ret();
}

// LD A,(4C84h); AND 3; JR 2F30h.
uint32_t ArcadeBlock2F3C(uint32_t machine) {
  Z z(machine);
  CounterBits(z, 3);
  return z.Jr(0x2F30);
}

// LD A,(4C84h); AND 7; JR 2F30h.
uint32_t ArcadeBlock2F43(uint32_t machine) {
  Z z(machine);
  CounterBits(z, 7);
  return z.Jr(0x2F30);
}

}  // namespace game
