// The achievement rows and their export for the launcher, from a title data
// block written into the image's place and a runtime of the test's: the list
// file's lines, the icons copied, and when nothing is written.
#include "vk8/achievements/achievements.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "achievements_fixture.h"
#include "guest_test.h"
#include "host_test.h"
#include "rex/clock.h"
#include "rex/runtime.h"
#include "rex/system/achievement_manager.h"
#include "rex/system/kernel_state.h"

namespace {

namespace fs = std::filesystem;
using rex::system::AchievementInfo;

constexpr uint64_t kClockStartNs = 50'000'000'000;

std::vector<uint8_t> Png(size_t size, uint8_t fill) {
  std::vector<uint8_t> bytes = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  bytes.resize(size, fill);
  return bytes;
}

class AchievementsTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    vk8::RunPendingAchievementExport();  // the start's export, before any runtime: nothing
  }
  void TearDown() override {
    vk8::UninstallAchievements();
    runtime_.reset();
    GuestMemoryTest::TearDown();
  }
  void MakeRuntime() {
    runtime_ = vk8test::AchievementsRuntime(dir_.path());
    vk8::InstallAchievements([this] { return vk8::AppParts{nullptr, nullptr, runtime_.get()}; });
  }
  void PutTitleData(const std::vector<AchievementInfo>& achievements,
                    const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& images = {}) {
    const std::vector<uint8_t> block = rex::system::BuildTitleData(achievements, images);
    ASSERT_FALSE(block.empty());
    WriteBytes(rex::system::kTitleDataAddress, block.data(), block.size());
  }
  rex::system::AchievementManager& Manager() { return *runtime_->kernel_state()->achievement_manager(); }
  fs::path User() const { return dir_.path() / "user"; }
  fs::path List() const { return User() / "achievements" / "list.txt"; }
  fs::path Icon(const std::string& name) const { return User() / "achievements" / "icons" / name; }
  void Export() {
    vk8::RequestAchievementExport();
    vk8::RunPendingAchievementExport();
  }

  vk8test::TestClock clock_{1'000'000'000, kClockStartNs};
  vk8test::TempDir dir_;
  vk8test::LogCapture log_;
  std::unique_ptr<rex::Runtime> runtime_;
};

constexpr const char* kHeader =
    "VK8-ACHIEVEMENTS 1\n"
    "# id, gamerscore, online only, secret, unlock time (0 = locked), image, name, description, how to earn it\n";

TEST_F(AchievementsTest, TheListHasOneLineOfNineFieldsPerRowWithTheOnlineOnlyOnesLast) {
  // An unlock kept from an earlier run without its time.
  dir_.Write("user/achievement-unlocks.txt", "7\t0\n");
  MakeRuntime();
  PutTitleData({{2, "Online win", "Won online", "Win a race online", 2, 20, 8},
                {5, "Clean\tlap\nnow", "A lap\rwithout a touch", "Drive a clean lap", 5, 10, 8},
                {13, "Rival", "Beat a rival", "", 13, 30, 0},
                {7, "Hidden", "Found it", "Find it", 7, 15, 0},
                {0xFFFFFFFF, "Last", "", "", 4000000000u, 4000000000u, 8}});
  ASSERT_TRUE(Manager().UnlockById(5));
  const uint64_t time = rex::clock::kTestClockFileTime + kClockStartNs / 100;
  EXPECT_EQ(Manager().GetUnlockTime(5), time);

  const std::vector<vk8::AchievementRow> rows = vk8::BuildRows();
  ASSERT_EQ(rows.size(), 5u);
  const std::vector<uint32_t> order = {rows[0].info.id, rows[1].info.id, rows[2].info.id, rows[3].info.id,
                                       rows[4].info.id};
  EXPECT_EQ(order, (std::vector<uint32_t>{5, 7, 0xFFFFFFFF, 2, 13})) << "the manager's order, online-only last";
  EXPECT_TRUE(rows[1].secret);
  EXPECT_FALSE(rows[0].secret);

  Export();
  EXPECT_EQ(vk8test::ReadFile(List()),
            std::string(kHeader) + "5\t10\t0\t0\t" + std::to_string(time) +
                "\t5\tClean lap now\tA lap without a touch\tDrive a clean lap\n"
                "7\t15\t0\t1\t1\t7\tHidden\tFound it\tFind it\n"
                "4294967295\t4000000000\t0\t0\t0\t4000000000\tLast\t\t\n"
                "2\t20\t1\t0\t0\t2\tOnline win\tWon online\tWin a race online\n"
                "13\t30\t1\t1\t0\t13\tRival\tBeat a rival\t\n");
  EXPECT_FALSE(fs::exists(User() / "achievements" / "list.txt.part"));
  // The unlocks are kept for the next run.
  EXPECT_EQ(vk8test::ReadFile(User() / "achievement-unlocks.txt"), "7\t0\n5\t" + std::to_string(time) + "\n");
}

TEST_F(AchievementsTest, IconsAreTheTitleDatasPngImagesAndAreWrittenOnlyWhenMissingOrOfAnotherSize) {
  MakeRuntime();
  const std::vector<uint8_t> icon5 = Png(40, 5), icon9 = Png(64, 9);
  PutTitleData({{5, "Clean lap", "", "", 5, 10, 8}},
               {{5, icon5},
                {9, icon9},
                {6, std::vector<uint8_t>{0x89, 0x50, 0x4E}},  // too short
                {8, std::vector<uint8_t>(32, 0x42)}});                         // not a PNG
  Export();
  EXPECT_EQ(vk8test::ReadFile(Icon("5.png")), std::string(icon5.begin(), icon5.end()));
  EXPECT_EQ(vk8test::ReadFile(Icon("9.png")), std::string(icon9.begin(), icon9.end()));
  EXPECT_FALSE(fs::exists(Icon("6.png")));
  EXPECT_FALSE(fs::exists(Icon("8.png")));
  EXPECT_TRUE(log_.Contains("core|info|[achievements] 2 icons written to " + (User() / "achievements" / "icons").string()));

  // One of the right size stays, even with other bytes; a truncated one is
  // written again.
  const std::string same_size(icon5.size(), 'x');
  dir_.Write("user/achievements/icons/5.png", same_size);
  dir_.Write("user/achievements/icons/9.png", "short");
  log_.Clear();
  Export();
  EXPECT_EQ(vk8test::ReadFile(Icon("5.png")), same_size);
  EXPECT_EQ(vk8test::ReadFile(Icon("9.png")), std::string(icon9.begin(), icon9.end()));
  EXPECT_TRUE(log_.Contains("core|info|[achievements] 1 icons written to "));
  log_.Clear();
  Export();
  EXPECT_FALSE(log_.Contains("icons written")) << "nothing to write, nothing said";
  EXPECT_FALSE(fs::exists(Icon("5.png.part")));
  // A write that fails leaves the old icon as it was.
  dir_.Write("user/achievements/icons/9.png", "short");
  fs::create_directories(Icon("9.png.part"));  // cannot be opened for writing
  log_.Clear();
  Export();
  EXPECT_EQ(vk8test::ReadFile(Icon("9.png")), "short");
  EXPECT_FALSE(log_.Contains("icons written"));
}

TEST_F(AchievementsTest, IdsWithHighBitsAreNeverIcons) {
  const std::vector<uint8_t> block = rex::system::BuildTitleData({}, {{7, Png(16, 7)}});
  ASSERT_FALSE(block.empty());
  std::vector<uint8_t> high = block;
  // The second entry's id: its high word set.
  const size_t id_at = rex::system::kTitleDataHeaderSize + rex::system::kTitleDataEntrySize + 2;
  high[id_at + 3] = 1;
  EXPECT_EQ(vk8::TitleDataIcons(block.data(), block.size()).size(), 1u);
  EXPECT_TRUE(vk8::TitleDataIcons(high.data(), high.size()).empty());
  // Truncated before the icon's last byte: not an icon.
  EXPECT_TRUE(vk8::TitleDataIcons(block.data(), block.size() - 1).empty());
}

TEST_F(AchievementsTest, WithoutTheTitleDataTheListIsStillWrittenAndAnEmptyListWaits) {
  MakeRuntime();
  // No achievements yet: nothing is written, and the request is used up.
  Export();
  EXPECT_FALSE(fs::exists(List()));
  PutTitleData({{5, "Clean lap", "", "", 5, 10, 8}});
  vk8::RunPendingAchievementExport();
  EXPECT_FALSE(fs::exists(List())) << "waits for the next unlock";
  Manager().UnlockById(5);
  Export();
  EXPECT_TRUE(fs::exists(List()));
  // The title data gone from its place (the list was read already): no
  // icons, said once, and the list is written all the same.
  fs::remove(List());
  WriteBE<uint32_t>(rex::system::kTitleDataAddress, 0);
  Export();
  EXPECT_TRUE(log_.Contains("core|info|[achievements] the game's title data is not where it is expected; no icons copied"));
  EXPECT_TRUE(fs::exists(List()));
}

TEST_F(AchievementsTest, AFailedWriteKeepsTheOldList) {
  MakeRuntime();
  PutTitleData({{5, "Clean lap", "", "", 5, 10, 8}});
  dir_.Write("user/achievements/list.txt", "the old list\n");
  fs::create_directories(User() / "achievements" / "list.txt.part");  // cannot be opened for writing
  Export();
  EXPECT_EQ(vk8test::ReadFile(List()), "the old list\n");
  fs::remove(User() / "achievements" / "list.txt.part");
  Export();
  EXPECT_EQ(vk8test::ReadFile(List()).substr(0, 18), "VK8-ACHIEVEMENTS 1");
}

TEST(TitleDataTest, TheAchievementListReadsWhatTheWriterWroteAndNothingOfABadBlock) {
  const std::vector<AchievementInfo> list = {{3, "Three", "d", "h", 30, 5, 8}, {4, "", "", "", 0, 0, 0}};
  const std::vector<uint8_t> block = rex::system::BuildTitleData(list, {});
  const std::vector<AchievementInfo> read = rex::system::ReadTitleAchievements(block.data(), block.size());
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].name, "Three");
  EXPECT_EQ(read[0].image_id, 30u);
  EXPECT_EQ(read[0].gamerscore, 5u);
  EXPECT_EQ(read[0].flags, 8u);
  EXPECT_EQ(read[0].how_to_earn, "h");
  EXPECT_EQ(read[1].id, 4u);
  // Cut anywhere inside the list: nothing, never a part.
  for (size_t cut = 0; cut < block.size(); ++cut)
    EXPECT_TRUE(rex::system::ReadTitleAchievements(block.data(), cut).empty()) << cut;
  std::vector<uint8_t> bad = block;
  bad[12 + 3] = 9;  // more entries than the table holds
  EXPECT_TRUE(rex::system::ReadTitleAchievements(bad.data(), bad.size()).empty());
}

}  // namespace
