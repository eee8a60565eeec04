// The arcade program's status-byte routines, 0x2069-0x2107: three routines
// of one pattern that set 0x4DA1, 0x4DA2 and 0x4DA3 from a compare or a
// counter (their tails 0x2086, 0x20A9 and 0x20D1 are entries of their own),
// and the routine at 0x20D7 (with its second half 0x20F4) that sets 0x4DB6
// and 0x4DB7. Each block carries out its instructions (in the comment beside
// each) in program order and hands back the next address.
#include "arcade_middle_blocks.h"

namespace game {

using Z = ArcadeZ80<>;

namespace {

// LD A,(status); AND A; RET NZ; LD A,(4E12h); AND A; JP Z,compare;
// LD A,(4D9Fh); CP limit; RET NZ: the common head of the three. False when
// the block left (`to` holds the next PC).
bool PatternHead(Z& z, uint16_t status, uint16_t compare, uint8_t limit, uint32_t& to) {
  z.LdAFrom(status);
  z.And(z.s.a);
  if (auto popped = z.RetIf(z.NZ())) return to = *popped, false;
  z.LdAFrom(0x4E12);
  z.And(z.s.a);
  if (z.JpIf(z.Z())) return to = z.Exit(compare), false;
  z.LdAFrom(0x4D9F);
  z.CpN(limit);
  if (auto popped = z.RetIf(z.NZ())) return to = *popped, false;
  return true;
}

// Then JP tail.
template <uint16_t Status, uint16_t Compare, uint8_t Limit, uint16_t Tail> uint32_t PatternRoutine(uint32_t machine) {
  Z z(machine);
  uint32_t to = 0;
  if (!PatternHead(z, Status, Compare, Limit, to)) return to;
  return z.Jp(Tail);
}

// LD HL,limit; LD A,(value); CP (HL); RET C; then the tail.
template <uint16_t Limit, uint16_t Value, uint16_t Tail> uint32_t PatternCompare(uint32_t machine) {
  Z z(machine);
  z.LdHL(Limit);
  z.LdAFrom(Value);
  z.CpFromHL();
  if (auto to = z.RetIf(z.C())) return *to;
  return z.Exit(Tail);
}

// LD A,value; LD (status),A; RET.
template <uint8_t Value, uint16_t Status> uint32_t PatternTail(uint32_t machine) {
  Z z(machine);
  z.LdN(z.s.a, Value);
  z.StA(Status);
  return z.Ret();
}

// LD A,0F4h; SUB (HL); LD B,A; LD A,(limit); SUB B; RET C; LD A,1;
// LD (status),A: the status byte set unless the limit is below 0xF4 - (HL).
std::optional<uint32_t> SetWhenReached(Z& z, uint16_t limit, uint16_t status) {
  z.LdN(z.s.a, 0xF4);
  z.SubFromHL();
  z.Ld(z.s.b, z.s.a);
  z.LdAFrom(limit);
  z.Sub(z.s.b);
  if (auto to = z.RetIf(z.C())) return to;
  z.LdN(z.s.a, 1);
  z.StA(status);
  return std::nullopt;
}

}  // namespace

uint32_t ArcadeBlock2069(uint32_t machine) { return PatternRoutine<0x4DA1, 0x207E, 0x07, 0x2086>(machine); }
uint32_t ArcadeBlock207E(uint32_t machine) { return PatternCompare<0x4DB8, 0x4E0F, 0x2086>(machine); }
uint32_t ArcadeBlock2086(uint32_t machine) { return PatternTail<2, 0x4DA1>(machine); }
uint32_t ArcadeBlock208C(uint32_t machine) { return PatternRoutine<0x4DA2, 0x20A1, 0x11, 0x20A9>(machine); }
uint32_t ArcadeBlock20A1(uint32_t machine) { return PatternCompare<0x4DB9, 0x4E10, 0x20A9>(machine); }
uint32_t ArcadeBlock20A9(uint32_t machine) { return PatternTail<3, 0x4DA2>(machine); }

// The third head; on the counter's equality XOR A; LD (4E12h),A;
// LD (4D9Fh),A; RET.
uint32_t ArcadeBlock20AF(uint32_t machine) {
  Z z(machine);
  uint32_t to = 0;
  if (!PatternHead(z, 0x4DA3, 0x20C9, 0x20, to)) return to;
  z.Xor(z.s.a);
  z.StA(0x4E12);
  z.StA(0x4D9F);
  return z.Ret();
}

uint32_t ArcadeBlock20C9(uint32_t machine) { return PatternCompare<0x4DBA, 0x4E11, 0x20D1>(machine); }
uint32_t ArcadeBlock20D1(uint32_t machine) { return PatternTail<3, 0x4DA3>(machine); }

// LD A,(4DA3h); AND A; RET Z; LD HL,4E0Eh; LD A,(4DB6h); AND A;
// JP NZ,20F4h; then 0x4DB6 against 0x4DBB.
uint32_t ArcadeBlock20D7(uint32_t machine) {
  Z z(machine);
  TestByteOf(z, 0x4DA3);
  if (auto to = z.RetIf(z.Z())) return *to;
  z.LdHL(0x4E0E);
  TestByteOf(z, 0x4DB6);
  if (z.JpIf(z.NZ())) return z.Exit(0x20F4);
  if (auto to = SetWhenReached(z, 0x4DBB, 0x4DB6)) return *to;
  return z.Exit(0x20F4);
}

// LD A,(4DB7h); AND A; RET NZ; then 0x4DB7 against 0x4DBC; RET.
uint32_t ArcadeBlock20F4(uint32_t machine) {
  Z z(machine);
  TestByteOf(z, 0x4DB7);
  if (auto to = z.RetIf(z.NZ())) return *to;
  if (auto to = SetWhenReached(z, 0x4DBC, 0x4DB7)) return *to;
  return z.Ret();
}

}  // namespace game
