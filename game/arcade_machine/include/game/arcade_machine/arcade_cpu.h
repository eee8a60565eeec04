// The arcade machine's processor and board.
//
// The processor is Z80-compatible, but nothing interprets its instructions:
// the arcade program runs as translated blocks, one routine per run of
// instructions that starts at a program address, each reached through the
// block table (ArcadeBlockTable) and the guest function table. The processor
// state (ArcadeCpuState) holds the registers, the interrupt state and the
// T-state counter; the board (ArcadeMachine) extends it with the 15-bit
// memory map (program image, RAM, the write-only register area, eight
// latches, three input ports), the interrupt vector byte, the watchdog and
// the frame of 50,688 T-states split around the vertical blank.
//
// Block contract (binding for every block):
// - A block is `uint32_t Block(uint32_t machine)`: it receives the
//   ArcadeMachine (always the board, whose first part is the processor
//   state) and returns the next program address; the dispatcher keeps its
//   low 16 bits as PC. It never reads PC.
// - It adds the Z80 T-states of every instruction on its path to `tstates`
//   (4 for HALT, EI or DI, 7 for LD (HL),A, 11 for RST, 17 for CALL, 13/8 for
//   a taken/not-taken DJNZ ...).
// - It reaches memory only through ArcadeReadByte, ArcadeReadWord,
//   ArcadeWriteByte and ArcadeWriteWord, called directly with the machine;
//   pushes and pops use SP, low byte at the lower address.
// - It keeps A, F, the pairs and the index registers in the record and takes
//   the increment, decrement, sign-zero-parity and decimal-adjust flags from
//   the tables at ArcadeIncFlags, ArcadeDecFlags, ArcadeSzpFlags and
//   ArcadeDaaTable.
// - EI sets kArcadeIff1 | kArcadeIff2 | kArcadeEiMark and ends the block; DI
//   clears kArcadeIff1 | kArcadeIff2; IM n writes n into kArcadeModeMask;
//   HALT sets kArcadeHalted, adds 4 and returns the address after it.
// - OUT (n),A stores A as the machine's vectorByte and then calls
//   ArcadeSetIrqLine(machine, 1, A).
// - Three blocks store 0, 1 or 2 into ArcadeProgramPhase (the cabinet's
//   phase word) as their first action.
//
// How a range folder adds its blocks: it defines each block as such a
// routine and lists them with ArcadeBlockAt<&Block, GuestAddress>(pc)
// entries (GuestAddress 0: an address of the host routine range); its list
// goes into ArcadeBlockLists() (arcade_block_lists.cpp). The function table
// gets every listed routine (RegisterArcadeMachineRoutines) and game/image_data
// writes ArcadeBlockTable from the lists (WriteArcadeBlockTable), 0 for every
// other program address.
//
// The machine's memory is little-endian (16-bit words low byte first) inside
// records that are big-endian like every game record. Everything runs on the
// one thread that runs the arcade corner, without locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "game/support/data_area.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"
#include "rex/ppc/guest_call.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// --- Game data of the console image ------------------------------------------

// The program for addresses 0x0000-0x3FFF, read in place and never written.
inline constexpr uint32_t ArcadeProgramImage = 0x8201E188;
inline constexpr uint32_t kArcadeProgramBytes = 0x4000;
// One big-endian word per program address 0x0000-0x3FFF: the guest address of
// the block that starts there, or 0. Written always from the block lists.
inline constexpr uint32_t ArcadeBlockTable = 0x82022188;
inline constexpr uint32_t kArcadeBlockTableEntries = 0x4000;

// --- Flag tables (built once, at fixed addresses of the game's data) ---------

// Flag bits of F (Z80 layout; bits 5 and 3 are undocumented copies).
inline constexpr uint8_t kArcadeFlagS = 0x80;
inline constexpr uint8_t kArcadeFlagZ = 0x40;
inline constexpr uint8_t kArcadeFlagH = 0x10;
inline constexpr uint8_t kArcadeFlagPV = 0x04;
inline constexpr uint8_t kArcadeFlagN = 0x02;
inline constexpr uint8_t kArcadeFlagC = 0x01;

// 256 bytes each, indexed by the 8-bit result r: S and Z of r, H when the low
// nibble of r is 0 (increment) or 0xF (decrement), V when r is 0x80 (0x7F),
// N for the decrement. (The program's blocks call the three tables
// ArcadeIncFlagTable, ArcadeDecFlagTable and ArcadeSzpFlagTable.)
inline constexpr uint32_t ArcadeDecFlags = 0x824DE460;
// 256 bytes: S and Z of r, P when r has an even number of set bits.
inline constexpr uint32_t ArcadeSzpFlags = 0x824DE560;
// 2,048 big-endian 16-bit entries, index H x 1024 + N x 512 + C x 256 + A:
// the adjusted A x 256 + the new F.
inline constexpr uint32_t ArcadeDaaTable = 0x824DE660;
inline constexpr uint32_t ArcadeIncFlags = 0x824E0660;
// One byte: 0 until the tables exist.
inline constexpr uint32_t ArcadeFlagTablesBuilt = 0x824E0760;
inline constexpr uint32_t kArcadeDaaEntries = 2048;

// Builds the four tables when the built-once byte is 0, then sets it to 1.
void BuildArcadeFlagTables();

// --- The processor state ------------------------------------------------------

// Status word bits (bits 0-23 are never used and kept by every operation).
inline constexpr uint32_t kArcadeHalted = 0x80000000;
inline constexpr uint32_t kArcadeModeMask = 0x60000000;  // interrupt mode 0-2 (3 acts as 1)
inline constexpr uint32_t kArcadeModeShift = 29;
inline constexpr uint32_t kArcadeIff1 = 0x10000000;
inline constexpr uint32_t kArcadeIff2 = 0x08000000;
inline constexpr uint32_t kArcadeEiMark = 0x04000000;  // set by EI, read by nothing
inline constexpr uint32_t kArcadeStatusBit25 = 0x02000000;  // never set; saved and loaded
inline constexpr uint32_t kArcadeHeld = 0x01000000;  // no interrupt is accepted
// Interrupt request bits.
inline constexpr uint32_t kArcadeIrqLine = 0x1;  // the maskable line (level-triggered)
inline constexpr uint32_t kArcadeNmiRequest = 0x2;

struct ArcadeCpuState {
  be<uint32_t> classTable;  // 0
  uint8_t a;                // 4
  uint8_t f;                // 5
  uint8_t spare[2];         // 6: read by nothing, kept by reset
  uint8_t b, c, d, e, h, l;  // 8: the pairs BC, DE, HL high register first
  uint8_t i;                // 14: the interrupt page
  uint8_t r;                // 15: cleared and saved, never advanced
  be<uint16_t> ix;          // 16
  be<uint16_t> iy;          // 18
  be<uint16_t> sp;          // 20
  be<uint16_t> afAlt;       // 22: the alternate set
  be<uint16_t> bcAlt;       // 24
  be<uint16_t> deAlt;       // 26
  be<uint16_t> hlAlt;       // 28
  uint8_t pad30[2];         // 30
  be<uint32_t> status;      // 32: the interrupt-state word (bits above)
  be<uint32_t> tstates;     // 36: T-states of the current run
  be<uint16_t> pc;          // 40
  uint8_t pad42[2];         // 42
  be<uint32_t> irqRequests;  // 44
  be<uint32_t> dataBus;     // 48: the interrupt vector word (low byte: the mode-2 vector)
  be<uint32_t> programImage;  // 52: 16 KB for 0x0000-0x3FFF
  be<uint32_t> blockTable;  // 56: 16,384 words
  be<uint32_t> sparePointer;  // 60: always 0

  uint16_t AF() const { return uint16_t(a << 8 | f); }
  uint16_t BC() const { return uint16_t(b << 8 | c); }
  uint16_t DE() const { return uint16_t(d << 8 | e); }
  uint16_t HL() const { return uint16_t(h << 8 | l); }
  void SetAF(uint16_t v) { a = uint8_t(v >> 8), f = uint8_t(v); }
  void SetBC(uint16_t v) { b = uint8_t(v >> 8), c = uint8_t(v); }
  void SetDE(uint16_t v) { d = uint8_t(v >> 8), e = uint8_t(v); }
  void SetHL(uint16_t v) { h = uint8_t(v >> 8), l = uint8_t(v); }
};
static_assert(offsetof(ArcadeCpuState, a) == 4);
static_assert(offsetof(ArcadeCpuState, b) == 8);
static_assert(offsetof(ArcadeCpuState, i) == 14);
static_assert(offsetof(ArcadeCpuState, ix) == 16);
static_assert(offsetof(ArcadeCpuState, sp) == 20);
static_assert(offsetof(ArcadeCpuState, hlAlt) == 28);
static_assert(offsetof(ArcadeCpuState, status) == 32);
static_assert(offsetof(ArcadeCpuState, tstates) == 36);
static_assert(offsetof(ArcadeCpuState, pc) == 40);
static_assert(offsetof(ArcadeCpuState, irqRequests) == 44);
static_assert(offsetof(ArcadeCpuState, dataBus) == 48);
static_assert(offsetof(ArcadeCpuState, programImage) == 52);
static_assert(offsetof(ArcadeCpuState, blockTable) == 56);
static_assert(offsetof(ArcadeCpuState, sparePointer) == 60);
static_assert(sizeof(ArcadeCpuState) == 64);

// Class table slots of the processor and of the board.
inline constexpr uint32_t kArcadeExecuteBlockSlot = 0;
inline constexpr uint32_t kArcadeReadByteSlot = 1;
inline constexpr uint32_t kArcadeWriteByteSlot = 2;
inline constexpr uint32_t kArcadeInterruptMode0Slot = 3;
inline constexpr uint32_t kArcadeInterruptMode1Slot = 4;
inline constexpr uint32_t kArcadeInterruptMode2Slot = 5;
inline constexpr uint32_t kArcadeResetSlot = 6;
inline constexpr uint32_t kArcadeDestructorSlot = 7;
inline constexpr uint32_t kArcadeSaveStateSlot = 8;
inline constexpr uint32_t kArcadeLoadStateSlot = 9;
inline constexpr uint32_t kArcadeRestartSlot = 10;
inline constexpr uint32_t kArcadeCpuClassSlots = 11;

// --- The board -------------------------------------------------------------

inline constexpr uint32_t kArcadeRamStart = 0x4000;
inline constexpr uint32_t kArcadeRegisterArea = 0x5000;
inline constexpr uint32_t kArcadeRamAreaBytes = 4208;  // 0x4000-0x506F
inline constexpr uint32_t kArcadeVideoRam = 0x4000;
inline constexpr uint32_t kArcadeColourRam = 0x4400;
inline constexpr uint32_t kArcadeSpriteAttributes = 0x4FF0;
inline constexpr uint32_t kArcadeSoundRegisters = 0x5040;
inline constexpr uint32_t kArcadeSpriteCoordinates = 0x5060;
// The frame: T-states before the vertical blank and after it.
inline constexpr uint32_t kArcadeFrameTStatesBeforeBlank = 43008;
inline constexpr uint32_t kArcadeFrameTStatesAfterBlank = 7680;
// Vertical blanks without a watchdog write that restart the board.
inline constexpr uint32_t kArcadeWatchdogLimit = 23;
// Latch roles.
inline constexpr uint32_t kArcadeInterruptLatch = 0;
inline constexpr uint32_t kArcadeSoundLatch = 1;
inline constexpr uint32_t kArcadeFlipLatch = 3;

struct ArcadeMachine {
  ArcadeCpuState cpu;                 // 0
  uint8_t ram[kArcadeRamAreaBytes];   // 64: 0x4000-0x4FFF RAM, 0x5000-0x506F registers
  be<uint32_t> ramBase;               // 4272: ram's address - 0x4000
  be<uint16_t> watchdog;              // 4276: vertical blanks since the last watchdog write
  uint8_t watchdogDisabled;           // 4278
  uint8_t latches[8];                 // 4279: bit 0 of the last byte written to 0x5000-0x5007
  uint8_t ports[3];                   // 4287: active low
  uint8_t vectorByte;                 // 4290: the program's last output to I/O port 0
  uint8_t pad4291;                    // 4291

  // The byte of an address 0x4000-0x506F.
  uint8_t& At(uint32_t address) { return ram[address - kArcadeRamStart]; }
};
static_assert(offsetof(ArcadeMachine, ram) == 64);
static_assert(offsetof(ArcadeMachine, ramBase) == 4272);
static_assert(offsetof(ArcadeMachine, watchdog) == 4276);
static_assert(offsetof(ArcadeMachine, watchdogDisabled) == 4278);
static_assert(offsetof(ArcadeMachine, latches) == 4279);
static_assert(offsetof(ArcadeMachine, ports) == 4287);
static_assert(offsetof(ArcadeMachine, vectorByte) == 4290);
static_assert(sizeof(ArcadeMachine) == 4292);

// The configuration record ApplyArcadeSwitches reads.
struct ArcadeSwitches {
  uint8_t switches;  // 0: bit 7 disables the watchdog
  uint8_t pad[3];
  be<uint32_t> flags;  // 4: bits 28-31 drive port bits
};
static_assert(sizeof(ArcadeSwitches) == 8);

// The processor's and the board's class tables (routine addresses of ours,
// written always) in the arcade data block.
inline constexpr uint32_t kArcadeMachineDataBlock = OwnDataBlock(80);
inline constexpr uint32_t kArcadeCpuClassTable = kArcadeMachineDataBlock + 0x000;
inline constexpr uint32_t kArcadeMachineClassTable = kArcadeMachineDataBlock + 0x040;

// --- Processor core ------------------------------------------------------------

// Builds the flag tables once, sets the class table, clears the registers
// and leaves the processor halted and held.
void ArcadeCpuConstruct(uint32_t state);
// The processor's destructor: its class table restored, the record freed
// when bit 0 of `flags` is set.
void DestroyArcadeCpu(uint32_t state, uint32_t flags);
// Requests, registers, T-states and PC cleared, status bits 24-31 cleared;
// a non-zero low byte of `hold` sets halted and held.
void ResetArcadeCpu(uint32_t state, uint32_t hold);
// One step: an interrupt accepted, 4 T-states while halted or held, or the
// block at PC; 0 when the dispatch failed or a mode-0 interrupt restarted
// the machine.
uint32_t ArcadeCpuStep(uint32_t state);
// Steps until the T-states reach `target` (the overshoot carries over); 1,
// or 0 when a step returned 0. A step that leaves the processor halted ends
// the run with the T-states at 0.
uint32_t ArcadeRunCycles(uint32_t state, uint32_t target);
// The data bus takes `vector`; the line is raised when the low byte of
// `line_state` is not 0, lowered otherwise.
void ArcadeSetIrqLine(uint32_t state, uint32_t line_state, uint32_t vector);
// Runs the block of PC (1), or restarts the machine when PC is 0x4000 or
// above, its table word is 0 or nothing answers at that word (0; one log
// line per PC, 32 at most).
uint32_t ArcadeBlockDispatch(uint32_t state);
// Mode 0 is not supported: the machine restarts.
void ArcadeInterruptMode0(uint32_t state);
// PC pushed; PC := 0x0038.
void ArcadeInterruptMode1(uint32_t state);
// PC pushed; PC := the word at I x 256 + the data bus's low byte.
void ArcadeInterruptMode2(uint32_t state);

// --- Board ----------------------------------------------------------------

void ConstructArcadeMachine(uint32_t machine);
// The board's reset operation: RAM filled with 0xFF, the register area, the
// watchdog, the latches and the vector byte cleared, then the processor's.
void ResetArcadeMachine(uint32_t machine, uint32_t hold);
// The restart operation: the reset operation with hold 0.
void RestartArcadeMachine(uint32_t machine);
void SetArcadeProgram(uint32_t machine, uint32_t program_image, uint32_t block_table);
void ApplyArcadeSwitches(uint32_t machine, uint32_t config);
// `inputs`: B0 (port 1), then B1 (port 0); a set bit is a pressed input.
void ArcadeWriteInputPorts(uint32_t machine, uint32_t inputs);
uint32_t ArcadeReadByte(uint32_t machine, uint32_t address);
uint32_t ArcadeReadWord(uint32_t machine, uint32_t address);
void ArcadeWriteByte(uint32_t machine, uint32_t address, uint32_t value);
void ArcadeWriteWord(uint32_t machine, uint32_t address, uint32_t value);
void ArcadeVblank(uint32_t machine);
void ArcadeExecuteFrame(uint32_t machine);
void DestroyArcadeMachine(uint32_t machine, uint32_t flags);

// --- Blocks -------------------------------------------------------------------

using ArcadeBlock = uint32_t (*)(uint32_t machine);

// One block of a range folder's list: the program address it starts at, the
// guest address its routine answers at, and the routine's table adapter.
struct ArcadeBlockEntry {
  uint16_t pc;
  uint32_t (*address)();
  rex::PPCFunc* routine;
};
template <uint32_t Address> uint32_t GivenArcadeBlockAddress() { return Address; }
// An entry for `Block` at program address `pc`, answering at `Address` (0: an
// address of the host routine range, the same for the life of the process).
template <auto Block, uint32_t Address = 0> constexpr ArcadeBlockEntry ArcadeBlockAt(uint16_t pc) {
  static_assert(std::is_same_v<decltype(Block), ArcadeBlock>, "a block is uint32_t (uint32_t machine)");
  if constexpr (Address == 0) {
    return {pc, &rex::HostRoutineAddress<Block>, &rex::GuestAdapter<Block>};
  } else {
    return {pc, &GivenArcadeBlockAddress<Address>, &rex::GuestAdapter<Block>};
  }
}
using ArcadeBlockListSet = std::span<const std::span<const ArcadeBlockEntry>>;
// The range folders' block lists.
ArcadeBlockListSet ArcadeBlockLists();
// ArcadeBlockTable from the block lists (0 for every other address; a later
// entry for a PC replaces an earlier one).
void WriteArcadeBlockTable(ArcadeBlockListSet lists);
void WriteArcadeBlockTable();
// Every listed block's routine at its address.
void RegisterArcadeBlocks(rex::FunctionTableBuilder& builder, ArcadeBlockListSet lists);

// The processor's and the board's class tables.
void WriteArcadeCpuClassTables();
void RegisterArcadeCpuRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
