// What the video layer's fuzz targets share: the decoder library set up as
// the movie library starts it, one block chunk buffer over the input (placed
// between guard bands), and the glue's loop of header parsing and picture
// decoding into frame buffers sized for the first sequence header (at most
// 720 x 576; a larger first sequence is passed over picture by picture).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "chunk_buffer_fake.h"
#include "fuzz_support.h"
#include "game/movie_stream/video_decoder.h"
#include "game/mpeg_video/decode_tables.h"
#include "rex/ppc/function_table.h"

namespace videofuzz {

inline constexpr uint32_t kBufferObject = 0x45F00000;
inline constexpr uint32_t kInput = 0x46000000;
inline constexpr uint32_t kRequest = 0x45F01000;
inline constexpr uint32_t kInfo = 0x45F01100;
inline constexpr uint32_t kFrames = 0x48000000;  // three frames of 1 MiB
inline constexpr uint32_t kFrameSize = 0x100000;

inline void RegisterAll(rex::FunctionTableBuilder& builder) {
  game::RegisterMpegVideoRoutines(builder);
  game::RegisterVideoDecoderRoutines(builder);
}

inline vk8test::BlockChunkBuffer& Buffer() {
  static vk8test::FakeRoutines* fakes = [] {
    vk8fuzz::Guest();
    rex::FunctionTableBuilder builder;
    RegisterAll(builder);
    rex::InstallFunctionTable(builder.Build().data());
    game::WriteMpegVideoImageData();
    game::WriteMpegVideoRoutineTables();
    game::WriteVideoDecoderImageData();
    game::WriteVideoDecoderRoutineTables();
    return new vk8test::FakeRoutines();
  }();
  static vk8test::BlockChunkBuffer* buffer = new vk8test::BlockChunkBuffer(*fakes, kBufferObject, kInput, 0);
  return *buffer;
}

// The request of a picture of the instance's first size into frame `index`
// (references: the two frames before it).
inline void Request(uint32_t instance, int index) {
  rex::GuestRef<game::DecoderInstance> d(instance);
  const uint32_t w16 = (uint32_t(int32_t(d->firstWidth)) + 15) & ~15u;
  const int16_t luma = int16_t((w16 + 127) & ~127u), chroma = int16_t((w16 / 2 + 127) & ~127u);
  const uint32_t h16 = (uint32_t(int32_t(d->firstHeight)) + 15) & ~15u;
  auto planes = [&](int i) {
    game::PlaneRecord p{};
    const uint32_t base = kFrames + kFrameSize * uint32_t((i + 3) % 3);
    p.y = base;
    p.cb = base + uint32_t(luma) * h16;
    p.cr = p.cb + uint32_t(chroma) * h16 / 2;
    p.lumaPitch = luma;
    p.chromaPitch = chroma;
    return p;
  };
  rex::GuestRef<game::DecodeRequest> r(kRequest);
  r->forwardPlanes = planes(index - 2);
  r->currentPlanes = planes(index - 1);
  r->callerPlanes = planes(index);
  r->frameBase = planes(index).y;
  r->infoOut = kInfo;
}

// Every picture of the input: headers, then the picture (or, without frame
// buffers for its size, a skip to the next one), until the data runs out.
inline void DecodeAll(const uint8_t* data, std::size_t size) {
  vk8test::BlockChunkBuffer& source = Buffer();
  vk8fuzz::ZeroGuest(game::kVideoDecoderLibraryDataBlock, 0x1000);
  game::InitVideoDecoderLibrary(game::kVideoDecoderInstanceCount, game::kVideoDecoderWorkArea);
  const uint32_t instance = game::CreateDecoderInstance();
  vk8fuzz::GuardedRange input(kInput, data, size, 8);
  source.Rebind(kInput, uint32_t(size));
  rex::GuestRef<game::DecoderInstance> d(instance);
  for (int picture = 0; picture < 256; ++picture) {
    const uint32_t before = source.remaining();
    if (game::ParseVideoHeaders(instance, source.address()) != 0) break;
    const bool fits = d->firstWidth > 0 && d->firstWidth <= 720 && d->firstHeight > 0 && d->firstHeight <= 576;
    if (fits) {
      Request(instance, picture);
      if (game::DecodeVideoPicture(instance, source.address(), kRequest) != 0) break;
    } else if (game::SkipToNextPicture(instance, source.address()) != 0) {
      break;
    }
    if (source.remaining() == before) break;
  }
  if (source.misused()) __builtin_trap();
}

}  // namespace videofuzz
