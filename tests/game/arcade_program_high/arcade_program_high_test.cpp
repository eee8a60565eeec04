// The arcade program's last range: every block exit with its T-states, the
// range's departures from the documented counts and flags, the counter
// steps through IY, the steps on 0x4E08, the start-up from the reset on the folder's image, the
// main loop over the command queue, the screen clears, the direction
// choice, the squared distance, products, the pseudo-random byte, the tile
// clearing, the BCD conversion and the text routine.
//
// The restart 0x08 is the first range's real fill: B bytes of A from HL,
// returning with HL past them, B = 0, and A, C, DE and F kept.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "arcade_fixture.h"
#include "arcade_program.h"
#include "game/arcade_machine/arcade_cpu.h"
#include "game/arcade_machine/arcade_machine.h"
#include "game/arcade_program/arcade_program.h"
#include "game/arcade_program_high/arcade_program_high.h"
#include "arcade_high_fixture.h"

namespace {

// --- Every block exit ----------------------------------------------------------

TEST_F(ArcadeHighTest, EveryBlockExitAndItsTStates) {
  using T = ArcadeHighTest;
  // Setups run after CheckExits has called Fresh and put kRet on the stack, so a case with this
  // empty setup enters its block on the restarted machine: RAM 0, ports at 0xFF, SP at kStackTop
  // and kRet waiting for a RET.
  auto none = [](T&, ArcadeMachine&) {};
  auto b = [](uint8_t v) { return [v](T&, ArcadeMachine& m) { m.cpu.b = v; }; };
  auto c = [](uint8_t v) { return [v](T&, ArcadeMachine& m) { m.cpu.c = v; }; };
  // The fill loops test the low byte of HL, so the cases pick HL by where it stands in its page:
  // 0x4010 stays in the loop, 0x40FF steps to 0x4100 and leaves for the next page with B = 4, and
  // 0x43FF with B = 1 also ends the page count and falls through.
  auto hl_b = [](uint16_t hl, uint8_t v) { return [hl, v](T&, ArcadeMachine& m) { m.cpu.SetHL(hl), m.cpu.b = v; }; };
  auto at_hl = [](uint8_t v) { return [v](T&, ArcadeMachine& m) { m.cpu.SetHL(0x4100), m.At(0x4100) = v; }; };
  // The queue is filled with 0xFF first and the command stored last; in the other order the fill
  // would erase the command. The byte after the command stays 0xFF, which is harmless here because
  // these cases check just the exit, its T-states and SP.
  auto queue = [](uint16_t read, uint8_t command) {
    return [read, command](T& t, ArcadeMachine& m) {
      game::ArcadeWriteWord(t.machine_, 0x4C82, read);
      for (uint32_t a = 0x4CC0; a < 0x4D00; ++a) m.At(a) = 0xFF;
      m.At(read) = command;
    };
  };
  // Stack writes upwards from SP without moving it, so these two words replace the kRet that
  // CheckExits put there: 0x4500 comes to the top for the block to pop as its colour address, and
  // kRet moves to the word above, where the later RET would find it.
  auto colour_byte = [](uint8_t v) {
    return [v](T& t, ArcadeMachine& m) { t.Stack({0x4500, kRet}), m.cpu.SetHL(0x4100), m.At(0x4100) = v; };
  };
  // DE is the step between colour cells, here 0xFFE0 or -32, and IX the cell being written. A
  // count of 2 leaves B at 1 and repeats the block; a count of 1 takes B to 0 and returns through
  // kRet.
  auto loop = [](uint8_t count) {
    return [count](T&, ArcadeMachine& m) {
      m.cpu.b = count, m.cpu.ix = 0x4500, m.cpu.SetHL(0x4100), m.cpu.SetDE(0xFFE0);
    };
  };
  // HL names the character and IX the video cell, with a step of -1 in DE. The same setup serves
  // both exits: 0x2F at HL ends the loop, while a code such as 0x41 makes the block blank one cell
  // and come back to itself.
  auto blank = [](uint8_t v) {
    return [v](T&, ArcadeMachine& m) { m.cpu.SetHL(0x4100), m.At(0x4100) = v, m.cpu.ix = 0x4200, m.cpu.SetDE(0xFFFF); };
  };
  // One row per way out of a block: entry, path, setup, next PC, T-states and the word pushed,
  // where 0 means that no pushed word is compared. At 0x2C62 the pushed word is W + 0x4400 in 16
  // bits: with W = 0x8300 it is 0xC700, with W = 0x0300 it is 0x4700, and the clear bit 7 costs 5
  // T-states more, 128 against 123.
  std::vector<ExitCase> cases = {
      {0x230B, "falls into 2311h", none, 0x2311, 21, 0},
      {0x2311, "DJNZ taken", hl_b(0x5000, 2), 0x2311, 24, 0},
      {0x2311, "falls into 231Ah", hl_b(0x5007, 1), 0x231A, 36, 0},
      {0x231A, "falls into 2322h", none, 0x2322, 33, 0},
      {0x2322, "next cell", hl_b(0x4010, 4), 0x2322, 23, 0},
      {0x2322, "next page", hl_b(0x40FF, 4), 0x231A, 35, 0},
      {0x2322, "last page", hl_b(0x43FF, 1), 0x232B, 37, 0},
      {0x232B, "falls into 2334h", none, 0x2334, 37, 0},
      {0x2334, "next cell", hl_b(0x4410, 4), 0x2334, 23, 0},
      {0x2334, "next page", hl_b(0x44FF, 4), 0x232B, 35, 0},
      {0x2334, "last page and the interrupt set-up", hl_b(0x47FF, 1), 0x234A, 95, 0},
      {0x234A, "HALT", none, 0x234B, 4, 0},
      {0x234B, "RST 08h", none, 0x0008, 58, 0x2359},
      {0x2359, "RST 08h", none, 0x0008, 28, 0x235F},
      {0x235F, "RST 08h", none, 0x0008, 11, 0x2360},
      {0x2360, "RST 08h", none, 0x0008, 11, 0x2361},
      {0x2361, "RST 08h", none, 0x0008, 11, 0x2362},
      {0x2362, "RST 08h", none, 0x0008, 28, 0x2368},
      {0x2368, "CALL 240Dh", none, 0x240D, 30, 0x236E},
      {0x236E, "CALL 23EDh", none, 0x23ED, 37, 0x2376},
      {0x2376, "falls into 2379h", none, 0x2379, 13, 0},
      {0x2379, "RST 08h", none, 0x0008, 67, 0x2387},
      {0x2387, "after EI", none, 0x238D, 24, 0},
      {0x238D, "entry free", queue(0x4CC0, 0xFF), 0x238D, 42, 0},
      {0x238D, "entry taken", queue(0x4CC0, 0x03), 0x23A0, 84, 0},
      {0x238D, "entry taken, pointer wrapped", queue(0x4CFE, 0x03), 0x23A0, 86, 0},
      {0x23A0, "RST 20h", none, 0x0020, 48, 0x23A8},
      {0x23ED, "RST 20h", none, 0x0020, 15, 0x23EF},
      {0x23F3, "falls into 23FBh", none, 0x23FB, 27, 0},
      {0x23FB, "RST 08h", none, 0x0008, 11, 0x23FC},
      {0x23FC, "next group", c(2), 0x23FB, 16, 0},
      {0x23FC, "RET", c(1), kRet, 21, 0},
      {0x2400, "falls into 2408h", none, 0x2408, 27, 0},
      {0x2408, "RST 08h", none, 0x0008, 11, 0x2409},
      {0x2409, "next group", c(2), 0x2408, 16, 0},
      {0x2409, "RET", c(1), kRet, 21, 0},
      {0x240D, "falls into 240Eh", none, 0x240E, 4, 0},
      {0x240E, "falls into 2414h", none, 0x2414, 20, 0},
      {0x2414, "RST 08h", none, 0x0008, 11, 0x2415},
      {0x2415, "next group", c(2), 0x2414, 16, 0},
      {0x2415, "RET", c(1), kRet, 21, 0},
      {0x2C44, "high nibble 0", [](T&, ArcadeMachine& m) { m.cpu.a = 0x05; }, 0x2C5B, 49, 0},
      {0x2C44, "high nibble not 0", [](T&, ArcadeMachine& m) { m.cpu.a = 0x25; }, 0x2C56, 68, 0},
      {0x2C56, "DJNZ taken", b(2), 0x2C56, 24, 0},
      {0x2C56, "falls into 2C5Bh", b(1), 0x2C5B, 19, 0},
      {0x2C5B, "RET", none, kRet, 18, 0},
      {0x2C5E, "RST 18h", none, 0x0018, 21, 0x2C62},
      {0x2C62, "bit 7 of W set", [](T&, ArcadeMachine& m) { m.cpu.SetHL(0x4100), m.At(0x4101) = 0x83; }, 0x2C7C, 123,
       0xC700},
      {0x2C62, "bit 7 of W clear", [](T&, ArcadeMachine& m) { m.cpu.SetHL(0x4100), m.At(0x4101) = 0x03; }, 0x2C7C, 128,
       0x4700},
      {0x2C7C, "draw", b(0x01), 0x2C84, 31, 0},
      {0x2C7C, "blank out", b(0x81), 0x2CAC, 36, 0},
      {0x2C84, "terminator", at_hl(0x2F), 0x2C92, 26, 0},
      {0x2C84, "character", [](T&, ArcadeMachine& m) { m.cpu.SetHL(0x4100), m.At(0x4100) = 0x41, m.cpu.ix = 0x4200; },
       0x2C84, 77, 0},
      {0x2C92, "falls into 2C93h", none, 0x2C93, 6, 0},
      {0x2C93, "fill byte", colour_byte(0x81), 0x2CA4, 40, 0},
      {0x2C93, "colour per cell", colour_byte(0x05), 0x2C9A, 35, 0},
      {0x2C9A, "next cell", loop(2), 0x2C9A, 60, 0},
      {0x2C9A, "RET", loop(1), kRet, 65, 0},
      {0x2CA4, "next cell", loop(2), 0x2CA4, 47, 0},
      {0x2CA4, "RET", loop(1), kRet, 52, 0},
      {0x2CAC, "terminator", blank(0x2F), 0x2CBB, 26, 0},
      {0x2CAC, "character", blank(0x41), 0x2CAC, 77, 0},
      {0x2CBB, "JR 2C93h", [](T&, ArcadeMachine& m) { m.cpu.SetHL(0x4100), m.cpu.a = 0x2F, m.At(0x4101) = 0x2F; }, 0x2C93,
       38, 0},
  };
  // 0x23A0 pushes twice, 0x2C93 pops the colour address and 0x234B sets SP
  // first (its restart's push then at 0x4FBE).
  CheckExits(cases, {{{0x23A0, 0x0020}, -4},
                     {{0x2C93, 0x2CA4}, 2},
                     {{0x2C93, 0x2C9A}, 2},
                     {{0x234B, 0x0008}, int(0x4FBE) - int(kStackTop)}});
}

// --- The departures from the documented counts and flags -----------------------------

struct DepartureCase {
  std::string name;
  // The PC the block is dispatched at. Several cases share an entry and differ only in their
  // setup, so the case name, not the entry, tells a failure apart in the trace.
  uint16_t entry;
  std::function<void(ArcadeHighTest&, ArcadeMachine&)> setup;
  uint16_t next;
  uint32_t tstates;
  // Looks at registers and RAM after the one dispatch. It may be empty: a case whose whole claim
  // is its next PC and T-states passes nullptr, and the loop below tests the function before it
  // calls it.
  std::function<void(ArcadeHighTest&, ArcadeMachine&)> check;
};

TEST_F(ArcadeHighTest, TheRangesDeparturesThroughRealBlocks) {
  using T = ArcadeHighTest;
  // The skip's search from 0x4101 for the 0x2F at 0x4101 + k - 1 (k bytes
  // compared), B = the character count + 1 before it, C = 0.
  auto search = [](uint32_t k) {
    // With k = 1 the second 0x2F is the first byte compared, at 0x4101; with k = 256 it is at
    // 0x4200 and the 8-bit count has gone once round. The filler 0x41 up to 0x42FF keeps the
    // search from meeting another 0x2F, and F starts as C alone so that the check can see the
    // carry survive.
    return [k](T&, ArcadeMachine& m) {
      for (uint32_t a = 0x4100; a < 0x4300; ++a) m.At(a) = 0x41;
      m.At(0x4100) = 0x2F, m.At(uint16_t(0x4100 + k)) = 0x2F;
      m.cpu.SetHL(0x4100), m.cpu.a = 0x2F, m.cpu.b = 0, m.cpu.c = 0, m.cpu.f = C;
    };
  };
  auto searched = [](uint32_t k) {
    return [k](T&, ArcadeMachine& m) {
      // For k = 1 HL ends at 0x4102 and for k = 256 at 0x4201. Both cases expect the same 38
      // T-states although one compares a single byte and the other 256, which is the departure
      // these two cases pin down.
      EXPECT_EQ(m.cpu.HL(), 0x4101 + k) << "one past the 0x2F found";
      EXPECT_EQ(m.cpu.b, 0) << "back to the character count";
      EXPECT_EQ(m.cpu.f & (Zf | N | C), Zf | N | C) << "found, N set, C kept";
    };
  };
  const std::vector<DepartureCase> cases = {
      {"taken JP M counts 15", 0x238D,
       [](T& t, ArcadeMachine& m) { game::ArcadeWriteWord(t.machine_, 0x4C82, 0x4CC0), m.At(0x4CC0) = 0xFF; }, 0x238D, 42,
       nullptr},
      {"not-taken JP M counts 10 and the wrap 7 more", 0x238D,
       [](T& t, ArcadeMachine& m) { game::ArcadeWriteWord(t.machine_, 0x4C82, 0x4CFE), m.At(0x4CFE) = 0x05; }, 0x23A0, 86,
       [](T&, ArcadeMachine& m) {
         // The read pointer goes from 0x4CFE to 0x4D00, whose low byte 0 sends it back to 0x4CC0.
         // B takes the entry's second byte, and that is 0x00 here because this setup, unlike the
         // queue helper above, leaves the rest of the queue as Fresh cleared it.
         EXPECT_EQ(m.cpu.HL(), 0x4CC0);
         EXPECT_EQ(m.cpu.b, 0x00);
       }},
      {"OUT counts 12, stores the vector byte and raises the line", 0x2334,
       [](T&, ArcadeMachine& m) { m.cpu.SetHL(0x47FF), m.cpu.b = 1, m.cpu.a = 0x0F, m.cpu.f = Kept; }, 0x234A, 95,
       [](T&, ArcadeMachine& m) {
         // The block is entered at the last colour cell with B = 1, so its store at 0x47FF also
         // ends the last page and the same dispatch runs on into the interrupt set-up. That is why
         // one dispatch of 95 T-states changes a colour cell, the vector byte, the processor
         // status and the latches together.
         EXPECT_EQ(m.vectorByte, 0xFA);
         EXPECT_EQ(m.cpu.dataBus & 0xFF, 0xFAu);
         EXPECT_EQ(m.cpu.irqRequests & game::kArcadeIrqLine, game::kArcadeIrqLine) << "pending";
         EXPECT_EQ((m.cpu.status & game::kArcadeModeMask) >> game::kArcadeModeShift, 2u);
         EXPECT_EQ(m.cpu.status & (game::kArcadeIff1 | game::kArcadeIff2), game::kArcadeIff1 | game::kArcadeIff2);
         EXPECT_EQ(m.cpu.a, 1);
         EXPECT_EQ(m.cpu.f, Kept) << "INC A to 1: no flag but the kept bits";
         EXPECT_EQ(m.latches[0], 1);
         EXPECT_EQ(m.latches[7], 0);
         EXPECT_EQ(m.At(0x47FF), 0x0F);
       }},
      {"CPIR counts 16 over 1 byte", 0x2CBB, search(1), 0x2C93, 38, searched(1)},
      {"CPIR counts 16 over 256 bytes", 0x2CBB, search(256), 0x2C93, 38, searched(256)},
      {"DAA keeps the addition's H", 0x2C56, [](T&, ArcadeMachine& m) { m.cpu.a = 0x0A, m.cpu.b = 1, m.cpu.f = 0; }, 0x2C5B,
       19,
       [](T&, ArcadeMachine& m) {
         // 0x0A + 0x16 gives 0x20 with a carry out of bit 3, so the decimal adjustment adds 6 and
         // leaves 0x26. Starting from F = 0 makes sure that the H seen afterwards was set by this
         // block.
         EXPECT_EQ(m.cpu.a, 0x26);
         EXPECT_EQ(m.cpu.f & H, H) << "0x0A + 0x16 carried into bit 4; a Z80's DAA would clear H";
       }},
      {"BIT keeps S and P/V (bit set)", 0x2C62,
       [](T&, ArcadeMachine& m) { m.cpu.SetHL(0x4100), m.At(0x4100) = 0x10, m.At(0x4101) = 0x83, m.cpu.f = 0; }, 0x2C7C,
       123,
       [](T&, ArcadeMachine& m) {
         // F starts at 0 and W is 0x8310, so bit 7 of the high byte is set. H is the one flag
         // expected of the five tested, and the set bit chooses the step 0xFFFF, or -1, in DE.
         EXPECT_EQ(m.cpu.f & (S | Zf | H | PV | N), H) << "S stays clear with bit 7 set";
         EXPECT_EQ(m.cpu.DE(), 0xFFFF);
         EXPECT_EQ(m.cpu.ix, 0xC310) << "W + 0x4000 in 16 bits";
       }},
      {"BIT keeps S and P/V (bit clear)", 0x2C62,
       [](T&, ArcadeMachine& m) { m.cpu.SetHL(0x4100), m.At(0x4100) = 0x10, m.At(0x4101) = 0x03, m.cpu.f = S | PV; },
       0x2C7C, 128,
       [](T&, ArcadeMachine& m) {
         // Here F starts with S and P/V set although the tested bit is clear. Together with the
         // case before, which starts with both clear and the bit set, this shows that neither flag
         // follows the tested bit.
         EXPECT_EQ(m.cpu.f & (S | Zf | H | PV | N), S | Zf | H | PV) << "S and P/V as they were";
         EXPECT_EQ(m.cpu.DE(), 0xFFE0);
       }},
      {"F = 0xFF: XOR A keeps bits 3 and 5", 0x230B, [](T&, ArcadeMachine& m) { m.cpu.f = 0xFF; }, 0x2311, 21,
       [](T&, ArcadeMachine& m) { EXPECT_EQ(m.cpu.f, Zf | PV | Kept); }},
      {"F = 0x00: XOR A sets none of bits 3 and 5", 0x230B, [](T&, ArcadeMachine& m) { m.cpu.f = 0; }, 0x2311, 21,
       [](T&, ArcadeMachine& m) { EXPECT_EQ(m.cpu.f, Zf | PV); }},
  };
  // Every case is a single dispatch from a fresh machine, so no case depends on the one before.
  // kRet is on the stack even for blocks that do not return, and check runs last because it reads
  // what the dispatch left in the registers.
  for (const DepartureCase& d : cases) {
    SCOPED_TRACE(d.name);
    Fresh();
    Stack({kRet});
    d.setup(*this, m());
    const auto [next, tstates] = Dispatch(d.entry);
    EXPECT_EQ(next, d.next);
    EXPECT_EQ(tstates, d.tstates);
    if (d.check) d.check(*this, m());
  }
}

// --- Start-up -------------------------------------------------------------------------

// From the reset on the folder's image: the cold start fills the screen a
// cell per dispatch, takes the first interrupt as soon as its EI block has
// run, and the interrupt's routine (the check chain at 0x3000, the switch
// off) leads to the run-time set-up, which clears RAM and the screen and
// enters the main loop.
TEST_F(ArcadeHighTest, FromTheResetTheStartUpFillsTakesTheInterruptAndClears) {
  // The program bytes have to be written before the restart and the first step, since this test
  // runs the real program from its reset. An ASSERT stops the test here if they cannot be had;
  // without them the counts below would mean nothing.
  std::string problem;
  ASSERT_TRUE(gamefolder::WriteArcadeProgramData(problem)) << problem;
  // The plain restart is used in place of Fresh because RAM must hold a visible pattern. 0x5A
  // shows afterwards which cells the cold start wrote: the screen pages lose it, while
  // 0x4800-0x4FFF must still hold it when the HALT is reached.
  game::RestartArcadeMachine(machine_);
  for (uint32_t a = 0x4000; a < 0x5000; ++a) m().At(a) = 0x5A;
  // The reset leaves SP at 0, where a push is lost: a stack in RAM shows the
  // interrupt's return address.
  m().cpu.sp = 0x4FF0;

  // Both maps are keyed by the PC a step started from. T-states are added up as differences of the
  // running counter, so a step that first takes an interrupt would be charged to the address where
  // it was about to run.
  std::map<uint16_t, uint32_t> dispatches, tstates;
  // The lambda returns void because ASSERT_NE needs that, and a failed one leaves only the lambda,
  // not the test. The loops around it therefore carry their own upper bound on steps and an
  // ASSERT_EQ on the PC they were waiting for.
  auto step = [&] {
    const uint16_t pc = m().cpu.pc;
    const uint32_t before = m().cpu.tstates;
    ASSERT_NE(game::ArcadeCpuStep(machine_), 0u) << std::hex << pc;
    ++dispatches[pc];
    tstates[pc] += m().cpu.tstates - before;
  };
  // The bound of 10,000 is well above what the cold start takes, about 2,100 dispatches for two
  // fills of 1,024 cells and the few blocks around them, so a start-up that loops for ever fails
  // at the next line instead of hanging.
  for (int n = 0; n < 10000 && m().cpu.pc != 0x234A; ++n) step();
  ASSERT_EQ(m().cpu.pc, 0x234A);
  EXPECT_EQ(dispatches[0x2322], 1024u) << "one dispatch per video cell";
  EXPECT_EQ(dispatches[0x2334], 1024u) << "one dispatch per colour cell";
  // Each of the four pages has 255 cells that stay in the loop at 23 T-states. Three pages end
  // with the way back to the page set-up at 35 and the last falls through at 37: 23,460 + 105 + 37
  // = 23,602. The colour fill below differs only in its last exit, 95 with the interrupt set-up.
  EXPECT_EQ(tstates[0x2322], 4 * 255 * 23 + 3 * 35 + 37u) << "255 x 23 + 35 a page, 37 for the last";
  EXPECT_EQ(tstates[0x2334], 4 * 255 * 23 + 3 * 35 + 95u);
  EXPECT_EQ(dispatches[0x2311], 8u);
  EXPECT_EQ(CellsNot(0x4000, 0x4400, 0x40), 0);
  EXPECT_EQ(CellsNot(0x4400, 0x4800, 0x0F), 0);
  EXPECT_EQ(CellsNot(0x4800, 0x5000, 0x5A), 0) << "RAM untouched";
  EXPECT_EQ(m().latches[0], 1);
  for (int k = 1; k < 8; ++k) EXPECT_EQ(m().latches[k], 0) << k;
  EXPECT_EQ(m().vectorByte, 0xFA);
  EXPECT_EQ(m().cpu.irqRequests & game::kArcadeIrqLine, game::kArcadeIrqLine);
  EXPECT_EQ(m().cpu.b, 0);
  EXPECT_EQ(m().cpu.HL(), 0x4800);

  // The next step takes the interrupt before the HALT runs, through the
  // word at 0x3FFA, and runs the routine's block.
  step();
  EXPECT_EQ(m().cpu.sp, 0x4FEE);
  EXPECT_EQ(Word(0x4FEE), 0x234A) << "the return address: the HALT runs when the routine returns";
  EXPECT_EQ(m().cpu.status & (game::kArcadeIff1 | game::kArcadeIff2 | game::kArcadeHalted), 0u);
  EXPECT_EQ(m().cpu.pc, 0x3003) << "the routine at 0x3000 ran, the HALT did not";
  // The chain's switch display sets the vector byte for later interrupts,
  // and with the switch off it leads on to the run-time set-up.
  for (int n = 0; n < 300000 && m().cpu.pc != 0x234B; ++n) step();
  ASSERT_EQ(m().cpu.pc, 0x234B);
  EXPECT_EQ(m().vectorByte, 0xFC) << "later interrupts take the word at 0x3FFC";
  EXPECT_EQ(dispatches[0x3009], 8u * 16 * 128) << "the ROM sum's page passes";
  EXPECT_EQ(dispatches[0x3188], 1u) << "one pass of the switch display";
  EXPECT_EQ(dispatches[0x32F3], 8u * 10240) << "eight delays";
  // A request is raised by hand just before the set-up starts. Without it the last check of this
  // test, that no request is pending in the main loop, could pass even if the set-up withdrew
  // nothing.
  m().cpu.irqRequests |= game::kArcadeIrqLine;  // the set-up withdraws a request

  for (int n = 0; n < 20000 && m().cpu.pc != game::kArcadeMainLoop; ++n) step();
  ASSERT_EQ(m().cpu.pc, game::kArcadeMainLoop);
  EXPECT_EQ(m().cpu.sp, 0x4FC0);
  // The set-up puts SP at 0x4FC0, so each of its restarts pushes to 0x4FBE and pops again. The
  // clear stops at 0x4FBD, just below that word, and so the last return address is still there to
  // be read.
  EXPECT_EQ(Word(0x4FBE), 0x2387) << "the last restart's return address, above the cleared RAM";
  EXPECT_EQ(CellsNot(0x4000, 0x4400, 0x40), 0) << "the selector's first fill";
  EXPECT_EQ(CellsNot(0x4400, 0x4800, 0x00), 0);
  ExpectClearedRam();
  EXPECT_EQ(CellsNot(0x4800, 0x4C00, 0x5A), 0) << "below 0x4C00 not cleared";
  // These 48 bytes lie above the SP of the set-up and at or above the end of its clear, so they
  // still hold what the memory check's pattern fill left: 0x00 at even and 0x3F at odd addresses.
  for (uint32_t a = 0x4FC0; a < 0x4FF0; ++a) {
    EXPECT_EQ(m().At(a), a % 2 ? 0x3F : 0x00) << "the top of the stack: the pattern fill's last pairs " << std::hex << a;
  }
  EXPECT_EQ(CellsNot(0x5040, 0x5070, 0x00), 0) << "sound and sprite registers";
  EXPECT_EQ(m().latches[0], 1);
  for (int k = 1; k < 8; ++k) EXPECT_EQ(m().latches[k], 0) << k;
  EXPECT_EQ(m().cpu.status & (game::kArcadeIff1 | game::kArcadeIff2), game::kArcadeIff1 | game::kArcadeIff2);
  EXPECT_EQ(m().cpu.a, 1);
  EXPECT_EQ(m().cpu.b, 0);
  EXPECT_EQ(m().cpu.HL(), 0x4D00);
  // The first term is the RAM clear: 958 bytes from 0x4C00 end at 0x4FBD. A term of 64 frees the
  // queue at 0x4CC0-0x4CFF, and the two of 1,024 are the video and colour fills. All of them run
  // through the one restart, which is why they are counted at 0x0008.
  EXPECT_EQ(dispatches[0x0008], 958u + 64 + 1024 + 1024 + 8 + 64) << "the restart's fill, one dispatch per byte";
  EXPECT_EQ(m().cpu.irqRequests & game::kArcadeIrqLine, 0u) << "no request until the next vertical blank";
}

// 0x234B from any stack, with a request pending: SP = 0x4FC0 afterwards and
// the request withdrawn by the first block.
TEST_F(ArcadeHighTest, TheRunTimeSetUpFromAnyStack) {
  std::string problem;
  ASSERT_TRUE(gamefolder::WriteArcadeProgramData(problem)) << problem;
  // The three stacks are one inside video RAM, one at the top of RAM and one at 0, where a push
  // would be lost. The set-up must not depend on any of them, since it loads SP before its first
  // push.
  for (const uint16_t sp : {uint16_t(0x4100), uint16_t(0x4FFE), uint16_t(0x0000)}) {
    SCOPED_TRACE(sp);
    Fresh();
    for (uint32_t a = 0x4000; a < 0x5000; ++a) m().At(a) = 0xA5;
    m().cpu.sp = sp;
    // The write of 1 to 0x5000 and the raised line together give the pending request that the
    // set-up has to withdraw. The test then uses ArcadeBlockDispatch and not the CPU step, so that
    // the blocks run one by one from the chosen PC.
    game::ArcadeWriteByte(machine_, 0x5000, 1);
    game::ArcadeSetIrqLine(machine_, 1, 0xFA);
    m().cpu.pc = game::kArcadeRunTimeSetUp;
    ASSERT_EQ(game::ArcadeBlockDispatch(machine_), 1u);
    // After a single block SP is already 0x4FC0 - 2: the block has replaced the old stack and
    // pushed the return address of its first restart. Whatever SP was before, it has no effect on
    // this value.
    EXPECT_EQ(m().cpu.sp, 0x4FBE);
    // The loop runs block by block to the main loop's address. Each dispatch must run exactly one
    // block; the ASSERT names the PC where that fails, and the bound keeps a wrong path from
    // running without end.
    for (int n = 0; n < 20000 && m().cpu.pc != game::kArcadeMainLoop; ++n) {
      ASSERT_EQ(game::ArcadeBlockDispatch(machine_), 1u) << std::hex << m().cpu.pc;
    }
    ASSERT_EQ(m().cpu.pc, game::kArcadeMainLoop);
    EXPECT_EQ(m().cpu.sp, 0x4FC0);
    EXPECT_EQ(m().cpu.irqRequests & game::kArcadeIrqLine, 0u) << "withdrawn by the latches' clear";
    ExpectClearedRam();
  }
}

// --- Main loop ---------------------------------------------------------------------------

TEST_F(ArcadeHighTest, TheMainLoopWaitsTakesAndDispatchesEntries) {
  // The eight targets 0x3100-0x3107 are just addresses to stop at. RunArcadeRoutine is given the
  // expected one as its end, so no block has to exist there, and the low digit of the PC reached
  // tells which word of the table was used.
  for (uint16_t k = 0; k < 8; ++k) ProgramWord(uint16_t(game::kArcadeCommandTable + 2 * k), uint16_t(0x3100 + k));
  // A free entry is one whose first byte has bit 7 set, so an empty queue is all 0xFF. The write
  // pointer always starts at 0x4CC0 here, while the read pointer is the argument, which lets one
  // case begin at the last entry, 0x4CFE.
  auto empty_queue = [&](uint16_t read) {
    Fresh();
    for (uint32_t a = 0x4CC0; a < 0x4D00; ++a) m().At(a) = 0xFF;
    game::ArcadeWriteWord(machine_, 0x4C80, 0x4CC0);
    game::ArcadeWriteWord(machine_, 0x4C82, read);
  };
  {
    SCOPED_TRACE("one idle dispatch changes only A, HL and F");
    empty_queue(0x4CC0);
    // Each register pair gets a different value so that an unwanted change shows. F starts at 0,
    // which also fixes bits 3 and 5, the two bits that the blocks carry over from the old F.
    m().cpu.SetBC(0x1234), m().cpu.SetDE(0x5678), m().cpu.SetHL(0x9ABC), m().cpu.ix = 0x1111, m().cpu.iy = 0x2222;
    m().cpu.f = 0;
    const game::ArcadeCpuState before = m().cpu;
    const auto [next, tstates] = Dispatch(game::kArcadeMainLoop);
    EXPECT_EQ(next, game::kArcadeMainLoop);
    EXPECT_EQ(tstates, 42u);
    game::ArcadeCpuState after = m().cpu;
    EXPECT_EQ(after.a, 0xFF);
    EXPECT_EQ(after.HL(), 0x4CC0);
    // The flags are those of an AND of 0xFF with itself: negative, H set, and even parity because
    // eight bits are set. S is what makes the loop go round again.
    EXPECT_EQ(after.f, S | H | PV);
    // The fields the block may change are put back to their old values, with pc and tstates, which
    // Dispatch itself sets. The memcmp over the whole state then proves that nothing else moved,
    // including fields this test does not name.
    after.a = before.a, after.f = before.f, after.SetHL(before.HL()), after.tstates = before.tstates;
    after.pc = before.pc;
    EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0);
    EXPECT_EQ(CellsNot(0x4CC0, 0x4D00, 0xFF), 0);
  }
  {
    SCOPED_TRACE("entry 0x03, 0x21: the fourth word with B = 0x21 and the loop pushed");
    empty_queue(0x4CC0);
    m().At(0x4CC0) = 0x03, m().At(0x4CC1) = 0x21;
    // The entry number 3 picks the fourth word, at the table's start + 6, which holds 0x3103. The
    // blocks passed are the loop, the block that pushes the loop's address, and the three blocks
    // of the restart 0x20 that look the word up and jump.
    const RoutineRun run = RunArcadeRoutine(machine_, game::kArcadeMainLoop, {}, 0x3103);
    EXPECT_EQ(run.pcs, (std::vector<uint16_t>{0x238D, 0x23A0, 0x0020, 0x0010, 0x0023}));
    EXPECT_EQ(run.pc, 0x3103);
    EXPECT_EQ(m().cpu.b, 0x21);
    // The main loop's address lies on top of the stack, so a command ends with a plain RET and
    // lands in the loop again. The sentinel right under it shows that taking the entry left no
    // other word behind.
    EXPECT_EQ(Word(m().cpu.sp), game::kArcadeMainLoop);
    EXPECT_EQ(Word(uint16_t(m().cpu.sp + 2)), kSentinel) << "only the loop's address was left";
    EXPECT_EQ(m().At(0x4CC0), 0xFF);
    EXPECT_EQ(m().At(0x4CC1), 0xFF);
    EXPECT_EQ(Word(0x4C82), 0x4CC2);
  }
  {
    SCOPED_TRACE("the entry at 0x4CFE wraps the pointer to 0x4CC0");
    empty_queue(0x4CFE);
    m().At(0x4CFE) = 0x01, m().At(0x4CFF) = 0x09;
    const RoutineRun run = RunArcadeRoutine(machine_, game::kArcadeMainLoop, {}, 0x3101);
    EXPECT_EQ(run.pc, 0x3101);
    EXPECT_EQ(m().cpu.b, 0x09);
    // 0x4CFE + 2 is 0x4D00, one past the queue. The pointer has to come back to 0x4CC0; otherwise
    // the next read would take the variables from 0x4D00 on for commands.
    EXPECT_EQ(Word(0x4C82), 0x4CC0);
    EXPECT_EQ(m().At(0x4CFE), 0xFF);
    EXPECT_EQ(m().At(0x4CFF), 0xFF);
  }
  {
    SCOPED_TRACE("an entry of 0x80 is never dispatched");
    empty_queue(0x4CC0);
    m().At(0x4CC0) = 0x80, m().At(0x4CC1) = 0x02;
    // There is no address to stop at, so -1 is passed and the run ends at its limit of 200 blocks.
    // 0x80 has bit 7 set and therefore reads as free: the loop takes its 42 T-states each time and
    // leaves both bytes and the pointer alone.
    const RoutineRun run = RunArcadeRoutine(machine_, game::kArcadeMainLoop, {}, -1, 200);
    EXPECT_EQ(run.pcs.size(), 200u);
    EXPECT_TRUE(std::all_of(run.pcs.begin(), run.pcs.end(), [](uint16_t pc) { return pc == 0x238D; }));
    EXPECT_EQ(run.tstates, 200 * 42u);
    EXPECT_EQ(m().At(0x4CC0), 0x80);
    EXPECT_EQ(m().At(0x4CC1), 0x02);
    EXPECT_EQ(Word(0x4C82), 0x4CC0);
  }
}

// --- Screen clearing ---------------------------------------------------------------------------

TEST_F(ArcadeHighTest, TheScreenClearsFillTheirRangesOnly) {
  // The selector looks its routine up in this table with B, so the two words are needed just for
  // the last case. They are set before the first block because Fresh clears RAM and leaves the
  // program image as it is.
  ProgramWord(game::kArcadeScreenClearTable, game::kArcadeFillVideoRam);
  ProgramWord(game::kArcadeScreenClearTable + 2, game::kArcadeFillPlayfield);
  // Video and colour RAM are filled together, so each case can also see a fill that runs past its
  // end: 0x4400 is the first colour cell and directly follows the last video cell.
  auto fill = [&](uint8_t v) {
    for (uint32_t a = 0x4000; a < 0x4800; ++a) m().At(a) = v;
  };
  {
    SCOPED_TRACE("0x23F3: all of video RAM, four groups");
    fill(0x11);
    m().cpu.f = 0;
    const RoutineRun run = RunArcadeRoutine(machine_, game::kArcadeFillVideoRam);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(CellsNot(0x4000, 0x4400, 0x40), 0);
    EXPECT_EQ(CellsNot(0x4400, 0x4800, 0x11), 0);
    EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x0008), 1024);
    EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x23FB), 4);
    // Its own blocks 27 + 4 x 11 + 3 x 16 + 21; the fills 255 x 26 + 21 each
    // and the restart's return 10.
    EXPECT_EQ(run.tstates, 27 + 4 * 11 + 3 * 16 + 21 + 4 * (255 * 26 + 21 + 10u));
    EXPECT_EQ(m().cpu.a, 0x40);
    EXPECT_EQ(m().cpu.HL(), 0x4400);
    EXPECT_EQ(m().cpu.BC(), 0);
    EXPECT_EQ(m().cpu.f, Zf | N);
  }
  {
    SCOPED_TRACE("0x2400: the 64 cells at each end kept");
    Fresh();
    fill(0x11);
    const RoutineRun run = RunArcadeRoutine(machine_, game::kArcadeFillPlayfield);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(CellsNot(0x4000, 0x4040, 0x11), 0);
    EXPECT_EQ(CellsNot(0x4040, 0x43C0, 0x40), 0);
    EXPECT_EQ(CellsNot(0x43C0, 0x4800, 0x11), 0);
    EXPECT_EQ(m().cpu.HL(), 0x43C0);
    EXPECT_EQ(m().cpu.a, 0x40);
    EXPECT_EQ(m().cpu.BC(), 0);
  }
  {
    SCOPED_TRACE("0x240D with F = 0xFF: colour RAM 0, F = 0x6A");
    Fresh();
    fill(0x33);
    m().cpu.f = 0xFF;
    const RoutineRun run = RunArcadeRoutine(machine_, game::kArcadeClearColourRam);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(CellsNot(0x4000, 0x4400, 0x33), 0);
    EXPECT_EQ(CellsNot(0x4400, 0x4800, 0x00), 0);
    // 0x6A is Z and N, 0x42, from the last decrement of the group counter, plus the bits 0x28 that
    // were set in the F of 0xFF and are carried along.
    EXPECT_EQ(m().cpu.f, 0x6A);
    EXPECT_EQ(m().cpu.a, 0);
    EXPECT_EQ(m().cpu.HL(), 0x4800);
  }
  {
    SCOPED_TRACE("0x23ED with B = 1 runs the second word's fill");
    Fresh();
    fill(0x11);
    m().cpu.b = 1;
    const RoutineRun run = RunArcadeRoutine(machine_, game::kArcadeScreenClearSelector);
    ASSERT_TRUE(run.returned);
    // Index 0 is the selector and 1 to 3 are the blocks of the restart 0x20, as in the main loop's
    // run above. Index 4 is therefore the first block of the routine chosen from the table.
    EXPECT_EQ(run.pcs[4], game::kArcadeFillPlayfield);
    EXPECT_EQ(CellsNot(0x4000, 0x4040, 0x11), 0);
    EXPECT_EQ(CellsNot(0x4040, 0x43C0, 0x40), 0);
  }
}

// --- BCD conversion -------------------------------------------------------------------------

TEST_F(ArcadeHighTest, ByteToBcdGivesTheValueModulo100) {
  // The carry expected here is not simply "100 or more". It comes from the last addition, that of
  // the low nibble: 111 is 96 + 15, and 0x96 + 0x15 carries, while 112 has already wrapped to 0x12
  // in the additions of 0x16 and then adds 0, which leaves the carry clear.
  struct Case {
    uint8_t x, bcd;
    bool carry;
    uint32_t tstates;
  };
  // T-states: 49 + 18 with a high nibble h of 0, else 68 + 24 (h - 1) + 19 + 18.
  for (const Case c : {Case{0, 0x00, false, 67}, Case{9, 0x09, false, 67}, Case{10, 0x10, false, 67},
                       Case{15, 0x15, false, 67}, Case{16, 0x16, false, 105}, Case{99, 0x99, false, 225},
                       Case{100, 0x00, true, 225}, Case{111, 0x11, true, 225}, Case{112, 0x12, false, 249},
                       Case{200, 0x00, true, 369}, Case{207, 0x07, true, 369}, Case{208, 0x08, false, 393},
                       Case{255, 0x55, false, 441}}) {
    SCOPED_TRACE(int(c.x));
    Fresh();
    m().cpu.a = c.x;
    m().cpu.f = 0;
    const RoutineRun run = RunArcadeRoutine(machine_, game::kArcadeByteToBcd);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(m().cpu.a, c.bcd);
    EXPECT_EQ((m().cpu.f & C) != 0, c.carry);
    // For 99, or 0x63, the high nibble is 6: 68 + 24 x 5 + 19 + 18 = 225. For 200, or 0xC8, it is
    // 12: 68 + 24 x 11 + 37 = 369. The time thus grows by 24 for every 16 in the value.
    EXPECT_EQ(run.tstates, c.tstates);
    const uint8_t low = c.x & 15;
    // C keeps the low nibble after its decimal adjustment: 9 stays 0x09 and 15 becomes 0x15, that
    // is 15 + 6 = 21.
    EXPECT_EQ(m().cpu.c, low < 10 ? low : low + 6) << "the low nibble in BCD";
    // B is the number of times 0x16 was added and has run down to 0, except below 16, where the
    // loop is skipped and B still holds the input, whose high nibble is 0.
    EXPECT_EQ(m().cpu.b, c.x < 16 ? c.x : 0);
  }
}

// --- Text routine ------------------------------------------------------------------------------

TEST_F(ArcadeHighTest, TheTextRoutineDrawsBlanksAndColoursStrings) {
  // String 1: W = 0x83A0 (step -1), "ABC", a colour per character; its
  // blank form a fill of 0x85. String 2: W = 0x0248 (step -32), "AB", one
  // fill colour; its blank form colours 7 and 8. String 3: no characters.
  StringRecord(1, 0x3800, {0xA0, 0x83, 0x41, 0x42, 0x43, 0x2F, 0x01, 0x02, 0x03, 0x2F, 0x85});
  // A record is the word W, low byte first, then the characters up to 0x2F, then the colours, then
  // another 0x2F and the colours of the blank form. A colour byte with bit 7 set fills the whole
  // string; otherwise there is one byte per character.
  StringRecord(2, 0x3820, {0x48, 0x02, 0x41, 0x42, 0x2F, 0x81, 0x2F, 0x07, 0x08});
  StringRecord(3, 0x3840, {0x00, 0x83, 0x2F, 0x09, 0x2F, 0x86});
  // The same empty string as number 3, but its first colour byte 0x8A has bit 7 set, so it takes
  // the fill path and not the one that reads a colour for each cell.
  StringRecord(4, 0x3860, {0x00, 0x83, 0x2F, 0x8A, 0x2F, 0x86});
  auto text = [&](uint8_t b) {
    // Bit 7 of B asks for the blank form and the low bits number the string, so 0x81 is string 1
    // blanked. The screen is not cleared in here, which lets a case draw a string and then blank
    // it over the result.
    m().cpu.b = b;
    const RoutineRun run = RunArcadeRoutine(machine_, game::kArcadeTextRoutine);
    EXPECT_TRUE(run.returned);
    EXPECT_EQ(m().cpu.sp, kStackTop) << "the colour address popped";
    return run;
  };
  auto screen = [&](uint8_t v) {
    for (uint32_t a = 0x4000; a < 0x4800; ++a) m().At(a) = v;
  };
  {
    SCOPED_TRACE("W = 0x83A0 steps -1");
    screen(0xEE);
    text(1);
    EXPECT_EQ(m().At(0x43A0), 0x41);
    EXPECT_EQ(m().At(0x439F), 0x42);
    EXPECT_EQ(m().At(0x439E), 0x43);
    EXPECT_EQ(m().At(0x47A0), 0x01);
    EXPECT_EQ(m().At(0x479F), 0x02);
    EXPECT_EQ(m().At(0x479E), 0x03);
    // Three characters and three colours make six cells. Counting over video and colour RAM
    // together is what catches a write to a wrong page as well as one cell too many.
    EXPECT_EQ(CellsNot(0x4000, 0x4800, 0xEE), 6) << "nothing else written";
    EXPECT_EQ(m().cpu.BC(), 0);
    EXPECT_EQ(m().cpu.DE(), 0xFFFF);
    // W = 0x83A0 + 0x4400 is 0xC7A0, and three steps of -1 give 0xC79D. Bit 15 stays in IX
    // although the cells written are those at 0x47A0 and below.
    EXPECT_EQ(m().cpu.ix, 0xC79D) << "one step past the last colour cell (0x4400 + W, 16 bits)";
    // From 0x3800 the record holds two bytes of W, three characters, the 0x2F at 0x3805 and the
    // three colours at 0x3806-0x3808, so HL has stepped to 0x3809.
    EXPECT_EQ(m().cpu.HL(), 0x3809) << "past the last colour byte";
    EXPECT_EQ(m().cpu.a, 0x03);
  }
  {
    SCOPED_TRACE("B = 0x81 blanks string 1 and colours it with its blank form");
    text(0x81);
    EXPECT_EQ(m().At(0x43A0), 0x40);
    EXPECT_EQ(m().At(0x439F), 0x40);
    EXPECT_EQ(m().At(0x439E), 0x40);
    EXPECT_EQ(m().At(0x47A0), 0x85);
    EXPECT_EQ(m().At(0x479F), 0x85);
    EXPECT_EQ(m().At(0x479E), 0x85);
    EXPECT_EQ(CellsNot(0x4000, 0x4800, 0xEE), 6);
    // A fill colour is read again for each cell and HL does not move, so it stays on the 0x85 at
    // 0x380A. This differs from the per-character form above, which ends one past its last byte.
    EXPECT_EQ(m().cpu.HL(), 0x380A) << "at the fill byte";
    EXPECT_EQ(m().cpu.b, 0);
  }
  {
    SCOPED_TRACE("W = 0x0248 (bit 15 clear) steps -32, one fill colour");
    screen(0xEE);
    text(2);
    EXPECT_EQ(m().At(0x4248), 0x41);
    EXPECT_EQ(m().At(0x4228), 0x42);
    EXPECT_EQ(m().At(0x4648), 0x81);
    EXPECT_EQ(m().At(0x4628), 0x81);
    EXPECT_EQ(CellsNot(0x4000, 0x4800, 0xEE), 4);
    EXPECT_EQ(m().cpu.DE(), 0xFFE0);
    // W = 0x0248 + 0x4400 is 0x4648, and two steps of -32 lead to 0x4608.
    EXPECT_EQ(m().cpu.ix, 0x4608);
    EXPECT_EQ(m().cpu.HL(), 0x3825);
    SCOPED_TRACE("and B = 0x82 blanks it with a colour per character");
    text(0x82);
    EXPECT_EQ(m().At(0x4248), 0x40);
    EXPECT_EQ(m().At(0x4228), 0x40);
    EXPECT_EQ(m().At(0x4648), 0x07);
    EXPECT_EQ(m().At(0x4628), 0x08);
    EXPECT_EQ(CellsNot(0x4000, 0x4800, 0xEE), 4);
  }
  {
    SCOPED_TRACE("an empty string: no video cell, 256 colour bytes");
    screen(0xEE);
    text(3);
    // With no characters the count in B is 0, and the colour loop decrements before it tests, so
    // it runs 256 times. The video cells are untouched because the terminator is seen before the
    // first character is drawn.
    EXPECT_EQ(CellsNot(0x4000, 0x4400, 0xEE), 0);
    // 0x4700 down to 0x4601 take the 256 bytes after the 0x2F.
    for (uint32_t k = 0; k < 256; ++k) {
      // Each colour comes from the record and whatever follows it in the program image, beginning
      // with the 0x09 at 0x3843. The expected bytes are therefore read back from the machine
      // instead of being listed.
      EXPECT_EQ(m().At(0x4700 - k), game::ArcadeReadByte(machine_, 0x3843 + k)) << k;
    }
    EXPECT_EQ(m().At(0x4700), 0x09);
    EXPECT_EQ(m().At(0x4600), 0xEE);
    EXPECT_EQ(CellsNot(0x4701, 0x4800, 0xEE), 0);
    EXPECT_EQ(m().cpu.b, 0);
  }
  {
    SCOPED_TRACE("an empty string with a fill byte fills 256 cells");
    screen(0xEE);
    text(4);
    EXPECT_EQ(CellsNot(0x4601, 0x4701, 0x8A), 0);
    EXPECT_EQ(m().At(0x4600), 0xEE);
    // The 256 changed cells are 0x4601-0x4700: the start 0x4400 + 0x8300 taken in 16 bits, seen at
    // 0x4700, and 255 steps of -1 below it.
    EXPECT_EQ(CellsNot(0x4000, 0x4800, 0xEE), 256);
    SCOPED_TRACE("and blanked: nothing blanked, B back to 0 after the search, 256 cells of 0x86");
    text(0x84);
    EXPECT_EQ(CellsNot(0x4601, 0x4701, 0x86), 0);
    EXPECT_EQ(CellsNot(0x4000, 0x4400, 0xEE), 0);
  }
  {
    SCOPED_TRACE("reached by a jump, it returns to the jumper's caller");
    screen(0xEE);
    // A lone jump at 0x2BAA leads into the text routine without pushing anything. The routine's
    // RET therefore takes the sentinel that belongs to the jumper's caller, and the run has to end
    // as returned.
    Jump(0x2BAA, game::kArcadeTextRoutine);
    m().cpu.b = 2;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x2BAA);
    EXPECT_TRUE(run.returned);
    EXPECT_EQ(run.pcs.front(), 0x2BAA);
    EXPECT_EQ(run.pcs[1], game::kArcadeTextRoutine);
    EXPECT_EQ(m().At(0x4248), 0x41);
  }
}

// --- Squared distance, products, pseudo-random byte and tile clearing ---------------------

TEST_F(ArcadeHighTest, EveryBlockExitAndItsTStatesFrom29EA) {
  using T = ArcadeHighTest;
  auto none = [](T&, ArcadeMachine&) {};
  // The pairs P at 0x4100 (IX) and Q at 0x4110 (IY).
  auto pairs = [](uint8_t p0, uint8_t p1, uint8_t q0, uint8_t q1) {
    // The first byte of a pair is the one subtracted in 0x29EA and the second the one in 0x29FC.
    // The cases without a borrow subtract the smaller value; those with one need the difference
    // negated, which costs 22 T-states more in both blocks.
    return [=](T&, ArcadeMachine& m) {
      m.cpu.ix = 0x4100, m.cpu.iy = 0x4110;
      m.At(0x4100) = p0, m.At(0x4101) = p1, m.At(0x4110) = q0, m.At(0x4111) = q1;
    };
  };
  auto hl = [](uint16_t v) { return [v](T&, ArcadeMachine& m) { m.cpu.SetHL(v); }; };
  // DE is the cell being looked at. 0x43C0 is the first address past the scanned range, so with
  // that value the block returns whatever the cell holds, 0x10 included.
  auto de_at = [](uint16_t de, uint8_t v) { return [de, v](T&, ArcadeMachine& m) { m.cpu.SetDE(de), m.At(de) = v; }; };
  // The setup for 0x2A0F replaces the stack with 0x1234 and kRet: the block pops the first word as
  // the saved square and returns through the second, so SP rises by 4. In the carry case at 0x2A19
  // HL is 0x8000, whose doubling carries out and adds 6 T-states.
  std::vector<ExitCase> cases = {
      {0x29EA, "no borrow", pairs(9, 0, 5, 0), 0x29F9, 57, 0},
      {0x29EA, "borrow", pairs(5, 0, 9, 0), 0x29F9, 79, 0},
      {0x29F9, "CALL 2A12h", none, 0x2A12, 17, 0x29FC},
      {0x29FC, "no borrow", pairs(0, 9, 0, 5), 0x2A0C, 68, 0},
      {0x29FC, "borrow", pairs(0, 5, 0, 9), 0x2A0C, 90, 0},
      {0x2A0C, "CALL 2A12h", none, 0x2A12, 17, 0x2A0F},
      {0x2A0F, "RET", [](T& t, ArcadeMachine&) { t.Stack({0x1234, kRet}); }, kRet, 31, 0},
      {0x2A12, "falls into 2A14h", none, 0x2A14, 8, 0},
      {0x2A14, "falls into 2A19h", none, 0x2A19, 18, 0},
      {0x2A19, "no carry", hl(0x4000), 0x2A1E, 26, 0},
      {0x2A19, "carry", hl(0x8000), 0x2A1E, 32, 0},
      {0x2A1E, "C not 0", [](T&, ArcadeMachine& m) { m.cpu.c = 2; }, 0x2A19, 19, 0},
      {0x2A1E, "RET", [](T&, ArcadeMachine& m) { m.cpu.c = 1; }, kRet, 24, 0},
      {0x2A23, "RET", none, kRet, 111, 0},
      {0x2A35, "falls into 2A38h", none, 0x2A38, 10, 0},
      {0x2A38, "DE = 0x43C0", de_at(0x43C0, 0x10), kRet, 40, 0},
      {0x2A38, "0x10", de_at(0x4100, 0x10), 0x2A53, 63, 0},
      {0x2A38, "0x12", de_at(0x4100, 0x12), 0x2A53, 80, 0},
      {0x2A38, "0x14", de_at(0x4100, 0x14), 0x2A53, 97, 0},
      {0x2A38, "no match", de_at(0x4100, 0x11), 0x2A38, 108, 0},
      {0x2A53, "JP 2A38h", de_at(0x4100, 0x10), 0x2A38, 30, 0},
  };
  // 0x29FC pushes dx squared; 0x2A0F pops it and returns.
  CheckExits(cases, {{{0x29FC, 0x2A0C}, -2}, {{0x2A0F, kRet}, 4}});
}

TEST_F(ArcadeHighTest, SquaredDistanceAndProducts) {
  struct Case {
    uint8_t p0, p1, q0, q1;
    uint16_t hl, bc;
  };
  // The distance is kept in 16 bits: 255 x 255 is 0xFE01, and twice that is 0x1FC02, of which
  // 0xFC02 remains. A small case without a wrap: from (0x10, 0x20) to (0x13, 0x1C) the differences
  // are 3 and 4, giving 25 with 9 in BC.
  for (const Case c : {Case{0x00, 0x00, 0xFF, 0xFF, 0xFC02, 0xFE01}, Case{0xFF, 0xFF, 0x00, 0x00, 0xFC02, 0xFE01},
                       Case{5, 9, 9, 5, 0x0020, 0x0010}, Case{9, 5, 5, 9, 0x0020, 0x0010},
                       Case{0x40, 0x80, 0x40, 0x80, 0x0000, 0x0000}, Case{0x10, 0x20, 0x13, 0x1C, 25, 9}}) {
    SCOPED_TRACE(fmt::format("({}, {}) to ({}, {})", c.p0, c.p1, c.q0, c.q1));
    Fresh();
    m().cpu.ix = 0x4100, m().cpu.iy = 0x4110, m().cpu.f = Kept;
    m().At(0x4100) = c.p0, m().At(0x4101) = c.p1, m().At(0x4110) = c.q0, m().At(0x4111) = c.q1;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x29EA);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(m().cpu.HL(), c.hl);
    EXPECT_EQ(m().cpu.BC(), c.bc) << "dx squared";
    // The order of the two points must not matter, so the expected difference is taken without its
    // sign. A and DE are left with the second difference because it is squared last.
    const uint8_t dy = uint8_t(std::abs(int(c.p1) - int(c.q1)));
    EXPECT_EQ(m().cpu.a, dy);
    EXPECT_EQ(m().cpu.DE(), dy);
    EXPECT_EQ(m().cpu.ix, 0x4100);
    EXPECT_EQ(m().cpu.iy, 0x4110);
    // The sum is formed again in 32 bits, where a value above 0xFFFF shows the carry that the
    // 16-bit addition drops. Of the cases listed, just the two with 0xFC02 have it.
    const bool carry = uint32_t(c.bc) + uint32_t(dy * dy) > 0xFFFF;
    EXPECT_EQ((m().cpu.f & C) != 0, carry);
    // The final 16-bit addition leaves S, Z and P/V alone, so Z is still the one set when the
    // multiplication's counter reached 0. Bits 3 and 5 come through from the F set before the run.
    EXPECT_EQ(m().cpu.f & (S | Zf | PV | N | Kept), Zf | Kept) << "Z from the last decrement, bits 3 and 5 kept";
    if (c.hl == 0xFC02) {
      EXPECT_EQ(m().cpu.f & (H | C), H | C) << "0xFE01 + 0xFE01 carries out of bits 11 and 15";
    }
  }
  // Squares from 0x2A12 to its return: 391 T-states plus 6 per 1 bit of A;
  // products from 0x2A14.
  for (const uint32_t a : {0u, 1u, 0x80u, 0x55u, 0xFFu}) {
    SCOPED_TRACE(a);
    Fresh();
    m().cpu.a = uint8_t(a);
    const RoutineRun run = RunArcadeRoutine(machine_, 0x2A12);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(m().cpu.HL(), a * a);
    // The fixed part is 8 + 18 for the two entry blocks and eight passes of the loop: seven of 26
    // + 19 and a last one of 26 + 24. Each 1 bit of A takes the carry path for 6 more, so 0xFF
    // costs 391 + 48 = 439.
    EXPECT_EQ(run.tstates, 391u + 6 * uint32_t(std::popcount(a)));
    EXPECT_EQ(m().cpu.DE(), a);
    EXPECT_EQ(m().cpu.c, 0);
    EXPECT_EQ(m().cpu.a, a);
  }
  for (const auto& [h, e] : {std::pair<uint8_t, uint8_t>{0xFF, 0xFE}, {0x0D, 0x11}, {0x00, 0xFF}, {0xA0, 0x03}}) {
    Fresh();
    // D and L start with leftovers, 0x77 and 0x99. The product comes out right only if the routine
    // clears both itself; D = 0 afterwards confirms it for the addend.
    m().cpu.h = h, m().cpu.e = e, m().cpu.d = 0x77, m().cpu.l = 0x99;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x2A14);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(m().cpu.HL(), uint32_t(h) * e) << int(h) << " x " << int(e);
    EXPECT_EQ(m().cpu.d, 0);
  }
}

TEST_F(ArcadeHighTest, PseudoRandomBytesRunThroughAllStates) {
  // The state's range of program bytes gets a pattern that changes from byte to byte and from page
  // to page, so the byte fetched at the new state can be told from that of a neighbouring address.
  for (uint32_t a = 0; a < 0x2000; ++a) Program(uint16_t(a), {uint8_t(a * 7 + (a >> 8))});
  // Runs one step from a given state and returns the state stored. F is cleared each time so that
  // bits 3 and 5, which are carried over, are 0 in the flag check. The 111 T-states are the same
  // for every state because the routine is a single block.
  auto next = [&](uint16_t s) {
    game::ArcadeWriteWord(machine_, 0x4DC9, s);
    m().cpu.f = 0;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x2A23);
    EXPECT_TRUE(run.returned);
    EXPECT_EQ(run.tstates, 111u);
    return Word(0x4DC9);
  };
  struct Case {
    uint16_t s, s1;
  };
  // The expected states follow 5 x s + 1, cut to 13 bits: 0x0123 x 5 + 1 is 0x05B0, and 0x1FFF x 5
  // + 1 is 0x9FFC, which leaves 0x1FFC. From 0xFFFF the upper three bits drop out and the result
  // is the same 0x1FFC.
  for (const Case c : {Case{0x0000, 0x0001}, Case{0x1FFF, 0x1FFC}, Case{0xFFFF, 0x1FFC}, Case{0x0400, 0x1401},
                       Case{0x0123, 0x05B0}}) {
    SCOPED_TRACE(c.s);
    Fresh();
    EXPECT_EQ(next(c.s), c.s1);
    EXPECT_EQ(m().cpu.HL(), c.s1);
    EXPECT_EQ(m().cpu.DE(), c.s);
    EXPECT_EQ(m().cpu.a, game::ArcadeReadByte(machine_, c.s1)) << "the program byte at the new state";
    const uint8_t high = uint8_t(c.s1 >> 8);
    // The flags are those of the AND that cuts the high byte to five bits. S cannot be set, since
    // the result is at most 0x1F; P/V is even parity, so a high byte of 0 gives both Z and P/V.
    EXPECT_EQ(m().cpu.f, (high == 0 ? Zf : 0) | H | (std::popcount(high) % 2 == 0 ? PV : 0));
  }
  // One period: 8,192 states, each once, then the start again.
  Fresh();
  // One mark for each 13-bit state. 8,192 steps that stay below 0x2000 and never hit a marked
  // state must have visited each of them once, so no separate count is needed at the end.
  std::vector<bool> seen(0x2000);
  uint16_t s = 0x0000;
  for (uint32_t k = 0; k < 0x2000; ++k) {
    s = next(s);
    ASSERT_LT(s, 0x2000);
    ASSERT_FALSE(seen[s]) << k;
    seen[s] = true;
  }
  EXPECT_EQ(s, 0x0000);
}

TEST_F(ArcadeHighTest, TileClearingReplacesThreeCodesInThePlayfield) {
  auto screen = [&](uint8_t v) {
    for (uint32_t a = 0x4000; a < 0x4400; ++a) m().At(a) = v;
  };
  {
    SCOPED_TRACE("no match: nothing written, 96,818 T-states");
    screen(0x11);
    const RoutineRun run = RunArcadeRoutine(machine_, 0x2A35);
    ASSERT_TRUE(run.returned);
    // The scan covers 0x4040-0x43BF, 896 cells: 10 to start, 896 x 108 for cells without a match
    // and 40 for the last test and the return give 96,818.
    EXPECT_EQ(run.tstates, 96818u);
    EXPECT_EQ(CellsNot(0x4000, 0x4400, 0x11), 0);
    EXPECT_EQ(m().cpu.DE(), 0x43C0);
    EXPECT_EQ(m().cpu.HL(), 0);
    EXPECT_EQ(m().cpu.a, 0x11);
    EXPECT_EQ(m().cpu.f & (S | Zf | H | PV | N | C), Zf | N);
  }
  // A match of 0x10, 0x12 or 0x14 costs 93, 110 or 127 instead of 108.
  for (const auto& [code, cost] : {std::pair<uint8_t, uint32_t>{0x10, 93}, {0x12, 110}, {0x14, 127}}) {
    SCOPED_TRACE(int(code));
    Fresh();
    screen(0x13);
    // The code is put at both ends of the scan and just outside them. 0x4040 and 0x43BF are the
    // first and last cells scanned, 0x403F and 0x43C0 their neighbours, and 0x4200 stands in the
    // middle.
    m().At(0x403F) = code, m().At(0x43C0) = code, m().At(0x4040) = code, m().At(0x4200) = code;
    m().At(0x43BF) = code;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x2A35);
    ASSERT_TRUE(run.returned);
    // Each match replaces one pass of 108 by its own cost. For 0x10 the difference 93 - 108 wraps
    // in unsigned arithmetic, and so does the product, but the sum comes back to 96,818 - 45 =
    // 96,773.
    EXPECT_EQ(run.tstates, 96818u + 3 * (cost - 108));
    EXPECT_EQ(m().At(0x4040), 0x40);
    EXPECT_EQ(m().At(0x4200), 0x40);
    EXPECT_EQ(m().At(0x43BF), 0x40);
    EXPECT_EQ(m().At(0x403F), code) << "outside the scan";
    EXPECT_EQ(m().At(0x43C0), code) << "outside the scan";
    EXPECT_EQ(CellsNot(0x4000, 0x4400, 0x13), 5) << "the three replaced and the two outside";
    EXPECT_EQ(m().cpu.a, 0x40);
  }
}

// --- Direction choice ----------------------------------------------------------------------

// The routines of the range 0x1239-0x220B that the direction routines call,
// faked by what they do: 0x2000 adds the vector at IX to the pair at IY
// byte by byte into HL (A = H); 0x202D (through the real 0x0065) turns the
// pair in HL into its cell address; 0x200F does both and loads the cell's
// code with the flags of AND A. Each records the vector entry it was given.
class ArcadeDirectionTest : public ArcadeHighTest {
 public:
  // The base set-up runs first because it writes the block table that Block then changes. The
  // vectors are stored low byte first, and the four are repeated so that a search that begins at
  // direction 3 can read on without going back to the start.
  void SetUp() override {
    ArcadeHighTest::SetUp();
    // Right, down, left, up, then the same four again.
    Program(0x32FF, {0x01, 0x00, 0x00, 0x01, 0xFF, 0x00, 0x00, 0xFF, 0x01, 0x00, 0x00, 0x01, 0xFF, 0x00, 0x00, 0xFF});
    // The two bytes are added apart, with no carry from the low to the high. Going left adds 0xFF
    // to the low byte, so 0x30 becomes 0x2F and the high byte stays as it was.
    auto neighbour = [](ArcadeMachine& m, uint32_t machine) {
      auto at = [&](uint16_t a) { return uint8_t(game::ArcadeReadByte(machine, a)); };
      m.cpu.l = uint8_t(at(m.cpu.iy) + at(m.cpu.ix));
      m.cpu.h = uint8_t(at(uint16_t(m.cpu.iy + 1)) + at(uint16_t(m.cpu.ix + 1)));
      m.cpu.a = m.cpu.h;
    };
    // A block answers with the next PC. This one stands for a RET: it reads the word at SP, raises
    // SP by 2 in 16 bits and gives that word back. It adds no T-states, so runs through the faked
    // routines are not timed as a whole.
    auto ret = [](ArcadeMachine& m, uint32_t machine) {
      const uint32_t to = game::ArcadeReadWord(machine, m.cpu.sp);
      m.cpu.sp = uint16_t(m.cpu.sp + 2);
      return to;
    };
    Block(0x2000, [this, neighbour, ret](ArcadeMachine& m, uint32_t machine) {
      // The entry number is the distance of IX from the table's start in words, so 0 to 3 are the
      // first copy of the directions and 4 means direction 0 read from the second copy.
      looked_.push_back((m.cpu.ix - 0x32FF) / 2);
      neighbour(m, machine);
      return ret(m, machine);
    });
    Block(0x202D, [ret](ArcadeMachine& m, uint32_t machine) {
      m.cpu.SetHL(Cell(m.cpu.h, m.cpu.l));
      return ret(m, machine);
    });
    Block(0x200F, [this, neighbour, ret](ArcadeMachine& m, uint32_t machine) {
      looked_.push_back((m.cpu.ix - 0x32FF) / 2);
      neighbour(m, machine);
      m.cpu.a = uint8_t(game::ArcadeReadByte(machine, Cell(m.cpu.h, m.cpu.l)));
      // The flags have to be right because the caller goes on with them: S and Z from the cell's
      // code, H set, P/V as even parity, N and C clear, and bits 3 and 5 kept from the old F.
      m.cpu.f = uint8_t((m.cpu.f & Kept) | (m.cpu.a & S) | (m.cpu.a == 0 ? Zf : 0) | H |
                        (std::popcount(m.cpu.a) % 2 == 0 ? PV : 0));
      return ret(m, machine);
    });
  }
  // Each step of the high byte is a column of 32 cells and each step of the low byte one cell. The
  // pair (0x30, 0x30) becomes 0x4040 + 32 x 16 + 16 = 0x4250, so its right neighbour is 0x4251 and
  // its lower one 0x4270.
  static uint16_t Cell(uint8_t h, uint8_t l) { return uint16_t(0x4040 + 32 * ((h - 0x20) & 0x1F) + ((l - 0x20) & 0xFF)); }
  // The pair (0x30, 0x30) and the codes of its four neighbours' cells
  // (right, down, left, up).
  static constexpr uint8_t kX = 0x30, kY = 0x30;
  // The four codes are given in the order of the vector table, so the argument's place is the
  // direction's number. The cells come from the same Cell function as the faked routines use, and
  // codes from 0xC0 up count as blocked.
  void Neighbours(uint8_t right, uint8_t down, uint8_t left, uint8_t up) {
    m().At(Cell(kY, kX + 1)) = right;
    m().At(Cell(kY + 1, kX)) = down;
    m().At(Cell(kY, kX - 1)) = left;
    m().At(Cell(kY - 1, kX)) = up;
  }
  // The log of looked-at entries is cleared on every call, so a case sees just its own. Afterwards
  // the counter at 0x4DC7 must be 4, all directions gone through, and 0x4D3D must hold the
  // excluded direction, the given one XOR 2, which is the way back.
  RoutineRun ByDistance(uint8_t direction, uint8_t tx, uint8_t ty) {
    looked_.clear();
    m().cpu.SetHL(uint16_t(kY << 8 | kX)), m().cpu.SetDE(uint16_t(ty << 8 | tx)), m().cpu.a = direction;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x2966);
    EXPECT_TRUE(run.returned);
    EXPECT_EQ(m().At(0x4DC7), 4);
    EXPECT_EQ(m().At(0x4D3D), direction ^ 2);
    EXPECT_EQ(m().cpu.iy, 0x4D3E);
    return run;
  }
  std::vector<uint32_t> looked_;
};

TEST_F(ArcadeDirectionTest, EveryBlockExitAndItsTStatesFrom291E) {
  using T = ArcadeHighTest;
  auto none = [](T&, ArcadeMachine&) {};
  // HL points at the direction under test and 0x4D3D holds the excluded one, so equal bytes take
  // the exit that skips this direction without a look at its cell.
  auto excluded = [](bool same) {
    return [same](T&, ArcadeMachine& m) { m.cpu.SetHL(0x4D3B), m.At(0x4D3B) = 1, m.At(0x4D3D) = same ? 1 : 3; };
  };
  auto code = [](uint8_t c) { return [c](T&, ArcadeMachine& m) { m.cpu.a = c, m.cpu.ix = 0x32FF; }; };
  auto cell = [](uint8_t c) { return [c](T&, ArcadeMachine& m) { m.cpu.SetHL(0x4200), m.At(0x4200) = c; }; };
  // The two words over kRet stand for the saved IX and IY that the block pops. It compares the
  // best distance so far with the new one in HL, and an equal distance counts as better, as the
  // case with 0x0011 twice shows.
  auto distance = [](uint16_t best, uint16_t found) {
    return [best, found](T& t, ArcadeMachine& m) {
      t.Stack({0x4444, 0x3333, kRet});
      m.cpu.SetHL(found);
      game::ArcadeWriteWord(t.machine_, 0x4D44, best);
    };
  };
  // The value is the count before the block adds 1: from 1 the loop goes on to the next direction,
  // from 3 it reaches 4 and returns with the best one.
  auto counter = [](uint8_t n) { return [n](T&, ArcadeMachine& m) { m.At(0x4DC7) = n, m.At(0x4D3B) = 3, m.cpu.ix = 0x3301; }; };
  const std::vector<ExitCase> cases = {
      {0x291E, "CALL 2A23h", none, 0x2A23, 53, 0x2929},
      {0x2929, "falls into 293Dh", none, 0x293D, 82, 0},
      {0x293D, "direction excluded", excluded(true), 0x2957, 35, 0},
      {0x293D, "CALL 200Fh", excluded(false), 0x200F, 47, 0x2947},
      {0x2947, "blocked", code(0xC3), 0x2957, 26, 0},
      {0x2947, "RET", code(0xBF), kRet, 82, 0},
      {0x2957, "JP 293Dh", none, 0x293D, 65, 0},
      {0x2966, "falls into 2988h", none, 0x2988, 143, 0},
      {0x2988, "direction excluded", excluded(true), 0x29C6, 35, 0},
      {0x2988, "CALL 2000h", excluded(false), 0x2000, 47, 0x2992},
      {0x2992, "CALL 0065h", none, 0x0065, 33, 0x2998},
      {0x2998, "blocked", cell(0xC0), 0x29C6, 33, 0},
      {0x2998, "CALL 29EAh", cell(0xBF), 0x29EA, 103, 0x29AE},
      {0x29AE, "best below the new distance", distance(0x0010, 0x0011), 0x29C6, 82, 0},
      {0x29AE, "new distance kept", distance(0x0011, 0x0011), 0x29C6, 123, 0},
      {0x29C6, "next direction", counter(1), 0x2988, 70, 0},
      {0x29C6, "RET", counter(3), kRet, 178, 0},
  };
  // 0x2998 pushes IX and IY before its call; 0x29AE pops them.
  CheckExits(cases, {{{0x2998, 0x29EA}, -6}, {{0x29AE, 0x29C6}, 4}});
}

TEST_F(ArcadeDirectionTest, ByDistanceTakesTheClosestUsableDirection) {
  {
    SCOPED_TRACE("A = 1: direction 3 never looked at; 0, 1 and 2 measured unless blocked");
    // Given direction 1, the way back is 3 and is skipped although its cell is open. Direction 1
    // is blocked by 0xC0, which leaves 0 and 2 to be measured.
    Neighbours(0x10, 0xC0, 0x10, 0x10);
    const RoutineRun run = ByDistance(1, 0x40, 0x40);
    EXPECT_EQ(looked_, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x29EA), 2) << "the blocked one not measured";
    EXPECT_EQ(m().cpu.a, 0) << "right is closer to (0x40, 0x40) than left";
    EXPECT_EQ(m().cpu.HL(), 0x0001);
    EXPECT_EQ(m().cpu.ix, 0x32FF);
    EXPECT_EQ(m().cpu.DE(), 0);
    // DE and the flags come from the result's table offset, twice the direction. For direction 0
    // the shift of 0 to the right gives 0, with Z and even parity.
    EXPECT_EQ(m().cpu.f & (S | Zf | H | PV | N | C), Zf | PV) << "SRL of 0";
  }
  {
    SCOPED_TRACE("a tie of 0 and 2 at 0x25: the higher number");
    Fresh();
    Neighbours(0x10, 0xC0, 0x10, 0x10);
    // The target lies six cells below the pair. From the right and from the left neighbour it is 1
    // + 36 = 37, or 0x25, away; the later direction replaces the earlier on a tie, so 2 wins over
    // 0.
    ByDistance(1, kX, kY + 6);
    EXPECT_EQ(m().cpu.a, 2);
    EXPECT_EQ(Word(0x4D44), 0x25);
    EXPECT_EQ(m().cpu.HL(), 0x00FF);
  }
  {
    SCOPED_TRACE("0 and 1 blocked, 3 excluded: 2 and the word at 0x3303, whatever the target");
    for (const auto& [tx, ty] : {std::pair<uint8_t, uint8_t>{0xF0, 0x30}, {0x00, 0x00}, {0x31, 0x30}}) {
      Fresh();
      // Just direction 2 remains, so its distance is stored over the initial 0xFFFF whatever the
      // target is. The three targets lie far, near and on the other side to show that the choice
      // does not depend on them.
      Neighbours(0xC0, 0xFF, 0x40, 0x10);
      ByDistance(1, tx, ty);
      EXPECT_EQ(m().cpu.a, 2);
      EXPECT_EQ(m().cpu.HL(), Word(0x3303));
      EXPECT_EQ(m().cpu.ix, 0x3303);
      EXPECT_EQ(m().cpu.DE(), 4);
    }
  }
  {
    SCOPED_TRACE("all three blocked: the given direction, 0x4D44 still 0xFFFF");
    Fresh();
    Neighbours(0xC0, 0xD5, 0xFF, 0x10);
    // The state is kept from before the run because BC is written only by the distance routine.
    // When all three candidates are blocked that routine is never called, so BC must come back
    // unchanged.
    const game::ArcadeCpuState before = m().cpu;
    const RoutineRun run = ByDistance(1, 0x40, 0x40);
    EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x29EA), 0);
    EXPECT_EQ(m().cpu.a, 1);
    EXPECT_EQ(m().cpu.HL(), Word(0x3301));
    EXPECT_EQ(Word(0x4D44), 0xFFFF);
    EXPECT_EQ(m().cpu.BC(), before.BC()) << "nothing measured";
  }
  {
    SCOPED_TRACE("0xBF open, 0xC0 blocked: up (0xBF) is closer than down");
    Fresh();
    Neighbours(0xC0, 0x10, 0xC0, 0xBF);
    // With direction 0 the way back is 2. The target is at 0x2B: from the upper cell at 0x2F it is
    // 4 away, or 16 squared, from the lower at 0x31 it is 6, or 36, so 3 is chosen over 1.
    ByDistance(0, kX, kY - 5);
    EXPECT_EQ(m().cpu.a, 3);
    EXPECT_EQ(m().cpu.HL(), Word(0x3305));
    EXPECT_EQ(m().cpu.f & (Zf | PV), PV) << "SRL of 6: 3, two bits";
  }
}

TEST_F(ArcadeDirectionTest, AtRandomTakesTheFirstUsableFromARandomStart) {
  // The state 0 steps to 1, whose program byte is the random byte.
  auto at_random = [&](uint8_t random, uint8_t direction) {
    // The generator goes from state 0 to state 1 and then reads the program byte there, so this
    // one byte decides the random start. The stored state 1 afterwards proves that the generator
    // was called exactly once.
    Program(0x0001, {random});
    game::ArcadeWriteWord(machine_, 0x4DC9, 0);
    looked_.clear();
    m().cpu.SetHL(uint16_t(kY << 8 | kX)), m().cpu.a = direction;
    // The search tries directions until one can be used and has no count to stop it, so the run is
    // limited to 2,000 blocks. A case that leaves no usable direction would otherwise not end.
    const RoutineRun run = RunArcadeRoutine(machine_, 0x291E, {}, -1, 2000);
    EXPECT_TRUE(run.returned);
    EXPECT_EQ(Word(0x4DC9), 1);
    EXPECT_EQ(m().cpu.iy, 0x4D3E);
    return run;
  };
  {
    SCOPED_TRACE("random 0x07 and A = 1: 3 excluded, then direction 0 with the word at 0x3307");
    Neighbours(0x10, 0x10, 0x10, 0x10);
    // The low two bits of 0x07 are 3, and that is the way back of 1, so it is skipped. The search
    // moves on to the next entry, number 4 at 0x32FF + 8 = 0x3307, which is direction 0 again.
    at_random(0x07, 1);
    EXPECT_EQ(looked_, (std::vector<uint32_t>{4}));
    EXPECT_EQ(m().cpu.a, 0);
    EXPECT_EQ(m().cpu.HL(), Word(0x3307));
    EXPECT_EQ(m().cpu.ix, 0x3307);
    EXPECT_EQ(m().cpu.f & (Zf | N | C), N | C);
  }
  {
    SCOPED_TRACE("random 0x05 and A = 0: 1 blocked (0xC0), 2 excluded, 3 open at 0xBF");
    Fresh();
    Neighbours(0x10, 0xC0, 0x10, 0xBF);
    // The start is 0x05 AND 3 = 1, whose cell is blocked. Direction 2 is the way back of 0 and is
    // not looked at, so entry 3 is the next cell read, and its 0xBF is still below the limit of
    // 0xC0.
    at_random(0x05, 0);
    EXPECT_EQ(looked_, (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(m().cpu.a, 3);
    EXPECT_EQ(m().cpu.HL(), Word(0x3305));
    EXPECT_EQ(m().cpu.f & (S | PV), S) << "0xBF AND 0xC0 is 0x80";
  }
}

// --- Counter steps through IY -------------------------------------------------------------

// The routines of other ranges these steps reach, faked: 0x21F0 adds 1 to
// 0x4E07 and returns with HL = 0x4E07; the tail's four callees are lone
// RETs that record their calls.
class ArcadeCounterStepTest : public ArcadeHighTest {
 public:
  void SetUp() override {
    ArcadeHighTest::SetUp();
    // The faked callees cost 10 T-states, those of a RET, and pop their return address as the real
    // one would.
    auto ret = [](ArcadeMachine& m, uint32_t machine) {
      const uint32_t to = game::ArcadeReadWord(machine, m.cpu.sp);
      m.cpu.sp = uint16_t(m.cpu.sp + 2);
      m.cpu.tstates = m.cpu.tstates + 10;
      return to;
    };
    // The increment of 0x4E07 marks that a step was completed, so a test can tell by this byte
    // alone whether the drawn path or the tail was taken.
    Block(0x21F0, [ret](ArcadeMachine& m, uint32_t machine) {
      ++m.At(0x4E07);
      m.cpu.SetHL(0x4E07);
      return ret(m, machine);
    });
    // Three addresses stand for the four calls of the tail, since the first is called twice in a
    // row. pc is captured by value because each block outlives the loop pass that made it.
    for (const uint16_t pc : {0x1806, 0x1B36, 0x0E23}) {
      Block(pc, [this, pc, ret](ArcadeMachine& m, uint32_t machine) {
        calls_.push_back(pc);
        return ret(m, machine);
      });
    }
    // The restart 0x28 takes the two bytes behind it as data and returns past them. They have to
    // be in the program image before a step runs, and the different second bytes tell the three
    // requests apart.
    Program(0x2265, {0x1C, 0x05});
    Program(0x2280, {0x1C, 0x06});
    Program(0x2287, {0x1C, 0x07});
  }
  // An empty queue at 0x4CC0; no tail call yet.
  void Queue() {
    // The calls are forgotten and the queue emptied, both of which a case needs before it checks
    // what one step added. Only the write pointer is set, because these steps put entries in and
    // do not take them out.
    calls_.clear();
    for (uint32_t a = 0x4CC0; a < 0x4D00; ++a) m().At(a) = 0xFF;
    game::ArcadeWriteWord(machine_, 0x4C80, 0x4CC0);
  }
  std::vector<uint16_t> calls_;
};

TEST_F(ArcadeCounterStepTest, EveryBlockExitAndItsTStatesFrom220C) {
  using T = ArcadeHighTest;
  auto none = [](T&, ArcadeMachine&) {};
  auto counter = [](uint8_t v) { return [v](T&, ArcadeMachine& m) { m.At(0x4D01) = v, m.cpu.iy = 0x4200; }; };
  std::vector<ExitCase> cases = {
      {0x220C, "counter not 0x78", counter(0x77), 0x2237, 35, 0},
      {0x220C, "counter 0x78", counter(0x78), 0x21F0, 80, 0},
      {0x221E, "counter not 0x7B", counter(0x78), 0x2237, 32, 0},
      {0x221E, "counter 0x7B", counter(0x7B), 0x21F0, 115, 0},
      {0x2237, "CALL 1806h", none, 0x1806, 17, 0x223A},
      {0x223A, "CALL 1806h", none, 0x1806, 17, 0x223D},
      {0x223D, "CALL 1B36h", none, 0x1B36, 17, 0x2240},
      {0x2240, "CALL 0E23h", none, 0x0E23, 17, 0x2243},
      {0x2244, "counter not 0x7E", counter(0x7F), 0x2237, 32, 0},
      {0x2244, "counter 0x7E", counter(0x7E), 0x21F0, 115, 0},
      {0x225D, "counter not 0x80", counter(0x00), 0x2237, 32, 0},
      {0x225D, "counter 0x80", counter(0x80), 0x2264, 27, 0},
      {0x2264, "RST 28h", none, 0x0028, 11, 0x2265},
      {0x2268, "JR 21F0h", none, 0x21F0, 12, 0},
      {0x226A, "RST 28h", counter(0x10), 0x0028, 119, 0x2280},
      {0x2286, "RST 28h", none, 0x0028, 11, 0x2287},
      {0x228A, "JP 21F0h", none, 0x21F0, 10, 0},
      {0x228D, "RET", none, kRet, 59, 0},
  };
  // Three of these addresses are where a restart 0x28 returns to, two past its data: 0x2265 + 2,
  // 0x2280 + 2 and 0x2287 + 2. 0x2243 is where the tail's last call returns to.
  for (const uint16_t at : {0x2243, 0x2267, 0x2282, 0x2289}) cases.push_back({at, "the shared RET", none, kRet, 10, 0});
  CheckExits(cases, {});
}

TEST_F(ArcadeCounterStepTest, StepsDrawTheirGroupOnlyAtTheirCounter) {
  // Each step acts at one value of the counter at 0x4D01. Its group is written in the order of the
  // four cells, and the first step has just two codes, so the lower two cells must then keep their
  // old content.
  struct Step {
    uint16_t entry;
    uint8_t value;
    std::vector<uint8_t> group;  // IY, IY + 1, IY + 0x20, IY + 0x21
    uint32_t drawn, not_drawn;   // the first block's T-states
  };
  const std::vector<Step> steps = {{0x220C, 0x78, {0x62, 0x63}, 80, 35},
                                   {0x221E, 0x7B, {0x64, 0x65, 0x66, 0x67}, 115, 32},
                                   {0x2244, 0x7E, {0x68, 0x69, 0x6A, 0x6B}, 115, 32}};
  const uint16_t cells[4] = {0x4200, 0x4201, 0x4220, 0x4221};
  for (const Step& step : steps) {
    // The list has the three values the steps wait for, so each step is also tried at the values
    // of the other two, as well as 0x80, 0 and 0xFF.
    for (const uint8_t counter : {uint8_t(0x78), uint8_t(0x7B), uint8_t(0x7E), uint8_t(0x80), uint8_t(0x00), uint8_t(0xFF)}) {
      SCOPED_TRACE(fmt::format("{:04X} with 0x4D01 = {:02X}", step.entry, counter));
      Fresh();
      calls_.clear();
      for (const uint16_t c : cells) m().At(c) = 0x11;
      m().At(0x4D01) = counter, m().cpu.iy = 0x4200, m().At(0x4E07) = 3;
      const RoutineRun run = RunArcadeRoutine(machine_, step.entry);
      ASSERT_TRUE(run.returned);
      EXPECT_EQ(m().cpu.iy, 0x4200);
      const bool drawn = counter == step.value;
      for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(m().At(cells[k]), drawn && k < step.group.size() ? step.group[k] : 0x11) << k;
      }
      EXPECT_EQ(m().At(0x4E07), drawn ? 4 : 3) << "the next step only after a drawn group";
      const std::vector<uint16_t> tail = {0x1806, 0x1806, 0x1B36, 0x0E23};
      EXPECT_EQ(calls_, drawn ? std::vector<uint16_t>() : tail);
      // A is left as the difference of the comparison: 0 at the step's value, and for example 0x78
      // - 0x7B = 0xFD below it. The faked callees do not touch A, so it can be read at the end of
      // the whole run.
      EXPECT_EQ(m().cpu.a, uint8_t(counter - step.value));
      EXPECT_EQ(run.pcs[1], drawn ? 0x21F0 : 0x2237);
      m().cpu.tstates = 0;
      // The first block is dispatched once more by itself, because the run's total also contains
      // the other blocks. This works since neither path changed the counter or IY.
      EXPECT_EQ(Dispatch(step.entry).second, drawn ? step.drawn : step.not_drawn);
    }
  }
  {
    SCOPED_TRACE("IY = 0x43F0: the group reaches colour RAM");
    Fresh();
    // The lower pair lies 0x20 above IY, and from 0x43F0 that is 0x4410, past the end of video RAM
    // at 0x43FF. The addition is a plain 16-bit one with no limit, so two of the codes land in
    // colour RAM.
    m().At(0x4D01) = 0x7B, m().cpu.iy = 0x43F0;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x221E).returned);
    EXPECT_EQ(m().At(0x43F0), 0x64);
    EXPECT_EQ(m().At(0x43F1), 0x65);
    EXPECT_EQ(m().At(0x4410), 0x66);
    EXPECT_EQ(m().At(0x4411), 0x67);
  }
  {
    SCOPED_TRACE("0x225D at 0x80 queues its request and returns with A = 0");
    Fresh();
    Queue();
    m().At(0x4D01) = 0x80;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x225D);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(m().At(0x4CC0), 0x1C);
    EXPECT_EQ(m().At(0x4CC1), 0x05);
    EXPECT_EQ(Word(0x4C80), 0x4CC2);
    EXPECT_EQ(m().cpu.a, 0);
    // BC holds the request just queued, its first byte in B, and HL the write pointer after it,
    // one entry further than the empty queue's start.
    EXPECT_EQ(m().cpu.BC(), 0x1C05);
    EXPECT_EQ(m().cpu.HL(), 0x4CC2);
    EXPECT_TRUE(calls_.empty());
    SCOPED_TRACE("and at 0x81 goes to the tail, queueing nothing");
    Fresh();
    Queue();
    m().At(0x4D01) = 0x81;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x225D).returned);
    EXPECT_EQ(m().At(0x4CC0), 0xFF);
    EXPECT_EQ(calls_.size(), 4u);
  }
  {
    SCOPED_TRACE("0x226A from 0xFF: 0x4D01 = 0x01, its group, its request");
    Fresh();
    Queue();
    m().At(0x4D01) = 0xFF, m().cpu.iy = 0x4200;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x226A);
    ASSERT_TRUE(run.returned);
    // The step adds 2 to an 8-bit counter, so 0xFF goes through 0 to 0x01 and does not stick at
    // the top.
    EXPECT_EQ(m().At(0x4D01), 0x01);
    EXPECT_EQ(m().At(0x4200), 0x6C);
    EXPECT_EQ(m().At(0x4201), 0x6D);
    EXPECT_EQ(m().At(0x4220), 0x40);
    EXPECT_EQ(m().At(0x4221), 0x40);
    EXPECT_EQ(m().At(0x4CC0), 0x1C);
    EXPECT_EQ(m().At(0x4CC1), 0x06);
    EXPECT_EQ(run.pcs.back(), 0x2282) << "on at the shared lone RET";
  }
  {
    SCOPED_TRACE("0x2286 queues its request");
    Fresh();
    Queue();
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x2286).returned);
    EXPECT_EQ(m().At(0x4CC1), 0x07);
  }
  {
    SCOPED_TRACE("0x228D from 0xFE: 0x4E04 = 0 with Z and H, 0x4E07 = 0");
    Fresh();
    // 0xFE is incremented twice. The second increment takes 0xFF to 0, which sets Z and H; nothing
    // after it changes those flags.
    m().At(0x4E04) = 0xFE, m().At(0x4E07) = 9, m().cpu.f = 0;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x228D).returned);
    EXPECT_EQ(m().At(0x4E04), 0x00);
    EXPECT_EQ(m().At(0x4E07), 0x00);
    EXPECT_EQ(m().cpu.a, 0);
    EXPECT_EQ(m().cpu.HL(), 0x4E04);
    EXPECT_EQ(m().cpu.f & (S | Zf | H | PV | N | C), Zf | H);
  }
}

// --- Steps selected by 0x4E08 -----------------------------------------------------------------

// The routines of other ranges these steps reach, faked: 0x2130 (the other
// range's tail), 0x0506 and 0x1EFE return at once and record their calls
// with A.
class ArcadeSelectedStepTest : public ArcadeCounterStepTest {
 public:
  void SetUp() override {
    // The counter-step set-up is needed too, because it provides the queue helper and the callees
    // that the base class fakes. The blocks here add no T-states; the exit cases time the blocks
    // in front of them by themselves.
    ArcadeCounterStepTest::SetUp();
    for (const uint16_t pc : {0x2130, 0x0506, 0x1EFE}) {
      Block(pc, [this, pc](ArcadeMachine& m, uint32_t machine) {
        // A is recorded along with the address, since the steps pass a value on in it: 1 after the
        // step's own stores, or the difference of a failed comparison.
        steps_.push_back({pc, m.cpu.a});
        const uint32_t to = game::ArcadeReadWord(machine, m.cpu.sp);
        m.cpu.sp = uint16_t(m.cpu.sp + 2);
        return to;
      });
    }
    // The six words go where the restart 0x20 at 0x2297 finds its table, directly behind it at
    // 0x229B. 0x4E08 is the index, so its usable values here are 0 to 5.
    const uint16_t table[6] = {0x22A7, 0x22BE, 0x22DB, 0x22DD, 0x22F5, 0x22FE};
    for (uint16_t k = 0; k < 6; ++k) ProgramWord(uint16_t(0x229B + 2 * k), table[k]);
    Program(0x22D8, {0x1C, 0x08});
    Program(0x2303, {0x1C, 0x09});
  }
  std::vector<std::pair<uint16_t, uint8_t>> steps_;  // (routine, A)
};

TEST_F(ArcadeSelectedStepTest, EveryBlockExitAndItsTStatesFrom2297) {
  using T = ArcadeHighTest;
  auto none = [](T&, ArcadeMachine&) {};
  auto byte = [](uint16_t a, uint8_t v) { return [a, v](T&, ArcadeMachine& m) { m.At(a) = v; }; };
  std::vector<ExitCase> cases = {
      {0x2297, "RST 20h", none, 0x0020, 24, 0x229B},
      {0x22A7, "0x4D3A not 0x25", byte(0x4D3A, 0x24), 0x2130, 35, 0},
      {0x22A7, "CALL 0506h", byte(0x4D3A, 0x25), 0x0506, 77, 0x22B9},
      {0x22B9, "RET", none, kRet, 31, 0},
      {0x22BE, "0xFF", byte(0x4D01, 0xFF), 0x22CA, 32, 0},
      {0x22BE, "0xFE", byte(0x4D01, 0xFE), 0x22CA, 44, 0},
      {0x22BE, "other", byte(0x4D01, 0xFD), 0x2130, 49, 0},
      {0x22CA, "CALL 1EFEh", none, 0x1EFE, 58, 0x22D7},
      {0x22D7, "RST 28h", none, 0x0028, 11, 0x22D8},
      {0x22DB, "JR 22B9h", none, 0x22B9, 12, 0},
      {0x22DD, "0x4D32 = 0x2D", byte(0x4D32, 0x2D), 0x22B9, 32, 0},
      {0x22DD, "other", byte(0x4D32, 0x1E), 0x22E4, 27, 0},
      {0x22E4, "JP 2130h", none, 0x2130, 69, 0},
      {0x22F5, "0x4D32 = 0x1E", byte(0x4D32, 0x1E), 0x22B9, 32, 0},
      {0x22F5, "other", byte(0x4D32, 0x2D), 0x22E4, 39, 0},
      {0x22FE, "RST 28h", none, 0x0028, 28, 0x2303},
  };
  // Both addresses lie two past a restart's data, 0x22D8 + 2 and 0x2303 + 2, so these are the
  // places where the queueing steps end.
  for (const uint16_t at : {0x22DA, 0x2305}) cases.push_back({at, "the shared RET", none, kRet, 10, 0});
  CheckExits(cases, {});
}

TEST_F(ArcadeSelectedStepTest, TheSelectedStepActsOnceAndMovesOn) {
  {
    SCOPED_TRACE("0x4E08 = 0: the first word; the step done leaves 1, 0x0506 called with A = 1");
    m().At(0x4D3A) = 0x25;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x2297);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(run.pcs[4], 0x22A7);
    // The step does its work once and adds 1 to the index at 0x4E08, so the next call through
    // 0x2297 would take the second word.
    EXPECT_EQ(m().At(0x4E08), 1);
    EXPECT_EQ(m().At(0x4DA0), 1);
    EXPECT_EQ(m().At(0x4DB7), 1);
    EXPECT_EQ(steps_, (std::vector<std::pair<uint16_t, uint8_t>>{{0x0506, 1}}));
    EXPECT_EQ(m().cpu.HL(), 0x4E08);
  }
  {
    SCOPED_TRACE("0x22A7 with 0x24: the tail with A = 0xFF and C, nothing written");
    Fresh();
    steps_.clear();
    m().At(0x4D3A) = 0x24;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x22A7).returned);
    // 0x24 - 0x25 is 0xFF with a borrow, and the tail receives exactly that A and carry. No
    // variable changes, so the same step is tried again on the next call.
    EXPECT_EQ(steps_, (std::vector<std::pair<uint16_t, uint8_t>>{{0x2130, 0xFF}}));
    EXPECT_EQ(m().cpu.f & C, C);
    EXPECT_EQ(m().At(0x4DA0), 0);
    EXPECT_EQ(m().At(0x4E08), 0);
  }
  struct Case {
    uint8_t counter, after;
    bool acts;
  };
  // The step accepts two counter values because the counter moves by 2: from an even start it
  // meets 0xFE, from an odd one 0xFF. Both are then raised by 2 and wrap to 0 and 1, while 0xFD is
  // left for a later call.
  for (const Case c : {Case{0xFE, 0x00, true}, Case{0xFF, 0x01, true}, Case{0xFD, 0xFD, false}}) {
    SCOPED_TRACE(fmt::format("0x22BE with 0x4D01 = {:02X}", c.counter));
    Fresh();
    Queue();
    steps_.clear();
    m().At(0x4D01) = c.counter;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x22BE).returned);
    EXPECT_EQ(m().At(0x4D01), c.after);
    EXPECT_EQ(m().At(0x4DB1), c.acts ? 1 : 0);
    EXPECT_EQ(m().At(0x4CC0), c.acts ? 0x1C : 0xFF) << "one request queued";
    EXPECT_EQ(m().At(0x4CC1), c.acts ? 0x08 : 0xFF);
    EXPECT_EQ(m().At(0x4CC2), 0xFF);
    EXPECT_EQ(steps_.size(), 1u);
    EXPECT_EQ(steps_[0].first, c.acts ? 0x1EFE : 0x2130);
    if (c.counter == 0xFF) {
      EXPECT_EQ(m().cpu.f & Zf, 0) << "Z clear from the second increment";
    }
  }
  {
    SCOPED_TRACE("0x22E4 with 0x4D01 = 0x04: 0xFC and C");
    Fresh();
    m().At(0x4D00) = 0x33, m().At(0x4D01) = 0x04;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x22E4).returned);
    EXPECT_EQ(m().At(0x4DD2), 0x33);
    // 0x04 comes out as 0xFC, which is -4 as a signed byte, together with a carry. The first byte
    // of the copy is taken over as it is.
    EXPECT_EQ(m().At(0x4DD3), 0xFC);
    EXPECT_EQ(m().cpu.f & C, C);
  }
  {
    SCOPED_TRACE("0x22DD and 0x22F5: done at their value, else the copy and the tail");
    for (const auto& [entry, value] : {std::pair<uint16_t, uint8_t>{0x22DD, 0x2D}, {0x22F5, 0x1E}}) {
      for (const bool at_value : {true, false}) {
        Fresh();
        steps_.clear();
        // The value plus 1 stands for "not there yet". 0x4D00 gets 0x21 so that the copy at 0x4DD2
        // can be told from the 0 left by Fresh when the copy is not made.
        m().At(0x4D32) = at_value ? value : uint8_t(value + 1), m().At(0x4D00) = 0x21, m().At(0x4E08) = 2;
        ASSERT_TRUE(RunArcadeRoutine(machine_, entry).returned);
        EXPECT_EQ(m().At(0x4E08), at_value ? 3 : 2) << std::hex << entry;
        EXPECT_EQ(m().At(0x4DD2), at_value ? 0 : 0x21) << std::hex << entry;
        EXPECT_EQ(steps_.size(), at_value ? 0u : 1u) << std::hex << entry;
      }
    }
  }
  {
    SCOPED_TRACE("0x22FE: 0x4E08 = 0, A = 0, one request");
    Fresh();
    Queue();
    m().At(0x4E08) = 5;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x2297);
    ASSERT_TRUE(run.returned);
    // With 0x4E08 = 5 the sixth word is taken. Its step sets the index back to 0, which closes the
    // sequence.
    EXPECT_EQ(run.pcs[4], 0x22FE);
    EXPECT_EQ(m().At(0x4E08), 0);
    EXPECT_EQ(m().cpu.a, 0);
    EXPECT_EQ(m().At(0x4CC0), 0x1C);
    EXPECT_EQ(m().At(0x4CC1), 0x09);
    EXPECT_EQ(m().At(0x4CC2), 0xFF);
    EXPECT_EQ(run.pcs.back(), 0x2305);
  }
}

// --- Target choice of the five sets ---------------------------------------------------------

namespace target {

// A set's variables, as the routines use them.
struct Set {
  // The addresses of a set's position pair, its direction byte and its vector word. A routine
  // reads the first two for its call and writes the last two from the result.
  uint16_t pair, direction, vector;
};
// The pairs and the vectors of the five sets follow each other in steps of 2, from 0x4D0A and
// 0x4D1E. The directions do so only for the first four sets; the fifth has its byte apart, at
// 0x4D3C.
constexpr Set kSets[5] = {{0x4D0A, 0x4D2C, 0x4D1E},
                          {0x4D0C, 0x4D2D, 0x4D20},
                          {0x4D0E, 0x4D2E, 0x4D22},
                          {0x4D10, 0x4D2F, 0x4D24},
                          {0x4D12, 0x4D3C, 0x4D26}};

// One call of the direction choice: which routine, with HL, DE, A and BC.
struct Choice {
  uint16_t routine, hl, de;
  uint8_t a;
  // Kept for one case that checks what 0x27CB leaves in BC on its way to the call; the other cases
  // do not compare it.
  uint16_t bc;
};

}  // namespace target

// The two direction choices faked by their contracts and recorded: 0x2966
// returns HL = DE XOR 0x5A5A and A = (A + 1) AND 3, 0x291E HL = HL XOR
// 0xA5A5 and A = (A + 2) AND 3, so the word and the byte written back show
// which choice ran on what. 0x29EA is the real squared distance.
class ArcadeTargetTest : public ArcadeHighTest {
 public:
  void SetUp() override {
    ArcadeHighTest::SetUp();
    for (const uint16_t routine : {uint16_t(0x2966), uint16_t(0x291E)}) {
      Block(routine, [this, routine](ArcadeMachine& m, uint32_t machine) {
        // The registers are recorded before the fake changes any of them, since the same HL and A
        // also carry the result back.
        choices_.push_back({routine, m.cpu.HL(), m.cpu.DE(), m.cpu.a, m.cpu.BC()});
        if (routine == 0x2966) {
          // The result is made from DE here and from HL in the other branch, so it depends on what
          // each routine is given. For the target 0x221D the word is 0x221D XOR 0x5A5A = 0x7847,
          // and a direction of 3 would wrap to 0.
          m.cpu.SetHL(m.cpu.DE() ^ 0x5A5A), m.cpu.a = uint8_t((m.cpu.a + 1) & 3);
        } else {
          m.cpu.SetHL(m.cpu.HL() ^ 0xA5A5), m.cpu.a = uint8_t((m.cpu.a + 2) & 3);
        }
        const uint32_t to = game::ArcadeReadWord(machine, m.cpu.sp);
        m.cpu.sp = uint16_t(m.cpu.sp + 2);
        return to;
      });
    }
  }
  // Every set's pair 0x1100 + 0x0101 x k, direction k, vector 0xEEEE.
  void Sets() {
    // Pair and direction differ from set to set, so a routine that reads the wrong set is found
    // out. The vector 0xEEEE is a mark that none of the expected results equals, and it must
    // survive in the four sets a case does not name.
    for (uint16_t k = 0; k < 5; ++k) {
      game::ArcadeWriteWord(machine_, target::kSets[k].pair, uint16_t(0x1100 + 0x0101 * k));
      m().At(target::kSets[k].direction) = uint8_t(k);
      game::ArcadeWriteWord(machine_, target::kSets[k].vector, 0xEEEE);
    }
  }
  std::vector<target::Choice> choices_;
};

TEST_F(ArcadeTargetTest, EveryBlockExitAndItsTStatesFrom2730) {
  using T = ArcadeHighTest;
  auto none = [](T&, ArcadeMachine&) {};
  // 0x4DC1, 0x4DB6 and 0x4E04.
  auto tests = [](uint8_t c1, uint8_t b6, uint8_t state) {
    // Sets the three bytes that the first four routines test before they choose a fixed target.
    // Each test has its own exit time, so the T-states show where the chain was left: 36 after the
    // first, 60 after the second and 87 after the third in 0x2730.
    return [=](T&, ArcadeMachine& m) { m.At(0x4DC1) = c1, m.At(0x4DB6) = b6, m.At(0x4E04) = state; };
  };
  auto byte = [](uint16_t at, uint8_t v) { return [=](T&, ArcadeMachine& m) { m.At(at) = v; }; };
  auto hl = [](uint16_t v) { return [v](T&, ArcadeMachine& m) { m.cpu.SetHL(v); }; };
  std::vector<ExitCase> cases = {
      {0x2730, "bit 0 of 4DC1h set", tests(0x01, 0, 3), 0x2758, 36, 0},
      {0x2730, "4DB6h not 0", tests(0x00, 5, 3), 0x2758, 60, 0},
      {0x2730, "4E04h not 3", tests(0x00, 0, 2), 0x2758, 87, 0},
      {0x2730, "CALL 2966h", tests(0x00, 0, 3), 0x2966, 138, 0x2751},
      {0x2758, "CALL 2966h", none, 0x2966, 66, 0x2765},
      {0x276C, "bit 0 set", tests(0xFF, 0, 3), 0x278E, 36, 0},
      {0x276C, "4E04h not 3", tests(0xFE, 0, 4), 0x278E, 63, 0},
      {0x276C, "CALL 2966h", tests(0x00, 5, 3), 0x2966, 114, 0x2787},
      {0x278E, "CALL 2966h", none, 0x2966, 119, 0x27A2},
      {0x27A9, "bit 0 set", tests(0x01, 0, 3), 0x27CB, 36, 0},
      {0x27A9, "4E04h not 3", tests(0x00, 0, 0), 0x27CB, 63, 0},
      {0x27A9, "CALL 2966h", tests(0x00, 0, 3), 0x2966, 114, 0x27C4},
      {0x27CB, "CALL 2966h", none, 0x2966, 160, 0x27EA},
      {0x27F1, "bit 0 set", tests(0x01, 0, 3), 0x2813, 36, 0},
      {0x27F1, "4E04h not 3", tests(0x00, 0, 2), 0x2813, 63, 0},
      {0x27F1, "both tests passed", tests(0x00, 0, 3), 0x2800, 58, 0},
      {0x2800, "CALL 2966h", none, 0x2966, 56, 0x280C},
      {0x2813, "CALL 29EAh", none, 0x29EA, 45, 0x281E},
      {0x281E, "distance 0x3F", hl(0x003F), 0x2800, 44, 0},
      {0x281E, "distance 0x40", hl(0x0040), 0x2966, 105, 0x2834},
      {0x283B, "flag 0", byte(0x4DAC, 0), 0x2855, 32, 0},
      {0x283B, "CALL 2966h", byte(0x4DAC, 1), 0x2966, 83, 0x284E},
      {0x2855, "CALL 291Eh", none, 0x291E, 46, 0x285E},
      {0x2865, "flag 0", byte(0x4DAD, 0), 0x287F, 32, 0},
      {0x2865, "CALL 2966h", byte(0x4DAD, 0x80), 0x2966, 83, 0x2878},
      {0x287F, "CALL 291Eh", none, 0x291E, 46, 0x2888},
      {0x288F, "flag 0", byte(0x4DAE, 0), 0x28A9, 32, 0},
      {0x288F, "CALL 2966h", byte(0x4DAE, 0xFF), 0x2966, 83, 0x28A2},
      {0x28A9, "CALL 291Eh", none, 0x291E, 46, 0x28B2},
      {0x28B9, "flag 0", byte(0x4DAF, 0), 0x28D3, 32, 0},
      {0x28B9, "CALL 2966h", byte(0x4DAF, 2), 0x2966, 83, 0x28CC},
      {0x28D3, "CALL 291Eh", none, 0x291E, 46, 0x28DC},
      {0x28E3, "flag 0", byte(0x4DA7, 0), 0x28FE, 32, 0},
      {0x28E3, "CALL 2966h", byte(0x4DA7, 1), 0x2966, 93, 0x28F7},
      {0x28FE, "CALL 2966h", none, 0x2966, 118, 0x2917},
  };
  // The tails and return points come from the program's own tables, so an entry added there is
  // tested here too. Each is one block that stores HL and A and returns in 39 T-states.
  for (const auto& tail : game::kArcadeTargetTails) cases.push_back({tail.entry, "RET", none, kRet, 39, 0});
  for (const auto& [at, tail] : game::kArcadeTargetReturns) cases.push_back({at, "RET", none, kRet, 39, 0});
  CheckExits(cases, {});
}

// Each routine from RAM cases: the choice it calls with the set's pair and
// direction (and the target for 0x2966), and the word and byte that come
// back written into that set alone.
TEST_F(ArcadeTargetTest, EachSetGetsItsTargetAndWritesTheResultBack) {
  struct Case {
    std::string name;
    uint16_t entry;
    // An index into kSets from 0, while the case names and the traces count the sets from 1.
    int set;  // 0-4
    std::vector<std::pair<uint16_t, uint16_t>> words;
    std::vector<std::pair<uint16_t, uint8_t>> bytes;
    // The target is compared just for 0x2966; the random choice takes none, so its cases carry 0
    // here.
    uint16_t routine, target;  // the choice called; DE for 0x2966
    uint16_t returnPoint;
  };
  // Two sums traced. Set 2: 4 x 0x00FF is 0x03FC, plus 0x1010 gives 0x140C. Set 3: P is 0x2020 + 2
  // x 0x0001 = 0x2022; each byte is doubled and reduced apart, 0x44 - 0x30 = 0x14 and 0x40 - 0x18
  // = 0x28, which gives 0x2814.
  const std::vector<Case> cases = {
      {"4DC1h bit 0: the pair at 4D39h", 0x2730, 0, {{0x4D39, 0x3344}}, {{0x4DC1, 0x01}, {0x4E04, 3}}, 0x2966, 0x3344,
       0x2765},
      {"all three pass: 221Dh", 0x2730, 0, {{0x4D39, 0x3344}}, {{0x4E04, 3}}, 0x2966, 0x221D, 0x2751},
      {"4E04h = 2: the pair at 4D39h", 0x2730, 0, {{0x4D39, 0x3344}}, {{0x4E04, 2}}, 0x2966, 0x3344, 0x2765},
      {"4DB6h not 0: the pair at 4D39h", 0x2730, 0, {{0x4D39, 0x3344}}, {{0x4DB6, 5}, {0x4E04, 3}}, 0x2966, 0x3344,
       0x2765},
      {"set 2 does not test 4DB6h: 391Dh", 0x276C, 1, {}, {{0x4DB6, 5}, {0x4E04, 3}}, 0x2966, 0x391D, 0x2787},
      {"set 2: 4 x 00FFh + 1010h, the low byte's carry in the high", 0x276C, 1, {{0x4D1C, 0x00FF}, {0x4D39, 0x1010}},
       {{0x4E04, 2}}, 0x2966, 0x140C, 0x27A2},
      {"set 2 with bit 0 set: 4 x 4000h + 0102h, bits above 15 dropped", 0x276C, 1,
       {{0x4D1C, 0x4000}, {0x4D39, 0x0102}}, {{0x4DC1, 0x03}, {0x4E04, 3}}, 0x2966, 0x0102, 0x27A2},
      {"set 3: 2040h", 0x27A9, 2, {}, {{0x4E04, 3}}, 0x2966, 0x2040, 0x27C4},
      {"set 3: P = 2022h, 2P - 1830h byte by byte", 0x27A9, 2, {{0x4D1C, 0x0001}, {0x4D39, 0x2020}, {0x4D0A, 0x1830}},
       {{0x4E04, 1}}, 0x2966, 0x2814, 0x27EA},
      {"set 3: P = 221Eh, 2P - 2020h byte by byte", 0x27A9, 2, {{0x4D1C, 0x00FF}, {0x4D39, 0x2020}, {0x4D0A, 0x2020}},
       {{0x4DC1, 0x01}}, 0x2966, 0x241C, 0x27EA},
      {"set 4: 3B40h", 0x27F1, 3, {}, {{0x4E04, 3}}, 0x2966, 0x3B40, 0x280C},
      {"set 4 at squared distance 58 from 4D39h: 3B40h", 0x27F1, 3, {{0x4D39, 0x171A}, {0x4D10, 0x1413}},
       {{0x4E04, 2}}, 0x2966, 0x3B40, 0x280C},
      {"set 4 at squared distance 64 from 4D39h: that pair", 0x27F1, 3, {{0x4D39, 0x141B}, {0x4D10, 0x1413}},
       {{0x4DC1, 0x01}}, 0x2966, 0x141B, 0x2834},
      {"set 1 flag 0: at random", 0x283B, 0, {}, {{0x4DAC, 0}}, 0x291E, 0, 0x285E},
      {"set 1 flag set: 2E2Ch", 0x283B, 0, {}, {{0x4DAC, 0x40}}, 0x2966, 0x2E2C, 0x284E},
      {"set 2 flag 0: at random", 0x2865, 1, {}, {{0x4DAD, 0}}, 0x291E, 0, 0x2888},
      {"set 2 flag set: 2E2Ch", 0x2865, 1, {}, {{0x4DAD, 1}}, 0x2966, 0x2E2C, 0x2878},
      {"set 3 flag 0: at random", 0x288F, 2, {}, {{0x4DAE, 0}}, 0x291E, 0, 0x28B2},
      {"set 3 flag set: 2E2Ch", 0x288F, 2, {}, {{0x4DAE, 0xFF}}, 0x2966, 0x2E2C, 0x28A2},
      {"set 4 flag 0: at random", 0x28B9, 3, {}, {{0x4DAF, 0}}, 0x291E, 0, 0x28DC},
      {"set 4 flag set: 2E2Ch", 0x28B9, 3, {}, {{0x4DAF, 7}}, 0x2966, 0x2E2C, 0x28CC},
      {"set 5 flag set: set 2's pair", 0x28E3, 4, {{0x4D0C, 0x3010}}, {{0x4DA7, 1}}, 0x2966, 0x3010, 0x28F7},
      {"set 5 flag 0: 2 x 2020h - 3010h byte by byte", 0x28E3, 4, {{0x4D39, 0x2020}, {0x4D0C, 0x3010}},
       {{0x4DA7, 0}}, 0x2966, 0x1030, 0x2917},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{:04X} {}", c.entry, c.name));
    Fresh();
    Sets();
    // The case's words go in after Sets, because some of them replace a pair that Sets has
    // written, such as set 1's at 0x4D0A or set 4's at 0x4D10.
    for (const auto& [at, w] : c.words) game::ArcadeWriteWord(machine_, at, w);
    for (const auto& [at, v] : c.bytes) m().At(at) = v;
    choices_.clear();
    const RoutineRun run = RunArcadeRoutine(machine_, c.entry);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(run.pcs.back(), c.returnPoint);
    ASSERT_EQ(choices_.size(), 1u);
    const target::Choice& got = choices_[0];
    const target::Set& set = target::kSets[c.set];
    // The pair is read back from RAM and not computed from the index, so the comparison holds for
    // cases that replaced it. The routines leave the pair as it is, so reading it after the run is
    // the same as before.
    const uint16_t pair = Word(set.pair);
    const uint8_t direction = uint8_t(c.set);
    EXPECT_EQ(got.routine, c.routine);
    EXPECT_EQ(got.hl, pair);
    EXPECT_EQ(got.a, direction);
    if (c.routine == 0x2966) {
      EXPECT_EQ(got.de, c.target);
    }
    // The expected word is worked out with the fake's own rule, from the target for 0x2966 and
    // from the pair for 0x291E. Finding it in the vector shows both that the right choice ran and
    // that its result, not some older HL, was stored.
    const uint16_t word = c.routine == 0x2966 ? uint16_t(c.target ^ 0x5A5A) : uint16_t(pair ^ 0xA5A5);
    const uint8_t back = uint8_t((direction + (c.routine == 0x2966 ? 1 : 2)) & 3);
    EXPECT_EQ(Word(set.vector), word);
    EXPECT_EQ(m().At(set.direction), back);
    EXPECT_EQ(m().cpu.HL(), word);
    EXPECT_EQ(m().cpu.a, back);
    // The check over the other four sets finds a tail that writes to a neighbour's variables,
    // which the set's own values alone would not show.
    for (int k = 0; k < 5; ++k) {
      if (k == c.set) continue;
      EXPECT_EQ(Word(target::kSets[k].vector), 0xEEEE) << "set " << k + 1;
      EXPECT_EQ(m().At(target::kSets[k].direction), k) << "set " << k + 1;
    }
  }
  {
    SCOPED_TRACE("0x27CB leaves set 1's pair in BC on the way to the call");
    Fresh();
    Sets();
    game::ArcadeWriteWord(machine_, 0x4D0A, 0x1830);
    choices_.clear();
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x27CB).returned);
    ASSERT_EQ(choices_.size(), 1u);
    EXPECT_EQ(choices_[0].bc, 0x1830);
  }
}

// Each return point of the routines' calls writes its set's word and byte
// as the set's tail does, and answers at the tail's own routine.
TEST_F(ArcadeTargetTest, TheReturnPointsAreEntriesOfTheirSetsTails) {
  for (const auto& [at, tail] : game::kArcadeTargetReturns) {
    SCOPED_TRACE(fmt::format("{:04X} -> {:04X}", at, tail));
    const uint16_t shared = tail;  // a structured binding cannot be captured (C++20)
    const auto named = std::find_if(game::kArcadeTargetTails.begin(), game::kArcadeTargetTails.end(),
                                    [shared](const game::ArcadeTargetTail& t) { return t.entry == shared; });
    ASSERT_NE(named, game::kArcadeTargetTails.end());
    // A tail is matched to a set by both its addresses. If the two belonged to different sets no
    // match would be found and the test would stop at the ASSERT below.
    const auto set = std::find_if(std::begin(target::kSets), std::end(target::kSets), [&](const target::Set& s) {
      return s.vector == named->vector && s.direction == named->direction;
    });
    ASSERT_NE(set, std::end(target::kSets)) << "the tail writes one set's variables";
    // The table holds four bytes per PC. Equal entries mean that both addresses are answered by
    // the same routine, which is stronger than both merely giving the same result.
    EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * uint32_t(at)),
              rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * uint32_t(tail)));
    Fresh();
    Sets();
    Stack({kRet});
    // Values that no Sets entry contains are put in HL and A, as if a direction choice had just
    // returned them, so the stores can be told from the old content.
    m().cpu.SetHL(0x1357), m().cpu.a = 0x02;
    EXPECT_EQ(Dispatch(at), (std::pair<uint16_t, uint32_t>{kRet, 39}));
    EXPECT_EQ(Word(set->vector), 0x1357);
    EXPECT_EQ(m().At(set->direction), 0x02);
    for (const target::Set& other : target::kSets) {
      if (other.vector != set->vector) {
        EXPECT_EQ(Word(other.vector), 0xEEEE);
      }
    }
  }
}

// --- Table-entry sound records and the output stage ---------------------------------------

// The first record of driver 2 (IX), its output block (IY) and table (HL),
// and a step-mode table of ours: mode 0 keeps, 1 always decrements, 2, 3
// and 4 decrement on the counter's zero bits 0, 0-1 and 0-2, the others keep.
class ArcadeTableRecordTest : public ArcadeHighTest {
 public:
  // The first two are RAM addresses and kTable is in the program image, where an entry has eight
  // bytes and belongs to the request bit of the same number.
  static constexpr uint16_t kRecord = 0x4E9C, kBlock = 0x4E8C, kTable = 0x3B30;
  static constexpr uint16_t kSteps[5] = {0x2F22, 0x2F26, 0x2F2B, 0x2F3C, 0x2F43};
  void SetUp() override {
    ArcadeHighTest::SetUp();
    // All 16 words of the jump table get a target. The modes from 5 up share the routine of mode
    // 0, so a mode of 8 or more, which arises when bit 7 of +9 is set, leads to a valid block that
    // keeps the value.
    for (uint16_t k = 0; k < 16; ++k) ProgramWord(uint16_t(0x2F02 + 2 * k), k < 5 ? kSteps[k] : kSteps[0]);
  }
  // Returns a reference into the machine's RAM, so tests can both set and read a record byte by
  // its offset from IX.
  uint8_t& R(int offset) { return m().At(uint32_t(kRecord + offset)); }
  std::vector<uint8_t> Bytes(uint16_t at, int n) { return std::vector<uint8_t>(&m().At(at), &m().At(at) + n); }
  // The processor called as driver 2 calls it: the result in A.
  RoutineRun Process() {
    // The three registers are loaded for each call because the processor is free to change them;
    // all state that lasts from one call to the next is in the record.
    m().cpu.ix = kRecord, m().cpu.iy = kBlock, m().cpu.SetHL(kTable);
    return RunArcadeRoutine(machine_, 0x2DEE);
  }
  // Entry k of the table: bytes 0-7 (they go to +3..+10).
  void Entry(int k, std::array<uint8_t, 8> bytes) {
    // Byte i of the entry ends up at +3 + i of the record: 0 is the shift byte +3, 1 the start
    // value +4, 2 the step +5, 3 the period +6, 5 the repeat count +8 and 6 the value +9.
    for (int i = 0; i < 8; ++i) Program(uint16_t(kTable + 8 * k + i), {bytes[std::size_t(i)]});
  }
};

TEST_F(ArcadeTableRecordTest, EveryBlockExitAndItsTStatesFrom2D0C) {
  using T = ArcadeHighTest;
  auto none = [](T&, ArcadeMachine&) {};
  // The record at 0x4E9C (IX) with the given bytes, IY its block, HL the table.
  auto rec = [](std::vector<std::pair<int, uint8_t>> bytes) {
    return [bytes](T&, ArcadeMachine& m) {
      m.cpu.ix = kRecord, m.cpu.iy = kBlock, m.cpu.SetHL(kTable);
      for (const auto& [at, v] : bytes) m.At(uint32_t(kRecord + at)) = v;
    };
  };
  auto bits = [](uint8_t c, uint8_t e, uint8_t b) { return [=](T&, ArcadeMachine& m) { m.cpu.c = c, m.cpu.e = e, m.cpu.b = b; }; };
  // Bit 7 of E with B = 8 names entry 7, which begins 7 x 8 = 56 bytes into the table. Its byte 6
  // becomes +9, whose bit 7 decides between the two exits of 495 and 528 T-states. The byte is
  // stored directly in the program image.
  auto start = [](uint8_t entryByte6) {
    return [entryByte6](T&, ArcadeMachine& m) {
      m.cpu.ix = kRecord, m.cpu.iy = kBlock, m.cpu.SetHL(kTable), m.cpu.e = 0x80, m.cpu.b = 8;
      rex::Store<uint8_t>(game::ArcadeProgramImage + kTable + 56 + 6, entryByte6);
    };
  };
  auto counter = [](uint8_t v) { return [v](T&, ArcadeMachine& m) { m.At(0x4C84) = v; }; };
  // For the blocks after the sum: A is the shift count, B the loop's counter and HL the value. IX
  // and IY are set as well, since the write to the output block and the step dispatch at its end
  // go through them.
  auto regs = [](uint8_t a, uint8_t b, uint16_t hl) {
    return [=](T&, ArcadeMachine& m) { m.cpu.a = a, m.cpu.b = b, m.cpu.SetHL(hl), m.cpu.ix = kRecord, m.cpu.iy = kBlock; };
  };
  // The step modes hand their decision on in Z: when it is set the value is decremented, when it
  // is clear the value is returned as it is.
  auto flagZ = [](bool z) { return [z](T&, ArcadeMachine& m) { m.cpu.ix = kRecord, m.cpu.f = z ? Zf : 0; }; };
  const std::vector<ExitCase> cases = {
      {0x2D0C, "CALL 2DEEh", none, 0x2DEE, 55, 0x2D1A},
      {0x2D1A, "CALL 2DEEh", none, 0x2DEE, 68, 0x2D2B},
      {0x2D2B, "CALL 2DEEh", none, 0x2DEE, 68, 0x2D3C},
      {0x2D3C, "RET", none, kRet, 40, 0},
      {0x2DEE, "mask 0", rec({}), 0x2DF4, 30, 0},
      {0x2DEE, "mask set", rec({{0, 0x04}}), 0x2E1B, 35, 0},
      {0x2DF4, "already idle", rec({}), kRet, 34, 0},
      {0x2DF4, "clearing", rec({{2, 0x04}}), kRet, 194, 0},
      {0x2E1B, "falls into 2E20h", none, 0x2E20, 18, 0},
      {0x2E20, "bit found", bits(0x80, 0x80, 8), 0x2E29, 20, 0},
      {0x2E20, "next bit", bits(0x01, 0x80, 8), 0x2E20, 36, 0},
      {0x2E20, "none left", bits(0x00, 0x01, 1), kRet, 41, 0},
      {0x2E29, "running", [](T&, ArcadeMachine& m) { m.cpu.ix = kRecord, m.cpu.e = 0x80, m.At(kRecord + 2) = 0x80; },
       0x2E6E, 35, 0},
      {0x2E29, "new, +9 bit 7 set", start(0x80), 0x2E6E, 495, 0},
      {0x2E29, "new, +9 bit 7 clear", start(0x7F), 0x2E6E, 528, 0},
      {0x2E6E, "period running", rec({{12, 2}}), 0x2ECD, 35, 0},
      {0x2E6E, "+8 is 0", rec({{12, 1}, {8, 0}}), 0x2E89, 65, 0},
      {0x2E6E, "+8 not exhausted", rec({{12, 1}, {8, 2}}), 0x2E89, 95, 0},
      {0x2E6E, "request ended", rec({{12, 1}, {8, 1}}), 0x2DEE, 146, 0},
      {0x2E89, "no alternation", rec({{6, 0x05}}), 0x2EAD, 77, 0},
      {0x2E89, "phase was 0", rec({{6, 0x85}, {13, 0}}), 0x2ECD, 173, 0},
      {0x2E89, "phase was 1", rec({{6, 0x85}, {13, 1}}), 0x2EAD, 191, 0},
      {0x2EAD, "+11 bit 3 set", rec({{11, 0x08}}), 0x2ECD, 175, 0},
      {0x2EAD, "+11 bit 3 clear", rec({{11, 0x07}}), 0x2ECD, 189, 0},
      {0x2ECD, "+3 bits 4-6 zero", rec({{3, 0x8F}}), 0x2EE8, 106, 0},
      {0x2ECD, "+3 bits 4-6 not zero", rec({{3, 0x30}}), 0x2EE4, 117, 0},
      {0x2EE4, "falls into 2EE5h", none, 0x2EE5, 4, 0},
      {0x2EE5, "B not 0 after", regs(0, 2, 1), 0x2EE5, 24, 0},
      {0x2EE5, "B 0 after", regs(0, 1, 1), 0x2EE8, 19, 0},
      {0x2EE8, "falls into 2EFEh", regs(0, 0, 0x1234), 0x2EFE, 116, 0},
      {0x2EFE, "RST 20h", rec({{11, 3}}), 0x0020, 30, 0x2F02},
      {0x2F22, "RET", rec({}), kRet, 29, 0},
      {0x2F26, "JR 2F34h", rec({}), 0x2F34, 31, 0},
      {0x2F2B, "falls into 2F30h", counter(0), 0x2F30, 20, 0},
      {0x2F30, "Z", flagZ(true), 0x2F34, 24, 0},
      {0x2F30, "not Z", flagZ(false), kRet, 30, 0},
      {0x2F34, "nibble 0", regs(0x30, 0, 0), kRet, 18, 0},
      {0x2F34, "decremented", regs(0x35, 0, 0), kRet, 45, 0},
      {0x2F3C, "JR 2F30h", counter(1), 0x2F30, 32, 0},
      {0x2F43, "JR 2F30h", counter(1), 0x2F30, 32, 0},
  };
  CheckExits(cases, {});
}

TEST_F(ArcadeTableRecordTest, TheOutputStageShiftsWritesNibblesAndSteps) {
  {
    SCOPED_TRACE("HL = 0x1234 writes 0x34, 0x43, 0x12, 0x21; C = bit 3 of H");
    m().cpu.ix = kRecord, m().cpu.iy = kBlock, m().cpu.SetHL(0x1234), m().cpu.f = 0;
    Dispatch(0x2EE8);
    // Each byte is followed by itself with the nibbles exchanged, 0x34 then 0x43 and 0x12 then
    // 0x21. The low nibble of the four cells thus gives the digits of HL from the lowest up.
    EXPECT_EQ(Bytes(kBlock, 4), (std::vector<uint8_t>{0x34, 0x43, 0x12, 0x21}));
    EXPECT_EQ(m().cpu.a, 0x21);
    EXPECT_EQ(m().cpu.f & C, 0) << "bit 3 of 0x12";
  }
  // One doubling per count, with the bits above 15 lost: 0x1234 x 2 is 0x2468 and x 8 is 0x91A0.
  // From 15 on nothing is left, because bit 0 of 0x1234 is 0, yet the loop still runs its full
  // count.
  for (const auto& [count, expected] : {std::pair<uint8_t, uint16_t>{1, 0x2468}, {3, 0x91A0}, {15, 0x0000},
                                        {16, 0x0000}, {17, 0x0000}}) {
    SCOPED_TRACE(fmt::format("a shift of {} from 0x1234 at 2EE4h", count));
    Fresh();
    m().cpu.ix = kRecord, m().cpu.iy = kBlock, m().cpu.SetHL(0x1234), m().cpu.a = count;
    for (int i = 0; i < 4; ++i) m().At(kBlock + uint32_t(i)) = 0x5A;
    R(11) = 0, R(15) = 0x77;
    // To the step dispatch, then on through the restart 0x20 (which takes
    // HL for the step routine's address) to the return.
    const RoutineRun run = RunArcadeRoutine(machine_, 0x2EE4, {}, 0x2EFE);
    EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x2EE5), count) << "one block per doubling";
    EXPECT_EQ(m().cpu.HL(), expected);
    EXPECT_EQ(m().cpu.b, 0);
    // The first run was stopped at 0x2EFE and did not return, so its sentinel is still on the
    // stack. SP is put back before the second run pushes its own.
    m().cpu.sp = kStackTop;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x2EFE).returned);
    EXPECT_EQ(Bytes(kBlock, 4), (std::vector<uint8_t>{uint8_t(expected), uint8_t(expected << 4 | (expected & 0xFF) >> 4),
                                                       uint8_t(expected >> 8), uint8_t((expected >> 8) << 4 | expected >> 12)}));
    EXPECT_EQ(m().cpu.a, 0x77) << "mode 0 returns +15";
  }
  {
    SCOPED_TRACE("0x2ECD: +14 plus +5 unshifted with H = 0 when +3 bits 4-6 are 0; 7 the largest shift");
    R(14) = 0xF0, R(5) = 0x20, R(3) = 0x8F, R(11) = 0, R(15) = 0x42;
    // HL starts at 0xFFFF to show that the block clears H: 0xF0 + 0x20 is 0x110, and only 0x10 may
    // appear, in +14 and in HL alike.
    m().cpu.ix = kRecord, m().cpu.iy = kBlock, m().cpu.SetHL(0xFFFF);
    RunArcadeRoutine(machine_, 0x2ECD, {}, 0x2EFE);
    EXPECT_EQ(R(14), 0x10);
    EXPECT_EQ(m().cpu.HL(), 0x0010);
    EXPECT_EQ(Bytes(kBlock, 4), (std::vector<uint8_t>{0x10, 0x01, 0x00, 0x00}));
    R(3) = 0xF0;  // bits 4-6: 7
    m().cpu.sp = kStackTop;
    RunArcadeRoutine(machine_, 0x2ECD, {}, 0x2EFE);
    EXPECT_EQ(R(14), 0x30);
    // The second pass adds 0x20 to the stored 0x10, and the shift of 7 taken from bits 4-6 of 0xF0
    // makes 0x30 into 0x1800. Bit 7 of +3 takes no part in the count.
    EXPECT_EQ(m().cpu.HL(), 0x30 << 7);
    EXPECT_EQ(Bytes(kBlock, 4), (std::vector<uint8_t>{0x00, 0x00, 0x18, 0x81}));
  }
  {
    SCOPED_TRACE("0x2EAD with +11 bit 3 set: +9 still steps, +15 kept");
    Fresh();
    // The period end adds +7 to +4 and +10 to +9: 0x10 + 0xF8 wraps to 0x08, and 0x20 + 0x05 is
    // 0x25. +15 holds 0x99, which neither sum could produce, so it shows whether +9 was copied.
    R(4) = 0x10, R(7) = 0xF8, R(9) = 0x20, R(10) = 0x05, R(11) = 0x08, R(15) = 0x99, R(3) = 0, R(5) = 0;
    m().cpu.ix = kRecord, m().cpu.iy = kBlock;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x2EAD).returned);
    EXPECT_EQ(R(4), 0x08);
    EXPECT_EQ(R(14), 0x08);
    EXPECT_EQ(R(9), 0x25);
    EXPECT_EQ(R(15), 0x99);
    EXPECT_EQ(m().cpu.a, 0x99) << "mode 8 keeps";
    R(11) = 0x01;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x2EAD).returned);
    EXPECT_EQ(R(9), 0x2A);
    // With bit 3 of +11 clear the new +9, 0x2A, is copied to +15. Mode 1 then works on it in the
    // same run: the low nibble 0xA becomes 9 and the high nibble is dropped.
    EXPECT_EQ(R(15), 0x09) << "+9 copied, then mode 1 decrements and drops the high nibble";
  }
}

TEST_F(ArcadeTableRecordTest, TheStepModesDecrementTheLowNibbleOnlyWhenTheirRuleSays) {
  // Each call starts from a fresh machine, so the value given is the one the mode works on. The
  // step dispatch is entered directly, without the processor in front of it.
  auto step = [&](int mode, uint8_t value, uint8_t counter) {
    Fresh();
    R(11) = uint8_t(mode), R(15) = value, m().At(0x4C84) = counter;
    m().cpu.ix = kRecord;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x2EFE);
    EXPECT_TRUE(run.returned);
    return m().cpu.a;
  };
  for (int mode = 0; mode < 5; ++mode) {
    SCOPED_TRACE(mode);
    for (const uint8_t counter : {0, 1, 2, 3, 4, 5, 6, 7, 8}) {
      // The mask names the counter bits that must be 0 for a decrement: mode 2 acts on every
      // second count, mode 3 on every fourth and mode 4 on every eighth. Mode 1 does not ask the
      // counter and mode 0 never decrements.
      const uint8_t mask = std::array<uint8_t, 5>{0, 0, 1, 3, 7}[std::size_t(mode)];
      const bool decrements = mode == 1 || (mode >= 2 && (counter & mask) == 0);
      // A low nibble of 0 is not decremented below 0. A comes back as 0, but the stored byte keeps
      // its 0x30, since the routine returns before it writes; with 0x35 both become 0x04.
      EXPECT_EQ(step(mode, 0x30, counter), decrements ? 0 : 0x30) << "a low nibble of 0, counter " << int(counter);
      EXPECT_EQ(R(15), 0x30);
      EXPECT_EQ(step(mode, 0x35, counter), decrements ? 0x04 : 0x35) << "counter " << int(counter);
      EXPECT_EQ(R(15), decrements ? 0x04 : 0x35);
    }
  }
}

TEST_F(ArcadeTableRecordTest, TheProcessorServesTheHighestRequestThroughItsEntry) {
  {
    SCOPED_TRACE("idle: 30 + 34 T-states, nothing written, A = 0");
    // The whole area is marked except the two bytes that make the record idle, the request mask +0
    // and the running bit +2. The same condition is used again in the check, so a write to any
    // other byte is found.
    for (uint32_t a = 0x4E80; a < 0x4EF0; ++a) m().At(a) = a == kRecord || a == kRecord + 2 ? 0 : 0x5A;
    m().cpu.a = 0x77;
    const RoutineRun run = Process();
    EXPECT_EQ(run.pcs, (std::vector<uint16_t>{0x2DEE, 0x2DF4}));
    EXPECT_EQ(run.tstates, 30u + 34);
    for (uint32_t a = 0x4E80; a < 0x4EF0; ++a) ASSERT_EQ(m().At(a), a == kRecord || a == kRecord + 2 ? 0 : 0x5A) << a;
    EXPECT_EQ(m().cpu.a, 0);
  }
  {
    SCOPED_TRACE("the first call after the last bit went clears eight bytes once");
    Fresh();
    for (int i = 0; i < 16; ++i) R(i) = 0x5A;
    for (int i = 0; i < 4; ++i) m().At(kBlock + uint32_t(i)) = 0x5A;
    // No request, but +2 still names a running bit: this is the state right after the last bit
    // went. The call has to clear +2, +13, +14, +15 and the four output bytes.
    R(0) = 0;
    m().cpu.a = 0x77;
    Process();
    EXPECT_EQ(m().cpu.a, 0);
    for (int i : {2, 13, 14, 15}) EXPECT_EQ(R(i), 0) << i;
    for (int i : {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) EXPECT_EQ(R(i), 0x5A) << i;
    EXPECT_EQ(Bytes(kBlock, 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    // The cells are marked again to show that the second call does not write them. +2 is now 0, so
    // the idle record returns early after 64 T-states and leaves the block free for another
    // writer.
    for (int i = 0; i < 4; ++i) m().At(kBlock + uint32_t(i)) = 0x11;
    const RoutineRun again = Process();
    EXPECT_EQ(again.tstates, 30u + 34);
    EXPECT_EQ(Bytes(kBlock, 4), (std::vector<uint8_t>{0x11, 0x11, 0x11, 0x11})) << "written once only";
  }
  {
    SCOPED_TRACE("a new request copies its entry; repeat 0 never ends; a period of 0 lasts 256 calls");
    Fresh();
    Entry(5, {0x00, 0x21, 0x00, 0x00, 0x00, 0x00, 0x8C, 0x00});  // period 0, repeat 0, +9 bit 7 set
    R(0) = 0x20, R(15) = 0x66, R(13) = 0x44;
    Process();
    EXPECT_EQ(Bytes(kRecord + 3, 8), (std::vector<uint8_t>{0x00, 0x21, 0x00, 0x00, 0x00, 0x00, 0x8C, 0x00}));
    EXPECT_EQ(R(2), 0x20);
    // +11 is the high nibble of +9, so 0x8C gives 8. Its bit 3 is the old bit 7, which is why it
    // also tells the later blocks not to copy +9 to +15.
    EXPECT_EQ(R(11), 0x08);
    EXPECT_EQ(R(15), 0x66) << "+9 bit 7 set: +15 and +13 not set";
    EXPECT_EQ(R(13), 0x44);
    EXPECT_EQ(R(12), 0xFF) << "0 reloaded, then the first decrement";
    int periodEnds = 0;
    // The starting call made the first decrement, from 0 to 0xFF. The counter then reaches 0 in
    // the loop's passes 255 and 511, the 256th and 512th calls with the start counted, and 600
    // calls are enough to see both.
    for (int call = 1; call < 600; ++call) {
      const RoutineRun run = Process();
      periodEnds += std::count(run.pcs.begin(), run.pcs.end(), 0x2E89);
    }
    EXPECT_EQ(periodEnds, 2) << "calls 256 and 512";
    EXPECT_EQ(R(0), 0x20) << "repeat 0 never ends it";
  }
  {
    SCOPED_TRACE("alternation: +5 changes sign and +13 bit 0 goes 1, 0, 1 at each period end");
    Fresh();
    Entry(0, {0x00, 0x00, 0x03, 0x81, 0x00, 0x00, 0x00, 0x00});  // period 1, alternating
    R(0) = 0x01;  // the starting call ends its first period at once
    std::vector<uint8_t> fives, phases;
    std::vector<uint16_t> exits;
    for (int call = 0; call < 4; ++call) {
      const RoutineRun run = Process();
      const auto at = std::find(run.pcs.begin(), run.pcs.end(), 0x2E89);
      ASSERT_NE(at, run.pcs.end());
      // The block after the period end tells which half of the alternation was reached: 0x2ECD
      // while the phase was 0, and 0x2EAD, where the record's values step, only when it was 1. The
      // start values thus change at every second period end.
      exits.push_back(*(at + 1));
      fives.push_back(R(5)), phases.push_back(R(13));
    }
    EXPECT_EQ(fives, (std::vector<uint8_t>{0xFD, 0x03, 0xFD, 0x03}));
    EXPECT_EQ(phases, (std::vector<uint8_t>{1, 0, 1, 0}));
    EXPECT_EQ(exits, (std::vector<uint16_t>{0x2ECD, 0x2EAD, 0x2ECD, 0x2EAD}));
  }
  {
    SCOPED_TRACE("the starting call with period 1 and repeat 1: the mask ANDed is ~(low byte of IX + 11)");
    // IX + 11 = 0x4EA7: the complement 0x58 clears bit 7 but keeps bit 3.
    Fresh();
    Entry(7, {0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00});
    Entry(6, {0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00});
    Entry(3, {0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00});
    R(0) = 0xC0;
    Process();
    EXPECT_EQ(R(0), 0x40) << "0xC0 AND 0x58";
    EXPECT_EQ(R(2), 0x40) << "bit 6 starts in the same call";
    Fresh();
    R(0) = 0x08;
    Process();
    EXPECT_EQ(R(0), 0x08) << "0x08 AND 0x58: the request goes on";
    EXPECT_EQ(R(2), 0x08);
    EXPECT_EQ(R(12), 0xFF) << "its period now 256 calls";
  }
  {
    SCOPED_TRACE("a higher bit takes over; when it ends the lower restarts from its entry");
    Fresh();
    Entry(1, {0x00, 0x40, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00});  // bit 1: period 3, endless
    Entry(4, {0x00, 0x70, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00});  // bit 4: period 2, once
    R(0) = 0x02;
    Process();
    Process();
    // +14 was set to 0x40 at the start and grew by 1 in that same call and once more in the
    // second. This 0x42 is the progress that the later restart is seen to lose.
    EXPECT_EQ(R(14), 0x42) << "bit 1's +14 stepped by +5";
    R(0) = 0x12;
    Process();
    EXPECT_EQ(R(2), 0x10);
    EXPECT_EQ(R(14), 0x70);
    // The period of 2 runs out on its second call and the repeat count of 1 with it. The request
    // bit is cleared and the processor begins again with the remaining mask, so bit 1 is found in
    // the same call.
    Process();  // bit 4's period ends with its one repeat
    EXPECT_EQ(R(0), 0x02);
    EXPECT_EQ(R(2), 0x02) << "bit 1 restarted in the same call";
    EXPECT_EQ(R(14), 0x41) << "from its entry: 0x40, then + 1";
    EXPECT_EQ(R(12), 2);
  }
}

// Driver 2 over its three records, call by call, with one request on the
// first record: its entry shifts +14 by 1 (+3 = 0x10), starts at 0x20 and
// adds +5 = 1 a call; its period is 2 calls (+6) and it repeats twice (+8),
// so its third call ends a period (0x2EAD: +4 + 0x10, +9 + 0xFF, copied to
// +15) and its fourth ends the request; +9 = 0x1C gives mode 1, which
// drops +15's high nibble and decrements it every call.
TEST_F(ArcadeTableRecordTest, DriverTwoPlaysARequestCallByCall) {
  Entry(7, {0x10, 0x20, 0x01, 0x02, 0x10, 0x02, 0x1C, 0xFF});
  for (uint32_t a = 0x4E8C; a <= 0x4E9B; ++a) m().At(a) = 0x5A;
  R(0) = 0x80;
  // What one call of the driver must leave: the four output bytes of the first record and the
  // result byte behind them, at 0x4E91.
  struct Call {
    std::vector<uint8_t> block;
    uint8_t result;
  };
  const std::vector<Call> expected = {
      {{0x42, 0x24, 0x00, 0x00}, 0x0B},  // start: +14 0x20 + 1 = 0x21, shifted 0x42; 0x1C -> 0x0B
      {{0x62, 0x26, 0x00, 0x00}, 0x0A},  // period end: +14 0x30 + 1, +15 = +9 = 0x1B -> 0x0A
      {{0x64, 0x46, 0x00, 0x00}, 0x09},  // +14 0x32; +15 0x0A -> 0x09
      {{0x00, 0x00, 0x00, 0x00}, 0x00},  // the request ends: the record and its block cleared
      {{0x00, 0x00, 0x00, 0x00}, 0x00},  // idle
  };
  for (std::size_t call = 0; call < expected.size(); ++call) {
    SCOPED_TRACE(call);
    // The idle records' blocks are marked anew before each call, so the check shows for every
    // call, not just the first, that an idle record writes its result byte and nothing else.
    for (int i = 0; i < 4; ++i) m().At(0x4E92 + uint32_t(i)) = m().At(0x4E97 + uint32_t(i)) = 0x5A;
    m().At(0x4E90) = 0x5A;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x2D0C);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(Bytes(kBlock, 4), expected[call].block);
    EXPECT_EQ(m().At(0x4E91), expected[call].result);
    EXPECT_EQ(m().At(0x4E96), 0) << "the idle records' results are written too";
    EXPECT_EQ(m().At(0x4E9B), 0);
    EXPECT_EQ(m().At(0x4E90), 0);
    EXPECT_EQ(Bytes(0x4E92, 4), (std::vector<uint8_t>{0x5A, 0x5A, 0x5A, 0x5A})) << "idle since before";
    EXPECT_EQ(m().cpu.a, 0);
    EXPECT_EQ(m().cpu.f & (S | Zf | H | PV | N | C), Zf | PV) << "XOR A";
  }
  EXPECT_EQ(R(0), 0);
}

// --- Byte-stream sound records ---------------------------------------------------------------

// Driver 1's first record (IX), its block (IY) and its stream table (HL),
// our command table (0xF0 jump, 0xF1-0xF4 set +3, +4, +9, +11, 0xF5 end),
// countdowns 3, 5, 0, ... by bits 5-7 and values 0x10 + 0x11 x n by the
// low nibble; streams at 0x3C80 and 0x3CA0 for request bits 0 and 1.
class ArcadeStreamRecordTest : public ArcadeTableRecordTest {
 public:
  static constexpr uint16_t kStreamRecord = 0x4ECC, kStreamTable = 0x3BC8, kStream0 = 0x3C80, kStream1 = 0x3CA0;
  void SetUp() override {
    ArcadeTableRecordTest::SetUp();
    constexpr uint16_t kHandlers[6] = {0x2F4A, 0x2F5A, 0x2F6C, 0x2F7E, 0x2F90, 0x2FA2};
    // The low nibble of a command byte is the index. 0xF6-0xFF have no handler of their own here
    // and get the one that ends a stream.
    for (uint16_t k = 0; k < 16; ++k) ProgramWord(uint16_t(0x2D85 + 2 * k), kHandlers[k < 6 ? k : 5]);
    Program(0x3BB0, {3, 5, 0, 7, 9, 11, 13, 15});
    // A note's low nibble picks its value: 1 gives 0x21, 2 gives 0x32 and 5 gives 0x65. The two
    // nibbles differ, so exchanged halves show in the output block. The last, 0x10 + 0xFF, wraps
    // to 0x0F.
    for (uint16_t n = 0; n < 16; ++n) Program(uint16_t(0x3BB8 + n), {uint8_t(0x10 + 0x11 * n)});
    ProgramWord(kStreamTable, kStream0);
    ProgramWord(kStreamTable + 2, kStream1);
  }
  // In this class and its tests the name S means this accessor and hides the sign flag constant S
  // of the fixture, so a flag check here cannot use that constant.
  uint8_t& S(int offset) { return m().At(uint32_t(kStreamRecord + offset)); }
  // One call of the processor as driver 1 makes it. SP is set back each time so that a run that
  // ended early, or a block dispatched by hand, cannot shift the stack of the next one.
  RoutineRun Stream() {
    m().cpu.ix = kStreamRecord, m().cpu.iy = kBlock, m().cpu.SetHL(kStreamTable);
    m().cpu.sp = kStackTop;
    return RunArcadeRoutine(machine_, 0x2D44);
  }
};

TEST_F(ArcadeStreamRecordTest, EveryBlockExitAndItsTStatesFrom2CC1) {
  using T = ArcadeHighTest;
  auto none = [](T&, ArcadeMachine&) {};
  auto rec = [](std::vector<std::pair<int, uint8_t>> bytes) {
    return [bytes](T&, ArcadeMachine& m) {
      m.cpu.ix = kStreamRecord, m.cpu.iy = kBlock, m.cpu.SetHL(kStreamTable);
      for (const auto& [at, v] : bytes) m.At(uint32_t(kStreamRecord + at)) = v;
    };
  };
  // A holds 0x33 as the result just computed. When the record's mask is not 0 the block also
  // stores it, which costs 12 T-states more in the first two records, 45 against 33.
  auto mask = [](uint16_t at, uint8_t v) { return [=](T&, ArcadeMachine& m) { m.At(at) = v, m.cpu.a = 0x33; }; };
  auto bits = [](uint8_t c, uint8_t e, uint8_t b) { return [=](T&, ArcadeMachine& m) { m.cpu.c = c, m.cpu.e = e, m.cpu.b = b; }; };
  // HL at a stream byte `v`.
  auto byte = [](uint8_t v) {
    return [v](T&, ArcadeMachine& m) { m.cpu.ix = kStreamRecord, m.cpu.SetHL(0x4100), m.At(0x4100) = v; };
  };
  // The byte is given in both A and B because the blocks behind the data path take it from either
  // one. The record's +11 decides by bit 3 whether +9 or 0 goes to +15.
  auto data = [](uint8_t v, uint8_t at11) {
    return [=](T&, ArcadeMachine& m) { m.cpu.ix = kStreamRecord, m.cpu.a = v, m.cpu.b = v, m.At(kStreamRecord + 11) = at11; };
  };
  auto sum = [](uint8_t a, uint8_t at4) { return [=](T&, ArcadeMachine& m) { m.cpu.ix = kStreamRecord, m.cpu.a = a, m.At(kStreamRecord + 4) = at4; }; };
  // The stream pointer at +6 and +7 is set to 0x4100, low byte first, with two bytes waiting
  // there. The jump handler reads both as the new pointer, the others take one.
  auto pointer = [](T&, ArcadeMachine& m) {
    m.cpu.ix = kStreamRecord, m.At(kStreamRecord + 6) = 0x00, m.At(kStreamRecord + 7) = 0x41, m.At(0x4100) = 0x12, m.At(0x4101) = 0x34;
  };
  const std::vector<ExitCase> cases = {
      {0x2CC1, "CALL 2D44h", none, 0x2D44, 55, 0x2CCF},
      {0x2CCF, "mask 0", mask(0x4ECC, 0), 0x2CDA, 33, 0},
      {0x2CCF, "mask set", mask(0x4ECC, 1), 0x2CDA, 45, 0},
      {0x2CDA, "CALL 2D44h", none, 0x2D44, 55, 0x2CE8},
      {0x2CE8, "mask 0", mask(0x4EDC, 0), 0x2CF3, 33, 0},
      {0x2CE8, "mask set", mask(0x4EDC, 2), 0x2CF3, 45, 0},
      {0x2CF3, "CALL 2D44h", none, 0x2D44, 55, 0x2D01},
      {0x2D01, "mask 0", mask(0x4EEC, 0), kRet, 32, 0},
      {0x2D01, "mask set", mask(0x4EEC, 4), kRet, 53, 0},
      {0x2D44, "mask 0", rec({}), 0x2DF4, 38, 0},
      {0x2D44, "mask set", rec({{0, 0x10}}), 0x2D50, 51, 0},
      {0x2D50, "bit found", bits(0x80, 0x80, 8), 0x2D59, 20, 0},
      {0x2D50, "next bit", bits(0x01, 0x80, 8), 0x2D50, 36, 0},
      {0x2D50, "none left", bits(0x00, 0x01, 1), kRet, 41, 0},
      {0x2D59, "running", [](T&, ArcadeMachine& m) { m.cpu.ix = kStreamRecord, m.cpu.e = 1, m.At(kStreamRecord + 2) = 1; },
       0x2D66, 35, 0},
      {0x2D59, "new", [](T&, ArcadeMachine& m) { m.cpu.ix = kStreamRecord, m.cpu.e = 1, m.cpu.b = 1; }, 0x0018, 64, 0x2D64},
      {0x2D64, "JR 2D72h", none, 0x2D72, 12, 0},
      {0x2D66, "countdown 0", rec({{12, 1}}), 0x2D6C, 33, 0},
      {0x2D66, "countdown not 0", rec({{12, 2}}), 0x2DD7, 38, 0},
      {0x2D6C, "falls into 2D72h", rec({}), 0x2D72, 38, 0},
      {0x2D72, "data", byte(0xEF), 0x2DA5, 70, 0},
      {0x2D72, "command", byte(0xF3), 0x0020, 104, 0x2D85},
      {0x2DA5, "low five bits 0", data(0xE0, 0), 0x2DAD, 23, 0},
      {0x2DA5, "low five bits set", data(0x01, 0), 0x2DAD, 37, 0},
      {0x2DAD, "+11 bit 3 clear", data(0x01, 0x07), 0x2DB9, 57, 0},
      {0x2DAD, "+11 bit 3 set", data(0x01, 0x08), 0x2DB9, 59, 0},
      {0x2DB9, "RST 10h", data(0x21, 0), 0x0010, 63, 0x2DC6},
      {0x2DC6, "low five bits 0", data(0x20, 0), 0x2DD7, 42, 0},
      {0x2DC6, "RST 10h", data(0x21, 0), 0x0010, 65, 0x2DD4},
      {0x2DD4, "falls into 2DD7h", rec({}), 0x2DD7, 19, 0},
      {0x2DD7, "+13 bit 4 clear", rec({{13, 0x0F}}), 0x2DE5, 64, 0},
      {0x2DD7, "+13 bit 4 set", rec({{13, 0x10}}), 0x2DE5, 66, 0},
      {0x2DE5, "sum 0", sum(1, 0xFF), 0x2EE8, 34, 0},
      {0x2DE5, "sum not 0", sum(0, 2), 0x2EE4, 39, 0},
      {0x2F4A, "RET", pointer, kRet, 106, 0},
      {0x2F5A, "RET", pointer, kRet, 118, 0},
      {0x2F6C, "RET", pointer, kRet, 118, 0},
      {0x2F7E, "RET", pointer, kRet, 118, 0},
      {0x2F90, "RET", pointer, kRet, 118, 0},
      {0x2FA2, "JP 2DF4h", rec({{0, 3}, {2, 1}}), 0x2DF4, 71, 0},
  };
  // 0x2D72 pushes 0x2D6C before its restart pushes 0x2D85.
  CheckExits(cases, {{{0x2D72, 0x0020}, -4}});
}

TEST_F(ArcadeStreamRecordTest, TheProcessorPlaysTheHighestStreamByCountdown) {
  {
    SCOPED_TRACE("two bits: the higher plays; its commands and first note are read at once");
    // Bit 1: +3 = 0x10, +4 = 0x00, +9 = 0x3C, +11 = 0x00, then note 2 with
    // countdown index 1 (5 calls).
    Program(kStream1, {0xF1, 0x10, 0xF2, 0x00, 0xF3, 0x3C, 0xF4, 0x00, 0x22, 0xF5});
    Program(kStream0, {0x01, 0xF5});
    // Both request bits are set at once, and the search starts at bit 7, so bit 1 is served and
    // bit 0 waits without being started.
    S(0) = 0x03;
    const RoutineRun run = Stream();
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x2D72), 5) << "four commands and a note in one call";
    EXPECT_EQ(S(2), 0x02);
    EXPECT_EQ(S(3), 0x10);
    EXPECT_EQ(S(9), 0x3C);
    // 0x22 splits into the countdown index 1 in bits 5-7, which is 5 calls, and the note 2 in the
    // low nibble, which is 0x10 + 0x22 = 0x32. Bit 4 is clear, so the shift stays at +4.
    EXPECT_EQ(S(13), 0x22);
    EXPECT_EQ(S(14), 0x32);
    EXPECT_EQ(S(15), 0x3C);
    EXPECT_EQ(S(12), 5);
    EXPECT_EQ(game::ArcadeReadWord(machine_, kStreamRecord + 6), kStream1 + 9);
    EXPECT_EQ(Bytes(kBlock, 4), (std::vector<uint8_t>{0x32, 0x23, 0x00, 0x00})) << "A = +4 = 0: unshifted";
    EXPECT_EQ(m().cpu.a, 0x3C) << "mode 0 returns +15";
    // The countdown of 5 is stored by the first call and lowered by each of the next ones. Four
    // calls take it to 1 without a stream byte being read; the one after them brings it to 0 and
    // reads on.
    for (int call = 1; call < 5; ++call) {
      const RoutineRun more = Stream();
      EXPECT_EQ(std::count(more.pcs.begin(), more.pcs.end(), 0x2D72), 0) << "no byte read within the countdown";
    }
    const RoutineRun last = Stream();
    EXPECT_EQ(std::count(last.pcs.begin(), last.pcs.end(), 0x2FA2), 1) << "the sixth call reads the end";
    EXPECT_EQ(S(0), 0x01);
    EXPECT_EQ(S(2), 0x00) << "after the end the next byte is read in the same call with +2 = 0";
    Stream();
    EXPECT_EQ(S(2), 0x01) << "bit 0 starts on the next call";
    EXPECT_EQ(S(13), 0x01);
  }
  {
    SCOPED_TRACE("a data byte with low five bits 0: the countdown and +15 only; bit 4 raises the shift");
    Fresh();
    // Commands for +9 = 7 and +4 = 1, then the note 0x13: value 0x43, countdown index 0 and bit 4
    // set. The 1 from bit 4 is added to +4, so 0x43 is doubled twice to 0x010C.
    Program(kStream0, {0xF3, 0x07, 0xF2, 0x01, 0x13, 0x60, 0xF5});
    S(0) = 0x01;
    Stream();
    EXPECT_EQ(S(13), 0x13);
    EXPECT_EQ(S(14), 0x43);
    EXPECT_EQ(S(12), 3);
    EXPECT_EQ(Bytes(kBlock, 4), (std::vector<uint8_t>{0x0C, 0xC0, 0x01, 0x10})) << "0x43 shifted by +4 + 1 = 2";
    // +9 is changed between the two data bytes, so the 0x05 found in +15 afterwards can only have
    // been loaded again when 0x60 was read.
    S(9) = 0x05;
    for (int call = 0; call < 3; ++call) Stream();
    EXPECT_EQ(S(12), 7) << "0x60: countdown index 3";
    EXPECT_EQ(S(13), 0x13) << "kept";
    EXPECT_EQ(S(14), 0x43) << "kept";
    EXPECT_EQ(S(15), 0x05) << "from +9";
  }
  {
    SCOPED_TRACE("+4 = 0xFF with bit 4 of +13: the sum 0 takes 0x2EE8, unshifted");
    Fresh();
    // +4 = 0xFF and the 1 from bit 4 of the note 0x11 add up to 0 in eight bits. The sum decides
    // the path, so 0x21 goes out without any doubling.
    Program(kStream0, {0xF2, 0xFF, 0x11, 0xF5});
    S(0) = 0x01;
    const RoutineRun run = Stream();
    EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x2EE4), 0);
    EXPECT_EQ(Bytes(kBlock, 4), (std::vector<uint8_t>{0x21, 0x12, 0x00, 0x00}));
  }
  {
    SCOPED_TRACE("countdown 0 lasts 256 calls; +11 bit 3 gives +15 = 0");
    Fresh();
    Program(kStream0, {0xF4, 0x08, 0x41, 0x42, 0xF5});
    S(0) = 0x01;
    S(9) = 0x0F;
    Stream();
    EXPECT_EQ(S(15), 0);
    int reads = 0;
    for (int call = 1; call <= 256; ++call) {
      // The countdown of 0 is lowered to 0xFF by the first pass and reaches 0 in pass 256. The
      // check inside the loop stops at the first early read, and the one after it requires the
      // read in the last pass.
      const RoutineRun run = Stream();
      reads += int(std::count(run.pcs.begin(), run.pcs.end(), 0x2D72));
      if (call < 256) {
        ASSERT_EQ(reads, 0) << call;
      }
    }
    EXPECT_EQ(reads, 1) << "the next note read on call 256";
    EXPECT_EQ(S(14), 0x32);
  }
  {
    SCOPED_TRACE("0x2F4A stores the new pointer's low byte before it reads the high byte");
    // P is the record's own +5: the low byte read there lands in +6, which
    // is then read as the high byte.
    Fresh();
    // The pointer is 0x4ED1, the record's own +5. The 0x3C read there is stored at 0x4ED2, and the
    // high byte is then read from that same cell, so the new pointer is 0x3C3C.
    S(5) = 0x3C, S(6) = uint8_t(kStreamRecord + 5), S(7) = uint8_t((kStreamRecord + 5) >> 8);
    m().cpu.ix = kStreamRecord;
    Stack({kRet});
    Dispatch(0x2F4A);
    EXPECT_EQ(game::ArcadeReadWord(machine_, kStreamRecord + 6), 0x3C3C);
    EXPECT_EQ(m().cpu.a, 0x3C);
    EXPECT_EQ(m().cpu.HL(), kStreamRecord + 6);
  }
  {
    SCOPED_TRACE("a higher bit restarts its stream; when it ends, the lower one starts from its beginning");
    Fresh();
    Program(kStream0, {0x21, 0x22, 0x23, 0xF5});
    Program(kStream1, {0x05, 0xF5});
    S(0) = 0x01;
    Stream();
    // The note 0x21 lasts 5 calls. The fifth call after the start reads the second note, 0x22,
    // with the value 0x32.
    for (int call = 0; call < 5; ++call) Stream();
    EXPECT_EQ(S(14), 0x32) << "bit 0 on its second note";
    S(0) = 0x03;
    Stream();
    EXPECT_EQ(S(2), 0x02);
    EXPECT_EQ(S(14), 0x65);
    // The note 0x05 has the countdown index 0, 3 calls, so the third of these calls reads the end
    // byte and clears bit 1. Bit 0 is then started by the call after it, from the table and not
    // from where it was left.
    for (int call = 0; call < 3; ++call) Stream();
    EXPECT_EQ(S(0), 0x01) << "bit 1's stream ended";
    Stream();
    EXPECT_EQ(S(2), 0x01);
    EXPECT_EQ(S(14), 0x21) << "bit 0 from its first note";
  }
}

TEST_F(ArcadeStreamRecordTest, DriverOneStoresResultsOnlyForRequestedRecords) {
  {
    SCOPED_TRACE("all masks 0: no result written, A = 0 with Z");
    for (uint32_t a = 0x4E8C; a <= 0x4E9B; ++a) m().At(a) = 0x5A;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x2CC1);
    ASSERT_TRUE(run.returned);
    for (const uint16_t at : {0x4E91, 0x4E96, 0x4E9B}) EXPECT_EQ(m().At(at), 0x5A) << std::hex << at;
    EXPECT_EQ(m().cpu.a, 0);
    EXPECT_TRUE(m().cpu.f & Zf);
  }
  {
    SCOPED_TRACE("the second record requested: its result alone, over driver 2's");
    Fresh();
    // The second record has its own stream table, at 0x3BCC, and request bit 0 takes its first
    // word. Without this line the driver would read a pointer that the class did not set.
    ProgramWord(0x3BCC, kStream0);
    Program(kStream0, {0xF3, 0x09, 0x01, 0xF5});
    for (uint32_t a = 0x4E8C; a <= 0x4E9B; ++a) m().At(a) = 0x5A;
    m().At(0x4EDC) = 0x01;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x2CC1);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(m().At(0x4E96), 0x09);
    EXPECT_EQ(m().At(0x4E91), 0x5A);
    EXPECT_EQ(m().At(0x4E9B), 0x5A);
    EXPECT_EQ(Bytes(0x4E92, 4), (std::vector<uint8_t>{0x21, 0x12, 0x00, 0x00}));
    EXPECT_EQ(m().cpu.a, 0);
  }
}


// --- The cell list, the tile pattern, colour RAM, the RAM tables and the DIP switches ------

class ArcadeScreenTest : public ArcadeHighTest {
 public:
  // The cell list at 0x3435.
  void List(std::initializer_list<uint8_t> bytes) { Program(0x3435, bytes); }
  // The pattern's offsets at 0x35B5: the first cell at 0x4000 + first, the
  // others `step` apart.
  void Offsets(uint8_t first, uint8_t step) {
    // An offset is the distance from the cell before, so the cells are running sums: with 0x41 and
    // 3 cell k is at 0x4041 + 3k, and the last, 239, at 0x430E.
    Program(0x35B5, {first});
    for (uint16_t k = 1; k < 240; ++k) Program(uint16_t(0x35B5 + k), {step});
  }
  // The video-RAM address of pattern cell k (the offsets summed).
  uint16_t PatternCell(int k) {
    // Adds up the offsets as the routines do, read from the program image, so it stays right when
    // a test changes one of them.
    uint16_t at = 0x4000;
    for (int i = 0; i <= k; ++i) at = uint16_t(at + game::ArcadeReadByte(machine_, uint16_t(0x35B5 + i)));
    return at;
  }
  static constexpr uint16_t kFurther[4] = {0x4064, 0x4078, 0x4384, 0x4398};
  // The item table at 0x3B08: item k shows codes 4k ... 4k + 3 in colour
  // 0x20 + k (256 items, for 0x4E13 = 0xFF).
  void Items() {
    // The codes wrap at 256: item 64 shows the same codes as item 0 but has the colour 0x60 in
    // place of 0x20, which still tells them apart.
    for (uint16_t k = 0; k < 256; ++k) Program(uint16_t(0x3B08 + 2 * k), {uint8_t(4 * k), uint8_t(0x20 + k)});
  }
  // Slot s of the item strip holds item `item` (-1: blank).
  void ExpectSlot(int s, int item) {
    SCOPED_TRACE(fmt::format("slot {} item {}", s, item));
    // A slot is two cells wide and two rows of 32 high, so slots lie 2 apart and the lower half is
    // at + 0x20. The colour of a cell is 0x400 above it. The blank is the code 0x40 with colour 0.
    const uint16_t at = uint16_t(0x4004 + 2 * s);
    const uint16_t cells[4] = {at, uint16_t(at + 1), uint16_t(at + 0x20), uint16_t(at + 0x21)};
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(m().At(cells[c]), item < 0 ? 0x40 : uint8_t(4 * item + c)) << c;
      EXPECT_EQ(m().At(cells[c] + 0x400), item < 0 ? 0x00 : uint8_t(0x20 + item)) << c;
    }
  }
  // Icon slot k (0x401A - 2k) holds the icon or the blank.
  void ExpectIcon(int k, bool icon) {
    const uint16_t at = uint16_t(0x401A - 2 * k);
    const uint16_t cells[4] = {at, uint16_t(at + 1), uint16_t(at + 0x20), uint16_t(at + 0x21)};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m().At(cells[c]), icon ? uint8_t(0x20 + c) : 0x40) << "slot " << k << " cell " << c;
  }
};

TEST_F(ArcadeScreenTest, EveryBlockExitAndItsTStatesFrom2419) {
  using T = ArcadeHighTest;
  auto none = [](T&, ArcadeMachine&) {};
  auto b = [](uint8_t v) { return [v](T&, ArcadeMachine& m) { m.cpu.b = v; }; };
  auto bc = [](uint8_t bv, uint8_t cv) { return [bv, cv](T&, ArcadeMachine& m) { m.cpu.b = bv, m.cpu.c = cv; }; };
  auto e = [](uint8_t v) { return [v](T&, ArcadeMachine& m) { m.cpu.e = v; }; };
  auto at = [](uint16_t a, uint8_t v) { return [a, v](T&, ArcadeMachine& m) { m.At(a) = v; }; };
  auto list = [](uint8_t v) { return [v](T&, ArcadeMachine& m) { m.cpu.SetBC(0x4100), m.At(0x4100) = v; }; };
  // The pattern's cell HL + the offset at IY (0x4100: 1), A the bitmap byte.
  auto cell = [](uint8_t a, uint8_t code) {
    // The offset 1 at IY leads from 0x4000 to 0x4001, where the code is put. A matters for
    // drawing, where its top bit decides whether the cell is written; the code matters for
    // recording.
    return [a, code](T&, ArcadeMachine& m) {
      m.cpu.iy = 0x4100, m.At(0x4100) = 1, m.cpu.SetHL(0x4000), m.cpu.d = 0, m.cpu.a = a, m.At(0x4001) = code;
    };
  };
  auto pass = [](uint8_t bv, uint8_t cv) {
    return [bv, cv](T&, ArcadeMachine& m) { m.cpu.b = bv, m.cpu.c = cv, m.cpu.ix = 0x4200, m.cpu.iy = 0x4100; };
  };
  auto rows = [](uint8_t bv) {
    return [bv](T&, ArcadeMachine& m) { m.cpu.b = bv, m.cpu.ix = 0x4500, m.cpu.SetDE(0x0020), m.cpu.a = 0x1A; };
  };
  auto de = [](uint16_t v) { return [v](T&, ArcadeMachine& m) { m.cpu.SetDE(v); }; };
  auto dip = [](uint8_t v) { return [v](T&, ArcadeMachine& m) { m.ports[2] = v; }; };
  auto dip_bits = [](uint8_t a, uint8_t bv) { return [a, bv](T&, ArcadeMachine& m) { m.cpu.a = a, m.cpu.b = bv; }; };
  // The loop blocks are given B and C so that each exit is one count away: (2, 2) stays with the
  // bits of one byte, (2, 1) ends the byte and goes on to the next, and (1, 1) ends both loops and
  // makes the four last copies.
  std::vector<ExitCase> cases = {
      {0x2419, "falls into 241Fh", none, 0x241F, 20, 0},
      {0x241F, "0x00: RET", list(0x00), kRet, 22, 0},
      {0x241F, "a code", list(0x85), 0x242C, 31, 0},
      {0x241F, "a skip", list(0x05), 0x242C, 67, 0},
      {0x242C, "JP 241Fh", [](T&, ArcadeMachine& m) { m.cpu.SetHL(0x4040), m.cpu.a = 0x85, m.cpu.SetBC(0x4100); },
       0x241F, 155, 0},
      {0x2448, "falls into 2457h", none, 0x2457, 52, 0},
      {0x2457, "falls into 245Ch", none, 0x245C, 26, 0},
      {0x245C, "bit 1", cell(0x80, 0), 0x2465, 51, 0},
      {0x245C, "bit 0", cell(0x7F, 0), 0x2465, 46, 0},
      {0x2465, "next bit", pass(2, 2), 0x245C, 26, 0},
      {0x2465, "next byte", pass(2, 1), 0x2457, 47, 0},
      {0x2465, "the copies and RET", pass(1, 1), kRet, 166, 0},
      {0x2487, "falls into 2496h", none, 0x2496, 52, 0},
      {0x2496, "falls into 2498h", none, 0x2498, 7, 0},
      {0x2498, "cell holds 0x10", cell(0, 0x10), 0x24A3, 60, 0},
      {0x2498, "cell holds 0x11", cell(0, 0x11), 0x24A3, 59, 0},
      {0x24A3, "next bit", pass(2, 2), 0x2498, 49, 0},
      {0x24A3, "next byte", pass(2, 1), 0x2496, 70, 0},
      {0x24A3, "the copies and RET", pass(1, 1), kRet, 189, 0},
      {0x24C9, "RST 08h", none, 0x0008, 35, 0x24D1},
      {0x24D1, "RST 08h", none, 0x0008, 25, 0x24D6},
      {0x24D6, "the lone RET", none, kRet, 10, 0},
      {0x24D7, "B = 2", b(2), 0x24E1, 34, 0},
      {0x24D7, "B = 3", b(3), 0x24E1, 36, 0},
      {0x24E1, "falls into 24E7h", none, 0x24E7, 20, 0},
      {0x24E7, "RST 08h", none, 0x0008, 11, 0x24E8},
      {0x24E8, "next fill", bc(0, 2), 0x24E7, 16, 0},
      {0x24E8, "RST 08h", bc(0, 1), 0x0008, 46, 0x24F3},
      {0x24F3, "E not 1: RET", e(0), kRet, 22, 0},
      {0x24F3, "E = 1", e(1), 0x2502, 54, 0},
      {0x2502, "next row", rows(2), 0x2502, 66, 0},
      {0x2502, "falls into 2514h", rows(1), 0x2514, 89, 0},
      {0x2514, "next row", rows(2), 0x2514, 85, 0},
      {0x2514, "falls into 2527h", rows(1), 0x2527, 101, 0},
      {0x2527, "next row", rows(2), 0x2527, 85, 0},
      {0x2527, "RET", rows(1), kRet, 123, 0},
      {0x253D, "B = 0", b(0), 0x2576, 260, 0},
      {0x253D, "B = 5", b(5), 0x260F, 265, 0},
      {0x2576, "RET", none, kRet, 703, 0},
      {0x260F, "RST 08h", none, 0x0008, 417, 0x2662},
      {0x2662, "RET", none, kRet, 91, 0},
      {0x2675, "falls into 267Eh", none, 0x267E, 42, 0},
      {0x267E, "RET", none, kRet, 74, 0},
      {0x268B, "B = 1", b(1), kRet, 35, 0},
      {0x268B, "B = 0", b(0), kRet, 59, 0},
      {0x2698, "RET", none, kRet, 47, 0},
      {0x26A2, "falls into 26A6h", none, 0x26A6, 14, 0},
      {0x26A6, "next byte", de(0x4D00), 0x26A6, 57, 0},
      {0x26A6, "RET", de(0x4DFF), kRet, 62, 0},
      {0x26B2, "high nibble 0", at(0x4E71, 0x05), kRet, 107, 0},
      {0x26B2, "high nibble 3", at(0x4E71, 0x37), kRet, 137, 0},
      {0x26D0, "bits 0 and 1 clear", dip(0xFC), 0x26DE, 54, 0},
      {0x26D0, "bits 0 and 1 set", dip(0xFF), 0x26DE, 39, 0},
      {0x26DE, "bits 2 and 3 set", dip_bits(3, 0x0C), 0x26F6, 93, 0},
      {0x26DE, "bits 2 and 3 not both set", dip_bits(3, 0x08), 0x26F6, 94, 0},
      {0x26F6, "RST 10h", none, 0x0010, 61, 0x2704},
      {0x2704, "RST 18h", none, 0x0018, 93, 0x271A},
      {0x271A, "RET", none, kRet, 67, 0},
  };
  // 0x242C pushes AF and HL and pops both.
  CheckExits(cases, {});
}

TEST_F(ArcadeScreenTest, TheCellListDrawsEachCellAndItsMirror) {
  // The list goes in after Fresh, and the run must end on the 0x00 that closes it, which leaves A
  // = 0 with the flags of its test. SP is checked because the cell block saves two register pairs
  // while it works out the mirror.
  auto run_list = [&](std::initializer_list<uint8_t> bytes) {
    Fresh();
    List(bytes);
    const RoutineRun run = RunArcadeRoutine(machine_, 0x2419);
    EXPECT_TRUE(run.returned);
    EXPECT_EQ(m().cpu.sp, kStackTop);
    EXPECT_EQ(m().cpu.a, 0);
    EXPECT_EQ(m().cpu.f & (S | Zf | H | PV | N | C), Zf | H | PV) << "AND A of 0";
    return run;
  };
  {
    SCOPED_TRACE("an empty list");
    m().cpu.SetDE(0x1234);
    const RoutineRun run = run_list({0x00});
    EXPECT_EQ(run.tstates, 20u + 22u);
    EXPECT_EQ(m().cpu.HL(), 0x4000);
    EXPECT_EQ(m().cpu.BC(), 0x3435);
    EXPECT_EQ(CellsNot(0x4000, 0x4800, 0x00), 0);
  }
  {
    SCOPED_TRACE("0x85: the next cell and its mirror");
    const RoutineRun run = run_list({0x85, 0x00});
    EXPECT_EQ(m().At(0x4001), 0x85);
    // The mirror of a cell is 0x83E0 + 2 x p - its address, where p is the place in its group of
    // 32. For 0x4001 p is 1, so the mirror is at 0x43E1, and 0x85 XOR 1 is the code 0x84.
    EXPECT_EQ(m().At(0x43E1), 0x84) << "0x83E0 + 2 - 0x4001, the code XOR 1";
    EXPECT_EQ(CellsNot(0x4000, 0x4800, 0x00), 2);
    EXPECT_EQ(m().cpu.HL(), 0x4001);
    EXPECT_EQ(m().cpu.DE(), 0x43E1);
    EXPECT_EQ(m().cpu.BC(), 0x3436);
    EXPECT_EQ(run.tstates, 20u + 31u + 155u + 22u);
  }
  {
    SCOPED_TRACE("the skip 0x41, 0x12, then 0x4065 by a skip of 0x24 and a skip of 1");
    const RoutineRun run = run_list({0x41, 0x12, 0x24, 0x90, 0x01, 0x07, 0x00});
    // A byte below 0x80 moves the cell and is followed by the code. From 0x4000 the skip 0x41
    // leads to 0x4041, 0x24 more to 0x4065 and 1 more to 0x4066; a code alone, like 0x85 above,
    // moves by 1.
    EXPECT_EQ(m().At(0x4041), 0x12);
    EXPECT_EQ(m().At(0x43A1), 0x13);
    EXPECT_EQ(m().At(0x4065), 0x90);
    EXPECT_EQ(m().At(0x4385), 0x91) << "column 3 mirrored to column 24";
    EXPECT_EQ(m().At(0x4066), 0x07) << "a skip of 1 is the next cell";
    EXPECT_EQ(m().At(0x4386), 0x06);
    EXPECT_EQ(CellsNot(0x4000, 0x4800, 0x00), 6);
    EXPECT_EQ(m().cpu.HL(), 0x4066);
    EXPECT_EQ(m().cpu.DE(), 0x4386);
    EXPECT_EQ(m().cpu.BC(), 0x343B);
    EXPECT_EQ(run.tstates, 20u + 3 * (67u + 155u) + 22u);
  }
  {
    SCOPED_TRACE("every cell of the main area mirrors to column 27 - c at the same place in it");
    for (const uint16_t cell : {0x4040, 0x405F, 0x41E7, 0x43BF}) {
      Fresh();
      // Skips of 0x7F (each with the code 0x40) up to the cell, then 0xA2.
      std::vector<uint8_t> bytes;
      // A skip can be at most 0x7F, since bit 7 marks a code, so a far cell needs several. Each
      // skip must be followed by a code, which here draws 0x40 on the way.
      uint16_t at = 0x4000;
      while (uint16_t(cell - at) > 0x7F) bytes.push_back(0x7F), bytes.push_back(0x40), at = uint16_t(at + 0x7F);
      bytes.push_back(uint8_t(cell - at)), bytes.push_back(0xA2), bytes.push_back(0x00);
      for (std::size_t i = 0; i < bytes.size(); ++i) Program(uint16_t(0x3435 + i), {bytes[i]});
      ASSERT_TRUE(RunArcadeRoutine(machine_, 0x2419).returned);
      // Column and place are counted from 0x4040. 0x41E7 is column 13, place 7, so its mirror is
      // in column 14 at 0x4207.
      const int c = (cell - 0x4040) / 32, p = (cell - 0x4040) % 32;
      EXPECT_EQ(m().At(cell), 0xA2) << std::hex << cell;
      EXPECT_EQ(m().At(uint16_t(0x4040 + 32 * (27 - c) + p)), 0xA3) << std::hex << cell;
    }
  }
}

TEST_F(ArcadeScreenTest, ThePatternIsResetDrawnAndRecorded) {
  Offsets(0x41, 3);  // cells 0x4041 + 3k, none of them a further cell
  auto screen = [&](uint8_t v) {
    for (uint32_t a = 0x4000; a < 0x4400; ++a) m().At(a) = v;
  };
  {
    SCOPED_TRACE("reset, then draw: every cell 0x10, the four further cells 0x14");
    screen(0xEE);
    RoutineRun run = RunArcadeRoutine(machine_, 0x24C9);
    ASSERT_TRUE(run.returned);
    // The bitmap is 30 bytes for 240 cells, and the four bytes behind it, 0x4E34-0x4E37, keep the
    // codes of the four further cells. A reset sets all bits and gives those four 0x14.
    EXPECT_EQ(CellsNot(0x4E16, 0x4E34, 0xFF), 0);
    EXPECT_EQ(CellsNot(0x4E34, 0x4E38, 0x14), 0);
    EXPECT_EQ(m().cpu.HL(), 0x4E38);
    EXPECT_EQ(m().cpu.a, 0x14);
    EXPECT_EQ(m().cpu.b, 0);
    run = RunArcadeRoutine(machine_, 0x2448);
    ASSERT_TRUE(run.returned);
    for (int k = 0; k < 240; ++k) EXPECT_EQ(m().At(PatternCell(k)), 0x10) << k;
    for (const uint16_t at : kFurther) EXPECT_EQ(m().At(at), 0x14);
    EXPECT_EQ(CellsNot(0x4000, 0x4400, 0xEE), 244) << "nothing else written";
    // 52 + 30 x (26 + 8 x 51 + 7 x 26 + 47) - 47 + 166 - 26 ... by blocks:
    // each byte 26, eight cells of 51 and the loop exits (7 x 26, then 47
    // or, last, 166).
    EXPECT_EQ(run.tstates, 52u + 30 * (26 + 8 * 51 + 7 * 26) + 29 * 47 + 166);
    // Both loop counters have run to 0, and the four copies at the end count BC down from there, 0
    // - 4 = 0xFFFC.
    EXPECT_EQ(m().cpu.BC(), 0xFFFC);
    EXPECT_EQ(m().cpu.ix, 0x4E34);
    EXPECT_EQ(m().cpu.iy, 0x36A5);
    EXPECT_EQ(m().cpu.HL(), 0x4E38);
    EXPECT_EQ(m().cpu.DE(), 0x4399);
    EXPECT_EQ(m().cpu.a, 0xFF);
    EXPECT_EQ(m().cpu.f & (S | Zf | H | PV | N | C), Zf | PV | C) << "C: bit 0 of 0x4E33";
  }
  {
    SCOPED_TRACE("a bitmap of its own: only the cells of one bits get 0x10");
    screen(0xEE);
    // Each byte of the bitmap differs from the others, so a byte used twice or left out would move
    // bits to the wrong cells.
    for (uint16_t k = 0; k < 30; ++k) m().At(0x4E16 + k) = uint8_t(0x5A ^ k);
    for (uint16_t k = 0; k < 4; ++k) m().At(0x4E34 + k) = uint8_t(0x61 + k);
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x2448).returned);
    for (int k = 0; k < 240; ++k) {
      // The highest bit of a byte comes first: cell 0 is bit 7 of the first byte, cell 9 bit 6 of
      // the second.
      const bool set = (uint8_t(0x5A ^ (k / 8)) >> (7 - k % 8)) & 1;
      EXPECT_EQ(m().At(PatternCell(k)), set ? 0x10 : 0xEE) << k;
    }
    for (int k = 0; k < 4; ++k) EXPECT_EQ(m().At(kFurther[k]), 0x61 + k);
    EXPECT_EQ(m().cpu.a, 0x5A ^ 29);
    EXPECT_EQ((m().cpu.f & C) != 0, ((0x5A ^ 29) & 1) != 0);
    SCOPED_TRACE("recorded, then drawn again: nothing changes");
    std::vector<uint8_t> before(&m().At(0x4000), &m().At(0x4000) + 0x400);
    // The 34 bytes are cleared before the recording, so what is found there afterwards was read
    // from the screen and is not left over from the drawing.
    for (uint16_t k = 0; k < 34; ++k) m().At(0x4E16 + k) = 0;
    const RoutineRun record = RunArcadeRoutine(machine_, 0x2487);
    ASSERT_TRUE(record.returned);
    for (uint16_t k = 0; k < 30; ++k) EXPECT_EQ(m().At(0x4E16 + k), uint8_t(0x5A ^ k)) << k;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(m().At(0x4E34 + k), 0x61 + k);
    EXPECT_EQ(m().cpu.BC(), 0xFFFC);
    EXPECT_EQ(m().cpu.HL(), 0x4399);
    EXPECT_EQ(m().cpu.DE(), 0x4E38);
    EXPECT_EQ(m().cpu.a, m().At(PatternCell(239)));
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x2448).returned);
    EXPECT_EQ(std::vector<uint8_t>(&m().At(0x4000), &m().At(0x4000) + 0x400), before);
  }
  {
    SCOPED_TRACE("0x11 and 0x14 record as 0, 0x10 as 1");
    screen(0x11);
    // Cells 0 and 9 get 0x10, which records as bit 7 of the first byte and bit 6 of the second,
    // 0x80 and 0x40. Cell 1 gets 0x14 to show that just 0x10 counts as a one.
    m().At(PatternCell(0)) = 0x10, m().At(PatternCell(1)) = 0x14, m().At(PatternCell(9)) = 0x10;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x2487).returned);
    EXPECT_EQ(m().At(0x4E16), 0x80);
    EXPECT_EQ(m().At(0x4E17), 0x40);
    EXPECT_EQ(CellsNot(0x4E18, 0x4E34, 0x00), 0);
    EXPECT_EQ(CellsNot(0x4E34, 0x4E38, 0x11), 0);
  }
  {
    SCOPED_TRACE("an offset of 0: two bits name one cell");
    Program(0x35B6, {0x00});  // cells 0 and 1 are one cell
    screen(0xEE);
    for (uint16_t k = 0; k < 30; ++k) m().At(0x4E16 + k) = 0;
    // 0x40 is the bit of cell 1, and cell 1 is now the same screen cell as cell 0. Drawing sets it
    // for one of the bits, but recording finds 0x10 for both, so the bitmap does not come back as
    // it was.
    m().At(0x4E16) = 0x40;  // only cell 1's bit
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x2448).returned);
    EXPECT_EQ(m().At(0x4041), 0x10);
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x2487).returned);
    EXPECT_EQ(m().At(0x4E16), 0xC0) << "both bits read the one cell";
    // The offset is put back because it is in the program image, which Fresh does not restore.
    Program(0x35B6, {3});
  }
}

TEST_F(ArcadeScreenTest, ColourRamTakesItsSettingsCodes) {
  struct Case {
    uint8_t b, fill;
  };
  for (const Case c : {Case{0, 0x10}, Case{1, 0x10}, Case{2, 0x1F}, Case{3, 0x10}}) {
    SCOPED_TRACE(int(c.b));
    Fresh();
    for (uint32_t a = 0x4000; a < 0x4800; ++a) m().At(a) = 0xEE;
    m().cpu.b = c.b;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x24D7).returned);
    EXPECT_EQ(CellsNot(0x4000, 0x4440, 0xEE), 0) << "no tile code, nor 0x4400-0x443F";
    EXPECT_EQ(CellsNot(0x47C0, 0x4800, 0x0F), 0);
    // The cells that differ from the plain fill when B = 1: 12 in two columns of six with 0x1A, 30
    // in two blocks of five rows by three with 0x1B, and two with 0x18. For the other settings the
    // map stays empty.
    std::map<uint16_t, uint8_t> extra;
    if (c.b == 1) {
      for (int k = 0; k < 6; ++k) extra[uint16_t(0x45AC + 32 * k)] = extra[uint16_t(0x45B8 + 32 * k)] = 0x1A;
      for (int k = 0; k < 5; ++k) {
        for (int i = 0; i < 3; ++i) extra[uint16_t(0x444E + 32 * k + i)] = extra[uint16_t(0x472E + 32 * k + i)] = 0x1B;
      }
      extra[0x45ED] = extra[0x460D] = 0x18;
    }
    // Every cell of 0x4440-0x47BF is compared, so both a missing exception and one too many are
    // found. It stops at the first wrong cell, as one wrong row step would otherwise report
    // dozens.
    for (uint32_t a = 0x4440; a < 0x47C0; ++a) {
      const auto it = extra.find(uint16_t(a));
      ASSERT_EQ(m().At(a), it != extra.end() ? it->second : c.fill) << std::hex << a;
    }
    EXPECT_EQ(m().cpu.HL(), 0x4800);
    EXPECT_EQ(m().cpu.BC(), 0);
    if (c.b == 1) {
      EXPECT_EQ(m().At(0x45AC), 0x1A);
      EXPECT_EQ(m().At(0x444E), 0x1B);
      EXPECT_EQ(m().At(0x47B0), 0x1B);
      EXPECT_EQ(m().At(0x45AD), 0x10);
      EXPECT_EQ(m().cpu.a, 0x18);
      EXPECT_EQ(m().cpu.DE(), 0x0020);
      EXPECT_EQ(m().cpu.ix, 0x47C0);
      EXPECT_EQ(m().cpu.f & (S | Zf | H | PV | N | C), Zf);
    } else {
      EXPECT_EQ(m().cpu.a, c.b);
      EXPECT_EQ(m().cpu.e, c.b);
      EXPECT_TRUE(m().cpu.f & N);
      // The carry is the borrow of the last comparison with 1, so of the three settings that
      // return here it is set just for B = 0.
      EXPECT_EQ((m().cpu.f & C) != 0, c.b == 0);
    }
  }
}

TEST_F(ArcadeScreenTest, TheRamTablesOfBothSets) {
  auto word = [&](uint16_t a) { return Word(a); };
  {
    SCOPED_TRACE("set 1");
    // The mark 0xEE shows the bytes the routine leaves alone, such as 0x4D3B, which lies between a
    // word and a byte that are written.
    for (uint32_t a = 0x4C00; a < 0x4E00; ++a) m().At(a) = 0xEE;
    m().cpu.b = 0;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x253D).returned);
    const uint8_t fixed[12] = {0x20, 0x01, 0x20, 0x03, 0x20, 0x05, 0x20, 0x07, 0x2C, 0x09, 0x3F, 0x00};
    for (int k = 0; k < 12; ++k) EXPECT_EQ(m().At(0x4C02 + k), fixed[k]) << k;
    const std::vector<std::pair<uint16_t, uint16_t>> words = {
        {0x4D00, 0x8064}, {0x4D02, 0x807C}, {0x4D04, 0x907C}, {0x4D06, 0x707C}, {0x4D08, 0x80C4}, {0x4D0A, 0x2E2C},
        {0x4D0C, 0x2E2F}, {0x4D0E, 0x302F}, {0x4D10, 0x2C2F}, {0x4D12, 0x2E38}, {0x4D14, 0x0100}, {0x4D16, 0x0001},
        {0x4D18, 0x00FF}, {0x4D1A, 0x00FF}, {0x4D1C, 0x0100}, {0x4D1E, 0x0100}, {0x4D20, 0x0001}, {0x4D22, 0x00FF},
        {0x4D24, 0x00FF}, {0x4D26, 0x0100}, {0x4D31, 0x2E2C}, {0x4D33, 0x2E2F}, {0x4D35, 0x302F}, {0x4D37, 0x2C2F},
        {0x4D39, 0x2E38}, {0x4DD2, 0x0000}};
    for (const auto& [a, v] : words) EXPECT_EQ(word(a), v) << std::hex << a;
    const uint8_t dirs[8] = {0x02, 0x01, 0x03, 0x03, 0x02, 0x01, 0x03, 0x03};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(m().At(0x4D28 + k), dirs[k]) << k;
    EXPECT_EQ(m().At(0x4D30), 0x02);
    EXPECT_EQ(m().At(0x4D3C), 0x02);
    EXPECT_EQ(m().At(0x4D3B), 0xEE) << "not written";
    EXPECT_EQ(m().At(0x4C00), 0xEE);
    EXPECT_EQ(m().At(0x4C01), 0xEE);
    EXPECT_EQ(m().cpu.a, 0x02);
    EXPECT_EQ(m().cpu.HL(), 0);
    EXPECT_EQ(m().cpu.ix, 0x4C00);
    EXPECT_EQ(m().cpu.f & (S | Zf | H | PV | N | C), Zf | H | PV);
  }
  {
    SCOPED_TRACE("set 2");
    Fresh();
    for (uint32_t a = 0x4C00; a < 0x4E00; ++a) m().At(a) = 0xEE;
    // The routine tests B for 0 only, so 5 stands for any other number. The second set then gives
    // nearly all positions, vectors and directions one common value.
    m().cpu.b = 5;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x253D).returned);
    for (uint16_t a = 0x4D00; a <= 0x4D06; a += 2) EXPECT_EQ(word(a), 0x0094);
    EXPECT_EQ(word(0x4D08), 0x0894);
    for (uint16_t a : {0x4D0A, 0x4D0C, 0x4D0E, 0x4D10, 0x4D31, 0x4D33, 0x4D35, 0x4D37}) EXPECT_EQ(word(a), 0x1E32);
    EXPECT_EQ(word(0x4D12), 0x1F32);
    EXPECT_EQ(word(0x4D39), 0x1F32);
    for (uint16_t a = 0x4D14; a <= 0x4D26; a += 2) EXPECT_EQ(word(a), 0x0100) << std::hex << a;
    EXPECT_EQ(CellsNot(0x4D28, 0x4D31, 0x02), 0);
    EXPECT_EQ(m().At(0x4D3C), 0x02);
    EXPECT_EQ(word(0x4DD2), 0xEEEE) << "not written";
    EXPECT_EQ(m().cpu.b, 0);
    EXPECT_EQ(m().cpu.HL(), 0x1F32);
  }
  {
    SCOPED_TRACE("0x2675 clears 0x4D00-0x4D09 and 0x4DD2");
    for (uint32_t a = 0x4D00; a < 0x4E00; ++a) m().At(a) = 0xEE;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x2675).returned);
    EXPECT_EQ(CellsNot(0x4D00, 0x4D0A, 0x00), 0);
    EXPECT_EQ(CellsNot(0x4DD2, 0x4DD4, 0x00), 0);
    EXPECT_EQ(CellsNot(0x4D0A, 0x4DD2, 0xEE), 0);
  }
  {
    SCOPED_TRACE("0x268B with B = 0 and B = 1");
    m().At(0x4D94) = m().At(0x4DA0) = 0;
    // The routine always stores 0x55 at 0x4D94 and then lowers B. If that gives 0 it returns; if
    // not, as here with 0xFF, it goes on and stores 1 at 0x4DA0. So it is B = 1, not B = 0, that
    // skips the second store.
    m().cpu.b = 0;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x268B).returned);
    EXPECT_EQ(m().cpu.b, 0xFF);
    EXPECT_EQ(m().At(0x4D94), 0x55);
    EXPECT_EQ(m().At(0x4DA0), 0x01);
    EXPECT_EQ(m().cpu.a, 0x01);
    m().At(0x4D94) = m().At(0x4DA0) = 0;
    m().cpu.b = 1;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x268B).returned);
    EXPECT_EQ(m().cpu.b, 0);
    EXPECT_EQ(m().At(0x4D94), 0x55);
    EXPECT_EQ(m().At(0x4DA0), 0x00);
    EXPECT_EQ(m().cpu.a, 0x55);
    EXPECT_TRUE(m().cpu.f & Zf);
  }
  {
    SCOPED_TRACE("0x2698 and 0x26A2");
    m().At(0x4E00) = 7, m().At(0x4E01) = 7;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x2698).returned);
    EXPECT_EQ(m().At(0x4E00), 1);
    EXPECT_EQ(m().At(0x4E01), 0);
    for (uint32_t a = 0x4C00; a < 0x4F00; ++a) m().At(a) = 0xEE;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x26A2);
    ASSERT_TRUE(run.returned);
    // 14 to load the registers, 255 passes of 57 and a last one of 62 with the return: 14 + 14,535
    // + 62 = 14,611.
    EXPECT_EQ(run.tstates, 14611u);
    EXPECT_EQ(CellsNot(0x4D00, 0x4E00, 0x00), 0);
    EXPECT_EQ(CellsNot(0x4C00, 0x4D00, 0xEE), 0);
    // The check ends two bytes below the stack top, because the run's sentinel was pushed there
    // and has replaced the mark.
    EXPECT_EQ(CellsNot(0x4E00, kStackTop - 2, 0xEE), 0) << "below the sentinel return";
    EXPECT_EQ(m().cpu.DE(), 0x4E00);
    EXPECT_EQ(m().cpu.HL(), 0);
    EXPECT_EQ(m().cpu.f & (S | Zf | H | PV | N | C), Zf | N);
  }
}

TEST_F(ArcadeScreenTest, TheNibblesOf4E71AndTheDipSwitches) {
  struct Nibbles {
    uint8_t v, low, high;  // high 0: 0x4156 keeps 0xEE
  };
  // A nibble is shown as itself + 0x30 without a decimal adjustment, so 0xC becomes 0x3C. The high
  // one is written only if it is not 0, which keeps a leading zero off the screen.
  for (const Nibbles c : {Nibbles{0x05, 0x35, 0}, Nibbles{0x37, 0x37, 0x33}, Nibbles{0x9C, 0x3C, 0x39}}) {
    SCOPED_TRACE(int(c.v));
    m().At(0x4136) = m().At(0x4156) = 0xEE;
    m().At(0x4E71) = c.v;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x26B2).returned);
    EXPECT_EQ(m().At(0x4136), c.low);
    EXPECT_EQ(m().At(0x4156), c.high ? c.high : 0xEE);
    EXPECT_EQ(m().At(0x4E71), c.v);
    EXPECT_EQ(m().cpu.a, c.high ? c.high : 0);
    EXPECT_EQ((m().cpu.f & Zf) != 0, c.high == 0);
    EXPECT_EQ(m().cpu.ix, 0x4136);
  }
  // The tables after the routine: four bytes and two words.
  Program(0x2728, {0xA0, 0xA1, 0xA2, 0xA3});
  // The words stand directly behind the four bytes and are stored low byte first, so the two
  // tables can be told apart by the values that arrive in RAM.
  ProgramWord(0x272C, 0xB0B1);
  ProgramWord(0x272E, 0xC0C1);
  struct Dip {
    // The switch byte is read in fields. Bits 0-1 set 0x4E6B and 0x4E6D: 0 gives 0 and 0, 1 gives
    // 1 and 1, 2 gives 1 and 2, 3 gives 2 and 1. Only the value 0 also stores 0xFF at 0x4E6E; the
    // other cases expect its old 0x42.
    uint8_t dip, port1;
    int e6e;  // -1: unchanged
    // Bits 2-3 give 0x4E6F as their value + 1, except that 3 gives 5. Bits 4-5 pick one of the
    // four table bytes for 0x4E71. Bit 7 arrives inverted in 0x4E75.
    uint8_t e6b, e6d, e6f, e71, e75;
    // Bit 6 picks one of the two words, the first when it is set: 0x60 gives 0xB0B1 and 0x9A gives
    // 0xC0C1.
    uint16_t e73;
    // Bit 7 of port 1, inverted: 0x7F gives 1 and 0x80 gives 0.
    uint8_t e72;
  };
  for (const Dip c : {Dip{0x00, 0xFF, 0xFF, 0, 0, 1, 0xA0, 1, 0xC0C1, 0}, Dip{0x0F, 0xFF, -1, 2, 1, 5, 0xA0, 1, 0xC0C1, 0},
                      Dip{0x0E, 0xFF, -1, 1, 2, 5, 0xA0, 1, 0xC0C1, 0}, Dip{0xFF, 0x7F, -1, 2, 1, 5, 0xA3, 0, 0xB0B1, 1},
                      Dip{0x60, 0x80, 0xFF, 0, 0, 1, 0xA2, 1, 0xB0B1, 0}, Dip{0x05, 0x80, -1, 1, 1, 2, 0xA0, 1, 0xC0C1, 0},
                      Dip{0x9A, 0x00, -1, 1, 2, 3, 0xA1, 0, 0xC0C1, 1}}) {
    SCOPED_TRACE(fmt::format("DIP {:02X} port 1 {:02X}", c.dip, c.port1));
    Fresh();
    m().At(0x4E6E) = 0x42;
    m().ports[2] = c.dip, m().ports[1] = c.port1;
    m().cpu.c = 0x77;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x26D0);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(m().At(0x4E6E), c.e6e < 0 ? 0x42 : c.e6e);
    EXPECT_EQ(m().At(0x4E6B), c.e6b);
    EXPECT_EQ(m().At(0x4E6D), c.e6d);
    EXPECT_EQ(m().At(0x4E6F), c.e6f);
    EXPECT_EQ(m().At(0x4E71), c.e71);
    EXPECT_EQ(m().At(0x4E75), c.e75);
    EXPECT_EQ(Word(0x4E73), c.e73);
    EXPECT_EQ(m().At(0x4E72), c.e72);
    EXPECT_EQ(m().cpu.a, c.e72);
    EXPECT_EQ(m().cpu.f & (S | Zf | H | PV | N | C), c.e72 ? H : Zf | H | PV);
    EXPECT_EQ(m().cpu.b, (c.dip & 0x40) ? 0 : 1) << "the bit-6 flag";
    EXPECT_EQ(m().cpu.HL(), c.e73);
    // DE is left on the high byte of the word that was read, 0x272D for the first and 0x272F for
    // the second.
    EXPECT_EQ(m().cpu.DE(), 0x272D + 2 * m().cpu.b);
    EXPECT_EQ(m().cpu.c, c.dip & 3);
  }
}

// --- Score keeping, the icon row, the cell writers, the rectangle and the item strip -------

TEST_F(ArcadeScreenTest, EveryBlockExitAndItsTStatesFrom2A5A) {
  using T = ArcadeHighTest;
  auto none = [](T&, ArcadeMachine&) {};
  auto a = [](uint8_t v) { return [v](T&, ArcadeMachine& m) { m.cpu.a = v; }; };
  auto b = [](uint8_t v) { return [v](T&, ArcadeMachine& m) { m.cpu.b = v; }; };
  auto c = [](uint8_t v) { return [v](T&, ArcadeMachine& m) { m.cpu.c = v; }; };
  auto at = [](uint16_t ad, uint8_t v) { return [ad, v](T&, ArcadeMachine& m) { m.At(ad) = v; }; };
  auto hl = [](uint16_t v) { return [v](T&, ArcadeMachine& m) { m.cpu.SetHL(v); }; };
  // The score (record 0x4E80) with byte 2 `top`, threshold `t`, points 0x0050.
  auto points = [](uint8_t top, uint8_t t) {
    return [top, t](T&, ArcadeMachine& m) { m.cpu.SetHL(0x4E80), m.cpu.SetDE(0x0050), m.At(0x4E82) = top, m.At(0x4E71) = t; };
  };
  // The compare loop: the score byte at DE, the high score's at HL.
  auto compare = [](uint8_t score, uint8_t high, uint8_t count) {
    return [score, high, count](T&, ArcadeMachine& m) {
      m.cpu.SetDE(0x4E82), m.cpu.SetHL(0x4E8A), m.At(0x4E82) = score, m.At(0x4E8A) = high, m.cpu.b = count;
    };
  };
  auto flags_byte = [](uint8_t v) { return [v](T&, ArcadeMachine& m) { m.cpu.SetDE(0x4E82), m.At(0x4E83) = v; }; };
  auto de_b = [](uint16_t de, uint8_t bv) { return [de, bv](T&, ArcadeMachine& m) { m.cpu.SetDE(de), m.cpu.b = bv; }; };
  // The routine finds its five parameter bytes through the return address. Here 0x3900 stands in
  // that place, so the block must read 0x3900-0x3904 and push 0x3905, the address to go on at.
  auto params = [](T& t, ArcadeMachine&) { t.Stack({0x3900, kRet}); };
  // The loop keeps two words on the stack: the width and fill, here B = 1 and C = 0x03, and the
  // start of the row. Below them is kRet for the exit after the last row. B is the cells left in
  // the row, A the rows left.
  auto row = [](uint8_t bv, uint8_t av) {
    return [bv, av](T& t, ArcadeMachine& m) {
      t.Stack({0x0103, 0x4100, kRet});  // the width and fill, the row's start
      m.cpu.b = bv, m.cpu.a = av, m.cpu.SetHL(0x4110), m.cpu.c = 0x77, m.cpu.SetDE(0x0020);
    };
  };
  // B is the number of items left to show and DE the table entry of the next, two bytes for code
  // and colour. C counts the blank slots that follow.
  auto strip = [](uint8_t bv) {
    return [bv](T&, ArcadeMachine& m) { m.cpu.b = bv, m.cpu.SetHL(0x4004), m.cpu.SetDE(0x3B08), m.cpu.c = 5; };
  };
  Program(0x3900, {0x10, 0x41, 0x77, 3, 2});
  std::vector<ExitCase> cases = {
      {0x2A5A, "0x4E00 = 1: RET", at(0x4E00, 1), kRet, 31, 0},
      {0x2A5A, "RST 18h", none, 0x0018, 46, 0x2A64},
      {0x2A64, "CALL 2B0Bh", none, 0x2B0B, 21, 0x2A68},
      {0x2A68, "below the threshold", points(0x00, 0x00), 0x2A86, 168, 0},
      {0x2A68, "CALL 2B33h", points(0x01, 0x10), 0x2B33, 175, 0x2A86},
      {0x2A86, "CALL 2AAFh", none, 0x2AAF, 17, 0x2A89},
      {0x2A89, "falls into 2A91h", none, 0x2A91, 35, 0},
      {0x2A91, "below: RET", compare(1, 2, 3), kRet, 25, 0},
      {0x2A91, "above", compare(3, 2, 3), 0x2A9B, 31, 0},
      {0x2A91, "equal, more bytes", compare(2, 2, 2), 0x2A91, 51, 0},
      {0x2A91, "equal, the last byte: RET", compare(2, 2, 1), kRet, 56, 0},
      {0x2A9B, "CALL 2B0Bh", none, 0x2B0B, 17, 0x2A9E},
      {0x2A9E, "JR 2ABEh", hl(0x4E80), 0x2ABE, 116, 0},
      {0x2AAF, "player 1", at(0x4E09, 0), 0x2ABE, 49, 0},
      {0x2AAF, "player 2", at(0x4E09, 1), 0x2ABE, 54, 0},
      {0x2ABE, "CALL 2ACEh", de_b(0x4E82, 3), 0x2ACE, 40, 0x2AC6},
      {0x2AC6, "CALL 2ACEh", de_b(0x4E82, 3), 0x2ACE, 24, 0x2ACA},
      {0x2ACA, "next byte", de_b(0x4E82, 2), 0x2ABE, 19, 0},
      {0x2ACA, "RET", de_b(0x4E82, 1), kRet, 24, 0},
      {0x2ACE, "digit 0", a(0x30), 0x2AD6, 19, 0},
      {0x2ACE, "digit 5", a(0x35), 0x2ADD, 33, 0},
      {0x2AD6, "C = 0", c(0), 0x2ADD, 20, 0},
      {0x2AD6, "C = 2", c(2), 0x2ADD, 26, 0},
      {0x2ADD, "RET", hl(0x43F0), kRet, 23, 0},
      {0x2AE0, "CALL 2C5Eh", none, 0x2C5E, 24, 0x2AE5},
      {0x2AE5, "RST 08h", none, 0x0008, 32, 0x2AEC},
      {0x2AEC, "CALL 2ABEh", none, 0x2ABE, 47, 0x2AF8},
      {0x2AF8, "0x4E70 not 0", at(0x4E70, 1), 0x2ABE, 59, 0},
      {0x2AF8, "0x4E70 = 0", at(0x4E70, 0), 0x2ABE, 73, 0},
      {0x2B0B, "player 1", at(0x4E09, 0), kRet, 38, 0},
      {0x2B0B, "player 2", at(0x4E09, 2), kRet, 52, 0},
      {0x2B33, "flag set: RET", flags_byte(1), kRet, 43, 0},
      {0x2B33, "flag clear", flags_byte(0), 0x2B4A, 126, 0},
      {0x2B4A, "B = 0", b(0), 0x2B61, 37, 0},
      {0x2B4A, "B = 6", b(6), 0x2B61, 51, 0},
      {0x2B4A, "B = 3", b(3), 0x2B57, 46, 0},
      {0x2B57, "CALL 2B8Fh", none, 0x2B8F, 24, 0x2B5C},
      {0x2B5C, "next icon", b(2), 0x2B57, 29, 0},
      {0x2B5C, "falls into 2B61h", b(1), 0x2B61, 24, 0},
      {0x2B61, "C becomes negative: RET", c(0), kRet, 15, 0},
      {0x2B61, "CALL 2B7Eh", c(2), 0x2B7E, 26, 0x2B66},
      {0x2B66, "JR 2B61h", none, 0x2B61, 24, 0},
      {0x2B6A, "0x4E00 = 1: RET", at(0x4E00, 1), kRet, 31, 0},
      {0x2B6A, "CALL 2BCDh", none, 0x2BCD, 42, 0x2B73},
      {0x2B78, "JR 2B4Ah", none, 0x2B4A, 29, 0},
      {0x2B7E, "falls into 2B80h", none, 0x2B80, 7, 0},
      {0x2B80, "RET", hl(0x4100), kRet, 113, 0},
      {0x2B8F, "RET", hl(0x4100), kRet, 125, 0},
      {0x2BA1, "a number", at(0x4E6E, 0x05), 0x2BAD, 32, 0},
      {0x2BA1, "0xFF: JP 2C5Eh", at(0x4E6E, 0xFF), 0x2C5E, 44, 0},
      {0x2BAD, "CALL 2C5Eh", none, 0x2C5E, 24, 0x2BB2},
      {0x2BB2, "tens digit 0", at(0x4E6E, 0x05), 0x2BC2, 32, 0},
      {0x2BB2, "tens digit 5", at(0x4E6E, 0x50), 0x2BC2, 63, 0},
      {0x2BC2, "RET", none, kRet, 50, 0},
      {0x2BCD, "the parameters read", params, 0x2BDA, 90, 0x3905},
      {0x2BDA, "falls into 2BDDh", none, 0x2BDD, 10, 0},
      {0x2BDD, "falls into 2BDFh", [](T&, ArcadeMachine& m) { m.cpu.SetBC(0x0201); }, 0x2BDF, 22, 0x0201},
      {0x2BDF, "next cell", row(2, 2), 0x2BDF, 26, 0},
      {0x2BDF, "next row", row(1, 2), 0x2BDD, 68, 0},
      {0x2BDF, "done: RET", row(1, 1), kRet, 73, 0},
      {0x2BEA, "0x4E00 = 1: RET", at(0x4E00, 1), kRet, 31, 0},
      {0x2BEA, "n of 8", at(0x4E13, 7), 0x2C2E, 64, 0},
      {0x2BEA, "n of 1", at(0x4E13, 0), 0x2BFD, 73, 0},
      {0x2BFD, "falls into 2C02h", none, 0x2C02, 17, 0},
      {0x2C02, "CALL 2B8Fh", strip(1), 0x2B8F, 24, 0x2C06},
      {0x2C06, "CALL 2B80h", strip(1), 0x2B80, 45, 0x2C0F},
      {0x2C0F, "next item", strip(2), 0x2C02, 50, 0},
      {0x2C0F, "falls into 2C19h", strip(1), 0x2C19, 45, 0},
      {0x2C19, "C becomes negative: RET", c(0), kRet, 15, 0},
      {0x2C19, "CALL 2B7Eh", c(1), 0x2B7E, 26, 0x2C1E},
      {0x2C1E, "CALL 2B80h", hl(0x4010), 0x2B80, 36, 0x2C26},
      {0x2C26, "JR 2C19h", hl(0x4410), 0x2C19, 39, 0},
      {0x2C2E, "below 19", a(18), 0x2C34, 19, 0},
      {0x2C2E, "19 or more", a(19), 0x2C34, 21, 0},
      {0x2C34, "JP 2BFDh", a(12), 0x2BFD, 71, 0},
  };
  // 0x2BCD pops its parameters' address and pushes the address past them;
  // 0x2BDD pushes two words, 0x2BDF pops them.
  CheckExits(cases, {{{0x2BCD, 0x2BDA}, 0}, {{0x2BDD, 0x2BDF}, -4}, {{0x2BDF, 0x2BDD}, 4}, {{0x2BDF, kRet}, 6}});
}

TEST_F(ArcadeScreenTest, PointsScoresAndTheHighScore) {
  // The points table: word k for B = k.
  const uint16_t kPoints[4] = {0x0010, 0x0050, 0x0100, 0x1000};
  // The test uses its own points, so the expected sums do not depend on the real table. Word 0 is
  // 10 points, and the digits are BCD like the scores.
  for (uint16_t k = 0; k < 4; ++k) ProgramWord(uint16_t(0x2B17 + 2 * k), kPoints[k]);
  struct Case {
    std::string what;
    uint8_t player;     // 0x4E09
    // Written in hex so that each digit is one nibble: 0x004990 is the score 4,990.
    uint32_t score;     // six BCD digits
    uint8_t b;          // the points
    uint32_t high;
    uint8_t threshold;  // 0x4E71
    uint8_t flags;      // the record's byte 3
    uint32_t after;
    // The digits go to falling addresses from the record's first cell. Up to four leading zeros
    // are shown as the blank 0x40, so the last two digits are visible even for a score of 0.
    std::array<uint8_t, 6> cells;  // the score's cells, d5 first
    bool high_replaced;
    // An award needs the flag in the record's fourth byte to be clear and the threshold reached.
    // The threshold is compared with the digits d4 and d3: 010000 has 10 there and reaches 0x10,
    // 009900 has 09, and 100010 has 00, so its d5 does not help.
    bool award;
  };
  const std::vector<Case> cases = {
      {"000120 + 50", 0, 0x000120, 1, 0x005000, 0, 0, 0x000170, {0x40, 0x40, 0x40, 0x01, 0x07, 0x00}, false, false},
      {"004990 + 50 over 005000", 0, 0x004990, 1, 0x005000, 0, 0, 0x005040, {0x40, 0x40, 0x05, 0x00, 0x04, 0x00}, true,
       false},
      {"equal to the high score", 0, 0x004990, 0, 0x005000, 0, 0, 0x005000, {0x40, 0x40, 0x05, 0x00, 0x00, 0x00}, false,
       false},
      {"999990 + 10 wraps", 0, 0x999990, 0, 0x999999, 0, 0, 0x000000, {0x40, 0x40, 0x40, 0x40, 0x00, 0x00}, false,
       false},
      {"threshold 10: 009990 + 10", 0, 0x009990, 0, 0x999999, 0x10, 0, 0x010000, {0x40, 0x01, 0x00, 0x00, 0x00, 0x00},
       false, true},
      {"threshold 10, already awarded", 0, 0x009990, 0, 0x999999, 0x10, 1, 0x010000,
       {0x40, 0x01, 0x00, 0x00, 0x00, 0x00}, false, false},
      {"threshold 10, below it", 0, 0x009890, 0, 0x999999, 0x10, 0, 0x009900, {0x40, 0x40, 0x09, 0x09, 0x00, 0x00}, false,
       false},
      {"threshold 0 never", 0, 0x989990, 3, 0x999999, 0x00, 0, 0x990990, {0x09, 0x09, 0x00, 0x09, 0x09, 0x00}, false,
       false},
      {"d5 takes no part", 0, 0x100000, 0, 0x999999, 0x10, 0, 0x100010, {0x01, 0x00, 0x00, 0x00, 0x01, 0x00}, false,
       false},
      {"carry through three bytes", 0, 0x099999, 2, 0x999999, 0, 0, 0x100099, {0x01, 0x00, 0x00, 0x00, 0x09, 0x09},
       false, false},
      {"player 2 over the high score", 1, 0x000090, 0, 0x000050, 0, 0, 0x000100, {0x40, 0x40, 0x40, 0x01, 0x00, 0x00}, true,
       false},
  };
  // The lowest two digits are stored first. The addition can then carry upwards from byte to byte,
  // and the comparison starts at the last byte.
  auto bcd = [&](uint16_t at, uint32_t v) {
    for (int k = 0; k < 3; ++k) m().At(at + k) = uint8_t(v >> (8 * k));
  };
  auto read = [&](uint16_t at) { return uint32_t(m().At(at)) | m().At(at + 1) << 8 | m().At(at + 2) << 16; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    for (uint32_t a = 0x4000; a < 0x4400; ++a) m().At(a) = 0xEE;
    const uint16_t record = c.player ? 0x4E84 : 0x4E80, other = c.player ? 0x4E80 : 0x4E84;
    const uint16_t cells = c.player ? 0x43E9 : 0x43FC;
    m().At(0x4E09) = c.player;
    bcd(record, c.score);
    m().At(record + 3) = c.flags;
    // The other player's record gets a value of its own, so a routine that picks the wrong record
    // from 0x4E09 would change it and be found out.
    bcd(other, 0x123456);
    bcd(0x4E88, c.high);
    m().At(0x4E71) = c.threshold;
    // The two counters start at different values so that each must be raised by itself. The award
    // adds 1 to both, and the icon row then shows the second one, 2 icons.
    m().At(0x4E14) = 3, m().At(0x4E15) = 1;
    m().cpu.b = c.b;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x2A5A);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(read(record), c.after);
    EXPECT_EQ(read(other), 0x123456u) << "the other record untouched";
    for (int k = 0; k < 6; ++k) EXPECT_EQ(m().At(cells - k), c.cells[std::size_t(k)]) << "digit cell " << k;
    EXPECT_EQ(read(0x4E88), c.high_replaced ? c.after : c.high);
    if (c.high_replaced) {
      for (int k = 0; k < 6; ++k) EXPECT_EQ(m().At(0x43F2 - k), c.cells[std::size_t(k)]) << "high score cell " << k;
    } else {
      EXPECT_EQ(CellsNot(0x43ED, 0x43F3, 0xEE), 0) << "the high score's cells untouched";
    }
    EXPECT_EQ(m().At(record + 3), c.flags | (c.award ? 1 : 0));
    EXPECT_EQ(m().At(0x4E9C), c.award ? 1 : 0);
    EXPECT_EQ(m().At(0x4E14), c.award ? 4 : 3);
    EXPECT_EQ(m().At(0x4E15), c.award ? 2 : 1);
    // The icons are drawn just with an award. When there is none, the whole row must still hold
    // 0xEE, which shows that it is not redrawn with every score.
    if (c.award) {
      ExpectIcon(0, true), ExpectIcon(1, true), ExpectIcon(2, false), ExpectIcon(4, false);
    } else {
      EXPECT_EQ(CellsNot(0x4012, 0x403C, 0xEE), 0) << "no icon row";
    }
  }
  {
    SCOPED_TRACE("the high score 005040 is the cabinet's 24-bit value 0x005040");
    EXPECT_EQ(game::kArcadeKeptValueRam, 0x4E88u);
    Fresh();
    bcd(0x4E80, 0x004990);
    bcd(0x4E88, 0x005000);
    m().cpu.b = 1;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x2A5A).returned);
    uint32_t kept = 0;
    // The three bytes are read through the constant that names the kept value, lowest first. This
    // ties the place and byte order used by the score routine to those expected outside it.
    for (uint32_t k = 0; k < 3; ++k) kept |= game::ArcadeReadByte(machine_, game::kArcadeKeptValueRam + k) << (8 * k);
    EXPECT_EQ(kept, 0x005040u);
  }
  {
    SCOPED_TRACE("0x4E00 = 1: nothing written in 31 T-states");
    Fresh();
    m().At(0x4E00) = 1;
    bcd(0x4E80, 0x000120);
    m().cpu.b = 1;
    std::vector<uint8_t> before(&m().At(0x4000), &m().At(0x4000) + 0x1000);
    const RoutineRun run = RunArcadeRoutine(machine_, 0x2A5A);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(run.tstates, 31u);
    std::vector<uint8_t> after(&m().At(0x4000), &m().At(0x4000) + 0x1000);
    // Calling the routine pushed a sentinel, so the two bytes under the stack top may differ. They
    // are taken from the old copy, and the rest of the 4 KB must be equal.
    after[kStackTop - 2 - 0x4000] = before[kStackTop - 2 - 0x4000];
    after[kStackTop - 1 - 0x4000] = before[kStackTop - 1 - 0x4000];
    EXPECT_EQ(after, before);
    EXPECT_EQ(m().cpu.a, 1);
    EXPECT_EQ(m().cpu.f & (Zf | N | C), Zf | N);
  }
}

TEST_F(ArcadeScreenTest, BothScoresShownAndDigitsBlanked) {
  StringRecord(0, 0x3800, {0x48, 0x02, 0x41, 0x2F, 0x81, 0x2F, 0x80});
  for (const uint8_t two : {0, 1}) {
    SCOPED_TRACE(int(two));
    Fresh();
    for (uint32_t a = 0x4000; a < 0x4400; ++a) m().At(a) = 0xEE;
    // Eight bytes cover both records with their flag bytes. 0x99 is a valid pair of digits, so an
    // uncleared record would show as nines and not just as a wrong byte.
    for (uint16_t a = 0x4E80; a < 0x4E88; ++a) m().At(a) = 0x99;
    m().At(0x4E70) = two;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x2AE0).returned);
    EXPECT_EQ(m().At(0x4248), 0x41) << "string 0";
    EXPECT_EQ(CellsNot(0x4E80, 0x4E88, 0x00), 0) << "both records cleared";
    const uint8_t shown[6] = {0x40, 0x40, 0x40, 0x40, 0x00, 0x00};
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(m().At(0x43FC - k), shown[k]) << k;
      // With 0x4E70 = 0 the second score is drawn with all six digits blanked, the last two zeros
      // as well; with 1 it looks like the first.
      EXPECT_EQ(m().At(0x43E9 - k), two ? shown[k] : 0x40) << k;
    }
  }
  {
    SCOPED_TRACE("C = 0 shows leading zeros, nibbles 0xA-0xF as codes 0x0A-0x0F");
    m().At(0x4E01) = 0x0A, m().At(0x4E00) = 0xBF;
    // DE starts at the highest byte and falls, each byte giving its high digit first, and HL falls
    // by one cell per digit. Four digits from two bytes take HL from 0x4105 to 0x4101.
    m().cpu.SetDE(0x4E01), m().cpu.b = 2, m().cpu.c = 0, m().cpu.SetHL(0x4105);
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x2ABE).returned);
    EXPECT_EQ(std::vector<uint8_t>({m().At(0x4105), m().At(0x4104), m().At(0x4103), m().At(0x4102)}),
              (std::vector<uint8_t>{0x00, 0x0A, 0x0B, 0x0F}));
    EXPECT_EQ(m().cpu.DE(), 0x4DFF);
    EXPECT_EQ(m().cpu.HL(), 0x4101);
    EXPECT_EQ(m().cpu.b, 0);
    SCOPED_TRACE("C = 2 blanks two zeros at most; a digit ends the blanking");
    m().At(0x4E01) = 0x00, m().At(0x4E00) = 0x05;
    m().At(0x4DFF) = 0x00;
    // The digits are 0, 0, 0, 5, 0, 0. C = 2 allows two blanks, so the third 0 is shown, and the
    // zeros behind the 5 are shown as well.
    m().cpu.SetDE(0x4E01), m().cpu.b = 3, m().cpu.c = 2, m().cpu.SetHL(0x4105);
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x2ABE).returned);
    EXPECT_EQ(std::vector<uint8_t>({m().At(0x4105), m().At(0x4104), m().At(0x4103), m().At(0x4102), m().At(0x4101),
                                    m().At(0x4100)}),
              (std::vector<uint8_t>{0x40, 0x40, 0x00, 0x05, 0x00, 0x00}));
    EXPECT_EQ(m().cpu.c, 0);
  }
}

TEST_F(ArcadeScreenTest, TheIconRowTheCellWritersAndTheTwoDigitNumber) {
  for (const int count : {0, 1, 3, 5, 6, 200}) {
    SCOPED_TRACE(count);
    Fresh();
    for (uint32_t a = 0x4000; a < 0x4400; ++a) m().At(a) = 0xEE;
    m().cpu.b = uint8_t(count);
    const RoutineRun run = RunArcadeRoutine(machine_, 0x2B4A);
    ASSERT_TRUE(run.returned);
    // Counts from 1 to 5 give that many icons. 0 and anything above 5 give none, and all five
    // slots are blanked, so the row is completely rewritten for every count.
    const int icons = count >= 1 && count <= 5 ? count : 0;
    for (int k = 0; k < 5; ++k) ExpectIcon(k, k < icons);
    EXPECT_EQ(CellsNot(0x4000, 0x4400, 0xEE), 20) << "the five slots only";
    EXPECT_EQ(m().cpu.c, 0xFF);
    EXPECT_EQ(m().cpu.HL(), 0x4010);
    EXPECT_EQ(m().cpu.b, icons ? 0 : count);
    // A is the last code written: 0x23 from an icon's fourth cell when all five slots have icons,
    // otherwise 0x40 from the last blank.
    EXPECT_EQ(m().cpu.a, icons == 5 ? 0x23 : 0x40);
    EXPECT_EQ(m().cpu.f & (S | Zf | H | PV | N), S | H | N);
  }
  {
    SCOPED_TRACE("0x2B6A: the rectangle from its five bytes, then the icons of 0x4E15");
    // The five bytes are the start 0x4012, the fill 0x55, the width 10 and the height 2. They
    // stand in the code directly behind the call at 0x2B70, so the run must go on at 0x2B73 + 5 =
    // 0x2B78.
    Program(0x2B73, {0x12, 0x40, 0x55, 10, 2});
    for (uint32_t a = 0x4000; a < 0x4400; ++a) m().At(a) = 0xEE;
    m().At(0x4E15) = 2;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x2B6A);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(run.pcs[1], 0x2BCD);
    EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x2B78), 1) << "resumed past the five bytes";
    ExpectIcon(0, true), ExpectIcon(1, true), ExpectIcon(2, false), ExpectIcon(3, false), ExpectIcon(4, false);
    // The rectangle 0x4012-0x401B, 0x4032-0x403B, then the slots over it.
    EXPECT_EQ(m().At(0x401C), 0xEE);
    EXPECT_EQ(m().At(0x4011), 0xEE);
    EXPECT_EQ(CellsNot(0x4012, 0x401C, 0xEE), 10);
    m().At(0x4E00) = 1;
    for (uint32_t a = 0x4000; a < 0x4400; ++a) m().At(a) = 0xEE;
    const RoutineRun off = RunArcadeRoutine(machine_, 0x2B6A);
    EXPECT_EQ(off.tstates, 31u);
    EXPECT_EQ(CellsNot(0x4000, 0x4400, 0xEE), 0);
  }
  {
    SCOPED_TRACE("0x2B8F with A = 0xFE, 0x2B80 and 0x2B7E");
    Fresh();
    // The four codes count up from A and wrap: 0xFE, 0xFF, 0x00, 0x01. The other registers get
    // known values because the callers use them as loop state and rely on their being kept.
    m().cpu.a = 0xFE, m().cpu.SetHL(0x4100), m().cpu.SetDE(0x1234), m().cpu.SetBC(0x5678);
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x2B8F).returned);
    EXPECT_EQ(std::vector<uint8_t>({m().At(0x4100), m().At(0x4101), m().At(0x4120), m().At(0x4121)}),
              (std::vector<uint8_t>{0xFE, 0xFF, 0x00, 0x01}));
    EXPECT_EQ(m().cpu.a, 0x01);
    EXPECT_EQ(m().cpu.HL(), 0x4100);
    EXPECT_EQ(m().cpu.DE(), 0x1234);
    EXPECT_EQ(m().cpu.BC(), 0x5678);
    m().cpu.a = 0x66;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x2B80).returned);
    EXPECT_EQ(CellsNot(0x4100, 0x4102, 0x66) + CellsNot(0x4120, 0x4122, 0x66), 0);
    EXPECT_EQ(CellsNot(0x4000, 0x4400, 0x00), 4);
    EXPECT_EQ(m().cpu.a, 0x66);
    EXPECT_EQ(m().cpu.HL(), 0x4100);
    EXPECT_EQ(m().cpu.DE(), 0x1234);
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x2B7E).returned);
    EXPECT_EQ(CellsNot(0x4100, 0x4102, 0x40) + CellsNot(0x4120, 0x4122, 0x40), 0);
  }
  // Strings 1 and 2: one cell each, at 0x4240 and 0x4250.
  StringRecord(1, 0x3800, {0x40, 0x02, 0x4E, 0x2F, 0x81, 0x2F, 0x80});
  StringRecord(2, 0x3820, {0x50, 0x02, 0x4F, 0x2F, 0x81, 0x2F, 0x80});
  struct Number {
    uint8_t v;
    int tens, units;  // -1: not written
    bool string2;
  };
  // A number is shown as two digits + 0x30, the tens only when they are not 0: 0x05 writes one
  // cell, 0x50 two. 0xFF is no number but asks for string 2 in place of string 1 and the digits.
  for (const Number c : {Number{0xFF, -1, -1, true}, Number{0x05, -1, 0x35, false}, Number{0x50, 0x35, 0x30, false},
                         Number{0x3C, 0x33, 0x3C, false}, Number{0x99, 0x39, 0x39, false}}) {
    SCOPED_TRACE(int(c.v));
    Fresh();
    for (uint32_t a = 0x4000; a < 0x4400; ++a) m().At(a) = 0xEE;
    m().At(0x4E6E) = c.v;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x2BA1);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(m().At(0x4240), c.string2 ? 0xEE : 0x4E);
    EXPECT_EQ(m().At(0x4250), c.string2 ? 0x4F : 0xEE);
    EXPECT_EQ(m().At(0x4034), c.tens < 0 ? 0xEE : c.tens);
    EXPECT_EQ(m().At(0x4033), c.units < 0 ? 0xEE : c.units);
    // One cell is the character of the string, and each digit written adds one. The total shows
    // that a left-out tens digit is not written as a blank either.
    EXPECT_EQ(CellsNot(0x4000, 0x4400, 0xEE), 1 + (c.tens >= 0) + (c.units >= 0));
    if (!c.string2) {
      EXPECT_EQ(m().cpu.a, c.units);
      EXPECT_FALSE(m().cpu.f & N);
    } else {
      EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x2BAD), 0);
      EXPECT_EQ(m().cpu.sp, kStackTop);
    }
  }
}

TEST_F(ArcadeScreenTest, TheRectangleFillReadsItsFiveBytesAndReturnsPastThem) {
  struct Case {
    uint16_t start;
    uint8_t fill, width, height;
    uint16_t hl;
  };
  // Width and height are counted down before they are tested, so 0 means 256. The height of 0
  // moves HL by 256 x 0x20 = 0x2000, from 0x4100 to 0x6100.
  for (const Case c : {Case{0x4110, 0x77, 3, 2, 0x4150}, Case{0x4100, 0x21, 0, 1, 0x4120}, Case{0x4100, 0x33, 1, 0, 0x6100},
                       Case{0x43E0, 0x44, 2, 1, 0x4400}}) {
    SCOPED_TRACE(fmt::format("{:04X} {}x{}", c.start, c.width, c.height));
    Fresh();
    for (uint32_t a = 0x4000; a < 0x4800; ++a) m().At(a) = 0xEE;
    Program(0x3900, {uint8_t(c.start), uint8_t(c.start >> 8), c.fill, c.width, c.height});
    // A lone RET is put behind the five bytes. If the routine returned to any other address, the
    // run would not end there and the check on the last PC would fail.
    Ret(0x3905);
    const RoutineRun run = RunArcadeRoutine(machine_, 0x2BCD, {0x3900});
    ASSERT_TRUE(run.returned) << "returned through 0x3905";
    EXPECT_EQ(run.pcs.back(), 0x3905);
    const uint32_t w = c.width ? c.width : 256, h = c.height ? c.height : 256;
    // Counts the cells inside the screen's range. No case has rows that overlap, since the one
    // wider than 32 has a single row, so the number is also that of different cells and can be
    // compared with the scan.
    uint32_t in_rows = 0;
    for (uint32_t r = 0; r < h; ++r) {
      for (uint32_t k = 0; k < w; ++k) {
        const uint16_t at = uint16_t(c.start + 0x20 * r + k);
        if (at >= 0x4000 && at < 0x4800) {
          EXPECT_EQ(m().At(at), c.fill) << std::hex << at;
          ++in_rows;
        }
      }
    }
    EXPECT_EQ(CellsNot(0x4000, 0x4800, 0xEE), int(in_rows)) << "nothing else";
    EXPECT_EQ(m().cpu.HL(), c.hl);
    EXPECT_EQ(m().cpu.a, 0);
    EXPECT_EQ(m().cpu.b, c.width);
    EXPECT_EQ(m().cpu.c, c.fill);
    EXPECT_EQ(m().cpu.DE(), 0x0020);
    EXPECT_EQ(m().cpu.f & (S | Zf | H | PV | N), Zf | N);
    EXPECT_EQ(m().cpu.sp, kStackTop);
  }
}

TEST_F(ArcadeScreenTest, TheItemStripShowsItsSevenSlots) {
  Items();
  struct Case {
    uint8_t e13;
    int first, shown;  // items first ... first + shown - 1 in slots 0 ...
  };
  // Up to 6 the strip shows items 0 to the number itself. From 7 on it shows seven items that end
  // at the number, so 17 gives 11 to 17, and from 18 on the first item stays at 12.
  for (const Case c : {Case{0, 0, 1}, Case{3, 0, 4}, Case{6, 0, 7}, Case{7, 1, 7}, Case{17, 11, 7}, Case{18, 12, 7},
                       Case{0x40, 12, 7}, Case{0xFE, 12, 7}}) {
    SCOPED_TRACE(int(c.e13));
    Fresh();
    for (uint32_t a = 0x4000; a < 0x4800; ++a) m().At(a) = 0xEE;
    m().At(0x4E13) = c.e13;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x2BEA).returned);
    for (int s = 0; s < 7; ++s) ExpectSlot(s, s < c.shown ? c.first + s : -1);
    // Seven slots of four cells, with a colour for each, make 56 bytes.
    EXPECT_EQ(CellsNot(0x4000, 0x4800, 0xEE), 56) << "the seven slots and their colours only";
    EXPECT_EQ(m().cpu.a, 0x40);
    EXPECT_EQ(m().cpu.b, 0);
    EXPECT_EQ(m().cpu.c, 0xFF);
    EXPECT_EQ(m().cpu.HL(), 0x4012);
    // DE is one entry past the last item shown. For the number 7 that is item 8, at 0x3B08 + 16 =
    // 0x3B18.
    EXPECT_EQ(m().cpu.DE(), uint16_t(0x3B08 + 2 * (c.first + c.shown)));
  }
  {
    SCOPED_TRACE("0xFF: 256 items from 0x4004, then seven blank slots from 0x4204");
    Fresh();
    // The count is the number + 1, which wraps to 0. That is below 8, so it takes the short path,
    // and a loop that decrements before it tests then runs 256 times.
    m().At(0x4E13) = 0xFF;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x2BEA);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x2C02), 256);
    // 256 slots of 2 cells lead from 0x4004 to 0x4204, and the seven blanks go on to 0x4212.
    EXPECT_EQ(m().cpu.HL(), 0x4212);
    EXPECT_EQ(m().cpu.a, 0x42);
    for (int s = 0; s < 7; ++s) {
      const uint16_t at = uint16_t(0x4204 + 2 * s);
      for (const uint16_t cell : {at, uint16_t(at + 1), uint16_t(at + 0x20), uint16_t(at + 0x21)}) {
        EXPECT_EQ(m().At(cell), 0x40) << std::hex << cell;
        EXPECT_EQ(m().At(cell + 0x400), 0x00) << std::hex << cell;
      }
    }
    // Slots follow each other without regard to the two-row shape: item 224 begins at 0x41C4, so
    // its lower row starts at 0x41E4, which is where item 240 begins. The later item is the one
    // left on the screen.
    EXPECT_EQ(m().At(0x41E4), uint8_t(4 * 240)) << "item 240's first cell, over item 224's lower row";
    EXPECT_EQ(m().At(0x45E4), uint8_t(0x20 + 240)) << "and its colour";
  }
  {
    SCOPED_TRACE("0x4E00 = 1: nothing written");
    Fresh();
    m().At(0x4E00) = 1;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x2BEA);
    EXPECT_EQ(run.tstates, 31u);
    EXPECT_EQ(CellsNot(0x4000, 0x4800, 0x00), 0);
  }
}

}  // namespace
