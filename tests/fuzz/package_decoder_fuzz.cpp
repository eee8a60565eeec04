// The decoder of compressed packages, in place as the loader runs it: the
// output starts `gap` bytes below the compressed bytes. Input: the gap
// (big-endian word, at most 1 MiB), then the token stream.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "game/packages/package_loader.h"

namespace {

constexpr uint32_t kState = 0x41000000;
constexpr uint32_t kOutput = 0x42000000;
constexpr uint32_t kMaxGap = 1u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  vk8fuzz::InputReader in(data, size);
  const uint32_t gap = in.U32() % (kMaxGap + 1);
  std::string buffer(gap, '\0');
  buffer += in.Rest();
  vk8fuzz::GuardedRange range(kOutput, buffer);
  auto state = rex::GuestRef<game::DecompressionState>(kState);
  state->destinationStart = kOutput;
  state->destinationCursor = kOutput;
  state->sourceCursor = kOutput + gap;
  state->sourceEnd = range.end();
  const game::DecodeStatus status = game::DecompressWithBudget(kState, game::kDecodeWithoutBudget);
  // The cursors stay in order and inside the range; a finished stream was read to its end.
  if (state->destinationCursor < kOutput || state->destinationCursor > state->sourceCursor ||
      state->sourceCursor > range.end() || status == game::DecodeStatus::kMore) {
    std::abort();
  }
  if (status == game::DecodeStatus::kFinished && state->sourceCursor != range.end()) std::abort();
  vk8fuzz::ZeroGuest(kState, sizeof(game::DecompressionState));
  return 0;
}
