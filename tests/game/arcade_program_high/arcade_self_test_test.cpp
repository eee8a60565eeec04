// The arcade program from 0x3000 to the top: every block exit with its
// T-states; the ROM sum, the RAM check, the result screen and the two
// failure routines; the switch display loop; the pattern fill, the press
// test and the delay; the cell markers and the highest block; and the
// whole machine from the reset through the checks with the test switch on
// and then off.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "arcade_fixture.h"
#include "arcade_high_fixture.h"
#include "arcade_program.h"
#include "console/heap.h"
#include "game/arcade_machine/arcade_cpu.h"
#include "game/arcade_machine/arcade_machine.h"
#include "game/arcade_machine/arcade_video.h"
#include "game/arcade_program_high/arcade_program_high.h"

namespace {

using ArcadeCheckChainTest = ArcadeHighTest;

// Runs block after block from `entry` (no interrupt taken) until the PC is
// `stop`, counting each entry's dispatches and T-states; `before` may
// change the ports before a block runs.
struct SelfTestTrace {
  std::map<uint16_t, uint32_t> dispatches, tstates;
  uint32_t total = 0;
  bool reached = false;
};
SelfTestTrace SelfTestRun(uint32_t machine, uint16_t entry, uint16_t stop, uint32_t max_blocks = 2000000,
                          const std::function<void(uint16_t pc)>& before = nullptr) {
  ArcadeMachine& m = *rex::GuestRef<ArcadeMachine>(machine);
  SelfTestTrace trace;
  m.cpu.pc = entry;
  for (uint32_t n = 0; n < max_blocks; ++n) {
    const uint16_t pc = m.cpu.pc;
    if (pc == stop) return trace.reached = true, trace;
    if (before) before(pc);
    m.cpu.tstates = 0;
    if (game::ArcadeBlockDispatch(machine) == 0) return trace;
    ++trace.dispatches[pc];
    trace.tstates[pc] += m.cpu.tstates;
    trace.total += m.cpu.tstates;
  }
  return trace;
}

// --- Every block exit ------------------------------------------------------------------

TEST_F(ArcadeCheckChainTest, EveryBlockExitAndItsTStatesFrom3000) {
  using T = ArcadeHighTest;
  auto none = [](T&, ArcadeMachine&) {};
  auto b = [](uint8_t v) { return [v](T&, ArcadeMachine& m) { m.cpu.b = v; }; };
  auto hl = [](uint16_t v) { return [v](T&, ArcadeMachine& m) { m.cpu.SetHL(v); }; };
  auto hl_b = [](uint16_t v, uint8_t count) { return [v, count](T&, ArcadeMachine& m) { m.cpu.SetHL(v), m.cpu.b = count; }; };
  auto port = [](int n, uint8_t v) { return [n, v](T&, ArcadeMachine& m) { m.ports[n] = v; }; };
  auto a = [](uint8_t v) { return [v](T&, ArcadeMachine& m) { m.cpu.a = v; }; };
  auto bc_or = [](uint8_t bv, uint8_t cv) { return [bv, cv](T&, ArcadeMachine& m) { m.cpu.b = bv, m.cpu.c = cv; }; };
  // The ROM sum's loop: L, H, B as the pass stands.
  auto sum = [](uint8_t l, uint8_t h, uint8_t count) {
    return [l, h, count](T&, ArcadeMachine& m) { m.cpu.l = l, m.cpu.h = h, m.cpu.b = count; };
  };
  // The RAM check's read-back: the entry it pops again (start, mask) below SP.
  auto entry = [](uint16_t start, uint8_t mask) {
    return [start, mask](T& t, ArcadeMachine& m) {
      game::ArcadeWriteWord(t.machine_, uint16_t(m.cpu.sp - 4), start);
      game::ArcadeWriteWord(t.machine_, uint16_t(m.cpu.sp - 2), uint16_t(0x0400 | mask));
      m.cpu.SetHL(start);
    };
  };
  auto alt_b = [](uint8_t v) { return [v](T&, ArcadeMachine& m) { m.cpu.SetHL(0x47FF), m.cpu.b = 1, m.cpu.bcAlt = uint16_t(v << 8); }; };
  auto run = [](uint8_t count, uint8_t e, uint8_t alt) {
    return [count, e, alt](T&, ArcadeMachine& m) {
      m.cpu.SetHL(0x4100), m.cpu.b = count, m.cpu.e = e, m.cpu.bcAlt = uint16_t(alt << 8);
    };
  };
  auto press = [](uint8_t count, uint8_t e, uint8_t port0) {
    return [count, e, port0](T&, ArcadeMachine& m) { m.cpu.b = count, m.cpu.e = e, m.ports[0] = port0; };
  };
  auto list = [](uint8_t step, uint16_t at) {
    return [step, at](T& t, ArcadeMachine& m) { t.Program(0x3A50, {step}), m.cpu.SetDE(0x3A50), m.cpu.SetHL(at); };
  };
  const int to_4fc0 = int(0x4FC0) - int(kStackTop);
  std::vector<ExitCase> cases = {
      {0x3000, "falls into 3003h", none, 0x3003, 10, 0},
      {0x3003, "falls into 3006h", none, 0x3006, 10, 0},
      {0x3006, "falls into 3009h", none, 0x3009, 13, 0},
      {0x3009, "page loop", sum(0x00, 0x10, 16), 0x3009, 52, 0},
      {0x3009, "next page", sum(0xFE, 0x10, 16), 0x3006, 64, 0},
      {0x3009, "next bank", sum(0xFE, 0x0F, 1), 0x3003, 113, 0},
      {0x3009, "odd pass", sum(0xFE, 0x3F, 1), 0x3003, 145, 0},
      {0x3009, "done", sum(0xFF, 0x3F, 1), 0x3042, 150, 0},
      {0x3031, "JP 30BDh", hl(0x2500), 0x30BD, 65, 0},
      {0x3042, "SP into the table", none, 0x3045, 10, 0, int(0x3154) - int(kStackTop)},
      {0x3045, "falls into 3047h", none, 0x3047, 7, 0},
      {0x3047, "two pops", none, 0x304A, 24, 0, 4},
      {0x304A, "falls into 304Dh", none, 0x304D, 13, 0},
      {0x304D, "one write, the entry popped again", entry(0x4100, 0x0F), 0x3072, 162, 0},
      {0x3072, "falls into 3075h", none, 0x3075, 13, 0},
      {0x3075, "A not 44h", entry(0x4000, 0xF0), 0x3045, 225, 0},
      {0x3075, "mask not F0h", entry(0x4400, 0x0F), 0x3045, 246, 0},
      {0x3075, "last entry", entry(0x4400, 0xF0), 0x30BD, 258, 0},
      {0x30B5, "falls into 30BDh", none, 0x30BD, 29, 0},
      {0x30BD, "falls into 30C6h", none, 0x30C6, 31, 0, to_4fc0},
      {0x30C6, "falls into 30C9h", none, 0x30C9, 13, 0},
      {0x30C9, "same page", hl_b(0x4C10, 4), 0x30C9, 26, 0},
      {0x30C9, "next page", hl_b(0x4CFF, 4), 0x30C6, 38, 0},
      {0x30C9, "done", hl_b(0x4FFF, 1), 0x30D6, 50, 0},
      {0x30D6, "falls into 30DBh", none, 0x30DB, 20, 0},
      {0x30DB, "same page", hl_b(0x4010, 4), 0x30DB, 23, 0},
      {0x30DB, "next page", hl_b(0x40FF, 4), 0x30D6, 35, 0},
      {0x30DB, "done", hl_b(0x43FF, 1), 0x30E4, 37, 0},
      {0x30E4, "falls into 30E9h", none, 0x30E9, 20, 0},
      {0x30E9, "same page", hl_b(0x4410, 4), 0x30E9, 23, 0},
      {0x30E9, "next page", hl_b(0x44FF, 4), 0x30E4, 35, 0},
      {0x30E9, "failure", alt_b(0), 0x30FB, 47, 0},
      {0x30E9, "pass: CALL 2C5Eh", alt_b(1), 0x2C5E, 66, 0x30F8},
      {0x30F8, "JP 3174h", none, 0x3174, 10, 0},
      {0x30FB, "two pushes, CALL 2C5Eh", none, 0x2C5E, 70, 0x3108, -6},
      {0x3108, "below 40h", [](T& t, ArcadeMachine&) { t.Stack({0x3F00}); }, 0x3122, 49, 0, 2},
      {0x3108, "40h-43h", [](T& t, ArcadeMachine&) { t.Stack({0x4300}); }, 0x3122, 109, 0, 2},
      {0x3108, "44h-4Bh", [](T& t, ArcadeMachine&) { t.Stack({0x4B00}); }, 0x3122, 120, 0, 2},
      {0x3108, "4Ch and above", [](T& t, ArcadeMachine&) { t.Stack({0x4C00}); }, 0x3122, 79, 0, 2},
      {0x3122, "bit 0 set", none, 0x3147, 87, 0},
      {0x3122, "pop path", [](T&, ArcadeMachine& m) { m.ports[0] = m.ports[1] = 0xFE; }, 0x3147, 158, 0, 2},
      {0x3147, "bit 4 clear", port(1, 0xEF), 0x3147, 45, 0},
      {0x3147, "bit 4 set", none, 0x230B, 50, 0},
      {0x3174, "falls into 3179h", none, 0x3179, 17, 0},
      {0x3179, "next latch", hl(0x5006), 0x3179, 23, 0},
      {0x3179, "OUT, SP set", hl(0x5001), 0x3188, 64, 0, to_4fc0},
      {0x3188, "after EI", none, 0x3197, 64, 0},
      {0x3197, "no bit", none, 0x31A5, 40, 0},
      {0x3197, "bit found", port(0, 0x7F), 0x31A5, 55, 0},
      {0x31A5, "no bit", none, 0x31B3, 40, 0},
      {0x31A5, "bit found", port(1, 0xBF), 0x31B3, 55, 0},
      {0x31B3, "bit clear", bc_or(0xFE, 0x00), 0x31BE, 27, 0},
      {0x31B3, "bit set", bc_or(0x00, 0x01), 0x31BE, 42, 0},
      {0x31BE, "bit clear", bc_or(0xFD, 0x00), 0x31C9, 27, 0},
      {0x31BE, "bit set", bc_or(0x02, 0x00), 0x31C9, 42, 0},
      {0x31C9, "bit clear", bc_or(0x00, 0xFB), 0x31D4, 27, 0},
      {0x31C9, "bit set", bc_or(0x00, 0x04), 0x31D4, 42, 0},
      {0x31D4, "bit clear", bc_or(0xF7, 0x00), 0x31DF, 27, 0},
      {0x31D4, "bit set", bc_or(0x08, 0x08), 0x31DF, 42, 0},
      {0x31DF, "CALL 2C5Eh", none, 0x2C5E, 48, 0x31EA},
      {0x31EA, "value not 3", port(2, 0xCF), 0x31FF, 55, 0},
      {0x31EA, "value 3: CALL 2C5Eh", none, 0x2C5E, 74, 0x31FC},
      {0x31FC, "JP 321Ch", none, 0x321C, 10, 0},
      {0x31FF, "PUSH DE, CALL 2C5Eh", none, 0x2C5E, 43, 0x3207, -4},
      {0x3207, "CALL 2C5Eh", none, 0x2C5E, 24, 0x320C},
      {0x320C, "POP DE", none, 0x321C, 84, 0, 2},
      {0x321C, "falls into 3223h", none, 0x3223, 28, 0},
      {0x3223, "not 34h", a(0), 0x322A, 26, 0},
      {0x3223, "34h", a(3), 0x322A, 25, 0},
      {0x322A, "CALL 2C5Eh", none, 0x2C5E, 37, 0x3232},
      {0x3232, "CALL 2C5Eh", none, 0x2C5E, 52, 0x323E},
      {0x323E, "bit 4 clear", port(1, 0xEF), 0x3188, 35, 0},
      {0x323E, "bit 4 set", none, 0x324B, 51, 0},
      {0x324B, "falls into 324Fh", none, 0x324F, 14, 0},
      {0x324F, "next latch", hl(0x5007), 0x324F, 23, 0},
      {0x324F, "SP into the table", hl(0x5001), 0x3258, 35, 0, int(0x3AE2) - int(kStackTop)},
      {0x3258, "two pops", none, 0x325B, 24, 0, 4},
      {0x325B, "POP BC", none, 0x325F, 23, 0, 2},
      {0x325F, "next pair", run(2, 1, 1), 0x325F, 46, 0},
      {0x325F, "the pairs again", run(1, 1, 1), 0x326A, 63, 0},
      {0x326A, "next pair", run(2, 1, 1), 0x326A, 46, 0},
      {0x326A, "next repetition", run(1, 2, 1), 0x325B, 72, 0, -2},
      {0x326A, "next entry", [](T&, ArcadeMachine& m) { m.cpu.SetHL(0x4100), m.cpu.b = 1, m.cpu.e = 1, m.cpu.bcAlt = 0x0200; },
       0x3258, 94, 0},
      {0x326A, "done", [](T&, ArcadeMachine& m) { m.cpu.SetHL(0x4100), m.cpu.b = 1, m.cpu.e = 1, m.cpu.bcAlt = 0x0100; },
       0x3281, 106, 0, to_4fc0},
      {0x3281, "CALL 32EDh", none, 0x32ED, 17, 0x3284},
      {0x3284, "DJNZ taken", b(2), 0x3281, 13, 0},
      {0x3284, "falls into 3286h", b(1), 0x3286, 8, 0},
      {0x3286, "bit 4 clear", port(1, 0xEF), 0x3286, 45, 0},
      {0x3286, "bit 5 or 6 set", none, 0x234B, 75, 0},
      {0x3286, "both clear", port(1, 0x9F), 0x329A, 77, 0},
      {0x329A, "CALL 32EDh", none, 0x32ED, 17, 0x329D},
      {0x329D, "DJNZ taken", b(2), 0x329A, 13, 0},
      {0x329D, "bit 4 set", b(1), 0x234B, 43, 0},
      {0x329D, "bit 4 clear", [](T&, ArcadeMachine& m) { m.cpu.b = 1, m.ports[1] = 0xEF; }, 0x32A9, 45, 0},
      {0x32A9, "falls into 32ABh", none, 0x32AB, 7, 0},
      {0x32AB, "CALL 32EDh", none, 0x32ED, 30, 0x32B1},
      {0x32B1, "bit 1", press(4, 0x01, 0xFF), 0x32AB, 29, 0},
      {0x32B1, "bit 0", press(4, 0x01, 0xFE), 0x32B7, 24, 0},
      {0x32B7, "CALL 32EDh", none, 0x32ED, 17, 0x32BA},
      {0x32BA, "port 0 not FFh", press(4, 0x01, 0xFE), 0x32B7, 45, 0},
      {0x32BA, "next press", press(4, 0x01, 0xFF), 0x32AB, 53, 0},
      {0x32BA, "next bit", press(1, 0x01, 0xFF), 0x32A9, 82, 0},
      {0x32BA, "done", press(1, 0x08, 0xFF), 0x32D3, 94, 0},
      {0x32D3, "falls into 32D5h", none, 0x32D5, 7, 0},
      {0x32D5, "same page", hl_b(0x4010, 4), 0x32D5, 23, 0},
      {0x32D5, "next page", hl_b(0x40FF, 4), 0x32D3, 35, 0},
      {0x32D5, "CALL 3AF4h", hl_b(0x43FF, 1), 0x3AF4, 47, 0x32DF},
      {0x32DF, "bit 4 clear", port(1, 0xEF), 0x32DF, 48, 0},
      {0x32DF, "bit 4 set", none, 0x234B, 53, 0},
      {0x32ED, "falls into 32F3h", none, 0x32F3, 23, 0},
      {0x32F3, "HL not 0", hl(2), 0x32F3, 26, 0},
      {0x32F3, "RET", hl(1), kRet, 31, 0},
      {0x3AF4, "falls into 3AFAh", none, 0x3AFA, 20, 0},
      {0x3AFA, "end of list", list(0x00, 0x40A2), kRet, 32, 0},
      {0x3AFA, "no carry", list(0x05, 0x40A2), 0x3AFA, 55, 0},
      {0x3AFA, "carry", list(0x05, 0x40FE), 0x3AFA, 66, 0},
      {0x3CE0, "the top", none, 0x3FFA, 3176, 0},
  };
  CheckExits(cases, {});
  // Every entry of the four block tables has its block.
  for (const ExitCase& e : cases) EXPECT_NE(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * e.entry), 0u) << std::hex << e.entry;
}

// --- ROM sum, RAM check and result screen ----------------------------------------------------

// Whatever the ROM holds (zeros, the folder's image), the sum ends at 0x3042
// after 8 x 16 page passes of 128 bytes; at each of its eight writes to
// 0x5007 C is the sum the test adds up itself (banks 0-3 over the even
// addresses, then over the odd ones) and the latch keeps its bit 0.
TEST_F(ArcadeCheckChainTest, TheRomSumWritesEightSumsInOrderWhateverTheRomHolds) {
  for (const bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "the folder's image" : "zeros");
    if (folder) {
      std::string problem;
      ASSERT_TRUE(gamefolder::WriteArcadeProgramData(problem)) << problem;
    }
    Fresh();
    std::vector<uint8_t> sums;
    for (uint32_t parity = 0; parity < 2; ++parity) {
      for (uint32_t bank = 0; bank < 4; ++bank) {
        uint8_t s = 0;
        for (uint32_t at = bank * 0x1000 + parity; at < (bank + 1) * 0x1000; at += 2) {
          s = uint8_t(s + game::ArcadeReadByte(machine_, at));
        }
        sums.push_back(s);
      }
    }
    std::vector<uint8_t> written;
    std::vector<uint8_t> latch;
    uint32_t page_passes = 0;
    m().cpu.pc = 0x3000;
    for (int n = 0; n < 100000 && m().cpu.pc != 0x3042; ++n) {
      const uint16_t pc = m().cpu.pc;
      ASSERT_EQ(game::ArcadeBlockDispatch(machine_), 1u);
      if (pc != 0x3009) continue;
      if (m().cpu.pc == 0x3006 || m().cpu.pc == 0x3003 || m().cpu.pc == 0x3042) ++page_passes;
      if (m().cpu.pc == 0x3003 || m().cpu.pc == 0x3042) written.push_back(m().cpu.c), latch.push_back(m().latches[7]);
    }
    ASSERT_EQ(m().cpu.pc, 0x3042);
    EXPECT_EQ(page_passes, 8u * 16);
    EXPECT_EQ(written, sums);
    for (std::size_t k = 0; k < written.size(); ++k) EXPECT_EQ(latch[k], written[k] & 1) << k;
    EXPECT_EQ(m().cpu.HL(), 0x0002) << "H = 0 after the odd pass, L = 2";
  }
}

// The RAM check on tables of its own: one write per entry, 0xFF AND the mask
// at the entry's start and nowhere else; it never compares what it reads
// back, so it ends at 0x30BD with B = 1 whatever RAM held; at the end
// C = 5 x ((E AND the byte) + 0x33) + 0x31 of the last entry: 5 x (0xF0 +
// 0x33) + 0x31 = 0x5E0, so 0xE0; the folder's table ends after its five.
TEST_F(ArcadeCheckChainTest, TheRamCheckWritesOneByteAnEntryAndAlwaysPasses) {
  struct Entry {
    uint16_t start;
    uint8_t mask, count;
  };
  const std::vector<std::vector<Entry>> tables = {
      {{0x4400, 0xF0, 4}},
      {{0x4123, 0x3C, 1}, {0x4C10, 0xFF, 2}, {0x4400, 0x0F, 4}, {0x4500, 0xF0, 4}, {0x44FF, 0xF0, 9}},
  };
  for (const uint8_t ram : {uint8_t(0x00), uint8_t(0x5A)}) {
    for (const std::vector<Entry>& table : tables) {
      SCOPED_TRACE(fmt::format("{} entries, RAM {:02X}", table.size(), ram));
      Fresh();
      for (uint32_t a = 0x4000; a < 0x5000; ++a) m().At(a) = ram;
      for (std::size_t k = 0; k < table.size(); ++k) {
        ProgramWord(uint16_t(0x3154 + 4 * k), table[k].start);
        Program(uint16_t(0x3154 + 4 * k + 2), {table[k].mask, table[k].count});
      }
      const SelfTestTrace trace = SelfTestRun(machine_, 0x3042, 0x30BD);
      ASSERT_TRUE(trace.reached);
      EXPECT_EQ(trace.dispatches.at(0x3047), table.size());
      EXPECT_EQ(m().cpu.b, 1);
      EXPECT_EQ(m().cpu.c, 0xE0);
      EXPECT_EQ(m().cpu.sp, uint16_t(0x3154 + 4 * table.size()));
      std::map<uint16_t, uint8_t> expected;
      for (const Entry& e : table) expected[e.start] = e.mask;
      int others = 0;
      for (uint32_t a = 0x4000; a < 0x5000; ++a) {
        const auto it = expected.find(uint16_t(a));
        if (it != expected.end()) {
          EXPECT_EQ(m().At(a), it->second) << std::hex << a;
        } else {
          others += m().At(a) != ram;
        }
      }
      EXPECT_EQ(others, 0) << "nothing but the entries' starts written";
    }
  }
  std::string problem;
  ASSERT_TRUE(gamefolder::WriteArcadeProgramData(problem)) << problem;
  Fresh();
  const SelfTestTrace trace = SelfTestRun(machine_, 0x3042, 0x30BD);
  ASSERT_TRUE(trace.reached);
  EXPECT_EQ(trace.dispatches.at(0x3047), gamefolder::kArcadeRamCheck.size());
  EXPECT_EQ(m().cpu.b, 1);
}

// The pass screen from 0x30BD with the check's B = 1: RAM 0x4C00-0x4FFF 0,
// video RAM 0x40 and colour RAM 0x0F, a dispatch per byte, before text 0x23
// is called (the call's return address the only word in the cleared RAM).
TEST_F(ArcadeCheckChainTest, ThePassScreenFillsThreeAreasBeforeText23) {
  for (uint32_t a = 0x4000; a < 0x5000; ++a) m().At(a) = 0x5A;
  m().cpu.b = 1;
  m().cpu.SetDE(0x1234);
  const SelfTestTrace trace = SelfTestRun(machine_, 0x30BD, 0x2C5E);
  ASSERT_TRUE(trace.reached);
  EXPECT_EQ(m().cpu.b, 0x23);
  EXPECT_EQ(m().cpu.DE(), 0x1234) << "the check's registers back";
  EXPECT_EQ(m().cpu.sp, 0x4FBE);
  EXPECT_EQ(Word(0x4FBE), 0x30F8);
  EXPECT_EQ(CellsNot(0x4C00, 0x4FBE, 0x00), 0);
  EXPECT_EQ(CellsNot(0x4FC0, 0x5000, 0x00), 0);
  EXPECT_EQ(CellsNot(0x4000, 0x4400, 0x40), 0);
  EXPECT_EQ(CellsNot(0x4400, 0x4800, 0x0F), 0);
  EXPECT_EQ(CellsNot(0x4800, 0x4C00, 0x5A), 0);
  for (const uint16_t fill : {0x30C9, 0x30DB, 0x30E9}) EXPECT_EQ(trace.dispatches.at(fill), 1024u) << std::hex << fill;
}

// The two failure routines entered directly (no block leads to them): B = 0
// takes the failure path, which shows 0x30 + E at 0x4184, calls text 0x24
// and loads the word chosen by the high byte of the checks' HL, with the
// T-states of 0x3108 for its range and the flags of its last comparison;
// the pushed BC (B = 0xFF after the DJNZ) stays on the stack for 0x3122.
TEST_F(ArcadeCheckChainTest, TheFailureRoutinesShowTheBankOrHalfAndTheChosenWord) {
  struct Case {
    uint16_t entry;
    uint16_t hl;
    uint8_t e;
    uint8_t shown;      // at 0x4184
    uint16_t word_at;   // the word loaded
    uint32_t tstates;   // of 0x3108
    uint8_t flags;      // C and Z of the last comparison
  };
  const Case cases[] = {
      {0x3031, 0x1580, 0x77, 0x31, 0x316C, 49, C},   // H - 1 = 0x14: bank 1, ROM
      {0x3031, 0x4080, 0x77, 0x33, 0x316C, 49, C},   // H - 1 = 0x3F: bank 3, ROM
      {0x30B5, 0x4123, 0x00, 0x31, 0x3170, 109, C},  // (0 AND 1) XOR 1 = 1; video RAM
      {0x30B5, 0x4600, 0x03, 0x30, 0x3172, 120, 0},  // colour RAM
      {0x30B5, 0x4D00, 0x07, 0x30, 0x316E, 79, 0},   // work RAM
      {0x30B5, 0x4C00, 0x06, 0x31, 0x316E, 79, Zf},  // 0x4C itself: CP 4Ch gives Z
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{:04X} HL {:04X}", c.entry, c.hl));
    Fresh();
    for (uint16_t k = 0; k < 4; ++k) ProgramWord(uint16_t(0x316C + 2 * k), uint16_t(0xA000 + k));
    Ret(0x2C5E);  // the text routine: checked by its own tests
    m().cpu.SetHL(c.hl), m().cpu.e = c.e, m().cpu.SetBC(0x77CC);
    const SelfTestTrace trace = SelfTestRun(machine_, c.entry, 0x3122);
    ASSERT_TRUE(trace.reached);
    const uint8_t high = uint8_t((c.entry == 0x3031 ? c.hl - 0x100 : c.hl) >> 8);
    EXPECT_EQ(m().At(0x4184), c.shown);
    EXPECT_EQ(m().cpu.HL(), 0xA000 + (c.word_at - 0x316C) / 2);
    EXPECT_EQ(m().cpu.a, high);
    EXPECT_EQ(m().cpu.f & (Zf | C), c.flags);
    EXPECT_EQ(trace.tstates.at(0x3108), c.tstates);
    EXPECT_EQ(trace.dispatches.count(0x30F8), 0u) << "not the pass path";
    EXPECT_EQ(Word(m().cpu.sp), uint16_t(0xFF00 | 0xCC)) << "BC pushed at 0x30FB";
    EXPECT_EQ(m().cpu.sp, 0x4FBE);
  }
}

// --- Input and switch display loop ------------------------------------------------------------

// 0x3122: a released bit 0 in either port leaves the word stacked and 0x4185
// untouched (B the port-0 byte); both pressed pops it and shows the nibbles
// of its low byte; then the wait writes the watchdog on every pass (45) and
// goes to the cold start once bit 4 of port 1 is set.
TEST_F(ArcadeCheckChainTest, TheFailureTailShowsTheNibblesAndWaitsForTheSwitch) {
  struct Case {
    uint8_t port0, port1;
    bool popped;
    uint32_t tstates;
  };
  for (const Case& c : {Case{0xFF, 0xFE, false, 87}, Case{0xFE, 0xFF, false, 87}, Case{0x7E, 0xEE, true, 158}}) {
    SCOPED_TRACE(fmt::format("{:02X} {:02X}", c.port0, c.port1));
    Fresh();
    Stack({0x55A7});
    m().cpu.SetHL(0x4142), m().cpu.SetBC(0x1234);
    m().ports[0] = c.port0, m().ports[1] = c.port1;
    m().At(0x4185) = m().At(0x4186) = 0x99;
    const auto [next, tstates] = Dispatch(0x3122);
    EXPECT_EQ(next, 0x3147);
    EXPECT_EQ(tstates, c.tstates);
    EXPECT_EQ(m().At(0x4204), 0x42);
    EXPECT_EQ(m().At(0x4264), 0x41);
    if (c.popped) {
      EXPECT_EQ(m().At(0x4185), 0x0A);
      EXPECT_EQ(m().At(0x4186), 0x07);
      EXPECT_EQ(m().cpu.b, 0x07);
      EXPECT_EQ(m().cpu.c, 0x0A);
      EXPECT_EQ(m().cpu.a, 0x0A);
      EXPECT_EQ(m().cpu.f & C, 0);
      EXPECT_EQ(m().cpu.sp, kStackTop + 2);
    } else {
      EXPECT_EQ(m().At(0x4185), 0x99);
      EXPECT_EQ(m().cpu.b, c.port0);
      EXPECT_EQ(m().cpu.c, 0x34);
      EXPECT_EQ(m().cpu.sp, kStackTop);
    }
  }
  // The wait: three passes with the switch on, then off.
  int passes = 0;
  m().ports[1] = 0xEF;
  const SelfTestTrace trace = SelfTestRun(machine_, 0x3147, 0x230B, 100, [&](uint16_t pc) {
    EXPECT_EQ(pc, 0x3147);
    m().watchdog = 5;
    if (++passes == 4) m().ports[1] = 0xFF;
  });
  ASSERT_TRUE(trace.reached);
  EXPECT_EQ(trace.dispatches.at(0x3147), 4u);
  EXPECT_EQ(trace.total, 3 * 45 + 50u);
  EXPECT_EQ(m().watchdog, 0) << "written on the last pass too";
  EXPECT_EQ(m().cpu.a, 0x10);
}

// The set-up: six latches on (0x5006 down to 0x5001), 0x5003 back to 0,
// 0x5000 and 0x5007 untouched; the request raised with vector 0xFC and
// taken, in mode 2 through the word at 0x3FFC, right after the pass's EI,
// before 0x3197 runs.
TEST_F(ArcadeCheckChainTest, TheDisplaySetUpSetsTheLatchesAndItsInterruptIsTakenAfterTheEi) {
  std::string problem;
  ASSERT_TRUE(gamefolder::WriteArcadeProgramData(problem)) << problem;
  Fresh();
  for (uint8_t& latch : m().latches) latch = 0;
  m().cpu.i = 0x3F;
  m().cpu.status = (m().cpu.status & ~(game::kArcadeModeMask | game::kArcadeIff1 | game::kArcadeIff2)) |
                   (2u << game::kArcadeModeShift);
  const SelfTestTrace setup = SelfTestRun(machine_, 0x3174, 0x3188);
  ASSERT_TRUE(setup.reached);
  EXPECT_EQ(setup.dispatches.at(0x3179), 6u);
  const uint8_t latches[8] = {0, 1, 1, 0, 1, 1, 1, 0};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(m().latches[k], latches[k]) << k;
  EXPECT_EQ(m().vectorByte, 0xFC);
  EXPECT_EQ(m().cpu.irqRequests & game::kArcadeIrqLine, game::kArcadeIrqLine);
  EXPECT_EQ(m().cpu.a, 0xFC);
  EXPECT_EQ(m().cpu.f & (S | Zf | H | PV | N | C), S | H | N | C) << "SUB 4 from 0";
  EXPECT_EQ(m().cpu.sp, 0x4FC0);
  ASSERT_NE(game::ArcadeCpuStep(machine_), 0u);  // 0x3188: EI
  EXPECT_EQ(m().cpu.pc, 0x3197);
  EXPECT_EQ(m().latches[0], 1);
  EXPECT_EQ(m().At(0x4E00), 0);
  EXPECT_EQ(m().At(0x4E01), 1);
  ASSERT_NE(game::ArcadeCpuStep(machine_), 0u);  // the interrupt, then its first block
  EXPECT_EQ(Word(0x4FBE), 0x3197) << "0x3197 had not run";
  EXPECT_NE(m().cpu.sp, 0x4FC0);
  EXPECT_EQ(m().cpu.status & (game::kArcadeIff1 | game::kArcadeIff2), 0u);
}

// One pass from 0x3197 to its jump back (the switch on), the text routine
// faked by what the pass needs of it (it records B and returns): the port
// bits into the two request masks, the DIP switches into strings and
// characters, and the stack balanced.
TEST_F(ArcadeCheckChainTest, OnePassTurnsPortsIntoRequestsAndShowsTheSwitches) {
  std::vector<uint8_t> strings;
  Block(0x2C5E, [&strings](ArcadeMachine& m, uint32_t machine) -> uint32_t {
    strings.push_back(m.cpu.b);
    const uint16_t back = uint16_t(game::ArcadeReadWord(machine, m.cpu.sp));
    m.cpu.sp = uint16_t(m.cpu.sp + 2);
    return back;
  });
  Program(0x32F9, {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6});
  struct Ports {
    uint8_t port0, port1;
    int r9c, rbc;  // the masks after the pass, -1 for not written
  };
  const Ports requests[] = {
      {0xFF, 0xEF, -1, -1},   {0xFF, 0x6F, -1, -1},   {0xDF, 0xEF, 0x02, -1},  {0x7F, 0xEF, 0x02, -1},
      {0xFF, 0xCF, 0x01, -1}, {0xDF, 0xAF, 0x01, -1}, {0xFE, 0xEF, -1, 0x08},  {0xFF, 0xED, -1, 0x04},
      {0xFB, 0xEF, -1, 0x10}, {0xFF, 0xE7, -1, 0x20}, {0xF0, 0xEF, -1, 0x20},  {0xFE, 0xED, -1, 0x04},
      {0xFF, 0xEE, -1, 0x08}, {0xDE, 0xEB, 0x02, 0x10}};
  for (const Ports& p : requests) {
    SCOPED_TRACE(fmt::format("ports {:02X} {:02X}", p.port0, p.port1));
    Fresh();
    m().ports[0] = p.port0, m().ports[1] = p.port1;
    m().At(0x4E9C) = m().At(0x4EBC) = 0x77;
    strings.clear();
    const SelfTestTrace trace = SelfTestRun(machine_, 0x3197, 0x3188);
    ASSERT_TRUE(trace.reached);
    EXPECT_EQ(m().At(0x4E9C), p.r9c < 0 ? 0x77 : p.r9c);
    EXPECT_EQ(m().At(0x4EBC), p.rbc < 0 ? 0x77 : p.rbc);
    EXPECT_EQ(m().cpu.sp, kStackTop) << "balanced";
    EXPECT_EQ(strings.back(), (p.port1 & 0x80) ? 0x2D : 0x2C);
  }
  struct Dip {
    uint8_t dip;
    std::vector<uint8_t> strings;
    uint8_t digit;   // at 0x420C
    int at22a, at24a;  // -1: kept
  };
  const Dip dips[] = {
      {0xFF, {0x28, 0x2A, 0x29, 0x2D}, 0x35, -1, -1},
      {0xE6, {0x27, 0x2B, 0x2E, 0x29, 0x2D}, 0x32, 0xA5, 0xA6},
      {0xD9, {0x26, 0x2B, 0x2E, 0x29, 0x2D}, 0x33, 0xA3, 0xA4},
      {0xC0, {0x25, 0x2B, 0x2E, 0x29, 0x2D}, 0x31, 0xA1, 0xA2},
      {0x3C, {0x25, 0x2A, 0x29, 0x2D}, 0x35, -1, -1},
  };
  for (const Dip& d : dips) {
    SCOPED_TRACE(fmt::format("DIP {:02X}", d.dip));
    Fresh();
    m().ports[1] = 0xEF, m().ports[2] = d.dip;
    m().At(0x422A) = m().At(0x424A) = 0x99;
    strings.clear();
    const SelfTestTrace trace = SelfTestRun(machine_, 0x3197, 0x3188);
    ASSERT_TRUE(trace.reached);
    EXPECT_EQ(strings, d.strings);
    EXPECT_EQ(m().At(0x420C), d.digit);
    EXPECT_EQ(m().At(0x422A), d.at22a < 0 ? 0x99 : d.at22a);
    EXPECT_EQ(m().At(0x424A), d.at24a < 0 ? 0x99 : d.at24a);
    EXPECT_EQ(m().cpu.sp, kStackTop);
  }
  // The switch off at the end of the pass: interrupts off, latch 0 at 0
  // (the pending request withdrawn), A = 0, on to 0x324B.
  Fresh();
  m().cpu.status = m().cpu.status | game::kArcadeIff1 | game::kArcadeIff2;
  game::ArcadeWriteByte(machine_, 0x5000, 1);
  game::ArcadeSetIrqLine(machine_, 1, 0xFC);
  const SelfTestTrace off = SelfTestRun(machine_, 0x3197, 0x324B);
  ASSERT_TRUE(off.reached);
  EXPECT_EQ(off.dispatches.count(0x3188), 0u);
  EXPECT_EQ(m().cpu.a, 0);
  EXPECT_EQ(m().latches[0], 0);
  EXPECT_EQ(m().cpu.irqRequests & game::kArcadeIrqLine, 0u);
  EXPECT_EQ(m().cpu.status & (game::kArcadeIff1 | game::kArcadeIff2), 0u);
}

// --- Pattern fill, press test and delay ---------------------------------------------------------

// The latch clear: 0x5007 down to 0x5001 at 0, 0x5000 kept, L = 0, 14 + 6 x
// 23 + 35 = 187 T-states. Then the table: each entry writes 4 x B x E bytes
// from its start (0x3C, D pairs, then C, 0x3F pairs, HL running on), an E
// or B of 0 counting 256; SP = 0x4FC0, B = 8 and A, F the last entry's
// bytes 5 and 4 afterwards.
TEST_F(ArcadeCheckChainTest, TheLatchClearAndThePatternTablesEntries) {
  for (uint8_t& latch : m().latches) latch = 1;
  const SelfTestTrace clear = SelfTestRun(machine_, 0x324B, 0x3258);
  ASSERT_TRUE(clear.reached);
  EXPECT_EQ(clear.total, 187u);
  EXPECT_EQ(m().latches[0], 1);
  for (int k = 1; k < 8; ++k) EXPECT_EQ(m().latches[k], 0) << k;
  EXPECT_EQ(m().cpu.l, 0);
  EXPECT_EQ(m().cpu.sp, 0x3AE2);

  struct Entry {
    uint16_t start;
    uint8_t e, d, c, b;
  };
  // The bytes an entry writes, in order.
  auto bytes = [](const Entry& x) {
    std::vector<uint8_t> out;
    for (uint32_t rep = 0; rep < (x.e ? x.e : 256u); ++rep) {
      for (uint32_t k = 0; k < (x.b ? x.b : 256u); ++k) out.push_back(0x3C), out.push_back(x.d);
      for (uint32_t k = 0; k < (x.b ? x.b : 256u); ++k) out.push_back(x.c), out.push_back(0x3F);
    }
    return out;
  };
  const Entry tail1{0x4B00, 1, 0x11, 0x22, 1}, tail2{0x4B10, 1, 0x33, 0x44, 2};
  const Entry cases[] = {
      {0x4800, 1, 0xD1, 0xC1, 1},  // 3C D1 C1 3F
      {0x4800, 2, 0xD2, 0xC2, 1},  // twice, the second from where the first ended
      {0x4000, 0, 0xD3, 0xC3, 1},  // 256 repetitions of 4 bytes
      {0x4000, 1, 0xD4, 0xC4, 0},  // 256 pairs a run
      {0x4800, 3, 0xD5, 0xC5, 5},
  };
  for (const Entry& x : cases) {
    SCOPED_TRACE(fmt::format("E {} B {}", x.e, x.b));
    Fresh();
    for (uint32_t a = 0x4000; a < 0x5000; ++a) m().At(a) = 0x5A;
    const Entry table[3] = {x, tail1, tail2};
    for (int k = 0; k < 3; ++k) {
      ProgramWord(uint16_t(0x3AE2 + 6 * k), table[k].start);
      Program(uint16_t(0x3AE2 + 6 * k + 2), {table[k].e, table[k].d, table[k].c, table[k].b});
    }
    const SelfTestTrace fill = SelfTestRun(machine_, 0x324B, 0x3281);
    ASSERT_TRUE(fill.reached);
    std::map<uint32_t, uint8_t> expected;
    for (const Entry& t : table) {
      const std::vector<uint8_t> out = bytes(t);
      for (std::size_t i = 0; i < out.size(); ++i) expected[t.start + i] = out[i];
    }
    int wrong = 0;
    for (uint32_t a = 0x4000; a < 0x5000; ++a) {
      const auto it = expected.find(a);
      wrong += m().At(a) != (it != expected.end() ? it->second : 0x5A);
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(m().cpu.sp, 0x4FC0);
    EXPECT_EQ(m().cpu.b, 8);
    EXPECT_EQ(m().cpu.a, tail2.b);
    EXPECT_EQ(m().cpu.f, tail2.c);
    EXPECT_EQ(fill.dispatches.at(0x3258), 3u);
    EXPECT_EQ(fill.dispatches.at(0x325B), (x.e ? x.e : 256u) + 2);
  }
}

// The delay returns HL = 0 and A = 0, Z and P/V set, S, H, N, C clear, bits
// 3 and 5 kept, writes the watchdog once, in exactly 23 + 10,239 x 26 + 31 =
// 266,268 T-states.
TEST_F(ArcadeCheckChainTest, TheDelayTakes266268TStates) {
  m().cpu.f = 0xFF;
  m().watchdog = 9;
  const RoutineRun run = RunArcadeRoutine(machine_, 0x32ED);
  ASSERT_TRUE(run.returned);
  EXPECT_EQ(run.tstates, 266268u);
  EXPECT_EQ(run.pcs.size(), 1u + 10240);
  EXPECT_EQ(m().cpu.HL(), 0);
  EXPECT_EQ(m().cpu.a, 0);
  EXPECT_EQ(m().cpu.f, Kept | Zf | PV);
  EXPECT_EQ(m().watchdog, 0);
}

// From 0x3281 (B = 8): eight delays, the wait for bit 4 of port 1 (two
// passes of 45 with it clear), then bit 5 or 6 set (released) leaves for
// 0x234B at once (75); both clear (77): eight more delays, and bit 4 set
// again then leaves too (43).
TEST_F(ArcadeCheckChainTest, TheWaitsLeaveOnBits5And6OrTheSwitch) {
  // Eight calls of the delay with their DJNZ taken seven times; the last
  // DJNZ's block (8 or, at 0x329D, with the test of bit 4: 43) apart.
  constexpr uint32_t kDelays = 8 * (17 + 266268) + 7 * 13;
  struct Case {
    uint8_t port1;
    uint32_t tstates;
  };
  for (const Case& c : {Case{0xFF, kDelays + 8 + 75}, Case{0xDF, kDelays + 8 + 75}, Case{0xBF, kDelays + 8 + 75},
                        Case{0x9F, kDelays + 8 + 77 + kDelays + 43}}) {
    SCOPED_TRACE(fmt::format("port 1 {:02X}", c.port1));
    Fresh();
    m().cpu.b = 8;
    int waits = 0;
    m().ports[1] = uint8_t(c.port1 & ~0x10);  // the switch on while the first delays run
    const SelfTestTrace trace = SelfTestRun(machine_, 0x3281, 0x234B, 2000000, [&](uint16_t pc) {
      if (pc == 0x3286 && ++waits == 3) m().ports[1] = c.port1;
    });
    ASSERT_TRUE(trace.reached);
    EXPECT_EQ(trace.dispatches.at(0x3286), 3u);
    EXPECT_EQ(trace.total, c.tstates + 2 * 45);
    EXPECT_EQ(m().cpu.sp, kStackTop);
  }
}

// The press test from 0x32A9 (E = 1): the user of the test presses each of
// bits 0-3 of port 0 four times. A press of another bit does not count; the
// first press is held over two checks, which wait for port 0 to read 0xFF
// again before the count moves. Then video RAM is filled with 0x40 before
// 0x3AF4 is called, HL = 0x4400, B = 0.
TEST_F(ArcadeCheckChainTest, ThePressTestNeedsEachBitFourTimesWithPort0ReleasedBetween) {
  for (uint32_t a = 0x4000; a < 0x4400; ++a) m().At(a) = 0x5A;
  m().cpu.e = 0x01;
  int held = 2;
  bool wrong_done = false;
  std::vector<uint8_t> counted;  // E of each press the count took
  const SelfTestTrace trace = SelfTestRun(machine_, 0x32A9, 0x3AF4, 4000000, [&](uint16_t pc) {
    const uint8_t e = m().cpu.e;
    if (pc == 0x32B1) {
      // A wrong bit first, then the tested one.
      m().ports[0] = !wrong_done ? uint8_t(~(e == 0x08 ? 0x01 : e << 1)) : uint8_t(~e);
      wrong_done = true;
    }
    if (pc == 0x32BA) {
      m().ports[0] = held > 0 ? uint8_t(~e) : 0xFF;
      if (held-- <= 0) counted.push_back(e);
    }
  });
  ASSERT_TRUE(trace.reached);
  EXPECT_EQ(m().cpu.e, 0x10);
  EXPECT_EQ(counted.size(), 16u);
  for (std::size_t k = 0; k < counted.size(); ++k) EXPECT_EQ(counted[k], 1 << (k / 4)) << k;
  EXPECT_EQ(trace.dispatches.at(0x32BA), 16u + 2) << "the held press checked twice more";
  EXPECT_EQ(trace.dispatches.at(0x32B1), 16u + 1) << "the wrong bit checked once";
  EXPECT_EQ(trace.dispatches.at(0x32A9), 4u);
  EXPECT_EQ(CellsNot(0x4000, 0x4400, 0x40), 0);
  EXPECT_EQ(m().cpu.HL(), 0x4400);
  EXPECT_EQ(m().cpu.b, 0);
  EXPECT_EQ(Word(m().cpu.sp), 0x32DF);
}

// --- Cell markers and the highest block -----------------------------------------------------------

// The marker routine on lists of its own: an empty list marks 0x40A2 only
// (20 + 32); a step carrying out of L costs 66 and moves H; steps of 0xFF
// run on into colour RAM; it returns with A = 0, the flags of AND A on 0,
// DE at the list's 0 and HL at the last cell.
TEST_F(ArcadeCheckChainTest, TheCellMarkerWalksTheStepList) {
  struct Case {
    std::vector<uint8_t> list;
    std::vector<uint16_t> cells;
    std::vector<uint32_t> passes;  // T-states of each 0x3AFA
  };
  const Case cases[] = {
      {{0x00}, {0x40A2}, {32}},
      {{0x5C, 0x05, 0x00}, {0x40A2, 0x40FE, 0x4103}, {55, 66, 32}},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, {0x40A2, 0x41A1, 0x42A0, 0x439F, 0x449E, 0x459D}, {66, 66, 66, 66, 66, 32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list.size());
    Fresh();
    for (uint32_t a = 0x4000; a < 0x4800; ++a) m().At(a) = 0x40;
    for (std::size_t k = 0; k < c.list.size(); ++k) Program(uint16_t(0x3A4F + k), {c.list[k]});
    m().cpu.f = 0;
    Stack({kRet});
    const SelfTestTrace trace = SelfTestRun(machine_, 0x3AF4, kRet, 100);
    ASSERT_TRUE(trace.reached);
    uint32_t t = 0;
    for (const uint32_t p : c.passes) t += p;
    EXPECT_EQ(trace.total, 20 + t);
    EXPECT_EQ(trace.dispatches.at(0x3AFA), c.passes.size());
    int marked = 0;
    for (uint32_t a = 0x4000; a < 0x4800; ++a) marked += m().At(a) == 0x14;
    EXPECT_EQ(marked, int(c.cells.size()));
    for (const uint16_t cell : c.cells) EXPECT_EQ(m().At(cell), 0x14) << std::hex << cell;
    EXPECT_EQ(m().cpu.HL(), c.cells.back());
    EXPECT_EQ(m().cpu.DE(), 0x3A4F + c.list.size() - 1);
    EXPECT_EQ(m().cpu.a, 0);
    EXPECT_EQ(m().cpu.f, Zf | H | PV);
  }
  // Each pass's count, for the list with the carry.
  Fresh();
  for (std::size_t k = 0; k < cases[1].list.size(); ++k) Program(uint16_t(0x3A4F + k), {cases[1].list[k]});
  Stack({kRet});
  m().cpu.SetHL(0x40A2), m().cpu.SetDE(0x3A4F);
  for (const uint32_t p : cases[1].passes) EXPECT_EQ(Dispatch(0x3AFA).second, p);
}

// The highest block changes nothing but the counter (by 3,176) and the PC
// (0x3FFA, where no block begins: the next dispatch restarts the machine).
TEST_F(ArcadeCheckChainTest, TheHighestBlockOnlyCountsAndTheMachineRestartsAfterIt) {
  m().cpu.SetHL(0x1234), m().cpu.SetDE(0x5678), m().cpu.SetBC(0x9ABC), m().cpu.a = 0xDE, m().cpu.f = 0xF5;
  m().cpu.ix = 0x1111, m().cpu.iy = 0x2222, m().cpu.sp = 0x4E00;
  for (uint32_t a = 0x4000; a < 0x5000; ++a) m().At(a) = uint8_t(a * 7);
  m().cpu.pc = 0x3CE0;
  m().cpu.tstates = 100;
  game::ArcadeCpuState before = m().cpu;
  std::vector<uint8_t> ram(m().ram, m().ram + 0x1000);
  ASSERT_EQ(game::ArcadeBlockDispatch(machine_), 1u);
  EXPECT_EQ(m().cpu.tstates, 100u + 3176);
  EXPECT_EQ(m().cpu.pc, 0x3FFA);
  before.tstates = m().cpu.tstates, before.pc = m().cpu.pc;
  EXPECT_EQ(std::memcmp(&before, &m().cpu, sizeof before), 0) << "every other field as it was";
  EXPECT_TRUE(std::equal(ram.begin(), ram.end(), m().ram));
  vk8test::LogCapture log;
  EXPECT_EQ(game::ArcadeBlockDispatch(machine_), 0u);
  EXPECT_EQ(m().cpu.pc, 0);
  EXPECT_TRUE(log.Contains("no block at 0x3FFA"));
}

}  // namespace
