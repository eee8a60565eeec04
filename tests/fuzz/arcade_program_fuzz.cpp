// The arcade machine running four frames of the game's own blocks (every
// range's list, as the game writes its block table) on a program image,
// RAM, registers and a start address that the input makes. The board lies
// between guard bands, the program image and the block table too, and
// neither changes; every frame ends, and the board's invariants hold.
// Input: a 16-bit start (below the number of listed blocks: that block's
// entry; otherwise the value as a PC), A F B C D E H L I, 16-bit IX IY SP,
// an interrupt byte (bits 0-1 the mode, bit 2 IFF1 and IFF2, bit 3 halted,
// bit 4 latch 0), the vector byte, the ports, a 16-bit RAM byte count and
// the RAM bytes, then the program image.
#include <algorithm>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "game/arcade_machine/arcade_cpu.h"
#include "game/arcade_machine/arcade_machine.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"

namespace {

using game::ArcadeMachine;

constexpr uint32_t kMachine = 0x41000000;
constexpr uint32_t kProgramAndTable = game::ArcadeProgramImage;
constexpr uint32_t kProgramAndTableBytes = game::kArcadeProgramBytes + 4 * game::kArcadeBlockTableEntries;
static_assert(game::ArcadeBlockTable == game::ArcadeProgramImage + game::kArcadeProgramBytes);
constexpr int kFrames = 4;

void SetUpOnce() {
  static const bool done = [] {
    vk8fuzz::Guest();
    rex::FunctionTableBuilder builder;
    game::RegisterArcadeMachineRoutines(builder);
    if (!rex::InstallFunctionTable(builder.Build().data())) std::abort();
    game::WriteArcadeMachineTables();
    return true;
  }();
  (void)done;
}

// The listed blocks' entries, every range in order.
std::vector<uint16_t> ListedEntries() {
  std::vector<uint16_t> entries;
  for (std::span<const game::ArcadeBlockEntry> list : game::ArcadeBlockLists()) {
    for (const game::ArcadeBlockEntry& b : list) entries.push_back(b.pc);
  }
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  SetUpOnce();
  static const std::vector<uint16_t> entries = ListedEntries();
  vk8fuzz::InputReader in(data, size);
  const uint16_t start = in.U16();
  uint8_t regs[9];
  for (uint8_t& r : regs) r = in.U8();
  const uint16_t ix = in.U16(), iy = in.U16(), sp = in.U16();
  const uint8_t interrupt = in.U8(), vector = in.U8();
  uint8_t ports[3];
  for (uint8_t& p : ports) p = in.U8();
  const std::string_view ram = in.Bytes(std::min<std::size_t>(in.U16(), game::kArcadeRamAreaBytes));
  const std::string_view program = in.Bytes(game::kArcadeProgramBytes);

  std::vector<uint8_t> program_and_table(kProgramAndTableBytes, 0);
  std::copy(program.begin(), program.end(), program_and_table.begin());
  vk8fuzz::GuardedRange image(kProgramAndTable, program_and_table.data(), program_and_table.size());
  game::WriteArcadeBlockTable();
  std::vector<uint8_t> written(kProgramAndTableBytes);
  std::copy_n(rex::GuestToHost(kProgramAndTable), kProgramAndTableBytes, written.begin());

  vk8fuzz::ZeroGuest(kMachine, sizeof(ArcadeMachine));
  vk8fuzz::GuardedRange board(kMachine, nullptr, 0, sizeof(ArcadeMachine));
  game::ConstructArcadeMachine(kMachine);
  game::SetArcadeProgram(kMachine, game::ArcadeProgramImage, game::ArcadeBlockTable);
  game::ResetArcadeMachine(kMachine, 0);
  ArcadeMachine& m = *rex::GuestRef<ArcadeMachine>(kMachine);
  std::copy(ram.begin(), ram.end(), m.ram);
  m.cpu.a = regs[0], m.cpu.f = regs[1], m.cpu.b = regs[2], m.cpu.c = regs[3], m.cpu.d = regs[4];
  m.cpu.e = regs[5], m.cpu.h = regs[6], m.cpu.l = regs[7], m.cpu.i = regs[8];
  m.cpu.ix = ix, m.cpu.iy = iy, m.cpu.sp = sp;
  m.cpu.status = (uint32_t(interrupt & 3) << game::kArcadeModeShift) |
                 (interrupt & 4 ? game::kArcadeIff1 | game::kArcadeIff2 : 0u) |
                 (interrupt & 8 ? game::kArcadeHalted : 0u);
  m.latches[game::kArcadeInterruptLatch] = (interrupt >> 4) & 1;
  m.vectorByte = vector;
  std::copy(std::begin(ports), std::end(ports), m.ports);
  m.cpu.pc = start < entries.size() ? entries[start] : start;

  const uint32_t ram_base = m.ramBase;
  for (int f = 0; f < kFrames; ++f) {
    game::ArcadeExecuteFrame(kMachine);
    VK8_FUZZ_CHECK(m.cpu.classTable == game::kArcadeMachineClassTable);
    VK8_FUZZ_CHECK(m.ramBase == ram_base);
    VK8_FUZZ_CHECK(m.watchdog < game::kArcadeWatchdogLimit);
    VK8_FUZZ_CHECK((m.cpu.status & 0x00FFFFFFu) == 0);
    VK8_FUZZ_CHECK((m.cpu.status & game::kArcadeHeld) == 0);
    VK8_FUZZ_CHECK(m.cpu.programImage == game::ArcadeProgramImage);
    VK8_FUZZ_CHECK(m.cpu.blockTable == game::ArcadeBlockTable);
    for (uint8_t latch : m.latches) VK8_FUZZ_CHECK(latch <= 1);
  }
  VK8_FUZZ_CHECK(std::equal(written.begin(), written.end(), rex::GuestToHost(kProgramAndTable)));
  game::DestroyArcadeMachine(kMachine, 0);
  vk8fuzz::ZeroGuest(kMachine, sizeof(ArcadeMachine));
  return 0;
}
