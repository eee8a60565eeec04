// The language query answered from user_language, through the function
// table at the import's address.
#include "vk8/language/language.h"

#include <gtest/gtest.h>

#include "game/support/system_imports.h"
#include "guest_test.h"
#include "rex/cvar.h"
#include "rex/runtime_flags.h"

namespace {

// The fake at the query's address answers 5, a language no case expects, so a call that reached it
// would show in the result as well as in the counter.
class LanguageTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    // The console's own query is never asked.
    fakes_.Add(game::kXGetLanguageAddress, [this](rex::PPCContext& ctx, uint8_t*) {
      ++console_queries_;
      ctx.r3.u64 = 5;
    });
    vk8test::InstallRoutines(&vk8::RegisterLanguageRoutines);
  }
  void TearDown() override {
    // The flag outlives the fixture; without this the last case's 2 would stay set for later
    // tests.
    rex::FLAGS_user_language_storage_.Set(1);
    GuestMemoryTest::TearDown();
  }
  uint32_t Ask() {
    // Every bit is set first, so an answer written only to the low 32 bits would leave the upper
    // half set and fail the 64-bit comparison.
    ctx_.r3.u64 = 0xFFFFFFFF'FFFFFFFF;
    return rex::CallGuestWith<uint32_t>(ctx_, game::kXGetLanguageAddress);
  }

  int console_queries_ = 0;
};

// One test: the line is written once per process.
TEST_F(LanguageTest, TheGameGetsTheFlagsLanguageAndTheFirstAnswerIsLoggedOnce) {
  vk8test::LogCapture log;
  struct Case {
    const char* flag;
    uint32_t language;
  };
  // 0, 7, 12 and -1 all come back as 1. The "0" case must stay first, since the logged line
  // checked below is its answer.
  const Case cases[] = {{"0", 1}, {"3", 3}, {"7", 1}, {"6", 6}, {"12", 1}, {"-1", 1}, {"1", 1}, {"2", 2}};
  for (const Case& c : cases) {
    ASSERT_TRUE(rex::cvar::SetFlag("user_language", c.flag)) << c.flag;
    EXPECT_EQ(Ask(), c.language) << c.flag;
    EXPECT_EQ(ctx_.r3.u64, c.language) << "the whole register";
  }
  EXPECT_EQ(console_queries_, 0);
  int lines = 0;
  for (const std::string& line : log.Lines()) lines += line.find("[language]") != std::string::npos;
  EXPECT_EQ(lines, 1);
  EXPECT_TRUE(log.Contains("core|info|[language] the game asked for its language: English (1)"))
      << "the first answer, with user_language 0";
}

}  // namespace
