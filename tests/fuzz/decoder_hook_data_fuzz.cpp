// Movie bytes that the decoder-side glue reads: a picture's user data
// scanned for the signature block, a name tested for its marker, and a movie
// header block handed to a hook instance (its settings block and the two
// sub-blocks looked up in it). Whatever is found lies inside the input and
// nothing outside it is read.
// Input: the bytes, used as all three.
#include <cstdlib>

#include "fuzz_support.h"
#include "game/movie_stream/decoder_glue.h"
#include "rex/memory.h"

namespace {

constexpr uint32_t kData = 0x40100000;
constexpr uint32_t kOut = 0x40000000;
constexpr uint32_t kHookWork = 0x40010000;
constexpr std::size_t kMaxInput = 0x10000;

void Check(bool holds) {
  if (!holds) std::abort();
}

bool Inside(uint32_t address, int32_t length, const vk8fuzz::GuardedRange& range) {
  return length >= 0 && address >= range.address() && uint64_t(address) + uint32_t(length) <= range.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::Guest();
  if (size > kMaxInput) return 0;
  static const uint32_t hook = [] {
    WriteDecoderGlueImageData();
    DecoderLibraryInit();
    return CreateDecoderHook(kHookWork, kDecoderHookWorkSize);
  }();
  Check(hook != 0);
  vk8fuzz::GuardedRange bytes(kData, data, size);
  const int32_t length = int32_t(size);

  FindUserDataBlock(kData, length, kOut, kOut + 4);
  const uint32_t position = rex::Load<uint32_t>(kOut);
  const int32_t found = rex::Load<int32_t>(kOut + 4);
  Check(position == 0 ? found == 0 : found == kUserDataBlockSize && Inside(position, found, bytes));

  const int32_t marker = HasNameMarker(kData, length);
  Check(marker == 0 || marker == 1);

  AttachHookHeaderBlock(hook, kData, length);
  const DecoderHookSettings& s = *rex::GuestRef<DecoderHookSettings>(rex::GuestRef<DecoderHookInstance>(hook)->settings);
  Check(s.settingsFlag == 1 && s.first.flag == 1 && s.second.flag == 1);
  if (s.settingsBlock != 0) {
    Check(Inside(s.settingsBlock, s.settingsSize, bytes));
    for (const HookSubBlock* b : {&s.first, &s.second}) {
      Check(b->address == 0 ? b->size == 0 : Inside(b->address, b->size, bytes));
    }
  } else {
    Check(s.first.address == 0 && s.second.address == 0);
  }
  return 0;
}
