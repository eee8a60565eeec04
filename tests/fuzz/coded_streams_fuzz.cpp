// Stored streams (save data, race captures) imported into a stream store
// whose block area lies between guard bands: every stream rebuilt is rewound
// and read to its written count (bounded by what its bytes can hold), then
// exported; the exports imported into a second store export the same bytes.
// Input: a sequence of stream exports.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "game/hud/coded_streams.h"

namespace {

constexpr uint32_t kStore = 0x41000000;
constexpr uint32_t kSecond = 0x41010000;
constexpr uint32_t kData = 0x41100000;
constexpr uint32_t kSecondData = 0x41200000;
constexpr uint32_t kInput = 0x41400000;
constexpr uint32_t kExported = 0x41600000;
constexpr uint32_t kPoolBytes = game::kMaxStreamBlocks * game::kStreamBlockBytes;

void Check(bool holds) {
  if (!holds) std::abort();
}

std::vector<uint8_t> ExportAll(uint32_t store) {
  std::vector<uint8_t> out;
  for (uint32_t n = 0; n < game::kStreamCount; ++n) {
    if (rex::GuestRef<game::CodedStream>(game::StreamRecord(store, n))->mode == 0) continue;
    game::BeginStreamExport(store, n);
    const uint32_t size = game::GetStreamExportSize(store, n);
    for (uint32_t i = 0; i < size; ++i) out.push_back(uint8_t(game::ReadStreamExportByte(store, n)));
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
  if (size > 0x100000) return 0;
  std::vector<uint8_t> zeros(kPoolBytes, 0);
  vk8fuzz::GuardedRange pool(kData, zeros.data(), zeros.size());
  vk8fuzz::GuardedRange second_pool(kSecondData, zeros.data(), zeros.size());
  vk8fuzz::ZeroGuest(kStore, sizeof(CodedStreamStore));
  vk8fuzz::ZeroGuest(kSecond, sizeof(CodedStreamStore));
  vk8fuzz::GuardedRange input(kInput, data, size);

  ConstructStreamStore(kStore);
  Check(InitStreamStore(kStore, kData, kMaxStreamBlocks) == 0);
  const int32_t count = ImportStreams(kStore, kInput, uint32_t(size));
  Check(count >= 0 && count <= int32_t(size / kStreamExportHeaderBytes));
  for (uint32_t n = 0; n < kStreamCount; ++n) {
    auto s = rex::GuestRef<CodedStream>(StreamRecord(kStore, n));
    if (s->mode == 0) continue;
    RewindStream(kStore, n);
    // A code of two bits gives at most 256 zeros: no more bytes than that.
    const uint64_t most = uint64_t(s->byteCount) * 4 * 256 + 16;
    const uint64_t reads = std::min<uint64_t>(s->writtenCount, most);
    for (uint64_t i = 0; i < reads; ++i) Check(ReadStreamByte(kStore, n) <= 0xFF);
  }
  uint32_t open = 0;
  for (uint32_t n = 0; n < kStreamCount; ++n) open += rex::GuestRef<CodedStream>(StreamRecord(kStore, n))->mode != 0;
  const std::vector<uint8_t> first = ExportAll(kStore);
  Check(uint32_t(rex::GuestRef<CodedStreamStore>(kStore)->freeCount) <= kMaxStreamBlocks);

  ConstructStreamStore(kSecond);
  Check(InitStreamStore(kSecond, kSecondData, kMaxStreamBlocks) == 0);
  {
    vk8fuzz::GuardedRange exported(kExported, first.data(), first.size());
    Check(ImportStreams(kSecond, kExported, uint32_t(first.size())) == int32_t(open));
  }
  Check(ExportAll(kSecond) == first);
  DestroyStreamCoder(kStore + uint32_t(offsetof(CodedStreamStore, coder)));
  DestroyStreamCoder(kSecond + uint32_t(offsetof(CodedStreamStore, coder)));
  return 0;
}
