// The last range's test fixture: a machine on the block table with RAM
// cleared and the ports idle, the stack, word and dispatch helpers, and the
// exit-table check that runs one block per case.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "arcade_fixture.h"
#include "game/arcade_machine/arcade_cpu.h"
#include "game/arcade_machine/arcade_machine.h"
#include "game/arcade_program_high/arcade_program_high.h"

namespace {

using game::ArcadeMachine;

constexpr uint8_t S = 0x80, Zf = 0x40, H = 0x10, PV = 0x04, N = 0x02, C = 0x01, Kept = 0x28;
constexpr uint16_t kStackTop = 0x4F00;
constexpr uint16_t kRet = 0x2222;  // the return address on the stack in the exit cases

class ArcadeHighTest;
struct ExitCase {
  uint16_t entry;
  std::string path;
  std::function<void(ArcadeHighTest&, ArcadeMachine&)> setup;
  uint16_t next;
  uint32_t tstates;
  uint16_t pushed;  // the word a call or restart leaves on top of the stack, 0 for none
  std::optional<int> sp = std::nullopt;  // SP's change, where the rule below does not give it
};

class ArcadeHighTest : public vk8test::ArcadeFixture {
 public:
  void SetUp() override {
    ArcadeFixture::SetUp();
    game::WriteArcadeBlockTable();
    machine_ = NewMachine();
    Fresh();
  }
  // The machine restarted, RAM cleared, SP at kStackTop, the ports idle.
  void Fresh() {
    game::RestartArcadeMachine(machine_);
    for (uint32_t a = 0x4000; a < 0x5070; ++a) m().At(a) = 0;
    for (uint8_t& p : m().ports) p = 0xFF;
    m().cpu.sp = kStackTop;
  }
  ArcadeMachine& m() { return M(machine_); }
  using ArcadeFixture::Program;
  void Stack(std::initializer_list<uint16_t> words) {
    uint16_t at = m().cpu.sp;
    for (uint16_t w : words) game::ArcadeWriteWord(machine_, at, w), at = uint16_t(at + 2);
  }
  uint16_t Word(uint16_t a) { return uint16_t(game::ArcadeReadWord(machine_, a)); }
  std::pair<uint16_t, uint32_t> Dispatch(uint16_t pc) {
    m().cpu.pc = pc;
    m().cpu.tstates = 0;
    EXPECT_EQ(game::ArcadeBlockDispatch(machine_), 1u) << std::hex << pc;
    return {m().cpu.pc, m().cpu.tstates};
  }
  // Cells [from, to) that do not hold `v`.
  int CellsNot(uint16_t from, uint16_t to, uint8_t v) {
    int n = 0;
    for (uint32_t a = from; a < to; ++a) n += m().At(a) != v;
    return n;
  }
  // A string record at `at` named by entry `n` of the string table.
  void StringRecord(uint8_t n, uint16_t at, std::initializer_list<uint8_t> bytes) {
    ProgramWord(uint16_t(game::kArcadeStringTable + 2 * n), at);
    Program(at, bytes);
  }
  // RAM 0x4C00-0x4FBD after the run-time set-up: 0 but for the free queue
  // (0xFF), its two pointers (0x4CC0) and the return address that the
  // nested restart of the last fill left at 0x4FBC.
  void ExpectClearedRam() {
    EXPECT_EQ(CellsNot(0x4C00, 0x4C80, 0x00), 0);
    EXPECT_EQ(Word(0x4C80), 0x4CC0);
    EXPECT_EQ(Word(0x4C82), 0x4CC0);
    EXPECT_EQ(CellsNot(0x4C84, 0x4CC0, 0x00), 0);
    EXPECT_EQ(CellsNot(0x4CC0, 0x4D00, 0xFF), 0) << "the queue free";
    EXPECT_EQ(CellsNot(0x4D00, 0x4FBC, 0x00), 0);
    EXPECT_EQ(Word(0x4FBC), 0x23FC);
  }
  // Each case from a fresh machine with kRet on the stack: one block through
  // the dispatcher, its next PC, its T-states, the word it pushed and SP:
  // lowered by 2 with a push, raised by 2 with a return, or as the case or
  // `sp_change` (for the entry and its next PC) names.
  void CheckExits(const std::vector<ExitCase>& cases, const std::map<std::pair<uint16_t, uint16_t>, int>& sp_change) {
    for (const ExitCase& e : cases) {
      SCOPED_TRACE(fmt::format("{:04X} {}", e.entry, e.path));
      Fresh();
      Stack({kRet});
      e.setup(*this, m());
      const uint16_t sp = m().cpu.sp;
      const auto [next, tstates] = Dispatch(e.entry);
      EXPECT_EQ(next, e.next);
      EXPECT_EQ(tstates, e.tstates);
      if (e.pushed != 0) {
        EXPECT_EQ(Word(m().cpu.sp), e.pushed);
      }
      const auto named = sp_change.find({e.entry, e.next});
      const int delta = e.sp                       ? *e.sp
                        : named != sp_change.end() ? named->second
                        : e.pushed != 0            ? -2
                        : next == kRet             ? 2
                                                   : 0;
      EXPECT_EQ(m().cpu.sp, uint16_t(sp + delta));
    }
  }
  uint32_t machine_ = 0;
};

}  // namespace
