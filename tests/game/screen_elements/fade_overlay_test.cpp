// Plain rectangles, the fade overlay's draw and its fades: packets 55 and
// 13/14 on the 2D queue, and the overlay record frame by frame.
#include <cstring>

#include "../draw2d/element_fixture.h"
#include "game/hud/layout_tables.h"
#include "game/hud/race_hud_base.h"
#include "game/screen_elements/fade_overlay.h"

namespace {

// Fixture with one initialised overlay record in guest memory. The drawn colour is baseColour +
// rampColour, added as 32-bit words; a running fade changes the second, and the tests follow both
// the record and the queued packets.
class FadeOverlayTest : public vk8test::ElementTest {
 protected:
  void SetUp() override {
    ElementTest::SetUp();
    overlay_ = Next(sizeof(game::FadeOverlay));
    game::InitElementColourState(overlay_);
  }
  rex::GuestRef<game::FadeOverlay> O() const { return rex::GuestRef<game::FadeOverlay>(overlay_); }
  // Copies the whole record, so comparing two snapshots catches a change in any field.
  std::vector<uint8_t> Bytes() const {
    const uint8_t* p = rex::GuestToHost(overlay_);
    return std::vector<uint8_t>(p, p + sizeof(game::FadeOverlay));
  }
  // The colour of the one quad-list packet the overlay's draw queues, or 0.
  uint32_t DrawnColour() {
    // Emptying the queues first makes quads[0] belong to this draw, and leaves its packets for the
    // caller to inspect.
    ResetQueues();
    game::DrawElementIfVisible(overlay_);
    const auto quads = PacketsOfType(13);
    // 0 is also the colour of a quad faded to alpha 0, so a caller that must know whether
    // something was drawn has to count packets too.
    return quads.empty() ? 0 : U(quads[0].payload);
  }
  std::vector<std::array<float, 2>> ListCorners(const Packet& p) const {
    std::vector<std::array<float, 2>> corners;
    // Corners start 16 bytes into the payload and lie 16 bytes apart, x before y: corner 2 is read
    // at 48 and 52.
    for (uint32_t k = 0; k < 4; ++k) corners.push_back({F(p.payload + 16 + 16 * k), F(p.payload + 20 + 16 * k)});
    return corners;
  }
  uint32_t overlay_ = 0;
};

TEST_F(FadeOverlayTest, RectanglesQueueTheirOwnIdentityThenAColourOrTextureQuad) {
  // The last four arguments are left, top, right and bottom; a texture record of 0 gives a colour
  // quad, packet 13.
  game::DrawElementRect(0x80402010, 0, 300, 10, 100, 50);
  game::DrawElementRect(0x11223344, 0, 0, 0, 1, 1);
  ASSERT_EQ(Types(), (std::vector<uint32_t>{55, 13, 55, 13})) << "every rectangle sends identity";
  EXPECT_EQ(Matrix(Packets()[0]), Identity());
  const Packet first = Packets()[1];
  EXPECT_EQ(U(first.payload), 0x80402010u);
  EXPECT_EQ(ListCorners(first), (std::vector<std::array<float, 2>>{{300, 10}, {100, 10}, {100, 50}, {300, 50}}))
      << "right < left is kept as given";

  // A 300 x 70 texture is stretched whole over the rectangle.
  // Texture records: words naming a texture entry.
  const uint32_t entry = PutTextureEntry(Next(8), console::CreateTexture(device(), 300, 70, 1, 0, 0, 0x18280186, 0, 3));
  const uint32_t record = Next(4), empty = Next(4);
  WriteBE<uint32_t>(record, entry);
  WriteBE<uint32_t>(empty, PutTextureEntry(Next(8), 0));
  ResetQueues();
  game::DrawElementRect(0xFFFFFFFF, record, 10, 20, 110, 90);
  // A nonzero record is enough for packet 14, even when its entry names no texture; the size then
  // counts as 0 x 0.
  game::DrawElementRect(0xFFFFFFFF, empty, 10, 20, 110, 90);
  ASSERT_EQ(Types(), (std::vector<uint32_t>{55, 14, 55, 14}));
  auto texels = [&](const Packet& p) {
    std::vector<std::array<uint16_t, 2>> t;
    for (uint32_t k = 0; k < 4; ++k) t.push_back({ReadBE<uint16_t>(p.payload + 44 + 4 * k), ReadBE<uint16_t>(p.payload + 46 + 4 * k)});
    return t;
  };
  // Coordinates are whole texels, so a rectangle 100 wide still runs to 300 in the texture.
  EXPECT_EQ(texels(Packets()[1]), (std::vector<std::array<uint16_t, 2>>{{0, 0}, {300, 0}, {300, 70}, {0, 70}}));
  EXPECT_EQ(U(Packets()[1].payload + 8), entry);
  EXPECT_EQ(texels(Packets()[3]), (std::vector<std::array<uint16_t, 2>>(4, {0, 0}))) << "no texture behind the record";
}

TEST_F(FadeOverlayTest, AnInitialisedOverlayIsHiddenAndWrapsToFE000000WhenShown) {
  EXPECT_EQ(O()->visible, 0);
  EXPECT_EQ(uint32_t(O()->hold), 0u);
  EXPECT_EQ(uint32_t(O()->baseColour), 0xFF000000u);
  EXPECT_EQ(uint32_t(O()->rampColour), 0xFF000000u);
  EXPECT_EQ(float(O()->duration), 0.0f);
  EXPECT_EQ(DrawnColour(), 0u);
  EXPECT_TRUE(Types().empty());
  // A step does nothing on an idle overlay.
  const auto idle = Bytes();
  EXPECT_EQ(game::StepFadeOverlay(overlay_), 1);
  EXPECT_EQ(Bytes(), idle);

  O()->visible = 1;
  // 0xFF000000 + 0xFF000000 is 0x1FE000000, of which the low 32 bits remain.
  EXPECT_EQ(DrawnColour(), 0xFE000000u);
  ASSERT_EQ(Types(), (std::vector<uint32_t>{55, 13}));
  EXPECT_EQ(ListCorners(Packets()[1]), (std::vector<std::array<float, 2>>{{0, 0}, {1280, 0}, {1280, 720}, {0, 720}}));
}

TEST_F(FadeOverlayTest, AFadeFromBlackRampsTheAlphaDownForASecondAndRemovesTheOverlay) {
  rex::CallGuest(game::kStartFadeOverlayAddress, overlay_, game::kHudFadeLength);
  EXPECT_EQ(O()->visible, 1);
  EXPECT_EQ(uint32_t(O()->baseColour), 0xFF000000u);
  EXPECT_EQ(uint32_t(O()->rampColour), 0u);
  EXPECT_EQ(float(O()->duration), 3000.0f);
  EXPECT_EQ(float(O()->elapsed), 0.0f);
  EXPECT_EQ(DrawnColour(), 0xFF000000u) << "black before the first step";

  // The first step: elapsed 50, level trunc(50 x -255 / 3000) = -4.
  EXPECT_EQ(rex::CallGuest<int32_t>(game::kStepFadeOverlayAddress, overlay_), 1);
  EXPECT_EQ(float(O()->elapsed), 50.0f);
  // Level -4 in the top byte is 0xFC; added to 0xFF it wraps to 0xFB, which is alpha 255 - 4 =
  // 251.
  EXPECT_EQ(uint32_t(O()->rampColour), 0xFC000000u);
  EXPECT_EQ(DrawnColour(), 0xFB000000u);

  // 59 more steps reach 3000; the next one ends the fade.
  int steps = 1;
  // The count starts at 1 for the step above, and the limit of 100 ends the loop should elapsed
  // stop advancing.
  while (float(O()->elapsed) < 3000.0f && steps < 100) {
    game::StepFadeOverlay(overlay_);
    ++steps;
  }
  EXPECT_EQ(steps, 60);
  EXPECT_EQ(O()->visible, 1);
  EXPECT_EQ(uint32_t(O()->rampColour), 0x01000000u) << "level -255";
  EXPECT_EQ(DrawnColour(), 0u) << "0xFF000000 + 0x01000000: alpha 0";
  EXPECT_EQ(PacketsOfType(13).size(), 1u) << "still drawn";
  // The step that reaches 3000 still leaves the overlay drawn. The sixty-first hides it and clears
  // ramp and duration, after which further steps change nothing.
  game::StepFadeOverlay(overlay_);
  EXPECT_EQ(O()->visible, 0);
  EXPECT_EQ(uint32_t(O()->baseColour), 0xFF000000u);
  EXPECT_EQ(uint32_t(O()->rampColour), 0u);
  EXPECT_EQ(float(O()->duration), 0.0f);
  const auto ended = Bytes();
  game::StepFadeOverlay(overlay_);
  EXPECT_EQ(Bytes(), ended);
  EXPECT_EQ(DrawnColour(), 0u);
}

TEST_F(FadeOverlayTest, AHeldFadeEndsAtFullBlackAndStaysUntilAPlainFadeReplacesIt) {
  // A held fade runs the other way: the base stays 0 and the ramp climbs from 0 to 255, so the
  // picture goes to black.
  game::StartHeldFadeOverlay(overlay_, game::kHudFadeLength);
  EXPECT_EQ(uint32_t(O()->hold), 1u);
  EXPECT_EQ(uint32_t(O()->baseColour), 0u);
  for (int i = 0; i < 60; ++i) game::StepFadeOverlay(overlay_);
  EXPECT_EQ(float(O()->elapsed), 3000.0f);
  EXPECT_EQ(uint32_t(O()->rampColour), 0xFF000000u) << "level 255 at the end";
  // With the hold set, the ending step clears only the duration; the overlay stays visible and the
  // ramp keeps its full alpha.
  game::StepFadeOverlay(overlay_);
  EXPECT_EQ(O()->visible, 1);
  EXPECT_EQ(uint32_t(O()->baseColour), 0u);
  EXPECT_EQ(uint32_t(O()->rampColour), 0xFF000000u);
  EXPECT_EQ(float(O()->duration), 0.0f);
  EXPECT_EQ(DrawnColour(), 0xFF000000u) << "held black";

  // A step that overshoots the length writes 255 at most.
  game::StartHeldFadeOverlay(overlay_, game::kHudFadeLength);
  // 3040 x 255 / 3000 is 258.4; without a limit, 258 would overflow the top byte and leave alpha
  // 2.
  O()->elapsed = 2990.0f;
  game::StepFadeOverlay(overlay_);
  EXPECT_EQ(float(O()->elapsed), 3040.0f);
  EXPECT_EQ(uint32_t(O()->rampColour), 0xFF000000u);

  // A plain fade started in the middle of a held one clears the hold.
  game::StartHeldFadeOverlay(overlay_, game::kHudFadeLength);
  for (int i = 0; i < 10; ++i) game::StepFadeOverlay(overlay_);
  game::StartFadeOverlay(overlay_, game::kHudFadeLength);
  EXPECT_EQ(uint32_t(O()->hold), 0u);
  EXPECT_EQ(float(O()->elapsed), 0.0f);
  // Sixty steps reach the length and one more ends the fade; ending hidden shows that the hold no
  // longer applies.
  for (int i = 0; i < 61; ++i) game::StepFadeOverlay(overlay_);
  EXPECT_EQ(O()->visible, 0);
}

// A length of zero or less must leave the record unchanged byte for byte, whichever of the two
// starts is called.
TEST_F(FadeOverlayTest, AFadeOfNoLengthStartsNothing) {
  for (int32_t n : {0, -1, -3000}) {
    const auto before = Bytes();
    game::StartFadeOverlay(overlay_, n);
    game::StartHeldFadeOverlay(overlay_, n);
    EXPECT_EQ(Bytes(), before) << n;
  }
}

TEST_F(FadeOverlayTest, TheSpriteGroupStubDrawsTheElementThroughTheTable) {
  game::DrawHudSpriteGroups(element_);
  const auto direct = Types();
  // Copied before the queues are reset. The comparison covers packet types, count and sizes, not
  // payload contents.
  const auto direct_packets = Packets();
  ResetQueues();
  rex::CallGuest(game::kSpriteGroupDrawStubAddress, element_);
  EXPECT_EQ(Types(), direct);
  ASSERT_EQ(Packets().size(), direct_packets.size());
  for (std::size_t i = 0; i < direct_packets.size(); ++i) {
    ASSERT_EQ(Packets()[i].size, direct_packets[i].size);
  }
}

// The race HUD keeps a fade overlay: each race opens from black (the reset
// starts it), one colour quad a frame over the whole screen from the race
// HUD layer until the fade ends.
TEST_F(FadeOverlayTest, EachRaceOpensWithAFadeFromBlack) {
  vk8test::InstallRoutines(&game::RegisterHudRoutines);
  const uint32_t hud = Next(sizeof(game::RaceHudBase));
  game::ConstructRaceHudBase(hud);
  // The overlay is embedded in the HUD record, so its address is the HUD's plus the field offset.
  // The test starts the fade itself here.
  const uint32_t overlay = hud + uint32_t(offsetof(game::RaceHudBase, fade));
  game::InitElementColourState(overlay);
  game::StartFadeOverlay(overlay, game::kHudFadeLength);
  auto fade = rex::GuestRef<game::FadeOverlay>(overlay);
  EXPECT_EQ(fade->visible, 1);
  EXPECT_EQ(uint32_t(fade->hold), 0u);
  EXPECT_EQ(float(fade->duration), 3000.0f);
  std::vector<uint32_t> colours;
  for (int frame = 0; frame < 70; ++frame) {
    ResetQueues();
    // The step comes before the draw, so the first colour collected is already one step into the
    // fade.
    EXPECT_EQ(game::StepRaceHudLayer(hud), 0);
    game::DrawRaceHudLayer(hud);
    const auto quads = PacketsOfType(13);
    ASSERT_LE(quads.size(), 1u);
    if (quads.empty()) break;
    colours.push_back(U(quads[0].payload));
    EXPECT_EQ(Types().back(), 13u) << "drawn over the HUD, frame " << frame;
  }
  ASSERT_EQ(colours.size(), 60u) << "a second of frames, then no overlay";
  EXPECT_EQ(colours.front(), 0xFB000000u);
  for (std::size_t i = 1; i < colours.size(); ++i) {
    // A step is worth 4.25 levels, so the truncated level moves by at least 4 and neighbouring
    // frames cannot share an alpha.
    EXPECT_LT(colours[i] >> 24, colours[i - 1] >> 24) << "the alpha falls, frame " << i;
  }
  EXPECT_EQ(colours.back(), 0u) << "alpha 0 in the last frame";
  EXPECT_EQ(fade->visible, 0);
}

}  // namespace
