// The video decoder library set up outside a test fixture (benchmarks), as
// the movie library starts it: guest memory, the decoder's routines in the
// function table, its tables and constants, the library in its static work
// area; and a stream of bytes placed in guest memory behind a block chunk
// buffer, decoded picture by picture with MpegPictureLoop.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "chunk_buffer_fake.h"
#include "game/movie_stream/video_decoder.h"
#include "game/mpeg_video/decode_tables.h"
#include "guest_test.h"
#include "mpeg_picture_loop.h"
#include "rex/ppc/function_table.h"

namespace vk8test {

class VideoDecoderBench {
 public:
  static constexpr uint32_t kBufferObject = 0x45F00000;
  static constexpr uint32_t kRequest = 0x45F01000;
  static constexpr uint32_t kInfo = 0x45F01100;
  static constexpr uint32_t kStream = 0x46000000;  // up to 32 MiB
  static constexpr uint32_t kFrames = 0x48000000;

  // The stream's bytes at kStream.
  explicit VideoDecoderBench(const std::string& stream) {
    rex::InitializeGuestMemory();
    rex::FunctionTableBuilder builder;
    game::RegisterMpegVideoRoutines(builder);
    game::RegisterVideoDecoderRoutines(builder);
    if (!rex::InstallFunctionTable(builder.Build().data()) || stream.size() > (32u << 20)) std::abort();
    game::WriteMpegVideoImageData();
    game::WriteMpegVideoRoutineTables();
    game::WriteVideoDecoderImageData();
    game::WriteVideoDecoderRoutineTables();
    game::InitVideoDecoderLibrary(game::kVideoDecoderInstanceCount, game::kVideoDecoderWorkArea);
    std::memcpy(rex::GuestToHost(kStream), stream.data(), stream.size());
    size_ = uint32_t(stream.size());
    source_ = std::make_unique<BlockChunkBuffer>(fakes_, kBufferObject, kStream, size_);
  }

  // A fresh instance reading the stream from its start.
  uint32_t Start() {
    if (instance_ != 0) game::ReleaseDecoderInstance(instance_);
    instance_ = game::CreateDecoderInstance();
    if (instance_ == 0) std::abort();
    source_->Rebind(kStream, size_);
    return instance_;
  }
  // A picture loop over the instance of the last Start.
  MpegPictureLoop Loop(int width, int height, int frame_count) const {
    return MpegPictureLoop(instance_, source_->address(), kFrames, MpegPictureLoop::FrameBytes(width, height),
                           frame_count, kRequest, kInfo);
  }
  FakeRoutines& fakes() { return fakes_; }

 private:
  FakeRoutines fakes_;
  std::unique_ptr<BlockChunkBuffer> source_;
  uint32_t size_ = 0;
  uint32_t instance_ = 0;
};

}  // namespace vk8test
