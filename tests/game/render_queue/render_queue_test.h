// The render queue on the graphics manager's fixture: its routines, the 3D
// view's, the handlers' and the thread class's in the function table, its
// class tables and image data written, and its globals (and those of given
// address it uses) zeroed again after the test. Packets are written with
// the queue's own framing.
#pragma once

#include <bit>
#include <cstdint>
#include <initializer_list>

#include "game/effect_modules/module_lock.h"
#include "game/main_loop/static_initialisers.h"
#include "game/particle_effects/effect_groups.h"
#include "game/common/common.h"
#include "game/render_handlers/draw_state.h"
#include "game/render_handlers/packet_handlers.h"
#include "game/render_handlers/sprite_states.h"
#include "game/render_queue/command_queue.h"
#include "game/render_queue/render_queue_data.h"
#include "game/render_queue/render_thread.h"
#include "game/threads/thread_object.h"
#include "game/view_render/inset_view.h"
#include "game/view_render/view_frame.h"
#include "game/view_render/view_projection.h"
#include "game/view_render/view_render.h"
#include "graphics_test.h"

namespace vk8test {

// Where a sprite group's end restores the 2D default states: its alpha-test
// states come before its blend states (render state 15 right after 26),
// while a group's begin sets blending first.
template <typename Commands> bool IsRestoreMark(const Commands& commands, std::size_t i) {
  const auto* state = std::get_if<rex::graphics::RenderStateSet>(&commands[i]);
  if (state == nullptr || state->state != 15 || i == 0) return false;
  const auto* before = std::get_if<rex::graphics::RenderStateSet>(&commands[i - 1]);
  return before != nullptr && before->state == 26;
}

class RenderQueueTest : public GraphicsTest {
 protected:
  // Fixture area: slots, draw records and payload sources.
  static constexpr uint32_t kArea = 0x41000000;

  void SetUp() override {
    GraphicsTest::SetUp();
    InstallRoutines(&game::RegisterRenderQueueRoutines);
    InstallRoutines(&game::RegisterRenderHandlerRoutines);
    InstallRoutines(&game::RegisterViewRenderRoutines);
    InstallRoutines(&game::RegisterThreadRoutines);
    InstallRoutines(&game::RegisterCommonRoutines);
    InstallRoutines(&game::RegisterParticleEffectRoutines);
    // The effect modules' locks, which the start-up's static initialisers
    // set up in the program: the frame hand-over swaps effect group A.
    for (int position : game::kEffectModuleLockPositions) game::InitLock(game::ModuleLockAt(position));
    Claim(game::kRenderQueueDataBlock, game::kRenderQueueDataEnd - game::kRenderQueueDataBlock);
    Claim(game::kRenderHandlersDataBlock, 0x40);
    Claim(game::kRenderQueueImageData, game::kRenderQueueImageDataEnd - game::kRenderQueueImageData);
    Claim(game::kQueueSetClassTable, 4 * game::kQueueSetClassSlots);
    Claim(game::kSingleQueueSetClassTable, 4 * game::kQueueSetClassSlots);
    Claim(game::kViewFrameClassTable, 4 * game::kQueueSetClassSlots);
    for (uint32_t word : {game::kRendererPointer, game::kFeedbackCellPointer, game::kCurrentNodeListKey,
                          game::kViewNodesActive, game::kCurrentDrawContext}) {
      WriteBE<uint32_t>(word, 0);
    }
    for (uint32_t constant : {game::kViewFieldOfView, game::kViewAspect, game::kViewNear, game::kViewFar}) {
      Claim(constant, 4);
    }
    Claim(game::kTwoCameraAspect, game::kViewImageDataEnd - game::kTwoCameraAspect);
    Claim(game::kInsetImageDataFirst, game::kInsetImageDataEnd - game::kInsetImageDataFirst);
    game::WriteViewImageData();
    game::WriteInsetImageData();
    game::WriteRenderQueueImageData();
    game::WriteRenderQueueClassTables();
    game::WriteViewRenderClassTables();
    game::WriteThreadObjectClassTable();
  }

  // A new queue in a slot of the fixture area.
  uint32_t NewQueue(uint32_t draw_context = 0, uint32_t flags = 0) {
    const uint32_t slot = Next(4);
    game::CreateCommandQueue(slot, game::kCommandQueueCapacity, draw_context, flags, 0);
    return slot;
  }
  // A DrawContext with a ShadeRecord and a DrawState of the fixture area.
  uint32_t NewDrawContext() {
    const uint32_t shade = Next(sizeof(game::ShadeRecord));
    const uint32_t state = Next(sizeof(game::DrawState));
    const uint32_t context = Next(sizeof(game::DrawContext));
    WriteBE<uint32_t>(context, shade);
    WriteBE<uint32_t>(context + 4, state);
    return context;
  }
  // A packet of whole words; returns the payload address.
  static uint32_t Packet(uint32_t slot, uint32_t type, std::initializer_list<uint32_t> words) {
    const uint32_t payload = game::BeginPacketIfFits(slot, type, uint32_t(4 * words.size()));
    EXPECT_NE(payload, 0u) << "packet " << type;
    uint32_t at = payload;
    for (uint32_t word : words) {
      rex::Store<uint32_t>(at, word);
      at += 4;
    }
    game::EndCommandPacket(slot, at);
    return payload;
  }
  static uint32_t FloatBits(float value) { return std::bit_cast<uint32_t>(value); }
  static uint32_t QueueOf(uint32_t slot) { return rex::Load<uint32_t>(slot); }
  static rex::GuestRef<game::CommandQueue> Queue(uint32_t slot) {
    return rex::GuestRef<game::CommandQueue>(QueueOf(slot));
  }
  // Frees what NewQueue made.
  static void Release(uint32_t slot) { game::ReleaseCommandQueue(slot); }

  uint32_t Next(uint32_t size) {
    const uint32_t at = next_;
    next_ += (size + 15) & ~15u;
    Claim(at, size);
    return at;
  }

 private:
  uint32_t next_ = kArea;
};

}  // namespace vk8test
