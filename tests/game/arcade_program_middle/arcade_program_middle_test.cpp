// The arcade program's second range as built so far, the pair and place
// helpers 0x2000-0x2068: every block exit with its T-states, the routines'
// results and the registers they keep, on the first range's real blocks
// (the jump at 0x0065), and the written block table.
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "arcade_fixture.h"
#include "game/arcade_machine/arcade_cpu.h"
#include "game/arcade_machine/arcade_machine.h"
#include "game/arcade_program_middle/arcade_program_middle.h"
#include "rex/ppc/function_table.h"

namespace {

using game::ArcadeMachine;

constexpr uint8_t S = 0x80, Zf = 0x40, H = 0x10, PV = 0x04, N = 0x02, C = 0x01;
constexpr uint16_t kStackTop = 0x4F00;
constexpr uint16_t kRet = 0x2222;

class ArcadeMiddleTest : public vk8test::ArcadeFixture {
 public:
  void SetUp() override {
    ArcadeFixture::SetUp();
    game::WriteArcadeBlockTable();
    machine_ = NewMachine();
    game::RestartArcadeMachine(machine_);
    for (uint32_t a = 0x4000; a < 0x5000; ++a) m().At(a) = 0;
    m().cpu.sp = kStackTop;
  }
  ArcadeMachine& m() { return M(machine_); }
  uint32_t machine_ = 0;
};

struct Exit {
  uint16_t entry;
  std::string path;
  std::function<void(ArcadeMachine&)> setup;
  uint16_t next;
  uint32_t tstates;
  uint16_t pushed;  // 0 for none
};

TEST_F(ArcadeMiddleTest, EveryBlockExitAndItsTStates) {
  auto none = [](ArcadeMachine&) {};
  auto at = [](uint16_t hl, uint8_t byte) {
    return [hl, byte](ArcadeMachine& m) { m.cpu.SetHL(hl), m.At(hl) = byte, m.cpu.SetBC(0x4100); };
  };
  auto pairs = [](ArcadeMachine& m) { m.cpu.ix = 0x4100, m.cpu.iy = 0x4110; };
  const std::vector<Exit> cases = {
      // 19 + 19 + 4 + 19 + 19 + 4 + 10.
      {0x2000, "RET", pairs, kRet, 94, 0},
      {0x200F, "CALL 2000h", none, 0x2000, 17, 0x2012},
      {0x2012, "CALL 0065h", none, 0x0065, 17, 0x2015},
      {0x2015, "RET", at(0x4200, 0), kRet, 21, 0},
      // 4 + 3 x 8 + 7 + 4 + 4 + 3 x 8 + 7 + 4 + 10.
      {0x2018, "RET", none, kRet, 88, 0},
      // 11 + 11 + 4 + 7 + 4 + 4 + 7 + 4 + 7 + 5 x 8 + 2 x 8 + 4 + 7 + 11 + 10 + 11 + 10 + 10 + 10.
      {0x202D, "RET", none, kRet, 188, 0},
      {0x2052, "CALL 0065h", none, 0x0065, 17, 0x2055},
      {0x2055, "RET", none, kRet, 31, 0},
      {0x205A, "CALL 2052h", none, 0x2052, 17, 0x205D},
      // 7 + 7 + 7 + 7 + 7 + 10, and 7 + 7 + 12.
      {0x205D, "1Bh", at(0x4200, 0x1B), kRet, 45, 0},
      {0x205D, "JR NZ 2066h", at(0x4200, 0x1C), 0x2066, 26, 0},
      {0x2066, "RET", at(0x4200, 0), kRet, 21, 0},
  };
  for (const Exit& c : cases) {
    SCOPED_TRACE(fmt::format("{:04X} {}", c.entry, c.path));
    game::RestartArcadeMachine(machine_);
    m().cpu.sp = kStackTop;
    game::ArcadeWriteWord(machine_, kStackTop, kRet);
    c.setup(m());
    m().cpu.pc = c.entry;
    ASSERT_EQ(game::ArcadeBlockDispatch(machine_), 1u);
    EXPECT_EQ(m().cpu.pc, c.next);
    EXPECT_EQ(m().cpu.tstates, c.tstates);
    if (c.pushed != 0) {
      EXPECT_EQ(m().cpu.sp, kStackTop - 2);
      EXPECT_EQ(game::ArcadeReadWord(machine_, kStackTop - 2), c.pushed);
    } else {
      EXPECT_EQ(m().cpu.sp, c.next == kRet ? kStackTop + 2 : kStackTop);
    }
  }
}

TEST_F(ArcadeMiddleTest, PairSumsLoseTheCarryBetweenTheirBytes) {
  for (const auto& [iy, ix, hl, f] : {std::tuple<uint16_t, uint16_t, uint16_t, uint8_t>{0x10FF, 0x0001, 0x1000, 0x28},
                                      {0x7F01, 0x0102, 0x8003, 0x28 | S | H | PV},
                                      {0x80F0, 0x8020, 0x0010, 0x28 | Zf | PV | C}}) {
    SCOPED_TRACE(fmt::format("{:04X} + {:04X}", iy, ix));
    game::ArcadeWriteWord(machine_, 0x4110, iy);
    game::ArcadeWriteWord(machine_, 0x4100, ix);
    m().cpu.ix = 0x4100, m().cpu.iy = 0x4110, m().cpu.f = 0xFF;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x2000).returned);
    EXPECT_EQ(m().cpu.HL(), hl);
    EXPECT_EQ(m().cpu.a, hl >> 8);
    EXPECT_EQ(m().cpu.f, f) << "the second addition's flags, N clear, bits 5 and 3 kept";
  }
  {
    SCOPED_TRACE("IY = FFFFh: the second byte read at 0x10000, that is 0x0000");
    Program(0x0000, {0x40});
    game::ArcadeWriteWord(machine_, 0x4100, 0x0201);
    m().cpu.ix = 0x4100, m().cpu.iy = 0xFFFF;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x2000).returned);
    EXPECT_EQ(m().cpu.HL(), 0x4200) << "FFh (unmapped 0xFFFF) + 01h, then 40h + 02h";
  }
}

TEST_F(ArcadeMiddleTest, CellPairsAndPlaceAddresses) {
  for (const auto& [pair, cell, half] : {std::tuple<uint16_t, uint16_t, bool>{0x0708, 0x1E21, false},
                                         {0xFFFF, 0x3D3F, true}, {0x0000, 0x1E20, false}, {0x1000, 0x2020, true},
                                         {0x0F00, 0x1F20, false}}) {
    SCOPED_TRACE(fmt::format("cell pair of {:04X}", pair));
    m().cpu.SetHL(pair), m().cpu.f = 0;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x2018).returned);
    EXPECT_EQ(m().cpu.HL(), cell);
    EXPECT_EQ(m().cpu.a, cell >> 8);
    EXPECT_EQ(m().cpu.f, half ? H : 0) << "S, Z, P/V, N and C clear";
  }
  for (const auto& [pair, place] : {std::pair<uint16_t, uint16_t>{0x2020, 0x4040}, {0x0000, 0x4120}, {0x3F3F, 0x443F},
                                    {0x4021, 0x4041}, {0x2120, 0x4060}, {0x201F, 0x413F}}) {
    SCOPED_TRACE(fmt::format("place address of {:04X} through 0x0065", pair));
    m().cpu.SetHL(pair), m().cpu.a = 0x12, m().cpu.f = 0x00, m().cpu.SetBC(0x0304), m().cpu.SetDE(0x5678);
    m().cpu.ix = 0x1111, m().cpu.iy = 0x2222, m().cpu.sp = kStackTop;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x0065);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(run.pcs, (std::vector<uint16_t>{0x0065, 0x202D}));
    EXPECT_EQ(m().cpu.HL(), place);
    EXPECT_EQ(m().cpu.a, 0x12);
    EXPECT_EQ(m().cpu.f, 0x00);
    EXPECT_EQ(m().cpu.BC(), 0x0304);
    EXPECT_EQ(m().cpu.DE(), 0x5678);
    EXPECT_EQ(m().cpu.ix, 0x1111);
    EXPECT_EQ(m().cpu.iy, 0x2222);
    EXPECT_EQ(m().cpu.sp, kStackTop);
    EXPECT_EQ(game::ArcadeReadWord(machine_, kStackTop - 4), 0x1200) << "the pushed AF below SP";
    EXPECT_EQ(game::ArcadeReadWord(machine_, kStackTop - 6), 0x0304) << "the pushed BC below it";
  }
  {
    SCOPED_TRACE("0x200F: the place byte of a pair sum; 0x2052: the second place address");
    game::ArcadeWriteWord(machine_, 0x4110, 0x2010);
    game::ArcadeWriteWord(machine_, 0x4100, 0x0111);
    m().cpu.ix = 0x4100, m().cpu.iy = 0x4110;
    m().At(0x4061) = 0x5A;  // the pair (21h, 21h)
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x200F).returned);
    EXPECT_EQ(m().cpu.HL(), 0x4061);
    EXPECT_EQ(m().cpu.a, 0x5A);
    EXPECT_EQ(m().cpu.f & (Zf | H | N | C), H);
    m().At(0x4061) = 0;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x200F).returned);
    EXPECT_EQ(m().cpu.f & (Zf | H | N | C), Zf | H);
    m().cpu.SetHL(0x2121);
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x2052).returned);
    EXPECT_EQ(m().cpu.HL(), 0x4461);
    EXPECT_EQ(m().cpu.DE(), 0x0400);
  }
  for (const auto& [byte, flag] : {std::pair<uint8_t, uint8_t>{0x1B, 1}, {0x1A, 0}, {0x1C, 0}}) {
    SCOPED_TRACE(fmt::format("the probe at a byte {:02X}", byte));
    m().At(0x4461) = byte, m().At(0x4D99) = 7;
    m().cpu.SetHL(0x2121), m().cpu.SetBC(0x4D99);
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x205A).returned);
    EXPECT_EQ(m().At(0x4D99), flag);
    EXPECT_EQ(m().cpu.a, flag);
    EXPECT_EQ(m().cpu.f & (Zf | N), flag ? (Zf | N) : Zf);
    EXPECT_EQ(m().cpu.HL(), 0x4461);
  }
}

TEST_F(ArcadeMiddleTest, TheWrittenTableNamesEachBlockAndNothingBetween) {
  for (const game::ArcadeBlockEntry& b : game::ArcadeProgramMiddleBlocks()) {
    const uint32_t word = rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * uint32_t(b.pc));
    EXPECT_EQ(word, b.address()) << std::hex << b.pc;
    EXPECT_NE(rex::LookupGuestFunction(word), nullptr) << std::hex << b.pc;
  }
  for (uint32_t pc = 0x1F9A; pc < 0x2000; ++pc) {
    EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * pc), 0u) << std::hex << pc;
  }
  for (const uint32_t inside : {0x2001u, 0x2019u, 0x202Eu, 0x2051u, 0x2067u}) {
    EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * inside), 0u) << std::hex << inside;
  }
}

}  // namespace
