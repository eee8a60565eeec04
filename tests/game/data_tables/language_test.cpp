/*
 * Checks how the system's language code becomes the game's own number and the suffix of a path.
 * The fixture answers the system query from a member, so a test sets that member before it calls
 * the game code. Paths are read back from the one fixed buffer that FormatLanguagePath fills.
 */
#include <string>

#include "data_tables_test.h"
#include "game/data_tables/language.h"
#include "game/support/system_imports.h"

namespace {

using namespace game;
using vk8test::DataTablesTest;

class Language : public DataTablesTest {
 protected:
  void SetUp() override {
    DataTablesTest::SetUp();
    fakes_.Add(kXGetLanguageAddress, [this](rex::PPCContext& ctx, uint8_t*) {
      ++queries_;
      ctx.r3.u64 = system_language_;
    });
  }
  std::string PathText() const { return rex::ReadGuestString(kLanguagePathBuffer, kLanguagePathCapacity); }

  uint32_t system_language_ = 1;
  int queries_ = 0;
};

TEST_F(Language, TheSystemLanguageGivesTheGameLanguage) {
  const struct {
    uint32_t system;
    int32_t game;
  } cases[] = {{0, 1}, {1, 1}, {2, 0}, {3, 3}, {4, 2}, {5, 5}, {6, 4}, {7, 1}, {0xFFFFFFFF, 1}};
  for (const auto& c : cases) {
    system_language_ = c.system;
    EXPECT_EQ(GetGameLanguage(), c.game) << c.system;
  }
  // One query per call: a GetGameLanguage that kept its first answer would fail here.
  EXPECT_EQ(queries_, int(std::size(cases)));
}

TEST_F(Language, PathsJoinTheTextAndTheCurrentLanguageInOneBuffer) {
  system_language_ = 3;
  EXPECT_EQ(FormatLanguagePath(Text("menu")), kLanguagePathBuffer);
  EXPECT_EQ(PathText(), "menu_de");
  // Every call asks for the language again and overwrites the buffer.
  system_language_ = 2;
  EXPECT_EQ(FormatLanguagePath(Text("course")), kLanguagePathBuffer);
  EXPECT_EQ(PathText(), "course_ja");
  system_language_ = 9;
  FormatLanguagePath(Text(""));
  EXPECT_EQ(PathText(), "_en");
}

TEST_F(Language, APathTooLongForTheBufferIsLoggedAndLeftEmpty) {
  vk8test::LogCapture log;
  // The suffix takes 3 bytes and the terminator 1, so 252 letters fill the 256 bytes exactly. One
  // letter more needs 257 with its terminator and is refused.
  const std::string longest(kLanguagePathCapacity - 4, 'n');
  FormatLanguagePath(Text(longest));
  EXPECT_EQ(PathText(), longest + "_en");
  EXPECT_EQ(ReadBE<uint8_t>(kLanguagePathBuffer + kLanguagePathCapacity - 1), 0);

  FormatLanguagePath(Text(longest + "n"));
  EXPECT_EQ(PathText(), "");
  EXPECT_TRUE(log.Contains("core|error|[tables] language path of 256 bytes does not fit its 256-byte buffer"));
}

}  // namespace
