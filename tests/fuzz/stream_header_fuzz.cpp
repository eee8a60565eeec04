// A stream file's header sector: the input's first 2048 bytes (fewer make a
// short header read) walked for a PCM and for an XMA channel. The walk looks
// only inside the sector, ends, and leaves a loop start that is -1 or inside
// the data.
// Input: the stream file.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "game/sound/sound_data.h"
#include "game/sound/stream_engine.h"

namespace {

constexpr uint32_t kHeader = 0x41000000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  vk8fuzz::Guest();
  static const bool written = [] {
    game::WriteSoundImageData();
    return game::InitStreamEngine(2) == 0;
  }();
  VK8_FUZZ_CHECK(written);
  const std::size_t bytes = std::min<std::size_t>(size, game::kStreamHeaderSize);
  const vk8fuzz::GuardedRange header(kHeader, data, bytes, game::kStreamHeaderSize);
  for (int32_t kind : {0, 1}) {
    game::StreamChannel& channel = game::StreamChannelRecord(kind);
    channel.formatKind = kind;
    const int32_t found = game::WalkStreamHeader(kind, kHeader, uint32_t(bytes));
    VK8_FUZZ_CHECK(found == 0 || found == 1);
    const int32_t loop = channel.loopStart;
    VK8_FUZZ_CHECK(loop == -1 || (found == 1 && loop >= 0 && int64_t(loop) + 1 < int64_t(uint32_t(channel.dataSize))));
  }
  return 0;
}
