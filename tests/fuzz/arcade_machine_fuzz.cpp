// The arcade machine running four frames of a program the input makes: its
// program image, block table words and RAM. The blocks are a few of the
// fuzz target's own (a store, jumps, a call and a return, EI/IM/HALT, an
// output to port 0, a block copy and word accesses), each taking its
// operands from the program image at PC through the memory map; other table
// words are 0 or addresses nothing answers at. After every frame the screen
// is drawn and sound generated from the machine's RAM and registers. The
// memory map keeps every access inside the board (the record lies between
// guard bands), and the board's invariants hold.
// Input: the switch byte, a 16-bit RAM byte count and the RAM bytes, a
// 16-bit count of table entries (16-bit PC, kind byte), then the program
// image.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "game/arcade_machine/arcade_machine.h"
#include "game/arcade_machine/arcade_sound.h"
#include "game/arcade_machine/arcade_video.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"

namespace {

using game::ArcadeMachine;

constexpr uint32_t kMachine = 0x41000000;
constexpr uint32_t kFrame = 0x42000000;
constexpr uint32_t kSamples = 0x43000000;
constexpr uint32_t kSampleCount = 800;
constexpr uint32_t kImages = 0x44000000;
constexpr uint32_t kRenderer = 0x45000000;
constexpr uint32_t kSound = 0x45100000;
constexpr uint32_t kPens = 0x45200000;
constexpr uint32_t kWaveforms = 0x45300000;
constexpr uint32_t kInputs = 0x45400000;
// The program image and the block table lie back to back.
constexpr uint32_t kProgramAndTable = game::ArcadeProgramImage;
constexpr uint32_t kProgramAndTableBytes = game::kArcadeProgramBytes + 4 * game::kArcadeBlockTableEntries;
static_assert(game::ArcadeBlockTable == game::ArcadeProgramImage + game::kArcadeProgramBytes);
constexpr int kFrames = 4;
constexpr uint32_t kMostEntries = 2048;

ArcadeMachine& M(uint32_t machine) { return *rex::GuestRef<ArcadeMachine>(machine); }
uint32_t Operand(uint32_t machine, uint32_t offset) { return game::ArcadeReadByte(machine, M(machine).cpu.pc + offset); }
uint32_t OperandWord(uint32_t machine, uint32_t offset) {
  return game::ArcadeReadWord(machine, M(machine).cpu.pc + offset);
}
void Add(uint32_t machine, uint32_t tstates) { M(machine).cpu.tstates = M(machine).cpu.tstates + tstates; }

// LD (nn),n: the byte at PC + 3 to the address at PC + 1.
uint32_t StoreBlock(uint32_t machine) {
  Add(machine, 13);
  game::ArcadeWriteByte(machine, OperandWord(machine, 1), Operand(machine, 3));
  return M(machine).cpu.pc + 4u;
}
// JP nn.
uint32_t JumpBlock(uint32_t machine) {
  Add(machine, 10);
  return OperandWord(machine, 1);
}
// CALL nn.
uint32_t CallBlock(uint32_t machine) {
  ArcadeMachine& m = M(machine);
  Add(machine, 17);
  m.cpu.sp = uint16_t(m.cpu.sp - 2);
  game::ArcadeWriteWord(machine, m.cpu.sp, m.cpu.pc + 3u);
  return OperandWord(machine, 1);
}
// RET.
uint32_t ReturnBlock(uint32_t machine) {
  ArcadeMachine& m = M(machine);
  Add(machine, 10);
  const uint32_t to = game::ArcadeReadWord(machine, m.cpu.sp);
  m.cpu.sp = uint16_t(m.cpu.sp + 2);
  return to;
}
// IM n (the byte at PC + 1), EI, and HALT when its bit 2 is set.
uint32_t InterruptBlock(uint32_t machine) {
  ArcadeMachine& m = M(machine);
  const uint32_t b = Operand(machine, 1);
  m.cpu.status = (m.cpu.status & ~game::kArcadeModeMask) | ((b & 3) << game::kArcadeModeShift) | game::kArcadeIff1 |
                 game::kArcadeIff2 | game::kArcadeEiMark;
  if (b & 4) m.cpu.status = m.cpu.status | game::kArcadeHalted;
  Add(machine, 12);
  return m.cpu.pc + 2u;
}
// LD A,n; OUT (0),A.
uint32_t OutputBlock(uint32_t machine) {
  ArcadeMachine& m = M(machine);
  m.cpu.a = uint8_t(Operand(machine, 1));
  Add(machine, 18);
  m.vectorByte = m.cpu.a;
  game::ArcadeSetIrqLine(machine, 1, m.cpu.a);
  return m.cpu.pc + 4u;
}
// LD HL,nn; LD DE,nn; LD BC,n; LDIR.
uint32_t CopyBlock(uint32_t machine) {
  ArcadeMachine& m = M(machine);
  uint32_t from = OperandWord(machine, 1), to = OperandWord(machine, 3), count = Operand(machine, 5) + 1;
  Add(machine, 30 + 16);
  for (uint32_t n = 0; n < count; ++n) {
    if (n > 0) Add(machine, 21);
    game::ArcadeWriteByte(machine, to, game::ArcadeReadByte(machine, from));
    from = (from + 1) & 0xFFFF, to = (to + 1) & 0xFFFF;
  }
  m.cpu.SetHL(uint16_t(from));
  m.cpu.SetDE(uint16_t(to));
  m.cpu.SetBC(0);
  return m.cpu.pc + 8u;
}
// LD HL,(nn); LD (nn),HL with the word at PC + 3 as the second address.
uint32_t WordBlock(uint32_t machine) {
  ArcadeMachine& m = M(machine);
  Add(machine, 32);
  m.cpu.SetHL(uint16_t(game::ArcadeReadWord(machine, OperandWord(machine, 1))));
  game::ArcadeWriteWord(machine, OperandWord(machine, 3), m.cpu.HL());
  return m.cpu.pc + 6u;
}

constexpr game::ArcadeBlock kBlocks[] = {&StoreBlock,  &JumpBlock,  &CallBlock, &ReturnBlock,
                                         &InterruptBlock, &OutputBlock, &CopyBlock, &WordBlock};
template <std::size_t I> void Register() {
  rex::SetGuestFunction(rex::HostRoutineAddress<kBlocks[I]>(), &rex::GuestAdapter<kBlocks[I]>);
}
uint32_t BlockAddress(std::size_t i) {
  static const uint32_t addresses[] = {
      rex::HostRoutineAddress<kBlocks[0]>(), rex::HostRoutineAddress<kBlocks[1]>(),
      rex::HostRoutineAddress<kBlocks[2]>(), rex::HostRoutineAddress<kBlocks[3]>(),
      rex::HostRoutineAddress<kBlocks[4]>(), rex::HostRoutineAddress<kBlocks[5]>(),
      rex::HostRoutineAddress<kBlocks[6]>(), rex::HostRoutineAddress<kBlocks[7]>()};
  return addresses[i];
}

void SetUpOnce() {
  static const bool done = [] {
    vk8fuzz::Guest();
    rex::FunctionTableBuilder builder;
    game::RegisterArcadeMachineRoutines(builder);
    if (!rex::InstallFunctionTable(builder.Build().data())) std::abort();
    game::WriteArcadeMachineTables();
    [&]<std::size_t... I>(std::index_sequence<I...>) { (Register<I>(), ...); }(std::make_index_sequence<8>{});
    return true;
  }();
  (void)done;
}

// A table word of the kind byte: a block of ours, 0, or an address nothing
// answers at (in the host routine range, or in the image's code range).
uint32_t TableWord(uint8_t kind) {
  if (kind < 8) return BlockAddress(kind);
  if (kind < 16) return 0;
  if (kind < 128) return 0x8F0F0000 + 16u * kind;
  return 0x820C0000 + 4u * kind;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  SetUpOnce();
  vk8fuzz::InputReader in(data, size);
  const uint8_t switches = in.U8();
  const std::string_view ram = in.Bytes(std::min<std::size_t>(in.U16(), game::kArcadeRamAreaBytes));
  const uint32_t entries = std::min<uint32_t>(in.U16(), kMostEntries);
  std::vector<uint8_t> program_and_table(kProgramAndTableBytes, 0);
  for (uint32_t e = 0; e < entries; ++e) {
    const uint32_t pc = in.U16() % game::kArcadeBlockTableEntries;
    const uint32_t word = TableWord(in.U8());
    for (int k = 0; k < 4; ++k) program_and_table[game::kArcadeProgramBytes + 4 * pc + k] = uint8_t(word >> (24 - 8 * k));
  }
  const std::string_view program = in.Bytes(game::kArcadeProgramBytes);
  std::copy(program.begin(), program.end(), program_and_table.begin());

  vk8fuzz::GuardedRange image(kProgramAndTable, program_and_table.data(), program_and_table.size());
  vk8fuzz::ZeroGuest(kMachine, sizeof(ArcadeMachine));
  vk8fuzz::GuardedRange board(kMachine, nullptr, 0, sizeof(ArcadeMachine));
  game::ConstructArcadeMachine(kMachine);
  game::SetArcadeProgram(kMachine, game::ArcadeProgramImage, game::ArcadeBlockTable);
  rex::Store<uint8_t>(kInputs, switches);
  rex::Store<uint32_t>(kInputs + 4, uint32_t(switches) << 24);
  game::ApplyArcadeSwitches(kMachine, kInputs);
  game::ResetArcadeMachine(kMachine, 0);
  ArcadeMachine& m = M(kMachine);
  std::copy(ram.begin(), ram.end(), m.ram);

  // The screen and the sound over the board's RAM.
  vk8fuzz::ZeroGuest(kImages, game::kArcadeImagesBytes);
  for (uint32_t i = 0; i < 256; ++i) rex::Store<uint8_t>(kImages + offsetof(game::ArcadeImages, lookup) + i, uint8_t(i));
  for (uint32_t i = 0; i < 256; ++i) rex::Store<uint8_t>(kPens + i, uint8_t(i));
  for (uint32_t i = 0; i < 256; ++i) rex::Store<uint8_t>(kWaveforms + i, uint8_t(i * 7));
  vk8fuzz::ZeroGuest(kFrame, game::kArcadeFrameBufferBytes);
  vk8fuzz::GuardedRange frame(kFrame, nullptr, 0, game::kArcadeFrameBufferBytes);
  vk8fuzz::ZeroGuest(kSamples, 2 * kSampleCount);
  vk8fuzz::GuardedRange samples(kSamples, nullptr, 0, 2 * kSampleCount);
  game::ConstructArcadeRenderer(kRenderer);
  game::InitArcadeRenderer(kRenderer, kFrame, uint32_t(game::kArcadeScreenWidth), kPens, kImages);
  game::ConstructArcadeSound(kSound, kWaveforms, 256);
  rex::GuestRef<game::ArcadeSound>(kSound)->rateRatio = game::kArcadeRateRatio;

  const uint32_t ram_base = m.ramBase;
  for (int f = 0; f < kFrames; ++f) {
    rex::Store<uint8_t>(kInputs, uint8_t(switches + f));
    rex::Store<uint8_t>(kInputs + 1, uint8_t(~switches));
    game::ArcadeWriteInputPorts(kMachine, kInputs);
    game::ArcadeExecuteFrame(kMachine);
    VK8_FUZZ_CHECK(m.cpu.classTable == game::kArcadeMachineClassTable);
    VK8_FUZZ_CHECK(m.ramBase == ram_base);
    VK8_FUZZ_CHECK(m.watchdog < game::kArcadeWatchdogLimit);
    VK8_FUZZ_CHECK((m.cpu.status & 0x00FFFFFFu) == 0);
    for (uint8_t latch : m.latches) VK8_FUZZ_CHECK(latch <= 1);
    game::SetArcadeVideoFlip(kRenderer, m.latches[game::kArcadeFlipLatch]);
    game::ArcadeRenderLayers(kRenderer, ram_base + game::kArcadeVideoRam, ram_base + game::kArcadeSpriteCoordinates,
                             ram_base + game::kArcadeSpriteAttributes);
    rex::GuestRef<game::ArcadeSound>(kSound)->enable = m.latches[game::kArcadeSoundLatch];
    game::ArcadeGenerateSound(kSound, ram_base + game::kArcadeSoundRegisters, kSamples, kSampleCount);
  }
  game::DestroyArcadeMachine(kMachine, 0);
  vk8fuzz::ZeroGuest(kMachine, sizeof(ArcadeMachine));
  vk8fuzz::ZeroGuest(kFrame, game::kArcadeFrameBufferBytes);
  return 0;
}
