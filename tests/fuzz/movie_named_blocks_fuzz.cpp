// A movie handle's named-block ring: the input is the ring's data, scanned
// for a named block that is then handed (its header entry) to the handle's
// decoder hook instance; once with the block kept in place and once copied
// into a 256-byte buffer. A found block lies inside the ring's data, a copy
// inside its buffer; nothing outside them is read or written.
// Input: the ring's data (up to the ring's 131,072 bytes).
#include <cstdlib>

#include "fuzz_support.h"
#include "game/movie/movie_handle.h"
#include "game/movie/movie_library.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_stream/decoder_glue.h"
#include "game/movie_stream/named_blocks.h"
#include "game/routines/routines.h"
#include "rex/memory.h"
#include "rex/ppc/function_table.h"

namespace {

constexpr uint32_t kRing = 0x40100000;
constexpr uint32_t kCopy = 0x40400000;
constexpr uint32_t kCopySize = 256;
constexpr uint32_t kHookWork = 0x40010000;
constexpr uint32_t kSpan = 0x40000000;

void Check(bool holds) {
  if (!holds) std::abort();
}

bool Inside(uint32_t address, int32_t length, uint32_t begin, uint32_t end) {
  return length >= 0 && address >= begin && uint64_t(address) + uint32_t(length) <= end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::Guest();
  if (size == 0 || size > uint32_t(kNamedBlockRingSize)) return 0;
  static const uint32_t hook = [] {
    if (!rex::InstallFunctionTable(GameFunctionTable().data())) std::abort();
    WriteStreamBufferData();
    CreateSoundModuleLock();
    InitRingStreamBuffers();
    WriteDecoderGlueImageData();
    DecoderLibraryInit();
    return CreateDecoderHook(kHookWork, kDecoderHookWorkSize);
  }();
  Check(hook != 0);
  const uint32_t handle = MovieHandleAddress(0);
  for (const uint32_t copy : {0u, kCopy}) {
    vk8fuzz::GuardedRange ring_data(kRing, data, size);
    vk8fuzz::GuardedRange copy_buffer(kCopy, std::string(kCopySize, '\0'));
    MovieHandle& h = HandleAt(handle);
    h.state = 1;
    h.infoObject = hook;
    h.extraTrackBuffer = kRing;
    h.extraTrackBufferSize = int32_t(size);
    h.namedBlockCopy = copy;
    h.namedBlockCopySize = int32_t(kCopySize);
    h.extraTrackReader = CreateRingStreamBuffer(kRing, int32_t(size), 0);
    Check(h.extraTrackReader != 0);
    // The input is the ring's data.
    TakeRegion(h.extraTrackReader, 0, int32_t(size), kSpan);
    Check(rex::Load<uint32_t>(kSpan) == kRing && rex::Load<int32_t>(kSpan + 4) == int32_t(size));
    PutRegion(h.extraTrackReader, 1, kSpan);
    ResetPictureBookkeeping(handle);
    ExtraTrackStep(handle);
    Check(h.namedBlockDone == 1);
    const uint32_t block = h.namedBlockAddress;
    const int32_t length = h.namedBlockLength;
    if (block == 0) {
      Check(length == 0);
    } else if (copy != 0) {
      Check(block == kCopy && Inside(block, length, kCopy, kCopy + kCopySize));
    } else {
      Check(Inside(block, length, kRing, kRing + uint32_t(size)));
    }
    const DecoderHookInstance& instance = *rex::GuestRef<DecoderHookInstance>(hook);
    if (instance.headerBlock != 0) {
      Check(block != 0 && Inside(instance.headerBlock, instance.headerBlockSize, block, block + uint32_t(length)));
    }
    DestroyStreamBuffer(h.extraTrackReader);
    h.extraTrackReader = 0;
  }
  return 0;
}
