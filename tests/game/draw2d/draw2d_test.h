// Fixture of the 2D layer and text tests: the renderer's main view whose 2D
// queue (layer 1) records every packet, the game object that names the
// renderer, the 2D layer's image data, the target set and the FontSystem
// with its buffers, and a font loader for blocks of font_blocks.h.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../render_queue/render_queue_test.h"
#include "console/heap.h"
#include "font_blocks.h"
#include "game/draw2d/font_system.h"
#include "game/draw2d/layer_2d.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/render_queue/command_queue.h"
#include "game/scene/texture_registry.h"
#include "game/view_render/view_render.h"

namespace vk8test {

class Draw2dTest : public RenderQueueTest {
 protected:
  void SetUp() override {
    RenderQueueTest::SetUp();
    Start();
    InstallRoutines(&game::RegisterDraw2dRoutines);
    InstallRoutines(&game::RegisterSceneRoutines);
    Claim(game::kDraw2dImageData, game::kDraw2dImageDataEnd - game::kDraw2dImageData);
    Claim(game::kTargetSet2d, sizeof(game::TargetSet2d));
    Claim(game::kFontSystem, sizeof(game::FontSystem));
    game::WriteDraw2dPointers();
    game::WriteFontImageData();
    renderer_ = Next(sizeof(game::Renderer));
    view_ = game::CreateView(Next(game::kRenderViewBytes), 0);
    rex::GuestRef<game::Renderer>(renderer_)->mainView = view_;
    const uint32_t object = Next(sizeof(game::GameObject));
    rex::GuestRef<game::GameObject>(object)->renderer = renderer_;
    WriteBE<uint32_t>(game::kGameObjectPointer, object);
    game::InitFontSystem(game::kFontSystem);
    game::CreateFontSystemBuffers(game::kFontSystem);
  }
  void TearDown() override {
    game::ReleaseFontSystemBuffers(game::kFontSystem);
    game::DestroyView(view_);
    RenderQueueTest::TearDown();
  }

  static rex::GuestRef<game::FontSystem> Font() { return rex::GuestRef<game::FontSystem>(game::kFontSystem); }
  static rex::GuestRef<game::TargetSet2d> Set() { return rex::GuestRef<game::TargetSet2d>(game::kTargetSet2d); }

  // The font block in a heap allocation of its own size; LoadFontData's
  // result.
  int32_t LoadFont(const std::vector<uint8_t>& bytes, uint32_t* where = nullptr) {
    const uint32_t block = console::malloc(uint32_t(bytes.size()));
    EXPECT_NE(block, 0u);
    std::memcpy(rex::GuestToHost(block), bytes.data(), bytes.size());
    // The allocation's slack after the data holds no zero words.
    const uint32_t extent = console::HeapBytesFrom(block);
    if (extent > bytes.size()) std::memset(rex::GuestToHost(block + uint32_t(bytes.size())), 0xFF, extent - bytes.size());
    if (where != nullptr) *where = block;
    return game::LoadFontData(game::kFontSystem, block, 0);
  }
  int32_t LoadFont(const FontContent& content, uint32_t* where = nullptr) { return LoadFont(BuildFontBlock(content), where); }

  // Face textures: an array of one texture record per face.
  void SetFaceTextures(std::initializer_list<uint32_t> records) {
    const uint32_t array = Next(4 * uint32_t(records.size()));
    uint32_t at = array;
    for (uint32_t r : records) {
      WriteBE<uint32_t>(at, r);
      at += 4;
    }
    Font()->faceTextures = array;
  }

  uint32_t Layer1() const {
    auto v = rex::GuestRef<game::RenderView>(view_);
    return v->layer1[v->index];
  }
  uint32_t Layer0() const {
    auto v = rex::GuestRef<game::RenderView>(view_);
    return v->layer0[v->index];
  }
  struct Packet {
    uint32_t type = 0, size = 0, payload = 0;
  };
  static std::vector<Packet> PacketsOf(uint32_t slot) {
    auto q = Queue(slot);
    std::vector<Packet> packets;
    for (uint32_t p = q->data; p < q->end;) {
      const uint32_t size = rex::Load<uint32_t>(p + 4);
      packets.push_back({rex::Load<uint32_t>(p), size, p + 8});
      p += uint32_t(game::PacketBytes(size));
    }
    return packets;
  }
  std::vector<Packet> Packets() const { return PacketsOf(Layer1()); }
  std::vector<uint32_t> Types() const {
    std::vector<uint32_t> types;
    for (const Packet& p : Packets()) types.push_back(p.type);
    return types;
  }
  std::vector<Packet> PacketsOfType(uint32_t type) const {
    std::vector<Packet> found;
    for (const Packet& p : Packets()) {
      if (p.type == type) found.push_back(p);
    }
    return found;
  }
  void ResetQueues() {
    game::ResetCommandQueue(Layer1());
    game::ResetCommandQueue(Layer0());
  }
  float F(uint32_t at) const { return std::bit_cast<float>(ReadBE<uint32_t>(at)); }
  uint32_t U(uint32_t at) const { return ReadBE<uint32_t>(at); }
  // The 16 floats of a transform packet (55).
  std::vector<float> Matrix(const Packet& p) const {
    std::vector<float> m;
    for (uint32_t i = 0; i < 16; ++i) m.push_back(F(p.payload + 4 * i));
    return m;
  }
  static std::vector<float> Identity() {
    std::vector<float> m(16, 0.0f);
    for (int i = 0; i < 4; ++i) m[5 * i] = 1.0f;
    return m;
  }

  uint32_t renderer_ = 0, view_ = 0;
};

}  // namespace vk8test
