// Recording stand-ins for what the scene object types call outside their
// subsystem through the function table: the model draw and the movie layer
// operations with the movie texture packet, and the effect posts A, B and C of
// the emitting types. Every call is listed; the model draw keeps its
// arguments and its world matrix and returns the draw value; post B marks
// its block as having posted at the block's position + (0, 1, 0) while
// `post_b_emits` is set.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/particle_effects/effect_posts.h"
#include "game/render_queue/packet_writers.h"
#include "game/scene/scene_nodes.h"
#include "game/scene/ui_movie.h"
#include "guest_test.h"
#include "rex/ppc/guest_call.h"

namespace vk8test {

struct RecordedModelDraw {
  uint32_t model;
  std::array<float, 16> matrix;
  uint32_t drawValue;
  uint32_t context;
  uint32_t tint;
};

class SceneCallRecorder {
 public:
  // `movie_layer`: what the movie layer open returns (0: the open fails).
  explicit SceneCallRecorder(uint32_t movie_layer = 0) : movie_layer_(movie_layer) {
    Fake<&game::DrawModelInstance>([this](rex::PPCContext& ctx, uint8_t*) {
      RecordedModelDraw d{ctx.r3.u32, {}, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32};
      for (uint32_t i = 0; i < 16; ++i) d.matrix[i] = rex::Load<float>(ctx.r4.u32 + 4 * i);
      draws.push_back(d);
      ctx.r3.u64 = ctx.r5.u32;
    });
    Fake<&game::OpenMovieLayer>([this](rex::PPCContext& ctx, uint8_t*) {
      movie.push_back("open " + std::to_string(ctx.r4.u32));
      ctx.r3.u64 = movie_layer_;
    });
    Fake<&game::CloseMovieLayer>([this](rex::PPCContext&, uint8_t*) { movie.push_back("release"); });
    Fake<&game::PlayMovieLayer>([this](rex::PPCContext&, uint8_t*) { movie.push_back("play"); });
    Fake<&game::StopMovieLayer>([this](rex::PPCContext&, uint8_t*) { movie.push_back("stop"); });
    Fake<&game::PauseMovieLayer>(
        [this](rex::PPCContext& ctx, uint8_t*) { movie.push_back("pause " + std::to_string(ctx.r4.u32)); });
    Fake<&game::SetMovieLayerLoop>(
        [this](rex::PPCContext& ctx, uint8_t*) { movie.push_back("loop " + std::to_string(ctx.r4.u32)); });
    Fake<&game::GetMovieLayerFrameTexture>([this](rex::PPCContext& ctx, uint8_t*) {
      movie.push_back("texture " + std::to_string(ctx.r4.u32));
      ctx.r3.u64 = kTextureBase + 4 * ctx.r4.u32;
    });
    Fake<&game::QueueMovieTextures>([this](rex::PPCContext& ctx, uint8_t*) {
      movie.push_back("queue " + std::to_string(ctx.r4.u32 - kTextureBase) + " " +
                      std::to_string(ctx.r5.u32 - kTextureBase) + " " + std::to_string(ctx.r6.u32 - kTextureBase));
    });
    Fake<&game::PostEffectFromObjectB>([this](rex::PPCContext& ctx, uint8_t*) {
      posts.push_back({'B', ctx.r3.u32});
      auto b = rex::GuestRef<game::EffectEmitterBlock>(ctx.r3.u32);
      b->emitted = post_b_emits ? 1 : 0;
      for (int i = 0; i < 3; ++i) b->lastEmission[i] = float(b->position[i]) + (i == 1 ? 1.0f : 0.0f);
    });
    Fake<&game::PostEffectFromObjectA>([this](rex::PPCContext& ctx, uint8_t*) { posts.push_back({'A', ctx.r3.u32}); });
    Fake<&game::PostEffectFromObjectC>([this](rex::PPCContext& ctx, uint8_t*) { posts.push_back({'C', ctx.r3.u32}); });
  }

  struct Post {
    char which;      // 'A', 'B' or 'C'
    uint32_t block;  // the block handed over
  };

  // The texture of frame slot i is kTextureBase + 4 i.
  static constexpr uint32_t kTextureBase = 0x40FF0000;

  std::vector<RecordedModelDraw> draws;
  std::vector<std::string> movie;
  std::vector<Post> posts;
  bool post_b_emits = true;

 private:
  template <auto Fn> void Fake(FakeRoutine routine) { fakes_.Add(rex::HostRoutineAddress<Fn>(), std::move(routine)); }

  uint32_t movie_layer_;
  FakeRoutines fakes_;
};

}  // namespace vk8test
