// Fixture of the movie layer tests: the renderer's main view whose 2D
// queue the layers draw into, the movie layer table started, the layers'
// image data, and helpers that write the movie resource's state and
// picture words and read the queued packets back.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "../render_queue/render_queue_test.h"
#include "game/main_loop/game_run.h"
#include "game/draw2d/font_system.h"
#include "game/main_loop/main_loop_data.h"
#include "game/media_platform/media_globals.h"
#include "game/movie/movie_player.h"
#include "game/render_queue/command_queue.h"
#include "game/scene/movie_text_layers.h"
#include "game/scene/texture_registry.h"
#include "game/scene/ui_movie.h"
#include "game/view_render/view_render.h"

namespace vk8test {

class MovieLayerTest : public vk8test::RenderQueueTest {
 protected:
  // Three different values, so a key read back from a packet tells which frame it came from.
  static constexpr uint32_t kFrameKeys[3] = {0xA0, 0xA1, 0xA2};

  void SetUp() override {
    RenderQueueTest::SetUp();
    Start();
    Claim(game::kSceneDataBlock + 0x8000, sizeof(game::MovieLayerTable));
    Claim(game::kMovieLayerClassTable, game::kMovieLayerImageDataEnd - game::kMovieLayerClassTable);
    Claim(game::kMovieImageData, game::kMovieImageDataEnd - game::kMovieImageData);
    game::WriteMovieLayerClassTable();
    game::WriteMovieLayerImageData();
    game::WriteMovieImageData();
    Claim(game::kSubtitleLayerClassTable, game::kMovieTextImageDataEnd - game::kSubtitleLayerClassTable);
    Claim(game::kTextRollWidthState, sizeof(game::TextRollWidthState));
    Claim(game::kFontSystem, sizeof(game::FontSystem));
    game::WriteMovieTextLayerClassTables();
    game::WriteMovieTextLayerImageData();
    vk8test::InstallRoutines(&game::RegisterSceneRoutines);
    // The media layer that the movie player's start brings up.
    vk8test::InstallRoutines(&game::RegisterMediaPlatformRoutines);
    Claim(game::kMediaPlatformDataBlock, game::kOwnDataBlockSize);
    game::WriteMediaPlatformData();
    renderer_ = Next(sizeof(game::Renderer));
    view_ = game::CreateView(Next(game::kRenderViewBytes), 0);
    rex::GuestRef<game::Renderer>(renderer_)->mainView = view_;
    // Links the chain from the global pointer to the game object, the renderer and its main view,
    // so code that starts at kGameObjectPointer reaches view_.
    const uint32_t object = Next(sizeof(game::GameObject));
    rex::GuestRef<game::GameObject>(object)->renderer = renderer_;
    WriteBE<uint32_t>(game::kGameObjectPointer, object);
    frames_ = Next(16);
    // Each record is a single big-endian word: record 2 lies at frames_ + 8 and holds 0xA2.
    for (uint32_t k = 0; k < 3; ++k) WriteBE<uint32_t>(frames_ + 4 * k, kFrameKeys[k]);
    game::StartUiMovie(game::kMovieLayerTable, 0);
  }
  void TearDown() override {
    // The player stops while the view still exists, and the base fixture, which supplied the
    // view's guest memory, goes last.
    game::StopMoviePlayer();
    game::DestroyView(view_);
    RenderQueueTest::TearDown();
  }

  rex::GuestRef<game::MovieLayerTable> Table() const { return rex::GuestRef<game::MovieLayerTable>(game::kMovieLayerTable); }
  // Writes the state word inside the layer's video part, so a test picks a playback state without
  // playing a movie.
  void SetState(uint32_t layer, int32_t state) {
    WriteBE<int32_t>(layer + game::kMovieLayerVideo + game::kVideoStateOffset, state);
  }
  int32_t State(uint32_t layer) const { return ReadBE<int32_t>(layer + game::kMovieLayerVideo + game::kVideoStateOffset); }
  // A picture of width x height whose three frame textures are records
  // holding kFrameKeys.
  void SetPicture(uint32_t layer, int32_t width, int32_t height) {
    const uint32_t video = layer + game::kMovieLayerVideo;
    WriteBE<int32_t>(video + game::kVideoWidthOffset, width);
    WriteBE<int32_t>(video + game::kVideoHeightOffset, height);
    // The texture words hold the records' addresses, not the keys: word 1 is frames_ + 4, where
    // 0xA1 lies.
    for (uint32_t k = 0; k < 3; ++k) WriteBE<uint32_t>(video + game::kVideoFrameTexturesOffset + 4 * k, frames_ + 4 * k);
  }

  // Reads the view's index on each call, so the result follows the view when the index changes.
  uint32_t Layer1() const {
    auto v = rex::GuestRef<game::RenderView>(view_);
    return v->layer1[v->index];
  }
  struct Packet {
    uint32_t type = 0, payload = 0;
  };
  // Walks the queue from its data to its end. A packet starts with a type word and a word from
  // which PacketBytes gives the distance to the next packet; the payload follows at byte 8. The
  // payload is kept as an address into the queue, not as a copy, so read it before FreshLayer1.
  std::vector<Packet> Packets() const {
    auto q = Queue(Layer1());
    std::vector<Packet> packets;
    for (uint32_t p = q->data; p < q->end;) {
      packets.push_back({ReadBE<uint32_t>(p), p + 8});
      p += uint32_t(game::PacketBytes(ReadBE<uint32_t>(p + 4)));
    }
    return packets;
  }
  std::vector<Packet> PacketsOfType(uint32_t type) const {
    std::vector<Packet> found;
    for (const Packet& p : Packets()) {
      if (p.type == type) found.push_back(p);
    }
    return found;
  }
  // Called before a draw so that the packet counts cover that draw alone.
  void FreshLayer1() { game::ResetCommandQueue(Layer1()); }
  // The word is put in host byte order as an integer first and only then viewed as a float.
  float F(uint32_t at) const { return std::bit_cast<float>(ReadBE<uint32_t>(at)); }

  uint32_t renderer_ = 0, view_ = 0, frames_ = 0;
};

}  // namespace vk8test
