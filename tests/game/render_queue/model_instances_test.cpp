// Model instances: defaults, the facing mask, the per-part decision and
// set-up, and the three ways a slot is drawn.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/graphics_device/device_states.h"
#include "game/graphics_device/render_state_presets.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/shading_constants.h"
#include "game/render_queue/model_files.h"
#include "game/render_queue/model_instances.h"
#include "game/render_queue/render_queue_data.h"
#include "mesh_test.h"
#include "model_files.h"

namespace {

using vk8test::GeometryBlock;
using vk8test::ModelFile;
using vk8test::ModelFilePart;
using vk8test::ModelFileSlot;

constexpr uint32_t kInstance = 0x40060000, kShade = 0x40061000, kTarget = 0x40062000, kPart = 0x40063000;
constexpr uint32_t kModelInstancesRecord = 0x40064000;

GeometryBlock FourParts() { return vk8test::FourPartGeometry(); }

class ModelInstanceTest : public vk8test::MeshTest {
 protected:
  void SetUp() override {
    MeshTest::SetUp();
    Claim(kInstance, 0x5000);
    Claim(game::kMinimumOpacity, 4);
    WriteBE<float>(game::kMinimumOpacity, 0.01f);
    WriteBE<uint32_t>(kContext, kShade);
    for (uint32_t k = 0; k < 4; ++k) WriteBE<float>(kShade + 4 * k, 0.25f * float(k + 1));
    for (uint32_t m = 0; m < 11; ++m) Identity(kTarget + 64 * m);
    game::InitModelInstance(kInstance);
  }
  rex::GuestRef<game::ModelInstance> Instance() { return rex::GuestRef<game::ModelInstance>(kInstance); }
  uint32_t Matrix(uint32_t n) const { return kInstance + 64 * n; }
  void WritePart(uint16_t matrix, uint16_t opacity, uint8_t flags) {
    WriteBE<uint16_t>(kPart, matrix);
    WriteBE<uint16_t>(kPart + 2, opacity);
    WriteBE<uint8_t>(kPart + 4, flags);
  }
  // A record with slot 0 (parts `first`, then `second`) over FourParts,
  // and slot 1 with parts but no draw data.
  void Model(const std::vector<ModelFilePart>& first, const std::vector<ModelFilePart>& second) {
    ModelFile f;
    ModelFileSlot slot;
    slot.first = first;
    slot.second = second;
    slot.geometry = FourParts();
    f.slots[0] = slot;
    slot.geometry.reset();
    f.slots[1] = slot;
    game::ClearModelRecord(kModelInstancesRecord);
    Claim(kModelInstancesRecord, sizeof(game::ModelRecord));
    ASSERT_EQ(game::AttachModelFile(kModelInstancesRecord, Place(f.Bytes()), 0), 1u);
    game::CreateModelDrawObjects(kModelInstancesRecord);
  }
  // The parts drawn since the last call, by their index counts.
  std::vector<uint32_t> DrawnParts() { return CountedPartsDrawn(seen_); }

 private:
  std::size_t seen_ = 0;
};

TEST_F(ModelInstanceTest, AFreshInstanceIsHiddenWithIdentityMatricesAndOnlyOpacityZeroDrawn) {
  const auto i = Instance();
  for (uint32_t m : {0u, 59u}) {
    for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(float(i->matrices[m][k]), k % 5 == 0 ? 1.0f : 0.0f);
  }
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(float(i->lightTint[k]), 1.0f);
  EXPECT_EQ(float(i->opacity[0]), 1.0f);
  EXPECT_EQ(i->hidden, 1);
  EXPECT_EQ(uint32_t(i->facingMask), 0u);
  EXPECT_EQ(uint32_t(i->lightSet), 0u);
  for (uint16_t opacity = 0; opacity < 23; ++opacity) {
    WritePart(0, opacity, 0);
    EXPECT_EQ(game::PreparePartDraw(kPart, kInstance, kTarget), opacity == 0 ? 1u : 0u) << opacity;
  }
}

TEST_F(ModelInstanceTest, APreparedPartSetsTheDrawColourAndTheTargetMatrix) {
  for (uint32_t k = 0; k < 16; ++k) WriteBE<float>(Matrix(7) + 4 * k, float(k + 2));
  Instance()->opacity[4] = 0.5f;
  WritePart(7, 4, 0);
  ASSERT_EQ(game::PreparePartDraw(kPart, kInstance, kTarget), 1u);
  const float colour[4] = {0.25f, 0.5f, 0.75f, 0.5f};  // vectorD, then the part's opacity
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(ReadBE<float>(game::kSharedConstantBlock + 4 * k), colour[k]) << k;
  for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(ReadBE<float>(kTarget + 4 * k), float(k + 2)) << k;
  EXPECT_EQ(ReadBE<uint8_t>(kTarget + 704), 1);  // matrices changed
  // Below the minimum opacity: hidden, nothing set.
  Instance()->opacity[4] = 0.005f;
  WriteBE<float>(game::kSharedConstantBlock, 9.0f);
  EXPECT_EQ(game::PreparePartDraw(kPart, kInstance, kTarget), 0u);
  EXPECT_EQ(ReadBE<float>(game::kSharedConstantBlock), 9.0f);
}

TEST_F(ModelInstanceTest, TheFacingMaskHidesOnlyPartsThatObeyIt) {
  struct Case {
    uint16_t matrix;
    uint8_t flags;
    uint32_t mask;
    uint32_t drawn;
  } cases[] = {
      {3, 1, 1u << 3, 0},       // its bit hides it
      {3, 0, 1u << 3, 1},       // flag clear: drawn whatever the mask says
      {3, 1, ~(1u << 3), 1},    // other bits do not
      {37, 1, 0xFFFFFFFF, 1},   // 37 mod 64 is 32 or more: never hidden
      {31, 1, 1u << 31, 0},     //
      {69, 1, 0, 0},            // past the instance's 60 matrices: never drawn
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "matrix " << c.matrix << " mask " << c.mask);
    WritePart(c.matrix, 0, c.flags);
    Instance()->facingMask = c.mask;
    EXPECT_EQ(game::PreparePartDraw(kPart, kInstance, kTarget), c.drawn);
  }
}

TEST_F(ModelInstanceTest, FacingMaskRowsFollowTheSideEachMatrixFaces) {
  // Part matrices 5 to 12 with first axis (1, 0, 0) at (s, 0, 0): with the
  // identity view the facing value is s.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr uint32_t kAway = 1u << 1 | 1u << 5 | 1u << 3 | 1u << 7 | 1u << 9 | 1u << 11;  // rows s <= 0
  constexpr uint32_t kToward = 1u << 2 | 1u << 6 | 1u << 4 | 1u << 8 | 1u << 10 | 1u << 12;
  struct Case {
    float s;
    uint32_t mask;
  } cases[] = {{-1.0f, kAway}, {1.0f, kToward}, {0.0f, kAway | kToward}, {nan, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    for (uint32_t m = 5; m <= 12; ++m) WriteBE<float>(Matrix(m) + 48, c.s);
    Instance()->facingMask = 0xDEAD0000;  // replaced whole
    game::UpdatePartFacingMask(kInstance, kState);
    EXPECT_EQ(uint32_t(Instance()->facingMask), c.mask);
  }
  // The view's translation row counts for the position, not for the axis.
  Identity(Matrix(20));
  WriteBE<float>(Matrix(20) + 0, 0.0f);
  WriteBE<float>(Matrix(20) + 8, 1.0f);  // axis (0, 0, 1)
  for (uint32_t k = 0; k < 3; ++k) WriteBE<float>(Matrix(20) + 48 + 4 * k, float(k + 1));
  WriteBE<float>(kState + 256 + 48 + 8, -10.0f);
  EXPECT_EQ(game::ComputePartFacing(Matrix(20), kState + 256), -7.0f);
}

TEST_F(ModelInstanceTest, GroupsDrawTheirPartsNumberedFromTheSlotsFirstPart) {
  Model({{1, 0, 0}, {2, 0, 1}}, {{3, 0, 0}});
  Instance()->shadingFactor = 0.75f;
  game::DrawModelSlotFirstGroup(kModelInstancesRecord, 0, kInstance, kTarget);
  EXPECT_EQ(DrawnParts(), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(float(rex::GuestRef<game::MeshShadeParams>(game::kMeshShadeParams)->scale), 0.75f);
  game::DrawModelSlotSecondGroup(kModelInstancesRecord, 0, kInstance, kTarget);
  EXPECT_EQ(DrawnParts(), (std::vector<uint32_t>{2}));
  Instance()->facingMask = 1u << 2;
  game::DrawModelSlotFirstGroup(kModelInstancesRecord, 0, kInstance, kTarget);
  EXPECT_EQ(DrawnParts(), (std::vector<uint32_t>{0}));
}

TEST_F(ModelInstanceTest, TheFadedDrawHasADepthPassThenAColourPassWithTheFade) {
  Model({{1, 0, 0}, {2, 1, 0}}, {{3, 0, 0}});
  Instance()->opacity[1] = 0.015f;  // drawn alone, hidden at half fade
  game::SetPassRenderStateA(1);  // all four channels remembered
  const std::size_t states = Recorded<rex::graphics::RenderStateSet>().size();
  game::DrawModelSlotFaded(kModelInstancesRecord, 0, kInstance, kTarget, 0.5f);
  EXPECT_EQ(DrawnParts(), (std::vector<uint32_t>{0, 1, 2, 0, 2}));
  std::vector<uint32_t> masks;
  const auto set = Recorded<rex::graphics::RenderStateSet>();
  for (std::size_t i = states; i < set.size(); ++i) {
    if (set[i].state == game::kColourWriteMaskState) masks.push_back(set[i].value);
  }
  EXPECT_EQ(masks, (std::vector<uint32_t>{0, 15}));  // no colour writes in the depth pass
  // The last part drawn took opacity x fade.
  EXPECT_EQ(ReadBE<float>(game::kSharedConstantBlock + 12), 0.5f);
  // A fade below the minimum opacity draws nothing, not even the depth pass.
  const std::size_t before = Recorded<rex::graphics::RenderStateSet>().size();
  game::DrawModelSlotFaded(kModelInstancesRecord, 0, kInstance, kTarget, 0.005f);
  EXPECT_TRUE(DrawnParts().empty());
  EXPECT_EQ(Recorded<rex::graphics::RenderStateSet>().size(), before);
}

TEST_F(ModelInstanceTest, ASlotWithoutADrawObjectDrawsNothingAndLoadsNoLights) {
  Model({{1, 0, 0}}, {{2, 0, 0}});
  Instance()->lightSet = 0x40065000;
  auto block = rex::GuestRef<game::DrawParamBlock>(game::kDrawParamBlock);
  block->drawSlotTable = kInstance + 0x4000;  // three zero light records
  for (uint32_t slot : {1u, 2u, 8u}) {  // no draw data, an empty slot, past the eighth
    block->slotFlags = 1;
    game::DrawModelSlotFirstGroup(kModelInstancesRecord, slot, kInstance, kTarget);
    game::DrawModelSlotSecondGroup(kModelInstancesRecord, slot, kInstance, kTarget);
    game::DrawModelSlotFaded(kModelInstancesRecord, slot, kInstance, kTarget, 1.0f);
    EXPECT_TRUE(DrawnParts().empty()) << slot;
    EXPECT_EQ(block->slotFlags, 1) << slot;
  }
  // A drawn slot puts the default lights back after its parts.
  game::DrawModelSlotFirstGroup(kModelInstancesRecord, 0, kInstance, kTarget);
  EXPECT_EQ(DrawnParts(), (std::vector<uint32_t>{0}));
  EXPECT_EQ(block->slotFlags, 0);
}

}  // namespace
