// Field-by-field save and load of the board, the processor and the
// renderer's flip flag through a stream's operations.
#include "game/arcade_machine/arcade_state.h"

#include "game/arcade_machine/arcade_cpu.h"
#include "game/arcade_machine/arcade_video.h"

namespace game {
namespace {

// Saves and restores state by calling a stream object's own virtual routines, one slot for each
// kind of value. The format has no tags or lengths, so each load must read the same fields in the
// same order and widths as its save. The board's routines handle their own fields first and then
// pass the same address on to the processor's routines, which finish the stream.
uint32_t Op(uint32_t stream, uint32_t slot) { return VirtualRoutine(stream, slot); }

// A writing stream takes the value; a reading stream returns it.
void Put(uint32_t stream, uint32_t slot, uint32_t value) { CallGuest<void>(Op(stream, slot), stream, value); }
// The result comes back as 32 bits whatever the slot, and the callers narrow it to the field's
// width.
uint32_t Get(uint32_t stream, uint32_t slot) { return CallGuest<uint32_t>(Op(stream, slot), stream); }
// Saving and loading make the same call; the stream decides which way the bytes move.
void Block(uint32_t stream, uint32_t address, uint32_t length) {
  CallGuest<void>(Op(stream, kArcadeStreamBlockSlot), stream, address, length);
}
// Turns the stream's answer round: a low byte of zero gives 1, anything else gives 0. Only the low
// byte counts, so 0x100 also gives 1.
uint32_t Finish(uint32_t stream) {
  return (CallGuest<uint32_t>(Op(stream, kArcadeStreamFinishSlot), stream) & 0xFF) == 0 ? 1 : 0;
}

// The status bits saved one per byte, in stream order: mask and shift.
struct StatusField {
  uint32_t mask;
  uint32_t shift;
};
// The writer and the reader both walk this table, so they stay in step. Reordering, adding or
// removing an entry changes the layout, and states saved before no longer load correctly.
constexpr StatusField kStatusFields[] = {
    {kArcadeHalted, 31}, {kArcadeModeMask, kArcadeModeShift}, {kArcadeIff1, 28}, {kArcadeIff2, 27},
    {kArcadeEiMark, 26}, {kArcadeStatusBit25, 25},           {kArcadeHeld, 24},
};

// Block takes a guest address, so a member's offset is added to the machine's address instead of
// passing a host pointer.
uint32_t MachineField(uint32_t machine, std::size_t offset) { return machine + uint32_t(offset); }

}  // namespace

// The state address may also be that of a whole machine, as SaveArcadeMachine passes it, so the
// processor record must stay at the start of ArcadeMachine.
uint32_t WriteArcadeCpuState(uint32_t state, uint32_t stream) {
  const ArcadeCpuState& s = *GuestRef<ArcadeCpuState>(state);
  for (uint16_t pair : {s.AF(), s.BC(), s.DE(), s.HL()}) Put(stream, kArcadeStreamWordSlot, pair);
  Put(stream, kArcadeStreamByteSlot, s.i);
  Put(stream, kArcadeStreamByteSlot, s.r);
  for (uint16_t word : {uint16_t(s.ix), uint16_t(s.iy), uint16_t(s.sp), uint16_t(s.afAlt), uint16_t(s.bcAlt),
                        uint16_t(s.deAlt), uint16_t(s.hlAlt)}) {
    Put(stream, kArcadeStreamWordSlot, word);
  }
  const uint32_t status = s.status;
  // Masking before shifting leaves the field alone in the low bits: a set kArcadeHalted is written
  // as 1 by its shift of 31.
  for (const StatusField& field : kStatusFields) Put(stream, kArcadeStreamByteSlot, (status & field.mask) >> field.shift);
  Put(stream, kArcadeStreamLongSlot, s.tstates);
  Put(stream, kArcadeStreamWordSlot, s.pc);
  // Only the low 16 bits are kept; the reader widens them again with their sign.
  Put(stream, kArcadeStreamWordSlot, s.irqRequests & 0xFFFF);
  Put(stream, kArcadeStreamLongSlot, s.dataBus);
  return Finish(stream);
}

uint32_t ReadArcadeCpuState(uint32_t state, uint32_t stream) {
  ArcadeCpuState& s = *GuestRef<ArcadeCpuState>(state);
  s.SetAF(uint16_t(Get(stream, kArcadeStreamWordSlot)));
  s.SetBC(uint16_t(Get(stream, kArcadeStreamWordSlot)));
  s.SetDE(uint16_t(Get(stream, kArcadeStreamWordSlot)));
  s.SetHL(uint16_t(Get(stream, kArcadeStreamWordSlot)));
  s.i = uint8_t(Get(stream, kArcadeStreamByteSlot));
  s.r = uint8_t(Get(stream, kArcadeStreamByteSlot));
  // The order must match the list in WriteArcadeCpuState. Each word is converted to the record's
  // big-endian form as it is assigned.
  for (be<uint16_t>* word : {&s.ix, &s.iy, &s.sp, &s.afAlt, &s.bcAlt, &s.deAlt, &s.hlAlt}) {
    *word = uint16_t(Get(stream, kArcadeStreamWordSlot));
  }
  for (const StatusField& field : kStatusFields) {
    const uint32_t value = Get(stream, kArcadeStreamByteSlot);
    // Only the field's own bits are replaced. Bits of a stream value that fall outside the mask
    // are dropped, and status bits that no entry covers keep what they held before the load.
    s.status = (s.status & ~field.mask) | ((value << field.shift) & field.mask);
  }
  s.tstates = Get(stream, kArcadeStreamLongSlot);
  s.pc = uint16_t(Get(stream, kArcadeStreamWordSlot));
  // The sign extension restores negative values: a saved 0xFFFF becomes 0xFFFFFFFF, while 0x0001
  // stays 1.
  s.irqRequests = uint32_t(int32_t(int16_t(Get(stream, kArcadeStreamWordSlot))));
  s.dataBus = Get(stream, kArcadeStreamLongSlot);
  return Finish(stream);
}

// Finish is not called here because WriteArcadeCpuState does it after the last field; a board
// field added later must go before that call.
uint32_t SaveArcadeMachine(uint32_t machine, uint32_t stream) {
  const ArcadeMachine& m = *GuestRef<ArcadeMachine>(machine);
  Block(stream, MachineField(machine, offsetof(ArcadeMachine, ram)), kArcadeRamAreaBytes);
  Put(stream, kArcadeStreamWordSlot, m.watchdog);
  Put(stream, kArcadeStreamByteSlot, m.watchdogDisabled);
  Block(stream, MachineField(machine, offsetof(ArcadeMachine, latches)), sizeof(m.latches));
  Block(stream, MachineField(machine, offsetof(ArcadeMachine, ports)), sizeof(m.ports));
  Put(stream, kArcadeStreamByteSlot, m.vectorByte);
  return WriteArcadeCpuState(machine, stream);
}

// Fields are overwritten as they are read and the result is known only at the end, so a load that
// reports failure may already have changed the machine.
uint32_t LoadArcadeMachine(uint32_t machine, uint32_t stream) {
  ArcadeMachine& m = *GuestRef<ArcadeMachine>(machine);
  Block(stream, MachineField(machine, offsetof(ArcadeMachine, ram)), kArcadeRamAreaBytes);
  m.watchdog = uint16_t(Get(stream, kArcadeStreamWordSlot));
  m.watchdogDisabled = uint8_t(Get(stream, kArcadeStreamByteSlot));
  Block(stream, MachineField(machine, offsetof(ArcadeMachine, latches)), sizeof(m.latches));
  Block(stream, MachineField(machine, offsetof(ArcadeMachine, ports)), sizeof(m.ports));
  m.vectorByte = uint8_t(Get(stream, kArcadeStreamByteSlot));
  return ReadArcadeCpuState(machine, stream);
}

// The flip flag is the whole of the renderer's saved state. It goes through the flag slot, not the
// byte slot, and the load must use the same one.
uint32_t SaveRendererFlip(uint32_t renderer, uint32_t stream) {
  Put(stream, kArcadeStreamFlagSlot, GuestRef<ArcadeVideoBase>(renderer)->flip);
  return Finish(stream);
}

uint32_t LoadRendererFlip(uint32_t renderer, uint32_t stream) {
  // The flag is stored directly, without going through SetArcadeVideoFlip, and before the stream's
  // result is known.
  GuestRef<ArcadeVideoBase>(renderer)->flip = uint8_t(Get(stream, kArcadeStreamFlagSlot));
  return Finish(stream);
}

}  // namespace game
