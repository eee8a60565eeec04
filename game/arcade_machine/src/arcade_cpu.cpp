// The arcade processor: construction and reset, the step with its
// interrupts, the run loop, the interrupt line and the block dispatch.
#include "game/arcade_machine/arcade_cpu.h"

#include <bit>
#include <bitset>

#include "console/heap.h"
#include <spdlog/spdlog.h>

#include "game/support/log.h"

namespace game {
namespace {

// Restarts for a PC without a block are logged once per PC, at most this
// many lines in all (a broken program restarts every frame).
constexpr uint32_t kRestartLogLines = 32;
// One bit for each 16-bit PC, plus the number of lines written so far. ArcadeCpuConstruct clears
// both, so a new machine logs afresh.
struct RestartLog {
  std::bitset<0x10000> logged;
  uint32_t lines = 0;
};
RestartLog g_restart_log;

void NoteRestart(uint32_t pc) {
  if (g_restart_log.logged[pc] || g_restart_log.lines >= kRestartLogLines) return;
  g_restart_log.logged[pc] = true;
  ++g_restart_log.lines;
  if (auto* log = CoreLogger()) log->warn("[arcade] no block at 0x{:04X}: the machine restarts", pc);
}

// The routine answering at a block table word, or null (0, or nothing
// registered there).
rex::PPCFunc* BlockRoutine(uint32_t address) {
  if (address == 0) return nullptr;
  // A guest code address has its routine in the function table, read directly from its slot; any
  // other address is looked up by the runtime, which may find nothing.
  if (rex::IsGuestCodeAddress(address)) {
    return *reinterpret_cast<rex::PPCFunc* const*>(rex::GuestBase() + rex::FunctionTableSlotOffset(address));
  }
  return rex::runtime::ResolveIndirectFunction(address);
}

// Leaves pc, tstates and status alone; construction and reset each set those themselves.
void ClearRegisters(ArcadeCpuState& s) {
  s.a = s.f = 0;
  s.b = s.c = s.d = s.e = s.h = s.l = 0;
  s.i = s.r = 0;
  s.ix = s.iy = s.sp = 0;
  s.afAlt = s.bcAlt = s.deAlt = s.hlAlt = 0;
}

// Pushes PC through the class table's write-byte operation.
void PushPc(uint32_t state) {
  auto s = GuestRef<ArcadeCpuState>(state);
  const uint16_t pc = s->pc;
  // The stack grows downwards and SP wraps at 16 bits. With PC 0x1234 and SP 0x4FF0, SP becomes
  // 0x4FEE, which receives 0x34, and 0x4FEF receives 0x12. The write goes through the class table
  // so that the machine's own memory handling sees it.
  s->sp = uint16_t(s->sp - 2);
  const uint32_t sp = s->sp;
  const uint32_t write = VirtualRoutine(state, kArcadeWriteByteSlot);
  CallGuest<void>(write, state, sp, uint32_t(pc & 0xFF));
  CallGuest<void>(write, state, sp + 1, uint32_t(pc >> 8));
}

}  // namespace

// Puts the processor into a stopped state, halted and held, with no program or block table. The
// flag tables are built here because the blocks need them before the first step.
void ArcadeCpuConstruct(uint32_t state) {
  BuildArcadeFlagTables();
  g_restart_log = {};
  ArcadeCpuState& s = *GuestRef<ArcadeCpuState>(state);
  s.classTable = kArcadeCpuClassTable;
  ClearRegisters(s);
  s.spare[0] = s.spare[1] = 0;
  s.tstates = 0;
  s.pc = 0;
  s.irqRequests = 0;
  s.dataBus = 0;
  s.status = kArcadeHalted | kArcadeHeld;
  s.programImage = 0;
  s.blockTable = 0;
  s.sparePointer = 0;
}

// Bit 0 of flags decides whether the memory is released too; without it the caller keeps the
// block.
void DestroyArcadeCpu(uint32_t state, uint32_t flags) {
  GuestRef<ArcadeCpuState>(state)->classTable = kArcadeCpuClassTable;
  if (flags & 1) console::OperatorDelete(state);
}

void ResetArcadeCpu(uint32_t state, uint32_t hold) {
  ArcadeCpuState& s = *GuestRef<ArcadeCpuState>(state);
  s.irqRequests = 0;
  s.dataBus = 0;
  ClearRegisters(s);
  s.tstates = 0;
  s.pc = 0;
  // The low 24 bits of status survive a reset. programImage and blockTable are not touched either,
  // so the program stays attached.
  uint32_t status = s.status & 0x00FFFFFFu;
  // Only the low byte of hold is tested; a nonzero one leaves the processor halted and held after
  // the reset.
  if ((hold & 0xFF) != 0) status |= kArcadeHalted | kArcadeHeld;
  s.status = status;
}

// Takes a pending interrupt if it may, then runs one block or idles for 4 T-states. It returns 0
// when the machine was restarted, which tells ArcadeRunCycles to end the run.
uint32_t ArcadeCpuStep(uint32_t state) {
  ArcadeCpuState& s = *GuestRef<ArcadeCpuState>(state);
  const uint32_t requests = s.irqRequests;
  if (requests != 0) {
    const uint32_t status = s.status;
    // A held processor takes no interrupt, yet time must advance, or the run loop would not reach
    // its target.
    if (status & kArcadeHeld) {
      s.tstates = s.tstates + 4;
      return 1;
    }
    if (requests & kArcadeNmiRequest) {
      // A non-maskable interrupt clears IFF1 but keeps IFF2, so the earlier enable state is not
      // lost. It is tested first and does not look at either flag.
      s.status = status & ~(kArcadeHalted | kArcadeHeld | kArcadeIff1);
      PushPc(state);
      s.pc = 0x0066;
    } else if ((status & kArcadeIff1) && (status & kArcadeIff2)) {
      // Both enable flags are cleared before the handler is entered, so a line that is still
      // raised cannot interrupt again until the program enables interrupts.
      s.status = status & ~(kArcadeHalted | kArcadeIff1 | kArcadeIff2 | kArcadeHeld);
      const uint32_t mode = (status & kArcadeModeMask) >> kArcadeModeShift;
      if (mode == 0) {
        // Mode 0 restarts the machine; the run ends there as after a failed
        // dispatch (it would otherwise go on from T-state 0, and a program
        // that takes mode 0 again at once would never end its frame).
        CallGuest<void>(VirtualRoutine(state, kArcadeInterruptMode0Slot), state);
        return 0;
      }
      CallGuest<void>(VirtualRoutine(state, mode == 2 ? kArcadeInterruptMode2Slot : kArcadeInterruptMode1Slot), state);
    }
  }
  // Status is read afresh because an interrupt above may have cleared the halt; in that case the
  // handler's first block runs within this same step.
  if (s.status & kArcadeHalted) {
    s.tstates = s.tstates + 4;
    return 1;
  }
  return CallGuest<uint32_t>(VirtualRoutine(state, kArcadeExecuteBlockSlot), state);
}

uint32_t ArcadeRunCycles(uint32_t state, uint32_t target) {
  ArcadeCpuState& s = *GuestRef<ArcadeCpuState>(state);
  for (;;) {
    const uint32_t t = s.tstates;
    if (t >= target) {
      // Blocks can run past the target, and the excess is carried over: reaching 104 with target
      // 100 leaves 4, so the next run is 4 shorter.
      s.tstates = t - target;
      return 1;
    }
    if (ArcadeCpuStep(state) == 0) return 0;
    // Once halted, the rest of the slice is dropped instead of being counted off in fours. The
    // test follows the step, so a halted processor still gets one chance per run to take an
    // interrupt.
    if (s.status & kArcadeHalted) {
      s.tstates = 0;
      return 1;
    }
  }
}

// The request follows the line's level: it stays set until the line is lowered. The vector is
// stored in both cases, and interrupt mode 2 uses its low byte.
void ArcadeSetIrqLine(uint32_t state, uint32_t line_state, uint32_t vector) {
  ArcadeCpuState& s = *GuestRef<ArcadeCpuState>(state);
  s.dataBus = vector;
  if ((line_state & 0xFF) != 0) {
    s.irqRequests = s.irqRequests | kArcadeIrqLine;
  } else {
    s.irqRequests = s.irqRequests & ~kArcadeIrqLine;
  }
}

uint32_t ArcadeBlockDispatch(uint32_t state) {
  ArcadeCpuState& s = *GuestRef<ArcadeCpuState>(state);
  const uint32_t pc = s.pc;
  const uint32_t table = s.blockTable;
  if (pc < kArcadeBlockTableEntries && table != 0) {
    if (rex::PPCFunc* block = BlockRoutine(Load<uint32_t>(table + 4 * pc))) {
      PPCContext& ctx = rex::CurrentContext();
      // A block receives the state address in r3 and hands back the next PC in the same register.
      ctx.r3.u64 = state;
      block(ctx, rex::GuestBase());
      s.pc = uint16_t(ctx.r3.u32);
      return 1;
    }
  }
  // Reached for a PC beyond the table, a missing table or an entry without a routine. The PC was
  // copied earlier, so the log names the failing address and not the one after the restart.
  NoteRestart(pc);
  CallGuest<void>(VirtualRoutine(state, kArcadeRestartSlot), state);
  return 0;
}

void ArcadeInterruptMode0(uint32_t state) { CallGuest<void>(VirtualRoutine(state, kArcadeRestartSlot), state); }

void ArcadeInterruptMode1(uint32_t state) {
  PushPc(state);
  GuestRef<ArcadeCpuState>(state)->pc = 0x0038;
}

void ArcadeInterruptMode2(uint32_t state) {
  auto s = GuestRef<ArcadeCpuState>(state);
  const uint32_t vector = uint32_t(s->i) << 8 | (s->dataBus & 0xFF);
  PushPc(state);
  const uint32_t read = VirtualRoutine(state, kArcadeReadByteSlot);
  const uint32_t low = CallGuest<uint32_t>(read, state, vector) & 0xFF;
  const uint32_t high = CallGuest<uint32_t>(read, state, vector + 1) & 0xFF;
  s->pc = uint16_t(high << 8 | low);
}

// --- Flag tables ----------------------------------------------------------------

namespace {

uint8_t SignZero(uint32_t r) { return uint8_t((r & 0x80) | (r == 0 ? kArcadeFlagZ : 0)); }
// The flag is set for an even number of one bits: 0x03 sets it, 0x01 does not.
uint8_t Parity(uint32_t r) { return (std::popcount(r & 0xFF) & 1) == 0 ? kArcadeFlagPV : 0; }

// Computes the decimal adjustment for one index: A in bits 0 to 7, carry in bit 8, subtract in bit
// 9, half carry in bit 10. After an addition, A 0x3C gets 6 added and becomes 0x42; 0x9A gets 0x66
// added and becomes 0x00 with carry. After a subtraction with half carry, 0x0F becomes 0x09, and
// the incoming carry and half carry are kept.
uint16_t DaaEntry(uint32_t index) {
  const uint32_t a = index & 0xFF;
  const bool carry = index & 0x100, subtract = index & 0x200, half = index & 0x400;
  uint32_t result;
  bool carry_out = carry, half_out = half;
  if (!subtract) {
    uint32_t adjustment = ((a & 0x0F) > 9 || half) ? 6 : 0;
    if (a > 0x99 || carry) adjustment += 0x60;
    const uint32_t sum = a + adjustment;
    result = sum & 0xFF;
    carry_out = carry || sum >= 0x100;
    half_out = ((a ^ adjustment ^ sum) & 0x10) != 0 || half;
  } else {
    result = (a - (half ? 6 : 0) - (carry ? 0x60 : 0)) & 0xFF;
  }
  const uint32_t flags = SignZero(result) | (half_out ? kArcadeFlagH : 0) | Parity(result) |
                         (subtract ? kArcadeFlagN : 0) | (carry_out ? kArcadeFlagC : 0);
  // The result sits in the high byte and the flags in the low byte.
  return uint16_t(result << 8 | flags);
}

}  // namespace

void BuildArcadeFlagTables() {
  if (Load<uint8_t>(ArcadeFlagTablesBuilt) != 0) return;
  for (uint32_t r = 0; r < 256; ++r) {
    const uint8_t sz = SignZero(r);
    // The index is the result, not the operand: 0x80 after an increment came from 0x7F and so
    // overflowed, as 0x7F did after a decrement. Carry is absent from both tables.
    Store<uint8_t>(ArcadeIncFlags + r,
                   uint8_t(sz | ((r & 0x0F) == 0 ? kArcadeFlagH : 0) | (r == 0x80 ? kArcadeFlagPV : 0)));
    Store<uint8_t>(ArcadeDecFlags + r, uint8_t(sz | ((r & 0x0F) == 0x0F ? kArcadeFlagH : 0) |
                                               (r == 0x7F ? kArcadeFlagPV : 0) | kArcadeFlagN));
    Store<uint8_t>(ArcadeSzpFlags + r, uint8_t(sz | Parity(r)));
  }
  for (uint32_t i = 0; i < kArcadeDaaEntries; ++i) Store<uint16_t>(ArcadeDaaTable + 2 * i, DaaEntry(i));
  // Marked last, so that later constructions skip tables which are already complete.
  Store<uint8_t>(ArcadeFlagTablesBuilt, 1);
}

}  // namespace game
