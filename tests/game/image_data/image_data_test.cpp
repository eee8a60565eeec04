// The program's part of the image's data: the tables of our routines always,
// the stand-ins for the image's own data only where no loaded image covers
// them.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/cameras/camera_set.h"
#include "game/cameras/player_view.h"
#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/graphics_device/graphics_data.h"
#include "game/graphics_device/target_records.h"
#include "game/image_data/image_data.h"
#include "game/ui_script/script_calls.h"
#include "game/ui_script/script_context.h"
#include "game/main_loop/startup_data.h"
#include "game/main_loop/static_initialisers.h"
#include "game/hud/race_hud_base.h"
#include "game/hud/two_player_race_hud.h"
#include "game/math/math_data.h"
#include "game/packages/package_globals.h"
#include "game/system_services/system_services.h"
#include "game/threads/thread_object.h"
#include "game/hud/coded_streams.h"
#include "guest_test.h"

namespace {

constexpr uint8_t kSentinel = 0xEE;

// A stand-in section: where it lies, and whether its stand-in is there.
struct Section {
  std::string name;
  uint32_t first;
  uint32_t end;
  bool (*written)();
};

const Section kSections[] = {
    {"math constants", game::kMathImageDataFirst, game::kMathImageDataEnd,
     [] { return rex::Load<float>(game::kImageOne) == 1.0f && rex::Load<float>(game::kImageOneHalf) == 0.5f; }},
    {"controller tables", game::kControllerImageData, game::kControllerImageDataEnd,
     [] { return rex::Load<uint32_t>(game::kActionBindingTable) == game::kActionBindings; }},
    {"profile setting ids", game::kProfileSettingIds, game::kSystemServicesImageDataEnd,
     [] { return rex::Load<uint32_t>(game::kProfileSettingIds) == game::kProfileSettingIdList[0]; }},
    {"language texts", game::kLanguagePathFormat, game::kDataTablesImageDataEnd,
     [] { return rex::ReadGuestString(game::kLanguagePathFormat) == "%s%s"; }},
    {"package directory", game::kPackageDirectoryImageAddress, game::kPackageImageDataEnd,
     [] { return rex::Load<uint32_t>(game::kPackageDirectoryImageAddress) == 0; }},
    {"start-up names", game::kStartupNames, game::kMainLoopImageDataEnd,
     [] { return rex::ReadGuestString(game::StartupNameAddress(game::kSoundSetupPackage)) == "sound_setup"; }},
    {"graphics data", game::kGraphicsImageDataFirst, game::kGraphicsImageDataEnd,
     [] {
       return rex::Load<uint32_t>(game::kTargetFormatTable) == 0x18280186 &&
              rex::Load<uint32_t>(game::kDeclarationElementLists) == game::kVertexElementLists;
     }},
    {"graphics view data", game::kGraphicsViewImageData, game::kGraphicsViewImageDataEnd,
     [] {
       return rex::Load<float>(game::kEnvMapClipPlaneData) == -1.0f &&
              rex::Load<double>(game::kEnvMapTangentSquare) == 2.0;
     }},
};

class ImageDataTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    FillSections();
  }
  // The stand-in sections hold a sentinel, the routine tables zeros.
  void FillSections() {
    for (const Section& section : kSections) Fill(section.first, section.end, kSentinel);
    // The routine tables, cleared.
    Fill(game::kRecordBlockClassTable, game::kRecordBlockClassTable + 4 * game::kRecordBlockSlotCount, 0);
    Fill(game::kControllerRecordClassTable, game::kControllerRecordClassTable + 4, 0);
    Fill(game::kObjectInitialiserTable, game::kObjectInitialiserTable + 4 * game::kObjectInitialiserSlots, 0);
    Fill(game::kTargetTextureClassTable, game::kGraphicsImageDataFirst, 0);
    Fill(game::kViewTargetClassTable, game::kViewTargetClassTable + 4, 0);
    Fill(game::kCameraBaseClassTable, game::kCameraClassTablesEnd, 0);
    Fill(game::kStreamCoderClassTable, game::kStreamCoderClassTable + 4, 0);
  }
  void Fill(uint32_t first, uint32_t end, uint8_t value) {
    Claim(first, end - first);
    std::memset(rex::GuestToHost(first), value, end - first);
  }
  // Whether the section still holds the sentinel, but for the class tables
  // that lie inside the math constants' stretch and are ours: RecordBlock's,
  // the view target's, the cameras', the race HUD's (and its two-player
  // items') and the stream coder's.
  static bool Untouched(const Section& section) {
    std::vector<std::pair<uint32_t, uint32_t>> ours = {
        {game::kRecordBlockClassTable, game::kRecordBlockClassTable + 4 * game::kRecordBlockSlotCount},
        {game::kViewTargetClassTable, game::kViewTargetClassTable + 4},
        {game::kCameraBaseClassTable, game::kCameraClassTablesEnd},
        {game::kStreamCoderClassTable, game::kStreamCoderClassTable + 4}};
    for (const uint32_t table : game::kRaceHudClassTables) ours.push_back({table, table + 4 * game::kRaceHudClassTableSlots});
    for (const uint32_t table : game::kPlayerItemClassTables) ours.push_back({table, table + 4 * game::kRaceHudClassTableSlots});
    for (uint32_t address = section.first; address < section.end; ++address) {
      bool table = false;
      for (const auto& [first, end] : ours) table = table || (address >= first && address < end);
      if (table) continue;
      if (*rex::GuestToHost(address) != kSentinel) return false;
    }
    return true;
  }
  static void ExpectRoutineTables() {
    EXPECT_EQ(rex::Load<uint32_t>(game::kRecordBlockClassTable + 4),
              rex::HostRoutineAddress<&game::AttachRecordBlock>());
    EXPECT_EQ(rex::Load<uint32_t>(game::kControllerRecordClassTable), game::DeleteControllerRecordAddress());
    EXPECT_EQ(rex::Load<uint32_t>(game::kObjectInitialiserTable + 4), game::StaticInitialiserAt(1));
    EXPECT_EQ(rex::Load<uint32_t>(game::kCaptureTargetClassTable + 4 * game::kTargetResolveSlot),
              rex::HostRoutineAddress<&game::ResolveCaptureTarget>());
    EXPECT_EQ(rex::Load<uint32_t>(game::kCameraKind1ClassTable + 4 * game::kGetCameraSubjectSlot),
              rex::HostRoutineAddress<&game::GetCameraTargetCar>());
    EXPECT_EQ(rex::Load<uint32_t>(game::kStreamCoderClassTable), game::kDeleteStreamCoderAddress);
    EXPECT_EQ(rex::Load<uint32_t>(game::kHudItemCClassTable + 4), game::kBindHudItemCAddress);
    // The script's preset names lie in our own data area, which an image's
    // name table points at: "_global" is the sixth.
    EXPECT_EQ(rex::ReadGuestString(game::kPresetNameTexts + 16 * 5), "_global");
  }
};

TEST_F(ImageDataTest, WithoutAnImageEveryStandInIsWritten) {
  game::WriteImageData();
  ExpectRoutineTables();
  for (const Section& section : kSections) EXPECT_TRUE(section.written()) << section.name;
  // No later stand-in writes over the shader microcode: each program's halves
  // keep their tag and role words.
  Claim(game::kShaderMicrocode, game::kShaderMicrocodeBytes * game::kShaderProgramCount);
  for (uint32_t k = 0; k < game::kShaderProgramCount; ++k) {
    const uint32_t pixel = rex::Load<uint32_t>(game::kShaderMicrocodeTable + 8 * k);
    EXPECT_EQ(rex::Load<uint32_t>(pixel), rex::graphics::ShaderTagWord(game::kPixelShaderStage, k)) << k;
    EXPECT_EQ(rex::Load<uint32_t>(pixel + 4), uint32_t(game::kProgramRoles[k])) << k;
  }
}

TEST_F(ImageDataTest, ALoadedImageKeepsTheSectionsItCoversAndGetsOurRoutineTables) {
  struct ImageCase {
    std::string what;
    rex::GuestRange image;
    std::vector<std::string> kept;
  };
  const ImageCase cases[] = {
      {"the whole image range", {rex::kGuestImageBase, rex::kGuestImageSize},
       {"math constants", "controller tables", "profile setting ids", "language texts", "package directory",
        "start-up names", "graphics data", "graphics view data"}},
      {"the read-only data only", {rex::kGuestImageBase, 0x10000}, {"math constants"}},
      {"the first byte of the directory record", {game::kPackageDirectoryImageAddress, 1}, {"package directory"}},
      {"an image that ends where the directory record starts",
       {game::kPackageDirectoryImageAddress - 0x1000, 0x1000}, {"language texts"}},
  };
  for (const auto& c : cases) {
    FillSections();
    std::memset(rex::GuestToHost(game::kPresetNameTexts), 0, 16 * game::kPresetNameCount);
    game::WriteImageData(c.image);
    ExpectRoutineTables();
    for (const Section& section : kSections) {
      const bool kept = std::find(c.kept.begin(), c.kept.end(), section.name) != c.kept.end();
      EXPECT_EQ(Untouched(section), kept) << c.what << ": " << section.name;
      if (!kept) {
        EXPECT_TRUE(section.written()) << c.what << ": " << section.name;
      }
    }
  }
}

}  // namespace

namespace {

// A loaded image carries what the stand-ins wrote into it (as the game
// folder's image does); what they keep in our own data area, which no image
// carries, is written all the same: the area ends as it does without one.
TEST_F(ImageDataTest, OurOwnDataAreaIsTheSameWithALoadedImage) {
  const uint32_t size = game::kOwnDataAreaLimit - game::kOwnDataAreaBase;
  uint8_t* own = rex::GuestToHost(game::kOwnDataAreaBase);
  std::memset(own, 0, size);
  game::WriteImageData();
  const std::vector<uint8_t> without(own, own + size);
  std::memset(own, 0, size);
  game::WriteImageData({rex::kGuestImageBase, rex::kGuestImageSize});
  uint32_t differing = 0, first = 0;
  for (uint32_t i = 0; i < size; ++i) {
    if (own[i] == without[i]) continue;
    if (differing++ == 0) first = game::kOwnDataAreaBase + i;
  }
  EXPECT_EQ(differing, 0u) << "first at " << std::hex << first;
}

}  // namespace
