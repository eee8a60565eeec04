// A sound stream through a stream decoder: the input goes into an input ring
// (81,000 bytes, overhang 8,192) in pieces while the decoder steps (header,
// then decode) and its channel rings (16,384 bytes, overhang 1,024, one
// after the other as the decoder's planes lie) are emptied after each step,
// until the stream ends, fails or nothing moves any more. The rings' memory
// ends at guard bands. The channels never get more samples than the
// decoder reports delivered, the input never holds more than was put in,
// and the state stays one of the five.
// Input: one byte of options (bit 0: skip zero fill after an end chunk;
// bits 1-3: the piece size, 1 << (2 * value) bytes; bit 4: one channel
// instead of two), then the stream.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "game/math/math_data.h"
#include "game/media_platform/media_core.h"
#include "game/movie_sound/sound_decoder.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_sound/stream_decoder.h"
#include "game/routines/routines.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"
#include "stream_ring_io.h"
#include "rex/ppc/function_table.h"

namespace {

using namespace game;

constexpr uint32_t kSpan = 0x40000000;
constexpr uint32_t kOutputArray = 0x40000100;
constexpr uint32_t kInputArea = 0x40100000;
constexpr uint32_t kOutputArea = 0x40200000;
constexpr int32_t kInputSize = 81000, kInputOverhang = 8192;
constexpr int32_t kOutputSize = 16384, kOutputOverhang = 1024;
constexpr std::size_t kMostBytes = 1 << 20;

void Start() {
  static const bool started = [] {
    if (!rex::InstallFunctionTable(GameFunctionTable().data())) std::abort();
    WriteMediaPlatformData();
    WriteMovieSoundData();
    WriteMathImageData();
    WriteSoundDecoderImageData();
    InitRingStreamBuffers();
    InitStreamDecoders();
    return true;
  }();
  (void)started;
}

int64_t Drain(uint32_t ring) { return vk8test::EmptyStream(ring, kSpan); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  vk8fuzz::Guest();
  if (size < 1 || size > kMostBytes) return 0;
  Start();
  const uint8_t options = data[0];
  const std::size_t piece = std::size_t(1) << (2 * ((options >> 1) & 7));
  const int channels = (options & 0x10) != 0 ? 1 : 2;
  ++data;
  --size;
  const std::string input_memory(std::size_t(kInputSize + kInputOverhang), '\0');
  const std::string output_memory(std::size_t(2 * (kOutputSize + kOutputOverhang)), '\0');
  vk8fuzz::GuardedRange input_range(kInputArea, input_memory);
  vk8fuzz::GuardedRange output_range(kOutputArea, output_memory);
  const uint32_t input = CreateRingStreamBuffer(kInputArea, kInputSize, kInputOverhang);
  uint32_t outputs[2];
  for (uint32_t c = 0; c < 2; ++c) {
    outputs[c] = CreateRingStreamBuffer(kOutputArea + c * uint32_t(kOutputSize + kOutputOverhang), kOutputSize,
                                        kOutputOverhang);
    rex::Store<uint32_t>(kOutputArray + 4 * c, outputs[c]);
  }
  const uint32_t record = CreateStreamDecoder(input, channels, kOutputArray);
  VK8_FUZZ_CHECK(input != 0 && outputs[0] != 0 && outputs[1] != 0 && record != 0);
  StartStreamDecoder(record);
  SetStreamDecoderSkipZeroFill(record, options & 1);
  const StreamDecoder& s = *rex::GuestRef<StreamDecoder>(record);

  std::size_t fed = 0;
  int64_t drained[2] = {0, 0};
  int idle = 0;
  while (idle < 3 && (s.state == kStreamSeekingHeader || s.state == kStreamDecoding)) {
    const std::size_t put = vk8test::PutIntoStream(input, kSpan, data + fed, size - fed, piece);
    fed += put;
    const int32_t unread = GetAvailable(input, 1);
    const int32_t delivered = s.samplesDelivered;
    StepStreamDecoder(record);
    int64_t moved = 0;
    for (int c = 0; c < channels; ++c) {
      const int64_t n = Drain(outputs[c]);
      drained[c] += n;
      moved += n;
      VK8_FUZZ_CHECK(drained[c] <= 2 * int64_t(s.samplesDelivered));
    }
    VK8_FUZZ_CHECK(s.state >= kStreamStopped && s.state <= kStreamFailed);
    VK8_FUZZ_CHECK(GetAvailable(input, 1) >= 0 && std::size_t(GetAvailable(input, 1)) <= fed);
    idle = put == 0 && moved == 0 && GetAvailable(input, 1) == unread && s.samplesDelivered == delivered ? idle + 1 : 0;
  }

  DestroyStreamDecoder(record);
  DestroyStreamBuffer(input);
  for (uint32_t ring : outputs) DestroyStreamBuffer(ring);
  return 0;
}
