// The generated folder's achievements as the result screen's message list
// shows them: the message of each unlocked achievement is the first word of
// its table entry, which the dialog shows through the folder's texts.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../draw2d/draw2d_test.h"
#include "achievement_data.h"
#include "game/achievements/achievement_table.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game_folder.h"

namespace {

constexpr uint32_t kFolderAchievementBlocks = 0x40000000;

class FolderAchievementMessages : public vk8test::Draw2dTest {
 protected:
  void SetUp() override {
    Draw2dTest::SetUp();
    vk8test::InstallRoutines(&game::RegisterDataTableRoutines);
    game::WriteDataTableClassTables();
    Claim(game::kDataRegistry, sizeof(game::DataRegistry));
    game::ConstructDataRegistry(game::kDataRegistry);
    uint32_t at = kFolderAchievementBlocks;
    for (const std::string& block : gamefolder::DataTableBlocks()) {
      std::memcpy(rex::GuestToHost(at), block.data(), block.size());
      ASSERT_EQ(game::RegisterDataBlock(game::kDataRegistry, at, uint32_t(block.size())), 1u);
      at += (uint32_t(block.size()) + 15) & ~15u;
    }
    Claim(game::kAchievementTable, sizeof(game::AchievementTable));
    game::LoadAchievementTable(game::kAchievementTable);
    const std::string& font = gamefolder::FontBlock();
    ASSERT_FALSE(font.empty());
    ASSERT_EQ(LoadFont(std::vector<uint8_t>(font.begin(), font.end())), 0);
  }

  // The character codes of text `id` as the font holds it.
  std::vector<int16_t> TextCodes(int32_t id) const {
    std::vector<int16_t> codes;
    const uint32_t text = game::FindTextString(game::kFontSystem, id);
    if (text == game::kFallbackText) return codes;
    for (uint32_t at = text + 2; ReadBE<int16_t>(at) != 0 && codes.size() < 400; at += 2) codes.push_back(ReadBE<int16_t>(at));
    return codes;
  }
};

// Each of the 36 entries names a message of its own, and that message says
// which achievement (by the name its pop-up and the launcher show) the
// player has unlocked.
TEST_F(FolderAchievementMessages, EachAchievementsMessageNamesTheAchievement) {
  const auto& table = *rex::GuestRef<game::AchievementTable>(game::kAchievementTable);
  std::set<uint32_t> ids;
  for (uint32_t k = 0; k < uint32_t(game::kAchievementCount); ++k) {
    SCOPED_TRACE(k);
    const uint32_t id = table.entries[k].words[0];
    ids.insert(id);
    const std::string name = gamefolder::AchievementName(k);
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(TextCodes(int32_t(id)), vk8test::AsciiCodes("Achievement unlocked: " + name));
  }
  EXPECT_EQ(ids.size(), std::size_t(game::kAchievementCount)) << "a message each";
}

}  // namespace
