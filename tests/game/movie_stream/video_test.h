// The video layer's tests' fixture: the decoder's constants and routine
// tables, the decoder library set up in its static work area as the movie
// library starts it, and streams from a writer placed in guest memory
// behind a block chunk buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "chunk_buffer_fake.h"
#include "game/movie_stream/video_decoder.h"
#include "game/mpeg_video/decode_tables.h"
#include "guest_test.h"
#include "mpeg_bits.h"

namespace videotest {

class VideoLayerTest : public vk8test::GuestMemoryTest {
 protected:
  static constexpr uint32_t kBuffer = 0x46000000;
  static constexpr uint32_t kStream = 0x46100000;
  static constexpr uint32_t kSink = 0x46400000;
  static constexpr uint32_t kRequest = 0x46500000;
  static constexpr uint32_t kInfo = 0x46500100;
  static constexpr uint32_t kOut = 0x46500200;

  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(kVideoDecoderLibraryDataBlockStart(), 0x10000);
    Claim(game::kVideoDecoderWorkArea, game::kVideoDecoderWorkAreaSize);
    Claim(kRequest, 0x1000);
    vk8test::InstallRoutines(&game::RegisterMpegVideoRoutines);
    vk8test::InstallRoutines(&game::RegisterVideoDecoderRoutines);
    game::WriteMpegVideoImageData();
    game::WriteMpegVideoRoutineTables();
    game::WriteVideoDecoderImageData();
    game::WriteVideoDecoderRoutineTables();
    game::InitVideoDecoderLibrary(game::kVideoDecoderInstanceCount, game::kVideoDecoderWorkArea);
  }
  static constexpr uint32_t kVideoDecoderLibraryDataBlockStart() { return game::kVideoDecoderLibraryDataBlock; }

  // Places the bytes at kStream behind a fresh block buffer.
  vk8test::BlockChunkBuffer& Source(const std::vector<uint8_t>& bytes, uint32_t at = kStream) {
    Claim(at, bytes.size() + 16);
    WriteBytes(at, bytes.data(), bytes.size());
    const uint32_t object = kBuffer + 64 * uint32_t(buffers_.size());
    Claim(object, 64);
    buffers_.push_back(std::make_unique<vk8test::BlockChunkBuffer>(fakes_, object, at, uint32_t(bytes.size())));
    return *buffers_.back();
  }
  vk8test::BlockChunkBuffer& Sink(uint32_t free_size) {
    Claim(kSink, free_size);
    const uint32_t object = kBuffer + 64 * uint32_t(buffers_.size());
    Claim(object, 64);
    buffers_.push_back(std::make_unique<vk8test::BlockChunkBuffer>(fakes_, object, kSink, 0, kSink, free_size));
    return *buffers_.back();
  }

  rex::GuestRef<game::DecoderInstance> Instance(uint32_t instance) { return Record<game::DecoderInstance>(instance); }

  vk8test::FakeRoutines fakes_;
  std::vector<std::unique_ptr<vk8test::BlockChunkBuffer>> buffers_;
};

}  // namespace videotest
