// The mesh material set-up: the kind dispatch with its shader pairs,
// constant registers, samplers and restore entries, and the special kinds.
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <tuple>
#include <vector>

#include "console/d3d.h"
#include "game/graphics_device/device_objects.h"
#include "game/render_handlers/draw_slots.h"
#include "game/render_handlers/materials.h"
#include "game/render_handlers/render_constants.h"
#include "game/view_render/view_scene_texture.h"
#include "mesh_test.h"

namespace {

using rex::graphics::ShaderBind;
using rex::graphics::ShaderStage;
using rex::graphics::TextureBind;

// Runs ApplyMeshMaterial on hand-built materials and checks what reaches the device: the shader
// pair, the pixel and vertex constants, the texture binds in their order, the sampler states and
// the restore entries. A test usually calls Material for the kind, then Fresh for clean shadows,
// sets the draw parameters it needs, takes a mark and applies the material. That order matters,
// since Material wipes the material record and Fresh wipes the draw-parameter words. The clock,
// the shading values, the draw slots and the parameter floats survive both calls.
constexpr uint32_t kMaterial = 0x40070000;
constexpr uint32_t kParams = 0x40070100;
constexpr uint32_t kRefs = 0x40070200;
constexpr uint32_t kEntries = 0x40070300;
constexpr uint32_t kRef = 0x40070400;
constexpr uint32_t kMaterialEntry = 0x40071000;
constexpr uint32_t kEntryA = 0x40071010;
constexpr uint32_t kEntryB = 0x40071020;
constexpr uint32_t kWord2 = 0x40071030;
// Differs from the parameters (100 and up), the shared vector (50 to 53) and the zeros that some
// kinds write, so a register still at -7 was not loaded.
constexpr float kNoValue = -7.0f;  // what the shadows hold before a set-up

class MaterialKindTest : public vk8test::MeshTest {
 protected:
  void SetUp() override {
    MeshTest::SetUp();
    // An ASSERT that fails in the base set-up returns only from that function, so it has to be
    // checked here before the device is used.
    if (HasFatalFailure()) return;
    Claim(game::SharedMaterialVector, 16);
    Claim(game::ViewSceneTexture, 4);
    Claim(game::kNoMaterialParams, 64);
    Claim(game::kDrawSlotVectors, game::kDrawSlotTablesEnd - game::kDrawSlotVectors);
    WriteBE<uint32_t>(game::ViewSceneTexture, 0);
    texture_ = [this] { return console::CreateTexture(device(), 4, 4, 1, 1, 0, 0x18280186, 0, 3); };
    PutTextureEntry(kMaterialEntry, texture_());
    PutTextureEntry(kEntryA, texture_());
    PutTextureEntry(kEntryB, texture_());
    PutTextureEntry(kWord2, texture_());
    // Float i is 100 + i, which makes a loaded register show its source: {108, 109, 110, 111} can
    // only be P8 to P11.
    for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(kParams + 4 * i, 100.0f + float(i));
    for (uint32_t k = 0; k < 4; ++k) WriteBE<float>(game::SharedMaterialVector + 4 * k, 50.0f + float(k));
    Material(0);
  }

  // A material of `kind` with the parameter floats and one texture stage
  // (sampler 0, no sampler states) bound from kMaterialEntry.
  void Material(uint32_t kind) {
    auto m = Record<game::MeshMaterial>(kMaterial);
    *m = {};
    // The assignment above has cleared statePairs too, so a test that wants states must set them
    // after this call.
    m->MaterialKind = kind;
    m->params = kParams;
    m->textureCount = 1;
    m->references = kRefs;
    m->textureEntries = kEntries;
    WriteBE<uint32_t>(kRefs, kRef);
    WriteBE<uint32_t>(kEntries, kMaterialEntry);
    for (uint32_t i = 0; i < 4; ++i) WriteBE<uint32_t>(kRef + 4 * i, 0);
  }
  // Fresh device shadows for registers 12 and 30 to 34, no current pair, no
  // sampler count, no draw-parameter words.
  void Fresh() {
    auto d = rex::GuestRef<console::GraphicsDevice>(device());
    for (uint32_t reg : {12u, 30u, 31u, 32u, 33u, 34u}) {
      for (uint32_t c = 0; c < 4; ++c) {
        d->PixelConstants[reg][c] = kNoValue;
        d->VertexConstants[reg][c] = kNoValue;
      }
    }
    // No pair counts as current, so the next set-up has to bind its shaders even if it is the same
    // kind as the last.
    WriteBE<int32_t>(game::kCurrentShaderPair, -1);
    auto p = Params();
    p->SamplerCount = 0;
    p->wordA = 0;
    p->wordB = 0;
    for (auto& w : p->materialWords) w = 0;
  }
  rex::GuestRef<game::DrawParamBlock> Params() { return rex::GuestRef<game::DrawParamBlock>(game::kDrawParamBlock); }
  float Pixel(uint32_t reg, uint32_t c) const { return PixelConstant(reg, c); }
  float Vertex(uint32_t reg, uint32_t c) const {
    return rex::GuestRef<console::GraphicsDevice>(device())->VertexConstants[reg][c];
  }
  std::vector<float> PixelRow(uint32_t reg) const { return {Pixel(reg, 0), Pixel(reg, 1), Pixel(reg, 2), Pixel(reg, 3)}; }
  std::vector<float> VertexRow(uint32_t reg) const {
    return {Vertex(reg, 0), Vertex(reg, 1), Vertex(reg, 2), Vertex(reg, 3)};
  }
  // P(4) is {104, 105, 106, 107}. It does not read guest memory, so it does not follow floats that
  // a test has overwritten.
  static std::vector<float> P(uint32_t first) {
    return {100.0f + float(first), 101.0f + float(first), 102.0f + float(first), 103.0f + float(first)};
  }
  // The pair bound since `mark` (nullopt: none), checking that the pixel and
  // vertex shaders are the same pair's.
  std::optional<uint32_t> BoundPair(std::size_t mark) const {
    // A pair is two binds, the pixel shader first and the vertex shader second. The search returns
    // the first index at which both match, and a mix of two pairs fails the test.
    const auto binds = RecordedSince<ShaderBind>(mark);
    if (binds.empty()) return std::nullopt;
    EXPECT_EQ(binds.size(), 2u);
    for (uint32_t pair = 0; pair < 85; ++pair) {
      if (binds[0].stage == ShaderStage::kPixel && binds[0].shader == game::PixelShaderAt(pair) &&
          binds[1].stage == ShaderStage::kVertex && binds[1].shader == game::VertexShaderAt(pair)) {
        return pair;
      }
    }
    ADD_FAILURE() << "the binds are not one pair's";
    return std::nullopt;
  }
  uint32_t Texture(uint32_t entry) const { return ReadBE<uint32_t>(entry); }
  std::vector<std::pair<uint32_t, uint32_t>> Binds(std::size_t mark) const {
    std::vector<std::pair<uint32_t, uint32_t>> binds;
    for (const TextureBind& b : RecordedSince<TextureBind>(mark)) binds.emplace_back(b.sampler, b.texture);
    return binds;
  }
  std::vector<uint32_t> RestoreIds() const {
    const auto lists = rex::GuestRef<game::StateRestoreLists>(game::kStateRestoreLists);
    std::vector<uint32_t> ids;
    // Fresh does not clear these lists. In the table test kind 14 runs right after kind 30, which
    // leaves {252}, and expects an empty list, so entries must not carry over from one set-up to
    // the next.
    for (uint32_t i = 0; i < lists->renderCount; ++i) ids.push_back(lists->renderIds[i]);
    return ids;
  }
  // Draw slot `slot` published with two textures, a vector and two floats.
  void Slot(uint32_t slot, uint32_t a, uint32_t b, float f0, float f1) {
    WriteBE<uint32_t>(game::kDrawSlotTextures + 8 * slot, a);
    WriteBE<uint32_t>(game::kDrawSlotTextures + 8 * slot + 4, b);
    // Component k of the vector is 10 x slot + k: {20, 21, 22, 23} comes from slot 2. Textures and
    // values take 8 bytes a slot, vectors 16.
    for (uint32_t k = 0; k < 4; ++k) WriteBE<float>(game::kDrawSlotVectors + 16 * slot + 4 * k, float(10 * slot + k));
    WriteBE<float>(game::kDrawSlotValues + 8 * slot, f0);
    WriteBE<float>(game::kDrawSlotValues + 8 * slot + 4, f1);
  }
  void Shading(float scale, float p1, float p2) {
    auto m = rex::GuestRef<game::MeshShadeParams>(game::kMeshShadeParams);
    m->scale = scale;
    m->product1 = p1;
    m->product2 = p2;
  }

  std::function<uint32_t()> texture_;
};

TEST_F(MaterialKindTest, SharedRecipesBindTheirPairLoadTheirRegistersAndRecordTheirStates) {
  struct Case {
    uint32_t kind;
    std::optional<uint32_t> pair;
    uint32_t pixel;            // registers loaded from P from 30 on
    uint32_t vertex;           // the same for the vertex shader
    int32_t b_sampler;         // BindDrawParamTextureB's sampler, -1 none
    std::vector<uint32_t> ids; // render-state restore entries
  };
  // Example row {22, 18, 1, 0, 1, {}}: kind 22 binds pair 18, loads P0 to P3 into pixel register
  // 30 and no vertex register, and puts the wordB texture on sampler 1.
  const Case cases[] = {
      {0, 12, 0, 0, -1, {}},      {1, 15, 0, 0, -1, {}},      {100, 74, 0, 0, -1, {}},   {101, 75, 0, 0, -1, {}},
      {20, 13, 0, 0, 1, {}},      {74, 57, 0, 0, 1, {}},      {2, 17, 1, 0, -1, {}},     {22, 18, 1, 0, 1, {}},
      {17, 21, 2, 0, -1, {}},     {18, 23, 2, 0, -1, {}},     {37, 22, 2, 0, 3, {}},     {38, 24, 2, 0, 3, {}},
      {3, 19, 3, 0, -1, {}},      {66, 62, 3, 0, -1, {}},     {23, 20, 3, 0, 2, {}},     {75, 59, 3, 0, 2, {}},
      {83, 50, 3, 0, 3, {}},      {86, 63, 3, 0, 3, {}},      {56, 64, 0, 2, -1, {}},    {57, 65, 0, 2, -1, {}},
      {8, 31, 2, 2, -1, {248}},   {9, 33, 2, 2, -1, {248}},   {28, 32, 2, 2, 2, {248}},  {29, 34, 2, 2, 2, {248}},
      {10, 35, 2, 0, -1, {252}},  {30, 36, 2, 0, 3, {252}},   {14, std::nullopt, 0, 0, -1, {}},
      {99, std::nullopt, 0, 0, -1, {}}, {179, std::nullopt, 0, 0, -1, {}}, {181, std::nullopt, 0, 0, -1, {}},
      {0xFFFFFFFF, std::nullopt, 0, 0, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind);
    Material(c.kind);
    Fresh();
    // Set for every kind, so that a row with b_sampler -1 shows the kind ignoring it.
    Params()->wordB = kEntryB;
    const std::size_t mark = Mark();
    game::ApplyMeshMaterial(kMaterial);
    EXPECT_EQ(BoundPair(mark), c.pair);
    // Checks one register more than the largest count of 3, and so catches a load that runs too
    // far.
    for (uint32_t r = 0; r < 4; ++r) {
      EXPECT_EQ(PixelRow(30 + r), r < c.pixel ? P(4 * r) : std::vector<float>(4, kNoValue)) << "pixel " << 30 + r;
      EXPECT_EQ(VertexRow(30 + r), r < c.vertex ? P(4 * r) : std::vector<float>(4, kNoValue)) << "vertex " << 30 + r;
    }
    std::vector<std::pair<uint32_t, uint32_t>> binds;
    if (c.b_sampler >= 0) binds.emplace_back(uint32_t(c.b_sampler), Texture(kEntryB));
    if (c.pair) binds.emplace_back(0u, Texture(kMaterialEntry));
    EXPECT_EQ(Binds(mark), binds);
    EXPECT_EQ(RestoreIds(), c.ids);
    // The count is the highest sampler used plus one, not the number of textures: sampler 3 gives
    // 4 although samplers 1 and 2 stay unbound.
    EXPECT_EQ(uint32_t(Params()->SamplerCount), c.pair ? std::max<uint32_t>(1, c.b_sampler + 1) : 0u);
  }
}

TEST_F(MaterialKindTest, APairIsBoundAgainOnlyWhenTheKindBeforeChangedIt) {
  Fresh();
  std::vector<std::optional<uint32_t>> bound;
  // Fresh is not called inside the loop because it would reset the current pair. The second 0 in a
  // row finds pair 12 current and binds nothing. Kind 14 leaves 12 current, so the last 0 binds
  // nothing either.
  for (uint32_t kind : {0u, 100u, 0u, 0u, 14u, 0u}) {
    Material(kind);
    const std::size_t mark = Mark();
    game::ApplyMeshMaterial(kMaterial);
    bound.push_back(BoundPair(mark));
  }
  const std::vector<std::optional<uint32_t>> expected = {12, 74, 12, std::nullopt, std::nullopt, std::nullopt};
  EXPECT_EQ(bound, expected);
}

TEST_F(MaterialKindTest, HeadOnlyKindsApplyTheMaterialStatesAndNothingElse) {
  const uint32_t pairs = 0x40070800;
  // A list of (id, value) pairs, closed by the end mark in the place of an id. The device records
  // id 0x28 (40) as state 10, a quarter of it, while the restore list keeps the id as written.
  WriteBE<uint32_t>(pairs, 0x28);
  WriteBE<uint32_t>(pairs + 4, 1);
  WriteBE<uint32_t>(pairs + 8, game::kMaterialStateEnd);
  for (uint32_t kind : {14u, 181u}) {
    SCOPED_TRACE(kind);
    Material(kind);
    Record<game::MeshMaterial>(kMaterial)->statePairs = pairs;
    Fresh();
    Params()->wordB = kEntryB;
    const std::size_t mark = Mark();
    game::ApplyMeshMaterial(kMaterial);
    EXPECT_EQ(StatesSince(mark), (std::vector<std::pair<uint32_t, uint32_t>>{{10, 1}}));
    EXPECT_EQ(RestoreIds(), std::vector<uint32_t>{0x28});
    EXPECT_TRUE(Binds(mark).empty());
    // Tests whether a pair is present, not its number: an optional holding pair 0 would still fail
    // here.
    EXPECT_FALSE(BoundPair(mark));
    EXPECT_EQ(PixelRow(30), std::vector<float>(4, kNoValue));
    EXPECT_EQ(uint32_t(Params()->SamplerCount), 0u);
  }
}

TEST_F(MaterialKindTest, KindTwentyWithoutWordBBindsOnlyTheMaterialTextures) {
  Material(20);
  Fresh();
  const std::size_t mark = Mark();
  game::ApplyMeshMaterial(kMaterial);
  EXPECT_EQ(BoundPair(mark), 13u);
  EXPECT_EQ(Binds(mark), (std::vector<std::pair<uint32_t, uint32_t>>{{0, Texture(kMaterialEntry)}}));
  EXPECT_EQ(uint32_t(Params()->SamplerCount), 1u);
}

TEST_F(MaterialKindTest, SharedVectorKindsBindTheDrawParameterTexturesInTheirOrder) {
  const std::vector<float> shared = {50.0f, 51.0f, 52.0f, 53.0f};
  // Both words are set for both kinds. Kind 31 binds wordB on 4, wordA on 3 and then its own
  // texture, giving a count of 5; kind 11 binds its own first, then wordA, and leaves wordB out,
  // giving 4.
  for (auto [kind, pair] : {std::pair{31u, 38u}, {11u, 37u}}) {
    SCOPED_TRACE(kind);
    Material(kind);
    Fresh();
    Params()->wordA = kEntryA;
    Params()->wordB = kEntryB;
    const std::size_t mark = Mark();
    game::ApplyMeshMaterial(kMaterial);
    EXPECT_EQ(BoundPair(mark), pair);
    const std::pair<uint32_t, uint32_t> b{4, Texture(kEntryB)}, a{3, Texture(kEntryA)}, own{0, Texture(kMaterialEntry)};
    if (kind == 31) {
      EXPECT_EQ(Binds(mark), (std::vector{b, a, own}));
      EXPECT_EQ(uint32_t(Params()->SamplerCount), 5u);
    } else {
      EXPECT_EQ(Binds(mark), (std::vector{own, a}));
      EXPECT_EQ(uint32_t(Params()->SamplerCount), 4u);
    }
    EXPECT_EQ(PixelRow(30), P(0));
    EXPECT_EQ(PixelRow(31), P(4));
    EXPECT_EQ(PixelRow(32), shared);
  }
}

TEST_F(MaterialKindTest, AnimatedKindsFollowTheMaterialClock) {
  // 60 ticks a second: a period of 1 spans 60 ticks; clock 30 is half way.
  Params()->MaterialClock = 30;
  // Pulse (period 1, rise end 0.5, slope 1, floor 0): exactly at the rise
  // end the falling branch gives the full value; the rising one 0.5.
  for (uint32_t i = 0; i < 4; ++i) WriteBE<float>(kParams + 4 * i, std::array{1.0f, 0.5f, 1.0f, 0.0f}[i]);
  Material(58);
  Fresh();
  game::ApplyMeshMaterial(kMaterial);
  EXPECT_EQ(Vertex(30, 0), 1.0f);
  // Cycle: the fourth float becomes the phase of its period.
  for (uint32_t i = 0; i < 8; ++i) WriteBE<float>(kParams + 4 * i, std::array{1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 8.f}[i]);
  Params()->MaterialClock = 60;  // a period of 4 s spans 240 ticks
  Material(80);
  Fresh();
  Params()->wordB = kEntryB;
  std::size_t mark = Mark();
  game::ApplyMeshMaterial(kMaterial);
  EXPECT_EQ(BoundPair(mark), 68u);
  // P3 = 4 is the period, so its place receives 60 / 240 = 0.25; the other three floats pass
  // unchanged.
  EXPECT_EQ(VertexRow(30), (std::vector<float>{1.f, 2.f, 3.f, 0.25f}));
  EXPECT_EQ(VertexRow(31), (std::vector<float>{5.f, 6.f, 7.f, 8.f}));
  EXPECT_EQ(Binds(mark).front(), (std::pair<uint32_t, uint32_t>{1, Texture(kEntryB)}));
  // Kinds 19 and 49: the same vector into vertex and pixel register 30.
  for (uint32_t kind : {19u, 49u}) {
    Material(kind);
    Fresh();
    mark = Mark();
    game::ApplyMeshMaterial(kMaterial);
    EXPECT_EQ(BoundPair(mark), kind == 19 ? 25u : 26u);
    // The first two floats, 1 and 2, are periods: tick 60 completes 60 ticks, which gives phase 0,
    // and is half of 120, which gives 0.5. The third float passes unchanged.
    const std::vector<float> w = {0.0f, 0.5f, 3.0f, 0.0f};  // phases of 1 s and 2 s at tick 60
    EXPECT_EQ(VertexRow(30), w);
    EXPECT_EQ(PixelRow(30), w);
  }
  // Kind 16: P0..P7 into pixel 30 and 31, the phases of P8..P11 into vertex 32.
  for (uint32_t i = 8; i < 12; ++i) WriteBE<float>(kParams + 4 * i, std::array{1.f, 2.f, 4.f, 8.f}[i - 8]);
  Material(16);
  Fresh();
  mark = Mark();
  game::ApplyMeshMaterial(kMaterial);
  EXPECT_EQ(BoundPair(mark), 42u);
  EXPECT_EQ(PixelRow(31), (std::vector<float>{5.f, 6.f, 7.f, 8.f}));
  // Periods of 1, 2, 4 and 8 s span 60, 120, 240 and 480 ticks. The quotients are exact in binary,
  // so equality can be tested.
  EXPECT_EQ(VertexRow(32), (std::vector<float>{0.0f, 0.5f, 0.25f, 0.125f}));
}

TEST_F(MaterialKindTest, TheCrossFadeCapsItsFadesAndSkipsFadesShorterThanTheMinimum) {
  // Steps 0.25 and 0.5 every 1 s; clock 90 ticks: one whole step, 0.5 s into
  // the next.
  struct Case {
    // In the second case 0.5 / 0.25 = 2 is capped to 1, and 1 - 0.5 / 2 is 0.75. A fade-out of 0
    // shows the skip: t / 0 capped would leave 1 - 1 = 0, but 1 is expected. For a fade-in of 0
    // the cap and the skip both give 1.
    float fade_in, fade_out;
    float u, one_minus_v;
  } cases[] = {
      {0.0f, 0.0f, 1.0f, 1.0f},      // both below MinFadeTime
      {0.25f, 2.0f, 1.0f, 0.75f},    // t / 0.25 capped; 1 - t / 2
      {1.0f, 0.5f, 0.5f, 0.0f},      // t / 1; 1 - capped
  };
  Params()->MaterialClock = 90;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fade_in);
    const float p[6] = {0.25f, 0.5f, 1.0f, 1.0f, c.fade_in, c.fade_out};
    for (uint32_t i = 0; i < 6; ++i) WriteBE<float>(kParams + 4 * i, p[i]);
    Material(7);
    Fresh();
    const std::size_t mark = Mark();
    game::ApplyMeshMaterial(kMaterial);
    EXPECT_EQ(BoundPair(mark), 30u);
    EXPECT_EQ(PixelRow(30), (std::vector<float>{0.25f, 0.5f, 0.0f, c.u}));
    EXPECT_EQ(PixelRow(31), (std::vector<float>{0.0f, 0.5f, 0.0f, c.one_minus_v}));
  }
}

TEST_F(MaterialKindTest, KindSixtySevenBindsThePacketTexturesOrAFixedColourWithoutThem) {
  Material(67);
  Fresh();
  auto p = Params();
  // Word 1 stays 0 to show that sampler 1 is still bound, with texture 0. The material's own
  // texture is not expected at all.
  p->materialWords[0] = kEntryA;
  p->materialWords[2] = kWord2;
  std::size_t mark = Mark();
  game::ApplyMeshMaterial(kMaterial);
  EXPECT_EQ(BoundPair(mark), 7u);
  EXPECT_EQ(Binds(mark), (std::vector<std::pair<uint32_t, uint32_t>>{{0, Texture(kEntryA)}, {1, 0}, {2, Texture(kWord2)}}));
  std::vector<std::pair<uint32_t, uint32_t>> states;
  // The state is the outer loop: one state goes to samplers 0 to 2 before the next state follows,
  // and the comparison depends on that order.
  for (auto [state, value] : {std::pair{5u, 1u}, {4u, 1u}, {0u, 2u}, {1u, 2u}}) {
    for (uint32_t s = 0; s < 3; ++s) states.emplace_back(SamplerStateKey(s, state), value);
  }
  EXPECT_EQ(StatesSince(mark), states);
  EXPECT_EQ(uint32_t(p->SamplerCount), 3u);

  Fresh();
  mark = Mark();
  game::ApplyMeshMaterial(kMaterial);
  EXPECT_EQ(BoundPair(mark), 14u);
  EXPECT_EQ(PixelRow(12), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_TRUE(Binds(mark).empty());
  EXPECT_TRUE(StatesSince(mark).empty());
}

TEST_F(MaterialKindTest, SlotKindsUseTheViewSceneTextureOrFallBackAndNeutraliseItsScale) {
  const uint32_t scene = texture_();
  const uint32_t t[4] = {texture_(), texture_(), texture_(), texture_()};
  for (uint32_t texture : t) PutTextureEntry(0x40072000, texture);  // released with the fixture
  PutTextureEntry(0x40072000, scene);
  // Slots 0 and 2 hold the same two textures in opposite order, so the binds tell a selected slot
  // 2 from slot 0.
  Slot(0, t[0], t[1], 0.5f, 0.25f);
  Slot(1, t[2], t[3], 1.0f, 2.0f);
  Slot(2, t[1], t[0], 3.0f, 4.0f);
  Shading(2.0f, 3.0f, 5.0f);
  // P[8] + MeshDepth (0.5) truncated: 2.0 selects slot 2.
  WriteBE<float>(kParams + 32, 2.0f);
  const std::vector<float> neutral2 = {0.0f, 0.0f, 0.0f, 0.0f};
  for (bool with_scene : {true, false}) {
    SCOPED_TRACE(with_scene ? "scene texture" : "none");
    WriteBE<uint32_t>(game::ViewSceneTexture, with_scene ? scene : 0);

    Material(150);
    Fresh();
    std::size_t mark = Mark();
    game::ApplyMeshMaterial(kMaterial);
    EXPECT_EQ(BoundPair(mark), 78u);
    EXPECT_EQ(PixelRow(30), P(0));
    EXPECT_EQ(PixelRow(31), (std::vector<float>{0.f, 1.f, 2.f, 3.f}));
    EXPECT_EQ(PixelRow(32), (std::vector<float>{10.f, 11.f, 12.f, 13.f}));
    if (with_scene) {
      // Scale 2 times the two values of slot 0 (0.5, 0.25) and of slot 1 (1, 2).
      EXPECT_EQ(PixelRow(33), (std::vector<float>{1.0f, 0.5f, 2.0f, 4.0f}));
      // 2 x P1 = 202 and 2 x P2 = 204, followed by the two products as they are.
      EXPECT_EQ(PixelRow(34), (std::vector<float>{202.0f, 204.0f, 3.0f, 5.0f}));
    } else {
      // Without a scene texture both rows are 0, while sampler 3 below gets slot 0's first texture
      // instead.
      EXPECT_EQ(PixelRow(33), neutral2);
      EXPECT_EQ(PixelRow(34), neutral2);
    }
    using B = std::pair<uint32_t, uint32_t>;
    EXPECT_EQ(Binds(mark), (std::vector<B>{{0, Texture(kMaterialEntry)}, {3, with_scene ? scene : t[0]}, {4, t[0]},
                                           {5, t[1]}, {6, t[2]}, {7, t[3]}}));
    EXPECT_EQ(uint32_t(Params()->SamplerCount), 8u);

    for (uint32_t kind : {152u, 155u}) {
      Material(kind);
      Fresh();
      mark = Mark();
      game::ApplyMeshMaterial(kMaterial);
      EXPECT_EQ(BoundPair(mark), 80u);
      EXPECT_EQ(PixelRow(31), (std::vector<float>{20.f, 21.f, 22.f, 23.f}));
      // (P0, S (P4 + 3), S (P5 + 4), neutral)
      EXPECT_EQ(PixelRow(30), with_scene ? (std::vector<float>{100.0f, 214.0f, 218.0f, 0.0f})
                                         : (std::vector<float>{100.0f, 0.0f, 0.0f, 0.0f}));
      EXPECT_EQ(Binds(mark), (std::vector<B>{{0, Texture(kMaterialEntry)}, {3, t[1]}, {4, t[0]},
                                             {5, with_scene ? scene : t[1]}}));
      std::vector<B> states = {{SamplerStateKey(0, 6), 2}};  // the material's own stage
      // States 5 and 4 go to samplers 3 to 5, states 0 and 1 only to 3 and 4, so sampler 5 with
      // the scene texture gets no value for these two.
      for (auto [state, value, samplers] : {std::tuple{5u, 1u, 3u}, {4u, 1u, 3u}, {0u, 2u, 2u}, {1u, 2u, 2u}}) {
        for (uint32_t s = 3; s < 3 + samplers; ++s) states.emplace_back(SamplerStateKey(s, state), value);
      }
      EXPECT_EQ(StatesSince(mark), states);
      EXPECT_EQ(uint32_t(Params()->SamplerCount), 6u);
    }

    Material(153);
    Fresh();
    mark = Mark();
    game::ApplyMeshMaterial(kMaterial);
    EXPECT_EQ(BoundPair(mark), 81u);
    // (P0, P1 x P1, P2 x P2, P3) with the mesh products 3 and 5.
    EXPECT_EQ(PixelRow(30), with_scene ? (std::vector<float>{100.0f, 303.0f, 510.0f, 103.0f})
                                       : (std::vector<float>{100.0f, 0.0f, 0.0f, 103.0f}));
    // The fallback here is the material's own texture, not a slot's.
    EXPECT_EQ(Binds(mark), (std::vector<B>{{0, Texture(kMaterialEntry)}, {3, with_scene ? scene : Texture(kMaterialEntry)}}));
    EXPECT_EQ(uint32_t(Params()->SamplerCount), 4u);
  }
}

TEST_F(MaterialKindTest, TheSlotSelectorIsKeptWithinTheSixteenSlots) {
  Slot(0, 0, 0, 0.0f, 0.0f);
  Slot(15, 0, 0, 0.0f, 0.0f);
  // 14.6 + 0.5 is 15.1 and truncates to 15; -3 and 99 fall outside and are held at 0 and 15. NaN
  // has no integer value, and converting it is undefined in C++, so it has to be caught before the
  // conversion; slot 0 is expected.
  for (auto [selector, slot] : {std::pair{-3.0f, 0u}, {14.6f, 15u}, {99.0f, 15u}, {std::nanf(""), 0u}}) {
    SCOPED_TRACE(selector);
    WriteBE<float>(kParams + 32, selector);
    Material(152);
    Fresh();
    game::ApplyMeshMaterial(kMaterial);
    EXPECT_EQ(PixelRow(31), (std::vector<float>{float(10 * slot), float(10 * slot + 1), float(10 * slot + 2),
                                                float(10 * slot + 3)}));
  }
}

TEST_F(MaterialKindTest, KindOneEightyLoadsTheDrawParameterPairAndTexture) {
  Material(180);
  Fresh();
  Params()->pair[0] = 0.5f;
  Params()->pair[1] = 0.75f;
  // Holds the texture itself, not the address of an entry as wordA and wordB do.
  Params()->textureWord = Texture(kEntryA);
  const std::size_t mark = Mark();
  game::ApplyMeshMaterial(kMaterial);
  EXPECT_EQ(BoundPair(mark), 84u);
  EXPECT_EQ(PixelRow(30), (std::vector<float>{0.5f, 0.75f, 0.0f, 0.0f}));
  EXPECT_EQ(Binds(mark), (std::vector<std::pair<uint32_t, uint32_t>>{{0, Texture(kMaterialEntry)}, {1, Texture(kEntryA)}}));
  EXPECT_EQ(uint32_t(Params()->SamplerCount), 2u);
}

TEST_F(MaterialKindTest, AMaterialWithoutParametersReadsZeros) {
  Material(3);
  Record<game::MeshMaterial>(kMaterial)->params = 0;
  Fresh();
  game::ApplyMeshMaterial(kMaterial);
  // Kind 3 loads registers 30 to 32. Fresh set them to -7, so zeros here were written by the
  // set-up, and register 32 shows that reading went on to P11.
  EXPECT_EQ(PixelRow(32), std::vector<float>(4, 0.0f));
}

}  // namespace
