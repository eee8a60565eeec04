#include <thread>
#include <xmmintrin.h>

#include <spdlog/spdlog.h>

#include "game/support/ppc_support.h"
#include "guest_test.h"
#include "rex/logging.h"

namespace {

using vk8test::GuestMemoryTest;
using vk8test::LogCapture;

class Trap : public GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    rex::GetLogger("cpu")->set_level(spdlog::level::debug);
  }
  void TearDown() override {
    rex::GetLogger("cpu")->set_level(spdlog::level::info);
    GuestMemoryTest::TearDown();
  }
};

TEST_F(Trap, EachTypeLogsItsLine) {
  struct Case {
    uint16_t type;
    const char* line;  // null: nothing is logged
  };
  const Case cases[] = {
      {0, "cpu|warning|tw/td trap hit (type 0)"},
      {22, "cpu|warning|tw/td trap hit (type 22)"},
      {25, nullptr},
      {1, "cpu|warning|Unknown trap type 1"},
      {19, "cpu|warning|Unknown trap type 19"},
      {21, "cpu|warning|Unknown trap type 21"},
      {27, "cpu|warning|Unknown trap type 27"},
      {0xFFFF, "cpu|warning|Unknown trap type 65535"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    game::ppc_trap(ctx_, base(), c.type);
    auto lines = log.Lines();
    if (c.line) {
      ASSERT_EQ(lines.size(), 1u) << c.type;
      EXPECT_EQ(lines[0], c.line);
    } else {
      EXPECT_TRUE(lines.empty()) << c.type;
    }
  }
}

TEST_F(Trap, ServiceTrapsLogTheGuestTextAtDebugLevel) {
  WriteString(0x40010000, "hello from the guest!");
  for (uint16_t type : {20, 26}) {
    LogCapture log;
    ctx_.r3.u64 = 0xFFFFFFFF40010000ull;  // only the low word is the address
    ctx_.r4.u64 = 0x10005;                // only the low 16 bits are the length
    game::ppc_trap(ctx_, base(), type);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], "cpu|debug|(service trap) hello");
  }
  LogCapture log;
  ctx_.r4.u64 = 0;
  game::ppc_trap(ctx_, base(), 20);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0], "cpu|debug|(service trap) ");

  rex::GetLogger("cpu")->set_level(spdlog::level::info);
  log.Clear();
  game::ppc_trap(ctx_, base(), 26);
  EXPECT_TRUE(log.Lines().empty());
}

// A translated routine with a guest setjmp site, and a deeper routine that
// longjmps back to it.
constexpr uint32_t kJmpBuf = 0x40020000;

void LongjmpBack(rex::PPCContext& ctx) {
  ctx.r14.u64 = 999;  // clobbered below the setjmp site
  ctx.f14.f64 = -1.0;
  game::GuestLongjmp(kJmpBuf, int32_t(ctx.r5.u32));
}

// Returns the r3 seen after the setjmp site, for both returns.
std::vector<int64_t> RunSetjmpSite(rex::PPCContext& ctx, uint32_t jump_value) {
  std::vector<int64_t> seen;
  rex::PPCContext saved;
  ctx.r14.u64 = 14;
  ctx.f14.f64 = 1.5;
  GUEST_SETJMP(ctx, saved, kJmpBuf);
  seen.push_back(ctx.r3.s64);
  if (ctx.r3.s64 == 0) {
    EXPECT_EQ(ctx.r14.u64, 14u);
    ctx.r5.u64 = jump_value;
    LongjmpBack(ctx);
  }
  EXPECT_EQ(ctx.r14.u64, 14u);    // restored from the saved copy
  EXPECT_EQ(ctx.f14.f64, 1.5);
  return seen;
}

TEST(GuestSetjmp, LongjmpReturnsToTheSiteWithRestoredRegisters) {
  rex::PPCContext ctx{};
  auto seen = RunSetjmpSite(ctx, 7);
  EXPECT_EQ(seen, (std::vector<int64_t>{0, 7}));
  // A negative value is sign-extended into r3.
  seen = RunSetjmpSite(ctx, 0xFFFFFFFEu);
  EXPECT_EQ(seen, (std::vector<int64_t>{0, -2}));
  // As with the C longjmp, a value of 0 comes back as 1.
  seen = RunSetjmpSite(ctx, 0);
  EXPECT_EQ(seen, (std::vector<int64_t>{0, 1}));
}

// A site whose deeper routine switched the vector flush mode on before it
// jumped back: the restored context has it off, and so has the host.
uint32_t FlushBitsAfterLongjmp(rex::PPCContext& ctx) {
  rex::PPCContext saved;
  ctx.fpscr.InitHost();
  ctx.fpscr.DisableFlushMode();
  GUEST_SETJMP(ctx, saved, kJmpBuf);
  if (ctx.r3.s64 == 0) {
    ctx.fpscr.EnableFlushMode();
    game::GuestLongjmp(kJmpBuf, 1);
  }
  EXPECT_EQ(ctx.fpscr.csr & rex::PPCFPSCRRegister::kFlushMask, 0u);
  return _mm_getcsr() & rex::PPCFPSCRRegister::kFlushMask;
}

TEST(GuestSetjmp, RestoringTheContextSetsTheHostFloatingPointMode) {
  const uint32_t original = _mm_getcsr();
  rex::PPCContext ctx{};
  EXPECT_EQ(FlushBitsAfterLongjmp(ctx), 0u);
  _mm_setcsr(original);
}

TEST(GuestSetjmp, ReusingOneBufferKeepsOneEntry) {
  rex::PPCContext ctx{};
  RunSetjmpSite(ctx, 1);
  auto& registry = game::ThreadGuestSetjmpRegistry();
  std::size_t size = registry.size;
  RunSetjmpSite(ctx, 2);
  RunSetjmpSite(ctx, 3);
  EXPECT_EQ(registry.size, size);
  EXPECT_NE(game::FindGuestJmpBuf(registry, kJmpBuf), nullptr);
}

TEST(GuestSetjmp, ThreadsHaveIndependentEntriesForOneAddress) {
  rex::PPCContext ctx{};
  RunSetjmpSite(ctx, 1);
  bool other_saw_entry = true;
  std::vector<int64_t> other_seen;
  std::thread([&] {
    other_saw_entry = game::FindGuestJmpBuf(game::ThreadGuestSetjmpRegistry(), kJmpBuf) != nullptr;
    rex::PPCContext other_ctx{};
    other_seen = RunSetjmpSite(other_ctx, 5);
  }).join();
  EXPECT_FALSE(other_saw_entry);
  EXPECT_EQ(other_seen, (std::vector<int64_t>{0, 5}));
  EXPECT_NE(game::FindGuestJmpBuf(game::ThreadGuestSetjmpRegistry(), kJmpBuf), nullptr);
}

TEST(GuestSetjmp, RegistryGrowsPastEightBucketsAndFindsEveryKey) {
  game::GuestSetjmpRegistry registry;
  game::InitGuestSetjmpRegistry(registry);
  EXPECT_EQ(registry.bucket_count, 8u);
  for (uint32_t i = 0; i < 100; ++i) game::EmplaceGuestJmpBuf(registry, 0x40030000 + i * 16);
  EXPECT_EQ(registry.size, 100u);
  EXPECT_GE(registry.bucket_count, 100u);  // load factor at most 1.0
  EXPECT_EQ(registry.bucket_count & (registry.bucket_count - 1), 0u);
  for (uint32_t i = 0; i < 100; ++i) {
    auto* node = game::FindGuestJmpBuf(registry, 0x40030000 + i * 16);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->guest_address, 0x40030000 + i * 16);
  }
  EXPECT_EQ(game::FindGuestJmpBuf(registry, 0x40030008), nullptr);
  game::ClearGuestSetjmpRegistry(registry);
  EXPECT_EQ(registry.buckets, nullptr);
}

// 64-bit FNV-1a over the address bytes, least significant first; the values
// were worked out apart from the code (FNV-1a of "a" is 0xAF63DC4C8601EC8C
// with the same routine).
TEST(GuestSetjmp, HashIsFnv1aOverLittleEndianBytes) {
  const struct {
    uint32_t address;
    uint64_t hash;
  } cases[] = {
      {0x12345678, 0xCCCFD053E47C3365ull},
      {0x78563412, 0xC94F4714AD9405C5ull},
      {0x00000000, 0x4D25767F9DCE13F5ull},
      {0xFFFFFFFF, 0x994F76653E2A3951ull},
  };
  for (const auto& c : cases) EXPECT_EQ(game::HashGuestJmpAddress(c.address), c.hash) << std::hex << c.address;
}

TEST(GuestSetjmpDeathTest, LongjmpToUnknownBufferAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(game::GuestLongjmp(0x40040000, 1), "");
}

}  // namespace
