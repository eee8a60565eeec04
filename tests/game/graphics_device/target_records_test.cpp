// Render-target records: tile counts, surfaces, binds, resolves and the
// capture target's two textures, reached through their class tables.
#include "graphics_test.h"
#include "rex/memory/guest_heap.h"

namespace {

namespace rg = rex::graphics;
using vk8test::GraphicsTest;

class TargetRecordTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Start();
  }
  // The routine is looked up through the record's own class table and gets the record as its first
  // argument, so one helper serves both plain and capture targets.
  static void Call(uint32_t record, uint32_t slot) { rex::CallGuest(game::VirtualRoutine(record, slot), record); }
  static uint32_t TextureOf(uint32_t record) {
    return rex::CallGuest<uint32_t>(game::VirtualRoutine(record, game::kTargetTextureSlot), record);
  }
  // 0 stands for no resolve so far; back() on an empty list would be undefined.
  uint32_t LastResolvedTexture() const {
    const auto resolves = Recorded<rg::ResolveTarget>();
    return resolves.empty() ? 0 : resolves.back().texture;
  }
};

TEST(SurfaceTiles, CountsTilesOfEightyBySixteenPixelsAtFourBytes) {
  struct Case {
    uint32_t width, height, format, multisample, tiles;
  };
  // A tile holds 80 x 16 x 4 = 5120 bytes. 1440 x 800 gives 18 x 50 = 900 tiles, and twice that at
  // 8 bytes a pixel. For 1280 x 720, type 1 doubles the rows to 1440, so 16 x 90 = 1440 tiles;
  // type 2 doubles the width as well, so 32 x 90 = 2880.
  const Case cases[] = {
      {1440, 800, 0x18280186, 0, 900},    // 18 tiles across, 800 rows
      {1440, 800, 0x182801A0, 0, 1800},   // layout 32: 8 bytes a pixel
      {1440, 800, 0x18280195, 0, 1800},   // layout 21
      {1440, 800, 0x182801A5, 0, 1800},   // layout 37
      {1280, 720, 0x18280186, 1, 1440},   // multisampled: twice the rows
      {1280, 720, 0x18280186, 2, 2880},   // type 2: twice the width too
      {320, 90, 0x18280186, 0, 24},       // 4 tiles across, 96 rows
      {81, 1, 0x18280186, 0, 2},          // partial tiles count whole
      {0, 0, 0x18280186, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(game::GetSurfaceTileCount(c.width, c.height, c.format, c.multisample), c.tiles)
        << c.width << " x " << c.height << " format " << std::hex << c.format << " ms " << c.multisample;
  }
  // The rows are masked to 28 bits: a height past 0x0FFFFFF0 wraps there.
  EXPECT_EQ(game::ComputeSurfaceTiles(80, 0xFFFFFFF0, 0x18280186, 0), 0x0FFFFFF0u * 320 / 5120);
}

TEST_F(TargetRecordTest, AMultisampledTargetPadsItsSurfaceButKeepsItsSize) {
  const uint32_t record = game::CreateTargetTexture(1280, 720, 0x18280186, 7, 1);
  ASSERT_NE(record, 0u);
  const auto surface = Surface(Target(record)->surface);
  EXPECT_EQ(uint32_t(surface->Width), 1280u);
  // 736 is the next multiple of 32 above 720; the record and its texture keep 720.
  EXPECT_EQ(uint32_t(surface->Height), 736u);
  EXPECT_EQ(uint32_t(surface->MultisampleType), 1u);
  EXPECT_EQ(uint32_t(surface->TileBase), 7u);
  EXPECT_EQ(uint32_t(Target(record)->width), 1280u);
  EXPECT_EQ(uint32_t(Target(record)->height), 720u);
  // A new record holds -1 until a bind stores its slot here.
  EXPECT_EQ(int32_t(Target(record)->boundSlot), -1);
  const uint32_t texture = Target(record)->texture;
  EXPECT_EQ(uint32_t(rex::GuestRef<console::TextureHeader>(texture)->Height), 720u);

  // Read before the release, because the record that holds this address is freed by it.
  const uint32_t surface_address = Target(record)->surface;
  game::ReleaseTargetObject(record);
  EXPECT_FALSE(Live(texture));
  EXPECT_FALSE(Live(surface_address));
  EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(record), 0u);
  game::ReleaseTargetObject(0);  // nothing
}

TEST_F(TargetRecordTest, BindingRecordsTheSlotAndTheExtentAndResolveReadsThatSlot) {
  const uint32_t reduced = globals()->ReducedTargetA;
  // Never bound: the resolve reads slot 0.
  Call(reduced, game::kTargetResolveSlot);
  auto resolves = Recorded<rg::ResolveTarget>();
  ASSERT_EQ(resolves.size(), 1u);
  EXPECT_EQ(resolves[0].source_slot, 0u);
  EXPECT_EQ(resolves[0].texture, uint32_t(Target(reduced)->texture));

  // The bind routine takes the device and the slot after the record. Slot 2 keeps the later
  // resolve apart from the slot 0 that an unbound record falls back to.
  rex::CallGuest(game::VirtualRoutine(reduced, game::kTargetBindSlot), reduced, device(), 2u);
  EXPECT_EQ(BoundSurface(2), uint32_t(Target(reduced)->surface));
  EXPECT_EQ(uint32_t(globals()->BoundTargets[2]), reduced);
  EXPECT_EQ(int32_t(Target(reduced)->boundSlot), 2);
  EXPECT_EQ(uint32_t(extent()->width), 320u);
  EXPECT_EQ(uint32_t(extent()->height), 180u);
  EXPECT_EQ(uint32_t(extent()->sceneWidth), 1440u) << "only words 0 and 1 follow the bind";
  Call(reduced, game::kTargetResolveSlot);
  resolves = Recorded<rg::ResolveTarget>();
  EXPECT_EQ(resolves.back().source_slot, 2u);
  EXPECT_EQ(TextureOf(reduced), uint32_t(Target(reduced)->texture));
  Call(reduced, game::kTargetEmptySlot);  // does nothing
}

// The record's current index picks the texture: a recapture flips it, and both the resolve and the
// texture query follow it. Resolving alone does not move it.
TEST_F(TargetRecordTest, ACaptureTargetResolvesIntoItsTwoTexturesInTurn) {
  const uint32_t display = globals()->DisplayTarget;
  const auto d = rex::GuestRef<game::CaptureTarget>(display);
  const uint32_t first = d->textures[0], second = d->textures[1];
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, first);
  // Kept here because the recapture replaces the field, while the old surface's count is checked
  // again afterwards.
  const uint32_t back_buffer = d->capturedSurface;
  EXPECT_EQ(uint32_t(rex::GuestRef<console::SurfaceRecord>(back_buffer)->ReferenceCount), 2u)
      << "the device's and the record's";

  Call(display, game::kTargetResolveSlot);
  EXPECT_EQ(LastResolvedTexture(), first);
  EXPECT_EQ(TextureOf(display), first);
  // The index runs 1, 0, 1, so the textures go second, first, second: the later rounds show that
  // the index wraps and does not stick at 1.
  for (uint32_t frame = 1; frame <= 3; ++frame) {
    game::RecaptureDisplaySurface(display, device());
    EXPECT_EQ(uint32_t(d->currentIndex), frame % 2);
    Call(display, game::kTargetResolveSlot);
    const uint32_t expected = frame % 2 ? second : first;
    EXPECT_EQ(LastResolvedTexture(), expected) << frame;
    EXPECT_EQ(TextureOf(display), expected) << frame;
  }
  // The recapture took the scene target (bound at start-up) and let the
  // back buffer go.
  EXPECT_EQ(uint32_t(d->capturedSurface), uint32_t(Target(globals()->SceneTarget)->surface));
  // Down from 2: the record's reference is gone and the device's remains.
  EXPECT_EQ(uint32_t(rex::GuestRef<console::SurfaceRecord>(back_buffer)->ReferenceCount), 1u);

  // Binding it makes its captured surface current with its own size.
  rex::CallGuest(game::VirtualRoutine(display, game::kTargetBindSlot), display, device(), 1u);
  EXPECT_EQ(BoundSurface(1), uint32_t(d->capturedSurface));
  EXPECT_EQ(uint32_t(extent()->width), 1280u);
  EXPECT_EQ(uint32_t(globals()->BoundTargets[1]), display);
}

// First means before the present: the control packet goes into the frame still being recorded, and
// the present then closes that frame, which makes the packet its last command. Sent after the
// present, it would land in the next frame.
TEST_F(TargetRecordTest, PresentSendsTheControlPacketFirst) {
  const uint32_t dev = device();
  game::PresentCaptureTarget(globals()->DisplayTarget, dev);
  const auto frame = console::LastPresentedFrame(dev);
  ASSERT_NE(frame, nullptr);
  ASSERT_FALSE(frame->commands().empty());
  const auto* packet = std::get_if<rg::ControlPacket>(&frame->commands().back());
  ASSERT_NE(packet, nullptr) << "the packet ends the presented frame";
  EXPECT_EQ(packet->words[0], 0u);
  EXPECT_EQ(packet->words[1], 64u);
  EXPECT_EQ(packet->words[2], 64u);
  // The next frame is already open, and a number exactly one higher shows that the call presented
  // once.
  EXPECT_EQ(console::PendingFrame(dev)->frame_number(), frame->frame_number() + 1);
}

}  // namespace
