// The arcade processor core (step, interrupts, run loop, dispatch), the
// board's memory map, ports, latches and watchdog, and the flag tables.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "arcade_fixture.h"
#include "console/heap.h"
#include "game/arcade_machine/arcade_cpu.h"

namespace {

using game::ArcadeMachine;
using vk8test::ArcadeFixture;

// Drives the arcade machine from outside its classes: each test puts small C++ lambdas in place of
// program blocks, sets registers or memory directly, then calls a step, a run, a frame or a
// dispatch and compares what is left. The game functions take the machine's guest address, while
// the checks go through a host reference to the same object. A block reports its time by adding to
// the T-state counter and returns the next PC, so a PC one past a block's address shows that the
// block ran. Resets come before the per-case set-up, because a reset clears registers, RAM and
// latches but keeps the ports and the watchdog switch.
constexpr uint32_t kIff = game::kArcadeIff1 | game::kArcadeIff2;
// The interrupt mode is a small number in a field of the status word. A status with neither of
// these constants is therefore mode 0, which several cases below rely on.
constexpr uint32_t kMode1 = 1u << game::kArcadeModeShift;
constexpr uint32_t kMode2 = 2u << game::kArcadeModeShift;

class ArcadeCore : public ArcadeFixture {
 protected:
  // The fixture's own set-up goes first, since NewMachine belongs to the fixture and builds on
  // what it prepares.
  void SetUp() override {
    ArcadeFixture::SetUp();
    machine_ = NewMachine();
  }
  ArcadeMachine& m() { return M(machine_); }
  uint32_t machine_ = 0;
};

// A block of `tstates` that counts its runs and returns `next`.
ArcadeFixture::BlockBody Counting(int& runs, uint32_t tstates, uint32_t next) {
  // The counter is captured by reference and the two numbers by copy. The body must therefore not
  // run once the caller's counter has gone out of scope.
  return [&runs, tstates, next](ArcadeMachine& m, uint32_t) {
    ++runs;
    m.cpu.tstates = m.cpu.tstates + tstates;
    return next;
  };
}

// The processor's edge cases: each sets up the machine, takes one step or
// one run, and checks what it left.
TEST_F(ArcadeCore, StepAndRunEdgeCases) {
  struct Case {
    const char* name;
    // Runs after the reset and after the blocks are registered, so what it writes is the exact
    // state in which the action starts.
    std::function<void(ArcadeMachine&)> setup;
    std::function<uint32_t(uint32_t)> action;  // its result
    uint32_t result;
    std::function<void(ArcadeMachine&, int block_runs)> check;
  };
  const auto step = [](uint32_t machine) { return game::ArcadeCpuStep(machine); };
  const std::vector<Case> cases = {
      {"IFF1 without IFF2 takes no interrupt",
       [](ArcadeMachine& m) {
         // With one enable flag alone the raised line is passed over. The PC proves it twice: the
         // block at 0x0100 returns 0x0200 only while IFF1 is still set, and an accepted interrupt
         // would have cleared it.
         m.cpu.status = game::kArcadeIff1 | kMode1;
         m.cpu.irqRequests = 1;
         m.cpu.pc = 0x0100;
         m.cpu.sp = 0x4F00;
       },
       step, 1,
       [](ArcadeMachine& m, int runs) {
         EXPECT_EQ(runs, 1) << "the block at PC ran";
         EXPECT_EQ(m.cpu.pc, 0x0200);
         EXPECT_EQ(m.cpu.sp, 0x4F00) << "nothing pushed";
         EXPECT_EQ(m.cpu.irqRequests, 1u);
       }},
      {"a held processor gains 4 T-states and runs nothing",
       [](ArcadeMachine& m) {
         // Halt, enabled interrupts and a raised line are all present, to show that the hold takes
         // precedence over each of them. Only time passes: 10 + 4 = 14.
         m.cpu.status = game::kArcadeHeld | game::kArcadeHalted | kIff | kMode1;
         m.cpu.irqRequests = 1;
         m.cpu.pc = 0x0100;
         m.cpu.tstates = 10;
       },
       step, 1,
       [](ArcadeMachine& m, int runs) {
         EXPECT_EQ(runs, 0);
         EXPECT_EQ(m.cpu.tstates, 14u);
         EXPECT_EQ(m.cpu.pc, 0x0100);
       }},
      {"mode 1 pushes PC and goes to 0x0038, where the block runs in the same step",
       [](ArcadeMachine& m) {
         // The low bits carry a pattern so that the check can tell clearing the halt and enable
         // bits from overwriting the whole status word.
         m.cpu.status = game::kArcadeHalted | kIff | kMode1 | 0x00ABCDEF;
         m.cpu.irqRequests = 1;
         m.cpu.pc = 0x1234;
         m.cpu.sp = 0x4F00;
       },
       step, 1,
       [](ArcadeMachine& m, int runs) {
         EXPECT_EQ(runs, 1) << "the block at 0x0038";
         EXPECT_EQ(m.cpu.pc, 0x0039);
         EXPECT_EQ(m.cpu.sp, 0x4EFE);
         // The push is little-endian below the old SP: 0x4F00 - 2 = 0x4EFE takes the low byte 0x34
         // and 0x4EFF the high byte 0x12.
         EXPECT_EQ(m.At(0x4EFE), 0x34);
         EXPECT_EQ(m.At(0x4EFF), 0x12);
         EXPECT_EQ(m.cpu.status, kMode1 | 0x00ABCDEFu) << "halt and both IFFs cleared, the low bits kept";
         EXPECT_EQ(m.cpu.irqRequests, 1u) << "the line stays raised";
         EXPECT_EQ(m.cpu.tstates, 7u) << "accepting adds nothing";
       }},
      {"mode 3 acts as mode 1",
       [](ArcadeMachine& m) {
         // The mask used as a value sets both bits of the mode field, which is mode 3.
         m.cpu.status = kIff | game::kArcadeModeMask;
         m.cpu.irqRequests = 1;
         m.cpu.sp = 0x4F00;
       },
       step, 1, [](ArcadeMachine& m, int) { EXPECT_EQ(m.cpu.pc, 0x0039); }},
      {"mode 2 with I = 0x3F and vector byte 0xFA reads PC from 0x3FFA and 0x3FFB",
       [](ArcadeMachine& m) {
         m.cpu.status = kIff | kMode2;
         m.cpu.irqRequests = 1;
         // Only the low byte of the bus counts: I = 0x3F above 0xFA gives 0x3FFA, and the 0x12 is
         // there to be ignored. The word found there is 0x0100. Accepting has cleared IFF1 by the
         // time that block runs, so it takes its other branch and returns 0x0101.
         m.cpu.dataBus = 0x12FA;
         m.cpu.i = 0x3F;
         m.cpu.pc = 0x0200;
         m.cpu.sp = 0x4F00;
       },
       step, 1,
       [](ArcadeMachine& m, int runs) {
         EXPECT_EQ(runs, 1);
         EXPECT_EQ(m.cpu.pc, 0x0101) << "the block at 0x0100 (from 0x3FFA/0x3FFB) ran";
         EXPECT_EQ(m.At(0x4EFE), 0x00);
         EXPECT_EQ(m.At(0x4EFF), 0x02);
       }},
      {"an interrupt with SP = 0x0001 writes PC to 0xFFFF and 0x10000, folded and ignored",
       [](ArcadeMachine& m) {
         m.cpu.status = kIff | kMode1;
         m.cpu.irqRequests = 1;
         m.cpu.pc = 0x1234;
         // SP wraps from 0x0001 to 0xFFFF. The low byte goes to 0xFFFF, which folds to 0x7FFF, and
         // the high byte 0x12 to 0x10000, which folds to 0x0000 in the read-only program. A write
         // that got through would leave 0x12 in the image.
         m.cpu.sp = 0x0001;
       },
       step, 1,
       [](ArcadeMachine& m, int) {
         EXPECT_EQ(m.cpu.sp, 0xFFFF);
         EXPECT_EQ(rex::Load<uint8_t>(game::ArcadeProgramImage), 0x00) << "0x0000 is not written";
         EXPECT_EQ(m.cpu.pc, 0x0039);
       }},
      {"mode 0 restarts the machine and ends the step with 0",
       [](ArcadeMachine& m) {
         // No mode bits are set, so the accepted interrupt is a mode 0 one. The non-zero A and the
         // zeroed RAM byte below make the restart visible, because a reset turns them into 0 and
         // 0xFF.
         m.cpu.status = kIff;
         m.cpu.irqRequests = 1;
         m.cpu.pc = 0x1234;
         m.cpu.a = 7;
         m.At(0x4800) = 0;
       },
       step, 0,
       [](ArcadeMachine& m, int runs) {
         EXPECT_EQ(m.At(0x4800), 0xFF) << "RAM filled again";
         EXPECT_EQ(m.cpu.a, 0);
         EXPECT_EQ(m.cpu.irqRequests, 0u);
         EXPECT_EQ(runs, 0);
         EXPECT_EQ(m.cpu.pc, 0x0000);
       }},
      {"a program that takes mode 0 at once after every restart still ends its run",
       [](ArcadeMachine& m) { m.cpu.pc = 0x0600; },
       [](uint32_t machine) { return game::ArcadeRunCycles(machine, 43008); }, 0,
       [](ArcadeMachine& m, int runs) {
         // The block at 0x0600 runs once for 15 T-states, and the next step takes the mode 0
         // interrupt and restarts. The run must stop there with 0 although most of its 43008
         // T-states are left; a program that does this after each restart could otherwise keep the
         // run busy without end.
         EXPECT_EQ(m.cpu.pc, 0x0000);
         EXPECT_EQ(runs, 0) << "nothing runs after the restart: the run ended there";
       }},
      {"a non-maskable request keeps IFF2 and goes to 0x0066",
       [](ArcadeMachine& m) {
         // The mode bits are 0 here as well, yet nothing restarts: a non-maskable request does not
         // look at the mode. It clears the halt and IFF1 and leaves IFF2 as the only bit set.
         m.cpu.status = kIff | game::kArcadeHalted;
         m.cpu.irqRequests = game::kArcadeNmiRequest;
         m.cpu.pc = 0x0200;
         m.cpu.sp = 0x4F00;
       },
       step, 1,
       [](ArcadeMachine& m, int) {
         EXPECT_EQ(m.cpu.pc, 0x0067);
         EXPECT_EQ(m.cpu.status, game::kArcadeIff2);
         EXPECT_EQ(m.cpu.irqRequests, game::kArcadeNmiRequest);
       }},
      {"a halted processor idles 4 T-states a step",
       [](ArcadeMachine& m) { m.cpu.status = game::kArcadeHalted; },
       step, 1, [](ArcadeMachine& m, int runs) {
         EXPECT_EQ(runs, 0);
         EXPECT_EQ(m.cpu.tstates, 4u);
       }},
      {"a run whose first step halts ends at T-state 0 with the target ahead",
       [](ArcadeMachine& m) { m.cpu.pc = 0x0300; },
       [](uint32_t machine) { return game::ArcadeRunCycles(machine, 1000); }, 1,
       [](ArcadeMachine& m, int) {
         EXPECT_EQ(m.cpu.tstates, 0u);
         EXPECT_EQ(m.cpu.pc, 0x0301);
         EXPECT_TRUE(m.cpu.status & game::kArcadeHalted);
       }},
      {"a run that starts at or past its target subtracts it and runs no step",
       [](ArcadeMachine& m) {
         // The counter already exceeds the target, so the remainder is 1010 - 1000 = 10 and the
         // block at 0x0100 must not be entered.
         m.cpu.tstates = 1010;
         m.cpu.pc = 0x0100;
       },
       [](uint32_t machine) { return game::ArcadeRunCycles(machine, 1000); }, 1,
       [](ArcadeMachine& m, int runs) {
         EXPECT_EQ(runs, 0);
         EXPECT_EQ(m.cpu.tstates, 10u);
       }},
      {"a run carries its overshoot",
       [](ArcadeMachine& m) { m.cpu.pc = 0x0400; },
       [](uint32_t machine) { return game::ArcadeRunCycles(machine, 20); }, 1,
       [](ArcadeMachine& m, int runs) {
         EXPECT_EQ(runs, 3) << "7, 14, 21";
         // The third block passes the target of 20 at 21, because a block is not cut short. The
         // surplus of 1 stays in the counter and shortens the next run.
         EXPECT_EQ(m.cpu.tstates, 1u);
       }},
      {"a run ends with 0 at a PC without a block",
       [](ArcadeMachine& m) {
         m.cpu.pc = 0x0500;
         // A non-zero start value, so that the 0 found afterwards can only come from the restart.
         m.cpu.tstates = 5;
       },
       [](uint32_t machine) { return game::ArcadeRunCycles(machine, 1000); }, 0,
       [](ArcadeMachine& m, int runs) {
         EXPECT_EQ(runs, 0);
         EXPECT_EQ(m.cpu.pc, 0);
         EXPECT_EQ(m.cpu.tstates, 0u) << "the restart cleared them";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second argument is the hold: 0 leaves the processor free to run, 1 leaves it halted and
    // held. The reset must precede the case's set-up, which it would otherwise wipe.
    game::ResetArcadeMachine(machine_, 0);
    int runs = 0;
    // Blocks of 7 T-states: 0x0000, 0x0038, 0x0066 and 0x0200 return their
    // address + 1, 0x0400 loops on itself, 0x0100 goes to 0x0200 while IFF1
    // is set and to 0x0101 otherwise; 0x0300 halts. 0x0500 has none.
    // 0x0600 enables mode-0 interrupts and raises the line (OUT).
    for (uint16_t pc : {0x0000, 0x0038, 0x0066, 0x0200}) Block(pc, Counting(runs, 7, pc + 1u));
    Block(0x0400, Counting(runs, 7, 0x0400));
    Block(0x0600, [](ArcadeMachine& m, uint32_t machine) {
      m.cpu.status = m.cpu.status | kIff;
      // The line goes up inside the block, but the request is looked at only when the next step
      // begins. The block's own address, returned below, is therefore not entered a second time.
      game::ArcadeSetIrqLine(machine, 1, 0);
      m.cpu.tstates = m.cpu.tstates + 15;
      return 0x0600u;
    });
    // The return value records whether an interrupt was accepted before the block ran: 0x0200
    // means IFF1 was still set, 0x0101 that it had been cleared.
    Block(0x0100, [&runs](ArcadeMachine& m, uint32_t) {
      ++runs;
      m.cpu.tstates = m.cpu.tstates + 7;
      return m.cpu.status & game::kArcadeIff1 ? 0x0200u : 0x0101u;
    });
    Halt(0x0300);
    Program(0x3FFA, {0x00, 0x01});
    c.setup(m());
    EXPECT_EQ(c.action(machine_), c.result);
    c.check(m(), runs);
    // The block bodies refer to this pass's counter, which ends with the loop body, so they are
    // dropped here and registered anew for the next case.
    fakes_.Clear();
  }
}

// Dispatch: a block's result keeps its low 16 bits; PCs from 0x4000, table
// words of 0 and words nothing answers at restart the machine, each PC
// logged once and 32 lines at most.
TEST_F(ArcadeCore, DispatchRunsTheTablesBlockAndRestartsWhereThereIsNone) {
  Block(0x0000, [](ArcadeMachine& m, uint32_t) {
    m.cpu.tstates = m.cpu.tstates + 4;
    return 0x12345u;
  });
  EXPECT_EQ(game::ArcadeBlockDispatch(machine_), 1u);
  EXPECT_EQ(m().cpu.pc, 0x2345);

  // Capturing starts before the first failing dispatch, since the counts below cover the lines
  // logged from here on.
  vk8test::LogCapture log;
  TableWord(0x0010, 0x8F0FFFF0);  // an address of the host range nothing answers at
  TableWord(0x0020, 0x820C0000);  // a code address nothing answers at
  // Six dispatches over five different PCs. The repeated 0x0010 must restart the machine like the
  // others but add no line, hence the count of 5.
  for (uint32_t pc : {0x0010u, 0x0020u, 0x0030u, 0x4000u, 0xFFFFu, 0x0010u}) {
    SCOPED_TRACE(pc);
    m().cpu.pc = uint16_t(pc);
    // A marker that only a restart sets back to 0, so each pass proves its own restart.
    m().cpu.a = 9;
    EXPECT_EQ(game::ArcadeBlockDispatch(machine_), 0u);
    EXPECT_EQ(m().cpu.pc, 0) << "restarted";
    EXPECT_EQ(m().cpu.a, 0);
  }
  auto lines = [&] {
    int n = 0;
    for (const std::string& line : log.Lines()) n += line.find("the machine restarts") != std::string::npos;
    return n;
  };
  EXPECT_EQ(lines(), 5) << "once per PC";
  EXPECT_TRUE(log.Contains("[arcade] no block at 0x0010: the machine restarts"));
  EXPECT_TRUE(log.Contains("[arcade] no block at 0xFFFF: the machine restarts"));
  // Forty further PCs without blocks, none of them logged before. With 5 lines already written,
  // the first 27 reach the limit of 32 and the remaining 13 restart without a line.
  for (uint32_t pc = 0x100; pc < 0x100 + 40; ++pc) {
    m().cpu.pc = uint16_t(pc);
    game::ArcadeBlockDispatch(machine_);
  }
  EXPECT_EQ(lines(), 32) << "32 lines at most";
}

// A program sets interrupt mode 2, the vector byte and latch 0, enables
// interrupts and halts: every frame's vertical blank takes it through the
// word at 0x3FFA into its handler, which returns after the HALT.
TEST_F(ArcadeCore, AModeTwoProgramTakesOneVblankInterruptAFrameAndReturnsAfterItsHalt) {
  std::vector<uint16_t> returns;
  int handled = 0;
  Program(0x3FFA, {0x00, 0x01});
  // 0x0000: LD A,3Fh; LD I,A; IM 2; LD A,FAh; OUT (0),A; LD SP,4F00h;
  // XOR A; LD (5000h),A; INC A; LD (5000h),A; EI.
  Block(0x0000, [](ArcadeMachine& m, uint32_t machine) {
    m.cpu.i = 0x3F;
    // The field is emptied before the new mode goes in. Setting bits alone would turn an earlier
    // mode 1 into mode 3.
    m.cpu.status = (m.cpu.status & ~game::kArcadeModeMask) | kMode2;
    m.vectorByte = 0xFA;
    // Raises the line at once, while the processor is still setting up. The write of 0 to latch 0
    // below lowers it again, so no request is waiting when interrupts are enabled and the first
    // one accepted is the vertical blank's.
    game::ArcadeSetIrqLine(machine, 1, 0xFA);
    m.cpu.sp = 0x4F00;
    game::ArcadeWriteByte(machine, 0x5000, 0);
    game::ArcadeWriteByte(machine, 0x5000, 1);
    m.cpu.status = m.cpu.status | kIff | game::kArcadeEiMark;
    // One term for each instruction listed above the block, in the same order, 90 T-states in all.
    m.cpu.tstates = m.cpu.tstates + 7 + 9 + 8 + 7 + 11 + 10 + 4 + 13 + 4 + 13 + 4;
    return 0x0010u;
  });
  // 0x0010: HALT. 0x0011: JR 0010h.
  Halt(0x0010);
  // The handler's RET lands here, and the jump leads back to the HALT, which leaves PC at 0x0011
  // again for the next frame.
  Jump(0x0011, 0x0010);
  // 0x0100: the handler: the watchdog, latch 0 off and on again, EI. 0x0110: RET.
  Block(0x0100, [&](ArcadeMachine& m, uint32_t machine) {
    ++handled;
    // Accepting the interrupt pushed the return address, so SP points at it until the RET block
    // pops it. It has to be read in the handler.
    returns.push_back(uint16_t(game::ArcadeReadWord(machine, m.cpu.sp)));
    game::ArcadeWriteByte(machine, 0x50C0, 0);
    // Accepting leaves the line raised. The handler must lower it before enabling interrupts, or
    // the same request would be taken again and the count would exceed one a frame.
    game::ArcadeWriteByte(machine, 0x5000, 0);
    EXPECT_EQ(m.cpu.irqRequests & 1, 0u) << "latch 0 written with 0 lowers the line";
    game::ArcadeWriteByte(machine, 0x5000, 1);
    m.cpu.status = m.cpu.status | kIff | game::kArcadeEiMark;
    m.cpu.tstates = m.cpu.tstates + 13 + 13 + 13 + 4;
    return 0x0110u;
  });
  Ret(0x0110);
  // Starts the program from 0x0000 with cleared registers, so that the first frame contains the
  // set-up block as well as its first interrupt.
  game::ResetArcadeMachine(machine_, 0);
  // Thirty frames go beyond the 23 after which an unattended watchdog restarts the board, so a
  // handler whose write missed the watchdog would show up here.
  for (int frame = 1; frame <= 30; ++frame) {
    game::ArcadeExecuteFrame(machine_);
    ASSERT_EQ(handled, frame) << "one interrupt a frame";
    EXPECT_EQ(m().cpu.pc, 0x0011) << "halted again after the RET: PC is the address after the HALT";
    EXPECT_TRUE(m().cpu.status & game::kArcadeHalted);
    // Push and RET balance. A leak of two bytes a frame would show at the first check.
    EXPECT_EQ(m().cpu.sp, 0x4F00);
  }
  EXPECT_EQ(returns, std::vector<uint16_t>(30, 0x0011)) << "the address after the HALT was pushed";
  EXPECT_EQ(m().watchdog, 0u) << "the handler writes the watchdog: no restart";
}

// The watchdog restarts the board in the 23rd frame without a watchdog
// write; never while the program writes it, nor with switch bit 7.
TEST_F(ArcadeCore, TheWatchdogRestartsOnThe23rdFrameWithoutWrites) {
  struct Case {
    const char* name;
    bool writes;
    uint8_t switches;
    int restarts_by_frame_22, restarts_by_frame_23, restarts_by_frame_100;
  };
  // Without writes the restarts fall in frames 23, 46, 69 and 92, which makes 4 within 100 frames.
  // The last case uses 0xB6, which is 0x36 with bit 7 added, so only the watchdog switch differs
  // from the first.
  const Case cases[] = {{"no writes", false, 0x36, 0, 1, 4}, {"writes", true, 0x36, 0, 0, 0}, {"switch bit 7", false, 0xB6, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int entries = 0;
    // 0x0000 counts the starts; 0x0002 loops, 40 T-states a pass (with a
    // watchdog write when the case has them).
    Block(0x0000, [&entries](ArcadeMachine& m, uint32_t) {
      // The first pass through 0x0000 is the ordinary start, which is why the checks subtract 1 to
      // get the number of restarts.
      ++entries;
      m.cpu.tstates = m.cpu.tstates + 4;
      return 0x0002u;
    });
    Block(0x0002, [writes = c.writes](ArcadeMachine& m, uint32_t machine) {
      // Another address of the watchdog's range than the 0x50C0 and 0x50C5 used elsewhere, so the
      // whole range is seen to count.
      if (writes) game::ArcadeWriteByte(machine, 0x50C7, 0);
      m.cpu.tstates = m.cpu.tstates + 40;
      return 0x0002u;
    });
    const uint32_t config = 0x40000000;
    // The configuration is a switch byte at offset 0 and a big-endian flags word at offset 4,
    // written to guest memory by hand.
    WriteBE<uint8_t>(config, c.switches);
    WriteBE<uint32_t>(config + 4, 0);
    // The switch survives the reset that follows, so applying it first is enough.
    game::ApplyArcadeSwitches(machine_, config);
    game::ResetArcadeMachine(machine_, 0);
    for (int frame = 1; frame <= 100; ++frame) {
      game::ArcadeExecuteFrame(machine_);
      // Checking both 22 and 23 pins the restart to one frame; the total after 100 alone would
      // allow a shift.
      if (frame == 22) {
        EXPECT_EQ(entries - 1, c.restarts_by_frame_22);
      }
      if (frame == 23) {
        EXPECT_EQ(entries - 1, c.restarts_by_frame_23);
      }
    }
    EXPECT_EQ(entries - 1, c.restarts_by_frame_100);
    fakes_.Clear();
  }
}

// The memory map's edges, as the program's blocks see them.
TEST_F(ArcadeCore, TheMemoryMapFoldsAddressesAndRoutesEachRange) {
  // Each source gets a different value, so a read routed to the wrong place gives a wrong number
  // instead of a chance match.
  Program(0x0000, {0x5A});
  Program(0x3FFF, {0x77});
  m().ports[0] = 0x11;
  m().ports[1] = 0x22;
  m().ports[2] = 0x33;
  m().At(0x4000) = 0x44;
  m().At(0x4FFF) = 0x66;
  EXPECT_EQ(game::ArcadeReadByte(machine_, 0x8000), 0x5Au) << "folded to 0x0000";
  // 0xD042 folds to 0x5042 by dropping bit 15, which lies in port 1's range.
  EXPECT_EQ(game::ArcadeReadByte(machine_, 0xD042), 0x22u) << "port 1";
  EXPECT_EQ(game::ArcadeReadByte(machine_, 0x5000), 0x11u);
  EXPECT_EQ(game::ArcadeReadByte(machine_, 0x50BF), 0x33u);
  EXPECT_EQ(game::ArcadeReadWord(machine_, 0x3FFF), 0x4477u) << "program byte and RAM byte";
  EXPECT_EQ(game::ArcadeReadWord(machine_, 0x4FFF), 0x1166u) << "RAM byte and port 0";
  // The low byte comes from 0x7FFF, where nothing answers and a read gives 0xFF; the second
  // address, 0x8000, folds to the program's first byte.
  EXPECT_EQ(game::ArcadeReadWord(machine_, 0x7FFF), 0x5AFFu) << "0x7FFF pairs with 0x0000";

  m().watchdog = 5;
  EXPECT_EQ(game::ArcadeReadByte(machine_, 0x50C5), 0xFFu);
  // The value does not matter: 1 clears the counter here and 0 does so in the tests above.
  game::ArcadeWriteByte(machine_, 0x50C5, 1);
  EXPECT_EQ(m().watchdog, 0u) << "a write there clears the watchdog";

  // Latch and request are set by hand, so that a write to another latch can be seen to leave both
  // alone before latch 0 itself is written.
  m().latches[0] = 1;
  m().cpu.irqRequests = 1;
  m().vectorByte = 0xFA;
  game::ArcadeWriteByte(machine_, 0x5003, 0x01);
  EXPECT_EQ(m().latches[3], 1);
  EXPECT_EQ(m().cpu.irqRequests, 1u) << "latch 3 leaves the line alone";
  // 0x02 is not zero but has bit 0 clear, so it switches the latch off. Lowering the line also
  // puts the vector byte on the data bus.
  game::ArcadeWriteByte(machine_, 0x5000, 0x02);
  EXPECT_EQ(m().latches[0], 0) << "only bit 0 counts";
  EXPECT_EQ(m().cpu.irqRequests, 0u) << "the line lowered";
  EXPECT_EQ(m().cpu.dataBus, 0xFAu);

  // The counterpart: 0xFF is stored as 1, because a latch keeps only bit 0.
  game::ArcadeWriteByte(machine_, 0x5004, 0xFF);
  EXPECT_EQ(m().latches[4], 1);
  EXPECT_EQ(m().At(0x5004), 0) << "the register area byte is not written";
  game::ArcadeWriteByte(machine_, 0x5008, 0xAB);
  game::ArcadeWriteByte(machine_, 0x506F, 0xCD);
  game::ArcadeWriteByte(machine_, 0xD041, 0x1F3);  // folded, low byte only
  EXPECT_EQ(m().At(0x5008), 0xAB);
  EXPECT_EQ(m().At(0x506F), 0xCD);
  EXPECT_EQ(m().At(0x5041), 0xF3);
  EXPECT_EQ(game::ArcadeReadByte(machine_, 0x5041), 0x22u) << "reads there give the port";
  game::ArcadeWriteByte(machine_, 0x1234, 0xEE);
  EXPECT_EQ(rex::Load<uint8_t>(game::ArcadeProgramImage + 0x1234), 0) << "the program is read-only";

  // The latch is switched on again first, since the word write below has to turn it off to prove
  // anything.
  m().latches[0] = 1;
  // The two bytes are routed separately: 0x99 goes to the last RAM byte, 0x02 to 0x5000, where its
  // clear bit 0 turns latch 0 off.
  game::ArcadeWriteWord(machine_, 0x4FFF, 0x0299);
  EXPECT_EQ(m().At(0x4FFF), 0x99);
  EXPECT_EQ(m().latches[0], 0) << "the high byte went to latch 0";
  game::ArcadeWriteWord(machine_, 0xC800, 0xBEEF);
  EXPECT_EQ(game::ArcadeReadWord(machine_, 0x4800), 0xBEEFu) << "little-endian, folded";
}

// The configuration switches and the input bytes reach the ports inverted,
// each bit in its place.
TEST_F(ArcadeCore, SwitchesAndInputsDriveThePortsActiveLow) {
  const uint32_t config = 0x40000000, inputs = 0x40000010;
  WriteBE<uint8_t>(config, 0x36);
  // Flags bit 29 lands in bit 7 of port 2. Together with the switch bits that is 0x80 | 0x36 =
  // 0xB6, which reads inverted as 0x49.
  WriteBE<uint32_t>(config + 4, 1u << 29);
  game::ApplyArcadeSwitches(machine_, config);
  EXPECT_EQ(m().watchdogDisabled, 0);
  EXPECT_EQ(m().ports[2], uint8_t(~(0x80 | 0x36))) << "switch bits 0-5 and flags bit 29, inverted";
  EXPECT_EQ(m().ports[0], 0x10) << "switch bit 6 clear: bit 4 reads 1";
  EXPECT_EQ(m().ports[1], 0x90) << "flags bits 30 and 31 clear: bits 4 and 7 read 1";
  // Only bits 6 and 7 are set. Neither belongs to port 2: bit 6 drives bit 4 of port 0 and bit 7
  // disables the watchdog, so port 2's low six bits read 1.
  WriteBE<uint8_t>(config, 0xC0);
  // Bits 31, 30 and 28 are set and bit 29 is clear, the opposite of the first round, so each flag
  // has been seen in both states.
  WriteBE<uint32_t>(config + 4, 0xD0000000);
  game::ApplyArcadeSwitches(machine_, config);
  EXPECT_EQ(m().watchdogDisabled, 1);
  EXPECT_EQ(m().ports[2], uint8_t(~0x40)) << "flags bit 28 drives bit 6";
  EXPECT_EQ(m().ports[0] & 0x10, 0);
  EXPECT_EQ(m().ports[1] & 0x90, 0);

  game::ApplyArcadeSwitches(machine_, 0x40000020);  // zeros: bits 4 (both) and 7 (port 1) read 1
  // 0x6F leaves out bits 4 and 7, which in port 1 belong to the switches, and 0xEF below leaves
  // out bit 4 of port 0. With the rest pressed, only those switch bits still read 1: 0x90 and
  // 0x10. The bytes are crossed: the first feeds port 1, the second port 0.
  WriteBE<uint8_t>(inputs, 0x6F);      // B0: every input of port 1
  WriteBE<uint8_t>(inputs + 1, 0xEF);  // B1: every input of port 0
  game::ArcadeWriteInputPorts(machine_, inputs);
  EXPECT_EQ(m().ports[0], 0x10) << "pressed inputs read 0; bit 4 keeps its switch";
  EXPECT_EQ(m().ports[1], 0x90);
  // A single input in each byte shows that the earlier presses are replaced, not accumulated:
  // ~0x01 = 0xFE and ~0x20 = 0xDF.
  WriteBE<uint8_t>(inputs, 0x01);
  WriteBE<uint8_t>(inputs + 1, 0x20);
  game::ArcadeWriteInputPorts(machine_, inputs);
  EXPECT_EQ(m().ports[0], 0xDF) << "B1 bit 5";
  EXPECT_EQ(m().ports[1], 0xFE) << "B0 bit 0";
}

// Construction leaves the processor halted and held; the board's reset
// fills RAM and clears the rest, keeping the ports and the switch.
TEST_F(ArcadeCore, ConstructionHoldsTheProcessorAndResetClearsTheBoard) {
  const uint32_t fresh = console::OperatorNew(sizeof(ArcadeMachine));
  // A non-zero fill, so that a field expected to be 0 passes only if construction really wrote it.
  std::memset(rex::GuestToHost(fresh), 0x5C, sizeof(ArcadeMachine));
  game::ConstructArcadeMachine(fresh);
  ArcadeMachine& f = M(fresh);
  EXPECT_EQ(f.cpu.classTable, game::kArcadeMachineClassTable);
  EXPECT_EQ(f.cpu.status, 0u) << "the board's reset with hold 0 runs after the processor's construction";
  // The base is biased by the RAM's start address, so a processor address can be added to it
  // directly: 0x4000 lands at offset 64 of the object.
  EXPECT_EQ(f.ramBase, fresh + 64 - 0x4000);
  EXPECT_EQ(f.cpu.programImage, 0u);
  EXPECT_EQ(f.At(0x4FFF), 0xFF);
  EXPECT_EQ(f.At(0x5000), 0);
  EXPECT_EQ(f.ports[0], 0);

  // Gives non-zero values to fields the reset must keep and to fields it must clear, so both kinds
  // can be told apart afterwards.
  m().ports[1] = 0x42;
  m().watchdogDisabled = 1;
  m().latches[7] = 1;
  m().vectorByte = 3;
  m().cpu.spare[0] = 0x77;
  // The enable flags must go and the low bits must stay; a held reset then adds the halted and
  // held bits to 0x00123456.
  m().cpu.status = 0x00123456 | kIff;
  game::ResetArcadeMachine(machine_, 1);
  EXPECT_EQ(m().ports[1], 0x42);
  EXPECT_EQ(m().watchdogDisabled, 1);
  EXPECT_EQ(m().latches[7], 0);
  EXPECT_EQ(m().vectorByte, 0);
  EXPECT_EQ(m().cpu.spare[0], 0x77) << "the spare bytes are left alone";
  EXPECT_EQ(m().cpu.status, 0x00123456u | game::kArcadeHalted | game::kArcadeHeld) << "a held reset";
  // With 1 as its second argument the call also gives the block back to the guest heap, which the
  // next check confirms.
  game::DestroyArcadeMachine(fresh, 1);
  EXPECT_EQ(console::HeapBytesFrom(fresh), 0u) << "freed";
}

// The flag tables' edge entries, built once at their given addresses.
TEST_F(ArcadeCore, FlagTablesHoldTheirEdgeEntriesAndAreBuiltOnce) {
  struct Entry {
    const char* name;
    uint32_t address;
    uint32_t expected;
  };
  // The increment and decrement tables are indexed by the result, not the operand. Entry 0x80 of
  // the first stands for 0x7F + 1, which overflows and carries out of the low nibble; entry 0xFF
  // of the second stands for 0x00 - 1.
  const Entry entries[] = {
      {"inc 0x00: Z H", game::ArcadeIncFlags + 0x00, 0x50},
      {"inc 0x80: S H V", game::ArcadeIncFlags + 0x80, 0x94},
      {"inc 0x10: H", game::ArcadeIncFlags + 0x10, 0x10},
      {"inc 0x7F: none", game::ArcadeIncFlags + 0x7F, 0x00},
      {"dec 0x7F: H V N", game::ArcadeDecFlags + 0x7F, 0x16},
      {"dec 0xFF: S H N", game::ArcadeDecFlags + 0xFF, 0x92},
      {"dec 0x00: Z N", game::ArcadeDecFlags + 0x00, 0x42},
      {"szp 0x00: Z P", game::ArcadeSzpFlags + 0x00, 0x44},
      {"szp 0x01: none", game::ArcadeSzpFlags + 0x01, 0x00},
      {"szp 0x03: P", game::ArcadeSzpFlags + 0x03, 0x04},
      {"szp 0xFF: S P", game::ArcadeSzpFlags + 0xFF, 0x84},
  };
  for (const Entry& e : entries) EXPECT_EQ(rex::Load<uint8_t>(e.address), e.expected) << e.name;
  // The index holds A in its low 8 bits, carry in bit 8, N in bit 9 and H in bit 10, so 0x60F is A
  // = 0x0F with N and H. The value has the corrected A in its high byte and the flags in its low
  // byte: 0x0F - 0x06 = 0x09 with H, P and N gives 0x0916.
  struct Daa {
    const char* name;
    uint32_t index;
    uint16_t expected;
  };
  const Daa daa[] = {
      {"0x9A + no flags: 0x00 with Z H P C", 0x09A, 0x0055},
      {"0x05 + H: 0x0B keeps H", 0x405, 0x0B10},
      {"0x0F - H: 0x09 keeps H N", 0x60F, 0x0916},
      {"0x15 + C: 0x75 keeps C", 0x115, 0x7501},
      {"0x99 + none: stays", 0x099, 0x9984},
      {"0x00 - C: 0xA0 keeps C N", 0x300, 0xA087},
  };
  // Entries are two bytes wide, so the index is doubled to get an offset.
  for (const Daa& d : daa) EXPECT_EQ(rex::Load<uint16_t>(game::ArcadeDaaTable + 2 * d.index), d.expected) << d.name;
  EXPECT_EQ(rex::Load<uint8_t>(game::ArcadeFlagTablesBuilt), 1);
  for (uint32_t r = 0; r < 256; ++r) {
    EXPECT_EQ(rex::Load<uint8_t>(game::ArcadeIncFlags + r) & 0x29, 0) << "no N, C, bit 5 or bit 3: " << r;
    EXPECT_EQ(rex::Load<uint8_t>(game::ArcadeDecFlags + r) & 0x29, 0) << r;
  }
  // Spoils an entry whose proper value is 0x50. A second construction that rebuilt the tables
  // would put 0x50 back.
  rex::Store<uint8_t>(game::ArcadeIncFlags, 0xEE);
  NewMachine();
  EXPECT_EQ(rex::Load<uint8_t>(game::ArcadeIncFlags), 0xEE) << "a second construction builds nothing";
}

}  // namespace

namespace {

// Blocks of a range folder's list: one at a given code address of the
// image's range, one at an address of the host routine range.
uint32_t ListedBlockA(uint32_t machine) {
  auto& m = *rex::GuestRef<game::ArcadeMachine>(machine);
  m.cpu.tstates = m.cpu.tstates + 4;
  // A mark in a register of its own, which tells the dispatch test which of the two routines ran;
  // the other one marks B.
  m.cpu.a = 0xA1;
  return 0x0010;
}
uint32_t ListedBlockB(uint32_t machine) {
  auto& m = *rex::GuestRef<game::ArcadeMachine>(machine);
  m.cpu.tstates = m.cpu.tstates + 4;
  m.cpu.b = 0xB2;
  return 0x0020;
}
// The first entry names the code address its routine is to answer at. The second gives none and
// gets the routine's host address.
constexpr game::ArcadeBlockEntry kListA[] = {game::ArcadeBlockAt<&ListedBlockA, 0x821AE208>(0x0000),
                                             game::ArcadeBlockAt<&ListedBlockB>(0x0015)};
// Shares PC 0x0015 with the first list but names the other routine there, to show which of the two
// entries is kept.
constexpr game::ArcadeBlockEntry kListB[] = {game::ArcadeBlockAt<&ListedBlockB>(0x0010),
                                             game::ArcadeBlockAt<&ListedBlockA, 0x821AE208>(0x0015)};
// The order matters: the lists are written one after the other, so for 0x0015 this second list
// decides.
constexpr std::span<const game::ArcadeBlockEntry> kLists[] = {kListA, kListB};
void RegisterListedBlocks(rex::FunctionTableBuilder& builder) { game::RegisterArcadeBlocks(builder, kLists); }

// The block lists give the function table their routines and the block
// table its words (a later list's entry for a PC wins); dispatch reaches
// both kinds of address.
TEST_F(ArcadeCore, BlockListsFillTheBlockTableAndTheFunctionTable) {
  // The routines must be in the function table before the first dispatch. A table word whose
  // address nothing answers at restarts the machine.
  vk8test::InstallRoutines(&RegisterListedBlocks);
  // A leftover word at a PC that neither list names. Writing the table has to clear it, not merely
  // add entries.
  TableWord(0x0100, 0x1234);
  game::WriteArcadeBlockTable(kLists);
  EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeBlockTable), 0x821AE208u);
  EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * 0x10), rex::HostRoutineAddress<&ListedBlockB>());
  EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * 0x15), 0x821AE208u) << "the later list's";
  EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * 0x100), 0u) << "every other word 0";
  // PC is 0x0000 after construction, so this runs the routine with the given address. It returns
  // 0x0010, and the second dispatch goes on there through a host address.
  EXPECT_EQ(game::ArcadeBlockDispatch(machine_), 1u);
  EXPECT_EQ(m().cpu.a, 0xA1);
  EXPECT_EQ(m().cpu.pc, 0x0010);
  EXPECT_EQ(game::ArcadeBlockDispatch(machine_), 1u);
  EXPECT_EQ(m().cpu.b, 0xB2);
  EXPECT_EQ(m().cpu.pc, 0x0020);
  // Without an argument the program's own lists are written. They replace the test's table
  // completely, so the word at 0x0015 goes back to 0.
  game::WriteArcadeBlockTable();
  EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * 0x10), 0x821AE2D0u) << "the program's own RST 10h";
  EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * 0x15), 0u) << "inside the program's block at 0x0010";
}

}  // namespace
