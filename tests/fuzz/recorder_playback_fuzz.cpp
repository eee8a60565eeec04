// A race capture's input streams played back by the input recorder, as a
// replay does: the recorder imports every stream of the input, frees its
// streams 1 to 8 (as after a race), imports the input again without the
// streams the mask byte names, and plays frames. A stream the second import
// left closed reads as zeros, so the values it drives stay 0, whatever
// blocks its record once named (other streams hold them now); the store's
// free count stays within the pool.
// Input: the mask byte (bit n: leave stream n, 0 to 7, out of the second
// import), then a sequence of stream exports.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "game/hud/coded_streams.h"
#include "game/hud/input_recorder.h"

namespace {

constexpr uint32_t kRecorder = 0x41000000;
constexpr uint32_t kInput = 0x41400000;
constexpr uint32_t kFiltered = 0x41600000;
constexpr int kFrames = 64;

// The entries of an export sequence whose stream number the mask keeps, up
// to the first entry that does not fit the input.
std::vector<uint8_t> Filtered(const uint8_t* data, std::size_t size, uint32_t mask) {
  std::vector<uint8_t> out;
  std::size_t at = 0;
  while (size - at >= game::kStreamExportHeaderBytes) {
    const uint8_t* e = data + at;
    const uint64_t bytes = uint64_t(e[3]) | uint64_t(e[4]) << 8 | uint64_t(e[5]) << 16 | uint64_t(e[6]) << 24;
    if (bytes > size - at - game::kStreamExportHeaderBytes) break;
    const std::size_t length = game::kStreamExportHeaderBytes + std::size_t(bytes);
    if (e[0] >= game::kRecorderStreams || (mask & (1u << e[0])) == 0) out.insert(out.end(), e, e + length);
    at += length;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::Guest();
  static const bool ready = [] {
    WriteStreamCodeImageData();
    WriteStreamCoderClassTable();
    return true;
  }();
  (void)ready;
  if (size < 1 || size > 0x100000) return 0;
  const uint32_t mask = data[0];
  vk8fuzz::ZeroGuest(kRecorder, sizeof(InputRecorder));
  ConstructInputRecorder(kRecorder);
  const uint32_t store = RecorderStore(kRecorder);
  {
    vk8fuzz::GuardedRange input(kInput, data + 1, size - 1);
    ImportStreams(store, kInput, uint32_t(size - 1));
  }
  FreeRecorderStreams(kRecorder);
  const std::vector<uint8_t> kept = Filtered(data + 1, size - 1, mask);
  {
    vk8fuzz::GuardedRange filtered(kFiltered, kept.data(), kept.size());
    ImportStreams(store, kFiltered, uint32_t(kept.size()));
  }
  bool closed[kRecorderStreams];
  for (uint32_t n = 0; n < kRecorderStreams; ++n) closed[n] = GuestRef<CodedStream>(StreamRecord(store, n))->mode == 0;
  StartInputRecorder(kRecorder, kRecorderPlaying, 0);
  const auto r = GuestRef<InputRecorder>(kRecorder);
  for (int frame = 0; frame < kFrames; ++frame) {
    StepInputRecorder(kRecorder);
    if (closed[0]) VK8_FUZZ_CHECK(r->throttle == 0);
    if (closed[1]) VK8_FUZZ_CHECK(r->brake == 0);
    if (closed[2] && closed[3]) VK8_FUZZ_CHECK(r->steering == 0);
    if (closed[4]) VK8_FUZZ_CHECK(r->edge2 == 0);
    if (closed[5]) VK8_FUZZ_CHECK(r->edge3 == 0);
    if (closed[6]) VK8_FUZZ_CHECK(r->edge0 == 0);
    if (closed[7]) VK8_FUZZ_CHECK(r->controllerByte == 0);
    if (closed[8]) VK8_FUZZ_CHECK(r->packedFlags == 0);
  }
  VK8_FUZZ_CHECK(uint32_t(GuestRef<CodedStreamStore>(store)->freeCount) <= kMaxStreamBlocks);
  DestroyInputRecorder(kRecorder);
  return 0;
}
