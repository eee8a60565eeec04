// The effect modules' texture binding from the effects' package as the
// front end's set 11 loads it into the game-state object (N10): the order
// the keys reach their texture groups, rebinding, unbinding, and a package
// that is not loaded.
#include <cstring>
#include <string>
#include <vector>

#include "../packages/package_test.h"
#include "console/heap.h"
#include "game/effect_modules/effect_module_state.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/load_planners.h"
#include "game/packages/package_directory.h"
#include "game/packages/package_objects.h"
#include "game/particle_effects/effect_assets.h"
#include "game/render_handlers/resource_map.h"
#include "game/scene/texture_registry.h"
#include "texture_blocks.h"

namespace {

using game::kGameStateObjectAddress;
constexpr uint32_t kEffectBindingS = kGameStateObjectAddress;
constexpr int32_t kEffectSet = 11;
// Modules in binding order, their keys and groups.
constexpr int kModules[] = {11, 10, 7, 2, 12, 3, 4, 1, 8, 5, 6};

std::string MemberName(int module) { return rex::ReadGuestString(game::EffectTextureMemberName(module), 32); }

class EffectBindingTest : public pkgtest::PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    game::WriteEffectModuleImageData();
    std::memset(rex::GuestToHost(game::EffectModuleStateAddress()), 0, sizeof(game::EffectModuleState));
    Claim(kEffectBindingS, sizeof(game::GameStateObject));
    Claim(game::kLoadNames, game::kLoadNamesEnd - game::kLoadNames);
    game::WriteLoadNames();
    pkgtest::TestArchives archives;
    pkgtest::TestPackage effects{game::kLoadNameTexts[game::kLoadN10], {}};
    // An 8 x 8 texture whose header names a key of its own (the binding
    // registers it under the module's key).
    std::vector<uint8_t> texture = vk8test::RawTextureBlock(1, 8, 8, 1, 1, 8 * 8 * 4).Bytes(false);
    texture[11] = 1;
    for (int module : kModules) {
      effects.members.push_back({MemberName(module), std::string(texture.begin(), texture.end())});
    }
    archives[0] = {effects, {"other", {{"o", "oo"}}}};
    WriteDirectory(archives);
    game::OpenArchiveFiles();
    game::Directory()->archiveMode = 0;
    game::ConstructGameStateObject(kEffectBindingS);
    // The texture registry with its groups.
    Claim(game::kSceneDataBlock, 0x400);
    Claim(game::kTextureTable, sizeof(game::ResourceMap));
    Claim(game::kTextureRegistryClassTable, 4);
    Claim(game::kResourceMapClassTable, 4);
    game::WriteTextureRegistryClassTable();
    game::WriteResourceMapClassTable();
    vk8test::InstallRoutines(&game::RegisterSceneRoutines);
    game::CreateResourceGroup(game::kTextureRegistry);
    game::ConstructResourceMap(game::kTextureTable);
    ASSERT_EQ(game::InitResourceMap(32), 1u);
    texture_ = texture;
  }
  void TearDown() override {
    game::ReleaseResourceMap();
    PackageTest::TearDown();
  }

  // Loads the effects' package as set 11 and gives each member its bytes
  // (the archives are not read here).
  void LoadEffects() {
    game::RequestNamedPackage(0, Text(game::kLoadNameTexts[game::kLoadN10]));
    game::CollectRequestedPackages();
    auto& state = *rex::GuestRef<game::GameStateObject>(kEffectBindingS);
    state.loadSetSizes[kEffectSet] = game::PlanPackageLoads() + 0x1000;
    game::BeginLoadSet(kEffectBindingS, kEffectSet, 1);
    state.loadSets[kEffectSet].firstPackage = 0;
    game::LoadRequestedPackages(kEffectBindingS, kEffectSet);
    const uint32_t package = game::FindLoadedPackage(kEffectBindingS, game::EffectPackageName());
    ASSERT_NE(package, 0u);
    auto object = rex::GuestRef<game::PackageObject>(package);
    for (int module : kModules) {
      const int32_t member = game::FindPackageMember(game::EffectTextureMemberName(module), object->slot);
      ASSERT_GE(member, 0) << module;
      const uint32_t data = console::malloc(uint32_t(texture_.size()));
      std::memcpy(rex::GuestToHost(data), texture_.data(), texture_.size());
      object->members[member - game::PackageSlotAt(object->slot)->firstMember] = data;
    }
  }
  static std::vector<uint32_t> GroupKeys(uint32_t group) {
    std::vector<uint32_t> keys;
    for (uint32_t i = 0; i < game::GetTextureGroupCount(group); ++i) keys.push_back(game::GetTextureGroupKey(group, i));
    return keys;
  }
  static uint32_t Entry(int module) { return game::LoadEffectTextureEntry(module); }
  static uint32_t Data(int module) { return rex::Load<uint32_t>(game::EffectTextureDataAddress(module)); }

  std::vector<uint8_t> texture_;
};

TEST_F(EffectBindingTest, BindingRegistersModule11FirstAndModule6LastAndUnbindingForgetsThem) {
  LoadEffects();
  game::BindEffectAssets();
  EXPECT_EQ(GroupKeys(8), (std::vector<uint32_t>{0x0A000000, 0x0A000001, 0x0A000002, 0x0A000003, 0x0A000004,
                                                 0x0A000005, 0x0A000006, 0x0A000007, 0x0A000008}));
  EXPECT_EQ(GroupKeys(9), (std::vector<uint32_t>{0x0A000200, 0x0A000201}));
  const uint32_t package = game::FindLoadedPackage(kEffectBindingS, game::EffectPackageName());
  for (int module : kModules) {
    SCOPED_TRACE(module);
    EXPECT_EQ(Data(module), game::GetPackageMember(package, game::EffectTextureMemberName(module)));
    EXPECT_NE(Entry(module), 0u);
  }
  EXPECT_EQ(Entry(7), game::FindTextureInMap(game::kModule7TextureKey));

  // Rebinding: the registry refuses the keys it holds; each entry stays.
  std::vector<uint32_t> entries;
  for (int module : kModules) entries.push_back(Entry(module));
  game::BindEffectAssets();
  for (std::size_t i = 0; i < std::size(kModules); ++i) EXPECT_EQ(Entry(kModules[i]), entries[i]) << kModules[i];
  EXPECT_EQ(GroupKeys(8).size(), 9u);

  // Clearing one asset keeps its entry; unbinding empties the groups and
  // clears both words of every module.
  game::FxModule3ClearAsset();
  EXPECT_EQ(Data(3), 0u);
  EXPECT_EQ(Entry(3), entries[5]);
  game::UnbindEffectAssets();
  EXPECT_TRUE(GroupKeys(8).empty());
  EXPECT_TRUE(GroupKeys(9).empty());
  EXPECT_EQ(game::FindTextureInMap(game::kModule11TextureKey), 0u);
  for (int module : kModules) {
    EXPECT_EQ(Data(module), 0u) << module;
    EXPECT_EQ(Entry(module), 0u) << module;
  }
  // A later binding registers them again.
  game::BindEffectAssets();
  EXPECT_EQ(GroupKeys(8).size(), 9u);
  EXPECT_NE(Entry(11), 0u);
  game::UnbindEffectAssets();
}

TEST_F(EffectBindingTest, WithoutTheEffectsPackageNothingIsBoundAndItIsSaidOnce) {
  vk8test::LogCapture log;
  game::BindEffectAssets();
  EXPECT_TRUE(GroupKeys(8).empty());
  for (int module : kModules) {
    EXPECT_EQ(Data(module), 0u) << module;
    EXPECT_EQ(Entry(module), 0u) << module;
  }
  int lines = 0;
  for (const std::string& line : log.Lines()) lines += line.find("no texture member") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

}  // namespace
