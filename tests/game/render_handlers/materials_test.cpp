// Material states and samplers, their restore, and the set-up around a
// part's draws.
#include <algorithm>
#include <tuple>
#include <vector>

#include "game/graphics_device/default_state.h"
#include "game/render_handlers/geometry_blocks.h"
#include "game/render_handlers/materials.h"
#include "mesh_test.h"

namespace {

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

// The blocks at these fixed addresses are written without bounds checks. The pair list has 0x300
// bytes before the references, enough for 95 pairs and the end mark; a longer list runs on into
// the references, so a material must not need both at once.
constexpr uint32_t kMaterialsMaterial = 0x40060000;
constexpr uint32_t kPairs = 0x40060100;
constexpr uint32_t kMaterialsRefs = 0x40060400;
constexpr uint32_t kMaterialsEntries = 0x40060500;
constexpr uint32_t kRefData = 0x40061000;

// Both builders clear and refill the same material. A test that wants state pairs and samplers
// must apply the first before it builds the second, since only the restore lists outlast the
// rebuild.
class MaterialTest : public vk8test::MeshTest {
 protected:
  rex::GuestRef<game::MeshMaterial> Material() { return Record<game::MeshMaterial>(kMaterialsMaterial); }
  // A material with these state pairs (0: none) and flags.
  void StateMaterial(const Pairs& pairs, bool has_pairs, uint8_t override_flag, uint8_t blend) {
    auto m = Material();
    *m = {};
    m->alphaRefOverride = override_flag;
    m->blendFlag = blend;
    // Without pairs the list address stays 0 from the clear. That differs from an empty list,
    // which has an address and holds just the end mark.
    if (!has_pairs) return;
    m->statePairs = kPairs;
    uint32_t at = kPairs;
    for (auto [id, value] : pairs) {
      WriteBE<uint32_t>(at, id);
      WriteBE<uint32_t>(at + 4, value);
      at += 8;
    }
    WriteBE<uint32_t>(at, game::kMaterialStateEnd);
  }
  struct Ref {
    uint32_t filter, address;
    Pairs pairs;
    uint32_t entry = 0;
  };
  // A material with one texture reference per sampler.
  void SamplerMaterial(const std::vector<Ref>& refs) {
    auto m = Material();
    *m = {};
    m->textureCount = uint32_t(refs.size());
    m->references = kMaterialsRefs;
    m->textureEntries = kMaterialsEntries;
    // References lie back to back, four words and then 8 bytes per pair. One with three pairs
    // takes 16 + 24 = 40 bytes, so the next starts at kRefData + 40, and the reference table must
    // hold each start.
    uint32_t at = kRefData;
    for (uint32_t i = 0; i < refs.size(); ++i) {
      WriteBE<uint32_t>(kMaterialsRefs + 4 * i, at);
      // An entry of 0 stands for a sampler without a texture.
      WriteBE<uint32_t>(kMaterialsEntries + 4 * i, refs[i].entry);
      for (uint32_t w : {0u, refs[i].filter, refs[i].address, uint32_t(refs[i].pairs.size())}) {
        WriteBE<uint32_t>(at, w);
        at += 4;
      }
      for (auto [kind, value] : refs[i].pairs) {
        WriteBE<uint32_t>(at, kind);
        WriteBE<uint32_t>(at + 4, value);
        at += 8;
      }
    }
  }
  rex::GuestRef<game::StateRestoreLists> Lists() { return rex::GuestRef<game::StateRestoreLists>(game::kStateRestoreLists); }
  std::vector<uint32_t> RecordedIds() {
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < Lists()->renderCount; ++i) ids.push_back(Lists()->renderIds[i]);
    return ids;
  }
};

TEST_F(MaterialTest, StatesFollowThePairsTheLightingByteAndTheFlags) {
  struct Case {
    const char* what;
    Pairs pairs;
    bool has_pairs;
    uint8_t lighting, override_flag, blend;
    Pairs set;                  // device render states {slot, value}
    std::vector<uint32_t> ids;  // recorded for the restore
  };
  // A state's device slot is its id divided by 4: 0x38 goes to slot 14, 0x64 to slot 25. An id
  // that is set twice is recorded twice. With the lighting byte set, cull values 2 and 6 trade
  // places and 0 stays. In the blend case the ids are recorded in another order than the states
  // are set, and 0x60 is recorded though no set of slot 24 is expected.
  const Case cases[] = {
      {"none", {}, false, 0, 0, 0, {}, {}},
      {"cull kept", {{0x38, 2}, {0x38, 6}}, true, 0, 0, 0, {{14, 2}, {14, 6}}, {0x38, 0x38}},
      {"cull swapped", {{0x38, 2}, {0x38, 6}, {0x38, 0}}, true, 1, 0, 0, {{14, 6}, {14, 2}, {14, 0}}, {0x38, 0x38, 0x38}},
      {"alpha reference", {{0x64, 0x40}}, true, 0, 0, 0, {{25, 0x40}}, {0x64}},
      {"override", {{0x64, 0x40}, {0x60, 1}}, true, 0, 1, 0, {{25, 0xFF}, {24, 1}}, {0x64, 0x60}},
      {"outside the table", {{0x400, 1}, {0x3A, 1}, {0x28, 1}}, true, 0, 0, 0, {{10, 1}}, {0x28}},
      {"blend", {}, false, 0, 0, 1, {{15, 1}, {18, 6}, {19, 7}}, {0x60, 0x48, 0x4C, 0x3C}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StateMaterial(c.pairs, c.has_pairs, c.override_flag, c.blend);
    WriteBE<uint8_t>(game::kDrawParamBlock + offsetof(game::DrawParamBlock, slotFlags), c.lighting);
    // If the apply appended to the old list, five stale ids would stand before the expected ones.
    Lists()->renderCount = 5;  // emptied first
    const std::size_t mark = Mark();
    game::ApplyMaterialStates(kMaterialsMaterial);
    EXPECT_EQ(StatesSince(mark), c.set);
    EXPECT_EQ(RecordedIds(), c.ids);
  }
}

TEST_F(MaterialTest, SamplerCodesSetTheirStatesAndKindZeroPairsTheLodBias) {
  const uint32_t entry = PutTextureEntry(0x40062000, console::CreateTexture(device(), 4, 4, 1, 1, 0, 0x18280186, 0, 3));
  // Each byte of a filter or address word is a code of its own. Filter code 2 gives 1 and code 3
  // gives 4, while address word 0x0501 gives 0 on state 0 and 6 on state 1.
  SamplerMaterial({
      {0x00020202, 0x0303, {{0, 0x3F000000}, {1, 5}, {0, 0xBF000000}}},
      {0, 0x0900, {}, entry},
      {0x00030103, 0x0501, {}},
  });
  // The count starts below the three references, so the bind has to raise it to 3.
  rex::GuestRef<game::DrawParamBlock>(game::kDrawParamBlock)->SamplerCount = 2;
  // An earlier draw's texture on sampler 0.
  console::SetTexture(device(), 0, ReadBE<uint32_t>(entry));
  const std::size_t mark = Mark();
  game::BindMaterialSamplers(kMaterialsMaterial);
  auto key = [](uint32_t s, uint32_t state) { return SamplerStateKey(s, state); };
  const Pairs expected = {
      {key(0, 5), 1}, {key(0, 4), 1}, {key(0, 6), 1}, {key(0, 0), 2}, {key(0, 1), 2},
      {key(0, 7), 0x3F000000}, {key(0, 7), 0xBF000000},
      {key(1, 6), 2},  // filter codes 0 set nothing but the mip filter; address code 9 nothing
      {key(2, 5), 4}, {key(2, 4), 0}, {key(2, 6), 4}, {key(2, 0), 0}, {key(2, 1), 6},
  };
  EXPECT_EQ(StatesSince(mark), expected);
  EXPECT_EQ(uint32_t(rex::GuestRef<game::DrawParamBlock>(game::kDrawParamBlock)->SamplerCount), 3u);
  // Only the two kind 0 pairs of sampler 0 are recorded, one entry each although they set the same
  // state. The kind 1 pair and the filter and address codes leave no entry.
  ASSERT_EQ(uint32_t(Lists()->samplerCount), 2u);
  EXPECT_EQ(uint32_t(Lists()->samplerIds[1]), game::kMipLodBiasId);
  EXPECT_EQ(uint32_t(Lists()->samplers[1]), 0u);
  // Samplers 0 and 2 have no texture entry: they are left with no texture
  // (not with the one bound there before), sampler 1 gets its entry's.
  const auto binds = RecordedSince<rex::graphics::TextureBind>(mark);
  ASSERT_EQ(binds.size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(binds[i].sampler, i);
    EXPECT_EQ(binds[i].texture, i == 1 ? ReadBE<uint32_t>(entry) : 0u) << "sampler " << i;
  }
}

TEST_F(MaterialTest, TheRestoreSetsRecordedStatesToTheirBaseValuesAndEmptiesTheLists) {
  StateMaterial({{0x38, 6}, {0x28, 0}}, true, 0, 1);
  game::ApplyMaterialStates(kMaterialsMaterial);
  SamplerMaterial({{0, 0, {{0, 0x3F000000}}}});
  game::BindMaterialSamplers(kMaterialsMaterial);
  std::size_t mark = Mark();
  game::RestoreMaterialStates();
  // Render states come back in the order recorded, the pairs' before the blend flag's, and sampler
  // states follow. Sampler id 0x1C is state 7, again the id divided by 4.
  const Pairs expected = {
      {14, game::GetSavedRenderState(0x38)}, {10, game::GetSavedRenderState(0x28)},
      {24, game::GetSavedRenderState(0x60)}, {18, game::GetSavedRenderState(0x48)},
      {19, game::GetSavedRenderState(0x4C)}, {15, game::GetSavedRenderState(0x3C)},
      {SamplerStateKey(0, 7), game::GetSavedSamplerState(0x1C)},
  };
  EXPECT_EQ(StatesSince(mark), expected);
  EXPECT_EQ(uint32_t(Lists()->renderCount), 0u);
  EXPECT_EQ(uint32_t(Lists()->samplerCount), 0u);
  // With both lists empty, a second restore must send nothing to the device.
  mark = Mark();
  game::RestoreMaterialStates();
  EXPECT_EQ(Mark(), mark);
}

TEST_F(MaterialTest, AFullRestoreListDropsFurtherEntriesWithALogLine) {
  // Repeated ids are not merged, so one id is enough to overfill the list by two.
  Pairs many(game::kRenderStateRestoreRoom + 2, {0x28, 1});
  StateMaterial(many, true, 0, 0);
  vk8test::LogCapture log;
  game::ApplyMaterialStates(kMaterialsMaterial);
  EXPECT_EQ(uint32_t(Lists()->renderCount), game::kRenderStateRestoreRoom);
  EXPECT_TRUE(log.Contains("restore list full"));
  const std::size_t mark = Mark();
  game::RestoreMaterialStates();
  // One state per kept entry shows that the restore stops at the list's end.
  EXPECT_EQ(StatesSince(mark).size(), game::kRenderStateRestoreRoom);
}

TEST_F(MaterialTest, TheSetUpSkipsTheSamplersOfKindsPastTheLast) {
  // Kind 180 still gets its samplers and 181 does not. A reference with all codes 0 sets just the
  // mip filter, hence one state against none.
  for (auto [kind, sampler_states] : {std::pair{180u, 1u}, {181u, 0u}}) {
    SamplerMaterial({{0, 0, {}}});
    // Set after the builder, which clears the whole record.
    Material()->MaterialKind = kind;
    const std::size_t mark = Mark();
    game::ApplyMeshMaterial(kMaterialsMaterial);
    EXPECT_EQ(StatesSince(mark).size(), sampler_states) << kind;
  }
}

TEST_F(MaterialTest, AShaderPairIsBoundOnlyWhenItChanges) {
  std::size_t mark = Mark();
  game::SelectShaderPair(5);
  game::SelectShaderPair(5);
  EXPECT_EQ(RecordedSince<rex::graphics::ShaderBind>(mark).size(), 2u);  // pixel and vertex, once
  // No pair has index -1, so the next selection binds both shaders again even though pair 5 was
  // the last one bound.
  WriteBE<int32_t>(game::kCurrentShaderPair, -1);
  mark = Mark();
  game::SelectShaderPair(5);
  EXPECT_EQ(RecordedSince<rex::graphics::ShaderBind>(mark).size(), 2u);
}

TEST_F(MaterialTest, DrawParameterTexturesRaiseTheSamplerCountToCoverTheirSampler) {
  const uint32_t entry = PutTextureEntry(0x40062000, console::CreateTexture(device(), 4, 4, 1, 1, 0, 0x18280186, 0, 3));
  auto params = rex::GuestRef<game::DrawParamBlock>(game::kDrawParamBlock);
  // Sampler 3 needs a count of at least 4: 2 rises to 4, 7 stays. A word of 0 binds nothing and
  // leaves the count alone.
  for (auto [word, count, after, states] : {std::tuple{entry, 2u, 4u, 4u}, {entry, 7u, 7u, 4u}, {0u, 2u, 2u, 0u}}) {
    params->wordB = word;
    params->SamplerCount = count;
    const std::size_t mark = Mark();
    game::BindDrawParamTextureB(3);
    EXPECT_EQ(uint32_t(params->SamplerCount), after) << count;
    EXPECT_EQ(StatesSince(mark).size(), states);
    EXPECT_EQ(RecordedSince<rex::graphics::TextureBind>(mark).size(), word != 0 ? 1u : 0u);
  }
}

TEST_F(MaterialTest, AMaterialCopyHoldsEveryFloatAKindReadsWithZerosPastItsOwn) {
  for (uint32_t words : {0u, 2u, 20u}) {
    SCOPED_TRACE(words);
    std::vector<uint8_t> bytes(sizeof(game::MaterialRecordHead) + 4 * words);
    const uint32_t record = Place(bytes);
    auto head = rex::GuestRef<game::MaterialRecordHead>(record);
    head->kind = 3;
    head->wordCount = words;
    // Values start at 1.0 so that none can pass for the zero padding.
    for (uint32_t i = 0; i < words; ++i) WriteBE<float>(record + sizeof(game::MaterialRecordHead) + 4 * i, 1.0f + i);
    game::BuildMaterial(kMaterialsMaterial, record);
    const uint32_t params = Material()->params;
    ASSERT_NE(params, 0u);
    // The block must be as long as the larger of the record's words and the floats a kind reads,
    // or a short record would be read past its end.
    EXPECT_GE(console::HeapBytesFrom(params), 4u * std::max(words, game::kMaterialParamFloats));
    for (uint32_t i = 0; i < std::max(words, game::kMaterialParamFloats); ++i) {
      EXPECT_EQ(ReadBE<float>(params + 4 * i), i < words ? 1.0f + i : 0.0f) << i;
    }
    // The release frees the material's own copy; the source record still belongs to the test.
    game::ReleaseMaterial(kMaterialsMaterial);
    console::free(record);
  }
}

}  // namespace
