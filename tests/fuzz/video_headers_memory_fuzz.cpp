// A block of a movie's video elementary stream in memory, through the header
// parser as the glue runs it over a stored block: the parse goes on from
// where the last one stopped (past a slice start code when it stopped
// there); every call returns, the consumed count stays inside the block and
// the block buffer goes back to its pool.
// Input: the block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_stream/video_decoder.h"
#include "game/mpeg_video/decode_tables.h"
#include "rex/ppc/function_table.h"

namespace {

constexpr uint32_t kInput = 0x46000000;
constexpr uint32_t kBlock = 0x45F00000;
constexpr uint32_t kConsumed = 0x45F00010;
constexpr std::size_t kMaxInput = 0x20000;

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  static const bool ready = [] {
    vk8fuzz::Guest();
    rex::FunctionTableBuilder builder;
    game::RegisterMpegVideoRoutines(builder);
    game::RegisterVideoDecoderRoutines(builder);
    game::RegisterStreamBufferRoutines(builder);
    rex::InstallFunctionTable(builder.Build().data());
    game::WriteMpegVideoImageData();
    game::WriteMpegVideoRoutineTables();
    game::WriteVideoDecoderImageData();
    game::WriteVideoDecoderRoutineTables();
    game::WriteStreamBufferData();
    game::InitMemoryStreamBuffers();
    return true;
  }();
  (void)ready;
  vk8fuzz::ZeroGuest(game::kVideoDecoderLibraryDataBlock, 0x1000);
  game::InitVideoDecoderLibrary(game::kVideoDecoderInstanceCount, game::kVideoDecoderWorkArea);
  const uint32_t instance = game::CreateDecoderInstance();
  vk8fuzz::GuardedRange input(kInput, data, size);
  uint32_t offset = 0;
  for (int step = 0; step < 256 && offset < size; ++step) {
    const int32_t left = int32_t(size - offset);
    rex::Store<uint32_t>(kBlock, kInput + offset);
    rex::Store<int32_t>(kBlock + 4, left);
    rex::Store<int32_t>(kConsumed, -1);
    const int32_t r = game::ParseVideoHeadersInMemory(instance, kBlock, kConsumed);
    const int32_t consumed = rex::Load<int32_t>(kConsumed);
    Check(consumed == -1 || (consumed >= 0 && consumed <= left));
    for (const auto& m : game::BufferModules()->memories) Check(m.inUse == 0);
    if (r != 0) break;
    // Stopped at a slice: go on past its start code.
    offset += uint32_t(consumed) + 4;
  }
  return 0;
}
