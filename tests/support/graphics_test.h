// The graphics manager on the Direct3D stand-in: the library's routines and
// ours in the function table, the graphics image data (the 3D views' and
// the sky's too) written, the render globals, our data block and the
// pass-manager word zeroed again after the test. Start() runs the manager's start-up; the
// tear-down shuts it down when a device is left.
#pragma once

#include <bit>
#include <cstring>
#include <utility>
#include <variant>
#include <vector>

#include "console/d3d.h"
#include "d3d_test.h"
#include "game/graphics_device/graphics_data.h"
#include "game/graphics_device/graphics_manager.h"
#include "game/graphics_device/render_globals.h"
#include "game/graphics_device/target_records.h"
#include "game/math/math_data.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/draw_slots.h"
#include "game/render_handlers/packet_handlers.h"
#include "game/render_handlers/render_constants.h"
#include "game/render_handlers/sky_data.h"
#include "game/render_queue/pass_manager.h"
#include "game/render_queue/screen_pass_data.h"
#include "guest_test.h"

namespace vk8test {

class GraphicsTest : public GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    console::ResetDirect3DForTesting();
    InstallRoutines(&console::RegisterDirect3DRoutines);
    InstallRoutines(&game::RegisterGraphicsDeviceRoutines);
    InstallRoutines(&game::RegisterRenderHandlerRoutines);
    Zero(game::kGraphicsManagerGlobalsAddress, sizeof(game::GraphicsManagerGlobals));
    Zero(game::kGraphicsDeviceDataBlock, game::kOwnDataBlockSize);
    Zero(game::kGraphicsImageData, game::kGraphicsImageDataEnd - game::kGraphicsImageData);
    Zero(game::kGraphicsViewImageData, game::kGraphicsViewImageDataEnd - game::kGraphicsViewImageData);
    Zero(game::kPassManagerInstance, 4);
    Zero(game::kScreenPassConstants, game::kScreenPassImageDataEnd - game::kScreenPassConstants);
    Zero(game::kBlurPassBlock, game::kScreenPassDataEnd - game::kBlurPassBlock);
    game::WriteTargetClassTables();
    game::WriteGraphicsImageData();
    game::WriteGraphicsViewImageData();
    game::WriteMathImageData();
    game::WriteScreenPassImageData();
    Zero(game::kDrawParamConstants, game::kDrawParamConstantsEnd - game::kDrawParamConstants);
    game::WriteDrawParamConstants();
    Zero(game::kSkyImageData, game::kSkyImageDataEnd - game::kSkyImageData);
    game::WriteSkyImageData();
    // The draw-slot table the start-up makes, its data and what it fills.
    Zero(game::kDrawSlotImageData, game::kDrawSlotImageDataEnd - game::kDrawSlotImageData);
    game::WriteDrawSlotData();
    Zero(game::kDrawParamBlock, sizeof(game::DrawParamBlock));
    Zero(game::kDrawSlotVectors, game::kDrawSlotTablesEnd - game::kDrawSlotVectors);
    Zero(game::RenderStateTrackFlags, 4 * game::kRenderStateTrackCount);
  }
  void TearDown() override {
    for (uint32_t texture : entry_textures_) console::ReleaseResource(texture);
    entry_textures_.clear();
    if (globals()->Device != 0) game::ShutdownGraphicsManager();
    console::ResetDirect3DForTesting();
    GuestMemoryTest::TearDown();
  }

  void Start() { ASSERT_EQ(game::InitGraphicsManager(), 0); }
  rex::GuestRef<game::GraphicsManagerGlobals> globals() const { return game::GraphicsGlobals(); }
  uint32_t device() const { return globals()->Device; }
  rex::GuestRef<game::TargetExtent> extent() const { return rex::GuestRef<game::TargetExtent>(globals()->TargetExtent); }
  template <typename Command> std::vector<Command> Recorded() const { return RecordedCommands<Command>(device()); }
  // The frame being recorded.
  const rex::graphics::FrameRecord& Frame() const { return *console::PendingFrame(device()); }
  // Where the frame's commands stand now, and the commands of one kind
  // recorded since such a mark.
  std::size_t Mark() const { return Frame().commands().size(); }
  template <typename Command> std::vector<Command> RecordedSince(std::size_t mark) const {
    std::vector<Command> found;
    const auto& commands = Frame().commands();
    for (std::size_t i = mark; i < commands.size(); ++i) {
      if (const auto* c = std::get_if<Command>(&commands[i])) found.push_back(*c);
    }
    return found;
  }
  // The parts drawn since `seen` (which moves past them) by their index
  // counts, for geometry whose part k draws 3(k + 1) indices
  // (FourPartGeometry).
  std::vector<uint32_t> CountedPartsDrawn(std::size_t& seen) const {
    const auto draws = Recorded<rex::graphics::IndexedDraw>();
    std::vector<uint32_t> parts;
    for (std::size_t i = seen; i < draws.size(); ++i) parts.push_back(draws[i].index_count / 3 - 1);
    seen = draws.size();
    return parts;
  }
  // The state changes recorded since a mark, in call order: render state n
  // as {n, value}, sampler state n of sampler s as {SamplerStateKey(s, n),
  // value}.
  static constexpr uint32_t SamplerStateKey(uint32_t sampler, uint32_t state) { return 1000 + 100 * sampler + state; }
  std::vector<std::pair<uint32_t, uint32_t>> StatesSince(std::size_t mark) const {
    std::vector<std::pair<uint32_t, uint32_t>> states;
    const auto& commands = Frame().commands();
    for (std::size_t i = mark; i < commands.size(); ++i) {
      if (const auto* s = std::get_if<rex::graphics::RenderStateSet>(&commands[i])) {
        states.emplace_back(s->state, s->value);
      } else if (const auto* t = std::get_if<rex::graphics::SamplerStateSet>(&commands[i])) {
        states.emplace_back(SamplerStateKey(t->sampler, t->state), t->value);
      }
    }
    return states;
  }
  // Component c of pixel-shader register `reg` in the device's constant copy.
  float PixelConstant(uint32_t reg, uint32_t c) const {
    return rex::GuestRef<console::GraphicsDevice>(device())->PixelConstants[reg][c];
  }
  // The surface bound as render target `slot` (without keeping a reference).
  uint32_t BoundSurface(uint32_t slot) const {
    const uint32_t surface = console::GetRenderTarget(device(), slot);
    if (surface != 0) console::ReleaseResource(surface);
    return surface;
  }
  uint32_t BoundDepth() const {
    const uint32_t surface = console::GetDepthStencilSurface(device());
    if (surface != 0) console::ReleaseResource(surface);
    return surface;
  }
  static rex::GuestRef<console::SurfaceRecord> Surface(uint32_t surface) {
    return rex::GuestRef<console::SurfaceRecord>(surface);
  }
  static rex::GuestRef<game::TargetTexture> Target(uint32_t record) {
    return rex::GuestRef<game::TargetTexture>(record);
  }
  // A word and a float of a recorded draw's vertices (guest byte order), at
  // a byte offset into them.
  uint32_t DrawnWord(const rex::graphics::ImmediateDraw& draw, uint32_t offset) const {
    const auto bytes = console::PendingFrame(device())->Data(draw.vertices);
    EXPECT_LE(offset + 4, bytes.size());
    if (offset + 4 > bytes.size()) return 0;
    return uint32_t(bytes[offset]) << 24 | uint32_t(bytes[offset + 1]) << 16 | uint32_t(bytes[offset + 2]) << 8 |
           bytes[offset + 3];
  }
  float DrawnFloat(const rex::graphics::ImmediateDraw& draw, uint32_t offset) const {
    return std::bit_cast<float>(DrawnWord(draw, offset));
  }
  // Writes a texture entry at `entry`: the texture (0: none) and no pixel
  // memory. The texture is released before the manager shuts down.
  uint32_t PutTextureEntry(uint32_t entry, uint32_t texture) {
    if (texture != 0) entry_textures_.push_back(texture);
    WriteBE<uint32_t>(entry, texture);
    WriteBE<uint32_t>(entry + 4, 0);
    return entry;
  }
  static bool Live(uint32_t resource) {
    for (const auto& r : console::LiveResources()) {
      if (r.address == resource) return true;
    }
    return false;
  }

 private:
  std::vector<uint32_t> entry_textures_;
  void Zero(uint32_t address, uint32_t size) {
    Claim(address, size);
    std::memset(rex::GuestToHost(address), 0, size);
  }
};

}  // namespace vk8test
