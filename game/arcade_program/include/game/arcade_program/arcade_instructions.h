// The Z80 instruction forms that the arcade program's blocks carry out, one
// function per form, shared by every range of the program.
//
// A block makes one ArcadeZ80 on the machine it is given and calls the forms
// of its instructions in program order. Each form adds its T-states to the
// block's count, changes the registers in the processor record and makes its
// memory calls in the order of the instruction. The count lives in a local
// until a memory call or the block's return needs it: every memory call is
// made with the record's counter holding the path up to and including the
// instruction that makes the access (an instruction's whole count is added
// before its first access), and every form that hands back the next program
// address stores the whole path's count first. Conditional forms count their
// not-taken cost on every path and the rest only when taken.
//
// Flags follow the Z80 rules; bits 5 and 3 of F keep their values in every
// form but POP AF. Increment, decrement, sign-zero-parity and the decimal
// adjust come from the machine's flag tables; the rest are computed. Every
// result is stored (storing a value the program never reads changes nothing
// it can observe).
//
// `Memory` is the machine's memory map (ArcadeBoardMemory); tests put a
// recording map in its place to see each access and the counter with it.
#pragma once

#include <cstdint>
#include <optional>

#include "game/arcade_machine/arcade_cpu.h"
#include "game/support/guest.h"

namespace game {

// The board's four memory routines, as the blocks call them.
struct ArcadeBoardMemory {
  static uint8_t Read(uint32_t machine, uint16_t address) { return uint8_t(ArcadeReadByte(machine, address)); }
  static uint16_t ReadWord(uint32_t machine, uint16_t address) {
    return uint16_t(ArcadeReadWord(machine, address));
  }
  static void Write(uint32_t machine, uint16_t address, uint8_t value) { ArcadeWriteByte(machine, address, value); }
  static void WriteWord(uint32_t machine, uint16_t address, uint16_t value) {
    ArcadeWriteWord(machine, address, value);
  }
};

// Bits 5 and 3 of F: kept by every flag-writing form.
inline constexpr uint8_t kArcadeFlagsKept = 0x28;

template <class Memory = ArcadeBoardMemory> class ArcadeZ80 {
 public:
  explicit ArcadeZ80(uint32_t machine)
      : s(*GuestRef<ArcadeCpuState>(machine)), machine_(machine), t_(s.tstates) {}
  ArcadeZ80(const ArcadeZ80&) = delete;
  ArcadeZ80& operator=(const ArcadeZ80&) = delete;

  // The processor record: A, F, B ... L are read and written here directly.
  ArcadeCpuState& s;

  // --- Counting and leaving -------------------------------------------------

  void Count(uint32_t t) { t_ += t; }
  // Stores the count and hands back the next program address.
  uint32_t Exit(uint32_t next) {
    Sync();
    return next;
  }

  // --- Flags ------------------------------------------------------------------

  bool Z() const { return s.f & kArcadeFlagZ; }
  bool NZ() const { return !Z(); }
  bool C() const { return s.f & kArcadeFlagC; }
  bool NC() const { return !C(); }

  // --- Loads and exchanges (F unchanged but by POP AF) ------------------------

  // LD r,r' (4), LD r,n (7).
  void Ld(uint8_t& r, uint8_t value) { Count(4), r = value; }
  void LdN(uint8_t& r, uint8_t n) { Count(7), r = n; }
  // LD r,(HL) (7), LD (HL),r (7), LD (HL),n (10).
  void LdFromHL(uint8_t& r) { Count(7), r = Read(s.HL()); }
  void LdToHL(uint8_t value) { Count(7), Write(s.HL(), value); }
  void LdToHLN(uint8_t n) { Count(10), Write(s.HL(), n); }
  // LD r,(IX+d), LD (IX+d),r, LD (IX+d),n (19 each; IY alike).
  void LdFromIndex(uint8_t& r, uint16_t index, int8_t d) { Count(19), r = Read(Indexed(index, d)); }
  void LdToIndex(uint16_t index, int8_t d, uint8_t value) { Count(19), Write(Indexed(index, d), value); }
  // LD A,(DE), LD (DE),A, LD (BC),A (7); LD A,(nn), LD (nn),A (13).
  void LdAFromDE() { Count(7), s.a = Read(s.DE()); }
  void LdDEFromA() { Count(7), Write(s.DE(), s.a); }
  void LdBCFromA() { Count(7), Write(s.BC(), s.a); }
  void LdAFrom(uint16_t nn) { Count(13), s.a = Read(nn); }
  void StA(uint16_t nn) { Count(13), Write(nn, s.a); }
  // LD I,A (9).
  void LdIA() { Count(9), s.i = s.a; }
  // LD BC/DE/HL,nn (10); LD IX/IY,nn (14).
  void LdBC(uint16_t nn) { Count(10), s.SetBC(nn); }
  void LdDE(uint16_t nn) { Count(10), s.SetDE(nn); }
  void LdHL(uint16_t nn) { Count(10), s.SetHL(nn); }
  void LdIX(uint16_t nn) { Count(14), s.ix = nn; }
  void LdIY(uint16_t nn) { Count(14), s.iy = nn; }
  // LD HL,(nn) (16); LD BC,(nn), LD DE,(nn) (20).
  void LdHLFrom(uint16_t nn) { Count(16), s.SetHL(ReadWord(nn)); }
  void LdBCFrom(uint16_t nn) { Count(20), s.SetBC(ReadWord(nn)); }
  void LdDEFrom(uint16_t nn) { Count(20), s.SetDE(ReadWord(nn)); }
  // LD (nn),HL (16); LD (nn),BC, LD (nn),DE (20).
  void StHL(uint16_t nn) { Count(16), WriteWord(nn, s.HL()); }
  void StBC(uint16_t nn) { Count(20), WriteWord(nn, s.BC()); }
  void StDE(uint16_t nn) { Count(20), WriteWord(nn, s.DE()); }
  // PUSH rr (11; A high, F low for AF), PUSH IX/IY (15).
  void Push(uint16_t value) { Count(11), PushWord(value); }
  void PushIndex(uint16_t value) { Count(15), PushWord(value); }
  // POP rr (10), POP IX/IY (14): the popped word.
  uint16_t Pop() { return Count(10), PopWord(); }
  uint16_t PopIndex() { return Count(14), PopWord(); }
  // POP AF: all eight bits of F, bits 5 and 3 too.
  void PopAF() { s.SetAF(Pop()); }
  // EX DE,HL (4); EXX (4).
  void ExDEHL() {
    Count(4);
    const uint16_t de = s.DE();
    s.SetDE(s.HL()), s.SetHL(de);
  }
  void Exx() {
    Count(4);
    const uint16_t bc = s.BC(), de = s.DE(), hl = s.HL();
    s.SetBC(s.bcAlt), s.SetDE(s.deAlt), s.SetHL(s.hlAlt);
    s.bcAlt = bc, s.deAlt = de, s.hlAlt = hl;
  }

  // LDIR: 16 T-states a byte and 5 more before each byte after the first;
  // the read at HL, then the write at DE; ends with H, P/V and N clear.
  // BC = 0 copies 65,536 bytes.
  void Ldir() {
    uint16_t hl = s.HL(), de = s.DE(), bc = s.BC();
    Count(16);
    for (;;) {
      const uint8_t v = Read(hl);
      Write(de, v);
      ++hl, ++de, --bc;
      if (bc == 0) break;
      Count(5 + 16);
    }
    s.SetHL(hl), s.SetDE(de), s.SetBC(bc);
    s.f = uint8_t(s.f & ~(kArcadeFlagH | kArcadeFlagPV | kArcadeFlagN));
  }

  // --- 8-bit arithmetic and logic ----------------------------------------------

  // ADD A,r (4), ADD A,n (7), ADD A,(HL) (7); ADC A,r (4).
  void Add(uint8_t m) { Count(4), AddCore(m, 0); }
  void AddN(uint8_t n) { Count(7), AddCore(n, 0); }
  void AddFromHL() { Count(7), AddCore(Read(s.HL()), 0); }
  void Adc(uint8_t m) { Count(4), AddCore(m, C()); }
  // ADD A,(IX+d) (19; IY alike).
  void AddFromIndex(uint16_t index, int8_t d) { Count(19), AddCore(Read(Indexed(index, d)), 0); }
  // SUB r (4), SUB n (7), SUB (HL) (7).
  void Sub(uint8_t m) { Count(4), s.a = SubCore(m); }
  void SubN(uint8_t n) { Count(7), s.a = SubCore(n); }
  void SubFromHL() { Count(7), s.a = SubCore(Read(s.HL())); }
  // SUB (IX+d) (19; IY alike).
  void SubFromIndex(uint16_t index, int8_t d) { Count(19), s.a = SubCore(Read(Indexed(index, d))); }
  // CP r (4), CP n (7), CP (HL) (7), CP (IX+d) (19): A unchanged.
  void Cp(uint8_t m) { Count(4), SubCore(m); }
  void CpN(uint8_t n) { Count(7), SubCore(n); }
  void CpFromHL() { Count(7), SubCore(Read(s.HL())); }
  void CpFromIndex(uint16_t index, int8_t d) { Count(19), SubCore(Read(Indexed(index, d))); }
  // AND r (4), AND n (7), AND (HL) (7): H set.
  void And(uint8_t m) { Count(4), Logic(uint8_t(s.a & m), kArcadeFlagH); }
  void AndN(uint8_t n) { Count(7), Logic(uint8_t(s.a & n), kArcadeFlagH); }
  void AndFromHL() { Count(7), Logic(uint8_t(s.a & Read(s.HL())), kArcadeFlagH); }
  // OR r (4), OR n (7), OR (IX+d) (19), XOR r (4), XOR n (7).
  void Or(uint8_t m) { Count(4), Logic(uint8_t(s.a | m), 0); }
  void OrN(uint8_t n) { Count(7), Logic(uint8_t(s.a | n), 0); }
  void OrFromIndex(uint16_t index, int8_t d) { Count(19), Logic(uint8_t(s.a | Read(Indexed(index, d))), 0); }
  void Xor(uint8_t m) { Count(4), Logic(uint8_t(s.a ^ m), 0); }
  void XorN(uint8_t n) { Count(7), Logic(uint8_t(s.a ^ n), 0); }

  // --- Increments and decrements -------------------------------------------------

  // INC r, DEC r (4): C kept.
  void Inc(uint8_t& r) { Count(4), r = IncCore(r); }
  void Dec(uint8_t& r) { Count(4), r = DecCore(r); }
  // INC (HL), DEC (HL) (11), DEC (IX+d) (23): the read, then the write.
  void IncAtHL() {
    Count(11);
    const uint16_t hl = s.HL();
    Write(hl, IncCore(Read(hl)));
  }
  void DecAtHL() {
    Count(11);
    const uint16_t hl = s.HL();
    Write(hl, DecCore(Read(hl)));
  }
  // INC (IX+d) (23): the read, then the write.
  void IncAtIndex(uint16_t index, int8_t d) {
    Count(23);
    const uint16_t at = Indexed(index, d);
    Write(at, IncCore(Read(at)));
  }
  void DecAtIndex(uint16_t index, int8_t d) {
    Count(23);
    const uint16_t at = Indexed(index, d);
    Write(at, DecCore(Read(at)));
  }
  // INC BC/DE/HL (6), INC IX/IY (10): no flags.
  void IncBC() { Count(6), s.SetBC(uint16_t(s.BC() + 1)); }
  void IncDE() { Count(6), s.SetDE(uint16_t(s.DE() + 1)); }
  void IncHL() { Count(6), s.SetHL(uint16_t(s.HL() + 1)); }
  void IncIX() { Count(10), s.ix = uint16_t(s.ix + 1); }
  void IncIY() { Count(10), s.iy = uint16_t(s.iy + 1); }
  // DEC BC/DE/HL (6): no flags.
  void DecBC() { Count(6), s.SetBC(uint16_t(s.BC() - 1)); }
  void DecDE() { Count(6), s.SetDE(uint16_t(s.DE() - 1)); }
  void DecHL() { Count(6), s.SetHL(uint16_t(s.HL() - 1)); }

  // --- 16-bit arithmetic -------------------------------------------------------

  // ADD HL,rr (11), ADD IX,rr / ADD IY,rr (15): H from bit 12, C, N clear.
  void AddHL(uint16_t q) { Count(11), s.SetHL(Add16(s.HL(), q)); }
  void AddIX(uint16_t q) { Count(15), s.ix = Add16(s.ix, q); }
  void AddIY(uint16_t q) { Count(15), s.iy = Add16(s.iy, q); }
  // ADC HL,rr (15): S, Z, H, P/V and C of the 16-bit sum with the carry.
  void AdcHL(uint16_t q) {
    Count(15);
    const uint32_t p = s.HL(), c = C();
    const uint32_t x = p + q + c;
    const uint16_t y = uint16_t(x);
    s.SetHL(y);
    s.f = uint8_t((s.f & kArcadeFlagsKept) | ((y >> 8) & kArcadeFlagS) | (y == 0 ? kArcadeFlagZ : 0) |
                  (((p ^ q ^ x) >> 8) & kArcadeFlagH) | ((((p ^ x) & ~(p ^ q)) >> 13) & kArcadeFlagPV) |
                  (x > 0xFFFF ? kArcadeFlagC : 0));
  }
  // SBC HL,rr (15).
  void SbcHL(uint16_t q) {
    Count(15);
    const uint32_t p = s.HL(), c = C();
    const uint32_t x = p - q - c;
    const uint16_t y = uint16_t(x);
    s.SetHL(y);
    s.f = uint8_t((s.f & kArcadeFlagsKept) | ((y >> 8) & kArcadeFlagS) | (y == 0 ? kArcadeFlagZ : 0) |
                  (((p ^ q ^ x) >> 8) & kArcadeFlagH) | ((((p ^ q) & (p ^ x)) >> 13) & kArcadeFlagPV) |
                  kArcadeFlagN | (p < q + c ? kArcadeFlagC : 0));
  }

  // --- Rotates and shifts -----------------------------------------------------------

  // RLCA, RLA, RRCA, RRA (4): C from the bit shifted out, H and N clear.
  void Rlca() { Count(4), RotateA(uint8_t(s.a << 1 | s.a >> 7), s.a >> 7); }
  void Rla() { Count(4), RotateA(uint8_t(s.a << 1 | C()), s.a >> 7); }
  void Rrca() { Count(4), RotateA(uint8_t(s.a >> 1 | s.a << 7), s.a & 1); }
  void Rra() { Count(4), RotateA(uint8_t(s.a >> 1 | C() << 7), s.a & 1); }
  // RLC r, SRL r (8): S, Z, P/V of the result, C from the bit shifted out.
  void Rlc(uint8_t& r) { Count(8), r = Shifted(uint8_t(r << 1 | r >> 7), r >> 7); }
  void Srl(uint8_t& r) { Count(8), r = Shifted(uint8_t(r >> 1), r & 1); }
  // SLA r, RL r (8): as RLC, with 0 or the old C into bit 0.
  void Sla(uint8_t& r) { Count(8), r = Shifted(uint8_t(r << 1), r >> 7); }
  void Rl(uint8_t& r) { Count(8), r = Shifted(uint8_t(r << 1 | C()), r >> 7); }

  // --- Bit operations ---------------------------------------------------------------

  // BIT b,r (8): Z when the bit is clear, H set, N clear; S, P/V, C kept.
  void Bit(int b, uint8_t r) {
    Count(8);
    s.f = uint8_t((s.f & (kArcadeFlagsKept | kArcadeFlagS | kArcadeFlagPV | kArcadeFlagC)) | kArcadeFlagH |
                  ((r >> b) & 1 ? 0 : kArcadeFlagZ));
  }
  // SET b,r (8); SET b,(HL), RES b,(HL) (15): no flags.
  void Set(int b, uint8_t& r) { Count(8), r = uint8_t(r | 1u << b); }
  void SetAtHL(int b) {
    Count(15);
    const uint16_t hl = s.HL();
    Write(hl, uint8_t(Read(hl) | 1u << b));
  }
  void ResAtHL(int b) {
    Count(15);
    const uint16_t hl = s.HL();
    Write(hl, uint8_t(Read(hl) & ~(1u << b)));
  }

  // --- Accumulator operations -------------------------------------------------------

  // DAA (4): A and F from the decimal-adjust table, bits 5 and 3 kept.
  void Daa() {
    Count(4);
    const uint32_t index = s.a + 256u * C() + 512u * ((s.f & kArcadeFlagN) != 0) + 1024u * ((s.f & kArcadeFlagH) != 0);
    const uint16_t entry = Load<uint16_t>(ArcadeDaaTable + 2 * index);
    s.a = uint8_t(entry >> 8);
    s.f = uint8_t((entry & ~kArcadeFlagsKept) | (s.f & kArcadeFlagsKept));
  }
  // SCF (4): C set, H and N clear, the rest kept.
  void Scf() { Count(4), s.f = uint8_t((s.f & ~(kArcadeFlagH | kArcadeFlagN)) | kArcadeFlagC); }
  // CPL (4): H and N set.
  void Cpl() { Count(4), s.a = uint8_t(~s.a), s.f = uint8_t(s.f | kArcadeFlagH | kArcadeFlagN); }

  // --- Jumps, calls, returns and restarts (F unchanged) -----------------------------

  // JP nn (10), JR e (12), JP (HL) (4): the target.
  uint32_t Jp(uint16_t nn) { return Count(10), Exit(nn); }
  uint32_t Jr(uint16_t target) { return Count(12), Exit(target); }
  uint32_t JpHL() { return Count(4), Exit(s.HL()); }
  // JP cc (10 taken or not); JR cc (7, 12 taken); DJNZ (8, 13 taken; B
  // decremented first): true when taken (the caller then returns Exit(target)).
  bool JpIf(bool cc) { return Count(10), cc; }
  bool JrIf(bool cc) {
    Count(7);
    if (cc) Count(5);
    return cc;
  }
  bool Djnz() {
    Count(8);
    if (--s.b == 0) return false;
    Count(5);
    return true;
  }
  // CALL nn (17), RST p (11): the address after the instruction pushed.
  uint32_t Call(uint16_t nn, uint16_t after) { return Count(17), PushWord(after), Exit(nn); }
  uint32_t Rst(uint16_t p, uint16_t after) { return Count(11), PushWord(after), Exit(p); }
  // CALL cc (10, 17 taken): the target when taken.
  std::optional<uint32_t> CallIf(bool cc, uint16_t nn, uint16_t after) {
    Count(10);
    if (!cc) return std::nullopt;
    Count(7);
    PushWord(after);
    return Exit(nn);
  }
  // RET (10); RET cc (5, 11 taken): the popped word.
  uint32_t Ret() { return Count(10), Exit(PopWord()); }
  std::optional<uint32_t> RetIf(bool cc) {
    Count(5);
    if (!cc) return std::nullopt;
    Count(6);
    return Exit(PopWord());
  }

  // --- Interrupt control and port output -----------------------------------------

  // DI (4); EI (4: the caller ends the block with Exit(next)); IM n (8);
  // HALT (4: the caller ends the block with Exit(next)).
  void Di() { Count(4), s.status = s.status & ~(kArcadeIff1 | kArcadeIff2); }
  void Ei() { Count(4), s.status = s.status | kArcadeIff1 | kArcadeIff2 | kArcadeEiMark; }
  void Im(uint32_t mode) {
    Count(8), s.status = (s.status & ~kArcadeModeMask) | (mode << kArcadeModeShift & kArcadeModeMask);
  }
  void Halt() { Count(4), s.status = s.status | kArcadeHalted; }
  // OUT (n),A (11): A becomes the machine's vector byte and the line rises
  // with it; the port number plays no part.
  void Out() {
    Count(11);
    Sync();
    GuestRef<ArcadeMachine>(machine_)->vectorByte = s.a;
    ArcadeSetIrqLine(machine_, 1, s.a);
  }

  // The memory map, the count stored first.
  uint8_t Read(uint16_t address) { return Sync(), Memory::Read(machine_, address); }
  uint16_t ReadWord(uint16_t address) { return Sync(), Memory::ReadWord(machine_, address); }
  void Write(uint16_t address, uint8_t value) { Sync(), Memory::Write(machine_, address, value); }
  void WriteWord(uint16_t address, uint16_t value) { Sync(), Memory::WriteWord(machine_, address, value); }

 private:
  void Sync() { s.tstates = t_; }
  static uint16_t Indexed(uint16_t index, int8_t d) { return uint16_t(index + d); }
  void PushWord(uint16_t value) {
    const uint16_t sp = uint16_t(s.sp - 2);
    s.sp = sp;
    WriteWord(sp, value);
  }
  uint16_t PopWord() {
    const uint16_t value = ReadWord(s.sp);
    s.sp = uint16_t(s.sp + 2);
    return value;
  }
  void AddCore(uint8_t m, uint32_t c) {
    const uint32_t a = s.a, x = a + m + c;
    const uint8_t y = uint8_t(x);
    s.a = y;
    s.f = uint8_t((s.f & kArcadeFlagsKept) | (y & kArcadeFlagS) | (y == 0 ? kArcadeFlagZ : 0) |
                  ((a ^ m ^ x) & kArcadeFlagH) | ((((a ^ x) & (m ^ x)) >> 5) & kArcadeFlagPV) |
                  (x > 0xFF ? kArcadeFlagC : 0));
  }
  uint8_t SubCore(uint8_t m) {
    const uint32_t a = s.a, x = a - m;
    const uint8_t y = uint8_t(x);
    s.f = uint8_t((s.f & kArcadeFlagsKept) | (y & kArcadeFlagS) | (y == 0 ? kArcadeFlagZ : 0) |
                  ((a ^ m ^ x) & kArcadeFlagH) | ((((a ^ m) & (a ^ x)) >> 5) & kArcadeFlagPV) | kArcadeFlagN |
                  (a < m ? kArcadeFlagC : 0));
    return y;
  }
  void Logic(uint8_t y, uint8_t h) {
    s.a = y;
    s.f = uint8_t((s.f & kArcadeFlagsKept) | Load<uint8_t>(ArcadeSzpFlags + y) | h);
  }
  uint8_t IncCore(uint8_t v) {
    const uint8_t y = uint8_t(v + 1);
    s.f = uint8_t((s.f & (kArcadeFlagsKept | kArcadeFlagC)) | Load<uint8_t>(ArcadeIncFlags + y));
    return y;
  }
  uint8_t DecCore(uint8_t v) {
    const uint8_t y = uint8_t(v - 1);
    s.f = uint8_t((s.f & (kArcadeFlagsKept | kArcadeFlagC)) | Load<uint8_t>(ArcadeDecFlags + y));
    return y;
  }
  uint16_t Add16(uint32_t p, uint32_t q) {
    const uint32_t x = p + q;
    s.f = uint8_t((s.f & (kArcadeFlagsKept | kArcadeFlagS | kArcadeFlagZ | kArcadeFlagPV)) |
                  (((p ^ q ^ x) >> 8) & kArcadeFlagH) | (x > 0xFFFF ? kArcadeFlagC : 0));
    return uint16_t(x);
  }
  void RotateA(uint8_t y, uint32_t carry) {
    s.a = y;
    s.f = uint8_t((s.f & (kArcadeFlagsKept | kArcadeFlagS | kArcadeFlagZ | kArcadeFlagPV)) | (carry & 1));
  }
  uint8_t Shifted(uint8_t y, uint32_t carry) {
    s.f = uint8_t((s.f & kArcadeFlagsKept) | Load<uint8_t>(ArcadeSzpFlags + y) | (carry & 1));
    return y;
  }

  uint32_t machine_;
  uint32_t t_;
};

}  // namespace game
