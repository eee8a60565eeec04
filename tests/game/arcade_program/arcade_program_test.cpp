// The arcade program's first blocks: the instruction forms (counts, flags
// and memory order), the block contract at the step and dispatcher, every
// block exit with its T-states, the routines' behaviour, one interrupt end
// to end and the written block table.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "arcade_fixture.h"
#include "game/arcade_machine/arcade_cpu.h"
#include "game/arcade_program/arcade_instructions.h"
#include "game/arcade_program/arcade_program.h"
#include "rex/ppc/function_table.h"

namespace {

using game::ArcadeMachine;

// Each access the instruction forms make, with the counter at that moment.
struct Access {
  char kind;  // r, w (bytes), R, W (words)
  uint16_t address;
  uint16_t value;
  uint32_t tstates;
  bool operator==(const Access&) const = default;
};
std::vector<Access> g_trace;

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

constexpr uint8_t S = 0x80, Zf = 0x40, H = 0x10, PV = 0x04, N = 0x02, C = 0x01;
constexpr uint16_t kStackTop = 0x4F00;

class ArcadeProgramTest : public vk8test::ArcadeFixture {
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
    for (uint32_t a = 0x4000; a < 0x5000; ++a) m().At(a) = 0;
    for (uint8_t& p : m().ports) p = 0xFF;
    m().cpu.sp = kStackTop;
    g_trace.clear();
  }
  ArcadeMachine& m() { return M(machine_); }
  // Words on the stack from SP upward (the first is popped first).
  void Stack(std::initializer_list<uint16_t> words) {
    uint16_t at = m().cpu.sp;
    for (uint16_t w : words) game::ArcadeWriteWord(machine_, at, w), at = uint16_t(at + 2);
  }
  uint16_t Word(uint16_t a) { return uint16_t(game::ArcadeReadWord(machine_, a)); }
  // One block through the dispatcher: the next PC, with the T-states added.
  std::pair<uint16_t, uint32_t> Dispatch(uint16_t pc) {
    m().cpu.pc = pc;
    m().cpu.tstates = 0;
    EXPECT_EQ(game::ArcadeBlockDispatch(machine_), 1u) << std::hex << pc;
    return {m().cpu.pc, m().cpu.tstates};
  }
  // Fake lone RETs for the routines of later ranges that these call.
  void FakeLaterRoutines() {
    for (uint16_t pc : {0x070E, 0x202D, 0x230B, 0x03C8, 0x039D, 0x1490, 0x141F, 0x02AD, 0x02FD, 0x2D0C, 0x2CC1,
                        0x02DF, 0x0286}) {
      Ret(pc);
    }
  }
  // The digit limits, the timer handler table and the handler's bytes.
  void ProgramData() {
    Program(0x0219, {0x0A, 0x60, 0x0A, 0x60, 0x0A, 0x60, 0x0A, 0xA0});
    ProgramWord(0x0247, 0x0263);
    for (uint16_t k = 1; k < 10; ++k) ProgramWord(uint16_t(0x0247 + 2 * k), game::kArcadeSharedRetEntry);
    Program(0x0264, {0x21, 0x43});
    Program(0x0266, {0xC9});
  }
  uint32_t machine_ = 0;
};

// --- Instruction forms ---------------------------------------------------------

struct FormCase {
  std::string name;
  std::function<void(ArcadeMachine&)> setup;
  std::function<std::optional<uint32_t>(Z&)> run;  // the next PC when the forms leave
  uint32_t tstates;
  std::function<void(ArcadeMachine&, std::optional<uint32_t>)> check;
};

TEST_F(ArcadeProgramTest, InstructionFormsCountSetFlagsAndAccessMemoryInOrder) {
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
         EXPECT_EQ(g_trace, (std::vector<Access>{{'W', kStackTop - 2, 0x1003, 17}}));
       }},
      {"CALL Z counts 10 not taken, no push", regs, [](Z& z) { return z.CallIf(z.Z(), 0x0042, 0x1003); }, 10,
       [](ArcadeMachine& m, std::optional<uint32_t> to) {
         EXPECT_FALSE(to);
         EXPECT_TRUE(g_trace.empty());
         EXPECT_EQ(m.cpu.sp, kStackTop);
       }},
      {"RET Z taken counts 11 and pops", [](ArcadeMachine& m) { m.cpu.f = Zf; },
       [](Z& z) { return z.RetIf(z.Z()); }, 11,
       [](ArcadeMachine& m, std::optional<uint32_t> to) {
         EXPECT_EQ(to, 0x2211u);
         EXPECT_EQ(m.cpu.sp, kStackTop + 2);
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
           const uint32_t t = 16 + 21u * i;
           expected.push_back({'r', uint16_t(0x4100 + i), uint16_t(0xA0 + i), t});
           expected.push_back({'w', uint16_t(0x4200 + i), uint16_t(0xA0 + i), t});
         }
         EXPECT_EQ(g_trace, expected);
         EXPECT_EQ(m.cpu.f, S | Zf | C);
         EXPECT_EQ(m.cpu.HL(), 0x410C);
         EXPECT_EQ(m.cpu.DE(), 0x420C);
         EXPECT_EQ(m.cpu.BC(), 0);
       }},
      {"LDIR onto its own next byte spreads the first byte (each read sees the write before)",
       [](ArcadeMachine& m) {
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
         EXPECT_EQ(m.cpu.f, Zf | N);
         EXPECT_EQ(m.cpu.a, 0x42);
       }},
      {"SUB 0x0C on 3: 0xF7 with S H N C", [](ArcadeMachine& m) { m.cpu.a = 3, m.cpu.f = 0x28; },
       [](Z& z) -> std::optional<uint32_t> { return z.SubN(0x0C), std::nullopt; }, 7,
       [](ArcadeMachine& m, std::optional<uint32_t>) {
         EXPECT_EQ(m.cpu.a, 0xF7);
         EXPECT_EQ(m.cpu.f, 0x28 | S | H | N | C);
       }},
      {"SUB with overflow: 0x80 - 1 sets P/V", [](ArcadeMachine& m) { m.cpu.a = 0x80; },
       [](Z& z) -> std::optional<uint32_t> { return z.Sub(1), std::nullopt; }, 4,
       [](ArcadeMachine& m, std::optional<uint32_t>) { EXPECT_EQ(m.cpu.f, H | PV | N); }},
      {"INC 0x7F: 0x80 with S H P/V, C kept", [](ArcadeMachine& m) { m.cpu.b = 0x7F, m.cpu.f = C | N; },
       [](Z& z) -> std::optional<uint32_t> { return z.Inc(z.s.b), std::nullopt; }, 4,
       [](ArcadeMachine& m, std::optional<uint32_t>) {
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
         EXPECT_EQ(g_trace, (std::vector<Access>{{'r', 0x4321, 9, 14}, {'w', 0x4321, 10, 14}}));
       }},
      {"ADD A,A on 0x40: 0x80 with S P/V", [](ArcadeMachine& m) { m.cpu.a = 0x40; },
       [](Z& z) -> std::optional<uint32_t> { return z.Add(z.s.a), std::nullopt; }, 4,
       [](ArcadeMachine& m, std::optional<uint32_t>) {
         EXPECT_EQ(m.cpu.a, 0x80);
         EXPECT_EQ(m.cpu.f, S | PV);
       }},
      {"ADD A,A on 0x80: 0 with Z P/V C", [](ArcadeMachine& m) { m.cpu.a = 0x80; },
       [](Z& z) -> std::optional<uint32_t> { return z.Add(z.s.a), std::nullopt; }, 4,
       [](ArcadeMachine& m, std::optional<uint32_t>) {
         EXPECT_EQ(m.cpu.a, 0);
         EXPECT_EQ(m.cpu.f, Zf | PV | C);
       }},
      {"ADD A,L then ADC A,H carries into the high byte", [](ArcadeMachine& m) { m.cpu.a = 0x80, m.cpu.l = 0x90, m.cpu.h = 0x12; },
       [](Z& z) -> std::optional<uint32_t> {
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
         EXPECT_EQ(m.cpu.a, 0x07);
         EXPECT_EQ(m.cpu.f, C);
       }},
      {"RLC B: S Z P/V of the result and the carry", [](ArcadeMachine& m) { m.cpu.b = 0x81; },
       [](Z& z) -> std::optional<uint32_t> { return z.Rlc(z.s.b), std::nullopt; }, 8,
       [](ArcadeMachine& m, std::optional<uint32_t>) {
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
         EXPECT_EQ(m.cpu.HL(), 0);
         EXPECT_EQ(m.cpu.f, Zf | H | N);
       }},
      {"ADD IX,DE: H from bit 12 and C", [](ArcadeMachine& m) { m.cpu.ix = 0xFFFF, m.cpu.SetDE(1), m.cpu.f = S | Zf | PV; },
       [](Z& z) -> std::optional<uint32_t> { return z.AddIX(z.s.DE()), std::nullopt; }, 15,
       [](ArcadeMachine& m, std::optional<uint32_t>) {
         EXPECT_EQ(m.cpu.ix, 0);
         EXPECT_EQ(m.cpu.f, S | Zf | PV | H | C);
       }},
      {"DAA after ADD A,99h on 0 keeps 0x99 and C clear", [](ArcadeMachine& m) { m.cpu.a = 0; },
       [](Z& z) -> std::optional<uint32_t> { return z.AddN(0x99), z.Daa(), std::nullopt; }, 11,
       [](ArcadeMachine& m, std::optional<uint32_t>) {
         EXPECT_EQ(m.cpu.a, 0x99);
         EXPECT_EQ(m.cpu.f, S | PV);
       }},
      {"DAA after ADD A,99h on 1 gives 0 with Z H P/V C", [](ArcadeMachine& m) { m.cpu.a = 1, m.cpu.f = 0x28; },
       [](Z& z) -> std::optional<uint32_t> { return z.AddN(0x99), z.Daa(), std::nullopt; }, 11,
       [](ArcadeMachine& m, std::optional<uint32_t>) {
         EXPECT_EQ(m.cpu.a, 0);
         EXPECT_EQ(m.cpu.f, 0x28 | Zf | H | PV | C);
       }},
      {"POP AF sets bits 5 and 3 from the stack", nullptr,
       [](Z& z) -> std::optional<uint32_t> { return z.PopAF(), std::nullopt; }, 10,
       [](ArcadeMachine& m, std::optional<uint32_t>) {
         EXPECT_EQ(m.cpu.a, 0x22);
         EXPECT_EQ(m.cpu.f, 0x11);
       }},
      {"PUSH with SP = 0 writes at 0xFFFE", [](ArcadeMachine& m) { m.cpu.sp = 0, m.cpu.SetBC(0xBEEF); },
       [](Z& z) -> std::optional<uint32_t> { return z.Push(z.s.BC()), std::nullopt; }, 11,
       [](ArcadeMachine& m, std::optional<uint32_t>) {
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
         EXPECT_EQ(m.cpu.HL(), 0x4105);
         EXPECT_EQ(m.cpu.DE(), 0x1111);
         EXPECT_EQ(m.cpu.b, 0x5A);
       }},
      {"EI sets IFF1, IFF2 and the mark; DI clears the IFFs; IM 2", nullptr,
       [](Z& z) -> std::optional<uint32_t> {
         z.Ei();
         EXPECT_EQ(z.s.status & 0x1C000000u, 0x1C000000u);
         z.Di();
         z.Im(2);
         return std::nullopt;
       },
       16,
       [](ArcadeMachine& m, std::optional<uint32_t>) { EXPECT_EQ(m.cpu.status, game::kArcadeEiMark | 0x40000000u); }},
  };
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
      z.Exit(0);
    }
    EXPECT_EQ(m().cpu.tstates, c.tstates);
    if (c.check) c.check(m(), to);
  }
}

TEST_F(ArcadeProgramTest, TheCounterWrapsAt32Bits) {
  m().cpu.tstates = 0xFFFFFFFA;
  Z z(machine_);
  z.Jp(0);
  z.Count(0);
  EXPECT_EQ(m().cpu.tstates, 0x00000004u);
}

// --- Every block exit ----------------------------------------------------------

struct ExitCase {
  uint16_t entry;
  std::string path;
  std::function<void(ArcadeProgramTest&, ArcadeMachine&)> setup;
  uint16_t next;
  uint32_t tstates;
};

TEST_F(ArcadeProgramTest, EveryBlockExitAndItsTStates) {
  constexpr uint16_t kRet = 0x2222;  // the return address on the stack
  auto none = [](ArcadeProgramTest&, ArcadeMachine&) {};
  auto byte = [](uint16_t a, uint8_t v) { return [a, v](ArcadeProgramTest&, ArcadeMachine& m) { m.At(a) = v; }; };
  auto b = [](uint8_t v) { return [v](ArcadeProgramTest&, ArcadeMachine& m) { m.cpu.b = v; }; };
  const std::vector<ExitCase> cases = {
      {0x0000, "JP 230Bh", none, 0x230B, 30},
      {0x0008, "DJNZ taken", b(2), 0x0008, 26},
      {0x0008, "falls through", b(1), 0x000C, 21},
      {0x000C, "JP 070Eh", none, 0x070E, 10},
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
    c.setup(*this, m());
    const auto [next, tstates] = Dispatch(c.entry);
    EXPECT_EQ(next, c.next);
    EXPECT_EQ(tstates, c.tstates);
  }
}

}  // namespace
