// The graphics manager started, the mesh constants written, the render
// handlers' mesh globals zeroed again after each test, and a current draw
// context whose draw state starts with identity matrices.
#pragma once

#include <cstring>
#include <vector>

#include "console/heap.h"
#include "game/render_handlers/draw_params.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/mesh_data.h"
#include "graphics_test.h"

namespace vk8test {

class MeshTest : public GraphicsTest {
 protected:
  static constexpr uint32_t kContext = 0x40020000;
  static constexpr uint32_t kState = 0x40021000;

  void SetUp() override {
    GraphicsTest::SetUp();
    Start();
    Claim(game::kRenderHandlersDataBlock + 0x2000, 0x1000);
    Claim(game::kDrawParamBlock, 0x200);
    Claim(game::kMeshDrawMode, 0x90);
    Claim(game::kMeshImageData, game::kMeshImageDataEnd - game::kMeshImageData);
    game::WriteMeshImageData();
    WriteBE<uint32_t>(kContext, 0);
    WriteBE<uint32_t>(kContext + 4, kState);
    Claim(kState, sizeof(game::DrawState));
    for (uint32_t m = 0; m < 11; ++m) Identity(kState + 64 * m);
    WriteBE<uint32_t>(game::kCurrentDrawContext, kContext);
  }
  void TearDown() override {
    WriteBE<uint32_t>(game::kCurrentDrawContext, 0);
    GraphicsTest::TearDown();
  }

  rex::GuestRef<game::DrawState> State() { return rex::GuestRef<game::DrawState>(kState); }
  void Identity(uint32_t matrix) {
    for (uint32_t i = 0; i < 16; ++i) WriteBE<float>(matrix + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  }
  // Copies bytes into a heap block of their size.
  uint32_t Place(const std::vector<uint8_t>& bytes) {
    const uint32_t block = console::malloc(uint32_t(bytes.size()));
    EXPECT_NE(block, 0u);
    std::memcpy(rex::GuestToHost(block), bytes.data(), bytes.size());
    return block;
  }
  uint32_t Word(uint32_t address) const { return ReadBE<uint32_t>(address); }
};

}  // namespace vk8test
