// The floating-point guard (in child processes, whose MXCSR and signal state
// they may change freely), the masking wrappers and the jump dispatch.
#include "vk8/app/fp_guard.h"

#include <fpu_control.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/audio.h"
#include "console/d3d.h"
#include "guest_test.h"
#include "host_test.h"

namespace {

// Runs `body` in a child process whose current folder is `dir`; the child's
// exit code, or 128 + the signal that ended it.
int InChild(const std::filesystem::path& dir, const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(90);
    _exit(body());
  }
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// 1 / 0 with the divide-by-zero exception unmasked.
float DivideByZeroUnmasked() {
  _mm_setcsr(_mm_getcsr() & ~uint32_t(_MM_MASK_DIV_ZERO));
  volatile float one = 1.0f, zero = 0.0f;
  return one / zero;
}

TEST(FpGuard, AnUnmaskedDivisionByZeroGoesOnWithInfinityAndTheFirstSixteenAreLogged) {
  vk8test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "logs");
  const int code = InChild(dir.path(), [] {
    vk8::InstallFpExceptionGuard();
    for (int i = 0; i < 17; ++i) {
      const float result = DivideByZeroUnmasked();
      if (!(std::isinf(result) && result > 0)) return 1;
      // The guard masked every exception in the faulting thread.
      if ((_mm_getcsr() & vk8::kMxcsrMasks) != vk8::kMxcsrMasks) return 2;
    }
    return vk8::FpExceptionGuardHits() == 17 ? 0 : 3;
  });
  EXPECT_EQ(code, 0);
  const std::vector<std::string> lines = LinesOf(vk8test::ReadFile(dir.path() / "logs" / "fp-guard.txt"));
  ASSERT_EQ(lines.size(), 16u) << "the 17th hit writes nothing";
  EXPECT_EQ(lines[0].rfind("hit 1: code C000008E at exe+", 0), 0u) << lines[0];
  EXPECT_EQ(lines[15].rfind("hit 16: code C000008E at exe+", 0), 0u) << lines[15];
  // "... thread <id> mxcsr <the MXCSR before>": divide-by-zero unmasked and
  // its flag raised.
  unsigned mxcsr = 0;
  const auto at = lines[0].find(" mxcsr ");
  ASSERT_NE(at, std::string::npos);
  mxcsr = unsigned(std::stoul(lines[0].substr(at + 7), nullptr, 16));
  EXPECT_EQ(lines[0].size(), at + 7 + 8) << "eight digits";
  EXPECT_EQ(mxcsr & _MM_MASK_DIV_ZERO, 0u);
  EXPECT_NE(mxcsr & _MM_EXCEPT_DIV_ZERO, 0u);
  EXPECT_NE(lines[0].find(" thread "), std::string::npos);
}

TEST(FpGuard, WithoutALogsFolderTheHitIsHandledButNotWritten) {
  vk8test::TempDir dir;
  EXPECT_EQ(InChild(dir.path(), [] {
              vk8::InstallFpExceptionGuard();
              return std::isinf(DivideByZeroUnmasked()) ? 0 : 1;
            }),
            0);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "logs"));
}

TEST(FpGuard, OtherFaultsGoToTheHandlersBeforeIt) {
  vk8test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "logs");
  // An access violation and an integer division by zero end the child (by
  // the signal, or through the sanitizer's report) and are not logged.
  const int segv = InChild(dir.path(), [] {
    vk8::InstallFpExceptionGuard();
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
  });
  const int integer = InChild(dir.path(), [] {
    vk8::InstallFpExceptionGuard();
    volatile int one = 1, zero = 0;
    return one / zero;
  });
  EXPECT_NE(segv, 0);
  EXPECT_NE(integer, 0);
  // An x87 division by zero while every SSE exception is masked: masking
  // cannot help, so it goes on to the default action.
  const int masked = InChild(dir.path(), [] {
    vk8::InstallFpExceptionGuard();
    fpu_control_t control = 0;
    _FPU_GETCW(control);
    control &= fpu_control_t(~_FPU_MASK_ZM);
    _FPU_SETCW(control);
    volatile long double one = 1, zero = 0;
    volatile long double result = one / zero;
    (void)result;
    return 0;
  });
  EXPECT_NE(masked, 0);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "logs" / "fp-guard.txt"));
}

TEST(FpGuard, TheExceptionCodesFollowTheSignalsCodeAndTheRaisedFlags) {
  struct Case {
    int si_code;
    uint32_t mxcsr;
    uint32_t code;
  };
  const uint32_t none_masked = 0x0000;
  const Case cases[] = {
      {FPE_FLTDIV, none_masked | 0x04, vk8::kFpDivideByZero},
      {FPE_FLTINV, none_masked | 0x01, vk8::kFpInvalidOperation},
      {FPE_FLTOVF, none_masked | 0x08, vk8::kFpOverflow},
      {FPE_FLTUND, none_masked | 0x10, vk8::kFpUnderflow},
      {FPE_FLTUND, none_masked | 0x02, vk8::kFpDenormalOperand},
      {FPE_FLTUND, (0x1F80 & ~0x0100u) | 0x02 | 0x10, vk8::kFpDenormalOperand},  // underflow masked
      {FPE_FLTRES, none_masked | 0x20, vk8::kFpInexactResult},
      {FPE_INTDIV, none_masked, 0},
      {FPE_INTOVF, none_masked, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(vk8::FpExceptionCode(c.si_code, c.mxcsr), c.code) << c.si_code;
  EXPECT_EQ(vk8::MaskedMxcsr(0xFFFF), 0xFFC0u | 0x1F80u) << "flags cleared, masks set, the rest kept";
  EXPECT_EQ(vk8::MaskedMxcsr(0xE045), 0xFFC0u) << "rounding, flush-to-zero and denormals-are-zero kept";
  EXPECT_EQ(vk8::MaskedMxcsr(0x0000), 0x1F80u);
}

class FpGuardRoutinesTest : public vk8test::GuestMemoryTest {
 protected:
  // The test puts fakes at the blank callback's address: a blank thread left
  // running by an earlier test would call them after they are gone.
  void SetUp() override {
    console::SetVerticalBlankRate(0);
    GuestMemoryTest::SetUp();
  }
  // The wrappers keep the fakes they wrapped: they wrap a routine that does
  // nothing once the fakes are gone, for the blanks of later tests.
  void TearDown() override {
    _mm_setcsr(saved_);
    GuestMemoryTest::TearDown();
    rex::FunctionTableBuilder builder;
    builder.Add(console::kAudioEngineCallbackAddress, &Nothing);
    builder.Add(console::kGraphicsInterruptCallbackAddress, &Nothing);
    vk8::RegisterFpGuardRoutines(builder);
    ASSERT_TRUE(rex::InstallFunctionTable(builder.Build().data()));
  }
  static void Nothing(rex::PPCContext&, uint8_t*) {}
  const uint32_t saved_ = _mm_getcsr();
};

TEST_F(FpGuardRoutinesTest, TheLibraryStepsRunWithEveryExceptionMasked) {
  for (uint32_t address : {console::kAudioEngineCallbackAddress, console::kGraphicsInterruptCallbackAddress}) {
    uint32_t seen = 0, image = 0, argument = 0;
    fakes_.Add(address, [&](rex::PPCContext& ctx, uint8_t*) {
      seen = _mm_getcsr();
      image = ctx.fpscr.csr;
      argument = ctx.r3.u32;
    });
    vk8test::InstallRoutines(&vk8::RegisterFpGuardRoutines);
    // Divide by zero and overflow unmasked, round toward zero.
    _mm_setcsr((0x1F80 & ~uint32_t(_MM_MASK_DIV_ZERO | _MM_MASK_OVERFLOW)) | 0x6000);
    rex::CallGuestWith(ctx_, address, 256u);
    // (Flags 0x3F are sticky: any operation may raise one.)
    EXPECT_EQ(seen & ~vk8::kMxcsrFlags, 0x1F80u | 0x6000u) << std::hex << address;
    EXPECT_EQ(image & ~vk8::kMxcsrFlags, 0x1F80u | 0x6000u) << "the context's control image";
    EXPECT_EQ(argument, 256u);
    EXPECT_EQ(_mm_getcsr() & ~vk8::kMxcsrFlags, 0x1F80u | 0x6000u) << "not restored afterwards";
  }
}

// The draw-command interpreter's fixture: an object whose word +32 leads to
// the stream's base, a stream state, commands and the jump tables.
class JumpDispatchTest : public vk8test::GuestMemoryTest {
 protected:
  static constexpr uint32_t kObject = 0x40700000;
  static constexpr uint32_t kBaseWord = 0x40700100;
  static constexpr uint32_t kStream = 0x40710000;
  static constexpr uint32_t kState = 0x40700200;
  static constexpr uint32_t kHandler = 0x82100040;  // a code address

  void SetUp() override {
    GuestMemoryTest::SetUp();
    WriteBE<uint32_t>(kObject + 32, kBaseWord);
    WriteBE<uint32_t>(kBaseWord, kStream);
    Claim(vk8::kJumpTableB, 4 * vk8::kJumpTableEntries);
    Claim(vk8::kJumpTableA, 4 * vk8::kJumpTableEntries);
    vk8test::InstallRoutines(&vk8::RegisterFpGuardRoutines);
    vk8::ForgetJumpDispatchLog();  // each test is a run of its own
  }
  // A command with `code` at stream offset `offset`, its handler at
  // `handler` in table `table`.
  void Command(uint32_t table, uint32_t offset, uint32_t code, uint32_t handler) {
    WriteBE<uint32_t>(kStream + offset, code);
    if (code < vk8::kJumpTableEntries) WriteBE<uint32_t>(table + 4 * code, handler);
  }
  struct Seen {
    uint64_t r3, r4, r9, r10, r11, ctr;
  };
  uint32_t AddHandler(uint32_t address, std::vector<Seen>& seen) {
    return fakes_.Add(address, [&seen](rex::PPCContext& ctx, uint8_t*) {
      seen.push_back({ctx.r3.u64, ctx.r4.u64, ctx.r9.u64, ctx.r10.u64, ctx.r11.u64, ctx.ctr.u64});
      ctx.r3.u64 = 0x77;
    });
  }
};

TEST_F(JumpDispatchTest, EachSiteJumpsToTheHandlerOfTheNextCommandWithTheConsolesRegisters) {
  std::vector<Seen> seen;
  AddHandler(kHandler, seen);
  // A: the offset at state +12, table 0x8236D1E8; B: +8, 0x8236D1B0.
  WriteBE<uint32_t>(kState + 12, 0x24);
  Command(vk8::kJumpTableA, 0x24, 5, kHandler);
  rex::CallGuestWith(ctx_, vk8::kJumpSiteA, kObject, kState);
  WriteBE<uint32_t>(kState + 8, 0x40);
  Command(vk8::kJumpTableB, 0x40, 13, kHandler);
  rex::CallGuestWith(ctx_, vk8::kJumpSiteB, kObject, kState);
  ASSERT_EQ(seen.size(), 2u);
  const Seen a = seen[0], b = seen[1];
  EXPECT_EQ(a.r3, kObject);
  EXPECT_EQ(a.r4, kStream + 0x24) << "the command's address";
  EXPECT_EQ(a.r9, 0x24u);
  EXPECT_EQ(a.r10, 5u * 4);
  EXPECT_EQ(a.r11, kHandler);
  EXPECT_EQ(a.ctr, kHandler);
  EXPECT_EQ(b.r4, kStream + 0x40);
  EXPECT_EQ(b.r9, 0x40u);
  EXPECT_EQ(b.r10, 13u * 4);
  EXPECT_EQ(b.r11, kHandler);
  EXPECT_EQ(ctx_.r3.u64, 0x77u) << "the handler returns to the site's caller";
}

TEST_F(JumpDispatchTest, AHandlerOutsideTheTableIsAskedOfTheResolverAndAMissCallsNothing) {
  vk8test::LogCapture log;
  std::vector<Seen> seen;
  const uint32_t own = AddHandler(rex::AllocateHostRoutineAddress(), seen);
  WriteBE<uint32_t>(kState + 12, 0);
  Command(vk8::kJumpTableA, 0, 2, own);
  rex::CallGuestWith(ctx_, vk8::kJumpSiteA, kObject, kState);
  ASSERT_EQ(seen.size(), 1u) << "reached through the resolver";
  EXPECT_EQ(ctx_.missed_indirect_target, own);
  // A code address without a routine, and one that is not a routine's.
  for (uint32_t nowhere : {0x82100080u, 0x12345678u}) {
    ctx_.missed_indirect_target = 0;
    Command(vk8::kJumpTableA, 0, 3, nowhere);
    rex::CallGuestWith(ctx_, vk8::kJumpSiteA, kObject, kState);
    EXPECT_EQ(ctx_.missed_indirect_target, nowhere);
    EXPECT_EQ(ctx_.r11.u32, nowhere);
  }
  EXPECT_EQ(seen.size(), 1u);
  // A code past the tables' 14 entries calls nothing, logged once.
  Command(vk8::kJumpTableA, 0, 14, 0);
  rex::CallGuestWith(ctx_, vk8::kJumpSiteA, kObject, kState);
  Command(vk8::kJumpTableA, 0, 0xFFFFFFFF, 0);
  rex::CallGuestWith(ctx_, vk8::kJumpSiteA, kObject, kState);
  EXPECT_EQ(seen.size(), 1u);
  int past = 0, missing = 0;
  for (const std::string& line : log.Lines()) {
    past += line.find("past the 14-entry jump table") != std::string::npos;
    missing += line.find("no routine for its handler") != std::string::npos;
  }
  EXPECT_EQ(past, 1);
  EXPECT_EQ(missing, 2);
}

}  // namespace
