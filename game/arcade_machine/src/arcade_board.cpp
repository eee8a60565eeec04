// The arcade board: its 15-bit memory map, the input and configuration
// ports, the latches, the vertical blank with its watchdog and the frame.
#include <cstring>

#include "game/arcade_machine/arcade_cpu.h"
#include "console/heap.h"

namespace game {
namespace {

ArcadeMachine& Board(uint32_t machine) { return *GuestRef<ArcadeMachine>(machine); }

}  // namespace

// The processor part is built first because its constructor runs on the same record; the board's
// class table is then stored over whatever it left. The program image and block table end at 0, so
// SetArcadeProgram has to run before any frame.
void ConstructArcadeMachine(uint32_t machine) {
  ArcadeCpuConstruct(machine);
  ArcadeMachine& m = Board(machine);
  m.cpu.classTable = kArcadeMachineClassTable;
  m.ports[0] = m.ports[1] = m.ports[2] = 0;
  // Biased by the RAM start, so that ramBase plus a board address lands directly in ram: address
  // kArcadeRamStart gives ram[0].
  m.ramBase = machine + uint32_t(offsetof(ArcadeMachine, ram)) - kArcadeRamStart;
  m.watchdogDisabled = 0;
  ResetArcadeMachine(machine, 0);
  m.cpu.programImage = 0;
  m.cpu.blockTable = 0;
}

// Ports and the watchdog switch are left alone, so the configuration survives a restart.
void ResetArcadeMachine(uint32_t machine, uint32_t hold) {
  ArcadeMachine& m = Board(machine);
  std::memset(m.ram, 0xFF, kArcadeRegisterArea - kArcadeRamStart);
  std::memset(m.ram + (kArcadeRegisterArea - kArcadeRamStart), 0, kArcadeRamAreaBytes - (kArcadeRegisterArea - kArcadeRamStart));
  m.watchdog = 0;
  std::memset(m.latches, 0, sizeof(m.latches));
  m.vectorByte = 0;
  ResetArcadeCpu(machine, hold);
}

void RestartArcadeMachine(uint32_t machine) {
  CallGuest<void>(VirtualRoutine(machine, kArcadeResetSlot), machine, 0u);
}

void SetArcadeProgram(uint32_t machine, uint32_t program_image, uint32_t block_table) {
  ArcadeMachine& m = Board(machine);
  m.cpu.programImage = program_image;
  m.cpu.blockTable = block_table;
}

void ApplyArcadeSwitches(uint32_t machine, uint32_t config) {
  ArcadeMachine& m = Board(machine);
  const ArcadeSwitches& c = *GuestRef<ArcadeSwitches>(config);
  const uint32_t s = c.switches, w = c.flags;
  m.watchdogDisabled = uint8_t((s >> 7) & 1);
  // Ports are active low, hence the inversion. Flags bits 28 and 29 become bits 6 and 7: switches
  // 0x36 give 0xC9 with both clear, 0x49 with bit 29 set.
  m.ports[2] = uint8_t(~(((w >> 22) & 0xC0) | (s & 0x3F)));
  m.ports[0] = uint8_t((m.ports[0] & 0xEF) | ((s & 0x40) == 0 ? 0x10 : 0));
  const uint32_t high_flags = ((w & 0x80000000u) ? 0x10 : 0) | ((w & 0x40000000u) ? 0x80 : 0);
  // Only bits 4 and 7 are configuration here; the mask 0x6F keeps the input bits that
  // ArcadeWriteInputPorts owns.
  m.ports[1] = uint8_t((m.ports[1] & 0x6F) | (high_flags ^ 0x90));
}

void ArcadeWriteInputPorts(uint32_t machine, uint32_t inputs) {
  ArcadeMachine& m = Board(machine);
  const uint32_t b0 = Load<uint8_t>(inputs), b1 = Load<uint8_t>(inputs + 1);
  // The XOR with 0xEF inverts the inputs but passes configuration bit 4 through: with that bit
  // set, no input reads 0xFF and input bit 0 reads 0xFE.
  m.ports[0] = uint8_t(((m.ports[0] & 0x10) | (b1 & 0xEF)) ^ 0xEF);
  m.ports[1] = uint8_t((m.ports[1] & 0x90) | ((b0 & 0x6F) ^ 0x6F));
}

uint32_t ArcadeReadByte(uint32_t machine, uint32_t address) {
  const ArcadeMachine& m = Board(machine);
  const uint32_t a = address & 0x7FFF;
  if (a < kArcadeRamStart) return Load<uint8_t>(m.cpu.programImage + a);
  if (a < kArcadeRegisterArea) return Load<uint8_t>(m.ramBase + a);
  // Each port answers for 64 addresses, so 0x5040-0x507F reads port 1, even though writes to
  // 0x5040-0x506F go to register storage.
  if (a < 0x50C0) return m.ports[(a >> 6) & 3];
  return 0xFF;
}

uint32_t ArcadeReadWord(uint32_t machine, uint32_t address) {
  const ArcadeMachine& m = Board(machine);
  const uint32_t a = address & 0x7FFF;
  uint32_t region = 0;
  if (a < kArcadeRamStart - 1) {
    region = m.cpu.programImage;
  } else if (a >= kArcadeRamStart && a < kArcadeRegisterArea - 1) {
    region = m.ramBase;
  }
  // Low byte first. This path needs both bytes in one region; a pair that straddles a border is
  // read bytewise below, where 0x7FFF wraps to 0.
  if (region != 0) return Load<uint8_t>(region + a) | uint32_t(Load<uint8_t>(region + a + 1)) << 8;
  return ArcadeReadByte(machine, a) | ArcadeReadByte(machine, a + 1) << 8;
}

void ArcadeWriteByte(uint32_t machine, uint32_t address, uint32_t value) {
  ArcadeMachine& m = Board(machine);
  const uint32_t a = address & 0x7FFF;
  const uint8_t v = uint8_t(value);
  if (a < kArcadeRamStart) return;
  if (a < kArcadeRegisterArea) {
    Store<uint8_t>(m.ramBase + a, v);
  } else if (a <= 0x5007) {
    const uint32_t latch = a & 7;
    m.latches[latch] = v & 1;
    // Switching the interrupt latch off also drops a line already raised by the blank.
    if (latch == kArcadeInterruptLatch && (v & 1) == 0) ArcadeSetIrqLine(machine, 0, m.vectorByte);
  } else if (a <= 0x506F) {
    Store<uint8_t>(m.ramBase + a, v);
  } else if (a >= 0x50C0 && a <= 0x50CF) {
    m.watchdog = 0;
  }
}

void ArcadeWriteWord(uint32_t machine, uint32_t address, uint32_t value) {
  const ArcadeMachine& m = Board(machine);
  const uint32_t a = address & 0x7FFF;
  // A word starting at the last RAM byte fails this test, so its high byte still acts on a latch.
  if (a >= kArcadeRamStart && a <= kArcadeRegisterArea - 2) {
    Store<uint8_t>(m.ramBase + a, uint8_t(value));
    Store<uint8_t>(m.ramBase + a + 1, uint8_t(value >> 8));
    return;
  }
  ArcadeWriteByte(machine, a, value & 0xFF);
  ArcadeWriteByte(machine, a + 1, (value >> 8) & 0xFF);
}

void ArcadeVblank(uint32_t machine) {
  ArcadeMachine& m = Board(machine);
  if (m.watchdogDisabled != 0) {
    m.watchdog = 0;
  } else {
    m.watchdog = uint16_t(m.watchdog + 1);
    // If the restart ends in ResetArcadeMachine, the latches are cleared and the test below raises
    // no interrupt for this blank.
    if (m.watchdog >= kArcadeWatchdogLimit) CallGuest<void>(VirtualRoutine(machine, kArcadeRestartSlot), machine);
  }
  if (m.latches[kArcadeInterruptLatch] != 0) ArcadeSetIrqLine(machine, 1, m.vectorByte);
}

void ArcadeExecuteFrame(uint32_t machine) {
  ArcadeRunCycles(machine, kArcadeFrameTStatesBeforeBlank);
  // The blank falls between the two runs, so an interrupt it raises can be served within the same
  // frame.
  ArcadeVblank(machine);
  ArcadeRunCycles(machine, kArcadeFrameTStatesAfterBlank);
}

void DestroyArcadeMachine(uint32_t machine, uint32_t flags) {
  Board(machine).cpu.classTable = kArcadeMachineClassTable;
  DestroyArcadeCpu(machine, flags);
}

}  // namespace game
