// Image slot sets and their light records on the Direct3D stand-in, and
// the scattering parameters' p4 terms.
#include <array>
#include <cmath>
#include <string>

#include "console/d3d_resources.h"
#include "console/heap.h"
#include "game/render_handlers/image_slots.h"
#include "game/render_handlers/render_constants.h"
#include "graphics_test.h"

namespace {

using game::LightRecord;
using game::ImageSlotSet;

// Exercises image slot sets from set-up through refill to release, and the scattering terms scaled
// by p4, on the device of the graphics fixture. Inputs are laid in claimed guest memory, the call
// under test gets guest addresses, and the results are read back through GuestRef or as raw
// floats. Marks show whether a call reached the device. The set and the description may each take
// at most 0x100 bytes, or they would run into the next address.
constexpr uint32_t kSet = 0x41000000;
constexpr uint32_t kDescription = 0x41000100;
constexpr uint32_t kRecord = 0x41000200;  // a parameter record of 352 bytes

class ImageSlotsTest : public vk8test::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Start();
    Claim(kSet, sizeof(ImageSlotSet));
    Claim(kDescription, 52);
    Claim(kRecord, 352);
    // Each float equals its own index, so an expected colour names its source: {2, 3, 4, 1} is
    // floats 2 to 4 plus a constant fourth component.
    for (uint32_t i = 0; i < 13; ++i) WriteBE<float>(kDescription + 4 * i, float(i));
  }
  static rex::GuestRef<ImageSlotSet> Set() { return rex::GuestRef<ImageSlotSet>(kSet); }
  std::vector<uint32_t> Textures() const {
    std::vector<uint32_t> textures;
    for (const LightRecord& slot : Set()->slots) textures.insert(textures.end(), {slot.textureA, slot.textureB});
    return textures;
  }
};

TEST_F(ImageSlotsTest, ASetMakesSixTexturesAndTakesItsColoursFromTheDescription) {
  game::InitImageSlotSet(kSet, kDescription, 0);
  const float depth = ReadBE<float>(game::MeshDepth);
  for (uint32_t texture : Textures()) {
    ASSERT_TRUE(Live(texture));
    EXPECT_EQ(console::GetResourceType(texture), console::kResourceTexture);
  }
  for (const LightRecord& slot : Set()->slots) {
    EXPECT_EQ(float(slot.slotFloat0), depth);
    EXPECT_EQ(float(slot.slotFloat1), depth);
  }
  EXPECT_EQ(GetFloats<4>(kSet + 96), (std::array<float, 4>{2, 3, 4, 1}));
  EXPECT_EQ(GetFloats<4>(kSet + 112), (std::array<float, 4>{5, 6, 7, 1}));
  EXPECT_EQ(float(Set()->valueA), 11.0f);
  EXPECT_EQ(float(Set()->valueB), 12.0f);
  EXPECT_EQ(Set()->flag, 0);

  // The handles are copied first because the release zeroes them in the set, and Live needs the
  // old values.
  const auto textures = Textures();
  game::ReleaseImageSlotSet(kSet);
  for (uint32_t texture : textures) EXPECT_FALSE(Live(texture));
  EXPECT_EQ(Textures(), std::vector<uint32_t>(6, 0));
  const std::size_t mark = Mark();
  game::ReleaseImageSlotSet(kSet);  // a second release does nothing
  // An unchanged mark means that the second call recorded nothing.
  EXPECT_EQ(Mark(), mark);
}

TEST_F(ImageSlotsTest, RefillingTakesTheRecordsValuesAndAnIndexAboveTwoIsRefused) {
  game::InitImageSlotSet(kSet, kDescription, 1);
  WriteBE<float>(kRecord + 272, 0.25f);
  WriteBE<float>(kRecord + 276, 0.75f);
  game::UpdateImageSlot(kSet, 2, kRecord, 0);
  EXPECT_EQ(float(Set()->slots[2].slotFloat0), 0.25f);
  EXPECT_EQ(float(Set()->slots[2].slotFloat1), 0.75f);
  EXPECT_EQ(float(Set()->slots[1].slotFloat0), ReadBE<float>(game::MeshDepth));

  const auto before = GetFloats<36>(kSet);
  vk8test::LogCapture log;
  // Three slots make 2 the last index, so 3 would write past the slot array.
  game::UpdateImageSlot(kSet, 3, kRecord, 0);
  EXPECT_EQ(GetFloats<36>(kSet), before) << "nothing at or past the set's end changed";
  EXPECT_TRUE(log.Contains("slot 3 does not exist"));
  game::ReleaseImageSlotSet(kSet);
}

TEST_F(ImageSlotsTest, TheSecondScatteringTermsFollowP4AndTheOwnedBlockIsFreedOnce) {
  const uint32_t params = 0x41000400;
  Claim(params, sizeof(game::ScatteringParams));
  auto p = rex::GuestRef<game::ScatteringParams>(params);
  for (uint32_t k = 0; k < 3; ++k) {
    p->t2[k] = float(k + 1);
    p->t4[k] = -float(k + 1);
    // A marker: UpdateScatteringTermsB must leave s1 alone for either p4.
    p->s1[k] = 9.0f;
  }
  for (float p4 : {2.0f, 0.0f}) {
    p->p[4] = p4;
    game::UpdateScatteringTermsB(params);
    for (uint32_t k = 0; k < 3; ++k) {
      EXPECT_EQ(float(p->s2[k]), p4 * float(k + 1));
      EXPECT_EQ(float(p->s4[k]), -p4 * float(k + 1));
      // 0.0f == -0.0f holds, so the comparison above cannot tell the sign of a zero; for p4 = 0
      // only signbit can.
      EXPECT_TRUE(std::signbit(float(p->s4[k]))) << "a zero scale of a negative term is -0";
      EXPECT_EQ(float(p->s1[k]), 9.0f) << "S1 is not a p4 term";
    }
  }

  const uint32_t block = console::malloc(24);
  p->sunColour = block;
  game::DestroyScatteringParams(params);
  // The cleared pointer is what tells the second destroy that there is no block to free.
  EXPECT_EQ(p->sunColour, 0u);
  EXPECT_EQ(console::HeapBytesFrom(block), 0u);
  game::DestroyScatteringParams(params);  // nothing left to free
  EXPECT_EQ(p->sunColour, 0u);
}

}  // namespace
