// The arcade program's second range as built so far, the pair and place
// helpers 0x2000-0x2068, the status-byte routines 0x2069-0x2107, the
// look-ahead check 0x1ED0 and the step flips 0x1EFE-0x1F99: every
// block exit with its T-states, the routines' results and the registers
// they keep, on the first range's real blocks (the jump at 0x0065), and
// the written block table.
#include <algorithm>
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
#include "game/arcade_program/arcade_instructions.h"
#include "game/arcade_program_middle/arcade_program_middle.h"
#include "rex/ppc/function_table.h"

namespace {

using game::ArcadeMachine;

// The counter at each byte read the instruction forms make.
std::vector<uint32_t> g_readCounters;
// This is the access policy given to the instruction forms in place of the default one, so that a
// test can see when a read happens and not only what it returns. Only byte reads through Read are
// logged. ReadWord goes straight to the machine's word read, so a word access leaves no entry in
// g_readCounters.
struct CounterAtReads {
  static uint8_t Read(uint32_t machine, uint16_t a) {
    // The counter is recorded before the read is made, so the entry is the time the bus access
    // would see. If the forms added their T-states after the access, the logged value would be the
    // count at the start of the instruction: 50 and not 63 in the test that uses this.
    g_readCounters.push_back(rex::GuestRef<ArcadeMachine>(machine)->cpu.tstates);
    return uint8_t(game::ArcadeReadByte(machine, a));
  }
  static uint16_t ReadWord(uint32_t machine, uint16_t a) { return uint16_t(game::ArcadeReadWord(machine, a)); }
  static void Write(uint32_t machine, uint16_t a, uint8_t v) { game::ArcadeWriteByte(machine, a, v); }
  static void WriteWord(uint32_t machine, uint16_t a, uint16_t v) { game::ArcadeWriteWord(machine, a, v); }
};
using Z = game::ArcadeZ80<>;

// These are the bits of F. Bits 5 and 3 have no name here and appear in the expected values as the
// literal 0x28. The zero flag is Zf because Z is already the name of the instruction class above.
constexpr uint8_t S = 0x80, Zf = 0x40, H = 0x10, PV = 0x04, N = 0x02, C = 0x01;
// SP starts here with the stack growing down, so the first push lands at 0x4EFE. The highest work
// byte these tests set is 0x4EBC, which leaves about thirty words before a stack that grows too
// deep would overwrite work RAM.
constexpr uint16_t kStackTop = 0x4F00;
// This is the word a lone block finds as its return address, so a block that ends in RET shows it
// as its next PC. CheckMiddleExits also uses it to decide whether a word was popped, so it must
// stay different from the target of each jump and call in the tables.
constexpr uint16_t kRet = 0x2222;

// The fixture holds one machine and the two ways of running it: CheckMiddleExits sends a single
// block through the dispatcher, and RunArcadeRoutine follows blocks until the routine returns or a
// given PC is reached. Tests loop over many cases within one fixture object, so a case that
// depends on clean RAM has to call Fresh itself.
class ArcadeMiddleTest : public vk8test::ArcadeFixture {
 public:
  // googletest builds a new fixture and calls this for each test, so each one starts with a
  // written block table and its own machine. The table has to be in place before anything is
  // dispatched, because the dispatcher finds a block's code through it.
  void SetUp() override {
    ArcadeFixture::SetUp();
    game::WriteArcadeBlockTable();
    machine_ = NewMachine();
    Fresh();
  }
  // The machine restarted, RAM cleared, SP at kStackTop.
  void Fresh() {
    // The restart comes first and the stack pointer last, so the value of SP set here is the one
    // that holds. Bytes a test wrote with Program or ProgramWord are below 0x4000 and are not
    // cleared, which tests rely on: the step table at 0x32FF is often written once, before a loop
    // that calls Fresh for each case.
    game::RestartArcadeMachine(machine_);
    for (uint32_t a = 0x4000; a < 0x5000; ++a) m().At(a) = 0;
    m().cpu.sp = kStackTop;
  }
  ArcadeMachine& m() { return M(machine_); }
  // One row is one path through one block. `path` is only a label for the failure message. `setup`
  // runs after the return word is on the stack and before PC and the counter are set, so it may
  // change RAM, registers and even SP, but a PC or counter it set would be overwritten.
  struct Exit {
    uint16_t entry;
    std::string path;
    std::function<void(ArcadeMachine&)> setup;
    uint16_t next;
    // This is the cost of this block alone, not of the routine or of anything it calls. The sums
    // in the comments above the rows add up the instructions on the path, so a row that takes a
    // conditional exit differs from its neighbour by the taken or untaken cost of that one
    // instruction.
    uint32_t tstates;
    // For a CALL or RST this is the address of the byte after the instruction. The CALL that is
    // alone in the block at 0x200F takes three bytes and so pushes 0x2012.
    uint16_t pushed;  // 0 for none
    // When given: the words from SP upward after the block (kRet at
    // kStackTop counted), in place of `pushed`.
    std::vector<uint16_t> stack = {};
  };
  // Each case from a machine restarted with RAM cleared and kRet on the
  // stack: one block through the dispatcher, its next PC, its T-states and
  // what it left on the stack.
  void CheckMiddleExits(const std::vector<Exit>& cases) {
    for (const Exit& c : cases) {
      SCOPED_TRACE(fmt::format("{:04X} {}", c.entry, c.path));
      // Each row starts from cleared RAM, so a row need only name the bytes that differ from zero,
      // and the order of the rows has no effect on the result.
      Fresh();
      // SP already points at this word, so the block sees the stack as it would be just after a
      // CALL from kRet. A RET therefore leaves SP at 0x4F02, and a plain jump leaves it at 0x4F00.
      game::ArcadeWriteWord(machine_, kStackTop, kRet);
      c.setup(m());
      m().cpu.pc = c.entry;
      m().cpu.tstates = 0;
      // The later checks mean nothing if no block ran, so this one is fatal. It ends the whole
      // table and not only the row, so after a failure here the rows that follow are not tried.
      ASSERT_EQ(game::ArcadeBlockDispatch(machine_), 1u);
      EXPECT_EQ(m().cpu.pc, c.next);
      EXPECT_EQ(m().cpu.tstates, c.tstates);
      if (!c.stack.empty()) {
        // With n words listed, SP is 2n bytes below 0x4F02. One word gives 0x4F00, where the test
        // put kRet, and three words give 0x4EFC.
        EXPECT_EQ(m().cpu.sp, uint16_t(kStackTop + 2 - 2 * c.stack.size()));
        for (std::size_t k = 0; k < c.stack.size(); ++k) {
          EXPECT_EQ(game::ArcadeReadWord(machine_, uint16_t(m().cpu.sp + 2 * k)), c.stack[k]) << k;
        }
      } else if (c.pushed != 0) {
        // A row with a pushed word and no list expects exactly one push on top of kRet. The word
        // sits at 0x4EFE and SP points at it.
        EXPECT_EQ(m().cpu.sp, kStackTop - 2);
        EXPECT_EQ(game::ArcadeReadWord(machine_, kStackTop - 2), c.pushed);
      } else {
        // Without a push, the next PC tells which SP is right: a block that went to kRet did so by
        // popping it, and any other exit must have left the stack alone. This catches a
        // conditional RET that pops its word but does not leave, or the other way round.
        EXPECT_EQ(m().cpu.sp, c.next == kRet ? kStackTop + 2 : kStackTop);
      }
    }
  }
  uint32_t machine_ = 0;
};

// Each row enters one block of the pair and place helpers and follows one of its exits. The
// routines behind the calls do not run here, so a wrong result in 0x2000 cannot disturb the row
// for 0x200F. The results themselves are checked in the tests that follow.
TEST_F(ArcadeMiddleTest, EveryBlockExitAndItsTStates) {
  auto none = [](ArcadeMachine&) {};
  auto at = [](uint16_t hl, uint8_t byte) {
    // BC points into RAM because the block at 0x205D stores its answer through BC. Left at zero,
    // the store would be aimed at program addresses.
    return [hl, byte](ArcadeMachine& m) { m.cpu.SetHL(hl), m.At(hl) = byte, m.cpu.SetBC(0x4100); };
  };
  // The two operand pairs are read through IX and IY, which must therefore point at RAM. The
  // sixteen bytes between them keep the operands from overlapping.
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
  CheckMiddleExits(cases);
}

// The routine at 0x2000 adds two pairs of bytes and not two words: the low bytes are summed, then
// the high bytes, and the carry of the first sum is dropped. 10FFh + 0001h gives 1000h here, where
// a 16-bit addition would give 1100h. Positions and steps depend on this, since each byte is a
// coordinate of its own.
TEST_F(ArcadeMiddleTest, PairSumsLoseTheCarryBetweenTheirBytes) {
  for (const auto& [iy, ix, hl, f] : {std::tuple<uint16_t, uint16_t, uint16_t, uint8_t>{0x10FF, 0x0001, 0x1000, 0x28},
                                      {0x7F01, 0x0102, 0x8003, 0x28 | S | H | PV},
                                      {0x80F0, 0x8020, 0x0010, 0x28 | Zf | PV | C}}) {
    SCOPED_TRACE(fmt::format("{:04X} + {:04X}", iy, ix));
    game::ArcadeWriteWord(machine_, 0x4110, iy);
    game::ArcadeWriteWord(machine_, 0x4100, ix);
    // F starts with every bit set, so the expected value shows both kinds of effect at once: the
    // addition must clear the flags it computes, and bits 5 and 3 must come through as they were.
    // Starting from zero would hide a flag the addition forgets to clear.
    m().cpu.ix = 0x4100, m().cpu.iy = 0x4110, m().cpu.f = 0xFF;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x2000).returned);
    EXPECT_EQ(m().cpu.HL(), hl);
    EXPECT_EQ(m().cpu.a, hl >> 8);
    EXPECT_EQ(m().cpu.f, f) << "the second addition's flags, N clear, bits 5 and 3 kept";
  }
  {
    SCOPED_TRACE("IY = FFFFh: the second byte read at 0x10000, that is 0x0000");
    // IY is FFFFh, so the address of the second byte passes the end of the 16-bit range and must
    // wrap to 0x0000. The 40h placed there is what makes the wrap visible in the high byte of the
    // sum, 40h + 02h = 42h.
    Program(0x0000, {0x40});
    game::ArcadeWriteWord(machine_, 0x4100, 0x0201);
    m().cpu.ix = 0x4100, m().cpu.iy = 0xFFFF;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x2000).returned);
    EXPECT_EQ(m().cpu.HL(), 0x4200) << "FFh (unmapped 0xFFFF) + 01h, then 40h + 02h";
  }
}

// This test follows a position pair through its two conversions. 0x2018 turns it into a cell pair
// by dividing each byte by eight and adding an offset, and 0x0065 turns a cell pair into the
// address of a byte in RAM. The routines that combine them, 0x200F, 0x2052 and 0x205A, are checked
// last.
TEST_F(ArcadeMiddleTest, CellPairsAndPlaceAddresses) {
  for (const auto& [pair, cell, half] : {std::tuple<uint16_t, uint16_t, bool>{0x0708, 0x1E21, false},
                                         {0xFFFF, 0x3D3F, true}, {0x0000, 0x1E20, false}, {0x1000, 0x2020, true},
                                         {0x0F00, 0x1F20, false}}) {
    SCOPED_TRACE(fmt::format("cell pair of {:04X}", pair));
    // For 0708h, the low byte 08h gives 08h >> 3 = 1, and with 20h that is 21h. The high byte 07h
    // gives 0, plus 1Eh is 1Eh. The pair 1000h is chosen for its half carry: 10h >> 3 = 2, and 2 +
    // 1Eh carries out of bit 3.
    m().cpu.SetHL(pair), m().cpu.f = 0;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x2018).returned);
    EXPECT_EQ(m().cpu.HL(), cell);
    EXPECT_EQ(m().cpu.a, cell >> 8);
    // The high byte's addition comes last, so F is what it leaves. Only the half carry can be set:
    // the shifted byte is at most 1Fh, and 1Fh + 1Eh = 3Dh is far from a sign change or a carry.
    EXPECT_EQ(m().cpu.f, half ? H : 0) << "S, Z, P/V, N and C clear";
  }
  // The address is 0x4040 plus the first byte less 20h, plus 32 for each unit of the second byte
  // less 20h. The first byte wraps modulo 256 and the second modulo 32: 0000h gives 0x4040 + E0h =
  // 0x4120, and 4021h lands in the same row as 2021h.
  for (const auto& [pair, place] : {std::pair<uint16_t, uint16_t>{0x2020, 0x4040}, {0x0000, 0x4120}, {0x3F3F, 0x443F},
                                    {0x4021, 0x4041}, {0x2120, 0x4060}, {0x201F, 0x413F}}) {
    SCOPED_TRACE(fmt::format("place address of {:04X} through 0x0065", pair));
    // Each register gets a value of its own so that the checks after the run can tell a kept
    // register from one that was cleared or swapped. HL alone is the result, and callers count on
    // the rest being untouched.
    m().cpu.SetHL(pair), m().cpu.a = 0x12, m().cpu.f = 0x00, m().cpu.SetBC(0x0304), m().cpu.SetDE(0x5678);
    m().cpu.ix = 0x1111, m().cpu.iy = 0x2222, m().cpu.sp = kStackTop;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x0065);
    ASSERT_TRUE(run.returned);
    // The list of entered blocks shows that the entry at 0x0065 only jumps on: the second block is
    // 0x202D, with no return between them.
    EXPECT_EQ(run.pcs, (std::vector<uint16_t>{0x0065, 0x202D}));
    EXPECT_EQ(m().cpu.HL(), place);
    EXPECT_EQ(m().cpu.a, 0x12);
    EXPECT_EQ(m().cpu.f, 0x00);
    EXPECT_EQ(m().cpu.BC(), 0x0304);
    EXPECT_EQ(m().cpu.DE(), 0x5678);
    EXPECT_EQ(m().cpu.ix, 0x1111);
    EXPECT_EQ(m().cpu.iy, 0x2222);
    EXPECT_EQ(m().cpu.sp, kStackTop);
    // The popped words are still in RAM below SP, so the order of the pushes can be read after the
    // return. The word at 0x4EFE is the return address RunArcadeRoutine put there, which is why AF
    // is found at kStackTop - 4 and BC under it.
    EXPECT_EQ(game::ArcadeReadWord(machine_, kStackTop - 4), 0x1200) << "the pushed AF below SP";
    EXPECT_EQ(game::ArcadeReadWord(machine_, kStackTop - 6), 0x0304) << "the pushed BC below it";
  }
  {
    SCOPED_TRACE("0x200F: the place byte of a pair sum; 0x2052: the second place address");
    // The sum is bytewise 10h + 11h = 21h and 20h + 01h = 21h. The pair (21h, 21h) names 0x4040 +
    // 1 + 32 = 0x4061, where the test then puts its byte.
    game::ArcadeWriteWord(machine_, 0x4110, 0x2010);
    game::ArcadeWriteWord(machine_, 0x4100, 0x0111);
    m().cpu.ix = 0x4100, m().cpu.iy = 0x4110;
    m().At(0x4061) = 0x5A;  // the pair (21h, 21h)
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x200F).returned);
    EXPECT_EQ(m().cpu.HL(), 0x4061);
    EXPECT_EQ(m().cpu.a, 0x5A);
    // The routine ends with a test of the byte it loaded, so a caller can branch on zero without a
    // compare of its own. S and P/V follow the value of the byte and are masked out here.
    EXPECT_EQ(m().cpu.f & (Zf | H | N | C), H);
    m().At(0x4061) = 0;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x200F).returned);
    EXPECT_EQ(m().cpu.f & (Zf | H | N | C), Zf | H);
    m().cpu.SetHL(0x2121);
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x2052).returned);
    // 0x2052 gives the same place 0x0400 higher, 0x4061 + 0x0400 = 0x4461. It leaves that offset
    // in DE, so a caller cannot keep anything there across the call.
    EXPECT_EQ(m().cpu.HL(), 0x4461);
    EXPECT_EQ(m().cpu.DE(), 0x0400);
  }
  for (const auto& [byte, flag] : {std::pair<uint8_t, uint8_t>{0x1B, 1}, {0x1A, 0}, {0x1C, 0}}) {
    SCOPED_TRACE(fmt::format("the probe at a byte {:02X}", byte));
    // The flag byte starts at 7, a value that is neither answer, so a probe that forgets to write
    // in one of its two branches shows up at once.
    m().At(0x4461) = byte, m().At(0x4D99) = 7;
    m().cpu.SetHL(0x2121), m().cpu.SetBC(0x4D99);
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x205A).returned);
    EXPECT_EQ(m().At(0x4D99), flag);
    EXPECT_EQ(m().cpu.a, flag);
    // In the matching case F still holds the equal compare, Z and N, because loading 1 into A and
    // storing it change no flags. In the other case A is cleared by an instruction that sets Z and
    // clears N, so Z is set on both paths and cannot be used to tell them apart.
    EXPECT_EQ(m().cpu.f & (Zf | N), flag ? (Zf | N) : Zf);
    EXPECT_EQ(m().cpu.HL(), 0x4461);
  }
}

// The table has one 32-bit word for each 16-bit PC, and a zero word means that no block begins
// there. The test reads it directly to show that each listed block is in its place and resolves to
// a function, and that addresses inside a block or between ranges stay empty.
TEST_F(ArcadeMiddleTest, TheWrittenTableNamesEachBlockAndNothingBetween) {
  for (const game::ArcadeBlockEntry& b : game::ArcadeProgramMiddleBlocks()) {
    const uint32_t word = rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * uint32_t(b.pc));
    EXPECT_EQ(word, b.address()) << std::hex << b.pc;
    EXPECT_NE(rex::LookupGuestFunction(word), nullptr) << std::hex << b.pc;
  }
  // The last step flip begins at 0x1F73 and is 27h bytes long, so 0x1F9A is the first address
  // after it. Up to 0x2000 no block may begin.
  for (uint32_t pc = 0x1F9A; pc < 0x2000; ++pc) {
    EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * pc), 0u) << std::hex << pc;
  }
  // Each of these lies within a block, not at its start. An entry here would let a wrong return
  // address run on from the middle of a routine without being noticed.
  for (const uint32_t inside : {0x2001u, 0x2019u, 0x202Eu, 0x2051u, 0x2067u}) {
    EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * inside), 0u) << std::hex << inside;
  }
  // The two sequences' restarts 0x30 resume at the shared RET; their
  // parameter bytes, the byte after 0x213F's block and the bytes after
  // 0x2178's begin no block.
  const uint32_t sharedRet = rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * 0x141Eu);
  for (const uint32_t resume : {0x2199u, 0x21DFu}) {
    // The entries are compared with the word at 0x141E and not just tested for being set, because
    // these addresses are meant to share its code. Several PCs may name one function as long as
    // that function does the same thing at each of them.
    EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * resume), sharedRet) << std::hex << resume;
  }
  for (const uint32_t none : {0x214Au, 0x2183u, 0x2184u, 0x2185u, 0x2196u, 0x2197u, 0x2198u, 0x219Au, 0x219Bu, 0x219Cu,
                              0x219Du, 0x21DCu, 0x21DDu, 0x21DEu, 0x21E0u, 0x1C06u, 0x1C07u, 0x1E8Bu, 0x1E9Du}) {
    EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * none), 0u) << std::hex << none;
  }
}


// The rows follow the three status routines, then the tail at 0x20D7 with its two limits. Each
// routine first leaves if its status byte is set, then 0x4E12 decides between a value compared
// with a limit and a counter compared with a fixed number.
TEST_F(ArcadeMiddleTest, StatusByteRoutinesExitsAndTStates) {
  using Setup = std::function<void(ArcadeMachine&)>;
  auto bytes = [](std::initializer_list<std::pair<uint16_t, uint8_t>> list) {
    // The list is copied into a vector because the array behind an initializer_list does not
    // outlive the call that made it, while the returned function runs later, when the table is
    // checked. Capturing the list itself would leave it pointing at dead storage.
    std::vector<std::pair<uint16_t, uint8_t>> v(list);
    return Setup([v](ArcadeMachine& m) {
      for (const auto& [a, b] : v) m.At(a) = b;
    });
  };
  // 0x20F4 reads its level through HL and does not load HL itself, so a row that enters the block
  // directly must supply the address.
  const Setup hl = [](ArcadeMachine& m) { m.cpu.SetHL(0x4E0E); };
  // The pairs of rows with equal outcomes differ in cost because the early exits are cheaper. For
  // 0x2069 a set status byte costs 28, and a counter that differs costs 80 after two more tests.
  // In the 0x20D7 rows B is F4h less the byte at 0x4E0E, so F4h there makes B zero and any limit
  // passes.
  std::vector<Exit> cases = {
      // 13 + 4 + 11; 13 + 4 + 5 + 13 + 4 + 10; then 13 + 7 + 11 or 13 + 7 + 5 + 10.
      {0x2069, "4DA1h set", bytes({{0x4DA1, 1}}), kRet, 28, 0},
      {0x2069, "4E12h zero", bytes({}), 0x207E, 49, 0},
      {0x2069, "counter differs", bytes({{0x4E12, 1}}), kRet, 80, 0},
      {0x2069, "counter 07h", bytes({{0x4E12, 1}, {0x4D9F, 0x07}}), 0x2086, 84, 0},
      {0x208C, "counter 11h", bytes({{0x4E12, 1}, {0x4D9F, 0x11}}), 0x20A9, 84, 0},
      {0x208C, "4E12h zero", bytes({}), 0x20A1, 49, 0},
      {0x20AF, "4DA3h set", bytes({{0x4DA3, 1}}), kRet, 28, 0},
      {0x20AF, "4E12h zero", bytes({}), 0x20C9, 49, 0},
      {0x20AF, "counter differs", bytes({{0x4E12, 1}, {0x4D9F, 0x11}}), kRet, 80, 0},
      // 49 + 13 + 7 + 5 + 4 + 13 + 13 + 10.
      {0x20AF, "counter 20h clears", bytes({{0x4E12, 1}, {0x4D9F, 0x20}}), kRet, 114, 0},
      // 10 + 13 + 7 + 11, or + 5 into the tail.
      {0x207E, "below", bytes({{0x4DB8, 5}, {0x4E0F, 4}}), kRet, 41, 0},
      {0x207E, "reached", bytes({{0x4DB8, 5}, {0x4E0F, 5}}), 0x2086, 35, 0},
      {0x20A1, "reached", bytes({}), 0x20A9, 35, 0},
      {0x20C9, "below", bytes({{0x4DBA, 1}}), kRet, 41, 0},
      {0x2086, "RET", bytes({}), kRet, 30, 0},
      {0x20A9, "RET", bytes({}), kRet, 30, 0},
      {0x20D1, "RET", bytes({}), kRet, 30, 0},
      {0x20D7, "4DA3h zero", bytes({}), kRet, 28, 0},
      // 13 + 4 + 5 + 10 + 13 + 4 + 10.
      {0x20D7, "4DB6h set", bytes({{0x4DA3, 1}, {0x4DB6, 1}}), 0x20F4, 59, 0},
      // 59 + 7 + 7 + 4 + 13 + 4 + 11; or + 5 + 7 + 13.
      {0x20D7, "4DBBh below B", bytes({{0x4DA3, 1}}), kRet, 105, 0},
      {0x20D7, "4DB6h stored", bytes({{0x4DA3, 1}, {0x4E0E, 0xF4}}), 0x20F4, 119, 0},
      {0x20F4, "4DB7h set", bytes({{0x4DB7, 1}}), kRet, 28, 0},
      {0x20F4, "4DBCh below B", hl, kRet, 68, 0},
      {0x20F4, "4DB7h stored", [](ArcadeMachine& m) { m.cpu.SetHL(0x4E0E), m.At(0x4E0E) = 0xF4; }, kRet, 92, 0},
  };
  CheckMiddleExits(cases);
}

// Here the status routines run to their return, so the test sees stored values and not just exits.
// One Pattern describes each routine by the addresses it uses, and the same three checks are
// applied to all of them: value against limit, counter against its fixed number, and the early
// return.
TEST_F(ArcadeMiddleTest, StatusBytesFollowTheirValuesCountersAndLimits) {
  struct Pattern {
    uint16_t entry, status, value, limit;
    // `set` is the value the status byte takes. It is 2 for the first routine and 3 for the other
    // two, so a routine that stored its neighbour's value would be caught only between the first
    // and the rest.
    uint8_t counter, set;
  };
  for (const Pattern& p : {Pattern{0x2069, 0x4DA1, 0x4E0F, 0x4DB8, 0x07, 2}, Pattern{0x208C, 0x4DA2, 0x4E10, 0x4DB9, 0x11, 3},
                           Pattern{0x20AF, 0x4DA3, 0x4E11, 0x4DBA, 0x20, 3}}) {
    // The comparison is unsigned and equality counts as reached: 40h against 40h sets the byte,
    // 3Fh against 40h does not. FFh against 00h shows that a value with its top bit set is not
    // taken as negative.
    for (const auto& [value, limit, sets] : {std::tuple<uint8_t, uint8_t, bool>{0x40, 0x40, true}, {0x3F, 0x40, false},
                                             {0xFF, 0x00, true}, {0x00, 0x01, false}}) {
      SCOPED_TRACE(fmt::format("{:04X}: value {:02X}, limit {:02X}", p.entry, value, limit));
      Fresh();
      m().At(p.value) = value, m().At(p.limit) = limit;
      ASSERT_TRUE(RunArcadeRoutine(machine_, p.entry).returned);
      EXPECT_EQ(m().At(p.status), sets ? p.set : 0);
      // HL is left at the limit and not at the value, in both outcomes, since the compare reads
      // the limit through it.
      EXPECT_EQ(m().cpu.HL(), p.limit);
    }
    // With 0x4E12 set, the value and limit are not looked at. All three numbers are tried on each
    // routine, so it must answer to its own one and ignore those of the other two.
    for (const uint8_t counter : {0x07, 0x11, 0x20}) {
      SCOPED_TRACE(fmt::format("{:04X} with 4E12h set and 4D9Fh = {:02X}", p.entry, counter));
      Fresh();
      m().At(0x4E12) = 1, m().At(0x4D9F) = counter;
      ASSERT_TRUE(RunArcadeRoutine(machine_, p.entry).returned);
      const bool match = counter == p.counter;
      // The third routine behaves differently on a match: 0x20AF clears 0x4E12 and the counter and
      // leaves its status byte at zero, where the first two set their status byte and keep both.
      // After that match the choice by 0x4E12 is back to the limits.
      EXPECT_EQ(m().At(p.status), match && p.entry != 0x20AF ? p.set : 0);
      EXPECT_EQ(m().At(0x4E12), match && p.entry == 0x20AF ? 0 : 1);
      EXPECT_EQ(m().At(0x4D9F), match && p.entry == 0x20AF ? 0 : counter);
    }
    Fresh();
    // The value 9 is none that the routines store, so finding it afterwards proves that nothing
    // was written and not merely that the same value was written again.
    m().At(p.status) = 9;
    RunArcadeRoutine(machine_, p.entry);
    EXPECT_EQ(m().At(p.status), 9) << "a set status byte ends the routine at once";
  }
  for (const auto& [level, limitB, limitC, b6, b7] :
       {std::tuple<uint8_t, uint8_t, uint8_t, uint8_t, uint8_t>{0xF5, 0xFE, 0xFF, 0, 0}, {0xF5, 0xFF, 0xFE, 1, 0},
        {0xF5, 0xFF, 0xFF, 1, 1},  // (the first case: a limit below B returns before the test of 4DB7h)
        {0xF4, 0x00, 0x00, 1, 1}, {0xE4, 0x10, 0x0F, 1, 0}}) {
    SCOPED_TRACE(fmt::format("20D7 with (4E0Eh) = {:02X}, limits {:02X} {:02X}", level, limitB, limitC));
    Fresh();
    // The level is turned into a remainder B = F4h - (0x4E0E), wrapping. For E4h it is 10h: the
    // first limit 10h is not below it, so 0x4DB6 is set, and the second limit 0Fh is below it, so
    // 0x4DB7 is not. F5h gives FFh, which only a limit of FFh reaches.
    m().At(0x4DA3) = 1, m().At(0x4E0E) = level, m().At(0x4DBB) = limitB, m().At(0x4DBC) = limitC;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x20D7).returned);
    EXPECT_EQ(m().At(0x4DB6), b6);
    EXPECT_EQ(m().At(0x4DB7), b7);
    EXPECT_EQ(m().cpu.HL(), 0x4E0E);
  }
  {
    SCOPED_TRACE("20D7 with 4DB6h set goes straight to 4DB7h; 20F4 entered with another HL");
    Fresh();
    // With 0x4DB6 already set the first limit is skipped, and the 7 must survive. The level F4h
    // makes the remainder 0, so the second limit, zero in fresh RAM, is reached.
    m().At(0x4DA3) = 1, m().At(0x4DB6) = 7, m().At(0x4E0E) = 0xF4, m().At(0x4DBB) = 0;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x20D7);
    EXPECT_EQ(run.pcs, (std::vector<uint16_t>{0x20D7, 0x20F4}));
    EXPECT_EQ(m().At(0x4DB6), 7);
    EXPECT_EQ(m().At(0x4DB7), 1);
    Fresh();
    // The byte at 0x4E0E would give a remainder of F4h, far above the zero limit, so 0x4DB7 could
    // not be set from it. That it is set proves the block reads through the HL it is given.
    m().At(0x4E0E) = 0x00, m().At(0x4300) = 0xF4;
    m().cpu.SetHL(0x4300);
    RunArcadeRoutine(machine_, 0x20F4);
    EXPECT_EQ(m().At(0x4DB7), 1) << "0xF4 - (4300h) = 0, reached at once";
  }
}


// The rows cover the look-ahead check block by block, then the four step flips. The flips are four
// copies of one routine, so their rows are generated from the distance between the copies.
TEST_F(ArcadeMiddleTest, LookAheadCheckAndStepFlipExitsAndTStates) {
  using Setup = std::function<void(ArcadeMachine&)>;
  // With A = 4 the check addresses 0x4D09 + 2 x 4 = 0x4D11, which is the byte set here.
  auto lookAhead = [](uint8_t v) { return Setup([v](ArcadeMachine& m) { m.cpu.a = 4, m.At(0x4D11) = v; }); };
  // The later blocks start with a compare of A and reload the byte through HL when they need it
  // again, so both have to agree with the byte in RAM when such a block is entered directly.
  auto hlAt = [](uint8_t v) { return Setup([v](ArcadeMachine& m) { m.cpu.SetHL(0x4D11), m.At(0x4D11) = v, m.cpu.a = v; }); };
  std::vector<Exit> cases = {
      // 4 + 4 + 7 + 10 + 11 + 7 + 7 + 10, then 10 + 10.
      {0x1ED0, "not 1Dh", lookAhead(0x30), 0x1EE3, 60, 0},
      {0x1ED0, "1Dh", lookAhead(0x1D), 0x1EFC, 80, 0},
      {0x1EE3, "not 3Eh", hlAt(0x30), 0x1EED, 17, 0},
      {0x1EE3, "3Eh", hlAt(0x3E), 0x1EFC, 37, 0},
      // 7 + 4 + 10; + 7 + 7 + 4 + 10; + 4 + 10.
      {0x1EED, "below 21h", hlAt(0x20), 0x1EFC, 21, 0},
      {0x1EED, "3Bh or more", hlAt(0x3B), 0x1EFC, 49, 0},
      {0x1EED, "inside", hlAt(0x30), kRet, 63, 0},
      {0x1EFC, "SCF; RET", Setup([](ArcadeMachine&) {}), kRet, 14, 0},
  };
  for (uint16_t k = 0; k < 4; ++k) {
    // The copies are 27h bytes apart: 0x1EFE, 0x1F25, 0x1F4C and 0x1F73. Copy k takes the flip
    // byte 0x4DB1 + k, so one expression covers them all.
    const uint16_t entry = uint16_t(0x1EFE + 0x27 * k), flip = uint16_t(0x4DB1 + k);
    cases.push_back({entry, "flip byte 0", Setup([](ArcadeMachine&) {}), kRet, 28, 0});
    // 13 + 4 + 5 + 4 + 13; 10 + 13 + 7 + 13 + 4 + 11.
    cases.push_back({entry, "flip byte set", Setup([flip](ArcadeMachine& m) { m.At(flip) = 1; }), uint16_t(entry + 9), 39, 0});
    // The middle block of a flip ends in RST 18h, a one-byte call. The word it pushes, entry + 22,
    // is the entry of the third block, where the routine goes on with the looked-up word in HL.
    cases.push_back({uint16_t(entry + 9), "RST 18h", Setup([](ArcadeMachine&) {}), 0x0018, 58, uint16_t(entry + 22)});
    // 16 + 13 + 7 + 11; 16 + 13 + 7 + 5 + 16 + 4 + 13 + 10.
    cases.push_back({uint16_t(entry + 22), "4E02h not 22h", Setup([](ArcadeMachine&) {}), kRet, 47, 0});
    cases.push_back({uint16_t(entry + 22), "4E02h = 22h", Setup([](ArcadeMachine& m) { m.At(0x4E02) = 0x22; }), kRet, 84, 0});
  }
  CheckMiddleExits(cases);
}

// The byte is valid from 21h to 3Ah. Two values just outside are rewritten to the other end, 1Dh
// to 3Dh and 3Eh to 1Eh, and both new values are themselves outside the range. The carry is
// therefore set for a corrected byte too, and the caller learns only that the object is outside.
TEST_F(ArcadeMiddleTest, LookAheadCheckCorrectsTheWrapValuesAndReportsOutsideBytes) {
  for (const auto& [n, v, after, carry] :
       {std::tuple<uint8_t, uint8_t, uint8_t, bool>{4, 0x1D, 0x3D, true}, {4, 0x3E, 0x1E, true}, {4, 0x3D, 0x3D, true},
        {4, 0x1E, 0x1E, true}, {4, 0x20, 0x20, true}, {4, 0x21, 0x21, false}, {4, 0x3A, 0x3A, false},
        {4, 0x3B, 0x3B, true}, {4, 0x00, 0x00, true}, {4, 0xFF, 0xFF, true}, {5, 0x1D, 0x3D, true},
        {1, 0x30, 0x30, false}}) {
    SCOPED_TRACE(fmt::format("n = {}, byte {:02X}", n, v));
    Fresh();
    const uint16_t at = uint16_t(0x4D09 + 2 * n);
    // The byte below the checked one belongs to the same pair and gets 77h, so a correction
    // written to the wrong half of the pair is seen. F starts at zero, so a carry found later was
    // set by the routine.
    m().At(at) = v, m().At(at - 1) = 0x77, m().cpu.a = n, m().cpu.f = 0;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x1ED0).returned);
    EXPECT_EQ(m().At(at), after);
    EXPECT_EQ(m().At(at - 1), 0x77);
    EXPECT_EQ(bool(m().cpu.f & C), carry);
    EXPECT_EQ(m().cpu.HL(), at);
    // The object number is doubled to index the pairs and stays in C. Register B holds the last
    // bound that was loaded, 21h if the lower test ended the check and 3Bh if the upper one was
    // reached. The two corrected values leave before either is loaded, so B is not checked for
    // them.
    EXPECT_EQ(m().cpu.c, 2 * n);
    if (v < 0x21 && v != 0x1D) {
      EXPECT_EQ(m().cpu.b, 0x21);
    }
    if (v >= 0x21 && v != 0x3E) {
      EXPECT_EQ(m().cpu.b, 0x3B);
    }
    if (!carry) {
      // The range is tested by subtraction, so A is destroyed: for 30h it ends as 30h - 3Bh = F5h.
      // A caller that needs the byte again has to read it from RAM.
      EXPECT_EQ(m().cpu.a, uint8_t(v - 0x3B));
    }
  }
  {
    SCOPED_TRACE("a second call on a corrected byte reports it again without rewriting it");
    Fresh();
    // The first call turns 1Dh into 3Dh. The second sees 3Dh, which is outside the range but is
    // neither of the two corrected values, so it sets the carry and writes nothing. Without this
    // the byte would flip back and forth between the two ends on repeated calls.
    m().At(0x4D11) = 0x1D;
    for (int call = 0; call < 2; ++call) {
      m().cpu.a = 4;
      ASSERT_TRUE(RunArcadeRoutine(machine_, 0x1ED0).returned);
      EXPECT_TRUE(m().cpu.f & C);
      EXPECT_EQ(m().At(0x4D11), 0x3D);
    }
  }
}

// A flip clears its flip byte, requests the code opposite to the current one and looks up that
// code's step word. When 0x4E02 holds 22h it also makes the request current at once. The second
// entry, nine bytes in, skips the test and the clearing.
TEST_F(ArcadeMiddleTest, EachObjectsFlipRequestsTheOppositeStep) {
  // The step table: the word for code c at 0x32FF + 2c.
  for (uint16_t c = 0; c < 4; ++c) ProgramWord(uint16_t(0x32FF + 2 * c), uint16_t(0x1100 * (c + 1)));
  for (uint16_t k = 0; k < 4; ++k) {
    const uint16_t entry = uint16_t(0x1EFE + 0x27 * k), flip = uint16_t(0x4DB1 + k), code = uint16_t(0x4D28 + k),
                   requested = uint16_t(0x4D2C + k), pair = uint16_t(0x4D14 + 2 * k),
                   requestedPair = uint16_t(0x4D1E + 2 * k);
    for (const auto& [flipByte, current, state, direct] :
         {std::tuple<uint8_t, uint8_t, uint8_t, bool>{0, 1, 0x00, false}, {5, 1, 0x00, false}, {5, 1, 0x22, false},
          {5, 2, 0x00, false}, {5, 0, 0x22, false}, {0, 3, 0x22, true}, {7, 1, 0x00, true}}) {
      SCOPED_TRACE(fmt::format("object {}: flip {}, code {}, 4E02h {:02X}{}", k, flipByte, current, state,
                               direct ? ", second entry" : ""));
      Fresh();
      // The requested code starts at 9 and the two step pairs at AAAAh and BBBBh, values the
      // routine can never produce from the table. A path that should leave a field alone must
      // leave exactly these.
      m().At(flip) = flipByte, m().At(code) = current, m().At(requested) = 9, m().At(0x4E02) = state;
      game::ArcadeWriteWord(machine_, pair, 0xAAAA);
      game::ArcadeWriteWord(machine_, requestedPair, 0xBBBB);
      const RoutineRun run = RunArcadeRoutine(machine_, uint16_t(direct ? entry + 9 : entry));
      ASSERT_TRUE(run.returned);
      const bool flips = direct || flipByte != 0;
      // Opposite codes differ in bit 1 only, so 0 and 2 change places and so do 1 and 3. Applying
      // the flip twice gives the first code again.
      const uint8_t opposite = uint8_t(current ^ 2);
      const uint16_t word = uint16_t(0x1100 * (opposite + 1));
      // Only the first entry consumes the flip byte. Through the second entry the byte is neither
      // read nor cleared, so it keeps whatever it held, 0 or 7 here, and the flip happens in both
      // cases.
      EXPECT_EQ(m().At(flip), direct ? flipByte : 0);
      EXPECT_EQ(m().At(requested), flips ? opposite : 9);
      EXPECT_EQ(game::ArcadeReadWord(machine_, requestedPair), flips ? word : 0xBBBB);
      // The current code and pair follow the request only in the state 22h. In any other state the
      // request waits, and the object keeps its old step until some other code takes the request.
      EXPECT_EQ(m().At(code), flips && state == 0x22 ? opposite : current);
      EXPECT_EQ(game::ArcadeReadWord(machine_, pair), flips && state == 0x22 ? word : 0xAAAA);
      EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x0018), flips ? 1 : 0);
      if (flips) {
        EXPECT_EQ(m().cpu.HL(), word);
        EXPECT_EQ(m().cpu.b, opposite);
        // These are the values the lookup at 0x0018 leaves. For code 3, DE is 0x32FF + 6 + 1 =
        // 0x3306, the address of the word's high byte.
        EXPECT_EQ(m().cpu.DE(), 0x32FF + 2 * opposite + 1);
      } else {
        EXPECT_EQ(m().cpu.a, 0);
        EXPECT_TRUE(m().cpu.f & Zf);
      }
    }
  }
}

// --- The instruction classes these blocks use -----------------------------------

struct ClassCase {
  std::string name;
  // The setup gives the registers and RAM before the instruction. It runs on a fresh machine each
  // time, so a case states only what its instruction reads or must keep.
  std::function<void(ArcadeMachine&)> setup;
  // The form is called on the register object directly, with no block and no dispatch, so a
  // failure points at the instruction itself and not at a routine that uses it.
  std::function<uint32_t(Z&)> run;  // the next PC (0 where the forms do not leave)
  uint32_t tstates;
  // The second argument is the value `run` gave back, which matters only for forms that leave a
  // block, such as CALL, RET and Exit.
  std::function<void(ArcadeMachine&, uint32_t)> check;
};

// The blocks are built from shared instruction classes, and this table pins the count and the
// flags of each class once, at the values where they are easiest to get wrong: 80h and 7Fh for
// overflow, FFh for the wrap, and F set to all ones or zeros to show which bits are kept.
TEST_F(ArcadeMiddleTest, SharedInstructionClassesKeepTheirCountsAndFlags) {
  // The whole of F is compared, bits 5 and 3 included. AND A on zero leaves 7Ch from FFh and 54h
  // from 00h: the computed part Z, H and P/V is 54h in both, and the 28h between them is what was
  // there before.
  auto aF = [](uint8_t a, uint8_t f) { return [a, f](ArcadeMachine& m, uint32_t) {
    EXPECT_EQ(m.cpu.a, a);
    EXPECT_EQ(m.cpu.f, f);
  }; };
  // The two ADD HL,DE rows belong together. The sum FC00h + 0400h is zero in both, yet Z stays as
  // it was, set in one and clear in the other, because this addition does not compute Z. SBC HL
  // and ADC HL do compute it, which their own rows show.
  const std::vector<ClassCase> cases = {
      {"AND A on 0, F = FFh", [](ArcadeMachine& m) { m.cpu.a = 0, m.cpu.f = 0xFF; },
       [](Z& z) { return z.And(z.s.a), 0u; }, 4, aF(0, 0x7C)},
      {"AND A on 0, F = 00h", [](ArcadeMachine& m) { m.cpu.a = 0, m.cpu.f = 0x00; },
       [](Z& z) { return z.And(z.s.a), 0u; }, 4, aF(0, 0x54)},
      {"XOR A, F = FFh", [](ArcadeMachine& m) { m.cpu.a = 0x5A, m.cpu.f = 0xFF; },
       [](Z& z) { return z.Xor(z.s.a), 0u; }, 4, aF(0, 0x6C)},
      {"XOR A, F = 00h", [](ArcadeMachine& m) { m.cpu.a = 0x5A, m.cpu.f = 0x00; },
       [](Z& z) { return z.Xor(z.s.a), 0u; }, 4, aF(0, 0x44)},
      {"CP (HL) 10h against 20h", [](ArcadeMachine& m) { m.cpu.a = 0x10, m.cpu.f = 0x28 | Zf | H | PV, m.cpu.SetHL(0x4300), m.At(0x4300) = 0x20; },
       [](Z& z) { return z.CpFromHL(), 0u; }, 7, aF(0x10, 0x28 | S | N | C)},
      {"SUB 1 at 80h", [](ArcadeMachine& m) { m.cpu.a = 0x80, m.cpu.f = S | Zf | C; },
       [](Z& z) { return z.SubN(1), 0u; }, 7, aF(0x7F, PV | H | N)},
      {"ADD A,A at 80h", [](ArcadeMachine& m) { m.cpu.a = 0x80, m.cpu.f = S | H | N; },
       [](Z& z) { return z.Add(z.s.a), 0u; }, 4, aF(0x00, Zf | PV | C)},
      {"SBC HL,DE equal, carry clear", [](ArcadeMachine& m) { m.cpu.SetHL(0x1234), m.cpu.SetDE(0x1234), m.cpu.f = S | H | PV; },
       [](Z& z) { return z.SbcHL(z.s.DE()), 0u; }, 15,
       [](ArcadeMachine& m, uint32_t) {
         EXPECT_EQ(m.cpu.HL(), 0);
         EXPECT_EQ(m.cpu.f, Zf | N);
       }},
      {"ADD HL,DE at FC00h keeps Z", [](ArcadeMachine& m) { m.cpu.SetHL(0xFC00), m.cpu.SetDE(0x0400), m.cpu.f = 0x28 | Zf | PV | N; },
       [](Z& z) { return z.AddHL(z.s.DE()), 0u; }, 11,
       [](ArcadeMachine& m, uint32_t) {
         EXPECT_EQ(m.cpu.HL(), 0);
         EXPECT_EQ(m.cpu.f, 0x28 | Zf | PV | H | C);
       }},
      {"ADD HL,DE at FC00h, Z clear stays clear", [](ArcadeMachine& m) { m.cpu.SetHL(0xFC00), m.cpu.SetDE(0x0400), m.cpu.f = S; },
       [](Z& z) { return z.AddHL(z.s.DE()), 0u; }, 11,
       [](ArcadeMachine& m, uint32_t) { EXPECT_EQ(m.cpu.f, S | H | C); }},
      {"BIT 7,A at 80h, F = 84h", [](ArcadeMachine& m) { m.cpu.a = 0x80, m.cpu.f = 0x84; },
       [](Z& z) { return z.Bit(7, z.s.a), 0u; }, 8, aF(0x80, 0x94)},
      {"INC (HL) of FFh", [](ArcadeMachine& m) { m.cpu.SetHL(0x4300), m.At(0x4300) = 0xFF, m.cpu.f = 0x28 | S | PV | N | C; },
       [](Z& z) { return z.IncAtHL(), 0u; }, 11,
       [](ArcadeMachine& m, uint32_t) {
         EXPECT_EQ(m.At(0x4300), 0x00);
         EXPECT_EQ(m.cpu.f, 0x28 | Zf | H | C);
       }},
      {"INC (HL) of 7Fh", [](ArcadeMachine& m) { m.cpu.SetHL(0x4300), m.At(0x4300) = 0x7F, m.cpu.f = 0; },
       [](Z& z) { return z.IncAtHL(), 0u; }, 11,
       [](ArcadeMachine& m, uint32_t) {
         EXPECT_EQ(m.At(0x4300), 0x80);
         EXPECT_EQ(m.cpu.f, S | PV | H);
       }},
      {"CALL at SP 0000h", [](ArcadeMachine& m) { m.cpu.sp = 0x0000; },
       [](Z& z) { return z.Call(0x2000, 0x1239); }, 17,
       [](ArcadeMachine& m, uint32_t next) {
         EXPECT_EQ(next, 0x2000u);
         EXPECT_EQ(m.cpu.sp, 0xFFFE);
       }},
      {"RET at SP FFFEh", [](ArcadeMachine& m) { m.cpu.sp = 0xFFFE; },
       [](Z& z) { return z.Ret(); }, 10,
       [](ArcadeMachine& m, uint32_t next) {
         EXPECT_EQ(m.cpu.sp, 0x0000);
         EXPECT_EQ(next, 0xFFFFu) << "0x7FFE and 0x7FFF read FFh";
       }},
      {"a fall-through of LD A,n and LD HL,nn", [](ArcadeMachine& m) { m.cpu.f = 0x5A; },
       [](Z& z) { return z.LdN(z.s.a, 3), z.LdHL(0x4D00), z.Exit(0x1272); }, 17,
       [](ArcadeMachine& m, uint32_t next) {
         EXPECT_EQ(next, 0x1272u);
         EXPECT_EQ(m.cpu.a, 3);
         EXPECT_EQ(m.cpu.HL(), 0x4D00);
         EXPECT_EQ(m.cpu.f, 0x5A);
       }},
      // The classes this range adds.
      {"LD (BC),A", [](ArcadeMachine& m) { m.cpu.a = 0x77, m.cpu.SetBC(0x4D99), m.cpu.f = 0xD7; },
       [](Z& z) { return z.LdBCFromA(), 0u; }, 7,
       [](ArcadeMachine& m, uint32_t) {
         EXPECT_EQ(m.At(0x4D99), 0x77);
         EXPECT_EQ(m.cpu.f, 0xD7);
       }},
      {"ADD A,(IX+1) past FFFFh wraps to 0000h", [](ArcadeMachine& m) { m.cpu.a = 0xF0, m.cpu.ix = 0xFFFF, m.cpu.f = N; },
       [](Z& z) { return z.AddFromIndex(z.s.ix, 1), 0u; }, 19, aF(0x30, C) /* F0h + 40h (byte 0x0000) */},
      {"SUB (IX+1): 30h - 40h borrows", [](ArcadeMachine& m) { m.cpu.a = 0x30, m.cpu.ix = 0x4D08, m.At(0x4D09) = 0x40, m.cpu.f = 0x28; },
       [](Z& z) { return z.SubFromIndex(z.s.ix, 1), 0u; }, 19, aF(0xF0, S | 0x28 | N | C)},
      {"INC (IX+2) of 7Fh", [](ArcadeMachine& m) { m.cpu.ix = 0x4DA5, m.At(0x4DA7) = 0x7F, m.cpu.f = C; },
       [](Z& z) { return z.IncAtIndex(z.s.ix, 2), 0u; }, 23,
       [](ArcadeMachine& m, uint32_t) {
         EXPECT_EQ(m.At(0x4DA7), 0x80);
         EXPECT_EQ(m.cpu.f, S | H | PV | C);
       }},
      {"SLA H of 81h", [](ArcadeMachine& m) { m.cpu.h = 0x81, m.cpu.f = 0; },
       [](Z& z) { return z.Sla(z.s.h), 0u; }, 8,
       [](ArcadeMachine& m, uint32_t) {
         EXPECT_EQ(m.cpu.h, 0x02);
         EXPECT_EQ(m.cpu.f & C, C);
       }},
      {"RL B with carry set", [](ArcadeMachine& m) { m.cpu.b = 0x40, m.cpu.f = C; },
       [](Z& z) { return z.Rl(z.s.b), 0u; }, 8,
       [](ArcadeMachine& m, uint32_t) {
         EXPECT_EQ(m.cpu.b, 0x81);
         EXPECT_EQ(m.cpu.f & C, 0);
       }},
      {"SCF", [](ArcadeMachine& m) { m.cpu.f = 0xFE; }, [](Z& z) { return z.Scf(), 0u; }, 4,
       [](ArcadeMachine& m, uint32_t) { EXPECT_EQ(m.cpu.f, 0xED); }},
      {"ADC HL,HL of 8000h with carry", [](ArcadeMachine& m) { m.cpu.SetHL(0x8000), m.cpu.f = 0x28 | N | C; },
       [](Z& z) { return z.AdcHL(z.s.HL()), 0u; }, 15,
       [](ArcadeMachine& m, uint32_t) {
         EXPECT_EQ(m.cpu.HL(), 0x0001);
         EXPECT_EQ(m.cpu.f, 0x28 | PV | C);
       }},
      {"ADC HL,DE to 8000h", [](ArcadeMachine& m) { m.cpu.SetHL(0x7FFF), m.cpu.SetDE(0x0000), m.cpu.f = C; },
       [](Z& z) { return z.AdcHL(z.s.DE()), 0u; }, 15,
       [](ArcadeMachine& m, uint32_t) {
         EXPECT_EQ(m.cpu.HL(), 0x8000);
         EXPECT_EQ(m.cpu.f, S | H | PV);
       }},
      {"DEC HL of 0000h", [](ArcadeMachine& m) { m.cpu.SetHL(0), m.cpu.f = 0x41; },
       [](Z& z) { return z.DecHL(), 0u; }, 6,
       [](ArcadeMachine& m, uint32_t) {
         EXPECT_EQ(m.cpu.HL(), 0xFFFF);
         EXPECT_EQ(m.cpu.f, 0x41);
       }},
      {"OR 20h", [](ArcadeMachine& m) { m.cpu.a = 0x01, m.cpu.f = 0xFF; }, [](Z& z) { return z.OrN(0x20), 0u; }, 7,
       aF(0x21, 0x28 | PV) /* two one bits: even */},
  };
  // The cases share one loop so that each gets the same start and the same exactness: a fresh
  // machine, one byte in program memory, and a counter checked to the T-state.
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    // Address 0x0000 holds 40h for the case that indexes past FFFFh and must wrap to it. The other
    // cases do not read it.
    Program(0x0000, {0x40});
    c.setup(m());
    // The counter starts at 1000 and not at zero, so a form that sets the counter in place of
    // adding to it fails.
    m().cpu.tstates = 1000;
    uint32_t next = 0;
    {
      // The register object lives in its own scope, and the machine is read only after it has
      // gone, so what is checked is what reached the machine. Exit(0) is called for each case,
      // also after a run that has already left. The totals show that an exit costs no T-states.
      Z z(machine_);
      next = c.run(z);
      z.Exit(0);
    }
    EXPECT_EQ(m().cpu.tstates, 1000 + c.tstates);
    c.check(m(), next);
  }
  {
    SCOPED_TRACE("LD A,(nn) as the first instruction: the counter is 13 up at the read");
    Fresh();
    g_readCounters.clear();
    m().cpu.tstates = 50;
    // Loading A from a fixed address costs 13, and 50 + 13 = 63 is seen at the read. The count of
    // the whole instruction is thus added before its memory access, which matters to anything that
    // looks at the counter from inside a read.
    game::ArcadeZ80<CounterAtReads> z(machine_);
    z.LdAFrom(0x4DD1);
    EXPECT_EQ(g_readCounters, (std::vector<uint32_t>{63}));
  }
}

// --- What the first range's routines give this range ----------------------------

TEST_F(ArcadeMiddleTest, FirstRangeServicesGiveTheRegistersThisRangeUses) {
  {
    SCOPED_TRACE("RST 18h: HL the word, A its low byte, DE its high byte's address, B and C kept");
    // Four words start at 0x32FF, and B = 2 selects the third: the bytes 00h and 01h at 0x3303 and
    // 0x3304, that is 0100h. The FFh bytes around it would show an index that is off by one.
    Program(0x32FF, {0x00, 0xFF, 0x01, 0x00, 0x00, 0x01, 0xFF, 0x00});
    m().cpu.SetHL(0x32FF), m().cpu.b = 2, m().cpu.c = 0x5C, m().cpu.a = 0x99;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x0018).returned);
    EXPECT_EQ(m().cpu.HL(), 0x0100);
    EXPECT_EQ(m().cpu.a, 0x00);
    EXPECT_EQ(m().cpu.DE(), 0x3304);
    EXPECT_EQ(m().cpu.b, 2);
    EXPECT_EQ(m().cpu.c, 0x5C);
  }
  {
    SCOPED_TRACE("RST 20h at 1235h with A = 2: the third word after it, the return dropped");
    Fresh();
    // The words after the RST are 1111h, 2222h and 1277h, so A = 2 must select 1277h. The restart
    // takes the address of this table from the stack as its return address.
    Program(0x1236, {0x11, 0x11, 0x22, 0x22, 0x77, 0x12});
    m().cpu.a = 2;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x0020, {0x1236}, 0x1277);
    EXPECT_EQ(run.pc, 0x1277);
    // SP is one word below the top: the table's address was dropped and only the caller's return
    // word is left. The selected routine therefore returns to whoever called the code containing
    // the RST, not to the bytes behind it.
    EXPECT_EQ(m().cpu.sp, kStackTop - 2);
  }
  {
    SCOPED_TRACE("RST 28h resumes at the RST + 3 with its bytes queued through 0x0042");
    Fresh();
    Program(0x1A40, {0x05, 0x01});
    // The word at 0x4C80 is the place where the next queue entry goes. Fresh clears it to zero, so
    // each test that lets something be queued has to point it at RAM first.
    game::ArcadeWriteWord(machine_, 0x4C80, 0x4CC0);
    const RoutineRun run = RunArcadeRoutine(machine_, 0x0028, {0x1A40}, 0x1A42);
    EXPECT_EQ(run.pc, 0x1A42);
    EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x0042), 1);
    EXPECT_EQ(m().At(0x4CC0), 0x05);
    EXPECT_EQ(m().At(0x4CC1), 0x01);
    // The two inline bytes were queued and the pointer moved by two. A caller that passes the
    // bytes in BC reaches the same queue through 0x0042 directly.
    EXPECT_EQ(game::ArcadeReadWord(machine_, 0x4C80), 0x4CC2);
  }
  // The slots are sixteen groups of three bytes from 0x4C90, and a nonzero first byte marks one as
  // taken. With a free slot the three inline bytes are copied and skipped. With none free the
  // restart comes back to the first inline byte, so code that uses it must have something to run
  // at both addresses.
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "RST 30h with every slot taken resumes at the RST + 1" : "RST 30h with a free slot resumes at the RST + 4");
    Fresh();
    Program(0x126F, {0x41, 0x02, 0x03});
    // Only the first byte of a slot is set. In the full case the second and third bytes of the
    // fourth slot must therefore still be zero. With three slots taken, the fourth, at 0x4C99, is
    // the first free one.
    for (int k = 0; k < (full ? 16 : 3); ++k) m().At(0x4C90 + 3 * k) = 0xEE;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x0030, {0x126F}, full ? 0x126F : 0x1272);
    EXPECT_EQ(run.pc, full ? 0x126F : 0x1272);
    EXPECT_EQ(m().At(0x4C99), full ? 0xEE : 0x41);
    EXPECT_EQ(m().At(0x4C9A), full ? 0x00 : 0x02);
    EXPECT_EQ(m().At(0x4C9B), full ? 0x00 : 0x03);
    EXPECT_EQ(m().At(0x4C9C), full ? 0xEE : 0x00) << "the slot after it untouched";
  }
  {
    SCOPED_TRACE("0x0042 queues B then C and advances the pointer");
    Fresh();
    game::ArcadeWriteWord(machine_, 0x4C80, 0x4CD0);
    m().cpu.SetBC(0x1C03);
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x0042).returned);
    EXPECT_EQ(m().At(0x4CD0), 0x1C);
    EXPECT_EQ(m().At(0x4CD1), 0x03);
    EXPECT_EQ(game::ArcadeReadWord(machine_, 0x4C80), 0x4CD2);
  }
  {
    SCOPED_TRACE("0x0506 fills the two columns; A, B, DE and IX as given, IY and HL kept");
    Fresh();
    m().cpu.iy = 0x1357, m().cpu.SetHL(0x2468);
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x0506).returned);
    // Both columns have 28 cells, 20h bytes apart. The column between them and the cell after the
    // last are checked as well, so a wrong step or one turn too many is seen.
    for (uint16_t n = 0; n < 28; ++n) {
      EXPECT_EQ(m().At(0x4051 + 0x20 * n), 0xFC) << n;
      EXPECT_EQ(m().At(0x4053 + 0x20 * n), 0xFC) << n;
      EXPECT_EQ(m().At(0x4052 + 0x20 * n), 0x00) << n;
    }
    EXPECT_EQ(m().At(0x4051 + 0x20 * 28), 0x00);
    EXPECT_EQ(m().cpu.a, 0xFC);
    EXPECT_EQ(m().cpu.b, 0);
    EXPECT_EQ(m().cpu.DE(), 0x0020);
    // IX ends at 0x4040 + 28 x 20h = 0x43C0, the loop's own pointer after its last step. Callers
    // that keep an address in IX lose it here, while IY and HL are kept for them.
    EXPECT_EQ(m().cpu.ix, 0x43C0);
    EXPECT_EQ(m().cpu.iy, 0x1357);
    EXPECT_EQ(m().cpu.HL(), 0x2468);
  }
  for (const uint8_t flip : {0, 1}) {
    SCOPED_TRACE(fmt::format("0x05A5 with 4DB5h = {}", flip));
    Fresh();
    for (uint16_t c = 0; c < 4; ++c) ProgramWord(uint16_t(0x32FF + 2 * c), uint16_t(0x0A00 + c));
    // The current code is 3, so a flip has to request 3 XOR 2 = 1 and store that code's word
    // 0A01h. The requested code starts at 9 and the pair at BBBBh, which must both remain when the
    // flip byte is zero.
    m().At(0x4DB5) = flip, m().At(0x4D30) = 3, m().At(0x4D3C) = 9;
    game::ArcadeWriteWord(machine_, 0x4D26, 0xBBBB);
    m().cpu.SetHL(0x4321), m().cpu.a = 0x55;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x05A5).returned);
    EXPECT_EQ(m().At(0x4DB5), 0);
    EXPECT_EQ(m().At(0x4D3C), flip ? 1 : 9);
    EXPECT_EQ(game::ArcadeReadWord(machine_, 0x4D26), flip ? 0x0A01 : 0xBBBB);
    EXPECT_EQ(m().cpu.HL(), flip ? 0x0A01 : 0x4321);
    if (!flip) {
      EXPECT_EQ(m().cpu.a, 0);
    }
  }
  {
    SCOPED_TRACE("0x1004 clears the word at 4DD2h with HL = 0");
    Fresh();
    game::ArcadeWriteWord(machine_, 0x4DD2, 0x8081);
    // The byte just after the cleared word must survive, which shows that the routine clears two
    // bytes and not three.
    m().At(0x4DD4) = 0x33;
    m().cpu.SetHL(0xFFFF);
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x1004).returned);
    EXPECT_EQ(game::ArcadeReadWord(machine_, 0x4DD2), 0);
    EXPECT_EQ(m().At(0x4DD4), 0x33);
    EXPECT_EQ(m().cpu.HL(), 0);
  }
}

// --- The cell marker, countdown, tick, chain end and pair conversion ------------------

using Prep = std::function<void(ArcadeMachine&)>;
// Builds a setup from address and byte pairs for the tables that follow. The list is copied into a
// vector for the reason that its storage ends with the call, while the setup runs later.
Prep Bytes(std::initializer_list<std::pair<uint16_t, uint8_t>> list) {
  std::vector<std::pair<uint16_t, uint8_t>> v(list);
  return Prep([v](ArcadeMachine& m) {
    // IX is set to 0x4C00 because the record blocks address their bytes through it, and F is
    // zeroed so that a block entered in the middle starts from known flags. The bytes come after
    // that and cannot change either.
    m.cpu.ix = 0x4C00, m.cpu.f = 0;
    for (const auto& [a, b] : v) m.At(a) = b;
  });
}
// For blocks that go on with a value already in A. It leaves F alone, which is enough because
// those blocks begin with a compare.
Prep WithA(uint8_t a) {
  return Prep([a](ArcadeMachine& m) { m.cpu.a = a, m.cpu.ix = 0x4C00; });
}

// Blocks that end in a restart show 0x0020 or 0x0030 as their next PC and the address after the
// RST as the pushed word. For 0x1265 that is 0x126F, the request's first byte, and not the address
// where the code continues.
TEST_F(ArcadeMiddleTest, EveryBlockExitAndItsTStatesFrom1235) {
  // The AF word on the stack for the chain end: F with or without Z.
  auto saved = [](uint8_t f, std::initializer_list<std::pair<uint16_t, uint8_t>> list) {
    std::vector<std::pair<uint16_t, uint8_t>> v(list);
    return Prep([f, v](ArcadeMachine& m) {
      // The chain's blocks begin by popping a saved AF, so SP starts one word lower with F in the
      // low byte and A in the high byte, as PUSH AF stores them. The caller's kRet stays above
      // that word and is found by a RET.
      m.cpu.sp = kStackTop - 2;
      m.At(kStackTop - 2) = f, m.At(kStackTop - 1) = 0x77;
      for (const auto& [a, b] : v) m.At(a) = b;
    });
  };
  auto tick = [](uint8_t status) {
    return Prep([status](ArcadeMachine& m) {
      // The counter is one short of its limit, 4 against 5, so this pass reaches it and goes on to
      // the status byte at 0x4DA1. Its value then decides whether the first status routine is
      // called.
      m.cpu.f = 0, m.At(0x4D97) = 4, m.At(0x4D95) = 5, m.At(0x4DA1) = status;
    });
  };
  // In the 0x13EE rows the two stack lists show the saved flags: a status byte of 1 is pushed as
  // 0110h with Z clear, and a zero byte as 0054h with Z set. The second list has a return address
  // on top because that path also calls 0x2086, which costs the 7 T-states of a taken call more.
  const std::vector<Exit> cases = {
      // 13 + 11.
      {0x1235, "RST 20h", Bytes({}), 0x0020, 24, 0x1239},
      // 13 + 4 + 4 + 7 + 10 + 11 + 13 + 4 + 10; + 13 + 7 + 4 + 13 + 4 + 13 + 4 + 12, or 7 + 8 + 8.
      {0x123F, "state set", Bytes({{0x4DD1, 1}}), 0x1277, 76, 0},
      {0x123F, "selector zero", Bytes({{0x4E72, 0x0F}, {0x4E09, 0xF0}}), 0x1265, 146, 0},
      {0x123F, "selector set", Bytes({{0x4E72, 0x01}, {0x4E09, 0x01}}), 0x1265, 157, 0},
      // 7 + 6 + 10 + 7 + 13 + 11.
      {0x1265, "RST 30h", Bytes({}), 0x0030, 54, 0x126F},
      {0x1272, "RET", Bytes({}), kRet, 31, 0},
      // 10 + 7 + 13 + 13 + 13 + 4 + 13 + 13 + 10 + 15 + 10.
      {0x1277, "RET", Bytes({}), kRet, 121, 0},
      {0x1376, "mode zero", Bytes({}), kRet, 28, 0},
      // 13 + 4 + 5 + 14 + 19 + 3 x 19 + 10; + 16 + 6 + 16 + 4 + 4 + 11 or 5.
      {0x1376, "no rate flag B", Bytes({{0x4DA6, 1}}), 0x1398, 122, 0},
      {0x1376, "timer running", Bytes({{0x4DA6, 1}, {0x4DAA, 1}, {0x4DCB, 5}}), kRet, 179, 0},
      {0x1376, "timer out", Bytes({{0x4DA6, 1}, {0x4DA9, 1}, {0x4DCB, 1}}), 0x1398, 173, 0},
      // 10 + 10 + 13 + 4 + 10, + 13.
      {0x1398, "held", Bytes({{0x4DAC, 1}}), 0x13A7, 47, 0},
      {0x1398, "cleared", Bytes({}), 0x13A7, 60, 0},
      {0x13A7, "held", Bytes({{0x4DAD, 1}}), 0x13B1, 27, 0},
      {0x13A7, "cleared", Bytes({}), 0x13B1, 40, 0},
      {0x13B1, "cleared", Bytes({}), 0x13BB, 40, 0},
      {0x13BB, "held", Bytes({{0x4DAF, 1}}), 0x13C5, 27, 0},
      // 4 + 5 x 13 + 10 + 15 + 15 + 10.
      {0x13C5, "RET", Bytes({}), kRet, 119, 0},
      // 10 + 13 + 7 + 10, + 10 + 16 + 10.
      {0x13DD, "equal", Bytes({}), 0x13EE, 40, 0},
      {0x13DD, "unequal", Bytes({{0x4E0E, 1}}), kRet, 76, 0},
      // 16 + 6 + 16 + 20 + 4 + 15 + 11; or + 5 + 10 + 16 + 13 + 4 + 11 + 10 (+ 7).
      {0x13EE, "counting", Bytes({}), kRet, 88, 0},
      {0x13EE, "limit, 4DA1h set", tick(1), 0x140B, 146, 0, {0x0110, kRet}},
      {0x13EE, "limit, 4DA1h zero", tick(0), 0x2086, 153, 0, {0x140B, 0x0054, kRet}},
      // 10 + 11; 10 + 5 + 13 + 4 + 11 + 10 (+ 7); 10 + 5 + 13 + 4 + 10 (+ 7).
      {0x140B, "Z saved", saved(0x54, {}), kRet, 21, 0},
      {0x140B, "4DA2h set", saved(0x10, {{0x4DA2, 3}}), 0x1415, 53, 0, {0x0314, kRet}} /* 03h: even */,
      {0x140B, "4DA2h zero", saved(0x10, {}), 0x20A9, 60, 0, {0x1415, 0x0054, kRet}},
      {0x1415, "Z saved", saved(0x54, {}), kRet, 21, 0},
      {0x1415, "4DA3h set", saved(0x10, {{0x4DA3, 3}}), 0x141E, 42, 0},
      {0x1415, "4DA3h zero", saved(0x10, {}), 0x20D1, 49, 0x141E},
      {0x141E, "the lone RET", Bytes({}), kRet, 10, 0},
      // 13 + 4 + 13 + 4 + 11; 13 + 4 + 13 + 4 + 5 + 4 + 14 + 3 x 7 + 6 x (13 + 4 + 19 + 13 + 4 + 4 + 19) (+ 10).
      {0x141F, "selector zero", Bytes({}), kRet, 45, 0},
      {0x141F, "JP 14FEh", Bytes({{0x4E72, 1}, {0x4E09, 3}}), 0x14FE, 544, 0},
      {0x1490, "selector set", Bytes({{0x4E72, 1}, {0x4E09, 3}}), kRet, 45, 0},
      {0x1490, "into 14FEh", Bytes({}), 0x14FE, 534, 0},
  };
  CheckMiddleExits(cases);
}

// This table covers the record update from 0x14FE with its helpers. Several helpers end by falling
// into the next block, so a row may show a next PC and a cost of only 7: a single load before the
// shared tail.
TEST_F(ArcadeMiddleTest, EveryBlockExitAndItsTStatesFrom14FE) {
  auto selected = [](uint8_t top, uint8_t d, uint8_t index) {
    // B and C are the selector and the mask of the two top bits as the update holds them at this
    // point, and D is the code byte being changed. RAM at 0x4C0A gets the same kind of byte
    // because one of the blocks loads it from there again.
    return Prep([top, d, index](ArcadeMachine& m) {
      m.cpu.b = 1, m.cpu.c = 0xC0, m.cpu.d = d, m.At(0x4C0A) = top, m.At(0x4D30) = index;
    });
  };
  auto withB = [](uint8_t b) { return Prep([b](ArcadeMachine& m) { m.cpu.b = b, m.At(0x4C0A) = 0x85; }); };
  auto withD = [](uint8_t d) { return Prep([d](ArcadeMachine& m) { m.cpu.d = d, m.cpu.ix = 0x4C00; }); };
  std::vector<Exit> cases = {
      // 13 + 4 + 10; twice; + 10 + 11 + 13 + 11.
      {0x14FE, "4DA5h set", Bytes({{0x4DA5, 1}}), 0x154B, 27, 0},
      {0x14FE, "4DA4h set", Bytes({{0x4DA4, 1}}), 0x15B4, 54, 0},
      {0x14FE, "the table dispatch", Bytes({}), 0x0020, 99, 0, {0x1514, 0x151C, kRet}},
      // 4 + 4 + 10; + 7 + 13 + 4 + 4 + 12; or + 7 + 4 + 4 + 12.
      {0x151C, "B zero", withB(0), 0x154B, 18, 0},
      {0x151C, "a top bit set", withB(1), 0x152E, 58, 0},
      {0x151C, "no top bit", [](ArcadeMachine& m) { m.cpu.b = 1, m.At(0x4C0A) = 0x05; }, 0x1548, 73, 0},
      // 13 + 7 + 12; 13 + 7 + 7 + 8 + 12; 13 + 7 + 7 + 8 + 7 + 4 + 4 + 10 (0x153E: 7 in place of 10).
      {0x152E, "not 2", selected(0x85, 0x85, 3), 0x153E, 32, 0},
      {0x152E, "2, bit 7 clear", selected(0x45, 0x45, 2), 0x153E, 47, 0},
      {0x152E, "2, bit 7 set", selected(0x85, 0x85, 2), 0x1548, 60, 0},
      {0x153E, "not 3", selected(0x85, 0x85, 1), 0x154B, 32, 0},
      {0x153E, "3, bit 6 clear", selected(0x85, 0x85, 3), 0x154B, 47, 0},
      {0x153E, "3, bit 6 set", selected(0x45, 0x45, 3), 0x1548, 50, 0},
      {0x1548, "LD (4C0Ah),A", Bytes({}), 0x154B, 13, 0},
      // 10 + 7 + 4 + 7 + 4 x 19 + 7 = 111; + 13 + 4 + 12; + 13 + 4 + 7 + 13 + 4 + 12 or 7.
      {0x154B, "hold byte 0 set", Bytes({{0x4DAC, 1}}), 0x156C, 140, 0},
      {0x154B, "rate flag B 0 set", Bytes({{0x4DA7, 1}}), 0x1575, 164, 0},
      {0x154B, "both zero", Bytes({}), 0x156C, 159, 0},
      // 13 + 4 + 4 + 4 + 19.
      {0x156C, "object 0", Bytes({}), 0x1575, 44, 0},
      {0x1581, "object 1", Bytes({}), 0x158A, 44, 0},
      {0x1596, "object 2", Bytes({}), 0x159F, 44, 0},
      {0x15AB, "object 3", Bytes({}), 0x15B4, 44, 0},
      {0x1575, "hold byte 1 set", Bytes({{0x4DAD, 1}}), 0x1581, 29, 0},
      {0x1575, "rate flag B 1 set", Bytes({{0x4DA8, 1}}), 0x158A, 53, 0},
      {0x158A, "both zero", Bytes({}), 0x1596, 48, 0},
      {0x158A, "rate flag B 2 set", Bytes({{0x4DA9, 1}}), 0x159F, 53, 0},
      {0x159F, "hold byte 3 set", Bytes({{0x4DAF, 1}}), 0x15AB, 29, 0},
      {0x159F, "rate flag B 3 set", Bytes({{0x4DAA, 1}}), 0x15B4, 53, 0},
      {0x15B4, "CALL 15E6h", Bytes({}), 0x15E6, 17, 0x15B7},
      {0x15B7, "CALL 162Dh", Bytes({}), 0x162D, 17, 0x15BA},
      {0x15BA, "CALL 1652h", Bytes({}), 0x1652, 17, 0x15BD},
      // 4 + 4 + 11; 4 + 4 + 5 + 7 + 5 x (13 + 4 + 13) + 10.
      {0x15BD, "B zero", withB(0), kRet, 19, 0},
      {0x15BD, "B set", withB(1), kRet, 180, 0},
      // 13 + 7 + 11; 13 + 7 + 5 + 13 + 7 + 7 + 12; or + 7 + 7 + 12.
      {0x15E6, "4E06h below 5", Bytes({{0x4E06, 4}}), kRet, 31, 0},
      {0x15E6, "nibble below 12", Bytes({{0x4E06, 5}, {0x4D09, 0xFB}}), 0x15F9, 64, 0},
      {0x15E6, "nibble 12", Bytes({{0x4E06, 5}, {0x4D09, 0x0C}}), 0x160B, 78, 0},
      // 7 + 12; 7 + 7 + 7 + 12.
      {0x15F9, "below 8", WithA(7), 0x1601, 19, 0},
      {0x15F9, "8", WithA(8), 0x160B, 33, 0},
      {0x1601, "below 4", WithA(3), 0x1609, 19, 0},
      {0x1601, "4", WithA(4), 0x160B, 33, 0},
      {0x1609, "into 160Bh", Bytes({}), 0x160B, 7, 0},
      // 19 + 3 x (4 + 19) + 19 + 7 + 4 x 19 + 10.
      {0x160B, "RET", withD(0x10), kRet, 200, 0},
      // 13 + 4 + 11; 13 + 4 + 5 + 4 + 13 + 7 + 12, or 7 + 19.
      {0x162D, "count zero", Bytes({}), kRet, 28, 0},
      {0x162D, "count", Bytes({{0x4E07, 1}}), 0x163E, 58, 0},
      {0x162D, "count, 4D3Ah = 3Dh", Bytes({{0x4E07, 1}, {0x4D3A, 0x3D}}), 0x163E, 72, 0},
      {0x1652, "count zero", Bytes({}), kRet, 28, 0},
      {0x1652, "count, 4D3Ah = 3Dh", Bytes({{0x4E08, 1}, {0x4D3A, 0x3D}}), 0x1663, 72, 0},
      // 4 + 7 + 11; + 5 + 19 + 19 + 7 + 11; or + 5 + 19 + 10.
      {0x163E, "below 10", withD(9), kRet, 22, 0},
      {0x163E, "10", withD(10), kRet, 72, 0},
      {0x163E, "12", withD(12), kRet, 95, 0},
      // 4 + 7 + 11; 4 + 7 + 5 + 13 + 7 + 4 + 19 + 4 + 7 + 11; then
      // + 5 - 11 + 13 + 7 + 3 x 4 + 7 + 4 + 19 + 2 x 4 + 19 + 19 + 10.
      {0x1663, "D zero", withD(0), kRet, 22, 0},
      {0x1663, "D 2", withD(2), kRet, 81, 0},
      {0x1663, "D 3", withD(3), kRet, 193, 0},
      // 0x16D6: 13 + 7 + 7 + 7 into 0x16DF, or + 5.
      {0x16D6, "phase 6", Bytes({{0x4D09, 6}}), 0x16DF, 34, 0},
      {0x16D6, "phase 5", Bytes({{0x4D09, 5}}), 0x16E7, 39, 0},
      {0x16DF, "into 16E1h", Bytes({}), 0x16E1, 7, 0},
      // 8 + 19 + 10.
      {0x16E1, "RET", Bytes({}), kRet, 37, 0},
      {0x170B, "RET", Bytes({}), kRet, 37, 0},
      // 7 + 7 + 7 + 12; 7 + 12.
      {0x16E7, "4", WithA(4), 0x16E1, 33, 0},
      {0x16E7, "3", WithA(3), 0x16EF, 19, 0},
      {0x16EF, "2", WithA(2), 0x16DF, 19, 0},
      {0x16EF, "1", WithA(1), 0x16E1, 33, 0},
      // 7 + 7 + 7 into 0x170B.
      {0x1705, "4", WithA(4), 0x170B, 21, 0},
      {0x1705, "3", WithA(3), 0x1711, 19, 0},
      {0x1711, "2", WithA(2), 0x170B, 33, 0},
      {0x1711, "1", WithA(1), 0x1719, 19, 0},
      {0x1719, "JR 170Bh", Bytes({}), 0x170B, 19, 0},
  };
  // The selectors of one pattern: 13 + 7 + 7 + 7 + 19 + 10, or 13 + 7 + 7 + 12;
  // then 7 + 7 + 19 + 10 or 7 + 12; the last 19 + 10.
  for (const auto& [head, byte, lastCode] : {std::tuple<uint16_t, uint16_t, bool>{0x168C, 0x4D09, true},
                                             {0x16B1, 0x4D08, true}, {0x16F7, 0x4D08, false}}) {
    // FFh has a phase of 7 once masked to three bits, so it also shows that the upper bits of the
    // position byte are ignored.
    cases.push_back({head, "phase 7", Bytes({{byte, 0xFF}}), kRet, 63, 0});
    cases.push_back({head, "phase 5", Bytes({{byte, 0x05}}), uint16_t(head + 14), 39, 0});
    // The third selector keeps its later bands in blocks that share one tail at 0x170B. Their rows
    // are in the table above, and only the first two selectors repeat the pattern at +14, +23 and
    // +32.
    if (!lastCode) continue;
    cases.push_back({uint16_t(head + 14), "4", WithA(4), kRet, 43, 0});
    cases.push_back({uint16_t(head + 14), "3", WithA(3), uint16_t(head + 23), 19, 0});
    cases.push_back({uint16_t(head + 23), "2", WithA(2), kRet, 43, 0});
    cases.push_back({uint16_t(head + 23), "1", WithA(1), uint16_t(head + 32), 19, 0});
    cases.push_back({uint16_t(head + 32), "RET", WithA(0), kRet, 29, 0});
  }
  CheckMiddleExits(cases);
}

// The marker is a routine in three states held at 0x4DD1 and chosen by a table after the RST 20h.
// State 0 writes a mark for the slot named by 0x4DA4 and asks for a timer, state 1 only moves on,
// and state 2 clears up and sets the state back to 0.
TEST_F(ArcadeMiddleTest, TheCellMarkerMarksRequestsAndClearsInThreeStates) {
  // The three states' words after the RST 20h, and the request bytes.
  ProgramWord(0x1239, 0x123F), ProgramWord(0x123B, 0x1272), ProgramWord(0x123D, 0x123F);
  Program(0x126F, {0x0A, 0x01, 0x00});
  for (const bool selected : {false, true}) {
    SCOPED_TRACE(selected ? "selector set" : "selector zero");
    Fresh();
    // The slot number 90h is far larger than a real index so that the doubling overflows: 2 x 90h
    // = 120h, kept as 20h, which gives the cell 0x4C20. A routine that carried into the high byte
    // would write at 0x4D20. The count E0h plus 27h wraps to 07h for the same purpose.
    m().At(0x4DA4) = 0x90, m().At(0x4DD0) = 0xE0, m().At(0x4EAC) = 0x81, m().At(0x4C0B) = 0x55;
    // The selector is the AND of the two bytes. 21h with 01h leaves 1, and 20h with 10h leaves 0
    // although both bytes are set, so testing either byte alone would give the wrong answer.
    m().At(0x4E72) = selected ? 0x21 : 0x20, m().At(0x4E09) = selected ? 0x01 : 0x10;
    const RoutineRun mark = RunArcadeRoutine(machine_, 0x1235);
    ASSERT_TRUE(mark.returned);
    EXPECT_EQ(mark.pcs.front(), 0x1235);
    EXPECT_EQ(m().At(0x4C20), selected ? 0xC7 : 0x07) << "(E0h + 27h) & FFh, bits 7 and 6 with the selector";
    EXPECT_EQ(m().At(0x4C21), 0x18);
    EXPECT_EQ(m().At(0x4D20), 0x00) << "the cell is 0x4C00 + (2 x 90h) & FFh";
    EXPECT_EQ(m().At(0x4C0B), 0x00);
    EXPECT_EQ(m().At(0x4C90), 0x0A);
    EXPECT_EQ(m().At(0x4C91), 0x01);
    EXPECT_EQ(m().At(0x4DD1), 1) << "the state advanced behind the request bytes";
    EXPECT_EQ(m().cpu.HL(), 0x4DD1);
    // Nothing sets the state between the calls. It is advanced by the routine itself, so the test
    // depends on the three calls being made in this order without a Fresh between them.
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x1235).returned);
    EXPECT_EQ(m().At(0x4DD1), 2);
    EXPECT_EQ(m().At(0x4C20), selected ? 0xC7 : 0x07) << "state 1 leaves the cell";
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x1235).returned);
    // The third call puts the code back to 20h and leaves the byte after it at 18h. It copies the
    // slot number to 0x4DAB and then clears 0x4DA4, an order that must hold, or a zero would be
    // copied.
    EXPECT_EQ(m().At(0x4C20), 0x20);
    EXPECT_EQ(m().At(0x4C21), 0x18);
    EXPECT_EQ(m().At(0x4C0B), 0x09);
    EXPECT_EQ(m().At(0x4DAB), 0x90);
    EXPECT_EQ(m().At(0x4DA4), 0x00);
    EXPECT_EQ(m().At(0x4DD1), 0x00);
    EXPECT_EQ(m().At(0x4EAC), 0xC1) << "bit 6 set, the others kept";
    EXPECT_EQ(m().cpu.HL(), 0x4EAC);
  }
}

// The countdown at 0x1376 runs while the mode byte is set and at least one rate flag B is set.
// When the timer reaches zero, or when no such flag is left, it ends the mode: it clears the flags
// of objects that are not held, the mode byte, the timer and two counters.
TEST_F(ArcadeMiddleTest, TheCountdownClearsUnheldRateFlagsAndTheModeWhenItRunsOut) {
  auto start = [this](uint16_t timer) {
    Fresh();
    m().At(0x4DA6) = 1;
    // The rate flags get 10h to 13h, different values, so a flag that is kept can be told from one
    // that was written again. Object 1 is marked as held and must keep its 11h.
    for (uint16_t k = 0; k < 4; ++k) m().At(0x4DA7 + k) = uint8_t(0x10 + k);
    m().At(0x4DAD) = 5;  // object 1 held
    game::ArcadeWriteWord(machine_, 0x4DCB, timer);
    m().At(0x4DC8) = 7, m().At(0x4DD0) = 8, m().At(0x4EAC) = 0xFF, m().At(0x4C0B) = 0x33;
  };
  {
    SCOPED_TRACE("timer 0000h wraps to FFFFh: not run out on this pass");
    // The timer is decremented before it is tested, so zero becomes FFFFh and counts as still
    // running. A mode started with a zero timer would last 65536 passes and not end at once.
    start(0x0000);
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x1376).returned);
    EXPECT_EQ(game::ArcadeReadWord(machine_, 0x4DCB), 0xFFFF);
    EXPECT_EQ(m().At(0x4DA6), 1);
    EXPECT_EQ(m().At(0x4DA7), 0x10);
    EXPECT_EQ(m().At(0x4C0B), 0x33);
  }
  for (const bool flags : {true, false}) {
    SCOPED_TRACE(flags ? "timer 0001h runs out" : "no rate flag B set: the end at once, the timer untouched by the count");
    start(0x0001);
    // With the flags cleared there is nothing for the timer to wait for, and the routine goes
    // directly to the end. The timer still reads zero afterwards because the end itself clears it.
    if (!flags) {
      for (uint16_t k = 0; k < 4; ++k) m().At(0x4DA7 + k) = 0;
      m().At(0x4DA8) = 0;
    }
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x1376).returned);
    EXPECT_EQ(m().At(0x4DA7), 0);
    EXPECT_EQ(m().At(0x4DA8), flags ? 0x11 : 0) << "a held rate flag B keeps its value";
    EXPECT_EQ(m().At(0x4DA9), 0);
    EXPECT_EQ(m().At(0x4DAA), 0);
    EXPECT_EQ(m().At(0x4DA6), 0) << "the mode clears all the same";
    EXPECT_EQ(game::ArcadeReadWord(machine_, 0x4DCB), 0);
    EXPECT_EQ(m().At(0x4DC8), 0);
    EXPECT_EQ(m().At(0x4DD0), 0);
    EXPECT_EQ(m().At(0x4C0B), 9);
    // FFh becomes 5Fh, which is bits 7 and 5 removed. The other bits belong to other uses of the
    // byte and have to stay.
    EXPECT_EQ(m().At(0x4EAC), 0x5F) << "bits 5 and 7 cleared";
  }
  {
    SCOPED_TRACE("mode zero: nothing");
    start(0x0001);
    m().At(0x4DA6) = 0;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x1376).returned);
    EXPECT_EQ(game::ArcadeReadWord(machine_, 0x4DCB), 0x0001);
    EXPECT_EQ(m().At(0x4DA7), 0x10);
  }
}

// The tick at 0x13DD counts passes on which the bytes at 0x4E0E and 0x4D9E agree. When the count
// equals the limit word at 0x4D95 it is reset, and the chain sets the first status byte that is
// still zero. Only one status byte is set for each time the limit is reached.
TEST_F(ArcadeMiddleTest, TheTickCounterStartsTheStatusByteChain) {
  {
    SCOPED_TRACE("the bytes differ: the counter restarts");
    game::ArcadeWriteWord(machine_, 0x4D97, 0x1234);
    // The two bytes differ, which means the count has to begin again from zero. The counter had
    // 1234h in it, so clearing it is a visible change.
    m().At(0x4E0E) = 1, m().At(0x4D9E) = 2;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x13DD).returned);
    EXPECT_EQ(game::ArcadeReadWord(machine_, 0x4D97), 0);
    EXPECT_EQ(m().cpu.HL(), 0);
  }
  {
    SCOPED_TRACE("a limit of 0000h is reached after 10000h increments");
    Fresh();
    uint32_t calls = 0;
    // Limit and counter are both zero in fresh RAM. The increment comes before the compare, so the
    // first pass gives 1 and equality returns only after a full turn. The bound of 10001h stops
    // the loop if equality never comes.
    while (m().At(0x4DA1) == 0 && calls < 0x10001) {
      ASSERT_TRUE(RunArcadeRoutine(machine_, 0x13DD).returned);
      ++calls;
    }
    EXPECT_EQ(calls, 0x10000u);
    EXPECT_EQ(m().At(0x4DA1), 2);
    EXPECT_EQ(m().At(0x4DA2), 0) << "the saved Z ends the chain after 0x2086";
    EXPECT_EQ(game::ArcadeReadWord(machine_, 0x4D97), 0);
    EXPECT_EQ(m().cpu.sp, kStackTop);
  }
  // A and F at the end: the saved AF popped by the RET Z that ends the
  // chain (rows 1 and 2), the test of 4DA3h (row 4), or that test's flags
  // with A = 3 stored by 0x20D1 (row 3).
  struct Chain {
    // Three status bytes before the call, the one routine the chain should call, and A and F when
    // it is over. The chain asks about the bytes in order, so a2 matters only when a1 is set and
    // a3 only when both are.
    uint8_t a1, a2, a3;
    uint16_t called;  // 0 for none
    uint8_t a, f;
  };
  for (const Chain& c : {Chain{0, 0, 0, 0x2086, 0x00, 0x54}, Chain{1, 0, 0, 0x20A9, 0x00, 0x54},
                         Chain{1, 1, 0, 0x20D1, 0x03, 0x54}, Chain{1, 1, 1, 0, 0x01, 0x10}}) {
    SCOPED_TRACE(fmt::format("status bytes {} {} {}", c.a1, c.a2, c.a3));
    Fresh();
    game::ArcadeWriteWord(machine_, 0x4D95, 1);
    m().At(0x4DA1) = c.a1, m().At(0x4DA2) = c.a2, m().At(0x4DA3) = c.a3, m().cpu.f = 0;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x13EE);
    ASSERT_TRUE(run.returned);
    // The chain pushes AF before it calls, so that the answer to its own test survives the called
    // routine. Each path has to pop what it pushed, or the final RET would take a flag word for an
    // address.
    EXPECT_EQ(m().cpu.sp, kStackTop) << "both saved AF words popped";
    for (const uint16_t routine : {0x2086, 0x20A9, 0x20D1}) {
      EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), routine), routine == c.called ? 1 : 0) << std::hex << routine;
    }
    // The block at 0x141E is a lone RET. It is reached once the first two bytes are set, either by
    // falling out of the last test or by returning from 0x20D1, so it marks that the chain went to
    // its end.
    EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x141E), c.a2 != 0 ? 1 : 0);
    EXPECT_EQ(m().At(0x4DA1), c.a1 ? c.a1 : 2);
    EXPECT_EQ(m().At(0x4DA2), c.called == 0x20A9 ? 3 : c.a2);
    EXPECT_EQ(m().At(0x4DA3), c.called == 0x20D1 ? 3 : c.a3);
    EXPECT_EQ(m().cpu.a, c.a);
    EXPECT_EQ(m().cpu.f, c.f) << "the AND's flags: Z, H and P/V for a zero byte, H alone for 01h; N and C clear";
  }
}

// Six pairs are turned into twelve record bytes at 0x4C12. Two routines do this with opposite
// signs, and the selector decides which of them works: 0x141F does nothing for a zero selector and
// 0x1490 nothing for a set one. Calling both in turn therefore fills the record exactly once.
TEST_F(ArcadeMiddleTest, PairConversionFillsTheRecordFromEitherEntry) {
  // Sources: pair k at 0x4D00 + 2k (k < 5), pair 5 at 0x4DD2.
  auto sources = [this](uint8_t first, uint8_t second) {
    for (uint16_t k = 0; k < 6; ++k) {
      // The sixth source pair is not next to the other five. The table holds five pairs from
      // 0x4D00 to 0x4D09, and the last one comes from 0x4DD2.
      const uint16_t at = k < 5 ? uint16_t(0x4D00 + 2 * k) : 0x4DD2;
      m().At(at) = uint8_t(first + k), m().At(at + 1) = uint8_t(second + k);
    }
  };
  {
    SCOPED_TRACE("0x141F with the selector set: s0 + 8 at odd bytes, 6 - s1 (pairs 0, 1) or 7 - s1 at even");
    sources(0xFF, 0x00);  // s0 = FFh + k, s1 = k
    // 03h AND 06h is 02h, so the selector is set, and this value is what is left in B for the code
    // at 0x14FE that follows.
    m().At(0x4E72) = 0x03, m().At(0x4E09) = 0x06;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x141F, {}, 0x14FE);
    EXPECT_EQ(run.pc, 0x14FE);
    // The first pair is (FFh, 00h): the byte at 0x4C12 is 6 - 0 = 06h and the next FFh + 8 = 07h,
    // wrapped. From the third pair on the constant is 7 and not 6, so the pair with 2 gives 5
    // again, the same as the pair with 1.
    const uint8_t expected[12] = {0x06, 0x07, 0x05, 0x08, 0x05, 0x09, 0x04, 0x0A, 0x03, 0x0B, 0x02, 0x0C};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(m().At(0x4C12 + i), expected[i]) << i;
    EXPECT_EQ(m().cpu.b, 0x02);
    EXPECT_EQ(m().cpu.ix, 0x4C00);
    EXPECT_EQ(m().cpu.c, 8);
    EXPECT_EQ(m().cpu.d, 7);
    EXPECT_EQ(m().cpu.e, 8);
    EXPECT_EQ(m().cpu.a, 0x02);
    // NOT 05h (FAh) + 8 = 102h: the carry out, H from bit 3 into bit 4.
    EXPECT_EQ(m().cpu.f & (S | Zf | H | PV | N | C), H | C);
    Fresh();
    sources(0xFF, 0x00);
    m().At(0x4E72) = 0x03, m().At(0x4E09) = 0x06;
    const RoutineRun other = RunArcadeRoutine(machine_, 0x1490);
    // The other routine is run on the same input and must return from its first block with the
    // record untouched.
    EXPECT_TRUE(other.returned);
    EXPECT_EQ(other.pcs, (std::vector<uint16_t>{0x1490}));
    EXPECT_EQ(m().At(0x4C12), 0) << "0x1490 returns with the selector set";
  }
  {
    SCOPED_TRACE("0x1490 with the selector zero: 8 - s0 at odd bytes, s1 + 6 or s1 + 7 at even");
    Fresh();
    sources(0xFF, 0xFB);
    m().At(0x4E72) = 0x05, m().At(0x4E09) = 0x0A;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x1490, {}, 0x14FE);
    EXPECT_EQ(run.pc, 0x14FE);
    // The selector is zero here, 05h AND 0Ah. The first pair (FFh, FBh) gives FBh + 6 = 01h and 8
    // - FFh = 09h, both wrapped. The third gives FDh + 7 = 04h, with the larger constant.
    const uint8_t expected[12] = {0x01, 0x09, 0x02, 0x08, 0x04, 0x07, 0x05, 0x06, 0x06, 0x05, 0x07, 0x04};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(m().At(0x4C12 + i), expected[i]) << i;
    EXPECT_EQ(m().cpu.b, 0);
    EXPECT_EQ(m().cpu.c, 7);
    EXPECT_EQ(m().cpu.d, 6);
    EXPECT_EQ(m().cpu.e, 9);
    // (FBh + 5) mod 256 + 7 = 07h: no carry, no half carry.
    EXPECT_EQ(m().cpu.f & (S | Zf | H | PV | N | C), 0);
    Fresh();
    // The 77h in the record is a value that neither conversion gives for zero sources in this
    // byte, so its survival shows that nothing was written.
    m().At(0x4E72) = 0x05, m().At(0x4E09) = 0x0A, m().At(0x4C12) = 0x77;
    const RoutineRun other = RunArcadeRoutine(machine_, 0x141F);
    EXPECT_TRUE(other.returned);
    EXPECT_EQ(m().cpu.a, 0);
    EXPECT_EQ(m().cpu.b, 0x05);
    EXPECT_TRUE(m().cpu.f & Zf);
    EXPECT_EQ(m().At(0x4C12), 0x77) << "nothing written";
  }
}

// The update at 0x14FE is run to its end with the state of each part varied: the dispatch through
// the table at 0x1514, the top bits of the byte at 0x4C0A, the codes of the four objects, and the
// calls that follow. 0x4DA5 and 0x4DA4 each cut out a different part of this.
TEST_F(ArcadeMiddleTest, RecordUpdateTopBitsFillAndCalls) {
  Ret(0x3000);
  // All four table words lead to a lone RET at 0x3000. The dispatched selectors then change
  // nothing, and one entry of 0x3000 in the list of blocks stands for one dispatch.
  for (uint16_t k = 0; k < 4; ++k) ProgramWord(uint16_t(0x1514 + 2 * k), 0x3000);
  auto run = [this](uint8_t b) {
    // B is the selector that decides about the top bits, and IX is the record's base. Both are set
    // here because 0x14FE expects them from the conversion that runs before it.
    m().cpu.b = b, m().cpu.ix = 0x4C00;
    return RunArcadeRoutine(machine_, 0x14FE);
  };
  // With B set, a byte without top bits gets both, 05h to C5h. Otherwise both bits are inverted
  // when the code asks for it: code 2 looks at bit 7, so 85h becomes 45h and 45h stays, and code 3
  // looks at bit 6, so 45h becomes 85h. Codes 0 and 1 leave a byte that already has a top bit.
  for (const auto& [top, index, after] :
       {std::tuple<uint8_t, uint8_t, uint8_t>{0x05, 2, 0xC5}, {0x05, 0, 0xC5}, {0x85, 2, 0x45}, {0xC5, 2, 0x05},
        {0x45, 2, 0x45}, {0x45, 3, 0x85}, {0xC5, 3, 0x05}, {0x85, 3, 0x85}, {0x85, 0, 0x85}, {0xC5, 1, 0xC5}}) {
    SCOPED_TRACE(fmt::format("4C0Ah = {:02X}, 4D30h = {}", top, index));
    Fresh();
    m().At(0x4C0A) = top, m().At(0x4D30) = index;
    const RoutineRun r = run(1);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(m().At(0x4C0A), after);
    EXPECT_EQ(std::count(r.pcs.begin(), r.pcs.end(), 0x3000), 1) << "one dispatch through the table";
    Fresh();
    m().At(0x4C0A) = top, m().At(0x4D30) = index;
    // The same input with B zero has to come through unchanged, so the correction of the top bits
    // depends on the selector and on nothing else.
    ASSERT_TRUE(run(0).returned);
    EXPECT_EQ(m().At(0x4C0A), top) << "B zero leaves it";
  }
  {
    SCOPED_TRACE("the fill wraps; a zero hold byte with a set rate flag B keeps D + 1Ch");
    Fresh();
    // The base is 70h + 20h = 90h and each object adds twice its code. Object 0 has the code 90h,
    // so its sum is 1B0h and is kept as B0h. Objects 2 and 3 get 94h and 96h, while object 1 shows
    // 8Ch, the value written before its code is considered.
    m().At(0x4DC0) = 0x70, m().At(0x4D2C) = 0x90, m().At(0x4D2D) = 0x01, m().At(0x4D2E) = 0x02, m().At(0x4D2F) = 0x03;
    m().At(0x4DA8) = 1;                          // object 1: kept at D + 1Ch
    m().At(0x4DAE) = 1, m().At(0x4DA9) = 1;      // object 2: held, so written
    ASSERT_TRUE(run(0).returned);
    EXPECT_EQ(m().At(0x4C02), 0xB0) << "(120h + 70h + 20h) mod 256";
    EXPECT_EQ(m().At(0x4C04), 0x8C);
    EXPECT_EQ(m().At(0x4C06), 0x94);
    EXPECT_EQ(m().At(0x4C08), 0x96);
    EXPECT_EQ(m().cpu.HL(), 0x4DC0);
    EXPECT_EQ(m().At(0x4C0C), 0x00) << "no top bits with B zero";
  }
  {
    SCOPED_TRACE("4DA5h and 4DA4h both set: the fill runs, no dispatch, IX+10 left");
    Fresh();
    // 0x4DA5 is tested first and leads past the dispatch into the fill, so it wins over 0x4DA4,
    // which alone would skip the fill too.
    m().At(0x4DA5) = 1, m().At(0x4DA4) = 1, m().At(0x4DC0) = 0x10, m().At(0x4C0A) = 0x05;
    const RoutineRun r = run(1);
    EXPECT_EQ(std::count(r.pcs.begin(), r.pcs.end(), 0x3000), 0);
    EXPECT_EQ(m().At(0x4C0A), 0x05);
    EXPECT_EQ(m().At(0x4C02), 0x30 | 0xC0) << "filled (2 x 0 + 10h + 20h), then the top bits";
  }
  {
    SCOPED_TRACE("4DA4h alone: the old record bytes keep, the calls and the top bits run");
    Fresh();
    // The four bytes differ from one another, so the final values show which were only marked with
    // the two top bits and which were written by the calls. The count of 12 at 0x4E07 makes 0x162D
    // replace the byte at 0x4C02 before the top bits are added.
    m().At(0x4DA4) = 1, m().At(0x4C02) = 0x01, m().At(0x4C04) = 0x02, m().At(0x4C0C) = 0x03, m().At(0x4C0A) = 0x04;
    m().At(0x4E07) = 12;
    const RoutineRun r = run(1);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(std::count(r.pcs.begin(), r.pcs.end(), 0x162D), 1);
    EXPECT_EQ(std::count(r.pcs.begin(), r.pcs.end(), 0x1652), 1);
    EXPECT_EQ(m().At(0x4C02), 0x33 | 0xC0) << "0x162D's third tier, then the top bits";
    EXPECT_EQ(m().At(0x4C04), 0x02 | 0xC0);
    EXPECT_EQ(m().At(0x4C0C), 0x03 | 0xC0);
    EXPECT_EQ(m().At(0x4C0A), 0x04) << "not touched by the last step";
    EXPECT_EQ(m().cpu.c, 0xC0);
    EXPECT_EQ(m().cpu.f & (Zf | H | N | C), 0) << "the last OR's flags";
  }
}

// 0x15E6 does nothing while 0x4E06 is below 5. From then on it picks a base code from the low four
// bits of 0x4D09 and hands it to the writer at 0x160B, which lays out four codes in a row. The
// bands are 12 and up, 8 to 11, 4 to 7, and 0 to 3.
TEST_F(ArcadeMiddleTest, BaseCodeChoiceAndRecordCodeWriter) {
  for (const auto& [state, nibble, code] :
       {std::tuple<uint8_t, uint8_t, int>{4, 0x0C, -1}, {5, 0x0C, 0x18}, {5, 0xFC, 0x18}, {5, 0x0B, 0x14}, {5, 0x08, 0x14},
        {5, 0x07, 0x10}, {5, 0x04, 0x10}, {5, 0x03, 0x14}, {5, 0x00, 0x14}, {0xFF, 0x0F, 0x18}}) {
    SCOPED_TRACE(fmt::format("4E06h = {}, 4D09h = {:02X}", state, nibble));
    Fresh();
    // The nibbles just at and just below 12, 8 and 4 fix the borders of the bands. FCh is used
    // beside 0Ch to show that the upper half of the byte is masked off.
    m().At(0x4E06) = state, m().At(0x4D09) = nibble, m().At(0x4C04) = 0x99;
    m().cpu.ix = 0x4C00, m().cpu.d = 0x77;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x15E6).returned);
    // A code of -1 marks the row in which the routine returns early. A is then 4 - 5 = FFh and the
    // carry is set, the state of the compare that ended it, and the record byte keeps its 99h.
    if (code < 0) {
      EXPECT_EQ(m().At(0x4C04), 0x99);
      EXPECT_EQ(m().cpu.a, 0xFF);
      EXPECT_TRUE(m().cpu.f & C);
      continue;
    }
    EXPECT_EQ(m().At(0x4C04), code);
    EXPECT_EQ(m().cpu.d, 0x16);
    EXPECT_EQ(m().cpu.a, nibble & 0x0F) << "A unchanged by the writer";
  }
  for (const auto& [d, codes, f] : {std::tuple<uint8_t, std::array<uint8_t, 4>, uint8_t>{0x10, {0x10, 0x11, 0x12, 0x13}, 0x29},
                                    {0xFE, {0xFE, 0xFF, 0x00, 0x01}, 0x29}}) {
    SCOPED_TRACE(fmt::format("the writer with D = {:02X}", d));
    Fresh();
    m().At(0x4C0B) = 0x5A;
    m().cpu.ix = 0x4C00, m().cpu.d = d, m().cpu.a = 0x42, m().cpu.f = 0xFF;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x160B).returned);
    // The codes go to every second byte with 16h between them. The byte at 0x4C0B is not written
    // and keeps its 5Ah. The second row begins at FEh to show that the codes wrap through 00h
    // within the record.
    const uint8_t record[10] = {codes[0], 0x16, codes[1], 0x16, codes[2], 0x16, 0x3F, 0x5A, codes[3], 0x16};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(m().At(0x4C04 + i), record[i]) << i;
    EXPECT_EQ(m().cpu.f, f) << "the third increment: S, Z, H, P/V and N clear, C and bits 5, 3 kept";
    EXPECT_EQ(m().cpu.a, 0x42);
  }
}

TEST_F(ArcadeMiddleTest, CounterTiersWriteTheirRecordBytes) {
  // One row holds the inputs of a call and the record bytes expected afterwards. `level` goes to
  // 0x4D3A, `base` to 0x4DC0 and `bits` to 0x4D01. The last two are used only by 0x1652.
  struct Tier {
    uint16_t entry;
    uint8_t count, level, base, bits;
    std::vector<std::pair<uint16_t, uint8_t>> bytes;  // record bytes after (0xEE: untouched)
  };
  // The count works in steps. For 0x162D, a count of 9 writes no code, 10 writes 32h and 12 or
  // more 33h. For 0x1652, a count below 3 writes the base plus 8, so F8h wraps to 00h, and from 3
  // on bit 3 of the byte at 0x4D01 chooses between two neighbouring codes: 08h gives 0Bh and F7h
  // gives 0Ah.
  const std::vector<Tier> cases = {
      {0x162D, 0, 0x3D, 0, 0, {{0x4C0B, 0xEE}, {0x4C02, 0xEE}}},
      {0x162D, 10, 0x3D, 0, 0, {{0x4C0B, 0x00}, {0x4C02, 0x32}, {0x4C03, 0x1D}}},
      {0x162D, 9, 0x3D, 0, 0, {{0x4C0B, 0x00}, {0x4C02, 0xEE}, {0x4C03, 0xEE}}},
      {0x162D, 11, 0x3C, 0, 0, {{0x4C0B, 0xEE}, {0x4C02, 0x32}}},
      {0x162D, 0xFF, 0x00, 0, 0, {{0x4C02, 0x33}, {0x4C03, 0x1D}}},
      {0x1652, 0, 0x3D, 0, 0, {{0x4C0B, 0xEE}, {0x4C02, 0xEE}}},
      {0x1652, 2, 0x00, 0xF8, 0, {{0x4C02, 0x00}, {0x4C0C, 0xEE}, {0x4C0D, 0xEE}}},
      {0x1652, 1, 0x3D, 0x10, 0, {{0x4C0B, 0x00}, {0x4C02, 0x18}}},
      {0x1652, 3, 0x00, 0x10, 0x08, {{0x4C0C, 0x0B}, {0x4C02, 0x0D}, {0x4C0D, 0x1E}}},
      {0x1652, 3, 0x00, 0x10, 0xF7, {{0x4C0C, 0x0A}, {0x4C02, 0x0C}, {0x4C0D, 0x1E}}},
  };
  for (const Tier& t : cases) {
    SCOPED_TRACE(fmt::format("{:04X}: count {}, 4D3Ah {:02X}", t.entry, t.count, t.level));
    Fresh();
    // The record is filled with EEh first, which no row expects as a written value. A row can then
    // name EEh for a byte that must not be touched.
    for (uint16_t a = 0x4C02; a < 0x4C0E; ++a) m().At(a) = 0xEE;
    m().At(t.entry == 0x162D ? 0x4E07 : 0x4E08) = t.count, m().At(0x4D3A) = t.level, m().At(0x4DC0) = t.base,
                m().At(0x4D01) = t.bits;
    m().cpu.ix = 0x4C00, m().cpu.d = 0x77, m().cpu.e = 0x66, m().cpu.f = 0;
    ASSERT_TRUE(RunArcadeRoutine(machine_, t.entry).returned);
    for (const auto& [at, v] : t.bytes) EXPECT_EQ(m().At(at), v) << std::hex << at;
    // D takes the count as soon as it is known to be nonzero. With a zero count the routine leaves
    // before that, and the caller's D is still there.
    EXPECT_EQ(m().cpu.d, t.count ? t.count : 0x77);
    if (t.count == 0) {
      EXPECT_EQ(m().cpu.a, 0);
      EXPECT_EQ(m().cpu.f, Zf | H | PV);
    }
    if (t.entry == 0x1652 && t.count != 0) {
      EXPECT_EQ(m().cpu.e, t.count >= 3 ? 0x0A : 0x08);
    }
    if (t.entry == 0x1652 && t.count >= 3) {
      EXPECT_EQ(m().cpu.f, 0) << "INC to 0Dh or 0Ch: no flag of the table, C cleared by the ADD";
    }
  }
}

// Each selector masks a position byte to a phase of 0 to 7 and writes one code for each band of
// two phases. The compares run from the top band down, so the first limit that is reached decides,
// and phase 0 and 1 are what is left when none is.
TEST_F(ArcadeMiddleTest, PhaseCodeSelectorsWriteTheCodeOfTheirBand) {
  // Codes by phase 0-7 for each selector.
  const std::vector<std::tuple<uint16_t, uint16_t, std::array<uint8_t, 8>>> selectors = {
      {0x168C, 0x4D09, {0x2E, 0x2E, 0x2C, 0x2C, 0x2E, 0x2E, 0x30, 0x30}},
      {0x16B1, 0x4D08, {0x30, 0x30, 0x2F, 0x2F, 0x2D, 0x2D, 0x2F, 0x2F}},
      {0x16D6, 0x4D09, {0xB0, 0xB0, 0xAE, 0xAE, 0xAC, 0xAC, 0xAE, 0xAE}},
      {0x16F7, 0x4D08, {0x6F, 0x6F, 0x6D, 0x6D, 0x6F, 0x6F, 0x30, 0x30}},
  };
  for (const auto& [entry, byte, codes] : selectors) {
    for (uint8_t phase = 0; phase < 8; ++phase) {
      SCOPED_TRACE(fmt::format("{:04X} phase {}", entry, phase));
      Fresh();
      // The upper five bits are all set, so a selector that compared the byte without the mask
      // would put each phase into the top band.
      m().At(byte) = uint8_t(0xF8 | phase), m().cpu.ix = 0x4C00, m().cpu.e = 0x99;
      ASSERT_TRUE(RunArcadeRoutine(machine_, entry).returned);
      EXPECT_EQ(m().At(0x4C0A), codes[phase]);
      EXPECT_EQ(m().cpu.a, phase);
      // Some paths load the code into E and share one block that stores it, others store it
      // directly. E is therefore lost only on the shared paths: in all bands of 0x16D6 and in the
      // lower three of 0x16F7.
      const bool viaE = entry == 0x16D6 || (entry == 0x16F7 && phase < 6);
      EXPECT_EQ(m().cpu.e, viaE ? codes[phase] : 0x99);
    }
  }
  // The paths show how the bands are linked. 0x168C answers a high phase within its first block,
  // while 0x16D6 always ends in its common tail at 0x16E1 and passes through 0x16DF when the code
  // is AEh.
  for (const auto& [entry, value, path] : {std::tuple<uint16_t, uint8_t, std::vector<uint16_t>>{0x168C, 0xFE, {0x168C}},
                                           {0x16D6, 0xFE, {0x16D6, 0x16DF, 0x16E1}},
                                           {0x168C, 0x01, {0x168C, 0x169A, 0x16A3, 0x16AC}},
                                           {0x16D6, 0x01, {0x16D6, 0x16E7, 0x16EF, 0x16E1}},
                                           {0x16D6, 0x03, {0x16D6, 0x16E7, 0x16EF, 0x16DF, 0x16E1}}}) {
    SCOPED_TRACE(fmt::format("{:04X} with {:02X}", entry, value));
    Fresh();
    m().At(0x4D09) = value, m().cpu.ix = 0x4C00;
    EXPECT_EQ(RunArcadeRoutine(machine_, entry).pcs, path);
  }
}

// --- The mover's pacing, input selection, probe and step -----------------------------

TEST_F(ArcadeMiddleTest, EveryBlockExitAndItsTStatesFrom1806) {
  // These blocks begin with values that an earlier block left in registers: the port or place byte
  // in A, the mark for a new request in B, and the selector in C.
  auto regs = [](uint8_t a, uint8_t b, uint8_t c) {
    return Prep([a, b, c](ArcadeMachine& m) { m.cpu.a = a, m.cpu.b = b, m.cpu.c = c; });
  };
  // The rows follow the mover in order: pacing, choice of the band, choice of the port, direction
  // bits, the two probes, and the step. The port rows differ by 25 in the block itself because
  // port 1 is read there, while port 0 is read in a block of its own for 13.
  const std::vector<Exit> cases = {
      // 10 + 7 + 7 + 10, + 11 + 10.
      {0x1806, "idle", Bytes({{0x4D9D, 0xFF}}), 0x1811, 34, 0},
      {0x1806, "counting", Bytes({{0x4D9D, 0x05}}), kRet, 55, 0},
      // 13 + 4 + 10; + 16 + 11 + 16 + 16 + 15 + 16 + 11, or + 5 + 10 + 11 + 10.
      {0x1811, "mode zero", Bytes({}), 0x182F, 27, 0},
      {0x1811, "a 0 out", Bytes({{0x4DA6, 1}}), kRet, 128, 0},
      {0x1811, "a 1 out", Bytes({{0x4DA6, 1}, {0x4D4B, 0x80}}), 0x1843, 153, 0},
      {0x182F, "a 0 out", Bytes({}), kRet, 101, 0},
      {0x182F, "a 1 out", Bytes({{0x4D47, 0x80}}), 0x1843, 116, 0},
      // 13 + 13 + 13 + 4 + 13 + 4 + 4 + 10 + 7 + 7 + 4 + 10, + 7 + 7 + 4 + 10.
      {0x1843, "below 21h", Bytes({{0x4D3A, 0x20}}), 0x1864, 102, 0},
      {0x1843, "3Bh", Bytes({{0x4D3A, 0x3B}}), 0x1864, 130, 0},
      {0x1843, "21h", Bytes({{0x4D3A, 0x21}}), 0x18AB, 130, 0},
      // 7 + 13 + 13 + 7 + 10; + 13 + 7 + 10; + 4 + 4 + 10; + 13 + 12.
      {0x1864, "4E00h = 1", Bytes({{0x4E00, 1}}), 0x1A19, 50, 0},
      {0x1864, "4E04h = 10h", Bytes({{0x4E04, 0x10}}), 0x1A19, 80, 0},
      {0x1864, "port 0", regs(0, 0, 0), 0x1883, 98, 0},
      {0x1864, "port 1", regs(0, 0, 1), 0x1886, 123, 0},
      {0x1883, "LD A,(5000h)", Bytes({}), 0x1886, 13, 0},
      // 8 + 10; + 16 + 16 + 7 + 13 + 10 (XOR A: 4).
      {0x1886, "bit 1 inactive", regs(0xFF, 0, 0), 0x1899, 18, 0},
      {0x1886, "bit 1 active", regs(0xFD, 0, 0), 0x1950, 80, 0},
      {0x1899, "bit 2 inactive", regs(0xFF, 0, 0), 0x1950, 18, 0},
      {0x1899, "bit 2 active", regs(0xFB, 0, 0), 0x1950, 77, 0},
      // 13 + 7 + 10; + 13 + 7 + 10; + 4 + 4 + 10; + 13 + 12.
      {0x18AB, "4E00h = 1", Bytes({{0x4E00, 1}}), 0x1A19, 30, 0},
      {0x18AB, "4E04h = FFh", Bytes({{0x4E04, 0xFF}}), 0x1A19, 60, 0},
      {0x18AB, "port 0", regs(0, 0, 0), 0x18C5, 78, 0},
      {0x18AB, "port 1", regs(0, 0, 0x80), 0x18C8, 103, 0},
      {0x18C5, "LD A,(5000h)", Bytes({}), 0x18C8, 13, 0},
      // 18 a bit.
      {0x18C8, "bit 1", regs(0xFD, 0, 0), 0x1AC9, 18, 0},
      {0x18C8, "bit 2", regs(0xFB, 0, 0), 0x1AD9, 36, 0},
      {0x18C8, "bit 0", regs(0xFE, 0, 0), 0x1AE8, 54, 0},
      {0x18C8, "bit 3", regs(0xF7, 0, 0), 0x1AF8, 72, 0},
      {0x18C8, "none", regs(0xFF, 0, 0), 0x18DC, 72, 0},
      // 16 + 16 + 7; 14 + 14 + 17.
      {0x18DC, "into 18E4h", Bytes({}), 0x18E4, 39, 0},
      {0x18E4, "CALL 200Fh", Bytes({}), 0x200F, 45, 0x18EF},
      // 7 + 7 + 10; + 4 + 10; + 13 + 4 + 10; + 13 + 7 + 7 + 11, or + 5 + 12.
      {0x18EF, "free", regs(0xBF, 1, 0), 0x1940, 24, 0},
      {0x18EF, "blocked, B = 0", regs(0xC0, 0, 0), 0x1916, 38, 0},
      {0x18EF, "blocked, axis set", [](ArcadeMachine& m) { m.cpu.a = 0xFF, m.cpu.b = 1, m.At(0x4D30) = 3; }, 0x190B, 65, 0},
      {0x18EF, "blocked, centred", [](ArcadeMachine& m) { m.cpu.a = 0xC0, m.cpu.b = 1, m.At(0x4D09) = 0x44; }, kRet, 103, 0},
      {0x18EF, "blocked, not centred", [](ArcadeMachine& m) { m.cpu.a = 0xC0, m.cpu.b = 1, m.At(0x4D09) = 0x45; }, 0x1940, 109, 0},
      // 13 + 7 + 7 + 11, or + 5 + 10.
      {0x190B, "centred", Bytes({{0x4D08, 0x0C}}), kRet, 38, 0},
      {0x190B, "not centred", Bytes({{0x4D08, 0x0B}}), 0x1940, 42, 0},
      {0x1916, "CALL 200Fh", Bytes({}), 0x200F, 31, 0x191D},
      // 24; + 13 + 4 + 10; + 13 + 7 + 7 + 11 or + 5 + 12.
      {0x191D, "free", regs(0x80, 0, 0), 0x1950, 24, 0},
      {0x191D, "blocked, axis set", [](ArcadeMachine& m) { m.cpu.a = 0xC1, m.At(0x4D30) = 1; }, 0x1935, 51, 0},
      {0x191D, "blocked, centred", [](ArcadeMachine& m) { m.cpu.a = 0xC1, m.At(0x4D09) = 0x04; }, kRet, 89, 0},
      {0x191D, "blocked, not centred", [](ArcadeMachine& m) { m.cpu.a = 0xC1, m.At(0x4D09) = 0x03; }, 0x1950, 95, 0},
      {0x1935, "centred", Bytes({{0x4D08, 0xF4}}), kRet, 38, 0},
      {0x1935, "not centred", Bytes({{0x4D08, 0xF3}}), 0x1950, 42, 0},
      // 16 + 16 + 4 + 10, + 13 + 13.
      {0x1940, "B = 1", regs(0, 1, 0), 0x1950, 46, 0},
      {0x1940, "B = FFh", regs(0, 0xFF, 0), 0x1950, 72, 0},
      {0x1950, "CALL 2000h", Bytes({}), 0x2000, 45, 0x195B},
      // 13 + 4 + 10; + 4 + 7 + 7 + 10; + 10; + 4 + 10.
      {0x195B, "axis set", Bytes({{0x4D30, 1}}), 0x1975, 27, 0},
      {0x195B, "centred", [](ArcadeMachine& m) { m.cpu.l = 0x14; }, 0x1985, 55, 0},
      {0x195B, "below", [](ArcadeMachine& m) { m.cpu.l = 0x13; }, 0x1971, 65, 0},
      {0x195B, "above", [](ArcadeMachine& m) { m.cpu.l = 0x15; }, 0x1985, 79, 0},
      {0x1971, "INC L", Bytes({}), 0x1985, 14, 0},
  };
  CheckMiddleExits(cases);
}

TEST_F(ArcadeMiddleTest, ThePacingRunsTheMoverOnThePatternsOneBits) {
  // One call: true when it went on to 0x1843.
  auto call = [this]() {
    // The run stops at 0x1843, so a call that is let through ends before the mover changes
    // anything. A call that is held back returns, and one of the two must happen.
    const RoutineRun run = RunArcadeRoutine(machine_, 0x1806, {}, 0x1843);
    EXPECT_TRUE(run.returned || run.pc == 0x1843);
    return run.pc == 0x1843;
  };
  auto pattern = [this](uint16_t high) {
    // The 32-bit pattern is two words with the high word at the lower address, and each word has
    // its low byte first. The top bit is thus in the second byte of the four.
    return uint32_t(game::ArcadeReadWord(machine_, high)) << 16 | game::ArcadeReadWord(machine_, uint16_t(high + 2));
  };
  auto setPattern = [this](uint16_t high, uint32_t v) {
    game::ArcadeWriteWord(machine_, high, uint16_t(v >> 16));
    game::ArcadeWriteWord(machine_, uint16_t(high + 2), uint16_t(v));
  };
  {
    SCOPED_TRACE("countdown FFh: no write; 00h: FFh written and this call returns");
    m().At(0x4D9D) = 0xFF, m().At(0x4DA6) = 1;
    setPattern(0x4D4A, 0xFFFFFFFF);
    EXPECT_TRUE(call());
    EXPECT_EQ(m().At(0x4D9D), 0xFF);
    // Zero is not the idle value. The countdown is decremented to FFh, which is idle, but the call
    // that does so still returns, so one more call is lost. A countdown of n therefore holds back
    // n + 1 calls.
    m().At(0x4D9D) = 0x00;
    EXPECT_FALSE(call());
    EXPECT_EQ(m().At(0x4D9D), 0xFF);
    EXPECT_TRUE(call());
    m().At(0x4D9D) = 2;
    for (int n = 0; n < 3; ++n) EXPECT_FALSE(call()) << n;
    EXPECT_TRUE(call()) << "n = 2: this call and the next two return";
  }
  // The mode byte chooses between two patterns. The other one is filled with 12345678h and checked
  // at the end, so a rotation of the wrong pattern, or of both, is seen.
  for (const auto& [mode, mine, other] : {std::tuple<uint8_t, uint16_t, uint16_t>{1, 0x4D4A, 0x4D46}, {0, 0x4D46, 0x4D4A}}) {
    for (const uint32_t start : {0x00000000u, 0xFFFFFFFFu, 0x80000000u, 0x00008000u, 0x9A5C0F31u}) {
      SCOPED_TRACE(fmt::format("mode {}, pattern {:08X}", mode, start));
      Fresh();
      m().At(0x4D9D) = 0xFF, m().At(0x4DA6) = mode;
      setPattern(mine, start);
      setPattern(other, 0x12345678);
      std::vector<int> ran;
      uint32_t expected = start;
      // A pattern has 32 bits and the loop makes 33 calls, so the bit that left first must come
      // round and act again. The mover is let through on each call whose outgoing bit is 1, which
      // makes the number of ones the pace.
      for (int n = 0; n < 33; ++n) {
        const bool out = expected >> 31;
        EXPECT_EQ(call(), out) << n;
        expected = expected << 1 | (expected >> 31);
        EXPECT_EQ(pattern(mine), expected) << n;
      }
      EXPECT_EQ(pattern(other), 0x12345678u) << "the other pattern neither read nor changed";
    }
  }
  {
    SCOPED_TRACE("bit 15 only: the carry crosses into the high word; a 0 left");
    Fresh();
    m().At(0x4D9D) = 0xFF, m().At(0x4DA6) = 1;
    // Bit 15 is the top of the low word. Rotating moves it into bit 0 of the high word, which
    // checks that the low word is rotated first and its carry passed on.
    setPattern(0x4D4A, 0x00008000);
    EXPECT_FALSE(call());
    EXPECT_EQ(game::ArcadeReadWord(machine_, 0x4D4C), 0x0000);
    EXPECT_EQ(game::ArcadeReadWord(machine_, 0x4D4A), 0x0001);
  }
}

// 0x1843 sorts on the coordinate at 0x4D3A. From 21h to 3Ah the pad makes a request that is
// checked against the walls later. Outside that band the step is taken at once, and only two of
// the four directions are looked at.
TEST_F(ArcadeMiddleTest, InputSelectionTakesAStepOutsideTheBandAndARequestInsideIt) {
  for (uint16_t c = 0; c < 4; ++c) ProgramWord(uint16_t(0x32FF + 2 * c), uint16_t(0x1100 * (c + 1)));
  struct Case {
    std::string name;
    // The ports are active low: a 0 bit is a held direction. The two state bytes can take the call
    // away to 0x1A19 in place of reading a port, and the band has been decided by then, so 0x4DBF
    // is already set.
    uint8_t coordinate, selector, port0, port1, state0, state4;
    uint16_t to;
    uint8_t flag, code;
    uint16_t step;
  };
  constexpr uint16_t kOld = 0xAAAA;
  // F9h has bits 1 and 2 low, and bit 2's row shows what comes last: outside the band both are
  // acted on, with bit 1 second in effect, so the code ends as 2. Inside the band the first held
  // bit wins in the order 1, 2, 0, 3.
  const std::vector<Case> cases = {
      {"20h, bits 1 and 2 of port 0: code 2", 0x20, 0, 0xF9, 0xFF, 0, 0, 0x1950, 1, 2, 0x3300},
      {"3Bh, port 1's bit 2: code 0", 0x3B, 1, 0xF9, 0xFB, 0, 0, 0x1950, 1, 0, 0x1100},
      {"20h, bit 0 alone: nothing but 4DBFh", 0x20, 0, 0xFE, 0xFF, 0, 0, 0x1950, 1, 3, kOld},
      {"FFh, bit 3 alone: nothing but 4DBFh", 0xFF, 0, 0xF7, 0xFF, 0, 0, 0x1950, 1, 3, kOld},
      {"20h, 4E00h = 1: 4DBFh first", 0x20, 0, 0xF9, 0xFF, 1, 0, 0x1A19, 1, 3, kOld},
      {"3Bh, 4E04h = 10h", 0x3B, 0, 0xF9, 0xFF, 0, 0x10, 0x1A19, 1, 3, kOld},
      {"3Bh, 4E04h = 0Fh goes on", 0x3B, 0, 0xFF, 0xFF, 0, 0x0F, 0x1950, 1, 3, kOld},
      {"21h, 4E04h = 10h", 0x21, 0, 0xF0, 0xFF, 0, 0x10, 0x1A19, 0, 3, kOld},
      {"21h, every bit: bit 1 wins", 0x21, 0, 0xF0, 0xFF, 0, 0, 0x1AC9, 0, 3, kOld},
      {"3Ah, bit 3 alone", 0x3A, 0, 0xF7, 0xFF, 0, 0, 0x1AF8, 0, 3, kOld},
      {"30h, bit 2", 0x30, 0, 0xFB, 0xFF, 0, 0, 0x1AD9, 0, 3, kOld},
      {"30h, bit 0", 0x30, 0, 0xFE, 0xFF, 0, 0, 0x1AE8, 0, 3, kOld},
      {"30h, none", 0x30, 0, 0xFF, 0xF0, 0, 0, 0x18DC, 0, 3, kOld},
      {"30h, port 1's bit 3", 0x30, 1, 0xF0, 0xF7, 0, 0, 0x1AF8, 0, 3, kOld},
  };
  // A wrong branch into one of these routines returns at once and does not run on through real
  // code. The expected target of the case is where the run stops in any event.
  for (const uint16_t other : {0x1A19, 0x1AC9, 0x1AD9, 0x1AE8, 0x1AF8}) Ret(other);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    m().ports[0] = c.port0, m().ports[1] = c.port1;
    // The selector is the AND of two bytes again. 03h with 01h leaves 1 and 02h with 01h leaves 0,
    // so a nonzero byte at 0x4E72 alone must not choose port 1.
    m().At(0x4D3A) = c.coordinate, m().At(0x4E72) = c.selector ? 0x03 : 0x02, m().At(0x4E09) = 0x01;
    m().At(0x4E00) = c.state0, m().At(0x4E04) = c.state4, m().At(0x4E0E) = 0x5A, m().At(0x4D30) = 3;
    game::ArcadeWriteWord(machine_, 0x4D1C, kOld);
    const RoutineRun run = RunArcadeRoutine(machine_, 0x1843, {}, c.to);
    EXPECT_EQ(run.pc, c.to);
    EXPECT_EQ(m().At(0x4D9E), 0x5A) << "copied on every pass";
    EXPECT_EQ(m().At(0x4DBF), c.flag);
    EXPECT_EQ(m().At(0x4D30), c.code);
    EXPECT_EQ(game::ArcadeReadWord(machine_, 0x4D1C), c.step);
    EXPECT_EQ(m().cpu.c, c.selector) << "the selector in C";
  }
}

// A request is probed first, and if its place is blocked the current step is probed. A step that
// is blocked still moves the object until the coordinate it moves along is centred, that is until
// its low three bits are 4, and then it stops. A free request replaces the current step.
TEST_F(ArcadeMiddleTest, TheProbeKeepsOrReplacesTheStepAndMovesThePosition) {
  // Steps: codes 0 and 2 move the second coordinate, 1 and 3 the first.
  const uint16_t steps[4] = {0x0100, 0x0001, 0xFF00, 0x00FF};
  for (uint16_t c = 0; c < 4; ++c) ProgramWord(uint16_t(0x32FF + 2 * c), steps[c]);
  // The two stages after the step are replaced by a RET, so a run ends with the moved pair in HL
  // and nothing stored. Which of the two was entered also shows the axis.
  Ret(0x1975), Ret(0x1985);
  // The place byte of the cell pair (30h, 30h) plus a step.
  auto place = [](uint16_t step) {
    // The ahead place is the fixed cell pair plus the step, bytewise, so a step of FF00h leads
    // from row 30h to row 2Fh. The formula is written out here and not taken from the routine
    // under test.
    const uint8_t x = uint8_t(0x30 + (step & 0xFF)), y = uint8_t(0x30 + (step >> 8));
    return uint16_t(0x4040 + (x - 0x20) + 32 * (y - 0x20));
  };
  struct Case {
    std::string name;
    bool request;  // a new request (0x18E4 with B = 0) or none (0x18DC)
    uint8_t current, requested;
    uint8_t x, y;
    // The names tell what is looked at: the first byte lies in the requested direction, the second
    // in the current one. Without a request the current direction is probed through the first
    // field, and the second is not used.
    uint8_t aheadRequested, aheadCurrent;  // place bytes
    bool moves;
    uint8_t code;  // 0x4D30 after
    uint16_t step;  // 0x4D1C after
    uint16_t hl;    // the moved pair, when it moves
  };
  // In the row for a blocked step that is not centred and has no input, the code ends as the
  // requested 3 while the step word stays 0001h. The two are written by different blocks and need
  // not agree on this path.
  const std::vector<Case> cases = {
      {"no input, free", false, 1, 3, 0x33, 0x44, 0x00, 0x00, true, 1, 0x0001, 0x4434},
      {"no input, blocked, centred", false, 1, 3, 0x34, 0x44, 0xC0, 0xC0, false, 1, 0x0001, 0},
      {"no input, blocked, not centred", false, 1, 3, 0x33, 0x44, 0xFF, 0xFF, true, 3, 0x0001, 0x4434},
      {"no input, code 0 blocked, second centred", false, 0, 1, 0x33, 0x54, 0xC0, 0xC0, false, 0, 0x0100, 0},
      {"new request free", true, 1, 0, 0x34, 0x44, 0x80, 0xC0, true, 0, 0x0100, 0x4534},
      {"new request blocked, current free", true, 1, 0, 0x34, 0x44, 0xC0, 0x40, true, 1, 0x0001, 0x4435},
      {"both blocked, centred", true, 1, 0, 0x34, 0x44, 0xC0, 0xC0, false, 1, 0x0001, 0},
      {"both blocked, not centred", true, 1, 0, 0x35, 0x44, 0xC0, 0xC0, true, 1, 0x0001, 0x4436},
      {"both blocked, code 2, second not centred", true, 2, 1, 0x34, 0x43, 0xC0, 0xC0, true, 2, 0xFF00, 0x4234},
      // The pull across a step of code 0: L's low bits toward 4.
      {"across 13h", true, 1, 0, 0x13, 0x44, 0x00, 0x00, true, 0, 0x0100, 0x4514},
      {"across 15h", true, 1, 0, 0x15, 0x44, 0x00, 0x00, true, 0, 0x0100, 0x4514},
      {"across 14h", true, 1, 0, 0x14, 0x44, 0x00, 0x00, true, 0, 0x0100, 0x4514},
      {"across 10h", true, 1, 0, 0x10, 0x44, 0x00, 0x00, true, 0, 0x0100, 0x4511},
      {"across 17h", true, 1, 0, 0x17, 0x44, 0x00, 0x00, true, 0, 0x0100, 0x4516},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    m().At(0x4D08) = c.x, m().At(0x4D09) = c.y, m().At(0x4D39) = 0x30, m().At(0x4D3A) = 0x30;
    m().At(0x4D30) = c.current, m().At(0x4D3C) = c.requested;
    game::ArcadeWriteWord(machine_, 0x4D1C, steps[c.current]);
    // Without a request the requested pair is set to 7777h. It would appear as the current step if
    // the entry at 0x18DC let it through, so the expected 0x4D1C shows that the entry puts the
    // current step there first.
    game::ArcadeWriteWord(machine_, 0x4D26, c.request ? steps[c.requested] : 0x7777);
    const uint16_t ahead = c.request ? steps[c.requested] : steps[c.current];
    m().At(place(ahead)) = c.aheadRequested;
    if (c.request) m().At(place(steps[c.current])) = c.aheadCurrent;
    m().cpu.b = 0;
    const RoutineRun run = RunArcadeRoutine(machine_, c.request ? 0x18E4 : 0x18DC);
    ASSERT_TRUE(run.returned);
    // Exactly one of the two ending blocks has to be reached for a move. Their counts are added,
    // so reaching both, or one of them twice, does not pass as a move either.
    const bool moved = std::count(run.pcs.begin(), run.pcs.end(), 0x1975) + std::count(run.pcs.begin(), run.pcs.end(), 0x1985) == 1;
    EXPECT_EQ(moved, c.moves);
    EXPECT_EQ(m().At(0x4D30), c.code);
    EXPECT_EQ(game::ArcadeReadWord(machine_, 0x4D1C), c.step);
    if (c.moves) {
      EXPECT_EQ(m().cpu.HL(), c.hl);
      // Odd codes move the first coordinate and go to 0x1975, which pulls the second toward the
      // centre. Even codes move the second, and the first has been pulled by the time 0x1985 is
      // reached.
      EXPECT_EQ(run.pcs.back(), (c.code & 1) ? 0x1975 : 0x1985);
    }
    EXPECT_EQ(m().At(0x4D08), c.x) << "the position is stored by the next stage";
  }
  // A place is blocked only when both top bits are set. 80h and 40h have one each and are free,
  // and BFh is the largest byte that is free. The object stands centred in these cases, so a
  // blocked place shows as a missing move.
  for (const auto& [byte, blocked] : {std::pair<uint8_t, bool>{0xC0, true}, {0xFF, true}, {0xBF, false}, {0x80, false},
                                      {0x40, false}, {0x00, false}}) {
    SCOPED_TRACE(fmt::format("place byte {:02X}", byte));
    Fresh();
    m().At(0x4D08) = 0x34, m().At(0x4D09) = 0x44, m().At(0x4D39) = 0x30, m().At(0x4D3A) = 0x30, m().At(0x4D30) = 1;
    game::ArcadeWriteWord(machine_, 0x4D1C, 0x0001);
    m().At(place(0x0001)) = byte;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x18DC);
    EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x1975), blocked ? 0 : 1) << "centred: a blocked step stops";
  }
}

// The rows take the end of a move: centring, storing, the two checks of the place, and the
// initialiser. They also cover the cell-centre entry at 0x1A19 and the four request blocks, which
// all join the probe at 0x18E4.
TEST_F(ArcadeMiddleTest, EveryBlockExitAndItsTStatesFrom1975) {
  auto regs = [](uint8_t a, uint8_t h) { return Prep([a, h](ArcadeMachine& m) { m.cpu.a = a, m.cpu.h = h; }); };
  // The block at 0x1A3D branches on the carry that 0x1ED0 returned, so the carry is the whole of
  // its input.
  auto carry = [](bool set) { return Prep([set](ArcadeMachine& m) { m.cpu.f = set ? C : 0; }); };
  auto at = [](uint8_t byte) { return Prep([byte](ArcadeMachine& m) { m.cpu.SetHL(0x4300), m.At(0x4300) = byte; }); };
  auto position = [](uint16_t word) {
    // The position is stored low byte first, so 8094h puts 94h at 0x4D08 and 80h at 0x4D09. The
    // two bytes at 0x4DD2 and 0x4DD4 must be nonzero as well before the position is compared.
    return Prep([word](ArcadeMachine& m) {
      m.At(0x4DD2) = 1, m.At(0x4DD4) = 1, m.At(0x4D08) = uint8_t(word), m.At(0x4D09) = uint8_t(word >> 8);
    });
  };
  const std::vector<Exit> cases = {
      // 4 + 7 + 7 + 10; + 10; + 4 + 10.
      {0x1975, "centred", regs(0, 0x44), 0x1985, 28, 0},
      {0x1975, "below", regs(0, 0x43), 0x1984, 38, 0},
      {0x1975, "above", regs(0, 0x47), 0x1985, 52, 0},
      {0x1984, "INC H", Bytes({}), 0x1985, 4, 0},
      {0x1985, "CALL 2018h", Bytes({}), 0x2018, 33, 0x198B},
      // 16 + 14 + 19 + 19 + 4 + 11; + 5 + 13 + 4 + 10; + 13 + 4 + 10; + 16 + 10 + 4 + 15 + 10; + 7 + 4 + 17.
      {0x198B, "4DBFh set", Bytes({{0x4DBF, 1}}), kRet, 83, 0},
      {0x198B, "4DD2h zero", Bytes({}), 0x19CD, 104, 0},
      {0x198B, "4DD4h zero", Bytes({{0x4DD2, 1}}), 0x19CD, 131, 0},
      {0x198B, "another position", position(0x8095), 0x19CD, 186, 0},
      {0x198B, "at 8094h", position(0x8094), 0x0042, 214, 0x19B8},
      {0x19B8, "CALL 0042h", Bytes({}), 0x0042, 39, 0x19C1},
      {0x19C1, "CALL 1004h", Bytes({}), 0x1004, 17, 0x19C4},
      {0x19C4, "RST 30h", Bytes({}), 0x0030, 11, 0x19C5},
      {0x19C8, "SET 2", Bytes({}), 0x19CD, 25, 0},
      {0x19CD, "CALL 0065h", Bytes({}), 0x0065, 53, 0x19D8},
      // 7 + 7 + 12; 7 + 7 + 7 + 7 + 5 or 11.
      {0x19D8, "10h", at(0x10), 0x19E0, 26, 0},
      {0x19D8, "14h", at(0x14), 0x19E0, 33, 0},
      {0x19D8, "40h", at(0x40), kRet, 39, 0},
      // 14 + 23 + 8 + 7 + 7 + 7 + 4 + 8 + 7 + 17.
      {0x19E0, "CALL 0042h", at(0x14), 0x0042, 102, 0x19F6},
      {0x19F6, "0", regs(0, 0), 0x19FD, 21, 0},
      {0x19F6, "2", regs(2, 0), 0x19FD, 25, 0},
      {0x19FD, "CALL 1B08h", Bytes({}), 0x1B08, 30, 0x1A03},
      {0x1A03, "CALL 1A6Ah", Bytes({}), 0x1A6A, 17, 0x1A06},
      // 10 + 13 + 4 + 12; 10 + 13 + 4 + 7 + 15 + 15 + 10.
      {0x1A06, "odd", Bytes({{0x4E0E, 1}}), 0x1A14, 39, 0},
      {0x1A06, "even", Bytes({{0x4E0E, 2}}), kRet, 74, 0},
      {0x1A14, "RET", Bytes({}), kRet, 40, 0},
      // 10 + 7 + 4 + 10; + 13 + 7 + 7 + 10, + 10.
      {0x1A19, "first step byte zero", Bytes({}), 0x1A2E, 31, 0},
      {0x1A19, "first byte centred", Bytes({{0x4D1C, 1}, {0x4D08, 0x44}}), 0x1A38, 68, 0},
      {0x1A19, "first byte not centred", Bytes({{0x4D1C, 1}, {0x4D08, 0x45}}), 0x1A5C, 78, 0},
      {0x1A2E, "not centred", Bytes({{0x4D09, 0x45}}), 0x1A5C, 37, 0},
      {0x1A2E, "centred", Bytes({{0x4D09, 0x3C}}), 0x1A38, 37, 0},
      {0x1A38, "CALL 1ED0h", Bytes({}), 0x1ED0, 24, 0x1A3D},
      {0x1A3D, "carry", carry(true), 0x1A42, 12, 0},
      {0x1A3D, "RST 28h", carry(false), 0x0028, 18, 0x1A40},
      {0x1A42, "CALL 2000h", Bytes({}), 0x2000, 45, 0x1A4D},
      {0x1A4D, "into 1A5Ch", Bytes({}), 0x1A5C, 74, 0},
      {0x1A5C, "CALL 2000h", Bytes({}), 0x2000, 45, 0x1A67},
      {0x1A67, "JP 1985h", Bytes({}), 0x1985, 10, 0},
      {0x1A6A, "not 6", Bytes({{0x4D9D, 5}}), kRet, 31, 0},
      {0x1A6A, "6", Bytes({{0x4D9D, 6}}), 0x1A70, 25, 0},
      // 16 + 16 + 7 + 10 x 13 + 4 + 13 + 13 + 14 + 8 x 19 + 10 + 15 + 15 + 10.
      {0x1A70, "RET", Bytes({}), kRet, 415, 0},
      {0x1AC9, "into 1AD1h", Bytes({}), 0x1AD1, 36, 0},
      {0x1AD1, "JP 18E4h", Bytes({}), 0x18E4, 33, 0},
      {0x1AD9, "JP 18E4h", Bytes({}), 0x18E4, 66, 0},
      {0x1AE8, "JP 18E4h", Bytes({}), 0x18E4, 69, 0},
      {0x1AF8, "JP 18E4h", Bytes({}), 0x18E4, 69, 0},
  };
  CheckMiddleExits(cases);
}

// Three things follow once the moved pair is stored: a set 0x4DBF ends the stage, a special
// position gives a queued pair and a timer request, and the byte at the object's place decides
// about the countdown. The cases set up one of these at a time.
TEST_F(ArcadeMiddleTest, TheMoveEndStoresThePositionAndChecksItsPlace) {
  // The count at 0x1B08 has its own test, so here it is only a RET, and its entry in the list of
  // blocks shows that it was called.
  Ret(0x1B08);
  game::ArcadeWriteWord(machine_, 0x4C80, 0x4CC0);
  Program(0x19C5, {0x0A, 0x01, 0x07});
  // The byte is moved one unit toward the centre of its cell: low bits above 4 go down, below 4
  // up, and 4 stays. 47h becomes 46h and not 44h, so an object is brought into line over several
  // moves.
  for (const auto& [h, after] : {std::pair<uint8_t, uint8_t>{0x47, 0x46}, {0x43, 0x44}, {0x44, 0x44}, {0x40, 0x41}}) {
    SCOPED_TRACE(fmt::format("H = {:02X}", h));
    m().cpu.h = h, m().cpu.l = 0x17;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x1975, {}, 0x1985);
    EXPECT_EQ(run.pc, 0x1985);
    EXPECT_EQ(m().cpu.h, after);
    EXPECT_EQ(m().cpu.l, 0x17);
  }
  // The place byte of the position (34h, 44h): its cell pair
  // ((34h >> 3) | 20h, (44h >> 3) + 1Eh) = (26h, 26h) names
  // 0x4040 + 06h + 32 x 06h.
  constexpr uint16_t kPlace = 0x4106;
  auto fromStore = [this](uint8_t placeByte) {
    game::ArcadeWriteWord(machine_, 0x4C80, 0x4CC0);
    // The byte at 0x4EBC starts with all bits set, because the stage has to clear two of them as
    // well as set one. The countdown of 22h shows whether the place check was reached.
    m().At(kPlace) = placeByte, m().At(0x4D9D) = 0x22, m().At(0x4EBC) = 0xFF;
    m().cpu.SetHL(0x4434);
    return RunArcadeRoutine(machine_, 0x1985);
  };
  {
    SCOPED_TRACE("4DBFh set: the pairs stored, 4DBFh cleared, nothing else");
    Fresh();
    // With 0x4DBF set, the position and cell pair are stored but the place is not looked at, even
    // though it holds 14h. The byte is read into A and then cleared, which is why A still has the
    // 3.
    m().At(0x4DBF) = 3;
    ASSERT_TRUE(fromStore(0x14).returned);
    EXPECT_EQ(game::ArcadeReadWord(machine_, 0x4D08), 0x4434);
    EXPECT_EQ(game::ArcadeReadWord(machine_, 0x4D39), 0x2626);
    EXPECT_EQ(m().At(0x4DBF), 0);
    EXPECT_EQ(m().cpu.a, 3);
    EXPECT_EQ(m().cpu.ix, 0x4DBF);
    EXPECT_EQ(m().At(0x4D9D), 0x22);
    EXPECT_EQ(m().At(kPlace), 0x14);
  }
  // 10h sets the countdown to 1 and queues 0, 14h sets it to 6 and queues 1. Any other byte leaves
  // FFh, the idle value, and keeps the byte, marked by -1 in the table. 11h stands close to 10h
  // and shows that the compare is exact.
  for (const auto& [byte, countdown, queued, initialised] :
       {std::tuple<uint8_t, uint8_t, int, bool>{0x14, 6, 1, true}, {0x10, 1, 0, false}, {0x40, 0xFF, -1, false},
        {0x11, 0xFF, -1, false}}) {
    SCOPED_TRACE(fmt::format("place byte {:02X}", byte));
    Fresh();
    m().At(0x4E0E) = 0x20;
    const RoutineRun run = fromStore(byte);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(m().At(0x4D9D), countdown);
    EXPECT_EQ(m().At(kPlace), queued < 0 ? byte : 0x40);
    EXPECT_EQ(m().At(0x4E0E), queued < 0 ? 0x20 : 0x21);
    if (queued >= 0) {
      EXPECT_EQ(m().At(0x4CC0), 0x19);
      EXPECT_EQ(m().At(0x4CC1), queued);
      // 0x4E0E goes from 20h to 21h. Odd counts set bit 1 and clear bit 0, so FFh becomes FEh. The
      // even case below clears both and gives FCh.
      EXPECT_EQ(m().At(0x4EBC), 0xFE) << "0x4E0E odd: bit 1 set, bit 0 clear";
      EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x1B08), 1);
    }
    EXPECT_EQ(m().At(0x4DA6), initialised ? 1 : 0) << "the initialisation runs for 14h only";
  }
  {
    SCOPED_TRACE("an even count clears both bits");
    Fresh();
    m().At(0x4E0E) = 0x21;
    ASSERT_TRUE(fromStore(0x10).returned);
    EXPECT_EQ(m().At(0x4EBC), 0xFC);
  }
  for (const uint8_t v : {0x01, 0xF0}) {
    SCOPED_TRACE(fmt::format("at (94h, 80h) with 4DD4h = {:02X}", v));
    Fresh();
    // The byte at 0x4DD4 is used twice: it is queued as it is with 19h, and with 15h added and 1Ch
    // as the first byte. For F0h the sum wraps to 05h. 0x4DD3 is set to 9 so that the word cleared
    // by 0x1004 is seen to be a whole word.
    m().At(0x4DD2) = 1, m().At(0x4DD3) = 9, m().At(0x4DD4) = v, m().At(0x4EBC) = 0;
    game::ArcadeWriteWord(machine_, 0x4C80, 0x4CC0);
    m().cpu.SetHL(0x8094);
    const RoutineRun run = RunArcadeRoutine(machine_, 0x1985);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(m().At(0x4CC0), 0x19);
    EXPECT_EQ(m().At(0x4CC1), v);
    EXPECT_EQ(m().At(0x4CC2), 0x1C);
    EXPECT_EQ(m().At(0x4CC3), uint8_t(v + 0x15));
    EXPECT_EQ(game::ArcadeReadWord(machine_, 0x4DD2), 0) << "0x1004 ran";
    EXPECT_EQ(m().At(0x4C90), 0x0A) << "the request after the RST 30h";
    EXPECT_EQ(m().At(0x4C92), 0x07);
    EXPECT_EQ(m().At(0x4EBC), 0x04);
    EXPECT_EQ(m().At(0x4D9D), 0xFF) << "the place check followed";
  }
  {
    SCOPED_TRACE("another position: no request");
    Fresh();
    m().At(0x4DD2) = 1, m().At(0x4DD4) = 1;
    game::ArcadeWriteWord(machine_, 0x4C80, 0x4CC0);
    // The position differs by one from the one that matters, and both conditions are set, so only
    // the exact compare can keep the request from being made.
    m().cpu.SetHL(0x8095);
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x1985).returned);
    EXPECT_EQ(game::ArcadeReadWord(machine_, 0x4C80), 0x4CC0);
    EXPECT_EQ(m().At(0x4DD2), 1);
  }
}

// 0x1A19 tests the coordinate that the current step moves along. Centred, the object runs the
// cell-centre code, which takes the requested step and moves the look-ahead pair by it. Not
// centred, it only moves. RST 28h is issued in the first case unless the look-ahead check reported
// a byte outside the range.
TEST_F(ArcadeMiddleTest, TheCellCentreEntryTakesTheRequestAndMoves) {
  Program(0x1A40, {0x01, 0x05});
  struct Case {
    std::string name;
    uint16_t step;         // current step pair
    uint8_t x, y;          // position
    // 10h is below 21h, so 0x1ED0 returns with the carry set. That suppresses only the two queued
    // bytes: the request is still taken.
    uint8_t lookAhead;     // 0x4D13: outside 21h-3Ah sets the carry of 0x1ED0
    bool takes;            // the cell-centre code runs
    bool restart;          // RST 28h issued
  };
  const std::vector<Case> cases = {
      {"step (00h, FFh): the second byte centred", 0xFF00, 0x33, 0x44, 0x30, true, true},
      {"step (00h, FFh): the second byte not centred", 0xFF00, 0x34, 0x45, 0x30, false, false},
      {"step (01h, 00h): the first byte centred", 0x0001, 0xFC, 0x45, 0x30, true, true},
      {"step (01h, 00h): the first byte not centred", 0x0001, 0xFF, 0x44, 0x30, false, false},
      {"centred, carry from 0x1ED0: no restart, the request still taken", 0x0001, 0x34, 0x40, 0x10, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    game::ArcadeWriteWord(machine_, 0x4C80, 0x4CC0);
    game::ArcadeWriteWord(machine_, 0x4D1C, c.step);
    game::ArcadeWriteWord(machine_, 0x4D26, 0x0100);
    m().At(0x4D08) = c.x, m().At(0x4D09) = c.y, m().At(0x4D12) = 0x50, m().At(0x4D13) = c.lookAhead;
    m().At(0x4D30) = 1, m().At(0x4D3C) = 0;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x1A19, {}, 0x1985);
    EXPECT_EQ(run.pc, 0x1985);
    EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x0028), c.restart ? 1 : 0);
    EXPECT_EQ(game::ArcadeReadWord(machine_, 0x4C80), c.restart ? 0x4CC2 : 0x4CC0);
    // The step that is added to the position is the one that is current after the cell-centre
    // code, so a request taken at the centre acts in the same call.
    const uint16_t step = c.takes ? 0x0100 : c.step;
    EXPECT_EQ(game::ArcadeReadWord(machine_, 0x4D1C), step);
    EXPECT_EQ(m().At(0x4D30), c.takes ? 0 : 1);
    if (c.takes) {
      EXPECT_EQ(m().At(0x4D12), 0x50);
      EXPECT_EQ(m().At(0x4D13), uint8_t(c.lookAhead + 1)) << "the look-ahead pair plus the requested step";
    }
    // HL: the position plus the step, bytewise.
    EXPECT_EQ(m().cpu.l, uint8_t(c.x + (step & 0xFF)));
    EXPECT_EQ(m().cpu.h, uint8_t(c.y + (step >> 8)));
  }
}

// The initialiser is guarded by 0x1A6A, which runs it for a countdown of exactly 6. Its neighbour
// 5 and the idle FFh must leave all bytes alone. The four request blocks are tested after it,
// since they write only a code, its step word and B.
TEST_F(ArcadeMiddleTest, TheInitialiserAndTheStepRequests) {
  for (const uint8_t countdown : {6, 5, 0xFF}) {
    SCOPED_TRACE(fmt::format("0x1A6A with 4D9Dh = {:02X}", countdown));
    Fresh();
    m().At(0x4D9D) = countdown, m().At(0x4EAC) = 0x80, m().At(0x4DC8) = 9, m().At(0x4DD0) = 9;
    // These three bytes lie just outside the four pairs that are written from 0x4C02, so a loop
    // that starts too early or runs too long is seen.
    m().At(0x4C00) = 0x77, m().At(0x4C01) = 0x77, m().At(0x4C0A) = 0x77;
    game::ArcadeWriteWord(machine_, 0x4DBD, 0x1234);
    m().cpu.f = 0x28 | S | C;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x1A6A).returned);
    const bool runs = countdown == 6;
    EXPECT_EQ(m().At(0x4DCB), runs ? 0x34 : 0);
    EXPECT_EQ(m().At(0x4DCC), runs ? 0x12 : 0);
    for (const uint16_t at : {0x4DA6, 0x4DA7, 0x4DA8, 0x4DA9, 0x4DAA, 0x4DB1, 0x4DB2, 0x4DB3, 0x4DB4, 0x4DB5}) {
      EXPECT_EQ(m().At(at), runs ? 1 : 0) << std::hex << at;
    }
    EXPECT_EQ(m().At(0x4DC8), runs ? 0 : 9);
    EXPECT_EQ(m().At(0x4DD0), runs ? 0 : 9);
    for (uint16_t k = 0; k < 4; ++k) {
      EXPECT_EQ(m().At(0x4C02 + 2 * k), runs ? 0x1C : 0);
      EXPECT_EQ(m().At(0x4C03 + 2 * k), runs ? 0x11 : 0);
    }
    EXPECT_EQ(m().At(0x4C00), 0x77);
    EXPECT_EQ(m().At(0x4C01), 0x77);
    EXPECT_EQ(m().At(0x4C0A), 0x77);
    // 80h becomes 20h: bit 7 is cleared and bit 5 set. The case with 5Fh below gives 7Fh, where
    // only bit 5 changes, so neither operation disturbs the others.
    EXPECT_EQ(m().At(0x4EAC), runs ? 0x20 : 0x80);
    if (runs) {
      EXPECT_EQ(m().cpu.a, 0);
      EXPECT_EQ(m().cpu.f, 0x28 | Zf | PV);
      EXPECT_EQ(m().cpu.HL(), 0x4EAC);
      EXPECT_EQ(m().cpu.ix, 0x4C00);
    }
  }
  {
    SCOPED_TRACE("4EACh = 5Fh gives 7Fh");
    Fresh();
    m().At(0x4EAC) = 0x5F;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x1A70).returned);
    EXPECT_EQ(m().At(0x4EAC), 0x7F);
  }
  for (uint16_t c = 0; c < 4; ++c) ProgramWord(uint16_t(0x32FF + 2 * c), uint16_t(0x1100 * (c + 1)));
  for (const auto& [entry, code] : {std::pair<uint16_t, uint8_t>{0x1AC9, 2}, {0x1AD9, 0}, {0x1AE8, 3}, {0x1AF8, 1}}) {
    SCOPED_TRACE(fmt::format("the request at {:04X}", entry));
    Fresh();
    m().cpu.b = 7, m().cpu.c = 0x11, m().cpu.d = 0x22, m().cpu.e = 0x33, m().cpu.ix = 0x4444, m().cpu.iy = 0x5555;
    m().cpu.f = S | C;
    const RoutineRun run = RunArcadeRoutine(machine_, entry, {}, 0x18E4);
    EXPECT_EQ(run.pc, 0x18E4);
    EXPECT_EQ(m().At(0x4D3C), code);
    EXPECT_EQ(game::ArcadeReadWord(machine_, 0x4D26), 0x1100 * (code + 1));
    EXPECT_EQ(m().cpu.a, code);
    EXPECT_EQ(m().cpu.HL(), 0x1100 * (code + 1));
    // B = 0 is the sign for the probe at 0x18E4 that a new request was made. DE, IX and IY are
    // kept, and F too, except for code 0, which is loaded by XOR A and so sets Z and P/V.
    EXPECT_EQ(m().cpu.b, 0);
    EXPECT_EQ(m().cpu.c, 0x11);
    EXPECT_EQ(m().cpu.DE(), 0x2233);
    EXPECT_EQ(m().cpu.ix, 0x4444);
    EXPECT_EQ(m().cpu.iy, 0x5555);
    EXPECT_EQ(m().cpu.f, code == 0 ? (Zf | PV) : (S | C)) << "only XOR A changes F";
  }
}

// The count selection is a chain of tests in which each set byte ends the search with its own
// counter. The rows from the third test on enter at the block concerned, so the earlier bytes need
// not be set.
TEST_F(ArcadeMiddleTest, EveryBlockExitAndItsTStatesFrom1B08) {
  std::vector<Exit> cases = {
      // 13 + 4 + 10, + 10 + 11 + 10.
      {0x1B08, "4E12h zero", Bytes({}), 0x1B14, 27, 0},
      {0x1B08, "4E12h set", Bytes({{0x4E12, 1}}), kRet, 58, 0},
      // 13 + 4 + 11; 13 + 4 + 5 + 13 + 4 + 10, + 10 + 11 + 10.
      {0x1B14, "4DA3h set", Bytes({{0x4DA3, 1}}), kRet, 28, 0},
      {0x1B14, "4DA2h zero", Bytes({}), 0x1B25, 49, 0},
      {0x1B14, "4DA2h set", Bytes({{0x4DA2, 1}}), kRet, 80, 0},
      {0x1B25, "4DA1h zero", Bytes({}), 0x1B31, 27, 0},
      {0x1B25, "4DA1h set", Bytes({{0x4DA1, 1}}), kRet, 58, 0},
      {0x1B31, "RET", Bytes({}), kRet, 31, 0},
      // 13 + 4 + 11; 13 + 4 + 5 + 13 + 4 + 11; + 5 + 17.
      {0x1B36, "status zero", Bytes({}), kRet, 28, 0},
      {0x1B36, "held", Bytes({{0x4DA0, 1}, {0x4DAC, 1}}), kRet, 50, 0},
      {0x1B36, "CALL 20D7h", Bytes({{0x4DA0, 2}}), 0x20D7, 61, 0x1B43},
      {0x1B43, "CALL 205Ah", Bytes({}), 0x205A, 43, 0x1B4C},
  };
  // 13 + 4 + 10; + 16 + 11 + 16 + 16 + 15 + 16 + 11, or + 5 + 10 + 11 + 10.
  for (const auto& [entry, flag, pattern, next] : {std::tuple<uint16_t, uint16_t, uint16_t, uint16_t>{0x1B4C, 0x4D99, 0x4D5E, 0x1B6A},
                                                   {0x1B6A, 0x4DA7, 0x4D5A, 0x1B88}, {0x1B88, 0x4DB7, 0x4D4E, 0x1BA6}}) {
    cases.push_back({entry, "flag clear", Bytes({}), next, 27, 0});
    cases.push_back({entry, "a 0 out", Bytes({{flag, 1}}), kRet, 128, 0});
    // The pattern's top byte is the second of its four bytes, because the high word comes first
    // with its low byte in front. 80h there is bit 31, the one that is rotated out.
    cases.push_back({entry, "a 1 out", Bytes({{flag, 1}, {uint16_t(pattern + 1), 0x80}}), 0x1BD8, 153, 0});
  }
  CheckMiddleExits(cases);
}

TEST_F(ArcadeMiddleTest, TheCountSelectionAndObject0sRateTests) {
  // The five rows are in the order of precedence. 0x4E12 comes before everything and counts at
  // 0x4D9F. 0x4DA3 counts nothing. Then 0x4DA2 and 0x4DA1 each name a counter, and with none set
  // it is 0x4E0F.
  struct Count {
    uint8_t e12, a3, a2, a1;
    uint16_t counted;  // 0 for none
  };
  for (const Count& c : {Count{1, 1, 1, 1, 0x4D9F}, Count{0, 1, 1, 1, 0}, Count{0, 0, 1, 1, 0x4E11}, Count{0, 0, 0, 1, 0x4E10},
                         Count{0, 0, 0, 0, 0x4E0F}}) {
    SCOPED_TRACE(fmt::format("4E12h {} 4DA3h {} 4DA2h {} 4DA1h {}", c.e12, c.a3, c.a2, c.a1));
    Fresh();
    m().At(0x4E12) = c.e12, m().At(0x4DA3) = c.a3, m().At(0x4DA2) = c.a2, m().At(0x4DA1) = c.a1;
    for (const uint16_t at : {0x4D9F, 0x4E11, 0x4E10, 0x4E0F}) m().At(at) = 0x30;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x1B08).returned);
    for (const uint16_t at : {0x4D9F, 0x4E11, 0x4E10, 0x4E0F}) {
      EXPECT_EQ(m().At(at), at == c.counted ? 0x31 : 0x30) << std::hex << at;
    }
    if (c.counted != 0) {
      EXPECT_EQ(m().cpu.HL(), c.counted);
    }
  }
  {
    SCOPED_TRACE("0x4E0F at FFh wraps with Z set and the carry kept");
    Fresh();
    m().At(0x4E0F) = 0xFF;
    // The increment wraps without a limit, and the carry is set beforehand because INC must leave
    // it alone while it sets Z and H.
    m().cpu.f = C;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x1B31).returned);
    EXPECT_EQ(m().At(0x4E0F), 0x00);
    EXPECT_EQ(m().cpu.f & (Zf | H | C), Zf | H | C);
  }
  for (const auto& [status, hold, passes] : {std::tuple<uint8_t, uint8_t, bool>{2, 0, true}, {1, 1, false}, {0, 0, false}}) {
    SCOPED_TRACE(fmt::format("the head with 4DA0h = {}, 4DACh = {}", status, hold));
    Fresh();
    m().At(0x4DA0) = status, m().At(0x4DAC) = hold, m().At(0x4D99) = 7;
    // The cell pair (21h, 21h) has its second place at 0x4461, which is zero in fresh RAM and not
    // the 1Bh the probe looks for. Flag A is therefore rewritten from 7 to 0 whenever the head
    // gets as far as the probe.
    m().At(0x4D31) = 0x21, m().At(0x4D32) = 0x21;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x1B36, {}, 0x1BA6);
    EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x20D7), passes ? 1 : 0);
    EXPECT_EQ(m().At(0x4D99), passes ? 0 : 7) << "the probe rewrites rate flag A";
    // A head that returns leaves the run at the sentinel address. One that passes falls through
    // three clear rate tests and is stopped at 0x1BA6.
    EXPECT_EQ(run.pc, passes ? 0x1BA6 : kSentinel);
  }
  {
    SCOPED_TRACE("flag A with bit 31 alone: bit 0 alone after, to 0x1BD8");
    Fresh();
    m().At(0x4D99) = 1, m().At(0x4DA7) = 1, m().At(0x4D5F) = 0x80;
    m().At(0x4D5B) = 0x80;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x1B4C, {}, 0x1BD8);
    EXPECT_EQ(run.pc, 0x1BD8);
    // Bit 31 leaves at the top and enters at bit 0, which is in the low word, stored third and
    // fourth. That puts the 1 at offset 2.
    for (uint16_t i = 0; i < 4; ++i) EXPECT_EQ(m().At(0x4D5E + i), i == 2 ? 1 : 0) << i;
    EXPECT_EQ(m().At(0x4D5B), 0x80) << "flag B's pattern untouched";
  }
  {
    SCOPED_TRACE("flag A with a clear pattern: it stays clear and the call returns");
    Fresh();
    // The first set flag decides, even when its pattern gives a 0. Flag B is set too and its
    // pattern would let the object through, but it is not consulted, and the pattern is not
    // rotated.
    m().At(0x4D99) = 1, m().At(0x4DA7) = 1, m().At(0x4D5B) = 0x80;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x1B4C, {}, 0x1BD8);
    EXPECT_TRUE(run.returned);
    EXPECT_EQ(run.pcs, (std::vector<uint16_t>{0x1B4C}));
    EXPECT_EQ(m().At(0x4D5B), 0x80);
  }
  {
    SCOPED_TRACE("all three flags clear: 0x1BA6 through 0x1B6A and 0x1B88, no pattern touched");
    Fresh();
    // Each byte holds the low byte of its own address, so any rotation or write among the patterns
    // shows. With all flags clear the three tests read flags only.
    for (uint16_t a = 0x4D4E; a < 0x4D86; ++a) m().At(a) = uint8_t(a);
    const RoutineRun run = RunArcadeRoutine(machine_, 0x1B4C, {}, 0x1BA6);
    EXPECT_EQ(run.pcs, (std::vector<uint16_t>{0x1B4C, 0x1B6A, 0x1B88}));
    for (uint16_t a = 0x4D4E; a < 0x4D86; ++a) EXPECT_EQ(m().At(a), uint8_t(a)) << std::hex << a;
  }
}

// --- The object step routine's four copies --------------------------------------------

// One copy's block entries and work RAM, as the routine's tables list them.
struct ObjectCopyRam {
  uint16_t entry, rateA;        // object 0: its head 0x1B36 and first rate test 0x1B4C
  // Object 0 has two more rate tests than the others, at 0x1B88 and 0x1BA6, so its last one uses a
  // flag and a pattern of its own. For the other three this test is the one for flag B, and
  // lastFlag and lastPattern repeat flagB and patternB.
  uint16_t lastRate;            // the rate test before the default rotation (object 0: its fourth)
  uint16_t lastFlag, lastPattern;
  // These are block entries in the order in which a call passes them, from the default rotation to
  // the storing of the cell pair. `after`, `probe` and `place` are points where a called routine
  // returns to, so they also serve as the pushed words in the exit table.
  uint16_t rotation, step, second, centre, after, resume, probe, place, flipCall, add, take, move, storePosition,
      storeCell;
  // These are the addresses just behind the two RST 28h instructions. They hold the two bytes each
  // restart queues, and no block begins there.
  uint16_t firstInline, secondInline;
  // The number runs from 1 to 4, one more than the object number used in the trace messages,
  // because the look-ahead check computes its address as 0x4D09 + 2n.
  uint8_t number;  // A for the look-ahead check
  uint16_t status, hold, cell, flagA, patternA, flagB, patternB, defaultPattern, position, current, requested,
      lookAhead, currentCode, requestedCode, flipByte, flip;
};
// The last three copies are the same routine at a distance of D7h: 0x1C4B, 0x1D22 and 0x1DF9.
// Their RAM follows as tables of bytes or words, one entry an object. Object 0's copy has a
// different head, so its distances are not the same.
const ObjectCopyRam kCopies[4] = {
    {0x1B36, 0x1B4C, 0x1BA6, 0x4DB6, 0x4D52, 0x1BC4, 0x1BD8, 0x1BED, 0x1BF7, 0x1BFC, 0x1C08, 0x1C0B, 0x1C11, 0x1C19,
     0x1C1C, 0x1C27, 0x1C36, 0x1C41, 0x1C47, 0x1C06, 0x1C17, 1, 0x4DA0, 0x4DAC, 0x4D31, 0x4D99, 0x4D5E, 0x4DA7,
     0x4D5A, 0x4D56, 0x4D00, 0x4D14, 0x4D1E, 0x4D0A, 0x4D28, 0x4D2C, 0x4DB1, 0x1EFE},
    {0x1C4B, 0x1C5F, 0x1C7D, 0x4DA8, 0x4D66, 0x1C9B, 0x1CAF, 0x1CC4, 0x1CCE, 0x1CD3, 0x1CDF, 0x1CE2, 0x1CE8, 0x1CF0,
     0x1CF3, 0x1CFE, 0x1D0D, 0x1D18, 0x1D1E, 0x1CDD, 0x1CEE, 2, 0x4DA1, 0x4DAD, 0x4D33, 0x4D9A, 0x4D6A, 0x4DA8,
     0x4D66, 0x4D62, 0x4D02, 0x4D16, 0x4D20, 0x4D0C, 0x4D29, 0x4D2D, 0x4DB2, 0x1F25},
    {0x1D22, 0x1D36, 0x1D54, 0x4DA9, 0x4D72, 0x1D72, 0x1D86, 0x1D9B, 0x1DA5, 0x1DAA, 0x1DB6, 0x1DB9, 0x1DBF, 0x1DC7,
     0x1DCA, 0x1DD5, 0x1DE4, 0x1DEF, 0x1DF5, 0x1DB4, 0x1DC5, 3, 0x4DA2, 0x4DAE, 0x4D35, 0x4D9B, 0x4D76, 0x4DA9,
     0x4D72, 0x4D6E, 0x4D04, 0x4D18, 0x4D22, 0x4D0E, 0x4D2A, 0x4D2E, 0x4DB3, 0x1F4C},
    {0x1DF9, 0x1E0D, 0x1E2B, 0x4DAA, 0x4D7E, 0x1E49, 0x1E5D, 0x1E72, 0x1E7C, 0x1E81, 0x1E8D, 0x1E90, 0x1E96, 0x1E9E,
     0x1EA1, 0x1EAC, 0x1EBB, 0x1EC6, 0x1ECC, 0x1E8B, 0x1E9C, 4, 0x4DA3, 0x4DAF, 0x4D37, 0x4D9C, 0x4D82, 0x4DAA,
     0x4D7E, 0x4D7A, 0x4D06, 0x4D1A, 0x4D24, 0x4D10, 0x4D2B, 0x4D2F, 0x4DB4, 0x1F73}};

// One table is generated for all four copies, so a block that is wrong in one copy is named by its
// entry address while the same row passes for the others.
TEST_F(ArcadeMiddleTest, EveryBlockExitAndItsTStatesFrom1BA6) {
  auto flags = [](uint8_t f) { return Prep([f](ArcadeMachine& m) { m.cpu.f = f; }); };
  auto at = [](uint8_t byte) { return Prep([byte](ArcadeMachine& m) { m.cpu.SetHL(0x4300), m.At(0x4300) = byte; }); };
  std::vector<Exit> cases;
  for (const ObjectCopyRam& o : kCopies) {
    // Object 0's head tests for any nonzero status and calls 0x20D7, and its rows are in the table
    // from 0x1B08. The head here accepts a status of 1 only.
    if (o.entry != 0x1B36) {
      // 13 + 7 + 11; 13 + 7 + 5 + 13 + 4 + 11; 13 + 7 + 5 + 13 + 4 + 5 + 16 + 10 + 17.
      cases.push_back({o.entry, "status 2", Bytes({{o.status, 2}}), kRet, 31, 0});
      cases.push_back({o.entry, "held", Bytes({{o.status, 1}, {o.hold, 1}}), kRet, 53, 0});
      cases.push_back({o.entry, "CALL 205Ah", Bytes({{o.status, 1}}), 0x205A, 90, o.rateA});
      // 13 + 4 + 10; + 16 + 11 + 16 + 16 + 15 + 16 + 11, or + 5 + 10 + 11 + 10.
      cases.push_back({o.rateA, "flag A clear", Bytes({}), o.lastRate, 27, 0});
      cases.push_back({o.rateA, "a 0 out", Bytes({{o.flagA, 1}}), kRet, 128, 0});
      cases.push_back({o.rateA, "a 1 out", Bytes({{o.flagA, 1}, {uint16_t(o.patternA + 1), 0x80}}), o.step, 153, 0});
    }
    cases.push_back({o.lastRate, "flag clear", Bytes({}), o.rotation, 27, 0});
    cases.push_back({o.lastRate, "a 0 out", Bytes({{o.lastFlag, 1}}), kRet, 128, 0});
    cases.push_back({o.lastRate, "a 1 out", Bytes({{o.lastFlag, 1}, {uint16_t(o.lastPattern + 1), 0x80}}), o.step, 153, 0});
    // 16 + 11 + 16 + 16 + 15 + 16 + 11, or + 5 + 10 + 11.
    cases.push_back({o.rotation, "a 0 out", Bytes({}), kRet, 101, 0});
    cases.push_back({o.rotation, "a 1 out", Bytes({{uint16_t(o.defaultPattern + 1), 0x80}}), o.step, 116, 0});
    // 10 + 7 + 4 + 10; + 13 + 7 + 7 + 10; + 10.
    cases.push_back({o.step, "first step byte zero", Bytes({}), o.second, 31, 0});
    cases.push_back({o.step, "first byte centred", Bytes({{o.current, 1}, {o.position, 0x44}}), o.centre, 68, 0});
    cases.push_back({o.step, "first byte not centred", Bytes({{o.current, 1}, {o.position, 0x45}}), o.move, 78, 0});
    // 13 + 7 + 7 + 10.
    cases.push_back({o.second, "not centred", Bytes({{uint16_t(o.position + 1), 0x45}}), o.move, 37, 0});
    cases.push_back({o.second, "centred", Bytes({{uint16_t(o.position + 1), 0x3C}}), o.centre, 37, 0});
    // 7 + 17.
    cases.push_back({o.centre, "CALL 1ED0h", Bytes({}), 0x1ED0, 24, o.after});
    // 12; 7 + 13 + 4 + 10; + 11.
    cases.push_back({o.after, "carry", flags(C), o.flipCall, 12, 0});
    cases.push_back({o.after, "flag B clear", flags(0), o.probe, 34, 0});
    // The structure is captured by value, because the function is called after the loop that made
    // it has moved on.
    cases.push_back({o.after, "RST 28h", [o](ArcadeMachine& m) { m.cpu.f = 0, m.At(o.flagB) = 1; }, 0x0028, 45, o.firstInline});
    cases.push_back({o.resume, "JP", Bytes({}), o.flipCall, 10, 0});
    // 16 + 17.
    cases.push_back({o.probe, "CALL 2052h", Bytes({}), 0x2052, 33, o.place});
    // 7 + 7 + 12; 7 + 7 + 7 + 11.
    cases.push_back({o.place, "1Ah", at(0x1A), o.flipCall, 26, 0});
    cases.push_back({o.place, "RST 28h", at(0x1B), 0x0028, 32, o.secondInline});
    cases.push_back({o.flipCall, "CALL flip", Bytes({}), o.flip, 17, o.add});
    // 14 + 14 + 17.
    cases.push_back({o.add, "CALL 2000h", Bytes({}), 0x2000, 45, o.take});
    // 16 + 16 + 16 + 13 + 13.
    cases.push_back({o.take, "into the move", Bytes({}), o.move, 74, 0});
    cases.push_back({o.move, "CALL 2000h", Bytes({}), 0x2000, 45, o.storePosition});
    // 16 + 17; 16 + 10.
    cases.push_back({o.storePosition, "CALL 2018h", Bytes({}), 0x2018, 33, o.storeCell});
    cases.push_back({o.storeCell, "RET", Bytes({}), kRet, 26, 0});
  }
  CheckMiddleExits(cases);
}

// The copies on their real blocks and the earlier ranges' (the look-ahead
// check, the pair and place helpers, the flips, the restart 0x28 and its
// queue): each case run through every copy from its entry, with the other
// objects' work RAM (0x4D00-0x4DFF) holding a background that must survive.
class ObjectStepTest : public ArcadeMiddleTest {
 public:
  // The factor 7 is odd, so the 256 addresses of the page get 256 different bytes. A byte copied
  // from a neighbour or swapped with it is then as visible as one that was cleared.
  static uint8_t Background(uint16_t a) { return uint8_t(a * 7 + 3); }
  // Codes 0 and 2 move the second coordinate (+1, -1), 1 and 3 the first.
  static constexpr uint16_t kSteps[4] = {0x0100, 0x0001, 0xFF00, 0x00FF};
  static constexpr uint16_t kQueue = 0x4CC0;
  // The place a pair names and the place 0x0400 above it.
  static uint16_t Place(uint8_t l, uint8_t h) { return uint16_t(0x4040 + uint8_t(l - 0x20) + 32 * ((h - 0x20) & 31)); }
  static uint16_t CellPair(uint16_t position) {
    // For the position 4531h, 31h >> 3 = 6 with 20h is 26h, and 45h >> 3 = 8 plus 1Eh is 26h, so
    // the pair is 2626h.
    return uint16_t(((position & 0xFF) >> 3 | 0x20) | uint16_t(((position >> 8) >> 3) + 0x1E) << 8);
  }

  // The object's own bytes: every variable of its copy (object 0's two
  // extra flags and patterns too).
  std::vector<uint16_t> Own(const ObjectCopyRam& o) {
    // The list decides what ExpectOthersKept ignores. A byte that a copy is allowed to write has
    // to be here, and one that belongs to another object must not be, or damage to it would pass
    // unseen.
    std::vector<uint16_t> own = {o.status, o.hold, o.flagA, o.flagB, o.currentCode, o.requestedCode, o.flipByte};
    for (const uint16_t pair : {o.cell, o.position, o.current, o.requested, o.lookAhead}) own.push_back(pair), own.push_back(pair + 1);
    std::vector<uint16_t> patterns = {o.patternA, o.patternB, o.defaultPattern};
    if (o.number == 1) own.push_back(0x4DB6), own.push_back(0x4DB7), patterns.push_back(0x4D4E), patterns.push_back(0x4D52);
    for (const uint16_t p : patterns) {
      for (uint16_t i = 0; i < 4; ++i) own.push_back(uint16_t(p + i));
    }
    return own;
  }
  uint32_t Pattern(uint16_t high) {
    return uint32_t(game::ArcadeReadWord(machine_, high)) << 16 | game::ArcadeReadWord(machine_, uint16_t(high + 2));
  }
  void SetPattern(uint16_t high, uint32_t v) {
    game::ArcadeWriteWord(machine_, high, uint16_t(v >> 16));
    game::ArcadeWriteWord(machine_, uint16_t(high + 2), uint16_t(v));
  }
  uint16_t Word(uint16_t a) { return uint16_t(game::ArcadeReadWord(machine_, a)); }
  // A fresh machine with the object ready to advance by its default pattern
  // (all set): status 1, not held, no rate flag, place bytes 0; at
  // (31h, 45h) moving by code 1 (01h, 00h), code 0 requested; the look-ahead
  // pair (30h, 30h).
  void Start(const ObjectCopyRam& o) {
    Fresh();
    for (uint16_t c = 0; c < 4; ++c) ProgramWord(uint16_t(0x32FF + 2 * c), kSteps[c]);
    Program(o.firstInline, {0x0B, o.number});
    Program(o.secondInline, {0x0C, o.number});
    // The background is written over the whole page first and the object's own bytes are cleared
    // after it. In the other order the object would start with background values in its flags and
    // patterns.
    for (uint16_t a = 0x4D00; a < 0x4E00; ++a) m().At(a) = Background(a);
    for (const uint16_t a : Own(o)) m().At(a) = 0;
    if (o.number == 1) m().At(0x4DA3) = 0;  // 0x20D7 (object 0's head) returns at once
    m().At(o.status) = 1;
    // With all 32 bits set each call advances the object, so a test that is not about pacing needs
    // one call for one step.
    SetPattern(o.defaultPattern, 0xFFFFFFFF);
    // (31h, 45h) has low bits 1 and 5, so neither coordinate is centred and the first calls only
    // move. Tests that want the cell centre set another position.
    SetPosition(o, 0x4531);
    game::ArcadeWriteWord(machine_, o.current, kSteps[1]);
    m().At(o.currentCode) = 1;
    game::ArcadeWriteWord(machine_, o.requested, kSteps[0]);
    m().At(o.requestedCode) = 0;
    game::ArcadeWriteWord(machine_, o.lookAhead, 0x3030);
    game::ArcadeWriteWord(machine_, 0x4C80, kQueue);
  }
  // The position and the cell pair that goes with it.
  void SetPosition(const ObjectCopyRam& o, uint16_t position) {
    game::ArcadeWriteWord(machine_, o.position, position);
    // The cell pair is kept in step with the position because the head's probe reads the place the
    // cell pair names. A stale pair would make the probe answer for another place.
    game::ArcadeWriteWord(machine_, o.cell, CellPair(position));
  }
  RoutineRun Call(const ObjectCopyRam& o) {
    const RoutineRun run = RunArcadeRoutine(machine_, o.entry);
    EXPECT_TRUE(run.returned) << std::hex << run.pc;
    return run;
  }
  // No byte of 0x4D00-0x4DFF but the object's own changed.
  void ExpectOthersKept(const ObjectCopyRam& o) {
    const std::vector<uint16_t> own = Own(o);
    for (uint16_t a = 0x4D00; a < 0x4E00; ++a) {
      // 0x4DA3 is the one foreign byte that Start changes for object 0, to make the routine its
      // head calls return at once. It no longer holds the background there, so it is left out of
      // the comparison.
      if (std::find(own.begin(), own.end(), a) != own.end() || (o.number == 1 && a == 0x4DA3)) continue;
      EXPECT_EQ(m().At(a), Background(a)) << std::hex << a;
    }
  }
  static int Count(const RoutineRun& run, uint16_t pc) { return int(std::count(run.pcs.begin(), run.pcs.end(), pc)); }
};

// The pattern is compared with one kept in the test, call by call, through more than a full turn.
// Both halves are checked: the rotation happens on every call, and the move only when the bit that
// left was a 1.
TEST_F(ObjectStepTest, EachCopyAdvancesOnlyOnItsPatternsOneBits) {
  for (const ObjectCopyRam& o : kCopies) {
    for (const uint32_t start : {0x00000000u, 0xFFFFFFFFu, 0x80000000u, 0x00000001u, 0x55555555u}) {
      SCOPED_TRACE(fmt::format("object {}, pattern {:08X}", o.number - 1, start));
      Start(o);
      SetPattern(o.defaultPattern, start);
      // The requested step is the current one, so the cell centres change
      // nothing but the look-ahead pair and the queue.
      game::ArcadeWriteWord(machine_, o.requested, kSteps[1]);
      m().At(o.requestedCode) = 1;
      uint32_t expected = start;
      uint8_t x = 0x31;
      for (int n = 0; n < 33; ++n) {
        const bool out = expected >> 31;
        const RoutineRun run = Call(o);
        expected = expected << 1 | (expected >> 31);
        if (out) ++x;
        EXPECT_EQ(Pattern(o.defaultPattern), expected) << n;
        EXPECT_EQ(m().At(o.position), x) << n;
        EXPECT_EQ(m().At(o.position + 1), 0x45) << n;
        EXPECT_EQ(Count(run, o.move), out ? 1 : 0) << n;
      }
      ExpectOthersKept(o);
    }
  }
}

TEST_F(ObjectStepTest, TheFirstSetRateFlagChoosesTheOnlyPatternThatRotates) {
  // A row sets the flags, and `chosen` is the index of the single pattern that may change. The
  // flags that come later in the order are set as well in the first rows, so the order itself is
  // tested and not only the presence of a flag.
  struct Choice {
    std::string name;
    bool probe1B;  // the place byte 0x1B at the cell pair's second place: flag A set by the head's probe
    bool flagB, third, fourth;
    int chosen;  // 0 flag A's, 1 flag B's, 2 the default, 3 0x4D4E, 4 0x4D52
    bool objectZeroOnly;
  };
  const std::vector<Choice> choices = {
      {"flag A and flag B: flag A's", true, true, true, true, 0, false},
      {"flag B (flag A rewritten 0): flag B's", false, true, true, true, 1, false},
      {"none: the default", false, false, false, false, 2, false},
      {"0x4DB7 and 0x4DB6: 0x4D4E", false, false, true, true, 3, true},
      {"0x4DB6: 0x4D52", false, false, false, true, 4, true},
  };
  for (const ObjectCopyRam& o : kCopies) {
    for (const Choice& c : choices) {
      if (c.objectZeroOnly && o.number != 1) continue;
      SCOPED_TRACE(fmt::format("object {}, {}", o.number - 1, c.name));
      Start(o);
      std::vector<uint16_t> patterns = {o.patternA, o.patternB, o.defaultPattern};
      if (o.number == 1) patterns.push_back(0x4D4E), patterns.push_back(0x4D52);
      // Each pattern starts with bit 31 alone, so whichever is rotated becomes 00000001h and lets
      // the object advance. The expected position is then the same in each row, and the patterns
      // alone show the choice.
      for (const uint16_t p : patterns) SetPattern(p, 0x80000000);
      // Flag A is set by hand but has no lasting effect, since the head's probe writes it again
      // before it is tested. Only the place byte, 1Bh or not, decides about it.
      m().At(o.flagA) = 1;
      // The cell pair (26h, 26h) of (31h, 45h): its second place.
      m().At(uint16_t(Place(0x26, 0x26) + 0x0400)) = c.probe1B ? 0x1B : 0x1C;
      m().At(o.flagB) = c.flagB;
      if (o.number == 1) m().At(0x4DB7) = c.third, m().At(0x4DB6) = c.fourth;
      const RoutineRun run = Call(o);
      EXPECT_EQ(m().At(o.flagA), c.probe1B ? 1 : 0) << "the probe rewrites flag A";
      for (std::size_t i = 0; i < patterns.size(); ++i) {
        EXPECT_EQ(Pattern(patterns[i]), int(i) == c.chosen ? 0x00000001u : 0x80000000u) << i;
      }
      EXPECT_EQ(m().At(o.position), 0x32) << "a 1 bit out: the object advanced";
      EXPECT_EQ(Count(run, o.step), 1);
      ExpectOthersKept(o);
    }
  }
}

// The head can return for its status or because the object is held. The return must come before
// the probe, which would rewrite flag A, and before any rotation, or an object that stands still
// would use up its pattern.
TEST_F(ObjectStepTest, AHeadThatReturnsTouchesNoPatternAndNoFlag) {
  for (const ObjectCopyRam& o : kCopies) {
    const bool zero = o.number == 1;
    // Object 0 passes any status but 0; the others status 1 only.
    for (const auto& [status, hold, passes] : {std::tuple<uint8_t, uint8_t, bool>{2, 0, zero}, {0, 0, false}, {1, 1, false},
                                               {1, 0, true}}) {
      SCOPED_TRACE(fmt::format("object {}, status {}, hold {}", o.number - 1, status, hold));
      Start(o);
      m().At(o.status) = status, m().At(o.hold) = hold, m().At(o.flagA) = 7;
      m().At(uint16_t(Place(0x26, 0x26) + 0x0400)) = 0x1B;
      // 12345678h has a zero top bit and becomes 2468ACF0h when rotated once. The call that passes
      // the head therefore rotates and then returns without a move, and the position stays the
      // same in all rows.
      SetPattern(o.patternA, 0x12345678);
      const RoutineRun run = Call(o);
      EXPECT_EQ(m().At(o.flagA), passes ? 1 : 7);
      EXPECT_EQ(Pattern(o.patternA), passes ? 0x2468ACF0u : 0x12345678u);
      EXPECT_EQ(Pattern(o.defaultPattern), 0xFFFFFFFFu);
      EXPECT_EQ(m().At(o.position), 0x31) << "the flag-A pattern's top bit was 0";
      if (!passes) {
        EXPECT_EQ(run.pcs, std::vector<uint16_t>{o.entry});
      }
      ExpectOthersKept(o);
    }
  }
}

// The step test, the cell-centre code and the move, every call advancing
// (the default pattern all set). Requested: code 0 (00h, 01h); current code
// 1, with the step pair given (the step test reads only the pair).
TEST_F(ObjectStepTest, TheCellCentreTakesTheRequestAndTheMoveAddsTheStepBytewise) {
  struct Case {
    std::string name;
    uint16_t current, position;
    // This second byte of the look-ahead pair is in or out of the range that 0x1ED0 accepts. With
    // 10h the check reports the carry, and the copy goes past both restarts directly to the flip
    // call.
    uint8_t lookAheadSecond;  // outside 21h-3Ah: 0x1ED0 returns the carry set
    bool flagB;
    uint8_t placeAhead;  // the byte at the look-ahead pair's second place
    bool flipByte;
    // Expected:
    bool centre;
    // At most one restart is issued for a cell centre. Flag B chooses the first without looking at
    // the place ahead. Otherwise the place is read, and the second is issued unless it holds 1Ah.
    int restart;  // 0 none, 1 the first (flag B), 2 the second (place not 1Ah)
    uint16_t step;   // the current step after
    uint8_t code;    // the current code after
    uint16_t moved;  // the position after
  };
  const std::vector<Case> cases = {
      {"step (01h, 00h) at (0Ch, 33h): the first byte centred", 0x0001, 0x330C, 0x30, false, 0, false, true, 2, 0x0100, 0,
       0x340C},
      {"step (00h, FFh) at (0Ch, 33h): the second byte decides, not centred", 0xFF00, 0x330C, 0x30, false, 0, false,
       false, 0, 0xFF00, 1, 0x320C},
      {"step (00h, FFh) at (0Bh, 34h): the second byte centred", 0xFF00, 0x340B, 0x30, false, 0, false, true, 2, 0x0100,
       0, 0x350B},
      {"(FFh, 10h) plus (01h, 00h): no carry into the second byte", 0x0001, 0x10FF, 0x30, false, 0, false, false, 0,
       0x0001, 1, 0x1000},
      {"centred, 0x1ED0's carry: no restart, the request still taken", 0x0001, 0x4534, 0x10, false, 0, false, true, 0,
       0x0100, 0, 0x4634},
      {"centred, flag B: the first restart", 0x0001, 0x4534, 0x30, true, 0, false, true, 1, 0x0100, 0, 0x4634},
      {"centred, the place ahead 1Ah: no restart", 0x0001, 0x4534, 0x30, false, 0x1A, false, true, 0, 0x0100, 0, 0x4634},
      {"centred, the flip byte set: the current code reversed (1 to 3) and taken", 0x0001, 0x4534, 0x30, false, 0x1A,
       true, true, 0, 0x00FF, 3, 0x4533},
  };
  for (const ObjectCopyRam& o : kCopies) {
    for (const Case& c : cases) {
      SCOPED_TRACE(fmt::format("object {}, {}", o.number - 1, c.name));
      Start(o);
      game::ArcadeWriteWord(machine_, o.current, c.current);
      SetPosition(o, c.position);
      m().At(uint16_t(o.lookAhead + 1)) = c.lookAheadSecond;
      m().At(o.flagB) = c.flagB;
      // A set flag B makes the object use pattern B, which is zero after Start. It is filled with
      // ones so that the object still advances and reaches the code under test.
      if (c.flagB) SetPattern(o.patternB, 0xFFFFFFFF);
      m().At(uint16_t(Place(0x30, c.lookAheadSecond) + 0x0400)) = c.placeAhead;
      // The flip call comes after the restarts and before the request is taken. A set flip byte
      // therefore changes the request to the opposite of the current code, 1 to 3, and that is
      // what the object takes in the same call.
      m().At(o.flipByte) = c.flipByte;
      const RoutineRun run = Call(o);
      EXPECT_EQ(Count(run, 0x1ED0), c.centre ? 1 : 0);
      EXPECT_EQ(Count(run, o.flip), c.centre ? 1 : 0);
      // The head's probe reads through 0x2052 too.
      EXPECT_EQ(Count(run, 0x2052), 1 + (c.centre && c.lookAheadSecond == 0x30 && !c.flagB ? 1 : 0));
      EXPECT_EQ(Count(run, 0x0028), c.restart != 0 ? 1 : 0);
      if (c.restart != 0) {
        EXPECT_EQ(m().At(kQueue), c.restart == 1 ? 0x0B : 0x0C) << "the restart's own bytes queued";
        EXPECT_EQ(m().At(kQueue + 1), o.number);
        EXPECT_EQ(Word(0x4C80), kQueue + 2);
      } else {
        EXPECT_EQ(Word(0x4C80), kQueue);
      }
      EXPECT_EQ(Word(o.current), c.step);
      EXPECT_EQ(m().At(o.currentCode), c.code);
      EXPECT_EQ(Word(o.position), c.moved);
      EXPECT_EQ(Word(o.cell), CellPair(c.moved));
      if (c.centre) {
        // The look-ahead pair plus the requested step (after the flip).
        EXPECT_EQ(Word(o.lookAhead), uint16_t(((0x30 + (c.step & 0xFF)) & 0xFF) | ((c.lookAheadSecond + (c.step >> 8)) & 0xFF) << 8));
        EXPECT_EQ(Word(o.requested), c.step);
        EXPECT_EQ(m().At(o.requestedCode), c.code);
        EXPECT_EQ(m().At(o.flipByte), 0);
      } else {
        EXPECT_EQ(Word(o.lookAhead), uint16_t(0x30 | c.lookAheadSecond << 8));
        EXPECT_EQ(Word(o.requested), kSteps[0]);
      }
      ExpectOthersKept(o);
    }
  }
}

// The tail can be entered past the head and the rate tests, as its own routine. The first
// coordinate 33h is not centred, so the call goes from the step test directly to the move and
// stores the pair and its cell.
TEST_F(ObjectStepTest, Object3sTailCalledAtItsStepTestOnlyMoves) {
  const ObjectCopyRam& o = kCopies[3];
  Start(o);
  SetPosition(o, 0x4533);
  const RoutineRun run = RunArcadeRoutine(machine_, 0x1E5D);
  ASSERT_TRUE(run.returned);
  EXPECT_EQ(run.pcs, (std::vector<uint16_t>{0x1E5D, 0x1EBB, 0x2000, 0x1EC6, 0x2018, 0x1ECC}));
  EXPECT_EQ(Word(0x4D06), 0x4534);
  EXPECT_EQ(Word(0x4D37), 0x2626);
  EXPECT_EQ(Word(0x4D1A), 0x0001);
  EXPECT_EQ(Word(0x4D10), 0x3030);
  EXPECT_EQ(Pattern(0x4D7A), 0xFFFFFFFFu) << "no rate test on this way in";
  ExpectOthersKept(o);
}

// The mover at 0x1806 end to end on the real blocks of every range: paced
// by pattern 1 (AAAAAAAAh, a move on every second call), it takes the
// direction held in the port the selector names (port 0 for a zero
// selector, port 1 otherwise; the other port holds "up", which would move it
// elsewhere), moves one step per paced call, keeps going while the way the
// pad asks for is walled, turns where it is free and stops centred before a
// wall. The playfield: row 27h walled (C0h) but for column 28h, whose place
// holds 10h, and the place (28h, 29h) walled.
TEST_F(ArcadeMiddleTest, TheMoverFollowsTheHeldDirectionTurnsWhereItIsFreeAndStopsAtAWall) {
  // Code 0 (00h, 01h) down, 1 (01h, 00h) right, 2 (00h, FFh) up, 3 (FFh, 00h)
  // left; the pad's bits, active low: 3 right, 2 down, 1 up.
  const uint16_t steps[4] = {0x0100, 0x0001, 0xFF00, 0x00FF};
  // Each value has one bit low and the rest high, that is one direction held and nothing else.
  constexpr uint8_t kRight = 0xF7, kDown = 0xFB, kUp = 0xFD;
  auto place = [](uint8_t cx, uint8_t cy) { return uint16_t(0x4040 + (cx - 0x20) + 32 * (cy - 0x20)); };
  // The position (first byte low) after each move. From (3Ch, 44h) moving
  // right: 3Dh, 3Eh; then down is held: row 27h is walled under cells 27h,
  // so it goes on right to 40h (cell 28h); there down is free: it turns,
  // the first byte pulled one unit a move toward 44h; at (44h, 48h) its
  // cell (28h, 27h) holds 10h: taken (40h), counted, and the countdown 1
  // holds the next two calls; down to (44h, 50h), cell (28h, 28h), where
  // the way down (28h, 29h) is walled: it moves on while its second byte is
  // not centred and stops at 54h.
  const std::vector<uint16_t> path = {0x443D, 0x443E, 0x443F, 0x4440, 0x4541, 0x4642, 0x4743, 0x4844, 0x4944, 0x4A44,
                                      0x4B44, 0x4C44, 0x4D44, 0x4E44, 0x4F44, 0x5044, 0x5144, 0x5244, 0x5344, 0x5444};
  // Both are indexes into the path. After two moves the pad changes from right to down, and the
  // move with index 7 is the one onto the place that holds 10h.
  constexpr std::size_t kTaken = 7, kTurnHeld = 2;
  for (const bool port1 : {false, true}) {
    SCOPED_TRACE(port1 ? "port 1, selector set" : "port 0, selector zero");
    Fresh();
    for (uint16_t c = 0; c < 4; ++c) ProgramWord(uint16_t(0x32FF + 2 * c), steps[c]);
    Program(0x1A40, {0x01, 0x00});
    // The row is walled except for one column, so the object has to pass two places where it
    // cannot turn before it finds the one where it can. The open place holds 10h, which is less
    // than C0h and therefore free.
    for (uint8_t cx = 0x20; cx < 0x40; ++cx) m().At(place(cx, 0x27)) = cx == 0x28 ? 0x10 : 0xC0;
    m().At(place(0x28, 0x29)) = 0xC0;
    m().At(0x4D9D) = 0xFF, m().At(0x4DA6) = 1;
    // AAAAh in both words alternates ones and zeros from the top bit down. The first call moves,
    // the second does not, and so on.
    game::ArcadeWriteWord(machine_, 0x4D4A, 0xAAAA);
    game::ArcadeWriteWord(machine_, 0x4D4C, 0xAAAA);
    game::ArcadeWriteWord(machine_, 0x4D08, 0x443C);
    game::ArcadeWriteWord(machine_, 0x4D39, 0x2627);
    game::ArcadeWriteWord(machine_, 0x4D1C, steps[1]);
    m().At(0x4D30) = 1;
    m().At(0x4E72) = 0x01, m().At(0x4E09) = port1 ? 0x01 : 0x00;
    game::ArcadeWriteWord(machine_, 0x4C80, 0x4CC0);
    // The reference lets the loop change the direction without asking again which port is in use.
    // It refers to the machine's own array, so it is valid only while the machine exists.
    uint8_t& held = m().ports[port1 ? 1 : 0];
    m().ports[port1 ? 0 : 1] = kUp;
    held = kRight;
    // T-states of a call, summed from the blocks' counts (their exit tests):
    // the port read costs 0x18AB's 78 and 0x18C5's 13 for port 0, 0x18AB's
    // 103 for port 1; 0x200F with its callees 17 + 94 + 17 + 10 + 188 + 21.
    const uint32_t port = port1 ? 103 : 78 + 13, probe = 347;
    // 0x1806 idle 34, 0x1811 a 1 out 153, 0x1843 in the band 130, the port,
    // 0x18C8 bit 3 72, 0x1AF8 69, 0x18E4 45, the probe, 0x18EF free 24,
    // 0x1940 72, 0x1950 45, 0x2000 94, 0x195B axis set 27, 0x1975 centred 28,
    // 0x1985 33, 0x2018 88, 0x198B 104, 0x19CD 53, 0x0065 10, 0x202D 188,
    // 0x19D8 neither byte 39.
    const uint32_t firstMove = 34 + 153 + 130 + port + 72 + 69 + 45 + probe + 24 + 72 + 45 + 94 + 27 + 28 + 33 + 88 + 104 +
                               53 + 10 + 188 + 39;
    // ... 0x18C8 bit 2 36, 0x1AD9 66, 0x18E4 45, the probe, 0x18EF blocked
    // 38, 0x1916 31, the probe again, 0x191D blocked and centred 89.
    const uint32_t stop = 34 + 153 + 130 + port + 36 + 66 + 45 + probe + 38 + 31 + probe + 89;
    uint32_t pattern = 0xAAAAAAAA;
    // `hold` and `pattern` are the test's model of the pacing. While the countdown runs, the
    // pattern is not rotated, so the two must not be advanced in the same call.
    int hold = 0;
    std::size_t next = 0;
    int stops = 0;
    for (int n = 0; n < 56; ++n) {
      SCOPED_TRACE(n);
      if (next == kTurnHeld) held = kDown;
      const uint16_t before = uint16_t(game::ArcadeReadWord(machine_, 0x4D08));
      bool paced = false;
      uint32_t tstates = 55;  // 0x1806 counting down
      // A held call costs 34 + 21 = 55 T-states and leaves the pattern alone. An idle countdown
      // leads to the rotation, and a 0 bit ends the call after 34 + 128 = 162.
      if (hold > 0) {
        --hold;
      } else {
        paced = pattern >> 31;
        pattern = pattern << 1 | pattern >> 31;
        tstates = 162;  // 0x1806 idle 34, 0x1811 a 0 out 128
      }
      const RoutineRun run = RunArcadeRoutine(machine_, 0x1806);
      ASSERT_TRUE(run.returned);
      EXPECT_EQ(uint32_t(game::ArcadeReadWord(machine_, 0x4D4A)) << 16 | game::ArcadeReadWord(machine_, 0x4D4C), pattern);
      const uint16_t after = uint16_t(game::ArcadeReadWord(machine_, 0x4D08));
      if (paced && next < path.size()) {
        EXPECT_EQ(after, path[next]) << "move " << next;
        if (next == 0) {
          EXPECT_EQ(run.tstates, firstMove);
        }
        // The place held 10h, which sets the countdown to 1, and a countdown of 1 holds back two
        // calls. The model is told so here, after the move that took the place.
        if (next == kTaken) hold = 2;
        ++next;
      } else {
        EXPECT_EQ(after, before);
        if (paced) {
          // The stop is recognised by its cost as well as by the unchanged position. Both probes
          // run and both find a wall, and the call returns at the centre test without storing
          // anything.
          EXPECT_EQ(run.tstates, stop) << "stopped before the wall";
          ++stops;
        } else {
          EXPECT_EQ(run.tstates, tstates);
        }
      }
    }
    EXPECT_EQ(next, path.size());
    // The last move falls on call 40, with calls counted from 0: twenty moves at one in two calls,
    // and the two held calls between. The rest of the 56 calls leave several paced ones, and each
    // of those must stop again.
    EXPECT_GE(stops, 3);
    EXPECT_EQ(game::ArcadeReadWord(machine_, 0x4D39), 0x2828) << "the cell pair of (44h, 54h)";
    EXPECT_EQ(m().At(0x4D30), 0) << "moving down";
    EXPECT_EQ(m().At(place(0x28, 0x27)), 0x40) << "the 10h place taken";
    EXPECT_EQ(m().At(0x4E0E), 1);
    EXPECT_EQ(m().At(0x4E0F), 1) << "0x1B08 counted it";
    EXPECT_EQ(m().At(0x4CC0), 0x19);
    EXPECT_EQ(m().At(0x4CC1), 0x00);
    EXPECT_EQ(game::ArcadeReadWord(machine_, 0x4C80), 0x4CC2) << "one pair queued";
    EXPECT_EQ(m().At(0x4EBC), 0x02) << "0x4E0E odd";
    EXPECT_EQ(m().At(0x4D9D), 0xFF);
  }
}

// --- The state sequences on 0x4E06 and 0x4E07 -------------------------------------------

TEST_F(ArcadeMiddleTest, EveryBlockExitAndItsTStatesFrom2108) {
  std::vector<Exit> cases = {
      // 13 + 11.
      {0x2108, "RST 20h", Bytes({}), 0x0020, 24, 0x210C},
      // 13 + 7 + 12; 13 + 7 + 7 + 4 + 13 + 13 + 17.
      {0x211A, "not 21h", Bytes({{0x4D3A, 0x20}}), 0x2130, 32, 0},
      {0x211A, "21h", Bytes({{0x4D3A, 0x21}}), 0x0506, 74, 0x212B},
      // 10 + 11 + 10.
      {0x212B, "RET", Bytes({}), kRet, 31, 0},
      // 13 + 7 + 10, + 10.
      {0x213F, "not 1Eh", Bytes({{0x4D3A, 0x1F}}), 0x2130, 30, 0},
      {0x213F, "1Eh", Bytes({{0x4D3A, 0x1E}}), 0x212B, 40, 0},
      // 13 + 7 + 10, + 17.
      {0x214B, "not 1Eh", Bytes({{0x4D32, 0x1D}}), 0x2136, 30, 0},
      {0x214B, "1Eh", Bytes({{0x4D32, 0x1E}}), 0x1A70, 47, 0x2156},
      // 4 + 13 + 13 + 17; 16 + 13 + 13 + 11.
      {0x2156, "CALL 05A5h", Bytes({}), 0x05A5, 47, 0x2160},
      {0x2160, "RST 30h", Bytes({}), 0x0030, 53, 0x216A},
      {0x216A, "JP 212Bh", Bytes({}), 0x212B, 10, 0},
      {0x216D, "not 2Fh", Bytes({{0x4D32, 0x30}}), 0x2136, 30, 0},
      {0x216D, "2Fh", Bytes({{0x4D32, 0x2F}}), 0x212B, 40, 0},
      {0x2178, "not 3Dh", Bytes({{0x4D32, 0x00}}), 0x2130, 30, 0},
      {0x2178, "3Dh", Bytes({{0x4D32, 0x3D}}), 0x212B, 40, 0},
      // 13 + 7 + 11; 13 + 7 + 5 + 13 + 11.
      {0x218C, "not 3Dh", Bytes({{0x4D3A, 0x3C}}), kRet, 31, 0},
      {0x218C, "3Dh", Bytes({{0x4D3A, 0x3D}}), 0x0030, 49, 0x2196},
      {0x2199, "the lone RET", Bytes({}), kRet, 10, 0},
      // 13 + 14 + 11; 7 + 4 x 13 + 17; 19 + 19 + 11.
      {0x219E, "RST 20h", Bytes({}), 0x0020, 38, 0x21A6},
      {0x21C2, "CALL 0506h", Bytes({}), 0x0506, 76, 0x21D3},
      {0x21D3, "RST 30h", Prep([](ArcadeMachine& m) { m.cpu.iy = 0x41D2; }), 0x0030, 49, 0x21DC},
      {0x21DF, "the lone RET", Bytes({}), kRet, 10, 0},
      // 13 + 7 + 10; + 4 + 13 + 13.
      {0x21E1, "not 2Ch", Bytes({{0x4D3A, 0x2B}}), 0x2130, 30, 0},
      {0x21E1, "2Ch", Bytes({{0x4D3A, 0x2C}}), 0x21F0, 60, 0},
      {0x21F0, "RET", Bytes({}), kRet, 31, 0},
      // 13 + 7 + 12; 13 + 7 + 7 + 7 + 10.
      {0x21F5, "77h", Bytes({{0x4D01, 0x77}}), 0x2201, 32, 0},
      {0x21F5, "78h", Bytes({{0x4D01, 0x78}}), 0x2201, 44, 0},
      {0x21F5, "79h", Bytes({{0x4D01, 0x79}}), 0x2130, 44, 0},
      // 10 + 16 + 16 + 12.
      {0x2201, "JR 21F0h", Bytes({}), 0x21F0, 54, 0},
  };
  // One CALL a block: 17.
  for (const auto& [entry, routine, after] : {std::tuple<uint16_t, uint16_t, uint16_t>{0x2130, 0x1806, 0x2133},
                                              {0x2133, 0x1806, 0x2136}, {0x2136, 0x1B36, 0x2139}, {0x2139, 0x1B36, 0x213C},
                                              {0x213C, 0x0E23, 0x213F}, {0x2186, 0x1806, 0x2189}, {0x2189, 0x1806, 0x218C}}) {
    // Each of these blocks is one CALL, and the word it pushes is the entry of the next block. The
    // run can therefore be entered at any of them, which is how some handlers leave out the first
    // two.
    cases.push_back({entry, "CALL", Bytes({}), routine, 17, after});
  }
  CheckMiddleExits(cases);
}

// The sequences on the real blocks of every range, with the mover at
// 0x1806 faked: each call takes one from 0x4D3A, as the fifth position
// moving up a cell would.
class StateSequenceTest : public ArcadeMiddleTest {
 public:
  // The base sets up the table and the machine first, because the replacement for 0x1806 has to go
  // into a table that is already written.
  void SetUp() override {
    ArcadeMiddleTest::SetUp();
    Block(0x1806, [](ArcadeMachine& m, uint32_t machine) {
      // The real mover needs a playfield and a held direction. The handlers look only at the
      // coordinate at 0x4D3A, so a decrement on each call is enough to take them from one state to
      // the next.
      m.At(0x4D3A) = uint8_t(m.At(0x4D3A) - 1);
      // The replacement does what a RET does: it takes the word at SP, moves SP up by two, adds
      // the 10 T-states and gives the word back as the next PC. Without the pop the caller's stack
      // would drift by a word for each call.
      const uint16_t to = uint16_t(game::ArcadeReadWord(machine, m.cpu.sp));
      m.cpu.sp = uint16_t(m.cpu.sp + 2);
      m.cpu.tstates = m.cpu.tstates + 10;
      return uint32_t(to);
    });
    for (uint16_t c = 0; c < 4; ++c) ProgramWord(uint16_t(0x32FF + 2 * c), uint16_t(0x1100 * (c + 1)));
    Program(0x216A, {0x0A, 0x01, 0x05});
    Program(0x2196, {0x0A, 0x01, 0x06});
    Program(0x21DC, {0x0A, 0x01, 0x07});
  }
  static int Count(const RoutineRun& run, uint16_t pc) { return int(std::count(run.pcs.begin(), run.pcs.end(), pc)); }
  // Every parameter slot taken, or all free.
  void Slots(bool full) {
    // A slot is taken when its first byte is nonzero, so writing that byte of all sixteen slots is
    // enough for both settings.
    for (uint16_t k = 0; k < 16; ++k) m().At(uint16_t(0x4C90 + 3 * k)) = full ? 0x0F : 0x00;
  }
};

// The handlers advance 0x4E06 when a coordinate has reached their value. Until then they make the
// calls that move the objects and test the end of the run once a pass, so a single call of the
// handler can contain several passes.
TEST_F(StateSequenceTest, TheFirstSequencesHandlersWaitOnTheirCountersAndAdvance) {
  {
    SCOPED_TRACE("0x211A at 21h: object 0 and 0x4DB7 set, 0x0506, one advance");
    m().At(0x4D3A) = 0x21, m().At(0x4E06) = 4;
    // The run is stopped just before the columns are drawn, where A still holds the 1 that was
    // stored to both bytes. After a complete run these registers belong to 0x0506.
    const RoutineRun call = RunArcadeRoutine(machine_, 0x211A, {}, 0x0506);
    EXPECT_EQ(call.pc, 0x0506);
    EXPECT_EQ(m().cpu.a, 1);
    EXPECT_EQ(m().At(0x4DA0), 1);
    EXPECT_EQ(m().At(0x4DB7), 1);
    Fresh();
    m().At(0x4D3A) = 0x21, m().At(0x4E06) = 4;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x211A);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(m().At(0x4E06), 5);
    EXPECT_EQ(m().At(0x4051), 0xFC) << "the columns filled";
    EXPECT_EQ(Count(run, 0x1806), 0);
  }
  // Each pass calls the mover twice and so takes two from the coordinate. From 20h one pass
  // reaches 1Eh, and from 24h it takes three. An odd start would step over 1Eh, as the end test is
  // for equality.
  for (const auto& [start, passes] : {std::pair<uint8_t, int>{0x20, 1}, {0x24, 3}}) {
    SCOPED_TRACE(fmt::format("0x211A at {:02X}h: the call run until 1Eh", start));
    Fresh();
    m().At(0x4D3A) = start, m().At(0x4E06) = 4;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x211A);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(m().At(0x4D3A), 0x1E);
    EXPECT_EQ(Count(run, 0x1806), 2 * passes);
    EXPECT_EQ(Count(run, 0x1B36), 2 * passes);
    EXPECT_EQ(Count(run, 0x0E23), passes);
    EXPECT_EQ(Count(run, 0x213F), passes) << "the end test once a pass";
    EXPECT_EQ(m().At(0x4E06), 5) << "then one advance";
    EXPECT_EQ(m().At(0x4DA0), 0);
    EXPECT_EQ(Count(run, 0x0506), 0);
  }
  {
    SCOPED_TRACE("0x2136 skips the two calls of the mover, then tests 0x4D3A");
    Fresh();
    m().At(0x4D3A) = 0x1E;
    // Entering at 0x2136 the coordinate is not changed, so it must already be at 1Eh for the run
    // to end.
    const RoutineRun run = RunArcadeRoutine(machine_, 0x2136);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(run.pcs.front(), 0x2136);
    EXPECT_EQ(Count(run, 0x1806), 0);
    EXPECT_EQ(Count(run, 0x1B36), 2);
    EXPECT_EQ(Count(run, 0x0E23), 1);
    EXPECT_EQ(m().At(0x4E06), 1);
  }
  {
    SCOPED_TRACE("the advance wraps FFh to 00h");
    Fresh();
    m().At(0x4E06) = 0xFF, m().cpu.f = C;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x212B).returned);
    EXPECT_EQ(m().At(0x4E06), 0x00);
    EXPECT_EQ(m().cpu.f & (Zf | H | C), Zf | H | C);
    EXPECT_EQ(m().cpu.HL(), 0x4E06);
  }
  // 0x2186: the mover twice (3Fh to 3Dh, 40h to 3Eh, 3Eh to 3Ch), then the
  // state back to 0 and a timer entry at 3Dh only.
  for (const auto& [start, resets] : {std::pair<uint8_t, bool>{0x3F, true}, {0x40, false}, {0x3E, false}}) {
    SCOPED_TRACE(fmt::format("0x2186 from {:02X}h", start));
    Fresh();
    Slots(false);
    m().At(0x4D3A) = start, m().At(0x4E06) = 5;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x2186);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(Count(run, 0x1806), 2);
    EXPECT_EQ(m().At(0x4E06), resets ? 0 : 5);
    EXPECT_EQ(m().At(0x4C90), resets ? 0x0A : 0);
    EXPECT_EQ(m().At(0x4C92), resets ? 0x06 : 0);
    EXPECT_EQ(Count(run, 0x2199), resets ? 1 : 0) << "the restart resumes at 0x2199";
  }
}

TEST_F(StateSequenceTest, TheInitialisingHandlerTakesTheFlippedStepAndQueuesItsTimer) {
  // The free and the full slot table give two different ways on, because RST 30h resumes either
  // behind its three bytes or at the first of them. Address 0x216A is thus data in one case and
  // the entry of a block in the other, and both ways have to advance the state once.
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "the slot table full: on at 0x216A, one advance" : "a free slot: on at 0x216D");
    Fresh();
    Slots(full);
    m().At(0x4D32) = 0x1E, m().At(0x4D3A) = 0x1E, m().At(0x4E06) = 2;
    // The two bytes start at FFh, so their zeros at the end come from this handler. It has to
    // clear them after it has called the initialiser, which sets bit 5 of the first.
    m().At(0x4D30) = 1, m().At(0x4EAC) = 0xFF, m().At(0x4EBC) = 0xFF;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x214B);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(Count(run, 0x1A70), 1);
    EXPECT_EQ(m().At(0x4EAC), 0) << "cleared after the initialiser set its bit 5";
    EXPECT_EQ(m().At(0x4EBC), 0);
    // The initialiser sets the flip byte 0x4DB5; 0x05A5 then requests code
    // 1 XOR 2 = 3 and its step, which 0x2160 makes current.
    EXPECT_EQ(m().At(0x4DB5), 0);
    EXPECT_EQ(m().At(0x4D30), 3);
    EXPECT_EQ(game::ArcadeReadWord(machine_, 0x4D1C), 0x4400);
    EXPECT_EQ(Count(run, 0x216A), full ? 1 : 0);
    EXPECT_EQ(Count(run, 0x216D), full ? 0 : 1);
    if (full) {
      EXPECT_EQ(m().At(0x4C90), 0x0F) << "no slot written";
      EXPECT_EQ(m().At(0x4E06), 3);
    } else {
      EXPECT_EQ(m().At(0x4C90), 0x0A);
      EXPECT_EQ(m().At(0x4C92), 0x05) << "the three bytes at 0x216A";
      // 0x4D32 1Eh is not 2Fh: the short run (object 0 twice, 0x0E23), whose
      // end test finds 0x4D3A at 1Eh and advances.
      EXPECT_EQ(Count(run, 0x1B36), 2);
      EXPECT_EQ(m().At(0x4E06), 3);
    }
  }
}

TEST_F(StateSequenceTest, TheSecondSequenceDrawsWaitsAndAdvancesItsOwnState) {
  // The table after the RST 20h has fourteen words. Only state 0 gets a real handler here, and the
  // others a lone RET, so that a wrong index returns quietly and is caught by the missing entry of
  // 0x21C2.
  for (uint16_t k = 0; k < 14; ++k) ProgramWord(uint16_t(0x21A6 + 2 * k), k == 0 ? 0x21C2 : 0x1065);
  {
    SCOPED_TRACE("state 0: 0x21C2's colours, then the two codes at IY after the columns are filled");
    Slots(false);
    const RoutineRun run = RunArcadeRoutine(machine_, 0x219E);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(Count(run, 0x21C2), 1);
    for (const uint16_t colour : {0x45D2, 0x45D3, 0x45F2, 0x45F3}) EXPECT_EQ(m().At(colour), 1) << std::hex << colour;
    EXPECT_EQ(m().At(0x45D4), 0);
    EXPECT_EQ(m().At(0x41D2), 0x60);
    // 0x0506 fills this column with FCh, and 61h is written over it afterwards. The cell one row
    // further on still holds FCh, which shows that the fill was done.
    EXPECT_EQ(m().At(0x41D3), 0x61) << "written after 0x0506 filled it with FCh";
    EXPECT_EQ(m().At(0x41F3), 0xFC);
    EXPECT_EQ(m().cpu.iy, 0x41D2);
    EXPECT_EQ(m().At(0x4C92), 0x07) << "the three bytes at 0x21DC";
    EXPECT_EQ(Count(run, 0x21DF), 1);
    EXPECT_EQ(m().At(0x4E07), 0) << "this handler does not advance";
  }
  // 77h and 78h are both accepted, and the two exits differ only in how many compares were made.
  // The value 79h in the exit table is refused.
  for (const uint8_t v : {0x77, 0x78}) {
    SCOPED_TRACE(fmt::format("0x21F5 with 4D01h = {:02X}h", v));
    Fresh();
    m().At(0x4D01) = v, m().At(0x4E07) = 2;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x21F5);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(run.pcs, (std::vector<uint16_t>{0x21F5, 0x2201, 0x21F0}));
    EXPECT_EQ(game::ArcadeReadWord(machine_, 0x4D4E), 0x2084);
    EXPECT_EQ(game::ArcadeReadWord(machine_, 0x4D50), 0x2084);
    EXPECT_EQ(m().At(0x4E07), 3);
    EXPECT_EQ(m().cpu.a, v) << "CP keeps A";
  }
  {
    SCOPED_TRACE("0x21E1 at 2Ch: A = 1, object 0 and 0x4DB7 set, 0x4E07 advanced");
    Fresh();
    m().At(0x4D3A) = 0x2C, m().At(0x4E07) = 1, m().At(0x4E06) = 7;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x21E1);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(m().cpu.a, 1);
    EXPECT_EQ(m().At(0x4DA0), 1);
    EXPECT_EQ(m().At(0x4DB7), 1);
    EXPECT_EQ(m().At(0x4E07), 2);
    EXPECT_EQ(m().At(0x4E06), 7);
  }
  // While these two handlers wait, they run the calls of the first sequence, whose end test
  // advances 0x4E06. With 0x4D3A at 20h one pass is enough to reach that end. Their own state at
  // 0x4E07 does not move until their own condition is met.
  for (const uint16_t entry : {0x21E1, 0x21F5}) {
    SCOPED_TRACE(fmt::format("{:04X} waiting: the call run advances 0x4E06, not 0x4E07", entry));
    Fresh();
    m().At(0x4D3A) = 0x20, m().At(0x4D01) = 0x10, m().At(0x4E07) = 1, m().At(0x4E06) = 7;
    const RoutineRun run = RunArcadeRoutine(machine_, entry);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(Count(run, 0x2130), 1);
    EXPECT_EQ(m().At(0x4E07), 1);
    EXPECT_EQ(m().At(0x4E06), 8);
    EXPECT_EQ(m().At(0x4DA0), 0);
  }
  {
    SCOPED_TRACE("the advance wraps FFh to 00h");
    Fresh();
    m().At(0x4E07) = 0xFF;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x21F0).returned);
    EXPECT_EQ(m().At(0x4E07), 0x00);
    EXPECT_EQ(m().cpu.HL(), 0x4E07);
  }
}

// --- The step sequencer -----------------------------------------------------------------

TEST_F(ArcadeMiddleTest, EveryBlockExitAndItsTStatesFrom1291) {
  // The counter is stored low byte first. DE is the limit, which the block at 0x12E5 expects from
  // the step that jumped to it.
  auto counter = [](uint16_t count, uint16_t de) {
    return Prep([count, de](ArcadeMachine& m) {
      m.At(0x4DC5) = uint8_t(count), m.At(0x4DC6) = uint8_t(count >> 8), m.cpu.SetDE(de);
    });
  };
  std::vector<Exit> cases = {
      // 13 + 11.
      {0x1291, "RST 20h", Bytes({}), 0x0020, 24, 0x1295},
      // 16 + 6 + 16 + 10 + 4 + 15, + 11 or + 5 + 7 + 13 + 10.
      {0x12B7, "counting", counter(0x0000, 0), kRet, 78, 0},
      {0x12B7, "0078h", counter(0x0077, 0), kRet, 102, 0},
      // 10 + 17; 7 + 10.
      {0x12CB, "CALL 267Eh", Bytes({}), 0x267E, 27, 0x12D1},
      {0x12D1, "into 12D6h", Bytes({}), 0x12D6, 17, 0},
      // 4 + 13 + 4 + 13 + 4 + 12, or + 7 + 4 + 7 + 4.
      {0x12D6, "selector zero", Bytes({{0x4E72, 0x0F}, {0x4E09, 0xF0}}), 0x12E5, 50, 0},
      {0x12D6, "selector set", Bytes({{0x4E72, 0x01}, {0x4E09, 0x03}}), 0x12E5, 60, 0},
      // 4 + 13 + 16 + 6 + 16 + 4 + 15, + 11 or + 5 + 10 + 11 + 10.
      {0x12E5, "counting", counter(0x0000, 0x0005), kRet, 85, 0},
      {0x12E5, "at the limit", counter(0x0004, 0x0005), kRet, 110, 0},
      // 10 + 15 + 7 + 10 + 10; 10 + 10 + 7 + 10 + 10.
      {0x12F9, "JP 12D6h", Bytes({}), 0x12D6, 52, 0},
      {0x1346, "JP 12D6h", Bytes({}), 0x12D6, 47, 0},
      // 7 + 13 + 16 + 6 + 16 + 10 + 4 + 15, + 11 or + 5 + 10 + 11 + 10 + 11 + 17.
      {0x1353, "counting", counter(0x0000, 0), kRet, 98, 0},
      {0x1353, "01B8h", counter(0x01B7, 0), 0x2675, 151, 0x1371},
      {0x1371, "RET", Bytes({}), kRet, 31, 0},
  };
  // 7 + 10 + 10.
  for (const uint16_t entry : {0x1306, 0x130E, 0x1316, 0x131E, 0x1326, 0x132E, 0x1336, 0x133E}) {
    // These eight steps differ only in the code they load into E's companion registers and in the
    // limit, so each costs 7 + 10 + 10 before it joins the common part at 0x12D6.
    cases.push_back({entry, "JP 12D6h", Bytes({}), 0x12D6, 27, 0});
  }
  CheckMiddleExits(cases);
}

// The sequencer from its dispatch at 0x1291 on a table of the steps in
// order (index 0 the first count, 1-4 the lone RET, then one step an
// index from 5), the last range's two routines lone RETs.
TEST_F(ArcadeMiddleTest, EachStepWritesItsCodeAndHandsOverWhenTheCounterEqualsItsLimit) {
  // The index at 0x4DA5 selects the step. The entries 1 to 4 do nothing, as those values are the
  // slot numbers another routine records there, and the steps proper begin at 5.
  const uint16_t table[17] = {0x12B7, 0x1065, 0x1065, 0x1065, 0x1065, 0x12CB, 0x12F9, 0x1306, 0x130E,
                              0x1316, 0x131E, 0x1326, 0x132E, 0x1336, 0x133E, 0x1346, 0x1353};
  for (uint16_t k = 0; k < 17; ++k) ProgramWord(uint16_t(0x1295 + 2 * k), table[k]);
  Ret(0x267E), Ret(0x2675);
  auto setCounter = [this](uint16_t v) { game::ArcadeWriteWord(machine_, 0x4DC5, v); };
  auto counter = [this]() { return uint16_t(game::ArcadeReadWord(machine_, 0x4DC5)); };
  auto run = [this]() {
    const RoutineRun r = RunArcadeRoutine(machine_, 0x1291);
    EXPECT_TRUE(r.returned);
    return r;
  };
  {
    SCOPED_TRACE("index 0 counts to 0078h, then names step 5");
    // The counter is incremented before it is compared, so it has to start two short of 0078h for
    // the first call to miss and the second to hit. On the hit the index becomes 5, which skips
    // the idle entries.
    setCounter(0x0076);
    run();
    EXPECT_EQ(counter(), 0x0077);
    EXPECT_EQ(m().At(0x4DA5), 0);
    run();
    EXPECT_EQ(m().At(0x4DA5), 5);
    EXPECT_EQ(m().At(0x4C0A), 0) << "no code byte";
  }
  struct StepCase {
    uint8_t index;
    uint8_t code;
    uint16_t limit;
  };
  // Each step has a code byte and an absolute limit. The counter is not reset between steps, so a
  // step lasts for the difference to the limit before it: step 6 runs from 00B4h to 00C3h, which
  // is 15 passes.
  const std::vector<StepCase> steps = {{5, 0x34, 0x00B4},  {6, 0x35, 0x00C3},  {7, 0x36, 0x00D2},  {8, 0x37, 0x00E1},
                                       {9, 0x38, 0x00F0},  {10, 0x39, 0x00FF}, {11, 0x3A, 0x010E}, {12, 0x3B, 0x011D},
                                       {13, 0x3C, 0x012C}, {14, 0x3D, 0x013B}, {15, 0x3E, 0x0159}, {16, 0x3F, 0x01B8}};
  for (const bool selector : {false, true}) {
    for (const StepCase& s : steps) {
      SCOPED_TRACE(fmt::format("index {}, selector {}", s.index, selector));
      Fresh();
      m().At(0x4E72) = selector ? 0x81 : 0x80, m().At(0x4E09) = 0x01;
      m().At(0x4DA5) = s.index, m().At(0x4EBC) = 0x01, m().At(0x4E14) = 5, m().At(0x4E15) = 0, m().At(0x4E04) = 3;
      // Two calls are made for each step. The first brings the counter to one below its limit and
      // has to write the code but keep the index. The second reaches the limit and hands over.
      setCounter(uint16_t(s.limit - 2));
      const RoutineRun first = run();
      const bool last = s.index == 16;
      // The last step's code byte takes no selector bits.
      EXPECT_EQ(m().At(0x4C0A), selector && !last ? uint8_t(s.code | 0xC0) : s.code);
      EXPECT_EQ(counter(), uint16_t(s.limit - 1));
      EXPECT_EQ(m().At(0x4DA5), s.index) << "one short of the limit";
      EXPECT_EQ(std::count(first.pcs.begin(), first.pcs.end(), 0x267E), s.index == 5 ? 1 : 0);
      const RoutineRun second = run();
      EXPECT_EQ(counter(), s.limit);
      EXPECT_EQ(int(m().At(0x4DA5)), last ? 16 : s.index + 1);
      // Two of the steps also change 0x4EBC on handing over: index 6 adds bit 4 to what is there,
      // giving 11h, and index 15 replaces the byte by 20h. All others must leave the 01h alone.
      EXPECT_EQ(m().At(0x4EBC), s.index == 15 ? 0x20 : s.index == 6 ? 0x11 : 0x01);
      EXPECT_EQ(std::count(second.pcs.begin(), second.pcs.end(), 0x2675), last ? 1 : 0);
      // On its limit the last step takes one from 0x4E14 and from 0x4E15, where 0 wraps to FFh,
      // and adds one to 0x4E04. Its index stays at 16, so something else has to restart the
      // sequence.
      EXPECT_EQ(m().At(0x4E14), last ? 4 : 5);
      EXPECT_EQ(m().At(0x4E15), last ? 0xFF : 0);
      EXPECT_EQ(m().At(0x4E04), last ? 4 : 3);
    }
  }
  {
    SCOPED_TRACE("the last step calls 0x2675 with HL = 0x4E15 and returns with HL = 0x4E04");
    Fresh();
    m().At(0x4DA5) = 16;
    setCounter(0x01B7);
    const RoutineRun toCall = RunArcadeRoutine(machine_, 0x1291, {}, 0x2675);
    EXPECT_EQ(toCall.pc, 0x2675);
    EXPECT_EQ(m().cpu.HL(), 0x4E15);
    Fresh();
    m().At(0x4DA5) = 16;
    setCounter(0x01B7);
    run();
    EXPECT_EQ(m().cpu.HL(), 0x4E04);
  }
  {
    SCOPED_TRACE("equality only: past its limit a step counts on through the wrap");
    Fresh();
    m().At(0x4DA5) = 7;
    // The limit of this step is 00D2h, and the counter is already one beyond it. As only equality
    // ends a step, the counter has to run through FFFFh and come back before the step can end.
    setCounter(0x00D3);
    run();
    EXPECT_EQ(m().At(0x4DA5), 7);
    setCounter(0xFFFF);
    run();
    EXPECT_EQ(counter(), 0x0000);
    EXPECT_EQ(m().At(0x4DA5), 7);
    setCounter(0x00D1);
    run();
    EXPECT_EQ(m().At(0x4DA5), 8) << "at 00D2h again";
  }
}

// --- The slot searches ------------------------------------------------------------------

TEST_F(ArcadeMiddleTest, EveryBlockExitAndItsTStatesFrom171D) {
  // The proximity blocks expect a slot number in B, the window in C and the address of the
  // reference in IX, as the first block leaves them. All the pairs are zero in fresh RAM, so a
  // slot is near unless a row moves something.
  auto near = [](std::initializer_list<std::pair<uint16_t, uint8_t>> list) {
    std::vector<std::pair<uint16_t, uint8_t>> v(list);
    return Prep([v](ArcadeMachine& m) {
      m.cpu.b = 4, m.cpu.c = 4, m.cpu.ix = 0x4D08;
      for (const auto& [a, b] : v) m.At(a) = b;
    });
  };
  std::vector<Exit> cases = {
      // 7 + 20 + 13 + 4 + 12; + 7 + 16 + 4 + 15 + 10 - 12.
      {0x171D, "held", Bytes({{0x4DAF, 1}}), 0x1732, 56, 0},
      {0x171D, "another word", Bytes({{0x4D37, 1}}), 0x1732, 96, 0},
      {0x171D, "the key", Bytes({}), 0x1763, 96, 0},
      {0x1762, "into 1763h", Bytes({}), 0x1763, 4, 0},
      // 4 + 13 + 13 + 4 + 11; + 5 - 11 + 4 + 7 + 10 + 11 + 7 + 4 + 11; + 5 - 11 + 4 + 13 + 10 + 11 + 7 + 4 + 17.
      {0x1763, "no slot", Prep([](ArcadeMachine& m) { m.cpu.b = 0; }), kRet, 45, 0},
      {0x1763, "flag B clear", Prep([](ArcadeMachine& m) { m.cpu.b = 3; }), kRet, 93, 0},
      {0x1763, "CALL 2A5Ah", Prep([](ArcadeMachine& m) { m.cpu.b = 1, m.At(0x4DA7) = 1; }), 0x2A5A, 153, 0x1783},
      // 10 + 15 + 10.
      {0x1783, "RET", Bytes({}), kRet, 35, 0},
      // 13 + 4 + 11; + 5 + 13 + 4 + 11; then 13 + 4 + 5 + 13 + 4 + 5 + 7 + 7 + 14 and the slot test of 4.
      {0x1789, "4DA4h set", Bytes({{0x4DA4, 1}}), kRet, 28, 0},
      {0x1789, "mode zero", Bytes({}), kRet, 50, 0},
      {0x1789, "held", Bytes({{0x4DA6, 1}, {0x4DAF, 1}}), 0x17B4, 101, 0},
      {0x1789, "first byte out", Bytes({{0x4DA6, 1}, {0x4D08, 1}}), 0x17B4, 144, 0},
      {0x1789, "second byte out", Bytes({{0x4DA6, 1}, {0x4D07, 4}}), 0x17B4, 185, 0},
      {0x1789, "near", Bytes({{0x4DA6, 1}, {0x4D06, 3}, {0x4D07, 3}}), 0x1763, 185, 0},
      // 4 + 7 + 10.
      {0x1802, "JP 1763h", Bytes({}), 0x1763, 14, 0},
  };
  // The key tests of slots 3-1: 4 + 13 + 4 + 12; + 7 - 12 + 16 + 4 + 15 + 10.
  for (const auto& [entry, hold, word, next] : {std::tuple<uint16_t, uint16_t, uint16_t, uint16_t>{0x1732, 0x4DAE, 0x4D35, 0x1742},
                                                {0x1742, 0x4DAD, 0x4D33, 0x1752}, {0x1752, 0x4DAC, 0x4D31, 0x1762}}) {
    // A slot that is held is passed over before its word is read, which is why this exit is the
    // cheapest. The next block repeats the test for the slot with the next lower number.
    cases.push_back({entry, "held", Bytes({{hold, 1}}), next, 33, 0});
    cases.push_back({entry, "another word", Bytes({{word, 1}}), next, 73, 0});
    cases.push_back({entry, "the key", Bytes({}), 0x1763, 73, 0});
  }
  // The proximity tests of slots 3-1: 4 + 13 + 4 + 12; + 7 - 12 + 13 + 19 + 4 + 12; + 7 - 12 + 13 + 19 + 4 + 10.
  for (const auto& [entry, hold, pair, next] : {std::tuple<uint16_t, uint16_t, uint16_t, uint16_t>{0x17B4, 0x4DAE, 0x4D04, 0x17CE},
                                                {0x17CE, 0x4DAD, 0x4D02, 0x17E8}, {0x17E8, 0x4DAC, 0x4D00, 0x1802}}) {
    cases.push_back({entry, "held", near({{hold, 1}}), next, 33, 0});
    cases.push_back({entry, "first byte out", near({{0x4D08, 1}}), next, 76, 0});
    cases.push_back({entry, "second byte out", near({{uint16_t(pair + 1), 4}}), next, 117, 0});
    cases.push_back({entry, "near", near({}), 0x1763, 117, 0});
  }
  CheckMiddleExits(cases);
}

// The search compares the word at 0x4D39 with the cell pairs of the slots from 4 down to 1,
// leaving out those that are held. The number found, or 0, is stored at 0x4DA4 and 0x4DA5. If the
// slot's flag B is set, 0x4DA5 is cleared again and the event count goes up.
TEST_F(ArcadeMiddleTest, TheKeySearchRecordsTheFirstSlotFromFourAndCountsItsEvent) {
  Ret(0x2A5A);
  struct Case {
    std::string name;
    // The arrays are in slot order, so index 0 is slot 1, while the search goes the other way. In
    // the second case both slot 2 and slot 4 hold the key, and 4 has to be found.
    std::array<uint8_t, 4> hold;    // slots 1-4
    std::array<uint16_t, 4> word;   // slots 1-4
    std::array<uint8_t, 4> flagB;   // slots 1-4
    uint8_t events;                 // 0x4DD0 before
    uint8_t slot;                   // found
    bool counted;
  };
  constexpr uint16_t K = 0x2A3B;
  const std::vector<Case> cases = {
      {"every slot held: none", {1, 1, 1, 1}, {K, K, K, K}, {1, 1, 1, 1}, 7, 0, false},
      {"slots 4 and 2 hold the key: 4 wins", {0, 0, 0, 0}, {0x1111, K, 0x3333, K}, {0, 0, 0, 0}, 7, 4, false},
      {"slot 3 with its flag B clear: recorded only", {0, 0, 0, 0}, {0, 0, K, 0}, {1, 1, 0, 1}, 7, 3, false},
      {"slot 4 held, slot 3 holds the key", {0, 0, 0, 1}, {0, 0, K, K}, {0, 0, 0, 0}, 7, 3, false},
      {"slot 1 with flag B and 4DD0h at FFh", {0, 0, 0, 0}, {K, 0, 0, 0}, {1, 0, 0, 0}, 0xFF, 1, true},
      {"the key in no word", {0, 0, 0, 0}, {0, 1, 2, 3}, {1, 1, 1, 1}, 7, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    game::ArcadeWriteWord(machine_, 0x4D39, K);
    for (uint16_t k = 0; k < 4; ++k) {
      m().At(uint16_t(0x4DAC + k)) = c.hold[k];
      game::ArcadeWriteWord(machine_, uint16_t(0x4D31 + 2 * k), c.word[k]);
      m().At(uint16_t(0x4DA7 + k)) = c.flagB[k];
    }
    // The two result bytes start at 9, so a search that finds nothing still has to write its 0 to
    // both.
    m().At(0x4DA4) = 9, m().At(0x4DA5) = 9, m().At(0x4DD0) = c.events, m().At(0x4EBC) = 0x01;
    const RoutineRun toCall = RunArcadeRoutine(machine_, 0x171D, {}, 0x2A5A);
    if (c.counted) {
      ASSERT_EQ(toCall.pc, 0x2A5A);
      // The count is raised first and B gets one more than the new count. From FFh the count
      // becomes 00h and B 01h, so both wrap.
      EXPECT_EQ(m().cpu.b, uint8_t(c.events + 2)) << "the new count plus one";
      EXPECT_EQ(m().cpu.HL(), 0x4DD0);
      EXPECT_EQ(m().cpu.a, 0);
      EXPECT_EQ(m().cpu.d, 0);
      EXPECT_EQ(m().cpu.e, c.slot);
      EXPECT_EQ(m().At(0x4EBC), 0x01) << "bit 3 set after the call";
      // The first run was stopped at the call, to look at the registers. The rest of the routine
      // is then run from the address where the call would have returned.
      ASSERT_TRUE(RunArcadeRoutine(machine_, 0x1783).returned);
    } else {
      EXPECT_TRUE(toCall.returned);
      EXPECT_EQ(std::count(toCall.pcs.begin(), toCall.pcs.end(), 0x1763), 1);
    }
    EXPECT_EQ(m().At(0x4DA4), c.slot);
    EXPECT_EQ(m().At(0x4DA5), c.counted ? 0 : c.slot);
    EXPECT_EQ(m().At(0x4DD0), c.counted ? uint8_t(c.events + 1) : c.events);
    EXPECT_EQ(m().At(0x4EBC), c.counted ? 0x09 : 0x01);
    EXPECT_EQ(m().cpu.DE(), c.slot != 0 ? c.slot : K) << "DE the key, or the slot number the result put there";
  }
}

// A slot is near when its pair lies 0 to 3 units above the reference in both coordinates. The
// difference is taken as an unsigned byte and compared with 4, so one unit below gives FFh and is
// outside. The window is not centred on the reference.
TEST_F(ArcadeMiddleTest, TheProximitySearchTakesTheFirstSlotWithinTheWindowAboveTheReference) {
  // The reference (80h, 40h); slot s's pair the reference plus (dx, dy),
  // the other slots held.
  struct Offset {
    uint8_t dx, dy;
    bool near;
  };
  const std::vector<Offset> offsets = {{0, 0, true},     {3, 3, true},     {4, 0, false}, {0, 4, false},
                                       {0xFF, 0, false}, {0, 0xFF, false}, {3, 0, true},  {0, 3, true}};
  for (uint8_t slot = 1; slot <= 4; ++slot) {
    for (const Offset& o : offsets) {
      SCOPED_TRACE(fmt::format("slot {}, ({}, {})", slot, o.dx, o.dy));
      Fresh();
      m().At(0x4D08) = 0x80, m().At(0x4D09) = 0x40, m().At(0x4DA6) = 1;
      for (uint8_t k = 1; k <= 4; ++k) {
        // All slots get the same pair and only one is not held, so the result names the slot by
        // its hold byte alone. This also shows that a held slot that is near is not taken.
        m().At(uint16_t(0x4DAB + k)) = k == slot ? 0 : 1;
        m().At(uint16_t(0x4CFE + 2 * k)) = uint8_t(0x80 + o.dx), m().At(uint16_t(0x4CFF + 2 * k)) = uint8_t(0x40 + o.dy);
      }
      const RoutineRun run = RunArcadeRoutine(machine_, 0x1789);
      ASSERT_TRUE(run.returned);
      EXPECT_EQ(m().At(0x4DA4), o.near ? slot : 0);
      EXPECT_EQ(m().At(0x4DA5), o.near ? slot : 0);
      EXPECT_EQ(m().cpu.c, 4);
      EXPECT_EQ(m().cpu.ix, 0x4D08);
    }
  }
  {
    SCOPED_TRACE("slots 3 and 1 both near: 3, the first counted down");
    Fresh();
    // Slots 4 and 2 are held. Slots 3 and 1 are both within the window, and slot 1 lies exactly on
    // the reference, so the search takes the first it meets and not the closest.
    m().At(0x4D08) = 0x80, m().At(0x4D09) = 0x40, m().At(0x4DA6) = 1, m().At(0x4DAF) = 1, m().At(0x4DAD) = 1;
    m().At(0x4D04) = 0x81, m().At(0x4D05) = 0x41, m().At(0x4D00) = 0x80, m().At(0x4D01) = 0x40;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x1789).returned);
    EXPECT_EQ(m().At(0x4DA4), 3);
  }
  // A slot that is already recorded, or a mode of zero, ends the call in its first block. 0x4DA5
  // keeps its 7, so the earlier result is not overwritten by a second search.
  for (const auto& [recorded, mode] : {std::pair<uint8_t, uint8_t>{2, 1}, {0, 0}}) {
    SCOPED_TRACE(fmt::format("4DA4h {} and the mode {}: nothing searched", recorded, mode));
    Fresh();
    m().At(0x4DA4) = recorded, m().At(0x4DA6) = mode, m().At(0x4DA5) = 7;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x1789);
    EXPECT_EQ(run.pcs, std::vector<uint16_t>{0x1789}) << "slot 4 at the reference would match";
    EXPECT_EQ(m().At(0x4DA4), recorded);
    EXPECT_EQ(m().At(0x4DA5), 7);
  }
  // Entered at slot 3's test as the start leaves it (B = 4), with other C
  // and IX: the window and the reference are the registers'.
  struct Entry {
    std::string name;
    uint8_t c;
    uint16_t ix;
    bool heldAll;
    uint8_t found;
  };
  for (const Entry& e : {Entry{"C = 0: no slot", 0, 0x4D08, false, 0}, Entry{"every hold byte set", 4, 0x4D08, true, 0},
                         Entry{"IX at a reference of 0x4D40", 4, 0x4D40, false, 2}}) {
    SCOPED_TRACE(e.name);
    Fresh();
    // With the pairs set here, slot 2 is at (50h, 50h). Against 0x4D08 the first difference is 50h
    // - 52h = FEh and outside. Against 0x4D40 the differences are 1 and 2, both inside. The answer
    // thus depends on which reference IX points at.
    for (uint16_t a = 0x4D00; a < 0x4D06; ++a) m().At(a) = 0x50;  // slots 1-3 at (50h, 50h)
    m().At(0x4D04) = 0x60;                                          // slot 3 away from either reference
    m().At(0x4D08) = 0x52, m().At(0x4D09) = 0x50, m().At(0x4D40) = 0x4F, m().At(0x4D41) = 0x4E;  // slot 2 near the second only
    m().At(0x4D00) = 0x40;  // slot 1 below both
    if (e.heldAll) m().At(0x4DAC) = m().At(0x4DAD) = m().At(0x4DAE) = 1;
    m().cpu.b = 4, m().cpu.c = e.c, m().cpu.ix = e.ix;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x17B4, {}, 0x1763);
    EXPECT_EQ(run.pc, 0x1763);
    // B is counted down as slots are passed, so it is the slot number at a match and 0 after the
    // last one. Both endings go on at 0x1763, which needs only B to tell them apart.
    EXPECT_EQ(m().cpu.b, e.found);
    if (e.found == 0) {
      EXPECT_EQ(m().cpu.f & (Zf | N), Zf | N) << "the decrement to 0";
    } else {
      EXPECT_TRUE(m().cpu.f & C) << "the match's compare";
    }
  }
}

}  // namespace
