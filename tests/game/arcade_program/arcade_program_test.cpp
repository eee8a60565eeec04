// The arcade program's first blocks: the instruction forms (counts, flags
// and memory order), the block contract at the step and dispatcher, every
// block exit with its T-states, the routines' behaviour, one interrupt end
// to end and the written block table.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "arcade_fixture.h"
#include "game/arcade_machine/arcade_cpu.h"
#include "game/arcade_machine/arcade_machine.h"
#include "game/arcade_program/arcade_instructions.h"
#include "game/arcade_program/arcade_program.h"
#include "rex/ppc/function_table.h"

namespace {

using game::ArcadeMachine;

// Each access the instruction forms make, with the counter at that moment.
struct Access {
  // The four kinds keep a word access apart from two byte accesses, so a form that split a push
  // into two bytes would not match the expected trace.
  char kind;  // r, w (bytes), R, W (words)
  uint16_t address;
  uint16_t value;
  // The processor's counter when the access was made. It shows whether a form added its T-states
  // before touching memory, which the final total alone could not tell.
  uint32_t tstates;
  bool operator==(const Access&) const = default;
};
// The trace is global because the functions of RecordingMemory are static and have no object to
// keep it in. It grows until somebody clears it, which Fresh does and the loop over the forms does
// again after each set-up.
std::vector<Access> g_trace;

// A memory policy for the instruction forms: each function passes the access on to the real
// machine and notes it in g_trace. A read is noted after it is made, since its value is needed,
// and a write before it is made. The counter is taken from the machine itself, so the forms must
// have stored their count there by then.
struct RecordingMemory {
  static uint32_t Counter(uint32_t machine) { return rex::GuestRef<ArcadeMachine>(machine)->cpu.tstates; }
  static uint8_t Read(uint32_t machine, uint16_t a) {
    const uint8_t v = uint8_t(game::ArcadeReadByte(machine, a));
    g_trace.push_back({'r', a, v, Counter(machine)});
    return v;
  }
  static uint16_t ReadWord(uint32_t machine, uint16_t a) {
    const uint16_t v = uint16_t(game::ArcadeReadWord(machine, a));
    g_trace.push_back({'R', a, v, Counter(machine)});
    return v;
  }
  static void Write(uint32_t machine, uint16_t a, uint8_t v) {
    g_trace.push_back({'w', a, v, Counter(machine)});
    game::ArcadeWriteByte(machine, a, v);
  }
  static void WriteWord(uint32_t machine, uint16_t a, uint16_t v) {
    g_trace.push_back({'W', a, v, Counter(machine)});
    game::ArcadeWriteWord(machine, a, v);
  }
};
using Z = game::ArcadeZ80<RecordingMemory>;

// The flag bits of F. Bits 5 and 3, together 0x28, have no name here; cases that start with F =
// 0x28 show that an operation leaves them alone. Zf carries a suffix because Z is already the name
// of the alias above.
constexpr uint8_t S = 0x80, Zf = 0x40, H = 0x10, PV = 0x04, N = 0x02, C = 0x01;
// The stack lies inside the RAM that Fresh clears. A push from here goes to 0x4EFE, and words laid
// out by Stack start at 0x4F00 itself.
constexpr uint16_t kStackTop = 0x4F00;

// The fixture for all the tests of the arcade program. A test prepares RAM, ports and registers,
// then either sends one block through Dispatch, to look at its exit and its T-states, or runs a
// whole routine through RunArcadeRoutine, to look at the path and the results. Some members are
// public because the case tables' lambdas and CheckExits use them from outside the class.
class ArcadeProgramTest : public vk8test::ArcadeFixture {
 public:
  void SetUp() override {
    ArcadeFixture::SetUp();
    // The dispatcher finds blocks through this table, so it has to be written before the first
    // block is dispatched or replaced by a fake.
    game::WriteArcadeBlockTable();
    machine_ = NewMachine();
    Fresh();
  }
  // The machine restarted, RAM cleared, SP at kStackTop, the ports idle.
  void Fresh() {
    // The restart comes first because it overwrites RAM: tests that provoke one find 0xFF at
    // 0x4800 afterwards. Clearing RAM before it would be lost. Blocks faked and program bytes
    // written by a test are not undone here, so a test sets those up once and calls Fresh between
    // its parts.
    game::RestartArcadeMachine(machine_);
    for (uint32_t a = 0x4000; a < 0x5000; ++a) m().At(a) = 0;
    // The inputs are read active low, so 0xFF means nothing pressed. The cases that press
    // something clear a bit, such as 0xEF for bit 4.
    for (uint8_t& p : m().ports) p = 0xFF;
    m().cpu.sp = kStackTop;
    g_trace.clear();
  }
  ArcadeMachine& m() { return M(machine_); }
  // Words on the stack from SP upward (the first is popped first).
  void Stack(std::initializer_list<uint16_t> words) {
    // The words are written upward from SP but SP itself stays, as if they had been pushed
    // earlier. Calling this twice without moving SP therefore replaces the first words, which the
    // case for 0x01DA relies on.
    uint16_t at = m().cpu.sp;
    for (uint16_t w : words) game::ArcadeWriteWord(machine_, at, w), at = uint16_t(at + 2);
  }
  uint16_t Word(uint16_t a) { return uint16_t(game::ArcadeReadWord(machine_, a)); }
  // One block through the dispatcher: the next PC, with the T-states added.
  std::pair<uint16_t, uint32_t> Dispatch(uint16_t pc) {
    // The counter starts at 0, so what it holds afterwards is the cost of this one block. The
    // expected return value of 1 means that a block was found; for a PC without one the dispatcher
    // returns 0 and restarts the machine.
    m().cpu.pc = pc;
    m().cpu.tstates = 0;
    EXPECT_EQ(game::ArcadeBlockDispatch(machine_), 1u) << std::hex << pc;
    return {m().cpu.pc, m().cpu.tstates};
  }
  // Fake lone RETs for the routines of later ranges that these call.
  void FakeLaterRoutines() {
    // These stand in for routines outside the part being tested. Each is a lone RET, so a caller
    // goes on at once and the path and T-states of a run depend only on the blocks under test.
    for (uint16_t pc : {0x070E, 0x202D, 0x230B, 0x03C8, 0x039D, 0x1490, 0x141F, 0x02AD, 0x02FD, 0x2D0C, 0x2CC1,
                        0x02DF, 0x0286}) {
      Ret(pc);
    }
  }
  // Fake lone RETs for the routines of later ranges that 0x0286-0x0739 call.
  void FakeCommandRoutines() {
    for (uint16_t pc : {0x0879, 0x2BA1, 0x1017, 0x0E23, 0x0C0D, 0x0BD6, 0x1EFE, 0x1F25, 0x1F4C, 0x1F73, 0x2C5E, 0x2B6A,
                        0x0814}) {
      Ret(pc);
    }
  }
  // The digit limits, the timer handler table and the handler's bytes.
  void ProgramData() {
    // Two limits for each of four counters, the low digit's and then the high digit's. A counter
    // at 0x59 becomes 0x5A, whose low digit has reached 0x0A, then 0x60, which is the high limit,
    // so it goes to 0 and carries. The last pair lets the fourth counter run to 0x99.
    Program(0x0219, {0x0A, 0x60, 0x0A, 0x60, 0x0A, 0x60, 0x0A, 0xA0});
    // Handler 0 is the block at 0x0263, an RST 28h whose two operand bytes follow at 0x0264 and
    // whose end is the RET at 0x0266. The other nine handlers are the lone RET, so a timer with
    // another number would do nothing.
    ProgramWord(0x0247, 0x0263);
    for (uint16_t k = 1; k < 10; ++k) ProgramWord(uint16_t(0x0247 + 2 * k), game::kArcadeSharedRetEntry);
    Program(0x0264, {0x21, 0x43});
    Program(0x0266, {0xC9});
  }
  uint32_t machine_ = 0;
};

// --- Instruction forms ---------------------------------------------------------

struct FormCase {
  // One instruction form or a short series of them. Setup and check may be null, and the loop
  // tests for that before calling them. The run returns the next PC if the forms left the block
  // and nothing if they fell through, which is how taken and untaken branches are told apart.
  std::string name;
  std::function<void(ArcadeMachine&)> setup;
  std::function<std::optional<uint32_t>(Z&)> run;  // the next PC when the forms leave
  uint32_t tstates;
  std::function<void(ArcadeMachine&, std::optional<uint32_t>)> check;
};

TEST_F(ArcadeProgramTest, InstructionFormsCountSetFlagsAndAccessMemoryInOrder) {
  // F is cleared for the untaken conditions, so Z is certainly 0 whatever the restart left in it.
  auto regs = [](ArcadeMachine& m) { m.cpu.f = 0; };
  const std::vector<FormCase> cases = {
      {"JP Z counts 10 taken", [](ArcadeMachine& m) { m.cpu.f = Zf; },
       [](Z& z) -> std::optional<uint32_t> { return z.JpIf(z.Z()) ? std::optional(z.Exit(0x1234)) : std::nullopt; }, 10,
       [](ArcadeMachine&, std::optional<uint32_t> to) { EXPECT_EQ(to, 0x1234u); }},
      {"JP Z counts 10 not taken", regs,
       [](Z& z) -> std::optional<uint32_t> { return z.JpIf(z.Z()) ? std::optional(z.Exit(0x1234)) : std::nullopt; }, 10,
       [](ArcadeMachine&, std::optional<uint32_t> to) { EXPECT_FALSE(to); }},
      {"JR Z counts 12 taken", [](ArcadeMachine& m) { m.cpu.f = Zf; },
       [](Z& z) -> std::optional<uint32_t> { return z.JrIf(z.Z()) ? std::optional(z.Exit(1)) : std::nullopt; }, 12,
       nullptr},
      {"JR Z counts 7 not taken", regs,
       [](Z& z) -> std::optional<uint32_t> { return z.JrIf(z.Z()) ? std::optional(z.Exit(1)) : std::nullopt; }, 7,
       nullptr},
      {"CALL Z taken counts 17 and pushes after counting", [](ArcadeMachine& m) { m.cpu.f = Zf; },
       [](Z& z) { return z.CallIf(z.Z(), 0x0042, 0x1003); }, 17,
       [](ArcadeMachine& m, std::optional<uint32_t> to) {
         EXPECT_EQ(to, 0x0042u);
         EXPECT_EQ(m.cpu.sp, kStackTop - 2);
         // The trace proves the order: the push of 0x1003 at 0x4EFE already sees 17 in the
         // counter. A form that pushed first and counted afterwards would record 0 here and still
         // end with the same total.
         EXPECT_EQ(g_trace, (std::vector<Access>{{'W', kStackTop - 2, 0x1003, 17}}));
       }},
      {"CALL Z counts 10 not taken, no push", regs, [](Z& z) { return z.CallIf(z.Z(), 0x0042, 0x1003); }, 10,
       [](ArcadeMachine& m, std::optional<uint32_t> to) {
         EXPECT_FALSE(to);
         // The untaken call must leave memory and SP alone, not push and take it back.
         EXPECT_TRUE(g_trace.empty());
         EXPECT_EQ(m.cpu.sp, kStackTop);
       }},
      {"RET Z taken counts 11 and pops", [](ArcadeMachine& m) { m.cpu.f = Zf; },
       [](Z& z) { return z.RetIf(z.Z()); }, 11,
       [](ArcadeMachine& m, std::optional<uint32_t> to) {
         EXPECT_EQ(to, 0x2211u);
         EXPECT_EQ(m.cpu.sp, kStackTop + 2);
         // The word popped is the 0x2211 that the loop lays on the stack for every case, read with
         // all 11 T-states already counted.
         EXPECT_EQ(g_trace, (std::vector<Access>{{'R', kStackTop, 0x2211, 11}}));
       }},
      {"RET Z counts 5 not taken", regs, [](Z& z) { return z.RetIf(z.Z()); }, 5,
       [](ArcadeMachine& m, std::optional<uint32_t> to) {
         EXPECT_FALSE(to);
         EXPECT_EQ(m.cpu.sp, kStackTop);
       }},
      {"DJNZ with B = 1 falls through with B = 0 (8)", [](ArcadeMachine& m) { m.cpu.b = 1; },
       [](Z& z) -> std::optional<uint32_t> { return z.Djnz() ? std::optional(z.Exit(7)) : std::nullopt; }, 8,
       [](ArcadeMachine& m, std::optional<uint32_t> to) {
         EXPECT_FALSE(to);
         EXPECT_EQ(m.cpu.b, 0);
       }},
      {"DJNZ with B = 0 is taken with B = 0xFF (13)", [](ArcadeMachine& m) { m.cpu.b = 0; },
       [](Z& z) -> std::optional<uint32_t> { return z.Djnz() ? std::optional(z.Exit(7)) : std::nullopt; }, 13,
       [](ArcadeMachine& m, std::optional<uint32_t> to) {
         // B is decremented before it is tested, so starting from 0 it becomes 0xFF and the loop
         // is taken. This is what makes a loop count of 0 mean 256 passes, as the fill at 0x0008
         // uses it.
         EXPECT_EQ(to, 7u);
         EXPECT_EQ(m.cpu.b, 0xFF);
       }},
      {"LDIR of 12 bytes: 247, read then write ascending, H P/V N clear",
       [](ArcadeMachine& m) {
         m.cpu.SetHL(0x4100), m.cpu.SetDE(0x4200), m.cpu.SetBC(12);
         m.cpu.f = S | Zf | H | PV | N | C;
         for (int i = 0; i < 12; ++i) m.At(0x4100 + i) = uint8_t(0xA0 + i);
       },
       [](Z& z) -> std::optional<uint32_t> { return z.Ldir(), std::nullopt; }, 247,
       [](ArcadeMachine& m, std::optional<uint32_t>) {
         std::vector<Access> expected;
         for (uint16_t i = 0; i < 12; ++i) {
           // The first byte is moved at 16 and every later one 21 further, so the twelfth is at 16
           // + 11 x 21 = 247, which is also the total. A read and its write share one counter
           // value.
           const uint32_t t = 16 + 21u * i;
           expected.push_back({'r', uint16_t(0x4100 + i), uint16_t(0xA0 + i), t});
           expected.push_back({'w', uint16_t(0x4200 + i), uint16_t(0xA0 + i), t});
         }
         EXPECT_EQ(g_trace, expected);
         // Only H, P/V and N are cleared. S, Z and C come through the copy unchanged, and P/V ends
         // clear because BC has reached 0.
         EXPECT_EQ(m.cpu.f, S | Zf | C);
         EXPECT_EQ(m.cpu.HL(), 0x410C);
         EXPECT_EQ(m.cpu.DE(), 0x420C);
         EXPECT_EQ(m.cpu.BC(), 0);
       }},
      {"LDIR onto its own next byte spreads the first byte (each read sees the write before)",
       [](ArcadeMachine& m) {
         // DE is one past HL, so each read fetches the byte just written and the first byte
         // spreads over the four after it. A block copy that read everything before writing would
         // move the old zeros instead.
         m.cpu.SetHL(0x4100), m.cpu.SetDE(0x4101), m.cpu.SetBC(4);
         m.At(0x4100) = 0x77;
       },
       [](Z& z) -> std::optional<uint32_t> { return z.Ldir(), std::nullopt; }, 16 + 3 * 21,
       [](ArcadeMachine& m, std::optional<uint32_t>) {
         for (int i = 0; i <= 4; ++i) EXPECT_EQ(m.At(0x4100 + i), 0x77) << i;
       }},
      {"AND A on 0 with F = 0x28 gives 0x7C", [](ArcadeMachine& m) { m.cpu.a = 0, m.cpu.f = 0x28; },
       [](Z& z) -> std::optional<uint32_t> { return z.And(z.s.a), std::nullopt; }, 4,
       [](ArcadeMachine& m, std::optional<uint32_t>) { EXPECT_EQ(m.cpu.f, 0x7C); }},
      {"CP n equal: Z N, A kept", [](ArcadeMachine& m) { m.cpu.a = 0x42, m.cpu.f = C | H | PV; },
       [](Z& z) -> std::optional<uint32_t> { return z.CpN(0x42), std::nullopt; }, 7,
       [](ArcadeMachine& m, std::optional<uint32_t>) {
         // All the flags the comparison defines are replaced: C, H and P/V were set before and are
         // gone. The result itself is dropped, so A keeps 0x42.
         EXPECT_EQ(m.cpu.f, Zf | N);
         EXPECT_EQ(m.cpu.a, 0x42);
       }},
      {"SUB 0x0C on 3: 0xF7 with S H N C", [](ArcadeMachine& m) { m.cpu.a = 3, m.cpu.f = 0x28; },
       [](Z& z) -> std::optional<uint32_t> { return z.SubN(0x0C), std::nullopt; }, 7,
       [](ArcadeMachine& m, std::optional<uint32_t>) {
         // 3 - 12 is -9, or 0xF7. S is its top bit, H the borrow of the low digit (3 is below
         // 0x0C) and C the borrow of the whole byte. The 0x28 put into F beforehand stays.
         EXPECT_EQ(m.cpu.a, 0xF7);
         EXPECT_EQ(m.cpu.f, 0x28 | S | H | N | C);
       }},
      {"SUB with overflow: 0x80 - 1 sets P/V", [](ArcadeMachine& m) { m.cpu.a = 0x80; },
       [](Z& z) -> std::optional<uint32_t> { return z.Sub(1), std::nullopt; }, 4,
       [](ArcadeMachine& m, std::optional<uint32_t>) { EXPECT_EQ(m.cpu.f, H | PV | N); }},
      {"INC 0x7F: 0x80 with S H P/V, C kept", [](ArcadeMachine& m) { m.cpu.b = 0x7F, m.cpu.f = C | N; },
       [](Z& z) -> std::optional<uint32_t> { return z.Inc(z.s.b), std::nullopt; }, 4,
       [](ArcadeMachine& m, std::optional<uint32_t>) {
         // 0x7F + 1 leaves the signed range, so P/V is set as overflow; H comes from the carry out
         // of the low digit. C was set and stays, because INC does not touch it, while N was set
         // and is cleared.
         EXPECT_EQ(m.cpu.b, 0x80);
         EXPECT_EQ(m.cpu.f, S | H | PV | C);
       }},
      {"DEC 0x80: 0x7F with H P/V N, C kept", [](ArcadeMachine& m) { m.cpu.b = 0x80, m.cpu.f = C; },
       [](Z& z) -> std::optional<uint32_t> { return z.Dec(z.s.b), std::nullopt; }, 4,
       [](ArcadeMachine& m, std::optional<uint32_t>) {
         EXPECT_EQ(m.cpu.b, 0x7F);
         EXPECT_EQ(m.cpu.f, H | PV | N | C);
       }},
      {"INC (HL): whole count before the read, then the write", [](ArcadeMachine& m) { m.cpu.SetHL(0x4321), m.At(0x4321) = 9; },
       [](Z& z) -> std::optional<uint32_t> { return z.Count(3), z.IncAtHL(), std::nullopt; }, 14,
       [](ArcadeMachine&, std::optional<uint32_t>) {
         // The 3 counted beforehand and the form's own 11 are both in the counter before the read,
         // so both accesses record 14. The write follows the read at the same address.
         EXPECT_EQ(g_trace, (std::vector<Access>{{'r', 0x4321, 9, 14}, {'w', 0x4321, 10, 14}}));
       }},
      {"ADD A,A on 0x40: 0x80 with S P/V", [](ArcadeMachine& m) { m.cpu.a = 0x40; },
       [](Z& z) -> std::optional<uint32_t> { return z.Add(z.s.a), std::nullopt; }, 4,
       [](ArcadeMachine& m, std::optional<uint32_t>) {
         // 0x40 + 0x40 turns two positive numbers into a negative one, hence P/V, without a carry
         // out of bit 7, hence no C.
         EXPECT_EQ(m.cpu.a, 0x80);
         EXPECT_EQ(m.cpu.f, S | PV);
       }},
      {"ADD A,A on 0x80: 0 with Z P/V C", [](ArcadeMachine& m) { m.cpu.a = 0x80; },
       [](Z& z) -> std::optional<uint32_t> { return z.Add(z.s.a), std::nullopt; }, 4,
       [](ArcadeMachine& m, std::optional<uint32_t>) {
         // Here 0x80 + 0x80 = 0x100: the byte is 0, the ninth bit goes to C, and two negative
         // numbers giving 0 set P/V.
         EXPECT_EQ(m.cpu.a, 0);
         EXPECT_EQ(m.cpu.f, Zf | PV | C);
       }},
      {"ADD A,L then ADC A,H carries into the high byte", [](ArcadeMachine& m) { m.cpu.a = 0x80, m.cpu.l = 0x90, m.cpu.h = 0x12; },
       [](Z& z) -> std::optional<uint32_t> {
         // This is the usual way to add A to HL by bytes. 0x80 + 0x90 = 0x110 leaves 0x10 in L and
         // sets C; the two loads in between must not disturb C; then 0 + 0x12 + 1 = 0x13. The
         // T-states are 4 + 4 + 7 + 4 = 19.
         z.Add(z.s.l), z.Ld(z.s.l, z.s.a), z.LdN(z.s.a, 0), z.Adc(z.s.h);
         return std::nullopt;
       },
       19,
       [](ArcadeMachine& m, std::optional<uint32_t>) {
         EXPECT_EQ(m.cpu.a, 0x13);
         EXPECT_EQ(m.cpu.l, 0x10);
         EXPECT_EQ(m.cpu.f, 0);
       }},
      {"RLA then RRA give back A and C", [](ArcadeMachine& m) { m.cpu.a = 0x95, m.cpu.f = C | S; },
       [](Z& z) -> std::optional<uint32_t> {
         z.Rla();
         // 0x95 is 1001 0101. Shifting left with the old carry of 1 coming in gives 0010 1011, or
         // 0x2B, and the top bit goes out into C. The rotation to the right then reverses this, so
         // both A and C must come back.
         EXPECT_EQ(z.s.a, 0x2B);
         EXPECT_TRUE(z.C());
         z.Rra();
         return std::nullopt;
       },
       8,
       [](ArcadeMachine& m, std::optional<uint32_t>) {
         EXPECT_EQ(m.cpu.a, 0x95);
         EXPECT_EQ(m.cpu.f, C | S);
       }},
      {"RLCA twice rotates by two", [](ArcadeMachine& m) { m.cpu.a = 0xC1; },
       [](Z& z) -> std::optional<uint32_t> { return z.Rlca(), z.Rlca(), std::nullopt; }, 8,
       [](ArcadeMachine& m, std::optional<uint32_t>) {
         // 1100 0001 becomes 1000 0011 and then 0000 0111. A 1 left the top bit both times, so C
         // is set at the end, and unlike RLC on B no S, Z or P/V is worked out.
         EXPECT_EQ(m.cpu.a, 0x07);
         EXPECT_EQ(m.cpu.f, C);
       }},
      {"RLC B: S Z P/V of the result and the carry", [](ArcadeMachine& m) { m.cpu.b = 0x81; },
       [](Z& z) -> std::optional<uint32_t> { return z.Rlc(z.s.b), std::nullopt; }, 8,
       [](ArcadeMachine& m, std::optional<uint32_t>) {
         // 0x81 becomes 0x03 with a carry. P/V is parity here, not overflow: two bits are set, an
         // even number, so it is 1.
         EXPECT_EQ(m.cpu.b, 0x03);
         EXPECT_EQ(m.cpu.f, PV | C);
       }},
      {"BIT 4,A on 0x10 clears Z, sets H, keeps S P/V C", [](ArcadeMachine& m) { m.cpu.a = 0x10, m.cpu.f = S | Zf | PV | C | N; },
       [](Z& z) -> std::optional<uint32_t> { return z.Bit(4, z.s.a), std::nullopt; }, 8,
       [](ArcadeMachine& m, std::optional<uint32_t>) { EXPECT_EQ(m.cpu.f, S | H | PV | C); }},
      {"SBC HL,DE with HL = DE and C = 0: 0 with Z N", [](ArcadeMachine& m) { m.cpu.SetHL(0x1234), m.cpu.SetDE(0x1234); },
       [](Z& z) -> std::optional<uint32_t> { return z.SbcHL(z.s.DE()), std::nullopt; }, 15,
       [](ArcadeMachine& m, std::optional<uint32_t>) {
         EXPECT_EQ(m.cpu.HL(), 0);
         EXPECT_EQ(m.cpu.f, Zf | N);
       }},
      {"SBC HL,DE borrows with the carry", [](ArcadeMachine& m) { m.cpu.SetHL(0x1000), m.cpu.SetDE(0x0FFF), m.cpu.f = C; },
       [](Z& z) -> std::optional<uint32_t> { return z.SbcHL(z.s.DE()), std::nullopt; }, 15,
       [](ArcadeMachine& m, std::optional<uint32_t>) {
         // 0x1000 - 0x0FFF - 1 = 0. The carry takes part in the subtraction, so Z is set although
         // the operands differ. H comes from the borrow into bit 12, and no borrow leaves bit 15.
         EXPECT_EQ(m.cpu.HL(), 0);
         EXPECT_EQ(m.cpu.f, Zf | H | N);
       }},
      {"ADD IX,DE: H from bit 12 and C", [](ArcadeMachine& m) { m.cpu.ix = 0xFFFF, m.cpu.SetDE(1), m.cpu.f = S | Zf | PV; },
       [](Z& z) -> std::optional<uint32_t> { return z.AddIX(z.s.DE()), std::nullopt; }, 15,
       [](ArcadeMachine& m, std::optional<uint32_t>) {
         EXPECT_EQ(m.cpu.ix, 0);
         // The result is 0, but Z is set only because it was set before: this addition changes H,
         // N and C and keeps S, Z and P/V.
         EXPECT_EQ(m.cpu.f, S | Zf | PV | H | C);
       }},
      {"DAA after ADD A,99h on 0 keeps 0x99 and C clear", [](ArcadeMachine& m) { m.cpu.a = 0; },
       [](Z& z) -> std::optional<uint32_t> { return z.AddN(0x99), z.Daa(), std::nullopt; }, 11,
       [](ArcadeMachine& m, std::optional<uint32_t>) {
         EXPECT_EQ(m.cpu.a, 0x99);
         // 0x99 is already a valid pair of decimal digits, so nothing is added. P/V is the parity
         // of 0x99, which has four bits set, and S is its top bit.
         EXPECT_EQ(m.cpu.f, S | PV);
       }},
      {"DAA after ADD A,99h on 1 gives 0 with Z H P/V C", [](ArcadeMachine& m) { m.cpu.a = 1, m.cpu.f = 0x28; },
       [](Z& z) -> std::optional<uint32_t> { return z.AddN(0x99), z.Daa(), std::nullopt; }, 11,
       [](ArcadeMachine& m, std::optional<uint32_t>) {
         // 1 + 0x99 = 0x9A. The low digit is above 9, so 6 is added, and the high digit then needs
         // 0x60: 0x9A + 0x66 = 0x100. The byte is 0 and the carry stands for the hundred.
         EXPECT_EQ(m.cpu.a, 0);
         EXPECT_EQ(m.cpu.f, 0x28 | Zf | H | PV | C);
       }},
      {"POP AF sets bits 5 and 3 from the stack", nullptr,
       [](Z& z) -> std::optional<uint32_t> { return z.PopAF(), std::nullopt; }, 10,
       [](ArcadeMachine& m, std::optional<uint32_t>) {
         // The word on the stack is 0x2211: its high byte goes to A and its low byte, whole, to F.
         EXPECT_EQ(m.cpu.a, 0x22);
         EXPECT_EQ(m.cpu.f, 0x11);
       }},
      {"PUSH with SP = 0 writes at 0xFFFE", [](ArcadeMachine& m) { m.cpu.sp = 0, m.cpu.SetBC(0xBEEF); },
       [](Z& z) -> std::optional<uint32_t> { return z.Push(z.s.BC()), std::nullopt; }, 11,
       [](ArcadeMachine& m, std::optional<uint32_t>) {
         // SP wraps within 16 bits, 0 - 2 = 0xFFFE. The RET case after this one goes the other
         // way, from 0xFFFE back to 0.
         EXPECT_EQ(m.cpu.sp, 0xFFFE);
         EXPECT_EQ(g_trace, (std::vector<Access>{{'W', 0xFFFE, 0xBEEF, 11}}));
       }},
      {"RET with SP = 0xFFFE leaves SP = 0", [](ArcadeMachine& m) { m.cpu.sp = 0xFFFE; },
       [](Z& z) -> std::optional<uint32_t> { return z.Ret(); }, 10,
       [](ArcadeMachine& m, std::optional<uint32_t>) { EXPECT_EQ(m.cpu.sp, 0); }},
      {"EX DE,HL and LD (IX+d) with a negative d",
       [](ArcadeMachine& m) { m.cpu.SetDE(0x4105), m.cpu.SetHL(0x1111), m.cpu.ix = 0x4105, m.At(0x4100) = 0x5A; },
       [](Z& z) -> std::optional<uint32_t> { return z.ExDEHL(), z.LdFromIndex(z.s.b, z.s.ix, -5), std::nullopt; }, 23,
       [](ArcadeMachine& m, std::optional<uint32_t>) {
         // After the exchange HL holds 0x4105 and DE 0x1111. The index displacement is signed, so
         // 0x4105 - 5 reads the byte at 0x4100. The exchange costs 4 and the indexed load 19.
         EXPECT_EQ(m.cpu.HL(), 0x4105);
         EXPECT_EQ(m.cpu.DE(), 0x1111);
         EXPECT_EQ(m.cpu.b, 0x5A);
       }},
      {"EI sets IFF1, IFF2 and the mark; DI clears the IFFs; IM 2", nullptr,
       [](Z& z) -> std::optional<uint32_t> {
         z.Ei();
         // The three bits of this mask are both interrupt flip-flops and the mark that EI leaves
         // behind. The final check shows that DI takes away the first two and leaves the mark
         // standing, with mode 2 as 0x40000000 beside it.
         EXPECT_EQ(z.s.status & 0x1C000000u, 0x1C000000u);
         z.Di();
         z.Im(2);
         return std::nullopt;
       },
       16,
       [](ArcadeMachine& m, std::optional<uint32_t>) { EXPECT_EQ(m.cpu.status, game::kArcadeEiMark | 0x40000000u); }},
  };
  // Each case starts from a fresh machine with 0x2211 on the stack. The order matters: the set-up
  // comes after Stack so that it may move SP, and the trace is emptied last so that it holds just
  // what the forms did.
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Stack({0x2211});
    if (c.setup) c.setup(m());
    g_trace.clear();
    std::optional<uint32_t> to;
    {
      Z z(machine_);
      to = c.run(z);
      // Exit is called even after a run that has already left through it. The total checked below
      // is still the case's own, so leaving a second time must not add T-states again.
      z.Exit(0);
    }
    EXPECT_EQ(m().cpu.tstates, c.tstates);
    if (c.check) c.check(m(), to);
  }
}

TEST_F(ArcadeProgramTest, TheCounterWrapsAt32Bits) {
  // 0xFFFFFFFA + 10 is 0x100000004, of which the 32-bit counter keeps 4.
  m().cpu.tstates = 0xFFFFFFFA;
  Z z(machine_);
  z.Jp(0);
  z.Count(0);
  EXPECT_EQ(m().cpu.tstates, 0x00000004u);
}

// --- Every block exit ----------------------------------------------------------

struct ExitCase {
  // One way out of one block: the state that leads to it, the next PC and the T-states it costs. A
  // block with a branch has one case for each outcome, since the two differ in cost.
  uint16_t entry;
  std::string path;
  std::function<void(ArcadeProgramTest&, ArcadeMachine&)> setup;
  uint16_t next;
  uint32_t tstates;
};

TEST_F(ArcadeProgramTest, EveryBlockExitAndItsTStates) {
  // The cases whose next PC is 0x2222 are those that end in a RET, as this word lies on the stack
  // for all of them.
  constexpr uint16_t kRet = 0x2222;  // the return address on the stack
  auto none = [](ArcadeProgramTest&, ArcadeMachine&) {};
  // The helper returns a lambda that holds address and value as copies, because it is called long
  // after the helper has returned.
  auto byte = [](uint16_t a, uint8_t v) { return [a, v](ArcadeProgramTest&, ArcadeMachine& m) { m.At(a) = v; }; };
  auto b = [](uint8_t v) { return [v](ArcadeProgramTest&, ArcadeMachine& m) { m.cpu.b = v; }; };
  // The T-states are the sums of the block's instructions. For 0x0008, the store of A at HL (7),
  // the increment of HL (6) and the DJNZ (13 taken, 8 not) give 26 and 21. A branch without a
  // difference in the destination, such as the one at 0x008D, still shows in the sum: 511 taken
  // against 519.
  const std::vector<ExitCase> cases = {
      {0x0000, "JP 230Bh", none, 0x230B, 30},
      {0x0008, "DJNZ taken", b(2), 0x0008, 26},
      {0x0008, "falls through", b(1), 0x000C, 21},
      {0x000C, "RET", none, kRet, 10},
      {0x0010, "RET", none, kRet, 40},
      {0x0018, "RST 10h", none, 0x0010, 19},
      {0x001B, "RET", none, kRet, 31},
      {0x0020, "RST 10h", none, 0x0010, 25},
      {0x0023, "JP (HL)", [](ArcadeProgramTest&, ArcadeMachine& m) { m.cpu.a = 0x34, m.cpu.SetHL(0x4100), m.At(0x4101) = 0x12; },
       0x1234, 25},
      {0x0028, "JR 0042h", none, 0x0042, 59},
      {0x0030, "JP 0051h", none, 0x0051, 27},
      {0x0038, "JP 0038h", none, 0x0038, 40},
      {0x0042, "wrap (Z)", [](ArcadeProgramTest& t, ArcadeMachine&) { game::ArcadeWriteWord(t.machine_, 0x4C80, 0x4CFE); },
       0x004D, 52},
      {0x0042, "no wrap (NZ)", [](ArcadeProgramTest& t, ArcadeMachine&) { game::ArcadeWriteWord(t.machine_, 0x4C80, 0x4CC0); },
       0x004D, 50},
      {0x004D, "RET", none, kRet, 26},
      {0x0051, "slot free", [](ArcadeProgramTest&, ArcadeMachine& m) { m.cpu.SetDE(0x4C90); }, 0x005B, 23},
      {0x0051, "next slot", [](ArcadeProgramTest&, ArcadeMachine& m) { m.cpu.SetDE(0x4C90), m.cpu.b = 2, m.At(0x4C90) = 1; },
       0x0051, 43},
      {0x0051, "RET", [](ArcadeProgramTest&, ArcadeMachine& m) { m.cpu.SetDE(0x4C90), m.cpu.b = 1, m.At(0x4C90) = 1; }, kRet,
       48},
      {0x005B, "falls into 005Eh", none, 0x005E, 17},
      {0x005E, "DJNZ taken", b(2), 0x005E, 37},
      {0x005E, "JP (HL)", [](ArcadeProgramTest&, ArcadeMachine& m) { m.cpu.b = 1, m.cpu.SetHL(0x3000); }, 0x3001, 36},
      {0x0065, "JP 202Dh", none, 0x202D, 10},
      {0x008D, "JR NZ taken", byte(0x4ECC, 1), 0x00B4, 511},
      {0x008D, "not taken", none, 0x00B4, 519},
      {0x00B4, "JR NZ taken", byte(0x4EDC, 1), 0x00C3, 55},
      {0x00B4, "not taken", none, 0x00C3, 63},
      {0x00C3, "JR NZ taken", byte(0x4EEC, 1), 0x00D2, 55},
      {0x00C3, "not taken", none, 0x00D2, 63},
      {0x00D2, "no exchange", none, 0x0153, 948},
      {0x00D2, "exchange", byte(0x4DD1, 1), 0x0153, 1240},
      {0x0153, "no exchange", none, 0x0176, 27},
      {0x0153, "exchange", byte(0x4DA6, 1), 0x0176, 171},
      {0x0176, "CALL 01DCh", none, 0x01DC, 571},
      {0x018F, "CALL 0221h", none, 0x0221, 17},
      {0x0192, "CALL 03C8h", none, 0x03C8, 17},
      {0x0195, "JR Z taken", none, 0x01AD, 29},
      {0x0195, "CALL 039Dh", byte(0x4E00, 1), 0x039D, 41},
      {0x019E, "CALL 1490h", none, 0x1490, 17},
      {0x01A1, "CALL 141Fh", none, 0x141F, 17},
      {0x01A4, "CALL 0267h", none, 0x0267, 17},
      {0x01A7, "CALL 02ADh", none, 0x02AD, 17},
      {0x01AA, "CALL 02FDh", none, 0x02FD, 17},
      {0x01AD, "JR NZ taken", none, 0x01B9, 29},
      {0x01AD, "clears 4EACh and 4EBCh", byte(0x4E00, 1), 0x01B9, 50},
      {0x01B9, "CALL 2D0Ch", none, 0x2D0C, 17},
      {0x01BC, "CALL 2CC1h", none, 0x2CC1, 17},
      {0x01BF, "JR Z taken", none, 0x01D4, 87},
      {0x01BF, "port 1 bit 4 set", [](ArcadeProgramTest&, ArcadeMachine& m) { m.At(0x4E00) = 1, m.ports[1] = 0x10; }, 0x01D4,
       112},
      {0x01BF, "JP Z 0000h", [](ArcadeProgramTest&, ArcadeMachine& m) { m.At(0x4E00) = 1, m.ports[1] = 0xEF; }, 0x0000, 112},
      {0x01D4, "after EI", none, 0x01DA, 24},
      {0x01DA, "RET", [](ArcadeProgramTest& t, ArcadeMachine&) { t.Stack({0x1234, kRet}); }, kRet, 20},
      {0x01DC, "falls into 01E9h", none, 0x01E9, 64},
      {0x01E9, "low digit short of its limit",
       [](ArcadeProgramTest&, ArcadeMachine& m) { m.cpu.SetHL(0x4C86), m.cpu.SetDE(0x0219), m.cpu.b = 4; }, 0x0204, 48},
      {0x01E9, "high digit short of its limit",
       [](ArcadeProgramTest&, ArcadeMachine& m) { m.cpu.SetHL(0x4C86), m.cpu.SetDE(0x0219), m.cpu.b = 4, m.At(0x4C86) = 0x09; },
       0x0204, 100},
      {0x01E9, "carry into the next counter",
       [](ArcadeProgramTest&, ArcadeMachine& m) { m.cpu.SetHL(0x4C86), m.cpu.SetDE(0x0219), m.cpu.b = 4, m.At(0x4C86) = 0x59; },
       0x01E9, 138},
      {0x01E9, "after the fourth counter",
       [](ArcadeProgramTest&, ArcadeMachine& m) { m.cpu.SetHL(0x4C89), m.cpu.SetDE(0x021F), m.cpu.b = 1, m.At(0x4C89) = 0x99; },
       0x0204, 133},
      {0x0204, "falls into 0208h", none, 0x0208, 17},
      {0x0208, "RET", [](ArcadeProgramTest&, ArcadeMachine& m) { m.cpu.SetHL(0x4C8A); }, kRet, 95},
      {0x0221, "falls into 022Ah", none, 0x022A, 34},
      {0x022A, "no timer", [](ArcadeProgramTest&, ArcadeMachine& m) { m.cpu.SetHL(0x4C90); }, 0x025D, 23},
      {0x022A, "level not below C", [](ArcadeProgramTest&, ArcadeMachine& m) { m.cpu.SetHL(0x4C90), m.cpu.c = 1, m.At(0x4C90) = 0x45; },
       0x025D, 49},
      {0x022A, "count not yet 0", [](ArcadeProgramTest&, ArcadeMachine& m) { m.cpu.SetHL(0x4C90), m.cpu.c = 2, m.At(0x4C90) = 0x45; },
       0x025D, 81},
      {0x022A, "RST 20h", [](ArcadeProgramTest&, ArcadeMachine& m) { m.cpu.SetHL(0x4C90), m.cpu.c = 2, m.At(0x4C90) = 0x41; },
       0x0020, 159},
      {0x025B, "falls into 025Dh", none, 0x025D, 20},
      {0x025D, "DJNZ taken", b(2), 0x022A, 25},
      {0x025D, "RET", b(1), kRet, 30},
      {0x0263, "RST 28h", none, 0x0028, 11},
      {0x0267, "RET at 99h", byte(0x4E6E, 0x99), kRet, 52},
      {0x0267, "falls into 0286h", [](ArcadeProgramTest&, ArcadeMachine& m) { m.At(0x4E6E) = 0x12, m.ports[0] = 0x80; }, 0x0286,
       125},
      {0x0267, "CALL 02DFh", [](ArcadeProgramTest&, ArcadeMachine& m) { m.At(0x4E6E) = 0x12, m.At(0x4E66) = 0x06, m.ports[0] = 0x7F; },
       0x02DF, 132},
      {0x0266, "the shared RET", none, kRet, 10},
      {0x1065, "RET", none, kRet, 10},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(fmt::format("{:04X} {}", c.entry, c.path));
    Fresh();
    ProgramData();
    Stack({kRet});
    // The set-up runs last, so it can replace what was laid out before it. The case for 0x01DA
    // puts 0x1234 and 0x2222 where the single return address was: the first goes to AF and the RET
    // takes the second, 10 + 10 = 20.
    c.setup(*this, m());
    const auto [next, tstates] = Dispatch(c.entry);
    EXPECT_EQ(next, c.next);
    EXPECT_EQ(tstates, c.tstates);
  }
}

// --- The routines through RunArcadeRoutine ------------------------------------------

TEST_F(ArcadeProgramTest, RestartRoutinesStoreIndexQueueAndFillSlots) {
  // Program bytes and faked blocks outlast Fresh, so one set-up serves all the parts below.
  ProgramData();
  FakeLaterRoutines();
  {
    SCOPED_TRACE("RST 08h with B = 0 stores 256 bytes, one pass of 0x0008 each, and returns");
    m().cpu.a = 0x5A, m().cpu.b = 0, m().cpu.SetHL(0x4100);
    // C, DE and F get values that the fill has no use for; they are compared afterwards to show
    // that it leaves them alone.
    m().cpu.c = 0x3C, m().cpu.SetDE(0x1357), m().cpu.f = 0xD7;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x0008);
    EXPECT_TRUE(run.returned);
    // A B of 0 is decremented to 0xFF first, so the loop runs 256 times. The last pass falls
    // through to 0x000C, a block of its own, which makes 257 blocks.
    ASSERT_EQ(run.pcs.size(), 257u);
    EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x0008), 256);
    EXPECT_EQ(run.pcs[256], 0x000C) << "the fill ends by returning from 0x000C";
    // 255 taken passes at 26, the last at 21 and the RET at 10 make 6661.
    EXPECT_EQ(run.tstates, 255u * 26 + 21 + 10);
    for (uint32_t a = 0x4100; a < 0x4200; ++a) ASSERT_EQ(m().At(a), 0x5A) << std::hex << a;
    EXPECT_EQ(m().At(0x4200), 0);
    EXPECT_EQ(m().cpu.HL(), 0x4200);
    EXPECT_EQ(m().cpu.b, 0);
    EXPECT_EQ(m().cpu.a, 0x5A);
    EXPECT_EQ(m().cpu.c, 0x3C);
    EXPECT_EQ(m().cpu.DE(), 0x1357);
    EXPECT_EQ(m().cpu.f, 0xD7);
  }
  {
    SCOPED_TRACE("RST 18h: the word entry 2 x B (8 bits) of the table at HL, DE its high byte");
    Fresh();
    Program(0x3000, {0x11, 0x22, 0x33, 0x44});
    // The index is doubled in 8 bits, so 0x81 gives 2 and not 0x102, and the word read is the one
    // at 0x3000. DE is left at the address of that word's high byte, 0x3001.
    m().cpu.b = 0x81, m().cpu.SetHL(0x2FFE);  // 2 x 0x81 = 0x02 in 8 bits
    const RoutineRun run = RunArcadeRoutine(machine_, 0x0018);
    EXPECT_TRUE(run.returned);
    EXPECT_EQ(run.pcs, (std::vector<uint16_t>{0x0018, 0x0010, 0x001B}));
    EXPECT_EQ(m().cpu.HL(), 0x2211);
    EXPECT_EQ(m().cpu.DE(), 0x3001);
    EXPECT_EQ(run.tstates, 19u + 40 + 31);
  }
  {
    SCOPED_TRACE("RST 20h jumps through the table after it, dropping the return");
    Fresh();
    Program(0x3000, {0x00, 0x00, 0x34, 0x12});  // the table after an RST 20h at 0x2FFF
    m().cpu.a = 1;
    // The third argument holds words laid on the stack above the run's own return address, here
    // the address an RST at 0x2FFF would have pushed. The fourth is the PC at which to stop. With
    // A = 1 the second word of the table, 0x1234, is the destination.
    const RoutineRun run = RunArcadeRoutine(machine_, 0x0020, {0x3000}, 0x1234);
    EXPECT_EQ(run.pc, 0x1234);
    EXPECT_EQ(run.pcs, (std::vector<uint16_t>{0x0020, 0x0010, 0x0023}));
    EXPECT_EQ(m().cpu.sp, kStackTop - 2) << "only the sentinel is left";
  }
  {
    SCOPED_TRACE("RST 28h queues its two bytes; a pointer at 0xFE wraps to 0xC0");
    Fresh();
    Program(0x3000, {0x12, 0x34});
    // The pointer stands at the last entry of the queue. After the two bytes its low byte has
    // wrapped to 0, which the routine replaces by 0xC0. The queue is thus a ring of 32 two-byte
    // entries from 0x4CC0 to 0x4CFF.
    game::ArcadeWriteWord(machine_, 0x4C80, 0x4CFE);
    const RoutineRun run = RunArcadeRoutine(machine_, 0x0028, {0x3000}, 0x3002);
    // The pushed address is that of the operand bytes, not of an instruction. The routine reads
    // both through it and moves it on by 2, so the caller resumes behind them.
    EXPECT_EQ(run.pc, 0x3002) << "resumes after the two bytes";
    EXPECT_EQ(run.pcs, (std::vector<uint16_t>{0x0028, 0x0042, 0x004D}));
    EXPECT_EQ(run.tstates, 59u + 52 + 26);
    EXPECT_EQ(m().At(0x4CFE), 0x12);
    EXPECT_EQ(m().At(0x4CFF), 0x34);
    EXPECT_EQ(Word(0x4C80), 0x4CC0);
    EXPECT_EQ(m().cpu.sp, kStackTop - 2);
  }
  {
    SCOPED_TRACE("RST 30h with every slot busy: 16 passes and a RET to the byte after the RST");
    Fresh();
    // Sixteen slots of three bytes fill 0x4C90 to 0x4CBF, right up to the queue. A slot counts as
    // busy when its first byte is not 0; the other two bytes are not looked at.
    for (int k = 0; k < 16; ++k) m().At(0x4C90 + 3 * k) = uint8_t(k + 1);
    const RoutineRun run = RunArcadeRoutine(machine_, 0x0030, {0x3000}, 0x3000);
    EXPECT_EQ(run.pc, 0x3000);
    EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x0051), 16);
    // 27 on entry, fifteen failed tests at 43 and the last, which returns, at 48. Nothing was
    // stored, and the return goes to the first operand byte, not past the operands as on success.
    EXPECT_EQ(run.tstates, 27u + 15 * 43 + 48);
  }
  for (int k : {0, 5, 15}) {
    SCOPED_TRACE(fmt::format("RST 30h with slot {} free", k));
    Fresh();
    Program(0x3000, {0xA1, 0xB2, 0xC3});
    // Every slot before k is made busy, so the search must pass over exactly k of them before it
    // finds room.
    for (int j = 0; j < k; ++j) m().At(0x4C90 + 3 * j) = 1;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x0030, {0x3000}, 0x3003);
    EXPECT_EQ(run.pc, 0x3003) << "goes on three bytes after the RST";
    EXPECT_EQ(m().At(0x4C90 + 3 * k), 0xA1);
    EXPECT_EQ(m().At(0x4C91 + 3 * k), 0xB2);
    EXPECT_EQ(m().At(0x4C92 + 3 * k), 0xC3);
    // The entry costs 27, each busy slot 43, finding the free one 23 and the way into the copy
    // loop 17. The three bytes cost 37, 37 and 36. For slot 0 that is 177 in all.
    EXPECT_EQ(run.tstates, 27u + 43 * k + 23 + 17 + 2 * 37 + 36);
    EXPECT_EQ(m().cpu.sp, kStackTop - 2);
  }
}

TEST_F(ArcadeProgramTest, InterruptHandlerFirstPartCopiesChoosesAndExchanges) {
  auto stage = [this] {
    // The 28 bytes differ from one another, so a byte that lands in the wrong place is noticed.
    // The byte at 0x4DD1 is set to 1 to turn on the exchange; with it at 0 the block skips that
    // part.
    for (int i = 0; i < 28; ++i) m().At(0x4C02 + i) = uint8_t(0x41 + i);
    m().At(0x4DD1) = 1;
  };
  // The model of the handler's two rotations to the left: 0x41, or 0100 0001, becomes 0000 0101,
  // or 0x05.
  auto rotl2 = [](uint8_t v) { return uint8_t(v << 2 | v >> 6); };
  struct Case {
    uint8_t n;
    int swapWith;  // the entry exchanged with entry 2
  };
  // The entry number is doubled in 8 bits. 1 exchanges with the neighbour, 2 with itself, which
  // changes nothing, and 0x80 doubles to 0x100 and so means entry 0.
  for (const Case c : {Case{1, 1}, Case{2, 2}, Case{0x80, 0}}) {
    SCOPED_TRACE(fmt::format("0x4DA4 = {:#x}", c.n));
    Fresh();
    stage();
    m().At(0x4DA4) = c.n;
    // 0x4C20-0x4C3F as the block should leave it: the copy, the rotation of
    // the low bytes of entries 1-6, then entry 2 (0x4C24, 0x4C34) traded
    // with entry n (0x4C20 + 2n, 0x4C30 + 2n).
    std::vector<uint8_t> expected(32, 0);
    for (int i = 0; i < 28; ++i) expected[2 + i] = uint8_t(0x41 + i);
    // The rotation is applied before the exchange, as in the block. Done the other way round,
    // entry 0, which is not rotated itself, would bring an unrotated byte into entry 2 and lose
    // its rotated one.
    for (int d = 2; d <= 12; d += 2) expected[d] = rotl2(expected[d]);
    // An entry is two bytes in the first half of the area and two bytes 0x10 further on, so four
    // bytes change places. With n = 1 these are 0x4C24 with 0x4C22, 0x4C25 with 0x4C23, and the
    // same pairs from 0x4C32 on.
    for (int plus : {0, 1, 0x10, 0x11}) std::swap(expected[4 + plus], expected[2 * c.swapWith + plus]);
    Dispatch(0x00D2);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(m().At(0x4C20 + i), expected[i]) << std::hex << 0x4C20 + i;
    EXPECT_EQ(m().cpu.ix, 0x4C20 + 2 * c.swapWith);
  }
  {
    SCOPED_TRACE("the first block writes A to the watchdog and 0 to latch 0, and saves 12 bytes");
    Fresh();
    m().latches[0] = 1;
    m().watchdog = 5;
    // The request and both flip-flops are set beforehand so that their being clear afterwards is
    // the work of the block: the latch write drops the request, and the handler turns interrupts
    // off for itself.
    m().cpu.irqRequests = game::kArcadeIrqLine;
    m().cpu.status = game::kArcadeIff1 | game::kArcadeIff2;
    for (int i = 0; i < 16; ++i) m().At(0x4E8C + i) = uint8_t(0x90 + i);
    // 0x4E9F and 0x4ECF hold different values. The block takes one or the other according to
    // whether 0x4ECC is 0, so A shows which way it went.
    m().At(0x4E9F) = 0x31, m().At(0x4ECC) = 0, m().At(0x4ECF) = 0x32;
    Dispatch(0x008D);
    EXPECT_EQ(m().watchdog, 0);
    EXPECT_EQ(m().latches[0], 0);
    EXPECT_EQ(m().cpu.irqRequests & game::kArcadeIrqLine, 0u) << "latch 0 cleared drops the request";
    EXPECT_EQ(m().cpu.status & (game::kArcadeIff1 | game::kArcadeIff2), 0u);
    // Six register pairs of two bytes each. The end-to-end test sees them come back when the
    // handler finishes.
    EXPECT_EQ(m().cpu.sp, kStackTop - 12);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m().At(0x5050 + i), 0x90 + i);
    EXPECT_EQ(m().cpu.a, 0x31) << "0x4ECC = 0 takes 0x4E9F";
  }
}

TEST_F(ArcadeProgramTest, CountersGeneratorsTimersAndSampling) {
  ProgramData();
  FakeLaterRoutines();
  {
    SCOPED_TRACE("a counter at 0x59 carries twice and increments the next; 0x58 stops the chain");
    // The first byte counts up and wraps to 0, the second counts down and wraps to 0xFF. Both
    // extremes are covered by one run.
    m().At(0x4C84) = 0xFF, m().At(0x4C85) = 0;
    // The first counter reaches both limits, goes to 0 and passes a carry on; the second goes from
    // 5 to 6, reaches no limit and ends the chain, so the third and fourth are not visited.
    m().At(0x4C86) = 0x59, m().At(0x4C87) = 0x05;
    // Both bytes are generators worked in 8 bits. 5 x 51 + 1 = 256 leaves 0, and 13 x 20 + 1 = 261
    // leaves 5.
    m().At(0x4C8B) = 0x33, m().At(0x4C8C) = 0x14;
    RoutineRun run = RunArcadeRoutine(machine_, 0x01DC);
    EXPECT_TRUE(run.returned);
    EXPECT_EQ(m().At(0x4C84), 0x00);
    EXPECT_EQ(m().At(0x4C85), 0xFF);
    EXPECT_EQ(m().At(0x4C86), 0x00);
    EXPECT_EQ(m().At(0x4C87), 0x06);
    // This number is what the timers are compared with at 0x0221: the more digits have carried in
    // a pass, the higher the level of timer that may count in it.
    EXPECT_EQ(m().At(0x4C8A), 3) << "1 plus two digits that reached their limit";
    EXPECT_EQ(m().At(0x4C8B), 0x00) << "5 x 0x33 + 1";
    EXPECT_EQ(m().At(0x4C8C), 0x05) << "13 x 0x14 + 1";
    EXPECT_EQ(run.pcs, (std::vector<uint16_t>{0x01DC, 0x01E9, 0x01E9, 0x0204, 0x0208}));
    EXPECT_EQ(run.tstates, 64u + 138 + 48 + 17 + 95);
    Fresh();
    m().At(0x4C86) = 0x58;
    run = RunArcadeRoutine(machine_, 0x01DC);
    EXPECT_EQ(m().At(0x4C86), 0x59);
    EXPECT_EQ(m().At(0x4C87), 0x00);
    EXPECT_EQ(m().At(0x4C8A), 1);
  }
  {
    SCOPED_TRACE("a full chain 59 59 59 99 wraps to zeros with C = 9");
    Fresh();
    for (int k = 0; k < 3; ++k) m().At(0x4C86 + k) = 0x59;
    m().At(0x4C89) = 0x99;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x01DC);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(m().At(0x4C86 + k), 0) << k;
    // All four counters carry in both digits, so the level is 1 + 8 = 9.
    EXPECT_EQ(m().At(0x4C8A), 9);
    // The first three counters cost 138 each. The fourth also carries but has no successor, so its
    // pass ends at 133.
    EXPECT_EQ(run.tstates, 64u + 3 * 138 + 133 + 17 + 95);
  }
  // The byte 0x41 holds level 1 in its top two bits and a count of 1 below them. The level must be
  // below the limit for the timer to count: at 2 it counts, reaches 0 and fires, at 1 it is left
  // as it was.
  for (const uint8_t limit : {2, 1}) {
    SCOPED_TRACE(fmt::format("timer 0x41 with a level limit of {}", limit));
    Fresh();
    m().At(0x4C8A) = limit;
    m().At(0x4C90) = 0x41, m().At(0x4C91) = 0, m().At(0x4C92) = 7;
    // Its level is 0, which is below both limits, so it goes from 3 to 2 in either case. This also
    // shows that the walk over the slots goes on after a handler has run.
    m().At(0x4C93) = 0x03, m().At(0x4C94) = 1;  // a second timer, still counting
    // Fresh has set the queue pointer to 0, which is not a place in the queue, so a test that lets
    // something be queued has to give it a proper start.
    game::ArcadeWriteWord(machine_, 0x4C80, 0x4CC0);
    const RoutineRun run = RunArcadeRoutine(machine_, 0x0221);
    EXPECT_TRUE(run.returned);
    EXPECT_EQ(m().At(0x4C93), 0x02);
    EXPECT_EQ(m().cpu.sp, kStackTop);
    if (limit == 2) {
      EXPECT_EQ(m().At(0x4C90), 0) << "stopped";
      EXPECT_EQ(m().At(0x4CC0), 0x21) << "handler 0 queued its two bytes";
      EXPECT_EQ(m().At(0x4CC1), 0x43);
      EXPECT_EQ(Word(0x4C80), 0x4CC2);
      // The whole way of a fired timer: the jump through the handler table, handler 0 queueing its
      // bytes, its RET, and back at 0x025B into the walk over the slots.
      const std::vector<uint16_t> dispatch = {0x022A, 0x0020, 0x0010, 0x0023, 0x0263, 0x0028, 0x0042, 0x004D, 0x0266,
                                              0x025B, 0x025D};
      EXPECT_TRUE(std::search(run.pcs.begin(), run.pcs.end(), dispatch.begin(), dispatch.end()) != run.pcs.end());
    } else {
      EXPECT_EQ(m().At(0x4C90), 0x41) << "skipped";
      EXPECT_EQ(Word(0x4C80), 0x4CC0);
    }
  }
  for (const uint8_t count : {0x99, 0x98}) {
    SCOPED_TRACE(fmt::format("0x4E6E = {:#x}", count));
    Fresh();
    m().At(0x4E6E) = count;
    m().At(0x4E66) = 0x05;
    m().ports[0] = 0x00;
    // The routine has no block of its own for the end when it goes on into 0x0286, so the run is
    // stopped there. At 0x99 it returns before that and the run ends at the sentinel instead.
    const RoutineRun run = RunArcadeRoutine(machine_, 0x0267, {}, 0x0286);
    EXPECT_EQ(m().latches[6], count == 0x99 ? 0 : 1);
    EXPECT_EQ(run.pc, count == 0x99 ? vk8test::ArcadeFixture::kSentinel : 0x0286);
    // The history is shifted left and takes in bit 7 of the port, which is 0: 0101 becomes 1010.
    EXPECT_EQ(m().At(0x4E66), count == 0x99 ? 0x05 : 0x0A) << "at 0x99 port 0 is not sampled";
  }
  {
    SCOPED_TRACE("the pattern 1100 calls 0x02DF once");
    Fresh();
    int calls = 0;
    // This replaces the plain RET at 0x02DF by one that also counts. Like any faked routine it
    // must take the return address off the stack itself, or the run would not find its way back.
    Block(0x02DF, [&calls](ArcadeMachine& m, uint32_t machine) {
      ++calls;
      const uint32_t to = game::ArcadeReadWord(machine, m.cpu.sp);
      m.cpu.sp = uint16_t(m.cpu.sp + 2);
      m.cpu.tstates = m.cpu.tstates + 10;
      return to;
    });
    m().At(0x4E6E) = 0x10;
    // Starting from 0, the history goes 0001, 0011, 0110, 1100, 1000. It matches 1100 after the
    // fourth sample alone, so an input held low for longer does not count a second time.
    const uint8_t samples[] = {1, 1, 0, 0, 0};
    for (int i = 0; i < 5; ++i) {
      // The other bits of the port are a fixed 0x25, which must not reach the history but do show
      // in the rotated B.
      m().ports[0] = uint8_t(samples[i] << 7 | 0x25);
      const RoutineRun run = RunArcadeRoutine(machine_, 0x0267, {}, 0x0286);
      EXPECT_EQ(run.pc, 0x0286);
      EXPECT_EQ(m().cpu.b, uint8_t(m().ports[0] << 1 | m().ports[0] >> 7)) << "port 0 rotated left once";
      EXPECT_EQ(calls, i >= 3 ? 1 : 0) << "after sample " << i;
      // Stopping at 0x0286 leaves the run's return address on the stack, so SP is put back before
      // the next sample.
      m().cpu.sp = kStackTop;
    }
    EXPECT_EQ(m().At(0x4E66), 0x08);
  }
}

// --- The contract at the step -------------------------------------------------

TEST_F(ArcadeProgramTest, TheStepTakesInterruptsOnlyBetweenBlocks) {
  ProgramData();
  FakeLaterRoutines();
  {
    SCOPED_TRACE("after the EI of 0x01D4 a pending request is taken before 0x01DA runs");
    // In mode 2 the handler's address is read from memory. I = 0x3F as the high byte and 0xFA as
    // the low byte give 0x3FFA, where the bytes 0x8D, 0x00 stand for 0x008D.
    Program(0x3FFA, {0x8D, 0x00});
    m().cpu.i = 0x3F;
    m().cpu.status = 2u << game::kArcadeModeShift;
    // The request is raised while both flip-flops are off, so it stays pending until the EI at the
    // end of the block.
    game::ArcadeSetIrqLine(machine_, 1, 0xFA);
    m().cpu.pc = 0x01D4;
    // The first step runs the block up to its EI and takes nothing. The Z80 allows an interrupt
    // only after the instruction that follows EI; here the end of the block is the place where it
    // can come in.
    ASSERT_EQ(game::ArcadeCpuStep(machine_), 1u);
    EXPECT_EQ(m().cpu.pc, 0x01DA);
    EXPECT_TRUE(m().cpu.status & game::kArcadeIff1);
    EXPECT_EQ(m().latches[0], 1);
    ASSERT_EQ(game::ArcadeCpuStep(machine_), 1u);
    // SP has gone down by 2 for the interrupted address and by 12 for the registers, so the
    // address lies 12 bytes above it.
    EXPECT_EQ(Word(m().cpu.sp + 12), 0x01DA) << "the interrupted address, under the handler's 12 bytes";
    EXPECT_EQ(m().cpu.pc, 0x00B4) << "the handler's first block ran in the same step";
  }
  {
    SCOPED_TRACE("RST 38h loops at 40 a pass until the watchdog restarts the machine");
    Fresh();
    m().cpu.pc = 0x0038;
    m().At(0x4800) = 0x11;
    // Ten passes at 40 use up the 400 exactly, which is why the counter is back at 0.
    game::ArcadeRunCycles(machine_, 400);
    EXPECT_EQ(m().cpu.pc, 0x0038);
    EXPECT_EQ(m().cpu.tstates, 0u);
    // The loop never writes to the watchdog, so it runs out by itself. The byte at 0x4800 is the
    // witness: it keeps 0x11 as long as the machine runs and reads 0xFF once a restart has
    // refilled RAM.
    for (int frame = 1; frame <= 22; ++frame) game::ArcadeExecuteFrame(machine_);
    EXPECT_EQ(m().At(0x4800), 0x11) << "not restarted within 22 frames";
    game::ArcadeExecuteFrame(machine_);
    EXPECT_EQ(m().At(0x4800), 0xFF) << "restarted in frame 23";
  }
  {
    SCOPED_TRACE("HALT adds 4, returns the address after it and ends the run with the counter at 0");
    Fresh();
    Block(0x3000, [](ArcadeMachine&, uint32_t machine) {
      game::ArcadeZ80<> z(machine);
      z.Halt();
      return z.Exit(0x3001);
    });
    m().cpu.pc = 0x3000;
    // The counter starts at 100 to show that the halting block adds its 4 to what is there.
    m().cpu.tstates = 100;
    ASSERT_EQ(game::ArcadeCpuStep(machine_), 1u);
    EXPECT_EQ(m().cpu.tstates, 104u);
    EXPECT_EQ(m().cpu.pc, 0x3001);
    EXPECT_TRUE(m().cpu.status & game::kArcadeHalted);
    EXPECT_EQ(game::ArcadeRunCycles(machine_, 43008), 1u);
    EXPECT_EQ(m().cpu.tstates, 0u);
    EXPECT_EQ(m().cpu.pc, 0x3001) << "no block while halted";
  }
  {
    SCOPED_TRACE("a RET into the middle of a block restarts the machine at the next step");
    Fresh();
    m().At(0x4800) = 0x11;
    // 0x0052 lies inside the block that starts at 0x0051. The RET itself succeeds, as it does not
    // check where it goes; the missing block is noticed when the next step looks it up, and the
    // step then returns 0.
    Stack({0x0052});
    Dispatch(game::kArcadeSharedRetEntry);
    EXPECT_EQ(m().cpu.pc, 0x0052);
    EXPECT_EQ(game::ArcadeCpuStep(machine_), 0u);
    EXPECT_EQ(m().At(0x4800), 0xFF);
    EXPECT_EQ(m().cpu.pc, 0);
  }
  for (const uint16_t pc : {0x0066, 0x000F, 0x0052}) {
    SCOPED_TRACE(fmt::format("a PC of {:04X} (inside or between blocks) restarts the machine", pc));
    Fresh();
    m().At(0x4800) = 0x11;
    m().cpu.pc = pc;
    EXPECT_EQ(game::ArcadeBlockDispatch(machine_), 0u);
    EXPECT_EQ(m().At(0x4800), 0xFF);
    EXPECT_EQ(m().cpu.pc, 0);
  }
}

// One interrupt through the whole handler: the program halted at 0x3000,
// mode 2 through 0x3FFA, back after the HALT.
TEST_F(ArcadeProgramTest, OneInterruptEndToEnd) {
  // Both runs are the same up to the block at 0x01BF. It looks at 0x4E00 and port 1 bit 4 and goes
  // either on to the end of the handler or to the reset at 0x0000.
  for (const bool toReset : {false, true}) {
    SCOPED_TRACE(toReset ? "0x4E00 set and port 1 bit 4 low: to 0x0000" : "back to the halted program");
    Fresh();
    ProgramData();
    FakeLaterRoutines();
    Program(0x3FFA, {0x8D, 0x00});
    Halt(0x3000);
    int resumed = 0, started = 0;
    // The block behind the HALT counts how often the program was resumed and halts again, so the
    // rest of the frame passes without further blocks.
    Block(0x3001, [&resumed](ArcadeMachine& m, uint32_t) {
      ++resumed;
      m.cpu.status = m.cpu.status | game::kArcadeHalted;
      m.cpu.tstates = m.cpu.tstates + 4;
      return 0x3002u;
    });
    // This one stands for the start-up code that the reset block jumps to. It halts too, since
    // there is nothing behind it to run.
    Block(0x230B, [&started](ArcadeMachine& m, uint32_t) {
      ++started;
      m.cpu.status = m.cpu.status | game::kArcadeHalted;
      m.cpu.tstates = m.cpu.tstates + 4;
      return 0x230Cu;
    });
    for (int i = 0; i < 28; ++i) m().At(0x4C02 + i) = uint8_t(0x20 + i);
    for (int i = 0; i < 16; ++i) m().At(0x4E8C + i) = uint8_t(0x60 + i);
    if (toReset) m().At(0x4E00) = 2, m().ports[1] = 0xEF;
    // These two bytes form the address 0x3FFA prepared above, so the interrupt of the frame enters
    // the handler at 0x008D.
    m().cpu.i = 0x3F;
    m().vectorByte = 0xFA;
    m().latches[0] = 1;
    // Every register pair gets a value of its own. A handler that restored them in the wrong order
    // would mix them up.
    m().cpu.a = 0x77, m().cpu.f = 0x12, m().cpu.SetBC(0x1122), m().cpu.SetDE(0x3344), m().cpu.SetHL(0x5566);
    m().cpu.ix = 0x7788, m().cpu.iy = 0x99AA;
    m().cpu.status = 2u << game::kArcadeModeShift | game::kArcadeIff1 | game::kArcadeIff2;
    m().cpu.pc = 0x3000;
    m().watchdog = 3;
    game::ArcadeExecuteFrame(machine_);

    for (int i = 0; i < 16; ++i) EXPECT_EQ(m().At(0x5050 + i), 0x60 + i);
    for (int i = 0; i < 12; ++i) {
      // The bytes travel in two stages within one interrupt: from 0x4C02 to 0x4C22, where the even
      // ones of the first twelve are rotated by two, and on to the registers at 0x4FF2. The ones
      // 16 further end at 0x5062 unrotated. 0x4DD1 is 0, so no entry is exchanged.
      const uint8_t v = uint8_t(0x20 + i);
      EXPECT_EQ(m().At(0x4FF2 + i), i % 2 == 0 ? uint8_t(v << 2 | v >> 6) : v) << i;
      EXPECT_EQ(m().At(0x5062 + i), 0x30 + i) << i;
    }
    EXPECT_EQ(m().watchdog, 0);
    if (!toReset) {
      EXPECT_EQ(resumed, 1);
      EXPECT_EQ(m().cpu.pc, 0x3002);
      // The handler clears the latch in its first block and sets it again in its last but one.
      // Without that the next frame's interrupt would be held back.
      EXPECT_EQ(m().latches[0], 1) << "set again";
      EXPECT_TRUE(m().cpu.status & game::kArcadeIff1);
      EXPECT_EQ(m().cpu.sp, kStackTop);
      EXPECT_EQ(m().cpu.AF(), 0x7712);
      EXPECT_EQ(m().cpu.BC(), 0x1122);
      EXPECT_EQ(m().cpu.DE(), 0x3344);
      EXPECT_EQ(m().cpu.HL(), 0x5566);
      EXPECT_EQ(m().cpu.ix, 0x7788);
      EXPECT_EQ(m().cpu.iy, 0x99AA);
    } else {
      EXPECT_EQ(resumed, 0);
      EXPECT_EQ(started, 1) << "the reset block ran and jumped to the start-up";
      EXPECT_EQ(m().cpu.i, 0x3F);
      EXPECT_EQ(m().cpu.status & game::kArcadeIff1, 0u);
      // The five pairs pushed after AF have been popped by the time the test of port 1 is made. AF
      // and the interrupted address are still there, and the reset block does not touch SP.
      EXPECT_EQ(m().cpu.sp, kStackTop - 4) << "AF and the return address stay on the stack";
      EXPECT_EQ(Word(kStackTop - 2), 0x3001);
      // The handler is left before the block at 0x01D4, which would have set the latch and enabled
      // interrupts, so both stay off.
      EXPECT_EQ(m().latches[0], 0);
    }
  }
}

// --- Blocks 0x0286-0x04F4 -------------------------------------------------------

struct ExitCall {
  // Like ExitCase, with the stack added: a block that leaves by a call or an RST must also push
  // the right address, or the routine would come back to the wrong place.
  uint16_t entry;
  std::string path;
  std::function<void(ArcadeProgramTest&, ArcadeMachine&)> setup;
  uint16_t next;
  uint32_t tstates;
  uint16_t pushed;  // the return address a call or RST leaves on the stack, 0 for none
};

// Each case from a fresh machine with `ret` on the stack: one block through
// the dispatcher, its next PC, its T-states and what it left on the stack.
void CheckExits(ArcadeProgramTest& t, const std::vector<ExitCall>& cases, uint16_t ret) {
  // The caller passes the word it uses as return address, because the check of SP depends on
  // recognising it as the next PC.
  for (const ExitCall& c : cases) {
    SCOPED_TRACE(fmt::format("{:04X} {}", c.entry, c.path));
    t.Fresh();
    t.Stack({ret});
    c.setup(t, t.m());
    const auto [next, tstates] = t.Dispatch(c.entry);
    EXPECT_EQ(next, c.next);
    EXPECT_EQ(tstates, c.tstates);
    // A call leaves one word below the old top. Otherwise SP is 2 higher if the block returned,
    // which is read off its next PC, and unchanged if it jumped or fell through.
    if (c.pushed != 0) {
      EXPECT_EQ(t.m().cpu.sp, kStackTop - 2);
      EXPECT_EQ(t.Word(kStackTop - 2), c.pushed);
    } else {
      EXPECT_EQ(t.m().cpu.sp, next == ret ? kStackTop + 2 : kStackTop);
    }
  }
}

TEST_F(ArcadeProgramTest, EveryBlockExitAndItsTStatesFrom0286) {
  constexpr uint16_t kRet = 0x2222;
  auto none = [](ArcadeProgramTest&, ArcadeMachine&) {};
  auto byte = [](uint16_t a, uint8_t v) { return [a, v](ArcadeProgramTest&, ArcadeMachine& m) { m.At(a) = v; }; };
  // Two bytes are enough to steer any block of this table that tests two conditions, for example a
  // count that is not 0 together with a step that is.
  auto bytes2 = [](uint16_t a, uint8_t v, uint16_t b, uint8_t w) {
    return [a, v, b, w](ArcadeProgramTest&, ArcadeMachine& m) { m.At(a) = v, m.At(b) = w; };
  };
  auto flags = [](uint8_t f) { return [f](ArcadeProgramTest&, ArcadeMachine& m) { m.cpu.f = f; }; };
  auto e = [](uint8_t v) { return [v](ArcadeProgramTest&, ArcadeMachine& m) { m.cpu.e = v; }; };
  // The four label writers store through IX or IY, so both are pointed at free RAM before they
  // run.
  auto index = [](ArcadeProgramTest&, ArcadeMachine& m) { m.cpu.ix = 0x4100, m.cpu.iy = 0x4110; };
  // Several blocks start in the middle of a routine and take their condition from the flags or a
  // register left by the block before. The helpers set those directly, as with Z for 0x031B and E
  // for 0x02C4.
  std::vector<ExitCall> cases = {
      {0x0286, "history not 1100", none, 0x029A, 62, 0},
      {0x0286, "history 1100", byte(0x4E67, 0x06), 0x029A, 83, 0},
      {0x029A, "history not 1100", none, kRet, 63, 0},
      {0x029A, "history 1100", byte(0x4E68, 0x06), kRet, 88, 0},
      {0x02AD, "no event", none, kRet, 28, 0},
      {0x02AD, "timer not 0", bytes2(0x4E69, 1, 0x4E6A, 3), 0x02C4, 60, 0},
      {0x02AD, "step 0 calls 02DFh", byte(0x4E69, 1), 0x02DF, 97, 0x02C4},
      {0x02C4, "E not 8", e(3), 0x02CE, 21, 0},
      {0x02C4, "E = 8", e(8), 0x02CE, 38, 0},
      {0x02CE, "timer not 16", e(3), kRet, 39, 0},
      {0x02CE, "timer 16", e(15), kRet, 77, 0},
      {0x02DF, "count short", byte(0x4E6B, 2), kRet, 52, 0},
      {0x02DF, "no carry", [](ArcadeProgramTest&, ArcadeMachine& m) { m.At(0x4E6B) = 1, m.At(0x4E6D) = 1, m.At(0x4E6E) = 0x12; },
       0x02F6, 97, 0},
      {0x02DF, "carry", [](ArcadeProgramTest&, ArcadeMachine& m) { m.At(0x4E6B) = 1, m.At(0x4E6D) = 1, m.At(0x4E6E) = 0x99; },
       0x02F6, 104, 0},
      {0x02F6, "RET", none, kRet, 42, 0},
      {0x02FD, "low bits not 0", none, 0x0325, 47, 0},
      {0x02FD, "no borrow", bytes2(0x4DCE, 0x0F, 0x4E6E, 2), 0x031B, 126, 0},
      {0x02FD, "borrow", byte(0x4DCE, 0x0F), 0x031B, 129, 0},
      {0x031B, "Z set", flags(Zf), 0x031E, 12, 0},
      {0x031B, "Z clear", flags(0), 0x031E, 11, 0},
      {0x031E, "latches", none, 0x0325, 30, 0},
      {0x0325, "4E00h = 3", byte(0x4E00, 3), 0x0344, 58, 0},
      {0x0325, "4E03h = 2", byte(0x4E03, 2), 0x0344, 88, 0},
      {0x0325, "CALL 0369h", none, 0x0369, 105, 0x0340},
      {0x0340, "CALL 0376h", none, 0x0376, 17, 0x0343},
      {0x0344, "second label", byte(0x4E09, 1), 0x0359, 40, 0},
      {0x0344, "bit 4 set", byte(0x4DCE, 0x10), 0x0353, 58, 0},
      {0x0344, "CALL Z 0369h", none, 0x0369, 65, 0x0353},
      {0x0353, "Z set", flags(Zf), 0x0356, 10, 0},
      {0x0353, "CALL NZ 0383h", flags(0), 0x0383, 17, 0x0356},
      {0x0356, "JP 0361h", none, 0x0361, 10, 0},
      {0x0359, "bit 4 set", [](ArcadeProgramTest&, ArcadeMachine& m) { m.cpu.a = 0x10; }, 0x035E, 18, 0},
      {0x0359, "CALL Z 0376h", [](ArcadeProgramTest&, ArcadeMachine& m) { m.cpu.a = 0xEF; }, 0x0376, 25, 0x035E},
      {0x035E, "Z set", flags(Zf), 0x0361, 10, 0},
      {0x035E, "CALL NZ 0390h", flags(0), 0x0390, 17, 0x0361},
      {0x0361, "4E70h non-zero", byte(0x4E70, 1), 0x0368, 27, 0},
      {0x0361, "CALL Z 0390h", none, 0x0390, 34, 0x0368},
      {0x0369, "RET", index, kRet, 67, 0},
      {0x0376, "RET", index, kRet, 67, 0},
      {0x0383, "RET", index, kRet, 67, 0},
      {0x0390, "RET", index, kRet, 67, 0},
      {0x039D, "4E06h below 5", byte(0x4E06, 4), kRet, 31, 0},
      {0x039D, "eight bytes", byte(0x4E06, 5), kRet, 189, 0},
      {0x03C8, "RST 20h", none, 0x0020, 24, 0x03CC},
      {0x03D4, "RST 20h", none, 0x0020, 24, 0x03D8},
      {0x0413, "RST 20h", none, 0x0020, 24, 0x0417},
      {0x03F4, "RET", none, kRet, 51, 0},
      {0x03FE, "CALL 2BA1h", none, 0x2BA1, 17, 0x0401},
      {0x0401, "4E6Eh zero", none, 0x0413, 29, 0},
      {0x0401, "next state", byte(0x4E6E, 1), kRet, 85, 0},
      {0x04D3, "JP 0580h", none, 0x0580, 17, 0},
      {0x04DB, "JP 0585h", none, 0x0585, 17, 0},
      {0x04E5, "CALL 0879h", none, 0x0879, 17, 0x04E8},
      {0x04E8, "DEC (HL); RST 28h", [](ArcadeProgramTest&, ArcadeMachine& m) { m.cpu.SetHL(0x4100); }, 0x0028, 22, 0x04EA},
  };
  // Each RST 28h is followed by two operand bytes, so the blocks lie three bytes apart. The pushed
  // address is that of the first operand; there is no block there, and the queue routine moves the
  // address past both.
  for (uint16_t at = 0x03DC; at <= 0x03F1; at += 3) cases.push_back({at, "RST 28h", none, 0x0028, 11, uint16_t(at + 1)});
  for (const uint16_t at : {0x045F, 0x0462, 0x0465, 0x0468, 0x04D8, 0x04EC, 0x04EF, 0x04F2}) {
    cases.push_back({at, "RST 28h", none, 0x0028, 11, uint16_t(at + 1)});
  }
  // Each of these loads a byte (7) and calls (17). The load is two bytes long and the call three,
  // so the return address is 5 further on.
  for (const uint16_t at : {0x046B, 0x0479, 0x0493, 0x04AD, 0x04C7, 0x04E0}) {
    cases.push_back({at, "CALL 0585h", none, 0x0585, 24, uint16_t(at + 5)});
  }
  for (const uint16_t at : {0x047F, 0x0485, 0x0499, 0x049F, 0x04B3, 0x04B9, 0x04CD}) {
    cases.push_back({at, "CALL 0593h", none, 0x0593, 24, uint16_t(at + 5)});
  }
  // A byte load (7), a word load (10) and a call (17) make 34 and take up 2 + 3 + 3 = 8 bytes. The
  // two loads are the value and the address that 0x05BF works with.
  for (const uint16_t at : {0x0471, 0x048B, 0x04A5, 0x04BF}) {
    cases.push_back({at, "CALL 05BFh", none, 0x05BF, 34, uint16_t(at + 8)});
  }
  // These are the places that the calls come back to, where the only instruction left is a RET.
  for (const uint16_t at : {0x0343, 0x0368, 0x0470, 0x047E, 0x0484, 0x048A, 0x0498, 0x049E, 0x04A4, 0x04B2, 0x04B8,
                            0x04BE, 0x04CC, 0x04D2}) {
    cases.push_back({at, "the shared RET", none, kRet, 10, 0});
  }
  CheckExits(*this, cases, kRet);
}

TEST_F(ArcadeProgramTest, EveryBlockExitAndItsTStatesFrom04F5) {
  constexpr uint16_t kRet = 0x2222;
  auto none = [](ArcadeProgramTest&, ArcadeMachine&) {};
  auto byte = [](uint16_t a, uint8_t v) { return [a, v](ArcadeProgramTest&, ArcadeMachine& m) { m.At(a) = v; }; };
  auto bytes2 = [](uint16_t a, uint8_t v, uint16_t b, uint8_t w) {
    return [a, v, b, w](ArcadeProgramTest&, ArcadeMachine& m) { m.At(a) = v, m.At(b) = w; };
  };
  auto b = [](uint8_t v) { return [v](ArcadeProgramTest&, ArcadeMachine& m) { m.cpu.b = v; }; };
  auto at = [](uint16_t hl) { return [hl](ArcadeProgramTest&, ArcadeMachine& m) { m.cpu.SetHL(hl); }; };
  // The wait heads from 0x051C on share the comparison at 0x0524: A is compared with B, and on a
  // match HL names the flag to set before the state is advanced at 0x058E.
  std::vector<ExitCall> cases = {
      {0x04F5, "falls into 0506h", none, 0x0506, 70, 0},
      {0x0506, "falls into 0511h", none, 0x0511, 38, 0},
      {0x0511, "DJNZ taken", [](ArcadeProgramTest&, ArcadeMachine& m) { m.cpu.b = 2, m.cpu.ix = 0x4040; }, 0x0511, 66, 0},
      {0x0511, "RET", [](ArcadeProgramTest&, ArcadeMachine& m) { m.cpu.b = 1, m.cpu.ix = 0x4040; }, kRet, 71, 0},
      {0x051C, "falls into 0524h", none, 0x0524, 30, 0},
      {0x0524, "differs", [](ArcadeProgramTest&, ArcadeMachine& m) { m.cpu.a = 1, m.cpu.b = 2; }, 0x052C, 16, 0},
      {0x0524, "equal", [](ArcadeProgramTest&, ArcadeMachine& m) { m.cpu.a = 2, m.cpu.b = 2, m.cpu.SetHL(0x4DA0); },
       0x058E, 31, 0},
      {0x054A, "JP 0524h", none, 0x0524, 40, 0},
      {0x0555, "JP 0524h", none, 0x0524, 40, 0},
      {0x0560, "JP 0524h", none, 0x0524, 40, 0},
      {0x056B, "sum 6", bytes2(0x4DD0, 2, 0x4DD1, 4), 0x058E, 51, 0},
      {0x056B, "sum not 6", none, 0x052C, 61, 0},
      {0x057C, "CALL 06BEh", none, 0x06BE, 17, 0x057F},
      {0x0580, "falls into 0585h", none, 0x0585, 21, 0},
      {0x0585, "CALL 0042h", none, 0x0042, 24, 0x058A},
      {0x058A, "RST 30h", none, 0x0030, 11, 0x058B},
      {0x058E, "RET", none, kRet, 31, 0},
      {0x0593, "falls into 0598h", none, 0x0598, 21, 0},
      {0x0598, "CALL 0042h", none, 0x0042, 24, 0x059D},
      {0x059D, "RST 30h", none, 0x0030, 11, 0x059E},
      {0x05A1, "CALL 058Eh", none, 0x058E, 17, 0x05A4},
      {0x05A5, "no request", none, kRet, 28, 0},
      {0x05A5, "RST 18h", byte(0x4DB5, 1), 0x0018, 97, 0x05BB},
      {0x05BB, "RET", none, kRet, 26, 0},
      {0x05BF, "RET", at(0x4304), kRet, 205, 0},
      {0x05E5, "RST 20h", none, 0x0020, 24, 0x05E9},
      {0x05F3, "CALL 2BA1h", none, 0x2BA1, 17, 0x05F6},
      {0x0605, "4E71h = FFh", byte(0x4E71, 0xFF), kRet, 72, 0},
      {0x0605, "RST 28h", none, 0x0028, 77, 0x0615},
      {0x061B, "CALL 2BA1h", none, 0x2BA1, 17, 0x061E},
      {0x061E, "4E6Eh not 1", none, 0x0629, 39, 0},
      {0x061E, "4E6Eh = 1", byte(0x4E6E, 1), 0x0629, 41, 0},
      {0x0629, "CALL 2C5Eh", none, 0x2C5E, 17, 0x062C},
      {0x062C, "4E6Eh = 1", byte(0x4E6E, 1), 0x0642, 45, 0},
      {0x062C, "bit 6 = 1", none, 0x0642, 60, 0},
      {0x062C, "bit 6 = 0", [](ArcadeProgramTest&, ArcadeMachine& m) { m.ports[1] = 0xBF; }, 0x0649, 85, 0},
      {0x0642, "bit 5 = 1", [](ArcadeProgramTest&, ArcadeMachine& m) { m.cpu.a = 0x20; }, kRet, 19, 0},
      {0x0642, "bit 5 = 0", none, 0x0649, 30, 0},
      {0x0649, "4E6Bh zero", none, 0x0664, 29, 0},
      {0x0649, "4E70h zero", byte(0x4E6B, 1), 0x065B, 66, 0},
      {0x0649, "one count-down", bytes2(0x4E6B, 1, 0x4E70, 1), 0x065B, 72, 0},
      {0x065B, "CALL 2BA1h", none, 0x2BA1, 41, 0x0664},
      {0x0664, "RET", none, kRet, 78, 0},
      {0x068F, "RST 28h", none, 0x0028, 67, 0x069D},
      {0x069F, "RST 30h", none, 0x0030, 11, 0x06A0},
      {0x06A3, "RET", none, kRet, 31, 0},
      {0x06A8, "CALL 2B6Ah", none, 0x2B6A, 38, 0x06AF},
      {0x06AF, "RET", none, kRet, 74, 0},
      {0x06BE, "RST 20h", none, 0x0020, 24, 0x06C2},
      {0x070E, "B not 0", b(3), 0x0716, 20, 0},
      {0x070E, "B = 0", none, 0x0716, 38, 0},
      {0x0716, "CALL 0814h", none, 0x0814, 164, 0x073A},
  };
  // One pass of these ten calls is what a wait head does while its condition is not met. The first
  // routine is in the list twice because it is called twice in a row.
  const uint16_t calls[] = {0x1017, 0x1017, 0x0E23, 0x0C0D, 0x0BD6, 0x05A5, 0x1EFE, 0x1F25, 0x1F4C, 0x1F73};
  for (uint16_t k = 0; k < 10; ++k) {
    // A call is three bytes long, so call k stands at 0x052C + 3k. The tenth comes back to 0x054A,
    // where the next test begins.
    cases.push_back({uint16_t(0x052C + 3 * k), "the k-th call", none, calls[k], 17, uint16_t(0x052F + 3 * k)});
  }
  for (uint16_t a = 0x05F6; a <= 0x0602; a += 3) cases.push_back({a, "RST 28h", none, 0x0028, 11, uint16_t(a + 1)});
  for (uint16_t a = 0x0674; a <= 0x068C; a += 3) cases.push_back({a, "RST 28h", none, 0x0028, 11, uint16_t(a + 1)});
  cases.push_back({0x0617, "RST 28h", none, 0x0028, 11, 0x0618});
  for (const uint16_t a : {0x057F, 0x05A4, 0x061A}) cases.push_back({a, "the shared RET", none, kRet, 10, 0});
  CheckExits(*this, cases, kRet);
}

TEST_F(ArcadeProgramTest, ColumnFillWaitHeadsAndCommandRoutines) {
  // The ten routines of a pass and the others called from here are lone RETs, so a pass costs and
  // changes nothing but what the blocks under test do.
  FakeCommandRoutines();
  {
    SCOPED_TRACE("0x04F5 into 0x0506: 28 passes of 0x0511");
    const RoutineRun run = RunArcadeRoutine(machine_, 0x04F5);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x0511), 28);
    // 70 and 38 for the two blocks before the loop, 27 taken passes at 66 and the last at 71.
    EXPECT_EQ(run.tstates, 70u + 38 + 27 * 66 + 71);
    for (uint16_t row = 0; row < 28; ++row) {
      EXPECT_EQ(m().At(0x4051 + 0x20 * row), 0xFC) << row;
      EXPECT_EQ(m().At(0x4053 + 0x20 * row), 0xFC) << row;
      // The loop writes the columns on either side and leaves the middle one alone. Row 23 is the
      // exception: 0x4052 + 23 x 0x20 = 0x4332 gets its own byte from the routine.
      if (row != 23) {  // 0x4332 is set to 14h
        EXPECT_EQ(m().At(0x4052 + 0x20 * row), 0) << row;
      }
    }
    // One row further than the last, 0x4051 + 28 x 0x20 = 0x43D1. It is still 0, so the loop did
    // not run once too often.
    EXPECT_EQ(m().At(0x43D1), 0);
    EXPECT_EQ(m().cpu.b, 0);
    EXPECT_EQ(m().cpu.DE(), 0x0020);
    // IX starts at 0x4040 and advances by DE = 0x20 in each of the 28 passes: 0x4040 + 0x380 =
    // 0x43C0.
    EXPECT_EQ(m().cpu.ix, 0x43C0);
    EXPECT_EQ(m().cpu.a, 0xFC);
    EXPECT_EQ(m().At(0x4332), 0x14);
    EXPECT_EQ(m().At(0x4E14), 1);
  }
  // A wait head compares a watched byte with its own target first. If they differ it makes a pass
  // of the ten calls and from then on tests for the target of 0x054A, which is why a head can end
  // with the flag of another one.
  struct Head {
    uint16_t entry;
    std::string name;
    std::function<void(ArcadeMachine&)> setup;
    uint16_t flag;   // the flag byte set to 1, 0 for none
    int passes;      // passes of the ten calls before the match
  };
  // In the cases with passes = 1 the head's own target is missed but 0x4D32 holds 0x20, so the
  // test after the first pass succeeds. The sums for 0x056B are taken in 8 bits: 0xFF + 7 = 0x106
  // counts as 6.
  const std::vector<Head> heads = {
      {0x051C, "051C matches at once", [](ArcadeMachine& m) { m.At(0x4D3A) = 0x21; }, 0x4DA0, 0},
      {0x051C, "051C then 054A's test", [](ArcadeMachine& m) { m.At(0x4D32) = 0x20; }, 0x4DA1, 1},
      {0x0555, "0555 its own target", [](ArcadeMachine& m) { m.At(0x4D32) = 0x22; }, 0x4DA2, 0},
      {0x0560, "0560 its own target", [](ArcadeMachine& m) { m.At(0x4D32) = 0x24; }, 0x4DA3, 0},
      {0x0560, "0560 then 20h", [](ArcadeMachine& m) { m.At(0x4D32) = 0x20; }, 0x4DA1, 1},
      {0x056B, "056B 03h + 03h", [](ArcadeMachine& m) { m.At(0x4DD0) = 3, m.At(0x4DD1) = 3; }, 0, 0},
      {0x056B, "056B FFh + 07h", [](ArcadeMachine& m) { m.At(0x4DD0) = 0xFF, m.At(0x4DD1) = 7; }, 0, 0},
      {0x056B, "056B other, then 054A", [](ArcadeMachine& m) { m.At(0x4DD0) = 5, m.At(0x4D32) = 0x20; }, 0x4DA1, 1},
  };
  for (const Head& h : heads) {
    SCOPED_TRACE(h.name);
    Fresh();
    h.setup(m());
    m().At(0x4E02) = 4;
    const RoutineRun run = RunArcadeRoutine(machine_, h.entry);
    ASSERT_TRUE(run.returned);
    // Each way out advances the state by one, whichever test matched and whether or not a flag was
    // set.
    EXPECT_EQ(m().At(0x4E02), 5);
    for (const uint16_t f : {0x4DA0, 0x4DA1, 0x4DA2, 0x4DA3}) EXPECT_EQ(m().At(f), f == h.flag ? 1 : 0) << std::hex << f;
    // 0x052C is the first of the ten calls and 0x1F73 the target of the last, so equal counts show
    // that each pass ran from one end to the other.
    EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x052C), h.passes);
    EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x1F73), h.passes);
  }
  {
    SCOPED_TRACE("051C at once: 30 + 31 + 31 T-states, A = watched - target");
    Fresh();
    m().At(0x4D3A) = 0x21;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x051C);
    // The set-up at 30, the comparison with its match at 31 and the advance of the state at 31.
    EXPECT_EQ(run.tstates, 30u + 31 + 31);
    Fresh();
    m().At(0x4D3A) = 0x25;
    Dispatch(0x051C);
    EXPECT_EQ(Dispatch(0x0524).first, 0x052C);
    // On a mismatch A keeps the difference of watched byte and target, 0x25 - 0x21 = 4, and the
    // next block is the first call.
    EXPECT_EQ(m().cpu.a, 4);
  }
  {
    SCOPED_TRACE("0x0593: C + 4E75h queued as (1Ch, C), the entry added, 4E02h advanced");
    Fresh();
    // These are the three operand bytes behind the RST 30h at 0x059D, which end up in the first
    // free slot.
    Program(0x059E, {0x41, 0x42, 0x43});
    m().At(0x4E75) = 0x10, m().At(0x4E02) = 7, m().cpu.c = 0x14;
    game::ArcadeWriteWord(machine_, 0x4C80, 0x4CC0);
    const RoutineRun run = RunArcadeRoutine(machine_, 0x0593);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(m().At(0x4CC0), 0x1C);
    // 0x14 from C plus 0x10 from 0x4E75. The sum is queued as the second byte of the command whose
    // first is 0x1C.
    EXPECT_EQ(m().At(0x4CC1), 0x24);
    EXPECT_EQ(Word(0x4C80), 0x4CC2);
    EXPECT_EQ(std::vector<uint8_t>(&m().At(0x4C90), &m().At(0x4C90) + 3), (std::vector<uint8_t>{0x41, 0x42, 0x43}));
    EXPECT_EQ(m().At(0x4E02), 8);
  }
  {
    // 0x058B holds the operands of the RST 30h at 0x058A. When a slot is found the return address
    // is moved past them; with none free it is not, so the return lands on them and the machine
    // restarts.
    SCOPED_TRACE("0x0585 with every slot busy returns into 0x058B, which has no block");
    Fresh();
    for (int k = 0; k < 16; ++k) m().At(0x4C90 + 3 * k) = 1;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x0585);
    EXPECT_TRUE(run.restarted);
    EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x0051), 16);
    EXPECT_EQ(run.pcs.back(), 0x058B);
  }
}

TEST_F(ArcadeProgramTest, TableFetchCodeGroupCountDownAndRecordLookUp) {
  FakeCommandRoutines();
  {
    SCOPED_TRACE("05A5 without a request");
    m().At(0x4D30) = 7, m().cpu.a = 9, m().cpu.SetHL(0x1234);
    const RoutineRun run = RunArcadeRoutine(machine_, 0x05A5);
    EXPECT_EQ(run.tstates, 28u);
    // Nothing is fetched without a request. A is 0 because it holds the request byte that was
    // tested, and HL comes through unchanged.
    EXPECT_EQ(m().At(0x4D3C), 0);
    EXPECT_EQ(m().cpu.a, 0);
    EXPECT_EQ(m().cpu.HL(), 0x1234);
  }
  // The index is taken with bit 1 flipped, then doubled in 8 bits by the RST 18h. 0x00 gives entry
  // 2 and 0x03 entry 1; 0x82 becomes 0x80, which doubles to 0x100 and therefore selects entry 0.
  for (const auto& [index, entry] : {std::pair<uint8_t, uint8_t>{0x00, 2}, {0x82, 0}, {0x03, 1}}) {
    SCOPED_TRACE(fmt::format("05A5 with 4D30h = {:02X}", index));
    Fresh();
    // Four words that differ from one another, so the value found at 0x4D26 tells which entry was
    // read.
    for (uint16_t k = 0; k < 4; ++k) ProgramWord(uint16_t(0x32FF + 2 * k), uint16_t(0x1111 * (k + 1)));
    m().At(0x4DB5) = 1, m().At(0x4D30) = index;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x05A5).returned);
    // The request byte is used up, so a second call without a new request would take the short way
    // out.
    EXPECT_EQ(m().At(0x4DB5), 0);
    EXPECT_EQ(m().At(0x4D3C), uint8_t(index ^ 2));
    EXPECT_EQ(Word(0x4D26), uint16_t(0x1111 * (entry + 1)));
    EXPECT_EQ(m().cpu.HL(), uint16_t(0x1111 * (entry + 1)));
  }
  struct Group {
    // The addresses are listed in the order in which the routine writes them: six codes forward,
    // then six attributes backward from 0x400 above the last code.
    uint16_t g;
    std::vector<uint16_t> codes, attributes;  // addresses of B1 B3 B5 B0 B2 B4, and of the six As in order
    uint16_t hl;
  };
  const std::vector<Group> groups = {
      {0x4304, {0x4304, 0x4305, 0x4306, 0x4324, 0x4325, 0x4326}, {0x4726, 0x4725, 0x4724, 0x4706, 0x4705, 0x4704}, 0x4704},
      // Low byte FEh: L wraps in its page; the row steps are 16-bit.
      {0x43FE, {0x43FE, 0x43FF, 0x4300, 0x431E, 0x431F, 0x4320}, {0x4720, 0x471F, 0x471E, 0x4700, 0x47FF, 0x47FE}, 0x47FE},
  };
  for (const Group& c : groups) {
    // In the first group the third code is at 0x4306, and adding 0x1E leads to 0x4324, the start
    // of the second row. 0x4326 + 0x400 = 0x4726 starts the attributes, which go back the same
    // way. In the second group L alone is incremented, so after 0x43FF comes 0x4300, whereas the
    // additions work on all 16 bits.
    SCOPED_TRACE(fmt::format("05BF at {:04X}", c.g));
    Fresh();
    m().cpu.SetHL(c.g), m().cpu.a = 5;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x05BF).returned);
    const uint8_t codes[] = {0xB1, 0xB3, 0xB5, 0xB0, 0xB2, 0xB4};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(m().At(c.codes[k]), codes[k]) << k;
    for (int k = 0; k < 6; ++k) EXPECT_EQ(m().At(c.attributes[k]), 5) << k;
    EXPECT_EQ(m().cpu.BC(), 0x001E);
    EXPECT_EQ(m().cpu.DE(), 0x0400);
    EXPECT_EQ(m().cpu.HL(), c.hl);
    // The step back by 0x1E subtracts with carry, so C has to be clear for it, and no borrow is
    // left over.
    EXPECT_FALSE(m().cpu.f & C);
  }
  struct CountDown {
    uint8_t value, twice, result;
  };
  // The count is decimal: 0x10 less one is 0x09, not 0x0F. It is not held at 0, so 0x01 taken down
  // twice ends at 0x99; the routine itself does not check that the count is high enough.
  for (const CountDown c : {CountDown{0x10, 0, 0x09}, CountDown{0x10, 1, 0x08}, CountDown{0x01, 0, 0x00},
                            CountDown{0x01, 1, 0x99}, CountDown{0x00, 0, 0x99}}) {
    SCOPED_TRACE(fmt::format("{:02X} counted down {}", c.value, c.twice ? "twice" : "once"));
    Fresh();
    // The phase word lies outside the arcade machine's RAM. It starts at a value that no block
    // stores, so the 2 found afterwards was written by this run.
    rex::Store<uint32_t>(game::ArcadeProgramPhase, 9);
    m().At(0x4E6B) = 1, m().At(0x4E6E) = c.value, m().At(0x4E70) = c.twice, m().At(0x4E03) = 3;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x0649);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(m().At(0x4E6E), c.result);
    EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeProgramPhase), 2u);
    EXPECT_EQ(m().At(0x4E03), 4);
    EXPECT_EQ(m().At(0x4ECC), 1);
    EXPECT_EQ(m().At(0x4EDC), 1);
  }
  {
    SCOPED_TRACE("4E6Bh = 0 leaves the count and the phase");
    Fresh();
    // With 0x4E6B at 0 the routine goes straight to 0x0664 and leaves out 0x065B, the block that
    // stores the phase, so the 1 set here must remain.
    rex::Store<uint32_t>(game::ArcadeProgramPhase, 1);
    m().At(0x4E6E) = 0x05;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x0649);
    EXPECT_EQ(run.pcs, (std::vector<uint16_t>{0x0649, 0x0664}));
    EXPECT_EQ(m().At(0x4E6E), 0x05);
    EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeProgramPhase), 1u);
  }
  {
    SCOPED_TRACE("070E with B not 0, then 0716's wraps: record 43, byte 7");
    Fresh();
    // The record's offset is 6 x 43 = 258, of which 8 bits keep 2, so the first byte of the record
    // is read at 0x0796 + 2.
    Program(0x0796 + 2, {7});
    m().cpu.b = 43, m().cpu.SetHL(0x1234);
    // The pointer and the byte behind it are set to something else than 43. They are meant for B =
    // 0; with another B that number is used as it is, which IX proves at the end.
    m().At(0x4E0A) = 0x00, m().At(0x4E0B) = 0x41, m().At(0x4100) = 1;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x070E, {}, 0x0814);
    EXPECT_EQ(run.pcs, (std::vector<uint16_t>{0x070E, 0x0716}));
    // The source is 0x330F + 42 x 7, again in 8 bits: 294 leaves 38, or 0x26, and the sum is
    // 0x3335. The 14 and 56 left in B and C are 2 x 7 and 8 x 7, which together with 32 x 7 make
    // up the 42.
    EXPECT_EQ(m().cpu.HL(), 0x3335);
    EXPECT_EQ(m().cpu.b, 14);
    EXPECT_EQ(m().cpu.c, 56);
    EXPECT_EQ(m().cpu.ix, 0x0798);
  }
}

TEST_F(ArcadeProgramTest, CreditAndStartStepsReadPort1AndStoreTheirPhase) {
  FakeCommandRoutines();
  // One state of the count and of port 1, whose bits are 0 when pressed. The routine either
  // returns to wait or goes on to the count-down, and 0x4E70 records which of the two inputs was
  // taken.
  struct Port {
    std::string name;
    uint8_t count, port;  // 4E6Eh, port 1
    bool returns;         // before the count-down
    uint8_t keep;         // 4E70h after (it starts at 7)
    uint8_t b;            // passed to 2C5Eh
  };
  // Bit 6 is considered only if the count is above 1, and it is looked at before bit 5. So 0xBF
  // with a count of 1 has bit 6 low but is treated as nothing pressed, while 0x9F, with both low,
  // takes bit 6.
  const std::vector<Port> ports = {
      {"count 1: bit 6 ignored, bit 5 = 1 returns", 1, 0xBF, true, 7, 8},
      {"count 1: bit 5 = 0 clears 4E70h", 1, 0xDF, false, 0, 8},
      {"bit 6 = 0 sets 4E70h, bit 5 not read", 2, 0x9F, false, 1, 9},
      {"bit 6 = 1, bit 5 = 1 returns", 2, 0xFF, true, 7, 9},
  };
  for (const Port& p : ports) {
    SCOPED_TRACE(p.name);
    Fresh();
    // 0x4E70 starts at 7, neither of the values written, so an unchanged byte can be told from a
    // written one. With 0x4E6B at 0 the count itself is left alone, and reaching 0x0664 shows that
    // the routine went on.
    m().At(0x4E6E) = p.count, m().ports[1] = p.port, m().At(0x4E70) = 7, m().At(0x4E6B) = 0;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x061B);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(m().At(0x4E70), p.keep);
    EXPECT_EQ(m().cpu.b, p.b);
    EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x0664), p.returns ? 0 : 1);
  }
  for (const uint8_t stop : {0xFF, 0x00}) {
    SCOPED_TRACE(fmt::format("05F3 with 4E71h = {:02X}", stop));
    Fresh();
    rex::Store<uint32_t>(game::ArcadeProgramPhase, 0xFFFFFFFF);
    m().At(0x4E71) = stop;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x05F3);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeProgramPhase), 1u);
    EXPECT_EQ(m().At(0x4E03), 1);
    EXPECT_EQ(m().At(0x4DD6), 1);
    // Five commands are queued in any case. Two more follow if 0x4E71 is not 0xFF, the one at the
    // end of 0x0605 and the one at 0x0617.
    EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x0028), stop == 0xFF ? 5 : 7);
  }
  {
    SCOPED_TRACE("0674 then 06A8: the play state ends");
    Fresh();
    // The byte at 0x4E6F is copied to both 0x4E14 and 0x4E15, and the state at 0x4E03 advances
    // from 2 to 3.
    m().At(0x4E6F) = 3, m().At(0x4E13) = 9, m().At(0x4E03) = 2;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x0674).returned);
    EXPECT_EQ(m().At(0x4E13), 0);
    EXPECT_EQ(m().At(0x4E14), 3);
    EXPECT_EQ(m().At(0x4E15), 3);
    EXPECT_EQ(m().At(0x4E03), 3);
    // The second routine takes one off 0x4E15 but not off 0x4E14. The three state bytes are set to
    // non-zero values first, so that their being 0 is seen to be its work.
    m().At(0x4E02) = m().At(0x4E04) = 5, m().At(0x4E00) = 2;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x06A8).returned);
    EXPECT_EQ(m().At(0x4E15), 2);
    for (const uint16_t s : {0x4E02, 0x4E03, 0x4E04}) EXPECT_EQ(m().At(s), 0) << std::hex << s;
    EXPECT_EQ(m().At(0x4E00), 3);
  }
}

TEST_F(ArcadeProgramTest, InputHistoriesCountEachOneOneZeroZeroOnce) {
  // Each pass of 0x0286 shifts bit 7, then bit 6 of B (its two RLC B) into
  // the histories at 4E67h and 4E68h.
  struct Pass {
    // The two input bits sampled in one pass. Their histories are kept apart, and the first has
    // its own counter at 0x4E69.
    uint8_t first, second;
  };
  // The first reads 1, 1, 0, 0, 0, 0, 1, 1, 0, 0: two events; the second
  // toggles and never reads 1100.
  const std::vector<Pass> passes = {{1, 0}, {1, 1}, {0, 0}, {0, 1}, {0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 0}, {0, 1}};
  // The first history reads 1100 after passes 3 and 9. In between it moves through 1000, 0000,
  // 0001 and so on, none of which is counted.
  const std::vector<uint8_t> counts = {0, 0, 0, 1, 1, 1, 1, 1, 1, 2};
  m().At(0x4E69) = 0xFF;  // the count wraps to 0 at the first event
  for (size_t k = 0; k < passes.size(); ++k) {
    SCOPED_TRACE(k);
    // The six bits not sampled are all 1, so one taken by mistake would show up in a history.
    const uint8_t b = uint8_t(passes[k].first << 7 | passes[k].second << 6 | 0x3F);
    m().cpu.b = b;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x0286);
    ASSERT_TRUE(run.returned);
    // Four bits are kept. Without the limit an old 1 would stay above them, and the comparison
    // with 1100 would fail from then on.
    EXPECT_LE(m().At(0x4E67), 0x0F);
    EXPECT_LE(m().At(0x4E68), 0x0F);
    EXPECT_EQ(uint8_t(m().At(0x4E69) + 1), counts[k]);
    EXPECT_EQ(m().cpu.b, std::rotl(b, 2));
  }
  EXPECT_EQ(m().At(0x4E67), 0x0C);
  EXPECT_EQ(m().At(0x4E68), 0x05);
  // Without an event A is the history minus 0Ch with the subtraction's flags.
  Fresh();
  m().At(0x4E67) = 0x02, m().cpu.b = 0x00;
  Dispatch(0x0286);
  // The history shifts from 0010 to 0100, and 4 - 12 = 0xF8 is what the comparison leaves in A:
  // negative and with a borrow, hence S and C.
  EXPECT_EQ(m().cpu.a, uint8_t(0x04 - 0x0C));
  EXPECT_EQ(m().cpu.f & (S | Zf | N | C), S | N | C);
}

TEST_F(ArcadeProgramTest, PulseRoutineHoldsLatch7ForEightCallsAndCountsOneEventInSixteen) {
  FakeCommandRoutines();
  // Two events are waiting, and one is enough for an addition, since 0x4E6B is 1. The amount added
  // is 1.
  m().At(0x4E69) = 2, m().At(0x4E6B) = 1, m().At(0x4E6D) = 1, m().At(0x4E6E) = 0x05;
  for (int call = 0; call < 16; ++call) {
    SCOPED_TRACE(call);
    const RoutineRun run = RunArcadeRoutine(machine_, 0x02AD);
    ASSERT_TRUE(run.returned);
    // The latch is set at step 0 and cleared when the step found is 8, which is the ninth call.
    // The steps 8 to 15 are a pause, so that two pulses in a row can be told apart.
    EXPECT_EQ(m().latches[7], call < 8 ? 1 : 0);
    EXPECT_EQ(m().At(0x4E6A), (call + 1) & 15);
    EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x02DF), call == 0 ? 1 : 0);
    // The event is taken off at the end of its pulse, not at the start, so the count stays at 2
    // for fifteen calls.
    EXPECT_EQ(m().At(0x4E69), call == 15 ? 1 : 2);
  }
  EXPECT_EQ(m().At(0x4E6E), 0x06) << "the one call of 02DFh added 4E6Dh";
  // With the count at 0 it reads one byte and writes nothing.
  m().At(0x4E69) = 0, m().latches[7] = 1;
  // The step is at 0 again after sixteen calls, so without a waiting event the routine returns
  // after its first test. The latch was set by hand and must stay.
  const RoutineRun idle = RunArcadeRoutine(machine_, 0x02AD);
  EXPECT_EQ(idle.tstates, 28u);
  EXPECT_EQ(m().latches[7], 1);
  EXPECT_EQ(m().At(0x4E6A), 0);
}

TEST_F(ArcadeProgramTest, AccumulatorAddsInBcdAndHoldsAt99) {
  struct Case {
    uint8_t value, amount, result;
  };
  // The sums are decimal. 0x99 + 0x01 would give 0x00 with a carry, and it is the carry that makes
  // the routine store 0x99 instead; 0x50 + 0x49 reaches 0x99 without one.
  for (const Case c : {Case{0x98, 0x01, 0x99}, Case{0x99, 0x01, 0x99}, Case{0x50, 0x49, 0x99}, Case{0x19, 0x01, 0x20},
                       Case{0x00, 0x25, 0x25}}) {
    SCOPED_TRACE(fmt::format("{:02X} + {:02X}", c.value, c.amount));
    Fresh();
    // With 2 events to an addition and 1 already counted, this call completes the number, so it
    // adds and sets the event count back to 0.
    m().At(0x4E6B) = 2, m().At(0x4E6C) = 1, m().At(0x4E6D) = c.amount, m().At(0x4E6E) = c.value;
    m().At(0x4E9C) = 0x80;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x02DF).returned);
    EXPECT_EQ(m().At(0x4E6E), c.result);
    EXPECT_EQ(m().At(0x4E6C), 0);
    // Bit 1 is set in 0x4E9C and bit 7, which was there before, is kept.
    EXPECT_EQ(m().At(0x4E9C), 0x82);
  }
  // Short of the count: A = 4E6Bh - 4E6Ch, the value and 4E9Ch untouched.
  Fresh();
  m().At(0x4E6B) = 5, m().At(0x4E6C) = 1, m().At(0x4E6E) = 0x42;
  ASSERT_TRUE(RunArcadeRoutine(machine_, 0x02DF).returned);
  // The event count goes to 2, and 5 - 2 = 3 remains in A as the result of the comparison.
  EXPECT_EQ(m().cpu.a, 3);
  EXPECT_EQ(m().At(0x4E6C), 2);
  EXPECT_EQ(m().At(0x4E6E), 0x42);
  EXPECT_EQ(m().At(0x4E9C), 0);
}

TEST_F(ArcadeProgramTest, LatchRoutineLightsLamps4And5FromTheCountOnOneCallInSixteen) {
  // The lamp value is 1 when 4DD6h bit 0 is 0 or 4DCEh bit 4 is 1: call 16
  // leaves 4DCEh = 10h, call 32 leaves 20h.
  struct Case {
    // The expected latches at the two calls that write them. Call 16 finds bit 4 of the counter
    // set and call 32 finds it clear, so with bit 0 of 0x4DD6 set the two calls differ, and with
    // it clear they agree.
    uint8_t count, lampBits;       // 4E6Eh, 4DD6h
    uint8_t latch4At16, latch5At16, latch4At32, latch5At32;
  };
  // A count of 0 gives no lamp, 1 gives latch 4 and anything from 2 up gives both. 0x15 stands for
  // a count above 2.
  for (const Case c : {Case{0, 1, 0, 0, 0, 0}, Case{0, 0, 0, 0, 0, 0}, Case{1, 0, 1, 0, 1, 0}, Case{2, 0, 1, 1, 1, 1},
                       Case{0x15, 0, 1, 1, 1, 1}, Case{1, 1, 1, 0, 0, 0}, Case{2, 1, 1, 1, 0, 0}}) {
    SCOPED_TRACE(fmt::format("count {:02X} 4DD6h {}", c.count, c.lampBits));
    Fresh();
    m().At(0x4E6E) = c.count, m().At(0x4DD6) = c.lampBits, m().At(0x4E00) = 3;
    m().latches[4] = m().latches[5] = 7;  // neither 0 nor 1: shows whether a write came
    // The routine increments 0x4DCE on each call and goes to the latches when the low four bits
    // are 0, that is, at 16 and 32. In the other calls both latches must still hold the 7 put
    // there beforehand.
    for (int call = 1; call <= 32; ++call) {
      SCOPED_TRACE(call);
      const RoutineRun run = RunArcadeRoutine(machine_, 0x02FD);
      ASSERT_TRUE(run.returned);
      EXPECT_EQ(m().At(0x4DCE), call);
      ASSERT_GE(run.pcs.size(), 2u);
      EXPECT_EQ(run.pcs[1], call % 16 == 0 ? 0x031B : 0x0325);
      if (call < 16) {
        EXPECT_EQ(m().latches[4], 7);
        EXPECT_EQ(m().latches[5], 7);
      } else if (call == 16) {
        EXPECT_EQ(m().latches[4], c.latch4At16);
        EXPECT_EQ(m().latches[5], c.latch5At16);
      } else if (call == 32) {
        EXPECT_EQ(m().latches[4], c.latch4At32);
        EXPECT_EQ(m().latches[5], c.latch5At32);
      }
    }
  }
}

TEST_F(ArcadeProgramTest, LabelsShowBlinkAndBlank) {
  // kOld is not a value that the routines write; it marks a label that was left alone.
  const std::vector<uint8_t> kShown1 = {0x50, 0x55, 0x31}, kShown2 = {0x50, 0x55, 0x32}, kBlank = {0x40, 0x40, 0x40},
                             kOld = {0x11, 0x11, 0x11};
  struct Case {
    std::string name;
    // The two states decide whether a label blinks, 0x4E09 which of the two is meant, bit 4 of the
    // counter whether it is shown or blanked, and 0x4E70 = 0 blanks the second label at the end.
    uint8_t state0, state3, which, counter, keep;  // 4E00h, 4E03h, 4E09h, 4DCEh, 4E70h
    std::vector<uint8_t> first, second;
  };
  // Counter values 0x0F and 0x10 lie on either side of the change of bit 4. In the cases with
  // 0x4E70 = 0 the second label is blanked even if it has just been written, so the order of the
  // steps shows.
  const std::vector<Case> cases = {
      {"both shown", 1, 0, 0, 0x00, 0, kShown1, kShown2},
      {"4E00h = 3, first shown by the blink", 3, 0, 0, 0x00, 1, kShown1, kOld},
      {"4E00h = 3, first blanked by the blink", 3, 0, 0, 0x10, 1, kBlank, kOld},
      {"4E03h = 2, second shown by the blink", 1, 2, 1, 0x0F, 1, kOld, kShown2},
      {"second blanked by the blink", 1, 2, 1, 0x10, 1, kOld, kBlank},
      {"4E70h = 0 blanks the second just shown", 3, 0, 1, 0x00, 0, kOld, kBlank},
      {"4E70h = 0 blanks the second beside the first", 3, 0, 0, 0x00, 0, kShown1, kBlank},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    for (int k = 0; k < 3; ++k) m().At(0x43D8 + k) = m().At(0x43C5 + k) = 0x11;
    m().At(0x4E00) = c.state0, m().At(0x4E03) = c.state3, m().At(0x4E09) = c.which, m().At(0x4DCE) = c.counter,
    m().At(0x4E70) = c.keep;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x0325);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(std::vector<uint8_t>(&m().At(0x43D8), &m().At(0x43D8) + 3), c.first);
    EXPECT_EQ(std::vector<uint8_t>(&m().At(0x43C5), &m().At(0x43C5) + 3), c.second);
  }
  // With 4E00h = 3 the first block skips the test of 4E03h: 58 T-states.
  Fresh();
  // 0x4E03 is set to 0xFF and would not match in any case; it is the cost of 58 instead of 88 or
  // more that shows it was not read.
  m().At(0x4E00) = 3, m().At(0x4E03) = 0xFF;
  EXPECT_EQ(Dispatch(0x0325), (std::pair<uint16_t, uint32_t>{0x0344, 58}));
  // The writers change no flag.
  Fresh();
  // The callers test Z again after such a call to decide on the next one, so a writer that changed
  // F would send them the wrong way.
  m().cpu.ix = 0x4100, m().cpu.f = 0xD7;
  Stack({0x2222});
  Dispatch(0x0383);
  EXPECT_EQ(m().cpu.f, 0xD7);
}

TEST_F(ArcadeProgramTest, SpriteBytesOf039DWrapAndStateStepsSetTheirFlags) {
  {
    SCOPED_TRACE("039D below 5");
    m().At(0x4E06) = 2;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x039D).returned);
    // 2 - 5 = 0xFD with a borrow: the comparison leaves its difference in A, and the routine
    // returns before writing the eight bytes.
    EXPECT_EQ(m().cpu.a, 0xFD);
    EXPECT_TRUE(m().cpu.f & C);
    for (uint16_t a = 0x4D02; a <= 0x4D07; ++a) EXPECT_EQ(m().At(a), 0) << std::hex << a;
  }
  {
    SCOPED_TRACE("039D with L = 05h, H = F9h: 8-bit wrap");
    Fresh();
    // The two bytes are moved by 16 and by 8 without regard to overflow: 0x05 - 0x10 = 0xF5, 0xF9
    // + 0x08 = 0x01 and 0xF9 - 0x08 = 0xF1.
    m().At(0x4E06) = 9, m().At(0x4D08) = 0x05, m().At(0x4D09) = 0xF9;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x039D).returned);
    const std::vector<std::pair<uint16_t, uint8_t>> want = {{0x4D06, 0x05}, {0x4DD2, 0x05}, {0x4D02, 0xF5}, {0x4D04, 0xF5},
                                                            {0x4D03, 0x01}, {0x4D07, 0x01}, {0x4D05, 0xF1}, {0x4DD3, 0xF1}};
    for (const auto& [a, v] : want) EXPECT_EQ(m().At(a), v) << std::hex << a;
    EXPECT_EQ(m().cpu.b, 8);
    EXPECT_EQ(m().cpu.c, 0x10);
  }
  {
    SCOPED_TRACE("0401 with 4E6Eh non-zero: carry clear, flags of INC");
    Fresh();
    // 0x7F is chosen for the increment because it sets S and P/V at once, so the flags of the INC
    // can be recognised after the block has ended.
    m().At(0x4E6E) = 0x10, m().At(0x4E00) = 0x7F, m().At(0x4E02) = 5, m().At(0x4E04) = 6;
    Stack({0x2222});
    Dispatch(0x0401);
    EXPECT_EQ(m().At(0x4E00), 0x80);
    EXPECT_EQ(m().At(0x4E02), 0);
    EXPECT_EQ(m().At(0x4E04), 0);
    EXPECT_EQ(m().cpu.f & (S | Zf | PV | N | C), S | PV);
  }
  {
    SCOPED_TRACE("0401 with 4E6Eh zero writes nothing");
    Fresh();
    m().At(0x4E02) = 5, m().At(0x4E04) = 6;
    Dispatch(0x0401);
    EXPECT_EQ(m().At(0x4E00), 0);
    EXPECT_EQ(m().At(0x4E02), 5);
    EXPECT_EQ(m().At(0x4E04), 6);
  }
  // The three results cover Z, the borrow from 0 and the signed overflow from 0x80. C is set
  // beforehand and has to survive, as DEC does not change it.
  for (const auto& [before, after, f] : {std::tuple<uint8_t, uint8_t, uint8_t>{0x01, 0x00, Zf | N},
                                         {0x00, 0xFF, S | H | N}, {0x80, 0x7F, PV | H | N}}) {
    SCOPED_TRACE(fmt::format("04E8 DEC (HL) of {:02X}", before));
    Fresh();
    m().cpu.SetHL(0x4123), m().At(0x4123) = before, m().cpu.f = C;
    EXPECT_EQ(Dispatch(0x04E8).first, 0x0028);
    EXPECT_EQ(m().At(0x4123), after);
    EXPECT_EQ(m().cpu.f & (S | Zf | H | PV | N | C), f | C);
  }
}

TEST_F(ArcadeProgramTest, TheAttractBlockStoresPhase0AndNoOtherBlockTouchesThePhaseOrTheRegisters) {
  FakeCommandRoutines();
  // The block must store 0 whatever was there before, and 0 itself is among the values to show
  // that this changes nothing.
  for (const uint32_t held : {0u, 1u, 2u, 0xFFFFFFFFu}) {
    Fresh();
    rex::Store<uint32_t>(game::ArcadeProgramPhase, held);
    EXPECT_EQ(Dispatch(0x045F), (std::pair<uint16_t, uint32_t>{0x0028, 11}));
    EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeProgramPhase), 0u) << held;
  }
  // Every entry of the range, from a RAM and state of ones: the phase word,
  // the latches 0, 2, 3 and 6, the registers 5008h-506Fh and the watchdog
  // stay as they were, and the interrupt state too.
  for (const game::ArcadeBlockEntry& b : game::ArcadeProgramBlocks()) {
    // The three blocks left out are those that store a phase: 0x045F is tested just above, and
    // 0x05F3 and 0x065B are seen storing 1 and 2 in their own tests.
    if (b.pc < 0x0286 || b.pc > 0x0739 || b.pc == 0x045F || b.pc == 0x05F3 || b.pc == 0x065B) continue;
    SCOPED_TRACE(fmt::format("{:04X}", b.pc));
    Fresh();
    for (uint32_t a = 0x4000; a < 0x5000; ++a) m().At(a) = 0xFF;
    for (uint32_t a = 0x5008; a < 0x5070; ++a) m().At(a) = 0x5A;
    for (uint8_t& l : m().latches) l = 0;
    m().watchdog = 9;
    // Many blocks store through IX, IY or HL. Pointed into RAM, such a store cannot hit one of the
    // registers whose rest is checked below.
    m().cpu.ix = 0x4100, m().cpu.iy = 0x4110, m().cpu.SetHL(0x4200);
    Stack({0x2222});
    rex::Store<uint32_t>(game::ArcadeProgramPhase, 0x12345678);
    const uint32_t status = m().cpu.status;
    Dispatch(b.pc);
    EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeProgramPhase), 0x12345678u);
    for (const int l : {0, 2, 3, 6}) EXPECT_EQ(m().latches[l], 0) << l;
    // Below 0x04F5 the lamp and pulse routines write to latches 4, 5 and 7, and latch 1 is not
    // checked there either. From 0x04F5 on no latch may change.
    if (b.pc >= 0x04F5) {
      for (const int l : {1, 4, 5, 7}) EXPECT_EQ(m().latches[l], 0) << l;
    }
    for (uint32_t a = 0x5008; a < 0x5070; ++a) ASSERT_EQ(m().At(a), 0x5A) << std::hex << a;
    EXPECT_EQ(uint16_t(m().watchdog), 9);
    EXPECT_EQ(m().cpu.status, status);
  }
}

TEST_F(ArcadeProgramTest, ACreditEndToEndThroughTheInputAndPulseRoutines) {
  // Port 0 bit 5 (the second history, 4E68h, after 0267h and 0286h rotate
  // B) high for two frames and low for two: one event, whose pulse calls
  // 02DFh once. Two events make one addition of 4E6Dh (4E6Bh = 2).
  FakeCommandRoutines();
  // Two events make one addition, so the 3 in 0x4E6D may be added once during the whole test.
  m().At(0x4E6B) = 2, m().At(0x4E6D) = 0x03, m().At(0x4E6E) = 0x00;
  const uint8_t pressed[] = {1, 1, 0, 0};
  auto frame = [&](bool high) {
    // Only bit 5 is low in 0xDF. The first routine rotates the port once and the second twice
    // more, so bit 5 reaches the third history and the other two see a steady 1.
    m().ports[0] = high ? 0xFF : uint8_t(~0x20);
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x0267).returned);
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x02AD).returned);
  };
  for (int cycle = 0; cycle < 2; ++cycle) {
    for (const uint8_t p : pressed) frame(p);
    // The event falls in the fourth frame, whose call of the pulse routine is the first of the
    // sixteen. Sixteen idle frames are therefore enough to finish the pulse before the next press.
    for (int k = 0; k < 16; ++k) frame(false);
  }
  EXPECT_EQ(m().At(0x4E6E), 0x03) << "two events, two calls: one addition";
  EXPECT_EQ(m().At(0x4E69), 0);
}

// --- The written table --------------------------------------------------------

TEST_F(ArcadeProgramTest, TheWrittenTableNamesEveryBlockAtItsAddress) {
  const auto blocks = game::ArcadeProgramBlocks();
  // The first seven numbers add up to 382, and 1 + 17 + 8 + 3 bring the table to 411 entries.
  // Adding a block to the program means changing this sum.
  EXPECT_EQ(blocks.size(), 47u + 66 + 65 + 81 + 38 + 31 + 54 + 1 + 17 + 8 + 3)
      << "the 382 blocks, 0x0266, 17 + 8 return points on the lone RET and 3 longer continuations";
  for (const game::ArcadeBlockEntry& b : blocks) {
    // The table has one 32-bit word for every arcade address, so the entry for a PC lies at 4 x
    // PC.
    const uint32_t word = rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * uint32_t(b.pc));
    EXPECT_EQ(word, b.address()) << std::hex << b.pc;
    // A word in the table is of use only if a function is registered at it, as the dispatcher
    // calls whatever it finds there.
    EXPECT_NE(rex::LookupGuestFunction(word), nullptr) << std::hex << b.pc;
    if (b.pc == 0x095C || b.pc == 0x0A27 || b.pc == 0x09C4) continue;  // our own block, at an address of the host range
    EXPECT_GE(word, 0x821AE208u) << std::hex << b.pc;
    EXPECT_LE(word, 0x821C00C0u) << std::hex << b.pc;
  }
  // Three return points continue with the same code, an advance of the state followed by a RET, so
  // they share one function.
  EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * 0x095C), rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * 0x0A27));
  EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * 0x09C4), rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * 0x0A27));
  EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * 0x09D2), 0x821B8080u);
  EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * 0x073A), 0x821B5E08u);
  EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * 0x0A8C), 0x821B8A18u);
  EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * 0x0CAA), 0x821BB208u);
  EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * 0x1207), 0x821C00C0u);
  // A call that is followed by nothing but a RET returns to an address that needs an entry as
  // well, or the return would restart the machine.
  for (const uint16_t ret : {0x0795, 0x08DD, 0x090C, 0x093D, 0x09F9, 0x0EFC, 0x1016, 0x1038}) {
    EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * uint32_t(ret)), game::kArcadeSharedRetAddress)
        << std::hex << ret;
  }
  // Addresses inside a block, operand bytes and tables have the word 0. The dispatcher takes that
  // as no block and restarts, so an entry here would hide a jump to the wrong place.
  for (const uint16_t none : {0x0796, 0x08A0, 0x0A02, 0x0A45, 0x0EF9, 0x0EFD, 0x0FFF, 0x100C, 0x1098, 0x1239}) {
    EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * uint32_t(none)), 0u) << std::hex << none;
  }
  EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * 0x0000), 0x821AE208u);
  EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * 0x0267), 0x821B0C40u);
  EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * 0x0266), game::kArcadeSharedRetAddress);
  EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * 0x1065), game::kArcadeSharedRetAddress);
  EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * 0x0286), 0x821B0EB0u);
  EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * 0x04F2), 0x821B36D0u);
  for (const uint16_t ret : {0x0343, 0x0368, 0x0470, 0x04D2}) {
    EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * uint32_t(ret)), game::kArcadeSharedRetAddress)
        << std::hex << ret;
  }
  // The same for the first ranges: 0x0066 lies behind the shared RET, 0x0219 and 0x0247 are the
  // digit limits and the handler table, and 0x03DD and 0x0460 are operands of an RST 28h.
  for (const uint16_t none : {0x000F, 0x0066, 0x0068, 0x008C, 0x0219, 0x0247, 0x0264, 0x0287, 0x03CC, 0x03DD,
                              0x0417, 0x0460, 0x04F3}) {
    EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeBlockTable + 4 * uint32_t(none)), 0u) << std::hex << none;
  }
}

}  // namespace

// --- Blocks 0x073A-0x1234 -------------------------------------------------------

namespace {

using Prep = std::function<void(ArcadeProgramTest&, ArcadeMachine&)>;
// These small builders make up the set-ups of the tables below: one does nothing, the others write
// bytes or registers, and Then joins two of them.
const Prep kNone = [](ArcadeProgramTest&, ArcadeMachine&) {};
Prep Byte(uint16_t a, uint8_t v) {
  return [a, v](ArcadeProgramTest&, ArcadeMachine& m) { m.At(a) = v; };
}
Prep Bytes(std::initializer_list<std::pair<uint16_t, uint8_t>> list) {
  // The pairs are copied into a vector because the storage behind an initializer list ends with
  // the call, while the lambda is run much later.
  std::vector<std::pair<uint16_t, uint8_t>> v(list);
  return [v](ArcadeProgramTest&, ArcadeMachine& m) {
    for (const auto& [a, b] : v) m.At(a) = b;
  };
}
Prep Regs(std::function<void(game::ArcadeCpuState&)> f) {
  return [f](ArcadeProgramTest&, ArcadeMachine& m) { f(m.cpu); };
}
Prep Then(Prep a, Prep b) {
  // The first set-up runs before the second, so the second may overwrite a byte of the first.
  return [a, b](ArcadeProgramTest& t, ArcadeMachine& m) { a(t, m), b(t, m); };
}


TEST_F(ArcadeProgramTest, EveryBlockExitAndItsTStatesFrom073A) {
  constexpr uint16_t kRet = 0x2222;
  const Prep record = Regs([](game::ArcadeCpuState& c) { c.ix = 0x4100; });
  const Prep hlAt4100 = Regs([](game::ArcadeCpuState& c) { c.SetHL(0x4100); });
  // Where a block makes several tests in a row, there is a case for each point at which it can
  // leave. At 0x0915 they cost 50, 74 and 98, so every further test adds 24, and the way through
  // all of them ends in the call at 141.
  std::vector<ExitCall> cases = {
      {0x073A, "CALL 083Ah", record, 0x083A, 112, 0x0750},
      {0x0750, "CALL 2BEAh", record, 0x2BEA, 368, 0x0795},
      {0x0814, "RET", hlAt4100, kRet, 1740, 0},
      {0x083A, "RET", hlAt4100, kRet, 88, 0},
      {0x0879, "RST 08h", kNone, 0x0008, 32, 0x0880},
      {0x0880, "CALL 24C9h", kNone, 0x24C9, 17, 0x0883},
      {0x0883, "falls into 0894h", kNone, 0x0894, 1023, 0},
      {0x0894, "4E00h not 1", kNone, 0x08A5, 29, 0},
      {0x0894, "4E00h = 1", Byte(0x4E00, 1), kRet, 54, 0},
      {0x08BF, "JP 0894h", kNone, 0x0894, 57, 0},
      {0x08CD, "bit 4 set", kNone, 0x08DE, 31, 0},
      {0x08CD, "bit 4 clear", [](ArcadeProgramTest&, ArcadeMachine& m) { m.ports[0] = 0xEF; }, 0x0028, 62, 0x08DB},
      {0x08DE, "4E0Eh not F4h", kNone, 0x08EB, 32, 0},
      {0x08DE, "4E0Eh = F4h", Byte(0x4E0E, 0xF4), kRet, 57, 0},
      {0x090D, "CALL 2487h", kNone, 0x2487, 37, 0x0915},
      {0x0915, "4E14h non-zero", Byte(0x4E14, 1), 0x093E, 50, 0},
      {0x0915, "4E70h zero", kNone, 0x093E, 74, 0},
      {0x0915, "4E42h zero", Byte(0x4E70, 1), 0x093E, 98, 0},
      {0x0915, "CALL 0042h", Bytes({{0x4E70, 1}, {0x4E42, 1}}), 0x0042, 141, 0x0936},
      {0x093E, "RET", Regs([](game::ArcadeCpuState& c) { c.SetHL(0x4E04); }), kRet, 21, 0},
      {0x0940, "4E70h zero", kNone, 0x094C, 29, 0},
      {0x0940, "4E42h zero", Byte(0x4E70, 1), 0x094C, 48, 0},
      {0x0940, "both set", Bytes({{0x4E70, 1}, {0x4E42, 1}}), 0x0961, 53, 0},
      {0x094C, "4E14h non-zero", Byte(0x4E14, 1), 0x096C, 29, 0},
      {0x094C, "CALL 2BA1h", kNone, 0x2BA1, 41, 0x0955},
      {0x0961, "CALL 0AA6h", kNone, 0x0AA6, 17, 0x0964},
      {0x0964, "falls into 096Ch", kNone, 0x096C, 33, 0},
      {0x096C, "RET", kNone, kRet, 30, 0},
      {0x0972, "RET", kNone, kRet, 99, 0},
      {0x09A9, "4E00h = 3", Byte(0x4E00, 3), 0x09B6, 32, 0},
      {0x09A9, "RST 28h", kNone, 0x0028, 38, 0x09B1},
      {0x09BA, "4E00h = 1", Byte(0x4E00, 1), 0x09C4, 29, 0},
      {0x09BA, "RST 30h", kNone, 0x0030, 35, 0x09C1},
      {0x09D2, "RET", kNone, kRet, 30, 0},
      {0x09DC, "RET", kNone, kRet, 61, 0},
      {0x09E8, "falls into 09EAh", kNone, 0x09EA, 7, 0},
      {0x09EA, "CALL 0042h", kNone, 0x0042, 24, 0x09EF},
      {0x09F3, "CALL 267Eh", kNone, 0x267E, 27, 0x09F9},
      {0x09FA, "JR 09EAh", kNone, 0x09EA, 19, 0},
      {0x09FE, "JR 09E8h", kNone, 0x09E8, 12, 0},
      {0x0A00, "JR 09FEh", kNone, 0x09FE, 12, 0},
      {0x0A2C, "4E13h = 13h", Byte(0x4E13, 0x13), 0x0A44, 95, 0},
      {0x0A2C, "4E13h = 14h", Byte(0x4E13, 0x14), 0x0A44, 97, 0},
      {0x0A2C, "4E13h = FFh", Byte(0x4E13, 0xFF), 0x0A44, 97, 0},
      {0x0A44, "RST 20h", kNone, 0x0020, 11, 0x0A45},
      {0x0A6F, "RET", kNone, kRet, 72, 0},
      {0x0A7C, "RST 08h", kNone, 0x0008, 58, 0x0A89},
      {0x0A89, "CALL 24C9h", kNone, 0x24C9, 17, 0x0A8C},
      {0x09C4, "our advance of 4E04h", kNone, kRet, 31, 0},
      {0x095C, "our advance of 4E04h", kNone, kRet, 31, 0},
      {0x0A27, "our advance of 4E04h", kNone, kRet, 31, 0},
  };
  // The eleven calls made on each pass of this state. The last returns to 0x08EB + 33 = 0x090C,
  // where a lone RET ends the pass.
  const uint16_t chain[] = {0x1017, 0x1017, 0x13DD, 0x0C42, 0x0E23, 0x0E36, 0x0AC3, 0x0BD6, 0x0C0D, 0x0E6C, 0x0EAD};
  for (uint16_t k = 0; k < 11; ++k) {
    cases.push_back({uint16_t(0x08EB + 3 * k), "the k-th call", kNone, chain[k], 17, uint16_t(0x08EE + 3 * k)});
  }
  std::vector<uint16_t> commands = {0x08A5, 0x08A8, 0x08AB, 0x08AE, 0x08B1, 0x08B4, 0x0936, 0x0955, 0x09B3};
  // Eleven commands in a row, three bytes each, lead up to 0x09A9; the loop after it covers the
  // seven before 0x0A23.
  for (uint16_t a = 0x0988; a <= 0x09A6; a += 3) commands.push_back(a);
  for (uint16_t a = 0x0A0E; a <= 0x0A20; a += 3) commands.push_back(a);
  for (const uint16_t a : commands) cases.push_back({a, "RST 28h", kNone, 0x0028, 11, uint16_t(a + 1)});
  for (const uint16_t a : {0x08B7, 0x08BB, 0x0939, 0x0958, 0x09B6, 0x09D8, 0x09EF, 0x0A23}) {
    // An RST 30h has three operand bytes, so the next instruction is four bytes on. The pushed
    // address is again that of the first operand.
    cases.push_back({a, "RST 30h", kNone, 0x0030, 11, uint16_t(a + 1)});
  }
  for (const uint16_t a : {0x0795, 0x08DD, 0x090C, 0x093D, 0x09F9}) cases.push_back({a, "the shared RET", kNone, kRet, 10, 0});
  CheckExits(*this, cases, kRet);
}

TEST_F(ArcadeProgramTest, EveryBlockExitAndItsTStatesFrom0A8C) {
  constexpr uint16_t kRet = 0x2222;
  // The pointer at 0x4E0A leads to a byte of 0x14, the value at which the pointer is not advanced.
  // The case without that byte finds 0 there and costs 26 more.
  const Prep pointer = [](ArcadeProgramTest& t, ArcadeMachine& m) {
    game::ArcadeWriteWord(t.machine_, 0x4E0A, 0x4100);
    m.At(0x4100) = 0x14;
  };
  // IX, IY and DE as the first block of 0x0AC3 leaves them for those that follow; DE is the 0x0100
  // that the word at 0x4DCB is compared with.
  const Prep slots = Regs([](game::ArcadeCpuState& c) { c.ix = 0x4C00, c.iy = 0x4DC8, c.SetDE(0x0100); });
  // 0x0100 is the lowest word that does not count as below the limit, so this sets up the other
  // side of the comparison at its edge.
  const Prep wordHigh = [](ArcadeProgramTest& t, ArcadeMachine&) { game::ArcadeWriteWord(t.machine_, 0x4DCB, 0x0100); };
  std::vector<ExitCall> cases = {
      {0x0A8C, "byte = 14h", pointer, kRet, 83, 0},
      {0x0A8C, "pointer advanced", [](ArcadeProgramTest& t, ArcadeMachine&) { game::ArcadeWriteWord(t.machine_, 0x4E0A, 0x4100); },
       kRet, 109, 0},
      {0x0AA0, "JP 0988h", kNone, 0x0988, 10, 0},
      {0x0AA3, "JP 09D2h", kNone, 0x09D2, 10, 0},
      {0x0AA6, "falls into 0AB0h", kNone, 0x0AB0, 35, 0},
      {0x0AB0, "DJNZ taken", Regs([](game::ArcadeCpuState& c) { c.b = 2, c.ix = 0x4100, c.iy = 0x4200; }), 0x0AB0, 109, 0},
      {0x0AB0, "RET", Regs([](game::ArcadeCpuState& c) { c.b = 1, c.ix = 0x4100, c.iy = 0x4200; }), kRet, 114, 0},
      {0x0AC3, "4DA4h non-zero", Byte(0x4DA4, 1), kRet, 28, 0},
      {0x0AC3, "countdown not 0", Byte(0x4DC8, 5), 0x0BD2, 89, 0},
      {0x0AC3, "4DA6h zero", kNone, 0x0AFE, 137, 0},
      {0x0AC3, "word not below 0100h", Then(Byte(0x4DA6, 1), wordHigh), 0x0AFE, 179, 0},
      {0x0AC3, "4C0Bh not 09h", Byte(0x4DA6, 1), 0x0AFB, 237, 0},
      {0x0AC3, "4C0Bh = 09h", Bytes({{0x4DA6, 1}, {0x4C0B, 9}}), 0x0AFB, 254, 0},
      {0x0AFB, "falls into 0AFEh", kNone, 0x0AFE, 13, 0},
      {0x0BD2, "RET", slots, kRet, 33, 0},
      {0x0BD6, "4E02h not 22h", kNone, 0x0BE2, 37, 0},
      {0x0BD6, "4E02h = 22h", Byte(0x4E02, 0x22), 0x0BE2, 44, 0},
      {0x0BE2, "4DACh zero", kNone, 0x0BF0, 41, 0},
      {0x0BE2, "4DACh set", Byte(0x4DAC, 1), 0x0BF0, 60, 0},
      {0x0BF0, "4DADh zero", slots, 0x0BFA, 27, 0},
      {0x0BF0, "4DADh set", Then(slots, Byte(0x4DAD, 1)), 0x0BFA, 46, 0},
      {0x0BFA, "4DAEh zero", slots, 0x0C04, 27, 0},
      {0x0BFA, "4DAEh set", Then(slots, Byte(0x4DAE, 1)), 0x0C04, 46, 0},
      {0x0C04, "4DAFh zero", slots, kRet, 28, 0},
      {0x0C04, "4DAFh set", Then(slots, Byte(0x4DAF, 1)), kRet, 51, 0},
      {0x0C0D, "counter not 0Ah", kNone, kRet, 46, 0},
      {0x0C0D, "4E04h not 3", Byte(0x4DCF, 9), 0x0C33, 82, 0},
      {0x0C0D, "4464h not 10h", Bytes({{0x4DCF, 9}, {0x4E04, 3}}), 0x0C28, 113, 0},
      {0x0C0D, "4464h = 10h", Bytes({{0x4DCF, 9}, {0x4E04, 3}, {0x4464, 0x10}}), 0x0C28, 115, 0},
      {0x0C28, "RET", Regs([](game::ArcadeCpuState& c) { c.SetHL(0x4464); }), kRet, 56, 0},
      {0x0C33, "4732h not 10h", kNone, 0x0C3D, 36, 0},
      {0x0C33, "4732h = 10h", Byte(0x4732, 0x10), 0x0C3D, 38, 0},
      {0x0C3D, "RET", Regs([](game::ArcadeCpuState& c) { c.SetHL(0x4732); }), kRet, 30, 0},
      {0x0C42, "4DA4h non-zero", Byte(0x4DA4, 1), kRet, 28, 0},
      {0x0C42, "falls into 0C47h", kNone, 0x0C47, 22, 0},
      {0x0C47, "bit out 0", kNone, kRet, 41, 0},
      {0x0C47, "4DA0h non-zero", Bytes({{0x4D94, 0x80}, {0x4DA0, 1}}), 0x0C90, 62, 0},
      {0x0C47, "CALL 2000h", Byte(0x4D94, 0x80), 0x2000, 107, 0x0C61},
      {0x0C61, "low byte not 64h", Regs([](game::ArcadeCpuState& c) { c.SetHL(0x1234); }), 0x0C90, 79, 0},
      {0x0C61, "low byte 64h", Regs([](game::ArcadeCpuState& c) { c.SetHL(0x8064); }), 0x0C90, 200, 0},
      {0x0C90, "4DA1h = 1", Byte(0x4DA1, 1), 0x0CFB, 30, 0},
      {0x0C90, "4DA1h other", Byte(0x4DA1, 3), 0x0CC1, 47, 0},
      {0x0C90, "CALL Z 1F2Eh", Byte(0x4D02, 0x78), 0x1F2E, 84, 0x0CA5},
      {0x0C90, "falls into 0CA5h", kNone, 0x0CA5, 77, 0},
      {0x0CA5, "CALL Z 1F2Eh", Regs([](game::ArcadeCpuState& c) { c.a = 0x80; }), 0x1F2E, 24, 0x0CAA},
      {0x0CA5, "falls into 0CAAh", kNone, 0x0CAA, 17, 0},
  };
  // The code for the four slots is the same apart from its addresses and is 0x35 bytes long. For
  // slot 1 the base is 0x0B33, the flag 0x4DA8, the byte 0x4C05 and its plain value 3, and it goes
  // on to slot 2 at 0x0B68.
  for (uint16_t k = 0; k < 4; ++k) {
    const uint16_t base = uint16_t(0x0AFE + 0x35 * k), flag = uint16_t(0x4DA7 + k), byte = uint16_t(0x4C03 + 2 * k);
    const Prep set = Then(slots, Byte(flag, 1));
    cases.push_back({base, "flag zero", slots, uint16_t(base + 0x23), 29, 0});
    cases.push_back({base, "word not below 0100h", Then(set, wordHigh), uint16_t(base + 0x35), 71, 0});
    cases.push_back({base, "slot byte 11h", Then(set, Byte(byte, 0x11)), uint16_t(base + 0x1C), 104, 0});
    cases.push_back({base, "slot byte set to 11h", set, uint16_t(base + 0x35), 128, 0});
    cases.push_back({uint16_t(base + 0x1C), "12h", slots, uint16_t(base + 0x35), 29, 0});
    cases.push_back({uint16_t(base + 0x23), "slot byte 1 + 2k", Then(slots, Byte(byte, uint8_t(1 + 2 * k))),
                     uint16_t(base + 0x31), 38, 0});
    cases.push_back({uint16_t(base + 0x23), "slot byte other", slots, uint16_t(base + 0x35), 62, 0});
    cases.push_back({uint16_t(base + 0x31), "1 + 2k", slots, uint16_t(base + 0x35), 19, 0});
  }
  CheckExits(*this, cases, kRet);
}

TEST_F(ArcadeProgramTest, EveryBlockExitAndItsTStatesFrom0CAA) {
  constexpr uint16_t kRet = 0x2222;
  // In the real program HL holds what the routine at 0x2000 returned. The cases give it directly:
  // 0x1234 matches no limit, 0x8064 has the low byte 0x64 and 0x8012 the high byte 0x80.
  const Prep hl = Regs([](game::ArcadeCpuState& c) { c.SetHL(0x1234); });
  const Prep hl64 = Regs([](game::ArcadeCpuState& c) { c.SetHL(0x8064); });
  const Prep hl80 = Regs([](game::ArcadeCpuState& c) { c.SetHL(0x8012); });
  const Prep a80 = Regs([](game::ArcadeCpuState& c) { c.a = 0x80; });
  const Prep levelHl = Regs([](game::ArcadeCpuState& c) { c.SetHL(0x4EAC), c.b = 0xE0; });
  // The level is compared with four thresholds one after the other, each in a block of its own. A
  // value just below and one equal to the threshold show on which side equality falls.
  auto level = [](uint8_t v) { return Regs([v](game::ArcadeCpuState& c) { c.SetHL(0x4EAC), c.b = 0xE0, c.a = v; }); };
  // Each step of a slot is cut in two by CALL 2000h, as a call ends a block. The first part loads
  // the addresses and pushes the place of the second, which stores the returned word and compares
  // one of its bytes.
  const std::vector<ExitCall> cases = {
      {0x0CAA, "CALL 2000h", kNone, 0x2000, 71, 0x0CBB},
      {0x0CBB, "JP 0CFBh", hl, 0x0CFB, 26, 0},
      {0x0CC1, "CALL 2000h", kNone, 0x2000, 45, 0x0CCC},
      {0x0CCC, "not 64h", hl, 0x0CFB, 79, 0},
      {0x0CCC, "64h", hl64, 0x0CFB, 200, 0},
      {0x0CFB, "4DA2h = 1", Byte(0x4DA2, 1), 0x0D93, 30, 0},
      {0x0CFB, "4DA2h other", Byte(0x4DA2, 2), 0x0D2C, 47, 0},
      {0x0CFB, "CALL Z 1F55h", Byte(0x4D04, 0x78), 0x1F55, 84, 0x0D10},
      {0x0CFB, "falls into 0D10h", kNone, 0x0D10, 77, 0},
      {0x0D10, "CALL Z 1F55h", a80, 0x1F55, 24, 0x0D15},
      {0x0D10, "falls into 0D15h", kNone, 0x0D15, 17, 0},
      {0x0D15, "CALL 2000h", kNone, 0x2000, 71, 0x0D26},
      {0x0D26, "JP 0D93h", hl, 0x0D93, 26, 0},
      {0x0D2C, "4DA2h not 3", kNone, 0x0D59, 30, 0},
      {0x0D2C, "CALL 2000h", Byte(0x4DA2, 3), 0x2000, 75, 0x0D3F},
      {0x0D3F, "not 80h", hl, 0x0D93, 76, 0},
      {0x0D3F, "80h", Regs([](game::ArcadeCpuState& c) { c.SetHL(0x8012); }), 0x0D93, 106, 0},
      {0x0D59, "CALL 2000h", kNone, 0x2000, 45, 0x0D64},
      {0x0D64, "not 64h", hl, 0x0D93, 79, 0},
      {0x0D64, "64h", hl64, 0x0D93, 200, 0},
      {0x0D93, "4DA3h = 1", Byte(0x4DA3, 1), kRet, 31, 0},
      {0x0D93, "4DA3h other", Byte(0x4DA3, 2), 0x0DC0, 42, 0},
      {0x0D93, "CALL Z 1F7Ch", Byte(0x4D06, 0x78), 0x1F7C, 79, 0x0DA6},
      {0x0D93, "falls into 0DA6h", kNone, 0x0DA6, 72, 0},
      {0x0DA6, "CALL Z 1F7Ch", a80, 0x1F7C, 24, 0x0DAB},
      {0x0DA6, "falls into 0DABh", kNone, 0x0DAB, 17, 0},
      {0x0DAB, "CALL 2000h", kNone, 0x2000, 71, 0x0DBC},
      {0x0DBC, "RET", hl, kRet, 26, 0},
      {0x0DC0, "4DA3h not 3", kNone, 0x0DEA, 30, 0},
      {0x0DC0, "CALL 2000h", Byte(0x4DA3, 3), 0x2000, 75, 0x0DD3},
      {0x0DD3, "not 80h", hl, kRet, 80, 0},
      {0x0DD3, "80h", hl80, kRet, 104, 0},
      {0x0DEA, "CALL 2000h", kNone, 0x2000, 45, 0x0DF5},
      {0x0DF5, "not 64h", hl, kRet, 80, 0},
      {0x0DF5, "64h", hl64, kRet, 205, 0},
      {0x0E23, "count not 8", kNone, kRet, 46, 0},
      {0x0E23, "count 8", Byte(0x4DC4, 7), kRet, 93, 0},
      {0x0E36, "4DA6h non-zero", Byte(0x4DA6, 1), kRet, 28, 0},
      {0x0E36, "phase 7", Byte(0x4DC1, 7), kRet, 53, 0},
      {0x0E36, "tick differs", Byte(0x4D86, 5), kRet, 197, 0},
      {0x0E36, "phase advanced", Byte(0x4D86, 1), kRet, 268, 0},
      {0x0E6C, "4DA5h zero", kNone, 0x0E77, 29, 0},
      {0x0E6C, "cleared", Byte(0x4DA5, 1), kRet, 51, 0},
      {0x0E77, "below E4h", kNone, 0x0E89, 49, 0},
      {0x0E77, "bit 4", Byte(0x4E0E, 0xE4), kRet, 80, 0},
      {0x0E89, "below D4h", level(0xD3), 0x0E93, 19, 0},
      {0x0E89, "bit 3", level(0xD4), kRet, 50, 0},
      {0x0E93, "below B4h", level(0xB3), 0x0E9D, 19, 0},
      {0x0E93, "bit 2", level(0xB4), kRet, 50, 0},
      {0x0E9D, "below 74h", level(0x73), 0x0EA7, 19, 0},
      {0x0E9D, "bit 1", level(0x74), kRet, 50, 0},
      {0x0EA7, "bit 0", levelHl, kRet, 36, 0},
      {0x0EAD, "4DA5h non-zero", Byte(0x4DA5, 1), kRet, 28, 0},
      {0x0EAD, "4DD4h non-zero", Byte(0x4DD4, 1), kRet, 50, 0},
      {0x0EAD, "level 46h", Byte(0x4E0E, 0x46), 0x0ECC, 76, 0},
      {0x0EAD, "level other", kNone, kRet, 89, 0},
      {0x0EAD, "4E0Dh non-zero", Bytes({{0x4E0E, 0xAA}, {0x4E0D, 1}}), kRet, 111, 0},
      {0x0EAD, "4E0Dh incremented", Byte(0x4E0E, 0xAA), 0x0ED5, 138, 0},
      {0x0ECC, "4E0Ch non-zero", Byte(0x4E0C, 1), kRet, 28, 0},
      {0x0ECC, "4E0Ch incremented", kNone, 0x0ED5, 43, 0},
      {0x0ED5, "4E13h below 14h", Byte(0x4E13, 0x13), 0x0EE7, 68, 0},
      {0x0ED5, "limited", Byte(0x4E13, 0x14), 0x0EE7, 70, 0},
  };
  CheckExits(*this, cases, kRet);
}

TEST_F(ArcadeProgramTest, EveryBlockExitAndItsTStatesFrom0EE7) {
  constexpr uint16_t kRet = 0x2222;
  const Prep hl = Regs([](game::ArcadeCpuState& c) { c.SetHL(0x1234); });
  auto hlIs = [](uint16_t v) { return Regs([v](game::ArcadeCpuState& c) { c.SetHL(v); }); };
  auto aIs = [](uint8_t v) { return Regs([v](game::ArcadeCpuState& c) { c.a = v; }); };
  // The word is given to all four slots, so one set-up fits each of the stage checks below, which
  // look at 0x4D00, 0x4D02, 0x4D04 and 0x4D06.
  const Prep slotWord = [](ArcadeProgramTest& t, ArcadeMachine&) {
    for (uint16_t k = 0; k < 4; ++k) game::ArcadeWriteWord(t.machine_, uint16_t(0x4D00 + 2 * k), 0x8064);
  };
  std::vector<ExitCall> cases = {
      {0x0EE7, "RST 10h", Then(hlIs(0x0EFD), aIs(2)), 0x0010, 23, 0x0EEB},
      {0x0EEB, "RST 30h", hlIs(0x0EFD), 0x0030, 76, 0x0EF9},
      {0x1000, "falls into 1004h", kNone, 0x1004, 17, 0},
      {0x1004, "RET", kNone, kRet, 36, 0},
      {0x100B, "RST 28h", kNone, 0x0028, 11, 0x100C},
      {0x100E, "4E00h = 1", Byte(0x4E00, 1), kRet, 28, 0},
      {0x100E, "RST 28h", kNone, 0x0028, 33, 0x1014},
      {0x101A, "4DA5h non-zero", Byte(0x4DA5, 1), kRet, 28, 0},
      {0x101A, "CALL 1066h", kNone, 0x1066, 39, 0x1022},
      {0x102E, "JP Z 1039h", kNone, 0x1039, 27, 0},
      {0x102E, "CALL 1235h", Byte(0x4DA4, 1), 0x1235, 44, 0x1038},
      {0x103F, "4DA4h non-zero", Byte(0x4DA4, 1), kRet, 28, 0},
      {0x103F, "CALL 1806h", kNone, 0x1806, 39, 0x1047},
      {0x1053, "4E04h not 3", kNone, kRet, 31, 0},
      {0x1053, "CALL 1376h", Byte(0x4E04, 3), 0x1376, 42, 0x105C},
      {0x1065, "RET", kNone, kRet, 10, 0},
      {0x1066, "count 0", kNone, kRet, 28, 0},
      {0x1066, "JR NZ 1076h", Byte(0x4DAB, 2), 0x1076, 38, 0},
      {0x1066, "count 1", Byte(0x4DAB, 1), kRet, 73, 0},
      {0x1076, "JR NZ 1081h", aIs(2), 0x1081, 16, 0},
      {0x1076, "count 2", aIs(1), kRet, 51, 0},
      {0x1081, "JR NZ 108Ch", aIs(2), 0x108C, 16, 0},
      {0x1081, "count 3", aIs(1), kRet, 51, 0},
      {0x108C, "RET", aIs(1), kRet, 40, 0},
      {0x1094, "RST 20h", kNone, 0x0020, 24, 0x1098},
      {0x109E, "RST 20h", kNone, 0x0020, 24, 0x10A2},
      {0x10A8, "RST 20h", kNone, 0x0020, 24, 0x10AC},
      {0x10B4, "RST 20h", kNone, 0x0020, 24, 0x10B8},
      {0x10DD, "not 80h", hl, kRet, 80, 0},
      {0x10DD, "falls into 1101h", hlIs(0x1280), 0x1101, 159, 0},
      {0x1101, "a stage byte set", Byte(0x4DAE, 1), kRet, 101, 0},
      {0x1101, "bit 6 cleared", kNone, kRet, 130, 0},
      {0x1135, "not 80h", hl, kRet, 80, 0},
      {0x1135, "JP 1101h", hlIs(0x1280), 0x1101, 169, 0},
      {0x1179, "not 80h", hl, kRet, 80, 0},
      {0x1179, "stage advanced", hlIs(0x1280), kRet, 105, 0},
      {0x119A, "not 90h", hl, kRet, 80, 0},
      {0x119A, "JP 1101h", hlIs(0x9012), 0x1101, 202, 0},
      {0x11E6, "not 80h", hl, kRet, 80, 0},
      {0x11E6, "stage advanced", hlIs(0x1280), kRet, 105, 0},
      {0x1207, "not 70h", hl, kRet, 77, 0},
      {0x1207, "JP 1101h", hlIs(0x7012), 0x1101, 199, 0},
  };
  // Calls with nothing before them in their block: 17 T-states and a return address three bytes
  // on.
  const std::pair<uint16_t, uint16_t> calls[] = {
      {0x1017, 0x1291}, {0x1022, 0x1094}, {0x1025, 0x109E}, {0x1028, 0x10A8}, {0x102B, 0x10B4}, {0x1039, 0x171D},
      {0x103C, 0x1789}, {0x1047, 0x1B36}, {0x104A, 0x1C4B}, {0x104D, 0x1D22}, {0x1050, 0x1DF9}, {0x105C, 0x2069},
      {0x105F, 0x208C}, {0x1062, 0x20AF}, {0x10C0, 0x1BD8}, {0x1118, 0x1CAF}, {0x115C, 0x1D86}, {0x11C9, 0x1E5D}};
  for (const auto& [at, to] : calls) cases.push_back({at, "CALL", kNone, to, 17, uint16_t(at + 3)});
  for (const uint16_t at : {0x10C3, 0x111B, 0x115F, 0x11CC}) {
    cases.push_back({at, "not 8064h", kNone, kRet, 56, 0});
    cases.push_back({at, "stage advanced", slotWord, kRet, 81, 0});
  }
  // Each loads IX and IY with a constant (14 + 14) and calls 0x2000 (17). The loads take four
  // bytes each and the call three, so the second half begins 11 bytes later.
  const std::pair<uint16_t, uint16_t> steps[] = {{0x10D2, 0x10DD}, {0x112A, 0x1135}, {0x116E, 0x1179},
                                                 {0x118F, 0x119A}, {0x11DB, 0x11E6}, {0x11FC, 0x1207}};
  for (const auto& [at, after] : steps) cases.push_back({at, "CALL 2000h", kNone, 0x2000, 45, after});
  for (const uint16_t a : {0x0EFC, 0x1016, 0x1038}) cases.push_back({a, "the shared RET", kNone, kRet, 10, 0});
  CheckExits(*this, cases, kRet);
}

TEST_F(ArcadeProgramTest, NoBlockFrom073ATouchesThePhaseTheRegistersOrTheWatchdogButLatch3) {
  // Every entry of the range (and the continuations), from a RAM of zeros
  // and one of ones: the phase word, the latches but 3, the registers
  // 5008h-506Fh, the watchdog and the interrupt state stay as they were.
  for (const uint8_t fill : {0x00, 0xFF}) {
    for (const game::ArcadeBlockEntry& b : game::ArcadeProgramBlocks()) {
      if (b.pc < 0x073A || b.pc > 0x1234) continue;
      SCOPED_TRACE(fmt::format("{:04X} RAM {:02X}", b.pc, fill));
      Fresh();
      for (uint32_t a = 0x4000; a < 0x5000; ++a) m().At(a) = fill;
      for (uint32_t a = 0x5008; a < 0x5070; ++a) m().At(a) = 0x5A;
      // The latches start at 1 here, so a write of 0 would be noticed.
      for (uint8_t& l : m().latches) l = 1;
      m().watchdog = 9;
      m().cpu.ix = 0x4100, m().cpu.iy = 0x4110, m().cpu.SetHL(0x4200), m().cpu.b = 2;
      Stack({0x2222});
      rex::Store<uint32_t>(game::ArcadeProgramPhase, 0x12345678);
      const uint32_t status = m().cpu.status, irq = m().cpu.irqRequests;
      Dispatch(b.pc);
      EXPECT_EQ(rex::Load<uint32_t>(game::ArcadeProgramPhase), 0x12345678u);
      for (int l = 0; l < 8; ++l) {
        // The two blocks left out both write latch 3: 0x08BF from two bytes in RAM and 0x0972 a
        // plain 0.
        if (l != 3 || (b.pc != 0x08BF && b.pc != 0x0972)) {
          EXPECT_EQ(m().latches[l], 1) << l;
        }
      }
      for (uint32_t a = 0x5008; a < 0x5070; ++a) ASSERT_EQ(m().At(a), 0x5A) << std::hex << a;
      EXPECT_EQ(uint16_t(m().watchdog), 9);
      EXPECT_EQ(m().cpu.status, status);
      EXPECT_EQ(uint32_t(m().cpu.irqRequests), irq);
    }
  }
}

TEST_F(ArcadeProgramTest, RecordSetUpCopiesAndTheRestart08PathEndToEnd) {
  {
    SCOPED_TRACE("0814: bytes 0-27, 16-27 three more times, 28-41; HL, DE, BC and F after");
    for (uint16_t i = 0; i < 42; ++i) m().At(0x4100 + i) = uint8_t(0xA0 + i);
    // The byte behind the 78 that are written, 0x4D46 + 78 = 0x4D94, serves as a guard against
    // copying too much.
    m().At(0x4D94) = 0x77;
    m().cpu.SetHL(0x4100), m().cpu.f = 0xFF;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x0814);
    ASSERT_TRUE(run.returned);
    std::vector<uint8_t> expected;
    for (int i = 0; i < 28; ++i) expected.push_back(uint8_t(0xA0 + i));
    // The twelve bytes from 16 to 27 appear four times in all. 28 + 3 x 12 + 14 = 78 bytes are
    // made from a source of 42.
    for (int r = 0; r < 3; ++r) {
      for (int i = 16; i < 28; ++i) expected.push_back(uint8_t(0xA0 + i));
    }
    for (int i = 28; i < 42; ++i) expected.push_back(uint8_t(0xA0 + i));
    EXPECT_EQ(std::vector<uint8_t>(&m().At(0x4D46), &m().At(0x4D46) + 78), expected);
    EXPECT_EQ(m().At(0x4D94), 0x77);
    EXPECT_EQ(m().cpu.HL(), 0x412A);
    EXPECT_EQ(m().cpu.DE(), 0x4D94);
    EXPECT_EQ(m().cpu.BC(), 0);
    EXPECT_EQ(m().cpu.f, 0x28) << "S, Z and C of 4128h - 12 = 4110h, H, P/V and N clear, bits 5 and 3 kept";
  }
  {
    SCOPED_TRACE("0883: the word at 4E73h into 4E0Ah, then the 46-byte record copied to 4E38h");
    Fresh();
    for (uint16_t i = 0; i < 46; ++i) m().At(0x4E0A + i) = uint8_t(i + 1);
    // The word is stored in the first record before that is copied, so it appears in both. Copying
    // first would leave the old word in the second.
    game::ArcadeWriteWord(machine_, 0x4E73, 0xBEEF);
    EXPECT_EQ(Dispatch(0x0883), (std::pair<uint16_t, uint32_t>{0x0894, 1023}));
    EXPECT_EQ(Word(0x4E0A), 0xBEEF);
    EXPECT_EQ(Word(0x4E38), 0xBEEF);
    for (uint16_t i = 2; i < 46; ++i) EXPECT_EQ(m().At(0x4E38 + i), i + 1) << i;
    EXPECT_EQ(m().At(0x4E66), 0);
    EXPECT_EQ(m().cpu.HL(), 0x4E38);
    EXPECT_EQ(m().cpu.DE(), 0x4E66);
    EXPECT_EQ(m().cpu.BC(), 0);
  }
  // Both bytes are multiplied in 8 bits. An entry byte of 0x56 gives 3 x 0x56 = 258, or 2, and so
  // the address 0x0845 in the middle of the first entry; a word byte of 0x81 doubles to 2 and
  // selects the same word as 0x01.
  for (const auto& [byte1, byte2, expectedEntry] : {std::tuple<uint8_t, uint8_t, uint16_t>{0x01, 0x01, 0x0846},
                                                    {0x81, 0x56, 0x0845}}) {
    SCOPED_TRACE(fmt::format("the record set-up from 070Eh with B = 0, word bytes {:02X}, entry byte {:02X}", byte1,
                             byte2));
    Fresh();
    Ret(0x2BEA);
    // Record 2 (the number read at 0x0000 through 4E0Ah), its first byte 1:
    // the source at 330Fh + 42; bytes 2-5 select entry and words.
    Program(0x0000, {0x02});
    // The record starts at 0x0796 + 6 x 2. Its first byte selects the 42-byte source, the second
    // goes to 0x4DB0, the third selects the three-byte entry and the last three one word from each
    // of the tables that follow.
    Program(0x0796 + 12, {0x01, 0x3C, byte2, byte1, 0x02, byte1});
    for (uint16_t k = 0; k < 4; ++k) Program(uint16_t(0x0843 + 3 * k), {uint8_t(0xE0 + 3 * k), uint8_t(0xE1 + 3 * k), uint8_t(0xE2 + 3 * k)});
    for (uint16_t k = 0; k < 9; ++k) {
      ProgramWord(uint16_t(0x084F + 2 * k), uint16_t(0x1100 + k));
      ProgramWord(uint16_t(0x0861 + 2 * k), uint16_t(0x2200 + k));
    }
    for (uint16_t k = 0; k < 3; ++k) ProgramWord(uint16_t(0x0873 + 2 * k), uint16_t(0x3300 + k));
    // The source for the number 1 begins 42 bytes into the table at 0x330F. The bytes count up
    // from 0x40, so the first and the last of the copy can be recognised.
    for (uint16_t i = 0; i < 42; ++i) Program(uint16_t(0x330F + 42 + i), {uint8_t(0x40 + i)});
    game::ArcadeWriteWord(machine_, 0x4E0A, 0x0000);
    m().cpu.b = 0;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x070E);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(run.pcs, (std::vector<uint16_t>{0x070E, 0x0716, 0x0814, 0x073A, 0x083A, 0x0750, 0x2BEA, 0x0795}));
    EXPECT_EQ(m().At(0x4DB0), 0x3C);
    const uint16_t entry = expectedEntry;
    EXPECT_EQ(std::vector<uint8_t>(&m().At(0x4DB8), &m().At(0x4DB8) + 3),
              (std::vector<uint8_t>{rex::Load<uint8_t>(game::ArcadeProgramImage + entry),
                                    rex::Load<uint8_t>(game::ArcadeProgramImage + entry + 1),
                                    rex::Load<uint8_t>(game::ArcadeProgramImage + entry + 2)}));
    EXPECT_EQ(Word(0x4DBB), 0x1101) << "0x81 and 0x01 select word 1";
    EXPECT_EQ(Word(0x4DBD), 0x2202);
    EXPECT_EQ(Word(0x4D95), 0x3301);
    EXPECT_EQ(m().At(0x4D46), 0x40);
    EXPECT_EQ(m().At(0x4D93), 0x40 + 41);
  }
  {
    SCOPED_TRACE("the RST 08h at 087Fh clears 4E09h-4E13h and returns to 0880h; no record is set up");
    Fresh();
    Ret(0x24C9);
    // One byte more than the eleven to be cleared is filled, so 0x4E14 shows where the fill
    // stopped.
    for (uint16_t a = 0x4E09; a <= 0x4E14; ++a) m().At(a) = 0x99;
    for (uint16_t a = 0x4D46; a < 0x4DC0; ++a) m().At(a) = 0x5A;
    game::ArcadeWriteWord(machine_, 0x4E73, 0x1234);
    // With 0x4E00 at 1 the loop at 0x0894 ends on its first test and sets 0x4E04 to 9; otherwise
    // the run would not return.
    m().At(0x4E00) = 1;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x0879);
    ASSERT_TRUE(run.returned);
    std::vector<uint16_t> path;
    for (const uint16_t pc : run.pcs) {
      // The passes of the fill are counted separately, so they are taken out here to leave the
      // plain path through the routine.
      if (pc != 0x0008) path.push_back(pc);
    }
    EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x0008), 11);
    EXPECT_EQ(path, (std::vector<uint16_t>{0x0879, 0x000C, 0x0880, 0x24C9, 0x0883, 0x0894}));
    for (uint16_t a = 0x4E0C; a <= 0x4E13; ++a) EXPECT_EQ(m().At(a), 0) << std::hex << a;
    EXPECT_EQ(m().At(0x4E09), 0);
    EXPECT_EQ(m().At(0x4E14), 0x99);
    // The fill cleared this word as well; 0x0883 then wrote it anew from 0x4E73, which shows the
    // order of the two.
    EXPECT_EQ(Word(0x4E0A), 0x1234);
    for (uint16_t a = 0x4D46; a < 0x4DC0; ++a) ASSERT_EQ(m().At(a), 0x5A) << std::hex << a;
    EXPECT_EQ(m().At(0x4E04), 9);
    EXPECT_EQ(m().cpu.a, 9);
  }
}

TEST_F(ArcadeProgramTest, TheLoopOn4E00WritesLatch3AndTheStateStepsOn4E04) {
  // The latch gets bit 0 of the two bytes combined by AND. 3 and 2 share bit 1 but not bit 0, so
  // they give 0, and 0xFF with 1 gives 1.
  for (const auto& [at4E72, at4E09, latch] : {std::tuple<uint8_t, uint8_t, uint8_t>{1, 1, 1}, {1, 0, 0}, {3, 2, 0},
                                              {0xFF, 0x01, 1}}) {
    SCOPED_TRACE(fmt::format("4E72h = {:02X}, 4E09h = {:02X}", at4E72, at4E09));
    Fresh();
    game::ArcadeWriteWord(machine_, 0x4C80, 0x4CC0);
    Program(0x08A6, {0x11, 0x12});
    Program(0x08B8, {0x31, 0x32, 0x33});
    Program(0x08BC, {0x41, 0x42, 0x43});
    // The latch starts at the opposite of what is expected, so a value left unwritten would fail.
    m().At(0x4E72) = at4E72, m().At(0x4E09) = at4E09, m().latches[3] = uint8_t(1 - latch);
    // While 0x4E00 is 0 the loop has no exit, so the run is cut off after 200 and does not count
    // as returned. Blocks of several passes have run by then.
    const RoutineRun pass = RunArcadeRoutine(machine_, 0x0894, {}, -1, 200);
    EXPECT_FALSE(pass.returned);
    EXPECT_GE(std::count(pass.pcs.begin(), pass.pcs.end(), 0x0894), 3) << "the loop runs on while 4E00h is not 1";
    EXPECT_EQ(m().latches[3], latch);
    EXPECT_EQ(m().At(0x4CC0), 0x11);
    EXPECT_EQ(m().At(0x4CC1), 0x12);
    EXPECT_EQ(std::vector<uint8_t>(&m().At(0x4C90), &m().At(0x4C90) + 6),
              (std::vector<uint8_t>{0x31, 0x32, 0x33, 0x41, 0x42, 0x43}));
    EXPECT_EQ(m().At(0x4E00), 0) << "read, never written";
  }
  {
    SCOPED_TRACE("0915: 4E04h incremented twice on the early exits, the command's C = 4E09h + 3");
    // The state advances in the first block and once more at 0x093E. If the command is sent, the
    // run is stopped at 0x0936, before the second advance, so only one step is seen.
    for (const auto& [name, setup, calls, steps] :
         {std::tuple<std::string, Prep, bool, uint8_t>{"4E14h set", Byte(0x4E14, 1), false, 2},
          {"4E70h zero", kNone, false, 2},
          {"4E42h zero", Byte(0x4E70, 1), false, 2},
          {"the command", Bytes({{0x4E70, 1}, {0x4E42, 1}, {0x4E09, 0xFE}}), true, 1}}) {
      SCOPED_TRACE(name);
      Fresh();
      game::ArcadeWriteWord(machine_, 0x4C80, 0x4CC0);
      m().At(0x4E04) = 5;
      setup(*this, m());
      const RoutineRun run = RunArcadeRoutine(machine_, 0x0915, {}, 0x0936);
      EXPECT_EQ(m().At(0x4E04), 5 + steps);
      if (calls) {
        EXPECT_EQ(run.pc, 0x0936);
        EXPECT_EQ(m().At(0x4CC0), 0x1C);
        // 0xFE + 3 wraps to 1 in 8 bits.
        EXPECT_EQ(m().At(0x4CC1), 0x01);
      } else {
        EXPECT_TRUE(run.returned);
        EXPECT_EQ(m().At(0x4CC0), 0);
      }
    }
  }
  {
    SCOPED_TRACE("0940 tests 4E70h first, 0964 toggles bit 0 of 4E09h, 0972 clears and sets 4E00h");
    Fresh();
    m().At(0x4E42) = 1;
    Dispatch(0x0940);
    EXPECT_EQ(m().cpu.a, 0) << "4E42h not read with 4E70h = 0";
    // The other bits of the byte are kept: 0x82 and 0x83 take turns.
    m().At(0x4E09) = 0x82;
    Dispatch(0x0964);
    EXPECT_EQ(m().At(0x4E09), 0x83);
    Dispatch(0x0964);
    EXPECT_EQ(m().At(0x4E09), 0x82);
    for (const uint16_t a : {0x4E02, 0x4E04, 0x4E70, 0x4E09}) m().At(a) = 7;
    m().latches[3] = 1;
    Dispatch(0x0972);
    for (const uint16_t a : {0x4E02, 0x4E04, 0x4E70, 0x4E09}) EXPECT_EQ(m().At(a), 0) << std::hex << a;
    EXPECT_EQ(m().latches[3], 0);
    EXPECT_EQ(m().At(0x4E00), 1);
  }
  {
    SCOPED_TRACE("08CD: bit 4 of port 0 clear sets 4E04h to 0Eh; 08DE sets 0Ch at F4h");
    Fresh();
    m().ports[0] = 0xEF;
    Dispatch(0x08CD);
    EXPECT_EQ(m().At(0x4E04), 0x0E);
    EXPECT_EQ(m().cpu.a, 0xEF);
    EXPECT_TRUE(m().cpu.f & Zf);
    m().At(0x4E0E) = 0xF4;
    Stack({0x2222});
    Dispatch(0x08DE);
    EXPECT_EQ(m().At(0x4E04), 0x0C);
  }
  // 0x09D2 sets the state to 3 whatever it was, 0x096C and 0x0A6F advance it by two, and the three
  // blocks with shared code advance it by one, wrapping from 0xFF to 0.
  for (const auto& [entry, before, after] : {std::tuple<uint16_t, uint8_t, uint8_t>{0x09D2, 7, 3}, {0x09C4, 7, 8},
                                             {0x096C, 7, 9}, {0x095C, 7, 8}, {0x0A27, 0xFF, 0}, {0x0A6F, 7, 9}}) {
    SCOPED_TRACE(fmt::format("{:04X} on 4E04h", entry));
    Fresh();
    m().At(0x4E04) = before;
    // Two bytes with no part in the state. Of these entries 0x0A6F is the one that has to clear
    // them.
    m().At(0x4ECC) = m().At(0x4EDC) = 5;
    const RoutineRun run = RunArcadeRoutine(machine_, entry);
    EXPECT_TRUE(run.returned);
    EXPECT_EQ(m().At(0x4E04), after);
    if (entry == 0x0A6F) {
      EXPECT_EQ(m().At(0x4ECC) + m().At(0x4EDC), 0);
    }
  }
  // The index is limited to 0x14, the last of 21 entries, so 0xFF leads to the same routine as
  // 0x14. 0x13 is the last one below the limit.
  for (const auto& [index, entry] : {std::pair<uint8_t, uint16_t>{0x00, 0}, {0x13, 0x13}, {0x14, 0x14}, {0xFF, 0x14}}) {
    SCOPED_TRACE(fmt::format("0A2C with 4E13h = {:02X}", index));
    Fresh();
    for (uint16_t k = 0; k < 21; ++k) {
      // Each entry has its own routine, four bytes after the one before, so the last PC of the run
      // tells which entry was chosen.
      ProgramWord(uint16_t(0x0A45 + 2 * k), uint16_t(0x3800 + 4 * k));
      Ret(uint16_t(0x3800 + 4 * k));
    }
    m().At(0x4E13) = index;
    m().At(0x4EAC) = m().At(0x4EBC) = 9;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x0A2C);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(run.pcs.back(), 0x3800 + 4 * entry);
    EXPECT_EQ(m().At(0x4EAC) + m().At(0x4EBC), 0);
    EXPECT_EQ(m().At(0x4ECC), 2);
    EXPECT_EQ(m().At(0x4EDC), 2);
  }
}

TEST_F(ArcadeProgramTest, KeepersOf0A8CTo0CA9ExchangeCountAlternateAndGate) {
  {
    SCOPED_TRACE("0AA6: 46 passes exchange the records at 4E0Ah and 4E38h");
    // The records are 46 bytes long and follow each other directly. One holds 0 to 45 and the
    // other the same with bit 7 set, so each byte tells where it came from and where it stood.
    for (uint16_t i = 0; i < 46; ++i) m().At(0x4E0A + i) = uint8_t(i), m().At(0x4E38 + i) = uint8_t(0x80 + i);
    const RoutineRun run = RunArcadeRoutine(machine_, 0x0AA6);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x0AB0), 46);
    EXPECT_EQ(run.tstates, 35u + 45 * 109 + 114);
    for (uint16_t i = 0; i < 46; ++i) {
      EXPECT_EQ(m().At(0x4E0A + i), 0x80 + i) << i;
      EXPECT_EQ(m().At(0x4E38 + i), i) << i;
    }
    EXPECT_EQ(m().cpu.b, 0);
    EXPECT_EQ(m().cpu.ix, 0x4E38);
    EXPECT_EQ(m().cpu.iy, 0x4E66);
    // D and E still hold the last pair exchanged, byte 45 of either record.
    EXPECT_EQ(m().cpu.d, 45);
    EXPECT_EQ(m().cpu.e, 0x80 + 45);
  }
  for (const auto& [byte, advanced] : {std::pair<uint8_t, bool>{0x14, false}, {0x13, true}, {0x15, true}}) {
    SCOPED_TRACE(fmt::format("0A8C with the pointed byte {:02X}", byte));
    Fresh();
    // The pointer stands at the end of a page, so advancing it has to carry into the high byte.
    game::ArcadeWriteWord(machine_, 0x4E0A, 0x40FF);
    m().At(0x40FF) = byte, m().At(0x4E04) = 3, m().At(0x4E13) = 0xFF;
    Stack({0x2222});
    Dispatch(0x0A8C);
    EXPECT_EQ(m().At(0x4E04), 4);
    EXPECT_EQ(m().At(0x4E13), 0);
    EXPECT_EQ(Word(0x4E0A), advanced ? 0x4100 : 0x40FF);
  }
  {
    SCOPED_TRACE("0AC3 updates on one call in fourteen from 4DC8h = 0; 4DA4h set stops it before the count");
    Fresh();
    std::vector<int> updates;
    for (int call = 1; call <= 29; ++call) {
      const RoutineRun run = RunArcadeRoutine(machine_, 0x0AC3);
      ASSERT_TRUE(run.returned);
      // 0x0AFE is the first of the four slot parts and is run only in a call that updates.
      if (std::count(run.pcs.begin(), run.pcs.end(), 0x0AFE)) updates.push_back(call);
      if (call == 1) {
        EXPECT_EQ(m().At(0x4DC8), 0x0D);
      }
    }
    // The countdown is set to 14 in a call that finds it at 0 and is reduced in that same call,
    // which leaves 0x0D. The next update is thus fourteen calls later.
    EXPECT_EQ(updates, (std::vector<int>{1, 15, 29}));
    m().At(0x4DA4) = 1;
    const uint8_t count = m().At(0x4DC8);
    EXPECT_EQ(RunArcadeRoutine(machine_, 0x0AC3).tstates, 28u);
    EXPECT_EQ(m().At(0x4DC8), count);
  }
  {
    SCOPED_TRACE("0AC3: slot bytes alternate 11h, 12h below 0100h; 1 + 2k for clear flags; 4C0Bh and bit 7 of 4EACh");
    Fresh();
    m().At(0x4DA6) = 1, m().At(0x4DA7) = 1, m().At(0x4DA9) = 1;  // slots 0 and 2 flagged
    // Slot 2 starts at 0x12 and slot 0 at 1. Any byte other than 0x11 becomes 0x11, so the two are
    // in step after the first update, whatever they held.
    m().At(0x4C03) = 1, m().At(0x4C05) = 0x44, m().At(0x4C07) = 0x12, m().At(0x4C09) = 0x55, m().At(0x4C0B) = 5;
    game::ArcadeWriteWord(machine_, 0x4DCB, 0x00FF);
    const auto slotBytes = [&] {
      return std::vector<uint8_t>{m().At(0x4C03), m().At(0x4C05), m().At(0x4C07), m().At(0x4C09), m().At(0x4C0B)};
    };
    RunArcadeRoutine(machine_, 0x0AC3);
    EXPECT_EQ(slotBytes(), (std::vector<uint8_t>{0x11, 0x03, 0x11, 0x07, 0x09}));
    EXPECT_EQ(m().At(0x4EAC), 0x80) << "4C0Bh held 5: bit 7 ends set";
    // The countdown is put back to 0 so that the next call is an updating one.
    m().At(0x4DC8) = 0;
    RunArcadeRoutine(machine_, 0x0AC3);
    EXPECT_EQ(slotBytes(), (std::vector<uint8_t>{0x12, 0x03, 0x12, 0x07, 0x09}));
    EXPECT_EQ(m().At(0x4EAC), 0x00) << "4C0Bh held 9: bit 7 cleared again";
    m().At(0x4DC8) = 0;
    RunArcadeRoutine(machine_, 0x0AC3);
    EXPECT_EQ(slotBytes(), (std::vector<uint8_t>{0x11, 0x03, 0x11, 0x07, 0x09}));
    // At 0100h the flagged slots and 4EACh stay; the clear ones still get 1 + 2k.
    game::ArcadeWriteWord(machine_, 0x4DCB, 0x0100);
    // The word is no longer below the limit, so the alternation stops. Slot 1 has no flag and is
    // set back to 3 all the same, as that part does not look at the word.
    m().At(0x4C05) = 0x66, m().At(0x4C0B) = 5, m().At(0x4EAC) = 0x40, m().At(0x4DC8) = 0;
    RunArcadeRoutine(machine_, 0x0AC3);
    EXPECT_EQ(slotBytes(), (std::vector<uint8_t>{0x11, 0x03, 0x11, 0x07, 0x05}));
    EXPECT_EQ(m().At(0x4EAC), 0x40);
  }
  for (const auto& [state, value] : {std::pair<uint8_t, uint8_t>{0x21, 0x19}, {0x22, 0x00}}) {
    SCOPED_TRACE(fmt::format("0BD6 with 4E02h = {:02X}: the slots with a stage byte", state));
    Fresh();
    // Slots 1 and 3 have a stage byte that is not 0, which is what counts here; whether it is 1 or
    // 2 makes no difference.
    m().At(0x4E02) = state, m().At(0x4DAD) = 1, m().At(0x4DAF) = 2;
    for (uint16_t k = 0; k < 4; ++k) m().At(0x4C03 + 2 * k) = 0x77;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x0BD6).returned);
    EXPECT_EQ((std::vector<uint8_t>{m().At(0x4C03), m().At(0x4C05), m().At(0x4C07), m().At(0x4C09)}),
              (std::vector<uint8_t>{0x77, value, 0x77, value}));
  }
  {
    SCOPED_TRACE("0C0D: every tenth call makes the set uniform from its first byte");
    const uint16_t four[] = {0x4464, 0x4478, 0x4784, 0x4798}, two[] = {0x4732, 0x4678};
    // The first byte decides for the whole set: 0x10 turns everything to 0, anything else turns
    // everything to 0x10. What the other bytes held is not looked at, so a mixed set becomes
    // uniform.
    for (const auto& [state, first, others, expected] :
         {std::tuple<uint8_t, uint8_t, uint8_t, uint8_t>{3, 0x10, 0x00, 0x00}, {3, 0x00, 0x10, 0x10},
          {3, 0x55, 0x10, 0x10}, {4, 0x10, 0x00, 0x00}, {0, 0x33, 0x00, 0x10}}) {
      SCOPED_TRACE(fmt::format("4E04h = {}, first byte {:02X}", state, first));
      Fresh();
      m().At(0x4E04) = state;
      // State 3 has four addresses and any other state two.
      const auto& set = state == 3 ? std::vector<uint16_t>(four, four + 4) : std::vector<uint16_t>(two, two + 2);
      for (const uint16_t a : set) m().At(a) = others;
      m().At(set[0]) = first;
      for (int call = 1; call <= 10; ++call) {
        RunArcadeRoutine(machine_, 0x0C0D);
        if (call < 10) {
          ASSERT_EQ(m().At(set[1]), others) << call;
        }
      }
      for (const uint16_t a : set) EXPECT_EQ(m().At(a), expected) << std::hex << a;
      EXPECT_EQ(m().At(0x4DCF), 0);
    }
    Fresh();
    m().At(0x4DCF) = 0x0B;
    int calls = 0;
    while (m().At(0x4732) != 0x10 && calls < 300) RunArcadeRoutine(machine_, 0x0C0D), ++calls;
    // The counter is compared for equality after the increment. From 0x0B it has to go round: 11 +
    // 255 = 266, which is 0x0A in 8 bits.
    EXPECT_EQ(calls, 256 - 0x0B + 0x0A) << "above 0Ah the counter runs up through the wrap";
  }
  for (const auto& [gate, passes] : {std::pair<uint8_t, int>{0x00, 0}, {0xFF, 16}, {0x01, 2}}) {
    SCOPED_TRACE(fmt::format("0C42 with the gate {:02X}", gate));
    Fresh();
    m().At(0x4D94) = gate;
    // All four slots are in state 1, which is passed over, so only the gate is under test and
    // 0x2000 need not exist.
    m().At(0x4DA0) = m().At(0x4DA1) = m().At(0x4DA2) = m().At(0x4DA3) = 1;
    int reached = 0;
    for (int call = 0; call < 16; ++call) {
      const RoutineRun run = RunArcadeRoutine(machine_, 0x0C42);
      ASSERT_TRUE(run.returned);
      reached += int(std::count(run.pcs.begin(), run.pcs.end(), 0x0C90));
      // The gate byte is rotated to the left by every call, open or not. The bit that leaves at
      // the top decides, so 0x01 opens at the eighth call and again at the sixteenth.
      EXPECT_EQ(m().At(0x4D94), std::rotl(gate, call + 1));
    }
    EXPECT_EQ(reached, passes);
  }
  {
    SCOPED_TRACE("0C42 with 4DA4h set reads only 4DA4h; 0C47 entered directly skips that test");
    Fresh();
    m().At(0x4DA4) = 1, m().At(0x4D94) = 0x81, m().At(0x4DA0) = 1;
    RunArcadeRoutine(machine_, 0x0C42);
    EXPECT_EQ(m().At(0x4D94), 0x81);
    RunArcadeRoutine(machine_, 0x0C47, {}, 0x0C90);
    EXPECT_EQ(m().At(0x4D94), 0x03);
  }
  {
    SCOPED_TRACE("slot 0 after the call of 2000h: 3 into the pair, and at 64h the words, 2 and state 1");
    // 0x64 is looked for in the low byte of the word. 0x6421 has it in the high byte and must not
    // end the step.
    for (const auto& [hl, arrived] : {std::pair<uint16_t, bool>{0x2164, true}, {0x6421, false}}) {
      const uint16_t result = hl;  // (a lambda takes no structured binding)
      Fresh();
      Block(0x2000, [result](ArcadeMachine& m, uint32_t machine) {
        EXPECT_EQ(m.cpu.ix, 0x3305);
        EXPECT_EQ(m.cpu.iy, 0x4D00);
        m.cpu.SetHL(result);
        const uint32_t to = game::ArcadeReadWord(machine, m.cpu.sp);
        m.cpu.sp = uint16_t(m.cpu.sp + 2);
        return to;
      });
      m().At(0x4D94) = 0x80, m().At(0x4DA1) = 1, m().At(0x4DA2) = 1, m().At(0x4DA3) = 1;
      ASSERT_TRUE(RunArcadeRoutine(machine_, 0x0C47).returned);
      EXPECT_EQ(Word(0x4D00), result);
      EXPECT_EQ(m().At(0x4D28), arrived ? 2 : 3);
      EXPECT_EQ(m().At(0x4D2C), arrived ? 2 : 3);
      EXPECT_EQ(Word(0x4D0A), arrived ? 0x2E2C : 0);
      // On arrival the slot gets its new words and the pair changes from 3 to 2, the pair being
      // written a second time after the step.
      EXPECT_EQ(Word(0x4D14), arrived ? 0x0100 : 0);
      EXPECT_EQ(Word(0x4D1E), arrived ? 0x0100 : 0);
      EXPECT_EQ(m().At(0x4DA0), arrived ? 1 : 0);
    }
  }
}

TEST_F(ArcadeProgramTest, EachSlotsStateSelectsItsStepAndItsOwnRoutineIsCalledOnItsValues) {
  // The step routine 2000h records the record and slot word it is given and
  // returns `result`; the slots' own routines return A = `own` (0 to leave
  // A alone).
  struct Step {
    uint16_t ix, iy;
  };
  std::vector<Step> steps;
  std::vector<uint16_t> owns;
  uint16_t result = 0x1111;
  uint8_t own = 0;
  // Both fakes end with this: it pops the return address in the way a RET does and gives it back
  // as the next PC. It adds no T-states, which this test does not look at.
  auto ret = [](ArcadeMachine& m, uint32_t machine) {
    const uint32_t to = game::ArcadeReadWord(machine, m.cpu.sp);
    m.cpu.sp = uint16_t(m.cpu.sp + 2);
    return to;
  };
  // The result is captured by reference, so the parts below can change what the step returns
  // without setting up the block again.
  Block(0x2000, [&](ArcadeMachine& m, uint32_t machine) {
    steps.push_back({m.cpu.ix, m.cpu.iy});
    m.cpu.SetHL(result);
    return ret(m, machine);
  });
  for (const uint16_t routine : {0x1F2E, 0x1F55, 0x1F7C}) {
    Block(routine, [&, routine](ArcadeMachine& m, uint32_t machine) {
      owns.push_back(routine);
      // The caller compares A with 0x78 and then, after a possible call, with 0x80. A fake that
      // changes A in the first call can therefore cause the second.
      if (own != 0) m.cpu.a = own;
      return ret(m, machine);
    });
  }
  struct Case {
    std::string name;
    std::array<uint8_t, 3> states;  // slots 1-3
    uint8_t firstByte;              // of every slot word
    uint8_t own;
    std::vector<uint16_t> ix;       // the records, in slot order
    std::vector<uint16_t> owns;
  };
  // State 1 is not moved at all. State 0 uses the slot's own record, state 3 has a special one,
  // which for slot 1 is the same as for the other states, and any value not named is handled like
  // 2 and 4.
  const std::vector<Case> cases = {
      {"all passed over", {1, 1, 1}, 0x00, 0, {}, {}},
      {"state 0 steps by the own record", {0, 0, 0}, 0x00, 0, {0x4D20, 0x4D22, 0x4D24}, {}},
      {"state 3: slot 1 by 3305h, slots 2 and 3 by their ROM records", {3, 3, 3}, 0x00, 0, {0x3305, 0x32FF, 0x3303}, {}},
      {"other states by 3305h", {2, 4, 0xFF}, 0x00, 0, {0x3305, 0x3305, 0x3305}, {}},
      {"78h calls the own routine once", {0, 0, 0}, 0x78, 0, {0x4D20, 0x4D22, 0x4D24}, {0x1F2E, 0x1F55, 0x1F7C}},
      {"78h, the routine leaving 80h, twice", {0, 0, 0}, 0x78, 0x80, {0x4D20, 0x4D22, 0x4D24},
       {0x1F2E, 0x1F2E, 0x1F55, 0x1F55, 0x1F7C, 0x1F7C}},
      {"80h calls it from the second test", {0, 0, 0}, 0x80, 0, {0x4D20, 0x4D22, 0x4D24}, {0x1F2E, 0x1F55, 0x1F7C}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    steps.clear(), owns.clear(), own = c.own;
    // Slot 0 is put in state 1 so that it takes no step and the list starts with slot 1.
    m().At(0x4D94) = 0x80, m().At(0x4DA0) = 1;
    for (uint16_t k = 1; k <= 3; ++k) {
      m().At(0x4DA0 + k) = c.states[k - 1];
      game::ArcadeWriteWord(machine_, uint16_t(0x4D00 + 2 * k), uint16_t(0x2200 + c.firstByte));
      // The second byte of each slot's pair. State 0 copies it over the first, and the values 0x51
      // to 0x53 show that each slot takes its own.
      m().At(0x4D2C + k) = uint8_t(0x50 + k);
    }
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x0C42).returned);
    std::vector<uint16_t> ix;
    for (size_t i = 0; i < steps.size(); ++i) {
      ix.push_back(steps[i].ix);
      // In every case either all three slots step or none does, so step i belongs to slot i + 1.
      EXPECT_EQ(steps[i].iy, 0x4D02 + 2 * i);
    }
    EXPECT_EQ(ix, c.ix);
    EXPECT_EQ(owns, c.owns);
    for (uint16_t k = 1; k <= 3; ++k) {
      if (c.states[k - 1] == 1) {
        EXPECT_EQ(Word(0x4D00 + 2 * k), 0x2200 + c.firstByte) << k;
      } else {
        EXPECT_EQ(Word(0x4D00 + 2 * k), 0x1111) << k;
      }
      if (c.states[k - 1] == 0) {
        EXPECT_EQ(m().At(0x4D28 + k), 0x50 + k) << "the pair's second byte copied";
      }
    }
  }
  {
    SCOPED_TRACE("state 3 of slots 2 and 3: pair 0 and 2, the state 2 at a second byte of 80h");
    // 0x80 has to be in the high byte of the word. 0x1280 has it in the low byte and leaves the
    // state at 3.
    for (const uint16_t value : {0x8012, 0x1280}) {
      Fresh();
      result = value;
      m().At(0x4D94) = 0x80, m().At(0x4DA0) = 1, m().At(0x4DA1) = 1, m().At(0x4DA2) = 3, m().At(0x4DA3) = 3;
      ASSERT_TRUE(RunArcadeRoutine(machine_, 0x0C42).returned);
      const uint8_t state = value == 0x8012 ? 2 : 3;
      EXPECT_EQ(m().At(0x4DA2), state);
      EXPECT_EQ(m().At(0x4DA3), state);
      EXPECT_EQ(m().At(0x4D2A) + m().At(0x4D2E), 0);
      EXPECT_EQ(m().At(0x4D2B), 2);
      EXPECT_EQ(m().At(0x4D2F), 2);
    }
  }
  {
    SCOPED_TRACE("the 3305h stepping ends at a first byte of 64h, for each slot its words");
    Fresh();
    // As for slot 0, the low byte 0x64 ends the step. One run covers the three slots, since the
    // fake gives each the same word.
    result = 0x0064;
    m().At(0x4D94) = 0x80, m().At(0x4DA0) = 1, m().At(0x4DA1) = 2, m().At(0x4DA2) = 2, m().At(0x4DA3) = 2;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x0C42).returned);
    for (uint16_t k = 1; k <= 3; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(m().At(0x4DA0 + k), 1);
      EXPECT_EQ(Word(0x4D0A + 2 * k), 0x2E2C);
      EXPECT_EQ(Word(0x4D14 + 2 * k), 0x0100);
      EXPECT_EQ(Word(0x4D1E + 2 * k), 0x0100);
      EXPECT_EQ(m().At(0x4D28 + k), 2);
      EXPECT_EQ(m().At(0x4D2C + k), 2);
    }
    result = 0x6400;
    Fresh();
    m().At(0x4D94) = 0x80, m().At(0x4DA0) = 1, m().At(0x4DA1) = 2, m().At(0x4DA2) = 2, m().At(0x4DA3) = 2;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x0C42).returned);
    for (uint16_t k = 1; k <= 3; ++k) {
      EXPECT_EQ(m().At(0x4DA0 + k), 2) << k;
      EXPECT_EQ(m().At(0x4D28 + k), 3) << k;
      EXPECT_EQ(Word(0x4D0A + 2 * k), 0) << k;
    }
  }
}

TEST_F(ArcadeProgramTest, DividerPhaseCounterLevelBitsAndOnceOnlyEvents) {
  {
    SCOPED_TRACE("0E23 toggles bit 0 of 4DC0h on every eighth call; from 9 it waits through the wrap");
    // The upper bits are set to show that the toggle changes bit 0 alone.
    m().At(0x4DC0) = 0xF0;
    for (int call = 1; call <= 16; ++call) {
      RunArcadeRoutine(machine_, 0x0E23);
      EXPECT_EQ(m().At(0x4DC0), call < 8 ? 0xF0 : call < 16 ? 0xF1 : 0xF0) << call;
    }
    // The counter is compared with 8 for equality, so from 9 it goes through the wrap: after 254
    // calls it is at 7, and the next one toggles.
    m().At(0x4DC4) = 9;
    for (int call = 1; call < 255; ++call) RunArcadeRoutine(machine_, 0x0E23);
    EXPECT_EQ(m().At(0x4DC0), 0xF0);
    EXPECT_EQ(m().At(0x4DC4), 7);
    RunArcadeRoutine(machine_, 0x0E23);
    EXPECT_EQ(m().At(0x4DC0), 0xF1);
    EXPECT_EQ(m().At(0x4DC4), 0);
  }
  {
    SCOPED_TRACE("0E36: the tick word counts to the phase's threshold, then the phase advances");
    Fresh();
    // Seven thresholds, one for each phase from 0 to 6. The tick word is not set back when a phase
    // ends, so the thresholds are totals from the start and not lengths.
    for (uint16_t n = 0; n < 7; ++n) game::ArcadeWriteWord(machine_, uint16_t(0x4D86 + 2 * n), uint16_t(3 * (n + 1)));
    std::vector<int> advances;
    for (int call = 1; call <= 30; ++call) {
      const uint8_t before = m().At(0x4DC1);
      RunArcadeRoutine(machine_, 0x0E36);
      if (m().At(0x4DC1) != before) advances.push_back(call);
    }
    EXPECT_EQ(advances, (std::vector<int>{3, 6, 9, 12, 15, 18, 21})) << "the thresholds 3, 6 ... 21 of phases 0-6";
    EXPECT_EQ(m().At(0x4DC1), 7);
    EXPECT_EQ(Word(0x4DC2), 21) << "phase 7 stops the ticks";
    // The advances have also written 1 to four bytes, 0x4DB1 to 0x4DB4, seen here as two words.
    EXPECT_EQ(Word(0x4DB1), 0x0101);
    EXPECT_EQ(Word(0x4DB3), 0x0101);
    m().At(0x4DC1) = 0, m().At(0x4DA6) = 1;
    RunArcadeRoutine(machine_, 0x0E36);
    EXPECT_EQ(Word(0x4DC2), 21) << "4DA6h set stops them too";
  }
  {
    SCOPED_TRACE("0E36 past its threshold waits for the wrap; a phase above 7 reads 4D86h + (2n & FFh)");
    Fresh();
    game::ArcadeWriteWord(machine_, 0x4D86, 0x0002);
    // The tick word is already above the threshold of 2. It wraps to 0 on the first call and
    // reaches 2 two calls later, because the comparison is for equality.
    game::ArcadeWriteWord(machine_, 0x4DC2, 0xFFFF);
    RunArcadeRoutine(machine_, 0x0E36);
    EXPECT_EQ(Word(0x4DC2), 0);
    EXPECT_EQ(m().At(0x4DC1), 0);
    RunArcadeRoutine(machine_, 0x0E36);
    RunArcadeRoutine(machine_, 0x0E36);
    EXPECT_EQ(m().At(0x4DC1), 1);
    Fresh();
    m().At(0x4DC1) = 0x85;
    game::ArcadeWriteWord(machine_, 0x4D86 + 0x0A, 0x0001);
    RunArcadeRoutine(machine_, 0x0E36);
    // Twice 0x85 is 0x10A, of which 0x0A is used for the address. The new phase is made from that
    // offset, 0x0A / 2 + 1 = 6, so bit 7 is lost.
    EXPECT_EQ(m().At(0x4DC1), 0x06);
    EXPECT_EQ(Word(0x4DC2), 1) << "the tick word keeps its value";
  }
  // The levels lie on either side of the thresholds 0xE4, 0xD4, 0xB4 and 0x74, with equality on
  // the upper side.
  for (const auto& [level, bit] : {std::pair<uint8_t, uint8_t>{0xFF, 0x10}, {0xE4, 0x10}, {0xE3, 0x08}, {0xD4, 0x08},
                                   {0xB4, 0x04}, {0xB3, 0x02}, {0x74, 0x02}, {0x73, 0x01}, {0x00, 0x01}}) {
    SCOPED_TRACE(fmt::format("0E6C at level {:02X}", level));
    Fresh();
    m().At(0x4E0E) = level, m().At(0x4EAC) = 0xBF;
    RunArcadeRoutine(machine_, 0x0E6C);
    // 0xBF is masked with 0xE0, which leaves 0xA0, and one of the five low bits is added. Bits
    // left from an earlier level are thus removed, while bits 5 to 7 are kept.
    EXPECT_EQ(m().At(0x4EAC), 0xA0 | bit);
    m().At(0x4DA5) = 1;
    RunArcadeRoutine(machine_, 0x0E6C);
    EXPECT_EQ(m().At(0x4EAC), 0);
  }
  {
    SCOPED_TRACE("0EAD: the events at 46h and AAh fire once each and select the entry at 0EFDh + 3 x 4E13h");
    Fresh();
    for (uint16_t k = 0; k <= 0x14; ++k) Program(uint16_t(0x0EFD + 3 * k), {uint8_t(k), uint8_t(0x80 + k), 0});
    Program(0x0EF9, {0x61, 0x62, 0x63});
    // The cases build on each other: there is no Fresh between them, so the once-only bytes set by
    // the first event at a level stop the second at that level.
    for (const auto& [level, index, fires] : {std::tuple<uint8_t, uint8_t, bool>{0x46, 0x03, true}, {0x46, 0x04, false},
                                              {0xAA, 0xFF, true}, {0xAA, 0x05, false}, {0x47, 0x06, false}}) {
      SCOPED_TRACE(fmt::format("level {:02X}, 4E13h = {:02X}", level, index));
      m().At(0x4E0E) = level, m().At(0x4E13) = index;
      // A value that no entry contains marks the two bytes as untouched.
      m().At(0x4C0C) = m().At(0x4C0D) = 0x55;
      game::ArcadeWriteWord(machine_, 0x4DD2, 0);
      // The slots are emptied so that the entry of a firing event lands in the first one, where it
      // is looked for.
      for (int k = 0; k < 16; ++k) m().At(0x4C90 + 3 * k) = 0;
      const RoutineRun run = RunArcadeRoutine(machine_, 0x0EAD);
      ASSERT_TRUE(run.returned);
      // The same limit as at 0x0A2C: an index of 0xFF reads entry 0x14.
      const uint8_t entry = std::min<uint8_t>(index, 0x14);
      EXPECT_EQ(m().At(0x4C0C), fires ? entry : 0x55);
      EXPECT_EQ(m().At(0x4C0D), fires ? 0x80 + entry : 0x55);
      EXPECT_EQ(Word(0x4DD2), fires ? 0x8094 : 0);
      EXPECT_EQ(m().At(0x4C90), fires ? 0x61 : 0) << "the RST 30h entry";
      EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x0EFC), fires ? 1 : 0);
    }
    EXPECT_EQ(m().At(0x4E0C), 1);
    EXPECT_EQ(m().At(0x4E0D), 1);
    // Both once-only bytes are cleared and the level fits, so it is 0x4DD4 alone that holds the
    // event back.
    m().At(0x4E0C) = m().At(0x4E0D) = 0, m().At(0x4E0E) = 0x46, m().At(0x4DD4) = 1;
    RunArcadeRoutine(machine_, 0x0EAD);
    EXPECT_EQ(m().At(0x4E0C), 0) << "4DD4h set holds the events";
  }
}

TEST_F(ArcadeProgramTest, SequenceRoutineCallsItsEighteenRoutinesBehindItsGates) {
  const std::vector<uint16_t> callees = {0x1291, 0x1066, 0x1094, 0x109E, 0x10A8, 0x10B4, 0x1235, 0x171D, 0x1789,
                                         0x1806, 0x1B36, 0x1C4B, 0x1D22, 0x1DF9, 0x1376, 0x2069, 0x208C, 0x20AF};
  // The five routines from 0x1066 to 0x10B4 have blocks of their own and are run for real; the
  // others get a RET.
  for (const uint16_t c : callees) {
    if (c < 0x1066 || c > 0x10B4) Ret(c);
  }
  // The stage tables' words for stage 0 (every slot's stage byte is 0): the lone RET.
  for (const uint16_t table : {0x1098, 0x10A2, 0x10AC, 0x10B8}) ProgramWord(table, game::kArcadeSharedRetEntry);
  struct Case {
    std::string name;
    uint8_t gate5, gate4, state;
    std::vector<uint16_t> called;
  };
  // Gives the full list less some routines. The order is kept, so a case checks the order of the
  // calls along with which ones are made.
  auto except = [&](std::initializer_list<uint16_t> out) {
    std::vector<uint16_t> v;
    for (const uint16_t c : callees) {
      if (std::find(out.begin(), out.end(), c) == out.end()) v.push_back(c);
    }
    return v;
  };
  const std::vector<Case> cases = {
      {"4DA5h set: the first call only", 1, 0, 3, {0x1291}},
      // 1235h returns to 1038h, where our image holds a RET: the routine ends there.
      {"4DA4h set: 1235h, then the end", 0, 1, 3, {0x1291, 0x1066, 0x1094, 0x109E, 0x10A8, 0x10B4, 0x1235}},
      {"4E04h not 3: up to 1DF9h", 0, 0, 2, except({0x1235, 0x1376, 0x2069, 0x208C, 0x20AF})},
      {"4E04h = 3: all but 1235h", 0, 0, 3, except({0x1235})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    m().At(0x4DA5) = c.gate5, m().At(0x4DA4) = c.gate4, m().At(0x4E04) = c.state;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x1017);
    ASSERT_TRUE(run.returned);
    std::vector<uint16_t> called;
    for (const uint16_t pc : run.pcs) {
      // Only the entries of the called routines are kept from the path, which leaves the calls in
      // the order they were made.
      if (std::find(callees.begin(), callees.end(), pc) != callees.end()) called.push_back(pc);
    }
    EXPECT_EQ(called, c.called);
    EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x1038), c.gate4 && !c.gate5 ? 1 : 0);
    EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x0020), c.gate5 ? 0 : 4) << "one RST 20h per dispatcher";
  }
}

TEST_F(ArcadeProgramTest, DistributorStagesAndTheCheckAt1101) {
  // Counts 1 to 4 put one slot each to stage 1 and are used up. Higher counts fall to slot 3 with
  // what is left: 9 gives stage 9 - 3 = 6 and leaves 9 - 4 = 5.
  for (const auto& [count, stages, left] :
       {std::tuple<uint8_t, std::array<uint8_t, 4>, uint8_t>{0, {0, 0, 0, 0}, 0}, {1, {1, 0, 0, 0}, 0},
        {2, {0, 1, 0, 0}, 0}, {3, {0, 0, 1, 0}, 0}, {4, {0, 0, 0, 1}, 0}, {5, {0, 0, 0, 2}, 1}, {9, {0, 0, 0, 6}, 5}}) {
    SCOPED_TRACE(fmt::format("1066 with 4DABh = {}", count));
    Fresh();
    m().At(0x4DAB) = count;
    ASSERT_TRUE(RunArcadeRoutine(machine_, 0x1066).returned);
    EXPECT_EQ((std::array<uint8_t, 4>{m().At(0x4DAC), m().At(0x4DAD), m().At(0x4DAE), m().At(0x4DAF)}), stages);
    EXPECT_EQ(m().At(0x4DAB), left);
  }
  {
    SCOPED_TRACE("1000 clears 4DD4h and 4DD2h, 1004 only the word");
    m().At(0x4DD4) = 7;
    game::ArcadeWriteWord(machine_, 0x4DD2, 0x8094);
    // HL is given a value so that its 0 afterwards can be seen to come from the routine, which
    // clears the word through it.
    m().cpu.SetHL(0x1234);
    RunArcadeRoutine(machine_, 0x1004);
    EXPECT_EQ(Word(0x4DD2), 0);
    EXPECT_EQ(m().At(0x4DD4), 7);
    EXPECT_EQ(m().cpu.HL(), 0);
    game::ArcadeWriteWord(machine_, 0x4DD2, 0x8094);
    const RoutineRun run = RunArcadeRoutine(machine_, 0x1000);
    EXPECT_EQ(run.tstates, 17u + 36);
    EXPECT_EQ(Word(0x4DD2), 0);
    EXPECT_EQ(m().At(0x4DD4), 0);
  }
  for (const uint8_t at4E00 : {0, 1}) {
    SCOPED_TRACE(fmt::format("100B resumes past its operands, 4E00h = {}", at4E00));
    Fresh();
    game::ArcadeWriteWord(machine_, 0x4C80, 0x4CC0);
    // The operands of the two commands. The first pair is queued in either case and the second
    // only if 0x4E00 is not 1.
    Program(0x100C, {0x0A, 0x0B});
    Program(0x1014, {0x1A, 0x1B});
    m().At(0x4E00) = at4E00;
    const RoutineRun run = RunArcadeRoutine(machine_, 0x100B);
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x100E), 1);
    EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x1016), at4E00 == 1 ? 0 : 1);
    EXPECT_EQ((std::vector<uint8_t>{m().At(0x4CC0), m().At(0x4CC1), m().At(0x4CC2), m().At(0x4CC3)}),
              (at4E00 == 1 ? std::vector<uint8_t>{0x0A, 0x0B, 0, 0} : std::vector<uint8_t>{0x0A, 0x0B, 0x1A, 0x1B}));
  }
  // Here the whole word has to match. The words one below and one above show that it is a test for
  // equality and not for having passed the place.
  for (const auto& [word, advances] : {std::pair<uint16_t, bool>{0x8064, true}, {0x8063, false}, {0x8065, false}}) {
    SCOPED_TRACE(fmt::format("stage 1 of each slot with the slot word {:04X}", word));
    const std::pair<uint16_t, uint16_t> stage1[] = {{0x10C0, 0x1BD8}, {0x1118, 0x1CAF}, {0x115C, 0x1D86}, {0x11C9, 0x1E5D}};
    for (uint16_t k = 0; k < 4; ++k) {
      Fresh();
      // The routine that moves the slot is a lone RET, so the slot's word stays as the test set it
      // and the comparison is made on that.
      Ret(stage1[k].second);
      game::ArcadeWriteWord(machine_, uint16_t(0x4D00 + 2 * k), word);
      m().At(0x4DAC + k) = 1;
      const RoutineRun run = RunArcadeRoutine(machine_, stage1[k].first);
      ASSERT_TRUE(run.returned);
      EXPECT_EQ(run.pcs[1], stage1[k].second);
      EXPECT_EQ(m().At(0x4DAC + k), advances ? 2 : 1) << k;
    }
  }
  // The last stage of one slot: what it calls the step routine with, the word at which it ends and
  // what it leaves behind then.
  struct Last {
    uint16_t entry;
    int k;
    uint16_t arrive;  // the slot word that ends the stage
    uint16_t miss;    // one that does not: the other byte at the limit
    uint16_t record;
    uint8_t pair;     // the pair before the end
    uint16_t end;
  };
  // The limit is in the low byte for slots 0 and 1 and in the high byte for slots 2 and 3. The
  // word that misses has the same two bytes exchanged, so a comparison of the wrong byte would end
  // the stage.
  const Last lasts[] = {{0x10D2, 0, 0x1280, 0x8012, 0x3301, 1, 0x2E2F}, {0x112A, 1, 0x1280, 0x8012, 0x3301, 1, 0x2E2F},
                        {0x118F, 2, 0x9012, 0x1290, 0x3303, 2, 0x302F}, {0x11FC, 3, 0x7012, 0x1270, 0x32FF, 0, 0x2C2F}};
  for (const Last& l : lasts) {
    for (const bool ends : {false, true}) {
      for (const uint8_t others : {0, 1}) {
        SCOPED_TRACE(fmt::format("the last stage at {:04X}, {}, other stage bytes {}", l.entry, ends ? "ends" : "goes on",
                                 others));
        Fresh();
        const uint16_t result = ends ? l.arrive : l.miss;
        Block(0x2000, [result, l](ArcadeMachine& m, uint32_t machine) {
          EXPECT_EQ(m.cpu.ix, l.record);
          EXPECT_EQ(m.cpu.iy, 0x4D00 + 2 * l.k);
          m.cpu.SetHL(result);
          const uint32_t to = game::ArcadeReadWord(machine, m.cpu.sp);
          m.cpu.sp = uint16_t(m.cpu.sp + 2);
          return to;
        });
        // The slot under test is in stage 3. The other three are all 0 or all 1, which decides the
        // check at 0x1101 once this one has finished.
        for (uint16_t k = 0; k < 4; ++k) m().At(0x4DAC + k) = k == l.k ? 3 : others;
        // Values that have to be cleared at the end and kept until then. 0x4EAC has all bits set,
        // so that the loss of bit 6 alone gives 0xBF.
        m().At(0x4DA0 + l.k) = 5, m().At(0x4DA7 + l.k) = 5, m().At(0x4EAC) = 0xFF;
        const RoutineRun run = RunArcadeRoutine(machine_, l.entry);
        ASSERT_TRUE(run.returned);
        EXPECT_EQ(Word(0x4D00 + 2 * l.k), result);
        // Slots 2 and 3 move with pairs 2 and 0 and are set to 1 when they end. Slots 0 and 1
        // already use 1 throughout.
        const uint8_t pair = ends && l.k >= 2 ? 1 : l.pair;
        EXPECT_EQ(m().At(0x4D28 + l.k), pair);
        EXPECT_EQ(m().At(0x4D2C + l.k), pair);
        EXPECT_EQ(Word(0x4D0A + 2 * l.k), ends ? l.end : 0);
        EXPECT_EQ(Word(0x4D31 + 2 * l.k), ends ? l.end : 0);
        EXPECT_EQ(m().At(0x4DA0 + l.k), ends ? 0 : 5);
        EXPECT_EQ(m().At(0x4DAC + l.k), ends ? 0 : 3);
        EXPECT_EQ(m().At(0x4DA7 + l.k), ends ? 0 : 5);
        EXPECT_EQ(std::count(run.pcs.begin(), run.pcs.end(), 0x1101), ends ? 1 : 0);
        EXPECT_EQ(m().At(0x4EAC), ends && others == 0 ? 0xBF : 0xFF) << "bit 6 cleared when every stage byte is 0";
      }
    }
  }
  // Slots 2 and 3 have a stage more than the others. It ends at a low byte of 0x80 and uses the
  // same record and pair 1 for both.
  for (const auto& [k, stage2, result] : {std::tuple<int, uint16_t, uint16_t>{2, 0x116E, 0x1280}, {3, 0x11DB, 0x1280}}) {
    SCOPED_TRACE(fmt::format("stage 2 of slot {} advances at a first byte of 80h", k));
    // The second word has 0x80 in its high byte, which must leave the stage at 2.
    for (const uint16_t word : {result, uint16_t(0x8012)}) {
      Fresh();
      Block(0x2000, [word](ArcadeMachine& m, uint32_t machine) {
        EXPECT_EQ(m.cpu.ix, 0x3301);
        m.cpu.SetHL(word);
        const uint32_t to = game::ArcadeReadWord(machine, m.cpu.sp);
        m.cpu.sp = uint16_t(m.cpu.sp + 2);
        return to;
      });
      m().At(0x4DAC + k) = 2;
      ASSERT_TRUE(RunArcadeRoutine(machine_, stage2).returned);
      EXPECT_EQ(m().At(0x4DAC + k), word == result ? 3 : 2);
      EXPECT_EQ(m().At(0x4D28 + k), 1);
      EXPECT_EQ(m().At(0x4D2C + k), 1);
    }
  }
}

}  // namespace
